// The VisData chunk: per map chunk, run-length coded heights of what stands
// on the terrain, merged into the visibility heights.
#include "engine/map/maplocal.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"

#include <cmath>
#include <new>

struct MapVisData {
    uint32_t columns;
    uint32_t rows;
    TArray<uint8_t> blob;
};

namespace {

constexpr unsigned VIS_HEADER_BYTES = 16;
constexpr unsigned VIS_CHUNK_CELLS = 256;
constexpr int32_t VIS_NO_HEIGHTS = -1;

template <class T>
T Read (const uint8_t * at) {
    T value;
    MemCopy(&value, at, sizeof(value));
    return value;
}

// Decodes one chunk's run code into heights (null: only checks it). False
// when it reads past the blob or does not give exactly 256 cells.
bool Decode (const TArray<uint8_t> & blob, uint32_t offset, float heights[VIS_CHUNK_CELLS]) {
    const uint8_t * at = blob.Ptr();
    const unsigned bytes = blob.Count();
    if (offset > bytes || bytes - offset < 8)
        return false;
    const float base = Read<float>(at + offset);
    const float scale = Read<float>(at + offset + 4);
    if (!std::isfinite(base) || !std::isfinite(scale))
        return false;
    unsigned pos = offset + 8;
    unsigned cell = 0;
    int prev = -1;
    while (cell < VIS_CHUNK_CELLS) {
        if (pos >= bytes)
            return false;
        const uint8_t d = at[pos++];
        unsigned repeat = 1;
        if (d == prev) {
            if (pos >= bytes)
                return false;
            repeat += at[pos++];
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
    if (!data || bytes < VIS_HEADER_BYTES || Read<uint32_t>(at) != MAP_VISDATA_SIGNATURE || Read<uint32_t>(at + 4) != 0) {
        LogMsg(2, "VisData: corrupt chunk ignored");
        return nullptr;
    }
    const float offset = Read<float>(at + 8);
    const uint32_t blobBytes = Read<uint32_t>(at + 12);
    const MapRect & r = params.rect;
    const uint64_t columns = (uint64_t)std::ceil((r.x1 - r.x0) / CHUNK_DIMS);
    const uint64_t rows = (uint64_t)std::ceil((r.y1 - r.y0) / CHUNK_DIMS);
    if (blobBytes > bytes - VIS_HEADER_BYTES || columns * rows * 4 > blobBytes || !std::isfinite(offset)) {
        LogMsg(2, "VisData: corrupt chunk ignored");
        return nullptr;
    }
    MapVisData * visData = new (MemAlloc(sizeof(MapVisData), 0, __FILE__, __LINE__)) MapVisData();
    visData->columns = (uint32_t)columns;
    visData->rows = (uint32_t)rows;
    visData->blob.ArrayAppend(at + VIS_HEADER_BYTES, blobBytes);
    MapVisSetHeightOffset(offset);
    // A chunk whose code runs past the blob or does not make exactly 256
    // cells loses its heights here, once, rather than at every decode.
    unsigned dropped = 0;
    for (unsigned i = 0; i < columns * rows; ++i) {
        const int32_t chunkOffset = Read<int32_t>(visData->blob.Ptr() + i * 4);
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
    const int32_t offset = Read<int32_t>(visData->blob.Ptr() + (row * visData->columns + column) * 4);
    if (offset == VIS_NO_HEIGHTS)
        return;
    // Checked at import: a chunk that was not valid has no offset any more.
    (void)Decode(visData->blob, (uint32_t)offset, heights);
}
