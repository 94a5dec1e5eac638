// The loading screen.
#include "zq/ui/loading/uiloading.h"

#include "base/rtl/handle.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmodel.h"

namespace {

FrameId s_loading;
float s_progress;

// The frame system's material flags of a flat interface quad.
constexpr uint32_t UI_LOADING_MATERIAL_FLAGS = 0x3e0;

void AddQuad (FrameId frame, const MathRect & rect, uint32_t color, uint32_t layer) {
    HGrMaterial material = GrMaterialCreateSolidEx(&color, UI_LOADING_MATERIAL_FLAGS, 0);
    FrameAddMaterialContent(frame, rect, material, { 1, 1 }, { 0, 0 }, layer, nullptr);
    HandleClose(material);
}

void Draw (FrameId frame, const FrameMsgUpdateContent & update) {
    const MathRect & r = update.rect;
    if (update.invalidLayers & 1)
        AddQuad(frame, r, UI_LOADING_BACKGROUND, 0);
    if (!(update.invalidLayers & 2))
        return;
    const float width = update.width < UI_LOADING_BAR_WIDTH + 20 ? update.width - 20 : UI_LOADING_BAR_WIDTH;
    if (width <= 0)
        return;
    const float x0 = FrameSnapValue(r.x0 + (update.width - width) / 2);
    const float y0 = FrameSnapValue(r.y0 + update.height / 5);
    const MathRect bar = { x0, y0, x0 + width, y0 + UI_LOADING_BAR_HEIGHT };
    AddQuad(frame, bar, UI_LOADING_BAR_BACK, 1);
    if (s_progress > 0) {
        const MathRect fill = { bar.x0 + 2, bar.y0 + 2, bar.x0 + 2 + (width - 4) * s_progress, bar.y1 - 2 };
        AddQuad(frame, fill, UI_LOADING_BAR_FILL, 1);
    }
}

} // namespace

int32_t UiLoadingProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            s_loading = hdr.frameId;
            break;
        case FRAME_MSG_DESTROY:
            if (s_loading == hdr.frameId)
                s_loading = 0;
            break;
        case FRAME_MSG_UPDATE_CONTENT:
            Draw(hdr.frameId, *static_cast<const FrameMsgUpdateContent *>(msg));
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

void UiLoadingSetProgress (float progress) {
    s_progress = progress < 0 || progress != progress ? 0 : progress > 1 ? 1
                                                                         : progress;
    if (s_loading && FrameIsValid(s_loading))
        FrameInvalidateLayers(s_loading, 2);
}

float UiLoadingGetProgress () {
    return s_progress;
}

bool UiLoadingIsActive () {
    return s_loading && FrameIsValid(s_loading);
}
