// The reverb property records against the lists of their fields, slot by
// slot: each 32-bit slot holds the named field of the engine's record or
// the named constant.
#include "engine/sound/ds/dseax.h"
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A slot's source: a field of the engine's record (by index) or a constant.
struct Slot {
    // Only names the slot in a failure message; the comparison doesn't use it.
    const char * name;
    int field; // -1: the constant
    float value; // the constant, as a float or as an integer
    bool isFloat;
};

// Reads slot index as raw bits, so integers and floats compare alike. The copy avoids reading a
// float through an integer pointer. The index isn't checked here: 4 * index + 4 must stay within
// the record.
template <class T>
uint32_t Word (const T & record, unsigned index) {
    uint32_t w;
    std::memcpy(&w, (const uint8_t *)&record + 4 * index, 4);
    return w;
}

uint32_t Constant (const Slot & slot) {
    if (slot.isFloat) {
        uint32_t w;
        std::memcpy(&w, &slot.value, 4);
        return w;
    }
    // Goes through the signed type because converting a negative float straight to unsigned is
    // undefined. For example 0x20 is held as 32.0f and comes out as the word 32.
    return (uint32_t)(int32_t)slot.value;
}

template <class R, class E>
void CheckSlots (const R & record, const E & source, const std::vector<Slot> & slots) {
    // Stops before the loop when the list and the record differ in length, so Word never reads
    // past the record. The 56-byte listener record needs 14 entries.
    ASSERT_EQ(sizeof(R), 4 * slots.size());
    for (unsigned i = 0; i < slots.size(); ++i) {
        const Slot & slot = slots[i];
        // Bits are compared, not values: an expected 0.0f doesn't match -0.0f.
        uint32_t expected = slot.field < 0 ? Constant(slot) : Word(source, (unsigned)slot.field);
        EXPECT_EQ(Word(record, i), expected) << "slot " << i << " " << slot.name;
    }
}

// Every field a value of its own.
template <class E>
E Distinct (unsigned fields, const SndEnvField * table) {
    // Fills the record through its field table, taking field i to lie at byte 4 * i. Field 0
    // becomes -100 if it is an integer and field 3 becomes 0.5 if it is a float, so a value copied
    // from a wrong field shows up.
    E env;
    for (unsigned i = 0; i < fields; ++i) {
        if (table[i].isFloat) {
            float f = 0.125f * (float)(i + 1);
            std::memcpy((uint8_t *)&env + 4 * i, &f, 4);
        } else {
            int32_t v = -100 * (int32_t)(i + 1);
            std::memcpy((uint8_t *)&env + 4 * i, &v, 4);
        }
    }
    return env;
}

Slot F (const char * name, int field) {
    return { name, field, 0.0f, false };
}
// The field of -1 is what makes CheckSlots take the constant instead of a field of the source.
Slot K (const char * name, float value, bool isFloat) {
    return { name, -1, value, isFloat };
}

} // namespace

TEST(DsEax, ListenerRecordsFollowTheirLists) {
    SndEnvironment env = Distinct<SndEnvironment>(SND_ENV_FIELDS, SND_ENV_FIELD_TABLE);
    CheckSlots(DsMakeEax2Listener(env), env,
        { F("room", 0), F("room HF", 1), F("room rolloff factor", 3), F("decay time", 4), F("decay HF ratio", 5), F("reflections", 7),
            F("reflections delay", 8), F("reverb", 16), F("reverb delay", 17), K("environment", 0, false), K("environment size", 7.5f, true),
            F("environment diffusion", 21), F("air absorption HF", 22), K("flags", 0x20, false) });
    // The numbers are indices in the engine's record and the position in the list is the slot in
    // the output: reverb is field 16 there and lands in slot 14 here.
    CheckSlots(DsMakeEax3Listener(env), env,
        { K("environment", 0, false), K("environment size", 7.5f, true), F("environment diffusion", 21), F("room", 0), F("room HF", 1),
            F("room LF", 2), F("decay time", 4), F("decay HF ratio", 5), F("decay LF ratio", 6), F("reflections", 7), F("reflections delay", 8),
            F("reflections pan x", 9), F("reflections pan y", 10), F("reflections pan z", 11), F("reverb", 16), F("reverb delay", 17),
            F("reverb pan x", 18), F("reverb pan y", 19), F("reverb pan z", 20), F("echo time", 12), F("echo depth", 13),
            F("modulation time", 14), F("modulation depth", 15), F("air absorption HF", 22), K("HF reference", 5000.0f, true),
            K("LF reference", 250.0f, true), F("room rolloff factor", 3), K("flags", 0x20, false) });
}

TEST(DsEax, BufferRecordsFollowTheirLists) {
    SndSoundEnvironment env = Distinct<SndSoundEnvironment>(SND_SOUND_ENV_FIELDS, SND_SOUND_ENV_FIELD_TABLE);
    CheckSlots(DsMakeEax2Buffer(env), env,
        { F("direct", 0), F("direct HF", 1), F("room", 2), F("room HF", 3), F("room rolloff factor", 4), F("obstruction", 5),
            F("obstruction LF ratio", 7), F("occlusion", 8), F("occlusion LF ratio", 9), K("occlusion room ratio", 0.5f, true),
            K("outside volume HF", 0, false), K("air absorption factor", 0.0f, true), K("flags", 7, false) });
    // The versions differ in more than order: the room rolloff factor is field 4 in the version 2
    // record but a constant 0 here, and the occlusion room ratio is 1.5 instead of 0.5.
    CheckSlots(DsMakeEax3Buffer(env), env,
        { F("direct", 0), F("direct HF", 1), F("room", 2), F("room HF", 3), F("obstruction", 5), F("obstruction LF ratio", 7),
            F("occlusion", 8), F("occlusion LF ratio", 9), K("occlusion room ratio", 1.5f, true), K("occlusion direct ratio", 1.0f, true),
            F("exclusion", 10), F("exclusion LF ratio", 11), K("outside volume HF", 0, false), K("Doppler factor", 1.0f, true),
            K("rolloff factor", 0.0f, true), K("room rolloff factor", 0.0f, true), K("air absorption factor", 0.0f, true), K("flags", 0, false) });
}
