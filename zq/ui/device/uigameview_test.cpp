// The game view on the device: its HUD in an outpost over a grey stand-in
// for the world (the chat without its panel art is the black corner), a
// hint with its picture, a title label, a spoken line's bubble with the
// speaker's portrait and the cinematic bars.
#include "zq/ui/device/uidevwnd.h"

#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/gr/grbuild.h"
#include "engine/model/mdlapi.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charinteract.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/net/cli/gc.h"
#include "zq/pref/pref.h"
#include "zq/ui/game/agenttext/agenttext.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/game/test/gmboxmodel.h"

#include <string>
#include <vector>

namespace {

using namespace uidevice;

constexpr unsigned ME = 10;
constexpr unsigned SPEAKER = 11;
constexpr FileId SPEAKER_MODEL = 0x7fff31;
constexpr FileId SPEAKER_TEXTURE = 0x7fff32;
constexpr uint32_t HINT_PICTURE = 0x7fff21;
constexpr int32_t CHILD_BACKDROP = 0x5000000;
constexpr int32_t CHILD_DIALOGUE = 0x5000001;

std::wstring Literal (const wchar_t text[]) {
    return TextEncodeFormat(UI_TEXT_LITERAL, 7, text, 0);
}

class GameViewOnDevice : public WindowsOnDevice {
protected:
    void SetUp () override {
        WindowsOnDevice::SetUp();
        if (!m_device)
            return;
        In([&] { UseStrings(m_dir.Path(L"strings.dat"), { { UI_TEXT_LITERAL, L"%str1%" }, { 1115, L"%num1% fps  %num2% draws  %num3% B/s" }, { 1864, L"%str1% %str2%" } }); });
        // The hint's balloon and picture: a green disc on grey.
        StorePanelArt(UI_ART_HINT, 0xe0283848, 0xffa0b0c0);
        // The speech bubble's tooltip border.
        StorePanelArt(UI_ART_TIP_BORDER, 0xe0383020, 0xffd0c090);
        StoreArt(HINT_PICTURE, 64, 64, [] (unsigned x, unsigned y) {
            const int dx = (int)x - 32, dy = (int)y - 32;
            return dx * dx + dy * dy < 20 * 20 ? 0xff40c040u : 0xff606060u;
        });
    }
    void TearDown () override {
        ModelShutdown();
        WindowsOnDevice::TearDown();
    }
};

TEST_F(GameViewOnDevice, TheGameView) {
    FrameId view = 0;
    HModel speakerModel = nullptr;
    // The speaker is a box, orange at its sides, blue in front.
    ASSERT_TRUE(gmtest::StoreBoxModel(SPEAKER_MODEL, SPEAKER_TEXTURE, 0xffd08040, 0xff4080d0, { 36543, 39456 }));
    In([&] {
        MissionContext * c = MissionCliContext();
        c->mapKind = MISSION_MAP_OUTPOST;
        c->missionId = 12;
        for (unsigned pref = 0; pref <= 34; ++pref)
            PrefSetWindowVisible(pref, true);
        const float p[3] = { 0, 0, 0 };
        GmTestAgentSet(ME, p, 100);
        CharCliAgentSetControlled(ME);
        const float q[3] = { 200, 0, 0 };
        const MathVec3 origin = {};
        GmTestAgentSet(SPEAKER, q, 72);
        speakerModel = ModelCreate(gmtest::BoxIdPath(SPEAKER_MODEL).c_str(), &origin, MODEL_CREATE_SHOW_AT_ONCE, nullptr);
        GmTestAgentSetModel(SPEAKER, speakerModel);
        UiGameSetViewParam(0);
        UiGameSetState(UI_GAME_STATE_GAME_VIEW);
        view = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
        ASSERT_NE(view, 0u);
        // Only the Game frame shows over the black screen, the world a grey
        // backdrop under the HUD.
        HideRootChildren();
        for (FrameId f = UiGetGameFrame(); f && f != UiGetRootFrame(); f = FrameGetParent(f))
            FrameShow(f, 1);
        MathVec2 root = {};
        FrameGetRootSize(&root);
        const uint32_t grey = 0xff506070;
        HGrMaterial material = GrMaterialCreateSolid(&grey);
        CtlImgImage image = { material, { 1, 1 }, { 0, 0 }, { 1, 1 } };
        const FrameId backdrop = FrameCreate(view, 0, CHILD_BACKDROP, CtlImgProc, &image, nullptr);
        HandleClose(material);
        FrameSetRect(backdrop, { 0, 0 }, root);
        FrameSetLayer(backdrop, -20);
        // Looking down at the character from the south.
        GmViewSetCamera(view, { 0, -600, -400 }, { 0, 0, -80 }, 1.0f);
    });
    ASSERT_NE(view, 0u);
    Draw(0.016f);
    const std::wstring hintText = Literal(L"A hint beside its picture");
    const std::wstring title = Literal(L"The Title");
    const std::wstring subtitle = Literal(L"and its subtitle");
    const std::wstring spoken = Literal(L"Over here!");
    const std::wstring speaker = Literal(L"Guide");
    const std::wstring line = Literal(L"Welcome to the outpost.");
    In([&] {
        UiMsgHint hint = { 1, hintText.c_str(), HINT_PICTURE, 60000, 0 };
        FrameBroadcast(UI_MSG_HINT_ADDED, &hint, nullptr);
        const GmLabelRequest label = { title.c_str(), subtitle.c_str(), true, 30.0f, 0xffffffff };
        FrameBroadcast(UI_MSG_NAME_LABEL, const_cast<GmLabelRequest *>(&label), nullptr);
        AtMonologCreate bubble = { ME, spoken.c_str(), 60000, 0 };
        FrameBroadcast(UI_MSG_AGENT_MONOLOG, &bubble, nullptr);
        // The frame queues show one item at a time, the hint here: the
        // spoken line's bubble is shown on its own beside it.
        GmAgentDialogueCreate said = { SPEAKER, speaker.c_str(), line.c_str(), 60000 };
        const FrameId dialogue = FrameCreate(view, 0, CHILD_DIALOGUE, GmAgentDialogueProc, &said, nullptr);
        FrameSendMessage(dialogue, UI_FRAME_QUEUE_ITEM_SHOW, nullptr, nullptr);
        uint32_t on = 1;
        FrameBroadcast(UI_MSG_CINEMATIC_BARS, &on, nullptr);
        // The places the view's forms would give: the title over the
        // whole view, the hint queue at the left.
        MathVec2 root = {};
        FrameGetRootSize(&root);
        for (FrameId f = FrameGetRelative(view, FRAME_REL_FIRST_CHILD, 0); f; f = FrameGetRelative(view, FRAME_REL_NEXT_CHILD, f))
            if (FrameGetChildId(f) == 0)
                FrameSetRect(f, { 0, 0 }, root);
        FrameSetRect(FrameGetChild(view, CONTROL_HINT), { 20, 260 }, { 360, 110 });
        FrameSetRect(FrameGetChild(view, CHILD_DIALOGUE), { 420, 100 }, { 300, 70 });
    });
    // The texts decode and every fade ends; the ticks hand the portrait
    // its bubble's opacity.
    for (unsigned i = 0; i < 8; ++i) {
        (void)Settled(1);
        In([] {
            IFrameTimersUpdate(0.5f);
            const FrameMsgTick tick = { 0.5f, 0.5f };
            CMsg::Broadcast(FRAME_MSG_TICK, const_cast<FrameMsgTick *>(&tick), nullptr);
        });
        (void)Draw(0.5f);
    }
    const std::vector<uint32_t> pixels = Settled();
    In([&] {
        const FrameId queue = FrameGetChild(view, CONTROL_HINT);
        ASSERT_NE(queue, 0u);
        const FrameId hint = FrameGetRelative(queue, FRAME_REL_FIRST_CHILD, 0);
        ASSERT_NE(hint, 0u);
        EXPECT_TRUE(FrameGetChild(hint, 1));
        EXPECT_TRUE(FrameIsVisible(hint));
        EXPECT_TRUE(FrameIsVisible(FrameGetChild(view, CHILD_DIALOGUE)));
        EXPECT_TRUE(FrameGetChild(FrameGetChild(view, CHILD_DIALOGUE), 2)); // the portrait
        // The floating bubble is made; the agent view's double gives it no place on
        // the screen, so it stays hidden.
        EXPECT_TRUE(FrameGetChild(view, AT_CHILD_MONOLOG + (int32_t)ME));
        EXPECT_TRUE(FrameGetChild(FrameGetChild(view, CONTROL_CINEMATIC), 1));
    });
    CheckGolden("game_view", pixels);
    In([&] {
        UiGameSetState(UI_GAME_STATE_LOADING);
        GmTestAgentClear();
        CharCliAgentSetControlled(0);
        HandleClose(speakerModel);
    });
}

// The blurb window: a heading and two bulleted lines in the tooltip's
// border, at most 500 units wide.
TEST_F(GameViewOnDevice, TheBlurbWindow) {
    const std::wstring heading = Literal(L"Quest updated");
    const std::wstring first = Literal(L"Speak with the guide at the gate.");
    const std::wstring second = Literal(L"Bring the lantern back before the night falls on the outpost and its walls.");
    // The bullets' art: a light disc.
    StoreArt(UI_ART_BULLET, 16, 16, [] (unsigned x, unsigned y) { return RingTexel(x, y, 16, 0.0f, 0.3f, 0xffe0d0a0); });
    FrameId blurb = 0;
    In([&] {
        HideRootChildren();
        CharCliBlurbClear();
        ASSERT_TRUE(CharCliBlurbAdd(heading.c_str(), CHAR_BLURB_FLAG_HEADING));
        ASSERT_TRUE(CharCliBlurbAdd(first.c_str(), 0));
        ASSERT_TRUE(CharCliBlurbAdd(second.c_str(), 0));
        blurb = FrameCreate(UiGetRootFrame(), 0, 90, GmBlurbProc, nullptr, nullptr);
        ASSERT_NE(blurb, 0u);
        MathVec2 size = {};
        FrameMeasure(&size, blurb, { 700.0f, 400.0f });
        FrameSetRect(blurb, { 40, 200 }, { size.x > 0 ? size.x : 500.0f, size.y > 0 ? size.y : 120.0f });
        FrameSendMessage(blurb, UI_FRAME_QUEUE_ITEM_SHOW, nullptr, nullptr);
    });
    (void)Settled();
    In([&] {
        MathVec2 size = {};
        FrameMeasure(&size, blurb, { 700.0f, 400.0f });
        FrameSetRect(blurb, { 40, 200 }, size);
        IFrameTimersUpdate(0.5f);
    });
    for (unsigned i = 0; i < 3; ++i) {
        (void)Draw(0.5f);
        In([] { IFrameTimersUpdate(0.5f); });
    }
    const std::vector<uint32_t> pixels = Settled();
    In([&] {
        MathVec2 size = {};
        FrameMeasure(&size, blurb, { 700.0f, 400.0f });
        EXPECT_LE(size.x, 500.0f);
    });
    CheckGolden("game_view_blurb", pixels);
    In([&] {
        FrameDestroy(blurb);
        CharCliBlurbClear();
    });
}

// The performance readout: its line of figures with the server's load.
TEST_F(GameViewOnDevice, ThePerformanceReadout) {
    FrameId perf = 0;
    In([&] {
        HideRootChildren();
        perf = FrameCreate(UiGetRootFrame(), 0, 91, GmPerfProc, nullptr, L"Perf");
        ASSERT_NE(perf, 0u);
        FrameSetRect(perf, { 20, 400 }, { 600, 24 });
        GcSetServerRatio(0.25f);
        GmPerfRefresh();
    });
    const std::vector<uint32_t> pixels = Settled();
    In([&] {
        const std::wstring text = GmPerfGetText(perf);
        EXPECT_NE(text.find(L"SrvCpu 25.00%"), std::wstring::npos);
    });
    CheckGolden("game_view_perf", pixels);
    In([&] {
        FrameDestroy(perf);
        GcSetServerRatio(0);
    });
}

} // namespace
