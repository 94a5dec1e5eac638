#!/usr/bin/env bash
# Decodes the JPEG file that the image tests wrote with the platform's
# encoder (under Wine) with Pillow, natively, and compares it with the
# source pixels the tests wrote beside it: the file must be a baseline JPEG
# of the source's size within a PSNR floor. Installs Pillow when missing.
set -euo pipefail
dir=$1
python=/usr/bin/python3
if ! "$python" -c 'import PIL' 2>/dev/null; then
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    flock /tmp/apt.lock "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends python3-pil >/dev/null
fi
"$python" - "$dir" <<'PY'
import math
import sys
from PIL import Image

FLOOR_DB = 40.0
d = sys.argv[1]
w, h = 320, 240
src = open(f"{d}/jpeg_q95_{w}x{h}.rgb", "rb").read()
im = Image.open(f"{d}/jpeg_q95.jpg")
assert im.format == "JPEG", im.format
assert im.size == (w, h), im.size
dec = im.convert("RGB").tobytes()
assert len(dec) == len(src)
se = sum((a - b) * (a - b) for a, b in zip(src, dec))
psnr = 10 * math.log10(255 * 255 * len(src) / se) if se else float("inf")
# The quality the luminance table stands for, against the standard table
# scaled as the common encoders scale it.
base = [16, 11, 10, 16, 24, 40, 51, 61]
table = im.quantization[0][:8]
scale = sum(table) / sum(base) * 100
quality = 100 - scale / 2 if scale <= 100 else 5000 / scale
print(f"PSNR {psnr:.2f} dB (floor {FLOOR_DB}), {len(open(f'{d}/jpeg_q95.jpg', 'rb').read())} bytes, tables of about quality {quality:.0f}")
if psnr < FLOOR_DB:
    sys.exit(f"PSNR {psnr:.2f} dB is below {FLOOR_DB}")
PY
