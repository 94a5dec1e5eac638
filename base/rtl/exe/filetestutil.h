// For the file layer's tests: scratch folders, waits for a file object's
// requests to finish, and a reader of the log.
#pragma once

#include "base/os/win32/ostestfiles.h"
#include "base/rtl/exe/fileobj.h"
#include "base/rtl/log.h"

#include <string>
#include <vector>

// Waits until the object has no request in flight and no buffer I/O is
// outstanding anywhere.
inline void FileTestWaitIdle (ExeFileObj * file) {
    for (;;) {
        {
            CFileLock lock;
            if (!file->m_ioCount && !FileGetBytesInFlight())
                return;
        }
        Sleep(1);
    }
}

// Waits until nobody holds the file open: the platform layer closes an OS
// file only once its last request has finished, a moment after the object
// that used it has gone.
inline void FileTestWaitClosed (const std::wstring & path) {
    for (;;) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return;
        }
        if (GetLastError() != ERROR_SHARING_VIOLATION)
            return;
        Sleep(1);
    }
}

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
