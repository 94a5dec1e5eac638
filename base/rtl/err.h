// Assertions and fatal errors.
//
// Every failed check of the program ends in ErrAssertFailed with the
// condition's source text, its source path and line. The crash reporter
// (base/os/win32/exe/errdump) writes the full crash report to
// "Halvorik.log", shows the crash dialog and writes "Crash.dmp"; a program
// that does not link the crash reporter writes the assertion lines alone.
// Either way the process ends with exit code 1 without running exit-time
// destructors.
#pragma once

#include <cstdint>

[[noreturn]] void ErrAssertFailed (const char expr[], const char path[], int line);

#define ASSERT(expr) \
    ((expr) ? (void)0 : ErrAssertFailed(#expr, __FILE__, __LINE__))

// Fails with a fixed text, for states that must never be reached.
#define FATAL(text) ErrAssertFailed((text), __FILE__, __LINE__)

// The caller state that ErrAssertFailed captures on entry: an instruction
// address inside the handler, its stack and frame pointers.
struct ErrCallerState {
    uint32_t m_eip;
    uint32_t m_esp;
    uint32_t m_ebp;
};

// The full assertion report. The crash reporter installs it when it is
// linked; the procedure writes the report and returns, the process then
// ends. The path is never null here.
using FErrAssertRoad = void (*)(const char expr[], const char path[], int line, const ErrCallerState & state);
void ErrSetAssertRoad (FErrAssertRoad road);

// For tests: a procedure that replaces every report (it may throw to catch
// the assertion's text; see testcatch.h). Null restores the report.
using FErrAssertReportProc = void (*)(const char expr[], const char path[], int line);
void ErrSetAssertReportProc (FErrAssertReportProc proc);

// The ten built-in texts of the crash dialog and mail (index < 10; others
// are ignored), each pre-set to its English default. The table keeps the
// pointers it is given.
constexpr unsigned ERR_BUILT_IN_TEXTS = 10;
void ErrSetBuiltInText (unsigned index, const char text[]);
const char * ErrGetBuiltInText (unsigned index);
