#!/usr/bin/python3
"""Exchanges image files with Pillow and ImageMagick.

Usage: peers.py IMG_TOOL WORK_DIR

Pillow and ImageMagick write BMP (RLE8 too), PCX, DCX, TGA (RLE), PSD and
DDS files of generated images, which img_tool (run under Wine) reads; then
img_tool writes each format, which they read. Pixels must match exactly,
DXT texels within one level.
"""
import os
import struct
import subprocess
import sys

from PIL import Image

CONVERT = "/usr/bin/convert"
TOOL, WORK = sys.argv[1], sys.argv[2]
os.makedirs(WORK, exist_ok=True)
failures = []


def path(name):
    return os.path.join(WORK, name)


def tool(*args):
    r = subprocess.run(["wine", TOOL] + list(args), capture_output=True, text=True)
    if r.returncode:
        raise RuntimeError("img_tool %s: %s" % (" ".join(args), r.stderr.strip()))
    return r.stdout


def magick(*args):
    subprocess.run([CONVERT] + list(args), check=True, capture_output=True)


def read_raw(name):
    with open(path(name), "rb") as f:
        data = f.read()
    w, h = struct.unpack("<II", data[:8])
    return w, h, data[8:]


def write_raw(name, image):
    rgba = image.convert("RGBA")
    with open(path(name), "wb") as f:
        f.write(struct.pack("<II", rgba.width, rgba.height) + rgba.tobytes())


def magick_rgba(name, page=0):
    out = path(name + ".ref")
    magick("%s[%d]" % (path(name), page), "-depth", "8", "rgba:" + out)
    with open(out, "rb") as f:
        return f.read()


def rgb_only(data):
    """Alpha set to 255, for a reader that ignores a file's alpha."""
    b = bytearray(data)
    b[3::4] = b"\xff" * (len(b) // 4)
    return bytes(b)


def clear_colour(data):
    """The colour of fully transparent texels set to 0."""
    b = bytearray(data)
    for i in range(0, len(b), 4):
        if b[i + 3] == 0:
            b[i:i + 3] = b"\0\0\0"
    return bytes(b)


def pillow_rgba(name, page=0):
    im = Image.open(path(name))
    if page:
        im.seek(page)
    return im.convert("RGBA").tobytes()


def compare(what, got, want, tolerance=0):
    if len(got) != len(want):
        failures.append("%s: %d bytes, want %d" % (what, len(got), len(want)))
        return
    bad = sum(1 for a, b in zip(got, want) if abs(a - b) > tolerance)
    if bad:
        first = next(i for i, (a, b) in enumerate(zip(got, want)) if abs(a - b) > tolerance)
        failures.append("%s: %d bytes differ, first at %d (%d, want %d)" % (what, bad, first, got[first], want[first]))
    else:
        print("ok  %s" % what)


def generated(w, h, alpha=True, colours=None):
    im = Image.new("RGBA", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            r, g, b = (x * 255) // max(1, w - 1), (y * 255) // max(1, h - 1), (x * y * 7) & 255
            a = ((x + y) * 23) & 255 if alpha else 255
            if colours:
                r, g, b = r & 0xE0, g & 0xE0, (b & 0xC0) | 0x20
            px[x, y] = (r, g, b, a)
    return im


def tool_decode(name, page=0):
    tool("decode", path(name), path(name + ".raw"), str(page))
    return read_raw(name + ".raw")


def check_peer_file(name, want, tolerance=0, page=0, size=None):
    try:
        w, h, got = tool_decode(name, page)
    except RuntimeError as e:
        failures.append(str(e))
        return
    if size and (w, h) != size:
        failures.append("%s page %d: %dx%d, want %dx%d" % (name, page, w, h, size[0], size[1]))
        return
    compare("%s page %d read by img_tool" % (name, page), got, want, tolerance)


# --- Files of the peers, read by the image layer -----------------------------

rgba = generated(38, 23)
opaque = generated(38, 23, alpha=False)
few = generated(38, 23, alpha=False, colours=True)
rgba.save(path("src.png"))
opaque.save(path("opaque.png"))
few.save(path("few.png"))

opaque.convert("RGB").save(path("pil24.bmp"))
check_peer_file("pil24.bmp", opaque.tobytes())
few.convert("P").save(path("pil8.bmp"))
check_peer_file("pil8.bmp", Image.open(path("pil8.bmp")).convert("RGBA").tobytes())
magick(path("few.png"), "-compress", "RLE", "-type", "Palette", "BMP3:" + path("magick-rle8.bmp"))
check_peer_file("magick-rle8.bmp", magick_rgba("magick-rle8.bmp"))
magick(path("src.png"), "BMP:" + path("magick32.bmp"))
check_peer_file("magick32.bmp", magick_rgba("magick32.bmp"))

opaque.convert("RGB").save(path("pil-rgb.pcx"))
check_peer_file("pil-rgb.pcx", opaque.tobytes())
few.convert("P").save(path("pil-p.pcx"))
check_peer_file("pil-p.pcx", Image.open(path("pil-p.pcx")).convert("RGBA").tobytes())

chain = [generated(32 >> n or 1, 16 >> n or 1, alpha=False) for n in range(6)]
for n, im in enumerate(chain):
    im.save(path("page%d.png" % n))
magick(*[path("page%d.png" % n) for n in range(6)], "-alpha", "off", "DCX:" + path("magick.dcx"))
for n, im in enumerate(chain):
    check_peer_file("magick.dcx", magick_rgba("magick.dcx", n), page=n, size=im.size)

rgba.save(path("pil-rle.tga"), compression="tga_rle")
check_peer_file("pil-rle.tga", rgba.tobytes())
# ImageMagick 6.9.11 (Debian 12) writes and reads the rows of a bottom-up
# TGA file in the opposite order to the origin bit and to Pillow: its files
# are checked against Pillow's reading, and it does not read ours.
magick(path("src.png"), "-compress", "RLE", "TGA:" + path("magick-rle.tga"))
check_peer_file("magick-rle.tga", pillow_rgba("magick-rle.tga"))
rgba.save(path("pil.tga"))
check_peer_file("pil.tga", rgba.tobytes())

# ImageMagick reads a PSD file with alpha from its layer, not from the
# merged image this layer reads; Pillow reads the merged image. It ignores
# the fourth channel of a flat file.
magick(path("src.png"), "PSD:" + path("magick.psd"))
check_peer_file("magick.psd", pillow_rgba("magick.psd"))
magick(path("opaque.png"), "-compress", "None", "PSD:" + path("magick-raw.psd"))
check_peer_file("magick-raw.psd", magick_rgba("magick-raw.psd"))

dxt = generated(32, 16)
dxt.save(path("dxt.png"))
magick(path("dxt.png"), "-define", "dds:compression=none", "-define", "dds:mipmaps=0", "DDS:" + path("magick-none.dds"))
check_peer_file("magick-none.dds", magick_rgba("magick-none.dds"))
for c in ("dxt1", "dxt5"):
    magick(path("dxt.png"), "-define", "dds:compression=" + c, "-define", "dds:mipmaps=0", "DDS:" + path("magick-%s.dds" % c))
    check_peer_file("magick-%s.dds" % c, magick_rgba("magick-%s.dds" % c), tolerance=1)

# --- Files of the image layer, read by the peers ----------------------------


def ours(source, fmt, ext, name):
    write_raw(source + ".raw", Image.open(path(source)))
    tool("encode", path(source + ".raw"), fmt, ext, path(name))


def check_ours(what, got, want, tolerance=0):
    compare(what, got, want, tolerance)


try:
    ours("opaque.png", "rgb888", "bmp", "ours24.bmp")
    check_ours("ours24.bmp read by Pillow", Image.open(path("ours24.bmp")).convert("RGBA").tobytes(), opaque.tobytes())
    ours("few.png", "p8", "rle", "ours-rle8.bmp")
    with open(path("ours-rle8.bmp"), "rb") as f:
        if struct.unpack("<I", f.read()[30:34])[0] != 1:
            failures.append("ours-rle8.bmp is not RLE8")
    check_ours("ours-rle8.bmp read by Pillow", Image.open(path("ours-rle8.bmp")).convert("RGBA").tobytes(), few.tobytes())
    check_ours("ours-rle8.bmp read by ImageMagick", magick_rgba("ours-rle8.bmp"), few.tobytes())
    ours("few.png", "p8", "bmp", "ours8.bmp")
    check_ours("ours8.bmp read by Pillow", Image.open(path("ours8.bmp")).convert("RGBA").tobytes(), few.tobytes())

    ours("opaque.png", "rgb888", "pcx", "ours-rgb.pcx")
    check_ours("ours-rgb.pcx read by Pillow", Image.open(path("ours-rgb.pcx")).convert("RGBA").tobytes(), opaque.tobytes())
    check_ours("ours-rgb.pcx read by ImageMagick", magick_rgba("ours-rgb.pcx"), opaque.tobytes())
    ours("few.png", "p8", "pcx", "ours-p.pcx")
    check_ours("ours-p.pcx read by Pillow", Image.open(path("ours-p.pcx")).convert("RGBA").tobytes(), few.tobytes())

    ours("page0.png", "rgb888", "dcx", "ours.dcx")
    check_ours("ours.dcx page 0 read by ImageMagick", magick_rgba("ours.dcx", 0), chain[0].tobytes())
    dcx = Image.open(path("ours.dcx"))
    check_ours("ours.dcx page 0 read by Pillow", dcx.convert("RGBA").tobytes(), chain[0].tobytes())
    if getattr(dcx, "n_frames", 1) != 6:
        failures.append("ours.dcx: %d pages, want 6" % dcx.n_frames)
    for n in range(1, 6):
        w, h, mine = tool_decode("ours.dcx", n)
        check_ours("ours.dcx page %d read by ImageMagick" % n, magick_rgba("ours.dcx", n), mine)

    ours("src.png", "argb8888", "tga", "ours.tga")
    check_ours("ours.tga read by Pillow", Image.open(path("ours.tga")).convert("RGBA").tobytes(), rgba.tobytes())
    ours("few.png", "argb8888", "tga", "ours-rle.tga")
    with open(path("ours-rle.tga"), "rb") as f:
        if f.read()[2] != 10:
            failures.append("ours-rle.tga is not run-length encoded")
    check_ours("ours-rle.tga read by Pillow", Image.open(path("ours-rle.tga")).convert("RGBA").tobytes(), few.tobytes())

    ours("src.png", "argb8888", "psd", "ours.psd")
    check_ours("ours.psd read by Pillow", Image.open(path("ours.psd")).convert("RGBA").tobytes(), rgba.tobytes())
    check_ours("ours.psd read by ImageMagick", magick_rgba("ours.psd"), rgb_only(rgba.tobytes()))
    ours("opaque.png", "rgb888", "psd", "ours-rgb.psd")
    check_ours("ours-rgb.psd read by Pillow", Image.open(path("ours-rgb.psd")).convert("RGBA").tobytes(), opaque.tobytes())

    ours("dxt.png", "argb8888", "dds", "ours.dds")
    check_ours("ours.dds read by ImageMagick", magick_rgba("ours.dds"), dxt.tobytes())
    check_ours("ours.dds read by Pillow", Image.open(path("ours.dds")).convert("RGBA").tobytes(), dxt.tobytes())
    for c in ("dxt1", "dxt5"):
        ours("dxt.png", c, "dds", "ours-%s.dds" % c)
        w, h, mine = tool_decode("ours-%s.dds" % c)
        check_ours("ours-%s.dds read by ImageMagick" % c, clear_colour(magick_rgba("ours-%s.dds" % c)), clear_colour(mine), tolerance=1)
except (RuntimeError, subprocess.CalledProcessError, OSError) as e:
    failures.append(str(e))

for f in failures:
    print("FAIL " + f)
sys.exit(1 if failures else 0)
