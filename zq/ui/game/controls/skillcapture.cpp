// The capture flash: three rings that turn and shrink over an icon for
// three seconds, fading in and out, then end their own frame.
#include "zq/ui/game/controls/skillctl.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/mem.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr float FLASH_SECONDS = 3;
constexpr float PI = 3.14159265f;
constexpr FileId RINGS_FILE = 85012;

// One per frame, held in the frame's parameter slot from create to destroy; it owns the model
// handle.
struct Capture {
    FrameId frame;
    // Null when the geometry, texture, material or model could not be made; the flash then draws
    // nothing but still runs its time and ends its frame.
    HGrModel model;
    float elapsed;
};

// The members have to agree with the format flags given to GrGeosetCreateGrouped: position, group,
// one texture coordinate pair.
struct RingVertex {
    float x, y, z;
    uint32_t group;
    float u, v;
};

// Builds one model of three quads, each its own group with its own transform, so that Animate can
// turn and scale them separately. The caller owns the returned handle.
HGrModel CreateRings () {
    const float rects[3][4] = {
        { -0.0078125f, 0.0234375f, 0.3984375f, 0.4296875f },
        { -0.0078125f, 0.0234375f, 0.3984375f, 0.4296875f },
        { 0.390625f, 0.375f, 1.015625f, 1.0f },
    };
    RingVertex vertices[12];
    uint16_t indices[18];
    for (unsigned q = 0; q < 3; ++q) {
        const float * r = rects[q];
        // Corners run from -1 to 1 about the origin, so a transform's scale is half the drawn
        // side. The lower corners take the larger v.
        vertices[q * 4 + 0] = { -1, -1, 0, q, r[0], r[3] };
        vertices[q * 4 + 1] = { 1, -1, 0, q, r[2], r[3] };
        vertices[q * 4 + 2] = { 1, 1, 0, q, r[2], r[1] };
        vertices[q * 4 + 3] = { -1, 1, 0, q, r[0], r[1] };
        // Each quad has four vertices, so the third one (q = 2) starts at 8 and its indices are 8,
        // 10, 9, 8, 11, 10.
        const uint16_t base = (uint16_t)(q * 4);
        const uint16_t pattern[6] = { 0, 2, 1, 0, 3, 2 };
        for (unsigned i = 0; i < 6; ++i)
            indices[q * 6 + i] = (uint16_t)(base + pattern[i]);
    }
    const uint32_t transforms[3] = { 0, 1, 2 };
    HGrGeoset geoset = GrGeosetCreateGrouped(12, GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_TEXCOORD0, vertices, 18, indices, 3, nullptr, 3, transforms, 0);
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(RINGS_FILE, path);
    HGrTexture texture = GrTextureCreateFromFile(path, 0);
    const uint32_t op = 4, flags = 0x19A;
    HGrMaterial material = texture ? GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0x3E0, 0) : nullptr;
    HGrModel model = geoset && material ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    if (model)
        GrModelSetLayer(model, 6);
    // Success and failure both pass here, so the parts' local handles are closed either way and
    // only the model's leaves.
    HandleCloseSafe(texture);
    HandleCloseSafe(geoset);
    HandleCloseSafe(material);
    return model;
}

void Animate (Capture & c, float seconds) {
    c.elapsed += seconds;
    if (c.model) {
        const uint8_t b = SkillCaptureOpacity(c.elapsed);
        // The byte goes into all four channels, so colour fades together with alpha: 127 gives
        // 0x7F7F7F7F.
        const uint32_t color = (uint32_t)b << 24 | (uint32_t)b << 16 | (uint32_t)b << 8 | b;
        GrModelSetColor(c.model, &color);
        SkillCaptureRing rings[3];
        SkillCaptureRings(c.elapsed, rings);
        MathVec2 size;
        FrameGetRects(c.frame, nullptr, &size, nullptr, nullptr);
        for (unsigned k = 0; k < 3; ++k) {
            // The mean side sets the size: in a 64 x 64 frame a ring scale of 1 gives 51.2, a quad
            // 102.4 wide that reaches past the frame.
            const float scale = (size.x + size.y) / 2 * 0.8f * rings[k].scale;
            // Ring scales stay positive, so a zero here comes from the frame's size and holds for
            // the other rings too.
            if (!(scale > 0))
                break; // not laid out yet
            GrTransformIdentity(GR_TRANSFORM_WORLD);
            GrTransformScaleTranslate(GR_TRANSFORM_WORLD, { scale, scale, scale }, { size.x / 2, size.y / 2, 0 });
            GrTransformRotate(GR_TRANSFORM_WORLD, rings[k].angle, { 0, 0, -1 });
            GrModelSetTransform(c.model, k);
        }
    }
    // Keep this last: the destroy handler frees c. Time is counted even without a model or a size,
    // so the frame ends regardless.
    if (c.elapsed > FLASH_SECONDS)
        FrameDestroy(c.frame);
}

} // namespace

// Rises over the first 0.3 seconds, holds until 2.7, then falls to 0 at 3. At 0.15 seconds, f is
// 0.05 and a is 0.5, giving 127.
uint8_t SkillCaptureOpacity (float elapsed) {
    const float f = std::min(elapsed / FLASH_SECONDS, 1.0f);
    float a;
    if (f <= 0.1f)
        a = f / 0.1f;
    else if (f <= 0.9f)
        a = 1;
    else
        a = 1 - (f - 0.9f) / 0.1f;
    // Rounding can leave a slightly below 0 at f = 1, which floor would turn into -1 and the cast
    // into 255.
    a = std::clamp(a, 0.0f, 1.0f);
    return (uint8_t)std::floor(a * 255);
}

// All three end at scale 0.75, the third coming from 1.5 and the others from 1. The final angles
// are 180, -108 and 90 degrees, so the second turns against the rest.
void SkillCaptureRings (float elapsed, SkillCaptureRing rings[3]) {
    const float f = std::min(elapsed / FLASH_SECONDS, 1.0f);
    rings[0] = { 1 - 0.25f * f, f * PI };
    rings[1] = { 1 - 0.25f * f, -f * PI * 3 / 5 };
    rings[2] = { ((1 - f) * 0.5f + 0.5f) * 1.5f, f * PI * 0.5f };
}

int32_t GmCtlSkillCaptureProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!*hdr.param);
            *hdr.param = new (ALLOC(sizeof(Capture))) Capture{ hdr.frameId, CreateRings(), 0 };
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            // Pre-draw messages are the only thing that advances the flash.
            FrameSubscribe(hdr.frameId, FRAME_MSG_PRE_DRAW);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (Capture * c = static_cast<Capture *>(*hdr.param)) {
                HandleCloseSafe(c->model);
                // Undoes the placement new over ALLOC by hand, after the model handle is closed.
                c->~Capture();
                FREE(c);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_UPDATE_CONTENT: {
            const Capture * c = hdr.param ? static_cast<Capture *>(*hdr.param) : nullptr;
            const auto * u = static_cast<const FrameMsgUpdateContent *>(msg);
            // Adds the model only when layer 4 is being rebuilt; in between, Animate changes the
            // same model in place.
            if (c && c->model && (u->invalidLayers & (1u << 4))) {
                HGrModel model = c->model;
                FrameAddModelContent(hdr.frameId, 1, &model, 4);
            }
            return 0;
        }
        case FRAME_MSG_PRE_DRAW:
            if (Capture * c = hdr.param ? static_cast<Capture *>(*hdr.param) : nullptr) {
                Animate(*c, static_cast<const FrameMsgPreDraw *>(msg)->renderSeconds);
                // Animate may have ended the frame, so c is not used again.
                return 0;
            }
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
