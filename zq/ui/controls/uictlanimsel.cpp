// The animated selection frame: two rings of art around the frame, the
// second's texture running along the ring.
#include "zq/ui/controls/uictl.h"

#include "engine/gr/grfvf.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"

#include <cmath>

namespace {

// Draws a two-ring frame around a control and slides the second ring's texture along it over time.
// Creation builds one model on the unit square and keeps it, with the scroll offset, in the object
// behind hdr.param. Content updates scale that model to the frame's current size, while each tick
// of its timer advances the offset, sets the texture transform again and invalidates the frame.
// The other handlers reach the object through Get, so they need creation to have run and
// destruction not to have.
constexpr uint32_t LAYER = 9;
constexpr uint32_t TIMER = 0;
// The frame art's own material flags (no culling, no depth test or
// write): with the depth and blend bits of 0x31a the rings are not drawn
// over the interface at all.
constexpr uint32_t MATERIAL_FLAGS = 0x3e0;
constexpr uint32_t MATERIAL_FLAGS_SCROLLING = 0x3e0 | 0x800;
constexpr uint32_t TEXTURE_FLAGS = 0x20;
// Five corner points, the first repeated to close the ring, with an edge and an inset vertex each:
// 5 * 2 = 10.
constexpr uint32_t RING_VERTICES = 10;
constexpr unsigned RING_INDICES = 24;

struct Vertex {
    float x, y, z, u, v;
};

struct AnimSelection {
    FrameId m_frame = 0;
    float m_offset = 0;
    float m_speed = 0;
    HGrModel m_model = nullptr;
};

AnimSelection * Get (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<AnimSelection *>(*hdr.param);
}

// A strip along the unit square's edge and its inset by width, u running
// 0 to 1 around it, over the texture rows v0 (edge) to v1 (inset).
HGrGeoset Ring (float width, float v0, float v1) {
    static const float CORNERS[5][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { 0, 0 } };
    Vertex vertices[RING_VERTICES];
    for (unsigned i = 0; i < 5; ++i) {
        const float x = CORNERS[i][0], y = CORNERS[i][1];
        const float u = 0.25f * (float)i;
        vertices[2 * i] = { x, y, 0, u, v0 };
        // Coordinates are exactly 0 or 1, so the non-zero test picks the inward direction: with
        // width 0.1, corner (1, 0) gives (0.9, 0.1). The width is a share of the square, so on a
        // 100 by 40 frame it becomes 10 across and 4 down.
        vertices[2 * i + 1] = { x ? x - width : width, y ? y - width : width, 0, u, v1 };
    }
    uint16_t indices[RING_INDICES];
    for (unsigned i = 0; i < 4; ++i) {
        // Side i joins vertex pairs i and i + 1. For i = 3, o is 6 and the highest index is 9, the
        // last vertex.
        const uint16_t o = (uint16_t)(2 * i);
        const uint16_t quad[6] = { o, (uint16_t)(o + 1), (uint16_t)(o + 2), (uint16_t)(o + 1), (uint16_t)(o + 3), (uint16_t)(o + 2) };
        for (unsigned k = 0; k < 6; ++k)
            indices[6 * i + k] = quad[k];
    }
    return GrGeosetCreate(RING_VERTICES, GR_FVF_POSITION | GR_FVF_TEXCOORD0, vertices, RING_INDICES, indices, 0);
}

HGrModel Build (float width) {
    HGrTexture texture = GrTextureCreateFromFile(UiArtPath(UI_ART_ANIM_SELECTION).chars, TEXTURE_FLAGS);
    const uint32_t texOp = 7, texFlags = 18;
    const int32_t noTransform = -1, transform = 0;
    HGrMaterial materials[2] = {
        GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, &noTransform, MATERIAL_FLAGS, 0),
        GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, &transform, MATERIAL_FLAGS_SCROLLING, 0),
    };
    // The order must match the materials: the second ring is paired with the scrolling one.
    HGrGeoset rings[2] = { Ring(width, 0.5f, 1), Ring(width, 0, 0.5f) };
    const uint8_t shown[2] = { 1, 1 };
    const uint32_t colors[2] = { 0xffffffff, 0xffffffff };
    HGrModel model = GrModelCreate(2, rings, materials, shown, colors);
    for (unsigned i = 0; i < 2; ++i) {
        // Only the model handle leaves this function; the handles it was built from are closed
        // here.
        HandleClose(rings[i]);
        HandleClose(materials[i]);
    }
    HandleClose(texture);
    return model;
}

void Scroll (AnimSelection * a) {
    GrTransformIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, { -a->m_offset, 0, 0 });
    GrModelSetTextureTransform(a->m_model, 0);
}

} // namespace

int32_t UiCtlAnimSelectionProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param && !*hdr.param && "!obj");
            AnimSelection * a = new (ALLOCZERO(sizeof(AnimSelection))) AnimSelection();
            a->m_frame = frameId;
            const bool thin = FrameTestStyles(frameId, UI_CTL_ANIM_SELECTION_STYLE_THIN) != 0;
            a->m_speed = thin ? UI_CTL_ANIM_SELECTION_SPEED_THIN : UI_CTL_ANIM_SELECTION_SPEED;
            a->m_model = Build(thin ? UI_CTL_ANIM_SELECTION_RING_THIN : UI_CTL_ANIM_SELECTION_RING);
            // Gives the model its texture transform at offset 0 before the first tick.
            Scroll(a);
            *hdr.param = a;
            FrameSetTimer(frameId, TIMER, UI_CTL_ANIM_SELECTION_PERIOD);
            break;
        }
        case FRAME_MSG_DESTROY: {
            AnimSelection * a = Get(hdr);
            HandleCloseSafe(a->m_model);
            // Pairs with the placement new at creation: destructor first, then the raw memory.
            a->~AnimSelection();
            FREE(a);
            *hdr.param = nullptr;
            break;
        }
        case FRAME_MSG_UPDATE_CONTENT: {
            const FrameMsgUpdateContent & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            AnimSelection * a = Get(hdr);
            if ((update.invalidLayers & (1u << LAYER)) && a->m_model) {
                GrTransformIdentity(GR_TRANSFORM_WORLD);
                // The corner (1, 1) lands on (width, height), so a resize needs no new geometry.
                GrTransformScaleTranslate(GR_TRANSFORM_WORLD, { update.width, update.height, 1 }, { 0, 0, 0 });
                GrModelSetTransform(a->m_model, 0);
                FrameAddModelContent(frameId, 1, &a->m_model, LAYER);
            }
            break;
        }
        case FRAME_MSG_TIMER: {
            const FrameMsgTimer & timer = *static_cast<const FrameMsgTimer *>(msg);
            if (timer.code != TIMER)
                break;
            AnimSelection * a = Get(hdr);
            FrameSetTimer(frameId, TIMER, UI_CTL_ANIM_SELECTION_PERIOD);
            a->m_offset += a->m_speed * timer.elapsed;
            // Drops whole turns: 2.3 becomes 0.3, and -0.25 becomes 0.75.
            a->m_offset -= std::floor(a->m_offset);
            // Written as a negated range so that NaN is caught too, as is a tiny negative offset
            // that rounds up to exactly 1.
            if (!(a->m_offset >= 0 && a->m_offset < 1))
                a->m_offset = 0;
            Scroll(a);
            FrameInvalidate(frameId);
            break;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
