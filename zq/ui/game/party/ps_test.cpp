// The party search window against the loopback game server: posted
// parties arrive as the server's party messages, the window's requests
// leave as the client's.
#include "zq/ui/game/party/pstest.h"

#include <gtest/gtest.h>

using namespace pstest;

TEST(PartySearchTypes, OrderNamesAndCollapsePreferences) {
    struct Case {
        unsigned position;
        uint32_t type;
        uint32_t text;
        unsigned pref;
    };
    const Case cases[] = { { 0, 1, 57784, 40 }, { 1, 2, 57785, 41 }, { 2, 0, 57782, 39 }, { 3, 4, 57833, 38 }, { 4, 3, 57786, 42 } };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(PsSearchTypeFromIndex(c.position), c.type);
        EXPECT_EQ(PsSearchTypeToIndex(c.type), (int)c.position);
        EXPECT_EQ(PsSearchTypeGetText(c.type), c.text);
        EXPECT_EQ(PsSearchTypeCollapsePref(c.type), c.pref);
    }
    // A type the server may send beyond the five has no place, name or
    // preference.
    for (uint32_t type : { 5u, 6u, 255u }) {
        EXPECT_EQ(PsSearchTypeToIndex(type), -1);
        EXPECT_EQ(PsSearchTypeGetText(type), 100298u);
        EXPECT_EQ(PsSearchTypeCollapsePref(type), PREF_FLAGS);
    }
    EXPECT_EQ(PsSearchTypeFromIndex(5), PS_SEARCH_TYPES);
}

using PartySearchWindow = PartySearchTest;

TEST_F(PartySearchWindow, CategoriesShowOnlyWhileTheyShowEntriesAndTypesBeyondFiveAreNotListed) {
    Post({ .id = 3, .type = 1 });
    Post({ .id = 4, .type = 7 });
    Open();
    In([&] {
        EXPECT_TRUE(CategoryShown(1));
        for (uint32_t t : { 0u, 2u, 3u, 4u })
            EXPECT_FALSE(CategoryShown(t)) << t;
        EXPECT_EQ(Shown(1), std::vector<uint32_t>{ 3 });
    });
    // Later arrivals, a type change that empties a category, a removal.
    Post({ .id = 5, .type = 2 });
    Post({ .id = 6, .type = 9 });
    In([&] { EXPECT_TRUE(CategoryShown(2)); });
    Mode(3, 2);
    In([&] {
        EXPECT_FALSE(CategoryShown(1));
        EXPECT_EQ(Shown(2), (std::vector<uint32_t>{ 3, 5 }));
    });
    Remove(5);
    Remove(3);
    In([&] { EXPECT_FALSE(CategoryShown(2)); });
}

TEST_F(PartySearchWindow, HeaderCountsShownAndHeldEntriesInTerritoryTwo) {
    // Five parties, two of them in another region: outside territory 2
    // all five show; inside it three, unless preference 43 is set or a
    // request runs either way.
    Own(1);
    Post({ .id = 1, .type = 3 });
    for (uint32_t id = 2; id <= 6; ++id)
        Post({ .id = id, .type = 1, .region = id <= 3 ? REGION + 1 : REGION, .sortKey = id });
    Open();
    const auto header = [this] (uint32_t shown, uint32_t total) {
        std::wstring out;
        In([&] {
            const wchar_t * name = TextEncode(PsSearchTypeGetText(1));
            out = Coded(shown < total ? TextEncodeFormat(57885, 10, name, 1, shown, 2, total, 0) : TextEncodeFormat(57884, 10, name, 1, total, 0));
        });
        return out;
    };
    In([&] {
        RecordHeaders();
        EXPECT_EQ(HeaderText(1), header(5, 5));
    });
    s_territory = 2;
    In([&] { FrameSendMessage(Page(PS_LIST_PARTIES), PS_LIST_MSG_REFILTER, nullptr, nullptr); });
    In([&] {
        EXPECT_EQ(HeaderText(1), header(3, 5));
        EXPECT_EQ(Shown(1), (std::vector<uint32_t>{ 4, 5, 6 }));
    });
    Relate(2, 1); // party 2 asks the own party
    In([&] {
        EXPECT_EQ(HeaderText(1), header(4, 5));
        EXPECT_EQ(Shown(1), (std::vector<uint32_t>{ 2, 4, 5, 6 }));
    });
    In([] { PrefSetFlag(PS_PREF_DISTRICT_ALL, 1); });
    In([&] {
        EXPECT_EQ(HeaderText(1), header(5, 5));
        EXPECT_TRUE(CtlBtnIsChecked(Child(PS_CHILD_DISTRICT_CHECK)));
        EXPECT_TRUE(Shows(PS_CHILD_DISTRICT_CHECK));
    });
    // A collapsed category keeps counting.
    In([] {
        FrameNotifyParent(FrameGetChild(Category(1), PS_CAT_CHILD_HEADER), UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED, 0, nullptr);
        EXPECT_EQ(PrefGetFlag(PsSearchTypeCollapsePref(1)), 1u);
        PrefSetFlag(PsSearchTypeCollapsePref(1), 0);
    });
    Remove(6);
    In([&] { EXPECT_EQ(HeaderText(1), header(4, 4)); });
}

TEST_F(PartySearchWindow, EntriesSortByRequestRankThenSortKey) {
    Own(1);
    Post({ .id = 1, .type = 3 });
    Post({ .id = 2, .sortKey = 40 }); // both ways
    Post({ .id = 3, .sortKey = 30 }); // the own party asked it
    Post({ .id = 4, .sortKey = 20 }); // it asked the own party
    Post({ .id = 5, .sortKey = 10 });
    Post({ .id = 6, .sortKey = 5 });
    Open();
    In([&] { EXPECT_EQ(Shown(1), (std::vector<uint32_t>{ 6, 5, 4, 3, 2 })); });
    Relate(1, 2);
    Relate(2, 1);
    Relate(1, 3);
    Relate(4, 1);
    In([&] { EXPECT_EQ(Shown(1), (std::vector<uint32_t>{ 2, 3, 4, 6, 5 })); });
    Unrelate(1, 2); // 2 now only asked the own party, as 4 did
    In([&] { EXPECT_EQ(Shown(1), (std::vector<uint32_t>{ 3, 4, 2, 6, 5 })); });
}

TEST_F(PartySearchWindow, ANewOwnIdClearsEveryRequestIcon) {
    Own(1);
    Post({ .id = 1, .type = 3 });
    Post({ .id = 2 });
    Post({ .id = 3 });
    Relate(2, 1);
    Relate(1, 3);
    Open();
    const auto iconShown = [] (uint32_t id) { return FrameIsShown(FrameGetChild(PsCategoryEntry(Category(1), id), PS_ENTRY_CHILD_ICON)); };
    const auto iconIndex = [] (uint32_t id) { return CtlImageListGetIndex(FrameGetChild(PsCategoryEntry(Category(1), id), PS_ENTRY_CHILD_ICON)); };
    In([&] {
        EXPECT_TRUE(iconShown(2));
        EXPECT_EQ(iconIndex(2), 0);
        EXPECT_TRUE(iconShown(3));
        EXPECT_EQ(iconIndex(3), 1);
    });
    Own(7); // an id whose entry has not arrived
    In([&] {
        EXPECT_FALSE(iconShown(2));
        EXPECT_FALSE(iconShown(3));
    });
}
