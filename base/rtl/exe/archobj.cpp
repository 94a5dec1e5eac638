// Archive objects: opening, the store's I/O, entry objects, compression on
// write, verification and expansion on read, and copying between archives.
#include "base/rtl/exe/archobj.h"

#include "base/compress/cmp.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

#include <algorithm>

namespace {

// The coder packs at most about 44000 bytes into one (long runs of one
// byte); a content size beyond this many times the packed size is no
// content this program wrote.
constexpr uint64_t MAX_EXPANSION_RATIO = 65536;
// Whole-file data of a 32-bit process: a larger content size is corrupt.
constexpr unsigned MAX_CONTENT_BYTES = 0x40000000;
constexpr FileId TEMP_ID_BIT = 0x80000000;
// A content size above this many bytes and this many times its packed size
// is checked against the packed bytes before its memory is asked for. Data
// of ordinary files packs to far less than this ratio, so their reads
// expand once; a damaged trailer's claim costs no memory.
constexpr unsigned EXPAND_CHECK_BYTES = 0x100000;
constexpr unsigned EXPAND_CHECK_RATIO = 64;

void LogSection (const char title[], const char text[]) {
    LogMsg(2, "%s: %s", title, text);
}

FArchiveReportSection s_reportSection = LogSection;

// --- The store's I/O ------------------------------------------------------------------

ExeArchive * ArchiveOf (void * context) {
    return static_cast<ExeArchive *>(context);
}

void IoFlush (void * context) {
    ExeArchive * archive = ArchiveOf(context);
    archive->IoBegin();
    archive->IoIssued(ExeFileRequest(archive->m_conn, true, IO_FILE_DONT_TRUNCATE, reinterpret_cast<uintptr_t>(archive)));
}

void IoMarker (void * context) {
    ExeArchive * archive = ArchiveOf(context);
    archive->IoBegin();
    archive->IoIssued(ExeFileFlush(archive->m_conn, true, reinterpret_cast<uintptr_t>(archive)));
}

void IoReadAsync (void * context, uint64_t offset, void * destination, unsigned bytes) {
    ExeArchive * archive = ArchiveOf(context);
    FileBuffer * fileBuffer = FileBufferFromData(destination);
    ASSERT(archive->m_activeFile && (archive->m_activeFile->buffer == fileBuffer));
    FileBufferStartRead(fileBuffer, archive->m_activeFile, archive->m_conn, offset, bytes);
    ASSERT(archive->m_activeFile && (archive->m_activeFile->buffer == fileBuffer));
}

bool IoReadSync (void * context, uint64_t offset, void * destination, unsigned bytes) {
    ASSERT(bytes);
    ExeFileResult result = {};
    ExeFileRead(ArchiveOf(context)->m_conn, destination, offset, bytes, EXE_FILE_FLAG_NOW, 0, &result);
    return !result.result && result.bytesDone == bytes;
}

// Every write reports to the archive, so that a failure reaches the store
// before the flush that would commit it.
void IoWriteAsync (void * context, uint64_t offset, const void * source, unsigned bytes) {
    ExeArchive * archive = ArchiveOf(context);
    ExeArchiveFile * active = archive->m_activeFile;
    archive->IoBegin();
    if (active && active->buffer && source == active->buffer->Data()) {
        FileBufferStartWrite(active->buffer, active, archive->m_conn, offset, bytes, archive);
        archive->IoIssued(active->buffer->m_ioId);
        return;
    }
    // The store may change its own tables at once: write a copy.
    FileBuffer * copy = FileBufferCreate(bytes, 0);
    MemCopy(copy->Data(), source, bytes);
    FileBufferStartWrite(copy, archive, archive->m_conn, offset, bytes, archive);
    archive->IoIssued(copy->m_ioId);
    FileBufferRelease(copy);
}

bool IoWriteSync (void * context, uint64_t offset, const void * source, unsigned bytes) {
    ASSERT(bytes);
    ExeArchive * archive = ArchiveOf(context);
    ExeFileResult result = {};
    ExeFileWrite(archive->m_conn, source, offset, bytes, EXE_FILE_FLAG_NOW, 0, &result);
    if (!result.result && result.bytesDone == bytes)
        return true;
    archive->NoteWriteError(result.result ? result.result : EXE_FILE_ERR_BAD_PATH);
    return false;
}

// Keeps a damaged archive file that cannot be repaired as "<path>.bad"
// before a new archive is written over it.
bool IoSetAside (void * context) {
    ExeArchive * archive = ArchiveOf(context);
    static const wchar_t SUFFIX[] = L".bad";
    if (StrLen(archive->m_path) + sizeof(SUFFIX) / sizeof(SUFFIX[0]) > OS_PATH_CHARS) {
        LogMsg(2, "Archive \"%S\" is damaged beyond repair; its path leaves no room for a copy beside it", archive->m_path);
        return false;
    }
    TArray<wchar_t> path;
    path.ArrayAssign(archive->m_path, StrLen(archive->m_path));
    for (wchar_t c : SUFFIX)
        path.ArrayAdd(c);
    unsigned error = 0;
    uint64_t size = 0;
    W9xFile * copy = ExeFileOpen(path.Ptr(), FileNotifyProc, &error, EXE_FILE_OPEN_WRITE, 0, &size, nullptr);
    if (!copy || error) {
        if (copy)
            (void)ExeFileClose(copy, IO_FILE_DONT_TRUNCATE);
        LogMsg(2, "Archive \"%S\" is damaged beyond repair; it cannot be kept as \"%S\" (error %u)", archive->m_path, path.Ptr(), error);
        return false;
    }
    constexpr unsigned PIECE = 0x100000;
    uint8_t * buffer = static_cast<uint8_t *>(ALLOC(PIECE));
    bool ok = true;
    uint64_t offset = 0;
    for (;;) {
        ExeFileResult result = {};
        ExeFileRead(archive->m_conn, buffer, offset, PIECE, EXE_FILE_FLAG_NOW, 0, &result);
        if (result.result || !result.bytesDone)
            break;
        ExeFileResult written = {};
        ExeFileWrite(copy, buffer, offset, result.bytesDone, EXE_FILE_FLAG_NOW, 0, &written);
        if (written.result || written.bytesDone != result.bytesDone) {
            ok = false;
            break;
        }
        offset += result.bytesDone;
        if (result.bytesDone < PIECE)
            break;
    }
    FREE(buffer);
    if (ExeFileClose(copy, offset))
        ok = false;
    if (ok)
        LogMsg(2, "Archive \"%S\" is damaged beyond repair: kept as \"%S\", a new archive replaces it", archive->m_path, path.Ptr());
    else
        LogMsg(2, "Archive \"%S\" is damaged beyond repair; keeping it as \"%S\" failed", archive->m_path, path.Ptr());
    return ok;
}

// --- Entries ----------------------------------------------------------------------------

ExeArchiveFile * FindEntry (ExeArchive * archive, FileId fileId, unsigned stream) {
    const unsigned index = ArchiveMgrFind(archive->m_archiveMgr, fileId, stream);
    return index ? archive->m_hashTable.HashFind(index) : nullptr;
}

// An entry object outlives its handles while its last read or write is in
// flight. When its data goes meanwhile (the last id deleted or linked
// elsewhere), the store gives the freed entry index to the next new stream:
// the object leaves the table, so that the new stream's handles get an
// object, and data, of their own. Called under the lock by every change
// that may remove data, before the lock is left.
void ForgetGoneEntries (ExeArchive * archive) {
    ExeArchiveFile * next;
    for (ExeArchiveFile * file = archive->m_hashTable.Head(); file; file = next) {
        next = archive->m_hashTable.HashNext(file);
        // A handle holding the stream keeps its ids from being removed.
        if (file->m_openCount || ArchiveMgrIsEntryUsed(archive->m_archiveMgr, file->m_uniqueStreamId))
            continue;
        archive->m_hashTable.HashRemove(file);
        file->m_set = 0;
    }
}

// Opens the stream for reading: references on the entry and on the archive
// for the caller; its read starts now unless another open started it.
ExeArchiveFile * OpenStreamForRead (ExeArchive * archive, FileId fileId, unsigned stream) {
    unsigned index, size, extraBytes;
    if (!ArchiveMgrGetStream(archive->m_archiveMgr, fileId, stream, &index, &size, &extraBytes))
        return nullptr;
    ExeArchiveFile * file = archive->m_hashTable.HashFind(index);
    if (file) {
        file->AddRef();
        ++file->m_openCount;
        ArchiveAddRef(archive);
        return file;
    }
    // The size comes from the file: memory that cannot be had makes the
    // stream read as corrupt rather than stop the program.
    FileBuffer * buffer = FileBufferTryCreate(size, extraBytes);
    if (!buffer) {
        LogMsg(2, "File 0x%x stream 0x%x of %u bytes cannot be held in memory", fileId, stream, size);
        buffer = FileBufferCreate(0, 0);
        buffer->m_corrupt = 1;
        size = 0;
    }
    file = new ExeArchiveFile(archive, fileId, stream);
    file->m_set = 1;
    file->m_uniqueStreamId = index;
    archive->m_hashTable.HashAdd(file, HashKeyDword(index));
    ArchiveAddRef(archive);
    file->buffer = buffer;
    ++file->m_openCount;
    if (size) {
        ASSERT(!archive->m_activeFile);
        archive->m_activeFile = file;
        ArchiveMgrReadStream(archive->m_archiveMgr, index, file->buffer->Data(), &file->buffer->m_crc);
        archive->m_activeFile = nullptr;
    }
    return file;
}

void CloseStream (ExeArchive * archive, ExeArchiveFile * file) {
    ASSERT(file->m_openCount);
    --file->m_openCount;
    file->Release();
    ArchiveRelease(archive);
}

// Corrupt data reads as 0 bytes; a writable archive repairs itself at its
// next open. Nothing is deleted now.
void ReportCorrupt (ExeArchive * archive, ExeArchiveFile * file, FileId fileId, unsigned stream) {
    if (file->m_corruptReported)
        return;
    file->m_corruptReported = 1;
    LogMsg(2, "File 0x%x stream 0x%x is corrupt", fileId, stream);
    if (archive->m_writable)
        ArchiveMgrMarkCorrupt(archive->m_archiveMgr);
}

// Reads the trailer of stored data: true when it is well formed, with the
// content size of its 0x8001 record (0 when it has none).
bool ParseTrailer (const uint8_t trailer[], unsigned bytes, unsigned * contentBytes) {
    *contentBytes = 0;
    unsigned pos = 0;
    while (bytes - pos >= 4) {
        uint16_t size, type;
        MemCopy(&size, trailer + pos, sizeof(size));
        MemCopy(&type, trailer + pos + 2, sizeof(type));
        // Every record holds at least its own header and ends within the
        // trailer; a size of 0 would never advance.
        if (size < 4 || size > bytes - pos)
            return false;
        if (type == ARCHIVE_TRAILER_CONTENT_SIZE) {
            if (size != ARCHIVE_TRAILER_BYTES)
                return false;
            uint32_t content;
            MemCopy(&content, trailer + pos + 4, sizeof(content));
            *contentBytes = content;
        } else if (type >= ARCHIVE_TRAILER_SKIPPABLE_LIMIT) {
            return false;
        }
        pos += size;
    }
    return pos == bytes;
}

// A content size that stored data of packedBytes can hold.
bool PlausibleContentSize (unsigned contentBytes, unsigned packedBytes) {
    return contentBytes >= packedBytes && contentBytes <= MAX_CONTENT_BYTES && contentBytes <= MAX_EXPANSION_RATIO * packedBytes;
}

} // namespace

// --- Objects ------------------------------------------------------------------------------

ExeArchiveFile::ExeArchiveFile(ExeArchive * archive, FileId fileId, unsigned stream)
    : m_archive(archive), m_fileId(fileId), m_stream((uint8_t)stream) {
    ASSERT(stream <= 0xFF);
    ArchiveAddRef(archive);
}

ExeArchiveFile::~ExeArchiveFile() {
    m_archive->m_hashTable.HashRemove(this);
    if (buffer)
        FileBufferRelease(buffer);
    ArchiveRelease(m_archive);
}

ExeArchive::ExeArchive(const wchar_t fullPath[])
    : ExeFile(fullPath, FILE_KIND_ARCHIVE), m_hashTable(LinkOffsetOf(&ExeArchiveFile::m_tableLink), 8) {}

ExeArchive::~ExeArchive() {
    if (m_hashTable.Head()) {
        TArray<char> text;
        for (const ExeArchiveFile * file = m_hashTable.HashHead(); file; file = m_hashTable.HashNext(file))
            StrArrayPrintf(&text, "File 0x%x:0x%x\r\n", file->m_fileId, file->m_stream);
        text.ArrayAdd(0);
        s_reportSection("Open files", text.Ptr());
    }
    ASSERT(!m_hashTable.Head());
    uint64_t end = IO_FILE_DONT_TRUNCATE;
    if (m_archiveMgr) {
        const uint64_t allocated = ArchiveMgrDestroy(m_archiveMgr);
        if (m_modified)
            end = allocated;
    }
    if (m_conn)
        ExeFileClose(m_conn, end);
}

void ExeArchive::RequestDone(unsigned kind, unsigned result) {
    NoteWriteError(result);
    // Requests of a store that failed to open finish after it has gone.
    if (m_archiveMgr)
        ArchiveMgrRequestDone(m_archiveMgr, kind, result);
    IoEnd();
}

ExeArchive * ArchiveFromFileObj (ExeFile * file) {
    if (!file || file->m_kind != FILE_KIND_ARCHIVE)
        return nullptr;
    return static_cast<ExeArchive *>(file);
}

void ArchiveSetReportSectionProc (FArchiveReportSection proc) {
    s_reportSection = proc ? proc : LogSection;
}

ExeArchive * ArchiveObjOpen (const wchar_t fullPath[], unsigned flags, int * error, FArchiveProgressProc progress) {
    ASSERT(fullPath);
    ASSERT(error);
    flags |= FILE_OPEN_READ;
    CFileLock lock;
    FileWaitClosed(fullPath);
    if (ExeFile * found = FileTableFind(fullPath)) {
        if (found->m_kind != FILE_KIND_ARCHIVE) {
            *error = FILE_ERROR_SHARING;
            return nullptr;
        }
        if ((flags & FILE_OPEN_WRITE) && found->m_ioError) {
            *error = (int)found->m_ioError;
            return nullptr;
        }
        found->AddRef();
        *error = FILE_SUCCESS;
        return static_cast<ExeArchive *>(found);
    }

    ExeArchive * archive = new ExeArchive(fullPath);
    archive->m_writable = (flags & FILE_OPEN_WRITE) != 0;
    uint64_t size = 0;
    if (!archive->OpenConnection(flags, error, &size)) {
        archive->Release();
        return nullptr;
    }

    ArchiveIoProcs io = {};
    io.readAsync = IoReadAsync;
    io.readSync = IoReadSync;
    if (!archive->m_ioError) {
        io.flush = IoFlush;
        io.marker = IoMarker;
        io.writeAsync = IoWriteAsync;
        io.writeSync = IoWriteSync;
    }
    archive->m_archiveMgr = ArchiveMgrOpen(size, (flags & FILE_OPEN_WRITE) != 0, io, archive, progress, IoSetAside);
    if (!archive->m_archiveMgr) {
        *error = archive->m_writeError ? FILE_ERROR_ACCESS : FILE_ERROR_BAD_ARCHIVE;
        archive->Release();
        return nullptr;
    }
    *error = FILE_SUCCESS;
    return archive;
}

void ArchiveAddRef (ExeArchive * archive) {
    ASSERT(archive);
    archive->AddRef();
}

void ArchiveRelease (ExeArchive * archive) {
    ASSERT(archive);
    archive->Release();
}

// --- Streams ---------------------------------------------------------------------------------

int ArchiveOpenFile (ExeArchive * archive, FileId fileId, unsigned stream, unsigned flags, int * opened) {
    ASSERT(archive);
    ASSERT(fileId);
    ASSERT(opened);
    ASSERT(!*opened);
    CFileLock lock;
    if (!(flags & (FILE_OPEN_READ | FILE_OPEN_WRITE)))
        return ArchiveMgrFind(archive->m_archiveMgr, fileId, stream) != 0;
    if (flags & FILE_OPEN_READ) {
        FileThrottleWait();
        *opened = OpenStreamForRead(archive, fileId, stream) != nullptr;
        return *opened || (flags & FILE_OPEN_WRITE);
    }
    return 1;
}

void * ArchiveReadFile (ExeArchive * archive, FileId fileId, unsigned stream, unsigned * bytes) {
    ASSERT(archive);
    ASSERT(bytes);
    CFileLock lock;
    ExeArchiveFile * file = FindEntry(archive, fileId, stream);
    ASSERT(file);
    file->AddRef();
    for (;;) {
        FileBuffer * buffer = file->buffer;
        void * data = FileBufferLock(buffer);
        FileBufferWaitRead(buffer);
        if (file->buffer != buffer) {
            FileBufferUnlock(buffer);
            continue;
        }
        const unsigned total = buffer->m_totalBytes;
        const unsigned extra = buffer->m_extraBytes;
        unsigned content = 0;
        bool corrupt = buffer->m_corrupt || extra > total;
        if (!corrupt && extra)
            corrupt = !ParseTrailer(buffer->Data() + total - extra, extra, &content);
        if (!corrupt && !content && !extra) {
            *bytes = total;
            file->Release();
            return data;
        }
        const unsigned packed = total - extra;
        if (!corrupt && !content) {
            // Only skippable records: the content is the bytes before the
            // trailer, in a buffer of its own so that the 16-bit zero follows
            // it (the stored buffer may still be being written).
            FileBuffer * plain = FileBufferTryCreate(packed, 0);
            if (plain) {
                MemCopy(plain->Data(), data, packed);
                file->buffer = plain;
                FileBufferRelease(buffer);
                FileBufferUnlock(buffer);
                data = FileBufferLock(plain);
                *bytes = packed;
                file->Release();
                return data;
            }
            LogMsg(2, "File 0x%x stream 0x%x of %u bytes cannot be held in memory", fileId, stream, packed);
            corrupt = true;
        }
        if (!corrupt && !PlausibleContentSize(content, packed)) {
            LogMsg(2, "File 0x%x stream 0x%x claims %u bytes in %u", fileId, stream, content, packed);
            corrupt = true;
        }
        if (!corrupt && content > EXPAND_CHECK_BYTES && content / EXPAND_CHECK_RATIO > packed) {
            // A size far beyond what the packed bytes usually give is taken
            // only once the bytes bear it out, so that memory follows what
            // really comes out. Checked without the lock, as the expansion.
            const unsigned depth = FileLockLeaveAll();
            const bool expands = CmpCheckExpands(content, data, packed, 0);
            FileLockEnterAll(depth);
            if (file->buffer != buffer) {
                FileBufferUnlock(buffer);
                continue;
            }
            if (!expands) {
                LogMsg(2, "File 0x%x stream 0x%x claims %u bytes that its %u bytes do not hold", fileId, stream, content, packed);
                corrupt = true;
            }
        }
        if (!corrupt) {
            // Expand without the lock: the locked buffer cannot change.
            FileBuffer * expanded = FileBufferTryCreate(content, 0);
            if (!expanded) {
                LogMsg(2, "File 0x%x stream 0x%x claims %u bytes, more than can be held in memory", fileId, stream, content);
                ReportCorrupt(archive, file, fileId, stream);
                FileBufferMarkCorrupt(buffer);
                *bytes = 0;
                file->Release();
                return data;
            }
            const unsigned depth = FileLockLeaveAll();
            const bool ok = CmpDecompress(expanded->Data(), content, data, packed, nullptr, 0);
            FileLockEnterAll(depth);
            if (file->buffer != buffer) {
                // Another reader or a write replaced it meanwhile.
                FileBufferRelease(expanded);
                FileBufferUnlock(buffer);
                continue;
            }
            if (ok) {
                file->buffer = expanded;
                FileBufferRelease(buffer);
                FileBufferUnlock(buffer);
                data = FileBufferLock(expanded);
                *bytes = content;
                file->Release();
                return data;
            }
            FileBufferRelease(expanded);
        }
        ReportCorrupt(archive, file, fileId, stream);
        FileBufferMarkCorrupt(buffer);
        *bytes = 0;
        file->Release();
        return data;
    }
}

int ArchiveIsFileReady (ExeArchive * archive, FileId fileId, unsigned stream) {
    ASSERT(archive);
    CFileLock lock;
    ExeArchiveFile * file = FindEntry(archive, fileId, stream);
    if (!file) {
        LogMsg(2, "File 0x%x stream 0x%x deleted while open for reading", fileId, stream);
        ASSERT(file);
    }
    return file->buffer->m_op != OP_READING;
}

void ArchiveCloseFile (ExeArchive * archive, FileId fileId, unsigned stream, int * opened) {
    ASSERT(archive);
    ASSERT(opened);
    if (!*opened)
        return;
    CFileLock lock;
    ExeArchiveFile * file = FindEntry(archive, fileId, stream);
    ASSERT(file);
    *opened = 0;
    CloseStream(archive, file);
}

namespace {

bool WriteFailed (ExeArchive * archive) {
    CFileLock lock;
    return archive->m_writeError || ArchiveMgrFailed(archive->m_archiveMgr);
}

// The packed form's trailer behind its packed bytes in the buffer, which
// holds content bytes: the stored size becomes packed + the trailer.
void AddTrailer (FileBuffer * buffer, unsigned packed, unsigned content) {
    const uint16_t record[2] = { (uint16_t)ARCHIVE_TRAILER_BYTES, ARCHIVE_TRAILER_CONTENT_SIZE };
    const uint32_t size = content;
    MemCopy(buffer->Data() + packed, record, sizeof(record));
    MemCopy(buffer->Data() + packed + sizeof(record), &size, sizeof(size));
    FileBufferSetSize(buffer, packed + ARCHIVE_TRAILER_BYTES, ARCHIVE_TRAILER_BYTES);
}

// Whether a block packed from content bytes into packed bytes is worth
// keeping packed.
bool KeepsPacked (unsigned packed, unsigned content) {
    return packed < content && content - packed >= ARCHIVE_MIN_SAVING;
}

bool WriteBuffer (ExeArchive * archive, FileId fileId, unsigned stream, FileBuffer * buffer, int * opened);

} // namespace

bool ArchiveWriteFile (ExeArchive * archive, FileId fileId, unsigned stream, const void * ptr, unsigned bytes, unsigned flags, int * opened) {
    ASSERT(archive);
    ASSERT(fileId);
    ASSERT(ptr || !bytes);
    ASSERT(opened);
    if (WriteFailed(archive))
        return false;
    // The stored form is made before the lock is taken: the buffer is
    // nobody else's yet, and packing a large file takes long.
    FileBuffer * buffer = FileBufferCreate(bytes, 0);
    bool stored = true;
    if (!(flags & ARCHIVE_WRITE_FLAG_RAW) && bytes) {
        unsigned packed = 0;
        CmpCompress(buffer->Data(), &packed, ptr, bytes, nullptr, 0, 0);
        if (KeepsPacked(packed, bytes)) {
            AddTrailer(buffer, packed, bytes);
            stored = false;
        }
    }
    if (stored && bytes)
        MemCopy(buffer->Data(), ptr, bytes);
    return WriteBuffer(archive, fileId, stream, buffer, opened);
}

bool ArchiveWriteFilePacked (ExeArchive * archive, FileId fileId, unsigned stream, const void * ptr, unsigned bytes, const void * packed, unsigned packedBytes, int * opened) {
    ASSERT(archive);
    ASSERT(fileId);
    ASSERT(ptr || !bytes);
    ASSERT(packed || !packedBytes);
    ASSERT(opened);
    if (!packed || !KeepsPacked(packedBytes, bytes))
        return ArchiveWriteFile(archive, fileId, stream, ptr, bytes, ARCHIVE_WRITE_FLAG_RAW, opened);
    if (WriteFailed(archive))
        return false;
    FileBuffer * buffer = FileBufferCreate(bytes, 0);
    MemCopy(buffer->Data(), packed, packedBytes);
    AddTrailer(buffer, packedBytes, bytes);
    return WriteBuffer(archive, fileId, stream, buffer, opened);
}

namespace {

// Stores the buffer's stored form as the stream's content.
bool WriteBuffer (ExeArchive * archive, FileId fileId, unsigned stream, FileBuffer * buffer, int * opened) {
    CFileLock lock;
    FileThrottleWait();
    if (archive->m_writeError || ArchiveMgrFailed(archive->m_archiveMgr)) {
        FileBufferRelease(buffer);
        return false;
    }
    archive->m_modified = 1;
    ExeArchiveFile * file = FindEntry(archive, fileId, stream);
    const bool created = !file;
    if (created)
        file = new ExeArchiveFile(archive, fileId, stream);
    bool extraReference = created;
    if (!*opened) {
        *opened = 1;
        ++file->m_openCount;
        if (!created)
            file->AddRef();
        extraReference = false;
        ArchiveAddRef(archive);
    }
    if (file->buffer)
        FileBufferRelease(file->buffer);
    file->buffer = buffer;

    ASSERT(!archive->m_activeFile);
    archive->m_activeFile = file;
    unsigned uniqueStreamId = 0;
    const bool written = ArchiveMgrWrite(archive->m_archiveMgr, fileId, stream, &uniqueStreamId, buffer->Data(), buffer->m_totalBytes, buffer->m_extraBytes);
    ASSERT(written); // the store's failure was looked at under this lock
    archive->m_activeFile = nullptr;
    if (!file->m_set) {
        file->m_set = 1;
        file->m_uniqueStreamId = uniqueStreamId;
        archive->m_hashTable.HashAdd(file, HashKeyDword(uniqueStreamId));
    } else {
        ASSERT(file->GetUniqueStreamId() == uniqueStreamId);
    }
    if (extraReference)
        file->Release();
    return true;
}

} // namespace

int ArchiveHasFileRaw (ExeArchive * archive, FileId fileId, unsigned stream) {
    ASSERT(archive);
    ASSERT(fileId);
    CFileLock lock;
    return ArchiveMgrFind(archive->m_archiveMgr, fileId, stream) != 0;
}

namespace {

// Whether a handle holds a stream of the id open.
bool IdIsOpen (ExeArchive * archive, FileId fileId) {
    for (unsigned stream = 0; stream <= 0xFF; ++stream)
        if (const ExeArchiveFile * file = FindEntry(archive, fileId, stream); file && file->m_openCount)
            return true;
    return false;
}

} // namespace

int ArchiveDeleteFileRaw (ExeArchive * archive, FileId fileId, int * error) {
    ASSERT(archive);
    ASSERT(fileId);
    CFileLock lock;
    int ignored;
    if (!error)
        error = &ignored;
    if (IdIsOpen(archive, fileId)) {
        LogMsg(2, "File 0x%x is open: not deleted", fileId);
        *error = FILE_ERROR_SHARING;
        return 0;
    }
    archive->m_modified = 1;
    if (!ArchiveMgrDelete(archive->m_archiveMgr, fileId)) {
        *error = FILE_ERROR_NOT_FOUND;
        return 0;
    }
    ForgetGoneEntries(archive);
    *error = FILE_SUCCESS;
    return 1;
}

int ArchiveLinkFile (ExeArchive * archive, FileId linkFileId, FileId existingFileId) {
    ASSERT(archive);
    ASSERT(linkFileId);
    ASSERT(existingFileId);
    CFileLock lock;
    // Relinking would take the open stream's data from under its handle.
    if (IdIsOpen(archive, linkFileId)) {
        LogMsg(2, "File 0x%x is open: not linked to 0x%x", linkFileId, existingFileId);
        return 0;
    }
    archive->m_modified = 1;
    const int linked = ArchiveMgrLink(archive->m_archiveMgr, linkFileId, existingFileId);
    ForgetGoneEntries(archive);
    return linked;
}

int ArchiveGetFileIdRangeRaw (ExeArchive * archive, FileId fileId, FileId * lowestFileId, FileId * highestFileId) {
    ASSERT(archive);
    ASSERT(fileId);
    CFileLock lock;
    return ArchiveMgrGetFileIdRange(archive->m_archiveMgr, fileId, lowestFileId, highestFileId);
}

uint64_t ArchiveStoredBytesRaw (ExeArchive * archive) {
    ASSERT(archive);
    CFileLock lock;
    return ArchiveMgrStoredBytes(archive->m_archiveMgr);
}

bool ArchiveSetSyncFlagRaw (ExeArchive * archive, int flag) {
    ASSERT(archive);
    CFileLock lock;
    return ArchiveMgrSetSyncFlag(archive->m_archiveMgr, flag) && !archive->m_writeError;
}

bool ArchiveWaitWritten (ExeArchive * archive) {
    ASSERT(archive);
    CFileLock lock;
    archive->WaitIdle();
    return !archive->m_writeError && !ArchiveMgrFailed(archive->m_archiveMgr);
}

uint64_t ArchiveGetTime (ExeArchive * archive) {
    ASSERT(archive);
    return archive->m_lastWriteTime;
}

void ArchiveListFiles (ExeArchive * archive, TArray<ArchiveFileInfo> * files) {
    ASSERT(archive);
    ASSERT(files);
    CFileLock lock;
    ArchiveMgrList(archive->m_archiveMgr, files);
}

// --- Copying -------------------------------------------------------------------------------------

namespace {

// Copies one stream as stored; false when nothing was copied.
bool CopyStream (ExeArchive * src, ExeArchive * dst, FileId srcFileId, FileId dstFileId, unsigned stream) {
    ASSERT(src);
    ASSERT(dst);
    ASSERT(srcFileId);
    ASSERT(dstFileId);
    CFileLock lock;
    FileThrottleWait();
    ExeArchiveFile * source = OpenStreamForRead(src, srcFileId, stream);
    if (!source)
        return false;
    FileBuffer * buffer = source->buffer;
    FileBufferLock(buffer);
    FileBufferWaitRead(buffer);
    bool copied = false;
    if (buffer->m_corrupt) {
        ReportCorrupt(src, source, srcFileId, stream);
    } else if (buffer->m_totalBytes) {
        const ExeArchiveFile * file = FindEntry(dst, dstFileId, stream);
        ASSERT(!file);
        ExeArchiveFile * temp = new ExeArchiveFile(dst, dstFileId, stream);
        temp->buffer = FileBufferCreate(buffer->m_totalBytes, buffer->m_extraBytes);
        MemCopy(temp->buffer->Data(), buffer->Data(), buffer->m_totalBytes);
        dst->m_modified = 1;
        ASSERT(!dst->m_activeFile);
        dst->m_activeFile = temp;
        unsigned index;
        copied = ArchiveMgrWrite(dst->m_archiveMgr, dstFileId, stream, &index, temp->buffer->Data(), temp->buffer->m_totalBytes, temp->buffer->m_extraBytes);
        dst->m_activeFile = nullptr;
        temp->Release();
    }
    FileBufferUnlock(buffer);
    CloseStream(src, source);
    return copied;
}

bool LessByIdStream (const ArchiveFileInfo & a, const ArchiveFileInfo & b) {
    if (a.lowestFileId != b.lowestFileId)
        return a.lowestFileId < b.lowestFileId;
    return a.stream < b.stream;
}

bool LessByOffset (const ArchiveFileInfo & a, const ArchiveFileInfo & b) {
    if (a.offset != b.offset)
        return a.offset < b.offset;
    return LessByIdStream(a, b);
}

// The temporary ids of a copy, one per link group. A temporary is an id that
// the destination does not hold, whose low 31 bits the destination does not
// hold either (the link step deletes such ids), and that is none of the
// copied records' ids or their top-bit forms.
class CArchiveCopyTemps {
public:
    struct Group {
        FileId highestFileId;
        FileId tempFileId; // 0 until chosen
        int linked;
    };

    CArchiveCopyTemps(const TArray<ArchiveFileInfo> & files) {
        for (const ArchiveFileInfo & info : files) {
            const FileId ids[] = { info.lowestFileId, info.highestFileId };
            for (FileId id : ids) {
                m_used.ArrayAdd(id);
                m_used.ArrayAdd(id | TEMP_ID_BIT);
            }
            m_groups.ArrayAdd({ info.highestFileId, 0, 0 });
        }
        std::sort(m_used.begin(), m_used.end());
        std::sort(m_groups.begin(), m_groups.end(), [] (const Group & a, const Group & b) { return a.highestFileId < b.highestFileId; });
        unsigned count = 0;
        for (unsigned i = 0; i < m_groups.Count(); ++i)
            if (!count || m_groups[count - 1].highestFileId != m_groups[i].highestFileId)
                m_groups[count++] = m_groups[i];
        m_groups.ArrayTruncate(count);
    }

    Group & GroupOf (FileId highestFileId) {
        Group * group = std::lower_bound(m_groups.begin(), m_groups.end(), highestFileId, [] (const Group & g, FileId id) { return g.highestFileId < id; });
        ASSERT(group != m_groups.end() && group->highestFileId == highestFileId);
        return *group;
    }

    // Chooses the group's temporary under the file lock.
    FileId TempOf (ExeArchive * dst, FileId highestFileId) {
        Group & group = GroupOf(highestFileId);
        if (!group.tempFileId) {
            for (;;) {
                ASSERT(m_next & TEMP_ID_BIT);
                const FileId candidate = m_next--;
                if (std::binary_search(m_used.begin(), m_used.end(), candidate))
                    continue;
                FileId lowest, highest;
                if (ArchiveMgrGetFileIdRange(dst->m_archiveMgr, candidate, &lowest, &highest))
                    continue;
                if (ArchiveMgrGetFileIdRange(dst->m_archiveMgr, candidate & ~TEMP_ID_BIT, &lowest, &highest))
                    continue;
                group.tempFileId = candidate;
                break;
            }
        }
        return group.tempFileId;
    }

    // Deletes the temporaries whose link step did not run.
    void DropUnlinked (ExeArchive * dst) {
        CFileLock lock;
        for (const Group & group : m_groups)
            if (group.tempFileId && !group.linked)
                ArchiveMgrDelete(dst->m_archiveMgr, group.tempFileId);
        ForgetGoneEntries(dst);
    }

private:
    TArray<FileId> m_used;
    TArray<Group> m_groups;
    FileId m_next = 0xFFFFFFFF;
};

// Moves a copied group from its temporary to its lowest and highest ids,
// replacing what the destination had under them. False, with the group
// left under its temporary, when a handle holds one of those ids open.
bool LinkGroup (ExeArchive * dst, const ArchiveFileInfo & info, FileId temp) {
    CFileLock lock;
    ArchiveMgr * mgr = dst->m_archiveMgr;
    if (IdIsOpen(dst, info.lowestFileId) || IdIsOpen(dst, info.highestFileId)) {
        LogMsg(2, "File 0x%x is open: its copy is not linked", IdIsOpen(dst, info.lowestFileId) ? info.lowestFileId : info.highestFileId);
        return false;
    }
    for (;;) {
        FileId lowest, highest;
        if (!ArchiveMgrGetFileIdRange(mgr, info.lowestFileId, &lowest, &highest) || lowest == highest)
            break;
        if (IdIsOpen(dst, highest)) {
            LogMsg(2, "File 0x%x is open: its copy is not linked", highest);
            ForgetGoneEntries(dst);
            return false;
        }
        ArchiveMgrDelete(mgr, highest);
        ArchiveMgrDelete(mgr, highest | TEMP_ID_BIT);
    }
    ArchiveMgrLink(mgr, info.highestFileId, temp);
    ArchiveMgrLink(mgr, info.lowestFileId, temp);
    ArchiveMgrDelete(mgr, temp);
    ForgetGoneEntries(dst);
    return true;
}

} // namespace

void ArchiveCopyFiles (ExeArchive * src, ExeArchive * dst, TArray<ArchiveFileInfo> * srcFiles, FArchiveCopyProgress progress, void * param, int * canceled) {
    ASSERT(src);
    ASSERT(dst);
    ASSERT(srcFiles);
    ASSERT(progress);
    ASSERT(canceled);
    ASSERT(srcFiles->Count());
    TArray<ArchiveFileInfo> & files = *srcFiles;

    // Which records to copy, and the last record of each link group.
    TArray<ArchiveFileInfo> existing;
    ArchiveListFiles(dst, &existing);
    std::sort(files.begin(), files.end(), LessByIdStream);
    std::sort(existing.begin(), existing.end(), LessByIdStream);
    ArchiveFileInfo * group = nullptr;
    unsigned cursor = 0;
    uint64_t bytesTotal = 0;
    for (ArchiveFileInfo & record : files) {
        record.copyFlags = ARCHIVE_COPY_FLAG_COPY;
        if (!group) {
            group = &record;
        } else if (group->highestFileId != record.highestFileId) {
            group->copyFlags |= ARCHIVE_COPY_FLAG_LAST;
            group = &record;
        } else if (record.offset > group->offset) {
            group = &record;
        }
        for (;;) {
            if (cursor >= existing.Count() || LessByIdStream(record, existing[cursor])) {
                bytesTotal += record.size;
                break;
            }
            if (LessByIdStream(existing[cursor], record)) {
                ++cursor;
                continue;
            }
            record.copyFlags = 0;
            const FileId existingHighest = existing[cursor].highestFileId;
            ++cursor;
            if (record.highestFileId < existingHighest)
                group = nullptr;
            break;
        }
    }
    if (group)
        group->copyFlags |= ARCHIVE_COPY_FLAG_LAST;

    // Read the source front to back.
    std::sort(files.begin(), files.end(), LessByOffset);
    CArchiveCopyTemps temps(files);
    ArchiveSetSyncFlagRaw(dst, 0);
    FileSetThrottle(ARCHIVE_COPY_THROTTLE);
    uint64_t bytesDone = 0;
    uint64_t offset = 0;
    for (const ArchiveFileInfo * cur = files.begin(); cur != files.end(); ++cur) {
        ASSERT(offset <= cur->offset);
        offset = cur->offset;
        if (!(cur->copyFlags & ARCHIVE_COPY_FLAG_COPY))
            continue;
        FileId temp;
        {
            CFileLock lock;
            temp = temps.TempOf(dst, cur->highestFileId);
        }
        CopyStream(src, dst, cur->highestFileId, temp, cur->stream);
        bytesDone += cur->size;
        if (!progress(param, bytesDone, bytesTotal)) {
            *canceled = 1;
            break;
        }
        if ((cur->copyFlags & ARCHIVE_COPY_FLAG_LAST) && LinkGroup(dst, *cur, temp))
            temps.GroupOf(cur->highestFileId).linked = 1;
    }
    temps.DropUnlinked(dst);
    FileSetThrottle(0);
    ArchiveSetSyncFlagRaw(dst, 1);
}
