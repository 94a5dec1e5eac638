// The game view's interface messages that open the server's windows (the
// announcement, the tournaments, the hair stylist, the skill offers),
// carry out the inventory's moves and equips, shake the camera for hits,
// flash the view, follow the party's locks and results, the level, new
// quests, the first item picked up and the HUD's window preferences, grey
// the view while the player is dead, hold the party window in the
// outposts that hold the party, remember the party's players in the
// friends list, tell the district chooser its district, and answer the
// window-layout page and the held-off actions. Records come
// from the server through the client modules: a record the client cannot
// read is refused with a log line.
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/gmchat.h"
#include "zq/ui/game/gmcoreaction.h"
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/gmitemhelpers.h"
#include "zq/ui/game/gmitemsplit.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmnpcinteract.h"
#include "zq/ui/game/gmskoffer.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/inventory/inv.h"

#include "base/rtl/log.h"
#include "engine/services/postproc/postproc.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avcharact.h"
#include "zq/agentview/avitem.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charstat.h"
#include "zq/comm/comm.h"
#include "zq/friend/friend.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gclogin.h"
#include "zq/party/cli/partycli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictldistrict.h"
#include "zq/ui/dialog/uidlg.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr uint32_t TEXT_QUEST_ADDED = 1735;
constexpr uint32_t LEVEL_DECK_BUILDER = 2;
constexpr uint32_t MISSION_FLAG_NO_DECK_BUILDER = 0x40000;
constexpr unsigned MISSION_NO_DECK_BUILDER = 212;
constexpr uint32_t HUD_OUTLINE_FIRST = 135;
constexpr int32_t CHILD_MOVE_SPLIT = 107;
constexpr uint32_t TEXT_MOVE_SPLIT_OK = 32942;
constexpr uint32_t TEXT_MOVE_SPLIT_PROMPT = 32945;

bool ValidText (const wchar_t * text) {
    return text && text[0] && TextValidateCoded(text);
}

// {coded text}: the announcement is made again with the new text.
void OnAnnouncement (FrameId view, const uintptr_t * words) {
    if (!words)
        return;
    const wchar_t * text = reinterpret_cast<const wchar_t *>(words[0]);
    if (!ValidText(text)) {
        LogMsg(2, "Game view: an announcement without a valid text refused");
        return;
    }
    (void)GmViewOpenDialog(view, DLG_ANNOUNCEMENT, true, const_cast<wchar_t *>(text));
}

// The item's coded name (the item client's text for none without one).
const wchar_t * ItemName (unsigned itemId) {
    const wchar_t * name = nullptr;
    ItemCliGetName(itemId, 0, &name);
    return name;
}

// {tome item, profession, elite}: the tome window shows the new tome.
void OnSkillTome (FrameId view, const GmSkillTomeCreate * tome) {
    (void)GmViewOpenDialog(view, DLG_SKILL_TOME, false, nullptr);
    if (!tome)
        return;
    if (!tome->itemId || !ItemCliValidate(tome->itemId)) {
        LogMsg(2, "Game view: a skill tome of item %u the client does not hold refused", tome->itemId);
        return;
    }
    GmSkillTomeCreate create = *tome;
    (void)GmViewOpenDialog(view, DLG_SKILL_TOME, true, &create);
    // A tome the window refuses closes it at once.
    if (const FrameId window = DialogGetFrame(view, DLG_SKILL_TOME))
        if (const wchar_t * name = ItemName(tome->itemId))
            FrameSetTitle(window, name);
}

// {skill, agent, owned}: the placement of a skill just gained; the agent
// that gave it is the vendor agent.
void OnSkillPlace (FrameId view, const GmSkillPlaceCreate * place) {
    if (!place)
        return;
    GmViewCloseNpcDialogs(view);
    GmSkillPlaceCreate create = *place;
    (void)GmViewOpenDialog(view, DLG_SKILL_PLACE, true, &create);
    GmViewSetVendorAgent(place->agent);
}

// Stat 9 (the level) reaching 2 opens the deck builder, except on the
// missions of flag 0x40000 and on mission 212.
void OnStatChanged (FrameId view, unsigned stat) {
    if (stat != CHAR_STAT_LEVEL || CharCliGetStat(CHAR_STAT_LEVEL) != LEVEL_DECK_BUILDER)
        return;
    if ((MissionCliGetMissionFlags() & MISSION_FLAG_NO_DECK_BUILDER) || MissionCliGetMissionId() == MISSION_NO_DECK_BUILDER)
        return;
    (void)GmViewOpenDialog(view, DLG_DECK_BUILDER, true, nullptr);
}

// {quest}: a quest with a name is announced as a notify text.
void OnQuestAdded (const UiMsgQuest * quest) {
    if (!quest)
        return;
    CharQuest record = {};
    if (!CharCliQuestGet(quest->questId, &record) || !record.name || !record.name[0])
        return;
    if (!TextValidateCoded(record.name)) {
        LogMsg(2, "Game view: quest %u with a name that is no valid text is not announced", quest->questId);
        return;
    }
    const wchar_t * text = TextEncodeFormat(TEXT_QUEST_ADDED, TEXT_PARAM_CODED_FIRST, record.name, 0);
    if (text)
        FrameBroadcast(UI_MSG_MISSION_TEXT_BLOCK, &text, nullptr);
}

// {code, coded text}: the party's result is an error line.
void OnPartyResult (const uintptr_t * words) {
    if (!words)
        return;
    const wchar_t * text = reinterpret_cast<const wchar_t *>(words[1]);
    if (!text || !text[0])
        return;
    if (!TextValidateCoded(text)) {
        LogMsg(2, "Game view: a party result %u without a valid text refused", (unsigned)words[0]);
        return;
    }
    CommCliPostCodedText(GM_CHAT_CHANNEL_ERROR, text);
}

// A changed window preference places the HUD elements that keep their
// place in it.
void OnPrefWindowChanged (FrameId view, const PrefMsgWindowChanged * changed) {
    if (!changed)
        return;
    GmHudCustomizeTable table;
    GmViewGetHudCustomizeTable(&table);
    for (unsigned i = 0; i < table.codeCount; ++i)
        if (table.windowPrefs[i] == changed->id)
            GmViewApplyHudPref(view, i);
}

// The window-layout page's question: the HUD elements that take part.
void OnWindowLayoutQuery (FrameId view, WindowLayoutQuery * query) {
    if (!query)
        return;
    static uint32_t s_codes[GM_HUD_CUSTOMIZE_MAX];
    static uint32_t s_flags[GM_HUD_CUSTOMIZE_MAX];
    static uint32_t s_prefs[GM_HUD_CUSTOMIZE_MAX];
    GmHudCustomizeTable table;
    GmViewGetHudCustomizeTable(&table);
    const unsigned count = table.codeCount < GM_HUD_CUSTOMIZE_MAX ? table.codeCount : GM_HUD_CUSTOMIZE_MAX;
    for (unsigned i = 0; i < count; ++i) {
        s_codes[i] = (uint32_t)table.codes[i];
        s_flags[i] = table.alwaysShown[i] ? DLG_WINDOW_LAYOUT_UNLISTED : 0;
        s_prefs[i] = table.windowPrefs[i];
    }
    *query = { view, count, s_codes, s_flags, s_prefs, HUD_OUTLINE_FIRST };
}

// {item, agent}: the item is used on (worn by) the agent.
void OnEquipRequest (const uint32_t * words) {
    if (!words)
        return;
    if (!words[0] || !words[1]) {
        LogMsg(2, "Game view: a request to equip item %u on agent %u refused", words[0], words[1]);
        return;
    }
    (void)GmItemEquip(words[0], words[1]);
}

// {item, bag, position, split}: the stack goes whole to the bag's
// position, or the split dialog asks how many first.
void OnMoveRequest (FrameId view, const InvMoveRequest * move) {
    if (!move)
        return;
    if (!move->itemId) {
        LogMsg(2, "Game view: a request to move no item refused");
        return;
    }
    if (!move->split) {
        (void)GmItemMoveToBag(move->itemId, ItemCliGetQuantity(move->itemId), move->bagSlot, move->position);
        return;
    }
    while (const FrameId old = FrameGetChild(view, CHILD_MOVE_SPLIT))
        FrameDestroy(old);
    const std::wstring ok = TextEncode(TEXT_MOVE_SPLIT_OK), prompt = TextEncode(TEXT_MOVE_SPLIT_PROMPT);
    const GmItemSplitCreate create = { move->itemId, ok.c_str(), prompt.c_str() };
    const FrameId dialog = FrameCreate(view, 0, CHILD_MOVE_SPLIT, GmItemSplitProc, const_cast<GmItemSplitCreate *>(&create), L"GmItemSplit");
    // A stack of fewer than two closes the dialog as it is made.
    if (!dialog || !FrameIsValid(dialog))
        return;
    FrameAddClass(dialog, UiCtlDlgProc, 0);
    GmViewCentreDialog(view, dialog);
    const uint32_t slot[2] = { move->bagSlot, move->position };
    FrameSendMessage(dialog, GM_ITEM_SPLIT_MSG_SET_SLOT, const_cast<uint32_t *>(slot), nullptr);
}

// A hit's shake, weaker by 0.0032 a unit of distance from the focus
// agent; a shake that does not reach the camera is none. Values that are
// not finite are refused, logged.
constexpr float SHAKE_FALL_OFF = 0.0032f;

void Shake (float strength, float seconds, float distance) {
    if (!std::isfinite(strength) || !std::isfinite(seconds) || !std::isfinite(distance) || seconds <= 0.0f) {
        LogMsg(2, "Game view: a shake of %g for %g s refused", (double)strength, (double)seconds);
        return;
    }
    const float left = strength - distance * SHAKE_FALL_OFF;
    if (left > 0.0f)
        GmCamShake(left, seconds);
}

void OnAgentShake (const AvMsgAgentShake * shake) {
    if (!shake)
        return;
    const AgentId focus = AvGetFocusAgent();
    if (!focus || !AvValidate(focus) || !shake->agent || !AvValidate(shake->agent))
        return;
    float from[3], to[3];
    AvGetPosition(focus, from);
    AvGetPosition(shake->agent, to);
    Shake(shake->intensity, shake->seconds, std::sqrt((to[0] - from[0]) * (to[0] - from[0]) + (to[1] - from[1]) * (to[1] - from[1]) + (to[2] - from[2]) * (to[2] - from[2])));
}

// The same with a point of the ground: the distance over the ground.
void OnPointShake (const GmMsgPointShake * shake) {
    if (!shake)
        return;
    const AgentId focus = AvGetFocusAgent();
    if (!focus || !AvValidate(focus))
        return;
    float from[3];
    AvGetPosition(focus, from);
    Shake(shake->strength, shake->seconds, std::hypot(shake->x - from[0], shake->y - from[1]));
}

// The first item picked up while preference flag 48 is set: in the
// missions of world 1 an item other than of kinds 6 and 20 opens the
// inventory and clears the flag (those two kinds leave it for the next);
// elsewhere the flag is only cleared.
constexpr unsigned PREF_FLAG_FIRST_PICK_UP = 48;
constexpr uint32_t WORLD_FIRST_PICK_UP = 1;
constexpr uint8_t ITEM_KINDS_NOT_SHOWN[] = { 6, 20 };

void OnItemPickedUp (FrameId view, unsigned itemId) {
    if (!PrefGetFlag(PREF_FLAG_FIRST_PICK_UP))
        return;
    const unsigned mission = MissionCliGetMissionId();
    if (mission < MISSIONS && ConstMissionGetClientData(mission).world == WORLD_FIRST_PICK_UP) {
        const uint8_t kind = ItemCliGetData(itemId).type;
        if (kind == ITEM_KINDS_NOT_SHOWN[0] || kind == ITEM_KINDS_NOT_SHOWN[1])
            return;
        (void)GmViewOpenDialog(view, DLG_INVENTORY, true, nullptr);
    }
    PrefSetFlag(PREF_FLAG_FIRST_PICK_UP, 0);
}

// The player's death greys the view out slowly (no tint, little colour)
// and resurrection brings the colours back; an observer's view stays.
constexpr float DEATH_SATURATION = 0.4f;
constexpr float DEATH_FADE_IN_SECONDS = 4.0f;
constexpr float DEATH_FADE_OUT_SECONDS = 1.0f;

void OnFocusDeath (bool died) {
    if (MissionCliIsObserver())
        return;
    if (!died) {
        PostProcFadeOut(DEATH_FADE_OUT_SECONDS);
        return;
    }
    PostProcBlendTint(0.0f, nullptr, DEATH_SATURATION);
    PostProcFadeIn(DEATH_FADE_IN_SECONDS);
}

// {word}: the outposts of mission flag 0x80000 hold the party; while the
// party state is on its window hides, and when it ends a locked party
// that may act is shown its battle guide (unless a party message shows).
constexpr uint32_t MISSION_FLAG_PARTY_HELD = 0x80000;
constexpr int32_t CHILD_PARTY_MESSAGE = 6;

void OnPartyState (FrameId view, const uint32_t * words) {
    if (!words || MissionCliGetMap() != 0 || !(MissionCliGetMissionFlags() & MISSION_FLAG_PARTY_HELD))
        return;
    const bool held = words[0] != 0;
    GmViewSetShown(view, CONTROL_PARTY_MAIN, !held, SHOW_TYPE_CONTROL);
    if (!held && PartyCliIsMembershipLocked() && !FrameGetChild(view, CHILD_PARTY_MESSAGE) && (PartyCliGetPartyFlags() & PARTY_FLAG_ACTIONS))
        (void)GmViewOpenDialog(view, DLG_PARTY_BATTLE, true, nullptr);
}

// {party, enabled}: the party's other players are remembered.
void OnPartyOwn (const uint32_t * words) {
    if (!words)
        return;
    const unsigned count = PartyCliGetPlayerCount(words[0]);
    for (unsigned i = 0; i < count; ++i)
        if (const PartyPlayer * player = PartyCliGetPlayer(words[0], i))
            GmViewRememberPlayer(player->playerId, GM_FRIEND_CATEGORY_PARTY);
}

// {party, player entry}
void OnPartyPlayerAdded (const uintptr_t * words) {
    if (const PartyPlayer * player = words ? reinterpret_cast<const PartyPlayer *>(words[1]) : nullptr)
        GmViewRememberPlayer(player->playerId, GM_FRIEND_CATEGORY_PARTY);
}

// {district}: the chooser shows the current mission's district in the
// game server's territory and the district's region.
void OnDistrictChanged (FrameId view, const int32_t * words) {
    if (const FrameId chooser = words ? FrameGetChild(view, GM_VIEW_CHILD_DISTRICT) : 0)
        GmViewSetDistrict(chooser, words[0]);
}

} // namespace

void GmViewSetDistrict (FrameId chooser, int32_t district) {
    const UiCtlDistrict current = { MissionCliGetMissionId(), GcGetTerritory(), MissionCliGetDistrictRegion(), district };
    FrameSendMessage(chooser, UI_CTL_DISTRICT_MSG_SET_CURRENT, const_cast<UiCtlDistrict *>(&current), nullptr);
}

void GmViewExamineTarget () {
    if (!MissionCliIsGameMaster()) {
        LogMsg(1, "Game view: examining is for game masters");
        return;
    }
    wchar_t line[32];
    const AgentId target = AvGetTarget();
    std::swprintf(line, sizeof(line) / sizeof(line[0]), L"/.examine %u", (unsigned)target);
    CommCliSendText(line, target);
}

void GmViewRememberPlayer (unsigned playerId, unsigned category) {
    if (!playerId || playerId == MissionCliGetPlayerId())
        return;
    const wchar_t * name = CharCliPlayerGetName(playerId);
    if (!name || !name[0]) {
        LogMsg(1, "Game view: player %u, whom the client does not know, is not remembered", playerId);
        return;
    }
    if (FriendFindByName(name))
        return;
    if (FriendGetCategoryCount(category) >= GM_VIEW_REMEMBERED_MAX) {
        LogMsg(1, "Game view: player %u is not remembered: friends category %u holds %u players", playerId, category, GM_VIEW_REMEMBERED_MAX);
        return;
    }
    FriendAdd(name, name, category);
}

bool GmViewOnWindowNotify (FrameId view, const FrameNotify & n) {
    if (n.childId != CHILD_MOVE_SPLIT || n.notifyId != GM_ITEM_SPLIT_NOTIFY_DONE)
        return false;
    const GmItemSplitAnswer * answer = static_cast<const GmItemSplitAnswer *>(n.param);
    if (!answer || !answer->itemId) {
        LogMsg(2, "Game view: a split of no item refused");
        return true;
    }
    uint32_t slot[2] = { 0, INV_POSITION_ANY };
    if (const FrameId dialog = FrameGetChild(view, CHILD_MOVE_SPLIT))
        FrameSendMessage(dialog, GM_ITEM_SPLIT_MSG_GET_SLOT, nullptr, slot);
    (void)GmItemMoveToBag(answer->itemId, answer->count, slot[0], slot[1]);
    return true;
}

const uint32_t GM_VIEW_WINDOW_MESSAGES[] = { UI_MSG_ANNOUNCEMENT, UI_MSG_AUTOTOURN_OPEN, UI_MSG_HAIR_STYLE_OPEN, UI_MSG_HAIR_STYLE_SHOW, UI_MSG_VIEW_FORWARD, UI_MSG_SKILL_CAPTURE_OFFER, UI_MSG_SKILL_PLACE_OFFER, UI_MSG_SKILL_TOME_OPEN, UI_MSG_CHAR_STAT_CHANGED, UI_MSG_QUEST_ADDED, UI_MSG_PARTY_LOCK_FLAG_CHANGED, UI_MSG_PARTY_STATUS, UI_MSG_PARTY_LOCK_CHANGED, UI_MSG_PREF_WINDOW_CHANGED, UI_MSG_WINDOW_LAYOUT_QUERY, UI_MSG_SCREEN_FLASH, UI_MSG_EQUIP_ITEM_REQUEST, UI_MSG_MOVE_ITEM_REQUEST, UI_MSG_ACTIONS_SUPPRESSED_QUERY, UI_MSG_AGENT_SHAKE, UI_MSG_POINT_SHAKE, UI_MSG_ITEM_PICKED_UP, UI_MSG_EXAMINE_TARGET, UI_MSG_PLAYER_DIED, UI_MSG_PLAYER_RESURRECTED, UI_MSG_PARTY_HOLD_CHANGED, UI_MSG_PARTY_RESET, UI_MSG_PARTY_PLAYER_ADDED, UI_MSG_MISSION_DISTRICT_CHANGED };
const unsigned GM_VIEW_WINDOW_MESSAGE_COUNT = sizeof(GM_VIEW_WINDOW_MESSAGES) / sizeof(GM_VIEW_WINDOW_MESSAGES[0]);

bool GmViewWindowMessage (FrameId view, uint32_t msgId, void * msg) {
    switch (msgId) {
        case UI_MSG_ANNOUNCEMENT:
            OnAnnouncement(view, static_cast<const uintptr_t *>(msg));
            return true;
        case UI_MSG_AUTOTOURN_OPEN:
            // {agent}: the window takes its title from the agent.
            if (msg) {
                uint32_t agent = *static_cast<const uint32_t *>(msg);
                (void)GmViewOpenDialog(view, DLG_AUTO_TOURN, true, &agent);
            }
            return true;
        case UI_MSG_HAIR_STYLE_OPEN:
        case UI_MSG_HAIR_STYLE_SHOW:
            (void)GmViewOpenDialog(view, DLG_HAIR_STYLE, true, nullptr);
            return true;
        case UI_MSG_VIEW_FORWARD: {
            uint32_t on = 1;
            FrameBroadcast(UI_MSG_VIEW_FORWARDED, &on, nullptr);
            return true;
        }
        case UI_MSG_SKILL_CAPTURE_OFFER:
            if (msg) {
                GmSkillCaptureCreate create = *static_cast<const GmSkillCaptureCreate *>(msg);
                (void)GmViewOpenDialog(view, DLG_SKILL_CAPTURE, true, &create);
            }
            return true;
        case UI_MSG_SKILL_PLACE_OFFER:
            OnSkillPlace(view, static_cast<const GmSkillPlaceCreate *>(msg));
            return true;
        case UI_MSG_SKILL_TOME_OPEN:
            OnSkillTome(view, static_cast<const GmSkillTomeCreate *>(msg));
            return true;
        case UI_MSG_CHAR_STAT_CHANGED:
            // The stat's index is the message itself.
            OnStatChanged(view, (unsigned)reinterpret_cast<uintptr_t>(msg));
            return true;
        case UI_MSG_QUEST_ADDED:
            OnQuestAdded(static_cast<const UiMsgQuest *>(msg));
            return false;
        case UI_MSG_PARTY_LOCK_FLAG_CHANGED:
            // {locked}: the party's unlocking closes the battle guide while
            // the party may act.
            if (msg && *static_cast<const uint32_t *>(msg) == 0 && (PartyCliGetPartyFlags() & PARTY_FLAG_ACTIONS))
                (void)GmViewOpenDialog(view, DLG_PARTY_BATTLE, false, nullptr);
            return true;
        case UI_MSG_PARTY_STATUS:
            OnPartyResult(static_cast<const uintptr_t *>(msg));
            return true;
        case UI_MSG_PARTY_LOCK_CHANGED:
            // {locked}: a locked party searches no more.
            if (msg && *static_cast<const uint32_t *>(msg))
                (void)GmViewOpenDialog(view, DLG_PARTY_SEARCH, false, nullptr);
            return true;
        case UI_MSG_PREF_WINDOW_CHANGED:
            OnPrefWindowChanged(view, static_cast<const PrefMsgWindowChanged *>(msg));
            return false;
        case UI_MSG_WINDOW_LAYOUT_QUERY:
            OnWindowLayoutQuery(view, static_cast<WindowLayoutQuery *>(msg));
            return true;
        case UI_MSG_SCREEN_FLASH:
            if (msg)
                (void)GmViewScreenFlash(view, static_cast<const GmScreenFlash *>(msg)->color);
            return true;
        case UI_MSG_EQUIP_ITEM_REQUEST:
            OnEquipRequest(static_cast<const uint32_t *>(msg));
            return true;
        case UI_MSG_MOVE_ITEM_REQUEST:
            OnMoveRequest(view, static_cast<const InvMoveRequest *>(msg));
            return true;
        case UI_MSG_ACTIONS_SUPPRESSED_QUERY:
            // The out word: 1 while the player holds off interaction.
            if (msg)
                *static_cast<uint32_t *>(msg) = GmViewIsNoInteract() ? 1 : 0;
            return true;
        case UI_MSG_AGENT_SHAKE:
            OnAgentShake(static_cast<const AvMsgAgentShake *>(msg));
            return true;
        case UI_MSG_POINT_SHAKE:
            OnPointShake(static_cast<const GmMsgPointShake *>(msg));
            return true;
        case UI_MSG_EXAMINE_TARGET:
            GmViewExamineTarget();
            return true;
        case UI_MSG_ITEM_PICKED_UP:
            // The item id is the message itself.
            OnItemPickedUp(view, (unsigned)reinterpret_cast<uintptr_t>(msg));
            return true;
        case UI_MSG_PLAYER_DIED:
        case UI_MSG_PLAYER_RESURRECTED:
            OnFocusDeath(msgId == UI_MSG_PLAYER_DIED);
            return true;
        case UI_MSG_PARTY_HOLD_CHANGED:
            OnPartyState(view, static_cast<const uint32_t *>(msg));
            return false;
        case UI_MSG_PARTY_RESET:
            OnPartyOwn(static_cast<const uint32_t *>(msg));
            GmViewRebuildPartyWindow(view);
            return false;
        case UI_MSG_PARTY_PLAYER_ADDED:
            OnPartyPlayerAdded(static_cast<const uintptr_t *>(msg));
            return false;
        case UI_MSG_MISSION_DISTRICT_CHANGED:
            OnDistrictChanged(view, static_cast<const int32_t *>(msg));
            return true;
        default:
            return false;
    }
}
