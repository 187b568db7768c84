#!/usr/bin/env bash
# Builds the three programs into build/ (kz417-download, kz417-monitor,
# kz417-fields) with their manual pages, so that `cmake --install build`
# finds all it installs, and starts kz417-download; arguments go to it. With
# none it runs on a stand-in display (--simulate), so the whole job can be
# seen without hardware. It stays in the folder it was started from, so a
# relative plan or record name means the file there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/deps.sh"
kz417_install_packages g++ cmake ninja-build libncurses-dev
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKZ417_TESTS=OFF >/dev/null
cmake --build "$root/build"
[ $# -gt 0 ] || set -- --simulate
exec "$root/build/kz417-download" "$@"
