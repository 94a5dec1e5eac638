// EAX's property sets and records as both hardware outputs (DirectSound's
// property sets, OpenAL's EAXSet and EAXGet) send them: the listener and
// buffer records of EAX 2 and 3, EAX 4's FX slots and source, the reverb
// effect an FX slot must carry.
#pragma once
#include "Ovra/src/ovra_reverbi.h"
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ovra {

inline const GUID OVRA_EAX2_LISTENER = { 0x0306A6A8, 0xB224, 0x11D2, { 0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8, 0xC7, 0x22 } };
inline const GUID OVRA_EAX2_BUFFER = { 0x0306A6A7, 0xB224, 0x11D2, { 0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8, 0xC7, 0x22 } };
inline const GUID OVRA_EAX3_LISTENER = { 0xA8FA6882, 0xB476, 0x11D3, { 0xBD, 0xB9, 0x00, 0xC0, 0xF0, 0x2D, 0xDF, 0x87 } };
inline const GUID OVRA_EAX3_BUFFER = { 0xA8FA6881, 0xB476, 0x11D3, { 0xBD, 0xB9, 0x00, 0xC0, 0xF0, 0x2D, 0xDF, 0x87 } };
inline const GUID OVRA_EAX4_SLOTS[4] = {
    { 0xC4D79F1E, 0xF1AC, 0x436B, { 0xA8, 0x1D, 0xA7, 0x38, 0xE7, 0x04, 0x54, 0x69 } },
    { 0x08C00E96, 0x74BE, 0x4491, { 0x93, 0xAA, 0xE8, 0xAD, 0x35, 0xA4, 0x91, 0x17 } },
    { 0x1D433B88, 0xF0F6, 0x4637, { 0x91, 0x9F, 0x60, 0xE7, 0xE0, 0x6B, 0x5E, 0xDD } },
    { 0xEFFF08EA, 0xC7D8, 0x44AB, { 0x93, 0xAD, 0x6D, 0xBD, 0x5F, 0x91, 0x00, 0x64 } },
};
inline const GUID OVRA_EAX4_SOURCE = { 0x1B86B823, 0x22DF, 0x4EAE, { 0x8B, 0x3C, 0x12, 0x78, 0xCE, 0x54, 0x42, 0x27 } };
inline const GUID OVRA_EAX_REVERB_EFFECT = { 0x0CF95C8F, 0xA3CC, 0x4849, { 0xB0, 0xB6, 0x83, 0x2E, 0xCC, 0x18, 0x22, 0xDF } };

template <class T>
uint32_t EaxWord (T value) {
    uint32_t word = 0;
    static_assert(sizeof(T) == 4);
    std::memcpy(&word, &value, 4);
    return word;
}

// The 56-byte EAX 2 listener record (a negative environment sends 0).
inline void EaxListener2 (const ReverbEnvironment & r, uint32_t out[14]) {
    const uint32_t words[14] = { EaxWord(r.m_room), EaxWord(r.m_roomHF), EaxWord(r.m_roomRolloffFactor), EaxWord(r.m_decayTime), EaxWord(r.m_decayHFRatio), EaxWord(r.m_reflections),
        EaxWord(r.m_reflectionsDelay), EaxWord(r.m_reverb), EaxWord(r.m_reverbDelay), (uint32_t)std::max(r.m_environment, 0), EaxWord(r.m_environmentSize),
        EaxWord(r.m_environmentDiffusion), EaxWord(r.m_airAbsorptionHF), r.m_flags & 0xFF };
    std::memcpy(out, words, sizeof(words));
}

// The 112-byte EAX 3 listener (and EAX 4 and 5 reverb) record:
// environment, the 26 values from its size to the room rolloff factor,
// flags.
inline void EaxListener3 (const ReverbEnvironment & r, uint32_t out[28]) {
    out[0] = (uint32_t)std::max(r.m_environment, 0);
    std::memcpy(&out[1], &r.m_environmentSize, 26 * 4);
    out[27] = r.m_flags & 0xFF;
}

// The 52-byte EAX 2 buffer record and back (the values it lacks read 0).
inline void EaxBuffer2 (const ReverbSource & r, uint32_t out[13]) {
    const uint32_t words[13] = { EaxWord(r.m_direct), EaxWord(r.m_directHF), EaxWord(r.m_room), EaxWord(r.m_roomHF), EaxWord(r.m_roomRolloffFactor), EaxWord(r.m_obstruction),
        EaxWord(r.m_obstructionLFRatio), EaxWord(r.m_occlusion), EaxWord(r.m_occlusionLFRatio), EaxWord(r.m_occlusionRoomRatio), EaxWord(r.m_outsideVolumeHF),
        EaxWord(r.m_airAbsorptionFactor), r.m_flags };
    std::memcpy(out, words, sizeof(words));
}

inline void EaxFromBuffer2 (const uint32_t in[13], ReverbSource * r) {
    std::memcpy(&r->m_direct, &in[0], 4);
    std::memcpy(&r->m_directHF, &in[1], 4);
    std::memcpy(&r->m_room, &in[2], 4);
    std::memcpy(&r->m_roomHF, &in[3], 4);
    std::memcpy(&r->m_roomRolloffFactor, &in[4], 4);
    std::memcpy(&r->m_obstruction, &in[5], 4);
    std::memcpy(&r->m_obstructionLFRatio, &in[6], 4);
    std::memcpy(&r->m_occlusion, &in[7], 4);
    std::memcpy(&r->m_occlusionLFRatio, &in[8], 4);
    std::memcpy(&r->m_occlusionRoomRatio, &in[9], 4);
    std::memcpy(&r->m_outsideVolumeHF, &in[10], 4);
    std::memcpy(&r->m_airAbsorptionFactor, &in[11], 4);
    r->m_flags = in[12];
    r->m_occlusionDirectRatio = r->m_exclusionLFRatio = r->m_dopplerFactor = r->m_rolloffFactor = 0.0f;
    r->m_exclusion = 0;
}

// Occlusion as a source's EAX direct and room attenuation: 2000 x log10
// of what each lets through (at least 0.00001), the direct a quarter of
// its high frequencies'.
inline void EaxOcclude (ReverbSource * record, float directOcclusion, float reverbOcclusion) {
    const int32_t d = (int32_t)(2000.0f * std::log10(std::max(1.0f - directOcclusion, 0.00001f)));
    const int32_t r = (int32_t)(2000.0f * std::log10(std::max(1.0f - reverbOcclusion, 0.00001f)));
    record->m_direct = d >> 2;
    record->m_directHF = d;
    record->m_room = r;
}

} // namespace ovra
