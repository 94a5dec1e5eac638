// The cache of the composite parts' textures and of the monster classes'
// shifted skins.
#include "zq/composite/cpslocal.h"

#include "engine/gr/grimage.h"
#include "engine/gr/grtex.h"
#include "engine/gr/grtex2d.h"

#include "base/rtl/log.h"

namespace {

// Shares one loaded texture among the composite parts that use the same file, and one shifted skin
// among monsters of a class. A request looks in the hash table first; on a miss it loads the file,
// or scales the half-size file up when the full one is absent and a placeholder will do, and
// stores the result. The table owns one handle per entry, and callers get duplicates that they
// close themselves. An entry marked pending holds a placeholder and gives way to the full file
// once that is present.
struct CacheEntry {
    uint32_t key;
    uint32_t pending;
    HGrTexture texture;
    THashLink<CacheEntry> link;

    uint32_t GetKey () const { return key; }
};

struct Caches {
    THash<CacheEntry> textures{ LinkOffsetOf(&CacheEntry::link), 8 };
    THash<CacheEntry> skins{ LinkOffsetOf(&CacheEntry::link), 8 };
    ~Caches() {
        Empty(&textures);
        Empty(&skins);
    }
    static void Empty (THash<CacheEntry> * table) {
        // The head is read anew on each pass because the entry just seen is deleted; it is
        // unlinked first since its link lives inside it.
        while (CacheEntry * entry = table->HashHead()) {
            table->HashRemove(entry);
            HandleClose(entry->texture);
            delete entry;
        }
    }
};

Caches & C () {
    static Caches s_caches;
    return s_caches;
}

void Add (THash<CacheEntry> * table, uint32_t key, bool pending, HGrTexture texture) {
    // The entry takes over the handle passed in; Remove or Empty closes it later.
    CacheEntry * entry = new CacheEntry{ key, pending ? 1u : 0u, texture, {} };
    table->HashAdd(entry, HashKeyDword(key));
}

void Remove (THash<CacheEntry> * table, CacheEntry * entry) {
    table->HashRemove(entry);
    HandleClose(entry->texture);
    delete entry;
}

// A double-size copy of the half-size file, its top level scaled up and
// its levels below; null when the file cannot be decoded.
HGrTexture MakePlaceholder (FileId halfFile) {
    void ** bits = nullptr;
    uint32_t format = 0;
    GrDims dims = {};
    unsigned levels = 0;
    const CompositePath path(halfFile);
    if (!GrImageLoadFile(path.text, &bits, nullptr, &format, &dims, &levels) || !bits)
        return nullptr;
    const GrDims big = { dims.x * 2, dims.y * 2 };
    // One level more than the file has: a 64x64 half file with 7 levels becomes 128x128 with 8,
    // where level 0 is scaled up and the file's own levels fill index 1 onward.
    void ** out = GrImageAlloc(format, big, levels + 1, nullptr);
    HGrTexture texture = nullptr;
    if (out) {
        GrImageScale(out, nullptr, format, big, bits, nullptr, format, dims, 1.0f);
        GrImageBlt(out + 1, nullptr, format, bits, nullptr, format, dims, levels, 0);
        texture = GrTextureCreate({ out, format, big, levels + 1, GR_TEXTURE_ENABLE_MODIFICATION });
        GrImageFree(out);
    }
    GrImageFree(bits);
    return texture;
}

} // namespace

bool CompositeFileIsPresent (FileId fileId) {
    if (!fileId)
        return false;
    const CompositePath path(fileId);
    return ArchiveHasPath(nullptr, path.text) != 0;
}

HGrTexture CompositeCacheGetTexture (uint32_t fileId, unsigned flags, bool * pending) {
    THash<CacheEntry> & table = C().textures;
    // Bit 31 keeps the two sizes of one file apart: file 0x64 is stored under 0x64 at full size
    // and under 0x80000064 at half size.
    const uint32_t key = (flags & COMPOSITE_CACHE_HALF) ? fileId | COMPOSITE_CACHE_KEY_HALF : fileId;
    // The half-size file has the next id, so id 500 reads file 501; with both flags set, file 500
    // itself is read and its top level dropped instead.
    const FileId file = (flags & 3) == COMPOSITE_CACHE_HALF ? fileId + 1 : fileId;
    const bool present = CompositeFileIsPresent(file);
    if (CacheEntry * entry = table.HashFind(key)) {
        // A placeholder is replaced only by a full-size request made once the full file is
        // present; otherwise the stored entry is handed out again.
        if (!(entry->pending && !(flags & COMPOSITE_CACHE_HALF) && present)) {
            *pending = entry->pending != 0;
            return HandleDuplicateAs(entry->texture);
        }
        Remove(&table, entry);
    }
    const CompositePath path(file);
    HGrTexture texture = nullptr;
    bool placeholder = false;
    if ((flags & 3) == 3) {
        texture = GrTextureCreateFromFile(path.text, GR_TEXTURE_ENABLE_MODIFICATION);
        GrTextureRemoveLevel(texture, false);
    } else {
        if ((flags & 3) == COMPOSITE_CACHE_PLACEHOLDER && !present) {
            texture = MakePlaceholder(fileId + 1);
            placeholder = texture != nullptr;
        }
        if (!texture) {
            if (!present)
                LogMsg(2, "Composite texture file %u missing.", file);
            texture = GrTextureCreateFromFile(path.text, GR_TEXTURE_ENABLE_MODIFICATION);
        }
    }
    Add(&table, key, placeholder, texture);
    *pending = placeholder;
    return HandleDuplicateAs(texture);
}

HGrTexture CompositeSkinCacheGet (uint32_t classId) {
    CacheEntry * entry = C().skins.HashFind(classId);
    return entry ? HandleDuplicateAs(entry->texture) : nullptr;
}

void CompositeSkinCacheAdd (uint32_t classId, HGrTexture texture) {
    if (C().skins.HashFind(classId))
        return;
    // The first skin added for a class stays, and the caller keeps its own handle because the
    // cache stores a duplicate.
    Add(&C().skins, classId, false, HandleDuplicateAs(texture));
}

void CompositeCacheFlush () {
    Caches::Empty(&C().textures);
    Caches::Empty(&C().skins);
}

unsigned CompositeCacheGetCount () {
    unsigned n = 0;
    for (CacheEntry * e = C().textures.HashHead(); e; e = C().textures.HashNext(e))
        ++n;
    return n;
}

unsigned CompositeSkinCacheGetCount () {
    unsigned n = 0;
    for (CacheEntry * e = C().skins.HashHead(); e; e = C().skins.HashNext(e))
        ++n;
    return n;
}
