#include "Ovra/src/ovra_dsp_soundcard.h"
#include "Ovra/src/ovra_systemi.h"
#include <cstring>

using namespace ovra;

namespace {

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
            for (uint32_t i = 0; i < samples; ++i)
                o[i] = (uint8_t)(Clip(in[i], 128.0f, -128, 127) + 128);
            return ResultOk;
        }
        case FormatPcm16: {
            auto * o = static_cast<int16_t *>(out);
            for (uint32_t i = 0; i < samples; ++i)
                o[i] = (int16_t)Clip(in[i], 32768.0f, -32768, 32767);
            return ResultOk;
        }
        case FormatPcm24: {
            auto * o = static_cast<uint8_t *>(out);
            for (uint32_t i = 0; i < samples; ++i) {
                int32_t v = Clip(in[i], 8388608.0f, -8388608, 8388607);
                o[3 * i] = (uint8_t)v;
                o[3 * i + 1] = (uint8_t)(v >> 8);
                o[3 * i + 2] = (uint8_t)(v >> 16);
            }
            return ResultOk;
        }
        case FormatPcm32: {
            auto * o = static_cast<int32_t *>(out);
            for (uint32_t i = 0; i < samples; ++i) {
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
        m_conversionRaw = OVRA_ALLOC((uint32_t)system->m_dspBufferLength * channels * sizeof(float) + 16);
        if (!m_conversionRaw)
            return ResultOutOfMemory;
        m_conversion = reinterpret_cast<float *>(((uintptr_t)m_conversionRaw + 15) & ~(uintptr_t)15);
    }
    return setTreeLevel(0);
}

OvraResult DSPSoundCard::readCard(void * buffer, uint32_t * length, int channels, int speakerMode) {
    float * in = m_conversion ? m_conversion : static_cast<float *>(buffer);
    float * out = nullptr;
    int outChannels = 0;
    OvraResult result = execute(in, &out, length, channels, &outChannels, speakerMode);
    uint32_t samples = *length * (uint32_t)channels;
    if (out != in && out)
        memmove(in, out, samples * sizeof(float));
    else if (!out)
        memset(in, 0, samples * sizeof(float));
    if (m_conversion)
        ConvertFromFloat(buffer, m_conversion, samples, (uint32_t)m_description.m_format);
    return result;
}
