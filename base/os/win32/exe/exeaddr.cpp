// IPv4 addresses and host-name look-ups.
//
// Names are resolved with a blocking call on the look-up thread itself, so
// that no system request ever writes into a record after it has been
// cancelled or freed: a record belongs to the look-up list until the
// thread takes it, and from then on to the thread alone, which frees it
// after the procedure's call. A cancel marks the records; the thread
// reports a marked record with no addresses, whether the mark came before
// or during its resolution.
#include "base/os/win32/exe/exeaddr.h"

#include <windows.h>
#include <winsock2.h>

#include <cstdlib>
#include <new>

#include "base/os/win32/exe/exeapi.h"
#include "base/os/win32/oscritsect.h"
#include "base/os/win32/osstr.h"
#include "base/rtl/err.h"
#include "base/rtl/list.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"


namespace {

constexpr UINT WM_LOOKUP_QUIT = 0x8000;
constexpr UINT WM_LOOKUP_WORK = 0x8001;
constexpr unsigned NAME_CHARS = 128;
constexpr unsigned MAX_ADDRS = 64;

const wchar_t LOOKUP_WINDOW[] = L"IoLookupWnd";
const wchar_t * const s_fmts[] = { L"%S", L"%S:%u" };

struct Lookup {
    TLink<Lookup> link;
    unsigned cancelId;
    bool cancelled;
    FExeAddrLookupProc lookupProc;
    unsigned port;
    uintptr_t param;
    wchar_t name[NAME_CHARS]; // as the caller passed it
    char host[NAME_CHARS]; // narrow, without the port
};

CritSect s_lookupLock;
TList<Lookup> s_lookups(offsetof(Lookup, link));
Lookup * s_resolving; // taken by the thread, under resolution
HANDLE s_lookupThread;
HWND s_lookupWindow;
unsigned s_nextLookupCancelId = 1;
FExeAddrResolveProc s_resolveProc;

struct LookupInit {
    LookupInit() {
        CritSectInit(&s_lookupLock);
        ExeApiSetTeardownProc(EXE_TEARDOWN_LOOKUPS, ExeAddrLookupShutdown);
    }
} s_lookupInit;

bool IsSpace (wchar_t ch) {
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

// An unsigned C number (decimal, 0x hexadecimal, 0 octal) that must start
// with a decimal digit. Returns false without one.
bool ParseNumber (const wchar_t ** str, unsigned long * value) {
    if (**str < '0' || **str > '9')
        return false;
    wchar_t * end;
    *value = wcstoul(*str, &end, 0);
    *str = end;
    return true;
}

unsigned SystemResolve (const char host[], uint32_t addrs[], unsigned maxAddrs) {
    const hostent * entry = gethostbyname(host);
    if (!entry || entry->h_addrtype != AF_INET || entry->h_length != 4 || !entry->h_addr_list)
        return 0;
    unsigned count = 0;
    for (; count < maxAddrs && entry->h_addr_list[count]; ++count)
        MemCopy(&addrs[count], entry->h_addr_list[count], 4);
    return count;
}

// Calls the procedure and frees the record, on the look-up thread with no
// lock held.
void Complete (Lookup * lookup, unsigned count, const uint32_t addrs[]) {
    ExeAddr results[MAX_ADDRS];
    for (unsigned i = 0; i < count; ++i) {
        MemZero(&results[i], sizeof(results[i]));
        results[i].family = EXE_ADDR_FAMILY_IPV4;
        results[i].address = addrs[i];
        ExeAddrSetPort(lookup->port, &results[i]);
    }
    lookup->lookupProc(lookup->param, lookup->name, count, count ? results : nullptr);
    ASSERT(!lookup->link.IsLinked());
    lookup->~Lookup();
    MemFree(lookup);
    ExeIoCounterDecrement(EXE_IOCOUNTER_LOOKUPS_PENDING);
}

// Resolves the records in the list in order, until it is empty.
void Drain () {
    for (;;) {
        CritSectEnter(&s_lookupLock);
        Lookup * lookup = s_lookups.Head();
        if (!lookup) {
            CritSectLeave(&s_lookupLock);
            return;
        }
        s_lookups.ListUnlinkNode(lookup);
        s_resolving = lookup;
        bool cancelled = lookup->cancelled;
        FExeAddrResolveProc resolve = s_resolveProc ? s_resolveProc : SystemResolve;
        CritSectLeave(&s_lookupLock);

        uint32_t addrs[MAX_ADDRS];
        unsigned count = cancelled ? 0 : resolve(lookup->host, addrs, MAX_ADDRS);

        CritSectEnter(&s_lookupLock);
        s_resolving = nullptr;
        if (lookup->cancelled)
            count = 0;
        CritSectLeave(&s_lookupLock);
        Complete(lookup, count, addrs);
    }
}

unsigned LookupThreadProc (ExeThread * thread) {
    HANDLE readyEvent = (HANDLE)thread->m_param;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = LOOKUP_WINDOW;
    RegisterClassW(&wc);
    HWND window = CreateWindowW(LOOKUP_WINDOW, LOOKUP_WINDOW, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!window)
        ExeFatal("CreateWindow %#x", (unsigned)GetLastError());
    s_lookupWindow = window;
    SetEvent(readyEvent);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.hwnd == window && msg.message == WM_LOOKUP_QUIT)
            break;
        // The system posts WM_CLOSE to every top-level window of a program
        // it asks to close, this hidden one too; the default procedure
        // would destroy it, and the look-ups and the thread's own end that
        // are posted to it later would be lost.
        if (msg.message == WM_CLOSE)
            continue;
        if (msg.hwnd == window && msg.message == WM_LOOKUP_WORK) {
            Drain();
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }

    // Whatever is left completes as failed.
    for (;;) {
        CritSectEnter(&s_lookupLock);
        Lookup * lookup = s_lookups.Head();
        if (lookup)
            s_lookups.ListUnlinkNode(lookup);
        CritSectLeave(&s_lookupLock);
        if (!lookup)
            break;
        Complete(lookup, 0, nullptr);
    }
    CritSectEnter(&s_lookupLock);
    DestroyWindow(window);
    s_lookupWindow = nullptr;
    CritSectLeave(&s_lookupLock);
    return 0;
}

// Under the look-up lock.
void StartLookupThread () {
    HANDLE readyEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!readyEvent)
        ExeFatal("CreateEvent %#x", (unsigned)GetLastError());
    s_lookupThread = ExeThreadCreate(LookupThreadProc, (uintptr_t)readyEvent, L"ExeLookup");
    WaitForSingleObject(readyEvent, INFINITE);
    CloseHandle(readyEvent);
    ASSERT(s_lookupWindow);
}

} // namespace

//===========================================================================
unsigned ExeAddrParse (ExeAddr * addr, const wchar_t str[], unsigned defaultPort) {
    ASSERT(addr);
    ASSERT(str);
    MemZero(addr, sizeof(*addr));
    while (IsSpace(*str))
        ++str;

    uint32_t address = 0;
    bool colon = false;
    for (unsigned part = 0;; ++part) {
        unsigned long value;
        if (!ParseNumber(&str, &value) || value >= 256)
            return 0;
        address |= (uint32_t)value << (24 - 8 * part);
        if (!*str || IsSpace(*str))
            break;
        if (*str == ':') {
            colon = true;
            break;
        }
        if (*str != '.' || part == 3)
            return 0;
        ++str;
    }
    if (!address)
        return 0;

    unsigned long port = defaultPort;
    if (colon) {
        ++str;
        port = 0;
        unsigned long value;
        if (ParseNumber(&str, &value))
            port = value;
    }
    if (!port || port > 65535)
        return 0;

    addr->family = EXE_ADDR_FAMILY_IPV4;
    addr->address = htonl(address);
    ExeAddrSetPort((unsigned)port, addr);
    return 1;
}

unsigned ExeAddrToString (const ExeAddr & addr, wchar_t str[], unsigned chars, unsigned format) {
    ASSERT(str);
    ASSERT(format < arrsize(s_fmts));
    if (!chars)
        return 0;
    const uint8_t * b = (const uint8_t *)&addr.address;
    // Written wide from the numbers: the run-time's wide printf takes a
    // block from the heap to widen a narrow argument, and the network
    // indicator's tooltip names the server every second.
    wchar_t text[24];
    if (format == EXE_ADDR_FORMAT_ADDRESS)
        StrPrintf(text, arrsize(text), L"%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    else
        StrPrintf(text, arrsize(text), L"%u.%u.%u.%u:%u", b[0], b[1], b[2], b[3], ExeAddrGetPort(addr));
    unsigned n = 0;
    for (; text[n] && n < chars - 1; ++n)
        str[n] = text[n];
    str[n] = 0;
    return n;
}

int ExeAddrCompare (const ExeAddr & a, const ExeAddr & b) {
    if (a.address != b.address)
        return a.address < b.address ? -1 : 1;
    return (int)a.port - (int)b.port;
}

bool ExeAddrEqual (const ExeAddr & a, const ExeAddr & b) {
    return a.address == b.address;
}

unsigned ExeAddrGetPort (const ExeAddr & addr) {
    return ntohs(addr.port);
}

void ExeAddrSetPort (unsigned port, ExeAddr * addr) {
    addr->port = htons((u_short)port);
}

//===========================================================================
void ExeAddrLookup (unsigned * cancelId, FExeAddrLookupProc lookupProc, const wchar_t name[], unsigned defaultPort, uintptr_t param) {
    ASSERT(lookupProc);
    ASSERT(name);
    ExeInitialize();
    ExeIoCounterIncrement(EXE_IOCOUNTER_LOOKUPS_PENDING);
    ExeIoCounterIncrement(EXE_IOCOUNTER_LOOKUPS_STARTED);

    auto * lookup = new (MemAlloc(sizeof(Lookup), 0, "exeaddr.cpp", 495)) Lookup;
    lookup->cancelId = 0;
    lookup->cancelled = false;
    lookup->lookupProc = lookupProc;
    lookup->param = param;
    StrCopy(lookup->name, name, NAME_CHARS);
    OsStrToAnsi(lookup->host, name, NAME_CHARS);
    lookup->port = defaultPort;
    if (char * colon = strchr(lookup->host, ':')) {
        *colon = 0;
        unsigned long port = strtoul(colon + 1, nullptr, 0);
        if (port)
            lookup->port = (unsigned)port;
    }

    CCritSectLock lock(&s_lookupLock);
    if (!s_lookupThread)
        StartLookupThread();
    s_lookups.ListLinkTail(lookup);
    ASSERT(s_nextLookupCancelId & 1);
    s_nextLookupCancelId += 2;
    lookup->cancelId = s_nextLookupCancelId;
    if (cancelId)
        *cancelId = lookup->cancelId;
    PostMessageW(s_lookupWindow, WM_LOOKUP_WORK, 0, 0);
}

void ExeAddrCancelLookups (FExeAddrLookupProc lookupProc, unsigned cancelId) {
    CCritSectLock lock(&s_lookupLock);
    auto matches = [&] (const Lookup * lookup) {
        return lookup->lookupProc == lookupProc && (!cancelId || lookup->cancelId == cancelId);
    };
    for (Lookup * lookup = s_lookups.Head(); lookup; lookup = s_lookups.ListNext(lookup)) {
        if (matches(lookup))
            lookup->cancelled = true;
    }
    if (s_resolving && matches(s_resolving))
        s_resolving->cancelled = true;
}

void ExeAddrLookupShutdown (unsigned waitMs) {
    CritSectEnter(&s_lookupLock);
    HANDLE thread = s_lookupThread;
    if (thread)
        PostMessageW(s_lookupWindow, WM_LOOKUP_QUIT, 0, 0);
    CritSectLeave(&s_lookupLock);
    if (!thread)
        return;
    WaitForSingleObject(thread, waitMs);
    CloseHandle(thread);
    CritSectEnter(&s_lookupLock);
    s_lookupThread = nullptr;
    CritSectLeave(&s_lookupLock);
    ASSERT(!s_lookupWindow);
}

void ExeAddrSetResolveProc (FExeAddrResolveProc proc) {
    CCritSectLock lock(&s_lookupLock);
    s_resolveProc = proc;
}
