/*
 * Exercises handles by opening, looking up, duplicating and closing them on small counted objects
 * whose destructor bumps a counter in the test. Each open handle holds one reference, so the last
 * close destroys the object, and a test deletes one itself only where the reference count is the
 * subject. The handle counts are shared by the whole process, so the tests close what they open,
 * and two begin by asserting that no handle is open. Rule violations are checked by comparing the
 * assertion text that AssertionOf returns.
 */
#include "base/rtl/handle.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

HANDLE_TYPE(HThing);

// The first character lands in the top byte: f, i, l, e are 0x66, 0x69, 0x6C, 0x65, which gives
// 0x66696C65.
constexpr uint32_t THING_KEY = HandleKey('f', 'i', 'l', 'e');

// The destructor writes through the pointer, so the test's counter must outlive the object.
struct Thing : HandleObject {
    explicit Thing(int * destroyed)
        : m_destroyed(destroyed) {}
    ~Thing() override { ++*m_destroyed; }
    int * m_destroyed;
};

TEST(Handle, KeysAreComparedUnlessTheRecordsKeyIsZero) {
    ASSERT_EQ(HandleGetAllocCount(), 0u);
    int destroyed = 0;
    Thing * thing = new Thing(&destroyed);
    HThing h = HandleCreateAs<HThing>(thing, "HThing", THING_KEY);
    EXPECT_EQ(THING_KEY, 0x66696C65u);
    EXPECT_EQ(HandleGet(h, THING_KEY), thing);
    EXPECT_EQ(HandleGetAs<Thing>(h, THING_KEY), thing);
    EXPECT_EQ(HandleGet(nullptr, THING_KEY), nullptr);

    char expected[81];
    snprintf(expected, sizeof(expected), "accessKey (0x2) != rec->accessKey (0x66696c65),  recObject (0x%x)", (unsigned)(uintptr_t)thing);
    EXPECT_EQ(AssertionOf([&] { HandleGet(h, 2); }), expected);

    // A second, independent handle on the same object, so closing it must leave the object alive
    // for h.
    HHandle any = HandleCreate(thing, "HAny", HANDLE_KEY_ANY);
    for (uint32_t key : { 0u, 1u, THING_KEY, 0xFFFFFFFFu })
        EXPECT_EQ(HandleGet(any, key), thing) << key;
    HandleClose(any);
    EXPECT_EQ(destroyed, 0);
    HandleClose(h);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(HandleGetAllocCount(), 0u);
}

HHandle s_closed;
unsigned s_closeCalls;
HHandle s_dupOld, s_dupNew;
void CountClose (HHandle h) {
    s_closed = h;
    ++s_closeCalls;
}
void NoteDuplicate (HHandle old, HHandle dup) {
    s_dupOld = old;
    s_dupNew = dup;
}

TEST(Handle, DuplicatesShareTheObjectUntilTheLastCloses) {
    int destroyed = 0;
    Thing * thing = new Thing(&destroyed);
    // The counter is a global that survives from run to run, so it is cleared before the handle
    // can report to it.
    s_closeCalls = 0;
    HHandle a = HandleCreate(thing, "HThing", THING_KEY, CountClose, NoteDuplicate);
    HHandle b = HandleDuplicate(a);
    EXPECT_NE(a, b);
    EXPECT_EQ(s_dupOld, a);
    EXPECT_EQ(s_dupNew, b);
    EXPECT_EQ(thing->m_refCount, 2);
    EXPECT_EQ(HandleGet(b, THING_KEY), thing);
    HandleClose(a);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(s_closed, a);
    // A closed record has no object, and lookup, close and duplicate each stop on that same check,
    // even though b still keeps the object alive.
    EXPECT_EQ(AssertionOf([&] { HandleGet(a, THING_KEY); }), "rec->object");
    EXPECT_EQ(AssertionOf([&] { HandleClose(a); }), "rec->object");
    EXPECT_EQ(AssertionOf([&] { (void)HandleDuplicate(a); }), "rec->object");
    EXPECT_EQ(HandleCloseSafe(b), 1u); // the duplicate keeps the close procedure
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(s_closeCalls, 2u);
    EXPECT_EQ(HandleCloseSafe(nullptr), 0u);
    EXPECT_EQ(AssertionOf([&] { HandleClose(nullptr); }), "handle");
    EXPECT_EQ(AssertionOf([&] { (void)HandleCreate(nullptr, "HThing", 0); }), "object");
}

TEST(Handle, ChunksGrowWithTheHandlesAndStayForStaleOnes) {
    ASSERT_EQ(HandleGetAllocCount(), 0u);
    int destroyed = 0;
    Thing * thing = new Thing(&destroyed);
    unsigned chunks = HandleGetChunkCount();
    // With no handle open, all 256 records of each existing chunk are available. Starting from 1
    // chunk, the loop opens 512 handles and fills 2 chunks; the 513th then needs a third.
    unsigned spare = chunks * 256;
    std::vector<HHandle> handles;
    for (unsigned i = 0; i < spare + 256; ++i)
        handles.push_back(HandleCreate(thing, "HThing", 0));
    EXPECT_EQ(HandleGetChunkCount(), chunks + 1);
    handles.push_back(HandleCreate(thing, "HThing", 0));
    EXPECT_EQ(HandleGetChunkCount(), chunks + 2);
    EXPECT_EQ(HandleGetAllocCount(), spare + 257);
    for (HHandle h : handles)
        HandleClose(h);
    EXPECT_EQ(HandleGetAllocCount(), 0u);
    EXPECT_EQ(destroyed, 1);
    // With no handle open, a stale one still names a closed record.
    EXPECT_EQ(HandleGetChunkCount(), chunks + 2);
    // This works only because chunks are kept: the stale handle's record can still be read and
    // found closed.
    EXPECT_EQ(AssertionOf([&] { HandleGet(handles.back(), 0); }), "rec->object");
}

TEST(Handle, AClosedRecordIsNotReusedAtOnce) {
    int destroyed = 0;
    Thing * thing = new Thing(&destroyed);
    // Holds a reference throughout; without it the first close in the loop would destroy the
    // object that later rounds use.
    HHandle keep = HandleCreate(thing, "HThing", 0);
    std::vector<HHandle> seen{ keep };
    // While the allocation list still has records, no freed one returns.
    for (unsigned i = 0; i < 200; ++i) {
        HHandle h = HandleCreate(thing, "HThing", 0);
        for (HHandle old : seen)
            ASSERT_NE(h, old) << i;
        seen.push_back(h);
        HandleClose(h);
    }
    HandleClose(keep);
    EXPECT_EQ(destroyed, 1);
}

TEST(Handle, ConcurrentCreateDuplicateAndClose) {
    int destroyed = 0;
    Thing * thing = new Thing(&destroyed);
    HHandle root = HandleCreate(thing, "HThing", THING_KEY);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([root] {
            for (int i = 0; i < 3000; ++i) {
                // Root stays open during the run, so it is always valid to duplicate. Each thread
                // has at most two extra handles open, and e must outlive the close of d, from
                // which it was made.
                HHandle d = HandleDuplicate(root);
                HHandle e = HandleDuplicate(d);
                if (HandleGet(e, THING_KEY) != HandleGet(root, THING_KEY))
                    std::abort();
                HandleClose(d);
                HandleClose(e);
            }
        });
    }
    for (std::thread & t : threads)
        t.join();
    // Exact counts can be expected only after the joins, when root is the one handle left.
    EXPECT_EQ(thing->m_refCount, 1);
    EXPECT_EQ(HandleGetAllocCount(), 1u);
    HandleClose(root);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(HandleGetAllocCount(), 0u);
}

TEST(Handle, ReferenceCountChecks) {
    int destroyed = 0;
    Thing * thing = new Thing(&destroyed);
    EXPECT_EQ(AssertionOf([&] { thing->HandleObjectRelease(); }), "prevCount");
    // The destructor asserts a zero count, so the count is reset after the failed release before
    // the object is deleted.
    thing->m_refCount = 0;
    delete thing;
    EXPECT_EQ(destroyed, 1);
}

// The death test matches the child process's stderr, so the failed expression has to be written
// there.
void ReportToStderr (const char expr[], const char *, int) {
    fprintf(stderr, "assert: %s\n", expr);
    fflush(stderr);
}

TEST(HandleDeath, DestroyingAnObjectWithReferencesFails) {
    EXPECT_EXIT(
        {
            ErrSetAssertReportProc(ReportToStderr);
            int destroyed = 0;
            Thing * thing = new Thing(&destroyed);
            thing->HandleObjectAddRef();
            delete thing;
        },
        testing::ExitedWithCode(1), "assert: !m_refCount");
}

} // namespace
