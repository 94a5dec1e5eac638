// The HUD's state of the skill bars: hot keys' disabled bits, the active
// hot key, pending uses, adrenaline and recharges; the skills the
// character owns; buffs, counters, morale and the mission's counts; and
// the hero skill, report and call-out requests.
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuff.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charlocal.h"
#include "zq/char/cli/charskill.h"
#include "zq/const/const.h"

#include "base/os/win32/exe/exe.h"
#include "base/rtl/log.h"
#include "engine/frame/frame.h"

#include <iterator>
#include <vector>

namespace {

// Keeps what the HUD shows of agents' skill bars in a fixed table of slots, with buffs, owned
// skills and mission counts in file-level variables beside it. Setters check their arguments,
// store, then broadcast, so a listener that reads back gets the new value; getters take no slot
// and fall back to a default. Which skill and copy a hot key holds is not stored here but asked
// for when needed, so the bar itself must be up to date before calls whose messages name a skill.
// Requests go another way: they are checked, noted for later reading and passed to CharSendRecord
// as words led by the message id.
struct Pending {
    uint32_t skillId;
    // Tells apart several hot keys holding the same skill.
    uint32_t copy;
};

// The state of one agent. Assigning {} gives back the defaults below, so an emptied slot has no
// active hot key and neutral morale.
struct BarState {
    unsigned agentId; // 0: free
    uint8_t disabled; // bit per hot key
    // Holds CHAR_SKILL_HOTKEYS, one past the last hot key, while none is active.
    unsigned active = CHAR_SKILL_HOTKEYS;
    uint32_t adrenaline[CHAR_SKILL_HOTKEYS];
    uint32_t rechargeEnd[CHAR_SKILL_HOTKEYS]; // ExeTimeGetMs; 0 ready
    // Kept apart from rechargeEnd, where 0 already means ready.
    bool never[CHAR_SKILL_HOTKEYS];
    // Entries of pending below this count are in use, in no particular order.
    unsigned pendingCount;
    Pending pending[CHAR_SKILL_PENDING_MAX];
    uint32_t counter;
    uint32_t morale = CHAR_MORALE_NEUTRAL;
};

// An agent keeps its slot until CharCliBarStateReset; no call gives back a single one. The array
// does not move, so pointers from Find stay valid.
BarState s_bars[CHAR_BAR_AGENTS_MAX];
std::vector<uint32_t> s_owned; // by skill id, grown on demand
// A buff and the agent it lies on.
struct TargetBuff {
    unsigned agentId;
    CharBuff buff;
};
// A maintained buff and the agent that keeps it up.
struct SourceBuff {
    unsigned agentId;
    CharBuffSource buff;
};
// Holds at most one entry per buffId over all agents, and at most CHAR_BUFFS_MAX entries.
std::vector<TargetBuff> s_buffs;
std::vector<SourceBuff> s_sourceBuffs;
uint32_t s_countDone, s_countLeft;

// Each format begins with its message id and has one entry for each further word of the record its
// sender builds: here two, for agent and hot key. A change to a record needs the same change here.
const uint32_t s_heroToggle[] = { CHAR_MSG_HERO_SKILL_TOGGLE, 0x404, 0x404 };
const uint32_t s_heroUse[] = { CHAR_MSG_HERO_SKILL_USE, 0x404, 0x404, 0x404, 0x404 };
const uint32_t s_heroCancel[] = { CHAR_MSG_HERO_SKILL_CANCEL, 0x404, 0x404, 0x404 };
const uint32_t s_upkeepCallout[] = { CHAR_MSG_UPKEEP_CALLOUT, 0x404, 0x404 };
const uint32_t s_effectCallout[] = { CHAR_MSG_EFFECT_CALLOUT, 0x404, 0x404 };
const uint32_t s_reportSkill[] = { CHAR_MSG_REPORT_SKILL, 0x404, 0x404 };
const uint32_t s_reportWeapons[] = { CHAR_MSG_REPORT_WEAPON_SET, 0x404, 0x404, 0x404 };
const uint32_t s_dropUpkeep[] = { CHAR_MSG_DROP_UPKEEP, 0x404 };
const uint32_t s_weaponSet[] = { CHAR_MSG_CHANGE_WEAPON_SET, 0x404 };
const uint32_t s_capture[] = { CHAR_MSG_SKILL_CAPTURE, 0x404 };
const uint32_t s_captureCancel[] = { CHAR_MSG_SKILL_CAPTURE_CANCEL };
const uint32_t s_place[] = { CHAR_MSG_SKILL_PLACE, 0x404 };
const MsgSendFormat s_send[] = {
    { s_capture, (unsigned)std::size(s_capture) },
    { s_captureCancel, (unsigned)std::size(s_captureCancel) },
    { s_place, (unsigned)std::size(s_place) },
    { s_heroToggle, (unsigned)std::size(s_heroToggle) },
    { s_heroUse, (unsigned)std::size(s_heroUse) },
    { s_heroCancel, (unsigned)std::size(s_heroCancel) },
    { s_upkeepCallout, (unsigned)std::size(s_upkeepCallout) },
    { s_effectCallout, (unsigned)std::size(s_effectCallout) },
    { s_reportSkill, (unsigned)std::size(s_reportSkill) },
    { s_reportWeapons, (unsigned)std::size(s_reportWeapons) },
    { s_dropUpkeep, (unsigned)std::size(s_dropUpkeep) },
    { s_weaponSet, (unsigned)std::size(s_weaponSet) },
};
// Registers the formats from a constructor, so that it happens during static initialization
// without a call from elsewhere. The object stands below s_send, which it passes on.
struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), nullptr, 0); }
};
const Registration s_registration;

// The count inside grows by one per request, so two equal requests in a row can still be told
// apart.
CharBarRequest s_lastRequest;

// Notes the record as the last bar request, then sends it. N comes from the array, so the length
// cannot disagree with the contents. The note is made before sending and stays even if
// CharSendRecord returns false.
template <unsigned N>
bool Send (const uint32_t (&record)[N]) {
    CharBarRequest r = {};
    // Shorter records leave the remaining words 0; a hero's skill use fills all five.
    for (unsigned i = 0; i < N && i < 5; ++i)
        r.words[i] = record[i];
    // Taken from the old request before the next line overwrites it.
    r.count = s_lastRequest.count + 1;
    s_lastRequest = r;
    return CharSendRecord(record);
}

// Finds the agent's slot, or with add takes the first free one. Agent 0 is turned away because 0
// marks a free slot and would match one. The result is null when the agent is unknown and add is
// false, or when the table is full.
BarState * Find (unsigned agentId, bool add) {
    if (!agentId)
        return nullptr;
    for (BarState & b : s_bars)
        if (b.agentId == agentId)
            return &b;
    if (!add)
        return nullptr;
    for (BarState & b : s_bars)
        if (!b.agentId) {
            b = {};
            b.agentId = agentId;
            return &b;
        }
    LogMsg(2, "CharCli: no bar state for agent %u (%u agents held)", agentId, CHAR_BAR_AGENTS_MAX);
    return nullptr;
}

// Checks the index before looking for a slot, so a bad hot key neither reaches the arrays nor uses
// up a slot.
BarState * FindHotKey (unsigned agentId, unsigned hotKey, const char what[]) {
    if (hotKey >= CHAR_SKILL_HOTKEYS) {
        LogMsg(1, "CharCli: %s of hot key %u of agent %u refused", what, hotKey, agentId);
        return nullptr;
    }
    return Find(agentId, true);
}

// Broadcasts up to five words from a zeroed copy, so listeners may read five whatever the count:
// an adrenaline message carries the agent and four zeros.
void Post (uint32_t msgId, unsigned count, const uint32_t words[]) {
    uint32_t copy[5] = {};
    for (unsigned i = 0; i < count && i < 5; ++i)
        copy[i] = words[i];
    FrameBroadcast(msgId, copy, nullptr);
}

// The hot key's skill and copy.
Pending SkillOf (unsigned agentId, unsigned hotKey) {
    // Zeroed first, so that skill 0, meaning an empty hot key, is the result if the lookup writes
    // nothing.
    Pending p = {};
    CharCliSkillGetHotKeyState(agentId, hotKey, &p.skillId, &p.copy);
    return p;
}

// Fills in skill just when it returns true; callers must not read it otherwise.
bool HeroHotKey (unsigned agentId, unsigned hotKey, const char what[], Pending * skill) {
    if (!CharCliHeroFind(agentId) || hotKey >= CHAR_SKILL_HOTKEYS) {
        LogMsg(1, "CharCli: %s of hot key %u of agent %u refused: no hero's hot key", what, hotKey, agentId);
        return false;
    }
    *skill = SkillOf(agentId, hotKey);
    return true;
}

// True when there is a controlled agent and its blocked flag is clear.
bool MayAct (const char what[]) {
    if (CharCliAgentGetControlled() && !(CharCliControlledGetFlags() & CHAR_RECORD_FLAG_BLOCKED))
        return true;
    LogMsg(1, "CharCli: %s not sent: the character cannot act", what);
    return false;
}

} // namespace

// Gives a hot key fresh state. It adds no slot, since an agent without one has nothing to clear,
// and broadcasts nothing. Pending uses stay, being held by skill and copy and not by hot key.
void CharBarClearHotKey (unsigned agentId, unsigned hotKey) {
    BarState * b = Find(agentId, false);
    if (!b || hotKey >= CHAR_SKILL_HOTKEYS)
        return;
    b->disabled &= (uint8_t) ~(1u << hotKey);
    b->adrenaline[hotKey] = 0;
    b->rechargeEnd[hotKey] = 0;
    b->never[hotKey] = false;
    if (b->active == hotKey)
        b->active = CHAR_SKILL_HOTKEYS;
}

// Lets the state travel with two skills that change places. Pending uses need no move, as they
// name the skill and copy.
void CharBarSwapHotKeys (unsigned agentId, unsigned hotKey1, unsigned hotKey2) {
    BarState * b = Find(agentId, false);
    if (!b || hotKey1 >= CHAR_SKILL_HOTKEYS || hotKey2 >= CHAR_SKILL_HOTKEYS)
        return;
    // Both bits are read before either is cleared. With hot key 2 disabled the byte is 4; swapping
    // 2 and 5 reads 1 and 0, clears both places and sets bit 5, giving 32.
    const unsigned bit1 = b->disabled >> hotKey1 & 1, bit2 = b->disabled >> hotKey2 & 1;
    b->disabled = (uint8_t)((b->disabled & ~(1u << hotKey1 | 1u << hotKey2)) | bit1 << hotKey2 | bit2 << hotKey1);
    std::swap(b->adrenaline[hotKey1], b->adrenaline[hotKey2]);
    std::swap(b->rechargeEnd[hotKey1], b->rechargeEnd[hotKey2]);
    std::swap(b->never[hotKey1], b->never[hotKey2]);
    // The else matters: as two separate tests, the second would turn the new value straight back.
    if (b->active == hotKey1)
        b->active = hotKey2;
    else if (b->active == hotKey2)
        b->active = hotKey1;
}

// Broadcasts even when the bit already had this value.
bool CharCliSkillSetHotKeyDisabled (unsigned agentId, unsigned hotKey, bool disabled) {
    BarState * b = FindHotKey(agentId, hotKey, "disabled bit");
    if (!b)
        return false;
    b->disabled = (uint8_t)(disabled ? b->disabled | 1u << hotKey : b->disabled & ~(1u << hotKey));
    const uint32_t words[] = { agentId, hotKey, disabled ? 1u : 0u };
    Post(UI_MSG_SKILL_HOTKEY_DISABLED, 3, words);
    return true;
}

bool CharCliSkillIsHotKeyDisabled (unsigned agentId, unsigned hotKey) {
    const BarState * b = Find(agentId, false);
    return b && hotKey < CHAR_SKILL_HOTKEYS && (b->disabled >> hotKey & 1);
}

// Makes one hot key active, or none when given CHAR_SKILL_HOTKEYS, which is why the bound is
// tested with > here. Setting the current one again succeeds silently.
bool CharCliSkillSetActiveHotKey (unsigned agentId, unsigned hotKey) {
    if (hotKey > CHAR_SKILL_HOTKEYS) {
        LogMsg(1, "CharCli: active hot key %u of agent %u refused", hotKey, agentId);
        return false;
    }
    BarState * b = Find(agentId, true);
    if (!b)
        return false;
    const unsigned old = b->active;
    if (old == hotKey)
        return true;
    // Stored before both broadcasts, so a listener to the first already sees the new hot key as
    // active.
    b->active = hotKey;
    // The old hot key is told off before the new one is told on. On a bar of 10, 11, 10, going
    // from hot key 1 to 2 sends skill 11 copy 0 with 0, then skill 10 copy 1 with 1.
    if (old < CHAR_SKILL_HOTKEYS) {
        const Pending p = SkillOf(agentId, old);
        const uint32_t words[] = { agentId, p.skillId, p.copy, 0 };
        Post(UI_MSG_SKILL_ACTIVE, 4, words);
    }
    if (hotKey < CHAR_SKILL_HOTKEYS) {
        const Pending p = SkillOf(agentId, hotKey);
        const uint32_t words[] = { agentId, p.skillId, p.copy, 1 };
        Post(UI_MSG_SKILL_ACTIVE, 4, words);
    }
    return true;
}

bool CharCliSkillIsActiveHotKey (unsigned agentId, unsigned hotKey) {
    const BarState * b = Find(agentId, false);
    return b && hotKey < CHAR_SKILL_HOTKEYS && b->active == hotKey;
}

// Adds or removes a pending use. Adding one already held, or removing one not held, changes
// nothing but is still broadcast and returns true.
bool CharCliSkillSetPending (unsigned agentId, uint32_t skillId, uint32_t copy, bool pending) {
    BarState * b = Find(agentId, true);
    if (!b || !skillId)
        return false;
    unsigned i = 0;
    // Stops at the match, or at pendingCount when there is none; both branches below rely on that.
    while (i < b->pendingCount && (b->pending[i].skillId != skillId || b->pending[i].copy != copy))
        ++i;
    if (pending && i == b->pendingCount) {
        if (b->pendingCount == CHAR_SKILL_PENDING_MAX) {
            LogMsg(2, "CharCli: pending use of skill %u of agent %u refused (%u pending)", skillId, agentId, CHAR_SKILL_PENDING_MAX);
            return false;
        }
        b->pending[b->pendingCount++] = { skillId, copy };
    } else if (!pending && i < b->pendingCount) {
        // The last entry fills the gap: removing entry 0 of three lowers the count to 2 and copies
        // entry 2 to place 0.
        b->pending[i] = b->pending[--b->pendingCount];
    }
    const uint32_t words[] = { agentId, skillId, copy, pending ? 1u : 0u };
    Post(UI_MSG_SKILL_PENDING, 4, words);
    return true;
}

// Compares the skill and copy the hot key holds now, so the answer follows a skill moved to
// another hot key.
bool CharCliSkillIsPending (unsigned agentId, unsigned hotKey) {
    const BarState * b = Find(agentId, false);
    if (!b || hotKey >= CHAR_SKILL_HOTKEYS)
        return false;
    const Pending p = SkillOf(agentId, hotKey);
    // The test of skillId in the loop condition makes an empty hot key answer false.
    for (unsigned i = 0; p.skillId && i < b->pendingCount; ++i)
        if (b->pending[i].skillId == p.skillId && b->pending[i].copy == p.copy)
            return true;
    return false;
}

bool CharCliSkillSetHotKeyAdrenaline (unsigned agentId, unsigned hotKey, uint32_t adrenaline) {
    BarState * b = FindHotKey(agentId, hotKey, "adrenaline");
    if (!b)
        return false;
    b->adrenaline[hotKey] = adrenaline;
    const uint32_t words[] = { agentId };
    // The message names just the agent; listeners read the amounts back.
    Post(UI_MSG_SKILL_ADRENALINE_CHANGED, 1, words);
    return true;
}

uint32_t CharCliSkillGetHotKeyAdrenaline (unsigned agentId, unsigned hotKey) {
    const BarState * b = Find(agentId, false);
    return b && hotKey < CHAR_SKILL_HOTKEYS ? b->adrenaline[hotKey] : 0;
}

// Takes three cases: CHAR_SKILL_RECHARGE_NEVER sets the flag and no end, 0 makes the hot key
// ready, and another value is stored as an end time. The total is passed on to listeners and not
// kept.
bool CharCliSkillSetRecharge (unsigned agentId, unsigned hotKey, uint32_t ms, float totalSeconds) {
    BarState * b = FindHotKey(agentId, hotKey, "recharge");
    if (!b)
        return false;
    b->never[hotKey] = ms == CHAR_SKILL_RECHARGE_NEVER;
    // 0 marks no recharge: an end that wraps to 0 is taken a millisecond on.
    uint32_t end = ms && !b->never[hotKey] ? ExeTimeGetMs() + ms : 0;
    // With the clock at 0xFFFFFF00 and 256 ms the sum wraps to 0 and would read as ready, so it is
    // stored as 1.
    if (ms && !b->never[hotKey] && !end)
        end = 1;
    b->rechargeEnd[hotKey] = end;
    const Pending p = SkillOf(agentId, hotKey);
    // Listeners get seconds: 60000 ms becomes 60. For never they get the constant itself as a
    // float, undivided.
    UiMsgSkillRecharge msg = { agentId, p.skillId, p.copy, b->never[hotKey] ? (float)CHAR_SKILL_RECHARGE_NEVER : ms / 1000.0f, totalSeconds };
    FrameBroadcast(UI_MSG_SKILL_RECHARGE, &msg, nullptr);
    return true;
}

uint32_t CharCliSkillGetRechargeRemaining (unsigned agentId, unsigned hotKey) {
    const BarState * b = Find(agentId, false);
    if (!b || hotKey >= CHAR_SKILL_HOTKEYS)
        return 0;
    // Must come before the next test, because a hot key that never recharges has an end of 0 as
    // well.
    if (b->never[hotKey])
        return CHAR_SKILL_RECHARGE_NEVER;
    if (!b->rechargeEnd[hotKey])
        return 0;
    // The signed difference survives a clock wrap: an end of 0x10 seen at 0xFFFFFFF0 gives 32 ms
    // left. A passed end gives a negative number, returned as 0. This holds for spans below 2^31
    // ms, about 24 days.
    const int32_t left = (int32_t)(b->rechargeEnd[hotKey] - ExeTimeGetMs());
    return left > 0 ? (uint32_t)left : 0;
}

void CharCliGetLastBarRequest (CharBarRequest * request) {
    *request = s_lastRequest;
}

// Frees the slots and restores the defaults without telling listeners.
void CharCliBarStateReset () {
    for (BarState & b : s_bars)
        b = {};
}

// Skill 0 and ids from SKILLS up are refused. A count equal to the one held is not broadcast.
bool CharCliSkillSetOwnedCopies (uint32_t skillId, uint32_t copies) {
    if (!skillId || skillId >= SKILLS) {
        LogMsg(1, "CharCli: owned copies of skill %u refused", skillId);
        return false;
    }
    // Grows to the full size at once with zeros, so the indexing below is in range for an id that
    // passed the check.
    if (s_owned.size() <= skillId)
        s_owned.resize(SKILLS);
    if (s_owned[skillId] != copies) {
        s_owned[skillId] = copies;
        UiMsgSkillInventory changed = { skillId, copies };
        FrameBroadcast(UI_MSG_SKILL_INVENTORY_CHANGED, &changed, nullptr);
    }
    return true;
}

uint32_t CharCliSkillIsKnown (uint32_t skillId) {
    return CharCliSkillGetOwnedCopies(skillId) != 0 ? 1 : 0;
}

// Comparing with the present size gives 0 both for ids out of range and before a first count was
// set.
uint32_t CharCliSkillGetOwnedCopies (uint32_t skillId) {
    return skillId < s_owned.size() ? s_owned[skillId] : 0;
}

void CharCliSkillOwnedReset () {
    s_owned.clear();
}

// Gives the owned skills by ascending id, one per call; the caller starts the cursor at 0. The
// cursor is already past the returned id, so the next call goes on from there, and ids with no
// copies are skipped.
bool CharCliSkillEnum (unsigned * cursor, uint32_t * skillId, uint32_t * copies) {
    while (*cursor < s_owned.size()) {
        const unsigned id = (*cursor)++;
        if (s_owned[id]) {
            *skillId = id;
            *copies = s_owned[id];
            return true;
        }
    }
    return false;
}

namespace {

// Separate from s_lastRequest, so bar requests do not overwrite the answer to a skill offer.
CharSkillOfferAnswer s_offerAnswer;

template <unsigned N>
bool SendOfferAnswer (const uint32_t (&record)[N]) {
    // Keeps the message id and the last word: the skill for a capture, the slot for a placement,
    // and 0 for a cancel, whose record is the id alone. The cast back to signed restores a
    // negative slot.
    s_offerAnswer = { record[0], N > 1 ? (int32_t)record[N - 1] : 0, s_offerAnswer.count + 1 };
    return CharSendRecord(record);
}

} // namespace

bool CharCliSendSkillCapture (uint32_t skillId) {
    const uint32_t record[] = { CHAR_MSG_SKILL_CAPTURE, skillId };
    return SendOfferAnswer(record);
}

bool CharCliSendSkillCaptureCancel () {
    const uint32_t record[] = { CHAR_MSG_SKILL_CAPTURE_CANCEL };
    return SendOfferAnswer(record);
}

// Applies the same condition as MayAct, with the slot named in the log.
bool CharCliSendSkillPlace (int32_t slot) {
    if (!CharCliAgentGetControlled() || (CharCliControlledGetFlags() & CHAR_RECORD_FLAG_BLOCKED)) {
        LogMsg(1, "CharCli: skill placement in slot %d not sent: the character cannot act", slot);
        return false;
    }
    const uint32_t record[] = { CHAR_MSG_SKILL_PLACE, (uint32_t)slot };
    return SendOfferAnswer(record);
}

void CharCliGetLastSkillOfferAnswer (CharSkillOfferAnswer * answer) {
    *answer = s_offerAnswer;
}

// Sends the hot key's index and not its skill, so an empty hot key may be toggled too.
bool CharCliHeroSkillToggle (unsigned agentId, unsigned hotKey) {
    Pending p;
    if (!HeroHotKey(agentId, hotKey, "skill toggle", &p))
        return false;
    const uint32_t record[] = { CHAR_MSG_HERO_SKILL_TOGGLE, agentId, hotKey };
    return Send(record);
}

// Sends the skill and copy found on the hot key. An empty one returns false without a log line,
// since it leaves nothing to name.
bool CharCliHeroSkillUse (unsigned agentId, unsigned hotKey, unsigned targetId) {
    Pending p;
    if (!HeroHotKey(agentId, hotKey, "skill use", &p) || !p.skillId)
        return false;
    const uint32_t record[] = { CHAR_MSG_HERO_SKILL_USE, agentId, p.skillId, p.copy, targetId };
    return Send(record);
}

bool CharCliHeroSkillCancel (unsigned agentId, unsigned hotKey) {
    Pending p;
    if (!HeroHotKey(agentId, hotKey, "skill cancel", &p) || !p.skillId)
        return false;
    const uint32_t record[] = { CHAR_MSG_HERO_SKILL_CANCEL, agentId, p.skillId, p.copy };
    return Send(record);
}

// Passes agent and skill on as given; the result is that of CharSendRecord.
bool CharCliSendReportSkill (unsigned agentId, uint32_t skillId) {
    const uint32_t record[] = { CHAR_MSG_REPORT_SKILL, agentId, skillId };
    return Send(record);
}

bool CharCliSendReportWeaponSet (unsigned agentId, uint32_t weaponId, uint32_t offHandId) {
    const uint32_t record[] = { CHAR_MSG_REPORT_WEAPON_SET, agentId, weaponId, offHandId };
    return Send(record);
}

bool CharCliSendUpkeepCallout (unsigned sourceAgentId, uint32_t buffId) {
    const uint32_t record[] = { CHAR_MSG_UPKEEP_CALLOUT, sourceAgentId, buffId };
    return Send(record);
}

bool CharCliSendEffectCallout (unsigned agentId, uint32_t skillId) {
    const uint32_t record[] = { CHAR_MSG_EFFECT_CALLOUT, agentId, skillId };
    return Send(record);
}

bool CharCliDropUpkeep (uint32_t buffId) {
    if (!MayAct("upkeep drop"))
        return false;
    const uint32_t record[] = { CHAR_MSG_DROP_UPKEEP, buffId };
    return Send(record);
}

bool CharCliSendChangeWeaponSet (unsigned set) {
    if (set >= CHAR_WEAPON_SETS) {
        LogMsg(1, "CharCli: weapon set %u refused", set);
        return false;
    }
    const uint32_t record[] = { CHAR_MSG_CHANGE_WEAPON_SET, set };
    return Send(record);
}

// Needs a controlled agent that holds an item; otherwise it returns false and sends nothing.
bool CharCliReleaseHeldItem () {
    const unsigned agentId = CharCliAgentGetControlled();
    if (!agentId || !CharCliAgentGetHeldItem(agentId))
        return false;
    const uint32_t record[] = { CHAR_MSG_DROP_BUNDLE, agentId };
    return Send(record);
}

// Adds a buff, or replaces the one with the same buffId, its agent included. The limit applies to
// new ids alone, so a held buff can be announced again when the list is full. Both cases broadcast
// the buff as added.
bool CharCliBuffAdd (unsigned agentId, const CharBuff & buff) {
    if (!agentId || !buff.buffId) {
        LogMsg(1, "CharCli: buff %u on agent %u refused", buff.buffId, agentId);
        return false;
    }
    TargetBuff * found = nullptr;
    for (TargetBuff & b : s_buffs)
        if (b.buff.buffId == buff.buffId)
            found = &b;
    if (!found) {
        if (s_buffs.size() == CHAR_BUFFS_MAX) {
            LogMsg(2, "CharCli: buff %u on agent %u refused (%u held)", buff.buffId, agentId, CHAR_BUFFS_MAX);
            return false;
        }
        s_buffs.push_back({ agentId, buff });
    } else {
        *found = { agentId, buff };
    }
    UiMsgCharBuff msg = { agentId, buff };
    FrameBroadcast(UI_MSG_BUFF_ADDED, &msg, nullptr);
    return true;
}

// The id is enough to find the buff, as it is unique over all agents. The new start time is stored
// but not part of the message.
bool CharCliBuffUpdate (uint32_t buffId, uint32_t rank, float duration, uint32_t startMs) {
    for (TargetBuff & b : s_buffs)
        if (b.buff.buffId == buffId) {
            b.buff.rank = rank;
            b.buff.duration = duration;
            b.buff.startMs = startMs;
            UiMsgCharBuffUpdated msg = { buffId, rank, duration };
            FrameBroadcast(UI_MSG_BUFF_UPDATED, &msg, nullptr);
            return true;
        }
    LogMsg(1, "CharCli: update of unknown buff %u ignored", buffId);
    return false;
}

bool CharCliBuffRemove (uint32_t buffId) {
    for (size_t i = 0; i < s_buffs.size(); ++i)
        if (s_buffs[i].buff.buffId == buffId) {
            // Erased before the broadcast, so a listener that walks the buffs no longer meets it.
            // The others keep their order.
            s_buffs.erase(s_buffs.begin() + (ptrdiff_t)i);
            // The id itself travels as the pointer value; listeners must cast it and not follow
            // it.
            FrameBroadcast(UI_MSG_BUFF_REMOVED, reinterpret_cast<void *>((uintptr_t)buffId), nullptr);
            return true;
        }
    LogMsg(1, "CharCli: removal of unknown buff %u ignored", buffId);
    return false;
}

// Unlike CharCliBuffAdd, this refuses an id already held and keeps the first entry.
bool CharCliBuffSourceAdd (unsigned agentId, const CharBuffSource & buff) {
    if (!agentId || !buff.buffId) {
        LogMsg(1, "CharCli: maintained buff %u of agent %u refused", buff.buffId, agentId);
        return false;
    }
    for (const SourceBuff & b : s_sourceBuffs)
        if (b.buff.buffId == buff.buffId) {
            LogMsg(1, "CharCli: maintained buff %u of agent %u known already", buff.buffId, agentId);
            return false;
        }
    if (s_sourceBuffs.size() == CHAR_BUFFS_MAX) {
        LogMsg(2, "CharCli: maintained buff %u refused (%u held)", buff.buffId, CHAR_BUFFS_MAX);
        return false;
    }
    s_sourceBuffs.push_back({ agentId, buff });
    UiMsgCharBuffSource msg = { agentId, buff };
    FrameBroadcast(UI_MSG_BUFF_SOURCE_ADDED, &msg, nullptr);
    return true;
}

// Agent and id must both match; a buff kept up by another agent stays, and the result is false.
bool CharCliBuffSourceRemove (unsigned agentId, uint32_t buffId) {
    for (size_t i = 0; i < s_sourceBuffs.size(); ++i)
        if (s_sourceBuffs[i].agentId == agentId && s_sourceBuffs[i].buff.buffId == buffId) {
            s_sourceBuffs.erase(s_sourceBuffs.begin() + (ptrdiff_t)i);
            UiMsgCharBuffSourceRemoved msg = { agentId, buffId };
            FrameBroadcast(UI_MSG_BUFF_SOURCE_REMOVED, &msg, nullptr);
            return true;
        }
    return false;
}

// Returns the agent's next buff, or null at the end. The cursor counts places in the whole list,
// not the agent's share. The pointer leads into the vector, so adding or removing buffs can
// invalidate it. Removing during a walk also skips: with the cursor at 1, erasing entry 0 moves
// the next buff to place 0, behind the cursor.
const CharBuff * CharCliBuffTargetEnum (unsigned agentId, unsigned * cursor) {
    while (*cursor < s_buffs.size()) {
        const TargetBuff & b = s_buffs[(*cursor)++];
        if (b.agentId == agentId)
            return &b.buff;
    }
    return nullptr;
}

// Walks maintained buffs under the same rules for cursor and pointer as CharCliBuffTargetEnum.
const CharBuffSource * CharCliBuffSourceEnum (unsigned agentId, unsigned * cursor) {
    while (*cursor < s_sourceBuffs.size()) {
        const SourceBuff & b = s_sourceBuffs[(*cursor)++];
        if (b.agentId == agentId)
            return &b.buff;
    }
    return nullptr;
}

// Empties both lists without removal messages; listeners have to refresh by other means.
void CharCliBuffReset () {
    s_buffs.clear();
    s_sourceBuffs.clear();
}

// Takes a slot if the agent has none, and fails when the table is full. Equal values are broadcast
// again.
bool CharCliSetAgentCounter (unsigned agentId, uint32_t value) {
    BarState * b = Find(agentId, true);
    if (!b)
        return false;
    b->counter = value;
    const uint32_t words[] = { agentId, value };
    Post(UI_MSG_AGENT_COUNTER, 2, words);
    return true;
}

uint32_t CharCliGetAgentCounter (unsigned agentId) {
    const BarState * b = Find(agentId, false);
    return b ? b->counter : 0;
}

bool CharCliSetMorale (unsigned agentId, uint32_t morale) {
    BarState * b = Find(agentId, true);
    if (!b)
        return false;
    b->morale = morale;
    const uint32_t words[] = { agentId, morale };
    Post(UI_MSG_AGENT_MORALE, 2, words);
    return true;
}

uint32_t CharCliGetMorale (unsigned agentId) {
    const BarState * b = Find(agentId, false);
    // An agent without a slot counts as neutral, the same value a new slot starts with.
    return b ? b->morale : CHAR_MORALE_NEUTRAL;
}

// Both numbers are stored before the message, which is sent even if neither changed.
void CharCliSetMissionCount (uint32_t done, uint32_t left) {
    s_countDone = done;
    s_countLeft = left;
    const uint32_t words[] = { done, left };
    Post(UI_MSG_MISSION_COUNT, 2, words);
}

uint32_t CharCliGetMissionCountDone () {
    return s_countDone;
}

uint32_t CharCliGetMissionCountLeft () {
    return s_countLeft;
}

// Slots keep their agents and hot-key state. Morale goes back to neutral and not to 0, matching a
// new slot.
void CharCliCountersReset () {
    s_countDone = s_countLeft = 0;
    for (BarState & b : s_bars) {
        b.counter = 0;
        b.morale = CHAR_MORALE_NEUTRAL;
    }
}
