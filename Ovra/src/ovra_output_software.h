// The outputs that are not plug-ins: the software output owns the pool of
// software-mixed voices, the emulated output the pool of virtual ones.
#pragma once
#include "Ovra/src/ovra_channel_real.h"
#include "Ovra/src/ovra_codec.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_sample_software.h"

namespace ovra {

constexpr int OVRA_SAMPLE_MAX_CHANNELS = 16;

// A sample the software mixer plays: its PCM in memory, what the wave
// table reads of it, and its loop padding kept up to date by its mode and
// each unlock.
class SampleSoftware : public WaveSound {
public:
    SampleSoftware() = default;
    SampleSoftware(const SampleSoftware &) = delete;
    SampleSoftware & operator= (const SampleSoftware &) = delete;
    ~SampleSoftware() { SampleDataFree(&m_store); }

    OvraResult LockData (uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2);
    OvraResult UnlockData (void * ptr1, void * ptr2, uint32_t len1, uint32_t len2);
    // The loop bits of mode; the padding follows them.
    OvraResult SetMode (uint32_t mode);
    OvraResult SetLoopPoints (uint32_t start, uint32_t length);
    // Points the sample at data held elsewhere.
    OvraResult SetData (void * data);
    // The padding at the loop end for the sample's mode and loop, and the
    // data it overwrote put back.
    void ApplyLoopPadding () { SampleDataApplyPadding(&m_store, m_mode, m_loopStart, m_loopLength); }
    void RestoreLoopPadding () { SampleDataRestorePadding(&m_store, m_loopStart, m_loopLength); }

    SampleData m_store;
    uint32_t m_mode = ModeLoopOff;
    uint32_t m_loopStart = 0;
    uint32_t m_loopLength = 0;
};

class OutputSoftware : public Output {
public:
    // A software sample for the wave format (made when none is given):
    // its data block unless the mode keeps the data in place, loop padding
    // for the linear formats. 37 for no out pointer, 25 for a format past
    // the last, 42 for memory (the sample made here is freed).
    [[nodiscard]] OvraResult createSample (uint32_t mode, const CodecWaveFormat * format, SampleSoftware ** ioSample);

    // A pool of count software voices, both the 2D and the 3D pool, each
    // voice aimed at the master channel group's head.
    [[nodiscard]] OvraResult init (int count);
    // Releases the pool and the voices, then the object.
    OvraResult releaseSoftware ();

    ChannelSoftware * m_channels = nullptr;
    int32_t m_channelCount = 0;
};

class OutputEmulated : public Output {
public:
    [[nodiscard]] OvraResult init (int count);
    OvraResult releaseEmulated ();

    ChannelEmulated * m_channels = nullptr;
    int32_t m_channelCount = 0;
};

// The software output's description: "Ovra Software Output", type -2, not
// polled, 16 channels a sample.
const OutputDescription * OutputSoftwareDescription ();
[[nodiscard]] OvraResult OutputSoftwareCreate (SystemI * system, OutputSoftware ** outOutput);
[[nodiscard]] OvraResult OutputEmulatedCreate (SystemI * system, OutputEmulated ** outOutput);

} // namespace ovra
