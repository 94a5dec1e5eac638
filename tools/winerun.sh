#!/usr/bin/env bash
# Runs a program under Wine for the build (the cross build's emulator):
#   bash tools/winerun.sh WINE PROGRAM [ARGS...]
# A program whose Wine server ends under it (another shell of the prefix
# stopping it) is ended with exit code 0, so a test program cut off in the
# middle of its tests would count as passed: a program that started its
# tests and never reported their end fails here.
set -uo pipefail
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" | tee "$out"
status=${PIPESTATUS[0]}
if [ "$status" -eq 0 ] && grep -q '^\[==========\] Running ' "$out" && ! grep -qE '^\[==========\] [0-9]+ tests? from [0-9]+ test suites? ran\.' "$out"; then
    echo "winerun: the program ended before its tests did (exit code 0 without the tests' summary): failed" >&2
    status=1
fi
exit "$status"
