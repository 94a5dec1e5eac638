// The character's mission bit arrays and mission state word.
#include "zq/char/cli/charmission.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"

#include <cstring>

namespace {

// Keeps numbered bit arrays and one separate state word in file-level storage that the functions
// here share. CharCliSetMissionBitArray fills a slot, the array getters hand out pointers straight
// into it, and CharCliMissionGetState combines arrays 1 and 2 into one number per mission. The
// array number is the index itself, so slot 0 exists but the setter refuses it and it stays empty.
struct MissionBits {
    uint32_t words[CHAR_MISSION_BIT_WORDS_MAX];
    unsigned count;
};
MissionBits s_arrays[CHAR_MISSION_BIT_ARRAYS];
uint32_t s_stateAlt;

} // namespace

bool CharCliSetMissionBitArray (unsigned array, unsigned wordCount, const uint32_t words[]) {
    if (!array || array >= CHAR_MISSION_BIT_ARRAYS || wordCount > CHAR_MISSION_BIT_WORDS_MAX || (wordCount && !words)) {
        LogMsg(1, L"Character: mission bit array %u of %u words refused", array, wordCount);
        return false;
    }
    MissionBits & a = s_arrays[array];
    if (wordCount)
        std::memcpy(a.words, words, wordCount * sizeof(uint32_t));
    a.count = wordCount;
    return true;
}

const uint32_t * CharCliGetMissionBitArray (unsigned array, unsigned * wordCount) {
    ASSERT(wordCount);
    if (!array || array >= CHAR_MISSION_BIT_ARRAYS || !s_arrays[array].count) {
        *wordCount = 0;
        return nullptr;
    }
    *wordCount = s_arrays[array].count;
    return s_arrays[array].words;
}

const uint32_t * CharCliGetMissionBitArray1 (unsigned * wordCount) {
    return CharCliGetMissionBitArray(1, wordCount);
}

const uint32_t * CharCliGetMissionBitArray3 (unsigned * wordCount) {
    return CharCliGetMissionBitArray(3, wordCount);
}

const uint32_t * CharCliGetMissionBitArray4 (unsigned * wordCount) {
    return CharCliGetMissionBitArray(4, wordCount);
}

void CharCliMissionSetStateAlt (uint32_t state) {
    s_stateAlt = state;
}

uint32_t CharCliMissionGetStateAlt () {
    return s_stateAlt;
}

uint32_t CharCliMissionGetState (unsigned missionId) {
    auto bit = [missionId] (unsigned array) -> uint32_t {
        const MissionBits & a = s_arrays[array];
        // The count is tested first, so a mission past the array reads as 0. Mission 37 is bit 5
        // of word 1 and needs a count of at least 2.
        return missionId / 32 < a.count ? (a.words[missionId / 32] >> (missionId % 32)) & 1 : 0;
    };
    return 2 * bit(1) + bit(2);
}

void CharCliMissionReset () {
    // A count of 0 is enough to hide the old words, but a pointer handed out earlier still reads
    // them.
    for (MissionBits & a : s_arrays)
        a.count = 0;
    s_stateAlt = 0;
}
