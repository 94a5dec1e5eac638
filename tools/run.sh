#!/usr/bin/env bash
# Installs what is missing, builds and runs Zq.exe under Wine; arguments
# go to the program. Unless they name servers of their own (-authsrv,
# -port or -filesrv), the loopback servers (netsrv) start on 127.0.0.1
# with the made-up accounts of zq/netsrv/accounts.txt and a file
# server of the files in build/files (each named by its id in eight
# hexadecimal digits), Zq.exe logs in to them, and they stop when the
# program ends; --local first asks for them by name (they start anyway).
# The local data set (tools/dataset) is made into build/files first when
# it is missing there (no maps.txt) or the dataset tool is newer than it;
# delete build/files/maps.txt to make it again. The interface's art and the
# characters' models and textures are stored in the program's archive as
# well, as an installed game holds them.
# ZQ_WANDERER="x y" gives the game server a character of its own walking
# about (x, y).
# The accounts' characters are kept from one run to the next in
# build/characters.txt, and the preferences the game server keeps for them
# in build/prefs.txt.
# ZQ_RUN_DIR=DIR keeps the servers' input (a fifo, DIR/in: one order a
# line) and output (DIR/out) there, for a script that drives the run.
set -euo pipefail
cd "$(dirname "$0")/.."

local_servers=1
if [ "${1:-}" = --local ]; then
    shift
fi
for arg in "$@"; do
    name=${arg#[-/]}
    name=${name%%[=:]*}
    case "${name,,}" in
    authsrv | port | filesrv) [ "$arg" != "$name" ] && local_servers= ;;
    esac
done

tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target Zq
if [ -n "$local_servers" ]; then
    cmake --build --preset default --target netsrv_exe dataset
fi

ZQ_BUILD=build
source tools/wineenv.sh
source tools/netsrvwait.sh

if [ -n "$local_servers" ]; then
    if [ ! -f build/files/maps.txt ] || [ build/bin/dataset.exe -nt build/files/maps.txt ]; then
        tools/dataset/mkdataset.sh build/bin/dataset.exe build/files
    fi
    if ! wine build/bin/dataset.exe --archive "$(winepath -w build/bin/Zq.dat)"; then
        echo "the interface's art and the characters could not be stored in build/bin/Zq.dat"
        exit 1
    fi
fi

netsrv_pid=
netsrv_dir=
if [ -n "$local_servers" ]; then
    if [ -n "${ZQ_RUN_DIR:-}" ]; then
        netsrv_dir=$ZQ_RUN_DIR
        mkdir -p "$netsrv_dir"
        rm -f "$netsrv_dir/in" "$netsrv_dir/out"
    else
        netsrv_dir=$(mktemp -d)
    fi
    mkfifo "$netsrv_dir/in"
    # netsrv serves until its standard input ends.
    mkdir -p build/files
    wanderer=()
    if [ -n "${ZQ_WANDERER:-}" ]; then
        read -r wander_x wander_y <<<"$ZQ_WANDERER"
        wanderer=(-wanderer "$wander_x" "$wander_y")
    fi
    wine build/bin/netsrv.exe 0 0 -auth 0 "$(winepath -w zq/netsrv/accounts.txt)" -characters "$(winepath -w build/characters.txt)" -prefs "$(winepath -w build/prefs.txt)" -files 0 "$(winepath -w build/files)" "${wanderer[@]}" <"$netsrv_dir/in" >"$netsrv_dir/out" 2>&1 &
    netsrv_pid=$!
    exec 7>"$netsrv_dir/in"
    # Every server it names is passed on: the program never starts with
    # one of them missing.
    if ! netsrv_wait "$netsrv_dir/out" "$netsrv_pid" 120; then
        exec 7>&-
        kill "$netsrv_pid" 2>/dev/null || true
        wait "$netsrv_pid" 2>/dev/null || true
        [ -n "${ZQ_RUN_DIR:-}" ] || rm -rf "$netsrv_dir"
        exit 1
    fi
    auth_port=$netsrv_auth_port
    files_port=$netsrv_files_port
    tr -d '\r' <"$netsrv_dir/out"
    echo "Log in with one of the accounts above; their passwords are in zq/netsrv/accounts.txt."
    set -- -authsrv 127.0.0.1 -port "$auth_port" -filesrv "127.0.0.1:$files_port" "$@"
fi
stop_netsrv () {
    if [ -n "$netsrv_pid" ]; then
        exec 7>&-
        wait "$netsrv_pid" 2>/dev/null || true
        [ -n "${ZQ_RUN_DIR:-}" ] || rm -rf "$netsrv_dir"
        netsrv_pid=
    fi
}
# Ctrl+C ends the program: a Windows program with no console of its own does
# not hear the terminal's interrupt, so its Wine server is stopped instead.
set +e
echo "Running Zq.exe $*"
# The program holds no end of the servers' input open.
wine build/bin/Zq.exe "$@" 7>&- &
zq_pid=$!
zq_stopped=
trap 'zq_stopped=1; wineserver -k >/dev/null 2>&1' INT TERM
wait $zq_pid
status=$?
if [ -n "$zq_stopped" ]; then
    wait $zq_pid 2>/dev/null
    stop_netsrv
    echo "Zq.exe stopped"
    exit 130
fi
stop_netsrv
echo "Zq.exe exited with code $status"
exit $status
