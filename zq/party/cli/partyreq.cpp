// The player's party requests with their gates, and the result texts.
#include "zq/party/cli/partylocal.h"
#include "zq/party/cli/partywire.h"

#include "engine/frame/frame.h"
#include "zq/comm/comm.h"
#include "zq/mission/cli/mcconst.h"

#include "engine/text/text.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

#include <iterator>

namespace {

// Marks the codes without a text of their own: 2, 33, 40 and 41. PartyCliResultText replaces the
// marker with the fallback text before it encodes anything.
constexpr unsigned N = PARTY_TEXT_NONE;

// The text of each result code below 80.
const unsigned s_resultTexts[PARTY_RESULT_OK] = {
    59896,
    63117,
    N,
    2582,
    2583,
    2584,
    62668,
    55090,
    55091,
    2585,
    2587,
    2588,
    2589,
    62670,
    2590,
    2591,
    59836,
    59837,
    61676,
    59897,
    64065,
    64066,
    64067,
    61677,
    59898,
    59838,
    59899,
    61678,
    59900,
    64903,
    68607,
    80958,
    2592,
    N,
    2593,
    2594,
    2595,
    2596,
    2597,
    2598,
    N,
    N,
    2599,
    2600,
    75274,
    77637,
    2601,
    2602,
    2603,
    2604,
    2605,
    2606,
    2607,
    2608,
    2609,
    2610,
    2611,
    2612,
    2613,
    2614,
    2615,
    57807,
    57808,
    2616,
    51802,
    2617,
    51803,
    2618,
    57809,
    2619,
    82876,
    83575,
    83576,
    85987,
    88098,
    88099,
    89153,
    89154,
    89155,
    89156,
};
static_assert(std::size(s_resultTexts) == 80);

// Indexed by notice number, 0 to 7. PartyCliNoticeText checks the range first, so 8 and above get
// the fallback text.
const unsigned s_noticeTexts[PARTY_NOTICES] = { 33746, 2620, 2621, 2622, 2623, 2624, 2625, 51804 };

PartyClientState & S () {
    return PartyCliContext()->client;
}

bool Pending () {
    return (S().flags & PARTY_FLAGS_PENDING) != 0;
}

bool Actions () {
    return (S().flags & PARTY_FLAG_ACTIONS) != 0;
}

// A request that needs the own party: a caller's mistake otherwise.
bool NeedOwn (const char request[]) {
    (void)request;
    // PartyCliLeave reads members through this pointer right after the check, so the check has to
    // come before any use of the own party.
    if (!S().m_partyClient)
        FATAL("m_partyClient");
    return true;
}

// Lock gate and the AB request: chat line and 0x10000117.
void Refuse (unsigned code) {
    const wchar_t * text = PartyCliResultText(code);
    if (text)
        CommCliPostCodedText(COMM_CHANNEL_NOTICE, text);
    PartyCliPost(UI_MSG_PARTY_STATUS, { code, (uintptr_t)text });
}

// Entry gates: the pending entry bit goes, 0x10000138 tells the windows.
void RefuseEntry (unsigned code) {
    S().flags &= ~PARTY_FLAG_ENTRY_PENDING;
    // PARTY_NOTICES is one past the last notice number, so the second word tells the receiver that
    // no notice of the table belongs to this answer.
    PartyCliPost(UI_MSG_PARTY_REQUEST_ANSWER, { code, PARTY_NOTICES, (uintptr_t)PartyCliResultText(code) });
}

void SendCode (uint32_t code) {
    PsMsgCode m = { code };
    PartyCliSend(&m, sizeof(m));
}
void SendValue (uint32_t code, uint32_t value) {
    PsMsgValue m = { code, value };
    PartyCliSend(&m, sizeof(m));
}

void LockRequest (bool lock) {
    if (!NeedOwn(lock ? "lock request" : "unlock request"))
        return;
    // Each later check overwrites the code of an earlier one, so the last match wins: pending,
    // then already in the wanted state, then not enabled. A locked party without the actions flag
    // that asks to lock gets NOT_NOW, and PENDING if a request is also open.
    unsigned code = Actions() ? PARTY_RESULT_OK : PARTY_RESULT_NOT_ENABLED;
    if (((S().flags & PARTY_FLAG_LOCKED) != 0) == lock)
        code = PARTY_RESULT_NOT_NOW;
    if (Pending())
        code = PARTY_RESULT_PENDING;
    if (code != PARTY_RESULT_OK) {
        Refuse(code);
        return;
    }
    // Marks only the request as open. PARTY_FLAG_LOCKED stays as it was, since nothing here treats
    // the lock as granted.
    S().flags |= PARTY_FLAG_LOCK_PENDING;
    SendCode(lock ? PC_MSG_LOCK : PC_MSG_UNLOCK);
}

bool InList (unsigned partyId, uint32_t kind) {
    Party * p = PartyCliFind(partyId);
    return p && p->listKind == kind;
}

// Shared path of accept, decline and cancel. Without the actions flag it returns silently, with no
// status post or chat line, unlike LockRequest.
void InviteAnswer (uint32_t code, unsigned partyId, uint32_t kind) {
    if (!NeedOwn("invitation request") || !Actions())
        return;
    // A party that is unknown or in another list is only logged; the message still goes out below.
    if (!InList(partyId, kind))
        LogMsg(1, "Party: request 0x%x for party %u, which is not in its invitation list", code, partyId);
    SendValue(code, partyId);
}

// A battle needs a locked party in state 0, the actions flag and a filled slot in the battle list.
// The checks rank in this order: pending, lock and state, actions, battle. So a locked party
// without actions that names a missing battle is told NOT_ENABLED, not NOT_NOW.
void BattleGate (unsigned battleId, const wchar_t text[]) {
    const TArray<PartyBattleRecord *> & battles = S().battles;
    // Id 0 stands for no battle, and PartyCliEnterBattleForMission passes it when it finds no
    // match. The bounds check must come before the slot is read.
    unsigned battleCode = battleId && battleId < battles.Count() && battles[battleId] ? PARTY_RESULT_OK : PARTY_RESULT_NOT_NOW;
    unsigned code;
    if (Pending())
        code = PARTY_RESULT_PENDING;
    else if ((S().flags & PARTY_FLAG_LOCKED) && S().state == 0)
        code = Actions() ? battleCode : PARTY_RESULT_NOT_ENABLED;
    else
        code = PARTY_RESULT_NOT_NOW;
    if (code != PARTY_RESULT_OK) {
        RefuseEntry(code);
        return;
    }
    struct {
        uint32_t code;
        uint32_t battleId;
        // The text field has a fixed size, 63 characters and the terminator. The empty initializer
        // zeroes it, so the unused tail holds no stray stack contents.
        wchar_t text[64];
    } m = { PC_MSG_ENTER_BATTLE, battleId, {} };
    StrCopy(m.text, text ? text : L"", 64);
    // Set before sending, so that a further entry, lock or AB request is refused until the bit is
    // cleared.
    S().flags |= PARTY_FLAG_ENTRY_PENDING;
    PartyCliSend(&m, sizeof(m));
}

// Entry gate A; true when the request may go.
bool MissionGate () {
    // A nonzero state outranks missing actions, and a pending request outranks both. Unlike a
    // battle, a mission does not need the party to be locked.
    unsigned code = S().state ? PARTY_RESULT_NOT_NOW : (Actions() ? PARTY_RESULT_OK : PARTY_RESULT_NOT_ENABLED);
    if (Pending())
        code = PARTY_RESULT_PENDING;
    if (code != PARTY_RESULT_OK) {
        RefuseEntry(code);
        return false;
    }
    return NeedOwn("mission entry");
}

} // namespace

// Turns a code into encoded text in three steps: look up the id, replace a missing one, then add
// the numbers that a few codes carry. It returns null for PARTY_RESULT_OK, so callers must accept
// a null text.
const wchar_t * PartyCliResultText (unsigned code) {
    if (code == PARTY_RESULT_OK)
        return nullptr;
    // Codes beyond the table (the server's) take the fallback text.
    unsigned id = code < PARTY_RESULT_OK ? s_resultTexts[code] : PARTY_TEXT_FALLBACK;
    if (id == PARTY_TEXT_NONE)
        id = PARTY_TEXT_FALLBACK;
    // Stands in when there is no current mission, so the formats below read zeros instead of going
    // through a null pointer.
    static const MissionClientData s_noMission = {};
    const MissionClientData * row = PartyCliCurrentMission();
    // The row is read as plain 32-bit words up to index 13. A change to the layout of
    // MissionClientData therefore changes the numbers shown, without any compile error.
    const uint32_t * words = reinterpret_cast<const uint32_t *>(row ? row : &s_noMission);
    switch (code) {
        case 46:
        case 47:
            // The arguments are pairs of a key and a value, closed by a 0. Dropping the final 0
            // would leave the list without its end.
            return TextEncodeFormat(id, 1, words[12], 2, words[13], 0);
        case 68:
            // The subtraction is unsigned: if words[8] is one more than words[7], the text shows
            // 4294967295.
            return TextEncodeFormat(id, 1, words[7] - words[8], 0);
        case 70:
            return TextEncodeFormat(id, 10, TextEncode(82779), 0);
        default:
            return TextEncode(id);
    }
}

const wchar_t * PartyCliNoticeText (unsigned notice) {
    return TextEncode(notice < PARTY_NOTICES ? s_noticeTexts[notice] : PARTY_TEXT_FALLBACK);
}

void PartyCliRequestLock () {
    LockRequest(true);
}
void PartyCliRequestUnlock () {
    LockRequest(false);
}

void PartyCliRequestFormationList () {
    PartyContext * context = PartyCliContext();
    // Once the formations are held locally, the answer is posted at once from the context and no
    // message is sent. Until then each call sends a new request, as no pending bit guards it.
    if (context->flags & PARTY_CONTEXT_FORMATIONS)
        PartyCliPost(UI_MSG_PARTY_CHOICES_RECEIVED, { (uintptr_t)&context->formations });
    else
        SendCode(PC_MSG_FORMATIONS);
}

void PartyCliSetFlag10 (bool on) {
    if (!NeedOwn("option flag"))
        return;
    // The local flag changes at once, without waiting for an answer, and the actions flag is not
    // needed.
    if (on)
        S().flags |= PARTY_FLAG_OPTION;
    else
        S().flags &= ~PARTY_FLAG_OPTION;
    SendValue(PC_MSG_FLAG10, on ? 1 : 0);
}

void PartyCliAcceptInvite (unsigned partyId) {
    // Accept and decline look in list kind 1, cancel in kind 2.
    InviteAnswer(PC_MSG_ACCEPT, partyId, 1);
}
void PartyCliCancelInvite (unsigned partyId) {
    InviteAnswer(PC_MSG_CANCEL, partyId, 2);
}
void PartyCliDeclineInvite (unsigned partyId) {
    InviteAnswer(PC_MSG_DECLINE, partyId, 1);
}

void PartyCliInvitePlayer (unsigned playerId) {
    if (NeedOwn("invitation") && Actions())
        SendValue(PC_MSG_INVITE_PLAYER, playerId);
}
void PartyCliInviteAgent (unsigned agentId) {
    if (NeedOwn("invitation") && Actions())
        SendValue(PC_MSG_INVITE_AGENT, agentId);
}
void PartyCliInviteName (const wchar_t name[]) {
    if (!NeedOwn("invitation") || !Actions())
        return;
    struct {
        uint32_t code;
        wchar_t name[20];
    } m = { PC_MSG_INVITE_NAME, {} };
    // Copies at most 19 characters and the terminator; a longer name is cut, and a null name is
    // sent as an empty one.
    StrCopy(m.name, name ? name : L"", 20);
    PartyCliSend(&m, sizeof(m));
}

void PartyCliLeave () {
    if (!NeedOwn("leave"))
        return;
    Party * own = S().m_partyClient;
    // Players, henchmen and heroes all count. One player alone gives 1 and sends nothing; one
    // player with one henchman gives 2 and may leave.
    if (own->players.Count() + own->henchmen.Count() + own->heroes.Count() >= 2)
        SendCode(PC_MSG_LEAVE);
}

void PartyCliRequestAB () {
    // An open lock request does not block this one. The refusal is NOT_NOW, where the lock and
    // entry gates would answer PENDING.
    if (S().flags & (PARTY_FLAG_AB_PENDING | PARTY_FLAG_ENTRY_PENDING)) {
        Refuse(PARTY_RESULT_NOT_NOW);
        return;
    }
    if (!NeedOwn("status request"))
        return;
    S().flags |= PARTY_FLAG_AB_PENDING;
    SendCode(PC_MSG_AB);
}

void PartyCliEnterBattle (unsigned battleId, const wchar_t text[]) {
    if (NeedOwn("battle entry"))
        BattleGate(battleId, text);
}

void PartyCliEnterBattleForMission (unsigned missionId) {
    if (!NeedOwn("battle entry"))
        return;
    unsigned cursor = 0;
    unsigned battleId = 0;
    // The first battle with this mission wins. Without a match the id stays 0, and BattleGate then
    // chooses the refusal.
    while (const PartyBattleRecord * b = PartyCliEnumBattles(&cursor))
        if (b->missionId == missionId) {
            battleId = b->battleId;
            break;
        }
    BattleGate(battleId, L"");
}

void PartyCliEnterMissionDefault (unsigned value) {
    if (!MissionGate())
        return;
    S().flags |= PARTY_FLAG_ENTRY_PENDING;
    SendValue(PC_MSG_ENTER_DEFAULT, value);
}

void PartyCliEnterMission (unsigned missionId, uint32_t value, unsigned flag) {
    if (!MissionGate())
        return;
    S().flags |= PARTY_FLAG_ENTRY_PENDING;
    if (missionId == PARTY_MISSION_NONE) {
        // Without a mission the default entry carries flag as its single value; the value argument
        // is not sent.
        SendValue(PC_MSG_ENTER_DEFAULT, flag);
        return;
    }
    PsMsgThree m = { PC_MSG_ENTER_MISSION, missionId, value, flag };
    PartyCliSend(&m, sizeof(m));
}

void PartyCliRequestRedirect () {
    // Needs bits 0x80 and 0x20 set, the low three bits clear, and state 0. Flags 0xb0 pass, as
    // 0x10 is outside the mask, while 0xa1 fails. A failed check is silent.
    if ((S().flags & 0xa7) != 0xa0 || S().state)
        return;
    S().flags |= PARTY_FLAG_ENTRY_PENDING;
    SendCode(PC_MSG_REDIRECT);
}

void PartyCliAddHenchman (unsigned agentId) {
    if (NeedOwn("henchman") && Actions())
        SendValue(PC_MSG_ADD_HENCHMAN, agentId);
}
void PartyCliRemoveHenchman (unsigned agentId) {
    if (NeedOwn("henchman") && Actions())
        SendValue(PC_MSG_REMOVE_HENCHMAN, agentId);
}

void PartyCliRequestB3 () {
    // Checks only the actions flag and, unlike its neighbours, does not ask for the own party.
    if (Actions())
        SendCode(PC_MSG_B3);
}

void PartyCliSetPlayerToggle (bool on) {
    if (NeedOwn("player toggle"))
        SendValue(PC_MSG_PLAYER_TOGGLE, on ? 1 : 0);
}

// The placement messages pass no gate at all. The block must point to four readable words, as they
// are copied without a null check.
void PartyCliSendPlacement0 (const uint32_t block[4], unsigned value) {
    struct {
        uint32_t code;
        uint32_t block[4];
        uint32_t value;
    } m = { PC_MSG_PLACEMENT0, { block[0], block[1], block[2], block[3] }, value };
    PartyCliSend(&m, sizeof(m));
}
void PartyCliSendPlacement1 (unsigned a, unsigned b, unsigned c, unsigned d, unsigned e) {
    const uint32_t m[] = { PC_MSG_PLACEMENT1, a, b, c, d, e };
    PartyCliSend(m, sizeof(m));
}
void PartyCliSendPlacement2 (unsigned value) {
    SendValue(PC_MSG_PLACEMENT2, value);
}
