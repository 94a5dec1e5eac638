// The assertion road: every failed check ends here.
#include "base/rtl/err.h"

#include "base/rtl/platform.h"

#include "base/rtl/mem.h"

#include <cstdio>
#include <cstring>

namespace {

FErrAssertReportProc s_reportProc;
FErrAssertRoad s_road;

const char * s_builtInTexts[ERR_BUILT_IN_TEXTS] = {
    "&Send report to Halvorik",
    "Don't send",
    "A serious error has occurred that prevents the program from continuing to run; however, your help can help prevent "
    "this error from occurring in the future by reporting the error to Halvorik. Please press the send button to report "
    "this error.",
    "Your assistance in tracking this error is greatly appreciated, and your email address will not be used for any "
    "purpose other than in relation to this error report.",
    "&Please enter any notes you think might be helpful to solving this problem.",
    "&Include email reply address",
    "Your error log has been sent to Halvorik. Your help is appreciated!",
    "An error prevented your email from being sent to Halvorik!",
    "Cancel send:%u",
    "Sho&w details >>",
};

// Appends text to "Halvorik.log" in the program's folder. Best-effort: a
// log that cannot be opened loses only the log copy.
void AppendToLog (const char text[]) {
    (void)Platform().appendToProgramFile(L"Halvorik.log", text);
}

} // namespace

void ErrSetAssertReportProc (FErrAssertReportProc proc) {
    s_reportProc = proc;
}

void ErrSetAssertRoad (FErrAssertRoad road) {
    s_road = road;
}

// Kept out of line with its own frame, so that the captured stack and frame
// pointers and the instruction address are the handler's own.
__attribute__((noinline)) void ErrAssertFailed (const char expr[], const char path[], int line) {
    ErrCallerState state;
    uint32_t eip, esp;
    __asm__ volatile("call 1f\n1:\n\tpopl %0\n\tmovl %%esp, %1"
                     : "=r"(eip), "=r"(esp));
    state.m_eip = eip;
    state.m_esp = esp;
    state.m_ebp = (uint32_t)(uintptr_t)__builtin_frame_address(0);
    if (!path)
        path = __FILE__;
    if (!expr)
        expr = "";
    if (s_reportProc) {
        s_reportProc(expr, path, line);
    } else if (s_road) {
        s_road(expr, path, line, state);
    } else {
        char text[2048];
        _snprintf(text, sizeof(text), "*--> Crash <--*\r\n%s: %s\r\n%s(%d)\r\n\r\n", "Assertion", expr, path, line);
        text[sizeof(text) - 1] = 0;
        AppendToLog(text);
        // A test program's console shows why it ended.
        fputs(text, stderr);
        fflush(stderr);
    }
    MemDisableLeakReport();
    PlatformTerminateProcess(1);
}

void ErrSetBuiltInText (unsigned index, const char text[]) {
    if (index < ERR_BUILT_IN_TEXTS)
        s_builtInTexts[index] = text;
}

const char * ErrGetBuiltInText (unsigned index) {
    return index < ERR_BUILT_IN_TEXTS ? s_builtInTexts[index] : nullptr;
}
