// The unlock offers in pieces: how pieces make one broadcast of each
// kind, the entries' layouts as the interface hears them, the bound, and
// the pieces that are refused.
#include "zq/char/cli/charvendor.h"

#include "engine/frame/frlocal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One broadcast as the interface hears it: its message, kind, and its
// lists of words (heroes: every entry's 30 words; skills: unlocked, then
// locked).
struct Heard {
    uint32_t msgId;
    uint32_t kind;
    std::vector<uint32_t> a, b;
};

// The list outlives each test, so SetUp and the case loop must empty it before they count
// broadcasts.
std::vector<Heard> & HeardList () {
    static std::vector<Heard> s_heard;
    return s_heard;
}

// The lists are copied because the sender's pointers are good only during the broadcast: they lead
// into vectors local to the code that posts the offer. An empty list comes as a null pointer with
// a count of 0, which makes an empty range.
int32_t Listen (const FrameMsgHdr & hdr, void * msg, void *) {
    if (hdr.msgId == UI_MSG_VENDOR_HERO_OFFER) {
        const auto * m = static_cast<const UiMsgVendorHeroOffer *>(msg);
        // The count is in entries while the copy is in words, so it is scaled by the words of one
        // entry.
        HeardList().push_back({ hdr.msgId, m->kind, std::vector<uint32_t>(m->entries, m->entries + m->count * CHAR_HERO_OFFER_WORDS), {} });
    } else if (hdr.msgId == UI_MSG_VENDOR_UNLOCK_ITEM_OFFER) {
        const auto * m = static_cast<const UiMsgVendorUnlockItemOffer *>(msg);
        HeardList().push_back({ hdr.msgId, m->kind, std::vector<uint32_t>(m->itemIds, m->itemIds + m->count), {} });
    } else if (hdr.msgId == UI_MSG_VENDOR_UNLOCK_SKILL_OFFER) {
        const auto * m = static_cast<const UiMsgVendorUnlockSkillOffer *>(msg);
        HeardList().push_back({ hdr.msgId, m->kind, std::vector<uint32_t>(m->unlocked, m->unlocked + m->unlockedCount), std::vector<uint32_t>(m->locked, m->locked + m->lockedCount) });
    }
    return 0;
}

class CharOffer : public ::testing::Test {
protected:
    void SetUp () override {
        IFrameResetForTest();
        FrameSetScreenSize(800, 600);
        m_root = IFrameRootCreate();
        const FrameId listener = FrameCreate(m_root, 0, 1, Listen, nullptr, nullptr);
        for (uint32_t id : { UI_MSG_VENDOR_HERO_OFFER, UI_MSG_VENDOR_UNLOCK_ITEM_OFFER, UI_MSG_VENDOR_UNLOCK_SKILL_OFFER })
            FrameSubscribe(listener, id);
        HeardList().clear();
        // The half-collected offers are static in the collecting code, so one left open by an
        // earlier test would otherwise take in this test's pieces.
        CharCliUnlockOfferReset();
    }
    void TearDown () override {
        CharCliUnlockOfferReset();
        FrameDestroy(m_root);
        IFrameResetForTest();
    }
    static void Piece (uint32_t kind, uint32_t flags, const std::vector<uint32_t> & words) {
        CharMsgUnlockOffer m = {};
        m.code = CHAR_MSG_UNLOCK_OFFER;
        m.kind = kind;
        m.flags = flags;
        // The count states the full size even when the words do not fit the record. The loop below
        // copies only what fits, so a case can claim one word too many without writing past the
        // array.
        m.count = (uint32_t)words.size();
        for (size_t i = 0; i < words.size() && i < CHAR_UNLOCK_OFFER_PIECE_WORDS; ++i)
            m.words[i] = words[i];
        // The handler returns 1 for refused pieces too, so a refusal shows only in what Listen
        // hears or does not hear.
        EXPECT_EQ(CharCliOnUnlockOffer(nullptr, nullptr, &m, sizeof(m)), 1u);
    }
    FrameId m_root = 0;
};

constexpr uint32_t FIRST = CHAR_UNLOCK_OFFER_FIRST, LAST = CHAR_UNLOCK_OFFER_LAST;
constexpr uint32_t HERO = CHAR_TRANSACTION_UNLOCK_HERO, ITEM = CHAR_TRANSACTION_UNLOCK_ITEM, SKILL = CHAR_TRANSACTION_UNLOCK_SKILL;
constexpr uint32_t UNLOCKED = CHAR_UNLOCK_OFFER_SKILL_UNLOCKED;

TEST_F(CharOffer, AHeroEntryFillsTheInterfaceEntry) {
    // The five wire words are id, profession, two model words and flags. They land in words 0, 3,
    // 5, 6 and 8 of the larger interface entry.
    Piece(HERO, FIRST | LAST, { 5, 3, 111, 222, CHAR_HERO_OFFER_UNLOCKED });
    ASSERT_EQ(HeardList().size(), 1u);
    const Heard & h = HeardList()[0];
    EXPECT_EQ(h.msgId, UI_MSG_VENDOR_HERO_OFFER);
    EXPECT_EQ(h.kind, HERO);
    // The vector starts as zeros, so the comparison also proves that the words the offer does not
    // fill stay 0.
    std::vector<uint32_t> expected(CHAR_HERO_OFFER_WORDS);
    expected[0] = 5;
    // This word is not on the wire; PostHeroes puts the same constant into every entry.
    expected[2] = 20;
    expected[3] = 3;
    expected[5] = 111;
    expected[6] = 222;
    expected[8] = CHAR_HERO_OFFER_UNLOCKED;
    EXPECT_EQ(h.a, expected);
}

// Pieces of each kind, interleaved and in sequences, as the interface
// hears them.
TEST_F(CharOffer, PiecesMakeOneBroadcastOfEachKind) {
    struct Step {
        uint32_t kind, flags;
        std::vector<uint32_t> words;
    };
    // An empty heard list means that the steps must cause no broadcast at all.
    struct Case {
        const char * what;
        std::vector<Step> steps;
        std::vector<Heard> heard;
    };
    // A bad piece drops the whole offer, not just itself: 4 hero words are no multiple of 5, so
    // the good entry before them is lost too. After a first piece of 3 words, the well-formed last
    // piece finds nothing open and is refused. Two kinds can interleave because each collects in
    // its own assembly.
    const Case cases[] = {
        { "items in three pieces", { { ITEM, FIRST, { 1, 2 } }, { ITEM, 0, { 3 } }, { ITEM, LAST, { 4 } } }, { { UI_MSG_VENDOR_UNLOCK_ITEM_OFFER, ITEM, { 1, 2, 3, 4 }, {} } } },
        { "skills split into the two lists in order", { { SKILL, FIRST, { 10, 11 | UNLOCKED } }, { SKILL, LAST, { 12 | UNLOCKED, 13 } } }, { { UI_MSG_VENDOR_UNLOCK_SKILL_OFFER, SKILL, { 11, 12 }, { 10, 13 } } } },
        { "an empty offer", { { SKILL, FIRST | LAST, {} } }, { { UI_MSG_VENDOR_UNLOCK_SKILL_OFFER, SKILL, {}, {} } } },
        { "two kinds at once", { { ITEM, FIRST, { 1 } }, { SKILL, FIRST, { 7 } }, { ITEM, LAST, { 2 } }, { SKILL, LAST, { 8 } } }, { { UI_MSG_VENDOR_UNLOCK_ITEM_OFFER, ITEM, { 1, 2 }, {} }, { UI_MSG_VENDOR_UNLOCK_SKILL_OFFER, SKILL, {}, { 7, 8 } } } },
        { "a first piece drops the offer that did not end", { { ITEM, FIRST, { 1 } }, { ITEM, FIRST, { 2 } }, { ITEM, LAST, { 3 } } }, { { UI_MSG_VENDOR_UNLOCK_ITEM_OFFER, ITEM, { 2, 3 }, {} } } },
        { "a piece that continues nothing", { { ITEM, 0, { 1 } }, { ITEM, LAST, { 2 } } }, {} },
        { "a hero piece of broken entries drops the offer", { { HERO, FIRST, { 1, 2, 0, 0, 0 } }, { HERO, LAST, { 2, 2, 0, 0 } } }, {} },
        { "the rest of a dropped offer is refused", { { HERO, FIRST, { 1, 2, 0 } }, { HERO, LAST, { 2, 2, 0, 0, 0 } } }, {} },
        { "a piece past its bound drops the offer", { { ITEM, FIRST, { 1 } }, { ITEM, LAST, std::vector<uint32_t>(CHAR_UNLOCK_OFFER_PIECE_WORDS + 1, 9) } }, {} },
        { "another kind", { { CHAR_TRANSACTION_BUY, FIRST | LAST, { 1 } }, { 0xffffffff, FIRST | LAST, { 1 } } }, {} },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        HeardList().clear();
        // SetUp runs once for the whole table, so each case has to clear the collected pieces
        // itself.
        CharCliUnlockOfferReset();
        for (const Step & s : c.steps)
            Piece(s.kind, s.flags, s.words);
        // This must be an ASSERT: it leaves the test on a mismatch, before the loop below indexes
        // entries that may not exist.
        ASSERT_EQ(HeardList().size(), c.heard.size());
        for (size_t i = 0; i < c.heard.size(); ++i) {
            EXPECT_EQ(HeardList()[i].msgId, c.heard[i].msgId);
            EXPECT_EQ(HeardList()[i].kind, c.heard[i].kind);
            EXPECT_EQ(HeardList()[i].a, c.heard[i].a);
            EXPECT_EQ(HeardList()[i].b, c.heard[i].b);
        }
    }
}

TEST_F(CharOffer, EntriesPastTheBoundAreDropped) {
    std::vector<uint32_t> piece(CHAR_UNLOCK_OFFER_PIECE_WORDS);
    uint32_t next = 1;
    // The division rounds down, so one extra piece covers the remainder and the second makes sure
    // the bound is passed. With a bound of 100 and pieces of 30, it would give 5 pieces and 150
    // words.
    const unsigned pieces = CHAR_UNLOCK_OFFER_ENTRIES_MAX / CHAR_UNLOCK_OFFER_PIECE_WORDS + 2;
    for (unsigned p = 0; p < pieces; ++p) {
        // The numbering runs on across the pieces, so each item's value is its position counted
        // from 1.
        for (uint32_t & w : piece)
            w = next++;
        // The last piece brings the broadcast even when there is no room left for its words.
        Piece(ITEM, (p == 0 ? FIRST : 0) | (p + 1 == pieces ? LAST : 0), piece);
    }
    ASSERT_EQ(HeardList().size(), 1u);
    const std::vector<uint32_t> & items = HeardList()[0].a;
    ASSERT_EQ(items.size(), CHAR_UNLOCK_OFFER_ENTRIES_MAX);
    EXPECT_EQ(items.front(), 1u);
    // The last item equals the bound only if the first entries were kept in order and the later
    // ones dropped.
    EXPECT_EQ(items.back(), CHAR_UNLOCK_OFFER_ENTRIES_MAX);
}

} // namespace
