// The core action menu and the classification of its target.
#include "zq/ui/game/gmcoreaction.h"
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/gmwalk.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/agent/agent.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charaction.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charplayer.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmchat.h"

// Decides what can be done to a target agent and carries it out, both for the core action menu and
// for selections in the game view. GmCoreActionGather turns an agent into plain facts, and Offered
// maps those facts to a set of world actions with a default. The menu's frame procedure keeps the
// target, fills its drop menu from that set and sends the chosen entry to Perform.
// GmViewSelectAgent picks one action from the same facts instead. Both paths end in
// GmCoreActionPerformWorld, which checks the agent again before it sends anything.
static_assert(UI_MSG_TRADE_WITH_AGENT == UI_MSG_TRADE_REQUEST, "the menu's trade is the view's trade request");

namespace {

constexpr uint32_t STATUS_DEAD = 0x10;
// The agent view's types of characters, gadgets and items.
constexpr uint32_t AV_TYPE_CHARACTER = 219;
constexpr uint32_t AV_TYPE_GADGET_KIND = 512;
constexpr uint32_t AV_TYPE_ITEM_KIND = 1024;
// The order in which offered actions are listed after the default. Each of 0 to 5 has to appear:
// GmCoreActionListBy could never clear the bit of a missing one and its loop would not end.
constexpr unsigned DISPLAY_ORDER[WORLD_ACTIONS] = { 0, 3, 5, 1, 2, 4 };
// The call-out kinds the menu sends with its actions.
constexpr unsigned CORE_CALL_OUT_DEAD = 0;
constexpr unsigned CORE_CALL_OUT_GO_TO = 3;
constexpr unsigned CORE_CALL_OUT_GENERAL = 10;
// The item data flag of a weapon the character can use.
constexpr uint32_t CORE_ITEM_FLAG_WEAPON = 0x2000000;

// The state of one menu frame, allocated zeroed on create and freed on destroy. It stays plain
// data, since it is assigned whole and freed without a destructor.
struct CoreAction {
    FrameId frame;
    unsigned agent;
    wchar_t name[CORE_ACTION_NAME_CHARS];
    uint32_t values[2];
};

// The offered world actions as bits, and the default.
unsigned Offered (const CoreActionFacts & f, unsigned * defaultAction) {
    unsigned set = 0;
    *defaultAction = CORE_ACTION_NO_DEFAULT;
    // Adds the actions as bits and sets the default; { 0, 1 } gives 0x3.
    auto offer = [&] (std::initializer_list<unsigned> actions, unsigned def) {
        for (unsigned a : actions)
            set |= 1u << a;
        *defaultAction = def;
    };
    switch (f.kind) {
        case CORE_TARGET_GADGET:
            offer({ 1, 5 }, 5);
            break;
        case CORE_TARGET_ITEM:
            offer({ 1, 3 }, 3);
            break;
        case CORE_TARGET_OTHER:
            offer({ 1 }, CORE_ACTION_NO_DEFAULT);
            break;
        case CORE_TARGET_CHARACTER:
            // Death is tested before allegiance, so a dead character offers action 1 whatever side
            // it is on.
            if (f.dead)
                offer({ 1 }, 1);
            else if (f.allegiance < 1 || f.allegiance > 6)
                offer({ 1 }, CORE_ACTION_NO_DEFAULT);
            else if (f.allegiance == 2 || f.allegiance == 3) {
                // Allegiances 2 and 3 offer action 0 only while the player's own weapon can be
                // used; otherwise action 1 is all that remains.
                if (f.canUseWeapon)
                    offer({ 0, 1 }, 0);
                else
                    offer({ 1 }, 1);
            } else if (f.allegiance == 6 || (f.outpost && f.classFlag))
                offer({ 1, 2 }, 2);
            else
                offer({ 1 }, 1);
            // Comes after every character branch, the dead one included, and leaves the default
            // alone. A living player's character of allegiance 6 ends with bits 1, 2 and 4, which
            // is 0x16, and default 2.
            if (f.playerOwned && f.allegiance != 3)
                set |= 1u << 4;
            break;
    }
    return set;
}

// Runs each time the drop menu asks to be filled and gathers the facts anew, so the entries match
// the target's state at that moment.
void Fill (const CoreAction & c, FrameId menu) {
    uint32_t actions[CORE_ACTIONS];
    const unsigned count = GmCoreActionListBy(GmCoreActionGather(c.agent), actions);
    if (count == 0) {
        // A target that is unknown, or any target while observing, yields no actions; the menu
        // then shows one disabled entry instead of being empty.
        const UiCtlDropMenuEntryDef none = { CORE_ACTION_NONE_SHOWN, nullptr, UiCtlMenuButtonProc, nullptr, TextEncode(38889) };
        FrameSendMessage(menu, UI_CTL_DROP_MENU_MSG_ADD_DISABLED_ENTRY, const_cast<UiCtlDropMenuEntryDef *>(&none), nullptr);
        return;
    }
    const bool living = AvValidate(c.agent) && !(AvGetStatus(c.agent) & STATUS_DEAD);
    for (unsigned i = 0; i < count; ++i) {
        // The label of CORE_ACTION_GENERAL. World actions replace it below by their offset from
        // CORE_ACTION_WORLD_FIRST.
        uint32_t label = 38888;
        if (actions[i] >= CORE_ACTION_WORLD_FIRST) {
            static const uint32_t WORLD_LABELS[WORLD_ACTIONS] = { 38887, 38890, 38892, 38893, 38894, 38895 };
            label = WORLD_LABELS[actions[i] - CORE_ACTION_WORLD_FIRST];
            // Action 1 has a second label for a target that is dead or no longer known.
            if (actions[i] == CORE_ACTION_WORLD_FIRST + 1 && !living)
                label = 38891;
        }
        const UiCtlDropMenuEntryDef entry = { actions[i], nullptr, UiCtlMenuButtonProc, nullptr, TextEncode(label) };
        FrameSendMessage(menu, UI_CTL_DROP_MENU_MSG_ADD_ENTRY, const_cast<UiCtlDropMenuEntryDef *>(&entry), nullptr);
    }
}

bool s_noInteract;
constexpr unsigned PREF_FLAG_TARGET_AUTO_FACE = 21;

// Takes the state by reference so that clearing a vanished target lasts beyond the call.
void Perform (CoreAction & c, uint32_t action) {
    if (action >= CORE_ACTIONS) {
        LogMsg(1, L"Core action: action %u is past the table", action);
        return;
    }
    // The target may have gone since the menu opened: it is cleared and
    // nothing is sent.
    if (!c.agent || !AvValidate(c.agent)) {
        LogMsg(1, L"Core action: action %u without a target", action);
        c.agent = 0;
        return;
    }
    if (action >= CORE_ACTION_WORLD_FIRST && action < CORE_ACTION_WORLD_TERM) {
        GmCoreActionPerformWorld(action - CORE_ACTION_WORLD_FIRST, c.agent, false);
        return;
    }
    if (action == CORE_ACTION_GENERAL) {
        // The status is read only for a known character, so anything else gets the general
        // call-out.
        const bool dead = AvIsCharKnown(c.agent) && (AvGetStatus(c.agent) & STATUS_DEAD);
        (void)CharCliSendAgentAction(dead ? CORE_CALL_OUT_DEAD : CORE_CALL_OUT_GENERAL, c.agent);
        return;
    }
    LogMsg(1, L"Core action: action %u is not offered", action);
}

} // namespace

// The action is a world action index from 0, without the CORE_ACTION_WORLD_FIRST offset of the
// menu ids.
void GmCoreActionPerformWorld (unsigned action, unsigned agentId, bool noCallOut) {
    if (action >= WORLD_ACTIONS || !AvValidate(agentId)) {
        LogMsg(1, L"Core action: world action %u on agent %u is refused", action, agentId);
        return;
    }
    // The chat's hold key turns an action into one with a call-out, unless the caller forbids it.
    const bool callOut = !noCallOut && GmChatIsHoldKeyDown();
    switch (action) {
        case 0:
            if (MissionCliGetMap() != MISSION_MAP_GAME)
                LogMsg(1, L"Core action: no attack on agent %u outside a game map", agentId);
            else
                (void)CharCliAttackAgent(agentId, callOut);
            // Attacking the automatic target makes it the selected target.
            if (agentId == AvGetAutoTarget())
                AvSetTarget(agentId);
            return;
        case 1: {
            // A living character is approached through its agent id. A corpse, item, gadget or
            // other target is approached as a fixed point instead.
            const bool living = GmCoreActionGather(agentId).kind == CORE_TARGET_CHARACTER && !(AvGetStatus(agentId) & STATUS_DEAD);
            if (!living) {
                WalkPoint point = { 0.0f, 0.0f, 0, 0 };
                if (AgentIsValid(agentId)) {
                    const AgentPoint p = AgentGetPoint(agentId);
                    point = { p.x, p.y, p.plane, 0 };
                } else {
                    // Without an engine agent the view's position has to do: its first two
                    // coordinates are used, and the plane is 0.
                    float position[3] = {};
                    AvGetPosition(agentId, position);
                    point = { position[0], position[1], 0, 0 };
                }
                WalkSuspendAndMoveTo(point);
            } else
                (void)CharCliGoToAgent(agentId);
            // Neither way of moving takes the call-out flag, so it is sent as a separate action.
            if (callOut)
                (void)CharCliSendAgentAction(CORE_CALL_OUT_GO_TO, agentId);
            return;
        }
        case 2:
            (void)CharCliTalkToAgent(agentId, callOut);
            return;
        case 3:
            (void)CharCliPickUpItem(agentId, callOut);
            return;
        case 4: {
            uint32_t agent = agentId;
            // The payload is the address of a local copy, valid only during the broadcast.
            FrameBroadcast(UI_MSG_TRADE_WITH_AGENT, &agent, nullptr);
            return;
        }
        default:
            (void)CharCliUseGadget(agentId, callOut);
            return;
    }
}

// Decides without asking any client. The default action of the target is the base; blocking facts,
// a single click and the secondary button can change it.
unsigned GmViewSelectActionBy (const CoreSelectFacts & facts, bool secondary, uint32_t selectFlags, bool noInteract, bool noTargetAutoFace) {
    const bool singleClick = (selectFlags & GAME_SELECT_FLAG_DUE_TO_CLICK) && !(selectFlags & GAME_SELECT_FLAG_DBL_CLICK);
    const CoreActionFacts & t = facts.target;
    // Turning the automatic facing preference off blocks single clicks only; a double click still
    // acts.
    if (noInteract || (singleClick && noTargetAutoFace) || facts.ownMissing || facts.ownDead || t.isControlled)
        return CORE_ACTION_NO_DEFAULT;
    unsigned action;
    // A single click on a character of allegiance 1 to 5 acts only for 3. Allegiance 6 and values
    // outside the range take their default even on a single click.
    if (singleClick && t.kind == CORE_TARGET_CHARACTER && t.allegiance >= 1 && t.allegiance <= 5)
        action = t.allegiance == 3 ? GmCoreActionDefaultBy(t) : CORE_ACTION_NO_DEFAULT;
    else
        action = GmCoreActionDefaultBy(t);
    // The secondary button turns 0, 2, 3 and 5 into 1 and keeps 1 and 4. The upper bound leaves a
    // target without a default as it is.
    if (secondary && action <= 5 && action != 1 && action != 4)
        action = 1;
    return action;
}

void GmViewSetNoInteract (bool held) {
    s_noInteract = held;
}

namespace {

// Target clicks in explorable missions; the fifth within the decay brings
// the targeting hint, unless the player's HUD hides the hints.
constexpr unsigned MISSION_TYPE_EXPLORABLE_A = 7;
constexpr unsigned MISSION_TYPE_EXPLORABLE_B = 11;
constexpr uint32_t MISSION_FLAG_NO_TARGET_HINT = 0x40000;
constexpr float TARGET_HINT_CLICKS = 5.0f;
// Rises by 1 with each counted click and falls with time through GmViewLowerHintCount. If 0.1 is
// taken off between clicks, it runs 1, 1.9, 2.8, 3.7, 4.6, 5.5, so the sixth click passes the
// limit of 5.
float s_hintCount;

} // namespace

void GmViewCountTargetClick () {
    const unsigned type = MissionCliGetMissionType();
    if ((MissionCliGetMissionFlags() & MISSION_FLAG_NO_TARGET_HINT) || (type != MISSION_TYPE_EXPLORABLE_A && type != MISSION_TYPE_EXPLORABLE_B))
        return;
    s_hintCount += 1.0f;
    // While the hints are hidden the count is not reset, so it can go on rising past the limit.
    if (s_hintCount < TARGET_HINT_CLICKS || (GmViewGetHideByte(CONTROL_HINT) & (1u << SHOW_TYPE_HUD_PREF)))
        return;
    UiMsgHint hint = { HINT_ID_BIT_CLIENT, TextEncode(2243), 0, 15000, 18 };
    FrameBroadcast(UI_MSG_HINT_ADDED, &hint, nullptr);
    s_hintCount = 0.0f;
}

// Refuses flags that forbid interaction, and a double click that is not also marked as due to a
// click. An unknown agent or an observer ends the call silently.
void GmViewSelectAgent (unsigned agentId, bool secondary, uint32_t selectFlags) {
    if ((selectFlags & GAME_SELECT_FLAG_NO_INTERACT) || ((selectFlags & GAME_SELECT_FLAG_DBL_CLICK) && !(selectFlags & GAME_SELECT_FLAG_DUE_TO_CLICK))) {
        LogMsg(1, L"Game view: selection flags 0x%x are refused", selectFlags);
        return;
    }
    if (!AvValidate(agentId) || MissionCliIsObserver())
        return;
    CoreSelectFacts facts = {};
    facts.target = GmCoreActionGather(agentId);
    const unsigned own = CharCliPlayerGetAgent(MissionCliGetPlayerId());
    // Settled first, so the status is read only from an agent that is known.
    facts.ownMissing = !own || !AvValidate(own);
    facts.ownDead = !facts.ownMissing && (AvGetStatus(own) & STATUS_DEAD);
    const unsigned action = GmViewSelectActionBy(facts, secondary, selectFlags, s_noInteract, PrefGetFlag(PREF_FLAG_TARGET_AUTO_FACE) == 0);
    const bool singleClick = (selectFlags & GAME_SELECT_FLAG_DUE_TO_CLICK) && !(selectFlags & GAME_SELECT_FLAG_DBL_CLICK);
    if (action == CORE_ACTION_NO_DEFAULT) {
        // A single click often has no action and is not worth a log line; other selections are
        // logged.
        if (!singleClick)
            LogMsg(1, L"Game view: the agent action on agent %u is not sent", agentId);
        return;
    }
    // Only action 0, the attack, counts towards the targeting hint.
    if (action == 0)
        GmViewCountTargetClick();
    if (selectFlags & GAME_SELECT_FLAG_DUE_TO_CLICK)
        GmCamResetClickActionTimer();
    GmCoreActionPerformWorld(action, agentId, false);
}

bool GmViewIsNoInteract () {
    return s_noInteract;
}

void GmViewLowerHintCount (float seconds) {
    // The count stops at 0: 3.0 less 0.5 leaves 2.5, but 0.2 less 0.5 leaves 0. Zero or negative
    // time changes nothing.
    if (seconds > 0.0f)
        s_hintCount = s_hintCount > seconds ? s_hintCount - seconds : 0.0f;
}

float GmViewGetHintCount () {
    return s_hintCount;
}

// An unknown agent is never asked for its type, status or allegiance; it gets the kind
// CORE_TARGET_OTHER and AV_ALLEGIANCE_NONE. Facts about the player, such as controlledDead and
// canUseWeapon, are filled in regardless of the target.
CoreActionFacts GmCoreActionGather (unsigned agentId) {
    CoreActionFacts f = {};
    f.valid = agentId && AvValidate(agentId);
    f.observing = MissionCliIsObserver();
    const unsigned controlled = CharCliAgentGetControlled();
    f.isControlled = agentId && agentId == controlled;
    f.controlledDead = controlled && AvValidate(controlled) && (AvGetStatus(controlled) & STATUS_DEAD);
    const uint32_t type = f.valid ? AvGetType(agentId) : 0;
    f.kind = type == AV_TYPE_CHARACTER ? CORE_TARGET_CHARACTER : type == AV_TYPE_GADGET_KIND ? CORE_TARGET_GADGET
        : type == AV_TYPE_ITEM_KIND                                                          ? CORE_TARGET_ITEM
                                                                                             : CORE_TARGET_OTHER;
    f.dead = f.valid && (AvGetStatus(agentId) & STATUS_DEAD);
    f.allegiance = f.valid ? AvGetAllegiance(agentId) : AV_ALLEGIANCE_NONE;
    f.outpost = MissionCliGetMap() == 0;
    f.classFlag = f.valid && AvTestCharClassFlag(agentId);
    f.playerOwned = f.valid && AvGetPlayerId(agentId) != 0;
    f.canUseWeapon = GmCoreActionCanUseWeapon();
    return f;
}

// Needs an item in equipment slot 0 that carries the weapon flag, and a controlled agent that
// holds nothing else.
bool GmCoreActionCanUseWeapon () {
    const unsigned weapon = ItemCliGetEquippedItem(ItemCliGetInventory(), 0, nullptr);
    if (!weapon || CharCliAgentGetHeldItem(CharCliAgentGetControlled()))
        return false;
    return (ItemCliGetData(weapon).flags & CORE_ITEM_FLAG_WEAPON) != 0;
}

unsigned GmCoreActionDefaultBy (const CoreActionFacts & facts) {
    unsigned def;
    (void)Offered(facts, &def);
    return def;
}

unsigned GmCoreActionGetDefault (unsigned agentId) {
    if (!AvValidate(agentId))
        return CORE_ACTION_NO_DEFAULT;
    return GmCoreActionDefaultBy(GmCoreActionGather(agentId));
}

// Writes the default first, the other offered actions in DISPLAY_ORDER, and CORE_ACTION_GENERAL
// last. The bits 1, 2 and 4 with default 2 give world actions 2, 1, 4 and then the general one, a
// count of 4.
unsigned GmCoreActionListBy (const CoreActionFacts & facts, uint32_t actions[CORE_ACTIONS]) {
    if (!facts.valid || facts.observing)
        return 0;
    unsigned count = 0;
    // The player's own agent, or any target while the controlled agent is dead, leaves just the
    // general action.
    if (!facts.isControlled && !facts.controlledDead) {
        unsigned def;
        unsigned set = Offered(facts, &def);
        while (set) {
            unsigned next = WORLD_ACTIONS;
            // The default is tried on every pass but loses its bit after the first. The range test
            // keeps the shift valid when there is no default.
            if (def < WORLD_ACTIONS && (set >> def & 1))
                next = def;
            else
                for (unsigned a : DISPLAY_ORDER)
                    if (set >> a & 1) {
                        next = a;
                        break;
                    }
            actions[count++] = CORE_ACTION_WORLD_FIRST + next;
            set &= ~(1u << next);
        }
    }
    actions[count++] = CORE_ACTION_GENERAL;
    return count;
}

// States 1 to 5 have a colour; 0 stands for any other state and tells the caller to draw nothing.
uint32_t GmCoreActionSkinColor (uint32_t state) {
    static const uint32_t COLORS[] = { 0xFF404040, 0xFF808080, 0x80FFFFFF, 0x808080FF, 0x8080FF80 };
    return state >= 1 && state <= 5 ? COLORS[state - 1] : 0;
}

// Skin drawing is handled before the frame's state is looked at, because it needs none. The set
// messages and child notifications test the state for null, since it exists only between create
// and destroy.
int32_t GmCoreActionProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_ADD_ELEMENT) {
        // The menu button's skin: a solid quad of the state's colour.
        const FrameElement * e = static_cast<const FrameElement *>(msg);
        if (e && GmCoreActionSkinColor(e->state)) {
            GmAddSolidQuad(hdr.frameId, { e->rect[0], e->rect[1], e->rect[2], e->rect[3] }, GmCoreActionSkinColor(e->state), e->layer, e->model);
        }
        return 0;
    }
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    CoreAction * c = static_cast<CoreAction *>(*hdr.param);
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            if (FrameClassQuery * query = static_cast<FrameClassQuery *>(msg))
                *query->baseProc = UiCtlMenuButtonProc;
            return 0;
        case FRAME_MSG_CREATE: {
            c = static_cast<CoreAction *>(ALLOCZERO(sizeof(CoreAction)));
            c->frame = hdr.frameId;
            *hdr.param = c;
            UiCtlDropMenuCreate create = { UiCtlMenuButtonProc, nullptr };
            // The drop menu is child 0, the id by which the measure, refill and notify cases find
            // it.
            FrameCreate(hdr.frameId, 0x80, 0, UiCtlDropMenuProc, &create, nullptr);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            FREE(c);
            *hdr.param = nullptr;
            return 0;
        // The frame takes the size of its drop menu; without that child the size is left
        // untouched.
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure & measure = *static_cast<const FrameMsgMeasure *>(msg);
            if (const FrameId menu = FrameGetChild(hdr.frameId, 0))
                FrameMeasure(measure.size, menu, { measure.width, measure.height });
            return 0;
        }
        case CORE_ACTION_MSG_SET_AGENT:
        case CORE_ACTION_MSG_SET_NAME:
        case CORE_ACTION_MSG_SET_VALUE1:
        case CORE_ACTION_MSG_SET_VALUE2: {
            if (!c)
                return 0;
            // Starts empty apart from the frame, so setting an agent, a name or a value clears the
            // other kinds of target.
            CoreAction next = {};
            next.frame = c->frame;
            if (hdr.msgId == CORE_ACTION_MSG_SET_AGENT) {
                const unsigned agent = (unsigned)reinterpret_cast<uintptr_t>(msg);
                if (agent && !AvValidate(agent))
                    LogMsg(1, L"Core action: agent %u is not known; the target is cleared", agent);
                else
                    next.agent = agent;
            } else if (hdr.msgId == CORE_ACTION_MSG_SET_NAME) {
                const wchar_t * name = static_cast<const wchar_t *>(msg);
                // A name has to leave room for its terminator. One that is too long leaves the new
                // state empty, which clears the target.
                if (name && StrLen(name) >= CORE_ACTION_NAME_CHARS)
                    LogMsg(1, L"Core action: a target name of %u characters is refused", StrLen(name));
                else if (name)
                    StrCopy(next.name, name, CORE_ACTION_NAME_CHARS);
            } else
                next.values[hdr.msgId - CORE_ACTION_MSG_SET_VALUE1] = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            const bool empty = !next.agent && !next.name[0] && !next.values[0] && !next.values[1];
            const bool same = next.agent == c->agent && StrCmp(next.name, c->name) == 0 && next.values[0] == c->values[0] && next.values[1] == c->values[1];
            // An unchanged target returns here, before the menu is made to refill.
            if (same)
                return 0;
            *c = next;
            // Clearing the target does not refill the menu; an entry chosen afterwards is stopped
            // by the target test in Perform.
            if (!empty)
                if (const FrameId menu = FrameGetChild(hdr.frameId, 0))
                    FrameSendMessage(menu, UI_CTL_DROP_MENU_MSG_REFILL, nullptr, nullptr);
            return 0;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify * note = static_cast<const FrameNotify *>(msg);
            if (!c || !note || note->childId != 0)
                break;
            if (note->notifyId == UI_CTL_DROP_MENU_NOTIFY_FILL) {
                Fill(*c, note->frameId);
                return 0;
            }
            if (note->notifyId == UI_CTL_DROP_MENU_NOTIFY_CHOSEN) {
                // The value is the action id that Fill gave the entry.
                Perform(*c, note->value);
                return 0;
            }
            break;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
