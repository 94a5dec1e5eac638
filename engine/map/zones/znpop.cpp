/*
 * Fills one chunk of one level with at most one prop per slot, taken from the layers of the zones
 * that reach it, and stores them in the zone map. ZonePopulateChunk offers each free slot to the
 * candidates in list order; the first to pass every test claims it. Random numbers are seeded from
 * chunk and zone, so a chunk populated again gets the same props, given the same terrain and
 * coarser props. Coarser levels must be stored before finer ones, because KeptOut sees only props
 * the map already holds.
 */
#include "engine/map/zones/znlocal.h"

#include "engine/map/mapiter.h"
#include "engine/map/terrain/terrain.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/rand.h"

#include <cmath>
#include <unordered_set>

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr MathVec2 SLOT_CORNERS[SLOTS_PER_CHUNK] = { { 0.6f, 0.8f }, { 0.8f, 0.2f }, { 0.4f, 0.4f }, { 0.0f, 0.6f }, { 0.2f, 0.0f } };
constexpr float SLOT_SIDE = 0.4f;

// The FLAG_ bits belong to a layer's model, the TILE_ bits to a terrain tile; the two sets share
// values and must not be mixed.
constexpr uint32_t FLAG_NO_HEIGHT_TEST = 0x1;
constexpr uint32_t FLAG_NOT_LISTED = 0x2;
constexpr uint32_t FLAG_ALIGN = 0x4;
constexpr uint32_t FLAG_STEEP = 0x8;
constexpr uint32_t FLAG_FLAT = 0x10;
constexpr uint32_t FLAG_HALF_ALIGN = 0x20;
constexpr uint32_t FLAG_REF_HEIGHT = 0x40;
constexpr uint32_t FLAG_BELOW_REF = 0x80;
constexpr uint32_t FLAG_WELL_BELOW_REF = 0x100;
constexpr uint32_t FLAG_ON_BLOCKED = 0x200;
constexpr uint32_t FLAG_NEEDS_TILE = 0x400;
constexpr uint32_t FLAG_SCALE_DOWN = 0x800;
constexpr uint32_t TILE_BLOCKED = 0x2;
constexpr uint32_t TILE_GROWS = 0x40;

// Patches of density: 16 x 16 values in [0, 0.989], row by row.
struct NoiseTable {
    float v[16][16];
    constexpr NoiseTable()
        : v() {
        constexpr float FIRST[6] = { 0.061f, 0.504f, 0.029f, 0.645f, 0.937f, 0.645f };
        uint32_t s = 0x2545F491;
        for (unsigned i = 0; i < 256; ++i) {
            s = s * 1664525u + 1013904223u;
            // The generator steps for the first six values too, so v[0][6] comes from its seventh
            // state. The low 8 bits are dropped because they repeat with short periods in a
            // generator of this kind.
            v[i / 16][i % 16] = i < 6 ? FIRST[i] : (float)((s >> 8) % 990) / 1000.0f;
        }
    }
};
constexpr NoiseTable NOISE;

int32_t FloorDiv (float v) {
    return (int32_t)std::floor(v);
}

struct Candidate {
    const Zone * zone;
    const ZoneLayer * layer;
    unsigned mode;
};

float Dist2 (const MathVec3 & a, const MathVec2 & p) {
    const float dx = a.x - p.x;
    const float dy = a.y - p.y;
    return dx * dx + dy * dy;
}

// The comparison is strict, so a point at exactly the summed distance stays: spacing 40 and a
// keep-out of 30 turn away only points nearer than 70.
bool PropKeepsOut (const ZoneProp & prop, const MathVec2 & p, float spacing) {
    const float r = spacing + prop.layer->keepOut;
    return Dist2(prop.position, p) < r * r;
}

const ZoneProp * SlotProp (const ZoneMap * map, unsigned level, int32_t x, int32_t y, unsigned slot) {
    unsigned count, mask;
    const ZoneProp * props = ZoneMapGetChunkProps(map, level, x, y, &count, &mask);
    if (!props || !(mask & 1u << slot))
        return nullptr;
    // Props are packed in slot order, so the index is the number of used slots below this one:
    // with mask 10110 in binary, slot 2 has only slot 1 below it and is props[1].
    return props + __builtin_popcount(mask & ((1u << slot) - 1));
}

// Walks up the coarser levels, testing p against the props of the chunk that contains this one.
// The shift rounds down for negative chunks as well (-1 becomes -1), and q, the quadrant within
// the parent, must be taken before it.
bool KeptOut (const ZoneMap * map, unsigned level, int32_t x, int32_t y, const MathVec2 & p, float spacing) {
    for (unsigned i = level + 1; i < ZONE_LEVEL_COUNT; ++i) {
        const unsigned q = (x & 1 ? 1 : 0) + (y & 1 ? 2 : 0);
        x >>= 1;
        y >>= 1;
        unsigned count, mask;
        const ZoneProp * props = ZoneMapGetChunkProps(map, i, x, y, &count, &mask);
        for (unsigned k = 0; k < count; ++k)
            if (PropKeepsOut(props[k], p, spacing))
                return true;
        const ZoneChunkRect & extent = map->levels[i].extent;
        const ZoneProp * other = nullptr;
        // A neighbour's slot can hang over into the parent chunk. Chunk (3, 2) is the lower right
        // quarter of (1, 1), where slot 0 of (1, 0) reaches in from below; a lower left quarter is
        // reached by slot 1 of the chunk to the left. The extent checks keep the lookup on the
        // map.
        if (q == 1 && y > extent.y0)
            other = SlotProp(map, i, x, y - 1, 0);
        else if (q == 0 && x > extent.x0)
            other = SlotProp(map, i, x - 1, y, 1);
        if (other && PropKeepsOut(*other, p, spacing))
            return true;
    }
    return false;
}

// ACCEPT_LIT: a fine prop where the terrain's light map is full, whose
// model is made lit.
enum class Placement {
    REJECT,
    ACCEPT,
    ACCEPT_LIT
};

constexpr float LIT_SPACING_MAX = 76.8f;

// The normal is filled in only when a slope flag asks for it; otherwise it stays zero, which tells
// Orient to query it itself.
Placement PlacementTest (const Zones * zones, const MathVec2 & p, float spacing, float refHeight, uint32_t flags, MathVec3 * normal) {
    const MathRect & m = zones->rect;
    *normal = { 0, 0, 0 };
    if (!(p.x >= m.x0 && p.x < m.x1 && p.y >= m.y0 && p.y < m.y1))
        return Placement::REJECT;
    ITerrain::Terrain * terrain = zones->set.terrain;
    if (!terrain)
        return Placement::ACCEPT;
    // The tested area is the spacing around p, widened by one tile to the right and downward. Rows
    // count from the map's top edge, hence m.y1 - y, and the ends are exclusive. With tiles of 96,
    // a left edge of 0, p.x 200 and spacing 20, x runs from 180 to 316, giving columns 1 to 3.
    const float x0 = std::fmax(m.x0, p.x - spacing);
    const float x1 = std::fmin(m.x1, p.x + spacing + ZONE_TILE);
    const float y0 = std::fmax(m.y0, p.y - spacing - ZONE_TILE);
    const float y1 = std::fmin(m.y1, p.y + spacing);
    if (!(x0 <= x1 && y0 <= y1))
        return Placement::ACCEPT;
    const uint32_t c0 = (uint32_t)FloorDiv((x0 - m.x0) / ZONE_TILE);
    const uint32_t c1 = (uint32_t)std::ceil((x1 - m.x0) / ZONE_TILE);
    const uint32_t r0 = (uint32_t)FloorDiv((m.y1 - y1) / ZONE_TILE);
    const uint32_t r1 = (uint32_t)std::ceil((m.y1 - y0) / ZONE_TILE);
    // Tiles past the terrain's flag table have flags 0.
    for (uint32_t r = r0; r < r1; ++r) {
        for (uint32_t c = c0; c < c1; ++c) {
            const uint32_t tile = TerrainGetTileFlagsAt(terrain, c, r);
            if ((tile & TILE_BLOCKED) && !(flags & FLAG_ON_BLOCKED))
                return Placement::REJECT;
            if ((flags & FLAG_NEEDS_TILE) && !(tile & TILE_GROWS))
                return Placement::REJECT;
        }
    }
    if (!(flags & FLAG_NO_HEIGHT_TEST)) {
        TerrainVertexRect bounds;
        TerrainGetVertexBounds(&bounds, terrain);
        const TerrainVertexRect rect = { c0, r0, std::min(c1, bounds.x1), std::min(r1, bounds.y1) };
        for (uint32_t r = rect.y0; r < rect.y1; ++r) {
            for (uint32_t c = rect.x0; c < rect.x1; ++c) {
                TileGridIter it = TerrainGetHeightIter(terrain, { c, r, c + 1, r + 1 });
                const float h = *it.cur;
                // Every sampled height must pass. By default it may be at most refHeight - 16; the
                // other flags want at least refHeight, or refHeight + 120. With refHeight 0, a
                // height of 0 fails the default test but passes the FLAG_BELOW_REF one.
                if (flags & FLAG_WELL_BELOW_REF) {
                    if (h < refHeight + 120)
                        return Placement::REJECT;
                } else if (flags & (FLAG_REF_HEIGHT | FLAG_BELOW_REF)) {
                    if (h < refHeight)
                        return Placement::REJECT;
                } else if (h > refHeight - 16) {
                    return Placement::REJECT;
                }
            }
        }
    }
    if (flags & (FLAG_FLAT | FLAG_STEEP)) {
        TerrainQueryNormal(terrain, p, normal);
        const float side = normal->x * normal->x + normal->y * normal->y;
        const float up = normal->z * normal->z;
        // Comparing squares needs no unit normal. FLAG_FLAT takes tilts up to about 30 degrees
        // (1.73 squared is 2.9929), FLAG_STEEP those from about 60. At 45 degrees up equals side,
        // and both refuse. With both flags set, FLAG_FLAT decides.
        if (flags & FLAG_FLAT) {
            if (up < side * 2.9929001f)
                return Placement::REJECT;
        } else if (side * 0.332929f < up) {
            return Placement::REJECT;
        }
    }
    if (spacing <= LIT_SPACING_MAX && TerrainIsTextureOpaque(terrain, p))
        return Placement::ACCEPT_LIT;
    return Placement::ACCEPT;
}

MathVec3 Cross (const MathVec3 & a, const MathVec3 & b) {
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

// Returns false and leaves the vector alone when its length is zero or not a number, so callers
// can keep their default.
bool Normalize (MathVec3 * v) {
    const float len = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    if (!(len > 0))
        return false;
    *v = { v->x / len, v->y / len, v->z / len };
    return true;
}

void Orient (const Zones * zones, uint32_t flags, float a, const MathVec2 & p, MathVec3 n, ZoneProp * prop) {
    prop->up = { 0, 0, -1 };
    prop->forward = { std::cos(a), std::sin(a), 0 };
    // The upright pose at angle a set above is also the fallback for each early return below.
    if (!(flags & (FLAG_STEEP | FLAG_ALIGN | FLAG_HALF_ALIGN)))
        return;
    if (n.z == 0 && zones->set.terrain)
        TerrainQueryNormal(zones->set.terrain, p, &n);
    if (flags & FLAG_STEEP) {
        MathVec3 h = { n.x, n.y, 0 };
        if (Normalize(&h)) {
            prop->forward = h;
            prop->up = { 0, 0, -1 };
        }
        return;
    }
    if (!(flags & FLAG_ALIGN)) {
        // Blends 35 percent of the normal with 65 percent of straight up, which is (0, 0, -1).
        // FLAG_ALIGN takes precedence and uses the full normal.
        n = { 0.35f * n.x, 0.35f * n.y, 0.35f * n.z - 0.65f };
        if (!Normalize(&n))
            return;
    }
    // s is perpendicular to the normal and the heading, and f is the heading with its part along
    // the normal removed. A normal parallel to the heading, or a zero one, gives no s.
    const MathVec3 e = { std::cos(a), std::sin(a), 0 };
    MathVec3 s = Cross(n, e);
    if (!Normalize(&s))
        return;
    MathVec3 f = Cross(s, n);
    if (!Normalize(&f))
        return;
    prop->forward = { f.y, s.y, n.y };
    prop->up = { f.z, s.z, n.z };
}

float Altitude (const Zones * zones, const MathVec2 & p) {
    float z = 0;
    if (zones->set.terrain && !TerrainQueryAltitude(zones->set.terrain, { p.x, p.y, 0 }, &z, nullptr))
        z = 0;
    return z;
}

uint64_t ChunkKey (unsigned level, int32_t x, int32_t y) {
    // Sign bits of negative coordinates spill into the field above, yet keys stay distinct while x
    // and y fit in 28 signed bits, since the low 28 bits of each still determine it.
    return (uint64_t)level << 56 ^ (uint64_t)(uint32_t)x << 28 ^ (uint32_t)y;
}

} // namespace

float ZoneNoise (float frequency, int32_t ix, int32_t iy) {
    const float bx = frequency * (float)ix;
    const float by = frequency * (float)iy;
    const float cx = std::floor(bx);
    const float cy = std::floor(by);
    const float tx = bx - cx;
    const float ty = by - cy;
    // The mask wraps negative cells too: frequency 0.5 and ix -1 give bx -0.5, cell -1 and tx 0.5,
    // so columns 15 and 0 are blended equally.
    const int32_t x = (int32_t)cx & 15;
    const int32_t y = (int32_t)cy & 15;
    const float a = NOISE.v[y][x];
    const float b = NOISE.v[y][(x + 1) & 15];
    const float c = NOISE.v[(y + 1) & 15][x];
    const float d = NOISE.v[(y + 1) & 15][(x + 1) & 15];
    const float top = a + (b - a) * tx;
    const float bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

void ZonePopulateChunk (Zones * zones, unsigned level, int32_t x, int32_t y) {
    const float width = (float)ZONE_CHUNK[level];
    const MathVec2 corner = { (float)x * width, (float)y * width };
    TArray<Zone *> gathered;
    ZoneSetGather(&zones->set, { corner.x, corner.y, corner.x + width, corner.y + width }, &gathered);
    TArray<Candidate> list;
    for (const Zone * zone : gathered) {
        if (!zone->def)
            continue;
        const unsigned mode = ZoneCoverChunk(&zones->set, zone, level, x, y);
        if (!mode)
            continue;
        for (const ZoneLayer & layer : zone->def->layers)
            if (layer.level == level)
                list.ArrayAdd({ zone, &layer, mode });
    }
    if (!list.Count())
        return;
    auto * listed = static_cast<std::unordered_set<uint64_t> *>(zones->queryChunks);
    // A chunk already listed by this query is still populated, but its props are not added a
    // second time.
    const bool already = listed && listed->count(ChunkKey(level, x, y));
    ZoneProp props[SLOTS_PER_CHUNK];
    unsigned used = 0;
    unsigned count = 0;
    for (const Candidate & c : list) {
        TRandom random;
        // The sequence depends on every draw made below, so adding, removing or reordering one
        // changes the props of later slots.
        RandomSeed(&random, (((((uint32_t)x << 4) ^ (uint32_t)y) << 8 ^ level) << 12) ^ c.zone->seed);
        const ZoneLayer & layer = *c.layer;
        const float s = layer.spacing;
        // Room for jitter that keeps a prop its spacing away from its slot's edges: width 384 and
        // spacing 20 leave 153.6 - 40 = 113.6. Pattern 4 uses all of it as a fixed offset.
        const float j = SLOT_SIDE * width - 2 * s;
        const int32_t nx = x ^ (int32_t)c.zone->seed;
        const int32_t ny = y ^ (int32_t)c.zone->seed;
        for (unsigned slot = 0; slot < SLOTS_PER_CHUNK; ++slot) {
            if (used & 1u << slot)
                continue;
            float u = 1;
            switch (layer.pattern) {
                case 0:
                    u = RandomNextFloat(&random);
                    break;
                case 1:
                    u = ZoneNoise(0.5f, nx, ny) + ZoneNoise(0.125f, nx, ny);
                    break;
                case 2:
                    u = 2 * ZoneNoise(0.5f, nx, ny);
                    break;
                case 3:
                    u = 2.5f * ZoneNoise(0.5f, nx, ny);
                    break;
                default:
                    u = 1;
                    break;
            }
            // The noise patterns can pass 1, and there the layer leaves the whole chunk empty, as
            // u is the same for each slot.
            if (layer.pattern != 4 && u > 1)
                continue;
            // With density 0.7 and u 0.5, a draw up to 0.35 goes on.
            if (RandomNextFloat(&random) > layer.density * u)
                continue;
            float jx = j, jy = j;
            if (layer.pattern != 4) {
                jx = RandomNextFloat(&random) * j;
                jy = RandomNextFloat(&random) * j;
            }
            const MathVec2 p = { corner.x + width * SLOT_CORNERS[slot].x + (s + jx), corner.y + width * SLOT_CORNERS[slot].y + (s + jy) };
            if (c.mode != 3 && !ZoneContainsPoint(&zones->set, c.zone, p, s))
                continue;
            if (level < ZONE_LEVEL_COUNT - 1 && KeptOut(&zones->map, level, x, y, p, s))
                continue;
            if (!layer.modelCount)
                continue;
            const float w = RandomNextFloat(&random);
            unsigned model = layer.modelCount - 1;
            // Weights are running totals, so the first one not below w wins: with 0.5 and 1, a
            // draw of 0.7 picks model 1. The last model stands in if none reaches w.
            for (unsigned i = 0; i < layer.modelCount; ++i)
                if (w <= layer.weights[i]) {
                    model = i;
                    break;
                }
            const uint32_t flags = layer.flags[model];
            MathVec3 normal;
            const Placement placement = PlacementTest(zones, p, s, c.zone->refHeight, flags, &normal);
            if (placement == Placement::REJECT)
                continue;
            ZoneProp & prop = props[slot];
            prop.groundCover = 0;
            prop.model = nullptr;
            prop.entry = nullptr;
            prop.lit = placement == Placement::ACCEPT_LIT;
            if (!level) {
                const ZoneGroundCover * entry = ZoneModelsFindGroundCover(&zones->models, layer.names[model]);
                prop.groundCover = entry ? entry->number : 0;
            } else {
                // The layer's first use of the model reads its entry.
                if (!layer.entries[model]) {
                    const ZonePropEntry * entry = ZoneModelsFindProp(&zones->models, layer.names[model]);
                    layer.entries[model] = const_cast<ZonePropEntry *>(entry);
                    layer.fadeDistances[model] = std::fmin(entry->drawDistance, layer.fadeStart);
                }
                prop.entry = static_cast<const ZonePropEntry *>(layer.entries[model]);
            }
            prop.level = (uint8_t)level;
            prop.modelIndex = (uint8_t)model;
            prop.position = { p.x, p.y, flags & FLAG_REF_HEIGHT ? c.zone->refHeight : Altitude(zones, p) };
            prop.fadeTimer = 1.5f;
            prop.layer = c.layer;
            prop.opacity = level ? ZonePropOpacity(prop, zones->map.camera, zones->map.distanceFactor, true, 0) : 1;
            prop.stamp = ~0u;
            prop.scale = 1;
            Orient(zones, flags, RandomNextFloat(&random) * TWO_PI, p, normal, &prop);
            if (level && layer.scale != 0) {
                const float r = RandomNextFloat(&random);
                // Scales are rounded to steps of 0.004. With layer.scale 0.3 and r 0.8 the result
                // is 1.18, or 0.94 with FLAG_SCALE_DOWN, which never enlarges.
                prop.scale = (float)MathRound((1 + layer.scale * (flags & FLAG_SCALE_DOWN ? r - 1 : 2 * r - 1)) * 250) * 0.004f;
            }
            const float radius = prop.entry ? prop.entry->radius : 0;
            if (zones->query && !already && !(flags & FLAG_NOT_LISTED) && !(zones->querySkipZeroRadius && radius == 0))
                zones->query->ArrayAdd({ layer.names[model], prop.position, prop.forward, prop.up, radius * prop.scale, prop.scale });
            // Claimed only now, so a slot that failed any test above stays open to later
            // candidates.
            used |= 1u << slot;
            ++count;
        }
    }
    if (listed && !already)
        listed->insert(ChunkKey(level, x, y));
    // Stored in slot order, as the used-slot mask reads them.
    ZoneProp packed[SLOTS_PER_CHUNK];
    unsigned n = 0;
    for (unsigned slot = 0; slot < SLOTS_PER_CHUNK; ++slot)
        if (used & 1u << slot)
            packed[n++] = props[slot];
    if (count)
        ZoneMapStoreChunk(&zones->map, level, x, y, count, used, packed);
}
