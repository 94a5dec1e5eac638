// The skill bar: eight slots of one agent's bar, each a skill icon told
// the slot's state, used by a click, rearranged by dragging and filled by
// skills dropped from other windows.
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/gmlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/gr/grbuild.h"
#include "engine/text/text.h"
#include "zq/account/cli/accountcli.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charskill.h"
#include "zq/comm/comm.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gmskhelpers.h"
#include "zq/ui/game/gmtipskill.h"

#include <cmath>
#include <limits>

namespace {

// Also the child ids and bit positions used below run from 0 to SLOTS - 1. GmSkillBarGetGrid
// divides it by 1, 2, 4 and 8 columns, so the count has to stay divisible by each of them.
constexpr unsigned SLOTS = CHAR_SKILL_HOTKEYS;
// The style bits a bar hands down to its slots when it creates them; a slot style left out here
// does not reach a slot through the bar.
constexpr uint32_t SLOT_STYLES = SKILL_SLOT_STYLE_ALWAYS_TIP | SKILL_SLOT_STYLE_DECK_BUILDER_BUTTON | SKILL_SLOT_STYLE_USE_ON_CLICK;
// The command of hot key 0; hot key k has command 164 + k, so hot key 3 is looked up as 167.
constexpr uint32_t KEY_COMMAND_SKILL_FIRST = 164;
constexpr uint32_t AGENT_ACTION_REPORT_BAR = 9;
constexpr unsigned CHAT_CHANNEL_NOTICE = 10;
// PlaceSkill puts skill 411 on the bar when this one is dropped, after the linked skill rule and
// so overriding it.
constexpr uint32_t SKILL_PLACED_AS_411 = 3068;

// The skill icon's messages as the slot uses them.
constexpr uint32_t ICON_CAPTURE = GM_CTL_SKILL_IMAGE_MSG_PLAY_CAPTURE;
constexpr uint32_t ICON_AGENT = GM_CTL_SKILL_IMAGE_MSG_SET_AGENT;
constexpr uint32_t ICON_ADRENALINE = GM_CTL_SKILL_IMAGE_MSG_SET_CHARGE;
constexpr uint32_t ICON_ADRENALINE_TIMER = GM_CTL_SKILL_IMAGE_MSG_SET_CHARGE_TIMER;
constexpr uint32_t ICON_DISABLED = GM_CTL_SKILL_IMAGE_MSG_SHOW_MARK_0;
constexpr uint32_t ICON_DARKENED = GM_CTL_SKILL_IMAGE_MSG_SET_DESATURATED;
constexpr uint32_t ICON_NOT_ALLOWED = GM_CTL_SKILL_IMAGE_MSG_SET_UNAVAILABLE;
constexpr uint32_t ICON_KEY = GM_CTL_SKILL_IMAGE_MSG_SET_HOT_KEY;
constexpr uint32_t ICON_HIGHLIGHT = GM_CTL_SKILL_IMAGE_MSG_SET_HOVER;
constexpr uint32_t ICON_PENDING = GM_CTL_SKILL_IMAGE_MSG_SHOW_GLOW;
constexpr uint32_t ICON_ACTIVE = GM_CTL_SKILL_IMAGE_MSG_SHOW_MARK_10;
constexpr uint32_t ICON_RECHARGE = GM_CTL_SKILL_IMAGE_MSG_SET_RECHARGE_CLOCK;
constexpr uint32_t ICON_DROP_TARGET = GM_CTL_SKILL_IMAGE_MSG_SET_SELECTED;
constexpr uint32_t ICON_USABLE = GM_CTL_SKILL_IMAGE_MSG_SET_HIGHLIGHT;
constexpr uint32_t ICON_SKILL = GM_CTL_SKILL_IMAGE_MSG_SET_SKILL;

// One row serves two users: BarBackground takes the file, outsets and mirror bits, and ApplyMode
// takes anchor, align and offset for the slot's tooltip. Both index the table by type first, then
// edge.
struct ArtRow {
    uint32_t fileId;
    float outset[4]; // x0, y0, x1, y1
    uint32_t mirror; // 1 swaps x0 and x1, 2 swaps y0 and y1
    uint32_t anchor, align;
    MathVec2 offset;
};
// By type (game map, outpost) and edge (bottom, left, right, top).
const ArtRow s_art[SKILL_BAR_MODE_TYPES][SKILL_BAR_MODE_EDGES] = {
    {
        { SKILL_BAR_ART_GAME, { 16, 11, 16, 7 }, 0, 0xa, 0x3, { 0, 18 } },
        { SKILL_BAR_ART_GAME_SIDE, { 11, 16, 7, 16 }, 0, 0xc, 0xa, { 18, 0 } },
        { SKILL_BAR_ART_GAME_SIDE, { 7, 16, 11, 16 }, 1, 0xa, 0xc, { -18, 0 } },
        { SKILL_BAR_ART_GAME, { 16, 7, 16, 11 }, 2, 0x3, 0xa, { 0, -18 } },
    },
    {
        { SKILL_BAR_ART_OUTPOST, { 16, 11, 16, 7 }, 0, 0xa, 0x3, { 0, 18 } },
        { SKILL_BAR_ART_OUTPOST_SIDE, { 11, 16, 7, 16 }, 0, 0xc, 0xa, { 18, 0 } },
        { SKILL_BAR_ART_OUTPOST_SIDE, { 7, 16, 11, 16 }, 1, 0xa, 0xc, { -18, 0 } },
        { SKILL_BAR_ART_OUTPOST, { 16, 7, 16, 11 }, 2, 0x3, 0xa, { 0, -18 } },
    },
};

// The agent is kept here only to tell a change from a repeat; the slots hold their own copy. The
// mode fields index s_art, so they must be in range before use.
struct Bar {
    FrameId frame;
    unsigned agentId;
    uint32_t m_modeEdge;
    uint32_t m_modeType;
};

// The skill id and copy number are a cache of what the character client holds, with skill 0 for an
// empty slot. CheckState brings it back in step, so handlers call that before they trust the
// cache.
struct Slot {
    FrameId frame;
    unsigned m_agentId;
    unsigned hotKey;
    bool darkened;
    // Non-zero exactly while darkened is true; Darken creates and destroys the child on the
    // change.
    FrameId darkener;
    uint32_t m_skillId;
    uint32_t m_skillCopy;
    uint32_t m_modeEdge;
    uint32_t m_modeType;
};

// Packs the number into the message pointer itself. The receiver reads it back by casting, so such
// a message must never be dereferenced.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

bool InGameMap () {
    return MissionCliGetMap() == MISSION_MAP_GAME;
}

FrameId Icon (const Slot & s) {
    return FrameGetChild(s.frame, SKILL_SLOT_CHILD_ICON);
}

// Does nothing while the slot has no icon child, so callers need not test for one.
void ToIcon (const Slot & s, uint32_t msgId, void * msg) {
    if (const FrameId icon = Icon(s))
        FrameSendMessage(icon, msgId, msg, nullptr);
}

// The slot's cache against the character client: the client's broadcasts
// may come in any order, so a difference is taken from the client, logged.
void CheckState (Slot & s) {
    // The zeros stand for an empty slot and remain when there is no agent, so a slot whose agent
    // was taken away compares as empty.
    uint32_t skill = 0, copy = 0;
    if (s.m_agentId)
        CharCliSkillGetHotKeyState(s.m_agentId, s.hotKey, &skill, &copy);
    if (skill == s.m_skillId && copy == s.m_skillCopy)
        return;
    LogMsg(1, "SkillBar: hot key %u of agent %u showed skill %u copy %u, the character has %u copy %u", s.hotKey, s.m_agentId, s.m_skillId, s.m_skillCopy, skill, copy);
    s.m_skillId = skill;
    s.m_skillCopy = copy;
    // Only the skill itself is sent again here. Recharge, adrenaline and the marks are left to the
    // caller, as Refresh does after this call.
    ToIcon(s, ICON_SKILL, Word(skill));
}

// Agent 0 means no agent and is answered without a lookup.
bool IsHero (unsigned agentId) {
    return agentId && CharCliHeroFind(agentId) != nullptr;
}

void SendAdrenaline (const Slot & s) {
    // Adrenaline is shown only on a game map and for a filled slot; otherwise the icon gets null
    // in place of a charge, which also replaces one sent earlier.
    if (s.m_skillId && InGameMap()) {
        GmCtlSkillImageCharge charge = { CharCliSkillGetHotKeyAdrenaline(s.m_agentId, s.hotKey), ConstSkillGetData(s.m_skillId).Adrenaline() };
        ToIcon(s, ICON_ADRENALINE, &charge);
    } else {
        ToIcon(s, ICON_ADRENALINE, nullptr);
    }
}

void SetTooltip (const Slot & s) {
    // An empty slot has no tooltip. The always-tip style outranks the player's preference, which
    // is therefore read only for slots without that style.
    const bool hidden = !s.m_skillId || (!FrameTestStyles(s.frame, SKILL_SLOT_STYLE_ALWAYS_TIP) && PrefGetFlag(SKILL_SLOT_PREF_NO_TIPS));
    if (hidden) {
        FrameClearTooltip(s.frame);
        return;
    }
    uint32_t flags = 0;
    // The hint names the opposite of the present state: a disabled hero skill offers to enable it,
    // an enabled one to disable it. This depends on the disabled flag, so SetTooltip has to run
    // again when that flag changes.
    if (IsHero(s.m_agentId))
        flags = CharCliSkillIsHotKeyDisabled(s.m_agentId, s.hotKey) ? TipSkillMsgCreate::FLAG_SHOW_ENABLE_AI_HINT : TipSkillMsgCreate::FLAG_SHOW_DISABLE_AI_HINT;
    const TipSkillMsgCreate tip = { s.m_skillId, flags, TIP_SKILL_POWER_AGENT, s.m_agentId, 0 };
    FrameSetTooltip(s.frame, 0, GmTipSkillProc, &tip, sizeof(tip));
}

void Refresh (Slot & s) {
    // Must come first, since every query and message below depends on the cached skill id.
    CheckState(s);
    ToIcon(s, ICON_SKILL, Word(s.m_skillId));
    SendAdrenaline(s);
    // For an empty slot the marks are sent as 0 instead of being skipped, so that those of the
    // previous skill do not stay on the icon.
    const bool skill = s.m_skillId != 0;
    ToIcon(s, ICON_DISABLED, Word(skill && CharCliSkillIsHotKeyDisabled(s.m_agentId, s.hotKey)));
    ToIcon(s, ICON_PENDING, Word(skill && CharCliSkillIsPending(s.m_agentId, s.hotKey)));
    ToIcon(s, ICON_ACTIVE, Word(skill && CharCliSkillIsActiveHotKey(s.m_agentId, s.hotKey)));
    GmCtlSkillImageTimes times = { 0, 0 };
    const uint32_t ms = skill ? CharCliSkillGetRechargeRemaining(s.m_agentId, s.hotKey) : 0;
    // A skill that will not recharge gets infinite remaining and total times. The test has to
    // precede the plain non-zero one, which would turn the marker into seconds.
    if (ms == CHAR_SKILL_RECHARGE_NEVER) {
        times = { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity() };
    } else if (ms) {
        const float r = ms / 1000.0f;
        const uint32_t recharge = ConstSkillGetData(s.m_skillId).Recharge();
        // The total is never less than the remaining time, which may exceed the table's value.
        // With a table recharge of 10, 4000 ms left gives { 4, 10 } and 12000 ms left gives { 12,
        // 12 }. A skill without a table recharge uses the remaining time for both.
        times = { r, recharge == SKILL_RECHARGE_NONE ? r : std::fmax((float)recharge, r) };
    }
    ToIcon(s, ICON_RECHARGE, &times);
    ToIcon(s, ICON_NOT_ALLOWED, Word(!GmSkillIsUsable(s.m_skillId)));
    // Set for a filled slot on a game map with the use style, the conditions under which Click
    // uses the skill instead of dragging it.
    ToIcon(s, ICON_USABLE, Word(FrameTestStyles(s.frame, SKILL_SLOT_STYLE_USE_ON_CLICK) && skill && InGameMap()));
    SetTooltip(s);
}

// Only the controlled character's slots carry a key label; other agents' slots and those without
// the use style are sent GM_CTL_SKILL_IMAGE_NO_KEY, which clears an older label.
void KeyLabel (const Slot & s) {
    uint32_t key = GM_CTL_SKILL_IMAGE_NO_KEY;
    if (FrameTestStyles(s.frame, SKILL_SLOT_STYLE_USE_ON_CLICK) && s.m_agentId && s.m_agentId == CharCliAgentGetControlled()) {
        uint32_t table[FRAME_KEY_REMAP_COUNT];
        FrameGetKeyRemap(FRAME_KEY_REMAP_COUNT, table);
        // The table is indexed by key and holds commands, so the search runs backwards from
        // command to key. For hot key 2 it looks for 166, and the lowest key bound to it is the
        // one shown.
        for (uint32_t i = 0; i < FRAME_KEY_REMAP_COUNT; ++i)
            if (table[i] == KEY_COMMAND_SKILL_FIRST + s.hotKey) {
                key = i;
                break;
            }
    }
    ToIcon(s, ICON_KEY, Word(key));
}

// Darkens a deck builder button while some agent's deck is being built; agent 0 means none, and
// lifts it.
void Darken (Slot & s, unsigned deckBuilderAgent) {
    const bool darkened = FrameTestStyles(s.frame, SKILL_SLOT_STYLE_DECK_BUILDER_BUTTON) && deckBuilderAgent;
    // Keeps creation and destruction of the darkener paired: a repeated message would otherwise
    // trip one of the asserts below.
    if (darkened == s.darkened)
        return;
    s.darkened = darkened;
    ToIcon(s, ICON_DARKENED, Word(darkened));
    if (darkened) {
        ASSERT(!s.darkener && "!darkenerFrameId");
        s.darkener = FrameCreate(s.frame, 0x80, SKILL_SLOT_CHILD_DARKENER, CtlImgProc, nullptr, nullptr);
        FrameSetLayer(s.darkener, 2);
        FrameSetMouseFlags(s.darkener, 0, 0xffffffff);
        const uint32_t color = SKILL_SLOT_DARKENER_COLOR;
        CtlImgImage image = {};
        image.material = GrMaterialCreateSolidEx(&color, 0x3e0, 0);
        image.texDims = { 1, 1 };
        image.texPos = { 0, 0 };
        image.size = { 1, 1 };
        FrameSendMessage(s.darkener, CTL_IMG_MSG_SET_IMAGE, &image, nullptr);
        // The material has to stay open until the image message above has been sent; this gives up
        // the handle created here.
        HandleCloseSafe(image.material);
    } else {
        ASSERT(s.darkener && "darkenerFrameId");
        FrameDestroy(s.darkener);
        s.darkener = 0;
    }
}

void ApplyMode (Slot & s, const GmSkillSlotMode & mode) {
    // Both numbers index s_art, so a mode out of range is refused before it can be stored. A new
    // slot starts with such values on purpose, which makes its first valid mode differ and take
    // effect.
    if (mode.modeEdge >= SKILL_BAR_MODE_EDGES || mode.modeType >= SKILL_BAR_MODE_TYPES) {
        LogMsg(2, "SkillBar: mode %u, %u refused", mode.modeEdge, mode.modeType);
        return;
    }
    if (mode.modeEdge == s.m_modeEdge && mode.modeType == s.m_modeType)
        return;
    s.m_modeEdge = mode.modeEdge;
    s.m_modeType = mode.modeType;
    const ArtRow & row = s_art[s.m_modeType][s.m_modeEdge];
    // The tooltip is placed according to the edge the bar lies at, so a bar moved to another edge
    // needs this again for each slot.
    FrameSetTooltipPlacement(s.frame, row.anchor, row.align, row.offset);
}

void SetAgent (Slot & s, unsigned agentId) {
    if (agentId == s.m_agentId)
        return;
    s.m_agentId = agentId;
    ToIcon(s, ICON_AGENT, Word(agentId));
    // The cache is loaded straight from the client before Refresh, so that its CheckState finds no
    // difference and the ordinary change of agent is not logged as one.
    s.m_skillId = s.m_skillCopy = 0;
    if (agentId)
        CharCliSkillGetHotKeyState(agentId, s.hotKey, &s.m_skillId, &s.m_skillCopy);
    Refresh(s);
    KeyLabel(s);
    // A slot may get its agent while the deck builder is already open, after the message
    // announcing it. The query catches up with that; the zero stands if nobody answers.
    uint32_t deckAgent = 0;
    FrameBroadcast(UI_MSG_DECK_BUILDER_AGENT_QUERY, &deckAgent, nullptr);
    Darken(s, deckAgent);
}

// Places the skill s dragged from elsewhere on hot key `hotKey` of the
// agent's bar. Refusals of the server's data are logged.
void PlaceSkill (unsigned agentId, unsigned hotKey, uint32_t currentSkill, uint32_t source) {
    if (!source || source >= SKILLS || source == currentSkill || hotKey >= SLOTS) {
        LogMsg(1, "SkillBar: skill %u not placed on hot key %u", source, hotKey);
        return;
    }
    const SkillData & row = ConstSkillGetData(source);
    // From here on the id put on the bar may differ from the dragged one: a skill whose flag says
    // so is replaced by its linked skill if that id is inside the table. The row remains that of
    // the dragged skill and still supplies profession and elite state.
    uint32_t placed = (row.Flags() & SKILLFLAG_LINKED_STANDS_IN) && row.Linked() < SKILLS ? row.Linked() : source;
    if (source == SKILL_PLACED_AS_411)
        placed = 411;
    // How many copies of the skill this agent may have on the bar at once. For the controlled
    // character the rules below are applied in turn, a later one overriding the earlier.
    uint32_t copies = 0;
    if (agentId == CharCliAgentGetControlled()) {
        copies = CharCliSkillGetOwnedCopies(placed);
        const unsigned mission = MissionCliGetMissionId();
        const uint32_t seed = PrefGetValue(GM_SKILL_PREF_SEALED_SEED);
        // In a sealed deck mission with a seed set, ownership no longer counts. The deck is asked
        // under the skill's own profession and then under profession 0; a hit in either allows one
        // copy.
        if (ConstMissionIsSealedDeck(mission) && seed) {
            const bool elite = row.IsElite();
            copies = ConstSealedDeckHas(placed, seed, row.Profession(), elite) || ConstSealedDeckHas(placed, seed, 0, elite) ? 1 : 0;
        }
        // Tested last, so that such a mission allows one copy even if the character owns none or
        // the sealed deck lacks the skill.
        if (ConstMissionAllSkillsUsable(mission))
            copies = 1;
    } else if (IsHero(agentId)) {
        // Heroes draw on the skills unlocked for the account and are limited to one copy of each.
        const AccountUnlockedSkills * unlocked = AccountCliGetUnlockedSkills();
        if (!unlocked || !unlocked->Has(placed)) {
            LogMsg(1, "SkillBar: skill %u is not unlocked for hero agent %u", placed, agentId);
            return;
        }
        copies = 1;
    } else {
        LogMsg(1, "SkillBar: agent %u is neither the character nor a hero: skill %u not placed", agentId, placed);
        return;
    }
    if (!copies)
        return;

    // A snapshot of the bar before any change. The conflict search and the names of removed skills
    // depend on it, since the client's state is altered below.
    uint32_t bar[SLOTS] = {};
    uint32_t used = 0;
    unsigned copyZero = SLOTS;
    // Running downwards leaves copyZero at the lowest hot key that holds copy 0. Copy numbers of
    // 32 and more are skipped because the mask has no bit for them.
    for (unsigned k = SLOTS; k-- > 0;) {
        uint32_t skill, copy;
        CharCliSkillGetHotKeyState(agentId, k, &skill, &copy);
        bar[k] = skill;
        if (skill == placed && copy < 32) {
            used |= 1u << copy;
            if (copy == 0)
                copyZero = k;
        }
    }
    // Finds the lowest copy number not yet on the bar. With copies 0 and 2 present the mask is
    // binary 101 and free becomes 1; with 0 and 1 present it becomes 2, which is too many for an
    // owner of two.
    uint32_t free = 0;
    while (free < 32 && (used >> free & 1))
        ++free;
    // Every copy is on the bar (or more than the character owns, as the
    // server told): copy 0 moves here.
    if (free >= copies) {
        if (copyZero == SLOTS) {
            LogMsg(1, "SkillBar: skill %u of agent %u has no copy 0 on the bar", placed, agentId);
            return;
        }
        // Clearing comes before setting because copyZero can be hotKey itself, when a skill is
        // dropped on the linked skill that stands in for it. The other order would then leave the
        // slot empty.
        CharCliSkillSetHotKey(agentId, copyZero, 0, 0);
        CharCliSkillSetHotKey(agentId, hotKey, placed, 0);
        return;
    }
    // Bit k of the result marks hot key k as unable to stay beside the new skill: binary 100100
    // clears hot keys 2 and 5 before the skill is placed.
    const uint32_t conflicts = ConstSkillGetBarConflicts(source, hotKey, bar);
    for (unsigned k = 0; k < SLOTS; ++k) {
        if (!(conflicts >> k & 1))
            continue;
        const uint32_t removed = bar[k];
        CharCliSkillSetHotKey(agentId, k, 0, 0);
        // The hot key is already cleared at this point; only the table lookup for the notice has
        // to be avoided for an id out of range.
        if (removed >= SKILLS) {
            LogMsg(1, "SkillBar: removed skill %u of hot key %u is past the table", removed, k);
            continue;
        }
        // The player is told in chat only about removed skills with this flag; others go without
        // notice.
        if (ConstSkillGetData(removed).Flags() & SKILLFLAG_LIMITED)
            CommCliPostCodedText(CHAT_CHANNEL_NOTICE, TextEncodeFormat(SKILL_SLOT_TEXT_REMOVED, TEXT_PARAM_CODED_FIRST, TextEncode(ConstSkillGetData(removed).NameText()), 0));
    }
    // The copy number goes along with the skill, since pending, active and recharge messages name
    // the copy they mean.
    CharCliSkillSetHotKey(agentId, hotKey, placed, free);
}

// Decides what a press means, the first matching case winning: toggle a hero's skill, report the
// bar, open the deck builder, use the skill, and at last begin a drag. Moving a case changes which
// one wins when several apply.
void Click (Slot & s, const FrameMsgMouse & m) {
    if (m.button != 0)
        return;
    CheckState(s);
    if (IsHero(s.m_agentId) && s.m_skillId) {
        // Other windows answer this broadcast; without an answer it stays 0 and the click goes on
        // to the cases below. Only the exact answer 1 turns it into a toggle.
        uint32_t suppressed = 0;
        FrameBroadcast(UI_MSG_ACTIONS_SUPPRESSED_QUERY, &suppressed, nullptr);
        if (suppressed == 1) {
            CharCliHeroSkillToggle(s.m_agentId, s.hotKey);
            return;
        }
    }
    if (GmIsReportKeyDown() && MissionCliGetMap() == MISSION_MAP_OUTPOST) {
        CharCliSendAgentAction(AGENT_ACTION_REPORT_BAR, s.m_agentId);
        return;
    }
    if (FrameTestStyles(s.frame, SKILL_SLOT_STYLE_DECK_BUILDER_BUTTON)) {
        FrameBroadcast(UI_MSG_DECK_BUILDER_OPEN, Word(s.m_agentId), nullptr);
        return;
    }
    if (FrameTestStyles(s.frame, SKILL_SLOT_STYLE_USE_ON_CLICK)) {
        if (!s.m_skillId)
            return;
        // Only on a game map does the use style consume the press. Elsewhere control falls through
        // to the drag, so the same slot can be rearranged there.
        if (InGameMap()) {
            if (IsHero(s.m_agentId)) {
                // A second click on a hero's active skill calls it off; otherwise the hero uses it
                // on the player's current target.
                if (CharCliSkillIsActiveHotKey(s.m_agentId, s.hotKey))
                    CharCliHeroSkillCancel(s.m_agentId, s.hotKey);
                else
                    CharCliHeroSkillUse(s.m_agentId, s.hotKey, AvGetTarget());
            } else {
                (void)GmSkillUseHotKey(s.m_agentId, s.hotKey);
            }
            return;
        }
    }
    if (!s.m_skillId || !s.m_agentId)
        return;
    MathVec2 pos, size;
    // The drag image takes the icon's size, or the slot's if there is no icon, and is held at its
    // centre: a 60 by 60 icon is gripped at 30, 30.
    FrameGetRects(Icon(s) ? Icon(s) : s.frame, &pos, &size, nullptr, nullptr);
    const FrameId drag = FrameDragBegin(0, GmCtlSkillImageProc, nullptr, size, { size.x / 2, size.y / 2 });
    if (FrameIsValid(drag))
        FrameSendMessage(drag, ICON_SKILL, Word(s.m_skillId), nullptr);
    // Names the skill as well as its hot key, so that Drop can tell whether the source slot still
    // holds what was picked up.
    const GmSkillDrag record = { s.m_skillId, s.m_agentId, s.hotKey };
    FrameMouseOpBegin(s.frame, m.button, 0, MOUSE_OP_DRAG_SKILL, &record, sizeof(record));
}

// The data pointer is read as a skill record only if the operation code matches; other drags carry
// other data and give null here.
const GmSkillDrag * DragRecord (const FrameMsgDrag * d) {
    return d && d->code == MOUSE_OP_DRAG_SKILL ? static_cast<const GmSkillDrag *>(d->data) : nullptr;
}

void DragFeedback (Slot & s, const FrameMsgDrag & d) {
    if (d.code != MOUSE_OP_DRAG_SKILL)
        return;
    wchar_t path[FILE_ID_PATH_CHARS];
    // In this message, as in DragEnd, accept holds the drop target's answer itself, cast to a
    // pointer. In FRAME_MSG_DRAG_OVER it is the address the answer is written to, so the two must
    // not be handled alike.
    if ((uintptr_t)d.accept) {
        FileMakeIdPath(SKILL_SLOT_CURSOR_ACCEPT, path);
        FrameSetCursorImage(s.frame, path, { 0, 0 });
    } else {
        FileMakeIdPath(SKILL_SLOT_CURSOR_REFUSE, path);
        FrameSetCursorImage(s.frame, path, { 0, 0 });
        FileMakeIdPath(SKILL_SLOT_CURSOR_REFUSE_FILE, path);
        FrameSetCursorFile(s.frame, path);
    }
}

void DragEnd (Slot & s, const FrameMsgDrag & d) {
    if (d.code != MOUSE_OP_DRAG_SKILL)
        return;
    // Runs on the slot where the drag began. The answer to leave empties it; a move within the bar
    // needs nothing here, because the target's Drop has already swapped the two hot keys.
    if ((uintptr_t)d.accept == GM_DROP_ANSWER_LEAVE && s.m_agentId)
        CharCliSkillSetHotKey(s.m_agentId, s.hotKey, 0, 0);
    FrameClearCursor(s.frame);
    FrameDragEnd();
}

// A slot takes skills for its own agent only, and not the one it already shows. On a map other
// than an outpost the skill must come from a hot key, so there the bar can be rearranged but not
// filled from other windows.
bool Accepts (Slot & s, const GmSkillDrag & r) {
    CheckState(s);
    return s.m_agentId && r.agentId == s.m_agentId && r.skillId != s.m_skillId && (MissionCliGetMap() == MISSION_MAP_OUTPOST || r.hotKeyIndex != GM_SKILL_DRAG_ELSEWHERE);
}

void Drop (Slot & s, const GmSkillDrag & r) {
    CheckState(s);
    if (!s.m_agentId || !r.skillId || !r.agentId || r.hotKeyIndex > GM_SKILL_DRAG_ELSEWHERE || r.agentId != s.m_agentId) {
        LogMsg(1, "SkillBar: drop of skill %u from hot key %u of agent %u refused", r.skillId, r.hotKeyIndex, r.agentId);
    } else if (r.hotKeyIndex == GM_SKILL_DRAG_ELSEWHERE) {
        PlaceSkill(s.m_agentId, s.hotKey, s.m_skillId, r.skillId);
    } else {
        // The source hot key is read again because the bar can change while the mouse is down. The
        // swap happens only if it still holds the dragged skill and is not this very slot.
        uint32_t skill, copy;
        CharCliSkillGetHotKeyState(s.m_agentId, r.hotKeyIndex, &skill, &copy);
        if (skill == r.skillId && r.hotKeyIndex != s.hotKey)
            CharCliSkillSwapHotKeys(s.m_agentId, r.hotKeyIndex, s.hotKey);
    }
    // Reached by refused drops too, so the mark set while dragging over the slot does not stay
    // behind.
    ToIcon(s, ICON_DROP_TARGET, Word(0));
}

void CreateSlot (const FrameMsgHdr & hdr, unsigned hotKey) {
    const FrameId frame = hdr.frameId;
    // The slot starts without an agent, and with a mode past both ranges so that the first
    // SKILL_SLOT_MSG_SET_MODE is not taken for a repeat.
    Slot * s = new Slot{ frame, 0, hotKey, false, 0, 0, 0, SKILL_BAR_MODE_EDGES, SKILL_BAR_MODE_TYPES };
    *hdr.param = s;
    const FrameId icon = FrameCreate(frame, 0x2080, SKILL_SLOT_CHILD_ICON, GmCtlSkillImageProc, nullptr, nullptr);
    FrameSetLayer(icon, 0);
    FrameSetMouseFlags(icon, 0, 0xffffffff);
    // Needs the icon child created above. With no agent set yet this shows an empty slot; SetAgent
    // fills it later.
    Refresh(*s);
    KeyLabel(*s);
    FrameSetMouseFlags(frame, FRAME_MOUSE_DROP, 0);
    FrameSubscribe(frame, FRAME_MSG_KEY_REMAP);
    if (FrameTestStyles(frame, SKILL_SLOT_STYLE_DECK_BUILDER_BUTTON))
        FrameSubscribe(frame, FRAME_MSG_MOUSE_FRAME);
    // Subscribes to a whole run of message ids and so relies on their order: a message numbered
    // between these two is received too, and one moved out of the run is lost unless subscribed on
    // its own.
    for (uint32_t id = UI_MSG_SKILL_ADRENALINE_TIMER; id <= UI_MSG_SKILL_BAR_CHANGED; ++id)
        FrameSubscribe(frame, id);
    FrameSubscribe(frame, UI_MSG_PREF_FLAG_CHANGED);
    FrameSubscribe(frame, UI_MSG_DECK_BUILDER_AGENT);
    FrameSubscribe(frame, UI_MSG_HINT_TARGET);
}

Slot * SlotOf (const FrameMsgHdr & hdr) {
    return GmInstanceOf<Slot>(hdr);
}

// UI messages of a slot; false when the message is not one of them.
bool SlotMessage (Slot & s, uint32_t msgId, void * msg) {
    // Most messages below are arrays of words that begin with the agent id. They are broadcast to
    // the slots of every bar, so each case first checks whether its own agent is meant.
    const auto * w = static_cast<const uint32_t *>(msg);
    switch (msgId) {
        case UI_MSG_SKILL_ADRENALINE_TIMER:
            if (w && w[0] == s.m_agentId) {
                CheckState(s);
                // The words after the agent id are passed on to the icon as they are.
                ToIcon(s, ICON_ADRENALINE_TIMER, const_cast<uint32_t *>(w + 1));
            }
            return true;
        case UI_MSG_SKILL_ADRENALINE_CHANGED:
            if (w && w[0] == s.m_agentId) {
                CheckState(s);
                SendAdrenaline(s);
            }
            return true;
        case UI_MSG_SKILL_HOTKEY_DISABLED:
            if (w && w[0] == s.m_agentId && w[1] == s.hotKey) {
                CheckState(s);
                // The third word is the new disabled state. An empty slot is sent 0 whatever it
                // says, and the tooltip follows because its hint for heroes depends on that state.
                ToIcon(s, ICON_DISABLED, Word(w[2] != 0 && s.m_skillId));
                SetTooltip(s);
            }
            return true;
        case UI_MSG_SKILL_PENDING:
        case UI_MSG_SKILL_ACTIVE:
            if (w && w[0] == s.m_agentId) {
                CheckState(s);
                // The words are agent, skill, copy and state. The copy has to match as well, since
                // a bar can hold the same skill more than once and only one of them is meant.
                if (s.m_skillId && w[1] == s.m_skillId && w[2] == s.m_skillCopy)
                    ToIcon(s, msgId == UI_MSG_SKILL_PENDING ? ICON_PENDING : ICON_ACTIVE, Word(w[3] != 0));
            }
            return true;
        case UI_MSG_SKILL_RECHARGE:
            if (const auto * r = static_cast<const UiMsgSkillRecharge *>(msg); r && r->agentId == s.m_agentId) {
                CheckState(s);
                // Compared by skill and copy like the marks above; the two times go to the icon
                // unconverted.
                if (s.m_skillId && r->skillId == s.m_skillId && r->copy == s.m_skillCopy) {
                    GmCtlSkillImageTimes times = { r->remaining, r->total };
                    ToIcon(s, ICON_RECHARGE, &times);
                }
            }
            return true;
        case UI_MSG_SKILL_BAR_CHANGED:
            if (w && w[0] == s.m_agentId) {
                // CheckState is not called here, because a difference is what this message
                // announces. It would overwrite the cache and log the change, and the comparison
                // below would no longer see a new skill.
                uint32_t skill, copy;
                CharCliSkillGetHotKeyState(s.m_agentId, s.hotKey, &skill, &copy);
                // Plays only for a skill newly arrived on a game map; a slot that was emptied or
                // kept its skill stays quiet.
                if (skill && skill != s.m_skillId && InGameMap())
                    ToIcon(s, ICON_CAPTURE, nullptr);
                s.m_skillId = skill;
                s.m_skillCopy = copy;
                Refresh(s);
            }
            return true;
        case UI_MSG_PREF_FLAG_CHANGED:
            if (const auto * p = static_cast<const PrefMsgChanged *>(msg); p && p->id == SKILL_SLOT_PREF_NO_TIPS)
                SetTooltip(s);
            return true;
        case UI_MSG_DECK_BUILDER_AGENT:
            // The message is the agent id itself, not a pointer; 0 takes the darkening away.
            Darken(s, (unsigned)(uintptr_t)msg);
            return true;
        case UI_MSG_HINT_TARGET:
            // The message is a target number, not a pointer. Slots of heroes have the same hot key
            // numbers, so the agent test keeps the hint to the controlled character's bar.
            if ((uint32_t)(uintptr_t)msg == s.hotKey + GM_HINT_TARGET_SKILL_SLOT_FIRST && s.m_agentId && s.m_agentId == CharCliAgentGetControlled())
                ToIcon(s, ICON_CAPTURE, nullptr);
            return true;
        // Lets GmSkillSlotProc go on to its own switch with the message.
        default:
            return false;
    }
}

Bar * BarOf (const FrameMsgHdr & hdr) {
    return GmInstanceOf<Bar>(hdr);
}

// The slots are the children with ids 0 to SLOTS - 1, equal to their hot keys. The same message
// pointer goes to each, so it must stay valid for the whole loop.
void ToSlots (const Bar & b, uint32_t msgId, void * msg) {
    for (unsigned k = 0; k < SLOTS; ++k)
        if (const FrameId slot = FrameGetChild(b.frame, (int32_t)k))
            FrameSendMessage(slot, msgId, msg, nullptr);
}

void CreateBar (const FrameMsgHdr & hdr) {
    ASSERT(!*hdr.param && "!*hdr.param");
    const FrameId frame = hdr.frameId;
    Bar * b = new Bar{ frame, 0, SKILL_BAR_MODE_EDGES, SKILL_BAR_MODE_TYPES };
    *hdr.param = b;
    const uint32_t styles = FrameTestStyles(frame, SLOT_STYLES);
    // Each slot learns its hot key from the creation parameter, which GmSkillSlotProc reads back
    // as a number.
    for (unsigned k = 0; k < SLOTS; ++k)
        FrameCreate(frame, styles, (int32_t)k, GmSkillSlotProc, Word(k), nullptr);
    // The type is the first index of s_art: row 1 for an outpost, row 0 for any other map. The
    // edge starts at 0, the bottom, until a rectangle change tells where the bar lies.
    b->m_modeType = MissionCliGetMap() == MISSION_MAP_OUTPOST ? 1 : 0;
    b->m_modeEdge = 0;
    GmSkillSlotMode mode = { b->m_modeEdge, b->m_modeType };
    // Sent only after the slots exist, since ToSlots passes over missing children.
    ToSlots(*b, SKILL_SLOT_MSG_SET_MODE, &mode);
    FrameInvalidate(frame);
}

void BarBackground (const Bar & b, const FrameMsgUpdateContent & u) {
    if (!FrameTestStyles(b.frame, SKILL_BAR_STYLE_ART) || !(u.invalidLayers & 1))
        return;
    if (b.m_modeEdge >= SKILL_BAR_MODE_EDGES || b.m_modeType >= SKILL_BAR_MODE_TYPES)
        return;
    const ArtRow & row = s_art[b.m_modeType][b.m_modeEdge];
    // The frame art reaches beyond the bar by the row's outsets. For a bar from 0, 0 to 400, 50 at
    // the bottom edge, { 16, 11, 16, 7 } gives -16, -11 to 416, 57.
    MathRect r = { u.rect.x0 - row.outset[0], u.rect.y0 - row.outset[1], u.rect.x1 + row.outset[2], u.rect.y1 + row.outset[3] };
    // Exchanging two opposite sides turns the rectangle inside out, which draws the art mirrored;
    // the right and top edges thus share the files of the left and bottom ones.
    if (row.mirror & 1)
        std::swap(r.x0, r.x1);
    if (row.mirror & 2)
        std::swap(r.y0, r.y1);
    FrameAddArtGridContentThirds(b.frame, r, UiArtPath(row.fileId).chars, { 64, 64 }, 7, 26, 0, nullptr);
}

// Picks the edge from the bar's shape and the half of the parent its centre lies in. A bar 50 wide
// and 400 high at x 740 in a parent 800 wide has its centre at 765, past 400, and gets edge 2, the
// right. A square bar counts as horizontal, and a centre exactly in the middle goes to the left or
// bottom.
void BarEdge (Bar & b, const FrameMsgRectChanged & r) {
    uint32_t edge;
    if (r.width < r.height)
        edge = r.x + r.width / 2 > r.parentWidth / 2 ? 2 : 1;
    else
        edge = r.y + r.height / 2 > r.parentHeight / 2 ? 3 : 0;
    // Moves that keep the edge end here, so dragging a bar along does not tell the slots and
    // redraw the art at each step.
    if (edge == b.m_modeEdge)
        return;
    b.m_modeEdge = edge;
    GmSkillSlotMode mode = { b.m_modeEdge, b.m_modeType < SKILL_BAR_MODE_TYPES ? b.m_modeType : 0 };
    ToSlots(b, SKILL_SLOT_MSG_SET_MODE, &mode);
    FrameInvalidate(b.frame);
}

} // namespace

// The command may be bound to several keys: index carries the search from one call to the next,
// and one key held down is enough. Observers get false whatever they hold.
bool GmIsReportKeyDown () {
    if (MissionCliIsObserver())
        return false;
    unsigned index = 0;
    uint32_t key = 0;
    while (FrameFindOsKey(GM_KEY_COMMAND_REPORT, &index, &key))
        if (FrameIsKeyDown(key))
            return true;
    return false;
}

// Chooses the arrangement of the slots and the side of the square icons that fits the area.
// Measuring and layout both use it, which keeps their results in agreement.
GmSkillBarGrid GmSkillBarGetGrid (float width, float height, bool singleRow) {
    // Written as a negation so that a NaN height is caught along with zero and negative ones,
    // before it is used as a divisor.
    if (!(height > 0))
        return { SLOTS, 1, 0 };
    if (singleRow)
        return { SLOTS, 1, std::fmin(height, width / SLOTS) };
    const float aspect = width / height;
    unsigned best = 1;
    float bestError = std::numeric_limits<float>::infinity();
    for (unsigned c : { 1u, 2u, 4u, 8u }) {
        // With c columns there are 8 / c rows, so the grid's own aspect is c * c / 8: 0.125, 0.5,
        // 2 and 8. An area of 300 by 100 has aspect 3 and is nearest to 2, giving 4 columns, 2
        // rows and icons of min(50, 75) = 50.
        const float error = std::fabs(aspect - (float)(c * c) / SLOTS);
        // The strict comparison lets the fewer columns win a tie: aspect 5 is 3 away from both 2
        // and 8, and 4 columns are kept.
        if (error < bestError) {
            bestError = error;
            best = c;
        }
    }
    const unsigned rows = SLOTS / best;
    return { best, rows, std::fmin(height / rows, width / best) };
}

// Does for other windows what a drop on the slot does. The present skill is read from the client,
// as there is no slot cache to take it from.
void GmSkillSlotPlaceSkill (unsigned agentId, unsigned hotKey, uint32_t sourceSkillId) {
    uint32_t skill = 0, copy = 0;
    CharCliSkillGetHotKeyState(agentId, hotKey, &skill, &copy);
    PlaceSkill(agentId, hotKey, skill, sourceSkillId);
}

int32_t GmSkillBarProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            CreateBar(hdr);
            return 0;
        case FRAME_MSG_DESTROY:
            delete BarOf(hdr);
            *hdr.param = nullptr;
            break;
        default:
            break;
    }
    Bar * b = BarOf(hdr);
    // There is no bar object once the destroy case has deleted it and cleared the parameter; such
    // messages go to the default handling.
    if (!b)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case SKILL_BAR_MSG_GET_ICON_DIMS: {
            auto * out = static_cast<MathVec2 *>(msg);
            ASSERT(out && "iconDims");
            *out = { 0, 0 };
            // The slots are laid out as equal squares, so the first one speaks for all; without it
            // the size stays zero.
            if (const FrameId slot = FrameGetChild(hdr.frameId, 0))
                FrameGetRects(slot, nullptr, out, nullptr, nullptr);
            return 0;
        }
        case SKILL_BAR_MSG_SET_AGENT: {
            const unsigned agent = (unsigned)(uintptr_t)msg;
            // The slots hear of a real change only. The agent id travels in the message pointer,
            // so it can be handed on as it came.
            if (agent != b->agentId) {
                b->agentId = agent;
                ToSlots(*b, SKILL_SLOT_MSG_SET_AGENT, msg);
            }
            return 0;
        }
        case FRAME_MSG_RECT_CHANGED:
            if (msg)
                BarEdge(*b, *static_cast<const FrameMsgRectChanged *>(msg));
            break;
        case FRAME_MSG_UPDATE_CONTENT:
            if (msg)
                BarBackground(*b, *static_cast<const FrameMsgUpdateContent *>(msg));
            break;
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            const GmSkillBarGrid g = GmSkillBarGetGrid(l->width, l->height, FrameTestStyles(hdr.frameId, SKILL_BAR_STYLE_SINGLE_ROW) != 0);
            for (unsigned k = 0; k < SLOTS; ++k)
                if (const FrameId slot = FrameGetChild(hdr.frameId, (int32_t)k)) {
                    const float x = (float)(k % g.columns) * g.icon;
                    // Height is measured from the bottom, while hot keys run from the top row
                    // down. With 4 columns, icons of 50 and a height of 100, slot 0 gets 0, 50 and
                    // slot 5 gets 50, 0.
                    const float y = l->height - (float)(k / g.columns + 1) * g.icon;
                    FrameSetRect(slot, { x, y }, { g.icon, g.icon });
                }
            return 1;
        }
        case FRAME_MSG_MEASURE: {
            const auto * m = static_cast<const FrameMsgMeasure *>(msg);
            const GmSkillBarGrid g = GmSkillBarGetGrid(m->width, m->height, FrameTestStyles(hdr.frameId, SKILL_BAR_STYLE_SINGLE_ROW) != 0);
            // Asks for just what the icons cover: 300 by 100 offered gives 4 columns and 2 rows of
            // 50, a size of 200 by 100.
            if (m->size)
                *m->size = { g.columns * g.icon, g.rows * g.icon };
            return 1;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmSkillSlotProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(!*hdr.param);
            // At creation the message points to the parameter, not to the hot key's number itself,
            // hence the extra step; without a message the slot is hot key 0.
            CreateSlot(hdr, (unsigned)(uintptr_t)(msg ? *static_cast<void **>(msg) : nullptr));
            return 0;
        case FRAME_MSG_DESTROY:
            delete SlotOf(hdr);
            *hdr.param = nullptr;
            break;
        default:
            break;
    }
    Slot * s = SlotOf(hdr);
    if (!s)
        return FrameDefProc(hdr, msg, result);
    // The broadcasts are tried first. Messages in this range that SlotMessage does not know fall
    // through to the switch below.
    if (hdr.msgId >= FRAME_MSG_INTERFACE && SlotMessage(*s, hdr.msgId, msg))
        return 0;
    switch (hdr.msgId) {
        case SKILL_SLOT_MSG_SET_AGENT:
            SetAgent(*s, (unsigned)(uintptr_t)msg);
            return 0;
        case SKILL_SLOT_MSG_SET_MODE:
            if (msg)
                ApplyMode(*s, *static_cast<const GmSkillSlotMode *>(msg));
            return 0;
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            // The darkener exists only while the slot is darkened, so either child is fitted only
            // if found.
            for (int32_t c : { SKILL_SLOT_CHILD_ICON, SKILL_SLOT_CHILD_DARKENER })
                if (const FrameId child = FrameGetChild(hdr.frameId, c))
                    FrameSetRect(child, { 0, 0 }, { l->width, l->height });
            return 1;
        }
        case FRAME_MSG_MOUSE_DOWN:
            if (msg)
                Click(*s, *static_cast<const FrameMsgMouse *>(msg));
            return 0;
        case FRAME_MSG_MOUSE_OVER:
            // Deck builder buttons leave the highlight to FRAME_MSG_MOUSE_FRAME below; setting it
            // here as well would undo the common highlight when the mouse passes from one slot to
            // the next.
            if (!FrameTestStyles(hdr.frameId, SKILL_SLOT_STYLE_DECK_BUILDER_BUTTON))
                ToIcon(*s, ICON_HIGHLIGHT, Word(msg && s->m_skillId));
            break;
        case FRAME_MSG_MOUSE_FRAME:
            if (const auto * m = static_cast<const FrameMsgMouseFrame *>(msg)) {
                const FrameId bar = FrameGetParent(hdr.frameId);
                // Each slot tests the whole bar instead of itself, so all the slots of a deck
                // builder bar light up together while the mouse is on the bar or anything inside
                // it.
                ToIcon(*s, ICON_HIGHLIGHT, Word(m->current && (m->current == bar || FrameIsAncestor(bar, m->current))));
            }
            break;
        case FRAME_MSG_KEY_REMAP:
            KeyLabel(*s);
            break;
        case FRAME_MSG_DRAG_MOVE:
            if (msg)
                DragFeedback(*s, *static_cast<const FrameMsgDrag *>(msg));
            return 0;
        case FRAME_MSG_MOUSE_OP_END:
            if (msg)
                DragEnd(*s, *static_cast<const FrameMsgDrag *>(msg));
            return 0;
        case FRAME_MSG_DRAG_OVER:
            // A drag of another kind gives no record, and its answer is left as it was.
            if (const auto * d = static_cast<const FrameMsgDrag *>(msg); const GmSkillDrag * r = DragRecord(d)) {
                const bool accept = Accepts(*s, *r);
                ToIcon(*s, ICON_DROP_TARGET, Word(accept));
                if (d->accept)
                    *static_cast<uint32_t *>(d->accept) = accept ? GM_DROP_ANSWER_MOVE : 0;
            }
            return 0;
        case FRAME_MSG_DROP_TARGET:
            // A null message withdraws the slot as drop target, so the mark set by the last drag
            // over it has to go.
            if (!msg)
                ToIcon(*s, ICON_DROP_TARGET, Word(0));
            return 0;
        case FRAME_MSG_DRAG_DROP:
            if (const GmSkillDrag * r = DragRecord(static_cast<const FrameMsgDrag *>(msg)))
                Drop(*s, *r);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
