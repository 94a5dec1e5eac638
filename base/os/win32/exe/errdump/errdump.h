// The crash reporter: the full report of a failed assertion, of an
// exception that nobody handles and of running out of memory; the thread
// report of the shutdown watchdog; the minidump, the crash dialog and the
// report mail.
//
// Linking this library (any reference to ErrUnhandledExceptionFilter, which
// the process entry installs) also installs the full assertion road and the
// watchdog's thread report at start-up.
//
// Every report is best-effort and draws nothing from the allocator: memory
// may be exhausted when it runs.
#pragma once

#include "base/rtl/list.h"

#include <cstdint>

struct _EXCEPTION_POINTERS;
struct _CONTEXT;
struct ExeThread;

// Exception filter verdicts.
constexpr long ERR_EXCEPTION_EXECUTE_HANDLER = 1;
constexpr long ERR_EXCEPTION_CONTINUE_EXECUTION = -1;

// The exception road: a breakpoint is stepped over (-1); anything else
// writes the crash report, shows the dialog, writes the minidump and
// returns 1. A stack overflow is reported on a spare stack.
long ErrHandleException (_EXCEPTION_POINTERS * ep);
// The process's top-level unhandled-exception filter.
long __stdcall ErrUnhandledExceptionFilter(_EXCEPTION_POINTERS * ep);
// 1 for anything but a breakpoint and for a breakpoint followed by a return
// instruction or another breakpoint byte; otherwise the context's
// instruction pointer moves past the breakpoint and the result is -1.
long ErrFilterBreakpoint (_EXCEPTION_POINTERS * ep);
// Re-arms the current thread's stack guard after a stack overflow (code
// 0xC00000FD); 1 when it did, else 0.
int OsResetStackGuard (uint32_t exceptionCode);

// The watchdog's report of the listed named threads ("Check Deadlock"),
// appended to the log file; the threads run on.
void ErrReportThreads (const TList<ExeThread> & threads);

// The user's address for the report mail (converted to the ANSI code page,
// cut to 127 bytes).
void ErrSetReportSender (const wchar_t address[]);

// Adds a titled section to every later crash report.
void ErrReportAddSection (const char title[], const char text[]);

// The report buffer.
constexpr unsigned ERR_REPORT_TEXT_BYTES = 0x80000;
constexpr unsigned ERR_REPORT_PATH_CHARS = 260;
struct ErrReport {
    unsigned m_used;
    wchar_t m_logPath[ERR_REPORT_PATH_CHARS];
    char m_text[ERR_REPORT_TEXT_BYTES + 1];
};

// A new buffer from the system's virtual memory (null when there is none),
// empty, with the log path filled in; ErrReportDestroy releases it.
ErrReport * ErrReportCreate ();
void ErrReportDestroy (ErrReport * report);
// Appends formatted text (Windows conventions: %s narrow, %S wide) within
// the room left; a line feed not preceded by a carriage return becomes a
// space.
void ErrReportPrintf (ErrReport * report, const char format[], ...) __attribute__((format(ms_printf, 2, 3)));
// Appends bytes as printable text, others as "."; nothing when they do not
// fit.
void ErrReportAppendAscii (ErrReport * report, const void * bytes, unsigned count);
// Appends the text to the log file.
void ErrReportWriteLog (const ErrReport * report);

// Sections of a report.
void ErrReportHeading (ErrReport * report, const char title[]);
void ErrReportApplication (ErrReport * report);
void ErrReportSystem (ErrReport * report);
void ErrReportErrorLogs (ErrReport * report);
void ErrReportExtraSections (ErrReport * report);

// The symbol engine of one report.
struct ErrSymbols {
    void * m_module;
    void * m_process;
    const char * m_fileName;
    char m_modulePath[260];
    bool m_use64;
    void * m_stackWalk;
    void * m_functionTableAccess;
    void * m_getModuleBase;
    void * m_stackWalk64;
    void * m_functionTableAccess64;
    void * m_getModuleBase64;
};
void ErrSymbolsOpen (ErrSymbols * symbols, void * module);
void ErrSymbolsClose (ErrSymbols * symbols);

// A thread's section: registers, memory around them, code bytes, trace and
// raw stack. name is empty for the failing thread. Rows of memory that
// touch a secret block (MemSecretAdd) are left out.
void ErrReportThread (ErrReport * report, ErrSymbols * symbols, void * thread, const wchar_t name[], const _CONTEXT * context, bool dumpRegisters);

// Writes "Crash.dmp" in the program's folder, for a fatal error only: the
// secret blocks (MemSecretAdd) are zeroed first, so the dump holds none.
void ErrWriteMinidump (_EXCEPTION_POINTERS * ep);

// The full path of a file in the program's folder.
void ErrProgramFilePath (const wchar_t name[], wchar_t dst[], unsigned chars);

// The crash dialog. Shows the dialog modally; returns when it closes.
void ErrCrashDialog (const char caption[], const char kind[], const char path[], int line, unsigned room, char report[]);

// For tests only: how a report treats the dialog. Never anything but
// ERR_DIALOG_SHOW outside tests.
enum EErrDialogMode {
    ERR_DIALOG_SHOW,
    ERR_DIALOG_SKIP,
};
void ErrSetDialogMode (EErrDialogMode mode);

// The report mail.

// The deployment's values: the report server ("host:port"; port 25 when
// none) and its time-out, the recipients ("a; b"), the default sender (the
// envelope's, and the body's when the user withholds an address) and the
// mail domain of the greeting.
struct ErrMailDeployment {
    const char * server;
    unsigned timeoutMs;
    const char * recipients;
    const char * defaultSender;
    const char * mailDomain;
};
// Replaces the deployment's values (the texts are copied, cut to 127
// bytes) and presets the user's sender to the default sender; null
// restores the built-in ones.
void ErrMailSetDeployment (const ErrMailDeployment * deployment);

constexpr unsigned ERR_MAIL_RECORD_BYTES = 2332;
constexpr uint32_t ERR_MAIL_STILL_ACTIVE = 259;

// Builds the mail record at the end of the report buffer (cutting the
// report there) and starts the mail thread; returns its handle or null.
void * ErrMailSend (const char caption[], const char server[], const char kind[], const char path[], int line, const char notes[], unsigned room, char report[], bool includeSender);
// Whether the thread has finished, and its exit code (0 sent, 1 failed).
bool ErrMailPoll (void * thread, uint32_t * exitCode);
// Stops the mail: its socket is shut down and the thread leaves at its
// next step; waits for it (at most 10 s) and closes it. Nothing for none.
void ErrMailAbort (void * thread);
