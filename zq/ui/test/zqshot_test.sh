#!/usr/bin/env bash
# The picture checks of zqshot.sh on pictures made from the log-in form's
# (ocr/form.png): a picture like its golden passes; a label painted out
# fails its region though the whole picture passes; a step that changed
# nothing fails its changed region; a picture without its regions, or with
# a malformed entry, fails; a known fault passes until ZQ_KNOWN_FAULTS=1;
# a region that must be filled fails blank, though its golden is; a
# screen that shows its picture for a moment only (a window flashing open,
# a label blinking) fails.
#   zqshot_test.sh OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/zqshot.sh"
out=$1
rm -rf "$out"
mkdir -p "$out/golden" "$out/taken"
zq_shot_golden=$out/golden
zq_shot_out=$out/taken
zq_shot_limit=2000
failures=0

# The form, the form with its "Password" label painted out (some 150
# pixels), and the empty panel as the picture before the form came.
form=$here/ocr/form.png
convert "$form" -fill 'rgb(24,33,53)' -draw 'rectangle 18,82 80,98' "$out/no_label.png"
convert "$form" -fill 'rgb(24,33,53)' -draw 'rectangle 10,10 305,370' "$out/empty.png"
cp "$form" "$out/golden/form.png"
cat >"$out/golden/form.regions" <<'EOF'
# The log-in form: its password label, and the form the step opened.
region 62x16+18+82 4 the password label
changed 296x360+10+10 300 5000 the form's labels and boxes
EOF

# check NAME PICTURE BEFORE: zq_shot_check's verdict on the picture.
check () {
    zq_shot_read_regions "$out/golden/$1.regions" || return 1
    cp "$3" "$out/taken/before.png"
    zq_shot_check "$1" before "$out/golden/$1.png" "$2"
}
expect () {
    local want=$1 what=$2
    shift 2
    if "$@" >"$out/said.txt" 2>&1; then got=pass; else got=fail; fi
    if [ "$got" != "$want" ]; then
        echo "$what: expected $want, got $got"
        cat "$out/said.txt"
        echo "$zq_shot_why"
        failures=1
    fi
}
expect pass "the form as its golden" check form "$form" "$out/empty.png"
expect fail "the form without its password label" check form "$out/no_label.png" "$out/empty.png"
# The whole picture alone would have passed it.
off=$(zq_shot_differing "$form" "$out/no_label.png")
[ "$off" -gt 0 ] && [ "$off" -le "$zq_shot_limit" ] || { echo "the label's pixels ($off) are not within the whole picture's allowance"; failures=1; }
expect fail "a step that changed nothing" check form "$form" "$form"
expect fail "a picture without its regions" zq_shot_read_regions "$out/golden/none.regions"
for bad in "region 62x16+18 4 the label" "region 62x16+18+82 many the label" "changed 62x16+18+82 4 the label" "area 62x16+18+82 4 the label" "region 62x16+18+82 4" "known changed 62x16+18+82 4 5 the label" "filled 62x16+18+82 the label" "known region 62x16+18+82 4 the label | why"; do
    echo "$bad" >"$out/golden/bad.regions"
    expect fail "the entry \"$bad\"" zq_shot_read_regions "$out/golden/bad.regions"
done
# A known fault: the change is reported, not failed, until turned on.
sed 's/^changed /known changed /; s/the form.s labels and boxes$/the form'"'"'s labels and boxes | the form does not open/' "$out/golden/form.regions" >"$out/golden/known.regions"
cp "$form" "$out/golden/known.png"
expect pass "a known fault" check known "$form" "$form"
ZQ_KNOWN_FAULTS=1 expect fail "a known fault turned on" check known "$form" "$form"
# A filled region must show something: the form's boxes do, the empty panel
# (which a golden recorded blank would match) does not.
# (The golden is the empty panel: the whole picture is let off.)
cat >"$out/golden/filled.regions" <<'EOF2'
whole 480000
filled 296x360+10+10 2000 the form's labels and boxes
EOF2
cp "$out/empty.png" "$out/golden/filled.png"
# alone NAME PICTURE: zq_shot_check's verdict on a picture of no step.
alone () {
    zq_shot_read_regions "$out/golden/$1.regions" || return 1
    zq_shot_check "$1" "" "$out/golden/$1.png" "$2"
}
expect pass "a filled region that shows the form" alone filled "$form"
expect fail "a filled region left blank, as its golden is" alone filled "$out/empty.png"
sed 's/^filled \(.*\)$/known filled \1 | the form does not show/' "$out/golden/filled.regions" >"$out/golden/known_filled.regions"
cp "$out/empty.png" "$out/golden/known_filled.png"
expect pass "a blank region, a known fault" alone known_filled "$out/empty.png"
ZQ_KNOWN_FAULTS=1 expect fail "a blank region, a known fault turned on" alone known_filled "$out/empty.png"

# The screen must hold what it is named for: zq_shoot over a display that
# shows the pictures of SHOTS in turn, the last one from then on.
shots=()
shown=0
zq_shot_take () {
    local i=$shown
    [ "$i" -lt ${#shots[@]} ] || i=$((${#shots[@]} - 1))
    cp "${shots[$i]}" "$1"
    shown=$((shown + 1))
}
shoot () {
    shown=0
    shots=("$@")
    cp "$out/empty.png" "$out/taken/before.png"
    zq_shoot form 3 before
}
expect pass "a screen that shows the form and holds it" shoot "$out/empty.png" "$form"
expect fail "a form that flashes open and shut" shoot "$form" "$out/empty.png"
expect fail "a form whose label blinks" shoot "$form" "$out/no_label.png" "$form" "$out/no_label.png" "$form" "$out/no_label.png"
expect pass "a form that flashed, then held" shoot "$form" "$out/empty.png" "$form"
zq_shot_failed=0
[ "$failures" = 0 ] && echo "the picture checks pass and fail as they must"
exit "$failures"
