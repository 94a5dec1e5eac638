// The minimap texture's window over the map: which strips enter as the
// centre moves, and where each block of them comes from.
#include "zq/ui/game/compass/compassminimap.h"
#include "zq/ui/game/compass/compass.h"

#include "base/rtl/log.h"

#include <algorithm>
#include <cmath>

namespace {

// The non-negative remainder: windows near the map's west and north edges
// start at negative texels.
int32_t Mod (int32_t a, int32_t m) {
    const int32_t r = a % m;
    return r < 0 ? r + m : r;
}

int32_t FloorTo (int32_t v, int32_t step) {
    return v - Mod(v, step);
}

int32_t CeilTo (int32_t v, int32_t step) {
    return FloorTo(v + step - 1, step);
}

bool IsPow2 (uint32_t v) {
    return v && !(v & (v - 1));
}

uint64_t & Target (CompassMinimap * m, int32_t x, int32_t y) {
    const int32_t size = (int32_t)m->size;
    const int32_t bx = Mod(x, size) / 4;
    const int32_t by = Mod(y, size) / 4;
    return m->blocks[(size_t)by * (m->size / 4) + (size_t)bx];
}

uint64_t SourceBlock (const CompassDxtImage & image, int32_t x, int32_t y) {
    const int32_t bx = Mod(x, (int32_t)image.w) / 4;
    const int32_t by = Mod(y, (int32_t)image.h) / 4;
    return image.blocks[(size_t)by * (image.w / 4) + (size_t)bx];
}

bool Empty (const int32_t r[4]) {
    return r[0] >= r[2] || r[1] >= r[3];
}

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

CompassChunkSlot * Chunk (CompassMinimap * m, int32_t gx, int32_t gy) {
    for (CompassChunkSlot & slot : m->chunks)
        if (slot.x == gx && slot.y == gy)
            return &slot;
    CompassChunkSlot * oldest = &m->chunks[0];
    for (CompassChunkSlot & slot : m->chunks)
        if (slot.stamp < oldest->stamp)
            oldest = &slot;
    *oldest = {};
    oldest->x = gx;
    oldest->y = gy;
    oldest->stamp = m->stamp;
    ++m->chunkLoads;
    CompassDxtImage image;
    if (m->source.loadChunk && m->source.loadChunk(m->source, gx, gy, &image)) {
        if (image.w != COMPASS_WORLD_CHUNK_SIZE || image.h != COMPASS_WORLD_CHUNK_SIZE || image.blocks.size() < (size_t)image.w * image.h / 16)
            LogMsg(1, "Compass: world map chunk (%d, %d) is %u x %u, not %u x %u: shown blank", gx, gy, image.w, image.h, COMPASS_WORLD_CHUNK_SIZE, COMPASS_WORLD_CHUNK_SIZE);
        else {
            oldest->image = std::move(image);
            oldest->loaded = true;
        }
    }
    return oldest;
}

// Copies the world map under the clipped rectangle c (map texels), chunk
// by chunk.
void CopyWorldMap (CompassMinimap * m, const int32_t c[4]) {
    const int32_t ox = m->source.worldRect[0];
    const int32_t oy = m->source.worldRect[1];
    const int32_t chunk = (int32_t)COMPASS_WORLD_CHUNK_SIZE;
    for (int32_t gy = FloorTo(c[1] + oy, chunk) / chunk; gy * chunk < c[3] + oy; ++gy)
        for (int32_t gx = FloorTo(c[0] + ox, chunk) / chunk; gx * chunk < c[2] + ox; ++gx) {
            const int32_t part[4] = {
                std::max(c[0], gx * chunk - ox),
                std::max(c[1], gy * chunk - oy),
                std::min(c[2], (gx + 1) * chunk - ox),
                std::min(c[3], (gy + 1) * chunk - oy),
            };
            const CompassChunkSlot * slot = Chunk(m, gx, gy);
            for (int32_t y = FloorTo(part[1], 4); y < part[3]; y += 4)
                for (int32_t x = FloorTo(part[0], 4); x < part[2]; x += 4)
                    Target(m, x, y) = slot->loaded ? SourceBlock(slot->image, x + ox, y + oy) : SourceBlock(m->blank, x, y);
        }
}

void Fill (CompassMinimap * m, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    ++m->fills;
    const int32_t * t = m->mapTexels;
    const int32_t c[4] = {
        std::max(std::min(x0, t[2]), 0),
        std::max(std::min(y0, t[3]), 0),
        std::max(std::min(x1, t[2]), 0),
        std::max(std::min(y1, t[3]), 0),
    };
    if (!Empty(c)) {
        if (m->source.hasOwnImage) {
            if (!m->ownTried) {
                m->ownTried = true;
                m->ownLoaded = m->source.loadOwn && m->source.loadOwn(m->source, &m->own) && m->own.w >= 4 && m->own.h >= 4 && m->own.blocks.size() >= (size_t)(m->own.w / 4) * (m->own.h / 4);
                if (!m->ownLoaded)
                    LogMsg(1, "Compass: the mission's minimap image is missing: shown blank");
            }
            if (!m->ownLoaded) {
                FillBlank(m, x0, y0, x1, y1);
                return;
            }
            CopyImage(m, m->own, c);
        } else if (m->source.worldRect[0] == m->source.worldRect[2])
            FillBlank(m, c[0], c[1], c[2], c[3]);
        else
            CopyWorldMap(m, c);
    }
    if (y0 < c[1])
        FillBlank(m, x0, y0, x1, c[1]);
    if (y1 > c[3])
        FillBlank(m, x0, c[3], x1, y1);
    if (c[1] < c[3]) {
        if (x0 < c[0])
            FillBlank(m, x0, c[1], c[0], c[3]);
        if (x1 > c[2])
            FillBlank(m, c[2], c[1], x1, c[3]);
    }
}

} // namespace

void CompassMinimapInit (CompassMinimap * m, const CompassMinimapSource & source, const CompassDxtImage & blank) {
    *m = {};
    m->source = source;
    if (IsPow2(blank.w) && IsPow2(blank.h) && blank.w >= 4 && blank.h >= 4 && blank.blocks.size() >= (size_t)blank.w * blank.h / 16)
        m->blank = blank;
    else {
        m->blank.w = m->blank.h = 4;
        m->blank.blocks.assign(1, ~0ull);
    }
}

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
    const float dy = map.y1 - centre.y;
    const int32_t x0 = FloorTo((int32_t)std::floor((dx - COMPASS_RANGE) / COMPASS_TEXEL_WORLD), 32);
    const int32_t x1 = CeilTo((int32_t)std::ceil((dx + COMPASS_RANGE) / COMPASS_TEXEL_WORLD), 32);
    const int32_t y0 = FloorTo((int32_t)std::floor((dy - COMPASS_RANGE) / COMPASS_TEXEL_WORLD), 32);
    const int32_t y1 = CeilTo((int32_t)std::ceil((dy + COMPASS_RANGE) / COMPASS_TEXEL_WORLD), 32);
    const int32_t * l = m->loaded;
    if (x0 >= l[0] && y0 >= l[1] && x1 <= l[2] && y1 <= l[3])
        return false;
    ++m->stamp;
    const int32_t kx0 = std::max(std::min(x1, l[0]), x0);
    const int32_t ky0 = std::max(std::min(y1, l[1]), y0);
    const int32_t kx1 = std::max(std::min(x1, l[2]), x0);
    const int32_t ky1 = std::max(std::min(y1, l[3]), y0);
    if (y0 < ky0)
        Fill(m, x0, y0, x1, ky0);
    if (y1 > ky1)
        Fill(m, x0, ky1, x1, y1);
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
    if (m.blocks.empty())
        return 0;
    const int32_t size = (int32_t)m.size;
    return m.blocks[(size_t)(Mod(y, size) / 4) * (m.size / 4) + (size_t)(Mod(x, size) / 4)];
}
