// The entry points of channels and of playing: their handles are checked,
// and the operations behind them are not part of this build yet, so they
// answer 78. Sounds are made, locked and released for real.
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_soundi.h"
#include "Ovra/src/ovra_systemi.h"

using namespace ovra;

namespace {

OvraResult SystemNotSupported (OvraSystemHandle handle) {
    return SystemFind(handle) ? ResultNotSupported : ResultInvalidHandle;
}

OvraResult ChannelNotSupported (OvraChannelHandle handle) {
    ChannelI * channel = nullptr;
    OvraResult result = ChannelFromHandle(handle, &channel);
    return result != ResultOk ? result : ResultNotSupported;
}

} // namespace

OvraResult OvraSystemCreateSound (OvraSystemHandle handle, const void * nameOrData, uint32_t mode, OvraCreateSoundInfo * info, OvraSoundHandle * sound) {
    if (sound)
        *sound = nullptr;
    SystemI * system = SystemFind(handle);
    return system ? system->createSound(nameOrData, mode, info, sound) : ResultInvalidHandle;
}

OvraResult OvraSystemPlaySound (OvraSystemHandle handle, int, OvraSoundHandle, int, OvraChannelHandle * channel) {
    if (channel)
        *channel = 0;
    return SystemNotSupported(handle);
}

OvraResult OvraSoundRelease (OvraSoundHandle handle) {
    SoundI * sound = nullptr;
    OvraResult result = SoundI::validate(handle, &sound);
    return result != ResultOk ? result : sound->release(true);
}

OvraResult OvraSoundLock (OvraSoundHandle handle, unsigned offset, unsigned length, void ** ptr1, void ** ptr2, unsigned * len1, unsigned * len2) {
    SoundI * sound = nullptr;
    OvraResult result = SoundI::validate(handle, &sound);
    return result != ResultOk ? result : sound->lock(offset, length, ptr1, ptr2, len1, len2);
}

OvraResult OvraSoundUnlock (OvraSoundHandle handle, void * ptr1, void * ptr2, unsigned len1, unsigned len2) {
    SoundI * sound = nullptr;
    OvraResult result = SoundI::validate(handle, &sound);
    return result != ResultOk ? result : sound->unlock(ptr1, ptr2, len1, len2);
}

OvraResult OvraChannelStop (OvraChannelHandle channel) {
    return ChannelNotSupported(channel);
}

OvraResult OvraChannelSetPaused (OvraChannelHandle channel, int) {
    return ChannelNotSupported(channel);
}

OvraResult OvraChannelSetVolume (OvraChannelHandle channel, float) {
    return ChannelNotSupported(channel);
}

OvraResult OvraChannelSetFrequency (OvraChannelHandle channel, float) {
    return ChannelNotSupported(channel);
}

OvraResult OvraChannelSetPan (OvraChannelHandle channel, float) {
    return ChannelNotSupported(channel);
}

OvraResult OvraChannelGetPosition (OvraChannelHandle channel, unsigned * position, unsigned) {
    if (position)
        *position = 0;
    return ChannelNotSupported(channel);
}

OvraResult OvraChannelSet3DAttributes (OvraChannelHandle channel, const OvraVector *, const OvraVector *) {
    return ChannelNotSupported(channel);
}

OvraResult OvraChannelSet3DMinMaxDistance (OvraChannelHandle channel, float, float) {
    return ChannelNotSupported(channel);
}

OvraResult OvraChannelIsPlaying (OvraChannelHandle channel, int * playing) {
    if (playing)
        *playing = 0;
    return ChannelNotSupported(channel);
}

OvraResult OvraChannelSetLoopCount (OvraChannelHandle channel, int) {
    return ChannelNotSupported(channel);
}
