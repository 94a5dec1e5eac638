// The reverb property records, built from the engine's environment records.
#include "engine/sound/ds/dseax.h"
#include <cstring>

// Fills the EAX 2 listener record. The low-frequency, pan, echo and modulation values of the
// environment are not carried over here; only DsMakeEax3Listener passes them on.
DsEax2Listener DsMakeEax2Listener (const SndEnvironment & e) {
    DsEax2Listener p{};
    p.room = e.room;
    p.roomHF = e.roomHF;
    p.roomRolloffFactor = e.roomRolloffFactor;
    p.decayTime = e.decayTime;
    p.decayHFRatio = e.decayHFRatio;
    p.reflections = e.reflections;
    p.reflectionsDelay = e.reflectionsDelay;
    p.reverb = e.reverb;
    p.reverbDelay = e.reverbDelay;
    // The same for all input: the reverb is described by the single properties, not by choosing a
    // preset.
    p.environment = 0;
    p.environmentSize = DS_EAX_ENVIRONMENT_SIZE;
    p.environmentDiffusion = e.environmentDiffusion;
    p.airAbsorptionHF = e.airAbsorptionHF;
    p.flags = DS_EAX_LISTENER_FLAGS;
    return p;
}

DsEax3Listener DsMakeEax3Listener (const SndEnvironment & e) {
    DsEax3Listener p{};
    p.environment = 0;
    p.environmentSize = DS_EAX_ENVIRONMENT_SIZE;
    p.environmentDiffusion = e.environmentDiffusion;
    p.room = e.room;
    p.roomHF = e.roomHF;
    p.roomLF = e.roomLF;
    p.decayTime = e.decayTime;
    p.decayHFRatio = e.decayHFRatio;
    p.decayLFRatio = e.decayLFRatio;
    p.reflections = e.reflections;
    p.reflectionsDelay = e.reflectionsDelay;
    // The size is taken from the destination, so the source array must be at least as large and
    // hold the same element type.
    std::memcpy(p.reflectionsPan, e.reflectionsPan, sizeof(p.reflectionsPan));
    p.reverb = e.reverb;
    p.reverbDelay = e.reverbDelay;
    std::memcpy(p.reverbPan, e.reverbPan, sizeof(p.reverbPan));
    p.echoTime = e.echoTime;
    p.echoDepth = e.echoDepth;
    p.modulationTime = e.modulationTime;
    p.modulationDepth = e.modulationDepth;
    p.airAbsorptionHF = e.airAbsorptionHF;
    // Reference frequencies in Hz: the HF values above are relative to 5000, the LF values to 250.
    p.hfReference = 5000.0f;
    p.lfReference = 250.0f;
    p.roomRolloffFactor = e.roomRolloffFactor;
    p.flags = DS_EAX_LISTENER_FLAGS;
    return p;
}

DsEax2Buffer DsMakeEax2Buffer (const SndSoundEnvironment & e) {
    DsEax2Buffer p{};
    p.direct = e.direct;
    p.directHF = e.directHF;
    p.room = e.room;
    p.roomHF = e.roomHF;
    p.roomRolloffFactor = e.roomRolloffFactor;
    p.obstruction = e.obstruction;
    p.obstructionLFRatio = e.obstructionLFRatio;
    p.occlusion = e.occlusion;
    p.occlusionLFRatio = e.occlusionLFRatio;
    // A constant, not taken from the sound. DsMakeEax3Buffer uses 1.5 for the field of the same
    // name, so the two values must not be merged.
    p.occlusionRoomRatio = 0.5f;
    p.outsideVolumeHF = 0;
    p.airAbsorptionFactor = 0.0f;
    p.flags = DS_EAX2_BUFFER_FLAGS;
    return p;
}

DsEax3Buffer DsMakeEax3Buffer (const SndSoundEnvironment & e) {
    DsEax3Buffer p{};
    p.direct = e.direct;
    p.directHF = e.directHF;
    p.room = e.room;
    p.roomHF = e.roomHF;
    p.obstruction = e.obstruction;
    p.obstructionLFRatio = e.obstructionLFRatio;
    p.occlusion = e.occlusion;
    p.occlusionLFRatio = e.occlusionLFRatio;
    p.occlusionRoomRatio = 1.5f;
    p.occlusionDirectRatio = 1.0f;
    // Exclusion goes out only in this record; the EAX 2 one is built without it.
    p.exclusion = e.exclusion;
    p.exclusionLFRatio = e.exclusionLFRatio;
    p.outsideVolumeHF = 0;
    p.dopplerFactor = 1.0f;
    // Zero adds no distance attenuation to what DirectSound applies itself.
    p.rolloffFactor = 0.0f;
    p.roomRolloffFactor = 0.0f;
    p.airAbsorptionFactor = 0.0f;
    // No flag bits are set here, unlike in the EAX 2 buffer record.
    p.flags = 0;
    return p;
}
