// An output's fixed array of real voices, from which channels take the
// voices they play on.
#pragma once
#include "Ovra/src/ovra.h"
#include <cstdint>

namespace ovra {

class ChannelPool;

constexpr uint32_t OVRA_POOL_TAKEN = 0x10;
constexpr uint32_t OVRA_POOL_FREE = 0x80;
constexpr uint32_t OVRA_POOL_RESERVED = 0x100;
constexpr uint32_t OVRA_POOL_HELD_BACK = 0x1000;

// The pool's side of a real voice.
class ChannelReal {
public:
    virtual ~ChannelReal() = default;
    virtual OvraResult setup (int index, uint32_t valueA, uint32_t valueB, uint32_t flag) = 0;
    virtual OvraResult IsPlaying (bool * outPlaying) = 0;
    virtual OvraResult release () = 0;

    // The pool's count of playing voices: up when the voice is set up for a
    // sound, down at the stop that ends it (once, however often it stops).
    void poolCountUp ();
    void poolCountDown ();

    uint32_t m_poolFlags = OVRA_POOL_FREE;
    ChannelPool * m_pool = nullptr;
    bool m_poolCounted = false;
};

class ChannelPool {
public:
    ChannelPool() = default;
    ~ChannelPool();
    ChannelPool(const ChannelPool &) = delete;
    ChannelPool & operator= (const ChannelPool &) = delete;

    [[nodiscard]] OvraResult init (int count, uint32_t valueA, uint32_t valueB);
    OvraResult setChannel (int index, ChannelReal * channel, uint32_t flag);
    OvraResult getChannel (int index, ChannelReal ** outChannel) const;
    OvraResult getCount (int * outCount) const;
    OvraResult getPlayingCount (int * outCount) const;
    // Takes wanted idle voices (index -1) or the voice at index; 10 and
    // nothing taken when there are not enough.
    OvraResult allocate (ChannelReal ** outList, int index, int wanted, int * outGot, bool allowHeldBack);
    // Runs each voice's release and frees the array.
    OvraResult release ();

    int32_t m_playing = 0;

private:
    int32_t m_count = 0;
    uint32_t m_valueA = 0;
    uint32_t m_valueB = 0;
    ChannelReal ** m_channels = nullptr;
};

inline void ChannelReal::poolCountUp() {
    if (m_pool && !m_poolCounted) {
        ++m_pool->m_playing;
        m_poolCounted = true;
    }
}

inline void ChannelReal::poolCountDown() {
    if (m_pool && m_poolCounted)
        --m_pool->m_playing;
    m_poolCounted = false;
}

} // namespace ovra
