// The mission progress window over the mission client's progress entries:
// positions, the spring of its gliding mission, the stacking by quarter of
// the screen, and entries whose data is gone.
#include "zq/ui/game/gmmission.h"
#include "zq/ui/uitest.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "zq/mission/cli/mcwire.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/ui/ui.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

TEST(MissionProgress, PositionsOfServerValues) {
    struct Case {
        float value;
        uint32_t position;
    };
    const Case cases[] = {
        { -1, 0 },
        { 0, 0 },
        { 0.5f, 1024 },
        { 0.25f, 512 },
        { 1, 2048 },
        { 7, 2048 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
        { std::numeric_limits<float>::infinity(), 2048 },
        { -std::numeric_limits<float>::infinity(), 0 },
    };
    for (const Case & c : cases)
        EXPECT_EQ(GmMissionProgressPosition(c.value), c.position) << c.value;
}

// dt 0.25 gives x = 1 and e = 0.375; a jump from 0 to 1 is followed over
// about a second without overshoot.
TEST(MissionProgress, SpringGlidesWithoutOvershoot) {
    GmProgressSpring s = { 0, 1, 0 };
    GmMissionProgressSpringStep(&s, 0.25f);
    EXPECT_FLOAT_EQ(s.shown, 1 + 0.375f * (-1 + 0.25f * -4));
    EXPECT_FLOAT_EQ(s.velocity, 0.375f * 4 * 0.25f * 4);
    s = { 0, 1, 0 };
    float last = 0;
    for (unsigned step = 1; step <= 120; ++step) {
        GmMissionProgressSpringStep(&s, 1 / 60.0f);
        EXPECT_GE(s.shown, last);
        EXPECT_LE(s.shown, 1.0f);
        last = s.shown;
        if (step == 30) {
            EXPECT_LT(s.shown, 0.7f);
        }
    }
    EXPECT_GT(s.shown, 0.95f);
}

unsigned s_layouts;
int32_t CountLayoutsProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_LAYOUT)
        ++s_layouts;
    return FrameDefProc(hdr, msg, result);
}

class ProgressWindow : public uitest::Interface {
protected:
    FrameId m_frame = 0;
    MathVec2 m_root = { 0, 0 };
    void TearDown () override {
        In([&] {
            if (m_frame)
                FrameDestroy(m_frame);
            MissionProgressReset(MissionCliContext());
            MissionCliContext()->missionId = 0;
        });
        uitest::Interface::TearDown();
    }
    void Make (unsigned mission) {
        In([&] {
            MissionCliContext()->missionId = mission;
            FrameGetRootSize(&m_root);
            m_frame = FrameCreate(UiGetRootFrame(), 0, 396, GmMissionProgressProc, nullptr, nullptr);
        });
    }
    void Place (MathVec2 pos, MathVec2 size) {
        In([&] {
            FrameSetRect(m_frame, pos, size);
            IFrameLayoutPass();
        });
    }
    static void Add (uint32_t id, float value, float rate = 0) {
        McMsgProgressAdd add = {};
        add.id = id;
        std::memcpy(&add.rate, &rate, 4);
        std::memcpy(&add.fill, &value, 4);
        add.valueA = 0xff00ff00;
        add.valueB = 0xff0000ff;
        (void)MissionCliOnProgressAdd(nullptr, nullptr, &add, sizeof(add));
        uint32_t w = id;
        FrameBroadcast(UI_MSG_MISSION_PROGRESS_ADDED, &w, nullptr);
    }
    static void Update (uint32_t id, float value) {
        McMsgProgressUpdate m = {};
        m.id = id;
        std::memcpy(&m.fill, &value, 4);
        (void)MissionCliOnProgressUpdate(nullptr, nullptr, &m, sizeof(m));
        uint32_t w = id;
        FrameBroadcast(UI_MSG_MISSION_PROGRESS_CHANGED, &w, nullptr);
    }
    FrameId Control (uint32_t id) const {
        return FrameGetChild(FrameGetChild(FrameGetChild(m_frame, (int32_t)id), GM_MISSION_PROGRESS_ENTRY_CHILD_BAR), GM_MISSION_PROGRESS_BAR_CHILD_CONTROL);
    }
    uint32_t Position (uint32_t id) const {
        uint32_t curr = 0;
        FrameSendMessage(Control(id), CTL_PROGRESS_MSG_GET_CURR, nullptr, &curr);
        return curr;
    }
    struct Rect {
        float x, y, w, h;
    };
    Rect RectOf (uint32_t id) const {
        MathVec2 pos, size;
        FrameGetRects(FrameGetChild(m_frame, (int32_t)id), &pos, &size, nullptr, nullptr);
        return { pos.x, pos.y, size.x, size.y };
    }
};

// Values below 0 show an empty bar, 0.5 the middle; a removed entry keeps
// its bar while it fades though its data is gone, and an entry added again
// keeps its place in the order.
TEST_F(ProgressWindow, EntriesFollowTheirData) {
    Make(12);
    Place({ 0, 0 }, { 300, 200 });
    In([&] {
        Add(4, -1);
        Add(9, 0.5f);
        Add(40, 0.5f); // no such id
        EXPECT_EQ(FrameGetChild(m_frame, 40), 0u);
        EXPECT_EQ(Position(4), 0u);
        EXPECT_EQ(Position(9), 1024u);
        Update(9, 0.25f);
        EXPECT_EQ(Position(9), 512u);
        McMsgValue remove = {};
        remove.value = 4;
        (void)MissionCliOnProgressRemove(nullptr, nullptr, &remove, sizeof(remove));
        uint32_t w = 4;
        FrameBroadcast(UI_MSG_MISSION_PROGRESS_REMOVED, &w, nullptr);
        FrameBroadcast(UI_MSG_MISSION_PROGRESS_CHANGED, &w, nullptr);
        ASSERT_NE(FrameGetChild(m_frame, 4), 0u);
        EXPECT_EQ(Position(4), 0u);
        const FrameId first = FrameGetRelative(m_frame, FRAME_REL_FIRST_CHILD, 0);
        Add(4, 1);
        EXPECT_EQ(FrameGetRelative(m_frame, FRAME_REL_FIRST_CHILD, 0), first);
        EXPECT_EQ(FrameGetChildId(first), 4);
        EXPECT_EQ(Position(4), 2048u);
    });
}

// Wide in the top-right quarter: entries from the top edge downward,
// right-aligned, 3 apart. Tall in the bottom-left quarter: from the left
// edge rightward at the bottom, 2 apart. Crossing the middle relayouts
// once; a move within a quarter does not.
TEST_F(ProgressWindow, EntriesStackAwayFromTheNearestCorner) {
    Make(12);
    In([&] {
        Add(1, 0.5f);
        Add(2, 0.5f);
        FrameAddClass(m_frame, CountLayoutsProc, 0);
    });
    Place({ m_root.x - 400, m_root.y - 300 }, { 300, 200 });
    In([&] {
        const Rect a = RectOf(1), b = RectOf(2);
        EXPECT_FLOAT_EQ(a.x + a.w, 300);
        EXPECT_FLOAT_EQ(a.y + a.h, 200);
        EXPECT_FLOAT_EQ(b.y + b.h, a.y - 3);
        EXPECT_FLOAT_EQ(b.x + b.w, 300);
    });
    Place({ 10, 10 }, { 40, 300 });
    In([&] {
        const Rect a = RectOf(1), b = RectOf(2);
        EXPECT_FLOAT_EQ(a.x, 0);
        EXPECT_FLOAT_EQ(a.y, 0);
        EXPECT_FLOAT_EQ(b.x, a.x + a.w + 2);
        EXPECT_FLOAT_EQ(b.y, 0);
        EXPECT_FLOAT_EQ(a.h, 300);
    });
    Place({ 20, 20 }, { 40, 300 });
    In([&] { s_layouts = 0; });
    Place({ 30, 30 }, { 40, 300 });
    In([&] { EXPECT_EQ(s_layouts, 0u); });
    Place({ 30, m_root.y - 340 }, { 40, 300 });
    In([&] {
        EXPECT_EQ(s_layouts, 1u);
        EXPECT_FLOAT_EQ(RectOf(1).y + RectOf(1).h, 300);
    });
}

// In the gliding mission the bar follows its value on the ticks.
TEST_F(ProgressWindow, TheGlidingMissionFollowsTheTicks) {
    Make(GM_MISSION_PROGRESS_SPRING_MISSION);
    Place({ 0, 0 }, { 300, 200 });
    In([&] {
        Add(3, 1);
        EXPECT_EQ(Position(3), 0u);
        FrameMsgTick tick = { 0.25f, 0.25f };
        CMsg::Broadcast(FRAME_MSG_TICK, &tick, nullptr);
        EXPECT_EQ(Position(3), 512u);
        for (unsigned i = 0; i < 8; ++i)
            CMsg::Broadcast(FRAME_MSG_TICK, &tick, nullptr);
        EXPECT_GT(Position(3), 2000u);
        EXPECT_LE(Position(3), 2048u);
    });
}

} // namespace
