// Id caches: compact sets of nonzero 32-bit ids by open addressing. An
// id's first slot is id & mask; collisions probe the next slot, wrapping.
#pragma once

#include "base/rtl/array.h"

#include <cstdint>

struct IdCache {
    uint32_t count = 0; // ids held
    uint32_t mask = 0; // slot count - 1
    TArray<uint32_t> slots; // 0 marks an empty slot
};

// For an empty cache: room for n ids (the smallest power of two of slots
// not below 2n), all empty.
void IdCacheInit (IdCache * cache, unsigned n);
// True when id was added, false when it was held already (or is 0). The
// caller adds 1 to count for each true result. A full table is asserted.
bool IdCacheAdd (IdCache * cache, uint32_t id);
// Adds n ids and counts them, rebuilding the cache larger first when they
// would fill more than two thirds of it.
void IdCacheAddArray (IdCache * cache, unsigned n, const uint32_t ids[]);
bool IdCacheContains (const IdCache & cache, uint32_t id);
// Empties every slot; the slot count stays.
void IdCacheClear (IdCache * cache);
