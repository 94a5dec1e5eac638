/*
 * Plays sounds and DSP units on channels and carries out what callers ask of them. ChannelPlay
 * takes a hardware, software or virtual voice, copies the sound's defaults into the channel, sets
 * the voice up paused, sends it the levels and starts it. Setters store their value in the channel
 * as well as sending it on, so a voice can be exchanged and ApplyLevels can tell the new one
 * everything again. ChannelsUpdate moves positions, 3D gains and sync points on, stops what has
 * ended and shares out the voices by importance. A channel is live while m_real is set.
 */
#include "Ovra/src/ovra_channeli.h"
#include "Ovra/src/ovra_channel3d.h"
#include "Ovra/src/ovra_channel_hardware.h"
#include "Ovra/src/ovra_channel_real.h"
#include "Ovra/src/ovra_geometry.h"
#include "Ovra/src/ovra_output_software.h"
#include "Ovra/src/ovra_sound_sample.h"
#include "Ovra/src/ovra_stream.h"
#include <algorithm>
#include <cmath>
#include <vector>

using namespace ovra;

namespace {

// The two flags are the only record of which class m_real points to, so they must change together
// with it: a flag left over from an earlier voice would make one of these casts wrong. A channel
// without a voice gives null here as well as in Hardware and Emulated.
ChannelSoftware * Software (ChannelI * channel) {
    return channel->m_real && !channel->m_realIsVirtual && !channel->m_realIsHardware ? static_cast<ChannelSoftware *>(channel->m_real) : nullptr;
}

ChannelHardware * Hardware (ChannelI * channel) {
    return channel->m_real && channel->m_realIsHardware ? static_cast<ChannelHardware *>(channel->m_real) : nullptr;
}

// The output's sample of part i of a sound created in hardware mode (the
// sound's own for part 0 of a sound held whole), else none.
SampleHardware * HardwareSample (const SoundI * sound, int part = 0) {
    auto * sample = dynamic_cast<const SoundSample *>(sound);
    // For a sound in parts the samples of the parts count, not the whole's own. With two parts,
    // parts 0 and 1 give their samples and part 2 gives none.
    if (sample && sample->m_partCount > 0) {
        auto * piece = part < sample->m_partCount ? dynamic_cast<const SoundSample *>(sample->m_parts[part]) : nullptr;
        return piece ? piece->m_hardware : nullptr;
    }
    return sample && part == 0 ? sample->m_hardware : nullptr;
}

// The hardware voices a sound needs: one per part, else one.
int HardwareVoicesNeeded (const SoundI * sound) {
    return sound->m_partCount > 0 ? sound->m_partCount : 1;
}

// Voice 0 is m_real and voice i is m_moreReal[i - 1], so i may run from 0 to m_moreRealCount. The
// channel must be on hardware, since nothing here checks the kind before the cast.
ChannelHardware * HardwareVoice (ChannelI * channel, int i) {
    return static_cast<ChannelHardware *>(i == 0 ? channel->m_real : channel->m_moreReal[i - 1]);
}

// Each hardware voice of the channel in part order; the first failure is
// returned, every voice still visited.
template <typename TCall>
OvraResult EachHardware (ChannelI * channel, TCall call) {
    // A channel that is not on hardware gets ResultOk without a call, so callers may use this with
    // no test of their own, as ChannelVoicesSetPaused does.
    OvraResult first = ResultOk;
    if (!Hardware(channel))
        return first;
    for (int i = 0; i <= channel->m_moreRealCount; ++i) {
        OvraResult result = call(HardwareVoice(channel, i), i);
        if (first == ResultOk)
            first = result;
    }
    return first;
}

// Voices of the output's own pool for a hardware sample, one per part;
// none are taken unless all are.
bool TakeHardwareVoice (ChannelI * channel, uint32_t mode, int needed) {
    Output * output = channel->m_system->m_output;
    ChannelReal * voices[OVRA_SOUND_MAX_PARTS] = {};
    int got = 0;
    if (!output || needed < 1 || needed > OVRA_SOUND_MAX_PARTS)
        return false;
    // The pool may hand out some voices and still fall short. Those are stopped again, and the
    // channel's own fields are not touched until the full number is there, so after a failure the
    // channel still has the voice it had before.
    if (output->getFreeChannel(mode, voices, needed, &got, false) != ResultOk || got != needed) {
        for (int i = 0; i < got && i < needed; ++i)
            if (voices[i])
                static_cast<ChannelHardware *>(voices[i])->Stop();
        return false;
    }
    channel->m_real = voices[0];
    for (int i = 1; i < needed; ++i)
        channel->m_moreReal[i - 1] = voices[i];
    channel->m_moreRealCount = needed - 1;
    channel->m_realIsVirtual = false;
    channel->m_realIsHardware = true;
    return true;
}

// The pan hardware voice i plays at: the channels of a split stereo sound
// go hard left and right, the others at the channel's pan.
float HardwarePan (const ChannelI * channel, int i) {
    const SoundI * sound = channel->m_sound;
    // Two voices play at -1 and 1 whatever the mask says. Four voices of a sound with the mask
    // tested below play at -1, 1, -1, 1; with any other mask each takes the channel's own pan.
    const int voices = channel->m_moreRealCount + 1;
    if (voices >= 2 && sound && (voices == 2 || sound->m_speakerMask == 0x20000000u))
        return (i % 2 == 0) ? -1.0f : 1.0f;
    return channel->m_pan;
}

ChannelEmulated * Emulated (ChannelI * channel) {
    return channel->m_real && channel->m_realIsVirtual ? static_cast<ChannelEmulated *>(channel->m_real) : nullptr;
}

DSPI * MasterHead (SystemI * system) {
    return system->m_masterChannelGroup ? system->m_masterChannelGroup->m_dspHead : nullptr;
}

// The head of the channel group the channel mixes into.
DSPI * GroupHead (ChannelI * channel) {
    // A group that has no unit of its own mixes into the master group's head. The result is null
    // when the master group has no unit either.
    return channel->m_group && channel->m_group->m_dspHead ? channel->m_group->m_dspHead : MasterHead(channel->m_system);
}

// Links the channel at the head of group's list of channels (the master
// group for none), leaving the one it was in.
void JoinGroup (ChannelI * channel, ChannelGroupI * group) {
    // The link node can be in one list only, so it leaves the old group's before it enters the new
    // one's. With no group at all it is linked to itself, which keeps a later removal harmless.
    if (channel->m_group)
        ListRemove(&channel->m_groupLink.m_node);
    channel->m_group = group ? group : channel->m_system->m_masterChannelGroup;
    channel->m_groupLink.m_channel = channel;
    if (channel->m_group)
        ListInsertAfter(&channel->m_group->m_channels, &channel->m_groupLink.m_node);
    else
        ListInit(&channel->m_groupLink.m_node);
}

// The speakers a row of levels may be set for in each speaker mode, and
// the row speakers 4 and 5 go to in mode 3; -1 for a speaker the mode has
// not.
int SpeakerRow (int speakerMode, int speaker) {
    static const uint8_t ALLOWED[8] = { 0, 0x01, 0x03, 0x33, 0x37, 0x3F, 0xFF, 0x3F };
    // A speaker mode outside 1 to 7 restricts nothing: the speaker is its own row.
    if (speakerMode < 1 || speakerMode > 7)
        return speaker;
    if (!(ALLOWED[speakerMode] & (1u << speaker)))
        return -1;
    // In mode 3 speakers 4 and 5 use rows 2 and 3. The stored levels and the voice's matrix are
    // indexed by this row and not by the speaker, so a setter and its getter must both come
    // through here.
    return speakerMode == 3 && speaker >= 4 ? speaker - 2 : speaker;
}

int OutputRows (const SystemI * system) {
    // Mode 7 has six rows whatever the output's channel count is. The result bounds the speaker
    // numbers that callers may name and the rows ApplyLevels sends.
    return system->m_speakerMode == 7 ? 6 : system->m_outputChannels;
}

// A voice for the sound's kind: the output's own for a hardware sample,
// else software; virtual when none is free.
OvraResult TakeVoice (ChannelI * channel, const SoundI * sound) {
    SystemI * system = channel->m_system;
    const uint32_t mode = sound->m_mode;
    ChannelReal * voices[1] = {};
    int got = 0;
    channel->m_realIsHardware = false;
    channel->m_moreRealCount = 0;
    // A hardware sample never tries a software voice. When the output cannot give a voice for
    // every part, the channel falls through to a virtual one and waits there for ChannelsUpdate to
    // bring it back.
    if (HardwareSample(sound)) {
        if (TakeHardwareVoice(channel, mode, HardwareVoicesNeeded(sound)))
            return ResultOk;
    } else if (system->m_softwareOutput && system->m_softwareOutput->getFreeChannel(mode, voices, 1, &got, false) == ResultOk && got == 1) {
        channel->m_real = voices[0];
        channel->m_realIsVirtual = false;
        return ResultOk;
    }
    if (!system->m_emulatedOutput)
        return ResultNoChannel;
    OvraResult result = system->m_emulatedOutput->getFreeChannel(mode, voices, 1, &got, false);
    if (result != ResultOk)
        return result;
    // Success alone does not promise a voice, so the count is checked as well; otherwise m_real
    // could be set to null while the channel is taken for a virtual one.
    if (got != 1)
        return ResultNoChannel;
    channel->m_real = voices[0];
    channel->m_realIsVirtual = true;
    return ResultOk;
}

OvraResult SetupSoftware (ChannelSoftware * voice, ChannelI * channel, SoundI * sound, uint32_t loopStart, uint32_t loopLength, int32_t loopCount) {
    auto * sample = dynamic_cast<SoundSample *>(sound);
    // A sound with no wave data of its own but with a sentence plays through the sentence's wave,
    // which stands in for the sample in the same call. A sound with neither cannot be played by a
    // software voice and ends in ResultFormat.
    if (sample && !sample->m_sample && sample->m_sentenceWave.m_sentence)
        return voice->SetupSound(&sample->m_sentenceWave, GroupHead(channel), channel->m_mode, loopStart, loopLength, loopCount, sound->m_speakerMask);
    if (!sample || !sample->m_sample)
        return ResultFormat;
    return voice->SetupSound(sample->m_sample, GroupHead(channel), channel->m_mode, loopStart, loopLength, loopCount, sound->m_speakerMask);
}

// The voice loops the stream's whole ring for ever.
OvraResult SetupStreamRing (ChannelSoftware * voice, ChannelI * channel, Stream * stream) {
    // The stream's own loop bits are replaced, because a voice looping both ways would run
    // backwards over the ring while it is being filled. How often the stream itself loops is kept
    // apart from the voice, in the channel's stream state.
    uint32_t mode = (stream->m_mode & ~(ModeLoopOff | ModeLoopNormal | ModeLoopBidi)) | ModeLoopNormal;
    return voice->SetupSound(stream->m_sample, GroupHead(channel), mode, 0, stream->m_bufferLength, -1, stream->m_speakerMask);
}

// Each hardware voice plays its part of the stream's ring (the whole ring
// for a ring held whole) for ever.
OvraResult SetupHardwareRing (ChannelI * channel, Stream * stream) {
    for (int i = 0; i <= channel->m_moreRealCount; ++i) {
        ChannelHardware * voice = HardwareVoice(channel, i);
        // The loop fields are set before SetupSound, voice by voice. When one voice fails the rest
        // are not set up; the callers stop all the voices together, so nothing needs undoing here.
        voice->m_ring = true;
        voice->m_loopStart = 0;
        voice->m_loopLength = stream->m_bufferLength;
        voice->m_loopCount = -1;
        OvraResult result = voice->SetupSound(channel, HardwareSample(stream, i));
        if (result != ResultOk)
            return result;
    }
    return ResultOk;
}

OvraResult SetupVoice (ChannelI * channel, SoundI * sound) {
    if (sound->IsStream()) {
        // The voices play the stream's ring for ever, a hardware ring held
        // in parts one part on each; the stream channel keeps the place in
        // the stream. On a virtual voice the stream is not read, and one
        // that cannot seek back to where the virtual voice got to needs a
        // voice that mixes.
        auto * stream = static_cast<Stream *>(sound);
        // Without a ring, either in a sample of the stream's own or in the output's hardware,
        // there is nothing a voice could play from.
        if (!stream->m_sample && !HardwareSample(stream))
            return ResultNoChannel;
        OvraResult result = ResultOk;
        if (ChannelSoftware * voice = Software(channel)) {
            result = SetupStreamRing(voice, channel, stream);
        } else if (Hardware(channel)) {
            result = SetupHardwareRing(channel, stream);
        } else {
            if (!StreamCanGoVirtual(stream))
                return ResultNoChannel;
            EmulatedPosition state;
            state.m_length = stream->m_length;
            state.m_loopStart = stream->m_loopStart;
            state.m_loopLength = stream->m_loopLength;
            state.m_loopCount = stream->m_loopCount;
            state.m_mode = channel->m_mode;
            // SetupSound puts the virtual voice at position 0, so the position can only be written
            // after it. The loop in state is the stream's real one, not the ring's, because a
            // virtual voice has no ring to go round.
            result = Emulated(channel)->SetupSound(state, GroupHead(channel));
            // It plays on from where the stream's buffer starts.
            Emulated(channel)->m_state.m_position = stream->m_flushedAt;
        }
        // The stream's place is set up last and only for a voice that is ready. On a failure the
        // caller runs ChannelStop, which gives the voice back.
        return result == ResultOk ? StreamChannelStart(channel, stream) : result;
    }
    if (ChannelSoftware * voice = Software(channel))
        return SetupSoftware(voice, channel, sound, sound->m_loopStart, sound->m_loopLength, sound->m_loopCount);
    if (Hardware(channel)) {
        for (int i = 0; i <= channel->m_moreRealCount; ++i) {
            ChannelHardware * voice = HardwareVoice(channel, i);
            // The sound is held whole in its parts, so the loop is the sound's own and every
            // part's voice gets the same one. This is what keeps the parts together when they
            // loop.
            voice->m_ring = false;
            voice->m_loopStart = sound->m_loopStart;
            voice->m_loopLength = sound->m_loopLength;
            voice->m_loopCount = sound->m_loopCount;
            OvraResult result = voice->SetupSound(channel, HardwareSample(sound, i));
            if (result != ResultOk)
                return result;
        }
        return ResultOk;
    }
    // A virtual voice needs no wave data, only the length, loop and mode from which
    // EmulatedAdvance works out where the sound would be.
    EmulatedPosition state;
    state.m_length = sound->m_length;
    state.m_loopStart = sound->m_loopStart;
    state.m_loopLength = sound->m_loopLength;
    state.m_loopCount = sound->m_loopCount;
    state.m_mode = channel->m_mode;
    return Emulated(channel)->SetupSound(state, GroupHead(channel));
}

// What the channel group and the groups above it make of their channels:
// volume and pitch factors, pause and mute.
float GroupVolume (const ChannelI * channel) {
    return channel->m_group ? channel->m_group->m_effectiveVolume : 1.0f;
}

float GroupPitch (const ChannelI * channel) {
    return channel->m_group ? channel->m_group->m_effectivePitch : 1.0f;
}

bool GroupPaused (const ChannelI * channel) {
    return channel->m_group && channel->m_group->m_effectivePaused;
}

bool GroupMuted (const ChannelI * channel) {
    return channel->m_group && channel->m_group->m_effectiveMute;
}

// Paused as asked or by a group.
bool RealPaused (const ChannelI * channel) {
    return (channel->m_flags & OVRA_CHAN_PAUSED) || GroupPaused(channel);
}

float SentVolume (const ChannelI * channel) {
    // Muting sends 0 and leaves m_volume alone, so the old level returns by sending the volume
    // again.
    if (channel->m_flags & OVRA_CHAN_MUTED)
        return 0.0f;
    bool is3d = channel->m_sound && (channel->m_mode & Mode3d);
    // For example, volume 0.8 in a group at 0.5, with the fade and the reverb's direct gain at 1,
    // is sent as 0.4; a 3D channel with attenuation 0.5 and cone gain 1 then sends 0.2. Occlusion
    // is not part of it: it goes separately through SentDirect, so that a voice with a low-pass
    // can filter by it.
    float volume = channel->m_volume * channel->m_groupFade * channel->m_reverbDirectGain * GroupVolume(channel);
    return is3d ? volume * channel->m_coneGain * channel->m_attenuation : volume;
}

// The direct-occlusion gain a 3D channel sends apart from its volume.
float SentDirect (const ChannelI * channel) {
    bool is3d = channel->m_sound && (channel->m_mode & Mode3d);
    return is3d ? channel->m_directGain : 1.0f;
}

// The frequency a voice plays at: the groups' pitch, and for a 3D channel
// its Doppler factor.
float SentFrequency (const ChannelI * channel) {
    // A channel at 44100 Hz in a group at pitch 0.5 plays at 22050 Hz, and with a Doppler factor
    // of 1.1 at 24255 Hz. m_frequency keeps the 44100, so neither factor builds up from one update
    // to the next.
    bool is3d = channel->m_sound && (channel->m_mode & Mode3d);
    float frequency = channel->m_frequency * GroupPitch(channel);
    return is3d ? frequency * channel->m_doppler : frequency;
}

// What a hardware voice is sent: the library's distance law only where
// the sound or the system asks for it (the voice attenuates by its own
// otherwise) and no Doppler (the voice applies its own).
bool LibraryRolloff (const ChannelI * channel) {
    return (channel->m_mode & (ModeRolloffCustom | ModeRolloffLinear)) || channel->m_system->m_rolloffCallback;
}

float HardwareFrequency (const ChannelI * channel) {
    return channel->m_frequency * GroupPitch(channel);
}

// Sends the channel's volume to its voice, whichever kind it is.
OvraResult SendVolume (ChannelI * channel) {
    // A virtual voice has no level to set, so nothing is sent and the answer is ResultOk. The
    // values stay in the channel and reach the next voice that mixes through ApplyLevels.
    if (ChannelSoftware * voice = Software(channel))
        return voice->SetVolume(SentVolume(channel), SentDirect(channel));
    if (Hardware(channel)) {
        float direct = 1.0f;
        float gain = ChannelHardwareGain(channel, &direct);
        // The parts of one sound share a single gain; only the pan differs between them.
        return EachHardware(channel, [&] (ChannelHardware * voice, int) { return voice->SetVolume(gain, direct); });
    }
    return ResultOk;
}

// Sends all that the channel has stored to a voice that knows none of it yet: after a start, after
// an exchange of voices, and after a change of group or of 2D and 3D. In the first two cases the
// voice is still paused, so no sound goes out at wrong levels.
void ApplyLevels (ChannelI * channel) {
    if (Hardware(channel)) {
        EachHardware(channel, [&] (ChannelHardware * voice, int) { return voice->SetFrequency(HardwareFrequency(channel)); });
        SendVolume(channel);
        if (!(channel->m_mode & Mode3d))
            EachHardware(channel, [&] (ChannelHardware * voice, int i) { return voice->SetPan(HardwarePan(channel, i)); });
    }
    if (ChannelSoftware * voice = Software(channel)) {
        voice->SetFrequency(SentFrequency(channel));
        voice->SetVolume(SentVolume(channel), SentDirect(channel));
        if (!(channel->m_mode & Mode3d)) {
            // m_panMode says which setter spoke last: 0 for the pan, 1 for the speaker mix, 2 for
            // the level matrix. Only that one is sent, since all three are written to the same
            // connection. Mode 2 without a matrix falls back to the pan.
            if (channel->m_panMode == 1) {
                voice->SetSpeakerMix(channel->m_speakerMix);
            } else if (channel->m_panMode == 2 && channel->m_levels) {
                // The matrix is stored row after row, each m_maxInputChannels wide whatever the
                // sound's channel count: with 16 inputs row 2 starts at entry 32. The width must
                // agree with the one used in ChannelSetSpeakerLevels and ChannelGetSpeakerLevels.
                int inputs = channel->m_system->m_maxInputChannels;
                for (int row = 0; row < OutputRows(channel->m_system); ++row)
                    voice->SetSpeakerLevels(row, channel->m_levels + row * inputs, inputs);
            } else {
                voice->SetPan(channel->m_pan);
            }
        }
    }
    // A 3D channel takes its speaker levels from its position instead of the pan. No time has
    // passed, so the occlusion is not moved on.
    if (channel->m_mode & Mode3d)
        ChannelUpdate3D(channel, 0);
}

bool Is3d (const ChannelI * channel) {
    return channel->m_sound && (channel->m_mode & Mode3d);
}

bool IsUnit (uint32_t unit) {
    return unit == TimeUnitMs || unit == TimeUnitPcm || unit == TimeUnitPcmBytes;
}

// The plain unit a sentence unit measures in (0 for none).
uint32_t SentencePlainUnit (uint32_t unit) {
    switch (unit) {
        case TimeUnitSentenceMs:
            return TimeUnitMs;
        case TimeUnitSentencePcm:
            return TimeUnitPcm;
        case TimeUnitSentencePcmBytes:
            return TimeUnitPcmBytes;
        default:
            return 0;
    }
}

bool IsSentenceUnit (uint32_t unit) {
    return SentencePlainUnit(unit) != 0 || unit == TimeUnitSentence || unit == TimeUnitSentenceSubsound;
}

// The sentence entry holding samples and that entry's first sample; the
// last entry (at its end) for a position at or past the sentence's end.
void SentenceEntryAt (const SoundI * sound, uint32_t samples, int * outIndex, uint32_t * outStart) {
    // With entries of 100, 50 and 200 samples, position 120 gives entry 1 starting at 100, and
    // position 500 gives entry 2 starting at 150. Callers make sure that the sentence has at least
    // one entry, as index 0 would otherwise name none.
    uint32_t start = 0;
    int index = 0;
    for (; index < sound->m_sentenceCount; ++index) {
        uint32_t length = sound->m_sentence[index].m_length;
        if (samples < start + length || index + 1 == sound->m_sentenceCount)
            break;
        start += length;
    }
    *outIndex = index;
    *outStart = start;
}

} // namespace

// The order matters throughout: the voice is taken first, the channel's fields are filled from the
// sound's defaults, the group is joined, the voice is set up and started while paused, and the
// channel moves to the used list. The caller's pause wish is applied last, when the levels are
// already in place.
OvraResult ovra::ChannelPlay(ChannelI * channel, SoundI * sound, bool paused) {
    if (!channel || !sound)
        return ResultInvalidParameter;
    // A stream, with the parent and subsounds it shares a codec with,
    // plays on one channel at a time.
    if (sound->IsStream())
        StreamStopSharers(static_cast<Stream *>(sound));
    // Up to here a failure can simply return, as the channel holds no voice. Once m_real is set
    // the error paths go through ChannelStop, which gives the voice back and clears the fields
    // again.
    OvraResult result = TakeVoice(channel, sound);
    if (result != ResultOk)
        return result;
    channel->m_sound = sound;
    channel->m_mode = sound->m_mode;
    // While this flag is set the updates pass the channel over, ChannelApplyGroup does not touch
    // its pause state and ChannelUpdatePriority does not make it virtual. The first
    // ChannelSetPaused with false clears it, so a channel started paused keeps it until it is
    // resumed.
    channel->m_flags = OVRA_CHAN_STARTING;
    channel->m_priority = sound->m_defaultPriority;
    channel->m_volume = sound->m_defaultVolume;
    channel->m_groupFade = channel->m_groupFadeTarget = 1.0f;
    channel->m_frequency = sound->m_defaultFrequency;
    channel->m_pan = sound->m_defaultPan;
    channel->m_panMode = 0;
    for (float & level : channel->m_speakerMix)
        level = 1.0f;
    channel->m_stopDelayMs = 0;
    channel->m_startClock = channel->m_system->m_sampleClock;
    channel->m_endClock = 0;
    channel->m_minDistance = sound->m_minDistance;
    channel->m_maxDistance = sound->m_maxDistance;
    channel->m_attenuation = 1.0f;
    // Until ChannelSet3DAttributes is called a 3D sound sits where listener 0 was at the start of
    // the play.
    channel->m_position3d = channel->m_system->m_listeners[0].m_position;
    channel->m_velocity3d = {};
    channel->m_distance3d = 0.0f;
    sound->Get3DConeSettings(&channel->m_coneInside, &channel->m_coneOutside, &channel->m_coneOutsideVolume);
    channel->m_coneOrientation = { 0.0f, 0.0f, 1.0f };
    channel->m_coneGain = 1.0f;
    channel->m_doppler = 1.0f;
    channel->m_dopplerLevel = 1.0f;
    channel->m_directOcclusion = channel->m_reverbOcclusion = 0.0f;
    channel->m_directTarget = channel->m_reverbTarget = 0.0f;
    channel->m_directGain = 1.0f;
    channel->m_reverbDirectGain = 1.0f;
    // The list of sync points has a sentinel at each end, so the first real point is the one after
    // the head. Sounds without points keep a null cursor.
    channel->m_syncCursor = sound->m_syncPointCount > 0 && sound->m_syncHead ? reinterpret_cast<SyncPoint *>(sound->m_syncHead->m_node.m_next) : nullptr;
    channel->m_syncLastPosition = 0;
    // SetupVoice hangs the voice under the head of the channel's group, so the group must be
    // joined before it. Every play begins in the master group.
    JoinGroup(channel, nullptr);
    if ((result = SetupVoice(channel, sound)) != ResultOk) {
        ChannelStop(channel);
        return result;
    }
    if (ChannelSoftware * voice = Software(channel)) {
        // Paused before Start, so the units become active without a sound reaching the mix until
        // ChannelSetPaused lets it through.
        voice->SetPaused(true);
        ApplyLevels(channel);
        result = voice->Start();
    } else if (Hardware(channel)) {
        // Started paused, the voices play once the channel is resumed.
        EachHardware(channel, [] (ChannelHardware * voice, int) { return voice->SetPaused(true); });
        ApplyLevels(channel);
        result = EachHardware(channel, [] (ChannelHardware * voice, int) { return voice->Start(); });
    } else {
        channel->m_flags |= OVRA_CHAN_HOLD_VIRTUAL;
        // A virtual voice has no Start to call; its two flags are set directly. It counts as
        // playing but stands still until the channel is resumed.
        Emulated(channel)->m_flags |= OVRA_REAL_PAUSED | OVRA_REAL_PLAYING;
    }
    if (result != ResultOk) {
        ChannelStop(channel);
        return result;
    }
    // Appended at the end, so the used list is in the order of play. The stable sorts in
    // ChannelsUpdate and ChannelsFadeGroups rely on this to prefer the earlier of two equally
    // important channels.
    ListRemove(&channel->m_node);
    ListInsertBefore(&channel->m_system->m_usedChannels, &channel->m_node);
    if (SoundGroupI * group = sound->m_group.m_group)
        ++group->m_playingCounter;
    return paused ? ChannelSetPaused(channel, true) : ChannelSetPaused(channel, false);
}

OvraResult ovra::ChannelPlayDsp(ChannelI * channel, DSPI * dsp, bool paused) {
    if (!channel || !dsp)
        return ResultInvalidParameter;
    SystemI * system = channel->m_system;
    ChannelReal * voices[1] = {};
    int got = 0;
    // Only a software voice can play a unit. There is no virtual fallback as there is for sounds,
    // so with no voice free the call fails with ResultNoChannel before the channel has changed.
    if (!system->m_softwareOutput || system->m_softwareOutput->getFreeChannel(Mode2d | ModeSoftware, voices, 1, &got, false) != ResultOk || got != 1)
        return ResultNoChannel;
    channel->m_real = voices[0];
    channel->m_realIsVirtual = false;
    channel->m_realIsHardware = false;
    channel->m_moreRealCount = 0;
    // A null sound is how the rest of the code recognises a channel that plays a unit: Is3d
    // answers false for it, GoVirtual leaves its voice alone and the sentence, loop and mode calls
    // refuse it.
    channel->m_sound = nullptr;
    // ChannelsStopPlayingUnit finds the channel by this pointer when the unit has to go.
    channel->m_dsp = dsp;
    channel->m_mode = Mode2d | ModeSoftware;
    channel->m_flags = OVRA_CHAN_STARTING;
    channel->m_priority = dsp->m_defaultPriority;
    channel->m_volume = dsp->m_defaultVolume;
    channel->m_groupFade = channel->m_groupFadeTarget = 1.0f;
    channel->m_frequency = dsp->m_defaultFrequency;
    channel->m_pan = dsp->m_defaultPan;
    channel->m_panMode = 0;
    for (float & level : channel->m_speakerMix)
        level = 1.0f;
    channel->m_stopDelayMs = 0;
    channel->m_startClock = system->m_sampleClock;
    channel->m_endClock = 0;
    channel->m_attenuation = 1.0f;
    channel->m_coneGain = 1.0f;
    channel->m_doppler = 1.0f;
    channel->m_directOcclusion = channel->m_reverbOcclusion = 0.0f;
    channel->m_directTarget = channel->m_reverbTarget = 0.0f;
    channel->m_directGain = 1.0f;
    channel->m_reverbDirectGain = 1.0f;
    channel->m_syncCursor = nullptr;
    channel->m_syncLastPosition = 0;
    // SetupDsp needs the group's head, so the group comes first, as in ChannelPlay.
    JoinGroup(channel, nullptr);
    ChannelSoftware * voice = Software(channel);
    OvraResult result = voice->SetupDsp(dsp, GroupHead(channel));
    if (result == ResultOk) {
        voice->SetPaused(true);
        ApplyLevels(channel);
        result = voice->Start();
    }
    if (result != ResultOk) {
        ChannelStop(channel);
        return result;
    }
    ListRemove(&channel->m_node);
    ListInsertBefore(&system->m_usedChannels, &channel->m_node);
    return ChannelSetPaused(channel, paused);
}

namespace {

// The reverb instance a channel's reverb properties are for: 1, 2 or 3 by
// their flags 0x10, 0x20, 0x40 (the first that is set), else 0.
int ReverbInstanceOf (const ReverbSource & props) {
    return (props.m_flags & 0x10) ? 1 : (props.m_flags & 0x20) ? 2
        : (props.m_flags & 0x40)                               ? 3
                                                               : 0;
}

} // namespace

OvraResult ovra::ChannelSetReverbProperties(ChannelI * channel, const ReverbSource * props) {
    if (!props)
        return ResultInvalidParameter;
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    SystemI * system = channel->m_system;
    // The level is in hundredths of a decibel: 0 gives a gain of 1, -2000 (20 dB down) gives 0.1
    // and -600 about 0.5. The volume is sent again only when this gain has changed.
    const float direct = std::pow(10.0f, (float)props->m_direct / 2000.0f);
    if (direct != channel->m_reverbDirectGain) {
        channel->m_reverbDirectGain = direct;
        SendVolume(channel);
    }
    // Stored for the channel in the ambient reverb, and in the 3D-mix reverb
    // and each 3D reverb of kind 1 at their first instance. No operation of
    // the library makes a reverb instance's unit, so there are no sends to
    // connect or level here.
    OvraResult result = system->m_ambientReverb.setSource(ReverbInstanceOf(*props), channel->m_index, props, nullptr);
    if (result != ResultOk)
        return result;
    if ((result = system->m_mixReverb.setSource(0, channel->m_index, props, nullptr)) != ResultOk)
        return result;
    // Only 3D reverbs of kind 1 take the properties, always at instance 0 whatever the flags say.
    // The first failure ends the walk, with the reverbs before it already updated.
    for (ListNode * node = system->m_reverbs3d.m_next; node != &system->m_reverbs3d; node = node->m_next) {
        auto * reverb = reinterpret_cast<ReverbI *>(node);
        if (reverb->m_kind == 1 && (result = reverb->setSource(0, channel->m_index, props, nullptr)) != ResultOk)
            return result;
    }
    return ResultOk;
}

OvraResult ovra::ChannelGetReverbProperties(ChannelI * channel, ReverbSource * props) {
    if (!props)
        return ResultInvalidParameter;
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    // props is read as well as written: the flags the caller puts in choose the reverb instance
    // whose settings come back.
    return channel->m_system->m_ambientReverb.getSource(ReverbInstanceOf(*props), channel->m_index, props, nullptr);
}

// Gives the voice's own place, which for a stream is a place in its ring and not in the stream;
// ChannelGetPosition gives the latter. For a sound in parts the first voice answers for all of
// them. On a virtual voice the result is false with 0 samples.
bool ovra::ChannelVoicePosition(ChannelI * channel, uint32_t * outSamples) {
    *outSamples = 0;
    if (ChannelSoftware * voice = Software(channel))
        return voice->GetPosition(outSamples) == ResultOk;
    if (ChannelHardware * voice = Hardware(channel))
        return voice->GetPosition(outSamples) == ResultOk;
    return false;
}

bool ovra::ChannelHasVoice(ChannelI * channel) {
    return Software(channel) || Hardware(channel);
}

// Reads the state of the voice itself, so a pause that comes from the group or from
// ChannelVoicesSetPaused shows here too, which ChannelGetPaused does not report.
bool ovra::ChannelVoicePaused(ChannelI * channel) {
    if (ChannelSoftware * voice = Software(channel))
        return (voice->m_flags & OVRA_REAL_PAUSED) != 0;
    if (ChannelHardware * voice = Hardware(channel))
        return (voice->m_flags & OVRA_REAL_PAUSED) != 0;
    return false;
}

// Works on the voices only and leaves the channel's paused flag as it is. The caller has to
// restore the state afterwards, since the channel does not remember that its voices were held.
void ovra::ChannelVoicesSetPaused(ChannelI * channel, bool paused) {
    if (ChannelSoftware * voice = Software(channel))
        voice->SetPaused(paused);
    EachHardware(channel, [&] (ChannelHardware * voice, int) { return voice->SetPaused(paused); });
}

// The position goes straight to the voices: no unit is converted, the results are dropped and the
// sync cursor stays where it was. ChannelSetPosition is the call that does all of this.
void ovra::ChannelVoicesSetPosition(ChannelI * channel, uint32_t samples) {
    if (ChannelSoftware * voice = Software(channel))
        voice->SetPosition(samples);
    EachHardware(channel, [&] (ChannelHardware * voice, int) { return voice->SetPosition(samples); });
}

// Ends the play and makes the channel free again, also for a start that failed half way, so each
// step has to cope with fields that were never filled. The stream part ends first, then the
// voices, then the end callback runs, and only after that are the fields cleared.
OvraResult ovra::ChannelStop(ChannelI * channel) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    // Points passed since the last update still fire; a callback may have
    // stopped the channel itself.
    ChannelUpdateSyncPoints(channel, false);
    if (!channel->m_real)
        return ResultOk;
    StreamChannelEnd(channel);
    if (ChannelSoftware * voice = Software(channel))
        voice->Stop();
    else if (Hardware(channel))
        EachHardware(channel, [] (ChannelHardware * voice, int) { return voice->Stop(); });
    else
        Emulated(channel)->Stop();
    // The callback still sees the handle and the sound the channel played with, because both are
    // given up further down.
    if (ChannelCallback end = channel->m_callbacks[OVRA_CHANNEL_CALLBACK_END])
        end(channel->m_handleCurrent, OVRA_CHANNEL_CALLBACK_END, channel->m_callbackWords[OVRA_CHANNEL_CALLBACK_END], 0, 0);
    // Callbacks belong to one play. The next sound on this channel starts without them, so a
    // caller has to set them again after each play.
    for (int kind = 0; kind < OVRA_CHANNEL_CALLBACKS; ++kind) {
        channel->m_callbacks[kind] = nullptr;
        channel->m_callbackWords[kind] = 0;
    }
    channel->m_syncCursor = nullptr;
    if (channel->m_group) {
        ListRemove(&channel->m_groupLink.m_node);
        channel->m_group = nullptr;
    }
    if (channel->m_levels) {
        // The level matrix is borrowed from a pool the system's channels share, so it goes back
        // here and the next play starts without one.
        channel->m_system->m_speakerLevels.free(channel->m_levels);
        channel->m_levels = nullptr;
    }
    SoundGroupI * group = channel->m_sound ? channel->m_sound->m_group.m_group : nullptr;
    if (group && group->m_playingCounter > 0)
        --group->m_playingCounter;
    channel->m_real = nullptr;
    channel->m_moreRealCount = 0;
    channel->m_realIsVirtual = false;
    channel->m_realIsHardware = false;
    channel->m_sound = nullptr;
    channel->m_mode = 0;
    channel->m_dsp = nullptr;
    channel->m_flags = 0;
    // The removal works from whichever list the channel is in. A start that failed has not reached
    // the used list yet, and the channel then just moves to the end of the free list.
    ListRemove(&channel->m_node);
    ListInsertBefore(&channel->m_system->m_freeChannels, &channel->m_node);
    // Comes after the end callback, which has to be passed the handle of the play that is ending.
    ChannelNextHandle(channel);
    return ResultOk;
}

OvraResult ovra::ChannelSetPaused(ChannelI * channel, bool paused) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    // The flag holds the caller's own wish. What reaches the voice is worked out from it and the
    // groups below, so a channel resumed inside a paused group stays silent and plays on as soon
    // as the group is resumed.
    channel->m_flags = paused ? (channel->m_flags | OVRA_CHAN_PAUSED) : (channel->m_flags & ~OVRA_CHAN_PAUSED);
    if (!paused)
        channel->m_flags &= ~OVRA_CHAN_STARTING;
    // A paused group holds its channels whatever they ask.
    paused = RealPaused(channel);
    if (ChannelSoftware * voice = Software(channel))
        return voice->SetPaused(paused);
    if (Hardware(channel))
        return EachHardware(channel, [&] (ChannelHardware * voice, int) { return voice->SetPaused(paused); });
    ChannelEmulated * voice = Emulated(channel);
    // A virtual voice holds its pause only as a flag, which decides whether UpdateStep advances
    // the position.
    voice->m_flags = paused ? (voice->m_flags | OVRA_REAL_PAUSED) : (voice->m_flags & ~OVRA_REAL_PAUSED);
    return ResultOk;
}

// Brings a channel into line with its group after the group's effective values, or the group
// itself, have changed. Nothing the caller stored is altered: volume, frequency and the wish to
// pause or mute are combined anew with the group's state and sent to the voice.
OvraResult ovra::ChannelApplyGroup(ChannelI * channel) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    // There are two mute flags: the requested one is the caller's, the other is the outcome with
    // the group's mute included. Rebuilding the second from the first lets a channel that was
    // muted itself stay muted when its group is unmuted.
    bool muted = (channel->m_flags & OVRA_CHAN_MUTE_REQUESTED) || GroupMuted(channel);
    channel->m_flags = muted ? (channel->m_flags | OVRA_CHAN_MUTED) : (channel->m_flags & ~OVRA_CHAN_MUTED);
    if (ChannelSoftware * voice = Software(channel))
        voice->SetFrequency(SentFrequency(channel));
    else if (Hardware(channel))
        EachHardware(channel, [&] (ChannelHardware * voice, int) { return voice->SetFrequency(HardwareFrequency(channel)); });
    SendVolume(channel);
    // Still being set up, a channel keeps its voice paused.
    if (channel->m_flags & OVRA_CHAN_STARTING)
        return ResultOk;
    // Setting the same wish again looks pointless but makes ChannelSetPaused take the group's
    // pause into account once more.
    return ChannelSetPaused(channel, (channel->m_flags & OVRA_CHAN_PAUSED) != 0);
}

// Reports only what was asked of the channel. One that is silent because its group is paused
// answers false.
OvraResult ovra::ChannelGetPaused(ChannelI * channel, bool * outPaused) {
    if (!outPaused)
        return ResultInvalidParameter;
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    *outPaused = (channel->m_flags & OVRA_CHAN_PAUSED) != 0;
    return ResultOk;
}

OvraResult ovra::ChannelSetVolume(ChannelI * channel, float volume) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    // 1.5 is stored as 1 and -0.2 as 0. After the volume is sent, the priority check can turn the
    // channel virtual at once when it has become inaudible and the system was set up for that.
    channel->m_volume = std::clamp(volume, 0.0f, 1.0f);
    OvraResult result = SendVolume(channel);
    if (result != ResultOk)
        return result;
    return ChannelUpdatePriority(channel);
}

OvraResult ovra::ChannelGetVolume(ChannelI * channel, float * outVolume) {
    if (!outVolume)
        return ResultInvalidParameter;
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    *outVolume = channel->m_volume;
    return ResultOk;
}

OvraResult ovra::ChannelSetFrequency(ChannelI * channel, float frequency) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    // Software and virtual voices take -1000000 to 1000000 Hz; below 0 they
    // play backwards. Hardware voices take 100 Hz and more.
    float previous = channel->m_frequency;
    // Negative values play backwards, but not on hardware, whose lowest frequency is positive:
    // -44100 stays as it is on a software voice and is raised to the minimum on a hardware one.
    // The stored value has neither group pitch nor Doppler in it.
    channel->m_frequency = std::clamp(frequency, Hardware(channel) ? OVRA_HARDWARE_MIN_FREQUENCY : -1000000.0f, 1000000.0f);
    OvraResult result = ResultOk;
    if (ChannelSoftware * voice = Software(channel))
        result = voice->SetFrequency(SentFrequency(channel));
    else if (Hardware(channel))
        result = EachHardware(channel, [&] (ChannelHardware * voice, int) { return voice->SetFrequency(HardwareFrequency(channel)); });
    if (result != ResultOk)
        return result;
    // Turned round, the walk starts again from where the channel stands.
    if (channel->m_syncCursor && (previous < 0.0f) != (channel->m_frequency < 0.0f))
        ChannelUpdateSyncPoints(channel, true);
    return ResultOk;
}

OvraResult ovra::ChannelGetFrequency(ChannelI * channel, float * outFrequency) {
    if (!outFrequency)
        return ResultInvalidParameter;
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    *outFrequency = channel->m_frequency;
    return ResultOk;
}

OvraResult ovra::ChannelSetPan(ChannelI * channel, float pan) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    // The pan is stored for a 3D channel too, though it is not heard there; it takes effect when
    // ChannelSetMode brings the channel back to 2D. Setting m_panMode to 0 puts an earlier mix or
    // matrix out of use.
    channel->m_pan = std::clamp(pan, -1.0f, 1.0f);
    channel->m_panMode = 0;
    // A hardware voice pans for itself, and a 3D one refuses.
    if (Hardware(channel))
        return EachHardware(channel, [&] (ChannelHardware * voice, int i) { return voice->SetPan(HardwarePan(channel, i)); });
    if (Is3d(channel))
        return ResultOk;
    if (ChannelSoftware * voice = Software(channel))
        return voice->SetPan(channel->m_pan);
    return ResultOk;
}

OvraResult ovra::ChannelSetMute(ChannelI * channel, bool mute) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    channel->m_flags = mute ? (channel->m_flags | OVRA_CHAN_MUTE_REQUESTED) : (channel->m_flags & ~OVRA_CHAN_MUTE_REQUESTED);
    // Muted as asked or by a group.
    bool muted = mute || GroupMuted(channel);
    channel->m_flags = muted ? (channel->m_flags | OVRA_CHAN_MUTED) : (channel->m_flags & ~OVRA_CHAN_MUTED);
    // Sending the volume again with its own value is what carries the mute: SentVolume and
    // ChannelHardwareGain read the flag that was just set. It also runs the priority check.
    return ChannelSetVolume(channel, channel->m_volume);
}

// Like ChannelGetPaused this gives the caller's own request; a mute that comes from the group is
// not reported.
OvraResult ovra::ChannelGetMute(ChannelI * channel, bool * outMute) {
    if (!outMute)
        return ResultInvalidParameter;
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    *outMute = (channel->m_flags & OVRA_CHAN_MUTE_REQUESTED) != 0;
    return ResultOk;
}

OvraResult ovra::ChannelSetSpeakerMix(ChannelI * channel, const float levels[8]) {
    if (!levels)
        return ResultInvalidParameter;
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    // The eight mix levels may amplify up to 5, unlike the matrix levels, which stop at 1. They
    // are kept even while the channel is in 3D, where the low-frequency level is the one still
    // used.
    for (int i = 0; i < 8; ++i)
        channel->m_speakerMix[i] = std::clamp(levels[i], 0.0f, 5.0f);
    channel->m_panMode = 1;
    if (Is3d(channel))
        return ResultOk;
    if (ChannelSoftware * voice = Software(channel))
        return voice->SetSpeakerMix(channel->m_speakerMix);
    if (Hardware(channel))
        return EachHardware(channel, [&] (ChannelHardware * voice, int) { return voice->SetSpeakerMix(channel->m_speakerMix); });
    return ResultOk;
}

OvraResult ovra::ChannelSetSpeakerLevels(ChannelI * channel, int speaker, const float * levels, int count) {
    if (!levels)
        return ResultInvalidParameter;
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    SystemI * system = channel->m_system;
    // A row of the stored matrix is m_maxInputChannels wide, so a larger count would write into
    // the next row.
    if (count > system->m_maxInputChannels)
        return ResultTooManyChannels;
    if (count < 0 || speaker < 0 || speaker >= OutputRows(system) || speaker >= OVRA_SPEAKERS)
        return ResultInvalidParameter;
    int row = SpeakerRow(system->m_speakerMode, speaker);
    if (row < 0)
        return ResultInvalidSpeaker;
    // The matrix is taken on the first call and stays with the channel until it stops. When the
    // pool has none left the error is returned and m_panMode keeps its old value.
    if (!channel->m_levels) {
        OvraResult result = system->m_speakerLevels.alloc(&channel->m_levels);
        if (result != ResultOk)
            return result;
    }
    float * stored = channel->m_levels + row * system->m_maxInputChannels;
    for (int i = 0; i < count; ++i)
        stored[i] = std::clamp(levels[i], 0.0f, 1.0f);
    channel->m_panMode = 2;
    if (Is3d(channel))
        return ResultOk;
    if (ChannelSoftware * voice = Software(channel))
        return voice->SetSpeakerLevels(row, stored, count);
    // Hardware voices are told the speaker itself, while the software voice takes the row that was
    // worked out from it.
    if (Hardware(channel))
        return EachHardware(channel, [&] (ChannelHardware * voice, int) { return voice->SetSpeakerLevels(speaker, stored, count); });
    return ResultOk;
}

OvraResult ovra::ChannelGetSpeakerLevels(ChannelI * channel, int speaker, float * levels, int count) {
    if (!levels || count <= 0)
        return ResultInvalidParameter;
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    SystemI * system = channel->m_system;
    if (speaker < 0 || speaker >= OutputRows(system) || speaker >= OVRA_SPEAKERS)
        return ResultInvalidParameter;
    int row = SpeakerRow(system->m_speakerMode, speaker);
    // Reads as 0 wherever no level can have been set: without a matrix, for a speaker the mode
    // does not have, and for inputs past the row's width. A caller may therefore ask for more
    // entries than exist.
    for (int i = 0; i < count; ++i)
        levels[i] = channel->m_levels && row >= 0 && i < system->m_maxInputChannels ? channel->m_levels[row * system->m_maxInputChannels + i] : 0.0f;
    return ResultOk;
}

OvraResult ovra::ChannelSetChannelGroup(ChannelI * channel, ChannelGroupI * group) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    // Looked up before JoinGroup, after which the old group can no longer be reached from the
    // channel. When both groups mix into the same head, say because the new one has no unit and
    // falls back to the master's, no connection has to move.
    DSPI * oldHead = GroupHead(channel);
    JoinGroup(channel, group);
    DSPI * newHead = GroupHead(channel);
    if (oldHead != newHead) {
        OvraResult result = ResultOk;
        if (ChannelSoftware * voice = Software(channel))
            result = voice->MoveToGroup(oldHead, newHead);
        else if (ChannelEmulated * emulated = Emulated(channel))
            result = emulated->MoveToGroup(oldHead, newHead);
        if (result != ResultOk)
            return result;
    }
    // A channel that plays a unit skips this, but ChannelApplyGroup still sends it the new group's
    // pitch, volume and pause.
    if (channel->m_sound)
        ApplyLevels(channel);
    return ChannelApplyGroup(channel);
}

OvraResult ovra::ChannelSetDelay(ChannelI * channel, int kind, uint32_t high, uint32_t low) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    // The two halves form one 64-bit clock: high 1 and low 5 give 4294967301.
    uint64_t clock = ((uint64_t)high << 32) + low;
    switch (kind) {
        case 0:
            // Kind 0 is a delay in milliseconds and not a clock; it takes high and ignores low. It
            // holds the channel for that long after its sound has ended.
            channel->m_stopDelayMs = high;
            return ResultOk;
        case 1:
            channel->m_startClock = clock;
            break;
        case 2:
            channel->m_endClock = clock;
            break;
        default:
            return ResultInvalidParameter;
    }
    // Only a software voice is told of the clocks here. For a virtual one they stay in the
    // channel: ChannelsUpdate waits for the start clock, and Resume passes both on to the new
    // voice.
    if (ChannelSoftware * voice = Software(channel))
        return voice->SetDelay(channel->m_startClock, channel->m_endClock);
    return ResultOk;
}

OvraResult ovra::ChannelSetPosition(ChannelI * channel, uint32_t position, uint32_t timeUnit) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    SoundI * sound = channel->m_sound;
    // A unit plays: the position goes to its voice as it is.
    if (!sound) {
        ChannelSoftware * voice = Software(channel);
        return voice ? voice->SetPosition(position) : ResultInvalidParameter;
    }
    uint32_t samples = 0;
    OvraResult result = ResultOk;
    // The sentence's own unit, TimeUnitSentence, can be read but not set: it goes to the other
    // branch and ends in ResultFormat.
    if (IsSentenceUnit(timeUnit) && timeUnit != TimeUnitSentence) {
        // Inside an entry: the named one, or the one playing now.
        if (!sound->m_sentence || sound->m_sentenceCount <= 0)
            return ResultInvalidParameter;
        uint32_t now = 0;
        if ((result = ChannelGetPosition(channel, &now, TimeUnitPcm)) != ResultOk)
            return result;
        int index = 0;
        uint32_t start = 0;
        uint32_t inside = 0;
        if (timeUnit == TimeUnitSentenceSubsound) {
            if (position >= (uint32_t)sound->m_sentenceCount)
                return ResultInvalidParameter;
            // Goes to the start of the named entry: with entries of 100, 50 and 200 samples,
            // position 2 gives sample 150.
            index = (int)position;
            start = 0;
            for (int i = 0; i < index; ++i)
                start += sound->m_sentence[i].m_length;
        } else {
            // Moves inside the entry playing now. With the same entries and the channel at sample
            // 120, the entry is 1 with start 100, so 20 samples lead to 120 and 50 or more are
            // refused.
            SentenceEntryAt(sound, now, &index, &start);
            if ((result = sound->toSamples(position, SentencePlainUnit(timeUnit), &inside)) != ResultOk)
                return result;
            if (inside >= sound->m_sentence[index].m_length)
                return ResultInvalidParameter;
        }
        samples = start + inside;
    } else {
        if (!IsUnit(timeUnit))
            return ResultFormat;
        uint32_t length = 0;
        if ((result = sound->GetLength(&length, timeUnit)) != ResultOk)
            return result;
        // The length is asked for in the caller's unit, so the check needs no conversion. The last
        // valid position is one below the length.
        if (position >= length)
            return ResultInvalidParameter;
        if ((result = sound->toSamples(position, timeUnit, &samples)) != ResultOk)
            return result;
    }
    if (channel->m_stream) {
        // A stream's voice cannot simply jump, since its ring holds only the part around the
        // present place; the stream side moves both.
        if ((result = StreamChannelSetPosition(channel, samples)) != ResultOk)
            return result;
    } else if (ChannelSoftware * voice = Software(channel)) {
        result = voice->SetPosition(samples);
        // A position past the loop end a voice cannot play is left alone.
        if (result != ResultOk && result != ResultInvalidParameter)
            return result;
    } else if (Hardware(channel)) {
        if ((result = EachHardware(channel, [&] (ChannelHardware * voice, int) { return voice->SetPosition(samples); })) != ResultOk)
            return result;
    } else {
        Emulated(channel)->m_state.m_position = samples;
    }
    // A jump passes no sync point.
    ChannelUpdateSyncPoints(channel, true);
    return ResultOk;
}

OvraResult ovra::ChannelSetLoopCount(ChannelI * channel, int count) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    if (ChannelStream * stream = channel->m_stream) {
        // The voice keeps looping its ring: the loops count in the stream.
        stream->m_loopsLeft = count;
        // Two counts are set because the ring is filled ahead of what is heard: one belongs to the
        // channel's place in the stream, the other to the filling. If they differed, the data and
        // the reported position would loop a different number of times.
        stream->m_stream->m_fillLoopsLeft = count;
        if (ChannelEmulated * emulated = Emulated(channel))
            emulated->m_state.m_loopCount = count;
        return stream->m_stream->SetLoopCount(count);
    }
    if (ChannelSoftware * voice = Software(channel))
        voice->m_voice.m_loopCount = count;
    else if (Hardware(channel))
        EachHardware(channel, [&] (ChannelHardware * voice, int) {
            voice->m_loopCount = count;
            return ResultOk;
        });
    else
        Emulated(channel)->m_state.m_loopCount = count;
    return ResultOk;
}

OvraResult ovra::ChannelGetLoopCount(ChannelI * channel, int * outCount) {
    if (!outCount)
        return ResultInvalidParameter;
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    ChannelSoftware * voice = Software(channel);
    // On a stream the voice's own count is that of the ring, which loops for ever, so the stream's
    // count is the one reported.
    if (channel->m_stream)
        *outCount = channel->m_stream->m_loopsLeft;
    else
        *outCount = voice ? voice->m_voice.m_loopCount : Hardware(channel) ? Hardware(channel)->m_loopCount
                                                                           : Emulated(channel)->m_state.m_loopCount;
    return ResultOk;
}

OvraResult ovra::ChannelSetLoopPoints(ChannelI * channel, uint32_t start, uint32_t startUnit, uint32_t end, uint32_t endUnit) {
    if (!IsUnit(startUnit) || !IsUnit(endUnit))
        return ResultFormat;
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    SoundI * sound = channel->m_sound;
    if (!sound)
        return ResultInvalidParameter;
    uint32_t first = 0, last = 0;
    OvraResult result = sound->toSamples(start, startUnit, &first);
    if (result == ResultOk)
        result = sound->toSamples(end, endUnit, &last);
    if (result != ResultOk)
        return result;
    // Both ends belong to the loop, so equal ends are refused along with reversed ones and the
    // shortest loop has two samples. Start 100 and end 199 give a length of 100.
    if (first >= last)
        return ResultInvalidParameter;
    if (ChannelStream * stream = channel->m_stream) {
        stream->m_loopStart = first;
        stream->m_loopLength = last - first + 1;
        if (ChannelEmulated * emulated = Emulated(channel)) {
            emulated->m_state.m_loopStart = first;
            emulated->m_state.m_loopLength = last - first + 1;
        }
        return stream->m_stream->SetLoopPoints(first, TimeUnitPcm, last, TimeUnitPcm);
    }
    // A loop that does not lie inside the sound is refused, not cut to fit.
    if (ChannelSoftware * voice = Software(channel))
        return voice->SetLoopPoints(first, last - first + 1);
    // The software voice does this check in SetLoopPoints. For the other kinds the fields are
    // written directly, so it has to be made here.
    if (last >= sound->m_length)
        return ResultInvalidParameter;
    if (Hardware(channel)) {
        EachHardware(channel, [&] (ChannelHardware * voice, int) {
            voice->m_loopStart = first;
            voice->m_loopLength = last - first + 1;
            return ResultOk;
        });
    } else {
        Emulated(channel)->m_state.m_loopStart = first;
        Emulated(channel)->m_state.m_loopLength = last - first + 1;
    }
    return ResultOk;
}

OvraResult ovra::ChannelGetLoopPoints(ChannelI * channel, uint32_t * outStart, uint32_t startUnit, uint32_t * outEnd, uint32_t endUnit) {
    if (!IsUnit(startUnit) || !IsUnit(endUnit))
        return ResultFormat;
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    SoundI * sound = channel->m_sound;
    if (!sound)
        return ResultInvalidParameter;
    ChannelSoftware * voice = Software(channel);
    ChannelHardware * hardware = Hardware(channel);
    uint32_t loopStart = voice ? voice->m_voice.m_loopStart : hardware ? hardware->m_loopStart
                                                                       : Emulated(channel)->m_state.m_loopStart;
    uint32_t loopLength = voice ? voice->m_voice.m_loopLength : hardware ? hardware->m_loopLength
                                                                         : Emulated(channel)->m_state.m_loopLength;
    // The voice of a stream loops the whole ring; the loop the caller set is the one kept with the
    // stream.
    if (channel->m_stream) {
        loopStart = channel->m_stream->m_loopStart;
        loopLength = channel->m_stream->m_loopLength;
    }
    OvraResult result = ResultOk;
    if (outStart)
        result = sound->fromSamples(loopStart, startUnit, outStart);
    // The end is the last sample inside the loop: start 100 with length 100 gives 199. A loop of
    // length 0 gives its start, as the subtraction could otherwise fall below zero. Either result
    // may be left out by passing null.
    if (result == ResultOk && outEnd)
        result = sound->fromSamples(loopLength ? loopStart + loopLength - 1 : loopStart, endUnit, outEnd);
    return result;
}

OvraResult ovra::ChannelIsPlaying(ChannelI * channel, bool * outPlaying) {
    if (!outPlaying)
        return ResultInvalidParameter;
    *outPlaying = false;
    // A channel that has ended is not an error here; the answer is simply that it does not play.
    if (!channel || !channel->m_real)
        return ResultOk;
    OvraResult result = ResultOk;
    if (channel->m_stream) {
        *outPlaying = !channel->m_stream->finished();
        if (ChannelEmulated * emulated = Emulated(channel); emulated && *outPlaying) {
            result = emulated->IsPlaying(outPlaying);
            // A stream whose virtual voice ran out has ended.
            if (result == ResultOk && !*outPlaying)
                channel->m_stream->m_finished = true;
        }
    } else if (Hardware(channel)) {
        // Any of the channel's voices still playing keeps it playing.
        *outPlaying = false;
        // The parts can end a moment apart, so the channel lasts as long as its last voice does.
        result = EachHardware(channel, [&] (ChannelHardware * voice, int) {
            bool playing = false;
            OvraResult answer = voice->IsPlaying(&playing);
            *outPlaying = *outPlaying || playing;
            return answer;
        });
    } else
        result = channel->m_real->IsPlaying(outPlaying);
    // Ended, a channel with a stop delay still counts as playing until the
    // updates have counted the delay down.
    if (result == ResultOk && !*outPlaying && channel->m_stopDelayMs > 0) {
        // Asking is what sets the delay going: from the next update on ChannelsUpdate takes the
        // time off, and once nothing is left this branch is passed by and the channel reads as
        // ended.
        channel->m_flags |= OVRA_CHAN_STOP_PENDING;
        *outPlaying = true;
    }
    return result;
}

OvraResult ovra::ChannelIsVirtual(ChannelI * channel, bool * outVirtual) {
    if (!outVirtual)
        return ResultInvalidParameter;
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    *outVirtual = channel->m_realIsVirtual;
    return ResultOk;
}

OvraResult ovra::ChannelSetMode(ChannelI * channel, uint32_t mode) {
    if (!channel || !channel->m_real || !channel->m_sound)
        return ResultInvalidHandle;
    // The old mode is kept to tell a change from a repeat: only a channel that really goes from 3D
    // to 2D, or the other way, has its gains reset or worked out.
    const uint32_t old = channel->m_mode;
    channel->m_mode = ModeCombine(old, mode);
    constexpr uint32_t loops = ModeLoopOff | ModeLoopNormal | ModeLoopBidi;
    // A stream's voices loop its ring whatever the stream does.
    if (Hardware(channel)) {
        OvraResult result = EachHardware(channel, [&] (ChannelHardware * voice, int) { return voice->SetMode(channel->m_mode); });
        if (result != ResultOk)
            return result;
    } else if (!channel->m_stream) {
        if (ChannelSoftware * voice = Software(channel))
            voice->m_voice.m_mode = (voice->m_voice.m_mode & ~loops) | (channel->m_mode & loops);
        else if (ChannelEmulated * virtualVoice = Emulated(channel))
            virtualVoice->m_state.m_mode = channel->m_mode;
    }
    if (!(old & Mode2d) && (channel->m_mode & Mode2d)) {
        // Out of 3D: the 3D gains no longer apply, and the levels are the
        // channel's pan, mix or levels again.
        channel->m_attenuation = channel->m_directGain = channel->m_reverbDirectGain = channel->m_coneGain = channel->m_doppler = 1.0f;
        ApplyLevels(channel);
    } else if (!(old & Mode3d) && (channel->m_mode & Mode3d)) {
        // ApplyLevels updates the 3D state again but drops the result, so this separate call is
        // what lets an error, such as ResultInvalidVector, reach the caller.
        OvraResult result = ChannelUpdate3D(channel, 0);
        if (result != ResultOk)
            return result;
        ApplyLevels(channel);
    }
    return ChannelUpdatePriority(channel);
}

OvraResult ovra::ChannelGetMode(ChannelI * channel, uint32_t * outMode) {
    if (!outMode)
        return ResultInvalidParameter;
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    *outMode = channel->m_mode;
    return ResultOk;
}

OvraResult ovra::ChannelGetSpectrum(ChannelI * channel, float * outValues, int values, int channelOffset, int window) {
    if (!outValues)
        return ResultInvalidParameter;
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    if (ChannelHardware * voice = Hardware(channel))
        return voice->GetSpectrum(outValues, values, channelOffset, window);
    ChannelSoftware * voice = Software(channel);
    // A virtual voice mixes nothing and has no samples to look at, hence ResultUnsupported. On
    // hardware the first voice answers, also for a sound in parts.
    return voice ? voice->GetSpectrum(outValues, values, channelOffset, window) : ResultUnsupported;
}

OvraResult ovra::ChannelGetWaveData(ChannelI * channel, float * outValues, int count, int channelOffset) {
    if (!outValues)
        return ResultInvalidParameter;
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    if (ChannelHardware * voice = Hardware(channel))
        return voice->GetWaveData(outValues, count, channelOffset);
    ChannelSoftware * voice = Software(channel);
    return voice ? voice->GetWaveData(outValues, count, channelOffset) : ResultUnsupported;
}

OvraResult ovra::ChannelGetPosition(ChannelI * channel, uint32_t * outPosition, uint32_t timeUnit) {
    if (!outPosition)
        return ResultInvalidParameter;
    *outPosition = 0;
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    uint32_t samples = 0;
    // A stream is asked first, because the position of its voice is only a place in the ring.
    if (channel->m_stream) {
        samples = StreamChannelPosition(channel);
    } else if (ChannelSoftware * voice = Software(channel)) {
        OvraResult result = voice->GetPosition(&samples);
        if (result != ResultOk)
            return result;
    } else if (ChannelHardware * hardware = Hardware(channel)) {
        OvraResult result = hardware->GetPosition(&samples);
        if (result != ResultOk)
            return result;
    } else {
        samples = Emulated(channel)->m_state.m_position;
    }
    // The buffered bit only qualifies the unit. It is removed so that the comparisons below match.
    timeUnit &= ~TimeUnitBuffered;
    const SoundI * sound = channel->m_sound;
    if (IsSentenceUnit(timeUnit)) {
        if (!sound->m_sentence || sound->m_sentenceCount <= 0)
            return ResultInvalidParameter;
        int index = 0;
        uint32_t start = 0;
        SentenceEntryAt(sound, samples, &index, &start);
        if (timeUnit == TimeUnitSentence) {
            *outPosition = (uint32_t)index;
            return ResultOk;
        }
        if (timeUnit == TimeUnitSentenceSubsound) {
            *outPosition = (uint32_t)sound->m_sentence[index].m_index;
            return ResultOk;
        }
        // The position counts from the start of the entry: sample 120 in entries of 100, 50 and
        // 200 is reported as 20 samples.
        return sound->fromSamples(samples - start, SentencePlainUnit(timeUnit), outPosition);
    }
    if (!IsUnit(timeUnit))
        return ResultFormat;
    return sound->fromSamples(samples, timeUnit, outPosition);
}

namespace {

// Moves a virtual channel onto free hardware voices, one per part, at the
// virtual voice's position, loop and pause state; false when too few are
// free.
bool ResumeOnHardware (ChannelI * channel) {
    // TakeHardwareVoice replaces m_real, so the virtual voice and its state are held here. It is
    // stopped only when everything has worked, which makes it possible to put it back if not.
    ChannelEmulated * old = Emulated(channel);
    EmulatedPosition state = old->m_state;
    if (!TakeHardwareVoice(channel, channel->m_sound->m_mode, HardwareVoicesNeeded(channel->m_sound)))
        return false;
    ChannelStream * stream = channel->m_stream;
    OvraResult result = stream ? SetupHardwareRing(channel, stream->m_stream) : EachHardware(channel, [&] (ChannelHardware * voice, int i) {
        voice->m_ring = false;
        voice->m_loopStart = state.m_loopStart;
        voice->m_loopLength = state.m_loopLength;
        voice->m_loopCount = state.m_loopCount;
        return voice->SetupSound(channel, HardwareSample(channel->m_sound, i));
    });
    // A stream seeks to the virtual voice's place and fills its ring there,
    // out of the stream pass's way; its voices start at the ring's start.
    SystemI * system = channel->m_system;
    if (result == ResultOk && stream) {
        // Once entered, the lock is kept until the voices have been started, so that the stream
        // pass does not move the ring while the voices are put at its start. The failing path
        // leaves it at once.
        StreamUpdateLockEnter(system);
        if (StreamChannelResume(channel, state) != ResultOk) {
            // Unreadable there: the stream ends where the virtual voice was.
            stream->m_finished = true;
            StreamUpdateLockLeave(system);
            result = ResultFileBad;
        }
    }
    if (result != ResultOk) {
        EachHardware(channel, [] (ChannelHardware * voice, int) { return voice->Stop(); });
        channel->m_real = old;
        channel->m_moreRealCount = 0;
        channel->m_realIsHardware = false;
        channel->m_realIsVirtual = true;
        // A stream unreadable where the virtual voice was ends there.
        return stream && stream->m_finished;
    }
    old->Stop();
    channel->m_flags &= ~OVRA_CHAN_HOLD_VIRTUAL;
    // Paused, given levels, placed, started, and only then set to the real pause state. In any
    // other order a moment could be heard at the wrong level or from the wrong place.
    EachHardware(channel, [] (ChannelHardware * voice, int) { return voice->SetPaused(true); });
    ApplyLevels(channel);
    EachHardware(channel, [&] (ChannelHardware * voice, int) { return voice->SetPosition(stream ? 0 : state.m_position); });
    EachHardware(channel, [] (ChannelHardware * voice, int) { return voice->Start(); });
    const bool paused = RealPaused(channel);
    EachHardware(channel, [&] (ChannelHardware * voice, int) { return voice->SetPaused(paused); });
    if (stream)
        StreamUpdateLockLeave(system);
    // Called once the stream lock has been left, so the caller's code does not run under it. The 0
    // says that the channel mixes again; GoVirtual passes 1.
    if (ChannelCallback callback = channel->m_callbacks[OVRA_CHANNEL_CALLBACK_VIRTUAL])
        callback(channel->m_handleCurrent, OVRA_CHANNEL_CALLBACK_VIRTUAL, channel->m_callbackWords[OVRA_CHANNEL_CALLBACK_VIRTUAL], 0, 0);
    return true;
}

// Brings a virtual channel back onto a voice that mixes. True means that nothing more is to be
// done for it, which includes a stream that turned out unreadable and was ended; false means that
// no voice could be had and the channel is still virtual.
bool Resume (ChannelI * channel) {
    if (HardwareSample(channel->m_sound))
        return ResumeOnHardware(channel);
    SystemI * system = channel->m_system;
    ChannelReal * voices[1] = {};
    int got = 0;
    if (!system->m_softwareOutput || system->m_softwareOutput->getFreeChannel(channel->m_sound->m_mode, voices, 1, &got, false) != ResultOk || got != 1)
        return false;
    auto * voice = static_cast<ChannelSoftware *>(voices[0]);
    ChannelEmulated * old = Emulated(channel);
    EmulatedPosition state = old->m_state;
    ChannelStream * stream = channel->m_stream;
    // The loop comes from the virtual voice and not from the sound, because the caller may have
    // changed it on the channel during the play. A stream's ring has its fixed loop.
    OvraResult result = stream ? SetupStreamRing(voice, channel, stream->m_stream) : SetupSoftware(voice, channel, channel->m_sound, state.m_loopStart, state.m_loopLength, state.m_loopCount);
    if (result != ResultOk) {
        voice->Stop();
        return false;
    }
    // A stream seeks to the virtual voice's place and fills its ring there,
    // out of the stream pass's way; its voice starts at the ring's start.
    if (stream) {
        StreamUpdateLockEnter(system);
        if (StreamChannelResume(channel, state) != ResultOk) {
            // Unreadable there: the stream ends where the virtual voice was.
            stream->m_finished = true;
            StreamUpdateLockLeave(system);
            voice->Stop();
            return true;
        }
    }
    old->Stop();
    // Not until now does the channel point to the new voice. A failure further up therefore has
    // only to stop that voice; the virtual one was never let go.
    channel->m_real = voice;
    channel->m_realIsVirtual = false;
    channel->m_flags &= ~OVRA_CHAN_HOLD_VIRTUAL;
    voice->SetPaused(true);
    ApplyLevels(channel);
    // The new voice has never heard of the start and end clocks, which live in the channel.
    voice->SetDelay(channel->m_startClock, channel->m_endClock);
    voice->SetPosition(stream ? 0 : state.m_position);
    voice->Start();
    voice->SetPaused(RealPaused(channel));
    if (stream)
        StreamUpdateLockLeave(system);
    if (ChannelCallback callback = channel->m_callbacks[OVRA_CHANNEL_CALLBACK_VIRTUAL])
        callback(channel->m_handleCurrent, OVRA_CHANNEL_CALLBACK_VIRTUAL, channel->m_callbackWords[OVRA_CHANNEL_CALLBACK_VIRTUAL], 0, 0);
    return true;
}

// Moves a channel from its software voice onto a virtual one at the same
// position, loop and pause state.
bool GoVirtual (ChannelI * channel) {
    // True does not mean that the channel became virtual, only that nothing failed: units, streams
    // that cannot seek back and channels without a software voice are left as they are. A caller
    // who needs the voice has to look at m_realIsVirtual afterwards.
    ChannelSoftware * voice = Software(channel);
    // A unit keeps its voice: a virtual one plays no unit.
    if (!voice || !channel->m_sound)
        return true;
    // A stream that could not seek back keeps its voice.
    ChannelStream * stream = channel->m_stream;
    if (stream && !StreamCanGoVirtual(stream->m_stream))
        return true;
    SystemI * system = channel->m_system;
    ChannelReal * voices[1] = {};
    int got = 0;
    if (!system->m_emulatedOutput || system->m_emulatedOutput->getFreeChannel(channel->m_sound->m_mode, voices, 1, &got, false) != ResultOk || got != 1)
        return false;
    auto * emulated = static_cast<ChannelEmulated *>(voices[0]);
    EmulatedPosition state;
    uint32_t position = 0;
    // The stream pass leaves the channel alone while its voice changes.
    if (stream) {
        StreamUpdateLockEnter(system);
        state = StreamChannelVirtualState(channel);
        position = state.m_position;
    } else {
        state.m_length = channel->m_sound->m_length;
        // Loop points and count are read from the voice because the setters change them there, and
        // its count may already have run down. The sound's own values could be out of date.
        state.m_loopStart = voice->m_voice.m_loopStart;
        state.m_loopLength = voice->m_voice.m_loopLength;
        state.m_loopCount = voice->m_voice.m_loopCount;
        state.m_mode = channel->m_mode;
        voice->GetPosition(&position);
    }
    // The software voice is still playing at this point, so a failure costs only the virtual voice
    // that was just taken.
    if (emulated->SetupSound(state, GroupHead(channel)) != ResultOk) {
        emulated->Stop();
        if (stream)
            StreamUpdateLockLeave(system);
        return false;
    }
    // Written after SetupSound, which starts the state at 0.
    emulated->m_state.m_position = position;
    voice->Stop();
    channel->m_real = emulated;
    channel->m_realIsVirtual = true;
    emulated->m_flags |= OVRA_REAL_PLAYING;
    if (RealPaused(channel))
        emulated->m_flags |= OVRA_REAL_PAUSED;
    if (stream)
        StreamUpdateLockLeave(system);
    if (ChannelCallback callback = channel->m_callbacks[OVRA_CHANNEL_CALLBACK_VIRTUAL])
        callback(channel->m_handleCurrent, OVRA_CHANNEL_CALLBACK_VIRTUAL, channel->m_callbackWords[OVRA_CHANNEL_CALLBACK_VIRTUAL], 1, 0);
    return true;
}

} // namespace

// What the channel itself makes of its level. Group volume, fades and mute are left out, so a
// muted group does not drive its channels virtual through this; the order of importance in
// ChannelPriorityKey does include them.
float ovra::ChannelGetAudibility(const ChannelI * channel) {
    float a = channel->m_volume;
    if (Is3d(channel))
        a *= channel->m_coneGain * channel->m_attenuation * channel->m_directGain;
    return a;
}

OvraResult ovra::ChannelUpdatePriority(ChannelI * channel) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    if (channel->m_flags & OVRA_CHAN_STARTING)
        return ResultOk;
    SystemI * system = channel->m_system;
    // The check works only when the system was initialised with the flag for it. Without the flag
    // no channel is forced virtual for being quiet, and a force set earlier is lifted.
    bool inaudible = (system->m_initFlags & OVRA_INIT_INAUDIBLE_VIRTUAL) && ChannelGetAudibility(channel) <= system->m_audibilityFloor;
    // Occluded from the listener but still heard through reverb.
    if (inaudible && Is3d(channel) && channel->m_directGain == 0.0f && 1.0f - channel->m_reverbOcclusion > 0.0f && channel->m_volume > system->m_audibilityFloor)
        inaudible = false;
    return ChannelSetForcedVirtual(channel, inaudible);
}

OvraResult ovra::ChannelSetForcedVirtual(ChannelI * channel, bool isVirtual) {
    // Lifting the force brings no voice back. The channel becomes a candidate again, and the next
    // ChannelsUpdate gives it a voice if its importance earns one.
    if (!isVirtual) {
        channel->m_flags &= ~OVRA_CHAN_FORCED_VIRTUAL;
        return ResultOk;
    }
    if (channel->m_flags & OVRA_CHAN_FORCED_VIRTUAL)
        return ResultOk;
    channel->m_flags |= OVRA_CHAN_FORCED_VIRTUAL;
    return GoVirtual(channel) ? ResultOk : ResultNoChannel;
}

void ovra::ChannelsStopPlayingUnit(SystemI * system, const DSPI * unit) {
    if (!system || !system->m_channels || !unit)
        return;
    ListNode * head = &system->m_usedChannels;
    for (ListNode * node = head->m_next; node != head;) {
        auto * channel = reinterpret_cast<ChannelI *>(node);
        // The next node is read first, because ChannelStop moves this channel into the free list
        // and its links would lead the walk there.
        node = node->m_next;
        if (channel->m_real && channel->m_dsp == unit)
            ChannelStop(channel);
    }
}

// Works in two passes. The first moves each started channel on and stops those that have ended,
// which frees their voices. The second gives voices to virtual channels by importance, and so
// profits from what the first has freed and from the gains it has just worked out.
OvraResult ovra::ChannelsUpdate(SystemI * system, uint32_t elapsedMs) {
    if (!system || !system->m_channels)
        return ResultOk;
    ListNode * head = &system->m_usedChannels;
    for (ListNode * node = head->m_next; node != head;) {
        auto * channel = reinterpret_cast<ChannelI *>(node);
        node = node->m_next;
        // A channel that has never been resumed is left wholly alone: it neither moves on nor can
        // it be ended here.
        if (!channel->m_real || (channel->m_flags & OVRA_CHAN_STARTING))
            continue;
        // With a delay of 100 ms and updates of 40 ms, the update that finds the sound ended sets
        // the flag, the next three leave 60, 20 and 0, and the last of these stops the channel.
        // Taking the smaller value keeps the unsigned count from going below zero.
        if (channel->m_flags & OVRA_CHAN_STOP_PENDING)
            channel->m_stopDelayMs -= std::min(channel->m_stopDelayMs, elapsedMs);
        // A virtual voice runs on only for a sound that may advance and once
        // the system's clock has reached the channel's start. One held
        // virtual since before it started runs on too: nothing here releases
        // that hold, and a held one-shot would otherwise never end.
        ChannelEmulated * voice = Emulated(channel);
        if (voice && !(channel->m_mode & ModeVirtualNoAdvance) && channel->m_system->m_sampleClock >= channel->m_startClock)
            voice->UpdateStep(SentFrequency(channel), elapsedMs);
        if (Is3d(channel))
            ChannelUpdate3D(channel, elapsedMs);
        ChannelUpdateSyncPoints(channel, false);
        ChannelUpdatePriority(channel);
        // Starts as true so that a failing query does not stop the channel.
        bool playing = true;
        if (ChannelIsPlaying(channel, &playing) == ResultOk && !playing)
            ChannelStop(channel);
    }
    // Virtual channels come back, most important first (the earlier played
    // of equal importance): onto a free voice, else onto the software voice
    // of the least important real channel after them, which goes virtual in
    // its place. The pass ends where the two walks meet. Hardware voices are
    // not taken over: a hardware voice has no way onto a virtual one here.
    std::vector<ChannelI *> order;
    for (ListNode * node = head->m_next; node != head; node = node->m_next) {
        auto * channel = reinterpret_cast<ChannelI *>(node);
        if (channel->m_real)
            order.push_back(channel);
    }
    std::stable_sort(order.begin(), order.end(), [] (const ChannelI * a, const ChannelI * b) { return ChannelPriorityKey(a) < ChannelPriorityKey(b); });
    // steal marks the end of the channels not yet tried as victims. Of a virtual A, real B and C
    // and a virtual D in that order, A finds no free voice, passes D by, takes the voice of C and
    // leaves steal at 2; the walk from the front then ends before it reaches C.
    size_t steal = order.size();
    for (size_t i = 0; i < order.size() && i < steal; ++i) {
        ChannelI * channel = order[i];
        // Channels forced virtual for being inaudible stay so until ChannelUpdatePriority lifts
        // the force, even if voices are free.
        if (!channel->m_realIsVirtual || !channel->m_sound || (channel->m_flags & OVRA_CHAN_FORCED_VIRTUAL))
            continue;
        if (Resume(channel))
            continue;
        bool resumed = false;
        // Stopping at i + 1 keeps every victim behind the channel in the order, so a channel never
        // loses its voice to a less important one. Hardware samples do not come in here, as a
        // software voice would be of no use to them.
        while (!resumed && !HardwareSample(channel->m_sound) && steal > i + 1) {
            ChannelI * victim = order[--steal];
            if (victim->m_realIsVirtual) {
                victim->m_flags &= ~OVRA_CHAN_HOLD_VIRTUAL;
                continue;
            }
            // A compressed sample plays only on a voice that played one of
            // its format.
            const bool compressed = (channel->m_sound->m_mode & ModeCompressedSample) != 0;
            if (compressed && (!victim->m_sound || !(victim->m_sound->m_mode & ModeCompressedSample) || victim->m_sound->m_format != channel->m_sound->m_format))
                continue;
            // The last test is needed because GoVirtual also succeeds when it leaves a victim,
            // such as a stream that cannot seek, on its voice. Nothing has been freed then and the
            // next victim is tried.
            if (!Software(victim) || (victim->m_flags & OVRA_CHAN_STARTING) || !GoVirtual(victim) || !victim->m_realIsVirtual)
                continue;
            resumed = Resume(channel);
        }
        // The pass ends with the first channel that cannot be served, so no less important one
        // gets a voice ahead of it in this update.
        if (!resumed) {
            channel->m_flags &= ~OVRA_CHAN_HOLD_VIRTUAL;
            break;
        }
    }
    return ResultOk;
}

namespace {

// The mute-behaviour sound group with a limit that the channel's sound
// belongs to, else none.
SoundGroupI * FadingGroup (const ChannelI * channel) {
    SoundGroupI * group = channel->m_real && channel->m_sound ? channel->m_sound->m_group.m_group : nullptr;
    return group && group->m_behaviour == 1 && group->m_maxAudible >= 0 ? group : nullptr;
}

} // namespace

// Fades out the channels above a sound group's limit and fades them back in when they come under
// it. Importance is ranked over all such groups at once, but each group counts only its own
// channels, so the first m_maxAudible of each remain audible.
void ovra::ChannelsFadeGroups(SystemI * system, uint32_t elapsedMs) {
    if (!system || !system->m_channels)
        return;
    SoundLockScope lock;
    // The channels of such groups, most important first (the earlier
    // played of equal importance), with their importance before the fade
    // moves.
    struct Entry {
        ChannelI * m_channel;
        uint32_t m_key;
    };
    std::vector<Entry> entries;
    ListNode * head = &system->m_usedChannels;
    for (ListNode * node = head->m_next; node != head; node = node->m_next) {
        auto * channel = reinterpret_cast<ChannelI *>(node);
        if (SoundGroupI * group = FadingGroup(channel)) {
            // Set to 0 once for each channel found, all before the counting loop starts, so the
            // repeats do no harm.
            group->m_fadeCounter = 0;
            // The key depends on the volume sent, which contains the fade itself. Reading it
            // during the second loop would let a channel that is fading change the order it is
            // being ranked by.
            entries.push_back({ channel, ChannelPriorityKey(channel) });
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [] (const Entry & a, const Entry & b) { return a.m_key < b.m_key; });
    for (const Entry & entry : entries) {
        ChannelI * channel = entry.m_channel;
        SoundGroupI * group = FadingGroup(channel);
        ++group->m_fadeCounter;
        // With a limit of 2 the first two channels aim for 1 and the third and later ones for 0.
        channel->m_groupFadeTarget = group->m_fadeCounter > group->m_maxAudible ? 0.0f : 1.0f;
        if (channel->m_groupFade == channel->m_groupFadeTarget)
            continue;
        // The step is the share of the fade time that has passed: a fade of 2 seconds moves by
        // 0.025 in 50 ms. A time under a millisecond gives a step of 1, which jumps to the target
        // and avoids the division by zero.
        const float step = group->m_fadeTime >= 0.001f ? (float)elapsedMs / (group->m_fadeTime * 1000.0f) : 1.0f;
        if (channel->m_groupFade < channel->m_groupFadeTarget)
            channel->m_groupFade = std::min(channel->m_groupFade + step, channel->m_groupFadeTarget);
        else
            channel->m_groupFade = std::max(channel->m_groupFade - step, channel->m_groupFadeTarget);
        SendVolume(channel);
    }
}

uint32_t ovra::ChannelPriorityKey(const ChannelI * channel) {
    float audibility = std::clamp(SentVolume(channel), 0.0f, 1.0f);
    // Lower is more important. Priority 128 gives 128128 at full level and 129128 at silence, and
    // priority 129 begins at 129129, so the level decides only between channels of the same
    // priority. Adding 1000 keeps the result from falling below 0 at priority 0.
    return (uint32_t)(channel->m_priority * 1001 - (int32_t)(audibility * 1000.0f) + 1000);
}

OvraResult ovra::ChannelSet3DAttributes(ChannelI * channel, const OvraVector * position, const OvraVector * velocity) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    if (!Is3d(channel))
        return ResultNeeds3d;
    // Either vector may be null to keep the present value. With both null the call merely works
    // out the 3D state again.
    if (position)
        channel->m_position3d = *position;
    if (velocity)
        channel->m_velocity3d = *velocity;
    return ChannelUpdate3D(channel, 0);
}

OvraResult ovra::ChannelSet3DMinMaxDistance(ChannelI * channel, float minDistance, float maxDistance) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    // Written as the condition that must hold and then negated, so that a value that is not a
    // number is refused too. The distances are stored for a 2D channel as well and count once it
    // goes to 3D.
    if (!(minDistance >= 0.0f && minDistance <= maxDistance))
        return ResultInvalidParameter;
    channel->m_minDistance = minDistance;
    channel->m_maxDistance = maxDistance;
    return Is3d(channel) ? ChannelUpdate3D(channel, 0) : ResultOk;
}

OvraResult ovra::ChannelSet3DConeSettings(ChannelI * channel, float insideAngle, float outsideAngle, float outsideVolume) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    if (!Is3d(channel))
        return ResultNeeds3d;
    // Angles must be in order and at most 360, and the outside volume lies between 0 and 1; here
    // too a value that is not a number fails.
    if (!(insideAngle >= 0.0f && insideAngle <= outsideAngle && outsideAngle <= 360.0f && outsideVolume >= 0.0f && outsideVolume <= 1.0f))
        return ResultInvalidParameter;
    channel->m_coneInside = insideAngle;
    channel->m_coneOutside = outsideAngle;
    channel->m_coneOutsideVolume = outsideVolume;
    return ChannelUpdate3D(channel, 0);
}

OvraResult ovra::ChannelSet3DConeOrientation(ChannelI * channel, const OvraVector * orientation) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    if (!orientation)
        return ResultInvalidParameter;
    if (!Is3d(channel))
        return ResultNeeds3d;
    channel->m_coneOrientation = *orientation;
    return ChannelUpdate3D(channel, 0);
}

OvraResult ovra::ChannelSet3DOcclusion(ChannelI * channel, float direct, float reverb, bool setTarget) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    if (!Is3d(channel))
        return ResultNeeds3d;
    channel->m_directOcclusion = std::clamp(direct, 0.0f, 1.0f);
    channel->m_reverbOcclusion = std::clamp(reverb, 0.0f, 1.0f);
    // A caller's setting moves the target along with the value, so that the smoothing in Occlude
    // has nothing to pull back. Occlude itself passes false, as it is on the way to a target that
    // has to stay.
    if (setTarget) {
        channel->m_directTarget = channel->m_directOcclusion;
        channel->m_reverbTarget = channel->m_reverbOcclusion;
    }
    // Occlusion 0.3 leaves a direct gain of 0.7. Hardware voices take the two occlusions
    // themselves, while a software voice hears of the direct one through SendVolume.
    channel->m_directGain = 1.0f - channel->m_directOcclusion;
    if (Hardware(channel))
        return EachHardware(channel, [&] (ChannelHardware * voice, int) { return voice->Set3DOcclusion(channel->m_directOcclusion, channel->m_reverbOcclusion); });
    return SendVolume(channel);
}

namespace {

Vector3 Minus (const OvraVector & a, const OvraVector & b) {
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}

float Length (const Vector3 & v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Distance attenuation, cone gain and Doppler factor from the nearest
// listener; the Doppler factor only with one listener, from where the
// channel and the listener were dt seconds ago by their velocities.
void Calculate3D (ChannelI * channel, uint32_t elapsedMs) {
    SystemI * system = channel->m_system;
    SoundI * sound = channel->m_sound;
    bool headRelative = (channel->m_mode & ModeHeadRelative) != 0;
    bool leftHanded = (system->m_initFlags & OVRA_INIT_LEFT_HANDED) != 0;
    float dopplerScale = system->m_dopplerScale * channel->m_dopplerLevel;
    std::vector<RolloffPoint> points;
    for (int i = 0; i < sound->m_rolloffCount; ++i)
        points.push_back({ sound->m_rolloff[i].m_distance, sound->m_rolloff[i].m_volume });
    int count = (int)points.size();
    // The values start from the present ones, which remain if no listener is nearer than the
    // starting bound. The Doppler factor starts at 1 instead, so it vanishes when it does not
    // apply.
    float attenuation = channel->m_attenuation, cone = channel->m_coneGain, doppler = 1.0f;
    float nearest = 1e9f;
    int listeners = std::clamp(system->m_listenerCount, 1, (int)OVRA_LISTENERS);
    for (int l = 0; l < listeners; ++l) {
        const Listener & listener = system->m_listeners[l];
        // A head-relative position is already measured from the listener, so nothing is
        // subtracted.
        Vector3 r = headRelative ? Vector3{ channel->m_position3d.x, channel->m_position3d.y, channel->m_position3d.z } : Minus(channel->m_position3d, listener.m_position);
        if (leftHanded)
            r.z = -r.z;
        float d = Length(r);
        // Only the nearest listener counts, and of two at the same distance the first. Attenuation
        // and cone are worked out afresh for each nearer one and replace the previous result.
        if (d < nearest) {
            nearest = d;
            channel->m_distance3d = d;
            if (system->m_rolloffCallback) {
                // The caller's law; what is not a number there is silence.
                float a = system->m_rolloffCallback(channel->m_handleCurrent, d);
                attenuation = a > 0.0f ? std::min(a, 1.0f) : 0.0f;
            } else {
                attenuation = Channel3dAttenuation(d, channel->m_minDistance, channel->m_maxDistance, channel->m_mode, system->m_rolloffScale, points.data(), count, attenuation);
            }
            // At distance 0 there is no direction; a zero vector is handed on instead of a
            // division by zero.
            Vector3 u = d > 0.0f ? Vector3{ r.x / d, r.y / d, r.z / d } : Vector3{ 0.0f, 0.0f, 0.0f };
            Vector3 o = { channel->m_coneOrientation.x, channel->m_coneOrientation.y, channel->m_coneOrientation.z };
            if (leftHanded)
                o.z = -o.z;
            cone = Channel3dCone(channel->m_coneInside, channel->m_coneOutside, channel->m_coneOutsideVolume, o, u, d);
        }
        if (dopplerScale > 0.0f && listeners == 1) {
            // 20 ms gives 0.02 s. The setters pass 0, which would leave no time to have moved in,
            // so 0 and gaps over a second are taken as one second.
            float dt = elapsedMs >= 1 && elapsedMs <= 1000 ? (float)elapsedMs * 0.001f : 1.0f;
            const OvraVector & p = channel->m_position3d;
            const OvraVector & v = channel->m_velocity3d;
            // A channel at x = 10 with a speed of 5 was at 9.9 some 0.02 s ago. The change in
            // distance from there to here, and not the velocity directly, gives the factor, so
            // movement across the line of sight has little effect.
            Vector3 previous = { p.x - dt * v.x, p.y - dt * v.y, p.z - dt * v.z };
            if (!headRelative) {
                const OvraVector & lp = listener.m_position;
                const OvraVector & lv = listener.m_velocity;
                previous = { previous.x - (lp.x - dt * lv.x), previous.y - (lp.y - dt * lv.y), previous.z - (lp.z - dt * lv.z) };
            }
            if (leftHanded)
                previous.z = -previous.z;
            doppler = Channel3dDoppler(d, Length(previous), dt, system->m_distanceFactor, dopplerScale);
        }
    }
    channel->m_attenuation = attenuation;
    channel->m_coneGain = cone;
    // Kept above zero so that the frequency sent can be neither stopped nor reversed by the
    // factor.
    channel->m_doppler = std::max(doppler, 1e-6f);
}

// A 3D reverb is heard whole within its minimum distance, not at all past
// its maximum, and in between falls linearly with the distance.
float ReverbPresenceAt (const ReverbI * reverb, const float at[3]) {
    float dx = at[0] - reverb->m_position[0], dy = at[1] - reverb->m_position[1], dz = at[2] - reverb->m_position[2];
    float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // With a minimum of 10 and a maximum of 30, a distance of 15 gives 0.75. These two tests come
    // before the division, so equal distances never divide by zero.
    if (d <= reverb->m_minDistance)
        return 1.0f;
    if (d >= reverb->m_maxDistance)
        return 0.0f;
    return (reverb->m_maxDistance - d) / (reverb->m_maxDistance - reverb->m_minDistance);
}

void Presence (ChannelI * channel, ReverbI * reverb, const float source[3], float presence) {
    // A presence of 0 needs no look at the geometry. Otherwise the reverb's share of the occlusion
    // between the channel and the reverb's place is taken off; the direct share is not used.
    if (presence > 0.0f) {
        float direct = 0.0f, occluded = 0.0f;
        GeometryOcclusion(channel->m_system->m_geometry, source, reverb->m_position, &direct, &occluded);
        presence *= 1.0f - occluded;
    }
    float current = 0.0f;
    // The mix is written only when it differs, so a channel that stands still costs a read per
    // reverb.
    if (reverb->getReverbMix(0, channel->m_index, &current) == ResultOk && current != presence)
        reverb->setReverbMix(0, channel->m_index, presence);
}

// The geometry's occlusion between listener 0 and the channel becomes its
// target, which the current occlusion follows over 500 ms.
void Occlude (ChannelI * channel, uint32_t elapsedMs) {
    SystemI * system = channel->m_system;
    if (channel->m_mode & ModeIgnoreGeometry)
        return;
    const Listener & listener = system->m_listeners[0];
    if (system->m_geometry) {
        // The geometry is laid out in world space, so a head-relative position is moved there by
        // adding the listener's; the listener's rotation is not applied.
        OvraVector source = channel->m_position3d;
        if (channel->m_mode & ModeHeadRelative)
            source = { source.x + listener.m_position.x, source.y + listener.m_position.y, source.z + listener.m_position.z };
        const float from[3] = { listener.m_position.x, listener.m_position.y, listener.m_position.z };
        const float to[3] = { source.x, source.y, source.z };
        GeometryOcclusion(system->m_geometry, from, to, &channel->m_directTarget, &channel->m_reverbTarget);
        // The channel's presence in the 3D-mix reverb and in each 3D reverb
        // of the system's list: what reaches the reverb's place past the
        // geometry.
        Presence(channel, &system->m_mixReverb, to, 1.0f);
        for (ListNode * node = system->m_reverbs3d.m_next; node != &system->m_reverbs3d; node = node->m_next) {
            auto * reverb = reinterpret_cast<ReverbI *>(node);
            if (reverb->m_kind == 1)
                Presence(channel, reverb, to, ReverbPresenceAt(reverb, to));
        }
    }
    // The setters come here with no time passed: they refresh the target but leave the smoothing
    // where it is, so that many calls in one update do not hurry it.
    if (elapsedMs == 0 || (channel->m_directOcclusion == channel->m_directTarget && channel->m_reverbOcclusion == channel->m_reverbTarget))
        return;
    float direct = channel->m_directTarget, reverb = channel->m_reverbTarget;
    bool paused = (channel->m_flags & OVRA_CHAN_PAUSED) != 0;
    // Only the caller's own pause counts here. Such a channel goes straight to its target, as no
    // jump can be heard, and resumes with the right occlusion.
    if (!paused) {
        direct = Channel3dSmooth(channel->m_directOcclusion, channel->m_directTarget, elapsedMs);
        reverb = Channel3dSmooth(channel->m_reverbOcclusion, channel->m_reverbTarget, elapsedMs);
    }
    ChannelSet3DOcclusion(channel, direct, reverb, false);
}

} // namespace

OvraResult ovra::ChannelUpdate3D(ChannelI * channel, uint32_t elapsedMs) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    if (!Is3d(channel))
        return ResultOk;
    // Occlusion and gains are brought up to date for every kind of voice, because the priority
    // check needs them for virtual ones too. What follows is only the sending, which differs by
    // kind.
    Occlude(channel, elapsedMs);
    Calculate3D(channel, elapsedMs);
    SystemI * system = channel->m_system;
    const Listener & listener = system->m_listeners[0];
    // A hardware voice places the sound by itself; it is told to take the attributes and gets no
    // speaker levels.
    if (Hardware(channel))
        return EachHardware(channel, [] (ChannelHardware * voice, int) { return voice->Set3DAttributes(); });
    ChannelSoftware * voice = Software(channel);
    if (!voice)
        return ResultOk;
    float levels[OVRA_SPEAKERS] = {};
    float x = 0.0f, z = 0.0f;
    // With several listeners there is no single direction, so x and z stay 0 and the sound is
    // spread evenly below.
    if (system->m_listenerCount <= 1) {
        bool headRelative = (channel->m_mode & ModeHeadRelative) != 0;
        Vector3 r = headRelative ? Vector3{ channel->m_position3d.x, channel->m_position3d.y, channel->m_position3d.z } : Minus(channel->m_position3d, listener.m_position);
        Vector3 forward = headRelative ? Vector3{ 0.0f, 0.0f, 1.0f } : Vector3{ listener.m_forward.x, listener.m_forward.y, listener.m_forward.z };
        Vector3 right = headRelative ? Vector3{ 1.0f, 0.0f, 0.0f } : Vector3{ listener.m_right.x, listener.m_right.y, listener.m_right.z };
        if (system->m_initFlags & OVRA_INIT_LEFT_HANDED) {
            r.z = -r.z;
            forward.z = -forward.z;
        }
        float d = Length(r);
        if (d > 0.0f) {
            // x and z are the shares of the direction that point to the listener's right and
            // ahead, each between -1 and 1 for unit vectors. A source straight ahead gives x = 0
            // and z = 1.
            x = (r.x * right.x + r.y * right.y + r.z * right.z) / d;
            z = (r.x * forward.x + r.y * forward.y + r.z * forward.z) / d;
        }
        // Listener vectors that are not of unit length keep the levels.
        if (std::fabs(x) > 1.01f || std::fabs(z) > 1.01f)
            return ResultInvalidVector;
        voice->m_angle = d > 0.0f ? Channel3dForwardAngle(z) : 0.0f;
    }
    voice->SetFrequency(SentFrequency(channel));
    // Raw and mono speaker modes have nothing to pan over.
    const int panning = Channel3dPanningSpeakers(system->m_speakerMode);
    if (panning > 0) {
        if (x == 0.0f && z == 0.0f) {
            // At the listener: evenly over the mode's panning speakers.
            // Only those: the records a mode does not use would fold into
            // the front pair and raise the source by a third.
            for (int i = 0; i < panning && i < OVRA_SPEAKERS && system->m_ordered[i]; ++i)
                levels[system->m_ordered[i]->m_id] = std::sqrt(2.0f) / (float)panning;
        } else {
            Channel3dPan(system->m_ordered, OVRA_SPEAKERS, SpeakerAngle(x, z), levels);
        }
        // The low-frequency speaker has no direction. It takes the level set with
        // ChannelSetSpeakerMix, or 0 when the speaker is not active.
        levels[OVRA_SPEAKER_LFE] = system->m_speakers[OVRA_SPEAKER_LFE].m_active ? channel->m_speakerMix[OVRA_SPEAKER_LFE] : 0.0f;
        voice->SetSpeakerMix(levels);
    }
    // Sent at the end for every software voice, including speaker modes without panning, as
    // attenuation and cone gain reach the voice only through its volume.
    return voice->SetVolume(SentVolume(channel), SentDirect(channel));
}

OvraResult ovra::ChannelSetCallback(ChannelI * channel, int kind, ChannelCallback callback, uint32_t word) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    if (kind < 0 || kind >= OVRA_CHANNEL_CALLBACKS)
        return ResultInvalidParameter;
    // The word is handed back with each call of this callback. A null callback switches the kind
    // off, and ChannelStop clears them all.
    channel->m_callbacks[kind] = callback;
    channel->m_callbackWords[kind] = word;
    return ResultOk;
}

// Walks a cursor along the sound's points, which lie in order of offset between two sentinels, and
// calls back for each one passed since the last update in the direction of play. With resync the
// cursor is only placed, without a callback.
void ovra::ChannelUpdateSyncPoints(ChannelI * channel, bool resync) {
    SoundI * sound = channel ? channel->m_sound : nullptr;
    if (!sound || sound->m_syncPointCount <= 0 || !sound->m_syncHead || !sound->m_syncTail)
        return;
    uint32_t position = 0;
    if (ChannelGetPosition(channel, &position, TimeUnitPcm) != ResultOk)
        return;
    SyncPoint * head = sound->m_syncHead;
    SyncPoint * tail = sound->m_syncTail;
    auto next = [] (SyncPoint * p) { return reinterpret_cast<SyncPoint *>(p->m_node.m_next); };
    auto previous = [] (SyncPoint * p) { return reinterpret_cast<SyncPoint *>(p->m_node.m_prev); };
    float frequency = channel->m_frequency;
    bool forward = frequency > 0.0f;
    SyncPoint * cursor = channel->m_syncCursor ? channel->m_syncCursor : next(head);
    if (resync) {
        cursor = forward ? next(head) : previous(tail);
        // With points at 100, 200 and 300, a jump to 200 sets the cursor on the point at 200. It
        // fires later, when the position has gone beyond it, because the comparisons are strict
        // throughout.
        if (forward) {
            while (cursor != tail && cursor->m_offset < position)
                cursor = next(cursor);
        } else {
            while (cursor != head && cursor->m_offset > position)
                cursor = previous(cursor);
        }
    } else if (frequency != 0.0f) {
        // A position that went against the direction of play means that the sound has looped. The
        // points up to the end are then due first, and after them those from the beginning.
        bool wrap = forward ? position < channel->m_syncLastPosition : position > channel->m_syncLastPosition;
        // The sentinels stop the walk (the head's offset is 0, the tail's
        // the largest), unless a wrap carries it round once.
        auto due = [&] { return forward ? cursor != tail && (cursor == head || cursor->m_offset < position) : cursor != head && (cursor == tail || cursor->m_offset > position); };
        while (due() || wrap) {
            // The sentinels are places in the list and not points of the sound, so passing one
            // makes no call.
            if (cursor != head && cursor != tail) {
                if (ChannelCallback callback = channel->m_callbacks[OVRA_CHANNEL_CALLBACK_SYNCPOINT])
                    callback(channel->m_handleCurrent, OVRA_CHANNEL_CALLBACK_SYNCPOINT, channel->m_callbackWords[OVRA_CHANNEL_CALLBACK_SYNCPOINT], (uint32_t)cursor->m_ordinal, 0);
            }
            if (forward)
                cursor = cursor == tail ? tail : next(cursor);
            else
                cursor = cursor == head ? head : previous(cursor);
            // With points at 100 and 900, a last position of 850 and a new one of 150, the point
            // at 900 fires, the cursor reaches the tail and goes back to 100, and with wrap
            // cleared that one fires too; 900 is then not due again and the walk ends.
            if (wrap && cursor == (forward ? tail : head)) {
                cursor = forward ? next(head) : previous(tail);
                wrap = false;
            }
        }
    }
    // Stored even when nothing fired, since the next call needs this position to recognise a loop.
    channel->m_syncCursor = cursor;
    channel->m_syncLastPosition = position;
}

float ovra::ChannelHardwareGain(const ChannelI * channel, float * outDirect) {
    bool is3d = Is3d(channel);
    // The direct gain is given out even for a muted channel, before the early return, so the
    // caller can always send both values. Null is allowed when only the gain is wanted.
    if (outDirect)
        *outDirect = is3d ? channel->m_directGain : 1.0f;
    if (channel->m_flags & OVRA_CHAN_MUTED)
        return 0.0f;
    float gain = channel->m_volume * channel->m_groupFade * GroupVolume(channel);
    // The distance is counted in only where the library's law applies. Otherwise the voice
    // attenuates by itself, and multiplying here as well would weaken the sound twice.
    if (is3d)
        gain *= channel->m_coneGain * (LibraryRolloff(channel) ? channel->m_attenuation : 1.0f);
    return gain;
}

float ovra::ChannelHardwareFrequency(const ChannelI * channel) {
    return HardwareFrequency(channel);
}

bool ovra::ChannelLibraryRolloff(const ChannelI * channel) {
    return LibraryRolloff(channel);
}
