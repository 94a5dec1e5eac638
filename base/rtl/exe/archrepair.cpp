// Repair of a damaged archive while it opens: a scan of the whole file for
// the newest intact entry table and directory (every commit writes them to
// fresh space, so older copies linger in free space), then a check of every
// stream against its CRC that drops each file with a bad stream.
#include "base/rtl/crc.h"
#include "base/rtl/err.h"
#include "base/rtl/exe/archmgrlocal.h"
#include "base/rtl/log.h"

namespace {

constexpr unsigned REPAIR_BUFFER_BYTES = 0x100000;

struct Progress {
    FArchiveProgressProc proc;
    unsigned progressNumer;
    unsigned progressDenom;
    void Report () {
        if (proc)
            proc(progressNumer, progressDenom);
    }
};

// Loads the candidate table at offset with its directory.
bool LoadCandidate (ArchiveMgr * archive, uint64_t offset, uint32_t size, uint32_t * generation) {
    return ArchiveLoadTable(archive, offset, size, generation) && ArchiveLoadDirectoryOfTable(archive);
}

inline uint32_t ReadU32 (const uint8_t * p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

} // namespace

bool ArchiveRepair (ArchiveMgr * archive, uint64_t fileSize, bool tablesLoaded, bool createAllowed, bool headerDamaged, FArchiveProgressProc progressProc) {
    LogMsg(1, "Repairing corrupt archive");
    const unsigned bufferSize = REPAIR_BUFFER_BYTES;
    const unsigned blockSize = archive->m_blockSize;
    ASSERT(!(bufferSize % blockSize));
    uint8_t * buffer = static_cast<uint8_t *>(ALLOC(bufferSize));

    const unsigned fileMiB = (unsigned)((fileSize + bufferSize - 1) / bufferSize);
    const unsigned progressDenomForScanMft = tablesLoaded ? 0 : fileMiB;
    const unsigned progressDenomForScanFiles = fileMiB > 10 ? fileMiB : 10;
    Progress progress = { progressProc, 0, progressDenomForScanMft + progressDenomForScanFiles };

    if (!tablesLoaded) {
        uint64_t bestOffset = 0;
        uint32_t bestSize = 0;
        uint32_t bestGeneration = 0;
        bool haveBest = false;
        bool bestLoadedLast = false;
        for (uint64_t chunk = 0; chunk < fileSize; chunk += bufferSize) {
            progress.Report();
            ASSERT(progress.progressNumer < progressDenomForScanMft);
            ++progress.progressNumer;
            const unsigned bytes = (unsigned)(fileSize - chunk < bufferSize ? fileSize - chunk : bufferSize);
            if (!archive->io.readSync(archive->ioContext, chunk, buffer, bytes))
                continue;
            for (unsigned pos = 0; pos + sizeof(ArchiveEntry) <= bytes; pos += blockSize) {
                const uint8_t * p = buffer + pos;
                const uint32_t entryCount = ReadU32(p + 12);
                if (ReadU32(p) != MFT_SIGNATURE || ReadU32(p + 8) != 0 || entryCount < INDEX_FIRST_FILE)
                    continue;
                if (entryCount > 0xFFFFFFFFu / sizeof(ArchiveEntry))
                    continue;
                uint32_t generation;
                const uint32_t size = entryCount * (uint32_t)sizeof(ArchiveEntry);
                const bool loaded = LoadCandidate(archive, chunk + pos, size, &generation);
                if (loaded && (!haveBest || (int32_t)(generation - bestGeneration) > 0)) {
                    haveBest = true;
                    bestOffset = chunk + pos;
                    bestSize = size;
                    bestGeneration = generation;
                    bestLoadedLast = true;
                } else {
                    bestLoadedLast = false;
                }
            }
        }
        if (!haveBest) {
            FREE(buffer);
            return false;
        }
        if (!bestLoadedLast) {
            uint32_t generation;
            const bool result = LoadCandidate(archive, bestOffset, bestSize, &generation);
            ASSERT(result);
        }
        ASSERT(progress.progressNumer == progressDenomForScanMft);
        if (headerDamaged) {
            // The rebuilt header points at the intact table just found,
            // which is on disk already; the repair's commit then moves it on.
            ArchiveHeader & header = archive->header;
            header = { ArchiveSignature(), ARCHIVE_HEADER_BYTES, archive->m_blockSize, 0, bestOffset, bestSize, 0 };
            header.headerCrc = ArchiveHeaderCrc(header);
            if (createAllowed && !archive->io.writeSync(archive->ioContext, 0, &header, ARCHIVE_HEADER_BYTES)) {
                FREE(buffer);
                return false;
            }
        }
    }

    // Every stream against its CRC; a file with a bad stream goes whole.
    const unsigned n = archive->m_entryArray.Count();
    unsigned steps = 0;
    for (unsigned j = INDEX_FIRST_FILE; j < archive->m_entryArray.Count(); ++j) {
        if (!(archive->m_entryArray[j].flags & FLAG_ENTRY_USED))
            continue;
        if ((uint64_t)j * 65536 / n >= (uint64_t)steps * 65536 / progressDenomForScanFiles) {
            ASSERT(progress.progressNumer < progress.progressDenom);
            progress.Report();
            ++steps;
            ++progress.progressNumer;
        }
        const ArchiveEntry entry = archive->m_entryArray[j];
        // A stream past the end of the file counts as CRC 0; one that cannot
        // be read never matches.
        uint32_t crc = 0;
        bool readFailed = false;
        if (entry.size && entry.offset <= fileSize && entry.size <= fileSize - entry.offset) {
            for (uint32_t done = 0; done < entry.size && !readFailed;) {
                const unsigned piece = entry.size - done < bufferSize ? entry.size - done : bufferSize;
                readFailed = !archive->io.readSync(archive->ioContext, entry.offset + done, buffer, piece);
                crc = Crc32(crc, buffer, piece);
                done += piece;
            }
        }
        if (!readFailed && crc == entry.crc)
            continue;
        unsigned first = j;
        while (!(archive->m_entryArray[first].flags & FLAG_FIRST_STREAM)) {
            unsigned prev = INDEX_FIRST_FILE;
            while (prev < archive->m_entryArray.Count() && !((archive->m_entryArray[prev].flags & FLAG_ENTRY_USED) && archive->m_entryArray[prev].nextStream == first))
                ++prev;
            ASSERT(prev < archive->m_entryArray.Count());
            first = prev;
        }
        ArchiveDirRemoveAll(&archive->dir, first);
        ArchiveEntryFreeFile(archive, first);
    }
    ASSERT(progress.progressNumer <= progress.progressDenom);
    progress.progressNumer = progress.progressDenom;
    progress.Report();
    FREE(buffer);

    if (createAllowed) {
        ASSERT(archive->m_writeState == STATE_READY);
        ArchiveMarkDirty(archive);
        ArchiveCommit(archive);
    }
    return true;
}
