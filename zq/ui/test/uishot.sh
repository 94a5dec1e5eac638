#!/usr/bin/env bash
# Runs Zq.exe under Wine on the current display until its window shows the
# loading screen, takes a picture of the window's client area, asks the
# program to close (taskkill, which posts WM_CLOSE) and compares the
# picture with the golden image: at most 0.5% of the pixels may differ by
# more than 3% of the colour range. Also checks that the program exits 0,
# writes no crash log and leaves its preferences in its archive.
#   uishot.sh ZQ_EXE GOLDEN OUT_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/zqrun.sh"
exe=$1
golden=$2
out=$3
rm -rf "$out"
mkdir -p "$out/run"
cp "$exe" "$out/run/Zq.exe"
cd "$out/run"
wine Zq.exe >"$out/wine.txt" 2>&1 &
pid=$!
trap zq_kill_all EXIT

geometry=
for _ in $(seq 300); do
    info=$(xwininfo -name Zq 2>/dev/null || true)
    if [ -n "$info" ]; then
        width=$(awk '/^  Width:/ {print $2}' <<<"$info")
        height=$(awk '/^  Height:/ {print $2}' <<<"$info")
        if [ "$width" = 800 ] && [ "$height" = 600 ]; then
            x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
            y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
            geometry="800x600+$x+$y"
            break
        fi
    fi
    sleep 0.1
done
if [ -z "$geometry" ]; then
    echo "no 800 x 600 window named Zq within 30 s"
    kill "$pid" 2>/dev/null || true
    exit 1
fi
# The first frames may take a while on a loaded machine: the picture is
# taken again, once a second, until it matches or 20 s have passed.
limit=$((800 * 600 / 200))
differing=
for _ in $(seq 20); do
    sleep 1
    # Other programs' windows that come and go on a shared display can fail
    # one capture; the next try takes another.
    if ! xwd -root -silent 2>/dev/null | convert xwd:- -crop "$geometry" +repage "$out/loading.png" 2>/dev/null; then
        continue
    fi
    differing=$(compare -metric AE -fuzz 3% "$golden" "$out/loading.png" "$out/diff.png" 2>&1 || true)
    if [ "$differing" -le "$limit" ] 2>/dev/null; then
        break
    fi
done

zq_close "$pid" || exit 1
status=$zq_status
if [ "$status" != 0 ]; then
    echo "Zq.exe exited with $status"
    exit 1
fi
if [ -e Halvorik.log ]; then
    echo "Zq.exe wrote a crash log:"
    head -5 Halvorik.log
    exit 1
fi
if [ ! -s Zq.dat ]; then
    echo "no archive with the preferences"
    exit 1
fi

echo "pixels differing by more than 3%: $differing (at most $limit)"
if ! [ "$differing" -le "$limit" ] 2>/dev/null; then
    exit 1
fi
