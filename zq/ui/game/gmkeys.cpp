// The game view's key commands that act on its dialogs, the party and the
// hero commanders, and the party selection keys.
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/gmchat.h"
#include "zq/ui/game/gmcoreaction.h"
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmskhelpers.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/gmwalk.h"

#include "base/rtl/log.h"
#include "engine/agent/agent.h"
#include "engine/map/map.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charskill.h"
#include "zq/chat/chat.h"
#include "zq/cinematic/cli/cinecli.h"
#include "zq/comm/comm.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/dialog/uidlg.h"

namespace {

// These numbers are child ids of the view frame. The handlers look the chat and the compass up
// with FrameGetChild at each use and keep no frame id, so a child that does not exist is simply
// passed over.
constexpr int32_t CONTROL_CHAT = 12;
constexpr int32_t CONTROL_COMPASS = 13;
constexpr uint32_t DRAG_COMPASS_MARKER = 0;
// The party command keys: henchmen, heroes 1 .. 7 (flags 0 .. 7), the
// party's cancel, and the action cancel (flag 8).
// The key commands of the party's command flags, their cancel, and the
// cancel of the character's own action.
constexpr uint32_t CONST_KEY_COMMAND_HENCHMEN = 214;
constexpr uint32_t CONST_KEY_COMMAND_HERO1 = 215;
constexpr uint32_t CONST_KEY_COMMAND_HERO2 = 216;
constexpr uint32_t CONST_KEY_COMMAND_HERO3 = 217;
constexpr uint32_t CONST_KEY_COMMAND_HERO4 = 258;
constexpr uint32_t CONST_KEY_COMMAND_HERO5 = 259;
constexpr uint32_t CONST_KEY_COMMAND_HERO6 = 260;
constexpr uint32_t CONST_KEY_COMMAND_HERO7 = 261;
// The index in this table is the flag number sent to the compass, so the order is part of the
// meaning. The keys come in two runs, 214 to 217 and 258 to 261, which is why GmViewHeroCommandKey
// searches the table and does not subtract a first key.
constexpr uint32_t HERO_COMMAND_KEYS[AV_FLAGS] = { CONST_KEY_COMMAND_HENCHMEN, CONST_KEY_COMMAND_HERO1, CONST_KEY_COMMAND_HERO2, CONST_KEY_COMMAND_HERO3, CONST_KEY_COMMAND_HERO4, CONST_KEY_COMMAND_HERO5, CONST_KEY_COMMAND_HERO6, CONST_KEY_COMMAND_HERO7 };
constexpr uint32_t CONST_KEY_COMMAND_PARTY_CANCEL = 219;
constexpr uint32_t CONST_KEY_ACTION_CANCEL = 175;
constexpr uint32_t COMPASS_MSG_COMMAND = 74;
constexpr uint32_t COMPASS_MSG_CANCEL = 75;
constexpr uint32_t DRAG_ITEM = 3;
constexpr uint32_t DRAG_BAG_ITEM = 5;
constexpr uint32_t DRAG_BAG = 6;
constexpr uint32_t MSG_HERO_COMMANDER_TOGGLE = 0x10000199;
constexpr uint32_t MODIFIER_CTRL = 0x2;
constexpr uint32_t MODIFIER_SHIFT = 0x4;
// The developer keys built here: F the fly camera, E taken.
constexpr uint32_t KEY_DEV_FLY = 70;
constexpr uint32_t KEY_DEV_TAKEN = 69;
constexpr uint32_t KEY_DEV_SOUND = 36; // F5
constexpr uint32_t KEY_DEV_TEXT = 37; // F6
constexpr uint32_t KEY_DEV_POSTPROC = 38; // F7
constexpr uint32_t KEY_DEV_WRITE = 41; // F10
constexpr uint32_t KEY_DEV_CONCISE = 68; // D
constexpr uint32_t KEY_DEV_SKILL_LINES = 76; // L
constexpr uint32_t KEY_DEV_RESYNC = 83; // S
constexpr uint32_t KEY_DEV_HOTKEY = 90; // Z
// The map's debug aids: the walkable tiles over the terrain, the
// occluders' state in the log, the path map's debug drawing, and the
// visibility debugging (a mode that refreshes the visibility). The other
// map debug keys (F4, K, O, P, Page Down and Up, T) have no map service
// here and stay unbound.
constexpr uint32_t KEY_DEV_MAP_PATH_OVERLAY = 33; // F2
constexpr uint32_t KEY_DEV_MAP_OCCLUDERS = 39; // F8
constexpr uint32_t KEY_DEV_MAP_PATH_DEBUG = 40; // F9
constexpr uint32_t KEY_DEV_MAP_VIS_DEBUG = 86; // V
// Each key listed here is registered with the Ctrl+Shift binding. A new developer key needs an
// entry here and a case in GmViewDeveloperKey, or it arrives without an action.
constexpr uint32_t DEV_KEYS_EXACT[] = { KEY_DEV_SOUND, KEY_DEV_TEXT, KEY_DEV_POSTPROC, KEY_DEV_WRITE, KEY_DEV_CONCISE, KEY_DEV_SKILL_LINES, KEY_DEV_RESYNC, KEY_DEV_HOTKEY, KEY_DEV_MAP_PATH_OVERLAY, KEY_DEV_MAP_OCCLUDERS, KEY_DEV_MAP_PATH_DEBUG, KEY_DEV_MAP_VIS_DEBUG };
// Ctrl+Shift exactly, before the plain bindings; while the concise toggle
// is held, any modifiers.
constexpr uint32_t DEV_KEY_BINDING = FRAME_KEY_HIGH | FRAME_KEY_CTRL | FRAME_KEY_SHIFT;
constexpr uint32_t DEV_KEY_HELD = FRAME_KEY_HIGH | FRAME_KEY_ANY_MODIFIERS;
constexpr int32_t GM_VIEW_CHILD_DEV_SOUND = 16;
constexpr int32_t GM_VIEW_CHILD_DEV_TEXT = 17;
constexpr uint32_t STATUS_DEAD = 0x10;
// The skill keys: the controlled character's skill bar slots 0 .. 7.
constexpr uint32_t KEY_SKILL_FIRST = 164;
// The range is inclusive, hence the minus 1: with eight slots the keys run from 164 to 171, and
// key minus KEY_SKILL_FIRST gives the slot.
constexpr uint32_t KEY_SKILL_LAST = KEY_SKILL_FIRST + CHAR_SKILL_HOTKEYS - 1;
// The party selection keys: members 0 .. 7 and 8 .. 11.
constexpr uint32_t KEY_PARTY_FIRST = 150;
constexpr uint32_t KEY_PARTY_LAST = 157;
constexpr uint32_t KEY_PARTY_MORE_FIRST = 198;
constexpr uint32_t KEY_PARTY_MORE_LAST = 201;
constexpr uint32_t KEY_PARTY_NEXT = 202;
constexpr uint32_t KEY_PARTY_PREVIOUS = 203;
constexpr uint32_t KEY_CLOSE_DIALOGS = 133;
// The weapon bar's keys: sets 0 .. 3, and the cycle (forward without
// Shift).
constexpr uint32_t KEY_WEAPON_SET_FIRST = 129;
constexpr uint32_t KEY_WEAPON_SET_LAST = 132;
constexpr uint32_t KEY_WEAPON_CYCLE = 134;
constexpr int32_t CONTROL_WEAPON_BAR = 113;
constexpr uint32_t KEY_CHAT_OPEN = 136;
constexpr uint32_t KEY_CHAT_TOGGLE = 161;
constexpr uint32_t KEY_CHAT_REPLY = 190;
constexpr uint32_t KEY_BAG_FIRST = 178;
constexpr uint32_t KEY_BAG_LAST = 181;
// Indexed by commander slot. The keys are not one run (222 is followed by 294), so the slot is
// found by comparing entries and cannot be computed from the key.
constexpr uint32_t HERO_COMMANDER_KEYS[GM_HERO_COMMANDER_SLOTS] = { 220, 221, 222, 294, 295, 296, 297 };
constexpr uint32_t INVENTORY_MSG_SHOW_BAG = 72;
// The hero skill keys: the first key of hero number 0 .. 6, each followed
// by the keys of skill bar slots 1 .. 7.
constexpr unsigned HERO_NUMBERS = 7;
// With eight keys per hero the ranges touch but do not overlap: 229 to 236, 237 to 244, 245 to
// 252, then 262 to 269 and on up to 293. Key 253 falls between two ranges and 294 already belongs
// to the commander keys, so a larger CHAR_SKILL_HOTKEYS would make keys collide.
constexpr uint32_t HERO_SKILL_KEYS[HERO_NUMBERS] = { 229, 237, 245, 262, 270, 278, 286 };
// A commander entry of this hero id stands for no hero.
constexpr uint32_t HERO_ID_NONE = 38;
// The pet commander keys: the player's own pet, and the pets of the heroes
// in commander slots 0 .. 6.
constexpr uint32_t KEY_PET_OWN = 223;
constexpr uint32_t PET_COMMANDER_KEYS[GM_HERO_COMMANDER_SLOTS] = { 224, 225, 226, 254, 255, 256, 257 };
constexpr uint32_t KEY_RELEASE_HELD_ITEM = 205;
// The PvP item window: only in outposts, for players with flag 11.
constexpr uint32_t KEY_PVP_ITEM_CREATE = 218;

// The agent the view last selected; the party keys step from it.
unsigned s_selected;

// For a player, id and agent are different numbers: id names the player in the selection message,
// agent is what the cycle compares and validates. For heroes, henchmen and minions both hold the
// agent.
struct Member {
    bool player;
    unsigned id; // player id or agent
    unsigned agent;
};

// The party's members in order: players, heroes, henchmen, minions.
unsigned PartyMembers (Member * members, unsigned capacity) {
    const unsigned party = PartyCliGetPlayerPartyId();
    unsigned count = 0;
    // Members beyond the capacity are dropped silently, so the count returned never exceeds the
    // caller's array.
    auto add = [&] (bool player, unsigned id, unsigned agent) {
        if (count < capacity)
            members[count++] = { player, id, agent };
    };
    if (!party)
        return 0;
    // A record that cannot be fetched is skipped and leaves no gap, so later members move up. The
    // position in the array is therefore the slot the party keys select, and it shifts when
    // somebody joins or leaves an earlier group.
    for (unsigned i = 0; i < PartyCliGetPlayerCount(party); ++i)
        if (const PartyPlayer * p = PartyCliGetPlayer(party, i))
            add(true, p->playerId, CharCliPlayerGetAgent(p->playerId));
    for (unsigned i = 0; i < PartyCliGetHeroCount(party); ++i)
        if (const PartyHero * h = PartyCliGetHero(party, i))
            add(false, h->agentId, h->agentId);
    for (unsigned i = 0; i < PartyCliGetHenchmanCount(party); ++i)
        if (const PartyHenchman * h = PartyCliGetHenchman(party, i))
            add(false, h->agentId, h->agentId);
    for (unsigned i = 0; i < PartyCliGetMinionCount(party); ++i)
        if (const uint32_t * m = PartyCliGetMinion(party, i))
            add(false, *m, *m);
    return count;
}

// Players are selected by player id and the others by agent id, each with its own message. Nothing
// is stored here: the cycle's starting point changes only through GmViewNoteSelected.
void Select (const Member & member) {
    UiMsgGameSelect select = { GAME_SELECT_FLAG_NO_INTERACT, member.id };
    FrameBroadcast(member.player ? UI_MSG_GAME_SELECT_PLAYER : UI_MSG_GAME_SELECT, &select, nullptr);
}

bool OwnCharacterDead () {
    // This looks at the player's own character, not at the agent under control. No agent, or one
    // the view does not validate, counts as not dead, and the status is read only after that
    // check.
    const unsigned own = CharCliPlayerGetAgent(MissionCliGetPlayerId());
    return own && AvValidate(own) && (AvGetStatus(own) & STATUS_DEAD);
}

// The pet an agent owns; 0 for none.
unsigned PetOf (unsigned owner) {
    unsigned cursor = 0;
    // The cursor carries the enumeration from call to call and must start at 0. An owner of 0 ends
    // the loop before the first call, so callers may pass a failed lookup straight in; otherwise
    // the first pet whose record names the owner wins.
    for (unsigned pet; owner && (pet = CharCliPetEnumNext(&cursor)) != 0;)
        if (const CharPet * record = CharCliPetFind(pet); record && record->ownerAgentId == owner)
            return pet;
    return 0;
}

// The agent of the hero in the commander slot; 0 for none.
unsigned CommanderHeroAgent (unsigned slot) {
    // Each lookup falls through to 0: no game context, a slot out of range, an empty slot or an
    // unknown hero. The context is tested first because GmContextGet is evaluated only when it
    // exists.
    const uint32_t heroId = GmContextExists() && slot < GM_HERO_COMMANDER_SLOTS ? GmContextGet().heroCommanderSlot[slot] : 0;
    const CharHero * hero = heroId ? CharCliHeroFindById(heroId) : nullptr;
    return hero ? hero->agentId : 0;
}

// An owner of 0 also ends in the log line, since PetOf finds nothing for it. The broadcast gets
// the address of a local, so the pet's id is good only for the duration of the call.
void OpenPetCommander (unsigned owner) {
    uint32_t pet = PetOf(owner);
    if (!pet) {
        LogMsg(1, L"Game view: agent %u has no pet to command", owner);
        return;
    }
    FrameBroadcast(UI_MSG_PET_COMMANDER_TOGGLE, &pet, nullptr);
}

// True when a window was open.
bool CloseDialogs (FrameId view) {
    bool closed = false;
    // The trade window is left open and does not count as a closed one, so with nothing but a
    // trade showing the result is false.
    for (unsigned row = 0; row < GM_DIALOGS; ++row)
        if (row != DLG_TRADE && DialogGetFrame(view, row)) {
            GmViewOpenDialog(view, row, false, nullptr);
            closed = true;
        }
    // The chat is told to close as well but does not affect the result. When Escape is pressed
    // with no dialog open, the chat gets its close message and the game menu still opens.
    if (const FrameId chat = FrameGetChild(view, CONTROL_CHAT))
        FrameSendMessage(chat, CHAT_MSG_CLOSE, nullptr, nullptr);
    return closed;
}

} // namespace

// Registering a key gives it no action by itself: the branch that handles it must exist too, in
// GmViewCommandKey or in what that calls. Keys held in the tables and ranges are added by the
// loops below, the remaining ones stand in this list.
void GmViewRegisterKeys (FrameId view) {
    static const uint32_t KEYS[] = { 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 147, 148, 149, 158, 160, 161, 175, 178, 179, 180, 181, 182, 184, 185, 186, 188, 189, 190, 191, 194, 195, 196, 197, 202, 203, 204, 208, 218, 219, 227, 228, 253, 300, 301, 302, 304, 305, 306 };
    for (uint32_t key : KEYS)
        FrameAddHotkey(view, key, 4);
    for (uint32_t key = KEY_PARTY_FIRST; key <= KEY_PARTY_LAST; ++key)
        FrameAddHotkey(view, key, 4);
    for (uint32_t key = KEY_PARTY_MORE_FIRST; key <= KEY_PARTY_MORE_LAST; ++key)
        FrameAddHotkey(view, key, 4);
    for (uint32_t key : HERO_COMMAND_KEYS)
        FrameAddHotkey(view, key, 4);
    for (uint32_t key : HERO_COMMANDER_KEYS)
        FrameAddHotkey(view, key, 4);
    for (uint32_t key : PET_COMMANDER_KEYS)
        FrameAddHotkey(view, key, 4);
    // The table stores just the first key of each hero, so the inner loop walks the keys that
    // follow it. The upper bound is the same one GmViewCommandKey tests when it turns such a key
    // back into hero number and slot.
    for (uint32_t first : HERO_SKILL_KEYS)
        for (uint32_t key = first; key < first + CHAR_SKILL_HOTKEYS; ++key)
            FrameAddHotkey(view, key, 4);
    FrameAddHotkey(view, KEY_PET_OWN, 4);
    FrameAddHotkey(view, KEY_RELEASE_HELD_ITEM, 4);
}

// The right is tested here when the keys are registered and once more in GmViewDeveloperKey at
// each press, so losing it later disables the keys although they stay bound.
void GmViewRegisterDeveloperKeys (FrameId view) {
    if (!MissionCliIsGameMaster())
        return;
    // These two are bound like the ordinary keys, but GmViewDeveloperKey still demands Ctrl+Shift.
    // Pressed plainly they get false there and remain free for another handler.
    for (uint32_t key : { KEY_DEV_FLY, KEY_DEV_TAKEN })
        FrameAddHotkey(view, key, 4);
    // Letters are walking keys too: these come with Ctrl+Shift only.
    for (uint32_t key : DEV_KEYS_EXACT)
        FrameAddHotkey(view, key, DEV_KEY_BINDING);
}

namespace {

// The developer sound dialog opens or closes; the text window opens.
void ToggleDevSound (FrameId view) {
    // The child frame itself is the state: if it exists the dialog is open and gets destroyed,
    // otherwise it is created. No flag has to be kept in step with it.
    if (const FrameId dialog = FrameGetChild(view, GM_VIEW_CHILD_DEV_SOUND)) {
        FrameDestroy(dialog);
        return;
    }
    if (const FrameId dialog = FrameCreate(view, 0x20, GM_VIEW_CHILD_DEV_SOUND, DlgDevSoundProc, nullptr, nullptr))
        FrameAddClass(dialog, UiCtlDlgProc, 65);
}

// Unlike the sound dialog this one does not toggle: a further press while the window exists
// changes nothing.
void OpenDevText (FrameId view) {
    if (FrameGetChild(view, GM_VIEW_CHILD_DEV_TEXT))
        return;
    (void)FrameCreate(view, 0, GM_VIEW_CHILD_DEV_TEXT, DlgDevTextProc, nullptr, L"DevText");
    FrameApplyForm(view, L"GmView-Dialog");
}

// Presses 1 to 9 show the post-processing presets 0 to 8 at full weight,
// the tenth fades the override out.
unsigned s_postProcStep;

// With nine presets, step 0 sends preset 0 at weight 1.0 and step 8 sends preset 8. Step 9 would
// be past the last preset, so it is replaced by weight 0.0, and (9 + 1) % 10 brings the next press
// back to step 0.
void StepPostProcPreset () {
    GmMsgPostProcPreset m = { s_postProcStep, 1.0f };
    if (s_postProcStep == GM_POSTPROC_PRESETS)
        m = { 0, 0.0f };
    s_postProcStep = (s_postProcStep + 1) % (GM_POSTPROC_PRESETS + 1);
    FrameBroadcast(UI_MSG_POSTPROC_PRESET, &m, nullptr);
}

// A map debug key acts on the loaded map; without one it does nothing.
void MapDebug (uint32_t key) {
    if (!MapIsCreated())
        return;
    switch (key) {
        case KEY_DEV_MAP_PATH_OVERLAY:
            MapTogglePathOverlay();
            break;
        case KEY_DEV_MAP_OCCLUDERS:
            MapPrintOccluders();
            break;
        case KEY_DEV_MAP_PATH_DEBUG:
            MapTogglePathDebug();
            break;
        case KEY_DEV_MAP_VIS_DEBUG:
            MapToggleVisDebug();
            break;
        default:
            break;
    }
}

// True while the concise preference is flipped by the held key. It also tells which of the two
// bindings of that key is registered, so flag, preference and binding have to change together.
bool s_conciseToggle;

// This inverts the preference itself and keeps no copy of the old value. The original setting
// comes back because the press and the release each call it once.
void ToggleConcise () {
    PrefSetFlag(GM_SKILL_PREF_CONCISE, !PrefGetFlag(GM_SKILL_PREF_CONCISE));
}

} // namespace

// The modifiers are compared for equality, so a further modifier bit beside Ctrl and Shift makes
// the key fail. True means the key was consumed, false leaves it to other handlers.
bool GmViewDeveloperKey (FrameId view, uint32_t key, uint32_t modifiers) {
    if (!MissionCliIsGameMaster() || modifiers != (MODIFIER_CTRL | MODIFIER_SHIFT))
        return false;
    switch (key) {
        case KEY_DEV_SOUND:
            ToggleDevSound(view);
            return true;
        case KEY_DEV_TEXT:
            OpenDevText(view);
            return true;
        case KEY_DEV_POSTPROC:
            StepPostProcPreset();
            return true;
        case KEY_DEV_WRITE:
            CommCliSendText(L"/.write", 0);
            return true;
        case KEY_DEV_HOTKEY:
            CommCliSendText(L"/.hotkey 1 4", 0);
            return true;
        case KEY_DEV_SKILL_LINES:
            GmViewSetSkillUseChat(view, !GmViewIsSkillUseChat());
            return true;
        case KEY_DEV_RESYNC:
            AgentResyncAll();
            return true;
        case KEY_DEV_CONCISE:
            // Held, the concise descriptions show the other way; the key's
            // release (with any modifiers) flips them back.
            if (s_conciseToggle)
                return true;
            LogMsg(1, "Engaging quick-toggle of concise skill descriptions.");
            ToggleConcise();
            s_conciseToggle = true;
            FrameRemoveHotkey(view, KEY_DEV_CONCISE, DEV_KEY_BINDING);
            FrameAddHotkey(view, KEY_DEV_CONCISE, DEV_KEY_HELD);
            return true;
        case KEY_DEV_FLY: {
            // The camera's own request is the state, so the key inverts whatever is set now. The
            // fly keys are bound only on the way in, after the request has been made.
            const bool on = !GmCamGetRequest(CAM_REQUEST_FLY);
            GmCamSetRequest(CAM_REQUEST_FLY, on);
            if (on)
                GmCamFlyBindKeys(view);
            return true;
        }
        // The key is consumed without an action, so it does not go on to a handler that runs when
        // this one returns false.
        case KEY_DEV_TAKEN:
            return true;
        case KEY_DEV_MAP_PATH_OVERLAY:
        case KEY_DEV_MAP_OCCLUDERS:
        case KEY_DEV_MAP_PATH_DEBUG:
        case KEY_DEV_MAP_VIS_DEBUG:
            MapDebug(key);
            return true;
        default:
            return false;
    }
}

// Neither the game master right nor the modifiers are tested here: the flag can only have been set
// by a press that passed both tests. That way the preference is flipped back even if Ctrl or Shift
// was let go first.
bool GmViewDeveloperKeyUp (FrameId view, uint32_t key) {
    if (key != KEY_DEV_CONCISE || !s_conciseToggle)
        return false;
    LogMsg(1, "Disengaging quick-toggle of concise skill descriptions.");
    ToggleConcise();
    s_conciseToggle = false;
    // The binding removed must be the one the press added, and the Ctrl+Shift binding is then
    // restored so that the next press arrives again.
    FrameRemoveHotkey(view, KEY_DEV_CONCISE, DEV_KEY_HELD);
    FrameAddHotkey(view, KEY_DEV_CONCISE, DEV_KEY_BINDING);
    return true;
}

bool GmViewIsConciseToggle () {
    return s_conciseToggle;
}

void GmViewDeveloperReset () {
    s_conciseToggle = false;
    s_postProcStep = 0;
}

// Expects an agent id, for players too, because GmViewCycleParty compares it with the agent of
// each member. With 0, or an agent outside the party, the next cycle starts from an end of the
// list.
void GmViewNoteSelected (unsigned agentId) {
    s_selected = agentId;
}

void GmViewSelectPartySlot (unsigned slot) {
    Member members[GM_PARTY_MEMBERS_MAX];
    // The list is rebuilt on each press, so the slot refers to the party as it is now. A slot at
    // or beyond the count selects nothing.
    const unsigned count = PartyMembers(members, GM_PARTY_MEMBERS_MAX);
    if (slot < count)
        Select(members[slot]);
}

void GmViewCycleParty (bool forward) {
    Member members[GM_PARTY_MEMBERS_MAX];
    const unsigned count = PartyMembers(members, GM_PARTY_MEMBERS_MAX);
    if (!count)
        return;
    // For a dead character the last selection is ignored and the agent check is skipped. The first
    // step then always succeeds: forward gives the first member, backward the last.
    const bool dead = OwnCharacterDead();
    const unsigned from = dead ? 0 : s_selected;
    // The arithmetic below has to be signed, because the start can be -1 and a backward step can
    // go below zero.
    const int n = (int)count;
    // Without a selected member the walk starts from the end.
    int base = forward ? -1 : n;
    for (int i = 0; i < n; ++i)
        if (from && members[i].agent == from)
            base = i;
    // One round at most: with no member to go to nothing is selected.
    for (int step = 1; step <= n; ++step) {
        // The remainder of a negative number is negative in C++, so n is added before the second
        // one. With four members, going back from index 0 gives -1 % 4 = -1, then (-1 + 4) % 4 =
        // 3. With nothing selected, forward starts at -1 and reaches 0, backward starts at 4 and
        // reaches 3. The last step comes back to the start itself, so a lone valid member is
        // selected again.
        const int i = ((base + (forward ? step : -step)) % n + n) % n;
        if (dead || (members[i].agent && AvValidate(members[i].agent))) {
            Select(members[i]);
            return;
        }
    }
}

// The hero number is matched against the roster index of the commander entries, not against the
// commander slot. From there the path goes from hero id to agent to the skill in the slot, and
// each stage that finds nothing ends the call.
void GmViewHeroUseSkill (unsigned heroNumber, unsigned slot) {
    if (slot >= CHAR_SKILL_HOTKEYS || !GmContextExists())
        return;
    // The hero of that number among the commanders, slot by slot.
    const GmContext & context = GmContextGet();
    uint32_t heroId = 0;
    for (unsigned s = 0; s < GM_HERO_COMMANDER_SLOTS && !heroId; ++s) {
        unsigned index;
        const uint32_t id = context.heroCommanderSlot[s];
        // The index is meaningful only when the lookup returns true, so the order of these
        // conditions keeps it from being read unset. The loop stops at the first matching slot.
        if (id && GmHeroCommanderLowerBound(id, &index) && context.heroCommanders[index].rosterIndex == (int32_t)heroNumber)
            heroId = id;
    }
    if (!heroId || heroId == HERO_ID_NONE) {
        LogMsg(1, L"Game view: hero number %u has no commander", heroNumber);
        return;
    }
    const CharHero * hero = CharCliHeroFindById(heroId);
    if (!hero || !hero->agentId) {
        LogMsg(1, L"Game view: hero %u is not among the player's heroes", heroId);
        return;
    }
    // The call fills both values, but only the skill matters here; 0 means the slot is empty. This
    // must come before ConstSkillGetData, which is asked about a real skill only.
    uint32_t skill, copy;
    CharCliSkillGetHotKeyState(hero->agentId, slot, &skill, &copy);
    if (!skill)
        return;
    // Held no-interact turns the hero's use of the skill on or off.
    if (GmViewIsNoInteract()) {
        (void)CharCliHeroSkillToggle(hero->agentId, slot);
        return;
    }
    // This test stands after the toggle on purpose of order: a skill can be switched on or off on
    // other maps too, but used only on a game map.
    if (MissionCliGetMap() != MISSION_MAP_GAME)
        return;
    // A skill whose target kind is 0 is sent with target 0. Otherwise the player's current target
    // goes along, which may itself be 0 when nothing is targeted.
    const bool needsTarget = ConstSkillGetData(skill).TargetKind() != 0;
    (void)CharCliHeroSkillUse(hero->agentId, slot, needsTarget ? AvGetTarget() : 0);
}

void GmViewHeroCommandKey (FrameId view, uint32_t key) {
    const FrameId compass = FrameGetChild(view, CONTROL_COMPASS);
    if (!compass)
        return;
    // The party cancel has its own message without a flag number, so it is handled before the
    // table search, which would not find it.
    if (key == CONST_KEY_COMMAND_PARTY_CANCEL) {
        FrameSendMessage(compass, COMPASS_MSG_CANCEL, nullptr, nullptr);
        return;
    }
    // AV_FLAGS doubles as "not found" and as the number sent for the action cancel. Key 217 gives
    // flag 3 and key 258 flag 4, while key 175 is not in the table and keeps 8. The key test below
    // tells that case from a foreign key, which is logged and dropped.
    uint32_t flag = AV_FLAGS;
    for (unsigned i = 0; i < AV_FLAGS; ++i)
        if (HERO_COMMAND_KEYS[i] == key)
            flag = i;
    if (flag == AV_FLAGS && key != CONST_KEY_ACTION_CANCEL) {
        LogMsg(1, L"Game view: key %u is no party command", key);
        return;
    }
    // The flag travels as a number inside the pointer argument, it is not an address. The receiver
    // has to cast it back and must not dereference it.
    FrameSendMessage(compass, COMPASS_MSG_COMMAND, reinterpret_cast<void *>((uintptr_t)flag), nullptr);
}

namespace {

// The same two values stand in GmViewHighlightMask for the foes. A change to one has to be made in
// the other, or the target keys and the highlights would disagree.
uint32_t FoeSet () {
    return MissionCliGetMap() == 1 ? 8200u : 0x2000001u;
}

uint32_t AllySet () {
    if (MissionCliGetMap() != 1)
        return 160u;
    // An observer's mask differs in the bit 0x2000000, which it lacks. GmViewHighlightMask makes
    // the same distinction, with 0x600 added to each of the ally values.
    return MissionCliIsObserver() ? 0x8000093u : 0xa000093u;
}

constexpr uint32_t ITEM_SET = 0x1000600;

// The target keys; true when the key is one of them.
bool TargetKey (FrameId view, uint32_t key, bool shift) {
    switch (key) {
        case 128:
        case 204:
            GmViewSelectAgent(AvGetTarget(), key == 204, 0);
            return true;
        case 147:
            AvTargetNearest(FoeSet());
            return true;
        case 149:
        case 158:
            // Shift reverses the direction of both keys. Key 149 alone goes to the next foe and
            // with Shift to the previous one; key 158 does the opposite. Keys 196 and 197 work
            // alike for the item set.
            if ((key == 149) != shift)
                AvTargetNext(FoeSet());
            else
                AvTargetPrevious(FoeSet());
            return true;
        case 160:
            AvSetTarget(CharCliAgentGetControlled());
            return true;
        case 188:
            AvTargetNearest(AllySet());
            return true;
        case 195:
            AvTargetNearest(ITEM_SET);
            return true;
        case 196:
        case 197:
            if ((key == 196) != shift)
                AvTargetNext(ITEM_SET);
            else
                AvTargetPrevious(ITEM_SET);
            return true;
        case 227:
            AvSetTarget(0);
            return true;
        // Three stages: a foe chosen by hand moves on to the next foe, an automatic foe becomes
        // the chosen target, and failing both the nearest foe is taken. A manual target that is no
        // foe does not block the later stages.
        case 300: {
            const unsigned manual = AvGetManualTarget();
            const unsigned automatic = AvGetAutoTarget();
            if (manual && AvFilterTest(manual, FoeSet()))
                AvTargetNext(FoeSet());
            else if (automatic && AvFilterTest(automatic, FoeSet()))
                AvSetTarget(automatic);
            else
                AvTargetNearest(FoeSet());
            return true;
        }
        // Without a manual target the automatic one is adopted first, so that target and camera
        // agree. With neither, the camera is given 0.
        case 301: {
            unsigned target = AvGetManualTarget();
            if (!target && (target = AvGetAutoTarget()) != 0)
                AvSetTarget(target);
            GmCamSetLookAtAgent(target);
            return true;
        }
        // The first press clears the manual target and the hover, and a press without a manual
        // target closes the dialogs. The result of CloseDialogs is not used, so unlike Escape this
        // key does not open the game menu.
        case 302:
            if (AvGetManualTarget()) {
                AvSetTarget(0);
                AvSetHoverAgent(0);
            } else
                CloseDialogs(view);
            return true;
        case 305:
            AvTargetScreenNext(FoeSet());
            return true;
        case 306:
            AvTargetScreenPrevious(FoeSet());
            return true;
        default:
            return false;
    }
}

} // namespace

namespace {

constexpr uint32_t KEY_HIGHLIGHT_ALLIES = 137;
constexpr uint32_t KEY_HIGHLIGHT_FOES = 148;
constexpr uint32_t KEY_HIGHLIGHT_ALL = 304;
constexpr unsigned PREF_FLAG_HIGHLIGHT_ALLIES = 89;
constexpr unsigned PREF_FLAG_HIGHLIGHT_FOES = 90;
constexpr unsigned PREF_FLAG_TARGET_HIGHLIGHT = 59;
constexpr unsigned MISSION_FLAG_NEARBY_TAGS = 0x40000;

// What is highlighted at the moment: the preference, or a held key's override of it. After
// changing either flag, GmViewUpdateHighlights must run, or the stored mask and the one shown stay
// old.
bool s_highlightAllies;
bool s_highlightFoes;
uint32_t s_highlightMask;

} // namespace

// Builds the mask from its arguments and the mission state alone and sets nothing. Off the game
// map with both groups on, 0x2000001 and 1696 (0x6a0) combine to 0x20006a1; with both off the mask
// is 0.
uint32_t GmViewHighlightMask (bool allies, bool foes) {
    const bool gameMap = MissionCliGetMap() == 1;
    uint32_t mask = 0;
    if (foes)
        mask |= gameMap ? 8200u : 0x2000001u;
    if (allies)
        mask |= !gameMap ? 1696u : MissionCliIsObserver() ? 0x8000693u
                                                          : 0xa000693u;
    return mask;
}

void GmViewUpdateHighlights () {
    s_highlightMask = GmViewHighlightMask(s_highlightAllies, s_highlightFoes);
    AvSetTagAlwaysMask(s_highlightMask);
}

uint32_t GmViewHoverMask () {
    // The wide mask needs all three: a game map, the preference and the mission flag. As two of
    // them depend on the mission, GmViewUpdateHoverMode has to run again when the mission changes.
    if (MissionCliGetMap() == 1 && PrefGetFlag(PREF_FLAG_TARGET_HIGHLIGHT) && (MissionCliGetMissionFlags() & MISSION_FLAG_NEARBY_TAGS))
        return MissionCliIsObserver() ? 0x800249fu : 0xa00249fu;
    return 0x404;
}

void GmViewUpdateHoverMode () {
    AvSetTagNearbyMask(GmViewHoverMask());
}

// The two highlight flags are taken from the value passed in, but the target highlight is read
// again from the preferences. For that flag the new value must already be stored when this is
// called. False means the flag is none of the three.
bool GmViewHighlightPrefChanged (unsigned flag, uint32_t value) {
    if (flag == PREF_FLAG_HIGHLIGHT_ALLIES)
        s_highlightAllies = value != 0;
    else if (flag == PREF_FLAG_HIGHLIGHT_FOES)
        s_highlightFoes = value != 0;
    else if (flag == PREF_FLAG_TARGET_HIGHLIGHT) {
        GmViewUpdateHoverMode();
        return true;
    } else
        return false;
    GmViewUpdateHighlights();
    return true;
}

uint32_t GmViewGetHighlights () {
    return s_highlightMask;
}

// Drops the override of a key still held and takes both groups from the preferences, then hands
// both masks to the agent view.
void GmViewHighlightsReset () {
    s_highlightAllies = PrefGetFlag(PREF_FLAG_HIGHLIGHT_ALLIES) != 0;
    s_highlightFoes = PrefGetFlag(PREF_FLAG_HIGHLIGHT_FOES) != 0;
    GmViewUpdateHighlights();
    GmViewUpdateHoverMode();
}

bool GmViewHighlightKeyUp (uint32_t key) {
    if (key != KEY_HIGHLIGHT_ALLIES && key != KEY_HIGHLIGHT_FOES && key != KEY_HIGHLIGHT_ALL)
        return false;
    // Each released key gives its flags back to the preferences.
    if (key != KEY_HIGHLIGHT_FOES)
        s_highlightAllies = PrefGetFlag(PREF_FLAG_HIGHLIGHT_ALLIES) != 0;
    if (key != KEY_HIGHLIGHT_ALLIES)
        s_highlightFoes = PrefGetFlag(PREF_FLAG_HIGHLIGHT_FOES) != 0;
    GmViewUpdateHighlights();
    return true;
}

// The branches are tried in order and the first match wins. True means the key belongs to this
// handler, even when there was nothing to do, such as a missing child frame or an empty slot.
bool GmViewCommandKey (FrameId view, uint32_t key, uint32_t modifiers) {
    const bool shift = (modifiers & MODIFIER_SHIFT) != 0;
    if (key == KEY_HIGHLIGHT_ALLIES || key == KEY_HIGHLIGHT_FOES || key == KEY_HIGHLIGHT_ALL) {
        // While held, the key of one group shows the opposite of its preference: off becomes
        // highlighted, on becomes hidden. The key for all forces both groups on whatever the
        // preferences say. GmViewHighlightKeyUp undoes this on release.
        if (key != KEY_HIGHLIGHT_FOES)
            s_highlightAllies = key == KEY_HIGHLIGHT_ALL || PrefGetFlag(PREF_FLAG_HIGHLIGHT_ALLIES) == 0;
        if (key != KEY_HIGHLIGHT_ALLIES)
            s_highlightFoes = key == KEY_HIGHLIGHT_ALL || PrefGetFlag(PREF_FLAG_HIGHLIGHT_FOES) == 0;
        GmViewUpdateHighlights();
        return true;
    }
    if (TargetKey(view, key, shift))
        return true;
    if (key >= KEY_SKILL_FIRST && key <= KEY_SKILL_LAST) {
        if (const unsigned self = CharCliAgentGetControlled())
            (void)GmSkillUseHotKey(self, key - KEY_SKILL_FIRST);
        return true;
    }
    if (key == CONST_KEY_ACTION_CANCEL) {
        // The character client keeps no action to cancel yet: the walk
        // stops and the party's commands are cancelled.
        WalkStop();
        GmViewHeroCommandKey(view, key);
        return true;
    }
    if (key == CONST_KEY_COMMAND_PARTY_CANCEL) {
        GmViewHeroCommandKey(view, key);
        return true;
    }
    for (uint32_t command : HERO_COMMAND_KEYS)
        if (key == command) {
            GmViewHeroCommandKey(view, key);
            return true;
        }
    if (key >= KEY_PARTY_FIRST && key <= KEY_PARTY_LAST) {
        GmViewSelectPartySlot(key - KEY_PARTY_FIRST);
        return true;
    }
    if (key >= KEY_PARTY_MORE_FIRST && key <= KEY_PARTY_MORE_LAST) {
        // The second run continues the numbering of the first: key 198 gives slot 8 and key 201
        // slot 11.
        GmViewSelectPartySlot(8 + key - KEY_PARTY_MORE_FIRST);
        return true;
    }
    if (key == KEY_PARTY_NEXT || key == KEY_PARTY_PREVIOUS) {
        GmViewCycleParty((key == KEY_PARTY_NEXT) != shift);
        return true;
    }
    // With no window to close, the key (Escape) opens the game menu.
    if (key == KEY_CLOSE_DIALOGS) {
        if (!CloseDialogs(view))
            GmViewToggleGameMenu(view);
        return true;
    }
    if ((key >= KEY_WEAPON_SET_FIRST && key <= KEY_WEAPON_SET_LAST) || key == KEY_WEAPON_CYCLE) {
        if (const FrameId bar = FrameGetChild(view, CONTROL_WEAPON_BAR)) {
            // Both messages carry a number in the pointer argument: the cycle sends 1 for forward
            // and 0 with Shift, the selection sends the set, so key 131 gives set 2.
            if (key == KEY_WEAPON_CYCLE)
                FrameSendMessage(bar, WEAPON_BAR_MSG_CYCLE, reinterpret_cast<void *>((uintptr_t)(shift ? 0 : 1)), nullptr);
            else
                FrameSendMessage(bar, WEAPON_BAR_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)(key - KEY_WEAPON_SET_FIRST)), nullptr);
        }
        return true;
    }
    // The chat opens on the whisper tab to the last player whispered with,
    // its message box focused.
    if (key == KEY_CHAT_REPLY) {
        if (const FrameId chat = FrameGetChild(view, CONTROL_CHAT))
            FrameSendMessage(chat, CHAT_MSG_WHISPER_TO, const_cast<wchar_t *>(ChatEditGetHistoryHead()), nullptr);
        return true;
    }
    // The chat's input opens with its message box focused; with Ctrl, on
    // the whisper tab to the targeted player.
    if (key == KEY_CHAT_OPEN) {
        const FrameId chat = FrameGetChild(view, CONTROL_CHAT);
        if (!chat)
            return true;
        if (!(modifiers & MODIFIER_CTRL)) {
            // The input is opened before the focus is asked for, since the focus is meant for the
            // message box that opening brings up.
            FrameSendMessage(chat, CHAT_MSG_OPEN_INPUT, nullptr, nullptr);
            FrameSendMessage(chat, CHAT_MSG_FOCUS, nullptr, nullptr);
        } else if (const unsigned player = CharCliAgentGetPlayer(AvGetTarget())) {
            if (const wchar_t * name = CharCliPlayerGetName(player))
                FrameSendMessage(chat, CHAT_MSG_WHISPER_TO, const_cast<wchar_t *>(name), nullptr);
        }
        return true;
    }
    if (key == KEY_CHAT_TOGGLE) {
        if (const FrameId chat = FrameGetChild(view, CONTROL_CHAT)) {
            // The chat writes its answer here. Starting at 0 means that a chat which gives no
            // answer is taken as open and is told to close.
            uint32_t closed = 0;
            FrameSendMessage(chat, CHAT_MSG_IS_CLOSED, nullptr, &closed);
            FrameSendMessage(chat, closed ? CHAT_MSG_OPEN_FULL : CHAT_MSG_CLOSE, nullptr, nullptr);
        }
        return true;
    }
    if (key >= KEY_BAG_FIRST && key <= KEY_BAG_LAST) {
        // The bag is shown only when this key has just opened the inventory. If the window is
        // already open, or could not be opened, the key is consumed without effect. Key 180 asks
        // for bag 2.
        if (!DialogGetFrame(view, DLG_INVENTORY) && !MissionCliIsChapter5Mission())
            if (const FrameId inventory = GmViewOpenDialog(view, DLG_INVENTORY, true, nullptr))
                FrameSendMessage(inventory, INVENTORY_MSG_SHOW_BAG, reinterpret_cast<void *>((uintptr_t)(key - KEY_BAG_FIRST)), nullptr);
        return true;
    }
    for (unsigned slot = 0; slot < GM_HERO_COMMANDER_SLOTS; ++slot) {
        if (key != HERO_COMMANDER_KEYS[slot])
            continue;
        // A slot without a hero does nothing.
        uint32_t heroId = GmContextExists() ? GmContextGet().heroCommanderSlot[slot] : 0;
        if (heroId)
            FrameBroadcast(MSG_HERO_COMMANDER_TOGGLE, &heroId, nullptr);
        return true;
    }
    for (unsigned number = 0; number < HERO_NUMBERS; ++number)
        if (key >= HERO_SKILL_KEYS[number] && key < HERO_SKILL_KEYS[number] + CHAR_SKILL_HOTKEYS) {
            // Key 240 lies in the range starting at 237, so it is hero number 1 and slot 240 - 237
            // = 3.
            GmViewHeroUseSkill(number, key - HERO_SKILL_KEYS[number]);
            return true;
        }
    if (key == KEY_PET_OWN) {
        OpenPetCommander(CharCliAgentGetControlled());
        return true;
    }
    for (unsigned slot = 0; slot < GM_HERO_COMMANDER_SLOTS; ++slot)
        if (key == PET_COMMANDER_KEYS[slot]) {
            // An empty slot gives agent 0, which OpenPetCommander turns into a log line and
            // nothing else.
            OpenPetCommander(CommanderHeroAgent(slot));
            return true;
        }
    if (key == KEY_RELEASE_HELD_ITEM) {
        (void)CharCliReleaseHeldItem();
        return true;
    }
    if (GmViewTemplateKey(key))
        return true;
    if (key == KEY_PVP_ITEM_CREATE) {
        if (MissionCliGetMap() == 0 && CharCliIsFlag11Set())
            GmViewToggleDialog(view, DLG_PVP_ITEM_CREATE, nullptr);
        return true;
    }
    // The dialogs toggled by their own command key.
    for (unsigned row = 0; row < GM_DIALOGS; ++row)
        if (GmViewGetDialogRow(row).commandKey == key && GmViewGetDialogRow(row).startMenuIndex == GM_START_MENU_NONE) {
            GmViewToggleDialog(view, row, nullptr);
            return true;
        }
    // Reached when no branch and no dialog row claims the key. Because the dialog rows come last,
    // a row whose command key equals one handled above would not be opened from here.
    return false;
}

// An answer of 0 refuses the drop; GmViewDrop relies on that. For the two bag kinds subKind is the
// item id, for kind 8 it is compared with 8, and the other kinds ignore it.
uint32_t GmViewDragAnswer (uint32_t kind, uint32_t subKind) {
    const unsigned mapKind = MissionCliGetMap();
    // Dropping items is refused while a cinematic plays, even on a game map.
    const bool playing = mapKind == 1 && !CineCliIsPlaying();
    switch (kind) {
        case DRAG_COMPASS_MARKER:
            return 1;
        case DRAG_ITEM:
            return playing ? 5 : 0;
        case 7:
            return 5;
        case 8:
            return mapKind == 0 || subKind == 8 ? 5 : 0;
        case 9:
        case 10:
            return kind;
        case DRAG_BAG_ITEM:
        case DRAG_BAG:
            return playing && GmViewItemMayDrop(subKind) ? 5 : 0;
        default:
            // A gadget needs the target's answer, which is not kept here
            // yet.
            return 0;
    }
}

void GmViewDrop (FrameId view, const FrameMsgDrag & drag) {
    if (drag.code == DRAG_COMPASS_MARKER) {
        // The compass places the flag in hand where the drop's ray meets
        // the ground.
        if (const FrameId compass = FrameGetChild(view, CONTROL_COMPASS)) {
            // The parameter is const and the message takes a plain pointer, so the compass is
            // given a copy and cannot change the caller's data.
            FrameMsgDrag drop = drag;
            FrameSendMessage(compass, FRAME_MSG_EX, &drop, nullptr);
        }
        return;
    }
    // For item drags the data pointer holds the item id as a number. It is read only after the
    // compass marker has been dealt with, which passes the drag on whole.
    const uint32_t item = (uint32_t) reinterpret_cast<uintptr_t>(drag.data);
    if (drag.code == DRAG_ITEM && GmViewDragAnswer(drag.code, 0))
        GmViewDropItem(item);
    // The answer is asked for again at the moment of the drop, because a cinematic may have begun
    // or the item's state changed during the drag. Here the item id has to be passed, since
    // GmViewItemMayDrop decides on it; a plain item drag needs none and passes 0.
    if ((drag.code == DRAG_BAG_ITEM || drag.code == DRAG_BAG) && GmViewDragAnswer(drag.code, item))
        GmViewDropBagItem(view, item);
}
