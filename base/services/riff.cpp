// Chunked container files: parsed from memory, chunks found by id through
// a hash, and saved back in the order the chunks were first added.
#include "base/services/riff.h"

#include "base/rtl/err.h"
#include "base/rtl/hash.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

constexpr uint32_t CHUNK_FLAG_WRITE_LOCK = 1;

namespace {

struct RiffChunk {
    uint32_t id = 0;
    uint32_t flags = 0;
    uint32_t readLock = 0;
    const uint8_t * data = nullptr;
    uint32_t bytes = 0;
    TArray<uint8_t> writeBuffer{ 256 };
    THashLink<RiffChunk> link;

    uint32_t GetKey () const { return id; }
};

class CRiff : public HandleObject {
public:
    uint32_t type = RIFF_TYPE_INVALID;
    uint32_t flags = 0;
    uint32_t bytes = sizeof(RiffHdr);
    uint8_t * data = nullptr;
    THash<RiffChunk> chunks;

    CRiff()
        : chunks(LinkOffsetOf(&RiffChunk::link), 8) {}
    ~CRiff() override {
        while (RiffChunk * chunk = chunks.HashHead()) {
            chunks.HashRemove(chunk);
            delete chunk;
        }
        if (!(flags & RIFF_CREATE_NOCOPY))
            MemFree(data);
    }

    RiffChunk * Find (uint32_t id) { return chunks.HashFind(id); }

    RiffChunk * Add (uint32_t id) {
        RiffChunk * chunk = new RiffChunk;
        chunk->id = id;
        chunks.HashAdd(chunk, HashKeyDword(id));
        return chunk;
    }
};

} // namespace

static CRiff * RiffFromHandle (HRiff riff) {
    return HandleGetAs<CRiff>(riff, HANDLE_KEY_ANY);
}

static bool CheckHeader (unsigned dataBytes, const void * data, unsigned * type) {
    if (dataBytes < sizeof(RiffHdr))
        return false;
    RiffHdr hdr;
    MemCopy(&hdr, data, sizeof(hdr));
    *type = hdr.type;
    return hdr.signature == RIFF_SIGNATURE && hdr.type != RIFF_TYPE_INVALID && hdr.type < RIFF_TYPES;
}

unsigned RiffGetType (unsigned dataBytes, const void * data) {
    // An empty input, null or not, is no container.
    ASSERT(data || !dataBytes);
    unsigned type = RIFF_TYPE_INVALID;
    return CheckHeader(dataBytes, data, &type) ? type : RIFF_TYPE_INVALID;
}

HRiff RiffOpen (unsigned flags, unsigned dataBytes, const void * data) {
    ASSERT(data || !dataBytes);
    unsigned type = RIFF_TYPE_INVALID;
    if (!CheckHeader(dataBytes, data, &type)) {
        if (dataBytes < sizeof(RiffHdr))
            LogMsg(2, "Riff: Container of %u bytes has no header", dataBytes);
        else
            LogMsg(2, "Riff: Invalid container header (type %u)", type);
        return nullptr;
    }

    CRiff * riff = new CRiff;
    riff->type = type;
    riff->flags = flags;
    if (flags & RIFF_CREATE_NOCOPY)
        riff->data = (uint8_t *)data;
    else
        riff->data = (uint8_t *)MemDup(data, dataBytes, 0, __FILE__, __LINE__);

    const uint8_t * ptr = riff->data + sizeof(RiffHdr);
    const uint8_t * term = riff->data + dataBytes;
    while ((unsigned)(term - ptr) >= sizeof(ChunkHdr)) {
        ChunkHdr hdr;
        MemCopy(&hdr, ptr, sizeof(hdr));
        ptr += sizeof(hdr);
        if (hdr.bytes > (unsigned)(term - ptr))
            break;
        if (!hdr.bytes) {
            LogMsg(1, "Riff: Discarding zero byte chunk %u", hdr.id);
            continue;
        }
        RiffChunk * chunk = riff->Find(hdr.id);
        if (!chunk)
            chunk = riff->Add(hdr.id);
        else if (chunk->bytes)
            riff->bytes -= chunk->bytes + sizeof(ChunkHdr);
        chunk->data = ptr;
        chunk->bytes = hdr.bytes;
        riff->bytes += hdr.bytes + sizeof(ChunkHdr);
        ptr += hdr.bytes;
    }

    return HandleCreateAs<HRiff>(riff, "HRiff", HANDLE_KEY_ANY);
}

HRiff RiffCreate (unsigned type) {
    ASSERT(type != RIFF_TYPE_INVALID && type < RIFF_TYPES);
    if (type == RIFF_TYPE_INVALID || type >= RIFF_TYPES)
        return nullptr;
    CRiff * riff = new CRiff;
    riff->type = type;
    riff->flags = RIFF_CREATE_WRITE;
    return HandleCreateAs<HRiff>(riff, "HRiff", HANDLE_KEY_ANY);
}

const void * RiffLockChunk (HRiff riff_, uint32_t chunkId, unsigned * bytes) {
    ASSERT(riff_);
    ASSERT(bytes);
    *bytes = 0;
    CRiff * riff = RiffFromHandle(riff_);
    RiffChunk * chunk = riff->Find(chunkId);
    if (!chunk || !chunk->bytes || (chunk->flags & CHUNK_FLAG_WRITE_LOCK))
        return nullptr;
    ++chunk->readLock;
    *bytes = chunk->bytes;
    return chunk->data;
}

void RiffUnlockChunk (HRiff riff_, uint32_t chunkId) {
    ASSERT(riff_);
    CRiff * riff = RiffFromHandle(riff_);
    RiffChunk * chunk = riff->Find(chunkId);
    ASSERT(chunk);
    ASSERT(chunk->readLock);
    ASSERT(!(chunk->flags & CHUNK_FLAG_WRITE_LOCK));
    --chunk->readLock;
}

TArray<uint8_t> * RiffLockChunkWrite (HRiff riff_, uint32_t chunkId) {
    ASSERT(riff_);
    CRiff * riff = RiffFromHandle(riff_);
    ASSERT(riff->flags & (RIFF_CREATE_WRITE | RIFF_CREATE_APPEND));
    RiffChunk * chunk = riff->Find(chunkId);
    if (chunk) {
        ASSERT(!(riff->flags & RIFF_CREATE_APPEND));
        ASSERT(!(chunk->flags & CHUNK_FLAG_WRITE_LOCK));
        ASSERT(!chunk->readLock);
        if (chunk->bytes) {
            ASSERT(riff->bytes > chunk->bytes + sizeof(ChunkHdr));
            riff->bytes -= chunk->bytes + sizeof(ChunkHdr);
        }
    } else {
        chunk = riff->Add(chunkId);
    }
    chunk->flags |= CHUNK_FLAG_WRITE_LOCK;
    chunk->writeBuffer.ArraySetCount(0);
    return &chunk->writeBuffer;
}

void RiffUnlockChunkWrite (HRiff riff_, uint32_t chunkId) {
    ASSERT(riff_);
    CRiff * riff = RiffFromHandle(riff_);
    RiffChunk * chunk = riff->Find(chunkId);
    ASSERT(chunk);
    ASSERT(chunk->flags & CHUNK_FLAG_WRITE_LOCK);
    ASSERT(riff->flags & (RIFF_CREATE_WRITE | RIFF_CREATE_APPEND));
    chunk->flags &= ~CHUNK_FLAG_WRITE_LOCK;
    chunk->data = chunk->writeBuffer.Ptr();
    chunk->bytes = chunk->writeBuffer.Count();
    if (chunk->bytes)
        riff->bytes += chunk->bytes + sizeof(ChunkHdr);
}

void RiffSave (HRiff riff_, TArray<uint8_t> * buffer) {
    ASSERT(riff_);
    ASSERT(buffer);
    CRiff * riff = RiffFromHandle(riff_);
    unsigned start = buffer->Count();
    buffer->ArraySetCount(start + riff->bytes);
    uint8_t * ptr = buffer->Ptr() + start;
    uint8_t * term = ptr + riff->bytes;

    RiffHdr hdr = { RIFF_SIGNATURE, (uint8_t)riff->type };
    MemCopy(ptr, &hdr, sizeof(hdr));
    ptr += sizeof(hdr);
    for (RiffChunk * chunk = riff->chunks.HashHead(); chunk; chunk = riff->chunks.HashNext(chunk)) {
        if (!chunk->bytes || (chunk->flags & CHUNK_FLAG_WRITE_LOCK))
            continue;
        uint8_t * chunkTerm = ptr + sizeof(ChunkHdr) + chunk->bytes;
        ASSERT(chunkTerm <= term);
        ChunkHdr chunkHdr = { chunk->id, chunk->bytes };
        MemCopy(ptr, &chunkHdr, sizeof(chunkHdr));
        MemCopy(ptr + sizeof(chunkHdr), chunk->data, chunk->bytes);
        ptr = chunkTerm;
    }
    ASSERT(ptr == term);
}
