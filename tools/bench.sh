#!/usr/bin/env bash
# Builds the tool in Release and measures it end to end on pseudo-terminals:
# pacing, processor time, terminal output, start-up and memory. Arguments go
# to the benchmark (--downloads N, --startups N). Exit status 0 when every
# goal is met, 1 when one is missed. With --windows: kz417-download.exe
# under wine instead.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
if [ "${1:-}" = --windows ]; then
  # kz417-download.exe under wine (the cross build of tools/windows.sh):
  # pacing, processor time and start-up. Arguments after --windows go to
  # kz417-wine-bench (--downloads N, --startups N, --program EXE).
  shift
  kz417_install_packages g++-mingw-w64-x86-64-posix wine wine64 g++ cmake ninja-build libncurses-dev \
    libvterm-dev libgtest-dev
  . tools/windows_build.sh
  build=build-windows
  kz417_configure_cross_build "$build"
  cmake --build "$build" -j "$(nproc)" --target kz417-download
  kz417_configure_wine_driver "$build"
  cmake --build "$build/driver" -j "$(nproc)" --target kz417-wine-bench
  . tools/wine_prefix.sh
  kz417_start_wine_prefix "$build"
  "$build/driver/kz417-wine-bench" "$@"
  exit
fi
kz417_install_packages g++ cmake ninja-build libncurses-dev libvterm-dev
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKZ417_TESTS=OFF -DKZ417_BENCH=ON >/dev/null
cmake --build build-bench --target kz417-bench
exec build-bench/kz417-bench "$@"
