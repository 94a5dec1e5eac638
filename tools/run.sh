#!/usr/bin/env bash
# Installs what is missing, builds and runs Zq.exe under Wine; arguments
# go to the program. With --local first, the loopback servers (netsrv)
# start on 127.0.0.1 with the made-up accounts of
# zq/net/cli/win32/accounts.txt and a file server of the files in
# build/files (each named by its id in eight hexadecimal digits), the
# accounts' characters kept from one run to the next in
# build/characters.txt beside them, Zq.exe logs in to them, and both stop
# when the program ends. The local data set (tools/dataset) is made into
# build/files first when it is missing there (no maps.txt); delete
# build/files/maps.txt to make it again.
set -euo pipefail
cd "$(dirname "$0")/.."

local_servers=
if [ "${1:-}" = --local ]; then
    local_servers=1
    shift
fi

tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target Zq
if [ -n "$local_servers" ]; then
    cmake --build --preset default --target netsrv_exe
fi

ZQ_BUILD=build
source tools/wineenv.sh

if [ -n "$local_servers" ] && [ ! -f build/files/maps.txt ]; then
    cmake --build --preset default --target dataset
    tools/dataset/mkdataset.sh build/bin/dataset.exe build/files
fi

netsrv_pid=
netsrv_dir=
if [ -n "$local_servers" ]; then
    netsrv_dir=$(mktemp -d)
    mkfifo "$netsrv_dir/in"
    # netsrv serves until its standard input ends.
    mkdir -p build/files
    wine build/bin/netsrv.exe 0 0 -auth 0 "$(winepath -w zq/net/cli/win32/accounts.txt)" -characters "$(winepath -w build/characters.txt)" -files 0 "$(winepath -w build/files)" <"$netsrv_dir/in" >"$netsrv_dir/out" 2>&1 &
    netsrv_pid=$!
    exec 7>"$netsrv_dir/in"
    auth_port=
    for _ in $(seq 300); do
        auth_port=$(sed -n 's/^netsrv: authentication on 127.0.0.1:\([0-9]*\).*/\1/p' "$netsrv_dir/out" | tr -d '\r')
        [ -n "$auth_port" ] && break
        kill -0 "$netsrv_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$auth_port" ]; then
        echo "netsrv did not start:"
        cat "$netsrv_dir/out"
        exit 1
    fi
    tr -d '\r' <"$netsrv_dir/out"
    echo "Log in with one of the accounts above; their passwords are in zq/net/cli/win32/accounts.txt."
    files_port=$(sed -n 's/^netsrv: files on 127.0.0.1:\([0-9]*\).*/\1/p' "$netsrv_dir/out" | tr -d '\r')
    set -- -authsrv 127.0.0.1 -port "$auth_port" ${files_port:+-filesrv "127.0.0.1:$files_port"} "$@"
fi
stop_netsrv () {
    if [ -n "$netsrv_pid" ]; then
        exec 7>&-
        wait "$netsrv_pid" 2>/dev/null || true
        rm -rf "$netsrv_dir"
        netsrv_pid=
    fi
}
# Ctrl+C ends the program: a Windows program with no console of its own does
# not hear the terminal's interrupt, so its Wine server is stopped instead.
set +e
wine build/bin/Zq.exe "$@" &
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
