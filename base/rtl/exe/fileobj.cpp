// File objects: the file lock, the open-files table, data buffers, the
// notify procedure and stand-alone files with their ordered requests.
#include "base/rtl/exe/fileobj.h"

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/oscritsect.h"
#include "base/rtl/crc.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

#include <condition_variable>
#include <mutex>
#include <new>

namespace {

// m_depth stands beside the critical section so that a wait can leave as many levels as the thread
// has entered. It changes only while the section is held, so the section guards it too.
struct FileLockHolder {
    CritSect m_cs;
    unsigned m_depth = 0; // entries of the owning thread; read only by it
    FileLockHolder() { CritSectInit(&m_cs); }
    ~FileLockHolder() { CritSectDelete(&m_cs); }
};

// The holder is built on first use, so the lock also works when it is first taken while other
// static objects are being constructed.
FileLockHolder & Lock () {
    static FileLockHolder s_lock;
    return s_lock;
}

struct FileTable {
    THash<ExeFile> m_hash;
    FileTable() {
        // Objects are chained through their own m_tableLink. The table takes no reference on them:
        // each object removes itself in its destructor.
        m_hash.HashSetLinkOffset(LinkOffsetOf(&ExeFile::m_tableLink));
        m_hash.HashSetSlotCount(8);
    }
};

FileTable & Table () {
    static FileTable s_table;
    return s_table;
}

unsigned s_bytesInFlight;
unsigned s_throttle;

// OS files whose object has gone, by the key of a request that may still
// hold them open.
struct ClosingFile {
    // An own copy, freed when the entry is removed or when the list is destroyed.
    wchar_t * path;
    unsigned key;
};

struct ClosingFiles {
    TArray<ClosingFile> m_files;
    ~ClosingFiles() {
        for (const ClosingFile & file : m_files)
            MemFree(file.path);
    }
};

ClosingFiles & Closing () {
    static ClosingFiles s_closing;
    return s_closing;
}

// With a timeout of 0 this only asks and does not wait, so it can be called while the file lock is
// held.
bool RequestFinished (unsigned key) {
    return ExeWaitTask(nullptr, key, 0) != 0;
}

// A signal for waits on the file layer's state: it changes whenever bytes
// in flight fall or a file object leaves the open-files table.
struct FileChange {
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Compared only for being different, so wrapping past the largest value does no harm.
    unsigned m_generation = 0;
};

FileChange & Change () {
    static FileChange s_change;
    return s_change;
}

// Caller holds the file lock.
void SignalChange () {
    FileChange & change = Change();
    {
        std::lock_guard<std::mutex> guard(change.m_mutex);
        ++change.m_generation;
    }
    change.m_changed.notify_all();
}

// Caller holds the file lock: leaves it until the state changes (or a
// short while has passed, as a safeguard), then takes it again.
void WaitForChange () {
    FileChange & change = Change();
    unsigned generation;
    {
        std::lock_guard<std::mutex> guard(change.m_mutex);
        // Read before the file lock is left, and every signal is made under that lock, so no
        // change after the caller's check is missed. If 7 is read here and a signal makes it 8
        // before the wait begins, the wait ends at once.
        generation = change.m_generation;
    }
    const unsigned depth = FileLockLeaveAll();
    {
        std::unique_lock<std::mutex> guard(change.m_mutex);
        change.m_changed.wait_for(guard, std::chrono::milliseconds(100), [&] { return change.m_generation != generation; });
    }
    // The mutex is already released here. SignalChange takes the file lock first and the mutex
    // second; taking them the other way round here could deadlock.
    FileLockEnterAll(depth);
}

} // namespace

// A wait never keeps the lock from the notify procedure.
unsigned FileLockLeaveAll () {
    FileLockHolder & lock = Lock();
    const unsigned depth = lock.m_depth;
    // Cleared before the first leave: after the last one another thread may own the section and
    // count its own entries in this field.
    lock.m_depth = 0;
    for (unsigned i = 0; i < depth; ++i)
        CritSectLeave(&lock.m_cs);
    return depth;
}

void FileLockEnterAll (unsigned depth) {
    FileLockHolder & lock = Lock();
    for (unsigned i = 0; i < depth; ++i)
        CritSectEnter(&lock.m_cs);
    // Written only once the section is held again. Other threads may have changed anything the
    // lock guards in the meantime, so callers look at their state afresh after this.
    lock.m_depth = depth;
}

// --- The lock and the throttle ----------------------------------------------------

void FileLockEnter () {
    FileLockHolder & lock = Lock();
    CritSectEnter(&lock.m_cs);
    ++lock.m_depth;
}

void FileLockLeave () {
    FileLockHolder & lock = Lock();
    ASSERT(lock.m_depth);
    --lock.m_depth;
    CritSectLeave(&lock.m_cs);
}

void FileThrottleWait () {
    // The size of the coming request does not count: with a throttle of 1000, 1000 bytes in flight
    // wait and 999 go ahead, however large the next request is. A changed throttle is seen at the
    // next signal or when the timed wait runs out.
    while (s_throttle && s_bytesInFlight >= s_throttle)
        WaitForChange();
}

void FileSetThrottle (unsigned bytes) {
    CFileLock lock;
    s_throttle = bytes;
}

unsigned FileGetThrottle () {
    CFileLock lock;
    return s_throttle;
}

unsigned FileGetBytesInFlight () {
    CFileLock lock;
    return s_bytesInFlight;
}

void CFileRefObj::Release() {
    CFileLock lock;
    // fetch_sub gives the count before the drop, so 1 means this was the last reference. The lock
    // is a local, not a member, and so is still held while the destructor changes the table.
    if (m_refCount.fetch_sub(1) == 1)
        delete this;
}

// --- Data buffers -------------------------------------------------------------------

namespace {

// Header and data share one block, which must have room for the header, the data and two more
// bytes. The new buffer starts with one reference, the caller's.
FileBuffer * BufferAt (void * block, unsigned bytes, unsigned extraBytes) {
    FileBuffer * buffer = new (block) FileBuffer;
    buffer->m_refCount.store(1);
    buffer->m_corrupt = 0;
    buffer->m_crc = 0;
    buffer->m_extraBytes = extraBytes;
    buffer->m_ioFile = nullptr;
    buffer->m_ioId = 0;
    buffer->m_lockCount = 0;
    buffer->m_issuer = nullptr;
    buffer->m_totalBytes = bytes;
    buffer->m_op = OP_READY;
    // Two single-byte stores, since an odd size would put a 16-bit store on an odd address: 5
    // bytes of data get zeros at 5 and 6.
    buffer->Data()[bytes] = 0;
    buffer->Data()[bytes + 1] = 0;
    return buffer;
}

} // namespace

FileBuffer * FileBufferCreate (unsigned bytes, unsigned extraBytes) {
    ASSERT(extraBytes <= bytes);
    // Summed in 64 bits: a size near 4 GiB plus the header would wrap round to a small number in
    // 32 bits and pass the check below.
    const uint64_t total = (uint64_t)sizeof(FileBuffer) + bytes + sizeof(uint16_t);
    ASSERT(total < MAX_ALLOC);
    return BufferAt(ALLOC((unsigned)total), bytes, extraBytes);
}

FileBuffer * FileBufferTryCreate (unsigned bytes, unsigned extraBytes) {
    ASSERT(extraBytes <= bytes);
    const uint64_t total = (uint64_t)sizeof(FileBuffer) + bytes + sizeof(uint16_t);
    // The same limit as in FileBufferCreate, but here it is an ordinary result for the caller to
    // handle, since the size may come from a file.
    if (total >= MAX_ALLOC)
        return nullptr;
    void * block = MemAlloc((unsigned)total, MEM_FLAG_MAY_FAIL, __FILE__, __LINE__);
    return block ? BufferAt(block, bytes, extraBytes) : nullptr;
}

void FileBufferAddRef (FileBuffer * buffer) {
    buffer->m_refCount.fetch_add(1);
}

void FileBufferRelease (FileBuffer * buffer) {
    if (buffer->m_refCount.fetch_sub(1) == 1) {
        // Locks and I/O in progress hold references of their own, so at the last release neither
        // can be left.
        ASSERT(!buffer->m_lockCount);
        ASSERT(buffer->m_op == OP_READY);
        buffer->~FileBuffer();
        MemFree(buffer);
    }
}

FileBuffer * FileBufferFromData (const void * data) {
    ASSERT(data);
    // The reverse of Data(): the header lies directly before the data. Only a pointer to the first
    // data byte works, not one further in.
    return reinterpret_cast<FileBuffer *>(const_cast<void *>(data)) - 1;
}

void * FileBufferLock (FileBuffer * buffer) {
    // The reference lets a reader keep using the old content after StandaloneWrite has put another
    // buffer in the file's place.
    if (!buffer->m_lockCount++)
        FileBufferAddRef(buffer);
    return buffer->Data();
}

void FileBufferUnlock (FileBuffer * buffer) {
    ASSERT(buffer->m_lockCount);
    if (!--buffer->m_lockCount)
        FileBufferRelease(buffer);
}

void FileBufferWaitRead (FileBuffer * buffer) {
    // The loop goes by m_op, which the notify procedure resets, and not by the result of the wait.
    // File and id are copied first because that procedure clears them. The caller needs a
    // reference or a lock on the buffer, as the file lock is left meanwhile.
    while (buffer->m_op == OP_READING) {
        W9xFile * file = buffer->m_ioFile;
        const unsigned ioId = buffer->m_ioId;
        const unsigned depth = FileLockLeaveAll();
        ExeWaitTask(file, ioId, EXE_WAIT_INFINITE);
        FileLockEnterAll(depth);
    }
}

void FileBufferSetSize (FileBuffer * buffer, unsigned totalBytes, unsigned extraBytes) {
    // The block is never reallocated, so the size can only go down; the two zeros then still fit.
    ASSERT(totalBytes <= buffer->m_totalBytes);
    ASSERT(extraBytes <= totalBytes);
    buffer->m_totalBytes = totalBytes;
    buffer->m_extraBytes = extraBytes;
    buffer->Data()[totalBytes] = 0;
    buffer->Data()[totalBytes + 1] = 0;
}

void FileBufferMarkCorrupt (FileBuffer * buffer) {
    FileBufferSetSize(buffer, 0, 0);
    buffer->m_corrupt = 1;
}

namespace {

void StartIo (FileBuffer * buffer, CFileRefObj * issuer, W9xFile * file, unsigned bytes, uint32_t op) {
    ASSERT(buffer->m_op == OP_READY);
    ASSERT(issuer);
    ASSERT(file);
    FileBufferAddRef(buffer);
    issuer->AddRef();
    // Counted by the bytes asked for; FileNotifyProc takes the same number off again.
    s_bytesInFlight += bytes;
    buffer->m_corrupt = 0;
    buffer->m_ioFile = file;
    buffer->m_issuer = issuer;
    buffer->m_op = op;
}

} // namespace

void FileBufferStartRead (FileBuffer * buffer, CFileRefObj * issuer, W9xFile * file, uint64_t offset, unsigned bytes) {
    ASSERT(bytes == buffer->m_totalBytes);
    StartIo(buffer, issuer, file, bytes, OP_READING);
    // The id is stored after the request has started. A completion on another thread cannot get
    // ahead of this, because FileNotifyProc first takes the file lock, which the caller holds.
    buffer->m_ioId = ExeFileRead(file, buffer->Data(), offset, bytes, EXE_FILE_FLAG_NOTIFY, 0);
    ASSERT(buffer->m_ioId);
}

void FileBufferStartWrite (FileBuffer * buffer, CFileRefObj * issuer, W9xFile * file, uint64_t offset, unsigned bytes, ExeFile * context) {
    ASSERT(bytes <= buffer->m_totalBytes);
    ASSERT(!buffer->m_crc);
    StartIo(buffer, issuer, file, bytes, OP_WRITING);
    buffer->m_ioId = ExeFileWrite(file, buffer->Data(), offset, bytes, EXE_FILE_FLAG_NOTIFY, reinterpret_cast<uintptr_t>(context));
    ASSERT(buffer->m_ioId);
}

void FileNotifyProc (W9xFile *, unsigned kind, const ExeFileNotify * info, uintptr_t * notifyParam) {
    CFileLock lock;
    // The request keeps the object alive until the calls below.
    ExeFile * owner = reinterpret_cast<ExeFile *>(*notifyParam);
    if (owner)
        owner->NoteRequestDone(info->key);
    FileBuffer * buffer = nullptr;
    if (kind == NOTIFY_FILE_READ || kind == NOTIFY_FILE_WRITE)
        buffer = FileBufferFromData(info->buffer);
    // A short write failed as much as one with an error.
    unsigned result = 0;
    // A write of 100 bytes that reports 60 done and no error still gets a nonzero result here. A
    // failed read is not passed on this way: it shows as a corrupt buffer below.
    if (kind == NOTIFY_FILE_WRITE)
        result = info->result ? info->result : info->bytesDone != info->bytes ? EXE_FILE_ERR_BAD_PATH
                                                                              : 0;
    else if (kind == NOTIFY_FILE_FLUSH)
        result = info->result;
    // This may issue the next queued request while the present buffer is still marked OP_WRITING,
    // so that request must use another buffer: StartIo asserts OP_READY.
    if (ExeFile * context = reinterpret_cast<ExeFile *>(info->param))
        context->RequestDone(kind, result);
    if (!buffer)
        return;

    ASSERT(kind == NOTIFY_FILE_READ ? buffer->m_op == OP_READING : buffer->m_op == OP_WRITING);
    buffer->m_ioFile = nullptr;
    buffer->m_ioId = 0;
    buffer->m_op = OP_READY;
    ASSERT(s_bytesInFlight >= info->bytes);
    // Takes off the bytes asked for, not those done; otherwise a short transfer would leave a
    // remainder in the count for good and hold up the throttle.
    s_bytesInFlight -= info->bytes;
    SignalChange();
    const wchar_t * path = owner ? owner->m_path : L"";
    if (kind == NOTIFY_FILE_READ) {
        // A read that ended early or failed holds no data worth handing on.
        if (info->result || info->bytesDone != info->bytes) {
            LogMsg(2, "Read of \"%S\" failed: %u of %u bytes, error %u", path, info->bytesDone, info->bytes, info->result);
            FileBufferMarkCorrupt(buffer);
        } else if (buffer->m_crc && Crc32(0, buffer->Data(), buffer->m_totalBytes) != buffer->m_crc) {
            FileBufferMarkCorrupt(buffer);
        }
        // The check value serves one read only, and FileBufferStartWrite asserts that none is
        // left.
        buffer->m_crc = 0;
    }
    // Releasing the issuer may destroy the file, whose destructor drops its own reference on the
    // buffer. The reference of the I/O therefore goes last, and neither owner nor path is used
    // after this point.
    CFileRefObj * issuer = buffer->m_issuer;
    buffer->m_issuer = nullptr;
    issuer->Release();
    FileBufferRelease(buffer);
}

void FileReleaseBuffer (const void * data) {
    CFileLock lock;
    FileBufferUnlock(FileBufferFromData(data));
}

// --- Objects for one open OS file ------------------------------------------------------

ExeFile::ExeFile(const wchar_t fullPath[], unsigned kind)
    : m_kind(kind) {
    m_path = static_cast<wchar_t *>(MemDup(fullPath, (StrLen(fullPath) + 1) * sizeof(wchar_t), 0, __FILE__, __LINE__));
}

ExeFile::~ExeFile() {
    ASSERT(!m_ioCount);
    Table().m_hash.HashRemove(this);
    // StandaloneDeletePath waits for this. Release holds the file lock throughout, so a woken
    // thread goes on only after the entries below have been added, and its FileWaitClosed finds
    // them.
    SignalChange();
    // The OS file is closed by now or once these requests are done; until
    // then a new open of the path waits for them.
    TArray<ClosingFile> & closing = Closing().m_files;
    // Running down from the end, a removal disturbs only places already visited. This sweep covers
    // all paths and keeps the list from growing without end.
    for (unsigned i = closing.Count(); i--;) {
        if (RequestFinished(closing[i].key)) {
            MemFree(closing[i].path);
            closing.ArrayRemoveAtFast(i);
        }
    }
    for (unsigned key : m_finishingKeys) {
        if (!RequestFinished(key)) {
            const ClosingFile file = { static_cast<wchar_t *>(MemDup(m_path, (StrLen(m_path) + 1) * sizeof(wchar_t), 0, __FILE__, __LINE__)), key };
            closing.ArrayAdd(file);
        }
    }
    MemFree(m_path);
}

void ExeFile::NoteRequestDone(unsigned key) {
    // Sweeping out finished keys keeps the array from gaining an entry for every request in the
    // life of the file. The new key is added afterwards, as its request is only now reporting.
    for (unsigned i = m_finishingKeys.Count(); i--;)
        if (RequestFinished(m_finishingKeys[i]))
            m_finishingKeys.ArrayRemoveAtFast(i);
    m_finishingKeys.ArrayAdd(key);
}

bool ExeFile::OpenConnection(unsigned flags, int * error, uint64_t * size) {
    unsigned openFlags = 0;
    if (flags & FILE_OPEN_WRITE)
        openFlags |= EXE_FILE_OPEN_WRITE;
    if (flags & FILE_OPEN_SHARE_READ)
        openFlags |= EXE_FILE_OPEN_READ_ONLY;
    unsigned ioError = 0;
    // The object itself is the notify parameter, which FileNotifyProc reads back as the owner.
    m_conn = ExeFileOpen(m_path, FileNotifyProc, &ioError, openFlags, reinterpret_cast<uintptr_t>(this), size, &m_lastWriteTime);
    if (!m_conn) {
        *error = (int)ioError;
        return false;
    }
    // An open can succeed and still leave an error here; StandaloneOpen returns it when a later
    // open of the same object asks for writing.
    m_ioError = ioError;
    // Entered only after success, so no other open can find an object without an OS file.
    FileTableAdd(this);
    return true;
}

void ExeFile::IoBegin() {
    // One reference serves all requests in flight: the count going from 0 to 1 takes it, and IoEnd
    // drops it on the way back to 0.
    if (!m_ioCount++)
        AddRef();
}

void ExeFile::IoEnd() {
    ASSERT(m_ioCount);
    if (!--m_ioCount)
        Release();
}

void ExeFile::WaitIdle() {
    // Requests of one file complete in issue order: once the last one
    // issued is done, so are the others, unless its completion issued more.
    while (m_ioCount) {
        const unsigned key = m_lastIoKey;
        const unsigned depth = FileLockLeaveAll();
        ExeWaitTask(nullptr, key, EXE_WAIT_INFINITE);
        FileLockEnterAll(depth);
    }
}

void ExeFile::NoteWriteError(unsigned result) {
    // The first error stays for the life of the object; later ones are neither stored nor logged.
    if (!result || m_writeError)
        return;
    m_writeError = result;
    LogMsg(2, "Write to \"%S\" failed: error %u", m_path, result);
}

ExeFile * FileTableFind (const wchar_t fullPath[]) {
    // The result carries no added reference: it is good only until the file lock is left, unless
    // the caller adds one.
    return Table().m_hash.HashFindString(fullPath);
}

void FileTableAdd (ExeFile * file) {
    ASSERT(!FileTableFind(file->m_path));
    Table().m_hash.HashAdd(file, StrHashI(file->m_path));
}

void FileWaitClosed (const wchar_t fullPath[]) {
    for (;;) {
        TArray<ClosingFile> & closing = Closing().m_files;
        // Each pass scans from the start because the list may change while the lock is released. A
        // return comes only from a pass that found nothing pending and did not leave the lock.
        unsigned key = 0;
        for (unsigned i = closing.Count(); i--;) {
            if (StrCmpI(closing[i].path, fullPath))
                continue;
            if (!RequestFinished(closing[i].key)) {
                key = closing[i].key;
                break;
            }
            MemFree(closing[i].path);
            closing.ArrayRemoveAtFast(i);
        }
        if (!key)
            return;
        const unsigned depth = FileLockLeaveAll();
        ExeWaitTask(nullptr, key, EXE_WAIT_INFINITE);
        FileLockEnterAll(depth);
    }
}

unsigned FileTableCount () {
    CFileLock lock;
    unsigned count = 0;
    for (ExeFile * file = Table().m_hash.HashHead(); file; file = Table().m_hash.HashNext(file))
        ++count;
    return count;
}

// --- Stand-alone files --------------------------------------------------------------------

ExeStandaloneFile::ExeStandaloneFile(const wchar_t fullPath[])
    : ExeFile(fullPath, FILE_KIND_STANDALONE), m_queue(LinkOffsetOf(&FileRequest::m_link)) {}

ExeStandaloneFile::~ExeStandaloneFile() {
    // A queue with entries holds a reference, so the destructor cannot run before it is empty.
    ASSERT(!m_queue.Head());
    if (m_buffer)
        FileBufferRelease(m_buffer);
    (void)CloseConnection();
}

unsigned ExeStandaloneFile::CloseConnection() {
    // StandaloneRelease may have closed the file already, or the open may have failed; the call
    // from the destructor then does nothing.
    if (!m_conn)
        return EXE_FILE_ERR_NONE;
    // A shorter write without truncation leaves the old tail until now.
    // After a failed write the disk does not hold the written content, and
    // cutting it to that size would only lose more.
    const uint64_t size = !m_writeError && m_pendingSize > m_writtenSize ? m_writtenSize : IO_FILE_DONT_TRUNCATE;
    // A 100-byte file overwritten with 40 bytes and no truncation has a pending size of 100 and a
    // written size of 40, so it is cut to 40 here.
    const unsigned result = ExeFileClose(m_conn, size);
    m_conn = nullptr;
    if (result)
        LogMsg(2, "Closing \"%S\" failed: error %u", m_path, result);
    return result;
}

void ExeStandaloneFile::Enqueue(FileRequest * request) {
    // One reference for the whole queue, taken when it stops being empty and dropped by whoever
    // empties it.
    if (!m_queue.Head())
        AddRef();
    m_queue.ListLinkTail(request);
}

void ExeStandaloneFile::IssueWrite(FileBuffer * buffer, uint64_t offset, unsigned bytes, bool flushBefore) {
    // Taken before Enqueue, since the queued request would itself make Busy true and hide that
    // nothing is running.
    const bool busy = Busy();
    if (!busy && !flushBefore) {
        IoBegin();
        ASSERT(!m_writeCount);
        ++m_writeCount;
        // A write can only extend the file: 40 bytes at offset 0 of a 100-byte file leave this at
        // 100.
        if (offset + bytes > m_pendingSize)
            m_pendingSize = offset + bytes;
        FileBufferStartWrite(buffer, this, m_conn, offset, bytes, this);
        IoIssued(buffer->m_ioId);
        return;
    }
    FileRequest * request = new FileRequest;
    request->offset = offset;
    request->bytes = bytes;
    request->flushBefore = flushBefore;
    request->buffer = buffer;
    // The queue needs its own reference, as the caller may release the buffer right after this
    // call.
    FileBufferAddRef(buffer);
    Enqueue(request);
    // On an idle file nothing is due to complete, so the flush is started here and its completion
    // issues the queued write. On a busy file RequestDone gets to it in turn.
    if (flushBefore && !busy)
        IssueFlush();
}

void ExeStandaloneFile::IssueSize(uint64_t size) {
    if (!Busy()) {
        IoBegin();
        m_pendingSize = size;
        // Size changes are counted with the flushes, because RequestDone handles both as
        // NOTIFY_FILE_FLUSH.
        ++m_flushCount;
        IoIssued(ExeFileRequest(m_conn, true, size, reinterpret_cast<uintptr_t>(this)));
        return;
    }
    FileRequest * request = new FileRequest;
    request->offset = size;
    request->bytes = 0;
    request->flushBefore = 0;
    request->buffer = nullptr;
    Enqueue(request);
}

void ExeStandaloneFile::IssueFlush() {
    IoBegin();
    ++m_flushCount;
    IoIssued(ExeFileRequest(m_conn, true, IO_FILE_DONT_TRUNCATE, reinterpret_cast<uintptr_t>(this)));
}

void ExeStandaloneFile::IssueHead() {
    ASSERT(!m_writeCount);
    FileRequest * head = m_queue.Head();
    m_queue.ListUnlinkNode(head);
    // The new request is counted before the queue's reference is dropped below, so the object
    // outlives this method.
    IoBegin();
    if (head->buffer) {
        ++m_writeCount;
        if (head->offset + head->bytes > m_pendingSize)
            m_pendingSize = head->offset + head->bytes;
        FileBufferStartWrite(head->buffer, this, m_conn, head->offset, head->bytes, this);
        IoIssued(head->buffer->m_ioId);
        FileBufferRelease(head->buffer);
    } else {
        ++m_flushCount;
        m_pendingSize = head->offset;
        IoIssued(ExeFileRequest(m_conn, true, head->offset, reinterpret_cast<uintptr_t>(this)));
    }
    delete head;
    if (!m_queue.Head())
        Release();
}

// Drives the queue: each completion starts at most one further request, which keeps the requests
// in order. The error is noted first because the choice below depends on it.
void ExeStandaloneFile::RequestDone(unsigned kind, unsigned result) {
    NoteWriteError(result);
    if (kind == NOTIFY_FILE_FLUSH) {
        ASSERT(m_flushCount);
        --m_flushCount;
    } else if (kind == NOTIFY_FILE_WRITE) {
        ASSERT(m_writeCount);
        --m_writeCount;
    }
    if (m_writeError && m_queue.Head()) {
        // The requests after a failed one were ordered to follow it (a new
        // tail before the old content is overwritten): none of them runs.
        while (FileRequest * request = m_queue.Head()) {
            m_queue.ListUnlinkNode(request);
            if (request->buffer)
                FileBufferRelease(request->buffer);
            delete request;
        }
        // A single release for all the entries dropped, matching the single AddRef in Enqueue. The
        // request now completing still holds the object.
        Release();
    } else if (const FileRequest * head = m_queue.Head()) {
        // A completed flush or size change also serves as the flush that the head may ask for, so
        // the head is issued without looking at flushBefore.
        if (kind == NOTIFY_FILE_FLUSH) {
            if (!m_flushCount)
                IssueHead();
        } else if (kind == NOTIFY_FILE_WRITE) {
            if (head->flushBefore)
                IssueFlush();
            else
                IssueHead();
        }
    }
    // Comes last because it may destroy the object. A request issued above is already counted, so
    // the count goes from 1 to 2 and back to 1 without touching 0.
    IoEnd();
}

ExeStandaloneFile * StandaloneOpen (const wchar_t fullPath[], unsigned flags, int * error) {
    ASSERT(fullPath);
    ASSERT(error);
    CFileLock lock;
    // Both waits may leave the file lock, so they come before the table lookup; an object found
    // earlier could be gone by now.
    FileThrottleWait();
    FileWaitClosed(fullPath);
    ExeStandaloneFile * file;
    if (ExeFile * found = FileTableFind(fullPath)) {
        if (found->m_kind != FILE_KIND_STANDALONE) {
            *error = FILE_ERROR_SHARING;
            return nullptr;
        }
        if ((flags & FILE_OPEN_WRITE) && found->m_ioError) {
            *error = (int)found->m_ioError;
            return nullptr;
        }
        found->AddRef();
        file = static_cast<ExeStandaloneFile *>(found);
    } else {
        file = new ExeStandaloneFile(fullPath);
        uint64_t size = 0;
        if (!file->OpenConnection(flags, error, &size)) {
            // A new object starts with one reference, which belongs to this open; dropping it
            // destroys the object.
            file->Release();
            return nullptr;
        }
        file->m_pendingSize = file->m_writtenSize = size;
    }
    // The content is read once and shared by later opens. After a StandaloneWrite the buffer
    // already holds the new content, so nothing is read.
    if ((flags & FILE_OPEN_READ) && !file->m_buffer) {
        // The size is the file's: 4 GiB or more, or more than this process
        // can hold, is an error of this open.
        const uint64_t size = file->m_writtenSize;
        FileBuffer * buffer = size <= 0xFFFFFFFF ? FileBufferTryCreate((unsigned)size, 0) : nullptr;
        if (!buffer) {
            LogMsg(2, "\"%S\" is too large to be read whole", fullPath);
            file->Release();
            *error = FILE_ERROR_ACCESS;
            return nullptr;
        }
        file->m_buffer = buffer;
        // An empty file gets an empty buffer that is ready at once, with no request.
        if (size)
            FileBufferStartRead(buffer, file, file->m_conn, 0, (unsigned)size);
    }
    // Kept apart from the reference count, which also covers requests and the queue;
    // StandaloneDeletePath uses it to tell a file in use from one that is only finishing.
    ++file->m_openCount;
    *error = FILE_SUCCESS;
    return file;
}

bool StandaloneRelease (ExeStandaloneFile * file) {
    ASSERT(file);
    CFileLock lock;
    ASSERT(file->m_openCount);
    --file->m_openCount;
    // Requests in flight and the queue hold references: the last one here
    // means nothing is pending, and the close happens now.
    bool ok = !file->m_writeError;
    // Closing here lets the result reach the caller. With other references left, the destructor
    // closes later and a failure is only logged.
    if (file->m_refCount.load() == 1 && file->CloseConnection())
        ok = false;
    file->Release();
    return ok;
}

bool StandaloneWaitWritten (ExeStandaloneFile * file) {
    ASSERT(file);
    CFileLock lock;
    // Reads are not counted in m_ioCount, so this waits for writes, size changes and flushes only.
    file->WaitIdle();
    return !file->m_writeError;
}

void * StandaloneLock (ExeStandaloneFile * file, unsigned * bytes) {
    CFileLock lock;
    FileBuffer * buffer = file->m_buffer;
    ASSERT(buffer);
    // Locked before the wait: the wait leaves the file lock, and a StandaloneWrite could then
    // replace and release this buffer. After a failed read the caller gets 0 bytes.
    void * data = FileBufferLock(buffer);
    FileBufferWaitRead(buffer);
    *bytes = buffer->m_totalBytes;
    return data;
}

int StandaloneIsLoaded (ExeStandaloneFile * file) {
    CFileLock lock;
    // True as well for a file without a buffer and for one whose read failed: it tells only that
    // no read is in progress.
    return !file->m_buffer || file->m_buffer->m_op != OP_READING;
}

uint64_t StandaloneGetTime (ExeStandaloneFile * file) {
    return file->m_lastWriteTime;
}

bool StandaloneWrite (ExeStandaloneFile * file, const void * ptr, unsigned bytes, bool truncate) {
    ASSERT(ptr || !bytes);
    CFileLock lock;
    // Comes before the error check, because a write may fail while the lock is released.
    FileThrottleWait();
    if (file->m_writeError)
        return false;
    // The data is copied, so the caller may reuse its memory as soon as this returns.
    FileBuffer * buffer = FileBufferCreate(bytes, 0);
    if (bytes)
        MemCopy(buffer->Data(), ptr, bytes);
    if (file->m_buffer)
        FileBufferRelease(file->m_buffer);
    file->m_buffer = buffer;

    const uint64_t written = file->m_writtenSize;
    if (truncate && bytes != written) {
        // Shrinking from 100 to 40 bytes writes bytes 0 to 39 and then sets the size to 40.
        // Shrinking to 0 needs the size change alone.
        if (bytes < written) {
            if (bytes)
                file->IssueWrite(buffer, 0, bytes, false);
            file->IssueSize(bytes);
        } else {
            // The new tail reaches the disk before the old content is
            // overwritten.
            const unsigned old = (unsigned)written;
            FileBuffer * tail = FileBufferCreate(bytes - old, 0);
            MemCopy(tail->Data(), static_cast<const uint8_t *>(ptr) + old, bytes - old);
            // Growing from 100 to 150 bytes writes 50 bytes at offset 100, flushes, then writes
            // the first 100 from the full buffer. An old size of 0 makes the tail the whole
            // content, and the second write falls away.
            file->IssueWrite(tail, old, bytes - old, false);
            FileBufferRelease(tail);
            if (old)
                file->IssueWrite(buffer, 0, old, true);
        }
    } else if (bytes) {
        file->IssueWrite(buffer, 0, bytes, false);
    }
    // Set after the requests are issued, but without waiting for them: it is the size of the
    // content in memory, which the next write compares with.
    file->m_writtenSize = bytes;
    return true;
}

int StandaloneDeletePath (const wchar_t fullPath[], int * error) {
    ASSERT(fullPath);
    ASSERT(error);
    CFileLock lock;
    // A file that nobody holds open any more lingers while its last
    // requests finish, and its OS file a moment longer: wait for both.
    for (;;) {
        // Looked up again on each pass, since the object may be destroyed while WaitForChange has
        // the lock released.
        const ExeFile * found = FileTableFind(fullPath);
        if (!found)
            break;
        if (found->m_kind != FILE_KIND_STANDALONE || static_cast<const ExeStandaloneFile *>(found)->m_openCount) {
            *error = FILE_ERROR_SHARING;
            return 0;
        }
        WaitForChange();
    }
    FileWaitClosed(fullPath);
    if (!ExeFileDelete(fullPath)) {
        *error = FILE_ERROR_ACCESS;
        return 0;
    }
    *error = FILE_SUCCESS;
    return 1;
}
