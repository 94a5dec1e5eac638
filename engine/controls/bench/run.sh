#!/usr/bin/env bash
# Times the markup layout walk under Wine on generated texts of 200 to
# 2,000 characters (breaks, colours, bold, anchors; 300 units wide)
# beside Pango's markup layout of the same texts, built natively against
# the system's Pango (Debian libpango1.0-dev).
#   engine/controls/bench/run.sh [--quick]
# --quick: a fiftieth of a second of walks for each text, a tenth without.
set -euo pipefail
cd "$(dirname "$0")/../../.."

cmake --preset default >/dev/null
cmake --build build -j4 --target ctlmarkup_bench
ZQ_BUILD=build
source tools/wineenv.sh
wine build/bin/ctlmarkup_bench.exe ${1:-}

mkdir -p build/ctlbench
g++ -O2 -std=c++20 -o build/ctlbench/pango_bench engine/controls/bench/pango_bench.cpp $(pkg-config --cflags --libs pangocairo)
build/ctlbench/pango_bench
