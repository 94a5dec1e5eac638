#!/usr/bin/env bash
# Makes the local data set in a folder: the dataset tool (under Wine)
# writes every file but the sounds, and the sounds' signals, which the
# system's lame encodes to MP3 files named by their ids. Without lame the
# sounds are left out, said so, and maps.txt does not list them.
#   mkdataset.sh DATASET_EXE FOLDER
# Runs natively; Wine must be set up (tools/wineenv.sh).
set -euo pipefail

exe=$1
out=$2
command -v wine >/dev/null || { echo "mkdataset.sh: wine is not installed" >&2; exit 1; }
start=$(date +%s.%N)
mkdir -p "$out"
wine "$exe" "$(winepath -w "$out")"
signals="$out/signals"
if command -v lame >/dev/null; then
    while read -r id options; do
        [ -n "$id" ] || continue
        # shellcheck disable=SC2086
        lame -t --quiet $options "$signals/$id.wav" "$out/$id"
    done < <(tr -d '\r' <"$signals/signals.txt")
else
    echo "mkdataset.sh: lame is not installed (tools/setup.sh): the data set has no sounds" >&2
    while read -r id _; do
        [ -n "$id" ] || continue
        sed -i -E "s/ $((16#$id))( |\$)/\\1/g" "$out/maps.txt"
    done < <(tr -d '\r' <"$signals/signals.txt")
fi
rm -rf "$signals"
end=$(date +%s.%N)
echo "mkdataset.sh: the data set in $out took $(awk "BEGIN { printf \"%.1f\", $end - $start }") s"
