// The reporting roads: the failed assertion, the unhandled exception (with
// the spare stack of a stack overflow), the thread report of the watchdog,
// and the common finish of a report.
#include "base/os/win32/exe/errdump/errlocal.h"

#include "base/os/win32/exe/exe.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"

#include <windows.h>

#include <atomic>
#include <cstring>

namespace {

// The thread whose failure is being reported; 0 while none is.
std::atomic<DWORD> s_reportOwner{ 0 };

// The first failing thread owns the report, and a second failure on it
// goes on as before. A failure on another thread meanwhile waits for the
// report's end, which ends the process.
void ClaimReport () {
    const DWORD self = GetCurrentThreadId();
    DWORD owner = 0;
    if (s_reportOwner.compare_exchange_strong(owner, self) || owner == self)
        return;
    for (;;)
        Sleep(INFINITE);
}

// Reports under way on the owning thread. A failure while one is written
// (a window procedure that the crash dialog's message loop runs, a fault in
// the report itself) is nested: its report goes to the log and the process
// ends at once, with no second dialog over the first.
int s_reportDepth;
// The exception record last reported by ErrHandleException: the search
// that goes on after the event guard's report reaches the top-level filter
// with the same record, which then only ends the process.
std::atomic<const EXCEPTION_RECORD *> s_reportedRecord{ nullptr };

[[noreturn]] void EndNow (unsigned code) {
    TerminateProcess(GetCurrentProcess(), code);
    for (;;)
        Sleep(INFINITE);
}

long ReportException (_EXCEPTION_POINTERS * ep);

// While a report is under way, a hardware fault on the reporting thread is
// reported (nested, so the process then ends) before any frame handler of
// the dialog's or the system's sees it: a handler that swallowed it would
// leave the dialog over a program that cannot go on.
long __stdcall NestedFaultHandler(_EXCEPTION_POINTERS * ep) {
    if (s_reportDepth <= 0 || s_reportOwner.load() != GetCurrentThreadId())
        return EXCEPTION_CONTINUE_SEARCH;
    switch (ep->ExceptionRecord->ExceptionCode) {
        case EXCEPTION_ACCESS_VIOLATION:
        case EXCEPTION_ILLEGAL_INSTRUCTION:
        case EXCEPTION_PRIV_INSTRUCTION:
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
        case EXCEPTION_STACK_OVERFLOW:
            ReportException(ep);
            break;
        default:
            break;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

void * s_nestedHandler;

// Counts a report in; the first installs the nested-fault handler.
bool EnterReport () {
    const bool nested = s_reportDepth > 0;
    if (s_reportDepth++ == 0)
        s_nestedHandler = AddVectoredExceptionHandler(1, NestedFaultHandler);
    return nested;
}

void LeaveReport () {
    if (--s_reportDepth == 0 && s_nestedHandler) {
        RemoveVectoredExceptionHandler(s_nestedHandler);
        s_nestedHandler = nullptr;
    }
}

constexpr DWORD CODE_BREAKPOINT = 0x80000003;
constexpr DWORD CODE_STACK_OVERFLOW = 0xC00000FD;
constexpr DWORD CODE_ACCESS_VIOLATION = 0xC0000005;
constexpr unsigned SPARE_STACK_BYTES = 64 * 1024;
// The source line that an exception report names, with this file's path.
constexpr int EXCEPTION_REPORT_LINE = 1085;

// Writes the report of one exception; the stack may be the spare one.
long ReportException (_EXCEPTION_POINTERS * ep) {
    ClaimReport();
    const EXCEPTION_RECORD * record = ep->ExceptionRecord;
    const bool nested = EnterReport();
    bool overflow = record->ExceptionCode == CODE_STACK_OVERFLOW;
    ErrReport * report = ErrReportCreate();
    if (!report && nested)
        EndNow((unsigned)record->ExceptionCode);
    if (report) {
        ErrReportHeading(report, "Crash");
        ErrReportPrintf(report, "%s: %08x %s\r\n", "Exception", (unsigned)record->ExceptionCode, "");
        if (record->ExceptionCode == CODE_ACCESS_VIOLATION && record->NumberParameters >= 2)
            ErrReportPrintf(report, "Memory at address %08x could not be %s\r\n", (unsigned)record->ExceptionInformation[1], record->ExceptionInformation[0] ? "written" : "read");
        ErrReportApplication(report);
        ErrReportSystem(report);
        ErrSymbols symbols;
        ErrSymbolsOpen(&symbols, nullptr);
        ErrReportThread(report, &symbols, GetCurrentThread(), L"", ep->ContextRecord, !overflow);
        ErrReportErrorLogs(report);
        ErrReportExtraSections(report);
        if (nested) {
            ErrReportWriteLog(report);
            ErrWriteMinidump(ep);
            MemDisableLeakReport();
            EndNow((unsigned)record->ExceptionCode);
        }
        ErrReportFinish(report, &symbols, "Exception", __FILE__, EXCEPTION_REPORT_LINE, ep);
        ErrSymbolsClose(&symbols);
        ErrReportDestroy(report);
    }
    LeaveReport();
    s_reportedRecord = record;
    MemDisableLeakReport();
    return ERR_EXCEPTION_EXECUTE_HANDLER;
}

// Calls proc (param) on the stack whose top is top; the old stack pointer
// is kept at the top of the new stack.
__attribute__((noinline)) long CallOnStack (long (*proc)(_EXCEPTION_POINTERS *), _EXCEPTION_POINTERS * param, void * top) {
    long result;
    __asm__ volatile(
        "movl %%esp, %%ebx\n\t"
        "movl %[top], %%esp\n\t"
        "pushl %%ebx\n\t"
        "subl $12, %%esp\n\t"
        "pushl %[param]\n\t"
        "call *%[proc]\n\t"
        "addl $16, %%esp\n\t"
        "popl %%esp\n\t"
        : "=a"(result)
        : [top] "S"(top), [param] "D"(param), [proc] "0"(proc)
        : "ebx", "ecx", "edx", "memory", "cc");
    return result;
}

void AssertRoad (const char expr[], const char path[], int line, const ErrCallerState & state) {
    ClaimReport();
    const bool nested = EnterReport();
    CONTEXT context;
    memset(&context, 0, sizeof(context));
    context.ContextFlags = CONTEXT_FULL;
    RtlCaptureContext(&context);
    context.Eip = state.m_eip;
    context.Esp = state.m_esp;
    context.Ebp = state.m_ebp;

    ErrReport * report = ErrReportCreate();
    if (!report) {
        if (nested)
            EndNow(1);
        LeaveReport();
        return;
    }
    ErrReportHeading(report, "Crash");
    ErrReportPrintf(report, "%s: %s\r\n%s(%d)\r\n", "Assertion", expr, path, line);
    ErrReportApplication(report);
    ErrReportSystem(report);
    ErrSymbols symbols;
    ErrSymbolsOpen(&symbols, nullptr);
    ErrReportThread(report, &symbols, GetCurrentThread(), L"", &context, true);
    ErrReportErrorLogs(report);
    ErrReportExtraSections(report);
    if (nested) {
        ErrReportWriteLog(report);
        ErrWriteMinidump(nullptr);
        MemDisableLeakReport();
        EndNow(1);
    }
    ErrReportFinish(report, &symbols, "Assertion", path, line, nullptr);
    ErrSymbolsClose(&symbols);
    ErrReportDestroy(report);
    LeaveReport();
}

void ThreadReportProc (const TList<ExeThread> & threads, const ExeThread *) {
    ErrReportThreads(threads);
}

// Linking this file installs the full assertion road and the watchdog's
// thread report.
struct ErrInstall {
    ErrInstall() {
        ErrSetAssertRoad(AssertRoad);
        ExeSetThreadReportProc(ThreadReportProc);
    }
};
ErrInstall s_install;

} // namespace

void ErrReportFinish (ErrReport * report, ErrSymbols * symbols, const char kind[], const char path[], int line, _EXCEPTION_POINTERS * ep) {
    ErrReportWriteLog(report);
    ExeHideTopmostWindow();
    if (!ErrDialogSkipped())
        ErrCrashDialog(symbols->m_fileName, kind, path, line, sizeof(report->m_text), report->m_text);
    ErrWriteMinidump(ep);
}

long ErrHandleException (_EXCEPTION_POINTERS * ep) {
    DWORD code = ep->ExceptionRecord->ExceptionCode;
    if (code == CODE_BREAKPOINT) {
        ep->ContextRecord->Eip += 1;
        return ERR_EXCEPTION_CONTINUE_EXECUTION;
    }
    if (code == CODE_STACK_OVERFLOW) {
        void * stack = VirtualAlloc(nullptr, SPARE_STACK_BYTES, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (stack) {
            long result = CallOnStack(ReportException, ep, (char *)stack + SPARE_STACK_BYTES);
            VirtualFree(stack, 0, MEM_RELEASE);
            return result;
        }
    }
    return ReportException(ep);
}

long __stdcall ErrUnhandledExceptionFilter(_EXCEPTION_POINTERS * ep) {
    // Reported already, by the guard that let the search go on: the
    // report's verdict is carried out.
    if (ep->ExceptionRecord->ExceptionCode != CODE_BREAKPOINT && s_reportedRecord.load() == ep->ExceptionRecord)
        EndNow((unsigned)ep->ExceptionRecord->ExceptionCode);
    return ErrHandleException(ep);
}

long ErrFilterBreakpoint (_EXCEPTION_POINTERS * ep) {
    if (ep->ExceptionRecord->ExceptionCode != CODE_BREAKPOINT)
        return ERR_EXCEPTION_EXECUTE_HANDLER;
    uint8_t bytes[2];
    if (ErrReadMemory((const void *)(uintptr_t)ep->ContextRecord->Eip, bytes, sizeof(bytes)) && bytes[0] == 0xCC && (bytes[1] == 0xC3 || bytes[1] == 0xCC))
        return ERR_EXCEPTION_EXECUTE_HANDLER;
    ep->ContextRecord->Eip += 1;
    return ERR_EXCEPTION_CONTINUE_EXECUTION;
}

void ErrReportThreads (const TList<ExeThread> & threads) {
    ErrReport * report = ErrReportCreate();
    if (!report)
        return;
    ErrReportHeading(report, "Crash");
    ErrReportPrintf(report, "Check Deadlock\r\n");
    ErrReportApplication(report);
    ErrReportSystem(report);
    ErrSymbols symbols;
    ErrSymbolsOpen(&symbols, nullptr);

    // A listed thread that is the reporting thread itself is not suspended.
    DWORD self = GetCurrentThreadId();
    auto isSelf = [self] (const ExeThread * t) { return GetThreadId((HANDLE)t->m_handle) == self; };
    for (const ExeThread * t = threads.Head(); t; t = threads.ListNext(t)) {
        if (!isSelf(t))
            SuspendThread((HANDLE)t->m_handle);
    }
    for (const ExeThread * t = threads.Head(); t; t = threads.ListNext(t)) {
        CONTEXT context;
        memset(&context, 0, sizeof(context));
        context.ContextFlags = CONTEXT_FULL;
        if (isSelf(t))
            RtlCaptureContext(&context);
        else if (!GetThreadContext((HANDLE)t->m_handle, &context))
            continue;
        ErrReportThread(report, &symbols, t->m_handle, t->m_name, &context, true);
    }
    for (const ExeThread * t = threads.Head(); t; t = threads.ListNext(t)) {
        if (!isSelf(t))
            ResumeThread((HANDLE)t->m_handle);
    }

    ErrReportWriteLog(report);
    ErrSymbolsClose(&symbols);
    ErrReportDestroy(report);
}

int OsResetStackGuard (uint32_t exceptionCode) {
    if (exceptionCode != CODE_STACK_OVERFLOW)
        return 0;
    volatile uint8_t here = 0;
    MEMORY_BASIC_INFORMATION info;
    if (!VirtualQuery((const void *)&here, &info, sizeof(info)))
        return 0;
    uintptr_t allocationBase = (uintptr_t)info.AllocationBase;
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    uintptr_t page = system.dwPageSize;

    ULONG guarantee = 0;
    if (!(GetVersion() & 0x80000000)) {
        using FSetThreadStackGuarantee = BOOL(WINAPI *)(PULONG);
        FSetThreadStackGuarantee query = (FSetThreadStackGuarantee)(void *)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadStackGuarantee");
        if (!query || !query(&guarantee))
            guarantee = 0;
    }
    uintptr_t guardBytes = (guarantee + page - 1) / page * page + (guarantee ? page : 0);
    if (guardBytes < 2 * page)
        guardBytes = 2 * page;

    uintptr_t stackPage = (uintptr_t)&here & ~(page - 1);
    if (stackPage < allocationBase + page + guardBytes)
        return 0;
    uintptr_t guard = stackPage - guardBytes;
    if (!VirtualAlloc((void *)guard, guardBytes, MEM_COMMIT, PAGE_READWRITE))
        return 0;
    DWORD old;
    if (!VirtualProtect((void *)guard, guardBytes, PAGE_READWRITE | PAGE_GUARD, &old))
        return 0;
    return 1;
}
