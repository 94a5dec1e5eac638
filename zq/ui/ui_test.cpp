// The interface root: the state machine, the Game frame's states and
// their answers, the frame-rate limit on an injected clock, languages and
// web pages. The frame system runs on the graphics core's recording back
// end inside an event context with an injected platform.
#include "zq/main/standin/downloadstandin.h"
#include "zq/ui/account/act.h"
#include "zq/ui/char/uichmodel.h"
#include "zq/ui/char/uichselect.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"
#include "zq/ui/dialog/uidlg.h"
#include "zq/ui/loading/uiloading.h"
#include "zq/ui/ui.h"
#include "zq/ui/uicardselect.h"
#include "zq/ui/uicardselecttest.h"
#include "zq/ui/uidialog.h"
#include "zq/ui/uipregame.h"
#include "zq/ui/uipvppvm.h"
#include "zq/ui/uireconnect/uireconnect.h"
#include "zq/ui/uistatus.h"
#include "zq/ui/uitest.h"

#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/event/eventtest.h"
#include "engine/frame/frgrtest.h"
#include "engine/frame/frlocal.h"
#include "engine/frame/frtext.h"
#include "engine/model/mdlanim.h"
#include "engine/text/texttest.h"
#include "net/msg/msg.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gclogin.h"
#include "zq/param/param.h"
#include "zq/pref/pref.h"

#include "base/os/win32/osinput.h"
#include "base/os/win32/ostime.h"
#include "base/rtl/str.h"
#include "base/rtl/testcatch.h"
#include "base/rtl/time.h"
#include "base/services/profile.h"
#include "base/services/url.h"
#include "zq/const/const.h"

#include <windows.h>

#include <cmath>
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

// The root's frame runs the string cache on every screen, not only in the
// game: a text whose string file arrives after it was asked for is served.
TEST_F(Interface, TheRootsFrameRunsTheStringCache) {
    uint32_t before = 0;
    In([&] { before = TextGetContext()->cache.m_clock; });
    ASSERT_GT(FramesIn(1100000), 0u);
    uint32_t after = 0;
    In([&] { after = TextGetContext()->cache.m_clock; });
    EXPECT_GT(after - before, 500u);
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

// The reconnect questions open over the screen as their child, timed or
// not; an answer closes the question.
TEST_F(Interface, TheReconnectQuestions) {
    In([] {
        const FrameId game = UiGetGameFrame();
        struct ReconnectCase {
            EUiGameReconnect entry;
            int32_t child;
            bool timed;
            uint32_t answer;
        };
        const ReconnectCase cases[] = {
            { UI_GAME_RECONNECT_TIMED, UI_GAME_CHILD_RECONNECT, true, UI_RECONNECT_NOTIFY_NO },
            { UI_GAME_RECONNECT_UNTIMED, UI_GAME_CHILD_RECONNECT, false, UI_RECONNECT_NOTIFY_YES },
            { UI_GAME_RECONNECT_OTHER, UI_GAME_CHILD_RECONNECT_OTHER, false, UI_RECONNECT_NOTIFY_NO },
        };
        for (const ReconnectCase & c : cases) {
            SCOPED_TRACE(c.entry);
            const FrameId dialog = UiGameOpenReconnect(c.entry);
            ASSERT_TRUE(FrameIsValid(dialog));
            EXPECT_EQ(FrameGetChild(game, c.child), dialog);
            EXPECT_TRUE(FrameTestStyles(dialog, 32));
            EXPECT_EQ(FrameGetChild(dialog, UI_RECONNECT_CHILD_TIMER) != 0, c.timed);
            EXPECT_EQ(FrameIsEnabled(FrameGetChild(dialog, UI_RECONNECT_CHILD_YES)) != 0, !c.timed);
            // A second question of the same child replaces the first.
            const FrameId again = UiGameOpenReconnect(c.entry);
            EXPECT_FALSE(FrameIsValid(dialog));
            EXPECT_EQ(FrameGetChild(game, c.child), again);
            FrameNotifyParent(again, c.answer, 0, nullptr);
            EXPECT_FALSE(FrameGetChild(game, c.child));
        }
        EXPECT_TRUE(UiLoadingIsActive());
    });
}

// The clock follows its preference: nothing, the local time, the server
// time in UTC; a change shows within a frame, not at the next second.
TEST_F(Interface, TheClockFollowsItsPreference) {
    FrameId clock = 0;
    In([&] {
        PrefSetValue(PREF_VALUE_CLOCK, 0);
        clock = FrameCreate(UiGetRootFrame(), 0x800, 15, ClockProc, nullptr, L"StClock");
        FrameSetRect(clock, { 10, 10 }, { 120, 20 });
    });
    auto text = [&] () {
        const FrameId child = FrameGetChild(clock, UI_CLOCK_CHILD_TEXT);
        if (!FrameIsShown(child))
            return std::wstring();
        TArray<wchar_t> coded;
        CtlTextGetCodedText(child, &coded);
        return std::wstring(coded.Ptr(), coded.Count() && !coded[coded.Count() - 1] ? coded.Count() - 1 : coded.Count());
    };
    // The first refresh after a second hides the text.
    FramesIn(1100000);
    In([&] { EXPECT_EQ(text(), L""); });
    const uint32_t format = OsTimeGetClockFormat() & 7;
    In([] { PrefSetValue(PREF_VALUE_CLOCK, 1); });
    FramesIn(50000);
    In([&] {
        // Shown at the refresh, up to a frame ago: a minute may have turned since.
        const uint64_t now = TimeGetFileTime();
        const std::wstring shown = text(), atNow = ConstTimeFormatClock(now, format), before = ConstTimeFormatClock(now - 100 * TIME_FILETIME_PER_MS, format);
        EXPECT_TRUE(shown == atNow || shown == before) << "shown " << shown.size() << " characters";
    });
    In([] { PrefSetValue(PREF_VALUE_CLOCK, 2); });
    FramesIn(50000);
    In([&] {
        EXPECT_EQ(text(), ConstTimeFormatClock(MissionCliGetServerTime(), format | CONST_CLOCK_UTC));
        PrefSetValue(PREF_VALUE_CLOCK, 0);
    });
    FramesIn(50000);
    In([&] {
        EXPECT_EQ(text(), L"");
        FrameDestroy(clock);
    });
}

// The camera's modes: their targets, what each lets the mouse do.
TEST(PregameCamera, ModesAndInput) {
    struct ModeCase {
        uint32_t from, mode;
        float pitch, distance, fov, yaw;
    };
    const ModeCase modes[] = {
        { 2, 0, 0, 100, 1.309f, 0.5f },
        { 0, 1, 0.019f, 120.00001f, 1.309f, 0.5f },
        { 0, 2, 0.019f, 85, 0.8726647f, 0 },
        { 0, 3, 0.019f, 100, 1.309f, 0 },
        { 2, 3, 0.019f, 85, 1.309f, 0.5f }, // from a mode other than 0 only the field of view
    };
    const UiPregameFraming framing = { 800, 600, false, false, 0, 0, 0 };
    for (const ModeCase & c : modes) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.mode);
        UiPregameCamera camera;
        UiPregameCameraInit(&camera);
        camera.mode = c.from;
        camera.pitch.target[0] = 0.019f;
        camera.distance.target[0] = 85;
        camera.yaw.target[0] = 0.5f;
        PregameSetCameraMode(&camera, c.mode, framing);
        EXPECT_EQ(camera.mode, c.mode);
        EXPECT_FLOAT_EQ(camera.pitch.target[0], c.pitch);
        EXPECT_FLOAT_EQ(camera.distance.target[0], c.distance);
        EXPECT_FLOAT_EQ(camera.fov.target[0], c.fov);
        EXPECT_FLOAT_EQ(camera.yaw.target[0], c.yaw);
        // The distance moves there smoothly.
        EXPECT_FLOAT_EQ(camera.distance.position[0], 100);
    }

    UiPregameCamera camera;
    UiPregameCameraInit(&camera);
    // Mode 0 turns by itself and takes no drags or wheel.
    UiPregameCameraStep(&camera, 2);
    EXPECT_FLOAT_EQ(camera.yaw.position[0], 0.02f);
    UiPregameCameraDrag(&camera, 100, 100, UI_PREGAME_MOD_SHIFT);
    UiPregameCameraWheel(&camera, -120, 2);
    EXPECT_FLOAT_EQ(camera.yaw.position[0], 0.02f);
    EXPECT_FLOAT_EQ(camera.pitch.position[0], 0);
    EXPECT_FLOAT_EQ(camera.distance.position[0], 100);
    // Mode 1 turns by Shift-drags only.
    PregameSetCameraMode(&camera, 1, framing);
    UiPregameCameraDrag(&camera, 100, 50, UI_PREGAME_MOD_SHIFT);
    EXPECT_FLOAT_EQ(camera.yaw.position[0], 0.02f + 0.13962634f);
    EXPECT_FLOAT_EQ(camera.yaw.target[0], camera.yaw.position[0]);
    EXPECT_FLOAT_EQ(camera.pitch.position[0], 0);
    PregameZoom(&camera, 50);
    UiPregameCameraDrag(&camera, 0, -1, UI_PREGAME_MOD_CTRL);
    EXPECT_FLOAT_EQ(camera.distance.position[0], 100);
    // Mode 2: zoom at once within 85..250, pitch clamped, yaw wrapped.
    PregameSetCameraMode(&camera, 2, framing);
    PregameZoom(&camera, 1000);
    EXPECT_FLOAT_EQ(camera.distance.position[0], 250);
    EXPECT_FLOAT_EQ(camera.distance.target[0], 250);
    UiPregameCameraWheel(&camera, 120 * 100, 2);
    EXPECT_FLOAT_EQ(camera.distance.position[0], 85);
    UiPregameCameraWheel(&camera, -120, 6);
    EXPECT_FLOAT_EQ(camera.distance.position[0], 85) << "not in the store";
    UiPregameCameraDrag(&camera, 0, -10000, UI_PREGAME_MOD_SHIFT);
    EXPECT_FLOAT_EQ(camera.pitch.position[0], 0.9424779f);
    camera.yaw.position[0] = 3.1f;
    UiPregameCameraDrag(&camera, 100, 0, UI_PREGAME_MOD_SHIFT);
    EXPECT_NEAR(camera.yaw.position[0], 3.1f + 0.13962634f - 2 * 3.14159265f, 1e-5f);
}

// The eye and look-at point about the spot, and the framing of a model.
TEST_F(Interface, TheCameraFramesTheCharacter) {
    In([] {
        UiPregameCamera camera;
        UiPregameCameraInit(&camera);
        camera.spot = { 10, 20, 0 };
        MathVec3 eye, at;
        camera.focus.position[0] = 0;
        camera.focus.position[1] = 35;
        PregameCameraPosition(camera, false, &eye, &at);
        EXPECT_FLOAT_EQ(at.x, 10);
        EXPECT_FLOAT_EQ(at.y, 20);
        EXPECT_FLOAT_EQ(at.z, -35);
        EXPECT_FLOAT_EQ(eye.x, 10);
        EXPECT_FLOAT_EQ(eye.y, 120);
        EXPECT_FLOAT_EQ(eye.z, -35);
        // Mode 0 looks past the spot.
        PregameSetCameraMode(&camera, 0, { 800, 600, false, true, 180, 120, 150 });
        EXPECT_FLOAT_EQ(camera.focus.target[0], -50);
        EXPECT_FLOAT_EQ(camera.focus.target[1], 75);
        // A model that reports no framing heights is framed as 70 tall.
        UiPregameCamera tall = camera, fallback = camera;
        PregameSetCameraMode(&tall, 3, { 800, 600, false, true, 70, 70, 70 });
        PregameSetCameraMode(&fallback, 3, { 800, 600, false, true, 123, 0, 0 });
        EXPECT_FLOAT_EQ(fallback.height, 70);
        EXPECT_FLOAT_EQ(fallback.focus.target[1], tall.focus.target[1]);
        EXPECT_GT(tall.focus.target[1], 0);
        EXPECT_LE(tall.focus.target[1], 70);
        // A model taller than the view is framed by its top.
        UiPregameCamera giant = camera;
        PregameSetCameraMode(&giant, 2, { 800, 600, false, true, 5000, 5000, 5000 });
        EXPECT_GT(giant.focus.target[1], 2500);
        EXPECT_LT(giant.focus.target[1], 5000);
        // A window without a size frames as if square: no NaN.
        UiPregameCamera minimised = camera;
        PregameSetCameraMode(&minimised, 3, { 0, 0, false, true, 70, 70, 70 });
        EXPECT_TRUE(std::isfinite(minimised.focus.target[1]));
    });
}

struct Note {
    int32_t childId;
    uint32_t notifyId;
    uint32_t value;
    bool operator== (const Note &) const = default;
};
std::vector<Note> & Notes () {
    static std::vector<Note> s_notes;
    return s_notes;
}
int32_t NoteProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotify & n = *static_cast<const FrameNotify *>(msg);
        if (n.notifyId >= FRAME_NOTIFY_EX)
            Notes().push_back({ n.childId, n.notifyId, n.value });
    }
    return FrameDefProc(hdr, msg, result);
}

// The carousel's positions along its path, the scroll's clamp and the
// edge scrolling.
TEST(CardSelect, PositionsAndScrolling) {
    // Two cards of four visible sit at a third and two thirds and never
    // scroll.
    EXPECT_FLOAT_EQ(UiCardSelectPosition(0, 2, 4, 0), 1.0f / 3);
    EXPECT_FLOAT_EQ(UiCardSelectPosition(1, 2, 4, 0), 2.0f / 3);
    EXPECT_FLOAT_EQ(UiCardSelectScrollLimit(2, 4), 0);
    struct LimitCase {
        unsigned n, visible;
        float limit;
    };
    const LimitCase limits[] = {
        { 0, 4, 0 },
        { 1, 2, 1 },
        { 3, 4, 1.0f / 3 },
        { 10, 4, 1.5f },
        { 8, 8, 1.5f / 7 },
        { 6, 8, 0 },
        { 254, 8, (126.5f - 2) / 7 },
    };
    for (const LimitCase & c : limits)
        EXPECT_FLOAT_EQ(UiCardSelectScrollLimit(c.n, c.visible), c.limit) << c.n << " of " << c.visible;
    // Scrolled by a step, each card moves a spacing along.
    EXPECT_FLOAT_EQ(UiCardSelectPosition(3, 10, 4, 1.0f / 3) - UiCardSelectPosition(3, 10, 4, 0), 1.0f / 3);
    struct EdgeCase {
        float x;
        float scroll;
    };
    const EdgeCase edges[] = {
        { -0.8f, 8.0f / 4 * 0.1f * 0.04f },
        { -1, 8.0f / 4 * 0.1f },
        { -0.75f, 0 },
        { 0.5f, 0 },
        { 0.875f, -8.0f / 4 * 0.1f * 0.25f },
    };
    for (const EdgeCase & c : edges)
        EXPECT_NEAR(UiCardSelectEdgeScroll(c.x, 4, 0.1f), c.scroll, 1e-6f) << c.x;
}

// The path: its ends at the near depth, its middle further back; a wide
// frame widens it and narrows the field of view; a frame without a size
// counts as square.
TEST(CardSelect, ThePathAndItsHits) {
    const UiCardSelectParams params = { 0.6f, 0.6f, -0.2f, 0, 1, 4 };
    UiCardSelectPath path;
    UiCardSelectMakePath(params, 4.0f / 3, &path);
    ASSERT_EQ(path.count, 3u);
    EXPECT_FLOAT_EQ(path.width, 2);
    EXPECT_FLOAT_EQ(path.fov, 1.308997f);
    EXPECT_FLOAT_EQ(path.points[0].x, -1.3f);
    EXPECT_FLOAT_EQ(path.points[0].z, -0.2f);
    EXPECT_NEAR(path.points[1].x, 0, 1e-6f);
    EXPECT_FLOAT_EQ(path.points[1].z, 1.3f * 0.2f - 0.2f);
    EXPECT_FLOAT_EQ(path.points[2].x, 1.3f);
    UiCardSelectPath wide;
    UiCardSelectMakePath(params, 4, &wide);
    EXPECT_FLOAT_EQ(wide.width, 4 * 0.72f);
    EXPECT_FLOAT_EQ(wide.fov, 2 * std::atan(4 * 0.72f * 0.3836635f));
    UiCardSelectPath none;
    UiCardSelectMakePath(params, 0, &none);
    EXPECT_FLOAT_EQ(none.width, 2);
    // The spline passes through its points.
    MathVec3 p, tangent;
    UiCardSelectSpline(path, 0.5f, &p, &tangent);
    EXPECT_NEAR(p.x, path.points[1].x, 1e-6f);
    EXPECT_NEAR(p.z, path.points[1].z, 1e-6f);
    EXPECT_GT(tangent.x, 0);
    UiCardSelectSpline(path, 1, &p, nullptr);
    EXPECT_FLOAT_EQ(p.x, 1.3f);
    // The mouse in the middle hits a flipped-in card in the middle, not a
    // card still edge-on or one at the side.
    const MathRect face = { -0.2625f, -0.2625f, 0.2625f, 0.2625f };
    EXPECT_TRUE(UiCardSelectHit(path, 800, 600, 0, 0, 0.5f, 1, 1, face, 0.01f));
    EXPECT_FALSE(UiCardSelectHit(path, 800, 600, 0, 0, 0.5f, 0, 1, face, 0.01f));
    EXPECT_FALSE(UiCardSelectHit(path, 800, 600, 0, 0, 0, 1, 1, face, 0.01f));
    EXPECT_FALSE(UiCardSelectHit(path, 800, 600, 0, 0.95f, 0.5f, 1, 1, face, 0.01f));
}

// The arrow keys step to the next enabled card, wrapping; with none
// enabled nothing is found.
TEST(CardSelect, KeysSkipDisabledCards) {
    const uint32_t E = UI_CARD_ENABLED;
    const uint32_t flags[] = { E, 0, E, 0 };
    const uint32_t none[] = { 0, 0, 0 };
    struct StepCase {
        int32_t from;
        bool forwards;
        int32_t to;
    };
    const StepCase steps[] = {
        { -1, true, 0 },
        { -1, false, 2 },
        { 0, true, 2 },
        { 2, true, 0 },
        { 0, false, 2 },
        { 1, true, 2 },
        { 3, false, 2 },
    };
    for (const StepCase & c : steps)
        EXPECT_EQ(UiCardSelectStep(flags, 4, c.from, c.forwards), c.to) << c.from << " " << c.forwards;
    EXPECT_EQ(UiCardSelectStep(none, 3, -1, true), -1);
    EXPECT_EQ(UiCardSelectStep(none, 0, -1, true), -1);
}

// The carousel's cards: the selection without notification, disabling
// the selected card moves the selection on, visibility, restarting the
// flip-in.
TEST_F(Interface, TheCarouselsCards) {
    In([] {
        Notes().clear();
        const FrameId parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 8, NoteProc, nullptr, nullptr);
        const UiCardSelectParams params = { 0.6f, 0.6f, -0.2f, 0, 1, 4 };
        const FrameId carousel = FrameCreate(parent, 0x80, 2, UiCardSelectProc, const_cast<UiCardSelectParams *>(&params), nullptr);
        for (uint32_t enabled : { 1u, 1u, 0u, 1u }) {
            const UiCardSelectAdd add = { enabled, nullptr, 0, 0, 1, 1 };
            FrameSendMessage(carousel, UI_CARDSELECT_MSG_ADD, const_cast<UiCardSelectAdd *>(&add), nullptr);
        }
        auto selected = [&] {
            uint32_t index = 0;
            FrameSendMessage(carousel, UI_CARDSELECT_MSG_GET_SELECTED, nullptr, &index);
            return index;
        };
        EXPECT_EQ(selected(), (uint32_t)-1);
        FrameSendMessage(carousel, UI_CARDSELECT_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)1), nullptr);
        EXPECT_EQ(selected(), 1u);
        EXPECT_TRUE(UiCardSelectGetFlags(carousel, 1) & UI_CARD_SELECTED);
        EXPECT_TRUE(Notes().empty()) << "a selection by message is not told";
        // Disabling the selected card selects the next enabled one, told.
        FrameSendMessage(carousel, UI_CARDSELECT_MSG_DISABLE, reinterpret_cast<void *>((uintptr_t)1), nullptr);
        EXPECT_EQ(selected(), 3u);
        EXPECT_FALSE(UiCardSelectGetFlags(carousel, 1) & UI_CARD_ENABLED);
        EXPECT_TRUE(UiCardSelectGetFlags(carousel, 3) & UI_CARD_SELECTED);
        ASSERT_EQ(Notes().size(), 1u);
        EXPECT_EQ(Notes()[0], (Note{ 2, UI_CARDSELECT_NOTIFY_SELECT, 0 }));
        FrameSendMessage(carousel, UI_CARDSELECT_MSG_ENABLE, reinterpret_cast<void *>((uintptr_t)1), nullptr);
        EXPECT_TRUE(UiCardSelectGetFlags(carousel, 1) & UI_CARD_ENABLED);
        // Four cards of four visible: the ends sit at 0 and 1.
        for (uintptr_t i = 0; i < 4; ++i) {
            uint32_t visible = 0;
            FrameSendMessage(carousel, UI_CARDSELECT_MSG_IS_VISIBLE, reinterpret_cast<void *>(i), &visible);
            EXPECT_EQ(visible, 1u) << i;
        }
        uint32_t visible = 1;
        FrameSendMessage(carousel, UI_CARDSELECT_MSG_IS_VISIBLE, reinterpret_cast<void *>((uintptr_t)9), &visible);
        EXPECT_EQ(visible, 0u);
        FrameSendMessage(carousel, UI_CARDSELECT_MSG_RESTART, nullptr, nullptr);
        EXPECT_FALSE(UiCardSelectGetFlags(carousel, 0) & UI_CARD_FLIPPED);
        FrameSendMessage(carousel, UI_CARDSELECT_MSG_CLEAR, nullptr, nullptr);
        EXPECT_EQ(selected(), (uint32_t)-1);
        FrameDestroy(parent);
    });
}

// The flip-in: the first two frames after a restart do not count, then
// the cards flip in a quarter second apart (three cards), each once; the
// selected card's highlight is told, without the highlight's sound in the
// first counted frame.
TEST_F(Interface, TheCardsFlipInOneAfterAnother) {
    In([] {
        Notes().clear();
        const FrameId parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 8, NoteProc, nullptr, nullptr);
        const UiCardSelectParams params = { 0.6f, 0.6f, -0.2f, 0, 1, 4 };
        const FrameId carousel = FrameCreate(parent, 0, 2, UiCardSelectProc, const_cast<UiCardSelectParams *>(&params), nullptr);
        for (int i = 0; i < 3; ++i) {
            const UiCardSelectAdd add = { 1, nullptr, 0, 0, 1, 1 };
            FrameSendMessage(carousel, UI_CARDSELECT_MSG_ADD, const_cast<UiCardSelectAdd *>(&add), nullptr);
        }
        FrameSendMessage(carousel, UI_CARDSELECT_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)1), nullptr);
        FrameSendMessage(carousel, UI_CARDSELECT_MSG_RESTART, nullptr, nullptr);
        auto step = [&] (float seconds) { FrameSendMessage(carousel, UI_CARDSELECT_MSG_TEST_ANIMATE, &seconds, nullptr); };
        auto flipped = [&] {
            unsigned mask = 0;
            for (unsigned i = 0; i < 3; ++i)
                mask |= (UiCardSelectGetFlags(carousel, i) & UI_CARD_FLIPPED) ? 1u << i : 0;
            return mask;
        };
        step(1);
        EXPECT_EQ(Notes(), (std::vector<Note>{ { 2, UI_CARDSELECT_NOTIFY_HIGHLIGHT, 0 } })) << "the selected card is highlighted";
        EXPECT_TRUE(UiCardSelectGetFlags(carousel, 1) & UI_CARD_HIGHLIGHTED);
        step(1);
        EXPECT_EQ(flipped(), 0u) << "the first two frames do not count";
        step(0.1f);
        EXPECT_EQ(flipped(), 1u);
        EXPECT_TRUE(UiCardSelectGetFlags(carousel, 0) & UI_CARD_DRAWN);
        EXPECT_FALSE(UiCardSelectGetFlags(carousel, 2) & UI_CARD_DRAWN);
        step(0.2f);
        EXPECT_EQ(flipped(), 3u);
        step(0.3f);
        EXPECT_EQ(flipped(), 7u);
        EXPECT_EQ(Notes().size(), 1u);
        FrameDestroy(parent);
    });
}

// Captions: laid out only once the carousel has a size (a frame of no
// size lays none and no offset is NaN); a vertical caption in language 7
// stands a character at a time, an empty one has nothing to place; a
// caption decoded again replaces the old one.
TEST_F(Interface, TheCardsCaptions) {
    In([] {
        const FrameId parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 8, NoteProc, nullptr, nullptr);
        const UiCardSelectParams params = { 0.6f, 0.6f, -0.2f, 0, 1, 4 };
        const FrameId carousel = FrameCreate(parent, 0, 2, UiCardSelectProc, const_cast<UiCardSelectParams *>(&params), nullptr);
        for (int i = 0; i < 3; ++i) {
            const UiCardSelectAdd add = { 1, nullptr, 0, 0, 1, 1 };
            FrameSendMessage(carousel, UI_CARDSELECT_MSG_ADD, const_cast<UiCardSelectAdd *>(&add), nullptr);
        }
        // A caption that is no coded text is refused, not decoded.
        for (const wchar_t * coded : { (const wchar_t *)nullptr, L"" }) {
            const UiCardSelectCaption none = { 2, 0, carousel, coded };
            FrameSendMessage(carousel, UI_CARDSELECT_MSG_SET_CAPTION, const_cast<UiCardSelectCaption *>(&none), nullptr);
        }
        const UiCardSelectCaption vertical = { 1, 1, carousel, TextEncode(1) };
        FrameSendMessage(carousel, UI_CARDSELECT_MSG_SET_CAPTION, const_cast<UiCardSelectCaption *>(&vertical), nullptr);
        auto state = [&] (unsigned index) {
            UiCardSelectCaptionState s = {};
            FrameSendMessage(carousel, UI_CARDSELECT_MSG_TEST_CAPTION, reinterpret_cast<void *>((uintptr_t)index), &s);
            return s;
        };
        auto decoded = [&] (uint32_t index, const wchar_t * text) {
            FrameMsgDecodedText d = { index, text };
            FrameSendMessage(carousel, UI_CARDSELECT_MSG_TEST_DECODED, &d, nullptr);
        };
        auto layout = [&] (float w, float h) {
            FrameSetPos(carousel, { 0, 0 });
            FrameSetSize(carousel, { w, h });
            IFrameLayoutPass();
        };
        decoded(0, L"Warrior");
        EXPECT_TRUE(state(0).decoded);
        EXPECT_EQ(state(0).glyphModels, 0u) << "no size yet";
        layout(0, 0);
        EXPECT_EQ(state(0).glyphModels, 0u) << "a minimised frame lays no caption";
        layout(792, 536);
        const UiCardSelectCaptionState laid = state(0);
        EXPECT_GT(laid.glyphModels, 0u);
        EXPECT_EQ(laid.glyphs, 0u);
        EXPECT_TRUE(std::isfinite(laid.offset[0]) && std::isfinite(laid.offset[1]));
        // Decoded again (a language change): the same caption, once.
        decoded(0, L"Warrior");
        EXPECT_EQ(state(0).glyphModels, laid.glyphModels);
        // Drawn with its card without a fault.
        const float seconds = 1;
        for (int i = 0; i < 4; ++i)
            FrameSendMessage(carousel, UI_CARDSELECT_MSG_TEST_ANIMATE, const_cast<float *>(&seconds), nullptr);

        ASSERT_TRUE(TextSetLanguage(7) || TextGetLanguage() == 7) << "language 7";
        decoded(1, L"ABC");
        EXPECT_EQ(state(1).glyphs, 3u);
        EXPECT_GE(state(1).glyphModels, 3u);
        decoded(1, L"");
        const UiCardSelectCaptionState empty = state(1);
        EXPECT_TRUE(empty.decoded);
        EXPECT_EQ(empty.glyphs, 0u);
        EXPECT_EQ(empty.glyphModels, 0u);
        EXPECT_EQ(empty.offset[0], 0);
        EXPECT_EQ(empty.offset[1], 0);
        (void)TextSetLanguage(LANGUAGE_ENGLISH);
        EXPECT_FALSE(state(2).decoded);
        FrameDestroy(parent);
    });
}

// The PvP/PvE page opens on PvE; Next goes on with the selected card, a
// double-click with the clicked one, a single click does not go on; Back
// disables the page and goes back.
TEST_F(Interface, ThePvpPvePageChoosesByItsCards) {
    In([] {
        Notes().clear();
        const FrameId parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 8, NoteProc, nullptr, nullptr);
        const FrameId page = FrameCreate(parent, FRAME_STYLE_FILL_PARENT, UI_PREGAME_CHILD_CREATE_PAGE, UiPvpPvmPageProc, nullptr, L"PvpPvm");
        const FrameId carousel = FrameGetChild(page, UI_PVPPVM_CHILD_CAROUSEL);
        ASSERT_TRUE(carousel);
        EXPECT_TRUE(FrameHasClass(FrameGetChild(page, UI_PVPPVM_CHILD_TITLE), UiCtlTitleTextProc));
        EXPECT_TRUE(UiCardSelectGetFlags(carousel, 0) & UI_CARD_SELECTED);
        EXPECT_TRUE(UiCardSelectGetFlags(carousel, 1) & UI_CARD_ENABLED);
        FrameNotifyParent(FrameGetChild(page, UI_PVPPVM_CHILD_NEXT), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        // The carousel tells of a single click, then of a double-click.
        FrameSendMessage(carousel, UI_CARDSELECT_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)1), nullptr);
        UiCardSelectNote click = { 0, 1 };
        FrameNotifyParent(carousel, UI_CARDSELECT_NOTIFY_SELECT, 0, &click);
        UiCardSelectNote twice = { 1, 1 };
        FrameNotifyParent(carousel, UI_CARDSELECT_NOTIFY_SELECT, 1, &twice);
        FrameNotifyParent(FrameGetChild(page, UI_PVPPVM_CHILD_BACK), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        EXPECT_FALSE(FrameIsEnabled(page));
        const std::vector<Note> expected = {
            { UI_PREGAME_CHILD_CREATE_PAGE, UI_PVPPVM_NOTIFY_PROCEED, UI_PVPPVM_CHOICE_PVE },
            { UI_PREGAME_CHILD_CREATE_PAGE, UI_PVPPVM_NOTIFY_PROCEED, UI_PVPPVM_CHOICE_PVP },
            { UI_PREGAME_CHILD_CREATE_PAGE, UI_PVPPVM_NOTIFY_BACK, 0 },
        };
        EXPECT_EQ(Notes(), expected);
        FrameDestroy(parent);
    });
}

// A form file with the first creation page's form in other places than
// the data set's.
bool ReadPvpPvmForm (const wchar_t path[], TArray<uint8_t> * data) {
    if (wcscmp(path, L"forms.ini"))
        return false;
    const wchar_t text[] = L"\xFEFF[CharCreate-PvpPvm]\r\nDefSize=800,600\r\nTitle=100,40,600,32,LRT\r\nBack=300,500,120,30,LB\r\nNext=500,500,120,30,RB\r\n";
    data->ArrayAssign(reinterpret_cast<const uint8_t *>(text), (unsigned)(sizeof(text) - sizeof(wchar_t)));
    return true;
}

// The page's form places its buttons and title; the carousel fills the
// page.
TEST_F(Interface, ThePvpPvePageIsPlacedByItsForm) {
    In([] {
        ProfileSetFileProcs(ReadPvpPvmForm, nullptr);
        EXPECT_TRUE(FrameLoadForms(L"forms.ini"));
        ProfileSetFileProcs(nullptr, nullptr);
        const FrameId parent = FrameCreate(UiGetRootFrame(), 0, 8, NoteProc, nullptr, nullptr);
        FrameSetRect(parent, { 0, 0 }, { 800, 600 });
        const FrameId page = FrameCreate(parent, FRAME_STYLE_FILL_PARENT, UI_PREGAME_CHILD_CREATE_PAGE, UiPvpPvmPageProc, nullptr, L"PvpPvm");
        IFrameLayoutPass();
        IFrameLayoutPass();
        auto rectOf = [&] (int32_t child) {
            MathVec2 pos = {}, size = {};
            FrameGetRects(FrameGetChild(page, child), &pos, &size, nullptr, nullptr);
            return std::vector<float>{ pos.x, pos.y, size.x, size.y };
        };
        // From the top left in the form, from the bottom left here.
        EXPECT_EQ(rectOf(UI_PVPPVM_CHILD_BACK), (std::vector<float>{ 300, 70, 120, 30 }));
        EXPECT_EQ(rectOf(UI_PVPPVM_CHILD_NEXT), (std::vector<float>{ 500, 70, 120, 30 }));
        EXPECT_EQ(rectOf(UI_PVPPVM_CHILD_TITLE), (std::vector<float>{ 100, 528, 600, 32 }));
        EXPECT_EQ(rectOf(UI_PVPPVM_CHILD_CAROUSEL), (std::vector<float>{ 0, 0, 800, 600 }));
        FrameDestroy(parent);
        IFrameFormsResetForTest();
    });
}

// The ping's bands and the amount's texts.
TEST(DnStat, BandsAndAmounts) {
    struct BandCase {
        uint32_t latest, average;
        unsigned band;
    };
    const BandCase bands[] = {
        { 0, 0, UI_DNSTAT_BAND_NONE },
        { 0, 40, 0 },
        { 249, 100, 0 },
        { 250, 100, 1 },
        { 749, 0, 1 },
        { 750, 300, 2 },
    };
    for (const BandCase & c : bands)
        EXPECT_EQ(DnStatPingBand(c.latest, c.average), c.band) << c.latest << " " << c.average;
    struct AmountCase {
        uint32_t bytes;
        uint32_t stringId;
        uint32_t first, second;
    };
    const AmountCase amounts[] = {
        { 1023, 47336, 0, 0 },
        { 1023999, 47336, 999, 0 },
        { 1024000, 47337, 1, 0 },
        { 1536000, 47337, 1, 5 },
        { 0xffffffffu, 47337, 4194, 3 },
    };
    for (const AmountCase & c : amounts) {
        SCOPED_TRACE(c.bytes);
        const std::wstring expected = c.stringId == 47336 ? TextEncodeFormat(c.stringId, 1, c.first, 0) : TextEncodeFormat(c.stringId, 1, c.first, 2, c.second, 0);
        EXPECT_EQ(std::wstring(DnStatAmountText(c.bytes)), expected);
    }
}

// The download picture shows while the tracked transfer runs and for three
// seconds after its amount last changed, then tracking ends; turned off,
// tracking ends at once and the picture hides at the next step.
TEST_F(Interface, TheIndicatorTracksTransfers) {
    FrameId dnstat = 0, picture = 0;
    unsigned starts = 0, resets = 0;
    In([&] {
        DownloadStandinSetTrack(false, 0);
        DnStatSetEnabled(true);
        dnstat = FrameCreate(UiGetRootFrame(), 0, 3, DnStatProc, nullptr, L"DnStat");
        picture = FrameGetChild(dnstat, UI_DNSTAT_CHILD_ACTIVITY);
        ASSERT_TRUE(picture);
        EXPECT_EQ(DnStatGetBand(dnstat), UI_DNSTAT_BAND_NONE) << "no ping without a game connection";
        starts = DownloadStandinGetTrack().starts;
        resets = DownloadStandinGetTrack().resets;
    });
    auto shown = [&] {
        bool is = false;
        In([&] { is = FrameIsShown(picture) != 0; });
        return is;
    };
    FramesIn(100000);
    EXPECT_FALSE(shown());
    EXPECT_EQ(DownloadStandinGetTrack().starts, starts);
    DownloadStandinSetTrack(true, 0);
    FramesIn(100000);
    EXPECT_TRUE(shown());
    EXPECT_EQ(DownloadStandinGetTrack().starts, starts + 1);
    DownloadStandinSetTrack(false, 5000);
    FramesIn(100000);
    FramesIn(2000000);
    EXPECT_TRUE(shown()) << "the amount changed";
    FramesIn(700000);
    EXPECT_TRUE(shown());
    FramesIn(500000);
    EXPECT_FALSE(shown()) << "three seconds without a change";
    EXPECT_EQ(DownloadStandinGetTrack().resets, resets + 1);
    // Again, then turned off while shown.
    DownloadStandinSetTrack(true, 9000);
    FramesIn(100000);
    EXPECT_TRUE(shown());
    In([] { DnStatSetEnabled(false); });
    EXPECT_EQ(DownloadStandinGetTrack().resets, resets + 2);
    FramesIn(100000);
    EXPECT_FALSE(shown());
    In([&] {
        DnStatSetEnabled(true);
        DownloadStandinSetTrack(false, 0);
        FrameDestroy(dnstat);
    });
}

// Hovered by the pointer (posted window input) while a download runs, the
// indicator's tooltip gives the amount downloaded, and follows it as the
// download goes on.
TEST_F(Interface, TheHoveredIndicatorGivesTheAmountOfARunningDownload) {
    FrameId dnstat = 0;
    float width = 0, height = 0;
    In([&] {
        DownloadStandinSetTrack(true, 0);
        DnStatSetEnabled(true);
        dnstat = FrameCreate(UiGetRootFrame(), 0, 3, DnStatProc, nullptr, L"DnStat");
        FrameSetRect(dnstat, { 200, 300 }, { 16, 16 });
        FrameSetLayer(dnstat, 10); // over the Game frame
        IFrameLayoutPass();
        IFrameGetRootSize(&width, &height);
    });
    FramesIn(100000);
    MathRect r = {};
    In([&] { r = IFrameLookup(dnstat)->rect.m_outer; });
    ASSERT_GT(r.x1, r.x0) << width << " x " << height;
    // Client pixels count down from the top, frames up from the bottom.
    OsInputPostMessage(nullptr, WM_SIZE, 0, MAKELPARAM((int)std::lround(width), (int)std::lround(height)));
    FramesIn(50000);
    OsInputPostMessage(nullptr, WM_MOUSEMOVE, 0, MAKELPARAM((int)((r.x0 + r.x1) / 2), (int)std::lround(height) - 1 - (int)((r.y0 + r.y1) / 2)));
    FramesIn(100000);
    auto tip = [&] {
        std::wstring coded;
        In([&] {
            const FrameId shown = IFrameTipGetShown();
            if (!shown)
                return;
            TArray<wchar_t> text;
            CtlTextMlGetCodedText(FrameGetChild(shown, UI_TIP_CHILD_TEXT), &text);
            coded = text.Count() ? std::wstring(text.Ptr()) : L"?";
        });
        return coded;
    };
    auto amount = [&] (uint32_t bytes) {
        std::wstring coded;
        In([&] { coded = DnStatAmountText(bytes); });
        return coded;
    };
    In([&] { EXPECT_EQ(FrameGetMouseFrame(), dnstat); });
    const std::wstring before = tip();
    ASSERT_FALSE(before.empty()) << "the hovered indicator shows its tooltip";
    EXPECT_EQ(before.find(amount(0)), std::wstring::npos);
    for (uint32_t bytes : { 300u * 1024, 2600u * 1024 }) {
        DownloadStandinSetTrack(true, bytes);
        FramesIn(100000);
        const std::wstring now = tip();
        EXPECT_NE(now.find(amount(bytes)), std::wstring::npos) << bytes;
    }
    In([&] {
        DownloadStandinSetTrack(false, 0);
        FrameDestroy(dnstat);
    });
}

TEST_F(Interface, AMapNobodyAskedForIsRefused) {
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
            // The game's skinned box, with its frame and buttons.
            EXPECT_TRUE(FrameHasClass(box, UiCtlDlgMsgProc));
            EXPECT_TRUE(FrameHasClass(box, UiCtlDlgProc));
            EXPECT_TRUE(FrameHasClass(FrameGetChild(box, DLG_MSG_CHILD_OK), UiCtlBtnProc));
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

// An error dialog shows the message of its code with the code itself, in
// a box in the middle of its parent.
TEST_F(Interface, ErrorDialogsShowTheirMessageAndCodeInTheMiddle) {
    In([] {
        const FrameId parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 5, AnswerProc, nullptr, nullptr);
        struct Case {
            uint32_t code;
            const wchar_t * shown;
            uint32_t textId; // the message's text
        };
        const Case cases[] = {
            { 3, L"003", UI_TEXT_ERROR_BAD_CREDENTIALS },
            { 248, L"248", UI_TEXT_ERROR_NOT_READY },
            // The world's own: the game server went, the map was refused.
            { 6, L"006", UI_TEXT_ERROR_DISCONNECTED },
            { 7, L"007", UI_TEXT_ERROR_MAP_REFUSED },
            { 25, L"025", UI_TEXT_ERROR_NAME_TAKEN },
            { 29, L"029", UI_TEXT_ERROR_NAME_INVALID },
            { 77, L"077", UI_TEXT_ERROR_FAILED },
        };
        for (const Case & c : cases) {
            SCOPED_TRACE(testing::Message() << c.code);
            for (bool reply : { false, true }) {
                if (reply && (c.code == 25 || c.code == 29))
                    continue;
                const uint32_t record[2] = { c.code, 0 };
                const FrameId dialog = reply ? UiCreateErrorFrame(parent, 3, GC_REPLY_LOGIN, record) : UiCreateCodeErrorFrame(parent, 3, c.code, L"Ilse");
                IFrameLayoutPass();
                const FrameId box = FrameGetChild(dialog, UI_DIALOG_CHILD_BOX);
                ASSERT_TRUE(box);
                const FrameId view = FrameGetChild(box, DLG_MSG_CHILD_TEXT);
                ASSERT_TRUE(view);
                TArray<wchar_t> coded;
                CtlTextMlGetCodedText(CtlViewGetPage(view), &coded);
                ASSERT_TRUE(coded.Count());
                EXPECT_TRUE(TextValidateCoded(coded.Ptr()));
                const std::wstring words(coded.Ptr());
                // Text 1240 around the message, the code as it is shown.
                EXPECT_EQ(words.find(TextEncode(UI_TEXT_ERROR_CODE)[0]), 0u);
                EXPECT_NE(words.find(c.shown), std::wstring::npos);
                EXPECT_EQ(UiErrorTextId(c.code), c.code == 25 || c.code == 29 ? UI_TEXT_ERROR_FAILED : c.textId);
                // Centred in the full-screen dialog frame.
                MathVec2 pos = {}, size = {}, outer = {};
                FrameGetRects(box, &pos, &size, &outer, nullptr);
                EXPECT_GT(outer.x, 0.0f);
                EXPECT_GE(size.x, DLG_MSG_MIN_WIDTH);
                EXPECT_GE(size.y, DLG_MSG_MIN_HEIGHT);
                EXPECT_NEAR(pos.x + size.x / 2, outer.x / 2, 1.0f);
                EXPECT_NEAR(pos.y + size.y / 2, outer.y / 2, 1.0f);
                FrameDestroy(dialog);
            }
        }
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
        // Its stage has no files here: not shown, the spot at the origin.
        ASSERT_TRUE(UiPregameGetStage());
        EXPECT_FALSE(UiPregameStageReady(*UiPregameGetStage()));
        EXPECT_EQ(UiPregameGetCamera()->spot.z, 0);
        // The creation model's screen range: (0, 0) without one and while
        // it has no heights.
        float range[2] = { 5, 5 };
        FrameSendMessage(scene, UI_PREGAME_MSG_GET_CREATE_RANGE, nullptr, range);
        EXPECT_EQ(range[0], 0);
        EXPECT_EQ(range[1], 0);
        FrameSendMessage(scene, UI_PREGAME_MSG_START_CREATION, nullptr, nullptr);
        range[0] = range[1] = 5;
        FrameSendMessage(scene, UI_PREGAME_MSG_GET_CREATE_RANGE, nullptr, range);
        EXPECT_EQ(range[0], 0);
        EXPECT_EQ(range[1], 0);
        // Leaving the game for the login screen.
        uint32_t leave[2] = { 1, 0 };
        FrameBroadcast(UI_MSG_PREGAME_LEAVE, leave, nullptr);
        EXPECT_EQ(SceneState(scene), UI_STATE_PREGAME_LOGIN);
        FrameDestroy(parent);
    });
}

// The Game frame's answer to the UI state query, as a test sets it.
uint32_t s_uiState = UI_STATE_NONE;
int32_t UiStateProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSubscribe(hdr.frameId, UI_MSG_GET_UI_STATE);
    if (hdr.msgId == UI_MSG_GET_UI_STATE && result) {
        *static_cast<uint32_t *>(result) = s_uiState;
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// The wheel zooms unless the Game frame says the store is open (the
// scene's own state is never the store's); the creation slot and height
// are the creation model's, none before creation starts.
TEST_F(Interface, ThePregameSceneAsksTheGameFrameForTheStore) {
    In([] {
        const FrameId game = FrameCreate(UiGetRootFrame(), 0, 9, UiStateProc, nullptr, nullptr);
        const FrameId scene = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_PREGAME, UiPregameProc, nullptr, nullptr);
        FrameSendMessage(scene, UI_PREGAME_MSG_SET_CAMERA_MODE, reinterpret_cast<void *>((uintptr_t)2), nullptr);
        auto wheel = [&] (int32_t delta) {
            FrameMsgMouse m = {};
            m.button = (uint32_t)delta;
            CMsg::Lookup(scene)->msg.Send(FRAME_MSG_WHEEL, &m, nullptr);
            return UiPregameGetCamera()->distance.target[0];
        };
        // A zoom moves the distance's value and target at once.
        const float target = UiPregameGetCamera()->distance.target[0], before = UiPregameGetCamera()->distance.position[0];
        s_uiState = UI_STATE_STORE;
        EXPECT_EQ(wheel(-120), target) << "the store is open";
        s_uiState = UI_STATE_PREGAME_CHAR_CREATE_PREPARE;
        EXPECT_NEAR(wheel(-120), before + 13.75f, 0.01f);

        uint32_t slot = 0;
        float height = 5;
        FrameSendMessage(scene, UI_PREGAME_MSG_GET_CREATE_SLOT, nullptr, &slot);
        FrameSendMessage(scene, UI_PREGAME_MSG_GET_CREATE_HEIGHT, nullptr, &height);
        EXPECT_EQ(slot, (uint32_t)-1) << "the page is open, creation has not started";
        EXPECT_EQ(height, 0);
        FrameSendMessage(scene, UI_PREGAME_MSG_START_CREATION, nullptr, nullptr);
        FrameSendMessage(scene, UI_PREGAME_MSG_GET_CREATE_SLOT, nullptr, &slot);
        ASSERT_LT(slot, UiPregameGetSlotCount());
        EXPECT_TRUE(UiPregameGetSlotModel(slot));
        height = 5;
        FrameSendMessage(scene, UI_PREGAME_MSG_GET_CREATE_HEIGHT, nullptr, &height);
        EXPECT_EQ(height, 0) << "no framing heights without the model's files";
        FrameDestroy(scene);
        FrameDestroy(game);
        s_uiState = UI_STATE_NONE;
    });
}

// A character renamed on the selection keeps its slot under the new name.
TEST_F(Interface, ThePregameSlotFollowsARename) {
    In([] {
        const FrameId scene = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_PREGAME, UiPregameProc, nullptr, nullptr);
        const FrameId select = FrameGetChild(scene, UI_PREGAME_CHILD_SELECT);
        ASSERT_TRUE(select);
        FrameNotifyParent(select, UICH_NOTIFY_REBUILD, 0, nullptr);
        CharacterInfo info = {};
        StrCopy(info.characterName, L"Old Name", GC_CHARACTER_CHARS);
        UiChSlotPair pair = { &info, nullptr };
        FrameNotifyParent(select, UICH_NOTIFY_SLOT, 0, &pair);
        ASSERT_EQ(UiPregameGetSlotCount(), 1u);
        UiChRenameNames names = {};
        StrCopy(names.oldName, L"Old Name", GC_CHARACTER_CHARS);
        StrCopy(names.newName, L"New Name", GC_CHARACTER_CHARS);
        FrameNotifyParent(select, UICH_NOTIFY_RENAMED, 0, &names);
        EXPECT_STREQ(UiPregameGetSlotName(0), L"New Name");
        FrameDestroy(scene);
    });
}

// The scene moves the model clock once a frame by the frame's time (no one
// else does before the game: models fade in on that clock); without the
// scene the frames leave it standing.
TEST_F(Interface, ThePregameSceneMovesTheModelClock) {
    In([] {
        // The frame loop's broadcast before it draws.
        auto frame = [] (float seconds) {
            FrameMsgPreDraw preDraw = { seconds };
            CMsg::Broadcast(FRAME_MSG_PRE_DRAW, &preDraw, nullptr);
        };
        int32_t before = IModelClock();
        frame(0.5f);
        EXPECT_EQ(IModelClock(), before);
        const FrameId scene = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_PREGAME, UiPregameProc, nullptr, nullptr);
        before = IModelClock();
        for (float seconds : { 0.25f, 0.016f, 1.0f })
            frame(seconds);
        EXPECT_EQ(IModelClock() - before, 25000 + 1600 + 100000);
        FrameDestroy(scene);
        before = IModelClock();
        frame(0.5f);
        EXPECT_EQ(IModelClock(), before);
    });
}

// The creation pages dress the model being made, slot by slot; before
// there is one, and for a slot past the equipment, nothing changes.
TEST_F(Interface, ThePregameSceneDressesTheCreationModel) {
    In([] {
        const FrameId scene = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_PREGAME, UiPregameProc, nullptr, nullptr);
        UiPregameEquip early = { 77, 2 };
        FrameSendMessage(scene, UI_PREGAME_MSG_SET_CREATE_EQUIP, &early, nullptr);
        FrameSendMessage(scene, UI_PREGAME_MSG_SET_CREATE_EQUIP, nullptr, nullptr);
        FrameSendMessage(scene, UI_PREGAME_MSG_START_CREATION, nullptr, nullptr);
        uint32_t slot = (uint32_t)-1;
        FrameSendMessage(scene, UI_PREGAME_MSG_GET_CREATE_SLOT, nullptr, &slot);
        ASSERT_LT(slot, UiPregameGetSlotCount());
        const UiCharModel * model = UiPregameGetSlotModel(slot);
        ASSERT_TRUE(model);
        EXPECT_EQ(model->m_equipment[2], 0u);
        const struct {
            UiPregameEquip equip;
            unsigned slot;
            uint32_t worn;
        } cases[] = {
            { { 1234, 2 }, 2, 1234 },
            { { 99, 0 }, 0, 99 },
            { { 5678, UICH_MODEL_EQUIPMENT_SLOTS - 1 }, UICH_MODEL_EQUIPMENT_SLOTS - 1, 5678 },
            { { 4321, UICH_MODEL_EQUIPMENT_SLOTS }, 2, 1234 }, // refused
            { { 0, 2 }, 2, 0 }, // taken off
        };
        for (auto c : cases) {
            FrameSendMessage(scene, UI_PREGAME_MSG_SET_CREATE_EQUIP, &c.equip, nullptr);
            EXPECT_EQ(model->m_equipment[c.slot], c.worn) << c.equip.itemId << " on " << c.equip.equipSlot;
        }
        EXPECT_EQ(model->m_equipment[0], 99u);
        FrameDestroy(scene);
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
        // The camera turns over the stage on the page and frames the
        // character on the selection.
        ASSERT_TRUE(UiPregameGetCamera());
        EXPECT_EQ(UiPregameGetCamera()->mode, 0u);
        FrameNotifyParent(FrameGetChild(page, UI_PVPPVM_CHILD_BACK), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        EXPECT_FALSE(FrameGetChild(scene, UI_PREGAME_CHILD_CREATE_PAGE));
        EXPECT_EQ(SceneState(scene), UI_STATE_PREGAME_CHAR_SELECT);
        EXPECT_EQ(UiPregameGetCamera()->mode, 3u);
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
        // Back from the creation screens with a character made goes to
        // the selection, the page gone.
        FrameNotifyParent(select, UICH_NOTIFY_CREATE, 0, nullptr);
        FrameSendMessage(scene, UI_PREGAME_MSG_START_CREATION, nullptr, nullptr);
        FrameSendMessage(scene, UI_PREGAME_MSG_BACK, reinterpret_cast<void *>((uintptr_t)1), nullptr);
        EXPECT_FALSE(FrameGetChild(scene, UI_PREGAME_CHILD_CREATE_PAGE));
        EXPECT_EQ(SceneState(scene), UI_STATE_PREGAME_CHAR_SELECT);
        EXPECT_TRUE(FrameIsShown(select));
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
        // Its Back button closes it.
        FrameNotifyParent(FrameGetChild(wizard, ACT_EDIT_CHILD_BACK), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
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
            EXPECT_TRUE(TestWriteFile(path, TextWriterPlain(texts[index][0]) + TextWriterPlain(texts[index][1])));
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
// While the key map binds no key (as before one is stored), the default
// bindings apply: F11 (engine key 42) opens and closes the options; a map
// of the player's own replaces them.
TEST_F(Interface, TheDefaultKeysApplyUntilTheAccountHasAKeyMap) {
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
    uint32_t keys[KEYS];
    for (uint32_t key = 0; key < KEYS; ++key)
        keys[key] = key;
    In([&] {
        PrefSetKeyMap(KEYS, keys);
        UiGameSetState(UI_GAME_STATE_PREGAME);
    });
    press(42);
    EXPECT_TRUE(options());
    press(42);
    EXPECT_FALSE(options());
    // The player's map: the options on key 43 only.
    keys[43] = UI_COMMAND_OPTIONS;
    In([&] { PrefSetKeyMap(KEYS, keys); });
    press(42);
    EXPECT_FALSE(options());
    press(43);
    EXPECT_TRUE(options());
}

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

// Clicks and keys as the window system reports them, in the Root frame's
// coordinates.
void ClickAt (EventContext * context, FrameId frame) {
    MathVec2 size = {}, centre = {}, root = {};
    FrameGetRects(frame, nullptr, &size, nullptr, nullptr);
    FrameMapPoint(&centre, frame, { size.x / 2, size.y / 2 }, 0);
    FrameGetRootSize(&root);
    const EventMouse move = { 0, 0, centre.x / root.x, centre.y / root.y, 0, 0 };
    EventRaise(context, EVENT_MOUSE_MOVE, sizeof(move), &move, true, false);
    const EventMouse down = { 0, 0, centre.x / root.x, centre.y / root.y, 1, 0 };
    EventRaise(context, EVENT_BUTTON_DOWN, sizeof(down), &down, true, false);
    const EventMouse up = { 0, 0, centre.x / root.x, centre.y / root.y, 0, 0 };
    EventRaise(context, EVENT_BUTTON_UP, sizeof(up), &up, true, false);
}

void TypeKeys (EventContext * context, const wchar_t text[]) {
    for (const wchar_t * p = text; *p; ++p) {
        const EventKey keyDown = { 50, 0, 0 }, typed = { (uint32_t)*p, 0, 0 }, keyUp = { 50, 0, 0 };
        EventRaise(context, EVENT_KEY_DOWN, sizeof(keyDown), &keyDown, true, false);
        EventRaise(context, EVENT_CHAR, sizeof(typed), &typed, true, false);
        EventRaise(context, EVENT_KEY_UP, sizeof(keyUp), &keyUp, true, false);
    }
}

// The login screen's Options button opens the dialog over the login
// dialog; the dialog is modal there, so a click on the button beside it
// presses nothing, and the options command closes it. A click on a
// field afterwards puts the focus there (the field's text selected, as a
// focused field's is), so that the account name is typed into the account
// field and the password only ever into the password field.
TEST_F(Interface, AfterTheOptionsTheFocusFollowsTheClick) {
    FrameId account = 0, password = 0, button = 0;
    In([&] {
        UiGameSetState(UI_GAME_STATE_PREGAME);
        IFrameLayoutPass();
        const FrameId scene = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_PREGAME);
        const FrameId login = FrameGetChild(scene, UI_PREGAME_CHILD_LOGIN);
        button = FrameGetChild(login, ACT_FR_CHILD_OPTIONS);
        // The empty account field has the focus first.
        account = FrameGetFocus();
        ASSERT_TRUE(FrameHasClass(account, CtlEditProc));
        password = FrameGetChild(FrameGetParent(account), ACT_CTL_CHILD_PASSWORD);
        ASSERT_TRUE(password);
    });
    const wchar_t * const closedBy[] = { L"a click beside it first", L"the command" };
    for (const wchar_t * how : closedBy) {
        SCOPED_TRACE(testing::Message() << std::string(how, how + StrLen(how)));
        In([&] {
            ClickAt(m_context, button);
            const FrameId dialog = FrameGetChild(UiGetRootFrame(), UI_ROOT_CHILD_OPTIONS);
            ASSERT_TRUE(dialog);
            IFrameLayoutPass();
            EXPECT_TRUE(FrameIsVisible(dialog));
            EXPECT_TRUE(FrameGetChild(dialog, DLG_OPTIONS_CHILD_PAGES));
            EXPECT_TRUE(FrameTestStyles(dialog, FRAME_STYLE_MODAL));
            if (how == closedBy[0]) {
                ClickAt(m_context, button);
                EXPECT_EQ(FrameGetChild(UiGetRootFrame(), UI_ROOT_CHILD_OPTIONS), dialog) << "the click went to the screen under it";
            }
            FrameBroadcast(UI_MSG_OPTIONS_TOGGLE, nullptr, nullptr);
            IFrameLayoutPass();
            EXPECT_FALSE(FrameGetChild(UiGetRootFrame(), UI_ROOT_CHILD_OPTIONS));
            ClickAt(m_context, account);
            EXPECT_EQ(FrameGetFocus(), account);
            TypeKeys(m_context, L"ilse@example.test");
            ClickAt(m_context, password);
            EXPECT_EQ(FrameGetFocus(), password);
            TypeKeys(m_context, L"pw");
            EXPECT_EQ(CtlEditGetTextLength(account), 17u);
            EXPECT_EQ(CtlEditGetTextLength(password), 2u);
        });
    }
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
