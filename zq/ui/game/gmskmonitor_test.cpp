// The skill monitor and warm-up bar on the activation broadcasts, the
// damage monitor's rows, and the bundle button.
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/uitest.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avcharview.h"
#include "zq/agentview/avselect.h"
#include "zq/char/cli/charagent.h"
#include "zq/const/const.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/ui.h"

#include <vector>

namespace {

// Fixture for the monitors. A test makes one frame with Make, feeds it broadcasts through Started
// and Event, and reads the outcome from child ids, opacity and enabled state. The target, the
// agents and the controlled character live outside the fixture, so SetUp fills them and TearDown
// has to clear them.
class Monitors : public uitest::RootInterface {
protected:
    // Agent ids are also used as child id offsets in AgentMonitor, so the three must differ.
    static constexpr unsigned ME = 10, FOE = 30, FOE2 = 31;
    FrameId m_frame = 0;
    void SetUp () override {
        uitest::RootInterface::SetUp();
        In([] {
            const float p[3] = { 0, 0, 0 };
            for (unsigned a : { ME, FOE, FOE2 })
                GmTestAgentSet(a, p, 100);
            CharCliAgentSetControlled(ME);
        });
    }
    void TearDown () override {
        In([&] {
            // The frame goes first, so it is no longer there to react while the target and agents
            // are cleared. A test that never called Make leaves the id 0.
            if (m_frame)
                FrameDestroy(m_frame);
            AvSetTarget(0);
            GmTestAgentClear();
            CharCliAgentSetHeldItem(ME, 0);
            CharCliAgentRemoveAll();
            CharCliAgentSetControlled(0);
        });
        uitest::RootInterface::TearDown();
    }
    // Meant for one call per test: m_frame holds a single id, and TearDown destroys only that one.
    // The layout pass applies the size before the first broadcast, which the damage tests need
    // because the height decides how many rows fit.
    void Make (FrameProc proc, MathVec2 size) {
        In([&] {
            m_frame = FrameCreate(UiGetRootFrame(), 0, 396, proc, nullptr, nullptr);
            FrameSetRect(m_frame, { 0, 0 }, size);
            IFrameLayoutPass();
        });
    }
    static void Started (unsigned agent, uint32_t skill, float seconds) {
        UiMsgSkillActivation m = { agent, skill, seconds };
        FrameBroadcast(UI_MSG_SKILL_ACTIVATION_STARTED, &m, nullptr);
    }
    // Sends the two-word payload, agent first and then skill, shared by the instant-use and
    // activation-done messages.
    static void Event (uint32_t msgId, unsigned agent, uint32_t skill) {
        uint32_t w[2] = { agent, skill };
        FrameBroadcast(msgId, w, nullptr);
    }
    // A monitor's child id is the range's first id plus the agent id, so FOE is found at
    // CHILD_MONITOR_FIRST + 30. The result is 0 while the agent has no monitor.
    FrameId AgentMonitor (unsigned agent) const { return FrameGetChild(m_frame, CHILD_MONITOR_FIRST + (int32_t)agent); }
    // Lists the child ids in sibling order. Tests compare whole vectors, so a changed order fails
    // them as well as a changed id.
    static std::vector<int32_t> Children (FrameId frame) {
        std::vector<int32_t> ids;
        for (FrameId c = FrameGetRelative(frame, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(frame, FRAME_REL_NEXT_CHILD, c))
            ids.push_back(FrameGetChildId(c));
        return ids;
    }
};

TEST_F(Monitors, ActivationsOfTheTarget) {
    In([] { AvSetTarget(FOE); });
    Make(GmSkillMonitorProc, { 60, 60 });
    In([&] {
        Started(FOE, 5, 2);
        // The icon of skill 5 is still showing, so this one takes the next warm-up id instead of
        // replacing it.
        Started(FOE, 6, 1);
        const FrameId monitor = AgentMonitor(FOE);
        ASSERT_NE(monitor, 0u);
        EXPECT_FLOAT_EQ(FrameGetOpacity(monitor), 1);
        EXPECT_EQ(Children(monitor), (std::vector<int32_t>{ CHILD_WARMUP_FIRST, CHILD_WARMUP_FIRST + 1 }));
        Event(UI_MSG_SKILL_INSTANT_USED, FOE, 7);
        Event(UI_MSG_SKILL_INSTANT_USED, FOE, 8);
        // Instant skills count in their own id range: 7 took the first id and 8 the second,
        // whatever the warm-up icons hold.
        EXPECT_NE(FrameGetChild(monitor, CHILD_FAST_BOOST_FIRST + 1), 0u);
        // Another agent gets a monitor of its own, hidden.
        Started(FOE2, 5, 2);
        ASSERT_NE(AgentMonitor(FOE2), 0u);
        EXPECT_FLOAT_EQ(FrameGetOpacity(AgentMonitor(FOE2)), 0);
        // The help guide hears of the target's skills only.
        EXPECT_EQ(HelpGuideGetSkill(0), 8u);
        // Bad server data makes nothing.
        Started(0, 5, 2);
        Started(0xffffff, 5, 2);
        // SKILLS is the first id past the table, and 0 on the next line is no skill either. FOE
        // already has a monitor, so the skill id alone must stop these two.
        Started(FOE, SKILLS, 2);
        Event(UI_MSG_SKILL_INSTANT_USED, FOE, 0);
        // Still the monitors of FOE and FOE2 only, and in FOE's two warm-up and two instant icons.
        EXPECT_EQ(Children(m_frame).size(), 2u);
        EXPECT_EQ(Children(monitor).size(), 4u);
        // A destroyed agent's monitor goes.
        FrameBroadcast(UI_MSG_AGENT_DESTROYED, reinterpret_cast<void *>((uintptr_t)FOE2), nullptr);
        // The destroy message carries the agent id in the pointer value itself, not in memory it
        // points to.
        EXPECT_EQ(AgentMonitor(FOE2), 0u);
    });
}

TEST_F(Monitors, AFinishWithoutItsStartChangesNoIcon) {
    Make(GmSkillMonitorProc, { 60, 60 });
    In([&] {
        Event(UI_MSG_SKILL_INSTANT_USED, FOE, 7); // the monitor exists now
        const FrameId monitor = AgentMonitor(FOE);
        ASSERT_NE(monitor, 0u);
        // The target is set only after the monitor exists, so the monitor was made for an agent
        // that was not targeted.
        AvSetTarget(FOE);
        // Skill 9 never started. The help guide still records it, but no icon is added and the one
        // of skill 7 stays.
        Event(UI_MSG_SKILL_ACTIVATION_DONE, FOE, 9);
        EXPECT_EQ(Children(monitor), (std::vector<int32_t>{ CHILD_FAST_BOOST_FIRST }));
        EXPECT_EQ(HelpGuideGetSkill(0), 9u);
        Started(FOE, 5, 2);
        EXPECT_NE(FrameGetChild(monitor, CHILD_WARMUP_FIRST), 0u); // the id did not move
    });
}

// Icon ids run up to their range's last id and start again at its first;
// the range's end is never taken.
TEST_F(Monitors, IconIdsWrapInsideTheirRanges) {
    In([] { AvSetTarget(FOE); });
    Make(GmSkillMonitorProc, { 60, 60 });
    In([&] {
        Event(UI_MSG_SKILL_INSTANT_USED, FOE, 7);
        const FrameId monitor = AgentMonitor(FOE);
        ASSERT_NE(monitor, 0u);
        // The instant skill served only to bring the monitor into being. Its icon is removed so
        // that the ids checked below start from an empty monitor.
        FrameDestroyChildren(monitor);
        const int32_t last[2] = { CHILD_WARMUP_TERM - 1, CHILD_FAST_BOOST_TERM - 1 };
        // The payload is the warm-up id, then the instant id. This monitor uses each value as the
        // next id to give out: the first icon gets TERM - 1 and the second wraps to FIRST.
        FrameSendMessage(monitor, GM_SKILL_MONITOR_MSG_SET_IDS, const_cast<int32_t *>(last), nullptr);
        Started(FOE, 5, 2);
        Started(FOE, 6, 2); // the first still shows: the next id
        Event(UI_MSG_SKILL_INSTANT_USED, FOE, 7);
        Event(UI_MSG_SKILL_INSTANT_USED, FOE, 8);
        EXPECT_EQ(Children(monitor), (std::vector<int32_t>{ CHILD_WARMUP_TERM - 1, CHILD_WARMUP_FIRST, CHILD_FAST_BOOST_TERM - 1, CHILD_FAST_BOOST_FIRST }));
    });
    FrameId warmup = 0;
    In([&] {
        warmup = FrameCreate(UiGetRootFrame(), 0, 397, GmSkillWarmupProc, nullptr, nullptr);
        // The warm-up bar counts on from the value given: TERM - 2 makes the first icon TERM - 1.
        // After the finish the next icon is FIRST + 1, so FIRST is passed over, and the finished
        // icon is still a child.
        const int32_t before[2] = { CHILD_FAST_BOOST_TERM - 2, 0 };
        FrameSendMessage(warmup, GM_SKILL_MONITOR_MSG_SET_IDS, const_cast<int32_t *>(before), nullptr);
        Started(ME, 5, 2);
        Event(UI_MSG_SKILL_ACTIVATION_DONE, ME, 5);
        Started(ME, 6, 2);
        EXPECT_EQ(Children(warmup), (std::vector<int32_t>{ CHILD_FAST_BOOST_TERM - 1, CHILD_FAST_BOOST_FIRST + 1 }));
        // TearDown knows only m_frame, so this second frame is destroyed here.
        FrameDestroy(warmup);
    });
}

TEST_F(Monitors, WarmupShowsLongActivationsOfTheCharacter) {
    Make(GmSkillWarmupProc, { 500, 100 });
    In([&] {
        Started(ME, 5, 1.4f);
        EXPECT_TRUE(Children(m_frame).empty());
        Event(UI_MSG_SKILL_ACTIVATION_DONE, ME, 5); // fades whatever holds the id
        Started(FOE, 5, 3); // another agent's
        EXPECT_TRUE(Children(m_frame).empty());
        // The limit is inclusive: 1.5 seconds shows an icon where 1.4 did not.
        Started(ME, 5, 1.5f);
        EXPECT_EQ(Children(m_frame).size(), 1u);
        struct Case {
            float w, h;
            MathVec2 size;
        };
        // The width is kept in each case. The height is 40 in the wide frame, drops to 20 at width
        // 100, and gives way to the 30 available in the last case.
        const Case cases[] = { { 500, 100, { 500, 40 } }, { 100, 100, { 100, 20 } }, { 500, 30, { 500, 30 } } };
        for (const Case & c : cases) {
            MathVec2 size;
            FrameMeasure(&size, m_frame, { c.w, c.h });
            EXPECT_FLOAT_EQ(size.x, c.size.x);
            EXPECT_FLOAT_EQ(size.y, c.size.y) << c.w << " x " << c.h;
        }
    });
}

TEST_F(Monitors, DamageRowsCountAndAreReused) {
    Make(GmDmgMonitorProc, { 300, 2 * 40 + 10 }); // room for two rows of 40
    In([&] {
        auto hit = [] (uint32_t amount, uint32_t skill) {
            GmDamageRecord d = { amount, skill };
            FrameBroadcast(UI_MSG_AGENT_DAMAGED, &d, nullptr);
        };
        const FrameId list = FrameGetChild(m_frame, GM_DMG_MONITOR_CHILD_LIST);
        hit(10, 5);
        hit(20, 5);
        hit(5, 5);
        std::vector<int32_t> rows = Children(list);
        ASSERT_EQ(rows.size(), 1u);
        // This id is kept to the end of the test, so the later checks prove that the same row
        // frame was reused, not replaced by a new one.
        const FrameId row = FrameGetChild(list, rows[0]);
        GmDamageRecord got = {};
        FrameSendMessage(row, GM_DMG_ROW_MSG_GET_DAMAGE, nullptr, &got);
        // 10 + 20 + 5 gathered in one row; the label below carries the three hits.
        EXPECT_EQ(got.amount, 35u);
        EXPECT_EQ(got.skillId, 5u);
        TArray<wchar_t> coded;
        CtlTextGetCodedText(FrameGetChild(row, GM_DMG_ROW_CHILD_COUNT), &coded);
        EXPECT_EQ(std::wstring(coded.Ptr()), std::wstring(TextEncodeFormat(GM_DMG_TEXT_HITS, 1, 3, 0)));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(row, GM_DMG_ROW_CHILD_COUNT)));
        for (const int32_t child : { GM_DMG_ROW_CHILD_NAME, GM_DMG_ROW_CHILD_COUNT })
            EXPECT_EQ(FrameGetTextStyle(FrameGetChild(row, child)), 7u) << child;
        hit(1, 6);
        EXPECT_EQ(Children(list).size(), 2u);
        // Full: the oldest row takes the new skill.
        const FrameMsgPreDraw later = { 1 };
        // Sent to the first row alone, so only its time moves on. That makes the row of skill 5
        // older than the row of skill 6, and hit(2, 7) takes it.
        IFrameLookup(row)->msg.Send(FRAME_MSG_PRE_DRAW, const_cast<FrameMsgPreDraw *>(&later), nullptr);
        hit(2, 7);
        EXPECT_EQ(Children(list).size(), 2u);
        FrameSendMessage(row, GM_DMG_ROW_MSG_GET_DAMAGE, nullptr, &got);
        EXPECT_EQ(got.skillId, 7u);
        // Reuse starts the count again: after a single hit of skill 7 the label that showed 3 is
        // hidden.
        EXPECT_FALSE(FrameIsShown(FrameGetChild(row, GM_DMG_ROW_CHILD_COUNT)));
        hit(2, 0); // no skill
        hit(2, SKILLS); // past the table
        FrameSendMessage(row, GM_DMG_ROW_MSG_GET_DAMAGE, nullptr, &got);
        EXPECT_EQ(got.skillId, 7u);
    });
}

TEST_F(Monitors, ALowDamageMonitorDropsTheHit) {
    // A height of 10 is less than one row of 40. There is no older row to take over either, so the
    // list stays empty.
    Make(GmDmgMonitorProc, { 300, 10 });
    In([&] {
        GmDamageRecord d = { 3, 5 };
        FrameBroadcast(UI_MSG_AGENT_DAMAGED, &d, nullptr);
        EXPECT_TRUE(Children(FrameGetChild(m_frame, GM_DMG_MONITOR_CHILD_LIST)).empty());
    });
}

TEST_F(Monitors, TheBundleButtonFollowsTheCharactersBundle) {
    Make(GmBundleProc, { 100, 30 });
    In([&] {
        const FrameId button = FrameGetChild(m_frame, GM_BUNDLE_CHILD_BUTTON);
        ASSERT_NE(button, 0u);
        EXPECT_FALSE(FrameIsEnabled(button));
        uint32_t held[2] = { FOE, 70 };
        FrameBroadcast(UI_MSG_BUNDLE_HELD, held, nullptr); // another character's
        EXPECT_FALSE(FrameIsEnabled(button));
        held[0] = ME;
        FrameBroadcast(UI_MSG_BUNDLE_HELD, held, nullptr);
        EXPECT_TRUE(FrameIsEnabled(button));
        // Bundle 71 arrives with no release of 70 in between, and the button stays on.
        held[1] = 71; // a second bundle
        FrameBroadcast(UI_MSG_BUNDLE_HELD, held, nullptr);
        EXPECT_TRUE(FrameIsEnabled(button));
        // The release names only the character. One release turns the button off after two held
        // messages, so holds are not counted.
        uint32_t released[1] = { ME };
        FrameBroadcast(UI_MSG_BUNDLE_RELEASED, released, nullptr);
        EXPECT_FALSE(FrameIsEnabled(button));
    });
}

} // namespace
