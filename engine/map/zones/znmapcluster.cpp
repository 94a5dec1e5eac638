// Ground cover: level-0 props merged per 4 x 4 block of chunks into one
// model, textured from one atlas of every ground-cover model's texture.
#include "engine/map/zones/znlocal.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/map/terrain/terrain.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Chunks along each side of a block. ZoneMapGatherClusters takes one visibility bit per block, so
// this cannot change apart from VIS_LEVEL and SHIFT there.
constexpr int32_t BLOCK = 4;
// The clusters' render layer and their material's texture operation.
constexpr uint32_t CLUSTER_LAYER = 8;
constexpr uint32_t CLUSTER_TEXOP = 7;
constexpr uint32_t CLUSTER_MATERIAL_FLAGS = GR_MATERIAL_DISABLE_CULLING;
// The light map's world span over a 32-tile terrain chunk.
constexpr float LIGHT_SPAN = 3072.0f;
constexpr uint32_t WHITE = 0xFFFFFFFF;

// The remainder moved into 0 .. size - 1 for negative values too: Wrap(-1, 4) is 3, where % alone
// gives -1.
int32_t Wrap (int32_t value, int32_t size) {
    const int32_t r = value % size;
    return r < 0 ? r + size : r;
}

// Rounds towards minus infinity, for d above zero. With d = 4, chunk -1 gives block -1 and chunk
// -5 gives -2; plain division would put chunks -3 to 3 all in block 0.
int32_t FloorDiv (int32_t v, int32_t d) {
    return v >= 0 ? v / d : -((-v + d - 1) / d);
}

// The slot of a block in a wrapping grid. Blocks a whole clusterWidth or clusterHeight apart share
// a slot, so a caller has to compare blockX and blockY before taking the content for its own. The
// grid must span as many blocks as the active window touches, or two live blocks would evict each
// other.
ZoneCluster & Ring (ZoneMap * map, int32_t bx, int32_t by) {
    const int32_t i = Wrap(bx, map->clusterWidth) + map->clusterWidth * Wrap(by, map->clusterHeight);
    ASSERT((unsigned)i < map->clusters.Count());
    return map->clusters.Ptr()[i];
}

// Rectangles are half-open, with x1 and y1 outside. Every empty result becomes the same zero
// rectangle, so Same finds two empty intersections equal wherever they lay.
ZoneChunkRect Intersect (const ZoneChunkRect & a, const ZoneChunkRect & b) {
    ZoneChunkRect r = { std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1) };
    if (r.x1 <= r.x0 || r.y1 <= r.y0)
        r = {};
    return r;
}

bool Same (const ZoneChunkRect & a, const ZoneChunkRect & b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

ZoneChunkRect BlockRect (int32_t bx, int32_t by) {
    return { bx * BLOCK, by * BLOCK, bx * BLOCK + BLOCK, by * BLOCK + BLOCK };
}

// Resets the whole slot, not just the model. A cleared slot's block numbers mean nothing, so its
// users test model as well.
void CloseCluster (ZoneCluster * c) {
    HandleCloseSafe(c->model);
    *c = {};
}

// A plain white texture standing in for a ground-cover model's own.
HGrTexture WhiteTexture (unsigned width, unsigned height) {
    // With ownership transferred, the bits belong to the texture once it exists; they are freed
    // here only when creation fails.
    void ** bits = GrImageAlloc(GR_FORMAT_ARGB8888, { width, height }, 1, nullptr);
    if (!bits)
        return nullptr;
    auto * pixels = static_cast<uint32_t *>(bits[0]);
    for (unsigned i = 0; i < width * height; ++i)
        pixels[i] = WHITE;
    GrTextureCreateInfo info = { bits, GR_FORMAT_ARGB8888, { width, height }, 1, GR_TEXTURE_TRANSFER_OWNERSHIP };
    HGrTexture texture = GrTextureCreate(info);
    if (!texture)
        GrImageFree(bits);
    return texture;
}

// Fills the block's slot from the props of its chunks inside level 0's active window. The slot is
// closed and numbered first, so each early return leaves a slot that names the block but has no
// model; the gather skips such a slot and the next update tries it again.
void BuildCluster (ZoneMap * map, int32_t bx, int32_t by) {
    ZoneCluster & c = Ring(map, bx, by);
    CloseCluster(&c);
    c.blockX = bx;
    c.blockY = by;
    const ZoneChunkRect chunks = Intersect(BlockRect(bx, by), map->levels[0].active);
    std::vector<HGrGeoset> geosets;
    std::vector<float> rows[3], tex[2];
    float heights = 0;
    unsigned vertices = 0;
    uint32_t entryFlags = 0;
    bool full = false;
    for (int32_t y = chunks.y0; y < chunks.y1; ++y)
        for (int32_t x = chunks.x0; x < chunks.x1; ++x) {
            unsigned count, used;
            const ZoneProp * props = ZoneMapGetChunkProps(map, 0, x, y, &count, &used);
            for (unsigned i = 0; i < count; ++i) {
                const ZoneProp & p = props[i];
                // Ground-cover numbers start at 1, and 0 marks a prop that is not ground cover.
                // The upper bound covers a number the current atlas has no entry for.
                if (!p.groundCover || p.groundCover >= map->atlasEntries.Count())
                    continue;
                const ZoneAtlasEntry & e = map->atlasEntries.Ptr()[p.groundCover];
                if (!e.geoset || full)
                    continue;
                // The first prop that does not fit ends the collection for the whole block, even
                // if a smaller one later would fit. The full flag also keeps the message to one
                // per build.
                if (vertices + e.vertices > ZONE_CLUSTER_VERTICES_MAX) {
                    LogMsg(2, "Zones: the ground cover of block (%d, %d) passes %u vertices; its last props are left out", bx, by, ZONE_CLUSTER_VERTICES_MAX);
                    full = true;
                    continue;
                }
                vertices += e.vertices;
                // One material serves the whole block, so a single prop with the second-pass flag
                // turns it on for all of them.
                entryFlags |= e.flags;
                geosets.push_back(e.geoset);
                const MdlMatrix34 m = MdlMatrixFromAxes(p.position, p.forward, p.up, 1);
                // Each prop adds four floats to each of the three row arrays, in the same order as
                // geosets. All these arrays must stay in step, since the merge pairs them by
                // index.
                for (unsigned r = 0; r < 3; ++r)
                    rows[r].insert(rows[r].end(), m.m[r], m.m[r] + 4);
                const float w = (float)map->atlasSize[0], h = (float)map->atlasSize[1];
                // Scale and offset from the model's own 0 .. 1 texture coordinates to its place in
                // the atlas. A 64 x 32 texture at (128, 0) in a 256 x 256 atlas gives u * 0.25 +
                // 0.5 and v * 0.125.
                const float tx[3] = { (float)e.width / w, 0, (float)e.x / w };
                const float ty[3] = { 0, (float)e.height / h, (float)e.y / h };
                tex[0].insert(tex[0].end(), tx, tx + 3);
                tex[1].insert(tex[1].end(), ty, ty + 3);
                heights += p.position.z;
            }
        }
    if (geosets.empty() || !map->clusterMaterial)
        return;
    // The block's centre, two tiles in from its low corner. ZoneClusterOpacity measures the
    // distance from here, so a block fades as one.
    c.x = (float)(bx * BLOCK) * ZONE_TILE + 2 * ZONE_TILE;
    c.y = (float)(by * BLOCK) * ZONE_TILE + 2 * ZONE_TILE;
    // The mean z of the props taken; the return above for an empty list keeps the divisor from
    // being zero.
    c.height = heights / (float)geosets.size();
    // The light map of the terrain chunk under the block's centre, and the
    // offsets that bring the chunk's corner (its left and bottom edges) to
    // the light map's origin.
    HGrTexture light = nullptr;
    const MathRect & r = map->rect;
    // The y test is open at the bottom and closed at the top, the reverse of x, because rows count
    // down from y1: a centre on y1 is row 0, while one on y0 would fall past the last row.
    if (map->terrain && c.x >= r.x0 && c.x < r.x1 && c.y > r.y0 && c.y <= r.y1) {
        const uint32_t column = (uint32_t)((c.x - r.x0) / ZONE_TILE), row = (uint32_t)((r.y1 - c.y) / ZONE_TILE);
        int32_t level = 0;
        light = TerrainGetChunkTexture(map->terrain, column, row, &level);
        const float cx = std::floor((c.x - r.x0) / LIGHT_SPAN), cy = std::floor((r.y1 - c.y) / LIGHT_SPAN);
        // With r.x0 = -6144 and c.x = -2880, cx is 1, the chunk's left edge is at -3072 and lightX
        // is 3072, so the centre lies 192 units into the light map.
        c.lightX = -(r.x0 + cx * LIGHT_SPAN);
        c.lightY = -(r.y1 - (cy + 1) * LIGHT_SPAN);
    }
    uint32_t generators = 0;
    // A null light is passed on when the centre is off the terrain. This call also sets c.flags,
    // which later decides whether ZoneMapRenderClusters sets a texture transform.
    HGrMaterial material = ZoneGroundCoverMaterial(map, light, (entryFlags & ZONE_CLUSTER_SECOND_PASS) != 0, &c.flags, &generators);
    HandleCloseSafe(light);
    if (!material)
        return;
    // View the flat float arrays as rows of four and three. The pointers hold only while the
    // vectors do not grow, so they are taken after the last insert.
    const auto as4 = [] (std::vector<float> & v) { return reinterpret_cast<const float(*)[4]>(v.data()); };
    const auto as3 = [] (std::vector<float> & v) { return reinterpret_cast<const float(*)[3]>(v.data()); };
    c.model = GrModelCreateMerged((unsigned)geosets.size(), geosets.data(), material, as4(rows[0]), as4(rows[1]), as4(rows[2]), as3(tex[0]), as3(tex[1]), generators);
    HandleClose(material);
    if (!c.model)
        return;
    // Has to agree with the white colour set next, because ZoneMapRenderClusters sends a colour
    // only when the opacity differs from this value.
    c.opacity = 255;
    GrModelSetSubmodelColor(c.model, 0, &WHITE);
    GrTransformPush(GR_TRANSFORM_WORLD);
    // The prop matrices already place the vertices in the world, so the model itself gets an
    // identity transform, whatever was on the stack.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(c.model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD);
    GrModelSetLayer(c.model, CLUSTER_LAYER);
}

// Whether the bit of a vis-level-1 chunk (one 4 x 4 block) is set.
bool Seen (const uint32_t * mask, const uint32_t * end, int64_t rowWords, int64_t rowBits, int64_t bx, int64_t by) {
    // A column past the row's end must be refused here, as its word would belong to the next row.
    // Rows too far down are caught by the end test below.
    if (!mask || by < 0 || bx < 0 || bx >= rowBits)
        return false;
    // With 2 words per row, bit (37, 3) is bit 5 of word 7.
    const int64_t word = by * rowWords + bx / 32;
    return word < end - mask && ((mask[word] >> (bx & 31)) & 1);
}

} // namespace

// Starts by freeing all clusters and the old atlas, and builds no clusters itself: their slots are
// empty afterwards, and ZoneMapUpdateClusters fills them again.
void ZoneMapBuildAtlas (Zones * zones) {
    ZoneMap & map = zones->map;
    ZoneMapFreeClusters(&map);
    TArray<const wchar_t *> names;
    ZoneDefsCollectGroundCoverNames(&zones->defs, true, &names);
    const unsigned count = names.Count();
    // Sized by the whole registry, not by the names collected, because entries are indexed by
    // ground-cover number; the extra one is the unused number 0. Entries left cleared have no
    // geoset, and BuildCluster passes over them.
    map.atlasEntries.ArraySetCount(zones->models.groundCover.Count() + 1);
    for (ZoneAtlasEntry & e : map.atlasEntries)
        e = {};
    if (!count || !map.withLevels)
        return;
    std::vector<unsigned> sizes(2 * count), places(2 * count), texIndex(count);
    (void)ZoneModelsGetTextureSizes(&zones->models, count, names.Ptr(), reinterpret_cast<unsigned(*)[2]>(sizes.data()));
    std::vector<HGrGeoset> geosets(count, nullptr);
    std::vector<HGrTexture> textures(count, nullptr);
    std::vector<uint32_t> flags(count, 0);
    unsigned textureCount = 0;
    ModelGetClusterInfo(count, names.Ptr(), geosets.data(), &textureCount, texIndex.data(), textures.data(), flags.data());
    (void)ZoneAtlasPack(count, reinterpret_cast<const unsigned(*)[2]>(sizes.data()), map.atlasSize, reinterpret_cast<unsigned(*)[2]>(places.data()));
    map.atlas = GrTextureCreateModifiable(GR_FORMAT_ARGB8888, { map.atlasSize[0], map.atlasSize[1] }, 0, 0);
    for (unsigned i = 0; i < count; ++i) {
        const ZoneGroundCover * cover = ZoneModelsFindGroundCover(&zones->models, names.Ptr()[i]);
        const unsigned w = sizes[2 * i], h = sizes[2 * i + 1];
        // An index outside the returned textures means the model has none, and the placeholder
        // takes over.
        HGrTexture texture = texIndex[i] < textureCount ? textures[texIndex[i]] : nullptr;
        HGrTexture white = nullptr;
        if (!geosets[i] || !texture) {
            // A model that did not load, or whose texture is not there,
            // draws as a white quad of its size.
            if (!geosets[i])
                LogMsg(2, L"Zones: ground cover '%s' did not load; a placeholder stands in", names.Ptr()[i]);
            else
                LogMsg(2, L"Zones: ground cover '%s' has no texture; a placeholder stands in", names.Ptr()[i]);
            if (!geosets[i])
                geosets[i] = GrGeosetCreateQuad({ -0.5f * (float)w, -0.5f * (float)h, 0.5f * (float)w, 0.5f * (float)h }, 0, GR_BUILD_TEXMODE_UNIT);
            texture = white = WhiteTexture(w, h);
        }
        // The copy keeps to the texture's block: one larger than its size
        // (known only once it has loaded) cannot reach its neighbours'.
        const uint32_t block[4] = { 0, 0, w, h };
        if (map.atlas && texture)
            GrTextureBlt(map.atlas, { (int32_t)places[2 * i], (int32_t)places[2 * i + 1] }, texture, block, 0, 0);
        // The atlas sources are kept until ZoneMapFreeClusters, not closed after the copy.
        if (white)
            map.atlasSources.ArrayAdd(white);
        // A name outside the registry has no number and so no entry to own its geoset, which is
        // closed here instead.
        if (!cover || cover->number >= map.atlasEntries.Count()) {
            HandleCloseSafe(geosets[i]);
            continue;
        }
        ZoneAtlasEntry & e = map.atlasEntries.Ptr()[cover->number];
        // Names that differ only in case resolve to one number; the last one wins, and the geoset
        // of the earlier one is released.
        HandleCloseSafe(e.geoset);
        const CIGrGeoset * geoset = geosets[i] ? IGrGeosetFromHandle(geosets[i]) : nullptr;
        e = { geosets[i], places[2 * i], places[2 * i + 1], w, h, texIndex[i], flags[i], geoset ? IGrGeosetGetVertexCount(geoset) : 0 };
    }
    for (unsigned i = 0; i < textureCount && i < count; ++i)
        if (textures[i])
            map.atlasSources.ArrayAdd(textures[i]);
    // Without an atlas clusterMaterial stays null, and BuildCluster then makes no model.
    if (map.atlas) {
        const uint32_t texOp = CLUSTER_TEXOP, texFlags = 0;
        const int32_t texArray = 0;
        map.clusterMaterial = GrMaterialCreate(1, &map.atlas, &texOp, &texFlags, &texArray, nullptr, CLUSTER_MATERIAL_FLAGS, GR_SORT_DEFAULT);
    }
}

void ZoneMapFreeClusters (ZoneMap * map) {
    // The slots are emptied but their number stays, so the grid keeps its size for the next build.
    for (ZoneCluster & c : map->clusters)
        CloseCluster(&c);
    // These lists point into the slots just closed and must not outlive their models.
    for (TArray<ZoneCluster *> & list : map->visibleClusters)
        list.ArrayTruncate(0);
    for (ZoneAtlasEntry & e : map->atlasEntries)
        HandleCloseSafe(e.geoset);
    map->atlasEntries.ArrayTruncate(0);
    HandleCloseSafe(map->clusterMaterial);
    // Nulled because the field lives on and BuildCluster tests it; the entries' geosets need no
    // such step, as their array is truncated.
    map->clusterMaterial = nullptr;
    HandleCloseSafe(map->atlas);
    map->atlas = nullptr;
    for (HGrTexture t : map->atlasSources)
        HandleCloseSafe(t);
    map->atlasSources.ArrayTruncate(0);
    map->propsInvalid = true;
}

// Moves the clusters from one active window to the next. BuildCluster reads levels[0].active and
// not the rectangle passed here, so the active window must already equal now. Props that change
// while the rectangles stay the same do not cause a rebuild by themselves.
void ZoneMapUpdateClusters (ZoneMap * map, const ZoneChunkRect & old, const ZoneChunkRect & now) {
    if (!map->clusters.Count())
        return;
    // A block keeps its cluster while the chunks of it in the window stay
    // the same; the others close first, then those in the window build.
    const auto blocks = [] (const ZoneChunkRect & r, int32_t * bx0, int32_t * by0, int32_t * bx1, int32_t * by1) {
        *bx0 = FloorDiv(r.x0, BLOCK);
        *by0 = FloorDiv(r.y0, BLOCK);
        *bx1 = r.x1 > r.x0 ? FloorDiv(r.x1 - 1, BLOCK) + 1 : *bx0;
        *by1 = r.y1 > r.y0 ? FloorDiv(r.y1 - 1, BLOCK) + 1 : *by0;
    };
    // With x going from 0 .. 8 to 2 .. 10, block 0 shrinks to chunks 2 .. 4 and is rebuilt, block
    // 1 is kept, and block 2 is new.
    const auto changed = [&] (int32_t bx, int32_t by) { return !Same(Intersect(BlockRect(bx, by), old), Intersect(BlockRect(bx, by), now)); };
    int32_t x0, y0, x1, y1;
    blocks(old, &x0, &y0, &x1, &y1);
    for (int32_t by = y0; by < y1; ++by)
        for (int32_t bx = x0; bx < x1; ++bx) {
            ZoneCluster & c = Ring(map, bx, by);
            // The slot may hold another block by now, whose cluster must not be closed for this
            // one.
            if (changed(bx, by) && c.blockX == bx && c.blockY == by)
                CloseCluster(&c);
        }
    blocks(now, &x0, &y0, &x1, &y1);
    for (int32_t by = y0; by < y1; ++by)
        for (int32_t bx = x0; bx < x1; ++bx) {
            const ZoneCluster & c = Ring(map, bx, by);
            // The model test also brings back blocks whose clusters ZoneMapFreeClusters closed. A
            // block with no ground cover is gathered anew on each update.
            if (changed(bx, by) || !c.model || c.blockX != bx || c.blockY != by)
                BuildCluster(map, bx, by);
        }
}

// Full inside the fade distance, zero from the outer distance on, and linear over the 768 units
// between. Height is ignored.
uint8_t ZoneClusterOpacity (const ZoneCluster & cluster, const MathVec3 & camera, float distanceFactor) {
    const int32_t range = (int32_t)(distanceFactor < 2 ? distanceFactor * 1920 : distanceFactor * 3840);
    // The range is cut to whole steps of 96 and three are added. For a factor of 1, 1920 gives 23
    // * 96 = 2208 and the fade starts at 1440; at distance 1632 a quarter of it is done and the
    // opacity is 191.
    const float d2max = (float)((range / 96 + 3) * 96);
    const float fade = d2max - 768;
    const float dx = cluster.x - camera.x, dy = cluster.y - camera.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d >= d2max)
        return 0;
    if (d <= fade)
        return 255;
    return (uint8_t)MathRound(255 * (1 - (d - fade) / (d2max - fade)));
}

// Lists the clusters each visibility mask shows, one list per mask; a cluster can be in both. The
// lists hold pointers to slots, so this has to run after ZoneMapUpdateClusters and before
// ZoneMapRenderClusters.
void ZoneMapGatherClusters (ZoneMap * map, int32_t viewX, int32_t viewY) {
    for (TArray<ZoneCluster *> & list : map->visibleClusters)
        list.ArrayTruncate(0);
    if (!map->clusters.Count())
        return;
    // One bit of visibility level 1 is one block, a chunk of level 2.
    constexpr unsigned VIS_LEVEL = 1;
    const uint32_t * ends[2] = {};
    const uint32_t * masks[2] = { MapGetVisList(0, VIS_LEVEL, &ends[0]), MapGetVisList(1, VIS_LEVEL, &ends[1]) };
    const int64_t rowWords = MapVisRowWords(VIS_LEVEL);
    const int64_t rowBits = MAP_CX >> VIS_LEVEL;
    // Eight blocks, or 32 level-0 chunks, make one step of the view's chunk coordinates.
    constexpr int32_t SHIFT = 3;
    constexpr int32_t LOW = (1 << SHIFT) - 1;
    const ZoneChunkRect & extent = map->levels[2].extent;
    const ZoneChunkRect & a = map->levels[0].active;
    if (a.x1 <= a.x0 || a.y1 <= a.y0)
        return;
    for (int32_t by = FloorDiv(a.y0, BLOCK); by <= FloorDiv(a.y1 - 1, BLOCK); ++by) {
        // The masks' rows run from the top of the map down while block numbers grow upwards, hence
        // the flip.
        const int32_t row = extent.y1 - 1 - by;
        const int64_t vy = (int64_t)(row & LOW) + ((int64_t)((row >> SHIFT) - viewY + CAMERA_CHUNK_X) << SHIFT);
        for (int32_t bx = FloorDiv(a.x0, BLOCK); bx <= FloorDiv(a.x1 - 1, BLOCK); ++bx) {
            ZoneCluster & c = Ring(map, bx, by);
            if (!c.model || c.blockX != bx || c.blockY != by)
                continue;
            const int32_t column = bx - extent.x0;
            // The place inside the chunk is kept and the chunk is taken relative to the view.
            // Column 21 with viewX = 1 is block 5 of chunk 2, giving 5 + 8 * (1 + CAMERA_CHUNK_X).
            // Results outside the mask are refused by Seen.
            const int64_t vx = (int64_t)(column & LOW) + ((int64_t)((column >> SHIFT) - viewX + CAMERA_CHUNK_X) << SHIFT);
            for (unsigned t = 0; t < 2; ++t)
                if (Seen(masks[t], ends[t], rowWords, rowBits, vx, vy))
                    map->visibleClusters[t].ArrayAdd(&c);
        }
    }
}

void ZoneMapRenderClusters (ZoneMap * map, unsigned list, TArray<HGrModel> * models) {
    ASSERT(list < 2);
    for (ZoneCluster * c : map->visibleClusters[list]) {
        const uint8_t opacity = ZoneClusterOpacity(*c, map->camera, map->distanceFactor);
        // Opacity is worked out on each call, but the model is touched only when the rounded value
        // changes.
        if (opacity != c->opacity) {
            const uint32_t color = (uint32_t)opacity << 24 | 0xFFFFFF;
            GrModelSetSubmodelColor(c->model, 0, &color);
            c->opacity = opacity;
        }
        if (c->flags & CLUSTER_FLAG_MULTITEXTURED) {
            // World (x, y) to the light map of the block's terrain chunk.
            GrTransformPush(GR_TRANSFORM_TEXTURE);
            // Together with the offsets this gives u = (x + lightX) / 3072 and v = 1 - (y +
            // lightY) / 3072, so the chunk's bottom edge is at v = 1 and its top edge at 0.
            GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE, { 1 / LIGHT_SPAN, -1 / LIGHT_SPAN, 1 }, { 0, 1, 0 });
            GrTransformTranslate(GR_TRANSFORM_TEXTURE, { c->lightX, c->lightY, 0 });
            GrModelSetTextureTransform(c->model, 0);
            GrTransformPop(GR_TRANSFORM_TEXTURE);
        }
        // A fully faded cluster stays in the visible list but is not handed out for drawing.
        if (c->opacity)
            models->ArrayAdd(c->model);
    }
    const float afs[4] = { ZONE_SWAY_AMPLITUDE, ZONE_SWAY_FREQUENCY, 0, map->swayPhase };
    if (GrDeviceExists()) {
        // A negative id means not looked up yet; the lookup waits until there is a device and is
        // then kept.
        if (map->afsId < 0)
            map->afsId = (int32_t)GrMaterialConstantGetId("znAfs");
        uint32_t words[4];
        // The constant is passed as raw words, so the floats' bits are copied, not converted.
        std::memcpy(words, afs, sizeof words);
        GrDeviceSetShaderConstant(nullptr, (unsigned)map->afsId, words);
    }
}
