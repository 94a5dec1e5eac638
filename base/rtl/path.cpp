// Paths and program identity.
#include "base/rtl/path.h"

#include "base/rtl/err.h"
#include "base/rtl/platform.h"
#include "base/rtl/str.h"

namespace {

// The parts of a path as the OS layer splits them.
struct PathParts {
    wchar_t drive[PLATFORM_PATH_CHARS];
    wchar_t dir[PLATFORM_PATH_CHARS];
    wchar_t fname[PLATFORM_PATH_CHARS];
    wchar_t ext[PLATFORM_PATH_CHARS];

    explicit PathParts(const wchar_t src[]) { Platform().pathSplit(src, drive, dir, fname, ext); }
};

} // namespace

void PathCombine (wchar_t dst[], const wchar_t dir[], const wchar_t fname[], unsigned dstChars) {
    ASSERT(dst);
    ASSERT(dir);
    ASSERT(fname);
    ASSERT(dstChars);
    // PathMake writes into a buffer distinct from its inputs.
    wchar_t dirCopy[PLATFORM_PATH_CHARS];
    wchar_t fnameCopy[PLATFORM_PATH_CHARS];
    if (dir == dst) {
        StrCopy(dirCopy, dir, PLATFORM_PATH_CHARS);
        dir = dirCopy;
    }
    if (fname == dst) {
        StrCopy(fnameCopy, fname, PLATFORM_PATH_CHARS);
        fname = fnameCopy;
    }
    Platform().pathMake(dst, dstChars, nullptr, dir, fname, nullptr);
}

void PathGetDir (wchar_t dst[], const wchar_t src[], unsigned dstChars) {
    ASSERT(dst);
    ASSERT(src);
    ASSERT(dstChars);
    PathParts parts(src);
    Platform().pathMake(dst, dstChars, parts.drive, parts.dir, nullptr, nullptr);
}

void PathGetFileName (wchar_t dst[], const wchar_t src[], unsigned dstChars) {
    ASSERT(dst);
    ASSERT(src);
    ASSERT(dstChars);
    PathParts parts(src);
    Platform().pathMake(dst, dstChars, nullptr, nullptr, parts.fname, parts.ext);
}

void PathRemoveExtension (wchar_t dst[], const wchar_t src[], unsigned dstChars) {
    ASSERT(dst);
    ASSERT(src);
    ASSERT(dstChars);
    PathParts parts(src);
    Platform().pathMake(dst, dstChars, parts.drive, parts.dir, parts.fname, nullptr);
}

void PathSetExtension (wchar_t dst[], const wchar_t src[], const wchar_t ext[], unsigned dstChars) {
    ASSERT(dst);
    ASSERT(src);
    ASSERT(dstChars);
    ASSERT(dst != ext);
    PathParts parts(src);
    Platform().pathMake(dst, dstChars, parts.drive, parts.dir, parts.fname, ext);
}

void PathSetDefaultExtension (wchar_t dst[], const wchar_t src[], const wchar_t ext[], unsigned dstChars) {
    ASSERT(dst);
    ASSERT(src);
    ASSERT(dstChars);
    ASSERT(dst != ext);
    PathParts parts(src);
    Platform().pathMake(dst, dstChars, parts.drive, parts.dir, parts.fname, parts.ext[0] ? parts.ext : ext);
}

void PathGetProgramDir (wchar_t dst[], unsigned dstChars) {
    ASSERT(dst);
    ASSERT(dstChars);
    wchar_t program[PLATFORM_PATH_CHARS];
    Platform().pathGetProgramPath(program, PLATFORM_PATH_CHARS);
    PathGetDir(dst, program, dstChars);
}

const wchar_t * AppGetShortName () {
    return L"Zq";
}

const wchar_t * AppGetName () {
    return L"Vantreth";
}

const wchar_t * AppGetClientTag () {
    return L"zq1";
}

unsigned AppGetProgramId () {
    return 1;
}

unsigned AppGetBuildId () {
    return 37063;
}
