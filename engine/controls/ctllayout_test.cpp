// The layout of a frame's children: placement, hidden children, groups,
// measuring and the list's rules.
#include "engine/controls/ctllayout.h"
#include "engine/controls/ctltest.h"

#include <map>

using namespace ctltest;
using L = Ui::CLayout;

namespace {

// SizedProc is a plain function with no state of its own, so it finds each frame's size here. The
// map is static and outlives a single test.
std::map<FrameId, MathVec2> & Sizes () {
    static std::map<FrameId, MathVec2> s_sizes;
    return s_sizes;
}

// A child that measures as its entry in Sizes.
int32_t SizedProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The answer is cut to the room offered, as a real control's would be bounded. The message
    // still goes on to FrameDefProc, and a frame without an entry gets no size here.
    if (hdr.msgId == FRAME_MSG_MEASURE) {
        auto found = Sizes().find(hdr.frameId);
        FrameMsgMeasure & measure = *static_cast<FrameMsgMeasure *>(msg);
        if (found != Sizes().end())
            *measure.size = { MathMin(found->second.x, measure.width), MathMin(found->second.y, measure.height) };
    }
    return FrameDefProc(hdr, msg, result);
}

// Gives each test an empty layout under a parent of 200 by 100. Rectangles are {left, bottom,
// right, top} with y growing upwards, so the top edge is at 100.
class Layout : public CtlTest {
protected:
    FrameId m_parent = 0;
    L * m_layout = nullptr;

    void SetUp () override {
        CtlTest::SetUp();
        // Entries of an earlier test would otherwise remain in the static map.
        Sizes().clear();
        m_parent = Parent({ 0, 0, 200, 100 });
        m_layout = new L;
        m_layout->SetFrame(m_parent);
    }
    void TearDown () override {
        delete m_layout;
        CtlTest::TearDown();
    }

    // The size is recorded once Create has returned the id, so it counts for measuring done after
    // that.
    FrameId Child (int32_t childId, float w, float h, uint32_t style = 0) {
        FrameId id = Create(m_parent, style, childId, SizedProc, nullptr);
        Sizes()[id] = { w, h };
        return id;
    }

    // Runs a layout pass after the placement, before the tests read any rectangles.
    void Apply (MathRect rect = { 0, 0, 200, 100 }) {
        In([&] {
            m_layout->Apply(rect);
            IFrameLayoutPass();
        });
    }

    MathVec2 Measure (MathVec2 max = { 0, 0 }) {
        MathVec2 out = {};
        In([&] { out = m_layout->Measure(max); });
        return out;
    }

    // Turns position and size into edges, so that expectations read like the rectangles passed to
    // Apply.
    std::vector<float> Rect (FrameId id) {
        MathVec2 pos = {}, size = {};
        In([&] { FrameGetRects(id, &pos, &size, nullptr, nullptr); });
        return { pos.x, pos.y, pos.x + size.x, pos.y + size.y };
    }
};

TEST_F(Layout, AColumnStacksTopMembersInListOrder) {
    FrameId a = Child(1, 50, 10);
    FrameId b = Child(2, 50, 20);
    FrameId c = Child(3, 30, 5);
    m_layout->BeginGroup(3, 3, false);
    m_layout->AddChild(1, 0, 0, true);
    m_layout->AddChild(2, 0, 0, true);
    m_layout->AddChild(3, 2, 2, true);
    m_layout->EndGroup();
    // From the top at 100, the first child takes 10 and the second 20, ending at 70. The third is
    // placed at the bottom right, so it starts at 200 - 30 = 170 and rises from 0 to 5.
    Apply();
    EXPECT_EQ(Rect(a), (std::vector<float>{ 0, 90, 50, 100 }));
    EXPECT_EQ(Rect(b), (std::vector<float>{ 0, 70, 50, 90 }));
    EXPECT_EQ(Rect(c), (std::vector<float>{ 170, 0, 200, 5 }));
    // The heights add up to 10 + 20 + 5 whichever edge they are taken from; the width is that of
    // the widest child.
    EXPECT_EQ(Measure().y, 35);
    EXPECT_EQ(Measure().x, 50);
}

TEST_F(Layout, HiddenAndMissingChildrenTakeNoRoom) {
    Child(1, 50, 10, FRAME_STYLE_HIDDEN);
    FrameId b = Child(2, 50, 20);
    m_layout->BeginGroup(3, 3, false);
    L::SizeNode * hidden = m_layout->AddChild(1, 0, 0, true);
    m_layout->AddChild(7, 0, 0, true); // no such child
    m_layout->AddChild(2, 0, 0, true);
    m_layout->EndGroup();
    Apply();
    EXPECT_EQ(Rect(b), (std::vector<float>{ 0, 80, 50, 100 }));
    EXPECT_EQ(Measure().y, 20);
    // The hidden child now takes its 10 from the top, which moves the visible one down from 80-100
    // to 70-90. The missing child 7 still takes nothing.
    hidden->SetLayoutWhenHidden(true);
    Apply();
    EXPECT_EQ(Rect(b), (std::vector<float>{ 0, 70, 50, 90 }));
    EXPECT_EQ(Measure().y, 30);
}

TEST_F(Layout, RowsSpacesAndMargins) {
    FrameId a = Child(1, 20, 10);
    FrameId b = Child(2, 30, 10);
    m_layout->BeginCrossGroup(3, 3, false);
    L::SizeNode * node = m_layout->AddChild(1, 0, 0, true);
    const MathRect margins = { 5, 0, 3, 2 };
    node->SetMargins(&margins);
    // Left and vertically centred: in a row only the left edge takes room, so the space adds 10 to
    // the width and nothing to the height.
    m_layout->AddSpace(10, 0, 1);
    m_layout->AddChild(2, 0, 2, true);
    m_layout->EndGroup();
    Apply();
    // a: 5 left, then 20, 3 right; the space 10; b from 38.
    EXPECT_EQ(Rect(a), (std::vector<float>{ 5, 88, 25, 98 }));
    EXPECT_EQ(Rect(b), (std::vector<float>{ 38, 0, 68, 10 }));
    // The width is 5 + 20 + 3 for the first child, 10 for the space and 30 for the second child.
    // The height is the larger of 10 + 2 and 10.
    MathVec2 size = Measure();
    EXPECT_EQ(size.x, 68);
    EXPECT_EQ(size.y, 12);
}

TEST_F(Layout, CentredAndFilledGroups) {
    FrameId a = Child(1, 40, 20);
    m_layout->BeginGroup(3, 3, false);
    m_layout->BeginGroup(1, 1, false);
    m_layout->AddChild(1, 0, 0, true);
    m_layout->EndGroup();
    m_layout->EndGroup();
    // The inner group measures 40 by 20, so it starts at (200 - 40) / 2 = 80 and (100 - 20) / 2 =
    // 40.
    Apply();
    EXPECT_EQ(Rect(a), (std::vector<float>{ 80, 40, 120, 60 }));
    m_layout->Clear();
    m_layout->BeginGroup(3, 3, false);
    m_layout->BeginGroup(3, 3, false);
    // A filled child gets the whole room, whatever size it measures.
    m_layout->AddChild(1, 3, 3, false);
    m_layout->EndGroup();
    m_layout->EndGroup();
    Apply();
    EXPECT_EQ(Rect(a), (std::vector<float>{ 0, 0, 200, 100 }));
}

TEST_F(Layout, SizeRules) {
    FrameId a = Child(1, 40, 20);
    FrameId b = Child(2, 40, 20);
    FrameId c = Child(3, 40, 20);
    m_layout->BeginGroup(3, 3, false);
    // Each child measures 40 by 20 by itself. The 0 height of the fixed rule leaves the measured
    // 20 in force.
    const MathVec2 fixed = { 60, 0 }, atLeast = { 50, 30 }, atMost = { 30, 10 };
    m_layout->AddChild(1, 0, 0, true)->SetDims(&fixed, L::DIMS_FIXED);
    m_layout->AddChild(2, 0, 0, true)->SetDims(&atLeast, L::DIMS_MIN);
    m_layout->AddChild(3, 0, 0, true)->SetDims(&atMost, L::DIMS_MAX);
    m_layout->EndGroup();
    Apply();
    EXPECT_EQ(Rect(a), (std::vector<float>{ 0, 80, 60, 100 }));
    EXPECT_EQ(Rect(b), (std::vector<float>{ 0, 50, 50, 80 }));
    EXPECT_EQ(Rect(c), (std::vector<float>{ 0, 40, 30, 50 }));
    // The heights are 20 measured, 30 from the minimum and 10 from the maximum. The width of 60
    // comes from the fixed child.
    MathVec2 size = Measure();
    EXPECT_EQ(size.x, 60);
    EXPECT_EQ(size.y, 60);
}

TEST_F(Layout, MeasureIsBoundByTheRoomGiven) {
    Child(1, 40, 60);
    Child(2, 40, 40);
    m_layout->BeginGroup(3, 3, false);
    m_layout->AddChild(1, 0, 0, true);
    m_layout->AddChild(2, 0, 0, true);
    m_layout->EndGroup();
    // Members needing exactly the height give the height.
    EXPECT_EQ(Measure({ 200, 100 }).y, 100);
    // Margins past the room give the room.
    m_layout->Clear();
    L::SizeNode * group = m_layout->BeginGroup(3, 3, false);
    // The side margins come to 300 in a width of 200 and the others to 120 in a height of 100, so
    // nothing is left for the child and the room itself is returned.
    const MathRect margins = { 150, 60, 150, 60 };
    group->SetMargins(&margins);
    m_layout->AddChild(1, 0, 0, true);
    m_layout->EndGroup();
    MathVec2 size = Measure({ 200, 100 });
    EXPECT_EQ(size.x, 200);
    EXPECT_EQ(size.y, 100);
    // An empty layout.
    m_layout->Clear();
    EXPECT_EQ(Measure().x, 0);
    // With no nodes Apply returns at once.
    Apply();
}

// Each case breaks one rule while building or using a layout, and expects the text of the
// assertion that stops it.
TEST_F(Layout, BrokenRulesAreFatal) {
    struct Case {
        std::function<void(L &)> build;
        const char * expr;
    };
    const Case cases[] = {
        { [] (L & l) { l.AddChild(1, 0, 0, true); }, "m_nodes.Count() != 0" },
        { [] (L & l) { l.BeginGroup(4, 0, false); }, "No valid case for switch variable 'hPlace'" },
        { [] (L & l) { l.BeginGroup(0, 9, false); }, "No valid case for switch variable 'hPlace'" },
        { [] (L & l) { l.AddSpace(1, 3, 0); }, "!IS_TRUE(marginFlags & (FILL_H | FILL_V))" },
        { [] (L & l) { l.EndGroup(); }, "m_nodes.Count()" },
        { [] (L & l) {
             // The rules run from 0 to 2, so 3 is the first value refused.
             const MathVec2 d = { 1, 1 };
             l.BeginGroup(0, 0, false)->SetDims(&d, 3);
         },
            "No valid case for switch variable 'dimsType'" },
        { [] (L & l) {
             // The group has no EndGroup, so the walk runs past the end of the list.
             l.BeginGroup(0, 0, false);
             l.AddChild(1, 0, 0, true);
             l.Apply({ 0, 0, 10, 10 });
         },
            "node == NULL" },
        { [] (L & l) {
             l.BeginGroup(0, 0, false);
             l.EndGroup();
             // A right edge left of the left edge is refused before any node is placed.
             l.Apply({ 0, 0, -1, 10 });
         },
            "MathRectIsValid(r)" },
        { [] (L & l) {
             // A layout of its own, as the fixture's already has a frame.
             L fresh;
             fresh.BeginGroup(0, 0, false);
             fresh.EndGroup();
             fresh.Measure({ 1, 1 });
             (void)l;
         },
            "m_frameId" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.expr);
        // A case that stops halfway leaves its nodes behind, and the next one, such as EndGroup on
        // an empty list, depends on starting with none.
        m_layout->Clear();
        In([&] { EXPECT_EQ(AssertionOf([&] { c.build(*m_layout); }), c.expr); });
    }
    m_layout->Clear();
}

} // namespace
