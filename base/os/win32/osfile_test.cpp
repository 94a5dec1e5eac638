#include "base/os/win32/osfile.h"

#include "base/os/win32/ospath.h"
#include "base/os/win32/ostestfiles.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A fresh folder in the temporary folder, removed with its contents.
class OsFileTest : public testing::Test {
protected:
    void SetUp () override { m_dir = TestMakeScratchDir(L"zq-osfile"); }
    void TearDown () override { TestRemoveTree(m_dir); }

    std::wstring Path (const wchar_t rel[]) const { return m_dir + L"\\" + rel; }

    void MakeFile (const wchar_t rel[], unsigned bytes = 0, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
        ASSERT_TRUE(TestWriteFile(Path(rel), std::string(bytes, 'z'), attributes)) << TestNarrow(Path(rel));
    }

    bool IsFolder (const wchar_t rel[]) const {
        DWORD attributes = GetFileAttributesW(Path(rel).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    std::wstring m_dir;
};

} // namespace

//============================================================================
// Creating and removing folders
//============================================================================

TEST_F(OsFileTest, CreateDirectoryMakesIntermediatesOnlyWithSkipRoot) {
    std::wstring deep = Path(L"x\\y\\z");
    EXPECT_EQ(PathCreateDirectory(deep.c_str(), 0), PATH_CREATE_FAILED);
    EXPECT_FALSE(IsFolder(L"x"));
    EXPECT_EQ(PathCreateDirectory(deep.c_str(), PATH_CREATE_FLAG_SYSTEM_ERRORS), (unsigned)ERROR_PATH_NOT_FOUND);

    EXPECT_EQ(PathCreateDirectory(deep.c_str(), PATH_CREATE_FLAG_SKIP_ROOT), PATH_CREATE_OK);
    EXPECT_TRUE(IsFolder(L"x\\y\\z"));

    // A trailing separator and forward slashes name the same folder.
    std::wstring slashed = m_dir + L"/p/q/";
    EXPECT_EQ(PathCreateDirectory(slashed.c_str(), PATH_CREATE_FLAG_SKIP_ROOT | PATH_CREATE_FLAG_EXIST_ERROR), PATH_CREATE_OK);
    EXPECT_TRUE(IsFolder(L"p\\q"));
}

TEST_F(OsFileTest, CreateDirectoryReportsWhatExists) {
    MakeFile(L"file");
    ASSERT_TRUE(CreateDirectoryW(Path(L"dir").c_str(), nullptr));
    struct Case {
        const wchar_t * rel;
        unsigned flags;
        unsigned expect;
    };
    const Case cases[] = {
        { L"dir", 0, PATH_CREATE_OK },
        { L"dir", PATH_CREATE_FLAG_EXIST_ERROR, PATH_CREATE_EXISTS },
        { L"dir", PATH_CREATE_FLAG_SYSTEM_ERRORS, 0 },
        { L"dir", PATH_CREATE_FLAG_SYSTEM_ERRORS | PATH_CREATE_FLAG_EXIST_ERROR, ERROR_ALREADY_EXISTS },
        { L"dir", PATH_CREATE_FLAG_SKIP_ROOT, PATH_CREATE_OK },
        { L"file", 0, PATH_CREATE_NOT_A_FOLDER },
        { L"file", PATH_CREATE_FLAG_SKIP_ROOT, PATH_CREATE_NOT_A_FOLDER },
        { L"file", PATH_CREATE_FLAG_SYSTEM_ERRORS, ERROR_ALREADY_EXISTS },
        // With the file name stripped, the folder that holds it is meant.
        { L"dir\\name.txt", PATH_CREATE_FLAG_STRIP_FILENAME | PATH_CREATE_FLAG_EXIST_ERROR, PATH_CREATE_EXISTS },
        { L"new\\name.txt", PATH_CREATE_FLAG_STRIP_FILENAME, PATH_CREATE_OK },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(TestNarrow(c.rel) + " flags " + std::to_string(c.flags));
        EXPECT_EQ(PathCreateDirectory(Path(c.rel).c_str(), c.flags), c.expect);
    }
    EXPECT_TRUE(IsFolder(L"new"));
    EXPECT_FALSE(IsFolder(L"new\\name.txt"));
}

TEST_F(OsFileTest, DeleteDirectoryRemovesEmptiedParents) {
    ASSERT_EQ(PathCreateDirectory(Path(L"a\\b\\c").c_str(), PATH_CREATE_FLAG_SKIP_ROOT), 0u);
    ASSERT_EQ(PathCreateDirectory(Path(L"a\\keep").c_str(), 0), 0u);

    PathDeleteDirectory(Path(L"a\\b\\c\\file.txt").c_str(), PATH_DELETE_FLAG_STRIP_FILENAME | PATH_DELETE_FLAG_PARENTS);
    EXPECT_FALSE(IsFolder(L"a\\b"));
    // The walk stops at the first parent that is not empty.
    EXPECT_TRUE(IsFolder(L"a\\keep"));

    // Without the parents flag only the folder itself goes.
    PathDeleteDirectory(Path(L"a\\keep").c_str(), 0);
    EXPECT_FALSE(IsFolder(L"a\\keep"));
    EXPECT_TRUE(IsFolder(L"a"));

    // A file is never removed.
    MakeFile(L"a\\f");
    PathDeleteDirectory(Path(L"a\\f").c_str(), PATH_DELETE_FLAG_PARENTS);
    EXPECT_TRUE(OsFileExists(Path(L"a\\f").c_str()));
}

//============================================================================
// Listing files
//============================================================================

TEST_F(OsFileTest, FindFilesFiltersByKind) {
    MakeFile(L"plain.txt", 5);
    MakeFile(L"hidden.txt", 0, FILE_ATTRIBUTE_HIDDEN);
    MakeFile(L"system.txt", 0, FILE_ATTRIBUTE_SYSTEM);
    ASSERT_TRUE(CreateDirectoryW(Path(L"sub").c_str(), nullptr));
    MakeFile(L"sub\\inner.txt", 3);
    ASSERT_TRUE(CreateDirectoryW(Path(L"hiddensub").c_str(), nullptr));
    SetFileAttributesW(Path(L"hiddensub").c_str(), FILE_ATTRIBUTE_HIDDEN);
    MakeFile(L"hiddensub\\deep.txt");

    struct Case {
        const wchar_t * pattern;
        unsigned flags;
        std::vector<std::pair<std::wstring, unsigned>> expect; // name, kind
    };
    const Case cases[] = {
        { L"*", PATH_FIND_FILES, { { L"plain.txt", 1 } } },
        { L"*", PATH_FIND_FILES | PATH_FIND_HIDDEN, { { L"hidden.txt", 5 }, { L"plain.txt", 1 } } },
        { L"*.txt", PATH_FIND_FILES | PATH_FIND_SYSTEM, { { L"plain.txt", 1 }, { L"system.txt", 9 } } },
        { L"*", PATH_FIND_FOLDERS, { { L"sub", 2 } } },
        { L"*", PATH_FIND_FOLDERS | PATH_FIND_HIDDEN, { { L"hiddensub", 6 }, { L"sub", 2 } } },
        { L"*.txt", PATH_FIND_FILES | PATH_FIND_RECURSE, { { L"plain.txt", 1 }, { L"sub\\inner.txt", 1 } } },
        { L"**.txt", PATH_FIND_FILES | PATH_FIND_HIDDEN, { { L"hidden.txt", 5 }, { L"hiddensub\\deep.txt", 1 }, { L"plain.txt", 1 }, { L"sub\\inner.txt", 1 } } },
        { L"nothing*", PATH_FIND_FILES, {} },
        { L"missing\\*", PATH_FIND_FILES, {} },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(TestNarrow(c.pattern) + " flags " + std::to_string(c.flags));
        TArray<PathFoundFile> files;
        PathFindFiles(&files, Path(c.pattern).c_str(), c.flags);
        EXPECT_GE(files.m_growth, 64u);
        std::vector<std::pair<std::wstring, unsigned>> got;
        for (const PathFoundFile & f : files) {
            std::wstring path = f.path;
            EXPECT_EQ(path.compare(0, m_dir.size() + 1, m_dir + L"\\"), 0) << TestNarrow(path);
            got.emplace_back(path.substr(m_dir.size() + 1), f.flags);
        }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expect);
    }
}

TEST_F(OsFileTest, FindFilesRecordsSizeAndTime) {
    MakeFile(L"five", 5);
    TArray<PathFoundFile> files;
    PathFindFiles(&files, Path(L"five").c_str(), PATH_FIND_FILES);
    ASSERT_EQ(files.Count(), 1u);
    EXPECT_EQ(files[0].size, 5u);
    WIN32_FILE_ATTRIBUTE_DATA info;
    ASSERT_TRUE(GetFileAttributesExW(Path(L"five").c_str(), GetFileExInfoStandard, &info));
    uint64_t time = ((uint64_t)info.ftLastWriteTime.dwHighDateTime << 32) | info.ftLastWriteTime.dwLowDateTime;
    EXPECT_EQ(files[0].lastWriteTime, time);
}

TEST_F(OsFileTest, FindFilesLogsSearchesThatCannotStart) {
    LogQueue * reader = LogQueueCreate(0);
    TArray<PathFoundFile> files;
    std::wstring bad = Path(L"a<b\\*");
    PathFindFiles(&files, bad.c_str(), PATH_FIND_FILES);
    DWORD error = GetLastError();
    // A missing folder is no failure.
    PathFindFiles(&files, Path(L"missing\\*").c_str(), PATH_FIND_FILES);

    std::vector<std::wstring> lines;
    int severity;
    while (const wchar_t * text = LogQueueNext(reader, &severity)) {
        lines.push_back(text);
        EXPECT_EQ(severity, 2);
    }
    LogQueueDestroy(reader);
    EXPECT_EQ(files.Count(), 0u);
    ASSERT_EQ(lines.size(), 1u);
    wchar_t expect[512];
    StrPrintf(expect, 512, L"PathFindFiles(%s) failed %#x", bad.c_str(), (unsigned)error);
    EXPECT_EQ(lines[0], expect);
    EXPECT_NE(error, (DWORD)ERROR_SUCCESS);
}

//============================================================================
// File queries
//============================================================================

TEST_F(OsFileTest, ExistsAndDeleteChecked) {
    MakeFile(L"f");
    EXPECT_TRUE(OsFileExists(Path(L"f").c_str()));
    EXPECT_FALSE(OsFileExists(m_dir.c_str()));
    EXPECT_FALSE(OsFileExists(Path(L"missing").c_str()));
    EXPECT_TRUE(OsFileDeleteChecked(Path(L"f").c_str()));
    EXPECT_FALSE(OsFileExists(Path(L"f").c_str()));
    EXPECT_FALSE(OsFileDeleteChecked(Path(L"f").c_str()));
}

TEST_F(OsFileTest, DiskFreeSpaceWithOrWithoutSeparator) {
    uint64_t plain = OsGetDiskFreeSpace(m_dir.c_str());
    uint64_t slashed = OsGetDiskFreeSpace((m_dir + L"\\").c_str());
    EXPECT_GT(plain, 0u);
    EXPECT_GT(slashed, 0u);
    EXPECT_EQ(OsGetDiskFreeSpace(Path(L"missing").c_str()), 0u);
}
