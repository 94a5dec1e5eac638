// The spine's process-wide state: the values captured before the entry,
// the OS operation table, the layer's start and teardown, the clock and
// the I/O counters.
#include "base/os/win32/exe/exeapi.h"

#include "base/os/win32/oscritsect.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"

#include <atomic>
#include <windows.h>
#include <winsock2.h>

#include <mmsystem.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

const wchar_t * s_commandLine;
bool s_commandLineAllocated;

volatile LONG s_clockOffset; // 0 until fixed; the offset is odd

DWORD s_tlsFailWaitCall = (DWORD)-1;

ExeApi s_api;
FExeTeardownProc s_teardownProcs[EXE_TEARDOWNS];

CritSect s_startupLock;
volatile LONG s_teardownPending = 1;

volatile LONG s_ioCounters[NUM_IOPERF_COUNTERS];

void ApiNotImplemented () {
    FATAL("Not implemented");
}

void * ApiAllocBuffer (unsigned bytes) {
    return MemAlloc(bytes, 0, __FILE__, __LINE__);
}

unsigned ApiReturnOne () {
    return 1;
}

void ApiSocketSetNotifyProc () {
    FATAL("SocketSetNotifyProc");
}

void ApiNothing () {}

unsigned ApiReturnZero () {
    return 0;
}

void FillApi () {
    ASSERT(!s_api.initialize);
    s_api.shutdown = W9xShutdown;
    s_api.run = W9xRun;
    s_api.initialize = W9xWorkersInitialize;
    s_api.destroy = W9xWorkersDestroy;
    s_api.sleep = ExeSleep;
    s_api.notImplemented = ApiNotImplemented;
    s_api.allocBuffer = ApiAllocBuffer;
    s_api.freeBuffer = MemFreeProc;
    s_api.returnOne = ApiReturnOne;
    s_api.waitTask = W9xWaitTask;
    s_api.socketSetNotifyProc = ApiSocketSetNotifyProc;
    s_api.reserved25 = ApiNothing;
    s_api.reserved27 = ApiReturnZero;
    s_api.reserved28 = ApiNothing;
    s_api.reserved29 = ApiNothing;
}

// Runs at process exit, registered by the first start of the layer.
void ExeDestroy () {
    s_api.destroy(EXE_WAIT_INFINITE);
    ExeTimerShutdown(EXE_WAIT_INFINITE);
    ExeRunTeardownProc(EXE_TEARDOWN_LOOKUPS, EXE_WAIT_INFINITE);
    ExeWatchdogStop(EXE_WAIT_INFINITE);
    WSACleanup();
    TlsFree(s_tlsFailWaitCall);
    s_tlsFailWaitCall = (DWORD)-1;
}

// Before the entry, ahead of ordinary initialisers: the command line, the
// clock, the thread-local slot, Windows Sockets, the table and the
// start-up lock.
class ExeSpineInit {
public:
    ExeSpineInit() {
        s_commandLine = ExeCaptureCommandLine(GetCommandLineW(), GetCommandLineA(), &s_commandLineAllocated);
        ExeTimeGetMs();

        ASSERT(s_tlsFailWaitCall == (DWORD)-1);
        s_tlsFailWaitCall = TlsAlloc();
        ASSERT(s_tlsFailWaitCall != (DWORD)-1);

        WSADATA data;
        if (int error = WSAStartup(MAKEWORD(1, 1), &data))
            ExeFatal("WSAStartup %#x", (unsigned)error);
        if (data.wVersion != MAKEWORD(1, 1))
            ExeFatal("WSA version %#x", (unsigned)data.wVersion);
        FillApi();
        CritSectInit(&s_startupLock);
    }
    ~ExeSpineInit() {
        if (s_commandLineAllocated)
            MemFree(const_cast<wchar_t *>(s_commandLine));
        s_commandLine = nullptr;
        s_commandLineAllocated = false;
    }
};

ExeSpineInit s_spineInit __attribute__((init_priority(200)));

} // namespace

const ExeApi & ExeApiGet () {
    return s_api;
}

void ExeApiSetFileOps (const ExeApiFileOps * ops) {
    ASSERT(!s_api.file);
    s_api.file = ops;
}

const ExeApiFileOps * ExeApiReplaceFileOps (const ExeApiFileOps * ops) {
    ASSERT(ops);
    const ExeApiFileOps * previous = s_api.file;
    s_api.file = ops;
    return previous;
}

void ExeApiSetSocketOps (const ExeApiSocketOps * ops) {
    ASSERT(!s_api.socket);
    s_api.socket = ops;
}

void ExeApiSetTeardownProc (unsigned step, FExeTeardownProc proc) {
    ASSERT(step < EXE_TEARDOWNS);
    ASSERT(!s_teardownProcs[step]);
    s_teardownProcs[step] = proc;
}

void ExeRunTeardownProc (unsigned step, unsigned waitMs) {
    ASSERT(step < EXE_TEARDOWNS);
    if (s_teardownProcs[step])
        s_teardownProcs[step](waitMs);
}

const wchar_t * ExeCaptureCommandLine (const wchar_t wide[], const char ansi[], bool * allocated) {
    *allocated = false;
    if (wide && *wide)
        return wide;
    ASSERT(ansi && *ansi);
    int chars = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
    ASSERT(chars > 0);
    wchar_t * line = (wchar_t *)MemAlloc((unsigned)chars * sizeof(wchar_t), 0, "oscmd.cpp", 42);
    MultiByteToWideChar(CP_ACP, 0, ansi, -1, line, chars);
    *allocated = true;
    return line;
}

const wchar_t * OsGetCommandLine () {
    return s_commandLine;
}

namespace {

template <class TChar>
TChar Lower (TChar c) {
    return c >= 'A' && c <= 'Z' ? (TChar)(c - 'A' + 'a') : c;
}

// Overwrites the value after each "-name" or "/name" in a writable line.
template <class TChar>
void WipeValueInLine (TChar * line, const TChar name[], const TChar value[]) {
    if (!line || !value[0])
        return;
    size_t nameLen = 0, valueLen = 0;
    while (name[nameLen])
        ++nameLen;
    while (value[valueLen])
        ++valueLen;
    for (TChar * p = line; *p; ++p) {
        if (*p != '-' && *p != '/')
            continue;
        size_t i = 0;
        while (i < nameLen && p[1 + i] && Lower(p[1 + i]) == Lower(name[i]))
            ++i;
        if (i != nameLen)
            continue;
        TChar * v = p + 1 + nameLen;
        if (*v == '=' || *v == ':')
            ++v;
        else
            while (*v == ' ' || *v == '\t')
                ++v;
        if (*v == '"')
            ++v;
        size_t k = 0;
        while (k < valueLen && v[k] == value[k])
            ++k;
        if (k == valueLen) {
            for (k = 0; k < valueLen; ++k)
                v[k] = '*';
        }
    }
}

// The same for an argument vector: a value in the argument after the
// switch, or in the switch's own argument after '=' or ':'.
template <class TChar>
void WipeValueInArgs (int count, TChar ** args, const TChar name[], const TChar value[]) {
    if (!args)
        return;
    for (int i = 0; i < count; ++i) {
        if (!args[i])
            continue;
        WipeValueInLine(args[i], name, value);
        const TChar * a = args[i];
        if (i + 1 < count && args[i + 1] && (a[0] == '-' || a[0] == '/')) {
            size_t n = 0;
            while (name[n] && a[1 + n] && Lower(a[1 + n]) == Lower(name[n]))
                ++n;
            if (!name[n] && !a[1 + n]) {
                TChar * next = args[i + 1];
                size_t k = 0;
                while (value[k] && next[k] == value[k])
                    ++k;
                if (!value[k]) {
                    for (k = 0; next[k]; ++k)
                        next[k] = '*';
                }
            }
        }
    }
}

// Overwrites each copy of value that stands as a whole terminated text
// in the heaps' blocks, in use or free: argument vectors the system's
// libraries built for themselves, and the freed ones they replaced. A
// value shorter than four characters is left to the line wipes, for as a
// whole text it could be any short word.
template <class TChar>
void WipeValueInHeaps (const TChar value[]) {
    size_t chars = 0;
    while (value[chars])
        ++chars;
    if (chars < 4)
        return;
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(64, heaps);
    for (DWORD h = 0; h < count && h < 64; ++h) {
        if (!HeapLock(heaps[h]))
            continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[h], &entry)) {
            if (entry.wFlags & (PROCESS_HEAP_REGION | PROCESS_HEAP_UNCOMMITTED_RANGE))
                continue;
            TChar * data = static_cast<TChar *>(entry.lpData);
            const size_t room = entry.cbData / sizeof(TChar);
            for (size_t i = 0; i + chars < room; ++i) {
                if (data[i] != value[0] || (i && data[i - 1]) || data[i + chars])
                    continue;
                size_t k = 1;
                while (k < chars && data[i + k] == value[k])
                    ++k;
                if (k == chars) {
                    for (k = 0; k < chars; ++k)
                        data[i + k] = '*';
                }
            }
        }
        HeapUnlock(heaps[h]);
    }
}

} // namespace

// The stack below the parser's frame that start-up may have used.
constexpr unsigned COMMAND_LINE_STACK_BYTES = 256 * 1024;

void OsWipeCommandLineValue (const wchar_t name[], const wchar_t value[]) {
    if (!name || !value || !value[0])
        return;
    // The narrow forms, in the system's code page.
    char narrowName[64], narrowValue[1024];
    const bool narrow = WideCharToMultiByte(CP_ACP, 0, name, -1, narrowName, sizeof(narrowName), nullptr, nullptr) > 0 && WideCharToMultiByte(CP_ACP, 0, value, -1, narrowValue, sizeof(narrowValue), nullptr, nullptr) > 0;
    if (s_commandLineAllocated)
        WipeValueInLine(const_cast<wchar_t *>(s_commandLine), name, value);
    WipeValueInLine(GetCommandLineW(), name, value);
    if (narrow)
        WipeValueInLine(GetCommandLineA(), narrowName, narrowValue);
    // Each run-time library loaded in the process (the program's and those
    // of the system's own libraries) keeps lines and vectors of its own.
    static const wchar_t * const CRTS[] = { L"msvcrt.dll", L"ucrtbase.dll", L"msvcr120.dll", L"msvcr110.dll", L"msvcr100.dll", L"msvcr90.dll", L"msvcr80.dll", L"msvcr71.dll", L"msvcr70.dll" };
    for (const wchar_t * crtName : CRTS) {
        const HMODULE crt = GetModuleHandleW(crtName);
        if (!crt)
            continue;
        using FArgc = int * (*)();
        using FWide = wchar_t *** (*)();
        using FNarrow = char *** (*)();
        using FWideLine = wchar_t ** (*)();
        using FNarrowLine = char ** (*)();
        const auto argc = (FArgc)(void *)GetProcAddress(crt, "__p___argc");
        const int count = argc && argc() ? *argc() : 0;
        if (const auto wargv = (FWide)(void *)GetProcAddress(crt, "__p___wargv"); wargv && wargv())
            WipeValueInArgs(count, *wargv(), name, value);
        if (const auto argv = (FNarrow)(void *)GetProcAddress(crt, "__p___argv"); argv && argv() && narrow)
            WipeValueInArgs(count, *argv(), narrowName, narrowValue);
        if (const auto line = (FWideLine)(void *)GetProcAddress(crt, "__p__wcmdln"); line && line())
            WipeValueInLine(*line(), name, value);
        if (const auto line = (FNarrowLine)(void *)GetProcAddress(crt, "__p__acmdln"); line && line() && narrow)
            WipeValueInLine(*line(), narrowName, narrowValue);
    }
    WipeValueInArgs(__argc, __wargv, name, value);
    if (narrow)
        WipeValueInArgs(__argc, __argv, narrowName, narrowValue);
    WipeValueInHeaps(value);
    if (narrow)
        WipeValueInHeaps(narrowValue);
    MemWipe(narrowValue, sizeof(narrowValue));
    // The system's start-up code formatted the command line in frames of
    // this thread's stack that have returned since: their copies go too.
    MemWipeStack(COMMAND_LINE_STACK_BYTES);
}

void ExeInitialize () {
    if (InterlockedExchange(&s_teardownPending, 0) == 1)
        atexit(ExeDestroy);
    CCritSectLock lock(&s_startupLock);
    s_api.initialize();
}

void ExeRun () {
    ExeInitialize();
    s_api.run();
}

void ExeShutdown () {
    s_api.shutdown();
}

void ExeSleep (unsigned ms) {
    Sleep(ms);
}

void ExeSetFailWaitCall (unsigned value) {
    TlsSetValue(s_tlsFailWaitCall, (void *)(uintptr_t)value);
}

unsigned ExeGetFailWaitCall () {
    return (unsigned)(uintptr_t)TlsGetValue(s_tlsFailWaitCall);
}

unsigned ExeGetIoCounter (unsigned id) {
    ASSERT(id < NUM_IOPERF_COUNTERS);
    return (unsigned)s_ioCounters[id];
}

void ExeIoCounterIncrement (unsigned id) {
    ASSERT(id < NUM_IOPERF_COUNTERS);
    InterlockedIncrement(&s_ioCounters[id]);
}

void ExeIoCounterDecrement (unsigned id) {
    ASSERT(id < NUM_IOPERF_COUNTERS);
    InterlockedDecrement(&s_ioCounters[id]);
}

uint32_t ExeClockOffsetFor (uint32_t t) {
    uint32_t x = (t & 0xFFFF) | 0x7FFF0000;
    if (!(t & 0x80))
        x |= 0x80000000;
    return (x - t) | 1;
}

unsigned ExeTimeGetMs () {
    DWORD t = timeGetTime();
    LONG offset = s_clockOffset;
    if (!offset) {
        LONG fixed = (LONG)ExeClockOffsetFor(t);
        LONG previous = InterlockedCompareExchange(&s_clockOffset, fixed, 0);
        offset = previous ? previous : fixed;
    }
    return t + (uint32_t)offset;
}

uint64_t ExeTimeGetFileTime () {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
}

void ExeFatal (const char format[], ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    _vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    text[sizeof(text) - 1] = 0;
    ErrAssertFailed(text, nullptr, 0);
}

void ExeSetUnhandledExceptionFilter (FExeExceptionFilter filter) {
    SetUnhandledExceptionFilter((LPTOP_LEVEL_EXCEPTION_FILTER)filter);
}

void ExeHideTopmostWindow () {
    HWND window = GetActiveWindow();
    if (!window)
        return;
    if (!(GetWindowLongW(window, GWL_STYLE) & WS_POPUP))
        return;
    if (!(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST))
        return;
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
}

unsigned ExeTimerPeriodFor (unsigned periodMin, unsigned periodMax) {
    unsigned period = periodMin < 1 ? 1 : periodMin;
    return period > periodMax ? periodMax : period;
}

namespace {

std::atomic<int> s_exitCode;

} // namespace

void ExeSetExitCode (int code) {
    s_exitCode.store(code);
}

int ExeMain (void (*startup)(), void (*shutdown)()) {
    TIMECAPS caps;
    unsigned period = 0;
    if (timeGetDevCaps(&caps, sizeof(caps)) == TIMERR_NOERROR) {
        period = ExeTimerPeriodFor(caps.wPeriodMin, caps.wPeriodMax);
        if (timeBeginPeriod(period) != TIMERR_NOERROR)
            period = 0;
    }
    startup();
    ExeRun();
    shutdown();
    if (period)
        timeEndPeriod(period);
    return s_exitCode.load();
}
