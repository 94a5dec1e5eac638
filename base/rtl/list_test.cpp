/*
 * Exercises the intrusive containers of base/rtl/list.h: linked lists, rings, a pointer fifo, hash
 * tables and priority queues. Except in the fifo, a record carries its own link, and a container
 * finds that link by an offset that must be set before the first record goes in. Most tests tag
 * records with letters or small numbers, run a few operations and compare the resulting walk with
 * a short string or sequence. Misuse is tested through AssertionOf, whose result is compared with
 * the exact text of the failed condition, so rewording an assertion in the containers breaks these
 * tests. Some tests also read members such as m_capacity and m_index directly and so depend on the
 * internal layout.
 */
#include "base/rtl/list.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

// Two links let one record sit in two lists at once; the offset given to a list decides which of
// them it uses.
struct Node {
    explicit Node(char n = 0)
        : name(n) {}
    char name;
    TLink<Node> link;
    TLink<Node> other;
};

std::string Names (const TList<Node> & list) {
    std::string s;
    for (Node * n = list.Head(); n; n = list.ListNext(n))
        s += n->name;
    return s;
}

// Walks the previous pointers, which Names never touches. A link operation that repairs only one
// direction shows up as a mismatch between the two.
std::string NamesBackwards (const TList<Node> & list) {
    std::string s;
    for (Node * n = list.ListTail(); n; n = list.ListPrev(n))
        s += n->name;
    return s;
}

TEST(List, LinkAtHeadTailAndBesideRecords) {
    Node a{ 'a' }, b{ 'b' }, c{ 'c' }, d{ 'd' };
    TList<Node> list(offsetof(Node, link));
    EXPECT_EQ(list.Head(), nullptr);
    // A null neighbour stands for the list's own end mark, which closes the circle: after it is
    // the front, before it is the back.
    list.ListLink(&a, LIST_LINK_AFTER, nullptr); // head
    list.ListLink(&b, LIST_LINK_BEFORE, nullptr); // tail
    EXPECT_EQ(Names(list), "ab");
    // From "ab", c after a gives "acb"; d before a then gives "dacb".
    list.ListLink(&c, LIST_LINK_AFTER, &a);
    list.ListLink(&d, LIST_LINK_BEFORE, &a);
    EXPECT_EQ(Names(list), "dacb");
    EXPECT_EQ(NamesBackwards(list), "bcad");
    EXPECT_TRUE(a.link.IsLinked());
    // Linking through one offset must leave the record's other link alone.
    EXPECT_FALSE(a.other.IsLinked());
}

TEST(List, RelinkingMovesAndUnlinkSelfTerminates) {
    Node a{ 'a' }, b{ 'b' }, c{ 'c' };
    TList<Node> list(offsetof(Node, link));
    for (Node * n : { &a, &b, &c })
        list.ListLinkTail(n);
    list.ListLink(&a, LIST_LINK_BEFORE, nullptr); // already in: moves to the tail
    EXPECT_EQ(Names(list), "bca");
    list.ListUnlinkNode(&c);
    EXPECT_EQ(Names(list), "ba");
    EXPECT_FALSE(c.link.IsLinked());
    // An unlinked link points back at itself, and bit 0 of its next pointer is set. That bit marks
    // the end of a walk, so a step from a removed record ends there instead of running into the
    // old list.
    EXPECT_EQ(c.link.m_prevLink, &c.link);
    EXPECT_TRUE((uintptr_t)c.link.m_nextNode & 1);
    // A link can leave its list without the list object being named; the neighbours are enough.
    b.link.LinkUnlink(); // from the link's side
    EXPECT_EQ(Names(list), "a");
    list.ListUnlinkNode(&a);
    EXPECT_EQ(list.Head(), nullptr);
    EXPECT_EQ(list.ListTail(), nullptr);
}

TEST(List, ARecordSitsInTwoListsAndLeavesBothWhenDestroyed) {
    TList<Node> first(offsetof(Node, link));
    TList<Node> second(offsetof(Node, other));
    Node a{ 'a' }, c{ 'c' };
    first.ListLinkTail(&a);
    second.ListLinkTail(&c);
    {
        // The inner scope destroys b while both lists are still in use, so its two links must each
        // repair a different list.
        Node b{ 'b' };
        first.ListLinkTail(&b);
        second.ListLinkHead(&b);
        EXPECT_EQ(Names(first), "ab");
        EXPECT_EQ(Names(second), "bc");
    }
    EXPECT_EQ(Names(first), "a");
    EXPECT_EQ(Names(second), "c");
}

TEST(List, UnlinkAllReleasesEveryRecord) {
    Node n[4] = { Node('a'), Node('b'), Node('c'), Node('d') };
    {
        // The list is declared inside the block so that it dies before the records, the opposite
        // order to the test above.
        TList<Node> list(offsetof(Node, link));
        for (Node & x : n)
            list.ListLinkTail(&x);
        list.ListUnlinkAll();
        EXPECT_EQ(list.Head(), nullptr);
        for (Node & x : n)
            EXPECT_FALSE(x.link.IsLinked());
        list.ListLinkTail(&n[0]);
    }
    // The list's destruction released the record it held.
    EXPECT_FALSE(n[0].link.IsLinked());
}

TEST(List, SetLinkOffsetOnlyWhenEmpty) {
    TList<Node> list;
    Node a{ 'a' };
    // A default-built list has no offset yet, so it can't locate a link. The failed call must
    // leave a unlinked, because a is added again below.
    EXPECT_EQ(AssertionOf([&] { list.ListLinkTail(&a); }), "m_linkOffset != LINK_OFFSET_UNINIT");
    list.ListSetLinkOffset(offsetof(Node, other));
    list.ListLinkTail(&a);
    EXPECT_TRUE(a.other.IsLinked());
    // The offset may change only while the list is empty; otherwise the records already in it
    // would be looked up through the wrong link.
    EXPECT_EQ(AssertionOf([&] { list.ListSetLinkOffset(offsetof(Node, link)); }), "!Head()");
    EXPECT_EQ(AssertionOf([&] { list.ListLink(&a, LIST_LINK_AFTER, &a); }), "node != existingNode");
    EXPECT_EQ(AssertionOf([&] { list.ListLink(&a, 3, nullptr); }),
        "(linkType == LIST_LINK_AFTER) || (linkType == LIST_LINK_BEFORE)");
    EXPECT_EQ(AssertionOf([&] { list.ListNext(nullptr); }), "node");
    // A record pointer with bit 0 set would read as the terminator.
    Node * odd = reinterpret_cast<Node *>(reinterpret_cast<uintptr_t>(&a) | 1);
    EXPECT_EQ(AssertionOf([&] { list.ListLinkTail(odd); }), "!TermCheck(ptr)");
    // The rejected calls above must have failed before changing anything.
    EXPECT_EQ(Names(list), "a");
}

// Inserting beside a record that lives in a list of another offset.
TEST(List, InsertBesideAForeignRecordFails) {
    TList<Node> first(offsetof(Node, link));
    TList<Node> second(offsetof(Node, other));
    Node a{ 'a' }, b{ 'b' };
    // a is linked through "link" only. The implied offset of 0 can't match second's, since name
    // and link lie in front of "other".
    first.ListLinkTail(&a);
    // a's "other" link is not in any list: its implied offset is 0.
    EXPECT_EQ(AssertionOf([&] { second.ListLink(&b, LIST_LINK_AFTER, &a); }), "linkOffset == CalcLinkOffset()");
}

std::string Reversed (const std::string & s) {
    return std::string(s.rbegin(), s.rend());
}

// One row of the move table: the two lists before the call, the arguments, and both lists after
// it. Letters stand for records.
struct MoveCase {
    const char * source;
    // Both bounds are exclusive. With 0, the range starts at the source's head or runs to its
    // tail.
    char after, before; // 0 for none
    unsigned linkType;
    // The neighbour in the destination, or 0 for a null neighbour, where linkType picks the front
    // or the back.
    char existing;
    const char * dest;
    const char * sourceAfter;
    const char * destAfter;
};
// In the third row the records strictly between a and d are "bc"; placed after x in "xy" they give
// "xbcy" and leave "ad". Source and destination letters must not overlap, because a letter names a
// single record.
const MoveCase s_moveCases[] = {
    { "abcd", 0, 0, LIST_LINK_BEFORE, 0, "xy", "", "xyabcd" },
    { "abcd", 0, 0, LIST_LINK_AFTER, 0, "xy", "", "abcdxy" },
    { "abcd", 'a', 'd', LIST_LINK_AFTER, 'x', "xy", "ad", "xbcy" },
    { "abcd", 'b', 0, LIST_LINK_BEFORE, 'x', "xy", "ab", "cdxy" },
    { "abcd", 0, 'c', LIST_LINK_BEFORE, 'y', "xy", "cd", "xaby" },
    { "abcd", 'b', 'c', LIST_LINK_BEFORE, 0, "xy", "abcd", "xy" }, // empty range
    { "abcd", 0, 0, LIST_LINK_AFTER, 0, "", "", "abcd" },
};

TEST(List, MoveRangeKeepsOrder) {
    for (const MoveCase & c : s_moveCases) {
        SCOPED_TRACE(testing::Message() << c.source << " " << (c.after ? c.after : '-') << (c.before ? c.before : '-') << " " << c.dest);
        Node nodes[26];
        for (int i = 0; i < 26; ++i)
            nodes[i].name = (char)('a' + i);
        // Maps a letter to its record and 0 to null, so a table row can be passed straight to
        // ListMoveRange.
        auto at = [&] (char ch) { return ch ? &nodes[ch - 'a'] : nullptr; };
        TList<Node> source(offsetof(Node, link));
        TList<Node> dest(offsetof(Node, link));
        for (const char * p = c.source; *p; ++p)
            source.ListLinkTail(at(*p));
        for (const char * p = c.dest; *p; ++p)
            dest.ListLinkTail(at(*p));
        dest.ListMoveRange(&source, at(c.after), at(c.before), c.linkType, at(c.existing));
        EXPECT_EQ(Names(source), c.sourceAfter);
        // The backward walks check the joints at both ends of the range, in the list it left as
        // well as in the one it entered.
        EXPECT_EQ(NamesBackwards(source), Reversed(c.sourceAfter));
        EXPECT_EQ(Names(dest), c.destAfter);
        EXPECT_EQ(NamesBackwards(dest), Reversed(c.destAfter));
        dest.ListUnlinkAll();
        source.ListUnlinkAll();
    }
}

TEST(List, MoveRangeChecks) {
    TList<Node> a(offsetof(Node, link));
    TList<Node> b(offsetof(Node, other));
    Node x{ 'x' };
    a.ListLinkTail(&x);
    EXPECT_EQ(AssertionOf([&] { a.ListMoveRange(&b, nullptr, nullptr, LIST_LINK_AFTER, nullptr); }),
        "m_linkOffset == list->m_linkOffset");
    // A list can't move a range into itself, even with a matching offset.
    EXPECT_EQ(AssertionOf([&] { a.ListMoveRange(&a, nullptr, nullptr, LIST_LINK_AFTER, nullptr); }),
        "sourceTerminator != &m_terminator");
    // c shares a's offset and is a different list, so the two conditions above hold and only the
    // link type is wrong.
    TList<Node> c(offsetof(Node, link));
    EXPECT_EQ(AssertionOf([&] { c.ListMoveRange(&a, nullptr, nullptr, 7, nullptr); }),
        "No valid case for switch variable 'linkType'");
}

// Rings.

struct Owner {
    int id;
};
struct RingRec : TRingNode<RingRec, Owner> {};

TEST(Ring, SetOwnerAndReset) {
    RingRec r[3];
    // Builds the circle r[0], r[1], r[2] and back to r[0].
    RingLinkAfter(&r[1], &r[0]);
    RingLinkAfter(&r[2], &r[1]);
    Owner owner{ 1 };
    // Setting the owner through one member must reach the whole ring.
    RingSetOwner(&r[0], &owner);
    for (RingRec & x : r)
        EXPECT_EQ(x.m_owner, &owner);
    EXPECT_EQ(r[2].m_next, &r[0]);
    EXPECT_EQ(r[0].m_prev, &r[2]);
    // Resetting any one member dissolves the entire ring: the others also lose their owner and end
    // up pointing at themselves.
    RingReset(&r[1]);
    for (RingRec & x : r) {
        EXPECT_EQ(x.m_owner, nullptr);
        EXPECT_EQ(x.m_next, &x);
        EXPECT_EQ(x.m_prev, &x);
    }
    // A fresh record is a ring of one, so the walk that sets the owner must still visit its
    // starting record.
    RingRec alone;
    RingSetOwner(&alone, &owner);
    EXPECT_EQ(alone.m_owner, &owner);
}

// Fifo.

TEST(Fifo, KeepsOrderAcrossWrapAndGrowth) {
    // Only the addresses serve as entries; the numbers are never read. 60 rounds of 5 pushes use
    // exactly 300.
    int values[300];
    TFifo<int> fifo;
    unsigned next = 0, expect = 0;
    // Interleave pushes and pops so the live entries wrap before growing.
    for (unsigned round = 0; round < 60; ++round) {
        for (unsigned i = 0; i < 5; ++i)
            fifo.FifoPush(&values[next++]);
        for (unsigned i = 0; i < 2; ++i)
            ASSERT_EQ(fifo.FifoPop(), &values[expect++]) << round;
    }
    // After 300 pushes and 120 pops, 180 entries remain.
    EXPECT_EQ(fifo.Count(), next - expect);
    while (int * v = fifo.FifoPop())
        ASSERT_EQ(v, &values[expect++]);
    EXPECT_EQ(expect, next);
    EXPECT_EQ(fifo.FifoPop(), nullptr);
}

// Growth while the live entries wrap around the storage end, for many
// sizes, so that both the in-place and the moved storage meet a wrap.
TEST(Fifo, GrowthWithWrappedEntries) {
    // A pass pushes read + 2 * capacity entries. The largest case is capacity 69 with read 60,
    // which needs 198.
    int values[200];
    for (unsigned capacity = 1; capacity < 70; ++capacity) {
        // The step is a seventh of the capacity rounded up, which gives at most seven start
        // positions: capacity 10 tries 0, 2, 4, 6 and 8.
        for (unsigned read = 0; read < capacity; read += (capacity + 6) / 7) {
            SCOPED_TRACE(testing::Message() << capacity << " " << read);
            TFifo<int> fifo;
            fifo.FifoGrow(capacity, 0);
            unsigned next = 0, expect = 0;
            // Pushing and popping the same number leaves the fifo empty but moves its read
            // position to read, so the fill below runs past the storage end and on from the start.
            for (unsigned i = 0; i < read; ++i)
                fifo.FifoPush(&values[next++]);
            for (unsigned i = 0; i < read; ++i)
                ASSERT_EQ(fifo.FifoPop(), &values[expect++]);
            while (fifo.Count() < capacity) // full, wrapped at read
                fifo.FifoPush(&values[next++]);
            // Filling to exactly the capacity must not grow the storage, or the wrapped state
            // under test would be lost.
            ASSERT_EQ(fifo.m_capacity, capacity);
            for (unsigned i = 0; i < capacity; ++i) // forces growth
                fifo.FifoPush(&values[next++]);
            while (int * v = fifo.FifoPop())
                ASSERT_EQ(v, &values[expect++]);
            ASSERT_EQ(expect, next);
        }
    }
}

// A capacity whose byte count passes 32 bits fails a check before the
// storage changes, on the first allocation and on growth.
TEST(Fifo, ByteCountOverflowFailsBeforeAllocating) {
    // The check divides the wrapped byte count back. With 4-byte pointers, 0x40000001 entries need
    // 0x100000004 bytes, which wraps to 4; 4 / 0x40000001 is 0, not 4.
    const char * const bytesCheck = "!capacity || bytes / capacity == sizeof(T *)";
    TFifo<int> fifo;
    EXPECT_EQ(AssertionOf([&] { fifo.FifoGrow(0x40000001, 0); }), bytesCheck);
    EXPECT_EQ(fifo.m_capacity, 0u);
    int values[3];
    for (int & v : values)
        fifo.FifoPush(&v);
    EXPECT_EQ(AssertionOf([&] { fifo.FifoGrow(0xFFFFFFF0, 3); }), bytesCheck);
    // The unchanged capacity and the three pops in order show that the failed growth left storage
    // and entries alone.
    EXPECT_EQ(fifo.m_capacity, 4u);
    for (int & v : values)
        EXPECT_EQ(fifo.FifoPop(), &v);
}

TEST(Fifo, GrowthRule) {
    TFifo<int> fifo;
    fifo.FifoGrow(3, 0);
    EXPECT_EQ(fifo.m_capacity, 3u); // first allocation exact
    // Doubling 3 gives 6, which covers the 4 asked for. In the next call doubling 6 gives only 12,
    // so the requested 40 is taken as it is.
    fifo.FifoGrow(4, 0);
    EXPECT_EQ(fifo.m_capacity, 6u); // doubles
    fifo.FifoGrow(40, 0);
    EXPECT_EQ(fifo.m_capacity, 40u); // a large jump is exact
    // 80 is not a multiple of 64: from a capacity of 40 the doubling still applies.
    fifo.FifoGrow(41, 0);
    EXPECT_EQ(fifo.m_capacity, 80u);
    fifo.FifoGrow(200, 0);
    EXPECT_EQ(fifo.m_capacity, 256u); // from 64 entries on: multiples of 64
    fifo.FifoGrow(10, 0);
    EXPECT_EQ(fifo.m_capacity, 256u); // never shrinks
}

// Hash tables.

struct Entry {
    explicit Entry(uint32_t k = 0)
        : key(k) {}
    // Lookups need the key to tell apart records with equal hashes. Adding doesn't use it: the
    // caller passes the hash.
    uint32_t GetKey () const { return key; }
    uint32_t key;
    THashLink<Entry> link;
};

// Walks the full list, which keeps the order of adding whatever the slots do. Keys are cut to a
// char, so they must be small.
std::string Keys (const THash<Entry> & h) {
    std::string s;
    for (Entry * e = h.HashHead(); e; e = h.HashNext(e))
        s += (char)e->key;
    return s;
}

TEST(Hash, SlotsDoubleOnTheFifthAddIntoOneSlot) {
    THash<Entry> hash(offsetof(Entry, link), 8);
    Entry e[8] = { Entry('a'), Entry('b'), Entry('c'), Entry('d'), Entry('e'), Entry('f'), Entry('g'), Entry('h') };
    // A slot takes four records at the current size; the fifth doubles the table. Records with
    // equal hashes can't be spread by that, so each later add doubles it again: 16, 32, 64, 128.
    const unsigned slotsAfter[8] = { 8, 8, 8, 8, 16, 32, 64, 128 };
    for (unsigned i = 0; i < 8; ++i) {
        hash.HashAdd(&e[i], 0x13); // every record in one slot
        EXPECT_EQ(hash.HashSlotCount(), slotsAfter[i]) << i;
    }
    EXPECT_EQ(Keys(hash), "abcdefgh");
    // The rebuilt slot keeps full-list order.
    std::string slot;
    // Stepping through slot 0's list works for a record of another slot because the step needs
    // only the link offset, which the slots share.
    for (Entry * r = hash.m_slotListArray[0x13 & hash.m_slotMask].Head(); r; r = hash.m_slotListArray[0].ListNext(r))
        slot += (char)r->key;
    EXPECT_EQ(slot, "abcdefgh");
}

TEST(Hash, SlotLimitStopsTheDoubling) {
    THash<Entry> hash(offsetof(Entry, link), 8);
    // Without the limit, twelve records in one slot would go on doubling the table after the fifth
    // add.
    hash.m_slotLimit = 16;
    Entry e[12];
    for (Entry & x : e)
        hash.HashAdd(&x, 7);
    EXPECT_EQ(hash.HashSlotCount(), 16u);
}

TEST(Hash, FindComparesHashAndKey) {
    THash<Entry> hash(offsetof(Entry, link), 2);
    // a and c have equal keys, and liar has key 7 but is stored under the hash of 6. A find for 6
    // must therefore reject liar by key, and a find for 7 must not reach it by hash.
    Entry a(5), b(6), c(5), liar(7);
    hash.HashAdd(&a, HashKeyDword(5));
    hash.HashAdd(&b, HashKeyDword(6));
    hash.HashAdd(&c, HashKeyDword(5));
    hash.HashAdd(&liar, HashKeyDword(6)); // stored hash of another key
    EXPECT_EQ(hash.HashFind(5), &a); // the first match
    EXPECT_EQ(hash.HashFind(6), &b);
    EXPECT_EQ(hash.HashFind(7), nullptr);
    EXPECT_EQ(hash.HashFind(8), nullptr);
    hash.HashRemove(&a);
    // Duplicate keys may coexist; removing the first one uncovers the next.
    EXPECT_EQ(hash.HashFind(5), &c);
    {
        Entry gone(9);
        hash.HashAdd(&gone, HashKeyDword(9));
        EXPECT_EQ(hash.HashFind(9), &gone);
    }
    EXPECT_EQ(hash.HashFind(9), nullptr); // destruction left the table
    // a was removed and the record with key 9 destroyed, which leaves b, c and liar in the order
    // they were added.
    EXPECT_EQ(Keys(hash), std::string("\x06\x05\x07"));
}

struct QEntry {
    uint64_t GetKey () const { return key; }
    uint64_t key;
    THashLink<QEntry> link;
};

struct SEntry {
    const wchar_t * GetKey () const { return name; }
    const wchar_t * name;
    THashLink<SEntry> link;
};

TEST(Hash, QwordAndStringKeys) {
    THash<QEntry> q(offsetof(QEntry, link), 4);
    // The two keys share the low 32 bits, 5, so a comparison cut to 32 bits would confuse them.
    QEntry big{ 0x100000005ull, {} }, small{ 5, {} };
    q.HashAdd(&big, HashKeyQword(big.key));
    q.HashAdd(&small, HashKeyQword(small.key));
    EXPECT_EQ(q.HashFindQword(0x100000005ull), &big);
    EXPECT_EQ(q.HashFindQword(5), &small);
    EXPECT_EQ(q.HashFindQword(0x200000005ull), nullptr);

    THash<SEntry> s(offsetof(SEntry, link), 4);
    SEntry file{ L"Data\\Interface.txt", {} };
    s.HashAdd(&file, StrHashI(file.name));
    // The spelling differs only in case, so both the hash and the comparison must ignore it. The
    // next lookup is one character short and must fail.
    EXPECT_EQ(s.HashFindString(L"data\\INTERFACE.TXT"), &file);
    EXPECT_EQ(s.HashFindString(L"data\\interface.tx"), nullptr);
}

TEST(Hash, MoveInFullKeepsSlotsAndDestroyReleases) {
    THash<Entry> hash(offsetof(Entry, link), 4);
    Entry a('a'), b('b'), c('c');
    for (Entry * e : { &a, &b, &c })
        hash.HashAdd(e, e->key);
    // Only the place in the full list changes; the record stays in its slot.
    hash.HashMoveInFull(&c, LIST_LINK_AFTER, nullptr);
    EXPECT_EQ(Keys(hash), "cab");
    EXPECT_EQ(hash.HashFind('c'), nullptr); // added with its raw key as hash
    Entry stranger('s');
    EXPECT_EQ(AssertionOf([&] { hash.HashMoveInFull(&stranger, LIST_LINK_AFTER, nullptr); }), "link.m_linkToFull.IsLinked()");
    hash.HashDestroy();
    EXPECT_EQ(hash.HashHead(), nullptr);
    EXPECT_EQ(hash.HashSlotCount(), 0u);
    // Destroying the table frees the slot array too, but the records belong to the caller and are
    // merely unlinked.
    EXPECT_EQ(hash.m_slotListArray.m_alloc, 0u);
    for (Entry * e : { &a, &b, &c }) {
        EXPECT_FALSE(e->link.m_linkToFull.IsLinked());
        EXPECT_FALSE(e->link.m_linkToSlot.IsLinked());
    }
}

TEST(Hash, SetupChecks) {
    THash<Entry> hash;
    EXPECT_EQ(hash.m_slotLimit, 1024u);
    hash.HashSetLinkOffset(offsetof(Entry, link));
    // Slot counts must be powers of two, as slots are picked with a mask: 3 & 2 is 2, so 3 fails.
    // The 1 below passes that test, since 1 & 0 is 0, but is under the minimum of 2.
    EXPECT_EQ(AssertionOf([&] { hash.HashSetSlotCount(3); }), "!(count & (count - 1))");
    EXPECT_EQ(AssertionOf([&] { hash.HashSetSlotCount(1); }), "count >= 2");
    Entry a(1);
    // With no slots set up there is no valid slot index, so the add fails whatever the hash.
    EXPECT_EQ(AssertionOf([&] { hash.HashAdd(&a, 1); }), "slot < m_slotListArray.Count()");
    hash.HashSetSlotCount(2);
    // Once slots exist the link offset is fixed, so it has to be set before the slot count.
    EXPECT_EQ(AssertionOf([&] { hash.HashSetLinkOffset(0); }), "!m_slotListArray.Count()");
    hash.HashAdd(&a, 1);
    // The record has key 1 but was stored under the raw hash 1, not HashKeyDword(1), so the lookup
    // misses it.
    EXPECT_EQ(hash.HashFind(1), nullptr);
}

TEST(Hash, ByteHash) {
    EXPECT_EQ(HashData("", 0), 0x325D1EAEu);
    // The bytes of 0x12345678 with the lowest first; integer keys must hash as their little-endian
    // bytes do.
    const uint8_t dword[4] = { 0x78, 0x56, 0x34, 0x12 };
    EXPECT_EQ(HashKeyDword(0x12345678), HashData(dword, 4));
    const uint8_t qword[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    EXPECT_EQ(HashKeyQword(0x0807060504030201ull), HashData(qword, 8));
    // Every byte counts, and so does its position.
    EXPECT_NE(HashData("ab", 2), HashData("ba", 2));
    // The length counts too: a trailing zero byte changes the hash.
    EXPECT_NE(HashData("a", 1), HashData("a\0", 2));
}

// Priority queues.

struct Job {
    explicit Job(uint32_t p = 0) { link.m_priority = p; }
    TPriorityLink<Job> link;
};

unsigned JobOffset () {
    return LinkOffsetOf(&Job::link);
}

// Checks the heap's order and that every record knows its position.
void ExpectHeap (const TPriq<Job> & q) {
    for (unsigned i = 0; i < q.Count(); ++i) {
        const Job * job = q.m_array[i];
        // Removal goes by position, so an index left stale after a swap would take out the wrong
        // record.
        ASSERT_EQ(job->link.m_index, i);
        ASSERT_EQ(job->link.m_queue, &q);
        if (i) {
            // The parent of position i is (i - 1) / 2, so 5 hangs under 2. The check only asks
            // that a child does not come before its parent, which lets equal priorities stand in
            // either order.
            ASSERT_FALSE(q.m_before(q, job, q.m_array[(i - 1) / 2])) << i;
        }
    }
}

TEST(Priq, LargestFirstUnderAddAndRemove) {
    TPriq<Job> q(TPriq<Job>::PriqOrderLargest, JobOffset());
    EXPECT_EQ(q.PriqRoot(), nullptr);
    Job jobs[64];
    // A fixed seed makes the sequence repeatable.
    uint32_t seed = 12345;
    for (Job & j : jobs) {
        seed = seed * 1103515245 + 12345;
        // Bit 0 of the seed flips on every step, so every other job gets the top bit. Such
        // priorities come out first only if the comparison is unsigned.
        j.link.m_priority = ((seed >> 8) & 0xFF) | ((seed & 1) << 31);
        q.PriqAdd(&j);
        ExpectHeap(q);
    }
    // Remove from the middle a few times, then drain in order.
    for (unsigned index : { 10u, 0u, 31u, 5u }) {
        q.PriqRemoveAt(index);
        ExpectHeap(q);
    }
    EXPECT_EQ(q.Count(), 60u);
    uint32_t prev = 0xFFFFFFFF;
    while (Job * j = q.PriqRoot()) {
        // Priorities can repeat, so the drain may stay level but must never rise.
        EXPECT_LE(j->link.m_priority, prev);
        prev = j->link.m_priority;
        q.PriqRemoveAt(0);
        EXPECT_FALSE(j->link.IsLinked());
    }
}

TEST(Priq, TimerOrderHoldsAcrossTheWrap) {
    TPriq<Job> q(TPriq<Job>::PriqOrderTimer, JobOffset());
    // Timer order goes by signed distance: 0xFFFFFFF0 - 0x10 is -32, so early precedes late
    // although its plain value is larger. Plain unsigned order would put mid first.
    Job late(0x00000010), early(0xFFFFFFF0), mid(0x00000000);
    q.PriqAdd(&late);
    q.PriqAdd(&early);
    q.PriqAdd(&mid);
    EXPECT_EQ(q.PriqRoot(), &early);
    q.PriqRemoveAt(0);
    EXPECT_EQ(q.PriqRoot(), &mid);
}

TEST(Priq, RemovalEdgesAndDestruction) {
    TPriq<Job> q(TPriq<Job>::PriqOrderLargest, JobOffset());
    Job only(1);
    q.PriqAdd(&only);
    // The removed record is also the last one, so there is nothing to move into its place.
    q.PriqRemoveAt(0);
    EXPECT_EQ(q.Count(), 0u);
    EXPECT_EQ(only.link.m_queue, nullptr);

    Job a(9), b(5), c(7);
    for (Job * j : { &a, &b, &c })
        q.PriqAdd(j);
    q.PriqRemoveAt(2); // the last position: nothing moves
    EXPECT_EQ(q.m_array[0], &a);
    EXPECT_EQ(q.m_array[1], &b);
    {
        // Priority 100 rises to the root, so its destruction takes out position 0 and the heap has
        // to be repaired from the top.
        Job top(100);
        q.PriqAdd(&top);
        EXPECT_EQ(q.PriqRoot(), &top);
    }
    EXPECT_EQ(q.PriqRoot(), &a); // the destroyed record left the queue
    ExpectHeap(q);
    EXPECT_EQ(AssertionOf([&] { q.PriqAdd(&b); }), "!priority->IsLinked()");
}

TEST(Priq, SetPriorityRequeuesAndClearReleases) {
    TPriq<Job> q(TPriq<Job>::PriqOrderLargest, JobOffset());
    Job a(1), b(2), c(3), idle(4);
    for (Job * j : { &a, &b, &c })
        q.PriqAdd(j);
    // Raising a to 10 moves it up to the root; lowering it to 0 sinks it again and leaves c, with
    // 3, on top.
    q.PriqSetPriority(&a, 10);
    EXPECT_EQ(q.PriqRoot(), &a);
    q.PriqSetPriority(&a, 0);
    EXPECT_EQ(q.PriqRoot(), &c);
    ExpectHeap(q);
    q.PriqSetPriority(&idle, 50); // not queued: only stored
    EXPECT_EQ(idle.link.m_priority, 50u);
    EXPECT_FALSE(idle.link.IsLinked());
    q.PriqClear();
    EXPECT_EQ(q.Count(), 0u);
    // Clearing gives the storage back as well, not just the count.
    EXPECT_EQ(q.m_array.m_data, nullptr);
    for (Job * j : { &a, &b, &c })
        EXPECT_FALSE(j->link.IsLinked());
    // Unlike a list, a queue takes its offset once only: being empty again doesn't allow another.
    EXPECT_EQ(AssertionOf([&] { q.PriqSetLinkOffset(0); }), "m_linkOffset == LINK_OFFSET_UNINIT");
}

// Records whose priority lies outside the link, ordered by the owner.
struct Task {
    int cost;
    // This link stores no priority, so the order must come from a function that reads the record
    // itself.
    TBasePriorityLink<Task> link;
};

// Returns true when a must leave the queue before b; equal costs give false in both directions.
bool CheapestFirst (const TPriq<Task> &, const Task * a, const Task * b) {
    return a->cost < b->cost;
}

TEST(Priq, OwnerOrderForTheSmallLink) {
    TPriq<Task> q(CheapestFirst);
    // The constructor got only the order, so the offset must follow before the first add.
    q.PriqSetLinkOffset(LinkOffsetOf(&Task::link));
    Task t[5] = { { 5, {} }, { 3, {} }, { 9, {} }, { 1, {} }, { 4, {} } };
    for (Task & x : t)
        q.PriqAdd(&x);
    std::vector<int> order;
    // PriqRoot only looks at the top record; without the removal the loop would never end.
    while (Task * x = q.PriqRoot()) {
        order.push_back(x->cost);
        q.PriqRemoveAt(0);
    }
    EXPECT_EQ(order, (std::vector<int>{ 1, 3, 4, 5, 9 }));
}

} // namespace
