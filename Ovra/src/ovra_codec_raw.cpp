// The raw codec: headerless PCM whose format the create info states.
#include "Ovra/src/ovra_codec.h"

namespace ovra {

namespace {

// Plays a file as bare sample data, with format, channels and rate taken from the create info.
// Opening fills a wave format behind the Codec base, and reading and seeking then depend on it, so
// open must succeed first. The data starts at byte 0, and seeks turn sample positions into byte
// offsets from there.
OvraResult RawOpen (CodecState * state, uint32_t mode, OvraCreateSoundInfo * info) {
    Codec * codec = state->m_codec;
    codec->m_type = OVRA_CODEC_TYPE_RAW;
    state->m_numSubsounds = 0;
    OvraResult result = CodecFileSeek(state, 0);
    if (result != ResultOk)
        return result;
    auto * format = CodecExtra<CodecWaveFormat>(state);
    state->m_waveFormat = format;
    codec->file()->getSize(&format->m_lengthBytes);
    codec->m_dataStart = 0;
    if (!info)
        return ResultFormat;
    // Software mode narrows the accepted formats to 1 to 5; otherwise 0 up to OVRA_FORMAT_MAX
    // passes.
    if (mode & ModeSoftware) {
        if (mode & ModeCompressedSample)
            return ResultFormat;
        if (info->format < 1 || info->format > 5)
            return ResultFormat;
    }
    if (info->format < 0 || (uint32_t)info->format > OVRA_FORMAT_MAX || info->channels <= 0)
        return ResultFormat;
    format->m_format = (uint32_t)info->format;
    format->m_channels = (uint32_t)info->channels;
    format->m_frequency = (uint32_t)info->defaultFrequency;
    result = FormatBytesToSamples(format->m_format, format->m_channels, format->m_lengthBytes, &format->m_lengthPcm);
    format->m_blockAlign = 2 * format->m_channels;
    return result;
}

OvraResult RawClose (CodecState *) {
    return ResultOk;
}

OvraResult RawRead (CodecState * state, void * buffer, uint32_t bytes, uint32_t * outRead) {
    // 16-bit data is read in whole 2-byte elements, so a request for 1001 bytes delivers at most
    // 1000.
    if (state->m_waveFormat->m_format == FormatPcm16) {
        uint32_t elements = 0;
        OvraResult result = state->m_codec->file()->read(buffer, 2, bytes / 2, &elements);
        *outRead = elements * 2;
        return result;
    }
    return CodecFileRead(state, buffer, bytes, outRead);
}

// A sound shorter than one frame has no samples: every position is its
// start.
OvraResult RawSetPosition (CodecState * state, int, uint32_t position, uint32_t timeUnit) {
    const CodecWaveFormat * format = state->m_waveFormat;
    uint64_t offset = position;
    if (timeUnit != TimeUnitRawBytes) {
        // Scales by the file's bytes per sample, then rounds down to a block boundary so that
        // channels stay in step. With 10 bytes, 2 samples and a block of 4, position 1 gives 5,
        // then 4. Raw byte positions skip both steps.
        offset = format->m_lengthPcm ? (uint64_t)position * format->m_lengthBytes / format->m_lengthPcm : 0;
        if (format->m_blockAlign)
            offset -= offset % format->m_blockAlign;
    }
    uint64_t target = state->m_codec->m_dataStart + offset;
    // Checked in 64 bits, before the narrowing cast could wrap a large target to a small one.
    if (target > 0x7FFFFFFFu)
        return ResultFileNoSeek;
    return CodecFileSeek(state, (uint32_t)target);
}

OvraResult RawCanPoint (CodecState *) {
    return ResultOk;
}

// Listing raw bytes beside PCM lets Codec::setPosition pass byte offsets through unconverted;
// milliseconds arrive as samples.
const CodecDescription s_rawDescription = {
    "Ovra Raw Codec",
    OVRA_CODEC_VERSION,
    0,
    TimeUnitPcm | TimeUnitRawBytes,
    RawOpen,
    RawClose,
    RawRead,
    nullptr,
    RawSetPosition,
    nullptr,
    nullptr,
    nullptr,
    {},
    0,
    OVRA_CODEC_TYPE_RAW,
    (uint32_t)(Codec::EXTRA_OFFSET + sizeof(CodecWaveFormat)),
    nullptr,
    0,
    RawCanPoint,
    {},
};

} // namespace

const CodecDescription * CodecRawDescription () {
    return &s_rawDescription;
}

} // namespace ovra
