#!/usr/bin/env bash
# Seconds of 48 kHz stereo each Ovra effect processes per CPU second under
# Wine, then the system's sox's nearest effects on the same two sweeping
# tones (five minutes made by sox's own synth, whose CPU seconds alone are
# taken off).
#   Ovra/bench/effects.sh [--quick]
set -euo pipefail
cd "$(dirname "$0")/../.."
quick=${1:-}

cmake --preset default >/dev/null
cmake --build build -j3 --target ovra_effects_bench >/dev/null
ZQ_BUILD=build
source tools/wineenv.sh
wine build/bin/ovra_effects_bench.exe $quick | tr -d '\r'

length=300
cpu () { /usr/bin/time -f "%U %S" sox -n -r 48000 -c 2 -e floating-point -b 32 -t null - synth $length sine 200-4000 sine 300-3000 vol 0.5 "$@" 2>&1 >/dev/null | tail -1 | awk '{ print $1 + $2 }'; }
base=$(cpu)
printf "%-16s %12s  %s\n" "sox" "s/s" "effect"
while read -r name args; do
    t=$(cpu $args)
    awk -v n="$name" -v t="$t" -v b="$base" -v a="$args" -v l="$length" 'BEGIN { d = t - b; if (d < 0.01) d = 0.01; printf "%-16s %12.1f  %s\n", n, l / d, a }'
done <<'LIST'
lowpass lowpass 5000
highpass highpass 5000
parameq equalizer 8000 1o 3
echo echo 1 1 500 0.5
chorus chorus 0.5 0.5 40 0.5 0.8 2 -s
flange flanger
reverb reverb
pitch pitch 300
compressor compand 0.05,0.05 -60,-60,0,0
distortion overdrive
LIST
# The oscillator's peer generates rather than filters.
t=$(/usr/bin/time -f "%U %S" sox -n -r 48000 -c 1 -t null - synth $length sine 220 2>&1 >/dev/null | tail -1 | awk '{ print $1 + $2 }')
awk -v t="$t" -v l="$length" 'BEGIN { if (t < 0.01) t = 0.01; printf "%-16s %12.1f  %s\n", "oscillator", l / t, "synth sine 220" }'
