#!/usr/bin/env bash
# Builds the tool in Release and measures it end to end on pseudo-terminals:
# pacing, processor time, terminal output, start-up and memory. Arguments go
# to the benchmark (--downloads N, --startups N). Exit status 0 when every
# goal is met, 1 when one is missed.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
kz417_install_packages g++ cmake ninja-build libncurses-dev libvterm-dev
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKZ417_TESTS=OFF -DKZ417_BENCH=ON >/dev/null
cmake --build build-bench --target kz417-bench
exec build-bench/kz417-bench "$@"
