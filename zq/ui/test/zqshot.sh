# Sourced by the picture runs: pictures of Zq.exe's window, each compared
# with its golden where its features are, with the picture before the
# action that must change it, and its words read back.
#
# A golden NAME.png stands in its folder with two files of its own:
#   NAME.regions  what the picture shows and where (a picture without one
#                 fails the run), one entry a line:
#       # a comment
#       whole MOST                      at most MOST pixels of the whole
#                                       picture off (default: zq_shot_limit)
#       region WxH+X+Y MOST WHAT        a feature (a window, a name tag, a
#                                       chat line, a HUD bar): at most MOST
#                                       of its pixels off
#       changed WxH+X+Y MOST LEAST WHAT as region, and the action made it:
#                                       more than LEAST of its pixels differ
#                                       from the picture before the action
#       filled WxH+X+Y LEAST WHAT       the feature is not blank: more than
#                                       LEAST of its pixels differ from its
#                                       commonest colour (a picker's cells,
#                                       a portrait: a golden recorded blank
#                                       does not pass it)
#       mask WxH+X+Y WHAT               left out of the whole comparison
#                                       (it shows the day)
#       after BEFORE                    the picture the changed regions
#                                       are against (a view shot again
#                                       after a window closes: the window's
#                                       changed regions are then checked)
#       known changed ... | WHY         a change today's program does not
#       known filled ... | WHY          make, a feature it leaves blank:
#                                       reported as a known fault, failing
#                                       only with ZQ_KNOWN_FAULTS=1
#   NAME.words    the words the picture must show, read by ocr.py (optional;
#                 the format is in ocr.py)
# A pixel is off when a channel differs by more than 8 (3.2 %).
#
# The caller sets zq_shot_golden (the goldens' folder), zq_shot_out (where
# the pictures go), zq_shot_limit (the whole picture's default allowance)
# and geometry (zq_start's), and may set zq_shot_each (a command run before
# each picture is taken); zq_shot_failed becomes 1 when a picture fails.
#
# Recording: ZQ_RECORD=NAME makes the run's picture NAME its golden (one
# picture, named; ZQ_RECORD="NAME NAME..." each of the pictures named, for
# the pictures a change of the program moved, each to be looked at; a golden shared with another run is recorded there). The
# picture is taken a third of the step's seconds after the step, must
# differ from the picture before the action where its changed regions say
# and show its words; the difference to the old golden is written beside
# it in NAME.diff.txt (for the commit's message) and NAME.diff.png, which
# are not kept in the tree.

zq_shot_python=/usr/bin/python3
[ -x "$zq_shot_python" ] || zq_shot_python=python3
zq_shot_ocr="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/ocr.py"
zq_shot_failed=0
# The seconds between a picture that passed and the one that must show the
# screen held.
zq_shot_hold=0.5

# Takes a picture of the window into FILE; false when the display cannot
# give one (another program's window coming or going).
zq_shot_take () {
    xwd -root -silent 2>/dev/null | convert xwd:- -crop "$geometry" +repage "$1" 2>/dev/null
}

# The pixels of the two pictures (or their REGION, WxH+X+Y) that differ by
# more than 8 a channel; "none" when either is missing.
zq_shot_differing () {
    local a=$1 b=$2 region=${3:-} off
    [ -n "$region" ] && a="$a[$region]" b="$b[$region]"
    off=$(compare -metric AE -fuzz 3.2% "$a" "$b" null: 2>&1 || true)
    [[ $off =~ ^[0-9]+$ ]] && echo "$off" || echo none
}

# Reads NAME.regions of the goldens' folder into zq_shot_entries (one
# entry a line: kind, region, most, least, what); false, with why, when it
# is missing or malformed.
zq_shot_read_regions () {
    local file=$1 kind region rest most least what n=0
    zq_shot_entries=()
    zq_shot_whole=$zq_shot_limit
    zq_shot_after=
    if [ ! -e "$file" ]; then
        echo "$(basename "$file" .regions): no $(basename "$file") says what the picture shows and where"
        return 1
    fi
    while read -r kind region rest || [ -n "$kind" ]; do
        n=$((n + 1))
        local why=
        if [ "$kind" = known ]; then
            why=${rest#*|}
            [ "$why" != "$rest" ] && [ -n "${why// /}" ] || { echo "$file:$n: a known fault says why after a '|'"; return 1; }
            why=${why# }
            rest=${rest%%|*}
            kind=$region
            read -r region rest <<<"$rest"
            [ "$kind" = changed ] || [ "$kind" = filled ] || { echo "$file:$n: only a changed or a filled region can be a known fault"; return 1; }
        fi
        most=- least=- what=${rest% }
        case $kind in
            '' | '#'*) continue ;;
            whole)
                [[ $region =~ ^[0-9]+$ ]] || { echo "$file:$n: whole takes a number of pixels"; return 1; }
                zq_shot_whole=$region
                continue ;;
            after)
                [[ $region =~ ^[a-z0-9_]+$ ]] && [ -z "$rest" ] || { echo "$file:$n: after takes a picture's name"; return 1; }
                zq_shot_after=$region
                continue ;;
            region) read -r most what <<<"$rest" ;;
            changed) read -r most least what <<<"$rest" ;;
            filled) read -r least what <<<"$rest" ;;
            mask) ;;
            *) echo "$file:$n: unknown entry $kind"; return 1 ;;
        esac
        [[ $region =~ ^[0-9]+x[0-9]+\+[0-9]+\+[0-9]+$ ]] || { echo "$file:$n: the region $region is not WxH+X+Y"; return 1; }
        { [ "$most" = - ] || [[ $most =~ ^[0-9]+$ ]]; } && { [ "$least" = - ] || [[ $least =~ ^[0-9]+$ ]]; } || { echo "$file:$n: $kind takes numbers of pixels"; return 1; }
        [ -n "$what" ] || { echo "$file:$n: $kind says what it shows"; return 1; }
        zq_shot_entries+=("$kind|$region|$most|$least|$what|$why")
    done <"$file"
    return 0
}

# Checks the picture OUT/NAME.png against the golden's regions (and, with
# BEFORE, against OUT/BEFORE.png); prints each failure into zq_shot_why and
# is false when one fails.
zq_shot_check () {
    local name=$1 before=$2 golden=$3 taken=$4 entry kind region most least what why off expected=$3 picture=$4 masks=()
    zq_shot_why=
    for entry in "${zq_shot_entries[@]}"; do
        IFS='|' read -r kind region most least what why <<<"$entry"
        [ "$kind" = mask ] && masks+=("$region")
    done
    if [ ${#masks[@]} -gt 0 ]; then
        local draw=() r
        for r in "${masks[@]}"; do
            [[ $r =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]
            draw+=(-draw "rectangle ${BASH_REMATCH[3]},${BASH_REMATCH[4]} $((BASH_REMATCH[3] + BASH_REMATCH[1] - 1)),$((BASH_REMATCH[4] + BASH_REMATCH[2] - 1))")
        done
        expected="$zq_shot_out/$name-golden-masked.png"
        picture="$zq_shot_out/$name-masked.png"
        convert "$golden" -fill black "${draw[@]}" "$expected"
        convert "$taken" -fill black "${draw[@]}" "$picture"
    fi
    off=$(zq_shot_differing "$expected" "$picture")
    zq_shot_summary="whole picture $off off (at most $zq_shot_whole)"
    [ "$off" != none ] && [ "$off" -le "$zq_shot_whole" ] || zq_shot_why+="$name: the whole picture: $off pixels off (at most $zq_shot_whole)"$'\n'
    for entry in "${zq_shot_entries[@]}"; do
        IFS='|' read -r kind region most least what why <<<"$entry"
        [ "$kind" = mask ] || [ "$kind" = filled ] && continue
        off=$(zq_shot_differing "$golden" "$taken" "$region")
        zq_shot_summary+="; $what $off off (at most $most)"
        [ "$off" != none ] && [ "$off" -le "$most" ] || zq_shot_why+="$name: $what ($region): $off pixels off (at most $most)"$'\n'
    done
    zq_shot_check_filled "$name" "$taken"
    zq_shot_check_change "$name" "$before" "$taken"
    [ -z "$zq_shot_why" ]
}

# The pixels of REGION of the picture that differ by more than 8 a channel
# from the region's commonest colour; "none" when it cannot be read.
#   zq_shot_unlike_commonest PICTURE REGION FLAT (FLAT: a file to write)
zq_shot_unlike_commonest () {
    local picture=$1 region=$2 flat=$3 colour
    colour=$(convert "$picture[$region]" +repage -format %c histogram:info:- 2>/dev/null | sort -rn | head -1 | grep -o '#[0-9A-Fa-f]\{6,8\}' | head -1 || true)
    [ -n "$colour" ] && convert -size "${region%%+*}" "xc:$colour" -page "$region" "$flat" 2>/dev/null || { echo none; return; }
    zq_shot_differing "$picture" "$flat" "$region"
}

# Whether the filled regions of NAME's entries show something in TAKEN (a
# blank one, unless a known fault, adds to zq_shot_why).
zq_shot_check_filled () {
    local name=$1 taken=$2 entry kind region most least what why off
    for entry in "${zq_shot_entries[@]}"; do
        IFS='|' read -r kind region most least what why <<<"$entry"
        [ "$kind" = filled ] || continue
        off=$(zq_shot_unlike_commonest "$taken" "$region" "$zq_shot_out/$name-flat.png")
        zq_shot_summary+="; $what $off unlike its commonest colour (more than $least)"
        [ "$off" != none ] && [ "$off" -gt "$least" ] && continue
        if [ -n "$why" ] && [ "${ZQ_KNOWN_FAULTS:-}" != 1 ]; then
            zq_shot_summary+=" (known fault: $why)"
            continue
        fi
        zq_shot_why+="$name: $what ($region) is blank: $off pixels differ from its commonest colour (more than $least must)"$'\n'
    done
}

# Whether the action changed the picture: the changed regions of NAME (or,
# when NAME has none, those of BEFORE, whose feature must have gone) differ
# from OUT/BEFORE.png. Adds to zq_shot_why.
zq_shot_check_change () {
    local name=$1 before=$2 taken=$3 entry kind region most least what off checked=
    [ -n "$before" ] || return 0
    local entries=("${zq_shot_entries[@]}") of
    of=$name
    if ! printf '%s\n' "${entries[@]}" | grep -q '^changed|' || { [ -n "$zq_shot_after" ] && [ "$zq_shot_after" != "$before" ]; }; then
        local saved=("${zq_shot_entries[@]}") saved_whole=$zq_shot_whole saved_after=$zq_shot_after
        zq_shot_read_regions "$zq_shot_golden_of_before/$before.regions" >/dev/null || true
        entries=("${zq_shot_entries[@]}")
        zq_shot_entries=("${saved[@]}")
        zq_shot_whole=$saved_whole
        zq_shot_after=$saved_after
        of=$before
    fi
    local why
    for entry in "${entries[@]}"; do
        IFS='|' read -r kind region most least what why <<<"$entry"
        [ "$kind" = changed ] || continue
        checked=1
        off=$(zq_shot_differing "$zq_shot_out/$before.png" "$taken" "$region")
        zq_shot_summary+="; $what $off changed from $before (more than $least)"
        [ "$off" != none ] && [ "$off" -gt "$least" ] && continue
        if [ -n "$why" ] && [ "${ZQ_KNOWN_FAULTS:-}" != 1 ]; then
            zq_shot_summary+=" (known fault: $why)"
            continue
        fi
        zq_shot_why+="$name: $what ($region) did not change from $before: $off pixels differ (more than $least must)"$'\n'
    done
    [ -n "$checked" ] || zq_shot_why+="$name: neither $name.regions nor $of.regions has a changed region to tell the action from $before"$'\n'
}

# Takes pictures of the window once a second, for up to SECONDS, until one
# passes its checks and the one taken zq_shot_hold seconds after it passes
# them too (the screen holds it); then reads the first one's words. With BEFORE (a picture of this
# run taken before the action), the action must have changed the picture
# (zq_shot_check_change). Prints the outcome; false, and zq_shot_failed
# set, when the picture fails.
#   zq_shoot NAME SECONDS [BEFORE]
# zq_shot_shared=1 in the caller's call marks a golden another run records.
zq_shoot () {
    local name=$1 seconds=$2 before=${3:-} golden taken held passed= words read_words=
    golden="$zq_shot_golden/$name.png"
    taken="$zq_shot_out/$name.png"
    held="$zq_shot_out/$name-held.png"
    zq_shot_golden_of_before=$zq_shot_golden
    [ -n "$before" ] && [ ! -e "$zq_shot_golden/$before.regions" ] && [ -n "${zq_shot_golden_before:-}" ] && zq_shot_golden_of_before=$zq_shot_golden_before
    if ! zq_shot_read_regions "$zq_shot_golden/$name.regions"; then
        zq_shot_failed=1
        return 1
    fi
    if [[ " ${ZQ_RECORD:-} " == *" $name "* ]] && [ -z "${zq_shot_shared:-}" ]; then
        zq_shot_record "$name" "$seconds" "$before"
        return
    fi
    words="$zq_shot_golden/$name.words"
    for _ in $(seq "$seconds"); do
        [ -n "${zq_shot_each:-}" ] && "$zq_shot_each"
        sleep 1
        zq_shot_take "$taken" || continue
        # The screen must hold what it is named for: the picture taken
        # zq_shot_hold seconds after one that passes passes too (a window
        # that flashes open and shut, a tag that blinks, a screen shown for
        # a frame on its way to another fails). Both are taken before
        # either is checked, so a slow machine's checking does not eat into
        # what shows for a few seconds only (a speech bubble's 3 s).
        [ -n "${zq_shot_each:-}" ] && "$zq_shot_each"
        sleep "$zq_shot_hold"
        zq_shot_take "$held" || continue
        zq_shot_check "$name" "$before" "$golden" "$taken" || continue
        if ! zq_shot_check "$name" "$before" "$golden" "$held"; then
            zq_shot_why="$name: the screen did not hold: a picture passed, the one ${zq_shot_hold} s after it did not:"$'\n'"${zq_shot_why:-$name: no picture could be taken}"
            continue
        fi
        # Its words are read in the first picture: a screen whose pixels
        # pass but whose words a blinking caret touches is taken again,
        # within the same seconds.
        if [ -e "$words" ] && ! read_words=$("$zq_shot_python" "$zq_shot_ocr" check "$taken" "$words"); then
            zq_shot_why="$name: its pixels passed, its words did not"
            continue
        fi
        passed=1
        break
    done
    if [ -z "$passed" ]; then
        printf '%s' "${zq_shot_why:-$name: no picture could be taken}"$'\n'
        echo "$name: $zq_shot_summary"
        # Its words too, for the failure's report.
        [ -e "$words" ] && [ -e "$taken" ] && "$zq_shot_python" "$zq_shot_ocr" check "$taken" "$words" || true
        zq_shot_failed=1
        return 1
    fi
    echo "$name: $zq_shot_summary"
    # What the reading reported (the known faults it met).
    [ -n "$read_words" ] && printf '%s\n' "$read_words"
    return 0
}

# Milliseconds as seconds for sleep: 1500 is 1.500.
zq_shot_ms_seconds () {
    printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000))
}

# ZQ_RECORD's picture: taken, checked for its change and words, written
# as the golden with its difference to the old one beside it.
zq_shot_record () {
    local name=$1 seconds=$2 before=$3 golden taken wait words
    golden="$zq_shot_golden/$name.png"
    taken="$zq_shot_out/$name.png"
    wait=$((seconds / 3))
    [ "$wait" -ge 1 ] || wait=1
    # Each second as the checked run does, so what it does each time (the
    # pointer resting on a character, say) is in the recorded picture too;
    # the wait goes by the clock, so that what runs each second (programs
    # started of their own) does not lengthen it (a picture taken late
    # shows a chat line fading that the checked run meets whole).
    local now end
    now=$(date +%s%N)
    end=$((now / 1000000 + wait * 1000))
    while :; do
        [ -n "${zq_shot_each:-}" ] && "$zq_shot_each"
        now=$(($(date +%s%N) / 1000000))
        [ "$now" -lt "$end" ] || break
        sleep "$(zq_shot_ms_seconds $((end - now < 1000 ? end - now : 1000)))"
    done
    if ! zq_shot_take "$taken"; then
        echo "$name: no picture could be taken to record"
        zq_shot_failed=1
        return 1
    fi
    zq_shot_why=
    zq_shot_summary=
    zq_shot_check_filled "$name" "$taken"
    zq_shot_check_change "$name" "$before" "$taken"
    words="$zq_shot_golden/$name.words"
    if [ -e "$words" ] && ! "$zq_shot_python" "$zq_shot_ocr" check "$taken" "$words"; then
        zq_shot_why+="$name: the picture does not show its words"$'\n'
    fi
    if [ -n "$zq_shot_why" ]; then
        printf '%s' "$zq_shot_why"
        echo "$name: not recorded (the picture is in $taken)"
        zq_shot_failed=1
        return 1
    fi
    {
        echo "$name.png recorded again$( [ -n "$before" ] && echo ", after $before")."
        if [ -e "$golden" ]; then
            zq_shot_check "$name" "" "$golden" "$taken" >/dev/null || true
            echo "Against the old golden: $zq_shot_summary."
            compare -metric AE -fuzz 3.2% "$golden" "$taken" "$zq_shot_golden/$name.diff.png" >/dev/null 2>&1 || true
        else
            echo "A new golden."
        fi
    } >"$zq_shot_golden/$name.diff.txt"
    cp "$taken" "$golden"
    cat "$zq_shot_golden/$name.diff.txt"
    echo "$name: recorded; look at it before committing it"
}
