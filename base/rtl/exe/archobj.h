// Archive objects: one per archive file open in the process. They join the
// file objects (the file lock, the open-files table, data buffers, the
// notify procedure) to the archive store, which owns the archive's tables
// and decides where bytes go.
//
// One entry object per stream open for reading, so that every handle and
// every id linked to the same stored data shares one buffer. Data is
// compressed on the way in and checked and expanded on the way out; files
// are copied between archives as stored.
//
// Stored stream data: when the stream's extra-byte count e is not 0, its
// last e bytes are a trailer of records {uint16 size of the whole record,
// uint16 type, payload}. Type 0x8001 (size 8) gives the content size before
// compression, and the bytes before the trailer are then the content packed
// by CmpCompress; types below 0x8000 are skipped; any other type, or a
// malformed trailer, makes the data corrupt.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/exe/archmgr.h"
#include "base/rtl/exe/fileobj.h"

#include <cstdint>

constexpr uint16_t ARCHIVE_TRAILER_CONTENT_SIZE = 0x8001;
constexpr uint16_t ARCHIVE_TRAILER_SKIPPABLE_LIMIT = 0x8000;
constexpr unsigned ARCHIVE_TRAILER_BYTES = 8; // the one record this program writes
// Data that does not shrink by this much is stored unchanged.
constexpr unsigned ARCHIVE_MIN_SAVING = 8;
// The throttle of a copy between archives.
constexpr unsigned ARCHIVE_COPY_THROTTLE = 0x4000000;

// ArchiveWriteFile flags.
constexpr unsigned ARCHIVE_WRITE_FLAG_RAW = 1; // store the bytes unchanged

// ArchiveFileInfo copy flags.
constexpr uint8_t ARCHIVE_COPY_FLAG_COPY = 1;
constexpr uint8_t ARCHIVE_COPY_FLAG_LAST = 2; // last of its link group

class ExeArchive;

// One open stream.
class ExeArchiveFile final : public CFileRefObj {
public:
    int m_set = 0; // the unique stream id is known
    uint32_t m_uniqueStreamId = 0; // the stream's entry index
    ExeArchive * m_archive; // a reference
    FileId m_fileId; // the id it was first opened under
    uint8_t m_stream;
    FileBuffer * buffer = nullptr;
    int m_corruptReported = 0;
    unsigned m_openCount = 0; // handles and copies holding the stream open
    THashLink<ExeArchiveFile> m_tableLink;

    ExeArchiveFile(ExeArchive * archive, FileId fileId, unsigned stream);
    ~ExeArchiveFile() override;
    uint32_t GetKey () const { return m_uniqueStreamId; }
    uint32_t GetUniqueStreamId () const { return m_uniqueStreamId; }
};

// The open entries of an archive by unique stream id.
class CArchiveEntryTable : public THash<ExeArchiveFile> {
public:
    using THash<ExeArchiveFile>::THash;
    ExeArchiveFile * Head () const { return HashHead(); }
};

class ExeArchive final : public ExeFile {
public:
    ExeArchiveFile * m_activeFile = nullptr; // whose buffer the store reads or writes now
    ArchiveMgr * m_archiveMgr = nullptr;
    int m_writable = 0; // opened with FILE_OPEN_WRITE
    int m_modified = 0; // written, deleted from or linked in through this object
    CArchiveEntryTable m_hashTable;

    explicit ExeArchive(const wchar_t fullPath[]);
    ~ExeArchive() override;
    void RequestDone (unsigned kind, unsigned result) override;
};

// The archive object behind FileGetArchive's result, or null for a
// stand-alone file.
ExeArchive * ArchiveFromFileObj (ExeFile * file);

// Opens (or shares) the archive at fullPath; FILE_OPEN_READ is always
// added. Null with the error when the file cannot be opened or is no usable
// archive (FILE_ERROR_BAD_ARCHIVE).
[[nodiscard]] ExeArchive * ArchiveObjOpen (const wchar_t fullPath[], unsigned flags, int * error, FArchiveProgressProc progress);
void ArchiveAddRef (ExeArchive * archive);
// The last reference closes the archive.
void ArchiveRelease (ExeArchive * archive);

// Opens a stream for a handle. Neither read nor write flag: 1 when the
// stream exists. FILE_OPEN_READ: opens it for reading (its read starts),
// *opened tells whether it was; 1 when opened or FILE_OPEN_WRITE is given
// too. FILE_OPEN_WRITE alone: 1. *opened must be 0 on entry.
int ArchiveOpenFile (ExeArchive * archive, FileId fileId, unsigned stream, unsigned flags, int * opened);
// The stream's content, verified and expanded; waits for its read. Corrupt
// data gives 0 bytes, a log line and, in a writable archive, a repair at the
// next open. The data is locked: release it with FileReleaseBuffer.
void * ArchiveReadFile (ExeArchive * archive, FileId fileId, unsigned stream, unsigned * bytes);
int ArchiveIsFileReady (ExeArchive * archive, FileId fileId, unsigned stream);
void ArchiveCloseFile (ExeArchive * archive, FileId fileId, unsigned stream, int * opened);
// Replaces the stream's content; the handle then holds the stream open.
// False, and nothing changed, once a write of the archive has failed: the
// file keeps its last committed state.
[[nodiscard]] bool ArchiveWriteFile (ExeArchive * archive, FileId fileId, unsigned stream, const void * ptr, unsigned bytes, unsigned flags, int * opened);
// ArchiveWriteFile of bytes bytes at ptr whose packed form the caller has
// already: packedBytes at packed, a block that CmpDecompress expands to
// those bytes (checked by the caller). It is stored as it stands, as
// ArchiveWriteFile stores its own packing; a block that saves less than
// ARCHIVE_MIN_SAVING stores the bytes unchanged instead.
[[nodiscard]] bool ArchiveWriteFilePacked (ExeArchive * archive, FileId fileId, unsigned stream, const void * ptr, unsigned bytes, const void * packed, unsigned packedBytes, int * opened);

int ArchiveHasFileRaw (ExeArchive * archive, FileId fileId, unsigned stream);
// 1 when deleted; 0 with FILE_ERROR_NOT_FOUND, or FILE_ERROR_SHARING while
// a handle holds a stream of the id open. error may be null.
int ArchiveDeleteFileRaw (ExeArchive * archive, FileId fileId, int * error = nullptr);
// Makes linkFileId name existingFileId's data: 1 when existingFileId exists.
// 0 also while a handle holds a stream of linkFileId open.
int ArchiveLinkFile (ExeArchive * archive, FileId linkFileId, FileId existingFileId);
int ArchiveGetFileIdRangeRaw (ExeArchive * archive, FileId fileId, FileId * lowestFileId, FileId * highestFileId);
uint64_t ArchiveStoredBytesRaw (ExeArchive * archive);
// False once a write of the archive has failed.
bool ArchiveSetSyncFlagRaw (ExeArchive * archive, int flag);
// Waits until the archive's writes and commits in flight are done; false
// when any write failed (nothing after it is committed).
[[nodiscard]] bool ArchiveWaitWritten (ExeArchive * archive);
uint64_t ArchiveGetTime (ExeArchive * archive);

// Appends one record per stream of every link group, listed once under its
// highest id, first stream first; the order of the groups means nothing.
void ArchiveListFiles (ExeArchive * archive, TArray<ArchiveFileInfo> * files);

// Copies the listed streams of src (records as ArchiveListFiles gives them;
// reordered in place) into dst, skipping those dst already has, and links
// each copied group under its lowest and highest id. progress(param, bytes
// done, bytes total) is called after every copied stream; 0 cancels
// (*canceled = 1). Streams are copied as stored, under temporary ids that
// no file of either archive uses; a cancelled copy deletes the temporaries
// it leaves.
using FArchiveCopyProgress = int (*)(void * param, uint64_t bytesDone, uint64_t bytesTotal);
void ArchiveCopyFiles (ExeArchive * src, ExeArchive * dst, TArray<ArchiveFileInfo> * srcFiles, FArchiveCopyProgress progress, void * param, int * canceled);

// The "Open files" section a closing archive with open entries adds to the
// crash report, before its assertion fails. Until the crash reporter is
// linked here the text goes to the log.
using FArchiveReportSection = void (*)(const char title[], const char text[]);
void ArchiveSetReportSectionProc (FArchiveReportSection proc);
