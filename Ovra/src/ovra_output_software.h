// The outputs that are not plug-ins: the software output owns the pool of
// software-mixed voices, the emulated output the pool of virtual ones.
#pragma once
#include "Ovra/src/ovra_channel_real.h"
#include "Ovra/src/ovra_output.h"

namespace ovra {

constexpr int OVRA_SAMPLE_MAX_CHANNELS = 16;

class OutputSoftware : public Output {
public:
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
