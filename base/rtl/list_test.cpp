#include "base/rtl/list.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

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
    list.ListLink(&a, LIST_LINK_AFTER, nullptr); // head
    list.ListLink(&b, LIST_LINK_BEFORE, nullptr); // tail
    EXPECT_EQ(Names(list), "ab");
    list.ListLink(&c, LIST_LINK_AFTER, &a);
    list.ListLink(&d, LIST_LINK_BEFORE, &a);
    EXPECT_EQ(Names(list), "dacb");
    EXPECT_EQ(NamesBackwards(list), "bcad");
    EXPECT_TRUE(a.link.IsLinked());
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
    EXPECT_EQ(c.link.m_prevLink, &c.link);
    EXPECT_TRUE((uintptr_t)c.link.m_nextNode & 1);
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
    EXPECT_EQ(AssertionOf([&] { list.ListLinkTail(&a); }), "m_linkOffset != LINK_OFFSET_UNINIT");
    list.ListSetLinkOffset(offsetof(Node, other));
    list.ListLinkTail(&a);
    EXPECT_TRUE(a.other.IsLinked());
    EXPECT_EQ(AssertionOf([&] { list.ListSetLinkOffset(offsetof(Node, link)); }), "!Head()");
    EXPECT_EQ(AssertionOf([&] { list.ListLink(&a, LIST_LINK_AFTER, &a); }), "node != existingNode");
    EXPECT_EQ(AssertionOf([&] { list.ListLink(&a, 3, nullptr); }),
        "(linkType == LIST_LINK_AFTER) || (linkType == LIST_LINK_BEFORE)");
    EXPECT_EQ(AssertionOf([&] { list.ListNext(nullptr); }), "node");
    EXPECT_EQ(Names(list), "a");
}

// Inserting beside a record that lives in a list of another offset.
TEST(List, InsertBesideAForeignRecordFails) {
    TList<Node> first(offsetof(Node, link));
    TList<Node> second(offsetof(Node, other));
    Node a{ 'a' }, b{ 'b' };
    first.ListLinkTail(&a);
    // a's "other" link is not in any list: its implied offset is 0.
    EXPECT_EQ(AssertionOf([&] { second.ListLink(&b, LIST_LINK_AFTER, &a); }), "linkOffset == CalcLinkOffset()");
}

std::string Reversed (const std::string & s) {
    return std::string(s.rbegin(), s.rend());
}

struct MoveCase {
    const char * source;
    char after, before; // 0 for none
    unsigned linkType;
    char existing;
    const char * dest;
    const char * sourceAfter;
    const char * destAfter;
};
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
        auto at = [&] (char ch) { return ch ? &nodes[ch - 'a'] : nullptr; };
        TList<Node> source(offsetof(Node, link));
        TList<Node> dest(offsetof(Node, link));
        for (const char * p = c.source; *p; ++p)
            source.ListLinkTail(at(*p));
        for (const char * p = c.dest; *p; ++p)
            dest.ListLinkTail(at(*p));
        dest.ListMoveRange(&source, at(c.after), at(c.before), c.linkType, at(c.existing));
        EXPECT_EQ(Names(source), c.sourceAfter);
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
    EXPECT_EQ(AssertionOf([&] { a.ListMoveRange(&a, nullptr, nullptr, LIST_LINK_AFTER, nullptr); }),
        "sourceTerminator != &m_terminator");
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
    RingLinkAfter(&r[1], &r[0]);
    RingLinkAfter(&r[2], &r[1]);
    Owner owner{ 1 };
    RingSetOwner(&r[0], &owner);
    for (RingRec & x : r)
        EXPECT_EQ(x.m_owner, &owner);
    EXPECT_EQ(r[2].m_next, &r[0]);
    EXPECT_EQ(r[0].m_prev, &r[2]);
    RingReset(&r[1]);
    for (RingRec & x : r) {
        EXPECT_EQ(x.m_owner, nullptr);
        EXPECT_EQ(x.m_next, &x);
        EXPECT_EQ(x.m_prev, &x);
    }
    RingRec alone;
    RingSetOwner(&alone, &owner);
    EXPECT_EQ(alone.m_owner, &owner);
}

// Fifo.

TEST(Fifo, KeepsOrderAcrossWrapAndGrowth) {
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
    EXPECT_EQ(fifo.Count(), next - expect);
    while (int * v = fifo.FifoPop())
        ASSERT_EQ(v, &values[expect++]);
    EXPECT_EQ(expect, next);
    EXPECT_EQ(fifo.FifoPop(), nullptr);
}

TEST(Fifo, GrowthRule) {
    TFifo<int> fifo;
    fifo.FifoGrow(3, 0);
    EXPECT_EQ(fifo.m_capacity, 3u); // first allocation exact
    fifo.FifoGrow(4, 0);
    EXPECT_EQ(fifo.m_capacity, 6u); // doubles
    fifo.FifoGrow(40, 0);
    EXPECT_EQ(fifo.m_capacity, 40u); // a large jump is exact
    fifo.FifoGrow(41, 0);
    EXPECT_EQ(fifo.m_capacity, 80u);
    fifo.FifoGrow(200, 0);
    EXPECT_EQ(fifo.m_capacity, 256u); // from 64 entries on: multiples of 64
    fifo.FifoGrow(10, 0);
    EXPECT_EQ(fifo.m_capacity, 256u); // never shrinks
}

} // namespace
