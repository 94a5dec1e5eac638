// Map locations: two lists of placed points with a facing angle and a
// value, from the map's "Locations" chunk.
#pragma once

#include "base/rtl/array.h"

#include <cstdint>

constexpr uint32_t LOC_CHUNK_SIGNATURE = 0x090923F8;
constexpr uint32_t LOC_CHUNK_VERSION = 0;
constexpr unsigned LOC_LISTS = 2;
constexpr unsigned LOC_TAG_END = 255;
// Entries of one list at most; a chunk with more is corrupt.
constexpr unsigned LOC_LIST_MAX = 65535;

struct LocEntry {
    float x;
    float y;
    float angle; // radians
    float value;
};
static_assert(sizeof(LocEntry) == 16);

struct MapLocations {
    TArray<LocEntry> lists[LOC_LISTS] = { TArray<LocEntry>(16), TArray<LocEntry>(16) };
};

[[nodiscard]] MapLocations * LocCreate ();
// The bloated chunk; null for a corrupt one.
[[nodiscard]] MapLocations * LocDataImport (unsigned bytes, const void * data);
void LocDestroy (MapLocations * locations);
// Appends the bloated form of a stripped chunk; false for a corrupt one.
[[nodiscard]] bool LocDataBloat (unsigned bytes, const void * data, TArray<uint8_t> * out);
