#!/usr/bin/env bash
# Every benchmark that has a peer, in its quick form, and one table of the
# figures: benchmark, case, Zq, peer, ratio (above 1: Zq is faster; for the
# frame pass, the cost of 10,000 frames over that of 1,000).
#   tools/bench.sh            installs the peers, builds, runs, prints
# Installs what the benchmarks need as tools/setup.sh does (as root, or
# through sudo), builds with four jobs, and keeps each run's own output in
# build/bench/logs.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(libz-mingw-w64-dev libgcrypt-mingw-w64-dev libsquish-dev libglm-dev lame mpg123)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    echo "Installing: ${missing[*]}"
    "${as_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake --preset default >/dev/null
targets=(mp3_bench gr_bench crypt_bench archive_bench frame_bench)
echo "Building ${targets[*]}"
cmake --build build -j4 --target "${targets[@]}" >/dev/null

logs=build/bench/logs
mkdir -p "$logs"
ZQ_BUILD=build
source tools/wineenv.sh
load=$(cut -d' ' -f1-3 /proc/loadavg)

rows=$logs/rows.txt
: >"$rows"
# row BENCHMARK CASE ZQ PEER RATIO
row() {
    printf '%s\t%s\t%s\t%s\t%s\n' "$@" >>"$rows"
}

# Layer III decoding beside mpg123 -t (generic decoder for the plain
# kernel, default decoder for SSE), a minute of audio per file.
echo "Running the Layer III decoder"
mp3dir=build/mp3bench
mkdir -p "$mp3dir"
wine build/bin/mp3_bench.exe --signals "Z:$(cd "$mp3dir" && pwd)"
lame -t --quiet -b 128 "$mp3dir/stereo44.wav" "$mp3dir/stereo44_128.mp3"
lame -t --quiet -b 320 "$mp3dir/stereo44.wav" "$mp3dir/stereo44_320.mp3"
lame -t --quiet -b 64 -m m "$mp3dir/mono44.wav" "$mp3dir/mono44_64.mp3"
lame -t --quiet -b 64 --resample 22.05 "$mp3dir/stereo22.wav" "$mp3dir/stereo22_64.mp3"
mp3files=(stereo44_128 stereo44_320 mono44_64 stereo22_64)
args=()
for f in "${mp3files[@]}"; do
    args+=("Z:$(cd "$mp3dir" && pwd)/$f.mp3")
done
wine build/bin/mp3_bench.exe --quick "${args[@]}" | tr -d '\r' >"$logs/mp3.txt"
# mpg123: runs of the file until a third of a second has passed.
mpg123_rate() {
    local runs=0 start now
    start=$(date +%s.%N)
    while :; do
        mpg123 -q -t "$@"
        runs=$((runs + 1))
        now=$(date +%s.%N)
        awk -v s="$start" -v n="$now" 'BEGIN { exit !(n - s >= 0.3) }' && break
    done
    awk -v r="$runs" -v s="$start" -v n="$now" 'BEGIN { printf "%.1f", r * 60 / (n - s) }'
}
for f in "${mp3files[@]}"; do
    generic=$(mpg123_rate --cpu generic "$mp3dir/$f.mp3")
    default=$(mpg123_rate "$mp3dir/$f.mp3")
    plain=$(awk -v f="$f.mp3" '$1 == f && $3 == "plain" { print $4 }' "$logs/mp3.txt")
    sse=$(awk -v f="$f.mp3" '$1 == f && $3 == "sse" { print $4 }' "$logs/mp3.txt")
    row mp3 "$f plain / mpg123 generic" "$plain" "$generic" "$(awk -v a="$plain" -v b="$generic" 'BEGIN { printf "%.2f", a / b }')"
    row mp3 "$f sse / mpg123 default" "$sse" "$default" "$(awk -v a="$sse" -v b="$default" 'BEGIN { printf "%.2f", a / b }')"
done

# The graphics core beside glm: the rows up to the first blank line.
echo "Running the graphics core"
wine build/bin/gr_bench.exe --quick | tr -d '\r' >"$logs/gr.txt"
awk 'NR > 1 && NF == 0 { exit } NR > 1 && NF >= 4 && $NF ~ /x$/ {
        ratio = $NF; sub(/x$/, "", ratio); theirs = $(NF - 1); ours = $(NF - 2)
        name = $1; for (i = 2; i <= NF - 3; ++i) name = name " " $i
        printf "gr\t%s (per s)\t%s\t%s\t%s\n", name, ours, theirs, ratio
    }' "$logs/gr.txt" >>"$rows"

# Hashes and ciphers beside libgcrypt: name, Zq, libgcrypt, ratio, unit.
echo "Running the hashes and ciphers"
if [ -x build/bin/crypt_bench.exe ]; then
    wine build/bin/crypt_bench.exe --quick | tr -d '\r' >"$logs/crypt.txt"
    awk 'NR > 1 && NF >= 5 && $(NF - 1) ~ /^[0-9.]+$/ {
            name = $1; for (i = 2; i <= NF - 4; ++i) name = name " " $i
            printf "crypt\t%s (%s)\t%s\t%s\t%s\n", name, $NF, $(NF - 3), $(NF - 2), $(NF - 1)
        }' "$logs/crypt.txt" >>"$rows"
else
    row crypt "not built (libgcrypt for MinGW missing)" - - -
fi

# The coder beside zlib, pack and expand speed of each input.
echo "Running the coder and the archive"
if [ -x build/bin/archive_bench.exe ]; then
    wine build/bin/archive_bench.exe --quick | tr -d '\r' >"$logs/archive.txt"
    awk -F'|' 'NF == 4 && $1 !~ /input/ {
            split($1, a, " "); split($2, c, " "); split($3, z, " "); split($4, r, " ")
            if (c[3] == "" || z[3] == "") next
            printf "archive\t%s pack (MB/s)\t%s\t%s\t%s\n", a[1], c[3], z[3], r[1]
            printf "archive\t%s expand (MB/s)\t%s\t%s\t%s\n", a[1], c[4], z[4], r[2]
        }' "$logs/archive.txt" >>"$rows"
else
    row archive "not built (zlib for MinGW missing)" - - -
fi

# The unchanged frame pass: 10,000 frames beside 1,000.
echo "Running the frame pass"
wine build/bin/frame_bench.exe --quick | tr -d '\r' >"$logs/frame.txt"
awk '$1 == 1000 { a = $2 } $1 == 10000 { b = $2 }
    END { printf "frame\tunchanged pass, 10,000 / 1,000 frames (us)\t%s\t%s\t%.2f\n", b, a, b / a }' "$logs/frame.txt" >>"$rows"

echo
echo "Load average: $load (before the runs), $(nproc) processors"
printf '%-8s %-44s %12s %12s %7s\n' benchmark case Zq peer ratio
awk -F'\t' '{ printf "%-8s %-44s %12s %12s %7s\n", $1, $2, $3, $4, $5 }' "$rows"
