/*
 * Keeps one counted copy of each name in a hash table that ignores case. The first acquire makes
 * the entry and its text, later ones only raise the count, and the release that brings the count
 * to zero frees both. Each acquire needs one release.
 */
#include "engine/map/services/namepool.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

#include <new>

namespace {
constexpr unsigned NAME_POOL_SLOTS = 8;
}

MapNamePool::MapNamePool()
    : names(LinkOffsetOf(&MapNamePoolEntry::link), NAME_POOL_SLOTS) {}

const wchar_t * MapNamePoolAcquire (MapNamePool * pool, const wchar_t name[]) {
    if (!name)
        return nullptr;
    MapNamePoolEntry * entry = pool->names.HashFindString(name);
    if (!entry) {
        entry = new (MemAlloc(sizeof(MapNamePoolEntry), MEM_FLAG_ZERO, __FILE__, __LINE__)) MapNamePoolEntry();
        entry->text = StrDup(name);
        entry->count = 0;
        // Hashed without case, so that another spelling finds this entry.
        pool->names.HashAdd(entry, StrHashI(name));
    }
    ++entry->count;
    // The spelling of the first acquire is the one handed out.
    return entry->text;
}

void MapNamePoolRelease (MapNamePool * pool, const wchar_t name[]) {
    if (!name)
        return;
    MapNamePoolEntry * entry = pool->names.HashFindString(name);
    ASSERT(entry);
    if (--entry->count)
        return;
    // Unlinked before its text is freed, since GetKey reads that text.
    pool->names.HashRemove(entry);
    MemFree(entry->text);
    entry->~MapNamePoolEntry();
    MemFree(entry);
}

unsigned MapNamePoolCount (const MapNamePool * pool, const wchar_t name[]) {
    const MapNamePoolEntry * entry = name ? pool->names.HashFindString(name) : nullptr;
    return entry ? (unsigned)entry->count : 0;
}

unsigned MapNamePoolSize (const MapNamePool * pool) {
    unsigned n = 0;
    for (MapNamePoolEntry * e = pool->names.HashHead(); e; e = pool->names.HashNext(e))
        ++n;
    return n;
}
