// The drag-model control.
#include "engine/controls/ctltest.h"

#include "engine/gr/grbuild.h"

using namespace ctltest;

namespace {

// Checks which model the drag control puts on layer 4 after creation, replacement and clearing.
// Handles are closed between the steps to show that the control keeps its own, and a mouse move
// over the frame shows that it stays out of the way.
class DragModel : public CtlTest {
protected:
    HGrModel Quad (uint32_t color) {
        HGrModel model = nullptr;
        In([&] {
            HGrMaterial material = GrMaterialCreateSolid(&color);
            model = GrModelCreateQuad({ 0, 0, 10, 10 }, 0, 0, material);
            // The quad is still used after this, so the material handle is needed just for
            // creating it.
            HandleClose(material);
        });
        return model;
    }
};

TEST_F(DragModel, ShowsItsModelAndNothingOnceCleared) {
    HGrModel a = Quad(0xffff0000), b = Quad(0xff00ff00);
    FrameId parent = Parent();
    FrameId drag = Create(parent, 0, 1, CtlDragModelProc, &a, { 10, 10, 50, 50 });
    Pass();
    ASSERT_EQ(Layer(drag, 4).Count(), 1u);
    In([&] { EXPECT_EQ(frgr::Model(Layer(drag, 4)[0]), frgr::Model(a)); });
    // The control holds its own handle: the caller's may go.
    In([&] { HandleClose(a); });
    // Sent after the first model's outer handle is closed, so the swap releases the control's own
    // handle.
    Send(drag, CTL_DRAG_MODEL_MSG_SET, &b);
    Pass();
    ASSERT_EQ(Layer(drag, 4).Count(), 1u);
    In([&] { EXPECT_EQ(frgr::Model(Layer(drag, 4)[0]), frgr::Model(b)); });
    HGrModel none = nullptr;
    Send(drag, CTL_DRAG_MODEL_MSG_SET, &none);
    Pass();
    EXPECT_EQ(Layer(drag, 4).Count(), 0u);
    // It never takes the mouse.
    const MathVec2 p = At(drag, 5, 5);
    Move(p.x, p.y);
    In([&] { EXPECT_NE(FrameGetMouseFrame(), drag); });
    In([&] {
        FrameDestroy(drag);
        HandleClose(b);
    });
}

} // namespace
