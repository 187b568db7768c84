#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test, each with a time limit; then clang-tidy, whole runs under
# valgrind's memcheck and a repeatable fuzzing of every fuzz target
# (fuzz/*_fuzzer.cpp); then the Debian package, checked by lintian, and the
# Windows zip; last the Windows build and its tests under wine.
# One line a stage; each stage's whole output goes to build-test/logs/, and
# a stage that fails prints its log in full.
#   -v, --verbose   every stage's output as it comes, too
set -euo pipefail
cd "$(dirname "$0")/.."
verbose=0
case "${1:-}" in
  -v | --verbose) verbose=1 ;;
  "") ;;
  *) echo "usage: tools/test.sh [--verbose]" >&2; exit 2 ;;
esac
logs=build-test/logs
mkdir -p "$logs"

packages() {
  . tools/deps.sh
  kz417_install_packages g++ cmake ninja-build libncurses-dev libgtest-dev libvterm-dev \
    clang-14 libclang-rt-14-dev clang-tidy valgrind
}
# The benchmark is built too (not run), so a change to the screens cannot
# leave it behind unnoticed.
build() {
  cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKZ417_SANITIZE=ON -DKZ417_BENCH=ON
  cmake --build build-test
}
tests() {
  cmake -DBUILD=build-test -P tools/time_limits.cmake
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-test --output-on-failure -j "$(nproc)"
}

# stage NAME COMMAND...: runs the command with its output in
# build-test/logs/NAME.log, then says in one line how it went, with what
# ctest said at the end of each of its runs.
stage() {
  local name=$1
  shift
  local log="$logs/$name.log" start=$SECONDS status
  # Not under || or if, where a failing command inside would not stop it.
  set +e
  if [ "$verbose" = 1 ]; then
    (set -e; "$@") 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
  else
    (set -e; "$@") >"$log" 2>&1
    status=$?
  fi
  set -e
  if [ "$status" -ne 0 ]; then
    [ "$verbose" = 1 ] || cat "$log"
    echo "test.sh: $name FAILED (exit status $status) after $((SECONDS - start)) s; its whole output is in $log"
    exit 1
  fi
  local said
  said=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | paste -sd';' - | sed 's/;/; /g' || true)
  echo "test.sh: $name ok in $((SECONDS - start)) s${said:+: $said}"
}

stage packages packages
stage build build
stage tests tests
stage tidy tools/tidy.sh build-test
stage memcheck tools/memcheck.sh
stage fuzz tools/fuzz.sh
stage package tools/package.sh
stage windows tools/windows.sh

# One closing line for every ctest run above, in the plain form a reader of
# the whole output looks for.
total=$(grep -h -o -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$logs/tests.log" "$logs/windows.log" |
  awk '{ n += $NF } END { print n + 0 }')
echo "test.sh: $total passed, 0 failed"
