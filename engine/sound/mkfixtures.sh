#!/bin/bash
# Writes the sound engine's MP3 fixtures into the folder $1 with the
# system's encoder: a short mono tone, a short stereo tone, and a tone long
# enough to be streamed.
set -e
out=$1
mkdir -p "$out"
tone () { # seconds rate channels file
    python3 - "$@" <<'PY'
import math, struct, sys
seconds, rate, channels, path = float(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
with open(path, 'wb') as f:
    for i in range(int(seconds * rate)):
        v = int(8000 * math.sin(2 * math.pi * 440 * i / rate))
        f.write(struct.pack('<h', v) * channels)
PY
}
tone 0.5 44100 1 "$out/mono.raw"
lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m m -b 64 "$out/mono.raw" "$out/mono.mp3"
tone 0.5 44100 2 "$out/stereo.raw"
lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m j -b 128 "$out/stereo.raw" "$out/stereo.mp3"
tone 20 44100 1 "$out/long.raw"
lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m m -b 128 "$out/long.raw" "$out/long.mp3"
rm -f "$out"/*.raw
