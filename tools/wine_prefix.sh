# Sourced by tools/windows.sh and tools/bench.sh --windows: starts the wine
# prefix of a cross build (BUILD/wine-prefix) and stops its server when the
# script ends; or, where the caller set WINEPREFIX, uses that prefix and
# leaves its server running, as the caller's own programs may need it.
#   kz417_start_wine_prefix BUILD

# Stops the prefix's wine server and waits until it has gone.
kz417_stop_wine() {
  timeout 60 wineserver -k >/dev/null 2>&1 || true
  timeout 60 wineserver -w >/dev/null 2>&1 || true
}

kz417_start_wine_prefix() {
  # Without a display, quiet, and with no offer to install the .NET and
  # HTML runtimes.
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  if [ -z "${WINEPREFIX:-}" ]; then
    export WINEPREFIX="$PWD/$1/wine-prefix"
    mkdir -p "$WINEPREFIX"
    # One left running by an interrupted run would refuse a second server.
    kz417_stop_wine
    trap kz417_stop_wine EXIT
  fi
  # The server first, kept running, and the prefix made once with every
  # standard stream on /dev/null: wine's background services would otherwise
  # hold ctest's output pipe open and ctest would wait for ever. (A server
  # already running in the caller's prefix stays as it is.)
  timeout 60 wineserver -p </dev/null >/dev/null 2>&1 || true
  timeout 300 wine cmd /c exit </dev/null >/dev/null 2>&1
}
