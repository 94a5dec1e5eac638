// The agent windows on the device: the character doll on a box model
// framed by two presets (the portrait and the head) over its background
// colour, a henchman's commander with its doll, and the target frame of a
// manual target.
#include "zq/ui/device/uidevice.h"

#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "engine/model/mdlapi.h"
#include "zq/agentview/avselect.h"
#include "zq/char/cli/charagent.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmagentstatus.h"
#include "zq/ui/game/gmcommander.h"
#include "zq/ui/game/gmdoll.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/game/test/gmboxmodel.h"
#include "zq/ui/test/uicompositedouble.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace uidevice;

// Show builds the doll frame and model and gives them time to settle, so a test body only has to
// draw once more and compare the picture. What Show leaves behind is taken down in TearDown.
class DollOnDevice : public UiOnDevice {
protected:
    // Stays 0 until Show has created the frame, so a Show that stops at its first assertion leaves
    // TearDown nothing to destroy.
    FrameId m_doll = 0;

    // The preset goes to the doll as the first of two words. The assertion inside returns from
    // Show alone, so the calling test still goes on to its own draw.
    void Show (uint32_t preset) {
        ASSERT_TRUE(gmtest::StoreBoxModel(0x7301, 0x7302, 0xffd08040, 0xff4080d0, { 36543, 39456 }));
        In([&] {
            HideRootChildren();
            m_doll = FrameCreate(UiGetRootFrame(), DOLL_STYLE_BACKGROUND, 14, GmDollProc, nullptr, nullptr);
            FrameSetPos(m_doll, { 300, 120 });
            FrameSetSize(m_doll, { 160, 240 });
            uint32_t color[2] = { 0xff203040, 1 };
            FrameSendMessage(m_doll, GM_DOLL_MSG_SET_COLOR, color, nullptr);
            const MathVec3 at = {};
            // The box is created from the path of id 0x7301, so StoreBoxModel must have run
            // before. The local handle is closed right after the message, and the later draws rely
            // on the doll keeping the model alive by itself.
            HModel box = ModelCreate(gmtest::BoxIdPath(0x7301).c_str(), &at, MODEL_CREATE_SHOW_AT_ONCE, nullptr);
            const GmDollModel record = { nullptr, box };
            FrameSendMessage(m_doll, GM_DOLL_MSG_SET_MODEL, const_cast<GmDollModel *>(&record), nullptr);
            HandleClose(box);
            uint32_t framing[2] = { preset, 1 };
            FrameSendMessage(m_doll, GM_DOLL_MSG_SET_PRESET, framing, nullptr);
        });
        // One draw with a real step, then ten with a step of zero. The sleeps give work outside
        // this thread some 200 ms to finish without adding to the time passed to Draw.
        Draw(0.016f);
        for (int i = 0; i < 10; ++i) {
            Sleep(20);
            Draw(0.0f);
        }
    }
    void TearDown () override {
        In([&] {
            if (m_doll)
                FrameDestroy(m_doll);
        });
        // Runs after the doll frame is gone, as the frame still uses its model, and before the
        // base fixture's own teardown.
        ModelShutdown();
        UiOnDevice::TearDown();
    }
};

TEST_F(DollOnDevice, ABoxFramedAsAPortrait) {
    Show(DOLL_PRESET_PORTRAIT);
    CheckGolden("doll_portrait", Draw(0.0f));
}

TEST_F(DollOnDevice, ABoxFramedAtItsHead) {
    Show(0);
    CheckGolden("doll_head", Draw(0.0f));
}

constexpr unsigned HENCHMAN = 61;

// Texel of a picture made of square cells, each with an edge two texels wide. The remainder by
// side makes the pattern repeat: with side 32, x = 29 is fill, 30 and 31 are edge, and 32 and 33
// are the next cell's edge.
uint32_t Cell (unsigned x, unsigned y, unsigned side, uint32_t fill, uint32_t edge) {
    return x % side < 2 || y % side < 2 || x % side + 2 >= side || y % side + 2 >= side ? edge : fill;
}

// Plain art of these windows: bar fills of one colour each with a light
// frame, the behaviour and target buttons (a colour by image), the
// highlight, the clear button and the background overlay's border.
void StoreAgentArt () {
    // The colour is worked out from the id. The mask keeps the top two bits of each channel and
    // the last term sets the two below, so a channel is 0x30, 0x70, 0xb0 or 0xf0 and no bar comes
    // out black.
    for (uint32_t id = UI_ART_PROGRESS_STAT_FILL; id <= UI_ART_PROGRESS_STAT_FILL_LAST; ++id)
        StoreArt(id, 64, 16, [id] (unsigned, unsigned) { return 0xff000000u | ((id * 0x3a5f1du) & 0x00c0c0c0u) | 0x00303030u; });
    for (uint32_t id : { UI_ART_PROGRESS_STAT_FRAME, UI_ART_PROGRESS_STAT_FRAME_WIDE })
        StoreArt(id, 64, 16, [] (unsigned x, unsigned y) { return x < 1 || y < 1 || x >= 63 || y >= 15 ? 0xffe0e0e0u : 0u; });
    // Static, so that the lambdas below can read it without a capture.
    static const uint32_t s_colors[] = { 0xffc04040, 0xff40a040, 0xff4060c0, 0xffc0a040, 0xffa040c0, 0xff40a0a0, 0xffc08040, 0xff8080c0 };
    // Four columns by two rows use all eight colours: texel (70, 40) lies in column 2 of row 1, so
    // it takes index 1 * 4 + 2 = 6. The single row of the next picture starts at index 4 and
    // shares the last four.
    StoreArt(265563, 128, 64, [] (unsigned x, unsigned y) { return Cell(x, y, 32, s_colors[(y / 32) * 4 + x / 32], 0xffe0e0e0); });
    StoreArt(265564, 128, 32, [] (unsigned x, unsigned y) { return Cell(x, y, 32, s_colors[4 + x / 32], 0xffe0e0e0); });
    StoreArt(152636, 32, 32, [] (unsigned x, unsigned y) { return Cell(x, y, 32, 0, 0xffffff80); });
    StoreArt(293019, 64, 16, [] (unsigned x, unsigned y) { return Cell(x, y, 16, 0xff802020, 0xffe0e0e0); });
    StoreArt(UI_ART_BG_OVERLAY, 32, 32, [] (unsigned x, unsigned y) { return Cell(x, y, 32, 0, 0xffc0a060); });
}

// Place prepares art, model and agent, the test creates its window into m_window, and Settle draws
// until the picture can be compared. TearDown clears whatever the test has left.
class AgentWindowsOnDevice : public UiOnDevice {
protected:
    // A test that destroys its window itself must set this back to 0, or TearDown would destroy
    // the frame a second time.
    FrameId m_window = 0;

    // Must come before the window is created, since the tests hand the window nothing but the
    // agent's id. The name assertion sits in the lambda and leaves only the lambda when it fails.
    void Place () {
        StoreAgentArt();
        ASSERT_TRUE(gmtest::StoreBoxModel(0x7301, 0x7302, 0xffd08040, 0xff4080d0, { 36543, 39456 }));
        In([&] {
            const float at[3] = { 0, 0, 0 };
            GmTestAgentSet(HENCHMAN, at, 72);
            GmTestAgentSetKind(HENCHMAN, 219, 1, false);
            GmTestAgentSetStats(HENCHMAN, { 0.75f, 40, 0, 1, 0 }, { 0.5f, 480, 0, 1, 0 });
            GmTestAgentSetLook(HENCHMAN, 1, 0xffffffff, 12, 1, 0);
            ASSERT_TRUE(CharCliAgentSetName(HENCHMAN, L"Archer"));
        });
    }
    void Settle () {
        Draw(0.016f);
        for (int i = 0; i < 10; ++i) {
            Sleep(20);
            Draw(0.0f);
        }
    }
    void TearDown () override {
        In([&] {
            if (m_window)
                FrameDestroy(m_window);
            // The agent's data goes only after the window that shows it.
            CharCliAgentRemoveAll();
            GmTestAgentClear();
        });
        ModelShutdown();
        UiOnDevice::TearDown();
    }
};

TEST_F(AgentWindowsOnDevice, AHenchmansCommander) {
    Place();
    // Declared outside the lambda because the handle is opened in one In block and closed in a
    // later one, after the window has been destroyed.
    HModel box = nullptr;
    In([&] {
        const MathVec3 at = {};
        box = ModelCreate(gmtest::BoxIdPath(0x7301).c_str(), &at, MODEL_CREATE_SHOW_AT_ONCE, nullptr);
        GmTestAgentSetModel(HENCHMAN, box);
        HideRootChildren();
        m_window = FrameCreate(UiGetRootFrame(), 0, 73, GmAgentCommanderProc, nullptr, L"AgentCommander0");
        FrameSetPos(m_window, { 200, 200 });
        FrameSetSize(m_window, { 420, 110 });
        // The message's pointer argument carries the id itself, not an address.
        FrameSendMessage(m_window, AGENT_COMMANDER_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)HENCHMAN), nullptr);
    });
    Settle();
    CheckGolden("agent_commander", Draw(0.0f));
    In([&] {
        FrameDestroy(m_window);
        m_window = 0;
        HandleClose(box);
    });
}

// A roster's doll of the chosen agent: its background colour under the
// model, the chosen frame round it (the frame's clear middle once drew
// black over the doll).
TEST_F(AgentWindowsOnDevice, AChosenDollShowsItsBackground) {
    Place();
    StoreArt(AGENT_DOLL_ART_CHOSEN, 64, 64, [] (unsigned x, unsigned y) { return x < 3 || y < 3 || x >= 61 || y >= 61 ? 0xff40c0f0u : 0u; });
    HModel box = nullptr;
    In([&] {
        const MathVec3 at = {};
        box = ModelCreate(gmtest::BoxIdPath(0x7301).c_str(), &at, MODEL_CREATE_SHOW_AT_ONCE, nullptr);
        GmTestAgentSetModel(HENCHMAN, box);
        HideRootChildren();
        m_window = FrameCreate(UiGetRootFrame(), AGENT_DOLL_STYLE_ENABLE_BACKGROUND | AGENT_DOLL_STYLE_BACKGROUND_CHILD | 0x300, 74, GmAgentDollProc, nullptr, nullptr);
        FrameSetPos(m_window, { 300, 200 });
        FrameSetSize(m_window, { 90, 135 });
        FrameSendMessage(m_window, AGENT_DOLL_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)HENCHMAN), nullptr);
        const uint32_t preset[2] = { DOLL_PRESET_PORTRAIT, 1 };
        FrameSendMessage(m_window, AGENT_DOLL_MSG_SET_PRESET, const_cast<uint32_t *>(preset), nullptr);
        const uint32_t color[2] = { 0xfff0d050, 1 };
        FrameSendMessage(m_window, AGENT_DOLL_MSG_SET_BACKGROUND, const_cast<uint32_t *>(color), nullptr);
        FrameSendMessage(m_window, AGENT_DOLL_MSG_SET_OVERLAY_CHOSEN, reinterpret_cast<void *>((uintptr_t)1), nullptr);
    });
    Settle();
    const std::vector<uint32_t> pixels = Draw(0.0f);
    // Compares blue, green and red with a tolerance of 12 and ignores alpha, as the shift stops
    // before 24. Against the red 0xf0 of the colour sought, 0xe4 still passes and 0xe3 does not.
    const auto alike = [] (uint32_t p, uint32_t c) {
        for (unsigned shift = 0; shift < 24; shift += 8)
            if (std::abs((int)((p >> shift) & 0xff) - (int)((c >> shift) & 0xff)) > 12)
                return false;
        return true;
    };
    // Counts over the whole picture, so it holds wherever the model leaves the background free.
    // The frame measures 90 by 135, or 12150 in area, of which the test asks for just over 1000.
    EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [&] (uint32_t p) { return alike(p, 0xf0d050); }), 1000) << "the background colour shows";
    In([&] {
        FrameDestroy(m_window);
        m_window = 0;
        HandleClose(box);
    });
}

// The roster's doll of the player's own character: its portrait shows
// the composite's head (face, headgear, hair), chest and emblem and leaves
// the lower body out; any other framing shows every part again. (The
// portrait once left out the head and showed only the legs.)
TEST_F(AgentWindowsOnDevice, ARostersPortraitShowsTheCharactersHead) {
    Place();
    In([&] {
        // The player's model and the controlled agent are set before the window learns its agent,
        // so that the doll takes the henchman for the player's own character.
        uitest::CompositeDoubleSetPlayerModel(0x7301);
        CharCliAgentSetControlled(HENCHMAN);
        HideRootChildren();
        m_window = FrameCreate(UiGetRootFrame(), AGENT_DOLL_STYLE_ENABLE_BACKGROUND | AGENT_DOLL_STYLE_BACKGROUND_CHILD | AGENT_DOLL_STYLE_TOOLTIP | 0x300, 74, GmAgentDollProc, nullptr, nullptr);
        FrameSetPos(m_window, { 300, 200 });
        FrameSetSize(m_window, { 45, 68 });
        FrameSendMessage(m_window, AGENT_DOLL_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)HENCHMAN), nullptr);
    });
    GmDollState state = {};
    // If this assertion fails it leaves only the lambda. The state then still has its null model,
    // and the next assertion ends the test.
    In([&] { ASSERT_TRUE(GmDollGetState(FrameGetChild(m_window, AGENT_DOLL_CHILD_DOLL), &state)); });
    ASSERT_TRUE(state.model) << "the player's composite is made";
    EXPECT_EQ(uitest::CompositeDoubleShownParts(), 0xffffu);
    struct Case {
        uint32_t preset, now;
        uint32_t shown;
    };
    // The cases run in order on one window, each starting from the parts the one before left
    // shown. 0x8f has five bits set (0 to 3 and 7), 0xffff all sixteen. The last case sends the
    // portrait with a second word of 0 and expects every part.
    const Case cases[] = {
        { DOLL_PRESET_PORTRAIT, 1, 0x8f },
        { 0, 1, 0xffff },
        { DOLL_PRESET_PORTRAIT, 1, 0x8f },
        { DOLL_PRESET_PORTRAIT, 0, 0xffff },
    };
    for (const Case & c : cases) {
        In([&] {
            const uint32_t preset[2] = { c.preset, c.now };
            FrameSendMessage(m_window, AGENT_DOLL_MSG_SET_PRESET, const_cast<uint32_t *>(preset), nullptr);
        });
        EXPECT_EQ(uitest::CompositeDoubleShownParts(), c.shown) << c.preset << " " << c.now;
    }
    In([&] {
        FrameDestroy(m_window);
        m_window = 0;
        // Undoes the two settings made at the start, once the window that relied on them is gone.
        CharCliAgentSetControlled(0);
        uitest::CompositeDoubleSetPlayerModel(0);
    });
}

TEST_F(AgentWindowsOnDevice, TheTargetFrameOfAManualTarget) {
    Place();
    In([&] {
        HideRootChildren();
        m_window = FrameCreate(UiGetRootFrame(), 0, 111, GmAgentSelectionProc, nullptr, L"Target");
        FrameSetPos(m_window, { 280, 420 });
        FrameSetSize(m_window, { 240, 40 });
        AvSetTarget(HENCHMAN);
        // Zeroed first, so the fields not set below are 0. The window must exist before the
        // broadcast, and it stays in m_window for TearDown to destroy.
        AvMsgSelected selected = {};
        selected.current = HENCHMAN;
        selected.manual = HENCHMAN;
        selected.manualChanged = 1;
        FrameBroadcast(UI_MSG_AGENT_SELECTED, &selected, nullptr);
    });
    Settle();
    CheckGolden("target_frame", Draw(0.0f));
}

} // namespace
