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

void ovra::EmulatedAdvance(EmulatedPosition * state, float frequency, uint32_t elapsedMs) {
    int64_t rate = (int64_t)frequency;
    int64_t step = rate * (int64_t)elapsedMs / 1000;
    if (state->m_direction == 1)
        step = -step;
    int64_t position = (int64_t)state->m_position + step;
    if (position < 1)
        position = 0;
    if (!state->m_hasSound) {
        state->m_position = position > 0xFFFFFFFFll ? 0xFFFFFFFFu : (uint32_t)position;
        return;
    }
    const uint32_t mode = state->m_mode;
    const int64_t loopStart = state->m_loopStart;
    const int64_t loopLength = state->m_loopLength;
    const int64_t loopEnd = loopStart + loopLength;
    const bool oneShot = !(mode & (ModeLoopNormal | ModeLoopBidi)) || ((mode & ModeLoopBidi) && state->m_loopCount == 0) || loopLength == 0;
    if (oneShot) {
        if (position >= (int64_t)state->m_length) {
            position = state->m_length;
            state->m_playing = false;
        }
        state->m_position = (uint32_t)position;
        return;
    }
    // The signed rate of play: backwards counts as negative.
    const int64_t signedRate = state->m_direction == 1 ? -rate : rate;
    bool ranOut = false;
    while ((signedRate > 0 && position >= loopEnd) || (signedRate < 0 && position <= loopStart)) {
        if (state->m_loopCount == 0) {
            ranOut = true;
            break;
        }
        if (mode & ModeLoopBidi) {
            state->m_direction ^= 1;
            position -= step;
            if (position < 0)
                position = 0;
            if (state->m_loopCount > 0)
                --state->m_loopCount;
            break;
        }
        // Normal: as many whole loops back (or on) as the step went past,
        // each one spending the count.
        int64_t past = signedRate > 0 ? position - loopEnd : loopStart - position;
        int64_t wraps = past / loopLength + 1;
        if (state->m_loopCount > 0 && wraps > state->m_loopCount)
            wraps = state->m_loopCount;
        position += signedRate > 0 ? -wraps * loopLength : wraps * loopLength;
        if (state->m_loopCount > 0)
            state->m_loopCount -= (int32_t)wraps;
    }
    if (ranOut) {
        position = (state->m_direction == 1 || signedRate <= 0) ? loopStart : loopEnd;
        state->m_playing = false;
    }
    state->m_position = (uint32_t)(position < 0 ? 0 : (position > 0xFFFFFFFFll ? 0xFFFFFFFFll : position));
}
