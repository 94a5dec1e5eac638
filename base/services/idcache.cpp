#include "base/services/idcache.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"

static unsigned SlotsFor (unsigned n) {
    unsigned slots = 1;
    while (slots < 2 * n)
        slots *= 2;
    return slots;
}

static void SetSlots (IdCache * cache, unsigned slots) {
    cache->slots.ArraySetCount(slots);
    MemZero(cache->slots.Ptr(), cache->slots.Bytes());
    cache->mask = slots - 1;
}

void IdCacheInit (IdCache * cache, unsigned n) {
    ASSERT(!cache->count && !cache->slots.Count());
    SetSlots(cache, SlotsFor(n));
}

bool IdCacheAdd (IdCache * cache, uint32_t id) {
    ASSERT(cache->slots.Count());
    if (!id)
        return false;
    uint32_t * slots = cache->slots.Ptr();
    unsigned start = id & cache->mask;
    unsigned index = start;
    for (;;) {
        if (slots[index] == id)
            return false;
        if (!slots[index]) {
            slots[index] = id;
            return true;
        }
        index = (index + 1) & cache->mask;
        ASSERT(index != start);
    }
}

void IdCacheAddArray (IdCache * cache, unsigned n, const uint32_t ids[]) {
    if ((cache->count + n) * 3 < cache->slots.Count() * 2) {
        for (unsigned i = 0; i < n; ++i)
            cache->count += IdCacheAdd(cache, ids[i]);
        return;
    }

    TArray<uint32_t> all(64);
    for (uint32_t id : cache->slots) {
        if (id)
            all.ArrayAdd(id);
    }
    all.ArrayAppend(ids, n);
    SetSlots(cache, SlotsFor(all.Count()));
    cache->count = 0;
    for (uint32_t id : all)
        cache->count += IdCacheAdd(cache, id);
}

bool IdCacheContains (const IdCache & cache, uint32_t id) {
    if (!cache.count || !id)
        return false;
    const uint32_t * slots = cache.slots.Ptr();
    unsigned start = id & cache.mask;
    for (unsigned index = start;;) {
        if (slots[index] == id)
            return true;
        if (!slots[index])
            return false;
        index = (index + 1) & cache.mask;
        if (index == start)
            return false;
    }
}

void IdCacheClear (IdCache * cache) {
    cache->count = 0;
    MemZero(cache->slots.Ptr(), cache->slots.Bytes());
}
