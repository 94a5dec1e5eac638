// What the built-in effects share: their fields after the DSP unit, the
// default pass at creation, the speaker mask, the texts they answer.
#pragma once
#include "Ovra/src/ovra_dspi.h"
#include <cstddef>
#include <cstdint>

namespace ovra {

constexpr uint32_t OVRA_EFFECT_VERSION = 0x10100;

// An effect's own fields sit after its DSP unit in one block.
constexpr size_t EffectFieldsOffset () {
    return (sizeof(DSPI) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
}

template <class T>
T * EffectFields (DspState * state) {
    return reinterpret_cast<T *>(reinterpret_cast<char *>(state->m_instance) + EffectFieldsOffset());
}

// Clears the description and fills the fields every effect sets.
void EffectDescribe (DspDescription * d, const char * name, int type, size_t fieldBytes, int numParameters, const DspParameterDesc * params);

// The release or reset that does nothing.
OvraResult EffectNoop (DspState * state);

OvraResult EffectSampleRate (DspState * state, int * outRate);
// Sets every parameter to its default through the unit, which clamps.
OvraResult EffectApplyDefaults (DspState * state);

// The channels of the block the mask leaves on; none means the block is
// copied through.
uint32_t EffectActiveMask (const DspState * state, int channels);
void EffectCopyBlock (const float * in, float * out, uint32_t frames, int channels);
void EffectSilence (float * out, uint32_t frames, int channels);

// Writes the value, and its text with the format when text is given.
void EffectWrite (float value, const char * format, float * outValue, char * text);
void EffectWriteText (float value, const char * words, float * outValue, char * text);

// The 16-bit delay line of the modulated delays: a ring of frames of at
// most the width it was sized for, with a guard frame after its end.
struct EffectDelayLine {
    int16_t * m_ring;
    uint32_t m_bytes;
    uint32_t m_length; // frames in use
    int32_t m_channels; // the widest frame the allocation was sized for
    uint32_t m_position;
};

// Sizes the line for ms of the output's frames (or of the input's, when
// wider and asked for), then sets every parameter to its default; a
// failure releases what was made, as a unit whose create fails is freed
// without its release.
[[nodiscard]] OvraResult EffectDelayLineOpen (DspState * state, EffectDelayLine * line, int32_t * outSampleRate, bool withInputs, uint32_t ms, OvraResult (*release)(DspState *));
void EffectDelayLineRelease (EffectDelayLine * line);
// Silent, written from its start.
void EffectDelayLineReset (EffectDelayLine * line);
// frames in use (at least 4), silent again.
void EffectDelayLineSetLength (EffectDelayLine * line, uint32_t frames);
// Whether blocks of channels fit the line with its guard frame; wider
// ones pass through.
bool EffectDelayLineHolds (const EffectDelayLine * line, int channels);

// Holds the system's DSP lock for a scope.
class CEffectLock {
public:
    explicit CEffectLock(DspState * state);
    ~CEffectLock();
    CEffectLock(const CEffectLock &) = delete;
    CEffectLock & operator= (const CEffectLock &) = delete;

private:
    DSPI * m_unit;
};

} // namespace ovra

namespace ovra {

// cos(2 pi x) for a phase x in cycles, from a quarter-wave table of 8192
// entries (32768 steps a cycle).
float TableCos (float cycles);

} // namespace ovra
