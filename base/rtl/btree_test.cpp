/*
 * Exercises the B-tree by building trees of small records and checking both what they hold and how
 * their nodes are laid out. The tests read the tree's own members, such as m_root, m_spare and
 * m_iterators, so they depend on its layout as well as on its calls. Records flattens a tree in
 * order and Keys reduces that to the keys, while CheckTree joins the per-node checks to a check of
 * the overall order. Each test builds its own trees, so no state passes between tests.
 */
#include "base/rtl/btree.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Only key takes part in the order; id tells records with equal keys apart, which lets a test see
// their order among themselves.
struct Rec {
    uint32_t key;
    uint32_t id;
};

int CompareKeys (const void * a, const void * b, void *) {
    uint32_t x = static_cast<const Rec *>(a)->key;
    uint32_t y = static_cast<const Rec *>(b)->key;
    // The keys are compared, not subtracted: a difference of keys more than 2^31 apart would have
    // the wrong sign as an int.
    return x < y ? -1 : x > y ? 1
                              : 0;
}

void Insert (Btree * tree, uint32_t key, uint32_t id) {
    // The record is a local that ends with this call, so the tests rely on the tree holding its
    // own copy.
    Rec r{ key, id };
    tree->BtreeInsert(&r);
}

void Remove (Btree * tree, uint32_t key) {
    // The comparison ignores id, so 0 serves for a record of that key whatever its id.
    Rec r{ key, 0 };
    tree->BtreeRemove(&r);
}

void InOrder (const BtreeNode * node, std::vector<Rec> * out) {
    if (!node)
        return;
    // A node with count records has count + 1 child slots: child i holds what sorts before record
    // i, and the last child, visited after the loop, what sorts after them all. A leaf's children
    // are null, so the recursion ends there.
    for (unsigned i = 0; i < node->count; ++i) {
        InOrder(node->child[i], out);
        out->push_back(*static_cast<const Rec *>(node->rec[i]));
    }
    InOrder(node->child[node->count], out);
}

std::vector<Rec> Records (const Btree & tree) {
    std::vector<Rec> out;
    InOrder(tree.m_root, &out);
    return out;
}

std::vector<uint32_t> Keys (const Btree & tree) {
    std::vector<uint32_t> keys;
    for (const Rec & r : Records(tree))
        keys.push_back(r.key);
    return keys;
}

std::vector<uint32_t> NodeKeys (const BtreeNode * node) {
    std::vector<uint32_t> keys;
    for (unsigned i = 0; i < node->count; ++i)
        keys.push_back(static_cast<const Rec *>(node->rec[i])->key);
    return keys;
}

// Node sizes within bounds, every leaf at the same depth, children
// present exactly in inner nodes. Returns the subtree's depth.
int CheckNode (const BtreeNode * node, bool root) {
    EXPECT_LE(node->count, BTREE_MAX_RECORDS);
    // The root may fall below BTREE_MIN_RECORDS but still needs one record, because an emptied
    // tree has a null root instead of an empty node.
    EXPECT_GE(node->count, root ? 1u : BTREE_MIN_RECORDS);
    if (!node->child[0]) {
        for (unsigned i = 0; i <= node->count; ++i)
            EXPECT_EQ(node->child[i], nullptr);
        return 1;
    }
    // The first child's depth is the measure for its siblings. Each child checks its own subtree
    // the same way, so equal depths at every level put all leaves level.
    int depth = CheckNode(node->child[0], false);
    for (unsigned i = 1; i <= node->count; ++i) {
        EXPECT_NE(node->child[i], nullptr);
        // EXPECT_NE records a failure and goes on, so this test keeps the recursion from following
        // a null child.
        if (node->child[i]) {
            EXPECT_EQ(CheckNode(node->child[i], false), depth);
        }
    }
    return depth + 1;
}

void CheckTree (const Btree & tree) {
    if (tree.m_root)
        CheckNode(tree.m_root, true);
    std::vector<uint32_t> keys = Keys(tree);
    // is_sorted accepts equal neighbours, so trees with repeated keys pass.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

unsigned FreeSpares (const Btree & tree) {
    unsigned n = 0;
    // The free list runs through the spares themselves: the start of each holds the pointer to the
    // next, and null ends the list.
    for (void * p = tree.m_spare.m_freeHead; p; p = *static_cast<void **>(p))
        ++n;
    return n;
}

TEST(Btree, SeventeenIncreasingKeysSplitTheRoot) {
    Btree tree(CompareKeys, sizeof(Rec));
    for (uint32_t k = 1; k <= 16; ++k)
        Insert(&tree, k, k);
    EXPECT_EQ(tree.m_root->count, 16u);
    EXPECT_EQ(tree.m_root->child[0], nullptr);
    // Sixteen records fill the root leaf. The seventeenth splits it: the middle key 9 moves up
    // into a new root, with eight records left on each side.
    Insert(&tree, 17, 17);
    EXPECT_EQ(NodeKeys(tree.m_root), (std::vector<uint32_t>{ 9 }));
    EXPECT_EQ(NodeKeys(tree.m_root->child[0]), (std::vector<uint32_t>{ 1, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ(NodeKeys(tree.m_root->child[1]), (std::vector<uint32_t>{ 10, 11, 12, 13, 14, 15, 16, 17 }));
    CheckTree(tree);
}

TEST(Btree, SplitsWhereverTheNewRecordFalls) {
    // The new record lands before, at and after the middle of a full leaf.
    for (uint32_t extra : { 0u, 17u, 18u, 19u, 99u }) {
        SCOPED_TRACE(extra);
        Btree tree(CompareKeys, sizeof(Rec));
        // The leaf holds the even keys 2 to 32. With 17 added, eight keys lie below it and eight
        // above, so the new record is itself the middle one; 18 repeats a key that is already
        // there.
        for (uint32_t k = 1; k <= 16; ++k)
            Insert(&tree, 2 * k, k);
        Insert(&tree, extra, 0);
        CheckTree(tree);
        EXPECT_EQ(Keys(tree).size(), 17u);
        EXPECT_EQ(tree.m_root->count, 1u);
    }
}

TEST(Btree, EqualRecordsAllStayInInsertionOrder) {
    Btree tree(CompareKeys, sizeof(Rec));
    for (uint32_t i = 0; i < 40; ++i)
        Insert(&tree, i % 3 == 0 ? 7u : i, i);
    std::vector<uint32_t> sevens;
    for (const Rec & r : Records(tree)) {
        if (r.key == 7)
            sevens.push_back(r.id);
    }
    // Ids 0, 3, ..., 39 carry key 7, and so does id 7 itself.
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < 40; ++i) {
        if (i % 3 == 0 || i == 7)
            expected.push_back(i);
    }
    EXPECT_EQ(sevens, expected);
    Rec key{ 7, 0 };
    // With fifteen records of key 7 the search may stop at any of them, so only the key is
    // checked.
    Rec * found = static_cast<Rec *>(tree.BtreeFind(&key, CompareKeys, nullptr));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->key, 7u);
    CheckTree(tree);
}

TEST(Btree, FindWithAnotherComparison) {
    Btree tree(CompareKeys, sizeof(Rec));
    for (uint32_t k = 0; k < 200; ++k)
        Insert(&tree, k * 10, k);
    // Any comparison that agrees with the order: here, by key range of 10.
    auto inDecade = [] (const void * a, const void * b, void * param) -> int {
        // The first argument is the probe, here a bare number and not a Rec; the second is a
        // record of the tree. For probe 1234 the record 1230 compares equal, since 1230 <= 1234 <
        // 1240.
        uint32_t x = *static_cast<const uint32_t *>(a);
        uint32_t y = static_cast<const Rec *>(b)->key;
        ++*static_cast<unsigned *>(param);
        return x < y ? -1 : x >= y + 10 ? 1
                                        : 0;
    };
    unsigned calls = 0;
    uint32_t probe = 1234;
    Rec * found = static_cast<Rec *>(tree.BtreeFind(&probe, inDecade, &calls));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->key, 1230u);
    EXPECT_GT(calls, 0u);
    // The largest key is 1990, so 5000 lies past every range.
    probe = 5000;
    EXPECT_EQ(tree.BtreeFind(&probe, inDecade, &calls), nullptr);
    Btree empty(CompareKeys, sizeof(Rec));
    EXPECT_EQ(empty.BtreeFind(&probe, inDecade, &calls), nullptr);
}

// Random inserts and removals against a sorted reference.
TEST(Btree, RandomOperationsKeepTheTreeSound) {
    Btree tree(CompareKeys, sizeof(Rec));
    std::vector<uint32_t> reference;
    uint32_t seed = 2024;
    auto next = [&seed] {
        // A linear congruential step modulo 2^32 with a fixed seed, so each run repeats the same
        // operations. The low bits of such a generator have short periods, hence the shift.
        seed = seed * 1664525 + 1013904223;
        return seed >> 8;
    };
    for (unsigned step = 0; step < 6000; ++step) {
        // Few keys over many steps make duplicates and removals of absent keys common. About two
        // steps in three insert, so the tree grows on the whole.
        uint32_t key = next() % 500;
        Rec r{ key, step };
        if (next() % 3) {
            tree.BtreeInsert(&r);
            reference.insert(std::upper_bound(reference.begin(), reference.end(), key), key);
        } else {
            tree.BtreeRemove(&r);
            // One equal key is erased at most, and none when the key is absent, which is what
            // BtreeRemove must do too.
            auto it = std::lower_bound(reference.begin(), reference.end(), key);
            if (it != reference.end() && *it == key)
                reference.erase(it);
        }
        if (step % 250 == 0) {
            CheckTree(tree);
            ASSERT_EQ(Keys(tree), reference) << step;
        }
    }
    CheckTree(tree);
    EXPECT_EQ(Keys(tree), reference);
}

TEST(Btree, RemovingEverythingEmptiesTheTreeAndReturnsSpares) {
    for (uint32_t order : { 0u, 1u, 2u }) {
        SCOPED_TRACE(order);
        Btree tree(CompareKeys, sizeof(Rec));
        std::vector<uint32_t> keys;
        for (uint32_t k = 0; k < 1000; ++k) {
            keys.push_back(k / 2); // pairs of equal keys
            Insert(&tree, k / 2, k);
        }
        // Taken while the tree is full, to compare with the pool after everything has been removed
        // and inserted again.
        void * block = tree.m_spare.m_blockHead;
        unsigned perBlock = tree.m_spare.m_elementsPerBlock;
        unsigned freeBefore = FreeSpares(tree);
        if (order == 1)
            std::reverse(keys.begin(), keys.end());
        if (order == 2) {
            uint32_t seed = 7;
            // A shuffle from the back: the element at i - 1 changes places with one at an index
            // below i.
            for (unsigned i = keys.size(); i > 1; --i) {
                seed = seed * 1664525 + 1013904223;
                std::swap(keys[i - 1], keys[(seed >> 8) % i]);
            }
        }
        for (uint32_t k : keys)
            Remove(&tree, k);
        EXPECT_EQ(tree.m_root, nullptr);
        // Each of the 1000 records must give back exactly one spare.
        EXPECT_EQ(FreeSpares(tree), freeBefore + 1000);
        // Inserting again reuses the spares: no new block.
        for (uint32_t k = 0; k < 1000; ++k)
            Insert(&tree, k, k);
        EXPECT_EQ(tree.m_spare.m_blockHead, block);
        EXPECT_EQ(tree.m_spare.m_elementsPerBlock, perBlock);
        Rec missing{ 5000, 0 };
        tree.BtreeRemove(&missing); // nothing to remove
        EXPECT_EQ(Keys(tree).size(), 1000u);
    }
}

TEST(Btree, ClearFreesEverything) {
    Btree tree(CompareKeys, sizeof(Rec));
    for (uint32_t k = 0; k < 300; ++k)
        Insert(&tree, k, k);
    tree.BtreeClear();
    EXPECT_EQ(tree.m_root, nullptr);
    EXPECT_EQ(tree.m_spare.m_blockHead, nullptr);
    Insert(&tree, 1, 1);
    EXPECT_EQ(Keys(tree), (std::vector<uint32_t>{ 1 }));
}

TEST(Btree, IteratorTakesTheLargestAndBlocksChanges) {
    Btree tree(CompareKeys, sizeof(Rec));
    BtreeIterator it;
    EXPECT_EQ(it.BtreeIteratorLast(&tree), nullptr);
    EXPECT_EQ(tree.m_iterators, 0u); // an empty tree registers nothing
    for (uint32_t k : { 50u, 3u, 900u, 12u, 899u })
        Insert(&tree, k, k);
    // Over 300 records cannot fit in one node, so the path to the largest one passes through more
    // than one level, as the check of m_top expects.
    for (uint32_t k = 100; k < 400; ++k)
        Insert(&tree, k, k);
    Rec * last = static_cast<Rec *>(it.BtreeIteratorLast(&tree));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->key, 900u);
    EXPECT_EQ(tree.m_iterators, 1u);
    EXPECT_GT(it.m_top, 1u);
    Rec r{ 5, 5 };
    // While an iterator is registered, inserting, removing and clearing must all stop at the same
    // assertion.
    EXPECT_EQ(AssertionOf([&] { tree.BtreeInsert(&r); }), "!m_iterators");
    EXPECT_EQ(AssertionOf([&] { tree.BtreeRemove(&r); }), "!m_iterators");
    EXPECT_EQ(AssertionOf([&] { tree.BtreeClear(); }), "!m_iterators");
    // Taking the last again replaces the registration.
    EXPECT_EQ(static_cast<Rec *>(it.BtreeIteratorLast(&tree))->key, 900u);
    EXPECT_EQ(tree.m_iterators, 1u);
    it.BtreeIteratorRelease();
    EXPECT_EQ(tree.m_iterators, 0u);
    // With the registration gone the same record is accepted.
    tree.BtreeInsert(&r);
    Remove(&tree, 900);
    {
        BtreeIterator scoped;
        EXPECT_EQ(static_cast<Rec *>(scoped.BtreeIteratorLast(&tree))->key, 899u);
    }
    EXPECT_EQ(tree.m_iterators, 0u); // released when the iterator goes
    CheckTree(tree);
}

} // namespace
