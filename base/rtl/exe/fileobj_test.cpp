#include "base/rtl/exe/fileobj.h"

#include "base/rtl/crc.h"
#include "base/rtl/exe/filetestutil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Bytes (unsigned n, char first) {
    std::string data(n, 0);
    for (unsigned i = 0; i < n; ++i)
        data[i] = (char)(first + i % 26);
    return data;
}

class StandaloneTest : public testing::Test {
protected:
    CFileTestDir m_dir{ L"zq-fileobj" };

    ExeStandaloneFile * Open (const std::wstring & path, unsigned flags, int * error = nullptr) {
        int ignored;
        return StandaloneOpen(path.c_str(), flags, error ? error : &ignored);
    }

    std::string Locked (ExeStandaloneFile * file) {
        unsigned bytes;
        const void * data = StandaloneLock(file, &bytes);
        std::string text(static_cast<const char *>(data), bytes);
        FileReleaseBuffer(data);
        return text;
    }
};

TEST_F(StandaloneTest, OpensOfOnePathShareTheObjectAndTheBuffer) {
    const std::wstring path = m_dir.Path(L"shared.txt");
    ASSERT_TRUE(TestWriteFile(path, "hello"));
    ExeStandaloneFile * a = Open(path, FILE_OPEN_READ);
    ExeStandaloneFile * b = Open(m_dir.Path(L"SHARED.TXT"), FILE_OPEN_READ);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    unsigned bytesA, bytesB;
    const void * dataA = StandaloneLock(a, &bytesA);
    const void * dataB = StandaloneLock(b, &bytesB);
    EXPECT_EQ(dataA, dataB);
    EXPECT_EQ(std::string(static_cast<const char *>(dataA), bytesA), "hello");
    // The content is followed by a 16-bit zero.
    EXPECT_EQ(static_cast<const char *>(dataA)[5], 0);
    EXPECT_EQ(static_cast<const char *>(dataA)[6], 0);
    FileReleaseBuffer(dataA);
    FileReleaseBuffer(dataB);
    StandaloneRelease(a);
    StandaloneRelease(b);
    EXPECT_EQ(FileTableCount(), 0u);
}

TEST_F(StandaloneTest, WriteOpenOfAPathOpenedReadOnlyFailsWithThatError) {
    const std::wstring path = m_dir.Path(L"shared.txt");
    ASSERT_TRUE(TestWriteFile(path, "text"));
    int error = -1;
    ExeStandaloneFile * reader = Open(path, FILE_OPEN_READ | FILE_OPEN_SHARE_READ, &error);
    ASSERT_TRUE(reader);
    EXPECT_EQ(error, FILE_SUCCESS);
    EXPECT_EQ(reader->m_ioError, (unsigned)FILE_ERROR_SHARING);
    EXPECT_FALSE(Open(path, FILE_OPEN_WRITE, &error));
    EXPECT_EQ(error, FILE_ERROR_SHARING);
    // Reading shares it all the same.
    ExeStandaloneFile * second = Open(path, FILE_OPEN_READ, &error);
    EXPECT_EQ(second, reader);
    StandaloneRelease(second);
    StandaloneRelease(reader);
}

TEST_F(StandaloneTest, MissingFilesAndEmptyFiles) {
    int error = -1;
    EXPECT_FALSE(Open(m_dir.Path(L"missing.txt"), FILE_OPEN_READ, &error));
    EXPECT_EQ(error, FILE_ERROR_NOT_FOUND);

    const std::wstring path = m_dir.Path(L"empty.txt");
    ASSERT_TRUE(TestWriteFile(path, ""));
    ExeStandaloneFile * file = Open(path, FILE_OPEN_READ);
    ASSERT_TRUE(file);
    EXPECT_TRUE(StandaloneIsLoaded(file));
    EXPECT_EQ(Locked(file), "");
    StandaloneRelease(file);
}

// Writes are ordered: each case is a series of whole-content writes over a
// file of the first size; the file ends with the last content, and with
// truncate unset keeps its old length until it is closed.
TEST_F(StandaloneTest, WritesReachTheDiskInOrder) {
    struct Case {
        unsigned initial;
        std::vector<unsigned> writes;
        bool truncate;
        unsigned sizeBeforeClose;
    };
    const Case cases[] = {
        { 100, { 10 }, true, 10 },
        { 100, { 10, 50 }, true, 50 },
        { 10, { 100 }, true, 100 },
        { 0, { 30 }, true, 30 },
        { 100, { 10 }, false, 100 },
        { 100, { 60, 20, 80 }, true, 80 },
        { 40, { 0 }, true, 0 },
    };
    unsigned serial = 0;
    for (const Case & c : cases) {
        const std::wstring path = m_dir.Path((L"w" + std::to_wstring(++serial) + L".bin").c_str());
        ASSERT_TRUE(TestWriteFile(path, Bytes(c.initial, 'a')));
        ExeStandaloneFile * file = Open(path, FILE_OPEN_READ | FILE_OPEN_WRITE);
        ASSERT_TRUE(file);
        std::string last;
        char first = 'A';
        for (unsigned n : c.writes) {
            last = Bytes(n, first++);
            EXPECT_TRUE(StandaloneWrite(file, last.data(), n, c.truncate));
            EXPECT_EQ(Locked(file), last);
        }
        FileTestWaitIdle(file);
        EXPECT_EQ(FileTestSize(path), c.sizeBeforeClose) << serial;
        StandaloneRelease(file);
        FileTestWaitClosed(path);
        EXPECT_EQ(TestReadFile(path), last) << serial;
    }
}

// With the lock held no completion can change the queue, so the order the
// requests are issued in can be read off it.
TEST_F(StandaloneTest, GrowingWriteWritesTheTailBeforeTheHeadWithAFlushBetween) {
    const std::wstring path = m_dir.Path(L"grow.bin");
    ASSERT_TRUE(TestWriteFile(path, Bytes(10, 'a')));
    ExeStandaloneFile * file = Open(path, FILE_OPEN_WRITE);
    ASSERT_TRUE(file);
    const std::string data = Bytes(100, 'A');
    {
        CFileLock lock;
        EXPECT_TRUE(StandaloneWrite(file, data.data(), 100, true));
        EXPECT_EQ(file->m_writeCount, 1u);
        EXPECT_EQ(file->m_pendingSize, 100u);
        const FileRequest * head = file->m_queue.Head();
        ASSERT_TRUE(head);
        EXPECT_EQ(head->offset, 0u);
        EXPECT_EQ(head->bytes, 10u);
        EXPECT_TRUE(head->flushBefore);
        EXPECT_FALSE(file->m_queue.ListNext(head));
    }
    FileTestWaitIdle(file);
    StandaloneRelease(file);
    FileTestWaitClosed(path);
    EXPECT_EQ(TestReadFile(path), data);
}

TEST_F(StandaloneTest, ShrinkingWriteCutsTheFileBeforeTheNextRequest) {
    const std::wstring path = m_dir.Path(L"shrink.bin");
    ASSERT_TRUE(TestWriteFile(path, Bytes(100, 'a')));
    ExeStandaloneFile * file = Open(path, FILE_OPEN_WRITE);
    ASSERT_TRUE(file);
    const std::string small = Bytes(10, 'A');
    const std::string other = Bytes(10, 'K');
    {
        CFileLock lock;
        EXPECT_TRUE(StandaloneWrite(file, small.data(), 10, true));
        EXPECT_TRUE(StandaloneWrite(file, other.data(), 10, true));
        EXPECT_EQ(file->m_writeCount, 1u);
        const FileRequest * size = file->m_queue.Head();
        ASSERT_TRUE(size);
        EXPECT_FALSE(size->buffer);
        EXPECT_EQ(size->offset, 10u);
        const FileRequest * next = file->m_queue.ListNext(size);
        ASSERT_TRUE(next);
        EXPECT_TRUE(next->buffer);
        EXPECT_EQ(next->bytes, 10u);
    }
    FileTestWaitIdle(file);
    EXPECT_EQ(FileTestSize(path), 10u);
    StandaloneRelease(file);
    FileTestWaitClosed(path);
    EXPECT_EQ(TestReadFile(path), other);
}

TEST_F(StandaloneTest, DeleteRefusesAnOpenPath) {
    const std::wstring path = m_dir.Path(L"open.txt");
    ASSERT_TRUE(TestWriteFile(path, "x"));
    ExeStandaloneFile * file = Open(path, FILE_OPEN_READ);
    int error = -1;
    EXPECT_FALSE(StandaloneDeletePath(path.c_str(), &error));
    EXPECT_EQ(error, FILE_ERROR_SHARING);
    // Its read keeps the object until it completes.
    EXPECT_EQ(Locked(file), "x");
    StandaloneRelease(file);
    FileTestWaitClosed(path);
    EXPECT_TRUE(StandaloneDeletePath(path.c_str(), &error));
    EXPECT_EQ(TestReadFile(path), "<missing>");
}

// The last reference of a file goes in the completion of its last write,
// on a worker thread, while the platform layer still holds the OS file.
// A reopen for writing and a delete right after it still succeed.
TEST_F(StandaloneTest, ReopenAndDeleteRightAfterTheLastWriteSucceed) {
    const std::wstring path = m_dir.Path(L"again.bin");
    const std::string data = Bytes(4096, 'a');
    unsigned reopenFailures = 0, deleteFailures = 0;
    for (unsigned i = 0; i < 200; ++i) {
        ExeStandaloneFile * file = Open(path, FILE_OPEN_WRITE);
        ASSERT_TRUE(file);
        EXPECT_TRUE(StandaloneWrite(file, data.data(), (unsigned)data.size(), true));
        StandaloneRelease(file);
        // Once the object has gone, its OS file may still be open.
        while (FileTableCount())
            continue;
        int error = -1;
        file = Open(path, FILE_OPEN_WRITE, &error);
        if (!file) {
            ++reopenFailures;
            FileTestWaitClosed(path);
            file = Open(path, FILE_OPEN_WRITE);
            ASSERT_TRUE(file);
        }
        EXPECT_TRUE(StandaloneWrite(file, data.data(), 100, true));
        StandaloneRelease(file);
        if (!StandaloneDeletePath(path.c_str(), &error)) {
            ++deleteFailures;
            FileTestWaitClosed(path);
            ASSERT_TRUE(StandaloneDeletePath(path.c_str(), &error));
        }
    }
    EXPECT_EQ(reopenFailures, 0u);
    EXPECT_EQ(deleteFailures, 0u);
    EXPECT_EQ(TestReadFile(path), "<missing>");
}

// A reference-counted stand-in for an issuer.
class CTestIssuer final : public CFileRefObj {};

// Reads through the real platform layer: a read that fails its CRC, and one
// that ends early (past the end of the file), both leave an empty, corrupt
// buffer; a matching CRC and no CRC keep the data.
TEST(FileBuffer, ReadsThatFailTheirCheckOrEndEarlyLeaveNoData) {
    CFileTestDir dir(L"zq-filebuf");
    const std::wstring path = dir.Path(L"data.bin");
    const std::string content = Bytes(64, 'a');
    ASSERT_TRUE(TestWriteFile(path, content));
    struct Case {
        const char * name;
        uint64_t offset;
        unsigned bytes;
        uint32_t crc;
        bool corrupt;
    };
    const uint32_t good = Crc32(0, content.data(), 64);
    const Case cases[] = {
        { "matching CRC", 0, 64, good, false },
        { "no CRC", 0, 64, 0, false },
        { "wrong CRC", 0, 64, good ^ 1, true },
        { "short read", 32, 64, 0, true },
        { "past the end", 1000, 16, 0, true },
    };
    CLogCapture log;
    for (const Case & c : cases) {
        CTestIssuer * issuer = new CTestIssuer;
        ExeStandaloneFile * owner = nullptr;
        int error;
        owner = StandaloneOpen(path.c_str(), 0, &error);
        ASSERT_TRUE(owner);
        FileBuffer * buffer = FileBufferCreate(c.bytes, 0);
        {
            CFileLock lock;
            buffer->m_crc = c.crc;
            FileBufferStartRead(buffer, issuer, owner->m_conn, c.offset, c.bytes);
            FileBufferLock(buffer);
            FileBufferWaitRead(buffer);
            EXPECT_EQ(buffer->m_op, OP_READY) << c.name;
            EXPECT_EQ(buffer->m_corrupt, c.corrupt ? 1 : 0) << c.name;
            EXPECT_EQ(buffer->m_totalBytes, c.corrupt ? 0u : c.bytes) << c.name;
            EXPECT_EQ(buffer->m_crc, 0u) << c.name;
            EXPECT_EQ(buffer->Data()[buffer->m_totalBytes], 0) << c.name;
            if (!c.corrupt) {
                EXPECT_EQ(std::string((const char *)buffer->Data(), c.bytes), content.substr(0, c.bytes)) << c.name;
            }
            FileBufferUnlock(buffer);
        }
        EXPECT_EQ(issuer->m_refCount.load(), 1) << c.name;
        EXPECT_EQ(FileGetBytesInFlight(), 0u);
        FileBufferRelease(buffer);
        issuer->Release();
        StandaloneRelease(owner);
    }
    EXPECT_TRUE(log.Contains("Read of \"" + TestNarrow(path) + "\" failed: 32 of 64 bytes"));
}

TEST(FileBuffer, LocksTakeOneReferenceAndTheLastUnlockDropsIt) {
    FileBuffer * buffer = FileBufferCreate(4, 0);
    CFileLock lock;
    void * a = FileBufferLock(buffer);
    void * b = FileBufferLock(buffer);
    EXPECT_EQ(a, b);
    EXPECT_EQ(buffer->m_refCount.load(), 2);
    EXPECT_EQ(FileBufferFromData(a), buffer);
    FileBufferUnlock(buffer);
    EXPECT_EQ(buffer->m_refCount.load(), 2);
    FileReleaseBuffer(a);
    EXPECT_EQ(buffer->m_refCount.load(), 1);
    FileBufferRelease(buffer);
}

} // namespace
