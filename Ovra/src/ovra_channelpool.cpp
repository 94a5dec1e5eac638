/*
 * Keeps a fixed array of voice pointers and hands the voices out to callers that want to play
 * something. The array is sized by init and filled slot by slot through setChannel, which also
 * ties each voice to its pool. Whether a voice can be had is decided from the flag bits kept on
 * the voice together with what the voice says about playing. The playing count is only read here:
 * the voices move it themselves through their pool pointer.
 */
#include "Ovra/src/ovra_channelpool.h"
#include "Ovra/src/ovra_memory.h"

using namespace ovra;

ChannelPool::~ChannelPool() {
    if (m_channels)
        OVRA_FREE(m_channels);
}

OvraResult ChannelPool::init(int count, uint32_t valueA, uint32_t valueB) {
    if (count < 0)
        return ResultInvalidParameter;
    // A count of 0 succeeds without an array; the range checks then refuse every index.
    if (count > 0) {
        m_channels = static_cast<ChannelReal **>(OVRA_ALLOC((uint32_t)count * sizeof(ChannelReal *)));
        if (!m_channels)
            return ResultInvalidParameter;
    }
    m_count = count;
    m_valueA = valueA;
    m_valueB = valueB;
    return ResultOk;
}

OvraResult ChannelPool::setChannel(int index, ChannelReal * channel, uint32_t flag) {
    if (!channel || index < 0 || index >= m_count)
        return ResultInvalidParameter;
    m_channels[index] = channel;
    // The pool pointer goes in before setup runs, because the voice's playing count does nothing
    // without it.
    channel->m_pool = this;
    return channel->setup(index, m_valueA, m_valueB, flag);
}

OvraResult ChannelPool::getChannel(int index, ChannelReal ** outChannel) const {
    if (!outChannel || index < 0 || index >= m_count)
        return ResultInvalidParameter;
    *outChannel = m_channels[index];
    return ResultOk;
}

OvraResult ChannelPool::getCount(int * outCount) const {
    if (!outCount)
        return ResultInvalidParameter;
    *outCount = m_count;
    return ResultOk;
}

OvraResult ChannelPool::getPlayingCount(int * outCount) const {
    if (!outCount)
        return ResultInvalidParameter;
    *outCount = m_playing;
    return ResultOk;
}

OvraResult ChannelPool::allocate(ChannelReal ** outList, int index, int wanted, int * outGot, bool allowHeldBack) {
    if (!outList) {
        if (outGot)
            *outGot = 0;
        return ResultInvalidParameter;
    }
    if (index == -1) {
        int got = 0;
        for (int i = 0; i < m_count && got < wanted; ++i) {
            ChannelReal * channel = m_channels[i];
            if (!channel || (channel->m_poolFlags & (OVRA_POOL_TAKEN | OVRA_POOL_RESERVED)))
                continue;
            if ((channel->m_poolFlags & OVRA_POOL_HELD_BACK) && !allowHeldBack)
                continue;
            // Starts as true, and a voice whose query fails is passed over like one that plays.
            bool playing = true;
            if (channel->IsPlaying(&playing) != ResultOk || playing)
                continue;
            channel->m_poolFlags |= OVRA_POOL_TAKEN | OVRA_POOL_RESERVED;
            channel->m_poolFlags &= ~(OVRA_POOL_FREE | OVRA_POOL_HELD_BACK);
            outList[got++] = channel;
        }
        if (outGot)
            *outGot = got;
        if (got == wanted)
            return ResultOk;
        // All or nothing: too few were found, so the ones marked above become free again, while
        // outGot still tells how many there were.
        for (int i = 0; i < got; ++i) {
            outList[i]->m_poolFlags &= ~(OVRA_POOL_TAKEN | OVRA_POOL_RESERVED);
            outList[i]->m_poolFlags |= OVRA_POOL_FREE;
        }
        return ResultNoChannel;
    }
    if (index < 0 || index >= m_count || !m_channels[index]) {
        if (outGot)
            *outGot = 0;
        return ResultNoChannel;
    }
    if (wanted > 1)
        return ResultNoChannel;
    ChannelReal * channel = m_channels[index];
    channel->m_poolFlags |= OVRA_POOL_TAKEN | OVRA_POOL_RESERVED;
    channel->m_poolFlags &= ~OVRA_POOL_FREE;
    outList[0] = channel;
    return ResultOk;
}

// The pool deletes itself at the end, so it must come from OvraNew and its pointer is dead after
// this call.
OvraResult ChannelPool::release() {
    for (int i = 0; i < m_count; ++i) {
        if (m_channels[i])
            m_channels[i]->release();
    }
    if (m_channels)
        OVRA_FREE(m_channels);
    // Cleared so that the destructor finds no array to free a second time.
    m_channels = nullptr;
    m_count = 0;
    OvraDelete(this);
    return ResultOk;
}
