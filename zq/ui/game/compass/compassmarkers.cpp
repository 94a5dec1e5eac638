// Map markers on the compass.
#include "zq/ui/game/compass/compassmarkers.h"
#include "zq/ui/game/compass/compass.h"

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/map/map.h"
#include "zq/char/cli/charcompass.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/game/map/map.h"

#include <cmath>
#include <limits>

namespace {

// Serves both as the place of an entry that has not been drawn yet, which keeps it out of reach of
// every hit test, and as the starting best distance in CompassMarkersNearWorld.
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float REACH2 = 0.002197265625f; // (3 / 64) squared
constexpr float EXPLORED_BLOCK = 32.0f; // texels per explored-map bit

// The explored map's block of a world position on a map lying at
// exploredRect of its world's map (96 world units a texel).
void ExploredBlock (const MathRect & mapRect, const int32_t exploredRect[4], const MathVec2 & pos, float * bx, float * by) {
    // World y runs up while texel y runs down from the map's top, hence mapRect.y1 - pos.y. On a
    // map at texel (0, 0) with its top at y 6144, position (3840, 5184) is texel (40, 10) and so
    // block (1, 0). An empty exploredRect ignores the position and gives the block of its corner.
    // Results stay floats so that callers can range-check them before converting to integers.
    const int32_t * e = exploredRect;
    float tx = (float)e[0];
    float ty = (float)e[1];
    if (e[0] < e[2] && e[1] < e[3]) {
        tx += (pos.x - mapRect.x0) / 96.0f;
        ty += (mapRect.y1 - pos.y) / 96.0f;
    }
    *bx = std::floor(tx / EXPLORED_BLOCK);
    *by = std::floor(ty / EXPLORED_BLOCK);
}

} // namespace

CompassMarkers * CompassMarkersCreate (const MathRect & rect) {
    MapRect map = {};
    if (MapIsCreated())
        MapGetRect(&map);
    const MathRect mapRect = { map.x0, map.y0, map.x1, map.y1 };
    int32_t explored[4];
    CompassMarkersExploredRect(mapRect, explored);
    auto * m = new CompassMarkers;
    CompassMarkersInit(m, rect, mapRect, explored);
    // Set after CompassMarkersInit, which resets the whole struct, and before
    // CompassMarkersAddAll, whose explored check reads it.
    m->revealed = MapIsOwnImageMode();
    CompassMarkersAddAll(m);
    return m;
}

void CompassMarkersDestroy (CompassMarkers * m) {
    if (!m)
        return;
    for (CompassMarkerPage & page : m->iconPages) {
        HandleCloseSafe(page.model);
        HandleCloseSafe(page.dynaset);
        HandleCloseSafe(page.texture);
    }
    delete m;
}

void CompassMarkersResize (CompassMarkers * m, const MathRect & rect) {
    if (m)
        m->rect = rect;
}

void CompassMarkersSetHighlight (CompassMarkers * m, uint32_t id) {
    if (m)
        m->highlighted = id;
}

void CompassMarkersExploredRect (const MathRect & mapRect, int32_t out[4]) {
    if (MapIsOwnImageMode()) {
        out[0] = out[1] = 0;
        // A width of 12288 world units gives 128 texels; a part of a texel is dropped.
        out[2] = (int32_t)std::floor((mapRect.x1 - mapRect.x0) / 96);
        out[3] = (int32_t)std::floor((mapRect.y1 - mapRect.y0) / 96);
        return;
    }
    const MissionClientData & row = ConstMissionGetClientData(MissionCliGetMissionId());
    const MissionWorldMapRect & place = MissionCliGetMap() == MISSION_MAP_OUTPOST ? row.outpostRect : row.gameRect;
    out[0] = place.x0;
    out[1] = place.y0;
    out[2] = place.x1;
    out[3] = place.y1;
}

void CompassExploreAt (const MathVec2 & pos) {
    // Non-finite positions stop here, since the block is converted to integers at the end.
    if (!MapIsCreated() || MapIsOwnImageMode() || MissionCliIsObserver() || !std::isfinite(pos.x) || !std::isfinite(pos.y))
        return;
    MapRect map = {};
    MapGetRect(&map);
    const MathRect mapRect = { map.x0, map.y0, map.x1, map.y1 };
    int32_t rect[4];
    CompassMarkersExploredRect(mapRect, rect);
    // With an empty rectangle ExploredBlock would ignore pos and report the same corner block
    // wherever the player stands.
    if (!(rect[0] < rect[2] && rect[1] < rect[3]))
        return;
    const unsigned worldIndex = ConstMissionGetClientData(MissionCliGetMissionId()).world;
    if (worldIndex >= CONST_WORLDS)
        return;
    const ConstWorldData & world = ConstWorldGetData(worldIndex);
    constexpr int32_t BLOCKS_PER_CHUNK = (int32_t)(CONST_WORLD_CHUNK_SIZE / EXPLORED_BLOCK);
    if (world.chunkCX <= 0 || world.chunkCY <= 0)
        return;
    float bx, by;
    ExploredBlock(mapRect, rect, pos, &bx, &by);
    // Far off the world's map the player explores nothing of it.
    const float dimX = (float)(world.chunkCX * BLOCKS_PER_CHUNK), dimY = (float)(world.chunkCY * BLOCKS_PER_CHUNK);
    // One block past each edge still passes: on a world 4 blocks wide, bx may run from -1 to 4.
    // Written as a negated conjunction, the test also rejects NaN.
    if (!(bx >= -1 && by >= -1 && bx <= dimX && by <= dimY))
        return;
    (void)CharCliMapExploreAround((unsigned)dimX, (unsigned)dimY, (int32_t)bx, (int32_t)by);
}

// The reset drops page handles without closing them, so m must not hold icon pages yet.
void CompassMarkersInit (CompassMarkers * m, const MathRect & rect, const MathRect & mapRect, const int32_t exploredRect[4]) {
    *m = {};
    m->rect = rect;
    m->mapRect = mapRect;
    for (int i = 0; i < 4; ++i)
        m->exploredRect[i] = exploredRect[i];
}

// The may-show flag is a precondition even on a revealed map: the always flag without it shows
// nothing.
bool CompassMarkersExplored (const CompassMarkers & m, uint32_t flags, const MathVec2 & pos) {
    if (!(flags & CHAR_MARKER_FLAG_MAY_SHOW))
        return false;
    if ((flags & CHAR_MARKER_FLAG_ALWAYS) || m.revealed)
        return true;
    unsigned dims[2];
    CharCliGetMapDims(dims);
    // A width of 0 means there is no explored map, and then everything counts as explored.
    if (!dims[0])
        return true;
    float bx, by;
    ExploredBlock(m.mapRect, m.exploredRect, pos, &bx, &by);
    // A position west or north of the explored map, or past it, is
    // unexplored.
    if (!(bx >= 0 && by >= 0 && bx < (float)dims[0] && by < (float)dims[1]))
        return false;
    // Bits run row by row from the top, 32 to a word. On a map 4 blocks wide, block (1, 0) is bit
    // 1, which is set in a first word of 0x2. The range check above has to come first, because
    // converting a negative float to unsigned is undefined.
    const uint64_t bit = (uint64_t)dims[0] * (uint64_t)by + (uint64_t)bx;
    unsigned words;
    const uint32_t * bits = CharCliGetMapBits(&words);
    // The bit array may be shorter than the dimensions call for; blocks past its end read as
    // unexplored.
    if (bit / 32 >= words)
        return false;
    return (bits[bit / 32] >> (bit % 32)) & 1;
}

bool CompassMarkersUpdateMarker (CompassMarkers * m, uint32_t id) {
    CharMarker marker;
    if (!m || !CharCliMarkerGet(id, &marker))
        return false;
    auto it = m->entries.find(id);
    if (it == m->entries.end()) {
        if (m->entries.size() >= COMPASS_MARKER_ENTRIES_MAX) {
            LogMsg(1, "Compass: marker %u refused: %u markers", id, COMPASS_MARKER_ENTRIES_MAX);
            return false;
        }
        // entries and order must grow together: the hit tests look up every id of order with at(),
        // which throws for a missing one.
        it = m->entries.emplace(id, CompassMarkerEntry{ id, false, -1, { INF, INF } }).first;
        m->order.push_back(id);
    }
    CompassMarkerEntry & e = it->second;
    e.shown = CompassMarkersExplored(*m, marker.flags, { marker.x, marker.y });
    // A marker without the may-show flag takes no icon slot. One that is merely on unexplored
    // ground gets its slot now, ready for when the ground is explored.
    if (!e.shown && !(marker.flags & CHAR_MARKER_FLAG_MAY_SHOW))
        return true;
    if (e.slot < 0) {
        // Slots are handed out in sequence and kept across later updates. Slot 16 falls on page 1
        // and raises pages to 2.
        e.slot = (int32_t)m->nextSlot++;
        const unsigned page = (unsigned)e.slot / COMPASS_MARKER_ICONS_PER_PAGE;
        if (page >= m->pages)
            m->pages = page + 1;
    }
    return true;
}

void CompassMarkersAddAll (CompassMarkers * m) {
    CharMarker marker;
    for (unsigned cursor = 0; CharCliMarkerEnum(&cursor, &marker);)
        (void)CompassMarkersUpdateMarker(m, marker.id);
}

// Re-evaluates visibility but assigns no slots; an entry still at slot -1 is skipped by
// CompassMarkersDraw until CompassMarkersUpdateMarker gives it one. Entries whose marker is gone
// keep their old state.
void CompassMarkersRefresh (CompassMarkers * m) {
    for (auto & [id, e] : m->entries) {
        CharMarker marker;
        if (CharCliMarkerGet(id, &marker))
            e.shown = CompassMarkersExplored(*m, marker.flags, { marker.x, marker.y });
    }
}

// Alpha climbs from 0 at the centre to 158 at 0.1015625, stays flat to 0.328125, then climbs to
// 191 over the next 0.078125. An offset of 0.05 gives 0.05 * 158.1 / 0.1015625 = 77.8, floored to
// 77.
uint32_t CompassMarkerAlpha (float g, bool highlighted) {
    if (highlighted)
        return 255;
    if (g > COMPASS_DISC_RADIUS)
        return 191;
    if (g > 0.328125f)
        return (uint32_t)std::floor(158.1f + (g - 0.328125f) / 0.078125f * 33.149994f);
    if (g < 0.1015625f)
        return (uint32_t)std::floor(g * 158.1f / 0.1015625f);
    return 158;
}

void CompassMarkersDraw (CompassMarkers * m, const MathVec2 & c, const MathVec2 & d) {
    m->quads.clear();
    const float w = m->rect.x1 - m->rect.x0;
    const float h = m->rect.y1 - m->rect.y0;
    if (!(w > 0 && h > 0))
        return;
    const float size = std::fmin(w, h);
    // The icon's half size is a sixteenth of the disc's shorter side: 6.25 for a side of 100.
    const float half = size * 16 / 256;
    for (uint32_t id : m->order) {
        CompassMarkerEntry & e = m->entries[id];
        CharMarker marker;
        if (!e.shown || e.slot < 0 || !CharCliMarkerGet(id, &marker))
            continue;
        float ox = (marker.x - c.x) * COMPASS_DISC_RADIUS / COMPASS_RANGE;
        float oy = (marker.y - c.y) * COMPASS_DISC_RADIUS / COMPASS_RANGE;
        // Taken before the offset is pulled back to the rim, so that a marker beyond it still gets
        // the rim's alpha.
        const float g = std::sqrt(ox * ox + oy * oy);
        if (g > COMPASS_DISC_RADIUS) {
            ox *= COMPASS_DISC_RADIUS / g;
            oy *= COMPASS_DISC_RADIUS / g;
        }
        // Turns the offset so that direction d points along +v; d must have unit length or the
        // offsets would be scaled. With d (0, 1) the offset is unchanged, with d (1, 0) it becomes
        // (-oy, ox).
        const float u = ox * d.y - oy * d.x;
        const float v = ox * d.x + oy * d.y;
        // Kept in the entry for CompassMarkersHitTest, which therefore answers for the last draw.
        e.point = { (u + 0.5f) * size, m->rect.y0 + (v + 0.5f) * size };
        const unsigned slot = (unsigned)e.slot;
        // A page is a 4 by 4 grid of 32-texel icons. Slot 5 is column 1, row 1, at (0.25, 0.25);
        // slot 16 starts again at (0, 0) on the next page.
        const float u0 = (float)(slot % 4) * 32 / 128;
        const float v0 = (float)((slot % 16) / 4) * 32 / 128;
        m->quads.push_back({ slot / COMPASS_MARKER_ICONS_PER_PAGE, id, e.point, half, CompassMarkerAlpha(g, id == m->highlighted), { u0, v0, u0 + 0.25f, v0 + 0.25f } });
    }
}

uint32_t CompassMarkersHitTest (const CompassMarkers & m, const MathVec2 & p, MathVec2 * at) {
    const float h = m.rect.y1 - m.rect.y0;
    if (!(h > 0))
        return 0;
    uint32_t best = 0;
    float bestD = REACH2;
    for (uint32_t id : m.order) {
        const CompassMarkerEntry & e = m.entries.at(id);
        CharMarker marker;
        if (!e.shown || !CharCliMarkerGet(id, &marker))
            continue;
        const float dx = p.x - e.point.x;
        const float dy = p.y - e.point.y;
        // Distance is relative to the disc's height: at height 100 the reach is 3 / 64 of it,
        // about 4.7. On equal distances the marker added first wins, and *at stays untouched when
        // nothing is hit.
        const float d = (dx * dx + dy * dy) / (h * h);
        if (d < bestD) {
            bestD = d;
            best = id;
            if (at)
                *at = e.point;
        }
    }
    return best;
}

uint32_t CompassMarkersNearWorld (const CompassMarkers & m, const MathVec2 & w) {
    uint32_t best = 0;
    float bestD = INF;
    for (uint32_t id : m.order) {
        const CompassMarkerEntry & e = m.entries.at(id);
        CharMarker marker;
        if (!e.shown || !CharCliMarkerGet(id, &marker))
            continue;
        // Measured from the marker's real position in the scale CompassMarkersDraw uses, without
        // rim clamping or rotation, so no earlier draw is needed.
        const float ox = (marker.x - w.x) * COMPASS_DISC_RADIUS / COMPASS_RANGE;
        const float oy = (marker.y - w.y) * COMPASS_DISC_RADIUS / COMPASS_RANGE;
        const float d = ox * ox + oy * oy;
        // Unlike the hit test, a distance of exactly the reach counts, and on a tie the marker
        // added last wins.
        if (d <= REACH2 && d <= bestD) {
            bestD = d;
            best = id;
        }
    }
    return best;
}
