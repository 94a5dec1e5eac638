#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_os.h"
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace ovra;

TEST(OvraMemory, CountsBlocksByThreadAndPeak) {
    MemStats before = MemGetStats();
    MemThreadMark mark;
    MemTakeMark(&mark);
    auto * a = (uint8_t *)OVRA_ALLOC(100);
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(a[i], 0);
    void * empty = OVRA_ALLOC(0); // the header alone
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(MemBytesSinceMark(mark), 100);
    EXPECT_EQ(MemGetStats().m_bytesInUse, before.m_bytesInUse + 100);
    a = (uint8_t *)OVRA_RESIZE(a, 300);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(MemBytesSinceMark(mark), 300);
    EXPECT_GE(MemGetStats().m_peakBytes, before.m_bytesInUse + 300);
    OVRA_FREE(a);
    OVRA_FREE(empty);
    EXPECT_EQ(MemBytesSinceMark(mark), 0);
    EXPECT_EQ(MemGetStats().m_bytesInUse, before.m_bytesInUse);

    void * fresh = OVRA_RESIZE(nullptr, 8); // a null block: a plain allocation
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(MemBytesSinceMark(mark), 8);
    OVRA_FREE(fresh);
}

namespace {
void * RefuseAlloc (size_t) {
    return nullptr;
}
void * RefuseResize (void *, size_t) {
    return nullptr;
}
} // namespace

TEST(OvraMemory, RefusedResizeKeepsTheOldBlock) {
    auto * block = (uint8_t *)OVRA_ALLOC(16);
    ASSERT_NE(block, nullptr);
    memset(block, 0x5A, 16);
    MemStats before = MemGetStats();
    MemPrimitives old = MemSetPrimitives({ RefuseAlloc, RefuseResize, nullptr });
    MemSetPrimitives({ RefuseAlloc, RefuseResize, old.m_release }); // releases stay real
    EXPECT_EQ(OVRA_RESIZE(block, 4096), nullptr);
    EXPECT_EQ(OVRA_ALLOC(4), nullptr);
    MemSetPrimitives(old);
    EXPECT_EQ(MemGetStats().m_bytesInUse, before.m_bytesInUse);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(block[i], 0x5A);
    OVRA_FREE(block);
}

TEST(OvraMemory, ReleaseCreditsTheAllocatingThread) {
    MemThreadMark mark;
    MemTakeMark(&mark);
    void * block = nullptr;
    unsigned slot = 0;
    std::thread other([&] {
        block = OVRA_ALLOC(64);
        slot = MemThreadSlot(0);
    });
    other.join();
    int32_t charged = MemSlotBytes(slot);
    OVRA_FREE(block);
    EXPECT_EQ(MemSlotBytes(slot), charged - 64);
    EXPECT_EQ(MemBytesSinceMark(mark), 0); // the releasing thread is unchanged
    uint32_t id = 0;
    MemForgetThread(0);
    OsCurrentThreadId(&id);
    EXPECT_GE(MemThreadSlot(id), 1u);
}

// Once the owned slots are all held, a further thread is charged to the
// shared slot. The slots are filled with ids no thread has (thread ids
// are multiples of 4), since slots of threads that ended earlier, and
// their ids given again to new threads, would change the count of slots a
// set of live threads needs. A thread of an earlier test may still end
// while this one runs and give its slot back: the slot the last thread is
// given is then filled too, and the last thread asks again.
TEST(OvraMemory, AThirtySecondThreadSharesSlot32) {
    uint32_t nextId = 0xFFF00001;
    std::vector<uint32_t> filled;
    const auto fill = [&] {
        for (; filled.size() <= OVRA_MEM_THREAD_SLOTS; nextId += 2) {
            if (MemThreadSlot(nextId) == OVRA_MEM_THREAD_SLOTS)
                break;
            filled.push_back(nextId);
        }
    };
    fill();
    ASSERT_LT(filled.size(), (size_t)OVRA_MEM_THREAD_SLOTS);
    unsigned lastSlot = 0;
    int32_t sharedBefore = 0, sharedCharged = 0, sharedAfter = 0;
    std::thread last([&] {
        // Each try past the first takes a slot given back meanwhile: there
        // are no more of those than owned slots.
        for (unsigned tries = 0; tries <= OVRA_MEM_THREAD_SLOTS; ++tries) {
            lastSlot = MemThreadSlot(0);
            if (lastSlot == OVRA_MEM_THREAD_SLOTS)
                break;
            MemForgetThread(0);
            fill();
        }
        sharedBefore = MemSlotBytes(OVRA_MEM_THREAD_SLOTS);
        void * block = OVRA_ALLOC(40);
        sharedCharged = MemSlotBytes(OVRA_MEM_THREAD_SLOTS);
        OVRA_FREE(block);
        sharedAfter = MemSlotBytes(OVRA_MEM_THREAD_SLOTS);
    });
    last.join();
    for (uint32_t id : filled)
        MemForgetThread(id);
    EXPECT_EQ(lastSlot, OVRA_MEM_THREAD_SLOTS);
    EXPECT_EQ(sharedCharged - sharedBefore, 40);
    EXPECT_EQ(sharedAfter, sharedBefore);
}

TEST(OvraMemory, SharedBufferLivesWhileUsed) {
    SharedBuffer buffer = {};
    void * a = SharedBufferAcquire(&buffer, 16384);
    void * b = SharedBufferAcquire(&buffer, 16384);
    EXPECT_EQ(a, b);
    EXPECT_EQ(buffer.m_users, 2);
    SharedBufferRelease(&buffer);
    EXPECT_NE(buffer.m_address, nullptr);
    SharedBufferRelease(&buffer);
    EXPECT_EQ(buffer.m_address, nullptr);
    SharedBufferRelease(&buffer);
    EXPECT_EQ(buffer.m_users, 0);
}

TEST(OvraMemory, ListRingKeepsOrder) {
    ListNode head, a, b, c;
    ListInit(&head);
    EXPECT_TRUE(ListEmpty(&head));
    ListInsertBefore(&head, &a);
    ListInsertBefore(&head, &b);
    ListInsertAfter(&head, &c);
    EXPECT_EQ(head.m_next, &c);
    EXPECT_EQ(c.m_next, &a);
    EXPECT_EQ(a.m_next, &b);
    EXPECT_EQ(b.m_next, &head);
    ListRemove(&a);
    EXPECT_EQ(c.m_next, &b);
    EXPECT_EQ(b.m_prev, &c);
}
