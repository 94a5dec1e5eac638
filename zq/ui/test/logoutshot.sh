#!/usr/bin/env bash
# The store opened after a login, hidden, the log-out, the network check
# and its Close, by posted input as a player gives it: the program comes
# back to the login screen and goes on running (the store's looping 3D
# sounds, parked and revived, must not outlive their handles), the login
# screen against its golden picture, and the program closes cleanly with no
# crash log.
#   logoutshot.sh ZQ_EXE NETSRV_EXE UIPOST_EXE DATASET_EXE ACCOUNTS GOLDEN_DIR OUT_DIR [--write]
# With --write the picture taken becomes the golden image.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/zqrun.sh"
exe=$1
netsrv=$2
uipost=$3
dataset=$4
accounts=$5
golden=$6
out=$7
write=${8:-}
rm -rf "$out"
mkdir -p "$out/run"
cp "$exe" "$out/run/Zq.exe"
cp "$(dirname "$exe")/ZqLoginClient.dll" "$out/run/ZqLoginClient.dll"
cp "$netsrv" "$out/run/netsrv.exe"
cp "$uipost" "$out/run/uipost.exe"
cp "$dataset" "$out/run/dataset.exe"
cp "$accounts" "$out/run/accounts.txt"
cd "$out/run"
if ! wine dataset.exe files >"$out/dataset.txt" 2>&1 || ! wine dataset.exe --archive Zq.dat >>"$out/dataset.txt" 2>&1; then
    echo "dataset could not write the local data set"
    cat "$out/dataset.txt"
    exit 1
fi

zq_netsrv_start "$out" 0 0 -auth 0 accounts.txt -files 0 files
if ! zq_netsrv_wait "$out"; then
    echo "netsrv did not start"
    cat "$out/netsrv.txt"
    exit 1
fi

# Fails the run, with the head of the crash log, when Zq.exe has ended or
# has written a crash report (its crash dialog keeps it running).
alive () {
    if ! kill -0 "$zq_pid" 2>/dev/null || [ -e Halvorik.log ]; then
        echo "Zq.exe crashed or ended after $1"
        zq_show_crash_log
        exit 1
    fi
}

zq_start "$out/wine.txt" 30 -store -storeflags 8 || exit 1
sleep 5
wine uipost.exe type player@example.test
wine uipost.exe key 0x09
wine uipost.exe type wintergreen
wine uipost.exe key 0x0D
# The store opens over the character selection; Hide (its top right
# corner) takes it away.
sleep 10
alive "the store opened"
wine uipost.exe click 786 50
sleep 3
alive "Hide"
# Log Out, under the selection's buttons.
wine uipost.exe click 700 265
sleep 4
alive "Log Out"
# The login dialog's Network check: its window runs the checks, Close ends it.
wine uipost.exe click 300 389
closed=
for _ in $(seq 100); do
    if wine uipost.exe button "Network diagnostics" Close 2>/dev/null; then
        closed=1
        break
    fi
    sleep 0.2
done
if [ -z "$closed" ]; then
    echo "no network check window with a Close button"
    exit 1
fi
sleep 4
alive "the network check's Close"

limit=$((800 * 600 / 200))
# The announcements under the news list's first one change with the day and
# the week: that part is painted black in both pictures.
mask="20,280 186,520"
convert "$golden/store_logout.png" -fill black -draw "rectangle $mask" "$out/store_logout-golden.png" 2>/dev/null || true
differing=
matched=
for _ in $(seq 20); do
    sleep 1
    alive "the network check's Close"
    xwd -root -silent 2>/dev/null | convert xwd:- -crop "$geometry" +repage "$out/store_logout.png" 2>/dev/null || continue
    [ -n "$write" ] && continue
    convert "$out/store_logout.png" -fill black -draw "rectangle $mask" "$out/store_logout-compared.png"
    differing=$(compare -metric AE -fuzz 3.2% "$out/store_logout-golden.png" "$out/store_logout-compared.png" "$out/store_logout-diff.png" 2>&1 || true)
    if [ "$differing" -le "$limit" ] 2>/dev/null; then
        matched=1
        break
    fi
done
if [ -n "$write" ]; then
    cp "$out/store_logout.png" "$golden/store_logout.png"
    echo "store_logout: written"
elif [ -z "$matched" ]; then
    echo "store_logout: pixels off by more than 8: $differing (at most $limit)"
    exit 1
else
    echo "store_logout: pixels off by more than 8: $differing (at most $limit)"
fi

zq_close "$zq_pid" || exit 1
zq_pid=
if [ "$zq_status" != 0 ]; then
    echo "Zq.exe exited with $zq_status"
    exit 1
fi
if [ -e Halvorik.log ]; then
    echo "Zq.exe wrote a crash log:"
    head -20 Halvorik.log
    exit 1
fi
exit 0
