// The process spine of the platform layer: the layer's start and teardown,
// the main thread's body, the millisecond clock, named threads, the timer
// thread, the shutdown watchdog, and the worker threads' idle procedures
// and task waits.
//
// Millisecond times are 32-bit values of ExeTimeGetMs. The clock starts
// within 65.5 seconds of a 32-bit wrap, so two times are compared by the
// sign of their 32-bit difference, never directly.
#pragma once

#include "base/rtl/list.h"

#include <cstdint>

struct PropContext;

// Layer start and teardown, main thread.

// Starts the worker threads once and registers the teardown to run at
// process exit. Any number of calls, from any thread.
void ExeInitialize ();

// The main thread's body: wakes one worker for an idle pass, then blocks
// until ExeShutdown has been called.
void ExeRun ();

// Requests shutdown: ExeRun returns. Any thread, any number of times.
void ExeShutdown ();

void ExeSleep (unsigned ms);

// The program's entry sequence: raises the timer resolution, calls
// startup, ExeRun and shutdown in turn, restores the resolution and
// returns the exit code (0 unless ExeSetExitCode gave another).
int ExeMain (void (*startup)(), void (*shutdown)());
// The code ExeMain returns; any thread.
void ExeSetExitCode (int code);

// The timer period the entry asks for, given the timer device's smallest
// and largest periods: at least 1 ms, at most the largest.
unsigned ExeTimerPeriodFor (unsigned periodMin, unsigned periodMax);

// I/O counters, changed by interlocked operations, read without a lock.
constexpr unsigned NUM_IOPERF_COUNTERS = 17;
constexpr unsigned EXE_IOCOUNTER_THREADS_RUNNING = 1;
constexpr unsigned EXE_IOCOUNTER_THREADS_STARTED = 2;
constexpr unsigned EXE_IOCOUNTER_LOOKUPS_PENDING = 14;
constexpr unsigned EXE_IOCOUNTER_LOOKUPS_STARTED = 15;
unsigned ExeGetIoCounter (unsigned id);

// The layer's 32-bit millisecond clock (see above).
unsigned ExeTimeGetMs ();
// The system time as a FILETIME value (100 ns units since 1601, UTC).
uint64_t ExeTimeGetFileTime ();

// The process's wide command line, captured before the entry.
const wchar_t * OsGetCommandLine ();

// Overwrites with '*' the value given to the switch name ("-name value",
// "-name=value", "-name:value", "/name ...", the name in any case) in the
// program's copies of its command line: the captured line, the system's
// wide and narrow lines and the run-time library's lines and argument
// vectors. For a secret given on the command line, once it is parsed; the
// line keeps its shape, so a restart with it still parses.
void OsWipeCommandLineValue (const wchar_t name[], const wchar_t value[]);

// Formats narrow text (at most 255 characters) and fails with it as a
// fatal error, with no source file and line 0.
[[noreturn]] void ExeFatal (const char format[], ...) __attribute__((format(ms_printf, 1, 2)));

// Makes filter the process's top-level unhandled-exception filter (the
// crash reporter's, which the entry installs first).
struct _EXCEPTION_POINTERS;
using FExeExceptionFilter = long(__stdcall *)(_EXCEPTION_POINTERS * ep);
void ExeSetUnhandledExceptionFilter (FExeExceptionFilter filter);

// Makes the active window not topmost and hides it when it is a topmost
// pop-up, so that a message box shown next is not covered.
void ExeHideTopmostWindow ();

// Idle procedures and task waits.

// Called by the worker holding the idle token with the worker's clock and
// its thread id (1 or 2). Returns the ms after which it wants to be called
// again: 0 at once, EXE_IDLE_NO_WISH none.
using FExeIdleProc = unsigned (*)(unsigned now, unsigned threadId);
constexpr unsigned EXE_IDLE_NO_WISH = 0xFFFFFFFF;

// Starts the layer, then appends proc (the same proc may be added twice
// and is then called twice per pass).
void ExeIdleProcAdd (FExeIdleProc proc);
// Removes the first entry equal to proc by moving the last entry into its
// place; a proc that is not there is ignored.
void ExeIdleProcRemove (FExeIdleProc proc);

constexpr unsigned EXE_WAIT_INFINITE = 0xFFFFFFFF;

// 1 when no pending or running task has key (finished or never issued).
// With ms 0, 0 while it is queued or running; otherwise waits up to ms
// (EXE_WAIT_INFINITE: no limit) and returns 1 when it finished, 0 on
// time-out. file is not used.
unsigned ExeWaitTask (void * file, unsigned key, unsigned ms);

// Named threads.

struct ExeThread;
// A thread procedure reads its parameter from the record and returns the
// thread's exit code.
using FExeThreadProc = unsigned (*)(ExeThread * thread);

constexpr unsigned EXE_THREAD_NAME_CHARS = 16;

// One per named thread, in the thread list from just before its procedure
// runs until it returns.
struct ExeThread {
    TLink<ExeThread> m_link;
    FExeThreadProc m_proc;
    void * m_handle;
    uintptr_t m_param;
    wchar_t m_name[EXE_THREAD_NAME_CHARS];
};

using HExeThread = void *;

// Starts a named thread (name cut to 15 characters). Never fails: a thread
// that cannot be created is fatal. The caller owns the handle.
HExeThread ExeThreadCreate (FExeThreadProc proc, uintptr_t param, const wchar_t name[]);
// Waits without limit for the thread to end, then closes the handle.
void ExeThreadWait (HExeThread thread);

// The timer thread.

struct ExeTimer;
using HExeTimer = ExeTimer *;

// Returns the ms until the next call: >= 0 re-arms at now + result, -1
// leaves the timer stopped; any other negative value re-arms after 120000
// ms and is logged once per timer.
using FExeTimerProc = int (*)(uintptr_t param);

constexpr int EXE_TIMER_STOPPED = -1;
constexpr int EXE_TIMER_NEGATIVE_DELAY = 120000;

// ExeTimerSetDelay flag: only move an armed timer earlier; a stop request
// is ignored.
constexpr unsigned EXE_TIMER_FLAG_EARLIER_ONLY = 1;
// ExeTimerDestroy flag: wait until no call of the timer's procedure is in
// progress (skipped on the timer thread itself).
constexpr unsigned EXE_TIMER_FLAG_WAIT = 1;

// Creates a timer due after firstDelay ms (-1: stopped). *timer is set
// before the timer can first fire. context is the property context made
// current while the procedure runs (may be null).
void ExeTimerCreate (HExeTimer * timer, FExeTimerProc proc, int firstDelay, uintptr_t param, PropContext * context);
// Re-arms at now + delay (delay >= 0) or stops (-1) the timer.
void ExeTimerSetDelay (HExeTimer timer, int delay, unsigned flags);
// Destroys the timer; a due timer is not called any more. Once per timer.
void ExeTimerDestroy (HExeTimer timer, unsigned flags);
// Stops the timer thread and checks that no timer and no idle procedure is
// left. Part of the teardown.
void ExeTimerShutdown (unsigned waitMs);

// The shutdown watchdog.

// Watchdog flag bit 0: the key chord (Ctrl, Alt, Shift, D and L held)
// writes a report of every named thread's stack to the log file.
constexpr unsigned EXE_WATCHDOG_FLAG_KEY_REPORT = 1;

// flags = (flags | set) & ~clear; a non-zero set also starts the watchdog
// thread, once.
void ExeWatchdogStart (unsigned set, unsigned clear);
// Stops the watchdog, waits up to 10 s for the named threads to end, and
// logs "Deadlock on shutdown" with a thread report for those that do not.
// Part of the teardown.
void ExeWatchdogStop (unsigned waitMs);

// The thread report that the watchdog asks for: a report of the listed
// named threads' stacks ("Check Deadlock") appended to the log file; the
// threads run on afterwards. The crash reporter installs it; until then
// the report is the heading and the threads' names in the log. Called
// with the thread lock held; deadlocked may be null.
using FExeThreadReportProc = void (*)(const TList<ExeThread> & threads, const ExeThread * deadlocked);
void ExeSetThreadReportProc (FExeThreadReportProc proc);
