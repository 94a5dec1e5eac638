// The content part: a frame's content layers, rebuilt once a frame when
// invalid, with the frame's opacity, fades, caret blinking, the dimming
// overlay behind modal frames and the destruction of faded-out frames.
#include "engine/frame/frlocal.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"

#include <cmath>

constexpr unsigned CARET_LAYER = 7;
constexpr uint32_t ALL_LAYERS = 0xFFFFFFFF;
constexpr uint32_t FRAME_LAYER_MASK = 0x20F; // drawn in the frame's rectangle
constexpr uint32_t CLIENT_LAYER_MASK = 0x1F0; // drawn in its client rectangle
constexpr float BLINK_SECONDS = 0.5f;
constexpr float DIM_SECONDS = 0.25f;

namespace {

struct ContentState {
    TList<CContent> m_invalid{ LinkOffsetOf(&CContent::m_invalidLink) };
    TList<CContent> m_fading{ LinkOffsetOf(&CContent::m_fadeLink) };
    TList<CContent> m_destroy{ LinkOffsetOf(&CContent::m_fadeLink) };
    TList<FrameDim> m_dims{ LinkOffsetOf(&FrameDim::link) };
    unsigned m_dimCount = 0;
    HGrMaterial s_material = nullptr;
    uint32_t s_layerInvalid = 0;
    Frame * m_rebuilding = nullptr;
    float m_blinkTimer = 0;
    bool m_blinkPhase = true;
    Frame * m_blinking = nullptr;
    unsigned m_pass = 0;
    // The ids of the fading frames, kept from update to update so that a
    // steady fade allocates nothing.
    TArray<FrameId> m_fadingIds;
    bool m_fadingWalk = false;
};

ContentState & S () {
    static ContentState s_state;
    return s_state;
}

Frame * FrameFromContent (CContent * content) {
    static const unsigned s_offset = LinkOffsetOf(&Frame::content);
    return reinterpret_cast<Frame *>(reinterpret_cast<uint8_t *>(content) - s_offset);
}

uint8_t AlphaOf (float opacity) {
    return (uint8_t)std::lround(MathMin(MathMax(opacity, 0.0f), 1.0f) * 255);
}

bool HiddenInTree (Frame * frame) {
    for (Frame * f = frame; f; f = f->relation.GetParent())
        if (f->state.Test(FRAME_STATE_VISIBILITY))
            return true;
    return false;
}

// The fade's elapsed time for the opacity it has now.
void FadeElapsedFromOpacity (CContent & c) {
    if (c.m_fadeDuration > 0 && c.m_fadeTarget != c.m_fadeSource)
        c.m_fadeElapsed = c.m_fadeDuration * (c.m_opacity - c.m_fadeSource) / (c.m_fadeTarget - c.m_fadeSource);
    else
        c.m_fadeElapsed = c.m_fadeDuration;
}

void ApplyOpacity (Frame * frame, float opacity) {
    uint8_t alpha = AlphaOf(opacity);
    if ((alpha == 0) != (frame->state.Test(FRAME_STATE_TRANSPARENT) != 0))
        frame->state.Change(alpha == 0 ? FRAME_STATE_TRANSPARENT : 0, alpha == 0 ? 0 : FRAME_STATE_TRANSPARENT, 0);
    if (frame->state.Test(FRAME_STATE_OWN_OPACITY)) {
        FrameId id = frame->msg.m_id;
        float o = opacity;
        frame->msg.Send(FRAME_MSG_OPACITY, &o, nullptr);
        if (!CMsg::Validate(id))
            return;
    } else {
        for (TArray<HGrModel> & layer : frame->content.m_layers)
            for (HGrModel model : layer)
                GrModelSetAlpha(model, alpha);
    }
    CRelationWalk walk(&frame->relation);
    for (Frame * child = walk.Step(FRAME_REL_FIRST_CHILD); child; child = walk.Step(FRAME_REL_NEXT_CHILD))
        if (!(child->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY)))
            ApplyOpacity(child, child->content.m_opacity * opacity);
}

void InvalidateTree (Frame * frame) {
    IFrameInvalidateLayers(frame, ALL_LAYERS);
    for (CRelation * c = frame->relation.GetRelative(FRAME_REL_FIRST_CHILD, nullptr); c; c = frame->relation.GetRelative(FRAME_REL_NEXT_CHILD, c))
        InvalidateTree(c->GetFrame());
}

// The frame's two views: its rectangle and its client rectangle, each as
// it is drawn (cut to its clip rect, its edges on the pixels the device's
// viewport takes), with the origin on the pixel grid. Content placed from
// the snapped origin is then neither stretched nor shifted off a frame
// that lies between pixels (a text as tall as its box kept its top row),
// and what lies outside the clip rect falls outside the view.
void SetView (Frame * frame, bool client) {
    const MathRect & r = client ? frame->rect.m_client : frame->rect.m_outer;
    IFrameSetOrthoView(IFrameGetDrawRect(frame, client));
    const float P = FrameGetPixelScale();
    GrTransformTranslate(1, { std::round(r.x0 / P) * P, std::round(r.y0 / P) * P, 1 });
}

void BindLayers (Frame * frame, uint32_t mask) {
    for (int pass = 0; pass < 2; ++pass) {
        uint32_t classMask = mask & (pass ? CLIENT_LAYER_MASK : FRAME_LAYER_MASK);
        // The screen dim is drawn in layer 0, in the frame's view.
        HGrModel dim = !pass && (classMask & 1) && frame->content.m_dim ? frame->content.m_dim->model : nullptr;
        bool any = dim != nullptr;
        for (unsigned l = 0; l < FRAME_CONTENT_LAYERS; ++l)
            any |= (classMask >> l & 1) && frame->content.m_layers[l].Count();
        if (!any)
            continue;
        SetView(frame, pass != 0);
        if (dim)
            GrModelBindTransform(dim);
        for (unsigned l = 0; l < FRAME_CONTENT_LAYERS; ++l)
            if ((classMask >> l & 1) && frame->content.m_layers[l].Count())
                GrModelBindTransforms(frame->content.m_layers[l].Count(), frame->content.m_layers[l].Ptr());
    }
}

uint8_t DimAlpha (float elapsed) {
    float c = MathMax(0.0f, (DIM_SECONDS - elapsed) * 4);
    return (uint8_t)std::lround((0.2f - 0.2f * c * c) * 255);
}

void Rebuild (Frame * frame) {
    CContent & c = frame->content;
    ContentState & s = S();
    MathVec2 size = { frame->rect.m_outer.x1 - frame->rect.m_outer.x0, frame->rect.m_outer.y1 - frame->rect.m_outer.y0 };
    MathRect rect = { 0, 0, size.x, size.y };
    MathRect client = { frame->rect.m_client.x0 - frame->rect.m_outer.x0, frame->rect.m_client.y0 - frame->rect.m_outer.y0, frame->rect.m_client.x1 - frame->rect.m_outer.x0, frame->rect.m_client.y1 - frame->rect.m_outer.y0 };
    if (HiddenInTree(frame) || size.x <= 0 || size.y <= 0 || client.x1 <= client.x0 || client.y1 <= client.y0) {
        c.ReleaseLayers(ALL_LAYERS);
        return;
    }
    uint32_t mask = c.m_invalid;
    c.ReleaseLayers(mask);
    s.s_layerInvalid = mask;
    s.m_rebuilding = frame;
    c.m_invalid = 0;
    FrameId id = frame->msg.m_id;
    if (mask & 1) {
        if (FrameDim * dim = c.m_dim) {
            if (dim->model) {
                IFrameCacheDropCommands();
                HandleClose(dim->model);
            }
            float W, H;
            IFrameGetRootSize(&W, &H);
            MathRect whole = { -frame->rect.m_outer.x0, -frame->rect.m_outer.y0, W - frame->rect.m_outer.x0, H - frame->rect.m_outer.y0 };
            dim->model = IFrameModelImage(whole, { 0, 0 }, { 1, 1 }, HandleDuplicateAs(s.s_material));
            GrModelSetAlpha(dim->model, DimAlpha(dim->elapsed));
        }
        // The second word is zeroed as well: receivers may read it.
        FrameElement element = { 0, 0, { rect.x0, rect.y0, rect.x1, rect.y1 }, 0, nullptr };
        frame->msg.Send(FRAME_MSG_ADD_ELEMENT, &element, nullptr);
    }
    if (CMsg::Validate(id)) {
        // The pressed and hovered non-client elements, for drawing the
        // borders, the title bar and the close button in their states.
        FrameMsgUpdateContent update = { mask, size.x, size.y, rect, client, 0, 0 };
        IFrameNonclientGetElements(frame, &update.clickElement, &update.trackElement);
        frame->msg.Send(FRAME_MSG_UPDATE_CONTENT, &update, nullptr);
    }
    if (CMsg::Validate(id)) {
        BindLayers(frame, mask);
        if (c.m_invalid)
            LogMsg(1, "Frame: Cyclical model invalidation detected (layers:%u)", c.m_invalid);
    }
    s.s_layerInvalid = 0;
    s.m_rebuilding = nullptr;
}

// Models go only into a layer of the frame under rebuild.
void CheckRebuilding (Frame * frame, uint32_t layer) {
    ContentState & s = S();
    ASSERT(layer < FRAME_CONTENT_LAYERS);
    ASSERT(s.m_rebuilding == frame && (s.s_layerInvalid & 1u << layer));
}

void AddModels (Frame * frame, uint32_t layer, unsigned count, HGrModel const models[], bool take) {
    ContentState & s = S();
    ASSERT(count);
    ASSERT(models);
    CheckRebuilding(frame, layer);
    CContent & c = frame->content;
    if (c.m_layerCount <= layer)
        c.m_layerCount = layer + 1;
    float opacity = frame->state.Test(FRAME_STATE_OWN_OPACITY) ? 1 : IFrameEffectiveOpacity(frame);
    uint8_t alpha = AlphaOf(opacity);
    for (unsigned i = 0; i < count; ++i) {
        HGrModel model = take ? models[i] : HandleDuplicateAs(models[i]);
        c.m_layers[layer].ArrayAdd(model);
        if (!frame->state.Test(FRAME_STATE_OWN_OPACITY) && alpha < 255)
            GrModelSetAlpha(model, alpha);
        if (layer == CARET_LAYER && !(s.m_blinking == frame && s.m_blinkPhase))
            GrModelSetVisible(model, false);
    }
    IFrameCacheDropCommands();
}

// Binds a new model to a fresh identity matrix and adds it.
void AddBuilt (FrameId frameId, uint32_t layer, HGrModel model, HGrModel * out) {
    Frame * frame = IFrameLookup(frameId);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
    AddModels(frame, layer, 1, &model, true);
    if (out)
        *out = HandleDuplicateAs(model);
}

void CheckContent (FrameId frameId, uint32_t layer) {
    ASSERT(frameId);
    ASSERT(layer < FRAME_CONTENT_LAYERS);
    CheckRebuilding(IFrameLookup(frameId), layer);
}

void CheckArt (const FrameDims & artDims, const wchar_t artFilename[]) {
    ASSERT(MathIsPow2(artDims.x));
    ASSERT(MathIsPow2(artDims.y));
    ASSERT(artDims.x >= artDims.y);
    ASSERT(artFilename);
}

} // namespace

unsigned CContent::CountModels(uint32_t layer) const {
    return layer < FRAME_CONTENT_LAYERS ? m_layers[layer].Count() : 0;
}

void CContent::ReleaseLayers(uint32_t mask) {
    bool any = false;
    for (unsigned l = 0; l < FRAME_CONTENT_LAYERS; ++l)
        any |= (mask >> l & 1) && m_layers[l].Count();
    if (!any)
        return;
    // The command list holds the models: it goes first.
    IFrameCacheDropCommands();
    for (unsigned l = 0; l < FRAME_CONTENT_LAYERS; ++l) {
        if (!(mask >> l & 1))
            continue;
        TArray<HGrModel> & layer = m_layers[l];
        while (layer.Count())
            HandleClose(layer.ArrayPop());
    }
}

void IFrameContentCreate (Frame * frame) {
    ContentState & s = S();
    s.m_invalid.ListLinkTail(&frame->content);
    if (frame->style & FRAME_STYLE_MODAL) {
        if (!s.m_dimCount++) {
            HGrTexture black = nullptr;
            const uint32_t color = 0xFF000000;
            black = GrTextureCreateSolidEx(&color, 0);
            uint32_t op = 7, flags = 18;
            s.s_material = GrMaterialCreate(1, &black, &op, &flags, nullptr, nullptr, 0x3e0, 10);
            HandleClose(black);
        }
        FrameDim * dim = new FrameDim;
        frame->content.m_dim = dim;
        s.m_dims.ListLinkTail(dim);
    }
}

void IFrameContentDestroy (Frame * frame) {
    ContentState & s = S();
    CContent & c = frame->content;
    c.ReleaseLayers(ALL_LAYERS);
    for (TArray<HGrModel> & layer : c.m_layers)
        layer.ArraySetAlloc(0, 0);
    if (FrameDim * dim = c.m_dim) {
        if (dim->model) {
            IFrameCacheDropCommands();
            HandleClose(dim->model);
        }
        delete dim;
        c.m_dim = nullptr;
        if (!--s.m_dimCount) {
            HandleClose(s.s_material);
            s.s_material = nullptr;
        }
    }
    c.m_fadeLink.LinkUnlink();
    c.m_invalidLink.LinkUnlink();
    if (s.m_blinking == frame)
        s.m_blinking = nullptr;
}

void IFrameInvalidateLayers (Frame * frame, uint32_t mask) {
    frame->content.m_invalid |= mask;
    S().m_invalid.ListLinkTail(&frame->content);
}

float IFrameEffectiveOpacity (Frame * frame) {
    float opacity = 1;
    for (Frame * f = frame; f; f = f->relation.GetParent()) {
        opacity *= f->content.m_opacity;
        if (f->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY))
            break;
    }
    return MathMin(MathMax(opacity, 0.0f), 1.0f);
}

void IFrameContentRectChanged (Frame * frame, bool outerSized, bool outerMoved, bool clientSized, bool clientMoved) {
    if (outerSized || clientSized) {
        IFrameInvalidateLayers(frame, ALL_LAYERS);
        return;
    }
    uint32_t mask = (outerMoved ? FRAME_LAYER_MASK : 0) | ((outerMoved || clientMoved) ? CLIENT_LAYER_MASK : 0);
    if (!mask)
        return;
    BindLayers(frame, mask);
    // The command list grouped frames by their viewports, which moved.
    for (const TArray<HGrModel> & layer : frame->content.m_layers)
        if (layer.Count()) {
            IFrameCacheDropCommands();
            break;
        }
}

void IFrameContentStateChanged (Frame * frame, uint32_t oldBits, uint32_t newBits) {
    ContentState & s = S();
    uint32_t changed = oldBits ^ newBits;
    if (changed & FRAME_STATE_FOCUS) {
        bool gained = newBits & FRAME_STATE_FOCUS;
        for (HGrModel model : frame->content.m_layers[CARET_LAYER])
            GrModelSetVisible(model, gained);
        s.m_blinkTimer = 0;
        s.m_blinkPhase = true;
        s.m_blinking = gained ? frame : (s.m_blinking == frame ? nullptr : s.m_blinking);
    }
    if (CState::VisibilityChanged(oldBits, newBits))
        InvalidateTree(frame);
}

void IFrameContentUpdate (float dt) {
    ContentState & s = S();
    // Each frame is rebuilt at most once per update; a frame that
    // invalidates itself while it is rebuilt waits for the next one.
    unsigned pass = ++s.m_pass;
    TList<CContent> pending(LinkOffsetOf(&CContent::m_invalidLink));
    for (;;) {
        for (CContent * c = s.m_invalid.Head(); c;) {
            CContent * next = s.m_invalid.ListNext(c);
            if (c->m_rebuildPass != pass)
                pending.ListLinkTail(c);
            c = next;
        }
        if (!pending.Head())
            break;
        while (CContent * c = pending.Head()) {
            c->m_invalidLink.LinkUnlink();
            c->m_rebuildPass = pass;
            Rebuild(FrameFromContent(c));
        }
    }
    while (CContent * c = s.m_destroy.Head()) {
        c->m_fadeLink.LinkUnlink();
        FrameDestroy(FrameFromContent(c)->msg.m_id);
    }
    s.m_blinkTimer += dt;
    if (s.m_blinkTimer > BLINK_SECONDS) {
        if (s.m_blinking)
            for (HGrModel model : s.m_blinking->content.m_layers[CARET_LAYER])
                GrModelSetVisible(model, s.m_blinkPhase);
        s.m_blinkTimer = 0;
        s.m_blinkPhase = !s.m_blinkPhase;
    }
    // Applying an opacity runs procedures, which may destroy fading
    // frames: the walk goes by ids (an update started by one of them walks
    // a list of its own).
    TArray<FrameId> nested;
    const bool outer = !s.m_fadingWalk;
    TArray<FrameId> & fading = outer ? s.m_fadingIds : nested;
    s.m_fadingWalk = true;
    fading.ArraySetCount(0);
    for (CContent * c = s.m_fading.Head(); c; c = s.m_fading.ListNext(c))
        fading.ArrayAdd(FrameFromContent(c)->msg.m_id);
    for (FrameId id : fading) {
        if (!CMsg::Validate(id))
            continue;
        Frame * frame = CMsg::Lookup(id);
        CContent * c = &frame->content;
        if (!c->m_fadeLink.IsLinked())
            continue;
        c->m_fadeElapsed += dt;
        c->m_opacity = c->m_fadeDuration > 0 ? c->m_fadeSource + MathMin(c->m_fadeElapsed / c->m_fadeDuration, 1.0f) * (c->m_fadeTarget - c->m_fadeSource) : c->m_fadeTarget;
        ApplyOpacity(frame, IFrameEffectiveOpacity(frame));
        if (!CMsg::Validate(id))
            continue;
        if (c->m_fadeElapsed >= c->m_fadeDuration) {
            if (c->m_fadeFlags & FRAME_FADE_FOCUS) {
                FrameSetFocus(id);
                if (!CMsg::Validate(id))
                    continue;
            }
            if (c->m_fadeFlags & FRAME_FADE_DESTROY)
                s.m_destroy.ListLinkTail(c);
            else
                c->m_fadeLink.LinkUnlink();
        }
    }
    if (outer)
        s.m_fadingWalk = false;
    for (FrameDim * dim = s.m_dims.Head(); dim;) {
        FrameDim * next = s.m_dims.ListNext(dim);
        dim->elapsed += dt;
        if (dim->model)
            GrModelSetAlpha(dim->model, DimAlpha(dim->elapsed));
        if (dim->elapsed >= DIM_SECONDS)
            dim->link.LinkUnlink();
        dim = next;
    }
}

// Public content functions.

void FrameAddModelContent (FrameId frameId, unsigned modelCount, HGrModel const models[], uint32_t layer) {
    ASSERT(!modelCount || models);
    Frame * frame = IFrameLookup(frameId);
    AddModels(frame, layer, modelCount, models, false);
}

void FrameAddImageContent (FrameId frameId, const MathRect & rect, HFrameImageList imgList, unsigned index, uint32_t layer, HGrModel * model) {
    CheckContent(frameId, layer);
    MathVec2 texDims, texPos;
    HGrMaterial material = FrameImageListGetImage(imgList, index, &texDims, &texPos);
    ASSERT(material);
    AddBuilt(frameId, layer, IFrameModelImage(rect, texPos, { texPos.x + texDims.x, texPos.y + texDims.y }, material), model);
}

void FrameAddMaterialContent (FrameId frameId, const MathRect & rect, HGrMaterial material, const MathVec2 & texDims, const MathVec2 & texPos, uint32_t layer, HGrModel * model) {
    CheckContent(frameId, layer);
    float snapped[4] = { rect.x0, rect.y0, rect.x1, rect.y1 };
    FrameSnapRect(snapped);
    AddBuilt(frameId, layer, IFrameModelImage({ snapped[0], snapped[1], snapped[2], snapped[3] }, texPos, { texPos.x + texDims.x, texPos.y + texDims.y }, HandleDuplicateAs(material)), model);
}

void FrameAddArtContent (FrameId frameId, const MathRect & rect, const wchar_t artFilename[], const FrameDims & artDims, const uint32_t texRect[4], uint32_t texOp, uint32_t texFlags, uint32_t layer, HGrModel * model) {
    CheckContent(frameId, layer);
    CheckArt(artDims, artFilename);
    if (model)
        *model = nullptr;
    if (rect.x1 <= rect.x0 || rect.y1 <= rect.y0)
        return;
    AddBuilt(frameId, layer, IFrameModelArt(rect, artFilename, artDims, texRect, texOp, texFlags), model);
}

void FrameAddColorContent (const FrameColorContent & content) {
    CheckContent(content.frameId, content.layer);
    float P = FrameGetPixelScale();
    MathRect r = content.rect;
    for (float * v : { &r.x0, &r.y0, &r.x1, &r.y1 })
        *v = std::ceil(*v / P - 0.01f) * P;
    AddBuilt(content.frameId, content.layer, IFrameModelOutline(r, content.color, content.flags), content.model);
}

void FrameAddArtGridContent (FrameId frameId, const MathRect & rect, const float borders[4], const wchar_t artFilename[], const FrameDims & artDims, uint32_t texOp, uint32_t texFlags, uint32_t layer, HGrModel * model) {
    CheckContent(frameId, layer);
    CheckArt(artDims, artFilename);
    AddBuilt(frameId, layer, IFrameModelGrid(rect, borders, artFilename, artDims, texOp, texFlags), model);
}

void FrameAddArtGridContentEx (FrameId frameId, const MathRect & rect, const float borders[4], const wchar_t artFilename[], const FrameDims & artDims, uint32_t texOp, uint32_t texFlags, uint32_t layer, HGrModel * model, uint32_t options) {
    CheckContent(frameId, layer);
    CheckArt(artDims, artFilename);
    AddBuilt(frameId, layer, IFrameModelGrid(rect, borders, artFilename, artDims, texOp, texFlags, options), model);
}

void FrameAddArtGridContentThirds (FrameId frameId, const MathRect & rect, const wchar_t artFilename[], const FrameDims & artDims, uint32_t texOp, uint32_t texFlags, uint32_t layer, HGrModel * model) {
    const float borders[4] = { (float)artDims.x / 3, (float)artDims.y / 3, (float)artDims.x / 3, (float)artDims.y / 3 };
    FrameAddArtGridContent(frameId, rect, borders, artFilename, artDims, texOp, texFlags, layer, model);
}

void FrameInvalidate (FrameId frameId) {
    IFrameInvalidateLayers(IFrameLookup(frameId), ALL_LAYERS);
}

void FrameInvalidateLayers (FrameId frameId, uint32_t layerFlags) {
    Frame * frame = IFrameLookup(frameId);
    ASSERT(layerFlags);
    IFrameInvalidateLayers(frame, layerFlags);
}

void FrameFade (FrameId frameId, float sourceOpacity, float targetOpacity, float seconds, uint32_t flags) {
    Frame * frame = IFrameLookup(frameId);
    ASSERT(seconds >= 0.0f);
    ASSERT(sourceOpacity >= 0.0f);
    ASSERT(sourceOpacity <= 1.0f);
    ASSERT(targetOpacity >= 0.0f);
    ASSERT(targetOpacity <= 1.0f);
    CContent & c = frame->content;
    if (flags & FRAME_FADE_FROM_SOURCE)
        c.m_opacity = sourceOpacity;
    c.m_fadeDuration = seconds;
    c.m_fadeFlags = flags;
    c.m_fadeSource = sourceOpacity;
    c.m_fadeTarget = targetOpacity;
    FadeElapsedFromOpacity(c);
    S().m_fading.ListLinkTail(&c);
}

void FrameSetOpacity (FrameId frameId, float opacity) {
    Frame * frame = IFrameLookup(frameId);
    ASSERT(opacity >= 0.0f);
    ASSERT(opacity <= 1.0f);
    CContent & c = frame->content;
    if (c.m_opacity == opacity)
        return;
    c.m_opacity = opacity;
    if (c.m_fadeLink.IsLinked())
        FadeElapsedFromOpacity(c);
    ApplyOpacity(frame, IFrameEffectiveOpacity(frame));
}

float FrameGetOpacity (FrameId frameId) {
    return IFrameLookup(frameId)->content.m_opacity;
}

void IFrameContentResetForTest () {
    ContentState & s = S();
    ASSERT(!s.m_dimCount);
    s.m_invalid.ListUnlinkAll();
    s.m_fading.ListUnlinkAll();
    s.m_destroy.ListUnlinkAll();
    s.m_blinking = nullptr;
    s.m_blinkTimer = 0;
    s.m_blinkPhase = true;
    s.s_layerInvalid = 0;
    s.m_fadingIds.ArraySetAlloc(0, 0);
}
