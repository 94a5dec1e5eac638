// Checks and checksums of the archive's on-disk records.
#include "base/rtl/exe/archfmt.h"

#include "base/rtl/crc.h"
#include "base/rtl/err.h"
#include "base/rtl/path.h"

// Ties the archive to the program through its id and computes the CRCs that guard the header's
// first 12 bytes and the entry table; a header is accepted only if its CRC matches.
uint32_t ArchiveSignature () {
    return ARCHIVE_SIGNATURE_BASE + AppGetProgramId();
}

uint32_t ArchiveHeaderCrc (const ArchiveHeader & header) {
    return Crc32(0, &header, offsetof(ArchiveHeader, headerCrc));
}

bool ArchiveHeaderIsValid (const ArchiveHeader & header) {
    const uint32_t blockSize = header.blockSize;
    // The bit test is 0 for powers of two, as in 512 & 511, but also for 0, hence the separate
    // test.
    return header.signature == ArchiveSignature() && header.headerSize >= ARCHIVE_HEADER_BYTES && blockSize && !(blockSize & (blockSize - 1)) && blockSize <= ARCHIVE_MAX_BLOCK_SIZE && header.headerCrc == ArchiveHeaderCrc(header);
}

uint32_t ArchiveTableCrc (const ArchiveEntry entries[], unsigned count) {
    ASSERT(count >= 4);
    uint32_t crc = Crc32(0, entries, INDEX_MFT * sizeof(ArchiveEntry));
    return Crc32(crc, entries + INDEX_MFT + 1, (count - INDEX_MFT - 1) * sizeof(ArchiveEntry));
}
