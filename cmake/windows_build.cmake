# kz417-download.exe for Windows 10 (1903 and later) on x86-64: the core and
# the application as on Linux, with the Win32 console, COM ports and the
# performance counter in src/platform/win32/. Included from the top-level CMakeLists.txt.
# The Win32 adapters (src/platform/win32/, the twins of src/platform/linux/)
# with what both platforms share, under the application as on Linux.
file(GLOB platform_sources CONFIGURE_DEPENDS src/platform/*.cpp src/platform/win32/*.cpp)
# Linked into each program by kz417_windows_program, below.
set(utf8_console_output ${PROJECT_SOURCE_DIR}/src/platform/win32/utf8_console_output.cpp)
list(REMOVE_ITEM platform_sources ${utf8_console_output})
add_library(kz417_platform STATIC ${platform_sources})
target_include_directories(kz417_platform PUBLIC src)
target_link_libraries(kz417_platform PUBLIC kz417_core setupapi advapi32)
# The core's advice names the platform's --list-ports command
# (listPortsCommand, in the twins' usage texts).
target_link_libraries(kz417_core PUBLIC kz417_platform)

# A program as Windows shows one: stripped of its debug sections (half its
# size), its header dated by nothing but the source, with a version
# resource (Explorer's Properties, Details) and an application manifest
# (the user's own rights, Windows 10 and 11, UTF-8 as its code page), and
# its console output in UTF-8. One call for each .exe:
#   kz417_windows_program(kz417-download "Stores an NMEA 0183 sentence definition in a KZ-417 display")
enable_language(RC)
function(kz417_windows_program target description)
  set(KZ417_PROGRAM ${target})
  set(KZ417_DESCRIPTION ${description})
  set(KZ417_VERSION_DOTS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
  string(REPLACE "." "," KZ417_VERSION_COMMAS "${KZ417_VERSION_DOTS}")
  set(KZ417_MANIFEST ${CMAKE_BINARY_DIR}/resources/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in ${KZ417_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in ${CMAKE_BINARY_DIR}/resources/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/resources/${target}.rc ${utf8_console_output})
  # No link time in the header, so two builds of one commit are the same
  # bytes; and Windows 10 as the system it needs. The header holds no build
  # number: 1903, which the manifest's UTF-8 code page needs and
  # README-Windows.txt names, is the manifest's to say.
  target_link_options(${target} PRIVATE -s -Wl,--no-insert-timestamp -Wl,--major-subsystem-version,10
    -Wl,--minor-subsystem-version,0 -Wl,--major-os-version,10 -Wl,--minor-os-version,0)
endfunction()

# The programs (defined in the top-level CMakeLists.txt) as Windows shows them.
kz417_windows_program(kz417-download "Stores an NMEA 0183 sentence definition in a KZ-417 display")
kz417_windows_program(kz417-monitor "Listens on a KZ-417 download line and judges what arrives")
kz417_windows_program(kz417-fields "Shows the KZ-417 definition of each field on an NMEA 0183 bus")

if(KZ417_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()

# cpack -G ZIP: the three programs, README-Windows.txt, the README and the
# licence in one zip.
install(TARGETS ${programs} RUNTIME DESTINATION .)
# The zip's own instructions, with the line ends Notepad expects.
configure_file(packaging/windows/README-Windows.txt ${CMAKE_BINARY_DIR}/README-Windows.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/README-Windows.txt README.md LICENSE DESTINATION .)
set(CPACK_PACKAGE_NAME kz417-download)
set(CPACK_PACKAGE_VENDOR "kz417-download")
set(CPACK_SYSTEM_NAME windows-x86_64)
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
