// The account's PvP unlock bits.
#include "zq/account/cli/accountcli.h"

#include "base/rtl/log.h"
#include "engine/frame/frame.h"

#include <cstring>

namespace {

// Keeps one copy of the unlock words, replaced as a whole by each accepted set and hidden behind
// null until the first one and after a reset.
uint32_t s_words[ACCOUNT_PVP_UNLOCK_WORDS];
AccountPvpUnlocks s_unlocks = { s_words, 0 };
bool s_set;

} // namespace

bool AccountCliSetPvpUnlocks (unsigned count, const uint32_t words[]) {
    if (count > ACCOUNT_PVP_UNLOCK_WORDS || (count && !words)) {
        LogMsg(1, "AccountCli: a PvP unlock array of %u words refused", count);
        return false;
    }
    // Words past count keep older contents, so readers must stop at s_unlocks.count.
    if (count)
        std::memcpy(s_words, words, count * sizeof(uint32_t));
    s_unlocks.count = count;
    s_set = true;
    FrameBroadcast(UI_MSG_ACCOUNT_UNLOCKS_LOADED, nullptr, nullptr);
    return true;
}

const AccountPvpUnlocks * AccountCliGetPvpUnlocks () {
    return s_set ? &s_unlocks : nullptr;
}

void AccountCliPvpUnlocksReset () {
    s_set = false;
    s_unlocks.count = 0;
}
