#!/usr/bin/env bash
# Every benchmark in its quick form, and one table of the figures:
# benchmark, case, Zq, peer, ratio (above 1: Zq is faster; for the frame
# pass, the cost of 10,000 frames over that of 1,000; "-" where a benchmark
# has no peer). A benchmark whose peer package is missing is skipped with a
# line saying so.
#   tools/bench.sh            installs the peers, builds, runs, prints
# Installs what the benchmarks need as tools/setup.sh does (as root, or
# through sudo), builds with four jobs, and keeps each run's own output in
# build/bench/logs.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(libz-mingw-w64-dev libgcrypt-mingw-w64-dev libsquish-dev libglm-dev lame mpg123
    imagemagick libjpeg-turbo-progs python3-pil libboost-dev sox ffmpeg curl
    libmeshoptimizer-dev libpango1.0-dev libsamplerate0-dev libsoxr-dev libspeexdsp-dev librecast-dev linux-perf)
installed () {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}
missing=()
for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    echo "Installing: ${missing[*]}"
    "${as_root[@]}" apt-get update -qq || true
    # One at a time: a package the archive lacks skips its benchmark only.
    for p in "${missing[@]}"; do
        DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "$p" || echo "Could not install $p"
    done
fi
# lacking PACKAGE...: the first of them not installed, or nothing.
lacking () {
    for p in "$@"; do
        installed "$p" || { echo "$p"; return; }
    done
}

# Linked with their symbols: the world benchmark names its profile by them.
cmake --preset default -DCMAKE_EXE_LINKER_FLAGS= -DCMAKE_SHARED_LINKER_FLAGS= >/dev/null
targets=(mp3_bench gr_bench crypt_bench archive_bench frame_bench img_bench img_file_bench img_jpeg_bench
    gr_render_bench dx9_bench ovra_bench ovra_stream_bench ovra_resample_bench map_bench terrain_bench meshreduce_bench ctlmarkup_bench path_bench mdl_bench
    download_bench crappearance_bench Zq netsrv_exe dataset uipost dx9_record dx9_replay)
installed libboost-dev && targets+=(agent_bench)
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
# logged LOG COMMAND...: runs the command, its output (without carriage
# returns) into LOG; a failing run says so and the table goes on.
logged() {
    local log=$1 status=0
    shift
    "$@" 2>/dev/null | tr -d '\r' >"$log" || status=$?
    [ "$status" -eq 0 ] || echo "  exit status $status (output in $log)"
}
# skipped BENCHMARK PACKAGE: the row of a benchmark whose peer is missing.
skipped() {
    echo "Skipping $1: $2 is not installed"
    row "$1" "skipped ($2 missing)" - - -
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

# Model drawing through a back end that accepts everything: no peer.
echo "Running the model drawing"
logged "$logs/gr_render.txt" wine build/bin/gr_render_bench.exe --quick
awk '$1 ~ /^[0-9]+$/ && NF == 6 { printf "render\t%s models, frame (us)\t%s\t-\t-\n", $1, $4 }' "$logs/gr_render.txt" >>"$rows"

# The Direct3D draw batch beside a plain loop of the same draws.
echo "Running the Direct3D draw batch"
logged "$logs/dx9.txt" wine build/bin/dx9_bench.exe --quick
awk '/^back end:/ { a = $3 } /^plain loop:/ { b = $3 }
    END { printf "dx9\t2000 draws, frame (ms; peer a plain loop)\t%s\t%s\t%.2f\n", a, b, b / a }' "$logs/dx9.txt" >>"$rows"

# The map: loads and visibility sweeps, no peer.
echo "Running the map"
logged "$logs/map.txt" wine build/bin/map_bench.exe --quick
awk '/^MapCreate/ { printf "map\tMapCreate %s x %s chunks (ms)\t%s\t-\t-\n", $2, $4, $(NF - 1) }
    /^visibility/ { printf "map\tvisibility sweep, %s (ms)\t%s\t-\t-\n", $2, $(NF - 1) }' "$logs/map.txt" >>"$rows"

# Model records: creation of a cached model, effects, composites.
echo "Running the model records"
logged "$logs/model.txt" wine build/bin/mdl_bench.exe --quick
awk 'NR > 1 && NF >= 2 { value = $NF; name = $1; for (i = 2; i < NF; ++i) name = name " " $i
        printf "model\t%s (us)\t%s\t-\t-\n", name, value }' "$logs/model.txt" >>"$rows"

# Path finding beside a plain grid A* and Detour: routes and walks a
# second, and route lengths over the shortest of the three.
echo "Running the path finder"
logged "$logs/path.txt" wine build/bin/path_bench.exe --quick --export "Z:$(pwd)/$logs"
awk 'NR > 1 && NF == 9 { printf "path\t%s outlines, routes /s (peer grid A*)\t%s\t%s\t%.2f\n", $1, $5, $7, $5 / $7 }' "$logs/path.txt" >>"$rows"
if [ -z "$(lacking librecast-dev)" ]; then
    g++ -O2 -std=c++17 -I/usr/include/recastnavigation -o "$logs/path_detour_bench" engine/map/path/bench/path_detour_bench.cpp -lDetour -lRecast
    "$logs/path_detour_bench" "$logs" >"$logs/path_detour.txt"
    awk 'FNR == NR && FNR > 1 && NF == 9 { bloat[$1] = $3; find[$1] = $5; walk[$1] = $6; next }
        FNR > 1 && NF == 7 {
            printf "path\t%s outlines, bloat (ms; peer Recast build)\t%s\t%s\t%.2f\n", $1, bloat[$1], $2, $2 / bloat[$1]
            printf "path\t%s outlines, routes /s (peer Detour, native)\t%s\t%s\t%.2f\n", $1, find[$1], $3, find[$1] / $3
            printf "path\t%s outlines, walks /s (peer Detour, native)\t%s\t%s\t%.2f\n", $1, walk[$1], $4, walk[$1] / $4
            printf "path\t%s outlines, route length / shortest (peer Detour)\t%s\t%s\t%.3f\n", $1, $5, $7, $7 / $5
        }' "$logs/path.txt" "$logs/path_detour.txt" >>"$rows"
else
    row path "Detour peer skipped (librecast-dev missing)" - - -
fi

# Agent worlds beside an all-pairs loop and Boost.Geometry's R-tree.
echo "Running the agent worlds"
if [ -x build/bin/agent_bench.exe ]; then
    logged "$logs/agent.txt" wine build/bin/agent_bench.exe --quick
    awk '$1 ~ /^[0-9]+$/ && NF == 9 {
            printf "agent\t%s agents, frame (us; all pairs)\t%s\t%s\t%s\n", $1, $3, $4, $5
            printf "agent\t%s agents, frame (us; R-tree)\t%s\t%s\t%s\n", $1, $3, $6, $7
        }' "$logs/agent.txt" >>"$rows"
else
    skipped agent libboost-dev
fi

# The image layer beside libsquish (cluster fit), ImageMagick's DDS writer
# and its Catrom resize.
echo "Running the image layer"
if [ -z "$(lacking libsquish-dev imagemagick)" ]; then
    logged "$logs/img.txt" engine/gr/img/bench/run.sh --quick
    awk '/^== / { part = $2 " " $3 }
        part == "image layer" && ($2 == "DXT1" || $2 == "DXT5") && NF == 5 { zq[$1 " " $2] = $3 }
        part == "libsquish (native)" && $3 == "cluster" { sq[$1 " " $2] = $4 }
        part == "ImageMagick DDS" && ($2 == "DXT1" || $2 == "DXT5") && NF == 4 { im[$1 " " $2] = $3 }
        /^ImgScaleBicubic to/ { sub(/:$/, "", $3); sc[$3] = $4 }
        /^to [0-9]+x[0-9]+/ { ic[$2] = $3 }
        END {
            n = split("gradient noise alpha", names, " ")
            for (i = 1; i <= n; ++i)
                for (f = 1; f <= 2; ++f) {
                    k = names[i] " DXT" (f == 1 ? 1 : 5)
                    printf "img\t%s encode (Mpix/s; libsquish)\t%s\t%s\t%.2f\n", k, zq[k], sq[k], zq[k] / sq[k]
                    printf "img\t%s encode (Mpix/s; ImageMagick)\t%s\t%s\t%.2f\n", k, zq[k], im[k], zq[k] / im[k]
                }
            for (z in sc)
                printf "img\tbicubic to %s (Mpix/s; ImageMagick)\t%s\t%s\t%.2f\n", z, sc[z], ic[z], sc[z] / ic[z]
        }' "$logs/img.txt" >>"$rows"
else
    skipped img "$(lacking libsquish-dev imagemagick)"
fi

# JPEG writing beside cjpeg at the same quantisation (quality 75).
echo "Running the JPEG writer"
if [ -z "$(lacking libjpeg-turbo-progs python3-pil)" ]; then
    logged "$logs/jpeg.txt" engine/gr/img/bench/jpeg.sh --quick
    awk '/^ImgJpegWrite/ { a = $(NF - 1) } /^cjpeg -quality 75/ { b = $(NF - 1) }
        END { printf "jpeg\t1920 x 1080 write, best (ms; cjpeg -quality 75)\t%s\t%s\t%.2f\n", a, b, b / a }' "$logs/jpeg.txt" >>"$rows"
else
    skipped jpeg "$(lacking libjpeg-turbo-progs python3-pil)"
fi

# Ovra reading WAV files beside sox and ffmpeg, seconds of audio a second,
# and streaming one through the mixer beside ffmpeg.
echo "Running Ovra"
if [ -z "$(lacking sox ffmpeg curl)" ]; then
    logged "$logs/ovra.txt" Ovra/bench/run.sh --quick
    awk '$2 == "Ovra" && $3 == "disk" { zq[$1] = $4 }
        $2 == "Ovra" && $3 == "loopback" { http = $4 }
        $2 == "sox" && NF == 8 { sox[$1] = $3 }
        $2 == "ffmpeg" && NF == 8 { ff[$1] = $3 }
        $2 == "sox" && $3 == "(curl)" { soxhttp = $4 }
        $2 == "(http)" { ffhttp = $4 }
        END {
            n = split("pcm16.wav float.wav ima.wav", names, " ")
            for (i = 1; i <= n; ++i) {
                k = names[i]
                printf "ovra\t%s from disk (s/s; sox)\t%s\t%s\t%.2f\n", k, zq[k], sox[k], zq[k] / sox[k]
                printf "ovra\t%s from disk (s/s; ffmpeg)\t%s\t%s\t%.2f\n", k, zq[k], ff[k], zq[k] / ff[k]
            }
            printf "ovra\tpcm16.wav over http (s/s; sox, curl)\t%s\t%s\t%.2f\n", http, soxhttp, http / soxhttp
            printf "ovra\tpcm16.wav over http (s/s; ffmpeg)\t%s\t%s\t%.2f\n", http, ffhttp, http / ffhttp
        }' "$logs/ovra.txt" >>"$rows"
    # The streaming table: source, then Ovra, ffmpeg and ratio for wall and
    # for CPU time.
    awk '$1 == "disk" && NF == 7 || $1 == "http" && NF == 8 {
            o = NF - 6; k = $1 == "disk" ? "from disk" : "over loopback http"
            printf "ovra\tstream.wav streamed %s, wall (s/s; ffmpeg)\t%s\t%s\t%s\n", k, $(o + 1), $(o + 2), $(o + 3)
            printf "ovra\tstream.wav streamed %s, cpu (s/s; ffmpeg)\t%s\t%s\t%s\n", k, $(o + 4), $(o + 5), $(o + 6)
        }' "$logs/ovra.txt" >>"$rows"
else
    skipped ovra "$(lacking sox ffmpeg curl)"
fi

# The Ovra resampling kernels beside native resamplers, frames a CPU second.
echo "Running the Ovra resampler"
if [ -z "$(lacking libsamplerate0-dev libsoxr-dev libspeexdsp-dev)" ]; then
    logged "$logs/ovraresample.txt" Ovra/bench/resample.sh --quick
    awk '$1 == "ovra" { zq[$2 " " $3 " " $4] = $5 }
        $1 == "libsamplerate" && $2 == "linear" { lsr[$3] = $4 }
        $1 == "speexdsp" && $3 == "3" { speex[$4] = $5 }
        END {
            for (c = 1; c <= 2; ++c) {
                printf "ovra\tlinear vector, %d ch (frames/s; libsamplerate linear)\t%s\t%s\t%.2f\n", c, zq["linear vector " c], lsr[c], zq["linear vector " c] / lsr[c]
                printf "ovra\tspline plain, %d ch (frames/s; speexdsp quality 3)\t%s\t%s\t%.2f\n", c, zq["spline plain " c], speex[c], zq["spline plain " c] / speex[c]
            }
        }' "$logs/ovraresample.txt" >>"$rows"
else
    skipped ovraresample "$(lacking libsamplerate0-dev libsoxr-dev libspeexdsp-dev)"
fi

# Terrain chunks beside meshopt_simplify on the same chunks.
echo "Running the terrain"
if [ -z "$(lacking libmeshoptimizer-dev)" ]; then
    logged "$logs/terrain.txt" engine/map/terrain/bench/run.sh --quick
    awk '/window/ { key = $1 " x " $3; w[key] = $12; n[key] = $14; sub(/^\(/, "", n[key]) }
        /geometry alone/ { key = $1 " x " $3; g[key] = $7; gn[key] = $9; sub(/^\(/, "", gn[key]) }
        /meshopt_simplify/ { key = $1 " x " $3; m[key] = $(NF - 3); order[++count] = key }
        END {
            for (i = 1; i <= count; ++i) {
                k = order[i]; a = w[k] / n[k]
                printf "terrain\t%s chunks, build (ms a chunk; meshopt)\t%.2f\t%s\t%.2f\n", k, a, m[k], m[k] / a
                if (gn[k]) {
                    a = g[k] / gn[k]
                    printf "terrain\t%s chunks, geometry alone (ms a chunk; meshopt)\t%.2f\t%s\t%.2f\n", k, a, m[k], m[k] / a
                }
            }
        }' "$logs/terrain.txt" >>"$rows"
else
    skipped terrain libmeshoptimizer-dev
fi

# The mesh simplifier beside meshopt_simplify at the same index counts.
echo "Running the mesh simplifier"
if [ -z "$(lacking libmeshoptimizer-dev)" ]; then
    logged "$logs/meshreduce.txt" engine/services/meshreduce/bench/run.sh --quick
    awk '/^== beside/ { on = 1; next } on && NF >= 10 && $2 ~ /^[0-9]+$/ {
            printf "mesh\t%s %s (ms; meshopt)\t%s\t%s\t%s\n", $1, $3, $4, $5, $10
        }' "$logs/meshreduce.txt" >>"$rows"
else
    skipped mesh libmeshoptimizer-dev
fi

# The markup layout beside Pango, microseconds a layout.
echo "Running the markup layout"
if [ -z "$(lacking libpango1.0-dev)" ]; then
    logged "$logs/markup.txt" engine/controls/bench/run.sh --quick
    awk '$1 == "zq" { zq[$2] = $4; order[++count] = $2 } $1 == "pango" { pg[$2] = $4 }
        END {
            for (i = 1; i <= count; ++i) {
                k = order[i]
                printf "markup\t%s chars (us; Pango)\t%s\t%s\t%.2f\n", k, zq[k], pg[k], pg[k] / zq[k]
            }
        }' "$logs/markup.txt" >>"$rows"
else
    skipped markup libpango1.0-dev
fi

# The downloader fetching 1,000 files of 16 KiB and 10 of 4 MiB from the
# loopback file server into the archive, beside curl fetching the same
# files from python3's http.server over 127.0.0.1 (one curl, one
# connection reused, to files on disk). MiB/s.
echo "Running the downloader"
if [ -z "$(lacking curl)" ] && command -v python3 >/dev/null; then
    dldir=build/bench/download
    rm -rf "$dldir"
    mkdir -p "$dldir"
    ZQ_DOWNLOAD_BENCH_DIR=$(winepath -w "$dldir")
    export ZQ_DOWNLOAD_BENCH_DIR
    logged "$logs/download.txt" wine build/bin/download_bench.exe
    unset ZQ_DOWNLOAD_BENCH_DIR
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    python3 -m http.server "$port" --bind 127.0.0.1 --directory "$dldir" >/dev/null 2>&1 &
    http_pid=$!
    for _ in $(seq 300); do
        curl -s -o /dev/null "http://127.0.0.1:$port/" && break
        sleep 0.1
    done
    if ! curl -s -o /dev/null "http://127.0.0.1:$port/"; then
        echo "python3's http.server did not answer within 30 s"
        kill "$http_pid" 2>/dev/null || true
        exit 1
    fi
    mkdir -p "$dldir/curl"
    # curl_rate FIRST COUNT BYTES: MiB/s of fetching the files.
    curl_rate() {
        local config=$dldir/curl.cfg start end
        : >"$config"
        for i in $(seq 0 $(($2 - 1))); do
            printf 'url = "http://127.0.0.1:%s/%08x"
output = "%s/curl/%08x"
' "$port" $(($1 + i)) "$dldir" $(($1 + i)) >>"$config"
        done
        start=$(date +%s.%N)
        curl -s -K "$config"
        end=$(date +%s.%N)
        awk -v s="$start" -v e="$end" -v n="$2" -v b="$3" 'BEGIN { printf "%.1f", n * b / 1048576 / (e - s) }'
    }
    small=$(curl_rate $((0x100000)) 1000 16384)
    large=$(curl_rate $((0x200000)) 10 4194304)
    kill "$http_pid" 2>/dev/null || true
    wait "$http_pid" 2>/dev/null || true
    awk -v small="$small" -v large="$large" '$1 == "1000x16KiB" { peer = small } $1 == "10x4MiB" { peer = large }
        ($1 == "1000x16KiB" || $1 == "10x4MiB") && NF == 6 {
            printf "download\t%s into the archive (MiB/s; curl, http.server)\t%s\t%s\t%.2f\n", $1, $6, peer, $6 / peer
        }' "$logs/download.txt" >>"$rows"
    rm -rf "$dldir"
else
    skipped download curl
fi

# The creation screens' appearance state: a frame's cost and allocations,
# steady and while a change rebuilds the picker's cells. No peer.
echo "Running the appearance state"
logged "$logs/crappearance.txt" wine build/bin/crappearance_bench.exe
awk 'NF >= 4 && $(NF - 2) ~ /^[0-9]+$/ && $(NF - 1) ~ /^[0-9.]+$/ {
        name = $1; for (i = 2; i <= NF - 3; ++i) name = name " " $i
        printf "create\tappearance, %s, frame (ms)\t%s\t-\t-\n", name, $(NF - 1)
        printf "create\tappearance, %s, allocations a frame\t%s\t-\t-\n", name, $NF
    }' "$logs/crappearance.txt" >>"$rows"

# A static login screen: the drawing threads' CPU time a frame at -fps 10
# and the Direct3D calls a frame. No peer.
echo "Running the static login screen"
logged "$logs/loginframe.txt" zq/ui/bench/loginframe.sh build/bin "$(pwd)/build/bench/loginframe"
awk '/^drawing threads:/ { printf "login\tstatic screen, drawing threads a frame (ms, -fps 10)\t%s\t-\t-\n", $3 }
    /^frame ms wined3d_cs/ { printf "login\tstatic screen, wined3d_cs a frame (ms, -fps 10)\t%s\t-\t-\n", $NF }
    /^Direct3D calls a frame:/ { sub(/\)$/, "", $NF); printf "login\tstatic screen, Direct3D calls a frame\t%s\t-\t-\n", $5
        printf "login\tstatic screen, draws a frame\t%s\t-\t-\n", $NF }' "$logs/loginframe.txt" >>"$rows"

# The world: the game view with 1, 50 and 200 agents walking, frames a
# second and frame time, the program's own threads' CPU time a frame apart
# from the drawing threads', that time split by a profile into the
# program's own code and Wine's Direct3D on its threads, and a steady
# frame's allocations; beside the same frames drawn by a bare loop (the
# frames recorded from the program and replayed, the program's frames a
# second over the replay's).
echo "Running the world"
logged "$logs/worldframe.txt" zq/ui/bench/worldframe.sh build/bin "$(pwd)/build/bench/worldframe"
awk '/^agents [0-9]+:/ { n = $2; sub(/:$/, "", n)
        printf "world\t%s agents walking, frames a second\t%s\t-\t-\n", n, $3
        printf "world\t%s agents walking, frame time (ms)\t%s\t-\t-\n", n, $5
        printf "world\t%s agents walking, own threads a frame (ms)\t%s\t-\t-\n", n, $11
        printf "world\t%s agents walking, drawing threads a frame (ms)\t%s\t-\t-\n", n, $17 }
    /^own threads, ms a frame:/ { code = $0; sub(/.*the program.s code /, "", code); sub(/[,)].*/, "", code)
        d3d = $0; sub(/.*Wine.s Direct3D /, "", d3d); sub(/[,)].*/, "", d3d)
        printf "world\t200 agents, own threads: the program'"'"'s code a frame (ms)\t%s\t-\t-\n", code
        printf "world\t200 agents, own threads: Wine'"'"'s Direct3D a frame (ms)\t%s\t-\t-\n", d3d }
    /^allocations a frame:/ { printf "world\t50 agents walking, allocations a frame\t%s\t-\t-\n", $4 }
    /^replay with [0-9]+ agents:/ { r = $5; f = $9; q = $12; sub(/,$/, "", f); sub(/,$/, "", q)
        printf "world\t%s agents walking, frames a second (peer the bare replay)\t%s\t%s\t%s\n", $3, f, r, q }' "$logs/worldframe.txt" >>"$rows"

echo
echo "Load average: $load (before the runs), $(nproc) processors"
printf '%-8s %-50s %12s %12s %7s\n' benchmark case Zq peer ratio
awk -F'\t' '{ printf "%-8s %-50s %12s %12s %7s\n", $1, $2, $3, $4, $5 }' "$rows"
