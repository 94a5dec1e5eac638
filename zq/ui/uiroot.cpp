// The Root frame: the interface's start and end, and its per-frame update.
#include "zq/download/download.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/ui.h"
#include "zq/ui/uiplayed.h"
#include "zq/ui/uipregame.h"
#include "zq/ui/uistatus.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "base/services/url.h"
#include "engine/agent/agent.h"
#include "engine/sound/snd.h"
#include "engine/text/text.h"
#include "net/msg/msg.h"
#include "zq/const/const.h"
#include "zq/download/download.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gclogin.h"
#include "zq/param/param.h"
#include "zq/pref/pref.h"
#include "zq/ui/game/gm.h"

#include <cmath>
#include <cstring>

namespace {

bool s_initialized;
FrameId s_root;
uint8_t s_accountKey[UI_ACCOUNT_KEY_BYTES];

// The game connection's notifications: once the server answered, the
// agents send their lag messages on it and the account's and the
// character's preferences come from it; when it ends the agents have none.
void OnNetworkNote (const FrameMsgAppMessage & note) {
    if (note.code == GC_REPLY_SUMMARY) {
        if (note.data && note.bytes >= sizeof(GcReplyCharacter)) {
            GcReplyCharacter reply;
            std::memcpy(&reply, note.data, sizeof(reply));
            reply.name[GC_CHARACTER_CHARS - 1] = 0;
            UiPlayedOnStored(reply);
        }
        return;
    }
    if (note.code == GC_NET_EVENT_DISCONNECT) {
        AgentSetConnection(nullptr);
        return;
    }
    if (note.code != GC_NET_EVENT_CONNECT || note.bytes < sizeof(GcNetEventConnect) || !note.data)
        return;
    GcNetEventConnect connect;
    std::memcpy(&connect, note.data, sizeof(connect));
    if (connect.result != GC_CONNECT_RESULT_OK)
        return;
    AgentSetConnection(GcGetGameConn());
    // The account's are those of the command line's account, the one
    // remembered, or else the one logged in.
    const wchar_t * account = ParamGetString(PARAM_STRING_EMAIL);
    if (!*account)
        account = PrefGetString(PREF_STRING_ACCOUNT);
    wchar_t loggedIn[GC_ACCOUNT_CHARS] = {};
    if (!*account) {
        GcGetAccountName(loggedIn, GC_ACCOUNT_CHARS);
        account = loggedIn;
    }
    // The character's preferences are those of the character in play
    // (the command line's, when it names one).
    const wchar_t * character = ParamGetString(PARAM_STRING_CHARACTER);
    PrefSetServerIdentity(account, *character ? character : MissionCliGetCharacterName());
    PrefServerConnected();
}

// The frame system's bindings: the account's key map, or the default one
// while the preference binds no key to a command (every key its own code,
// as before any key map was stored): F11 then opens the options and the
// other commands have their keys.
static_assert(KEYS == CONST_KEY_TABLE_ENTRIES);
void ApplyKeyMap (unsigned count, const uint32_t keys[]) {
    bool bound = false;
    for (unsigned key = 0; key < count && !bound; ++key)
        bound = keys[key] != key;
    FrameSetKeyRemap(count, bound ? keys : ConstKeyGetTable());
}

} // namespace

int32_t UiRootProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            FrameSubscribe(hdr.frameId, FRAME_MSG_FRAME);
            FrameSubscribe(hdr.frameId, UI_MSG_OPEN_URL);
            FrameSubscribe(hdr.frameId, FRAME_MSG_APP_MESSAGE);
            FrameSubscribe(hdr.frameId, UI_MSG_CHARACTER_SESSION);
            FrameSubscribe(hdr.frameId, UI_MSG_PREGAME_LEAVE);
            FrameSubscribe(hdr.frameId, UI_MSG_PREGAME_LOGGED_OUT);
            FrameSubscribe(hdr.frameId, UI_MSG_OPTIONS_TOGGLE);
            FrameAddHotkey(hdr.frameId, UI_COMMAND_OPTIONS, FRAME_KEY_ANY_MODIFIERS);
            FrameAddHotkey(hdr.frameId, UI_COMMAND_OPTIONS_LAYOUT, FRAME_KEY_ANY_MODIFIERS);
            FrameCreate(hdr.frameId, FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD, UiGameProc, nullptr, L"Game");
            break;
        case FRAME_MSG_FRAME: {
            // The message layer sends once its flush interval has passed.
            MsgQueueFlush();
            DownloadPoll();
            // The string cache's clock, on every screen: texts whose string
            // file is still on its way are served when it arrives; then
            // this frame's text buffers go back.
            const float seconds = static_cast<const FrameMsgFrame *>(msg)->smoothed;
            TextUpdate((unsigned)std::lround(std::fmax(seconds, 0.0f) * 1000.0f));
            TextRecycleBuffers();
            SndUpdate();
            PrefUpdate(TimeGetMs());
            UiPlayedRefresh();
            return 0;
        }
        case FRAME_MSG_DESTROY:
            UiPlayedEnd();
            break;
        case UI_MSG_CHARACTER_SESSION:
        case UI_MSG_PREGAME_LEAVE:
        case UI_MSG_PREGAME_LOGGED_OUT: {
            // Leaving the game or the account leaves the played character.
            const auto * words = static_cast<const uint32_t *>(msg);
            if (hdr.msgId != UI_MSG_CHARACTER_SESSION || !words || !words[0])
                UiPlayedEnd();
            return 0;
        }
        case UI_MSG_OPTIONS_TOGGLE:
            (void)UiOptionsToggle(false);
            return 0;
        case FRAME_MSG_KEY_DOWN: {
            const uint32_t code = static_cast<const FrameMsgKey *>(msg)->code;
            if (code == UI_COMMAND_OPTIONS || code == UI_COMMAND_OPTIONS_LAYOUT) {
                (void)UiOptionsToggle(code == UI_COMMAND_OPTIONS_LAYOUT);
                return 0;
            }
            break;
        }
        case FRAME_MSG_APP_MESSAGE:
            OnNetworkNote(*static_cast<const FrameMsgAppMessage *>(msg));
            return 0;
        case UI_MSG_OPEN_URL: {
            const UiMsgOpenUrl * open = static_cast<const UiMsgOpenUrl *>(msg);
            if (open && open->url && *open->url) {
                LogMsg(0, "Interface: opens the web page %s", open->url);
                (void)UrlOpen(open->url);
            }
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

void UiInitialize (HGrDevice__ * device) {
    ASSERT(!s_initialized);
    ASSERT(device);
    FrameInit(device);
    s_initialized = true;
    PrefSetNotifyProc(FrameBroadcast);
    PrefSetKeyMapProc(ApplyKeyMap);
    {
        uint32_t keys[KEYS];
        PrefGetKeyMap(KEYS, keys);
        ApplyKeyMap(KEYS, keys);
    }
    // The status indicators track the downloader's transfers.
    DnStatSetEnabled(true);
    PrefSetListProc(GmPrefEnumValues);
    UiSetFrameLimit();
    // The languages the preferences chose.
    (void)UiSetLanguage(UI_LANGUAGE_USE_TEXT, UiGetLanguage(UI_LANGUAGE_USE_TEXT));
    (void)UiSetLanguage(UI_LANGUAGE_USE_AUDIO, UiGetLanguage(UI_LANGUAGE_USE_AUDIO));
    std::memset(s_accountKey, 0, sizeof(s_accountKey));
    GmContextCreate();
    s_root = FrameCreate(0, FRAME_STYLE_FILL_PARENT, UI_ROOT_CHILD, UiRootProc, nullptr, L"Root");
}

void UiDestroy () {
    if (!s_initialized)
        return;
    if (s_root && FrameIsValid(s_root))
        FrameDestroy(s_root);
    s_root = 0;
    GmContextDestroy();
    PrefSetNotifyProc(nullptr);
    PrefSetKeyMapProc(nullptr);
    PrefSetListProc(nullptr);
    FrameTerm();
    DnStatSetEnabled(false);
    s_initialized = false;
}

bool UiIsInitialized () {
    return s_initialized;
}

FrameId UiGetRootFrame () {
    return s_root && FrameIsValid(s_root) ? s_root : 0;
}

FrameId UiGetGameFrame () {
    FrameId root = UiGetRootFrame();
    return root ? FrameGetChild(root, UI_GAME_CHILD) : 0;
}

void UiSetAccountKey (const uint8_t key[UI_ACCOUNT_KEY_BYTES]) {
    ASSERT(key);
    if (!std::memcmp(key, s_accountKey, sizeof(s_accountKey)))
        return;
    std::memcpy(s_accountKey, key, sizeof(s_accountKey));
    if (GmContextExists())
        GmContextUpdate();
}
