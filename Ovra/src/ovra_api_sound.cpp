// The entry points of sounds and of the channels that play them: each
// checks its handle and calls the object behind it.
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_channeli.h"
#include "Ovra/src/ovra_soundi.h"
#include "Ovra/src/ovra_systemi.h"

using namespace ovra;

OvraResult OvraSystemCreateSound (OvraSystemHandle handle, const void * nameOrData, uint32_t mode, OvraCreateSoundInfo * info, OvraSoundHandle * sound) {
    if (sound)
        *sound = nullptr;
    SystemI * system = SystemFind(handle);
    return system ? system->createSound(nameOrData, mode, info, sound) : ResultInvalidHandle;
}

OvraResult OvraSystemPlaySound (OvraSystemHandle handle, int channelIndex, OvraSoundHandle soundHandle, int paused, OvraChannelHandle * channel) {
    // Index -2 reuses the channel of the handle given.
    const OvraChannelHandle reuse = channel && channelIndex == -2 ? *channel : 0;
    if (channel)
        *channel = 0;
    SystemI * system = SystemFind(handle);
    if (!system)
        return ResultInvalidHandle;
    SoundI * sound = nullptr;
    OvraResult result = SoundI::validate(soundHandle, &sound);
    return result != ResultOk ? ResultInvalidParameter : system->playSound(channelIndex, sound, paused != 0, channel, reuse);
}

OvraResult OvraSoundRelease (OvraSoundHandle handle) {
    SoundI * sound = nullptr;
    OvraResult result = SoundI::validate(handle, &sound);
    return result != ResultOk ? result : sound->Release(true);
}

OvraResult OvraSoundLock (OvraSoundHandle handle, unsigned offset, unsigned length, void ** ptr1, void ** ptr2, unsigned * len1, unsigned * len2) {
    SoundI * sound = nullptr;
    OvraResult result = SoundI::validate(handle, &sound);
    if (result == ResultOk && sound->m_openState != OVRA_OPEN_READY)
        result = ResultNotReady;
    return result != ResultOk ? result : sound->Lock(offset, length, ptr1, ptr2, len1, len2);
}

OvraResult OvraSoundUnlock (OvraSoundHandle handle, void * ptr1, void * ptr2, unsigned len1, unsigned len2) {
    SoundI * sound = nullptr;
    OvraResult result = SoundI::validate(handle, &sound);
    if (result == ResultOk && sound->m_openState != OVRA_OPEN_READY)
        result = ResultNotReady;
    return result != ResultOk ? result : sound->Unlock(ptr1, ptr2, len1, len2);
}

namespace {

// The channel behind a handle, or the handle's failure.
template <class TCall>
OvraResult WithChannel (OvraChannelHandle handle, TCall call) {
    ChannelI * channel = nullptr;
    OvraResult result = ChannelFromHandle(handle, &channel);
    return result != ResultOk ? result : call(channel);
}

} // namespace

OvraResult OvraChannelStop (OvraChannelHandle handle) {
    return WithChannel(handle, [] (ChannelI * c) { return ChannelStop(c); });
}

OvraResult OvraChannelSetPaused (OvraChannelHandle handle, int paused) {
    return WithChannel(handle, [paused] (ChannelI * c) { return ChannelSetPaused(c, paused != 0); });
}

OvraResult OvraChannelSetVolume (OvraChannelHandle handle, float volume) {
    return WithChannel(handle, [volume] (ChannelI * c) { return ChannelSetVolume(c, volume); });
}

OvraResult OvraChannelSetFrequency (OvraChannelHandle handle, float frequency) {
    return WithChannel(handle, [frequency] (ChannelI * c) { return ChannelSetFrequency(c, frequency); });
}

OvraResult OvraChannelSetPan (OvraChannelHandle handle, float pan) {
    return WithChannel(handle, [pan] (ChannelI * c) { return ChannelSetPan(c, pan); });
}

OvraResult OvraChannelGetPosition (OvraChannelHandle handle, unsigned * position, unsigned timeUnit) {
    if (position)
        *position = 0;
    return WithChannel(handle, [=] (ChannelI * c) { return ChannelGetPosition(c, position, timeUnit); });
}

OvraResult OvraChannelIsPlaying (OvraChannelHandle handle, int * playing) {
    if (playing)
        *playing = 0;
    return WithChannel(handle, [playing] (ChannelI * c) {
        bool value = false;
        OvraResult result = ChannelIsPlaying(c, &value);
        if (playing)
            *playing = value ? 1 : 0;
        return playing ? result : ResultInvalidParameter;
    });
}

OvraResult OvraChannelSetMode (OvraChannelHandle handle, unsigned mode) {
    return WithChannel(handle, [=] (ChannelI * c) { return ChannelSetMode(c, mode); });
}

OvraResult OvraChannelGetSpectrum (OvraChannelHandle handle, float * values, int count, int channelOffset, int window) {
    return WithChannel(handle, [=] (ChannelI * c) { return ChannelGetSpectrum(c, values, count, channelOffset, window); });
}

OvraResult OvraChannelGetWaveData (OvraChannelHandle handle, float * values, int count, int channelOffset) {
    return WithChannel(handle, [=] (ChannelI * c) { return ChannelGetWaveData(c, values, count, channelOffset); });
}

OvraResult OvraChannelSetLoopCount (OvraChannelHandle handle, int loopCount) {
    return WithChannel(handle, [loopCount] (ChannelI * c) { return ChannelSetLoopCount(c, loopCount); });
}

OvraResult OvraChannelSet3DAttributes (OvraChannelHandle handle, const OvraVector * position, const OvraVector * velocity) {
    return WithChannel(handle, [=] (ChannelI * c) { return ChannelSet3DAttributes(c, position, velocity); });
}

OvraResult OvraChannelSet3DMinMaxDistance (OvraChannelHandle handle, float minDistance, float maxDistance) {
    return WithChannel(handle, [=] (ChannelI * c) { return ChannelSet3DMinMaxDistance(c, minDistance, maxDistance); });
}
