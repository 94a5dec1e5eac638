// OS paths: resolution, joining and splitting, relative paths and the
// folders the program asks the system for.
#include "base/os/win32/ospath.h"

#include "base/os/win32/osfile.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

#include <windows.h>

namespace {

constexpr unsigned PATH_PART_CHARS = 255;

bool IsSlash (wchar_t ch) {
    return ch == L'\\' || ch == L'/';
}

wchar_t FoldAscii (wchar_t ch) {
    if (ch >= L'A' && ch <= L'Z')
        return (wchar_t)(ch - L'A' + L'a');
    if (ch == L'/')
        return L'\\';
    return ch;
}

// The length of the UNC root at the start of path (\\server\share, the
// separator after the share not included), or 0.
unsigned UncRootLength (const wchar_t path[]) {
    if (!IsSlash(path[0]) || !IsSlash(path[1]))
        return 0;
    unsigned i = 2;
    while (path[i] && !IsSlash(path[i]))
        ++i;
    if (!path[i])
        return i;
    ++i;
    while (path[i] && !IsSlash(path[i]))
        ++i;
    return i;
}

// Copies at most max characters of [src, srcEnd) into dst, terminated.
void CopyPart (wchar_t dst[], const wchar_t * src, const wchar_t * srcEnd, unsigned max) {
    if (!dst)
        return;
    unsigned chars = (unsigned)(srcEnd - src);
    if (chars > max)
        chars = max;
    for (unsigned i = 0; i < chars; ++i)
        dst[i] = src[i];
    dst[chars] = 0;
}

// Appends text to a bounded path under construction.
struct PathWriter {
    wchar_t * m_pos;
    wchar_t * m_term;

    void Add (wchar_t ch) {
        if (m_pos < m_term)
            *m_pos++ = IsSlash(ch) ? L'\\' : ch;
    }
    void Add (const wchar_t text[]) {
        for (; *text; ++text)
            Add(*text);
    }
};

} // namespace

bool PathIsSlash (wchar_t ch) {
    return IsSlash(ch);
}

bool PathFromString (wchar_t dst[], const wchar_t src[], unsigned dstChars) {
    ASSERT(dst);
    ASSERT(src);
    ASSERT(dstChars);
    wchar_t temp[MAX_PATH];
    unsigned chars = *src ? OsGetFullPathName(src, MAX_PATH, temp, nullptr) : 0;
    if (!chars || chars >= MAX_PATH || chars >= dstChars) {
        dst[0] = 0;
        return false;
    }
    StrCopy(dst, temp, dstChars);
    return true;
}

bool PathFromCurrentDir (wchar_t dst[], const wchar_t path[], unsigned dstChars, const wchar_t baseDir[]) {
    ASSERT(dst);
    ASSERT(path);
    ASSERT(dstChars);
    ASSERT(baseDir);
    wchar_t saved[MAX_PATH];
    unsigned savedChars = GetDir(MAX_PATH, saved);
    bool haveSaved = savedChars && savedChars < MAX_PATH;
    if (!haveSaved)
        LogMsg(2, "GetDir() failed %#x", OsGetLastError());

    if (!OsSetCurrentDir(baseDir)) {
        dst[0] = 0;
        return false;
    }
    bool result = PathFromString(dst, path, dstChars);
    if (haveSaved)
        OsSetCurrentDir(saved);
    return result;
}

void PathMake (wchar_t path[], unsigned chars, const wchar_t drive[], const wchar_t dir[], const wchar_t fname[], const wchar_t ext[]) {
    ASSERT(path);
    ASSERT(path != drive);
    ASSERT(path != dir);
    ASSERT(path != fname);
    ASSERT(path != ext);
    if (!chars)
        return;

    PathWriter out{ path, path + chars - 1 };
    if (drive && *drive) {
        out.Add(drive);
        path = out.m_pos;
        ASSERT(!IsSlash(path[-1]));
    }
    if (dir && *dir) {
        out.Add(dir);
        if (!IsSlash(dir[StrLen(dir) - 1]))
            out.Add(L'\\');
    }
    if (fname && *fname) {
        out.Add(IsSlash(fname[0]) ? fname + 1 : fname);
    }
    if (ext && *ext) {
        if (ext[0] != L'.')
            out.Add(L'.');
        out.Add(ext);
    }
    *out.m_pos = 0;
}

void PathSplit (const wchar_t path[], wchar_t drive[], wchar_t dir[], wchar_t fname[], wchar_t ext[]) {
    ASSERT(path);
    ASSERT(path != drive);
    ASSERT(path != dir);
    ASSERT(path != fname);
    ASSERT(path != ext);

    const wchar_t * cur = path;
    if (unsigned unc = UncRootLength(path))
        cur = path + unc;
    else if (path[0] && path[1] == L':')
        cur = path + 2;
    CopyPart(drive, path, cur, OS_PATH_CHARS - 1);

    const wchar_t * name = cur;
    for (const wchar_t * p = cur; *p; ++p) {
        if (IsSlash(*p))
            name = p + 1;
    }
    CopyPart(dir, cur, name, OS_PATH_CHARS - 1);

    const wchar_t * end = name + StrLen(name);
    const wchar_t * dot = StrChrR(name, L'.');
    if (!dot)
        dot = end;
    CopyPart(fname, name, dot, PATH_PART_CHARS);
    CopyPart(ext, dot, end, PATH_PART_CHARS);
}

const wchar_t * PathFindFileName (const wchar_t path[]) {
    ASSERT(path);
    const wchar_t * name = path + UncRootLength(path);
    for (const wchar_t * p = name; *p; ++p) {
        if (IsSlash(*p) || *p == L':')
            name = p + 1;
    }
    return name;
}

wchar_t * PathFindFileName (wchar_t path[]) {
    return const_cast<wchar_t *>(PathFindFileName(const_cast<const wchar_t *>(path)));
}

const wchar_t * PathFindExtension (const wchar_t path[]) {
    const wchar_t * name = PathFindFileName(path);
    const wchar_t * dot = StrChrR(name, L'.');
    return dot ? dot : name + StrLen(name);
}

wchar_t * PathFindExtension (wchar_t path[]) {
    return const_cast<wchar_t *>(PathFindExtension(const_cast<const wchar_t *>(path)));
}

bool PathIsRelative (const wchar_t path[]) {
    ASSERT(path);
    if (!path[0])
        return true;
    return !IsSlash(path[0]) && path[1] != L':';
}

bool PathMakeRelative (wchar_t dst[], unsigned fromFlags, const wchar_t from[], unsigned toFlags, const wchar_t to[], unsigned dstChars) {
    ASSERT(dst);
    ASSERT(from);
    ASSERT(to);
    ASSERT(dstChars);
    dst[0] = 0;

    // Each side compares as its folder unless it names a folder itself.
    unsigned fromLen = (fromFlags & PATH_REL_FLAG_DIR) ? StrLen(from) : (unsigned)(PathFindFileName(from) - from);
    unsigned toLen = (toFlags & PATH_REL_FLAG_DIR) ? StrLen(to) : (unsigned)(PathFindFileName(to) - to);

    // The common prefix ends after the last component equal in both.
    unsigned prefix = 0;
    for (unsigned i = 0;; ++i) {
        bool fromEnd = i == fromLen || IsSlash(from[i]);
        bool toEnd = i == toLen || IsSlash(to[i]);
        if (fromEnd && toEnd) {
            if (i)
                prefix = i;
            if (i == fromLen || i == toLen)
                break;
            continue;
        }
        if (fromEnd || toEnd || FoldAscii(from[i]) != FoldAscii(to[i]))
            break;
    }
    if (!prefix)
        return false;
    if (prefix == 2 && from[1] == L':')
        prefix = 3;

    PathWriter out{ dst, dst + dstChars - 1 };
    unsigned steps = 0;
    for (unsigned i = prefix; i < fromLen;) {
        while (i < fromLen && IsSlash(from[i]))
            ++i;
        if (i == fromLen)
            break;
        out.Add(steps ? L"\\.." : L"..");
        ++steps;
        while (i < fromLen && !IsSlash(from[i]))
            ++i;
    }
    if (!steps)
        out.Add(L".");

    // The rest of "to" follows from the separator that ends the prefix;
    // after a drive root the prefix already holds that separator.
    const wchar_t * rest = to + prefix;
    while (IsSlash(*rest))
        ++rest;
    if (*rest) {
        out.Add(L'\\');
        out.Add(rest);
    }
    *out.m_pos = 0;
    return true;
}

void PathGetProgramPath (wchar_t dst[], unsigned dstChars) {
    ASSERT(dst);
    ASSERT(dstChars);
    dst[0] = 0;
    wchar_t module[MAX_PATH];
    unsigned chars = GetModuleName(module, MAX_PATH);
    if (!chars || chars >= MAX_PATH) {
        LogMsg(2, "GetModuleName() failed %#x", OsGetLastError());
        return;
    }
    wchar_t full[MAX_PATH];
    chars = OsGetFullPathName(module, MAX_PATH, full, nullptr);
    if (!chars || chars >= MAX_PATH) {
        LogMsg(2, "GetFullPathName() failed %#x", OsGetLastError());
        return;
    }
    StrCopy(dst, full, dstChars);
}

unsigned PathGetPersonalFolder (wchar_t dst[], unsigned dstChars) {
    ASSERT(dst);
    unsigned chars = dstChars;
    // clang-format off
    ASSERT(chars>=MAX_PATH);
    // clang-format on
    if (!GetPersonalDir(dst, true)) {
        LogMsg(2, "GetPersonalDir() failed %#x", OsGetLastError());
        dst[0] = 0;
        return 0;
    }
    return StrLen(dst);
}

void PathGetTempDir (wchar_t dst[], unsigned dstChars) {
    ASSERT(dst);
    ASSERT(dstChars);
    unsigned chars = OsGetTempPath(dstChars, dst);
    if (!chars || chars >= dstChars)
        StrCopy(dst, L"C:\\temp\\", dstChars);
}

void OsSetCurrentDirToProgram () {
    wchar_t dir[MAX_PATH];
    PathGetProgramPath(dir, MAX_PATH);
    if (!dir[0])
        return;
    *PathFindFileName(dir) = 0;
    OsSetCurrentDir(dir);
}
