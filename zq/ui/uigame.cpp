// The Game frame: the interface state machine and the child of each
// state.
#include "zq/ui/loading/uiloading.h"
#include "zq/ui/ui.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/game/gmview.h"

#include <new>

namespace {

struct GameFrame {
    FrameId m_frame;
    UiInterfaceState m_state;
    uintptr_t m_viewParam; // the game view's create parameter
};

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
    FrameDestroyChildren(game.m_frame);
    switch (state) {
        case UI_GAME_STATE_LOADING:
            FrameCreate(game.m_frame, FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_LOADING, UiLoadingProc, nullptr, L"Loading");
            break;
        case UI_GAME_STATE_GAME_VIEW:
            FrameCreate(game.m_frame, GM_VIEW_STYLE, UI_GAME_CHILD_GAME_VIEW, GmViewProc, reinterpret_cast<void *>(game.m_viewParam), nullptr);
            break;
        default:
            LogMsg(1, L"Interface: the %s screen is not available", s_stateNames[state]);
            break;
    }
}

} // namespace

int32_t UiGameProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!s_game);
            void * memory = ALLOC(sizeof(GameFrame));
            s_game = new (memory) GameFrame{ hdr.frameId, UiInterfaceState(UI_GAME_STATES, UI_GAME_STATE_LOADING), 0 };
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
                case UI_GAME_STATE_PREGAME:
                    *answer = UI_STATE_PREGAME;
                    break;
                default:
                    break; // unanswered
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
