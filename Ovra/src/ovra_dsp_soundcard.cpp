/*
 * Runs the DSP graph from its root for one block and delivers the result in the output's sample
 * format. For a PCM output the graph mixes into an aligned float buffer owned by the unit, and
 * ConvertFromFloat then clips and truncates it into the caller's memory. For a float output there
 * is no such buffer, and the graph mixes straight into the caller's. initCard must succeed before
 * readCard is called, because it makes that choice and allocates the buffer.
 */
#include "Ovra/src/ovra_dsp_soundcard.h"
#include "Ovra/src/ovra_systemi.h"
#include <cstring>
#include <emmintrin.h>

using namespace ovra;

namespace {

// The mix's last step, every block: four samples at a time with the same
// clip and the same truncation as Clip (a C cast on x87 reloads the control
// word twice a sample). A value out of range, NaN too, truncates to
// 0x80000000 either way; its low 16 bits are stored, as the cast stores them.
__attribute__((target("sse2"))) uint32_t ToPcm16Sse (int16_t * out, const float * in, uint32_t samples) {
    const __m128 scale = _mm_set1_ps(32768.0f);
    const __m128 high = _mm_set1_ps(32767.0f);
    const __m128 low = _mm_set1_ps(-32768.0f);
    const __m128i highInt = _mm_set1_epi32(32767);
    const __m128i lowInt = _mm_set1_epi32(-32768);
    uint32_t i = 0;
    // Whole groups of four only; the count returned tells the caller where to go on one by one.
    for (; i + 4 <= samples; i += 4) {
        __m128 scaled = _mm_mul_ps(_mm_loadu_ps(in + i), scale);
        __m128i atHigh = _mm_castps_si128(_mm_cmpge_ps(scaled, high));
        // A lane counts as low only if it is not already high, and both masks blank the truncated
        // value, so that exactly one source fills a lane.
        __m128i atLow = _mm_andnot_si128(atHigh, _mm_castps_si128(_mm_cmple_ps(scaled, low)));
        __m128i value = _mm_andnot_si128(_mm_or_si128(atHigh, atLow), _mm_cvttps_epi32(scaled));
        value = _mm_or_si128(value, _mm_or_si128(_mm_and_si128(atHigh, highInt), _mm_and_si128(atLow, lowInt)));
        // Sign-extends the low 16 bits, so the pack below finds everything in range and does not
        // saturate. Without it 0x80000000 would be stored as -32768 instead of 0.
        value = _mm_srai_epi32(_mm_slli_epi32(value, 16), 16);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packs_epi32(value, value));
    }
    return i;
}

int32_t Clip (float value, float scale, int32_t low, int32_t high) {
    float scaled = value * scale;
    if (scaled >= (float)high)
        return high;
    if (scaled <= (float)low)
        return low;
    return (int32_t)scaled;
}

} // namespace

OvraResult ovra::ConvertFromFloat(void * out, const float * in, uint32_t samples, uint32_t format) {
    switch (format) {
        case FormatPcm8: {
            auto * o = static_cast<uint8_t *>(out);
            // Unsigned with silence at 128: -1 gives 0, 0.5 gives 192 and 1 is clipped to 255.
            for (uint32_t i = 0; i < samples; ++i)
                o[i] = (uint8_t)(Clip(in[i], 128.0f, -128, 127) + 128);
            return ResultOk;
        }
        case FormatPcm16: {
            auto * o = static_cast<int16_t *>(out);
            for (uint32_t i = OsVectorPaths() ? ToPcm16Sse(o, in, samples) : 0; i < samples; ++i)
                o[i] = (int16_t)Clip(in[i], 32768.0f, -32768, 32767);
            return ResultOk;
        }
        case FormatPcm24: {
            auto * o = static_cast<uint8_t *>(out);
            for (uint32_t i = 0; i < samples; ++i) {
                int32_t v = Clip(in[i], 8388608.0f, -8388608, 8388607);
                // Three bytes a sample, lowest first: 0.5 is 0x400000 and is stored as 00 00 40.
                o[3 * i] = (uint8_t)v;
                o[3 * i + 1] = (uint8_t)(v >> 8);
                o[3 * i + 2] = (uint8_t)(v >> 16);
            }
            return ResultOk;
        }
        case FormatPcm32: {
            auto * o = static_cast<int32_t *>(out);
            for (uint32_t i = 0; i < samples; ++i) {
                // Worked in double because a float cannot hold 2147483647.
                double scaled = (double)in[i] * 2147483648.0;
                o[i] = scaled >= 2147483647.0 ? 2147483647 : (scaled <= -2147483648.0 ? (int32_t)0x80000000u : (int32_t)scaled);
            }
            return ResultOk;
        }
        case FormatPcmFloat:
            memmove(out, in, samples * sizeof(float));
            return ResultOk;
        default:
            return ResultFormat;
    }
}

DSPSoundCard::~DSPSoundCard() {
    if (m_conversionRaw)
        OVRA_FREE(m_conversionRaw);
}

OvraResult DSPSoundCard::initCard(SystemI * system, const DspDescription * description) {
    OvraResult result = init(system, description);
    if (result != ResultOk)
        return result;
    if (m_description.m_format != (int32_t)FormatPcmFloat) {
        uint32_t channels = m_description.m_channels > 0 ? (uint32_t)m_description.m_channels : 1;
        // The 16 spare bytes leave room to round the address up to a multiple of 16; the raw
        // pointer is kept because that is the one to free.
        m_conversionRaw = OVRA_ALLOC((uint32_t)system->m_dspBufferLength * channels * sizeof(float) + 16);
        if (!m_conversionRaw)
            return ResultOutOfMemory;
        m_conversion = reinterpret_cast<float *>(((uintptr_t)m_conversionRaw + 15) & ~(uintptr_t)15);
    }
    return setTreeLevel(0);
}

// The conversion buffer holds one system block in the unit's own channel count, so length and
// channels must not ask for more.
OvraResult DSPSoundCard::readCard(void * buffer, uint32_t * length, int channels, int speakerMode) {
    float * in = m_conversion ? m_conversion : static_cast<float *>(buffer);
    float * out = nullptr;
    int outChannels = 0;
    OvraResult result = execute(in, &out, length, channels, &outChannels, speakerMode);
    uint32_t samples = *length * (uint32_t)channels;
    // The graph may leave its result in another buffer, or give none at all, which is turned into
    // silence. The sample count is taken after execute, which may have changed the length. The
    // block is converted even when execute failed, and its result is still returned.
    if (out != in && out)
        memmove(in, out, samples * sizeof(float));
    else if (!out)
        memset(in, 0, samples * sizeof(float));
    if (m_conversion)
        ConvertFromFloat(buffer, m_conversion, samples, (uint32_t)m_description.m_format);
    return result;
}
