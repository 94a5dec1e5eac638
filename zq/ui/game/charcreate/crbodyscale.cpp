// The body scale page: the character's height on a vertical slider that
// stands beside the creation model and follows it on the screen.
#include "zq/ui/game/charcreate/crbodyscale.h"

#include "zq/ui/game/charcreate/crcontext.h"
#include "zq/ui/game/charcreate/crlocal.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"
#include "engine/text/text.h"
#include "zq/char/cli/charappear.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/ui.h"
#include "zq/ui/uipregame.h"

#include <cmath>
#include <new>

namespace {

constexpr int32_t CHILD_LABEL = 0;
constexpr int32_t CHILD_SLIDER = 1;
constexpr int32_t CHILD_MARKER = 2;
constexpr uint32_t TEXT_LABEL = 418;
constexpr uint32_t LABEL_COLOR = 0xFFFFEAB8;
constexpr uint32_t SOUND_CHANGED = 0x2ACE4;
constexpr int32_t HEIGHT_MIN = -8;
constexpr int32_t HEIGHT_MAX = 7;
constexpr uint32_t ART_TRACK = 0x2826D;
constexpr uint32_t ART_MARKER = 0x2826F;
constexpr uint32_t ART_OP = 7;
constexpr uint32_t TRACK_FLAGS = 0x3e0;
constexpr float TRACK_WIDTH = 16;
// The track's quad shows the art's u 0 to 1 and v 0 to 0.6933594.
constexpr MathVec2 TRACK_TEX_DIMS = { 1, 0.6933594f };
constexpr uint32_t ART_THUMB = 0x2826B;
constexpr uint32_t THUMB_LAYER_FLAGS = 0x800;
constexpr float THUMB_SHIMMER_RATE = 5.737337f;
constexpr float THUMB_SHIMMER_SPAN = 0.011021f;

struct CrBodyScale {
    CrContext * m_context;
    FrameId m_frame;
    float m_bottom;
    float m_top;
    HGrModel m_thumb; // the slider's thumb, once it drew one
    float m_thumbTime;
};

struct ThumbVertex {
    float x, y, z, u, v;
};
constexpr uint32_t THUMB_FVF = 0x101;

// The thumb: three columns of two vertices over the rectangle (the left
// edge, 87 units before the right edge, the right edge) in two quads of the
// thumb art; its texture transform 0 scrolls it.
HGrModel MakeThumb (const float r[4]) {
    const float w = r[2] - r[0];
    if (!(w > 0) || !(r[3] > r[1]))
        return nullptr;
    HGrTexture texture = GrTextureCreateFromFile(UiArtPath(ART_THUMB).chars, 0);
    if (!texture)
        return nullptr;
    const uint32_t op = ART_OP, layerFlags = THUMB_LAYER_FLAGS;
    const int32_t transform = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, &transform, TRACK_FLAGS, 0);
    HandleClose(texture);
    const float columns[3][2] = { { r[0], 0.5f / w }, { r[0] + w - 87, 0.8300781f }, { r[2], 1 - 0.5f / w } };
    ThumbVertex v[6];
    for (unsigned c = 0; c < 3; ++c) {
        v[2 * c] = { columns[c][0], r[1], 0, columns[c][1], 1.0f / 64 };
        v[2 * c + 1] = { columns[c][0], r[3], 0, columns[c][1], 63.0f / 64 };
    }
    const uint16_t indices[12] = { 0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5 };
    HGrGeoset geoset = material ? GrGeosetCreate(6, THUMB_FVF, v, 12, indices, 0) : nullptr;
    HGrModel model = geoset ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    HandleCloseSafe(geoset);
    HandleCloseSafe(material);
    if (model) {
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(model, 0);
        GrTransformIdentity(GR_TRANSFORM_TEXTURE);
        GrModelSetTextureTransform(model, 0);
    }
    return model;
}

// The thumb's shimmer: its art sways sideways.
void Shimmer (CrBodyScale & page, float seconds) {
    if (!page.m_thumb)
        return;
    page.m_thumbTime += std::isfinite(seconds) ? seconds : 0;
    GrTransformIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, { std::sin(THUMB_SHIMMER_RATE * page.m_thumbTime) * THUMB_SHIMMER_SPAN, 0, 0 });
    GrModelSetTextureTransform(page.m_thumb, 0);
}

MathVec2 RootSize () {
    MathVec2 pos = {}, size = {}, parent = {};
    uint32_t align = 0;
    FrameGetRects(UiGetRootFrame(), &pos, &size, &parent, &align);
    return size;
}

float RootWidth () {
    return RootSize().x;
}

void SendHeight (const CrBodyScale & page) {
    CtlSliderSetValue(FrameGetChild(page.m_frame, CHILD_SLIDER), page.m_context->GetProperty(CHAR_APPEARANCE_HEIGHT));
}

void PlaceSlider (CrBodyScale & page, float bottom, float top) {
    const FrameId slider = FrameGetChild(page.m_frame, CHILD_SLIDER);
    if (!CrBodyScaleRangeShown(bottom, top)) {
        if (FrameGetOpacity(slider) > 0)
            FrameFade(slider, 1, 0, 1, 0);
        return;
    }
    if (FrameGetOpacity(slider) != 1)
        FrameFade(slider, 0, 1, 1, 0);
    MathVec2 pos = {}, size = {}, parent = {};
    uint32_t align = 0;
    FrameGetRects(page.m_frame, &pos, &size, &parent, &align);
    const FrameId label = FrameGetChild(page.m_frame, CHILD_LABEL);
    MathVec2 labelSize = { 0, 0 };
    FrameMeasure(&labelSize, label, { RootWidth() / 2, parent.y });
    const CrBodyScalePlacing p = CrBodyScalePlace(bottom, top, pos, parent, RootWidth());
    FrameSetRect(slider, p.slider[0], p.slider[1]);
    FrameSetRect(FrameGetChild(page.m_frame, CHILD_MARKER), p.marker[0], p.marker[1]);
    FrameSetRect(label, p.label, labelSize);
}

void Track (CrBodyScale & page) {
    float range[2] = { 0, 0 };
    if (const FrameId scene = page.m_context->GetPregameFrame())
        FrameSendMessage(scene, UI_PREGAME_MSG_GET_CREATE_RANGE, nullptr, range);
    const FrameId slider = FrameGetChild(page.m_frame, CHILD_SLIDER);
    if (!CrBodyScaleRangeShown(range[0], range[1])) {
        SendHeight(page);
        PlaceSlider(page, range[0], range[1]);
        return;
    }
    if (CrBodyScaleNeedsPlacing(page.m_top, range[1], FrameGetOpacity(slider))) {
        page.m_bottom = range[0];
        page.m_top = range[1];
        PlaceSlider(page, range[0], range[1]);
    }
}

} // namespace

bool CrBodyScaleRangeShown (float bottom, float top) {
    return !(bottom == 0 && top == 0) && top <= 1 && bottom >= -1;
}

CrBodyScalePlacing CrBodyScalePlace (float bottom, float top, const MathVec2 & pagePos, const MathVec2 & parentSize, float rootWidth) {
    // View units to the page's parent: y grows upward from its bottom.
    const float y0 = (bottom + 1) / 2 * parentSize.y, y1 = (top + 1) / 2 * parentSize.y;
    const float h = rootWidth / 2;
    // The rows are the parent's, the slider's left edge the screen's
    // middle; the children are placed in the page, which the state's form
    // may have put elsewhere than there (its bottom edge above the
    // parent's: the slider then stood that much above the head).
    const MathVec2 at = { h - pagePos.x, -pagePos.y };
    CrBodyScalePlacing p;
    p.slider[0] = { at.x, at.y + y0 - 48 };
    p.slider[1] = { h, y1 - y0 + 32 };
    p.marker[0] = { at.x + h - 32, at.y + y0 - 32 };
    p.marker[1] = { 32, y1 - y0 };
    p.label = { at.x + h - 144, at.y + y0 + 82 };
    return p;
}

bool CrBodyScaleNeedsPlacing (float storedTop, float top, float sliderOpacity) {
    if (sliderOpacity < 0.2f)
        return true;
    if (storedTop == 0)
        return top != 0;
    const float moved = (top - storedTop) / storedTop;
    return moved > 0.1f || moved < -0.1f;
}

// The slider of the page: vertical, its thumb 32 high across half the
// screen.
int32_t CrScaleSliderProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY: {
            const FrameClassQuery & query = *static_cast<const FrameClassQuery *>(msg);
            *query.baseProc = CtlSliderProc;
            *query.style |= CTL_SLIDER_STYLE_VERTICAL;
            break;
        }
        case CTL_SLIDER_MSG_GET_METRICS:
            if (result) {
                *static_cast<CtlSliderMetrics *>(result) = { 16, 32, RootWidth() / 2 };
                return 1;
            }
            break;
        case FRAME_MSG_ADD_ELEMENT: {
            // The page draws the track; the thumb is the page's art, handed
            // to the page for its shimmer. It goes in the layer the slider
            // rebuilds.
            const FrameElement & e = *static_cast<const FrameElement *>(msg);
            if (e.kind == CTL_SLIDER_ELEMENT_TRACK)
                return 0;
            if (e.kind != CTL_SLIDER_ELEMENT_THUMB)
                break;
            if (HGrModel thumb = MakeThumb(e.rect)) {
                FrameAddModelContent(hdr.frameId, 1, &thumb, e.layer);
                FrameSendMessage(FrameGetParent(hdr.frameId), CR_BODY_SCALE_MSG_SET_THUMB, HandleDuplicateAs(thumb), nullptr);
                if (e.model)
                    *e.model = thumb;
                else
                    HandleClose(thumb);
            }
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The marker beside the slider: an art grid over its rectangle, passed
// through by the mouse.
int32_t CrSliderMarkerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_UPDATE_CONTENT: {
            const auto & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            if (update.invalidLayers & 1)
                FrameAddArtGridContentThirds(hdr.frameId, update.rect, UiArtPath(ART_MARKER).chars, { 32, 32 }, ART_OP, 0, 0, nullptr);
            break;
        }
        case FRAME_MSG_GET_MARGINS:
            if (result) {
                *static_cast<MathRect *>(result) = { 1, 3, 1, 3 };
                return 0;
            }
            break;
        case FRAME_MSG_HIT_TEST:
        case FRAME_MSG_BOUNDS_TEST:
            if (const auto * test = static_cast<const FrameMsgHitTest *>(msg))
                if (test->result)
                    *test->result = 0;
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t CrBodyScaleProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    CrBodyScale * page = hdr.param ? static_cast<CrBodyScale *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            page = new (ALLOC(sizeof(CrBodyScale))) CrBodyScale{ static_cast<CrContext *>(*static_cast<void * const *>(msg)), hdr.frameId, 1, 1, nullptr, 0 };
            *hdr.param = page;
            const FrameId label = FrameCreate(hdr.frameId, 0x24000, CHILD_LABEL, CtlTextProc, nullptr, L"Label");
            FrameAddClass(label, CrPickLabelArtProc, 0);
            CtlTextSetCodedText(label, TextEncode(TEXT_LABEL));
            FrameSetTextStyle(label, 8);
            CtlTextSetColor(label, LABEL_COLOR);
            FrameSendMessage(label, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)0x10), nullptr);
            FrameSetMouseFlags(label, 0, 0xffffffff);
            CtlSliderRange range = { HEIGHT_MIN, HEIGHT_MAX };
            FrameCreate(hdr.frameId, 0, CHILD_SLIDER, CrScaleSliderProc, &range, L"ScaleSlider");
            const FrameId marker = FrameCreate(hdr.frameId, 0, CHILD_MARKER, CrSliderMarkerProc, nullptr, L"SliderMarker");
            FrameSetMouseFlags(marker, 0, 0xffffffff);
            SendHeight(*page);
            FrameApplyForm(hdr.frameId, L"CharCreate-AppearanceBodyScale");
            FrameSubscribe(hdr.frameId, FRAME_MSG_PRE_DRAW);
            FrameSubscribe(hdr.frameId, CR_MSG_APPEARANCE_CHANGED);
            FrameSubscribe(hdr.frameId, CR_MSG_SEX_CHANGED);
            FrameSubscribe(hdr.frameId, CR_MSG_PROFESSION_CHANGED);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (page) {
                HandleCloseSafe(page->m_thumb);
                FREE(page);
                *hdr.param = nullptr;
            }
            break;
        default:
            break;
    }
    if (!page)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_UPDATE_CONTENT: {
            // The track at the right edge, the root's height.
            const auto & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            if (update.invalidLayers & 1) {
                const MathRect track = { update.rect.x1 - TRACK_WIDTH, update.rect.y0, update.rect.x1, update.rect.y0 + RootSize().y };
                if (HGrTexture texture = GrTextureCreateFromFile(UiArtPath(ART_TRACK).chars, 0)) {
                    const uint32_t op = ART_OP, layerFlags = 0;
                    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr, TRACK_FLAGS, 0);
                    HandleClose(texture);
                    if (material) {
                        FrameAddMaterialContent(hdr.frameId, track, material, TRACK_TEX_DIMS, { 0, 0 }, 0, nullptr);
                        HandleClose(material);
                    }
                }
            }
            break;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & n = *static_cast<const FrameNotify *>(msg);
            if (n.childId == CHILD_SLIDER && (n.notifyId == CTL_SLIDER_NOTIFY_CHANGED || n.notifyId == CTL_SLIDER_NOTIFY_RELEASED)) {
                page->m_context->SetProperty(CHAR_APPEARANCE_HEIGHT, (int32_t)n.value);
                wchar_t path[FILE_ID_PATH_CHARS];
                FileMakeIdPath(SOUND_CHANGED, path);
                UiPlaySound(path);
            }
            break;
        }
        case FRAME_MSG_SHOW:
            if (msg) {
                FrameFade(hdr.frameId, 0, 1, 1, 4);
                SendHeight(*page);
            }
            break;
        case FRAME_MSG_LAYOUT: {
            page->m_bottom = page->m_top = 1;
            // The right half of the screen, bottom to top: the slider's
            // rows are the model's screen range mapped into the page's
            // parent, so the page must start at its parent's bottom edge.
            // Once placed here the form's row no longer moves it; the
            // creation frame's next layout hands it back to the form and
            // this places it again.
            const MathVec2 root = RootSize();
            FrameSetRect(hdr.frameId, { root.x / 2, 0 }, { root.x / 2, root.y });
            break;
        }
        case FRAME_MSG_PRE_DRAW:
            Track(*page);
            if (msg)
                Shimmer(*page, static_cast<const FrameMsgPreDraw *>(msg)->renderSeconds);
            break;
        case CR_BODY_SCALE_MSG_SET_THUMB:
            HandleCloseSafe(page->m_thumb);
            page->m_thumb = static_cast<HGrModel>(msg);
            return 0;
        case CR_MSG_APPEARANCE_CHANGED:
        case CR_MSG_SEX_CHANGED:
        case CR_MSG_PROFESSION_CHANGED:
            SendHeight(*page);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
