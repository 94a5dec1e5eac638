/*
 * Gives the whole test program one scratch archive and handles files in it by id. The environment
 * opens the archive and makes it the default before the first test. The helpers then reach it with
 * an id alone or a null archive, so they depend on SetUp having run.
 */
#include "zq/composite/test/cpstestdata.h"

#include "base/os/win32/ostestfiles.h"

#include <gtest/gtest.h>

namespace cpstest {

namespace {

// One archive for the whole program, made the default before any test.
class ArchiveEnvironment : public testing::Environment {
public:
    void SetUp () override {
        m_dir = TestMakeScratchDir(L"zq-composite");
        int error = 0;
        m_archive = ArchiveOpen((m_dir + L"\\data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        ArchiveSetDefault(m_archive);
    }
    void TearDown () override {
        // Closed before the folder is removed, since Windows normally refuses to delete an open
        // file.
        HandleClose(m_archive);
        TestRemoveTree(m_dir);
    }

private:
    std::wstring m_dir;
    HArchive m_archive = nullptr;
};
testing::Environment * const s_archive = testing::AddGlobalTestEnvironment(new ArchiveEnvironment);

} // namespace

bool WriteArchiveFile (FileId fileId, const std::vector<uint8_t> & data) {
    int error = 0;
    HFile file = FileOpenById(fileId, FILE_OPEN_WRITE, &error);
    if (!file)
        return false;
    bool ok = FileWrite(file, data.data(), (unsigned)data.size());
    // FileClose stands first so that a failed write still closes the file.
    return FileClose(file) && ok;
}

bool ArchiveFileExists (FileId fileId) {
    return ArchiveHasFile(nullptr, fileId, 0) != 0;
}

void DeleteArchiveFile (FileId fileId) {
    ArchiveDeleteFile(nullptr, fileId);
    ArchiveSetSyncFlag(nullptr, 1);
}

unsigned CountLines (const std::vector<std::wstring> & lines, const wchar_t text[]) {
    unsigned n = 0;
    for (const std::wstring & line : lines)
        n += line.find(text) != std::wstring::npos;
    return n;
}

} // namespace cpstest
