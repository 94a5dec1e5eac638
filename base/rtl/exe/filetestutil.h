// For the file layer's tests: scratch folders, waits for a file object's
// requests to finish, and a reader of the log.
#pragma once

#include "base/os/win32/exe/exeapi.h"
#include "base/os/win32/exe/exefile.h"
#include "base/os/win32/ostestfiles.h"
#include "base/rtl/exe/fileobj.h"
#include "base/rtl/log.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

// How long a test waits for the file layer before it fails.
constexpr DWORD FILE_TEST_DEADLINE_MS = 20000;

// Waits until the object has no request in flight and no buffer I/O is
// outstanding anywhere; a failure of the test after the deadline.
inline void FileTestWaitIdle (ExeFile * file) {
    const DWORD start = GetTickCount();
    for (;;) {
        {
            CFileLock lock;
            if (!file->m_ioCount && !FileGetBytesInFlight())
                return;
        }
        if (GetTickCount() - start > FILE_TEST_DEADLINE_MS) {
            ADD_FAILURE() << "requests of the file object still in flight after " << FILE_TEST_DEADLINE_MS << " ms";
            return;
        }
        Sleep(1);
    }
}

// Waits until nobody holds the file open: the platform layer closes an OS
// file only once its last request has finished, a moment after the object
// that used it has gone. A failure of the test after the deadline.
inline void FileTestWaitClosed (const std::wstring & path) {
    const DWORD start = GetTickCount();
    for (;;) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return;
        }
        if (GetLastError() != ERROR_SHARING_VIOLATION)
            return;
        if (GetTickCount() - start > FILE_TEST_DEADLINE_MS) {
            ADD_FAILURE() << "the file is still held open after " << FILE_TEST_DEADLINE_MS << " ms";
            return;
        }
        Sleep(1);
    }
}

// Closes an archive handle once its requests are done, and waits until its
// OS file is closed.
inline void FileTestCloseArchive (HArchive archive) {
    ExeFile * object = FileGetArchive(archive);
    const std::wstring path = object->m_path;
    FileTestWaitIdle(object);
    HandleClose(archive);
    FileTestWaitClosed(path);
}

// Faults on real files while it lives: file slots that forward to the real
// ones, except that queued writes and closes of files whose path holds the
// marker can be made to fail. A failing queued write writes nothing and is
// issued as a marker, so that it still completes in its place in the
// file's order; its notification reports the write with an error.
class CFileFaults {
public:
    explicit CFileFaults(const std::wstring & marker)
        : m_marker(marker) {
        s_self = this;
        m_real = ExeApiGet().file;
        m_ops = *m_real;
        m_ops.fileOpen = Open;
        m_ops.fileWrite = Write;
        m_ops.fileClose = Close;
        ExeApiReplaceFileOps(&m_ops);
    }
    ~CFileFaults() {
        ExeApiReplaceFileOps(m_real);
        s_self = nullptr;
    }

    // Writes of matching files let through before every later one fails;
    // -1: none fails.
    void FailWritesAfter (int passing) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_passing = passing;
    }
    void FailCloses (bool fail) { m_failCloses = fail; }
    int FailedWrites () {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_failed;
    }

private:
    struct Pending {
        const void * buffer;
        uint64_t offset;
        unsigned bytes;
        uintptr_t param;
    };

    static inline CFileFaults * s_self;
    std::wstring m_marker;
    const ExeApiFileOps * m_real;
    ExeApiFileOps m_ops;
    std::mutex & m_mutex = s_mutex;
    // Files opened while faults were in place keep reporting here after.
    static inline std::mutex s_mutex;
    static inline std::map<W9xFile *, FExeFileNotifyProc> s_notify;
    std::map<W9xFile *, bool> m_matching;
    std::map<unsigned, Pending> m_failing; // by the marker's key
    int m_passing = -1;
    int m_failed = 0;
    bool m_failCloses = false;

    bool Matches (W9xFile * file) {
        auto found = m_matching.find(file);
        return found != m_matching.end() && found->second;
    }

    static W9xFile * Open (const wchar_t path[], FExeFileNotifyProc notifyProc, unsigned * error, unsigned flags, uintptr_t notifyParam, uint64_t * size, uint64_t * lastWriteTime) {
        CFileFaults * self = s_self;
        std::lock_guard<std::mutex> guard(self->m_mutex);
        W9xFile * file = self->m_real->fileOpen(path, Notify, error, flags, notifyParam, size, lastWriteTime);
        if (file) {
            s_notify[file] = notifyProc;
            self->m_matching[file] = std::wstring(path).find(self->m_marker) != std::wstring::npos;
        }
        return file;
    }

    static void Notify (W9xFile * file, unsigned kind, const ExeFileNotify * info, uintptr_t * notifyParam) {
        FExeFileNotifyProc proc;
        ExeFileNotify changed = *info;
        {
            std::lock_guard<std::mutex> guard(s_mutex);
            proc = s_notify[file];
            CFileFaults * self = s_self;
            auto found = self ? self->m_failing.find(info->key) : std::map<unsigned, Pending>::iterator();
            if (self && kind == NOTIFY_FILE_MARKER && found != self->m_failing.end()) {
                kind = NOTIFY_FILE_WRITE;
                changed.param = found->second.param;
                changed.buffer = const_cast<void *>(found->second.buffer);
                changed.offset = found->second.offset;
                changed.bytes = found->second.bytes;
                changed.bytesDone = 0;
                changed.result = EXE_FILE_ERR_BAD_PATH;
                self->m_failing.erase(found);
            }
        }
        proc(file, kind, &changed, notifyParam);
    }

    static unsigned Write (W9xFile * file, const void * buffer, uint64_t offset, unsigned bytes, unsigned flags, uintptr_t param, ExeFileResult * result) {
        CFileFaults * self = s_self;
        std::unique_lock<std::mutex> guard(self->m_mutex);
        if (!self->Matches(file) || self->m_passing < 0) {
            guard.unlock();
            return self->m_real->fileWrite(file, buffer, offset, bytes, flags, param, result);
        }
        if (self->m_passing > 0) {
            --self->m_passing;
            guard.unlock();
            return self->m_real->fileWrite(file, buffer, offset, bytes, flags, param, result);
        }
        ++self->m_failed;
        if (flags & EXE_FILE_FLAG_NOW) {
            if (result)
                *result = { EXE_FILE_ERR_BAD_PATH, 0 };
            return 0;
        }
        // The marker's notification may come before its key is known here:
        // the lock is held across the issue.
        const unsigned key = self->m_real->fileMarker(file, true, param);
        self->m_failing[key] = { buffer, offset, bytes, param };
        return key;
    }

    static unsigned Close (W9xFile * file, uint64_t size) {
        CFileFaults * self = s_self;
        bool fail;
        {
            std::lock_guard<std::mutex> guard(self->m_mutex);
            fail = self->m_failCloses && self->Matches(file);
        }
        const unsigned result = self->m_real->fileClose(file, size);
        return fail ? EXE_FILE_ERR_ACCESS : result;
    }
};

// Collects the log lines written while it lives.
class CLogCapture {
public:
    CLogCapture() { m_queue = LogQueueCreate(0); }
    ~CLogCapture() { LogQueueDestroy(m_queue); }

    std::vector<std::string> Lines () {
        int severity;
        while (const wchar_t * text = LogQueueNext(m_queue, &severity))
            m_lines.push_back(TestNarrow(text));
        return m_lines;
    }

    bool Contains (const std::string & text) {
        for (const std::string & line : Lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    LogQueue * m_queue;
    std::vector<std::string> m_lines;
};

// The size of a file that may be open without sharing; ~0 when missing.
inline uint64_t FileTestSize (const std::wstring & path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return ~(uint64_t)0;
    return ((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

class CFileTestDir {
public:
    // Process ids repeat across runs, and a process that dies in a death
    // test leaves its folder: a folder found under the same name is emptied.
    explicit CFileTestDir(const wchar_t prefix[]) {
        m_dir = TestMakeScratchDir(prefix);
        TestRemoveTree(m_dir);
        CreateDirectoryW(m_dir.c_str(), nullptr);
    }
    ~CFileTestDir() { TestRemoveTree(m_dir); }
    std::wstring Path (const wchar_t name[]) const { return m_dir + L"\\" + name; }

private:
    std::wstring m_dir;
};
