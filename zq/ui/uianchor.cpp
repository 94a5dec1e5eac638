// Anchoring a rectangle to the nearer sides of its parent; placing a
// child where no form does.
#include "zq/ui/ui.h"

#include <cmath>

namespace {

// One axis: the low side's flag when the rectangle is nearer it, else the
// high side's; 0 when the centres are nearer than both.
uint32_t Axis (float pos, float size, float parent, bool noCentre, uint32_t low, uint32_t high) {
    const float toLow = std::fabs(pos);
    const float toHigh = std::fabs(pos + size - parent);
    const uint32_t side = toLow > toHigh ? high : low;
    if (noCentre)
        return side;
    const float toCentre = std::fabs(pos + size / 2 - parent / 2);
    return toCentre < toLow && toCentre < toHigh ? 0 : side;
}

} // namespace

uint32_t UiAnchorFlagsFromRect (const MathVec2 & pos, const MathVec2 & size, const MathVec2 & parentSize, bool noCentre) {
    return Axis(pos.x, size.x, parentSize.x, noCentre, FRAME_ALIGN_LEFT, FRAME_ALIGN_RIGHT) | Axis(pos.y, size.y, parentSize.y, noCentre, FRAME_ALIGN_BOTTOM, FRAME_ALIGN_TOP);
}

void UiPlaceChild (FrameId child, const MathVec2 & pos, const MathVec2 & size) {
    if (!child)
        return;
    if (!FrameHasFormControl(child)) {
        FrameSetRect(child, pos, size);
        return;
    }
    FramePosition placed;
    FrameGetPosition(child, &placed);
    if (placed.align != FRAME_ALIGN_AUTO || placed.left != 0 || placed.bottom != 0 || placed.right != 0 || placed.top != 0)
        FrameSetPosition(child, { FRAME_ALIGN_AUTO, 0, 0, 0, 0 });
}
