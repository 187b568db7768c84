# The fuzz targets: each fuzz/<target>_fuzzer.cpp is one, so the list is the
# files themselves (fuzz/CMakeLists.txt reads them the same way). Sourced by
# tools/fuzz.sh and tools/memcheck.sh from the top of the tree; sets
# fuzz_targets.
fuzz_targets=()
for fuzz_source in fuzz/*_fuzzer.cpp; do
  fuzz_source=${fuzz_source#fuzz/}
  fuzz_targets+=("${fuzz_source%_fuzzer.cpp}")
done
unset fuzz_source
