#!/usr/bin/env bash
# Installs what is missing, builds and runs Zq.exe under Wine; arguments
# go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target Zq

ZQ_BUILD=build
source tools/wineenv.sh
set +e
wine build/bin/Zq.exe "$@"
status=$?
echo "Zq.exe exited with code $status"
exit $status
