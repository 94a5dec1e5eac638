// The program's entry.
#include "base/os/win32/exe/errdump/errdump.h"
#include "base/os/win32/exe/exe.h"
#include "base/rtl/exe/archobj.h"
#include "engine/event/event.h"
#include "engine/sound/snd.h"
#include "zq/main/app.h"

#include <windows.h>

int WINAPI wWinMain (HINSTANCE, HINSTANCE, LPWSTR, int) {
    ExeSetUnhandledExceptionFilter(ErrUnhandledExceptionFilter);
    static const EventCrashHooks s_stepGuardHooks = { ErrFilterBreakpoint, ErrReportAddSection, ErrHandleException };
    EventSetCrashHooks(&s_stepGuardHooks);
    ArchiveSetReportSectionProc(ErrReportAddSection);
    SndSetReportSectionProc(ErrReportAddSection);
    return ExeMain(AppStartup, AppShutdown);
}
