# kz417-download.exe for Windows 10 (1809 and later) on x86-64: the core and
# the application as on Linux, with the Win32 console, COM ports and the
# performance counter in src/platform/win32/. Included from the top-level CMakeLists.txt.
if(KZ417_SANITIZE)
  message(FATAL_ERROR "mingw-w64 has no AddressSanitizer or UndefinedBehaviorSanitizer: they stay on the Linux build")
endif()

add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE _WIN32_WINNT=0x0A00 WINVER=0x0A00)
# One file to copy onto a laptop: the C and C++ runtimes and the threads
# library linked in, no DLL beside it.
add_link_options(-static -static-libgcc -static-libstdc++)

# The Win32 adapters (src/platform/win32/, the twins of src/platform/linux/)
# with what both platforms share, and the application as on Linux.
file(GLOB platform_sources CONFIGURE_DEPENDS src/platform/*.cpp src/platform/win32/*.cpp)
add_library(kz417_platform STATIC ${platform_sources})
target_include_directories(kz417_platform PUBLIC src)
target_link_libraries(kz417_platform PUBLIC kz417_core setupapi advapi32)
file(GLOB app_sources CONFIGURE_DEPENDS src/app/*.cpp)
list(REMOVE_ITEM app_sources ${CMAKE_SOURCE_DIR}/src/app/main.cpp ${CMAKE_SOURCE_DIR}/src/app/main_win32.cpp)
add_library(kz417_app STATIC ${app_sources})
target_link_libraries(kz417_app PUBLIC kz417_platform)

add_executable(kz417-download src/app/main_win32.cpp)
target_link_libraries(kz417-download PRIVATE kz417_app)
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
