#!/usr/bin/env bash
# Measures the processor time an idle Zq.exe takes: starts it under Wine
# (arguments go to the program), waits for its window, lets it settle for 8 s, then samples every
# thread of its process and of the Wine server over 10 s. Prints the share
# of one core taken by the program's own threads, by Wine's Direct3D
# command thread and Mesa's software rasteriser threads, and by the Wine
# server, then closes the program.
#   ZQ_BUILD=build tools/idlecpu.sh [args...]
set -euo pipefail
cd "$(dirname "$0")/.."
ZQ_BUILD=${ZQ_BUILD:-build}
source tools/wineenv.sh
dir=$(mktemp -d)
cp "$ZQ_BUILD/bin/Zq.exe" "$dir/"
cd "$dir"
wine Zq.exe "$@" >/dev/null 2>&1 &
pid=$!
# The settling counts from the window's showing: on a loaded machine the
# start alone may take longer than the settling.
for _ in $(seq 1200); do
    xwininfo -name Zq >/dev/null 2>&1 && break
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "Zq.exe ended before its window showed"
        exit 1
    fi
    sleep 0.1
done
if ! xwininfo -name Zq >/dev/null 2>&1; then
    echo "no window named Zq within 120 s"
    wine taskkill /f /im Zq.exe >/dev/null 2>&1 || true
    exit 1
fi
sleep 8

sample () {
    for p in $(pgrep -f 'Zq.exe|wineserver'); do
        for t in /proc/"$p"/task/*; do
            [ -r "$t/stat" ] || continue
            printf '%s %s %s\n' "$(basename "$t")" "$(tr ' ' '_' <"$t/comm")" "$(awk '{print $14 + $15}' "$t/stat")"
        done
    done | sort
}
seconds=10
before=$(sample)
sleep "$seconds"
after=$(sample)
hz=$(getconf CLK_TCK)
join <(echo "$before") <(echo "$after") | awk -v hz="$hz" -v s="$seconds" '
    { d = $5 - $3; if ($2 ~ /^llvmpipe/ || $2 == "wined3d_cs") r += d; else if ($2 ~ /^wineserver/) w += d; else own += d }
    END {
        printf "program threads: %.1f%% of one core\n", 100 * own / hz / s
        printf "Direct3D command and Mesa rasteriser threads: %.1f%%\n", 100 * r / hz / s
        printf "Wine server: %.1f%%\n", 100 * w / hz / s
    }'
wine taskkill /im Zq.exe >/dev/null 2>&1 || true
wait "$pid" || true
cd / && rm -rf "$dir"
