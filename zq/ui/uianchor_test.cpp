// Anchoring a rectangle to the nearer sides of its parent.
#include "zq/ui/ui.h"

#include <gtest/gtest.h>

namespace {

TEST(UiAnchor, TheNearerSideOrTheCentre) {
    struct Case {
        MathVec2 pos, size;
        bool noCentre;
        uint32_t flags;
    };
    const MathVec2 parent = { 1000, 600 };
    const Case cases[] = {
        { { 10, 20 }, { 100, 50 }, false, FRAME_ALIGN_LEFT | FRAME_ALIGN_BOTTOM },
        { { 880, 540 }, { 100, 50 }, false, FRAME_ALIGN_RIGHT | FRAME_ALIGN_TOP },
        { { 450, 275 }, { 100, 50 }, false, 0 }, // centred on both axes
        { { 450, 275 }, { 100, 50 }, true, FRAME_ALIGN_LEFT | FRAME_ALIGN_BOTTOM }, // equal: the low side
        { { 460, 20 }, { 100, 50 }, true, FRAME_ALIGN_RIGHT | FRAME_ALIGN_BOTTOM },
        { { -30, 20 }, { 100, 50 }, false, FRAME_ALIGN_LEFT | FRAME_ALIGN_BOTTOM }, // past the edge
        { { 0, 0 }, { 1000, 600 }, false, FRAME_ALIGN_LEFT | FRAME_ALIGN_BOTTOM }, // the whole parent
    };
    for (const Case & c : cases)
        EXPECT_EQ(UiAnchorFlagsFromRect(c.pos, c.size, parent, c.noCentre), c.flags) << c.pos.x << ", " << c.pos.y << " " << c.noCentre;
}

} // namespace
