# The core's sources, listed once for the build, the fuzz targets and the
# wine tests' driver: no terminal, file descriptor or real time inside.
# The including file sets kz417_source_root to the top of the tree.
file(GLOB kz417_core_sources CONFIGURE_DEPENDS
  ${kz417_source_root}/src/console/*.cpp ${kz417_source_root}/src/sentence/*.cpp
  ${kz417_source_root}/src/link/*.cpp ${kz417_source_root}/src/download/*.cpp
  ${kz417_source_root}/src/dialogue/*.cpp ${kz417_source_root}/src/plan/*.cpp)
