#include "Ovra/src/ovra_channeli.h"
#include "Ovra/src/ovra_channel3d.h"
#include "Ovra/src/ovra_channel_real.h"
#include "Ovra/src/ovra_output_software.h"
#include "Ovra/src/ovra_sound_sample.h"
#include <algorithm>
#include <cmath>
#include <vector>

using namespace ovra;

namespace {

ChannelSoftware * Software (ChannelI * channel) {
    return channel->m_real && !channel->m_realIsVirtual ? static_cast<ChannelSoftware *>(channel->m_real) : nullptr;
}

ChannelEmulated * Emulated (ChannelI * channel) {
    return channel->m_real && channel->m_realIsVirtual ? static_cast<ChannelEmulated *>(channel->m_real) : nullptr;
}

DSPI * MasterHead (SystemI * system) {
    return system->m_masterChannelGroup ? system->m_masterChannelGroup->m_dspHead : nullptr;
}

// A voice for the sound's kind: software first, else virtual.
OvraResult TakeVoice (ChannelI * channel, uint32_t mode) {
    SystemI * system = channel->m_system;
    ChannelReal * voices[1] = {};
    int got = 0;
    if (system->m_softwareOutput && system->m_softwareOutput->getFreeChannel(mode, voices, 1, &got, false) == ResultOk && got == 1) {
        channel->m_real = voices[0];
        channel->m_realIsVirtual = false;
        return ResultOk;
    }
    if (!system->m_emulatedOutput)
        return ResultNoChannel;
    OvraResult result = system->m_emulatedOutput->getFreeChannel(mode, voices, 1, &got, false);
    if (result != ResultOk)
        return result;
    if (got != 1)
        return ResultNoChannel;
    channel->m_real = voices[0];
    channel->m_realIsVirtual = true;
    return ResultOk;
}

OvraResult SetupSoftware (ChannelSoftware * voice, ChannelI * channel, SoundI * sound, uint32_t loopStart, uint32_t loopLength, int32_t loopCount) {
    auto * sample = dynamic_cast<SoundSample *>(sound);
    if (!sample || !sample->m_sample)
        return ResultFormat;
    return voice->setupSound(sample->m_sample, MasterHead(channel->m_system), sound->m_mode, loopStart, loopLength, loopCount);
}

OvraResult SetupVoice (ChannelI * channel, SoundI * sound) {
    if (ChannelSoftware * voice = Software(channel))
        return SetupSoftware(voice, channel, sound, sound->m_loopStart, sound->m_loopLength, sound->m_loopCount);
    EmulatedPosition state;
    state.m_length = sound->m_length;
    state.m_loopStart = sound->m_loopStart;
    state.m_loopLength = sound->m_loopLength;
    state.m_loopCount = sound->m_loopCount;
    state.m_mode = sound->m_mode;
    return Emulated(channel)->setupSound(state, MasterHead(channel->m_system));
}

float SentVolume (const ChannelI * channel) {
    if (channel->m_flags & OVRA_CHAN_MUTED)
        return 0.0f;
    bool is3d = channel->m_sound && (channel->m_sound->m_mode & Mode3d);
    return is3d ? channel->m_volume * channel->m_attenuation : channel->m_volume;
}

void ApplyLevels (ChannelI * channel) {
    if (ChannelSoftware * voice = Software(channel)) {
        voice->setFrequency(channel->m_frequency);
        voice->setVolume(SentVolume(channel));
        if (!(channel->m_sound->m_mode & Mode3d))
            voice->setPan(channel->m_pan);
    }
    if (channel->m_sound->m_mode & Mode3d)
        ChannelUpdate3D(channel);
}

bool Is3d (const ChannelI * channel) {
    return channel->m_sound && (channel->m_sound->m_mode & Mode3d);
}

bool IsUnit (uint32_t unit) {
    return unit == TimeUnitMs || unit == TimeUnitPcm || unit == TimeUnitPcmBytes;
}

} // namespace

OvraResult ovra::ChannelPlay(ChannelI * channel, SoundI * sound, bool paused) {
    if (!channel || !sound)
        return ResultInvalidParameter;
    OvraResult result = TakeVoice(channel, sound->m_mode);
    if (result != ResultOk)
        return result;
    channel->m_sound = sound;
    channel->m_flags = OVRA_CHAN_STARTING;
    channel->m_priority = sound->m_defaultPriority;
    channel->m_volume = sound->m_defaultVolume;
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
    channel->m_position3d = channel->m_system->m_listeners[0].m_position;
    channel->m_velocity3d = {};
    if ((result = SetupVoice(channel, sound)) != ResultOk) {
        ChannelStop(channel);
        return result;
    }
    if (ChannelSoftware * voice = Software(channel)) {
        voice->setPaused(true);
        ApplyLevels(channel);
        result = voice->start();
    } else {
        channel->m_flags |= OVRA_CHAN_HOLD_VIRTUAL;
        Emulated(channel)->m_flags |= OVRA_REAL_PAUSED | OVRA_REAL_PLAYING;
    }
    if (result != ResultOk) {
        ChannelStop(channel);
        return result;
    }
    ListRemove(&channel->m_node);
    ListInsertBefore(&channel->m_system->m_usedChannels, &channel->m_node);
    if (SoundGroupI * group = sound->m_group.m_group)
        ++group->m_playingCounter;
    return paused ? ChannelSetPaused(channel, true) : ChannelSetPaused(channel, false);
}

OvraResult ovra::ChannelStop(ChannelI * channel) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    if (ChannelSoftware * voice = Software(channel))
        voice->stop();
    else
        Emulated(channel)->stop();
    SoundGroupI * group = channel->m_sound ? channel->m_sound->m_group.m_group : nullptr;
    if (group && group->m_playingCounter > 0)
        --group->m_playingCounter;
    channel->m_real = nullptr;
    channel->m_realIsVirtual = false;
    channel->m_sound = nullptr;
    channel->m_dsp = nullptr;
    channel->m_flags = 0;
    ListRemove(&channel->m_node);
    ListInsertBefore(&channel->m_system->m_freeChannels, &channel->m_node);
    ChannelNextHandle(channel);
    return ResultOk;
}

OvraResult ovra::ChannelSetPaused(ChannelI * channel, bool paused) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    channel->m_flags = paused ? (channel->m_flags | OVRA_CHAN_PAUSED) : (channel->m_flags & ~OVRA_CHAN_PAUSED);
    if (!paused)
        channel->m_flags &= ~OVRA_CHAN_STARTING;
    if (ChannelSoftware * voice = Software(channel))
        return voice->setPaused(paused);
    ChannelEmulated * voice = Emulated(channel);
    voice->m_flags = paused ? (voice->m_flags | OVRA_REAL_PAUSED) : (voice->m_flags & ~OVRA_REAL_PAUSED);
    return ResultOk;
}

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
    channel->m_volume = std::clamp(volume, 0.0f, 1.0f);
    if (ChannelSoftware * voice = Software(channel))
        return voice->setVolume(SentVolume(channel));
    return ResultOk;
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
    // play backwards.
    channel->m_frequency = std::clamp(frequency, -1000000.0f, 1000000.0f);
    if (ChannelSoftware * voice = Software(channel))
        return voice->setFrequency(channel->m_frequency);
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
    channel->m_pan = std::clamp(pan, -1.0f, 1.0f);
    channel->m_panMode = 0;
    if (Is3d(channel))
        return ResultOk;
    if (ChannelSoftware * voice = Software(channel))
        return voice->setPan(channel->m_pan);
    return ResultOk;
}

OvraResult ovra::ChannelSetMute(ChannelI * channel, bool mute) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    channel->m_flags = mute ? (channel->m_flags | OVRA_CHAN_MUTE_REQUESTED | OVRA_CHAN_MUTED) : (channel->m_flags & ~(OVRA_CHAN_MUTE_REQUESTED | OVRA_CHAN_MUTED));
    return ChannelSetVolume(channel, channel->m_volume);
}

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
    for (int i = 0; i < 8; ++i)
        channel->m_speakerMix[i] = std::clamp(levels[i], 0.0f, 5.0f);
    channel->m_panMode = 1;
    if (Is3d(channel))
        return ResultOk;
    if (ChannelSoftware * voice = Software(channel))
        return voice->setSpeakerMix(channel->m_speakerMix);
    return ResultOk;
}

OvraResult ovra::ChannelSetDelay(ChannelI * channel, int kind, uint32_t high, uint32_t low) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    uint64_t clock = ((uint64_t)high << 32) + low;
    switch (kind) {
        case 0:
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
    if (ChannelSoftware * voice = Software(channel))
        return voice->setDelay(channel->m_startClock, channel->m_endClock);
    return ResultOk;
}

OvraResult ovra::ChannelSetPosition(ChannelI * channel, uint32_t position, uint32_t timeUnit) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    SoundI * sound = channel->m_sound;
    if (!IsUnit(timeUnit))
        return ResultFormat;
    uint32_t length = 0;
    OvraResult result = sound->getLength(&length, timeUnit);
    if (result != ResultOk)
        return result;
    if (position >= length)
        return ResultInvalidParameter;
    uint32_t samples = 0;
    if ((result = sound->toSamples(position, timeUnit, &samples)) != ResultOk)
        return result;
    if (ChannelSoftware * voice = Software(channel)) {
        result = voice->setPosition(samples);
        // A position past the loop end a voice cannot play is left alone.
        return result == ResultInvalidParameter ? ResultOk : result;
    }
    Emulated(channel)->m_state.m_position = samples;
    return ResultOk;
}

OvraResult ovra::ChannelSetLoopCount(ChannelI * channel, int count) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    if (ChannelSoftware * voice = Software(channel))
        voice->m_voice.m_loopCount = count;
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
    *outCount = voice ? voice->m_voice.m_loopCount : Emulated(channel)->m_state.m_loopCount;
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
    if (first >= last)
        return ResultInvalidParameter;
    if (ChannelSoftware * voice = Software(channel)) {
        voice->m_voice.m_loopStart = first;
        voice->m_voice.m_loopLength = last - first + 1;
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
    uint32_t loopStart = voice ? voice->m_voice.m_loopStart : Emulated(channel)->m_state.m_loopStart;
    uint32_t loopLength = voice ? voice->m_voice.m_loopLength : Emulated(channel)->m_state.m_loopLength;
    OvraResult result = ResultOk;
    if (outStart)
        result = sound->fromSamples(loopStart, startUnit, outStart);
    if (result == ResultOk && outEnd)
        result = sound->fromSamples(loopLength ? loopStart + loopLength - 1 : loopStart, endUnit, outEnd);
    return result;
}

OvraResult ovra::ChannelIsPlaying(ChannelI * channel, bool * outPlaying) {
    if (!outPlaying)
        return ResultInvalidParameter;
    *outPlaying = false;
    if (!channel || !channel->m_real)
        return ResultOk;
    return channel->m_real->isPlaying(outPlaying);
}

OvraResult ovra::ChannelIsVirtual(ChannelI * channel, bool * outVirtual) {
    if (!outVirtual)
        return ResultInvalidParameter;
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    *outVirtual = channel->m_realIsVirtual;
    return ResultOk;
}

OvraResult ovra::ChannelGetPosition(ChannelI * channel, uint32_t * outPosition, uint32_t timeUnit) {
    if (!outPosition)
        return ResultInvalidParameter;
    *outPosition = 0;
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    uint32_t samples = 0;
    if (ChannelSoftware * voice = Software(channel)) {
        OvraResult result = voice->getPosition(&samples);
        if (result != ResultOk)
            return result;
    } else {
        samples = Emulated(channel)->m_state.m_position;
    }
    timeUnit &= ~TimeUnitBuffered;
    if (timeUnit != TimeUnitMs && timeUnit != TimeUnitPcm && timeUnit != TimeUnitPcmBytes)
        return ResultFormat;
    return channel->m_sound->fromSamples(samples, timeUnit, outPosition);
}

namespace {

// Moves a virtual channel onto a free software voice at the virtual
// voice's position, loop and pause state; false when no voice is free.
bool Resume (ChannelI * channel) {
    SystemI * system = channel->m_system;
    ChannelReal * voices[1] = {};
    int got = 0;
    if (!system->m_softwareOutput || system->m_softwareOutput->getFreeChannel(channel->m_sound->m_mode, voices, 1, &got, false) != ResultOk || got != 1)
        return false;
    auto * voice = static_cast<ChannelSoftware *>(voices[0]);
    ChannelEmulated * old = Emulated(channel);
    EmulatedPosition state = old->m_state;
    if (SetupSoftware(voice, channel, channel->m_sound, state.m_loopStart, state.m_loopLength, state.m_loopCount) != ResultOk) {
        voice->stop();
        return false;
    }
    old->stop();
    channel->m_real = voice;
    channel->m_realIsVirtual = false;
    channel->m_flags &= ~OVRA_CHAN_HOLD_VIRTUAL;
    voice->setPaused(true);
    ApplyLevels(channel);
    if (channel->m_panMode == 1)
        voice->setSpeakerMix(channel->m_speakerMix);
    voice->setDelay(channel->m_startClock, channel->m_endClock);
    voice->setPosition(state.m_position);
    voice->start();
    voice->setPaused((channel->m_flags & OVRA_CHAN_PAUSED) != 0);
    return true;
}

} // namespace

void ovra::ChannelsStopPlayingUnit(SystemI * system, const DSPI * unit) {
    if (!system || !system->m_channels || !unit)
        return;
    ListNode * head = &system->m_usedChannels;
    for (ListNode * node = head->m_next; node != head;) {
        auto * channel = reinterpret_cast<ChannelI *>(node);
        node = node->m_next;
        if (channel->m_real && channel->m_dsp == unit)
            ChannelStop(channel);
    }
}

OvraResult ovra::ChannelsUpdate(SystemI * system, uint32_t elapsedMs) {
    if (!system || !system->m_channels)
        return ResultOk;
    ListNode * head = &system->m_usedChannels;
    for (ListNode * node = head->m_next; node != head;) {
        auto * channel = reinterpret_cast<ChannelI *>(node);
        node = node->m_next;
        if (!channel->m_real || (channel->m_flags & OVRA_CHAN_STARTING))
            continue;
        if (ChannelEmulated * voice = Emulated(channel))
            voice->updateStep(channel->m_frequency, elapsedMs);
        else if (Is3d(channel))
            ChannelUpdate3D(channel);
        bool playing = true;
        if (channel->m_real->isPlaying(&playing) == ResultOk && !playing)
            ChannelStop(channel);
    }
    for (ListNode * node = head->m_next; node != head; node = node->m_next) {
        auto * channel = reinterpret_cast<ChannelI *>(node);
        if (channel->m_realIsVirtual && channel->m_sound && !Resume(channel))
            break;
    }
    return ResultOk;
}

uint32_t ovra::ChannelPriorityKey(const ChannelI * channel) {
    float audibility = std::clamp(SentVolume(channel), 0.0f, 1.0f);
    return (uint32_t)(channel->m_priority * 1001 - (int32_t)(audibility * 1000.0f) + 1000);
}

OvraResult ovra::ChannelSet3DAttributes(ChannelI * channel, const OvraVector * position, const OvraVector * velocity) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    if (!Is3d(channel))
        return ResultNeeds3d;
    if (position)
        channel->m_position3d = *position;
    if (velocity)
        channel->m_velocity3d = *velocity;
    return ChannelUpdate3D(channel);
}

OvraResult ovra::ChannelSet3DMinMaxDistance(ChannelI * channel, float minDistance, float maxDistance) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    if (!(minDistance >= 0.0f && minDistance <= maxDistance))
        return ResultInvalidParameter;
    channel->m_minDistance = minDistance;
    channel->m_maxDistance = maxDistance;
    return Is3d(channel) ? ChannelUpdate3D(channel) : ResultOk;
}

OvraResult ovra::ChannelUpdate3D(ChannelI * channel) {
    if (!channel || !channel->m_real)
        return ResultInvalidHandle;
    if (!Is3d(channel))
        return ResultOk;
    SystemI * system = channel->m_system;
    const Listener & listener = system->m_listeners[0];
    SoundI * sound = channel->m_sound;
    OvraVector d = channel->m_position3d;
    if (!(sound->m_mode & ModeHeadRelative)) {
        d.x -= listener.m_position.x;
        d.y -= listener.m_position.y;
        d.z -= listener.m_position.z;
    }
    float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    std::vector<RolloffPoint> points;
    for (int i = 0; i < sound->m_rolloffCount; ++i)
        points.push_back({ sound->m_rolloff[i].m_distance, sound->m_rolloff[i].m_volume });
    channel->m_attenuation = Channel3dAttenuation(distance, channel->m_minDistance, channel->m_maxDistance, sound->m_mode, system->m_rolloffScale, points.data(), (int)points.size(), channel->m_attenuation);
    ChannelSoftware * voice = Software(channel);
    if (!voice)
        return ResultOk;
    float levels[OVRA_SPEAKERS] = {};
    if (distance <= 0.0f) {
        for (int i = 0; i < 2; ++i)
            levels[i] = std::sqrt(0.5f);
    } else {
        const OvraVector & right = listener.m_right;
        const OvraVector & forward = listener.m_forward;
        float x = d.x * right.x + d.y * right.y + d.z * right.z;
        float z = d.x * forward.x + d.y * forward.y + d.z * forward.z;
        int angle = (int)std::lround(std::atan2(x, z) * 180.0 / 3.14159265358979);
        if (angle < 0)
            angle += 360;
        Channel3dPan(system->m_ordered, OVRA_SPEAKERS, angle, levels);
    }
    voice->setSpeakerMix(levels);
    return voice->setVolume(SentVolume(channel));
}
