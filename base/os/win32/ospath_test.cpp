#include "base/os/win32/ospath.h"

#include "base/os/win32/osstr.h"
#include "base/os/win32/ostestfiles.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>


//============================================================================
// Text conversion
//============================================================================

TEST(OsStr, ConvertsAndCutsAtCapacity) {
    struct Case {
        const wchar_t * src;
        unsigned capacity;
        const char * expect;
        unsigned result;
    };
    static const Case s_cases[] = {
        { L"abcdefghij", 4, "abc", 3 },
        { L"abcdefghij", 11, "abcdefghij", 10 },
        { L"abcdefghij", 10, "abcdefghi", 9 },
        { L"abc", 1, "", 0 },
        { L"", 8, "", 0 },
    };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(TestNarrow(c.src) + " into " + std::to_string(c.capacity));
        char dest[16];
        MemSet(dest, 'x', sizeof(dest));
        EXPECT_EQ(OsStrToAnsi(dest, c.src, c.capacity), c.result);
        EXPECT_STREQ(dest, c.expect);
        // Nothing is written past the capacity.
        EXPECT_EQ(dest[c.capacity], 'x');

        wchar_t wide[16];
        wchar_t back[16];
        OsStrToWide(back, c.expect, 16);
        MemSet(wide, 0x55, sizeof(wide));
        EXPECT_EQ(OsStrToWide(wide, dest, c.capacity), c.result);
        EXPECT_STREQ(wide, back);
        EXPECT_EQ(wide[c.capacity], 0x5555);
    }
}

TEST(OsStr, ZeroCapacityWritesNothing) {
    char dest = 'x';
    wchar_t wide = L'x';
    EXPECT_EQ(OsStrToAnsi(&dest, L"abc", 0), 0u);
    EXPECT_EQ(OsStrToWide(&wide, "abc", 0), 0u);
    EXPECT_EQ(dest, 'x');
    EXPECT_EQ(wide, L'x');
}

TEST(OsStr, RoundTripsTheAnsiCodePage) {
    // Latin-1 letters exist in the default code page of the test prefix.
    const wchar_t text[] = L"Gr\u00fc\u00dfe";
    char ansi[16];
    ASSERT_EQ(OsStrToAnsi(ansi, text, sizeof(ansi)), 5u);
    wchar_t back[16];
    EXPECT_EQ(OsStrToWide(back, ansi, 16), 5u);
    EXPECT_STREQ(back, text);
}

TEST(OsStr, SystemErrorTextIsOneLine) {
    wchar_t text[256];
    OsFormatSystemError(ERROR_FILE_NOT_FOUND, 256, text);
    EXPECT_GT(StrLen(text), 0u);
    EXPECT_EQ(StrChr(text, L'\n'), nullptr);
    EXPECT_EQ(StrChr(text, L'\r'), nullptr);
    // A capacity too small for the text gives the empty text, terminated.
    wchar_t tiny[2] = { L'x', L'x' };
    OsFormatSystemError(ERROR_FILE_NOT_FOUND, 2, tiny);
    EXPECT_EQ(tiny[0], 0);
}

TEST(OsStr, WindowTextRoundTripsAndIsCut) {
    HWND window = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr) << GetLastError();
    EXPECT_TRUE(OsSetWindowText(window, L"Window title"));
    wchar_t text[32];
    OsGetWindowText(window, text, 32);
    EXPECT_STREQ(text, L"Window title");
    wchar_t cut[7];
    OsGetWindowText(window, cut, 7);
    EXPECT_STREQ(cut, L"Window");
    DestroyWindow(window);

    // A window that is gone has no text.
    OsGetWindowText(window, text, 32);
    EXPECT_STREQ(text, L"");
}

//============================================================================
// Joining and splitting
//============================================================================

TEST(OsPath, MakeJoinsOptionalParts) {
    struct Case {
        const wchar_t * drive;
        const wchar_t * dir;
        const wchar_t * fname;
        const wchar_t * ext;
        const wchar_t * expect;
    };
    static const Case s_cases[] = {
        { nullptr, L"a/b", L"c", L"txt", L"a\\b\\c.txt" },
        { L"C:", L"\\x\\", L"\\f", L".dat", L"C:\\x\\f.dat" },
        { L"\\\\srv\\share", L"\\dir", L"f.tar", L"gz", L"\\\\srv\\share\\dir\\f.tar.gz" },
        { nullptr, nullptr, L"name", nullptr, L"name" },
        { nullptr, L"", L"", L"ext", L".ext" },
        { L"D:", nullptr, nullptr, nullptr, L"D:" },
        { nullptr, nullptr, nullptr, nullptr, L"" },
    };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(TestNarrow(c.expect));
        wchar_t path[OS_PATH_CHARS];
        PathMake(path, OS_PATH_CHARS, c.drive, c.dir, c.fname, c.ext);
        EXPECT_STREQ(path, c.expect);
    }
}

TEST(OsPath, MakeCutsAtCapacity) {
    wchar_t path[8];
    for (wchar_t & ch : path)
        ch = L'#';
    PathMake(path, 6, L"C:", L"abc", L"def", L"g");
    EXPECT_STREQ(path, L"C:abc");
    EXPECT_EQ(path[6], L'#');
}

TEST(OsPath, SplitFindsDriveFolderNameAndExtension) {
    struct Case {
        const wchar_t * path;
        const wchar_t * drive;
        const wchar_t * dir;
        const wchar_t * fname;
        const wchar_t * ext;
    };
    static const Case s_cases[] = {
        { L"\\\\srv\\share\\dir\\f.tar.gz", L"\\\\srv\\share", L"\\dir\\", L"f.tar", L".gz" },
        { L"c:\\a\\b.txt", L"c:", L"\\a\\", L"b", L".txt" },
        { L"c:/a/b/", L"c:", L"/a/b/", L"", L"" },
        { L"b.txt", L"", L"", L"b", L".txt" },
        { L"dir.x\\name", L"", L"dir.x\\", L"name", L"" },
        { L"c:", L"c:", L"", L"", L"" },
        { L".profile", L"", L"", L"", L".profile" },
        { L"", L"", L"", L"", L"" },
    };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(TestNarrow(c.path));
        wchar_t drive[OS_PATH_CHARS], dir[OS_PATH_CHARS], fname[OS_PATH_CHARS], ext[OS_PATH_CHARS];
        PathSplit(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, c.drive);
        EXPECT_STREQ(dir, c.dir);
        EXPECT_STREQ(fname, c.fname);
        EXPECT_STREQ(ext, c.ext);
        // Every output is optional.
        PathSplit(c.path, nullptr, nullptr, fname, nullptr);
        EXPECT_STREQ(fname, c.fname);
    }
}

TEST(OsPath, SplitCutsLongNamesAt255) {
    std::wstring longName(300, L'n');
    wchar_t fname[OS_PATH_CHARS], ext[OS_PATH_CHARS];
    PathSplit(longName.c_str(), nullptr, nullptr, fname, ext);
    EXPECT_EQ(StrLen(fname), 255u);
    std::wstring longExt = L"a." + std::wstring(280, L'e');
    PathSplit(longExt.c_str(), nullptr, nullptr, fname, ext);
    EXPECT_STREQ(fname, L"a");
    EXPECT_EQ(StrLen(ext), 255u);
}

TEST(OsPath, FindsFileNameAndExtension) {
    struct Case {
        const wchar_t * path;
        unsigned name; // offset of the file name
        unsigned ext; // offset of the extension
    };
    static const Case s_cases[] = {
        { L"c:\\a\\b.txt", 5, 6 },
        { L"c:b.txt", 2, 3 },
        { L"a/b/c", 4, 5 },
        { L"\\\\srv\\share", 11, 11 },
        { L"\\\\srv\\share\\f.x", 12, 13 },
        { L"\\\\s.v\\sh.re", 11, 11 },
        { L"dir.x\\name", 6, 10 },
        { L"a.b.c", 0, 3 },
        { L"", 0, 0 },
    };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(TestNarrow(c.path));
        EXPECT_EQ(PathFindFileName(c.path) - c.path, (int)c.name);
        EXPECT_EQ(PathFindExtension(c.path) - c.path, (int)c.ext);
    }
}

TEST(OsPath, IsRelative) {
    struct Case {
        const wchar_t * path;
        bool relative;
    };
    static const Case s_cases[] = {
        { L"", true },
        { L"a\\b", true },
        { L"..\\a", true },
        { L"\\a", false },
        { L"/a", false },
        { L"c:", false },
        { L"c:\\a", false },
        { L"\\\\srv\\share", false },
    };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(TestNarrow(c.path));
        EXPECT_EQ(PathIsRelative(c.path), c.relative);
    }
}

TEST(OsPath, MakeRelative) {
    struct Case {
        unsigned fromFlags;
        const wchar_t * from;
        unsigned toFlags;
        const wchar_t * to;
        const wchar_t * expect; // null: no common prefix
    };
    static const Case s_cases[] = {
        { 0, L"C:\\a\\b\\f", 0, L"C:\\a\\c\\x", L"..\\c\\x" },
        { 0, L"C:\\a\\f", 0, L"C:\\a\\c\\x", L".\\c\\x" },
        { 0, L"C:\\a\\f", 0, L"D:\\a\\c\\x", nullptr },
        { 0, L"c:\\A\\b\\f", 0, L"C:\\a\\B\\x", L".\\x" },
        { PATH_REL_FLAG_DIR, L"C:\\a\\b", 0, L"C:\\a\\c\\x", L"..\\c\\x" },
        { PATH_REL_FLAG_DIR, L"C:\\a\\b\\c", 0, L"C:\\a\\x", L"..\\..\\x" },
        { PATH_REL_FLAG_DIR, L"C:\\a", PATH_REL_FLAG_DIR, L"C:\\a", L"." },
        // A component that only begins the same is not common.
        { 0, L"C:\\ab\\f", 0, L"C:\\abc\\x", L"..\\abc\\x" },
        // Only the drive root in common.
        { 0, L"C:\\x\\f", 0, L"C:\\y\\g", L"..\\y\\g" },
        // A file name equal to a folder of "from" is not a folder of "to".
        { PATH_REL_FLAG_DIR, L"C:\\a\\b", 0, L"C:\\a\\b", L"..\\b" },
        { 0, L"a\\b\\f", 0, L"b\\c", nullptr },
    };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(TestNarrow(c.from) + " -> " + TestNarrow(c.to));
        wchar_t dst[OS_PATH_CHARS] = L"junk";
        bool ok = PathMakeRelative(dst, c.fromFlags, c.from, c.toFlags, c.to, OS_PATH_CHARS);
        EXPECT_EQ(ok, c.expect != nullptr);
        if (c.expect) {
            EXPECT_STREQ(dst, c.expect);
        }
    }
}

TEST(OsPath, MakeRelativeCutsAtCapacity) {
    wchar_t dst[6];
    ASSERT_TRUE(PathMakeRelative(dst, 0, L"C:\\a\\b\\f", 0, L"C:\\a\\c\\x", 6));
    EXPECT_STREQ(dst, L"..\\c\\");
}

//============================================================================
// Resolution and the program's folders
//============================================================================

TEST(OsPath, FromStringResolvesAndMayAlias) {
    wchar_t path[OS_PATH_CHARS] = L"C:\\a\\b\\..\\c/./d.txt";
    ASSERT_TRUE(PathFromString(path, path, OS_PATH_CHARS));
    EXPECT_STREQ(path, L"C:\\a\\c\\d.txt");

    wchar_t small[8] = L"x";
    EXPECT_FALSE(PathFromString(small, L"C:\\a\\b\\c\\d", 8));
    EXPECT_STREQ(small, L"");
    EXPECT_FALSE(PathFromString(path, L"", OS_PATH_CHARS));
    EXPECT_STREQ(path, L"");
}

TEST(OsPath, FromCurrentDirResolvesAgainstBaseAndRestores) {
    wchar_t before[OS_PATH_CHARS];
    GetCurrentDirectoryW(OS_PATH_CHARS, before);
    wchar_t temp[OS_PATH_CHARS];
    PathGetTempDir(temp, OS_PATH_CHARS);

    wchar_t dst[OS_PATH_CHARS];
    ASSERT_TRUE(PathFromCurrentDir(dst, L"sub\\..\\f.txt", OS_PATH_CHARS, temp));
    std::wstring expect = std::wstring(temp) + L"f.txt";
    EXPECT_EQ(StrCmpI(dst, expect.c_str()), 0) << TestNarrow(dst);

    wchar_t after[OS_PATH_CHARS];
    GetCurrentDirectoryW(OS_PATH_CHARS, after);
    EXPECT_STREQ(after, before);

    // A base folder that cannot be made current gives the empty text.
    EXPECT_FALSE(PathFromCurrentDir(dst, L"f.txt", OS_PATH_CHARS, L"C:\\no such folder\\x"));
    EXPECT_STREQ(dst, L"");
    GetCurrentDirectoryW(OS_PATH_CHARS, after);
    EXPECT_STREQ(after, before);
}

TEST(OsPath, ProgramPathAndFolder) {
    wchar_t path[OS_PATH_CHARS];
    PathGetProgramPath(path, OS_PATH_CHARS);
    EXPECT_FALSE(PathIsRelative(path));
    EXPECT_EQ(StrCmpI(PathFindExtension(path), L".exe"), 0) << TestNarrow(path);

    wchar_t before[OS_PATH_CHARS];
    GetCurrentDirectoryW(OS_PATH_CHARS, before);
    SetCurrentDirectoryW(L"C:\\");
    OsSetCurrentDirToProgram();
    wchar_t current[OS_PATH_CHARS];
    GetCurrentDirectoryW(OS_PATH_CHARS, current);
    SetCurrentDirectoryW(before);
    *PathFindFileName(path) = 0;
    unsigned len = StrLen(path);
    if (len > 3)
        path[len - 1] = 0;
    EXPECT_EQ(StrCmpI(current, path), 0) << TestNarrow(current);
}

TEST(OsPath, TempAndPersonalFolders) {
    wchar_t temp[OS_PATH_CHARS];
    PathGetTempDir(temp, OS_PATH_CHARS);
    EXPECT_TRUE(PathIsSlash(temp[StrLen(temp) - 1]));
    EXPECT_NE(GetFileAttributesW(temp), INVALID_FILE_ATTRIBUTES);

    wchar_t small[4];
    PathGetTempDir(small, 4);
    EXPECT_STREQ(small, L"C:\\");

    wchar_t personal[OS_PATH_CHARS];
    unsigned len = PathGetPersonalFolder(personal, OS_PATH_CHARS);
    EXPECT_EQ(len, StrLen(personal));
    EXPECT_GT(len, 0u);
    DWORD attributes = GetFileAttributesW(personal);
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
}
