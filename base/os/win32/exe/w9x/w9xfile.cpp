// File requests on Win32: file objects are worker tasks; each queued
// request runs under its file's lock in queue order and reports to the
// file's notify procedure, in the same order, after it has run.
#include "base/os/win32/exe/w9x/w9xfile.h"

#include "base/os/win32/exe/w9x/w9xtask.h"
#include "base/os/win32/oscritsect.h"
#include "base/os/win32/osfile.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

#include <windows.h>

#include <new>

namespace {

// Implements the file operations handed out through s_fileOps. An open wraps a system handle in a
// W9xFile; reads and writes then run at once on the caller's thread or, like flushes and markers,
// are copied into a FileRequest and queued as work for that file. Run carries out a request under
// the file's lock and then waits for its turn to notify, and Finish frees the request. FileClose
// may set a final length and then drops the task reference; the handle itself is closed by the
// destructor.
CRITICAL_SECTION * Win32Lock (CritSect * cs) {
    return reinterpret_cast<CRITICAL_SECTION *>(cs->m_storage);
}

// The heap copy of a queued request, made by Queue. Only the buffer's address is copied, so the
// caller's memory must stay valid until the request has run.
struct FileRequest {
    unsigned kind;
    bool notify;
    ExeFileNotify info;
};

// Call it straight after the failing system call, before another one can replace the thread's
// error code.
unsigned LastError () {
    return W9xFileMapError(GetLastError());
}

// Moves the handle's one file pointer, which the next transfer starts from; queued requests keep
// the two steps together by holding m_lock.
bool SeekTo (HANDLE handle, uint64_t offset) {
    LARGE_INTEGER pos;
    pos.QuadPart = (LONGLONG)offset;
    return SetFilePointerEx(handle, pos, nullptr, FILE_BEGIN) != FALSE;
}

// Sets the file's length; the error code of a failure.
unsigned SetSize (HANDLE handle, uint64_t size) {
    // SetEndOfFile cuts or extends the file at the file pointer, hence the seek: size 100 on a
    // file of 300 bytes leaves the first 100.
    if (!SeekTo(handle, size) || !SetEndOfFile(handle))
        return LastError();
    return EXE_FILE_ERR_NONE;
}

// Reads info->bytes at info->offset into info->buffer; the part beyond the
// bytes read is zeroed so that no stale data is handed on.
void DoRead (HANDLE handle, ExeFileNotify * info) {
    DWORD done = 0;
    info->result = EXE_FILE_ERR_NONE;
    if (!SeekTo(handle, info->offset) || !ReadFile(handle, info->buffer, info->bytes, &done, nullptr))
        info->result = LastError();
    // A read past the end is no error: 100 bytes at offset 50 of an 80-byte file give bytesDone
    // 30, and bytes 30 to 99 of the buffer are zeroed. After a failed seek done is 0 and the whole
    // buffer is cleared.
    if (done < info->bytes)
        MemZero((uint8_t *)info->buffer + done, info->bytes - done);
    info->bytesDone = done;
}

[[noreturn]] void DiskFull () {
    MessageBoxW(nullptr, L"Disk full!", L"Error", MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
    // The process exits with its allocations still in place, which would otherwise be reported as
    // leaks.
    MemDisableLeakReport();
    ExitProcess(1);
}

// Writes info->bytes at info->offset. A full disk ends the process; any
// other failure, and a short write, is reported in the result.
void DoWrite (HANDLE handle, ExeFileNotify * info) {
    DWORD done = 0;
    info->result = EXE_FILE_ERR_NONE;
    if (!SeekTo(handle, info->offset)) {
        info->result = LastError();
    } else if (!WriteFile(handle, info->buffer, info->bytes, &done, nullptr)) {
        DWORD error = GetLastError();
        if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
            DiskFull();
        info->result = W9xFileMapError(error);
    } else if (done < info->bytes) {
        // A short write has no system error to map, so it gets the code that W9xFileMapError uses
        // for unexpected ones.
        info->result = EXE_FILE_ERR_BAD_PATH;
    }
    info->bytesDone = done;
}

// A failed open of a folder reports "not found": folders are not files.
unsigned OpenError (const wchar_t path[], DWORD error) {
    // The caller passes the open's error in because this query can overwrite it. Opening a folder
    // usually fails with access denied, which would otherwise be reported as EXE_FILE_ERR_ACCESS.
    DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return EXE_FILE_ERR_NOT_FOUND;
    return W9xFileMapError(error);
}

} // namespace

struct W9xFile final : public CW9xTask {
    CritSect m_lock; // held while a request runs
    // Owned by this object from construction on.
    HANDLE m_handle;
    FExeFileNotifyProc m_notifyProc;
    uintptr_t m_notifyParam;

    // Requests take a turn number as they start running (under m_lock, so
    // in queue order) and notify only when the turn counter reaches it,
    // so that notifications keep the queue order across both workers.
    unsigned m_runTurn = 0;
    CritSect m_turnLock;
    CONDITION_VARIABLE m_turnChanged;
    unsigned m_notifyTurn = 0; // guarded by m_turnLock

    W9xFile(HANDLE handle, FExeFileNotifyProc notifyProc, uintptr_t notifyParam)
        : m_handle(handle), m_notifyProc(notifyProc), m_notifyParam(notifyParam) {
        CritSectInit(&m_lock);
        CritSectInit(&m_turnLock);
        InitializeConditionVariable(&m_turnChanged);
    }

    ~W9xFile() {
        ASSERT(!m_refCount);
        CloseHandle(m_handle);
        CritSectDelete(&m_turnLock);
        CritSectDelete(&m_lock);
    }

    // Matches the placement new over MemAlloc in CompleteOpen; a plain delete would not fit that
    // block.
    void Destroy (unsigned) override {
        this->~W9xFile();
        MemFree(this);
    }

    void Run (uintptr_t arg, CritSect * workerLock, unsigned key) override {
        FileRequest * request = reinterpret_cast<FileRequest *>(arg);
        CritSectEnter(&m_lock);
        // Entered with workerLock held, which is left only once the file's lock is taken. In the
        // other order a second worker could overtake with a later request for the same file.
        CritSectLeave(workerLock);
        // With a read on one worker and a write behind it on the other, the read gets turn 0 and
        // the write turn 1; the write then notifies only after m_notifyTurn has become 1.
        unsigned turn = m_runTurn++;

        ExeFileNotify * info = &request->info;
        switch (request->kind) {
            case NOTIFY_FILE_FLUSH:
                info->result = EXE_FILE_ERR_NONE;
                if (info->size != IO_FILE_DONT_TRUNCATE)
                    info->result = SetSize(m_handle, info->size);
                // Flushes even if setting the length failed, but keeps the first error.
                if (!FlushFileBuffers(m_handle) && !info->result)
                    info->result = LastError();
                break;
            case NOTIFY_FILE_READ:
                DoRead(m_handle, info);
                break;
            case NOTIFY_FILE_WRITE:
                DoWrite(m_handle, info);
                break;
            // Touches nothing in the file: its notification tells the caller that the requests
            // queued before it have run and had their turns.
            case NOTIFY_FILE_MARKER:
                break;
        }
        // Left before the notification, so the file's next request can run while this one waits or
        // notifies.
        CritSectLeave(&m_lock);

        CritSectEnter(&m_turnLock);
        // A loop, as a waiter can wake without cause or for a turn that belongs to another
        // request.
        while (m_notifyTurn != turn)
            SleepConditionVariableCS(&m_turnChanged, Win32Lock(&m_turnLock), INFINITE);
        CritSectLeave(&m_turnLock);

        // A request without a notification still waits for its turn and passes it on; if it
        // skipped this, later requests would wait forever.
        if (request->notify) {
            info->key = key;
            // Called with neither of the file's locks held; the turn alone keeps notifications of
            // one file from overlapping. The procedure gets the address of the file's own
            // parameter, not of a copy.
            m_notifyProc(this, request->kind, info, &m_notifyParam);
        }

        CritSectEnter(&m_turnLock);
        ++m_notifyTurn;
        CritSectLeave(&m_turnLock);
        // Wakes every waiter, since the variable cannot single out the one whose turn has come.
        WakeAllConditionVariable(&m_turnChanged);
    }

    void Finish (uintptr_t arg) override { MemFree(reinterpret_cast<FileRequest *>(arg)); }

    unsigned Queue (unsigned kind, bool notify, const ExeFileNotify & info) {
        // Each kind names its own call site in an out-of-memory report.
        static const int s_requestLines[] = { 308, 538, 288, 585 };
        // The table above is indexed by kind, so NOTIFY_FILE_WRITE, 3, picks its last entry.
        // Renumbering the kinds stops the build here instead of naming the wrong site.
        static_assert(NOTIFY_FILE_FLUSH == 0 && NOTIFY_FILE_READ == 1 && NOTIFY_FILE_MARKER == 2 && NOTIFY_FILE_WRITE == 3);
        FileRequest * request = (FileRequest *)MemAlloc(sizeof(FileRequest), 0, "w9xfile.cpp", s_requestLines[kind & 3]);
        request->kind = kind;
        request->notify = notify;
        request->info = info;
        return W9xTaskQueue(this, reinterpret_cast<uintptr_t>(request));
    }
};

namespace {

// The checks shared by both opens once a handle is had.
W9xFile * CompleteOpen (HANDLE handle, FExeFileNotifyProc notifyProc, unsigned * error, uintptr_t notifyParam, uint64_t * size, uint64_t * lastWriteTime) {
    // Takes over the handle: it is closed on each failure here and otherwise passes to the new
    // W9xFile. Pipes and consoles, which CreateFileW can also open, are turned away.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        *error = EXE_FILE_ERR_NOT_FOUND;
        CloseHandle(handle);
        return nullptr;
    }
    if (size) {
        LARGE_INTEGER bytes;
        if (!GetFileSizeEx(handle, &bytes)) {
            *error = LastError();
            CloseHandle(handle);
            return nullptr;
        }
        *size = (uint64_t)bytes.QuadPart;
    }
    if (lastWriteTime) {
        // Cleared first, so a failed query yields time 0. The halves join into one number: high 1
        // and low 2 give 0x100000002.
        FILETIME time = {};
        GetFileTime(handle, nullptr, nullptr, &time);
        *lastWriteTime = ((uint64_t)time.dwHighDateTime << 32) | time.dwLowDateTime;
    }
    void * block = MemAlloc(sizeof(W9xFile), 0, "w9xfile.cpp", 444);
    return new (block) W9xFile(handle, notifyProc, notifyParam);
}

// Tries exclusive read and write access first, then read-only access. If the second try succeeds,
// error keeps the code of the first, so a returned file with an error set is one opened for
// reading only. EXE_FILE_OPEN_READ_ONLY skips the first try and reports EXE_FILE_ERR_SHARING with
// the file.
W9xFile * FileOpen (const wchar_t path[], FExeFileNotifyProc notifyProc, unsigned * error, unsigned flags, uintptr_t notifyParam, uint64_t * size, uint64_t * lastWriteTime) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (flags & EXE_FILE_OPEN_READ_ONLY) {
        *error = EXE_FILE_ERR_SHARING;
    } else {
        bool create = (flags & EXE_FILE_OPEN_WRITE) && !(flags & EXE_FILE_OPEN_EXISTING);
        // Share mode 0 keeps other opens out while this handle lives, and fails if the file is
        // already open elsewhere.
        handle = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            *error = EXE_FILE_ERR_NONE;
        } else {
            *error = OpenError(path, GetLastError());
            // A caller that asked to write gets no read-only substitute.
            if (flags & EXE_FILE_OPEN_WRITE)
                return nullptr;
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        handle = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            *error = OpenError(path, GetLastError());
            return nullptr;
        }
    }
    return CompleteOpen(handle, notifyProc, error, notifyParam, size, lastWriteTime);
}

W9xFile * FileOpenEx (const wchar_t path[], FExeFileNotifyProc notifyProc, unsigned * error, uint32_t access, uint32_t disposition, uint32_t share, uint32_t attributes, uintptr_t notifyParam, uint64_t * size, uint64_t * lastWriteTime) {
    ASSERT(path);
    ASSERT(notifyProc);
    ASSERT(error);
    ExeInitialize();
    HANDLE handle = CreateFileW(path, access, share, nullptr, disposition, attributes, nullptr);
    // Read even on success: OPEN_ALWAYS and CREATE_ALWAYS then report ERROR_ALREADY_EXISTS for a
    // file that was there. The caller sees that as EXE_FILE_ERR_ACCESS together with a valid file.
    DWORD systemError = GetLastError();
    if (handle == INVALID_HANDLE_VALUE) {
        *error = OpenError(path, systemError);
        return nullptr;
    }
    *error = systemError == ERROR_ALREADY_EXISTS ? EXE_FILE_ERR_ACCESS : EXE_FILE_ERR_NONE;
    return CompleteOpen(handle, notifyProc, error, notifyParam, size, lastWriteTime);
}

unsigned FileClose (W9xFile * file, uint64_t size) {
    unsigned result = EXE_FILE_ERR_NONE;
    if (size != IO_FILE_DONT_TRUNCATE) {
        // Keeps the seek and cut from falling between the seek and transfer of a request running
        // on a worker.
        CCritSectLock lock(&file->m_lock);
        result = SetSize(file->m_handle, size);
    }
    // The caller must not use the file after this. The result covers the length change only, not
    // the closing of the handle.
    W9xTaskRelease(file);
    return result;
}

unsigned FileRead (W9xFile * file, void * buffer, uint64_t offset, unsigned bytes, unsigned flags, uintptr_t param, ExeFileResult * result) {
    ExeFileNotify info = {};
    info.param = param;
    info.offset = offset;
    info.buffer = buffer;
    info.bytes = bytes;
    info.size = IO_FILE_DONT_TRUNCATE;
    // Runs on the calling thread, sends no notification and returns 0; the outcome goes to result
    // if given. A queued read leaves result untouched and returns what the task queue gives.
    if (flags & EXE_FILE_FLAG_NOW) {
        DoRead(file->m_handle, &info);
        if (result)
            *result = { info.result, info.bytesDone };
        return 0;
    }
    return file->Queue(NOTIFY_FILE_READ, (flags & EXE_FILE_FLAG_NOTIFY) != 0, info);
}

unsigned FileWrite (W9xFile * file, const void * buffer, uint64_t offset, unsigned bytes, unsigned flags, uintptr_t param, ExeFileResult * result) {
    ExeFileNotify info = {};
    info.param = param;
    info.offset = offset;
    // The cast is needed only because reads and writes share ExeFileNotify; DoWrite does not
    // change the buffer.
    info.buffer = const_cast<void *>(buffer);
    info.bytes = bytes;
    info.size = IO_FILE_DONT_TRUNCATE;
    if (flags & EXE_FILE_FLAG_NOW) {
        DoWrite(file->m_handle, &info);
        if (result)
            *result = { info.result, info.bytesDone };
        return 0;
    }
    return file->Queue(NOTIFY_FILE_WRITE, (flags & EXE_FILE_FLAG_NOTIFY) != 0, info);
}

unsigned FileFlush (W9xFile * file, bool notify, uint64_t size, uintptr_t param) {
    ExeFileNotify info = {};
    info.param = param;
    // IO_FILE_DONT_TRUNCATE flushes only; another value sets the length first, so the flush covers
    // that change too.
    info.size = size;
    return file->Queue(NOTIFY_FILE_FLUSH, notify, info);
}

unsigned FileMarker (W9xFile * file, bool notify, uintptr_t param) {
    ExeFileNotify info = {};
    info.param = param;
    info.size = IO_FILE_DONT_TRUNCATE;
    return file->Queue(NOTIFY_FILE_MARKER, notify, info);
}

bool FileSetTime (W9xFile * file, uint64_t lastWriteTime) {
    ASSERT(file);
    FILETIME time;
    // Splits the number as CompleteOpen joined it, so a time got from an open can be passed back
    // unchanged. Creation and access times stay as they are.
    time.dwLowDateTime = (DWORD)lastWriteTime;
    time.dwHighDateTime = (DWORD)(lastWriteTime >> 32);
    return SetFileTime(file->m_handle, nullptr, nullptr, &time) != FALSE;
}

// Filled by position, so the entries must keep the order of the members of ExeApiFileOps.
const ExeApiFileOps s_fileOps = {
    FileOpen,
    FileOpenEx,
    FileClose,
    FileRead,
    FileWrite,
    FileFlush,
    FileMarker,
    FileSetTime,
};

} // namespace

const ExeApiFileOps * W9xFileGetOps () {
    return &s_fileOps;
}

unsigned W9xFileMapError (unsigned systemError) {
    switch (systemError) {
        case ERROR_SUCCESS:
            return EXE_FILE_ERR_NONE;
        case ERROR_FILE_NOT_FOUND:
            return EXE_FILE_ERR_NOT_FOUND;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_NAME:
        case ERROR_NETWORK_UNREACHABLE:
        case ERROR_HOST_UNREACHABLE:
        case ERROR_CANT_ACCESS_DOMAIN_INFO:
            return EXE_FILE_ERR_BAD_PATH;
        case ERROR_ACCESS_DENIED:
        // The codes for an existing file share EXE_FILE_ERR_ACCESS with a denied access, so
        // callers cannot tell them apart by the result.
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EXE_FILE_ERR_ACCESS;
        case ERROR_SHARING_VIOLATION:
            return EXE_FILE_ERR_SHARING;
        default:
            LogMsg(1, "Unexpected Win32 error [%#x]", systemError);
            return EXE_FILE_ERR_BAD_PATH;
    }
}
