// The map view's chunk tiles and explored area: the tiles around the
// visible rectangle are opened, decoded one a frame once their data has
// arrived, faded in and freed ten seconds after they left the view; the
// explored map's bits fade the tiles' unexplored ground and write the
// satellite image's alpha.
#include "zq/ui/game/map/gmmapview.h"

#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtrans.h"
#include "engine/gr/img/img.h"
#include "zq/char/cli/charcompass.h"
#include "zq/const/const.h"
#include "zq/ui/game/map/map.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Keeps a cache of map tiles keyed by column and row, and turns the explored bitmap into soft
// edges on tiles and satellite image. SetVisibleRect works out which tiles the view touches;
// UpdateVisibleChunks stamps or opens them; LoadPendingChunk decodes at most one per call and runs
// the fades; EvictChunks frees those whose stamp is old. The pending and fading lists hold bare
// pointers into the cache, so a chunk must leave both before it is freed. Chunk meshes and
// satellite alpha both get their edges from MapExploredNeighbourMask and MapCornerFractions, so
// the two match.
constexpr float CHUNK = 512.0f;
// A cell is 512 / 16 = 32 map units wide and stands for one bit of the explored map.
constexpr unsigned CHUNK_CELLS = 16;
constexpr uint32_t CHUNK_FVF = GR_FVF_POSITION | (GR_FVF_TEXCOORD0 << 0) | (GR_FVF_TEXCOORD0 << 1);

HFile DefaultOpen (const wchar_t path[]) {
    return FileOpen(path, FILE_OPEN_READ, nullptr);
}
bool DefaultIsLoaded (HFile file) {
    return FileIsLoaded(file) != 0;
}
void DefaultClose (HFile file) {
    HandleClose(file);
}
const GmMapFileOps s_defaultOps = { DefaultOpen, DefaultIsLoaded, FileLock, FileUnlock, DefaultClose };
// Tile files are opened, polled, locked and closed through this table, so a replacement has to
// supply all five functions.
const GmMapFileOps * s_ops = &s_defaultOps;

// Both halves pass through uint32_t so that a negative y cannot spread its sign bits over x.
// Column 1, row 2 gives 0x100000002.
uint64_t Key (int32_t x, int32_t y) {
    return (uint64_t)(uint32_t)x << 32 | (uint32_t)y;
}

// Also demands at least 4, so 1 and 2 are refused although they are powers of two. 256 & 255 is 0
// and passes; 6 & 5 is 4 and fails.
bool IsPowerOfTwo (uint32_t v) {
    return v >= 4 && !(v & (v - 1));
}

// Rounds up and keeps exact powers: 5 gives 8, 8 gives 8, 0 gives 1.
uint32_t NextPowerOfTwo (uint32_t v) {
    uint32_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

struct ChunkVertex {
    float x, y, z;
    float u, v;
    float fu, fv;
};
// Three floats of position and two pairs of texture coordinates make 28 bytes, the layout
// CHUNK_FVF describes; a field added to one needs the other changed too.
static_assert(sizeof(ChunkVertex) == 28);

void Unlink (std::vector<MapViewChunk *> * list, MapViewChunk * chunk) {
    list->erase(std::remove(list->begin(), list->end(), chunk), list->end());
}

} // namespace

// Null brings the default table back. The pointer is kept, so the table must outlive its use, and
// a switch belongs at a time when no view holds open tile files, because a file is closed through
// whichever table is current then.
void GmMapViewSetFileOps (const GmMapFileOps * ops) {
    s_ops = ops ? ops : &s_defaultOps;
}

MapExplored MapGetExplored () {
    MapExplored e = {};
    CharCliGetMapDims(e.dims);
    e.bits = CharCliGetMapBits(&e.words);
    return e;
}

// Bits run row by row, lowest bit first. In a map 128 wide, x 5 and y 1 is bit 133, which is bit 5
// of word 4. Places outside the map, a missing bitmap and bits past its last word count as
// unexplored.
bool MapExploredTest (const MapExplored & e, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || (uint32_t)x >= e.dims[0] || (uint32_t)y >= e.dims[1] || !e.bits)
        return false;
    const uint64_t bit = (uint64_t)(uint32_t)y * e.dims[0] + (uint32_t)x;
    if (bit / 32 >= e.words)
        return false;
    return (e.bits[bit / 32] >> (bit % 32)) & 1;
}

// Bit k covers column k % 3 and row k / 3 of the 3 by 3 block around the cell, so bit 4 is the
// cell itself and bit 0 its north-west neighbour. Neighbours beyond the map's edge stay clear,
// which makes explored ground fade out there.
uint32_t MapExploredNeighbourMask (const MapExplored & e, int32_t x, int32_t y) {
    if (!e.bits || !e.words)
        return 0;
    uint32_t mask = 0;
    for (int32_t k = 0; k < 9; ++k)
        if (MapExploredTest(e, x - 1 + k % 3, y - 1 + k / 3))
            mask |= 1u << k;
    return mask;
}

// A corner's value is the explored share of the four cells that meet in it. Cells next to each
// other average the same four at a shared corner, so the fade joins without a step. With just the
// centre explored (0x10) the corners are all 0.25; with 0x1B they are 1 at top left, 0.5 at top
// right and bottom left, and 0.25 at bottom right.
MapCorners MapCornerFractions (uint32_t m) {
    auto b = [m] (unsigned k) { return (float)((m >> k) & 1); };
    return { (b(0) + b(1) + b(3) + b(4)) / 4, (b(1) + b(2) + b(4) + b(5)) / 4, (b(3) + b(4) + b(6) + b(7)) / 4, (b(4) + b(5) + b(7) + b(8)) / 4 };
}

HGrGeoset MapBuildChunkGeoset (const MathRect & rect, const MapExplored & explored, int32_t ox, int32_t oy) {
    // rect is {west, south, east, north}.
    const float cw = (rect.x1 - rect.x0) / CHUNK_CELLS, ch = (rect.y0 - rect.y1) / CHUNK_CELLS;
    // Cells do not share vertices: 256 cells of 4 make 1024, well within 16-bit indices.
    ChunkVertex vertices[CHUNK_CELLS * CHUNK_CELLS * 4];
    uint16_t indices[CHUNK_CELLS * CHUNK_CELLS * 6];
    for (unsigned i = 0; i < CHUNK_CELLS; ++i)
        for (unsigned j = 0; j < CHUNK_CELLS; ++j) {
            const float x = rect.x0 + cw * (float)j, y = rect.y1 + ch * (float)i;
            // ox and oy are the chunk's first cell in the explored map, so the neighbour lookup
            // reaches across chunk borders and adjoining tiles fade alike.
            const MapCorners c = MapCornerFractions(MapExploredNeighbourMask(explored, ox + (int32_t)j, oy + (int32_t)i));
            const float u0 = (float)j / CHUNK_CELLS, u1 = (float)(j + 1) / CHUNK_CELLS, v0 = (float)i / CHUNK_CELLS, v1 = (float)(i + 1) / CHUNK_CELLS;
            const unsigned k = (i * CHUNK_CELLS + j) * 4;
            // Map y grows southwards while model y grows northwards, hence the minus sign. The
            // first texture pair spans the tile picture; the second carries the corner's explored
            // share twice, as the coordinate into the lookup texture.
            vertices[k] = { x, -y, 0, u0, v0, c.tl, c.tl };
            vertices[k + 1] = { x + cw, -y, 0, u1, v0, c.tr, c.tr };
            vertices[k + 2] = { x, -y - ch, 0, u0, v1, c.bl, c.bl };
            vertices[k + 3] = { x + cw, -y - ch, 0, u1, v1, c.br, c.br };
            const uint16_t q[6] = { (uint16_t)k, (uint16_t)(k + 3), (uint16_t)(k + 2), (uint16_t)k, (uint16_t)(k + 1), (uint16_t)(k + 3) };
            std::copy(q, q + 6, indices + (i * CHUNK_CELLS + j) * 6);
        }
    return GrGeosetCreate(CHUNK_CELLS * CHUNK_CELLS * 4, CHUNK_FVF, vertices, CHUNK_CELLS * CHUNK_CELLS * 6, indices, 0);
}

MapViewChunk * GmMapView::FindChunk(int32_t x, int32_t y) const {
    auto it = m_cache.chunks.find(Key(x, y));
    return it == m_cache.chunks.end() ? nullptr : it->second;
}

// Does not touch the cache map or the pending and fading lists; the caller has to drop the pointer
// from them.
void GmMapView::FreeChunk(MapViewChunk * chunk) {
    if (chunk->file)
        s_ops->close(chunk->file);
    HandleCloseSafe(chunk->model);
    delete chunk;
}

void GmMapView::SetVisibleRect(const MathRect & r) {
    const float w = r.x1 - r.x0, h = r.y1 - r.y0;
    // The tile counts are worked out again when the size really changes, so rounding noise while
    // panning does not disturb them.
    if (std::fabs(w - m_lastVisSize.x) > 0.01f || std::fabs(h - m_lastVisSize.y) > 0.01f) {
        m_lastVisSize = { w, h };
        // The extra column is for a view that starts inside a tile. A width of 1000 gives 2 + 1 =
        // 3, and a view from 500 to 1500 does touch columns 0, 1 and 2.
        m_visCols = (unsigned)std::max(0.0f, std::ceil(w / CHUNK)) + 1;
        m_visRows = (unsigned)std::max(0.0f, std::ceil(h / CHUNK)) + 1;
    }
    m_origin = { r.x0, r.y0 };
    // Floor and not a plain cast, so that a view starting at -10 begins in column -1, which
    // UpdateVisibleChunks then skips, and not in column 0.
    m_firstCol = (int32_t)std::floor(r.x0 / CHUNK);
    m_firstRow = (int32_t)std::floor(r.y0 / CHUNK);
    UpdateVisibleChunks();
}

void GmMapView::UpdateVisibleChunks() {
    for (unsigned rr = 0; rr < m_visRows; ++rr)
        for (unsigned cc = 0; cc < m_visCols; ++cc) {
            const int32_t c = m_firstCol + (int32_t)cc, r = m_firstRow + (int32_t)rr;
            if (c < 0 || r < 0 || c >= m_row.chunkCX || r >= m_row.chunkCY)
                continue;
            if (MapViewChunk * chunk = FindChunk(c, r)) {
                // The stamp is what keeps a visible tile from eviction, so this has to run between
                // advancing m_time and EvictChunks.
                chunk->lastUsed = m_time;
                continue;
            }
            // Zero means the chunk material failed validation; tiles already held are still
            // stamped, but no new ones are made.
            if (!m_cache.materialFlags)
                continue;
            if (m_cache.chunks.size() >= GM_MAP_CHUNKS_MAX) {
                if (!m_cache.fullLogged)
                    LogMsg(1, "Map view: %u chunk tiles held, chunk (%d, %d) not made", GM_MAP_CHUNKS_MAX, c, r);
                m_cache.fullLogged = true;
                continue;
            }
            auto * chunk = new MapViewChunk;
            chunk->x = c;
            chunk->y = r;
            chunk->lastUsed = m_time;
            // Entered into the cache even if no file can be opened, so that a place without a tile
            // is not looked up again on each pass while it stays in view.
            m_cache.chunks[Key(c, r)] = chunk;
            wchar_t buffer[CONST_WORLD_CHUNK_NAME_CHARS];
            if (const wchar_t * name = ConstWorldMapGetChunkFile(m_world, c, r, buffer))
                chunk->file = s_ops->open(name);
            if (chunk->file)
                m_cache.pending.push_back(chunk);
        }
}

void GmMapView::LoadPendingChunk(float seconds) {
    for (size_t i = 0; i < m_cache.pending.size(); ++i) {
        MapViewChunk * chunk = m_cache.pending[i];
        // False means not ready yet. Going on to the next entry lets a tile whose data has arrived
        // overtake one still waiting.
        if (!LoadChunk(chunk))
            continue;
        // Leaves the list whether or not a model came out of it, so a bad tile is tried once. The
        // break that follows makes the erase harmless to the loop and limits the work to one tile
        // a call.
        m_cache.pending.erase(m_cache.pending.begin() + (ptrdiff_t)i);
        if (chunk->model)
            m_cache.fading.push_back(chunk);
        break;
    }
    for (size_t i = 0; i < m_cache.fading.size();) {
        MapViewChunk * chunk = m_cache.fading[i];
        chunk->fade -= seconds;
        if (chunk->fade <= 0)
            m_cache.fading.erase(m_cache.fading.begin() + (ptrdiff_t)i);
        else
            ++i;
    }
}

// Returns false while the tile must stay pending, and true once it is settled, with or without a
// model. The caller tells the two apart by chunk->model.
bool GmMapView::LoadChunk(MapViewChunk * chunk) {
    ASSERT(!chunk->model && "!chunk->model");
    ASSERT(chunk->file && "chunk->file");
    if (!m_cache.materialFlags || !s_ops->isLoaded(chunk->file))
        return false;
    unsigned bytes = 0;
    const void * data = s_ops->lock(chunk->file, &bytes);
    void ** bits = nullptr;
    uint32_t format = 0, levels = 0;
    Coord2u dims = {};
    bool decoded = data && bytes && GrImageLoad(bytes, data, &bits, nullptr, &format, &dims, &levels) && bits;
    // The device takes textures whose sides are powers of two of at least
    // 4 texels; a tile of any other size counts as a bad decode.
    if (decoded && (!IsPowerOfTwo(dims.x) || !IsPowerOfTwo(dims.y))) {
        LogMsg(1, "Map view: chunk (%d, %d) is %u x %u, not a tile", chunk->x, chunk->y, dims.x, dims.y);
        GrImageFree(bits);
        decoded = false;
    }
    if (decoded) {
        ++m_cache.decodes;
        // A level count of 0 from the decoder is passed on as 1.
        GrTextureCreateInfo info = { bits, format, dims, levels ? levels : 1, 0x21 };
        HGrTexture texture = GrTextureCreate(info);
        const uint32_t bufferOp = 7;
        const unsigned stageCount = 2;
        const uint32_t texArg[2] = { 9, 0x202 };
        // The tile picture feeds the first stage and the shared lookup texture the second,
        // matching the two coordinate pairs of ChunkVertex.
        HGrTexture textures[2] = { texture, m_cache.lookup };
        const uint32_t colorOp[2] = { 0, 0 }, alphaOp[2] = { 0x10, 0xd }, texFlags[2] = { 0x180, 0x180 };
        const int32_t texArray[2] = { 0, 1 }, texTransform[2] = { -1, -1 };
        HGrMaterial material = texture ? GrMaterialCreatePasses(1, &bufferOp, &stageCount, 2, texArg, textures, colorOp, alphaOp, texFlags, texArray, texTransform, 0x3e0, 0) : nullptr;
        // 1 means not yet validated, 2 validated and 0 refused. The device is asked for the first
        // material made, and the answer then holds for the whole cache.
        if (material && m_cache.materialFlags == 1) {
            if (GrDeviceValidateMaterial(nullptr, material))
                m_cache.materialFlags = 2;
            else {
                LogMsg(1, "Map view: the chunk material does not validate; no chunk tiles");
                m_cache.materialFlags = 0;
                HandleClose(material);
                material = nullptr;
            }
        }
        if (material) {
            const float x = (float)chunk->x * CHUNK, y = (float)chunk->y * CHUNK;
            // The rectangle goes in as west, south, east, north, so y + CHUNK, the southern edge,
            // comes second. The cell offset is 16 per chunk: chunk 3 starts at cell 48.
            HGrGeoset geoset = MapBuildChunkGeoset({ x, y + CHUNK, x + CHUNK, y }, MapGetExplored(), chunk->x * 16, chunk->y * 16);
            chunk->model = geoset ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
            HandleCloseSafe(geoset);
            if (chunk->model) {
                GrTransformPush(GR_TRANSFORM_WORLD);
                // The vertices are already in world coordinates, so the model stores an identity
                // transform; the push and pop keep the caller's world matrix.
                GrTransformIdentity(GR_TRANSFORM_WORLD);
                GrModelSetTransform(chunk->model, 0);
                GrTransformPop(GR_TRANSFORM_WORLD);
            }
        }
        HandleCloseSafe(material);
        HandleCloseSafe(texture);
    }
    // The data is unlocked before the failure path below may close the file.
    if (data)
        s_ops->unlock(chunk->file, data);
    if (!decoded) {
        LogMsg(1, "Map view: chunk (%d, %d) of world %u does not decode", chunk->x, chunk->y, m_world);
        s_ops->close(chunk->file);
        // Cleared so that FreeChunk does not close the handle a second time. After a good decode
        // the file stays open until the chunk is freed.
        chunk->file = nullptr;
    }
    return true;
}

void GmMapView::EvictChunks(float now) {
    for (auto it = m_cache.chunks.begin(); it != m_cache.chunks.end();) {
        MapViewChunk * chunk = it->second;
        if (now - chunk->lastUsed >= GM_MAP_CHUNK_EVICT_SECONDS) {
            // Both lists are cleaned before the delete, since LoadPendingChunk would otherwise
            // follow a dead pointer.
            Unlink(&m_cache.pending, chunk);
            Unlink(&m_cache.fading, chunk);
            FreeChunk(chunk);
            it = m_cache.chunks.erase(it);
        } else
            ++it;
    }
}

// The rectangle grows by 128 map units, four cells, before it is turned into whole chunks, because
// newly explored ground also changes the corner values of cells around it.
void GmMapView::UpdateExploredArea(const MathRect & r) {
    RebuildChunkGeosets((int32_t)std::floor((r.x0 - 128) / CHUNK), (int32_t)std::floor((r.y0 - 128) / CHUNK), (int32_t)std::ceil((r.x1 + 128) / CHUNK), (int32_t)std::ceil((r.y1 + 128) / CHUNK));
    if (!m_satTile || !m_row.satelliteCX)
        return;
    // Map units per satellite pixel. With 64 chunks and 8 tiles of 512 pixels that is 32768 / 4096
    // = 8, so the margin of 16 pixels equals the 128 units used for the chunks.
    const float t = (float)(m_row.chunkCX * 512) / (float)((uint32_t)m_row.satelliteCX * m_satTile);
    const float W = (float)((uint32_t)m_row.satelliteCX * m_satTile), H = (float)((uint32_t)m_row.satelliteCY * m_satTile);
    UpdateSatelliteAlpha((int32_t)std::floor(std::max(0.0f, r.x0 / t - 16)), (int32_t)std::floor(std::max(0.0f, r.y0 / t - 16)), (int32_t)std::ceil(std::min(W, r.x1 / t + 16)), (int32_t)std::ceil(std::min(H, r.y1 / t + 16)));
}

// The end column and row are exclusive. They need no upper clamp, as FindChunk returns null for
// places not held.
void GmMapView::RebuildChunkGeosets(int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
    const MapExplored explored = MapGetExplored();
    for (int32_t r = std::max(0, r0); r < r1; ++r)
        for (int32_t c = std::max(0, c0); c < c1; ++c) {
            MapViewChunk * chunk = FindChunk(c, r);
            if (!chunk || !chunk->model)
                continue;
            const float x = (float)c * CHUNK, y = (float)r * CHUNK;
            if (HGrGeoset geoset = MapBuildChunkGeoset({ x, y + CHUNK, x + CHUNK, y }, explored, c * 16, r * 16)) {
                // Swaps the mesh alone; the model keeps its material, its transform and any fade
                // in progress.
                GrModelSetGeoset(chunk->model, 0, geoset);
                HandleClose(geoset);
            }
        }
}

void GmMapView::UpdateSatelliteAlpha(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const MapExplored explored = MapGetExplored();
    const uint32_t T = m_satTile;
    const int32_t W = (int32_t)((uint32_t)std::max(m_row.satelliteCX, 0) * T), H = (int32_t)((uint32_t)std::max(m_row.satelliteCY, 0) * T);
    // The explored map is one block a DXT block of the satellite image;
    // dimensions of another size (the server's) leave the alpha alone.
    if (T < GM_MAP_DXT_BLOCK || (uint32_t)W != explored.dims[0] * GM_MAP_DXT_BLOCK) {
        if (!m_satelliteUnfit)
            LogMsg(1, "Map view: explored map %u x %u does not fit the satellite image of %d pixels", explored.dims[0], explored.dims[1], W);
        m_satelliteUnfit = true;
        return;
    }
    // Starts are moved down to a block boundary, because DXT data is replaced in whole 4 by 4
    // blocks: 5 becomes 4.
    x0 = std::max(0, x0) & ~3;
    y0 = std::max(0, y0) & ~3;
    x1 = std::min(W, x1);
    y1 = std::min(H, y1);
    static const float s_s[4] = { 0, 0.25f, 0.5f, 0.75f };
    for (int32_t r = 0; r < m_row.satelliteCY; ++r)
        for (int32_t c = 0; c < m_row.satelliteCX; ++c) {
            const int32_t tx0 = c * (int32_t)T, ty0 = r * (int32_t)T, tx1 = tx0 + (int32_t)T, ty1 = ty0 + (int32_t)T;
            if (x1 <= tx0 || x0 >= tx1 || y1 <= ty0 || y0 >= ty1)
                continue;
            int32_t ux = std::max(x0, tx0), uy = std::max(y0, ty0);
            // The patch becomes a texture of its own, so its sides are rounded up to powers of
            // two: a width of 26 becomes 32.
            uint32_t w = NextPowerOfTwo((uint32_t)(std::min(x1, tx1) - ux)), h = NextPowerOfTwo((uint32_t)(std::min(y1, ty1) - uy));
            w = std::clamp(w, GM_MAP_DXT_BLOCK, T);
            h = std::clamp(h, GM_MAP_DXT_BLOCK, T);
            if (ux + (int32_t)w > W)
                ux = W - (int32_t)w;
            if (uy + (int32_t)h > H)
                uy = H - (int32_t)h;
            void ** image = GrImageAlloc(GR_FORMAT_DXT3, { w, h }, 1, nullptr);
            if (!image)
                continue;
            uint8_t * blocks = static_cast<uint8_t *>(image[0]);
            // DXT3 takes 16 bytes for 16 texels, so w * h is the byte count. Blocks left at zero
            // are fully transparent, which is why an empty mask can be skipped below.
            std::memset(blocks, 0, (size_t)w * h);
            for (uint32_t by = 0; by < h / 4; ++by)
                for (uint32_t bx = 0; bx < w / 4; ++bx) {
                    uint8_t * block = blocks + (by * (w / 4) + bx) * 16;
                    // Four pixels make a block and a block is one explored cell, hence the
                    // division by 4.
                    const uint32_t mask = MapExploredNeighbourMask(explored, ux / 4 + (int32_t)bx, uy / 4 + (int32_t)by);
                    if (!mask)
                        continue;
                    const MapCorners k = MapCornerFractions(mask);
                    uint64_t alpha = 0;
                    for (unsigned i = 0; i < 4; ++i) {
                        // Texels are sampled at 0, 0.25, 0.5 and 0.75 of the block; the value at 1
                        // is the first texel of the next block, so the ramp runs on evenly.
                        const float left = k.tl + (k.bl - k.tl) * s_s[i], right = k.tr + (k.br - k.tr) * s_s[i];
                        for (unsigned j = 0; j < 4; ++j) {
                            const uint64_t a = (uint64_t)std::floor(15 * (left + (right - left) * s_s[j]));
                            // DXT3 stores four alpha bits a texel, row by row from the lowest
                            // bits. Row 1, column 2 lands at bit 24; a share of 0.5 gives
                            // floor(7.5) = 7.
                            alpha |= a << (4 * (i * 4 + j));
                        }
                    }
                    // The first eight bytes of a DXT3 block are its alpha; the colour half stays
                    // zero and the copy below leaves the tile's own colour in place.
                    std::memcpy(block, &alpha, 8);
                }
            GrTextureCreateInfo info = { image, GR_FORMAT_DXT3, { w, h }, 1, 0x32 };
            HGrTexture texture = GrTextureCreate(info);
            HGrTexture tile = m_satTextures[(size_t)(r * m_row.satelliteCX + c)];
            if (texture && tile)
                GrTextureCopy(tile, { ux - tx0, uy - ty0 }, texture, GR_BLT_PRESERVE_DEST_RGB);
            HandleCloseSafe(texture);
            GrImageFree(image);
            m_lastAlphaRect[0] = ux;
            m_lastAlphaRect[1] = uy;
            m_lastAlphaRect[2] = (int32_t)w;
            m_lastAlphaRect[3] = (int32_t)h;
            ++m_alphaWrites;
        }
}
