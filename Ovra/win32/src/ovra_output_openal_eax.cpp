// EAX on the OpenAL output: the listener reverb in the FX slots (EAX 4
// and 5) or the listener (EAX 2 and 3), the mix sources kept out of the
// room, and the voices' per-source properties and EAX 5 speaker levels.
#include "Ovra/src/ovra_systemi.h"
#include "Ovra/win32/src/ovra_eax.h"
#include "Ovra/win32/src/ovra_output_openal_local.h"

#include <cmath>
#include <cstring>

using namespace ovra;

namespace {

// The index is the slot number: on EAX 5 it equals the reverb instance, both in OpenALSetReverbEax
// and in the 0x8 << n bits of a source's flags.
const GUID s_eax5Slots[4] = {
    { 0x91F9590F, 0xC388, 0x407A, { 0x84, 0xB0, 0x1B, 0xAE, 0x0E, 0xF7, 0x1A, 0xBC } },
    { 0x8F5F7ACA, 0x9608, 0x4965, { 0x81, 0x37, 0x82, 0x13, 0xC7, 0xB9, 0xD9, 0xDE } },
    { 0x3C0F5252, 0x9834, 0x46F0, { 0xA1, 0xD8, 0x5B, 0x95, 0xC4, 0xA0, 0x0A, 0x30 } },
    { 0xE2EB0EAA, 0xE806, 0x45E7, { 0x9F, 0x86, 0x06, 0xC1, 0x57, 0x1A, 0x6F, 0xA3 } },
};
const GUID s_eax5Source = { 0x5EDF82F0, 0x24A7, 0x4F38, { 0x8E, 0x64, 0x2F, 0x09, 0xCA, 0x05, 0xDE, 0xE1 } };
// Fills the unused entries of a source's slot list; it equals no slot's GUID, so
// GetReverbProperties never takes it for an instance.
const GUID s_null = {};

// Property numbers: the SLOT_ ones go with an FX slot's GUID, the SOURCE_ ones with a source set.
// The two ALL properties move a whole record in one call.
constexpr uint32_t SLOT_ALL = 0x10001;
constexpr uint32_t SLOT_EFFECT = 0x10002;
constexpr uint32_t SLOT_LOCK = 0x10004;
constexpr uint32_t SOURCE_ALL = 1;
constexpr uint32_t SOURCE_ROOM = 7;
constexpr uint32_t SOURCE_FLAGS = 22;
constexpr uint32_t SOURCE_SLOTS = 27;
constexpr uint32_t SOURCE_SPEAKERS = 29;

// The reverb effect stays loaded in EAX 5's FX slots 0 to 3 and EAX 4's
// slots 2 and 3 once put there, for the process.
bool s_loaded5[4] = {};
// Entry 0 stays false, as EAX 4's slot 0 is never loaded here, and so does entry 1, as no instance
// maps to slot 1.
bool s_loaded4[4] = {};

// EAX 5's source record: the 72-byte one and the macro-FX factor.
struct Eax5Source {
    // Must stay first: EAX 4 is sent or fills just the leading 72 bytes of this struct, EAX 5 all
    // 76.
    ReverbSource m_source;
    float m_macroFx;
};
static_assert(sizeof(Eax5Source) == 76);

// Goes to the driver as a packed array whose byte size gives the number of pairs: 64 for all eight
// speakers, 8 for one.
struct SpeakerLevel {
    int32_t m_speaker;
    int32_t m_level;
};

// Turns a linear level into hundredths of a decibel, truncated toward zero: 1.0 gives 0, 0.5 gives
// -602. The floor of 0.00001 keeps the logarithm finite, so 0 and negative levels give -10000.
// There is no upper limit, and levels above 1 come out positive.
int32_t Millibels (float level) {
    return (int32_t)(2000.0f * std::log10(std::max(level, 0.00001f)));
}

// The neutral source values every sound starts with.
ReverbSource Neutral (float doppler, float air, uint32_t flags) {
    // Whatever is not set below stays zero, so a new sound starts with no occlusion, exclusion or
    // room change.
    ReverbSource r = {};
    r.m_occlusionLFRatio = 0.25f;
    r.m_occlusionRoomRatio = 1.5f;
    r.m_occlusionDirectRatio = 1.0f;
    r.m_exclusionLFRatio = 1.0f;
    r.m_dopplerFactor = doppler;
    r.m_airAbsorptionFactor = air;
    r.m_flags = flags;
    return r;
}

// Puts the reverb effect in an FX slot unless it is locked, where it must
// carry that effect already.
OvraResult LoadSlot (const OutputOpenAL * s, const GUID & slot, bool five) {
    // A lock that cannot be read is answered like a slot holding another effect, and nothing is
    // written.
    int32_t locked = 0;
    if (!OpenALEaxGet(s, slot, SLOT_LOCK, 0, &locked, 4))
        return ResultReverbInstance;
    if (locked) {
        GUID effect = {};
        if (!OpenALEaxGet(s, slot, SLOT_EFFECT, 0, &effect, sizeof(effect)) || effect != OVRA_EAX_REVERB_EFFECT)
            return ResultReverbInstance;
        return ResultOk;
    }
    // Laid out as the driver reads it: 16 bytes of GUID and three words make EAX 4's 28 bytes, and
    // EAX 5 takes the two occlusion fields as well, 36 in all. The 1 in m_lock locks the slot, so
    // a later LoadSlot on it takes the branch above and passes because the effect matches.
    struct {
        GUID m_effect;
        int32_t m_volume;
        int32_t m_lock;
        uint32_t m_flags;
        int32_t m_occlusion;
        float m_occlusionLFRatio;
    } record = { OVRA_EAX_REVERB_EFFECT, 0, 1, five ? 3u : 1u, 0, 0.25f };
    static_assert(sizeof(record) == 36);
    return OpenALEaxSet(s, slot, SLOT_ALL, 0, &record, five ? 36 : 28) ? ResultOk : ResultReverbInstance;
}

// The room of the sources the mix plays on, silenced once.
OvraResult MuteMixSources (OutputOpenAL * s) {
    // Set only after every mix source took the value, so a failure halfway makes the next call go
    // through all of them again.
    if (s->m_mixRoomMuted)
        return ResultOk;
    const GUID & set = s->m_eaxLevel == OPENAL_EAX5 ? s_eax5Source : s->m_eaxLevel == OPENAL_EAX4 ? OVRA_EAX4_SOURCE
        : s->m_eaxLevel == OPENAL_EAX3                                                            ? OVRA_EAX3_BUFFER
                                                                                                  : OVRA_EAX2_BUFFER;
    // EAX 2 numbers its room property differently from the later levels; the value and its size
    // are the same.
    const uint32_t property = s->m_eaxLevel == OPENAL_EAX2 ? 4 : SOURCE_ROOM;
    const int32_t room = -10000;
    // The voices' sources come before m_firstMixSource and keep their room.
    for (int i = s->m_firstMixSource; i < s->m_sourceCount; ++i)
        if (!OpenALEaxSet(s, set, property, s->m_slots[i].m_source, &room, 4))
            return ResultInternal;
    s->m_mixRoomMuted = true;
    return ResultOk;
}

} // namespace

bool ovra::OpenALEaxSet(const OutputOpenAL * s, const GUID & set, uint32_t property, uint32_t source, const void * value, uint32_t size) {
    if (!s->m_eaxSet)
        return false;
    // The call's own result is ignored; alGetError decides. The cast is needed because sets and
    // gets share one function type with a writable value pointer.
    s->m_eaxSet(&set, property, source, const_cast<void *>(value), size);
    return s->m_al.alGetError() == 0;
}

bool ovra::OpenALEaxGet(const OutputOpenAL * s, const GUID & set, uint32_t property, uint32_t source, void * value, uint32_t size) {
    if (!s->m_eaxGet)
        return false;
    s->m_eaxGet(&set, property, source, value, size);
    return s->m_al.alGetError() == 0;
}

OvraResult ovra::OpenALSetReverbEax(OutputOpenAL * s, const ReverbEnvironment * record) {
    // Tested before the record, so without EAX even a null record is ResultOk.
    if (s->m_eaxLevel == 0)
        return ResultOk;
    if (!record)
        return ResultInvalidParameter;
    // Done before any reverb is set, so the software mix is not sent through the new room; if it
    // fails the reverb is left unchanged.
    OvraResult result = MuteMixSources(s);
    if (result != ResultOk)
        return result;
    // Room for the larger layout: 28 words are EAX 3's 112 bytes, while EAX 2 sends the first 14
    // words, 56 bytes.
    uint32_t words[28] = {};
    if (s->m_eaxLevel == OPENAL_EAX2) {
        EaxListener2(*record, words);
        return OpenALEaxSet(s, OVRA_EAX2_LISTENER, 1, 0, words, 56) ? ResultOk : ResultOutputDriverCall;
    }
    // EAX 4 and 5 take this same 112-byte layout, written to property 1 of the FX slot instead of
    // the listener.
    EaxListener3(*record, words);
    if (s->m_eaxLevel == OPENAL_EAX3)
        return OpenALEaxSet(s, OVRA_EAX3_LISTENER, 1, 0, words, 112) ? ResultOk : ResultOutputDriverCall;
    const bool five = s->m_eaxLevel == OPENAL_EAX5;
    int slot = 0;
    // On EAX 5 instances 1 to 3 are their own slot numbers. On EAX 4 instance 1 goes to slot 2 and
    // instance 2 to slot 3. Any other value falls back to slot 0, so instance 3 shares slot 0 with
    // instance 0 on EAX 4.
    if (five)
        slot = record->m_instance >= 1 && record->m_instance <= 3 ? record->m_instance : 0;
    else
        slot = record->m_instance == 1 ? 2 : record->m_instance == 2 ? 3
                                                                     : 0;
    const GUID & guid = five ? s_eax5Slots[slot] : OVRA_EAX4_SLOTS[slot];
    // A reference, so that setting it below is remembered for the process and not just for this
    // call.
    bool & loaded = five ? s_loaded5[slot] : s_loaded4[slot];
    // EAX 4's slot 0 carries the reverb from the start.
    if (!loaded && (five || slot != 0)) {
        // The effect has to be in the slot before its parameters are set. The flag follows success
        // only, so a refused load is tried again on the next call.
        if ((result = LoadSlot(s, guid, five)) != ResultOk)
            return result;
        loaded = true;
    }
    return OpenALEaxSet(s, guid, 1, 0, words, 112) ? ResultOk : ResultOutputDriverCall;
}

// Clears the flags only and tells the driver nothing. The next reverb call goes through LoadSlot
// again, which accepts a slot still locked with the reverb effect.
void ovra::OpenALForgetLoadedSlots() {
    for (int i = 0; i < 4; ++i)
        s_loaded5[i] = s_loaded4[i] = false;
}

OvraResult ChannelOpenAL::ResetReverbProperties() {
    if (!m_output)
        return ResultNotInitialised;
    const OutputOpenAL * s = m_output;
    // Stops at the first source that refuses; those before it are already reset. A voice without
    // sources returns ResultOk.
    for (int i = 0; i < m_sourceCount; ++i) {
        const uint32_t source = m_slots[i]->m_source;
        bool ok = true;
        switch (s->m_eaxLevel) {
            case OPENAL_EAX5: {
                // The same eight speaker ids that SetSpeakerMix writes. Each starts at -10000, the
                // value Millibels gives for silence.
                static const int32_t s_ids[8] = { 1, 2, 3, 4, 5, 7, 8, 9 };
                SpeakerLevel levels[8];
                for (int k = 0; k < 8; ++k)
                    levels[k] = { s_ids[k], -10000 };
                // Only slot 0 is fed at first, which is also what SetReverbProperties picks when
                // no instance is named.
                const GUID slots[4] = { s_eax5Slots[0], s_null, s_null, s_null };
                const Eax5Source record = { Neutral(1.0f, 0.0f, 0x17), 1.0f };
                ok = OpenALEaxSet(s, s_eax5Source, SOURCE_SPEAKERS, source, levels, sizeof(levels)) && OpenALEaxSet(s, s_eax5Source, SOURCE_SLOTS, source, slots, sizeof(slots)) &&
                    OpenALEaxSet(s, s_eax5Source, SOURCE_ALL, source, &record, sizeof(record));
                break;
            }
            case OPENAL_EAX4: {
                const GUID slots[2] = { OVRA_EAX4_SLOTS[0], s_null };
                const ReverbSource record = Neutral(1.0f, 0.0f, 7);
                ok = OpenALEaxSet(s, OVRA_EAX4_SOURCE, SOURCE_SLOTS, source, slots, sizeof(slots)) && OpenALEaxSet(s, OVRA_EAX4_SOURCE, SOURCE_ALL, source, &record, sizeof(record));
                break;
            }
            case OPENAL_EAX3: {
                const ReverbSource record = Neutral(0.0f, 1.0f, 7);
                ok = OpenALEaxSet(s, OVRA_EAX3_BUFFER, SOURCE_ALL, source, &record, sizeof(record));
                break;
            }
            case OPENAL_EAX2: {
                // EAX 2 differs from EAX 3 in the room ratio, and EaxBuffer2 repacks the record
                // into 13 words, 52 bytes, before it is sent.
                ReverbSource record = Neutral(0.0f, 1.0f, 7);
                record.m_occlusionRoomRatio = 0.5f;
                uint32_t words[13] = {};
                EaxBuffer2(record, words);
                ok = OpenALEaxSet(s, OVRA_EAX2_BUFFER, SOURCE_ALL, source, words, sizeof(words));
                break;
            }
            // Without EAX there is nothing to reset, so this leaves the whole method and not just
            // the switch.
            default:
                return ResultOk;
        }
        if (!ok)
            return ResultOutputDriverCall;
    }
    return ResultOk;
}

OvraResult ChannelOpenAL::SetReverbProperties(const ReverbSource * record) {
    // Level 0 stands both for no output and for an output without EAX, so the tests below look at
    // m_output as well. Without EAX the answer comes before the record is checked, and a 2D sound
    // gets ResultNeeds3d.
    const int level = m_output ? m_output->m_eaxLevel : 0;
    if (m_output && level == 0)
        return m_channel && (m_channel->m_mode & Mode2d) ? ResultNeeds3d : ResultNotSupported;
    if (!m_output)
        return ResultNotInitialised;
    if (!record)
        return ResultInvalidParameter;
    const OutputOpenAL * s = m_output;
    // These levels have no FX slots, so the instance bits are neither counted nor mapped here. EAX
    // 3 takes the record as it stands, EAX 2 the 13 converted words.
    if (level == OPENAL_EAX3 || level == OPENAL_EAX2) {
        uint32_t words[13] = {};
        EaxBuffer2(*record, words);
        for (int i = 0; i < m_sourceCount; ++i) {
            const bool ok = level == OPENAL_EAX3 ? OpenALEaxSet(s, OVRA_EAX3_BUFFER, SOURCE_ALL, m_slots[i]->m_source, record, sizeof(*record))
                                                 : OpenALEaxSet(s, OVRA_EAX2_BUFFER, SOURCE_ALL, m_slots[i]->m_source, words, sizeof(words));
            if (!ok)
                return ResultOutputDriverCall;
        }
        return ResultOk;
    }
    const bool five = level == OPENAL_EAX5;
    const uint32_t flags = record->m_flags;
    // The instance bits that count: 0x8 to 0x40 for EAX 5's four slots, 0x8 to 0x20 for the three
    // EAX 4 slots in use.
    const uint32_t bits = five ? 0x78u : 0x38u;
    int count = 0;
    // With flags 0x58 EAX 5 counts three instances and refuses, while EAX 4 masks 0x40 off, counts
    // two and goes on.
    for (uint32_t bit = 0x8; bit <= 0x40; bit <<= 1)
        count += (flags & bits & bit) ? 1 : 0;
    if (count > 2)
        return ResultNotSupported;
    // The first two instances named, in ascending order, as FX slots.
    GUID slots[4] = {};
    int named = 0;
    for (int n = 0; n < 4 && named < 2; ++n) {
        if (!(flags & bits & (0x8u << n)))
            continue;
        // EAX 4 skips slot 1: flags 0x30 name n = 1 and 2 and give slots 2 and 3. The mask has
        // removed 0x40 there, so n + 1 stays within the table.
        slots[named++] = five ? s_eax5Slots[n] : OVRA_EAX4_SLOTS[n == 0 ? 0 : n + 1];
    }
    if (named == 0)
        slots[0] = five ? s_eax5Slots[0] : OVRA_EAX4_SLOTS[0];
    const GUID & set = five ? s_eax5Source : OVRA_EAX4_SOURCE;
    // Comes after the checks above, so a bad record or too many instances is reported even for a
    // voice with no sources.
    if (m_sourceCount == 0)
        return ResultOk;
    uint32_t sourceFlags = 0;
    if (!OpenALEaxGet(s, set, SOURCE_FLAGS, m_slots[0]->m_source, &sourceFlags, 4))
        return ResultOutputDriverCall;
    // Only the low three bits come from the caller; the rest stay as the driver has them,
    // including the 0x20 that SetSpeakerMix sets. The caller's instance bits must not get in,
    // since they share those positions. With 0x37 in the driver and 0x0A given, 0x32 is sent.
    sourceFlags = (sourceFlags & ~7u) | (flags & 7u);
    Eax5Source sent = { *record, 1.0f };
    sent.m_source.m_flags = sourceFlags;
    // Every source gets the first one's flags and the same slots, which is why GetReverbProperties
    // can read the first source alone.
    for (int i = 0; i < m_sourceCount; ++i) {
        const uint32_t source = m_slots[i]->m_source;
        if (!OpenALEaxSet(s, set, SOURCE_SLOTS, source, slots, five ? 64 : 32) || !OpenALEaxSet(s, set, SOURCE_ALL, source, &sent, five ? 76 : 72))
            return ResultOutputDriverCall;
    }
    return ResultOk;
}

OvraResult ChannelOpenAL::GetReverbProperties(ReverbSource * record) {
    const int level = m_output ? m_output->m_eaxLevel : 0;
    if (m_output && level == 0)
        return m_channel && (m_channel->m_mode & Mode2d) ? ResultNeeds3d : ResultNotSupported;
    // Checked before the output here, so with neither record nor output the result is
    // ResultInvalidParameter, where SetReverbProperties gives ResultNotInitialised.
    if (!record)
        return ResultInvalidParameter;
    if (!m_output)
        return ResultNotInitialised;
    // The caller's record is left untouched in this case.
    if (m_sourceCount == 0)
        return ResultOk;
    const OutputOpenAL * s = m_output;
    const uint32_t source = m_slots[0]->m_source;
    if (level == OPENAL_EAX3)
        return OpenALEaxGet(s, OVRA_EAX3_BUFFER, SOURCE_ALL, source, record, sizeof(*record)) ? ResultOk : ResultOutputDriverCall;
    if (level == OPENAL_EAX2) {
        uint32_t words[13] = {};
        if (!OpenALEaxGet(s, OVRA_EAX2_BUFFER, SOURCE_ALL, source, words, sizeof(words)))
            return ResultOutputDriverCall;
        *record = {};
        EaxFromBuffer2(words, record);
        return ResultOk;
    }
    const bool five = level == OPENAL_EAX5;
    const GUID & set = five ? s_eax5Source : OVRA_EAX4_SOURCE;
    Eax5Source got = {};
    if (!OpenALEaxGet(s, set, SOURCE_ALL, source, &got, five ? 76 : 72))
        return ResultOutputDriverCall;
    *record = got.m_source;
    // From 0x8 up the driver's flags mean something other than the record's instance bits, so they
    // are dropped and the instances are rebuilt from the slot list. If reading that list fails,
    // the record has already been overwritten.
    record->m_flags = got.m_source.m_flags & 7u;
    GUID slots[4] = {};
    if (!OpenALEaxGet(s, set, SOURCE_SLOTS, source, slots, five ? 64 : 32))
        return ResultOutputDriverCall;
    bool known = false;
    // Two entries are enough, as SetReverbProperties fills no more than two, from the front.
    for (int k = 0; k < 2; ++k) {
        for (int n = 0; n < 4; ++n) {
            // EAX 4's slots 0, 2 and 3 stand for instances 0, 1 and 2.
            if (!five && n == 1)
                continue;
            const GUID & slot = five ? s_eax5Slots[n] : OVRA_EAX4_SLOTS[n];
            if (slots[k] == slot) {
                // Reverses the mapping of SetReverbProperties: EAX 4's slot 3 gives n - 1 = 2 and
                // so 0x20, EAX 5's slot 3 gives 0x40.
                record->m_flags |= 0x8u << (five || n == 0 ? n : n - 1);
                known = true;
            }
        }
    }
    // Neither entry matched a reverb slot, so instance 0 is reported, the same default the setter
    // uses.
    if (!known)
        record->m_flags |= 0x8;
    return ResultOk;
}

OvraResult ChannelOpenAL::SetSpeakerMix(const float * levels) {
    if (!m_output)
        return ResultNotInitialised;
    // Missing levels count as nothing to do, not as an error.
    if (m_output->m_eaxLevel != OPENAL_EAX5 || !levels)
        return ResultOk;
    // Front left, front right, centre, low frequency, back left, back
    // right, side left, side right as EAX speakers.
    const SpeakerLevel pairs[8] = { { 1, Millibels(levels[0]) }, { 2, Millibels(levels[2]) }, { 3, Millibels(levels[1]) }, { 4, Millibels(levels[7]) }, { 5, Millibels(levels[5]) },
        { 7, Millibels(levels[4]) }, { 8, Millibels(levels[6]) }, { 9, Millibels(levels[3]) } };
    if (m_sourceCount == 0)
        return ResultOk;
    const OutputOpenAL * s = m_output;
    uint32_t flags = 0;
    if (!OpenALEaxGet(s, s_eax5Source, SOURCE_FLAGS, m_slots[0]->m_source, &flags, 4))
        return ResultOutputDriverCall;
    // Bit 0x20 follows the 3D pan level, on from 0.5 upward. The flags are read first so that the
    // other bits survive, and the first source's value is then written to all.
    flags = m_panLevel >= 0.5f ? (flags | 0x20) : (flags & ~0x20u);
    for (int i = 0; i < m_sourceCount; ++i) {
        const uint32_t source = m_slots[i]->m_source;
        if (!OpenALEaxSet(s, s_eax5Source, SOURCE_FLAGS, source, &flags, 4) || !OpenALEaxSet(s, s_eax5Source, SOURCE_SPEAKERS, source, pairs, sizeof(pairs)))
            return ResultOutputDriverCall;
    }
    return ResultOk;
}

// Sets one output speaker across the voice's sources, one level per source, where SetSpeakerMix
// gives all sources the same eight levels.
OvraResult ChannelOpenAL::SetSpeakerLevels(int speaker, const float * levels, int count) {
    if (!m_output)
        return ResultNotInitialised;
    if (m_output->m_eaxLevel != OPENAL_EAX5)
        return ResultOk;
    // Indexed by the speaker argument; the first eight follow the order of SetSpeakerMix's levels,
    // so 3 gives id 9 in both. Indices 8 and 9 also go to id 1, and 10 to id 6.
    static const int32_t s_ids[11] = { 1, 3, 2, 9, 7, 5, 8, 4, 1, 1, 6 };
    // The limit of 10 is the last index of s_ids. A voice without sources is an invalid parameter
    // here, while SetSpeakerMix returns ResultOk for it.
    if (speaker < 0 || speaker > 10 || !levels || m_sourceCount == 0)
        return ResultInvalidParameter;
    const OutputOpenAL * s = m_output;
    uint32_t flags = 0;
    if (!OpenALEaxGet(s, s_eax5Source, SOURCE_FLAGS, m_slots[0]->m_source, &flags, 4))
        return ResultOutputDriverCall;
    flags = m_panLevel >= 0.5f ? (flags | 0x20) : (flags & ~0x20u);
    // Source i carries input channel i.
    const int n = std::min(count, m_sourceCount);
    // Levels beyond the sources are ignored and sources beyond count are left alone; a count of
    // zero or less writes nothing and returns ResultOk.
    for (int i = 0; i < n; ++i) {
        const SpeakerLevel pair = { s_ids[speaker], Millibels(levels[i]) };
        const uint32_t source = m_slots[i]->m_source;
        if (!OpenALEaxSet(s, s_eax5Source, SOURCE_FLAGS, source, &flags, 4) || !OpenALEaxSet(s, s_eax5Source, SOURCE_SPEAKERS, source, &pair, sizeof(pair)))
            return ResultOutputDriverCall;
    }
    return ResultOk;
}
