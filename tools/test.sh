#!/usr/bin/env bash
# Installs what is missing, builds, checks the formatting and runs every
# test program under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default

tools/format.sh --check

ZQ_BUILD=build
source tools/wineenv.sh
ctest --preset default
