// Tests of the address record, its text forms and the host-name look-ups.
// Names resolve on this machine only: dotted addresses and "localhost".
#include "base/os/win32/exe/exeaddr.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winsock2.h>

#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/ostestwindows.h"
#include "base/rtl/testcatch.h"

namespace {

uint32_t Ip (unsigned a, unsigned b, unsigned c, unsigned d) {
    return htonl((a << 24) | (b << 16) | (c << 8) | d);
}

struct ParseCase {
    const wchar_t * text;
    unsigned defaultPort;
    bool ok;
    uint32_t address;
    unsigned port;
};
const ParseCase s_parseCases[] = {
    { L"1.2.3.4:6112", 80, true, Ip(1, 2, 3, 4), 6112 },
    { L"1.2.3.4", 80, true, Ip(1, 2, 3, 4), 80 },
    { L"1.2.3.4:0", 80, false, 0, 0 },
    { L"1.2.3.4:70000", 80, false, 0, 0 },
    { L"1.2.3.4:65535", 80, true, Ip(1, 2, 3, 4), 65535 },
    { L"1.2.3.4:", 80, false, 0, 0 },
    { L"1.2.3.4:0x10", 80, true, Ip(1, 2, 3, 4), 16 },
    { L"1.2.3.4", 0, false, 0, 0 },
    { L"0.0.0.0", 80, false, 0, 0 },
    { L"256.1.1.1", 80, false, 0, 0 },
    { L"1.2.3.4.5", 80, false, 0, 0 },
    { L"1.2", 80, true, Ip(1, 2, 0, 0), 80 },
    { L"10", 80, true, Ip(10, 0, 0, 0), 80 },
    { L" \t10.0.0.1", 80, true, Ip(10, 0, 0, 1), 80 },
    { L"0x7f.0.0.1", 80, true, Ip(127, 0, 0, 1), 80 },
    { L"010.0.0.1", 80, true, Ip(8, 0, 0, 1), 80 },
    { L"1.2.3.4 trailing text", 80, true, Ip(1, 2, 3, 4), 80 },
    { L"1.2.3.4:99 trailing", 80, true, Ip(1, 2, 3, 4), 99 },
    { L"1..2", 80, false, 0, 0 },
    { L"1.2.", 80, false, 0, 0 },
    { L".1", 80, false, 0, 0 },
    { L"a.b.c.d", 80, false, 0, 0 },
    { L"1,2", 80, false, 0, 0 },
    { L"", 80, false, 0, 0 },
    { L"99999999999.1", 80, false, 0, 0 },
};

TEST(Addr, ParsesDottedAddressesWithPorts) {
    for (const ParseCase & c : s_parseCases) {
        SCOPED_TRACE(testing::Message() << "\"" << std::string(c.text, c.text + wcslen(c.text)) << "\"");
        ExeAddr addr;
        ASSERT_EQ(ExeAddrParse(&addr, c.text, c.defaultPort), c.ok ? 1u : 0u);
        if (!c.ok)
            continue;
        EXPECT_EQ(addr.family, EXE_ADDR_FAMILY_IPV4);
        EXPECT_EQ(addr.address, c.address);
        EXPECT_EQ(ExeAddrGetPort(addr), c.port);
        for (uint8_t z : addr.zero)
            EXPECT_EQ(z, 0);
    }
}

TEST(Addr, FormatsAndChecksItsFormat) {
    ExeAddr addr;
    ASSERT_TRUE(ExeAddrParse(&addr, L"192.168.10.200:6112", 80));
    wchar_t text[32];
    EXPECT_EQ(ExeAddrToString(addr, text, 32, EXE_ADDR_FORMAT_ADDRESS), 14u);
    EXPECT_STREQ(text, L"192.168.10.200");
    EXPECT_EQ(ExeAddrToString(addr, text, 32, EXE_ADDR_FORMAT_ADDRESS_PORT), 19u);
    EXPECT_STREQ(text, L"192.168.10.200:6112");
    EXPECT_EQ(ExeAddrToString(addr, text, 8, EXE_ADDR_FORMAT_ADDRESS_PORT), 7u);
    EXPECT_STREQ(text, L"192.168");
    EXPECT_EQ(AssertionOf([&] { ExeAddrToString(addr, text, 32, 2); }), "format < arrsize(s_fmts)");
    EXPECT_EQ(AssertionOf([&] { (void)ExeAddrParse(nullptr, L"1", 80); }), "addr");
    EXPECT_EQ(AssertionOf([&] { (void)ExeAddrParse(&addr, nullptr, 80); }), "str");
}

TEST(Addr, ComparesStoredValues) {
    ExeAddr a, b, c, d;
    ASSERT_TRUE(ExeAddrParse(&a, L"1.0.0.2:100", 1));
    ASSERT_TRUE(ExeAddrParse(&b, L"2.0.0.1:100", 1));
    ASSERT_TRUE(ExeAddrParse(&c, L"1.0.0.2:356", 1));
    ASSERT_TRUE(ExeAddrParse(&d, L"1.0.0.2:100", 1));
    // As stored, 1.0.0.2 is 0x02000001 and 2.0.0.1 is 0x01000002.
    EXPECT_EQ(ExeAddrCompare(a, b), 1);
    EXPECT_EQ(ExeAddrCompare(b, a), -1);
    EXPECT_EQ(ExeAddrCompare(a, d), 0);
    // Ports 100 and 356 are stored as 0x6400 and 0x6401.
    EXPECT_EQ(ExeAddrCompare(c, a), 1);
    EXPECT_EQ(ExeAddrCompare(a, c), -1);
    EXPECT_TRUE(ExeAddrEqual(a, c));
    EXPECT_FALSE(ExeAddrEqual(a, b));
    ExeAddrSetPort(4000, &a);
    EXPECT_EQ(ExeAddrGetPort(a), 4000u);
    EXPECT_EQ(a.port, htons(4000));
}

//===========================================================================
// Look-ups. Every call of a procedure is recorded; tests wait for the
// number of calls they expect.
struct Call {
    uintptr_t param;
    std::wstring name;
    std::vector<ExeAddr> addrs;
    DWORD thread;
};

std::mutex s_callsLock;
std::vector<Call> s_calls;
HANDLE s_callEvent;

void RecordCall (uintptr_t param, const wchar_t name[], unsigned count, const ExeAddr addrs[]) {
    std::lock_guard<std::mutex> lock(s_callsLock);
    EXPECT_EQ(count == 0, addrs == nullptr);
    s_calls.push_back({ param, name, std::vector<ExeAddr>(addrs, addrs + count), GetCurrentThreadId() });
    SetEvent(s_callEvent);
}

void OtherProc (uintptr_t param, const wchar_t name[], unsigned count, const ExeAddr addrs[]) {
    RecordCall(param, name, count, addrs);
}

// A resolver that holds the look-up thread until the test lets it go.
HANDLE s_resolveEntered;
HANDLE s_resolveRelease;
unsigned BlockingResolve (const char host[], uint32_t addrs[], unsigned maxAddrs) {
    SetEvent(s_resolveEntered);
    WaitForSingleObject(s_resolveRelease, INFINITE);
    EXPECT_GE(maxAddrs, 2u);
    if (!strcmp(host, "two.test")) {
        addrs[0] = Ip(10, 0, 0, 1);
        addrs[1] = Ip(10, 0, 0, 2);
        return 2;
    }
    return 0;
}

class LookupTest : public testing::Test {
protected:
    void SetUp () override {
        s_calls.clear();
        s_callEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        s_resolveEntered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        s_resolveRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown () override {
        SetEvent(s_resolveRelease);
        WaitForCalls(m_expected);
        ExeAddrSetResolveProc(nullptr);
        CloseHandle(s_callEvent);
        CloseHandle(s_resolveEntered);
        CloseHandle(s_resolveRelease);
    }
    // Waits until n calls have arrived, for at most 20 seconds (a broken
    // build). Every call may wake the wait, so the bound is one of time.
    static bool WaitForCalls (size_t n) {
        const DWORD start = GetTickCount();
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(s_callsLock);
                if (s_calls.size() >= n)
                    return true;
            }
            if (GetTickCount() - start > 20000)
                return false;
            WaitForSingleObject(s_callEvent, 100);
        }
    }
    // The look-up thread counts a look-up as done only after its procedure
    // has returned, a moment after the call arrives: waits (bounded) until
    // none is pending and gives the count.
    static unsigned WaitForNoPendingLookups () {
        for (unsigned i = 0; i < 2000 && ExeGetIoCounter(EXE_IOCOUNTER_LOOKUPS_PENDING); ++i)
            Sleep(1);
        return ExeGetIoCounter(EXE_IOCOUNTER_LOOKUPS_PENDING);
    }
    static std::vector<Call> Calls () {
        std::lock_guard<std::mutex> lock(s_callsLock);
        return s_calls;
    }
    static const Call * CallOf (const std::vector<Call> & calls, uintptr_t param) {
        for (const Call & c : calls) {
            if (c.param == param)
                return &c;
        }
        return nullptr;
    }
    size_t m_expected = 0;
};

TEST_F(LookupTest, ResolvesDottedAndLocalNames) {
    struct {
        const wchar_t * name;
        unsigned defaultPort;
        unsigned count;
        unsigned port;
    } const cases[] = {
        { L"127.0.0.1", 80, 1, 80 },
        { L"localhost", 6112, 1, 6112 },
        { L"localhost:8080", 6112, 1, 8080 },
        { L"localhost:0", 6112, 1, 6112 },
        { L"127.0.0.1:0x1F90", 80, 1, 8080 },
        { L"no-such-host.invalid", 80, 0, 0 },
    };
    unsigned ids[std::size(cases)];
    for (unsigned i = 0; i < std::size(cases); ++i)
        ExeAddrLookup(&ids[i], RecordCall, cases[i].name, cases[i].defaultPort, 100 + i);
    for (unsigned i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ids[i] & 1, 1u);
        if (i) {
            EXPECT_EQ(ids[i], ids[i - 1] + 2);
        }
    }
    m_expected = std::size(cases);
    ASSERT_TRUE(WaitForCalls(m_expected));
    std::vector<Call> calls = Calls();
    ASSERT_EQ(calls.size(), std::size(cases));
    for (unsigned i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Call * call = CallOf(calls, 100 + i);
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->name, cases[i].name) << "the name as the caller passed it";
        EXPECT_NE(call->thread, GetCurrentThreadId());
        EXPECT_EQ(call->thread, calls[0].thread) << "one look-up thread";
        // A machine's hosts file may give "localhost" more than one
        // address: the loopback address is among them, each with the port.
        if (!cases[i].count) {
            EXPECT_TRUE(call->addrs.empty());
            continue;
        }
        ASSERT_FALSE(call->addrs.empty());
        bool loopback = false;
        for (const ExeAddr & addr : call->addrs) {
            loopback = loopback || (addr.family == EXE_ADDR_FAMILY_IPV4 && addr.address == Ip(127, 0, 0, 1));
            EXPECT_EQ(ExeAddrGetPort(addr), cases[i].port);
        }
        EXPECT_TRUE(loopback);
    }
    EXPECT_EQ(WaitForNoPendingLookups(), 0u);
    EXPECT_GE(ExeGetIoCounter(EXE_IOCOUNTER_LOOKUPS_STARTED), std::size(cases));
}

TEST_F(LookupTest, EveryAddressGetsThePort) {
    ExeAddrSetResolveProc(BlockingResolve);
    SetEvent(s_resolveRelease);
    ExeAddrLookup(nullptr, RecordCall, L"two.test:25", 80, 1);
    m_expected = 1;
    ASSERT_TRUE(WaitForCalls(1));
    std::vector<Call> calls = Calls();
    ASSERT_EQ(calls[0].addrs.size(), 2u);
    EXPECT_EQ(calls[0].addrs[0].address, Ip(10, 0, 0, 1));
    EXPECT_EQ(calls[0].addrs[1].address, Ip(10, 0, 0, 2));
    EXPECT_EQ(ExeAddrGetPort(calls[0].addrs[1]), 25u);
}

TEST_F(LookupTest, CancelAllOfAProcedureLeavesOthers) {
    // The first look-up holds the thread in its resolution; the rest wait.
    ExeAddrSetResolveProc(BlockingResolve);
    ExeAddrLookup(nullptr, RecordCall, L"two.test", 80, 1);
    ASSERT_EQ(WaitForSingleObject(s_resolveEntered, 20000), WAIT_OBJECT_0);
    ExeAddrLookup(nullptr, RecordCall, L"two.test", 80, 2);
    ExeAddrLookup(nullptr, OtherProc, L"two.test", 80, 3);
    ExeAddrLookup(nullptr, RecordCall, L"two.test", 80, 4);
    m_expected = 4;

    ExeAddrCancelLookups(RecordCall, 0);
    SetEvent(s_resolveRelease);
    ASSERT_TRUE(WaitForCalls(4));
    std::vector<Call> calls = Calls();
    ASSERT_EQ(calls.size(), 4u) << "each look-up gets exactly one call";
    EXPECT_TRUE(CallOf(calls, 1)->addrs.empty()) << "cancelled while it was being resolved";
    EXPECT_TRUE(CallOf(calls, 2)->addrs.empty());
    EXPECT_TRUE(CallOf(calls, 4)->addrs.empty());
    EXPECT_EQ(CallOf(calls, 3)->addrs.size(), 2u) << "another procedure's look-up";
}

TEST_F(LookupTest, CancelByIdCancelsThatOneOnly) {
    ExeAddrSetResolveProc(BlockingResolve);
    unsigned first, second;
    ExeAddrLookup(&first, RecordCall, L"two.test", 80, 1);
    ExeAddrLookup(&second, RecordCall, L"two.test", 80, 2);
    m_expected = 2;
    ExeAddrCancelLookups(RecordCall, second);
    ExeAddrCancelLookups(OtherProc, first); // another procedure: nothing
    SetEvent(s_resolveRelease);
    ASSERT_TRUE(WaitForCalls(2));
    std::vector<Call> calls = Calls();
    EXPECT_EQ(CallOf(calls, 1)->addrs.size(), 2u);
    EXPECT_TRUE(CallOf(calls, 2)->addrs.empty());
}

// A procedure may start the next look-up itself.
void ChainProc (uintptr_t param, const wchar_t name[], unsigned count, const ExeAddr addrs[]) {
    if (param < 3)
        ExeAddrLookup(nullptr, ChainProc, L"127.0.0.1", 80, param + 1);
    RecordCall(param, name, count, addrs);
}

TEST_F(LookupTest, ProceduresMayStartLookups) {
    ExeAddrLookup(nullptr, ChainProc, L"127.0.0.1", 80, 1);
    m_expected = 3;
    ASSERT_TRUE(WaitForCalls(3));
    std::vector<Call> calls = Calls();
    for (uintptr_t p = 1; p <= 3; ++p)
        ASSERT_NE(CallOf(calls, p), nullptr) << p;
}

// Look-ups started and cancelled at once from several threads, with the
// system's resolver: every look-up gets one call, cancelled or not, and
// nothing is written into freed records.
DWORD WINAPI StartAndCancel (void * param) {
    uintptr_t base = (uintptr_t)param;
    for (uintptr_t i = 0; i < 50; ++i) {
        unsigned id;
        ExeAddrLookup(&id, RecordCall, (i & 1) ? L"localhost" : L"127.0.0.1:99", 80, base + i);
        if (i % 3)
            ExeAddrCancelLookups(RecordCall, id);
        else if (i % 7 == 0)
            ExeAddrCancelLookups(RecordCall, 0);
    }
    return 0;
}

TEST_F(LookupTest, CancelRaceCallsEveryLookupOnce) {
    HANDLE threads[4];
    for (unsigned t = 0; t < 4; ++t)
        threads[t] = CreateThread(nullptr, 0, StartAndCancel, (void *)(uintptr_t)(1000 * (t + 1)), 0, nullptr);
    WaitForMultipleObjects(4, threads, TRUE, INFINITE);
    for (HANDLE t : threads)
        CloseHandle(t);
    m_expected = 200;
    ASSERT_TRUE(WaitForCalls(200));
    std::vector<Call> calls = Calls();
    EXPECT_EQ(calls.size(), 200u);
    for (unsigned t = 1; t <= 4; ++t) {
        for (uintptr_t i = 0; i < 50; ++i) {
            const Call * call = CallOf(calls, 1000 * t + i);
            ASSERT_NE(call, nullptr);
            for (const ExeAddr & a : call->addrs)
                EXPECT_EQ(a.address, Ip(127, 0, 0, 1));
        }
    }
    EXPECT_EQ(WaitForNoPendingLookups(), 0u);
}

TEST_F(LookupTest, ShutdownCompletesPendingLookupsAsFailed) {
    ExeAddrSetResolveProc(BlockingResolve);
    ExeAddrLookup(nullptr, RecordCall, L"two.test", 80, 1);
    ASSERT_EQ(WaitForSingleObject(s_resolveEntered, 20000), WAIT_OBJECT_0);
    ExeAddrLookup(nullptr, RecordCall, L"two.test", 80, 2);
    m_expected = 2;
    SetEvent(s_resolveRelease);
    ExeAddrLookupShutdown(EXE_WAIT_INFINITE);
    std::vector<Call> calls = Calls();
    ASSERT_EQ(calls.size(), 2u) << "both completed before the thread ended";
    EXPECT_EQ(CallOf(calls, 1)->addrs.size(), 2u);

    // The next look-up starts the thread again.
    ExeAddrSetResolveProc(nullptr);
    ExeAddrLookup(nullptr, RecordCall, L"127.0.0.1", 80, 3);
    m_expected = 3;
    ASSERT_TRUE(WaitForCalls(3));
    EXPECT_EQ(CallOf(Calls(), 3)->addrs.size(), 1u);
}

// A program asked to close (an end-task) gets WM_CLOSE in each of its
// top-level windows: the look-up thread's stays, later look-ups complete and
// the thread's own end still comes.
TEST_F(LookupTest, AClosePostedToTheHiddenWindowLeavesTheThreadServing) {
    ExeAddrLookup(nullptr, RecordCall, L"127.0.0.1", 80, 1);
    m_expected = 1;
    ASSERT_TRUE(WaitForCalls(1));
    std::vector<HWND> windows = TestProcessWindows(L"IoLookupWnd");
    ASSERT_EQ(windows.size(), 1u);
    ASSERT_TRUE(PostMessageW(windows[0], WM_CLOSE, 0, 0));
    ExeAddrLookup(nullptr, RecordCall, L"127.0.0.1:8080", 80, 2);
    m_expected = 2;
    ASSERT_TRUE(WaitForCalls(2));
    EXPECT_EQ(ExeAddrGetPort(CallOf(Calls(), 2)->addrs.at(0)), 8080u);
    EXPECT_TRUE(IsWindow(windows[0]));
    ExeAddrLookupShutdown(EXE_WAIT_INFINITE);
    EXPECT_TRUE(TestProcessWindows(L"IoLookupWnd").empty());
}

TEST_F(LookupTest, ArgumentsAreChecked) {
    EXPECT_EQ(AssertionOf([] { ExeAddrLookup(nullptr, nullptr, L"x", 80, 0); }), "lookupProc");
    EXPECT_EQ(AssertionOf([] { ExeAddrLookup(nullptr, RecordCall, nullptr, 80, 0); }), "name");
}

} // namespace
