# Sourced by tools/windows.sh, tools/package.sh and tools/bench.sh --windows:
# the Windows cross build and the native driver of its wine tests, set up
# the same way for each.
#   kz417_configure_cross_build BUILD
#   kz417_configure_wine_driver BUILD

# The three programs cross-compiled with mingw-w64 into BUILD, in Release.
# The toolchain is read at the first configure only; named again, cmake
# warns that it went unused.
kz417_configure_cross_build() {
  local toolchain=()
  [ -f "$1/CMakeCache.txt" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
  cmake -S . -B "$1" -G Ninja "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
}

# BUILD/driver: the wine tests and kz417-wine-bench, native, around the
# cross build in BUILD; with the Linux kz417-download in BUILD/linux, whose
# download kz417-monitor.exe judges.
kz417_configure_wine_driver() {
  local build=$1
  cmake -S . -B "$build/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKZ417_TESTS=OFF >/dev/null
  cmake --build "$build/linux" --target kz417-download
  cmake -S tests/wine -B "$build/driver" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKZ417_WINDOWS_BUILD="$PWD/$build" -DKZ417_LINUX_TOOL="$PWD/$build/linux/kz417-download" >/dev/null
}
