// The compass's map markers: which are shown (explored ground), where and
// how opaque each one is drawn, their icon slots on pages of 16, and
// which one lies under a point.
#pragma once

#include "base/rtl/math.h"
#include "engine/frame/frame.h"
#include "engine/gr/grdyn.h"
#include "engine/gr/grmodel.h"
#include "zq/ui/game/compass/compassdraw.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// Markers the compass keeps entries for; a new id past this is refused
// (logged). Entries are kept by id.
constexpr unsigned COMPASS_MARKER_ENTRIES_MAX = 1024;
constexpr unsigned COMPASS_MARKER_ICONS_PER_PAGE = 16;

struct CompassMarkerEntry {
    uint32_t id;
    bool shown;
    int32_t slot; // -1 none yet
    MathVec2 point; // at the last draw; +infinity before
};

// One icon quad of a draw: its page, place, half size, alpha and texture
// rectangle.
struct CompassMarkerQuad {
    unsigned page;
    uint32_t id;
    MathVec2 point;
    float half;
    uint32_t alpha;
    MathRect uv;
};

// A page of 16 marker icons: its texture, this frame's quads and their
// dynaset and model.
struct CompassMarkerPage {
    HGrTexture texture = nullptr;
    HGrDynaset dynaset = nullptr;
    HGrModel model = nullptr;
    std::vector<CompassDrawVertex> vertices;
};

struct CompassMarkers {
    MathRect rect; // the disc rectangle
    MathRect mapRect; // the map's world rectangle
    int32_t exploredRect[4]; // the map in world-map texels
    std::unordered_map<uint32_t, CompassMarkerEntry> entries;
    std::vector<uint32_t> order; // ids in the order they were added
    uint32_t nextSlot = 0;
    unsigned pages = 0;
    uint32_t highlighted = 0;
    bool revealed = false; // the whole map counts as explored (fixed for a map)
    std::vector<CompassMarkerQuad> quads; // the last draw
    // The icon pages' models, made as slots need them; the marker each
    // slot shows (0 none); the pages' quad indices, kept between frames.
    std::vector<CompassMarkerPage> iconPages;
    std::vector<uint32_t> slotMarker;
    std::vector<uint16_t> indices;
};

// The markers of the current map over the disc rectangle: the map's
// world rectangle, its place in the explored map's texels, and every
// marker the character client holds. Destroy takes null.
CompassMarkers * CompassMarkersCreate (const MathRect & rect);
void CompassMarkersDestroy (CompassMarkers * markers);
void CompassMarkersResize (CompassMarkers * markers, const MathRect & rect);
// The icon pages' models on content layer 9.
void CompassMarkersAddContent (CompassMarkers * markers, FrameId frameId);
// The icons of new markers into their slots and this frame's quads into
// the pages; true when a page was added (the content is due again).
bool CompassMarkersUpdatePages (CompassMarkers * markers);
// A changed marker's icon is drawn again at the next update.
void CompassMarkersIconChanged (CompassMarkers * markers, uint32_t id);
// The marker drawn at full alpha (0 none).
void CompassMarkersSetHighlight (CompassMarkers * markers, uint32_t id);
// Where a map of that world rectangle lies in the explored map's texels:
// the map's own texels when the whole map counts as revealed, else its
// place on its world's map (the outpost's place on an outpost).
void CompassMarkersExploredRect (const MathRect & mapRect, int32_t out[4]);
void CompassMarkersInit (CompassMarkers * markers, const MathRect & rect, const MathRect & mapRect, const int32_t exploredRect[4]);
// Whether a marker (by its flags and world position) shows: on explored
// ground, or anywhere while the whole map counts as revealed.
bool CompassMarkersExplored (const CompassMarkers & markers, uint32_t flags, const MathVec2 & pos);
// Adds or refreshes the marker the character client holds; false when it
// is gone or refused.
bool CompassMarkersUpdateMarker (CompassMarkers * markers, uint32_t id);
void CompassMarkersAddAll (CompassMarkers * markers);
void CompassMarkersRefresh (CompassMarkers * markers);
void CompassMarkersDraw (CompassMarkers * markers, const MathVec2 & centre, const MathVec2 & dir);
// The alpha of a marker at offset length g (disc units).
uint32_t CompassMarkerAlpha (float g, bool highlighted);
// The marker under a frame point (0 none), and the one nearest a world
// point within reach.
uint32_t CompassMarkersHitTest (const CompassMarkers & markers, const MathVec2 & point, MathVec2 * at);
uint32_t CompassMarkersNearWorld (const CompassMarkers & markers, const MathVec2 & world);
