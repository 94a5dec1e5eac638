// The account's unlocked skills and the texts of its unlocks.
#include "zq/account/cli/accountcli.h"

#include "base/rtl/log.h"
#include "engine/text/text.h"
#include "zq/const/const.h"

#include <cstring>

namespace {

// Keeps one private copy of the unlocked-skill words and lends out a pointer to it. The getter
// answers null until a set has succeeded, and again after a reset; a refused set leaves the
// earlier copy as it was. Apart from that state, an unlock index is turned into coded texts.
uint32_t s_words[ACCOUNT_UNLOCKED_SKILL_WORDS];
AccountUnlockedSkills s_skills = { s_words, 0 };
bool s_set;

} // namespace

bool AccountCliSetUnlockedSkills (unsigned count, const uint32_t words[]) {
    if (count > ACCOUNT_UNLOCKED_SKILL_WORDS || (count && !words)) {
        LogMsg(1, "AccountCli: an unlocked-skill array of %u words refused", count);
        return false;
    }
    // Zero words is a valid set, and words may then be null, so the copy is skipped.
    if (count)
        std::memcpy(s_words, words, count * sizeof(uint32_t));
    s_skills.count = count;
    s_set = true;
    return true;
}

const AccountUnlockedSkills * AccountCliGetUnlockedSkills () {
    return s_set ? &s_skills : nullptr;
}

void AccountCliUnlockedSkillsReset () {
    s_set = false;
    s_skills.count = 0;
}

#include "engine/text/text.h"
#include "zq/const/const.h"

bool AccountCliUnlockGetText (unsigned unlockIndex, uint32_t, const wchar_t ** title, const wchar_t ** description) {
    if (title)
        *title = nullptr;
    if (description)
        *description = nullptr;
    if (!unlockIndex || unlockIndex >= ITEM_PVP_UNLOCK_COUNT)
        return false;
    if (title)
        *title = TextEncode(ConstItemPvpGetUnlock(unlockIndex).nameText);
    if (description)
        *description = TextEncode(1);
    return true;
}
