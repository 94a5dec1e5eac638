#!/usr/bin/env bash
# Runs the program as the README tells a player to: `tools/run.sh` from the
# tree's top, on an X display of its own, with the loopback servers and the
# local data set. The run fails when run.sh started Zq.exe without one of
# the servers, or when the login screen does not show its labels (read
# from the screen). Then, by input posted to the window as a player gives
# it: logs in with the keyboard, plays the first character, walks forward
# (the game server sees the character move), leaves the world for the
# character selection through the game menu (F10, then Enter), plays again
# and quits from the game menu (Escape, then Q); run.sh must then end with
# the program's exit code 0.
#   readmerun.sh UIPOST_EXE OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
source "$here/zqrun.sh"
uipost=$1
out=$2
account=player@example.test
password=wintergreen
# The game server's player of the current entry, and the entries so far.
player=1
entries=0
rm -rf "$out"
mkdir -p "$out"

# The display of its own: run.sh's Wine runs on it, and its pictures are
# this run's alone.
source "$root/tools/xvfb.sh"
xvfb_pid=
if ! xvfb_start; then
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    exit 1
fi

run_pid=
cleanup () {
    if [ -n "$run_pid" ] && kill -0 "$run_pid" 2>/dev/null; then
        WINEPREFIX="$root/build/wineprefix" wine taskkill /f /im Zq.exe >/dev/null 2>&1 || true
        for _ in $(seq 100); do
            kill -0 "$run_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill "$run_pid" 2>/dev/null || true
    fi
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT

# The README's command, its servers' input and output kept in the run's
# folder.
(cd "$root" && ZQ_RUN_DIR="$out/servers" exec tools/run.sh) >"$out/run.txt" 2>&1 </dev/null &
run_pid=$!

# run.sh builds what is missing first: under the suite's load that may take
# a while.
for _ in $(seq 3000); do
    grep -q '^Running Zq.exe' "$out/run.txt" 2>/dev/null && break
    kill -0 "$run_pid" 2>/dev/null || break
    sleep 0.1
done
if ! grep -q '^Running Zq.exe' "$out/run.txt"; then
    echo "tools/run.sh did not start Zq.exe:"
    cat "$out/run.txt"
    exit 1
fi
for line in '^netsrv: listening on 127.0.0.1:' '^netsrv: authentication on 127.0.0.1:' '^netsrv: files on 127.0.0.1:' '^netsrv: [0-9]* maps'; do
    if ! grep -q "$line" "$out/run.txt"; then
        echo "tools/run.sh passed on no line matching $line:"
        cat "$out/run.txt"
        exit 1
    fi
done
command=$(grep '^Running Zq.exe' "$out/run.txt")
for arg in '-authsrv 127.0.0.1' '-port [0-9]' '-filesrv 127.0.0.1:[0-9]'; do
    if ! grep -q -- "$arg" <<<"$command"; then
        echo "tools/run.sh started the program without $arg: $command"
        exit 1
    fi
done

export WINEPREFIX="$root/build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
post () {
    wine "$uipost" "$@" >/dev/null
}
if ! zq_wait_window 120; then
    cat "$out/run.txt"
    exit 1
fi

shot () {
    xwd -root -silent 2>/dev/null | convert xwd:- -crop "$geometry" +repage "$out/$1.png" 2>/dev/null
}
# The words check: the screen's picture against a word list of the
# screen's texts (zq/ui/test/ocr.py).
words_shown () {
    # One thread a reading: on a loaded machine tesseract's threads take
    # minutes for what one does in seconds.
    OMP_THREAD_LIMIT=1 /usr/bin/python3 "$here/ocr.py" check "$1" "$2"
}
# Waits up to SECONDS for the screen to show the words of the list.
wait_words () {
    local name=$1 list=$2 seconds=$3
    for _ in $(seq "$seconds"); do
        sleep 1
        shot "$name" || continue
        words_shown "$out/$name.png" "$list" >"$out/$name-words.txt" 2>&1 && return 0
    done
    echo "$name: the screen does not show its words:"
    cat "$out/$name-words.txt"
    return 1
}
# Asks the game server where it has the player; prints its answer ("going
# to X Y", "stopped at X Y" or "is not in the world").
where () {
    local answers="^netsrv: player $player \(going to\|stopped at\|is not in the world\)" before
    before=$(grep -c "$answers" "$out/servers/out" || true)
    echo "where $player" >"$out/servers/in"
    for _ in $(seq 50); do
        [ "$(grep -c "$answers" "$out/servers/out" || true)" -gt "$before" ] && break
        sleep 0.1
    done
    grep "$answers" "$out/servers/out" | tail -n 1 | tr -d '\r'
}

wait_words login "$here/readmerun/login.words" 60

# Log in with the keyboard; the selection shows the account's characters.
post type "$account"
post key 0x09
post type "$password"
post key 0x0D
wait_words selection "$here/readmerun/selection.words" 60

# enter_world NAME [SELECTED]: the first character's card (unless the
# selection has it already), Play, and the game view: the game server has
# the character in the world.
enter_world () {
    local at=
    if [ -z "${2:-}" ]; then
        post click 285 483
        sleep 2
    fi
    post click 692 99
    # The game server numbers the players of its connections from 1.
    for _ in $(seq 300); do
        grep -q "^netsrv: game server .* answered 0" "$out/servers/out" && [ "$(grep -c "^netsrv: game server .* answered 0" "$out/servers/out")" -gt "$entries" ] && break
        sleep 0.1
    done
    entries=$(grep -c "^netsrv: game server .* answered 0" "$out/servers/out" || true)
    player=$entries
    for _ in $(seq 120); do
        sleep 1
        at=$(where)
        grep -q 'stopped at\|going to' <<<"$at" && break
    done
    if ! grep -q 'stopped at\|going to' <<<"$at"; then
        echo "$1: the character never entered the world: $at"
        exit 1
    fi
    # The loading screen gives way to the view once the character stands.
    sleep 5
    shot "$1"
}
enter_world world

# Walk: W held for two seconds moves the character on the server.
post move 400 560
start=$(where)
post key 0x57 2000
sleep 2
walked=$(where)
if [ "$walked" = "$start" ]; then
    echo "the character did not walk: the server still has $walked"
    exit 1
fi
shot walked

# Leave the world through the game menu: F10, then its first button by
# Enter; the character selection shows again.
post key 0x79
wait_words game_menu "$here/readmerun/game_menu.words" 30
post key 0x0D
wait_words selection_again "$here/readmerun/selection.words" 60

# Play again, and quit from inside the world: Escape (no window is open)
# opens the game menu, Q quits.
enter_world world_again selected
post key 0x1B
wait_words game_menu_again "$here/readmerun/game_menu.words" 30
post key 0x51
for _ in $(seq 600); do
    kill -0 "$run_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$run_pid" 2>/dev/null; then
    echo "the program did not end within 60 s of Q in the game menu"
    exit 1
fi
status=0
wait "$run_pid" || status=$?
run_pid=
if [ "$status" != 0 ] || ! grep -q '^Zq.exe exited with code 0' "$out/run.txt"; then
    echo "tools/run.sh ended with $status:"
    tail -n 5 "$out/run.txt"
    exit 1
fi
echo "the README's run: logged in, played, walked ($start, then $walked), left the world, played again and quit"
