// File objects: the in-memory side of every open OS file. One object per
// open OS file (stand-alone files here, archives in archobj.h), whole file
// contents in reference-counted data buffers, the background reads and
// writes that fill and drain them, and the one lock that guards all of it.
//
// Every object, buffer, counter and table here and in the archive objects
// is touched only under the file lock. Reference counts are atomic because
// handles add references outside it; the last release always happens under
// the lock, so an object found in the open-files table is never one that is
// being destroyed.
#pragma once

#include "base/os/win32/exe/exefile.h"
#include "base/rtl/array.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/list.h"

#include <atomic>
#include <cstdint>

// --- The file lock and the throttle ---------------------------------------------

void FileLockEnter ();
void FileLockLeave ();

// Leaves every level of the lock the calling thread holds, for a wait or
// long work, and re-takes them.
unsigned FileLockLeaveAll ();
void FileLockEnterAll (unsigned depth);

class CFileLock {
public:
    CFileLock() { FileLockEnter(); }
    ~CFileLock() { FileLockLeave(); }
    CFileLock(const CFileLock &) = delete;
    CFileLock & operator= (const CFileLock &) = delete;
};

// While the throttle is not 0, opens for reading, writes and archive copies
// first wait until fewer bytes than it are in flight. Caller holds the lock;
// the wait is made with the lock released.
void FileThrottleWait ();
void FileSetThrottle (unsigned bytes);
unsigned FileGetThrottle ();
// Bytes of buffer reads and writes issued and not yet completed.
unsigned FileGetBytesInFlight ();

// --- Reference-counted objects ----------------------------------------------------

class CFileRefObj {
public:
    std::atomic<int32_t> m_refCount{ 1 };

    CFileRefObj() = default;
    CFileRefObj(const CFileRefObj &) = delete;
    CFileRefObj & operator= (const CFileRefObj &) = delete;
    virtual ~CFileRefObj() = default;

    void AddRef () { m_refCount.fetch_add(1); }
    // Drops a reference under the file lock; the last one destroys.
    void Release ();
};

// --- Data buffers -----------------------------------------------------------------

constexpr uint32_t OP_READY = 0;
constexpr uint32_t OP_READING = 1;
constexpr uint32_t OP_WRITING = 2;

class ExeFile;

// A whole file's data, followed in memory by a 16-bit zero. The owner, each
// lock holder and each I/O in progress hold references.
struct alignas(8) FileBuffer {
    std::atomic<int32_t> m_refCount;
    int m_corrupt; // the data failed its check or its read
    uint32_t m_crc; // the CRC-32 the data must have when its read completes; 0: none
    uint32_t m_extraBytes; // trailing bytes that are a trailer, not content
    W9xFile * m_ioFile; // the OS file of the I/O in progress
    unsigned m_ioId; // its request key; 0 when none
    uint32_t m_lockCount;
    CFileRefObj * m_issuer; // kept alive while the I/O is in progress
    uint32_t m_totalBytes;
    uint32_t m_op;

    uint8_t * Data () { return reinterpret_cast<uint8_t *>(this + 1); }
};

// These take and need the file lock held by the caller, except creation and
// the reference counting.
FileBuffer * FileBufferCreate (unsigned bytes, unsigned extraBytes);
// For sizes that come from a file: null when the memory cannot be had.
[[nodiscard]] FileBuffer * FileBufferTryCreate (unsigned bytes, unsigned extraBytes);
void FileBufferAddRef (FileBuffer * buffer);
void FileBufferRelease (FileBuffer * buffer);
FileBuffer * FileBufferFromData (const void * data);
// The first lock takes a reference, the last unlock drops it.
void * FileBufferLock (FileBuffer * buffer);
void FileBufferUnlock (FileBuffer * buffer);
// Leaves the file lock while the buffer's read is in progress.
void FileBufferWaitRead (FileBuffer * buffer);
// Shrinks the data to totalBytes with extraBytes of trailer.
void FileBufferSetSize (FileBuffer * buffer, unsigned totalBytes, unsigned extraBytes);
// Empties the data and marks it corrupt.
void FileBufferMarkCorrupt (FileBuffer * buffer);
// Starting an I/O takes a reference on the buffer and on the issuer and adds
// the bytes to the bytes in flight. A read checks the data against m_crc at
// completion; a write calls the context's RequestDone at completion.
void FileBufferStartRead (FileBuffer * buffer, CFileRefObj * issuer, W9xFile * file, uint64_t offset, unsigned bytes);
void FileBufferStartWrite (FileBuffer * buffer, CFileRefObj * issuer, W9xFile * file, uint64_t offset, unsigned bytes, ExeFile * context);

// The notify procedure of every OS file opened here and by the archives;
// the notify parameter is the ExeFile of the OS file.
void FileNotifyProc (W9xFile * file, unsigned kind, const ExeFileNotify * info, uintptr_t * notifyParam);

// Releases the lock on the buffer that holds data.
void FileReleaseBuffer (const void * data);

// --- Objects for one open OS file -----------------------------------------------------

constexpr unsigned FILE_KIND_STANDALONE = 0;
constexpr unsigned FILE_KIND_ARCHIVE = 1;

// The base of the objects that stand for one open OS file, shared by every
// open of its full path.
class ExeFile : public CFileRefObj {
public:
    wchar_t * m_path;
    W9xFile * m_conn = nullptr;
    unsigned m_ioError = 0; // why read/write access was not had; 0 when it was
    unsigned m_ioCount = 0; // requests in flight whose completion this handles
    unsigned m_lastIoKey = 0; // of the request counted in m_ioCount issued last
    unsigned m_writeError = 0; // the first failure of a write, size change or flush
    unsigned m_kind;
    uint64_t m_lastWriteTime = 0;
    THashLink<ExeFile> m_tableLink;
    // Keys of requests that have reported and may still be finishing: the
    // platform layer holds the OS file until they are done.
    TArray<unsigned> m_finishingKeys;

    ExeFile(const wchar_t fullPath[], unsigned kind);
    ~ExeFile() override;

    const wchar_t * GetKey () const { return m_path; }
    // A flush, marker or write of this object's completed with its result
    // (EXE_FILE_ERR_*; not 0 when it failed).
    virtual void RequestDone (unsigned kind, unsigned result) = 0;

    // Counts a request in flight; the first takes a reference on the object.
    void IoBegin ();
    // The key of the request just issued, for WaitIdle.
    void IoIssued (unsigned key) { m_lastIoKey = key; }
    // Waits, with the file lock released, until no request of this object
    // is in flight. Caller holds the file lock and a reference.
    void WaitIdle ();
    // Records the first failure of a request that wrote.
    void NoteWriteError (unsigned result);
    // The last one drops it (and may destroy the object).
    void IoEnd ();
    // A request of this object's OS file has reported.
    void NoteRequestDone (unsigned key);
    // Opens the OS file of m_path for the FILE_OPEN_* flags and enters the
    // object in the open-files table. On failure stores the system error in
    // *error and returns false; the caller releases the object.
    [[nodiscard]] bool OpenConnection (unsigned flags, int * error, uint64_t * size);
};

// The open-files table: every ExeFile by full path (letters A to Z
// folded). Caller holds the file lock.
ExeFile * FileTableFind (const wchar_t fullPath[]);
void FileTableAdd (ExeFile * file);
unsigned FileTableCount ();
// An object that has left the table may leave its OS file open a moment
// longer, while its last requests finish. Waits, with the file lock
// released, until no such OS file of this path is open. Caller holds the
// file lock.
void FileWaitClosed (const wchar_t fullPath[]);

// --- Stand-alone files -------------------------------------------------------------

struct FileRequest {
    TLink<FileRequest> m_link;
    uint64_t offset; // a size request's new size
    uint32_t bytes;
    int flushBefore;
    FileBuffer * buffer; // referenced; none for a size request
};

// A file used as a whole: reading it reads all of it into one buffer; a
// write replaces the whole content in memory at once and reaches the disk
// through an ordered queue of requests.
class ExeStandaloneFile final : public ExeFile {
public:
    FileBuffer * m_buffer = nullptr;
    unsigned m_flushCount = 0; // size and flush requests in flight
    TList<FileRequest> m_queue;
    uint64_t m_pendingSize = 0; // the size once the issued requests are done
    uint64_t m_writtenSize = 0; // the byte count of the last write
    unsigned m_writeCount = 0; // writes in flight
    unsigned m_openCount = 0; // opens not yet released

    explicit ExeStandaloneFile(const wchar_t fullPath[]);
    ~ExeStandaloneFile() override;
    void RequestDone (unsigned kind, unsigned result) override;
    // Closes the OS file (cutting it as the last write asks); the result of
    // the close, EXE_FILE_ERR_*.
    unsigned CloseConnection ();

    bool Busy () const { return m_flushCount || m_writeCount || m_queue.Head(); }
    void IssueWrite (FileBuffer * buffer, uint64_t offset, unsigned bytes, bool flushBefore);
    void IssueSize (uint64_t size);
    void IssueFlush ();

private:
    void Enqueue (FileRequest * request);
    void IssueHead ();
};

// These take the file lock themselves.
[[nodiscard]] ExeStandaloneFile * StandaloneOpen (const wchar_t fullPath[], unsigned flags, int * error);
// Drops an open's reference. When it was the last, the OS file is closed
// now; returns false when that close, or any write of the file, failed.
bool StandaloneRelease (ExeStandaloneFile * file);
void * StandaloneLock (ExeStandaloneFile * file, unsigned * bytes);
int StandaloneIsLoaded (ExeStandaloneFile * file);
uint64_t StandaloneGetTime (ExeStandaloneFile * file);
// Replaces the content; the bytes reach the disk in the background. False,
// and nothing changed, once an earlier write of the file has failed: the
// file then keeps what reached the disk, and no later request runs.
[[nodiscard]] bool StandaloneWrite (ExeStandaloneFile * file, const void * data, unsigned bytes, bool truncate);
// Waits until the file's requests are done; false when any write failed.
[[nodiscard]] bool StandaloneWaitWritten (ExeStandaloneFile * file);
int StandaloneDeletePath (const wchar_t fullPath[], int * error);
