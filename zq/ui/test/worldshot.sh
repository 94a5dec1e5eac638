#!/usr/bin/env bash
# Enters the world with Zq.exe as a new user would, by input posted to its
# window: logs in to the loopback servers, selects the first character and
# plays it. The game server serves a flat map (mapfiles.exe writes it and
# its "maps.txt" into the file server's folder); the program fetches it
# through the map's manifest, loads it under the loading screen and shows
# it in the game view, drawn by the map core through Direct3D 9. Each
# picture is compared with its golden where its features are (its .regions
# file), with the picture before the step where the step must change it,
# and its words are read back (its .words file; zqshot.sh). The program
# closes cleanly, shows no text it has not, the file server had every file
# it asked for, and the map file reached its archive whole. The folder
# serves the local data set (dataset.exe) too, whose interface texts, forms
# and art the screens and the game view's HUD show, the art in the archive
# from the start. Given a
# folder in place of MAPFILES_EXE, the game server serves the local data
# set made there (mkdataset.sh) and the picture of its start map is
# world_dataset.png. With WORLDSHOT_PEOPLE=1 (and the data set) the game
# server's own character stands beside the player's and greets it, and the
# pointer rests on it: world_people.png shows both characters, its name tag
# and its greeting in the chat window; a line typed in the chat reaches the
# server (its log line) and comes back into the chat window
# (world_chat.png); the server's character says a line, in a bubble over
# it (world_bubble.png); it walks ahead and a monster walks in
# (world_walked.png, once they stand); the program closes with the chat's
# input open.
#   worldshot.sh ZQ_EXE NETSRV_EXE UIPOST_EXE DLCHECK_EXE MAPFILES_EXE|DATASET DATASET_EXE ACCOUNTS GOLDEN_DIR OUT_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/zqrun.sh"
source "$(dirname "${BASH_SOURCE[0]}")/zqshot.sh"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exe=$1
netsrv=$2
uipost=$3
dlcheck=$4
mapfiles=$5
dataset=$6
accounts=$7
golden=$8
out=$9
account=player@example.test
password=wintergreen
# The first character's map, and the map file's id.
mission=12
map_file=327680
world=world
maps=1
if [ -d "$mapfiles" ]; then
    world=world_dataset
    maps=2
fi
# The server's character stands 130 units to the right of the player's
# (the camera looks along +x from behind it), where the pointer rests.
netsrv_people=()
hover=
if [ -n "${WORLDSHOT_PEOPLE:-}" ]; then
    world=world_people
    netsrv_people=(-wanderer 0 -130 0)
    hover="585 330"
fi
rm -rf "$out"
mkdir -p "$out/run"
cp "$exe" "$out/run/Zq.exe"
cp "$(dirname "$exe")/ZqLoginClient.dll" "$out/run/ZqLoginClient.dll"
cp "$netsrv" "$out/run/netsrv.exe"
cp "$uipost" "$out/run/uipost.exe"
cp "$dlcheck" "$out/run/dlcheck.exe"
[ -d "$mapfiles" ] || cp "$mapfiles" "$out/run/mapfiles.exe"
cp "$dataset" "$out/run/dataset.exe"
cp "$accounts" "$out/run/accounts.txt"
cd "$out/run"
mkdir files
if [ -d "$mapfiles" ]; then
    # The data set's start map, the first of its maps.txt.
    cp -r "$mapfiles"/. files/
    served_files=$(awk '!/^#/ && NF { printf "%x\n", $2; exit }' files/maps.txt)
elif ! wine dataset.exe files >"$out/dataset.txt" 2>&1; then
    echo "dataset could not write the local data set"
    cat "$out/dataset.txt"
    exit 1
fi
if ! wine dataset.exe --archive Zq.dat >>"$out/dataset.txt" 2>&1; then
    echo "dataset could not store the interface's art in the archive"
    cat "$out/dataset.txt"
    exit 1
fi
# The data set first: the flat map's maps.txt replaces the data set's.
[ -d "$mapfiles" ] || served_files=$(wine mapfiles.exe files "$mission:$map_file" | tr -d '\r')

zq_netsrv_start "$out" 0 0 -auth 0 accounts.txt -files 0 files "${netsrv_people[@]}"
# The server is up once it has named its ports and the maps it serves,
# the last line of its start.
served=
if zq_netsrv_wait "$out" '^netsrv: [0-9]* maps'; then
    served=$(sed -n 's/^netsrv: \([0-9]*\) maps.*/\1/p' "$out/netsrv.txt" | tr -d '\r')
fi
if [ -z "$served" ]; then
    echo "netsrv did not start"
    cat "$out/netsrv.txt"
    exit 1
fi
if [ "$served" != "$maps" ]; then
    echo "netsrv does not serve the map"
    cat "$out/netsrv.txt"
    exit 1
fi

zq_start "$out/wine.txt" 30 || exit 1

limit=$((800 * 600 / 200))
zq_shot_golden=$golden
zq_shot_out=$out
zq_shot_limit=$limit
# The pointer rests on the server's character in the world: brought there
# from a pixel beside it each time, so the game view hears it move over
# whatever stands there now (a pointer put where it already is moves not).
rest_pointer () {
    local x=${hover% *} y=${hover#* }
    wine uipost.exe move "$((x - 1))" "$y"
    wine uipost.exe move "$x" "$y"
}
# Takes pictures once a second until one passes its checks (zq_shoot);
# a picture that fails ends the run.
shoot () {
    zq_shoot "$@" || exit 1
}

# The login screen is that of ui_login's first run (loginshot.sh), from the
# same data set; the character list and the selection are this run's own:
# the cards show the portraits of the data set's characters.
shoot login 20
wine uipost.exe type "$account"
wine uipost.exe key 0x09
wine uipost.exe type "$password"
wine uipost.exe key 0x0D
shoot world_list 20 login
# The first character's card, then Play: the server answers, the game
# server serves the map, and the game view shows it.
wine uipost.exe click 285 483
shoot world_selected 20 world_list
wine uipost.exe click 692 99
# The greeting shows in the chat for 18.5 s after it came.
[ -n "$hover" ] && zq_shot_each=rest_pointer
shoot "$world" 40 world_selected
zq_shot_each=
# Whether the server's output has the line "netsrv: LINE" within 10 s.
told () {
    for _ in $(seq 100); do
        grep -qF "netsrv: $1" "$out/netsrv.txt" && return 0
        sleep 0.1
    done
    return 1
}
if [ -n "$hover" ]; then
    # A line typed in the chat: Enter opens its input, the line goes to the
    # game server with Enter, and the server hands it back to every client
    # in the map: the chat window shows it.
    hover=
    wine uipost.exe key 0x0D
    wine uipost.exe type "Well met, Ode."
    wine uipost.exe key 0x0D
    if ! told "chat line from Aria Windmere on channel 3"; then
        echo "the typed chat line did not reach the game server"
        zq_shot_take "$out/world_chat.png" || true
        cat "$out/netsrv.txt"
        exit 1
    fi
    # The line shows for 18.5 s after it came back.
    shoot world_chat 12 world_people
    # The server's character speaks: the line shows in a bubble over it for
    # 3 s and in the chat window: the bubble's region must show it.
    echo "say 9000 Shall we walk on?" >&7
    if ! told "player 9000 says a line: sent"; then
        echo "the server's character did not speak"
        cat "$out/netsrv.txt"
        exit 1
    fi
    shoot world_bubble 3 world_chat
    # Others walk as the server says: its character walks ahead along the
    # road, and a monster of the data set appears ahead on the left and
    # walks towards the road; the picture once both stand again and the
    # chat's lines have gone (each 18.5 s after it came, then its fade):
    # recorded 25 s on, checked once a second for at most 75 s.
    echo "walk 4000 250 -130" >&7
    echo "monster 5000 1 5308800 350 140" >&7
    echo "walk 5000 350 60" >&7
    if ! told "agent 4000 walks to 250 -130: sent" || ! told "monster 5000 of class 1: sent" || ! told "agent 5000 walks to 350 60: sent"; then
        echo "the server's walks did not reach the client"
        cat "$out/netsrv.txt"
        exit 1
    fi
    shoot world_walked 75 world_bubble
    # The program closes with the chat's input open and a line typed.
    wine uipost.exe key 0x0D
    wine uipost.exe type "Unsent"
fi

zq_close "$zq_pid" || exit 1
status=$zq_status
zq_pid=
if [ "$status" != 0 ]; then
    echo "Zq.exe exited with $status"
    exit 1
fi
# shellcheck disable=SC2086
if ! wine dlcheck.exe Zq.dat files $served_files | tr -d '\r'; then
    echo "the map file is not in the archive as served"
    exit 1
fi
if [ -e Halvorik.log ]; then
    echo "Zq.exe wrote a crash log:"
    head -5 Halvorik.log
    exit 1
fi
zq_log_check "$out/wine.txt" "$out/netsrv.txt" "$here/texts.txt" "$here/files.txt" || exit 1
exit "$zq_shot_failed"
