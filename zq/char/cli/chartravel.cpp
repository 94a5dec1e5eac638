// The travel bits the server keeps for the character.
#include "zq/char/cli/charmission.h"

#include "base/rtl/log.h"
#include "net/msg/msg.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Keeps the character's travel bits in one vector, packed 32 to a word, and replaces it whole with
// each accepted update. The handler registered during static initialization passes the server's
// words to CharCliSetTravelBits, and the two readers answer from the same vector. Until a first
// update arrives the vector is empty, so each mission reads as not set.
std::vector<uint32_t> s_travelBits;

// CHAR_MSG_TRAVEL_BITS {word count (16-bit), the words}: the message layer
// holds the count to its maximum.
unsigned OnTravelBits (void *, MsgConn *, const void * record, unsigned) {
    const auto * msg = static_cast<const CharMsgTravelBits *>(record);
    (void)CharCliSetTravelBits(std::min<unsigned>(msg->wordCount, CHAR_TRAVEL_WORDS_MAX), msg->words);
    return 1;
}

const uint32_t s_travelBitsFields[] = { CHAR_MSG_TRAVEL_BITS, 0x2b | CHAR_TRAVEL_WORDS_MAX << 8, 0x6 };
const MsgRecvFormat s_recv[] = {
    { s_travelBitsFields, (unsigned)std::size(s_travelBitsFields), OnTravelBits },
};

struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, nullptr, 0, s_recv, (unsigned)std::size(s_recv)); }
};
const Registration s_registration;

} // namespace

bool CharCliSetTravelBits (unsigned wordCount, const uint32_t words[]) {
    if (wordCount > CHAR_TRAVEL_WORDS_MAX || (wordCount && !words)) {
        LogMsg(1, "Char: travel bits of %u words refused", wordCount);
        return false;
    }
    // A count of 0 empties the vector, so old bits never outlive a shorter update.
    s_travelBits.assign(words, words + wordCount);
    return true;
}

const uint32_t * CharCliGetTravelBitArray (unsigned * wordCount) {
    *wordCount = (unsigned)s_travelBits.size();
    // The pointer holds only until the next update, which may reallocate the vector.
    return s_travelBits.data();
}

bool CharCliTravelBitSet (unsigned missionId) {
    // Mission 70 is bit 6 of word 2; a mission past the stored words reads as false.
    const unsigned word = missionId / 32;
    return word < s_travelBits.size() && (s_travelBits[word] >> (missionId % 32) & 1);
}
