#include "base/rtl/exe/archmgr.h"

#include "base/os/win32/exe/exefile.h"
#include "base/rtl/crc.h"
#include "base/rtl/exe/archmgrlocal.h"
#include "base/rtl/log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A disk in memory that records every write, flush and marker. Writes are
// seen by reads at once; a flush makes the writes issued before it durable
// when it completes. Completions wait until the test pumps them.
struct MemDisk {
    enum Kind {
        WRITE,
        FLUSH_REQUEST,
        FLUSH_DONE,
        MARKER_DONE,
        OP_DONE
    };
    struct Event {
        Kind kind;
        uint64_t offset;
        Bytes data;
        int op; // OP_DONE: the operation; FLUSH_DONE: the request's event index
    };
    Bytes image;
    std::vector<Event> events;
    struct Completion {
        unsigned kind;
        size_t event; // the request's event
        unsigned result;
    };
    std::deque<Completion> completions;
    unsigned syncReads = 0;
    // Fault injection: the write call of this number (counted from 0, sync
    // and async alike) fails and leaves the disk unchanged; -1: none.
    long failWrite = -1;
    long writeCalls = 0;
    bool failFlushes = false; // every flush reports a failure
    // What the store asked to keep before it wrote a new archive over it.
    std::vector<Bytes> kept;
    bool keepFails = false;
    static bool SetAside (void * context) {
        MemDisk * disk = Of(context);
        if (disk->keepFails)
            return false;
        disk->kept.push_back(disk->image);
        return true;
    }

    static ArchiveIoProcs Procs (bool writable = true) {
        ArchiveIoProcs io = {};
        io.readAsync = ReadAsync;
        io.readSync = ReadSync;
        if (writable) {
            io.flush = Flush;
            io.marker = Marker;
            io.writeAsync = Write;
            io.writeSync = WriteSync;
        }
        return io;
    }

    static MemDisk * Of (void * context) { return static_cast<MemDisk *>(context); }
    static void Flush (void * context) {
        MemDisk * disk = Of(context);
        disk->events.push_back({ FLUSH_REQUEST, 0, {}, 0 });
        disk->completions.push_back({ NOTIFY_FILE_FLUSH, disk->events.size() - 1, disk->failFlushes ? EXE_FILE_ERR_BAD_PATH : 0u });
    }
    static void Marker (void * context) {
        MemDisk * disk = Of(context);
        disk->completions.push_back({ NOTIFY_FILE_MARKER, disk->events.size(), 0 });
    }
    static void ReadAsync (void * context, uint64_t offset, void * destination, unsigned bytes) {
        MemDisk * disk = Of(context);
        ASSERT_LE(offset + bytes, disk->image.size());
        memcpy(destination, disk->image.data() + offset, bytes);
    }
    static bool ReadSync (void * context, uint64_t offset, void * destination, unsigned bytes) {
        MemDisk * disk = Of(context);
        ++disk->syncReads;
        if (offset + bytes > disk->image.size())
            return false;
        memcpy(destination, disk->image.data() + offset, bytes);
        return true;
    }
    static bool WriteSync (void * context, uint64_t offset, const void * source, unsigned bytes) {
        MemDisk * disk = Of(context);
        if (disk->writeCalls == disk->failWrite) {
            ++disk->writeCalls;
            return false;
        }
        Write(context, offset, source, bytes);
        return true;
    }
    static void Write (void * context, uint64_t offset, const void * source, unsigned bytes) {
        MemDisk * disk = Of(context);
        if (disk->writeCalls++ == disk->failWrite) {
            disk->completions.push_back({ NOTIFY_FILE_WRITE, disk->events.size(), EXE_FILE_ERR_BAD_PATH });
            return;
        }
        const uint8_t * src = static_cast<const uint8_t *>(source);
        disk->events.push_back({ WRITE, offset, Bytes(src, src + bytes), 0 });
        Apply(&disk->image, offset, disk->events.back().data);
    }
    static void Apply (Bytes * image, uint64_t offset, const Bytes & data) {
        if (image->size() < offset + data.size())
            image->resize(offset + data.size());
        memcpy(image->data() + offset, data.data(), data.size());
    }

    // Delivers the completions, including those the store's answers cause.
    void Pump (ArchiveMgr * archive) {
        while (!completions.empty()) {
            const Completion done = completions.front();
            completions.pop_front();
            if (done.kind != NOTIFY_FILE_WRITE)
                events.push_back({ done.kind == NOTIFY_FILE_FLUSH ? FLUSH_DONE : MARKER_DONE, 0, {}, (int)done.event });
            ArchiveMgrRequestDone(archive, done.kind, done.result);
        }
    }

    // The file after a crash right after event cut: with keepUnflushed, every
    // write issued by then; otherwise only those a completed flush covers.
    Bytes CrashImage (size_t cut, bool keepUnflushed) const {
        size_t durable = 0;
        for (size_t i = 0; i <= cut && i < events.size(); ++i)
            if (events[i].kind == FLUSH_DONE)
                durable = std::max(durable, (size_t)events[i].op);
        Bytes out;
        for (size_t i = 0; i <= cut && i < events.size(); ++i)
            if (events[i].kind == WRITE && (keepUnflushed || i < durable))
                Apply(&out, events[i].offset, events[i].data);
        return out;
    }
};

struct Progress {
    static std::vector<std::pair<unsigned, unsigned>> s_calls;
    static void Proc (unsigned numer, unsigned denom) { s_calls.push_back({ numer, denom }); }
};
std::vector<std::pair<unsigned, unsigned>> Progress::s_calls;

ArchiveMgr * Open (MemDisk * disk, bool create = true, bool writable = true) {
    Progress::s_calls.clear();
    ArchiveMgr * archive = ArchiveMgrOpen(disk->image.size(), create, MemDisk::Procs(writable), disk, Progress::Proc, MemDisk::SetAside);
    if (archive && writable)
        disk->Pump(archive);
    return archive;
}

Bytes Data (unsigned bytes, uint32_t seed) {
    Bytes out(bytes);
    for (uint8_t & b : out) {
        seed = seed * 1103515245 + 12345;
        b = (uint8_t)(seed >> 16);
    }
    return out;
}

unsigned Write (MemDisk * disk, ArchiveMgr * archive, FileId id, unsigned stream, const Bytes & data, bool pump = true) {
    unsigned index = 0;
    EXPECT_TRUE(ArchiveMgrWrite(archive, id, stream, &index, data.data(), (unsigned)data.size(), 0));
    if (pump)
        disk->Pump(archive);
    return index;
}

// The stream's stored bytes, checked against their CRC; "missing" when absent.
std::string Read (ArchiveMgr * archive, FileId id, unsigned stream) {
    unsigned index, size, extra;
    if (!ArchiveMgrGetStream(archive, id, stream, &index, &size, &extra))
        return "missing";
    std::string data(size, '\0');
    uint32_t crc;
    ArchiveMgrReadStream(archive, index, data.data(), &crc);
    if (crc && crc != Crc32(0, data.data(), size))
        return "bad crc";
    return data;
}

std::string Str (const Bytes & b) {
    return std::string(b.begin(), b.end());
}

uint32_t U32 (const Bytes & image, uint64_t offset) {
    uint32_t v;
    memcpy(&v, image.data() + offset, 4);
    return v;
}

ArchiveHeader HeaderOf (const Bytes & image) {
    ArchiveHeader header;
    memcpy(&header, image.data(), sizeof(header));
    return header;
}

std::vector<ArchiveEntry> TableAt (const Bytes & image, uint64_t offset, unsigned bytes) {
    std::vector<ArchiveEntry> entries(bytes / sizeof(ArchiveEntry));
    memcpy(entries.data(), image.data() + offset, bytes);
    return entries;
}

// Rewrites a table copy in the image with a fresh table CRC.
void PutTable (Bytes * image, uint64_t offset, std::vector<ArchiveEntry> entries) {
    entries[INDEX_MFT].crc = ArchiveTableCrc(entries.data(), (unsigned)entries.size());
    memcpy(image->data() + offset, entries.data(), entries.size() * sizeof(ArchiveEntry));
}

std::vector<std::string> LogLines (LogQueue * reader) {
    std::vector<std::string> lines;
    int severity;
    while (const wchar_t * text = LogQueueNext(reader, &severity)) {
        std::string line;
        for (const wchar_t * c = text; *c; ++c)
            line += (char)*c;
        lines.push_back(line);
    }
    return lines;
}

} // namespace

// --- Format ---------------------------------------------------------------------

TEST(ArchiveFormat, NewArchiveMatchesItsGoldenBytes) {
    MemDisk disk;
    ArchiveMgr * archive = Open(&disk);
    ASSERT_TRUE(archive);
    ASSERT_EQ(disk.image.size(), 896u);
    const uint8_t header[32] = {
        0x33, 0x48, 0x56, 0x1A, 0x20, 0, 0, 0, 0x00, 0x02, 0, 0, 0xE9, 0x52, 0xFF, 0x03,
        0x00, 0x02, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0, 0, 0, 0, 0, 0
    };
    EXPECT_EQ(memcmp(disk.image.data(), header, 32), 0);
    for (unsigned i = 32; i < 512; ++i)
        ASSERT_EQ(disk.image[i], 0) << i;
    const std::vector<ArchiveEntry> entries = TableAt(disk.image, 512, 384);
    ArchiveDescriptor descriptor;
    memcpy(&descriptor, &entries[0], sizeof(descriptor));
    EXPECT_EQ(descriptor.signature, MFT_SIGNATURE);
    EXPECT_EQ(descriptor.generation, 1u);
    EXPECT_EQ(descriptor.reserved, 0u);
    EXPECT_EQ(descriptor.entryCount, 16u);
    EXPECT_EQ(descriptor.reserved2, 0u);
    const ArchiveEntry expected[4] = {
        {},
        { 0, 32, 0, 3, 0, 0, 0 },
        { 0, 0, 0, 3, 0, 0, 0 },
        { 512, 384, 0, 3, 0, 0, 0x3386709F },
    };
    for (unsigned i = 1; i < 16; ++i) {
        const ArchiveEntry want = i < 4 ? expected[i] : ArchiveEntry{};
        EXPECT_EQ(memcmp(&entries[i], &want, sizeof(want)), 0) << "entry " << i;
    }
    EXPECT_EQ(ArchiveMgrDestroy(archive), 1024u);
}

TEST(ArchiveFormat, HeaderValidity) {
    ArchiveHeader good = { ArchiveSignature(), 32, 512, 0, 512, 384, 0 };
    good.headerCrc = ArchiveHeaderCrc(good);
    EXPECT_TRUE(ArchiveHeaderIsValid(good));
    const struct {
        const char * name;
        uint32_t headerSize;
        uint32_t blockSize;
        bool valid;
    } cases[] = {
        { "block size 1", 32, 1, true },
        { "block size 65536", 32, 65536, true },
        { "header size 40", 40, 512, true },
        { "block size 0", 32, 0, false },
        { "block size 3", 32, 3, false },
        { "block size 131072", 32, 131072, false },
        { "header size 31", 31, 512, false },
    };
    for (const auto & c : cases) {
        ArchiveHeader header = good;
        header.headerSize = c.headerSize;
        header.blockSize = c.blockSize;
        header.headerCrc = ArchiveHeaderCrc(header);
        EXPECT_EQ(ArchiveHeaderIsValid(header), c.valid) << c.name;
    }
    ArchiveHeader badCrc = good;
    badCrc.headerCrc ^= 1;
    EXPECT_FALSE(ArchiveHeaderIsValid(badCrc));
}

TEST(ArchiveFormat, TableCrcLeavesOutEntryThree) {
    std::vector<ArchiveEntry> entries(17);
    entries[16].size = 5;
    const uint32_t crc = ArchiveTableCrc(entries.data(), 17);
    const uint8_t * bytes = reinterpret_cast<const uint8_t *>(entries.data());
    EXPECT_EQ(crc, Crc32(Crc32(0, bytes, 72), bytes + 96, 13 * 24));
    entries[3].crc = 12345;
    EXPECT_EQ(ArchiveTableCrc(entries.data(), 17), crc);
}

// --- Free space -------------------------------------------------------------------

namespace {

void VisitFree (const BtreeNode * node, std::vector<std::pair<uint64_t, uint32_t>> * out) {
    if (!node)
        return;
    for (unsigned i = 0; i <= node->count; ++i) {
        VisitFree(node->child[i], out);
        if (i < node->count) {
            const ArchiveExtent * e = static_cast<const ArchiveExtent *>(node->rec[i]);
            out->push_back({ e->offset, e->size });
        }
    }
}

// The free extents in order of offset.
std::vector<std::pair<uint64_t, uint32_t>> FreeExtentsOf (const ArchiveMgr * archive) {
    std::vector<std::pair<uint64_t, uint32_t>> out;
    VisitFree(archive->freeByOffset.m_root, &out);
    return out;
}

bool IsFree (const ArchiveMgr * archive, uint64_t offset, uint32_t size) {
    for (const auto & e : FreeExtentsOf(archive))
        if (e.first <= offset && offset + size <= e.first + e.second)
            return true;
    return offset >= archive->end;
}

// A store with no file: only its free space is used.
struct FreeSpace {
    ArchiveMgr archive;
    FreeSpace() { archive.m_blockSize = 512; }
    std::vector<std::pair<uint64_t, uint32_t>> Extents () const { return FreeExtentsOf(&archive); }
    void Free (uint64_t offset, uint32_t size) {
        ArchivePendingFree(&archive, offset, size);
        ArchiveReleaseFrees(&archive, &archive.pendingFrees);
    }
    // Allocates through an entry of its own.
    uint64_t Alloc (uint32_t size) {
        archive.m_entryArray.ArraySetCount(0);
        ArchiveEntry entry = {};
        entry.flags = FLAG_ENTRY_USED;
        archive.m_entryArray.ArrayAdd(entry);
        return ArchiveEntrySetExtent(&archive, 0, size, 0, 0);
    }
};

using Extents = std::vector<std::pair<uint64_t, uint32_t>>;

} // namespace

TEST(ArchiveFreeSpace, FreeingAtTheEndMovesTheEndBack) {
    FreeSpace fs;
    fs.archive.end = 4096;
    fs.Free(1024, 512); // 1024..1536 free
    EXPECT_EQ(fs.Extents(), (Extents{ { 1024, 512 } }));
    fs.Free(3072, 1024); // reaches the end
    EXPECT_EQ(fs.archive.end, 3072u);
    fs.Free(1536, 1536); // reaches the end and joins the free extent below
    EXPECT_EQ(fs.archive.end, 1024u);
    EXPECT_TRUE(fs.Extents().empty());
}

TEST(ArchiveFreeSpace, NeighboursMerge) {
    for (const std::vector<uint64_t> & order : { std::vector<uint64_t>{ 512, 1024, 1536 }, { 1536, 512, 1024 }, { 1024, 1536, 512 } }) {
        FreeSpace fs;
        fs.archive.end = 8192;
        for (uint64_t offset : order)
            fs.Free(offset, 300); // rounded to a block
        EXPECT_EQ(fs.Extents(), (Extents{ { 512, 1536 } })) << order[0];
    }
}

TEST(ArchiveFreeSpace, BestFitTakesTheSmallestThatServes) {
    FreeSpace fs;
    fs.archive.end = 8192;
    fs.Free(512, 512);
    fs.Free(2048, 1536);
    EXPECT_EQ(fs.Alloc(512), 512u);
    EXPECT_EQ(fs.Extents(), (Extents{ { 2048, 1536 } }));
    EXPECT_EQ(fs.Alloc(1000), 2048u);
    EXPECT_EQ(fs.Extents(), (Extents{ { 3072, 512 } }));
    EXPECT_EQ(fs.Alloc(600), 8192u) << "nothing free is large enough: the end grows";
    EXPECT_EQ(fs.archive.end, 8192u + 1024);
}

TEST(ArchiveFreeSpace, ExactSizeTakesTheLowestOffset) {
    FreeSpace fs;
    fs.archive.end = 16384;
    fs.Free(8192, 512);
    fs.Free(1024, 512);
    fs.Free(4096, 512);
    EXPECT_EQ(fs.Alloc(10), 1024u);
    EXPECT_EQ(fs.Alloc(512), 4096u);
}

// --- Store --------------------------------------------------------------------------

TEST(ArchiveStore, StreamsRoundTripAndKeepTheirEntries) {
    MemDisk disk;
    ArchiveMgr * archive = Open(&disk);
    const Bytes a = Data(100, 1), b = Data(3000, 2), c = Data(1, 3);
    const unsigned ia = Write(&disk, archive, 7, 0, a);
    const unsigned ib = Write(&disk, archive, 7, 11, b);
    const unsigned ic = Write(&disk, archive, 8, 0, c);
    EXPECT_EQ(ia, 16u);
    EXPECT_EQ(ib, 17u);
    EXPECT_EQ(ic, 18u);
    EXPECT_EQ(Read(archive, 7, 0), Str(a));
    EXPECT_EQ(Read(archive, 7, 11), Str(b));
    EXPECT_EQ(Read(archive, 8, 0), Str(c));
    EXPECT_EQ(Read(archive, 7, 12), "missing");
    EXPECT_EQ(Read(archive, 9, 0), "missing");
    const Bytes a2 = Data(5000, 4);
    EXPECT_EQ(Write(&disk, archive, 7, 0, a2), ia) << "a rewritten stream keeps its entry";
    EXPECT_EQ(Write(&disk, archive, 8, 0, {}), ic);
    EXPECT_EQ(Read(archive, 8, 0), "");
    ArchiveMgrDestroy(archive);

    archive = Open(&disk, false);
    ASSERT_TRUE(archive);
    EXPECT_TRUE(Progress::s_calls.empty()) << "no repair";
    EXPECT_EQ(Read(archive, 7, 0), Str(a2));
    EXPECT_EQ(Read(archive, 7, 11), Str(b));
    EXPECT_EQ(Read(archive, 8, 0), "");
    ArchiveMgrDestroy(archive);
}

TEST(ArchiveStore, OldExtentIsFreeOnlyAfterTheCommitCompletes) {
    MemDisk disk;
    ArchiveMgr * archive = Open(&disk);
    const unsigned index = Write(&disk, archive, 5, 0, Data(1, 1));
    const ArchiveEntry first = archive->m_entryArray[index];
    EXPECT_EQ(first.size, 1u);
    EXPECT_FALSE(IsFree(archive, first.offset, 512));
    Write(&disk, archive, 5, 0, Data(600, 2), false);
    const ArchiveEntry moved = archive->m_entryArray[index];
    EXPECT_NE(moved.offset, first.offset);
    EXPECT_EQ(moved.offset % 512, 0u);
    EXPECT_FALSE(IsFree(archive, moved.offset, 1024));
    EXPECT_FALSE(IsFree(archive, first.offset, 512)) << "the running commit still refers to it";
    disk.Pump(archive);
    EXPECT_TRUE(IsFree(archive, first.offset, 512));
    EXPECT_FALSE(IsFree(archive, moved.offset, 1024));
    ArchiveMgrDestroy(archive);
}

TEST(ArchiveStore, WriteDuringACommitIsCommittedWhenItFinishes) {
    MemDisk disk;
    ArchiveMgr * archive = Open(&disk);
    Write(&disk, archive, 1, 0, Data(10, 1), false);
    EXPECT_EQ(archive->m_writeState, STATE_TABLE_FLUSH);
    Write(&disk, archive, 2, 0, Data(20, 2), false);
    EXPECT_TRUE(archive->m_dirty);
    disk.Pump(archive);
    EXPECT_FALSE(archive->m_dirty);
    EXPECT_EQ(archive->m_writeState, STATE_READY);
    EXPECT_EQ(HeaderOf(disk.image).flags, 0u) << "the last commit clears the modification flag";
    ArchiveMgrDestroy(archive);
    archive = Open(&disk, false);
    EXPECT_EQ(Read(archive, 2, 0), Str(Data(20, 2)));
    ArchiveMgrDestroy(archive);
}

TEST(ArchiveStore, SyncFlagZeroAccumulatesUntilSet) {
    MemDisk disk;
    ArchiveMgr * archive = Open(&disk);
    ArchiveMgrSetSyncFlag(archive, 0);
    const size_t flushes = std::count_if(disk.events.begin(), disk.events.end(), [] (const MemDisk::Event & e) { return e.kind == MemDisk::FLUSH_REQUEST; });
    Write(&disk, archive, 1, 0, Data(10, 1));
    Write(&disk, archive, 2, 0, Data(10, 2));
    EXPECT_EQ(HeaderOf(disk.image).flags, ARCHIVE_FLAG_MODIFYING);
    EXPECT_EQ((size_t)std::count_if(disk.events.begin(), disk.events.end(), [] (const MemDisk::Event & e) { return e.kind == MemDisk::FLUSH_REQUEST; }), flushes);
    ArchiveMgrSetSyncFlag(archive, 0); // still commits what is pending
    disk.Pump(archive);
    EXPECT_EQ(HeaderOf(disk.image).flags, 0u);
    ArchiveMgrDestroy(archive);
    archive = Open(&disk, false);
    EXPECT_EQ(Read(archive, 1, 0), Str(Data(10, 1)));
    EXPECT_EQ(Read(archive, 2, 0), Str(Data(10, 2)));
    ArchiveMgrDestroy(archive);
}

TEST(ArchiveStore, ShortOrForeignFilesOpenOnlyWhenCreateIsAllowed) {
    for (unsigned bytes : { 0u, 31u, 32u, 2000u }) {
        SCOPED_TRACE(bytes);
        MemDisk disk;
        disk.image = Data(bytes, bytes);
        EXPECT_FALSE(Open(&disk, false));
        ArchiveMgr * archive = Open(&disk, true);
        ASSERT_TRUE(archive);
        ArchiveMgrDestroy(archive);
        EXPECT_EQ(HeaderOf(disk.image).tableOffset, 512u);
        EXPECT_EQ(U32(disk.image, 512), MFT_SIGNATURE);
    }
}

TEST(ArchiveStore, MarkCorruptAsksForRepairAtTheNextOpen) {
    MemDisk disk;
    ArchiveMgr * archive = Open(&disk);
    Write(&disk, archive, 1, 0, Data(10, 1));
    ArchiveMgrMarkCorrupt(archive);
    EXPECT_EQ(HeaderOf(disk.image).flags, ARCHIVE_FLAG_REPAIR);
    ArchiveMgrDestroy(archive);
    archive = Open(&disk, true);
    ASSERT_TRUE(archive);
    // Tables loaded: no scan; the file check alone, max(1 MiB, 10) steps.
    ASSERT_FALSE(Progress::s_calls.empty());
    EXPECT_EQ(Progress::s_calls.back(), std::make_pair(10u, 10u));
    EXPECT_EQ(Read(archive, 1, 0), Str(Data(10, 1)));
    EXPECT_EQ(HeaderOf(disk.image).flags, 0u) << "the repair's commit clears the request";
    ArchiveMgrDestroy(archive);
}

// --- Directory -----------------------------------------------------------------------

TEST(ArchiveDirectory, LinksShareDataUntilTheLastIdGoes) {
    MemDisk disk;
    ArchiveMgr * archive = Open(&disk);
    const unsigned index = Write(&disk, archive, 7, 0, Data(10, 1));
    EXPECT_EQ(ArchiveMgrLink(archive, 9, 7), 1);
    EXPECT_EQ(ArchiveMgrFind(archive, 9, 0), index);
    EXPECT_EQ(ArchiveMgrLink(archive, 9, 9), 1);
    EXPECT_EQ(ArchiveMgrLink(archive, 11, 8), 0) << "absent target";
    EXPECT_EQ(ArchiveMgrFind(archive, 11, 0), 0u);
    EXPECT_EQ(ArchiveMgrDelete(archive, 7), 1);
    EXPECT_EQ(Read(archive, 9, 0), Str(Data(10, 1)));
    EXPECT_EQ(ArchiveMgrDelete(archive, 7), 0);
    EXPECT_EQ(ArchiveMgrDelete(archive, 9), 1);
    EXPECT_EQ(Read(archive, 9, 0), "missing");
    EXPECT_FALSE(archive->m_entryArray.Count() > index && (archive->m_entryArray[index].flags & FLAG_ENTRY_USED));
    disk.Pump(archive);
    ArchiveMgrDestroy(archive);
}

TEST(ArchiveDirectory, RelinkingFreesTheOldDataOfItsLastId) {
    MemDisk disk;
    ArchiveMgr * archive = Open(&disk);
    Write(&disk, archive, 1, 0, Data(10, 1));
    const unsigned old = Write(&disk, archive, 2, 0, Data(10, 2));
    EXPECT_EQ(ArchiveMgrLink(archive, 2, 1), 1);
    disk.Pump(archive);
    EXPECT_EQ(Read(archive, 2, 0), Str(Data(10, 1)));
    EXPECT_TRUE(old >= archive->m_entryArray.Count() || !(archive->m_entryArray[old].flags & FLAG_ENTRY_USED));
    ArchiveMgrDestroy(archive);
}

TEST(ArchiveDirectory, IdRangeAndListing) {
    MemDisk disk;
    ArchiveMgr * archive = Open(&disk);
    Write(&disk, archive, 9, 0, Data(100, 1));
    Write(&disk, archive, 9, 3, Data(700, 2));
    ArchiveMgrLink(archive, 7, 9);
    ArchiveMgrLink(archive, 12, 9);
    Write(&disk, archive, 20, 0, Data(5, 3));
    disk.Pump(archive);
    for (FileId id : { 7u, 9u, 12u }) {
        FileId lowest, highest;
        EXPECT_EQ(ArchiveMgrGetFileIdRange(archive, id, &lowest, &highest), 1);
        EXPECT_EQ(lowest, 7u);
        EXPECT_EQ(highest, 12u);
    }
    FileId lowest = 1, highest = 1;
    EXPECT_EQ(ArchiveMgrGetFileIdRange(archive, 8, &lowest, &highest), 0);
    EXPECT_EQ(lowest, 0u);
    EXPECT_EQ(highest, 0u);
    EXPECT_EQ(ArchiveMgrGetFileIdRange(archive, 20, &lowest, &highest), 1);
    EXPECT_EQ(lowest, 20u);
    EXPECT_EQ(highest, 20u);

    TArray<ArchiveFileInfo> files;
    ArchiveMgrList(archive, &files);
    ASSERT_EQ(files.Count(), 3u);
    std::map<std::pair<FileId, unsigned>, ArchiveFileInfo> byKey;
    for (const ArchiveFileInfo & info : files)
        byKey[{ info.highestFileId, info.stream }] = info;
    const auto key = [] (FileId id, unsigned stream) { return std::make_pair(id, stream); };
    ASSERT_EQ(byKey.count(key(12, 0)), 1u);
    ASSERT_EQ(byKey.count(key(12, 3)), 1u);
    ASSERT_EQ(byKey.count(key(20, 0)), 1u);
    EXPECT_EQ(byKey[key(12, 0)].lowestFileId, 7u);
    EXPECT_EQ(byKey[key(12, 3)].lowestFileId, 7u);
    EXPECT_EQ(byKey[key(12, 3)].size, 700u);
    EXPECT_EQ(byKey[key(12, 0)].offset, archive->m_entryArray[ArchiveMgrFind(archive, 7, 0)].offset);
    // The group's first stream is listed first.
    unsigned first = 0, further = 0;
    for (unsigned i = 0; i < files.Count(); ++i) {
        if (files[i].highestFileId == 12 && files[i].stream == 0)
            first = i;
        if (files[i].highestFileId == 12 && files[i].stream == 3)
            further = i;
    }
    EXPECT_LT(first, further);
    ArchiveMgrDestroy(archive);
}

TEST(ArchiveDirectory, RecordsAreReusedAndTheLastOneShrinks) {
    MemDisk disk;
    ArchiveMgr * archive = Open(&disk);
    for (FileId id = 1; id <= 3; ++id)
        Write(&disk, archive, id, 0, Data(4, id));
    EXPECT_EQ(archive->dir.records.Count(), 3u);
    ArchiveMgrDelete(archive, 3);
    EXPECT_EQ(archive->dir.records.Count(), 2u);
    ArchiveMgrDelete(archive, 1);
    EXPECT_EQ(archive->dir.records.Count(), 2u);
    EXPECT_EQ(archive->dir.records[0].fileId, 0u);
    Write(&disk, archive, 4, 0, Data(4, 4));
    EXPECT_EQ(archive->dir.records[0].fileId, 4u);
    disk.Pump(archive);
    ArchiveMgrDestroy(archive);
}

TEST(ArchiveDirectory, IdTableSizing) {
    ArchiveDir dir;
    ArchiveDirInit(&dir);
    EXPECT_EQ(dir.buckets.Count(), 512u);
    EXPECT_EQ(dir.nodeCount, 1024u);
    for (FileId id = 1; id <= 1024; ++id)
        ArchiveDirAdd(&dir, id, 16);
    ArchiveDirClear(&dir);
    for (FileId id = 1; id <= 1024; ++id)
        dir.records.ArrayAdd({ id, 16 });
    ArchiveDirClear(&dir);
    EXPECT_GE(dir.nodeCount, 1024u);
    ArchiveDirDestroy(&dir);
}

namespace {

// An archive of three files, its table committed twice after the last
// write of file 3, so that the previous table copy lingers in free space.
struct Fixture {
    MemDisk disk;
    uint64_t tableOffset;
    uint32_t tableSize;
    uint64_t dirOffset;
    Fixture() {
        ArchiveMgr * archive = Open(&disk);
        Write(&disk, archive, 1, 0, Data(100, 1));
        Write(&disk, archive, 1, 5, Data(900, 2));
        Write(&disk, archive, 2, 0, Data(50, 3));
        Write(&disk, archive, 3, 0, Data(2000, 4));
        ArchiveMgrDestroy(archive);
        const ArchiveHeader header = HeaderOf(disk.image);
        tableOffset = header.tableOffset;
        tableSize = header.tableSize;
        dirOffset = TableAt(disk.image, tableOffset, tableSize)[INDEX_DIRECTORY].offset;
    }
    std::vector<ArchiveEntry> Table () const { return TableAt(disk.image, tableOffset, tableSize); }
    // The files found after opening: "1:0 1:5 2:0 3:0" when all are there.
    std::string Contents (ArchiveMgr * archive) {
        std::string out;
        const struct {
            FileId id;
            unsigned stream;
            uint32_t seed;
            unsigned bytes;
        } files[] = { { 1, 0, 1, 100 }, { 1, 5, 2, 900 }, { 2, 0, 3, 50 }, { 3, 0, 4, 2000 } };
        for (const auto & f : files) {
            const std::string data = Read(archive, f.id, f.stream);
            if (data == "missing")
                continue;
            EXPECT_EQ(data, Str(Data(f.bytes, f.seed))) << f.id << ":" << f.stream;
            out += (out.empty() ? "" : " ") + std::to_string(f.id) + ":" + std::to_string(f.stream);
        }
        return out;
    }
};

} // namespace

TEST(ArchiveLoad, DirectoryReconcilesWithTheTable) {
    Fixture f;
    // The directory names entry 17 (a further stream) for id 2 and leaves
    // file 3's first stream without an id.
    std::vector<ArchiveEntry> table = f.Table();
    Bytes records(table[INDEX_DIRECTORY].size);
    memcpy(records.data(), f.disk.image.data() + f.dirOffset, records.size());
    ArchiveDirRecord * rec = reinterpret_cast<ArchiveDirRecord *>(records.data());
    const unsigned count = (unsigned)records.size() / 8;
    unsigned file3Entry = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (rec[i].fileId == 2)
            rec[i].mftIndex = 17;
        if (rec[i].fileId == 3) {
            file3Entry = rec[i].mftIndex;
            rec[i].fileId = 0;
            rec[i].mftIndex = 0;
        }
    }
    memcpy(f.disk.image.data() + f.dirOffset, records.data(), records.size());
    table[INDEX_DIRECTORY].crc = Crc32(0, records.data(), (unsigned)records.size());
    PutTable(&f.disk.image, f.tableOffset, table);

    LogQueue * log = LogQueueCreate(0);
    ArchiveMgr * archive = Open(&f.disk, false);
    ASSERT_TRUE(archive);
    EXPECT_TRUE(Progress::s_calls.empty()) << "reconciling is no repair";
    EXPECT_EQ(f.Contents(archive), "1:0 1:5");
    const std::vector<std::string> lines = LogLines(log);
    LogQueueDestroy(log);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Entry 17 exists in directory but not mft"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Entry " + std::to_string(file3Entry) + " exists in mft but not directory"), lines.end());
    ArchiveMgrDestroy(archive);
}

TEST(ArchiveLoad, DirectoryIndexesOutsideTheTableAreDroppedBeforeSizing) {
    Fixture f;
    std::vector<ArchiveEntry> table = f.Table();
    Bytes records(table[INDEX_DIRECTORY].size);
    memcpy(records.data(), f.disk.image.data() + f.dirOffset, records.size());
    ArchiveDirRecord * rec = reinterpret_cast<ArchiveDirRecord *>(records.data());
    for (unsigned i = 0; i < records.size() / 8; ++i) {
        if (rec[i].fileId == 2)
            rec[i].mftIndex = 0x7FFFFFF0;
        if (rec[i].fileId == 3)
            rec[i].mftIndex = 5;
    }
    memcpy(f.disk.image.data() + f.dirOffset, records.data(), records.size());
    table[INDEX_DIRECTORY].crc = Crc32(0, records.data(), (unsigned)records.size());
    PutTable(&f.disk.image, f.tableOffset, table);
    ArchiveMgr * archive = Open(&f.disk, false);
    ASSERT_TRUE(archive);
    EXPECT_EQ(f.Contents(archive), "1:0 1:5");
    EXPECT_LT(archive->dir.m_mftArray.Count(), 64u);
    ArchiveMgrDestroy(archive);
}

// Each damaged table passes its CRC but fails a check of its chains or
// extents; the open goes to the repair scan, which passes over it and
// takes the previous table copy (before file 3 was written).
TEST(ArchiveLoad, BrokenChainsGoToRepair) {
    const struct {
        const char * name;
        void (*damage)(std::vector<ArchiveEntry> & table);
    } cases[] = {
        { "chained entry is a first stream", [] (std::vector<ArchiveEntry> & t) { t[16].nextStream = 18; } },
        { "chained entry is unused", [] (std::vector<ArchiveEntry> & t) { t[19] = {}; t[17].nextStream = 19; } },
        { "entry in two chains", [] (std::vector<ArchiveEntry> & t) { t[18].nextStream = 17; } },
        { "stream number twice in a chain", [] (std::vector<ArchiveEntry> & t) { t[17].stream = 0; } },
        { "chain loops", [] (std::vector<ArchiveEntry> & t) { t[17].nextStream = 17; } },
        { "chain leaves the table", [] (std::vector<ArchiveEntry> & t) { t[17].nextStream = 1000; } },
        { "chain into the fixed entries", [] (std::vector<ArchiveEntry> & t) { t[17].nextStream = 3; } },
        { "used entry in no chain", [] (std::vector<ArchiveEntry> & t) { t[16].nextStream = 0; } },
        { "extra bytes above the size", [] (std::vector<ArchiveEntry> & t) { t[18].extraBytes = (uint16_t)(t[18].size + 1); } },
        { "extent past the file", [] (std::vector<ArchiveEntry> & t) { t[19].size = 0x10000000; } },
        { "overlapping extents", [] (std::vector<ArchiveEntry> & t) { t[18].offset = t[17].offset; } },
        { "unaligned extent", [] (std::vector<ArchiveEntry> & t) { t[18].offset += 8; } },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        std::vector<ArchiveEntry> table = f.Table();
        ASSERT_EQ(table.size(), 20u);
        ASSERT_EQ(table[16].nextStream, 17u); // file 1: streams 0 and 5
        c.damage(table);
        PutTable(&f.disk.image, f.tableOffset, table);
        ArchiveMgr * archive = Open(&f.disk, false);
        ASSERT_TRUE(archive);
        EXPECT_FALSE(Progress::s_calls.empty()) << "the repair ran";
        EXPECT_EQ(f.Contents(archive), "1:0 1:5 2:0");
        ArchiveMgrDestroy(archive);
    }
}

// --- Repair ---------------------------------------------------------------------------

TEST(ArchiveRepair, ScanTakesTheNewestIntactTable) {
    Fixture f;
    // Damage the current table: the scan finds the copy of the generation before.
    f.disk.image[f.tableOffset + 40] ^= 0xFF;
    LogQueue * log = LogQueueCreate(0);
    ArchiveMgr * archive = Open(&f.disk, true);
    const std::vector<std::string> lines = LogLines(log);
    LogQueueDestroy(log);
    ASSERT_TRUE(archive);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Repairing corrupt archive"), lines.end());
    EXPECT_EQ(f.Contents(archive), "1:0 1:5 2:0");
    ArchiveMgrDestroy(archive);
    // The repair committed: the archive now opens cleanly.
    archive = Open(&f.disk, false);
    ASSERT_TRUE(archive);
    EXPECT_TRUE(Progress::s_calls.empty());
    EXPECT_EQ(f.Contents(archive), "1:0 1:5 2:0");
    ArchiveMgrDestroy(archive);
}

TEST(ArchiveRepair, HeaderThatPointsPastTheFileIsRepaired) {
    Fixture f;
    ArchiveHeader header = HeaderOf(f.disk.image);
    header.tableOffset = f.disk.image.size();
    memcpy(f.disk.image.data(), &header, sizeof(header));
    ArchiveMgr * archive = Open(&f.disk, false);
    ASSERT_TRUE(archive);
    EXPECT_FALSE(Progress::s_calls.empty());
    EXPECT_EQ(f.Contents(archive), "1:0 1:5 2:0 3:0");
    ArchiveMgrDestroy(archive);
}

TEST(ArchiveRepair, GenerationsCompareAcrossTheWrap) {
    const struct {
        uint32_t older;
        uint32_t newer;
        const char * contents;
    } cases[] = {
        { 5, 7, "1:0 1:5 2:0 3:0" },
        { 0xFFFFFFFF, 1, "1:0 1:5 2:0 3:0" },
        { 1, 0xFFFFFFFF, "1:0 1:5 2:0" },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.newer);
        Fixture f;
        // Find the previous copy: a table signature before the current one.
        uint64_t previous = 0;
        for (uint64_t pos = 512; pos < f.disk.image.size(); pos += 512)
            if (pos != f.tableOffset && U32(f.disk.image, pos) == MFT_SIGNATURE && U32(f.disk.image, pos + 12) == 19)
                previous = pos;
        ASSERT_NE(previous, 0u);
        // Only these two copies count: the others lose their signature.
        for (uint64_t pos = 512; pos < f.disk.image.size(); pos += 512)
            if (pos != f.tableOffset && pos != previous && U32(f.disk.image, pos) == MFT_SIGNATURE)
                f.disk.image[pos] ^= 0xFF;
        const struct {
            uint64_t offset;
            uint32_t size;
            uint32_t generation;
        } copies[] = { { previous, 19 * 24, c.older }, { f.tableOffset, f.tableSize, c.newer } };
        for (const auto & copy : copies) {
            std::vector<ArchiveEntry> table = TableAt(f.disk.image, copy.offset, copy.size);
            ArchiveDescriptor descriptor;
            memcpy(&descriptor, &table[0], sizeof(descriptor));
            descriptor.generation = copy.generation;
            memcpy(&table[0], &descriptor, sizeof(descriptor));
            PutTable(&f.disk.image, copy.offset, table);
        }
        ArchiveHeader header = HeaderOf(f.disk.image);
        header.tableSize = 0; // forces the scan
        memcpy(f.disk.image.data(), &header, sizeof(header));
        ArchiveMgr * archive = Open(&f.disk, false);
        ASSERT_TRUE(archive);
        EXPECT_EQ(f.Contents(archive), c.contents);
        ArchiveMgrDestroy(archive);
    }
}

TEST(ArchiveRepair, CandidateWithABadDirectoryIsPassedOver) {
    Fixture f;
    f.disk.image[f.dirOffset] ^= 1;
    ArchiveHeader header = HeaderOf(f.disk.image);
    header.flags |= ARCHIVE_FLAG_REPAIR;
    memcpy(f.disk.image.data(), &header, sizeof(header));
    ArchiveMgr * archive = Open(&f.disk, false);
    ASSERT_TRUE(archive);
    EXPECT_EQ(f.Contents(archive), "1:0 1:5 2:0");
    ArchiveMgrDestroy(archive);
}

TEST(ArchiveRepair, FileWithABadStreamGoesWholeWithItsLinks) {
    Fixture f;
    {
        ArchiveMgr * archive = Open(&f.disk);
        ArchiveMgrLink(archive, 40, 1);
        f.disk.Pump(archive);
        ArchiveMgrDestroy(archive);
    }
    const std::vector<ArchiveEntry> table = TableAt(f.disk.image, HeaderOf(f.disk.image).tableOffset, HeaderOf(f.disk.image).tableSize);
    f.disk.image[table[17].offset + 3] ^= 0x10; // file 1, stream 5
    ArchiveHeader header = HeaderOf(f.disk.image);
    header.flags |= ARCHIVE_FLAG_REPAIR;
    memcpy(f.disk.image.data(), &header, sizeof(header));
    ArchiveMgr * archive = Open(&f.disk, true);
    ASSERT_TRUE(archive);
    EXPECT_EQ(f.Contents(archive), "2:0 3:0");
    EXPECT_EQ(ArchiveMgrFind(archive, 40, 0), 0u);
    ArchiveMgrDestroy(archive);
    archive = Open(&f.disk, false);
    EXPECT_TRUE(Progress::s_calls.empty());
    EXPECT_EQ(f.Contents(archive), "2:0 3:0");
    ArchiveMgrDestroy(archive);
}

TEST(ArchiveRepair, ReadOnlyRepairStaysInMemory) {
    Fixture f;
    f.disk.image[f.tableOffset + 40] ^= 0xFF;
    const Bytes before = f.disk.image;
    ArchiveMgr * archive = Open(&f.disk, false, false);
    ASSERT_TRUE(archive);
    EXPECT_EQ(f.Contents(archive), "1:0 1:5 2:0");
    ArchiveMgrMarkCorrupt(archive); // a read-only store has nothing to write with
    ArchiveMgrDestroy(archive);
    EXPECT_EQ(f.disk.image, before);
}

TEST(ArchiveRepair, NoTableAnywhere) {
    Fixture f;
    for (uint64_t pos = 0; pos + 4 <= f.disk.image.size(); pos += 512)
        if (U32(f.disk.image, pos) == MFT_SIGNATURE)
            f.disk.image[pos] ^= 0xFF;
    MemDisk readOnly;
    readOnly.image = f.disk.image;
    EXPECT_FALSE(Open(&readOnly, false, false));
    ArchiveMgr * archive = Open(&f.disk, true);
    ASSERT_TRUE(archive);
    EXPECT_EQ(f.Contents(archive), "");
    EXPECT_EQ(HeaderOf(f.disk.image).tableOffset, 512u);
    ArchiveMgrDestroy(archive);
}

TEST(ArchiveRepair, ProgressOfAFiveMiBArchive) {
    MemDisk disk;
    ArchiveMgr * archive = Open(&disk);
    Write(&disk, archive, 1, 0, Data(5 * 1024 * 1024 - 8192, 1));
    Write(&disk, archive, 2, 0, Data(10, 2));
    ArchiveMgrDestroy(archive);
    ASSERT_GT(disk.image.size(), 4u << 20);
    ASSERT_LE(disk.image.size(), 5u << 20);
    const ArchiveHeader header = HeaderOf(disk.image);
    disk.image[header.tableOffset + 30] ^= 1;
    MemDisk readOnly;
    readOnly.image = disk.image;
    archive = Open(&readOnly, false, false);
    ASSERT_TRUE(archive);
    const auto & calls = Progress::s_calls;
    ASSERT_GE(calls.size(), 6u);
    for (unsigned k = 0; k < 5; ++k)
        EXPECT_EQ(calls[k], std::make_pair(k, 15u));
    EXPECT_LE(calls.size(), 5u + 10u + 1u);
    EXPECT_EQ(calls.back(), std::make_pair(15u, 15u));
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_LT(calls[i - 1].first, calls[i].first);
    ArchiveMgrDestroy(archive);
}

// --- Crash consistency --------------------------------------------------------------

namespace {

using State = std::map<std::pair<FileId, unsigned>, std::string>;

const FileId s_scriptIds[] = { 1, 2, 3, 4, 5, 6 };
const unsigned s_scriptStreams[] = { 0, 1 };

State ReadState (ArchiveMgr * archive) {
    State state;
    for (FileId id : s_scriptIds)
        for (unsigned stream : s_scriptStreams) {
            const std::string data = Read(archive, id, stream);
            if (data != "missing")
                state[{ id, stream }] = data;
        }
    return state;
}

// Runs a script of operations, recording the state the archive must show
// after each clean point (every commit done, nothing dirty).
struct Script {
    MemDisk disk;
    ArchiveMgr * archive = nullptr;
    State model;
    std::vector<State> snapshots; // by clean point
    std::vector<size_t> cleanAt; // event count at each clean point
    // States a commit may leave between two clean points: a write made
    // while a commit runs is committed by a second commit of its own.
    std::map<int, std::vector<State>> between;

    void Clean () {
        disk.Pump(archive);
        if (archive->m_dirty || archive->m_writeState != STATE_READY)
            return;
        snapshots.push_back(model);
        cleanAt.push_back(disk.events.size());
    }
    void Put (FileId id, unsigned stream, const Bytes & data, bool pump = true) {
        Write(&disk, archive, id, stream, data, false);
        model[{ id, stream }] = Str(data);
        if (pump)
            Clean();
        else
            between[(int)snapshots.size() - 1].push_back(model);
    }
    void Delete (FileId id) {
        ArchiveMgrDelete(archive, id);
        for (unsigned stream : s_scriptStreams)
            model.erase({ id, stream });
        Clean();
    }
    void Link (FileId link, FileId existing) {
        ArchiveMgrLink(archive, link, existing);
        for (unsigned stream : s_scriptStreams) {
            model.erase({ link, stream });
            if (model.count({ existing, stream }))
                model[{ link, stream }] = model[{ existing, stream }];
        }
        Clean();
    }
    void Run () {
        archive = Open(&disk);
        Clean();
        Put(1, 0, Data(100, 1));
        Put(2, 0, Data(600, 2));
        Put(1, 1, Data(1, 3));
        Put(1, 0, Data(2000, 4)); // moves to a larger extent
        Link(3, 1);
        Delete(1);
        ArchiveMgrSetSyncFlag(archive, 0);
        Put(4, 0, Data(5000, 5));
        Put(5, 0, Data(10, 6));
        Delete(2);
        ArchiveMgrSetSyncFlag(archive, 1);
        Clean();
        Put(6, 0, Data(700, 7), false); // the next write lands during this commit
        Put(4, 1, Data(300, 8));
        Delete(3);
        Put(2, 0, Data(50, 9));
        ArchiveMgrDestroy(archive);
        archive = nullptr;
    }
};

} // namespace

TEST(ArchiveCrash, EveryCutReopensAtACommittedState) {
    Script script;
    script.Run();
    ASSERT_GE(script.snapshots.size(), 10u);
    unsigned repairs = 0;
    for (bool keepUnflushed : { false, true }) {
        for (size_t cut = 0; cut < script.disk.events.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << "cut after event " << cut << (keepUnflushed ? ", unflushed writes kept" : ", unflushed writes lost"));
            // The last clean point at or before the cut, and the next one.
            int before = -1;
            while (before + 1 < (int)script.cleanAt.size() && script.cleanAt[before + 1] <= cut + 1)
                ++before;
            MemDisk disk;
            disk.image = script.disk.CrashImage(cut, keepUnflushed);
            ArchiveMgr * archive = Open(&disk, false);
            if (!archive) {
                EXPECT_EQ(before, -1) << "an archive was committed before the cut";
                continue;
            }
            if (!Progress::s_calls.empty() && before >= 0)
                ++repairs;
            const State state = ReadState(archive);
            ArchiveMgrDestroy(archive);
            const bool atBefore = before >= 0 && state == script.snapshots[before];
            const bool atAfter = before + 1 < (int)script.snapshots.size() && state == script.snapshots[before + 1];
            const std::vector<State> & others = script.between[before];
            const bool atCommit = std::find(others.begin(), others.end(), state) != others.end();
            EXPECT_TRUE(atBefore || atAfter || atCommit) << "clean point " << before << " of " << script.snapshots.size() << ", " << state.size() << " streams";
            if (HasFailure())
                return;
        }
    }
    // Only cuts inside the creation of the archive need the scan.
    EXPECT_EQ(repairs, 0u);
}

TEST(ArchiveRepair, ByteFlipsNeverStopTheOpen) {
    Fixture f;
    uint32_t seed = 1234;
    unsigned opened = 0;
    for (unsigned round = 0; round < 2000; ++round) {
        MemDisk disk;
        disk.image = f.disk.image;
        const unsigned flips = 1 + round % 4;
        for (unsigned i = 0; i < flips; ++i) {
            seed = seed * 1103515245 + 12345;
            // Aim at the header, the tables and the directory most of the time.
            const unsigned where = (seed >> 8) % 4;
            const uint64_t base = where == 0 ? 0 : where == 1 ? f.tableOffset
                : where == 2                                  ? f.dirOffset
                                                              : 0;
            const uint64_t span = where == 0 ? 32 : where == 1 ? f.tableSize
                : where == 2                                   ? 24
                                                               : disk.image.size();
            disk.image[base + (seed >> 4) % span] ^= (uint8_t)(1 + (seed >> 16) % 255);
        }
        const bool writable = round & 1;
        ArchiveMgr * archive = Open(&disk, writable, writable);
        if (!archive)
            continue;
        ++opened;
        // After a repair only intact streams are left; without one, damaged
        // data is caught by its CRC when read.
        if (!Progress::s_calls.empty()) {
            for (FileId id = 1; id <= 3; ++id)
                for (unsigned stream : { 0u, 5u })
                    EXPECT_NE(Read(archive, id, stream), "bad crc") << round;
        }
        ArchiveMgrDestroy(archive);
        if (writable) {
            // A writable open leaves an archive that opens cleanly.
            ArchiveMgr * again = Open(&disk, false);
            ASSERT_TRUE(again) << round;
            EXPECT_TRUE(Progress::s_calls.empty()) << round;
            ArchiveMgrDestroy(again);
        }
        if (HasFailure())
            return;
    }
    EXPECT_GT(opened, 1500u);
}

// Every write of a change, failed in turn: the store commits nothing after
// the failure, refuses later writes, and the file reopens in the state of
// the last commit that reached it whole (the header's final update may be
// the one that failed, and then the change is in).
TEST(ArchiveFaults, FailedWriteLeavesTheLastCommittedState) {
    Fixture base;
    MemDisk probe;
    probe.image = base.disk.image;
    {
        ArchiveMgr * archive = Open(&probe);
        probe.writeCalls = 0;
        Write(&probe, archive, 1, 0, Data(300, 9));
        Write(&probe, archive, 4, 0, Data(700, 8));
        ArchiveMgrDestroy(archive);
    }
    const long writes = probe.writeCalls;
    ASSERT_GT(writes, 4);
    for (long fail = 0; fail < writes; ++fail) {
        SCOPED_TRACE(fail);
        MemDisk disk;
        disk.image = base.disk.image;
        ArchiveMgr * archive = Open(&disk);
        disk.writeCalls = 0;
        disk.failWrite = fail;
        // The second change is refused when the first one's failure is known.
        const Bytes newOne = Data(300, 9), newFour = Data(700, 8);
        unsigned index;
        EXPECT_TRUE(ArchiveMgrWrite(archive, 1, 0, &index, newOne.data(), (unsigned)newOne.size(), 0));
        disk.Pump(archive);
        const bool refused = !ArchiveMgrWrite(archive, 4, 0, &index, newFour.data(), (unsigned)newFour.size(), 0);
        disk.Pump(archive);
        EXPECT_TRUE(ArchiveMgrFailed(archive));
        (void)refused;
        index = 1;
        EXPECT_FALSE(ArchiveMgrWrite(archive, 5, 0, &index, "x", 1, 0));
        EXPECT_EQ(index, 0u);
        EXPECT_FALSE(ArchiveMgrSetSyncFlag(archive, 1));
        ArchiveMgrDestroy(archive);

        MemDisk reopened;
        reopened.image = disk.image;
        archive = Open(&reopened, false, false);
        ASSERT_TRUE(archive);
        const std::string one = Read(archive, 1, 0);
        const std::string four = Read(archive, 4, 0);
        const bool first = one == Str(Data(300, 9));
        EXPECT_TRUE(first || one == Str(Data(100, 1)));
        EXPECT_TRUE(four == "missing" || (first && four == Str(Data(700, 8)))) << four.size();
        EXPECT_EQ(Read(archive, 2, 0), Str(Data(50, 3)));
        EXPECT_EQ(Read(archive, 5, 0), "missing");
        ArchiveMgrDestroy(archive);
    }
}

TEST(ArchiveFaults, FailedFlushCommitsNothing) {
    Fixture f;
    const Bytes before = f.disk.image;
    ArchiveMgr * archive = Open(&f.disk);
    f.disk.failFlushes = true;
    Write(&f.disk, archive, 1, 0, Data(300, 9));
    EXPECT_TRUE(ArchiveMgrFailed(archive));
    ArchiveMgrDestroy(archive);
    EXPECT_EQ(HeaderOf(f.disk.image).tableOffset, HeaderOf(before).tableOffset);
    MemDisk reopened;
    reopened.image = f.disk.image;
    archive = Open(&reopened, false, false);
    ASSERT_TRUE(archive);
    EXPECT_EQ(f.Contents(archive), "1:0 1:5 2:0 3:0");
    ArchiveMgrDestroy(archive);
}

TEST(ArchiveFaults, NewArchiveWhoseHeaderWriteFailsDoesNotOpen) {
    MemDisk disk;
    disk.failWrite = 0;
    EXPECT_FALSE(Open(&disk, true));
}

// Every header byte, damaged in turn: each committed file is back, or the
// damaged file was kept before a new archive replaced it, with a log line.
// Nothing asserts.
TEST(ArchiveFaults, EveryHeaderByteDamaged) {
    Fixture f;
    LogQueue * log = LogQueueCreate(0);
    for (unsigned offset = 0; offset < ARCHIVE_HEADER_BYTES; ++offset) {
        for (uint8_t mask : { (uint8_t)0x01, (uint8_t)0x80, (uint8_t)0xFF }) {
            SCOPED_TRACE(testing::Message() << offset << " ^ " << (unsigned)mask);
            MemDisk disk;
            disk.image = f.disk.image;
            disk.image[offset] ^= mask;
            const Bytes damaged = disk.image;
            LogLines(log);
            ArchiveMgr * archive = Open(&disk, true);
            ASSERT_TRUE(archive);
            const std::string contents = f.Contents(archive);
            const std::vector<std::string> lines = LogLines(log);
            ArchiveMgrDestroy(archive);
            if (contents != "1:0 1:5 2:0 3:0") {
                EXPECT_EQ(contents, "");
                ASSERT_EQ(disk.kept.size(), 1u);
                EXPECT_EQ(disk.kept[0], damaged);
                bool logged = false;
                for (const std::string & line : lines)
                    logged |= line.find("beyond repair") != std::string::npos;
                EXPECT_TRUE(logged);
                // Only a damaged signature loses the archive.
                EXPECT_LT(offset, 4u);
            } else {
                EXPECT_TRUE(disk.kept.empty());
                // The repaired header reopens without a repair.
                MemDisk again;
                again.image = disk.image;
                archive = Open(&again, false, false);
                ASSERT_TRUE(archive);
                EXPECT_EQ(f.Contents(archive), "1:0 1:5 2:0 3:0");
                ArchiveMgrDestroy(archive);
            }

            // Read-only: recovered in memory, or refused.
            MemDisk readOnly;
            readOnly.image = damaged;
            if ((archive = Open(&readOnly, false, false)) != nullptr)
                ArchiveMgrDestroy(archive);
        }
    }
    LogQueueDestroy(log);
}

TEST(ArchiveFaults, DamagedFileThatCannotBeKeptIsNotReplaced) {
    Fixture f;
    f.disk.image[0] ^= 1;
    const Bytes damaged = f.disk.image;
    f.disk.keepFails = true;
    EXPECT_FALSE(Open(&f.disk, true));
    EXPECT_EQ(f.disk.image, damaged);
}
