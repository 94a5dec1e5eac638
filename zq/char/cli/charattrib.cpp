// The character's faction caps, its level ranges, the account's display
// record and the shown form of title points.
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charstat.h"
#include "zq/char/cli/chartitle.h"

#include "base/rtl/log.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"

#include <cwchar>

namespace {

// Caps start at 0, so setting a faction's first cap to 0 succeeds without a broadcast.
uint32_t s_factionMax[CHAR_FACTIONS];
// Indexed directly by hero id, hence the extra entry: CHAR_HERO_ID_LAST itself is a valid index.
uint32_t s_heroDataFlags[CHAR_HERO_ID_LAST + 1];

bool s_acctSet;
wchar_t s_acctName[CHAR_ACCOUNT_NAME_CHARS];
// Its name points into s_acctName, so a later rename changes the text under anyone still holding
// this record.
CharAcctNameData s_acct;

constexpr uint32_t TEXT_TENTHS = 33145;
constexpr uint32_t TEXT_NUMBER = 4;

} // namespace

bool CharCliSetFactionMax (unsigned faction, uint32_t cap) {
    if (faction >= CHAR_FACTIONS) {
        LogMsg(2, "Char: cap of faction %u refused", faction);
        return false;
    }
    if (s_factionMax[faction] != cap) {
        s_factionMax[faction] = cap;
        // The faction is told by the message id alone (faction 2 posts the base + 2). The cap is
        // stored first, so a handler that calls the getter reads the new one.
        FrameBroadcast(UI_MSG_FACTION_MAX_CHANGED + faction, nullptr, nullptr);
    }
    return true;
}

uint32_t CharCliGetFactionMax0 () {
    return s_factionMax[0];
}

uint32_t CharCliGetFactionMax1 () {
    return s_factionMax[1];
}

uint32_t CharCliGetFactionMax2 () {
    return s_factionMax[2];
}

uint32_t CharCliGetFactionMax3 () {
    return s_factionMax[3];
}

bool CharCliSetAcctNameData (const wchar_t name[], const int32_t counters[CHAR_ACCOUNT_COUNTERS]) {
    if (!name)
        name = L"";
    // The length must stay below the bound to leave room for the terminator, as the copy below
    // checks nothing. An empty name skips the coded-text test. A refusal keeps the previous
    // record.
    if (std::wcslen(name) >= CHAR_ACCOUNT_NAME_CHARS || (name[0] && !TextValidateCoded(name))) {
        LogMsg(2, "Char: account name record refused: the name is too long or not coded text");
        return false;
    }
    // Read before s_acctSet is raised, since it picks between the "set" and "changed" messages.
    const bool first = !s_acctSet;
    std::wcscpy(s_acctName, name);
    s_acct.name = s_acctName;
    for (unsigned i = 0; i < CHAR_ACCOUNT_COUNTERS; ++i)
        s_acct.counters[i] = counters ? counters[i] : 0;
    s_acctSet = true;
    FrameBroadcast(first ? UI_MSG_ACCOUNT_NAME_DATA_SET : UI_MSG_ACCOUNT_NAME_CHANGED, &s_acct, nullptr);
    return true;
}

// Replaces the counters and keeps the name; unlike in CharCliSetAcctNameData, counters must not be
// null.
bool CharCliSetAcctCounters (const int32_t counters[CHAR_ACCOUNT_COUNTERS]) {
    if (!s_acctSet) {
        LogMsg(2, "Char: account counters refused: no account name record");
        return false;
    }
    for (unsigned i = 0; i < CHAR_ACCOUNT_COUNTERS; ++i)
        s_acct.counters[i] = counters[i];
    FrameBroadcast(UI_MSG_ACCOUNT_COUNTERS_CHANGED, &s_acct, nullptr);
    return true;
}

const CharAcctNameData * CharCliGetAcctNameData () {
    return s_acctSet ? &s_acct : nullptr;
}

// Broadcasts nothing; the next CharCliSetAcctNameData counts as the first again.
void CharCliAcctNameDataReset () {
    s_acctSet = false;
    s_acctName[0] = 0;
    s_acct = {};
}

const wchar_t * CharCliFormatTitlePoints (uint32_t flags, uint32_t points) {
    // Here points count tenths: 125 is passed as 12 and 5.
    if (flags & CHAR_TITLE_PROGRESS_NO_RANK)
        return TextEncodeFormat(TEXT_TENTHS, 1, points / 10, 2, points % 10, 0);
    return TextEncodeFormat(TEXT_NUMBER, 1, points, 0);
}

uint32_t CharCliHeroGetDataFlags (unsigned heroId) {
    return heroId && heroId <= CHAR_HERO_ID_LAST ? s_heroDataFlags[heroId] : 0;
}
