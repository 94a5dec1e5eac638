// The bytes of the local data archive: a 32-byte header, items stored in
// whole blocks, a table of 24-byte entries saying where every item is, and
// a directory mapping file ids to entries. All integers are little-endian;
// offsets count from the start of the file.
//
// Items are never rewritten in place, except the second half of the header,
// so the file read at any moment describes a complete state.
#pragma once

#include <cstddef>
#include <cstdint>

// A data file's id; ids with the top bit set name stored previous versions.
using FileId = uint32_t;
constexpr FileId FILE_ID_UNUSED = 0;

// The header signature is this value plus the program id.
constexpr uint32_t ARCHIVE_SIGNATURE_BASE = 0x1A564832;
constexpr uint32_t ARCHIVE_HEADER_BYTES = 32;
constexpr uint32_t ARCHIVE_BLOCK_SIZE = 512;
constexpr uint32_t ARCHIVE_MAX_BLOCK_SIZE = 65536;
// Header flags.
constexpr uint32_t ARCHIVE_FLAG_MODIFYING = 1; // a modification is in progress
constexpr uint32_t ARCHIVE_FLAG_REPAIR = 2; // repair at the next open

struct ArchiveHeader {
    uint32_t signature;
    uint32_t headerSize;
    uint32_t blockSize;
    uint32_t headerCrc; // of bytes 0 to 11
    // Bytes 16 to 31 are the only ones rewritten in place, as one write.
    uint64_t tableOffset;
    uint32_t tableSize;
    uint32_t flags;
};
static_assert(sizeof(ArchiveHeader) == 32);
static_assert(offsetof(ArchiveHeader, headerCrc) == 12);
static_assert(offsetof(ArchiveHeader, tableOffset) == 16);
static_assert(offsetof(ArchiveHeader, flags) == 28);
constexpr unsigned ARCHIVE_HEADER_TAIL_OFFSET = 16;
constexpr unsigned ARCHIVE_HEADER_TAIL_BYTES = 16;

// Entry table indexes with fixed roles.
constexpr unsigned INDEX_DESCRIPTOR = 0;
constexpr unsigned INDEX_HEADER = 1;
constexpr unsigned INDEX_DIRECTORY = 2;
constexpr unsigned INDEX_MFT = 3;
constexpr unsigned INDEX_FIRST_FILE = 16;

constexpr uint8_t FLAG_ENTRY_USED = 1;
constexpr uint8_t FLAG_FIRST_STREAM = 2;
constexpr uint8_t FLAG_FIXED_ENTRY = FLAG_ENTRY_USED | FLAG_FIRST_STREAM;

struct ArchiveEntry {
    uint64_t offset; // start of the extent; 0 when the size is 0
    uint32_t size; // bytes stored, extra bytes included
    uint16_t extraBytes; // trailing bytes that are a trailer, not content
    uint8_t flags;
    uint8_t stream;
    uint32_t nextStream; // next entry of the same file; 0 ends the chain
    uint32_t crc; // of the stored bytes; 0 means not verified
};
static_assert(sizeof(ArchiveEntry) == 24);
static_assert(offsetof(ArchiveEntry, size) == 8);
static_assert(offsetof(ArchiveEntry, extraBytes) == 12);
static_assert(offsetof(ArchiveEntry, flags) == 14);
static_assert(offsetof(ArchiveEntry, stream) == 15);
static_assert(offsetof(ArchiveEntry, nextStream) == 16);
static_assert(offsetof(ArchiveEntry, crc) == 20);

// Entry 0 holds the table's descriptor.
constexpr uint32_t MFT_SIGNATURE = 0x1A74664D;
struct ArchiveDescriptor {
    uint32_t signature;
    uint32_t generation; // commits of the table; 0xFFFFFFFF is followed by 1
    uint32_t reserved;
    uint32_t entryCount;
    uint64_t reserved2;
};
static_assert(sizeof(ArchiveDescriptor) == sizeof(ArchiveEntry));
static_assert(offsetof(ArchiveDescriptor, entryCount) == 12);

struct ArchiveDirRecord {
    FileId fileId; // 0 marks a free record
    uint32_t mftIndex; // the file's first-stream entry
};
static_assert(sizeof(ArchiveDirRecord) == 8);

// A directory record naming this index or above is ignored.
constexpr uint32_t ARCHIVE_DIR_INDEX_LIMIT = 0x80000000;

// The signature this program writes and accepts.
uint32_t ArchiveSignature ();

// Whether 32 bytes form an archive header: signature, header size of at
// least 32, a power-of-two block size up to 65536 and the header CRC.
[[nodiscard]] bool ArchiveHeaderIsValid (const ArchiveHeader & header);
uint32_t ArchiveHeaderCrc (const ArchiveHeader & header);

// CRC of entries 0 to 2 continued over entries 4 to count - 1: entry 3,
// which holds it, is left out.
uint32_t ArchiveTableCrc (const ArchiveEntry entries[], unsigned count);
