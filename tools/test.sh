#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test, each with a time limit; then clang-tidy, whole runs under valgrind's memcheck and a
# bounded fuzzing of every fuzz target (fuzz/*_fuzzer.cpp); then the Debian
# package, checked by lintian, and the Windows zip; last the Windows build and
# its tests under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
kz417_install_packages g++ cmake ninja-build libncurses-dev libgtest-dev libvterm-dev \
  clang-14 libclang-rt-14-dev clang-tidy valgrind
# The benchmark is built too (not run), so a change to the screens cannot
# leave it behind unnoticed.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKZ417_SANITIZE=ON -DKZ417_BENCH=ON >/dev/null
cmake --build build-test
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -DBUILD=build-test -P tools/time_limits.cmake
ctest --test-dir build-test --output-on-failure -j "$(nproc)"
unset ASAN_OPTIONS UBSAN_OPTIONS
tools/tidy.sh build-test
tools/memcheck.sh
tools/fuzz.sh
tools/package.sh
tools/windows.sh
