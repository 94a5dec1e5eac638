// The network diagnostics window, run on a thread of its own as a modal
// window of the program would be, closed by a posted WM_CLOSE.
#include "net/diaglib/win32/diag.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::wstring TempPath (const wchar_t name[]) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + name;
}

std::string ReadAll (const std::wstring & path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the dialog, waits (with a deadline) until done() holds, then
// closes the window; the dialog's answer, or -1 when it did not end.
template <class T>
int RunAndClose (const std::wstring & path, T done) {
    std::atomic<int> answer{ -1 };
    std::thread dialog([&] { answer = DiagRunDialog(path.c_str()) ? 1 : 0; });
    HWND window = nullptr;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(10)) {
        window = FindWindowW(DIAG_WINDOW_CLASS, nullptr);
        if (window && done(window))
            break;
    }
    EXPECT_TRUE(window) << "no diagnostics window";
    if (window)
        PostMessageW(window, WM_CLOSE, 0, 0);
    for (DWORD start = GetTickCount(); answer < 0 && GetTickCount() - start < 10000;)
        Sleep(10);
    if (answer < 0) {
        ADD_FAILURE() << "the dialog did not end";
        dialog.detach();
        return -1;
    }
    dialog.join();
    return answer;
}

std::string WindowText (HWND window) {
    HWND text = GetDlgItem(window, 1);
    char buffer[4096] = {};
    SendMessageA(text, WM_GETTEXT, sizeof(buffer), (LPARAM)buffer);
    return buffer;
}

TEST(Diag, TheLogFileName) {
    EXPECT_STREQ(DiagGetLogFileName(), L"NetworkDiag.log");
}

TEST(Diag, ChecksShowAndWriteEachResult) {
    const std::wstring path = TempPath(L"zq-diag-test.log");
    DeleteFileW(path.c_str());
    const int answer = RunAndClose(path, [] (HWND window) { return WindowText(window).find(DIAG_LINE_FINISHED) != std::string::npos; });
    EXPECT_EQ(answer, 1);
    const std::string log = ReadAll(path);
    for (const char * line : { "Network diagnostics, ", "Windows Sockets: version 2.2", "Host name: ", "Look-up of 'localhost': ", "Loopback TCP: ok", DIAG_LINE_FINISHED })
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n"
                                                     << log;
    // A machine's own name need not resolve; the loopback checks must not
    // fail.
    EXPECT_EQ(log.find("Look-up of 'localhost': failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("Loopback TCP: failed"), std::string::npos) << log;
    const size_t host = log.find("Host name: ");
    ASSERT_NE(host, std::string::npos);
    const std::string name = log.substr(host + 11, log.find_first_of("\r\n", host) - host - 11);
    EXPECT_NE(log.find("Look-up of '" + name + "': "), std::string::npos) << log;
    DeleteFileW(path.c_str());
}

// A log that cannot be made: the window still shows the results, and the
// run says the log is missing.
TEST(Diag, AnUnwritableLogIsReported) {
    const std::wstring path = TempPath(L"zq-no-such-folder\\NetworkDiag.log");
    const int answer = RunAndClose(path, [] (HWND window) { return WindowText(window).find(DIAG_LINE_FINISHED) != std::string::npos; });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Closed at once: the worker's checks end within their bounds and the
// window's end does not wait for a line that cannot be shown.
TEST(Diag, ClosingEarlyEndsTheRun) {
    const std::wstring path = TempPath(L"zq-diag-early.log");
    EXPECT_EQ(RunAndClose(path, [] (HWND) { return true; }), 1);
    DeleteFileW(path.c_str());
}

} // namespace
