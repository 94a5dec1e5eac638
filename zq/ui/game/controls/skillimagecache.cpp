// The icon texture cache: one counted texture per icon file, kept in use
// order so that the least recently drawn unheld icons go first.
#include "zq/ui/game/controls/skillctl.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/hash.h"
#include "base/rtl/mem.h"
#include "engine/gr/grtex2d.h"

#include <new>

namespace {

constexpr uint32_t CACHE_TEXTURE_FLAGS = 0x30;
constexpr unsigned CACHE_SLOTS = 8;

// Owns one handle to its texture, closed in FreeRecord. A null m_texture marks a file that gave
// none; such a record still counts and can still be held.
struct TextureRecord {
    FileId m_fileId;
    THashLink<TextureRecord> m_link;
    HGrTexture m_texture;
    unsigned m_references;
    FileId GetKey () const { return m_fileId; }
};

} // namespace

struct SkillImageTextureCache {
    // The table reaches a record's link by its byte offset. Its full list doubles as the use order
    // that Trim and Order walk from the head.
    THash<TextureRecord> m_textureTable{ (uint32_t)offsetof(TextureRecord, m_link), CACHE_SLOTS };
    unsigned m_textureCount = 0;
    SkillImageFormatOverride * m_override = nullptr;
};

namespace {

// Unlinks the record while its key and link are still alive, then closes the texture, ends the
// object and returns its memory. Handles duplicated for callers are theirs and stay open.
void FreeRecord (SkillImageTextureCache * cache, TextureRecord * record) {
    cache->m_textureTable.HashRemove(record);
    if (record->m_texture)
        HandleClose(record->m_texture);
    record->~TextureRecord();
    FREE(record);
    --cache->m_textureCount;
}

// Files a record even when the load fails, so a bad file id is not read again while its record
// lasts. A new record has no references until Acquire adds one.
TextureRecord * FindOrLoad (SkillImageTextureCache * cache, FileId fileId) {
    if (TextureRecord * found = cache->m_textureTable.HashFind(fileId))
        return found;
    TextureRecord * record = new (ALLOC(sizeof(TextureRecord))) TextureRecord{ fileId, {}, nullptr, 0 };
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdStreamPath(fileId, 0, path);
    record->m_texture = GrTextureCreateFromFile(path, CACHE_TEXTURE_FLAGS);
    // The override affects new loads alone, not records already in the table. Should the copy not
    // be made, the file's own texture stays.
    if (const SkillImageFormatOverride * o = cache->m_override; o && record->m_texture) {
        HGrTexture copy = GrTextureCreateModifiable(o->format, { o->width, o->height }, 0, CACHE_TEXTURE_FLAGS);
        if (copy) {
            GrTextureCopy(copy, { 0, 0 }, record->m_texture, 0);
            HandleClose(record->m_texture);
            record->m_texture = copy;
        }
    }
    cache->m_textureTable.HashAdd(record, HashKeyDword(fileId));
    ++cache->m_textureCount;
    return record;
}

void MoveToTail (SkillImageTextureCache * cache, TextureRecord * record) {
    cache->m_textureTable.m_fullList.ListLinkTail(record);
}

// The caller gets a handle of its own to close, or null where the record has no texture.
void Hand (TextureRecord * record, HGrTexture * texture) {
    *texture = record->m_texture ? HandleDuplicateAs(record->m_texture) : nullptr;
}

} // namespace

SkillImageTextureCache * SkillImageTextureCacheCreate () {
    return new (ALLOC(sizeof(SkillImageTextureCache))) SkillImageTextureCache;
}

void SkillImageTextureCacheDestroy (SkillImageTextureCache * cache) {
    ASSERT(cache);
    // FreeRecord unlinks the head, so asking for the head again empties the list. Each Acquire
    // must have had its Release by now.
    while (TextureRecord * record = cache->m_textureTable.m_fullList.Head()) {
        ASSERT(!record->m_references);
        FreeRecord(cache, record);
    }
    ASSERT(!cache->m_textureCount);
    if (cache->m_override)
        FREE(cache->m_override);
    cache->~SkillImageTextureCache();
    FREE(cache);
}

// With a null texture this takes a reference without counting as a use: the record keeps its place
// in the order.
void SkillImageTextureCacheAcquire (SkillImageTextureCache * cache, FileId fileId, HGrTexture * texture) {
    TextureRecord * record = FindOrLoad(cache, fileId);
    ++record->m_references;
    if (texture) {
        Hand(record, texture);
        MoveToTail(cache, record);
    }
}

void SkillImageTextureCacheGet (SkillImageTextureCache * cache, FileId fileId, HGrTexture * texture) {
    ASSERT(texture);
    TextureRecord * record = cache->m_textureTable.HashFind(fileId);
    ASSERT(record);
    ASSERT(record->m_references);
    Hand(record, texture);
    MoveToTail(cache, record);
}

// Drops the count and keeps the record; freeing is left to Trim and Destroy, so an icon shown
// again before then needs no load.
void SkillImageTextureCacheRelease (SkillImageTextureCache * cache, FileId fileId) {
    TextureRecord * record = cache->m_textureTable.HashFind(fileId);
    ASSERT(record);
    ASSERT(record->m_references);
    --record->m_references;
}

void SkillImageTextureCachePrefetch (SkillImageTextureCache * cache, FileId fileId) {
    (void)FindOrLoad(cache, fileId);
}

void SkillImageTextureCacheSetFormatOverride (SkillImageTextureCache * cache, const SkillImageFormatOverride * format) {
    if (!format) {
        if (cache->m_override)
            FREE(cache->m_override);
        cache->m_override = nullptr;
        return;
    }
    if (!cache->m_override)
        cache->m_override = static_cast<SkillImageFormatOverride *>(ALLOC(sizeof(SkillImageFormatOverride)));
    *cache->m_override = *format;
}

// Held records are passed over, so the count can stay above the maximum. With A held, B to E
// unheld and a maximum of 3, B and C go and A, D and E stay.
void SkillImageTextureCacheTrim (SkillImageTextureCache * cache, unsigned maximum) {
    TextureRecord * record = cache->m_textureTable.m_fullList.Head();
    while (record && cache->m_textureCount > maximum) {
        // Read before FreeRecord can take the link away.
        TextureRecord * next = cache->m_textureTable.m_fullList.ListNext(record);
        if (!record->m_references)
            FreeRecord(cache, record);
        record = next;
    }
}

unsigned SkillImageTextureCacheCount (const SkillImageTextureCache * cache) {
    return cache->m_textureCount;
}

bool SkillImageTextureCacheFind (const SkillImageTextureCache * cache, FileId fileId, unsigned * holders) {
    const TextureRecord * record = cache->m_textureTable.HashFind(fileId);
    if (holders)
        *holders = record ? record->m_references : 0;
    return record != nullptr;
}

// Returns the full number of records even when ids has room for fewer: with 5 records and a count
// of 3, three ids are written and 5 comes back.
unsigned SkillImageTextureCacheOrder (const SkillImageTextureCache * cache, unsigned count, FileId ids[]) {
    unsigned n = 0;
    for (const TextureRecord * r = cache->m_textureTable.m_fullList.Head(); r; r = cache->m_textureTable.m_fullList.ListNext(r), ++n) {
        if (n < count)
            ids[n] = r->m_fileId;
    }
    return n;
}
