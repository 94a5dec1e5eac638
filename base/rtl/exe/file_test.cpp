/*
 * Tests file ids, named files, and archives through the public File and Archive calls, with real
 * files in a folder owned by the fixture. A write is accepted first and reaches the disk later, so
 * a true FileWrite proves little: failures show up in FileClose or in an explicit wait, and tests
 * wait for the file to close before they look at its bytes. The default archive and the opened
 * procedure are shared state outside the fixture, so tests that set them also clear them, the
 * archive by closing its handle. Stress tests build content from id and round, which lets any
 * thread recompute what a read should have returned.
 */
#include "base/rtl/exe/file.h"

#include "base/rtl/exe/archobj.h"
#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Copies up to the terminating zero, so that a comparison is of characters and not of pointers,
// and array elements behind the terminator do not count.
std::wstring Chars (const wchar_t * path) {
    return std::wstring(path);
}

// An id is stored as two digits in base 0xFF00 of id - 1, low digit first, each raised by 0x100; a
// third character, 0x100 + stream, follows only when the stream is not zero. Id 0xFF01 gives
// 0xFF00, so digits 0 and 1, so 0x100, 0x101. Id 5 with stream 3 gives 0x104, 0x100, 0x103.
TEST(FileIdPath, EncodesAndDecodesIdsAndStreams) {
    struct Case {
        FileId fileId;
        unsigned stream;
        std::wstring chars;
    };
    // The braces around the characters build a string from a list, not from a count and a fill
    // character. 0xFE010000 is 0xFF00 * 0xFF00, the largest id that fits two digits: both come out
    // as 0xFFFF.
    const Case cases[] = {
        { 1, 0, { 0x100, 0x100 } },
        { 0xFF00, 0, { 0xFFFF, 0x100 } },
        { 0xFF01, 0, { 0x100, 0x101 } },
        { 5, 3, { 0x104, 0x100, 0x103 } },
        { 5, 255, { 0x104, 0x100, 0x1FF } },
        { 0x80000005, 0, { (wchar_t)(0x100 + 0x80000004u % 0xFF00), (wchar_t)(0x100 + 0x80000004u / 0xFF00) } },
        { 0xFE010000, 0, { 0xFFFF, 0xFFFF } },
        { 0xFE010000, 1, { 0xFFFF, 0xFFFF, 0x101 } },
    };
    for (const Case & c : cases) {
        // The nonzero fill exposes a missing terminator: Chars would run on into the ones and the
        // comparison would fail.
        wchar_t path[FILE_ID_PATH_CHARS] = { 1, 1, 1, 1 };
        FileMakeIdStreamPath(c.fileId, c.stream, path);
        EXPECT_EQ(Chars(path), c.chars) << c.fileId;
        // Starting from 99 proves that the stream is written even when the path carries none and
        // the answer is 0.
        unsigned stream = 99;
        EXPECT_EQ(ExtractArchiveFileId(path, &stream), c.fileId);
        EXPECT_EQ(stream, c.stream);
        // The call without a stream has to give exactly the path of stream 0.
        if (!c.stream) {
            wchar_t plain[FILE_ID_PATH_CHARS] = { 1, 1, 1, 1 };
            FileMakeIdPath(c.fileId, plain);
            EXPECT_EQ(Chars(plain), c.chars);
        }
    }
    // Id 0 has no path, as ExtractArchiveFileId returns 0 for "not an id path". The maker asserts
    // instead of encoding id - 1, which would wrap around.
    EXPECT_EQ(AssertionOf([] {
        wchar_t path[FILE_ID_PATH_CHARS];
        FileMakeIdPath(0, path);
    }),
        "fileId");
}

// Strings that miss the id form by a little: a character below 0x100 in any of the three places, a
// single character, or a fourth one. Each gives id 0 and also resets the stream to 0, so a caller
// never keeps a stale stream.
TEST(FileIdPath, OtherStringsAreNames) {
    const std::wstring names[] = {
        L"",
        L"Prefs",
        L"c:\\game\\Zq.dat",
        { 0x41, 0x100 },
        { 0x100, 0x41 },
        { 0x100 },
        { 0x100, 0x100, 0x41 },
        { 0x100, 0x100, 0x101, 0x100 },
        { 0x100, 0x100, 0x101, 0x41 },
    };
    for (const std::wstring & name : names) {
        unsigned stream = 99;
        EXPECT_EQ(ExtractArchiveFileId(name.c_str(), &stream), 0u);
        EXPECT_EQ(stream, 0u);
    }
}

// A data name is either an id path or a relative name that cannot leave its folder. Leading
// slashes of either kind, any colon (drive or stream) and any component that is exactly ".." are
// refused; "a..b" and "." pass because only a whole ".." component climbs.
TEST(FileIdPath, DataNamesAreIdPathsOrNamesInsideTheFolder) {
    const std::pair<std::wstring, bool> cases[] = {
        { { 0x100, 0x100 }, true },
        { { 0x100, 0x100, 0x101 }, true },
        { L"Zq.dat", true },
        { L"art\\models\\tree.mdl", true },
        { L"art/tree.dds", true },
        { L"a..b\\.\\c", true },
        { L"", false },
        { L"\\\\host\\share\\tree.mdl", false },
        { L"//host/share/tree.mdl", false },
        { L"\\\\?\\c:\\tree.mdl", false },
        { L"\\tree.mdl", false },
        { L"c:\\game\\tree.mdl", false },
        { L"c:tree.mdl", false },
        { L"tree.mdl:stream", false },
        { L"..\\tree.mdl", false },
        { L"art\\..\\..\\tree.mdl", false },
        { L"art/..", false },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.first);
        EXPECT_EQ(FileIsDataName(c.first.c_str()), c.second);
    }
    // Null is a legal argument and counts as no data name.
    EXPECT_FALSE(FileIsDataName(nullptr));
    for (const wchar_t * share : { L"\\\\host\\share", L"//host/share", L"\\/host", L"\\\\?\\c:\\a", L"\\\\.\\pipe\\a" })
        EXPECT_TRUE(FileIsShareName(share)) << share;
    for (const wchar_t * name : { L"c:\\art\\a.dds", L"\\art\\a.dds", L"..\\a.dds", L"a.dds", L"" })
        EXPECT_FALSE(FileIsShareName(name)) << name;
}

// Googletest builds a new fixture object for each test, so every test has its own m_dir member and
// the helpers below work on names relative to it.
class FileTest : public testing::Test {
protected:
    CFileTestDir m_dir{ L"zq-file" };

    // Puts the bytes on disk through the test helper instead of the File calls, so that a test can
    // start from content the code under test did not write. Returns the full path for the opens
    // that follow.
    std::wstring Write (const wchar_t name[], const std::string & data) {
        const std::wstring path = m_dir.Path(name);
        EXPECT_TRUE(TestWriteFile(path, data));
        return path;
    }

    // Copies the locked bytes before the unlock, since the pointer is only good while the lock is
    // held. The explicit length keeps zero bytes and allows an empty file.
    static std::string Read (HFile file) {
        unsigned bytes;
        const void * data = FileLock(file, &bytes);
        std::string text(static_cast<const char *>(data), bytes);
        FileUnlock(file, data);
        return text;
    }

    HArchive OpenArchive (const wchar_t name[], unsigned flags = FILE_OPEN_READ | FILE_OPEN_WRITE) {
        // Starting at -1 shows that a successful open writes FILE_SUCCESS and does not leave the
        // variable alone.
        int error = -1;
        HArchive archive = ArchiveOpen(m_dir.Path(name).c_str(), flags, &error, nullptr);
        EXPECT_TRUE(archive);
        EXPECT_EQ(error, FILE_SUCCESS);
        return archive;
    }

    // Tests check the size or the bytes of the archive file straight after this call, so it has to
    // return only when the file is really closed; a plain HandleClose needs FileTestWaitClosed
    // after it.
    static void Close (HArchive archive) { FileTestCloseArchive(archive); }

    // Replaces one stream with data and closes it, without checking that the write was committed.
    // A null archive means the default one. ASSERT_TRUE leaves only this helper when it fails, not
    // the test that called it.
    static void Store (HArchive archive, FileId fileId, unsigned stream, const std::string & data) {
        int error = -1;
        HFile file = FileOpenIdStream(archive, fileId, stream, FILE_OPEN_WRITE, &error);
        ASSERT_TRUE(file);
        EXPECT_TRUE(FileWrite(file, data.data(), (unsigned)data.size()));
        HandleClose(file);
    }
};

TEST_F(FileTest, LockTextGivesUtf16BehindAByteOrderMark) {
    struct Case {
        std::string bytes;
        std::wstring text; // mark included
    };
    // Bytes with an FE FF or FF FE mark are already UTF-16 and come back in native order with the
    // mark first. Other bytes are widened one by one behind an added mark. Strings with zero bytes
    // inside need the explicit length, or they would be cut at the first zero.
    const Case cases[] = {
        { "AB", { 0xFEFF, L'A', L'B' } },
        { "", { 0xFEFF } },
        { "Z", { 0xFEFF, L'Z' } },
        { std::string("\xFE\xFF\x00\x41", 4), { 0xFEFF, L'A' } },
        { std::string("\xFF\xFE\x41\x00", 4), { 0xFEFF, L'A' } },
        { std::string("\xFE\xFF\x00\x41\x00\x42", 6), { 0xFEFF, L'A', L'B' } },
    };
    unsigned serial = 0;
    for (const Case & c : cases) {
        // A new name per case (t1, t2 and so on) keeps one case from meeting the file of the one
        // before; serial also labels failures.
        const std::wstring path = Write((L"t" + std::to_wstring(++serial)).c_str(), c.bytes);
        HFile file = FileOpen(path.c_str(), FILE_OPEN_READ, nullptr);
        ASSERT_TRUE(file);
        unsigned bytes;
        const wchar_t * text = FileLockText(file, &bytes);
        // Marked content keeps its size; anything else takes two bytes per character plus two for
        // the added mark. "AB" gives 2 * 2 + 2 = 6, the empty file 2, and the four bytes FE FF 00
        // 41 stay 4. Testing the first byte alone is enough to tell these cases apart.
        const unsigned expected = c.bytes.size() >= 2 && ((uint8_t)c.bytes[0] == 0xFF || (uint8_t)c.bytes[0] == 0xFE) ? (unsigned)c.bytes.size() : 2 * (unsigned)c.bytes.size() + 2;
        EXPECT_EQ(bytes, expected) << serial;
        EXPECT_EQ(std::wstring(text, bytes / 2), c.text) << serial;
        // A zero follows the text but is not counted in bytes, so callers may treat the result as
        // a terminated string.
        EXPECT_EQ(text[bytes / 2], 0) << serial;
        FileUnlock(file, text);
        HandleClose(file);
    }
}

// Bytes already in native order need no conversion, so both locks give the same address, mark
// included. The two locks are held at once and each still needs its own FileUnlock.
TEST_F(FileTest, LockTextOfAUtf16FileReturnsTheFileBufferItself) {
    const std::wstring path = Write(L"utf16.txt", std::string("\xFF\xFE\x41\x00", 4));
    HFile file = FileOpen(path.c_str(), FILE_OPEN_READ, nullptr);
    unsigned bytes, textBytes;
    const void * data = FileLock(file, &bytes);
    const wchar_t * text = FileLockText(file, &textBytes);
    EXPECT_EQ(static_cast<const void *>(text), data);
    EXPECT_EQ(textBytes, 4u);
    FileUnlock(file, text);
    FileUnlock(file, data);
    HandleClose(file);
}

// Names come from data files too: one that resolves to another name when
// resolved again ("a\\...\\b") is refused, never handed on.
TEST_F(FileTest, NamesWithoutAStableFullPathAreRefused) {
    CLogCapture log;
    // The refusal must not depend on the access asked for: reading, writing and opening as an
    // archive all end in the same error.
    const std::wstring name = m_dir.Path(L"sounds\\...\\x.wav");
    int error = -1;
    EXPECT_FALSE(FileOpen(name.c_str(), FILE_OPEN_READ, &error));
    EXPECT_EQ(error, FILE_ERROR_BAD_PATH);
    EXPECT_FALSE(FileOpen(name.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error));
    EXPECT_EQ(error, FILE_ERROR_BAD_PATH);
    EXPECT_FALSE(ArchiveOpen(name.c_str(), FILE_OPEN_READ, &error, nullptr));
    EXPECT_EQ(error, FILE_ERROR_BAD_PATH);
    EXPECT_TRUE(log.Contains("has no stable full path"));
}

TEST_F(FileTest, NamedFilesOpenWriteAndReadBackWhole) {
    int error = -1;
    EXPECT_FALSE(FileOpen(m_dir.Path(L"missing.txt").c_str(), FILE_OPEN_READ, &error));
    EXPECT_EQ(error, FILE_ERROR_NOT_FOUND);
    EXPECT_FALSE(FileOpen(m_dir.Path(L"no-such-folder\\x.txt").c_str(), FILE_OPEN_READ, &error));
    // Either error is accepted for a missing folder; only success or some other code would be
    // wrong.
    EXPECT_TRUE(error == FILE_ERROR_BAD_PATH || error == FILE_ERROR_NOT_FOUND) << error;

    const std::wstring path = m_dir.Path(L"new.txt");
    HFile writer = FileOpen(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE | FILE_OPEN_TRUNCATE, &error);
    ASSERT_TRUE(writer);
    // A file just created by the open can be read at once and is empty.
    EXPECT_EQ(Read(writer), "");
    EXPECT_TRUE(FileWrite(writer, "first content", 13));
    EXPECT_EQ(Read(writer), "first content");
    // Each FileWrite replaces the whole content: after 13 bytes and then 6, a read gives "second"
    // and no rest of the longer text.
    EXPECT_TRUE(FileWrite(writer, "second", 6));
    // The second handle opens while the writer is still open and sees the latest write, whether or
    // not it has reached the disk.
    HFile reader = FileOpen(path.c_str(), FILE_OPEN_READ, &error);
    EXPECT_EQ(Read(reader), "second");
    EXPECT_NE(FileGetTime(reader), 0u);
    EXPECT_TRUE(FileIsLoaded(reader));
    FileTestWaitIdle(FileGetArchive(writer));
    HandleClose(reader);
    HandleClose(writer);
    // Closing the handles does not mean that the file is closed yet. Reading it from disk without
    // this wait could find older content or a file still in use.
    FileTestWaitClosed(path);
    EXPECT_EQ(TestReadFile(path), "second");
}

// Covers both kinds of name that FileDelete takes: a file on disk, refused while a handle is open,
// and an id path, which removes the id with all its streams.
TEST_F(FileTest, DeleteRefusesOpenNamesAndTakesWholeIds) {
    const std::wstring path = Write(L"open.txt", "keep");
    HFile file = FileOpen(path.c_str(), FILE_OPEN_READ, nullptr);
    int error = -1;
    EXPECT_FALSE(FileDelete(path.c_str(), &error));
    EXPECT_EQ(error, FILE_ERROR_SHARING);
    EXPECT_EQ(Read(file), "keep");
    HandleClose(file);
    // The delete succeeds only after the file is really closed, which may come later than
    // HandleClose; without the wait it could still see a sharing error.
    FileTestWaitClosed(path);
    EXPECT_TRUE(FileDelete(path.c_str(), &error));
    // TestReadFile answers "<missing>" for a file that is not there, which keeps it apart from an
    // empty one.
    EXPECT_EQ(TestReadFile(path), "<missing>");

    HArchive archive = OpenArchive(L"ids.dat");
    ArchiveSetDefault(archive);
    Store(archive, 7, 0, "main");
    Store(archive, 7, 12, "more");
    wchar_t idPath[FILE_ID_PATH_CHARS];
    // The path names stream 12 only, yet the delete below also takes stream 0 of id 7. The second
    // delete then finds nothing.
    FileMakeIdStreamPath(7, 12, idPath);
    EXPECT_TRUE(ArchiveHasPath(archive, idPath));
    EXPECT_TRUE(FileDelete(idPath, &error));
    EXPECT_FALSE(ArchiveHasFile(archive, 7, 0));
    EXPECT_FALSE(ArchiveHasFile(archive, 7, 12));
    EXPECT_FALSE(FileDelete(idPath, &error));
    EXPECT_EQ(error, FILE_ERROR_NOT_FOUND);
    Close(archive);
}

// Two failures are kept apart: FILE_ERROR_INVALID when there is no default archive to look in,
// FILE_ERROR_NOT_FOUND when there is one but it lacks the id.
TEST_F(FileTest, IdPathsNeedADefaultArchive) {
    wchar_t idPath[FILE_ID_PATH_CHARS];
    FileMakeIdPath(7, idPath);
    int error = -1;
    EXPECT_FALSE(FileOpen(idPath, FILE_OPEN_READ, &error));
    EXPECT_EQ(error, FILE_ERROR_INVALID);
    EXPECT_FALSE(FileDelete(idPath, &error));
    EXPECT_EQ(error, FILE_ERROR_INVALID);

    HArchive archive = OpenArchive(L"default.dat");
    ArchiveSetDefault(archive);
    // The null archive stands for the default one, so this write and the open by id path below
    // must meet in the same file.
    Store(nullptr, 7, 0, "by default");
    HFile file = FileOpen(idPath, FILE_OPEN_READ, &error);
    ASSERT_TRUE(file);
    EXPECT_EQ(Read(file), "by default");
    // A stream has no time of its own: it reports that of the archive holding it.
    EXPECT_EQ(FileGetTime(file), ArchiveGetTime(ArchiveFromFileObj(FileGetArchive(archive))));
    HandleClose(file);
    FileMakeIdPath(8, idPath);
    EXPECT_FALSE(FileOpen(idPath, FILE_OPEN_READ, &error));
    EXPECT_EQ(error, FILE_ERROR_NOT_FOUND);

    // Closing the default archive's handle clears the default.
    HandleClose(archive);
    FileMakeIdPath(7, idPath);
    EXPECT_FALSE(FileOpen(idPath, FILE_OPEN_READ, &error));
    EXPECT_EQ(error, FILE_ERROR_INVALID);
    // HandleClose was used above instead of Close, because clearing the default must happen with
    // the handle itself. The file may still be closing, so the test waits before the fixture goes
    // away.
    FileTestWaitClosed(m_dir.Path(L"default.dat"));
}

TEST_F(FileTest, StreamOpensFollowTheirFlags) {
    HArchive archive = OpenArchive(L"flags.dat");
    Store(archive, 7, 0, "seven");
    struct Case {
        FileId fileId;
        unsigned flags;
        bool opens;
    };
    // Opening with no flags only asks whether the stream exists, so it fails for the missing id 8
    // like a read does. The write flag lets a missing stream open, alone or together with read.
    const Case cases[] = {
        { 7, FILE_OPEN_READ, true },
        { 8, FILE_OPEN_READ, false },
        { 7, 0, true },
        { 8, 0, false },
        { 8, FILE_OPEN_WRITE, true },
        { 8, FILE_OPEN_READ | FILE_OPEN_WRITE, true },
    };
    for (const Case & c : cases) {
        int error = -1;
        HFile file = FileOpenIdStream(archive, c.fileId, 0, c.flags, &error);
        EXPECT_EQ(file != nullptr, c.opens) << c.fileId << " " << c.flags;
        EXPECT_EQ(error, c.opens ? FILE_SUCCESS : FILE_ERROR_NOT_FOUND);
        if (file)
            HandleClose(file);
    }
    // Two of the opens above could have written id 8 but did not; an open without a write must not
    // create an entry.
    EXPECT_FALSE(ArchiveHasFile(archive, 8, 0));

    // A missing stream opened for reading and writing holds nothing open
    // until its first write, which the next lock returns.
    HFile file = FileOpenIdStream(archive, 8, 0, FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    EXPECT_TRUE(FileWrite(file, "eight", 5));
    EXPECT_TRUE(FileIsLoaded(file));
    EXPECT_EQ(Read(file), "eight");
    HandleClose(file);
    Close(archive);

    // Flags beyond the archive's are a caller error.
    HArchive reader = OpenArchive(L"flags.dat", FILE_OPEN_READ);
    // The flags asked for have to be a subset of those the archive was opened with. Here write is
    // asked of a read-only archive, so the write bit survives the mask and the assertion fires
    // instead of an error code being returned.
    EXPECT_EQ(AssertionOf([reader] { (void)FileOpenIdStream(reader, 7, 0, FILE_OPEN_WRITE, nullptr); }), "!(flags & (FILE_OPEN_READ | FILE_OPEN_WRITE) & ~source.m_flags)");
    HFile seven = FileOpenIdStream(reader, 7, 0, FILE_OPEN_READ, nullptr);
    EXPECT_EQ(Read(seven), "seven");
    HandleClose(seven);
    Close(reader);
}

TEST_F(FileTest, IdRangesAndDeletes) {
    HArchive archive = OpenArchive(L"range.dat");
    Store(archive, 7, 0, "shared");
    Store(archive, 30, 0, "alone");
    ExeArchive * object = ArchiveFromFileObj(FileGetArchive(archive));
    ASSERT_TRUE(object);
    // Ids 12 and 9 now share the data of 7. Linking the higher one first shows that the range
    // comes from the ids' values and not from the order of the links.
    EXPECT_TRUE(ArchiveLinkFile(object, 12, 7));
    EXPECT_TRUE(ArchiveLinkFile(object, 9, 7));
    // The ones make sure that results are really written: every id of the group gives 7 to 12, an
    // unlinked id gives itself twice, and an unknown id sets both to 0 besides returning false.
    FileId lowest = 1, highest = 1;
    for (FileId id : { 7u, 9u, 12u }) {
        EXPECT_TRUE(ArchiveGetFileIdRange(archive, id, &lowest, &highest));
        EXPECT_EQ(lowest, 7u);
        EXPECT_EQ(highest, 12u);
    }
    EXPECT_TRUE(ArchiveGetFileIdRange(archive, 30, &lowest, &highest));
    EXPECT_EQ(lowest, 30u);
    EXPECT_EQ(highest, 30u);
    EXPECT_FALSE(ArchiveGetFileIdRange(archive, 31, &lowest, &highest));
    EXPECT_EQ(lowest, 0u);
    EXPECT_EQ(highest, 0u);

    // Deleting 7 removes that id only. The shared data has to live on for the ids still linked to
    // it, which the read through 9 proves.
    EXPECT_TRUE(ArchiveDeleteFile(archive, 7));
    EXPECT_FALSE(ArchiveDeleteFile(archive, 7));
    HFile file = FileOpenIdStream(archive, 9, 0, FILE_OPEN_READ, nullptr);
    EXPECT_EQ(Read(file), "shared");
    HandleClose(file);
    Close(archive);
}

// Writes of the default archive that are still in flight while another
// thread looks ids up, deletes them and asks for their ranges: every
// handle reaches its own file's data, and nothing stays open.
TEST_F(FileTest, DefaultArchiveQueriedAndDeletedWhileWritesAreInFlight) {
    HArchive archive = OpenArchive(L"busy.dat");
    ArchiveSetDefault(archive);
    constexpr FileId IDS = 4;
    constexpr unsigned ROUNDS = 300;
    // The content names its id; the rest varies so that it is not packed
    // to nothing.
    auto content = [] (FileId id, unsigned round) {
        std::string data = "id " + std::to_string(id) + " round " + std::to_string(round) + ";";
        // The seed depends on id and round alone, so the final check can rebuild the expected
        // bytes without storing them.
        uint32_t seed = id * 7919 + round;
        while (data.size() < 3000) {
            // The 32-bit arithmetic wraps on purpose. The letter is taken from the bits above 16,
            // since the low bits of such a generator repeat after few steps.
            seed = seed * 1103515245 + 12345;
            data += (char)('a' + (seed >> 16) % 26);
        }
        return data;
    };
    // The threads only count; the main thread checks wrongReads after the join, when no more
    // changes can come.
    std::atomic<bool> done{ false };
    std::atomic<unsigned> wrongReads{ 0 };
    std::thread writer([&] {
        for (unsigned round = 0; round < ROUNDS; ++round) {
            for (FileId id = 1; id <= IDS; ++id) {
                HFile file = FileOpenById(id, FILE_OPEN_WRITE, nullptr);
                if (!file)
                    continue;
                const std::string data = content(id, round);
                (void)FileWrite(file, data.data(), (unsigned)data.size());
                HandleClose(file);
                // Reads back in rounds 0, 16, 32 and so on up to 288. Doing it every round would
                // leave fewer writes in flight at a time.
                if (round % 16)
                    continue;
                // Now and then the file is read back while its write may
                // still be in flight.
                HFile reader = FileOpenById(id, FILE_OPEN_READ, nullptr);
                if (!reader)
                    continue;
                const std::string text = Read(reader);
                HandleClose(reader);
                // The space behind the number ends the id, so a longer number cannot match. A read
                // that gives another id's data, or nothing, is counted as wrong.
                if (text.rfind("id " + std::to_string(id) + " ", 0) != 0)
                    ++wrongReads;
            }
        }
        done = true;
    });
    unsigned deleted = 0;
    // Runs on the main thread for as long as the writer lives, so queries and deletes keep
    // crossing writes of the same ids.
    while (!done) {
        for (FileId id = 1; id <= IDS; ++id) {
            FileId lowest, highest;
            // Nothing is linked in this archive, so an id that exists must be its own lowest and
            // highest, even in the middle of a write.
            if (ArchiveGetFileIdRange(nullptr, id, &lowest, &highest)) {
                EXPECT_EQ(lowest, id);
                EXPECT_EQ(highest, id);
            }
            // The file may be opened again between the question and the delete. The delete may
            // then return false, which adds 0; only real deletes count.
            if (ArchiveHasFile(nullptr, id, 0))
                deleted += ArchiveDeleteFile(nullptr, id);
        }
    }
    writer.join();
    EXPECT_EQ(wrongReads.load(), 0u);
    // Without a single successful delete the two threads never truly met and the test would have
    // shown nothing.
    EXPECT_GT(deleted, 0u);
    // An id may be missing if its last write was deleted. One that is still there must hold round
    // 299 in full, since each write replaces the whole content.
    for (FileId id = 1; id <= IDS; ++id) {
        HFile file = FileOpenById(id, FILE_OPEN_READ, nullptr);
        if (!file)
            continue;
        EXPECT_EQ(Read(file), content(id, ROUNDS - 1));
        HandleClose(file);
    }
    Close(archive);
}

// Several threads at once query, open, read, write, delete and close the
// files of the default archive, for a bounded count of rounds and time:
// every read gives one whole version that was written, and the archive
// reopens with every file that was left.
TEST_F(FileTest, DefaultArchiveUsedByManyThreadsAtOnce) {
    HArchive archive = OpenArchive(L"stress.dat");
    ArchiveSetDefault(archive);
    constexpr FileId IDS = 6;
    constexpr unsigned ROUNDS = 400;
    constexpr DWORD LIMIT_MS = 4000;
    // The content names its id and round; its length varies with both so
    // that entries move and the table grows and shrinks.
    auto content = [] (FileId id, unsigned round) {
        std::string data = "id " + std::to_string(id) + " round " + std::to_string(round) + ";";
        uint32_t seed = id * 7919 + round;
        // Sizes run from 200 to 5199 bytes. Id 1 in round 0 gets 200 + 131 = 331; id 6 in round
        // 399 gets 200 + 7569 % 5000 = 2769.
        const size_t size = 200 + (id * 131 + round * 17) % 5000;
        while (data.size() < size) {
            seed = seed * 1103515245 + 12345;
            data += (char)('a' + (seed >> 16) % 26);
        }
        return data;
    };
    // Takes the round from the text itself and rebuilds the full content for it. Any round that
    // was written is accepted, but a mix of two versions, a short read or another id's data fails
    // the comparison.
    auto wellFormed = [&] (FileId id, const std::string & text) {
        const std::string prefix = "id " + std::to_string(id) + " round ";
        if (text.rfind(prefix, 0) != 0)
            return false;
        const unsigned round = (unsigned)std::stoul(text.substr(prefix.size()));
        return round < ROUNDS && text == content(id, round);
    };
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps to zero between start and now.
    auto inTime = [&] { return GetTickCount() - start < LIMIT_MS; };
    std::atomic<unsigned> wrongReads{ 0 };
    std::atomic<unsigned> reads{ 0 };
    std::atomic<unsigned> writes{ 0 };
    // Has to equal the number of writer threads started below. Each takes one off when it ends,
    // and the other threads stop at zero.
    std::atomic<unsigned> writers{ 2 };
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < 2; ++w) {
        threads.emplace_back([&, w] {
            for (unsigned round = 0; round < ROUNDS && inTime(); ++round) {
                // The first writer has ids 1, 3 and 5, the second 2, 4 and 6. Each id has a single
                // writer, so two write handles of this test never compete for one id.
                for (FileId id = 1 + w; id <= IDS; id += 2) {
                    HFile file = FileOpenById(id, FILE_OPEN_WRITE, nullptr);
                    if (!file)
                        continue;
                    const std::string data = content(id, round);
                    if (FileWrite(file, data.data(), (unsigned)data.size()))
                        ++writes;
                    // Two rounds of three end with HandleClose, the third with FileClose, so that
                    // both ways of closing run under load.
                    if (round % 3)
                        HandleClose(file);
                    else
                        (void)FileClose(file);
                }
            }
            --writers;
        });
    }
    for (unsigned r = 0; r < 2; ++r) {
        threads.emplace_back([&, r] {
            while (writers && inTime()) {
                // The second reader starts at id 2, which puts the two out of step.
                for (FileId id = 1 + r; id <= IDS; ++id) {
                    HFile file = FileOpenById(id, FILE_OPEN_READ, nullptr);
                    if (!file)
                        continue;
                    const std::string text = Read(file);
                    HandleClose(file);
                    ++reads;
                    // An empty read is let pass; what counts as wrong is content that is not one
                    // complete version.
                    if (!text.empty() && !wellFormed(id, text))
                        ++wrongReads;
                }
            }
        });
    }
    threads.emplace_back([&] {
        unsigned turn = 0;
        while (writers && inTime()) {
            for (FileId id = 1; id <= IDS; ++id) {
                FileId lowest, highest;
                (void)ArchiveGetFileIdRange(nullptr, id, &lowest, &highest);
                // turn goes up only when the id exists, because && stops before it otherwise. So
                // every seventh id found is deleted, and the writers get time to bring files back.
                if (ArchiveHasFile(nullptr, id, 0) && ++turn % 7 == 0)
                    (void)ArchiveDeleteFile(nullptr, id);
            }
        }
    });
    for (std::thread & thread : threads)
        thread.join();
    EXPECT_EQ(wrongReads.load(), 0u);
    EXPECT_GT(reads.load(), 0u);
    EXPECT_GT(writes.load(), 0u);
    // Indexed by id, with element 0 unused. Written content is at least 200 bytes long, so an
    // empty string can only mean that the id was gone.
    std::vector<std::string> left(IDS + 1);
    for (FileId id = 1; id <= IDS; ++id) {
        HFile file = FileOpenById(id, FILE_OPEN_READ, nullptr);
        if (!file)
            continue;
        left[id] = Read(file);
        EXPECT_TRUE(wellFormed(id, left[id])) << id;
        HandleClose(file);
    }
    Close(archive);
    // The second pass reads from disk what the first saw in the running archive: the same ids must
    // exist, with the same bytes.
    archive = OpenArchive(L"stress.dat", FILE_OPEN_READ);
    for (FileId id = 1; id <= IDS; ++id) {
        HFile file = FileOpenIdStream(archive, id, 0, FILE_OPEN_READ, nullptr);
        EXPECT_EQ(file != nullptr, !left[id].empty()) << id;
        if (!file)
            continue;
        EXPECT_EQ(Read(file), left[id]) << id;
        HandleClose(file);
    }
    Close(archive);
}

TEST_F(FileTest, ArchivesOpenCreateAndRefuse) {
    int error = -1;
    const std::wstring path = m_dir.Path(L"new.dat");
    EXPECT_FALSE(ArchiveOpen(path.c_str(), FILE_OPEN_READ, &error, nullptr));
    EXPECT_EQ(error, FILE_ERROR_NOT_FOUND);
    // Opening for writing creates the missing file, where the read-only open above reported
    // FILE_ERROR_NOT_FOUND.
    HArchive archive = ArchiveOpen(path.c_str(), FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_TRUE(archive);
    // The same file opened again shares the object, and is no stand-alone
    // file meanwhile.
    HArchive again = ArchiveOpen(path.c_str(), FILE_OPEN_READ, &error, nullptr);
    EXPECT_EQ(FileGetArchive(again), FileGetArchive(archive));
    EXPECT_FALSE(FileOpen(path.c_str(), FILE_OPEN_READ, &error));
    EXPECT_EQ(error, FILE_ERROR_SHARING);
    HandleClose(again);
    Close(archive);
    // The size of an archive with no files in it once closed. The junk file below has to end at
    // the same size, which shows that nothing of its old content was kept.
    EXPECT_EQ(FileTestSize(path), 896u);

    const std::wstring junk = Write(L"junk.dat", std::string(31, 'j'));
    // With read access alone the damaged content can only be reported. The open with write access
    // further down turns the same file into an empty archive.
    EXPECT_FALSE(ArchiveOpen(junk.c_str(), FILE_OPEN_READ, &error, nullptr));
    EXPECT_EQ(error, FILE_ERROR_BAD_ARCHIVE);
    // The sharing rule holds the other way round too: a file open as a stand-alone file cannot
    // become an archive, and the attempt must leave its content alone.
    HFile text = FileOpen(junk.c_str(), FILE_OPEN_READ, &error);
    EXPECT_FALSE(ArchiveOpen(junk.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr));
    EXPECT_EQ(error, FILE_ERROR_SHARING);
    EXPECT_EQ(Read(text), std::string(31, 'j'));
    HandleClose(text);
    FileTestWaitClosed(junk);
    archive = ArchiveOpen(junk.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_TRUE(archive);
    Close(archive);
    EXPECT_EQ(FileTestSize(junk), 896u);

    wchar_t idPath[FILE_ID_PATH_CHARS];
    FileMakeIdPath(3, idPath);
    // An id path names something inside an archive and can never name an archive itself; passing
    // one is a caller error, so it asserts.
    EXPECT_EQ(AssertionOf([&idPath] { (void)ArchiveOpen(idPath, FILE_OPEN_READ, nullptr, nullptr); }), "!ExtractArchiveFileId(path, 0)");
}

// Write failures reach the caller: the file keeps what reached the disk, no
// request ordered after the failed one runs, and later writes are refused.
TEST_F(FileTest, FailedStandaloneWritesReachTheCaller) {
    struct Case {
        const wchar_t * name;
        std::string before;
        int passing; // writes that succeed before the rest fail
        std::string after; // the file once closed
    };
    const std::string longer(100, 'n');
    // Growing writes go tail first. With 11 old bytes and 100 new ones, bytes 11 to 99 are written
    // before bytes 0 to 10. If the tail fails, the head is never touched; if only the head fails,
    // the file is the old 11 bytes followed by 89 new ones.
    const Case cases[] = {
        // The new tail fails: the old content is not overwritten after it.
        { L"fault-grow", "old content", 0, "old content" },
        // The tail is written, the head fails: the old bytes stay in front.
        { L"fault-head", "old content", 1, "old content" + longer.substr(11) },
        { L"fault-new", "", 0, "" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << TestNarrow(c.name));
        const std::wstring path = Write(c.name, c.before);
        CFileFaults faults(c.name);
        faults.FailWritesAfter(c.passing);
        CLogCapture log;
        int error = -1;
        HFile file = FileOpen(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE | FILE_OPEN_TRUNCATE, &error);
        ASSERT_TRUE(file);
        // The write is accepted before it is carried out, so it returns true even though the disk
        // will refuse it. FileClose is what reports the failure.
        EXPECT_TRUE(FileWrite(file, longer.data(), (unsigned)longer.size()));
        EXPECT_FALSE(FileClose(file));
        EXPECT_TRUE(log.Contains("Write to \""));
        FileTestWaitClosed(path);
        EXPECT_EQ(TestReadFile(path), c.after);

        // A later write through a handle that saw the failure is refused.
        file = FileOpen(path.c_str(), FILE_OPEN_WRITE, &error);
        ASSERT_TRUE(file);
        EXPECT_TRUE(FileWrite(file, "x", 1));
        // The wait makes the failure of "x" known. Without it "y" might be accepted before the
        // first write had failed, and the refusal below would depend on timing.
        EXPECT_FALSE(StandaloneWaitWritten(static_cast<ExeStandaloneFile *>(FileGetArchive(file))));
        EXPECT_FALSE(FileWrite(file, "y", 1));
        EXPECT_FALSE(FileClose(file));
        FileTestWaitClosed(path);
    }
}

TEST_F(FileTest, FailedCloseReachesTheCaller) {
    // The ten bytes are longer than the new content, so the final "ab" also shows that the old
    // tail was cut off.
    const std::wstring path = Write(L"fault-close", "0123456789");
    CFileFaults faults(L"fault-close");
    faults.FailCloses(true);
    int error = -1;
    HFile file = FileOpen(path.c_str(), FILE_OPEN_WRITE | FILE_OPEN_TRUNCATE, &error);
    ASSERT_TRUE(file);
    EXPECT_TRUE(FileWrite(file, "ab", 2));
    // A second handle keeps the OS file open: its close says nothing yet.
    HFile other = FileOpen(path.c_str(), FILE_OPEN_WRITE, &error);
    ASSERT_TRUE(other);
    EXPECT_TRUE(FileClose(file));
    EXPECT_FALSE(FileClose(other));
    FileTestWaitClosed(path);
    faults.FailCloses(false);
    // Only the close was reported as failed; the data had been written before it and is on disk.
    EXPECT_EQ(TestReadFile(path), "ab");
}

// A failed archive write blocks the commit that would point at it: the
// archive keeps its last committed state, and writes after it are refused.
TEST_F(FileTest, FailedArchiveWriteLeavesTheLastCommitInForce) {
    // Each count moves the first failing write one step further along the sequence that stores a
    // file and commits it, so the failure hits before, during and after the commit.
    for (int passing : { 0, 1, 2, 3 }) {
        SCOPED_TRACE(passing);
        const std::wstring name = L"fault-archive" + std::to_wstring(passing);
        HArchive archive = OpenArchive(name.c_str());
        Store(archive, 7, 0, "committed");
        Close(archive);
        {
            CFileFaults faults(name);
            archive = OpenArchive(name.c_str());
            // Set after the open, so that the count covers only writes made from here on.
            faults.FailWritesAfter(passing);
            int error = -1;
            HFile file = FileOpenIdStream(archive, 8, 0, FILE_OPEN_WRITE, &error);
            ASSERT_TRUE(file);
            EXPECT_TRUE(FileWrite(file, "lost", 4));
            const bool closed = FileClose(file);
            // A wait for the archive alone tells the same.
            EXPECT_EQ(ArchiveWaitCommitted(archive), closed);
            // Opening still works after the failure. It is the write, or the change of the sync
            // flag, that is refused.
            HFile again = FileOpenIdStream(archive, 9, 0, FILE_OPEN_WRITE, &error);
            ASSERT_TRUE(again);
            if (closed) {
                // The commit was on disk before the failure: only the
                // header's last update failed.
                EXPECT_TRUE(FileWrite(again, "more", 4));
            } else {
                EXPECT_FALSE(FileWrite(again, "more", 4));
                EXPECT_FALSE(ArchiveSetSyncFlag(archive, 1));
            }
            HandleClose(again);
            Close(archive);
            // Proves that the fault was hit for this count; otherwise the checks above would have
            // passed on a healthy archive.
            EXPECT_GT(faults.FailedWrites(), 0);
        }
        // The faults object is gone by now, so this open shows what the disk really holds. Id 7
        // must be intact for every count, and id 9 must never have arrived. Id 8 is not checked,
        // as its fate depends on where the failure fell.
        archive = OpenArchive(name.c_str(), FILE_OPEN_READ);
        HFile file = FileOpenIdStream(archive, 7, 0, FILE_OPEN_READ, nullptr);
        ASSERT_TRUE(file);
        EXPECT_EQ(Read(file), "committed");
        HandleClose(file);
        EXPECT_FALSE(ArchiveHasFile(archive, 9, 0));
        Close(archive);
    }
}

// An open id cannot be deleted from under its handle.
TEST_F(FileTest, DeletingAnOpenIdIsASharingError) {
    HArchive archive = OpenArchive(L"open-id.dat");
    ArchiveSetDefault(archive);
    Store(archive, 7, 0, "main");
    Store(archive, 7, 3, "other stream");
    // Stream 3 is open while the delete names id 7 by its main path. A delete takes the whole id,
    // so one open stream is enough to refuse it.
    HFile file = FileOpenIdStream(archive, 7, 3, FILE_OPEN_READ, nullptr);
    ASSERT_TRUE(file);
    wchar_t idPath[FILE_ID_PATH_CHARS];
    FileMakeIdPath(7, idPath);
    int error = -1;
    EXPECT_FALSE(FileDelete(idPath, &error));
    EXPECT_EQ(error, FILE_ERROR_SHARING);
    // The archive call refuses for the same reason but has no error code to tell it by.
    EXPECT_FALSE(ArchiveDeleteFile(archive, 7));
    // The read waits for the open's load; the entry is still there after it.
    EXPECT_EQ(Read(file), "other stream");
    EXPECT_TRUE(FileIsLoaded(file));
    HandleClose(file);
    EXPECT_TRUE(FileDelete(idPath, &error));
    EXPECT_FALSE(ArchiveHasFile(archive, 7, 3));
    Close(archive);
}

namespace {

// Collects id, stream and flags of each reported open, in order. No lock guards it, so NoteOpened
// has to run on the thread that does the opens.
std::vector<std::array<unsigned, 3>> s_opened;

void NoteOpened (FileId fileId, unsigned stream, unsigned flags) {
    s_opened.push_back({ fileId, stream, flags });
}

} // namespace

// The opened procedure hears of the default archive's streams read (when
// they exist) or written, also through id paths; not of an open that only
// asks whether a stream is there, nor of another archive's.
TEST_F(FileTest, TheOpenedProcedureHearsOfReadsAndWritesOfTheDefaultArchive) {
    HArchive archive = OpenArchive(L"opened.dat");
    HArchive other = OpenArchive(L"opened-other.dat");
    ArchiveSetDefault(archive);
    // Both stores come before the procedure is set, so their own opens are not recorded.
    Store(archive, 7, 0, "seven");
    Store(other, 7, 0, "other seven");
    FileSetOpenedProc(NoteOpened);
    s_opened.clear();
    struct Case {
        HArchive archive;
        FileId fileId;
        unsigned stream;
        unsigned flags;
    };
    // Of these six, three are reported: the read through the null archive, the read-write open of
    // the missing 8/2, and the write of 7/3. The open without flags, the read of the missing 8/0
    // and the open in the other archive stay silent.
    const Case cases[] = {
        { nullptr, 7, 0, FILE_OPEN_READ },
        { archive, 7, 0, 0 },
        { archive, 8, 0, FILE_OPEN_READ },
        { archive, 8, 2, FILE_OPEN_READ | FILE_OPEN_WRITE },
        { archive, 7, 3, FILE_OPEN_WRITE },
        { other, 7, 0, FILE_OPEN_READ },
    };
    for (const Case & c : cases)
        if (HFile file = FileOpenIdStream(c.archive, c.fileId, c.stream, c.flags, nullptr))
            HandleClose(file);
    wchar_t idPath[FILE_ID_PATH_CHARS];
    FileMakeIdPath(7, idPath);
    if (HFile file = FileOpen(idPath, FILE_OPEN_READ, nullptr))
        HandleClose(file);
    // Null turns the reports off, which the open below confirms. It also keeps later tests from
    // adding to the list.
    FileSetOpenedProc(nullptr);
    if (HFile file = FileOpenIdStream(archive, 7, 0, FILE_OPEN_READ, nullptr))
        HandleClose(file);
    // The open of 8/2 asked for reading and writing but is reported as a write only, since there
    // was nothing to read. The last entry comes from the id path.
    const std::vector<std::array<unsigned, 3>> expected = {
        { 7, 0, FILE_OPEN_READ },
        { 8, 2, FILE_OPEN_WRITE },
        { 7, 3, FILE_OPEN_WRITE },
        { 7, 0, FILE_OPEN_READ },
    };
    EXPECT_EQ(s_opened, expected);
    Close(other);
    Close(archive);
}

// Nor can an open id be linked to other data.
TEST_F(FileTest, LinkingAnOpenIdIsRefused) {
    HArchive archive = OpenArchive(L"open-link.dat");
    Store(archive, 7, 0, "seven");
    Store(archive, 9, 0, "nine");
    HFile file = FileOpenIdStream(archive, 9, 0, FILE_OPEN_READ, nullptr);
    ASSERT_TRUE(file);
    ExeArchive * object = ArchiveFromFileObj(FileGetArchive(archive));
    // The first id is the one that changes, the second the one whose data it takes. While 9 is
    // open the link fails and its handle goes on reading "nine".
    EXPECT_FALSE(ArchiveLinkFile(object, 9, 7));
    EXPECT_EQ(Read(file), "nine");
    EXPECT_TRUE(FileIsLoaded(file));
    HandleClose(file);
    // With the handle closed the same link succeeds, and 9 gives the data of 7 in place of its
    // own.
    EXPECT_TRUE(ArchiveLinkFile(object, 9, 7));
    file = FileOpenIdStream(archive, 9, 0, FILE_OPEN_READ, nullptr);
    ASSERT_TRUE(file);
    EXPECT_EQ(Read(file), "seven");
    HandleClose(file);
    Close(archive);
}

// A file too large to be read whole is an error of the open.
TEST_F(FileTest, FileOfFourGiBIsAnErrorToRead) {
    const std::wstring path = m_dir.Path(L"huge.bin");
    // Share mode 0 lets nobody else open the file, so this handle must be closed before FileOpen
    // is tried.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    // 2 to the power of 32 bytes, one more than the largest size a 32-bit unsigned count can hold.
    // Moving the end of the file sets the size without writing the content.
    size.QuadPart = 0x100000000ll;
    ASSERT_TRUE(SetFilePointerEx(handle, size, nullptr, FILE_BEGIN));
    const bool grown = SetEndOfFile(handle);
    CloseHandle(handle);
    if (!grown)
        GTEST_SKIP() << "the disk holds no sparse 4 GiB file";
    CLogCapture log;
    int error = -1;
    EXPECT_FALSE(FileOpen(path.c_str(), FILE_OPEN_READ, &error));
    EXPECT_EQ(error, FILE_ERROR_ACCESS);
    EXPECT_TRUE(log.Contains("is too large to be read whole"));
    // Opening for writing only does not load the content, so the size is no obstacle.
    HFile writer = FileOpen(path.c_str(), FILE_OPEN_WRITE, &error);
    EXPECT_TRUE(writer);
    HandleClose(writer);
    FileTestWaitClosed(path);
    DeleteFileW(path.c_str());
}

// A damaged header: the archive is found again by its tables, or, when
// nothing can be recovered, the damaged file is kept beside the new one.
TEST_F(FileTest, DamagedHeaderIsRepairedOrKeptAside) {
    struct Case {
        unsigned offset;
        uint8_t mask;
        bool recovered;
    };
    // Each case flips bits of one header byte by exclusive or. Only damage to the signature loses
    // the files; the other fields can be worked out again from the tables.
    const Case cases[] = {
        { 0, 0x01, false }, // the signature: no archive any more
        { 5, 0x40, true }, // header size
        { 8, 0x01, true }, // block size
        { 12, 0x80, true }, // header CRC
        { 16, 0x02, true }, // table offset
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.offset);
        const std::wstring name = L"damaged" + std::to_wstring(c.offset) + L".dat";
        const std::wstring path = m_dir.Path(name.c_str());
        HArchive archive = OpenArchive(name.c_str());
        Store(archive, 7, 0, "seven");
        Store(archive, 8, 2, "eight");
        Close(archive);
        std::string image = TestReadFile(path);
        image[c.offset] ^= c.mask;
        ASSERT_TRUE(TestWriteFile(path, image));

        CLogCapture log;
        archive = OpenArchive(name.c_str());
        const std::string kept = TestReadFile(path + L".bad");
        if (c.recovered) {
            EXPECT_TRUE(ArchiveHasFile(archive, 7, 0));
            EXPECT_TRUE(ArchiveHasFile(archive, 8, 2));
            EXPECT_EQ(kept, "<missing>");
        } else {
            // The new archive starts empty, and the file set aside has to match the damaged image
            // byte for byte, so nothing is lost that could still be examined.
            EXPECT_FALSE(ArchiveHasFile(archive, 7, 0));
            EXPECT_EQ(kept, image);
            EXPECT_TRUE(log.Contains("damaged beyond repair: kept as"));
        }
        Close(archive);
        // Reopened, the repaired header needs no further repair.
        CLogCapture again;
        archive = OpenArchive(name.c_str());
        // The outcome must last: recovered files are still there, and an archive that started anew
        // is still without them.
        EXPECT_EQ(ArchiveHasFile(archive, 8, 2), c.recovered);
        EXPECT_FALSE(again.Contains("Repairing"));
        Close(archive);
    }
}

} // namespace
