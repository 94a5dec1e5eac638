// A pool of reference-counted names: each distinct name (compared without
// case) is held once, so the names a pool hands out compare by pointer.
// Counts change with locked increments; the table itself belongs to the
// game's thread.
#pragma once

#include "base/rtl/hash.h"

#include <atomic>

struct MapNamePoolEntry {
    wchar_t * text;
    std::atomic<long> count;
    THashLink<MapNamePoolEntry> link;

    const wchar_t * GetKey () const { return text; }
};

struct MapNamePool {
    THash<MapNamePoolEntry> names;

    MapNamePool();
};

// The pooled copy of name (null for null), counted once more.
const wchar_t * MapNamePoolAcquire (MapNamePool * pool, const wchar_t name[]);
// Counts a pooled name once less, freeing it at zero; null does nothing. A
// name the pool does not hold is the caller's mistake.
void MapNamePoolRelease (MapNamePool * pool, const wchar_t name[]);
// The references to a name; 0 for one not in the pool.
unsigned MapNamePoolCount (const MapNamePool * pool, const wchar_t name[]);
// Distinct names held.
unsigned MapNamePoolSize (const MapNamePool * pool);
