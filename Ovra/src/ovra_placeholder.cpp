// The entry points of sounds and channels: their handles are checked, and
// the operations behind them are not part of this build yet, so they
// answer 78.
#include "Ovra/src/ovra.h"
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

OvraResult OvraSystemCreateSound (OvraSystemHandle handle, const void *, uint32_t, OvraCreateSoundInfo *, OvraSoundHandle * sound) {
    if (sound)
        *sound = nullptr;
    return SystemNotSupported(handle);
}

OvraResult OvraSystemPlaySound (OvraSystemHandle handle, int, OvraSoundHandle, int, OvraChannelHandle * channel) {
    if (channel)
        *channel = 0;
    return SystemNotSupported(handle);
}

OvraResult OvraSoundRelease (OvraSoundHandle sound) {
    return sound ? ResultNotSupported : ResultInvalidHandle;
}

OvraResult OvraSoundLock (OvraSoundHandle sound, unsigned, unsigned, void **, void **, unsigned *, unsigned *) {
    return sound ? ResultNotSupported : ResultInvalidHandle;
}

OvraResult OvraSoundUnlock (OvraSoundHandle sound, void *, void *, unsigned, unsigned) {
    return sound ? ResultNotSupported : ResultInvalidHandle;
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
