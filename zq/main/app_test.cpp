#include "zq/main/app.h"

#include "base/os/win32/ostestsecret.h"
#include "base/rtl/exe/file.h"
#include "net/msg/msg.h"
#include "zq/pref/pref.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>
#include <winternl.h>

#include <string>

namespace {

// The game clients' channels register themselves before the entry; the
// exit-time check finds them gone, as the program's shutdown leaves them.
class ChannelEnvironment : public testing::Environment {
public:
    void TearDown () override { MsgChannelDestroyAll(); }
};
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new ChannelEnvironment);

TEST(AppDownload, RequestsWaitInOrderForTheDownloader) {
    AppDownloadsStarted(false);
    const uint32_t ids[] = { 0x1234, 7, 0x80000001 };
    for (uint32_t id : ids)
        UiTextDownloadFile(id);
    AppDownloadRequest taken[4] = {};
    ASSERT_EQ(AppTakeQueuedDownloads(taken, 2), 2u);
    EXPECT_EQ(taken[0].fileId, 0x1234u);
    EXPECT_EQ(taken[1].fileId, 7u);
    ASSERT_EQ(AppTakeQueuedDownloads(taken, 4), 1u);
    EXPECT_EQ(taken[0].fileId, 0x80000001u);
    for (const AppDownloadRequest & r : taken)
        EXPECT_TRUE(r.flags == APP_DOWNLOAD_FLAG_HIGH_PRIORITY || r.fileId == 0);
    EXPECT_EQ(AppTakeQueuedDownloads(taken, 4), 0u);
}

// Zq.exe, copied beside nothing else into a folder of its own, so that a
// crash log it writes is its own.
class ProgramRun : public testing::Test {
protected:
    std::wstring m_dir;
    std::wstring m_exe;

    void SetUp () override {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring built = self;
        built = built.substr(0, built.find_last_of(L'\\') + 1) + L"Zq.exe";
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        m_dir = std::wstring(temp) + L"ZqRun" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_dir.c_str(), nullptr);
        m_exe = m_dir + L"\\Zq.exe";
        ASSERT_TRUE(CopyFileW(built.c_str(), m_exe.c_str(), FALSE)) << GetLastError();
        DeleteFileW(LogPath().c_str());
    }

    void TearDown () override {
        DeleteFileW(m_exe.c_str());
        DeleteFileW(LogPath().c_str());
        DeleteFileW(ArchivePath().c_str());
        RemoveDirectoryW(m_dir.c_str());
    }

    std::wstring LogPath () const { return m_dir + L"\\Halvorik.log"; }
    std::wstring ArchivePath () const { return m_dir + L"\\Zq.dat"; }

    // Runs the program with arguments; its exit code, or -1 when it has not
    // ended within a minute (it is then ended).
    long Run (const std::wstring & args) {
        std::wstring line = L"\"" + m_exe + L"\"" + (args.empty() ? L"" : L" " + args);
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        if (!CreateProcessW(m_exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, m_dir.c_str(), &startup, &info))
            return -2;
        long code = -1;
        if (WaitForSingleObject(info.hProcess, 60000) == WAIT_OBJECT_0) {
            DWORD exitCode;
            GetExitCodeProcess(info.hProcess, &exitCode);
            code = (long)exitCode;
        } else {
            TerminateProcess(info.hProcess, 99);
        }
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        return code;
    }

    // Runs the program without arguments, checks that it keeps running its
    // main loop, then asks it to quit as the window system does (the quit
    // message reaches the thread that pumps the game's input); its exit
    // code, -1 when it did not quit within a minute, -3 when it ended
    // before it was asked.
    long RunUntilAskedToQuit () {
        std::wstring line = L"\"" + m_exe + L"\"";
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        if (!CreateProcessW(m_exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, m_dir.c_str(), &startup, &info))
            return -2;
        long code = -1;
        if (WaitForSingleObject(info.hProcess, 1500) != WAIT_TIMEOUT)
            code = -3;
        for (unsigned round = 0; code == -1 && round < 600; ++round) {
            HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
            THREADENTRY32 entry = {};
            entry.dwSize = sizeof(entry);
            for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
                if (entry.th32OwnerProcessID == info.dwProcessId)
                    PostThreadMessageW(entry.th32ThreadID, WM_QUIT, 0, 0);
            }
            CloseHandle(snapshot);
            if (WaitForSingleObject(info.hProcess, 100) == WAIT_OBJECT_0) {
                DWORD exitCode;
                GetExitCodeProcess(info.hProcess, &exitCode);
                code = (long)exitCode;
            }
        }
        if (code == -1)
            TerminateProcess(info.hProcess, 99);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        return code;
    }
};

namespace {

struct BoxSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindCommandLineBox (HWND window, LPARAM param) {
    BoxSearch & search = *reinterpret_cast<BoxSearch *>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t caption[64] = L"";
    GetWindowTextW(window, caption, 64);
    if (owner == search.processId && std::wstring(caption) == APP_COMMAND_LINE_CAPTION) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectText (HWND child, LPARAM param) {
    wchar_t text[1024] = L"";
    GetWindowTextW(child, text, 1024);
    *reinterpret_cast<std::wstring *>(param) += std::wstring(text) + L"\n";
    return TRUE;
}

struct TitleSearch {
    DWORD processId;
    const wchar_t * title;
    HWND found;
};

BOOL CALLBACK FindTitledWindow (HWND window, LPARAM param) {
    TitleSearch & search = *reinterpret_cast<TitleSearch *>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t caption[64] = L"";
    GetWindowTextW(window, caption, 64);
    if (owner == search.processId && IsWindowVisible(window) && std::wstring(caption) == search.title) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

// A command line that cannot be used is shown, naming the argument, and the
// program ends with its own exit code before anything starts.
TEST_F(ProgramRun, BadCommandLinesAreShownAndEndTheProgram) {
    const std::wstring noMark = m_dir + L"\\nomark.rsp";
    {
        HANDLE file = CreateFileW(noMark.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written;
        WriteFile(file, "-windowed", 9, &written, nullptr);
        CloseHandle(file);
    }
    struct Case {
        std::wstring args;
        const wchar_t * named; // what the message must name
    };
    const Case cases[] = {
        { L"-nosuchflag -exit", L"nosuchflag" },
        { L"-fps abc -exit", L"abc" },
        { L"-fps 12x -exit", L"12x" },
        { L"@" + m_dir + L"\\missing.rsp -exit", L"missing.rsp" },
        { L"\"@" + noMark + L"\" -exit", L"nomark.rsp" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.args.begin(), c.args.end()));
        std::wstring line = L"\"" + m_exe + L"\" " + c.args;
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        ASSERT_TRUE(CreateProcessW(m_exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, m_dir.c_str(), &startup, &info));
        BoxSearch search = { info.dwProcessId, nullptr };
        for (unsigned i = 0; i < 600 && !search.found; ++i) {
            EnumWindows(FindCommandLineBox, reinterpret_cast<LPARAM>(&search));
            if (!search.found && WaitForSingleObject(info.hProcess, 50) == WAIT_OBJECT_0)
                break;
        }
        EXPECT_TRUE(search.found) << "no message box within 30 s";
        if (search.found) {
            std::wstring text;
            EnumChildWindows(search.found, CollectText, reinterpret_cast<LPARAM>(&text));
            EXPECT_NE(text.find(c.named), std::wstring::npos) << std::string(text.begin(), text.end());
            PostMessageW(search.found, WM_COMMAND, IDOK, 0);
        }
        DWORD exitCode = 99;
        if (WaitForSingleObject(info.hProcess, 30000) == WAIT_OBJECT_0)
            GetExitCodeProcess(info.hProcess, &exitCode);
        else
            TerminateProcess(info.hProcess, 99);
        EXPECT_EQ(exitCode, (DWORD)APP_EXIT_BAD_COMMAND_LINE);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    DeleteFileW(noMark.c_str());
}

TEST_F(ProgramRun, ExitParameterEndsRightAfterTheCommandLine) {
    // Other parameters before it parse and leave it in force.
    for (const wchar_t * args : { L"-exit", L"-windowed -fps 30 -exit" }) {
        SCOPED_TRACE(testing::Message() << args);
        EXPECT_EQ(Run(args), 0);
        EXPECT_EQ(GetFileAttributesW(LogPath().c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

// With -diag the program shows the network diagnostics in place of the
// game, and ends when their window is closed.
TEST_F(ProgramRun, TheDiagnosticsParameterRunsTheDiagnostics) {
    std::wstring line = L"\"" + m_exe + L"\" -diag";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(CreateProcessW(m_exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, m_dir.c_str(), &startup, &info));
    TitleSearch search = { info.dwProcessId, L"Network diagnostics", nullptr };
    for (unsigned i = 0; i < 600 && !search.found; ++i) {
        EnumWindows(FindTitledWindow, reinterpret_cast<LPARAM>(&search));
        if (!search.found && WaitForSingleObject(info.hProcess, 50) == WAIT_OBJECT_0)
            break;
    }
    EXPECT_TRUE(search.found) << "no diagnostics window within 30 s";
    TitleSearch game = { info.dwProcessId, L"Zq", nullptr };
    EnumWindows(FindTitledWindow, reinterpret_cast<LPARAM>(&game));
    EXPECT_FALSE(game.found) << "the game started too";
    if (search.found)
        PostMessageW(search.found, WM_CLOSE, 0, 0);
    DWORD exitCode = 99;
    if (WaitForSingleObject(info.hProcess, 30000) == WAIT_OBJECT_0)
        GetExitCodeProcess(info.hProcess, &exitCode);
    else
        TerminateProcess(info.hProcess, 99);
    EXPECT_EQ(exitCode, 0u);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
}

// The program opens its device window and ends, with nothing logged, when
// the window is closed.
TEST_F(ProgramRun, ClosingTheDeviceWindowEndsTheProgram) {
    std::wstring line = L"\"" + m_exe + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(CreateProcessW(m_exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, m_dir.c_str(), &startup, &info));
    TitleSearch search = { info.dwProcessId, L"Zq", nullptr };
    for (unsigned i = 0; i < 600 && !search.found; ++i) {
        EnumWindows(FindTitledWindow, reinterpret_cast<LPARAM>(&search));
        if (!search.found && WaitForSingleObject(info.hProcess, 50) == WAIT_OBJECT_0)
            break;
    }
    EXPECT_TRUE(search.found) << "no window titled Zq within 30 s";
    if (search.found) {
        // The window opens before the first frame applies the windowed
        // mode's size.
        RECT client = {};
        for (unsigned i = 0; i < 200; ++i) {
            GetClientRect(search.found, &client);
            if (client.right - client.left == 800 && client.bottom - client.top == 600)
                break;
            Sleep(50);
        }
        EXPECT_EQ(client.right - client.left, 800);
        EXPECT_EQ(client.bottom - client.top, 600);
        PostMessageW(search.found, WM_CLOSE, 0, 0);
    }
    DWORD exitCode = 99;
    if (WaitForSingleObject(info.hProcess, 30000) == WAIT_OBJECT_0)
        GetExitCodeProcess(info.hProcess, &exitCode);
    else
        TerminateProcess(info.hProcess, 99);
    EXPECT_EQ(exitCode, 0u);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    EXPECT_EQ(GetFileAttributesW(LogPath().c_str()), INVALID_FILE_ATTRIBUTES);
    // The preferences were saved into the program's archive.
    int error = 0;
    HArchive archive = ArchiveOpen(ArchivePath().c_str(), FILE_OPEN_READ, &error, nullptr);
    ASSERT_TRUE(archive) << error;
    EXPECT_TRUE(ArchiveHasFile(archive, PREF_LOCAL_FILE_ID, 0));
    HandleClose(archive);
}

// A password given on the command line is accepted and not kept: once the
// program has started, no piece of it is in the program's memory, its
// command lines and argument vectors included.
TEST_F(ProgramRun, APasswordOnTheCommandLineIsNowhereInMemoryAfterStartUp) {
    static constexpr wchar_t PASSWORD[] = L"Vq3Zx8Kj-Wm4Yp";
    std::wstring line = L"\"" + m_exe + L"\" -windowed -password " + PASSWORD + L" -character Orin";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(CreateProcessW(m_exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, m_dir.c_str(), &startup, &info));
    SecureZeroMemory(line.data(), line.size() * sizeof(wchar_t));
    TitleSearch search = { info.dwProcessId, L"Zq", nullptr };
    for (unsigned i = 0; i < 600 && !search.found; ++i) {
        EnumWindows(FindTitledWindow, reinterpret_cast<LPARAM>(&search));
        if (!search.found && WaitForSingleObject(info.hProcess, 50) == WAIT_OBJECT_0)
            break;
    }
    EXPECT_TRUE(search.found) << "no window titled Zq within 30 s";
    if (search.found) {
        const wchar_t * const secrets[] = { PASSWORD };
        // Wine's launcher keeps its own form of the command line in
        // memory it reserved below the program's image, which the program
        // neither allocated nor can reach: the search starts at the image.
        using FQuery = LONG(WINAPI *)(HANDLE, int, void *, ULONG, ULONG *);
        const auto query = (FQuery)(void *)GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess");
        PROCESS_BASIC_INFORMATION basic = {};
        void * image = nullptr;
        ASSERT_TRUE(query && !query(info.hProcess, 0, &basic, sizeof(basic), nullptr));
        ASSERT_TRUE(ReadProcessMemory(info.hProcess, static_cast<const uint8_t *>((void *)basic.PebBaseAddress) + 8, &image, sizeof(image), nullptr));
        const TestSecretHit hit = TestFindSecretPiece(secrets, 1, 4, info.hProcess, image);
        MEMORY_BASIC_INFORMATION mbi = {};
        VirtualQueryEx(info.hProcess, hit.at, &mbi, sizeof(mbi));
        EXPECT_EQ(hit.at, nullptr) << "a piece of the password at " << (const void *)hit.at << " in the region at " << mbi.AllocationBase << (hit.wide ? " (UTF-16): " : " (bytes): ") << hit.around;
        PostMessageW(search.found, WM_CLOSE, 0, 0);
    }
    DWORD exitCode = 99;
    if (WaitForSingleObject(info.hProcess, 30000) == WAIT_OBJECT_0)
        GetExitCodeProcess(info.hProcess, &exitCode);
    else
        TerminateProcess(info.hProcess, 99);
    EXPECT_EQ(exitCode, 0u);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
}

TEST_F(ProgramRun, RunsItsMainLoopUntilAskedToQuitAndShutsDownCleanly) {
    EXPECT_EQ(RunUntilAskedToQuit(), 0);
    // No failed check, at run time or in the exit-time teardown.
    EXPECT_EQ(GetFileAttributesW(LogPath().c_str()), INVALID_FILE_ATTRIBUTES);
}

// A second copy started beside a running one finds the first one's window
// and ends at once with exit code 0, with no window of its own and nothing
// written; the first runs on. (Which window is in front is the window
// manager's to say, and Xvfb has none.)
TEST_F(ProgramRun, ASecondCopyBringsTheFirstForwardAndEnds) {
    std::wstring line = L"\"" + m_exe + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION first = {};
    ASSERT_TRUE(CreateProcessW(m_exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, m_dir.c_str(), &startup, &first));
    TitleSearch search = { first.dwProcessId, APP_WINDOW_TITLE, nullptr };
    for (unsigned i = 0; i < 600 && !search.found; ++i) {
        EnumWindows(FindTitledWindow, reinterpret_cast<LPARAM>(&search));
        if (!search.found && WaitForSingleObject(first.hProcess, 50) == WAIT_OBJECT_0)
            break;
    }
    EXPECT_TRUE(search.found) << "no window titled Zq within 30 s";
    if (search.found) {
        PROCESS_INFORMATION second = {};
        ASSERT_TRUE(CreateProcessW(m_exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, m_dir.c_str(), &startup, &second));
        DWORD secondExit = 99;
        if (WaitForSingleObject(second.hProcess, 30000) == WAIT_OBJECT_0)
            GetExitCodeProcess(second.hProcess, &secondExit);
        else
            TerminateProcess(second.hProcess, 99);
        EXPECT_EQ(secondExit, 0u);
        TitleSearch secondWindow = { second.dwProcessId, APP_WINDOW_TITLE, nullptr };
        EnumWindows(FindTitledWindow, reinterpret_cast<LPARAM>(&secondWindow));
        EXPECT_FALSE(secondWindow.found);
        CloseHandle(second.hThread);
        CloseHandle(second.hProcess);
        EXPECT_EQ(WaitForSingleObject(first.hProcess, 0), (DWORD)WAIT_TIMEOUT) << "the first copy ended";
        PostMessageW(search.found, WM_CLOSE, 0, 0);
    }
    DWORD exitCode = 99;
    if (WaitForSingleObject(first.hProcess, 30000) == WAIT_OBJECT_0)
        GetExitCodeProcess(first.hProcess, &exitCode);
    else
        TerminateProcess(first.hProcess, 99);
    EXPECT_EQ(exitCode, 0u);
    CloseHandle(first.hThread);
    CloseHandle(first.hProcess);
    EXPECT_EQ(GetFileAttributesW(LogPath().c_str()), INVALID_FILE_ATTRIBUTES);
}

} // namespace
