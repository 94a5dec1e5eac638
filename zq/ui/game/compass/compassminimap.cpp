// The minimap texture's window over the map: which strips enter as the
// centre moves, and where each block of them comes from; and the disc that
// shows it, turned with the direction.
#include "zq/ui/game/compass/compassminimap.h"
#include "zq/ui/game/compass/compass.h"

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"

#include <algorithm>
#include <cmath>

namespace {

// The non-negative remainder: windows near the map's west and north edges
// start at negative texels.
int32_t Mod (int32_t a, int32_t m) {
    // In C++ the remainder takes the sign of a, so -4 % 128 is -4; adding m gives 124, a valid
    // texel index.
    const int32_t r = a % m;
    return r < 0 ? r + m : r;
}

// Rounds towards minus infinity, where plain integer division would round towards zero:
// FloorTo(-5, 32) is -5 - 27 = -32.
int32_t FloorTo (int32_t v, int32_t step) {
    return v - Mod(v, step);
}

// A multiple of step stays as it is: CeilTo(316, 4) is FloorTo(319, 4) = 316, and 313 also gives
// 316.
int32_t CeilTo (int32_t v, int32_t step) {
    return FloorTo(v + step - 1, step);
}

// v & (v - 1) clears the lowest set bit, which leaves zero for a power of two; zero itself is
// refused first.
bool IsPow2 (uint32_t v) {
    return v && !(v & (v - 1));
}

// The blocks form a torus addressed by map texel, so sliding the window moves no data. Texels 32
// and 160 share a block at size 128, hence a window wider than size would overwrite itself. The
// result is a reference that the fill loops assign through.
uint64_t & Target (CompassMinimap * m, int32_t x, int32_t y) {
    const int32_t size = (int32_t)m->size;
    const int32_t bx = Mod(x, size) / 4;
    const int32_t by = Mod(y, size) / 4;
    return m->blocks[(size_t)by * (m->size / 4) + (size_t)bx];
}

// Wraps by the picture's own size, so a small picture repeats over the map. The sides must be
// non-zero multiples of 4, which the callers check before they keep a picture.
uint64_t SourceBlock (const CompassDxtImage & image, int32_t x, int32_t y) {
    const int32_t bx = Mod(x, (int32_t)image.w) / 4;
    const int32_t by = Mod(y, (int32_t)image.h) / 4;
    return image.blocks[(size_t)by * (image.w / 4) + (size_t)bx];
}

bool Empty (const int32_t r[4]) {
    return r[0] >= r[2] || r[1] >= r[3];
}

// The tile's phase follows map texels and not the strip's corner, so strips filled in different
// steps join without a seam. Bounds must be multiples of 4, since the loops step from x0 and y0 by
// whole blocks.
void FillBlank (CompassMinimap * m, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = y0; y < y1; y += 4)
        for (int32_t x = x0; x < x1; x += 4)
            Target(m, x, y) = SourceBlock(m->blank, x, y);
}

void CopyImage (CompassMinimap * m, const CompassDxtImage & image, const int32_t c[4]) {
    for (int32_t y = c[1]; y < c[3]; y += 4)
        for (int32_t x = c[0]; x < c[2]; x += 4)
            Target(m, x, y) = SourceBlock(image, x, y);
}

// Looks up a chunk of the world map, and on a miss loads it over the slot with the lowest stamp.
// The pointer holds until a later miss reuses the slot.
CompassChunkSlot * Chunk (CompassMinimap * m, int32_t gx, int32_t gy) {
    // A hit leaves the stamp alone, so slots are replaced in order of loading and not of last use.
    for (CompassChunkSlot & slot : m->chunks)
        if (slot.x == gx && slot.y == gy)
            return &slot;
    CompassChunkSlot * oldest = &m->chunks[0];
    // The strict comparison keeps the first of equal stamps. Unused slots carry 0 and loaded ones
    // at least 1, so free slots go first.
    for (CompassChunkSlot & slot : m->chunks)
        if (slot.stamp < oldest->stamp)
            oldest = &slot;
    *oldest = {};
    // The key is stored before the load, so a chunk that fails stays cached as blank and is not
    // asked for again while it keeps the slot.
    oldest->x = gx;
    oldest->y = gy;
    oldest->stamp = m->stamp;
    ++m->chunkLoads;
    CompassDxtImage image;
    if (m->source.loadChunk && m->source.loadChunk(m->source, gx, gy, &image)) {
        // SourceBlock wraps by the picture's size, so another size would show the wrong part of
        // the chunk. A full chunk has 512 * 512 / 16 = 16384 blocks.
        if (image.w != COMPASS_WORLD_CHUNK_SIZE || image.h != COMPASS_WORLD_CHUNK_SIZE || image.blocks.size() < (size_t)image.w * image.h / 16)
            LogMsg(1, "Compass: world map chunk (%d, %d) is %u x %u, not %u x %u: shown blank", gx, gy, image.w, image.h, COMPASS_WORLD_CHUNK_SIZE, COMPASS_WORLD_CHUNK_SIZE);
        else {
            // Moving hands over the block array without copying its 128 KiB.
            oldest->image = std::move(image);
            oldest->loaded = true;
        }
    }
    return oldest;
}

// Copies the world map under the clipped rectangle c (map texels), chunk
// by chunk.
void CopyWorldMap (CompassMinimap * m, const int32_t c[4]) {
    // Adding this origin turns a map texel into a world-map texel; subtracting it goes back.
    const int32_t ox = m->source.worldRect[0];
    const int32_t oy = m->source.worldRect[1];
    const int32_t chunk = (int32_t)COMPASS_WORLD_CHUNK_SIZE;
    // FloorTo comes before the division so that negative positions also land in the right chunk.
    // With origin 452 and c from 0 to 128, world texels 452 to 580 touch chunks 0 and 1.
    for (int32_t gy = FloorTo(c[1] + oy, chunk) / chunk; gy * chunk < c[3] + oy; ++gy)
        for (int32_t gx = FloorTo(c[0] + ox, chunk) / chunk; gx * chunk < c[2] + ox; ++gx) {
            // The chunk's share of c, back in map texels: in that example 0 to 60 from chunk 0 and
            // 60 to 128 from chunk 1.
            const int32_t part[4] = {
                std::max(c[0], gx * chunk - ox),
                std::max(c[1], gy * chunk - oy),
                std::min(c[2], (gx + 1) * chunk - ox),
                std::min(c[3], (gy + 1) * chunk - oy),
            };
            const CompassChunkSlot * slot = Chunk(m, gx, gy);
            // Targets go by map texel but sources by world-map texel, which SourceBlock reduces to
            // a place inside the 512-texel chunk.
            for (int32_t y = FloorTo(part[1], 4); y < part[3]; y += 4)
                for (int32_t x = FloorTo(part[0], 4); x < part[2]; x += 4)
                    Target(m, x, y) = slot->loaded ? SourceBlock(slot->image, x + ox, y + oy) : SourceBlock(m->blank, x, y);
        }
}

// Fills one strip of the window: the part over the map from the mission's picture source, the rest
// from the blank tile.
void Fill (CompassMinimap * m, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    ++m->fills;
    const int32_t * t = m->mapTexels;
    // Clamps the strip to the map, whose west and north edges are texel 0. On a map 316 texels
    // wide, a strip from 288 to 320 keeps 288 to 316 and leaves 4 columns blank. A strip wholly
    // outside collapses to an empty rectangle.
    const int32_t c[4] = {
        std::max(std::min(x0, t[2]), 0),
        std::max(std::min(y0, t[3]), 0),
        std::max(std::min(x1, t[2]), 0),
        std::max(std::min(y1, t[3]), 0),
    };
    if (!Empty(c)) {
        if (m->source.hasOwnImage) {
            // The own image is tried once per Init, at the first strip that touches the map, so a
            // missing file is logged once and not at every strip.
            if (!m->ownTried) {
                m->ownTried = true;
                // The tests run left to right, so a null loader or a failed load ends the chain
                // before the sizes are looked at.
                m->ownLoaded = m->source.loadOwn && m->source.loadOwn(m->source, &m->own) && m->own.w >= 4 && m->own.h >= 4 && m->own.blocks.size() >= (size_t)(m->own.w / 4) * (m->own.h / 4);
                if (!m->ownLoaded)
                    LogMsg(1, "Compass: the mission's minimap image is missing: shown blank");
            }
            if (!m->ownLoaded) {
                // This covers the whole strip, borders included, so nothing is left to do below.
                FillBlank(m, x0, y0, x1, y1);
                return;
            }
            CopyImage(m, m->own, c);
        } else if (m->source.worldRect[0] == m->source.worldRect[2])
            FillBlank(m, c[0], c[1], c[2], c[3]);
        else
            CopyWorldMap(m, c);
    }
    // The bands above and below the map take the strip's full width.
    if (y0 < c[1])
        FillBlank(m, x0, y0, x1, c[1]);
    if (y1 > c[3])
        FillBlank(m, x0, c[3], x1, y1);
    // The side bands span just the map's rows, as the corners are already filled. With no map rows
    // in the strip, the two bands above have covered it.
    if (c[1] < c[3]) {
        if (x0 < c[0])
            FillBlank(m, x0, c[1], c[0], c[3]);
        if (x1 > c[2])
            FillBlank(m, c[2], c[1], x1, c[3]);
    }
}

} // namespace

// Resets everything, the disc handle included, so it has to run before a disc is made, as
// CompassMinimapCreate does.
void CompassMinimapInit (CompassMinimap * m, const CompassMinimapSource & source, const CompassDxtImage & blank) {
    *m = {};
    m->source = source;
    if (IsPow2(blank.w) && IsPow2(blank.h) && blank.w >= 4 && blank.h >= 4 && blank.blocks.size() >= (size_t)blank.w * blank.h / 16)
        m->blank = blank;
    else {
        // With sides of 4, SourceBlock reduces every texel to block 0, so a single entry is
        // enough.
        m->blank.w = m->blank.h = 4;
        m->blank.blocks.assign(1, ~0ull);
    }
}

// Snaps the wanted square outwards to 32-texel lines, keeps its overlap with what is loaded and
// fills the remainder. Moving from columns 32..160 to 64..192 keeps 64..160 and fills 160..192,
// which lands on the blocks that 32..64 held.
bool CompassMinimapStep (CompassMinimap * m, const MathVec2 & centre) {
    const MathRect & map = m->source.mapRect;
    if (m->blocks.empty()) {
        m->size = COMPASS_MINIMAP_SIZE;
        m->blocks.assign((size_t)m->size * m->size / 16, 0);
        // The map's size rounds up to whole blocks.
        m->mapTexels[2] = CeilTo((int32_t)std::lround((map.x1 - map.x0) / COMPASS_TEXEL_WORLD), 4);
        m->mapTexels[3] = CeilTo((int32_t)std::lround((map.y1 - map.y0) / COMPASS_TEXEL_WORLD), 4);
    }
    const float dx = centre.x - map.x0;
    // Texel rows count down from the north edge while world y grows northwards, hence the flipped
    // difference.
    const float dy = map.y1 - centre.y;
    const int32_t x0 = FloorTo((int32_t)std::floor((dx - COMPASS_RANGE) / COMPASS_TEXEL_WORLD), 32);
    const int32_t x1 = CeilTo((int32_t)std::ceil((dx + COMPASS_RANGE) / COMPASS_TEXEL_WORLD), 32);
    const int32_t y0 = FloorTo((int32_t)std::floor((dy - COMPASS_RANGE) / COMPASS_TEXEL_WORLD), 32);
    const int32_t y1 = CeilTo((int32_t)std::ceil((dy + COMPASS_RANGE) / COMPASS_TEXEL_WORLD), 32);
    const int32_t * l = m->loaded;
    // A window that lies inside the loaded one changes nothing, so small moves back and forth
    // across a line cause no refill.
    if (x0 >= l[0] && y0 >= l[1] && x1 <= l[2] && y1 <= l[3])
        return false;
    // Raised before any fill, so that chunks loaded in this step carry a stamp above those of
    // earlier steps.
    ++m->stamp;
    // The kept rectangle, clamped into the new window. Without overlap it has no area; at the
    // first step loaded is all zero, so the strips below cover the whole window.
    const int32_t kx0 = std::max(std::min(x1, l[0]), x0);
    const int32_t ky0 = std::max(std::min(y1, l[1]), y0);
    const int32_t kx1 = std::max(std::min(x1, l[2]), x0);
    const int32_t ky1 = std::max(std::min(y1, l[3]), y0);
    if (y0 < ky0)
        Fill(m, x0, y0, x1, ky0);
    if (y1 > ky1)
        Fill(m, x0, ky1, x1, y1);
    // The rows above and below were filled at full width, so the side strips take just the kept
    // rows; with none kept there is nothing left for them.
    if (x0 < kx0 && ky0 != ky1)
        Fill(m, x0, ky0, kx0, ky1);
    if (x1 > kx1 && ky0 != ky1)
        Fill(m, kx1, ky0, x1, ky1);
    m->loaded[0] = x0;
    m->loaded[1] = y0;
    m->loaded[2] = x1;
    m->loaded[3] = y1;
    return true;
}

uint64_t CompassMinimapBlockAt (const CompassMinimap & m, int32_t x, int32_t y) {
    // Before the first step size is 0, and Mod would divide by it.
    if (m.blocks.empty())
        return 0;
    const int32_t size = (int32_t)m.size;
    return m.blocks[(size_t)(Mod(y, size) / 4) * (m.size / 4) + (size_t)(Mod(x, size) / 4)];
}

// The disc.

namespace {

constexpr uint32_t DISC_MATERIAL_FLAGS = 0x3e0;
constexpr uint32_t DISC_LAYER = 6;
constexpr uint32_t DISC_COLOR = 0xff000000;
constexpr uint32_t BLANK_TILE_FILE = 9153;

} // namespace

CompassMinimap * CompassMinimapCreate (const MathRect & rect) {
    MapRect map = {};
    if (MapIsCreated())
        MapGetRect(&map);
    const CompassMinimapSource source = CompassMinimapMissionSource({ map.x0, map.y0, map.x1, map.y1 });
    // The result can be ignored: a failed load leaves the picture empty, and Init then puts its
    // own block in place.
    CompassDxtImage blank;
    (void)CompassMinimapLoadFile(BLANK_TILE_FILE, &blank);
    auto * m = new CompassMinimap;
    CompassMinimapInit(m, source, blank);
    const uint32_t black = DISC_COLOR;
    // The solid material stands in until the first update gives the disc its texture.
    if (HGrMaterial solid = GrMaterialCreateSolidEx(&black, DISC_MATERIAL_FLAGS, 0)) {
        m->disc = GrModelCreateDisc({ 0, 0, 0 }, COMPASS_DISC_RADIUS, 16, 0, solid);
        HandleClose(solid);
    }
    if (m->disc)
        GrModelSetLayer(m->disc, DISC_LAYER);
    CompassMinimapResize(m, rect);
    return m;
}

void CompassMinimapDestroy (CompassMinimap * m) {
    if (!m)
        return;
    // The disc is a raw handle that delete would not release.
    HandleCloseSafe(m->disc);
    delete m;
}

void CompassMinimapResize (CompassMinimap * m, const MathRect & rect) {
    if (!m)
        return;
    m->rect = rect;
    if (!m->disc)
        return;
    // The shorter side scales both axes, so the disc stays round and centred: a 200 by 160
    // rectangle at the origin gives scale 160 around (100, 80).
    const float side = std::fmin(rect.x1 - rect.x0, rect.y1 - rect.y0);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformScaleTranslate(GR_TRANSFORM_WORLD, { side, side, 1 }, { (rect.x0 + rect.x1) * 0.5f, (rect.y0 + rect.y1) * 0.5f, 0 });
    GrModelSetTransform(m->disc, 0);
    GrTransformPop(GR_TRANSFORM_WORLD);
}

void CompassMinimapAddContent (CompassMinimap * m, FrameId frameId) {
    if (m && m->disc)
        FrameAddModelContent(frameId, 1, &m->disc, 4);
}

void CompassMinimapUpdate (CompassMinimap * m, const MathVec2 & centre, const MathVec2 & dir) {
    if (!m)
        return;
    // Must come before the size test, because the first step is what sets the size.
    const bool newTexture = CompassMinimapStep(m, centre);
    if (!m->disc || !m->size)
        return;
    const CompassMinimap & minimap = *m;
    if (newTexture) {
        const void * levels[1] = { minimap.blocks.data() };
        const GrTextureCreateInfo info = { levels, GR_FORMAT_DXT1, { minimap.size, minimap.size }, 1, GR_TEXTURE_SINGLE_LEVEL_DEVICE };
        HGrTexture texture = GrTextureCreate(info);
        if (texture) {
            const uint32_t op = 0, flags = 0xe00;
            HGrMaterial material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, DISC_MATERIAL_FLAGS, 0);
            // The texture handle is closed whether or not the material was made.
            HandleClose(texture);
            if (material) {
                GrModelSetMaterial(m->disc, 0, material);
                HandleClose(material);
            }
        } else {
            LogMsg(2, "Compass: the minimap texture could not be made");
        }
    }
    // A texture coordinate on the rim lands 4500 world units from the
    // centre, turned by the direction.
    const float w = (float)minimap.size * COMPASS_TEXEL_WORLD;
    // The offset is not reduced to 0..1 and relies on the texture repeating, just as Target wraps:
    // texel 160 of 128 is 1.25, the same column as texel 32.
    const float u0 = (centre.x - minimap.source.mapRect.x0) / w;
    const float v0 = (minimap.source.mapRect.y1 - centre.y) / w;
    // For direction (0, 1) the rows are (1, 0) and (0, -1): no turn, with v flipped because it
    // grows southwards. The direction should have unit length, or the shown range would scale with
    // it.
    const float r0[4] = { dir.y, dir.x, 0, u0 };
    const float r1[4] = { dir.x, -dir.y, 0, v0 };
    const float r2[4] = { 0, 0, 1, 0 };
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformSetBasis(GR_TRANSFORM_TEXTURE, r0, r1, r2);
    GrTransformScale(GR_TRANSFORM_TEXTURE, COMPASS_RANGE / w);
    GrModelSetTextureTransform(m->disc, 0);
    GrTransformPop(GR_TRANSFORM_TEXTURE);
}
