#!/usr/bin/env bash
# Builds and runs the compression benchmark under Wine: compress and expand
# throughput and compressed size of the program's coder beside zlib at its
# default level, for the same inputs.
set -euo pipefail
cd "$(dirname "$0")/../../.."

if ! dpkg-query -W -f='${Status}' libz-mingw-w64-dev 2>/dev/null | grep -q 'install ok installed'; then
    apt-get install -y -qq --no-install-recommends libz-mingw-w64-dev
fi
cmake --preset default >/dev/null
cmake --build --preset default --target compress_bench

ZQ_BUILD=build bash -c 'source tools/wineenv.sh; wine build/bin/compress_bench.exe "$@"' bench "$@"
