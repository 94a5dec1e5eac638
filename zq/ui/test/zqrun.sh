# Sourced by the scripts that run Zq.exe under Wine: ending the program.
# A Zq.exe left running holds the program's single-instance mutex, and
# every later start in the same Wine prefix would only bring it forward and
# end, so a run never leaves one behind, whatever way it ends.

# Ends every Zq.exe of the Wine prefix at once.
zq_kill_all () {
    wine taskkill /f /im Zq.exe >/dev/null 2>&1 || true
}

# Asks Zq.exe to close as the system would (taskkill posts WM_CLOSE) and
# waits up to SECONDS (default 60) for the process PID to end. Sets
# zq_status to its exit status; a program that does not end in time is
# ended by force, zq_status is "timeout" and the return status 1.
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
            return 0
        fi
        sleep 0.1
    done
    echo "Zq.exe did not end within $seconds s of the close; ended by force"
    zq_kill_all
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    zq_status=timeout
    return 1
}
