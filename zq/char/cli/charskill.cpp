// The controlled character's skill use and targets, the attribute records
// of the character and its heroes, its title records, and the equipment
// requests of the character and its heroes.
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charattrib.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charequip.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charlocal.h"
#include "zq/char/cli/chartitle.h"
#include "zq/const/const.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "net/msg/msg.h"
#include "zq/net/cli/gc.h"

#include <cwchar>
#include <iterator>

namespace {

// Keeps the attribute, title and hero inventory records in fixed tables and turns skill,
// equipment, rank and title actions into messages to the game server. Attribute and title setters
// check their input, store it and then broadcast, so a listener that reads back sees the new
// record. Readers answer a missing record with a default, null or -1. A rank change is applied to
// the local record first, then broadcast, and then the agent's whole set of ranks is sent. Skill
// and equipment requests are noted before they are sent, so the last request can be read even
// without a connection.
struct AgentAttribs {
    unsigned agentId; // 0: free
    // An entry of attribs counts only while its flag here is set; removing an attribute clears the
    // flag and leaves the old values behind.
    bool set[CHAR_ATTRIBS];
    CharAttrib attribs[CHAR_ATTRIBS];
    uint32_t pointsAvail;
    uint32_t pointsTotal;
};
// Slots are claimed by FindAttribs and released only all together by CharCliAttribRemoveAll. The
// array never moves, so pointers into it stay valid as addresses.
AgentAttribs s_attribs[CHAR_ATTRIB_AGENTS_MAX];

bool s_titleUsed[CHAR_TITLE_RECORDS_MAX];
CharTitle s_titles[CHAR_TITLE_RECORDS_MAX];
CharTitleProgress s_titleProgress[CHAR_TITLE_RECORDS_MAX];
// The state's two text pointers refer to the buffers beside it. Copying this struct leaves the
// copy's pointers on the source's buffers, so they have to be set again afterwards.
struct TitleState {
    bool set;
    CharTitleState state;
    wchar_t progressFormat[CHAR_TITLE_TEXT_CHARS];
    wchar_t descriptionFormat[CHAR_TITLE_TEXT_CHARS];
};
TitleState s_titleStates[CHAR_TITLE_RECORDS_MAX];
CharSkillUse s_lastUse;
CharEquipRequest s_lastEquip;
// Indexed directly by hero id, hence the extra element; entry 0 stays unused because hero id 0 is
// refused.
unsigned s_heroInventory[CHAR_HERO_ID_LAST + 1];

// Each format holds the message code and then one entry for each further word of the record. The
// records built below must match: skill use sends four words after its code and has four entries
// here.
const uint32_t s_skillUse[] = { CHAR_MSG_SKILL_USE, 0x404, 0x404, 0x404, 0x404 };
const uint32_t s_equip[] = { CHAR_MSG_EQUIP_ITEM, 0x404 };
const uint32_t s_heroEquip[] = { CHAR_MSG_HERO_EQUIP_ITEM, 0x404, 0x404 };
const uint32_t s_unequip[] = { CHAR_MSG_UNEQUIP_ITEM, 0x404, 0x404, 0x404 };
const uint32_t s_heroUnequip[] = { CHAR_MSG_HERO_UNEQUIP_ITEM, 0x404, 0x404, 0x404, 0x404 };
const uint32_t s_titleDisplay[] = { CHAR_MSG_TITLE_DISPLAY, 0x404 };
const uint32_t s_titleHide[] = { CHAR_MSG_TITLE_HIDE };
const MsgSendFormat s_send[] = {
    { s_titleDisplay, (unsigned)std::size(s_titleDisplay) },
    { s_titleHide, (unsigned)std::size(s_titleHide) },
    { s_skillUse, (unsigned)std::size(s_skillUse) },
    { s_equip, (unsigned)std::size(s_equip) },
    { s_heroEquip, (unsigned)std::size(s_heroEquip) },
    { s_unequip, (unsigned)std::size(s_unequip) },
    { s_heroUnequip, (unsigned)std::size(s_heroUnequip) },
};
struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), nullptr, 0); }
};
// Constructed during static initialization, which registers the formats without any call. It must
// stay below s_send, because objects in one file are initialized in the order they are defined.
const Registration s_registration;

// N is taken from the array passed in, so one function serves all four equipment records. The
// words after the code are copied, at most four; a shorter record leaves the rest 0, and the
// longest, a hero's unequip, fills all four.
template <unsigned N>
bool SendEquip (const uint32_t (&record)[N]) {
    CharEquipRequest r = { record[0], {}, s_lastEquip.count + 1 };
    for (unsigned i = 1; i < N && i <= 4; ++i)
        r.words[i - 1] = record[i];
    // Stored before sending, so the request and its raised count are visible even when the send
    // fails.
    s_lastEquip = r;
    return CharSendRecord(record);
}

// Id 0 marks a free slot, so looking it up would match one; it is turned away first. The table is
// searched completely for the agent before a free slot is taken, which keeps an agent from holding
// two. With add false nothing is claimed and a miss is silent.
AgentAttribs * FindAttribs (unsigned agentId, bool add) {
    if (!agentId)
        return nullptr;
    for (AgentAttribs & a : s_attribs)
        if (a.agentId == agentId)
            return &a;
    if (!add)
        return nullptr;
    for (AgentAttribs & a : s_attribs)
        if (!a.agentId) {
            // Releasing a slot only zeroes its id, so the former agent's flags, records and points
            // are wiped here before reuse.
            a = {};
            a.agentId = agentId;
            return &a;
        }
    LogMsg(2, "Char: no attribute records for agent %u (%u agents held)", agentId, CHAR_ATTRIB_AGENTS_MAX);
    return nullptr;
}

bool EquipSlotValid (unsigned equipSlot) {
    if (equipSlot < CHAR_EQUIP_SLOTS)
        return true;
    LogMsg(2, "Char: unequip from slot %u refused", equipSlot);
    return false;
}

} // namespace

bool CharCliSkillCanTarget (unsigned targetKind, unsigned agentId) {
    if (!agentId)
        return false;
    const unsigned self = CharCliAgentGetControlled();
    switch (targetKind) {
        case 0:
            return false;
        case CHAR_TARGET_KIND_SELF:
            return agentId == self;
        case CHAR_TARGET_KIND_ALLY:
            return agentId == self || CharCliAgentGetAllegiance(agentId) == 1;
        case CHAR_TARGET_KIND_ENEMY:
            // The controlled character is excluded by id, whatever its allegiance reads.
            return agentId != self && CharCliAgentGetAllegiance(agentId) == 3;
        // Any other kind accepts every agent with a nonzero id.
        default:
            return true;
    }
}

// The checks run from the character to the key: an agent that is not the controlled one, or is
// blocked, is turned away before the hot key is read, and an empty key before anything is
// recorded. Only a use that passes both counts as the last use. The hot key's range is a
// precondition, asserted rather than reported.
unsigned CharCliSkillUseOn (unsigned agentId, unsigned hotKey, unsigned targetId, bool callOut) {
    ASSERT(hotKey < CHAR_SKILL_HOTKEYS);
    if (!agentId || agentId != CharCliAgentGetControlled() || (CharCliControlledGetFlags() & CHAR_RECORD_FLAG_BLOCKED)) {
        LogMsg(1, "Char: skill of hot key %u of agent %u not used: the character cannot act", hotKey, agentId);
        return CHAR_SKILL_USE_CANNOT_ACT;
    }
    uint32_t skill, copy;
    CharCliSkillGetHotKeyState(agentId, hotKey, &skill, &copy);
    if (!skill)
        return CHAR_SKILL_USE_EMPTY;
    // The old count is read before the assignment replaces it. Recording comes before sending, so
    // a use without a connection is still noted.
    s_lastUse = { skill, copy, targetId, callOut, s_lastUse.count + 1 };
    const uint32_t record[] = { CHAR_MSG_SKILL_USE, skill, copy, targetId, callOut ? 1u : 0u };
    return CharSendRecord(record) ? CHAR_SKILL_USE_SENT : CHAR_SKILL_USE_NO_CONNECTION;
}

void CharCliGetLastEquipRequest (CharEquipRequest * request) {
    *request = s_lastEquip;
}

void CharCliGetLastSkillUse (CharSkillUse * use) {
    *use = s_lastUse;
}

bool CharCliAttribSetRecord (unsigned agentId, const CharAttrib & attrib) {
    // Checked before FindAttribs, so a bad attribute cannot claim a slot for a new agent.
    if (attrib.attribute >= CHAR_ATTRIBS) {
        LogMsg(2, "Char: attribute %u of agent %u refused", attrib.attribute, agentId);
        return false;
    }
    AgentAttribs * a = FindAttribs(agentId, true);
    if (!a)
        return false;
    a->set[attrib.attribute] = true;
    a->attribs[attrib.attribute] = attrib;
    // The message points at the stored copy, not at the caller's argument.
    UiMsgAttribChanged msg = { agentId, &a->attribs[attrib.attribute] };
    FrameBroadcast(UI_MSG_ATTRIB_CHANGED, &msg, nullptr);
    return true;
}

// Looks up without adding, so asking about an unknown agent uses no slot. A missing record comes
// back as a default that still carries the requested attribute number.
CharAttrib CharCliAttribGet (unsigned agentId, unsigned attribute) {
    const AgentAttribs * a = FindAttribs(agentId, false);
    if (a && attribute < CHAR_ATTRIBS && a->set[attribute])
        return a->attribs[attribute];
    return { attribute, 0, 0, 0, -1 };
}

// Only the ids are cleared and nothing is broadcast; the remaining data is wiped when a slot is
// claimed again.
void CharCliAttribRemoveAll () {
    for (AgentAttribs & a : s_attribs)
        a.agentId = 0;
}

const CharAttrib * CharCliAttribGetState (unsigned agentId, unsigned * cursor) {
    const AgentAttribs * a = FindAttribs(agentId, false);
    if (!a)
        return nullptr;
    while (*cursor < CHAR_ATTRIBS) {
        // The cursor moves on before the test, so the next call resumes after the record returned
        // here. Start it at 0; null means either the end or an agent without records.
        const unsigned i = (*cursor)++;
        if (a->set[i])
            return &a->attribs[i];
    }
    return nullptr;
}

bool CharCliAttribRemove (unsigned agentId, unsigned attribute) {
    AgentAttribs * a = FindAttribs(agentId, false);
    if (!a || attribute >= CHAR_ATTRIBS || !a->set[attribute])
        return false;
    a->set[attribute] = false;
    UiMsgAttribRemoved msg = { agentId, attribute };
    FrameBroadcast(UI_MSG_ATTRIB_REMOVED, &msg, nullptr);
    return true;
}

bool CharCliAttribSetPoints (unsigned agentId, uint32_t available, uint32_t total) {
    AgentAttribs * a = FindAttribs(agentId, true);
    if (!a)
        return false;
    // Both comparisons are made before storing, and both numbers are stored before either
    // broadcast, so a listener to the first message already reads the new pair. A new agent's slot
    // starts at 0 and 0, so setting those values broadcasts nothing.
    const bool availChanged = a->pointsAvail != available;
    const bool totalChanged = a->pointsTotal != total;
    a->pointsAvail = available;
    a->pointsTotal = total;
    if (availChanged) {
        UiMsgAttribPoints msg = { agentId, available };
        FrameBroadcast(UI_MSG_ATTRIB_POINTS_CHANGED, &msg, nullptr);
    }
    if (totalChanged) {
        UiMsgAttribPoints msg = { agentId, total };
        FrameBroadcast(UI_MSG_ATTRIB_POINTS_TOTAL_CHANGED, &msg, nullptr);
    }
    return true;
}

uint32_t CharCliAttribGetPointsAvail (unsigned agentId) {
    const AgentAttribs * a = FindAttribs(agentId, false);
    return a ? a->pointsAvail : 0;
}

uint32_t CharCliAttribGetPointsTotal (unsigned agentId) {
    const AgentAttribs * a = FindAttribs(agentId, false);
    return a ? a->pointsTotal : 0;
}

namespace {

// The agent's ranks to the server: every attribute with a rank, as many as
// the request holds.
void SendRanks (unsigned agentId, const AgentAttribs & a) {
    uint32_t ids[CHAR_BUILD_ATTRIBS_MAX], ranks[CHAR_BUILD_ATTRIBS_MAX];
    // The complete set is sent each time. An attribute lowered to rank 0 simply drops out of it,
    // and if none has a rank an empty set is still passed on.
    unsigned count = 0;
    for (unsigned i = 0; i < CHAR_ATTRIBS; ++i)
        if (a.set[i] && a.attribs[i].baseRank) {
            if (count == CHAR_BUILD_ATTRIBS_MAX) {
                LogMsg(2, "Char: more than %u ranked attributes of agent %u, the rest not sent", CHAR_BUILD_ATTRIBS_MAX, agentId);
                break;
            }
            ids[count] = i;
            ranks[count++] = a.attribs[i].baseRank;
        }
    CharCliAttribSendSet(agentId, count, ids, ranks);
}

// Raising pays the cost and keeps it as the refund. With 10 points and a cost of 3, a raise leaves
// 7 points, refund 3 and cost -1; lowering again restores 10 points and cost 3. True means that
// the local record changed, since the result of sending is not reported back.
bool ChangeRank (unsigned agentId, unsigned attribute, bool raise) {
    AgentAttribs * a = FindAttribs(agentId, false);
    if (!a || attribute >= CHAR_ATTRIBS || !a->set[attribute]) {
        LogMsg(1, "Char: attribute %u of agent %u not changed: no record", attribute, agentId);
        return false;
    }
    CharAttrib & r = a->attribs[attribute];
    // Worked on as a copy, because CharCliAttribSetPoints compares with the stored number;
    // changing that directly would hide the difference and suppress its broadcast.
    uint32_t points = a->pointsAvail;
    if (raise) {
        if (r.cost < 0 || (uint32_t)r.cost > points) {
            LogMsg(1, "Char: attribute %u of agent %u not raised: cost %d, %u points", attribute, agentId, r.cost, points);
            return false;
        }
        points -= (uint32_t)r.cost;
        r.refund = (uint32_t)r.cost;
        // The price of the next rank is not known here. The negative cost blocks another raise
        // until a new record supplies one or the rank is lowered.
        r.cost = -1;
        ++r.baseRank;
        ++r.level;
    } else {
        if (!r.baseRank) {
            LogMsg(1, "Char: attribute %u of agent %u not lowered: rank 0", attribute, agentId);
            return false;
        }
        points += r.refund;
        r.cost = (int32_t)r.refund;
        r.refund = 0;
        --r.baseRank;
        --r.level;
    }
    // This goes out before the points are stored, so a listener that reads the available points
    // now still gets the old number; the points message follows.
    UiMsgAttribChanged msg = { agentId, &r };
    FrameBroadcast(UI_MSG_ATTRIB_CHANGED, &msg, nullptr);
    CharCliAttribSetPoints(agentId, points, a->pointsTotal);
    SendRanks(agentId, *a);
    return true;
}

// Null and empty both become an empty text. Otherwise the length must leave room for the
// terminator and the text must be valid coded text, both checked before the unbounded copy.
bool CopyTitleText (wchar_t (&dst)[CHAR_TITLE_TEXT_CHARS], const wchar_t src[]) {
    if (!src || !src[0]) {
        dst[0] = 0;
        return true;
    }
    if (std::wcslen(src) >= CHAR_TITLE_TEXT_CHARS || !TextValidateCoded(src))
        return false;
    std::wcscpy(dst, src);
    return true;
}

} // namespace

bool CharCliAttribIncrease (unsigned agentId, unsigned attribute) {
    return ChangeRank(agentId, attribute, true);
}

bool CharCliAttribDecrease (unsigned agentId, unsigned attribute) {
    return ChangeRank(agentId, attribute, false);
}

bool CharCliTitleSet (unsigned index, const CharTitle & title) {
    // The progress index is checked as well, so a stored title always refers to an entry inside
    // the progress table.
    if (index >= CHAR_TITLE_RECORDS_MAX || title.progressIndex >= CHAR_TITLE_RECORDS_MAX) {
        LogMsg(2, "Char: title record %u (progress %u) refused", index, title.progressIndex);
        return false;
    }
    s_titleUsed[index] = true;
    s_titles[index] = title;
    FrameBroadcast(UI_MSG_CHAR_TITLE_CHANGED, (void *)(uintptr_t)title.id, nullptr);
    return true;
}

bool CharCliTitleSetProgress (unsigned progressIndex, const CharTitleProgress & progress) {
    if (progressIndex >= CHAR_TITLE_RECORDS_MAX) {
        LogMsg(2, "Char: title progress %u refused", progressIndex);
        return false;
    }
    s_titleProgress[progressIndex] = progress;
    // Several titles may share one progress entry, so each of them is announced. Progress that
    // arrives before its title is stored with no broadcast.
    for (unsigned i = 0; i < CHAR_TITLE_RECORDS_MAX; ++i)
        if (s_titleUsed[i] && s_titles[i].progressIndex == progressIndex)
            FrameBroadcast(UI_MSG_CHAR_TITLE_CHANGED, (void *)(uintptr_t)s_titles[i].id, nullptr);
    return true;
}

void CharCliTitleRemoveAll () {
    for (unsigned i = 0; i < CHAR_TITLE_RECORDS_MAX; ++i) {
        s_titleUsed[i] = false;
        // Progress entries have no used flag and are readable at any time, so they must be zeroed;
        // title records can stay, hidden by their flag.
        s_titleProgress[i] = {};
        s_titleStates[i].set = false;
    }
}

bool CharCliTitleSetState (unsigned index, const CharTitleState & state) {
    if (index >= CHAR_TITLE_RECORDS_MAX || !s_titleUsed[index]) {
        LogMsg(2, "Char: state of title record %u refused: no record", index);
        return false;
    }
    // Built in a local first, so a refused second text leaves the previous state whole even though
    // the first one was already copied.
    TitleState t = {};
    if (!CopyTitleText(t.progressFormat, state.progressFormat) || !CopyTitleText(t.descriptionFormat, state.descriptionFormat)) {
        LogMsg(2, "Char: state of title record %u refused: a text is too long or not coded text", index);
        return false;
    }
    t.set = true;
    t.state = state;
    s_titleStates[index] = t;
    // The copied state still points at the caller's texts. The pointers are set to the table's own
    // buffers, not to those of the local, which end with this call.
    s_titleStates[index].state.progressFormat = s_titleStates[index].progressFormat;
    s_titleStates[index].state.descriptionFormat = s_titleStates[index].descriptionFormat;
    FrameBroadcast(UI_MSG_CHAR_TITLE_CHANGED, (void *)(uintptr_t)s_titles[index].id, nullptr);
    return true;
}

CharTitleState CharCliTitleGetState (unsigned index) {
    if (index < CHAR_TITLE_RECORDS_MAX && s_titleUsed[index] && s_titleStates[index].set)
        return s_titleStates[index].state;
    // The defaults are empty literals, so callers get a readable text pointer even without a
    // state.
    return { 0, 0, 0, -1, 0, L"", L"" };
}

const wchar_t * CharCliTitleGetProgressFormat (unsigned index) {
    // The returned struct is a temporary, but its pointer leads to the static table or a literal
    // and so outlives it.
    return CharCliTitleGetState(index).progressFormat;
}

const wchar_t * CharCliTitleGetDescription (unsigned index) {
    return CharCliTitleGetState(index).descriptionFormat;
}

int CharCliTitleFindById (uint32_t titleId) {
    // If two records share an id, the lowest index wins.
    for (unsigned i = 0; i < CHAR_TITLE_RECORDS_MAX; ++i)
        if (s_titleUsed[i] && s_titles[i].id == titleId)
            return (int)i;
    return -1;
}

bool CharCliTitleDisplay (unsigned index) {
    const CharTitle * title = CharCliTitleGet(index);
    if (!title) {
        LogMsg(1, "Char: title record %u not displayed: no record", index);
        return false;
    }
    // The server is given the title's id, not its local record index. Nothing is changed here.
    const uint32_t record[] = { CHAR_MSG_TITLE_DISPLAY, title->id };
    return CharSendRecord(record);
}

bool CharCliTitleHide () {
    const uint32_t record[] = { CHAR_MSG_TITLE_HIDE };
    return CharSendRecord(record);
}

int CharCliTitleEnum (unsigned * cursor) {
    while (*cursor < CHAR_TITLE_RECORDS_MAX) {
        const unsigned i = (*cursor)++;
        if (s_titleUsed[i])
            return (int)i;
    }
    return -1;
}

const CharTitle * CharCliTitleGet (unsigned index) {
    return index < CHAR_TITLE_RECORDS_MAX && s_titleUsed[index] ? &s_titles[index] : nullptr;
}

CharTitleProgress CharCliTitleGetProgress (unsigned progressIndex) {
    return progressIndex < CHAR_TITLE_RECORDS_MAX ? s_titleProgress[progressIndex] : CharTitleProgress{};
}

bool CharCliHeroSetInventory (unsigned heroId, unsigned inventoryId) {
    if (!heroId || heroId > CHAR_HERO_ID_LAST) {
        LogMsg(2, "Char: inventory %u of hero %u refused", inventoryId, heroId);
        return false;
    }
    s_heroInventory[heroId] = inventoryId;
    return true;
}

unsigned CharCliHeroGetInventory (unsigned heroId) {
    // 0 answers both an id out of range and a hero whose inventory was not set.
    return heroId && heroId <= CHAR_HERO_ID_LAST ? s_heroInventory[heroId] : 0;
}

bool CharCliEquipItem (unsigned itemId) {
    const uint32_t record[] = { CHAR_MSG_EQUIP_ITEM, itemId };
    return SendEquip(record);
}

bool CharCliHeroEquipItem (unsigned heroAgentId, unsigned itemId) {
    const uint32_t record[] = { CHAR_MSG_HERO_EQUIP_ITEM, heroAgentId, itemId };
    return SendEquip(record);
}

bool CharCliUnequipItem (unsigned equipSlot, unsigned bagId, unsigned position) {
    // Refused before the record is built, so a bad slot does not replace the last request. The bag
    // and position go out unchecked.
    if (!EquipSlotValid(equipSlot))
        return false;
    const uint32_t record[] = { CHAR_MSG_UNEQUIP_ITEM, equipSlot, bagId, position };
    return SendEquip(record);
}

bool CharCliHeroUnequipItem (unsigned heroAgentId, unsigned equipSlot, unsigned bagId, unsigned position) {
    if (!EquipSlotValid(equipSlot))
        return false;
    const uint32_t record[] = { CHAR_MSG_HERO_UNEQUIP_ITEM, heroAgentId, equipSlot, bagId, position };
    return SendEquip(record);
}
