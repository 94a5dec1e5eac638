// The B-tree: nodes of 8 to 16 records (the root may hold fewer).
#include "base/rtl/btree.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"

namespace {

BtreeNode * NewNode () {
    BtreeNode * node = static_cast<BtreeNode *>(MemAlloc(sizeof(BtreeNode), MEM_FLAG_ZERO, __FILE__, __LINE__));
    return node;
}

bool IsLeaf (const BtreeNode * node) {
    return !node->child[0];
}

// The position of key in node: 0 when it sorts before the first record,
// else the (1-based) position of the last record that is not above it.
// *found tells whether that record compares equal.
unsigned Position (const BtreeNode * node, const void * key, FBtreeCompare compare, void * param, bool * found) {
    *found = false;
    int first = compare(key, node->rec[0], param);
    if (first < 0)
        return 0;
    for (unsigned pos = node->count; pos > 1; --pos) {
        int c = compare(key, node->rec[pos - 1], param);
        if (c >= 0) {
            *found = !c;
            return pos;
        }
    }
    *found = !first;
    return 1;
}

// Puts rec (with right child) into node after position pos; node has room.
void InsertAt (BtreeNode * node, unsigned pos, void * rec, BtreeNode * right) {
    for (unsigned i = node->count; i > pos; --i) {
        node->rec[i] = node->rec[i - 1];
        node->child[i + 1] = node->child[i];
    }
    node->rec[pos] = rec;
    node->child[pos + 1] = right;
    ++node->count;
}

// Takes out the record at index i and the child to its right.
void RemoveAt (BtreeNode * node, unsigned i) {
    for (unsigned j = i; j + 1 < node->count; ++j) {
        node->rec[j] = node->rec[j + 1];
        node->child[j + 1] = node->child[j + 2];
    }
    node->child[node->count] = nullptr;
    --node->count;
}

} // namespace

void Btree::BtreeInit(FBtreeCompare compare, unsigned recordSize) {
    ASSERT(compare);
    ASSERT(recordSize);
    BtreeDestroy();
    m_compare = compare;
    m_recordSize = recordSize;
}

void * Btree::NewRecord(const void * record) {
    // Spare elements chain the pool's free list through their first word.
    unsigned size = m_recordSize < sizeof(void *) ? (unsigned)sizeof(void *) : m_recordSize;
    void * element = m_spare.PoolAlloc(size, "BTreeSpare");
    MemCopy(element, record, m_recordSize);
    return element;
}

// Inserts into the subtree of node. When node splits, *upRec and *upRight
// receive the record that moves up and the new right node.
bool Btree::InsertInto(BtreeNode * node, void * rec, void ** upRec, BtreeNode ** upRight) {
    bool found;
    unsigned pos = Position(node, rec, m_compare, nullptr, &found);
    BtreeNode * right = nullptr;
    if (!IsLeaf(node)) {
        void * childUp;
        if (!InsertInto(node->child[pos], rec, &childUp, &right))
            return false;
        rec = childUp;
    }
    if (node->count < BTREE_MAX_RECORDS) {
        InsertAt(node, pos, rec, right);
        return false;
    }

    // Split the 17 records: 8 stay, the 9th moves up, 8 go to a new node.
    void * recs[BTREE_MAX_RECORDS + 1];
    BtreeNode * children[BTREE_MAX_RECORDS + 2];
    unsigned n = 0;
    children[0] = node->child[0];
    for (unsigned i = 0; i < BTREE_MAX_RECORDS; ++i) {
        if (i == pos) {
            recs[n] = rec;
            children[++n] = right;
        }
        recs[n] = node->rec[i];
        children[++n] = node->child[i + 1];
    }
    if (pos == BTREE_MAX_RECORDS) {
        recs[n] = rec;
        children[++n] = right;
    }
    BtreeNode * newNode = NewNode();
    for (unsigned i = 0; i < BTREE_MIN_RECORDS; ++i) {
        node->rec[i] = recs[i];
        node->child[i] = children[i];
    }
    node->child[BTREE_MIN_RECORDS] = children[BTREE_MIN_RECORDS];
    for (unsigned i = BTREE_MIN_RECORDS + 1; i <= BTREE_MAX_RECORDS; ++i)
        node->child[i] = nullptr;
    node->count = BTREE_MIN_RECORDS;
    for (unsigned i = 0; i < BTREE_MIN_RECORDS; ++i) {
        newNode->rec[i] = recs[BTREE_MIN_RECORDS + 1 + i];
        newNode->child[i] = children[BTREE_MIN_RECORDS + 1 + i];
    }
    newNode->child[BTREE_MIN_RECORDS] = children[BTREE_MAX_RECORDS + 1];
    newNode->count = BTREE_MIN_RECORDS;
    *upRec = recs[BTREE_MIN_RECORDS];
    *upRight = newNode;
    return true;
}

void Btree::BtreeInsert(const void * record) {
    ASSERT(!m_iterators);
    void * rec = NewRecord(record);
    if (!m_root) {
        m_root = NewNode();
        m_root->rec[0] = rec;
        m_root->count = 1;
        return;
    }
    void * upRec;
    BtreeNode * upRight;
    if (InsertInto(m_root, rec, &upRec, &upRight)) {
        BtreeNode * root = NewNode();
        root->child[0] = m_root;
        root->rec[0] = upRec;
        root->child[1] = upRight;
        root->count = 1;
        m_root = root;
    }
}

// Restores child pos of node after it fell to 7 records: it borrows
// through node from a neighbour of 9 or more (the left one unless it is
// the first child), else merges with that neighbour and node's record
// between them.
void Btree::FixChild(BtreeNode * node, unsigned pos) {
    BtreeNode * child = node->child[pos];
    if (pos) {
        BtreeNode * left = node->child[pos - 1];
        if (left->count > BTREE_MIN_RECORDS) {
            InsertAt(child, 0, node->rec[pos - 1], child->child[0]);
            child->child[0] = left->child[left->count];
            node->rec[pos - 1] = left->rec[left->count - 1];
            left->child[left->count] = nullptr;
            --left->count;
            return;
        }
        // Merge child into left.
        left->rec[left->count] = node->rec[pos - 1];
        left->child[left->count + 1] = child->child[0];
        ++left->count;
        for (unsigned i = 0; i < child->count; ++i) {
            left->rec[left->count] = child->rec[i];
            left->child[left->count + 1] = child->child[i + 1];
            ++left->count;
        }
        RemoveAt(node, pos - 1);
        MemFree(child);
        return;
    }
    BtreeNode * right = node->child[1];
    if (right->count > BTREE_MIN_RECORDS) {
        child->rec[child->count] = node->rec[0];
        child->child[child->count + 1] = right->child[0];
        ++child->count;
        node->rec[0] = right->rec[0];
        right->child[0] = right->child[1];
        RemoveAt(right, 0);
        return;
    }
    // Merge right into child.
    child->rec[child->count] = node->rec[0];
    child->child[child->count + 1] = right->child[0];
    ++child->count;
    for (unsigned i = 0; i < right->count; ++i) {
        child->rec[child->count] = right->rec[i];
        child->child[child->count + 1] = right->child[i + 1];
        ++child->count;
    }
    RemoveAt(node, 0);
    MemFree(right);
}

// Removes one record equal to key from node's subtree; returns its
// element, or null when there is none.
void * Btree::RemoveFrom(BtreeNode * node, const void * key) {
    bool found;
    unsigned pos = Position(node, key, m_compare, nullptr, &found);
    if (IsLeaf(node)) {
        if (!found)
            return nullptr;
        void * rec = node->rec[pos - 1];
        RemoveAt(node, pos - 1);
        return rec;
    }
    if (found) {
        // Exchange with the in-order successor, then remove it below.
        BtreeNode * succ = node->child[pos];
        while (!IsLeaf(succ))
            succ = succ->child[0];
        void * rec = node->rec[pos - 1];
        node->rec[pos - 1] = succ->rec[0];
        succ->rec[0] = rec;
    }
    void * removed = RemoveFrom(node->child[pos], key);
    if (removed && node->child[pos]->count < BTREE_MIN_RECORDS)
        FixChild(node, pos);
    return removed;
}

void Btree::BtreeRemove(const void * record) {
    ASSERT(!m_iterators);
    if (!m_root)
        return;
    void * removed = RemoveFrom(m_root, record);
    if (!removed)
        return;
    m_spare.PoolFree(static_cast<uint8_t *>(removed));
    if (!m_root->count) {
        BtreeNode * only = m_root->child[0];
        MemFree(m_root);
        m_root = only;
    }
}

void * Btree::BtreeFind(const void * key, FBtreeCompare compare, void * param) const {
    const BtreeNode * node = m_root;
    while (node) {
        bool found;
        unsigned pos = Position(node, key, compare, param, &found);
        if (found)
            return node->rec[pos - 1];
        node = node->child[pos];
    }
    return nullptr;
}

void Btree::FreeNodes(BtreeNode * node) {
    if (!node)
        return;
    for (unsigned i = 0; i <= node->count; ++i)
        FreeNodes(node->child[i]);
    MemFree(node);
}

void Btree::BtreeClear() {
    ASSERT(!m_iterators);
    FreeNodes(m_root);
    m_root = nullptr;
    m_spare.PoolDestroy();
}

void Btree::BtreeDestroy() {
    BtreeClear();
}

void BtreeIterator::BtreeIteratorInit() {
    m_tree = nullptr;
    m_forward = false;
    m_top = 0;
}

void * BtreeIterator::BtreeIteratorLast(Btree * tree) {
    BtreeIteratorRelease();
    ASSERT(!m_forward);
    if (!tree->m_root)
        return nullptr;
    m_tree = tree;
    ++tree->m_iterators;
    m_top = 0;
    BtreeNode * node = tree->m_root;
    for (;;) {
        ASSERT(m_top < BTREE_MAX_DEPTH);
        m_stack[m_top++] = { node, node->count };
        if (IsLeaf(node))
            break;
        node = node->child[node->count];
    }
    return node->rec[node->count - 1];
}

void BtreeIterator::BtreeIteratorRelease() {
    if (!m_tree)
        return;
    ASSERT(m_tree->m_iterators);
    --m_tree->m_iterators;
    m_tree = nullptr;
    m_top = 0;
}
