#!/usr/bin/env bash
# The JPEG benchmark in one run: the image layer's writer (GDI+ under Wine)
# and libjpeg-turbo's cjpeg -quality 95 (native) on the same generated
# 1920 x 1080 picture; time, size, and each file's PSNR against the source
# decoded by Pillow. --quick: cjpeg's best of two runs rather than five.
set -euo pipefail
cd "$(dirname "$0")/../../../.."
reps=5
[ "${1:-}" != --quick ] || reps=2

need=()
for p in libjpeg-turbo-progs python3-pil; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
    apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
cmake --preset default >/dev/null
cmake --build --preset default --target img_jpeg_bench >/dev/null

out=build/bench/img
mkdir -p "$out"
(
    ZQ_BUILD=build
    source tools/wineenv.sh
    wine build/bin/img_jpeg_bench.exe "Z:$(pwd)/$out"
)

# cjpeg: the best of $reps runs (each a whole command: read the PPM, encode,
# write), at quality 95 and, for reference, at 75.
for q in 95 75; do
    best=
    for i in $(seq "$reps"); do
        start=$(date +%s%N)
        cjpeg -quality "$q" -outfile "$out/jpeg_bench_cjpeg$q.jpg" "$out/jpeg_bench.ppm"
        end=$(date +%s%N)
        t=$(((end - start) / 1000))
        if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    done
    awk -v t="$best" -v q="$q" -v n="$(stat -c %s "$out/jpeg_bench_cjpeg$q.jpg")" 'BEGIN { printf "%-34s %10s %10.1f %10u\n", "cjpeg -quality " q " (native)", "-", t / 1000, n }'
done

/usr/bin/python3 - "$out" <<'PY'
import math
import sys
from PIL import Image

d = sys.argv[1]
src = Image.open(f"{d}/jpeg_bench.ppm").convert("RGB").tobytes()
for name in ("jpeg_bench.jpg", "jpeg_bench_cjpeg95.jpg", "jpeg_bench_cjpeg75.jpg"):
    im = Image.open(f"{d}/{name}")
    dec = im.convert("RGB").tobytes()
    se = sum((a - b) * (a - b) for a, b in zip(src, dec))
    psnr = 10 * math.log10(255 * 255 * len(src) / se)
    print(f"{name:24} PSNR {psnr:6.2f} dB, luminance table starts {im.quantization[0][:4]}")
PY
