// The body scale page: the slider's ends, the slider following the
// context, and when the slider is placed again.
#include "zq/ui/game/charcreate/crbodyscale.h"

#include "zq/ui/game/charcreate/charcreate.h"
#include "zq/ui/game/charcreate/crcontext.h"
#include "zq/ui/game/charcreate/crtest.h"

#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "zq/char/cli/charappear.h"

namespace {

TEST(CreationBodyScale, SliderIsPlacedAgainPastATenthOrWhenFaded) {
    struct Case {
        float storedTop, top, opacity;
        bool placed;
    } cases[] = {
        { 0.5f, 0.54f, 1, false }, // 8 %
        { 0.5f, 0.56f, 1, true }, // 12 %
        { 0.5f, 0.46f, 1, false },
        { 0.5f, 0.44f, 1, true },
        { -0.5f, -0.56f, 1, true },
        { 0.5f, 0.5f, 0.1f, true }, // nearly invisible
        { 1, 1, 1, false },
    };
    for (const Case & c : cases)
        EXPECT_EQ(CrBodyScaleNeedsPlacing(c.storedTop, c.top, c.opacity), c.placed) << c.storedTop << " " << c.top << " " << c.opacity;
    struct Range {
        float bottom, top;
        bool shown;
    } ranges[] = { { 0, 0, false }, { -0.2f, 1.1f, false }, { -1.2f, 0.5f, false }, { -0.4f, 0.6f, true }, { -1, 1, true } };
    for (const Range & r : ranges)
        EXPECT_EQ(CrBodyScaleRangeShown(r.bottom, r.top), r.shown) << r.bottom << " " << r.top;
}

class BodyScale : public crtest::CreationPage {
protected:
    void SetUp () override {
        crtest::CreationPage::SetUp();
        Open(CR_STATE_BODY);
    }
    FrameId Slider () {
        FrameId slider = 0;
        In([&] { slider = FrameGetChild(FrameGetChild(m_frame, CR_CHILD_BODY_SCALE), 1); });
        return slider;
    }
};

TEST_F(BodyScale, SliderEndsSetTheLowestAndHighestHeight) {
    const FrameId slider = Slider();
    ASSERT_TRUE(slider);
    for (int32_t height : { -8, 7, 0 }) {
        In([&] {
            FrameNotifyParent(slider, CTL_SLIDER_NOTIFY_RELEASED, (uint32_t)height, nullptr);
            EXPECT_EQ(m_ctx->GetProperty(CHAR_APPEARANCE_HEIGHT), height);
        });
    }
}

TEST_F(BodyScale, SliderFollowsTheContextsHeight) {
    const FrameId slider = Slider();
    ASSERT_TRUE(slider);
    In([&] {
        m_ctx->SetProperty(CHAR_APPEARANCE_HEIGHT, -5);
        EXPECT_EQ(CtlSliderGetValue(slider), -5);
        m_ctx->SetSex(1 - m_ctx->GetSex()); // another word, its own height
        EXPECT_EQ(CtlSliderGetValue(slider), m_ctx->GetProperty(CHAR_APPEARANCE_HEIGHT));
    });
}

// The marker and the label let the mouse through to the slider; the
// marker keeps its margins.
TEST_F(BodyScale, TheMarkerAndTheLabelTakeNoHits) {
    In([&] {
        const FrameId page = FrameGetChild(m_frame, CR_CHILD_BODY_SCALE);
        const FrameId marker = FrameGetChild(page, 2), label = FrameGetChild(page, 0);
        ASSERT_TRUE(FrameHasClass(marker, CrSliderMarkerProc));
        MathRect margins = {};
        FrameGetMargins(marker, &margins);
        EXPECT_EQ(margins.x0, 1);
        EXPECT_EQ(margins.y0, 3);
        EXPECT_EQ(margins.x1, 1);
        EXPECT_EQ(margins.y1, 3);
        uint32_t hit = 1;
        FrameMsgHitTest test = { 1, 1, 32, 32, &hit };
        CMsg::Lookup(marker)->msg.Send(FRAME_MSG_HIT_TEST, &test, nullptr);
        EXPECT_EQ(hit, 0u);
        for (const FrameId f : { marker, label })
            EXPECT_EQ(IFrameLookup(f)->mouse.m_flags, 0u);
    });
}

// The page draws the slider's track itself: the slider adds none of its
// own.
TEST_F(BodyScale, TheSliderLeavesTheTrackToThePage) {
    FrameId slider = 0, plain = 0;
    In([&] {
        CtlSliderRange range = { -8, 7 };
        slider = FrameCreate(UiGetRootFrame(), 0, 50, CrScaleSliderProc, &range, nullptr);
        plain = FrameCreate(UiGetRootFrame(), CTL_SLIDER_STYLE_VERTICAL, 51, CtlSliderProc, &range, nullptr);
        for (const FrameId f : { slider, plain })
            FrameSetRect(f, { 0, 0 }, { 200, 300 });
        IFrameLayoutPass();
        IFrameContentUpdate(0);
    });
    In([&] {
        MathVec2 size = {};
        FrameGetRects(slider, nullptr, &size, nullptr, nullptr);
        ASSERT_GT(size.y, 0);
        EXPECT_EQ(IFrameLookup(slider)->content.m_layers[4].Count(), 0u);
        EXPECT_EQ(IFrameLookup(plain)->content.m_layers[4].Count(), 1u) << "the engine's slider draws one";
        FrameDestroy(slider);
        FrameDestroy(plain);
    });
}

// The page takes the right half of the screen from its bottom edge to its
// top, where the form would put it elsewhere, also after the creation
// frame lays its pages out again.
TEST_F(BodyScale, ThePagePlacesItselfOnTheRightHalfOfTheScreen) {
    In([&] {
        MathVec2 root = {};
        FrameGetRootSize(&root);
        ASSERT_GT(root.x, 0);
        const FrameId page = FrameGetChild(m_frame, CR_CHILD_BODY_SCALE);
        for (const float width : { root.x, root.x - 40 }) {
            FrameSetRect(m_frame, { 0, 0 }, { width, root.y });
            IFrameLayoutPass();
            MathVec2 pos = {}, size = {};
            FrameGetRects(page, &pos, &size, nullptr, nullptr);
            EXPECT_EQ(pos.x, root.x / 2) << width;
            EXPECT_EQ(pos.y, 0) << width;
            EXPECT_EQ(size.x, root.x / 2) << width;
            EXPECT_EQ(size.y, root.y) << width;
        }
    });
}

// The slider, its marker and its label stand at the head's rows of the
// page's parent and the slider's left edge at the screen's middle wherever
// the page stands: where the page's own layout puts it (the right half
// from the bottom edge) and where a state's form puts it instead (here 45
// right of the middle and 60 above the bottom: the page's own rows would
// stand 60 above the head). The head between a fifth below the middle and
// the middle of a 600-high parent: rows 240 and 300.
TEST(CreationBodyScale, TheSliderStandsAtTheHeadsRowsWhereverThePageIs) {
    const MathVec2 parent = { 800, 600 };
    for (const MathVec2 & page : { MathVec2{ 400, 0 }, MathVec2{ 445, 60 } }) {
        const CrBodyScalePlacing p = CrBodyScalePlace(-0.2f, 0, page, parent, 800);
        struct Row {
            MathVec2 pos, expected;
        } rows[] = {
            { p.slider[0], { 400, 240 - 48 } },
            { p.marker[0], { 400 + 400 - 32, 240 - 32 } },
            { p.label, { 400 + 400 - 144, 240 + 82 } },
        };
        for (const Row & r : rows) {
            EXPECT_NEAR(page.x + r.pos.x, r.expected.x, 1e-3f) << page.y;
            EXPECT_NEAR(page.y + r.pos.y, r.expected.y, 1e-3f) << page.y;
        }
        EXPECT_NEAR(p.slider[1].x, 400, 1e-3f);
        EXPECT_NEAR(p.slider[1].y, 60 + 32, 1e-3f);
        EXPECT_NEAR(p.marker[1].x, 32, 1e-3f);
        EXPECT_NEAR(p.marker[1].y, 60, 1e-3f);
    }
}

} // namespace
