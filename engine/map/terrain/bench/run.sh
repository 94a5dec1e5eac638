#!/bin/bash
# The terrain benchmark in one command, from the repository's root:
#   engine/map/terrain/bench/run.sh [--quick]
# builds and runs terrain_bench under Wine, then the native meshopt_simplify
# comparison (libmeshoptimizer-dev) on the chunks it wrote. --quick leaves
# out the 128 x 128 terrain.
set -e
cd "$(dirname "$0")/../../../.."
cmake --build build -j4 --target terrain_bench > /dev/null
data=$(mktemp /tmp/terrain-bench-XXXXXX)
ZQ_BUILD=build bash -c "source tools/wineenv.sh; wine build/bin/terrain_bench.exe $(basename "$data") ${1:-}" 2>/dev/null
mv "$(basename "$data")" "$data" 2>/dev/null || true
g++ -O2 -std=c++20 -o "$data.peer" engine/map/terrain/bench/meshopt_compare.cpp -lmeshoptimizer
"$data.peer" "$data"
rm -f "$data" "$data.peer"
