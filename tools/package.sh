#!/usr/bin/env bash
# Builds the Debian package in build-package (a Release build, hardened and
# stripped) and checks it: the manual pages without a warning from groff or
# man, the changelog's version that of the package, and lintian with no
# error and no warning. Then the Windows zip in build-windows (cross-compiled
# with mingw-w64, as tools/windows.sh builds and tests it), checked to hold
# the three programs, README-Windows.txt and the licence. Prints the two
# packages' paths last.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
kz417_install_packages g++ cmake ninja-build libncurses-dev dpkg-dev file groff-base man-db lintian

for page in man/*.1; do
  warnings=$( { groff -ww -z -man -Tutf8 "$page"; \
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" >/dev/null; } 2>&1)
  if [ -n "$warnings" ]; then
    printf '%s:\n%s\n' "$page" "$warnings" >&2
    exit 1
  fi
done

cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DKZ417_TESTS=OFF >/dev/null
cmake --build build-package
rm -f build-package/*.deb
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/*.deb)

changelog_version=$(dpkg-parsechangelog -l packaging/changelog -S Version)
package_version=$(dpkg-deb -f "$deb" Version)
if [ "$changelog_version" != "$package_version" ]; then
  echo "packaging/changelog is at $changelog_version, the package at $package_version" >&2
  exit 1
fi

# Lintian says it would rather not run as root (CI does): that line only.
timeout 600 lintian --fail-on error,warning --display-info --display-experimental "$deb" \
  2> >(grep -v '^running with root privileges is not recommended!$' >&2)

kz417_install_packages g++-mingw-w64-x86-64-posix
. tools/windows_build.sh
kz417_configure_cross_build build-windows
timeout 1800 cmake --build build-windows --target kz417-download kz417-fields kz417-monitor
rm -f build-windows/kz417-download-*.zip
(cd build-windows && timeout 600 cpack -G ZIP >/dev/null)
zip=$(ls build-windows/kz417-download-*.zip)
contents=$(cmake -E tar tf "$zip")
for member in kz417-download.exe kz417-fields.exe kz417-monitor.exe README-Windows.txt LICENSE README.md; do
  if ! grep -q "/$member\$" <<<"$contents"; then
    printf '%s holds no %s:\n%s\n' "$zip" "$member" "$contents" >&2
    exit 1
  fi
done

echo "$deb"
echo "$zip"
