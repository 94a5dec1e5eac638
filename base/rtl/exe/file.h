// The file interface: the engine's one entry to file data.
//
// A data file is named by a FileId and lives in the local data archive; any
// other file is named by a path and read from the file system as a whole.
// Both open into HFile handles, are read as one locked block of bytes (the
// whole content followed by a 16-bit zero), written as a whole and closed
// with HandleClose. A file id can be written as an id path, a short wide
// string of characters from 0x100 up, which every path-taking function
// accepts. Archives open into HArchive handles; one of them is the default
// archive, used for id paths and wherever a null archive handle is given.
//
// Opening a file for reading starts reading all of it on the worker
// threads; FileIsLoaded polls for the data, FileLock waits for it.
#pragma once

#include "base/rtl/exe/archfmt.h"
#include "base/rtl/exe/archmgr.h"
#include "base/rtl/handle.h"

#include <cstdint>

HANDLE_TYPE(HFile);
HANDLE_TYPE(HArchive);

// The access key of both handle types ('file').
constexpr uint32_t FILE_HANDLE_KEY = HandleKey('f', 'i', 'l', 'e');

// Open flags.
constexpr unsigned FILE_OPEN_READ = 1; // the data may be locked; reading starts at open
constexpr unsigned FILE_OPEN_WRITE = 2;
// Stand-alone files: a write that makes the file shorter shortens the OS
// file at once, in write order.
constexpr unsigned FILE_OPEN_TRUNCATE = 4;
// Stand-alone files and archives: the OS file is opened for shared reading
// only (never with FILE_OPEN_WRITE).
constexpr unsigned FILE_OPEN_SHARE_READ = 8;

// Error codes of every open and delete.
constexpr int FILE_SUCCESS = 0;
constexpr int FILE_ERROR_INVALID = 1; // no path, an id path where a name is required, or no archive
constexpr int FILE_ERROR_NOT_FOUND = 2;
constexpr int FILE_ERROR_BAD_PATH = 3;
constexpr int FILE_ERROR_ACCESS = 4;
constexpr int FILE_ERROR_SHARING = 5; // also: open here as the other kind of file, or a delete of an open file
constexpr int FILE_ERROR_BAD_ARCHIVE = 6; // no usable archive, and not opened for writing

// Id paths: c0 = (id - 1) mod 0xFF00 + 0x100, c1 = (id - 1) div 0xFF00 +
// 0x100, then for a stream s other than 0 the character 0x100 | s; then 0.
constexpr unsigned FILE_ID_PATH_CHARS = 4; // room for the longest, terminator included
constexpr FileId FILE_ID_PATH_MAX = 0xFE010000; // the highest id an id path can hold

void FileMakeIdPath (FileId fileId, wchar_t out[FILE_ID_PATH_CHARS]);
void FileMakeIdStreamPath (FileId fileId, unsigned stream, wchar_t out[FILE_ID_PATH_CHARS]);
// The id an id path names and its stream, or 0 for any other string.
FileId ExtractArchiveFileId (const wchar_t path[], unsigned * stream);

// Whether a name read from a data file may be opened: an id path, or a
// name inside the folder it is read against (the program's data folder, or
// the folder of the file that names it): no drive, root or UNC prefix, no
// ':' (drives, devices and streams) and no ".." step. A data file names
// nothing else; the empty name is none of these.
bool FileIsDataName (const wchar_t name[]);
// Whether a name starts with two separators: a share on another host (or
// the system's device namespaces). No name read from a file is opened so,
// whatever folder the file that names it lies in.
bool FileIsShareName (const wchar_t name[]);

// Opening. error is optional; a null handle comes with its reason.
// Names go to the file system; id paths to the default archive.
[[nodiscard]] HFile FileOpen (const wchar_t path[], unsigned flags, int * error);
[[nodiscard]] HFile FileOpenById (FileId fileId, unsigned flags, int * error);
// Opens a stream of an archive (null: the default archive). With
// FILE_OPEN_READ the stream must exist unless FILE_OPEN_WRITE is given too;
// FILE_OPEN_WRITE alone always opens; with neither the stream must exist.
[[nodiscard]] HFile FileOpenIdStream (HArchive archive, FileId fileId, unsigned stream, unsigned flags, int * error);

// Opens, checks, repairs or creates an archive. An archive open in this
// process is shared. With FILE_OPEN_WRITE a file that is no archive, or
// cannot be repaired, becomes a new empty archive; without it that is
// FILE_ERROR_BAD_ARCHIVE. progress may be null.
[[nodiscard]] HArchive ArchiveOpen (const wchar_t path[], unsigned flags, int * error, FArchiveProgressProc progress);
// Makes the archive the default; called on a thread without a property
// context. The default goes when the archive's handle object does.
void ArchiveSetDefault (HArchive archive);

// Data. FileLock gives the whole content (0 bytes for corrupt data) and
// waits for a read in progress; every lock is released with FileUnlock.
int FileIsLoaded (HFile file);
const void * FileLock (HFile file, unsigned * bytes);
// The content as UTF-16 text behind a 0xFEFF mark: UTF-16 as it is, the
// other byte order swapped, anything else converted from the ANSI code page.
const wchar_t * FileLockText (HFile file, unsigned * bytes);
void FileUnlock (HFile file, const void * data);
// Replaces the whole content. Archive entries are stored compressed when
// that saves 8 bytes or more. The bytes reach the disk in the background:
// false when an earlier write of the same file or archive has failed, and
// nothing is changed then (the file keeps what last reached the disk).
[[nodiscard]] bool FileWrite (HFile file, const void * data, unsigned bytes);
// FileWrite of data whose packed form (CmpCompress's, packedBytes at
// packed, null when there is none) the caller has already checked to
// expand to it: an archive entry stores that form instead of packing the
// data again. A stand-alone file gets the data.
[[nodiscard]] bool FileWritePacked (HFile file, const void * data, unsigned bytes, const void * packed, unsigned packedBytes);
// Closes a file handle as HandleClose does, first waiting for the writes
// made through it (for an archive entry, also for the commit that takes
// them up). False when any of them, the archive's commit, or the closing of
// the OS file failed.
[[nodiscard]] bool FileClose (HFile file);
// The last-write time (FILETIME) of the OS file as read at open; for an
// archive entry, the archive file's.
uint64_t FileGetTime (HFile file);

// The object behind a file or archive handle: the archive object of an
// archive or of one of its entries, else the stand-alone file object.
class ExeFile;
ExeFile * FileGetArchive (const void * fileOrArchive);

// Archive contents (null archive: the default archive).
int ArchiveHasFile (HArchive archive, FileId fileId, unsigned stream);
int ArchiveHasPath (HArchive archive, const wchar_t idPath[]);
// Waits until the writes of the archive (null: the default one) in flight
// and the commit that takes them up are done; false when one of them, or
// an earlier one, failed. True without an archive.
[[nodiscard]] bool ArchiveWaitCommitted (HArchive archive);
// The id goes with all its streams; the data goes with its last id. 0 when
// the id is absent or a handle holds one of its streams open.
int ArchiveDeleteFile (HArchive archive, FileId fileId);
// The bytes the archive's files take (0 without an archive).
uint64_t ArchiveGetStoredBytes (HArchive archive);
// 1 with the lowest and highest of the ids sharing fileId's data; 0 with
// both 0 when fileId is absent.
int ArchiveGetFileIdRange (HArchive archive, FileId fileId, FileId * lowestFileId, FileId * highestFileId);
// With the flag 0 changes accumulate; setting it commits pending changes.
// False once a write of the archive has failed: nothing is committed then.
bool ArchiveSetSyncFlag (HArchive archive, int flag);

// Deletes a file: an id path's whole file id from the default archive, or
// an OS file that this process does not have open. Either kind held open
// here fails with FILE_ERROR_SHARING.
int FileDelete (const wchar_t path[], int * error);

// A reader that cannot use a file of the default archive refuses it: the
// file is deleted from the archive (none keeps a file its reader refused,
// logged with the reader's reason) and the refusal procedure, when one is
// set, is told its id; the downloader's fetches it again, once a run.
// True when a new copy is on its way (the reader may wait for it). Any
// thread; the reader has closed its handles of the file first.
using FFileRefusedProc = bool (*)(FileId fileId);
void FileSetRefusedProc (FFileRefusedProc proc);
bool FileRefuse (FileId fileId, const char reason[]);

// Told of each stream of the default archive opened for reading (one that
// exists) or for writing, with its id, stream and open flags (without
// FILE_OPEN_READ when the stream is missing): the downloader notes which
// of its files the program reads. Any thread, after the open and with no
// lock of the file layer held. Null: no one is told.
using FFileOpenedProc = void (*)(FileId fileId, unsigned stream, unsigned flags);
void FileSetOpenedProc (FFileOpenedProc proc);

// Called just before an abnormal end of the process: no leak report.
void FileMarkAbnormalExit ();
