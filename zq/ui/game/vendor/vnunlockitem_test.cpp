// The item unlock page: the offer's groups and their headers, corrupt
// offers, the price and the unlock rule of a selection, replacements that
// keep the selection, the room above the list, the type buttons, and
// unlocks against the loopback server, refused and done.
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/game/vendor/vendortest.h"

#include "zq/account/cli/accountcli.h"
#include "zq/char/cli/charinteract.h"
#include "zq/char/cli/charstat.h"
#include "zq/const/const.h"
#include "zq/ui/controls/uictl.h"

#include <algorithm>
#include <vector>

namespace {

using namespace vendortest;

// SetUp gives PLAYER this profession. The group with this code comes up open, as common group 0
// does, while the groups of other professions come up closed.
constexpr unsigned OWN_PROFESSION = 5;
// The account feature that counts the free unlocks of type 0.
constexpr unsigned FEATURE_TYPE_0 = 5;

// Rows in the case tables fill these by position: { 103, 27 as target, 3, 5 } style lists run id,
// type, target, profession, cost, so the field order must stay as it is.
struct Component {
    uint32_t id;
    uint8_t type;
    uint32_t target;
    uint32_t profession;
    uint32_t cost;
};

// The target and the profession are not item fields: they travel as mods, the profession first and
// the target third. The page can tell the group and the cost kind of an item only after this has
// run for it.
void Make (const Component & c) {
    Item(c.id, 10, 0, c.type);
    ASSERT_TRUE(ItemCliSetMods(c.id, { c.profession, 0, c.target }));
    ASSERT_TRUE(ItemCliSetUnlockCost(c.id, c.cost));
}

// The message borrows both the struct and the caller's ids, so they hold for the length of the
// broadcast only. An empty list goes out as count 0 with a null pointer, which the page takes as a
// valid offer that clears the list.
void Offer (const std::vector<uint32_t> & ids, uint32_t kind = CHAR_TRANSACTION_UNLOCK_ITEM) {
    const UiMsgVendorUnlockItemOffer offer = { kind, (uint32_t)ids.size(), ids.empty() ? nullptr : ids.data() };
    FrameBroadcast(UI_MSG_VENDOR_UNLOCK_ITEM_OFFER, const_cast<UiMsgVendorUnlockItemOffer *>(&offer), nullptr);
}

// The kind can be set apart from the ids so that a test can send a replacement meant for another
// service, which the page has to ignore.
void Replace (uint32_t oldId, uint32_t newId, uint32_t kind = CHAR_TRANSACTION_UNLOCK_ITEM) {
    const UiMsgVendorUnlockItemReplaced r = { kind, oldId, newId };
    FrameBroadcast(UI_MSG_VENDOR_UNLOCK_ITEM_REPLACED, const_cast<UiMsgVendorUnlockItemReplaced *>(&r), nullptr);
}

// Reads the ids of the live children in sibling order, so comparing the result checks the order of
// the rows as well as their presence. It serves both levels: on Groups() it gives group codes, on
// Cells() item ids. Children being destroyed are skipped because they can still be linked in right
// after an offer or a replacement.
std::vector<uint32_t> Codes (FrameId list) {
    std::vector<uint32_t> codes;
    for (FrameId c = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, c))
        if (!FrameIsDestroying(c))
            codes.push_back((uint32_t)FrameGetChildId(c));
    return codes;
}

// The same helpers serve the page with and without the loopback server, depending on the base
// fixture. Since the base is a template parameter, its members are reached through this-> or
// TBase::, or the compiler would not look them up there.
template <class TBase>
class UnlockItemPageT : public TBase {
protected:
    // Set by OpenOn and read by the lookups below. A test that opens several windows in turn
    // destroys this one before it opens the next.
    FrameId m_window = 0;

    void SetUp () override {
        TBase::SetUp();
        this->In([] { ASSERT_TRUE(CharCliAgentSetProfessions(PLAYER, OWN_PROFESSION, 0)); });
    }
    // Undoes what the tests put into the client state (mods, costs, features, points) before the
    // base fixture is taken down, so that no test starts with the points or free unlocks of
    // another.
    void TearDown () override {
        this->In([] {
            ItemCliRemoveAllMods();
            ItemCliRemoveAllUnlockCosts();
            AccountCliFeaturesReset();
            CharCliSetStat(VN_STAT_REWARD_POINTS, 0);
        });
        TBase::TearDown();
    }
    // The components come first, so that their type, mods and cost are known when the page handles
    // the offer; the window comes before the offer because a broadcast reaches frames that exist.
    // Components may be made without being offered, for a later offer or replacement to name.
    void OpenOn (const std::vector<Component> & components, const std::vector<uint32_t> & offer) {
        for (const Component & c : components)
            Make(c);
        m_window = TBase::Open({ Service(CHAR_TRANSACTION_UNLOCK_ITEM, true) });
        Offer(offer);
    }
    FrameId Page () const { return TBase::Page(m_window, 0); }
    FrameId Child (int32_t id) const { return FrameGetChild(Page(), id); }
    // The list child is a view, and the groups are children of the view's page. The way down to a
    // cell is page, list view, view page, group, the group's own list, cell. The lookups are made
    // afresh on each call, so they follow a list that has been rebuilt.
    FrameId Groups () const { return CtlViewGetPage(Child(VN_UNLOCK_ITEM_CHILD_LIST)); }
    FrameId Group (uint32_t code) const { return CtlFrameListGetItemFrameId(Groups(), (int32_t)code); }
    FrameId Cells (uint32_t code) const { return FrameGetChild(Group(code), VN_UNLOCK_GROUP_CHILD_LIST); }
    FrameId Cell (uint32_t code, uint32_t item) const { return CtlFrameListGetItemFrameId(Cells(code), (int32_t)item); }
    bool UnlockEnabled () const { return FrameIsEnabled(Child(VN_UNLOCK_ITEM_CHILD_UNLOCK)) != 0; }
    uint32_t Detail () const { return VnItemGetItemId(Child(VN_UNLOCK_ITEM_CHILD_DETAIL)); }
    // Starts from 0, which the tests read as no selection in that group.
    uint32_t Selected (uint32_t code) const {
        uint32_t item = 0;
        FrameSendMessage(Group(code), VN_UNLOCK_GROUP_MSG_GET_SELECTED, nullptr, &item);
        return item;
    }
};
using UnlockItemPage = UnlockItemPageT<Vendor>;
using UnlockItemPageOnline = UnlockItemPageT<VendorOnline>;

// Components for target type 0 go to their profession's group, those for
// other targets (and professions past 10) to the common group 0; the
// common group has a header (named on the device) only when a target-0
// component made it.
TEST_F(UnlockItemPage, TheOffersGroups) {
    struct Expected {
        uint32_t code;
        std::vector<uint32_t> cells;
        // Whether the group has a header frame at all, not whether it is shown.
        bool header;
        bool open;
    };
    struct Case {
        const char * what;
        std::vector<Component> components;
        std::vector<uint32_t> offer;
        std::vector<Expected> groups;
    };
    const uint8_t C = ITEM_TYPE_COMPONENT;
    // Groups appear in the order the offer first needs them. In the first case 101 makes group 3,
    // 102 makes 5, 103 makes 0 because its target is 27 despite profession 3, and 104 joins group
    // 3. In the second, 201 gives group 0 its header and 203 and 204 land there with professions
    // 11 and 12. In the third, 0 and 999 are unknown, 301 is no component, 302 has target 7, and
    // the repeated 303 gives one cell.
    const Case cases[] = {
        { "two professions and the common group",
            { { 101, C, 0, 3, 5 }, { 102, C, 0, OWN_PROFESSION, 5 }, { 103, C, 27, 3, 5 }, { 104, C, 0, 3, 5 } },
            { 101, 102, 103, 104 },
            { { 3, { 101, 104 }, true, false }, { OWN_PROFESSION, { 102 }, true, true }, { 0, { 103 }, false, true } } },
        { "the common group named first, others joining it",
            { { 201, C, 0, 0, 5 }, { 202, C, 2, 4, 5 }, { 203, C, 0, 11, 5 }, { 204, C, 0, 12, 5 } },
            { 201, 202, 203, 204 },
            { { 0, { 201, 202, 203, 204 }, true, true } } },
        { "unknown, not components, no unlock for the target, repeated",
            { { 301, 0, 0, 3, 5 }, { 302, C, 7, 3, 5 }, { 303, C, 5, 3, 5 } },
            { 0, 999, 301, 302, 303, 303 },
            { { 0, { 303 }, false, true } } },
    };
    for (const Case & c : cases)
        In([&] {
            OpenOn(c.components, c.offer);
            std::vector<uint32_t> codes;
            for (const Expected & g : c.groups)
                codes.push_back(g.code);
            EXPECT_EQ(Codes(Groups()), codes) << c.what;
            for (const Expected & g : c.groups) {
                ASSERT_TRUE(Group(g.code)) << c.what;
                EXPECT_EQ(Codes(Cells(g.code)), g.cells) << c.what;
                const FrameId header = FrameGetChild(Group(g.code), VN_UNLOCK_GROUP_CHILD_HEADER);
                EXPECT_EQ(header != 0, g.header) << c.what << " " << g.code;
                EXPECT_EQ(FrameIsShown(Cells(g.code)) != 0, g.open) << c.what << " " << g.code;
            }
            // The window goes before the item data it shows, and the data goes so that the next
            // case starts without the components of this one.
            FrameDestroy(m_window);
            ItemCliRemoveAllData();
            ItemCliRemoveAllMods();
        });
}

// Offers of another kind, a count without its ids and a closed group's
// header opened; a later offer replaces the list.
TEST_F(UnlockItemPage, OffersOfOtherKindsAndLaterOffers) {
    In([&] {
        const uint8_t C = ITEM_TYPE_COMPONENT;
        OpenOn({ { 11, C, 0, 3, 5 }, { 12, C, 0, 4, 5 } }, { 11 });
        EXPECT_EQ(Codes(Groups()), (std::vector<uint32_t>{ 3 }));
        EXPECT_FALSE(FrameIsShown(Cells(3)));
        // Sends the group the notification its header would send, with 1 for opened, rather than
        // going through the mouse.
        FrameNotifyParent(FrameGetChild(Group(3), VN_UNLOCK_GROUP_CHILD_HEADER), UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED, 1, nullptr);
        EXPECT_TRUE(FrameIsShown(Cells(3)));
        Offer({ 12 }, CHAR_TRANSACTION_UNLOCK_HERO);
        // A count of 40 with no ids must be dropped whole, without reading through the pointer and
        // without clearing the list. The check below covers this offer and the one of the other
        // kind before it: group 3 is still there and 12 has not come in.
        const UiMsgVendorUnlockItemOffer broken = { CHAR_TRANSACTION_UNLOCK_ITEM, 40, nullptr };
        FrameBroadcast(UI_MSG_VENDOR_UNLOCK_ITEM_OFFER, const_cast<UiMsgVendorUnlockItemOffer *>(&broken), nullptr);
        EXPECT_EQ(Codes(Groups()), (std::vector<uint32_t>{ 3 }));
        Offer({ 12 });
        EXPECT_EQ(Codes(Groups()), (std::vector<uint32_t>{ 4 }));
        // Null ids with count 0 are a proper empty offer, unlike the broken one above, and do
        // clear the list.
        Offer({});
        EXPECT_TRUE(Codes(Groups()).empty());
    });
}

// The price follows the cost kind: points, a free unlock of the kind, or
// nothing for a component already unlocked (its mark shown).
TEST_F(UnlockItemPage, ThePriceAndTheRuleOfASelection) {
    struct Case {
        const char * what;
        uint32_t target;
        uint32_t cost;
        uint32_t points;
        uint32_t freeType0;
        bool priceShown;
        bool enabled;
    };
    // The price is met at equality: 999 points fall short of 1000 and 1000 are enough. Cost 0
    // means already unlocked, so 5000 points do not enable the button. One free unlock of type 0
    // pays for target 0 with no points at all, but does nothing for target 27, whose price stays
    // shown with the button disabled.
    const Case cases[] = {
        { "unlocked", 0, 0, 5000, 0, false, false },
        { "short of points", 0, 1000, 999, 0, true, false },
        { "points enough", 0, 1000, 1000, 0, true, true },
        { "a free unlock of its kind", 0, 1000, 0, 1, true, true },
        { "a free unlock of the other kind", 27, 1000, 0, 1, true, false },
    };
    for (const Case & c : cases)
        In([&] {
            CharCliSetStat(VN_STAT_REWARD_POINTS, c.points);
            ASSERT_TRUE(AccountCliSetFeature(FEATURE_TYPE_0, c.freeType0, 0));
            OpenOn({ { 50, ITEM_TYPE_COMPONENT, c.target, 0, c.cost } }, { 50 });
            EXPECT_FALSE(FrameIsShown(Child(VN_UNLOCK_ITEM_CHILD_DETAIL))) << c.what;
            Press(Cell(0, 50));
            EXPECT_EQ(Detail(), 50u) << c.what;
            EXPECT_TRUE(FrameIsShown(Child(VN_UNLOCK_ITEM_CHILD_DETAIL))) << c.what;
            EXPECT_EQ(FrameIsShown(Child(VN_UNLOCK_ITEM_CHILD_PRICE)) != 0, c.priceShown) << c.what;
            EXPECT_EQ(UnlockEnabled(), c.enabled) << c.what;
            // The detail has the same tag child as a cell in the list, so both must show the mark
            // for cost 0 and hide it otherwise.
            const FrameId tag = FrameGetChild(Child(VN_UNLOCK_ITEM_CHILD_DETAIL), VN_UNLOCK_CELL_CHILD_TAG);
            EXPECT_EQ(FrameIsShown(tag) != 0, c.cost == 0) << c.what;
            EXPECT_EQ(FrameIsShown(FrameGetChild(Cell(0, 50), VN_UNLOCK_CELL_CHILD_TAG)) != 0, c.cost == 0) << c.what;
            FrameDestroy(m_window);
            AccountCliFeaturesReset();
        });
}

TEST_F(UnlockItemPage, PointsReachingThePriceAndAClearedSelection) {
    In([&] {
        CharCliSetStat(VN_STAT_REWARD_POINTS, 10);
        OpenOn({ { 60, ITEM_TYPE_COMPONENT, 0, 0, 20 }, { 61, ITEM_TYPE_COMPONENT, 0, 3, 20 } }, { 60, 61 });
        Press(Cell(0, 60));
        EXPECT_FALSE(UnlockEnabled());
        // The stat change alone has to enable the button, with no new press on the cell: the price
        // is 20 and the points go from 10 to 20.
        CharCliSetStat(VN_STAT_REWARD_POINTS, 20);
        EXPECT_TRUE(UnlockEnabled());
        // A selection in another group clears this one's.
        FrameNotifyParent(FrameGetChild(Group(3), VN_UNLOCK_GROUP_CHILD_HEADER), UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED, 1, nullptr);
        // Each group keeps its own list and selection, so the page has to clear group 0 when group
        // 3 gets one. Group 3 is opened first because it is not the player's profession and starts
        // closed.
        Press(Cell(3, 61));
        EXPECT_EQ(Selected(0), 0u);
        EXPECT_EQ(Selected(3), 61u);
        EXPECT_EQ(Detail(), 61u);
        CtlFrameListClearSelection(Cells(3));
        EXPECT_FALSE(FrameIsShown(Child(VN_UNLOCK_ITEM_CHILD_DETAIL)));
        EXPECT_FALSE(FrameIsShown(Child(VN_UNLOCK_ITEM_CHILD_PRICE)));
        EXPECT_FALSE(UnlockEnabled());
    });
}

// A replaced component keeps its place and the selection; new id 0, an
// id listed already or one that is no component only remove the old row.
TEST_F(UnlockItemPage, ReplacementsKeepTheSelection) {
    struct Case {
        const char * what;
        uint32_t kind;
        uint32_t oldId, newId;
        std::vector<uint32_t> cells;
        uint32_t selected;
    };
    // With 72 selected, 72 to 75 puts 75 in the middle place and moves the selection to it.
    // Replacing 72 by 73 drops the row but does not hand the selection to 73, which was listed
    // already. Replacing 73 by 76 removes 73 and leaves 72 selected. An old id that is not listed,
    // 79, adds nothing, so 75 stays out.
    const Case cases[] = {
        { "the selected one", CHAR_TRANSACTION_UNLOCK_ITEM, 72, 75, { 71, 75, 73 }, 75 },
        { "the first one", CHAR_TRANSACTION_UNLOCK_ITEM, 71, 75, { 75, 72, 73 }, 72 },
        { "removed", CHAR_TRANSACTION_UNLOCK_ITEM, 72, 0, { 71, 73 }, 0 },
        { "by one listed already", CHAR_TRANSACTION_UNLOCK_ITEM, 72, 73, { 71, 73 }, 0 },
        { "by no component", CHAR_TRANSACTION_UNLOCK_ITEM, 73, 76, { 71, 72 }, 72 },
        { "of another kind", CHAR_TRANSACTION_UNLOCK_HERO, 72, 75, { 71, 72, 73 }, 72 },
        { "not listed", CHAR_TRANSACTION_UNLOCK_ITEM, 79, 75, { 71, 72, 73 }, 72 },
    };
    const uint8_t C = ITEM_TYPE_COMPONENT;
    for (const Case & c : cases)
        In([&] {
            // 75 and 76 are made but not offered, so that a replacement can find them; 76 has type
            // 0 and is therefore no component.
            OpenOn({ { 71, C, 0, 0, 5 }, { 72, C, 0, 0, 5 }, { 73, C, 0, 0, 5 }, { 75, C, 0, 0, 5 }, { 76, 0, 0, 0, 5 } }, { 71, 72, 73 });
            Press(Cell(0, 72));
            Replace(c.oldId, c.newId, c.kind);
            EXPECT_EQ(Codes(Cells(0)), c.cells) << c.what;
            EXPECT_EQ(Selected(0), c.selected) << c.what;
            EXPECT_EQ(Detail(), c.selected) << c.what;
            FrameDestroy(m_window);
        });
}

// The summary leaves first, then the detail, while less than 60 units
// would remain for the list.
TEST(UnlockItemFit, TheRoomAboveTheList) {
    // With both wanted, 60 + 22 + 48 = 130 is the least room for both. At 129 the summary goes and
    // the detail stays down to 60 + 48 = 108. At 107 both are gone, although the summary alone
    // would fit from 60 + 22 = 82: once dropped it does not return in place of the detail.
    struct Case {
        float room;
        bool summaryWanted, detailWanted;
        bool summary, detail;
    };
    // Summary 20 high (22 with its gap), detail 40 (48).
    const Case cases[] = {
        { 130, true, true, true, true },
        { 129, true, true, false, true },
        { 108, true, true, false, true },
        { 107, true, true, false, false },
        { 82, true, false, true, false },
        { 81, true, false, false, false },
        { 59, false, true, false, false },
        { 59, false, false, false, false },
    };
    for (const Case & c : cases) {
        // The heights go in bare, 20 and 40; the gaps of 2 and 8 are added by the function.
        const VnUnlockItemFit fit = VnUnlockItemFitRoom(c.room, c.summaryWanted, 20, c.detailWanted, 40);
        EXPECT_EQ(fit.summary, c.summary) << c.room;
        EXPECT_EQ(fit.detail, c.detail) << c.room;
    }
}

// On the page, going down in height: the summary leaves before the
// detail, and neither comes back.
TEST_F(UnlockItemPage, TheRoomOfThePage) {
    In([&] {
        ASSERT_TRUE(AccountCliSetFeature(FEATURE_TYPE_0, 1, 0));
        OpenOn({ { 40, ITEM_TYPE_COMPONENT, 0, 0, 100 } }, { 40 });
        // The detail is shown for a selection, so without this press the states with a detail
        // could not be seen.
        Press(Cell(0, 40));
        const FrameId summary = Child(VN_UNLOCK_ITEM_CHILD_SUMMARY), detail = Child(VN_UNLOCK_ITEM_CHILD_DETAIL);
        bool sawBoth = false, sawDetailOnly = false, sawNone = false;
        // Steps of one unit keep a short stage from being jumped over, and whole floats of this
        // size are exact, so the last height is 100.
        for (float height = 600; height >= 100; height -= 1) {
            FrameMsgLayout layout = {};
            layout.width = 500;
            layout.height = height;
            // The layout message goes straight to the page, which tries every height without
            // resizing the window around it.
            IFrameLookup(Page())->msg.Send(FRAME_MSG_LAYOUT, &layout, nullptr);
            const bool s = FrameIsShown(summary) != 0, d = FrameIsShown(detail) != 0;
            // The summary may not outlast the detail at any height, and the saw flags carry what
            // larger heights showed, so that anything coming back as the room shrinks is caught.
            EXPECT_FALSE(s && !d) << height;
            EXPECT_FALSE(sawDetailOnly && s) << height;
            EXPECT_FALSE(sawNone && (s || d)) << height;
            sawBoth = sawBoth || (s && d);
            sawDetailOnly = sawDetailOnly || (!s && d);
            sawNone = sawNone || (!s && !d);
        }
        // Without this the loop would also pass if nothing changed over the whole range.
        EXPECT_TRUE(sawBoth && sawDetailOnly && sawNone);
    });
}

TEST(UnlockItemRules, CostKindsButtonTypesAndGroups) {
    struct Kind {
        uint32_t target;
        bool valid;
        uint32_t kind;
    };
    for (const Kind & k : { Kind{ 0, true, VN_COST_KIND_ITEM_A }, Kind{ 2, true, VN_COST_KIND_ITEM_B }, Kind{ 41, true, VN_COST_KIND_ITEM_B }, Kind{ 7, false, VN_COST_KIND_NONE }, Kind{ 42, false, VN_COST_KIND_NONE } }) {
        // 99 is neither expected result, so the check on kind shows that the call writes it for a
        // refused target too, as VN_COST_KIND_NONE.
        uint32_t kind = 99;
        EXPECT_EQ(VnUnlockItemCostKind(k.target, &kind), k.valid) << k.target;
        EXPECT_EQ(kind, k.kind) << k.target;
    }
    // Button ids map to types by table and not by counting: offset 1 is type 27 and offset 11 is
    // type 40. Offset 12 is past the last button and gives no type.
    EXPECT_EQ(VnUnlockItemButtonType(VN_UNLOCK_ITEM_CHILD_TYPE_FIRST), 0u);
    EXPECT_EQ(VnUnlockItemButtonType(VN_UNLOCK_ITEM_CHILD_TYPE_FIRST + 1), 27u);
    EXPECT_EQ(VnUnlockItemButtonType(VN_UNLOCK_ITEM_CHILD_TYPE_FIRST + 11), 40u);
    EXPECT_EQ(VnUnlockItemButtonType(VN_UNLOCK_ITEM_CHILD_TYPE_FIRST + 12), VN_ITEM_TYPE_NONE);
    // The target is the first argument and the profession the second. Target 0 with profession 4
    // gives group 4, professions 11 and 200 fall back to group 0, and target 15 goes to group 0
    // whatever the valid profession 4 says.
    EXPECT_EQ(VnUnlockItemGroupOf(0, 4), 4u);
    EXPECT_EQ(VnUnlockItemGroupOf(0, 11), 0u);
    EXPECT_EQ(VnUnlockItemGroupOf(0, 200), 0u);
    EXPECT_EQ(VnUnlockItemGroupOf(15, 4), 0u);
}

// A type button asks for its type's offer, clears the list and is the
// one checked; pressing it again keeps it checked.
TEST_F(UnlockItemPage, ATypeButtonAsksForItsOffer) {
    In([&] {
        OpenOn({ { 80, ITEM_TYPE_COMPONENT, 0, 0, 5 } }, { 80 });
        const FrameId first = Child(VN_UNLOCK_ITEM_CHILD_TYPE_FIRST);
        const FrameId sword = Child(VN_UNLOCK_ITEM_CHILD_TYPE_FIRST + 1);
        EXPECT_TRUE(CtlBtnIsChecked(first));
        Press(Cell(0, 80));
        FrameSendMessage(sword, CTL_BTN_MSG_CLICK, nullptr, nullptr);
        CharInteractAnswer answer = {};
        CharCliGetLastInteract(&answer);
        // The low part is 27, the type of the second button, so the request carries the type and
        // not the button's offset.
        EXPECT_EQ(answer.value, 0x0f000000u | 27u);
        EXPECT_TRUE(CtlBtnIsChecked(sword));
        EXPECT_FALSE(CtlBtnIsChecked(first));
        // The list empties at the click, before any new offer arrives, and the selection and its
        // detail go with it, so that nothing of the old type can still be unlocked.
        EXPECT_TRUE(Codes(Groups()).empty());
        EXPECT_FALSE(FrameIsShown(Child(VN_UNLOCK_ITEM_CHILD_DETAIL)));
        FrameSendMessage(sword, CTL_BTN_MSG_CLICK, nullptr, nullptr);
        EXPECT_TRUE(CtlBtnIsChecked(sword));
    });
}

TEST_F(UnlockItemPageOnline, AnUnlockRefusedThenDone) {
    In([&] {
        CharCliSetStat(VN_STAT_REWARD_POINTS, 5000);
        OpenOn({ { 90, ITEM_TYPE_COMPONENT, 0, 0, 1000 } }, { 90 });
        Press(Cell(0, 90));
    });
    // Taken before the double click, so that Received looks at messages from this point on.
    const unsigned before = GcSrvMessages(m_srv);
    // Set before the request goes out, since the server may reply as soon as it has it. Here 3
    // stands for a refusal and the 0 set further down lets the unlock through.
    GcSrvSetVendorAnswer(m_srv, 3);
    In([&] {
        // A double click asks for the unlock.
        Press(Cell(0, 90), true);
        // The button stays disabled while a request is waiting for its answer, so a second one
        // cannot be sent from it.
        EXPECT_FALSE(UnlockEnabled());
    });
    const std::vector<std::vector<uint32_t>> sent = Received(before, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][1], CHAR_TRANSACTION_UNLOCK_ITEM);
    // The kind sits at index 1, and the id is looked for anywhere from index 2 on, so the test
    // does not depend on its exact place.
    EXPECT_NE(std::find(sent[0].begin() + 2, sent[0].end(), 90u), sent[0].end());
    // The message child does not exist until the refusal has arrived, so its appearance marks the
    // end of the first request.
    ASSERT_TRUE(Pump([&] { return Child(VN_UNLOCK_ITEM_CHILD_MESSAGE) != 0; }));
    GcSrvSetVendorAnswer(m_srv, 0);
    In([&] {
        // A refusal must give the button back: the selection and the 5000 points are still there,
        // so the same component can be tried again.
        EXPECT_TRUE(UnlockEnabled());
        Click(Page(), VN_UNLOCK_ITEM_CHILD_UNLOCK);
        EXPECT_FALSE(UnlockEnabled());
        // Pushes the queued request out at once if there is a game connection.
        if (MsgConn * conn = GcGetGameConn())
            MsgConnFlush(conn);
    });
    // The button coming back is the sign that the second answer has been handled.
    ASSERT_TRUE(Pump([&] { return UnlockEnabled(); }));
}

} // namespace
