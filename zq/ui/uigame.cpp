// The Game frame: the interface state machine and the child of each
// state.
#include "zq/ui/account/act.h"
#include "zq/ui/loading/uiloading.h"
#include "zq/ui/ui.h"
#include "zq/ui/uiplayed.h"
#include "zq/ui/uipregame.h"
#include "zq/ui/uipvppvm.h"
#include "zq/ui/uireconnect/uireconnect.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/text/text.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gclogin.h"
#include "zq/param/param.h"
#include "zq/ui/char/uichselect.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/store/store.h"

#include <iterator>
#include <new>

namespace {

struct GameFrame {
    FrameId m_frame;
    UiInterfaceState m_state;
    float m_loadingSeconds;
    uintptr_t m_viewParam; // the game view's create parameter
    StoreCreateParam m_store; // the store's create parameter
    bool m_storeOpened; // the command line's store was opened
};

// The loading screen gives way to the pre-game scene once the
// authentication server is ready, or after this long without it (the
// login then reports the missing server).
constexpr float LOADING_WAIT_SECONDS = 60.0f;
constexpr uint32_t TIMER_LOADING = 1;
constexpr float TIMER_LOADING_PERIOD = 0.25f;
// The store's closing is handled after its notification returns.
constexpr uint32_t TIMER_STORE_CLOSED = 2;
// The scene's create parameter that asks for the login screen.
int s_loginParam;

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
            FrameCreate(game.m_frame, FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_PREGAME, UiPregameProc, &s_loginParam, L"Pregame");
            break;
        case UI_GAME_STATE_GAME_VIEW:
            FrameCreate(game.m_frame, GM_VIEW_STYLE, UI_GAME_CHILD_GAME_VIEW, GmViewProc, reinterpret_cast<void *>(game.m_viewParam), nullptr);
            break;
        default:
            LogMsg(1, L"Interface: the %s screen is not available", s_stateNames[state]);
            break;
    }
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

} // namespace

int32_t UiGameProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!s_game);
            void * memory = ALLOC(sizeof(GameFrame));
            s_game = new (memory) GameFrame{ hdr.frameId, UiInterfaceState(UI_GAME_STATES, UI_GAME_STATE_LOADING), 0, 0, {}, false };
            *hdr.param = s_game;
            FrameSubscribe(hdr.frameId, UI_MSG_GET_UI_STATE);
            FrameSubscribe(hdr.frameId, UI_MSG_MISSION_LOAD_MAP);
            ShowState(*s_game);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (GameFrame * game = static_cast<GameFrame *>(*hdr.param)) {
                game->~GameFrame();
                FREE(game);
                *hdr.param = nullptr;
                if (s_game == game)
                    s_game = nullptr;
            }
            break;
        case UI_MSG_GET_UI_STATE: {
            GameFrame * game = static_cast<GameFrame *>(*hdr.param);
            uint32_t * answer = static_cast<uint32_t *>(result);
            if (!game || !answer)
                return 0;
            switch (game->m_state.GetState()) {
                case UI_GAME_STATE_STORE:
                    *answer = UI_STATE_STORE;
                    break;
                case UI_GAME_STATE_PREGAME: {
                    const FrameId scene = FrameGetChild(game->m_frame, UI_GAME_CHILD_PREGAME);
                    *answer = UI_STATE_PREGAME;
                    if (scene)
                        FrameSendMessage(scene, UI_PREGAME_MSG_GET_STATE, nullptr, answer);
                    break;
                }
                default:
                    break; // unanswered
            }
            return 0;
        }
        case FRAME_MSG_TIMER: {
            GameFrame * game = static_cast<GameFrame *>(*hdr.param);
            const auto * timer = static_cast<const FrameMsgTimer *>(msg);
            if (game && timer->code == TIMER_STORE_CLOSED) {
                CloseStore(*game);
                return 0;
            }
            if (!game || timer->code != TIMER_LOADING || game->m_state.GetState() != UI_GAME_STATE_LOADING)
                return 0;
            game->m_loadingSeconds += timer->elapsed;
            if (GcAuthIsReady() || game->m_loadingSeconds >= LOADING_WAIT_SECONDS)
                UiGameSetState(UI_GAME_STATE_PREGAME);
            else
                FrameSetTimer(hdr.frameId, TIMER_LOADING, TIMER_LOADING_PERIOD);
            return 0;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (n->childId == UI_GAME_CHILD_ACCOUNT) {
                // The wizard closed: the scene's screen comes back.
                if (n->notifyId == ACT_EDIT_NOTIFY_CLOSE) {
                    FrameDestroy(n->frameId);
                    if (const FrameId scene = FrameGetChild(hdr.frameId, UI_GAME_CHILD_PREGAME))
                        FrameSendMessage(scene, UI_PREGAME_MSG_SHOW_STATE, reinterpret_cast<void *>((uintptr_t)1), nullptr);
                }
                return 0;
            }
            if (n->childId == UI_GAME_CHILD_RECONNECT || n->childId == UI_GAME_CHILD_RECONNECT_OTHER) {
                if (n->notifyId == UI_RECONNECT_NOTIFY_YES || n->notifyId == UI_RECONNECT_NOTIFY_NO) {
                    LogMsg(0, L"Interface: reconnect question %d answered %s", n->childId, n->notifyId == UI_RECONNECT_NOTIFY_YES ? L"yes" : L"no");
                    FrameDestroy(n->frameId);
                }
                return 0;
            }
            if (n->childId == UI_GAME_CHILD_STORE) {
                if (n->notifyId == STORE_NOTIFY_CLOSED)
                    FrameSetTimer(hdr.frameId, TIMER_STORE_CLOSED, 0);
                return 0;
            }
            if (n->childId != UI_GAME_CHILD_PREGAME)
                break;
            switch (n->notifyId) {
                case UI_PREGAME_NOTIFY_EDIT_ACCOUNT:
                    // The account edit wizard over the hidden screen.
                    if (!FrameGetChild(hdr.frameId, UI_GAME_CHILD_ACCOUNT)) {
                        FrameSendMessage(n->frameId, UI_PREGAME_MSG_SHOW_STATE, nullptr, nullptr);
                        FrameCreate(hdr.frameId, FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_ACCOUNT, ActEditProc, nullptr, L"ActEdit");
                    }
                    break;
                case UI_PREGAME_NOTIFY_LOGGED_IN:
                    FrameSendMessage(n->frameId, UI_PREGAME_MSG_LOGGED_IN, nullptr, nullptr);
                    if (GameFrame * game = static_cast<GameFrame *>(*hdr.param); game && !game->m_storeOpened && ParamGetFlag(PARAM_FLAG_STORE)) {
                        game->m_storeOpened = true;
                        (void)UiGameOpenStore(0, 0, 0);
                    }
                    break;
                case UI_PREGAME_NOTIFY_PLAY:
                    if (const auto * play = static_cast<const UiChPlayRecord *>(n->param)) {
                        wchar_t name[GC_CHARACTER_CHARS];
                        StrCopy(name, play->name, GC_CHARACTER_CHARS);
                        UiPlayedBegin(name, play->summaryBytes, play->summary);
                    }
                    // The game view is not part of the program: the chosen
                    // character stays on the character selection.
                    LogMsg(1, L"Interface: the game view is not available");
                    break;
                case UI_PREGAME_NOTIFY_CREATE:
                    // The creation screens are not part of the program: the
                    // page stays, and Back returns to the selection.
                    LogMsg(1, L"Interface: character creation (%s) is not available", n->value == UI_PVPPVM_CHOICE_PVP ? L"PvP" : L"PvE");
                    break;
                default:
                    LogMsg(0, "Interface: pre-game notification %u", n->notifyId);
                    break;
            }
            return 0;
        }
        case UI_MSG_MISSION_LOAD_MAP: {
            // The map core is not part of the program: the map stays
            // unloaded and the mission client hears so.
            MissionMsgLoadMap * load = static_cast<MissionMsgLoadMap *>(msg);
            LogMsg(1, L"Interface: map %u cannot be loaded here", load ? load->missionId : 0);
            if (load && load->result)
                *load->result = 0;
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
