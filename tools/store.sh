#!/usr/bin/env bash
# Runs Zq.exe on the loopback servers with the store: once an account has
# logged in (player@example.test, password in
# zq/netsrv/accounts.txt), the store opens over the character
# selection, on the loopback server's made-up item lists; closing it
# returns to the selection. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
exec tools/run.sh --local -store -email player@example.test "$@"
