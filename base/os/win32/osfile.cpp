// OS files and folders: the wrappers over the system's file calls, folder
// creation and removal, file queries and disk space.
//
// The program targets systems with the wide file calls only, so every
// wrapper calls the wide form directly.
#include "base/os/win32/osfile.h"

#include "base/os/win32/ospath.h"
#include "base/os/win32/osstr.h"
#include "base/os/win32/oswin.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

#include <shlobj.h>

static_assert(OS_FILE_ATTR_READONLY == FILE_ATTRIBUTE_READONLY);
static_assert(OS_FILE_ATTR_HIDDEN == FILE_ATTRIBUTE_HIDDEN);
static_assert(OS_FILE_ATTR_SYSTEM == FILE_ATTRIBUTE_SYSTEM);
static_assert(OS_FILE_ATTR_DIRECTORY == FILE_ATTRIBUTE_DIRECTORY);
static_assert(OS_FILE_ATTR_NORMAL == FILE_ATTRIBUTE_NORMAL);
static_assert(OS_FILE_ATTR_REPARSE_POINT == FILE_ATTRIBUTE_REPARSE_POINT);
static_assert(OS_FILE_ATTR_INVALID == INVALID_FILE_ATTRIBUTES);

namespace {

// Drops trailing separators, but never the one after a drive or the
// first one of the text.
void TrimTrailingSlashes (wchar_t path[]) {
    unsigned len = StrLen(path);
    while (len > 1 && PathIsSlash(path[len - 1]) && path[len - 2] != L':')
        path[--len] = 0;
}

} // namespace

//============================================================================
// Wrappers
//============================================================================

unsigned OsGetLastError () {
    return GetLastError();
}

bool OsCreateDirectory (const wchar_t path[]) {
    return CreateDirectoryW(path, nullptr) != FALSE;
}

bool OsRemoveDirectory (const wchar_t path[]) {
    return RemoveDirectoryW(path) != FALSE;
}

HANDLE OsFileCreate (const wchar_t path[], DWORD access, DWORD share, SECURITY_ATTRIBUTES * security, DWORD disposition, DWORD flags, HANDLE templateFile) {
    return CreateFileW(path, access, share, security, disposition, flags, templateFile);
}

bool OsFileDelete (const wchar_t path[]) {
    return DeleteFileW(path) != FALSE;
}

bool OsFileMove (const wchar_t from[], const wchar_t to[]) {
    return MoveFileW(from, to) != FALSE;
}

HANDLE OsFindFirstFile (const wchar_t pattern[], WIN32_FIND_DATAW * data) {
    return FindFirstFileW(pattern, data);
}

bool OsFindNextFile (HANDLE find, WIN32_FIND_DATAW * data) {
    return FindNextFileW(find, data) != FALSE;
}

uint32_t OsGetFileAttributes (const wchar_t path[]) {
    return GetFileAttributesW(path);
}

unsigned OsGetFullPathName (const wchar_t path[], unsigned chars, wchar_t dst[], wchar_t ** filePart) {
    wchar_t * part = nullptr;
    unsigned result = GetFullPathNameW(path, chars, dst, &part);
    if (filePart)
        *filePart = part;
    return result;
}

unsigned GetDir (unsigned chars, wchar_t dst[]) {
    return GetCurrentDirectoryW(chars, dst);
}

bool OsSetCurrentDir (const wchar_t dir[]) {
    ASSERT(dir);
    return SetCurrentDirectoryW(dir) != FALSE;
}

unsigned GetModuleName (wchar_t dst[], unsigned chars) {
    return GetModuleFileNameW(nullptr, dst, chars);
}

bool GetPersonalDir (wchar_t dst[], bool create) {
    int folder = CSIDL_PERSONAL | (create ? CSIDL_FLAG_CREATE : 0);
    HRESULT hr = SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, dst);
    if (FAILED(hr)) {
        dst[0] = 0;
        if (HRESULT_FACILITY(hr) == FACILITY_WIN32)
            SetLastError(HRESULT_CODE(hr));
        return false;
    }
    return true;
}

unsigned OsGetTempPath (unsigned chars, wchar_t dst[]) {
    return GetTempPathW(chars, dst);
}

//============================================================================
// Folders and files
//============================================================================

unsigned PathCreateDirectory (const wchar_t path[], unsigned flags) {
    ASSERT(path);
    const bool systemErrors = (flags & PATH_CREATE_FLAG_SYSTEM_ERRORS) != 0;

    wchar_t full[MAX_PATH];
    if (!PathFromString(full, path, MAX_PATH)) {
        DWORD error = GetLastError();
        return systemErrors ? (error ? error : ERROR_INVALID_NAME) : PATH_CREATE_FAILED;
    }
    if (flags & PATH_CREATE_FLAG_STRIP_FILENAME)
        *PathFindFileName(full) = 0;
    TrimTrailingSlashes(full);

    // The walk starts after the root: past the leading separators and the
    // first component (the drive, or the server of a UNC path).
    unsigned start = StrLen(full);
    if (flags & PATH_CREATE_FLAG_SKIP_ROOT) {
        start = 0;
        while (PathIsSlash(full[start]))
            ++start;
        while (full[start] && !PathIsSlash(full[start]))
            ++start;
    }

    DWORD error = ERROR_SUCCESS;
    for (unsigned i = start;; ++i) {
        wchar_t ch = full[i];
        if (ch && !(i > start && PathIsSlash(ch)))
            continue;
        full[i] = 0;
        error = CreateDirectoryW(full, nullptr) ? ERROR_SUCCESS : GetLastError();
        full[i] = ch;
        if (!ch)
            break;
    }
    if (error == ERROR_SUCCESS)
        return 0;

    const bool exists = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    DWORD attributes = exists ? GetFileAttributesW(full) : INVALID_FILE_ATTRIBUTES;
    const bool isFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);

    if (systemErrors) {
        if (isFolder && !(flags & PATH_CREATE_FLAG_EXIST_ERROR))
            return 0;
        return error;
    }
    if (error == ERROR_ACCESS_DENIED)
        return PATH_CREATE_ACCESS_DENIED;
    if (!exists)
        return PATH_CREATE_FAILED;
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PATH_CREATE_FAILED;
    if (!isFolder)
        return PATH_CREATE_NOT_A_FOLDER;
    return (flags & PATH_CREATE_FLAG_EXIST_ERROR) ? PATH_CREATE_EXISTS : PATH_CREATE_OK;
}

void PathDeleteDirectory (const wchar_t path[], unsigned flags) {
    ASSERT(path);
    wchar_t full[MAX_PATH];
    if (!PathFromString(full, path, MAX_PATH))
        return;
    if (flags & PATH_DELETE_FLAG_STRIP_FILENAME)
        *PathFindFileName(full) = 0;

    for (;;) {
        TrimTrailingSlashes(full);
        DWORD attributes = GetFileAttributesW(full);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return;
        if (!RemoveDirectoryW(full) || !(flags & PATH_DELETE_FLAG_PARENTS))
            return;

        // The parent keeps its trailing separator, so that a drive root
        // stays a root; a path with nothing left to cut ends the walk.
        unsigned len = StrLen(full);
        wchar_t * name = PathFindFileName(full);
        if (!*name)
            return;
        *name = 0;
        if (StrLen(full) >= len || !full[0])
            return;
    }
}

bool OsFileExists (const wchar_t path[]) {
    ASSERT(path);
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool OsFileDeleteChecked (const wchar_t path[]) {
    ASSERT(path);
    return OsFileDelete(path);
}

uint64_t OsGetDiskFreeSpace (const wchar_t path[]) {
    ASSERT(path);
    wchar_t root[MAX_PATH];
    StrCopy(root, path, MAX_PATH);
    unsigned len = StrLen(root);
    if (!len || !PathIsSlash(root[len - 1]))
        StrCat(root, L"\\", MAX_PATH);

    ULARGE_INTEGER userFree, total, totalFree;
    if (!GetDiskFreeSpaceExW(root, &userFree, &total, &totalFree))
        return 0;
    return userFree.QuadPart < totalFree.QuadPart ? userFree.QuadPart : totalFree.QuadPart;
}

//============================================================================
// Listing files
//============================================================================

namespace {

// Appends the folder part of pattern and name into dst; false when the
// result does not fit a path.
bool JoinFound (wchar_t dst[], const wchar_t pattern[], const wchar_t name[]) {
    unsigned folderChars = (unsigned)(PathFindFileName(pattern) - pattern);
    unsigned nameChars = StrLen(name);
    if (folderChars + nameChars >= MAX_PATH)
        return false;
    MemCopy(dst, pattern, folderChars * sizeof(wchar_t));
    MemCopy(dst + folderChars, name, (nameChars + 1) * sizeof(wchar_t));
    return true;
}

bool IsDotName (const wchar_t name[]) {
    return name[0] == L'.' && (!name[1] || (name[1] == L'.' && !name[2]));
}

// The kind flags of a found entry, or 0 when flags leave it out.
unsigned FoundKind (const WIN32_FIND_DATAW & data, unsigned flags) {
    unsigned kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PATH_FIND_FOLDERS : PATH_FIND_FILES;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)
        kind |= PATH_FIND_HIDDEN;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM)
        kind |= PATH_FIND_SYSTEM;
    return (kind & ~flags) ? 0 : kind;
}

void FindMatches (TArray<PathFoundFile> * files, const wchar_t pattern[], unsigned flags) {
    WIN32_FIND_DATAW data;
    HANDLE find = OsFindFirstFile(pattern, &data);
    if (find == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            LogMsg(2, L"PathFindFiles(%s) failed %#x", pattern, error);
            SetLastError(error);
        }
        return;
    }
    do {
        if (IsDotName(data.cFileName))
            continue;
        unsigned kind = FoundKind(data, flags);
        if (!kind)
            continue;
        PathFoundFile found;
        if (!JoinFound(found.path, pattern, data.cFileName))
            continue;
        found.flags = kind;
        found.size = ((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
        found.lastWriteTime = ((uint64_t)data.ftLastWriteTime.dwHighDateTime << 32) | data.ftLastWriteTime.dwLowDateTime;
        files->ArrayAdd(found);
    } while (OsFindNextFile(find, &data));
    FindClose(find);
}

void FindRecursive (TArray<PathFoundFile> * files, const wchar_t pattern[], unsigned flags) {
    FindMatches(files, pattern, flags);
    if (!(flags & PATH_FIND_RECURSE) && !StrStr(pattern, L"**"))
        return;

    wchar_t folders[MAX_PATH];
    if (!JoinFound(folders, pattern, L"*"))
        return;
    const wchar_t * namePart = PathFindFileName(pattern);
    WIN32_FIND_DATAW data;
    HANDLE find = OsFindFirstFile(folders, &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (IsDotName(data.cFileName) || !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        if (!FoundKind(data, flags | PATH_FIND_FOLDERS))
            continue;
        // sub\ + the pattern's file-name part
        wchar_t sub[MAX_PATH];
        if (!JoinFound(sub, pattern, data.cFileName))
            continue;
        if (StrLen(sub) + 1 + StrLen(namePart) >= MAX_PATH)
            continue;
        StrCat(sub, L"\\", MAX_PATH);
        StrCat(sub, namePart, MAX_PATH);
        FindRecursive(files, sub, flags);
    } while (OsFindNextFile(find, &data));
    FindClose(find);
}

} // namespace

void PathFindFiles (TArray<PathFoundFile> * files, const wchar_t pattern[], unsigned flags) {
    ASSERT(files);
    ASSERT(pattern);
    if (files->m_growth < 64)
        files->m_growth = 64;
    FindRecursive(files, pattern, flags);
}

// Systems with only the ANSI file calls (top bit of the version set) get
// the path in the ANSI code page.
bool OsSetFileAttributes (const wchar_t path[], uint32_t attributes) {
    ASSERT(path);
    if (GetVersion() & 0x80000000) {
        char ansi[MAX_PATH];
        OsStrToAnsi(ansi, path, MAX_PATH);
        return SetFileAttributesA(ansi, attributes) != FALSE;
    }
    return SetFileAttributesW(path, attributes) != FALSE;
}
