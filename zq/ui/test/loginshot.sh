#!/usr/bin/env bash
# Logs in to the loopback servers with Zq.exe as a new user would, by input
# posted to its window: waits for the login screen, types the account name,
# Tab, a wrong password and Enter, closes the refusal, types the password
# and Enter, waits for the character list, selects the
# first character, opens and closes the account wizard and the
# character's delete dialog, and plays it (the server answers the
# request). Then, in
# two more runs, the licence of an account that has not accepted it,
# declined, with the login screen's announcements after it, and a matrix
# card answered right, with the account's character list after it; in two
# more, an account without characters creates one page by page, which is
# listed, played, and selected in its slot at the next login; the
# creation run fetches the pre-game scene's sound file and the files of the
# profession's starting equipment from the loopback file server (a folder
# made here), and they must reach the program's archive whole. The folder
# is the local data set (dataset.exe: the interface's texts, forms and
# art, the characters' composite data file, fetched at start, whose faces
# and hair styles are the appearance page's cells), served in every run,
# with those files; the network
# indicator's tooltip, hovered in the world, shows the game server. Each
# screen is compared with its golden image where its features are (its
# .regions file; the whole picture may have 0.5% of its pixels off by more
# than 8 a channel, 1.5% where the character cards' portraits play their
# idle animations), with the screen before the step where the step must
# change it, and its words are read back (its .words file; zqshot.sh).
# The program closes cleanly each time, shows no text it has not, and
# neither its log nor its crash report nor anything it wrote holds a
# password.
#   loginshot.sh ZQ_EXE NETSRV_EXE UIPOST_EXE DLCHECK_EXE DATASET_EXE ACCOUNTS GOLDEN_DIR OUT_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/zqrun.sh"
source "$(dirname "${BASH_SOURCE[0]}")/zqshot.sh"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exe=$1
netsrv=$2
uipost=$3
dlcheck=$4
dataset=$5
accounts=$6
golden=$7
out=$8
account=player@example.test
password=wintergreen
wrong_password=hollyhock
licence_account=licence@example.test
licence_password=marigold
card_account=card@example.test
card_password=bluebell
new_account=new@example.test
new_password=new
new_character="Tamsin Vale"
rm -rf "$out"
mkdir -p "$out/run"
cp "$exe" "$out/run/Zq.exe"
# The portal login library is taken from the program's folder only.
cp "$(dirname "$exe")/ZqLoginClient.dll" "$out/run/ZqLoginClient.dll"
cp "$netsrv" "$out/run/netsrv.exe"
cp "$uipost" "$out/run/uipost.exe"
cp "$dlcheck" "$out/run/dlcheck.exe"
cp "$dataset" "$out/run/dataset.exe"
cp "$accounts" "$out/run/accounts.txt"
cd "$out/run"

# The file server's folder: the pre-game scene's sound file (0x20e9c) and
# the starting equipment of profession 1 as the loopback creation server
# dresses it (file 0x30000 + 16 p + equipment slot: the chest piece in slot
# 2, the weapon in slot 0), each named by its id in eight hexadecimal
# digits; some compress, some do not.
# The interface's art is in the archive from the start, as in an installed
# game's.
if ! wine dataset.exe files >"$out/dataset.txt" 2>&1 || ! wine dataset.exe --archive Zq.dat >>"$out/dataset.txt" 2>&1; then
    echo "dataset could not write the local data set"
    cat "$out/dataset.txt"
    exit 1
fi
python3 - <<'PY'
import random
rng = random.Random(76)
def write(name, data):
    with open("files/" + name, "wb") as f:
        f.write(data)
write("00020e9c", bytes(rng.getrandbits(8) for _ in range(40 * 1024)))
write("00030012", b"chest piece of the first profession\n" * 700)
write("00030010", bytes(rng.getrandbits(4) for _ in range(24 * 1024)))
PY
served_files="20e9c 30012 30010"
# The data set's composite data file (13290), which the program fetches as
# it starts: its faces and hair styles, with their models and textures, are
# the appearance page's cells.
served_files="$served_files 33ea"

zq_netsrv_start "$out" 0 0 -auth 0 accounts.txt -files 0 files
if ! zq_netsrv_wait "$out"; then
    echo "netsrv did not start"
    cat "$out/netsrv.txt"
    exit 1
fi

# Starts Zq.exe (run N, its output in wineN.txt) and waits for its
# 800 x 600 window; geometry is where it is. The program fetches missing
# files from the file server.
start_zq () {
    run=$1
    zq_start "$out/wine$1.txt" 30 || exit 1
    # The pointer starts over no control, wherever an earlier run left it.
    wine uipost.exe move 512 384
}

# Closes Zq.exe as the system would and checks that it exits cleanly.
stop_zq () {
    zq_close "$zq_pid" || exit 1
    zq_pid=
    if [ "$zq_status" != 0 ]; then
        echo "Zq.exe exited with $zq_status"
        exit 1
    fi
    zq_log_check "$out/wine$run.txt" "$out/netsrv.txt" "$expected_texts" "$expected_files" || zq_shot_failed=1
    # The window is gone before the next run looks for one.
    for _ in $(seq 100); do
        xwininfo -name Zq >/dev/null 2>&1 || break
        sleep 0.1
    done
}

limit=$((800 * 600 / 200))
zq_shot_golden=$golden
zq_shot_out=$out
zq_shot_limit=$limit
shoot () {
    zq_shoot "$@" || true
}
# log_in ACCOUNT PASSWORD: typed into the log-in form, as a player does:
# the account, Tab, the password, Enter.
log_in () {
    wine uipost.exe type "$1"
    wine uipost.exe key 0x09
    wine uipost.exe type "$2"
    wine uipost.exe key 0x0D
}
# The texts the program asks for that the data set has not, and the files
# it asks for that this run's file server has not, with why.
expected_texts="$here/texts.txt"
expected_files="$out/files.txt"
cat "$here/files.txt" "$here/loginfiles.txt" >"$expected_files"

start_zq 1
shoot login 20
# A wrong password first: the server refuses it, and the answer, a box
# of its own over the form, names the fault and its code. Enter closes
# it; the account name stays and the password's box, emptied, has the
# focus, where the right password goes.
log_in "$account" "$wrong_password"
shoot login_wrong 20 login
wine uipost.exe key 0x0D
wine uipost.exe type "$password"
wine uipost.exe key 0x0D
shoot list 20 login
# The first character's card, whose information panel shows.
wine uipost.exe click 285 483
shoot selected 20 list
# Edit account opens the account wizard; Escape closes it.
wine uipost.exe click 692 76
shoot wizard 20 selected
wine uipost.exe key 0x1B
# The delete dialog of the selected character; Escape closes it.
wine uipost.exe click 692 227
shoot delete 20 selected
wine uipost.exe key 0x1B
# Play: the server answers, and the program goes on into the world (whose
# map this folder does not serve: zq/ui/test/worldshot.sh enters one).
wine uipost.exe click 692 99
played=
for _ in $(seq 100); do
    if grep -q "^netsrv: play Aria Windmere answered 0" "$out/netsrv.txt"; then
        played=1
        break
    fi
    sleep 0.1
done
if [ -z "$played" ]; then
    echo "no play request reached the server"
    cat "$out/netsrv.txt"
    exit 1
fi

stop_zq

# An account whose home territory has a licence the account has not
# accepted: the licence dialog with the data set's licence text (stored in
# the archive), declined (Escape), which logs out to the login screen with
# the announcements of the territory the server reported.
start_zq 2
shoot login 20
log_in "$licence_account" "$licence_password"
shoot licence 20 login
wine uipost.exe key 0x1B
# The announcements under the data file's first one change with the day
# and the week.
shoot motd 20 licence
stop_zq

# An account with a matrix card: the card, answered with the codes of its
# three cells (the loopback server's code of cell c is (37 c + 11) mod 100),
# leads to the account's character list.
start_zq 3
shoot login 20
log_in "$card_account" "$card_password"
# The answer is typed into its box without a click, shown masked.
wine uipost.exe type 964091
shoot matrix 20 login
wine uipost.exe key 0x0D
answered=
for _ in $(seq 100); do
    if grep -q "^netsrv: matrix $card_account answered 0" "$out/netsrv.txt"; then
        answered=1
        break
    fi
    sleep 0.1
done
if [ -z "$answered" ]; then
    echo "no right matrix card answer reached the server"
    cat "$out/netsrv.txt"
    exit 1
fi
shoot cardlist 20 matrix
stop_zq

# Waits up to 10 s for the server's report line (a regular expression) to
# have come count times.
await () {
    local line=$1 count=${2:-1}
    for _ in $(seq 100); do
        [ "$(grep -c "$line" "$out/netsrv.txt")" -ge "$count" ] && return 0
        sleep 0.1
    done
    echo "the server did not report: $line"
    cat "$out/netsrv.txt"
    exit 1
}

# An account without characters: the PvP/PvE page opens; Next takes PvE,
# and the loopback names a server to create a character on, which asks
# for one. Next through the chapter, profession, sex, appearance and body
# pages, the name typed and Create: the server creates the character, the
# account lists it, it is played, and it enters the world (the data set's
# start map). The height is dragged to its lowest and the character turned
# on the name page. The program fetches missing files.
start_zq 4
shoot login 20
log_in "$new_account" "$new_password"
# The page's cards answer the pointer, which earlier programs on the
# display may have left anywhere: it is put over the second card, as in
# the picture.
wine uipost.exe move 512 384
shoot create_pvppve 20 login
wine uipost.exe click 710 565
await "^netsrv: creation server $new_account answered 0"
shoot create_chapter 20 create_pvppve
wine uipost.exe click 718 567
shoot create_profession 20 create_chapter
wine uipost.exe click 718 567
shoot create_sex 20 create_profession
# The female card chosen: the looks page shows her on the stage; back on
# the sex page (its cards in place again) the male is chosen again for the
# pictures after.
wine uipost.exe click 583 315
shoot create_sex_female 20 create_sex
wine uipost.exe click 718 567
shoot create_female 20 create_sex_female
wine uipost.exe click 80 567
wine uipost.exe move 583 315
shoot create_sex_female 20 create_female
wine uipost.exe click 210 315
# The appearance page opens with its first picker's cells shown.
wine uipost.exe click 718 567
shoot create_appearance 20 create_sex_female
# The skin picker under the pointer: it opens, its cells the character's
# head and shoulders in each skin colour.
wine uipost.exe move 600 256
shoot create_skin 20 create_appearance
# The face picker, then the hair colour picker, under the pointer: their
# cells the character's head with each face, in each hair colour.
wine uipost.exe move 640 165
shoot create_face 20 create_skin
wine uipost.exe move 150 355
shoot create_haircolor 20 create_face
# The height page: the slider's knob at the right edge, level with the
# character's head, dragged to the bottom: the character at its shortest.
wine uipost.exe click 718 567
sleep 2
wine uipost.exe drag 785 202 785 400
shoot create_height 20 create_appearance
# The name page: a drag with the right button turns the character.
wine uipost.exe click 718 567
sleep 2
wine uipost.exe drag 300 300 500 300 right
wine uipost.exe click 400 510
wine uipost.exe type "$new_character"
shoot create_name 20 create_height
wine uipost.exe click 710 565
await "^netsrv: create $new_character answered 0"
await "^netsrv: play $new_character answered 0"
shoot created 20 create_name
# The network indicator in the top right corner, hovered: its tooltip
# shows the frame rate, the ping and the game server.
wine uipost.exe move 784 16
shoot dnstat 20 created
# Back where the creation's first page put it: the next run's program
# finds the pointer where this one left it, and must not find it over the
# indicator.
wine uipost.exe move 512 384
stop_zq
# The files asked for are in the archive, as served.
# shellcheck disable=SC2086
if ! wine dlcheck.exe Zq.dat files $served_files | tr -d '\r'; then
    echo "the files fetched are not in the archive as served"
    exit 1
fi

# The new account logs in again, its character waits in its slot (its
# card the first of the two: the account's one character and a slot to
# create another in) and plays: the server's COUNT-th play answer.
#   play_created COUNT
play_created () {
    shoot login 20
    log_in "$new_account" "$new_password"
    shoot created_again 20 login
    wine uipost.exe click 340 483
    shoot created_selected 20 created_again
    wine uipost.exe click 692 99
    await "^netsrv: play $new_character answered 0" "$1"
}
# Next time the new character waits in its slot, and plays.
start_zq 5
play_created 2
stop_zq

# The options from the login screen's button: the Graphics page scrolled
# down to its detail lists, each showing its choice, then the shader and
# the frame rate lists opened, each listing its choices; Escape closes a
# list, then the dialog. The new character then plays, and in the world
# the options' Interface page lists the game's windows, with the dialog
# dragged up to the window's top edge: the outlines of the windows at the
# bottom and their titles show below it, over the windows; the key closes
# it again.
start_zq 6
shoot login 20
wine uipost.exe click 728 575
sleep 2
wine uipost.exe click 272 121
sleep 2
wine uipost.exe drag 626 250 626 374
shoot options_graphics 20 login
wine uipost.exe click 440 307
shoot options_shaders 20 options_graphics
wine uipost.exe key 0x1B
wine uipost.exe click 440 344
shoot options_fps 20 options_graphics
wine uipost.exe key 0x1B
wine uipost.exe key 0x1B
play_created 3
# The pointer over the start menu button, where the creation run's Create
# left it in its picture of the world.
wine uipost.exe move 710 565
shoot created 20 created_selected
wine uipost.exe key 0x7A
sleep 2
wine uipost.exe click 452 121
sleep 2
wine uipost.exe drag 300 75 300 8
shoot options_interface 20 created
wine uipost.exe move 710 565
wine uipost.exe key 0x7A
shoot created 20 options_interface
stop_zq

if [ -e Halvorik.log ]; then
    echo "Zq.exe wrote a crash log:"
    head -5 Halvorik.log
fi
# Nothing the program wrote holds a password, as text or UTF-16.
for secret in "$password" "$licence_password" "$card_password" "$wrong_password"; do
    utf16=$(printf '%s' "$secret" | iconv -t UTF-16LE | od -An -v -tx1 | tr -d ' \n')
    for f in $(find . -type f ! -name '*.exe' ! -name accounts.txt); do
        if grep -q "$secret" "$f" || od -An -v -tx1 "$f" | tr -d ' \n' | grep -q "$utf16"; then
            echo "$f holds a password"
            exit 1
        fi
    done
done
[ -e Halvorik.log ] && exit 1
exit "$zq_shot_failed"
