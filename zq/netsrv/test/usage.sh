#!/usr/bin/env bash
# netsrv refuses a command line it does not know with its usage and exit
# code 2, and ends cleanly: an unknown option, an option without its
# values, and a third number.
#   usage.sh NETSRV_EXE
set -uo pipefail
netsrv=$1
failed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for args in "-bogus" "-auth 0" "-files" "0 0 3"; do
    # shellcheck disable=SC2086
    timeout 60 wine "$netsrv" $args </dev/null >"$log" 2>&1
    status=$?
    out=$(tr -d '\r' <"$log")
    if [ "$status" != 2 ] || ! grep -q '^usage: netsrv' <<<"$out" || grep -q 'Crash\|Assertion' <<<"$out"; then
        echo "netsrv $args: exit $status, not 2 with its usage:"
        echo "$out"
        failed=1
    fi
done
exit "$failed"
