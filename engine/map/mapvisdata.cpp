// The VisData chunk: per map chunk, run-length coded heights of what stands
// on the terrain, merged into the visibility heights.
#include "engine/map/maplocal.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/services/recread.h"

#include <cmath>
#include <new>

struct MapVisData {
    uint32_t columns;
    uint32_t rows;
    TArray<uint8_t> blob;
};

namespace {

constexpr unsigned VIS_CHUNK_CELLS = 256;
constexpr int32_t VIS_NO_HEIGHTS = -1;

RecordReader BlobReader (const TArray<uint8_t> & blob) {
    return { blob.Ptr(), blob.Ptr() + blob.Count() };
}

// The offset of chunk i's code, from the table at the blob's start (its
// size is checked at import).
int32_t ChunkOffset (const TArray<uint8_t> & blob, uint64_t i) {
    RecordReader r = BlobReader(blob);
    uint32_t offset = (uint32_t)VIS_NO_HEIGHTS;
    if (r.Skip(4 * i))
        r.U32(&offset);
    return (int32_t)offset;
}

// Decodes one chunk's run code into heights (null: only checks it). False
// when it reads past the blob or does not give exactly 256 cells.
bool Decode (const TArray<uint8_t> & blob, uint32_t offset, float heights[VIS_CHUNK_CELLS]) {
    RecordReader r = BlobReader(blob);
    float base, scale;
    if (!r.Skip(offset) || !r.F32(&base) || !r.F32(&scale))
        return false;
    if (!std::isfinite(base) || !std::isfinite(scale))
        return false;
    unsigned cell = 0;
    int prev = -1;
    while (cell < VIS_CHUNK_CELLS) {
        uint8_t d;
        if (!r.U8(&d))
            return false;
        unsigned repeat = 1;
        if (d == prev) {
            uint8_t more;
            if (!r.U8(&more))
                return false;
            repeat += more;
            prev = -1;
        } else {
            prev = d;
        }
        if (cell + repeat > VIS_CHUNK_CELLS)
            return false;
        for (unsigned i = 0; i < repeat; ++i, ++cell) {
            if (!d || !heights)
                continue;
            const float h = d * scale + base;
            if (h < heights[cell])
                heights[cell] = h;
        }
    }
    return true;
}

} // namespace

MapVisData * MapVisDataImport (const MapParams & params, unsigned bytes, const void * data) {
    const uint8_t * at = static_cast<const uint8_t *>(data);
    RecordReader in = { at, at + (data ? bytes : 0) };
    uint32_t signature, version, blobBytes;
    float offset;
    if (!data || !(in.U32(&signature) && in.U32(&version) && in.F32(&offset) && in.U32(&blobBytes)) || signature != MAP_VISDATA_SIGNATURE || version != 0) {
        LogMsg(2, "VisData: corrupt chunk ignored");
        return nullptr;
    }
    const MapRect & r = params.rect;
    const uint64_t columns = (uint64_t)std::ceil((r.x1 - r.x0) / CHUNK_DIMS);
    const uint64_t rows = (uint64_t)std::ceil((r.y1 - r.y0) / CHUNK_DIMS);
    const uint8_t * blob = in.at;
    if (!in.Skip(blobBytes) || columns * rows * 4 > blobBytes || !std::isfinite(offset)) {
        LogMsg(2, "VisData: corrupt chunk ignored");
        return nullptr;
    }
    MapVisData * visData = new (MemAlloc(sizeof(MapVisData), 0, __FILE__, __LINE__)) MapVisData();
    visData->columns = (uint32_t)columns;
    visData->rows = (uint32_t)rows;
    visData->blob.ArrayAppend(blob, blobBytes);
    MapVisSetHeightOffset(offset);
    // A chunk whose code runs past the blob or does not make exactly 256
    // cells loses its heights here, once, rather than at every decode.
    unsigned dropped = 0;
    for (unsigned i = 0; i < columns * rows; ++i) {
        const int32_t chunkOffset = ChunkOffset(visData->blob, i);
        if (chunkOffset == VIS_NO_HEIGHTS || Decode(visData->blob, (uint32_t)chunkOffset, nullptr))
            continue;
        const int32_t none = VIS_NO_HEIGHTS;
        MemCopy(visData->blob.Ptr() + i * 4, &none, sizeof(none));
        ++dropped;
    }
    if (dropped)
        LogMsg(2, "VisData: heights of %u corrupt chunks dropped", dropped);
    return visData;
}

void MapVisDataFree (MapVisData * visData) {
    ASSERT(visData);
    visData->~MapVisData();
    MemFree(visData);
}

void MapVisDataGetChunkHeights (const MapVisData * visData, unsigned column, unsigned row, float heights[256]) {
    if (!visData || column >= visData->columns || row >= visData->rows)
        return;
    const int32_t offset = ChunkOffset(visData->blob, (uint64_t)row * visData->columns + column);
    if (offset == VIS_NO_HEIGHTS)
        return;
    // Checked at import: a chunk that was not valid has no offset any more.
    (void)Decode(visData->blob, (uint32_t)offset, heights);
}
