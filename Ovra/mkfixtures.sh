#!/bin/bash
# Writes the Ovra library's compressed WAV fixtures into the folder $1 with
# the system's sox: one signal (a tone sweep over noise) encoded as IMA
# ADPCM, MS ADPCM, A-law, u-law and GSM 6.10, each beside sox's own 16-bit
# decoding of it, which the tests compare with the library's.
set -e
out=$1
mkdir -p "$out"
sox -n -r 8000 -c 1 -b 16 -e signed "$out/signal.wav" synth 1.5 sine 300-2400 synth 1.5 whitenoise mix vol 0.5
sox -n -r 22050 -c 2 -b 16 -e signed "$out/signal2.wav" synth 1.0 sine 440 sine 660 vol 0.5
encode () { # name source encoding
    sox "$out/$2" -e "$3" "$out/$1.wav"
    sox "$out/$1.wav" -t raw -e signed -b 16 "$out/$1.raw"
}
encode ima signal.wav ima-adpcm
encode ima2 signal2.wav ima-adpcm
encode msadpcm signal.wav ms-adpcm
encode msadpcm2 signal2.wav ms-adpcm
encode alaw signal.wav a-law
encode ulaw signal.wav u-law
encode gsm signal.wav gsm-full-rate
