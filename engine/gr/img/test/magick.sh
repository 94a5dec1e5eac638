#!/usr/bin/env bash
# Writes DDS files with ImageMagick's DXT writer and ImageMagick's own
# decoding of each (raw RGBA) into the folder given, for the image tests to
# decode the same blocks. Without ImageMagick it writes nothing and the
# tests that need the files skip.
set -euo pipefail
out=$1
mkdir -p "$out"
rm -f "$out"/*.dds "$out"/*.rgba
convert=/usr/bin/convert
[ -x "$convert" ] || { echo "ImageMagick is not installed: no DDS fixtures"; exit 0; }

images=(
    "gradient:-size 64x64 gradient:red-blue"
    "noise:-size 64x64 xc: +noise Random"
    "alpha:-size 64x64 gradient:white-black -alpha copy -fill #3080c0 -colorize 100"
    "cutout:-size 64x64 pattern:checkerboard -alpha set -channel A -fx j<32?1:0 +channel"
    "plasma:-seed 7 -size 64x64 plasma:fractal -alpha set -channel A -fx i/w +channel"
)
for item in "${images[@]}"; do
    name=${item%%:*}
    args=${item#*:}
    for c in dxt1 dxt3 dxt5; do
        # shellcheck disable=SC2086
        "$convert" $args -define dds:compression=$c -define dds:mipmaps=0 "$out/$name-$c.dds"
        "$convert" "$out/$name-$c.dds" -depth 8 "rgba:$out/$name-$c.rgba"
    done
done
ls "$out" | wc -l
