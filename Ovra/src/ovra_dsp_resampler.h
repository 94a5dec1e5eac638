// The units that resample a stream of blocks: the resampler pulls its
// inputs a block at a time into a ring and plays the ring at its own rate;
// the codec unit fills its ring from a decoding callback in the data's own
// format.
#pragma once
#include "Ovra/src/ovra_dspi.h"
#include "Ovra/src/ovra_resample.h"
#include <cstdint>

namespace ovra {

constexpr int OVRA_RESAMPLER_EXTRA = 4; // guard frames around the ring

class DSPResamplerBase : public DSPI {
public:
    ~DSPResamplerBase() override;
    // Reserved word 26 of the description, when set, is the block length
    // (and its channels the ring's); else the system's DSP buffer length.
    [[nodiscard]] OvraResult initResampler (SystemI * system, const DspDescription * description);
    void setFrequency (float frequency);
    // Starts again at a source frame: the ring is emptied and refilled.
    OvraResult setPositionFrames (uint32_t position);
    // The queued link of an input, after which the ring starts afresh.
    virtual OvraResult addInputResampled (DSPI * input, DSPConnectionI ** outConnection);

    uint64_t m_sourcePosition = 0;
    ResamplePosition m_step = { 0, 1 };
    float m_frequency = 0.0f;
    int32_t m_rate = 48000;
    ResamplePosition m_ringPosition = {};
    void * m_ringRaw = nullptr;
    uint8_t * m_ring = nullptr; // the allocation's start: guard frames first
    int32_t m_ringChannels = 0;
    int32_t m_blockLength = 0;
    int32_t m_ringLength = 0;
    int32_t m_writePosition = 0;
    int32_t m_endMark = -1;
    // Frames written to and read from the ring since it was last emptied:
    // the end mark as a count, whichever block of the ring it falls in.
    uint64_t m_framesWritten = 0;
    uint64_t m_framesRead = 0;
    int64_t m_endFrame = -1;
    int32_t m_extra = OVRA_RESAMPLER_EXTRA;
    int32_t m_blocksToFetch = 2;
    // What the unit hands up: a buffer of its own, since its own pull mixes
    // through the level buffer and the scratch buffers.
    float * m_output = nullptr;

protected:
    void resetRing ();
    uint32_t frameBytes () const;
    // After a block lands at ring frame `at`, the guard frames that repeat
    // the ring's ends follow it.
    void guard (int32_t at);
    int32_t m_capacityChannels = 0;
    uint32_t m_ringFormat = FormatPcmFloat;
};

class DSPResampler : public DSPResamplerBase {
public:
    OvraResult execute (float * in, float ** outBuffer, uint32_t * length, int inChannels, int * outChannels, int speakerMode) override;
};

// Resamples what its read callback decodes into the ring in the unit's
// format, with the sample's loop and length and start and end clocks.
class DSPCodec : public DSPResamplerBase {
public:
    OvraResult execute (float * in, float ** outBuffer, uint32_t * length, int inChannels, int * outChannels, int speakerMode) override;
    // A codec unit has no inputs: 14.
    OvraResult addInputResampled (DSPI * input, DSPConnectionI ** outConnection) override;

    uint32_t m_length = 0xFFFFFFFFu; // frames; all ones when not known
    uint32_t m_loopStart = 0;
    uint32_t m_loopLength = 0;
    int32_t m_loopCount = 0;
    uint32_t m_loopMode = 0;
    uint64_t m_startClock = 0;
    uint64_t m_endClock = 0;

private:
    bool m_ended = false;
};

} // namespace ovra
