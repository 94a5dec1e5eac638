#include "base/os/win32/osinstance.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

std::wstring UniqueTitle (const wchar_t what[]) {
    return std::wstring(L"Zq instance test ") + what + L" " + std::to_wstring(GetCurrentProcessId());
}

// Plays the first copy on a thread of its own: it runs the check, reports
// the result, and holds the mutex until told to end.
struct FirstCopy {
    std::wstring title;
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE checked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = nullptr;
    bool result = true;

    explicit FirstCopy(const std::wstring & t)
        : title(t) {
        thread = CreateThread(nullptr, 0, Proc, this, 0, nullptr);
        WaitForSingleObject(checked, INFINITE);
    }
    ~FirstCopy() { End(); }
    void End () {
        if (!thread)
            return;
        SetEvent(release);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        CloseHandle(release);
        CloseHandle(checked);
        thread = nullptr;
    }
    static DWORD WINAPI Proc (void * param) {
        FirstCopy * self = static_cast<FirstCopy *>(param);
        bool timedOut = true;
        self->result = OsSingleInstanceCheck(self->title.c_str(), &timedOut);
        SetEvent(self->checked);
        WaitForSingleObject(self->release, INFINITE);
        return 0;
    }
};

} // namespace

TEST(OsInstance, SecondCopyBringsTheFirstCopysWindowForward) {
    std::wstring title = UniqueTitle(L"window");
    FirstCopy first(title);
    ASSERT_FALSE(first.result);

    WNDCLASSW cls = {};
    cls.lpfnWndProc = DefWindowProcW;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"HalvorikInstanceTest";
    RegisterClassW(&cls);
    HWND window = CreateWindowW(cls.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, cls.hInstance, nullptr);
    ASSERT_NE(window, nullptr) << GetLastError();
    ShowWindow(window, SW_SHOWNOACTIVATE);

    // A window of another class with the same title is not the program's.
    HWND stranger = CreateWindowW(L"STATIC", title.c_str(), WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, cls.hInstance, nullptr);

    // The suite's other programs share this desktop and may take the
    // foreground for a window of their own between the check and the read
    // below: the check is tried again then, a few times.
    HWND foreground = nullptr;
    for (unsigned attempt = 0; attempt < 5 && foreground != window; ++attempt) {
        bool timedOut = true;
        EXPECT_TRUE(OsSingleInstanceCheckEx(title.c_str(), &timedOut, 1000, 50));
        EXPECT_FALSE(timedOut);
        foreground = GetForegroundWindow();
    }
    EXPECT_EQ(foreground, window);

    DestroyWindow(stranger);
    DestroyWindow(window);
}

TEST(OsInstance, SecondCopyTimesOutWithoutAWindow) {
    std::wstring title = UniqueTitle(L"no window");
    FirstCopy first(title);
    ASSERT_FALSE(first.result);

    bool timedOut = false;
    EXPECT_TRUE(OsSingleInstanceCheckEx(title.c_str(), &timedOut, 40, 10));
    EXPECT_TRUE(timedOut);
}

TEST(OsInstance, CopyThatEndsHandsTheMutexOn) {
    std::wstring title = UniqueTitle(L"ended");
    FirstCopy first(title);
    ASSERT_FALSE(first.result);
    first.End();

    bool timedOut = true;
    EXPECT_FALSE(OsSingleInstanceCheckEx(title.c_str(), &timedOut, 1000, 50));
    EXPECT_FALSE(timedOut);

    // This thread now holds the mutex: a further copy finds it taken.
    HANDLE other = CreateMutexA(nullptr, FALSE, ("HV-Mutex-Window-Zq instance test ended " + std::to_string(GetCurrentProcessId())).c_str());
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    CloseHandle(other);
}
