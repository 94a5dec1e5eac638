// The travel bits the server keeps for the character.
#include "zq/char/cli/charmission.h"

#include "base/rtl/log.h"

#include <vector>

namespace {

std::vector<uint32_t> s_travelBits;

} // namespace

bool CharCliSetTravelBits (unsigned wordCount, const uint32_t words[]) {
    if (wordCount > CHAR_TRAVEL_WORDS_MAX || (wordCount && !words)) {
        LogMsg(1, "Char: travel bits of %u words refused", wordCount);
        return false;
    }
    s_travelBits.assign(words, words + wordCount);
    return true;
}

const uint32_t * CharCliGetTravelBitArray (unsigned * wordCount) {
    *wordCount = (unsigned)s_travelBits.size();
    return s_travelBits.data();
}

bool CharCliTravelBitSet (unsigned missionId) {
    const unsigned word = missionId / 32;
    return word < s_travelBits.size() && (s_travelBits[word] >> (missionId % 32) & 1);
}
