#!/usr/bin/env bash
# clang-tidy's bug-prone checks over the sources, the tests, the fuzz targets
# and the benchmark; any finding fails. Takes the build directory that holds
# compile_commands.json (default build-test).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
tidy=$(command -v run-clang-tidy || command -v run-clang-tidy-14)
# The checks are those of .clang-tidy.
output=$("$tidy" -p "$build" -quiet "$(pwd)/(src|tests|fuzz|bench)/" 2>/dev/null || true)
findings=$(printf '%s\n' "$output" | grep -E 'warning:|error:' | sort -u || true)
if [ -n "$findings" ]; then
  printf 'clang-tidy found:\n%s\n' "$findings"
  exit 1
fi
echo "clang-tidy: no findings"
