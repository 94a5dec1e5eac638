#include "base/os/win32/exe/errdump/errdump.h"
#include "base/os/win32/exe/errdump/errtestfiles_test.h"

#include "base/os/win32/exe/exe.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

int s_failingValue = 3;

// Death tests end the process one way or another; the exit code of an
// unhandled exception is the platform's.
bool AnyExit (int) {
    return true;
}

// What every crash report holds: the heading and kind line first, the
// application and system sections, the failing thread, the log lines.
void ExpectFullReport (const std::string & log, const std::string & kindLines) {
    EXPECT_EQ(log.rfind("*--> Crash <--*\r\n" + kindLines + "App: Zq.exe\r\n", 0), 0u) << log.substr(0, 300);
    EXPECT_NE(log.find("*--> System <--*\r\nName: "), std::string::npos);
    EXPECT_NE(log.find("*--> Thread 0x"), std::string::npos);
    EXPECT_NE(log.find("\r\neip="), std::string::npos);
    EXPECT_NE(ErrTestSection(log, "Code").find("  "), std::string::npos);
    EXPECT_NE(ErrTestSection(log, "Stack").find("  "), std::string::npos);
    EXPECT_NE(ErrTestSection(log, "Error Logs").find("(2) before the crash\r\n"), std::string::npos) << ErrTestSection(log, "Error Logs");
    // Every report leaves a minidump and no leak report.
    EXPECT_EQ(ErrTestRead(L"Crash.dmp").substr(0, 4), "MDMP");
    EXPECT_FALSE(ErrTestExists(L"MemLeak.log"));
    EXPECT_EQ(GetFileAttributesW(L"MemLeak.log"), INVALID_FILE_ATTRIBUTES);
}

// Run by the dying child before it crashes: no dialog, and a log history
// with a line in it (the history keeps lines while a reader is open).
void PrepareCrash () {
    ErrSetDialogMode(ERR_DIALOG_SKIP);
    (void)LogQueueCreate(0);
    LogMsg(2, "before the crash");
}

// Register rows of at least one register: the dump follows the registers.
bool HasRegisterRows (const std::string & log) {
    for (const char * r : { "eax", "ebx", "ecx", "edx", "esi", "edi" }) {
        if (log.find(std::string("\r\n") + r + "-32 ") != std::string::npos)
            return true;
    }
    return false;
}

// Recurses while *limit is positive: past any stack the test has.
__attribute__((noinline)) int Recurse (volatile int * limit) {
    volatile char pad[512];
    pad[0] = (char)*limit;
    if (*limit <= 0)
        return 0;
    *limit = *limit - 1;
    return Recurse(limit) + pad[0];
}

// An address that the optimiser cannot see through.
volatile uintptr_t s_badAddress = 0x24;

constexpr int CHECK_LINE = __LINE__ + 2;
void FailTheCheck () {
    ASSERT(s_failingValue == 4);
}

DWORD WINAPI WaitForEvent (void * event) {
    return WaitForSingleObject((HANDLE)event, INFINITE);
}

} // namespace

TEST(ErrDeathTest, AssertionWritesTheFullReportUpToTheCap) {
    ErrTestRemoveReports();
    auto crash = [] {
        PrepareCrash();
        // Extra sections larger than the room left are cut at the cap.
        ErrReportAddSection("Game Context", std::string(ERR_REPORT_TEXT_BYTES, 'g').c_str());
        FailTheCheck();
    };
    EXPECT_EXIT(crash(), testing::ExitedWithCode(1), "");
    std::string log = ErrTestRead(L"Halvorik.log");
    std::string where = std::string(__FILE__) + "(" + std::to_string(CHECK_LINE) + ")\r\n";
    ExpectFullReport(log, "Assertion: s_failingValue == 4\r\n" + where);
    EXPECT_TRUE(HasRegisterRows(log));
    EXPECT_NE(log.find("*--> Game Context <--*\r\nggg"), std::string::npos);
    EXPECT_EQ(log.size(), ERR_REPORT_TEXT_BYTES);
    EXPECT_EQ(log.find('\0'), std::string::npos);
}

// Two threads failing at once: the first owns the report, the second
// waits for the process to end; the log holds one report.
TEST(ErrDeathTest, TwoThreadsFailingAtOnceWriteOneReport) {
    ErrTestRemoveReports();
    auto crash = [] {
        PrepareCrash();
        static std::atomic<int> ready{ 0 };
        auto fail = [] {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            FailTheCheck();
        };
        std::thread first(fail);
        std::thread second(fail);
        first.join();
        second.join();
    };
    EXPECT_EXIT(crash(), testing::ExitedWithCode(1), "");
    const std::string log = ErrTestRead(L"Halvorik.log");
    size_t reports = 0;
    for (size_t at = log.find("*--> Crash <--*"); at != std::string::npos; at = log.find("*--> Crash <--*", at + 1))
        ++reports;
    EXPECT_EQ(reports, 1u) << log.substr(0, 400);
}

TEST(ErrDeathTest, AccessViolationNamesAddressAndAccess) {
    ErrTestRemoveReports();
    auto crash = [] {
        PrepareCrash();
        SetUnhandledExceptionFilter(ErrUnhandledExceptionFilter);
        *(volatile int *)s_badAddress = 1;
    };
    EXPECT_EXIT(crash(), AnyExit, "");
    std::string log = ErrTestRead(L"Halvorik.log");
    ExpectFullReport(log, "Exception: c0000005 \r\nMemory at address 00000024 could not be written\r\n");
    EXPECT_TRUE(HasRegisterRows(log));
    EXPECT_EQ(ErrTestSection(log, "Code").find("  "), 8u);
}

// The crash dialog's message loop runs the thread's other windows: one that
// faults there is a failure inside the report. Its report is written too,
// and the process ends without a second dialog and without waiting for the
// first to be answered.
LRESULT CALLBACK FaultOnPost (HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_APP)
        *(volatile int *)s_badAddress = 2;
    return DefWindowProcW(window, msg, wParam, lParam);
}

TEST(ErrDeathTest, AFaultInsideTheCrashDialogEndsTheProcess) {
    ErrTestRemoveReports();
    auto crash = [] {
        PrepareCrash();
        ErrSetDialogMode(ERR_DIALOG_SHOW);
        SetUnhandledExceptionFilter(ErrUnhandledExceptionFilter);
        WNDCLASSW wc = {};
        wc.lpfnWndProc = FaultOnPost;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ErrFaultOnPost";
        RegisterClassW(&wc);
        HWND window = CreateWindowW(L"ErrFaultOnPost", L"", 0, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
        PostMessageW(window, WM_APP, 0, 0);
        // A dialog left waiting ends the child with a code of its own.
        std::thread([] {
            Sleep(30000);
            ExitProcess(7);
        }).detach();
        *(volatile int *)s_badAddress = 1;
    };
    EXPECT_EXIT(crash(), testing::ExitedWithCode(0xC0000005), "");
    const std::string log = ErrTestRead(L"Halvorik.log");
    size_t reports = 0;
    for (size_t at = log.find("*--> Crash <--*"); at != std::string::npos; at = log.find("*--> Crash <--*", at + 1))
        ++reports;
    EXPECT_EQ(reports, 2u) << log.substr(0, 400);
    EXPECT_NE(log.find("Memory at address 00000024 could not be written"), std::string::npos);
}

TEST(ErrDeathTest, StackOverflowIsReportedOnTheSpareStack) {
    ErrTestRemoveReports();
    auto crash = [] {
        PrepareCrash();
        SetUnhandledExceptionFilter(ErrUnhandledExceptionFilter);
        volatile int limit = 0x7FFFFFFF;
        Recurse(&limit);
    };
    EXPECT_EXIT(crash(), AnyExit, "");
    std::string log = ErrTestRead(L"Halvorik.log");
    ExpectFullReport(log, "Exception: c00000fd \r\n");
    // No register memory after a stack overflow.
    EXPECT_FALSE(HasRegisterRows(log));
    EXPECT_NE(log.find(" esp="), std::string::npos);
}

TEST(ErrDeathTest, OutOfMemoryOnAWorkerIsReported) {
    // The request is legal but cannot be met: the worker that asked
    // reports, and its report reads the log history.
    ErrTestRemoveReports();
    auto crash = [] {
        PrepareCrash();
        std::thread worker([] { (void)MemAlloc(MAX_ALLOC - 1, 0, "c:\\zq\\worker.cpp", 77); });
        worker.join();
    };
    EXPECT_EXIT(crash(), testing::ExitedWithCode(1), "");
    std::string log = ErrTestRead(L"Halvorik.log");
    ExpectFullReport(log, "Assertion: Out of memory\r\nc:\\zq\\worker.cpp(77)\r\n");
}

TEST(ErrException, BreakpointIsSteppedOverAndExecutionGoesOn) {
    LPTOP_LEVEL_EXCEPTION_FILTER old = SetUnhandledExceptionFilter(ErrUnhandledExceptionFilter);
    // The one-byte instruction right after the breakpoint still runs.
    int result;
    __asm__ volatile("xorl %%eax, %%eax\n\tint3\n\tincl %%eax"
                     : "=a"(result));
    SetUnhandledExceptionFilter(old);
    EXPECT_EQ(result, 1);
}

struct BreakpointCase {
    uint32_t code;
    uint8_t bytes[2];
    bool readable;
    long verdict;
    unsigned advance;
};

TEST(ErrException, FilterBreakpointDecidesByTheFollowingByte) {
    static const BreakpointCase cases[] = {
        { 0xC0000005, { 0xCC, 0x90 }, true, 1, 0 },
        { 0x80000003, { 0xCC, 0xC3 }, true, 1, 0 },
        { 0x80000003, { 0xCC, 0xCC }, true, 1, 0 },
        { 0x80000003, { 0xCC, 0x90 }, true, -1, 1 },
        { 0x80000003, { 0xCD, 0x03 }, true, -1, 1 },
        { 0x80000003, { 0, 0 }, false, -1, 1 },
    };
    for (const BreakpointCase & c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " " << (int)c.bytes[1] << " " << c.readable);
        uint8_t code[2] = { c.bytes[0], c.bytes[1] };
        EXCEPTION_RECORD record = {};
        record.ExceptionCode = c.code;
        CONTEXT context = {};
        context.Eip = c.readable ? (DWORD)(uintptr_t)code : 0x20;
        EXCEPTION_POINTERS ep = { &record, &context };
        DWORD before = context.Eip;
        EXPECT_EQ(ErrFilterBreakpoint(&ep), c.verdict);
        EXPECT_EQ(context.Eip - before, c.advance);
    }
}

TEST(ErrException, ThreadReportListsNamedThreadsAndLetsThemRun) {
    ErrTestRemoveReports();
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, WaitForEvent, stop, 0, nullptr);
    ExeThread record = {};
    record.m_handle = thread;
    wcscpy(record.m_name, L"ExeLookup");
    TList<ExeThread> threads(LinkOffsetOf(&ExeThread::m_link));
    threads.ListLinkTail(&record);

    ErrReportThreads(threads);
    threads.ListUnlinkNode(&record);

    std::string log = ErrTestRead(L"Halvorik.log");
    EXPECT_EQ(log.rfind("*--> Crash <--*\r\nCheck Deadlock\r\nApp: Zq.exe\r\n", 0), 0u) << log.substr(0, 200);
    char heading[64];
    _snprintf(heading, sizeof(heading), "*--> ExeLookupThread %#x <--*\r\n", (unsigned)(uintptr_t)thread);
    EXPECT_NE(log.find(heading), std::string::npos) << heading;
    EXPECT_NE(ErrTestSection(log, "Stack").find("  "), std::string::npos);
    EXPECT_EQ(log.find("Error Logs"), std::string::npos);
    EXPECT_FALSE(ErrTestExists(L"Crash.dmp"));
    EXPECT_FALSE(MemLeakReportDisabled());

    // The thread was resumed: it still ends when told to.
    SetEvent(stop);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    CloseHandle(stop);
}

struct AccessCase {
    ULONG_PTR kind;
    const char * line;
};

TEST(ErrException, ReportedAccessViolationNamesTheAccess) {
    // The road without the death: the report is written and the verdict is
    // to run the handler.
    ErrSetDialogMode(ERR_DIALOG_SKIP);
    static const AccessCase cases[] = {
        { 0, "Memory at address 00001234 could not be read\r\n" },
        { 1, "Memory at address 00001234 could not be written\r\n" },
        { 8, "Memory at address 00001234 could not be written\r\n" },
    };
    for (const AccessCase & c : cases) {
        SCOPED_TRACE(c.line);
        ErrTestRemoveReports();
        EXCEPTION_RECORD record = {};
        record.ExceptionCode = 0xC0000005;
        record.NumberParameters = 2;
        record.ExceptionInformation[0] = c.kind;
        record.ExceptionInformation[1] = 0x1234;
        CONTEXT context = {};
        context.ContextFlags = CONTEXT_FULL;
        RtlCaptureContext(&context);
        EXCEPTION_POINTERS ep = { &record, &context };
        EXPECT_EQ(ErrHandleException(&ep), 1);
        std::string log = ErrTestRead(L"Halvorik.log");
        EXPECT_EQ(log.rfind(std::string("*--> Crash <--*\r\nException: c0000005 \r\n") + c.line, 0), 0u) << log.substr(0, 200);
    }
    // A reported exception switches the exit-time leak report off.
    EXPECT_TRUE(MemLeakReportDisabled());
    ErrSetDialogMode(ERR_DIALOG_SHOW);
}

TEST(ErrException, NullPathNamesTheReportersOwnSource) {
    static std::string s_path;
    ErrSetAssertReportProc([] (const char *, const char path[], int) {
        s_path = path;
        throw 1;
    });
    try {
        ErrAssertFailed("x", nullptr, 5);
    } catch (int) {
    }
    ErrSetAssertReportProc(nullptr);
    EXPECT_NE(s_path.find("err.cpp"), std::string::npos) << s_path;
}

TEST(ErrException, ResetStackGuardOnlyAfterAnOverflow) {
    EXPECT_EQ(OsResetStackGuard(0xC0000005), 0);
    EXPECT_EQ(OsResetStackGuard(0x80000003), 0);
    // On a thread of its own: the guard lies just below the current stack
    // page.
    int result = -1;
    DWORD protect = 0;
    std::thread([&] {
        result = OsResetStackGuard(0xC00000FD);
        volatile uint8_t here = 0;
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        uintptr_t page = ((uintptr_t)&here & ~(uintptr_t)(system.dwPageSize - 1)) - system.dwPageSize;
        MEMORY_BASIC_INFORMATION info;
        VirtualQuery((const void *)page, &info, sizeof(info));
        protect = info.Protect;
    }).join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(protect, (DWORD)(PAGE_READWRITE | PAGE_GUARD));
}
