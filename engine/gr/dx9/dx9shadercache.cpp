// The shader cache: the one place where the back end makes Direct3D
// shaders. Binaries of compiled material programs are registered once by
// content under a small reused id; pixel shaders are made from them on
// first use; vertex shaders are found by key, made from a registered
// binary or generated, and a generated key that Direct3D refuses is
// simplified until it is accepted.
#include "engine/gr/dx9/dx9shadercache.h"

#include "base/rtl/err.h"
#include "base/rtl/hash.h"
#include "base/rtl/log.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// Binary records and shader entries point at each other, so one of them has to be declared early.
struct DxVertexShaderEntry;

// One distinct binary, however often it was registered. It is found by id through the id table and
// by content through the pixel or vertex table, and both must be updated when it goes.
struct DxShaderData {
    volatile LONG refCount = 0;
    std::vector<uint8_t> data; // the binary, header included
    uint32_t id = 0;
    bool isPixelShader = false;
    uint32_t hash = 0;
    // Pixel binaries.
    DxConstMap constMap;
    // Kept apart from the map because an empty map is also a finished result, for a binary without
    // constants.
    bool constMapBuilt = false;
    IDirect3DPixelShader9 * pixelShader = nullptr;
    // Vertex binaries: the entries made from it.
    std::vector<DxVertexShaderEntry *> entries;

    // The offsets in the header are relative to their own fields, so they hold in this copy as
    // they did in the source. The pointer stays good as long as the vector is not changed.
    const DxShaderBinary * Binary () const { return reinterpret_cast<const DxShaderBinary *>(data.data()); }
    ~DxShaderData() {
        // The count has to be zero first; destroying the cache therefore clears it by hand.
        ASSERT(!refCount);
        if (pixelShader)
            pixelShader->Release();
    }
};

struct DxVertexShaderKey {
    uint32_t flags;
    uint32_t fvf;
    uint32_t vertexShaderId;
    uint32_t texGenCount;
    uint32_t texGen[8];
};

// Owned by the vertex shader table of the cache. The data pointer is null for generated shaders;
// otherwise the record also lists this entry, so that both go together.
struct DxVertexShaderEntry {
    DxVertexShaderKey key;
    uint32_t hash;
    DxConstMap constMap;
    IDirect3DVertexShader9 * shader = nullptr;
    DxShaderData * data = nullptr;
    ~DxVertexShaderEntry() {
        if (shader)
            shader->Release();
    }
};

// Counts from the address of the field, so the header must sit inside its full binary; a header
// copied out on its own would lead elsewhere.
const uint32_t * Tokens (const DxShaderBinary * b) {
    return reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(&b->tokenOffset) + b->tokenOffset);
}
const uint32_t * Registers (const DxShaderBinary * b) {
    return reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(&b->registerOffset) + b->registerOffset);
}
// Takes two relative steps: nameOffset leads to a table of offsets, and each of those counts from
// its own place. Entry 2 lies 8 bytes into the table, so a value of 40 leads to byte 48 from the
// table's start.
const char * Name (const DxShaderBinary * b, unsigned i) {
    const auto * offsets = reinterpret_cast<const uint8_t *>(&b->nameOffset) + b->nameOffset;
    int32_t rel;
    memcpy(&rel, offsets + 4 * i, 4);
    return reinterpret_cast<const char *>(offsets + 4 * i + rel);
}

// Hashes content only, leaving out sizes and offsets, so the same shader in another layout gets
// the same hash. Whatever the comparison below ignores must stay out of here too, or equal
// binaries would miss each other.
uint32_t IDxShaderDataHash (const DxShaderBinary * b) {
    std::vector<uint8_t> bytes;
    const auto * t = reinterpret_cast<const uint8_t *>(Tokens(b));
    bytes.insert(bytes.end(), t, t + 4 * size_t(b->tokenCount));
    if (b->constantCount) {
        const auto * r = reinterpret_cast<const uint8_t *>(Registers(b));
        bytes.insert(bytes.end(), r, r + 4 * size_t(b->constantCount));
        for (unsigned i = 0; i < b->constantCount; ++i) {
            const char * name = Name(b, i);
            // The closing zero is included so that the names "ab", "c" and "a", "bc" give
            // different bytes.
            bytes.insert(bytes.end(), name, name + strlen(name) + 1);
        }
    }
    return HashData(bytes.data(), unsigned(bytes.size()));
}

bool IDxShaderDataEqual (const DxShaderBinary * a, const DxShaderBinary * b) {
    if (a->tokenCount != b->tokenCount || memcmp(Tokens(a), Tokens(b), 4 * size_t(a->tokenCount)))
        return false;
    if (a->constantCount != b->constantCount)
        return false;
    // Without constants the register and name offsets are not followed, because the binary check
    // does not verify them in that case.
    if (!a->constantCount)
        return true;
    if (memcmp(Registers(a), Registers(b), 4 * size_t(a->constantCount)))
        return false;
    for (unsigned i = 0; i < a->constantCount; ++i) {
        if (strcmp(Name(a, i), Name(b, i)))
            return false;
    }
    return true;
}

// The hash is a plain XOR and different keys can share it, so every field is compared. Only the
// coordinate words in use take part.
bool SameKey (const DxVertexShaderKey & a, const DxVertexShaderKey & b) {
    if (a.flags != b.flags || a.fvf != b.fvf || a.vertexShaderId != b.vertexShaderId || a.texGenCount != b.texGenCount)
        return false;
    return !memcmp(a.texGen, b.texGen, 4 * a.texGenCount);
}

} // namespace

// The hash tables own the entries and records, while m_shaderData only maps ids to records and has
// null holes for freed ids. The token vector is a work buffer for generated shaders, reused by
// each one.
struct DxShaderCache {
    std::vector<uint32_t> tokens;
    IDirect3DDevice9 * device;
    std::unordered_multimap<uint32_t, DxVertexShaderEntry *> vertexShaders;
    std::vector<DxShaderData *> m_shaderData;
    std::vector<uint32_t> freeIds;
    std::unordered_multimap<uint32_t, DxShaderData *> pixelData;
    std::unordered_multimap<uint32_t, DxShaderData *> vertexData;
};

namespace {

void IDxShaderCacheBuildConstMap (const DxShaderData * record, DxConstMap * map) {
    const DxShaderBinary * b = record->Binary();
    const uint32_t * regs = b->constantCount ? Registers(b) : nullptr;
    size_t start = map->size();
    for (unsigned i = 0; i < b->constantCount; ++i) {
        const char * name = Name(b, i);
        uint32_t id = IDxShaderFindConstant(name);
        // A name that is not built in goes to the material constant registry along with its number
        // of registers. Its index is moved past the built-in ids, so registry index 0 becomes
        // DX_CONST_BUILTIN_COUNT and the two ranges never meet.
        if (id == DX_CONST_BUILTIN_COUNT)
            id = DX_CONST_BUILTIN_COUNT + IDxCore().IGrMaterialConstantRegister(name, regs[i] >> 16);
        map->push_back(id);
        map->push_back(regs[i]);
    }
    struct Pair {
        uint32_t id, reg;
    };
    static_assert(sizeof(Pair) == 8);
    // Taken only after all words are added, since growing the vector may move its memory. Only the
    // pairs added here are sorted, by ascending id, and each register word moves with its id.
    auto * pairs = reinterpret_cast<Pair *>(map->data() + start);
    size_t count = (map->size() - start) / 2;
    if (count >= 2)
        std::sort(pairs, pairs + count, [] (const Pair & x, const Pair & y) { return x.id < y.id; });
}

// Several entries can share a hash, so the one to erase is found by its address. The record's own
// list still holds the pointer afterwards, and the caller has to clear it.
void DeleteEntry (DxShaderCache * cache, DxVertexShaderEntry * entry) {
    auto range = cache->vertexShaders.equal_range(entry->hash);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == entry) {
            cache->vertexShaders.erase(it);
            break;
        }
    }
    delete entry;
}

// Only unlinks the record; deleting it is left to the caller.
void RemoveData (std::unordered_multimap<uint32_t, DxShaderData *> & table, DxShaderData * record) {
    auto range = table.equal_range(record->hash);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == record) {
            table.erase(it);
            return;
        }
    }
}

// After a failure the output is null, so callers can judge by the pointer alone.
HRESULT CreateVertexShader (IDirect3DDevice9 * device, const uint32_t * tokens, IDirect3DVertexShader9 ** shader) {
    *shader = nullptr;
    HRESULT result = device->CreateVertexShader(reinterpret_cast<const DWORD *>(tokens), shader);
    if (FAILED(result) && *shader) {
        (*shader)->Release();
        *shader = nullptr;
    }
    return result;
}

} // namespace

bool IDxShaderBinaryCheck (const void * binary, uint32_t available) {
    if (!binary || available < sizeof(DxShaderBinary))
        return false;
    DxShaderBinary b;
    // Copied out because the binary may start at an address that is not aligned.
    memcpy(&b, binary, sizeof(b));
    // The size field does not count the first eight bytes. The sum is made in 64 bits, so a size
    // of 0xFFFFFFF0 cannot wrap round to a small end.
    uint64_t end = 8 + uint64_t(b.size);
    if (end > available || end < sizeof(DxShaderBinary) || !b.tokenCount)
        return false;
    // Works with signed 64-bit positions: an offset of -0x1000 from a field near the start gives a
    // negative position and is refused. The end may equal the binary's end but not pass it.
    auto inside = [end] (uint64_t field, int32_t rel, uint64_t bytes) -> bool {
        int64_t at = int64_t(field) + rel;
        return at >= 0 && uint64_t(at) + bytes <= end;
    };
    const auto * base = static_cast<const uint8_t *>(binary);
    if (!inside(offsetof(DxShaderBinary, tokenOffset), b.tokenOffset, 4 * uint64_t(b.tokenCount)))
        return false;
    const uint8_t * tokens = base + offsetof(DxShaderBinary, tokenOffset) + b.tokenOffset;
    uint32_t version, last;
    memcpy(&version, tokens, 4);
    // Reading the last token relies on the count being at least 1, which was checked with the
    // size.
    memcpy(&last, tokens + 4 * (uint64_t(b.tokenCount) - 1), 4);
    // Direct3D reads the tokens up to the end token without a length.
    if ((version >> 16 != 0xFFFF && version >> 16 != 0xFFFE) || last != 0x0000FFFF || b.tokenCount < 2)
        return false;
    if (!b.constantCount)
        return true;
    if (!inside(offsetof(DxShaderBinary, registerOffset), b.registerOffset, 4 * uint64_t(b.constantCount)))
        return false;
    if (!inside(offsetof(DxShaderBinary, nameOffset), b.nameOffset, 4 * uint64_t(b.constantCount)))
        return false;
    const uint8_t * regs = base + offsetof(DxShaderBinary, registerOffset) + b.registerOffset;
    uint64_t names = offsetof(DxShaderBinary, nameOffset) + b.nameOffset;
    for (uint32_t i = 0; i < b.constantCount; ++i) {
        uint32_t reg;
        memcpy(&reg, regs + 4 * i, 4);
        // The high half is the number of registers, and a constant that occupies none is refused.
        if (!(reg >> 16))
            return false;
        int32_t rel;
        memcpy(&rel, base + names + 4 * i, 4);
        int64_t at = int64_t(names + 4 * i) + rel;
        if (at < 0 || uint64_t(at) >= end)
            return false;
        // A name must end inside the binary, because the hash and comparison functions later scan
        // it with strlen and strcmp and have no limit.
        if (!memchr(base + at, 0, size_t(end - uint64_t(at))))
            return false;
    }
    return true;
}

DxShaderCache * IDxShaderCacheCreate (IDirect3DDevice9 * device) {
    auto * cache = new DxShaderCache;
    cache->device = device;
    return cache;
}

void IDxShaderCacheDestroy (DxShaderCache * cache) {
    if (!cache)
        return;
    // Entries are deleted straight from the table; DeleteEntry would erase from it in the middle
    // of this loop.
    for (auto & kv : cache->vertexShaders)
        delete kv.second;
    cache->vertexShaders.clear();
    for (auto * table : { &cache->pixelData, &cache->vertexData }) {
        for (auto & kv : *table) {
            // References still held are dropped by force, since the destructor asserts a zero
            // count. The entry lists hold dangling pointers by now and are only cleared.
            kv.second->refCount = 0;
            kv.second->entries.clear();
            delete kv.second;
        }
    }
    delete cache;
}

// Equal content gives the same id: registering a binary twice returns one id with a count of 2,
// and each call needs its own release. The offsets are followed without checks, so the binary must
// have passed IDxShaderBinaryCheck.
uint32_t IDxShaderCacheRegister (DxShaderCache * cache, const DxShaderBinary * binary) {
    ASSERT(binary && binary->tokenCount);
    bool pixel = Tokens(binary)[0] >> 16 == 0xFFFF;
    uint32_t hash = IDxShaderDataHash(binary);
    auto & table = pixel ? cache->pixelData : cache->vertexData;
    DxShaderData * record = nullptr;
    auto range = table.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        if (IDxShaderDataEqual(it->second->Binary(), binary)) {
            record = it->second;
            break;
        }
    }
    if (!record) {
        record = new DxShaderData;
        record->isPixelShader = pixel;
        record->hash = hash;
        const auto * bytes = reinterpret_cast<const uint8_t *>(binary);
        // The whole binary is copied, including the eight bytes its size leaves out, so the
        // caller's memory is not needed afterwards.
        record->data.assign(bytes, bytes + 8 + size_t(binary->size));
        // The id freed last is used again first. With ids 0, 1 and 2 given out and 1 released, the
        // next new binary gets 1; with none free, it gets the size of the table.
        if (!cache->freeIds.empty()) {
            record->id = cache->freeIds.back();
            cache->freeIds.pop_back();
        } else {
            record->id = uint32_t(cache->m_shaderData.size());
        }
        if (cache->m_shaderData.size() < record->id + 1)
            cache->m_shaderData.resize(record->id + 1, nullptr);
        cache->m_shaderData[record->id] = record;
        table.emplace(hash, record);
    }
    InterlockedIncrement(&record->refCount);
    return record->id;
}

void IDxShaderCacheRelease (DxShaderCache * cache, uint32_t id) {
    DxShaderData * ptr = id < cache->m_shaderData.size() ? cache->m_shaderData[id] : nullptr;
    ASSERT(ptr);
    // The last reference is going. The id is freed and every vertex shader made from the binary is
    // deleted, because a later binary may get the same id and would otherwise find the old shader
    // by its key.
    if (ptr->refCount == 1) {
        cache->m_shaderData[id] = nullptr;
        cache->freeIds.push_back(id);
        for (DxVertexShaderEntry * entry : ptr->entries)
            DeleteEntry(cache, entry);
        ptr->entries.clear();
    }
    // InterlockedDecrement returns the new count, so adding 1 gives the count before the call.
    LONG prevCount = InterlockedDecrement(&ptr->refCount) + 1;
    ASSERT(prevCount);
    if (prevCount == 1) {
        // The record is unlinked before it is deleted, since its hash is needed to find it in the
        // table.
        RemoveData(ptr->isPixelShader ? cache->pixelData : cache->vertexData, ptr);
        delete ptr;
    }
}

// An id that is out of range or already released counts as having no references.
int32_t IDxShaderCacheGetRefCount (const DxShaderCache * cache, uint32_t id) {
    return id < cache->m_shaderData.size() && cache->m_shaderData[id] ? cache->m_shaderData[id]->refCount : 0;
}

bool IDxShaderCacheIsPixelShader (const DxShaderCache * cache, uint32_t id) {
    return id < cache->m_shaderData.size() && cache->m_shaderData[id] && cache->m_shaderData[id]->isPixelShader;
}

// The returned shader belongs to the cache and carries no extra reference for the caller. It is
// null when Direct3D refuses the binary, yet the map is still filled in.
IDirect3DPixelShader9 * IDxShaderCacheGetPixelShader (DxShaderCache * cache, uint32_t pixelShaderId, const DxConstMap ** map) {
    ASSERT(pixelShaderId < cache->m_shaderData.size());
    DxShaderData * ptr = cache->m_shaderData[pixelShaderId];
    ASSERT(ptr && ptr->id == pixelShaderId);
    ASSERT(ptr->isPixelShader);
    if (!ptr->pixelShader) {
        HRESULT result = cache->device->CreatePixelShader(reinterpret_cast<const DWORD *>(Tokens(ptr->Binary())), &ptr->pixelShader);
        if (FAILED(result)) {
            if (ptr->pixelShader)
                ptr->pixelShader->Release();
            ptr->pixelShader = nullptr;
        }
        // The map depends only on the binary: it is built once, also when
        // Direct3D refused the shader and the next request tries again.
        if (!ptr->constMapBuilt) {
            IDxShaderCacheBuildConstMap(ptr, &ptr->constMap);
            ptr->constMapBuilt = true;
        }
    }
    *map = &ptr->constMap;
    return ptr->pixelShader;
}

IDirect3DVertexShader9 * IDxShaderCacheGetVertexShader (DxShaderCache * cache, const DxConstMap ** map, uint32_t vertexShaderId, uint32_t flags, uint32_t fvf, unsigned texGenCount, const uint32_t texGen[], unsigned boneCount) {
    DxVertexShaderKey key{};
    // A shader made from a binary depends on nothing but its id, so the other key fields stay zero
    // and all draws share one entry. Generated shaders use the full key.
    if (vertexShaderId == 0xFFFFFFFF) {
        ASSERT(texGenCount < arrsize(key.texGen));
        key.flags = flags;
        key.fvf = fvf;
        key.texGenCount = texGenCount;
        if (texGenCount)
            memcpy(key.texGen, texGen, 4 * texGenCount);
    }
    key.vertexShaderId = vertexShaderId;
    uint32_t hash = key.flags ^ key.fvf ^ key.vertexShaderId;
    for (unsigned i = 0; i < key.texGenCount; ++i)
        hash ^= key.texGen[i];

    auto range = cache->vertexShaders.equal_range(hash);
    // A hit can carry a null shader. Refused vertex shaders are remembered this way and not tried
    // again, unlike pixel shaders.
    for (auto it = range.first; it != range.second; ++it) {
        if (SameKey(it->second->key, key)) {
            *map = &it->second->constMap;
            return it->second->shader;
        }
    }

    auto * entry = new DxVertexShaderEntry;
    entry->key = key;
    entry->hash = hash;
    cache->vertexShaders.emplace(hash, entry);

    if (vertexShaderId != 0xFFFFFFFF) {
        DxShaderData * data = vertexShaderId < cache->m_shaderData.size() ? cache->m_shaderData[vertexShaderId] : nullptr;
        ASSERT(data);
        ASSERT(!data->isPixelShader);
        ASSERT(data->id == vertexShaderId);
        // Lets the release of the binary find and delete this entry.
        data->entries.push_back(entry);
        entry->data = data;
        IDxShaderCacheBuildConstMap(data, &entry->constMap);
        HRESULT result = CreateVertexShader(cache->device, Tokens(data->Binary()), &entry->shader);
        if (FAILED(result))
            LogMsg(2, "Vertex shader binary %u refused (0x%x); its draws are skipped.", vertexShaderId, (unsigned)result);
    } else {
        // Only this copy of the flags is simplified. The entry keeps the original key, so the next
        // request finds the simpler shader at once and does not repeat the failed attempts.
        uint32_t working = flags;
        for (;;) {
            // A failed attempt may leave tokens and constants behind, so both are emptied before
            // each new one.
            cache->tokens.clear();
            entry->constMap.clear();
            bool placed = IDxShaderGenerate(&cache->tokens, &entry->constMap, working, fvf, texGenCount, texGen, boneCount);
            if (placed && SUCCEEDED(CreateVertexShader(cache->device, cache->tokens.data(), &entry->shader)))
                break;
            LogMsg(2, "Failed to create vertex shader, reducing complexity.\n");
            // Complexity goes down one step at a time: first point lights in steps of 0x8, then
            // directional lights in steps of 0x1. Haze is touched only when no lights are left.
            if (working & DX_VSKEY_POINT_LIGHTS) {
                working -= 0x8;
            } else if (working & DX_VSKEY_DIR_LIGHTS) {
                working -= 0x1;
            } else if (((working & DX_VSKEY_HAZE_MASK) >> DX_VSKEY_HAZE_SHIFT) == DX_HAZE_NONE) {
                LogMsg(2, "Vertex shader refused for key %08x %08x; its draws are skipped.", flags, fvf);
                // Nothing is left to simplify. The map is emptied to match the null shader, and
                // the log names the original flags rather than the reduced ones.
                entry->constMap.clear();
                break;
            } else {
                working = (working & ~0x7Fu) | 0x80;
            }
        }
    }
    *map = &entry->constMap;
    return entry->shader;
}

// Returns the tokens of the latest generation attempt; shaders made from binaries leave them
// alone. The reference sees new content when the next shader is generated.
const std::vector<uint32_t> & IDxShaderCacheGetTokens (const DxShaderCache * cache) {
    return cache->tokens;
}

DxShaderCache * IDxShaderCacheOf (DxContext * context) {
    // Made on first use, so the context needs its device by then.
    if (!context->shaderCache)
        context->shaderCache = IDxShaderCacheCreate(context->device);
    return context->shaderCache;
}
