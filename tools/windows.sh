#!/usr/bin/env bash
# Cross-compiles kz417-download.exe for Windows into build-windows/ with
# mingw-w64 and runs the Windows tests under wine: the platform-free unit
# tests and the Win32 adapters' own (through ctest), then the COM port and
# the whole .exe in pseudo-terminals (build-windows/driver, a native build).
# No display is needed. Every wine call is bounded, and the wine server is
# stopped at the end. The zip is tools/package.sh's.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
kz417_install_packages g++-mingw-w64-x86-64-posix wine wine64 googletest \
  g++ cmake ninja-build libgtest-dev libvterm-dev clang-tidy

build=build-windows
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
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

# A prefix of our own, without a display, quiet, and with no offer to
# install the .NET and HTML runtimes.
export WINEPREFIX="$PWD/$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
# Stops the prefix's wine server and waits until it has gone.
stop_wine() {
  timeout 60 wineserver -k >/dev/null 2>&1 || true
  timeout 60 wineserver -w >/dev/null 2>&1 || true
}
# One left running by an interrupted run would refuse a second server.
stop_wine
trap stop_wine EXIT
# The server first, kept running, and the prefix made once with every
# standard stream on /dev/null: wine's background services would otherwise
# hold ctest's output pipe open and ctest would wait for ever.
timeout 60 wineserver -p </dev/null >/dev/null 2>&1
timeout 300 wine cmd /c exit </dev/null >/dev/null 2>&1

ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300

cmake -S tests/wine -B "$build/driver" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKZ417_WINDOWS_BUILD="$PWD/$build" >/dev/null
cmake --build "$build/driver"
ctest --test-dir "$build/driver" --output-on-failure --timeout 300
