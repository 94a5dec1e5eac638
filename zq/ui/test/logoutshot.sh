#!/usr/bin/env bash
# The store opened after a login, hidden, the log-out, the network check
# and its Close, by posted input as a player gives it: the program comes
# back to the login screen and goes on running (the store's looping 3D
# sounds, parked and revived, must not outlive their handles), the login
# screen against its golden where its features are, its words read back
# (zqshot.sh), and the program closes cleanly with no crash log, naming no
# text it has not and asking the file server for no file it has not.
#   logoutshot.sh ZQ_EXE NETSRV_EXE UIPOST_EXE DATASET_EXE ACCOUNTS GOLDEN_DIR OUT_DIR
# ZQ_RECORD=store_logout records the golden, as zqshot.sh says.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/zqrun.sh"
source "$(dirname "${BASH_SOURCE[0]}")/zqshot.sh"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exe=$1
netsrv=$2
uipost=$3
dataset=$4
accounts=$5
golden=$6
out=$7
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
# The pointer leaves the link it clicked, which it would light.
wine uipost.exe move 512 384
sleep 4
alive "the network check's Close"

# The login screen, checked as the other picture runs check theirs
# (zqshot.sh: store_logout.regions and store_logout.words beside its
# golden).
zq_shot_golden=$golden
zq_shot_out=$out
zq_shot_limit=$((800 * 600 / 200))
still_running () {
    alive "the network check's Close"
}
zq_shot_each=still_running
zq_shoot store_logout 20 || true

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
zq_log_check "$out/wine.txt" "$out/netsrv.txt" "$here/texts.txt" "$here/files.txt" || exit 1
exit "$zq_shot_failed"
