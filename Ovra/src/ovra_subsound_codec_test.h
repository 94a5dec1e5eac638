// A codec of the tests' own whose files hold several subsounds, for the
// tests of sounds and streams made of them.
#pragma once
#include "Ovra/src/ovra_codec.h"
#include "Ovra/src/ovra_pluginfactory.h"
#include "Ovra/src/ovra_systemi.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

namespace ovra::test {

// A codec of the tests' own: a file starting "SUBS" holds three mono
// 16-bit subsounds, sample k of subsound i being i x 1000 + k.
inline constexpr int SUBSOUNDS = 3;
// Static because SubsOpen stores a pointer to it in the codec state, which must stay valid after
// the open returns.
inline CodecWaveFormat s_subsoundFormats[SUBSOUNDS];
// One read cursor serves the whole program: files of this codec open at the same time share it and
// s_subsoundPosition, so a seek in one moves the others.
inline int s_subsound = 0;
inline uint32_t s_subsoundPosition = 0;

// A failed seek, a failed or short read and a wrong magic all answer ResultFormat.
inline OvraResult SubsOpen (CodecState * state, uint32_t, OvraCreateSoundInfo *) {
    char magic[4] = {};
    uint32_t read = 0;
    if (CodecFileSeek(state, 0) != ResultOk || CodecFileRead(state, magic, 4, &read) != ResultOk || read != 4 || std::memcmp(magic, "SUBS", 4) != 0)
        return ResultFormat;
    const uint32_t lengths[SUBSOUNDS] = { 100, 250, 37 };
    const uint32_t rates[SUBSOUNDS] = { 8000, 11025, 22050 };
    for (int i = 0; i < SUBSOUNDS; ++i) {
        CodecWaveFormat & f = s_subsoundFormats[i];
        f = {};
        std::snprintf(f.m_name, sizeof(f.m_name), "part %d", i);
        f.m_format = FormatPcm16;
        f.m_channels = 1;
        f.m_frequency = rates[i];
        f.m_lengthPcm = lengths[i];
        // Two bytes a sample: the 37 samples of the last subsound make 74 bytes.
        f.m_lengthBytes = lengths[i] * 2;
        f.m_blockAlign = 2;
    }
    state->m_numSubsounds = SUBSOUNDS;
    state->m_waveFormat = s_subsoundFormats;
    return ResultOk;
}

inline OvraResult SubsClose (CodecState *) {
    return ResultOk;
}

// Computes the samples from the cursor on instead of reading the file, and stops at the subsound's
// end. At position 30 of subsound 2, a request for 100 bytes gives the 7 samples 2030 to 2036, 14
// bytes; the next request gives none and ResultEndOfData.
inline OvraResult SubsRead (CodecState *, void * buffer, uint32_t bytes, uint32_t * outRead) {
    auto * out = static_cast<int16_t *>(buffer);
    uint32_t left = s_subsoundFormats[s_subsound].m_lengthPcm - s_subsoundPosition;
    uint32_t samples = std::min(bytes / 2, left);
    for (uint32_t k = 0; k < samples; ++k)
        out[k] = (int16_t)(s_subsound * 1000 + s_subsoundPosition + k);
    s_subsoundPosition += samples;
    *outRead = samples * 2;
    return samples ? ResultOk : ResultEndOfData;
}

inline OvraResult SubsSetPosition (CodecState *, int subsound, uint32_t position, uint32_t) {
    s_subsound = subsound;
    s_subsoundPosition = position;
    return ResultOk;
}

// ASSERT_EQ returns from this helper only, so the calling test runs on after a failed
// registration.
inline void RegisterSubsoundCodec (SystemI * system) {
    CodecDescription d = {};
    d.m_name = "Test Subsound Codec";
    d.m_version = 0x10000;
    d.m_timeUnits = TimeUnitPcm;
    d.m_open = SubsOpen;
    d.m_close = SubsClose;
    d.m_read = SubsRead;
    d.m_setPosition = SubsSetPosition;
    d.m_type = 4000;
    uint32_t type = 0;
    int index = 0;
    ASSERT_EQ(system->pluginFactory()->registerCodec(&d, &type, &index), ResultOk);
}

inline constexpr char s_subsoundFile[] = "SUBS and the rest";

} // namespace ovra::test
