// Shared by the crash reporter's own files.
#pragma once

#include "base/os/win32/exe/errdump/errdump.h"

// Reads memory that may be unmapped; false when any byte is unreadable.
bool ErrReadMemory (const void * address, void * dst, unsigned bytes);

// Appends the report to the log, takes a top-most pop-up out of the way,
// shows the dialog and writes the minidump.
void ErrReportFinish (ErrReport * report, ErrSymbols * symbols, const char kind[], const char path[], int line, _EXCEPTION_POINTERS * ep);

// Whether the tests switched the dialog off.
bool ErrDialogSkipped ();

// The deployment's values as they stand.
const ErrMailDeployment & ErrMailGetDeployment ();
// The user's sender address (ANSI).
const char * ErrMailGetSender ();
