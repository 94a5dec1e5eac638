// The character client's guild requests at a vendor, the account's display
// name request and the controlled character's leaning.
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charlocal.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charstat.h"
#include "zq/char/cli/charvendor.h"

#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "net/msg/msg.h"
#include "zq/net/cli/gc.h"

#include <cstring>
#include <iterator>

namespace {

// Builds the guild and account name requests as flat records and hands them to CharSendRecord,
// whose result goes back to the caller. Each request also has a format array listing its fields in
// the order of the record, and a static object registers all five with the game protocol during
// static initialisation. A record and its format must therefore change together. The allegiance at
// the end sends nothing; it is worked out from two of the character's stats.
constexpr uint32_t WORD = 0x404;

struct BuyServiceRecord {
    uint32_t code, service, gold, count;
    uint32_t items[CHAR_MAX_TRANSACT_ITEM_COUNT];
};
struct RegisterRecord {
    uint32_t code, price;
    wchar_t name[CHAR_GUILD_NAME_CHARS];
    wchar_t tag[CHAR_GUILD_TAG_CHARS];
};
struct AccountNameRecord {
    uint32_t code, zero;
    wchar_t name[CHAR_ACCOUNT_NAME_SET_CHARS];
};
static_assert(sizeof(BuyServiceRecord) == 16 + 4 * CHAR_MAX_TRANSACT_ITEM_COUNT);
// Holds only where wchar_t is two bytes and no padding slips in between the members; with a
// four-byte wchar_t the build stops here instead of sending a different layout.
static_assert(offsetof(RegisterRecord, tag) == 8 + 2 * CHAR_GUILD_NAME_CHARS);
static_assert(sizeof(AccountNameRecord) == 8 + 2 * CHAR_ACCOUNT_NAME_SET_CHARS);

const uint32_t s_buyService[] = { CHAR_MSG_GUILD_BUY_SERVICE, WORD, WORD, MsgField(MSG_FIELD_COUNT, 2, CHAR_MAX_TRANSACT_ITEM_COUNT), MsgField(MSG_FIELD_VARBLOCK, 0, 0) };
const uint32_t s_adjustFaction[] = { CHAR_MSG_GUILD_ADJUST_FACTION, WORD, WORD, WORD };
const uint32_t s_register[] = { CHAR_MSG_GUILD_REGISTER, WORD, MsgField(MSG_FIELD_STRING, 1, CHAR_GUILD_NAME_CHARS), MsgField(MSG_FIELD_STRING, 1, CHAR_GUILD_TAG_CHARS) };
const uint32_t s_setCape[] = { CHAR_MSG_GUILD_SET_CAPE, WORD, WORD, WORD, WORD, WORD, WORD, WORD, WORD };
const uint32_t s_accountName[] = { CHAR_MSG_ACCOUNT_NAME_SET, WORD, MsgField(MSG_FIELD_STRING, 1, CHAR_ACCOUNT_NAME_SET_CHARS) };
const MsgSendFormat s_send[] = {
    { s_buyService, (unsigned)std::size(s_buyService) },
    { s_adjustFaction, (unsigned)std::size(s_adjustFaction) },
    { s_register, (unsigned)std::size(s_register) },
    { s_setCape, (unsigned)std::size(s_setCape) },
    { s_accountName, (unsigned)std::size(s_accountName) },
};

struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), nullptr, 0); }
};
const Registration s_registration;

// Empties dest first, so a null source gives an empty string. chars is the capacity of dest, not
// the length of the source.
void CopyCut (wchar_t dest[], const wchar_t source[], unsigned chars) {
    dest[0] = 0;
    if (source)
        StrCopy(dest, source, chars);
}

} // namespace

bool CharCliGuildBuyService (uint32_t service, uint32_t gold, unsigned itemCount, const uint32_t items[]) {
    // The count is checked before the copy below, which would otherwise write past r.items. Null
    // items are accepted when the count is 0.
    if (service >= CHAR_GUILD_SERVICES || itemCount > CHAR_MAX_TRANSACT_ITEM_COUNT || (itemCount && !items)) {
        LogMsg(2, "Char: guild service %u with %u items refused", service, itemCount);
        return false;
    }
    // Zeroed as a whole because the record is handed on with all its item slots: with 2 items, the
    // slots after them hold 0 and not what was on the stack.
    BuyServiceRecord r = {};
    r.code = CHAR_MSG_GUILD_BUY_SERVICE;
    r.service = service;
    r.gold = gold;
    r.count = itemCount;
    for (unsigned i = 0; i < itemCount; ++i)
        r.items[i] = items[i];
    return CharSendRecord(r);
}

bool CharCliGuildAdjustFaction (uint32_t zero, uint32_t faction, uint32_t points) {
    const uint32_t record[] = { CHAR_MSG_GUILD_ADJUST_FACTION, zero, faction, points };
    return CharSendRecord(record);
}

bool CharCliGuildRegister (uint32_t price, const wchar_t name[], const wchar_t tag[]) {
    RegisterRecord r = {};
    r.code = CHAR_MSG_GUILD_REGISTER;
    r.price = price;
    CopyCut(r.name, name, CHAR_GUILD_NAME_CHARS);
    CopyCut(r.tag, tag, CHAR_GUILD_TAG_CHARS);
    return CharSendRecord(r);
}

bool CharCliGuildSetCape (uint32_t price, const uint32_t cape[CHAR_CAPE_WORDS]) {
    // The cape words start at index 2, behind the code and the price; the number of words in
    // s_setCape has to match CHAR_CAPE_WORDS plus the price.
    uint32_t record[2 + CHAR_CAPE_WORDS] = { CHAR_MSG_GUILD_SET_CAPE, price };
    for (unsigned i = 0; i < CHAR_CAPE_WORDS; ++i)
        record[2 + i] = cape[i];
    return CharSendRecord(record);
}

bool CharCliVendorSetAccountName (uint32_t zero, const wchar_t name[]) {
    AccountNameRecord r = {};
    r.code = CHAR_MSG_ACCOUNT_NAME_SET;
    r.zero = zero;
    CopyCut(r.name, name, CHAR_ACCOUNT_NAME_SET_CHARS);
    return CharSendRecord(r);
}

unsigned CharCliGetAllegiance () {
    const uint32_t total0 = CharCliGetStat(CHAR_STAT_FACTION_0_TOTAL);
    const uint32_t total1 = CharCliGetStat(CHAR_STAT_FACTION_1_TOTAL);
    // Equal totals, both 0 included, are neutral; otherwise a lead of a single point decides, so
    // 5001 against 5000 gives CHAR_FACTION_0.
    if (total0 == total1)
        return CHAR_ALLEGIANCE_NEUTRAL;
    return total0 > total1 ? CHAR_FACTION_0 : CHAR_FACTION_1;
}
