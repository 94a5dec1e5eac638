/*
 * Runs the file requests on real files in a scratch directory and checks what comes back through
 * return values, result records and notifications. The fixture passes the address of its Recorder
 * as the file's notify parameter; RecordNotify, on a worker thread, turns it back into a pointer
 * and appends a copy of the notification under the recorder's lock. The test thread queues
 * requests, waits for their keys with WaitFor and then takes a copy of the list. That wait has to
 * come before the checks and before the buffers or the recorder go away. Two tests install a hook
 * that delays a chosen notification, so that a wrong order or an early close would show.
 */
#include "base/os/win32/exe/exefile.h"

#include "base/os/win32/exe/exeapi.h"
#include "base/os/win32/exe/w9x/w9xfile.h"
#include "base/os/win32/oscritsect.h"
#include "base/os/win32/ostestfiles.h"
#include "base/rtl/mem.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// A copy that outlives the notify call: the record is valid only during that call, and the read
// buffer it points to may be reused by the test afterwards.
struct Notified {
    unsigned kind;
    ExeFileNotify info;
    std::string data; // the bytes of a read buffer at the time of the call
};

// Collects the notifications of one file in the order they arrive.
struct Recorder {
    // Guards calls, which workers append to while the test thread may be copying it. The hook is
    // not covered, so a test sets it before queuing its first request.
    CritSect lock;
    std::vector<Notified> calls;
    // Called (outside the lock) before a notification is recorded.
    void (*hook)(Recorder * self, unsigned kind, const ExeFileNotify * info) = nullptr;
    // Auto-reset and unsignalled at first; HoldLastWrite waits on it and sets it.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);

    Recorder() { CritSectInit(&lock); }
    ~Recorder() {
        CloseHandle(event);
        CritSectDelete(&lock);
    }
    // Returns a copy made under the lock, so the caller can go through it while further
    // notifications arrive.
    std::vector<Notified> Calls () {
        CCritSectLock hold(&lock);
        return calls;
    }
};

// The last argument is the address of the file's parameter, hence the dereference before the cast.
// A file opened with parameter 0 must not be given notifying requests, because the recorder
// pointer would be null.
void RecordNotify (W9xFile *, unsigned kind, const ExeFileNotify * info, uintptr_t * notifyParam) {
    Recorder * recorder = reinterpret_cast<Recorder *>(*notifyParam);
    // Runs before the lock is taken, so a hook that blocks delays its own record without stopping
    // Calls or another worker's record.
    if (recorder->hook)
        recorder->hook(recorder, kind, info);
    // The data member starts empty and is filled for reads alone, since a flush or marker has no
    // buffer.
    Notified n{ kind, *info, {} };
    if (kind == NOTIFY_FILE_READ)
        n.data.assign((const char *)info->buffer, info->bytes);
    // Taken after the bytes are copied, and held to the end of the function, so it covers just the
    // append.
    CCritSectLock hold(&recorder->lock);
    recorder->calls.push_back(n);
}

// Key 0 is what a request done at once returns, so it is rejected here as nothing to wait for. The
// assertion leaves this helper but not the calling test. Tests look at the recorder right after
// this returns, so they rely on the wait covering the notify call too.
void WaitFor (unsigned key) {
    ASSERT_NE(key, 0u);
    EXPECT_EQ(ExeWaitTask(nullptr, key, EXE_WAIT_INFINITE), 1u);
}

class ExeFileTest : public testing::Test {
protected:
    void SetUp () override { m_dir = TestMakeScratchDir(L"zq-exefile"); }
    void TearDown () override { TestRemoveTree(m_dir); }

    std::wstring Path (const wchar_t name[]) { return m_dir + L"\\" + name; }

    std::wstring MakeFile (const wchar_t name[], const std::string & data) {
        std::wstring path = Path(name);
        EXPECT_TRUE(TestWriteFile(path, data));
        return path;
    }

    // The recorder's address becomes the file's notify parameter, so the fixture must outlive the
    // file's notifying requests.
    W9xFile * Open (const std::wstring & path, unsigned flags, unsigned * error) {
        return ExeFileOpen(path.c_str(), RecordNotify, error, flags, reinterpret_cast<uintptr_t>(&m_recorder), nullptr, nullptr);
    }

    // Calls the table slot directly, since the public entries offer no open with explicit access
    // and disposition. Sharing both reading and writing lets a test hold two objects on one file.
    W9xFile * OpenEx (const std::wstring & path, DWORD access, DWORD disposition, unsigned * error) {
        return ExeApiGet().file->fileOpenEx(path.c_str(), RecordNotify, error, access, disposition, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_ATTRIBUTE_NORMAL, reinterpret_cast<uintptr_t>(&m_recorder), nullptr, nullptr);
    }

    std::wstring m_dir;
    Recorder m_recorder;
};

} // namespace

//============================================================================
// Opening
//============================================================================

TEST_F(ExeFileTest, OpenTriesReadWriteThenReadOnly) {
    std::wstring existing = MakeFile(L"existing", "abc");
    // Another handle that shares only reading keeps read-write access out.
    std::wstring shared = MakeFile(L"shared", "abc");
    // Sharing reading alone makes a read-write open fail with a sharing violation, while a
    // read-only open still succeeds. The handle must stay open until the cases have run.
    HANDLE holder = CreateFileW(shared.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    CreateDirectoryW((m_dir + L"\\sub").c_str(), nullptr);

    // The error is checked for opened files as well, because a read-only object comes with the
    // reason read-write access was not had.
    struct Case {
        std::wstring path;
        unsigned flags;
        bool opened;
        unsigned error;
    };
    // Order matters for nothing but the shared files made above. The pair for "shared" shows the
    // fallback: with flags 0 it opens for reading and reports the sharing error, with the write
    // flag it gives null and the same error. "missing" with write and existing (1 | 4 = 5) must
    // not create the file.
    const Case cases[] = {
        { existing, 0, true, EXE_FILE_ERR_NONE },
        { existing, EXE_FILE_OPEN_READ_ONLY, true, EXE_FILE_ERR_SHARING },
        { Path(L"missing"), 0, false, EXE_FILE_ERR_NOT_FOUND },
        { Path(L"missing"), EXE_FILE_OPEN_WRITE | EXE_FILE_OPEN_EXISTING, false, EXE_FILE_ERR_NOT_FOUND },
        { Path(L"created"), EXE_FILE_OPEN_WRITE, true, EXE_FILE_ERR_NONE },
        { m_dir + L"\\nofolder\\x", EXE_FILE_OPEN_WRITE, false, EXE_FILE_ERR_BAD_PATH },
        { shared, 0, true, EXE_FILE_ERR_SHARING },
        { shared, EXE_FILE_OPEN_WRITE, false, EXE_FILE_ERR_SHARING },
        { m_dir + L"\\sub", 0, false, EXE_FILE_ERR_NOT_FOUND },
        { m_dir + L"\\sub", EXE_FILE_OPEN_WRITE, false, EXE_FILE_ERR_NOT_FOUND },
        { L"\\\\.\\NUL", 0, false, EXE_FILE_ERR_NOT_FOUND },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(TestNarrow(c.path) + " flags " + std::to_string(c.flags));
        // 99 is not an error code of the layer, so an open that leaves error unset fails the
        // comparison.
        unsigned error = 99;
        W9xFile * file = Open(c.path, c.flags, &error);
        EXPECT_EQ(file != nullptr, c.opened);
        EXPECT_EQ(error, c.error);
        // The earlier checks are non-fatal, so a case that opens unexpectedly still gets here and
        // is closed.
        if (file) {
            EXPECT_EQ(ExeFileClose(file, IO_FILE_DONT_TRUNCATE), EXE_FILE_ERR_NONE);
        }
    }
    CloseHandle(holder);
    EXPECT_EQ(TestReadFile(m_dir + L"\\created"), "");
}

TEST_F(ExeFileTest, OpenOfReadOnlyFileFallsBackToReading) {
    std::wstring path = MakeFile(L"readonly", "abc");
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    // Finds out whether the attribute really blocks writing here; if the open succeeds, the
    // fallback cannot be provoked and the test is skipped.
    HANDLE probe = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        GTEST_SKIP() << "the file system ignores the read-only attribute for this user";
    }
    unsigned error = 99;
    W9xFile * file = Open(path, 0, &error);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(error, EXE_FILE_ERR_ACCESS);
    ExeFileClose(file, IO_FILE_DONT_TRUNCATE);
    // With the write flag there is no read-only attempt, so the same refusal now yields null.
    EXPECT_EQ(Open(path, EXE_FILE_OPEN_WRITE, &error), nullptr);
    EXPECT_EQ(error, EXE_FILE_ERR_ACCESS);
}

TEST_F(ExeFileTest, OpenReportsSizeAndTime) {
    std::wstring path = MakeFile(L"sized", "12345");
    unsigned error;
    uint64_t size = 0, time = 0;
    // The notify parameter is 0, which is fine because no request is queued on this file;
    // RecordNotify would otherwise follow a null pointer.
    W9xFile * file = ExeFileOpen(path.c_str(), RecordNotify, &error, 0, 0, &size, &time);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(size, 5u);
    WIN32_FILE_ATTRIBUTE_DATA info;
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info));
    // A FILETIME comes as two 32-bit halves; the cast must come before the shift, as shifting a
    // 32-bit value by 32 is undefined.
    EXPECT_EQ(time, ((uint64_t)info.ftLastWriteTime.dwHighDateTime << 32) | info.ftLastWriteTime.dwLowDateTime);

    // The table's set-time slot changes it.
    EXPECT_TRUE(ExeApiGet().file->fileSetTime(file, 126227808000000000ull));
    // Closed without a size change, so nothing after the set-time call alters the file before its
    // time is read back.
    ExeFileClose(file, IO_FILE_DONT_TRUNCATE);
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info));
    EXPECT_EQ(((uint64_t)info.ftLastWriteTime.dwHighDateTime << 32) | info.ftLastWriteTime.dwLowDateTime, 126227808000000000ull);
}

TEST_F(ExeFileTest, OpenExTakesTheErrorRightAfterCreating) {
    std::wstring path = MakeFile(L"ex", "abc");
    unsigned error = 99;
    // OPEN_ALWAYS on a file that exists succeeds but leaves ERROR_ALREADY_EXISTS as the last
    // error, which maps to EXE_FILE_ERR_ACCESS. With this slot a non-zero error therefore does not
    // mean failure; the pointer decides.
    W9xFile * file = OpenEx(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, &error);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(error, EXE_FILE_ERR_ACCESS);
    ExeFileClose(file, IO_FILE_DONT_TRUNCATE);

    // The file is new this time, so the same disposition reports no error.
    file = OpenEx(Path(L"ex-new"), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, &error);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(error, EXE_FILE_ERR_NONE);
    ExeFileClose(file, IO_FILE_DONT_TRUNCATE);

    EXPECT_EQ(OpenEx(Path(L"ex-missing"), GENERIC_READ, OPEN_EXISTING, &error), nullptr);
    EXPECT_EQ(error, EXE_FILE_ERR_NOT_FOUND);
}

TEST(ExeFileDeathTest, PathNotInFullNormalFormAsserts) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring dotted = std::wstring(temp) + L"a\\..\\b";
    unsigned error;
    // Runs the open in a child process and expects the assertion to end it with exit code 1. The
    // path check comes before anything is opened, so neither a nor b has to exist.
    EXPECT_EXIT((void)ExeFileOpen(dotted.c_str(), RecordNotify, &error, 0, 0, nullptr, nullptr), testing::ExitedWithCode(1), "");
}

//============================================================================
// Reads and writes
//============================================================================

TEST_F(ExeFileTest, QueuedWriteAndReadNotifyWithTheirDetails) {
    unsigned error;
    W9xFile * file = Open(Path(L"rw"), EXE_FILE_OPEN_WRITE, &error);
    ASSERT_NE(file, nullptr);

    const char text[] = "hello, file";
    // Writing 11 bytes at offset 4 of an empty file leaves a gap of four bytes that reads as
    // zeros, so the file is 4 + 11 = 15 bytes long and the read below is satisfied in full. The
    // terminating null of text is not written.
    unsigned writeKey = ExeFileWrite(file, text, 4, 11, EXE_FILE_FLAG_NOTIFY, 7);
    WaitFor(writeKey);
    char buffer[15];
    unsigned readKey = ExeFileRead(file, buffer, 0, 15, EXE_FILE_FLAG_NOTIFY, 8);
    WaitFor(readKey);
    // Without the notify flag a request completes silently.
    WaitFor(ExeFileRead(file, buffer, 0, 1, 0, 9));

    std::vector<Notified> calls = m_recorder.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, NOTIFY_FILE_WRITE);
    EXPECT_EQ(calls[0].info.param, 7u);
    EXPECT_EQ(calls[0].info.key, writeKey);
    EXPECT_EQ(calls[0].info.offset, 4u);
    EXPECT_EQ(calls[0].info.bytesDone, 11u);
    EXPECT_EQ(calls[0].info.result, EXE_FILE_ERR_NONE);
    EXPECT_EQ(calls[1].kind, NOTIFY_FILE_READ);
    EXPECT_EQ(calls[1].info.param, 8u);
    EXPECT_EQ(calls[1].info.key, readKey);
    EXPECT_EQ(calls[1].info.buffer, buffer);
    EXPECT_EQ(calls[1].info.bytesDone, 15u);
    // The explicit length is needed: built from the literal alone, the string would end at its
    // first zero byte.
    EXPECT_EQ(calls[1].data, std::string("\0\0\0\0hello, file", 15));
    EXPECT_EQ(ExeFileClose(file, IO_FILE_DONT_TRUNCATE), EXE_FILE_ERR_NONE);
}

TEST_F(ExeFileTest, ReadPastTheEndZeroesTheRestAndSaysHowMuchWasRead) {
    std::wstring path = MakeFile(L"short", "abcdef");
    unsigned error;
    W9xFile * file = Open(path, 0, &error);
    ASSERT_NE(file, nullptr);

    char buffer[8];
    // Filled with a visible character so that zeros in the result prove the read cleared the tail.
    MemSet(buffer, 'x', sizeof(buffer));
    // The file has 6 bytes, so a read of 8 at offset 4 gets 2 and zeroes the other 6. Reaching the
    // end is not an error.
    WaitFor(ExeFileRead(file, buffer, 4, 8, EXE_FILE_FLAG_NOTIFY, 0));
    std::vector<Notified> calls = m_recorder.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].info.result, EXE_FILE_ERR_NONE);
    EXPECT_EQ(calls[0].info.bytesDone, 2u);
    EXPECT_EQ(calls[0].data, std::string("ef\0\0\0\0\0\0", 8));

    // Done at once, the same is reported through the result.
    MemSet(buffer, 'x', sizeof(buffer));
    ExeFileResult result = { 99, 99 };
    // The now flag wins over the notify flag: the key is 0 and the recorder still holds one call.
    // At offset 5 one byte is left. The queued read was waited for above, so the two do not
    // overlap.
    EXPECT_EQ(ExeFileRead(file, buffer, 5, 8, EXE_FILE_FLAG_NOW | EXE_FILE_FLAG_NOTIFY, 0, &result), 0u);
    EXPECT_EQ(result.result, EXE_FILE_ERR_NONE);
    EXPECT_EQ(result.bytesDone, 1u);
    EXPECT_EQ(std::string(buffer, 8), std::string("f\0\0\0\0\0\0\0", 8));
    EXPECT_EQ(m_recorder.Calls().size(), 1u);
    ExeFileClose(file, IO_FILE_DONT_TRUNCATE);
}

TEST_F(ExeFileTest, FailedReadsAndWritesReportTheirError) {
    std::wstring path = MakeFile(L"oneway", "abcdef");
    unsigned error;
    // Two objects on one file, each lacking the access the other has, so a request of the wrong
    // kind fails in the system and not in an argument check.
    W9xFile * writeOnly = OpenEx(path, GENERIC_WRITE, OPEN_EXISTING, &error);
    ASSERT_NE(writeOnly, nullptr);
    W9xFile * readOnly = OpenEx(path, GENERIC_READ, OPEN_EXISTING, &error);
    ASSERT_NE(readOnly, nullptr);

    char buffer[4];
    MemSet(buffer, 'x', sizeof(buffer));
    // Waiting here before the write is queued fixes the order of the two records, since requests
    // on different file objects may run at the same time.
    WaitFor(ExeFileRead(writeOnly, buffer, 0, 4, EXE_FILE_FLAG_NOTIFY, 1));
    WaitFor(ExeFileWrite(readOnly, "ZZZZ", 0, 4, EXE_FILE_FLAG_NOTIFY, 2));

    std::vector<Notified> calls = m_recorder.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, NOTIFY_FILE_READ);
    EXPECT_EQ(calls[0].info.result, EXE_FILE_ERR_ACCESS);
    EXPECT_EQ(calls[0].info.bytesDone, 0u);
    // A failed read transfers nothing, so the whole buffer is the part beyond the bytes read and
    // is zeroed, replacing the x's.
    EXPECT_EQ(calls[0].data, std::string(4, '\0'));
    EXPECT_EQ(calls[1].kind, NOTIFY_FILE_WRITE);
    EXPECT_EQ(calls[1].info.result, EXE_FILE_ERR_ACCESS);
    EXPECT_EQ(calls[1].info.bytesDone, 0u);

    ExeFileResult result = {};
    // The return value is 0 whether or not the read worked, so the failure is visible in the
    // result record alone.
    ExeFileRead(writeOnly, buffer, 0, 4, EXE_FILE_FLAG_NOW, 0, &result);
    EXPECT_EQ(result.result, EXE_FILE_ERR_ACCESS);
    EXPECT_EQ(result.bytesDone, 0u);
    result = {};
    ExeFileWrite(readOnly, "ZZZZ", 0, 4, EXE_FILE_FLAG_NOW, 0, &result);
    EXPECT_EQ(result.result, EXE_FILE_ERR_ACCESS);
    EXPECT_EQ(result.bytesDone, 0u);

    ExeFileClose(writeOnly, IO_FILE_DONT_TRUNCATE);
    ExeFileClose(readOnly, IO_FILE_DONT_TRUNCATE);
    EXPECT_EQ(TestReadFile(path), "abcdef");
}

//============================================================================
// Order, size changes and closing
//============================================================================

namespace {

// Holds back the notification of the last write, long enough for a marker
// notified out of turn on the other worker to overtake it.
void HoldLastWrite (Recorder * self, unsigned kind, const ExeFileNotify * info) {
    // Param 3 is the "dd" write, the last before the marker. In the right order nobody sets the
    // event during the wait and the full 300 ms pass; a marker notified early would set it and cut
    // the wait short.
    if (kind == NOTIFY_FILE_WRITE && info->param == 3)
        WaitForSingleObject(self->event, 300);
    if (kind == NOTIFY_FILE_MARKER)
        SetEvent(self->event);
}

} // namespace

TEST_F(ExeFileTest, MarkerNotifiesAfterEveryEarlierRequest) {
    unsigned error;
    W9xFile * file = Open(Path(L"order"), EXE_FILE_OPEN_WRITE, &error);
    ASSERT_NE(file, nullptr);
    // Set before the first request, because workers read the hook without the lock.
    m_recorder.hook = HoldLastWrite;

    ExeFileWrite(file, "aa", 0, 2, EXE_FILE_FLAG_NOTIFY, 1);
    // Queued without the notify flag: it leaves no record, yet its bytes must be in the file. Five
    // requests therefore give four notifications.
    ExeFileWrite(file, "bb", 2, 2, 0, 0);
    ExeFileWrite(file, "cc", 4, 2, EXE_FILE_FLAG_NOTIFY, 2);
    ExeFileWrite(file, "dd", 6, 2, EXE_FILE_FLAG_NOTIFY, 3);
    unsigned marker = ExeFileFlush(file, true, 4);
    // Waiting for the marker alone is enough, as it completes after the four writes queued before
    // it.
    WaitFor(marker);

    std::vector<Notified> calls = m_recorder.Calls();
    ASSERT_EQ(calls.size(), 4u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].kind, NOTIFY_FILE_WRITE);
        EXPECT_EQ(calls[i].info.param, i + 1);
    }
    EXPECT_EQ(calls[3].kind, NOTIFY_FILE_MARKER);
    EXPECT_EQ(calls[3].info.param, 4u);
    EXPECT_EQ(calls[3].info.key, marker);
    ExeFileClose(file, IO_FILE_DONT_TRUNCATE);
    EXPECT_EQ(TestReadFile(m_dir + L"\\order"), "aabbccdd");
}

TEST_F(ExeFileTest, FlushRequestSetsTheSize) {
    std::wstring path = MakeFile(L"resize", "0123456789");
    unsigned error;
    W9xFile * file = Open(path, EXE_FILE_OPEN_WRITE, &error);
    ASSERT_NE(file, nullptr);
    // Reads on the calling thread, so it may be called only while no request is queued on the
    // file; each use follows a WaitFor. The returned length is the file's size as long as that is
    // at most 16.
    auto contents = [&] {
        char buffer[16];
        ExeFileResult result = {};
        ExeFileRead(file, buffer, 0, sizeof(buffer), EXE_FILE_FLAG_NOW, 0, &result);
        return std::string(buffer, result.bytesDone);
    };

    // Cuts the 10 bytes to 4. The next request carries the "no size change" value and must leave
    // them alone.
    WaitFor(ExeFileRequest(file, true, 4, 11));
    EXPECT_EQ(contents(), "0123");
    WaitFor(ExeFileRequest(file, true, IO_FILE_DONT_TRUNCATE, 12));
    EXPECT_EQ(contents(), "0123");
    // Growing from 4 to 6 adds two zero bytes. It is queued without a notification, so the
    // recorder ends up with two calls from three requests.
    WaitFor(ExeFileRequest(file, false, 6, 13));
    EXPECT_EQ(contents(), std::string("0123\0\0", 6));

    std::vector<Notified> calls = m_recorder.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, NOTIFY_FILE_FLUSH);
    EXPECT_EQ(calls[0].info.result, EXE_FILE_ERR_NONE);
    EXPECT_EQ(calls[0].info.size, 4u);
    EXPECT_EQ(calls[1].info.size, IO_FILE_DONT_TRUNCATE);
    EXPECT_EQ(calls[1].info.param, 12u);

    // The size is set before the call returns, so the file can be read back straight away with 2
    // bytes.
    EXPECT_EQ(ExeFileClose(file, 2), EXE_FILE_ERR_NONE);
    EXPECT_EQ(TestReadFile(path), "01");
}

namespace {

// Blocks the first notification until the test lets it go.
HANDLE s_gate;
// Blocks for param 1 alone; the second write's notification passes straight through once its turn
// comes.
void WaitAtGate (Recorder *, unsigned, const ExeFileNotify * info) {
    if (info->param == 1)
        WaitForSingleObject(s_gate, INFINITE);
}

} // namespace

TEST_F(ExeFileTest, CloseKeepsTheFileOpenUntilQueuedRequestsFinish) {
    std::wstring path = Path(L"closing");
    unsigned error;
    W9xFile * file = Open(path, EXE_FILE_OPEN_WRITE, &error);
    ASSERT_NE(file, nullptr);
    // Manual-reset and closed at first. It has to exist before the hook is installed and the first
    // write queued.
    s_gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_recorder.hook = WaitAtGate;

    // The worker stays in this write's notify call until the gate opens. The second write is on
    // the same file, so it has to wait behind it, and both are unfinished when the file is closed.
    unsigned first = ExeFileWrite(file, "first", 0, 5, EXE_FILE_FLAG_NOTIFY, 1);
    unsigned second = ExeFileWrite(file, "-second", 5, 7, EXE_FILE_FLAG_NOTIFY, 2);
    EXPECT_EQ(ExeFileClose(file, IO_FILE_DONT_TRUNCATE), EXE_FILE_ERR_NONE);

    // The file object still holds the file: an exclusive open fails.
    HANDLE probe = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Share mode 0 conflicts with a handle already open on the file, so failure here shows that
    // the object has not let go of its handle.
    EXPECT_EQ(probe, INVALID_HANDLE_VALUE);
    if (probe != INVALID_HANDLE_VALUE)
        CloseHandle(probe);

    SetEvent(s_gate);
    WaitFor(first);
    WaitFor(second);
    std::vector<Notified> calls = m_recorder.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].info.param, 1u);
    EXPECT_EQ(calls[1].info.param, 2u);

    // The same exclusive open must now succeed, so the handle has to be closed by the time the
    // wait for the last key returns.
    probe = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(probe, INVALID_HANDLE_VALUE);
    CloseHandle(probe);
    EXPECT_EQ(TestReadFile(path), "first-second");
    // Closed after both waits, when no hook call can still be waiting on it.
    CloseHandle(s_gate);
}

// Calls the mapping directly, without a file. Several system codes share one result, and
// ERROR_LOCK_VIOLATION shows the default: it is not treated as a sharing error but falls to
// EXE_FILE_ERR_BAD_PATH.
TEST(W9xFile, MapsSystemErrors) {
    struct Case {
        unsigned system;
        unsigned expect;
    };
    static const Case s_cases[] = {
        { ERROR_SUCCESS, EXE_FILE_ERR_NONE },
        { ERROR_FILE_NOT_FOUND, EXE_FILE_ERR_NOT_FOUND },
        { ERROR_PATH_NOT_FOUND, EXE_FILE_ERR_BAD_PATH },
        { ERROR_BAD_NETPATH, EXE_FILE_ERR_BAD_PATH },
        { ERROR_BAD_NET_NAME, EXE_FILE_ERR_BAD_PATH },
        { ERROR_INVALID_NAME, EXE_FILE_ERR_BAD_PATH },
        { ERROR_NETWORK_UNREACHABLE, EXE_FILE_ERR_BAD_PATH },
        { ERROR_HOST_UNREACHABLE, EXE_FILE_ERR_BAD_PATH },
        { ERROR_CANT_ACCESS_DOMAIN_INFO, EXE_FILE_ERR_BAD_PATH },
        { ERROR_ACCESS_DENIED, EXE_FILE_ERR_ACCESS },
        { ERROR_FILE_EXISTS, EXE_FILE_ERR_ACCESS },
        { ERROR_ALREADY_EXISTS, EXE_FILE_ERR_ACCESS },
        { ERROR_SHARING_VIOLATION, EXE_FILE_ERR_SHARING },
        { ERROR_LOCK_VIOLATION, EXE_FILE_ERR_BAD_PATH },
    };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(c.system);
        EXPECT_EQ(W9xFileMapError(c.system), c.expect);
    }
}
