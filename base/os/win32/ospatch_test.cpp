#include "base/os/win32/ospatch.h"

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/ostestfiles.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// A copy of this test program started with ZQ_PATCH_CHILD set plays a part
// of the patch cycle from here, before any test runs, and ends itself:
//   hold   stays alive until it is ended (a running program)
//   args   writes its command line to ZQ_PATCH_DIR\args.txt
//   cycle  the program's start: OsPatchCheck, then the first run applies
//          ZQ_PATCH_DIR\image.bin and the run after it reports done.txt
const char CHILD_VAR[] = "ZQ_PATCH_CHILD";
const char DIR_VAR[] = "ZQ_PATCH_DIR";
const char IMAGE_MARK[] = "ZQ-NEW-IMAGE";

std::wstring EnvW (const wchar_t name[]) {
    wchar_t value[MAX_PATH];
    DWORD chars = GetEnvironmentVariableW(name, value, MAX_PATH);
    return chars && chars < MAX_PATH ? value : L"";
}

// Writes a result file whole under a scratch name first, so that a reader
// that sees the file sees all of it.
void PublishFile (const std::wstring & path, const std::string & data) {
    TestWriteFile(path + L".part", data);
    MoveFileW((path + L".part").c_str(), path.c_str());
}

bool Exists (const std::wstring & path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring OwnPath () {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

[[noreturn]] void EndChild (unsigned code) {
    TerminateProcess(GetCurrentProcess(), code);
    ExitProcess(code);
}

void RunChild () {
    std::wstring mode = EnvW(L"ZQ_PATCH_CHILD");
    if (mode.empty())
        return;
    std::wstring dir = EnvW(L"ZQ_PATCH_DIR");
    if (mode == L"hold") {
        Sleep(60000);
        EndChild(0);
    }
    if (mode == L"args") {
        const wchar_t * line = OsGetCommandLine();
        std::wstring text(line ? line : L"");
        PublishFile(dir + L"\\args.txt", std::string((const char *)text.data(), text.size() * sizeof(wchar_t)));
        EndChild(0);
    }
    if (mode == L"cycle") {
        if (!OsPatchCheck())
            EndChild(0);
        std::wstring own = OwnPath();
        if (!Exists(dir + L"\\applied")) {
            TestWriteFile(dir + L"\\applied", "");
            std::string image = TestReadFile(dir + L"\\image.bin");
            OsPatchApply(image.data(), (unsigned)image.size(), nullptr, false);
            EndChild(0);
        }
        std::string self = TestReadFile(own);
        bool isNew = self.size() > sizeof(IMAGE_MARK) && self.compare(self.size() - (sizeof(IMAGE_MARK) - 1), std::string::npos, IMAGE_MARK) == 0;
        std::string ownNarrow(own.begin(), own.end());
        PublishFile(dir + L"\\done.txt", (isNew ? "new " : "old ") + ownNarrow);
        EndChild(0);
    }
    EndChild(2);
}

struct ChildInit {
    ChildInit() { RunChild(); }
} s_childInit;

class OsPatchTest : public testing::Test {
protected:
    void SetUp () override { m_dir = TestMakeScratchDir(L"zq-patch"); }
    void TearDown () override {
        for (HANDLE process : m_children) {
            TerminateProcess(process, 0);
            WaitForSingleObject(process, 10000);
            CloseHandle(process);
        }
        TestRemoveTree(m_dir);
    }

    std::wstring Path (const wchar_t name[]) const { return m_dir + L"\\" + name; }

    // A copy of this program under the given name in the test folder.
    std::wstring CopyProgram (const wchar_t name[]) {
        std::wstring path = Path(name);
        EXPECT_TRUE(CopyFileW(OwnPath().c_str(), path.c_str(), FALSE));
        return path;
    }

    // Starts a program with the child mode set in its environment.
    void StartChild (const std::wstring & program, const char mode[]) {
        SetEnvironmentVariableA(CHILD_VAR, mode);
        SetEnvironmentVariableW(L"ZQ_PATCH_DIR", m_dir.c_str());
        std::wstring command = L"\"" + program + L"\"";
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
        SetEnvironmentVariableA(CHILD_VAR, nullptr);
        SetEnvironmentVariableA(DIR_VAR, nullptr);
        ASSERT_TRUE(started) << GetLastError();
        CloseHandle(process.hThread);
        m_children.push_back(process.hProcess);
    }

    // Waits for a child's result file; false when none came in 60 s.
    bool WaitForFile (const std::wstring & path) {
        for (unsigned i = 0; i < 1200; ++i) {
            if (Exists(path))
                return true;
            if (Exists(Path(L"Halvorik.log")))
                return false;
            Sleep(50);
        }
        return false;
    }

    std::wstring m_dir;
    std::vector<HANDLE> m_children;
};

} // namespace

//============================================================================
// Replacing a file
//============================================================================

TEST_F(OsPatchTest, PatchReplacesContentAndClearsReadOnly) {
    std::wstring path = Path(L"target.bin");
    ASSERT_TRUE(TestWriteFile(path, "old content that is longer"));
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);

    std::string data(200000, 'n');
    data[70000] = 'x';
    EXPECT_TRUE(OsPatch(path.c_str(), data.data(), (unsigned)data.size(), 0));
    EXPECT_EQ(TestReadFile(path), data);
    EXPECT_FALSE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(Exists(path + L".new"));

    // A missing file is created; no data makes it empty.
    std::wstring fresh = Path(L"fresh.bin");
    EXPECT_TRUE(OsPatch(fresh.c_str(), nullptr, 0, 0));
    EXPECT_EQ(TestReadFile(fresh), "");
}

TEST_F(OsPatchTest, FailedPatchLeavesTheOldFile) {
    std::wstring path = Path(L"keep.bin");
    ASSERT_TRUE(TestWriteFile(path, "old"));

    // The scratch file cannot be written: a folder holds its name.
    ASSERT_TRUE(CreateDirectoryW((path + L".new").c_str(), nullptr));
    EXPECT_FALSE(OsPatch(path.c_str(), "new", 3, 0));
    EXPECT_EQ(TestReadFile(path), "old");
    RemoveDirectoryW((path + L".new").c_str());

    // The file is held open without sharing: it can be neither replaced nor
    // moved aside.
    HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(OsPatch(path.c_str(), "new", 3, 0));
    CloseHandle(holder);
    EXPECT_EQ(TestReadFile(path), "old");
    EXPECT_FALSE(Exists(path + L".new"));
    EXPECT_FALSE(Exists(Path(L"keep.000")));
}

TEST_F(OsPatchTest, PatchReplacesARunningProgram) {
    std::wstring program = CopyProgram(L"Zq.exe");
    StartChild(program, "hold");
    std::string old = TestReadFile(program);

    EXPECT_TRUE(OsPatch(program.c_str(), "replacement", 11, 2000));
    EXPECT_EQ(TestReadFile(program), "replacement");
    // Where the system refuses to replace it, the old image is moved aside.
    if (Exists(Path(L"Zq.000"))) {
        EXPECT_EQ(TestReadFile(Path(L"Zq.000")), old);
    }
}

//============================================================================
// Starting programs
//============================================================================

TEST_F(OsPatchTest, RunProgramForwardsTheArguments) {
    std::wstring program = CopyProgram(L"Run.exe");
    SetEnvironmentVariableA(CHILD_VAR, "args");
    SetEnvironmentVariableW(L"ZQ_PATCH_DIR", m_dir.c_str());
    bool started = OsRunProgram(program.c_str(), true);
    SetEnvironmentVariableA(CHILD_VAR, nullptr);
    SetEnvironmentVariableA(DIR_VAR, nullptr);
    ASSERT_TRUE(started);
    ASSERT_TRUE(WaitForFile(Path(L"args.txt")));
    std::string bytes = TestReadFile(Path(L"args.txt"));
    std::wstring line((const wchar_t *)bytes.data(), bytes.size() / sizeof(wchar_t));

    // This process's arguments start at the first space after its name.
    std::wstring own = OsGetCommandLine();
    size_t nameEnd = own[0] == L'"' ? own.find(L'"', 1) + 1 : 0;
    size_t space = own.find(L' ', nameEnd);
    std::wstring args = space == std::wstring::npos ? L"" : own.substr(space);
    EXPECT_TRUE(line == L"\"" + program + L"\"" + args + L" -image") << std::string(line.begin(), line.end());
}

TEST_F(OsPatchTest, FailedRunLogsTheProgramOnly) {
    LogQueue * reader = LogQueueCreate(0);
    std::wstring missing = Path(L"missing.exe");
    EXPECT_FALSE(OsRunProgram(missing.c_str(), true));

    std::vector<std::wstring> lines;
    int severity;
    while (const wchar_t * text = LogQueueNext(reader, &severity))
        lines.push_back(text);
    LogQueueDestroy(reader);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"CreateProcess(" + missing + L") failed [2]");
    EXPECT_EQ(lines[1].rfind(L"WinExec(" + missing + L") failed [", 0), 0u) << std::string(lines[1].begin(), lines[1].end());
}

//============================================================================
// The whole cycle
//============================================================================

TEST_F(OsPatchTest, CycleInstallsTheNewImageAndCleansUp) {
    std::wstring program = CopyProgram(L"Zq.exe");
    std::string image = TestReadFile(program) + IMAGE_MARK;
    ASSERT_TRUE(TestWriteFile(Path(L"image.bin"), image));
    // Leftovers of an earlier patch.
    ASSERT_TRUE(TestWriteFile(Path(L"Zq.001"), "stale"));

    StartChild(program, "cycle");
    ASSERT_TRUE(WaitForFile(Path(L"done.txt"))) << "the cycle did not finish";

    EXPECT_EQ(TestReadFile(Path(L"done.txt")), "new " + std::string(program.begin(), program.end()));
    EXPECT_TRUE(TestReadFile(program) == image);
    // The new program rewrote the copy as empty and removed the old image.
    EXPECT_EQ(TestReadFile(Path(L"Zq.tmp")), "");
    EXPECT_FALSE(Exists(Path(L"Zq.000")));
    EXPECT_FALSE(Exists(Path(L"Zq.exe.new")));
    EXPECT_FALSE(Exists(Path(L"Halvorik.log")));
}
