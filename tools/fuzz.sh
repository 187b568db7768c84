#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz and fuzzes them. A crash, a
# sanitizer report or a failed check fails the script and leaves the input
# in build-fuzz/findings.
#   tools/fuzz.sh [target...]
#       as the test command runs it: each target a fixed number of inputs
#       from a fixed seed over its seeds (fuzz/corpus/<target>) and its kept
#       findings (fuzz/regressions/<target>), so that one commit gives one
#       result, every time. KZ417_FUZZ_RUNS sets another number for all.
#   tools/fuzz.sh --for DURATION [target...]
#       long fuzzing, DURATION for each target (600, 30m, 2h), from a fresh
#       seed; grows build-fuzz/corpus/<target>, so that the next round
#       starts where this one ended. Every target runs, whatever one finds.
#   tools/fuzz.sh --merge [target...]
#       adds to fuzz/corpus/<target> those inputs of build-fuzz/corpus/<target>
#       that reach what it does not, to be committed.
# The targets: all of them (fuzz/*_fuzzer.cpp) unless named.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=ci
seconds=0
case "${1:-}" in
  --for)
    [ $# -ge 2 ] || { echo "fuzz.sh: --for needs a duration: seconds, or a number with m or h (30m)" >&2; exit 2; }
    case "$2" in
      "" | *[!0-9mh]* | [mh]* | *[mh]?*) echo "fuzz.sh: $2 is not a duration: seconds, or a number with m or h (30m)" >&2; exit 2 ;;
      *h) seconds=$((10#${2%h} * 3600)) ;;
      *m) seconds=$((10#${2%m} * 60)) ;;
      *) seconds=$((10#$2)) ;;
    esac
    [ "$seconds" -gt 0 ] || { echo "fuzz.sh: a duration of 0 fuzzes nothing" >&2; exit 2; }
    mode=long
    shift 2
    ;;
  --merge) mode=merge; shift ;;
  -*) echo "fuzz.sh: unknown option $1 (--for DURATION, --merge)" >&2; exit 2 ;;
esac

. tools/fuzz_targets.sh
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${fuzz_targets[@]}")
for target in "${targets[@]}"; do
  [ -f "fuzz/${target}_fuzzer.cpp" ] || { echo "fuzz.sh: no fuzz target $target (fuzz/${target}_fuzzer.cpp)" >&2; exit 2; }
done

# Inputs per target in the test command, some 20 s each on one core of a
# quiet machine: whole dialogues run near 500 inputs a second, the line
# editor, the decoder and the sentence reader near 1,500, plan files near
# 30,000, numbers near 300,000.
runsFor() {
  case "$1" in
    answer_value) echo 2000000 ;;
    dialogue) echo 15000 ;;
    operator_notice) echo 150000 ;;
    plan_text) echo 400000 ;;
    *) echo 30000 ;;
  esac
}

compiler=$(command -v clang++-14 || command -v clang++ || true)
[ -n "$compiler" ] || { echo "fuzz.sh needs clang++ (clang-14)" >&2; exit 1; }
CXX=$compiler cmake -S fuzz -B build-fuzz -G Ninja >/dev/null
cmake --build build-fuzz

mkdir -p build-fuzz/findings
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Inputs up to 1 KiB, reached soon: a whole run or a 255-character answer
# takes a few hundred keys. A time limit of 30 s an input: a hang, not a
# busy machine.
common=(-rss_limit_mb=1536 -max_len=1024 -len_control=20 -timeout=30 -print_final_stats=1)

# libFuzzer's own steps are fixed by its seed, but some of what it learns
# from the target's comparisons are addresses, and those move with address
# randomisation and with the environment above the stack: the repeatable
# run has a fixed environment and, where the system lets it, no
# randomisation.
fixed=(env -i PATH=/usr/bin:/bin ASAN_OPTIONS="$ASAN_OPTIONS" UBSAN_OPTIONS="$UBSAN_OPTIONS")
if [ "$mode" = ci ]; then
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    fixed+=(setarch "$(uname -m)" -R)
  else
    echo "fuzz.sh: address randomisation cannot be turned off here (setarch -R): runs may differ" >&2
  fi
fi

# fuzzOne TARGET: merges, or fuzzes TARGET as the mode says; what it has
# to say goes to standard error, and its status says whether it found a
# fault (1) or could not run (2).
fuzzOne() {
  local target=$1
  local fuzzer="build-fuzz/${target}_fuzzer"
  local log="build-fuzz/$target.log"
  local dictionary=() kept=() run=() runs scratch seeds before
  dictionary=()
  [ -f "fuzz/$target.dict" ] && dictionary=(-dict="fuzz/$target.dict")
  kept=()
  [ -d "fuzz/regressions/$target" ] && kept=("fuzz/regressions/$target")

  if [ "$mode" = merge ]; then
    [ -d "build-fuzz/corpus/$target" ] || { echo "merge $target: nothing grown in build-fuzz/corpus/$target" >&2; return 0; }
    before=$(find "fuzz/corpus/$target" -type f | wc -l)
    "$fuzzer" -set_cover_merge=1 "${common[@]}" "fuzz/corpus/$target" "build-fuzz/corpus/$target" >"$log" 2>&1 ||
      { tail -n 30 "$log" >&2; echo "merge $target failed" >&2; return 2; }
    echo "merge $target: $(($(find "fuzz/corpus/$target" -type f | wc -l) - before)) inputs added to fuzz/corpus/$target" >&2
    return 0
  fi

  if [ "$mode" = ci ]; then
    runs=${KZ417_FUZZ_RUNS:-$(runsFor "$target")}
    # New inputs go to a folder emptied first, and the seeds are named in
    # a fixed order: libFuzzer's start depends on the order it reads them
    # in, which a folder's listing does not fix.
    scratch="build-fuzz/ci-corpus/$target"
    rm -rf "$scratch"
    mkdir -p "$scratch"
    seeds=$(find "fuzz/corpus/$target" "${kept[@]}" -type f | LC_ALL=C sort | paste -sd, -)
    printf '%s' "$seeds" >"build-fuzz/$target.seeds"
    echo "fuzzing $target: $runs inputs from seed 1" >&2
    run=("${fixed[@]}" "$fuzzer" "${dictionary[@]}" "${common[@]}" -seed=1 -runs="$runs" -reload=0
      -seed_inputs=@"build-fuzz/$target.seeds" "$scratch")
  else
    mkdir -p "build-fuzz/corpus/$target"
    echo "fuzzing $target for ${seconds}s from a fresh seed" >&2
    run=("$fuzzer" "${dictionary[@]}" "${common[@]}" -max_total_time="$seconds"
      "build-fuzz/corpus/$target" "fuzz/corpus/$target" "${kept[@]}")
  fi
  if ! "${run[@]}" -artifact_prefix="build-fuzz/findings/$target-" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz target $target found a fault (log: $log); the input is in build-fuzz/findings." >&2
    echo "Once mended, keep it in fuzz/regressions/$target/ under a name that says what it caught." >&2
    return 1
  fi
  # What it ended with, "#30000 DONE cov: 1920 ft: 9243 corp: 793/300Kb",
  # the same on every run of one commit.
  grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | sed -E 's/[[:space:]]+(lim|exec\/s):.*//; s/[[:space:]]+/ /g; s/^/  /' >&2 || true
  return 0
}

# The repeatable runs are one process each and independent of one another,
# so they run side by side (a few hundred MiB each); what each says is
# printed in the targets' order once it has ended. Long fuzzing and merging
# take one target at a time.
found=()
if [ "$mode" = ci ]; then
  pids=()
  for target in "${targets[@]}"; do
    fuzzOne "$target" 2>"build-fuzz/$target.said" &
    pids+=($!)
  done
  for i in "${!targets[@]}"; do
    status=0
    wait "${pids[$i]}" || status=$?
    cat "build-fuzz/${targets[$i]}.said" >&2
    [ "$status" -eq 0 ] || found+=("${targets[$i]}")
  done
else
  for target in "${targets[@]}"; do
    status=0
    fuzzOne "$target" || status=$?
    [ "$status" -ne 2 ] || exit 1
    [ "$status" -eq 0 ] || found+=("$target")
  done
fi
if [ ${#found[@]} -gt 0 ]; then
  echo "faults found by: ${found[*]}" >&2
  exit 1
fi
