// The start-up and shutdown sequences of the application shell.
#include "zq/main/app.h"

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exefile.h"
#include "base/os/win32/install/install.h"
#include "base/os/win32/ospath.h"
#include "base/os/win32/oswindow.h"
#include "base/rtl/cmdline.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"

#include <windows.h>

namespace {

// The crash reporter's texts in the program's language (English).
const char * const s_crashTexts[ERR_BUILT_IN_TEXTS] = {
    "&Send report to Halvorik",
    "Don't send",
    "A serious error has occurred that prevents the program from continuing to run; however, your help can help prevent this error from occurring in the future by reporting the error to Halvorik. Please press the send button to report this error.",
    "Your assistance in tracking this error is greatly appreciated, and your email address will not be used for any purpose other than in relation to this error report.",
    "&Please enter any notes you think might be helpful to solving this problem.",
    "&Include email reply address",
    "Your error log has been sent to Halvorik. Your help is appreciated!",
    "An error prevented your email from being sent to Halvorik!",
    "Cancel send:%u",
    "Sho&w details >>",
};

// The parameters that start-up reads.
enum EAppParam : uint32_t {
    APP_PARAM_EXIT,
};

const CmdArgDef s_params[] = {
    { CMD_ARG_NAMED | CMD_ARG_FLAG, L"exit", APP_PARAM_EXIT },
};

LogQueue * s_logReader;
HCmdParser s_params_parser;

void ParamError (const wchar_t message[], unsigned, const wchar_t[], const wchar_t[], void *) {
    LogMsg(2, L"Command line: %s", message);
}

// Until the event system runs the main loop, start-up has the platform's
// spine serve one round of work before it requests shutdown: an idle
// procedure reads the head of the program's own file through a queued
// request and arms a timer; once both have been served, it removes itself
// and requests shutdown.
enum EProbeState : unsigned {
    PROBE_START,
    PROBE_WAITING,
    PROBE_DONE,
};

unsigned s_probeState = PROBE_START;
ExeFile * s_probeFile;
uint8_t s_probeBytes[2];
HExeTimer s_probeTimer;
volatile LONG s_probeReadDone;
volatile LONG s_probeTimerDone;

// How often the idle procedure looks again while it waits.
constexpr unsigned PROBE_POLL_MS = 10;

void ProbeNotify (ExeFile *, unsigned kind, const ExeFileNotify * info, uintptr_t *) {
    // The program's own file starts with the executable's signature.
    ASSERT(kind == NOTIFY_FILE_READ);
    ASSERT(!info->result && info->bytesDone == sizeof(s_probeBytes));
    ASSERT(s_probeBytes[0] == 'M' && s_probeBytes[1] == 'Z');
    InterlockedExchange(&s_probeReadDone, 1);
}

int ProbeTimer (uintptr_t) {
    InterlockedExchange(&s_probeTimerDone, 1);
    return EXE_TIMER_STOPPED;
}

unsigned ProbeIdle (unsigned, unsigned) {
    switch (s_probeState) {
        case PROBE_START: {
            s_probeState = PROBE_WAITING;
            wchar_t path[OS_PATH_CHARS];
            PathGetProgramPath(path, OS_PATH_CHARS);
            unsigned error = 0;
            s_probeFile = ExeFileOpen(path, ProbeNotify, &error, EXE_FILE_OPEN_READ_ONLY, 0, nullptr, nullptr);
            ASSERT(s_probeFile);
            ExeFileRead(s_probeFile, s_probeBytes, 0, sizeof(s_probeBytes), EXE_FILE_FLAG_NOTIFY, 0);
            ExeTimerCreate(&s_probeTimer, ProbeTimer, 0, 0, nullptr);
            return PROBE_POLL_MS;
        }
        case PROBE_WAITING:
            if (!s_probeReadDone || !s_probeTimerDone)
                return PROBE_POLL_MS;
            s_probeState = PROBE_DONE;
            ExeFileClose(s_probeFile, IO_FILE_DONT_TRUNCATE);
            s_probeFile = nullptr;
            ExeTimerDestroy(s_probeTimer, EXE_TIMER_FLAG_WAIT);
            ExeIdleProcRemove(ProbeIdle);
            ExeShutdown();
            return EXE_IDLE_NO_WISH;
        default:
            return EXE_IDLE_NO_WISH;
    }
}

} // namespace

void AppStartup () {
    for (unsigned index = 0; index < ERR_BUILT_IN_TEXTS; ++index)
        ErrSetBuiltInText(index, s_crashTexts[index]);
    s_logReader = LogQueueCreate(0);
    OsSetCurrentDirToProgram();
    ExeWatchdogStart(EXE_WATCHDOG_FLAG_KEY_REPORT, 0);
    IInStrSetLocalizedGameName(AppGetName());

    s_params_parser = CmdParserCreate(s_params, sizeof(s_params) / sizeof(s_params[0]));
    CmdParserParse(s_params_parser, nullptr, ParamError, nullptr, nullptr);
    if (CmdParserGetString(s_params_parser, APP_PARAM_EXIT).u) {
        ExeShutdown();
        return;
    }

    wchar_t folder[OS_PATH_CHARS];
    PathGetProgramDir(folder, OS_PATH_CHARS);
    OsSetProgramPath(folder);

    ExeIdleProcAdd(ProbeIdle);
}

void AppShutdown () {
    if (s_params_parser) {
        HandleClose(s_params_parser);
        s_params_parser = nullptr;
    }
    if (s_logReader) {
        LogQueueDestroy(s_logReader);
        s_logReader = nullptr;
    }
}
