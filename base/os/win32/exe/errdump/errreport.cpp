// The crash report: the report buffer, its sections, the log file, the
// symbol engine and stack walk, and the minidump.
#include "base/os/win32/exe/errdump/errlocal.h"

#include "base/os/win32/ossysteminfo.h"
#include "base/os/win32/oswindow.h"
#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"

#include <windows.h>
#include <winsock2.h>

#include <dbghelp.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

// A dump row is four 32-bit words. The row formats and the word arrays in ErrReportThread spell
// out 16 bytes by hand, so they must change together with this value.
constexpr unsigned ROW_BYTES = 16;
// Register and code dumps start two rows before their address, so six rows cover offsets -32 to
// +63.
constexpr unsigned ROWS_AROUND = 6;
// 64 rows of 16 bytes dump up to 1024 bytes upwards from esp.
constexpr unsigned STACK_ROWS = 64;
// The bound also ends a walk over a damaged stack whose frames lead back to each other.
constexpr unsigned TRACE_FRAMES = 100;
constexpr unsigned LOG_RING = 4;

// The extra sections: made before a failure, never cleared. Its count
// includes the terminator.
TArray<char> s_extraSections;

// Keeps the array one C string across calls by dropping the old terminator before the new text
// goes in. On an empty array "ab" gives a count of 3; adding "c" then cuts it to 2, appends one
// character and ends at 4.
void AppendExtra (const char text[]) {
    unsigned bytes = (unsigned)strlen(text);
    if (s_extraSections.Count())
        s_extraSections.ArraySetCount(s_extraSections.Count() - 1);
    s_extraSections.ArrayAppend(text, bytes);
    s_extraSections.ArrayAdd(0);
}

// Substitutes for walker routines that the symbol library lacks.
BOOL WINAPI NoStackWalk (DWORD, HANDLE, HANDLE, LPSTACKFRAME, PVOID, PREAD_PROCESS_MEMORY_ROUTINE, PFUNCTION_TABLE_ACCESS_ROUTINE, PGET_MODULE_BASE_ROUTINE, PTRANSLATE_ADDRESS_ROUTINE) {
    // A false result ends WalkFrames at its first call, so the Trace section keeps its heading but
    // lists no frames.
    return FALSE;
}
PVOID WINAPI NoFunctionTableAccess (HANDLE, DWORD) {
    return nullptr;
}
DWORD WINAPI NoGetModuleBase (HANDLE, DWORD) {
    return 0;
}
BOOL WINAPI NoStackWalk64 (DWORD, HANDLE, HANDLE, LPSTACKFRAME64, PVOID, PREAD_PROCESS_MEMORY_ROUTINE64, PFUNCTION_TABLE_ACCESS_ROUTINE64, PGET_MODULE_BASE_ROUTINE64, PTRANSLATE_ADDRESS_ROUTINE64) {
    return FALSE;
}
PVOID WINAPI NoFunctionTableAccess64 (HANDLE, DWORD64) {
    return nullptr;
}
DWORD64 WINAPI NoGetModuleBase64 (HANDLE, DWORD64) {
    return 0;
}

using FStackWalk = decltype(&NoStackWalk);
using FStackWalk64 = decltype(&NoStackWalk64);
using FSymInitialize = BOOL(WINAPI *)(HANDLE, PCSTR, BOOL);
using FSymCleanup = BOOL(WINAPI *)(HANDLE);

// Fills all the walker pointers so that TraceFrames can call through them without null checks,
// even when the symbol library is absent or fails to start.
void SetSubstitutes (ErrSymbols * symbols) {
    symbols->m_use64 = false;
    symbols->m_stackWalk = (void *)NoStackWalk;
    symbols->m_functionTableAccess = (void *)NoFunctionTableAccess;
    symbols->m_getModuleBase = (void *)NoGetModuleBase;
    symbols->m_stackWalk64 = (void *)NoStackWalk64;
    symbols->m_functionTableAccess64 = (void *)NoFunctionTableAccess64;
    symbols->m_getModuleBase64 = (void *)NoGetModuleBase64;
}

void * ProcOr (HMODULE module, const char name[], void * substitute) {
    FARPROC proc = GetProcAddress(module, name);
    return proc ? (void *)proc : substitute;
}

// Walks up to TRACE_FRAMES frames with one walker and its two routines; the
// 32-bit and 64-bit walkers differ only in their record types.
template <class TFrame, class TWalk, class TTableAccess, class TModuleBase>
void WalkFrames (ErrReport * report, HANDLE thread, const CONTEXT * context, TWalk walk, TTableAccess tableAccess, TModuleBase moduleBase) {
    HANDLE process = GetCurrentProcess();
    // The walker updates this record in place, so it carries the state from one frame to the next.
    // It starts from zero with just the program counter, frame and stack addresses of the context
    // filled in.
    TFrame frame = {};
    frame.AddrPC.Offset = context->Eip;
    frame.AddrPC.Mode = AddrModeFlat;
    frame.AddrFrame.Offset = context->Ebp;
    frame.AddrFrame.Mode = AddrModeFlat;
    frame.AddrStack.Offset = context->Esp;
    frame.AddrStack.Mode = AddrModeFlat;
    for (unsigned i = 0; i < TRACE_FRAMES; ++i) {
        if (!walk(IMAGE_FILE_MACHINE_I386, process, thread, &frame, nullptr, nullptr, tableAccess, moduleBase, nullptr))
            break;
        // The casts matter: STACKFRAME64 holds 64-bit offsets, and passing those to %08x would
        // shift all the arguments after them. With the casts one format serves both record types.
        ErrReportPrintf(report, "Pc:%08x Fr:%08x Rt:%08x Arg:%08x %08x %08x %08x \r\n", (unsigned)frame.AddrPC.Offset, (unsigned)frame.AddrFrame.Offset, (unsigned)frame.AddrReturn.Offset, (unsigned)frame.Params[0], (unsigned)frame.Params[1], (unsigned)frame.Params[2], (unsigned)frame.Params[3]);
    }
}

void TraceFrames (ErrReport * report, ErrSymbols * symbols, HANDLE thread, const CONTEXT * context) {
    // The pointers are stored untyped, so the record type and the casts must match the walker
    // chosen here; a walker given the other record would read the wrong layout.
    if (symbols->m_use64)
        WalkFrames<STACKFRAME64>(report, thread, context, (FStackWalk64)symbols->m_stackWalk64, (PFUNCTION_TABLE_ACCESS_ROUTINE64)symbols->m_functionTableAccess64, (PGET_MODULE_BASE_ROUTINE64)symbols->m_getModuleBase64);
    else
        WalkFrames<STACKFRAME>(report, thread, context, (FStackWalk)symbols->m_stackWalk, (PFUNCTION_TABLE_ACCESS_ROUTINE)symbols->m_functionTableAccess, (PGET_MODULE_BASE_ROUTINE)symbols->m_getModuleBase);
}

// Bytes of a row as printable text, then the line end.
void AsciiRowEnd (ErrReport * report, const uint8_t row[ROW_BYTES]) {
    ErrReportAppendAscii(report, row, ROW_BYTES);
    ErrReportPrintf(report, "\r\n");
}

} // namespace

// Reads through the system so that a bad address gives false instead of a second fault inside the
// crash report. A partial read counts as a failure too, though dst may then hold some bytes.
bool ErrReadMemory (const void * address, void * dst, unsigned bytes) {
    SIZE_T got = 0;
    return ReadProcessMemory(GetCurrentProcess(), address, dst, bytes, &got) && got == bytes;
}

// Joins the program path and name, cutting the result to fit chars with its terminator. With
// "C:\Zq" and "a.log", 8 chars give "C:\Zq\a". A separator is added only if the path is not empty
// and lacks one.
void ErrProgramFilePath (const wchar_t name[], wchar_t dst[], unsigned chars) {
    OsGetProgramPath(chars, dst);
    unsigned len = (unsigned)wcslen(dst);
    if (len && dst[len - 1] != L'\\' && dst[len - 1] != L'/' && len + 1 < chars) {
        dst[len++] = L'\\';
        dst[len] = 0;
    }
    for (unsigned i = 0; name[i] && len + 1 < chars; ++i)
        dst[len++] = name[i];
    dst[len] = 0;
}

// Takes whole pages from the system instead of the heap, which a crash may have damaged. No
// constructor runs; fields not set here are zero because fresh pages are. Returns null on failure,
// and the caller releases the block with ErrReportDestroy.
ErrReport * ErrReportCreate () {
    void * block = VirtualAlloc(nullptr, sizeof(ErrReport), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!block)
        return nullptr;
    ErrReport * report = static_cast<ErrReport *>(block);
    report->m_used = 0;
    report->m_text[0] = 0;
    ErrProgramFilePath(L"Halvorik.log", report->m_logPath, ERR_REPORT_PATH_CHARS);
    return report;
}

void ErrReportDestroy (ErrReport * report) {
    if (report)
        VirtualFree(report, 0, MEM_RELEASE);
}

void ErrReportPrintf (ErrReport * report, const char format[], ...) {
    unsigned room = ERR_REPORT_TEXT_BYTES - report->m_used;
    if (!room)
        return;
    char * start = report->m_text + report->m_used;
    va_list args;
    va_start(args, format);
    int written = _vsnprintf(start, room, format, args);
    va_end(args);
    // _vsnprintf returns a negative value when the text does not fit, and that counts as a full
    // buffer. With 10 bytes of room and a 12-character text, count is 10, m_used reaches the limit
    // and later calls return at once.
    unsigned count = (written < 0 || (unsigned)written > room) ? room : (unsigned)written;
    start[count] = 0;
    report->m_used += count;
    // A bare line feed would break the report's line structure.
    for (unsigned i = 0; i < count; ++i) {
        // "a\nb" becomes "a b" while "a\r\nb" stays. Each call is judged alone, so a "\r\n" pair
        // must be passed within one call: a leading line feed is replaced even if the previous
        // text ended in a carriage return.
        if (start[i] == '\n' && (i == 0 || start[i - 1] != '\r'))
            start[i] = ' ';
    }
}

void ErrReportAppendAscii (ErrReport * report, const void * bytes, unsigned count) {
    // Unlike ErrReportPrintf, this does not cut: bytes that do not fit are left out as a whole.
    if (report->m_used + count > ERR_REPORT_TEXT_BYTES - 1)
        return;
    const uint8_t * src = static_cast<const uint8_t *>(bytes);
    char * dst = report->m_text + report->m_used;
    // Replacing zero bytes also matters for the log, which measures the text with strlen and would
    // stop at the first one.
    for (unsigned i = 0; i < count; ++i)
        dst[i] = (src[i] >= 32 && src[i] <= 126) ? (char)src[i] : '.';
    dst[count] = 0;
    report->m_used += count;
}

// Sections gather here until ErrReportExtraSections copies them into a report. That copy bypasses
// ErrReportPrintf, so bare line feeds in the text stay as they are. Title "Net" with text "up"
// adds "*--> Net <--*\r\nup\r\n".
void ErrReportAddSection (const char title[], const char text[]) {
    AppendExtra("*--> ");
    AppendExtra(title);
    AppendExtra(" <--*\r\n");
    AppendExtra(text);
    AppendExtra("\r\n");
}

void ErrReportWriteLog (const ErrReport * report) {
    HANDLE file = CreateFileW(report->m_logPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    // OPEN_ALWAYS keeps an existing log but starts at its first byte, so without this move a new
    // report would overwrite older ones. Writing the same report twice appends its whole text
    // twice.
    SetFilePointer(file, 0, nullptr, FILE_END);
    DWORD written;
    WriteFile(file, report->m_text, (DWORD)strlen(report->m_text), &written, nullptr);
    CloseHandle(file);
}

void ErrReportHeading (ErrReport * report, const char title[]) {
    ErrReportPrintf(report, "*--> %s <--*\r\n", title);
}

void ErrReportApplication (ErrReport * report) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    // The time is local, as month/day/year. %#x prints zero without a prefix, so Flags reads 0 or
    // 0x1.
    ErrReportPrintf(report, "App: %s\r\nBaseAddr: %p\r\nProgramId: %u\r\nBuild: %u\r\nWhen: %d/%d/%d %02d:%02d:%02d\r\nFlags: %#x\r\n\r\n", "Zq.exe", (void *)GetModuleHandleW(nullptr), AppGetProgramId(), AppGetBuildId(), now.wMonth, now.wDay, now.wYear, now.wHour, now.wMinute, now.wSecond, OsGetAppTitleFlag() ? 1u : 0u);
}

void ErrReportSystem (ErrReport * report) {
    char name[128];
    DWORD nameBytes = sizeof(name);
    if (!GetComputerNameA(name, &nameBytes) || !name[0])
        strcpy(name, "*unknown*");

    // The computer's IPv4 addresses, separated by one space.
    char addresses[256];
    addresses[0] = 0;
    WSADATA wsa;
    // Host name calls need Winsock started, which the program may not have done. Startups are
    // counted, so the matching WSACleanup leaves any other use running. If a step fails the
    // address list stays empty and the report goes on.
    if (!WSAStartup(MAKEWORD(1, 1), &wsa)) {
        char host[256];
        if (!gethostname(host, sizeof(host))) {
            hostent * entry = gethostbyname(host);
            if (entry && entry->h_addrtype == AF_INET && entry->h_length == 4) {
                unsigned used = 0;
                for (char ** a = entry->h_addr_list; *a; ++a) {
                    in_addr address;
                    memcpy(&address, *a, 4);
                    // inet_ntoa returns a buffer that its next call overwrites, so the text is
                    // copied out before the loop goes on.
                    const char * dotted = inet_ntoa(address);
                    unsigned bytes = (unsigned)strlen(dotted);
                    unsigned need = bytes + (used ? 1 : 0);
                    // The comparison keeps one byte for the terminator. At 245 used bytes a
                    // 9-character address needs 10 with its space; 255 is below 256, so it just
                    // fits.
                    if (used + need >= sizeof(addresses))
                        break;
                    if (used)
                        addresses[used++] = ' ';
                    memcpy(addresses + used, dotted, bytes + 1);
                    used += bytes;
                }
            }
        }
        WSACleanup();
    }

    OsSystemReport system;
    OsGetSystemReportBasic(&system);

    BOOL wow64 = FALSE;
    using FIsWow64Process = BOOL(WINAPI *)(HANDLE, PBOOL);
    // Looked up at run time so that the program still loads on a Windows without this routine. A
    // true result means a 32-bit process on 64-bit Windows, so the "64" or "32" below describes
    // the system, not the program.
    FIsWow64Process isWow64 = (FIsWow64Process)(void *)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process");
    if (!isWow64 || !isWow64(GetCurrentProcess(), &wow64))
        wow64 = FALSE;

    ErrReportHeading(report, "System");
    // The precision of 12 bounds the vendor text even if it has no terminator. The signature
    // prints as three 4-bit fields from bits 8, 4 and 0 up: 0x6A9 gives 6:10:9.
    ErrReportPrintf(report, "Name: %s\r\nIpAddr: %s\r\nProcessors: %u [%.*s:%d:%d:%d]\r\nOSVersion: %d.%d (%s bit)\r\n\r\n", name, addresses, (unsigned)system.m_processors, 12, system.m_vendor, (system.m_signature >> 8) & 0xF, (system.m_signature >> 4) & 0xF, system.m_signature & 0xF, system.m_osMajor, system.m_osMinor, wow64 ? "64" : "32");
}

void ErrReportErrorLogs (ErrReport * report) {
    ErrReportHeading(report, "Error Logs");
    // Copies of the four texts written last: a text among them is not
    // written again (all empty at the start, so an empty text never is).
    static wchar_t s_ring[LOG_RING][LOG_LINE_CHARS];
    // The ring is static and outlives the call; without this reset a second report would leave out
    // the texts that the first one wrote last.
    for (auto & text : s_ring)
        text[0] = 0;
    unsigned next = 0;
    LogQueue * reader = LogQueueCreate(LOG_QUEUE_FLAG_FROM_OLDEST);
    int severity;
    while (const wchar_t * text = LogQueueNext(reader, &severity)) {
        bool repeated = false;
        for (const auto & seen : s_ring)
            repeated = repeated || !wcscmp(seen, text);
        if (repeated)
            continue;
        ErrReportPrintf(report, "(%u) %S\r\n", (unsigned)severity, text);
        wcsncpy(s_ring[next], text, LOG_LINE_CHARS - 1);
        s_ring[next][LOG_LINE_CHARS - 1] = 0;
        // Only written texts advance the ring. After A, B, C, D, E the slot of A holds E, so
        // another B is skipped but another A is written again.
        next = (next + 1) % LOG_RING;
    }
    LogQueueDestroy(reader);
    ErrReportPrintf(report, "\r\n");
}

void ErrReportExtraSections (ErrReport * report) {
    // A count of 0 means that no section was added, and 1 would be a lone terminator.
    if (s_extraSections.Count() < 2)
        return;
    unsigned bytes = s_extraSections.Count() - 1;
    unsigned room = ERR_REPORT_TEXT_BYTES - report->m_used;
    if (bytes > room)
        bytes = room;
    memcpy(report->m_text + report->m_used, s_extraSections.Ptr(), bytes);
    report->m_used += bytes;
    report->m_text[report->m_used] = 0;
}

// Whatever fails here, symbols ends up usable by ErrReportThread; a failure costs only the stack
// trace. Pair it with ErrSymbolsClose.
void ErrSymbolsOpen (ErrSymbols * symbols, void * module) {
    memset(symbols, 0, sizeof(*symbols));
    symbols->m_process = GetCurrentProcess();
    DWORD chars = GetModuleFileNameA((HMODULE)module, symbols->m_modulePath, sizeof(symbols->m_modulePath));
    // A path that is too long makes the call return the full buffer size, so the index is held to
    // the last byte. A failed call returns 0 and leaves an empty path.
    symbols->m_modulePath[chars < sizeof(symbols->m_modulePath) ? chars : sizeof(symbols->m_modulePath) - 1] = 0;
    char * slash = strrchr(symbols->m_modulePath, '\\');
    if (slash) {
        *slash = 0;
        // Splits the path in place: "C:\game\Zq.exe" becomes the directory "C:\game" and the file
        // name "Zq.exe". m_fileName points into m_modulePath, so a copy of the structure would
        // still point into the original.
        symbols->m_fileName = slash + 1;
    } else {
        symbols->m_fileName = symbols->m_modulePath;
    }
    // Must follow the memset and come before the early returns below, which leave these
    // substitutes in force.
    SetSubstitutes(symbols);

    HMODULE library = LoadLibraryW(L"ImageHlp.dll");
    if (!library)
        return;
    FSymInitialize init = (FSymInitialize)(void *)GetProcAddress(library, "SymInitialize");
    // The module's directory is the symbol search path; null selects the library's default search.
    // The final FALSE keeps the library from loading symbols for all the modules of the process
    // here.
    if (!init || !init(symbols->m_process, slash ? symbols->m_modulePath : nullptr, FALSE)) {
        FreeLibrary(library);
        return;
    }
    // Set only once initialization has succeeded: a non-null m_module tells ErrSymbolsClose that
    // there is something to clean up and free.
    symbols->m_module = library;
    symbols->m_stackWalk = ProcOr(library, "StackWalk", (void *)NoStackWalk);
    symbols->m_functionTableAccess = ProcOr(library, "SymFunctionTableAccess", (void *)NoFunctionTableAccess);
    symbols->m_getModuleBase = ProcOr(library, "SymGetModuleBase", (void *)NoGetModuleBase);
    symbols->m_stackWalk64 = ProcOr(library, "StackWalk64", (void *)NoStackWalk64);
    symbols->m_functionTableAccess64 = ProcOr(library, "SymFunctionTableAccess64", (void *)NoFunctionTableAccess64);
    symbols->m_getModuleBase64 = ProcOr(library, "SymGetModuleBase64", (void *)NoGetModuleBase64);
    // The 64-bit walker is preferred, but only if the library really has it; otherwise the choice
    // falls to StackWalk or its substitute.
    symbols->m_use64 = symbols->m_stackWalk64 != (void *)NoStackWalk64;
}

// Does nothing after a failed open or an earlier close. The walker pointers are not reset and may
// point into the unloaded library, so trace all threads before closing.
void ErrSymbolsClose (ErrSymbols * symbols) {
    if (!symbols->m_module)
        return;
    // The cleanup routine lives in the library, so it must run before FreeLibrary.
    FSymCleanup cleanup = (FSymCleanup)(void *)GetProcAddress((HMODULE)symbols->m_module, "SymCleanup");
    if (cleanup)
        cleanup(symbols->m_process);
    FreeLibrary((HMODULE)symbols->m_module);
    symbols->m_module = nullptr;
}

// Writes the registers, then optionally the memory they point to, then the code, trace and stack
// sections. The context must belong to the given thread, whose handle is both printed and passed
// to the walker. A null name prints as nothing.
void ErrReportThread (ErrReport * report, ErrSymbols * symbols, void * thread, const wchar_t name[], const CONTEXT * context, bool dumpRegisters) {
    ErrReportPrintf(report, "*--> %SThread %#x <--*\r\neax=%08lx ebx=%08lx ecx=%08lx edx=%08lx esi=%08lx edi=%08lx\r\neip=%08lx esp=%08lx ebp=%08lx\r\ncs=%04lx ss=%04lx ds=%04lx es=%04lx fs=%04lx gs=%04lx efl=%08lx\r\n\r\n", name ? name : L"", (unsigned)(uintptr_t)thread, context->Eax, context->Ebx, context->Ecx, context->Edx, context->Esi, context->Edi, context->Eip, context->Esp, context->Ebp, context->SegCs, context->SegSs, context->SegDs, context->SegEs, context->SegFs, context->SegGs, context->EFlags);

    if (dumpRegisters) {
        const struct {
            const char * name;
            DWORD value;
        } registers[] = {
            { "eax", context->Eax },
            { "ebx", context->Ebx },
            { "ecx", context->Ecx },
            { "edx", context->Edx },
            { "esi", context->Esi },
            { "edi", context->Edi },
        };
        for (const auto & r : registers) {
            // Aligns down to a word and steps back two rows: 0x00401237 gives 0x00401214. A value
            // near zero wraps to the top of the address space, where the failed read skips the
            // row.
            uintptr_t base = (r.value & ~3u) - 2 * ROW_BYTES;
            for (unsigned row = 0; row < ROWS_AROUND; ++row) {
                uintptr_t address = base + row * ROW_BYTES;
                uint32_t words[4];
                // The secret check comes first so that such bytes are not even copied to the local
                // array. Rows are independent: one that is skipped or unreadable does not stop the
                // later ones.
                if (MemSecretOverlaps((const void *)address, sizeof(words)) || !ErrReadMemory((const void *)address, words, sizeof(words)))
                    continue;
                // The product is made signed before the subtraction, so the offsets run from -32
                // to +48.
                int offset = (int)(row * ROW_BYTES) - 32;
                // "%+3d": a space flag beside "+" would change nothing.
                ErrReportPrintf(report, "%s%+3d %p  %08x %08x %08x %08x ", r.name, offset, (void *)address, words[0], words[1], words[2], words[3]);
                ErrReportPrintf(report, "\r\n");
            }
        }
    }
    ErrReportPrintf(report, "\r\n");

    ErrReportHeading(report, "Code");
    // Not aligned, so the third row starts exactly at the instruction pointer.
    uintptr_t code = context->Eip - 2 * ROW_BYTES;
    for (unsigned row = 0; row < ROWS_AROUND; ++row) {
        uintptr_t address = code + row * ROW_BYTES;
        uint8_t b[ROW_BYTES];
        if (!ErrReadMemory((const void *)address, b, sizeof(b)))
            continue;
        ErrReportPrintf(report, "%p  %02x%02x%02x%02x %02x%02x%02x%02x %02x%02x%02x%02x %02x%02x%02x%02x ", (void *)address, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
        AsciiRowEnd(report, b);
    }
    ErrReportPrintf(report, "\r\n");

    ErrReportHeading(report, "Trace");
    TraceFrames(report, symbols, (HANDLE)thread, context);
    ErrReportPrintf(report, "\r\n");

    ErrReportHeading(report, "Stack");
    uintptr_t stack = context->Esp;
    for (unsigned row = 0; row < STACK_ROWS; ++row) {
        uintptr_t address = stack + row * ROW_BYTES;
        uint8_t b[ROW_BYTES];
        // A row that holds part of a secret buffer is left out.
        if (MemSecretOverlaps((const void *)address, ROW_BYTES))
            continue;
        // The dump climbs from esp, so an unreadable row is taken as the end of the stack and
        // stops it, where the code and register dumps go on to the next row.
        if (!ErrReadMemory((const void *)address, b, sizeof(b)))
            break;
        uint32_t w[4];
        // The words print as little-endian values while the text column keeps memory order: bytes
        // 78 56 34 12 show as 12345678 and "xV4.".
        memcpy(w, b, sizeof(w));
        ErrReportPrintf(report, "%p  %08x %08x %08x %08x ", (void *)address, w[0], w[1], w[2], w[3]);
        AsciiRowEnd(report, b);
    }
    ErrReportPrintf(report, "\r\n");
}

void ErrWriteMinidump (_EXCEPTION_POINTERS * ep) {
    // The dump copies the memory the stacks point to: the secret buffers
    // are zeroed first, since the program is ending.
    MemSecretWipeAll();
    HMODULE library = LoadLibraryW(L"DbgHelp.dll");
    if (!library)
        return;
    using FMiniDumpWriteDump = BOOL(WINAPI *)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION, PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);
    FMiniDumpWriteDump write = (FMiniDumpWriteDump)(void *)GetProcAddress(library, "MiniDumpWriteDump");
    if (write) {
        wchar_t path[MAX_PATH];
        ErrProgramFilePath(L"Crash.dmp", path, MAX_PATH);
        // CREATE_ALWAYS replaces an earlier dump, so one dump is kept while the log grows.
        HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            MINIDUMP_EXCEPTION_INFORMATION info;
            // Names the calling thread as the one that failed, so a non-null ep must come from an
            // exception on this same thread.
            info.ThreadId = GetCurrentThreadId();
            info.ExceptionPointers = ep;
            // FALSE because ep is an address in this process, which is also the one being dumped.
            info.ClientPointers = FALSE;
            // Without ep the dump is still written, but with no exception record.
            write(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpWithIndirectlyReferencedMemory, ep ? &info : nullptr, nullptr, nullptr);
            CloseHandle(file);
        }
    }
    FreeLibrary(library);
}
