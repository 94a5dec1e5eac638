#!/bin/bash
# The terrain texture benchmark in one command, from the repository's root:
#   engine/map/terrain/bench/tex_run.sh
# builds and runs terrain_tex_bench under Wine, then the native libsquish
# comparison (libsquish-dev) on the texels and light values it wrote.
set -e
cd "$(dirname "$0")/../../../.."
cmake --build build -j4 --target terrain_tex_bench > /dev/null
data=$(mktemp /tmp/terrain-tex-bench-XXXXXX)
ZQ_BUILD=build bash -c "source tools/wineenv.sh; wine build/bin/terrain_tex_bench.exe $(basename "$data")" 2>/dev/null
mv "$(basename "$data")" "$data" 2>/dev/null || true
g++ -O2 -std=c++20 -o "$data.peer" engine/map/terrain/bench/squish_compare.cpp -lsquish
"$data.peer" "$data"
rm -f "$data" "$data.peer"
