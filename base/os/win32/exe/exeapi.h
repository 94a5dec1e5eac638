// Internals of the platform layer's spine, shared by the layer's modules
// (threads, timers, workers, file requests, sockets, look-ups): the OS
// operation table, the per-thread wait permission, the I/O counters and
// the teardown hooks.
#pragma once

#include "base/os/win32/exe/exe.h"

#include <cstdint>

// The file requests' and the sockets' own operations; each of those
// modules defines its record and registers it from its file-scope
// initialiser (ExeApiSetFileOps, ExeApiSetSocketOps).
struct ExeApiFileOps;
struct ExeApiSocketOps;

// The OS operation table, filled once before the entry. The slots of the
// spine itself are typed here; the file-request slots (open, open with
// CreateFile parameters, close, read, write, flush, marker, set time) and
// the socket slots (connect, cancel connect, send, send with notify,
// disconnect, close, set option) live in their modules' records.
struct ExeApi {
    void (*shutdown)();
    void (*run)();
    void (*initialize)();
    void (*destroy)(unsigned waitMs);
    void (*sleep)(unsigned ms);
    void (*notImplemented)();
    void * (*allocBuffer)(unsigned bytes);
    void (*freeBuffer)(void * buffer);
    const ExeApiFileOps * file;
    unsigned (*returnOne)();
    unsigned (*waitTask)(void * file, unsigned key, unsigned ms);
    const ExeApiSocketOps * socket;
    void (*socketSetNotifyProc)();
    void (*reserved25)();
    unsigned (*reserved27)();
    void (*reserved28)();
    void (*reserved29)();
};

// The table (read-only once filled).
const ExeApi & ExeApiGet ();
// Registers a module's operations; each once.
void ExeApiSetFileOps (const ExeApiFileOps * ops);
void ExeApiSetSocketOps (const ExeApiSocketOps * ops);
// For tests that inject faults: puts other file slots in place while no
// file request is in flight; returns the slots that were in force.
const ExeApiFileOps * ExeApiReplaceFileOps (const ExeApiFileOps * ops);

// Teardown steps of other modules of the layer, run by ExeDestroy: the
// socket thread's stop (after the workers) and the look-up thread's stop
// (after the timer thread). Each registered once; unset steps are skipped.
using FExeTeardownProc = void (*)(unsigned waitMs);
constexpr unsigned EXE_TEARDOWN_SOCKETS = 0;
constexpr unsigned EXE_TEARDOWN_LOOKUPS = 1;
constexpr unsigned EXE_TEARDOWNS = 2;
void ExeApiSetTeardownProc (unsigned step, FExeTeardownProc proc);
// Runs a registered step (an unset one does nothing).
void ExeRunTeardownProc (unsigned step, unsigned waitMs);

// The calling thread's permission to block in a wait that depends on the
// workers: 0 may, non-zero may not (a worker outside its idle pass).
void ExeSetFailWaitCall (unsigned value);
unsigned ExeGetFailWaitCall ();

void ExeIoCounterIncrement (unsigned id);
void ExeIoCounterDecrement (unsigned id);

// The clock offset fixed from the multimedia timer's value t at first use:
// t + offset lands at 0x7FFF0000 or 0xFFFF0000 plus t's low 16 bits (plus
// one); the offset is odd.
uint32_t ExeClockOffsetFor (uint32_t t);

// The command line to keep: wide unless it is missing or empty, else the
// ANSI line converted into a MemAlloc block (*allocated set).
const wchar_t * ExeCaptureCommandLine (const wchar_t wide[], const char ansi[], bool * allocated);

// The named-thread list and its lock, for reports of the threads.
struct CritSect;
CritSect * ExeThreadLock ();
TList<ExeThread> * ExeThreadList ();

// Workers (w9xthread.cpp), for the spine's start, teardown and checks.
void W9xWorkersInitialize ();
void W9xWorkersDestroy (unsigned waitMs);
void W9xRun ();
void W9xShutdown ();
unsigned W9xWaitTask (void * file, unsigned key, unsigned ms);
unsigned W9xIdleProcCount ();

// For tests: the sleep of the watchdog's wait for named threads to end at
// shutdown (null: ExeSleep).
void ExeWatchdogSetDrainSleep (void (*sleep)(unsigned ms));

// For tests: the timer thread's clock (null: ExeTimeGetMs), and a wait for
// one whole turn of the timer thread that starts after the call.
void ExeTimerSetClock (unsigned (*clock)());
void ExeTimerSync ();
