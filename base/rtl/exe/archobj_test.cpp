#include "base/rtl/exe/archobj.h"

#include "base/compress/cmp.h"
#include "base/rtl/exe/archmgrlocal.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/exe/filetestutil.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>

namespace {

std::string Random (unsigned n, uint32_t seed) {
    std::string data(n, 0);
    for (unsigned i = 0; i < n; ++i) {
        seed = seed * 1103515245 + 12345;
        data[i] = (char)(seed >> 16);
    }
    return data;
}

std::string Record (uint16_t size, uint16_t type, const std::string & payload) {
    std::string record(4, 0);
    MemCopy(&record[0], &size, 2);
    MemCopy(&record[2], &type, 2);
    return record + payload;
}

std::string Word (uint32_t value) {
    std::string word(4, 0);
    MemCopy(&word[0], &value, 4);
    return word;
}

class ArchiveObjTest : public testing::Test {
protected:
    CFileTestDir m_dir{ L"zq-archobj" };

    HArchive Open (const wchar_t name[]) {
        int error = -1;
        HArchive archive = ArchiveOpen(m_dir.Path(name).c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        EXPECT_TRUE(archive);
        return archive;
    }

    static ExeArchive * Object (HArchive archive) { return ArchiveFromFileObj(FileGetArchive(archive)); }

    static void Close (HArchive archive) { FileTestCloseArchive(archive); }

    static void Store (HArchive archive, FileId fileId, unsigned stream, const std::string & data, unsigned flags = 0) {
        int opened = 0;
        EXPECT_TRUE(ArchiveWriteFile(Object(archive), fileId, stream, data.data(), (unsigned)data.size(), flags, &opened));
        EXPECT_EQ(opened, 1);
        ArchiveCloseFile(Object(archive), fileId, stream, &opened);
        // Its write holds the entry, and the entry its buffer, until done.
        FileTestWaitIdle(Object(archive));
    }

    // Stores bytes exactly as given, the last extraBytes of them a trailer.
    static void StoreRaw (HArchive archive, FileId fileId, const std::string & data, unsigned extraBytes) {
        CFileLock lock;
        unsigned index;
        EXPECT_TRUE(ArchiveMgrWrite(Object(archive)->m_archiveMgr, fileId, 0, &index, data.data(), (unsigned)data.size(), extraBytes));
    }

    static std::string Read (HArchive archive, FileId fileId, unsigned stream = 0) {
        HFile file = FileOpenIdStream(archive, fileId, stream, FILE_OPEN_READ, nullptr);
        if (!file)
            return "<missing>";
        unsigned bytes;
        const void * data = FileLock(file, &bytes);
        std::string text(static_cast<const char *>(data), bytes);
        FileUnlock(file, data);
        HandleClose(file);
        return text;
    }

    static void StoredForm (HArchive archive, FileId fileId, unsigned * size, unsigned * extra) {
        CFileLock lock;
        unsigned index;
        EXPECT_TRUE(ArchiveMgrGetStream(Object(archive)->m_archiveMgr, fileId, 0, &index, size, extra));
    }

    static bool RepairRequested (HArchive archive) {
        CFileLock lock;
        return (Object(archive)->m_archiveMgr->header.flags & ARCHIVE_FLAG_REPAIR) != 0;
    }
};

TEST_F(ArchiveObjTest, DataIsStoredCompressedOnlyWhenThatSavesEightBytes) {
    struct Case {
        FileId fileId;
        std::string data;
        unsigned flags;
        bool compressed;
    };
    const Case cases[] = {
        { 20, std::string(1000, 0), 0, true },
        { 21, Random(10, 1), 0, false },
        { 22, Random(5000, 2), 0, false },
        { 23, std::string(1000, 0), ARCHIVE_WRITE_FLAG_RAW, false },
        { 24, "", 0, false },
        { 25, std::string(16, 'a'), 0, false },
        { 26, std::string(100000, 'q') + Random(3000, 3), 0, true },
    };
    HArchive archive = Open(L"pack.dat");
    for (const Case & c : cases) {
        Store(archive, c.fileId, 0, c.data, c.flags);
        unsigned size, extra;
        StoredForm(archive, c.fileId, &size, &extra);
        EXPECT_EQ(extra, c.compressed ? ARCHIVE_TRAILER_BYTES : 0u) << c.fileId;
        if (c.compressed)
            EXPECT_LE(size + ARCHIVE_MIN_SAVING, c.data.size() + ARCHIVE_TRAILER_BYTES) << c.fileId;
        else
            EXPECT_EQ(size, c.data.size()) << c.fileId;
        EXPECT_EQ(Read(archive, c.fileId), c.data) << c.fileId;
    }
    Close(archive);
    archive = Open(L"pack.dat");
    for (const Case & c : cases)
        EXPECT_EQ(Read(archive, c.fileId), c.data) << c.fileId;
    Close(archive);
}

// A block packed elsewhere (a download's) is kept as it came: the stored
// form is that block and its trailer, and it reads back as the content.
TEST_F(ArchiveObjTest, APackedBlockGivenIsStoredAsItStands) {
    struct Case {
        FileId fileId;
        std::string data;
        bool givePacked;
        bool compressed;
    };
    const Case cases[] = {
        { 30, std::string(1000, 0) + Random(200, 4), true, true },
        { 31, std::string(100000, 'q') + Random(3000, 5), true, true },
        { 32, std::string(1000, 0), false, false }, // no block: the bytes as they are
        { 33, Random(5000, 6), true, false }, // the coder stored it
        { 34, std::string(16, 'a'), true, false }, // saves under 8 bytes
    };
    HArchive archive = Open(L"packed.dat");
    for (const Case & c : cases) {
        std::vector<uint8_t> packed(c.data.size());
        unsigned packedBytes = 0;
        CmpCompress(packed.data(), &packedBytes, c.data.data(), (unsigned)c.data.size(), nullptr, 0, 0);
        int opened = 0;
        EXPECT_TRUE(ArchiveWriteFilePacked(Object(archive), c.fileId, 0, c.data.data(), (unsigned)c.data.size(), c.givePacked ? packed.data() : nullptr, c.givePacked ? packedBytes : 0, &opened));
        ArchiveCloseFile(Object(archive), c.fileId, 0, &opened);
        FileTestWaitIdle(Object(archive));
        unsigned size, extra;
        StoredForm(archive, c.fileId, &size, &extra);
        EXPECT_EQ(extra, c.compressed ? ARCHIVE_TRAILER_BYTES : 0u) << c.fileId;
        EXPECT_EQ(size, c.compressed ? packedBytes + ARCHIVE_TRAILER_BYTES : (unsigned)c.data.size()) << c.fileId;
        EXPECT_EQ(Read(archive, c.fileId), c.data) << c.fileId;
    }
    Close(archive);
    archive = Open(L"packed.dat");
    for (const Case & c : cases)
        EXPECT_EQ(Read(archive, c.fileId), c.data) << c.fileId;
    Close(archive);
}

TEST_F(ArchiveObjTest, AStreamIsExpandedOncePerOpening) {
    HArchive archive = Open(L"once.dat");
    Store(archive, 7, 0, std::string(1000, 0));
    HFile file = FileOpenIdStream(archive, 7, 0, FILE_OPEN_READ, nullptr);
    unsigned first, second;
    const void * a = FileLock(file, &first);
    const void * b = FileLock(file, &second);
    EXPECT_EQ(a, b);
    EXPECT_EQ(first, 1000u);
    EXPECT_EQ(second, 1000u);
    FileUnlock(file, a);
    FileUnlock(file, b);
    HandleClose(file);
    Close(archive);
}

// Trailers: well-formed ones give the content; every malformed one, and
// data that does not expand, reads as 0 bytes with the message and the
// repair mark, and stops nothing.
TEST_F(ArchiveObjTest, TrailersAreCheckedBeforeTheyAreBelieved) {
    const std::string content = std::string(3000, 'a') + Random(200, 4);
    std::string packed(content.size(), 0);
    unsigned packedBytes;
    CmpCompress(&packed[0], &packedBytes, content.data(), (unsigned)content.size(), nullptr, 0, 0);
    packed.resize(packedBytes);
    ASSERT_LT(packedBytes + 8, content.size());
    const std::string sizeRecord = Record(8, 0x8001, Word((uint32_t)content.size()));
    struct Case {
        const char * name;
        std::string data;
        std::string trailer;
        const char * expected; // null: corrupt; "" and others: that text
    };
    const std::string skip = Record(6, 0x0001, "xy");
    const Case cases[] = {
        { "only skippable records", "hello", skip, "hello" },
        { "skippable then size", packed, skip + sizeRecord, "" },
        { "content size 0", "as stored", Record(8, 0x8001, Word(0)), "as stored" },
        { "unknown type", "hello", Record(8, 0x8002, Word(5)), nullptr },
        { "record size 0", "hello", Record(0, 0x0001, "") + "\0\0\0\0", nullptr },
        { "record size 2", "hello", Record(2, 0x0001, "") + "\0\0\0\0", nullptr },
        { "record past the end", "hello", Record(12, 0x0001, "xyzw"), nullptr },
        { "bytes left over", packed, sizeRecord + "zz", nullptr },
        { "size record of 12 bytes", packed, Record(12, 0x8001, Word((uint32_t)content.size()) + Word(0)), nullptr },
        { "content smaller than the stored bytes", packed, Record(8, 0x8001, Word(packedBytes - 1)), nullptr },
        { "content of 4 GiB", packed, Record(8, 0x8001, Word(0xFFFFFFF0)), nullptr },
        { "content beyond the coder's ratio", "tiny", Record(8, 0x8001, Word(4 * 65536 + 1)), nullptr },
        { "data that does not expand", Random(500, 5), Record(8, 0x8001, Word(4000)), nullptr },
    };
    HArchive archive = Open(L"trailer.dat");
    CLogCapture log;
    FileId fileId = 100;
    for (const Case & c : cases) {
        ++fileId;
        StoreRaw(archive, fileId, c.data + c.trailer, (unsigned)c.trailer.size());
        const std::string read = Read(archive, fileId);
        if (!c.expected) {
            EXPECT_EQ(read, "") << c.name;
            char message[64];
            snprintf(message, sizeof(message), "File 0x%x stream 0x0 is corrupt", fileId);
            EXPECT_TRUE(log.Contains(message)) << c.name;
            EXPECT_TRUE(RepairRequested(archive)) << c.name;
        } else {
            EXPECT_EQ(read, *c.expected ? std::string(c.expected) : content) << c.name;
        }
    }
    Store(archive, 50, 0, "good");
    Close(archive);

    // The repair at the next open keeps every file: their stored bytes are
    // what their checksums say.
    archive = Open(L"trailer.dat");
    EXPECT_FALSE(RepairRequested(archive));
    EXPECT_EQ(Read(archive, 50), "good");
    EXPECT_EQ(Read(archive, 101), "hello");
    EXPECT_EQ(Read(archive, 104), "");
    Close(archive);
}

// The content of a stream whose trailer holds only skippable records is
// followed by the 16-bit zero that every lock promises.
TEST_F(ArchiveObjTest, ContentBeforeSkippableRecordsEndsInAZero) {
    HArchive archive = Open(L"zero.dat");
    StoreRaw(archive, 7, "text" + Record(8, 0x0001, "abcd"), 8);
    HFile file = FileOpenIdStream(archive, 7, 0, FILE_OPEN_READ, nullptr);
    ASSERT_TRUE(file);
    unsigned bytes;
    const char * data = static_cast<const char *>(FileLock(file, &bytes));
    ASSERT_EQ(bytes, 4u);
    EXPECT_EQ(std::string(data, 4), "text");
    EXPECT_EQ(data[4], 0);
    EXPECT_EQ(data[5], 0);
    FileUnlock(file, data);
    HandleClose(file);
    Close(archive);
}

// Content sizes that the trailer claims within the plausible bounds, some
// far beyond what the process can hold, over packed bytes that hold far
// less: each reads as corrupt with its log line, the program goes on, and
// no memory is asked for the claim.
TEST_F(ArchiveObjTest, LargeClaimedContentSizesReadAsCorrupt) {
    struct Case {
        unsigned storedBytes;
        uint32_t claimed;
        bool packed; // the stored bytes are a coded block, not noise
    };
    const Case cases[] = {
        { 1024, 40u << 20, false }, // tens of megabytes from about 1 KB
        { 1024, 66u << 20, false },
        { 1024, 66u << 20, true },
        { 16384, 0x40000000, false }, // 1 GiB
        { 17000, 0x40000000, true },
        { 0x8000, 0x40000000, false },
    };
    HArchive archive = Open(L"claims.dat");
    CLogCapture log;
    FileId fileId = 10;
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.claimed << " from " << c.storedBytes << (c.packed ? " packed" : ""));
        std::string stored = Random(c.storedBytes, fileId);
        if (c.packed) {
            // Text of small words packs to about a third: a real block of
            // about the stored size.
            std::string text;
            while (text.size() < 3 * c.storedBytes)
                text += "the archive stores " + std::to_string(text.size() * 7919 % 1000) + " files; ";
            std::string block(text.size(), 0);
            unsigned bytes = 0;
            CmpCompress(&block[0], &bytes, text.data(), (unsigned)text.size(), nullptr, 0, 0);
            ASSERT_LT(bytes, text.size());
            stored = block.substr(0, bytes);
        }
        const std::string trailer = Record(8, 0x8001, Word(c.claimed));
        ++fileId;
        StoreRaw(archive, fileId, stored + trailer, (unsigned)trailer.size());
        MemResetLargestRequest();
        EXPECT_EQ(Read(archive, fileId), "");
        EXPECT_LT(MemGetLargestRequest(), 1u << 20);
        char message[64];
        snprintf(message, sizeof(message), "File 0x%x stream 0x0 is corrupt", fileId);
        EXPECT_TRUE(log.Contains(message));
    }
    // A stream that really expands that far is read whole.
    const std::string zeros(12u << 20, 0);
    Store(archive, 40, 0, zeros);
    unsigned size, extra;
    StoredForm(archive, 40, &size, &extra);
    EXPECT_LT(size, 4096u);
    EXPECT_EQ(Read(archive, 40), zeros);
    Close(archive);
}

TEST_F(ArchiveObjTest, StoredChecksumsAreVerifiedUnlessZero) {
    HArchive archive = Open(L"crc.dat");
    Store(archive, 7, 0, "checked data", ARCHIVE_WRITE_FLAG_RAW);
    ExeArchive * object = Object(archive);
    CLogCapture log;
    struct Case {
        uint32_t crcChange; // xor into the stored CRC; ~0 sets it to 0
        const char * expected;
    };
    const Case cases[] = { { 0, "checked data" }, { 1, "" }, { ~0u, "checked data" } };
    for (const Case & c : cases) {
        uint32_t saved;
        {
            CFileLock lock;
            const unsigned index = ArchiveMgrFind(object->m_archiveMgr, 7, 0);
            uint32_t & crc = object->m_archiveMgr->m_entryArray[index].crc;
            saved = crc;
            crc = c.crcChange == ~0u ? 0 : crc ^ c.crcChange;
        }
        EXPECT_EQ(Read(archive, 7), c.expected) << c.crcChange;
        CFileLock lock;
        object->m_archiveMgr->m_entryArray[ArchiveMgrFind(object->m_archiveMgr, 7, 0)].crc = saved;
    }
    EXPECT_TRUE(log.Contains("File 0x7 stream 0x0 is corrupt"));
    Close(archive);
}

TEST_F(ArchiveObjTest, LinkedIdsShareOneEntryAndOneBuffer) {
    HArchive archive = Open(L"links.dat");
    Store(archive, 7, 0, std::string(2000, 'z'));
    ExeArchive * object = Object(archive);
    EXPECT_TRUE(ArchiveLinkFile(object, 9, 7));
    HFile seven = FileOpenIdStream(archive, 7, 0, FILE_OPEN_READ, nullptr);
    HFile nine = FileOpenIdStream(archive, 9, 0, FILE_OPEN_READ, nullptr);
    unsigned a, b;
    const void * dataA = FileLock(seven, &a);
    const void * dataB = FileLock(nine, &b);
    EXPECT_EQ(dataA, dataB);
    EXPECT_EQ(a, 2000u);
    unsigned entries = 0;
    {
        CFileLock lock;
        for (ExeArchiveFile * file = object->m_hashTable.HashHead(); file; file = object->m_hashTable.HashNext(file))
            ++entries;
    }
    EXPECT_EQ(entries, 1u);
    FileUnlock(seven, dataA);
    FileUnlock(nine, dataB);
    HandleClose(seven);
    HandleClose(nine);
    EXPECT_FALSE(object->m_hashTable.Head());
    Close(archive);
}

TEST_F(ArchiveObjTest, OpenForReadAndWriteOfAMissingStreamHoldsItFromTheFirstWrite) {
    HArchive archive = Open(L"open.dat");
    ExeArchive * object = Object(archive);
    int opened = 0;
    EXPECT_FALSE(ArchiveOpenFile(object, 7, 0, FILE_OPEN_READ, &opened));
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(ArchiveOpenFile(object, 7, 0, FILE_OPEN_READ | FILE_OPEN_WRITE, &opened));
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(ArchiveWriteFile(object, 7, 0, "abc", 3, 0, &opened));
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(ArchiveIsFileReady(object, 7, 0));
    unsigned bytes;
    void * data = ArchiveReadFile(object, 7, 0, &bytes);
    EXPECT_EQ(std::string(static_cast<const char *>(data), bytes), "abc");
    FileReleaseBuffer(data);
    ArchiveCloseFile(object, 7, 0, &opened);
    EXPECT_EQ(opened, 0);
    FileTestWaitIdle(object);
    EXPECT_FALSE(object->m_hashTable.Head());
    Close(archive);
}

int CountProgress (void * param, uint64_t done, uint64_t total) {
    auto * calls = static_cast<std::vector<std::pair<uint64_t, uint64_t>> *>(param);
    calls->push_back({ done, total });
    return 1;
}

int CancelAtSecond (void * param, uint64_t, uint64_t) {
    return ++*static_cast<int *>(param) < 2;
}

// Every id of an archive with its streams' contents.
std::map<std::pair<FileId, unsigned>, std::string> Contents (HArchive archive) {
    TArray<ArchiveFileInfo> list;
    ArchiveListFiles(ArchiveFromFileObj(FileGetArchive(archive)), &list);
    std::map<std::pair<FileId, unsigned>, std::string> contents;
    for (const ArchiveFileInfo & info : list) {
        for (FileId id : { info.lowestFileId, info.highestFileId }) {
            HFile file = FileOpenIdStream(archive, id, info.stream, FILE_OPEN_READ, nullptr);
            unsigned bytes;
            const void * data = FileLock(file, &bytes);
            contents[{ id, info.stream }] = std::string(static_cast<const char *>(data), bytes);
            FileUnlock(file, data);
            HandleClose(file);
        }
    }
    return contents;
}

class ArchiveCopyTest : public ArchiveObjTest {
protected:
    void SetUp () override {
        m_src = Open(L"src.dat");
        Store(m_src, 7, 0, "seven main");
        Store(m_src, 7, 1, std::string(3000, '7'));
        EXPECT_TRUE(ArchiveLinkFile(Object(m_src), 9, 7));
        EXPECT_TRUE(ArchiveLinkFile(Object(m_src), 12, 7));
        Store(m_src, 5, 0, "five");
        // The stored previous version of 5: the id a copy must not use as
        // a temporary name.
        Store(m_src, 0x80000005, 0, "five before");
        Store(m_src, 6, 0, "six");
        Store(m_src, 30, 0, "thirty");
        m_dst = Open(L"dst.dat");
    }

    void TearDown () override {
        Close(m_src);
        Close(m_dst);
    }

    HArchive m_src = nullptr;
    HArchive m_dst = nullptr;
};

// A copied group whose ids the destination holds open is not linked over
// them: the open stream keeps its data and its handle works to its close.
TEST_F(ArchiveCopyTest, GroupWithAnOpenIdIsNotLinked) {
    Store(m_dst, 12, 0, "old twelve");
    HFile open = FileOpenIdStream(m_dst, 12, 0, FILE_OPEN_READ, nullptr);
    ASSERT_TRUE(open);
    TArray<ArchiveFileInfo> files;
    ArchiveListFiles(Object(m_src), &files);
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    int canceled = 0;
    CLogCapture log;
    ArchiveCopyFiles(Object(m_src), Object(m_dst), &files, CountProgress, &calls, &canceled);
    EXPECT_TRUE(log.Contains("File 0xc is open: its copy is not linked"));
    // The lock waits for the open's load.
    unsigned bytes;
    const void * data = FileLock(open, &bytes);
    EXPECT_EQ(std::string(static_cast<const char *>(data), bytes), "old twelve");
    FileUnlock(open, data);
    EXPECT_TRUE(FileIsLoaded(open));
    HandleClose(open);
    EXPECT_EQ(Read(m_dst, 12), "old twelve");
    EXPECT_EQ(Read(m_dst, 7), "<missing>");
    EXPECT_EQ(Read(m_dst, 5), "five");
}

TEST_F(ArchiveCopyTest, CopiesMissingStreamsUnderTheirLowestAndHighestIds) {
    Store(m_dst, 30, 0, "old thirty");
    Store(m_dst, 0x80000006, 0, "dst six before");
    TArray<ArchiveFileInfo> files;
    ArchiveListFiles(Object(m_src), &files);
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    int canceled = 0;
    ArchiveCopyFiles(Object(m_src), Object(m_dst), &files, CountProgress, &calls, &canceled);
    EXPECT_EQ(canceled, 0);
    // One call per copied stream: the two of 7, then 5, 0x80000005 and 6.
    ASSERT_EQ(calls.size(), 5u);
    for (unsigned i = 1; i < calls.size(); ++i)
        EXPECT_LT(calls[i - 1].first, calls[i].first);
    EXPECT_EQ(calls.back().first, calls.back().second);
    EXPECT_EQ(FileGetThrottle(), 0u);

    const std::map<std::pair<FileId, unsigned>, std::string> expected = {
        { { 7, 0 }, "seven main" },
        { { 7, 1 }, std::string(3000, '7') },
        { { 12, 0 }, "seven main" },
        { { 12, 1 }, std::string(3000, '7') },
        { { 5, 0 }, "five" },
        { { 0x80000005, 0 }, "five before" },
        { { 6, 0 }, "six" },
        { { 0x80000006, 0 }, "dst six before" },
        { { 30, 0 }, "old thirty" },
    };
    EXPECT_EQ(Contents(m_dst), expected);
    FileId lowest, highest;
    EXPECT_TRUE(ArchiveGetFileIdRangeRaw(Object(m_dst), 12, &lowest, &highest));
    EXPECT_EQ(lowest, 7u);
    EXPECT_EQ(highest, 12u);
    // The copy is committed: it survives a reopen.
    Close(m_dst);
    m_dst = Open(L"dst.dat");
    EXPECT_EQ(Contents(m_dst), expected);
}

TEST_F(ArchiveCopyTest, CancelStopsAndLeavesNoTemporaries) {
    TArray<ArchiveFileInfo> files;
    ArchiveListFiles(Object(m_src), &files);
    int calls = 0;
    int canceled = 0;
    ArchiveCopyFiles(Object(m_src), Object(m_dst), &files, CancelAtSecond, &calls, &canceled);
    EXPECT_EQ(canceled, 1);
    EXPECT_EQ(calls, 2);
    const std::map<std::pair<FileId, unsigned>, std::string> source = Contents(m_src);
    const std::map<std::pair<FileId, unsigned>, std::string> copied = Contents(m_dst);
    for (const auto & [key, data] : copied) {
        ASSERT_TRUE(source.count(key)) << std::hex << key.first;
        EXPECT_EQ(source.at(key), data);
    }
    {
        CFileLock lock;
        EXPECT_EQ(Object(m_dst)->m_archiveMgr->sync, 1);
    }
}

// A directory naming entries outside the table's file entries loses those
// ids, however large the index, and keeps every other file.
TEST_F(ArchiveObjTest, DirectoryIndexesOutsideTheTableAreDropped) {
    HArchive archive = Open(L"dir.dat");
    Store(archive, 7, 0, "seven");
    Store(archive, 8, 0, "eight");
    FileTestWaitIdle(Object(archive));
    {
        CFileLock lock;
        ArchiveMgr * mgr = Object(archive)->m_archiveMgr;
        ASSERT_EQ(mgr->m_entryArray.Count(), 18u);
        ArchiveMarkDirty(mgr);
        for (const ArchiveDirRecord & record : { ArchiveDirRecord{ 99, 0x7FFFFFF0 }, ArchiveDirRecord{ 98, 3 }, ArchiveDirRecord{ 97, 18 }, ArchiveDirRecord{ 96, 0x80000001 } })
            mgr->dir.records.ArrayAdd(record);
        ArchiveCommit(mgr);
    }
    Close(archive);

    CLogCapture log;
    archive = Open(L"dir.dat");
    EXPECT_EQ(Read(archive, 7), "seven");
    EXPECT_EQ(Read(archive, 8), "eight");
    for (FileId gone : { 99u, 98u, 97u, 96u })
        EXPECT_FALSE(ArchiveHasFileRaw(Object(archive), gone, 0)) << gone;
    EXPECT_TRUE(log.Contains("Entry 2147483632 exists in directory but not mft"));
    EXPECT_TRUE(log.Contains("Entry 3 exists in directory but not mft"));
    {
        CFileLock lock;
        ArchiveMgr * mgr = Object(archive)->m_archiveMgr;
        EXPECT_LE(mgr->dir.m_mftArray.Count(), mgr->m_entryArray.Count());
    }
    Close(archive);
}

// A directory that names one id twice is no directory: the open repairs
// the archive from the newest table copy whose directory loads, and keeps
// every file committed there.
TEST_F(ArchiveObjTest, DirectoryWithAnIdTwiceIsRepairedFromTheOlderCopy) {
    HArchive archive = Open(L"twice.dat");
    Store(archive, 7, 0, "seven");
    Store(archive, 8, 0, "eight");
    {
        CFileLock lock;
        ArchiveMgr * mgr = Object(archive)->m_archiveMgr;
        ArchiveMarkDirty(mgr);
        mgr->dir.records.ArrayAdd({ 7, ArchiveMgrFind(mgr, 8, 0) });
        ArchiveCommit(mgr);
    }
    Close(archive);

    CLogCapture log;
    archive = Open(L"twice.dat");
    EXPECT_TRUE(log.Contains("Repairing corrupt archive"));
    EXPECT_EQ(Read(archive, 7), "seven");
    EXPECT_EQ(Read(archive, 8), "eight");
    Close(archive);
}

// Readers on several threads lock the same packed stream at once: each
// sees the whole content, whichever of them expands it.
TEST_F(ArchiveObjTest, ConcurrentReadersOfAPackedStreamAllSeeTheContent) {
    HArchive archive = Open(L"threads.dat");
    const std::string content = std::string(200000, 'x') + Random(20000, 9);
    for (FileId id = 1; id <= 8; ++id)
        Store(archive, id, 0, content);
    std::vector<std::thread> threads;
    std::vector<int> good(4, 0);
    for (unsigned t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (FileId id = 1; id <= 8; ++id) {
                HFile file = FileOpenIdStream(archive, id, 0, FILE_OPEN_READ, nullptr);
                unsigned bytes;
                const void * data = FileLock(file, &bytes);
                good[t] += bytes == content.size() && !memcmp(data, content.data(), bytes);
                FileUnlock(file, data);
                HandleClose(file);
            }
        });
    }
    for (std::thread & thread : threads)
        thread.join();
    for (int count : good)
        EXPECT_EQ(count, 8);
    Close(archive);
}

// An entry object outlives its handle while its write is in flight. When
// the id's data goes meanwhile (deleted, or replaced by a link), the freed
// entry goes to the next new file, and that file's handles must reach its
// own data, not the object of the data that went. The file lock held here
// keeps the first write's completion waiting.
TEST_F(ArchiveObjTest, DataThatGoesWhileItsWriteIsInFlightIsNotTheNextFilesData) {
    struct Case {
        const char * name;
        bool link; // the data goes by linking the id to another file
    };
    const Case cases[] = { { "deleted", false }, { "linked over", true } };
    HArchive archive = Open(L"inflight.dat");
    ExeArchive * object = Object(archive);
    Store(archive, 3, 0, "kept");
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        int writer = 0;
        int reader = 0;
        std::string seen;
        {
            CFileLock lock;
            int first = 0;
            ASSERT_TRUE(ArchiveWriteFile(object, 5, 0, "first", 5, 0, &first));
            ArchiveCloseFile(object, 5, 0, &first);
            if (c.link)
                EXPECT_EQ(ArchiveLinkFile(object, 5, 3), 1);
            else
                EXPECT_EQ(ArchiveDeleteFileRaw(object, 5), 1);
            ASSERT_TRUE(ArchiveWriteFile(object, 6, 0, "second", 6, 0, &writer));
            EXPECT_EQ(ArchiveOpenFile(object, 6, 0, FILE_OPEN_READ, &reader), 1);
            if (reader) {
                unsigned bytes = 0;
                const void * data = ArchiveReadFile(object, 6, 0, &bytes);
                seen.assign(static_cast<const char *>(data), bytes);
                FileReleaseBuffer(data);
                ArchiveCloseFile(object, 6, 0, &reader);
            }
        }
        EXPECT_EQ(seen, "second");
        FileTestWaitIdle(object);
        ArchiveCloseFile(object, 6, 0, &writer);
        EXPECT_EQ(Read(archive, 6), "second");
        EXPECT_EQ(Read(archive, 5), c.link ? "kept" : "<missing>");
        EXPECT_EQ(Read(archive, 3), "kept");
        EXPECT_EQ(ArchiveDeleteFileRaw(object, 6), 1);
        EXPECT_EQ(ArchiveDeleteFileRaw(object, 5), c.link ? 1 : 0);
    }
    Close(archive);
}

void PrintSection (const char title[], const char text[]) {
    fprintf(stderr, "[%s] %s", title, text);
}

// An archive object that goes while an entry of it is still open (its
// count forced down here) names the entry and stops. The dying child runs
// this body again and finds the parent's folder in the environment, so
// that the parent removes what the child leaves.
TEST(ArchiveObjDeath, ClosingWithAnOpenEntryReportsItAndStops) {
    const wchar_t * const variable = L"ZQ_ARCHOBJ_DEATH_DIR";
    wchar_t dir[MAX_PATH];
    if (!GetEnvironmentVariableW(variable, dir, MAX_PATH)) {
        const std::wstring made = TestMakeScratchDir(L"zq-archobj-death");
        SetEnvironmentVariableW(variable, made.c_str());
        GetEnvironmentVariableW(variable, dir, MAX_PATH);
    }
    const std::wstring path = std::wstring(dir) + L"\\open-entry.dat";
    EXPECT_EXIT(
        {
            ArchiveSetReportSectionProc(PrintSection);
            HArchive archive = ArchiveOpen(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
            ExeArchive * object = ArchiveFromFileObj(FileGetArchive(archive));
            int opened = 0;
            EXPECT_TRUE(ArchiveWriteFile(object, 0x2A, 3, "open", 4, 0, &opened));
            FileTestWaitIdle(object);
            object->m_refCount.store(1);
            object->Release();
        },
        testing::ExitedWithCode(1), "\\[Open files\\] File 0x2a:0x3");
    SetEnvironmentVariableW(variable, nullptr);
    FileTestWaitClosed(path);
    TestRemoveTree(dir);
}

} // namespace
