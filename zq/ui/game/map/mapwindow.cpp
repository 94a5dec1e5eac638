// The mission map window: it owns the view and the layers and hands them
// the input, the interface messages and the drawing passes; it draws the
// position arrow itself, and the shadow wedge of the embedded map.
#include "zq/ui/game/map/maplocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grtrans.h"
#include "engine/text/text.h"
#include "zq/char/cli/charcompass.h"
#include "zq/char/cli/charmove.h"
#include "zq/char/cli/charquest.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmcam.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr uint32_t TEXT_TITLE = 699;
constexpr uint32_t TEXT_TITLE_MISSION = 55784;
constexpr uint32_t ARROW_ART = 23867;
constexpr uint32_t ARROW_ART_OBSERVER = 158487;
constexpr uint32_t DRAG_CURSOR_ART = 89821;
constexpr uint32_t MODIFIER_CTRL = 1u << 1;
constexpr uint32_t MODIFIER_SHIFT = 1u << 2;
constexpr uint32_t BUTTON_LEFT = 1u << 0;
constexpr uint32_t BUTTON_MIDDLE = 1u << 1;
// The last interface message handed on to the layers; the range starts at FRAME_MSG_INTERFACE.
constexpr uint32_t UI_MSG_LAST_FOR_LAYERS = 0x10000166;
constexpr uint32_t WEDGE_COLOR = 0x60000000;

// The windows alive, for MapWindowGet.
std::vector<CMapWindow *> s_windows;

// Subscribed on behalf of all the layers, which get these through CMapWindow::UiMessage. Layers
// with messages of their own subscribe them in their constructors, on the same frame. The pre-draw
// message drives the per-frame work.
const uint32_t s_subscriptions[] = {
    UI_MSG_MAP_EXPLORED_CHANGED,
    UI_MSG_HERO_COMMAND_FLAG_CHANGED,
    UI_MSG_PARTY_COMMAND_FLAG_CHANGED,
    UI_MSG_GUILD_TERRITORIES_CHANGED,
    UI_MSG_QUEST_ADDED,
    UI_MSG_QUEST_ACTIVE_CLEARED,
    UI_MSG_QUEST_ACTIVE_SET,
    UI_MSG_QUEST_UPDATED,
    UI_MSG_QUEST_REMOVED,
    UI_MSG_QUEST_MARKER_CHANGED,
    FRAME_MSG_PRE_DRAW,
};

// Handed to the geoset as raw memory, so the fields must match the format used in ArrowModel:
// position first, then one pair of texture coordinates.
struct ArrowVertex {
    float x, y, z, u, v;
};

// The quad is 32 by 32, but y runs from -11.5 to 20.5, so the pivot lies 4.5 units below its
// middle; that pivot is what UpdateArrow puts on the map. Returns null if a part could not be
// made, and the caller owns the model.
HGrModel ArrowModel (bool observing) {
    static const ArrowVertex s_vertices[4] = {
        { -16, 20.5f, 0, 1.0f / 64, 1.0f / 64 },
        { 16, 20.5f, 0, 63.0f / 64, 1.0f / 64 },
        { -16, -11.5f, 0, 1.0f / 64, 63.0f / 64 },
        { 16, -11.5f, 0, 63.0f / 64, 63.0f / 64 },
    };
    static const uint16_t s_indices[6] = { 0, 1, 2, 2, 1, 3 };
    HGrGeoset geoset = GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEXCOORD0, s_vertices, 6, s_indices, 0);
    HGrTexture texture = GrTextureCreateFromFile(UiArtPath(observing ? ARROW_ART_OBSERVER : ARROW_ART).chars, 0x10);
    const uint32_t op = 7, flags = 0x192;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0x3e0, 0);
    HandleCloseSafe(texture);
    HGrModel model = geoset && material ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    HandleCloseSafe(geoset);
    HandleCloseSafe(material);
    if (model)
        GrModelSetLayer(model, 6);
    return model;
}

// Read once, when the window is built: a layer for the flags is added only if there are heroes, or
// henchmen with the party flag set, outside an outpost.
bool HasHeroFlags () {
    if (MissionCliGetMap() == MISSION_MAP_OUTPOST)
        return false;
    return (PartyCliGetHenchmanCount(PartyCliGetPlayerPartyId()) && PartyCliIsFlag80()) || CharCliHeroGetCount();
}

} // namespace

// Builds one triangle for each axis on which the anchor lies outside the adjusted rectangle, so
// the result is 0, 3 or 6 points. A rectangle of 0 to 100 is first adjusted to x 5 to 96, y 4 to
// 103. The anchor (150, 50) is then off in x alone, giving (150, 50), (96, 4), (96, 103).
unsigned MapWedgeTriangles (const MathRect & rect, const MathVec2 & a, MathVec2 out[6]) {
    const MathRect r = { rect.x0 + 5, rect.y0 + 4, rect.x1 - 4, rect.y1 + 3 };
    const bool offV = a.y < r.y0 || a.y > r.y1, offH = a.x < r.x0 || a.x > r.x1;
    // The edge on the anchor's side of the middle becomes the base of the triangle.
    const float cx = a.x < (r.x0 + r.x1) / 2 ? r.x0 : r.x1, cy = a.y < (r.y0 + r.y1) / 2 ? r.y0 : r.y1;
    unsigned n = 0;
    if (offV) {
        out[n++] = a;
        out[n++] = { r.x0, cy };
        out[n++] = { r.x1, cy };
    }
    if (offH) {
        out[n++] = a;
        out[n++] = { cx, r.y0 };
        out[n++] = { cx, r.y1 };
    }
    return n;
}

// The order of the pushes is the drawing order, from the ground up, and MouseDown asks the layers
// in reverse. All layers share the one view, which this window owns.
CMapWindow::CMapWindow(FrameId frameId)
    : m_frameId(frameId), m_view(MapViewCreate(frameId)) {
    if (m_view->m_ownImage) {
        // Set before the layers exist, so none of them has geometry built for another zoom.
        m_view->SetZoom(MAP_OWN_IMAGE_ZOOM);
        m_layers.push_back(new CMapLayerAreaImage(m_view));
    } else
        m_layers.push_back(new CMapLayerMapView(m_view));
    if (HasHeroFlags())
        m_layers.push_back(new CMapLayerHeroFlags(m_view));
    m_layers.push_back(new CMapLayerMarkers(m_view, frameId));
    if (MissionCliIsObserver())
        m_layers.push_back(new CMapLayerObserverAgents(m_view, frameId));
    FrameSetMouseFlags(frameId, 0x22, 0);
}

CMapWindow::~CMapWindow() {
    HandleCloseSafe(m_arrow);
    HandleCloseSafe(m_wedge);
    // The wedge frame belongs to the parent, which may have destroyed it already, hence the
    // validity test.
    if (m_wedgeFrame && FrameIsValid(m_wedgeFrame))
        FrameDestroy(m_wedgeFrame);
    // The layers hold a pointer to the view, so they go first.
    for (CMapLayer * layer : m_layers)
        delete layer;
    delete m_view;
}

// Second stage of creation, run once the window is in s_windows, so lookups by frame id already
// find it.
void CMapWindow::AfterCreate() {
    const MissionClientData & row = ConstMissionGetClientData(MissionCliGetMissionId());
    if (row.nameTextId)
        FrameSetTitle(m_frameId, TextEncodeFormat(TEXT_TITLE_MISSION, 10, TextEncode(TEXT_TITLE), 11, TextEncode(row.nameTextId), 0));
    else
        FrameSetTitle(m_frameId, TextEncode(TEXT_TITLE));
    FrameSetMouseFlags(m_frameId, FRAME_MOUSE_DROP, 0);
    for (uint32_t msgId : s_subscriptions)
        FrameSubscribe(m_frameId, msgId);
    FrameSubscribe(m_frameId, FRAME_MSG_RENDER);
    m_arrow = ArrowModel(MissionCliIsObserver());
    UpdateArrow();
    // The frame system clips a frame's content to its rectangle, and the
    // wedge reaches out of the window to its anchor: it is drawn by a
    // frame of the parent's that covers both, under the window's
    // siblings, taking no mouse input.
    if (!m_view->IsFloating())
        if (const FrameId parent = FrameGetParent(m_frameId)) {
            m_wedgeFrame = FrameCreate(parent, 0, MAP_WINDOW_WEDGE_CHILD, MapWedgeProc, nullptr, nullptr);
            // The wedge frame carries this window's frame id, through which MapWedgeProc finds the
            // window to draw for.
            FrameSetUserData(m_wedgeFrame, m_frameId);
            FrameSetLayer(m_wedgeFrame, -1);
            FrameSetMouseFlags(m_wedgeFrame, 0, 0xffffffff);
        }
    // The first centre is a jump, so the map does not slide in from nowhere on opening.
    m_view->SetCentre(m_view->GetFocusPoint(), 1);
}

// A press is offered in turn to the ctrl and shift move command, to the layers, and last to
// dragging.
void CMapWindow::MouseDown(const FrameMsgMouse & mouse) {
    if (MissionCliIsFlag04Set() && (mouse.modifiers & MODIFIER_CTRL) && (mouse.modifiers & MODIFIER_SHIFT)) {
        const MathVec2 w = m_view->MapToWorld(m_view->WindowToMap({ mouse.x, mouse.y }));
        CharCliSendMoveToPoint({ w.x, w.y, 0, 0 });
        return;
    }
    // Topmost layer first; the first to return nonzero has taken the click and the rest are not
    // asked.
    for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it)
        if ((*it)->Click(mouse))
            return;
    // Any button can start a drag; MouseMove looks at the button state to tell panning from
    // zooming.
    m_dragging = true;
    m_lastMouse = { mouse.x, mouse.y };
    FrameSetCursorImage(m_frameId, UiArtPath(DRAG_CURSOR_ART).chars, { 6, 6 });
}

void CMapWindow::MouseMove(const FrameMsgMouse & mouse) {
    const MathVec2 p = { mouse.x, mouse.y };
    // Tooltips are updated only while not dragging, so they do not flicker as the map moves under
    // the mouse.
    if (!m_dragging) {
        for (CMapLayer * layer : m_layers)
            layer->Hover(mouse);
        return;
    }
    if (mouse.buttonState & BUTTON_LEFT) {
        // Moves the centre against the mouse so the grabbed spot stays under it: if the pointer
        // goes from map x 40 to 45, the centre goes 5 to the left. It has to be immediate, or the
        // next WindowToMap would measure from a centre still in motion.
        const MathVec2 a = m_view->WindowToMap(m_lastMouse), b = m_view->WindowToMap(p), c = m_view->Centre();
        m_view->SetCentre({ c.x + a.x - b.x, c.y + a.y - b.y }, 1);
    }
    if (mouse.buttonState & BUTTON_MIDDLE) {
        // The mouse y spans 2 over the window's height, so dragging from bottom to top adds 0.5 to
        // the zoom.
        m_view->SetZoom(m_view->GetZoom() + (p.y - m_lastMouse.y) * 0.25f);
        for (CMapLayer * layer : m_layers)
            layer->ZoomChanged();
    }
    m_lastMouse = p;
}

void CMapWindow::MouseUp() {
    // A release without a drag, as after a click a layer took, must not clear a cursor this window
    // never set.
    if (!m_dragging)
        return;
    m_dragging = false;
    FrameClearCursor(m_frameId);
}

void CMapWindow::Wheel(int32_t delta) {
    // A delta of 120 adds 0.5. SetZoom clamps the result, and the layers are told afterwards so
    // that they rebuild for the new zoom.
    m_view->SetZoom(m_view->GetZoom() + (float)delta / 240.0f);
    for (CMapLayer * layer : m_layers)
        layer->ZoomChanged();
}

void CMapWindow::Render() {
    // The layers replace both transforms in SetupLayerProjection; the pushes here and pops at the
    // end keep that from leaking into other frames' drawing.
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    for (CMapLayer * layer : m_layers)
        layer->Render();
    // A second pass over the layers, so any overlay lies above the main drawing of all of them.
    for (CMapLayer * layer : m_layers)
        layer->RenderOverlay();
    const uint32_t * r = m_view->m_missionRect;
    m_arrowDrawn = false;
    // A mission that is only a spot maps every position to one point, so an arrow there would say
    // nothing and is left out.
    if (r[2] > r[0] && r[3] > r[1] && m_arrow) {
        m_view->SetupLayerProjection();
        GrModelBindTransforms(1, &m_arrow);
        GrDeviceRenderModels(nullptr, 1, &m_arrow, 0);
        m_arrowDrawn = true;
    }
    GrTransformPop(GR_TRANSFORM_VIEW);
    GrTransformPop(GR_TRANSFORM_PROJECTION);
}

void CMapWindow::Layout(float width, float height) {
    m_size = { width, height };
    // The view's size must be set before SetCentre, which clamps by it.
    m_view->m_size = m_size;
    m_view->SetCentre(m_view->Target(), 1);
}

// The frame's work in order: find the focus point, run down the follow delay, move the spring,
// decide whether to follow, then update the layers, arrow and wedge with the centre settled.
void CMapWindow::PreDraw(float dt) {
    const MathVec2 p = m_view->GetFocusPoint();
    const float dx = p.x - m_lastFocus.x, dy = p.y - m_lastFocus.y;
    // Compares squares: 0.0004 is 0.02 squared, so the focus must move more than 0.02 map units
    // since the last frame to count as moving.
    const bool moved = dx * dx + dy * dy > 0.0004f;
    m_lastFocus = p;
    if (m_followDelay != 0)
        m_followDelay = std::max(0.0f, m_followDelay - dt);
    MathSpringUpdate2(&m_view->m_spring, dt);
    const bool observer = MissionCliIsObserver();
    // Dragging holds off following. An observer's delay restarts on every frame of the drag, a
    // player's only on frames where the focus moves, so after the release the map rests for a
    // while before it goes back.
    if (m_dragging) {
        if (moved)
            m_followDelay = observer ? MAP_FOLLOW_DELAY_OBSERVER : MAP_FOLLOW_DELAY;
        else if (observer)
            m_followDelay = MAP_FOLLOW_DELAY_OBSERVER;
    } else if (observer) {
        const float zoom = m_view->GetZoom();
        const MathVec2 v = { m_size.x / zoom, m_size.y / zoom }, c = m_view->Centre();
        // An observer's map follows only when the focus nears the edge, within an eighth of the
        // shorter side. With 80 by 64 visible around x = 100, the margin is 8 and the focus may
        // roam from 68 to 132.
        const float margin = std::min(v.x, v.y) / 8;
        const bool outside = p.x < c.x - v.x / 2 + margin || p.x > c.x + v.x / 2 - margin || p.y < c.y - v.y / 2 + margin || p.y > c.y + v.y / 2 - margin;
        if (outside && m_followDelay == 0)
            m_view->SetCentre(p, 0);
    } else if (moved && m_followDelay == 0)
        m_view->SetCentre(p, 0);
    for (CMapLayer * layer : m_layers)
        layer->Update(dt);
    UpdateArrow();
    PlaceWedge();
}

void CMapWindow::UiMessage(uint32_t msgId, const void * payload) {
    for (CMapLayer * layer : m_layers)
        layer->UiMessage(msgId, payload);
}

// Sets the arrow's place, facing and colour. For an observer it marks the camera's eye, otherwise
// the focus point.
void CMapWindow::UpdateArrow() {
    const bool observer = MissionCliIsObserver();
    MathVec2 at;
    if (observer) {
        MathVec3 eye = {}, target = {};
        float fov = 0;
        GmCamGetCurrentView(&eye, &target, &fov);
        at = m_view->WorldToMap({ eye.x, eye.y });
    } else
        at = m_view->GetFocusPoint();
    MathVec3 dir = {};
    GmCamGetViewVector(&dir, observer);
    // Looking straight down leaves no direction on the ground: the arrow
    // keeps its last facing.
    float len2 = dir.x * dir.x + dir.y * dir.y;
    // Tiny or non-finite lengths are skipped, since dividing by them would put bad numbers into
    // m_facing, where they would stay for later frames.
    if (len2 > 1e-8f && std::isfinite(len2)) {
        MathRSqrt(&len2);
        m_facing = { dir.x * len2, dir.y * len2 };
    }
    // The facing above is kept up to date even when the arrow model could not be made.
    if (!m_arrow)
        return;
    const float s = 1 / m_view->GetZoom(), nx = m_facing.x, ny = m_facing.y;
    // Turns the arrow's own up direction onto the facing: facing (1, 0) sends (0, 1) to (s, 0),
    // pointing right, and (0, 1) leaves it upright. World north is up in the drawing, so only the
    // position has its y negated. The scale 1 / zoom keeps the arrow's size on screen constant.
    const float r0[4] = { ny * s, nx * s, 0, at.x };
    const float r1[4] = { -nx * s, ny * s, 0, -at.y };
    const float r2[4] = { 0, 0, 1, 0 };
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformSetBasis(GR_TRANSFORM_WORLD, r0, r1, r2);
    GrModelSetTransform(m_arrow, 0);
    GrTransformPop(GR_TRANSFORM_WORLD);
    // Frame opacity and the arrow's own alpha multiply. A product of 0.5 gives 127, the fraction
    // being dropped, and so the colour 0x7fffffff.
    const uint32_t alpha = (uint32_t)std::floor(std::clamp(FrameGetOpacity(m_frameId) * m_arrowAlpha, 0.0f, 1.0f) * 255);
    const uint32_t color = alpha << 24 | 0xffffff;
    GrModelSetColor(m_arrow, &color);
}

// A wedge from the rectangle's edge to the anchor, in frame units, with
// the identity world transform (a model whose world transform is never set
// draws nothing); null when the anchor lies inside.
HGrModel MapWedgeModel (const MathRect & rect, const MathVec2 & anchor) {
    MathVec2 points[6];
    const unsigned n = MapWedgeTriangles(rect, anchor, points);
    if (!n)
        return nullptr;
    float vertices[6][3];
    uint16_t indices[6];
    for (unsigned i = 0; i < n; ++i) {
        vertices[i][0] = points[i].x;
        vertices[i][1] = points[i].y;
        vertices[i][2] = 0;
        // Triangles share no vertices, so the indices simply count up and n serves as both counts.
        indices[i] = (uint16_t)i;
    }
    HGrGeoset geoset = GrGeosetCreate(n, GR_FVF_POSITION, vertices, n, indices, 0);
    const uint32_t color = WEDGE_COLOR;
    // The vertices carry positions alone, so the colour comes from a one-colour texture.
    HGrTexture texture = GrTextureCreateSolid(&color);
    const uint32_t op = 7, flags = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0x3e0, 0);
    HandleCloseSafe(texture);
    HGrModel model = geoset && material ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    HandleCloseSafe(geoset);
    HandleCloseSafe(material);
    if (!model)
        return nullptr;
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD);
    return model;
}

// The wedge frame covers the window and the anchor, with a margin for the
// wedge rectangle's reach past the window's edge.
void CMapWindow::PlaceWedge() {
    // The embedded map is the only one with a wedge frame, and the parent may have destroyed it.
    if (!m_wedgeFrame || !FrameIsValid(m_wedgeFrame))
        return;
    const FrameId parent = FrameGetParent(m_frameId);
    MathVec2 a = {}, b = {};
    // Two opposite corners are mapped into the parent's space; the min and max below make the
    // result independent of which one comes out lower.
    FrameMapPoint(&a, m_frameId, { 0, 0 }, parent);
    FrameMapPoint(&b, m_frameId, m_size, parent);
    constexpr float MARGIN = 8;
    const MathVec2 lo = { std::min({ a.x, b.x, m_anchor.x }) - MARGIN, std::min({ a.y, b.y, m_anchor.y }) - MARGIN };
    const MathVec2 hi = { std::max({ a.x, b.x, m_anchor.x }) + MARGIN, std::max({ a.y, b.y, m_anchor.y }) + MARGIN };
    const MathRect placed = { lo.x, lo.y, hi.x, hi.y };
    // Called on every pre-draw, so an unchanged rectangle returns here without a redraw. An anchor
    // that moves within the same rectangle would look unchanged too, which is why the set-anchor
    // message clears m_wedgePlaced first.
    if (m_wedgePlaced.x0 == placed.x0 && m_wedgePlaced.y0 == placed.y0 && m_wedgePlaced.x1 == placed.x1 && m_wedgePlaced.y1 == placed.y1)
        return;
    m_wedgePlaced = placed;
    FrameSetRect(m_wedgeFrame, lo, { hi.x - lo.x, hi.y - lo.y });
    FrameInvalidate(m_wedgeFrame);
}

// Works in the wedge frame's own space: the window's corners and the anchor are all mapped there,
// so the shape is right wherever PlaceWedge has put that frame.
void CMapWindow::DrawWedge() {
    if (!m_wedgeFrame)
        return;
    MathVec2 anchor = {}, a = {}, b = {};
    FrameMapPoint(&anchor, FrameGetParent(m_frameId), m_anchor, m_wedgeFrame);
    FrameMapPoint(&a, m_frameId, { 0, 0 }, m_wedgeFrame);
    FrameMapPoint(&b, m_frameId, m_size, m_wedgeFrame);
    const MathRect rect = { std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y) };
    // The old model is let go first. With the anchor inside the rectangle no new one is made,
    // m_wedge stays null and the frame is left without content.
    HandleCloseSafe(m_wedge);
    m_wedge = MapWedgeModel(rect, anchor);
    if (m_wedge)
        FrameAddModelContent(m_wedgeFrame, 1, &m_wedge, 1);
}

// Acts only when bit 0 of the invalid layers is set, the layer DrawWedge fills. If the map window
// is no longer in the list, nothing is drawn and the default handling still runs.
int32_t MapWedgeProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_UPDATE_CONTENT && (static_cast<const FrameMsgUpdateContent *>(msg)->invalidLayers & 1))
        if (CMapWindow * window = MapWindowGet(FrameGetUserData(hdr.frameId)))
            window->DrawWedge();
    return FrameDefProc(hdr, msg, result);
}

// The frame's procedure. The window object hangs from hdr.param between the create and destroy
// messages; those are handled first, and anything else that arrives without a window goes to the
// default procedure.
int32_t MapWindow (const FrameMsgHdr & hdr, void * msg, void * result) {
    auto * window = hdr.param ? static_cast<CMapWindow *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->style |= FRAME_STYLE_VIEW;
            return 0;
        case FRAME_MSG_CREATE:
            ASSERT(!window);
            window = new CMapWindow(hdr.frameId);
            *hdr.param = window;
            // Listed before AfterCreate runs, because that creates the wedge frame, whose
            // procedure looks the window up here.
            s_windows.push_back(window);
            window->AfterCreate();
            return 0;
        case FRAME_MSG_DESTROY:
            // Taken off the list before the delete, so that messages caused by the destructor,
            // such as those of the wedge frame going away, cannot find a half-destroyed window.
            s_windows.erase(std::remove(s_windows.begin(), s_windows.end(), window), s_windows.end());
            delete window;
            *hdr.param = nullptr;
            return 0;
        default:
            break;
    }
    if (!window)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_MOUSE_DOWN:
            window->MouseDown(*static_cast<const FrameMsgMouse *>(msg));
            return 0;
        case FRAME_MSG_DRAG_DROP: {
            const auto * drag = static_cast<const FrameMsgDrag *>(msg);
            // A drop goes from window to map to world units, and the parent hears of it only if it
            // lies on the loaded map.
            MathVec2 world = window->m_view->MapToWorld(window->m_view->WindowToMap({ drag->x, drag->y }));
            if (MapLoadedRectHolds(world))
                FrameNotifyParent(hdr.frameId, MAP_WINDOW_NOTIFY_DROP, 0, &world);
            return 0;
        }
        case FRAME_MSG_DRAG_OVER: {
            const auto * drag = static_cast<const FrameMsgDrag *>(msg);
            // Answers whether a drop here would count, by the same test as the drop itself, so the
            // feedback and the result agree.
            if (drag->code == 0 && drag->accept) {
                const MathVec2 world = window->m_view->MapToWorld(window->m_view->WindowToMap({ drag->x, drag->y }));
                *static_cast<uint32_t *>(drag->accept) = MapLoadedRectHolds(world) ? 1 : 0;
            }
            return 0;
        }
        case FRAME_MSG_MOUSE_MOVE:
            window->MouseMove(*static_cast<const FrameMsgMouse *>(msg));
            return 0;
        case FRAME_MSG_MOUSE_UP:
            window->MouseUp();
            return 0;
        case FRAME_MSG_WHEEL:
            // The wheel's movement arrives in the button field; the signed cast keeps a backward
            // turn negative.
            window->Wheel((int32_t) static_cast<const FrameMsgMouse *>(msg)->button);
            return 0;
        case FRAME_MSG_RENDER:
            window->Render();
            return 0;
        case FRAME_MSG_LAYOUT: {
            const auto * layout = static_cast<const FrameMsgLayout *>(msg);
            // Layout and pre-draw break instead of returning, so the default procedure sees them
            // as well.
            window->Layout(layout->width, layout->height);
            break;
        }
        case FRAME_MSG_PRE_DRAW:
            // A missing payload counts as no time passed: the delay and the spring stand still,
            // but the rest of the frame's work is done.
            window->PreDraw(msg ? static_cast<const FrameMsgPreDraw *>(msg)->renderSeconds : 0);
            break;
        case MAP_WINDOW_MSG_SET_ANCHOR:
            if (msg) {
                window->m_anchor = *static_cast<const MathVec2 *>(msg);
                // An all-zero rectangle never equals the one PlaceWedge computes, which spans at
                // least twice its margin, so the wedge is redrawn for the new anchor.
                window->m_wedgePlaced = {};
                window->PlaceWedge();
            }
            return 0;
        default:
            // The rest of the interface range goes to the layers, each picking out the messages it
            // knows.
            if (hdr.msgId >= FRAME_MSG_INTERFACE && hdr.msgId <= UI_MSG_LAST_FOR_LAYERS) {
                window->UiMessage(hdr.msgId, msg);
                return 0;
            }
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Returns null for a frame that is not a live map window, which callers must check.
CMapWindow * MapWindowGet (FrameId frameId) {
    for (CMapWindow * w : s_windows)
        if (w->m_frameId == frameId)
            return w;
    return nullptr;
}
