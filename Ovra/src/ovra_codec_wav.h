// The WAV codec's own record and its RIFF walk, shared by the codec's two
// source files.
#pragma once
#include "Ovra/src/ovra_codec.h"
#include <cstdint>

namespace ovra {

// Bounds on what a WAV file can make the codec hold.
constexpr uint32_t OVRA_WAV_CUES_MAX = 4096;
constexpr uint32_t OVRA_WAV_LIST_DEPTH_MAX = 8;
constexpr uint32_t OVRA_WAV_FMT_BYTES_MAX = 65536;
constexpr uint32_t OVRA_WAV_LABEL_BYTES = 256;
constexpr uint32_t OVRA_WAV_SMPL_BYTES = 60;

struct WavCue {
    uint32_t m_id;
    uint32_t m_sampleOffset;
    char m_label[OVRA_WAV_LABEL_BYTES];
};
static_assert(sizeof(WavCue) == 264);

struct WavCodec {
    void * m_acmStream;
    uint8_t m_outputFormat[40];
    uint32_t m_loopStart;
    uint32_t m_loopEnd;
    uint8_t * m_sourceBlock;
    uint32_t m_sourceBlockSize;
    uint32_t m_cueCount;
    WavCue * m_cues;
    uint8_t * m_fmt;
    uint32_t m_fmtBytes;
    uint32_t m_dataLength;
    uint32_t m_dataStart;
    uint8_t m_hasData;
    // Samples per channel of an IMA ADPCM block that the codec decodes
    // itself when the block is whole; 0 when ACM decodes every block.
    uint32_t m_imaSamplesPerBlock;
};

// Walks the chunks of a RIFF or LIST body of limit bytes that begins at the
// file's position (its form type read), filling the codec's record. Sizes
// are bounded by their chunk, the enclosing body and the file.
[[nodiscard]] OvraResult WavWalkChunks (CodecState * state, WavCodec * wav, uint32_t limit, uint32_t depth);

} // namespace ovra
