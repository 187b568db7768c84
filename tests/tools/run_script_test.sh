#!/usr/bin/env bash
# tools/run.sh in a copy of the tree, with a cmake that only records: the
# build it asks for leaves all three programs in build/, and the tool is
# started with the arguments given, --simulate when there are none.
# Argument: the source tree.
set -uo pipefail
source_tree=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  printf 'FAILED: %s\n' "$*"
  failures=$((failures + 1))
}

mkdir -p "$scratch/tree/tools" "$scratch/bin"
cp "$source_tree/tools/run.sh" "$source_tree/tools/deps.sh" "$scratch/tree/tools/"
# Every package counts as installed; the configure step does nothing; a
# build makes each target asked for (all three when none is named) a
# program that says how it was started.
cat >"$scratch/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
printf 'install ok installed'
STUB
cat >"$scratch/bin/cmake" <<'STUB'
#!/usr/bin/env bash
[[ ${1:-} == --build ]] || exit 0
directory=$2
shift 2
targets=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --target) shift; while [[ $# -gt 0 && $1 != -* ]]; do targets+=("$1"); shift; done ;;
    *) shift ;;
  esac
done
[[ ${#targets[@]} -gt 0 ]] || targets=(kz417-download kz417-monitor kz417-fields)
mkdir -p "$directory"
for target in "${targets[@]}"; do
  printf '#!/usr/bin/env bash\necho "%s $*"\n' "$target" >"$directory/$target"
  chmod +x "$directory/$target"
done
STUB
chmod +x "$scratch/bin/dpkg-query" "$scratch/bin/cmake"

started=$(PATH="$scratch/bin:$PATH" bash "$scratch/tree/tools/run.sh" 2>&1)
[[ $started == "kz417-download --simulate" ]] || fail "with no arguments: $started"
for program in kz417-download kz417-monitor kz417-fields; do
  [[ -x $scratch/tree/build/$program ]] || fail "build/$program was not built"
done
started=$(PATH="$scratch/bin:$PATH" bash "$scratch/tree/tools/run.sh" --com1 /dev/ttyUSB0 2>&1)
[[ $started == "kz417-download --com1 /dev/ttyUSB0" ]] || fail "with arguments: $started"

[[ $failures -eq 0 ]] && echo "tools/run.sh: every case as expected"
exit $((failures > 0))
