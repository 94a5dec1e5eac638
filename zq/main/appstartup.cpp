// The start-up and shutdown sequences of the application shell.
#include "zq/main/app.h"

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exefile.h"
#include "base/os/win32/install/install.h"
#include "base/os/win32/osinstall.h"
#include "base/os/win32/osinstance.h"
#include "base/os/win32/ospath.h"
#include "base/os/win32/osprocess.h"
#include "base/os/win32/ossysteminfo.h"
#include "base/os/win32/oswindow.h"
#include "base/rtl/array.h"
#include "base/rtl/cmdline.h"
#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "engine/event/event.h"
#include "net/diaglib/win32/diag.h"
#include "net/msg/msg.h"
#include "zq/download/download.h"
#include "zq/lang/lang.h"
#include "zq/main/appparam.h"
#include "zq/main/appstart.h"
#include "zq/param/param.h"
#include "zq/pref/pref.h"
#include "zq/ui/game/gm.h"

#include <windows.h>

namespace {

// The installer services that the install-folder dialog and checks use.
const OsInstallServices s_installServices = {
    IInStrGetLocalizedGameName,
    InstallGetPath,
    InstallGetSpecialFolder,
    InstallGetText,
    InstallSetDialogTexts,
};

LogQueue * s_logReader;
HCmdParser s_params_parser;
HArchive s_archive;

// The local data archive beside the program, named after it; one that is
// missing or damaged beyond repair starts empty. The downloader's run
// begins with it, so that it sees every file the program reads.
void OpenArchive () {
    wchar_t path[OS_PATH_CHARS];
    PathGetProgramPath(path, OS_PATH_CHARS);
    PathSetExtension(path, path, L".dat", OS_PATH_CHARS);
    int error = FILE_SUCCESS;
    s_archive = ArchiveOpen(path, FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    if (!s_archive) {
        LogMsg(2, L"The data archive %s cannot be opened (error %d)", path, error);
        return;
    }
    ArchiveSetDefault(s_archive);
    DownloadBeginRun();
}

// Every line also goes to the debugger's output as it is logged: the history
// is read only by the crash report, and a debugger (or a test run under
// Wine) follows the program's log there.
void DebugSink (int, const wchar_t text[]) {
    OsDebugOutputLine(text);
}

// The parser's messages, one a line, for the message box.
void ParamError (const wchar_t message[], unsigned, const wchar_t[], const wchar_t[], void * param) {
    LogMsg(2, L"Command line: %s", message);
    TArray<wchar_t> & text = *static_cast<TArray<wchar_t> *>(param);
    StrArrayPrintf(&text, L"%s\r\n", message);
}

} // namespace

bool AppGetFlagParam (unsigned param) {
    return s_params_parser && CmdParserGetString(s_params_parser, param).u != 0;
}

void AppStartup () {
    // The crash reporter's built-in texts keep their English defaults until
    // localized strings exist to replace them (ErrSetBuiltInText).
    s_logReader = LogQueueCreate(0);
    if (!LogAddSink(DebugSink))
        LogMsg(1, "The log has no slot for the debugger's output");
    OsSetCurrentDirToProgram();
    ExeWatchdogStart(EXE_WATCHDOG_FLAG_KEY_REPORT, 0);
    IInStrSetLocalizedGameName(AppGetName());
    OsInstallSetServices(&s_installServices);

    // A command line that cannot be used stops the program before anything
    // starts: every message of the parser, a value it could not read
    // included, is shown and the exit code says it failed.
    s_params_parser = AppParamCreateParser();
    TArray<wchar_t> errors;
    const bool parsed = CmdParserParse(s_params_parser, nullptr, ParamError, nullptr, &errors);
    if (!parsed || errors.Count()) {
        TArray<wchar_t> text;
        StrArrayPrintf(&text, L"The command line cannot be used:\r\n\r\n%s", errors.Count() ? errors.Ptr() : L"");
        OsShowErrorMessage(APP_COMMAND_LINE_CAPTION, text.Ptr());
        ExeSetExitCode(APP_EXIT_BAD_COMMAND_LINE);
        ExeShutdown();
        return;
    }
    if (CmdParserGetString(s_params_parser, APP_PARAM_EXIT).u) {
        ExeShutdown();
        return;
    }

    wchar_t folder[OS_PATH_CHARS];
    PathGetProgramDir(folder, OS_PATH_CHARS);
    OsSetProgramPath(folder);

    // The network diagnostics in place of the game, their log in the
    // user-data folder.
    if (CmdParserGetString(s_params_parser, APP_PARAM_DIAG).u) {
        wchar_t log[OS_PATH_CHARS];
        InstallGetUserDataPath(log, OS_PATH_CHARS);
        if (log[0] && !PathIsSlash(log[StrLen(log) - 1]))
            StrCat(log, L"\\", OS_PATH_CHARS);
        StrCat(log, DiagGetLogFileName(), OS_PATH_CHARS);
        DiagRunDialog(log);
        ExeShutdown();
        return;
    }

    // One copy at a time: the archive and the preferences are the first
    // copy's.
    bool timedOut = false;
    if (OsSingleInstanceCheck(APP_WINDOW_TITLE, &timedOut)) {
        LogMsg(1, "Another copy of the program runs%s: this one ends", timedOut ? " without a window to bring forward" : "");
        ExeShutdown();
        return;
    }

    unsigned defCount;
    const CmdArgDef * defs = AppParamGetDefs(&defCount);
    ParamSetParser(s_params_parser, defs, defCount);
    LangInitialize(OsGetDefaultLanguage());
    OpenArchive();
    // The skill lists' sort method and view mode take the game view's
    // tables of values, already when they are read.
    PrefSetListProc(GmPrefEnumValues);
    PrefLoad();
    if (CmdParserGetString(s_params_parser, APP_PARAM_PREFRESETLOCAL).u)
        PrefReset();

    // The main loop: the game's event context, run by the worker threads.
    EventContextCreate(AppStartHandler, 0, nullptr);
}

void AppShutdown () {
    // The channels registered before the entry; the exit-time check finds
    // them gone.
    MsgChannelDestroyAll();
    PrefDestroy();
    ParamSetParser(nullptr, nullptr, 0);
    if (s_archive) {
        HandleClose(s_archive);
        s_archive = nullptr;
    }
    if (s_params_parser) {
        HandleClose(s_params_parser);
        s_params_parser = nullptr;
    }
    LogRemoveSink(DebugSink);
    if (s_logReader) {
        LogQueueDestroy(s_logReader);
        s_logReader = nullptr;
    }
}
