// Internals of the archive store shared by its entry and free-space code,
// its directory and its repair.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/btree.h"
#include "base/rtl/exe/archfmt.h"
#include "base/rtl/exe/archmgr.h"
#include "base/rtl/list.h"

// --- Free space -------------------------------------------------------------

struct ArchiveExtent {
    uint64_t offset;
    uint32_t size;
};

struct ArchiveFreeNode {
    TLink<ArchiveFreeNode> link;
    uint64_t offset;
    uint32_t size; // rounded up to the block size
};

// --- Directory --------------------------------------------------------------

struct ArchiveIdNode {
    ArchiveIdNode * prevInMft; // null for the head of its entry's list
    ArchiveIdNode * nextInMft;
    ArchiveIdNode * nextInBucket; // also links the spare nodes
    FileId fileId;
    uint32_t recordIndex;
    uint32_t mftIndex;
};

struct ArchiveMftRef {
    ArchiveIdNode * head;
    uint32_t refCount;
};

struct ArchiveDir {
    TArray<ArchiveDirRecord> records{ 256 };
    TArray<uint32_t> freeRecords{ 64 };
    TArray<ArchiveIdNode *> nodeBlocks;
    unsigned nodeCount = 0;
    TFArray<ArchiveIdNode *> buckets;
    ArchiveIdNode * m_hashUnusedList = nullptr;
    TArray<ArchiveMftRef> m_mftArray{ 256 };
};

// --- The store ----------------------------------------------------------------

constexpr unsigned STATE_READY = 0;
constexpr unsigned STATE_TABLE_FLUSH = 1;
constexpr unsigned STATE_HEADER_FLUSH = 2;
constexpr unsigned ARCHIVE_MAX_SPARES = 16;

struct ArchiveMgr {
    uint32_t m_blockSize;
    unsigned m_spareCount;
    uint64_t end;
    TList<ArchiveFreeNode> pendingFrees;
    TList<ArchiveFreeNode> commitFrees;
    TList<ArchiveFreeNode> spares;
    Btree freeBySize;
    Btree freeByOffset;

    ArchiveDir dir;

    ArchiveHeader header;
    TArray<ArchiveEntry> m_entryArray{ 256 };
    TArray<uint32_t> freeEntries{ 64 };

    ArchiveIoProcs io;
    void * ioContext;
    uint64_t fileSize;

    int sync;
    int m_dirty;
    int m_ioFailed; // a write or flush failed: no more commits
    unsigned m_writeState;

    ArchiveMgr();
    ~ArchiveMgr();
};

// Free space. An extent freed now is released by the commit that stops
// referring to it.
void ArchivePendingFree (ArchiveMgr * archive, uint64_t offset, uint64_t size);
void ArchiveReleaseFrees (ArchiveMgr * archive, TList<ArchiveFreeNode> * list);

// Entries.
unsigned ArchiveEntryAlloc (ArchiveMgr * archive, unsigned firstIndex, unsigned stream);
unsigned ArchiveEntryFindStream (ArchiveMgr * archive, unsigned firstIndex, unsigned stream);
void ArchiveEntryFreeFile (ArchiveMgr * archive, unsigned firstIndex);
void ArchiveEntryReserveFixed (ArchiveMgr * archive, unsigned index);
uint64_t ArchiveEntrySetExtent (ArchiveMgr * archive, unsigned index, unsigned size, unsigned extraBytes, uint32_t crc);
bool ArchiveEntryIsFirstStream (const ArchiveMgr * archive, unsigned index);

// Loads and checks the entry table at offset; rebuilds the free space from
// it. False, with the store's tables in an unspecified state, when it fails
// any check.
[[nodiscard]] bool ArchiveLoadTable (ArchiveMgr * archive, uint64_t offset, uint32_t size, uint32_t * generation);
// Loads the directory the loaded table names (empty when no file entry is
// used) and reconciles the two.
[[nodiscard]] bool ArchiveLoadDirectoryOfTable (ArchiveMgr * archive);

void ArchiveMarkDirty (ArchiveMgr * archive);
void ArchiveCommit (ArchiveMgr * archive);
// Commits when the store is ready and its sync flag is set.
void ArchiveCommitIfSync (ArchiveMgr * archive);

// Directory.
void ArchiveDirInit (ArchiveDir * dir);
void ArchiveDirDestroy (ArchiveDir * dir);
void ArchiveDirClear (ArchiveDir * dir);
unsigned ArchiveDirFind (const ArchiveDir * dir, FileId fileId);
unsigned ArchiveDirAdd (ArchiveDir * dir, FileId fileId, unsigned mftIndex);
int ArchiveDirRemove (ArchiveDir * dir, FileId fileId, unsigned * deleteMftIndex);
void ArchiveDirRemoveAll (ArchiveDir * dir, unsigned mftIndex);
[[nodiscard]] bool ArchiveDirLoad (ArchiveMgr * archive, uint64_t offset, uint32_t size, uint32_t crc);

// Repair: called by the open when the tables did not load or the header
// asked for it.
// With headerDamaged the header is rebuilt from the table the scan finds,
// and written whole when create is allowed.
[[nodiscard]] bool ArchiveRepair (ArchiveMgr * archive, uint64_t fileSize, bool tablesLoaded, bool createAllowed, bool headerDamaged, FArchiveProgressProc progress);
