# Sourced: waiting for the loopback servers (netsrv) to be up.
#
# netsrv names each server once it listens: "netsrv: listening on ADDR:N"
# (the game server), "netsrv: authentication on ADDR:N", "netsrv: files on
# ADDR:N", and last "netsrv: N maps", once the game server has read the
# maps of the files folder. A client started before that last line may
# find the file server missing or the maps unread, so the wait is for
# every one of them.

# Waits up to SECONDS (default 60) for the lines of a netsrv started with
# -auth and -files, whose output goes to OUT and whose process is PID.
# Sets netsrv_game_port, netsrv_auth_port, netsrv_files_port and
# netsrv_maps. When a line does not come in time or the server ends
# first, prints which and the server's output, and returns 1.
#   netsrv_wait OUT PID [SECONDS]
netsrv_wait () {
    local out=$1 pid=$2 seconds=${3:-60} text missing
    netsrv_game_port=
    netsrv_auth_port=
    netsrv_files_port=
    netsrv_maps=
    for _ in $(seq $((seconds * 10))); do
        text=$(tr -d '\r' <"$out" 2>/dev/null || true)
        netsrv_game_port=$(sed -n 's/^netsrv: listening on 127.0.0.1:\([0-9]*\).*/\1/p' <<<"$text")
        netsrv_auth_port=$(sed -n 's/^netsrv: authentication on 127.0.0.1:\([0-9]*\).*/\1/p' <<<"$text")
        netsrv_files_port=$(sed -n 's/^netsrv: files on 127.0.0.1:\([0-9]*\).*/\1/p' <<<"$text")
        netsrv_maps=$(sed -n 's/^netsrv: \([0-9]*\) maps$/\1/p' <<<"$text")
        if [ -n "$netsrv_game_port" ] && [ -n "$netsrv_auth_port" ] && [ -n "$netsrv_files_port" ] && [ -n "$netsrv_maps" ]; then
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    missing=
    [ -n "$netsrv_game_port" ] || missing="$missing the game server,"
    [ -n "$netsrv_auth_port" ] || missing="$missing the authentication server,"
    [ -n "$netsrv_files_port" ] || missing="$missing the file server,"
    [ -n "$netsrv_maps" ] || missing="$missing the maps it serves,"
    if kill -0 "$pid" 2>/dev/null; then
        echo "netsrv did not name${missing%,} within $seconds s; its output:"
    else
        echo "netsrv ended without naming${missing%,}; its output:"
    fi
    tr -d '\r' <"$out" 2>/dev/null || true
    return 1
}
