#!/usr/bin/env bash
# Builds the tool and starts it; arguments go to the tool.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
kz417_install_packages g++ cmake ninja-build libncurses-dev
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKZ417_TESTS=OFF >/dev/null
cmake --build build --target kz417-download
exec build/kz417-download "$@"
