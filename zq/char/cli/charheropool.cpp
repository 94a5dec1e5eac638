// The character client's hero pool, the hero requests, the pet table's
// walk and the party-mode option.
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charlocal.h"
#include "zq/char/cli/charplayer.h"

#include "base/rtl/log.h"
#include "engine/frame/frame.h"
#include "net/msg/msg.h"

#include <cwchar>
#include <iterator>

namespace {

// Indexed by hero id; hero id 0 marks a free record.
CharHeroData s_pool[CHAR_HERO_ID_LAST + 1];
// The limit is only stored and handed back here. Neither CharCliHeroDataSet nor CharCliHeroAdd
// checks it, and CharCliHeroDataRemoveAll puts it back to 0.
unsigned s_limit;
bool s_partyModeOption;

const uint32_t s_heroAdd[] = { CHAR_MSG_HERO_ADD, 0x404 };
const uint32_t s_heroKick[] = { CHAR_MSG_HERO_KICK, 0x404 };
const MsgSendFormat s_send[] = {
    { s_heroAdd, (unsigned)std::size(s_heroAdd) },
    { s_heroKick, (unsigned)std::size(s_heroKick) },
};

struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), nullptr, 0); }
};
const Registration s_registration;

// Reads at most CHAR_HERO_NAME_CHARS characters, so a name without a terminator is found out
// without running past its array. An empty name fits.
bool NameFits (const wchar_t name[]) {
    for (unsigned i = 0; i < CHAR_HERO_NAME_CHARS; ++i)
        if (!name[i])
            return true;
    return false;
}

} // namespace

bool CharCliHeroDataSet (const CharHeroData & data) {
    if (!data.heroId || data.heroId > CHAR_HERO_ID_LAST) {
        LogMsg(2, "CharCli: hero data of hero id %u refused", data.heroId);
        return false;
    }
    if (!NameFits(data.name)) {
        LogMsg(2, "CharCli: hero data of hero %u refused: its name has no end", data.heroId);
        return false;
    }
    CharHeroData & slot = s_pool[data.heroId];
    // Both answers compare with the old record, so they are taken before the copy overwrites it.
    // An agent going from 0 to 77 counts as activated; 77 again, or a return to 0, does not.
    const bool added = !slot.heroId;
    const bool activated = data.agentId && slot.agentId != data.agentId;
    slot = data;
    // The flag is kept as exactly 0 or 1. A change of it made here is announced as
    // UI_MSG_HERO_CHANGED, not as disabled or enabled.
    slot.disabled = data.disabled ? 1 : 0;
    FrameBroadcast(added ? UI_MSG_HERO_ADDED : UI_MSG_HERO_CHANGED, &slot, nullptr);
    if (activated)
        FrameBroadcast(UI_MSG_HERO_ACTIVATED, &slot, nullptr);
    return true;
}

bool CharCliHeroDataSetDisabled (unsigned heroId, bool disabled) {
    if (!heroId || heroId > CHAR_HERO_ID_LAST || !s_pool[heroId].heroId) {
        LogMsg(2, "CharCli: disabled bit of hero %u not in the pool refused", heroId);
        return false;
    }
    CharHeroData & slot = s_pool[heroId];
    // Setting the state the hero already has succeeds without a broadcast.
    if ((slot.disabled != 0) != disabled) {
        slot.disabled = disabled ? 1 : 0;
        FrameBroadcast(disabled ? UI_MSG_HERO_DISABLED : UI_MSG_HERO_ENABLED, &slot, nullptr);
    }
    return true;
}

// Nothing is broadcast. Pointers handed out earlier still point into the pool, but at zeroed
// records. The party-mode option is left alone.
void CharCliHeroDataRemoveAll () {
    for (CharHeroData & data : s_pool)
        data = {};
    s_limit = 0;
}

// Start with a cursor of 0. It holds the id last looked at and advances before the read, so record
// 0 is skipped and CHAR_HERO_ID_LAST is still reached. With heroes 2 and 9 it stops at 2, then at
// 9, then ends at CHAR_HERO_ID_LAST, where further calls keep returning null.
const CharHeroData * CharCliHeroDataEnum (unsigned * cursor) {
    while (*cursor < CHAR_HERO_ID_LAST) {
        const CharHeroData & data = s_pool[++*cursor];
        if (data.heroId)
            return &data;
    }
    return nullptr;
}

const CharHeroData * CharCliHeroDataFind (unsigned heroId) {
    if (!heroId || heroId > CHAR_HERO_ID_LAST || !s_pool[heroId].heroId)
        return nullptr;
    return &s_pool[heroId];
}

bool CharCliHeroIsDisabled (unsigned heroId) {
    const CharHeroData * data = CharCliHeroDataFind(heroId);
    return data && data->disabled;
}

void CharCliHeroSetLimit (unsigned limit) {
    s_limit = limit;
}

unsigned CharCliHeroGetLimit () {
    return s_limit;
}

// Only a request: the pool stays as it is, and true means the record went to the connection, not
// that the hero joined.
bool CharCliHeroAdd (unsigned heroId) {
    if (!heroId || heroId >= CHAR_HERO_ID_LAST) {
        LogMsg(2, "CharCli: add of hero %u refused", heroId);
        return false;
    }
    const uint32_t record[] = { CHAR_MSG_HERO_ADD, heroId };
    return CharSendRecord(record);
}

bool CharCliHeroKick (unsigned heroId) {
    if (!heroId || heroId > CHAR_HERO_ID_LAST) {
        LogMsg(2, "CharCli: kick of hero %u refused", heroId);
        return false;
    }
    const uint32_t record[] = { CHAR_MSG_HERO_KICK, heroId };
    return CharSendRecord(record);
}

unsigned CharCliPetEnumNext (unsigned * cursor) {
    // The pets' agents in the table's order; the cursor is the next index.
    for (;;) {
        unsigned agentId = 0;
        // The cursor moves on before the slot is judged, so a free slot cannot stall the loop.
        if (!CharPetAt((*cursor)++, &agentId))
            return 0;
        if (agentId)
            return agentId;
    }
}

void CharCliSetPartyModeOption (bool on) {
    if (s_partyModeOption == on)
        return;
    s_partyModeOption = on;
    // The payload is a local word, so its address is good only until this function returns.
    uint32_t value = on ? 1 : 0;
    FrameBroadcast(UI_MSG_PARTY_MODE_OPTION_CHANGED, &value, nullptr);
}

bool CharCliHasPartyModeOption () {
    return s_partyModeOption;
}
