// The built-in recursive filters: each answers its DSP description, which
// the system registers with the plug-in factory at start-up.
#pragma once
#include "Ovra/src/ovra_dspi.h"

namespace ovra {

// Per-channel history is kept for this many channels; channels past it
// pass through unfiltered.
constexpr int OVRA_FILTER_CHANNELS = 16;

constexpr int OVRA_DSP_TYPE_LOWPASS = 3;
constexpr int OVRA_DSP_TYPE_ITLOWPASS = 4;
constexpr int OVRA_DSP_TYPE_HIGHPASS = 5;
constexpr int OVRA_DSP_TYPE_PARAMEQ = 10;
constexpr int OVRA_DSP_TYPE_LOWPASS_SIMPLE = 19;

// "Ovra Lowpass": a resonant four-pole lowpass; the cutoff it applies
// stays below half the sample rate.
const DspDescription * DspLowpassDescription ();
// "Ovra IT Lowpass": the two-pole resonant lowpass of tracker modules.
const DspDescription * DspItLowpassDescription ();
// "Ovra Highpass": a two-pole resonant highpass; the cutoff is limited
// below half the sample rate.
const DspDescription * DspHighpassDescription ();
// "Ovra ParamEQ": a peaking equaliser band; the centre is limited below
// half the sample rate.
const DspDescription * DspParamEqDescription ();
// "Ovra Lowpass Simple": two cascaded one-pole lowpasses.
const DspDescription * DspLowpassSimpleDescription ();

} // namespace ovra
