#include "Ovra/src/ovra_channel_real.h"

using namespace ovra;

OvraResult ChannelSoftware::setup(int index, uint32_t, uint32_t, uint32_t) {
    m_index = index;
    m_flags = 0;
    return ResultOk;
}

OvraResult ChannelSoftware::isPlaying(bool * outPlaying) {
    if (!outPlaying)
        return ResultInvalidParameter;
    *outPlaying = (m_flags & (OVRA_REAL_PLAYING | OVRA_POOL_TAKEN)) != 0;
    return ResultOk;
}

OvraResult ChannelSoftware::release() {
    m_flags = 0;
    return ResultOk;
}

OvraResult ChannelEmulated::setup(int index, uint32_t, uint32_t, uint32_t) {
    m_index = index;
    m_flags = 0;
    return ResultOk;
}

OvraResult ChannelEmulated::isPlaying(bool * outPlaying) {
    if (!outPlaying)
        return ResultInvalidParameter;
    *outPlaying = (m_flags & (OVRA_REAL_PLAYING | OVRA_POOL_TAKEN)) != 0;
    return ResultOk;
}

OvraResult ChannelEmulated::release() {
    m_flags = 0;
    return ResultOk;
}
