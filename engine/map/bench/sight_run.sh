#!/bin/bash
# The sight benchmark in one command, from the repository's root:
#   engine/map/bench/sight_run.sh
# builds and runs sight_bench under Wine, then the native Bullet comparison
# (libbullet-dev) on the solids and segments it wrote.
set -e
cd "$(dirname "$0")/../../.."
cmake --build build -j4 --target sight_bench > /dev/null
data=$(mktemp /tmp/sight-bench-XXXXXX)
ZQ_BUILD=build bash -c "source tools/wineenv.sh; wine build/bin/sight_bench.exe $(basename "$data")" 2>/dev/null
mv "$(basename "$data")" "$data" 2>/dev/null || true
g++ -O2 -std=c++20 $(pkg-config --cflags bullet) -o "$data.peer" engine/map/bench/sight_compare.cpp $(pkg-config --libs bullet)
"$data.peer" "$data"
rm -f "$data" "$data.peer"
