// The hero unlock page: the offer's rows and their marks, the price and
// the unlock rule against the reward points, a repeated offer, corrupt
// offers, the detail panel's room, and unlocks against the loopback
// server, done and refused.
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/game/vendor/vendortest.h"

#include "engine/frame/frtext.h"
#include "zq/char/cli/charstat.h"
#include "zq/const/const.h"

#include <vector>

namespace {

using namespace vendortest;

// Made-up prices: hero 1 costs 1000, hero 2 2000, hero 3 3000.
constexpr uint32_t CHEAP = 1, DEAR = 3;

// The colour starts at 0, so a control that leaves the message unanswered reads as 0, which equals
// none of the colours the tests expect.
uint32_t ColorOf (FrameId text) {
    uint32_t color = 0;
    FrameSendMessage(text, CTLTEXT_MSG_GET_COLOR, nullptr, &color);
    return color;
}

// Lays the heroes out as one flat array of CHAR_HERO_OFFER_WORDS words each, so hero i starts at
// word i * CHAR_HERO_OFFER_WORDS. Word 0 is the id and word 8 the flags; words not set here stay
// 0.
std::vector<uint32_t> Entries (const std::vector<std::pair<uint32_t, bool>> & heroes) {
    std::vector<uint32_t> words(heroes.size() * CHAR_HERO_OFFER_WORDS);
    for (size_t i = 0; i < heroes.size(); ++i) {
        uint32_t * e = &words[i * CHAR_HERO_OFFER_WORDS];
        e[0] = heroes[i].first;
        e[2] = 20;
        e[3] = 2;
        e[8] = heroes[i].second ? CHAR_HERO_OFFER_UNLOCKED : 0;
    }
    return words;
}

// The message points into words, which is gone when this function returns, so the page has to take
// what it needs while the broadcast runs.
void Offer (const std::vector<std::pair<uint32_t, bool>> & heroes) {
    const std::vector<uint32_t> words = Entries(heroes);
    const UiMsgVendorHeroOffer offer = { CHAR_TRANSACTION_UNLOCK_HERO, (uint32_t)heroes.size(), words.data() };
    FrameBroadcast(UI_MSG_VENDOR_HERO_OFFER, const_cast<UiMsgVendorHeroOffer *>(&offer), nullptr);
}

template <class TBase>
class HeroPageT : public TBase {
protected:
    FrameId m_window = 0;

    void TearDown () override {
        // Puts the points back to 0 before the base takes its fixture down, so that one test's
        // points do not carry over into the next.
        this->In([] { CharCliSetStat(VN_STAT_REWARD_POINTS, 0); });
        TBase::TearDown();
    }
    // The window comes first: the offer is a broadcast, and a page that does not exist yet would
    // miss it. The single service makes the hero page page 0, which Page() relies on.
    void OpenOn (const std::vector<std::pair<uint32_t, bool>> & heroes) {
        m_window = TBase::Open({ Service(CHAR_TRANSACTION_UNLOCK_HERO, true) });
        Offer(heroes);
    }
    FrameId Page () const { return TBase::Page(m_window, 0); }
    FrameId Child (int32_t id) const { return FrameGetChild(Page(), id); }
    FrameId List () const { return Child(VN_HERO_CHILD_LIST); }
    // The rows sit two steps down: the list holds a view, and the view's page is the frame list
    // whose item codes are the hero ids.
    FrameId Rows () const { return CtlViewGetPage(FrameGetChild(List(), VN_HERO_LIST_CHILD_VIEW)); }
    FrameId Row (uint32_t hero) const { return CtlFrameListGetItemFrameId(Rows(), (int32_t)hero); }
    std::vector<uint32_t> Listed () const {
        std::vector<uint32_t> ids;
        // Walks the children in their order, so tests can compare the order as well as the ids.
        // Rows on their way out are skipped; otherwise an offer that replaces another could be
        // read with both sets of rows.
        for (FrameId c = FrameGetRelative(Rows(), FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(Rows(), FRAME_REL_NEXT_CHILD, c))
            if (!FrameIsDestroying(c))
                ids.push_back((uint32_t)FrameGetChildId(c));
        return ids;
    }
    void Select (uint32_t hero) const { Press(Row(hero)); }
    bool UnlockEnabled () const { return FrameIsEnabled(Child(VN_HERO_CHILD_UNLOCK)) != 0; }
    std::wstring RowPrice (uint32_t hero) const { return TextOf(FrameGetChild(Row(hero), VN_HERO_ENTRY_CHILD_PRICE)); }
    uint32_t PriceColor () const { return ColorOf(Child(VN_HERO_CHILD_PRICE)); }
};
using HeroPage = HeroPageT<Vendor>;
using HeroPageOnline = HeroPageT<VendorOnline>;

TEST_F(HeroPage, ThePriceAndTheRuleAgainstThePoints) {
    struct Case {
        uint32_t hero;
        bool unlocked;
        uint32_t points;
        bool enabled;
        uint32_t color;
        bool priceUnlocked;
    };
    // Hero 3 costs 3000: 2999 points are one short and leave the button off, exactly 3000 turn it
    // on. Hero 1 is already unlocked, so 5000 points against a price of 1000 still leave it off.
    const Case cases[] = {
        { DEAR, false, 2999, false, 0xfffc423b, false },
        { DEAR, false, 3000, true, 0xfff0f0f0, false },
        { CHEAP, true, 5000, false, 0xffa0a0a0, true },
    };
    for (const Case & c : cases)
        In([&] {
            // The points are set before the window opens, so here the page meets them as it is
            // built; a change under an open page is the next test's matter.
            CharCliSetStat(VN_STAT_REWARD_POINTS, c.points);
            // No price before there is a selection; the list selects its
            // first row.
            OpenOn({});
            EXPECT_FALSE(FrameIsShown(Child(VN_HERO_CHILD_PRICE)));
            Offer({ { c.hero, c.unlocked } });
            Select(c.hero);
            EXPECT_EQ(UnlockEnabled(), c.enabled) << c.points;
            EXPECT_EQ(PriceColor(), c.color) << c.points;
            EXPECT_TRUE(FrameIsShown(Child(VN_HERO_CHILD_PRICE)));
            const std::wstring name = TextEncode(ConstHeroGetClientData(c.hero).nameTextId);
            // The price line has two forms: one built around the hero's name when it is unlocked,
            // the other around the number from ConstHeroGetUnlockPrice.
            const std::wstring expected = c.priceUnlocked ? TextEncodeFormat(54559, TEXT_PARAM_CODED_FIRST, name.c_str(), 0) : TextEncodeFormat(54516, 1u, ConstHeroGetUnlockPrice(c.hero), 0);
            EXPECT_EQ(TextOf(Child(VN_HERO_CHILD_PRICE)), expected);
            // The row shows the unlocked mark in place of its price.
            EXPECT_EQ(RowPrice(c.hero), c.unlocked ? std::wstring(TextEncode(1076)) : std::wstring(TextEncodeFormat(4, 1u, ConstHeroGetUnlockPrice(c.hero), 0)));
            // Each case opens a window of its own, so this one has to go before the next case
            // replaces m_window.
            FrameDestroy(m_window);
        });
}

TEST_F(HeroPage, ThePointsReachingThePriceEnableTheUnlock) {
    In([&] {
        CharCliSetStat(VN_STAT_REWARD_POINTS, 2999);
        OpenOn({ { DEAR, false } });
        Select(DEAR);
        EXPECT_FALSE(UnlockEnabled());
        // Nothing but the stat changes here, with no new offer or selection, so the button, the
        // price colour, the points line and the row's colour must all follow from the stat change
        // alone.
        CharCliSetStat(VN_STAT_REWARD_POINTS, 3000);
        EXPECT_TRUE(UnlockEnabled());
        EXPECT_EQ(PriceColor(), 0xfff0f0f0u);
        EXPECT_EQ(TextOf(Child(VN_HERO_CHILD_POINTS)), std::wstring(TextEncodeFormat(1070, 1u, 3000u, 0)));
        EXPECT_EQ(ColorOf(FrameGetChild(Row(DEAR), VN_HERO_ENTRY_CHILD_PRICE)), 0xfff0f0f0u);
    });
}

// Ids past the table, id 0 and a repeated id are dropped; a second offer
// replaces the rows.
TEST_F(HeroPage, CorruptAndRepeatedOffers) {
    In([&] {
        // Six entries leave two rows. CONST_HEROES is the first id past the table, and the second
        // 2 is dropped although its mark differs from the first. What is left keeps the offer's
        // order, 2 before CHEAP.
        OpenOn({ { 2, false }, { CONST_HEROES, false }, { 0xffffffff, true }, { 0, false }, { 2, true }, { CHEAP, false } });
        EXPECT_EQ(Listed(), (std::vector<uint32_t>{ 2, CHEAP }));
        Select(2);
        // The same hero 2 comes again, now in second place: the rows must follow the new order,
        // and a hero known from the last offer must not count as a repeat.
        Offer({ { DEAR, false }, { 2, false } });
        EXPECT_EQ(Listed(), (std::vector<uint32_t>{ DEAR, 2 }));
        // An empty offer with no entries, and one whose count has no words.
        const UiMsgVendorHeroOffer none = { CHAR_TRANSACTION_UNLOCK_HERO, 5, nullptr };
        // A count of 5 with a null pointer must be turned away before the old rows are cleared, so
        // the list of the offer before it still stands.
        FrameBroadcast(UI_MSG_VENDOR_HERO_OFFER, const_cast<UiMsgVendorHeroOffer *>(&none), nullptr);
        EXPECT_EQ(Listed(), (std::vector<uint32_t>{ DEAR, 2 }));
    });
}

// The detail panel shows the selected hero, and is hidden where it would
// take more than half the list.
// Rectangles count y upwards: the text at the top, the buttons at the
// bottom, the list between them.
TEST_F(HeroPage, TheTextIsAtTheTopAndTheButtonsAtTheBottom) {
    In([&] {
        OpenOn({});
        FrameSetRect(m_window, { 0, 0 }, { 500, 460 });
        FrameShow(m_window, 1);
        // Runs the layout now, since the rectangles read below are set by it.
        IFrameLayoutPass();
        // With y counted upwards, pos is the lower edge and the upper edge is pos.y + size.y.
        auto top = [] (FrameId f) {
            MathVec2 pos = {}, size = {};
            FrameGetRects(f, &pos, &size, nullptr, nullptr);
            return pos.y + size.y;
        };
        MathVec2 pos = {}, page = {};
        FrameGetRects(Child(VN_HERO_CHILD_CLOSE), &pos, nullptr, &page, nullptr);
        // Stops the test if the page got no height; at 0 the comparisons with the page's edges
        // would say nothing.
        ASSERT_GT(page.y, 0);
        EXPECT_FLOAT_EQ(pos.y, 0);
        EXPECT_FLOAT_EQ(top(Child(VN_HERO_CHILD_INTRO)), page.y);
        EXPECT_GT(top(Child(VN_HERO_CHILD_INTRO)), top(List()));
        EXPECT_GT(top(List()), top(Child(VN_HERO_CHILD_CLOSE)));
    });
}

TEST_F(HeroPage, TheDetailPanelAndItsRoom) {
    In([&] {
        OpenOn({});
        const FrameId detail = FrameGetChild(List(), VN_HERO_LIST_CHILD_DETAIL);
        const FrameId name = FrameGetChild(detail, VN_HERO_DETAIL_CHILD_NAME);
        // The panel's frames exist from the start; with no hero selected the name is merely
        // hidden.
        EXPECT_FALSE(FrameIsShown(name));
        Offer({ { CHEAP, false } });
        Select(CHEAP);
        EXPECT_TRUE(FrameIsShown(name));
        EXPECT_EQ(TextOf(name), std::wstring(TextEncode(ConstHeroGetClientData(CHEAP).nameTextId)));
        EXPECT_EQ(FrameGetTextStyle(name), 8u);
        EXPECT_EQ(FrameGetTextStyle(FrameGetChild(detail, VN_HERO_DETAIL_CHILD_PROFESSION)), 7u);
        struct Case {
            float height;
            bool shown;
        };
        // By the half rule a list 400 high gives the panel up to 200, and one 200 high only 100,
        // which is too little for it.
        for (const Case & c : { Case{ 400, true }, Case{ 200, false } }) {
            FrameMsgLayout layout = {};
            layout.width = 300;
            layout.height = c.height;
            // The layout message goes straight to the list, so its height can be chosen without
            // sizing a whole window around it.
            IFrameLookup(List())->msg.Send(FRAME_MSG_LAYOUT, &layout, nullptr);
            EXPECT_EQ(FrameIsShown(detail) != 0, c.shown) << c.height;
        }
    });
}

TEST_F(HeroPage, AFailureWithoutARequestChangesNothing) {
    In([&] {
        CharCliSetStat(VN_STAT_REWARD_POINTS, 5000);
        OpenOn({ { CHEAP, false } });
        Select(CHEAP);
        // No unlock was sent, so a failure of the page's own kind belongs to no request, and one
        // of the item kind belongs to another page. Neither may add the message child or touch the
        // button.
        for (uint32_t kind : { CHAR_TRANSACTION_UNLOCK_HERO, CHAR_TRANSACTION_UNLOCK_ITEM }) {
            const UiMsgVendorFailed failed = { kind, 3 };
            FrameBroadcast(UI_MSG_VENDOR_TRANSACTION_FAILED, const_cast<UiMsgVendorFailed *>(&failed), nullptr);
            EXPECT_FALSE(Child(VN_HERO_CHILD_MESSAGE));
            EXPECT_TRUE(UnlockEnabled());
        }
    });
}

TEST_F(HeroPageOnline, AnUnlockRefusedThenDone) {
    In([&] {
        CharCliSetStat(VN_STAT_REWARD_POINTS, 5000);
        OpenOn({ { CHEAP, false }, { 2, false } });
        Select(CHEAP);
    });
    // Answer 3 makes the server refuse the unlock; the 0 set further down lets the second try
    // through. Each is set before the click it is meant for.
    GcSrvSetVendorAnswer(m_srv, 3);
    In([&] {
        Click(Page(), VN_HERO_CHILD_UNLOCK);
        // The button goes off with the click itself, before an answer can have come.
        EXPECT_FALSE(UnlockEnabled());
        // Pending: another selection leaves the button off.
        Select(2);
        EXPECT_FALSE(UnlockEnabled());
        Select(CHEAP);
        // Flushes the connection, so the request is on its way before Pump starts waiting for the
        // answer.
        if (MsgConn * conn = GcGetGameConn())
            MsgConnFlush(conn);
    });
    // The message child is made when a refusal is shown, so its existence is the sign that the
    // answer has arrived.
    ASSERT_TRUE(Pump([&] { return Child(VN_HERO_CHILD_MESSAGE) != 0; }));
    GcSrvSetVendorAnswer(m_srv, 0);
    In([&] {
        // The refusal ends the pending state, and the 5000 points still cover the price, so the
        // same hero can be tried again.
        EXPECT_TRUE(UnlockEnabled());
        Click(Page(), VN_HERO_CHILD_UNLOCK);
        if (MsgConn * conn = GcGetGameConn())
            MsgConnFlush(conn);
    });
    // Success is read off the row: its price gives way to the unlocked mark, with no new offer
    // sent by the test.
    ASSERT_TRUE(Pump([&] { return RowPrice(CHEAP) == std::wstring(TextEncode(1076)); }));
    In([&] {
        EXPECT_FALSE(UnlockEnabled());
        EXPECT_EQ(PriceColor(), 0xffa0a0a0u);
    });
}

// A whole hero offer from the server, in pieces of 16 heroes, reaches the
// page as one list in the server's order, its unlocked marks kept.
TEST_F(HeroPageOnline, AnOfferOfThirtyEightHeroesFromTheServer) {
    In([&] { m_window = Open({ Service(CHAR_TRANSACTION_UNLOCK_HERO, true) }); });
    std::vector<uint32_t> entries, expected;
    // The ids run down from 38 to 1, so a page that sorted its rows by id would fail the
    // comparison. The server's records are five words with the flags last, unlike the ones Entries
    // builds for the page.
    for (uint32_t hero = 38; hero >= 1; --hero) {
        entries.insert(entries.end(), { hero, 2, 0, 0, hero % 5 == 0 ? CHAR_HERO_OFFER_UNLOCKED : 0u });
        expected.push_back(hero);
    }
    // With 16 heroes to a piece, 38 travel as 16, 16 and 6, so the last piece is a short one.
    ASSERT_TRUE(GcSrvSendUnlockOffer(m_srv, CHAR_TRANSACTION_UNLOCK_HERO, 38, entries.data(), 16));
    ASSERT_TRUE(Pump([&] { return Listed().size() == 38; }));
    In([&] {
        EXPECT_EQ(Listed(), expected);
        // 5 is a multiple of five and was sent unlocked; 6 was not and keeps a price.
        EXPECT_EQ(RowPrice(5), std::wstring(TextEncode(1076)));
        EXPECT_NE(RowPrice(6), std::wstring(TextEncode(1076)));
    });
}

} // namespace
