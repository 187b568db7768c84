#!/usr/bin/env bash
# Every fuzz target (fuzz/*_fuzzer.cpp: whole dialogue runs, the line editor,
# the frame decoder, the sentence reader, plan files and the rest) replayed
# on its seed corpus and its kept findings (fuzz/regressions) in-process
# under valgrind's memcheck, built without sanitizers in build-memcheck. Any
# memory error or leak fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S fuzz -B build-memcheck -G Ninja -DKZ417_FUZZ_REPLAY=ON >/dev/null
cmake --build build-memcheck
. tools/fuzz_targets.sh
for target in "${fuzz_targets[@]}"; do
  inputs=("fuzz/corpus/$target")
  [ -d "fuzz/regressions/$target" ] && inputs+=("fuzz/regressions/$target")
  echo "memcheck: $target on its seeds and kept findings" >&2
  valgrind --quiet --tool=memcheck --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
    --errors-for-leak-kinds=all "build-memcheck/${target}_replay" "${inputs[@]}"
done
