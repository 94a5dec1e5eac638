#include "base/rtl/path.h"

#include "base/os/win32/osfile.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/str.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <windows.h>

struct CombineCase {
    const wchar_t * dir;
    const wchar_t * fname;
    const wchar_t * expected;
};
static const CombineCase s_combineCases[] = {
    { L"C:\\data", L"file.txt", L"C:\\data\\file.txt" },
    { L"C:\\data\\", L"\\file.txt", L"C:\\data\\file.txt" },
    { L"C:\\data/", L"sub/file.txt", L"C:\\data\\sub\\file.txt" },
    { L"", L"file.txt", L"file.txt" },
    { L"rel", L"", L"rel\\" },
};

TEST(Path, CombineJoinsWithOneBackslash) {
    for (const CombineCase & c : s_combineCases) {
        SCOPED_TRACE(testing::Message() << c.dir << " + " << c.fname);
        wchar_t dst[OS_PATH_CHARS];
        PathCombine(dst, c.dir, c.fname, OS_PATH_CHARS);
        EXPECT_STREQ(dst, c.expected);

        // The destination may be either input.
        wchar_t dir[OS_PATH_CHARS];
        StrCopy(dir, c.dir, OS_PATH_CHARS);
        PathCombine(dir, dir, c.fname, OS_PATH_CHARS);
        EXPECT_STREQ(dir, c.expected);
        wchar_t fname[OS_PATH_CHARS];
        StrCopy(fname, c.fname, OS_PATH_CHARS);
        PathCombine(fname, c.dir, fname, OS_PATH_CHARS);
        EXPECT_STREQ(fname, c.expected);
    }
}

struct PartsCase {
    const wchar_t * path;
    const wchar_t * dir;
    const wchar_t * fileName;
    const wchar_t * noExt;
};
static const PartsCase s_partsCases[] = {
    { L"C:\\x\\y.dat", L"C:\\x\\", L"y.dat", L"C:\\x\\y" },
    { L"y.dat", L"", L"y.dat", L"y" },
    { L"C:\\x\\", L"C:\\x\\", L"", L"C:\\x\\" },
    { L"a/b/c.tar.gz", L"a\\b\\", L"c.tar.gz", L"a\\b\\c.tar" },
    { L"\\\\srv\\share\\f.txt", L"\\\\srv\\share\\", L"f.txt", L"\\\\srv\\share\\f" },
    { L"noext", L"", L"noext", L"noext" },
};

TEST(Path, DirFileNameAndStem) {
    for (const PartsCase & c : s_partsCases) {
        SCOPED_TRACE(c.path);
        wchar_t dst[OS_PATH_CHARS];
        PathGetDir(dst, c.path, OS_PATH_CHARS);
        EXPECT_STREQ(dst, c.dir);
        PathGetFileName(dst, c.path, OS_PATH_CHARS);
        EXPECT_STREQ(dst, c.fileName);
        PathRemoveExtension(dst, c.path, OS_PATH_CHARS);
        EXPECT_STREQ(dst, c.noExt);
        // In place.
        StrCopy(dst, c.path, OS_PATH_CHARS);
        PathRemoveExtension(dst, dst, OS_PATH_CHARS);
        EXPECT_STREQ(dst, c.noExt);
    }
}

struct ExtCase {
    const wchar_t * path;
    const wchar_t * ext;
    const wchar_t * set;
    const wchar_t * setDefault;
};
static const ExtCase s_extCases[] = {
    { L"a.cfg", L".ini", L"a.ini", L"a.cfg" },
    { L"a", L".ini", L"a.ini", L"a.ini" },
    { L"a", L"ini", L"a.ini", L"a.ini" },
    { L"C:\\d.x\\a.b.c", L"txt", L"C:\\d.x\\a.b.txt", L"C:\\d.x\\a.b.c" },
    { L"C:\\d.x\\a", L"txt", L"C:\\d.x\\a.txt", L"C:\\d.x\\a.txt" },
};

TEST(Path, SetAndDefaultExtension) {
    for (const ExtCase & c : s_extCases) {
        SCOPED_TRACE(testing::Message() << c.path << " " << c.ext);
        wchar_t dst[OS_PATH_CHARS];
        PathSetExtension(dst, c.path, c.ext, OS_PATH_CHARS);
        EXPECT_STREQ(dst, c.set);
        PathSetDefaultExtension(dst, c.path, c.ext, OS_PATH_CHARS);
        EXPECT_STREQ(dst, c.setDefault);
        StrCopy(dst, c.path, OS_PATH_CHARS);
        PathSetExtension(dst, dst, c.ext, OS_PATH_CHARS);
        EXPECT_STREQ(dst, c.set);
    }
}

TEST(Path, ResultsAreCutToCapacity) {
    wchar_t dst[8];
    wmemset(dst, L'#', 8);
    PathCombine(dst, L"C:\\data", L"file.txt", 8);
    EXPECT_STREQ(dst, L"C:\\data");
    PathGetDir(dst, L"C:\\longfolder\\f", 5);
    EXPECT_STREQ(dst, L"C:\\l");
    PathGetFileName(dst, L"C:\\x\\abcdefghij", 4);
    EXPECT_STREQ(dst, L"abc");
    PathRemoveExtension(dst, L"abcdefghij.x", 8);
    EXPECT_STREQ(dst, L"abcdefg");
    PathSetExtension(dst, L"abc", L"longext", 8);
    EXPECT_STREQ(dst, L"abc.lon");
    PathSetDefaultExtension(dst, L"abc", L"longext", 1);
    EXPECT_STREQ(dst, L"");
}

TEST(Path, ChecksArguments) {
    wchar_t dst[8];
    EXPECT_EQ(AssertionOf([&] { PathGetDir(dst, L"a", 0); }), "dstChars");
    EXPECT_EQ(AssertionOf([&] { PathGetFileName(nullptr, L"a", 8); }), "dst");
    EXPECT_EQ(AssertionOf([&] { PathRemoveExtension(dst, nullptr, 8); }), "src");
    EXPECT_EQ(AssertionOf([&] { PathSetExtension(dst, L"a", dst, 8); }), "dst != ext");
    EXPECT_EQ(AssertionOf([&] { PathSetDefaultExtension(dst, L"a", dst, 8); }), "dst != ext");
}

TEST(Path, ProgramDirHoldsTheTestProgram) {
    wchar_t dir[OS_PATH_CHARS];
    PathGetProgramDir(dir, OS_PATH_CHARS);
    ASSERT_GT(StrLen(dir), 0u);
    EXPECT_EQ(dir[StrLen(dir) - 1], L'\\');
    wchar_t exe[OS_PATH_CHARS];
    PathCombine(exe, dir, L"rtl_test.exe", OS_PATH_CHARS);
    EXPECT_NE(GetFileAttributesW(exe), INVALID_FILE_ATTRIBUTES) << exe;
}

TEST(Path, SetFileAttributes) {
    wchar_t temp[OS_PATH_CHARS];
    ASSERT_NE(GetTempPathW(OS_PATH_CHARS, temp), 0u);
    wchar_t file[OS_PATH_CHARS];
    PathCombine(file, temp, L"zq_path_attr.tmp", OS_PATH_CHARS);
    HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(OsSetFileAttributes(file, FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributesW(file) & FILE_ATTRIBUTE_HIDDEN, (DWORD)FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(OsSetFileAttributes(file, FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(file) & FILE_ATTRIBUTE_HIDDEN, 0u);
    DeleteFileW(file);
    EXPECT_FALSE(OsSetFileAttributes(file, FILE_ATTRIBUTE_NORMAL));
}

TEST(Path, Identity) {
    EXPECT_STREQ(AppGetShortName(), L"Zq");
    EXPECT_STREQ(AppGetName(), L"Vantreth");
    EXPECT_STREQ(AppGetClientTag(), L"zq1");
    EXPECT_EQ(AppGetProgramId(), 1u);
    EXPECT_EQ(AppGetBuildId(), 37063u);
}
