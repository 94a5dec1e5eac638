// The built-in effects besides the filters: each answers its DSP
// description, which the system registers with the plug-in factory.
#pragma once
#include "Ovra/src/ovra_dspi.h"

namespace ovra {

constexpr int OVRA_DSP_TYPE_OSCILLATOR = 2;
constexpr int OVRA_DSP_TYPE_ECHO = 6;
constexpr int OVRA_DSP_TYPE_FLANGE = 7;
constexpr int OVRA_DSP_TYPE_DISTORTION = 8;
constexpr int OVRA_DSP_TYPE_NORMALIZE = 9;
constexpr int OVRA_DSP_TYPE_PITCHSHIFT = 11;
constexpr int OVRA_DSP_TYPE_CHORUS = 12;
constexpr int OVRA_DSP_TYPE_REVERB = 13;
constexpr int OVRA_DSP_TYPE_ITECHO = 16;
constexpr int OVRA_DSP_TYPE_COMPRESSOR = 17;
constexpr int OVRA_DSP_TYPE_SFXREVERB = 18;

// Peaks and gains are kept for this many channels; channels past it pass
// through.
constexpr int OVRA_EFFECT_CHANNELS = 16;

// "Ovra Oscillator": a tone generator writing one channel.
const DspDescription * DspOscillatorDescription ();
// "Ovra Compressor": holds the loudest active channel at the threshold.
const DspDescription * DspCompressorDescription ();
// "Ovra Normalize": raises quiet material towards full scale.
const DspDescription * DspNormalizeDescription ();
// "Ovra Distortion": a memoryless soft clipper.
const DspDescription * DspDistortionDescription ();
// "Ovra Echo": one delay for every channel, kept as 16-bit samples.
const DspDescription * DspEchoDescription ();
// "Ovra IT Echo": left and right delays in float, wet/dry and feedback.
const DspDescription * DspItEchoDescription ();
// "Ovra Chorus": three modulated taps a quarter cycle apart.
const DspDescription * DspChorusDescription ();
// "Ovra Flange": one modulated tap.
const DspDescription * DspFlangeDescription ();

// "Ovra Reverb": eight damped combs and four all-passes a side.
const DspDescription * DspReverbDescription ();

// "Ovra Pitch Shifter": a phase vocoder moving every bin by the pitch.
const DspDescription * DspPitchShiftDescription ();

// "SFX Reverb": the environmental room model in millibels.
const DspDescription * DspSfxReverbDescription ();
class SfxReverbEngine;
// The engine an "SFX Reverb" unit drives, with the targets its applied
// settings gave.
SfxReverbEngine * DspSfxReverbEngine (DSPI * unit);

} // namespace ovra
