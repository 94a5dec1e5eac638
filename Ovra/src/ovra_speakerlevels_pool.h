// The channels' speaker-level matrices: one buffer per system channel at
// most, kept for reuse once freed.
#pragma once
#include "Ovra/src/ovra.h"
#include <cstdint>

struct SystemI;

namespace ovra {

class SpeakerLevelPool {
public:
    SpeakerLevelPool() = default;
    ~SpeakerLevelPool() { release(); }
    SpeakerLevelPool(const SpeakerLevelPool &) = delete;
    SpeakerLevelPool & operator= (const SpeakerLevelPool &) = delete;

    void bind (SystemI * system) { m_system = system; }
    // A zero-filled matrix of maximum input channels x output channels (6
    // outputs in the matrix-encoded stereo mode); 42 when none is left.
    [[nodiscard]] OvraResult alloc (float ** outBuffer);
    OvraResult free (float * buffer);
    void release ();

private:
    struct Entry {
        bool m_inUse;
        float * m_buffer;
    };
    uint32_t bufferFloats () const;

    Entry * m_entries = nullptr;
    int32_t m_count = 0;
    SystemI * m_system = nullptr;
};

} // namespace ovra
