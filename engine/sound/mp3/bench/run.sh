#!/usr/bin/env bash
# Times the layer III decoder under Wine, per kernel variant, beside the
# system's mpg123 (its default and generic decoders) on the same files: a
# minute of 44.1 kHz stereo at 128 and 320 kbit/s, mono, and 22.05 kHz.
#   engine/sound/mp3/bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/../../../.."

cmake --preset default >/dev/null
cmake --build build -j4 --target mp3_bench
ZQ_BUILD=build
source tools/wineenv.sh

dir=build/mp3bench
mkdir -p "$dir"
wine build/bin/mp3_bench.exe --signals "Z:$(cd "$dir" && pwd)"
lame -t --quiet -b 128 "$dir/stereo44.wav" "$dir/stereo44_128.mp3"
lame -t --quiet -b 320 "$dir/stereo44.wav" "$dir/stereo44_320.mp3"
lame -t --quiet -b 64 -m m "$dir/mono44.wav" "$dir/mono44_64.mp3"
lame -t --quiet -b 64 --resample 22.05 "$dir/stereo22.wav" "$dir/stereo22_64.mp3"

files=(stereo44_128 stereo44_320 mono44_64 stereo22_64)
args=()
for f in "${files[@]}"; do
    args+=("Z:$(cd "$dir" && pwd)/$f.mp3")
done
wine build/bin/mp3_bench.exe "${args[@]}"

# mpg123 -t decodes without output; a minute of audio per file, repeated
# until a second has passed, the best of three such runs.
for f in "${files[@]}"; do
    for cpu in default generic; do
        opt=()
        [ "$cpu" = default ] || opt=(--cpu "$cpu")
        best=0
        for round in 1 2 3; do
            runs=0
            start=$(date +%s.%N)
            while :; do
                mpg123 -q -t "${opt[@]}" "$dir/$f.mp3"
                runs=$((runs + 1))
                now=$(date +%s.%N)
                awk -v s="$start" -v n="$now" 'BEGIN { exit !(n - s >= 1.0) }' && break
            done
            best=$(awk -v b="$best" -v r="$runs" -v s="$start" -v n="$now" 'BEGIN { v = r * 60 / (n - s); print (v > b ? v : b) }')
        done
        printf "%-16s mpg123 %-7s %8.1f s of audio per second\n" "$f.mp3" "$cpu" "$best"
    done
done
