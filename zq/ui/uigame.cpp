// The Game frame: the interface state machine and the child of each
// state.
#include "zq/download/download.h"
#include "zq/ui/account/act.h"
#include "zq/ui/loading/uiloading.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidialog.h"
#include "zq/ui/uidistrict.h"
#include "zq/ui/uiplayed.h"
#include "zq/ui/uipregame.h"
#include "zq/ui/uipvppvm.h"
#include "zq/ui/uireconnect/uireconnect.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/agent/agent.h"
#include "engine/map/map.h"
#include "engine/text/text.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charcompass.h"
#include "zq/friend/friend.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gclogin.h"
#include "zq/param/param.h"
#include "zq/pref/pref.h"
#include "zq/ui/char/uichselect.h"
#include "zq/ui/game/charcreate/charcreate.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/store/store.h"

#include <cmath>
#include <iterator>
#include <new>

namespace {

// Where the player is on the road into the world.
enum EWorld : unsigned {
    WORLD_NONE, // in the pre-game, the store or character creation
    // Waiting for a game server and its map: Play was pressed, or a
    // hand-over to the next game server and map (the road is the same).
    WORLD_ENTERING,
    WORLD_IN_MAP, // the game view shows the map
};

struct GameFrame {
    FrameId m_frame;
    UiInterfaceState m_state;
    float m_loadingSeconds;
    EWorld m_world;
    bool m_loadingMap; // a map load runs
    float m_placingSeconds; // the loading screen over the view waits this long for the character
    uint32_t m_leaveCode; // the error shown once the world is left (0: none)
    uintptr_t m_viewParam; // the game view's create parameter
    StoreCreateParam m_store; // the store's create parameter
    bool m_storeOpened; // the command line's store was opened
    bool m_creating; // the PvP/PvE page prepared character creation
    uint32_t m_creatingPvp;
    // The most files seen waiting for the downloader since the road's
    // loading screen showed: the bar's first share is the part of them
    // stored since.
    unsigned m_loadingFiles = 0;
};

// The loading bar's share that the files fetched on the road into the
// world fill; the map's load fills the rest.
constexpr float UI_LOADING_FILES_SHARE = 0.5f;
// Where the map's load starts on the bar.
float s_mapLoadBase;

// The loading screen gives way to the pre-game scene once the
// authentication server is ready, or after this long without it (the
// login then reports the missing server).
constexpr float LOADING_WAIT_SECONDS = 60.0f;
constexpr uint32_t TIMER_LOADING = 1;
constexpr float TIMER_LOADING_PERIOD = 0.25f;
// The store's closing is handled after its notification returns.
constexpr uint32_t TIMER_STORE_CLOSED = 2;
// The skill text choice's place, centred.
constexpr float SKILL_TEXT_WIDTH = 440;
constexpr float SKILL_TEXT_HEIGHT = 420;
// The scene's create parameter that asks for the login screen.
int s_loginParam;
// The world's loading screen waits this long for the map before the
// player goes back to the selection.
constexpr float WORLD_WAIT_SECONDS = 120.0f;
// Leaving the world is handled after the message that asked for it.
constexpr uint32_t TIMER_LEAVE_WORLD = 3;
// The error codes shown on the character selection when the world is
// left: the map was refused, the game server went, the map did not come.
constexpr uint32_t UI_WORLD_ERROR_MAP_REFUSED = UI_ERROR_CODE_WORLD_MAP_REFUSED;
constexpr uint32_t UI_WORLD_ERROR_DISCONNECTED = UI_ERROR_CODE_WORLD_DISCONNECTED;
constexpr uint32_t UI_WORLD_ERROR_TIMED_OUT = UI_ERROR_CODE_WORLD_TIMED_OUT;
// The player chose to leave (the game menu): no error is shown.
constexpr uint32_t UI_WORLD_LEFT_BY_CHOICE = 0xFFFFFFFF;
// Once the map is loaded the loading screen, showing the map's still,
// stays over the game view until the player's character stands on the
// map, looked for every frame, or this long at most.
constexpr uint32_t TIMER_PLACING = 4;
constexpr float PLACING_WAIT_SECONDS = 120.0f;

GameFrame * s_game;

const wchar_t * const s_stateNames[UI_GAME_STATES] = {
    L"loading",
    L"account",
    L"character creation",
    L"store",
    L"pre-game",
    L"game view",
    L"reconnect",
    L"network cancel",
};

// Shows the child of the current state alone. States whose screens are not
// part of the program show nothing.
void ShowState (GameFrame & game) {
    const unsigned state = (unsigned)game.m_state.GetState();
    // The store opens over the screen that opened it, which stays.
    if (state == UI_GAME_STATE_STORE) {
        if (const FrameId old = FrameGetChild(game.m_frame, UI_GAME_CHILD_STORE))
            FrameDestroy(old);
        // The loading screen gives way; the screens under it are hidden
        // while it is open.
        if (const FrameId loading = FrameGetChild(game.m_frame, UI_GAME_CHILD_LOADING))
            FrameDestroy(loading);
        for (int32_t child : { UI_GAME_CHILD_PREGAME, UI_GAME_CHILD_GAME_VIEW }) {
            if (const FrameId under = FrameGetChild(game.m_frame, child))
                FrameShow(under, 0);
        }
        const FrameId store = FrameCreate(game.m_frame, FRAME_STYLE_VIEW | FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_STORE, StoreProc, &game.m_store, L"Store");
        if (FrameIsValid(store))
            FrameSetLayer(store, 1);
        return;
    }
    FrameDestroyChildren(game.m_frame);
    switch (state) {
        case UI_GAME_STATE_LOADING:
            FrameCreate(game.m_frame, FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_LOADING, UiLoadingProc, nullptr, L"Loading");
            game.m_loadingSeconds = 0;
            FrameSetTimer(game.m_frame, TIMER_LOADING, TIMER_LOADING_PERIOD);
            break;
        case UI_GAME_STATE_PREGAME:
            // Back from the world the scene starts on the character
            // selection (a null parameter), otherwise on the login screen.
            FrameCreate(game.m_frame, FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_PREGAME, UiPregameProc, game.m_leaveCode ? nullptr : &s_loginParam, L"Pregame");
            break;
        case UI_GAME_STATE_GAME_VIEW:
            FrameCreate(game.m_frame, GM_VIEW_STYLE, UI_GAME_CHILD_GAME_VIEW, GmViewProc, reinterpret_cast<void *>(game.m_viewParam), nullptr);
            break;
        default:
            LogMsg(1, L"Interface: the %s screen is not available", s_stateNames[state]);
            break;
    }
}

// The game server starts character creation: the creation frame over
// the pre-game scene, whose page and selection hide.
void StartCreation (GameFrame & game) {
    const FrameId scene = FrameGetChild(game.m_frame, UI_GAME_CHILD_PREGAME);
    if (!game.m_creating || !scene || FrameGetChild(game.m_frame, UI_GAME_CHILD_CHAR_CREATE)) {
        LogMsg(1, L"Interface: the game server asks for character creation, which was not prepared");
        return;
    }
    FrameSendMessage(scene, UI_PREGAME_MSG_START_CREATION, nullptr, nullptr);
    CharCreateParam param = { game.m_creatingPvp, scene };
    const FrameId frame = FrameCreate(game.m_frame, FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_CHAR_CREATE, CharCreateProc, &param, L"CharCreate");
    if (FrameIsValid(frame))
        FrameSetLayer(frame, 1);
}

// Back from the creation screens to the page that opened them.
void EndCreation (GameFrame & game) {
    if (const FrameId frame = FrameGetChild(game.m_frame, UI_GAME_CHILD_CHAR_CREATE))
        FrameDestroy(frame);
    if (const FrameId scene = FrameGetChild(game.m_frame, UI_GAME_CHILD_PREGAME))
        FrameSendMessage(scene, UI_PREGAME_MSG_BACK, nullptr, nullptr);
}

void EnterWorld (GameFrame & game, const UiChPlayRecord & play, uint32_t mapId = MISSIONS);

void OnCreationNotify (GameFrame & game, const FrameNotify & n) {
    uint32_t words[2] = { 0, 0 };
    switch (n.notifyId) {
        case CHAR_CREATE_NOTIFY_GIVE_UP:
            game.m_creating = false;
            GcLogout();
            FrameBroadcast(UI_MSG_CHARACTER_SESSION, words, nullptr);
            FrameDestroyChildren(game.m_frame);
            FrameCreate(game.m_frame, FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_PREGAME, UiPregameProc, &s_loginParam, L"Pregame");
            break;
        case CHAR_CREATE_NOTIFY_CANCELLED:
            game.m_creating = false;
            FrameBroadcast(UI_MSG_PREGAME_LEAVE, words, nullptr);
            // The creation screens go at once: the game connection that
            // would end them may never have been made.
            EndCreation(game);
            break;
        case CHAR_CREATE_NOTIFY_ACCEPTED: {
            // The new character is played: its id and name go to the
            // mission client and it enters the world on its map, through
            // the authentication server, as Play does. The record belongs
            // to the creation frame: it is copied before the frame goes.
            game.m_creating = false;
            const auto * accepted = static_cast<const CharCreateAccepted *>(n.param);
            UiChPlayRecord play = {};
            uint32_t mapId = MISSIONS;
            if (accepted) {
                static_assert(sizeof(play.id) == sizeof(accepted->id));
                MemCopy(play.id, accepted->id, sizeof(play.id));
                StrCopy(play.name, accepted->name, GC_CHARACTER_CHARS);
                play.summaryBytes = accepted->summaryBytes <= sizeof(play.summary) ? accepted->summaryBytes : 0;
                MemCopy(play.summary, accepted->summary, play.summaryBytes);
                mapId = accepted->mapId;
            }
            MissionCliCancelConnect();
            if (const FrameId frame = FrameGetChild(game.m_frame, UI_GAME_CHILD_CHAR_CREATE))
                FrameDestroy(frame);
            if (!accepted) {
                LogMsg(1, L"Interface: a created character came without its record; back to the selection");
                if (const FrameId scene = FrameGetChild(game.m_frame, UI_GAME_CHILD_PREGAME))
                    FrameSendMessage(scene, UI_PREGAME_MSG_BACK, reinterpret_cast<void *>((uintptr_t)1), nullptr);
                break;
            }
            play.status = FriendGetStatus();
            EnterWorld(game, play, mapId);
            break;
        }
        default:
            break;
    }
}

// The game connection ended: a hand-over under way keeps the creation
// screens, a cancelled creation goes.
void OnGameConnectionEnded (GameFrame & game) {
    const FrameId frame = FrameGetChild(game.m_frame, UI_GAME_CHILD_CHAR_CREATE);
    if (!frame)
        return;
    uint32_t answer = 0;
    FrameSendMessage(frame, UI_MSG_CHAR_CREATE_HANDING_OVER, nullptr, &answer);
    if (answer)
        return;
    answer = 0;
    FrameSendMessage(frame, UI_MSG_CHAR_CREATE_CANCELLED, nullptr, &answer);
    if (answer)
        EndCreation(game);
}

// The store closed: the screen under it is current again.
void CloseStore (GameFrame & game) {
    if (game.m_state.GetState() != (int)UI_GAME_STATE_STORE)
        return;
    if (const FrameId store = FrameGetChild(game.m_frame, UI_GAME_CHILD_STORE))
        FrameDestroy(store);
    if (game.m_state.GetBackState() == -1) {
        LogMsg(1, L"Interface: the store closed with no screen under it");
        return;
    }
    game.m_state.GoBack();
    const unsigned state = (unsigned)game.m_state.GetState();
    const int32_t child = state == UI_GAME_STATE_PREGAME ? UI_GAME_CHILD_PREGAME : state == UI_GAME_STATE_GAME_VIEW ? UI_GAME_CHILD_GAME_VIEW
                                                                                                                    : 0;
    if (const FrameId under = child ? FrameGetChild(game.m_frame, child) : 0)
        FrameShow(under, 1);
    else
        ShowState(game);
}

// The map and what stands on it go, in the order they were built: the
// game view (its agent view with it), the agents, the map. The played
// character stays: leaving the world (the character session's end) leaves
// it.
void LeaveMap (GameFrame & game) {
    if (const FrameId view = FrameGetChild(game.m_frame, UI_GAME_CHILD_GAME_VIEW))
        FrameDestroy(view);
    AgentUpdate(true);
    UiLoadingDropStill();
    if (MapIsCreated())
        MapDestroy();
}

// The loading screen over the game view of a map just loaded, with the
// map's still, until the character is placed: an overlay, over the view's
// windows too.
void ShowPlacing (GameFrame & game) {
    const FrameId loading = FrameCreate(game.m_frame, FRAME_STYLE_OVERLAY | FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_LOADING, UiLoadingProc, nullptr, L"Loading");
    if (!FrameIsValid(loading))
        return;
    game.m_placingSeconds = 0;
    FrameSetTimer(game.m_frame, TIMER_PLACING, 0);
}

// The player's character stands on the map (or it was waited for long
// enough): the loading screen over the view goes, with the still.
void CheckPlacing (GameFrame & game, float elapsed) {
    const FrameId loading = FrameGetChild(game.m_frame, UI_GAME_CHILD_LOADING);
    if (!loading || game.m_state.GetState() != (int)UI_GAME_STATE_GAME_VIEW)
        return;
    game.m_placingSeconds += elapsed;
    const unsigned agent = CharCliGetPlayerAgent();
    const bool placed = agent && AgentIsValid(agent);
    if (!placed && game.m_placingSeconds < PLACING_WAIT_SECONDS) {
        FrameSetTimer(game.m_frame, TIMER_PLACING, 0);
        return;
    }
    if (!placed)
        LogMsg(1, L"Interface: the character was not placed on the map in %.0f seconds; the view shows without it", PLACING_WAIT_SECONDS);
    FrameDestroy(loading);
    UiLoadingDropStill();
}

// The loading screen of the road into the world, with the bar empty.
void ShowWorldLoading (GameFrame & game) {
    if (game.m_state.GetState() != (int)UI_GAME_STATE_LOADING)
        UiGameSetState(UI_GAME_STATE_LOADING);
    else if (!FrameGetChild(game.m_frame, UI_GAME_CHILD_LOADING))
        ShowState(game);
    game.m_loadingSeconds = 0;
    game.m_loadingFiles = 0;
    UiLoadingSetProgress(0);
}

// The files' share of the bar, from the files still waiting.
void ShowFilesProgress (GameFrame & game) {
    const unsigned pending = DownloadGetPendingCount();
    if (pending > game.m_loadingFiles)
        game.m_loadingFiles = pending;
    if (game.m_loadingFiles)
        UiLoadingSetProgress(UI_LOADING_FILES_SHARE * (float)(game.m_loadingFiles - pending) / (float)game.m_loadingFiles);
}

// Play: the character's key and name to the mission client, the player
// enters the game, and a game server for the character's map (the
// summary's, or mapId when one is given; else the default map) is asked
// for under the loading screen.
void EnterWorld (GameFrame & game, const UiChPlayRecord & play, uint32_t mapId) {
    // A road already under way ends first, with what it built.
    if (game.m_world != WORLD_NONE) {
        LogMsg(1, L"Interface: Play while on the road into the world; it starts again");
        MissionCliCancelAll();
        MissionCliCancelConnect();
        LeaveMap(game);
    }
    wchar_t name[GC_CHARACTER_CHARS];
    StrCopy(name, play.name, GC_CHARACTER_CHARS);
    UiPlayedBegin(name, play.summaryBytes <= sizeof(play.summary) ? play.summaryBytes : 0, play.summary);
    MissionCliSetCharacterKey(play.id);
    MissionCliSetCharacterName(name);
    // The character explores its world's map from where it stands: the
    // last character's explored ground goes.
    CharCliSetMapExplored(0, 0, 0, nullptr);
    // The character starts with the online status chosen on the
    // selection: the friends window shows it, and the server is told.
    if (play.status < FRIEND_STATUSES)
        FriendSetStatus(play.status);
    else
        LogMsg(1, L"Interface: online status %u is none; the status stays", play.status);
    uint32_t session[2] = { 1, 0 };
    FrameBroadcast(UI_MSG_CHARACTER_SESSION, session, nullptr);
    game.m_world = WORLD_ENTERING;
    game.m_leaveCode = 0;
    ShowWorldLoading(game);
    const CharSummary * summary = UiPlayedGetSummary();
    const uint32_t mission = mapId < MISSIONS ? mapId : summary ? summary->mapId
                                                                : MISSIONS;
    const unsigned gameType = mission < MISSIONS ? MissionCliGetGameType(mission, 0) : GAME_TYPES;
    LogMsg(0, L"Interface: %s enters the world (map %u)", name, mission);
    if (gameType < GAME_TYPES)
        RedirectMission(gameType, mission, -3, 0, -1);
    else
        MissionCliRequestDefaultMap(nullptr);
}

// Leaves the world for the character selection, showing the error code
// there: the game connection ends and nothing of the map stays. Runs
// from the frame's timer, after the message that asked for it.
void LeaveWorld (GameFrame & game) {
    if (game.m_world == WORLD_NONE)
        return;
    const uint32_t code = game.m_leaveCode ? game.m_leaveCode : UI_WORLD_ERROR_DISCONNECTED;
    game.m_world = WORLD_NONE;
    // The account's and the character's preferences go to the game server
    // while its connection is still there.
    if (code == UI_WORLD_LEFT_BY_CHOICE)
        PrefFlush();
    MissionCliCancelAll();
    MissionCliCancelConnect();
    LeaveMap(game);
    uint32_t session[2] = { 0, 0 };
    FrameBroadcast(UI_MSG_CHARACTER_SESSION, session, nullptr);
    game.m_leaveCode = code;
    if (game.m_state.GetState() == (int)UI_GAME_STATE_PREGAME)
        ShowState(game);
    else
        UiGameSetState(UI_GAME_STATE_PREGAME);
    game.m_leaveCode = 0;
    if (code == UI_WORLD_LEFT_BY_CHOICE)
        return;
    const FrameId dialog = UiCreateErrorCodeFrame(game.m_frame, UI_GAME_CHILD_WORLD_ERROR, code);
    if (FrameIsValid(dialog))
        FrameSetLayer(dialog, 2);
}

// Asks for the world to be left with the error code, once the message
// being handled returns.
void AskLeaveWorld (GameFrame & game, uint32_t code) {
    if (game.m_world == WORLD_NONE)
        return;
    if (!game.m_leaveCode)
        game.m_leaveCode = code;
    FrameSetTimer(game.m_frame, TIMER_LEAVE_WORLD, 0);
}

// The map's load reports its progress on the loading screen, drawn at
// once: the load holds the frame loop until it is done.
void OnLoadProgress (unsigned, void *, float progress) {
    UiLoadingSetProgress(s_mapLoadBase + (1.0f - s_mapLoadBase) * progress);
    FrameDrawNow();
}

// The map of a map entry or change: loaded under the loading screen; the
// agent worlds get its rectangle and the game view shows it.
// MISSION_MAP_REFUSED when it is refused (the mission client tells the server, and the player goes back
// to the selection); MISSION_MAP_FILE_FAILED when the file itself failed.
uint32_t LoadMap (GameFrame & game, const MissionMsgLoadMap & load) {
    if (game.m_world == WORLD_NONE) {
        LogMsg(1, L"Interface: map %u of a game server that was not asked for; refused", load.missionId);
        return MISSION_MAP_REFUSED;
    }
    if (game.m_loadingMap) {
        LogMsg(1, L"Interface: map %u while another map loads; refused", load.missionId);
        return MISSION_MAP_REFUSED;
    }
    unsigned stream = 0;
    const FileId fileId = load.idPath ? ExtractArchiveFileId(load.idPath, &stream) : 0;
    if (load.missionId >= MISSIONS || load.mapKind >= MISSION_MAPS || !fileId || stream) {
        LogMsg(1, L"Interface: map %u of kind %u names nothing; refused", load.missionId, load.mapKind);
        AskLeaveWorld(game, UI_WORLD_ERROR_MAP_REFUSED);
        return MISSION_MAP_REFUSED;
    }
    int error = 0;
    if (HFile file = FileOpenById(fileId, FILE_OPEN_READ, &error))
        (void)FileClose(file);
    else {
        LogMsg(1, L"Interface: the file %#x of map %u is not there (error %d); refused", fileId, load.missionId, error);
        AskLeaveWorld(game, UI_WORLD_ERROR_MAP_REFUSED);
        return MISSION_MAP_REFUSED;
    }
    // A map shown before goes first, with its view and agents. The bar
    // keeps what the files filled of it.
    const float filled = std::fmin(UiLoadingGetProgress(), UI_LOADING_FILES_SHARE);
    LeaveMap(game);
    ShowWorldLoading(game);
    s_mapLoadBase = filled;
    UiLoadingSetProgress(filled);
    FrameDrawNow();
    game.m_loadingMap = true;
    const bool loaded = MapCreate(load.idPath, load.missionId, OnLoadProgress, nullptr);
    game.m_loadingMap = false;
    if (!loaded) {
        LogMsg(1, L"Interface: map %u did not load; refused", load.missionId);
        LeaveMap(game);
        AskLeaveWorld(game, UI_WORLD_ERROR_MAP_REFUSED);
        return MISSION_MAP_FILE_FAILED;
    }
    MapRect rect;
    MapGetRect(&rect);
    // The server places the player on the map: a point off it names no
    // place the player can stand.
    const float x = (float)load.x, y = (float)load.y;
    if (!(x >= rect.x0 && x <= rect.x1 && y >= rect.y0 && y <= rect.y1) || !std::isfinite(load.facing)) {
        LogMsg(1, L"Interface: map %u places the player at (%d, %d) outside the map; refused", load.missionId, load.x, load.y);
        LeaveMap(game);
        AskLeaveWorld(game, UI_WORLD_ERROR_MAP_REFUSED);
        return MISSION_MAP_REFUSED;
    }
    MapSetMissionId(load.missionId);
    const float worldRect[4] = { rect.x0, rect.y0, rect.x1, rect.y1 };
    AgentSetWorldRect(worldRect);
    game.m_world = WORLD_IN_MAP;
    game.m_leaveCode = 0;
    (void)UiLoadingTakeStill();
    UiGameSetState(UI_GAME_STATE_GAME_VIEW);
    ShowPlacing(game);
    UiSetAccountKey(MissionCliGetCharacterKey());
    LogMsg(0, L"Interface: map %u shown", load.missionId);
    return MISSION_MAP_LOADED;
}

// Travel to another map: a hand-over under the loading screen.
void Travel (GameFrame & game, const UiMsgDistrictTravel & travel) {
    if (game.m_world != WORLD_IN_MAP) {
        LogMsg(1, L"Interface: travel to map %u outside a map; not taken", travel.mission);
        return;
    }
    const unsigned gameType = travel.mission < MISSIONS ? MissionCliGetGameType(travel.mission, 0) : GAME_TYPES;
    if (gameType >= GAME_TYPES) {
        LogMsg(1, L"Interface: map %u has no game type; no travel", travel.mission);
        return;
    }
    game.m_world = WORLD_ENTERING;
    LeaveMap(game);
    ShowWorldLoading(game);
    RedirectMission(gameType, travel.mission, travel.territory, (uint32_t)travel.instance, -1);
}

// The game connection ended: during a hand-over the loading screen stays;
// otherwise the player goes back to the selection.
void OnWorldDisconnected (GameFrame & game) {
    if (game.m_world == WORLD_NONE)
        return;
    if (MissionCliIsTransferPending()) {
        game.m_world = WORLD_ENTERING;
        LeaveMap(game);
        ShowWorldLoading(game);
        return;
    }
    AskLeaveWorld(game, UI_WORLD_ERROR_DISCONNECTED);
}

// A guild hall is a map of the game type of the guild hall maps; the
// guild's key names the hall.
void TravelToGuildHall (const uint8_t key[16]) {
    const unsigned gameType = MissionCliGetGameType(GuildCliGetHallMapId(), 0);
    if (gameType == GAME_TYPES) {
        LogMsg(2, "Game: no guild hall map is known, no travel");
        return;
    }
    MissionCliRequestByBlock(gameType, key);
}

// Back to the map played before the hall.
void LeaveGuildHall () {
    const unsigned mission = MissionCliGetLastMissionId();
    const unsigned gameType = MissionCliGetGameType(mission, 0);
    if (gameType == GAME_TYPES) {
        LogMsg(2, "Game: the last map %u has no game type, the hall is not left", mission);
        return;
    }
    RedirectMission(gameType, mission, -3, 0, -1);
}

// The Game frame's record, the interface messages it hears and the skill
// icons' textures, which outlive the windows that show them.
void CreateGame (const FrameMsgHdr & hdr) {
    ASSERT(!s_game);
    void * memory = ALLOC(sizeof(GameFrame));
    s_game = new (memory) GameFrame{ hdr.frameId, UiInterfaceState(UI_GAME_STATES, UI_GAME_STATE_LOADING), 0, WORLD_NONE, false, 0, 0, 0, {}, false, false, 0 };
    *hdr.param = s_game;
    FrameSubscribe(hdr.frameId, UI_MSG_GET_UI_STATE);
    FrameSubscribe(hdr.frameId, UI_MSG_MISSION_LOAD_MAP);
    SkillImageCacheAcquire();
    FrameSubscribe(hdr.frameId, UI_MSG_MISSION_FILES_READY);
    FrameSubscribe(hdr.frameId, UI_MSG_MISSION_MANIFEST_DROPPED);
    FrameSubscribe(hdr.frameId, UI_MSG_MISSION_DISCONNECTED);
    FrameSubscribe(hdr.frameId, UI_MSG_MISSION_SERVER_ASKS);
    FrameSubscribe(hdr.frameId, UI_MSG_GUILD_HALL_TRAVEL);
    FrameSubscribe(hdr.frameId, UI_MSG_GUILD_HALL_LEAVE);
    FrameSubscribe(hdr.frameId, UI_MSG_DISTRICT_TRAVEL);
    FrameSubscribe(hdr.frameId, UI_MSG_MISSION_CONNECTING);
    FrameSubscribe(hdr.frameId, UI_MSG_MISSION_CONNECT_RESULT);
    ShowState(*s_game);
}

// The Game frame's end: in the world its map and agents go too, then the
// map's still, the record and the skill icons' hold.
void DestroyGame (const FrameMsgHdr & hdr) {
    if (GameFrame * game = static_cast<GameFrame *>(*hdr.param)) {
        // Shutting down in the world: its map and agents go too.
        if (game->m_world != WORLD_NONE) {
            game->m_world = WORLD_NONE;
            FrameDestroyChildren(hdr.frameId);
            AgentUpdate(true);
            if (MapIsCreated())
                MapDestroy();
        }
        // The map's still (a picture the size of the back buffer)
        // goes before the device does.
        UiLoadingDropStill();
        game->~GameFrame();
        FREE(game);
        *hdr.param = nullptr;
        if (s_game == game)
            s_game = nullptr;
        SkillImageCacheRelease();
    }
}

// The interface state UI_MSG_GET_UI_STATE asks for: the store's, or the
// pre-game scene's; none in the other states.
void AnswerUiState (const GameFrame & game, uint32_t * answer) {
    switch (game.m_state.GetState()) {
        case UI_GAME_STATE_STORE:
            *answer = UI_STATE_STORE;
            break;
        case UI_GAME_STATE_PREGAME: {
            const FrameId scene = FrameGetChild(game.m_frame, UI_GAME_CHILD_PREGAME);
            *answer = UI_STATE_PREGAME;
            if (scene)
                FrameSendMessage(scene, UI_PREGAME_MSG_GET_STATE, nullptr, answer);
            break;
        }
        default:
            break; // unanswered
    }
}

// The Game frame's timers: the store's close, the world's leave, the
// character's placing and the loading screen's wait.
void OnTimer (GameFrame & game, const FrameMsgTimer & timer) {
    if (timer.code == TIMER_STORE_CLOSED) {
        CloseStore(game);
        return;
    }
    if (timer.code == TIMER_LEAVE_WORLD) {
        LeaveWorld(game);
        return;
    }
    if (timer.code == TIMER_PLACING) {
        CheckPlacing(game, timer.elapsed);
        return;
    }
    if (timer.code != TIMER_LOADING || game.m_state.GetState() != UI_GAME_STATE_LOADING)
        return;
    game.m_loadingSeconds += timer.elapsed;
    if (game.m_world != WORLD_NONE) {
        ShowFilesProgress(game);
        // The road into the world: the map has a while to come.
        if (game.m_loadingSeconds >= WORLD_WAIT_SECONDS) {
            LogMsg(1, L"Interface: no map came in %.0f seconds", WORLD_WAIT_SECONDS);
            AskLeaveWorld(game, UI_WORLD_ERROR_TIMED_OUT);
        } else
            FrameSetTimer(game.m_frame, TIMER_LOADING, TIMER_LOADING_PERIOD);
        return;
    }
    if (GcAuthIsReady() || game.m_loadingSeconds >= LOADING_WAIT_SECONDS)
        UiGameSetState(UI_GAME_STATE_PREGAME);
    else
        FrameSetTimer(game.m_frame, TIMER_LOADING, TIMER_LOADING_PERIOD);
}

// The pre-game scene's notifications: the account wizard, the login, Play
// and the start of character creation.
void OnPregameNotify (const FrameMsgHdr & hdr, const FrameNotify & n) {
    switch (n.notifyId) {
        case UI_PREGAME_NOTIFY_EDIT_ACCOUNT:
            // The account edit wizard over the hidden screen.
            if (!FrameGetChild(hdr.frameId, UI_GAME_CHILD_ACCOUNT)) {
                FrameSendMessage(n.frameId, UI_PREGAME_MSG_SHOW_STATE, nullptr, nullptr);
                FrameCreate(hdr.frameId, FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_ACCOUNT, ActEditProc, nullptr, L"ActEdit");
            }
            break;
        case UI_PREGAME_NOTIFY_LOGGED_IN:
            FrameSendMessage(n.frameId, UI_PREGAME_MSG_LOGGED_IN, nullptr, nullptr);
            if (PrefGetFlag(ACT_PREF_FLAG_OFFER_SKILL_TEXT) && !FrameGetChild(hdr.frameId, UI_GAME_CHILD_SKILL_TEXT)) {
                const FrameId offer = FrameCreate(hdr.frameId, 0, UI_GAME_CHILD_SKILL_TEXT, ActDlgConciseSkillTextOfferProc, nullptr, L"SkillTextOffer");
                if (FrameIsValid(offer)) {
                    FrameSetPosition(offer, { 0, SKILL_TEXT_WIDTH / 2, SKILL_TEXT_HEIGHT / 2, SKILL_TEXT_WIDTH / 2, SKILL_TEXT_HEIGHT / 2 });
                    FrameSetLayer(offer, 2);
                }
            }
            if (GameFrame * game = static_cast<GameFrame *>(*hdr.param); game && !game->m_storeOpened && ParamGetFlag(PARAM_FLAG_STORE)) {
                game->m_storeOpened = true;
                (void)UiGameOpenStore(0, ParamGetValue(PARAM_VALUE_STORE_FLAGS), 0);
            }
            break;
        case UI_PREGAME_NOTIFY_PLAY:
            if (GameFrame * game = static_cast<GameFrame *>(*hdr.param); game && n.param)
                EnterWorld(*game, *static_cast<const UiChPlayRecord *>(n.param));
            break;
        case UI_PREGAME_NOTIFY_CREATE:
            // Creation starts when the game server asks for it;
            // until then the page stays, and Back returns to the
            // selection.
            if (GameFrame * game = static_cast<GameFrame *>(*hdr.param)) {
                game->m_creating = true;
                game->m_creatingPvp = n.value == UI_PVPPVM_CHOICE_PVP;
            }
            LogMsg(0, L"Interface: character creation (%s) waits for the game server", n.value == UI_PVPPVM_CHOICE_PVP ? L"PvP" : L"PvE");
            {
                // A game server asked for without a character is
                // one to create a character on.
                const uint8_t none[MISSION_CHARACTER_KEY_BYTES] = {};
                MissionCliSetCharacterName(L"");
                MissionCliSetCharacterKey(none);
                MissionCliRequestByBlock(GC_GAME_TYPE_DEFAULT, none);
            }
            break;
        default:
            LogMsg(0, "Interface: pre-game notification %u", n.notifyId);
            break;
    }
}

// The notifications of the Game frame's children; false for a child it
// leaves to the default procedure.
bool OnChildNotify (const FrameMsgHdr & hdr, const FrameNotify & n) {
    if (n.childId == UI_GAME_CHILD_ACCOUNT) {
        // The wizard closed: the scene's screen comes back.
        if (n.notifyId == ACT_EDIT_NOTIFY_CLOSE) {
            FrameDestroy(n.frameId);
            if (const FrameId scene = FrameGetChild(hdr.frameId, UI_GAME_CHILD_PREGAME))
                FrameSendMessage(scene, UI_PREGAME_MSG_SHOW_STATE, reinterpret_cast<void *>((uintptr_t)1), nullptr);
        }
        return true;
    }
    if (n.childId == UI_GAME_CHILD_RECONNECT || n.childId == UI_GAME_CHILD_RECONNECT_OTHER) {
        if (n.notifyId == UI_RECONNECT_NOTIFY_YES || n.notifyId == UI_RECONNECT_NOTIFY_NO) {
            LogMsg(0, L"Interface: reconnect question %d answered %s", n.childId, n.notifyId == UI_RECONNECT_NOTIFY_YES ? L"yes" : L"no");
            FrameDestroy(n.frameId);
        }
        return true;
    }
    if (n.childId == UI_GAME_CHILD_STORE) {
        if (n.notifyId == STORE_NOTIFY_CLOSED)
            FrameSetTimer(hdr.frameId, TIMER_STORE_CLOSED, 0);
        return true;
    }
    if (n.childId == UI_GAME_CHILD_CHAR_CREATE) {
        if (GameFrame * game = static_cast<GameFrame *>(*hdr.param))
            OnCreationNotify(*game, n);
        return true;
    }
    // The skill text choice stored itself and went.
    if (n.childId == UI_GAME_CHILD_SKILL_TEXT)
        return true;
    if (n.childId != UI_GAME_CHILD_PREGAME)
        return false;
    OnPregameNotify(hdr, n);
    return true;
}

} // namespace

int32_t UiGameProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            CreateGame(hdr);
            break;
        case FRAME_MSG_DESTROY:
            DestroyGame(hdr);
            break;
        case UI_MSG_MISSION_FILES_READY: {
            // {count, file ids}: the map's icons, loaded ahead of use.
            const auto * files = static_cast<const void * const *>(msg);
            if (files && files[0] && files[1])
                SkillImageCachePreload((unsigned)reinterpret_cast<uintptr_t>(files[0]), static_cast<const FileId *>(files[1]));
            return 0;
        }
        case UI_MSG_MISSION_MANIFEST_DROPPED: {
            // The map's manifest refused: what the loading screen waits for
            // will not come, so the road ends now with the error its wait
            // would have ended with.
            GameFrame * game = static_cast<GameFrame *>(*hdr.param);
            const auto * dropped = static_cast<const uint32_t *>(msg);
            if (game && dropped && (dropped[0] == 0 || dropped[0] >= MANIFEST_TYPES) && game->m_world != WORLD_NONE && game->m_state.GetState() == UI_GAME_STATE_LOADING) {
                LogMsg(1, L"Interface: the map's manifest (type %u) was refused: the loading ends", dropped[0]);
                AskLeaveWorld(*game, UI_WORLD_ERROR_TIMED_OUT);
            }
            return 0;
        }
        case UI_MSG_MISSION_DISCONNECTED:
            SkillImageCacheTrim();
            if (GameFrame * game = static_cast<GameFrame *>(*hdr.param)) {
                OnGameConnectionEnded(*game);
                OnWorldDisconnected(*game);
            }
            return 0;
        case UI_MSG_MISSION_CONNECTING:
            // A connect the server ordered from a map is a hand-over.
            if (GameFrame * game = static_cast<GameFrame *>(*hdr.param); game && game->m_world == WORLD_IN_MAP) {
                game->m_world = WORLD_ENTERING;
                LeaveMap(*game);
                ShowWorldLoading(*game);
            }
            return 0;
        case UI_MSG_MISSION_CONNECT_RESULT: {
            // A hand-over or connect that failed ends the road.
            GameFrame * game = static_cast<GameFrame *>(*hdr.param);
            const auto * connect = static_cast<const MissionMsgConnectResult *>(msg);
            if (game && connect && connect->result && game->m_world != WORLD_NONE) {
                LogMsg(1, L"Interface: the game server's connection failed (%u)", connect->result);
                AskLeaveWorld(*game, UI_WORLD_ERROR_DISCONNECTED);
            }
            return 0;
        }
        case UI_MSG_DISTRICT_TRAVEL:
            if (GameFrame * game = static_cast<GameFrame *>(*hdr.param); game && msg)
                Travel(*game, *static_cast<const UiMsgDistrictTravel *>(msg));
            return 0;
        case UI_MSG_MISSION_SERVER_ASKS:
            if (GameFrame * game = static_cast<GameFrame *>(*hdr.param))
                StartCreation(*game);
            return 0;
        case UI_MSG_GUILD_HALL_TRAVEL:
            if (msg)
                TravelToGuildHall(static_cast<const uint8_t *>(msg));
            return 0;
        case UI_MSG_GUILD_HALL_LEAVE:
            LeaveGuildHall();
            return 0;
        case UI_MSG_GET_UI_STATE: {
            GameFrame * game = static_cast<GameFrame *>(*hdr.param);
            uint32_t * answer = static_cast<uint32_t *>(result);
            if (!game || !answer)
                return 0;
            AnswerUiState(*game, answer);
            return 0;
        }
        case FRAME_MSG_TIMER: {
            GameFrame * game = static_cast<GameFrame *>(*hdr.param);
            const auto * timer = static_cast<const FrameMsgTimer *>(msg);
            if (game)
                OnTimer(*game, *timer);
            return 0;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (!OnChildNotify(hdr, *n))
                break;
            return 0;
        }
        case UI_MSG_MISSION_LOAD_MAP: {
            MissionMsgLoadMap * load = static_cast<MissionMsgLoadMap *>(msg);
            GameFrame * game = static_cast<GameFrame *>(*hdr.param);
            if (load && load->result)
                *load->result = game ? LoadMap(*game, *load) : MISSION_MAP_REFUSED;
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

FrameId UiGameOpenReconnect (EUiGameReconnect entry) {
    if (!s_game)
        return 0;
    struct Entry {
        int32_t child;
        uint32_t timed;
        uint32_t text;
    };
    static const Entry s_entries[] = {
        { UI_GAME_CHILD_RECONNECT, 1, 47343 },
        { UI_GAME_CHILD_RECONNECT, 0, 47342 },
        { UI_GAME_CHILD_RECONNECT_OTHER, 0, 47344 },
    };
    ASSERT(entry < std::size(s_entries));
    const Entry & e = s_entries[entry];
    if (const FrameId old = FrameGetChild(s_game->m_frame, e.child))
        FrameDestroy(old);
    const UiReconnectParam param = { e.timed, TextEncode(e.text) };
    const FrameId dialog = FrameCreate(s_game->m_frame, 32, e.child, UiReconnectProc, const_cast<UiReconnectParam *>(&param), L"DlgReconnect");
    if (FrameIsValid(dialog))
        FrameSetLayer(dialog, 2);
    return dialog;
}

UiInterfaceState * UiGameGetState () {
    return s_game ? &s_game->m_state : nullptr;
}

void UiGameSetState (unsigned s) {
    ASSERT(s_game);
    UiInterfaceState & state = s_game->m_state;
    ASSERT(state.ValidateState(s));
    if ((int)s == state.GetState())
        return;
    state.SetNextState(s);
    state.GoNext();
    ShowState(*s_game);
}

bool UiGameLeaveWorld () {
    if (!s_game || s_game->m_world == WORLD_NONE)
        return false;
    LogMsg(0, L"Interface: the player leaves the world for the character selection");
    AskLeaveWorld(*s_game, UI_WORLD_LEFT_BY_CHOICE);
    return true;
}

bool UiGameGoBack () {
    ASSERT(s_game);
    if (s_game->m_state.GetBackState() == -1)
        return false;
    s_game->m_state.GoBack();
    ShowState(*s_game);
    return true;
}

uint32_t UiGetUiState () {
    uint32_t state = UI_STATE_NONE;
    FrameBroadcast(UI_MSG_GET_UI_STATE, nullptr, &state);
    return state;
}

void UiGameSetViewParam (uintptr_t param) {
    ASSERT(s_game);
    s_game->m_viewParam = param;
}

bool UiGameOpenStore (uint32_t openArgument, uint32_t shopFlags, uint32_t showPromo) {
    if (!s_game)
        return false;
    if (s_game->m_state.GetState() == (int)UI_GAME_STATE_STORE) {
        LogMsg(1, L"Interface: the store is open already");
        return false;
    }
    s_game->m_store = { openArgument, shopFlags, showPromo };
    UiGameSetState(UI_GAME_STATE_STORE);
    return true;
}

static bool s_chatPresent;

void UiSetChatPresent (bool present) {
    s_chatPresent = present;
}

bool UiIsChatPresent () {
    return s_chatPresent;
}
