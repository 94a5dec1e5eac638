/*
 * Gives the effects their common groundwork: filling descriptions, applying defaults through the
 * unit, masking channels, writing parameter values and texts, and running a 16-bit delay line. An
 * effect's description is filled first, and its create callback then applies the defaults, which
 * come back through the unit's setParameter. A delay line is opened before it is given a length,
 * and EffectDelayLineHolds must approve a block's width before the ring is used. The cosine lookup
 * stands apart and shares only its own table.
 */
#include "Ovra/src/ovra_dsp_effect.h"
#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_systemi.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace ovra;

// Callers must set their callbacks afterwards, since everything is cleared first. The parameter
// table is kept by pointer and has to outlive the description; a name that is too long is cut.
void ovra::EffectDescribe(DspDescription * d, const char * name, int type, size_t fieldBytes, int numParameters, const DspParameterDesc * params) {
    std::memset(d, 0, sizeof(*d));
    std::snprintf(d->m_name, sizeof(d->m_name), "%s", name);
    d->m_version = OVRA_EFFECT_VERSION;
    d->m_type = type;
    d->m_size = (uint32_t)(EffectFieldsOffset() + fieldBytes);
    d->m_category = OVRA_DSP_CATEGORY_EFFECT;
    d->m_numParameters = numParameters;
    d->m_paramDesc = params;
    ListInit(&d->m_registryNode);
}

OvraResult ovra::EffectNoop(DspState *) {
    return ResultOk;
}

OvraResult ovra::EffectSampleRate(DspState * state, int * outRate) {
    return state->m_instance->m_system->getSoftwareFormat(outRate, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Stops at the first failure and leaves the earlier parameters set, so undoing them is up to the
// caller.
OvraResult ovra::EffectApplyDefaults(DspState * state) {
    DSPI * unit = state->m_instance;
    for (int i = 0; i < unit->m_description.m_numParameters; ++i) {
        OvraResult result = unit->setParameter(i, unit->m_description.m_paramDesc[i].m_default);
        if (result != ResultOk)
            return result;
    }
    return ResultOk;
}

uint32_t ovra::EffectActiveMask(const DspState * state, int channels) {
    if (channels <= 0)
        return 0;
    // Six channels give 0x3F. From 16 up the mask is fixed, as a shift by 32 or more would be
    // undefined.
    uint32_t all = channels >= 16 ? 0xFFFFu : ((1u << channels) - 1u);
    return state->m_speakerMask & all;
}

void ovra::EffectCopyBlock(const float * in, float * out, uint32_t frames, int channels) {
    if (channels > 0)
        std::memcpy(out, in, (size_t)frames * (size_t)channels * sizeof(float));
}

void ovra::EffectSilence(float * out, uint32_t frames, int channels) {
    if (channels > 0)
        std::memset(out, 0, (size_t)frames * (size_t)channels * sizeof(float));
}

// Either pointer may be null. A text buffer needs room for 32 bytes, terminator included.
void ovra::EffectWrite(float value, const char * format, float * outValue, char * text) {
    if (outValue)
        *outValue = value;
    if (text)
        std::snprintf(text, 32, format, (double)value);
}

void ovra::EffectWriteText(float value, const char * words, float * outValue, char * text) {
    if (outValue)
        *outValue = value;
    if (text)
        std::snprintf(text, 32, "%s", words);
}

CEffectLock::CEffectLock(DspState * state)
    : m_unit(state->m_instance) {
    m_unit->m_system->lockDSP();
}

CEffectLock::~CEffectLock() {
    m_unit->m_system->unlockDSP();
}

namespace {

// Entry i is the cosine of i/32768 of a cycle. Only the first quarter is stored; TableCos gets the
// rest by mirroring and negating.
struct QuarterCosine {
    float m_table[8192];
    QuarterCosine() {
        for (int i = 0; i < 8192; ++i)
            m_table[i] = (float)std::cos(i * 2.0 * 3.14159265358979323846 / 32768.0);
    }
};

} // namespace

float ovra::TableCos(float cycles) {
    static const QuarterCosine s_cosine;
    // Only the fraction of a cycle matters; a phase past the integers a
    // float holds exactly reads as whole cycles.
    const double scaled = std::fabs((double)cycles * 32768.0);
    // The range is tested before the conversion, which would be undefined for larger values;
    // infinity and NaN also end at step 0. Dropping the sign is harmless because cosine is even.
    const int32_t b = scaled < 2147483648.0 ? (int32_t)scaled & 0x7FFF : 0;
    // The top two bits pick the quarter. A phase of 0.5 is step 16384, in the third quarter, and
    // gives -m_table[0] = -1.
    switch (b >> 13) {
        case 0:
            return s_cosine.m_table[b];
        case 1:
            return -s_cosine.m_table[16383 - b];
        case 2:
            return -s_cosine.m_table[b - 16384];
        default:
            return s_cosine.m_table[32767 - b];
    }
}

OvraResult ovra::EffectDelayLineOpen(DspState * state, EffectDelayLine * line, int32_t * outSampleRate, bool withInputs, uint32_t ms, OvraResult (*release)(DspState *)) {
    int outputChannels = 0, inputChannels = 0;
    OvraResult result = state->m_instance->m_system->getSoftwareFormat(outSampleRate, nullptr, &outputChannels, withInputs ? &inputChannels : nullptr, nullptr, nullptr);
    if (result != ResultOk)
        return result;
    // The input count stays 0 unless it was asked for, and the extra 0 keeps a negative count from
    // becoming a huge size.
    line->m_channels = std::max({ outputChannels, inputChannels, 0 });
    // ms of the widest frame, and a spare kilobyte for the guard frame.
    const uint64_t bytes = 2ull * ((uint64_t)((int64_t)*outSampleRate * ms / 1000) * (uint64_t)line->m_channels) + 1024;
    line->m_ring = bytes <= 0xFFFFFFFFull ? static_cast<int16_t *>(OVRA_ALLOC((uint32_t)bytes)) : nullptr;
    if (!line->m_ring)
        return ResultOutOfMemory;
    line->m_bytes = (uint32_t)bytes;
    // Applied only once the ring exists, because setting a parameter may set the length, which
    // clears the ring.
    result = EffectApplyDefaults(state);
    if (result != ResultOk)
        release(state);
    return result;
}

void ovra::EffectDelayLineRelease(EffectDelayLine * line) {
    if (line->m_ring)
        OVRA_FREE(line->m_ring);
    line->m_ring = nullptr;
    line->m_bytes = 0;
}

void ovra::EffectDelayLineReset(EffectDelayLine * line) {
    line->m_position = 0;
    if (line->m_ring)
        std::memset(line->m_ring, 0, line->m_bytes);
}

// The length isn't checked against the allocation here; EffectDelayLineHolds does that for each
// block width.
void ovra::EffectDelayLineSetLength(EffectDelayLine * line, uint32_t frames) {
    line->m_length = frames < 4 ? 4 : frames;
    EffectDelayLineReset(line);
}

// For 1920 frames in stereo it needs 1921 * 2 * 2 = 7684 bytes, the extra frame being the guard.
bool ovra::EffectDelayLineHolds(const EffectDelayLine * line, int channels) {
    return line->m_ring && line->m_length && channels <= line->m_channels && (uint64_t)(line->m_length + 1) * (uint64_t)channels * 2u <= line->m_bytes;
}
