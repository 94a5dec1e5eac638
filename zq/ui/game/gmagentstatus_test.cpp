// The agent status panel, the target frame, the agent name control and
// the status dot, over the interface tests' double of the agent view.
#include "zq/ui/game/gmagentstatus.h"
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/uitest.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "zq/agentview/avchar.h"
#include "zq/agentview/avselect.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charplayer.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/party/cli/partycli.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// The same step count as a float, so that expected bar values can be written as a fraction times
// STEPS.
constexpr float STEPS = (float)AGENT_STATUS_BAR_STEPS;

// Rounds an expected bar value to the nearest whole step, halves away from zero. With a cap of
// 0.8, half a bar is 0.4 * 2048 = 819.2, so 819, and the marker is 1638.4, so 1638.
uint32_t Round (float v) {
    return (uint32_t)std::lround(v);
}

// Feeds one statistic per row through GmAgentStatusComputeBar and compares all four results. The
// rows fix the order of the limits: the shown fraction is held to the raw one, the cap scales
// both, and number and pips are clamped last.
TEST(AgentStatusBar, ValuesMarkersNumbersAndPips) {
    struct Case {
        const char * what;
        CharStatInfo stat;
        bool barsOnly, dead;
        float regen, minimum, cap;
        GmAgentStatusBarLook look;
    };
    // Stands for a broken server value. A fraction that is not a number has to come out as an
    // empty bar, with the number still lifted to the minimum of 1 and no pips.
    const float nan = std::nanf("");
    // A stat row holds the shown fraction, the maximum, the rate, the raw fraction and the status
    // bits. In "numbers", 0.5 * 480 gives 240, and 0.01 * 480 / 2 = 2.4 gives 2 pips; in "energy
    // pips", 0.033 * 30 / 0.33 gives 3. Without barsOnly the number is -1 and the pips are 0. A
    // dead character's number is 0 even with a minimum of 1, while its bar and pips stay.
    const Case cases[] = {
        { "plain", { 0.5f, 480, 0.01f, 0.75f, 0 }, false, false, 2, 1, 0, { 1024, 1536, -1, 0 } },
        // The shown fraction never passes the raw one.
        { "shown above raw", { 0.9f, 480, 0, 0.25f, 0 }, false, false, 2, 1, 0, { 512, 512, -1, 0 } },
        // A cap scales the value and sets the marker.
        { "cap", { 0.5f, 480, 0, 1, 0x20 }, false, false, 2, 1, 0.8f, { Round(0.4f * STEPS), Round(0.8f * STEPS), -1, 0 } },
        { "numbers", { 0.5f, 480, 0.01f, 0.5f, 0 }, true, false, 2, 1, 0, { 1024, 1024, 240, 2 } },
        { "minimum", { 0, 100, 0, 0, 0 }, true, false, 2, 1, 0, { 0, 0, 1, 0 } },
        { "energy pips", { 0.5f, 30, 0.033f, 0.5f, 0 }, true, false, 0.33f, 0, 0, { 1024, 1024, 15, 3 } },
        { "dead", { 0.5f, 480, 0.01f, 0.5f, 0x10 }, true, true, 2, 1, 0, { 1024, 1024, 0, 2 } },
        // Server values past the whole-number range show their bound.
        { "huge maximum", { 1, 0xffffffffu, 1, 1, 0 }, true, false, 2, 1, 0, { 2048, 2048, 0x1FFFFF, 0x1FFFFF } },
        { "negative rate", { 1, 0xffffffffu, -1, 1, 0 }, true, false, 2, 1, 0, { 2048, 2048, 0x1FFFFF, -0x1FFFFF } },
        { "not a number", { nan, 100, nan, nan, 0 }, true, false, 2, 1, 0, { 0, 0, 1, 0 } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        const GmAgentStatusBarLook look = GmAgentStatusComputeBar(c.stat, c.barsOnly, c.dead, c.regen, c.minimum, c.cap);
        EXPECT_EQ(look.value, c.look.value);
        EXPECT_EQ(look.marker, c.look.marker);
        EXPECT_EQ(look.number, c.look.number);
        EXPECT_EQ(look.pips, c.look.pips);
        // The value must not pass the marker, whatever the input. This is checked apart from the
        // table, so a new row with a wrong expectation cannot hide a break of the rule.
        EXPECT_LE(look.value, look.marker);
    }
}

// Checks which status bit wins when several are set, and that the colour-id style takes its look
// from somewhere else entirely.
TEST(AgentStatusBar, HealthSkinColourAndCapByStatus) {
    struct Case {
        uint32_t style, status;
        bool live;
        uint8_t colorId;
        GmAgentStatusHealthLook look;
    };
    // With all three bits set, 0x40 wins with skin 7; without it 0x01 beats 0x400, giving skins 0
    // and 1. Bit 0x20 leaves skin 5 alone and only sets the 0.8 cap. Under the colour-id style the
    // status is ignored, so 0x20 | 0x40 gives skin 5 and no cap; the colour is the id in a live
    // view and 7 otherwise.
    const Case cases[] = {
        { 0, 0, true, 0, { 5, 8, 0 } },
        { 0, 0x40 | 0x01 | 0x400, true, 0, { 7, 8, 0 } },
        { 0, 0x01 | 0x400, true, 0, { 0, 8, 0 } },
        { 0, 0x400, true, 0, { 1, 8, 0 } },
        { 0, 0x20, true, 0, { 5, 8, 0.8f } },
        { AGENT_STATUS_STYLE_HEALTH_COLOR_ID, 0x20 | 0x40, true, 3, { 5, 3, 0 } },
        { AGENT_STATUS_STYLE_HEALTH_COLOR_ID, 0, false, 3, { 5, 7, 0 } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.style << " " << c.status);
        const GmAgentStatusHealthLook look = GmAgentStatusHealthStyle(c.style, c.status, c.live, c.colorId);
        EXPECT_EQ(look.skin, c.look.skin);
        EXPECT_EQ(look.color, c.look.color);
        EXPECT_FLOAT_EQ(look.cap, c.look.cap);
    }
}

// The first match decides the colour: inactive, dead, absent, then selected. Selected counts only
// with the highlight style, and mouse-over alone changes nothing. The rows with several flags set
// are the ones that pin this order, so a new state needs a row against its neighbours.
TEST(AgentStatusPanel, NameColoursInTheirOrder) {
    const uint32_t HL = AGENT_STATUS_STYLE_HIGHLIGHT;
    const struct {
        uint32_t flags, style, color;
    } cases[] = {
        { 0, 0, AGENT_STATUS_COLOR_NORMAL },
        { AGENT_STATUS_FLAG_SELECTED, 0, AGENT_STATUS_COLOR_NORMAL },
        { AGENT_STATUS_FLAG_SELECTED, HL, AGENT_STATUS_COLOR_SELECTED },
        { AGENT_STATUS_FLAG_SELECTED | AGENT_STATUS_FLAG_ABSENT, HL, AGENT_STATUS_COLOR_ABSENT },
        { AGENT_STATUS_FLAG_ABSENT | AGENT_STATUS_FLAG_DEAD, HL, AGENT_STATUS_COLOR_DEAD },
        { AGENT_STATUS_FLAG_DEAD | AGENT_STATUS_FLAG_INACTIVE | AGENT_STATUS_FLAG_SELECTED, HL, AGENT_STATUS_COLOR_INACTIVE },
        { AGENT_STATUS_FLAG_MOUSE_OVER, HL, AGENT_STATUS_COLOR_NORMAL },
    };
    for (const auto & c : cases)
        EXPECT_EQ(GmAgentStatusNameColor(c.flags, c.style), c.color) << std::hex << c.flags << " " << c.style;
}

TEST(AgentStatusPanel, MeasureAndClickFlags) {
    const uint32_t P = AGENT_STATUS_STYLE_PROPORTIONAL;
    const uint32_t BOTH = AGENT_STATUS_STYLE_SHOW_ENERGY | AGENT_STATUS_STYLE_SHOW_HEALTH;
    // Proportional panels lie along the longer side and their thickness stops at 24: 300 by 100
    // gives 300 by 24, and 100 by 300 gives 24 by 300. With little room the thickness shrinks, to
    // 10 for a height of 10. Showing both bars adds 12 to the height in either mode, 22 to 34 and
    // 24 to 36.
    const struct {
        uint32_t style;
        float w, h, outW, outH;
    } cases[] = {
        { P, 300, 100, 300, 24 },
        { P, 300, 10, 300, 10 },
        { P, 30, 20, 30, 4 }, // at least 4 high
        { P, 20, 300, 20, 300 },
        { P, 100, 300, 24, 300 },
        { 0, 300, 100, 300, 22 },
        { BOTH, 300, 100, 300, 34 },
        { P | BOTH, 300, 100, 300, 36 },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.style << " " << c.w << "x" << c.h);
        const MathVec2 size = GmAgentStatusMeasure(c.style, c.w, c.h);
        EXPECT_FLOAT_EQ(size.x, c.outW);
        EXPECT_FLOAT_EQ(size.y, c.outH);
    }
    // Health takes the first slot and energy the second. A bar that is not shown leaves its slot
    // as none and the other does not move up, so energy alone gives { none, 1 }. Being dead
    // replaces both with the single call-out 0.
    const unsigned N = AGENT_STATUS_CALL_OUT_NONE;
    EXPECT_EQ(GmAgentStatusCallOuts(true, true, false), (std::array<unsigned, 2>{ 5, 1 }));
    EXPECT_EQ(GmAgentStatusCallOuts(false, true, false), (std::array<unsigned, 2>{ N, 1 }));
    EXPECT_EQ(GmAgentStatusCallOuts(true, false, false), (std::array<unsigned, 2>{ 5, N }));
    EXPECT_EQ(GmAgentStatusCallOuts(true, true, true), (std::array<unsigned, 2>{ 0, N }));
    // A single click gives 6 with or without the bars-only style; only the double click tells them
    // apart, 7 for bars only and 3 for the full panel.
    EXPECT_EQ(GmAgentStatusClickFlags(AGENT_STATUS_STYLE_BARS_ONLY, false), 6u);
    EXPECT_EQ(GmAgentStatusClickFlags(AGENT_STATUS_STYLE_BARS_ONLY, true), 7u);
    EXPECT_EQ(GmAgentStatusClickFlags(0, false), 6u);
    EXPECT_EQ(GmAgentStatusClickFlags(0, true), 3u);
}

// Each row changes one fact against the first, which gets a backdrop, so a failure points to the
// condition that broke.
TEST(AgentSelection, BackdropColour) {
    // The backdrop keeps the name colour and swaps only its alpha for 0x80, so 0xffff2000 becomes
    // 0x80ff2000. The mission flag suppresses it for allegiance 1 but not for 3, and the row with
    // a token one past the known one shows that team tokens are compared whole.
    const uint32_t red = 0xffff2000;
    const struct {
        GmAgentSelectionFacts facts;
        uint32_t tint;
    } cases[] = {
        { { false, true, 0, 3, 0, red }, 0x80ff2000 },
        { { true, true, 0, 3, 0, red }, 0 },
        { { false, false, 0, 3, 0, red }, 0 },
        { { false, true, AGENT_SELECTION_MISSION_FLAG_NO_BACKDROP, 1, 0, red }, 0 },
        { { false, true, AGENT_SELECTION_MISSION_FLAG_NO_BACKDROP, 3, 0, red }, 0x80ff2000 },
        { { false, true, 0, 3, AGENT_SELECTION_TEAM_NONC, red }, 0 },
        { { false, true, 0, 3, AGENT_SELECTION_TEAM_NONN, red }, 0 },
        { { false, true, 0, 3, AGENT_SELECTION_TEAM_NONN + 1, red }, 0x80ff2000 },
    };
    for (const auto & c : cases)
        EXPECT_EQ(GmAgentSelectionBackdrop(c.facts), c.tint);
}

TEST(AgentName, ProfessionTexts) {
    // Copies a text out of the engine's buffer at once, since a later encode may write to the same
    // buffer and change what the pointer shows.
    auto coded = [] (const wchar_t * t) { return std::wstring(t); };
    // Each expected text is built in its own buffers first.
    TArray<wchar_t> a(32), b(32);
    // The profession names are kept as strings because they are nested as parameters in the longer
    // texts below, each of which is another call into the text engine.
    const std::wstring warrior = TextEncodeTo(&a, 2041);
    const std::wstring ranger = TextEncodeTo(&b, 2042);
    // Profession 10 does not follow on from the ids of the first two: 1 and 2 are texts 2041 and
    // 2042, while 10 is 31549. A row for it guards against working the id out by adding to 2041.
    const std::wstring dervish = TextEncode(31549);
    struct Case {
        uint32_t primary, secondary;
        int32_t level;
        std::wstring text;
    };
    // The format arguments are pairs of parameter number and value, ended by 0. Format 825 takes
    // one profession as parameter 10, and 826 adds the secondary as 11. The level is parameter 1
    // and is left out for -1. With no profession at all the text is 1, or format 705 when there is
    // a level.
    const Case cases[] = {
        { 0, 0, -1, coded(TextEncode(1)) },
        { 0, 0, 20, coded(TextEncodeFormat(705, 1, 20u, 0)) },
        { 1, 0, -1, coded(TextEncodeFormat(825, 10, warrior.c_str(), 0)) },
        { 1, 0, 3, coded(TextEncodeFormat(825, 10, warrior.c_str(), 1, 3u, 0)) },
        { 1, 2, -1, coded(TextEncodeFormat(826, 10, warrior.c_str(), 11, ranger.c_str(), 0)) },
        { 1, 2, 20, coded(TextEncodeFormat(826, 10, warrior.c_str(), 11, ranger.c_str(), 1, 20u, 0)) },
        { 10, 0, -1, coded(TextEncodeFormat(825, 10, dervish.c_str(), 0)) },
        // A profession past the table counts as none.
        { 11, 99, -1, coded(TextEncode(1)) },
    };
    for (const Case & c : cases)
        EXPECT_EQ(coded(GmProfessionText(c.primary, c.secondary, c.level)), c.text) << c.primary << " " << c.secondary << " " << c.level;
}

// Base of the frame tests: starts each one with an empty agent view and gives short ways to place
// an agent, create a panel and read back what it shows. The helpers are static so that lambdas
// without captures can call them.
class AgentWindows : public uitest::RootInterface {
protected:
    static constexpr unsigned AGENT = 41;

    void SetUp () override {
        // The interface comes up before the agents are cleared and goes down after them, so the
        // agent double is only touched while the interface exists.
        uitest::RootInterface::SetUp();
        GmTestAgentClear();
    }
    void TearDown () override {
        GmTestAgentClear();
        uitest::RootInterface::TearDown();
    }
    // Puts an agent at the origin with the given status bits. Panels read the agent when they are
    // created, so it has to be placed first unless the test wants an unknown one.
    static void Place (unsigned agent, uint32_t status = 0) {
        const float at[3] = { 0, 0, 0 };
        GmTestAgentSet(agent, at, 100, status);
    }
    // Asks the panel for its state through the result pointer. The start value of 0 reads the same
    // as a panel with no flags set.
    static uint32_t Flags (FrameId panel) {
        uint32_t flags = 0;
        FrameSendMessage(panel, AGENT_STATUS_MSG_GET_FLAGS, nullptr, &flags);
        return flags;
    }
    static uint32_t BarValue (FrameId panel, int32_t bar) {
        // The start value is no possible bar position, so a missing bar or an unanswered message
        // cannot pass for an empty bar's 0.
        uint32_t value = 0xdead;
        FrameSendMessage(FrameGetChild(panel, bar), CTL_PROGRESS_MSG_GET_CURR, nullptr, &value);
        return value;
    }
    // The agent id itself travels in the create parameter, as a number in a pointer's clothes;
    // nothing is pointed to. An id of 0 means a panel without an agent.
    static FrameId Panel (uint32_t style, unsigned agent) {
        return FrameCreate(UiGetRootFrame(), style, 60, GmAgentStatusProc, reinterpret_cast<void *>((uintptr_t)agent), nullptr);
    }
};

TEST_F(AgentWindows, ThePanelsChildrenFollowItsStyle) {
    In([] {
        // 0x92000 is bars only, energy and proportional; 0xa2000 has health in place of energy.
        // Bars only drops both the name and the dot, without needing the no-dot style.
        const struct {
            uint32_t style;
            std::vector<int32_t> children;
        } cases[] = {
            { 0, { AGENT_STATUS_CHILD_NAME, AGENT_STATUS_CHILD_DOT } },
            { AGENT_STATUS_STYLE_NO_DOT | AGENT_STATUS_STYLE_SHOW_HEALTH, { AGENT_STATUS_CHILD_NAME, AGENT_STATUS_CHILD_HEALTH } },
            { 0x92000, { AGENT_STATUS_CHILD_ENERGY } }, // the view's energy bar
            { AGENT_STATUS_STYLE_SHOW_ACTION | 0xa2000, { AGENT_STATUS_CHILD_ACTION, AGENT_STATUS_CHILD_HEALTH } },
        };
        for (const auto & c : cases) {
            const FrameId panel = Panel(c.style, 0);
            // Goes through every child id rather than just the expected ones, so a child too many
            // fails as well as a missing one.
            for (int32_t id = 0; id <= AGENT_STATUS_CHILD_DOT; ++id) {
                const bool wanted = std::find(c.children.begin(), c.children.end(), id) != c.children.end();
                EXPECT_EQ(FrameGetChild(panel, id) != 0, wanted) << std::hex << c.style << " child " << id;
            }
            FrameDestroy(panel);
        }
    });
}

TEST_F(AgentWindows, BarsOfAKnownCharacterAndOfNone) {
    In([] {
        const uint32_t style = AGENT_STATUS_STYLE_SHOW_ENERGY | AGENT_STATUS_STYLE_SHOW_HEALTH;
        // Without an agent: cleared bars, white name, no flags.
        const FrameId none = Panel(style, 0);
        EXPECT_EQ(BarValue(none, AGENT_STATUS_CHILD_HEALTH), 0u);
        EXPECT_EQ(BarValue(none, AGENT_STATUS_CHILD_ENERGY), 0u);
        EXPECT_EQ(Flags(none), 0u);
        FrameDestroy(none);

        Place(AGENT);
        // Energy becomes 0.25 * 2048 = 512 steps. Health has a raw fraction of 1, so the half
        // shown is not cut by it, and only the 0.8 cap of bit 0x20 lowers the bar.
        const CharStatInfo energy = { 0.25f, 30, 0, 0.25f, 0 };
        const CharStatInfo health = { 0.5f, 480, 0, 1, 0x20 };
        GmTestAgentSetStats(AGENT, energy, health);
        const FrameId panel = Panel(style, AGENT);
        EXPECT_EQ(BarValue(panel, AGENT_STATUS_CHILD_ENERGY), 512u);
        // Status bit 0x20 caps health at 0.8.
        EXPECT_EQ(BarValue(panel, AGENT_STATUS_CHILD_HEALTH), Round(0.5f * 0.8f * STEPS));
        // Inactive clears both.
        FrameSendMessage(panel, AGENT_STATUS_MSG_SET_ACTIVE, nullptr, nullptr);
        // The null argument of the message is the word 0, which means inactive. The bar empties
        // although the agent and its statistics are still there, and only the inactive flag is
        // set.
        EXPECT_EQ(BarValue(panel, AGENT_STATUS_CHILD_ENERGY), 0u);
        EXPECT_EQ(Flags(panel), AGENT_STATUS_FLAG_INACTIVE);
        FrameDestroy(panel);

        // An unknown agent with the assume-full style shows a full bar.
        const FrameId full = Panel(AGENT_STATUS_STYLE_SHOW_HEALTH | AGENT_STATUS_STYLE_ASSUME_FULL, 99);
        // Agent 99 was never placed. The style fills the bar of an agent the view knows nothing
        // about, where a panel without an agent shows 0 as checked above.
        EXPECT_EQ(BarValue(full, AGENT_STATUS_CHILD_HEALTH), AGENT_STATUS_BAR_STEPS);
        FrameDestroy(full);
    });
}

TEST_F(AgentWindows, DeathAbsenceAndSelectionFromTheAgentView) {
    In([] {
        Place(AGENT);
        GmTestAgentSetStats(AGENT, {}, { 1, 100, 0, 1, 0 });
        const FrameId panel = Panel(AGENT_STATUS_STYLE_SHOW_HEALTH | AGENT_STATUS_STYLE_GREY_ABSENT | AGENT_STATUS_STYLE_HIGHLIGHT, AGENT);
        EXPECT_EQ(Flags(panel), 0u);

        // The message holds the agent, the new bits and a mask of the bits that changed. Here bit
        // 0x10 is both set and changed, which makes the panel dead.
        AvMsgAgentEffectFlags died = { AGENT, 0x10, 0x10 };
        FrameBroadcast(UI_MSG_AGENT_EFFECT_FLAGS, &died, nullptr);
        EXPECT_EQ(Flags(panel), AGENT_STATUS_FLAG_DEAD);
        // Another agent's change, or one without the dead bit, is not ours.
        AvMsgAgentEffectFlags other = { AGENT + 1, 0, 0x10 };
        // Both messages carry 0 as new bits and would bring the agent back to life if the panel
        // skipped a check: the first if it ignored the agent id, the second if it ignored the
        // mask.
        FrameBroadcast(UI_MSG_AGENT_EFFECT_FLAGS, &other, nullptr);
        AvMsgAgentEffectFlags unrelated = { AGENT, 0, 0x2 };
        FrameBroadcast(UI_MSG_AGENT_EFFECT_FLAGS, &unrelated, nullptr);
        EXPECT_EQ(Flags(panel), AGENT_STATUS_FLAG_DEAD);

        FrameBroadcast(UI_MSG_AGENT_DESTROYED, reinterpret_cast<void *>((uintptr_t)AGENT), nullptr);
        // Absence adds to the dead flag and does not replace it, so the panel is still dead when
        // the next message clears only the absence.
        EXPECT_EQ(Flags(panel), AGENT_STATUS_FLAG_DEAD | AGENT_STATUS_FLAG_ABSENT);
        FrameBroadcast(0x10000007, reinterpret_cast<void *>((uintptr_t)AGENT), nullptr);
        EXPECT_EQ(Flags(panel), AGENT_STATUS_FLAG_DEAD);

        AvMsgSelected selected = { AGENT, 1, 0, 0, AGENT, 1 };
        FrameBroadcast(UI_MSG_AGENT_SELECTED, &selected, nullptr);
        EXPECT_EQ(Flags(panel), AGENT_STATUS_FLAG_DEAD | AGENT_STATUS_FLAG_SELECTED);
        // Only the manual field changes between the two broadcasts, which shows that the selected
        // flag follows the manual target and not the other fields.
        selected.manual = 0;
        FrameBroadcast(UI_MSG_AGENT_SELECTED, &selected, nullptr);
        EXPECT_EQ(Flags(panel), AGENT_STATUS_FLAG_DEAD);
        FrameDestroy(panel);

        // An agent the view does not know shows as absent from the start.
        const FrameId gone = Panel(AGENT_STATUS_STYLE_GREY_ABSENT, 77);
        EXPECT_EQ(Flags(gone), AGENT_STATUS_FLAG_ABSENT);
        FrameDestroy(gone);
    });
}

// A frame procedure is a plain function and can capture nothing, so the listener and the test
// share this list. It outlives a single test and has to be cleared before use.
std::vector<UiMsgGameSelect> & Selects () {
    static std::vector<UiMsgGameSelect> s_selects;
    return s_selects;
}

// Subscribes when it is created and then records each select request. It stores a copy, because
// the message belongs to the sender. The create message still goes on to the default procedure,
// while a recorded request ends here.
int32_t ListenerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSubscribe(hdr.frameId, UI_MSG_GAME_SELECT);
    else if (hdr.msgId == UI_MSG_GAME_SELECT && msg) {
        Selects().push_back(*static_cast<const UiMsgGameSelect *>(msg));
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

TEST_F(AgentWindows, AClickAsksTheViewToSelect) {
    Selects().clear();
    In([] {
        Place(AGENT);
        // The listener has to exist before the clicks, as it only sees broadcasts sent after it
        // has subscribed.
        FrameCreate(UiGetRootFrame(), 0, 61, ListenerProc, nullptr, nullptr);
        const FrameId panel = Panel(0x92000, AGENT);
        FrameMsgMouse down = { 0, 0, 1, 1, 1, 1, 0 };
        IFrameLookup(panel)->msg.Send(FRAME_MSG_MOUSE_DOWN, &down, nullptr);
        down.doubleClick = 1;
        // The same message is reused with one field changed: a double click of the primary button
        // 0 is the second request, and button 1 must then add none.
        IFrameLookup(panel)->msg.Send(FRAME_MSG_MOUSE_DOWN, &down, nullptr);
        // Only the primary button selects.
        down.button = 1;
        IFrameLookup(panel)->msg.Send(FRAME_MSG_MOUSE_DOWN, &down, nullptr);
    });
    // Stops the test before the list is indexed if a click went missing or the other button
    // selected too. The flags are 6 and 7 because 0x92000 holds the bars-only style.
    ASSERT_EQ(Selects().size(), 2u);
    EXPECT_EQ(Selects()[0].selectFlags, 6u);
    EXPECT_EQ(Selects()[0].id, AGENT);
    EXPECT_EQ(Selects()[1].selectFlags, 7u);
}

TEST_F(AgentWindows, TheTargetFrameShowsOnlyAManualTarget) {
    In([] {
        Place(AGENT);
        const FrameId frame = FrameCreate(UiGetRootFrame(), 0, 111, GmAgentSelectionProc, nullptr, L"Target");
        const FrameId panel = FrameGetChild(frame, AGENT_SELECTION_CHILD_PANEL);
        // ASSERT_TRUE leaves only the lambda, not the whole test, but that is enough to skip the
        // lines that use the panel.
        ASSERT_TRUE(panel);
        EXPECT_FALSE(FrameIsShown(panel));
        AvMsgSelected selected = {};
        // Only an automatic target: still hidden.
        GmTestSetAutoTarget(AGENT);
        // The view's own state and the message are set to match, as they would be after a real
        // change of target. The manual field stays 0, which has to keep the frame hidden.
        selected.current = AGENT;
        FrameBroadcast(UI_MSG_AGENT_SELECTED, &selected, nullptr);
        EXPECT_FALSE(FrameIsShown(panel));
        // A manual target shows the panel, the backdrop and the button.
        AvSetTarget(AGENT);
        selected.manual = AGENT;
        FrameBroadcast(UI_MSG_AGENT_SELECTED, &selected, nullptr);
        for (int32_t id : { AGENT_SELECTION_CHILD_PANEL, AGENT_SELECTION_CHILD_BACKDROP, AGENT_SELECTION_CHILD_CLEAR })
            EXPECT_TRUE(FrameIsShown(FrameGetChild(frame, id))) << id;
        // The inner panel hears the same broadcast as the frame and marks its own agent as
        // selected.
        EXPECT_TRUE(Flags(panel) & AGENT_STATUS_FLAG_SELECTED);
        // The clear button drops the manual target.
        FrameNotifyParent(FrameGetChild(frame, AGENT_SELECTION_CHILD_CLEAR), 6, 0, nullptr);
        // The button changes the view's state; hiding the frame is then a matter of the selection
        // broadcast, which the test sends by hand below.
        EXPECT_EQ(AvGetManualTarget(), 0u);
        selected.manual = 0;
        FrameBroadcast(UI_MSG_AGENT_SELECTED, &selected, nullptr);
        EXPECT_FALSE(FrameIsShown(panel));
        FrameDestroy(frame);
    });
}

TEST_F(AgentWindows, TheStatusDotShowsTheStatusBits) {
    In([] {
        // Child n shows entry n - 1 of AGENT_STATUS_DOT_BITS, so 0x2 is child 2 and 0x8000 is
        // child 4.
        Place(AGENT, 0x2 | 0x8000);
        const FrameId dot = FrameCreate(UiGetRootFrame(), 0x100, 62, GmAgentStatusDotProc, reinterpret_cast<void *>((uintptr_t)AGENT), nullptr);
        // Lists the ids of the visible children in rising order. It starts at 0 and so includes
        // the combo icon, which means an empty list proves that one hidden too.
        auto shown = [&] {
            std::vector<int32_t> ids;
            for (int32_t id = 0; id <= (int32_t)AGENT_STATUS_DOT_ICONS; ++id)
                if (FrameGetChild(dot, id) && FrameIsShown(FrameGetChild(dot, id)))
                    ids.push_back(id);
            return ids;
        };
        EXPECT_EQ(shown(), (std::vector<int32_t>{ 2, 4 }));
        // The mask covers all four bits, 0x8882, but only 0x80 and 0x800 are set in the new value.
        // Bits in the mask and not in the value are cleared, so icons 2 and 4 go as 1 and 3 come.
        AvMsgAgentEffectFlags change = { AGENT, 0x80 | 0x800, 0x80 | 0x800 | 0x2 | 0x8000 };
        FrameBroadcast(UI_MSG_AGENT_EFFECT_FLAGS, &change, nullptr);
        EXPECT_EQ(shown(), (std::vector<int32_t>{ 1, 3 }));
        // A change outside the dots' bits leaves them.
        AvMsgAgentEffectFlags dead = { AGENT, 0x10, 0x10 };
        FrameBroadcast(UI_MSG_AGENT_EFFECT_FLAGS, &dead, nullptr);
        EXPECT_EQ(shown(), (std::vector<int32_t>{ 1, 3 }));
        MathVec2 size = {};
        FrameMeasure(&size, dot, { 100, 40 });
        EXPECT_FLOAT_EQ(size.x, 32);
        EXPECT_FLOAT_EQ(size.y, 16);
        // An agent that left the view hides every icon.
        GmTestAgentRemove(AGENT);
        // Removing the agent from the double is not followed by a broadcast here. Sending the same
        // agent id again makes the dot read the view once more and find nothing.
        FrameSendMessage(dot, AGENT_STATUS_DOT_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)AGENT), nullptr);
        EXPECT_TRUE(shown().empty());
        FrameDestroy(dot);
    });
}

TEST_F(AgentWindows, TheComboIconFollowsItsAgentsStateAndIgnoresUnknownOnes) {
    In([] {
        Place(AGENT, 0);
        GmTestAgentSetKind(AGENT, 219, 1, false);
        GmTestAgentSetComboState(AGENT, 2);
        const FrameId dot = FrameCreate(UiGetRootFrame(), 0x100, 62, GmAgentStatusDotProc, reinterpret_cast<void *>((uintptr_t)AGENT), nullptr);
        const FrameId combo = FrameGetChild(dot, AGENT_STATUS_DOT_CHILD_COMBO);
        ASSERT_TRUE(combo);
        auto index = [&] {
            // Starts at -1, so an unanswered message is not mistaken for the first image.
            int32_t i = -1;
            FrameSendMessage(combo, CTL_IMAGELIST_MSG_GET_INDEX, nullptr, &i);
            return i;
        };
        EXPECT_TRUE(FrameIsShown(combo));
        // State n shows image n - 1, so state 2 shows index 1. The state was set before the dot
        // was created, which shows that it is read at creation and not only from broadcasts.
        EXPECT_EQ(index(), 1);
        struct Case {
            uint32_t agent, state;
            bool shown;
            int32_t index;
        };
        // The rows run in order on one dot and build on each other. Ignored states keep image 2
        // from the row before, so moving a row changes what its neighbours prove. State 0 hides
        // the icon.
        const Case cases[] = {
            { AGENT, 3, true, 2 },
            { AGENT, 3, true, 2 }, // a repeat
            { AGENT, AV_COMBO_STATES, true, 2 }, // unknown: ignored
            { AGENT, 0xffffffff, true, 2 },
            { AGENT, 1, true, 0 },
            { AGENT, 0, false, 0 },
            { AGENT, 1, true, 0 },
            { AGENT + 1, 2, false, 0 }, // another agent's state hides it
        };
        for (const Case & c : cases) {
            const AvMsgComboState m = { c.agent, c.state };
            FrameBroadcast(UI_MSG_AGENT_COMBO_STATE, const_cast<AvMsgComboState *>(&m), nullptr);
            EXPECT_EQ(FrameIsShown(combo), c.shown) << c.agent << " " << c.state;
            // A hidden icon may keep an old image, so the index is compared only while it is
            // shown.
            if (c.shown) {
                EXPECT_EQ(index(), c.index) << c.state;
            }
        }
        FrameDestroy(dot);
    });
}

// The character client's combo states, as the server sends them, reach
// the dot through its broadcast; a repeat broadcasts nothing.
TEST_F(AgentWindows, TheCharacterClientsComboStateReachesTheIcon) {
    In([] {
        // The character client's states are kept outside the frames. They are cleared at both
        // ends, so that neither an earlier test nor this one leaves a state behind.
        CharCliComboStatesRemoveAll();
        Place(AGENT, 0);
        GmTestAgentSetKind(AGENT, 219, 1, false);
        const FrameId dot = FrameCreate(UiGetRootFrame(), 0x100, 62, GmAgentStatusDotProc, reinterpret_cast<void *>((uintptr_t)AGENT), nullptr);
        const FrameId combo = FrameGetChild(dot, AGENT_STATUS_DOT_CHILD_COMBO);
        ASSERT_TRUE(combo);
        EXPECT_FALSE(FrameIsShown(combo));
        // The test broadcasts nothing itself; the icon can only appear if the client does. State 3
        // gives image 2, as in the test above.
        ASSERT_TRUE(CharCliAgentSetComboState(AGENT, 3));
        EXPECT_TRUE(FrameIsShown(combo));
        int32_t index = -1;
        FrameSendMessage(combo, CTL_IMAGELIST_MSG_GET_INDEX, nullptr, &index);
        EXPECT_EQ(index, 2);
        // Hidden by hand: a repeat of the state does not show it again.
        FrameShow(combo, 0);
        // A repeat still returns true, so the return value does not tell whether anything changed;
        // the icon staying hidden does.
        ASSERT_TRUE(CharCliAgentSetComboState(AGENT, 3));
        EXPECT_FALSE(FrameIsShown(combo));
        ASSERT_TRUE(CharCliAgentSetComboState(AGENT, 1));
        EXPECT_TRUE(FrameIsShown(combo));
        ASSERT_TRUE(CharCliAgentSetComboState(AGENT, 0));
        EXPECT_FALSE(FrameIsShown(combo));
        FrameDestroy(dot);
        CharCliComboStatesRemoveAll();
    });
}

// Reads back the coded text a label was given, which can be compared without fonts or translated
// strings. An empty array gives an empty string and its pointer is not used.
std::wstring CodedOf (FrameId text) {
    TArray<wchar_t> coded;
    CtlTextMlGetCodedText(text, &coded);
    return coded.Count() ? std::wstring(coded.Ptr()) : std::wstring();
}

TEST_F(AgentWindows, TheNameControlShowsNameAndProfessions) {
    In([] {
        Place(AGENT);
        // Level 12 and primary profession 1 with no secondary, which give the one-profession
        // format with a level in the expected text below.
        GmTestAgentSetLook(AGENT, 0, 0, 12, 1, 0);
        const std::wstring name = TextEncodeFormat(8, 7, L"Hero", 0);
        ASSERT_TRUE(CharCliAgentSetName(AGENT, name.c_str()));
        const FrameId control = FrameCreate(UiGetRootFrame(), 0, 63, GmAgentNameProc, nullptr, nullptr);
        FrameSendMessage(control, AGENT_NAME_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)AGENT), nullptr);
        EXPECT_EQ(CodedOf(FrameGetChild(control, AGENT_NAME_CHILD_NAME)), name);
        TArray<wchar_t> buffer(32);
        const std::wstring warrior = TextEncodeTo(&buffer, 2041);
        EXPECT_EQ(CodedOf(FrameGetChild(control, AGENT_NAME_CHILD_PROFESSION)), std::wstring(TextEncodeFormat(825, 10, warrior.c_str(), 1, 12u, 0)));
        // A level change is followed.
        GmTestAgentSetLook(AGENT, 0, 0, 13, 1, 0);
        // The double and the message both say 13, so the check holds whether the control takes the
        // level from the message or reads the agent again.
        AvMsgAgentLevel level = { AGENT, 13 };
        FrameBroadcast(UI_MSG_AGENT_LEVEL, &level, nullptr);
        EXPECT_EQ(CodedOf(FrameGetChild(control, AGENT_NAME_CHILD_PROFESSION)), std::wstring(TextEncodeFormat(825, 10, warrior.c_str(), 1, 13u, 0)));
        // A name that is no coded text is refused and leaves the shown one.
        const wchar_t bad[] = { 0x8001, 0 };
        FrameSendMessage(control, AGENT_NAME_MSG_SET_NAME, const_cast<wchar_t *>(bad), nullptr);
        EXPECT_EQ(CodedOf(FrameGetChild(control, AGENT_NAME_CHILD_NAME)), name);
        FrameDestroy(control);

        // Without a name child only the profession line shows.
        const FrameId line = FrameCreate(UiGetRootFrame(), AGENT_NAME_STYLE_NO_NAME, 64, GmAgentNameProc, nullptr, nullptr);
        EXPECT_FALSE(FrameGetChild(line, AGENT_NAME_CHILD_NAME));
        EXPECT_TRUE(FrameGetChild(line, AGENT_NAME_CHILD_PROFESSION));
        FrameDestroy(line);
        // Names are kept by the character client and not by the agent double, so the fixture's
        // clearing does not remove them.
        CharCliAgentRemoveAll();
    });
}

// The texts of a name control measured at fixed widths (the test's
// interface draws no font): the name 60 wide, the profession line 40.
int32_t FixedTextProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Takes over only the measuring and leaves everything else to the default. The child id tells
    // the two texts apart, and a message without a place for the size is still answered.
    if (hdr.msgId == FRAME_MSG_MEASURE && msg) {
        const auto * m = static_cast<const FrameMsgMeasure *>(msg);
        if (m->size)
            *m->size = { FrameGetChildId(hdr.frameId) == AGENT_NAME_CHILD_NAME ? 60.0f : 40.0f, 14.0f };
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// Has to run after the name control is created, since it adds the class to children that must
// already exist. The label inside a status panel has the same two children, so it works there too.
void FixTexts (FrameId nameControl) {
    for (int32_t id : { AGENT_NAME_CHILD_NAME, AGENT_NAME_CHILD_PROFESSION })
        FrameAddClass(FrameGetChild(nameControl, id), FixedTextProc, 0);
}

// A name too long for its row: the name stays whole and the profession
// line goes (measured still); given the room again, it comes back. In a
// status bar (a party row) the label keeps inside the bar.
TEST_F(AgentWindows, ANarrowNameKeepsTheNameWhole) {
    In([] {
        Place(AGENT);
        GmTestAgentSetLook(AGENT, 0, 0, 12, 1, 0);
        const std::wstring name = TextEncodeFormat(8, 7, L"Aria Windmere", 0);
        ASSERT_TRUE(CharCliAgentSetName(AGENT, name.c_str()));
        const FrameId control = FrameCreate(UiGetRootFrame(), 0, 63, GmAgentNameProc, nullptr, nullptr);
        FrameSendMessage(control, AGENT_NAME_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)AGENT), nullptr);
        FixTexts(control);
        const FrameId nameChild = FrameGetChild(control, AGENT_NAME_CHILD_NAME);
        const FrameId lineChild = FrameGetChild(control, AGENT_NAME_CHILD_PROFESSION);
        MathVec2 whole = {};
        FrameMeasure(&whole, control, { 0, 0 });
        // Everything below depends on this sum: 70 has room for the name alone, 110 for both. If
        // the gap changed, the widths would no longer test what they are meant to.
        ASSERT_EQ(whole.x, 106.0f); // 40 + the gap of 6 + 60
        // The narrow width comes first, so the second round also shows that a hidden profession
        // line returns.
        for (const float width : { 70.0f, 110.0f }) {
            const bool both = width >= whole.x;
            SCOPED_TRACE(both ? "room for both" : "room for the name");
            FrameSetRect(control, { 0, 0 }, { width, 16 });
            IFrameLayoutPass();
            IFrameLayoutPass();
            EXPECT_EQ(FrameIsShown(lineChild) != 0, both);
            MathVec2 pos = {}, size = {};
            FrameGetRects(nameChild, &pos, &size, nullptr, nullptr);
            EXPECT_LE(pos.x + size.x, width);
            EXPECT_EQ(size.x, 60.0f);
            MathVec2 measured = {};
            // The wanted width stays 106 while the line is hidden. Were it to shrink to the name's
            // 60, a parent that goes by this size would never give back the room the line needs.
            FrameMeasure(&measured, control, { 0, 0 });
            EXPECT_EQ(measured.x, whole.x);
        }
        FrameDestroy(control);

        const FrameId bar = FrameCreate(UiGetRootFrame(), AGENT_STATUS_STYLE_NO_DOT | AGENT_STATUS_STYLE_ASSUME_FULL, 66, GmAgentStatusProc, reinterpret_cast<void *>((uintptr_t)AGENT), nullptr);
        const FrameId label = FrameGetChild(bar, AGENT_STATUS_CHILD_NAME);
        ASSERT_TRUE(label);
        FixTexts(label);
        FrameSetRect(bar, { 0, 0 }, { 80, 20 });
        IFrameLayoutPass();
        IFrameLayoutPass();
        MathVec2 pos = {}, size = {};
        FrameGetRects(label, &pos, &size, nullptr, nullptr);
        // The bar is 80 wide and the label wants 106, so the label has to give up its profession
        // line rather than reach past the bar's edge.
        EXPECT_LE(pos.x + size.x, 80.0f);
        EXPECT_FALSE(FrameIsShown(FrameGetChild(label, AGENT_NAME_CHILD_PROFESSION)));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(label, AGENT_NAME_CHILD_NAME)));
        FrameDestroy(bar);
        CharCliAgentRemoveAll();
    });
}

// A party row's leader line: the player's name and professions.
TEST_F(AgentWindows, TheNameProfessionLineShowsAPlayer) {
    In([] {
        constexpr unsigned PLAYER = 31;
        Place(AGENT);
        GmTestAgentSetLook(AGENT, 0, 0, 12, 1, 0);
        // Ties player 31 to agent 41. The name comes from the player record, while the professions
        // and level come from the look of the agent.
        ASSERT_TRUE(CharCliPlayerAdd(PLAYER, AGENT, L"Leader"));
        const FrameId line = FrameCreate(UiGetRootFrame(), AGENT_NAME_STYLE_PROFESSION, 65, GmNameProfessionProc, nullptr, L"NameProf");
        // The line is a class over the agent name control, so the same child ids and messages work
        // on it.
        EXPECT_TRUE(FrameHasClass(line, GmAgentNameProc));
        FrameSendMessage(line, GM_NAME_PROFESSION_MSG_SET_PLAYER, reinterpret_cast<void *>((uintptr_t)PLAYER), nullptr);
        EXPECT_EQ(CodedOf(FrameGetChild(line, AGENT_NAME_CHILD_NAME)), std::wstring(TextEncodeFormat(8, TEXT_PARAM_LITERAL_FIRST, L"Leader", 0)));
        TArray<wchar_t> buffer(32);
        const std::wstring warrior = TextEncodeTo(&buffer, 2041);
        EXPECT_EQ(CodedOf(FrameGetChild(line, AGENT_NAME_CHILD_PROFESSION)), std::wstring(TextEncodeFormat(825, 10, warrior.c_str(), 1, 12u, 0)));
        FrameDestroy(line);
        CharCliPlayerRemoveRecord(PLAYER);
        CharCliAgentRemoveAll();
    });
}

} // namespace

namespace {

TEST(PosseRoster, DollSizeByWidth) {
    // Eight dolls in 300 are 37.5 wide each and 1.5 times as high, 56.25. In 500 they would be
    // 62.5, so the limit of 45 applies: 8 * 45 = 360 wide and 67.5 high. No dolls give an empty
    // size, not a division by zero.
    const struct {
        float width;
        unsigned dolls;
        float w, h;
    } cases[] = {
        { 300, 8, 300, 56.25f },
        { 500, 8, 360, 67.5f },
        { 500, 10, 450, 67.5f },
        { 100, 0, 0, 0 },
    };
    for (const auto & c : cases) {
        const MathVec2 size = GmPosseRosterMeasure(c.width, c.dolls);
        EXPECT_FLOAT_EQ(size.x, c.w) << c.width << " " << c.dolls;
        EXPECT_FLOAT_EQ(size.y, c.h) << c.width << " " << c.dolls;
    }
}

// Holds the roster frame and the agent of each selection notice. Like the list of select requests
// it lasts beyond a test, so SetUp clears it.
std::vector<std::pair<FrameId, uint32_t>> & RosterNotes () {
    static std::vector<std::pair<FrameId, uint32_t>> s_notes;
    return s_notes;
}

// Listens in on the notices of its children. It records the selection ones and passes every
// message on, so the parent otherwise acts like a plain frame.
int32_t RosterParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && msg) {
        const FrameNotify & n = *static_cast<const FrameNotify *>(msg);
        if (n.notifyId == POSSE_NOTIFY_SELECTED)
            RosterNotes().push_back({ n.frameId, n.value });
    }
    return FrameDefProc(hdr, msg, result);
}

// Adds an own player with a controlled character to the agent tests, which a roster needs to find
// its first doll and to tell own heroes from those of others.
class PosseRosters : public AgentWindows {
protected:
    static constexpr unsigned OWN = 20;
    static constexpr unsigned PLAYER = 3;
    void SetUp () override {
        AgentWindows::SetUp();
        RosterNotes().clear();
        In([] {
            // The three settings belong together: the record ties player 3 to agent 20, the
            // mission context makes player 3 the own one, and agent 20 becomes the controlled
            // character.
            ASSERT_TRUE(CharCliPlayerAdd(PLAYER, OWN, L"Own"));
            MissionCliContext()->playerId = PLAYER;
            CharCliAgentSetControlled(OWN);
        });
    }
    void TearDown () override {
        In([] {
            // Undoes the client and mission state before the base class takes down the interface,
            // so that no own player is left for the next test.
            CharCliAgentSetControlled(0);
            CharCliReset();
            MissionCliContext()->playerId = 0;
        });
        AgentWindows::TearDown();
    }
    static FrameId Roster (FrameId parent) { return FrameCreate(parent, 0, 80, GmPosseRosterProc, nullptr, nullptr); }
    // The answer comes back through the message argument and not through the result, unlike the
    // flags of a status panel.
    static unsigned Selected (FrameId roster) {
        uint32_t agent = 0;
        FrameSendMessage(roster, POSSE_MSG_GET_SELECTED, &agent, nullptr);
        return agent;
    }
    // Builds the message by hand: its second word points to the hero. That hero is on the stack,
    // so it is valid only during the broadcast.
    static void AddHero (unsigned agent, unsigned owner = PLAYER) {
        PartyHero hero = { agent, owner, 1, 0, 0, 0 };
        uintptr_t record[2] = { 0, reinterpret_cast<uintptr_t>(&hero) };
        FrameBroadcast(UI_MSG_PARTY_MEMBER_ADDED, record, nullptr);
    }
    // A removal carries the agent and its owner directly as words, where the added message has a
    // pointer to a record.
    static void RemoveHero (unsigned agent, unsigned owner = PLAYER) {
        uintptr_t record[4] = { 0, agent, owner, 1 };
        FrameBroadcast(UI_MSG_PARTY_HERO_REMOVED, record, nullptr);
    }
    // Counts dolls and placeholders alike by walking the child list, so padding that is short or
    // too long shows up whatever the child ids are.
    static unsigned Children (FrameId roster) {
        unsigned n = 0;
        for (FrameId c = FrameGetRelative(roster, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(roster, FRAME_REL_NEXT_CHILD, c))
            ++n;
        return n;
    }
};

TEST_F(PosseRosters, DollsPlaceholdersAndOneSelection) {
    In([] {
        const FrameId parent = FrameCreate(UiGetRootFrame(), 0, 81, RosterParentProc, nullptr, nullptr);
        const FrameId a = Roster(parent);
        EXPECT_TRUE(FrameGetChild(a, POSSE_CHILD_DOLL_FIRST + OWN));
        // One doll for the own character and seven placeholders.
        EXPECT_EQ(Children(a), POSSE_DOLLS);
        EXPECT_EQ(Selected(a), OWN);
        AddHero(31);
        AddHero(32);
        // Another player's hero, and a repeated one, add nothing.
        AddHero(33, PLAYER + 1);
        AddHero(31);
        // Three dolls are left after the refused ones, so five placeholders fill the row. Each new
        // doll takes the place of a placeholder and the total stays at eight.
        EXPECT_EQ(Children(a), POSSE_DOLLS);
        EXPECT_TRUE(FrameGetChild(a, POSSE_CHILD_DOLL_FIRST + 32));
        EXPECT_FALSE(FrameGetChild(a, POSSE_CHILD_DOLL_FIRST + 33));
        EXPECT_FALSE(FrameGetChild(a, 5)); // placeholders 0 .. 4 remain
        EXPECT_TRUE(FrameGetChild(a, 4));
        MathVec2 size = {};
        // Eight children in a width of 300 give the same 56.25 as the measure test; the 200
        // offered as height is not used up.
        FrameMeasure(&size, a, { 300, 200 });
        EXPECT_FLOAT_EQ(size.x, 300);
        EXPECT_FLOAT_EQ(size.y, 56.25f);

        // A second roster shares the selection.
        const FrameId b = Roster(parent);
        // The message goes to the first roster only, yet the second has to report the new
        // selection as well.
        FrameSendMessage(a, POSSE_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)32), nullptr);
        EXPECT_EQ(Selected(a), 32u);
        EXPECT_EQ(Selected(b), 32u);
        // Removing the selected hero selects the controlled character.
        RosterNotes().clear();
        RemoveHero(32);
        EXPECT_EQ(Selected(a), OWN);
        EXPECT_EQ(Selected(b), OWN);
        ASSERT_FALSE(RosterNotes().empty());
        // The fallback to the controlled character is told to the parent like a selection made by
        // message, so an owner that follows the notices does not keep the removed hero.
        EXPECT_EQ(RosterNotes()[0].second, OWN);
        // A removal naming no doll changes nothing.
        RemoveHero(77);
        EXPECT_EQ(Children(a), POSSE_DOLLS);
        FrameDestroy(parent);
    });
}

} // namespace
