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
# Ctrl+C ends the program: a Windows program with no console of its own does
# not hear the terminal's interrupt, so its Wine server is stopped instead.
set +e
wine build/bin/Zq.exe "$@" &
zq_pid=$!
zq_stopped=
trap 'zq_stopped=1; wineserver -k >/dev/null 2>&1' INT TERM
wait $zq_pid
status=$?
if [ -n "$zq_stopped" ]; then
    wait $zq_pid 2>/dev/null
    echo "Zq.exe stopped"
    exit 130
fi
echo "Zq.exe exited with code $status"
exit $status
