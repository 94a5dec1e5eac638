// The loading screen.
#include "zq/ui/loading/uiloading.h"

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"

namespace {

// Keeps one loading frame, one progress value and at most one still picture of the map as state
// shared by the whole module. The setters change that state and then invalidate just the layer
// that shows it: layer 0 holds the still or the plain background, layer 1 the bar. The drawing
// itself happens later, when the frame gets its update message and Draw reads the state back. The
// still belongs to the module and not to the frame, so it outlives a destroyed loading screen and
// can be taken before one exists.
FrameId s_loading;
float s_progress;
float s_drawnProgress;

// The frame system's material flags of a flat interface quad.
constexpr uint32_t UI_LOADING_MATERIAL_FLAGS = 0x3e0;
// The still's texture stage: the picture as it is.
constexpr uint32_t UI_LOADING_STILL_TEX_OP = 7;
constexpr uint32_t UI_LOADING_STILL_TEX_FLAGS = 402;

// The still: its picture, the material that shows it and the device's
// reset count when it was drawn (a reset loses a picture drawn into).
struct Still {
    HGrTexture texture;
    HGrMaterial material;
    unsigned resets;
};
Still s_still;

// Also runs on an empty still, as at the first UiLoadingTakeStill. Clearing the struct keeps a
// second call from closing the same handles again.
void ReleaseStill () {
    HandleCloseSafe(s_still.material);
    HandleCloseSafe(s_still.texture);
    s_still = {};
}

// The still is kept only while the device keeps what was drawn into it.
bool StillIsGood () {
    if (!s_still.material)
        return false;
    if (GrDeviceGetResetCount(nullptr) == s_still.resets)
        return true;
    LogMsg(0, "Loading screen: the device was reset; the map's still is lost");
    ReleaseStill();
    return false;
}

// Draws the map from its loading camera into the texture.
void DrawStill (HGrTexture texture, float aspect) {
    MathVec3 eye, target;
    MapGetLoadingCamera(&eye, &target);
    const MathVec3 up = { 0, 0, -1 };
    // Projection and view are pushed here and popped in reverse order below; the world transform
    // is set without being saved.
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, UI_LOADING_STILL_FOV, UI_LOADING_STILL_FAR, aspect, GR_PERSPECTIVE_DIAGONAL);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, up);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    MapRenderSnapshot(eye, target, up, texture);
    GrTransformPop(GR_TRANSFORM_VIEW);
    GrTransformPop(GR_TRANSFORM_PROJECTION);
}

void AddQuad (FrameId frame, const MathRect & rect, uint32_t color, uint32_t layer) {
    HGrMaterial material = GrMaterialCreateSolidEx(&color, UI_LOADING_MATERIAL_FLAGS, 0);
    FrameAddMaterialContent(frame, rect, material, { 1, 1 }, { 0, 0 }, layer, nullptr);
    // The handle made above is closed here, so repeated redraws pile up none.
    HandleClose(material);
}

void Draw (FrameId frame, const FrameMsgUpdateContent & update) {
    const MathRect & r = update.rect;
    // Bit n of the mask stands for layer n: 1 is the background, 2 the bar. A progress change
    // alone arrives as 2 and leaves the still untouched.
    if (update.invalidLayers & 1) {
        if (StillIsGood())
            FrameAddMaterialContent(frame, r, s_still.material, { 1, 1 }, { 0, 0 }, 0, nullptr);
        else
            AddQuad(frame, r, UI_LOADING_BACKGROUND, 0);
    }
    if (!(update.invalidLayers & 2))
        return;
    // Recorded before the width test, so it follows the progress even in a frame too narrow for a
    // bar.
    s_drawnProgress = s_progress;
    // Keeps 10 units free on each side of a narrow frame: a width of 300 gives a bar of 280, 420
    // or more gives 400, and 20 or less gives none.
    const float width = update.width < UI_LOADING_BAR_WIDTH + 20 ? update.width - 20 : UI_LOADING_BAR_WIDTH;
    if (width <= 0)
        return;
    const float x0 = FrameSnapValue(r.x0 + (update.width - width) / 2);
    const float y0 = FrameSnapValue(r.y0 + update.height / 5);
    const MathRect bar = { x0, y0, x0 + width, y0 + UI_LOADING_BAR_HEIGHT };
    AddQuad(frame, bar, UI_LOADING_BAR_BACK, 1);
    if (s_progress > 0) {
        // The fill sits inside a border of 2 units; at progress 0.5 a 400 wide bar gets a fill of
        // 396 * 0.5 = 198.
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
            // A newer loading screen may have taken the slot already; the older one's end must not
            // clear it.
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
    // NaN fails both range comparisons, so the self-comparison is what turns it into 0.
    s_progress = progress < 0 || progress != progress ? 0 : progress > 1 ? 1
                                                                         : progress;
    if (s_loading && FrameIsValid(s_loading))
        FrameInvalidateLayers(s_loading, 2);
}

float UiLoadingGetProgress () {
    return s_progress;
}

float UiLoadingGetDrawnProgress () {
    return s_drawnProgress;
}

bool UiLoadingIsActive () {
    return s_loading && FrameIsValid(s_loading);
}

bool UiLoadingTakeStill () {
    ReleaseStill();
    if (!MapIsCreated()) {
        LogMsg(1, "Loading screen: no map, no still");
        return false;
    }
    // Without a device both sizes are 0 and the test below ends the call, which also keeps the
    // aspect division from a zero height.
    const uint32_t width = GrDeviceExists() ? GrDeviceGetMetric(nullptr, GR_METRIC_WIDTH) : 0;
    const uint32_t height = GrDeviceExists() ? GrDeviceGetMetric(nullptr, GR_METRIC_HEIGHT) : 0;
    if (!width || !height) {
        LogMsg(1, "Loading screen: no device, no still of the map");
        return false;
    }
    HGrTexture texture = GrTextureCreateRenderTarget({ width, height }, false);
    // What the device holds of the frame under way goes first: the
    // picture is drawn on its own.
    if (!texture || !GrDeviceFlush(nullptr)) {
        LogMsg(1, "Loading screen: the device draws into no %u x %u picture; no still of the map", width, height);
        HandleCloseSafe(texture);
        return false;
    }
    DrawStill(texture, (float)width / (float)height);
    // The drawing must have gone through before the picture is kept; on failure the texture is
    // still a local handle and is closed here.
    if (!GrDeviceFlush(nullptr)) {
        LogMsg(1, "Loading screen: the map's still was not drawn");
        HandleCloseSafe(texture);
        return false;
    }
    const uint32_t op = UI_LOADING_STILL_TEX_OP, flags = UI_LOADING_STILL_TEX_FLAGS;
    s_still.material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, UI_LOADING_MATERIAL_FLAGS, 0);
    // Stored before the material is tested, so that ReleaseStill closes the texture too when the
    // material failed.
    s_still.texture = texture;
    s_still.resets = GrDeviceGetResetCount(nullptr);
    if (!s_still.material) {
        ReleaseStill();
        return false;
    }
    if (s_loading && FrameIsValid(s_loading))
        FrameInvalidateLayers(s_loading, 1);
    return true;
}

void UiLoadingDropStill () {
    // With nothing held there is nothing to redraw.
    if (!s_still.material && !s_still.texture)
        return;
    ReleaseStill();
    if (s_loading && FrameIsValid(s_loading))
        FrameInvalidateLayers(s_loading, 1);
}

bool UiLoadingHasStill () {
    return StillIsGood();
}
