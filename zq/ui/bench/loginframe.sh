#!/usr/bin/env bash
# The cost of a static screen: Zq.exe on its login screen (the loopback
# servers, the local data set in its archive) at -fps FPS (10 unless
# given), left alone for a few seconds, then the CPU seconds its threads
# spend over SECONDS (5 unless given): the drawing threads (Wine's
# Direct3D command stream "wined3d_cs" and Mesa's rasteriser "llvmpipe-N")
# and the program's own, each a frame; then, in a second run with Wine's
# d3d9 trace on, the Direct3D calls of a drawn frame by name (the mean over
# the last 10 frames drawn). Not a test.
#   zq/ui/bench/loginframe.sh ZQ_BIN_DIR OUT_DIR [FPS [SECONDS]]
# ZQ_BIN_DIR holds Zq.exe, ZqLoginClient.dll, netsrv.exe and dataset.exe.
# Prints "frame ms" lines (thread kind, seconds, milliseconds a frame) and
# "calls" lines (calls a frame, name), then "drawing threads: ..." and
# "Direct3D calls a frame: ...".
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
bin=$(cd "$1" && pwd)
out=$2
fps=${3:-10}
seconds=${4:-5}
source "$root/zq/ui/test/zqrun.sh"
ZQ_BUILD=${ZQ_BUILD:-$root/build}
source "$root/tools/wineenv.sh"
rm -rf "$out"
mkdir -p "$out/run"
cd "$out/run"
cp "$bin/Zq.exe" "$bin/ZqLoginClient.dll" "$bin/netsrv.exe" "$bin/dataset.exe" .
cp "$root/zq/netsrv/accounts.txt" .
if ! wine dataset.exe files >"$out/dataset.txt" 2>&1 || ! wine dataset.exe --archive Zq.dat >>"$out/dataset.txt" 2>&1; then
    echo "dataset could not write the local data set"
    exit 1
fi
mkfifo "$out/netsrv.in"
wine netsrv.exe 0 0 -auth 0 accounts.txt -files 0 files <"$out/netsrv.in" >"$out/netsrv.txt" 2>&1 &
netsrv_pid=$!
exec 7>"$out/netsrv.in"
zq_pid=
cleanup () {
    zq_kill_all
    [ -n "$zq_pid" ] && kill "$zq_pid" 2>/dev/null || true
    exec 7>&- || true
    for _ in $(seq 100); do
        kill -0 "$netsrv_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$netsrv_pid" 2>/dev/null || true
    wait "$netsrv_pid" 2>/dev/null || true
    # What wineenv.sh started (its own trap is replaced by this one).
    zq_cleanup
}
trap cleanup EXIT
if ! netsrv_wait "$out/netsrv.txt" "$netsrv_pid" 60; then
    exit 1
fi
port=$netsrv_auth_port
files_port=$netsrv_files_port

# run_zq LOG DEBUG: starts Zq.exe with Wine's debug channels DEBUG, waits
# for its window and then for the login screen to settle; pid is the
# program's own process (of this Wine prefix).
pid=
run_zq () {
    WINEDEBUG=$2 wine Zq.exe -authsrv 127.0.0.1 -port "$port" -filesrv "127.0.0.1:$files_port" -fps "$fps" 7>&- >"$1" 2>&1 &
    zq_pid=$!
    for _ in $(seq 600); do
        xwininfo -name Zq >/dev/null 2>&1 && break
        sleep 0.1
    done
    if ! xwininfo -name Zq >/dev/null 2>&1; then
        echo "no window named Zq within 60 s"
        exit 1
    fi
    sleep 8
    pid=
    for p in $(pgrep -f Zq.exe); do
        [ "$(cat "/proc/$p/comm" 2>/dev/null || true)" = Zq.exe ] || continue
        tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && pid=$p
    done
    if [ -z "$pid" ]; then
        echo "no Zq.exe of this Wine prefix"
        exit 1
    fi
}
# Each thread kind's CPU clock ticks (user and system).
ticks () {
    for t in "/proc/$pid/task/"*; do
        printf '%s %s\n' "$(sed 's/-[0-9]*$//; s/ /_/g' "$t/comm")" "$(awk '{ print $14 + $15 }' "$t/stat")"
    done | awk '{ a[$1] += $2 } END { for (k in a) print k, a[k] }' | sort
}

run_zq "$out/wine.txt" -all
ticks >"$out/ticks0.txt"
sleep "$seconds"
ticks >"$out/ticks1.txt"
zq_close "$zq_pid" 30 || exit 1
zq_pid=
hz=$(getconf CLK_TCK)
join "$out/ticks0.txt" "$out/ticks1.txt" | awk -v hz="$hz" -v s="$seconds" -v fps="$fps" '
    { d = ($3 - $2) / hz; frames = s * fps
      if (d > 0) printf "frame ms %-16s %6.2f s %7.2f\n", $1, d, 1000 * d / frames
      if ($1 == "wined3d_cs" || $1 == "llvmpipe") draw += d; else own += d }
    END { printf "drawing threads: %.2f ms a frame at %d fps (the program'"'"'s own: %.2f)\n", 1000 * draw / frames, fps, 1000 * own / frames }'

run_zq "$out/trace.txt" -all,trace+d3d9
sleep 3
zq_close "$zq_pid" 30 || exit 1
zq_pid=
# The calls of the last 10 frames drawn (a static screen draws only when
# something changed: its caret blinks).
awk '/trace:d3d9:/ { split($0, a, "trace:d3d9:"); split(a[2], b, " "); call[++n] = b[1] }
    END {
        for (i = 1; i <= n; ++i) if (call[i] == "d3d9_device_Present") present[++p] = i
        if (p < 12) { print "Direct3D calls a frame: too few frames traced"; exit }
        first = present[p - 10]; last = present[p]
        for (i = first + 1; i <= last; ++i) { count[call[i]]++; total++ }
        for (k in count) printf "calls %7.1f %s\n", count[k] / 10, k
        printf "Direct3D calls a frame: %.1f (draws %.1f)\n", total / 10, (count["d3d9_device_DrawIndexedPrimitive"] + count["d3d9_device_DrawPrimitive"] + count["d3d9_device_DrawPrimitiveUP"] + count["d3d9_device_DrawIndexedPrimitiveUP"]) / 10
    }' "$out/trace.txt" | sort -k2 -rn
