// The animated selection frame.
#include "zq/ui/controls/uictl.h"

#include "engine/controls/ctltest.h"
#include "engine/gr/grtrans.h"

#include <cmath>

using namespace ctltest;

namespace {

// Checks the selection frame through the model it puts on layer 9: scale, ring vertices and scroll
// offset, for the normal and the thin style. Offset reads the texture transform back from the
// model, so the timer steps can be compared with speed times elapsed time.
class AnimSelection : public CtlTest {
protected:
    float Offset (FrameId id) {
        float u = 0;
        In([&] {
            unsigned count = 0;
            const GrMatrix * m = nullptr;
            IGrModelGetTextureTransforms(frgr::Model(Layer(id, 9)[0]), &count, &m);
            ASSERT_GE(count, 1u);
            // The control translates u by the negative offset, so the sign is turned back here.
            u = -m[0].m[0][3];
        });
        return u;
    }
};

TEST_F(AnimSelection, TwoRingsScaledToTheFrameTheSecondScrolling) {
    struct Case {
        uint32_t style;
        float ring, speed;
    };
    const Case cases[] = {
        { 0, UI_CTL_ANIM_SELECTION_RING, UI_CTL_ANIM_SELECTION_SPEED },
        { UI_CTL_ANIM_SELECTION_STYLE_THIN, UI_CTL_ANIM_SELECTION_RING_THIN, UI_CTL_ANIM_SELECTION_SPEED_THIN },
    };
    FrameId parent = Parent();
    for (const Case & c : cases) {
        // The rectangle is 100 wide and 40 high, the scale expected below.
        FrameId sel = Create(parent, c.style, 1, UiCtlAnimSelectionProc, nullptr, { 10, 10, 110, 50 });
        Pass();
        In([&] {
            ASSERT_EQ(Layer(sel, 9).Count(), 1u);
            HGrModel model = Layer(sel, 9)[0];
            GrModelGetTransform(model, 0);
            const GrMatrix & m = *IGrTransformGetMatrix(GR_TRANSFORM_WORLD);
            EXPECT_FLOAT_EQ(m.m[0][0], 100);
            EXPECT_FLOAT_EQ(m.m[1][1], 40);
            // Ring 0 over the texture's lower half, ring 1 its upper; each
            // from the square's edge to its inset.
            for (unsigned ring = 0; ring < 2; ++ring) {
                const std::vector<Vertex> v = frgr::Vertices<Vertex>(model, ring);
                ASSERT_EQ(v.size(), 10u);
                EXPECT_FLOAT_EQ(v[0].x, 0);
                EXPECT_FLOAT_EQ(v[1].x, c.ring);
                // Vertices come in pairs of edge and inset, so 4 and 5 belong to corner 2, at (1,
                // 1), where u is 2 * 0.25.
                EXPECT_FLOAT_EQ(v[5].x, 1 - c.ring);
                EXPECT_FLOAT_EQ(v[4].u, 0.5f);
                // Vertex 8 repeats the first corner with u 1, closing the ring.
                EXPECT_FLOAT_EQ(v[8].u, 1);
                EXPECT_FLOAT_EQ(v[0].v, ring ? 0 : 0.5f);
                EXPECT_FLOAT_EQ(v[1].v, ring ? 0.5f : 1);
            }
        });
        EXPECT_FLOAT_EQ(Offset(sel), 0);
        Timers(0.5f);
        Pass();
        EXPECT_NEAR(Offset(sel), c.speed * 0.5f, 1e-4f) << c.style;
        // The offset wraps into [0, 1).
        for (int i = 0; i < 4; ++i)
            Timers(0.5f);
        Pass();
        // Five steps of 0.5 have run by now, hence speed * 2.5 less its whole turns.
        EXPECT_NEAR(Offset(sel), std::fmod(c.speed * 2.5f, 1.0f), 1e-4f) << c.style;
        In([&] { FrameDestroy(sel); });
    }
}

} // namespace
