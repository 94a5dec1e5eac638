// The vendor window on the recording back end: the service table, the
// game view opening and reusing its two rows, the large form, closing by
// a page, the failure texts and services the window refuses.
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/game/vendor/vendortest.h"

#include "zq/ui/game/gmnpcinteract.h"
#include "zq/ui/game/gmview.h"

#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using namespace vendortest;

// Broadcasts vendor services to a live game view and reads back which dialogs and pages exist. The
// fixture enters the game view state and names the vendor; Post sends a service, and Dialog and
// Pages inspect the outcome. A window handle kept across a Post tells whether the window was
// reused or replaced. The last test starts one layer lower and feeds server records to
// CharCliOnVendorService, while the VendorTables tests check the lookup functions without a
// fixture.
class VendorWindow : public Vendor {
protected:
    FrameId m_view = 0;

    void SetUp () override {
        Vendor::SetUp();
        In([&] {
            // The mission fields are written before the state change, so the game view comes up
            // with them in place.
            MissionContext * c = MissionCliContext();
            c->mapKind = 0;
            c->playerFlags = 0;
            c->missionId = 12;
            UiGameSetViewParam(0);
            UiGameSetState(UI_GAME_STATE_GAME_VIEW);
            m_view = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
            CharCliAgentSetName(VENDOR, Named(L"Merchant").c_str());
        });
        // A fatal failure in SetUp keeps the test body from running, so no test works on view 0.
        ASSERT_NE(m_view, 0u);
    }
    void TearDown () override {
        // Tests change or clear the vendor's name, so it is taken off the agent at the end.
        In([] { CharCliAgentSetName(VENDOR, nullptr); });
        Vendor::TearDown();
    }
    // The service as the character client posts it.
    static void Post (const UiMsgVendorService & s) {
        FrameBroadcast(UI_MSG_VENDOR_SERVICE, const_cast<UiMsgVendorService *>(&s), nullptr);
    }
    FrameId Dialog (unsigned row) const { return DialogGetFrame(m_view, row); }
    static unsigned Pages (FrameId window) {
        unsigned count = 0;
        // Counts up to the first code without a page, which is enough because the window numbers
        // its pages from 0 without gaps.
        while (Page(window, (int32_t)count))
            ++count;
        return count;
    }
};

TEST_F(VendorWindow, EachKindOpensItsPageUnderItsTitle) {
    struct Case {
        uint32_t kind;
        FrameProc page; // null: nothing opens
        uint32_t title;
    };
    // Kinds and titles are written as plain numbers, so a renumbered constant or a shifted table
    // row makes a case fail.
    const Case cases[] = {
        { 0, VnAccountNamePageProc, 58765 },
        { 1, VnBuyPageProc, 964 },
        { 2, VnCollectorPageProc, 968 },
        { 3, VnCrafterPageProc, 972 },
        { 4, VnCustomizePageProc, 977 },
        { 5, VnGuildServicePageProc, 980 },
        { 6, VnGuildFactionPageProc, 1008 },
        { 7, nullptr, VN_TEXT_NONE },
        { 8, VnGuildRegisterPageProc, 1023 },
        { 9, VnGuildCapePageProc, 1036 },
        { 10, VnSkillTrainerPageProc, 1038 },
        { 11, VnSellPageProc, 1045 },
        { 12, VnTradeBuyPageProc, 1049 },
        { 13, VnTradeSellPageProc, 1056 },
        { 14, VnUnlockHeroPageProc, 36206 },
        { 15, VnUnlockItemPageProc, 1071 },
        { 16, VnUnlockSkillPageProc, 1077 },
        // Kinds past the table open nothing.
        { 17, nullptr, VN_TEXT_NONE },
        { 0xffffffff, nullptr, VN_TEXT_NONE },
    };
    In([&] {
        for (const Case & c : cases) {
            EXPECT_EQ(VnGetServiceTitle(c.kind), c.title) << c.kind;
            Post(Service(c.kind, true));
            const unsigned row = c.kind == CHAR_TRANSACTION_GUILD_ADJUST_FACTION ? DLG_VENDOR_NPC : DLG_VENDOR;
            const FrameId window = Dialog(row);
            if (!c.page) {
                // The case before destroyed its window, so a dialog found in either row would come
                // from the refused service.
                EXPECT_FALSE(Dialog(DLG_VENDOR)) << c.kind;
                EXPECT_FALSE(Dialog(DLG_VENDOR_NPC)) << c.kind;
                continue;
            }
            ASSERT_TRUE(window) << c.kind;
            // The service must open its own row and leave the other one empty.
            EXPECT_FALSE(Dialog(row == DLG_VENDOR ? DLG_VENDOR_NPC : DLG_VENDOR)) << c.kind;
            ASSERT_EQ(Pages(window), 1u) << c.kind;
            EXPECT_TRUE(FrameHasClass(Page(window, 0), c.page)) << c.kind;
            EXPECT_EQ(GmViewGetVendorAgent(), VENDOR);
            // Leaves both rows empty for the next case.
            FrameDestroy(window);
        }
    });
}

TEST_F(VendorWindow, AnInteractionGathersItsServicesInOneWindow) {
    FrameId first = 0;
    In([&] {
        Post(Service(CHAR_TRANSACTION_BUY, true));
        const FrameId window = Dialog(DLG_VENDOR);
        Post(Service(CHAR_TRANSACTION_SELL, false));
        // The same handle shows that the second service joined the window instead of replacing it.
        EXPECT_EQ(Dialog(DLG_VENDOR), window);
        ASSERT_EQ(Pages(window), 2u);
        EXPECT_TRUE(FrameHasClass(Page(window, 0), VnBuyPageProc));
        EXPECT_TRUE(FrameHasClass(Page(window, 1), VnSellPageProc));
        // A kind 6 service of the same interaction goes to the other row.
        Post(Service(CHAR_TRANSACTION_GUILD_ADJUST_FACTION, false));
        EXPECT_EQ(Pages(window), 2u);
        EXPECT_TRUE(Dialog(DLG_VENDOR_NPC));

        // The next interaction starts a new window with the vendor's name,
        // and closes the other row.
        CharCliAgentSetName(VENDOR, nullptr);
        // The vendor has no name at this point, so the new window opens through the fallback
        // title.
        Post(Service(CHAR_TRANSACTION_SELL, true));
        EXPECT_FALSE(FrameIsValid(window));
        EXPECT_FALSE(Dialog(DLG_VENDOR_NPC));
        const FrameId next = Dialog(DLG_VENDOR);
        ASSERT_TRUE(next);
        // One page, not three: the pages of the last interaction went with their window.
        EXPECT_EQ(Pages(next), 1u);
        first = next;
    });
    // Stays 0 if a fatal assertion left the lambda early.
    EXPECT_NE(first, 0u);
}

TEST_F(VendorWindow, GuildServicesTurnTheWindowLarge) {
    FrameId window = 0;
    In([&] {
        // Arriving into a normal window: it turns large.
        Post(Service(CHAR_TRANSACTION_BUY, true));
        window = Dialog(DLG_VENDOR);
        EXPECT_EQ(FrameGetUserData(window), 0u);
        CharCliAgentSetName(VENDOR, Named(L"Renamed").c_str());
        // The vendor was renamed between the two services, but VnOpenService titles only a window
        // it opens, so this one joins without a new title.
        Post(Service(CHAR_TRANSACTION_GUILD_REGISTER, false));
        EXPECT_EQ(Dialog(DLG_VENDOR), window);
        EXPECT_EQ(FrameGetUserData(window), VN_USER_BIG);
        EXPECT_EQ(Pages(window), 2u);
        // Arriving first: the large window at once.
        Post(Service(CHAR_TRANSACTION_GUILD_TABARD, true));
        // The old window was already large, yet a new interaction still replaces it.
        EXPECT_NE(Dialog(DLG_VENDOR), window);
        window = Dialog(DLG_VENDOR);
        EXPECT_EQ(FrameGetUserData(window), VN_USER_BIG);
        // Page 0 is the cape page because the page count starts again with the new window.
        EXPECT_TRUE(FrameHasClass(Page(window, 0), VnGuildCapePageProc));
    });
}

TEST_F(VendorWindow, APageClosesTheWindow) {
    In([&] {
        Post(Service(CHAR_TRANSACTION_BUY, true));
        Post(Service(CHAR_TRANSACTION_SELL, false));
        const FrameId window = Dialog(DLG_VENDOR);
        // The exit clicked is on the second page, but the window closes as a whole, with the buy
        // page in it.
        Click(Page(window, 1), VN_SELL_CHILD_EXIT);
        EXPECT_FALSE(FrameIsValid(window));
        EXPECT_FALSE(Dialog(DLG_VENDOR));
    });
}

TEST_F(VendorWindow, ARecordResetAwayFromTheVendorEndsTheInteractionDialogs) {
    In([&] {
        Post(Service(CHAR_TRANSACTION_BUY, true));
        Post(Service(CHAR_TRANSACTION_GUILD_ADJUST_FACTION, false));
        ASSERT_TRUE(Dialog(DLG_VENDOR_NPC));
        // The reset closes the NPC row; the ordinary window of the same interaction outlives it.
        FrameBroadcast(UI_MSG_CONTROLLED_RECORD_RESET, nullptr, nullptr);
        EXPECT_FALSE(Dialog(DLG_VENDOR_NPC));
        EXPECT_TRUE(Dialog(DLG_VENDOR));
    });
}

TEST_F(VendorWindow, ABagPlacedInACarriedSlotIsShown) {
    In([] {
        // Slot 2 maps to preference 63. It is cleared first, so the 1 read below shows that
        // placing the bag set it.
        PrefSetFlag(VnBagSlotGetPref(2), 0);
        Bag(2, 900);
        EXPECT_EQ(PrefGetFlag(63), 1u);
        // Another inventory's bag and a slot past the carried bags change
        // nothing.
        PrefSetFlag(63, 0);
        // Each of the two messages breaks one condition and keeps the other: this one has a
        // carried slot in another inventory, the next the right inventory with slot 7. One read of
        // the flag then covers both.
        UiMsgBagChange other = { INVENTORY + 1, 2, 900 };
        FrameBroadcast(UI_MSG_BAG_ADDED, &other, nullptr);
        UiMsgBagChange past = { INVENTORY, 7, 900 };
        FrameBroadcast(UI_MSG_BAG_ADDED, &past, nullptr);
        EXPECT_EQ(PrefGetFlag(63), 0u);
    });
}

TEST(VendorTables, FailureTexts) {
    struct Case {
        uint32_t code;
        uint32_t kind;
        uint32_t text;
    };
    // Code 2 is tried with three kinds because its text depends on the kind. Codes 1 and 19 are
    // the first and last rows of the table, 4 and 13 are gaps in it, and 0 and 20 lie just
    // outside.
    const Case cases[] = {
        { 2, CHAR_TRANSACTION_ACCT_NAME_SET, 58770 },
        { 2, CHAR_TRANSACTION_GUILD_REGISTER, 1033 },
        { 2, CHAR_TRANSACTION_BUY, 1084 },
        { 4, CHAR_TRANSACTION_BUY, 1084 },
        { 20, CHAR_TRANSACTION_SELL, 1084 },
        { 0, CHAR_TRANSACTION_SELL, 1084 },
        { 1, CHAR_TRANSACTION_SELL, 58771 },
        { 13, CHAR_TRANSACTION_SELL, 1084 },
        { 19, CHAR_TRANSACTION_BUY, 1093 },
    };
    for (const Case & c : cases)
        EXPECT_EQ(VnGetTransactionErrorText(c.code, c.kind), c.text) << c.code << " " << c.kind;
}

TEST(VendorTables, BagPreferences) {
    const unsigned prefs[] = { 61, 62, 63, 64, 79 };
    for (unsigned slot = 0; slot < 5; ++slot)
        EXPECT_EQ(VnBagSlotGetPref(slot), prefs[slot]);
    // 5 is the first slot past the table, and the largest unsigned value is what a slot of -1
    // turns into.
    for (unsigned slot : { 5u, 20u, 21u, 0xffffffffu })
        EXPECT_EQ(VnBagSlotGetPref(slot), PREF_FLAGS) << slot;
}

// Services of one interaction past the window's bound are dropped; the
// window keeps the pages it has.
TEST_F(VendorWindow, AWindowHoldsABoundedNumberOfPages) {
    In([&] {
        Post(Service(CHAR_TRANSACTION_BUY, true));
        const FrameId window = Dialog(DLG_VENDOR);
        ASSERT_TRUE(window);
        // With the page already there this makes VN_PAGES_MAX + 3 services, so the last three are
        // dropped.
        for (unsigned i = 1; i < VN_PAGES_MAX + 3; ++i)
            Post(Service(i % 2 ? CHAR_TRANSACTION_SELL : CHAR_TRANSACTION_BUY, false));
        EXPECT_EQ(Dialog(DLG_VENDOR), window);
        EXPECT_EQ(Pages(window), VN_PAGES_MAX);
        // Even codes are buy pages and odd ones sell pages, so this check needs VN_PAGES_MAX to be
        // even.
        EXPECT_TRUE(FrameHasClass(Page(window, (int32_t)VN_PAGES_MAX - 1), VnSellPageProc));
        EXPECT_FALSE(Page(window, (int32_t)VN_PAGES_MAX));
    });
}

// The character client's own checks of what the server sends: a kind past
// the table, or more items than the message can carry, never reaches the
// interface; a merchant's factor that is no number leaves its goods
// unbuyable.
TEST_F(VendorWindow, CorruptServicesNeverReachAPage) {
    In([&] {
        CharMsgVendorService m = {};
        m.code = CHAR_MSG_VENDOR_SERVICE;
        m.vendorAgent = VENDOR;
        m.newInteraction = 1;
        m.factor = 1;
        // The record is broken in one field at a time: first the kind, then, with a valid kind
        // again, a count one past the limit.
        m.kind = CHAR_TRANSACTION_KINDS;
        // The handler returns 1 for a refused record too, so it is the absent window that shows
        // the refusal.
        EXPECT_EQ(CharCliOnVendorService(nullptr, nullptr, &m, sizeof(m)), 1u);
        EXPECT_FALSE(Dialog(DLG_VENDOR));
        m.kind = CHAR_TRANSACTION_BUY;
        m.count = CHAR_VENDOR_SERVICE_ITEMS_MAX + 1;
        EXPECT_EQ(CharCliOnVendorService(nullptr, nullptr, &m, sizeof(m)), 1u);
        EXPECT_FALSE(Dialog(DLG_VENDOR));

        Item(500, 10);
        // Gold is provided so that an empty purse is not what keeps the buy button disabled below.
        ItemCliSetGold(1000);
        m.count = 1;
        m.itemIds[0] = 500;
        // Unlike the two records before, this one is accepted: the page opens and the item can be
        // selected, but it cannot be bought. Ordered comparisons with NaN are false, so a price
        // check has to be written with that in mind.
        m.factor = std::numeric_limits<float>::quiet_NaN();
        EXPECT_EQ(CharCliOnVendorService(nullptr, nullptr, &m, sizeof(m)), 1u);
        const FrameId page = Page(Dialog(DLG_VENDOR), 0);
        ASSERT_TRUE(page);
        const FrameId list = CtlViewGetPage(FrameGetChild(page, VN_BUY_CHILD_LIST));
        CtlFrameListSetSelection(list, 500);
        EXPECT_TRUE(FrameIsShown(FrameGetChild(page, VN_BUY_CHILD_DETAIL)));
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(page, VN_BUY_CHILD_BUY)));

        // Records of made-up words: every kind, counts and ids of any value,
        // short records; none asserts, and windows come and go.
        uint32_t seed = 12345;
        // The seed is fixed and unsigned multiplication wraps modulo 2^32, so each run makes the
        // same 300 records and a failure can be repeated.
        auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
        for (unsigned round = 0; round < 300; ++round) {
            CharMsgVendorService r = {};
            r.code = CHAR_MSG_VENDOR_SERVICE;
            // Gives the valid kinds 0 to 16 and also 17 to 19, which lie past the table.
            r.kind = next() % 20;
            r.vendorAgent = next() % 64;
            // The value 2 tries a flag that is neither 0 nor 1.
            r.newInteraction = next() % 3;
            const uint32_t bits = next();
            // The bits are copied, not converted, so the factor can also become negative, infinite
            // or NaN.
            std::memcpy(&r.factor, &bits, sizeof(bits));
            // Counts run from 0 to seven past the limit.
            r.count = next() % (CHAR_VENDOR_SERVICE_ITEMS_MAX + 8);
            // An id stays below 700, a range that includes item 500, unless next() % 8 is 0; then
            // it can be any 32-bit value.
            for (uint32_t & id : r.itemIds)
                id = next() % 8 ? next() % 700 : next();
            // Passes either the full size or a claimed length from 0 to one byte less; the handler
            // must answer 1 to both.
            const unsigned bytes = next() % 3 ? (unsigned)sizeof(r) : next() % (unsigned)sizeof(r);
            EXPECT_EQ(CharCliOnVendorService(nullptr, nullptr, &r, bytes), 1u);
        }
    });
}

} // namespace
