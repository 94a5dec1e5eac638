#!/bin/bash
# The long run of the Direct3D back end and the sockets under Wine and Xvfb:
# the device lost and restored every 20 s through the device hook, and a
# loopback server that stops reading for a minute. Prints the figures every
# 20 s and a summary; fails when the program stops early or reports a
# failure. Not a test: it takes as long as it is given.
#   tools/soak.sh [seconds]   (default 600)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
export ZQ_BUILD=${ZQ_BUILD:-build}
cmake --build "$ZQ_BUILD" -j4 --target dx9_soak > /dev/null
source tools/wineenv.sh
wine "$ZQ_BUILD/bin/dx9_soak.exe" "$seconds"
