// Render targets and the frame's chain of shader passes.
#include "engine/services/postproc/postproclocal.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"

#include <cstring>
#include <vector>

namespace {

// Device metrics the support test and the chain read.
constexpr unsigned METRIC_MULTISAMPLE = 5;
// PostProcInit reads this metric as a set of capability bits and tests it against the two masks
// below.
constexpr unsigned METRIC_CAPS = 19;
constexpr unsigned METRIC_VIDEO_MEMORY = 25;
// Render-target textures (0x80000) and textures of any size (0x4000).
constexpr uint32_t CAPS_REQUIRED = 0x84000;
// If this bit is set in the caps word, PostProcInit leaves post-processing unsupported, whatever
// the required bits say.
constexpr uint32_t CAPS_REFUSED = 0x200;
constexpr uint32_t VIDEO_MEMORY_MIN = 0x2000000;

// Bit n stands for slot n: 0x2 is slot 1 and 0x10 is slot 4. MakeTargets tests the bits as 1u <<
// slot, so these values must follow the slot numbers.
constexpr uint32_t TARGET_QUARTER_1 = 0x2;
constexpr uint32_t TARGET_QUARTER_2 = 0x4;
constexpr uint32_t TARGET_FULL = 0x8;
constexpr uint32_t TARGET_FULL_2 = 0x10;
// Slots in the order they are made and validated.
constexpr unsigned TARGET_ORDER[] = { 3, 4, 1, 2 };

// Must stay above the highest index PassSlot returns, which is 10.
constexpr unsigned PASS_SLOTS = 13;
// Vertices along a side, not cells: 40 gives 1600 vertices and 39 x 39 cells. The grid's indices
// are 16-bit, so a side above 256 would overflow them.
constexpr unsigned GRID_SIDE = 40;

// Indexes both CONSTANT_NAMES and RenderState::constants, so a new entry needs its name at the
// same position in the table below, before CONSTANTS.
enum EConstant : unsigned {
    CONST_BLOOM_AMOUNT,
    CONST_BLUR_PARAMS,
    CONST_DISTORT_AFT,
    CONST_MOTION_BLUR,
    CONST_LEVELS,
    CONST_SATURATION,
    CONST_SCREEN_DIMS_INV,
    CONST_TINT_COLOR,
    CONST_TINT_COLOR_COMP,
    CONST_TRANSFER_AMOUNT,
    // The inverse size of the pass's destination, for the vertex shader.
    CONST_TARGET_DIMS_INV,
    CONSTANTS,
};
const char * const CONSTANT_NAMES[CONSTANTS] = { "BloomAmount", "BlurParams", "DistortAFT", "MotionBlur", "Levels", "PostProcSaturation", "ScreenDimsInv", "PostProcTintColor", "PostProcTintColorComp", "TransferAmount", "PostProcTargetDimsInv" };

// A cached model for one pass slot. The program, mesh and sources are the key it was built for,
// and they count only while made is true. With made false the model may still exist, and
// PassModelFor then refits it instead of creating another.
struct PassModel {
    bool made;
    EPostProcPass program;
    unsigned mesh;
    HGrTexture sources[2];
    HGrModel model;
};

// The render targets with the back buffer size and reset count they were made for. Once failed is
// set, MakeTargets refuses at once until PostProcInit or PostProcTerm clears it, so a device that
// cannot provide the targets is not asked again on each frame.
struct Targets {
    bool failed;
    bool made;
    uint32_t width;
    uint32_t height;
    HGrTexture slot[POSTPROC_TARGETS];
    unsigned resetCount;
    uint32_t wanted;
};

// The state shared by the functions here. activeTarget and activeDepth mirror what was last bound
// on the device, so code that sets a target directly must update them too, as ValidateTargets
// does. The defaults mean the back buffer with its depth buffer.
struct RenderState {
    bool supported;
    uint32_t enableMask;
    bool initialized;
    Targets targets;
    HGrTexture activeTarget;
    bool activeDepth = true;
    HGrGeoset quad;
    HGrGeoset grid;
    PassModel passes[PASS_SLOTS];
    uint32_t constants[CONSTANTS];
    HGrModel fallbackQuad;
};

RenderState s_render;

HGrDevice Device () {
    return nullptr;
}

// The pass models' materials hold the old targets: a new target may get a
// released one's handle value, so every pass model is rebuilt.
void ReleaseTargets () {
    for (HGrTexture & t : s_render.targets.slot) {
        HandleCloseSafe(t);
        t = nullptr;
    }
    s_render.targets.made = false;
    // Only the flag is dropped: the model stays, and PassModelFor gives it a material over the new
    // targets.
    for (PassModel & p : s_render.passes)
        p.made = false;
}

// The unit square as two triangles that share the edge between vertices 1 and 2. BindUnitView
// makes it cover the whole destination.
HGrGeoset MakeQuad () {
    static const float vertices[] = { 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0 };
    static const uint16_t indices[] = { 0, 1, 2, 2, 1, 3 };
    return GrGeosetCreate(4, GR_FVF_POSITION, vertices, 6, indices, 0);
}

// The unit square cut into cells, for the wave pass. Dividing by GRID_SIDE - 1 puts the last row
// and column at exactly 1, so the grid covers the same area as the quad.
HGrGeoset MakeGrid () {
    std::vector<float> vertices;
    for (unsigned row = 0; row < GRID_SIDE; ++row) {
        for (unsigned col = 0; col < GRID_SIDE; ++col)
            vertices.insert(vertices.end(), { (float)col / (GRID_SIDE - 1), (float)row / (GRID_SIDE - 1), 0 });
    }
    std::vector<uint16_t> indices;
    for (unsigned row = 0; row + 1 < GRID_SIDE; ++row) {
        for (unsigned col = 0; col + 1 < GRID_SIDE; ++col) {
            // The cell's first corner. Row 1, column 2 gives k = 42 and the triangles 42, 43, 82
            // and 82, 43, 83, in the same vertex order as the quad's.
            uint16_t k = (uint16_t)(row * GRID_SIDE + col);
            indices.insert(indices.end(), { k, (uint16_t)(k + 1), (uint16_t)(k + GRID_SIDE), (uint16_t)(k + GRID_SIDE), (uint16_t)(k + 1), (uint16_t)(k + GRID_SIDE + 1) });
        }
    }
    return GrGeosetCreate(GRID_SIDE * GRID_SIDE, GR_FVF_POSITION, vertices.data(), (unsigned)indices.size(), indices.data(), 0);
}

// Binds a model to the view that shows [0, 1] x [0, 1] whole.
void BindUnitView (HGrModel model) {
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, { 0, 0, 1, 1 }, 1);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    // The model has to be bound while the unit view is on top of the stacks. The pops below then
    // give the caller its own transforms back.
    GrModelSetTransform(model, 0);
    GrModelBindTransforms(1, &model);
    GrTransformPop(GR_TRANSFORM_WORLD);
    GrTransformPop(GR_TRANSFORM_VIEW);
    GrTransformPop(GR_TRANSFORM_PROJECTION);
}

// Binds a render target (null: the back buffer), flushing first when the
// target changes.
void BindTarget (HGrTexture target, bool depth) {
    // Skipping a repeated bind also skips its flush, so DrawPass flushes for itself after drawing.
    if (target == s_render.activeTarget && depth == s_render.activeDepth)
        return;
    (void)GrDeviceFlush(Device());
    (void)GrDeviceSetRenderTarget(Device(), target, depth);
    s_render.activeTarget = target;
    s_render.activeDepth = depth;
}

// Binds the existing targets in turn and takes the flush's result as the verdict on each, stopping
// at the first refusal. With no targets it returns true.
bool ValidateTargets () {
    bool verdict = true;
    for (unsigned slot : TARGET_ORDER) {
        HGrTexture target = s_render.targets.slot[slot];
        if (!target)
            continue;
        (void)GrDeviceFlush(Device());
        (void)GrDeviceSetRenderTarget(Device(), target, false);
        verdict = GrDeviceFlush(Device());
        if (!verdict)
            break;
    }
    (void)GrDeviceSetRenderTarget(Device(), nullptr, true);
    // The back buffer is restored on success and failure alike, and the cached binding with it.
    // Otherwise BindTarget could skip a bind that is needed.
    s_render.activeTarget = nullptr;
    s_render.activeDepth = true;
    return verdict;
}

// Makes the wanted targets for the back buffer's size and the device's
// reset count; false when the frame cannot be post-processed.
bool MakeTargets () {
    Targets & t = s_render.targets;
    if (t.failed)
        return false;
    uint32_t width = GrDeviceGetMetric(Device(), GR_METRIC_WIDTH);
    uint32_t height = GrDeviceGetMetric(Device(), GR_METRIC_HEIGHT);
    unsigned resetCount = GrDeviceGetResetCount(Device());
    // With the size unchanged, the targets are kept if the device was not reset, or if they still
    // validate after a reset. If validation fails, control falls through and they are made again.
    if (t.made && width == t.width && height == t.height) {
        if (resetCount == t.resetCount)
            return true;
        if (ValidateTargets()) {
            t.resetCount = resetCount;
            return true;
        }
    }
    // Recorded before the size check below, but made stays false until the targets validate, so an
    // early return does not pass for a finished set.
    t.width = width;
    t.height = height;
    t.resetCount = resetCount;
    ReleaseTargets();
    // The quarter targets need a back buffer of 4 pixels on a side: a
    // smaller one (a minimised window) is tried again next frame.
    if (width >> 2 == 0 || height >> 2 == 0)
        return false;
    bool made = true;
    for (unsigned slot : TARGET_ORDER) {
        if (!(t.wanted & 1u << slot))
            continue;
        // Slots 3 and 4 have the full size, 1 and 2 a quarter of each side, rounded down: a 1026 x
        // 770 back buffer gives 256 x 192.
        GrDims dims = slot >= 3 ? GrDims{ width, height } : GrDims{ width >> 2, height >> 2 };
        t.slot[slot] = GrTextureCreateRenderTargetEx(dims, GR_FORMAT_XRGB8888, false);
        if (!t.slot[slot])
            made = false;
    }
    if (made && ValidateTargets()) {
        (void)GrDeviceReset(Device());
        // Read again after the reset, so that a count changed by it does not force another
        // validation on the next frame.
        t.resetCount = GrDeviceGetResetCount(Device());
        t.made = true;
        return true;
    }
    // A partly made set is released as a whole. The chain needs its targets together.
    t.failed = true;
    ReleaseTargets();
    return false;
}

// The constant is passed as raw words, so the floats' bits are copied, not their values converted:
// 1.0f goes in as 0x3f800000.
void SetConstant (HGrModel model, EConstant constant, float x, float y, float z, float w) {
    const float values[4] = { x, y, z, w };
    uint32_t words[4];
    memcpy(words, values, sizeof(words));
    GrModelSetConstant(model, 0, s_render.constants[constant], words);
}

// Passes with a slot of their own keep their model from frame to frame. The two blur directions
// alternate within a frame, so sharing a slot would rebuild the model at each step. The remaining
// composition passes share slot 0, since a chain holds at most one of them.
unsigned PassSlot (EPostProcPass pass) {
    switch (pass) {
        case POSTPROC_PASS_WAVE:
            return 1;
        case POSTPROC_PASS_BLUR_H:
            return 2;
        case POSTPROC_PASS_BLUR_V:
            return 3;
        case POSTPROC_PASS_COPY:
            return 6;
        case POSTPROC_PASS_DOWNSAMPLE:
            return 8;
        case POSTPROC_PASS_MOTION_BLUR:
            return 10;
        default:
            return 0;
    }
}

// The pass's model over its sources, remade when its program, mesh or
// sources change; null when the graphics core refuses it.
HGrModel PassModelFor (EPostProcPass pass, HGrTexture source0, HGrTexture source1) {
    PassModel & p = s_render.passes[PassSlot(pass)];
    unsigned mesh = pass == POSTPROC_PASS_WAVE ? 1 : 0;
    if (p.made && p.program == pass && p.mesh == mesh && p.sources[0] == source0 && p.sources[1] == source1)
        return p.model;
    // The grid is made on the first wave pass. The quad must already exist from PostProcInit.
    if (mesh && !s_render.grid)
        s_render.grid = MakeGrid();
    HGrGeoset geoset = mesh ? s_render.grid : s_render.quad;
    const uint8_t * bytes;
    unsigned byteCount, textureCount;
    IPostProcPassProgram(pass, &bytes, &byteCount, &textureCount);
    const HGrTexture textures[2] = { source0, source1 };
    HGrMaterial material = GrMaterialCreateFromData(byteCount, bytes, textureCount, textures, 0, nullptr, 0);
    // Cleared before anything can fail, so a failed build is tried again on the next call instead
    // of matching an old key.
    p.made = false;
    if (!material || !geoset)
        return nullptr;
    // An existing model takes the new geoset and material and keeps the view it was bound to at
    // creation, so BindUnitView runs once per model.
    if (p.model) {
        GrModelSetGeoset(p.model, 0, geoset);
        GrModelSetMaterialAll(p.model, material);
    } else {
        p.model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
        if (p.model)
            BindUnitView(p.model);
    }
    HandleClose(material);
    if (!p.model)
        return nullptr;
    p.made = true;
    p.program = pass;
    p.mesh = mesh;
    p.sources[0] = source0;
    p.sources[1] = source1;
    return p.model;
}

// The back buffer is always bound with its depth buffer; the targets
// without one.
void DrawPass (HGrModel model, HGrTexture destination) {
    // A pass without a model is left out and the chain goes on. Its destination keeps what it held
    // before.
    if (!model)
        return;
    const Targets & t = s_render.targets;
    // A destination other than the back buffer or a full-size slot is a quarter target. For a 1024
    // x 768 back buffer it gets the constant 1/256, 1/192.
    bool quarter = destination && destination != t.slot[POSTPROC_TARGET_SCENE] && destination != t.slot[4];
    uint32_t width = quarter ? t.width >> 2 : t.width;
    uint32_t height = quarter ? t.height >> 2 : t.height;
    SetConstant(model, CONST_TARGET_DIMS_INV, 1.0f / (float)width, 1.0f / (float)height, 0, 0);
    BindTarget(destination, !destination);
    // Flushed straight away because the next pass may read this destination as its source.
    GrDeviceRenderModels(Device(), 1, &model, 1);
    (void)GrDeviceFlush(Device());
}

void ReleasePasses () {
    for (PassModel & p : s_render.passes) {
        HandleCloseSafe(p.model);
        p = {};
    }
}

// Made on first use and kept until PostProcTerm. A failure returns null and stores nothing, so the
// next call tries again.
HGrModel FallbackQuad () {
    if (s_render.fallbackQuad)
        return s_render.fallbackQuad;
    const uint32_t white = 0xffffffff;
    HGrTexture texture = GrTextureCreateSolid(&white);
    if (!texture)
        return nullptr;
    // One pass blending the quad's grey over the frame (twice the product:
    // 128 leaves it as it is); the grey is the model's colour, the stage's
    // factor, for colour and alpha alike.
    const uint32_t bufferOp = 14;
    const unsigned stageCount = 1;
    const uint32_t texArg = 0x4 | 0x8;
    const uint32_t colorOp = 0;
    const uint32_t alphaOp = 0;
    HGrMaterial material = GrMaterialCreatePasses(1, &bufferOp, &stageCount, 1, &texArg, &texture, &colorOp, &alphaOp, nullptr, nullptr, nullptr, GR_MATERIAL_DISABLE_CULLING, 14);
    HandleClose(texture);
    if (!material)
        return nullptr;
    // PostProcInit makes the quad only on a supported device, while this fallback also serves
    // unsupported ones.
    if (!s_render.quad)
        s_render.quad = MakeQuad();
    if (s_render.quad)
        s_render.fallbackQuad = GrModelCreate(1, &s_render.quad, &material, nullptr, nullptr);
    HandleClose(material);
    if (s_render.fallbackQuad)
        BindUnitView(s_render.fallbackQuad);
    return s_render.fallbackQuad;
}

} // namespace

// Maps bloom to the grey the fallback quad is drawn with; no bloom gives the neutral 128. A bloom
// of 0.5 gives 0.5 x 0.25 x 255 + 128 = 159.875, cut to 159, or 143 with add-smooth.
uint8_t IPostProcFallbackGrey (float bloom, bool addSmooth) {
    float grey = bloom * (addSmooth ? 0.125f : 0.25f) * 255 + 128;
    // Written as a negated test so that a NaN also ends here and does not reach the conversion to
    // an integer.
    if (!(grey < 255))
        return 255;
    return grey <= 0 ? 0 : (uint8_t)MathFloorPositive(grey);
}

// Lists the frame's passes in drawing order. Motion blur must come first: PostProcRender looks for
// it only at the head of the list, and its main loop treats it as a fatal error.
unsigned IPostProcChoosePasses (uint32_t mask, const PostProcFrame & frame, EPostProcPass out[POSTPROC_PASSES_MAX]) {
    unsigned count = 0;
    if (mask & POSTPROC_ACTIVE_MOTION_BLUR)
        out[count++] = POSTPROC_PASS_MOTION_BLUR;
    if (mask & (POSTPROC_ACTIVE_BLOOM | POSTPROC_ACTIVE_TINT)) {
        out[count++] = POSTPROC_PASS_DOWNSAMPLE;
        // Two rounds of horizontal then vertical blur. Ending on a vertical pass leaves the result
        // in the first quarter target, where the composition reads it.
        for (unsigned i = 0; i < 2; ++i) {
            out[count++] = POSTPROC_PASS_BLUR_H;
            out[count++] = POSTPROC_PASS_BLUR_V;
        }
        // Add-smooth bloom with a tint is legal: the flag only picks the
        // bloom pass, and the tint composition runs whatever it is.
        if (frame.overrideFlags & POSTPROC_OVERRIDE_WAVE)
            out[count++] = POSTPROC_PASS_WAVE;
        else if (mask & POSTPROC_ACTIVE_TINT)
            out[count++] = frame.tint[0] > 0 ? POSTPROC_PASS_TINT : POSTPROC_PASS_SATURATION;
        else
            out[count++] = frame.bloomAddSmooth ? POSTPROC_PASS_BLOOM_ADD_SMOOTH : POSTPROC_PASS_BLOOM;
    } else if (mask & POSTPROC_ACTIVE_POST) {
        // With post models alone, the scene is still drawn by way of the scene target, so it has
        // to be copied to the back buffer before they go on top.
        out[count++] = POSTPROC_PASS_COPY;
    }
    // The longest chain is motion blur, downsample, four blurs and one composition: 7 passes.
    ASSERT(count <= POSTPROC_PASSES_MAX);
    return count;
}

void PostProcInit () {
    RenderState & r = s_render;
    r.supported = false;
    r.enableMask = 0;
    uint32_t caps = GrDeviceGetMetric(Device(), METRIC_CAPS);
    // Both required bits must be set, hence the comparison with the whole mask; a plain nonzero
    // test would accept either one.
    if ((caps & CAPS_REQUIRED) == CAPS_REQUIRED && !(caps & CAPS_REFUSED) && GrDeviceGetMetric(Device(), METRIC_VIDEO_MEMORY) >= VIDEO_MEMORY_MIN) {
        r.supported = true;
        r.enableMask = 0xffffffff;
    }
    if (r.supported) {
        if (!r.quad)
            r.quad = MakeQuad();
        r.targets.wanted |= TARGET_QUARTER_1 | TARGET_QUARTER_2 | TARGET_FULL;
        // Gives a device whose targets failed earlier a new attempt.
        r.targets.failed = false;
        (void)MakeTargets();
        for (unsigned c = 0; c < CONSTANTS; ++c)
            r.constants[c] = GrMaterialConstantGetId(CONSTANT_NAMES[c]);
    }
    // Set on unsupported devices too. There enableMask is 0 and PostProcRender draws the plain
    // frame.
    r.initialized = true;
}

void PostProcTerm () {
    RenderState & r = s_render;
    // The handles are closed before the state is overwritten below, which would otherwise lose
    // them.
    ReleasePasses();
    ReleaseTargets();
    HandleCloseSafe(r.quad);
    HandleCloseSafe(r.grid);
    HandleCloseSafe(r.fallbackQuad);
    r = RenderState{};
    IPostProcResetValues();
}

bool PostProcIsInitialized () {
    return s_render.initialized;
}

// Slot 0 and slots without a target give null. The handle stays owned here, and MakeTargets may
// release it when the back buffer changes size, so it should not be kept across frames.
HGrTexture PostProcGetRenderTarget (unsigned slot) {
    ASSERT(slot < POSTPROC_TARGETS);
    return slot ? s_render.targets.slot[slot] : nullptr;
}

void PostProcRender (unsigned sceneCount, const HGrModel sceneModels[], unsigned postCount, const HGrModel postModels[], bool clear, uint32_t clearColor) {
    RenderState & r = s_render;
    const PostProcFrame & f = IPostProcGetFrame();
    uint32_t mask = f.activeMask | (postCount ? POSTPROC_ACTIVE_POST : 0);
    unsigned debugMode = GrDeviceGetDebugMode(Device());
    if (debugMode > 1 || !GrDeviceGetMetric(Device(), GR_METRIC_TEXTURE_LEVEL)) {
        mask = 0;
    } else {
        mask &= r.enableMask;
        if (mask) {
            // MakeTargets may release the targets, so none may still be bound. Both the chain's
            // last step and ValidateTargets return to the back buffer.
            ASSERT(!r.activeTarget);
            if (!MakeTargets())
                mask = 0;
        }
    }
    // Depth is cleared in either case; the caller decides only about the colour.
    uint32_t clearFlags = clear ? GR_CLEAR_COLOR | GR_CLEAR_DEPTH : GR_CLEAR_DEPTH;

    if (!mask) {
        // Kept from frame to frame: a steady frame allocates nothing here.
        static std::vector<HGrModel> s_scene;
        std::vector<HGrModel> & scene = s_scene;
        // Copied because the fallback quad may have to be appended to the caller's list.
        scene.assign(sceneModels, sceneModels + sceneCount);
        if (f.bloom > 0 && debugMode <= 1) {
            if (HGrModel quad = FallbackQuad()) {
                uint32_t grey = IPostProcFallbackGrey(f.bloom, f.bloomAddSmooth);
                // Repeats the grey in the four bytes, alpha included: 159 (0x9f) becomes
                // 0x9f9f9f9f.
                uint32_t color = grey * 0x01010101u;
                GrModelSetColor(quad, &color);
                scene.push_back(quad);
            }
        }
        GrDeviceClear(Device(), clearFlags, &clearColor);
        if (!scene.empty())
            GrDeviceRenderModels(Device(), (unsigned)scene.size(), scene.data(), 0);
        (void)GrDeviceFlush(Device());
        // Drops the handles but keeps the vector's capacity for the next frame.
        scene.clear();
        return;
    }

    HGrTexture sceneTarget = r.targets.slot[POSTPROC_TARGET_SCENE];
    HGrTexture quarter1 = r.targets.slot[1];
    HGrTexture quarter2 = r.targets.slot[2];
    EPostProcPass passes[POSTPROC_PASSES_MAX];
    unsigned passCount = IPostProcChoosePasses(mask, f, passes);
    unsigned next = 0;

    // On this path the scene is drawn to the back buffer and copied to the scene target
    // afterwards. Motion blur needs that order: the scene target must still hold the earlier
    // picture when the pass reads it.
    if (GrDeviceGetMetric(Device(), METRIC_MULTISAMPLE) || (mask & POSTPROC_ACTIVE_MOTION_BLUR)) {
        BindTarget(nullptr, true);
        GrDeviceClear(Device(), clearFlags, &clearColor);
        if (sceneCount)
            GrDeviceRenderModels(Device(), sceneCount, sceneModels, 0);
        if (next < passCount && passes[next] == POSTPROC_PASS_MOTION_BLUR) {
            HGrModel model = PassModelFor(POSTPROC_PASS_MOTION_BLUR, sceneTarget, nullptr);
            if (model) {
                float p = f.motionBlur[1];
                // The first two values inset the picture evenly: p = 1 gives 0 and 1, p = 1.1
                // gives 0.05 and 0.9. Twice the first plus the second stays 1.
                SetConstant(model, CONST_MOTION_BLUR, (p - 1) * 0.5f, 1 - (p - 1), 0, f.motionBlur[0]);
            }
            DrawPass(model, nullptr);
            // Advanced even when the model could not be made, since the main loop below must not
            // meet this pass.
            ++next;
        }
        // The copy feeds the remaining passes. It includes the motion blur just drawn, so a later
        // blurred frame mixes with the blended picture.
        BindTarget(nullptr, true);
        (void)GrDeviceCopyToTexture(Device(), sceneTarget);
    } else {
        BindTarget(sceneTarget, true);
        GrDeviceClear(Device(), clearFlags, &clearColor);
        if (sceneCount)
            GrDeviceRenderModels(Device(), sceneCount, sceneModels, 0);
    }

    float fullW = 1.0f / (float)r.targets.width;
    float fullH = 1.0f / (float)r.targets.height;
    // Shifted before the conversion to match the rounding MakeTargets used for the quarter
    // targets.
    float quarterW = 1.0f / (float)(r.targets.width >> 2);
    float quarterH = 1.0f / (float)(r.targets.height >> 2);
    bool horizontalNext = true;
    for (; next < passCount; ++next) {
        EPostProcPass pass = passes[next];
        HGrModel model = nullptr;
        // Null means the back buffer. Downsample and blur replace it; copy and composition draw to
        // the screen.
        HGrTexture destination = nullptr;
        switch (pass) {
            case POSTPROC_PASS_DOWNSAMPLE:
                model = PassModelFor(pass, sceneTarget, nullptr);
                destination = quarter1;
                if (model)
                    SetConstant(model, CONST_SCREEN_DIMS_INV, fullW, fullH, 0, 0);
                break;
            case POSTPROC_PASS_BLUR_H:
            case POSTPROC_PASS_BLUR_V:
                // Horizontal reads quarter1 and writes quarter2, vertical goes back, so a pass
                // does not read the target it is writing.
                horizontalNext = pass == POSTPROC_PASS_BLUR_H;
                model = PassModelFor(pass, horizontalNext ? quarter1 : quarter2, nullptr);
                destination = horizontalNext ? quarter2 : quarter1;
                if (model)
                    SetConstant(model, CONST_BLUR_PARAMS, quarterW, quarterH, 0, 1.0f);
                break;
            case POSTPROC_PASS_COPY:
                model = PassModelFor(pass, sceneTarget, nullptr);
                if (model)
                    SetConstant(model, CONST_SCREEN_DIMS_INV, fullW, fullH, 0, 0);
                break;
            case POSTPROC_PASS_MOTION_BLUR:
            case POSTPROC_PASS_KINDS:
                FATAL("No valid case for switch variable 'pass'");
                break;
            // The composition passes, wave included, combine the full-size scene with the blurred
            // quarter1. They get the same bloom, saturation and tint constants, whichever program
            // was chosen.
            default: {
                model = PassModelFor(pass, sceneTarget, quarter1);
                if (!model)
                    break;
                // Squeezes 0 to 1 into 0.008 to 0.988. Saturation below gets the same mapping.
                float bloom = f.bloom * 0.98f + 0.008f;
                SetConstant(model, CONST_BLOOM_AMOUNT, bloom, bloom, bloom, bloom);
                float saturation = f.tint[1] * 0.98f + 0.008f;
                SetConstant(model, CONST_SATURATION, saturation, saturation, saturation, saturation);
                SetConstant(model, CONST_TINT_COLOR, f.tintColor[0], f.tintColor[1], f.tintColor[2], f.tint[0]);
                SetConstant(model, CONST_TINT_COLOR_COMP, 1 - f.tintColor[0], 1 - f.tintColor[1], 1 - f.tintColor[2], f.tint[0]);
                if (pass == POSTPROC_PASS_WAVE)
                    SetConstant(model, CONST_DISTORT_AFT, f.waveAmplitude * f.fadeWeight, f.waveFrequency * 3.14159265f, f.wavePhase, 0);
                break;
            }
        }
        DrawPass(model, destination);
    }

    // Leaves the back buffer bound for the post models and for the assertion at the start of the
    // next frame's chain.
    BindTarget(nullptr, true);
    if (postCount) {
        // The passes wrote their depth over the scene's.
        GrDeviceClear(Device(), GR_CLEAR_DEPTH, &clearColor);
        GrDeviceRenderModels(Device(), postCount, postModels, 2);
    }
    (void)GrDeviceFlush(Device());
}
