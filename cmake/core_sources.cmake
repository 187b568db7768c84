# The core's sources, listed once for the build, the fuzz targets and the
# wine tests' driver: no terminal, file descriptor or real time inside.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH kz417_source_root)
file(GLOB kz417_core_sources CONFIGURE_DEPENDS
  ${kz417_source_root}/src/console/*.cpp ${kz417_source_root}/src/sentence/*.cpp
  ${kz417_source_root}/src/link/*.cpp ${kz417_source_root}/src/download/*.cpp
  ${kz417_source_root}/src/dialogue/*.cpp ${kz417_source_root}/src/plan/*.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/version.cmake)
set_source_files_properties(${kz417_source_root}/src/console/program_names.cpp
  PROPERTIES COMPILE_DEFINITIONS "KZ417_VERSION=\"${kz417_version}\"")

# The field finder's core, platform-free as well: sentence reader, field
# table, catalogue, table text, the block redrawn in place, the plan check.
set(kz417_fields_sources)
foreach(piece sentence_reader sentence_catalogue field_table table_text live_block plan_check)
  list(APPEND kz417_fields_sources ${kz417_source_root}/src/fields/${piece}.cpp)
endforeach()
