// The mercenaries' looks and requests.
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charlocal.h"

#include "base/rtl/log.h"
#include "net/msg/msg.h"

#include <iterator>

namespace {

// The used flag tells a stored look that is all zeroes from no look at all.
struct Slot {
    bool used;
    CharMercenaryLook look;
};
Slot s_slots[CHAR_MERCENARY_HERO_LAST - CHAR_MERCENARY_HERO_FIRST + 1];

const uint32_t s_mercenary[] = { CHAR_MSG_MERCENARY, 0x404, 0x404 };
const MsgSendFormat s_send[] = {
    { s_mercenary, (unsigned)std::size(s_mercenary) },
};

struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), nullptr, 0); }
};
const Registration s_registration;

// Maps the mercenary hero ids onto the table, CHAR_MERCENARY_HERO_FIRST to index 0. Null for any
// other id, which callers also use as their range check.
Slot * SlotOf (unsigned heroId) {
    if (heroId < CHAR_MERCENARY_HERO_FIRST || heroId > CHAR_MERCENARY_HERO_LAST)
        return nullptr;
    return &s_slots[heroId - CHAR_MERCENARY_HERO_FIRST];
}

// With outpost set, the hero's kick goes out before the mercenary record. The kick's result is
// ignored; the return value is that of the mercenary record alone.
bool Send (unsigned heroId, uint32_t value, bool outpost) {
    if (outpost)
        (void)CharCliHeroKick(heroId);
    const uint32_t record[] = { CHAR_MSG_MERCENARY, heroId, value };
    return CharSendRecord(record);
}

} // namespace

bool CharCliMercenarySetLook (unsigned heroId, const CharMercenaryLook & look) {
    Slot * slot = SlotOf(heroId);
    if (!slot) {
        LogMsg(2, "CharCli: mercenary look of hero %u refused", heroId);
        return false;
    }
    *slot = { true, look };
    return true;
}

void CharCliMercenaryClearLook (unsigned heroId) {
    if (Slot * slot = SlotOf(heroId))
        *slot = {};
}

// Points into the table: a later set replaces the look in place, and a clear zeroes it.
const CharMercenaryLook * CharCliMercenaryGetLook (unsigned heroId) {
    const Slot * slot = SlotOf(heroId);
    return slot && slot->used ? &slot->look : nullptr;
}

bool CharCliMercenaryCreate (unsigned heroId, unsigned chatter, const CharMercenaryLook & own, bool outpost) {
    if (!SlotOf(heroId) || chatter >= CHAR_MERCENARY_CHATTER_LINES) {
        LogMsg(2, "CharCli: mercenary of hero %u with chatter %u refused", heroId, chatter);
        return false;
    }
    (void)CharCliMercenarySetLook(heroId, own);
    return Send(heroId, chatter + 1, outpost);
}

bool CharCliMercenaryDelete (unsigned heroId, bool outpost) {
    if (!SlotOf(heroId)) {
        LogMsg(2, "CharCli: deleting the mercenary of hero %u refused", heroId);
        return false;
    }
    // Looked up first because a hero missing from the pool is normal here, and
    // CharCliHeroDataSetDisabled would log it as refused.
    if (CharCliHeroDataFind(heroId))
        (void)CharCliHeroDataSetDisabled(heroId, true);
    CharCliMercenaryClearLook(heroId);
    return Send(heroId, 0, outpost);
}
