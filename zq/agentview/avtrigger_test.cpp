/*
 * Drives the trigger queue by creating triggers, advancing its clock and cancelling, then checks
 * what fired, in which order, and what is still pending. Callback triggers report by appending
 * their value to the shared s_fired, owner triggers through the record that their last argument
 * names. The fixture resets clock and list before a test and clears triggers, action pools and
 * manager after it, so no test sees another's leftovers. The manager test runs outside the fixture
 * and shuts the manager down itself.
 */
#include "zq/agentview/avmanager.h"
#include "zq/agentview/avtrigger.h"

#include "base/rtl/exe/filetestutil.h"

#include <gtest/gtest.h>

#include <cmath>

#include <vector>

namespace {

using IAgentView::CTrigger;

std::vector<uint32_t> s_fired;

class CRecord : public AvAgent {
public:
    using AvAgent::AvAgent;
    std::vector<uint32_t> triggers;
    void OnTrigger (CTrigger * t) override { triggers.push_back(t->m_value); }
};

class Trigger : public testing::Test {
protected:
    void SetUp () override {
        s_fired.clear();
        AvTriggerClockReset();
    }
    void TearDown () override {
        // Triggers that a test leaves pending must go back before the pools are cleared, since
        // that clear checks that nothing is still out.
        AvTriggerClearAll();
        AvActionPoolsClear();
        ManagerShutdown();
    }
};

void Record (CTrigger * t) {
    s_fired.push_back(t->m_value);
}

TEST_F(Trigger, DelayZeroFiresAtTheNextUpdateEvenWithNoTimePassing) {
    // 0.1 is not a single-precision number: a due time rounded up from the
    // clock must still count as due.
    for (float clock : { 0.0f, 0.1f, 1000.3f }) {
        // Each pass starts from zero, so the clock reads exactly the value under test instead of
        // the sum of the earlier ones.
        AvTriggerClockReset();
        AvTriggerUpdate(clock);
        s_fired.clear();
        AvTriggerCreateCallback(2, 0, 7, 0, Record);
        AvTriggerUpdate(0);
        EXPECT_EQ(s_fired, std::vector<uint32_t>{ 7 }) << clock;
        EXPECT_EQ(AvTriggerPendingCount(), 0u);
    }
}

TEST_F(Trigger, FireInDueOrderAndSameDelaysTogether) {
    AvTriggerCreateCallback(2, 0.5f, 3, 0, Record);
    AvTriggerCreateCallback(2, 0.25f, 1, 0, Record);
    AvTriggerCreateCallback(2, 0.25f, 2, 0, Record);
    AvTriggerCreateCallback(2, 1.0f, 4, 0, Record);
    // The clock goes 0.2, 0.3, 0.6: nothing is due at first, then both 0.25 delays, then the 0.5
    // one, while the 1.0 one stays pending.
    AvTriggerUpdate(0.2f);
    EXPECT_TRUE(s_fired.empty());
    AvTriggerUpdate(0.1f);
    ASSERT_EQ(s_fired.size(), 2u);
    // The order among equal due times is left open: 1 and 2 add up to 3 either way.
    EXPECT_EQ(s_fired[0] + s_fired[1], 3u);
    AvTriggerUpdate(0.3f);
    EXPECT_EQ(s_fired.back(), 3u);
    EXPECT_EQ(AvTriggerPendingCount(), 1u);
}

// A delay that is not a number is due at once and leaves the others in
// their order.
TEST_F(Trigger, ADelayThatIsNotANumberIsDueAtOnce) {
    CLogCapture log;
    AvTriggerCreateCallback(2, 0.5f, 3, 0, Record);
    // NaN compares false with every number, so one placed between two ordinary delays would upset
    // a queue ordered by plain comparison.
    AvTriggerCreateCallback(2, std::nanf(""), 1, 0, Record);
    AvTriggerCreateCallback(2, 0.25f, 2, 0, Record);
    AvTriggerUpdate(0);
    EXPECT_EQ(s_fired, std::vector<uint32_t>{ 1 });
    EXPECT_TRUE(log.Contains("Trigger of kind 2: a delay that is not a number is due at once"));
    AvTriggerUpdate(0.3f);
    AvTriggerUpdate(0.3f);
    EXPECT_EQ(s_fired, (std::vector<uint32_t>{ 1, 2, 3 }));
}

void CreateOverdue (CTrigger * t) {
    s_fired.push_back(t->m_value);
    // Only the first trigger makes another. Without this test each overdue one would create the
    // next and the update would never end.
    if (t->m_value == 1)
        AvTriggerCreateCallback(2, -1.0f, 2, 0, CreateOverdue);
}

TEST_F(Trigger, ATriggerMadeWhileFiringAndAlreadyDueFiresInTheSameUpdate) {
    AvTriggerCreateCallback(2, 0.1f, 1, 0, CreateOverdue);
    AvTriggerUpdate(0.5f);
    EXPECT_EQ(s_fired, (std::vector<uint32_t>{ 1, 2 }));
}

void CancelSelf (CTrigger * t) {
    s_fired.push_back(t->m_value);
    AvTriggerCancel(t);
}

TEST_F(Trigger, CancellingTheFiringTriggerInItsHandlerFreesItOnce) {
    CTrigger * a = AvTriggerCreateCallback(2, 0.1f, 1, 0, CancelSelf);
    CTrigger * b = AvTriggerCreateCallback(2, 0.1f, 2, 0, CancelSelf);
    // A list threaded through the triggers' own links, as an owner would keep. It must be empty
    // once they are freed, or it would point at recycled triggers.
    TList<CTrigger> owned(LinkOffsetOf(&CTrigger::m_listLink));
    owned.ListLinkTail(a);
    owned.ListLinkTail(b);
    AvTriggerUpdate(0.5f);
    EXPECT_EQ(s_fired.size(), 2u);
    EXPECT_EQ(owned.Head(), nullptr);
    // The pool took both back: TearDown's clear checks that none is left.
    CTrigger * c = AvTriggerCreateCallback(2, 1, 3, 0, Record);
    owned.ListLinkTail(c);
    // Cancelled before it is due: made at clock 0.5 with delay 1, it would fire at 1.5, which the
    // update by 5 passes without a third entry.
    AvTriggerCancel(c);
    EXPECT_EQ(owned.Head(), nullptr);
    AvTriggerUpdate(5);
    EXPECT_EQ(s_fired.size(), 2u);
}

TEST_F(Trigger, OwnerTriggersReachTheirRecordOrNothing) {
    CRecord * r = new CRecord(5, AV_TYPE_GADGET);
    ManagerAdd(r);
    AvTriggerCreate(3, 0.1f, 11, 0, 5);
    AvTriggerCreate(3, 0.1f, 12, 0, 6); // no record
    AvTriggerCreate(3, 0.2f, 13, 0, 5);
    AvTriggerUpdate(1);
    // 11 and 13 name record 5 and arrive in due order; 12 names record 6, which does not exist, so
    // it leaves the queue without reaching anyone.
    EXPECT_EQ(r->triggers, (std::vector<uint32_t>{ 11, 13 }));
    EXPECT_EQ(AvTriggerPendingCount(), 0u);
}

TEST_F(Trigger, ParkedActionsAreReleasedNotFreed) {
    IAgentView::ActionChar * action = AvActionCharCreate();
    IAgentView::EffectChar * effect = AvEffectCharCreate();
    action->m_effects.ListLinkTail(effect);
    CTrigger * t = AvTriggerCreateCallback(2, 0, 1, 0, Record);
    t->m_actions.ListLinkTail(action);
    AvTriggerUpdate(0);
    // Firing unlinks the action from its trigger but keeps it alive with its effect attached.
    // Destroying the action in turn only detaches the effect, which needs its own destroy.
    EXPECT_FALSE(action->m_triggerLink.IsLinked());
    EXPECT_TRUE(effect->m_actionLink.IsLinked());
    AvActionCharDestroy(action);
    EXPECT_FALSE(effect->m_actionLink.IsLinked());
    AvEffectCharDestroy(effect);
}

TEST_F(Trigger, KindTable) {
    struct Case {
        uint32_t kind, bit;
        bool flush;
        uint32_t word;
    };
    const Case cases[] = { { 0, 0, false, 22 }, { 1, 0, true, 19 }, { 3, 0x40, true, 22 }, { 5, 0x200, true, 1 }, { 10, 0x80, false, 22 }, { 17, 0, false, 18 }, { 21, 0, true, TRIGGER_WORD_NONE } };
    for (const Case & c : cases) {
        const TriggerKindInfo & k = AvTriggerKind(c.kind);
        EXPECT_EQ(k.visualBit, c.bit) << c.kind;
        EXPECT_EQ(k.firesOnFlush, c.flush) << c.kind;
        EXPECT_EQ(k.word, c.word) << c.kind;
    }
}

TEST(Manager, TheCountFollowsTheHighestRecord) {
    AvAgent * a = new AvAgent(3, AV_TYPE_ITEM);
    AvAgent * b = new AvAgent(7, AV_TYPE_CHAR);
    AvAgent * c = new AvAgent(9, AV_TYPE_GADGET);
    ManagerAdd(a);
    ManagerAdd(b);
    ManagerAdd(c);
    // The count is the highest id plus one: 10 for ids 3, 7 and 9. Removing 7 leaves a hole and
    // keeps 10; removing 9 brings it down to 4, past that hole.
    EXPECT_EQ(ManagerGetCount(), 10u);
    EXPECT_EQ(ManagerFindAgent(7), b);
    EXPECT_EQ(ManagerFindAgent(8), nullptr);
    EXPECT_EQ(ManagerFindAgent(12), nullptr);
    ManagerDestroyAgent(b);
    EXPECT_EQ(ManagerGetCount(), 10u);
    ManagerDestroyAgent(c);
    EXPECT_EQ(ManagerGetCount(), 4u);
    ManagerShutdown();
    EXPECT_EQ(ManagerGetCount(), 0u);
    EXPECT_EQ(ManagerFindAgent(3), nullptr);
}

} // namespace
