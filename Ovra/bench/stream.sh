#!/usr/bin/env bash
# Seconds of audio streamed per second: five minutes of 48 kHz 16-bit
# stereo (made by sox) played as an Ovra stream through the non-real-time
# output under Wine, from the WAV file and from the benchmark's own
# loopback HTTP server, beside ffmpeg reading the same file and the same
# address (ffmpeg -i SOURCE -f null -). Each figure is the best of three
# runs (one with --quick), against wall and against CPU time; ffmpeg's are
# its own -benchmark times (the reading and decoding, without its start-up
# and the opening of its input). The ratio is Ovra's over ffmpeg's (above
# 1: Ovra is faster).
#   Ovra/bench/stream.sh [--quick]
set -euo pipefail
cd "$(dirname "$0")/../.."
quick=${1:-}
rounds=3
[ "$quick" != --quick ] || rounds=1

cmake --preset default >/dev/null
cmake --build build -j3 --target ovra_stream_bench >/dev/null
ZQ_BUILD=build
source tools/wineenv.sh

dir=build/ovrabench
mkdir -p "$dir"
wav=$dir/stream.wav
sox -n -r 48000 -c 2 -b 16 -e signed "$wav" synth 300 sine 200-4000 sine 300-3000 vol 0.5
seconds=$(soxi -D "$wav")
file="Z:$(cd "$dir" && pwd)/stream.wav"

# The server runs in a Wine process of its own until asked for /quit.
portfile=$dir/stream.port
: >"$portfile"
wine build/bin/ovra_stream_bench.exe --serve "$file" >"$portfile" 2>&1 &
server=$!
port=
for i in $(seq 100); do
    port=$(tr -d '\r' <"$portfile" | awk '$1 == "port" { print $2 }')
    [ -z "$port" ] || break
    sleep 0.1
done
[ -n "$port" ] || { echo "the loopback server did not start" >&2; kill "$server"; exit 1; }
url="http://127.0.0.1:$port/stream.wav"
trap 'curl -s -o /dev/null "http://127.0.0.1:$port/quit" || true; wait "$server" || true' EXIT

# A source that fails prints "failed" and the table goes on.
ovra=$(wine build/bin/ovra_stream_bench.exe $quick "$file" "$url" | tr -d '\r' || true)

# ffmpeg SOURCE: the best wall and CPU rates of $rounds runs.
ffmpeg_rate () {
    local best_wall=0 best_cpu=0 user system real
    for round in $(seq "$rounds"); do
        read -r user system real < <(ffmpeg -hide_banner -nostdin -benchmark -i "$1" -f null - 2>&1 |
            sed -nE 's/^bench: utime=([0-9.]+)s stime=([0-9.]+)s rtime=([0-9.]+)s.*/\1 \2 \3/p' | tail -1)
        read -r best_wall best_cpu < <(awk -v s="$seconds" -v u="$user" -v k="$system" -v r="$real" -v w="$best_wall" -v c="$best_cpu" 'BEGIN {
            cpu = u + k; if (cpu < 0.001) cpu = 0.001
            if (r < 0.001) r = 0.001
            print (s / r > w ? s / r : w), (s / cpu > c ? s / cpu : c) }')
    done
    echo "$best_wall $best_cpu"
}
ff_disk_wall=- ff_disk_cpu=- ff_http_wall=- ff_http_cpu=-
if command -v ffmpeg >/dev/null; then
    read -r ff_disk_wall ff_disk_cpu < <(ffmpeg_rate "$wav")
    read -r ff_http_wall ff_http_cpu < <(ffmpeg_rate "$url")
else
    echo "ffmpeg is not installed: Ovra's figures alone"
fi

printf "%-18s %14s %14s %7s %14s %14s %7s\n" "stream.wav" "Ovra wall s/s" "ffmpeg wall" "ratio" "Ovra cpu s/s" "ffmpeg cpu" "ratio"
# A row: the source, then Ovra, ffmpeg and their ratio for wall and for
# CPU time ("-" where a figure is missing).
echo "$ovra" | awk -v fdw="$ff_disk_wall" -v fdc="$ff_disk_cpu" -v fhw="$ff_http_wall" -v fhc="$ff_http_cpu" '
    function ratio(a, b) { return (a == "failed" || b == "-") ? "-" : sprintf("%.2f", a / b) }
    function figure(a) { return (a == "failed" || a == "-") ? a : sprintf("%.1f", a) }
    NR == 1 { next }
    {
        if ($1 ~ /^http:/) { name = "http (loopback)"; fw = fhw; fc = fhc } else { name = "disk"; fw = fdw; fc = fdc }
        printf "%-18s %14s %14s %7s %14s %14s %7s\n", name, figure($2), figure(fw), ratio($2, fw), figure($3), figure(fc), ratio($3, fc)
    }'
