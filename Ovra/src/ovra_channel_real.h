// The voices the software and emulated outputs hand out: what their pool
// sees of them (set-up, playing, release) and the unit a software voice
// mixes into by default.
#pragma once
#include "Ovra/src/ovra_channelpool.h"
#include "Ovra/src/ovra_dspi.h"

struct SystemI;

namespace ovra {

constexpr uint32_t OVRA_REAL_PLAYING = 0x40;

class ChannelSoftware : public ChannelReal {
public:
    OvraResult setup (int index, uint32_t valueA, uint32_t valueB, uint32_t flag) override;
    OvraResult isPlaying (bool * outPlaying) override;
    OvraResult release () override;

    SystemI * m_system = nullptr;
    int32_t m_index = -1;
    uint32_t m_flags = 0;
    DSPI * m_target = nullptr; // the master channel group's head
};

class ChannelEmulated : public ChannelReal {
public:
    OvraResult setup (int index, uint32_t valueA, uint32_t valueB, uint32_t flag) override;
    OvraResult isPlaying (bool * outPlaying) override;
    OvraResult release () override;

    SystemI * m_system = nullptr;
    int32_t m_index = -1;
    uint32_t m_flags = 0;
};

} // namespace ovra
