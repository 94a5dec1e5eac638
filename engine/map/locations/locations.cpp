#include "engine/map/locations/locations.h"

#include "engine/map/map.h"
#include "engine/map/services/mschunk.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"

#include <new>

namespace {

constexpr unsigned LOC_HEADER_BYTES = 8;
constexpr unsigned LOC_STRIP_ENTRY_BYTES = 11;
constexpr float LOC_ANGLE_SCALE = 0.024543693f; // 2 pi / 256
constexpr float LOC_VALUE_SCALE = 65535.0f / 65536.0f;

bool CheckHeader (unsigned bytes, const uint8_t * data) {
    if (bytes < LOC_HEADER_BYTES)
        return false;
    uint32_t header[2];
    MemCopy(header, data, sizeof(header));
    return header[0] == LOC_CHUNK_SIGNATURE && header[1] == LOC_CHUNK_VERSION;
}

template <class T>
T Read (const uint8_t * at) {
    T value;
    MemCopy(&value, at, sizeof(value));
    return value;
}

} // namespace

MapLocations * LocCreate () {
    void * block = MemAlloc(sizeof(MapLocations), 0, __FILE__, __LINE__);
    return new (block) MapLocations();
}

void LocDestroy (MapLocations * locations) {
    ASSERT(locations);
    locations->~MapLocations();
    MemFree(locations);
}

bool LocDataBloat (unsigned bytes, const void * data, TArray<uint8_t> * out) {
    const uint8_t * at = static_cast<const uint8_t *>(data);
    const uint8_t * end = at + bytes;
    if (!CheckHeader(bytes, at))
        return false;
    out->ArrayAppend(at, LOC_HEADER_BYTES);
    at += LOC_HEADER_BYTES;
    for (;;) {
        unsigned tag;
        if (!MsChunkReadTag(MAP_STAGE_STRIP, &at, end, &tag, nullptr))
            return false;
        if (tag >= LOC_LISTS && tag != LOC_TAG_END)
            return false;
        unsigned sizePos;
        MsChunkWriteBegin(MAP_STAGE_BLOAT, tag, 0, &sizePos, out);
        if (tag == LOC_TAG_END)
            return true;
        if (end - at < 2)
            return false;
        const uint16_t count = Read<uint16_t>(at);
        out->ArrayAppend(at, 2);
        at += 2;
        for (unsigned i = 0; i < count; ++i) {
            if ((unsigned)(end - at) < LOC_STRIP_ENTRY_BYTES)
                return false;
            const LocEntry entry = { Read<float>(at), Read<float>(at + 4), at[8] * LOC_ANGLE_SCALE, Read<uint16_t>(at + 9) * LOC_VALUE_SCALE };
            out->ArrayAppend(reinterpret_cast<const uint8_t *>(&entry), sizeof(entry));
            at += LOC_STRIP_ENTRY_BYTES;
        }
        MsChunkWriteEnd(MAP_STAGE_BLOAT, sizePos, out);
    }
}

MapLocations * LocDataImport (unsigned bytes, const void * data) {
    MapLocations * locations = LocCreate();
    const uint8_t * at = static_cast<const uint8_t *>(data);
    const uint8_t * end = at + bytes;
    bool ok = data && CheckHeader(bytes, at);
    if (ok)
        at += LOC_HEADER_BYTES;
    while (ok) {
        unsigned tag;
        unsigned size = 0;
        if (!MsChunkReadTag(MAP_STAGE_BLOAT, &at, end, &tag, &size) || (tag >= LOC_LISTS && tag != LOC_TAG_END)) {
            ok = false;
            break;
        }
        if (tag == LOC_TAG_END)
            break;
        if (end - at < 2) {
            ok = false;
            break;
        }
        const unsigned count = Read<uint16_t>(at);
        at += 2;
        if ((unsigned)(end - at) / sizeof(LocEntry) < count) {
            ok = false;
            break;
        }
        TArray<LocEntry> & list = locations->lists[tag];
        if (list.Count() + count > LOC_LIST_MAX) {
            LogMsg(2, "Locations: more than %u entries in list %u", LOC_LIST_MAX, tag);
            ok = false;
            break;
        }
        list.ArrayGrow(list.Count() + count, list.Count());
        for (unsigned i = 0; i < count; ++i)
            list.ArrayAdd(Read<LocEntry>(at + i * sizeof(LocEntry)));
        at += count * sizeof(LocEntry);
        list.ArraySetAlloc(list.Count(), list.Count());
    }
    if (!ok) {
        LocDestroy(locations);
        return nullptr;
    }
    return locations;
}
