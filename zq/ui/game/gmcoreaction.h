// The core action menu: a menu button offering the actions on the current
// target (up to six world actions by what the target is and how it stands
// to the player, and the general action), and the default world action the
// game view takes on a clicked agent.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

constexpr unsigned CORE_ACTIONS = 31;
constexpr uint32_t CORE_ACTION_GENERAL = 3;
constexpr uint32_t CORE_ACTION_WORLD_FIRST = 24;
constexpr unsigned WORLD_ACTIONS = 6;
constexpr uint32_t CORE_ACTION_WORLD_TERM = CORE_ACTION_WORLD_FIRST + WORLD_ACTIONS;
constexpr uint32_t CORE_ACTION_NONE_SHOWN = 31;
constexpr unsigned CORE_ACTION_NO_DEFAULT = 6;

// The menu's own messages: the target by agent (an agent the agent view
// does not know clears the target, logged), by decoded name (at most 19
// characters; a longer one is refused, logged), and two further values.
constexpr uint32_t CORE_ACTION_MSG_SET_AGENT = 70;
constexpr uint32_t CORE_ACTION_MSG_SET_NAME = 71;
constexpr uint32_t CORE_ACTION_MSG_SET_VALUE1 = 72;
constexpr uint32_t CORE_ACTION_MSG_SET_VALUE2 = 73;
constexpr unsigned CORE_ACTION_NAME_CHARS = 20;
int32_t GmCoreActionProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The colour of the skin's quad for a menu-button element state 1 .. 5
// (pressed, background, highlight, pressed icon, icon); 0 draws nothing.
uint32_t GmCoreActionSkinColor (uint32_t state);

// What the offered actions depend on.
enum ECoreTargetKind : unsigned {
    CORE_TARGET_CHARACTER,
    CORE_TARGET_GADGET,
    CORE_TARGET_ITEM,
    CORE_TARGET_OTHER,
};
struct CoreActionFacts {
    bool valid;
    bool observing;
    bool isControlled; // the target is the controlled character
    bool controlledDead;
    ECoreTargetKind kind;
    bool dead;
    unsigned allegiance;
    bool outpost;
    bool classFlag;
    bool playerOwned;
    bool canUseWeapon;
};
// The facts of an agent as the client knows them.
CoreActionFacts GmCoreActionGather (unsigned agentId);
// The default world action 0 .. 5, or CORE_ACTION_NO_DEFAULT.
unsigned GmCoreActionDefaultBy (const CoreActionFacts & facts);
unsigned GmCoreActionGetDefault (unsigned agentId);
// The menu's action ids in order; at most CORE_ACTIONS.
unsigned GmCoreActionListBy (const CoreActionFacts & facts, uint32_t actions[CORE_ACTIONS]);

// Whether the player's weapon serves: an item in equipment slot 0 whose
// data flags mark a weapon, while the controlled character holds nothing.
bool GmCoreActionCanUseWeapon ();

// Performs world action 0 .. 5 on the agent as the menu does, calling out
// to the party while the hold key is down (never with noCallOut): 0
// attacks (in a game map; an automatic target becomes the manual one), 1
// walks to a point that is no living character or goes to the character,
// 2 talks, 3 picks up, 4 broadcasts UI_MSG_TRADE_WITH_AGENT {agent}, 5
// uses a gadget. An action past the table or an agent the view does not
// know is refused, logged.
// The game view's trade request (UI_MSG_TRADE_REQUEST of gmview.h): the
// view opens the trade window with the agent's player.
constexpr uint32_t UI_MSG_TRADE_WITH_AGENT = 0x100001a0; // {agent}
void GmCoreActionPerformWorld (unsigned action, unsigned agentId, bool noCallOut);

// The selection rule: the world action a selection of the agent takes
// (CORE_ACTION_NO_DEFAULT for none), from its facts, whether the
// secondary action is asked, the selection flags, the held no-interact
// key and the view's no-auto-face setting.
struct CoreSelectFacts {
    CoreActionFacts target;
    bool ownMissing;
    bool ownDead;
};
unsigned GmViewSelectActionBy (const CoreSelectFacts & facts, bool secondary, uint32_t selectFlags, bool noInteract, bool noTargetAutoFace);
// Selects the agent: nothing for an agent the view does not know or while
// observing; a refused flag combination is logged.
void GmViewSelectAgent (unsigned agentId, bool secondary, uint32_t selectFlags);
void GmViewSetNoInteract (bool held);
bool GmViewIsNoInteract ();
