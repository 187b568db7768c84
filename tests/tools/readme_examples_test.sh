#!/usr/bin/env bash
# Every program line of README.md's ```sh blocks that starts a program from
# build/ names a program the build makes, with options it takes: each is run
# as written with --version added, so nothing opens a device or waits, yet
# an option the program does not know makes it refuse the line.
# Arguments: the source tree, the build folder holding the programs.
set -uo pipefail
source_tree=$1
programs=$(cd "$2" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/build"
for program in kz417-download kz417-monitor kz417-fields; do
  ln -s "$programs/$program" "$scratch/build/$program"
done
failures=0
checked=0

fail() {
  printf 'FAILED: %s\n' "$*"
  failures=$((failures + 1))
}

in_block=0
while IFS= read -r line; do
  # Blocks inside a list item are indented.
  line=${line#"${line%%[![:space:]]*}"}
  if [[ $line == '```'* ]]; then
    [[ $in_block -eq 0 && $line == '```sh' ]] && in_block=1 || in_block=0
    continue
  fi
  [[ $in_block -eq 1 ]] || continue
  # Each command of "a && b", without its comment and its redirection.
  line=${line%%  #*}
  while [[ -n $line ]]; do
    command=${line%%&&*}
    [[ $command == "$line" ]] && line= || line=${line#*&&}
    command=${command%%>*}
    read -r -a words <<<"$command"
    [[ ${#words[@]} -gt 0 && ${words[0]} == build/kz417-* ]] || continue
    program=${words[0]#build/}
    checked=$((checked + 1))
    said=$(cd "$scratch" && eval "$command --version" 2>&1)
    status=$?
    [[ $status -eq 0 && $said == "$program "[0-9]* ]] || fail "$command: status $status: $said"
  done
done <"$source_tree/README.md"

[[ $checked -ge 10 ]] || fail "only $checked program lines found in README.md"
[[ $failures -eq 0 ]] && echo "README.md: all $checked program lines are taken"
exit $((failures > 0))
