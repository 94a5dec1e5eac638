// MPEG audio layer III decoding: a stream held whole in memory turns into
// 16-bit PCM one frame per call (MPEG-1, MPEG-2 low rates and MPEG 2.5).
//
// The caller owns each Mp3Stream record; the decoder allocates nothing per
// stream and keeps no list of them. The only shared state is the read-only
// tables Mp3Startup builds once per process, after which any number of
// threads may decode, each stream used by one thread at a time. The record
// holds pointers into itself: it is reused through Mp3Open, never copied.
// Mp3Decode returns MP3_OK (samples written), MP3_END (end of the data or
// nothing the decoder can sync to) or MP3_TOO_SMALL (destination too small).
#pragma once

#include <cstdint>

enum : int {
    MP3_TOO_SMALL = -2,
    MP3_END = 0,
    MP3_OK = 1,
};

enum : unsigned {
    MP3_RESERVOIR_BYTES = 8192,
    MP3_MAX_FRAME_PCM_BYTES = 4608,
    MP3_RING_FLOATS = 2 * 17 * 16, // one channel: two halves of 17 rows x 16 columns
};

// The PCM format of a stream, laid out as the platform's WAVEFORMATEX, so
// that the sound devices take it as it stands: 16-bit PCM (format tag 1)
// with the first frame's channel count and sampling rate.
#pragma pack(push, 2)
struct Mp3WaveFormat {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(Mp3WaveFormat) == 18);

// The fields of one frame header, in bitstream order.
struct Mp3Header {
    int32_t id;
    int32_t mpeg25;
    int32_t layer;
    int32_t protection;
    int32_t bitRateIndex;
    int32_t sampleRateIndex;
    int32_t padding;
    int32_t privateBit;
    int32_t mode;
    int32_t modeExtension;
    int32_t copyright;
    int32_t original;
    int32_t emphasis;
};

// The first header a stream accepted: later frames must share its version,
// sampling rate and channel count.
struct Mp3RefHeader {
    int32_t set;
    int32_t id;
    int32_t mpeg25;
    int32_t layer;
    int32_t protection;
    int32_t sampleRateIndex;
    int32_t mode;
    int32_t copyright;
    int32_t original;
};

// Side information of one granule and channel.
struct Mp3GranuleInfo {
    int32_t part23Length;
    int32_t bigValues;
    int32_t globalGain;
    int32_t scalefacCompress;
    int32_t windowSwitching;
    int32_t blockType;
    int32_t mixedBlock;
    int32_t tableSelect[3];
    int32_t subblockGain[3];
    int32_t region0Count;
    int32_t region1Count;
    int32_t preflag;
    int32_t scalefacScale;
    int32_t count1TableSelect;
};

struct Mp3SideInfo {
    int32_t mainDataBegin;
    int32_t scfsi[2][4];
    Mp3GranuleInfo granule[2][2];
};

struct Mp3Stream;
using FMp3FrameProc = int (*)(Mp3Stream * mp);

// One stream. Mp3Open fills the whole record.
struct Mp3Stream {
    float * m_ring; // 16-byte aligned inside m_ringArea: per channel MP3_RING_FLOATS
    float m_ringArea[2 * MP3_RING_FLOATS + 4];
    float m_overlap[2][32][18];
    int32_t m_ringPos[2];
    int32_t m_ringHalf[2];

    const uint8_t * m_data;
    uint32_t m_dataBytes;
    uint32_t m_readPos;
    uint32_t m_searchPos;

    uint8_t m_reservoir[MP3_RESERVOIR_BYTES];
    int32_t m_fill;
    int32_t m_mainBitPos;

    uint8_t m_headerBytes[64];
    int32_t m_headerBitPos;
    int32_t m_headerByteCount;
    int32_t m_sideInfoBytes;

    uint8_t * m_staging; // 16-byte aligned inside m_stagingArea
    uint8_t m_stagingArea[MP3_MAX_FRAME_PCM_BYTES + 16];
    uint32_t m_produced;
    uint32_t m_consumed;

    Mp3Header m_header;
    Mp3RefHeader m_ref;
    Mp3SideInfo m_side;
    // Per granule and channel: long bands 0..21, then short band b of
    // window w at 22 + 3 * b + w (bands 0..12).
    int32_t m_scalefac[2][2][62];
    int32_t m_intensityScale;
    int32_t m_illegalPos[62]; // MPEG-2: per band of the right channel, 2^slen - 1

    int32_t m_bitRate;
    int32_t m_sampleRate;
    int32_t m_frameLength;
    int32_t m_frameMainBytes;
    int32_t m_channels;
    int32_t m_granules;
    int32_t m_nonzero[2];
    int32_t m_zero[2];
    int32_t m_nextSearch;
    FMp3FrameProc m_frameDecoder;
    FMp3FrameProc m_sideInfoReader;
};

// Builds the shared tables and chooses the decoding kernels from the
// processor's features. Once per process; later calls do nothing. Runs
// before any thread decodes.
void Mp3Startup ();

// Frees the Huffman trees and the power table (exit-time teardown). Returns 1.
int Mp3Shutdown ();

// Starts decoding the bytes of data, which stay the caller's and must live
// as long as the stream is used. Finds the first acceptable frame header
// within the first 4097 bytes; returns 0 when there is none. Otherwise
// fills *wfx when given and returns 1. Restarts a stream already open.
[[nodiscard]] int Mp3Open (Mp3Stream * mp, const void * data, uint32_t bytes, Mp3WaveFormat * wfx);

// Decodes the next frame and copies its PCM to *dstPtr, advancing *dstPtr
// and lowering *dstBytes by the bytes written. Frames whose main data lies
// before what the stream has seen are passed over. Returns MP3_OK, MP3_END
// when no further frame header follows, or MP3_TOO_SMALL when the frame's
// PCM does not fit (nothing is written and the frame is lost).
[[nodiscard]] int Mp3Decode (Mp3Stream * mp, uint8_t ** dstPtr, uint32_t * dstBytes);

// Bytes of PCM one frame yields: 576 samples per channel below 32000 Hz,
// else 1152, times channels (1 or 2) times bytesPerSample (2).
[[nodiscard]] uint32_t Mp3GetFrameBytes (uint32_t sampleRate, uint32_t channels, uint32_t bytesPerSample);
