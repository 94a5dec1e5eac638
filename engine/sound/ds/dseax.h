// The reverb property records the DirectSound device writes through the
// sound card's property sets: the listener's and each 3D buffer's, in the
// two formats the device speaks (2 and 3), built from the engine's
// environment records.
#pragma once
#include "engine/sound/sndlocal.h"
#include <cstddef>
#include <cstdint>

// Fixes the byte layout of four records made wholly of 4-byte fields, and declares one function
// for each that fills it from an engine record. Listener records come from an SndEnvironment and
// buffer records from an SndSoundEnvironment. A field's place is its meaning, so order and width
// must stay: room is slot 0 of the first listener record and slot 3 of the second. The size
// asserts catch an added or widened field, but not two swapped ones.
struct DsEax2Listener {
    int32_t room;
    int32_t roomHF;
    float roomRolloffFactor;
    float decayTime;
    float decayHFRatio;
    int32_t reflections;
    float reflectionsDelay;
    int32_t reverb;
    float reverbDelay;
    uint32_t environment;
    float environmentSize;
    float environmentDiffusion;
    float airAbsorptionHF;
    uint32_t flags;
};
static_assert(sizeof(DsEax2Listener) == 56);

struct DsEax3Listener {
    uint32_t environment;
    float environmentSize;
    float environmentDiffusion;
    int32_t room;
    int32_t roomHF;
    int32_t roomLF;
    float decayTime;
    float decayHFRatio;
    float decayLFRatio;
    int32_t reflections;
    float reflectionsDelay;
    float reflectionsPan[3];
    int32_t reverb;
    float reverbDelay;
    float reverbPan[3];
    float echoTime;
    float echoDepth;
    float modulationTime;
    float modulationDepth;
    float airAbsorptionHF;
    float hfReference;
    float lfReference;
    float roomRolloffFactor;
    uint32_t flags;
};
static_assert(sizeof(DsEax3Listener) == 112);
// Fourteen slots come before reverb, the three of reflectionsPan among them, so it sits at 14 * 4
// = 56. A field moved across this point fails here even when the total size is unchanged.
static_assert(offsetof(DsEax3Listener, reverb) == 56);
static_assert(offsetof(DsEax3Listener, flags) == 108);

struct DsEax2Buffer {
    int32_t direct;
    int32_t directHF;
    int32_t room;
    int32_t roomHF;
    float roomRolloffFactor;
    int32_t obstruction;
    float obstructionLFRatio;
    int32_t occlusion;
    float occlusionLFRatio;
    float occlusionRoomRatio;
    int32_t outsideVolumeHF;
    float airAbsorptionFactor;
    uint32_t flags;
};
static_assert(sizeof(DsEax2Buffer) == 52);

struct DsEax3Buffer {
    int32_t direct;
    int32_t directHF;
    int32_t room;
    int32_t roomHF;
    int32_t obstruction;
    float obstructionLFRatio;
    int32_t occlusion;
    float occlusionLFRatio;
    float occlusionRoomRatio;
    float occlusionDirectRatio;
    int32_t exclusion;
    float exclusionLFRatio;
    int32_t outsideVolumeHF;
    float dopplerFactor;
    float rolloffFactor;
    float roomRolloffFactor;
    float airAbsorptionFactor;
    uint32_t flags;
};
static_assert(sizeof(DsEax3Buffer) == 72);

// Stands in both listener records whatever the environment says; it isn't read from the engine's
// record.
constexpr float DS_EAX_ENVIRONMENT_SIZE = 7.5f;
constexpr uint32_t DS_EAX_LISTENER_FLAGS = 0x20;
// For the version 2 buffer record only; the version 3 one carries flags of 0.
constexpr uint32_t DS_EAX2_BUFFER_FLAGS = 7;

DsEax2Listener DsMakeEax2Listener (const SndEnvironment & env);
DsEax3Listener DsMakeEax3Listener (const SndEnvironment & env);
DsEax2Buffer DsMakeEax2Buffer (const SndSoundEnvironment & env);
DsEax3Buffer DsMakeEax3Buffer (const SndSoundEnvironment & env);
