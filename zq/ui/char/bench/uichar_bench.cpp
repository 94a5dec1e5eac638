// The character list's costs, for accounts of 10, 100 and 254 characters:
// the time from a login to its character list over the loopback
// authentication server (sockets on 127.0.0.1, the key exchange, the
// encrypted credential and the server's decryption included), and a list
// rebuild of the character selection (the slot list in name order, the
// saved order and the kind order) with its allocations. Not a test.
//   uichar_bench [--quick]
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gclogin.h"
#include "zq/netsrv/gcsrv.h"
#include "zq/ui/char/uichsummary.h"

#include "engine/event/eventtest.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Every malloc and realloc of the program.
std::atomic<unsigned> s_allocations;
// With the linker's --wrap option for malloc and realloc, calls to them land in the __wrap_
// functions below, and the __real_ names reach the allocator itself.
extern "C" void * __real_malloc (size_t bytes);
extern "C" void * __real_realloc (void * block, size_t bytes);
// free has no counterpart, so the count only grows and a reader takes the difference of two loads.
extern "C" void * __wrap_malloc (size_t bytes) {
    s_allocations.fetch_add(1);
    return __real_malloc(bytes);
}
extern "C" void * __wrap_realloc (void * block, size_t bytes) {
    s_allocations.fetch_add(1);
    return __real_realloc(block, bytes);
}

namespace {

bool s_loggedIn;
uint32_t s_result;

// The result is the four bytes that directly follow the EventMessage header; memcpy reads them
// without assuming their alignment.
void OnMessage (const EventHdr &, const void * data) {
    auto * msg = static_cast<const EventMessage *>(data);
    if (msg->code == GC_REPLY_LOGIN) {
        std::memcpy(&s_result, msg + 1, 4);
        s_loggedIn = true;
    }
}

void CreateHandler (const EventHdr &, const void *) {
    GcStartup();
    EventRegister(EVENT_MESSAGE, OnMessage, 0);
}

double Seconds () {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

// Runs the event loop until done() holds, testing it after each pass, or returns false after 20
// seconds of real time. The unsigned subtraction stays right when GetTickCount wraps.
template <class T>
bool Pump (T done) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < 20000;) {
        EventIdleProc(evtest::F().ms, 1);
        if (done())
            return true;
        // Gives up the time slice without adding a fixed delay to the span being timed.
        Sleep(0);
    }
    return false;
}

std::string Accounts (unsigned characters) {
    std::string text = "account bench@example.test benchmark slots=252\n";
    // 7919 shares no factor with 100000, so the names are distinct and out of order, always with
    // six digits. i = 3 gives "Bench 123757|4|20|3|1|0".
    for (unsigned i = 0; i < characters; ++i)
        text += "character Bench " + std::to_string(100000 + i * 7919 % 100000) + "|" + std::to_string(1 + i % 10) + "|20|" + std::to_string(i % 800) + "|" + std::to_string(i % 3 == 0) + "|0\n";
    return text;
}

// Milliseconds from GcLogin to the login reply, the mean of rounds logins.
double LoginToList (unsigned characters, unsigned rounds) {
    // Each call starts from a fresh fake clock and event state, and the end of the function puts
    // both back for the next count.
    evtest::F() = evtest::Fake();
    EventSetPlatformOps(&evtest::FakeOps());
    EventResetForTest();
    EventContext * context = EventContextCreateEx(0, CreateHandler, 0, nullptr, nullptr, nullptr, nullptr, 0);
    EventIdleProc(evtest::F().ms, 1);
    const std::string accounts = Accounts(characters);
    GcSrv * srv = GcSrvStartAuth(0, accounts.c_str());
    ExeAddr addr;
    (void)ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(srv));
    double total = 0;
    unsigned listed = 0;
    for (unsigned r = 0; r < rounds; ++r) {
        // Connecting and waiting for GcAuthIsReady come before the clock is read, so total leaves
        // them out.
        evtest::In(context, [&] { GcAuthConnect(addr); });
        bool ready = false;
        Pump([&] {
            evtest::In(context, [&] { ready = GcAuthIsReady(); });
            return ready;
        });
        // Still true from the round before; left set, it would end the next wait after one pass.
        s_loggedIn = false;
        const double start = Seconds();
        evtest::In(context, [] { GcLogin(L"bench@example.test", L"benchmark", nullptr, L""); });
        Pump([] { return s_loggedIn; });
        total += Seconds() - start;
        evtest::In(context, [&] {
            CharacterInfo info;
            // Counted anew each round, after the timing, so the check below sees the last round's
            // list.
            listed = 0;
            while (GcGetCharacter(listed, &info))
                ++listed;
            GcLogout();
        });
    }
    if (listed != characters || s_result)
        printf("  (listed %u of %u, result %u)\n", listed, characters, s_result);
    evtest::In(context, [] { GcShutdown(); });
    GcSrvStop(srv);
    EventQuitAll();
    // Pump leaves the fake clock alone, but here it moves on 1 ms a pass, for at most 100 passes,
    // while contexts remain.
    for (unsigned round = 0; round < 100 && EventContextCount(); ++round) {
        EventIdleProc(evtest::F().ms, 1);
        evtest::F().ms += 1;
    }
    PropContextSet(nullptr);
    EventResetForTest();
    EventSetPlatformOps(nullptr);
    return total / rounds * 1000;
}

std::vector<CharacterInfo> Characters (unsigned count) {
    std::vector<CharacterInfo> characters(count);
    for (unsigned i = 0; i < count; ++i) {
        CharacterInfo & c = characters[i];
        // Clears the fields that are not filled in below.
        std::memset(&c, 0, sizeof(c));
        swprintf(c.characterName, GC_CHARACTER_CHARS, L"Bench %05u", i * 7919 % 100000);
        CharSummaryData d = {};
        d.chapter = 1;
        // Every third character is PvP, so the sort by kind meets the two kinds mixed.
        d.isPvp = i % 3 == 0;
        d.level = 20;
        c.summaryBytes = CharSummaryPack(d, c.summary, sizeof(c.summary));
    }
    return characters;
}

} // namespace

int main (int argc, char ** argv) {
    const bool quick = argc > 1 && !strcmp(argv[1], "--quick");
    const unsigned counts[] = { 10, 100, 254 };
    printf("%-28s %12s %12s %14s\n", "case", "characters", "ms", "allocations");
    for (unsigned n : counts) {
        const double ms = LoginToList(n, quick ? 2 : 10);
        printf("%-28s %12u %12.2f %14s\n", "login to list", n, ms, "-");
    }
    for (unsigned n : counts) {
        const std::vector<CharacterInfo> characters = Characters(n);
        const unsigned capacity = CharSlotCapacity(252);
        std::wstring saved;
        // Two numbers to a wchar_t, low byte first, counting down from n: 10 gives 0x090A, 0x0708
        // and so on to 0x0102. With the even counts used here no unit is zero, which would cut
        // c_str() short.
        for (unsigned i = 0; i < n; i += 2)
            saved += (wchar_t)(((n - i) & 0xff) | (((n - i - 1) & 0xff) << 8));
        const unsigned rounds = quick ? 100 : 1000;
        TArray<CharSlotEntry> list{ 16 };
        // An untimed first build keeps the cost of first filling the list out of both figures.
        CharSlotListBuild(characters.data(), n, capacity, &list);
        const unsigned before = s_allocations.load();
        const double start = Seconds();
        for (unsigned r = 0; r < rounds; ++r) {
            CharSlotListBuild(characters.data(), n, capacity, &list);
            (void)CharSlotListApplySaved(&list, saved.c_str());
            CharSlotListSortByKind(&list);
        }
        const double ms = (Seconds() - start) / rounds * 1000;
        // The clock has been read by now, so loading the counter adds nothing to ms.
        const double allocations = (double)(s_allocations.load() - before) / rounds;
        printf("%-28s %12u %12.4f %14.1f\n", "list rebuild (254 slots)", n, ms, allocations);
    }
    MsgChannelDestroyAll();
    return 0;
}
