// OS files and folders: creating and deleting folders, listing files, file
// queries, and the thin wrappers over the system's file calls.
//
// All paths are wide texts (see ospath.h). The wrappers return what the
// system call returns; the system error is left for GetLastError-style
// queries (OsGetLastError).
#pragma once

#include "base/rtl/array.h"

#include <cstdint>

// Attribute bits as the system reports them.
constexpr uint32_t OS_FILE_ATTR_READONLY = 0x01;
constexpr uint32_t OS_FILE_ATTR_HIDDEN = 0x02;
constexpr uint32_t OS_FILE_ATTR_SYSTEM = 0x04;
constexpr uint32_t OS_FILE_ATTR_DIRECTORY = 0x10;
constexpr uint32_t OS_FILE_ATTR_NORMAL = 0x80;
constexpr uint32_t OS_FILE_ATTR_REPARSE_POINT = 0x400;
constexpr uint32_t OS_FILE_ATTR_INVALID = 0xFFFFFFFF;

// The calling thread's last system error.
unsigned OsGetLastError ();

// PathCreateDirectory flags.
constexpr unsigned PATH_CREATE_FLAG_SKIP_ROOT = 1; // create every missing component after the first
constexpr unsigned PATH_CREATE_FLAG_EXIST_ERROR = 2; // an existing folder is an error
constexpr unsigned PATH_CREATE_FLAG_SYSTEM_ERRORS = 4; // return system error codes
constexpr unsigned PATH_CREATE_FLAG_STRIP_FILENAME = 8; // the path ends with a file name

// PathCreateDirectory results without PATH_CREATE_FLAG_SYSTEM_ERRORS.
constexpr unsigned PATH_CREATE_OK = 0;
constexpr unsigned PATH_CREATE_FAILED = 1;
constexpr unsigned PATH_CREATE_ACCESS_DENIED = 2;
constexpr unsigned PATH_CREATE_NOT_A_FOLDER = 3;
constexpr unsigned PATH_CREATE_EXISTS = 4;

// Creates a folder (with PATH_CREATE_FLAG_SKIP_ROOT, every missing folder
// along the path). Returns PATH_CREATE_OK, a PATH_CREATE_* code, or with
// PATH_CREATE_FLAG_SYSTEM_ERRORS the system error (0 for an existing
// folder unless PATH_CREATE_FLAG_EXIST_ERROR).
[[nodiscard]] unsigned PathCreateDirectory (const wchar_t path[], unsigned flags);

// PathDeleteDirectory flags.
constexpr unsigned PATH_DELETE_FLAG_PARENTS = 1; // also remove the emptied parents
constexpr unsigned PATH_DELETE_FLAG_STRIP_FILENAME = 8;

// Removes an empty folder (never a reparse point), and with
// PATH_DELETE_FLAG_PARENTS its parents upward while they are empty.
void PathDeleteDirectory (const wchar_t path[], unsigned flags);

// PathFindFiles flags, and the kind flags of a found record.
constexpr unsigned PATH_FIND_FILES = 1;
constexpr unsigned PATH_FIND_FOLDERS = 2;
constexpr unsigned PATH_FIND_HIDDEN = 4;
constexpr unsigned PATH_FIND_SYSTEM = 8;
constexpr unsigned PATH_FIND_RECURSE = 16;

struct PathFoundFile {
    uint32_t flags; // PATH_FIND_FILES or PATH_FIND_FOLDERS, | PATH_FIND_HIDDEN, PATH_FIND_SYSTEM
    uint64_t size;
    uint64_t lastWriteTime; // FILETIME
    wchar_t path[260];
};

// Appends the entries that match pattern (which may hold wildcards) to
// files: files with PATH_FIND_FILES, folders with PATH_FIND_FOLDERS, hidden
// and system ones only with PATH_FIND_HIDDEN and PATH_FIND_SYSTEM. With
// PATH_FIND_RECURSE, or when the pattern holds "**", the sub-folders are
// searched for the pattern's file name too. "." and ".." are never listed.
void PathFindFiles (TArray<PathFoundFile> * files, const wchar_t pattern[], unsigned flags);

// True when path names an existing file that is not a folder.
bool OsFileExists (const wchar_t path[]);

// Deletes a file; true when it was deleted.
bool OsFileDeleteChecked (const wchar_t path[]);

// The bytes free to this user on the disk that holds path (the smaller of
// the user's and the total free space); 0 on failure.
uint64_t OsGetDiskFreeSpace (const wchar_t path[]);

// Wrappers over the system's calls, with the system's results.
bool OsCreateDirectory (const wchar_t path[]);
bool OsRemoveDirectory (const wchar_t path[]);
bool OsFileDelete (const wchar_t path[]);
bool OsFileMove (const wchar_t from[], const wchar_t to[]);
// Sets a file's attributes (the system's attribute bits); false on failure.
bool OsSetFileAttributes (const wchar_t path[], uint32_t attributes);
uint32_t OsGetFileAttributes (const wchar_t path[]);
// The full path; filePart, when given, receives the position of the file
// name in dst (or null). Returns the system's length (the size needed when
// it does not fit, 0 on failure).
unsigned OsGetFullPathName (const wchar_t path[], unsigned chars, wchar_t dst[], wchar_t ** filePart);
// The current directory; returns the system's length as OsGetFullPathName.
unsigned GetDir (unsigned chars, wchar_t dst[]);
bool OsSetCurrentDir (const wchar_t dir[]);
// The program's module file name; returns the characters written.
unsigned GetModuleName (wchar_t dst[], unsigned chars);
// The documents folder (dst holds OS_PATH_CHARS), created when create is
// set; false on failure.
bool GetPersonalDir (wchar_t dst[], bool create);
unsigned OsGetTempPath (unsigned chars, wchar_t dst[]);
