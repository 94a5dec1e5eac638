// Chunked container files: a five-byte header ("ffvh" and a type byte)
// followed by tagged chunks {id, size, data}, all little-endian and
// unpadded. A chunk id occurs at most once; chunks of size 0 are not
// stored.
//
// A container belongs to one thread at a time. Its read and write locks
// are counters that guard against misuse, not synchronisation.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/handle.h"

#include <cstdint>

HANDLE_TYPE(HRiff);

constexpr uint32_t RIFF_SIGNATURE = 'f' | ('f' << 8) | ('v' << 16) | ('h' << 24);
constexpr unsigned RIFF_TYPE_INVALID = 0;
constexpr unsigned RIFF_TYPES = 9;

// Parse the caller's buffer in place; it must outlive the container.
constexpr unsigned RIFF_CREATE_NOCOPY = 1;
// Chunks may be replaced and added.
constexpr unsigned RIFF_CREATE_WRITE = 2;
// Chunks may be added but not replaced.
constexpr unsigned RIFF_CREATE_APPEND = 4;

#pragma pack(push, 1)
struct RiffHdr {
    uint32_t signature;
    uint8_t type;
};
#pragma pack(pop)
static_assert(sizeof(RiffHdr) == 5);

struct ChunkHdr {
    uint32_t id;
    uint32_t bytes;
};
static_assert(sizeof(ChunkHdr) == 8);

// Parses a container (copied unless RIFF_CREATE_NOCOPY is given). A block
// too short for the header, with another signature or a type outside 1 to
// 8 is logged and gives null. Parsing stops at the first chunk that does
// not fit in what remains; the chunks before it are kept.
[[nodiscard]] HRiff RiffOpen (unsigned flags, unsigned dataBytes, const void * data);
// An empty writable container of type 1 to 8; null for another type.
[[nodiscard]] HRiff RiffCreate (unsigned type);
// The type of a block that starts with a valid header, else 0.
unsigned RiffGetType (unsigned dataBytes, const void * data);

// The chunk's data under a read lock, valid until RiffUnlockChunk; null
// (and *bytes 0) when the chunk is absent, empty or write-locked.
const void * RiffLockChunk (HRiff riff, uint32_t chunkId, unsigned * bytes);
void RiffUnlockChunk (HRiff riff, uint32_t chunkId);

// The chunk's write buffer, emptied, under a write lock; the chunk is
// created at the end of the container when absent. The caller appends the
// new contents; RiffUnlockChunkWrite publishes them (empty contents remove
// the chunk from what is saved).
TArray<uint8_t> * RiffLockChunkWrite (HRiff riff, uint32_t chunkId);
void RiffUnlockChunkWrite (HRiff riff, uint32_t chunkId);

// Appends the container's bytes to buffer: the header, then every chunk
// with data in the order the chunks were first added.
void RiffSave (HRiff riff, TArray<uint8_t> * buffer);
