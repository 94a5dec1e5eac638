// Children laid over their parent's whole client, and solid quads.
#include "zq/ui/game/gmlocal.h"

#include "base/rtl/handle.h"
#include "engine/gr/grbuild.h"

// Stretches a frame's direct children over a given area and adds solid-coloured quads to frames,
// keeping no state between calls.
void GmLayoutFillChildren (FrameId frame, float width, float height) {
    for (FrameId c = FrameGetRelative(frame, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(frame, FRAME_REL_NEXT_CHILD, c))
        FrameSetRect(c, { 0, 0 }, { width, height });
}

void GmAddSolidQuad (FrameId frame, const MathRect & rect, uint32_t color, uint32_t layer, HGrModel__ ** model) {
    constexpr uint32_t MATERIAL_FLAGS = 0x3e0;
    HGrMaterial material = GrMaterialCreateSolidEx(&color, MATERIAL_FLAGS, 0);
    FrameAddMaterialContent(frame, rect, material, { 1, 1 }, { 0, 0 }, layer, model);
    // The material handle is made and closed here, so the caller has none to release.
    HandleClose(material);
}
