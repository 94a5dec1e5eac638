// The process services the run-time library needs from the platform: the
// end of the process or of a thread, the calling thread's id, address
// space held in reserve, the memory status, and the plain text files and
// message box of the error reports.
#pragma once

#include <cstdint>

// Ends the process at once with the exit code; no destructors run.
[[noreturn]] void OsTerminateProcess (unsigned exitCode);
// Ends the calling thread.
[[noreturn]] void OsExitThread (unsigned exitCode);
unsigned OsGetCurrentThreadId ();

// Reserves address space (no memory) of that size; null when it cannot.
void * OsReserveAddressSpace (unsigned bytes);
void OsReleaseAddressSpace (void * address);

// Appends text to the file of that name in the program's folder, creating
// it; false when it cannot be opened or written.
bool OsAppendToProgramFile (const wchar_t name[], const char text[]);

// Hands the text, as one line, to the debugger's output: a debugger that
// is attached shows it (under Wine, the "seh" channel's warnings); with
// none the system drops it. Text past OS_DEBUG_LINE_CHARS is cut.
constexpr unsigned OS_DEBUG_LINE_CHARS = 1024;
void OsDebugOutputLine (const wchar_t text[]);

// A text file written from its start: null when it cannot be created (the
// system error is logged).
struct OsTextFile;
OsTextFile * OsTextFileCreate (const char name[]);
void OsTextFileWrite (OsTextFile * file, const char text[]);
void OsTextFileClose (OsTextFile * file);

// The system's memory in MiB and its load in percent.
struct MemStatus {
    unsigned totalPhysMb;
    unsigned availPhysMb;
    unsigned totalPageFileMb;
    unsigned availPageFileMb;
    unsigned totalVirtualMb;
    unsigned availVirtualMb;
    unsigned memoryLoad;
};
static_assert(sizeof(MemStatus) == 28);
void OsGetMemoryStatus (MemStatus * status);

// Shows a task-modal error box with OK and Cancel, first moving a topmost
// pop-up active window out of its way; true when OK was chosen.
bool OsMemoryErrorBox (const char text[]);

// Dynamic libraries: null when the library cannot be loaded or lacks the
// procedure. A null library is ignored by OsLibraryFree.
void * OsLibraryLoad (const wchar_t path[]);
void * OsLibraryGetProc (void * library, const char name[]);
void OsLibraryFree (void * library);

// The calling thread's COM apartment (single-threaded), for threads that
// call COM-based platform interfaces; false when it could not be entered.
// Every successful initialisation is paired with one uninitialisation.
bool OsComInitializeThread ();
void OsComUninitializeThread ();
// Raises the calling thread to above-normal priority.
void OsRaiseThreadPriority ();
