#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz and runs each one for a bounded
# time from its seed corpus. A crash, a sanitizer report or a failed check
# fails the script and leaves the input in build-fuzz/findings.
#   KZ417_FUZZ_SECONDS  seconds per target (default 20); 0 runs the seeds only
#   arguments           the targets to run (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${KZ417_FUZZ_SECONDS:-20}
. tools/fuzz_targets.sh
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${fuzz_targets[@]}")

compiler=$(command -v clang++-14 || command -v clang++ || true)
[ -n "$compiler" ] || { echo "fuzz.sh needs clang++ (clang-14)" >&2; exit 1; }
CXX=$compiler cmake -S fuzz -B build-fuzz -G Ninja >/dev/null
cmake --build build-fuzz

mkdir -p build-fuzz/findings
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in "${targets[@]}"; do
  # New inputs go to the build's own corpus; the seeds stay as committed.
  mkdir -p "build-fuzz/corpus/$target"
  dictionary=()
  [ -f "fuzz/$target.dict" ] && dictionary=(-dict="fuzz/$target.dict")
  echo "fuzzing $target for ${seconds}s" >&2
  # libFuzzer takes a time of 0 as no limit at all.
  budget=(-max_total_time="$seconds")
  [ "$seconds" -gt 0 ] || budget=(-runs=0)
  # Inputs up to 1 KiB, reached soon: a whole run or a 255-character answer
  # takes a few hundred keys.
  if ! "build-fuzz/${target}_fuzzer" "${dictionary[@]}" "${budget[@]}" -rss_limit_mb=1536 \
      -max_len=1024 -len_control=20 -timeout=10 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$target-" \
      "build-fuzz/corpus/$target" "fuzz/corpus/$target" >"build-fuzz/$target.log" 2>&1; then
    tail -n 60 "build-fuzz/$target.log" >&2
    echo "fuzz target $target found a fault; the input is in build-fuzz/findings" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units|^Done ' "build-fuzz/$target.log" >&2 || true
done
