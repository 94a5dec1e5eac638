# Sourced: a Wine prefix inside the build folder, a persistent wineserver,
# an Xvfb of our own when no display is set, and an ALSA null sink for
# DirectSound. Everything started here is stopped on exit.
#   ZQ_BUILD  the build folder (default: build)

ZQ_BUILD=${ZQ_BUILD:-build}
mkdir -p "$ZQ_BUILD"
ZQ_BUILD=$(cd "$ZQ_BUILD" && pwd)

export WINEPREFIX="$ZQ_BUILD/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win32

printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' > "$ZQ_BUILD/asound-null.conf"
export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$ZQ_BUILD/asound-null.conf"

# Several shells may share one prefix: the last one out stops its server.
zq_users="$ZQ_BUILD/wineprefix.users"
mkdir -p "$zq_users"
# A user is known by its own process: in a subshell $$ is the parent's,
# which may end first and leave the server to be stopped under it.
zq_user=${BASHPID:-$$}
touch "$zq_users/$zq_user"

zq_started_xvfb=
zq_cleanup () {
    rm -f "$zq_users/$zq_user"
    for f in "$zq_users"/*; do
        [ -e "$f" ] || continue
        kill -0 "$(basename "$f")" 2>/dev/null || rm -f "$f"
    done
    if [ -z "$(ls -A "$zq_users" 2>/dev/null)" ]; then
        wineserver -k >/dev/null 2>&1 || true
    fi
    if [ -n "$zq_started_xvfb" ]; then
        kill "$zq_started_xvfb" >/dev/null 2>&1 || true
        wait "$zq_started_xvfb" 2>/dev/null || true
    fi
}
trap zq_cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
    source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
    xvfb_start || true
    zq_started_xvfb=${xvfb_pid:-}
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating the Wine prefix in $WINEPREFIX"
    # Off the display: Wine shows a window of its own while it fills a new
    # prefix, which would be the first thing a player (or a picture) sees.
    env -u DISPLAY wineboot -i >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
fi
# A second user of the prefix finds the server already running.
wineserver -p >/dev/null 2>&1 </dev/null || true
# Start Wine's session services now, with our streams closed: otherwise
# the first test program starts them and they hold its output pipe open.
wineboot >/dev/null 2>&1 </dev/null || true
# The prefix keeps its user folders to itself: Wine links Documents and
# the others to the home folder, which every prefix on the machine shares,
# and the program's user-data folder lies in Documents. Test programs of
# other build folders would read, write and delete the same files.
for zq_link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [ -L "$zq_link" ]; then
        rm -f "$zq_link"
        mkdir -p "$zq_link"
    fi
done
