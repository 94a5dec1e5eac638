#!/usr/bin/env python3
"""Reads the words of a screen's picture back with tesseract and checks them.

  ocr.py read PICTURE [WxH+X+Y]
      prints the lines read in the region (the whole picture by default)
  ocr.py check PICTURE WORDS
      checks the picture against its word list: exit 0 when every word the
      list asks for is read and nothing it forbids is; 1 with a line for
      each failure; 2 when the list or the picture cannot be used

The word list (NAME.words beside the golden NAME.png), one entry a line:

  # a comment
  in WxH+X+Y [what]     the region the entries below are read in, until the
                        next "in" (the whole picture before the first)
  in WxH+X+Y ink #RRGGBB [what]
                        a region whose text has that colour (a name tag over
                        the world), read by the pixels' closeness to it
  Account name          a text the region must show: its words in this order
                        on one line of what is read, each word whole
  line Password         a text that is a line of its own (a label whose
                        words other texts of the region hold too)
  not Characters        a text the region must not show (another screen's)
  known TEXT | why      a text the region must show that today's program does
  known not TEXT | why  not (or, with "not", shows): its failure is reported
                        as a known fault and fails the check only with
                        ZQ_KNOWN_FAULTS=1; once it passes, it says so
  known raw | why       the region's raw ids are known faults

Every region also fails for a raw id: a text the program shows in place of
a missing text ("Action 7", "Sex 0", "Title mission").

OCR misreads some glyphs of small interface fonts for one another (1 and
l; o, 0 and u; rn and m; cl and d; g and q) and loses the thinnest (i, l,
I): both sides are compared with those folded together and the thinnest
left out, and a word of five letters or more may differ in one more letter.
A word that is cut (fewer letters), absent or another fails.
"""

import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from io import BytesIO

from PIL import Image, ImageChops, ImageOps

# The scales the region is read at: the interface's 11 to 14 pixel fonts read
# best three or four times their size, and a glyph one reading misreads
# another reads right; each reading is tried (psm 6: one block of lines;
# psm 11: text scattered over the region).
SCALES = (3, 4)
MODES = ("6", "11")
# A run of ink this long (at the picture's scale) is a frame's or a box's
# line, not a glyph's stroke.
LINE_PIXELS = 25
# How near each channel of a pixel is to the text's colour, for a region
# read by its ink.
INK_NEAR = 60

# The program's stand-ins for a missing text: a command's number, a raw
# field and number, a data set's placeholder title.
RAW_IDS = (
    re.compile(r"\b(Action|Sex|Race|Profession|Skill|Item|Text|String|Command|Key) ?#?[0-9]+\b"),
    re.compile(r"\bTitle [a-z]+\b"),
)

# Glyphs OCR takes for one another, folded to one.
FOLDS = (
    ("rn", "m"),
    ("cl", "d"),
    ("vv", "w"),
)
THIN = re.compile(r"[il|!.]")
THINS = str.maketrans({"i": "l", "|": "l", "!": "l", "1": "l"})
SAME = str.maketrans({"i": "l", "1": "l", "|": "l", "!": "l", "0": "o", "q": "g", "5": "s", "n": "m", "u": "o", "y": "v", "c": "e"})

# One thread a tesseract: the regions are read side by side, and the runs
# share the machine with the program they picture.
TESSERACT_ENV = dict(os.environ, OMP_THREAD_LIMIT="1")

REGION = re.compile(r"^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$")
INK = re.compile(r"^ink #([0-9a-fA-F]{6})(?: (.*))?$")


def fold(word, thin=True):
    word = word.lower()
    for many, one in FOLDS:
        word = word.replace(many, one)
    # The thinnest glyphs (i, l, I, and the point inside an address or a
    # number) are lost in some readings: they count for nothing on either
    # side; or they are read for one another and for 1.
    return (THIN.sub("", word) if thin else word.translate(THINS)).translate(SAME)


def bare(word):
    """The word without the punctuation OCR reads around it."""
    return word.strip(".,:;?!|'\"`()[]{}<>_~-—=*")


def word_matches(want, got):
    for thin in (True, False):
        w, g = fold(bare(want), thin), fold(bare(got), thin)
        if not w or w == g:
            return True
        if len(w) == len(g) and len(w) >= 5 and sum(1 for a, b in zip(w, g) if a != b) == 1:
            return True
    return False


def line_has(words, line, whole=False):
    """Whether the line holds the words one after another; whole: the
    words are the line, but for stray marks (a box's edge, a check mark)
    of one character at its ends."""
    got = [w for w in line.split() if bare(w)]
    want = [w for w in words if bare(w)]
    if not want:
        return False
    if whole:
        while got and len(bare(got[0])) == 1 and len(bare(want[0])) != 1:
            got = got[1:]
        while got and len(bare(got[-1])) == 1 and len(bare(want[-1])) != 1:
            got = got[:-1]
        return len(got) == len(want) and all(word_matches(w, g) for w, g in zip(want, got))
    for start in range(len(got) - len(want) + 1):
        if all(word_matches(w, g) for w, g in zip(want, got[start:start + len(want)])):
            return True
    return False


def parse_region(text, width, height):
    m = REGION.match(text)
    if not m:
        return None
    w, h, x, y = (int(g) for g in m.groups())
    if w == 0 or h == 0 or x + w > width or y + h > height:
        return None
    return (x, y, x + w, y + h)


def otsu(histogram):
    """The grey level that best splits the histogram in two."""
    total = sum(histogram)
    weighted = sum(i * n for i, n in enumerate(histogram))
    below = below_sum = best = 0
    level = 128
    for i, n in enumerate(histogram):
        below += n
        if below == 0:
            continue
        if below == total:
            break
        below_sum += i * n
        spread = below * (total - below) * (below_sum / below - (weighted - below_sum) / (total - below)) ** 2
        if spread > best:
            best, level = spread, i
    return level


def without_lines(region):
    """The region with the frames' and boxes' straight lines (runs of ink
    longer than any glyph) painted over with its background."""
    width, height = region.size
    data = list(region.getdata())
    histogram = region.histogram()
    level = otsu(histogram)
    dark = sum(histogram[:level + 1]) > width * height / 2
    ink = [(v > level) if dark else (v <= level) for v in data]
    background = sorted(data)[len(data) // 2]
    clear = bytearray(width * height)
    for start, count, step in [(y * width, width, 1) for y in range(height)] + [(x, height, width) for x in range(width)]:
        run = 0
        for k in range(count + 1):
            if k < count and ink[start + k * step]:
                run += 1
                continue
            if run >= LINE_PIXELS:
                for j in range(k - run, k):
                    clear[start + j * step] = 1
            run = 0
    out = Image.new("L", region.size)
    out.putdata([background if c else v for c, v in zip(clear, data)])
    return out, dark


def prepared(region):
    """The forms of the region tesseract reads: dark text on light, the
    contrast stretched; as it is, and without its lines."""
    forms = []
    plain = region
    histogram = plain.histogram()
    mean = sum(i * n for i, n in enumerate(histogram)) / max(1, sum(histogram))
    forms.append(ImageOps.autocontrast(plain if mean >= 128 else ImageOps.invert(plain), cutoff=1))
    lineless, dark = without_lines(region)
    forms.append(ImageOps.autocontrast(ImageOps.invert(lineless) if dark else lineless, cutoff=1))
    return forms


def coloured(region):
    """The region as ink by its distance from the region's commonest
    colour: coloured text (a name tag, a team's name) over a background of
    like brightness."""
    bands = region.split()
    median = tuple(sorted(b.getdata())[b.width * b.height // 2] for b in bands)
    distance = ImageChops.difference(region, Image.new("RGB", region.size, median)).convert("L")
    return ImageOps.invert(ImageOps.autocontrast(distance, cutoff=1))


def inked(region, ink):
    """The region as ink where each channel is near the text's colour."""
    r, g, b = ImageChops.difference(region, Image.new("RGB", region.size, ink)).split()
    return ImageChops.lighter(ImageChops.lighter(r, g), b).point(lambda v: 0 if v < INK_NEAR else 255)


def readings(picture, box, ink=None, enough=None):
    """The lines read in the box of the picture, in every form, scale and
    mode; with enough, a test of the lines read so far, the forms left are
    not read once it holds."""
    lines = []
    crop = picture.crop(box)
    forms = prepared(crop.convert("L")) + [coloured(crop)]
    if ink:
        forms.append(inked(crop, ink))
    for form in forms:
        for scale in SCALES:
            scaled = form.resize((form.width * scale, form.height * scale), Image.LANCZOS)
            # A white border: tesseract misses text that touches the edge.
            scaled = ImageOps.expand(scaled, border=20, fill=255)
            data = BytesIO()
            scaled.save(data, "PNG")
            for mode in MODES:
                done = subprocess.run(["tesseract", "stdin", "stdout", "--psm", mode, "-l", "eng"], input=data.getvalue(), capture_output=True, check=False, env=TESSERACT_ENV)
                if done.returncode != 0:
                    raise RuntimeError("tesseract failed: " + done.stderr.decode(errors="replace").strip())
                lines += [l.strip() for l in done.stdout.decode(errors="replace").splitlines() if l.strip()]
        if enough and enough(lines):
            break
    return lines


class Entry:
    def __init__(self, kind, text, whole, known, why, number):
        self.kind = kind  # "want", "not" or "raw"
        self.text = text
        self.whole = whole
        self.known = known
        self.why = why
        self.number = number


def parse_words(path, width, height):
    """The list's regions, each with its entries; raises ValueError."""
    regions = [["whole picture", (0, 0, width, height), [], None]]
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("in "):
                parts = line[3:].split(None, 1)
                box = parse_region(parts[0], width, height)
                if not box:
                    raise ValueError(f"{path}:{number}: the region {parts[0]} is not WxH+X+Y inside the {width} x {height} picture")
                what = parts[1] if len(parts) > 1 else parts[0]
                ink = None
                m = INK.match(what)
                if m:
                    ink = tuple(int(m.group(1)[i:i + 2], 16) for i in (0, 2, 4))
                    what = m.group(2) or parts[0]
                regions.append([what, box, [], ink])
                continue
            known, why = False, ""
            if line.startswith("known "):
                known = True
                line, sep, why = line[6:].partition("|")
                line, why = line.strip(), why.strip()
                if not sep or not why:
                    raise ValueError(f"{path}:{number}: a known fault says why after a '|'")
            kind, whole = "want", False
            if line == "raw" and known:
                kind = "raw"
            elif line == "not" or line.startswith("not "):
                kind, line = "not", line[4:].strip()
            elif line == "line" or line.startswith("line "):
                whole, line = True, line[5:].strip()
            if not line:
                raise ValueError(f"{path}:{number}: an entry without text")
            regions[-1][2].append(Entry(kind, line, whole, known, why, number))
    return [r for r in regions if r[2] or r[0] != "whole picture"]


def check(picture_path, words_path):
    picture = Image.open(picture_path).convert("RGB")
    regions = parse_words(words_path, picture.width, picture.height)
    strict = os.environ.get("ZQ_KNOWN_FAULTS") == "1"
    failed = False
    name = os.path.basename(picture_path)
    # The regions are read at once, each reading its own tesseract; a
    # region stops reading once every text it must show has been read
    # (whatever it must not show has then been looked for in one form).
    def found_all(entries):
        wanted = [e for e in entries if e.kind == "want" and not e.known]
        return lambda lines: bool(wanted) and all(any(line_has(e.text.split(), l, e.whole) for l in lines) for e in wanted)

    with ThreadPoolExecutor(max_workers=4) as pool:
        read = list(pool.map(lambda r: readings(picture, r[1], r[3], found_all(r[2])), regions))
    for (what, box, entries, _), lines in zip(regions, read):
        raw_known = next((e for e in entries if e.kind == "raw"), None)
        problems = []
        for e in entries:
            if e.kind == "raw":
                continue
            found = any(line_has(e.text.split(), l, e.whole) for l in lines)
            if e.kind == "want" and not found:
                problems.append((e, f"does not show \"{e.text}\""))
            elif e.kind == "not" and found:
                problems.append((e, f"shows \"{e.text}\", which it must not"))
            elif e.known:
                print(f"{name}: {what}: the known fault \"{e.text}\" ({e.why}) no longer shows: the entry can be made a plain one")
        for l in lines:
            for pattern in RAW_IDS:
                for m in pattern.finditer(l):
                    problems.append((raw_known, f"shows the raw id \"{m.group(0)}\""))
        seen = set()
        for e, text in problems:
            if text in seen:
                continue
            seen.add(text)
            if e and e.known and not strict:
                print(f"{name}: {what}: known fault: {text} ({e.why})")
            else:
                print(f"{name}: {what}: {text}")
                failed = True
    if failed:
        print(f"{name}: read in its regions:")
        for (what, _, _, _), lines in zip(regions, read):
            print(f"  {what}: " + " | ".join(dict.fromkeys(lines)))
    return 1 if failed else 0


def main(argv):
    if len(argv) >= 3 and argv[1] == "read":
        picture = Image.open(argv[2]).convert("RGB")
        box = (0, 0, picture.width, picture.height)
        if len(argv) > 3:
            box = parse_region(argv[3], picture.width, picture.height)
            if not box:
                print(f"the region {argv[3]} is not WxH+X+Y inside the picture")
                return 2
        for line in dict.fromkeys(readings(picture, box)):
            print(line)
        return 0
    if len(argv) == 4 and argv[1] == "check":
        try:
            return check(argv[2], argv[3])
        except (OSError, ValueError, RuntimeError) as e:
            print(f"{os.path.basename(argv[2])}: cannot check the words: {e}")
            return 2
    print(__doc__.split("\n\n")[1])
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
