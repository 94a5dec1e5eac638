// The archive store: one archive file's tables in memory, the placement of
// every stored byte, and commits that keep the file readable at any moment.
//
// The store never touches the OS file. Its owner (the archive object) gives
// it I/O procedures and calls it under the file lock; completions of the
// flush and the marker come back through ArchiveMgrRequestDone. Every
// change is written to free space first; a flush; then the header's second
// half points at the new table; a flush; only then is the space of the old
// state reused. A crash at any point leaves the earlier or the later state.
//
// A failed write or flush is reported to ArchiveMgrRequestDone. From then on
// the store commits nothing more: the header keeps pointing at the last
// table that reached the disk whole, and no space of that state is reused.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/exe/archfmt.h"

#include <cstdint>

struct ArchiveMgr;

// The store's I/O. Asynchronous requests complete in issue order; a write
// may return before its bytes are on disk, and the store may change the
// source at once (the procedure copies what it keeps). The flush completes
// with NOTIFY_FILE_FLUSH once everything issued before it is on disk, the
// marker with NOTIFY_FILE_MARKER once every earlier request is done. A
// store of a read-only file has the two reads only.
struct ArchiveIoProcs {
    void (*flush)(void * context);
    void (*readAsync)(void * context, uint64_t offset, void * destination, unsigned bytes);
    // False when fewer than bytes bytes could be read.
    bool (*readSync)(void * context, uint64_t offset, void * destination, unsigned bytes);
    void (*marker)(void * context);
    void (*writeAsync)(void * context, uint64_t offset, const void * source, unsigned bytes);
    // False when the bytes did not all reach the file.
    bool (*writeSync)(void * context, uint64_t offset, const void * source, unsigned bytes);
};

// Reports a repair's progress; may be null.
using FArchiveProgressProc = void (*)(unsigned numerator, unsigned denominator);

// Opens the store of a file of fileSize bytes: loads and checks its tables,
// repairs a damaged archive, or, when createAllowed, writes a new empty
// archive over a file that is none. A file whose header is damaged but
// still carries the signature is searched for its newest intact table
// first; when nothing can be recovered from it, the set-aside procedure (if
// given) must keep the damaged file before the new archive is written,
// else the open fails. Null when the file is no usable archive and may not
// be replaced, or the new archive could not be written.
// Keeps a copy of the damaged file aside; false when that failed.
using FArchiveSetAsideProc = bool (*)(void * context);
[[nodiscard]] ArchiveMgr * ArchiveMgrOpen (uint64_t fileSize, bool createAllowed, const ArchiveIoProcs & io, void * context, FArchiveProgressProc progress, FArchiveSetAsideProc setAside = nullptr);

// Frees everything without committing; returns the end of allocated space.
uint64_t ArchiveMgrDestroy (ArchiveMgr * archive);

// The stream's entry index, 0 when absent.
unsigned ArchiveMgrFind (ArchiveMgr * archive, FileId fileId, unsigned stream);

// Whether the entry index names a stream now. An index whose data has gone
// is given to the next new stream.
bool ArchiveMgrIsEntryUsed (const ArchiveMgr * archive, unsigned index);

// 1 with the stream's entry index, stored size and extra-byte count, or 0
// with all outputs 0.
int ArchiveMgrGetStream (ArchiveMgr * archive, FileId fileId, unsigned stream, unsigned * index, unsigned * size, unsigned * extraBytes);

// Reads the entry's stored bytes into destination with the asynchronous
// read and gives its stored CRC.
void ArchiveMgrReadStream (ArchiveMgr * archive, unsigned index, void * destination, uint32_t * crc);

// Stores size bytes of data (the last extraBytes of them a trailer) as the
// stream, adding the file id and entries as needed; gives the entry index,
// which a rewritten stream keeps. The data is written with the asynchronous
// write; with the sync flag set the change is committed at once. False, and
// nothing changed, once a write of the store has failed.
[[nodiscard]] bool ArchiveMgrWrite (ArchiveMgr * archive, FileId fileId, unsigned stream, unsigned * index, const void * data, unsigned size, unsigned extraBytes);

// The bytes the streams' data takes, extra bytes included (not the tables,
// nor free space).
uint64_t ArchiveMgrStoredBytes (const ArchiveMgr * archive);

// Removes the id; the data goes with its last id. 1 when the id was present.
int ArchiveMgrDelete (ArchiveMgr * archive, FileId fileId);

// Makes linkFileId name existingFileId's data. 0 when existingFileId is
// absent; linkFileId's earlier data goes when that was its last id.
int ArchiveMgrLink (ArchiveMgr * archive, FileId linkFileId, FileId existingFileId);

// 1 with the lowest and highest of the ids that share fileId's data; 0 with
// both 0 when fileId is absent.
int ArchiveMgrGetFileIdRange (ArchiveMgr * archive, FileId fileId, FileId * lowestFileId, FileId * highestFileId);

// One listed stream.
struct ArchiveFileInfo {
    uint64_t offset; // of the stored data in the archive file
    uint32_t size; // stored size plus the extra-byte count
    uint8_t stream;
    uint8_t copyFlags; // 0 in a listing
    uint16_t reserved;
    FileId lowestFileId; // of the ids sharing the data
    FileId highestFileId;
};
static_assert(sizeof(ArchiveFileInfo) == 24);

// Appends one record per stream of every link group, listed once under its
// highest id, first stream first.
void ArchiveMgrList (ArchiveMgr * archive, TArray<ArchiveFileInfo> * files);

// With the flag 0 changes accumulate; setting it (to either value) commits
// pending changes when no commit is running. False once a write of the
// store has failed: nothing is committed any more.
bool ArchiveMgrSetSyncFlag (ArchiveMgr * archive, int flag);

// True once a write or flush of the store has failed.
bool ArchiveMgrFailed (const ArchiveMgr * archive);

// Asks for a repair at the next open.
void ArchiveMgrMarkCorrupt (ArchiveMgr * archive);

// A completed request of the store's I/O (NOTIFY_FILE_*) with its result
// (EXE_FILE_ERR_*; not 0 when the request failed). Only the flush and the
// marker move a commit on; any failure stops the store's commits.
void ArchiveMgrRequestDone (ArchiveMgr * archive, unsigned kind, unsigned result);
