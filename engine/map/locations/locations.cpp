/*
 * Expands stored location lists from their packed form and loads the expanded form into a
 * MapLocations. Both forms open with the same signature and version and hold tagged chunks, each a
 * 16-bit count and its entries, up to an end tag. LocDataBloat has to run first on packed data, as
 * LocDataImport reads whole LocEntry records. Either one stops at the first malformed chunk.
 */
#include "engine/map/locations/locations.h"

#include "engine/map/map.h"
#include "engine/map/services/mschunk.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/services/recread.h"

#include <new>

namespace {

constexpr unsigned LOC_HEADER_BYTES = 8;
constexpr unsigned LOC_STRIP_ENTRY_BYTES = 11;
// An angle byte of 64 becomes about 1.5708, a quarter turn; 255 stays just short of a full one.
constexpr float LOC_ANGLE_SCALE = 0.024543693f; // 2 pi / 256
constexpr float LOC_VALUE_SCALE = 65535.0f / 65536.0f;

// The signature and version; the reader moves past them.
bool CheckHeader (RecordReader * r) {
    uint32_t signature, version;
    return r->U32(&signature) && r->U32(&version) && signature == LOC_CHUNK_SIGNATURE && version == LOC_CHUNK_VERSION;
}

} // namespace

// The object is built inside a MemAlloc block, so it must be released through LocDestroy, not with
// delete.
MapLocations * LocCreate () {
    void * block = MemAlloc(sizeof(MapLocations), 0, __FILE__, __LINE__);
    return new (block) MapLocations();
}

void LocDestroy (MapLocations * locations) {
    ASSERT(locations);
    locations->~MapLocations();
    MemFree(locations);
}

// Appends to out and does not clear it on failure, so after false the caller must discard what was
// written.
bool LocDataBloat (unsigned bytes, const void * data, TArray<uint8_t> * out) {
    const uint8_t * at = static_cast<const uint8_t *>(data);
    RecordReader r = { at, at + bytes };
    if (!CheckHeader(&r))
        return false;
    out->ArrayAppend(at, LOC_HEADER_BYTES);
    for (;;) {
        unsigned tag;
        if (!MsChunkReadTag(MAP_STAGE_STRIP, &r.at, r.end, &tag, nullptr))
            return false;
        if (tag >= LOC_LISTS && tag != LOC_TAG_END)
            return false;
        unsigned sizePos;
        MsChunkWriteBegin(MAP_STAGE_BLOAT, tag, 0, &sizePos, out);
        // The end tag carries no body, so its chunk is not closed with a size, and any bytes after
        // it are ignored.
        if (tag == LOC_TAG_END)
            return true;
        const uint8_t * countAt = r.at;
        uint16_t count;
        if (!r.U16(&count))
            return false;
        out->ArrayAppend(countAt, 2);
        for (unsigned i = 0; i < count; ++i) {
            // A stripped entry: the position, an angle byte and a value word.
            float x, y;
            uint8_t angle;
            uint16_t value;
            if (!(r.F32(&x) && r.F32(&y) && r.U8(&angle) && r.U16(&value)))
                return false;
            const LocEntry entry = { x, y, angle * LOC_ANGLE_SCALE, value * LOC_VALUE_SCALE };
            out->ArrayAppend(reinterpret_cast<const uint8_t *>(&entry), sizeof(entry));
        }
        MsChunkWriteEnd(MAP_STAGE_BLOAT, sizePos, out);
    }
}

// The caller owns the result. A header followed directly by the end tag gives an empty object;
// null means failure.
MapLocations * LocDataImport (unsigned bytes, const void * data) {
    MapLocations * locations = LocCreate();
    const uint8_t * at = static_cast<const uint8_t *>(data);
    RecordReader r = { at, at + bytes };
    bool ok = data && CheckHeader(&r);
    while (ok) {
        unsigned tag;
        unsigned size = 0;
        if (!MsChunkReadTag(MAP_STAGE_BLOAT, &r.at, r.end, &tag, &size) || (tag >= LOC_LISTS && tag != LOC_TAG_END)) {
            ok = false;
            break;
        }
        if (tag == LOC_TAG_END)
            break;
        uint16_t count;
        // Dividing the bytes left, rather than multiplying the count, checks that all entries are
        // present before any room is made for them.
        if (!r.U16(&count) || r.Left() / sizeof(LocEntry) < count) {
            ok = false;
            break;
        }
        TArray<LocEntry> & list = locations->lists[tag];
        // A tag may occur more than once; its entries are appended, so the limit applies to the
        // sum.
        if (list.Count() + count > LOC_LIST_MAX) {
            LogMsg(2, "Locations: more than %u entries in list %u", LOC_LIST_MAX, tag);
            ok = false;
            break;
        }
        list.ArrayGrow(list.Count() + count, list.Count());
        // The room for the entries is checked above.
        for (unsigned i = 0; i < count; ++i) {
            LocEntry entry = {};
            r.Get(&entry);
            list.ArrayAdd(entry);
        }
        list.ArraySetAlloc(list.Count(), list.Count());
    }
    // One bad chunk discards the lists already read, so no caller sees a partial load.
    if (!ok) {
        LocDestroy(locations);
        return nullptr;
    }
    return locations;
}
