# Sourced by the scripts that run Zq.exe under Wine: ending the program.
# A Zq.exe left running holds the program's single-instance mutex, and
# every later start in the same Wine prefix would only bring it forward and
# end, so a run never leaves one behind, whatever way it ends.
source "$(dirname "${BASH_SOURCE[0]}")/../../../tools/netsrvwait.sh"

# Ends every Zq.exe of the Wine prefix at once.
zq_kill_all () {
    wine taskkill /f /im Zq.exe >/dev/null 2>&1 || true
}

# Asks Zq.exe to close as the system would (taskkill posts WM_CLOSE to
# each of its top-level windows, the hidden ones too) and waits up to
# SECONDS (default 60) for the process PID to end. Sets zq_status to its
# exit status; a program that does not end in time has the stacks of the
# prefix's threads written to zq-close-stacks.txt in the current folder,
# is ended by force, zq_status is "timeout" and the return status 1. A
# close that did not end with 0 shows the head of the crash log the
# program wrote in the current folder, if it wrote one (a crash while it
# closes waits in the crash dialog until it is ended).
#   zq_close PID [SECONDS]
zq_close () {
    local pid=$1 seconds=${2:-60} start=$SECONDS
    zq_status=
    wine taskkill /im Zq.exe >/dev/null 2>&1 || true
    for _ in $(seq $((seconds * 10))); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid" && zq_status=0 || zq_status=$?
            # A close should take a second or two; a slow one is worth a look.
            [ $((SECONDS - start)) -lt 10 ] || echo "Zq.exe took $((SECONDS - start)) s to end after the close"
            [ "$zq_status" = 0 ] || zq_show_crash_log
            return 0
        fi
        sleep 0.1
    done
    echo "Zq.exe did not end within $seconds s of the close; ended by force (its stacks in $PWD/zq-close-stacks.txt)"
    timeout 120 winedbg --command "bt all" >zq-close-stacks.txt 2>&1 </dev/null 7>&- || true
    zq_kill_all
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    zq_status=timeout
    zq_show_crash_log
    return 1
}

zq_show_crash_log () {
    if [ -e Halvorik.log ]; then
        echo "Zq.exe wrote a crash log ($PWD/Halvorik.log):"
        head -20 Halvorik.log
    fi
}

# Starts netsrv.exe of the current folder with ARGS: its input the fifo
# OUT/netsrv.in, held open on descriptor 7 (the server ends when that
# closes), its output OUT/netsrv.txt. Sets netsrv_pid and zq_pid (empty,
# for the caller's Zq.exe) and makes zq_cleanup the EXIT trap.
#   zq_netsrv_start OUT ARGS...
zq_netsrv_start () {
    local out=$1
    shift
    mkfifo "$out/netsrv.in"
    wine netsrv.exe "$@" <"$out/netsrv.in" >"$out/netsrv.txt" 2>&1 &
    netsrv_pid=$!
    exec 7>"$out/netsrv.in"
    zq_pid=
    trap zq_cleanup EXIT
}

# Ends every Zq.exe and the caller's zq_pid, then closes the server's
# input and gives the server 10 s to end.
zq_cleanup () {
    zq_kill_all
    [ -n "$zq_pid" ] && kill "$zq_pid" 2>/dev/null || true
    exec 7>&- || true
    for _ in $(seq 100); do
        kill -0 "$netsrv_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$netsrv_pid" 2>/dev/null || true
    wait "$netsrv_pid" 2>/dev/null || true
}

# Waits up to 60 s for the started server to name each of its servers and
# the maps it serves in OUT/netsrv.txt (netsrv_wait), and for a line
# matching PATTERN (a regular expression) too when one is given. Sets port
# (the authentication server's) and files_port; prints why and is false
# when they do not come in time.
#   zq_netsrv_wait OUT [PATTERN]
zq_netsrv_wait () {
    local out=$1 pattern=${2:-}
    port=
    files_port=
    netsrv_wait "$out/netsrv.txt" "$netsrv_pid" 60 || return 1
    port=$netsrv_auth_port
    files_port=$netsrv_files_port
    [ -z "$pattern" ] && return 0
    for _ in $(seq 300); do
        grep -q "$pattern" "$out/netsrv.txt" && return 0
        sleep 0.1
    done
    echo "netsrv printed no line matching $pattern within 30 s"
    return 1
}

# Waits up to 10 s for netsrv's line on the account's store order and sets
# order to it (empty when none came).
#   zq_store_order OUT ACCOUNT
zq_store_order () {
    local out=$1 account=$2
    order=
    for _ in $(seq 100); do
        order=$(grep -a "^netsrv: store order $account answered" "$out/netsrv.txt" | tr -d '\r' || true)
        [ -n "$order" ] && return 0
        sleep 0.1
    done
}

# Starts Zq.exe of the current folder on the started server's ports, with
# ARGS before them, its output and its log (the lines it hands to the
# debugger's output, Wine's "seh" warnings) in LOG, and waits up to SECONDS
# for its 800 x 600 window named Zq (zq_wait_window). The program and anything Wine starts for it
# do not hold the server's input (descriptor 7) open. Sets zq_pid and
# geometry (800x600+X+Y); prints why and is false when no such window
# comes in time. The display's pointer is parked outside the window first
# (the folder's uipost.exe): a run before this one may have left it where
# this run's screens have a control, which would show lit.
#   zq_start LOG SECONDS [ARGS...]
zq_start () {
    local log=$1 seconds=$2
    shift 2
    wine uipost.exe park || return 1
    WINEDEBUG="${WINEDEBUG:--all},warn+seh" wine Zq.exe "$@" -authsrv 127.0.0.1 -port "$port" -filesrv "127.0.0.1:$files_port" 7>&- >"$log" 2>&1 &
    zq_pid=$!
    zq_wait_window "$seconds"
}

# Waits up to SECONDS for an 800 x 600 window named Zq on the display. Sets
# geometry (800x600+X+Y); prints why and is false when none comes in time.
#   zq_wait_window SECONDS
zq_wait_window () {
    local seconds=$1 info width height x y
    geometry=
    for _ in $(seq $((seconds * 10))); do
        info=$(xwininfo -name Zq 2>/dev/null || true)
        if [ -n "$info" ]; then
            width=$(awk '/^  Width:/ {print $2}' <<<"$info")
            height=$(awk '/^  Height:/ {print $2}' <<<"$info")
            if [ "$width" = 800 ] && [ "$height" = 600 ]; then
                x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
                y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
                geometry="800x600+$x+$y"
                return 0
            fi
        fi
        sleep 0.1
    done
    echo "no 800 x 600 window named Zq within $seconds s"
    return 1
}

# The program's log lines in LOG (zq_start's), one a line.
zq_log_lines () {
    tr -d '\r' <"$1" | sed -n 's/^[0-9a-f]*:warn:seh:OutputDebugStringA "\(.*\)\\n"$/\1/p'
}

# False, with the lines, when the program's log in LOG has a text id
# without text ("Text: string N of language L has no text") but for the
# ids listed in EXPECTED (a file of "id why" lines), or when the file
# server had no file for one of its requests ("netsrv: the server has no
# file N" in NETSRV_LOG, the server's output) but for the ids of
# EXPECTED_FILES (the same format). An id whose why starts with "known:"
# is a known fault: reported, and failing with ZQ_KNOWN_FAULTS=1.
#   zq_log_check LOG NETSRV_LOG [EXPECTED [EXPECTED_FILES]]
zq_log_check () {
    local log=$1 netsrv_log=$2 expected=${3:-} expected_files=${4:-} id bad=0 line why
    while read -r line; do
        id=$(sed -n 's/^Text: string \([0-9]*\) .*/\1/p' <<<"$line")
        why=
        [ -n "$expected" ] && [ -n "$id" ] && why=$(grep -m1 "^$id " "$expected" | cut -d' ' -f2-)
        zq_log_expected "the program shows a text it has not: $line" "$why" || bad=1
    done < <(zq_log_lines "$log" | grep "has no text" | sort -u)
    while read -r id; do
        why=
        [ -n "$expected_files" ] && why=$(grep -m1 -i "^$id " "$expected_files" | cut -d' ' -f2-)
        zq_log_expected "the file server has no file $id, which the program asked for" "$why" || bad=1
    done < <(tr -d '\r' <"$netsrv_log" | sed -n 's/^netsrv: the server has no file \([0-9a-f]*\)$/\1/p' | sort -u)
    return "$bad"
}

# Whether a line zq_log_check found may stand, by its why (empty: it may
# not); prints it unless it is expected.
zq_log_expected () {
    local line=$1 why=$2
    if [ -z "$why" ] || { [ "${why#known:}" != "$why" ] && [ "${ZQ_KNOWN_FAULTS:-}" = 1 ]; }; then
        echo "$line"
        return 1
    fi
    [ "${why#known:}" != "$why" ] && echo "known fault: $line (${why#known: })"
    return 0
}
