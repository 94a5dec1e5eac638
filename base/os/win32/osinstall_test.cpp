// Tests of the install folder: the folder check (with an injected
// free-space query and message box), the default folder and the dialog
// (under an X display).
#include "base/os/win32/osinstall.h"

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>

#include "base/rtl/testcatch.h"

namespace {

// The application shell's services, as the tests give them.
const char * const s_texts[15] = {
    "t0",
    "Folder:",
    "Browse:",
    "Choose a folder",
    "Path not found.",
    "Cannot create the folder.",
    "Accept",
    "Leave",
    "t8",
    "t9",
    "t10",
    "t11",
    "t12",
    "Needs %u MB; %u MB free.",
    "t14",
};
// The lambdas in s_services capture nothing, because they must convert to plain function pointers,
// so a test passes its inputs through these variables. An empty string plays an install path that
// was not recorded.
std::wstring s_recordedPath;
// SetUp does not reset these, so a test that gets as far as the special folders assigns both
// entries first.
std::wstring s_specialFolders[2]; // Program Files, My Documents
const wchar_t GAME[] = L"Zq Game";

// The initializers go by position and must stay in the order of the fields of OsInstallServices.
const OsInstallServices s_services = {
    [] () -> const wchar_t * { return GAME; },
    [] (unsigned chars, wchar_t dst[]) { lstrcpynW(dst, s_recordedPath.c_str(), (int)chars); },
    [] (unsigned csidl, unsigned chars, wchar_t dst[]) -> bool {
        // A csidl other than CSIDL_PROGRAM_FILES gets the documents entry.
        const std::wstring & f = csidl == CSIDL_PROGRAM_FILES ? s_specialFolders[0] : s_specialFolders[1];
        lstrcpynW(dst, f.c_str(), (int)chars);
        // An empty entry plays a system that does not know the folder.
        return !f.empty();
    },
    [] (unsigned index) -> const char * { return s_texts[index]; },
    [] (HWND__ * dialog, unsigned count, const uint8_t ids[], const uint8_t texts[]) {
        for (unsigned i = 0; i < count; ++i) {
            // Id 0 stands for the dialog itself, so its text becomes the caption that DriveDialog
            // searches for.
            HWND control = ids[i] ? GetDlgItem(dialog, ids[i]) : dialog;
            SetWindowTextA(control, s_texts[texts[i]]);
        }
    },
};

// Free space in MB by path: the folders whose path holds "small" have
// little.
uint64_t FreeSpace (const wchar_t path[]) {
    // In MB of 1,000,000 bytes these are 1234, below both required sizes, and 50000, above both.
    // The search covers the whole path, so a parent folder named "small" is enough.
    return std::wstring(path).find(L"small") != std::wstring::npos ? 1234567890ull : 50000000000ull;
}

// CatchMessage keeps the text and caption of the last message only; the counter tells whether
// there were more.
std::wstring s_message;
std::wstring s_caption;
unsigned s_messages;
void CatchMessage (HWND__ *, const wchar_t text[], const wchar_t caption[]) {
    s_message = text;
    s_caption = caption;
    ++s_messages;
}

bool Exists (const std::wstring & path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class InstallTest : public testing::Test {
protected:
    void SetUp () override {
        OsInstallSetServices(&s_services);
        OsInstallSetFreeSpaceProc(FreeSpace);
        OsInstallSetMessageProc(CatchMessage);
        s_message.clear();
        s_messages = 0;
        s_recordedPath.clear();
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // GetTempPathW returns a path that ends in a backslash, so the name follows directly. The
        // process id keeps test programs that run at the same time apart.
        m_base = std::wstring(temp) + L"ZqInstall" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_base.c_str(), nullptr);
    }
    void TearDown () override {
        // RemoveDirectoryW removes only an empty folder, so a test has to remove what it put
        // inside m_base.
        RemoveDirectoryW(m_base.c_str());
        OsInstallSetServices(nullptr);
        OsInstallSetFreeSpaceProc(nullptr);
        OsInstallSetMessageProc(nullptr);
        OsInstallSetProgramName(nullptr);
    }
    // Has no trailing backslash; the tests add one with the name of a subfolder.
    std::wstring m_base;
};

TEST_F(InstallTest, PrepareCreatesTheFolderAndReportsWhatItCreated) {
    // Two levels are missing, so the test can tell the topmost created folder from the requested
    // one.
    std::wstring path = m_base + L"\\new\\deeper";
    wchar_t buffer[MAX_PATH];
    // The path is rewritten in place, so it needs a writable buffer with room for the absolute
    // form.
    lstrcpyW(buffer, path.c_str());
    wchar_t created[MAX_PATH];
    EXPECT_EQ(InstallPrepareFolder(MAX_PATH, buffer, created), 0u);
    EXPECT_TRUE(Exists(path));
    EXPECT_FALSE(Exists(path + L"\\_temp$.dat")) << "the test file is deleted on close";
    EXPECT_EQ(std::wstring(created), m_base + L"\\new");
    // Must run while created still names "new", because the next call overwrites it.
    InstallRemoveCreatedFolder(buffer, created);
    EXPECT_FALSE(Exists(m_base + L"\\new"));
    EXPECT_TRUE(Exists(m_base)) << "an existing parent stays";

    // An existing folder is not the check's to remove.
    lstrcpyW(buffer, m_base.c_str());
    EXPECT_EQ(InstallPrepareFolder(MAX_PATH, buffer, created), 0u);
    // The buffer held the path of "new" from the first call, so this also shows that the function
    // clears it.
    EXPECT_STREQ(created, L"");

    wchar_t empty[MAX_PATH] = L"";
    EXPECT_EQ(InstallPrepareFolder(MAX_PATH, empty, created), (unsigned)ERROR_PATH_NOT_FOUND);
}

TEST_F(InstallTest, PrepareMakesRelativePathsAbsolute) {
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    // The current directory belongs to the whole process, so it is saved above and put back before
    // the results are checked. While m_base is current, Windows refuses to remove it.
    SetCurrentDirectoryW(m_base.c_str());
    wchar_t buffer[MAX_PATH] = L"rel";
    wchar_t created[MAX_PATH];
    EXPECT_EQ(InstallPrepareFolder(MAX_PATH, buffer, created), 0u);
    SetCurrentDirectoryW(cwd);
    EXPECT_EQ(std::wstring(buffer), m_base + L"\\rel");
    InstallRemoveCreatedFolder(buffer, created);
    EXPECT_FALSE(Exists(m_base + L"\\rel"));
}

TEST_F(InstallTest, ValidateExplainsWhyAFolderCannotBeUsed) {
    // For an error code only the start and the end of the message are compared: the text in
    // between is left open, and the number in parentheses is the system error code. The full disk
    // row gives its complete text for both.
    struct {
        const char * name;
        std::wstring path;
        bool ok;
        std::wstring messageStart;
        std::wstring messageEnd;
    } const cases[] = {
        { "usable", m_base + L"\\Game", true, L"", L"" },
        { "empty", L"", false, L"Path not found. ", L" (3)" },
        { "full disk", m_base + L"\\small\\Game", false, L"Needs 3600 MB; 1234 MB free.", L"Needs 3600 MB; 1234 MB free." },
        { "invalid name", m_base + L"\\bad<name>", false, L"Cannot create the folder. ", L" (123)" },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the test, not once per row, so the message state is cleared here.
        s_messages = 0;
        s_message.clear();
        EXPECT_EQ(InstallValidateFolder(nullptr, MAX_PATH, c.path.c_str()), c.ok ? 1u : 0u);
        EXPECT_EQ(s_messages, c.ok ? 0u : 1u);
        if (!c.ok) {
            EXPECT_EQ(s_message.substr(0, c.messageStart.size()), c.messageStart) << std::string(s_message.begin(), s_message.end());
            // Keeps the subtraction below from wrapping around, which would make substr throw
            // instead of reporting a failed check.
            ASSERT_GE(s_message.size(), c.messageEnd.size());
            EXPECT_EQ(s_message.substr(s_message.size() - c.messageEnd.size()), c.messageEnd);
            EXPECT_EQ(s_caption, L"Path not found.");
        }
        // Nothing of the check is left behind.
        EXPECT_FALSE(Exists(m_base + L"\\Game"));
        // For "small\Game" the check creates two folders, so the parent must be gone as well.
        EXPECT_FALSE(Exists(m_base + L"\\small"));
    }
}

TEST_F(InstallTest, DefaultFolderFollowsTheOrderOfCandidates) {
    std::wstring free = m_base + L"\\pf";
    std::wstring small = m_base + L"\\small";
    struct {
        const char * name;
        std::wstring recorded;
        // The name the module takes for the running program. With either setup name it skips the
        // program's own folder and goes on to the special folders.
        const wchar_t * program;
        std::wstring programFiles, documents;
        // A folder cut from a file path keeps its trailing backslash, as in "D:\Games\Zq\", while
        // one joined with the game's name has none.
        std::wstring expected;
    } const cases[] = {
        { "recorded path", L"D:\\Games\\Zq\\Zq.exe", L"VaZider.exe", free, free, L"D:\\Games\\Zq\\" },
        { "setup program: Program Files", L"", L"VaZider.exe", free, small, free + L"\\" + GAME },
        { "full setup, case ignored", L"", L"vazIDERfull.EXE", free, small, free + L"\\" + GAME },
        { "Program Files full: documents", L"", L"VaZider.exe", small, free, free + L"\\" + GAME },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        s_recordedPath = c.recorded;
        OsInstallSetProgramName(c.program);
        s_specialFolders[0] = c.programFiles;
        s_specialFolders[1] = c.documents;
        wchar_t folder[MAX_PATH];
        InstallGetDefaultFolder(MAX_PATH, folder);
        EXPECT_EQ(std::wstring(folder), c.expected);
        // The counter is not reset between the rows, so a message from an earlier row would show
        // here too.
        EXPECT_EQ(s_messages, 0u) << "the candidates are checked without messages";
        EXPECT_FALSE(Exists(free + L"\\" + GAME));
    }
    // Both calls simply fail when the folder does not exist. One left behind would keep TearDown
    // from removing m_base.
    RemoveDirectoryW(free.c_str());
    RemoveDirectoryW(small.c_str());

    // Not the setup program: its own folder.
    s_recordedPath.clear();
    // Null brings back the real file name, that of the test program, which is not a setup name.
    OsInstallSetProgramName(nullptr);
    wchar_t folder[MAX_PATH], program[MAX_PATH];
    InstallGetDefaultFolder(MAX_PATH, folder);
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    *wcsrchr(program, L'\\') = 0;
    EXPECT_EQ(std::wstring(folder), std::wstring(program) + L"\\");
}

TEST_F(InstallTest, DefaultFolderEndsAtDriveC) {
    // Every candidate fails the check.
    OsInstallSetFreeSpaceProc([] (const wchar_t *) -> uint64_t { return 0; });
    // With a setup name and the recorded path empty from SetUp, only the special folders and drive
    // C remain.
    OsInstallSetProgramName(L"VaZider.exe");
    s_specialFolders[0] = m_base;
    s_specialFolders[1] = m_base;
    wchar_t folder[MAX_PATH];
    InstallGetDefaultFolder(MAX_PATH, folder);
    // The last resort is returned even though the free-space query reports 0 bytes for it too.
    EXPECT_EQ(std::wstring(folder), std::wstring(L"C:\\") + GAME);
}

//===========================================================================
// The dialog, driven from a second thread as a user would.
struct DialogDriver {
    // Shared by two threads without a lock: the test fills in the inputs before the driver thread
    // starts and reads the results after RunDialog has waited for that thread to end. If the first
    // folder is refused, this is replaced by the one typed next.
    std::wstring typed; // the folder typed into the edit box
    bool cancel = false;
    // What the driver saw.
    bool found = false;
    std::wstring caption, okText, cancelText, editLabel, treeLabel, initialEdit, selectedEdit;
    bool treeHasRoot = false;
    // Counts the presses sent, refused ones included.
    unsigned okPresses = 0;
};

std::wstring TextOf (HWND window) {
    wchar_t text[512] = L"";
    // The window belongs to the other thread, so this call waits until that thread handles
    // messages. Text beyond 511 characters is cut.
    GetWindowTextW(window, text, 512);
    return text;
}

DWORD WINAPI DriveDialog (void * param) {
    auto * d = (DialogDriver *)param;
    HWND dialog = nullptr;
    // Looks up to 400 times with pauses of 25 ms, about 10 seconds, because the thread starts
    // before the dialog exists.
    for (unsigned i = 0; i < 400 && !dialog; ++i) {
        // "#32770" is the system's window class for dialog boxes; the caption is text 3 of
        // s_texts.
        dialog = FindWindowW(L"#32770", L"Choose a folder");
        if (!dialog)
            Sleep(25);
    }
    if (!dialog)
        return 1;
    d->found = true;
    d->caption = TextOf(dialog);
    d->okText = TextOf(GetDlgItem(dialog, IDOK));
    d->cancelText = TextOf(GetDlgItem(dialog, IDCANCEL));
    d->editLabel = TextOf(GetDlgItem(dialog, 101));
    d->treeLabel = TextOf(GetDlgItem(dialog, 102));
    HWND edit = GetDlgItem(dialog, 103);
    HWND tree = GetDlgItem(dialog, 104);
    d->initialEdit = TextOf(edit);

    // Expand the desktop and select the first folder with a path.
    HTREEITEM root = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    d->treeHasRoot = root != nullptr;
    if (root) {
        SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)root);
        // SendMessageW returns after the dialog's thread has handled the selection, so the edit
        // box can be read right away.
        SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)root);
        d->selectedEdit = TextOf(edit);
    }

    if (d->cancel) {
        // Posted rather than sent, so the driver does not wait for the dialog to handle it.
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return 0;
    }
    // Comes after the tree selection, which may itself put a path into the edit box.
    SetWindowTextW(edit, d->typed.c_str());
    // The first press may be refused (a message, the dialog stays).
    for (unsigned i = 0; i < 2 && IsWindow(dialog); ++i) {
        // Returns when the press has been handled. A refusal goes to CatchMessage, so no real
        // message box holds up the driver.
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        ++d->okPresses;
        if (IsWindow(dialog) && i == 0) {
            // Refused: type a usable folder instead.
            std::wstring usable = d->typed;
            size_t at = usable.find(L"small");
            if (at == std::wstring::npos)
                break;
            // Both words have five letters: "small\Chosen" becomes "large\Chosen", for which
            // FreeSpace reports enough room.
            usable.replace(at, 5, L"large");
            SetWindowTextW(edit, usable.c_str());
            d->typed = usable;
        }
    }
    return 0;
}

// The dialog keeps the calling thread busy until it closes, so the driver needs its own thread,
// started first. The wait afterwards is required because the driver object lives on the caller's
// stack.
unsigned RunDialog (DialogDriver * driver, wchar_t path[]) {
    HANDLE thread = CreateThread(nullptr, 0, DriveDialog, driver, 0, nullptr);
    unsigned result = OsInstallFolderDialog(MAX_PATH, path);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return result;
}

bool HaveDialogResource () {
    // The cast is needed because RT_DIALOG has the narrow string type unless UNICODE is defined.
    return FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(102), (LPCWSTR)RT_DIALOG) != nullptr;
}

TEST_F(InstallTest, DialogConfirmsACheckedFolder) {
    if (!HaveDialogResource())
        GTEST_SKIP() << "the dialog resource is not linked into this program";
    // The dialog browses the shell's namespace, which works through COM, so this thread
    // initializes it first.
    CoInitialize(nullptr);
    DialogDriver driver;
    driver.typed = m_base + L"\\small\\Chosen";
    wchar_t path[MAX_PATH] = L"C:\\Start";
    EXPECT_EQ(RunDialog(&driver, path), 1u);
    ASSERT_TRUE(driver.found);
    EXPECT_EQ(driver.caption, L"Choose a folder");
    EXPECT_EQ(driver.okText, L"Accept");
    EXPECT_EQ(driver.cancelText, L"Leave");
    EXPECT_EQ(driver.editLabel, L"Folder:");
    EXPECT_EQ(driver.treeLabel, L"Browse:");
    EXPECT_EQ(driver.initialEdit, L"C:\\Start");
    EXPECT_TRUE(driver.treeHasRoot);
    // The desktop is a folder with a path: the edit box proposes the game
    // folder inside it.
    if (!driver.selectedEdit.empty() && driver.selectedEdit != L"C:\\Start") {
        EXPECT_EQ(driver.selectedEdit.substr(driver.selectedEdit.size() - wcslen(GAME)), GAME);
    }
    // The first press meets the "small" folder and is refused, the second confirms "large".
    EXPECT_EQ(driver.okPresses, 2u);
    EXPECT_EQ(s_messages, 1u) << "the full disk was refused with a message";
    EXPECT_EQ(std::wstring(path), m_base + L"\\large\\Chosen");
    EXPECT_FALSE(Exists(m_base + L"\\large")) << "the check leaves nothing behind";
    CoUninitialize();
}

TEST_F(InstallTest, DialogCancelKeepsThePath) {
    if (!HaveDialogResource())
        GTEST_SKIP() << "the dialog resource is not linked into this program";
    CoInitialize(nullptr);
    DialogDriver driver;
    // The driver returns before it types anything, so typed can stay empty.
    driver.cancel = true;
    wchar_t path[MAX_PATH] = L"C:\\Start";
    EXPECT_EQ(RunDialog(&driver, path), 0u);
    EXPECT_TRUE(driver.found);
    EXPECT_STREQ(path, L"C:\\Start");
    CoUninitialize();
}

TEST(InstallChecks, ServicesAndArgumentsAreChecked) {
    // This test does not use the InstallTest fixture, so it installs and removes the services
    // itself. They are valid here, so that the argument checks are what fails first.
    OsInstallSetServices(&s_services);
    // Differs from s_services only in the empty game name.
    const OsInstallServices noName = { [] () -> const wchar_t * { return L""; }, s_services.getPath, s_services.getSpecialFolder, s_services.getText, s_services.setDialogTexts };
    wchar_t folder[MAX_PATH];
    EXPECT_EQ(AssertionOf([&] { InstallGetDefaultFolder(0, folder); }), "chars");
    EXPECT_EQ(AssertionOf([&] { InstallGetDefaultFolder(MAX_PATH, nullptr); }), "directory");
    OsInstallSetServices(&noName);
    // The expected string is the source text of the asserted expression, so rewording that
    // assertion means changing it here too.
    EXPECT_EQ(AssertionOf([&] { InstallGetDefaultFolder(MAX_PATH, folder); }), "*IInStrGetLocalizedGameName()");
    OsInstallSetServices(nullptr);
}

} // namespace
