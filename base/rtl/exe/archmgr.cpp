// The archive store: entries, free space, commits, opening and creating.
#include "base/rtl/exe/archmgr.h"

#include "base/os/win32/exe/exefile.h"
#include "base/rtl/crc.h"
#include "base/rtl/err.h"
#include "base/rtl/exe/archmgrlocal.h"
#include "base/rtl/log.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps an archive's table, directory and free space in memory and commits changes without
// overwriting the state the header names. A write marks the store dirty, takes a new extent,
// queues the data and, in sync mode, starts a commit: directory, table, flush, header tail, flush,
// marker. ArchiveMgrRequestDone drives the later steps through m_writeState, one commit at a time.
// Replaced extents wait in pendingFrees, then commitFrees, and reach the two free trees only after
// the new header is flushed. Opening checks the stored table and rebuilds free space from its
// gaps.
int CompareBySize (const void * a, const void * b, void *) {
    const ArchiveExtent & x = *static_cast<const ArchiveExtent *>(a);
    const ArchiveExtent & y = *static_cast<const ArchiveExtent *>(b);
    if (x.size != y.size)
        return x.size < y.size ? -1 : 1;
    if (x.offset != y.offset)
        return x.offset < y.offset ? -1 : 1;
    return 0;
}

// Offset decides first, so records next to each other in this tree are also next to each other in
// the file. A key of size 0 sorts before a real extent at the same offset, which the searches in
// ArchiveReleaseFrees rely on.
int CompareByOffset (const void * a, const void * b, void *) {
    const ArchiveExtent & x = *static_cast<const ArchiveExtent *>(a);
    const ArchiveExtent & y = *static_cast<const ArchiveExtent *>(b);
    if (x.offset != y.offset)
        return x.offset < y.offset ? -1 : 1;
    if (x.size != y.size)
        return x.size < y.size ? -1 : 1;
    return 0;
}

// The smallest record not below key.
const ArchiveExtent * LowerBound (const Btree & tree, const ArchiveExtent & key) {
    const void * best = nullptr;
    for (const BtreeNode * node = tree.m_root; node;) {
        unsigned i = 0;
        while (i < node->count && tree.m_compare(node->rec[i], &key, nullptr) < 0)
            ++i;
        // A candidate found deeper lies between rec[i - 1] and rec[i], so it is closer to the key
        // and may replace this one. The result points into a tree node: callers copy it before
        // they remove anything.
        if (i < node->count)
            best = node->rec[i];
        node = node->child[i];
    }
    return static_cast<const ArchiveExtent *>(best);
}

// The largest record below key.
const ArchiveExtent * Predecessor (const Btree & tree, const ArchiveExtent & key) {
    const void * best = nullptr;
    for (const BtreeNode * node = tree.m_root; node;) {
        unsigned i = 0;
        while (i < node->count && tree.m_compare(node->rec[i], &key, nullptr) < 0)
            ++i;
        // Mirror of LowerBound: rec[i - 1] is below the key, and the child to its right can only
        // hold larger records, so a later hit below the key is a better one.
        if (i)
            best = node->rec[i - 1];
        node = node->child[i];
    }
    return static_cast<const ArchiveExtent *>(best);
}

// Rounds up to whole blocks; the block size must be a power of two. With 512-byte blocks, 700
// gives (700 + 511) & ~511 = 1024, while 512 stays 512 and 0 stays 0. The cast comes before the
// inversion so that the mask keeps the upper 32 bits of an offset.
uint64_t RoundUp (const ArchiveMgr * archive, uint64_t bytes) {
    return (bytes + archive->m_blockSize - 1) & ~(uint64_t)(archive->m_blockSize - 1);
}

// Both trees hold the same set of extents, one ordered for allocation and one for merging.
// Changing only one of them would let space be handed out twice or lost.
void InsertFree (ArchiveMgr * archive, const ArchiveExtent & extent) {
    archive->freeBySize.BtreeInsert(&extent);
    archive->freeByOffset.BtreeInsert(&extent);
}

// Takes the extent by value because callers find it inside a tree: the first removal could change
// the record that a reference points at before the second removal uses it.
void RemoveFree (ArchiveMgr * archive, ArchiveExtent extent) {
    archive->freeBySize.BtreeRemove(&extent);
    archive->freeByOffset.BtreeRemove(&extent);
}

// Keeps up to ARCHIVE_MAX_SPARES nodes for ArchivePendingFree to reuse. The node must already be
// unlinked from its former list.
void FreeNode (ArchiveMgr * archive, ArchiveFreeNode * node) {
    if (archive->m_spareCount < ARCHIVE_MAX_SPARES) {
        archive->spares.ListLinkTail(node);
        ++archive->m_spareCount;
    } else {
        delete node;
    }
}

void DeleteNodes (TList<ArchiveFreeNode> * list) {
    while (ArchiveFreeNode * node = list->Head()) {
        list->ListUnlinkNode(node);
        delete node;
    }
}

} // namespace

// Records an extent that becomes free once the next commit is on disk.
void ArchivePendingFree (ArchiveMgr * archive, uint64_t offset, uint64_t size) {
    ArchiveFreeNode * node = archive->spares.Head();
    if (node)
        --archive->m_spareCount;
    else
        node = new ArchiveFreeNode;
    // Linking the node into pendingFrees below is also what takes a reused one out of the spares,
    // whose count was lowered above.
    node->offset = offset;
    // The whole blocks are freed, not just the stored bytes, since SetExtent also took whole
    // blocks: 700 stored bytes give back 1024.
    const uint64_t rounded = RoundUp(archive, size);
    ASSERT(rounded <= 0xFFFFFFFF);
    node->size = (uint32_t)rounded;
    archive->pendingFrees.ListLinkTail(node);
}

// Returns the extents of a list to the free space, merging neighbours and
// moving the end back over space at the end.
void ArchiveReleaseFrees (ArchiveMgr * archive, TList<ArchiveFreeNode> * list) {
    while (ArchiveFreeNode * node = list->Head()) {
        list->ListUnlinkNode(node);
        const uint64_t nodeEnd = node->offset + node->size;
        // Space that reaches the end is not kept as a free extent; the end moves back instead.
        // With the end at 4096, releasing 3072 to 4096 while 2048 to 3072 is free leaves the end
        // at 2048 and no free extent there.
        if (nodeEnd >= archive->end) {
            ASSERT(node->offset <= archive->end);
            archive->end = node->offset;
            BtreeIterator it;
            const ArchiveExtent * last = static_cast<const ArchiveExtent *>(it.BtreeIteratorLast(&archive->freeByOffset));
            // Copied before the iterator is released and the record removed, as both may
            // invalidate the pointer.
            ArchiveExtent highest = last ? *last : ArchiveExtent{ 0, 0 };
            it.BtreeIteratorRelease();
            // One step back is enough: touching free extents are always merged, so the space below
            // the highest one is not free.
            if (last && highest.offset + highest.size == archive->end) {
                archive->end = highest.offset;
                RemoveFree(archive, highest);
            }
        } else {
            // Merging keeps free extents from ever touching. With 512 to 1024 and 2048 to 2560
            // free, releasing 1024 to 2048 leaves one extent at 512 of 2048 bytes.
            ArchiveExtent merged = { node->offset, node->size };
            if (const ArchiveExtent * prev = Predecessor(archive->freeByOffset, { node->offset, 0 })) {
                ASSERT(prev->offset + prev->size <= node->offset);
                if (prev->offset + prev->size == node->offset) {
                    const ArchiveExtent before = *prev;
                    RemoveFree(archive, before);
                    merged.offset = before.offset;
                    merged.size += before.size;
                }
            }
            // Searched only after the extent before has been removed, since a removal can
            // rearrange the tree's nodes and make an earlier pointer stale.
            if (const ArchiveExtent * next = LowerBound(archive->freeByOffset, { node->offset, 0 })) {
                ASSERT(next->offset >= nodeEnd);
                if (next->offset == nodeEnd) {
                    const ArchiveExtent after = *next;
                    RemoveFree(archive, after);
                    ASSERT((uint64_t)merged.size + after.size <= 0xFFFFFFFF);
                    merged.size += after.size;
                }
            }
            InsertFree(archive, merged);
        }
        FreeNode(archive, node);
    }
}

namespace {

// Writes tableOffset, tableSize and flags, the 16 bytes from offset 16, in one request. The header
// CRC covers bytes 0 to 11 only, so it stays valid. Callers must make sure that the table named in
// the header in memory is already flushed, or is the one the disk header names.
void WriteHeaderTail (ArchiveMgr * archive) {
    ASSERT(archive->io.writeAsync);
    // After a failed write the header keeps pointing at the last whole state.
    if (archive->m_ioFailed)
        return;
    archive->io.writeAsync(archive->ioContext, ARCHIVE_HEADER_TAIL_OFFSET, &archive->header.tableOffset, ARCHIVE_HEADER_TAIL_BYTES);
}

// Entry 0 shares the table's storage but has another layout of the same size, so its bytes are
// copied out and back instead of being read through a cast.
ArchiveDescriptor GetDescriptor (const ArchiveMgr * archive) {
    ArchiveDescriptor descriptor;
    memcpy(&descriptor, &archive->m_entryArray[INDEX_DESCRIPTOR], sizeof(descriptor));
    return descriptor;
}

void SetDescriptor (ArchiveMgr * archive, const ArchiveDescriptor & descriptor) {
    memcpy(&archive->m_entryArray[INDEX_DESCRIPTOR], &descriptor, sizeof(descriptor));
}

// Empties every table, list and tree of the store.
void Reset (ArchiveMgr * archive) {
    DeleteNodes(&archive->pendingFrees);
    DeleteNodes(&archive->commitFrees);
    archive->freeBySize.BtreeClear();
    archive->freeByOffset.BtreeClear();
    archive->end = 0;
    archive->m_entryArray.ArraySetCount(0);
    archive->freeEntries.ArraySetCount(0);
    ArchiveDirClear(&archive->dir);
    archive->m_dirty = 0;
    archive->m_writeState = STATE_READY;
}

// The shape that ArchiveEntryReserveFixed gives a fixed entry. Offset, size and CRC are left for
// the caller to check.
bool ValidFixedEntry (const ArchiveEntry & entry) {
    return entry.extraBytes == 0 && entry.flags == FLAG_FIXED_ENTRY && entry.stream == 0 && entry.nextStream == 0;
}

void Create (ArchiveMgr * archive) {
    Reset(archive);
    archive->m_blockSize = ARCHIVE_BLOCK_SIZE;
    const ArchiveEntry zero = {};
    for (unsigned i = 0; i < INDEX_FIRST_FILE; ++i)
        archive->m_entryArray.ArrayAdd(zero);
    // Generation 0 is a starting value only: the commit below raises it to 1 before the table is
    // written.
    SetDescriptor(archive, { MFT_SIGNATURE, 0, 0, INDEX_FIRST_FILE, 0 });
    ArchiveEntryReserveFixed(archive, INDEX_HEADER);
    ArchiveEntryReserveFixed(archive, INDEX_MFT);
    ArchiveEntryReserveFixed(archive, INDEX_DIRECTORY);
    // The table size stays 0 until the first commit writes the header tail. ArchiveMgrOpen does
    // not try to load a table of size 0, so a creation cut short here is not taken for a finished
    // archive.
    archive->header = { ArchiveSignature(), ARCHIVE_HEADER_BYTES, ARCHIVE_BLOCK_SIZE, 0, 0, 0, ARCHIVE_FLAG_MODIFYING };
    archive->header.headerCrc = ArchiveHeaderCrc(archive->header);
    // Must be the first extent taken: after Reset the end is 0 and no space is free, so the header
    // lands at offset 0, where readers expect it.
    const uint64_t offset = ArchiveEntrySetExtent(archive, INDEX_HEADER, ARCHIVE_HEADER_BYTES, 0, 0);
    ASSERT(!offset);
    if (!archive->io.writeSync(archive->ioContext, 0, &archive->header, ARCHIVE_HEADER_BYTES))
        archive->m_ioFailed = 1;
    // Set directly and not through ArchiveMarkDirty, because the header just written already
    // carries the modifying flag and that function expects it clear.
    archive->m_dirty = 1;
    ASSERT(archive->m_writeState == STATE_READY);
    ArchiveCommit(archive);
}

} // namespace

// The three lists link nodes through the same member, so a node can be in only one of them at a
// time. Sync is on from the start, so a write commits at once unless a commit is already running.
ArchiveMgr::ArchiveMgr()
    : pendingFrees(LinkOffsetOf(&ArchiveFreeNode::link)),
      commitFrees(LinkOffsetOf(&ArchiveFreeNode::link)),
      spares(LinkOffsetOf(&ArchiveFreeNode::link)) {
    m_blockSize = ARCHIVE_BLOCK_SIZE;
    m_spareCount = 0;
    end = 0;
    freeBySize.BtreeInit(CompareBySize, sizeof(ArchiveExtent));
    freeByOffset.BtreeInit(CompareByOffset, sizeof(ArchiveExtent));
    ArchiveDirInit(&dir);
    header = {};
    io = {};
    ioContext = nullptr;
    fileSize = 0;
    sync = 1;
    m_dirty = 0;
    m_ioFailed = 0;
    m_writeState = STATE_READY;
}

// Frees memory only. No commit is started here, so changes that are still dirty do not reach the
// table on disk.
ArchiveMgr::~ArchiveMgr() {
    DeleteNodes(&pendingFrees);
    DeleteNodes(&commitFrees);
    DeleteNodes(&spares);
    ArchiveDirDestroy(&dir);
}

// --- Entries ------------------------------------------------------------------

bool ArchiveEntryIsFirstStream (const ArchiveMgr * archive, unsigned index) {
    if (index >= archive->m_entryArray.Count())
        return false;
    const ArchiveEntry & entry = archive->m_entryArray[index];
    return (entry.flags & FLAG_ENTRY_USED) && (entry.flags & FLAG_FIRST_STREAM);
}

// Returns 0 when the chain has no such stream. That is unambiguous because entry 0 holds the
// descriptor and is never part of a chain.
unsigned ArchiveEntryFindStream (ArchiveMgr * archive, unsigned firstIndex, unsigned stream) {
    ASSERT(ArchiveEntryIsFirstStream(archive, firstIndex));
    unsigned steps = 0;
    for (unsigned index = firstIndex; index; index = archive->m_entryArray[index].nextStream) {
        ASSERT(index < archive->m_entryArray.Count());
        ASSERT(++steps <= archive->m_entryArray.Count());
        if (archive->m_entryArray[index].stream == stream)
            return index;
    }
    return 0;
}

// A firstIndex of 0 starts a new file; otherwise the entry joins that file's chain, which must not
// hold the stream yet. The new entry has no extent until ArchiveEntrySetExtent gives it one.
unsigned ArchiveEntryAlloc (ArchiveMgr * archive, unsigned firstIndex, unsigned stream) {
    ASSERT(stream <= 0xFF);
    if (firstIndex)
        ASSERT(!ArchiveEntryFindStream(archive, firstIndex, stream));
    ArchiveEntry entry = {};
    entry.flags = firstIndex ? FLAG_ENTRY_USED : FLAG_ENTRY_USED | FLAG_FIRST_STREAM;
    entry.stream = (uint8_t)stream;
    unsigned index;
    if (archive->freeEntries.Count()) {
        index = archive->freeEntries.ArrayPop();
        archive->m_entryArray[index] = entry;
    } else {
        index = archive->m_entryArray.ArrayAdd(entry);
    }
    if (firstIndex) {
        // The reference is taken only now because ArrayAdd may have moved the array. The new entry
        // goes right behind the first: adding 30 to the chain 20, 25 gives 20, 30, 25, so the
        // first stream and the directory record naming it stay put.
        ArchiveEntry & first = archive->m_entryArray[firstIndex];
        archive->m_entryArray[index].nextStream = first.nextStream;
        first.nextStream = index;
    }
    return index;
}

// Clears the whole chain and queues its extents. The directory record and the dirty mark are left
// to the caller.
void ArchiveEntryFreeFile (ArchiveMgr * archive, unsigned firstIndex) {
    ASSERT(firstIndex >= INDEX_FIRST_FILE);
    ASSERT(ArchiveEntryIsFirstStream(archive, firstIndex));
    unsigned index = firstIndex;
    while (index) {
        ASSERT(index < archive->m_entryArray.Count());
        ArchiveEntry & entry = archive->m_entryArray[index];
        ASSERT(entry.flags & FLAG_ENTRY_USED);
        // Read before the entry is cleared, or the rest of the chain would be lost.
        const unsigned next = entry.nextStream;
        if (entry.size)
            ArchivePendingFree(archive, entry.offset, entry.size);
        entry = {};
        // Only the last entry shortens the table. Free entries below it stay listed in
        // freeEntries, so each listed index remains inside the table.
        if (index == archive->m_entryArray.Count() - 1)
            archive->m_entryArray.ArrayTruncate(index);
        else
            archive->freeEntries.ArrayAdd(index);
        index = next;
    }
}

// Turns an empty slot from 1 to 15 into a used entry that no allocation will hand out, as
// freeEntries only receives indexes from INDEX_FIRST_FILE up.
void ArchiveEntryReserveFixed (ArchiveMgr * archive, unsigned index) {
    ASSERT(index != INDEX_DESCRIPTOR);
    ASSERT(index < INDEX_FIRST_FILE);
    ASSERT(index < archive->m_entryArray.Count());
    ArchiveEntry & entry = archive->m_entryArray[index];
    ASSERT(!(entry.flags & FLAG_ENTRY_USED));
    ASSERT(!entry.size);
    entry.extraBytes = 0;
    entry.flags = FLAG_FIXED_ENTRY;
    entry.stream = 0;
    entry.nextStream = 0;
}

// Gives an entry new space and returns its offset; the caller writes the bytes there. The old
// extent is only queued, so the new one cannot overlap bytes that the state on disk still needs. A
// size of 0 takes no space and gives offset 0.
uint64_t ArchiveEntrySetExtent (ArchiveMgr * archive, unsigned index, unsigned size, unsigned extraBytes, uint32_t crc) {
    ASSERT(index < archive->m_entryArray.Count());
    ASSERT(archive->m_entryArray[index].flags & FLAG_ENTRY_USED);
    ASSERT(extraBytes <= size);
    ASSERT(extraBytes <= 0xFFFF);
    // The header's tail is rewritten in place, so a stored CRC would soon be wrong; 0 marks it as
    // not verified.
    if (index == INDEX_HEADER)
        ASSERT(!crc);
    {
        const ArchiveEntry & old = archive->m_entryArray[index];
        if (old.size)
            ArchivePendingFree(archive, old.offset, old.size);
    }
    uint64_t offset = 0;
    if (size) {
        const uint64_t rounded = RoundUp(archive, size);
        ASSERT(rounded <= 0xFFFFFFFF);
        // Best fit: the size tree yields the smallest extent that is large enough, and of equal
        // ones the one at the lowest offset.
        const ArchiveExtent * found = LowerBound(archive->freeBySize, { 0, (uint32_t)rounded });
        if (found) {
            const ArchiveExtent taken = *found;
            RemoveFree(archive, taken);
            offset = taken.offset;
            // The rest stays free. For 700 bytes, 1024 are taken from a free 2048 at 4096: the
            // item starts at 4096 and 1024 bytes at 5120 go back.
            if (taken.size > rounded) {
                const ArchiveExtent rest = { taken.offset + rounded, (uint32_t)(taken.size - rounded) };
                ASSERT(!(rest.size & (archive->m_blockSize - 1)));
                InsertFree(archive, rest);
            }
        } else {
            offset = archive->end;
            archive->end += rounded;
        }
    }
    ArchiveEntry & entry = archive->m_entryArray[index];
    entry.offset = offset;
    entry.size = size;
    entry.extraBytes = (uint16_t)extraBytes;
    entry.crc = crc;
    if (index == INDEX_HEADER)
        ASSERT(!offset);
    return offset;
}

// --- Commits --------------------------------------------------------------------

void ArchiveMarkDirty (ArchiveMgr * archive) {
    ASSERT(!archive->m_dirty);
    archive->m_dirty = 1;
    // While a commit runs, the modifying flag is already set, and the header in memory may name a
    // table not yet flushed, so nothing is written. ArchiveMgrRequestDone finds m_dirty set when
    // that commit ends and leaves the flag on.
    if (archive->m_writeState == STATE_READY) {
        ASSERT(!(archive->header.flags & ARCHIVE_FLAG_MODIFYING));
        archive->header.flags |= ARCHIVE_FLAG_MODIFYING;
        WriteHeaderTail(archive);
    }
}

void ArchiveCommit (ArchiveMgr * archive) {
    // A commit would point at bytes that may never have reached the disk.
    if (archive->m_ioFailed)
        return;
    ASSERT(archive->m_dirty);
    ASSERT(archive->m_writeState == STATE_READY);
    ASSERT(archive->header.flags & ARCHIVE_FLAG_MODIFYING);
    // Cleared first so that a change made while the commit runs sets it again and is seen as
    // belonging to the next one.
    archive->m_dirty = 0;
    // The loop ends because linking a node into commitFrees takes it out of pendingFrees. The old
    // directory and table extents are queued further down, after this move, so they stay untouched
    // until the following commit completes.
    while (ArchiveFreeNode * node = archive->pendingFrees.Head())
        archive->commitFrees.ListLinkTail(node);

    const TArray<ArchiveDirRecord> & records = archive->dir.records;
    const uint32_t dirCrc = Crc32(0, records.Ptr(), records.Bytes());
    // Done before the table CRC is computed, since entry 2 is covered by it and changes here.
    const uint64_t dirOffset = ArchiveEntrySetExtent(archive, INDEX_DIRECTORY, records.Bytes(), 0, dirCrc);
    if (records.Bytes())
        archive->io.writeAsync(archive->ioContext, dirOffset, records.Ptr(), records.Bytes());

    ArchiveDescriptor descriptor = GetDescriptor(archive);
    ASSERT(descriptor.signature == MFT_SIGNATURE);
    // Skips 0 when the counter wraps.
    if (!++descriptor.generation)
        descriptor.generation = 1;
    descriptor.entryCount = archive->m_entryArray.Count();
    SetDescriptor(archive, descriptor);

    const unsigned count = archive->m_entryArray.Count();
    const uint32_t tableCrc = ArchiveTableCrc(archive->m_entryArray.Ptr(), count);
    // Entry 3 receives its own offset, size and CRC only after the CRC was computed. That works
    // because ArchiveTableCrc leaves this entry out, and it must happen before the table is
    // written, or the stored copy would lack them.
    const uint64_t tableOffset = ArchiveEntrySetExtent(archive, INDEX_MFT, count * sizeof(ArchiveEntry), 0, tableCrc);
    archive->io.writeAsync(archive->ioContext, tableOffset, archive->m_entryArray.Ptr(), count * sizeof(ArchiveEntry));

    // Changed in memory only. The tail is written once the flush below is reported done, so that
    // the header on disk never names a table that is not there yet.
    archive->header.tableOffset = tableOffset;
    archive->header.tableSize = count * sizeof(ArchiveEntry);
    archive->m_writeState = STATE_TABLE_FLUSH;
    archive->io.flush(archive->ioContext);
}

// Does nothing while a commit runs; the dirty mark then makes ArchiveMgrRequestDone start another
// one at its end.
void ArchiveCommitIfSync (ArchiveMgr * archive) {
    if (archive->m_writeState == STATE_READY && archive->sync)
        ArchiveCommit(archive);
}

void ArchiveMgrRequestDone (ArchiveMgr * archive, unsigned kind, unsigned result) {
    ASSERT(archive);
    if (result && !archive->m_ioFailed) {
        LogMsg(2, "Archive write failed (error %u): no further changes are committed", result);
        archive->m_ioFailed = 1;
    }
    // Failure is permanent for this store: m_ioFailed is not cleared again, and later writes and
    // commits are refused.
    if (archive->m_ioFailed) {
        // The running commit ends here, its header never written; the space
        // of the state on disk stays taken.
        if (kind == NOTIFY_FILE_FLUSH || kind == NOTIFY_FILE_MARKER)
            archive->m_writeState = STATE_READY;
        return;
    }
    // Directory, table and the data queued before them are flushed, so the header may now point at
    // them. The second flush puts the header on disk, and the marker reports that this is done;
    // the flush's own notice is ignored in the next state.
    if (archive->m_writeState == STATE_TABLE_FLUSH && kind == NOTIFY_FILE_FLUSH) {
        WriteHeaderTail(archive);
        archive->m_writeState = STATE_HEADER_FLUSH;
        archive->io.flush(archive->ioContext);
        archive->io.marker(archive->ioContext);
    } else if (archive->m_writeState == STATE_HEADER_FLUSH && kind == NOTIFY_FILE_MARKER) {
        // The header on disk no longer names the state that used these extents, so they can be
        // reused. Releasing them earlier could let new data overwrite what a reopened archive
        // would still read.
        ArchiveReleaseFrees(archive, &archive->commitFrees);
        archive->m_writeState = STATE_READY;
        if (archive->m_dirty) {
            if (archive->sync)
                ArchiveCommit(archive);
        } else {
            // No flush follows. If this write is lost, the modifying flag stays set on disk, and
            // ArchiveMgrOpen clears it without starting a repair.
            archive->header.flags &= ~ARCHIVE_FLAG_MODIFYING;
            WriteHeaderTail(archive);
        }
    }
}

// Commits waiting changes whatever the new value is. A true result only says that no write has
// failed so far: the commit started here finishes later.
bool ArchiveMgrSetSyncFlag (ArchiveMgr * archive, int flag) {
    ASSERT(archive);
    archive->sync = flag;
    if (archive->m_dirty && archive->m_writeState == STATE_READY)
        ArchiveCommit(archive);
    return !archive->m_ioFailed;
}

bool ArchiveMgrFailed (const ArchiveMgr * archive) {
    ASSERT(archive);
    return archive->m_ioFailed != 0;
}

void ArchiveMgrMarkCorrupt (ArchiveMgr * archive) {
    ASSERT(archive);
    archive->header.flags |= ARCHIVE_FLAG_REPAIR;
    // During a commit the header in memory may already name an unflushed table, so only the flag
    // is set and a later tail write carries it to disk. The test of writeAsync allows a call
    // before the procedures are set.
    if (archive->m_writeState == STATE_READY && archive->io.writeAsync)
        WriteHeaderTail(archive);
}

// --- Streams ------------------------------------------------------------------

unsigned ArchiveMgrFind (ArchiveMgr * archive, FileId fileId, unsigned stream) {
    ASSERT(archive);
    const unsigned first = ArchiveDirFind(&archive->dir, fileId);
    return first ? ArchiveEntryFindStream(archive, first, stream) : 0;
}

// Counts stored bytes, trailers included, without the rounding to blocks: an item of 700 bytes
// adds 700 though it takes 1024. Header, directory and table are left out.
uint64_t ArchiveMgrStoredBytes (const ArchiveMgr * archive) {
    ASSERT(archive);
    uint64_t bytes = 0;
    for (unsigned index = INDEX_FIRST_FILE; index < archive->m_entryArray.Count(); ++index)
        if (archive->m_entryArray[index].flags & FLAG_ENTRY_USED)
            bytes += archive->m_entryArray[index].size;
    return bytes;
}

bool ArchiveMgrIsEntryUsed (const ArchiveMgr * archive, unsigned index) {
    ASSERT(archive);
    return index >= INDEX_FIRST_FILE && index < archive->m_entryArray.Count() && (archive->m_entryArray[index].flags & FLAG_ENTRY_USED);
}

// A return of 1 with size 0 is a stream that exists but is empty; a missing one returns 0 and
// clears all three outputs.
int ArchiveMgrGetStream (ArchiveMgr * archive, FileId fileId, unsigned stream, unsigned * index, unsigned * size, unsigned * extraBytes) {
    const unsigned found = ArchiveMgrFind(archive, fileId, stream);
    if (!found) {
        *index = *size = *extraBytes = 0;
        return 0;
    }
    const ArchiveEntry & entry = archive->m_entryArray[found];
    *index = found;
    *size = entry.size;
    *extraBytes = entry.extraBytes;
    return 1;
}

// The destination must have room for the whole stored size, extra bytes included. The read is only
// started here: the CRC is handed out for the caller to compare once the data has arrived, and 0
// means there is nothing to compare.
void ArchiveMgrReadStream (ArchiveMgr * archive, unsigned index, void * destination, uint32_t * crc) {
    ASSERT(archive);
    ASSERT(index < archive->m_entryArray.Count());
    const ArchiveEntry entry = archive->m_entryArray[index];
    *crc = entry.crc;
    archive->io.readAsync(archive->ioContext, entry.offset, destination, entry.size);
}

// Creates the file, adds a stream to it or replaces one. True means that the change was accepted
// and queued, not that it is on disk; a later failure shows in ArchiveMgrFailed.
bool ArchiveMgrWrite (ArchiveMgr * archive, FileId fileId, unsigned stream, unsigned * index, const void * data, unsigned size, unsigned extraBytes) {
    ASSERT(archive);
    ASSERT(fileId != FILE_ID_UNUSED);
    if (archive->m_ioFailed) {
        *index = 0;
        return false;
    }
    // Comes before the first change to the table, so that the modifying flag is queued ahead of
    // the data.
    if (!archive->m_dirty)
        ArchiveMarkDirty(archive);
    unsigned entryIndex;
    const unsigned first = ArchiveDirFind(&archive->dir, fileId);
    if (!first) {
        entryIndex = ArchiveEntryAlloc(archive, 0, stream);
        ArchiveDirAdd(&archive->dir, fileId, entryIndex);
    } else {
        entryIndex = ArchiveEntryFindStream(archive, first, stream);
        if (!entryIndex)
            entryIndex = ArchiveEntryAlloc(archive, first, stream);
    }
    const uint32_t crc = Crc32(0, data, size);
    const uint64_t offset = ArchiveEntrySetExtent(archive, entryIndex, size, extraBytes, crc);
    // Queued before the commit, whose first flush then covers this data before a header can name
    // it.
    if (size)
        archive->io.writeAsync(archive->ioContext, offset, data, size);
    *index = entryIndex;
    ArchiveCommitIfSync(archive);
    return true;
}

// --- Loading ------------------------------------------------------------------

bool ArchiveLoadTable (ArchiveMgr * archive, uint64_t offset, uint32_t size, uint32_t * generation) {
    // A failed load leaves the store partly filled, so each attempt starts empty. The caller must
    // have set m_blockSize, which the alignment checks and the rounding below use.
    Reset(archive);
    const unsigned entrySize = sizeof(ArchiveEntry);
    // The table needs at least 16 entries, 384 bytes. Subtracting after the offset check avoids
    // overflow: in a file of 10000 bytes, offset 9800 leaves 200, so a size of 384 is refused.
    if (size % entrySize || size / entrySize < INDEX_FIRST_FILE || offset > archive->fileSize || size > archive->fileSize - offset)
        return false;
    const unsigned count = size / entrySize;
    // The descriptor is checked before the whole table is read, so a
    // damaged size asks for no more memory than a real table would.
    TArray<ArchiveEntry> & entries = archive->m_entryArray;
    entries.ArraySetCount(INDEX_FIRST_FILE);
    const unsigned headBytes = INDEX_FIRST_FILE * entrySize;
    if (!archive->io.readSync(archive->ioContext, offset, entries.Ptr(), headBytes))
        return false;
    const ArchiveDescriptor descriptor = GetDescriptor(archive);
    if (descriptor.signature != MFT_SIGNATURE || descriptor.reserved != 0 || descriptor.entryCount != count)
        return false;
    entries.ArraySetCount(count);
    if (count > INDEX_FIRST_FILE && !archive->io.readSync(archive->ioContext, offset + headBytes, entries.Ptr() + INDEX_FIRST_FILE, size - headBytes))
        return false;
    const ArchiveEntry & header = entries[INDEX_HEADER];
    const ArchiveEntry & directory = entries[INDEX_DIRECTORY];
    const ArchiveEntry & table = entries[INDEX_MFT];
    if (!ValidFixedEntry(header) || !ValidFixedEntry(directory) || !ValidFixedEntry(table))
        return false;
    // The table must name the very place and size it was read from, so a copy of it lying
    // elsewhere in the file does not pass.
    if (header.offset != 0 || header.size != ARCHIVE_HEADER_BYTES || table.offset != offset || table.size != size)
        return false;
    if (ArchiveTableCrc(entries.Ptr(), count) != table.crc)
        return false;

    // Extents: block-aligned, within the file, extra bytes within the size.
    TArray<uint32_t> sized(256);
    // Starts at 1 because entry 0 is the descriptor, whose bytes are not an extent.
    for (unsigned i = INDEX_HEADER; i < count; ++i) {
        const ArchiveEntry & entry = entries[i];
        if (entry.extraBytes > entry.size)
            return false;
        if (!entry.size)
            continue;
        if (entry.offset & (archive->m_blockSize - 1) || entry.offset > archive->fileSize || entry.size > archive->fileSize - entry.offset)
            return false;
        sized.ArrayAdd(i);
    }

    // Chains: every used file entry belongs to exactly one first stream's
    // chain, whose further entries are used, not first streams, within the
    // table, and carry distinct stream numbers.
    TArray<uint8_t> chained(256);
    chained.ArraySetCount(count);
    MemZero(chained.Ptr(), count);
    for (unsigned i = INDEX_FIRST_FILE; i < count; ++i) {
        if (!ArchiveEntryIsFirstStream(archive, i))
            continue;
        // One bit for each of the 256 stream numbers: stream 37 is bit 5 of word 1.
        uint32_t streams[8] = {};
        chained[i] = 1;
        streams[entries[i].stream >> 5] |= 1u << (entries[i].stream & 31);
        for (unsigned next = entries[i].nextStream; next; next = entries[next].nextStream) {
            // The chained test also stops loops and chains that share an entry, since each entry
            // can be entered only once.
            if (next < INDEX_FIRST_FILE || next >= count || chained[next])
                return false;
            const ArchiveEntry & entry = entries[next];
            if (!(entry.flags & FLAG_ENTRY_USED) || (entry.flags & FLAG_FIRST_STREAM))
                return false;
            const uint32_t bit = 1u << (entry.stream & 31);
            if (streams[entry.stream >> 5] & bit)
                return false;
            streams[entry.stream >> 5] |= bit;
            chained[next] = 1;
        }
    }
    // A used entry that no chain reached could never be found through the directory, so the table
    // is refused.
    for (unsigned i = INDEX_FIRST_FILE; i < count; ++i)
        if ((entries[i].flags & FLAG_ENTRY_USED) && !chained[i])
            return false;

    // Free space: the gaps between the extents, taken in order of offset.
    std::sort(sized.begin(), sized.end(), [&entries] (uint32_t a, uint32_t b) {
        return entries[a].offset < entries[b].offset;
    });
    const uint64_t blockSize = archive->m_blockSize;
    uint64_t prevEnd = 0;
    for (uint32_t i : sized) {
        const ArchiveEntry & entry = entries[i];
        // In order of offset, comparing with the rounded end of the previous extent finds each
        // overlap, including two items in the same block.
        if (entry.offset < prevEnd)
            return false;
        // A header of 32 bytes ends at 512 after rounding; if the next extent starts at 2048, the
        // 1536 bytes from 512 are free.
        const uint64_t gap = entry.offset - prevEnd;
        ASSERT(!(gap & (blockSize - 1)));
        if (gap)
            ArchivePendingFree(archive, prevEnd, gap);
        prevEnd = RoundUp(archive, entry.offset + entry.size);
    }
    // Must be set before the release, which compares each gap with the end. Each gap lies below a
    // later extent, so none of them reaches the end and all go into the trees.
    archive->end = prevEnd;
    ArchiveReleaseFrees(archive, &archive->pendingFrees);

    for (unsigned i = INDEX_FIRST_FILE; i < count; ++i)
        if (!(entries[i].flags & FLAG_ENTRY_USED))
            archive->freeEntries.ArrayAdd(i);
    *generation = descriptor.generation;
    return true;
}

// Without used file entries the directory is simply empty, whatever entry 2 says. With files it
// must exist and have no trailer.
bool ArchiveLoadDirectoryOfTable (ArchiveMgr * archive) {
    bool anyFile = false;
    for (unsigned i = INDEX_FIRST_FILE; i < archive->m_entryArray.Count() && !anyFile; ++i)
        anyFile = (archive->m_entryArray[i].flags & FLAG_ENTRY_USED) != 0;
    if (!anyFile) {
        ArchiveDirClear(&archive->dir);
        return true;
    }
    const ArchiveEntry directory = archive->m_entryArray[INDEX_DIRECTORY];
    if (!directory.size || directory.extraBytes)
        return false;
    return ArchiveDirLoad(archive, directory.offset, directory.size, directory.crc);
}

// --- Opening ------------------------------------------------------------------

ArchiveMgr * ArchiveMgrOpen (uint64_t fileSize, bool createAllowed, const ArchiveIoProcs & io, void * context, FArchiveProgressProc progress, FArchiveSetAsideProc setAside) {
    ArchiveMgr * archive = new ArchiveMgr;
    archive->io = io;
    archive->ioContext = context;
    archive->fileSize = fileSize;

    const bool headerRead = fileSize >= ARCHIVE_HEADER_BYTES && io.readSync(context, 0, &archive->header, ARCHIVE_HEADER_BYTES);
    if (headerRead && ArchiveHeaderIsValid(archive->header)) {
        ArchiveHeader & header = archive->header;
        archive->m_blockSize = header.blockSize;
        // Worked out before the next line clears the repair flag. A table reaching past the end of
        // the file also asks for repair.
        const bool repair = header.tableOffset > fileSize || header.tableSize > fileSize - header.tableOffset || (header.flags & ARCHIVE_FLAG_REPAIR);
        header.flags &= ~(ARCHIVE_FLAG_MODIFYING | ARCHIVE_FLAG_REPAIR);
        uint32_t generation;
        // Loading is tried even when a repair is due, because ArchiveRepair is told whether the
        // tables loaded.
        const bool loaded = header.tableSize && ArchiveLoadTable(archive, header.tableOffset, header.tableSize, &generation) && ArchiveLoadDirectoryOfTable(archive);
        if (loaded && !repair)
            return archive;
        if (ArchiveRepair(archive, fileSize, loaded, createAllowed, false, progress))
            return archive;
    } else if (headerRead && archive->header.signature == ArchiveSignature()) {
        // One damaged byte in the header must not cost the archive: the
        // tables it pointed at are found by the scan. The block size is the
        // one this program writes unless the header gives a smaller valid one.
        const uint32_t blockSize = archive->header.blockSize;
        // A damaged header giving 256 is followed, while 4096, 300 or 0 falls back to 512.
        const bool smaller = blockSize && !(blockSize & (blockSize - 1)) && blockSize < ARCHIVE_BLOCK_SIZE;
        archive->m_blockSize = smaller ? blockSize : ARCHIVE_BLOCK_SIZE;
        LogMsg(2, "Archive header is damaged: searching the file for its tables");
        if (ArchiveRepair(archive, fileSize, false, createAllowed, true, progress))
            return archive;
    }
    archive->m_blockSize = ARCHIVE_BLOCK_SIZE;
    if (createAllowed) {
        // A file with content that could not be read as an archive is kept
        // before the new archive overwrites its start.
        if (fileSize) {
            LogMsg(2, "Archive is damaged beyond repair: a new archive replaces it");
            // Without a setAside procedure, or when it fails, the old file is left as it is and
            // the open returns null.
            if (!setAside || !setAside(context)) {
                LogMsg(2, "Archive is damaged beyond repair and could not be kept aside: not replaced");
                delete archive;
                return nullptr;
            }
        }
        Create(archive);
        // Covers only the synchronous header write. The first commit may still be running on
        // return, and its result arrives through ArchiveMgrRequestDone.
        if (!archive->m_ioFailed)
            return archive;
        LogMsg(2, "Archive could not be created: its header did not reach the file");
    }
    delete archive;
    return nullptr;
}

// Returns the offset behind the last space taken, read before the store is deleted. Extents still
// waiting for a commit count as taken.
uint64_t ArchiveMgrDestroy (ArchiveMgr * archive) {
    ASSERT(archive);
    const uint64_t end = archive->end;
    delete archive;
    return end;
}
