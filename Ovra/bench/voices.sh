#!/usr/bin/env bash
# The CPU seconds per second of audio that the Ovra library's update and
# mix take for 16, 64 and 128 moving 3D voices, under Wine.
#   Ovra/bench/voices.sh [--quick]
# --quick: one round of a third of a CPU second for each figure rather than
# the best of three of a second.
set -euo pipefail
cd "$(dirname "$0")/../.."
quick=${1:-}

cmake --preset default >/dev/null
cmake --build build -j4 --target ovra_voices_bench >/dev/null
ZQ_BUILD=build
source tools/wineenv.sh
wine build/bin/ovra_voices_bench.exe $quick | tr -d '\r'
