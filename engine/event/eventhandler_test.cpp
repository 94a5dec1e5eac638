// Handler tables and timers.
#include "engine/event/eventtest.h"

#include "base/rtl/testcatch.h"

using namespace evtest;

namespace {

class Handlers : public EventTest {
protected:
    EventContext * m_context = nullptr;

    void SetUp () override {
        EventTest::SetUp();
        m_context = Create(EVENT_CTX_INTERACTIVE);
        Idle(1000); // the clock start
        Calls().clear();
    }

    // Raises id in the context as a step would.
    void Raise (unsigned id, uint32_t value = 0) {
        In(m_context, [&] { EventRaise(m_context, id, sizeof(value), &value, true, false); });
    }
};

void A (const EventHdr & hdr, const void * data) {
    Log("A", hdr, data);
}
void B (const EventHdr & hdr, const void * data) {
    Log("B", hdr, data);
}
void C (const EventHdr & hdr, const void * data) {
    Log("C", hdr, data);
}
void D (const EventHdr & hdr, const void * data) {
    Log("D", hdr, data);
}

void UnregisterSelf (const EventHdr & hdr, const void * data) {
    Log("self", hdr, data);
    EventUnregister(hdr.id, UnregisterSelf);
}

void Stop (const EventHdr & hdr, const void * data) {
    Log("stop", hdr, data);
    *hdr.stop = 1;
}

bool s_added;
void RegisterLowAndHigh (const EventHdr & hdr, const void * data) {
    Log("adder", hdr, data);
    if (s_added)
        return;
    s_added = true;
    EventRegister(hdr.id, C, -1); // lands behind the cursor
    EventRegister(hdr.id, D, 5); // lands before this handler, so before the cursor
}

void Nested (const EventHdr & hdr, const void * data) {
    Log("nested", hdr, data);
    if (hdr.mode & EVENT_MODE_SOURCE) {
        uint32_t value = 0;
        EventDispatch(EventContextGetActive(), 0, hdr.id, sizeof(value), &value, nullptr);
    }
}

void UnregisterB (const EventHdr & hdr, const void * data) {
    Log("dropB", hdr, data);
    EventUnregister(hdr.id, B);
}

TEST_F(Handlers, DispatchOrderAndChangesDuringADispatch) {
    struct Case {
        const char * name;
        void (*setup)();
        std::vector<std::string> first;
        std::vector<std::string> second;
    };
    const Case cases[] = {
        { "equal priorities keep their order; a higher one goes first",
            [] {
                EventRegister(EVENT_CHAR, A, 0);
                EventRegister(EVENT_CHAR, B, 0);
                EventRegister(EVENT_CHAR, C, 1);
            },
            { "C", "A", "B" },
            { "C", "A", "B" } },
        { "a handler that unregisters itself runs once; the rest still run",
            [] {
                EventRegister(EVENT_CHAR, UnregisterSelf, 0);
                EventRegister(EVENT_CHAR, A, 0);
            },
            { "self", "A" },
            { "A" } },
        { "the stop flag ends the dispatch",
            [] {
                EventRegister(EVENT_CHAR, A, 0);
                EventRegister(EVENT_CHAR, Stop, 0);
                EventRegister(EVENT_CHAR, B, 0);
            },
            { "A", "stop" },
            { "A", "stop" } },
        { "a handler registered behind the cursor runs in the same dispatch",
            [] {
                s_added = false;
                EventRegister(EVENT_CHAR, RegisterLowAndHigh, 0);
                EventRegister(EVENT_CHAR, A, 0);
            },
            { "adder", "A", "C" },
            { "D", "adder", "A", "C" } },
        { "a nested dispatch stops at the outer cursor",
            [] {
                EventRegister(EVENT_CHAR, A, 1);
                EventRegister(EVENT_CHAR, Nested, 0);
                EventRegister(EVENT_CHAR, B, 0);
            },
            { "A", "nested", "A", "nested", "B" },
            { "A", "nested", "A", "nested", "B" } },
        { "a handler may unregister the next one",
            [] {
                EventRegister(EVENT_CHAR, UnregisterB, 0);
                EventRegister(EVENT_CHAR, B, 0);
                EventRegister(EVENT_CHAR, C, 0);
            },
            { "dropB", "C" },
            { "dropB", "C" } },
        { "a handler registered twice runs twice; unregistering drops one",
            [] {
                EventRegister(EVENT_CHAR, A, 0);
                EventRegister(EVENT_CHAR, A, 0);
                EventUnregister(EVENT_CHAR, B); // not registered: nothing
            },
            { "A", "A" },
            { "A", "A" } },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.name);
        In(m_context, [&] {
            k.setup();
        });
        Calls().clear();
        Raise(EVENT_CHAR);
        EXPECT_EQ(Tags(), k.first);
        Calls().clear();
        Raise(EVENT_CHAR);
        EXPECT_EQ(Tags(), k.second);
        In(m_context, [] {
            for (FEventHandler h : { A, B, C, D, UnregisterSelf, Stop, RegisterLowAndHigh, Nested, UnregisterB })
                for (int i = 0; i < 3; ++i)
                    EventUnregister(EVENT_CHAR, h);
        });
        EXPECT_FALSE(m_context->m_handler[EVENT_CHAR].Head());
    }
}

TEST_F(Handlers, DispatchHeaderCarriesModeIdSizeAndFrameRecord) {
    In(m_context, [] {
        EventRegister(EVENT_FRAME, A, 0);
        EventRegister(EVENT_CHAR, B, 0);
    });
    Idle(1005);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].mode, EVENT_MODE_SOURCE);
    EXPECT_EQ(Calls()[0].id, EVENT_FRAME);
    EXPECT_EQ(Calls()[0].Word(0), 5u);
    static void * s_param;
    In(m_context, [] {
        EventRegister(
            EVENT_FRAME, [] (const EventHdr & hdr, const void *) { s_param = hdr.param; }, 0);
    });
    Idle(1006);
    EXPECT_EQ(s_param, &m_context->m_frame);
}

TEST_F(Handlers, RegistrationIsChecked) {
    In(m_context, [] {
        EXPECT_EQ(AssertionOf([] { EventRegister(EVENT_TIMER, A, 0); }), "id != EVENT_TIMER");
        EXPECT_EQ(AssertionOf([] { EventRegister(EVENTS, A, 0); }), "id < EVENTS");
        EXPECT_EQ(AssertionOf([] { EventRegister(EVENT_CHAR, nullptr, 0); }), "handler");
        EXPECT_EQ(AssertionOf([] { EventUnregister(EVENT_TIMER, A); }), "id != EVENT_TIMER");
    });
    EXPECT_EQ(AssertionOf([] { EventRegister(EVENT_CHAR, A, 0); }), "context");
    EXPECT_EQ(AssertionOf([] { EventSetTimer(1, A, 0); }), "context");
    EventContext * context = m_context;
    EXPECT_EQ(AssertionOf([context] { EventDispatch(context, 0, EVENTS, 0, nullptr, nullptr); }), "id < arrsize(m_handler)");
}

// Timers.

void TimerLog (const EventHdr & hdr, const void * data) {
    Log("timer", hdr, data);
    EXPECT_EQ(hdr.mode, 0u);
    EXPECT_EQ(hdr.id, 0u);
    EXPECT_EQ(hdr.bytes, 0u);
    EXPECT_EQ(hdr.stop, nullptr);
    EXPECT_EQ(hdr.param, nullptr);
    // The payload is EventTimerData; keep it in the log.
    const uint8_t * bytes = static_cast<const uint8_t *>(data);
    Calls().back().data.assign(bytes, bytes + sizeof(EventTimerData));
}

unsigned s_rearms;
void Rearm (const EventHdr & hdr, const void * data) {
    TimerLog(hdr, data);
    if (s_rearms--)
        EventSetTimer(0, Rearm, 9);
}

TEST_F(Handlers, TimerFiresAtTheFirstFrameAtOrAfterItsTime) {
    In(m_context, [] { EventSetTimer(0.5f, TimerLog, 7); });
    EXPECT_EQ(m_context->m_timers.PriqRoot()->m_link.m_priority, 1500u);
    Idle(1200);
    Idle(1499);
    EXPECT_TRUE(Calls().empty());
    Idle(1600);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].Word(0), 7u);
    EXPECT_FLOAT_EQ(Calls()[0].Float(1), 0.6f);
    Idle(5000);
    EXPECT_EQ(Calls().size(), 1u); // one-shot
}

TEST_F(Handlers, TimersFireInDueOrderAndKillRemovesTheMatchingOne) {
    In(m_context, [] {
        EventSetTimer(0.3f, TimerLog, 3);
        EventSetTimer(0.1f, TimerLog, 1);
        EventSetTimer(0.2f, TimerLog, 2);
        EventSetTimer(0.2f, TimerLog, 4);
        EventKillTimer(TimerLog, 4);
        EventKillTimer(TimerLog, 99); // none: nothing
    });
    Idle(1400);
    ASSERT_EQ(Calls().size(), 3u);
    EXPECT_EQ(Calls()[0].Word(0), 1u);
    EXPECT_EQ(Calls()[1].Word(0), 2u);
    EXPECT_EQ(Calls()[2].Word(0), 3u);
    In(m_context, [] { EventKillTimer(TimerLog, 1); }); // already fired
    EXPECT_EQ(m_context->m_timers.Count(), 0u);
}

TEST_F(Handlers, TimerOfZeroSecondsSetWhileFiringFiresInTheSamePass) {
    s_rearms = 2;
    In(m_context, [] { EventSetTimer(0, Rearm, 9); });
    Idle(1001);
    EXPECT_EQ(Calls().size(), 3u);
}

unsigned s_quietRearms;
void QuietRearm (const EventHdr &, const void *) {
    if (s_quietRearms--)
        EventSetTimer(0, QuietRearm, 0);
}

// A timer set again from its own handler takes the node it fired from:
// a thousand firings allocate nothing.
TEST_F(Handlers, ATimerSetAgainEachTimeItFiresAllocatesNothing) {
    s_quietRearms = 1;
    In(m_context, [] { EventSetTimer(0, QuietRearm, 0); });
    Idle(1001);
    s_quietRearms = 1000;
    In(m_context, [] { EventSetTimer(0, QuietRearm, 0); });
    MemResetLargestRequest();
    Idle(1002);
    EXPECT_EQ(s_quietRearms, ~0u) << "every firing ran";
    EXPECT_EQ(MemGetLargestRequest(), 0u) << "no allocation";
    EXPECT_EQ(m_context->m_timers.Count(), 0u);
}

TEST_F(Handlers, TimerOfAContextThatIsNotInteractiveWakesIt) {
    F().ms = 2000;
    EventContext * other = Create(0);
    Idle(2000);
    EXPECT_EQ(other->m_due, 2000u + EVENT_INTERVAL_MS);
    Calls().clear();
    In(other, [] { EventSetTimer(2.0f, TimerLog, 5); });
    EXPECT_EQ(other->m_due, 4000u);
    Idle(4000);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].Word(0), 5u);
}

} // namespace
