// Assertions and fatal errors.
//
// Every failed check of the program ends in ErrAssertFailed with the
// condition's source text, its source path and line. It writes the crash
// report to "Halvorik.log" and ends the process with exit code 1 without
// running exit-time destructors.
#pragma once

[[noreturn]] void ErrAssertFailed (const char expr[], const char path[], int line);

#define ASSERT(expr) \
    ((expr) ? (void)0 : ErrAssertFailed(#expr, __FILE__, __LINE__))

// Fails with a fixed text, for states that must never be reached.
#define FATAL(text) ErrAssertFailed((text), __FILE__, __LINE__)

// The crash reporter installs its report through this seam; until it does,
// the assertion road writes the assertion lines to the log file alone.
// The procedure writes the report and returns; the process then ends.
using FErrAssertReportProc = void (*)(const char expr[], const char path[], int line);
void ErrSetAssertReportProc (FErrAssertReportProc proc);

// The ten built-in texts of the crash dialog and mail (index < 10; others
// are ignored). The table keeps the pointers it is given.
constexpr unsigned ERR_BUILT_IN_TEXTS = 10;
void ErrSetBuiltInText (unsigned index, const char text[]);
const char * ErrGetBuiltInText (unsigned index);
