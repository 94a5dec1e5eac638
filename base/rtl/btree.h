// An ordered container of fixed-size records: a B-tree of small nodes with
// a caller's comparison. Records are copied into elements of the tree's own
// pool, so inserting and removing allocate only at node splits and merges.
// The owner locks.
#pragma once

#include "base/rtl/array.h"

#include <cstdint>

// Negative, 0 or positive as a sorts before, with or after b.
using FBtreeCompare = int (*)(const void * a, const void * b, void * param);

constexpr unsigned BTREE_MAX_RECORDS = 16;
constexpr unsigned BTREE_MIN_RECORDS = 8;
// Deep enough for any tree that fits in memory (nodes hold at least 8).
constexpr unsigned BTREE_MAX_DEPTH = 16;

struct BtreeNode {
    unsigned count;
    // child[i] lies between record i - 1 and record i; all null in a leaf.
    BtreeNode * child[BTREE_MAX_RECORDS + 1];
    void * rec[BTREE_MAX_RECORDS];
};

class BtreeIterator;

class Btree {
public:
    BtreeNode * m_root = nullptr;
    FBtreeCompare m_compare = nullptr;
    TPool<uint8_t> m_spare;
    unsigned m_recordSize = 0;
    unsigned m_iterators = 0;

    Btree() = default;
    Btree(FBtreeCompare compare, unsigned recordSize) { BtreeInit(compare, recordSize); }
    Btree(const Btree &) = delete;
    Btree & operator= (const Btree &) = delete;
    ~Btree() { BtreeDestroy(); }

    void BtreeInit (FBtreeCompare compare, unsigned recordSize);

    // Copies record into the tree, after any records that compare equal.
    void BtreeInsert (const void * record);
    // Removes one record that compares equal to record; nothing when none.
    void BtreeRemove (const void * record);
    // The first record met on the way down for which compare (key, record,
    // param) is 0, or null. compare may differ from the tree's own, but
    // must agree with its order.
    void * BtreeFind (const void * key, FBtreeCompare compare, void * param) const;

    // Frees every node and the spare records.
    void BtreeClear ();
    void BtreeDestroy ();

private:
    friend class BtreeIterator;

    void * NewRecord (const void * record);
    void FreeNodes (BtreeNode * node);
    bool InsertInto (BtreeNode * node, void * rec, void ** upRec, BtreeNode ** upRight);
    void * RemoveFrom (BtreeNode * node, const void * key);
    void FixChild (BtreeNode * node, unsigned pos);
};

// Walks a tree backwards from its largest record. While registered, the
// tree refuses changes.
class BtreeIterator {
public:
    Btree * m_tree = nullptr;
    bool m_forward = false;
    struct Step {
        BtreeNode * node;
        unsigned pos;
    };
    Step m_stack[BTREE_MAX_DEPTH];
    unsigned m_top = 0;

    BtreeIterator() { BtreeIteratorInit(); }
    BtreeIterator(const BtreeIterator &) = delete;
    BtreeIterator & operator= (const BtreeIterator &) = delete;
    ~BtreeIterator() { BtreeIteratorRelease(); }

    void BtreeIteratorInit ();
    // Registers with a non-empty tree and returns its largest record; an
    // empty tree gives null and no registration.
    void * BtreeIteratorLast (Btree * tree);
    void BtreeIteratorRelease ();
};
