// The single-instance check: a named mutex per window title, and the other
// copy's window brought forward.
#include "base/os/win32/osinstance.h"

#include "base/os/win32/osstr.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

#include <windows.h>

namespace {

constexpr unsigned INSTANCE_WAIT_MS = 60000;
constexpr unsigned INSTANCE_STEP_MS = 250;
constexpr unsigned INSTANCE_NAME_CHARS = 256;
constexpr unsigned INSTANCE_TITLE_CHARS = 255;
// The length of OS_INSTANCE_CLASS_PREFIX without its terminator; the two must change together.
constexpr unsigned INSTANCE_CLASS_PREFIX_CHARS = 8;

struct FindWindowState {
    const wchar_t * title;
    HWND found;
};

// Returning TRUE goes on to the next window; FALSE ends the enumeration at the first match.
BOOL CALLBACK FindOtherCopy (HWND window, LPARAM param) {
    FindWindowState * state = reinterpret_cast<FindWindowState *>(param);
    wchar_t className[64];
    if (!GetClassNameW(window, className, 64))
        return TRUE;
    // Only the first 8 characters count, so a class such as "HalvorikInstanceTest" matches.
    if (StrCmp(className, OS_INSTANCE_CLASS_PREFIX, INSTANCE_CLASS_PREFIX_CHARS))
        return TRUE;
    wchar_t text[INSTANCE_TITLE_CHARS + 1];
    if (GetWindowTextW(window, text, INSTANCE_TITLE_CHARS + 1) < 0)
        return TRUE;
    if (StrCmp(text, state->title, INSTANCE_TITLE_CHARS))
        return TRUE;
    state->found = window;
    return FALSE;
}

} // namespace

bool OsSingleInstanceCheckEx (const wchar_t title[], bool * timedOut, unsigned totalMs, unsigned stepMs) {
    ASSERT(title);
    ASSERT(timedOut);
    ASSERT(stepMs);
    *timedOut = false;

    char name[INSTANCE_NAME_CHARS];
    unsigned prefix = StrLen(OS_INSTANCE_MUTEX_PREFIX);
    StrCopy(name, OS_INSTANCE_MUTEX_PREFIX, INSTANCE_NAME_CHARS);
    // The prefix takes 16 of the 256 characters, which leaves 240 for the title and its
    // terminator.
    OsStrToAnsi(name + prefix, title, INSTANCE_NAME_CHARS - prefix);

    // Every user's copy must be able to open the mutex of another.
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);
    SECURITY_ATTRIBUTES security = { sizeof(security), &descriptor, FALSE };

    HANDLE mutex = CreateMutexA(&security, TRUE, name);
    // The handle stays open on purpose: the mutex must exist as long as this copy runs.
    if (mutex && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    if (!mutex) {
        LogMsg(2, "CreateMutexA() failed with GetLastError() %x", (unsigned)GetLastError());
        // Opening asks only for the right to wait, so it can succeed where creating was refused.
        mutex = OpenMutexA(SYNCHRONIZE, FALSE, name);
        if (!mutex) {
            LogMsg(2, "OpenMutexA() failed with GetLastError() %x", (unsigned)GetLastError());
            *timedOut = true;
            return true;
        }
    }

    // A total of 40 ms in steps of 10 gives four looks; a total of 0 gives none. A step of 0 would
    // never advance, hence the assertion above.
    for (unsigned waited = 0; waited < totalMs; waited += stepMs) {
        FindWindowState state = { title, nullptr };
        EnumWindows(FindOtherCopy, reinterpret_cast<LPARAM>(&state));
        if (state.found) {
            // When the other copy shows a dialog, that dialog is activated rather than the window
            // behind it.
            HWND popup = GetLastActivePopup(state.found);
            HWND target = popup ? popup : state.found;
            if (IsWindowVisible(target)) {
                SetForegroundWindow(target);
                ShowWindow(target, SW_SHOW);
            }
            CloseHandle(mutex);
            return true;
        }
        // The other copy ended: this one owns the mutex from now on.
        DWORD wait = WaitForSingleObject(mutex, stepMs);
        if (wait == WAIT_ABANDONED || wait == WAIT_OBJECT_0)
            return false;
    }
    CloseHandle(mutex);
    *timedOut = true;
    return true;
}

bool OsSingleInstanceCheck (const wchar_t title[], bool * timedOut) {
    return OsSingleInstanceCheckEx(title, timedOut, INSTANCE_WAIT_MS, INSTANCE_STEP_MS);
}
