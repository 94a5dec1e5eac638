#!/usr/bin/env bash
# The cost of the world: Zq.exe logged in and playing in the data set's
# start map on the loopback servers (800 x 600, the frame-rate limit at
# 1,000 a second: none reached), with 1, 50 and 200 agents walking before
# the player (the server's own character,
# then monsters of the data set walking to and fro), each for SECONDS (5
# unless given) after a few seconds to settle: the frames a second (Wine's
# own count, its fps channel) and the frame time, and the CPU time a frame
# of the program's own threads apart from Wine's Direct3D command stream
# ("wined3d_cs") and Mesa's rasteriser ("llvmpipe-N"); then, in a second
# run with 50 agents and Wine's heap and d3d9 traces on, the allocations of
# a steady frame on the program's drawing thread (the thread that calls
# Present; Wine's Direct3D calls on it included), the mean over 20 frames
# of the monsters' walk (counted in frames: see the run below).
# Not a test.
#   zq/ui/bench/worldframe.sh ZQ_BIN_DIR OUT_DIR [SECONDS]
# ZQ_BIN_DIR holds Zq.exe, ZqLoginClient.dll, netsrv.exe, uipost.exe and
# dataset.exe. Prints a line a count of agents ("agents N: F fps, T ms a
# frame, own threads O ms a frame, drawing threads D ms a frame"), then
# "allocations a frame: A"; with perf installed and Zq.exe linked with its
# symbols, the head of the program's own threads' profile by function.
# Beside each count's line, the peer, the same frames drawn by a bare
# loop: a run before the others, with the benchmarks' d3d9.dll beside
# Zq.exe (the system's Direct3D with a recorder, engine/gr/dx9/test/dx9rec.h;
# chosen by a DLL override of that run only), records 100 frames at each
# count (recordingN.bin), and right after the count is measured, with the
# program stopped, dx9_replay.exe replays them on a device of the same
# size on the same display for SECONDS: "replay with N agents: R fps, the
# program F fps, ratio F/R, own threads O ms a frame". ZQ_BIN_DIR's
# d3d9rec/d3d9.dll and dx9_replay.exe are used for it.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
bin=$(cd "$1" && pwd)
out=$2
seconds=${3:-5}
source "$root/zq/ui/test/zqrun.sh"
ZQ_BUILD=${ZQ_BUILD:-$root/build}
source "$root/tools/wineenv.sh"
rm -rf "$out"
mkdir -p "$out/run"
cd "$out/run"
cp "$bin/Zq.exe" "$bin/ZqLoginClient.dll" "$bin/netsrv.exe" "$bin/uipost.exe" "$bin/dataset.exe" .
cp "$root/zq/netsrv/accounts.txt" .
if ! bash "$root/tools/dataset/mkdataset.sh" dataset.exe files >"$out/dataset.txt" 2>&1 || ! wine dataset.exe --archive Zq.dat >>"$out/dataset.txt" 2>&1; then
    echo "dataset could not write the local data set"
    exit 1
fi
mkfifo "$out/netsrv.in"
# The server's own character walks across the road before the player.
wine netsrv.exe 0 0 -auth 0 accounts.txt -files 0 files -wanderer 100 0 300 <"$out/netsrv.in" >"$out/netsrv.txt" 2>&1 &
netsrv_pid=$!
exec 7>"$out/netsrv.in"
zq_pid=
walker_pid=
cleanup () {
    [ -n "$walker_pid" ] && kill "$walker_pid" 2>/dev/null || true
    # A program stopped for a replay goes on, to be closed.
    [ -n "${pid:-}" ] && kill -CONT "$pid" 2>/dev/null || true
    zq_kill_all
    [ -n "$zq_pid" ] && kill "$zq_pid" 2>/dev/null || true
    exec 7>&- || true
    for _ in $(seq 100); do
        kill -0 "$netsrv_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$netsrv_pid" 2>/dev/null || true
    wait "$netsrv_pid" 2>/dev/null || true
    zq_cleanup
}
trap cleanup EXIT
if ! netsrv_wait "$out/netsrv.txt" "$netsrv_pid" 60; then
    exit 1
fi
port=$netsrv_auth_port
files_port=$netsrv_files_port

post () {
    wine uipost.exe "$@" >/dev/null
}
# run_zq LOG DEBUG: starts Zq.exe with Wine's debug channels DEBUG, logs in
# and plays the first character as the play-through does, and waits for
# the world; pid is the program's own process (of this Wine prefix). The
# program's frame-rate limit (60 a second by default, as its options give
# it) is set far above any rate it reaches: the replay it is measured
# against has none.
pid=
run_zq () {
    WINEDEBUG=$2 wine Zq.exe -authsrv 127.0.0.1 -port "$port" -filesrv "127.0.0.1:$files_port" -fps 1000 7>&- >"$1" 2>&1 &
    zq_pid=$!
    for _ in $(seq 600); do
        xwininfo -name Zq >/dev/null 2>&1 && break
        sleep 0.1
    done
    sleep 10
    post type player@example.test
    post key 0x09
    post type wintergreen
    post key 0x0D
    sleep 8
    post click 285 483
    sleep 3
    post click 692 112
    sleep 30
    # The pointer away from the HUD and the agents.
    post move 100 560
    pid=
    for p in $(pgrep -f Zq.exe); do
        [ "$(cat "/proc/$p/comm" 2>/dev/null || true)" = Zq.exe ] || continue
        { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && pid=$p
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
# walkers FROM TO: monsters FROM..TO-1 (agents 5000 on) in rows before the
# player, then walking to and fro across the road every 2 s until killed.
walkers () {
    local from=$1 to=$2 i
    for ((i = from; i < to; ++i)); do
        echo "monster $((5000 + i)) 1 5308800 $((-200 + (i % 20) * 20)) $((150 + (i / 20) * 25))" >&7
    done
    (
        side=0
        while :; do
            for ((i = 0; i < to; ++i)); do
                echo "walk $((5000 + i)) $((-200 + (i % 20) * 20 + side * 120)) $((150 + (i / 20) * 25))" >&7
            done
            side=$((1 - side))
            sleep 2
        done
    ) &
    walker_pid=$!
}
stop_walkers () {
    [ -n "$walker_pid" ] && kill "$walker_pid" 2>/dev/null || true
    wait "$walker_pid" 2>/dev/null || true
    walker_pid=
}

# The peer's recordings, before the first run: the first run's stages,
# with 100 frames recorded at each by the benchmarks' d3d9.dll; then the
# monsters are taken out of the server's map again.
have_replay=
if [ ! -f "$bin/d3d9rec/d3d9.dll" ] || [ ! -f "$bin/dx9_replay.exe" ]; then
    echo "no replay: $bin/d3d9rec/d3d9.dll or $bin/dx9_replay.exe not built"
else
    have_replay=1
    cp "$bin/d3d9rec/d3d9.dll" "$bin/dx9_replay.exe" .
    trigger="$out/record.txt"
    ZQ_D3D9_RECORD=$(winepath -w "$trigger" 2>/dev/null)
    export ZQ_D3D9_RECORD
    export ZQ_D3D9_RECORD_FRAMES=100
    overrides=$WINEDLLOVERRIDES
    export WINEDLLOVERRIDES="$overrides;d3d9=n,b"
    run_zq "$out/record.log" -all
    export WINEDLLOVERRIDES="$overrides"
    unset ZQ_D3D9_RECORD ZQ_D3D9_RECORD_FRAMES
    have=0
    for agents in 1 50 200; do
        stop_walkers
        [ "$agents" -gt 1 ] && walkers "$have" $((agents - 1)) && have=$((agents - 1))
        sleep 5
        # The recorder records from the next Present on and deletes the
        # trigger once it has written the recording.
        winepath -w "$out/recording$agents.bin" >"$trigger" 2>/dev/null
        for _ in $(seq 900); do
            [ -e "$trigger" ] || break
            sleep 0.1
        done
        [ -e "$trigger" ] && break
    done
    stop_walkers
    zq_close "$zq_pid" 60 || exit 1
    zq_pid=
    rm -f d3d9.dll "$trigger"
    grep -a 'd3d9 recorder:' "$out/record.log" | tr -d '\r' | sort | uniq -c | sed 's/^ */    /' >"$out/recorder.txt" || true
    for ((i = 0; i < 199; ++i)); do
        echo "remove $((5000 + i))" >&7
    done
fi
# replay N: the program stopped (its process and so its drawing threads),
# the bare loop replays the frames recorded with N agents for SECONDS, and
# the program goes on.
replay () {
    local n=$1 recording="$out/recording$1.bin" done=
    [ -n "$have_replay" ] || return 0
    if [ ! -s "$recording" ]; then
        echo "no replay with $n agents: the recorder wrote no recording ($out/recorder.txt: $(tail -n 1 "$out/recorder.txt" 2>/dev/null))"
        return 0
    fi
    kill -STOP "$pid"
    timeout $((4 * seconds + 60)) wine dx9_replay.exe "$(winepath -w "$recording")" "$seconds" >"$out/replay$n.txt" 2>&1 && done=1
    kill -CONT "$pid"
    if [ -z "$done" ]; then
        echo "no replay with $n agents: $(tr -d '\r' <"$out/replay$n.txt" | tail -n 1)"
        return 0
    fi
    tr -d '\r' <"$out/replay$n.txt" | awk -v n="$n" -v program="$(cat "$out/agents$n.txt")" '
        /^replay:/ { r = $2 }
        END { split(program, p, " "); f = p[3]; own = p[11]
              if (r > 0) printf "replay with %d agents: %.1f fps, the program %.1f fps, ratio %.2f, own threads %s ms a frame\n", n, r, f, f / r, own
              else printf "no replay with %d agents: no frames replayed\n", n }'
}

hz=$(getconf CLK_TCK)
run_zq "$out/wine.txt" -all,fps
have=0
for agents in 1 50 200; do
    stop_walkers
    # The server's character is the first walking agent; monsters the rest.
    [ "$agents" -gt 1 ] && walkers "$have" $((agents - 1)) && have=$((agents - 1))
    sleep 5
    lines=$(wc -l <"$out/wine.txt")
    ticks >"$out/ticks0.txt"
    sleep "$seconds"
    ticks >"$out/ticks1.txt"
    # Wine's counts of the seconds measured ("@ approx N fps").
    fps=$(tail -n +"$((lines + 1))" "$out/wine.txt" | tr -d '\r' | sed -n 's/.*@ approx \([0-9.]*\)fps.*/\1/p' | awk '{ s += $1; n++ } END { if (n) printf "%.1f", s / n; else print 0 }')
    join "$out/ticks0.txt" "$out/ticks1.txt" | awk -v hz="$hz" -v s="$seconds" -v fps="$fps" -v n="$agents" '
        { d = ($3 - $2) / hz
          if ($1 == "wined3d_cs" || $1 == "llvmpipe") draw += d; else own += d }
        END { frames = s * fps; if (frames <= 0) frames = 1
              printf "agents %d: %.1f fps, %.2f ms a frame, own threads %.2f ms a frame, drawing threads %.2f ms a frame\n", n, fps, (fps > 0 ? 1000 / fps : 0), 1000 * own / frames, 1000 * draw / frames }' | tee "$out/agents$agents.txt"
    replay "$agents"
done
# Where the program's own threads spend a steady frame with 200 agents
# walking: perf's samples of the process, named from Zq.exe's symbols, Wine's
# command stream and Mesa's rasteriser left out (profile.txt; needs perf and
# a Zq.exe linked with its symbols).
if command -v perf >/dev/null 2>&1; then
    lines=$(wc -l <"$out/wine.txt")
    if perf record -q -F 499 -p "$pid" -o "$out/perf.data" -- sleep "$seconds" >"$out/perf.txt" 2>&1; then
        fps=$(tail -n +"$((lines + 1))" "$out/wine.txt" | tr -d '\r' | sed -n 's/.*@ approx \([0-9.]*\)fps.*/\1/p' | awk '{ s += $1; n++ } END { if (n) printf "%.1f", s / n; else print 0 }')
        frames=$(awk -v f="$fps" -v s="$seconds" 'BEGIN { printf "%d", f * s }')
    fi
    if [ -f "$out/perf.data" ] && python3 "$root/tools/profsym.py" Zq.exe "$out/perf.data" 30 --skip-threads wined3d_cs,llvmpipe --frame-ms 499 "${frames:-0}" >"$out/profile.txt" 2>&1; then
        echo "profile of a frame with 200 agents, the program's own threads ($out/profile.txt):"
        sed -n '1,13p' "$out/profile.txt"
        grep '^ms a frame:' "$out/profile.txt" | sed 's/^/own threads, /' || true
    else
        echo "no profile: $(tail -n 1 "$out/profile.txt" 2>/dev/null || tail -n 1 "$out/perf.txt")"
    fi
else
    echo "no profile: perf is not installed"
fi
stop_walkers
zq_close "$zq_pid" 30 || exit 1
zq_pid=

# The allocations of a steady frame, with 50 agents walking. The server
# keeps no monsters for a client that enters later: the 49 are sent to this
# one again. With every heap call traced the program is slow, and slower on
# a loaded machine: the frames are counted, not the seconds. The walkers
# come once a frame has drawn the world (one of at least WORLD_DRAWS draw
# calls: the loading screen draws 3, the login and character screens at
# most about 65, the data set's world about 110 before the walkers), and the 20 frames counted are
# those after the first SETTLE_FRAMES of their walk, when the walkers'
# models and composites are made: steady frames, with the monsters walking
# to and fro, whatever the machine's speed. Each wait is bounded.
WORLD_DRAWS=90
SETTLE_FRAMES=150
run_zq "$out/trace.txt" -all,trace+heap,trace+d3d9
presents () {
    grep -c 'trace:d3d9:d3d9_device_Present' "$out/trace.txt" || true
}
world_shown () {
    awk -v n="$WORLD_DRAWS" '/trace:d3d9:d3d9_device_Draw/ { d++ }
        /trace:d3d9:d3d9_device_Present/ { if (d >= n) { found = 1; exit } d = 0 }
        END { exit !found }' "$out/trace.txt"
}
for _ in $(seq 300); do
    world_shown && break
    sleep 1
done
if ! world_shown; then
    echo "no count of allocations: the world was not drawn within 300 s"
    zq_close "$zq_pid" 60 || exit 1
    exit 0
fi
walkers 0 49
first=$(presents)
for _ in $(seq 600); do
    [ "$(presents)" -ge $((first + SETTLE_FRAMES + 30)) ] && break
    sleep 1
done
stop_walkers
zq_close "$zq_pid" 60 || exit 1
zq_pid=
# On the thread that calls Present: its heap allocations between the
# Presents of the 20 frames from the SETTLE_FRAMES-th after the walkers
# came.
awk -v from=$((first + SETTLE_FRAMES)) '/trace:d3d9:d3d9_device_Present/ { split($1, a, ":"); present[++p] = NR; thread[p] = a[1] }
    END {
        if (p < from + 20) { print "allocations a frame: too few frames traced"; exit }
        print present[from], present[from + 20], thread[from + 20]
    }' "$out/trace.txt" >"$out/frames.txt"
read -r first last thread <"$out/frames.txt" || true
if [ -z "${last:-}" ]; then
    cat "$out/frames.txt"
else
    awk -v f="$first" -v l="$last" -v t="$thread:" 'NR > f && NR <= l && index($0, t) == 1 && /RtlAllocateHeap|RtlReAllocateHeap/ { n++ }
        END { printf "allocations a frame: %.1f\n", n / 20 }' "$out/trace.txt"
fi
