#!/usr/bin/env bash
# Makes the decoder's fixtures: the test program writes the signals, the
# system's lame encodes them and mpg123 decodes the results into the
# reference PCM the tests compare against.
#   mkfixtures.sh TEST_PROGRAM OUTPUT_DIR
# Runs natively beside the Wine test program (ctest runs it first).
set -euo pipefail

test_program=$1
out=$2
command -v lame >/dev/null || { echo "mkfixtures.sh: lame is not installed (tools/setup.sh)" >&2; exit 1; }
command -v mpg123 >/dev/null || { echo "mkfixtures.sh: mpg123 is not installed (tools/setup.sh)" >&2; exit 1; }
command -v wine >/dev/null || { echo "mkfixtures.sh: wine is not installed" >&2; exit 1; }

rm -rf "$out"
mkdir -p "$out"
ZQ_MP3_SIGNALS="Z:$(cd "$out" && pwd)" wine "$test_program" --gtest_filter=Mp3Signals.Write >"$out/signals.log" 2>&1 || {
    cat "$out/signals.log" >&2
    exit 1
}

# name, signal, lame options (every fixture has no info frame: -t)
while read -r name signal options; do
    [ -n "$name" ] || continue
    # shellcheck disable=SC2086
    lame -t --quiet $options "$out/$signal.wav" "$out/$name.mp3"
    mpg123 --no-gapless -q -s "$out/$name.mp3" >"$out/$name.pcm"
done <<'EOF'
m1_44_128_joint sweep44s -b 128 -m j --resample 44.1
m1_44_320_simple tones44s -b 320 -m s --resample 44.1
m1_48_32_joint noise48s -b 32 -m j --resample 48
m1_32_64_mono_nores sweep32m -b 64 -m m --nores --resample 32
m1_44_vbr noise44s -V 2 --resample 44.1
m1_44_192_crc_clicks clicks44s -b 192 -p --resample 44.1
m1_48_256_clip clip48s -b 256 --resample 48
m1_44_128_silence silence44s -b 128 --resample 44.1
m2_22_64_joint sweep22s -b 64 --resample 22.05
m2_24_32_mono tones24m -b 32 -m m --resample 24
m2_16_48_clicks clicks16s -b 48 --resample 16
m25_11_32 sweep11s -b 32 --resample 11.025
m25_12_24_mono noise12m -b 24 -m m --resample 12
m25_8_16 sweep8s -b 16 --resample 8
EOF
