/*
 * Checks that the id manager numbers objects from 1, reuses freed ids newest first, and tells live
 * ids from dead ones. Get and Free assert on a dead id, while IsValid and Find answer quietly. The
 * last test runs two threads against one manager to show that its lock keeps their ids apart.
 */
#include "base/rtl/idmgr.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Obj {
    int value;
};

TEST(IdMgr, FirstIdIsOneAndFreedIdsReturnLastInFirstOut) {
    TIdMgr<Obj> mgr;
    Obj objs[6] = {};
    uint32_t ids[5];
    for (unsigned i = 0; i < 5; ++i)
        ids[i] = mgr.Alloc(&objs[i]);
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[4], 5u);
    mgr.Free(3);
    mgr.Free(5);
    // The free list holds 3 then 5 and pops from its end, so 5 returns first. Once it is empty,
    // slots 0 to 5 exist and the next id is 6.
    EXPECT_EQ(mgr.Alloc(&objs[5]), 5u);
    EXPECT_EQ(mgr.Alloc(&objs[2]), 3u);
    EXPECT_EQ(mgr.Get(5), &objs[5]);
    EXPECT_EQ(mgr.Get(3), &objs[2]);
    EXPECT_EQ(mgr.Alloc(&objs[0]), 6u);
}

TEST(IdMgr, IdZeroIsNullAndDeadIdsAssert) {
    TIdMgr<Obj> mgr;
    Obj obj{};
    EXPECT_EQ(mgr.Get(0), nullptr);
    EXPECT_FALSE(mgr.IsValid(0));
    uint32_t id = mgr.Alloc(&obj);
    EXPECT_TRUE(mgr.IsValid(id));
    mgr.Free(id);
    EXPECT_FALSE(mgr.IsValid(id));
    EXPECT_FALSE(mgr.IsValid(99));
    // Find answers null for id 0, a freed id and one never given, and
    // never asserts.
    EXPECT_EQ(mgr.Find(0), nullptr);
    EXPECT_EQ(mgr.Find(id), nullptr);
    EXPECT_EQ(mgr.Find(99), nullptr);
    Obj other{};
    EXPECT_EQ(mgr.Find(mgr.Alloc(&other)), &other);
    // The Alloc above reused this id for other, so it is live again and may be freed once more.
    mgr.Free(id);
    EXPECT_EQ(AssertionOf([&] { mgr.Get(id); }), "!index || m_refArray[index]");
    EXPECT_EQ(AssertionOf([&] { mgr.Free(id); }), "m_refArray[index]");
    EXPECT_EQ(AssertionOf([&] { mgr.Get(7); }), "index < m_refArray.Count()");
    EXPECT_EQ(AssertionOf([&] { mgr.Alloc(nullptr); }), "object");
}

TEST(IdMgr, TwoThreadsNeverShareALiveId) {
    TIdMgr<Obj> mgr;
    constexpr unsigned ROUNDS = 20000;
    std::vector<Obj> objs(2);
    bool clash[2] = {};
    auto work = [&] (unsigned t) {
        Obj * mine = &objs[t];
        for (unsigned i = 0; i < ROUNDS; ++i) {
            uint32_t a = mgr.Alloc(mine);
            uint32_t b = mgr.Alloc(mine);
            // Had both threads received one id, the later Alloc would have overwritten the entry
            // and Get could return the other thread's object.
            if (a == b || mgr.Get(a) != mine || mgr.Get(b) != mine)
                clash[t] = true;
            mgr.Free(a);
            mgr.Free(b);
        }
    };
    std::thread other(work, 1u);
    work(0);
    other.join();
    EXPECT_FALSE(clash[0]);
    EXPECT_FALSE(clash[1]);
    // At most four ids were ever live at once.
    EXPECT_LE(mgr.Count(), 5u);
}

} // namespace
