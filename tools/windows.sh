#!/usr/bin/env bash
# Cross-compiles kz417-download.exe for Windows into build-windows/ with
# mingw-w64 and runs the Windows tests under wine: the platform-free unit
# tests and the Win32 adapters' own (through ctest), then the COM port and
# the three whole .exe in pseudo-terminals (build-windows/driver, a native
# build, with the Linux kz417-download in build-windows/linux).
# No display is needed. Every wine call is bounded, and the wine server is
# stopped at the end. The zip is tools/package.sh's.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
kz417_install_packages g++-mingw-w64-x86-64-posix wine wine64 googletest \
  g++ cmake ninja-build libncurses-dev libgtest-dev libvterm-dev clang-tidy

. tools/windows_build.sh
build=build-windows
kz417_configure_cross_build "$build"
cmake --build "$build"

# clang-tidy over the Windows files with the checks of .clang-tidy, as
# tools/tidy.sh over the Linux build: clang reads them as mingw-w64 compiles
# them.
tidy=$(command -v run-clang-tidy || command -v run-clang-tidy-14)
mingw_cxx=$(echo /usr/lib/gcc/x86_64-w64-mingw32/*-posix/include/c++)
findings=$("$tidy" -p "$build" -quiet \
  -extra-arg=--target=x86_64-w64-mingw32 -extra-arg=-isystem"$mingw_cxx" \
  -extra-arg=-isystem"$mingw_cxx/x86_64-w64-mingw32" \
  "$(pwd)/(src/platform/win32|src/platform/[^/]*[.]cpp|src/app|tests/platform/win32|tests/wine/windows)" 2>/dev/null |
  grep -E 'warning:|error:' | sort -u || true)
if [ -n "$findings" ]; then
  printf 'clang-tidy found in the Windows files:\n%s\n' "$findings"
  exit 1
fi

. tools/wine_prefix.sh
kz417_start_wine_prefix "$build"

ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300

kz417_configure_wine_driver "$build"
cmake --build "$build/driver"
ctest --test-dir "$build/driver" --output-on-failure --timeout 300
