# kz417-download.exe for Windows 10 (1809 and later) on x86-64: the core as
# on Linux, with the Win32 console, COM ports and the performance counter in
# src/platform/win32/. Included from the top-level CMakeLists.txt.
if(KZ417_SANITIZE)
  message(FATAL_ERROR "mingw-w64 has no AddressSanitizer or UndefinedBehaviorSanitizer: they stay on the Linux build")
endif()

add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE _WIN32_WINNT=0x0A00 WINVER=0x0A00)
# One file to copy onto a laptop: the C and C++ runtimes and the threads
# library linked in, no DLL beside it.
add_link_options(-static -static-libgcc -static-libstdc++)

# The platform files shared with Linux, a Win32 part inside where they need one.
set(platform_sources src/platform/command_line.cpp src/platform/cp437.cpp src/platform/plan_files.cpp
  src/platform/send_command.cpp src/platform/tool_start.cpp)
file(GLOB win32_sources CONFIGURE_DEPENDS src/platform/win32/*.cpp)
add_library(kz417_platform STATIC ${platform_sources} ${win32_sources})
target_include_directories(kz417_platform PUBLIC src)
target_link_libraries(kz417_platform PUBLIC kz417_core setupapi advapi32)

add_executable(kz417-download src/main_win32.cpp)
target_link_libraries(kz417-download PRIVATE kz417_platform)
set_target_properties(kz417-download PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

if(KZ417_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()

# cpack -G ZIP: the .exe, the README and the licence in one zip.
install(TARGETS kz417-download RUNTIME DESTINATION .)
install(FILES README.md LICENSE DESTINATION .)
set(CPACK_PACKAGE_NAME kz417-download)
set(CPACK_PACKAGE_VENDOR "kz417-download")
set(CPACK_SYSTEM_NAME windows-x86_64)
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
