// The game's progress looks: the timer rectangles' fill and flash.
#include "zq/ui/controls/uictl.h"

#include "engine/controls/ctltest.h"
#include "engine/gr/grtrans.h"

using namespace ctltest;

namespace {

// Checks the timer rectangle through the models it leaves in its two layers, not through its own
// state. Rect builds a bar of 100 by 6 pixels and runs a pass, and Placed reads a layer's model
// transform back as position and size. One test sets value and maximum and compares the fill's
// width, the other follows the foreground colour through a flash.
class ProgressLook : public CtlTest {
protected:
    FrameId Rect () {
        FrameId parent = Parent();
        FrameId bar = Create(parent, 0, 1, UiCtlProgressRectProc, nullptr, { 10, 10, 110, 16 });
        Pass();
        return bar;
    }
    // The models of layers 0 and 1: {x, y, width, height} from their
    // transforms.
    std::vector<float> Placed (FrameId bar, unsigned layer) {
        std::vector<float> out;
        In([&] {
            ASSERT_EQ(Layer(bar, layer).Count(), 1u);
            GrModelGetTransform(Layer(bar, layer)[0], 0);
            const GrMatrix & m = *IGrTransformGetMatrix(GR_TRANSFORM_WORLD);
            // The model is a unit quad, so the diagonal holds its size and the last column its
            // position.
            out = { m.m[0][3], m.m[1][3], m.m[0][0], m.m[1][1] };
        });
        return out;
    }
};

TEST_F(ProgressLook, TheForegroundFillsFromNothingToTheWholeInnerWidth) {
    FrameId bar = Rect();
    float p = 0;
    In([&] { p = FrameGetPixelScale(); });
    struct Case {
        uint32_t curr, max;
        float width;
    };
    // The inner width is 100 - 2 = 98 pixels, so half is 49; an empty fill keeps a thousandth of a
    // pixel.
    const Case cases[] = {
        { 0, 100, 0.001f * p },
        { 50, 100, 49 * p },
        { 100, 100, 98 * p },
        { 150, 100, 98 * p }, // past the maximum: full, no further
        { 5, 0, 0.001f * p }, // no maximum: empty
    };
    for (const Case & c : cases) {
        Send(bar, CTL_PROGRESS_MSG_SET_MAX, Word(c.max));
        Send(bar, CTL_PROGRESS_MSG_SET_CURR, Word(c.curr));
        Pass();
        const std::vector<float> fg = Placed(bar, 1);
        ASSERT_EQ(fg.size(), 4u);
        EXPECT_NEAR(fg[2], c.width, 0.0001f) << c.curr << "/" << c.max;
        EXPECT_NEAR(fg[0], p, 0.0001f);
        EXPECT_NEAR(fg[3], 6 * p - 2 * p, 0.0001f);
    }
    const std::vector<float> bg = Placed(bar, 0);
    EXPECT_NEAR(bg[2], 100 * p, 0.0001f);
    MathVec2 size = {};
    In([&] { FrameMeasure(&size, bar, { 80, 40 }); });
    EXPECT_FLOAT_EQ(size.y, 3 * p);
}

TEST_F(ProgressLook, AFlashLiftsTheColourToWhiteAndSettles) {
    FrameId bar = Rect();
    Send(bar, UI_CTL_PROGRESS_MSG_SET_COLOR, Word(0xff2040c0u));
    Pass();
    auto colors = [&] {
        std::pair<uint32_t, uint32_t> c;
        In([&] { c = { ColorOf(Layer(bar, 0)[0]), ColorOf(Layer(bar, 1)[0]) }; });
        return c;
    };
    // The background is black whatever the tint, and both are opaque at an opacity of 1.
    EXPECT_EQ(colors(), (std::pair<uint32_t, uint32_t>{ 0xff000000u, 0xff2040c0u }));
    Send(bar, UI_CTL_PROGRESS_MSG_FLASH);
    EXPECT_EQ(colors().second, 0xffffffffu);
    Tick(0.1f);
    const uint32_t mid = colors().second;
    // Compares red alone: after one tick it lies between the tint's 0x20 and the flash's 0xff.
    EXPECT_LT(mid & 0xff0000, 0xff0000u);
    EXPECT_GT(mid & 0xff0000, 0x200000u);
    // Four seconds are eight times the spring's smoothing time, enough to settle on the exact
    // tint.
    for (int i = 0; i < 40; ++i)
        Tick(0.1f);
    EXPECT_EQ(colors().second, 0xff2040c0u);
}

} // namespace
