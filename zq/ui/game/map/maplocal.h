// Shared by the mission map's sources: the window, its view and its
// layers.
#pragma once

#include "zq/ui/game/map/gmmapview.h"
#include "zq/ui/game/map/map.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/agent/agentpoint.h"
#include "engine/frame/frame.h"
#include "zq/ui/game/gmcam.h"

#include <vector>

constexpr float MAP_FOLLOW_DELAY = 1.0f;
constexpr float MAP_FOLLOW_DELAY_OBSERVER = 6.0f;
// The smoothing time of the centre's spring.
constexpr float MAP_CENTRE_SMOOTHING = 1.0f;

// The window's coordinates: world units, map units, and window units with
// mouse points normalised to [-1, 1] (y up). At zoom z the window shows
// (width / z) by (height / z) map units around its centre.
class CMapWindowView {
public:
    explicit CMapWindowView(FrameId frameId);
    virtual ~CMapWindowView() = default;
    // Adjusts the size and centre a drawing step is about to use.
    virtual void Fit (MathVec2 * size, MathVec2 * centre) = 0;
    virtual float GetZoom () = 0;
    virtual int IsFloating () { return 0; }
    virtual void SetCentre (const MathVec2 & point, int immediate) = 0;

    void SetZoom (float zoom);
    MathVec2 WindowToMap (const MathVec2 & normalised) const;
    MathVec2 MapToWorld (const MathVec2 & map) const;
    MathVec2 WorldToMap (const MathVec2 & world) const;
    MathVec2 GetFocusPoint ();
    void SetupLayerProjection ();
    // The point clamped per axis so that the visible extent stays inside
    // the bounds (the middle of the bounds when it is wider).
    MathVec2 ClampCentre (const MathVec2 & point);
    MathVec2 Centre () const { return { m_spring.position[0], m_spring.position[1] }; }
    MathVec2 Target () const { return { m_spring.target[0], m_spring.target[1] }; }
    // The view's zoom as a window's layers use it: GetZoom of this view.
    float Zoom () { return GetZoom(); }

    MathVec2 m_home = {};
    FrameId m_frameId;
    MathVec2 m_size = {};
    MathSpring2 m_spring = {};
    uint32_t m_bounds[4] = {};
    uint32_t m_world = 0;
    uint32_t m_missionRect[4] = {};
    bool m_ownImage = false;

protected:
    void SetSpring (const MathVec2 & target, int immediate);
};

// The kind the frame's style asks for.
CMapWindowView * MapViewCreate (FrameId frameId);

// The loaded map's world rectangle (all 0 without a map).
struct MapRectF {
    float x0, y0, x1, y1;
};
MapRectF MapLoadedRect ();
bool MapLoadedRectHolds (const MathVec2 & world);

class CMapLayer {
public:
    explicit CMapLayer(CMapWindowView * view)
        : m_view(view) {}
    virtual ~CMapLayer() = default;
    virtual void Update (float) {}
    virtual int Click (const FrameMsgMouse &) { return 0; }
    virtual void Hover (const FrameMsgMouse &) {}
    virtual void UiMessage (uint32_t, const void *) {}
    virtual void ZoomChanged () {}
    virtual void Render () {}
    virtual void RenderOverlay () {}

protected:
    CMapWindowView * m_view;
};

class CMapLayerMapView : public CMapLayer {
public:
    explicit CMapLayerMapView(CMapWindowView * view);
    void Update (float seconds) override;
    void UiMessage (uint32_t msgId, const void * payload) override;
    void Render () override { m_mapView.Render(); }
    void RenderOverlay () override { m_mapView.RenderMarker(); }
    void SetQuestMarker (uint32_t questId, const MathVec2 & world);

    GmMapView m_mapView;
};

class CMapLayerAreaImage : public CMapLayer {
public:
    explicit CMapLayerAreaImage(CMapWindowView * view);
    ~CMapLayerAreaImage() override;
    void Update (float seconds) override;
    void Render () override;

    HGrModel m_border = nullptr;
    MathRect m_builtRect = {};
    HGrModel m_tiles = nullptr;
    unsigned m_tilesX = 0, m_tilesY = 0;
};

// Cuts a DXT1 image of w by h pixels (its blocks, row by row) into tiles of
// 256 by 256, tx by ty of them, row by row; a tile's blocks beyond the
// image are zero.
void MapCutDxt1Tiles (const uint8_t * blocks, uint32_t w, uint32_t h, unsigned * tx, unsigned * ty, std::vector<std::vector<uint8_t>> * tiles);

class CMapLayerHeroFlags : public CMapLayer {
public:
    explicit CMapLayerHeroFlags(CMapWindowView * view);
    ~CMapLayerHeroFlags() override;
    void UiMessage (uint32_t msgId, const void * payload) override;
    void ZoomChanged () override;
    void Render () override;
    void SetSlot (unsigned slot, const MathVec2 & world);

    struct Slot {
        HGrModel model = nullptr;
        MathVec2 point;
        unsigned row = 0; // the icon row shown
    };
    Slot m_slots[4];

private:
    void Place (unsigned slot);
};

struct MapMarkerEntry {
    uint32_t markerId; // 0: never seen
    uint32_t slot;
    uint32_t visible;
};
struct MapMarkerPage {
    HGrGeoset geoset = nullptr;
    HGrMaterial material = nullptr;
    HGrTexture texture = nullptr;
};
struct MapMarkerVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(MapMarkerVertex) == 24);

class CMapLayerMarkers : public CMapLayer {
public:
    explicit CMapLayerMarkers(CMapWindowView * view, FrameId frameId);
    ~CMapLayerMarkers() override;
    void Update (float seconds) override;
    int Click (const FrameMsgMouse & mouse) override;
    void Hover (const FrameMsgMouse & mouse) override;
    void UiMessage (uint32_t msgId, const void * payload) override;
    void ZoomChanged () override;
    void Render () override;
    void UpdateMarker (uint32_t markerId);
    // The entry nearest the map point within the radius (map units), 0
    // none.
    uint32_t Nearest (const MathVec2 & map, float radius) const;

    FrameId m_frameId;
    std::vector<MapMarkerEntry> m_entries;
    HGrModel m_pagesModel = nullptr;
    bool m_pagesChanged = false;
    uint32_t m_slotCount = 0;
    std::vector<MapMarkerPage> m_pages;
    HGrModel m_highlight = nullptr;
    uint32_t m_hovered = 0;
    std::vector<std::vector<MapMarkerVertex>> m_pageVertices;
    unsigned m_iconLoads = 0; // icons drawn into pages, for the layer's own checks
};

class CMapLayerObserverAgents : public CMapLayer {
public:
    explicit CMapLayerObserverAgents(CMapWindowView * view, FrameId frameId);
    ~CMapLayerObserverAgents() override;
    void Update (float seconds) override;
    int Click (const FrameMsgMouse & mouse) override;
    void Hover (const FrameMsgMouse & mouse) override;
    void UiMessage (uint32_t msgId, const void * payload) override;
    void Render () override;
    AgentId Nearest (const MathVec2 & map) const;

    FrameId m_frameId;
    std::vector<AgentId> m_agentIds;
    HGrDynaset m_dots = nullptr;
    TArray<AgentId> m_scratch{ 64 };
    bool m_ownSelect = false;
    MathVec3 m_maxCorner = {};
    MathVec3 m_minCorner = {};
    HGrModel m_dotsModel = nullptr;
    std::vector<MathVec2> m_positions;
    std::vector<uint8_t> m_styles;
    AgentId m_focusAgent = 0;
    HGrModel m_ring = nullptr;
    AgentId m_hovered = 0;
    bool m_cutLogged = false;
    std::vector<uint16_t> m_indices;
};

// The agent filters of the observer layer, in drawing order: the agent
// view's filter mask, and the style (bit 0: half brightness, bit 1: the
// right half of the dot texture).
struct MapAgentFilter {
    uint32_t mask;
    uint32_t style;
};
extern const MapAgentFilter MAP_AGENT_FILTERS[7];


// The wedge of the embedded window: triangles joining the anchor to the
// near edges of the rectangle {x0 + 5, y0 + 4, x1 - 4, y1 + 3}; out holds
// up to six points, the count is returned.
unsigned MapWedgeTriangles (const MathRect & rect, const MathVec2 & anchor, MathVec2 out[6]);
// Those triangles as a model in the wedge's shade; none without any.
HGrModel MapWedgeModel (const MathRect & rect, const MathVec2 & anchor);

class CMapWindow {
public:
    explicit CMapWindow(FrameId frameId);
    ~CMapWindow();
    void AfterCreate ();
    void MouseDown (const FrameMsgMouse & mouse);
    void MouseMove (const FrameMsgMouse & mouse);
    void MouseUp ();
    void Wheel (int32_t delta);
    void Render ();
    void Layout (float width, float height);
    void PreDraw (float seconds);
    void UiMessage (uint32_t msgId, const void * payload);
    void UpdateArrow ();
    void PlaceWedge ();
    void DrawWedge ();

    MathVec2 m_size = {};
    bool m_dragging = false;
    MathVec2 m_lastMouse = {};
    FrameId m_frameId;
    MathVec2 m_lastFocus = {};
    std::vector<CMapLayer *> m_layers;
    float m_arrowAlpha = 1.0f;
    HGrModel m_arrow = nullptr;
    float m_followDelay = 0;
    CMapWindowView * m_view;
    MathVec2 m_anchor = {};
    MathVec2 m_facing = { 0, 1 };
    bool m_arrowDrawn = false; // the last render drew the arrow
    HGrModel m_wedge = nullptr;
    FrameId m_wedgeFrame = 0; // the embedded window's, in its parent
    MathRect m_wedgePlaced = {};
};
// The frame that draws an embedded window's wedge (the window's frame in
// its user word), a child of the window's parent.
constexpr int32_t MAP_WINDOW_WEDGE_CHILD = 0x7d57;
int32_t MapWedgeProc (const FrameMsgHdr & hdr, void * msg, void * result);

CMapWindow * MapWindowGet (FrameId frameId);
