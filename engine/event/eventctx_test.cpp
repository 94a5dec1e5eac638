// Contexts and the dispatcher, on an injected clock and counter.
#include "engine/event/eventtest.h"

#include "base/os/win32/ossysteminfo.h"
#include "base/rtl/testcatch.h"
#include "base/rtl/time.h"

#include <thread>

#include <windows.h>

using namespace evtest;

namespace {

void LogTick (const EventHdr & hdr, const void * data) {
    Log("tick", hdr, data);
}
void LogFrame (const EventHdr & hdr, const void * data) {
    Log("frame", hdr, data);
}
void LogQuit (const EventHdr & hdr, const void * data) {
    Log("quit", hdr, data);
}
void LogMessage (const EventHdr & hdr, const void * data) {
    Log("message", hdr, data);
}

void RegisterLoggers (EventContext * context) {
    In(context, [] {
        EventRegister(EVENT_TICK, LogTick, 0);
        EventRegister(EVENT_FRAME, LogFrame, 0);
        EventRegister(EVENT_QUIT, LogQuit, 0);
        EventRegister(EVENT_MESSAGE, LogMessage, 0);
    });
}

class Dispatcher : public EventTest {};

TEST_F(Dispatcher, FirstStepRunsOnlyTheClockStartWithTheParameters) {
    const uint8_t params[] = { 7, 8, 9 };
    F().ms = 5000;
    EventContext * c = Create(EVENT_CTX_INTERACTIVE, DefaultCreate, sizeof(params), params);
    RegisterLoggers(c);
    EXPECT_EQ(F().idleAdds, 1u);

    Idle(5003);
    ASSERT_EQ(Tags(), std::vector<std::string>{ "create" });
    const Call & start = Calls()[0];
    EXPECT_EQ(start.id, EVENT_CLOCK_START);
    EXPECT_EQ(start.mode, EVENT_MODE_SOURCE);
    ASSERT_EQ(start.data.size(), sizeof(EventClockStart) + sizeof(params));
    EXPECT_EQ(start.Word(0), (uint32_t)F().fileTime);
    EXPECT_EQ(start.Word(1), (uint32_t)(F().fileTime >> 32));
    EXPECT_EQ(start.Word(2), 5000u); // the clock at creation
    EXPECT_EQ(start.Word(3), sizeof(params));
    EXPECT_EQ(0, std::memcmp(start.data.data() + 16, params, sizeof(params)));
    EXPECT_TRUE(c->m_flags & EVENT_CTX_CLOCK_STARTED);
    EXPECT_EQ(c->m_timeBase, 5000u);

    // The second step has the first tick and frame.
    Calls().clear();
    Idle(5010);
    ASSERT_EQ(Tags(), (std::vector<std::string>{ "tick", "frame" }));
    EXPECT_EQ(Calls()[0].Word(0), 7u);
    EXPECT_EQ(Calls()[1].Word(0), 7u);
    EXPECT_EQ(c->m_timeBase, 5007u);
    In(c, [] { EXPECT_EQ(TimeGetMs(), 5007u); });
}

TEST_F(Dispatcher, TickIsTheGapCappedAtTenMinutes) {
    struct Case {
        int gap;
        uint32_t tick;
    };
    static const Case s_cases[] = {
        { 0, 0 },
        { 1, 1 },
        { 599999, 599999 },
        { 600000, 600000 },
        { 600001, 600000 },
        { 5000000, 600000 },
    };
    F().ms = 100;
    EventContext * c = Create(EVENT_CTX_INTERACTIVE);
    RegisterLoggers(c);
    Idle(100);
    unsigned now = 100;
    for (const Case & k : s_cases) {
        SCOPED_TRACE(k.gap);
        Calls().clear();
        now += (unsigned)k.gap;
        Idle(now);
        ASSERT_EQ(Tags(), (std::vector<std::string>{ "tick", "frame" }));
        EXPECT_EQ(Calls()[0].Word(0), k.tick);
        EXPECT_EQ(Calls()[1].Word(0), k.tick);
    }
}

TEST_F(Dispatcher, TimesCompareAcrossTheClockWrap) {
    // A context that is not interactive sleeps out its interval across the
    // wrap of the 32-bit clock.
    F().ms = 0xFFFFFFF0u;
    EventContext * c = Create(0);
    RegisterLoggers(c);
    EXPECT_EQ(Idle(0xFFFFFFF0u), 16u); // it ran: the wait is bounded
    EXPECT_EQ(c->m_due, 0xFFFFFFF0u + EVENT_INTERVAL_MS);
    // Eight ms later, past the wrap, it is still 599992 ms away.
    EXPECT_EQ(Idle(0xFFFFFFF8u), 599992u);
    EXPECT_EQ(Idle(8), EVENT_INTERVAL_MS - 24);
    EXPECT_TRUE(Calls().size() == 1 && Calls()[0].tag == "create");

    // An interactive context ticks across the wrap with the true gap.
    EventContext * game = Create(EVENT_CTX_INTERACTIVE);
    In(game, [] { EventRegister(EVENT_TICK, LogTick, 0); });
    Idle(10);
    Calls().clear();
    Idle(40);
    ASSERT_EQ(CallsOf(EVENT_TICK).size(), 1u);
    EXPECT_EQ(CallsOf(EVENT_TICK)[0].Word(0), 30u);
}

TEST_F(Dispatcher, GameContextStaysOnTheThreadThatFirstRanIt) {
    EventContext * game = Create(EVENT_CTX_INTERACTIVE);
    RegisterLoggers(game);
    F().ms = 1010;
    EventContext * other = Create(0); // due later than the game context
    RegisterLoggers(other);

    EXPECT_EQ(Idle(1020, 2), 0u); // thread 2 runs the game context first
    EXPECT_EQ(game->m_pinnedThread, 2u);
    Calls().clear();
    // Thread 1 finds the game context at the top and runs nothing, although
    // the other context is due behind it.
    EXPECT_EQ(Idle(1030, 1), 1u);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Idle(1030, 2), 0u);
    EXPECT_EQ(CallsOf(EVENT_TICK).size(), 1u);
}

TEST_F(Dispatcher, FrameRateLimitOfSixtyGivesItsPeriod) {
    EventSetFrameRateLimit(60);
    F().counter = 1000000;
    EventContext * c = Create(EVENT_CTX_INTERACTIVE);
    RegisterLoggers(c);

    // Just after creation the frame is more than 250 us early: the thread
    // waits 1 ms and returns.
    F().counter = 1000000 + 1000;
    EXPECT_EQ(Idle(1000), 0u);
    EXPECT_EQ(F().sleeps, std::vector<unsigned>{ 1 });
    EXPECT_TRUE(Calls().empty());

    // 200 us early: the dispatcher spins on the counter until the period.
    F().counter = 1000000 + 16666 - 200;
    F().counterStep = 30;
    F().sleeps.clear();
    Idle(1016);
    EXPECT_EQ(Tags(), std::vector<std::string>{ "create" });
    // The same call finds the next frame 16 ms away and sleeps 1 ms.
    EXPECT_EQ(F().sleeps, std::vector<unsigned>{ 1 });
    EXPECT_GE(c->m_lastFrameCounter, 1000000u + 16666);
    EXPECT_LT(c->m_lastFrameCounter, 1000000u + 16666 + 100);
    uint64_t frameStart = c->m_lastFrameCounter;

    // The next frame is due 16 ms later; before that the thread sleeps
    // 1 ms per call and never hands a wait back.
    EXPECT_EQ(c->m_due, 1016u + 16);
    F().counterStep = 0;
    F().counter = frameStart + 5000;
    F().sleeps.clear();
    EXPECT_EQ(Idle(1021), 0u);
    EXPECT_EQ(F().sleeps, std::vector<unsigned>{ 1 });
    F().counter = frameStart + 16666;
    Calls().clear();
    EXPECT_EQ(Idle(1033), 0u);
    EXPECT_EQ(Tags(), (std::vector<std::string>{ "tick", "frame" }));
    EXPECT_EQ(c->m_lastFrameCounter, frameStart + 16666);

    // Without a limit the context runs on every call.
    EventSetFrameRateLimit(0);
    Calls().clear();
    Idle(1049);
    Idle(1049);
    EXPECT_EQ(CallsOf(EVENT_FRAME).size(), 2u);
}

TEST_F(Dispatcher, PostFromAnotherThreadMakesTheContextDue) {
    EventContext * c = Create(0);
    RegisterLoggers(c);
    Idle(1000);
    EXPECT_EQ(c->m_due, 1000u + EVENT_INTERVAL_MS);
    Calls().clear();

    F().ms = 1500;
    const char text[] = "hello";
    std::thread poster([c, &text] { EXPECT_TRUE(EventPost(c, 0, 77, text, sizeof(text))); });
    poster.join();
    EXPECT_EQ(c->m_due, 1500u);
    EXPECT_EQ(Idle(1500), 16u);
    std::vector<Call> messages = CallsOf(EVENT_MESSAGE);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].mode, EVENT_MODE_SOURCE);
    EXPECT_EQ(messages[0].Word(0), 77u);
    EXPECT_EQ(messages[0].Word(1), 0u);
    EXPECT_EQ(messages[0].Word(2), sizeof(text));
    EXPECT_STREQ(reinterpret_cast<const char *>(messages[0].data.data() + 12), "hello");
}

TEST_F(Dispatcher, WakingOrdersBehindContextsAlreadyDueAndKeepsOverdueTimes) {
    EventContext * waiting = Create(0);
    EventContext * due = Create(0);
    Idle(1000); // both step once and wait their interval
    EXPECT_EQ(waiting->m_due, 1000u + EVENT_INTERVAL_MS);

    // due is woken first for 2000, then waiting for 2000: waiting goes
    // behind it with a later ticket.
    EventContextWake(due, 2000);
    EventContextWake(waiting, 2000);
    EXPECT_EQ(waiting->m_due, 2000u);
    EXPECT_GT((int32_t)(waiting->m_ticket - due->m_ticket), 0);
    // A context that is already due keeps its time and ticket.
    uint32_t ticket = due->m_ticket;
    EventContextWake(due, 2500);
    EXPECT_EQ(due->m_due, 2000u);
    EXPECT_EQ(due->m_ticket, ticket);

    std::vector<EventContext *> order;
    static std::vector<EventContext *> * s_order;
    s_order = &order;
    auto logActive = [] (const EventHdr &, const void *) { s_order->push_back(EventContextGetActive()); };
    In(waiting, [&] { EventRegister(EVENT_FRAME, logActive, 0); });
    In(due, [&] { EventRegister(EVENT_FRAME, logActive, 0); });
    Idle(2000);
    EXPECT_EQ(order, (std::vector<EventContext *>{ due, waiting }));
}

void PostToSelf (const EventHdr &, const void *) {
    EXPECT_TRUE(EventPost(EventContextGetActive(), 0, 1, nullptr, 0));
}

TEST_F(Dispatcher, ContextRescheduledInACallIsNotRunAgainInIt) {
    EventContext * c = Create(0);
    In(c, [] { EventRegister(EVENT_FRAME, PostToSelf, 0); });
    RegisterLoggers(c);
    Idle(1000);
    ASSERT_TRUE(EventPost(c, 0, 1, nullptr, 0));
    Calls().clear();
    // Every frame posts again, so the context is due at once after each
    // step; one call still runs it once and returns 0 to be called again.
    EXPECT_EQ(Idle(1001), 0u);
    EXPECT_EQ(CallsOf(EVENT_FRAME).size(), 1u);
    EXPECT_EQ(Idle(1001), 0u);
    EXPECT_EQ(CallsOf(EVENT_FRAME).size(), 2u);
}

void PostQuitOnMessage (const EventHdr &, const void *) {
    EventPostQuit();
}

unsigned s_shutdownCalls;
void CountShutdown () {
    ++s_shutdownCalls;
}

TEST_F(Dispatcher, QuitOfTheGameContextReachesEveryContext) {
    s_shutdownCalls = 0;
    EventSetShutdownCallback(CountShutdown);
    EventContext * game = Create(EVENT_CTX_INTERACTIVE);
    EventContext * a = Create(0);
    EventContext * b = Create(0);
    for (EventContext * c : { game, a, b })
        RegisterLoggers(c);
    In(game, [] { EventRegister(EVENT_MESSAGE, PostQuitOnMessage, 0); });
    Idle(1000);
    Calls().clear();

    // The quit event queued by a handler is handled in the next pass over
    // the queue, and that step is the context's last.
    ASSERT_TRUE(EventPost(game, 0, 5, nullptr, 0));
    Idle(1001);
    EXPECT_EQ(Tags(), (std::vector<std::string>{ "tick", "message", "frame" }));
    Calls().clear();
    Idle(1002);
    // Its destruction sets the quit-all flag and wakes the others, which
    // quit in the same pass.
    EXPECT_EQ(Tags(), (std::vector<std::string>{ "tick", "quit", "quit", "quit" }));
    EXPECT_TRUE(EventQuitAllIsSet());
    EXPECT_EQ(s_shutdownCalls, 1u);
    EXPECT_EQ(EventContextCount(), 0u);
    EXPECT_EQ(F().idleRemoves, 1u);
    EXPECT_EQ(F().shutdowns, 1u);
}

// The main thread's teardown starts when the shutdown comes: the last
// context's records are all gone by then, those of the slots destroyed
// after the event slot's too.
unsigned s_shutdownsSeenByALaterSlot;
int s_laterSlotRecord;

TEST_F(Dispatcher, TheShutdownComesOnceTheLastContextIsWhollyGone) {
    static_assert(PROP_SLOT_AGENT < PROP_SLOT_EVENT, "destroyed after the event slot");
    PropRegisterCreate(PROP_SLOT_AGENT, [] () -> void * { return &s_laterSlotRecord; });
    PropRegisterDestroy(PROP_SLOT_AGENT, [] (void *) { s_shutdownsSeenByALaterSlot = F().shutdowns; });
    s_shutdownsSeenByALaterSlot = ~0u;
    EventContext * game = Create(EVENT_CTX_INTERACTIVE);
    RegisterLoggers(game);
    Idle(1000);
    In(game, [] { EventPostQuit(); });
    Idle(1001);
    PropRegisterCreate(PROP_SLOT_AGENT, nullptr);
    PropRegisterDestroy(PROP_SLOT_AGENT, nullptr);
    EXPECT_EQ(EventContextCount(), 0u);
    EXPECT_EQ(s_shutdownsSeenByALaterSlot, 0u);
    EXPECT_EQ(F().shutdowns, 1u);
}

TEST_F(Dispatcher, QuitFlagReachesAContextAtItsNextStep) {
    EventContext * game = Create(EVENT_CTX_INTERACTIVE);
    EventContext * other = Create(0);
    RegisterLoggers(game);
    RegisterLoggers(other);
    Idle(1000, 1);
    Calls().clear();
    In(game, [] { EventPostQuit(); });
    // The game context ends on thread 1; the other context quits when a
    // worker next looks at it.
    Idle(1001, 1);
    EXPECT_EQ(Tags(), (std::vector<std::string>{ "tick", "quit", "quit" }));
    EXPECT_EQ(EventContextCount(), 0u);
    (void)other;
}

TEST_F(Dispatcher, QuitAllWithoutContextsShutsDownAtOnce) {
    EventQuitAll();
    EXPECT_EQ(F().shutdowns, 1u);
}

TEST_F(Dispatcher, QuitAllReachesContextsFromAnyThread) {
    EventContext * game = Create(EVENT_CTX_INTERACTIVE);
    EventContext * other = Create(0);
    RegisterLoggers(game);
    RegisterLoggers(other);
    Idle(1000);
    Calls().clear();
    std::thread([] { EventQuitAll(); }).join();
    EXPECT_EQ(other->m_due, 1000u);
    Idle(1000);
    EXPECT_EQ(Tags(), (std::vector<std::string>{ "quit", "quit" }));
    EXPECT_EQ(EventContextCount(), 0u);
    EXPECT_EQ(F().shutdowns, 1u);
}

TEST_F(Dispatcher, ContextCreatedAfterQuitAllIsNotScheduled) {
    EventContext * game = Create(EVENT_CTX_INTERACTIVE);
    Idle(1000);
    EventQuitAll();
    Idle(1001);
    EXPECT_EQ(EventContextCount(), 0u);
    // A replaying context is destroyed at once.
    EXPECT_EQ(Create(EVENT_CTX_INTERACTIVE | EVENT_CTX_PLAYBACK), nullptr);
    EXPECT_EQ(EventContextCount(), 0u);
    (void)game;
}

// Nothing would ever run an interactive context made while every context
// quits: it is not made, and the shutdown still comes.
TEST_F(Dispatcher, InteractiveContextCreatedAfterQuitAllIsNotMade) {
    EventContext * game = Create(EVENT_CTX_INTERACTIVE);
    Idle(1000);
    EventQuitAll();
    Idle(1001);
    ASSERT_EQ(EventContextCount(), 0u);
    const unsigned shutdowns = F().shutdowns;
    EXPECT_EQ(Create(EVENT_CTX_INTERACTIVE), nullptr);
    EXPECT_EQ(Create(0), nullptr);
    EXPECT_EQ(EventContextCount(), 0u);
    EXPECT_GT(F().shutdowns, shutdowns);
    (void)game;
}

// A post to a context that has quit, from another thread, is refused and
// touches nothing of the freed context.
TEST_F(Dispatcher, PostAfterQuitFromAnotherThreadIsRefused) {
    EventContext * game = Create(EVENT_CTX_INTERACTIVE);
    EventContext * other = Create(0);
    Idle(1000);
    ASSERT_TRUE(EventPost(other, 0, 1, nullptr, 0));
    In(game, [] { EventPostQuit(); });
    for (unsigned round = 0; round < 10 && EventContextCount(); ++round)
        Idle(1001 + round);
    ASSERT_EQ(EventContextCount(), 0u);
    std::thread poster([game, other] {
        const char text[] = "late";
        for (unsigned i = 0; i < 100; ++i) {
            EXPECT_FALSE(EventPost(other, 0, 2, text, sizeof(text)));
            EXPECT_FALSE(EventPost(game, 1, 2, text, sizeof(text)));
            unsigned bytes = sizeof(text);
            EXPECT_FALSE(EventPostStream(other, text, &bytes));
            EventSignalMarker(game, 3);
        }
    });
    poster.join();
}

// Posts racing a context's end: each is delivered or refused, none touches
// a context after it is freed.
TEST_F(Dispatcher, PostsRacingTheEndOfAContext) {
    for (unsigned run = 0; run < 20; ++run) {
        EventContext * c = Create(0);
        Idle(1000 + run * 10);
        std::atomic<bool> stop{ false };
        std::thread poster([c, &stop] {
            while (!stop.load())
                (void)EventPost(c, 0, 9, "x", 1);
        });
        In(c, [] { EventPostQuit(); });
        for (unsigned round = 0; round < 10 && EventContextCount(); ++round)
            Idle(1001 + run * 10 + round);
        stop.store(true);
        poster.join();
        ASSERT_EQ(EventContextCount(), 0u);
        EventResetForTest();
    }
}

TEST_F(Dispatcher, ChecksItsCallers) {
    EXPECT_EQ(AssertionOf([] { EventIdleProc(1, 0); }), "threadId");
    EXPECT_EQ(AssertionOf([] { EventPostQuit(); }), "context");
    EXPECT_EQ(AssertionOf([] { EventContextGetActive(); }), "PropContextGet()");
    EXPECT_EQ(AssertionOf([] { EventContextCreate(nullptr, 0, nullptr); }), "createHandler");
}

// The guard around a step.

int s_afterBreakpoint;
void Breakpoint (const EventHdr &, const void *) {
    __asm__ __volatile__("int3\n\tnop");
    s_afterBreakpoint = 1;
}

TEST_F(Dispatcher, LoneBreakpointInAStepResumes) {
    s_afterBreakpoint = 0;
    EventContext * c = Create(EVENT_CTX_INTERACTIVE);
    In(c, [] { EventRegister(EVENT_FRAME, Breakpoint, 0); });
    RegisterLoggers(c);
    Idle(1000);
    Idle(1001);
    EXPECT_EQ(s_afterBreakpoint, 1);
    EXPECT_EQ(CallsOf(EVENT_FRAME).size(), 1u);
}

// Exceptions that something inside the step handles are resumed here, as
// that handler would.
// The process's last filter in these tests: it resumes the test's own
// error code, as if the program went on after the report.
LONG WINAPI ResumeTestCode (EXCEPTION_POINTERS * info) {
    if (info->ExceptionRecord->ExceptionCode == 0xC0001234)
        return EXCEPTION_CONTINUE_EXECUTION;
    return EXCEPTION_CONTINUE_SEARCH;
}

std::vector<std::string> s_reports;
void RecordSection (const char title[], const char text[]) {
    s_reports.push_back(std::string(title) + ": " + std::string(text).substr(0, 8));
}
long RecordException (_EXCEPTION_POINTERS * ep) {
    char text[32];
    snprintf(text, sizeof(text), "exception %lx", (unsigned long)reinterpret_cast<EXCEPTION_POINTERS *>(ep)->ExceptionRecord->ExceptionCode);
    s_reports.push_back(text);
    return 1;
}

int s_afterRaise;
int s_handledInside;
void RaiseSeveral (const EventHdr &, const void *) {
    // A fault that a guarded call inside the step handles itself is not
    // the guard's to report.
    if (!OsCallGuarded([] (void *) { *(volatile int *)nullptr = 1; }, nullptr))
        ++s_handledInside;
    RaiseException(0xC0001234, 0, 0, nullptr); // an error nobody inside handles
    RaiseException(0xC0001234, 0, 0, nullptr); // reported once per step
    s_afterRaise = 1;
}

TEST_F(Dispatcher, GuardReportsWhatTheStepLeavesUnhandledOnce) {
    s_reports.clear();
    s_afterRaise = 0;
    s_handledInside = 0;
    LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(ResumeTestCode);
    EventCrashHooks hooks = { nullptr, RecordSection, RecordException };
    EventSetCrashHooks(&hooks);
    EventContext * c = Create(EVENT_CTX_INTERACTIVE);
    In(c, [] {
        EventContextSetMapId(7);
        EventRegister(EVENT_FRAME, RaiseSeveral, 0);
    });
    Idle(1000);
    Idle(1001);
    RaiseException(0xC0001234, 0, 0, nullptr); // outside a step: not ours
    EventSetCrashHooks(nullptr);
    SetUnhandledExceptionFilter(previous);
    EXPECT_EQ(s_afterRaise, 1);
    EXPECT_EQ(s_handledInside, 1);
    EXPECT_EQ(s_reports, (std::vector<std::string>{ "Game Context: MapId: 7", "exception c0001234" }));
}

void Crash (const EventHdr &, const void *) {
    *(volatile int *)nullptr = 1;
}

// Prints the section on one line, its line ends as ";".
void PrintSection (const char title[], const char text[]) {
    std::string line = std::string(title) + ": ";
    for (const char * p = text; *p; ++p) {
        if (*p == '\n')
            line += ';';
        else if (*p != '\r')
            line += *p;
    }
    fprintf(stderr, "%s", line.c_str());
}

long NoteException (_EXCEPTION_POINTERS *) {
    fprintf(stderr, " reported\n");
    fflush(stderr);
    return 1;
}

LONG WINAPI EndProcess (EXCEPTION_POINTERS *) {
    ExitProcess(3);
}

void InstallTopLevelExit () {
    SetUnhandledExceptionFilter(EndProcess);
}

void CrashInAStep () {
    InstallTopLevelExit();
    EventCrashHooks hooks = { nullptr, PrintSection, NoteException };
    EventSetCrashHooks(&hooks);
    EventContext * c = EventContextCreateEx(EVENT_CTX_INTERACTIVE, Crash, 0, nullptr, nullptr, nullptr, nullptr, 0);
    In(c, [] {
        EventContextSetMapId(42);
        EventUnregister(EVENT_CLOCK_START, Crash);
        EventRegister(EVENT_FRAME, Crash, 0);
    });
    EventIdleProc(1000, 1);
    EventIdleProc(1000 + 3723000, 1); // 1 h 2 min 3 s after creation
}

TEST_F(Dispatcher, ExceptionInAStepAddsTheGameContextSectionAndIsReported) {
    EXPECT_EXIT(CrashInAStep(), testing::ExitedWithCode(3), "Game Context: MapId: 42;Flags: 0x241;ElapsedTime: 01:02:03; reported");
}

} // namespace
