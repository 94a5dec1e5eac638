/*
 * Keeps, for each level, a window of chunks around the camera and the props placed in them.
 * ZoneMapUpdate shifts the windows as the camera moves; SetActive releases the chunks that leave
 * and populates those that enter, which come back through ZoneMapStoreChunk. Props lie in pools by
 * group size, and a window's slot words say where a chunk's group is. The visible lists point
 * straight into those pools, so whatever changes the chunks must set propsInvalid and have the
 * lists gathered again before drawing. A placement query borrows the same windows to sweep the
 * whole map, then restores them.
 */
#include "engine/map/zones/znlocal.h"

#include "engine/gr/grmodel.h"
#include "engine/map/map.h"
#include "engine/model/model.h"

#include "base/rtl/err.h"

#include <cmath>
#include <unordered_set>

namespace {

constexpr int32_t JUMP_TILES = 32;
// A prop hiding the target fades down to this; only props taller than the
// height do.
constexpr float ZONE_HIDING_OPACITY = 0.2f;
constexpr float ZONE_HIDING_HEIGHT = 36.0f;
// The creation flag of a lit prop's model.
constexpr uint32_t ZONE_MODEL_CREATE_LIT = 64;

// Remainder that is never negative, for a size above 0: -1 in a ring of 8 gives 7.
int32_t Wrap (int32_t value, int32_t size) {
    const int32_t r = value % size;
    return r < 0 ? r + size : r;
}

bool Contains (const ZoneChunkRect & r, int32_t x, int32_t y) {
    return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

bool IsEmpty (const ZoneChunkRect & r) {
    return r.x1 <= r.x0 || r.y1 <= r.y0;
}

// The slots form a ring, so a chunk that stays in the window keeps its slot while origin and
// offset move together. With width 8, origin 10 and offset 0, chunk 12 is in column 2; at origin
// 11 and offset 1 it still is. Chunks outside the window would alias others, so callers must pass
// ones within it.
uint32_t & Slot (ZoneLevelWindow & w, int32_t x, int32_t y) {
    const int32_t i = Wrap(x - w.originX + w.offsetX, w.width) + w.width * Wrap(y - w.originY + w.offsetY, w.height);
    ASSERT((unsigned)i < w.slots.Count());
    return w.slots.Ptr()[i];
}

// Clearing the handle lets ZoneMapFree sweep whole pools without closing a released prop's model
// again.
void CloseModels (ZoneProp props[], unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        HandleCloseSafe(props[i].model);
        props[i].model = nullptr;
    }
}

// The fade distance a prop's model is drawn as an impostor beyond.
float ModelFadeDistance (const ZoneProp & prop) {
    // A missing or non-finite distance for the model falls back to the layer's fade start.
    const float model = prop.layer->fadeDistances ? prop.layer->fadeDistances[prop.modelIndex] : INFINITY;
    return std::isfinite(model) ? model : prop.layer->fadeStart;
}

uint32_t Alpha (float opacity) {
    return (uint32_t)MathRound(opacity * 255);
}

// Needs a prop with a layer, as in the visible lists of levels 1-4. The current opacity is applied
// here because ZoneMapRenderProps sets the alpha only when it changes.
void CreateModel (ZoneProp * prop) {
    prop->model = ModelCreate(prop->layer->names[prop->modelIndex], &prop->position, prop->lit ? ZONE_MODEL_CREATE_LIT : 0, nullptr);
    ModelSetRenderFlags(prop->model, 8);
    ModelSetPositionUp(prop->model, &prop->position, &prop->forward, &prop->up);
    ModelSetScale(prop->model, prop->scale);
    ModelSetImpostorDistance(prop->model, ModelFadeDistance(*prop));
    ModelSetAlpha(prop->model, Alpha(prop->opacity));
}

// Gives the chunk's group back to the free list of its size and empties the slot. Visible lists
// may still point at the group, so they have to be gathered again before use.
void ReleaseChunk (ZoneMap * map, unsigned level, int32_t x, int32_t y) {
    uint32_t & word = Slot(map->levels[level], x, y);
    if (!word)
        return;
    // The slot word holds the count in bits 29-31, the used mask in bits 24-28 and the group's
    // first index in the low 24 bits. A stored count is at least 1, so a word of 0 can mean an
    // empty chunk.
    const unsigned count = word >> 29;
    const uint32_t first = word & 0xFFFFFF;
    TArray<ZoneProp> & pool = map->pools[count - 1];
    CloseModels(pool.Ptr() + first, count);
    // The group's first record holds the next free index.
    pool.Ptr()[first].stamp = (uint32_t)map->freeHeads[count - 1];
    map->freeHeads[count - 1] = (int32_t)first;
    word = 0;
}

void ReleaseRect (ZoneMap * map, unsigned level, const ZoneChunkRect & r, const ZoneChunkRect & keep) {
    for (int32_t y = r.y0; y < r.y1; ++y)
        for (int32_t x = r.x0; x < r.x1; ++x)
            if (!Contains(keep, x, y))
                ReleaseChunk(map, level, x, y);
}

void PopulateRect (Zones * zones, unsigned level, const ZoneChunkRect & r, const ZoneChunkRect & skip) {
    for (int32_t y = r.y0; y < r.y1; ++y)
        for (int32_t x = r.x0; x < r.x1; ++x)
            if (!Contains(skip, x, y))
                ZonePopulateChunk(zones, level, x, y);
}

// Any empty result becomes all zeros, so that two empty rects compare equal in SetActive.
ZoneChunkRect Clip (const ZoneChunkRect & r, const ZoneChunkRect & extent) {
    ZoneChunkRect c = { r.x0 > extent.x0 ? r.x0 : extent.x0, r.y0 > extent.y0 ? r.y0 : extent.y0, r.x1 < extent.x1 ? r.x1 : extent.x1, r.y1 < extent.y1 ? r.y1 : extent.y1 };
    if (IsEmpty(c))
        c = {};
    return c;
}

// Moves a level's active rect to r (clipped), releasing the chunks that
// leave and populating those that enter.
void SetActive (Zones * zones, unsigned level, ZoneChunkRect r) {
    ZoneLevelWindow & w = zones->map.levels[level];
    r = Clip(r, w.extent);
    const ZoneChunkRect old = w.active;
    if (r.x0 == old.x0 && r.y0 == old.y0 && r.x1 == old.x1 && r.y1 == old.y1)
        return;
    const ZoneChunkRect overlap = Clip(r, old);
    const ZoneChunkRect none = {};
    if (!IsEmpty(overlap)) {
        // Must run while origin and offset still describe the old rect, or the slots looked up
        // would be those of other chunks.
        ReleaseRect(&zones->map, level, old, overlap);
        // Shifting the offset by as much as the origin moves leaves the overlap's words in place;
        // only the entering chunks are written.
        w.offsetX = Wrap(w.offsetX + r.x0 - w.originX, w.width);
        w.offsetY = Wrap(w.offsetY + r.y0 - w.originY, w.height);
        w.originX = r.x0;
        w.originY = r.y0;
        // Set before populating, since ZoneMapGetChunkProps answers only for chunks in the active
        // rect.
        w.active = r;
        PopulateRect(zones, level, r, overlap);
    } else {
        // With nothing kept, every slot is empty after the release and the ring can start again at
        // offset 0.
        ReleaseRect(&zones->map, level, old, none);
        w.originX = r.x0;
        w.originY = r.y0;
        w.offsetX = 0;
        w.offsetY = 0;
        w.active = r;
        PopulateRect(zones, level, r, none);
    }
    // Clusters are left alone during a placement query; the query pointer is cleared before the
    // windows are restored, so they are updated then.
    if (level == 0 && !zones->query)
        ZoneMapUpdateClusters(&zones->map, old, w.active);
}

// The rect is as wide as the ring before clipping, so no two active chunks share a slot.
void MoveLevel (Zones * zones, unsigned level, int32_t cx, int32_t cy) {
    const int32_t h = zones->map.levels[level].width / 2;
    SetActive(zones, level, { cx - h, cy - h, cx + h, cy + h });
}

// Rounds toward zero, as the level-0 centre asks.
int32_t Quarter (int32_t v) {
    return v / 4;
}

} // namespace

// At factor 1, level 0 gives 1920 / 96 + 4 = 24 chunks and level 4 gives 15360 / 1536 + 1 = 11.
// The division drops a partial chunk.
int32_t ZoneWindowHalf (unsigned level, float distanceFactor) {
    const float base = level == 0 && distanceFactor >= 2 ? 3840.0f : (float)ZONE_RANGE[level];
    const int32_t range = (int32_t)(distanceFactor * base);
    return range / (int32_t)ZONE_CHUNK[level] + (int32_t)ZONE_EXTRA[level];
}

void ZoneMapInit (ZoneMap * map, const MathRect & rect, float distanceFactor, bool withLevels) {
    map->rect = rect;
    map->distanceFactor = distanceFactor;
    map->withLevels = withLevels;
    for (unsigned level = 0; level < ZONE_LEVEL_COUNT; ++level) {
        ZoneLevelWindow & w = map->levels[level];
        w.active = {};
        const float b = (float)ZONE_CHUNK[level];
        w.extent = { MathRound(rect.x0 / b), MathRound(rect.y0 / b), MathRound(rect.x1 / b), MathRound(rect.y1 / b) };
        // Without levels the windows have no slots, so the functions that move them return early
        // on withLevels.
        w.width = w.height = withLevels ? 2 * ZoneWindowHalf(level, distanceFactor) : 0;
        w.originX = w.originY = w.offsetX = w.offsetY = 0;
        const unsigned words = (unsigned)(w.width * w.height);
        w.slots.ArraySetCount(words);
        for (uint32_t & word : w.slots)
            word = 0;
    }
    // 0 is a valid group index, so -1 marks an empty free list.
    for (int32_t & head : map->freeHeads)
        head = -1;
    map->atlas = nullptr;
    map->clusterMaterial = nullptr;
    map->afsId = -1;
    map->programFlags = ZONE_PROGRAM_FLAG_UNTRIED;
    for (HGrMaterialProgram & program : map->programs)
        program = nullptr;
    map->terrain = nullptr;
    // A level-0 window of 48 chunks gives 13 blocks. Without levels this comes to 1, but the
    // cluster array stays empty.
    map->clusterWidth = map->levels[0].width / 4 + 1;
    map->clusterHeight = map->levels[0].height / 4 + 1;
    map->clusters.ArraySetCount(withLevels ? (unsigned)(map->clusterWidth * map->clusterHeight) : 0);
    for (ZoneCluster & c : map->clusters)
        c = {};
    // Starts the camera a whole map width and height outside the rect, so that a first position on
    // the map counts as a move and fills the windows.
    map->camera = { 2 * rect.x0 - rect.x1, 2 * rect.y1 - rect.y0, 0 };
    map->target = map->camera;
    map->propsInvalid = true;
    map->targetFadeDisabled = false;
}

// Drops the slots without releasing chunk by chunk, then closes the models in one sweep of the
// pools. The free heads keep their old values, so ZoneMapInit must run before chunks are stored
// again.
void ZoneMapFree (ZoneMap * map) {
    ZoneMapFreeClusters(map);
    ZoneFreePrograms(map);
    map->clusters.ArrayTruncate(0);
    for (ZoneLevelWindow & w : map->levels)
        w.slots.ArrayTruncate(0);
    // Released groups hold no models, so every model left is a placed
    // prop's.
    for (TArray<ZoneProp> & pool : map->pools) {
        CloseModels(pool.Ptr(), pool.Count());
        pool.ArrayTruncate(0);
    }
    for (TArray<ZoneProp *> & list : map->visibleProps)
        list.ArrayTruncate(0);
}

// Rebuilds both lists by testing each active chunk's bit in the normal and reflection masks; a
// prop may land in both.
void ZoneMapGatherVisible (ZoneMap * map) {
    for (TArray<ZoneProp *> & list : map->visibleProps)
        list.ArrayTruncate(0);
    // The viewer's map chunk, rows from the map's top edge.
    const MathRect & m = map->rect;
    // A camera off the map is treated as standing on its edge.
    const float cx = std::fmin(std::fmax(map->camera.x, m.x0), m.x1);
    const float cy = std::fmin(std::fmax(map->camera.y, m.y0), m.y1);
    const int32_t viewX = (int32_t)std::floor((cx - m.x0) / ZONE_TILE) / 32;
    const int32_t viewY = (int32_t)std::floor((m.y1 - cy) / ZONE_TILE) / 32;
    for (unsigned level = 1; level < ZONE_LEVEL_COUNT; ++level) {
        // One bit of visibility level L - 1 is one level-L chunk; the masks
        // cover 25 x 25 map chunks centred on the viewer's chunk.
        const unsigned visLevel = level - 1;
        const uint32_t * ends[2] = {};
        const uint32_t * masks[2] = { MapGetVisList(0, visLevel, &ends[0]), MapGetVisList(1, visLevel, &ends[1]) };
        const int64_t rowWords = MapVisRowWords(visLevel);
        const int64_t rowBits = MAP_CX >> visLevel;
        // A map chunk is 32 tiles wide, so it spans 16 chunks at level 1 (shift 4) and 2 at level
        // 4 (shift 1).
        const int32_t shift = (int32_t)(5 - level);
        const int32_t low = (1 << shift) - 1;
        ZoneLevelWindow & w = map->levels[level];
        for (int32_t y = w.active.y0; y < w.active.y1; ++y) {
            // Chunk y grows upward but mask rows count from the top, so the last y of the extent
            // is row 0.
            const int32_t row = w.extent.y1 - 1 - y;
            // Splits the row into its map chunk, taken relative to the viewer's, and the row
            // within it. At level 1, row 37 is row 5 of map chunk 2; with the viewer in map chunk
            // 1 it lies one map chunk past the mask's centre.
            const int64_t by = (int64_t)(row & low) + ((int64_t)((row >> shift) - viewY + CAMERA_CHUNK_X) << shift);
            for (int32_t x = w.active.x0; x < w.active.x1; ++x) {
                const int32_t column = x - w.extent.x0;
                const int64_t bx = (int64_t)(column & low) + ((int64_t)((column >> shift) - viewX + CAMERA_CHUNK_X) << shift);
                // A column past the row's end would read a bit of the next row, so it is dropped
                // here; rows past the mask's end are caught by the word test below.
                if (by < 0 || bx < 0 || bx >= rowBits)
                    continue;
                bool seen[2];
                for (unsigned t = 0; t < 2; ++t) {
                    const int64_t word = by * rowWords + bx / 32;
                    seen[t] = masks[t] && word < ends[t] - masks[t] && ((masks[t][word] >> (bx & 31)) & 1);
                }
                if (!seen[0] && !seen[1])
                    continue;
                unsigned count, used;
                // The pointers kept in the lists go stale when a pool grows or a group is
                // released.
                ZoneProp * props = const_cast<ZoneProp *>(ZoneMapGetChunkProps(map, level, x, y, &count, &used));
                for (unsigned i = 0; i < count; ++i)
                    for (unsigned t = 0; t < 2; ++t)
                        if (seen[t])
                            map->visibleProps[t].ArrayAdd(props + i);
            }
        }
    }
    ZoneMapGatherClusters(map, viewX, viewY);
    map->propsInvalid = false;
}

void ZoneMapFinishLoad (Zones * zones) {
    // The atlas comes first because refilling level 0 updates the clusters, which draw with it.
    ZoneMapBuildAtlas(zones);
    for (unsigned level = ZONE_LEVEL_COUNT; level-- > 0;) {
        ZoneLevelWindow & w = zones->map.levels[level];
        // Emptying and restoring the same rect makes every active chunk be populated anew from the
        // loaded zones. The rect is copied since SetActive overwrites it.
        const ZoneChunkRect active = w.active;
        SetActive(zones, level, {});
        SetActive(zones, level, active);
    }
    zones->map.propsInvalid = true;
}

void ZoneMapUpdate (Zones * zones, const MathVec3 & camera, const MathVec3 & target) {
    ZoneMap & map = zones->map;
    if (!map.withLevels)
        return;
    // Only horizontal movement shifts windows or invalidates the lists; the height is simply
    // copied further down.
    if (camera.x != map.camera.x || camera.y != map.camera.y) {
        // The old tile has to be taken before the stored camera is overwritten.
        const int32_t oldU = (int32_t)std::floor(map.camera.x / ZONE_TILE);
        const int32_t oldW = (int32_t)std::floor(map.camera.y / ZONE_TILE);
        map.camera = camera;
        map.target = target;
        map.propsInvalid = true;
        const int32_t u = (int32_t)std::floor(camera.x / ZONE_TILE);
        const int32_t w = (int32_t)std::floor(camera.y / ZONE_TILE);
        if (u != oldU || w != oldW) {
            // After a move of more than 32 tiles on either axis every level is recentred, whether
            // or not its own chunk changed.
            const bool jump = std::abs(u - oldU) > JUMP_TILES || std::abs(w - oldW) > JUMP_TILES;
            // A level's chunk is 2^level tiles wide, so the shift gives the camera's chunk: tile
            // 37 is in chunk 18 at level 1 and 4 at level 3. Each level moves only when that chunk
            // changes.
            for (unsigned level = ZONE_LEVEL_COUNT - 1; level >= 1; --level)
                if (jump || (u >> level) != (oldU >> level) || (w >> level) != (oldW >> level))
                    MoveLevel(zones, level, u >> level, w >> level);
            if (jump)
                MoveLevel(zones, 0, u & ~3, w & ~3);
            else if (Quarter(u) != Quarter(oldU) || Quarter(w) != Quarter(oldW))
                MoveLevel(zones, 0, 4 * Quarter(u), 4 * Quarter(w));
        }
    } else if (target.x != map.target.x || target.y != map.target.y || target.z != map.target.z) {
        map.target = target;
        map.propsInvalid = true;
    }
    map.camera.z = camera.z;
    if (map.propsInvalid)
        ZoneMapGatherVisible(&map);
}

// Takes 1 to 5 props for a chunk inside the window whose slot is empty; a group already there
// would be overwritten without being freed.
void ZoneMapStoreChunk (ZoneMap * map, unsigned level, int32_t x, int32_t y, unsigned count, unsigned usedMask, const ZoneProp props[]) {
    ASSERT(count <= SLOTS_PER_CHUNK);
    ASSERT(count);
    TArray<ZoneProp> & pool = map->pools[count - 1];
    uint32_t first;
    if (map->freeHeads[count - 1] >= 0) {
        first = (uint32_t)map->freeHeads[count - 1];
        // The next free index must be read before the copy below overwrites the record holding it.
        map->freeHeads[count - 1] = (int32_t)pool.Ptr()[first].stamp;
    } else {
        first = pool.Count();
        // Growing may move the pool's records, and with them whatever the visible lists point to.
        pool.ArraySetCount(first + count);
    }
    for (unsigned i = 0; i < count; ++i)
        pool.Ptr()[first + i] = props[i];
    // A group of 2 at index 10 with used mask 5 is stored as 0x4500000A. The index must stay below
    // 2^24 and the mask within 5 bits.
    Slot(map->levels[level], x, y) = first | usedMask << 24 | count << 29;
}

const ZoneProp * ZoneMapGetChunkProps (const ZoneMap * map, unsigned level, int32_t x, int32_t y, unsigned * count, unsigned * usedMask) {
    ZoneLevelWindow & w = const_cast<ZoneLevelWindow &>(map->levels[level]);
    *count = 0;
    *usedMask = 0;
    // Outside the active rect the ring would return another chunk's slot, so this test has to come
    // first.
    if (!Contains(w.active, x, y))
        return nullptr;
    const uint32_t word = Slot(w, x, y);
    if (!word)
        return nullptr;
    *count = word >> 29;
    *usedMask = word >> 24 & 0x1F;
    return map->pools[*count - 1].Ptr() + (word & 0xFFFFFF);
}

// Sweeps the map in blocks as large as the finest window asked for, letting normal population fill
// the caller's list through zones->query. minLevel must be a valid level.
void ZoneMapGetPlacements (Zones * zones, unsigned minLevel, bool skipZeroRadius, TArray<ZonePlacement> * placements) {
    ZoneMap & map = zones->map;
    if (!map.withLevels)
        return;
    // The coarser rects of neighbouring blocks overlap, so a chunk can enter more than once; this
    // set carries the chunks listed across the whole sweep.
    std::unordered_set<uint64_t> listed;
    zones->query = placements;
    zones->querySkipZeroRadius = skipZeroRadius;
    zones->queryChunks = &listed;
    ZoneChunkRect saved[ZONE_LEVEL_COUNT];
    for (unsigned level = ZONE_LEVEL_COUNT; level-- > minLevel;) {
        saved[level] = map.levels[level].active;
        SetActive(zones, level, {});
    }
    const ZoneLevelWindow & fine = map.levels[minLevel];
    for (int32_t by = fine.extent.y0; by < fine.extent.y1; by += fine.height) {
        for (int32_t bx = fine.extent.x0; bx < fine.extent.x1; bx += fine.width) {
            ZoneChunkRect rects[ZONE_LEVEL_COUNT];
            rects[minLevel] = { bx, by, bx + fine.width, by + fine.height };
            for (unsigned level = minLevel + 1; level < ZONE_LEVEL_COUNT; ++level) {
                const ZoneChunkRect & f = rects[level - 1];
                // Halves the finer rect and adds a chunk on the low side: 0 to 48 becomes -1 to
                // 24. Shifting rounds negative coordinates down, as chunk numbering needs.
                rects[level] = { (f.x0 >> 1) - 1, (f.y0 >> 1) - 1, (f.x1 + 1) >> 1, (f.y1 + 1) >> 1 };
                const ZoneLevelWindow & w = map.levels[level];
                // A coarser window holds the finer block's cover.
                if (rects[level].x1 - rects[level].x0 > w.width)
                    rects[level].x1 = rects[level].x0 + w.width;
                if (rects[level].y1 - rects[level].y0 > w.height)
                    rects[level].y1 = rects[level].y0 + w.height;
            }
            // Coarser levels are filled first, so they are in place when a finer one is populated.
            for (unsigned level = ZONE_LEVEL_COUNT; level-- > minLevel;)
                SetActive(zones, level, rects[level]);
            for (unsigned level = ZONE_LEVEL_COUNT; level-- > minLevel;)
                SetActive(zones, level, {});
        }
    }
    // Cleared before the windows are restored, so that the saved chunks are populated as props
    // again rather than listed.
    zones->query = nullptr;
    zones->queryChunks = nullptr;
    for (unsigned level = ZONE_LEVEL_COUNT; level-- > minLevel;)
        SetActive(zones, level, saved[level]);
    map.propsInvalid = true;
}

// One chunk less than the window's half, since at levels 1-4 the camera can stand almost a chunk
// past the window's centre. Level 1 at factor 1 gives 192 * 23 = 4416.
float ZoneDrawRadius (unsigned level, float distanceFactor) {
    ASSERT(level < ZONE_LEVEL_COUNT);
    return (float)ZONE_CHUNK[level] * (float)(ZoneWindowHalf(level, distanceFactor) - 1);
}

// Returns the new opacity for the caller to store, but advances the prop's fade timer itself, in
// spite of the const reference.
float ZonePropOpacity (const ZoneProp & prop, const MathVec3 & camera, float distanceFactor, bool atPlacement, float dt, bool hidesTarget) {
    ASSERT(prop.level > 0 && prop.level < ZONE_LEVEL_COUNT);
    float fade = prop.layer ? prop.layer->fadeStart : 0;
    if (prop.layer && prop.layer->fadeDistances) {
        const float model = prop.layer->fadeDistances[prop.modelIndex];
        // A model's own distance can only push the fade start outward; an infinite one is ignored.
        if (std::isfinite(model) && model > fade)
            fade = model;
    }
    const float draw = ZoneDrawRadius(prop.level, distanceFactor);
    const float dx = prop.position.x - camera.x, dy = prop.position.y - camera.y;
    const float d2 = dx * dx + dy * dy;
    if (atPlacement && d2 >= draw * draw)
        return 0;
    if (d2 > fade * fade) {
        // Falls linearly from the fade start to the draw radius: with 3916 and 4416, a prop at
        // 4166 gets 250 / 500 = 0.5.
        const float o = (draw - std::sqrt(d2)) / (draw - fade);
        return o < 0 ? 0 : o > 1 ? 1
                                 : o;
    }
    if (atPlacement || prop.level == 1)
        return 1;
    ZoneProp & p = const_cast<ZoneProp &>(prop);
    // Hiding the target the prop holds its opacity for the timer, then
    // fades down to its least.
    if (hidesTarget) {
        if (p.fadeTimer > 0) {
            p.fadeTimer = std::fmax(p.fadeTimer - dt, 0.0f);
            return p.opacity;
        }
        // Loses 2 per second, so going from 1 to 0.2 takes 0.4 seconds once the hold is over.
        return std::fmax(p.opacity - 2 * dt, ZONE_HIDING_OPACITY);
    }
    // Near the camera a prop that hides nothing comes back to full opacity:
    // its timer runs up to 0.5 first.
    if (p.fadeTimer < 0.5f) {
        p.fadeTimer = std::fmin(p.fadeTimer + dt, 0.5f);
        return p.opacity;
    }
    // Gains 4 per second, twice the rate of fading down. Reaching 1 sets the timer to 1.5, the
    // seconds the prop will hold when it next hides the target.
    const float o = std::fmin(p.opacity + 4 * dt, 1.0f);
    if (o >= 1)
        p.fadeTimer = 1.5f;
    return o;
}

bool ZonePropHidesTarget (const ZoneMap * map, const ZoneProp & prop, unsigned count, const HGrModel models[]) {
    const ZonePropEntry * entry = prop.entry;
    // Cheap refusals come before the geometry. The negated height test also turns away NaN.
    if (!count || map->targetFadeDisabled || prop.level < 2 || !prop.layer || !entry || entry->noFade || !(entry->height > ZONE_HIDING_HEIGHT))
        return false;
    const MathVec3 v = { map->target.x - map->camera.x, map->target.y - map->camera.y, map->target.z - map->camera.z };
    const float distance = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A target at the camera's own position gives no direction and would divide by zero below.
    if (!(distance > 0) || !std::isfinite(distance))
        return false;
    float t1, t2;
    // A flat test against the spacing circle spares most props the ray tests on their models.
    if (!MathIntersectCircleLine2({ prop.position.x, prop.position.y, prop.layer->spacing }, { map->camera.x, map->camera.y }, { v.x, v.y }, &t1, &t2))
        return false;
    const MathVec3 direction = { v.x / distance, v.y / distance, v.z / distance };
    for (unsigned i = 0; i < count; ++i) {
        // The distance goes in by address, so each model gets a fresh copy of the full length to
        // the target.
        float d = distance;
        if (GrModelIntersectRay(models[i], map->camera, direction, 0, &d, 0))
            return true;
    }
    return false;
}

void ZoneMapRenderProps (ZoneMap * map, unsigned list, float dt, uint32_t stamp, TArray<HGrModel> * models) {
    ASSERT(list < 2);
    ASSERT(!map->propsInvalid);
    // Neighbouring props step by slightly different times so they do not
    // sway together.
    static constexpr float STEP_FACTORS[4] = { 1.0f, 1.01f, 0.99f, 1.005f };
    unsigned advanced = 0;
    for (ZoneProp * prop : map->visibleProps[list]) {
        // The draw radius applies to the normal list only; reflected props are neither cut off
        // here nor faded.
        if (list == 0) {
            const float draw = ZoneDrawRadius(prop->level, map->distanceFactor);
            const float dx = prop->position.x - map->camera.x, dy = prop->position.y - map->camera.y;
            if (dx * dx + dy * dy >= draw * draw)
                continue;
        }
        if (!prop->model)
            CreateModel(prop);
        // A prop already drawn under this stamp, through the other list, is drawn again with step
        // 0 and so does not animate twice.
        float step = 0;
        // With stamp 8 the first prop to advance uses factor 1.01 and the second 0.99.
        if (prop->stamp != stamp)
            step = dt * STEP_FACTORS[(stamp + ++advanced) % 4];
        // Marks where this prop's models begin in the shared output, so the hiding test sees no
        // others.
        const unsigned first = models->Count();
        ModelUpdate(prop->model, step, models, list == 1 ? 2 : 0);
        if (list == 0) {
            const bool hides = ZonePropHidesTarget(map, *prop, models->Count() - first, models->Ptr() + first);
            const float opacity = ZonePropOpacity(*prop, map->camera, map->distanceFactor, false, prop->stamp == stamp ? 0 : dt, hides);
            ASSERT(opacity >= 0 && opacity <= 1);
            if (opacity != prop->opacity)
                ModelSetAlpha(prop->model, Alpha(opacity));
            prop->opacity = opacity;
        }
        // Written last, because both the step and the fade time above compare against the old
        // stamp.
        prop->stamp = stamp;
    }
}

void ZoneMapRender (ZoneMap * map, unsigned list, float dt, float swaySpeed, uint32_t stamp, TArray<HGrModel> * models) {
    ASSERT(list < 2);
    ASSERT(models);
    // Gathering must come before the props are drawn, which asserts that the lists are valid.
    if (map->propsInvalid)
        ZoneMapGatherVisible(map);
    ZoneMapRenderProps(map, list, dt, stamp, models);
    // Wrapping at 2 pi keeps the phase small over a long run: 6.2 plus 0.2 becomes about 0.117. It
    // is advanced before the clusters are drawn.
    map->swayPhase = std::fmod(dt * swaySpeed + map->swayPhase, 6.2831855f);
    ZoneMapRenderClusters(map, list, models);
}
