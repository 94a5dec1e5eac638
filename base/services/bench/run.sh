#!/usr/bin/env bash
# Builds and runs the crypto benchmark under Wine: throughput of SHA-1,
# SHA-256 and RC4 and the time of a 512-bit modular exponentiation, beside
# libgcrypt's.
set -euo pipefail
cd "$(dirname "$0")/../../.."

if ! dpkg-query -W -f='${Status}' libgcrypt-mingw-w64-dev 2>/dev/null | grep -q 'install ok installed'; then
    apt-get install -y -qq --no-install-recommends libgcrypt-mingw-w64-dev
fi
cmake --preset default >/dev/null
cmake --build --preset default --target crypt_bench

ZQ_BUILD=build
source tools/wineenv.sh
wine build/bin/crypt_bench.exe "$@"
