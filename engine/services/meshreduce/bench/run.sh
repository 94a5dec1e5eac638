#!/usr/bin/env bash
# The simplifier's benchmark in one run: meshreduce_bench under Wine
# generates the meshes, reduces them and writes meshes and results; the
# native meshopt_bench reduces the same meshes with meshopt_simplify to the
# same index counts and measures both results one way. --quick leaves out
# the largest meshes.
set -euo pipefail
cd "$(dirname "$0")/../../../.."

if ! dpkg-query -W -f='${Status}' libmeshoptimizer-dev 2>/dev/null | grep -q 'install ok installed'; then
    apt-get install -y -qq --no-install-recommends libmeshoptimizer-dev
fi
cmake --preset default >/dev/null
cmake --build build -j4 --target meshreduce_bench >/dev/null

out=build/bench/meshreduce
mkdir -p "$out"
g++ -O2 -std=c++17 -include cstring -include cstdlib -o "$out/meshopt_bench" engine/services/meshreduce/bench/meshopt_bench.cpp -lmeshoptimizer

echo "== Zq (Wine) =="
(
    ZQ_BUILD=build
    source tools/wineenv.sh
    wine build/bin/meshreduce_bench.exe "Z:$(pwd)/$out" "${1:-}"
)

echo
echo "== beside meshopt_simplify (native); error: distance from sampled input vertices to the result / bounding-box diagonal; ratio: meshopt ms / Zq ms (above 1: Zq is faster) =="
meshes=(sphere32 field32 torus33 sphere100 field100 torus101)
if [ "${1:-}" != "--quick" ]; then
    meshes+=(sphere254 field254 torus255)
fi
"$out/meshopt_bench" "$out" "${meshes[@]}"
