// The archive directory in memory: the stored records, an id table for
// look-ups, and for every first-stream entry the list of ids naming it, so
// that data goes with its last id.
#include "base/rtl/crc.h"
#include "base/rtl/err.h"
#include "base/rtl/exe/archmgrlocal.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"

namespace {

constexpr unsigned NODE_ROUNDING = 512;

inline unsigned BucketOf (const ArchiveDir * dir, FileId fileId) {
    return fileId & (dir->buckets.Count() - 1);
}

// Sizes the buckets and the spare nodes for the records held now.
void SizeTable (ArchiveDir * dir) {
    const unsigned n = dir->records.Count();
    unsigned hashBuckets = 16;
    while (hashBuckets * 2 <= n + 512)
        hashBuckets *= 2;
    ASSERT(MathIsPow2(hashBuckets));
    const unsigned wanted = ((n > hashBuckets ? n : hashBuckets) + 256 + NODE_ROUNDING - 1) / NODE_ROUNDING * NODE_ROUNDING;
    if (dir->nodeCount < wanted) {
        const unsigned added = wanted - dir->nodeCount;
        ArchiveIdNode * block = static_cast<ArchiveIdNode *>(ALLOC(added * sizeof(ArchiveIdNode)));
        dir->nodeBlocks.ArrayAdd(block);
        dir->nodeCount = wanted;
        for (unsigned i = 0; i < added; ++i) {
            block[i].nextInBucket = dir->m_hashUnusedList;
            dir->m_hashUnusedList = &block[i];
        }
    }
    const unsigned oldCount = dir->buckets.Count();
    if (hashBuckets <= oldCount)
        return;
    TFArray<ArchiveIdNode *> old;
    old.ArraySetAlloc(oldCount, oldCount);
    for (unsigned i = 0; i < oldCount; ++i)
        old[i] = dir->buckets[i];
    dir->buckets.ArraySetAlloc(hashBuckets, hashBuckets);
    for (unsigned i = 0; i < hashBuckets; ++i)
        dir->buckets[i] = nullptr;
    for (unsigned i = 0; i < oldCount; ++i) {
        ArchiveIdNode * node = old[i];
        while (node) {
            ArchiveIdNode * next = node->nextInBucket;
            ArchiveIdNode *& head = dir->buckets[BucketOf(dir, node->fileId)];
            node->nextInBucket = head;
            head = node;
            node = next;
        }
    }
}

ArchiveMftRef & MftRef (ArchiveDir * dir, unsigned mftIndex) {
    if (mftIndex >= dir->m_mftArray.Count()) {
        const unsigned oldCount = dir->m_mftArray.Count();
        dir->m_mftArray.ArraySetCount(mftIndex + 1);
        for (unsigned i = oldCount; i <= mftIndex; ++i)
            dir->m_mftArray[i] = { nullptr, 0 };
    }
    return dir->m_mftArray[mftIndex];
}

// Enters a node for an existing record into its bucket and entry list.
void LinkNode (ArchiveDir * dir, FileId fileId, unsigned recordIndex, unsigned mftIndex) {
    if (!dir->m_hashUnusedList)
        SizeTable(dir);
    ASSERT(dir->m_hashUnusedList);
    ArchiveIdNode * node = dir->m_hashUnusedList;
    dir->m_hashUnusedList = node->nextInBucket;
    node->fileId = fileId;
    node->recordIndex = recordIndex;
    node->mftIndex = mftIndex;
    ArchiveIdNode *& head = dir->buckets[BucketOf(dir, fileId)];
    node->nextInBucket = head;
    head = node;
    ArchiveMftRef & mft = MftRef(dir, mftIndex);
    node->prevInMft = nullptr;
    node->nextInMft = mft.head;
    if (mft.head)
        mft.head->prevInMft = node;
    mft.head = node;
    ++mft.refCount;
}

void FreeRecord (ArchiveDir * dir, unsigned recordIndex) {
    dir->records[recordIndex] = { 0, 0 };
    if (recordIndex == dir->records.Count() - 1)
        dir->records.ArrayTruncate(recordIndex);
    else
        dir->freeRecords.ArrayAdd(recordIndex);
}

} // namespace

void ArchiveDirInit (ArchiveDir * dir) {
    SizeTable(dir);
}

void ArchiveDirDestroy (ArchiveDir * dir) {
    for (ArchiveIdNode * block : dir->nodeBlocks)
        FREE(block);
    dir->nodeBlocks.ArraySetCount(0);
    dir->nodeCount = 0;
    dir->m_hashUnusedList = nullptr;
}

void ArchiveDirClear (ArchiveDir * dir) {
    for (unsigned i = 0; i < dir->buckets.Count(); ++i) {
        ArchiveIdNode * node = dir->buckets[i];
        while (node) {
            ArchiveIdNode * next = node->nextInBucket;
            node->nextInBucket = dir->m_hashUnusedList;
            dir->m_hashUnusedList = node;
            node = next;
        }
        dir->buckets[i] = nullptr;
    }
    dir->records.ArraySetCount(0);
    dir->freeRecords.ArraySetCount(0);
    dir->m_mftArray.ArraySetCount(0);
    SizeTable(dir);
}

unsigned ArchiveDirFind (const ArchiveDir * dir, FileId fileId) {
    ASSERT(fileId != FILE_ID_UNUSED);
    for (const ArchiveIdNode * node = dir->buckets[BucketOf(dir, fileId)]; node; node = node->nextInBucket)
        if (node->fileId == fileId)
            return node->mftIndex;
    return 0;
}

unsigned ArchiveDirAdd (ArchiveDir * dir, FileId fileId, unsigned mftIndex) {
    ASSERT(fileId != FILE_ID_UNUSED);
    for (const ArchiveIdNode * curr = dir->buckets[BucketOf(dir, fileId)]; curr; curr = curr->nextInBucket)
        ASSERT(curr->fileId != fileId);
    unsigned recordIndex;
    if (dir->freeRecords.Count())
        recordIndex = dir->freeRecords.ArrayPop();
    else
        recordIndex = dir->records.ArrayAdd({ 0, 0 });
    dir->records[recordIndex] = { fileId, mftIndex };
    LinkNode(dir, fileId, recordIndex, mftIndex);
    return recordIndex;
}

int ArchiveDirRemove (ArchiveDir * dir, FileId fileId, unsigned * deleteMftIndex) {
    ASSERT(fileId != FILE_ID_UNUSED);
    *deleteMftIndex = 0;
    ArchiveIdNode ** link = &dir->buckets[BucketOf(dir, fileId)];
    while (*link && (*link)->fileId != fileId)
        link = &(*link)->nextInBucket;
    ArchiveIdNode * node = *link;
    if (!node)
        return 0;
    *link = node->nextInBucket;
    node->nextInBucket = dir->m_hashUnusedList;
    dir->m_hashUnusedList = node;
    FreeRecord(dir, node->recordIndex);

    ASSERT(node->mftIndex < dir->m_mftArray.Count());
    ArchiveMftRef & mft = dir->m_mftArray[node->mftIndex];
    const ArchiveIdNode & hash = *node;
    ASSERT(mft.head && mft.refCount);
    ASSERT((mft.head == &hash) == !hash.prevInMft);
    if (node->prevInMft)
        node->prevInMft->nextInMft = node->nextInMft;
    else
        mft.head = node->nextInMft;
    if (node->nextInMft)
        node->nextInMft->prevInMft = node->prevInMft;
    if (!--mft.refCount)
        *deleteMftIndex = node->mftIndex;
    return 1;
}

void ArchiveDirRemoveAll (ArchiveDir * dir, unsigned mftIndex) {
    if (mftIndex >= dir->m_mftArray.Count())
        return;
    while (dir->m_mftArray[mftIndex].refCount) {
        unsigned deleteMftIndex;
        int removed = ArchiveDirRemove(dir, dir->m_mftArray[mftIndex].head->fileId, &deleteMftIndex);
        ASSERT(removed);
        ASSERT(!deleteMftIndex || (deleteMftIndex == mftIndex));
    }
    const ArchiveMftRef & mft = dir->m_mftArray[mftIndex];
    ASSERT(!mft.head);
}

bool ArchiveDirLoad (ArchiveMgr * archive, uint64_t offset, uint32_t size, uint32_t crc) {
    ArchiveDir * dir = &archive->dir;
    ArchiveDirClear(dir);
    if (size % sizeof(ArchiveDirRecord))
        return false;
    const unsigned count = size / sizeof(ArchiveDirRecord);
    dir->records.ArraySetCount(count);
    if (!archive->io.readSync(archive->ioContext, offset, dir->records.Ptr(), size))
        return false;
    if (Crc32(0, dir->records.Ptr(), size) != crc)
        return false;
    for (unsigned i = 0; i < count; ++i)
        if (dir->records[i].fileId == FILE_ID_UNUSED)
            dir->freeRecords.ArrayAdd(i);
    SizeTable(dir);

    // Indexes outside the file entries of the table name nothing: they are
    // dropped before anything is sized by them.
    const unsigned entries = archive->m_entryArray.Count();
    unsigned highest = 0;
    for (const ArchiveDirRecord & record : dir->records)
        if (record.fileId && record.mftIndex >= INDEX_FIRST_FILE && record.mftIndex < entries && record.mftIndex > highest)
            highest = record.mftIndex;
    MftRef(dir, highest);
    TArray<uint32_t> outside;
    for (unsigned i = 0; i < count; ++i) {
        const ArchiveDirRecord record = dir->records[i];
        if (!record.fileId || !record.mftIndex || record.mftIndex >= ARCHIVE_DIR_INDEX_LIMIT)
            continue;
        if (ArchiveDirFind(dir, record.fileId))
            return false;
        if (record.mftIndex < INDEX_FIRST_FILE || record.mftIndex >= entries)
            outside.ArrayAdd(i);
        else
            LinkNode(dir, record.fileId, i, record.mftIndex);
    }
    for (uint32_t i : outside) {
        for (uint32_t j : outside)
            if (j < i && dir->records[j].fileId == dir->records[i].fileId)
                return false;
        if (ArchiveDirFind(dir, dir->records[i].fileId))
            return false;
    }
    for (unsigned k = outside.Count(); k--;) {
        const unsigned i = outside[k];
        LogMsg(2, "Entry %u exists in directory but not mft", dir->records[i].mftIndex);
        FreeRecord(dir, i);
    }

    // Reconcile with the entry table.
    for (unsigned index = 0; index < dir->m_mftArray.Count() || index < archive->m_entryArray.Count(); ++index) {
        const bool named = index < dir->m_mftArray.Count() && dir->m_mftArray[index].refCount;
        const bool first = index >= INDEX_FIRST_FILE && ArchiveEntryIsFirstStream(archive, index);
        if (named && !first) {
            LogMsg(2, "Entry %u exists in directory but not mft", index);
            ArchiveDirRemoveAll(dir, index);
        } else if (first && !named) {
            LogMsg(2, "Entry %u exists in mft but not directory", index);
            ArchiveEntryFreeFile(archive, index);
        }
    }
    return true;
}

// --- Store operations on ids ----------------------------------------------------

int ArchiveMgrDelete (ArchiveMgr * archive, FileId fileId) {
    ASSERT(archive);
    unsigned deleteMftIndex;
    if (!ArchiveDirRemove(&archive->dir, fileId, &deleteMftIndex))
        return 0;
    if (deleteMftIndex)
        ArchiveEntryFreeFile(archive, deleteMftIndex);
    if (!archive->m_dirty)
        ArchiveMarkDirty(archive);
    ArchiveCommitIfSync(archive);
    return 1;
}

int ArchiveMgrLink (ArchiveMgr * archive, FileId linkFileId, FileId existingFileId) {
    ASSERT(archive);
    ASSERT(linkFileId != FILE_ID_UNUSED);
    const unsigned first = ArchiveDirFind(&archive->dir, existingFileId);
    if (!first)
        return 0;
    if (linkFileId == existingFileId)
        return 1;
    unsigned deleteMftIndex;
    ArchiveDirRemove(&archive->dir, linkFileId, &deleteMftIndex);
    if (deleteMftIndex)
        ArchiveEntryFreeFile(archive, deleteMftIndex);
    ArchiveDirAdd(&archive->dir, linkFileId, first);
    if (!archive->m_dirty)
        ArchiveMarkDirty(archive);
    ArchiveCommitIfSync(archive);
    return 1;
}

int ArchiveMgrGetFileIdRange (ArchiveMgr * archive, FileId fileId, FileId * lowestFileId, FileId * highestFileId) {
    ASSERT(archive);
    ASSERT(lowestFileId);
    ASSERT(highestFileId);
    *lowestFileId = *highestFileId = 0;
    const unsigned mftIndex = ArchiveDirFind(&archive->dir, fileId);
    if (!mftIndex)
        return 0;
    ASSERT(mftIndex < archive->dir.m_mftArray.Count());
    const ArchiveMftRef & mft = archive->dir.m_mftArray[mftIndex];
    ASSERT(mft.refCount);
    *lowestFileId = *highestFileId = fileId;
    for (const ArchiveIdNode * node = mft.head; node; node = node->nextInMft) {
        if (node->fileId < *lowestFileId)
            *lowestFileId = node->fileId;
        if (node->fileId > *highestFileId)
            *highestFileId = node->fileId;
    }
    return 1;
}

void ArchiveMgrList (ArchiveMgr * archive, TArray<ArchiveFileInfo> * files) {
    ASSERT(archive);
    ASSERT(files);
    ArchiveDir * dir = &archive->dir;
    for (unsigned b = 0; b < dir->buckets.Count(); ++b) {
        for (const ArchiveIdNode * node = dir->buckets[b]; node; node = node->nextInBucket) {
            FileId lowest = node->fileId;
            bool highest = true;
            for (const ArchiveIdNode * other = dir->m_mftArray[node->mftIndex].head; other; other = other->nextInMft) {
                if (other->fileId > node->fileId)
                    highest = false;
                if (other->fileId < lowest)
                    lowest = other->fileId;
            }
            if (!highest)
                continue;
            const unsigned first = node->mftIndex;
            ASSERT(first >= INDEX_FIRST_FILE);
            ASSERT(ArchiveEntryIsFirstStream(archive, first));
            for (unsigned index = first; index; index = archive->m_entryArray[index].nextStream) {
                const ArchiveEntry & entry = archive->m_entryArray[index];
                ASSERT(entry.flags & FLAG_ENTRY_USED);
                ArchiveFileInfo info = {};
                info.offset = entry.offset;
                info.size = entry.size + entry.extraBytes;
                info.stream = entry.stream;
                info.lowestFileId = lowest;
                info.highestFileId = node->fileId;
                files->ArrayAdd(info);
            }
        }
    }
}
