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

// Where a virtual voice is in its sound: advanced by time, not by mixing.
struct EmulatedPosition {
    uint32_t m_position = 0; // samples
    int32_t m_direction = 0; // 1 backwards
    int32_t m_loopCount = -1;
    uint32_t m_loopStart = 0;
    uint32_t m_loopLength = 0;
    uint32_t m_length = 0;
    uint32_t m_mode = 0;
    bool m_hasSound = true;
    bool m_playing = true;
};

// Moves the position on by elapsedMs at frequency (Hz, the Doppler factor
// applied) with the sound's loop rules, clearing playing where the sound
// would have ended. A loop of no samples plays once; the step is counted in
// 64 bits, so long updates at high rates keep their place.
void EmulatedAdvance (EmulatedPosition * state, float frequency, uint32_t elapsedMs);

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
