#!/usr/bin/env bash
# Times reading WAV files through the Ovra library under Wine beside the
# system's sox and ffmpeg on the same files (a minute of 44.1 kHz stereo as
# 16-bit PCM, 32-bit float and IMA ADPCM), and the first of them over a
# loopback HTTP server (the benchmark's own for Ovra, python's for ffmpeg
# and for sox through curl).
# Then the streaming figures of Ovra/bench/stream.sh.
#   Ovra/bench/run.sh [--quick]
# --quick: one round of a third of a second for each figure rather than the
# best of three of a second.
set -euo pipefail
cd "$(dirname "$0")/../.."
quick=${1:-}
rounds=3 seconds=1.0
[ "$quick" != --quick ] || rounds=1 seconds=0.3

cmake --preset default >/dev/null
cmake --build --preset default -j4 --target ovra_bench
ZQ_BUILD=build
source tools/wineenv.sh

dir=build/ovrabench
mkdir -p "$dir"
sox -n -r 44100 -c 2 -b 16 -e signed "$dir/pcm16.wav" synth 60 sine 200-4000 sine 300-3000 vol 0.5
sox "$dir/pcm16.wav" -e floating-point -b 32 "$dir/float.wav"
sox "$dir/pcm16.wav" -e ima-adpcm "$dir/ima.wav"
files=(pcm16 float ima)
args=()
for f in "${files[@]}"; do
    args+=("Z:$(cd "$dir" && pwd)/$f.wav")
done
wine build/bin/ovra_bench.exe $quick "${args[@]}"

# Runs a command until $seconds have passed, the best of $rounds such runs;
# prints seconds of audio (60 per run) per second.
rate () {
    local best=0
    for round in $(seq "$rounds"); do
        local runs=0 start now
        start=$(date +%s.%N)
        while :; do
            "$@" >/dev/null 2>&1
            runs=$((runs + 1))
            now=$(date +%s.%N)
            awk -v t="$seconds" -v s="$start" -v n="$now" 'BEGIN { exit !(n - s >= t) }' && break
        done
        best=$(awk -v b="$best" -v r="$runs" -v s="$start" -v n="$now" 'BEGIN { v = r * 60 / (n - s); print (v > b ? v : b) }')
    done
    echo "$best"
}
for f in "${files[@]}"; do
    printf "%-20s sox            %10.1f s of audio per second\n" "$f.wav" "$(rate sox "$dir/$f.wav" -t null -)"
    if command -v ffmpeg >/dev/null; then
        printf "%-20s ffmpeg         %10.1f s of audio per second\n" "$f.wav" "$(rate ffmpeg -v quiet -nostdin -i "$dir/$f.wav" -f null -)"
    fi
done
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$dir" >/dev/null 2>&1 &
server=$!
trap 'kill $server' EXIT
for i in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done
url="http://127.0.0.1:$port/pcm16.wav"
sox_url () { curl -s "$url" | sox -t wav - -t null -; }
printf "%-20s sox (curl)     %10.1f s of audio per second\n" "pcm16.wav" "$(rate sox_url)"
if command -v ffmpeg >/dev/null; then
    printf "%-20s ffmpeg         %10.1f s of audio per second\n" "pcm16.wav (http)" "$(rate ffmpeg -v quiet -nostdin -i "$url" -f null -)"
fi

# Stream sounds playing the same kind of file through the mixer.
Ovra/bench/stream.sh $quick
