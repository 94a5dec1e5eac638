// The character client's vendor channel: the transactions the vendor pages
// send, the services and outcomes the server sends back (broadcast to the
// interface), and the controlled character's stats.
#include "zq/char/cli/charvendor.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charlocal.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charstat.h"

#include "base/rtl/log.h"
#include "engine/frame/frame.h"
#include "net/msg/msg.h"
#include "net/msg/msgrecord.h"
#include "zq/item/cli/itemcli.h"
#include "zq/net/cli/gc.h"

#include <cstring>
#include <iterator>

namespace {

// Sends the vendor pages' transactions and turns the server's vendor messages into interface
// broadcasts. CharCliVendorTransact checks a request, records it in s_lastRequest, picks the short
// or long message form and sends it. Incoming messages reach their handlers through s_recv; these
// copy the record into a local before they broadcast it or pass it to the skill, agent or stat
// code. Stats are kept in s_stats and change through CharCliSetStat, which broadcasts only when a
// value differs. The level functions at the end read a fixed experience table.
constexpr uint32_t ITEMS = MsgField(MSG_FIELD_COUNT, 2, CHAR_MAX_TRANSACT_ITEM_COUNT);
constexpr uint32_t QUANTITIES = MsgField(MSG_FIELD_COUNT, 0, CHAR_MAX_TRANSACT_ITEM_COUNT);
constexpr uint32_t DATA = MsgField(MSG_FIELD_VARBLOCK, 0, 0);
constexpr uint32_t WORD = 0x404;

// The fields after the code stand in the order of CharMsgVendorTransact: each ITEMS and DATA pair
// is a count slot and the array behind it. A change to the struct must be made here too, and
// likewise for the other tables and their structs.
const uint32_t s_transact[] = { CHAR_MSG_VENDOR_TRANSACT, WORD, WORD, ITEMS, DATA, WORD, ITEMS, DATA };
const uint32_t s_transactQuantities[] = { CHAR_MSG_VENDOR_TRANSACT_QUANTITIES, WORD, WORD, ITEMS, DATA, QUANTITIES, DATA, WORD, ITEMS, DATA, QUANTITIES, DATA };
const MsgSendFormat s_send[] = {
    { s_transact, (unsigned)std::size(s_transact) },
    { s_transactQuantities, (unsigned)std::size(s_transactQuantities) },
};
const uint32_t s_service[] = { CHAR_MSG_VENDOR_SERVICE, WORD, WORD, WORD, MsgField(MSG_FIELD_INT, 0, 1), WORD, MsgField(MSG_FIELD_COUNT, 2, CHAR_VENDOR_SERVICE_ITEMS_MAX), DATA };
const uint32_t s_done[] = { CHAR_MSG_VENDOR_DONE, WORD };
const uint32_t s_failed[] = { CHAR_MSG_VENDOR_FAILED, WORD, WORD };
const uint32_t s_skillInventory[] = { CHAR_MSG_SKILL_INVENTORY, WORD, WORD };
const uint32_t s_stat[] = { CHAR_MSG_STAT, WORD, WORD };
const uint32_t s_professions[] = { CHAR_MSG_AGENT_PROFESSIONS, WORD, WORD, WORD };
const uint32_t s_unlockOffer[] = { CHAR_MSG_UNLOCK_OFFER, WORD, WORD, MsgField(MSG_FIELD_COUNT, 2, CHAR_UNLOCK_OFFER_PIECE_WORDS), DATA };
const MsgRecvFormat s_recv[] = {
    { s_service, (unsigned)std::size(s_service), CharCliOnVendorService },
    { s_done, (unsigned)std::size(s_done), CharCliOnVendorDone },
    { s_failed, (unsigned)std::size(s_failed), CharCliOnVendorFailed },
    { s_skillInventory, (unsigned)std::size(s_skillInventory), CharCliOnSkillInventory },
    { s_stat, (unsigned)std::size(s_stat), CharCliOnStat },
    { s_professions, (unsigned)std::size(s_professions), CharCliOnAgentProfessions },
    { s_unlockOffer, (unsigned)std::size(s_unlockOffer), CharCliOnUnlockOffer },
};

struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), s_recv, (unsigned)std::size(s_recv)); }
};
const Registration s_registration;

// Replaced whole by each recorded request, except for its running count, which is carried over.
CharVendorRequest s_lastRequest;
uint32_t s_stats[CHAR_STATS];

// Checks one side before anything reads its lists. A null item list is accepted only with a count
// of 0, and a null quantity list skips the loop. Quantities must be 1 to 255 because the long form
// sends each in a single byte.
bool SideValid (const char side[], unsigned count, const uint32_t items[], const uint32_t quantities[]) {
    if (count > CHAR_MAX_TRANSACT_ITEM_COUNT || (count && !items)) {
        LogMsg(1, "Char: a vendor transaction of %u items %s refused", count, side);
        return false;
    }
    for (unsigned i = 0; quantities && i < count; ++i)
        if (!quantities[i] || quantities[i] > 0xff) {
            LogMsg(1, "Char: a vendor transaction with a quantity of %u %s refused", quantities[i], side);
            return false;
        }
    return true;
}

// Whether every quantity given is the item's whole stack.
bool WholeStacks (unsigned count, const uint32_t items[], const uint32_t quantities[]) {
    // With no items the loop does not run and the answer is true, so an empty given side also
    // loses its quantity list.
    for (unsigned i = 0; i < count; ++i)
        if (quantities[i] != ItemCliGetQuantity(items[i]))
            return false;
    return true;
}

void Broadcast (uint32_t msgId, void * msg) {
    FrameBroadcast(msgId, msg, nullptr);
}

} // namespace

bool CharCliVendorTransact (uint32_t kind, uint32_t goldGiven, unsigned countGiven, const uint32_t itemsGiven[], const uint32_t quantitiesGiven[], uint32_t goldReceived, unsigned countReceived, const uint32_t itemsReceived[], const uint32_t quantitiesReceived[]) {
    // Each refusal from here to the blocked check returns before s_lastRequest is touched, so a
    // refused request neither replaces the last one nor raises its count.
    if (kind >= CHAR_TRANSACTION_KINDS) {
        LogMsg(1, "Char: a vendor transaction of kind %u refused", kind);
        return false;
    }
    if (!SideValid("given", countGiven, itemsGiven, quantitiesGiven) || !SideValid("received", countReceived, itemsReceived, quantitiesReceived))
        return false;
    if (!CharCliAgentGetControlled()) {
        LogMsg(1, "Char: vendor transaction of kind %u not sent: no controlled character", kind);
        return false;
    }
    if (CharCliControlledGetFlags() & CHAR_RECORD_FLAG_BLOCKED) {
        LogMsg(1, "Char: vendor transaction of kind %u dropped: the character is blocked", kind);
        return false;
    }
    // This runs after SideValid, since it reads both lists. Giving 12 of a stack of 12 drops the
    // list; giving 5 of it keeps the list and so forces the long form. Only the given side is
    // compared with the stacks.
    if (quantitiesGiven && WholeStacks(countGiven, itemsGiven, quantitiesGiven))
        quantitiesGiven = nullptr;
    const bool quantities = quantitiesGiven || quantitiesReceived;

    // Zeroed first, so the slots past each count stay 0 when the whole arrays are copied into the
    // message below.
    CharVendorRequest r = {};
    r.code = quantities ? CHAR_MSG_VENDOR_TRANSACT_QUANTITIES : CHAR_MSG_VENDOR_TRANSACT;
    r.kind = kind;
    r.goldGiven = goldGiven;
    r.countGiven = countGiven;
    r.goldReceived = goldReceived;
    r.countReceived = countReceived;
    for (unsigned i = 0; i < countGiven; ++i) {
        r.itemsGiven[i] = itemsGiven[i];
        // A 1 here stands for a side without a list, not for the stack's size: a whole stack of 12
        // whose list was dropped is recorded as 1.
        r.quantitiesGiven[i] = quantitiesGiven ? quantitiesGiven[i] : 1;
    }
    for (unsigned i = 0; i < countReceived; ++i) {
        r.itemsReceived[i] = itemsReceived[i];
        r.quantitiesReceived[i] = quantitiesReceived ? quantitiesReceived[i] : 1;
    }
    // The new count has to be taken from the old record before the next line overwrites it.
    r.count = s_lastRequest.count + 1;
    s_lastRequest = r;

    // The connection is looked up only after the request is recorded, so a request that fails here
    // still shows in CharCliGetLastVendorRequest.
    MsgConn * conn = GcGetGameConn();
    if (!conn) {
        LogMsg(1, "Char: vendor transaction of kind %u not sent: no game connection", kind);
        return false;
    }
    if (!quantities) {
        CharMsgVendorTransact m = {};
        m.code = r.code;
        m.kind = kind;
        m.goldGiven = goldGiven;
        m.countGiven = countGiven;
        std::memcpy(m.itemsGiven, r.itemsGiven, sizeof(m.itemsGiven));
        m.goldReceived = goldReceived;
        m.countReceived = countReceived;
        std::memcpy(m.itemsReceived, r.itemsReceived, sizeof(m.itemsReceived));
        MsgConnSend(conn, sizeof(m), &m);
        return true;
    }
    CharMsgVendorTransactQuantities m = {};
    m.code = r.code;
    m.kind = kind;
    m.goldGiven = goldGiven;
    m.countGiven = countGiven;
    std::memcpy(m.itemsGiven, r.itemsGiven, sizeof(m.itemsGiven));
    // The quantity list has a count slot of its own, which must equal the item count of its side.
    m.quantityCountGiven = countGiven;
    // The cast to a byte loses nothing: SideValid has capped given quantities at 255, and a side
    // without a list holds 1.
    for (unsigned i = 0; i < countGiven; ++i)
        m.quantitiesGiven[i] = (uint8_t)r.quantitiesGiven[i];
    m.goldReceived = goldReceived;
    m.countReceived = countReceived;
    std::memcpy(m.itemsReceived, r.itemsReceived, sizeof(m.itemsReceived));
    m.quantityCountReceived = countReceived;
    for (unsigned i = 0; i < countReceived; ++i)
        m.quantitiesReceived[i] = (uint8_t)r.quantitiesReceived[i];
    MsgConnSend(conn, sizeof(m), &m);
    return true;
}

void CharCliGetLastVendorRequest (CharVendorRequest * request) {
    *request = s_lastRequest;
}

unsigned CharCliOnVendorService (void *, MsgConn *, const void * record, unsigned bytes) {
    // The copy is cut to the smaller of the two sizes, so a short record leaves its remaining
    // fields 0 and a long one cannot overrun the struct.
    CharMsgVendorService m = {};
    std::memcpy(&m, record, bytes < sizeof(m) ? bytes : sizeof(m));
    if (m.kind >= CHAR_TRANSACTION_KINDS) {
        LogMsg(2, "Char: a vendor service of kind %u refused", m.kind);
        return 1;
    }
    // The count must be bounded before the loop below indexes itemIds and pairs with it, and
    // before listeners walk the list.
    if (m.count > CHAR_VENDOR_SERVICE_ITEMS_MAX) {
        LogMsg(2, "Char: a vendor service of kind %u with %u items refused", m.kind, m.count);
        return 1;
    }
    UiMsgVendorService service = {};
    service.kind = m.kind;
    service.vendorAgent = m.vendorAgent;
    service.value = m.value;
    service.newInteraction = m.newInteraction ? 1 : 0;
    service.factor = m.factor;
    service.count = m.count;
    // This points into the local message, so a listener that needs the ids later has to copy them
    // during the broadcast.
    service.itemIds = m.itemIds;
    // A collector's trophy item comes in the value's word (word 8).
    if (m.kind == CHAR_TRANSACTION_COLLECT) {
        service.word8 = m.value;
        service.value = 0;
    }
    // A trader's class comes in the factor's word and its quantity (the
    // names' quantity or the batch size) in the value's: word 5 is no
    // list's count.
    if (m.kind == CHAR_TRANSACTION_TRADE_BUY || m.kind == CHAR_TRANSACTION_TRADE_SELL) {
        service.value = 0;
        // For traders this is a quantity and is not held to CHAR_VENDOR_SERVICE_ITEMS_MAX. The
        // list pointer is null, so listeners must look at the kind before they treat the count as
        // a list's length.
        service.count = m.value;
        service.itemIds = nullptr;
        // The word holds a class in a float's slot, so its bytes are copied as they are, with no
        // numeric conversion.
        std::memcpy(&service.factor, &m.factor, sizeof(service.factor));
    }
    // A skill trainer's skills, each with its flag in the top bit, go out
    // as {skill, flag} pairs.
    uint32_t pairs[2 * CHAR_VENDOR_SERVICE_ITEMS_MAX];
    if (m.kind == CHAR_TRANSACTION_LEARN_SKILL) {
        for (uint32_t i = 0; i < m.count; ++i) {
            // Skill 5 with its flag set becomes the pair {5, 1}, without it {5, 0}.
            pairs[2 * i] = m.itemIds[i] & ~CHAR_VENDOR_SKILL_FLAG;
            pairs[2 * i + 1] = m.itemIds[i] & CHAR_VENDOR_SKILL_FLAG ? 1 : 0;
        }
        service.value = 0;
        // The count stays the number of skills, so listeners read twice as many words. The array
        // is declared outside this block because it must still exist at the broadcast.
        service.itemIds = m.count ? pairs : nullptr;
    }
    Broadcast(UI_MSG_VENDOR_SERVICE, &service);
    return 1;
}

unsigned CharCliOnVendorDone (void *, MsgConn *, const void * record, unsigned bytes) {
    // The kind is passed on without a range check, so listeners may see one past the table.
    uint32_t kind = MsgRecordCopy<CharMsgVendorDone>(record, bytes).kind;
    Broadcast(UI_MSG_VENDOR_TRANSACTION_DONE, &kind);
    return 1;
}

unsigned CharCliOnVendorFailed (void *, MsgConn *, const void * record, unsigned bytes) {
    UiMsgVendorFailed failed = MsgRecordCopy<CharMsgVendorFailed>(record, bytes).failed;
    Broadcast(UI_MSG_VENDOR_TRANSACTION_FAILED, &failed);
    return 1;
}

// Returns true for an unchanged value as well, but broadcasts nothing then.
bool CharCliSetStat (unsigned index, uint32_t value) {
    if (index >= CHAR_STATS) {
        LogMsg(2, "Char: stat %u refused", index);
        return false;
    }
    if (s_stats[index] != value) {
        s_stats[index] = value;
        // The new value is stored before this, so a listener calling CharCliGetStat already sees
        // it. The index itself travels in the pointer argument: listeners cast it back and must
        // not dereference it, and stat 0 arrives as null.
        FrameBroadcast(UI_MSG_CHAR_STAT_CHANGED, reinterpret_cast<void *>((uintptr_t)index), nullptr);
    }
    return true;
}

// An index past the table gives 0, which a caller cannot tell from a stat that is 0.
uint32_t CharCliGetStat (unsigned index) {
    if (index >= CHAR_STATS) {
        LogMsg(1, "Char: stat %u read past the table", index);
        return 0;
    }
    return s_stats[index];
}

unsigned CharCliOnSkillInventory (void *, MsgConn *, const void * record, unsigned bytes) {
    const auto m = MsgRecordCopy<CharMsgSkillInventory>(record, bytes);
    (void)CharCliSkillSetOwnedCopies(m.skill, m.copies);
    return 1;
}

unsigned CharCliOnStat (void *, MsgConn *, const void * record, unsigned bytes) {
    // The index comes unchecked from the message; CharCliSetStat does the bounds check.
    const auto m = MsgRecordCopy<CharMsgStat>(record, bytes);
    (void)CharCliSetStat(m.stat, m.value);
    return 1;
}

unsigned CharCliOnAgentProfessions (void *, MsgConn *, const void * record, unsigned bytes) {
    const auto m = MsgRecordCopy<CharMsgAgentProfessions>(record, bytes);
    (void)CharCliAgentSetProfessions(m.agent, m.primary, m.secondary);
    return 1;
}

namespace {

// The experience at which each level starts, level 1 first.
const uint32_t s_levelStart[CHAR_LEVELS] = {
    0,
    2000,
    4600,
    7800,
    11600,
    16000,
    21000,
    26600,
    32800,
    39600,
    47000,
    55000,
    63600,
    72800,
    82600,
    93000,
    104000,
    115600,
    127800,
    140600,
};

} // namespace

// Levels count from 1 and are clamped to the table: 0 gives the start of level 1, and anything
// above CHAR_LEVELS that of the last level.
uint32_t CharCliGetLevelStart (unsigned level) {
    if (level < 1)
        level = 1;
    if (level > CHAR_LEVELS)
        level = CHAR_LEVELS;
    // Level 3 reads entry 2, 4600.
    return s_levelStart[level - 1];
}

// Finds the bounds of the level that holds this experience. With 5000 the loop passes 2000 and
// 4600 and stops at 7800, giving a start of 4600 and a term of 7800. The last level has no next
// entry, so its term is CHAR_LEVEL_TERM_TOP.
void CharCliGetLevelRange (uint32_t experience, uint32_t * levelStart, uint32_t * levelTerm) {
    unsigned level = 0;
    // The bound is tested first so that the table is not read past its end. A level begins exactly
    // at its start: 2000 is already level 2.
    while (level + 1 < CHAR_LEVELS && s_levelStart[level + 1] <= experience)
        ++level;
    *levelStart = s_levelStart[level];
    *levelTerm = level + 1 < CHAR_LEVELS ? s_levelStart[level + 1] : CHAR_LEVEL_TERM_TOP;
}
