#!/usr/bin/env bash
# The manual pages as man shows them on an 80-column terminal: each example
# command on one line as written, no line wider than the terminal, SEE ALSO
# naming the other two programs, and the version the programs print.
# Arguments: the folder of the pages, the project's version.
set -uo pipefail
pages=$1
version=$2
programs=(kz417-download kz417-monitor kz417-fields)
failures=0

fail() {
  printf 'FAILED: %s\n' "$*"
  failures=$((failures + 1))
}

for program in "${programs[@]}"; do
  page=$pages/$program.1
  shown=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man -E UTF-8 -l "$page" 2>&1 | col -b)
  [[ -n $shown ]] || { fail "$program: man shows nothing"; continue; }

  while IFS= read -r line; do
    ((${#line} <= 80)) || fail "$program: a line of ${#line} columns: $line"
  done <<<"$shown"

  # The example commands: in EXAMPLES, the bold line that opens a tagged
  # paragraph (.TP) or a block set as written (.nf), without groff's escapes.
  trimmed=$(sed 's/^ *//' <<<"$shown")
  while IFS= read -r command; do
    grep -qxF -- "$command" <<<"$trimmed" || fail "$program: the example is not on one line as written: $command"
  done < <(sed -n '/^\.SH EXAMPLES/,/^\.SH SEE/p' "$page" |
           awk '(previous == ".TP" || previous == ".nf") && /^\.B kz417-/ { print substr($0, 4) } { previous = $0 }' |
           sed -e 's/\\-/-/g' -e 's/\\%//g' -e 's/\\e/\\/g')

  # The page's footer, and what --version prints where the page says it.
  grep -qE "^\.TH [A-Z0-9-]+ 1 \"[0-9]+\" \"kz417-download ${version//./\\.}\"" "$page" ||
    fail "$program: the .TH line does not name kz417-download $version"
  while IFS= read -r said; do
    [[ $said == ".B $program $version" ]] || fail "$program: --version is said to print '${said#.B }', not '$program $version'"
  done < <(sed -n '/^\.BR \\-V ", " \\-\\-version/,/^\.TP\|^\.SH/p' "$page" | grep "^\.B $program ")

  see_also=$(sed -n '/^SEE ALSO/,/^[^ ]/p' <<<"$shown")
  for other in "${programs[@]}"; do
    [[ $other == "$program" ]] && continue
    grep -qF "$other(1)" <<<"$see_also" || fail "$program: SEE ALSO does not name $other(1)"
  done
done

[[ $failures -eq 0 ]] && echo "manual pages: every case as expected"
exit $((failures > 0))
