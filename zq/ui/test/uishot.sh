#!/usr/bin/env bash
# Runs Zq.exe under Wine on the current display, without servers, until its
# window shows the loading screen, takes a picture of the window's client
# area and checks it as the other picture runs do (zqshot.sh): against the
# golden where its features are (GOLDEN's .regions beside it: the loading
# background filling the window, the empty progress bar), the whole picture
# with at most 0.5% of its pixels off by more than 8 a channel. The screen
# must hold: the picture after the one that passed must pass too. Then asks
# the program to close (taskkill, which posts WM_CLOSE) and checks that it
# exits 0, writes no crash log, names no text it has not in its log and
# leaves its preferences in its archive.
#   uishot.sh ZQ_EXE GOLDEN OUT_DIR
# ZQ_RECORD=NAME (GOLDEN's name) records the golden, as zqshot.sh says.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/zqrun.sh"
source "$(dirname "${BASH_SOURCE[0]}")/zqshot.sh"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exe=$1
golden=$2
out=$3
rm -rf "$out"
mkdir -p "$out/run"
cp "$exe" "$out/run/Zq.exe"
cd "$out/run"
WINEDEBUG="${WINEDEBUG:--all},warn+seh" wine Zq.exe >"$out/wine.txt" 2>&1 &
pid=$!
trap zq_kill_all EXIT

if ! zq_wait_window 30; then
    kill "$pid" 2>/dev/null || true
    exit 1
fi

zq_shot_golden=$(cd "$(dirname "$golden")" && pwd)
zq_shot_out=$out
zq_shot_limit=$((800 * 600 / 200))
# The first frames may take a while on a loaded machine: up to 20 s.
zq_shoot "$(basename "$golden" .png)" 20 || true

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
# No file server in this run: its log is empty.
zq_log_check "$out/wine.txt" /dev/null "$here/texts.txt" || exit 1
exit "$zq_shot_failed"
