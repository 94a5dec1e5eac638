// The WAV codec: PCM, IEEE float and extensible data read directly, other
// format tags decoded to 16-bit PCM by the audio compression manager; IMA
// ADPCM is decoded here, with the samples ACM gives.
#include "Ovra/src/ovra_codec_wav.h"
#include <windows.h>

#include <mmsystem.h>

#include <mmreg.h>

#include <cstring>
#include <msacm.h>

namespace ovra {

namespace {

constexpr uint16_t WAV_TAG_PCM = 1;
constexpr uint16_t WAV_TAG_FLOAT = 3;
constexpr uint16_t WAV_TAG_EXTENSIBLE = 0xFFFE;
// Holds the whole of one discard piece: WavSetPosition reads at most WAV_DISCARD_PIECE (1000)
// bytes at a time into a stack buffer of this size, so the piece must never be made larger than
// the buffer.
constexpr uint32_t WAV_SCRATCH_BYTES = 4096;
constexpr uint32_t WAV_DISCARD_PIECE = 1000;

// What must follow the two-byte format tag in an extensible header's subformat field.
// WavOpenFormat compares it at offset 26 of the "fmt " data and reads the tag itself at offset 24.
const uint8_t s_subformatTail[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };

// Built from single bytes, so p needs no alignment and the fields of the "fmt " data can be read
// at any offset.
uint16_t Le16 (const uint8_t * p) {
    return (uint16_t)(p[0] | p[1] << 8);
}

// Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t Le32 (const uint8_t * p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

WavCodec * WavOf (CodecState * state) {
    return CodecExtra<WavCodec>(state);
}

// Needs m_fmt to be set. WavRead and WavCanPoint test it for null before they call this, and
// WavOpen does not go on to WavOpenFormat without it.
uint16_t FormatTag (const WavCodec * wav) {
    return Le16(wav->m_fmt);
}

// True when the file's bytes are the samples, so that WavRead can skip decoding. An extensible tag
// counts without a look at its subformat because WavOpenFormat has already refused any subformat
// other than 1 and 3.
bool DirectTag (uint16_t tag) {
    return tag == WAV_TAG_PCM || tag == WAV_TAG_FLOAT || tag == WAV_TAG_EXTENSIBLE;
}

// Only exact sizes are taken: a 12-bit or 20-bit format gets ResultFormat, as does float of any
// size but 32 bits. On failure *outFormat is left untouched.
OvraResult PcmFormatByBits (uint32_t bits, bool isFloat, uint32_t * outFormat) {
    if (isFloat) {
        if (bits != 32)
            return ResultFormat;
        *outFormat = FormatPcmFloat;
        return ResultOk;
    }
    switch (bits) {
        case 8:
            *outFormat = FormatPcm8;
            return ResultOk;
        case 16:
            *outFormat = FormatPcm16;
            return ResultOk;
        case 24:
            *outFormat = FormatPcm24;
            return ResultOk;
        case 32:
            *outFormat = FormatPcm32;
            return ResultOk;
        default:
            return ResultFormat;
    }
}

// Also the clean-up for a WavOpen that failed part way, so each resource is tested before it is
// released and its pointer cleared afterwards. That makes a second call do nothing, and a WavRead
// after closing return ResultPluginMissing because m_fmt is null.
OvraResult WavClose (CodecState * state) {
    WavCodec * wav = WavOf(state);
    Codec * codec = state->m_codec;
    if (wav->m_acmStream) {
        acmStreamClose((HACMSTREAM)wav->m_acmStream, 0);
        wav->m_acmStream = nullptr;
    }
    if (wav->m_fmt)
        OVRA_FREE(wav->m_fmt);
    if (codec->m_ownedWaveFormat)
        OVRA_FREE(codec->m_ownedWaveFormat);
    if (wav->m_sourceBlock)
        OVRA_FREE(wav->m_sourceBlock);
    if (wav->m_cues)
        OVRA_FREE(wav->m_cues);
    if (codec->m_decodeBuffer)
        OVRA_FREE(codec->m_decodeBuffer);
    wav->m_fmt = nullptr;
    wav->m_sourceBlock = nullptr;
    wav->m_cues = nullptr;
    wav->m_cueCount = wav->m_sourceBlockSize = wav->m_fmtBytes = 0;
    codec->m_ownedWaveFormat = nullptr;
    // This points to the same block as m_ownedWaveFormat, which was freed above; it is only
    // cleared here, never freed by itself.
    state->m_waveFormat = nullptr;
    codec->m_decodeBuffer = nullptr;
    codec->m_decodeBlockSize = 0;
    return ResultOk;
}

constexpr uint16_t WAV_TAG_IMA_ADPCM = 0x11;
constexpr unsigned IMA_INDEX_MAX = 88;

// One step size for each step index from 0 to IMA_INDEX_MAX. The index is the array position, so
// ImaTables clamps to that range and ImaDecodeBlock refuses a header beyond it.
const int16_t s_imaSteps[IMA_INDEX_MAX + 1] = {
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31,
    34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97, 107, 118, 130, 143,
    157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658,
    724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024,
    3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899,
    15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767
};
// Change of the step index by the low three bits of a nibble; the sign bit plays no part. Small
// differences move the index down by one, large ones up by as much as 8, so the step follows the
// loudness of the signal.
const int8_t s_imaIndexSteps[8] = { -1, -1, -1, -1, 2, 4, 6, 8 };

// Samples per channel of a whole block when the codec can decode the
// format itself (4-bit IMA ADPCM whose block holds whole 4-byte groups
// for each channel after the headers, and whose stated samples per block
// agree), else 0.
uint32_t ImaSamplesPerBlock (const WavCodec * wav) {
    const uint8_t * fmt = wav->m_fmt;
    // The size test must come first, since the last field read below ends at byte 20 of the "fmt "
    // data. The extra bytes must number at least 2 to hold the stated samples per block.
    if (wav->m_fmtBytes < 20 || Le16(fmt) != WAV_TAG_IMA_ADPCM || Le16(fmt + 14) != 4 || Le16(fmt + 16) < 2)
        return 0;
    const uint32_t channels = Le16(fmt + 2), blockAlign = Le16(fmt + 12);
    // The order matters: zero channels would make the remainder divide by zero, and a block no
    // longer than its headers would wrap the unsigned subtraction or leave no nibbles to decode.
    if (channels == 0 || blockAlign <= 4 * channels || (blockAlign - 4 * channels) % (4 * channels))
        return 0;
    // Each data byte holds two samples, and the header supplies one more per channel. A mono block
    // of 256 bytes gives (256 - 4) * 2 + 1 = 505 samples, and a stereo block of 512 bytes gives
    // (512 - 8) * 2 / 2 + 1 = 505 as well.
    const uint32_t samples = (blockAlign - 4 * channels) * 2 / channels + 1;
    return Le16(fmt + 18) == samples ? samples : 0;
}

// Each step index and nibble's signed change of the predictor, by the IMA
// rule (an eighth of the step, plus the step, half of it and a quarter of
// it for nibble bits 2, 1 and 0; bit 3 the sign), and the next step index.
struct ImaTables {
    // Needs 32 bits: at the largest step, 32767, the nibble 7 gives 4095 + 32767 + 16383 + 8191 =
    // 61436, which is past the 16-bit range.
    int32_t diff[(IMA_INDEX_MAX + 1) * 16];
    uint16_t next[(IMA_INDEX_MAX + 1) * 16]; // the next row: step index x 16
    constexpr ImaTables()
        : diff(), next() {
        for (unsigned i = 0; i <= IMA_INDEX_MAX; ++i) {
            for (unsigned n = 0; n < 16; ++n) {
                const int32_t step = s_imaSteps[i];
                // The shifts are done term by term, each rounding down, and must stay so, as the
                // predictor carries every rounding on to later samples. For step 7 and nibble 7
                // the sum is 0 + 7 + 3 + 1 = 11, and nibble 15 gives -11.
                int32_t d = step >> 3;
                if (n & 4)
                    d += step;
                if (n & 2)
                    d += step >> 1;
                if (n & 1)
                    d += step >> 2;
                diff[i * 16 + n] = n & 8 ? -d : d;
                const int32_t to = (int32_t)i + s_imaIndexSteps[n & 7];
                // Keeps the index inside the step table at both ends: index 0 with nibble 0 would
                // go to -1 and stays at 0, and index 88 with nibble 7 would go to 96 and stays at
                // 88.
                const int32_t index = to < 0 ? 0 : to > (int32_t)IMA_INDEX_MAX ? (int32_t)IMA_INDEX_MAX
                                                                               : to;
                next[i * 16 + n] = (uint16_t)(16 * index);
            }
        }
    }
};
// Worked out at compile time, so decoding needs no set-up call and no guard for first use by
// several threads.
constexpr ImaTables s_ima;

// One channel's decoding state: the predictor and the step index times 16
// (the row of the tables).
struct ImaChannel {
    int32_t predictor;
    // Always a multiple of 16, from 0 to 1408, so that adding a nibble of 0 to 15 stays inside the
    // 1424 table entries.
    uint32_t row;
    // Takes a nibble from 0 to 15; a larger value would read from another step's row. The
    // predictor is clamped before it is stored, not only on output, because the next difference is
    // added to the clamped value.
    int16_t Decode (uint32_t nibble) {
        int32_t p = predictor + s_ima.diff[row + nibble];
        p = p > 32767 ? 32767 : p;
        p = p < -32768 ? -32768 : p;
        predictor = p;
        // Must follow the look-up of the difference, which uses the row as it was before this
        // nibble.
        row = s_ima.next[row + nibble];
        return (int16_t)p;
    }
};

// The 4-byte groups of CHANNELS channels (0: any count, given), decoded
// side by side so that the channels' chains of table look-ups overlap.
template <uint32_t CHANNELS>
void ImaDecodeGroups (int16_t * out, const uint8_t * groups, ImaChannel * state, uint32_t runtimeChannels, uint32_t groupCount) {
    // With a non-zero CHANNELS the count is a compile-time constant, which lets the compiler fix
    // the strides and unroll the loops; runtimeChannels is then ignored.
    const uint32_t channels = CHANNELS ? CHANNELS : runtimeChannels;
    for (uint32_t g = 0; g < groupCount; ++g) {
        for (uint32_t c = 0; c < channels; ++c) {
            // Groups lie in the block as one for each channel in turn. With two channels, group 1
            // of channel 0 starts at byte 8 and group 1 of channel 1 at byte 12.
            const uint8_t * bytes = groups + 4 * (g * channels + c);
            int16_t * o = out + c;
            for (uint32_t k = 0; k < 4; ++k) {
                // Four bytes give eight samples of one channel, written `channels` apart so that
                // the output comes out interleaved.
                o[(2 * k) * channels] = state[c].Decode(bytes[k] & 0xF);
                o[(2 * k + 1) * channels] = state[c].Decode(bytes[k] >> 4);
            }
        }
        out += 8 * channels;
    }
}

// Decodes one whole IMA ADPCM block of `channels` interleaved channels into
// out (samples x channels 16-bit samples): each channel's header gives its
// first sample and step index, then 4-byte groups of eight nibbles, low
// nibble first, take the channels in turn. False, with nothing decoded,
// for a header this decoder leaves to ACM (a step index past the table or
// a reserved byte that is not zero).
bool ImaDecodeBlock (int16_t * out, const uint8_t * block, uint32_t channels, uint32_t samples) {
    constexpr uint32_t CHANNELS_MAX = 8;
    // The states are a fixed array on the stack, so a higher count has to be turned away before
    // any header is read.
    if (channels > CHANNELS_MAX)
        return false;
    ImaChannel state[CHANNELS_MAX];
    for (uint32_t c = 0; c < channels; ++c) {
        const uint8_t * header = block + 4 * c;
        // Tested before the index is used: a step index above 88 would give a row outside the
        // tables.
        if (header[2] > IMA_INDEX_MAX || header[3] != 0)
            return false;
        // The cast to int16_t restores the sign of the first sample: bytes 0xFF 0xFF mean -1, not
        // 65535. A step index of 10 becomes row 160.
        state[c] = { (int16_t)Le16(header), header[2] * 16u };
        // The header's sample is itself the first output frame, so the groups below are written
        // from the second frame on.
        out[c] = (int16_t)state[c].predictor;
    }
    // The header's sample is taken off first: 505 samples leave 504, which is 63 groups of eight
    // for each channel. ImaSamplesPerBlock has made sure that the division leaves no remainder.
    const uint32_t groupCount = (samples - 1) / 8;
    if (channels == 1)
        ImaDecodeGroups<1>(out + 1, block + 4, state, 1, groupCount);
    else if (channels == 2)
        ImaDecodeGroups<2>(out + 2, block + 8, state, 2, groupCount);
    else
        ImaDecodeGroups<0>(out + channels, block + 4 * channels, state, channels, groupCount);
    return true;
}

// Opens the ACM stream from the "fmt " format to the PCM format ACM
// suggests for it (in m_outputFormat).
OvraResult OpenAcmStream (WavCodec * wav) {
    auto * source = (WAVEFORMATEX *)wav->m_fmt;
    auto * output = (WAVEFORMATEX *)wav->m_outputFormat;
    memset(output, 0, sizeof(wav->m_outputFormat));
    output->wFormatTag = WAVE_FORMAT_PCM;
    // Only the PCM tag is prescribed; ACM picks the rate, channels and sample size, which is why
    // OpenAcm checks the suggested format afterwards.
    if (acmFormatSuggest(nullptr, source, output, sizeof(WAVEFORMATEX), ACM_FORMATSUGGESTF_WFORMATTAG) != 0)
        return ResultFormat;
    HACMSTREAM stream = nullptr;
    // The non-real-time flag lets a driver take the conversion even if it could not keep up with
    // playback.
    if (acmStreamOpen(&stream, nullptr, source, output, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != 0)
        return ResultFormat;
    wav->m_acmStream = stream;
    return ResultOk;
}

// Settles the output format, the length and the two block sizes for a compressed format. It
// allocates no buffers: WavOpenFormat does that from m_sourceBlockSize and m_decodeBlockSize. A
// stream left open when a later step fails is closed by WavClose, which WavOpen calls.
OvraResult OpenAcm (WavCodec * wav, CodecWaveFormat * format, Codec * codec) {
    auto * source = (WAVEFORMATEX *)wav->m_fmt;
    // The format's extra bytes must lie inside the chunk that was read.
    if (wav->m_fmtBytes < 18 || 18u + source->cbSize > wav->m_fmtBytes || source->nBlockAlign == 0)
        return ResultFormat;
    auto * output = (WAVEFORMATEX *)wav->m_outputFormat;
    const uint32_t imaSamples = ImaSamplesPerBlock(wav);
    if (imaSamples && (source->nChannels == 1 || source->nChannels == 2)) {
        // IMA ADPCM of one or two channels is the codec's own: the output,
        // length and block sizes are those ACM gives (every block, the last
        // one cut short included, counted whole), and ACM is opened only for
        // a block the codec's decoder does not take.
        memset(output, 0, sizeof(wav->m_outputFormat));
        output->wFormatTag = WAVE_FORMAT_PCM;
        output->nChannels = source->nChannels;
        output->nSamplesPerSec = source->nSamplesPerSec;
        output->nBlockAlign = (WORD)(2 * source->nChannels);
        output->nAvgBytesPerSec = source->nSamplesPerSec * output->nBlockAlign;
        output->wBitsPerSample = 16;
        format->m_format = FormatPcm16;
        // Rounds up to whole blocks, in 64 bits so that the sum cannot wrap. With 1000 bytes of
        // data and 256-byte mono blocks this is 1255 / 256 = 4 blocks, or 4 * 505 = 2020 samples.
        // The division relies on the test for a zero nBlockAlign above.
        const uint64_t blocks = ((uint64_t)wav->m_dataLength + source->nBlockAlign - 1) / source->nBlockAlign;
        format->m_lengthPcm = (uint32_t)(blocks * imaSamples);
        wav->m_sourceBlockSize = source->nBlockAlign;
        // Bytes of one decoded block, 505 * 4 = 2020 for stereo. WavRead uses the codec's own
        // decoder only when the caller's buffer has at least this much room.
        codec->m_decodeBlockSize = imaSamples * output->nBlockAlign;
        wav->m_imaSamplesPerBlock = imaSamples;
        return ResultOk;
    }
    OvraResult result = OpenAcmStream(wav);
    if (result != ResultOk)
        return result;
    auto stream = (HACMSTREAM)wav->m_acmStream;
    // FormatPcm16 is reported below, so any other sample size from ACM has to be refused; the
    // channel test guards the division for the length.
    if (output->wBitsPerSample != 16 || output->nChannels == 0)
        return ResultFormat;
    format->m_format = FormatPcm16;
    DWORD whole = 0;
    // ACM turns the source byte count into output bytes. Empty data skips the question and leaves
    // a length of 0.
    if (wav->m_dataLength && acmStreamSize(stream, wav->m_dataLength, &whole, ACM_STREAMSIZEF_SOURCE) != 0)
        return ResultFormat;
    // Bytes to samples per channel: 4040 bytes of 16-bit stereo give 4040 * 8 / 16 / 2 = 1010.
    format->m_lengthPcm = (uint32_t)((uint64_t)whole * 8 / output->wBitsPerSample / output->nChannels);
    // A format with one-byte blocks is read 1024 bytes at a time, so that ACM is not called for
    // each byte.
    wav->m_sourceBlockSize = source->nBlockAlign < 2 ? 1024 : source->nBlockAlign;
    DWORD blockOut = 0;
    if (acmStreamSize(stream, wav->m_sourceBlockSize, &blockOut, ACM_STREAMSIZEF_SOURCE) != 0 || blockOut == 0)
        return ResultOutOfMemory;
    codec->m_decodeBlockSize = blockOut;
    return ResultOk;
}

// Turns the raw "fmt " data into the CodecWaveFormat that callers see and allocates the read
// buffers. On failure it returns with whatever it has already acquired still in place, for WavOpen
// to release through WavClose.
OvraResult WavOpenFormat (CodecState * state, WavCodec * wav, CodecWaveFormat * format) {
    Codec * codec = state->m_codec;
    const uint8_t * fmt = wav->m_fmt;
    uint16_t tag = FormatTag(wav);
    uint32_t channels = Le16(fmt + 2);
    uint32_t rate = Le32(fmt + 4);
    uint32_t blockAlign = Le16(fmt + 12);
    uint32_t bits = Le16(fmt + 14);
    if (channels == 0 || rate == 0)
        return ResultFormat;
    memset(wav->m_outputFormat, 0, sizeof(wav->m_outputFormat));
    wav->m_outputFormat[0] = 1;
    OvraResult result = ResultOk;
    // These two tags are refused here, before the last branch below could offer them to ACM.
    if (tag == 0x50 || tag == 0x55)
        return ResultFormat;
    if (tag == WAV_TAG_PCM || tag == WAV_TAG_FLOAT) {
        memcpy(wav->m_outputFormat, fmt, 18);
        result = PcmFormatByBits(bits, tag == WAV_TAG_FLOAT, &format->m_format);
    } else if (tag == WAV_TAG_EXTENSIBLE) {
        // The size test comes first because the subformat field ends at byte 40.
        if (wav->m_fmtBytes < 40 || memcmp(fmt + 26, s_subformatTail, sizeof(s_subformatTail)) != 0)
            return ResultFormat;
        uint32_t sub = Le16(fmt + 24);
        if (sub != 1 && sub != 3)
            return ResultFormat;
        memcpy(wav->m_outputFormat, fmt, 40);
        format->m_channelMask = Le32(fmt + 20);
        result = PcmFormatByBits(bits, sub == 3, &format->m_format);
    } else {
        result = OpenAcm(wav, format, codec);
    }
    if (result != ResultOk)
        return result;
    if (DirectTag(tag)) {
        if (bits == 0)
            return ResultFormat;
        // The product is formed in 64 bits, since eight times a large data length overflows 32.
        // For 16-bit stereo, 1764 bytes give 1764 * 8 / 16 / 2 = 441 samples.
        format->m_lengthPcm = (uint32_t)((uint64_t)wav->m_dataLength * 8 / bits / channels);
    }
    // Both sizes stay 0 for formats read directly, which therefore get neither buffer.
    if (wav->m_sourceBlockSize) {
        wav->m_sourceBlock = (uint8_t *)OVRA_ALLOC(wav->m_sourceBlockSize);
        if (!wav->m_sourceBlock)
            return ResultOutOfMemory;
    }
    if (codec->m_decodeBlockSize) {
        codec->m_decodeBuffer = (uint8_t *)OVRA_ALLOC(codec->m_decodeBlockSize);
        if (!codec->m_decodeBuffer)
            return ResultOutOfMemory;
    }
    format->m_channels = channels;
    format->m_frequency = rate;
    // A header with a block size of 0 gets one worked out from whole bytes per sample: 24-bit
    // stereo gives 2 * 3 = 6.
    format->m_blockAlign = blockAlign ? blockAlign : channels * ((bits + 7) / 8);
    format->m_loopStart = wav->m_loopStart;
    format->m_loopEnd = wav->m_loopEnd;
    // A file without loop points has both at 0 and so leaves the mode alone, as does any empty or
    // reversed range.
    if (wav->m_loopStart < wav->m_loopEnd)
        format->m_mode = ModeLoopNormal;
    return ResultOk;
}

OvraResult WavOpen (CodecState * state, uint32_t, OvraCreateSoundInfo *) {
    Codec * codec = state->m_codec;
    WavCodec * wav = WavOf(state);
    // WavClose and WavRead take null and zero in these fields to mean absent, so the structure
    // must be cleared before anything here can fail.
    memset(wav, 0, sizeof(*wav));
    codec->m_type = OVRA_CODEC_TYPE_WAV;
    OvraResult result = CodecFileSeek(state, 0);
    if (result != ResultOk)
        return result;
    uint8_t header[12];
    uint32_t got = 0;
    result = CodecFileRead(state, header, sizeof(header), &got);
    // A file that is too short or has other tags gives ResultFormat, while a real read error keeps
    // its own code.
    if (got < sizeof(header) || memcmp(header, "RIFF", 4) != 0 || memcmp(header + 8, "WAVE", 4) != 0)
        return result == ResultOk || result == ResultEndOfData ? ResultFormat : result;
    uint32_t riffSize = Le32(header + 4);
    auto * format = (CodecWaveFormat *)OVRA_ALLOC(sizeof(CodecWaveFormat));
    if (!format)
        return ResultOutOfMemory;
    // Both pointers are set before the chunks are walked, so that from here on any failure can go
    // through WavClose.
    codec->m_ownedWaveFormat = format;
    state->m_waveFormat = format;
    state->m_numSubsounds = 0;
    result = WavWalkChunks(state, wav, riffSize, 0);
    if (result == ResultOk && (!wav->m_fmt || !wav->m_hasData))
        result = ResultFormat;
    if (result == ResultOk) {
        // This byte length bounds every direct read and scales every seek, so it is set together
        // with the data start before the format is opened.
        format->m_lengthBytes = wav->m_dataLength;
        codec->m_dataStart = wav->m_dataStart;
        result = WavOpenFormat(state, wav, format);
    }
    if (result != ResultOk) {
        WavClose(state);
        return result;
    }
    return ResultOk;
}

// Direct formats may be read in any amount, while compressed ones take one source block from the
// file per call. ResultEndOfData can come back together with data, so callers have to look at
// *outRead as well as the result.
OvraResult WavRead (CodecState * state, void * buffer, uint32_t bytes, uint32_t * outRead) {
    WavCodec * wav = WavOf(state);
    Codec * codec = state->m_codec;
    *outRead = 0;
    if (!wav->m_fmt)
        return ResultPluginMissing;
    uint16_t tag = FormatTag(wav);
    if (DirectTag(tag)) {
        uint32_t position = 0;
        codec->file()->tell(&position);
        // Summed in 64 bits, so a data chunk that claims a size near 4 GB cannot wrap the end
        // round to a small position.
        uint64_t end = (uint64_t)codec->m_dataStart + state->m_waveFormat->m_lengthBytes;
        if (position >= end)
            return ResultEndOfData;
        bool cut = false;
        // Stops at the end of the sound data; chunks that follow it in the file would otherwise be
        // played as samples.
        if (bytes > end - position) {
            bytes = (uint32_t)(end - position);
            cut = true;
        }
        OvraResult result;
        uint32_t format = state->m_waveFormat->m_format;
        if (format == FormatPcm16) {
            uint32_t elements = 0;
            // Read as two-byte elements, so an odd last byte is not asked for and the element
            // count has to be doubled to give bytes.
            result = codec->file()->read(buffer, 2, bytes / 2, &elements);
            *outRead = elements * 2;
        } else {
            result = CodecFileRead(state, buffer, bytes, outRead);
            if (format == FormatPcm8) {
                auto * samples = (uint8_t *)buffer;
                // WAV stores 8-bit samples unsigned and they are handed out signed: 128 becomes 0,
                // 255 becomes 127 and 0 becomes the byte for -128.
                for (uint32_t i = 0; i < *outRead; ++i)
                    samples[i] = (uint8_t)(samples[i] - 128);
            }
        }
        if (result == ResultOk && cut)
            result = ResultEndOfData;
        return result;
    }
    if (!wav->m_acmStream && !wav->m_imaSamplesPerBlock)
        return ResultPluginMissing;
    uint32_t got = 0;
    OvraResult result = CodecFileRead(state, wav->m_sourceBlock, wav->m_sourceBlockSize, &got);
    if (got == 0)
        return result == ResultOk ? ResultEndOfData : result;
    if (wav->m_imaSamplesPerBlock) {
        const uint32_t channels = Le16(wav->m_fmt + 2);
        // The codec's decoder writes a whole block at once, so it needs a complete source block
        // and room for the full output. A whole block that meets a smaller buffer goes on to ACM,
        // just like one with a refused header.
        if (got == wav->m_sourceBlockSize && bytes >= wav->m_imaSamplesPerBlock * channels * 2 && ImaDecodeBlock((int16_t *)buffer, wav->m_sourceBlock, channels, wav->m_imaSamplesPerBlock)) {
            *outRead = wav->m_imaSamplesPerBlock * channels * 2;
            return result;
        }
        // ACM decodes no block cut short: it gives nothing for it.
        if (got < wav->m_sourceBlockSize)
            return result;
        // A header the decoder leaves alone goes to ACM, opened for it.
        if (!wav->m_acmStream && OpenAcmStream(wav) != ResultOk)
            return ResultFormat;
    }
    // A last block cut short is decoded as far as it goes.
    ACMSTREAMHEADER header = {};
    header.cbStruct = sizeof(header);
    header.pbSrc = wav->m_sourceBlock;
    header.cbSrcLength = got;
    header.pbDst = (LPBYTE)buffer;
    header.cbDstLength = bytes;
    auto stream = (HACMSTREAM)wav->m_acmStream;
    if (acmStreamPrepareHeader(stream, &header, 0) != 0)
        return ResultFormat;
    // Whole blocks are converted with the block-align flag; a short last piece goes without it, as
    // ACM would otherwise leave the incomplete block unconverted.
    MMRESULT converted = acmStreamConvert(stream, &header, got == wav->m_sourceBlockSize ? ACM_STREAMCONVERTF_BLOCKALIGN : 0);
    // Done before the conversion result is looked at, so that the header is released on failure
    // too.
    acmStreamUnprepareHeader(stream, &header, 0);
    if (converted != 0)
        return ResultFormat;
    *outRead = header.cbDstLengthUsed > bytes ? bytes : header.cbDstLengthUsed;
    return result;
}

// Seeks in two stages: to a block start at or before the target, then forward by decoding and
// throwing away samples. A position in raw bytes is only added to the data start, with no
// alignment.
OvraResult WavSetPosition (CodecState * state, int, uint32_t position, uint32_t timeUnit) {
    Codec * codec = state->m_codec;
    const CodecWaveFormat * format = state->m_waveFormat;
    if (timeUnit == TimeUnitRawBytes)
        return CodecFileSeek(state, codec->m_dataStart + position);
    uint32_t byteOffset = 0;
    uint32_t blockSample = 0;
    if (position != 0 && format->m_lengthPcm != 0) {
        // Scales samples to bytes in proportion. With 1024 bytes in 256-byte mono IMA blocks and
        // 2020 samples, position 600 gives byte 304, aligned down to 256, which is sample 505. The
        // 95 samples still missing are 190 bytes to discard.
        uint64_t offset = (uint64_t)position * format->m_lengthBytes / format->m_lengthPcm;
        WavCodec * wav = WavOf(state);
        uint32_t align = wav->m_acmStream || wav->m_imaSamplesPerBlock ? wav->m_sourceBlockSize : format->m_blockAlign;
        if (align)
            offset -= offset % align; // compressed data: its source blocks
        if (offset > format->m_lengthBytes)
            offset = format->m_lengthBytes;
        byteOffset = (uint32_t)offset;
        blockSample = format->m_lengthBytes ? (uint32_t)((uint64_t)byteOffset * format->m_lengthPcm / format->m_lengthBytes) : 0;
    }
    OvraResult result = CodecFileSeek(state, codec->m_dataStart + byteOffset);
    if (result != ResultOk)
        return result;
    uint32_t want = 0, have = 0;
    if (FormatSamplesToBytes(format->m_format, format->m_channels, position, &want) != ResultOk || FormatSamplesToBytes(format->m_format, format->m_channels, blockSample, &have) != ResultOk)
        return ResultFormat;
    uint8_t scratch[WAV_SCRATCH_BYTES];
    // Goes through the codec's normal read, since a compressed block can only be decoded from its
    // header on. If the data ends or a read fails, the loop stops and the seek still returns
    // ResultOk.
    for (uint32_t left = want > have ? want - have : 0; left > 0;) {
        uint32_t piece = left < WAV_DISCARD_PIECE ? left : WAV_DISCARD_PIECE;
        uint32_t got = 0;
        result = codec->read(scratch, piece, &got);
        if (result != ResultOk || got == 0)
            break;
        left -= got < left ? got : left;
    }
    return ResultOk;
}

// Hands the cue points to the sound once. The list is freed even when adding one fails, and a
// later call finds no cues and returns ResultOk.
OvraResult WavSoundCreate (CodecState * state, int, CodecSound * sound) {
    WavCodec * wav = WavOf(state);
    if (!wav->m_cues)
        return ResultOk;
    OvraResult result = ResultOk;
    for (uint32_t i = 0; i < wav->m_cueCount && result == ResultOk; ++i)
        result = sound->AddSyncPoint(wav->m_cues[i].m_sampleOffset, TimeUnitPcm, wav->m_cues[i].m_label);
    // The index is rebuilt once after all points are in, and not at all if one of them failed.
    if (result == ResultOk)
        result = sound->ReindexSyncPoints();
    OVRA_FREE(wav->m_cues);
    wav->m_cues = nullptr;
    wav->m_cueCount = 0;
    return result;
}

// Allows only data whose bytes in the file are already the samples WavRead would deliver.
// Compressed formats fail that, and so does 8-bit data, because WavRead shifts each of its bytes
// by 128.
OvraResult WavCanPoint (CodecState * state) {
    WavCodec * wav = WavOf(state);
    if (wav->m_acmStream || !wav->m_fmt)
        return ResultCodecCannotComply;
    uint16_t tag = FormatTag(wav);
    if (!DirectTag(tag))
        return ResultCodecCannotComply;
    return Le16(wav->m_fmt + 14) == 8 ? ResultCodecCannotComply : ResultOk;
}

// The entries are matched by position, so their order must follow CodecDescription. The size entry
// adds sizeof(WavCodec) to the offset of the extra area, so new fields in WavCodec are counted
// without a change here.
const CodecDescription s_wavDescription = {
    "Ovra Wav Codec",
    OVRA_CODEC_VERSION,
    0,
    TimeUnitPcm | TimeUnitRawBytes,
    WavOpen,
    WavClose,
    WavRead,
    nullptr,
    WavSetPosition,
    nullptr,
    WavSoundCreate,
    nullptr,
    {},
    0,
    OVRA_CODEC_TYPE_WAV,
    (uint32_t)(Codec::EXTRA_OFFSET + sizeof(WavCodec)),
    nullptr,
    0,
    WavCanPoint,
    {},
};

} // namespace

// The description is a constant with static lifetime, so the caller may keep the pointer and must
// not free it.
const CodecDescription * CodecWavDescription () {
    return &s_wavDescription;
}

} // namespace ovra
