#!/usr/bin/env bash
# Builds the three programs into build/ (kz417-download, kz417-monitor,
# kz417-fields) and starts kz417-download; arguments go to it. With none it
# runs on a stand-in display (--simulate), so the whole job can be seen
# without hardware.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
kz417_install_packages g++ cmake ninja-build libncurses-dev
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKZ417_TESTS=OFF >/dev/null
cmake --build build --target kz417-download kz417-monitor kz417-fields
[ $# -gt 0 ] || set -- --simulate
exec build/kz417-download "$@"
