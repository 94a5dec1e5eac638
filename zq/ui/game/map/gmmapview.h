// The map view: the map image of one world drawn as a stack of textured
// layers in a flat orthographic projection (parchment, the satellite image
// shown where the character explored, the chunk tiles streamed in as the
// view zooms in, the detail texture, optional clouds, the footprints, the
// border around the world and a quest marker). Its owner drives it: Update
// once a frame, the rectangles whenever its camera moves, Render and
// RenderMarker from its 3D drawing step.
//
// Rectangles are {x0, y0, x1, y1} in map units (y down) unless told to be
// in view space (x, -y).
#pragma once

#include "zq/ui/game/map/mapfrontier.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/math.h"
#include "engine/gr/grdyn.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "zq/const/const.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

constexpr uint32_t GM_MAP_VIEW_CLOUDS = 0x1;
constexpr float GM_MAP_CHUNK_FADE_SECONDS = 0.25f;
constexpr float GM_MAP_CHUNK_EVICT_SECONDS = 10.0f;
// Chunk records the view keeps at once; a chunk past them is not made
// (logged once).
constexpr unsigned GM_MAP_CHUNKS_MAX = 1024;
constexpr unsigned GM_MAP_DXT_BLOCK = 4;

// How the view reads chunk files; the tests give their own.
struct GmMapFileOps {
    HFile (*open)(const wchar_t path[]);
    bool (*isLoaded)(HFile file);
    const void * (*lock)(HFile file, unsigned * bytes);
    void (*unlock)(HFile file, const void * data);
    void (*close)(HFile file);
};
// Null restores the file system's.
void GmMapViewSetFileOps (const GmMapFileOps * ops);

struct MapViewChunk {
    int32_t x, y;
    float fade = GM_MAP_CHUNK_FADE_SECONDS;
    HFile file = nullptr;
    float lastUsed = 0;
    HGrModel model = nullptr;
};

struct MapViewTileCache {
    HGrTexture lookup = nullptr;
    std::unordered_map<uint64_t, MapViewChunk *> chunks;
    std::vector<MapViewChunk *> pending; // oldest first
    std::vector<MapViewChunk *> fading;
    uint32_t materialFlags = 1; // 1 unchecked, 2 valid, 0 failed
    unsigned world = 0;
    bool fullLogged = false;
    unsigned decodes = 0; // tiles decoded, for the view's own checks
};

struct GmMapMarker {
    float x, y; // +infinity: unset
    float angle;
    HGrModel model;
};

// The explored map's corner fractions of a block's neighbour mask (bit k:
// block (x - 1 + k mod 3, y - 1 + k div 3) explored): north-west,
// north-east, south-west, south-east.
struct MapCorners {
    float tl, tr, bl, br;
};
// The explored map as the character client gives it.
struct MapExplored {
    unsigned dims[2];
    const uint32_t * bits;
    unsigned words;
};
MapExplored MapGetExplored ();
// Bit index y * dims[0] + x; outside the dims, or past the words, is
// unexplored.
bool MapExploredTest (const MapExplored & explored, int32_t x, int32_t y);
uint32_t MapExploredNeighbourMask (const MapExplored & explored, int32_t x, int32_t y);
MapCorners MapCornerFractions (uint32_t mask);
// The 16 by 16 cells of a chunk tile {west, south, east, north} with the
// fades of the explored blocks from block (ox, oy).
[[nodiscard]] HGrGeoset MapBuildChunkGeoset (const MathRect & rect, const MapExplored & explored, int32_t ox, int32_t oy);

// Geometry helpers, rectangles in view space.
[[nodiscard]] HGrModel MapBuildGridModel (const MathRect & rect, unsigned cx, unsigned cy, unsigned tw, unsigned th, unsigned overlap, const HGrMaterial materials[]);
[[nodiscard]] HGrModel MapBuildWorldQuad (const MathRect & rect, float u, float v, HGrMaterial material);
[[nodiscard]] HGrGeoset MapBuildBorderGeoset (const MathRect & inner, float band, const MathRect & outer);
[[nodiscard]] HGrModel MapCreateBorderModel (const MathRect & inner, float band, const MathRect & outer);
void MapUpdateBorderModel (HGrModel model, const MathRect & inner, float band, const MathRect & outer);
// The 32 by 32 luminance ramp of the border: row i is 255 - floor(i / 31 * 255).
uint8_t MapBorderTexel (unsigned row);
// A side's frontier band material over its texture: the two-stage pass
// when the device takes it, else the texture as one layer.
[[nodiscard]] HGrMaterial MapFrontierMaterial (HGrTexture texture);

class GmMapView {
public:
    GmMapView(unsigned world, uint32_t flags);
    ~GmMapView();
    GmMapView(const GmMapView &) = delete;
    GmMapView & operator= (const GmMapView &) = delete;

    void Update (float seconds);
    void SetVisibleRect (const MathRect & rect);
    void SetViewRect (const MathRect & rect);
    void SetContentRect (const MathRect & rect);
    void SetMapRect (const uint32_t rect[4]);
    void SetShowFootprints (bool show);
    // Values outside 0..1 are clamped (logged once).
    void SetTransparency (float transparency);
    void SetDetailAmount (float amount);
    void SetMarkerScale (float scale);
    void SetPlayerPosition (const MathVec2 & p);
    void SetQuestMarkers (int32_t questId, const MathVec2 & p0, const MathVec2 & p1);
    void ClearQuestMarkers ();
    void RebuildFrontiers ();
    const std::vector<MapFrontierPoint> & FrontierPoints () const;
    void UpdateExploredArea (const MathRect & rect);
    void Render ();
    void RenderMarker ();

    // Parts of the above, for the view's own checks.
    void UpdateVisibleChunks ();
    void LoadPendingChunk (float seconds);
    void EvictChunks (float now);
    bool LoadChunk (MapViewChunk * chunk);
    void RebuildChunkGeosets (int32_t c0, int32_t r0, int32_t c1, int32_t r1);
    void UpdateSatelliteAlpha (int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // The batches of the last Render: how many, and the models of each.
    unsigned LastBatchCount () const { return m_batchCount; }
    const std::vector<HGrModel> & LastBatch (unsigned i) const { return m_lastBatches[i]; }

    unsigned m_world;
    uint32_t m_flags;
    ConstWorldData m_row;
    uint32_t m_satTile; // texels of a satellite tile's side
    MapViewTileCache m_cache;
    HGrModel m_parchment = nullptr;
    HGrModel m_satellite = nullptr;
    std::vector<HGrTexture> m_satTextures;
    HGrModel m_detail = nullptr;
    HGrModel m_overlay = nullptr;
    HGrModel m_clouds = nullptr;
    HGrModel m_border = nullptr;
    MathRect m_borderOuter = {};
    std::vector<HGrModel> m_frontiers;
    // The frontier's control points and each side's band, traced again
    // only when a point changes.
    std::vector<MapFrontierPoint> m_frontierPoints;
    HGrModel m_frontierBands[2] = {};
    bool m_frontierTraced = false;
    unsigned m_visCols = 0, m_visRows = 0;
    int32_t m_firstCol = 0, m_firstRow = 0;
    MathVec2 m_origin = {};
    MathVec2 m_lastVisSize = {};
    HGrDynaset m_footDyn = nullptr;
    HGrModel m_footModel = nullptr;
    bool m_showFootprints = false;
    int32_t m_lastFootCell[2] = {};
    bool m_footCut = false;
    MathVec2 m_player = {};
    int32_t m_questId = -1;
    GmMapMarker m_markers[2] = {};
    unsigned m_markerToDraw = 2;
    uint32_t m_markerAlpha = 0;
    float m_time = 0;
    float m_transparency = 0;
    float m_amount = 1;
    float m_markerScale = 1;
    bool m_clampLogged = false;
    MathRect m_viewRect = {};
    uint32_t m_mapRect[4] = {};
    MathRect m_contentRect = {};
    bool m_satelliteUnfit = false; // logged once
    // The last satellite block written {x, y, w, h} and the writes made.
    int32_t m_lastAlphaRect[4] = {};
    unsigned m_alphaWrites = 0;

private:
    void RebuildBorder ();
    void BuildParchment ();
    void BuildSatellite ();
    void UpdateFootprints ();
    void AddSatelliteModel (float f);
    void AddChunkModels (float f);
    void Bound ();
    MapViewChunk * FindChunk (int32_t x, int32_t y) const;
    void FreeChunk (MapViewChunk * chunk);

    std::vector<HGrModel> m_renderList;
    std::vector<unsigned> m_bounds;
    std::vector<MathVec2> m_footPoints;
    std::vector<std::vector<HGrModel>> m_lastBatches;
    unsigned m_batchCount = 0;
};
