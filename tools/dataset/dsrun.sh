#!/usr/bin/env bash
# A local run in the data set's world, as a new user makes it: the data set
# made into the file server's folder (mkdataset.sh), Zq.exe started on a
# new archive, logged in to the loopback servers and the first character
# played by posted input. The game server serves the data set's start map;
# the program fetches it and the files of its manifest into its archive
# under the loading screen and enters the map. The screens after Play are
# kept in OUT_DIR (play-N.png, every half second; world.png), the program
# must close cleanly, and every file of the manifest must be in the archive
# as served; the program shows no text it has not and the file server had
# every file it asked for.
#   dsrun.sh ZQ_EXE NETSRV_EXE UIPOST_EXE DLCHECK_EXE DATASET_EXE ACCOUNTS GOLDEN_DIR OUT_DIR
# GOLDEN_DIR holds the login run's login.png and the world run's
# world_list.png and world_selected.png (the data set's characters'
# portraits on the cards), which tell when each screen is up; each is
# checked where its features are and its words read back (zqshot.sh).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../zq/ui/test/zqrun.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../zq/ui/test/zqshot.sh"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../zq/ui/test" && pwd)
exe=$1
netsrv=$2
uipost=$3
dlcheck=$4
dataset=$5
accounts=$6
golden=$7
out=$8
mkdataset=$(cd "$(dirname "$0")" && pwd)/mkdataset.sh
account=player@example.test
password=wintergreen
rm -rf "$out"
mkdir -p "$out/run"
cp "$exe" "$out/run/Zq.exe"
cp "$(dirname "$exe")/ZqLoginClient.dll" "$out/run/ZqLoginClient.dll"
cp "$netsrv" "$out/run/netsrv.exe"
cp "$uipost" "$out/run/uipost.exe"
cp "$dlcheck" "$out/run/dlcheck.exe"
cp "$dataset" "$out/run/dataset.exe"
cp "$accounts" "$out/run/accounts.txt"
cd "$out/run"
bash "$mkdataset" dataset.exe files
# The interface's art is in the archive from the start, as in an installed
# game; the world comes from the file server.
if ! wine dataset.exe --archive Zq.dat >"$out/dataset.txt" 2>&1; then
    echo "the interface's art could not be stored in the archive:"
    tr -d '\r' <"$out/dataset.txt"
    exit 1
fi
# The start map's line: the map file, then the files of its manifest.
manifest=$(grep -v '^#' files/maps.txt | head -1 | tr -d '\r' | cut -d' ' -f2- | xargs printf '%x ')

zq_netsrv_start "$out" 0 0 -auth 0 accounts.txt -files 0 files
if ! zq_netsrv_wait "$out" || ! grep -q "^netsrv: 2 maps" "$out/netsrv.txt"; then
    echo "netsrv did not start with the data set's two maps"
    cat "$out/netsrv.txt"
    exit 1
fi

zq_start "$out/wine.txt" 30 || exit 1

limit=$((800 * 600 / 200))
shot () {
    xwd -root -silent 2>/dev/null | convert xwd:- -crop "$geometry" +repage "$out/$1.png" 2>/dev/null
}
# Waits until the screen passes the checks of a picture of the login run
# (zq_shoot; the world run records these goldens).
zq_shot_golden=$golden
zq_shot_out=$out
zq_shot_limit=$limit
zq_shot_shared=1
await () {
    zq_shoot "$@" || exit 1
}
await login 20
wine uipost.exe type "$account"
wine uipost.exe key 0x09
wine uipost.exe type "$password"
wine uipost.exe key 0x0D
await world_list 20 login
wine uipost.exe click 285 483
await world_selected 20 world_list
# Play: the loading screen while the map and its files are fetched, then
# the game view.
wine uipost.exe click 692 112
for k in $(seq 20); do
    sleep 0.5
    shot "play-$k" || true
done
sleep 10
shot world || true

zq_close "$zq_pid" || exit 1
status=$zq_status
zq_pid=
if [ "$status" != 0 ]; then
    echo "Zq.exe exited with $status"
    exit 1
fi
if [ -e Halvorik.log ]; then
    echo "Zq.exe wrote a crash log:"
    head -5 Halvorik.log
    exit 1
fi
# shellcheck disable=SC2086
wine dlcheck.exe Zq.dat files $manifest | tr -d '\r' >"$out/dlcheck.txt" || true
# Every file, the terrain's tile textures (DS_TILE_GRASS to DS_TILE_ROCK
# of dsfiles.h) among them, is in the archive as served: the terrain makes
# its own tile form of a texture in memory.
wrong=$(grep -v -E '^file [0-9a-f]{8}: [0-9]+ bytes in the archive, as served$' "$out/dlcheck.txt" || true)
if [ -n "$wrong" ] || [ "$(wc -l <"$out/dlcheck.txt")" != "$(wc -w <<<"$manifest")" ]; then
    echo "$wrong"
    echo "the start map's files are not in the archive as served"
    exit 1
fi
echo "the start map and the $(($(wc -w <<<"$manifest") - 1)) files of its manifest reached the new archive as served"
zq_log_check "$out/wine.txt" "$out/netsrv.txt" "$here/texts.txt" "$here/files.txt" || exit 1
exit 0
