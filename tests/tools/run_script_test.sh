#!/usr/bin/env bash
# tools/run.sh in a copy of the tree, with a cmake that only records: the
# build it asks for is the whole default build (the programs and the manual
# pages `cmake --install build` installs) in build/, and the tool is started
# with the arguments given, --simulate when there are none, in the folder
# run.sh was started from. Argument: the source tree.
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
# program that says how it was started and where, and notes the targets
# named.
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
echo "${targets[*]:-all}" >>"$(dirname "$0")/targets.log"
[[ ${#targets[@]} -gt 0 ]] || targets=(kz417-download kz417-monitor kz417-fields)
mkdir -p "$directory"
for target in "${targets[@]}"; do
  printf '#!/usr/bin/env bash\necho "%s $* in $PWD"\n' "$target" >"$directory/$target"
  chmod +x "$directory/$target"
done
STUB
chmod +x "$scratch/bin/dpkg-query" "$scratch/bin/cmake"

run() { PATH="$scratch/bin:$PATH" bash "$@" 2>&1; }

started=$(cd "$scratch/tree" && run tools/run.sh)
[[ $started == "kz417-download --simulate in $scratch/tree" ]] || fail "with no arguments: $started"
for program in kz417-download kz417-monitor kz417-fields; do
  [[ -x $scratch/tree/build/$program ]] || fail "build/$program was not built"
done
[[ $(sort -u "$scratch/bin/targets.log") == all ]] ||
  fail "asked to build $(sort -u "$scratch/bin/targets.log"), not all that cmake --install installs"

# From the plan's own folder, relative names mean the files there; the
# build still goes to the tree's build/.
mkdir "$scratch/boat"
started=$(cd "$scratch/boat" && run ../tree/tools/run.sh --plan plan2.txt --record boat1.txt)
[[ $started == "kz417-download --plan plan2.txt --record boat1.txt in $scratch/boat" ]] ||
  fail "from another folder: $started"
[[ ! -e $scratch/boat/build ]] || fail "from another folder: built into that folder"

# Each `bash tools/run.sh` line of README.md, run in the tree as it says.
readme_lines=0
while IFS= read -r line; do
  line=${line#"${line%%[![:space:]]*}"}
  [[ $line == "bash tools/run.sh"* ]] || continue
  readme_lines=$((readme_lines + 1))
  line=${line%%#*}
  read -r -a words <<<"$line"
  arguments=("${words[@]:2}")
  [[ ${#arguments[@]} -gt 0 ]] || arguments=(--simulate)
  started=$(cd "$scratch/tree" && run "${words[@]:1}")
  [[ $started == "kz417-download ${arguments[*]} in $scratch/tree" ]] || fail "README.md's $line: $started"
done <"$source_tree/README.md"
[[ $readme_lines -ge 2 ]] || fail "README.md shows $readme_lines tools/run.sh lines"

[[ $failures -eq 0 ]] && echo "tools/run.sh: every case as expected"
exit $((failures > 0))
