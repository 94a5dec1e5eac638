#include "base/rtl/prop.h"

#include "base/rtl/err.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Slots that no module of the program owns; the tests register their own
// procedures there and take them away again.
constexpr unsigned SLOT_A = 4;
constexpr unsigned SLOT_B = 5;
constexpr unsigned SLOT_C = 23;

struct Event {
    char kind; // 'c' created, 'd' destroyed
    unsigned slot;
    PropContext * current;
    void * value;
};
std::vector<Event> s_events;
int s_recordA, s_recordC;
void * s_seenByB;

void * CreateA () {
    s_events.push_back({ 'c', SLOT_A, PropContextGet(), &s_recordA });
    return &s_recordA;
}
void * CreateB () {
    // A creator reads the lower slot's record of the context being made.
    s_seenByB = PropGet(SLOT_A);
    s_events.push_back({ 'c', SLOT_B, PropContextGet(), nullptr });
    return nullptr;
}
void * CreateC () {
    s_events.push_back({ 'c', SLOT_C, PropContextGet(), &s_recordC });
    return &s_recordC;
}
void DestroyA (void * value) {
    s_events.push_back({ 'd', SLOT_A, PropContextGet(), value });
}
void DestroyB (void * value) {
    s_events.push_back({ 'd', SLOT_B, PropContextGet(), value });
}
void DestroyC (void * value) {
    s_events.push_back({ 'd', SLOT_C, PropContextGet(), value });
}

class Prop : public testing::Test {
protected:
    void SetUp () override {
        PropRegisterCreate(SLOT_A, CreateA);
        PropRegisterCreate(SLOT_B, CreateB);
        PropRegisterCreate(SLOT_C, CreateC);
        PropRegisterDestroy(SLOT_A, DestroyA);
        PropRegisterDestroy(SLOT_B, DestroyB);
        PropRegisterDestroy(SLOT_C, DestroyC);
        s_events.clear();
        s_seenByB = nullptr;
    }
    void TearDown () override {
        for (unsigned slot : { SLOT_A, SLOT_B, SLOT_C }) {
            PropRegisterCreate(slot, nullptr);
            PropRegisterDestroy(slot, nullptr);
        }
        PropContextSet(nullptr);
    }
};

TEST_F(Prop, CreatorsRunInSlotOrderWithTheNewContextCurrent) {
    PropContext * outer = PropContextCreate(PROP_FLAG_NO_CREATORS);
    PropContextSet(outer);
    s_events.clear();

    PropContext * context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    ASSERT_EQ(s_events.size(), 3u);
    EXPECT_EQ(s_events[0].slot, SLOT_A);
    EXPECT_EQ(s_events[1].slot, SLOT_B);
    EXPECT_EQ(s_events[2].slot, SLOT_C);
    for (const Event & e : s_events)
        EXPECT_EQ(e.current, context);
    EXPECT_EQ(s_seenByB, &s_recordA);
    EXPECT_EQ(context->m_slots[SLOT_A], &s_recordA);
    EXPECT_EQ(context->m_slots[SLOT_B], nullptr);
    EXPECT_EQ(context->m_slots[SLOT_C], &s_recordC);
    EXPECT_EQ(PropContextGet(), outer);

    PropContextDestroy(context);
    PropContextSet(nullptr);
    PropContextDestroy(outer);
}

TEST_F(Prop, NoCreatorsFlagLeavesEverySlotNull) {
    PropContext * context = PropContextCreate(PROP_FLAG_NO_CREATORS);
    EXPECT_TRUE(s_events.empty());
    for (unsigned slot = 0; slot < PROP_SLOTS; ++slot)
        EXPECT_EQ(context->m_slots[slot], nullptr) << slot;
    EXPECT_EQ(PropContextGet(), nullptr);
    PropContextDestroy(context);
    EXPECT_TRUE(s_events.empty()); // no destroyer runs for null slots
}

TEST_F(Prop, DestroyersRunFromTheTopSlotDownForNonNullSlotsOnly) {
    PropContext * context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    s_events.clear();
    PropContextDestroy(context);
    ASSERT_EQ(s_events.size(), 2u); // slot B holds null
    EXPECT_EQ(s_events[0].slot, SLOT_C);
    EXPECT_EQ(s_events[0].value, &s_recordC);
    EXPECT_EQ(s_events[1].slot, SLOT_A);
    EXPECT_EQ(s_events[1].value, &s_recordA);
    for (const Event & e : s_events)
        EXPECT_EQ(e.current, context);
}

TEST_F(Prop, DestroyRestoresTheCurrentContextUnlessItWasTheOneDestroyed) {
    PropContext * kept = PropContextCreate(PROP_FLAG_NO_CREATORS);
    PropContext * other = PropContextCreate(PROP_FLAG_NO_CREATORS);
    PropContextSet(kept);
    PropContextDestroy(other);
    EXPECT_EQ(PropContextGet(), kept);
    PropContextDestroy(kept);
    EXPECT_EQ(PropContextGet(), nullptr);
}

TEST_F(Prop, InteractiveFlag) {
    struct Case {
        unsigned flags;
        unsigned interactive;
    };
    static const Case s_cases[] = {
        { 0, 0 },
        { PROP_FLAG_INTERACTIVE, 1 },
        { PROP_FLAG_NO_CREATORS, 0 },
        { PROP_FLAG_INTERACTIVE | PROP_FLAG_NO_CREATORS, 1 },
    };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(c.flags);
        PropContext * context = PropContextCreate(c.flags);
        PropContextSet(context);
        EXPECT_EQ(PropIsInteractive(), c.interactive);
        PropContextSet(nullptr);
        EXPECT_EQ(PropIsInteractive(), 1u); // the default context
        PropContextDestroy(context);
    }
}

TEST_F(Prop, GetAndSetAddressTheCurrentContextElseTheDefault) {
    PropContext * context = PropContextCreate(PROP_FLAG_NO_CREATORS);
    int a, b;
    EXPECT_EQ(PropGet(SLOT_B), nullptr);
    EXPECT_EQ(PropSet(SLOT_B, &a), SLOT_B); // the default context
    PropContextSet(context);
    EXPECT_EQ(GetContextSafe(), context);
    EXPECT_EQ(PropGet(SLOT_B), nullptr);
    PropSet(SLOT_B, &b);
    EXPECT_EQ(context->m_slots[SLOT_B], &b);
    PropContextSet(nullptr);
    EXPECT_NE(GetContextSafe(), context);
    EXPECT_EQ(PropGet(SLOT_B), &a);
    PropSet(SLOT_B, nullptr);
    PropContextSet(context);
    PropSet(SLOT_B, nullptr);
    PropContextSet(nullptr);
    PropContextDestroy(context);
}

TEST_F(Prop, TheCurrentContextBelongsToOneThread) {
    PropContext * context = PropContextCreate(PROP_FLAG_NO_CREATORS);
    PropContextSet(context);
    PropContext * seen = context;
    PropContext * safe = nullptr;
    std::thread other([&] {
        seen = PropContextGet();
        safe = GetContextSafe();
        PropContextSet(context); // handed over: current there too
    });
    other.join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_NE(safe, context);
    EXPECT_EQ(PropContextGet(), context);
    PropContextSet(nullptr);
    PropContextDestroy(context);
}

void ReportToStderr (const char expr[], const char *, int) {
    fprintf(stderr, "assert: %s\n", expr);
    fflush(stderr);
}

void DestroyDefaultA (void *) {
    fputs("A;", stderr);
    fflush(stderr);
}
void DestroyDefaultC (void *) {
    fputs("C;", stderr);
    fflush(stderr);
}

// The exit-time teardown of the default context: destroyers for its
// non-null slots run from the top slot down; a thread that leaves a
// context of its own current at exit fails the check.
TEST(PropExit, TearsDownTheDefaultContext) {
    EXPECT_EXIT(
        {
            PropRegisterDestroy(SLOT_A, DestroyDefaultA);
            PropRegisterDestroy(SLOT_B, DestroyDefaultA);
            PropRegisterDestroy(SLOT_C, DestroyDefaultC);
            static int record;
            PropSet(SLOT_A, &record);
            PropSet(SLOT_C, &record);
            exit(0);
        },
        testing::ExitedWithCode(0), "^C;A;$");
    EXPECT_EXIT(
        {
            ErrSetAssertReportProc(ReportToStderr);
            PropContextSet(PropContextCreate(PROP_FLAG_NO_CREATORS));
            exit(0);
        },
        testing::ExitedWithCode(1), "assert: context == &s_defaultContext");
}

} // namespace
