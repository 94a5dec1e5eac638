// The interface root: the state machine, the Game frame's states and
// their answers, the frame-rate limit on an injected clock, languages and
// web pages. The frame system runs on the graphics core's recording back
// end inside an event context with an injected platform.
#include "zq/ui/account/act.h"
#include "zq/ui/char/uichselect.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/dialog/uidlg.h"
#include "zq/ui/loading/uiloading.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidialog.h"
#include "zq/ui/uipregame.h"
#include "zq/ui/uipvppvm.h"
#include "zq/ui/uitest.h"

#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/event/eventtest.h"
#include "engine/frame/frgrtest.h"
#include "engine/frame/frlocal.h"
#include "engine/text/texttest.h"
#include "net/msg/msg.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/param/param.h"
#include "zq/pref/pref.h"

#include "base/rtl/testcatch.h"
#include "base/services/url.h"

#include <string>
#include <vector>

namespace {

using Interface = uitest::RootInterface;

// The channels registered before the entry (the preference and agent
// channels among them) leave the registry empty at exit.
class ChannelEnvironment : public testing::Environment {
public:
    void TearDown () override { MsgChannelDestroyAll(); }
};
testing::Environment * const s_channelEnvironment = testing::AddGlobalTestEnvironment(new ChannelEnvironment);

// The state machine.

// One step of a walk through the machine: an operation, its argument, and
// the current, next and back states after it.
struct StateStep {
    char op; // 'n' set next and go next, 'N' go next, 'b' go back, 'r' replace, 's' set, 'x' set next only
    int arg;
    int current, next, back;
    int result; // the operation's result where it has one
};
const StateStep s_walk[] = {
    { 'x', 1, 0, 1, -1, 0 },
    { 'N', 0, 1, -1, 0, 1 }, // 1 goes back to 0
    { 'n', 2, 2, -1, 1, 2 },
    { 'r', 3, 3, -1, 1, 1 }, // 3 takes 2's place: back to 1, and 1 leads to 3
    { 'r', 3, 3, -1, 1, 0 }, // already current
    { 'b', 0, 1, 3, 0, 1 },
    { 'b', 0, 0, 1, -1, 0 },
    { 's', 3, 3, -1, 1, 0 }, // links stay as they were
    { 'N', 0, 3, -1, 1, 0 }, // no next: refused below, state unchanged
};

TEST(UiState, WalksNextBackAndReplace) {
    UiInterfaceState state(4, 0);
    EXPECT_EQ(state.GetState(), 0);
    EXPECT_EQ(state.GetNextState(), -1);
    EXPECT_EQ(state.GetBackState(), -1);
    for (const StateStep & step : s_walk) {
        SCOPED_TRACE(testing::Message() << step.op << step.arg);
        int result = 0;
        switch (step.op) {
            case 'x':
                state.SetNextState((unsigned)step.arg);
                break;
            case 'n':
                state.SetNextState((unsigned)step.arg);
                result = state.GoNext();
                break;
            case 'N':
                if (state.GetNextState() == -1)
                    EXPECT_EQ(AssertionOf([&] { state.GoNext(); }), "next != -1 && ValidateState((unsigned)next)");
                else
                    result = state.GoNext();
                break;
            case 'b':
                result = state.GoBack();
                break;
            case 'r':
                result = state.ReplaceState((unsigned)step.arg);
                break;
            case 's':
                state.SetState((unsigned)step.arg);
                break;
        }
        EXPECT_EQ(state.GetState(), step.current);
        EXPECT_EQ(state.GetNextState(), step.next);
        EXPECT_EQ(state.GetBackState(), step.back);
        EXPECT_EQ(result, step.result);
    }
}

TEST(UiState, MisuseIsTheCallersMistake) {
    UiInterfaceState state(3, 1);
    EXPECT_TRUE(state.ValidateState(2));
    EXPECT_FALSE(state.ValidateState(3));
    EXPECT_EQ(AssertionOf([&] { state.GoBack(); }), "back != -1 && ValidateState((unsigned)back)");
    EXPECT_EQ(AssertionOf([&] { state.SetNextState(1); }), "(int)s != m_state");
    EXPECT_EQ(AssertionOf([&] { state.SetBackStateOf(2, 2); }), "back == -1 || (ValidateState((unsigned)back) && (unsigned)back != state)");
    EXPECT_EQ(AssertionOf([&] { UiInterfaceState(3, 3); }), "initial < count");
    state.SetBackStateOf(2, 0);
    EXPECT_EQ(state.GetBackStateOf(2), 0);
}

// The frame-rate limit.

struct LimitCase {
    int32_t fpsLimit;
    uint32_t paramFps;
    uint32_t refresh;
    unsigned limit;
};
const LimitCase s_limits[] = {
    { 0, 0, 75, 0 },
    { 1, 0, 75, 30 },
    { 2, 0, 75, 60 },
    { 3, 0, 75, 75 },
    { 3, 0, 0, UI_FPS_DEFAULT_REFRESH }, // the display reports no rate
    { 1, 45, 75, 45 }, // the command line wins
    { 0, 120, 0, 120 },
};

TEST(UiLimit, FollowsThePreferenceUnlessTheCommandLineGivesOne) {
    for (const LimitCase & c : s_limits) {
        SCOPED_TRACE(testing::Message() << c.fpsLimit << " " << c.paramFps << " " << c.refresh);
        EXPECT_EQ(UiFrameLimitFor(c.fpsLimit, c.paramFps, c.refresh), c.limit);
    }
}

// The interface on a frame system of its own.

TEST_F(Interface, TheRootHoldsTheGameFrameAndTheLoadingScreenFirst) {
    In([] {
        const FrameId root = UiGetRootFrame();
        ASSERT_TRUE(root);
        const FrameId game = UiGetGameFrame();
        ASSERT_TRUE(game);
        EXPECT_EQ(FrameGetParent(game), root);
        EXPECT_TRUE(FrameGetChild(game, UI_GAME_CHILD_LOADING));
        EXPECT_TRUE(UiLoadingIsActive());
        ASSERT_TRUE(UiGameGetState());
        EXPECT_EQ(UiGameGetState()->GetState(), (int)UI_GAME_STATE_LOADING);
    });
}

TEST_F(Interface, TheUiStateIsTenUnlessTheGameFrameAnswers) {
    In([] {
        EXPECT_EQ(UiGetUiState(), UI_STATE_NONE);
        UiGameSetState(UI_GAME_STATE_STORE);
        EXPECT_EQ(UiGetUiState(), UI_STATE_STORE);
        EXPECT_FALSE(UiLoadingIsActive());
        // The pre-game scene answers its own state: its login screen.
        UiGameSetState(UI_GAME_STATE_PREGAME);
        EXPECT_EQ(UiGetUiState(), UI_STATE_PREGAME_LOGIN);
        // Back: the store, then the loading screen again.
        EXPECT_TRUE(UiGameGoBack());
        EXPECT_EQ(UiGetUiState(), UI_STATE_STORE);
        EXPECT_TRUE(UiGameGoBack());
        EXPECT_EQ(UiGetUiState(), UI_STATE_NONE);
        EXPECT_TRUE(UiLoadingIsActive());
        EXPECT_FALSE(UiGameGoBack());
        // Without a Game frame nobody answers.
        FrameDestroy(UiGetGameFrame());
        EXPECT_EQ(UiGetUiState(), UI_STATE_NONE);
        EXPECT_FALSE(UiGameGetState());
    });
}

TEST_F(Interface, LoadingAMapTellsTheMissionClientItDidNot) {
    In([] {
        uint32_t loaded = 7;
        MissionMsgLoadMap load = {};
        load.missionId = 12;
        load.result = &loaded;
        FrameBroadcast(UI_MSG_MISSION_LOAD_MAP, &load, nullptr);
        EXPECT_EQ(loaded, 0u);
    });
}

TEST_F(Interface, TheFrameLimitFollowsTheEnumerationOnTheInjectedClock) {
    // The default, 60 frames a second: a frame each 16666 us.
    In([] { EXPECT_EQ(UiSetFrameLimit(), 60u); });
    FramesIn(20000); // settle on a frame boundary
    EXPECT_EQ(FramesIn(100000), 6u);
    In([] {
        PrefSetEnum(PREF_ENUM_FPS_LIMIT, 1);
        EXPECT_EQ(UiSetFrameLimit(0), 30u);
    });
    FramesIn(40000);
    EXPECT_EQ(FramesIn(100000), 3u);
    // No limit: a frame at every call.
    In([] {
        PrefSetEnum(PREF_ENUM_FPS_LIMIT, 0);
        EXPECT_EQ(UiSetFrameLimit(0), 0u);
    });
    FramesIn(40000); // the frame that was due under the old limit
    EXPECT_EQ(FramesIn(1000), 10u);
}

TEST_F(Interface, TheCommandLinesFrameRateWins) {
    CommandLine(L"-fps 20");
    In([] {
        PrefSetEnum(PREF_ENUM_FPS_LIMIT, 3);
        EXPECT_EQ(UiSetFrameLimit(), 20u);
    });
    FramesIn(60000);
    EXPECT_EQ(FramesIn(200000), 4u);
}

TEST_F(Interface, WebPagesOpenThroughTheRootFrame) {
    static std::vector<std::string> s_opened;
    s_opened.clear();
    UrlSetOpenProc([] (const char url[], const wchar_t urlWide[]) -> uintptr_t {
        s_opened.push_back(url ? url : "(wide)");
        EXPECT_FALSE(urlWide);
        return 33;
    });
    In([] {
        UiOpenUrl("https://example.com/a");
        UiOpenUrlWide(L"https://example.com/\x00e9");
        EXPECT_TRUE(UiOpenUrlId(17));
        EXPECT_FALSE(UiOpenUrlId(0));
        EXPECT_FALSE(UiOpenUrlId(52));
        UiOpenUrl(nullptr);
    });
    UrlSetOpenProc(nullptr);
    ASSERT_EQ(s_opened.size(), 3u);
    EXPECT_EQ(s_opened[0], "https://example.com/a");
    EXPECT_EQ(s_opened[1], "https://example.com/\xc3\xa9");
    char help[256];
    UrlGet(17, sizeof(help), help);
    EXPECT_EQ(s_opened[2], help);
    EXPECT_TRUE(UiUrlIsHelpSite(help));
    EXPECT_FALSE(UiUrlIsHelpSite("https://example.com/"));
    EXPECT_FALSE(UiUrlIsHelpSite(nullptr));
}

// Dialogs. The tests stand in for a click by raising the box's own answer.

std::vector<uint32_t> & Answers () {
    static std::vector<uint32_t> s_answers;
    return s_answers;
}

int32_t AnswerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The frame system's own notifications (created, destroyed) aside.
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && static_cast<const FrameNotify *>(msg)->notifyId >= FRAME_NOTIFY_EX)
        Answers().push_back(static_cast<const FrameNotify *>(msg)->notifyId);
    return FrameDefProc(hdr, msg, result);
}

struct DialogCase {
    uint32_t code; // 0: the message dialog
    uint32_t boxAnswer;
    uint32_t answer;
    bool second; // a second button
};
const DialogCase s_dialogs[] = {
    { 0, DLG_MSG_NOTIFY_OK, UI_DIALOG_NOTIFY_OK, false },
    { 25, DLG_MSG_NOTIFY_OK, UI_DIALOG_NOTIFY_OK, false },
    { 7, DLG_MSG_NOTIFY_OK, UI_DIALOG_NOTIFY_OK, false },
    { UI_ERROR_CODE_TWO_BUTTONS, DLG_MSG_NOTIFY_OK, UI_DIALOG_NOTIFY_OK, true },
    { UI_ERROR_CODE_TWO_BUTTONS, DLG_MSG_NOTIFY_CANCEL, UI_DIALOG_NOTIFY_SECOND, true },
};

TEST_F(Interface, DialogsTellTheirParentTheAnswerAndGo) {
    In([] {
        const FrameId parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 5, AnswerProc, nullptr, nullptr);
        for (const DialogCase & c : s_dialogs) {
            SCOPED_TRACE(testing::Message() << c.code << " " << c.boxAnswer);
            Answers().clear();
            const FrameId dialog = c.code ? UiCreateCodeErrorFrame(parent, 3, c.code, L"Ilse") : UiCreateMessageFrame(parent, 3, TextEncode(77));
            ASSERT_TRUE(FrameIsValid(dialog));
            EXPECT_EQ(FrameGetChild(parent, 3), dialog);
            const FrameId box = FrameGetChild(dialog, UI_DIALOG_CHILD_BOX);
            ASSERT_TRUE(box);
            EXPECT_TRUE(FrameHasClass(box, DlgMsgProc));
            EXPECT_TRUE(FrameGetChild(box, DLG_MSG_CHILD_OK));
            EXPECT_EQ(FrameGetChild(box, DLG_MSG_CHILD_CANCEL) != 0, c.second);
            FrameNotifyParent(box, c.boxAnswer, 0, nullptr);
            EXPECT_EQ(Answers(), std::vector<uint32_t>{ c.answer });
            EXPECT_FALSE(FrameIsValid(dialog));
        }
        // Without a parent the dialog opens over the Root frame.
        const FrameId over = UiCreateMessageFrame(0, 9, TextEncode(77), 1, 0);
        EXPECT_EQ(FrameGetParent(over), UiGetRootFrame());
        EXPECT_TRUE(FrameTestStyles(over, 0x10a0) == 0x10a0);
        FrameDestroy(over);
        FrameDestroy(parent);
    });
}

// The pre-game scene's states and the notifications it relays.
std::vector<uint32_t> & SceneNotes () {
    static std::vector<uint32_t> s_notes;
    return s_notes;
}
int32_t SceneParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && static_cast<const FrameNotify *>(msg)->notifyId >= 6)
        SceneNotes().push_back(static_cast<const FrameNotify *>(msg)->notifyId);
    return FrameDefProc(hdr, msg, result);
}

uint32_t SceneState (FrameId scene) {
    uint32_t state = 0;
    FrameSendMessage(scene, UI_PREGAME_MSG_GET_STATE, nullptr, &state);
    return state;
}

TEST_F(Interface, ThePregameScenesStates) {
    In([] {
        SceneNotes().clear();
        const FrameId parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 6, SceneParentProc, nullptr, nullptr);
        static int s_login;
        FrameId scene = FrameCreate(parent, FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_PREGAME, UiPregameProc, &s_login, nullptr);
        EXPECT_EQ(SceneState(scene), UI_STATE_PREGAME_LOGIN);
        EXPECT_TRUE(FrameGetChild(scene, UI_PREGAME_CHILD_LOGIN));
        // The login screen's success goes up as 11; the scene then goes on
        // to the selection when told, which, without characters, asks at
        // once to create one (8 is the scene's to handle, not relayed).
        const FrameId login = FrameGetChild(scene, UI_PREGAME_CHILD_LOGIN);
        FrameNotifyParent(login, ACT_FR_NOTIFY_LOGGED_IN, 0, nullptr);
        EXPECT_EQ(SceneNotes(), std::vector<uint32_t>{ UI_PREGAME_NOTIFY_LOGGED_IN });
        FrameSendMessage(scene, UI_PREGAME_MSG_LOGGED_IN, nullptr, nullptr);
        // The PvP/PvE page opened over the selection.
        EXPECT_EQ(SceneState(scene), UI_STATE_PREGAME_CHAR_CREATE_PREPARE);
        const FrameId select = FrameGetChild(scene, UI_PREGAME_CHILD_SELECT);
        ASSERT_TRUE(select);
        // The empty account has its two empty slots.
        EXPECT_EQ(UiPregameGetSlotCount(), 2u);
        EXPECT_STREQ(UiPregameGetSlotName(0), L"");
        // Play goes up as 12; log out returns to the login screen.
        UiChPlayRecord record = {};
        FrameNotifyParent(select, UICH_NOTIFY_PLAY, 0, &record);
        EXPECT_EQ(SceneNotes().back(), UI_PREGAME_NOTIFY_PLAY);
        FrameNotifyParent(select, UICH_NOTIFY_LOGOUT, 0, nullptr);
        EXPECT_FALSE(FrameGetChild(scene, UI_PREGAME_CHILD_SELECT));
        EXPECT_EQ(SceneState(scene), UI_STATE_PREGAME_LOGIN);
        EXPECT_EQ(UiPregameGetSlotCount(), 0u);
        FrameDestroy(scene);
        // Without a parameter the scene goes straight to the selection.
        scene = FrameCreate(parent, FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_PREGAME, UiPregameProc, nullptr, nullptr);
        EXPECT_TRUE(FrameGetChild(scene, UI_PREGAME_CHILD_SELECT));
        EXPECT_EQ(SceneState(scene), UI_STATE_PREGAME_CHAR_CREATE_PREPARE);
        // Leaving the game for the login screen.
        uint32_t leave[2] = { 1, 0 };
        FrameBroadcast(UI_MSG_PREGAME_LEAVE, leave, nullptr);
        EXPECT_EQ(SceneState(scene), UI_STATE_PREGAME_LOGIN);
        FrameDestroy(parent);
    });
}

// Create opens the PvP/PvE page over the hidden selection; Back returns
// to the selection, Next goes up as 14; the creation screens hide both and
// come back to the page.
TEST_F(Interface, CreateOpensThePvpPvePage) {
    In([] {
        SceneNotes().clear();
        const FrameId parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 6, SceneParentProc, nullptr, nullptr);
        const FrameId scene = FrameCreate(parent, FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_PREGAME, UiPregameProc, nullptr, nullptr);
        const FrameId select = FrameGetChild(scene, UI_PREGAME_CHILD_SELECT);
        ASSERT_TRUE(select);
        ASSERT_EQ(UiPregameGetSlotCount(), 2u);
        // An account without characters goes to the page at once; Back
        // returns to the selection.
        FrameId page = FrameGetChild(scene, UI_PREGAME_CHILD_CREATE_PAGE);
        ASSERT_TRUE(page);
        FrameNotifyParent(FrameGetChild(page, UI_PVPPVM_CHILD_BACK), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        EXPECT_FALSE(FrameGetChild(scene, UI_PREGAME_CHILD_CREATE_PAGE));
        EXPECT_EQ(SceneState(scene), UI_STATE_PREGAME_CHAR_SELECT);
        // No such slot: nothing opens (logged).
        FrameNotifyParent(select, UICH_NOTIFY_CREATE, 2, nullptr);
        EXPECT_FALSE(FrameGetChild(scene, UI_PREGAME_CHILD_CREATE_PAGE));
        FrameNotifyParent(select, UICH_NOTIFY_CREATE, 1, nullptr);
        page = FrameGetChild(scene, UI_PREGAME_CHILD_CREATE_PAGE);
        ASSERT_TRUE(page);
        EXPECT_EQ(SceneState(scene), UI_STATE_PREGAME_CHAR_CREATE_PREPARE);
        EXPECT_FALSE(FrameIsShown(select));
        EXPECT_FALSE(FrameIsEnabled(select));
        // The creation screens hide the page and the selection; back from
        // them the page shows again.
        FrameSendMessage(scene, UI_PREGAME_MSG_START_CREATION, nullptr, nullptr);
        EXPECT_FALSE(FrameIsShown(page));
        FrameSendMessage(scene, UI_PREGAME_MSG_BACK, nullptr, nullptr);
        EXPECT_TRUE(FrameIsShown(page));
        EXPECT_TRUE(FrameIsEnabled(page));
        EXPECT_FALSE(FrameIsShown(select));
        // Next goes on with a PvE character.
        FrameNotifyParent(FrameGetChild(page, UI_PVPPVM_CHILD_NEXT), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        EXPECT_EQ(SceneNotes(), std::vector<uint32_t>{ UI_PREGAME_NOTIFY_CREATE });
        // Back returns to the selection.
        FrameNotifyParent(FrameGetChild(page, UI_PVPPVM_CHILD_BACK), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        EXPECT_FALSE(FrameGetChild(scene, UI_PREGAME_CHILD_CREATE_PAGE));
        EXPECT_EQ(SceneState(scene), UI_STATE_PREGAME_CHAR_SELECT);
        EXPECT_TRUE(FrameIsShown(select));
        EXPECT_TRUE(FrameIsEnabled(select));
        // Leaving the account from the page returns to the login screen.
        FrameNotifyParent(select, UICH_NOTIFY_CREATE, 0, nullptr);
        ASSERT_TRUE(FrameGetChild(scene, UI_PREGAME_CHILD_CREATE_PAGE));
        uint32_t leave[2] = { 1, 0 };
        FrameBroadcast(UI_MSG_PREGAME_LEAVE, leave, nullptr);
        EXPECT_EQ(SceneState(scene), UI_STATE_PREGAME_LOGIN);
        EXPECT_FALSE(FrameGetChild(scene, UI_PREGAME_CHILD_CREATE_PAGE));
        FrameDestroy(parent);
    });
}

// The selection's edit account opens the account wizard as the Game
// frame's child, over the hidden screen, until it closes.
TEST_F(Interface, EditAccountOpensTheWizard) {
    In([] {
        const FrameId game = UiGetGameFrame();
        const FrameId scene = FrameCreate(game, FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_PREGAME, FrameDefProc, nullptr, nullptr);
        FrameNotifyParent(scene, UI_PREGAME_NOTIFY_EDIT_ACCOUNT, 0, nullptr);
        const FrameId wizard = FrameGetChild(game, UI_GAME_CHILD_ACCOUNT);
        ASSERT_TRUE(wizard);
        EXPECT_TRUE(FrameGetChild(wizard, ACT_EDIT_CHILD_TITLE));
        // Once only.
        FrameNotifyParent(scene, UI_PREGAME_NOTIFY_EDIT_ACCOUNT, 0, nullptr);
        EXPECT_EQ(FrameGetChild(game, UI_GAME_CHILD_ACCOUNT), wizard);
        FrameNotifyParent(wizard, ACT_EDIT_NOTIFY_CLOSE, 0, nullptr);
        EXPECT_FALSE(FrameGetChild(game, UI_GAME_CHILD_ACCOUNT));
        FrameDestroy(scene);
    });
}

// Languages, with string files of English and French.
class Languages : public Interface {
protected:
    CFileTestDir m_dir{ L"zq-uilang" };

    void SetUp () override {
        Interface::SetUp();
        static unsigned s_files = 0;
        ++s_files;
        const unsigned languages[] = { LANGUAGE_ENGLISH, LANGUAGE_FRENCH };
        const wchar_t * const texts[][2] = { { L"Bag", L"Map" }, { L"Sac", L"Carte" } };
        for (unsigned index = 0; index < 2; ++index) {
            const std::wstring path = m_dir.Path((L"ui" + std::to_wstring(s_files) + L"_" + std::to_wstring(index) + L".dat").c_str());
            EXPECT_TRUE(TestWriteFile(path, TextTestPlain(texts[index][0]) + TextTestPlain(texts[index][1])));
            m_paths.push_back(path);
            In([&] {
                TextSetDownloadFunc(nullptr, 4);
                const wchar_t * paths[] = { m_paths.back().c_str() };
                TextSetLanguageFiles(languages[index], 1, paths);
            });
        }
    }

    std::vector<std::wstring> m_paths;
};

TEST_F(Languages, SwitchingTheTextLanguageDecodesTitlesAgain) {
    FrameId frame = 0;
    In([&] {
        EXPECT_EQ(UiGetLanguage(UI_LANGUAGE_USE_TEXT), LANGUAGE_ENGLISH);
        frame = FrameCreate(UiGetGameFrame(), 0, 9, FrameDefProc, nullptr, nullptr);
        FrameSetTitle(frame, TextEncode(1));
    });
    Settle();
    In([&] { EXPECT_STREQ(FrameGetTitle(frame), L"Map"); });

    In([&] {
        PrefSetNotifyProc(nullptr);
        EXPECT_TRUE(UiSetLanguage(UI_LANGUAGE_USE_TEXT, LANGUAGE_FRENCH));
        EXPECT_EQ(UiGetLanguage(UI_LANGUAGE_USE_TEXT), LANGUAGE_FRENCH);
        EXPECT_EQ(UiGetCurrentLanguage(UI_LANGUAGE_USE_TEXT), LANGUAGE_FRENCH);
        EXPECT_EQ(PrefGetValue(PREF_VALUE_LANGUAGE), LANGUAGE_FRENCH);
    });
    Settle();
    In([&] { EXPECT_STREQ(FrameGetTitle(frame), L"Carte"); });

    // A language without string files is refused and changes nothing.
    In([&] {
        EXPECT_FALSE(UiSetLanguage(UI_LANGUAGE_USE_TEXT, LANGUAGE_GERMAN));
        EXPECT_EQ(UiGetLanguage(UI_LANGUAGE_USE_TEXT), LANGUAGE_FRENCH);
        EXPECT_EQ(TextGetLanguage(), LANGUAGE_FRENCH);
    });
}

struct UsableCase {
    unsigned language;
    unsigned use;
    bool usable;
    unsigned reason;
};
const UsableCase s_usable[] = {
    { LANGUAGE_GERMAN, UI_LANGUAGE_USE_TEXT, true, 0 },
    { LANGUAGE_GERMAN, UI_LANGUAGE_USE_AUDIO, true, 0 },
    { 11, UI_LANGUAGE_USE_TEXT, false, UI_LANGUAGE_REFUSED_INVALID },
    { 40, UI_LANGUAGE_USE_AUDIO, false, UI_LANGUAGE_REFUSED_INVALID },
    { LANGUAGE_ENGLISH, 2, false, UI_LANGUAGE_REFUSED_USE },
};

TEST_F(Languages, UsableLanguagesAndTheSpeechLanguage) {
    for (const UsableCase & c : s_usable) {
        SCOPED_TRACE(testing::Message() << c.language << " " << c.use);
        unsigned reason = 99;
        EXPECT_EQ(UiLanguageIsUsable(c.language, c.use, &reason), c.usable);
        EXPECT_EQ(reason, c.reason);
    }
    In([] {
        EXPECT_TRUE(UiSetLanguage(UI_LANGUAGE_USE_AUDIO, LANGUAGE_GERMAN));
        EXPECT_EQ(UiGetCurrentLanguage(UI_LANGUAGE_USE_AUDIO), LANGUAGE_GERMAN);
        EXPECT_EQ(PrefGetValue(PREF_VALUE_LANGUAGE_AUDIO), LANGUAGE_GERMAN);
        EXPECT_EQ(TextGetLanguage(), LANGUAGE_ENGLISH); // the text stays
    });
}

} // namespace

// The codes the scene relays from its login screen and selection window to
// the Game frame; others stay with the scene.
TEST_F(Interface, ThePregameSceneRelaysItsChildrensCodes) {
    const struct {
        int32_t child;
        uint32_t code;
        uint32_t relayed; // 0: none
    } cases[] = {
        { UI_PREGAME_CHILD_LOGIN, 7, UI_PREGAME_NOTIFY_LOGIN_RELAY },
        { UI_PREGAME_CHILD_LOGIN, ACT_FR_NOTIFY_RELAY, UI_PREGAME_NOTIFY_LOGIN_OTHER },
        { UI_PREGAME_CHILD_LOGIN, ACT_FR_NOTIFY_LOGGED_IN, UI_PREGAME_NOTIFY_LOGGED_IN },
        { UI_PREGAME_CHILD_LOGIN, 50, 0 },
        { UI_PREGAME_CHILD_SELECT, UICH_NOTIFY_EDIT_ACCOUNT, UI_PREGAME_NOTIFY_EDIT_ACCOUNT },
        { UI_PREGAME_CHILD_SELECT, 12, UI_PREGAME_NOTIFY_SELECT_OTHER },
        { UI_PREGAME_CHILD_SELECT, 16, UI_PREGAME_NOTIFY_SELECT_RELAY },
        { UI_PREGAME_CHILD_SELECT, UICH_NOTIFY_PLAY, UI_PREGAME_NOTIFY_PLAY },
        { UI_PREGAME_CHILD_SELECT, 99, 0 },
    };
    In([&] {
        const FrameId parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 6, SceneParentProc, nullptr, nullptr);
        // One scene at a time: at the login screen, then at the selection.
        static int s_login;
        for (const bool login : { true, false }) {
            const FrameId scene = FrameCreate(parent, FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_PREGAME, UiPregameProc, login ? &s_login : nullptr, nullptr);
            for (const auto & c : cases) {
                if ((c.child == UI_PREGAME_CHILD_LOGIN) != login)
                    continue;
                SCOPED_TRACE(testing::Message() << c.child << " " << c.code);
                const FrameId child = FrameGetChild(scene, c.child);
                ASSERT_TRUE(child);
                SceneNotes().clear();
                UiChPlayRecord record = {};
                FrameNotifyParent(child, c.code, 0, &record);
                EXPECT_EQ(SceneNotes(), c.relayed ? std::vector<uint32_t>{ c.relayed } : std::vector<uint32_t>{});
            }
            FrameDestroy(scene);
        }
        FrameDestroy(parent);
    });
}

namespace {

// The options command and broadcast open and close the options dialog on
// the Root frame.
TEST_F(Interface, TheOptionsCommandTogglesTheDialog) {
    const auto press = [&] (uint32_t key) {
        const EventKey down = { key, 0, 0 }, up = { key, 0, 0 };
        In([&] {
            EventRaise(m_context, EVENT_KEY_DOWN, sizeof(down), &down, true, false);
            EventRaise(m_context, EVENT_KEY_UP, sizeof(up), &up, true, false);
        });
    };
    const auto options = [&] {
        FrameId dialog = 0;
        In([&] { dialog = FrameGetChild(UiGetRootFrame(), UI_ROOT_CHILD_OPTIONS); });
        return dialog;
    };
    In([] {
        uint32_t keys[KEYS];
        for (uint32_t key = 0; key < KEYS; ++key)
            keys[key] = key;
        keys[42] = UI_COMMAND_OPTIONS;
        keys[43] = UI_COMMAND_OPTIONS_LAYOUT;
        PrefSetKeyMap(KEYS, keys);
    });
    // Not over the loading screen.
    press(42);
    EXPECT_FALSE(options());
    In([] { UiGameSetState(UI_GAME_STATE_PREGAME); });
    press(42);
    const FrameId dialog = options();
    ASSERT_TRUE(dialog);
    In([&] {
        EXPECT_TRUE(FrameTestStyles(dialog, DLG_OPTIONS_STYLE_FRONT_END));
        EXPECT_TRUE(FrameHasClass(dialog, UiCtlDlgProc));
        EXPECT_TRUE(FrameHasClass(dialog, DlgOptionsProc));
        // Centred at its own size while no position is stored.
        IFrameLayoutPass();
        MathVec2 pos = {}, size = {}, parent = {};
        FrameGetRects(dialog, &pos, &size, &parent, nullptr);
        EXPECT_FLOAT_EQ(size.x, 560);
        EXPECT_FLOAT_EQ(size.y, 520);
        EXPECT_FLOAT_EQ(pos.x, (parent.x - 560) / 2);
        EXPECT_TRUE(FrameIsVisible(dialog));
    });
    press(42);
    EXPECT_FALSE(options());
    // The layout command has no page outside the game.
    press(43);
    EXPECT_FALSE(options());
    // The login screen's button.
    In([] {
        const FrameId scene = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_PREGAME);
        const FrameId login = FrameGetChild(scene, UI_PREGAME_CHILD_LOGIN);
        FrameSendMessage(FrameGetChild(login, ACT_FR_CHILD_OPTIONS), CTL_BTN_MSG_CLICK, nullptr, nullptr);
    });
    EXPECT_TRUE(options());
    In([] { FrameBroadcast(UI_MSG_OPTIONS_TOGGLE, nullptr, nullptr); });
    EXPECT_FALSE(options());
}

} // namespace

namespace {

std::vector<uint32_t> & OfferNotes () {
    static std::vector<uint32_t> s_notes;
    return s_notes;
}
int32_t OfferParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && static_cast<const FrameNotify *>(msg)->notifyId >= 6)
        OfferNotes().push_back(static_cast<const FrameNotify *>(msg)->notifyId);
    return FrameDefProc(hdr, msg, result);
}

TEST_F(Interface, TheSkillTextChoiceStoresItAndIsNotOfferedAgain) {
    struct Case {
        int32_t button;
        uint32_t concise;
        uint32_t notified;
    };
    const Case cases[] = { { ACT_SKILL_TEXT_CHILD_CONCISE, 1, ACT_SKILL_TEXT_NOTIFY_CONCISE }, { ACT_SKILL_TEXT_CHILD_FULL, 0, ACT_SKILL_TEXT_NOTIFY_FULL } };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.button);
        OfferNotes().clear();
        In([&] {
            PrefSetFlag(ACT_PREF_FLAG_OFFER_SKILL_TEXT, 1);
            PrefSetFlag(ACT_PREF_FLAG_CONCISE_SKILL_TEXT, 1 - c.concise);
            const FrameId parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 6, OfferParentProc, nullptr, nullptr);
            const FrameId offer = FrameCreate(parent, 0, 7, ActDlgConciseSkillTextOfferProc, nullptr, nullptr);
            EXPECT_TRUE(FrameHasClass(offer, UiCtlDlgProc));
            FrameSendMessage(FrameGetChild(offer, c.button), CTL_BTN_MSG_CLICK, nullptr, nullptr);
            EXPECT_EQ(PrefGetFlag(ACT_PREF_FLAG_CONCISE_SKILL_TEXT), c.concise);
            EXPECT_EQ(PrefGetFlag(ACT_PREF_FLAG_OFFER_SKILL_TEXT), 0u);
            EXPECT_EQ(OfferNotes(), std::vector<uint32_t>{ c.notified });
            EXPECT_FALSE(FrameIsValid(offer));
            FrameDestroy(parent);
        });
    }
    // Closed without a choice, the offer stays for the next login.
    In([] {
        PrefSetFlag(ACT_PREF_FLAG_OFFER_SKILL_TEXT, 1);
        const FrameId offer = FrameCreate(UiGetRootFrame(), 0, 7, ActDlgConciseSkillTextOfferProc, nullptr, nullptr);
        FrameDestroy(offer);
        EXPECT_EQ(PrefGetFlag(ACT_PREF_FLAG_OFFER_SKILL_TEXT), 1u);
    });
}

TEST_F(Interface, ALoginOffersTheSkillTextChoiceWhileItsFlagIsSet) {
    for (uint32_t flag : { 0u, 1u }) {
        In([&] {
            PrefSetFlag(ACT_PREF_FLAG_OFFER_SKILL_TEXT, flag);
            UiGameSetState(UI_GAME_STATE_PREGAME);
            const FrameId scene = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_PREGAME);
            FrameNotifyParent(FrameGetChild(scene, UI_PREGAME_CHILD_LOGIN), ACT_FR_NOTIFY_LOGGED_IN, 0, nullptr);
            const FrameId offer = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_SKILL_TEXT);
            EXPECT_EQ(offer != 0, flag != 0) << flag;
            EXPECT_TRUE(!offer || FrameHasClass(offer, ActDlgConciseSkillTextOfferProc));
            if (offer)
                FrameDestroy(offer);
            EXPECT_TRUE(UiGameGoBack());
        });
    }
}

} // namespace
