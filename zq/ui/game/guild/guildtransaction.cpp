// Guild transactions: the requests the guild windows make, each with an id
// that the server's reply names again. A success shows as a chat line, a
// failure as a message dialog, both worded for the request and naming its
// operand.
#include "zq/ui/game/guild/guild.h"
#include "zq/ui/game/guild/guildlocal.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/text/text.h"
#include "zq/comm/comm.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidialog.h"

namespace {

// Keeps a list of requests that await the server's answer and turns each answer into text for the
// player. GuildTransactionBegin records type, id and name, then has Request pick the guild client
// call for the type. GuildTransactionReply finds the record by id, takes it off the list and
// either posts the success line or passes the failure on to GuildTransactionReportError. The list
// exists only between GuildTransactionMgrCreate and GuildTransactionMgrDestroy; outside that span
// nothing is sent and replies are dropped.
struct GuildTransaction {
    unsigned type;
    uint32_t id;
    wchar_t name[32];
};

struct GuildTransactionMgr {
    TArray<GuildTransaction> open{ 3 };
};

// Null is a normal state meaning that no guild window is open, so Find, GuildTransactionOpenCount
// and GuildTransactionBegin test for it.
GuildTransactionMgr * s_transactionMgr;
// One counter for the program's run: an id is never given twice, so a
// reply to a request of a window closed meanwhile matches nothing.
uint32_t s_nextTransactionId = 1;

// The success text becomes the chat line; the title is used only inside the general failure text.
struct TypeRow {
    uint32_t title;
    uint32_t success;
};
// Indexed by transaction type, so the rows must keep the order of the enumeration. A row missing
// at the end would still compile and read as text 0.
const TypeRow s_types[GUILD_TRANSACTIONS] = {
    { 0, 0 },
    { 595, 1836 },
    { 596, 1837 },
    { 605, 27934 },
    { 593, 1846 },
    { 592, 1845 },
    { 599, 27935 },
    { 594, 27932 },
    { 607, 27933 },
    { 598, 1840 },
    { 600, 1841 },
    { 602, 1847 },
    { 603, 1848 },
    { 604, 1849 },
    { 610, 27936 },
    { 624, 27937 },
    { 606, 1851 },
    { 27532, 27938 },
    { 27533, 27939 },
};

struct FailureText {
    uint32_t result;
    uint32_t text;
};
// Two types may share a row; a 0 in second place means the row serves one type. The row for type 6
// uses all ten texts and has no ending 0, which works because the search is bounded by the array.
struct FailureRow {
    unsigned types[2];
    FailureText texts[10];
};
// A pair of type and result with a text of its own; 0 ends a list.
const FailureRow s_failures[] = {
    { { 1, 0 }, { { 25, 619 }, { 26, 620 }, { 29, 621 } } },
    { { 2, 0 }, { { 25, 622 }, { 26, 623 } } },
    { { 3, 0 }, { { 10, 1852 }, { 19, 643 } } },
    { { 4, 7 }, { { 3, 34372 }, { 17, 642 } } },
    { { 5, 8 }, { { 17, 1835 } } },
    { { 6, 0 }, { { 3, 1842 }, { 4, 32230 }, { 5, 1843 }, { 6, 32926 }, { 7, 28236 }, { 13, 28234 }, { 15, 28235 }, { 22, 31698 }, { 23, 28237 }, { 25, 632 } } },
    { { 9, 10 }, { { 12, 629 }, { 14, 625 }, { 15, 626 }, { 16, 628 }, { 18, 627 }, { 21, 630 }, { 23, 631 }, { 25, 632 }, { 26, 633 } } },
    { { 11, 13 }, { { 19, 643 }, { 25, 634 }, { 26, 635 } } },
    { { 12, 0 }, { { 13, 28239 }, { 25, 28238 } } },
    { { 14, 0 }, { { 20, 28240 } } },
    { { 15, 0 }, { { 19, 643 }, { 20, 28241 } } },
    { { 16, 0 }, { { 25, 637 }, { 26, 638 }, { 29, 639 } } },
    { { 17, 0 }, { { 17, 1838 }, { 25, 1839 } } },
    { { 18, 0 }, { { 17, 27928 }, { 25, 27929 } } },
};
constexpr uint32_t TEXT_DISBAND_FAILED = 641;
constexpr uint32_t TEXT_RESULT_11 = 71292;
constexpr uint32_t TEXT_FAILED = 617;

// The same result can mean different things for different types: 25 gives text 619 for type 1, 622
// for type 2 and 632 for type 10. Returns 0 when there is no text of its own.
uint32_t SpecificText (unsigned type, uint32_t result) {
    for (const FailureRow & row : s_failures) {
        if (row.types[0] != type && row.types[1] != type)
            continue;
        // Unused entries are zero-filled, so the check of the text keeps them from matching.
        for (const FailureText & t : row.texts)
            if (t.text && t.result == result)
                return t.text;
    }
    // A disband therefore has a text for every result, and the later fallbacks in
    // GuildTransactionReportError are not reached for it.
    return type == GUILD_TRANSACTION_GUILD_DISBAND ? TEXT_DISBAND_FAILED : 0;
}

// The index holds only until the list next changes.
int Find (uint32_t id) {
    if (!s_transactionMgr)
        return -1;
    TArray<GuildTransaction> & open = s_transactionMgr->open;
    for (unsigned i = 0; i < open.Count(); ++i)
        if (open[i].id == id)
            return (int)i;
    return -1;
}

const wchar_t * NameOperand (uintptr_t operand) {
    return GuildText(reinterpret_cast<const wchar_t *>(operand));
}

// The type decides what the operand is: a pointer to a name, a number, or nothing. A number passed
// for a type that takes a name would be used as an address, so caller and case must agree.
void Request (unsigned type, uintptr_t operand, uint32_t id) {
    switch (type) {
        case GUILD_TRANSACTION_MEMBER_DEMOTE:
            GuildCliRequestLeaderAction(id, NameOperand(operand));
            break;
        case GUILD_TRANSACTION_MEMBER_MAKE_LEADER:
            GuildCliRequestLeaderRankAction(id, NameOperand(operand));
            break;
        // Disbanding and leaving are the same request to the server. Only the recorded type keeps
        // their texts apart.
        case GUILD_TRANSACTION_GUILD_DISBAND:
        case GUILD_TRANSACTION_GUILD_LEAVE:
            GuildCliRequestLeave(id);
            break;
        case GUILD_TRANSACTION_ALLIANCE_ACCEPT:
        case GUILD_TRANSACTION_MEMBERSHIP_ACCEPT:
            GuildCliRequestInviteAccept(id, (unsigned)operand);
            break;
        case GUILD_TRANSACTION_ALLIANCE_DECLINE:
        case GUILD_TRANSACTION_MEMBERSHIP_DECLINE:
            GuildCliRequestInviteDecline(id, (unsigned)operand);
            break;
        case GUILD_TRANSACTION_ALLIANCE_INVITE:
            // The last argument is the kind of invitation: 0 alliance, 1 guest, 2 member. The
            // cancel requests below use the same numbers.
            GuildCliRequestInvite(id, NameOperand(operand), 0);
            break;
        case GUILD_TRANSACTION_GUEST_INVITE:
            GuildCliRequestInvite(id, NameOperand(operand), 1);
            break;
        case GUILD_TRANSACTION_MEMBER_INVITE:
            GuildCliRequestInvite(id, NameOperand(operand), 2);
            break;
        case GUILD_TRANSACTION_GUEST_REMOVE:
            GuildCliRequestMemberActionC0(id, NameOperand(operand));
            break;
        case GUILD_TRANSACTION_ALLIANCE_REMOVE:
            GuildCliRequestAllianceGuildAction(id, (unsigned)operand);
            break;
        case GUILD_TRANSACTION_MEMBER_KICK:
            GuildCliRequestMemberActionC2(id, NameOperand(operand));
            break;
        case GUILD_TRANSACTION_ALLIANCE_LEAVE:
            GuildCliRequestLeaveAlliance(id);
            break;
        case GUILD_TRANSACTION_MEMBER_PROMOTE:
            GuildCliRequestMemberActionC5(id, NameOperand(operand));
            break;
        case GUILD_TRANSACTION_ALLIANCE_CANCEL_INVITE:
            GuildCliRequestInviteCancel(id, 0, NameOperand(operand));
            break;
        case GUILD_TRANSACTION_MEMBER_CANCEL_INVITE:
            GuildCliRequestInviteCancel(id, 2, NameOperand(operand));
            break;
        default:
            break;
    }
}

} // namespace

void GuildTransactionMgrCreate () {
    // Only one list may exist, so a second guild window cannot be opened beside the first.
    ASSERT(!s_transactionMgr);
    s_transactionMgr = new GuildTransactionMgr();
}

// Requests still open are forgotten, and their later replies show nothing.
void GuildTransactionMgrDestroy () {
    delete s_transactionMgr;
    s_transactionMgr = nullptr;
}

// Skips 0 on wrapping, since GuildTransactionBegin returns 0 for a request that is not pending:
// after 0xffffffff comes 1.
uint32_t GuildTransactionTakeId () {
    const uint32_t id = s_nextTransactionId++;
    if (!s_nextTransactionId)
        s_nextTransactionId = 1;
    return id;
}

unsigned GuildTransactionOpenCount () {
    return s_transactionMgr ? s_transactionMgr->open.Count() : 0;
}

// Returns the id while the request awaits its reply, and 0 when it was not sent or has been
// answered already. A 0 therefore does not mean that the player was told nothing.
uint32_t GuildTransactionBegin (unsigned type, uintptr_t operand, const wchar_t name[]) {
    ASSERT(type > GUILD_TRANSACTION_NONE && type < GUILD_TRANSACTIONS);
    if (type == GUILD_TRANSACTION_GUILD_DISBAND || type == GUILD_TRANSACTION_ALLIANCE_LEAVE || type == GUILD_TRANSACTION_GUILD_LEAVE)
        ASSERT(!operand);
    if (!s_transactionMgr) {
        LogMsg(2, "Guild: transaction %u asked without a guild window, not sent", type);
        return 0;
    }
    const uint32_t id = GuildTransactionTakeId();
    GuildTransaction t = { type, id, {} };
    // The name is copied because it is shown only when the reply comes, when the caller's string
    // may be gone.
    StrCopy(t.name, GuildText(name), 32);
    // The record must be in the list before the request goes out, or an answer given during the
    // call would find no match.
    s_transactionMgr->open.ArrayAdd(t);
    Request(type, operand, id);
    // A refusal of the guild client's own is answered, and its record
    // removed, before the request returns.
    return Find(id) >= 0 ? id : 0;
}

void GuildTransactionReply (const GuildTransactionReplyMsg & reply) {
    const int at = Find(reply.transactionId);
    if (at < 0)
        return;
    // Copied, because the slot does not survive the removal and the record is still needed for the
    // text. With the record gone, a second reply with the same id is ignored.
    const GuildTransaction t = s_transactionMgr->open[(unsigned)at];
    s_transactionMgr->open.ArrayRemoveAtFast((unsigned)at);
    if (reply.result) {
        GuildTransactionReportError(t.type, t.name, reply.result);
        return;
    }
    const uint32_t text = s_types[t.type].success;
    // Without a name the text is encoded with no parameter.
    CommCliPostCodedText(GUILD_CHAT_CHANNEL, t.name[0] ? TextEncodeFormat(text, TEXT_PARAM_LITERAL_FIRST, t.name, 0) : TextEncode(text));
    if (t.type == GUILD_TRANSACTION_MEMBERSHIP_ACCEPT)
        UiPlaySound(UiArtPath(GUILD_SOUND_JOINED).chars);
}

// Tries the text for this type and result, then the one for result 11, then a general text. Result
// 2 is in no row, so a failed request other than a disband shows its title, the name and the
// number 2. Needs no open transaction, so it can also be called directly.
void GuildTransactionReportError (unsigned type, const wchar_t name[], uint32_t result) {
    ASSERT(type < GUILD_TRANSACTIONS);
    const wchar_t * shown = GuildText(name);
    const wchar_t * coded;
    if (const uint32_t text = SpecificText(type, result))
        coded = TextEncodeFormat(text, TEXT_PARAM_LITERAL_FIRST, shown, 0);
    else if (result == 11)
        coded = TextEncodeFormat(TEXT_RESULT_11, TEXT_PARAM_LITERAL_FIRST, shown, 0);
    else {
        // The coded title goes into a second encoding as a parameter, so it is first copied to a
        // buffer of its own.
        wchar_t title[64];
        GuildCopyCoded(title, 64, TextEncode(s_types[type].title));
        coded = TextEncodeFormat(TEXT_FAILED, TEXT_PARAM_CODED_FIRST, title, TEXT_PARAM_LITERAL_FIRST + 1, shown, TEXT_PARAM_NUMBER_FIRST, result, 0);
    }
    // One error dialog at a time: a new failure takes the place of the one still showing.
    if (const FrameId old = FrameGetChild(UiGetRootFrame(), GUILD_ROOT_CHILD_ERROR))
        FrameDestroy(old);
    UiCreateMessageFrame(0, GUILD_ROOT_CHILD_ERROR, coded);
}
