// The mission map's view: the current mission's rectangles on its world
// map, the conversions between world, map and window units, the centre
// and zoom, and the projection every layer draws with.
#include "zq/ui/game/map/maplocal.h"

#include "base/rtl/err.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charcompass.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/game/gm.h"

#include <algorithm>
#include <cmath>

namespace {

// All zeros stands for a rectangle that was not given, which MissionRect and the constructor both
// test for.
bool AllZero (const uint32_t r[4]) {
    return !r[0] && !r[1] && !r[2] && !r[3];
}

// Negative corners become 0, because a plain cast would wrap: -5 would turn into 4294967291.
void ToUnits (const MissionWorldMapRect & r, uint32_t out[4]) {
    const int32_t in[4] = { r.x0, r.y0, r.x1, r.y1 };
    for (unsigned i = 0; i < 4; ++i)
        out[i] = (uint32_t)std::max(in[i], 0);
}

// The mission's rectangle on its world map: the outpost's in an outpost,
// else the game's, each falling back to the other when it is all 0.
void MissionRect (const MissionClientData & row, uint32_t out[4]) {
    const bool outpost = MissionCliGetMap() == MISSION_MAP_OUTPOST;
    uint32_t first[4], second[4];
    ToUnits(outpost ? row.outpostRect : row.gameRect, first);
    ToUnits(outpost ? row.gameRect : row.outpostRect, second);
    std::copy(AllZero(first) ? second : first, (AllZero(first) ? second : first) + 4, out);
}

// Whole map units in a world length, rounded down. A length of 0, as when no map is loaded, gives
// 0.
float Units (float worldExtent) {
    return worldExtent > 0 ? (float)MathFloorPositive(worldExtent / MAP_UNIT) : 0;
}

// Takes its zoom from the game context, so the value outlives the window and is shared by floating
// views. Without a context it sits at the minimum.
class CFloatingView : public CMapWindowView {
public:
    using CMapWindowView::CMapWindowView;
    void Fit (MathVec2 *, MathVec2 *) override {}
    float GetZoom () override { return GmContextExists() ? GmContextGet().mapZoom : MAP_ZOOM_MIN; }
    int IsFloating () override { return 1; }
    void SetCentre (const MathVec2 & point, int immediate) override { SetSpring(ClampCentre(point), immediate); }
};

// Has a fixed zoom of 1 and ignores the centre it is asked for: SetCentre snaps to the middle of
// the mission's rectangle, so following the focus and dragging do not move it.
class CEmbeddedView : public CMapWindowView {
public:
    using CMapWindowView::CMapWindowView;
    // A map partly hidden behind its parent's edge keeps its content in
    // place: the visible part is what is drawn.
    void Fit (MathVec2 * size, MathVec2 * centre) override {
        // Say the width is 200 and 150 is visible. Cut on the left (x0 below 1), the centre moves
        // by 50 - 25 = +25; cut on the right, by -25. Either way the visible strip shows the same
        // map as before. The y terms have opposite signs to the x terms, as map y grows downwards.
        // Sizes compare directly because zoom is 1.
        MathRect r = {};
        FrameGetVisibleRect(m_frameId, &r);
        const MathVec2 s = { r.x1 - r.x0, r.y1 - r.y0 };
        if (r.x0 < 1)
            centre->x += size->x - s.x;
        if (r.y0 < 1)
            centre->y -= size->y - s.y;
        if (s.x < size->x)
            centre->x += (s.x - size->x) / 2;
        if (s.y < size->y)
            centre->y += (size->y - s.y) / 2;
        *size = s;
    }
    float GetZoom () override { return 1.0f; }
    void SetCentre (const MathVec2 &, int) override {
        const MathVec2 middle = { ((float)m_missionRect[0] + (float)m_missionRect[2]) / 2, ((float)m_missionRect[1] + (float)m_missionRect[3]) / 2 };
        SetSpring(ClampCentre(middle), 1);
    }
};

} // namespace

// All zeros while no map is loaded, in which case MapLoadedRectHolds refuses every point.
MapRectF MapLoadedRect () {
    MapRect r = {};
    if (MapIsCreated())
        MapGetRect(&r);
    return { r.x0, r.y0, r.x1, r.y1 };
}

bool MapLoadedRectHolds (const MathVec2 & w) {
    const MapRectF r = MapLoadedRect();
    return r.x0 <= w.x && w.x < r.x1 && r.y0 <= w.y && w.y < r.y1;
}

// Decides whether the map is drawn in the loaded map's own units, starting at 0, 0, instead of at
// its place on the world map. The marker layer also stops hiding unexplored markers in this mode.
bool MapIsOwnImageMode () {
    if (MissionCliIsObserver())
        return true;
    const MissionClientData & row = ConstMissionGetClientData(MissionCliGetMissionId());
    return row.minimapFile && (MissionCliGetMissionFlags() & MISSION_FLAG_RULE_MAP) && MissionCliGetMap() != MISSION_MAP_OUTPOST;
}

// Settles the two rectangles the conversions rest on: m_missionRect, where the mission lies in map
// units, and m_bounds, which the visible part must stay within.
CMapWindowView::CMapWindowView(FrameId frameId)
    : m_frameId(frameId) {
    m_spring.smoothingTime = MAP_CENTRE_SMOOTHING;
    const MissionClientData & row = ConstMissionGetClientData(MissionCliGetMissionId());
    // An unknown world number falls back to world 0, so the table lookup below stays in range.
    m_world = row.world < CONST_WORLDS ? row.world : 0;
    m_ownImage = MapIsOwnImageMode();
    if (m_ownImage) {
        const MapRectF r = MapLoadedRect();
        const uint32_t rect[4] = { 0, 0, (uint32_t)Units(r.x1 - r.x0), (uint32_t)Units(r.y1 - r.y0) };
        std::copy(rect, rect + 4, m_missionRect);
        std::copy(rect, rect + 4, m_bounds);
    } else {
        MissionRect(row, m_missionRect);
        if (AllZero(m_missionRect)) {
            // With neither rectangle given, the mission is a spot: a rectangle of no size, which
            // WorldToMap treats specially.
            const uint32_t point[4] = { row.mapX, row.mapY, row.mapX, row.mapY };
            std::copy(point, point + 4, m_missionRect);
        }
        const ConstWorldData & world = ConstWorldGetData(m_world);
        const uint32_t w[4] = { (uint32_t)world.left, (uint32_t)world.top, (uint32_t)world.right, (uint32_t)world.bottom };
        const uint32_t * m = m_missionRect;
        // A mission at a spot bounds itself by its world when the spot lies
        // in it, as a rectangle that overlaps the world does.
        const bool spot = m[0] == m[2] && m[1] == m[3];
        // With a world of 0 to 100 on both axes, a mission from 90 to 120 overlaps it and is
        // bounded by the world. One from 100 to 120 only touches it and is bounded by its own
        // rectangle.
        const bool inside = spot ? w[0] <= m[0] && m[0] < w[2] && w[1] <= m[1] && m[1] < w[3] : std::max(w[0], m[0]) < std::min(w[2], m[2]) && std::max(w[1], m[1]) < std::min(w[3], m[3]);
        std::copy(inside ? w : m, (inside ? w : m) + 4, m_bounds);
    }
    // The middle of the mission serves as the focus point until GetFocusPoint has found an agent
    // or a marker.
    m_home = { (float)(m_missionRect[0] + m_missionRect[2]) / 2, (float)(m_missionRect[1] + m_missionRect[3]) / 2 };
}

// The caller owns the view; CMapWindow deletes it. A frame id of 0 gives a floating view.
CMapWindowView * MapViewCreate (FrameId frameId) {
    if (frameId && FrameTestStyles(frameId, MAP_WINDOW_STYLE_EMBEDDED))
        return new CEmbeddedView(frameId);
    return new CFloatingView(frameId);
}

// Setting just the target lets the spring in CMapWindow::PreDraw ease towards it; immediate also
// moves the position, so the map jumps.
void CMapWindowView::SetSpring(const MathVec2 & target, int immediate) {
    m_spring.target[0] = target.x;
    m_spring.target[1] = target.y;
    if (immediate) {
        m_spring.position[0] = target.x;
        m_spring.position[1] = target.y;
    }
}

// Keeps the visible part inside the bounds on each axis. With bounds 0 to 100 and 40 visible, the
// centre stays within 20 to 80, so 95 becomes 80. With 120 visible there is no room to move and
// the centre is fixed at 50.
MathVec2 CMapWindowView::ClampCentre(const MathVec2 & p) {
    const float zoom = GetZoom();
    const float v[2] = { m_size.x / zoom, m_size.y / zoom };
    const float in[2] = { p.x, p.y };
    float out[2];
    for (unsigned a = 0; a < 2; ++a) {
        const float b0 = (float)m_bounds[a], b1 = (float)m_bounds[a + 2];
        out[a] = v[a] < b1 - b0 ? std::max(b0 + v[a] / 2, std::min(in[a], b1 - v[a] / 2)) : (b0 + b1) / 2;
    }
    return { out[0], out[1] };
}

void CMapWindowView::SetZoom(float zoom) {
    // The self-comparison catches NaN, which std::clamp would let through and the context would
    // then keep.
    zoom = std::clamp(zoom != zoom ? MAP_ZOOM_MIN : zoom, MAP_ZOOM_MIN, MAP_ZOOM_MAX);
    if (GmContextExists())
        GmContextGet().mapZoom = zoom;
    // The visible extent has changed with the zoom, so the centre is clamped anew, and at once, to
    // keep the edges from showing during an ease.
    SetCentre(Target(), 1);
}

// The input runs from -1 to 1 across the window, y upwards. In a window 200 wide at zoom 2, n.x =
// 1 lies 50 map units right of the centre. It uses the spring's present position, not its target,
// so hits match what is on screen.
MathVec2 CMapWindowView::WindowToMap(const MathVec2 & n) const {
    const float zoom = const_cast<CMapWindowView *>(this)->GetZoom();
    return { n.x * (m_size.x / zoom) / 2 + m_spring.position[0], -n.y * (m_size.y / zoom) / 2 + m_spring.position[1] };
}

// The inverse of WorldToMap for a rectangle with a size. World y grows northwards and map y
// southwards, so y is measured from the loaded map's far edge, w.y1.
MathVec2 CMapWindowView::MapToWorld(const MathVec2 & m) const {
    const MapRectF w = MapLoadedRect();
    return { (m.x - (float)m_missionRect[0]) * MAP_UNIT + w.x0, w.y1 - (m.y - (float)m_missionRect[1]) * MAP_UNIT };
}

MathVec2 CMapWindowView::WorldToMap(const MathVec2 & p) const {
    const uint32_t * r = m_missionRect;
    // A mission that is just a spot has no area to spread positions over: all of them land on the
    // spot.
    if (!(r[2] > r[0] && r[3] > r[1]))
        return { (float)r[0], (float)r[1] };
    const MapRectF w = MapLoadedRect();
    return { (p.x - w.x0) / MAP_UNIT + (float)r[0], (w.y1 - p.y) / MAP_UNIT + (float)r[1] };
}

// Prefers the focus agent, then the focus marker. The result is kept in m_home, so when both are
// missing the last known point is returned instead of a jump elsewhere.
MathVec2 CMapWindowView::GetFocusPoint() {
    const AgentId agent = AvGetFocusAgent();
    if (agent && AvValidate(agent)) {
        float p[3] = {};
        AvGetPosition(agent, p);
        m_home = WorldToMap({ p[0], p[1] });
        return m_home;
    }
    CharMarker marker;
    if (const uint32_t id = AvGetFocusMarker(); id && CharCliMarkerGet(id, &marker))
        m_home = WorldToMap({ marker.x, marker.y });
    return m_home;
}

// Overwrites the view and projection transforms without saving them; CMapWindow::Render pushes
// both before the layers call this.
void CMapWindowView::SetupLayerProjection() {
    const float zoom = GetZoom();
    MathVec2 v = { m_size.x / zoom, m_size.y / zoom };
    MathVec2 c = Centre();
    Fit(&v, &c);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    // Puts the visible part's lower left corner at the origin, for points whose y is negated. With
    // 100 by 80 visible around (50, 40), map point (0, 0) lands at (0, 80), the top left.
    GrTransformTranslate(GR_TRANSFORM_VIEW, { -(c.x - v.x / 2), c.y + v.y / 2, 0 });
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, { 0, 0, v.x, v.y }, 1.0f);
}
