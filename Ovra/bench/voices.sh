#!/usr/bin/env bash
# The CPU seconds per second of audio that the Ovra library's update and
# mix take for 16, 64 and 128 moving 3D voices, under Wine, beside native
# OpenAL Soft rendering as many moving 3D sources on its loopback device.
# One table.
#   Ovra/bench/voices.sh [--quick]
# --quick: one round of a third of a CPU second for each figure rather than
# the best of three of a second. The peer needs libopenal-dev; without it
# only the library runs.
set -euo pipefail
cd "$(dirname "$0")/../.."
quick=${1:-}

cmake --preset default >/dev/null
cmake --build build -j4 --target ovra_voices_bench >/dev/null
dir=build/ovrabench
mkdir -p "$dir"
peer=
if pkg-config --exists openal 2>/dev/null; then
    g++ -std=c++20 -O2 -o "$dir/voices_peer" Ovra/bench/voices_peer.cpp $(pkg-config --cflags --libs openal)
    peer="$dir/voices_peer"
fi
ZQ_BUILD=build
source tools/wineenv.sh

{
    wine build/bin/ovra_voices_bench.exe $quick | tr -d '\r' | awk 'NR > 1 { print "ovra", $0 }'
    if [ -n "$peer" ]; then
        "$peer" $quick | awk '{ print "openal-soft", $0 }'
    else
        echo "peer skipped: libopenal-dev missing" >&2
    fi
} | awk 'BEGIN { printf "%-12s %-8s %14s %14s %14s\n", "mixer", "voices", "update s/s", "mix s/s", "total s/s" }
    { printf "%-12s %-8s %14s %14s %14s\n", $1, $2, $3, $4, $5 }'
