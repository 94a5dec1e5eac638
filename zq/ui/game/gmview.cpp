// The game view frame: its creation with the HUD children and the
// remembered dialogs, the hide bytes of the show types, the customizable
// HUD elements, its layout, the full-screen world map, the scene it draws
// each frame and its teardown.
#include "zq/ui/game/gmview.h"
#include "zq/account/cli/accountcli.h"
#include "zq/trade/cli/tradecli.h"
#include "zq/ui/controls/uictldistrict.h"
#include "zq/ui/game/agenttext/agenttext.h"
#include "zq/ui/game/attributes/attrib.h"
#include "zq/ui/game/autotourn/atn.h"
#include "zq/ui/game/book/book.h"
#include "zq/ui/game/compass/compass.h"
#include "zq/ui/game/credits/credits.h"
#include "zq/ui/game/feat/feat.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmagentstatus.h"
#include "zq/ui/game/gmchat.h"
#include "zq/ui/game/gmdeckbuilder.h"
#include "zq/ui/game/gmdye.h"
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmmission.h"
#include "zq/ui/game/gmnpcinteract.h"
#include "zq/ui/game/gmstartmenu.h"
#include "zq/ui/game/gmtrade.h"
#include "zq/ui/game/inventory/inv.h"
#include "zq/ui/game/inventory/invaccount.h"
#include "zq/ui/game/inventory/invsalvage.h"
#include "zq/ui/game/inventory/invupgrade.h"
#include "zq/ui/game/map/worldmap.h"
#include "zq/ui/game/observe/observe.h"
#include "zq/ui/game/party/party.h"
#include "zq/ui/game/score/score.h"
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/uipregame.h"
#include "zq/ui/uistatus.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/agent/agent.h"
#include "engine/gr/grdev.h"
#include "engine/map/map.h"
#include "engine/model/mdlapi.h"
#include "engine/services/postproc/postproc.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avagent.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charattrib.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charequip.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charscore.h"
#include "zq/char/cli/charvendor.h"
#include "zq/cinematic/cli/cinecli.h"
#include "zq/comm/comm.h"
#include "zq/const/const.h"
#include "zq/friend/friend.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/param/param.h"
#include "zq/party/cli/partycli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/controls/skilllist.h"
#include "zq/ui/game/party/ps.h"
#include "zq/ui/ui.h"

#include <cstring>
#include <cwchar>
#include <string>

namespace {

uint8_t s_hideMask[CONTROL_DIRECTLY_MAPPED_TERM];
float s_layoutSize[2];

struct ViewFlags {
    bool observing;
    bool hudHiddenAtStart;
    bool cinematicPostProcess;
    bool worldMapFull;
    bool battleMap;
    bool mapPostProcess;
    bool labelsDeferred;
};
ViewFlags s_flags;

// Guild halls name their guild in the map title: their labels wait for
// the guild data.
constexpr unsigned MISSION_TYPE_GUILD_HALL = 4;
constexpr int32_t CHILD_MAP_TITLE = 0;

// The agent view runs while the game view shows a map: it lays its agents
// out over the map's rectangle.
bool s_agentViewRunning;

void StartAgentView () {
    if (s_agentViewRunning)
        return;
    if (!MapIsCreated()) {
        LogMsg(1, L"Game view: no map is loaded, the agent view does not start");
        return;
    }
    AvInitialize();
    s_agentViewRunning = true;
}

void StopAgentView () {
    if (!s_agentViewRunning)
        return;
    AvShutdown();
    s_agentViewRunning = false;
}

void ShowLabels (FrameId view) {
    (void)GmLabelShowMapTitle(view);
}

// The view's part of the interface messages of hints, labels and
// cinematics; true when the view has nothing more to do with the message.
bool LabelMessage (FrameId view, uint32_t msgId, const void * msg) {
    switch (msgId) {
        case UI_MSG_HINT_ADDED:
            if (msg)
                (void)GmViewAddHint(view, *static_cast<const UiMsgHint *>(msg));
            return true;
        case UI_MSG_HINT_REMOVED:
            if (msg)
                GmViewRemoveHint(view, *static_cast<const uint32_t *>(msg));
            return true;
        case UI_MSG_GUILD_INFO:
        case UI_MSG_GUILD_CHANGED:
            if (s_flags.labelsDeferred) {
                s_flags.labelsDeferred = false;
                if (!s_flags.hudHiddenAtStart)
                    ShowLabels(view);
            }
            return false;
        case UI_MSG_NAME_LABEL:
            if (msg)
                (void)GmLabelCreate(view, 0, *static_cast<const GmLabelRequest *>(msg));
            return true;
        case UI_MSG_CINE_STARTED:
            // The cinematic draws the scene its own way: the HUD, the
            // agents and the speech bubbles over them go while it plays.
            if (s_flags.cinematicPostProcess) {
                s_flags.cinematicPostProcess = false;
                FrameInvalidateLayout(view);
            }
            FrameUnsubscribe(view, UI_MSG_AGENT_MONOLOG);
            GmViewSetShownAll(view, SHOW_TYPE_CINEMATIC, false);
            AvHideAgents();
            // The map's title goes; the cinematic shows titles of its own.
            if (const FrameId title = FrameGetChild(view, CHILD_MAP_TITLE))
                FrameFade(title, FrameGetOpacity(title), 0, 1, FRAME_FADE_DESTROY);
            return false;
        case UI_MSG_CINE_ENDED:
            FrameSubscribe(view, UI_MSG_AGENT_MONOLOG);
            GmViewSetShownAll(view, SHOW_TYPE_CINEMATIC, true);
            AvShowAgents();
            if (s_flags.hudHiddenAtStart) {
                s_flags.hudHiddenAtStart = false;
                if (!s_flags.labelsDeferred)
                    ShowLabels(view);
            }
            return false;
        default:
            return false;
    }
}

const uint32_t LABEL_MESSAGES[] = { UI_MSG_HINT_ADDED, UI_MSG_HINT_REMOVED, UI_MSG_GUILD_INFO, UI_MSG_GUILD_CHANGED, UI_MSG_NAME_LABEL, UI_MSG_CINE_STARTED, UI_MSG_CINE_ENDED };

// Presence changes of friends and guild members, held by the person
// notifications; whispers asked for by other windows go to the chat.
const uint32_t PERSON_MESSAGES[] = { UI_MSG_FRIEND_CHANGED, UI_MSG_GUILD_MEMBER_UPDATED, UI_MSG_WHISPER_TO };

bool PersonMessage (FrameId view, uint32_t msgId, const void * msg) {
    switch (msgId) {
        case UI_MSG_FRIEND_CHANGED: {
            const UiMsgFriendChanged * m = static_cast<const UiMsgFriendChanged *>(msg);
            if (!m || !m->entry || m->entry->category != FRIEND_CATEGORY_FRIEND || !GmContextExists())
                return true;
            auto online = [] (uint32_t status) { return status >= 1 && status <= 3; };
            const bool now = online(m->entry->status), before = online(m->statusBefore);
            if (now == before)
                return true;
            wchar_t friendName[FRIEND_NAME_CHARS + 1] = {}, character[FRIEND_NAME_CHARS + 1] = {};
            wcsncpy(friendName, m->entry->friendName, FRIEND_NAME_CHARS);
            wcsncpy(character, m->entry->characterName, FRIEND_NAME_CHARS);
            if (now)
                PersonNotifyFriendOnline(friendName, character);
            else
                PersonNotifyFriendOffline(friendName, character);
            return true;
        }
        case UI_MSG_GUILD_MEMBER_UPDATED: {
            const uintptr_t * words = static_cast<const uintptr_t *>(msg);
            if (!words || !words[0] || !GmContextExists())
                return true;
            const wchar_t * name = reinterpret_cast<const wchar_t *>(words[0]);
            unsigned cursor = 0;
            while (const GuildMember * member = GuildCliFindMemberByCursor(&cursor)) {
                if (member->name != name)
                    continue;
                const bool now = member->status != 0, before = words[2] != 0;
                if (now == before)
                    break;
                wchar_t memberName[21] = {}, character[21] = {};
                wcsncpy(memberName, member->name, 20);
                wcsncpy(character, member->displayName[0] ? member->displayName : member->name, 20);
                if (now)
                    PersonNotifyGuildMemberOnline(memberName, character);
                else
                    PersonNotifyGuildMemberOffline(memberName, character);
                break;
            }
            return true;
        }
        case UI_MSG_WHISPER_TO:
            if (const FrameId chat = FrameGetChild(view, 12)) {
                const UiMsgWhisperTo * m = static_cast<const UiMsgWhisperTo *>(msg);
                FrameSendMessage(chat, CHAT_MSG_WHISPER_TO, const_cast<wchar_t *>(m ? m->name : nullptr), nullptr);
            }
            return true;
        default:
            return false;
    }
}

// The scene of the frame being drawn: the agent view's models (the light
// list the map's reflection draws with on battle maps), then the map's,
// gathered at the pre-draw and drawn at the 3D render.
TArray<HGrModel> s_scene;
// The range of the scene list that the agent view filled: the view owns a
// reference of each of those models until the next frame's draw.
unsigned s_agentModels[2];

void CloseAgentModels () {
    for (unsigned i = s_agentModels[0]; i < s_agentModels[0] + s_agentModels[1] && i < s_scene.Count(); ++i)
        HandleClose(s_scene[i]);
    s_agentModels[0] = s_agentModels[1] = 0;
    s_scene.ArrayTruncate(0);
}
uint8_t s_clearColor[4];

// The customizable elements: normal, then observing.
struct Customize {
    int32_t code;
    unsigned pref;
    bool always;
};
const Customize s_customize[GM_HUD_CUSTOMIZE_MAX] = {
    { 11, 3, true },
    { 12, 4, false },
    { 13, 7, false },
    { 14, 8, false },
    { 15, 6, false },
    { 76, 10, false },
    { 77, 11, false },
    { 75, 12, false },
    { 79, 29, false },
    { 84, 14, false },
    { 85, 15, true },
    { 92, 0, false },
    { 93, 1, false },
    { 94, 2, false },
    { 95, 13, false },
    { 96, 17, false },
    { 101, 20, false },
    { 102, 21, false },
    { 103, 23, false },
    { 104, 24, false },
    { 110, 26, true },
    { 108, 28, false },
    { 109, 30, false },
    { 111, 31, false },
    { 112, 33, false },
    { 113, 34, false },
};
const Customize s_customizeObserving[GM_HUD_CUSTOMIZE_OBSERVING] = {
    { 12, 5, false },
    { 14, 9, false },
    { 85, 16, false },
    { 86, 18, false },
    { 88, 19, false },
    { 102, 22, false },
    { 104, 25, false },
    { 110, 27, true },
    { 111, 32, false },
};
// The same as columns, for the customize dialog.
struct CustomizeColumns {
    int32_t codes[GM_HUD_CUSTOMIZE_MAX];
    bool always[GM_HUD_CUSTOMIZE_MAX];
    unsigned prefs[GM_HUD_CUSTOMIZE_MAX];
};
CustomizeColumns s_columns;

const Customize * CustomizeRows (unsigned * count) {
    *count = s_flags.observing ? GM_HUD_CUSTOMIZE_OBSERVING : GM_HUD_CUSTOMIZE_MAX;
    return s_flags.observing ? s_customizeObserving : s_customize;
}

constexpr int32_t GM_VIEW_CHILD_MISSION_STATUS = 85;
constexpr int32_t GM_VIEW_CHILD_LOCKED_CLICK = 6;
constexpr int32_t GM_VIEW_CHILD_LEVEL_PROGRESS = 79;
// The observer's party frames, one per team, all under child id
// CONTROL_PARTY_SPAWNED (the show types reach them by that id).
constexpr unsigned GM_VIEW_PARTY_FRAMES = 16;

// Which HUD children are made where.
enum EWhen : uint8_t {
    WHEN_ALWAYS,
    WHEN_OBSERVING,
    WHEN_PLAYING,
    WHEN_PLAYING_NOT_CHAPTER5_GAME,
    WHEN_OUTPOST_DISTRICT,
    WHEN_PERF,
};
struct HudChild {
    int32_t code;
    const wchar_t * name;
    FrameProc proc;
    uint32_t titleTextId;
    uint32_t style;
    int32_t layer; // 0: left as made
    EWhen when;
    uintptr_t queueKind;
};
const HudChild s_hud[] = {
    { 86, L"ObserveAuto", ObAutoCameraProc, 743, 0, 0, WHEN_OBSERVING, 0 },
    { 88, L"ObservedPartiesHud", PtObservedPartiesHudProc, 744, 0, -3, WHEN_OBSERVING, 0 },
    { 89, L"Party", PtFrameProc, 0, 0x20, 0, WHEN_PLAYING, 0 },
    { 90, L"DlgRedirect", PtRedirectProc, 0, 0, 2, WHEN_OBSERVING, 0 },
    { 92, L"NpcDialogue1", UiFrameQueueProc, 731, 0, 0, WHEN_PLAYING, 3 },
    { 93, L"NpcDialogue2", UiFrameQueueProc, 732, 0, 0, WHEN_PLAYING, 3 },
    { 11, L"Bundle", GmBundleProc, 734, 0, 2, WHEN_PLAYING, 0 },
    { 13, L"Compass", CompassFrameProc, 735, 0, -1, WHEN_PLAYING, 0 },
    { 75, L"Effects", GmEffectProc, 737, 0x1000, -2, WHEN_PLAYING, 0 },
    { 95, L"Hint", UiFrameQueueProc, 741, 0, 0, WHEN_PLAYING, 2 },
    { 79, L"LevelProgress", GmLevelProgressProc, 739, 0, 0, WHEN_PLAYING, 0 },
    { 84, L"MissionProgress", GmMissionProgressProc, 742, 0, 0, WHEN_PLAYING, 0 },
    { 101, L"SkillBar", GmSkillBarProc, 745, 0xc000, 0, WHEN_PLAYING, 0 },
    { 104, L"SkillWarmup", GmSkillWarmupProc, 747, 0, 1, WHEN_PLAYING, 0 },
    { 103, L"SkillUpkeep", GmEffectProc, 748, 0x3000, 0, WHEN_PLAYING, 0 },
    { 108, L"StatEnergy", GmAgentStatusProc, 738, 0x92000, 1, WHEN_PLAYING, 0 },
    { 109, L"StatHealth", GmAgentStatusProc, 740, 0xa2000, 1, WHEN_PLAYING, 0 },
    { 112, L"BtnTrade", UiCtlTipButtonProc, 39368, 0x20000, 0, WHEN_PLAYING, 0 },
    { 113, L"WeaponBar", GmWeaponBarProc, 752, 0, 0, WHEN_PLAYING_NOT_CHAPTER5_GAME, 0 },
    { 94, L"Blurb", UiFrameQueueProc, 733, 0, 0, WHEN_ALWAYS, 0 },
    { 12, L"Chat", GmChatProc, 845, 0, 0, WHEN_ALWAYS, 0 },
    { 14, L"DamageMonitor", GmDmgMonitorProc, 51742, 0, 1, WHEN_ALWAYS, 0 },
    { 76, L"District", UiCtlDistrictProc, 736, 0x2000, 0, WHEN_OUTPOST_DISTRICT, 0 },
    { 77, L"DnStat", DnStatProc, 57883, 0, 0, WHEN_ALWAYS, 0 },
    { 15, L"StClock", ClockProc, 78872, 0x800, 9, WHEN_ALWAYS, 0 },
    { 85, L"MissionStatus", UiPlacementContainerProc, 59866, 0, 4, WHEN_ALWAYS, 0 },
    { 96, L"NotifyText", UiFrameQueueProc, 51771, 0, 0, WHEN_ALWAYS, 0 },
    { GM_UNLOCK_BLURB_VIEW_CHILD, L"UnlockBlurb", UiFrameQueueProc, 0, 0, 0, WHEN_ALWAYS, 0 },
    { CONTROL_PERF, L"Perf", GmPerfProc, 0, 0, 8, WHEN_PERF, 0 },
    { 102, L"SkillMonitor", GmSkillMonitorProc, 746, 0, 1, WHEN_ALWAYS, 0 },
    { 110, L"StartMenuBar", GmStartMenuButtonProc, 749, 0x20, 7, WHEN_ALWAYS, 0 },
    { 111, L"Target", GmAgentSelectionProc, 750, 0, 0, WHEN_ALWAYS, 0 },
};

bool Wanted (EWhen when, bool outpost) {
    switch (when) {
        case WHEN_ALWAYS:
            return true;
        case WHEN_OBSERVING:
            return s_flags.observing;
        case WHEN_PLAYING:
            return !s_flags.observing;
        case WHEN_PLAYING_NOT_CHAPTER5_GAME:
            return !s_flags.observing && (outpost || !MissionCliIsChapter5Mission());
        case WHEN_OUTPOST_DISTRICT:
            return outpost && MissionCliGetDistrictNumber() != 0;
        case WHEN_PERF:
            return ParamGetFlag(PARAM_FLAG_PERF);
    }
    return false;
}

// Creates a mapped child and applies its hide byte.
FrameId CreateMapped (FrameId view, uint32_t style, int32_t code, FrameProc proc, void * param, const wchar_t name[]) {
    ASSERT(code < CONTROL_DIRECTLY_MAPPED_TERM);
    const FrameId child = FrameCreate(view, style, code, proc, param, name);
    if (child && s_hideMask[code])
        FrameShow(child, 0);
    return child;
}

// The HUD's children that show the controlled character: the skill bar,
// the effects, the kept skills, the energy and health bars.
void GiveControlled (FrameId child, int32_t code, unsigned agent) {
    void * controlled = reinterpret_cast<void *>((uintptr_t)agent);
    if (code == 101)
        FrameSendMessage(child, SKILL_BAR_MSG_SET_AGENT, controlled, nullptr);
    if (code == 75 || code == 103)
        FrameSendMessage(child, GM_EFFECT_MSG_SET_AGENT, controlled, nullptr);
    if (code == CONTROL_STAT_ENERGY || code == CONTROL_STAT_HEALTH)
        FrameSendMessage(child, AGENT_STATUS_MSG_SET_AGENT, controlled, nullptr);
}

void CreateHud (FrameId view) {
    const bool outpost = MissionCliGetMap() == 0;
    // The trade button starts hidden by its own switch.
    s_hideMask[CONTROL_BTN_TRADE] |= 1u << SHOW_TYPE_CONTROL;
    for (const HudChild & h : s_hud) {
        if (!Wanted(h.when, outpost))
            continue;
        uint32_t style = h.style;
        if (h.code == 101 && outpost)
            style = 0xe000;
        void * param = h.proc == UiFrameQueueProc ? reinterpret_cast<void *>(h.queueKind) : nullptr;
        const FrameId child = CreateMapped(view, style, h.code, h.proc, param, h.name);
        if (!child)
            continue;
        if (h.titleTextId)
            FrameSetTitle(child, TextEncode(h.titleTextId));
        if (h.layer)
            FrameSetLayer(child, h.layer);
        // The bars, effects and statistics show the controlled character.
        GiveControlled(child, h.code, CharCliAgentGetControlled());
        // The chooser starts on the district the player is in.
        if (h.code == GM_VIEW_CHILD_DISTRICT)
            GmViewSetDistrict(child, MissionCliGetDistrictNumber());
        // The auxiliary bag's window is opened with the remembered dialogs
        // while the bag holds items (GmViewReopenDialogs), on any map: an
        // outpost's empty auxiliary bag shows no window.
        // The mission status window is the content of its placement
        // container.
        if (h.code == GM_VIEW_CHILD_MISSION_STATUS)
            (void)FrameCreate(child, FRAME_STYLE_FILL_PARENT, 0, GmMissionStatusProc, nullptr, nullptr);
        if (h.proc == PtRedirectProc)
            FrameAddClass(child, UiCtlTipProc, 0);
        if (h.code == CONTROL_BLURB) {
            UiFrameQueueAdd add{ 0, 0, GmBlurbProc, nullptr };
            FrameSendMessage(child, UI_FRAME_QUEUE_MSG_ADD, &add, nullptr);
        }
    }
    // While observing, one party frame per team, each showing its team.
    if (s_flags.observing) {
        TArray<uint32_t> teams;
        MissionCliEnumTeams(&teams);
        for (unsigned i = 0; i < teams.Count() && i < GM_VIEW_PARTY_FRAMES; ++i) {
            const FrameId frame = FrameCreate(view, 0x20, CONTROL_PARTY_SPAWNED, PtFrameProc, nullptr, L"Party");
            PtObserveRecord record = { 0, 0, 0, 0, MissionCliGetTeamOwner(teams[i], 0) };
            if (frame && record.partyId)
                FrameSendMessage(frame, FRAME_MSG_EX + 2, &record, nullptr);
        }
    }
}

void Layout (FrameId view, float width, float height) {
    // The score summary's bottom edge sits 95 above the view's bottom (y
    // grows upward), 100 more while the cinematic post-processing is on.
    float bottom = 95.0f;
    if (s_flags.cinematicPostProcess)
        bottom += 100.0f;
    if (const FrameId summary = FrameGetChild(view, CONTROL_SCORE_SUMMARY)) {
        MathVec2 size;
        FrameMeasure(&size, summary, MathVec2{ 0.4f * width, height });
        FrameSetRect(summary, MathVec2{ (width - size.x) / 2.0f, bottom }, size);
    }
    const HGrDevice device = FrameGetDevice();
    FrameApplyForm(view, device && GrDeviceGetMode(device) == GR_MODE_FULLSCREEN ? L"GmView-FullScreen" : L"GmView-Windowed");
    GmViewPlaceGameMenu(view, width, height);
    s_layoutSize[0] = width;
    s_layoutSize[1] = height;
}

void PreDraw (FrameId view, float seconds) {
    ModelAdvanceTime(seconds);
    MathVec3 position, target;
    float fov = 0;
    GmViewGetCamera(&position, &target, &fov);
    // The layout pass after the frame's camera step lays out the
    // interface through transforms of its own: the scene is bound to the
    // camera's again.
    if (fov > 0 && (position.x != target.x || position.y != target.y || position.z != target.z))
        GmViewSetCamera(view, position, target, fov);
    MapUpdate(seconds, position, target, MathVec3{ 0, 0, -1 }, nullptr);
    // The player's character explores its world's map where it walks.
    if (const unsigned player = CharCliGetPlayerAgent(); player && AgentIsValid(player)) {
        MathVec2 at;
        AgentGetPosition(player, &at.x, &at.y);
        CompassExploreAt(at);
    }
    CloseAgentModels();
    unsigned first = 0, count = 0;
    AvDraw(seconds, &s_scene, &first, &count);
    s_agentModels[0] = first;
    s_agentModels[1] = count;
    const unsigned lights = s_scene.Count();
    if (s_flags.battleMap)
        MapRenderBegin(seconds, lights, s_scene.Ptr());
    else
        MapRenderBegin(seconds, 0, nullptr);
    bool clear = false;
    s_flags.mapPostProcess = MapRenderModels(seconds, &s_scene, nullptr, &clear, s_clearColor);
}

void Render () {
    if (s_flags.cinematicPostProcess)
        return;
    if (s_flags.worldMapFull && s_hideMask[CONTROL_WORLD_MAP] == 0)
        return;
    // The colour is cleared every frame, to the fog's colour with water in
    // view and to black without: where the map draws nothing (between a
    // sky that ends above the horizon and the ground's far edge) the screen
    // would keep what was drawn there before, a closed window's pixels.
    const uint32_t argb = s_flags.mapPostProcess ? 0xFF000000u | (uint32_t)s_clearColor[0] << 16 | (uint32_t)s_clearColor[1] << 8 | s_clearColor[2] : 0xFF000000u;
    PostProcRender(s_scene.Count(), s_scene.Ptr(), 0, nullptr, true, argb);
}

constexpr uint32_t WORLD_MAP_FADING_IN = 0;
constexpr uint32_t WORLD_MAP_FADING_OUT = 1;
constexpr uint32_t WORLD_MAP_OPEN = 2;
constexpr uint32_t TIMER_ERROR_FADE = 0;
constexpr uint32_t TIMER_WORLD_MAP = 1;

void DestroyChildren (FrameId view, int32_t childId) {
    while (const FrameId child = FrameGetChild(view, childId))
        FrameDestroy(child);
}

bool FloaterAgentIsValid (unsigned agent, const char kind[]) {
    if (agent && agent <= AT_AGENT_MAX)
        return true;
    LogMsg(2, "Game view: %s for agent %u refused", kind, agent);
    return false;
}

FrameProc FloaterProc (uint32_t msgId) {
    switch (msgId) {
        case UI_MSG_AGENT_FLOAT_TEXT:
            return AtFloatProc;
        case UI_MSG_AGENT_FLOAT_VALUE:
            return AtModelNumberProc;
        default:
            return AtModelTextProc;
    }
}

// The floaters over agents that the agent view and the modules announce.
bool FloaterMessage (FrameId view, uint32_t msgId, void * msg) {
    switch (msgId) {
        case UI_MSG_AGENT_TAG_SHOW: {
            const AvMsgTag * tag = static_cast<const AvMsgTag *>(msg);
            if (!tag || !FloaterAgentIsValid(tag->agent, "a name tag"))
                return true;
            if (!tag->name) {
                LogMsg(2, "Game view: name tag for agent %u without a name refused", tag->agent);
                return true;
            }
            // A second show of the same agent's tag updates the first.
            if (const FrameId old = FrameGetChild(view, AT_CHILD_NAME + (int32_t)tag->agent)) {
                FrameSendMessage(old, UI_MSG_AGENT_TAG_UPDATE, msg, nullptr);
                return true;
            }
            FrameCreate(view, 0x100, AT_CHILD_NAME + (int32_t)tag->agent, AtNameProc, msg, nullptr);
            return true;
        }
        case UI_MSG_AGENT_TAG_HIDE: {
            // The record argument is the agent's id itself.
            const uintptr_t agent = reinterpret_cast<uintptr_t>(msg);
            if (agent && agent <= AT_AGENT_MAX)
                DestroyChildren(view, AT_CHILD_NAME + (int32_t)agent);
            return true;
        }
        case UI_MSG_AGENT_MONOLOG: {
            const AtMonologCreate * create = static_cast<const AtMonologCreate *>(msg);
            if (!create || !FloaterAgentIsValid(create->agent, "a speech bubble"))
                return true;
            DestroyChildren(view, AT_CHILD_MONOLOG + (int32_t)create->agent);
            if (const FrameId bubble = FrameCreate(view, 0x100, AT_CHILD_MONOLOG + (int32_t)create->agent, AtMonologProc, msg, nullptr))
                FrameSetLayer(bubble, -7);
            return true;
        }
        case UI_MSG_AGENT_FLOAT_TEXT:
        case UI_MSG_AGENT_FLOAT_VALUE:
        case UI_MSG_AGENT_FLOAT_NOTICE: {
            const unsigned agent = msg ? *static_cast<const unsigned *>(msg) : 0;
            if (!FloaterAgentIsValid(agent, "a rising floater"))
                return true;
            if (const FrameId floater = FrameCreate(view, 0x100, AT_CHILD_FLOAT + (int32_t)agent, FloaterProc(msgId), msg, nullptr))
                FrameSetLayer(floater, -7);
            return true;
        }
        default:
            return false;
    }
}

// The reminders and warnings about the player's heroes at a map's start.
constexpr uint32_t TEXT_HERO_LINE = 1643;
constexpr uint32_t TEXT_HERO_ATTRIBUTES = 56362;
constexpr uint32_t TEXT_HERO_NO_SKILLS = 56560;
constexpr uint32_t TEXT_HERO_NO_WEAPON = 56561;
constexpr uint32_t TEXT_HERO_RULE_MAP = 82876;
constexpr uint32_t TEXT_HERO_RULE_MAP_NOTE = 82779;
constexpr uint32_t TEXT_NO_NAME = 3;
constexpr unsigned HERO_RULE_MAP = 16;
constexpr uint32_t COMMAND_DECK_BUILDER = 143;
constexpr uint32_t COMMAND_INVENTORY = 139;
constexpr unsigned HERO_WEAPON_SLOT = 0;
constexpr unsigned HERO_ATTRIBUTES_UNSPENT_MIN = 10;
constexpr unsigned CHAT_CHANNEL_GUIDE = 10;
constexpr unsigned HERO_SKILL_SLOTS = 8;

// The name of the first key bound to the command, empty when none is.
const wchar_t * BoundKeyName (uint32_t command) {
    unsigned cursor = 0;
    uint32_t osKey = 0;
    const wchar_t * name = FrameFindOsKey(command, &cursor, &osKey) ? ConstKeyGetName(osKey) : nullptr;
    return name ? name : L"";
}

// The hero's own name when it has one, else its character's (coded).
std::wstring HeroName (const CharHeroData & hero) {
    if (hero.customName && hero.name[0]) {
        wchar_t name[CHAR_HERO_NAME_CHARS] = {};
        wcsncpy(name, hero.name, CHAR_HERO_NAME_CHARS - 1);
        return TextEncodeFormat(UI_TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, name, 0);
    }
    const wchar_t * name = CharCliAgentGetName(hero.agentId);
    if (!name || !name[0] || !TextValidateCoded(name))
        name = TextEncode(TEXT_NO_NAME);
    return name;
}

void PostWithKey (unsigned channel, uint32_t text, uint32_t command) {
    CommCliPostCodedText(channel, TextEncodeFormat(text, TEXT_PARAM_LITERAL_FIRST, BoundKeyName(command), 0));
}

// Step through the heroes in the party.
template <class F>
void ForEachPartyHero (F f) {
    unsigned cursor = 0;
    while (const CharHeroData * hero = CharCliHeroDataEnum(&cursor))
        if (hero->agentId)
            f(*hero);
}

// In outposts the guilds of the alliance's first three entries are named
// in the chat, the third first.
void NameAllianceGuilds () {
    if (MissionCliGetMap() != MISSION_MAP_OUTPOST)
        return;
    static const struct {
        unsigned entry;
        uint32_t text;
    } s_entries[] = { { 2, 32923 }, { 0, 32921 }, { 1, 32922 } };
    for (const auto & e : s_entries)
        if (const unsigned guild = GuildCliGetAllianceGuild(e.entry))
            CommCliPostCodedText(CHAT_CHANNEL_GUIDE, TextEncodeFormat(e.text, TEXT_PARAM_NUMBER_FIRST, guild, 0));
}

void WarnHeroes () {
    const bool gameMap = MissionCliGetMap() == MISSION_MAP_GAME;
    ForEachPartyHero([&] (const CharHeroData & hero) {
        GmViewRemindHeroAttributes(hero);
        if (gameMap) {
            bool anySkill = false;
            for (unsigned slot = 0; slot < HERO_SKILL_SLOTS && !anySkill; ++slot) {
                uint32_t skill = 0, copy = 0;
                CharCliSkillGetHotKeyState(hero.agentId, slot, &skill, &copy);
                anySkill = skill != 0;
            }
            if (!anySkill)
                PostWithKey(GM_CHAT_CHANNEL_SENDER, TEXT_HERO_NO_SKILLS, COMMAND_DECK_BUILDER);
            // A hero whose inventory the server has not named yet is not
            // known to be empty-handed.
            const unsigned inventory = CharCliHeroGetInventory(hero.heroId);
            if (inventory && !ItemCliGetEquippedItem(inventory, HERO_WEAPON_SLOT, nullptr))
                PostWithKey(GM_CHAT_CHANNEL_SENDER, TEXT_HERO_NO_WEAPON, COMMAND_INVENTORY);
        }
        GmViewNoteRuleMapHero(hero.heroId);
    });
}

constexpr uint32_t VIEW_MOUSE_FLAGS = FRAME_MOUSE_BUTTON0 | FRAME_MOUSE_BUTTON1 | FRAME_MOUSE_BUTTON2 | FRAME_MOUSE_DROP | FRAME_MOUSE_HOVER | FRAME_MOUSE_WHEEL;

constexpr uint32_t FLOATER_MESSAGES[] = { UI_MSG_AGENT_TAG_SHOW, UI_MSG_AGENT_TAG_HIDE, UI_MSG_AGENT_MONOLOG, UI_MSG_AGENT_FLOAT_TEXT, UI_MSG_AGENT_FLOAT_VALUE, UI_MSG_AGENT_FLOAT_NOTICE };

} // namespace

void GmViewRemindHeroAttributes (const CharHeroData & hero) {
    if (!hero.agentId)
        return;
    const uint32_t unspent = CharCliAttribGetPointsAvail(hero.agentId);
    const uint32_t total = CharCliAttribGetPointsTotal(hero.agentId);
    if (unspent < HERO_ATTRIBUTES_UNSPENT_MIN || (uint64_t)unspent * 2 <= total)
        return;
    const std::wstring name = HeroName(hero);
    const std::wstring points = TextEncodeFormat(TEXT_HERO_ATTRIBUTES, TEXT_PARAM_NUMBER_FIRST, unspent, TEXT_PARAM_LITERAL_FIRST, BoundKeyName(COMMAND_DECK_BUILDER), 0);
    CommCliPostCodedText(GM_CHAT_CHANNEL_SENDER, TextEncodeFormat(TEXT_HERO_LINE, TEXT_PARAM_CODED_FIRST, name.c_str(), TEXT_PARAM_CODED_FIRST + 1, points.c_str(), 0));
}

void GmViewNoteRuleMapHero (unsigned heroId) {
    if (heroId != HERO_RULE_MAP || !(MissionCliGetMissionFlags() & MISSION_FLAG_RULE_MAP))
        return;
    CommCliPostCodedText(CHAT_CHANNEL_GUIDE, TextEncodeFormat(TEXT_HERO_RULE_MAP, TEXT_PARAM_CODED_FIRST, TextEncode(TEXT_HERO_RULE_MAP_NOTE), 0));
}

bool GmViewIsAgentViewRunning () {
    return s_agentViewRunning;
}

uint8_t GmViewGetHideByte (int32_t controlCode) {
    ASSERT(controlCode >= 0 && controlCode < CONTROL_DIRECTLY_MAPPED_TERM);
    return s_hideMask[controlCode];
}

void GmViewSetShown (FrameId view, int32_t controlCode, bool shown, unsigned showType) {
    ASSERT(controlCode >= 0 && controlCode < CONTROL_DIRECTLY_MAPPED_TERM);
    ASSERT(showType < SHOW_TYPES);
    if (shown)
        s_hideMask[controlCode] &= (uint8_t) ~(1u << showType);
    else
        s_hideMask[controlCode] |= (uint8_t)(1u << showType);
    if (const FrameId child = view ? FrameGetChild(view, controlCode) : 0)
        FrameShow(child, s_hideMask[controlCode] == 0);
}

void GmViewSetShownAll (FrameId view, unsigned showType, bool shown) {
    int32_t first = 0, last = 0;
    switch (showType) {
        case SHOW_TYPE_CINEMATIC:
            first = 10;
            last = 133;
            break;
        case SHOW_TYPE_WORLD_MAP:
            first = 11;
            last = 131;
            break;
        default:
            FATAL("No valid case for switch variable");
            return;
    }
    for (int32_t code = first; code <= last; ++code)
        GmViewSetShown(view, code, shown, showType);
    if (s_flags.observing && view) {
        const bool partyShown = s_hideMask[CONTROL_PARTY_MAIN] == 0;
        for (FrameId child = FrameGetRelative(view, FRAME_REL_FIRST_CHILD, 0); child; child = FrameGetRelative(view, FRAME_REL_NEXT_CHILD, child)) {
            if (FrameGetChildId(child) == CONTROL_PARTY_SPAWNED)
                FrameShow(child, partyShown);
        }
    }
}

void GmViewGetHudCustomizeTable (GmHudCustomizeTable * table) {
    unsigned count = 0;
    const Customize * rows = CustomizeRows(&count);
    for (unsigned i = 0; i < count; ++i) {
        s_columns.codes[i] = rows[i].code;
        s_columns.always[i] = rows[i].always;
        s_columns.prefs[i] = rows[i].pref;
    }
    *table = { s_columns.codes, count, s_columns.always, s_columns.prefs, 135 };
}

void GmPrefWindowToPosition (const PrefWindow & window, FramePosition * position) {
    uint32_t align = 0;
    if (window.flags & 0x02)
        align |= 0x01;
    if (window.flags & 0x04)
        align |= 0x02;
    if (window.flags & 0x08)
        align |= 0x10;
    if (window.flags & 0x10)
        align |= 0x08;
    if (window.flags & 0x20)
        align |= 0x04;
    *position = { align, window.x1, window.y1, window.x2, window.y2 };
}

bool GmViewPlaceFromPref (FrameId window, unsigned windowPref) {
    PrefWindow stored;
    PrefGetWindow(windowPref, &stored);
    // The empty rectangle would hang the window from the middle of the
    // view, reaching past its edge, at the size of nothing.
    const bool placed = stored.x1 != 0 || stored.y1 != 0 || stored.x2 != 0 || stored.y2 != 0;
    if (!placed && FrameHasFormControl(window))
        return false;
    FramePosition position;
    GmPrefWindowToPosition(stored, &position);
    FrameSetPosition(window, position);
    return true;
}

void GmPrefWindowFromPosition (const FramePosition & position, PrefWindow * window) {
    uint32_t flags = window->flags & PREF_WINDOW_VISIBLE;
    if (position.align & 0x01)
        flags |= 0x02;
    if (position.align & 0x02)
        flags |= 0x04;
    if (position.align & 0x10)
        flags |= 0x08;
    if (position.align & 0x08)
        flags |= 0x10;
    if (position.align & 0x04)
        flags |= 0x20;
    *window = { flags, position.left, position.bottom, position.right, position.top };
}

void GmViewRebuildPartyWindow (FrameId view) {
    const FrameId old = FrameGetChild(view, CONTROL_PARTY_MAIN);
    if (!old)
        return;
    FramePosition position;
    FrameGetPosition(old, &position);
    const bool formPlaced = FrameHasFormControl(old);
    FrameDestroy(old);
    const FrameId party = CreateMapped(view, 0x20, CONTROL_PARTY_MAIN, PtFrameProc, nullptr, L"Party");
    if (!party)
        return;
    FrameSetPosition(party, position);
    // A window the view's form placed is placed by it again (the form binds
    // the new window; the children it placed already keep their place).
    if (formPlaced)
        FrameApplyForm(view, L"GmView");
}

void GmViewApplyHudPref (FrameId view, unsigned customizeIndex) {
    unsigned count = 0;
    const Customize * rows = CustomizeRows(&count);
    ASSERT(customizeIndex < count);
    const Customize & row = rows[customizeIndex];
    PrefWindow window;
    PrefGetWindow(row.pref, &window);
    // An element that is not made on this map keeps only its hide byte;
    // a preference without a rectangle of its own (all zero, the default)
    // leaves the element where the layout placed it.
    const FrameId child = FrameGetChild(view, row.code);
    if (child && (window.x1 != 0 || window.y1 != 0 || window.x2 != 0 || window.y2 != 0)) {
        FramePosition position;
        GmPrefWindowToPosition(window, &position);
        FrameSetPosition(child, position);
    }
    GmViewSetShown(view, row.code, row.always || (window.flags & PREF_WINDOW_VISIBLE) != 0, SHOW_TYPE_HUD_PREF);
}

void GmViewGiveHudControlled (FrameId view) {
    const unsigned agent = CharCliAgentGetControlled();
    for (int32_t code : { 101, 75, 103, CONTROL_STAT_ENERGY, CONTROL_STAT_HEALTH })
        if (const FrameId child = FrameGetChild(view, code))
            GiveControlled(child, code, agent);
}

void GmViewGetSize (float size[2]) {
    size[0] = s_layoutSize[0];
    size[1] = s_layoutSize[1];
}

void GmViewToggleWorldMap (FrameId view) {
    FrameId map = FrameGetChild(view, CONTROL_WORLD_MAP);
    const uint32_t state = map ? FrameGetUserData(map) : WORLD_MAP_FADING_OUT;
    if (!map || state == WORLD_MAP_FADING_OUT) {
        if (!map) {
            // The world of the last mission entered as a player.
            const unsigned last = MissionCliGetLastMissionId();
            const unsigned world = last < MISSIONS ? ConstMissionGetClientData(last).world : MissionCliGetWorld();
            map = CreateMapped(view, 160, CONTROL_WORLD_MAP, WorldMapProc, reinterpret_cast<void *>((uintptr_t)world), nullptr);
            if (!map)
                return;
            FrameSetOpacity(map, 0);
        }
        FrameSetUserData(map, WORLD_MAP_FADING_IN);
        FrameFade(map, 0, 1, 0.3f, 0);
        FrameSetTimer(view, TIMER_WORLD_MAP, 0.3f);
        uint32_t on = 1;
        FrameSendMessage(map, FRAME_MSG_EX, &on, nullptr);
        return;
    }
    if (state == WORLD_MAP_FADING_IN)
        FrameKillTimer(view, TIMER_WORLD_MAP);
    if (state == WORLD_MAP_OPEN) {
        s_flags.worldMapFull = false;
        GmViewSetShownAll(view, SHOW_TYPE_WORLD_MAP, true);
    }
    uint32_t off = 0;
    FrameSendMessage(map, FRAME_MSG_EX, &off, nullptr);
    FrameSetUserData(map, WORLD_MAP_FADING_OUT);
    FrameFade(map, 1, 0, 0.3f, 1);
}

bool GmViewIsWorldMapFull () {
    return s_flags.worldMapFull;
}

namespace {

constexpr int32_t GM_VIEW_CHILD_QUEST_COMPLETE = 8;

// A trade's offers are composed beside the inventory; the trade button
// stays hidden while the trade runs (the next selection decides again).
void ShowTradeView (FrameId view) {
    (void)GmViewOpenDialog(view, DLG_INVENTORY, true, nullptr);
    GmViewSetShown(view, CONTROL_BTN_TRADE, false, SHOW_TYPE_CONTROL);
    FrameApplyForm(view, L"GmView-Trade");
}

// The completions and the mission dialogs the view opens; true when the
// message was one of them.
bool MissionMessage (FrameId view, uint32_t msgId, void * msg) {
    if (msgId >= UI_MSG_QUEST_COMPLETE_QUEST && msgId <= UI_MSG_QUEST_COMPLETE_UNLOCK) {
        if (!msg || FrameGetChild(view, GM_VIEW_CHILD_QUEST_COMPLETE))
            return true;
        if (const FrameId window = FrameCreate(view, 0x80, GM_VIEW_CHILD_QUEST_COMPLETE, GmQuestCompleteProc, nullptr, nullptr)) {
            FrameSetLayer(window, 6);
            FrameSendMessage(window, msgId, msg, nullptr);
        }
        return true;
    }
    if (msgId == UI_MSG_REPORT_PLAYER) {
        const UiMsgReportPlayer * report = static_cast<const UiMsgReportPlayer *>(msg);
        if (!report || !report->name || !report->name[0]) {
            LogMsg(2, "Game view: a vote without a name refused");
            return true;
        }
        GmVoteCreate create = { report->reason, report->name };
        (void)GmViewOpenDialog(view, DLG_VOTE, true, &create);
        return true;
    }
    return false;
}


// The game view's creation, in its steps.

// The view's state for a new map: its flags, the hide bytes, the agent
// view and the floaters over its agents, and the pointer's input.
void BeginView (FrameId view) {
    s_flags = ViewFlags{};
    s_flags.observing = MissionCliIsObserver();
    s_flags.battleMap = MissionCliGetMap() == 1 && (MissionCliGetMissionFlags() & 0x20000) != 0;
    std::memset(s_hideMask, 0, sizeof(s_hideMask));
    // A new map: the presence reports of the last one are dropped.
    if (GmContextExists())
        PersonUpdate();
    StartAgentView();
    AgentTextInit();
    for (uint32_t msgId : FLOATER_MESSAGES)
        FrameSubscribe(view, msgId);
    // The world under the HUD is clicked, hovered, turned with the
    // buttons, zoomed with the wheel and has items dropped on it:
    // the view takes all of the pointer's input (with its mouse
    // flags cleared it would take none).
    FrameSetMouseFlags(view, VIEW_MOUSE_FLAGS, 0xffffffff);
}

// The HUD and the remembered dialogs, placed by the view's form and then
// by the player's preferences.
void CreateViewChildren (FrameId view) {
    ASSERT(!FrameGetChild(view, CONTROL_PARTY_MAIN));
    // The party tags of the players already in view (the tags keep
    // to outposts themselves).
    GmViewCreatePartyFloaters(view);
    CreateHud(view);
    GmViewCreateStartMenuIcons(view);
    GmViewReopenDialogs(view);
    FrameApplyForm(view, L"GmView");
    unsigned count = 0;
    (void)CustomizeRows(&count);
    for (unsigned i = 0; i < count; ++i)
        GmViewApplyHudPref(view, i);
}

// The cinematic layer (black, with the HUD hidden, when the map starts
// with a cinematic), then the map's labels unless the cinematic or the
// guild data holds them back.
void CreateCinematicAndLabels (FrameId view, uintptr_t param) {
    uint32_t cinematicStyle = FRAME_STYLE_FILL_PARENT;
    if (param & GM_VIEW_CREATE_HUD_HIDDEN) {
        s_flags.hudHiddenAtStart = true;
        s_flags.cinematicPostProcess = true;
        GmViewSetShownAll(view, SHOW_TYPE_CINEMATIC, false);
        cinematicStyle |= GM_CINEMATIC_STYLE_BLACK;
    }
    if (const FrameId layer = FrameCreate(view, cinematicStyle, CONTROL_CINEMATIC, GmCinematicEffectsProc, nullptr, nullptr))
        FrameSetLayer(layer, 5);
    s_flags.labelsDeferred = MissionCliGetMissionType() == MISSION_TYPE_GUILD_HALL;
    if (!s_flags.hudHiddenAtStart && !s_flags.labelsDeferred)
        ShowLabels(view);
    for (uint32_t msgId : LABEL_MESSAGES)
        FrameSubscribe(view, msgId);
}

// The help guide's recent missions hold the map entered.
void NoteMissionForHelp () {
    const unsigned missionId = MissionCliGetMissionId();
    if (MissionCliGetMissionType() != 14 && missionId < HELP_GUIDE_MISSIONS && GmContextExists())
        HelpGuideNoteMission(missionId, MissionCliGetMap());
}

// The interface messages the view answers itself (the floaters' and the
// labels' are subscribed with them; the skill lists' attribute groups
// follow the points spent).
constexpr uint32_t VIEW_MESSAGES[] = {
    UI_MSG_HERO_ACTIVATED,
    UI_MSG_AGENT_DIALOGUE,
    UI_MSG_ANIM_MONITOR_UPDATE,
    UI_MSG_DIALOG_MOVED,
    UI_MSG_NPC_INTERACT,
    UI_MSG_FEAT_BOARD_OPEN,
    UI_MSG_CREDITS_ROLL,
    UI_MSG_CREDITS_OPEN,
    UI_MSG_BOOK_OPEN,
    UI_MSG_VENDOR_SERVICE,
    UI_MSG_CONTROLLED_RECORD_RESET,
    UI_MSG_BAG_ADDED,
    UI_MSG_TRADE_OPENED,
    UI_MSG_DYE_ITEM_REQUEST,
    UI_MSG_STORAGE_OPEN,
    UI_MSG_HERO_UNLOCK_ADDED,
    UI_MSG_ACCOUNT_UNLOCK_UPDATED,
    UI_MSG_CHAR_UNLOCK_SET,
    UI_MSG_ACCOUNT_UNLOCK_ADDED,
    UI_MSG_SALVAGE_PENDING,
    UI_MSG_SALVAGE_ANSWER,
    UI_MSG_SALVAGE_CLOSE,
    UI_MSG_UPGRADE_CLOSE,
    UI_MSG_UPGRADE_REQUEST,
    UI_MSG_UPGRADE_PREVIEW,
    UI_MSG_UPGRADE_READY,
    UI_MSG_DECK_BUILDER_OPEN,
    FRAME_MSG_KEY_REMAP,
    FRAME_MSG_PRE_DRAW,
    UI_MSG_REPORT_PLAYER,
    UI_MSG_SCORE_SUMMARY,
    UI_MSG_AUTOTOURN_SHOW,
    UI_MSG_GAME_MENU,
    UI_MSG_ATTRIB_REMOVED,
    UI_MSG_ATTRIB_CHANGED,
    UI_MSG_PARTY_MEMBER_ADDED,
};

void SubscribeAll (FrameId view, const uint32_t msgIds[], unsigned count) {
    for (unsigned i = 0; i < count; ++i)
        FrameSubscribe(view, msgIds[i]);
}

void SubscribeViewMessages (FrameId view) {
    SubscribeAll(view, VIEW_MESSAGES, sizeof(VIEW_MESSAGES) / sizeof(VIEW_MESSAGES[0]));
    SubscribeAll(view, PERSON_MESSAGES, sizeof(PERSON_MESSAGES) / sizeof(PERSON_MESSAGES[0]));
    SubscribeAll(view, GM_TEMPLATE_MESSAGES, GM_TEMPLATE_MESSAGE_COUNT);
    SubscribeAll(view, GM_VIEW_INTERFACE_MESSAGES, GM_VIEW_INTERFACE_MESSAGE_COUNT);
    SubscribeAll(view, GM_VIEW_WINDOW_MESSAGES, GM_VIEW_WINDOW_MESSAGE_COUNT);
    SubscribeAll(view, GM_VIEW_PET_COMMANDER_MESSAGES, GM_VIEW_PET_COMMANDER_MESSAGE_COUNT);
    for (uint32_t msgId = UI_MSG_QUEST_COMPLETE_QUEST; msgId <= UI_MSG_QUEST_COMPLETE_UNLOCK; ++msgId)
        FrameSubscribe(view, msgId);
}

void OnCreate (FrameId view, void * msg) {
    const uintptr_t param = msg ? reinterpret_cast<uintptr_t>(*static_cast<void **>(msg)) : 0;
    BeginView(view);
    CreateViewChildren(view);
    CreateCinematicAndLabels(view, param);
    // The chat's notes at the map's start are posted before the view
    // hears the chat's lines.
    NameAllianceGuilds();
    WarnHeroes();
    NoteMissionForHelp();
    GmViewInterfaceReset();
    GmViewDropReset();
    SubscribeViewMessages(view);
    SkillListContextSyncAll();
    GmViewCameraEnter(view);
    // A team battle's map introduces its teams.
    GmMatchCreate(view);
}

void OnDestroy () {
    GmViewCameraLeave();
    s_layoutSize[0] = s_layoutSize[1] = 0;
    CloseAgentModels();
    s_scene.ArraySetAlloc(0, 0);
    AgentTextDestroy();
    StopAgentView();
}

// The view draws the 3D scene into its client area: a view frame gets
// the custom draw and normalized mouse positions.
void AskForViewStyle (const FrameClassQuery * query) {
    if (query && query->style)
        *query->style |= FRAME_STYLE_VIEW;
}

// The world map asks to be closed (its close button, or a travel it
// sent); true when the notification was its ask.
bool CloseWorldMapOnAsk (FrameId view, const FrameNotify & notify) {
    if (notify.childId != CONTROL_WORLD_MAP || notify.notifyId != 6 || FrameIsDestroying(view))
        return false;
    const FrameId map = FrameGetChild(view, CONTROL_WORLD_MAP);
    if (map && FrameGetUserData(map) != WORLD_MAP_FADING_OUT)
        GmViewToggleWorldMap(view);
    return true;
}

// The HUD's buttons and the trade's prompt; true when the notification
// was one of theirs.
bool OnHudNotify (FrameId view, const FrameNotify & notify) {
    // A click on child 6 while the party's membership is locked shows the
    // mission status's wait for the leader.
    if (notify.childId == GM_VIEW_CHILD_LOCKED_CLICK && notify.notifyId == 6) {
        if (PartyCliIsMembershipLocked())
            if (const FrameId status = FrameGetChild(FrameGetChild(view, GM_VIEW_CHILD_MISSION_STATUS), 0))
                FrameSendMessage(status, GM_MISSION_STATUS_MSG_PARTY_WAIT, reinterpret_cast<void *>(uintptr_t{ 1 }), nullptr);
        return true;
    }
    // Past the trade's prompt, the offer view sits beside the inventory.
    if (notify.childId == CONTROL_DIALOG_FIRST + (int32_t)DLG_TRADE && notify.notifyId == GM_TRADE_NOTIFY_VIEW_OPENED) {
        ShowTradeView(view);
        return true;
    }
    // The trade button asks for a trade with the current target.
    if (notify.childId == CONTROL_BTN_TRADE && notify.notifyId == 6) {
        uint32_t target = AvGetTarget();
        FrameBroadcast(UI_MSG_TRADE_REQUEST, &target, nullptr);
        return true;
    }
    // The level-up button opens the deck builder.
    if (notify.childId == GM_VIEW_CHILD_LEVEL_PROGRESS && notify.notifyId == 6) {
        (void)GmViewOpenDialog(view, DLG_DECK_BUILDER, true, nullptr);
        return true;
    }
    return false;
}

bool OnChildNotify (FrameId view, const FrameNotify * notify) {
    if (!notify)
        return false;
    return CloseWorldMapOnAsk(view, *notify) || OnHudNotify(view, *notify)
        // The start button's and the placed entry icons'.
        || GmViewOnStartMenuNotify(view, *notify)
        // The item drops' questions.
        || GmViewOnDropNotify(view, *notify)
        // The dialogs' notifications the view carries out.
        || GmViewOnSalvageNotify(view, *notify) || GmViewOnDialogNotify(view, *notify) || GmViewOnWindowNotify(view, *notify);
}

// The world map's fade in is over: it covers the view, whose HUD goes.
void ShowWorldMapFull (FrameId view) {
    FrameKillTimer(view, TIMER_WORLD_MAP);
    const FrameId map = FrameGetChild(view, CONTROL_WORLD_MAP);
    ASSERT(map);
    FrameSetUserData(map, WORLD_MAP_OPEN);
    s_flags.worldMapFull = true;
    GmViewSetShownAll(view, SHOW_TYPE_WORLD_MAP, false);
}

void FadeError (FrameId view) {
    FrameKillTimer(view, TIMER_ERROR_FADE);
    if (const FrameId error = FrameGetChild(view, GM_VIEW_CHILD_ERROR))
        FrameFade(error, 1, 0, 1.5f, 1);
}

bool OnTimer (FrameId view, const FrameMsgTimer * timer) {
    if (timer && timer->code == TIMER_WORLD_MAP) {
        ShowWorldMapFull(view);
        return true;
    }
    if (timer && timer->code == TIMER_ERROR_FADE) {
        FadeError(view);
        return true;
    }
    return false;
}

// The word a drag's answer is asked about: the one its record holds for
// code 8, the record's own value for codes 5 and 6.
uint32_t DraggedWord (const FrameMsgDrag & drag) {
    if (drag.code == 8 && drag.data)
        return *static_cast<const uint32_t *>(drag.data);
    if (drag.code == 5 || drag.code == 6)
        return (uint32_t) reinterpret_cast<uintptr_t>(drag.data);
    return 0;
}

void AnswerDragOver (const FrameMsgDrag * drag) {
    if (drag && drag->accept)
        *static_cast<uint32_t *>(drag->accept) = GmViewDragAnswer(drag->code, DraggedWord(*drag));
}

// The frame's own messages; true when the view is done with the message,
// false sends it on to the default procedure.
bool OnFrameMessage (const FrameMsgHdr & hdr, void * msg) {
    const FrameId view = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            OnCreate(view, msg);
            return false;
        case FRAME_MSG_DESTROY:
            OnDestroy();
            return false;
        case FRAME_MSG_CLASS_QUERY:
            AskForViewStyle(static_cast<const FrameClassQuery *>(msg));
            return false;
        case FRAME_MSG_LAYOUT:
            if (const FrameMsgLayout * layout = static_cast<const FrameMsgLayout *>(msg))
                Layout(view, layout->width, layout->height);
            return true;
        case FRAME_MSG_CHILD_NOTIFY:
            return OnChildNotify(view, static_cast<const FrameNotify *>(msg));
        case FRAME_MSG_TIMER:
            return OnTimer(view, static_cast<const FrameMsgTimer *>(msg));
        case FRAME_MSG_KEY_REMAP:
            GmViewRelabelDialogs(view);
            return false;
        case FRAME_MSG_FRAME:
            if (msg)
                GmViewCameraFrame(view, *static_cast<const FrameMsgFrame *>(msg));
            AgentTextAvoidUpdate();
            return false;
        case FRAME_MSG_PRE_DRAW:
            // The hover first: a hover that moves closes the agent's
            // marker, whose model the scene gathered for this frame would
            // otherwise still hold when it is rendered.
            GmViewPointerPreDraw(view);
            if (msg)
                PreDraw(view, static_cast<const FrameMsgPreDraw *>(msg)->renderSeconds);
            return false;
        case FRAME_MSG_RENDER:
            Render();
            return true;
        case FRAME_MSG_TICK:
            if (msg)
                GmViewCameraTick(static_cast<const FrameMsgTick *>(msg)->smoothed, static_cast<const FrameMsgTick *>(msg)->raw);
            return false;
        case FRAME_MSG_KEY_DOWN:
        case FRAME_MSG_KEY_UP:
            return msg && GmViewCameraKey(view, *static_cast<const FrameMsgKey *>(msg), hdr.msgId == FRAME_MSG_KEY_DOWN);
        case FRAME_MSG_DRAG_OVER:
            AnswerDragOver(static_cast<const FrameMsgDrag *>(msg));
            return true;
        case FRAME_MSG_DRAG_DROP:
            if (msg)
                GmViewDrop(view, *static_cast<const FrameMsgDrag *>(msg));
            return true;
        case FRAME_MSG_MOUSE_DOWN:
        case FRAME_MSG_MOUSE_MOVE:
        case FRAME_MSG_MOUSE_DELTA:
        case FRAME_MSG_MOUSE_UP:
        case FRAME_MSG_WHEEL:
            if (msg)
                GmViewCameraMouse(view, hdr.msgId, *static_cast<const FrameMsgMouse *>(msg));
            return false;
        default:
            return false;
    }
}

// The windows the server and the other windows open over the view.

// An open board hears the message itself.
void OpenFeatBoard (FrameId view, void * msg) {
    if (msg && !DialogGetFrame(view, DLG_FEAT_BOARD))
        if (const FrameId board = GmViewOpenDialog(view, DLG_FEAT_BOARD, true, nullptr))
            FrameSendMessage(board, UI_MSG_FEAT_BOARD_OPEN, msg, nullptr);
}

// The server rolls a chapter's credits over the view.
void RollCredits (FrameId view, const void * msg) {
    if (!msg || FrameGetChild(view, CONTROL_CREDITS_ROLL))
        return;
    const FrameId roll = FrameCreate(view, 0x80, CONTROL_CREDITS_ROLL, CreditsProc, nullptr, nullptr);
    FrameSetLayer(roll, -4);
    FrameSendMessage(roll, CREDITS_MSG_SHOW, reinterpret_cast<void *>((uintptr_t) * static_cast<const uint32_t *>(msg)), nullptr);
}

void OpenCredits (FrameId view) {
    if (FrameGetChild(view, CONTROL_CREDITS))
        return;
    const FrameId credits = FrameCreate(view, 0x1000 | 0x20, CONTROL_CREDITS, CreditsProc, nullptr, nullptr);
    FrameAddClass(credits, UiCtlDlgProc, 89);
    FrameSetMinSize(credits, 300, 300);
    FrameSetRect(credits, { 362, 234 }, { 300, 300 });
    FrameSendMessage(credits, CREDITS_MSG_SHOW, reinterpret_cast<void *>((uintptr_t)5), nullptr);
}

// The summary is made on the first record and updated in place.
void ShowScoreSummary (FrameId view, void * msg) {
    if (!msg)
        return;
    if (const FrameId summary = FrameGetChild(view, CONTROL_SCORE_SUMMARY))
        FrameSendMessage(summary, SCORE_SUMMARY_MSG_SET, msg, nullptr);
    else
        FrameSetLayer(FrameCreate(view, 0x100, CONTROL_SCORE_SUMMARY, ScoreSummaryProc, msg, nullptr), 3);
}

void OpenAutoTournament (FrameId view, const void * msg) {
    if (msg)
        if (const FrameId window = GmViewOpenDialog(view, DLG_AUTO_TOURN, true, nullptr))
            FrameSendMessage(window, ATN_MSG_OPEN, reinterpret_cast<void *>((uintptr_t) * static_cast<const uint32_t *>(msg)), nullptr);
}

// The server opens a book item: the window opens, or closes when it shows
// that book already.
void OpenBook (FrameId view, void * msg) {
    if (!msg)
        return;
    FrameId book = FrameGetChild(view, CONTROL_BOOK);
    if (!book) {
        book = FrameCreate(view, BOOK_WINDOW_STYLE, CONTROL_BOOK, BkMainProc, nullptr, L"Book");
        FrameApplyForm(view, L"GmView");
    }
    FrameSendMessage(book, BOOK_MSG_OPEN, msg, nullptr);
}

// The interaction dialogs end unless the vendor is still the target; the
// vendor window stays.
void CloseNpcDialogsOffTarget (FrameId view) {
    if (AvGetTarget() != GmViewGetVendorAgent())
        GmViewCloseNpcDialogs(view);
}

// {prompt, player}: a second trade while one is open is the server's
// fault and is ignored.
void OpenTrade (FrameId view, const uint32_t * words) {
    if (!words)
        return;
    if (DialogGetFrame(view, DLG_TRADE)) {
        LogMsg(1, "GmView: trade with player %u ignored: a trade window is open", words[1]);
        return;
    }
    GmViewRememberPlayer(words[1], GM_FRIEND_CATEGORY_TRADE);
    // The window is made before its form comes: a form places only the
    // windows there are, and the dialog form its opening applies would
    // have the last word.
    GmTradeCreate create = { words[0], words[1] };
    if (!GmViewOpenDialog(view, DLG_TRADE, true, &create))
        return;
    if (words[0])
        FrameApplyForm(view, L"GmView-Trade-Prompt");
    else
        ShowTradeView(view);
}

// {dye, item}
void OpenDye (FrameId view, const uint32_t * words) {
    if (!words)
        return;
    GmDyeCreate create = { words[0], words[1] };
    GmViewOpenDialog(view, DLG_DYE, true, &create);
}

// A storage window already open is made again on the new record.
void OpenStorage (FrameId view, const UiMsgStorageOpen * record) {
    if (!record)
        return;
    UiMsgStorageOpen open = *record;
    GmViewOpenDialog(view, DLG_INV_ACCOUNT, true, &open);
}

// The skill bar's button opens the deck builder on its agent.
void OpenDeckBuilder (FrameId view, void * msg) {
    uint32_t agent = (uint32_t)(uintptr_t)msg;
    GmViewOpenDialog(view, GM_DIALOG_DECK_BUILDER, true, agent ? &agent : nullptr);
}

// A bag placed in a carried slot is shown by the vendor's bag toggles.
void ShowAddedBag (const UiMsgBagChange * change) {
    if (change && change->owner == ItemCliGetInventory() && ItemCliIsBasicBagSlot(change->bagSlot))
        PrefSetFlag(VnBagSlotGetPref(change->bagSlot), 1);
}

// The skill lists' attribute groups follow the points spent.
void SyncRemovedAttribute (const uint32_t * words) {
    // {agent, attribute}
    if (words)
        SkillListContextSyncAttribute(words[0], words[1]);
}

void SyncChangedAttribute (const UiMsgAttribChanged * change) {
    if (change && change->attrib)
        SkillListContextSyncAttribute(change->agentId, change->attrib->attribute);
}

void RemindActivatedHero (const CharHeroData * hero) {
    if (!hero)
        return;
    GmViewRemindHeroAttributes(*hero);
    GmViewNoteRuleMapHero(hero->heroId);
}

// The view's part of the interface messages that the modules of the view
// do not take (the chain at the end); true when the view is done with
// the message, false sends it on to the default procedure.
bool OnInterfaceMessage (FrameId view, uint32_t msgId, void * msg, void * result) {
    switch (msgId) {
        case UI_MSG_DIALOG_MOVED:
            if (msg)
                GmViewOnDialogMoved(view, *static_cast<const FrameId *>(msg));
            return true;
        case UI_MSG_NPC_INTERACT:
            GmViewOnNpcInteract(view, static_cast<const UiMsgGadgetText *>(msg));
            return true;
        case UI_MSG_FEAT_BOARD_OPEN:
            OpenFeatBoard(view, msg);
            return true;
        case UI_MSG_HERO_UNLOCK_ADDED:
        case UI_MSG_ACCOUNT_UNLOCK_UPDATED:
        case UI_MSG_CHAR_UNLOCK_SET:
        case UI_MSG_ACCOUNT_UNLOCK_ADDED:
            (void)GmViewQueueUnlockBlurb(view, msgId, msg);
            return true;
        case UI_MSG_CREDITS_ROLL:
            RollCredits(view, msg);
            return true;
        case UI_MSG_SCORE_SUMMARY:
            ShowScoreSummary(view, msg);
            return true;
        case UI_MSG_AUTOTOURN_SHOW:
            OpenAutoTournament(view, msg);
            return true;
        case UI_MSG_CREDITS_OPEN:
            OpenCredits(view);
            return true;
        case UI_MSG_BOOK_OPEN:
            OpenBook(view, msg);
            return true;
        case UI_MSG_VENDOR_SERVICE:
            if (msg)
                (void)VnOpenService(view, *static_cast<const UiMsgVendorService *>(msg));
            return true;
        case UI_MSG_CONTROLLED_RECORD_RESET:
            CloseNpcDialogsOffTarget(view);
            return false;
        case UI_MSG_TRADE_OPENED:
            OpenTrade(view, static_cast<const uint32_t *>(msg));
            return true;
        case UI_MSG_UPGRADE_REQUEST:
        case UI_MSG_UPGRADE_PREVIEW:
        case UI_MSG_UPGRADE_READY:
            GmViewOnUpgrade(view, msgId, static_cast<const uint32_t *>(msg));
            return true;
        case UI_MSG_DYE_ITEM_REQUEST:
            OpenDye(view, static_cast<const uint32_t *>(msg));
            return true;
        case UI_MSG_SALVAGE_PENDING:
        case UI_MSG_SALVAGE_ANSWER:
        case UI_MSG_SALVAGE_CLOSE:
            GmViewOnSalvage(view, msgId, static_cast<const uint32_t *>(msg));
            return true;
        case UI_MSG_UPGRADE_CLOSE:
            GmViewOpenDialog(view, DLG_INV_UPGRADE, false, nullptr);
            return true;
        case UI_MSG_STORAGE_OPEN:
            OpenStorage(view, static_cast<const UiMsgStorageOpen *>(msg));
            return true;
        case UI_MSG_DECK_BUILDER_OPEN:
            OpenDeckBuilder(view, msg);
            return false;
        case UI_MSG_BAG_ADDED:
            ShowAddedBag(static_cast<const UiMsgBagChange *>(msg));
            return false;
        case UI_MSG_ATTRIB_REMOVED:
            SyncRemovedAttribute(static_cast<const uint32_t *>(msg));
            return false;
        case UI_MSG_ATTRIB_CHANGED:
            SyncChangedAttribute(static_cast<const UiMsgAttribChanged *>(msg));
            return false;
        case UI_MSG_PARTY_MEMBER_ADDED:
            SkillListContextSyncPartyAgent(msg);
            return false;
        case UI_MSG_ANIM_MONITOR_UPDATE:
            if (msg)
                (void)GmViewOnAnimMonitor(view, *static_cast<const UiMsgAnimMonitor *>(msg));
            return true;
        case UI_MSG_AGENT_DIALOGUE:
            if (msg)
                (void)GmViewQueueAgentDialogue(view, *static_cast<const UiMsgAgentDialogue *>(msg));
            return true;
        case UI_MSG_HERO_ACTIVATED:
            RemindActivatedHero(static_cast<const CharHeroData *>(msg));
            return false;
        default:
            return MissionMessage(view, msgId, msg) || LabelMessage(view, msgId, msg) || PersonMessage(view, msgId, msg) || FloaterMessage(view, msgId, msg) || GmViewCameraMessage(msgId, msg) || GmViewTemplateMessage(view, msgId, msg, result) || GmViewInterfaceMessage(view, msgId, msg) || GmViewWindowMessage(view, msgId, msg);
    }
}

} // namespace

int32_t GmViewProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const bool done = hdr.msgId >= FRAME_MSG_INTERFACE ? OnInterfaceMessage(hdr.frameId, hdr.msgId, msg, result) : OnFrameMessage(hdr, msg);
    return done ? 0 : FrameDefProc(hdr, msg, result);
}
