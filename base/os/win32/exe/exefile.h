// Asynchronous file requests: operating-system files opened as
// reference-counted file objects, with reads, writes, size changes and
// flushes done at once on the calling thread or queued to the worker
// threads, each queued request reporting to the file's notify procedure.
//
// Requests on one file run one at a time in the order they were queued,
// and their notifications arrive in that order too, whichever worker runs
// them. Requests on different files may run at the same time. Notify
// procedures run on a worker thread with no lock of this layer held; they
// must not wait for the workers.
#pragma once

#include <cstdint>

struct W9xFile;

// Request kinds, as the notify procedure sees them.
constexpr unsigned NOTIFY_FILE_FLUSH = 0; // set the size if one is given, then flush
constexpr unsigned NOTIFY_FILE_READ = 1;
constexpr unsigned NOTIFY_FILE_MARKER = 2; // completes after every earlier request
constexpr unsigned NOTIFY_FILE_WRITE = 3;

// The size value that means "no size change".
constexpr uint64_t IO_FILE_DONT_TRUNCATE = ~(uint64_t)0;

// Error codes of the file layer.
constexpr unsigned EXE_FILE_ERR_NONE = 0;
constexpr unsigned EXE_FILE_ERR_NOT_FOUND = 2;
constexpr unsigned EXE_FILE_ERR_BAD_PATH = 3; // also every unexpected system error
constexpr unsigned EXE_FILE_ERR_ACCESS = 4; // access denied or already exists
constexpr unsigned EXE_FILE_ERR_SHARING = 5;

// What a finished request reports. The record is valid only during the
// notify call.
struct ExeFileNotify {
    uintptr_t param; // the caller's value for this request
    unsigned key; // the request's task key
    unsigned result; // EXE_FILE_ERR_* of the request
    uint64_t offset; // reads and writes
    void * buffer; // reads and writes
    unsigned bytes; // reads and writes: the bytes asked for
    unsigned bytesDone; // reads and writes: the bytes transferred
    uint64_t size; // flushes: the new size, or IO_FILE_DONT_TRUNCATE
};

// Called as notify (file, kind, info, address of the file's notify
// parameter) on a worker thread.
using FExeFileNotifyProc = void (*)(W9xFile * file, unsigned kind, const ExeFileNotify * info, uintptr_t * notifyParam);

// What a read or write done at once reports.
struct ExeFileResult {
    unsigned result; // EXE_FILE_ERR_*
    unsigned bytesDone;
};

// ExeFileOpen flags.
constexpr unsigned EXE_FILE_OPEN_WRITE = 1; // write access is required
constexpr unsigned EXE_FILE_OPEN_EXISTING = 4; // with EXE_FILE_OPEN_WRITE: the file must exist
constexpr unsigned EXE_FILE_OPEN_READ_ONLY = 8;

// Opens the file at fullPath, which must be a full path in normal form.
// Read-write access is tried first, creating the file when
// EXE_FILE_OPEN_WRITE is given without EXE_FILE_OPEN_EXISTING; without
// EXE_FILE_OPEN_WRITE a read-only open follows a failure. *error is 0 for
// a read-write object; a read-only object comes with the reason read-write
// access was not had (EXE_FILE_ERR_SHARING when read-only was asked for);
// null comes with the reason of the failure. Folders and devices are not
// opened (EXE_FILE_ERR_NOT_FOUND). size and lastWriteTime (FILETIME) are
// optional. Starts the layer.
[[nodiscard]] W9xFile * ExeFileOpen (const wchar_t fullPath[], FExeFileNotifyProc notifyProc, unsigned * error, unsigned flags, uintptr_t notifyParam, uint64_t * size, uint64_t * lastWriteTime);

// Read and write flags.
constexpr unsigned EXE_FILE_FLAG_NOTIFY = 1; // call the notify procedure on completion
constexpr unsigned EXE_FILE_FLAG_NOW = 2; // do it on the calling thread

// Reads or writes bytes at offset. Queued, they return the request's key
// for ExeWaitTask and report to the notify procedure (with
// EXE_FILE_FLAG_NOTIFY). With EXE_FILE_FLAG_NOW they run at once without a
// notification, fill *result when it is given, and return 0; such a call
// must not overlap queued requests on the same file. The part of a read
// buffer beyond the bytes read is zeroed; the result and the bytes done
// say how the request went.
unsigned ExeFileRead (W9xFile * file, void * buffer, uint64_t offset, unsigned bytes, unsigned flags, uintptr_t param, ExeFileResult * result = nullptr);
unsigned ExeFileWrite (W9xFile * file, const void * buffer, uint64_t offset, unsigned bytes, unsigned flags, uintptr_t param, ExeFileResult * result = nullptr);

// Queues a request that sets the file's size (unless it is
// IO_FILE_DONT_TRUNCATE) and flushes it to disk; returns its key.
unsigned ExeFileRequest (W9xFile * file, bool notify, uint64_t size, uintptr_t param);

// Queues a request that does nothing and completes once every earlier
// request on the file has completed; returns its key.
unsigned ExeFileFlush (W9xFile * file, bool notify, uintptr_t param);

// Sets the file's length at once unless size is IO_FILE_DONT_TRUNCATE,
// then drops the opener's reference. The file is closed once its queued
// requests have finished; their notifications still arrive. Returns
// EXE_FILE_ERR_NONE or the reason the size could not be set.
unsigned ExeFileClose (W9xFile * file, uint64_t size);

// Deletes an operating-system file; true when it was deleted.
bool ExeFileDelete (const wchar_t path[]);

// The operation table's file slots. fileOpenEx opens with explicit
// CreateFile parameters and otherwise as ExeFileOpen, taking the error
// from the system right after creating (an existing file opened with a
// create-if-missing disposition reports EXE_FILE_ERR_ACCESS with a valid
// object). fileSetTime sets the file's last-write time.
struct ExeApiFileOps {
    W9xFile * (*fileOpen)(const wchar_t path[], FExeFileNotifyProc notifyProc, unsigned * error, unsigned flags, uintptr_t notifyParam, uint64_t * size, uint64_t * lastWriteTime);
    W9xFile * (*fileOpenEx)(const wchar_t path[], FExeFileNotifyProc notifyProc, unsigned * error, uint32_t access, uint32_t disposition, uint32_t share, uint32_t attributes, uintptr_t notifyParam, uint64_t * size, uint64_t * lastWriteTime);
    unsigned (*fileClose)(W9xFile * file, uint64_t size);
    unsigned (*fileRead)(W9xFile * file, void * buffer, uint64_t offset, unsigned bytes, unsigned flags, uintptr_t param, ExeFileResult * result);
    unsigned (*fileWrite)(W9xFile * file, const void * buffer, uint64_t offset, unsigned bytes, unsigned flags, uintptr_t param, ExeFileResult * result);
    unsigned (*fileFlush)(W9xFile * file, bool notify, uint64_t size, uintptr_t param);
    unsigned (*fileMarker)(W9xFile * file, bool notify, uintptr_t param);
    bool (*fileSetTime)(W9xFile * file, uint64_t lastWriteTime);
};
