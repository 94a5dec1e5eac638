#!/usr/bin/env bash
# The resampling kernels of the Ovra library, 44.1 kHz PCM16 to 48 kHz,
# mono and stereo, plain and vector, under Wine, beside native
# libsamplerate (linear, sinc fastest), libsoxr (quick, low) and speexdsp
# (quality 0 and 3) on the same sine: frames resampled per CPU second,
# voices per CPU second (for Ovra a voice as the mixer plays it, wave table
# and connection; for the peers the resampling alone) and the SNR of a
# 1 kHz sine against the exact one. One table.
#   Ovra/bench/resample.sh [--quick]
# --quick: one round of a third of a CPU second for each figure rather than
# the best of three of a second. The peers need libsamplerate0-dev,
# libsoxr-dev and libspeexdsp-dev; without them only the kernels run.
set -euo pipefail
cd "$(dirname "$0")/../.."
quick=${1:-}

cmake --preset default >/dev/null
cmake --build --preset default -j4 --target ovra_resample_bench >/dev/null
dir=build/ovrabench
mkdir -p "$dir"
peer=
if pkg-config --exists samplerate soxr speexdsp 2>/dev/null; then
    g++ -std=c++20 -O2 -o "$dir/resample_peer" Ovra/bench/resample_peer.cpp $(pkg-config --cflags --libs samplerate soxr speexdsp)
    peer="$dir/resample_peer"
fi
ZQ_BUILD=build
source tools/wineenv.sh

{
    wine build/bin/ovra_resample_bench.exe $quick | tr -d '\r' | awk 'NR > 1 { print "ovra " $1 "\t" $2 "\t" $3 "\t" $4 "\t" $5 "\t" $6 }' FS='\t'
    if [ -n "$peer" ]; then
        "$peer" $quick
    else
        echo "peers skipped: libsamplerate0-dev, libsoxr-dev or libspeexdsp-dev missing" >&2
    fi
} | awk -F '\t' 'BEGIN { printf "%-16s %-13s %8s %14s %10s %8s\n", "resampler", "variant", "channels", "frames/s", "voices", "SNR dB" }
    { printf "%-16s %-13s %8s %14.0f %10.1f %8.1f\n", $1, $2, $3, $4, $5, $6 }'
