// The file interface: id paths, the handle object behind HFile and
// HArchive, the default archive, and the calls that route to stand-alone
// files or archive entries.
#include "base/rtl/exe/file.h"

#include "base/os/win32/ospath.h"
#include "base/os/win32/osstr.h"
#include "base/rtl/err.h"
#include "base/rtl/exe/archobj.h"
#include "base/rtl/exe/fileobj.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"

#include <atomic>
#include <cstddef>

namespace {

// The full path of a name, which every file request below takes as it is.
// A name whose full path is not its own full path ("a\...\b" becomes
// "a\..\b", then "b") could name another file on the next resolution and
// is refused (logged).
bool FullPath (wchar_t fullPath[OS_PATH_CHARS], const wchar_t path[]) {
    if (!PathFromString(fullPath, path, OS_PATH_CHARS))
        return false;
    wchar_t again[OS_PATH_CHARS];
    if (PathFromString(again, fullPath, OS_PATH_CHARS) && !StrCmpI(again, fullPath))
        return true;
    LogMsg(2, L"File name refused: \"%s\" has no stable full path", path);
    fullPath[0] = 0;
    return false;
}

constexpr unsigned ID_PATH_BASE = 0x100;
constexpr unsigned ID_PATH_RADIX = 0xFF00;

// The object behind both handle types: an archive entry (m_archive and a
// file id), an archive (m_archive alone) or a stand-alone file.
class FileHandleObj final : public HandleObject {
public:
    ExeArchive * m_archive = nullptr;
    ExeStandaloneFile * m_standalone = nullptr;
    uint32_t m_fileId = 0;
    uint8_t m_stream = 0;
    uint32_t m_flags = 0;
    int m_opened = 0; // this handle holds its archive entry open
    // Changed by the thread that uses the handle; read by whichever thread
    // drops its last reference.
    std::atomic<uint32_t> m_lockCount{ 0 };
    bool * m_closeOk = nullptr; // FileClose's result, when it closes the handle

    ~FileHandleObj() override;

    ExeFile * GetArchive () const {
        ASSERT((m_archive != NULL) != (m_standalone != NULL));
        return m_archive ? static_cast<ExeFile *>(m_archive) : m_standalone;
    }
};

// Set and cleared only on threads without a property context, read by
// every thread.
std::atomic<FileHandleObj *> s_defaultArchive;
std::atomic<FFileOpenedProc> s_openedProc;

FileHandleObj::~FileHandleObj() {
    ASSERT(!m_lockCount);
    if (s_defaultArchive.load() == this) {
        ASSERT(PropIsDefault());
        FileHandleObj * self = this;
        s_defaultArchive.compare_exchange_strong(self, nullptr);
    }
    if (m_archive && m_fileId)
        ArchiveCloseFile(m_archive, m_fileId, m_stream, &m_opened);
    else if (m_archive)
        ArchiveRelease(m_archive);
    else if (m_standalone) {
        const bool ok = StandaloneRelease(m_standalone);
        if (m_closeOk && !ok)
            *m_closeOk = false;
    }
}

FileHandleObj * HandleObj (const void * handle) {
    return HandleGetAs<FileHandleObj>(handle, FILE_HANDLE_KEY);
}

// The handle object of an archive: the given one, or the default archive.
FileHandleObj * ArchiveHandleObj (HArchive archive) {
    FileHandleObj * archivePtr = archive ? HandleObj(archive) : s_defaultArchive.load();
    if (archive)
        ASSERT(archivePtr && archivePtr->m_archive && !archivePtr->m_fileId);
    return archivePtr;
}

FileHandleObj * FileHandleOf (const void * file) {
    FileHandleObj * filePtr = HandleObj(file);
    ASSERT(filePtr);
    return filePtr;
}

} // namespace

// --- Ids and paths -----------------------------------------------------------------

void FileMakeIdPath (FileId fileId, wchar_t out[FILE_ID_PATH_CHARS]) {
    FileMakeIdStreamPath(fileId, 0, out);
}

void FileMakeIdStreamPath (FileId fileId, unsigned stream, wchar_t out[FILE_ID_PATH_CHARS]) {
    ASSERT(fileId);
    // A higher id does not fit two characters and would name another file.
    ASSERT(fileId <= FILE_ID_PATH_MAX);
    ASSERT(out);
    out[0] = (wchar_t)((fileId - 1) % ID_PATH_RADIX + ID_PATH_BASE);
    out[1] = (wchar_t)((fileId - 1) / ID_PATH_RADIX + ID_PATH_BASE);
    if (stream & 0xFF) {
        out[2] = (wchar_t)(ID_PATH_BASE | (stream & 0xFF));
        out[3] = 0;
    } else {
        out[2] = 0;
    }
}

FileId ExtractArchiveFileId (const wchar_t data[], unsigned * stream) {
    ASSERT(data);
    if (stream)
        *stream = 0;
    if (data[0] < ID_PATH_BASE || data[1] < ID_PATH_BASE)
        return 0;
    if (data[2] && (data[2] < ID_PATH_BASE || data[3]))
        return 0;
    if (stream)
        *stream = data[2] & 0xFF;
    return (FileId)((uint32_t)data[0] + (uint32_t)data[1] * ID_PATH_RADIX - 0xFF00FF);
}

bool FileIsDataName (const wchar_t name[]) {
    if (!name || !name[0])
        return false;
    if (ExtractArchiveFileId(name, nullptr))
        return true;
    if (name[0] == L'\\' || name[0] == L'/')
        return false;
    const wchar_t * part = name;
    for (const wchar_t * at = name;; ++at) {
        if (*at == L':')
            return false;
        if (*at == L'\\' || *at == L'/' || !*at) {
            if (at - part == 2 && part[0] == L'.' && part[1] == L'.')
                return false;
            if (!*at)
                return true;
            part = at + 1;
        }
    }
}

bool FileIsShareName (const wchar_t name[]) {
    auto slash = [] (wchar_t ch) { return ch == L'\\' || ch == L'/'; };
    return name && slash(name[0]) && slash(name[1]);
}

// --- Opening -----------------------------------------------------------------------------

HFile FileOpen (const wchar_t path[], unsigned flags, int * error) {
    int ignoredError;
    if (!error)
        error = &ignoredError;
    ASSERT(path);
    unsigned stream;
    if (const FileId fileId = ExtractArchiveFileId(path, &stream))
        return FileOpenIdStream(nullptr, fileId, stream, flags, error);
    wchar_t fullPath[OS_PATH_CHARS];
    if (!FullPath(fullPath, path)) {
        *error = FILE_ERROR_BAD_PATH;
        return nullptr;
    }
    ExeStandaloneFile * file = StandaloneOpen(fullPath, flags, error);
    if (!file)
        return nullptr;
    FileHandleObj * object = new FileHandleObj;
    object->m_standalone = file;
    object->m_flags = flags;
    return HandleCreateAs<HFile>(object, "HFile", FILE_HANDLE_KEY);
}

HFile FileOpenById (FileId fileId, unsigned flags, int * error) {
    return FileOpenIdStream(nullptr, fileId, 0, flags, error);
}

HFile FileOpenIdStream (HArchive archive, FileId fileId, unsigned stream, unsigned flags, int * error) {
    int ignoredError;
    if (!error)
        error = &ignoredError;
    ASSERT(fileId);
    // No default archive yet is a state callers meet at start-up: an
    // error, not a stop.
    FileHandleObj * sourcePtr = ArchiveHandleObj(archive);
    if (!sourcePtr) {
        *error = FILE_ERROR_INVALID;
        return nullptr;
    }
    const FileHandleObj & source = *sourcePtr;
    ASSERT(!(flags & (FILE_OPEN_READ | FILE_OPEN_WRITE) & ~source.m_flags));
    int opened = 0;
    if (!ArchiveOpenFile(source.m_archive, fileId, stream, flags, &opened)) {
        *error = FILE_ERROR_NOT_FOUND;
        return nullptr;
    }
    FileHandleObj * object = new FileHandleObj;
    object->m_archive = source.m_archive;
    object->m_fileId = fileId;
    object->m_stream = (uint8_t)stream;
    object->m_flags = flags;
    object->m_opened = opened;
    *error = FILE_SUCCESS;
    HFile file = HandleCreateAs<HFile>(object, "HFile", FILE_HANDLE_KEY);
    // Only the streams read or written count: an open with neither flag
    // only asks whether the stream is there, and one of a missing stream
    // reads nothing.
    const FileHandleObj * defaultArchive = s_defaultArchive.load();
    if (defaultArchive && source.m_archive == defaultArchive->m_archive && (opened || (flags & FILE_OPEN_WRITE)))
        if (const FFileOpenedProc proc = s_openedProc.load())
            proc(fileId, stream, opened ? flags : flags & ~FILE_OPEN_READ);
    return file;
}

HArchive ArchiveOpen (const wchar_t path[], unsigned flags, int * error, FArchiveProgressProc progress) {
    int ignoredError;
    if (!error)
        error = &ignoredError;
    ASSERT(path);
    ASSERT(!ExtractArchiveFileId(path, 0));
    wchar_t fullPath[OS_PATH_CHARS];
    if (!FullPath(fullPath, path)) {
        *error = FILE_ERROR_BAD_PATH;
        return nullptr;
    }
    ExeArchive * archive = ArchiveObjOpen(fullPath, flags, error, progress);
    if (!archive)
        return nullptr;
    FileHandleObj * object = new FileHandleObj;
    object->m_archive = archive;
    object->m_flags = flags;
    return HandleCreateAs<HArchive>(object, "HArchive", FILE_HANDLE_KEY);
}

void ArchiveSetDefault (HArchive archive) {
    FileHandleObj * archivePtr = archive ? HandleObj(archive) : nullptr;
    ASSERT(archivePtr);
    ASSERT(archivePtr->m_archive && !archivePtr->m_fileId);
    ASSERT(PropIsDefault());
    s_defaultArchive.store(archivePtr);
}

// --- Data -----------------------------------------------------------------------------------

int FileIsLoaded (HFile file) {
    FileHandleObj * filePtr = FileHandleOf(file);
    ASSERT(filePtr->m_flags & FILE_OPEN_READ);
    if (filePtr->m_archive)
        return ArchiveIsFileReady(filePtr->m_archive, filePtr->m_fileId, filePtr->m_stream);
    return StandaloneIsLoaded(filePtr->m_standalone);
}

const void * FileLock (HFile file, unsigned * bytes) {
    ASSERT(bytes);
    FileHandleObj * filePtr = FileHandleOf(file);
    ASSERT(filePtr->m_flags & FILE_OPEN_READ);
    ++filePtr->m_lockCount;
    if (filePtr->m_archive)
        return ArchiveReadFile(filePtr->m_archive, filePtr->m_fileId, filePtr->m_stream, bytes);
    return StandaloneLock(filePtr->m_standalone, bytes);
}

const wchar_t * FileLockText (HFile file, unsigned * bytes) {
    ASSERT(bytes);
    unsigned n;
    const uint8_t * data = static_cast<const uint8_t *>(FileLock(file, &n));
    uint16_t mark = 0;
    if (n >= 2)
        MemCopy(&mark, data, sizeof(mark));
    if (mark == 0xFEFF) {
        *bytes = n;
        return reinterpret_cast<const wchar_t *>(data);
    }
    FileBuffer * text;
    if (mark == 0xFFFE) {
        text = FileBufferCreate(n, 0);
        uint8_t * out = text->Data();
        for (unsigned i = 0; i + 1 < n; i += 2) {
            out[i] = data[i + 1];
            out[i + 1] = data[i];
        }
        if (n & 1)
            out[n - 1] = data[n - 1];
    } else {
        // ANSI text, or fewer than 2 bytes.
        text = FileBufferCreate(2 * n + 2, 0);
        wchar_t * out = reinterpret_cast<wchar_t *>(text->Data());
        MemZero(out, 2 * n + 2);
        out[0] = 0xFEFF;
        OsStrToWide(out + 1, reinterpret_cast<const char *>(data), n + 1);
        n = 2 * n + 2;
    }
    FileReleaseBuffer(data);
    {
        CFileLock lock;
        FileBufferLock(text);
        FileBufferRelease(text);
    }
    *bytes = n;
    return reinterpret_cast<const wchar_t *>(text->Data());
}

void FileUnlock (HFile file, const void * data) {
    FileHandleObj * filePtr = FileHandleOf(file);
    ASSERT(filePtr->m_flags & FILE_OPEN_READ);
    ASSERT(filePtr->m_lockCount);
    --filePtr->m_lockCount;
    FileReleaseBuffer(data);
}

bool FileWrite (HFile file, const void * buffer, unsigned bytes) {
    FileHandleObj * filePtr = FileHandleOf(file);
    ASSERT(buffer);
    ASSERT(filePtr->m_flags & FILE_OPEN_WRITE);
    if (filePtr->m_archive)
        return ArchiveWriteFile(filePtr->m_archive, filePtr->m_fileId, filePtr->m_stream, buffer, bytes, 0, &filePtr->m_opened);
    return StandaloneWrite(filePtr->m_standalone, buffer, bytes, (filePtr->m_flags & FILE_OPEN_TRUNCATE) != 0);
}

bool FileWritePacked (HFile file, const void * data, unsigned bytes, const void * packed, unsigned packedBytes) {
    FileHandleObj * filePtr = FileHandleOf(file);
    ASSERT(data);
    ASSERT(filePtr->m_flags & FILE_OPEN_WRITE);
    if (filePtr->m_archive)
        return ArchiveWriteFilePacked(filePtr->m_archive, filePtr->m_fileId, filePtr->m_stream, data, bytes, packed, packedBytes, &filePtr->m_opened);
    return StandaloneWrite(filePtr->m_standalone, data, bytes, (filePtr->m_flags & FILE_OPEN_TRUNCATE) != 0);
}

bool FileClose (HFile file) {
    FileHandleObj * filePtr = FileHandleOf(file);
    bool ok = true;
    if (filePtr->m_flags & FILE_OPEN_WRITE) {
        if (filePtr->m_archive)
            ok = ArchiveWaitWritten(filePtr->m_archive);
        else
            ok = StandaloneWaitWritten(filePtr->m_standalone);
    }
    // The object goes now unless a duplicate of the handle keeps it; only
    // then does this close the OS file, and only then is its result known.
    filePtr->HandleObjectAddRef();
    HandleClose(file);
    if (filePtr->m_refCount.load() == 1)
        filePtr->m_closeOk = &ok;
    filePtr->HandleObjectRelease();
    return ok;
}

uint64_t FileGetTime (HFile file) {
    FileHandleObj * filePtr = FileHandleOf(file);
    if (filePtr->m_archive)
        return ArchiveGetTime(filePtr->m_archive);
    return StandaloneGetTime(filePtr->m_standalone);
}

ExeFile * FileGetArchive (const void * fileOrArchive) {
    return FileHandleOf(fileOrArchive)->GetArchive();
}

// --- Archive contents ---------------------------------------------------------------------

int ArchiveHasFile (HArchive archive, FileId fileId, unsigned stream) {
    ASSERT(fileId);
    const FileHandleObj * archivePtr = ArchiveHandleObj(archive);
    return archivePtr ? ArchiveHasFileRaw(archivePtr->m_archive, fileId, stream) : 0;
}

bool ArchiveWaitCommitted (HArchive archive) {
    const FileHandleObj * archivePtr = ArchiveHandleObj(archive);
    return archivePtr ? ArchiveWaitWritten(archivePtr->m_archive) : true;
}

int ArchiveHasPath (HArchive archive, const wchar_t idPath[]) {
    unsigned stream;
    const FileId fileId = ExtractArchiveFileId(idPath, &stream);
    ASSERT(fileId);
    return ArchiveHasFile(archive, fileId, stream);
}

int ArchiveDeleteFile (HArchive archive, FileId fileId) {
    ASSERT(fileId);
    const FileHandleObj * archivePtr = ArchiveHandleObj(archive);
    return archivePtr ? ArchiveDeleteFileRaw(archivePtr->m_archive, fileId, nullptr) : 0;
}

uint64_t ArchiveGetStoredBytes (HArchive archive) {
    const FileHandleObj * archivePtr = ArchiveHandleObj(archive);
    return archivePtr ? ArchiveStoredBytesRaw(archivePtr->m_archive) : 0;
}

namespace {
std::atomic<FFileRefusedProc> s_refusedProc;
} // namespace

void FileSetRefusedProc (FFileRefusedProc proc) {
    s_refusedProc.store(proc);
}

bool FileRefuse (FileId fileId, const char reason[]) {
    if (!fileId)
        return false;
    const FileHandleObj * archivePtr = ArchiveHandleObj(nullptr);
    int error = FILE_ERROR_INVALID;
    const bool deleted = archivePtr && ArchiveDeleteFileRaw(archivePtr->m_archive, fileId, &error);
    if (deleted)
        (void)ArchiveSetSyncFlagRaw(archivePtr->m_archive, 1);
    const FFileRefusedProc proc = s_refusedProc.load();
    // A file still held open stays; its copy is not asked for again.
    const bool again = (deleted || error == FILE_ERROR_NOT_FOUND) && proc && proc(fileId);
    LogMsg(2, "File %08x refused (%s): %s, %s", fileId, reason ? reason : "unusable", deleted ? "deleted" : error == FILE_ERROR_NOT_FOUND ? "not in the archive"
                                                                                                                                          : "not deleted",
        again ? "fetched again" : "not fetched again");
    return again;
}

int ArchiveGetFileIdRange (HArchive archive, FileId fileId, FileId * lowestFileId, FileId * highestFileId) {
    ASSERT(lowestFileId);
    ASSERT(highestFileId);
    ASSERT(fileId);
    *lowestFileId = *highestFileId = 0;
    const FileHandleObj * archivePtr = ArchiveHandleObj(archive);
    return archivePtr ? ArchiveGetFileIdRangeRaw(archivePtr->m_archive, fileId, lowestFileId, highestFileId) : 0;
}

bool ArchiveSetSyncFlag (HArchive archive, int flag) {
    const FileHandleObj * archivePtr = ArchiveHandleObj(archive);
    ASSERT(archivePtr);
    return ArchiveSetSyncFlagRaw(archivePtr->m_archive, flag);
}

int FileDelete (const wchar_t path[], int * error) {
    int ignoredError;
    if (!error)
        error = &ignoredError;
    ASSERT(path);
    if (const FileId fileId = ExtractArchiveFileId(path, nullptr)) {
        const FileHandleObj * archivePtr = s_defaultArchive.load();
        if (!archivePtr) {
            *error = FILE_ERROR_INVALID;
            return 0;
        }
        return ArchiveDeleteFileRaw(archivePtr->m_archive, fileId, error);
    }
    wchar_t fullPath[OS_PATH_CHARS];
    if (!FullPath(fullPath, path)) {
        *error = FILE_ERROR_BAD_PATH;
        return 0;
    }
    return StandaloneDeletePath(fullPath, error);
}

void FileSetOpenedProc (FFileOpenedProc proc) {
    s_openedProc.store(proc);
}

void FileMarkAbnormalExit () {
    MemDisableLeakReport();
}
