// The channel object: one slot of the system's channel array, the logical
// voice a channel handle names. It drives the real voice it plays on (a
// software or hardware voice, or a virtual one when none is free; a
// hardware sound held in mono parts plays on one hardware voice per part)
// and forwards every setting to each.
#pragma once
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_systemi.h"

namespace ovra {

constexpr uint32_t OVRA_CHAN_PAUSED = 0x001;
constexpr uint32_t OVRA_CHAN_MUTE_REQUESTED = 0x002;
constexpr uint32_t OVRA_CHAN_MUTED = 0x008;
constexpr uint32_t OVRA_CHAN_HOLD_VIRTUAL = 0x004;
constexpr uint32_t OVRA_CHAN_FORCED_VIRTUAL = 0x040;
constexpr uint32_t OVRA_CHAN_STARTING = 0x100;
constexpr uint32_t OVRA_CHAN_STOP_PENDING = 0x400;

// Takes voices for sound: a software one, else a virtual one (its failure
// is returned), and sets the channel up to play it from its start with the
// sound's defaults, its voice paused. Started unless paused.
[[nodiscard]] OvraResult ChannelPlay (ChannelI * channel, SoundI * sound, bool paused);
// Plays a DSP unit on the channel as a 2D source, at the unit's defaults:
// on a software voice (10 when there is none free; a unit is never played
// on a virtual or hardware voice), without sync points or a sound group.
[[nodiscard]] OvraResult ChannelPlayDsp (ChannelI * channel, DSPI * dsp, bool paused);
// The channel's reverb properties: stored in the system's ambient reverb at
// the instance their flags choose (1, 2, 3 for 0x10, 0x20, 0x40, else 0;
// 69 where that instance keeps no table), and their direct level (mB) heard
// as a gain on the channel's direct path. Get reads them back from the
// instance the given record's flags choose.
OvraResult ChannelSetReverbProperties (ChannelI * channel, const ReverbSource * props);
OvraResult ChannelGetReverbProperties (ChannelI * channel, ReverbSource * props);
// Stops the voice, gives it back to its output and the channel to the free
// list; old handles answer 36 from then on.
OvraResult ChannelStop (ChannelI * channel);
// The fade pass of the update: in each sound group of the mute behaviour
// with a limit, the most important channels up to the limit fade in (or
// stay at full level), the others fade out, each by elapsedMs over the
// group's fade time (at once for a fade time under a millisecond).
void ChannelsFadeGroups (SystemI * system, uint32_t elapsedMs);
// The voices a stream channel drives, software or hardware (the first
// answers for the others): whether the channel has any (not virtual), the
// first one's play position in samples (false without one), its pause,
// and the pause and position of all of them.
bool ChannelHasVoice (ChannelI * channel);
bool ChannelVoicePosition (ChannelI * channel, uint32_t * outSamples);
bool ChannelVoicePaused (ChannelI * channel);
void ChannelVoicesSetPaused (ChannelI * channel, bool paused);
void ChannelVoicesSetPosition (ChannelI * channel, uint32_t samples);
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
// The loop, relative, rolloff, geometry and virtual bits and the choice of
// 2D or 3D for this channel alone, as a sound's SetMode applies them;
// leaving 3D drops the 3D gains, entering it recomputes them.
OvraResult ChannelSetMode (ChannelI * channel, uint32_t mode);
OvraResult ChannelGetMode (ChannelI * channel, uint32_t * outMode);
// The spectrum and the recent samples of one channel of what the channel
// plays, from its software voice (a virtual voice answers 49).
OvraResult ChannelGetSpectrum (ChannelI * channel, float * outValues, int values, int channelOffset, int window);
OvraResult ChannelGetWaveData (ChannelI * channel, float * outValues, int count, int channelOffset);
OvraResult ChannelGetVolume (ChannelI * channel, float * outVolume);
OvraResult ChannelGetFrequency (ChannelI * channel, float * outFrequency);
// A muted channel keeps its volume and sends 0.
OvraResult ChannelSetMute (ChannelI * channel, bool mute);
OvraResult ChannelGetMute (ChannelI * channel, bool * outMute);
// Eight speaker levels (front left, front right, centre, low frequency,
// back left, back right, side left, side right), each 0 to 5.
OvraResult ChannelSetSpeakerMix (ChannelI * channel, const float levels[8]);
// Row speaker (0 to 7, within the output's speakers; 38 for one the
// speaker mode has not) of the channel's levels: count levels (at most
// the system's input channels, 75 above), one per input channel, each 0
// to 1.
OvraResult ChannelSetSpeakerLevels (ChannelI * channel, int speaker, const float * levels, int count);
// Zeros before any levels are set.
OvraResult ChannelGetSpeakerLevels (ChannelI * channel, int speaker, float * levels, int count);
// Sends again what the channel's groups make of it (volume and pitch
// factors, mute, pause), after a group changed.
OvraResult ChannelApplyGroup (ChannelI * channel);
// Moves the channel into group (the master group for none): its voice
// mixes into the group's head from then on, its settings re-applied.
OvraResult ChannelSetChannelGroup (ChannelI * channel, ovra::ChannelGroupI * group);
// Kind 0: the stop delay in ms (high); 1 and 2: the start and end clocks
// in output samples ((high << 32) + low); other kinds 37.
OvraResult ChannelSetDelay (ChannelI * channel, int kind, uint32_t high, uint32_t low);
// Below the sound's length in the unit (37 otherwise).
OvraResult ChannelSetPosition (ChannelI * channel, uint32_t position, uint32_t timeUnit);
// -1 loops for ever, 0 plays once.
OvraResult ChannelSetLoopCount (ChannelI * channel, int count);
OvraResult ChannelGetLoopCount (ChannelI * channel, int * outCount);
// start before end, in units 1, 2 or 4 of the sound (25 for others).
OvraResult ChannelSetLoopPoints (ChannelI * channel, uint32_t start, uint32_t startUnit, uint32_t end, uint32_t endUnit);
OvraResult ChannelGetLoopPoints (ChannelI * channel, uint32_t * outStart, uint32_t startUnit, uint32_t * outEnd, uint32_t endUnit);

// The position and velocity of a 3D channel (either may be null to keep
// it); 47 for a 2D one.
OvraResult ChannelSet3DAttributes (ChannelI * channel, const OvraVector * position, const OvraVector * velocity);
// 37 unless 0 <= min <= max.
OvraResult ChannelSet3DMinMaxDistance (ChannelI * channel, float minDistance, float maxDistance);
// The cone: inside and outside angles in degrees (0 <= inside <= outside
// <= 360) and the volume outside (0..1); 37 otherwise.
OvraResult ChannelSet3DConeSettings (ChannelI * channel, float insideAngle, float outsideAngle, float outsideVolume);
OvraResult ChannelSet3DConeOrientation (ChannelI * channel, const OvraVector * orientation);
// Direct and reverb occlusion, each clamped to 0..1, as the current values
// (and the targets the update moves them to when setTarget).
OvraResult ChannelSet3DOcclusion (ChannelI * channel, float direct, float reverb, bool setTarget);
// The 3D pass of one channel, elapsedMs after the last: occlusion from the
// system's geometry followed over 500 ms, distance attenuation under the
// sound's rolloff law and the cone from the nearest listener, the Doppler
// factor with one listener, and the direction from listener 0 panned over
// the speaker ring. 39 when the listener's vectors are not of unit length
// (the levels stay).
OvraResult ChannelUpdate3D (ChannelI * channel, uint32_t elapsedMs);

// Sets the callback of a kind (0 to 2, 37 otherwise) and the word passed
// back to it; a null callback clears it. Stops clear them all.
OvraResult ChannelSetCallback (ChannelI * channel, int kind, ChannelCallback callback, uint32_t word);
// Fires the sync-point callback for each of the sound's sync points the
// play position has passed since the last walk, in the playing direction
// and across a loop's wrap; with resync the cursor only moves to the
// position, firing nothing.
void ChannelUpdateSyncPoints (ChannelI * channel, bool resync);

// The volume the channel is heard at: volume, and for a 3D channel its
// cone gain, distance attenuation and direct-occlusion gain.
float ChannelGetAudibility (const ChannelI * channel);
// The swap onto a virtual voice at the channel's position: false only
// clears the forced mark; true marks the channel and moves it from its
// software voice (ResultNoChannel when no virtual voice is free).
OvraResult ChannelSetForcedVirtual (ChannelI * channel, bool isVirtual);
// Under init flag 0x80, a channel at or below the system's audibility floor
// moves onto a virtual voice at its position (unless reverb still carries
// it); heard again, it waits for the update to give it a voice back.
OvraResult ChannelUpdatePriority (ChannelI * channel);

// The channel's importance: priority x 1001 - audibility x 1000 + 1000,
// from 0 (priority 0, full volume) to 257256 (priority 256, silent);
// lower is more important.
uint32_t ChannelPriorityKey (const ChannelI * channel);

// The channel pass of the system update: virtual voices move on by
// elapsedMs, channels whose voice has ended are stopped, and virtual
// channels take the software voices that are free again, resuming where
// their virtual voice stood.
OvraResult ChannelsUpdate (SystemI * system, uint32_t elapsedMs);

// What a hardware voice is sent: the volume with the groups', the cone's
// and, under the library's own distance law (custom or linear rolloff, a
// rolloff callback), the distance attenuation; 0 when muted. outDirect is
// the direct-occlusion gain. The frequency with the groups' pitch.
float ChannelHardwareGain (const ChannelI * channel, float * outDirect);
float ChannelHardwareFrequency (const ChannelI * channel);
bool ChannelLibraryRolloff (const ChannelI * channel);

// Stops every channel of the system that plays unit (a unit about to go).
void ChannelsStopPlayingUnit (SystemI * system, const DSPI * unit);

} // namespace ovra
