#!/usr/bin/env bash
# The path benchmark in one run: the bloat, search and walk under Wine
# beside a plain grid A* (path_bench.exe), then Recast and Detour natively
# on the same maps and pairs (path_detour_bench), with every route length
# over the shortest of the three. --quick runs a tenth of the pairs.
set -euo pipefail
cd "$(dirname "$0")/../../../.."
quick=${1:-}

if ! dpkg-query -W -f='${Status}' librecast-dev 2>/dev/null | grep -q 'install ok installed'; then
    apt-get install -y -qq --no-install-recommends librecast-dev
fi
cmake --preset default >/dev/null
cmake --build --preset default --target path_bench >/dev/null

out=build/bench/path
mkdir -p "$out"
g++ -O2 -std=c++17 -I/usr/include/recastnavigation -o "$out/path_detour_bench" engine/map/path/bench/path_detour_bench.cpp -lDetour -lRecast

echo "== Zq path maps and a grid A* (Wine) =="
(
    ZQ_BUILD=build
    source tools/wineenv.sh
    wine build/bin/path_bench.exe $quick --export "Z:$(pwd)/$out" | tr -d '\r'
)

echo
echo "== Recast and Detour (native) =="
"$out/path_detour_bench" "$out"
