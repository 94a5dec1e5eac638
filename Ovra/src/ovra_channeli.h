// The channel object: one slot of the system's channel array, the logical
// voice a channel handle names. It drives the real voice it plays on (a
// software voice, or a virtual one when none is free) and forwards every
// setting to it.
#pragma once
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_systemi.h"

namespace ovra {

constexpr uint32_t OVRA_CHAN_PAUSED = 0x001;
constexpr uint32_t OVRA_CHAN_HOLD_VIRTUAL = 0x004;
constexpr uint32_t OVRA_CHAN_STARTING = 0x100;

// Takes voices for sound: a software one, else a virtual one (its failure
// is returned), and sets the channel up to play it from its start with the
// sound's defaults, its voice paused. Started unless paused.
[[nodiscard]] OvraResult ChannelPlay (ChannelI * channel, SoundI * sound, bool paused);
// Stops the voice, gives it back to its output and the channel to the free
// list; old handles answer 36 from then on.
OvraResult ChannelStop (ChannelI * channel);
OvraResult ChannelSetPaused (ChannelI * channel, bool paused);
OvraResult ChannelGetPaused (ChannelI * channel, bool * outPaused);
// 0 to 1.
OvraResult ChannelSetVolume (ChannelI * channel, float volume);
// Hz; negative plays backwards.
OvraResult ChannelSetFrequency (ChannelI * channel, float frequency);
// -1 (left) to 1 (right).
OvraResult ChannelSetPan (ChannelI * channel, float pan);
OvraResult ChannelIsPlaying (ChannelI * channel, bool * outPlaying);
OvraResult ChannelIsVirtual (ChannelI * channel, bool * outVirtual);
// Samples, milliseconds or bytes of the sound.
OvraResult ChannelGetPosition (ChannelI * channel, uint32_t * outPosition, uint32_t timeUnit);

} // namespace ovra
