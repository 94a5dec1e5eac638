#!/usr/bin/env bash
# The image benchmark in one run: the image layer under Wine (DXT1 and DXT5
# encode and decode speed and PSNR, ARGB 8888 to RGB 565 and P 8, mip
# chains), libsquish natively, and ImageMagick's DDS writer, all on the same
# generated images; then ATEX files beside DDS packed by zlib, and scaling
# beside ImageMagick's Catrom resize. --quick times a tenth of a second of
# runs where the full form times half a second, and ImageMagick twice.
set -euo pipefail
cd "$(dirname "$0")/../../../.."
quick=${1:-}
reps=5
[ "$quick" != --quick ] || reps=2

need=()
for p in libsquish-dev imagemagick; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
    apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
cmake --preset default >/dev/null
cmake --build --preset default --target img_bench img_file_bench >/dev/null

out=build/bench/img
mkdir -p "$out"
g++ -O2 -std=c++17 -o "$out/squish_bench" engine/gr/img/bench/squish_bench.cpp -lsquish

echo "== image layer (Wine) =="
(
    ZQ_BUILD=build
    source tools/wineenv.sh
    wine build/bin/img_bench.exe "Z:$(pwd)/$out" $quick
)

echo
echo "== libsquish (native) =="
"$out/squish_bench" squish

echo
echo "== ImageMagick DDS writer (native, whole command: read, encode, write) =="
printf "%-10s %-5s %12s %8s\n" image fmt "enc Mpix/s" "PSNR dB"
for name in gradient noise alpha; do
    for c in dxt1 dxt5; do
        start=$(date +%s.%N)
        for i in $(seq "$reps"); do
            /usr/bin/convert -size 512x512 -depth 8 "rgba:$out/$name.rgba" -define dds:compression=$c -define dds:mipmaps=0 "$out/$name-$c.dds"
        done
        end=$(date +%s.%N)
        /usr/bin/convert "$out/$name-$c.dds" -depth 8 "rgba:$out/$name-$c.back.rgba"
        psnr=$("$out/squish_bench" psnr "$name" "$out/$name-$c.back.rgba")
        awk -v r="$reps" -v s="$start" -v e="$end" -v n="$name" -v c="$c" -v p="$psnr" 'BEGIN { printf "%-10s %-5s %12.2f %8s\n", n, toupper(c), r * 0.262144 / (e - s), p }'
    done
done

echo
echo "== ATEX and scaling (Wine; zlib for MinGW) =="
(
    ZQ_BUILD=build
    source tools/wineenv.sh
    wine build/bin/img_file_bench.exe "Z:$(pwd)/$out" $quick
)

echo
echo "== ImageMagick Catrom resize (native, whole command: read, resize, write) =="
for size in 256x256 384x384; do
    start=$(date +%s.%N)
    for i in $(seq "$reps"); do
        /usr/bin/convert -size 512x512 -depth 8 "rgba:$out/scale.rgba" -filter Catrom -resize "$size!" "rgba:$out/scale-$size.rgba"
    done
    end=$(date +%s.%N)
    awk -v r="$reps" -v s="$start" -v e="$end" -v z="$size" 'BEGIN { printf "to %-8s %8.1f Mpix/s of the source (%.2f ms)\n", z, r * 0.262144 / (e - s), (e - s) / r * 1000 }'
done
start=$(date +%s.%N)
for i in $(seq "$reps"); do
    /usr/bin/convert -size 512x512 -depth 8 "rgba:$out/scale.rgba" "rgba:$out/scale-copy.rgba"
done
end=$(date +%s.%N)
awk -v r="$reps" -v s="$start" -v e="$end" 'BEGIN { printf "read and write alone: %.2f ms\n", (e - s) / r * 1000 }'
