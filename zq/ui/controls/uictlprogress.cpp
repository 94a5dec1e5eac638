// The game's progress looks over the engine progress bar: the thin timer
// rectangles that flash white and settle.
#include "zq/ui/controls/uictl.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/handle.h"
#include "base/rtl/mem.h"

#include <cmath>

namespace {

// Draws a bar as two recoloured copies of one shared white quad, a black background and a
// foreground inset by a pixel, over the engine progress control. Class init has to build the quad
// before a frame is created and clones it. From then on colour and geometry are separate: Recolor
// writes alpha, tint and flash into the models, Place writes their transforms. A flash message
// lifts a spring to 1 and subscribes to ticks, and Tick lets it fall back and unsubscribes once it
// has settled.
constexpr float SMOOTHING_SECONDS = 0.5f;
// A flash this small adds at most 255 / 512 = 0.498 to a channel, which rounds away, so snapping
// it to 0 shows no step.
constexpr float FLASH_SETTLED = 1.0f / 512;
constexpr uint32_t WHITE = 0xffffffff;
constexpr uint32_t LAYER_BACKGROUND = 0;
constexpr uint32_t LAYER_FOREGROUND = 1;

// Lives from class init to class term; frames draw their own clones of it.
HGrModel sm_whiteRectangleModel;

struct RectLook {
    FrameId m_frame = 0;
    // Starts at rest at 0, the value a flash falls back to.
    MathSpring1 m_flash = { SMOOTHING_SECONDS, { 0 }, { 0 }, { 0 } };
    float m_opacity = 1;
    HGrModel m_backgroundModel = nullptr;
    HGrModel m_foregroundModel = nullptr;
    // The low 24 bits are the tint; the top byte is ignored, since alpha comes from the opacity.
    uint32_t m_color = WHITE;
};

// Valid between create and destroy; the asserts catch a message outside that span.
RectLook * Get (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<RectLook *>(*hdr.param);
}

// Clamped before the cast, so a spring that swings past its ends cannot wrap a channel around.
uint8_t Byte (float v) {
    return (uint8_t)MathMin(MathMax(MathRoundF(v), 0.0f), 255.0f);
}

// Opacity counts squared: 0.5 gives 0.25 * 255 = 63.75, alpha 64. A flash moves a channel towards
// 255 by its share: 32 at a flash of 0.2 becomes 32 + 223 * 0.2 = 76.6, so 77.
void Recolor (const RectLook * r) {
    const uint32_t alpha = Byte(r->m_opacity * r->m_opacity * 255);
    const uint32_t background = alpha << 24;
    GrModelSetColor(r->m_backgroundModel, &background);
    const float flash = r->m_flash.position[0];
    uint32_t foreground = alpha << 24;
    for (unsigned shift = 0; shift < 24; shift += 8) {
        const float c = (float)((r->m_color >> shift) & 0xff);
        foreground |= (uint32_t)Byte(c + (255 - c) * flash) << shift;
    }
    GrModelSetColor(r->m_foregroundModel, &foreground);
}

// A rectangle of no size keeps a sliver: the transform needs a scale.
void PlaceModel (HGrModel model, float x, float y, float w, float h) {
    const float least = 0.001f * FrameGetPixelScale();
    // The quad spans 0 to 1, so the scale is the size itself and the translation its corner.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformScaleTranslate(GR_TRANSFORM_WORLD, { MathMax(w, least), MathMax(h, least), 1 }, { x, y, 0 });
    GrModelSetTransform(model, 0);
}

// The filled fraction: 0 without a maximum, at most 1 when the current
// value passed it.
float Fraction (FrameId frameId) {
    uint32_t curr = 0, max = 0;
    FrameSendMessage(frameId, CTL_PROGRESS_MSG_GET_CURR, nullptr, &curr);
    FrameSendMessage(frameId, CTL_PROGRESS_MSG_GET_MAX, nullptr, &max);
    if (!max)
        return 0;
    // Divided as floats: as integers 50 / 100 would be 0.
    return MathMin((float)curr / (float)max, 1.0f);
}

// Sizes are snapped to whole pixels. A bar 100 pixels wide has 98 inside its border, and 50 of 100
// fills 49 of them.
void Place (const RectLook * r) {
    MathVec2 size = {};
    FrameGetRects(r->m_frame, nullptr, &size, nullptr, nullptr);
    const float pixel = FrameGetPixelScale();
    const float w = MathRoundF(size.x / pixel) * pixel;
    const float h = MathRoundF(size.y / pixel) * pixel;
    PlaceModel(r->m_backgroundModel, 0, 0, w, h);
    const float inner = MathMax(w - 2 * pixel, 0.0f);
    const float filled = MathMax(MathRoundF(inner * Fraction(r->m_frame) / pixel) * pixel, 0.001f * pixel);
    PlaceModel(r->m_foregroundModel, pixel, pixel, filled, MathMax(h - 2 * pixel, 0.0f));
}

void Tick (RectLook * r, float seconds) {
    MathSpringUpdate1(&r->m_flash, seconds);
    // Both must be small: a position near 0 with speed left would still swing on.
    if (std::fabs(r->m_flash.position[0]) < FLASH_SETTLED && std::fabs(r->m_flash.velocity[0]) < FLASH_SETTLED) {
        r->m_flash.position[0] = r->m_flash.velocity[0] = 0;
        FrameUnsubscribe(r->m_frame, FRAME_MSG_TICK);
    }
    // Comes after the snap, so the last tick leaves the plain tint.
    Recolor(r);
}

} // namespace

int32_t UiCtlProgressRectProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlProgressProc;
            break;
        case FRAME_MSG_CLASS_INIT: {
            ASSERT(!sm_whiteRectangleModel);
            HGrMaterial material = GrMaterialCreateSolidEx(&WHITE, 0x3e0, 0);
            sm_whiteRectangleModel = GrModelCreateQuad({ 0, 0, 1, 1 }, 0, 0, material);
            HandleClose(material);
            break;
        }
        case FRAME_MSG_CLASS_TERM:
            ASSERT(sm_whiteRectangleModel);
            HandleClose(sm_whiteRectangleModel);
            sm_whiteRectangleModel = nullptr;
            break;
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param && !*hdr.param);
            // Built by placement new in zeroed memory, which is why destroy runs the destructor by
            // hand before FREE.
            RectLook * r = new (ALLOCZERO(sizeof(RectLook))) RectLook();
            r->m_frame = frameId;
            // Two clones, as the layers differ in colour and transform.
            r->m_backgroundModel = GrModelClone(sm_whiteRectangleModel);
            r->m_foregroundModel = GrModelClone(sm_whiteRectangleModel);
            *hdr.param = r;
            FrameSetOwnOpacity(frameId, 1);
            Recolor(r);
            Place(r);
            break;
        }
        case FRAME_MSG_DESTROY: {
            RectLook * r = Get(hdr);
            ASSERT(r->m_backgroundModel);
            ASSERT(r->m_foregroundModel);
            HandleClose(r->m_backgroundModel);
            HandleClose(r->m_foregroundModel);
            r->~RectLook();
            FREE(r);
            *hdr.param = nullptr;
            break;
        }
        case FRAME_MSG_OPACITY: {
            RectLook * r = Get(hdr);
            const float opacity = *static_cast<const float *>(msg);
            if (opacity != r->m_opacity) {
                r->m_opacity = opacity;
                Recolor(r);
            }
            break;
        }
        case FRAME_MSG_LAYOUT:
            Place(Get(hdr));
            break;
        case FRAME_MSG_TICK:
            Tick(Get(hdr), static_cast<const FrameMsgTick *>(msg)->raw);
            break;
        case FRAME_MSG_GET_MARGINS:
            ASSERT(result);
            *static_cast<MathRect *>(result) = { 0, 0, 0, 0 };
            return 0;
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure & measure = *static_cast<const FrameMsgMeasure *>(msg);
            *measure.size = { measure.width, 3 * FrameGetPixelScale() };
            return 0;
        }
        case CTL_PROGRESS_MSG_DRAW: {
            ASSERT(msg);
            const RectLook * r = Get(hdr);
            const uint32_t mask = static_cast<const CtlProgressDraw *>(msg)->update.invalidLayers;
            // An invalid layer gets its model added again. Recolor and Place change the models
            // themselves and so invalidate no layer.
            if (mask & (1u << LAYER_BACKGROUND))
                FrameAddModelContent(frameId, 1, &r->m_backgroundModel, LAYER_BACKGROUND);
            if (mask & (1u << LAYER_FOREGROUND))
                FrameAddModelContent(frameId, 1, &r->m_foregroundModel, LAYER_FOREGROUND);
            return 0;
        }
        case CTL_PROGRESS_MSG_INVALIDATE:
            // The pointer is itself the mask of changed parts, not an address.
            if ((uint32_t) reinterpret_cast<uintptr_t>(msg) & CTL_PROGRESS_PART_BAR)
                Place(Get(hdr));
            break;
        case UI_CTL_PROGRESS_MSG_FLASH: {
            RectLook * r = Get(hdr);
            // The velocity stays, so a flash during a running one carries on with the speed it
            // had.
            r->m_flash.position[0] = 1;
            // Shows the white at once, before the first tick.
            Recolor(r);
            FrameSubscribe(frameId, FRAME_MSG_TICK);
            return 0;
        }
        case UI_CTL_PROGRESS_MSG_SET_COLOR: {
            RectLook * r = Get(hdr);
            const uint32_t color = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            if (color != r->m_color) {
                r->m_color = color;
                Recolor(r);
            }
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
