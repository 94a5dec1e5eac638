// The party search window against the loopback game server: posted
// parties arrive as the server's party messages, the window's requests
// leave as the client's.
#include "base/rtl/math.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charplayer.h"
#include "zq/ui/game/party/party.h"
#include "zq/ui/game/party/pstest.h"

#include "engine/frame/frlocal.h"
#include "zq/const/const.h"
#include "zq/ui/game/gmagentstatus.h"

#include <gtest/gtest.h>

using namespace pstest;

namespace {

// Drives the party search window, and the redirect dialog, observed parties panel and minion
// roster beside it, with server messages and frame messages, then compares what they show and
// send. Posts, relations and own-party changes go in through the fixture's helpers; the frames are
// touched inside In blocks, and Requests reads back what the client sent. Setup such as the pools,
// the mission and the remembered tab comes before Open when the window's first state is under
// test. Mission fields, preferences and the remembered tab live outside the window, so cases that
// open it repeatedly destroy it and reset what would spill into the next case.
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

} // namespace

// Checks that the list position and the type convert both ways. Position and type are different
// numbers: position 2 holds type 0, and type 0 must lead back to 2, so code that used one for the
// other would mix up categories.
TEST(PartySearchTypes, OrderNamesAndCollapsePreferences) {
    struct Case {
        unsigned position;
        uint32_t type;
        uint32_t text;
        unsigned pref;
    };
    // Each row is position, type, name text and collapse preference. The preference is no plain
    // offset from either number: types 0 to 3 map to 39 to 42, but type 4 has 38, below the
    // others.
    const Case cases[] = { { 0, 1, 57784, 40 }, { 1, 2, 57785, 41 }, { 2, 0, 57782, 39 }, { 3, 4, 57833, 38 }, { 4, 3, 57786, 42 } };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(PtSearchTypeFromIndex(c.position), c.type);
        EXPECT_EQ(PtSearchTypeToIndex(c.type), (int)c.position);
        EXPECT_EQ(PtSearchTypeGetText(c.type), c.text);
        EXPECT_EQ(PsSearchTypeCollapsePref(c.type), c.pref);
    }
    // A type the server may send beyond the five has no place, name or
    // preference.
    for (uint32_t type : { 5u, 6u, 255u }) {
        EXPECT_EQ(PtSearchTypeToIndex(type), -1);
        EXPECT_EQ(PtSearchTypeGetText(type), 100298u);
        EXPECT_EQ(PsSearchTypeCollapsePref(type), PREF_FLAGS);
    }
    // Past the last position the answer is the end marker, while an unknown type in the other
    // direction gives -1, so callers must test for a different value in each direction.
    EXPECT_EQ(PtSearchTypeFromIndex(5), PT_SEARCH_TYPE_END);
}

using PartySearchWindow = PartySearchTest;

// Follows a category from hidden to shown and back. Categories 1 and 2 are driven by a post, a
// type change and removals, while types 7 and 9 arrive as ordinary posts and must leave the listed
// categories untouched.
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
    // Moves party 3 from type 1 to type 2 without a new post. It has to leave the old category,
    // which then hides as empty, and join party 5 in the new one. Neither post gave a sort key,
    // and 3 is expected first although 5 was there earlier.
    Mode(3, 2);
    In([&] {
        EXPECT_FALSE(CategoryShown(1));
        EXPECT_EQ(Shown(2), (std::vector<uint32_t>{ 3, 5 }));
    });
    // Party 5 goes first, so the last entry of category 2 is the one that moved in from type 1.
    // The category hides only if that party is tracked under its new type.
    Remove(5);
    Remove(3);
    In([&] { EXPECT_FALSE(CategoryShown(2)); });
}

// The header has two numbers, shown and held. The filter, a request and the preference change the
// first alone, while removing a party lowers the second as well.
TEST_F(PartySearchWindow, HeaderCountsShownAndHeldEntriesInTerritoryTwo) {
    // Five parties, two of them in another region: outside territory 2
    // all five show; inside it three, unless preference 43 is set or a
    // request runs either way.
    Own(1);
    // The own party's entry sits under type 3, so it adds nothing to the counts of category 1,
    // which the whole test reads.
    Post({ .id = 1, .type = 3 });
    for (uint32_t id = 2; id <= 6; ++id)
        Post({ .id = id, .type = 1, .region = id <= 3 ? REGION + 1 : REGION, .sortKey = id });
    Open();
    // Builds the expected header the way the window is to choose it: with fewer shown than held,
    // the text with both numbers, otherwise the one with the total alone. So header(3, 5) uses
    // 57885 and header(5, 5) uses 57884.
    const auto header = [this] (uint32_t shown, uint32_t total) {
        std::wstring out;
        In([&] {
            const wchar_t * name = TextEncode(PtSearchTypeGetText(1));
            out = Coded(shown < total ? TextEncodeFormat(57885, 10, name, 1, shown, 2, total, 0) : TextEncodeFormat(57884, 10, name, 1, total, 0));
        });
        return out;
    };
    In([&] {
        RecordHeaders();
        EXPECT_EQ(HeaderText(1), header(5, 5));
    });
    s_territory = 2;
    // Setting the territory variable sends no message, so the list has to be told to filter again.
    // Parties 2 and 3 are in the other region and drop out, leaving 3 of 5.
    In([&] { FrameSendMessage(Page(PS_LIST_PARTIES), PS_LIST_MSG_REFILTER, nullptr, nullptr); });
    In([&] {
        EXPECT_EQ(HeaderText(1), header(3, 5));
        EXPECT_EQ(Shown(1), (std::vector<uint32_t>{ 4, 5, 6 }));
    });
    Relate(2, 1); // party 2 asks the own party
    In([&] {
        // The request brings back party 2 alone. Party 3 is in the same other region without a
        // request and stays hidden, so the count is 4 and not 5.
        EXPECT_EQ(HeaderText(1), header(4, 5));
        EXPECT_EQ(Shown(1), (std::vector<uint32_t>{ 2, 4, 5, 6 }));
    });
    // Setting the preference is enough here, with no refilter message from the test: party 3
    // returns, which makes 5 of 5, and the district check box takes on the preference's value.
    In([] { PrefSetFlag(PS_PREF_DISTRICT_ALL, 1); });
    In([&] {
        EXPECT_EQ(HeaderText(1), header(5, 5));
        EXPECT_TRUE(CtlBtnIsChecked(Child(PS_CHILD_DISTRICT_CHECK)));
        EXPECT_TRUE(Shows(PS_CHILD_DISTRICT_CHECK));
    });
    // A collapsed category keeps counting.
    In([] {
        // Stands in for a click on the header, which reports the toggle to its parent, the
        // category. The category stores the closed state in the preference of its type, and the
        // next line reads it there.
        FrameNotifyParent(FrameGetChild(Category(1), PS_CAT_CHILD_HEADER), UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED, 0, nullptr);
        EXPECT_EQ(PrefGetFlag(PsSearchTypeCollapsePref(1)), 1u);
        PrefSetFlag(PsSearchTypeCollapsePref(1), 0);
    });
    // Party 6 was shown and held, so both numbers fall by one and the header keeps the form with
    // the total alone.
    Remove(6);
    In([&] { EXPECT_EQ(HeaderText(1), header(4, 4)); });
}

// The request rank outweighs the sort key, which decides only within a rank. From the top the
// ranks are: requests both ways, asked by the own party, asking the own party, no request.
TEST_F(PartySearchWindow, EntriesSortByRequestRankThenSortKey) {
    Own(1);
    Post({ .id = 1, .type = 3 });
    // Sort keys fall as the ids rise, so sorting by key alone gives the exact reverse of the id
    // order. An entry that later climbs despite a large key, such as party 2 with 40, can owe that
    // only to its rank.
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
    // Party 2 has requests both ways, 3 was asked and 4 asks, which puts them first in that order.
    // Parties 6 and 5 share the lowest rank and keep their key order, 5 before 10.
    In([&] { EXPECT_EQ(Shown(1), (std::vector<uint32_t>{ 2, 3, 4, 6, 5 })); });
    Unrelate(1, 2); // 2 now only asked the own party, as 4 did
    // Party 2 drops two ranks and now ties with 4. Their keys settle it, 20 before 40, so 4 comes
    // first, while 3 moves to the top because nothing has requests both ways any more.
    In([&] { EXPECT_EQ(Shown(1), (std::vector<uint32_t>{ 3, 4, 2, 6, 5 })); });
}

// The icon depends on the own id as much as on the requests. No request is withdrawn here; a
// change of the own id alone has to take the icons off entries that were drawn for the old one.
TEST_F(PartySearchWindow, ANewOwnIdClearsEveryRequestIcon) {
    Own(1);
    Post({ .id = 1, .type = 3 });
    Post({ .id = 2 });
    Post({ .id = 3 });
    Relate(2, 1);
    Relate(1, 3);
    Open();
    // The entry is looked up by id on each call, so the two lambdas keep no frame id across the
    // messages between the checks. Index 0 is expected for a party that asks the own one, index 1
    // for a party it asked.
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

namespace {

// The party buttons of the window, in the order of the cases' masks.
constexpr int32_t s_partyButtons[] = { PS_CHILD_ACCEPT, PS_CHILD_DECLINE, PS_CHILD_REQUEST, PS_CHILD_CANCEL, PS_CHILD_MESSAGE, PS_CHILD_VOTE };
// Turns a button's child id into the bit at its place in s_partyButtons: the first,
// PS_CHILD_ACCEPT, gives 1 and the fourth, PS_CHILD_CANCEL, gives 8. An id that is not in the
// array gives 0 and so would vanish from a mask without notice.
constexpr uint32_t B (int32_t child) {
    // The bound is the array's length written out. The check loop over the cases uses the same 6,
    // so a new button means changing the array and both loops.
    for (unsigned i = 0; i < 6; ++i)
        if (s_partyButtons[i] == child)
            return 1u << i;
    return 0;
}

// Copies the description out of a post request, starting at the third word. The copy ends at the
// first null character, so the message must have at least three words and the text must be
// terminated within its field.
std::wstring DescriptionOf (const std::vector<uint32_t> & r) {
    // {code, type, 32 characters, target}
    return std::wstring(reinterpret_cast<const wchar_t *>(&r[2]));
}

} // namespace

// Selects each party in turn and compares which buttons are shown and which are enabled. The two
// are separate: a button that fits the situation but can't be used now stays visible and disabled.
TEST_F(PartySearchWindow, PartyButtonsFollowTheSelectionTheRequestsAndTheSizes) {
    // The own party's two players count against the limit together with the other party's size.
    // With a limit of 8, a party of 6 fits (2 + 6 = 8) and one of 7 does not (2 + 7 = 9).
    OwnParty({ 11, 12 }); // two players: with the mission's limit the bound
    unsigned max = 0;
    In([&] { max = PsMaxPartySize(); });
    // The sizes below are unsigned differences, so a limit under 2 would make max - 2 wrap to a
    // huge number. Above 3, each party posted with such a size has at least two players.
    ASSERT_GT(max, 3u);
    Own(1);
    Post({ .id = 1, .type = 3 });
    Post({ .id = 2, .size = max - 2 }); // fits exactly
    Post({ .id = 3, .size = max - 1 }); // one too many
    Post({ .id = 4, .district = 9 }); // another district: no vote
    Post({ .id = 5 });
    Post({ .id = 6 });
    Post({ .id = 7, .size = max - 1 });
    Relate(1, 5); // asked by the own party
    Relate(6, 1); // asks the own party
    Relate(7, 1);
    Open();
    struct Case {
        const char * what;
        uint32_t id;
        uint32_t shown;
        uint32_t enabled;
    };
    // The first mask is what is shown, the second what is enabled. For the party that asks but is
    // too big, shown is 1 + 2 + 16 + 32 = 51 and enabled is 50: only accept is off, since a party
    // that can't be joined can still be declined, written to or voted on.
    const Case cases[] = {
        { "nothing selected", 0, 0, 0 },
        { "the own entry", 1, B(PS_CHILD_MESSAGE), 0 },
        { "a party that fits", 2, B(PS_CHILD_REQUEST) | B(PS_CHILD_MESSAGE) | B(PS_CHILD_VOTE), B(PS_CHILD_REQUEST) | B(PS_CHILD_MESSAGE) | B(PS_CHILD_VOTE) },
        { "a party too big", 3, B(PS_CHILD_REQUEST) | B(PS_CHILD_MESSAGE) | B(PS_CHILD_VOTE), B(PS_CHILD_MESSAGE) | B(PS_CHILD_VOTE) },
        { "another district", 4, B(PS_CHILD_REQUEST) | B(PS_CHILD_MESSAGE) | B(PS_CHILD_VOTE), B(PS_CHILD_REQUEST) | B(PS_CHILD_MESSAGE) },
        { "asked by the own party", 5, B(PS_CHILD_CANCEL) | B(PS_CHILD_MESSAGE) | B(PS_CHILD_VOTE), B(PS_CHILD_CANCEL) | B(PS_CHILD_MESSAGE) | B(PS_CHILD_VOTE) },
        { "asking the own party", 6, B(PS_CHILD_ACCEPT) | B(PS_CHILD_DECLINE) | B(PS_CHILD_MESSAGE) | B(PS_CHILD_VOTE), B(PS_CHILD_ACCEPT) | B(PS_CHILD_DECLINE) | B(PS_CHILD_MESSAGE) | B(PS_CHILD_VOTE) },
        { "asking, too big", 7, B(PS_CHILD_ACCEPT) | B(PS_CHILD_DECLINE) | B(PS_CHILD_MESSAGE) | B(PS_CHILD_VOTE), B(PS_CHILD_DECLINE) | B(PS_CHILD_MESSAGE) | B(PS_CHILD_VOTE) },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        In([&] {
            // Reports the selection as the list itself would. The id 0 in the first case stands
            // for no selection, which has to hide all six buttons.
            ListNotify(PS_LIST_PARTIES, PS_LIST_NOTIFY_SELECTED, c.id);
            for (unsigned i = 0; i < 6; ++i) {
                EXPECT_EQ(Shows(s_partyButtons[i]), ((c.shown >> i) & 1) != 0) << "button " << s_partyButtons[i];
                EXPECT_EQ(Enabled(s_partyButtons[i]), ((c.enabled >> i) & 1) != 0) << "button " << s_partyButtons[i];
            }
            // Hiring and adding a hero belong to the other tabs, so they stay hidden for every
            // selection on the parties tab, while the close button is there for all of them.
            EXPECT_FALSE(Shows(PS_CHILD_HIRE));
            EXPECT_FALSE(Shows(PS_CHILD_ADD_HERO));
            EXPECT_TRUE(Shows(PS_CHILD_CLOSE));
        });
    }
    // The request that arrives for the selection changes its buttons.
    In([] { ListNotify(PS_LIST_PARTIES, PS_LIST_NOTIFY_SELECTED, 2); });
    // Party 2 stays selected and is not selected again. The arriving request itself has to swap
    // the request button for accept.
    Relate(2, 1);
    In([] {
        EXPECT_TRUE(Shows(PS_CHILD_ACCEPT));
        EXPECT_FALSE(Shows(PS_CHILD_REQUEST));
    });
    // Without party actions only the message and vote buttons remain.
    Send(PsMsgTwo{ PS_MSG_OWN_PARTY, OWN_PARTY, 0 });
    In([] {
        // The test raises the flag change itself after the message, and the buttons are read again
        // right behind it. Party 2 is still selected and its request still stands, so accept
        // disappears only because the party actions are gone.
        FrameBroadcast(UI_MSG_PARTY_FLAG_CHANGED, nullptr, nullptr);
        EXPECT_FALSE(Shows(PS_CHILD_ACCEPT));
        EXPECT_TRUE(Shows(PS_CHILD_MESSAGE));
        EXPECT_TRUE(Enabled(PS_CHILD_MESSAGE));
    });
}

// Follows the requests from a player without an entry to one with an entry, and checks the words
// of each message. The selection and the edit text carry over from one step to the next, so the
// steps can't be reordered.
TEST_F(PartySearchWindow, RequestsLeaveAsTheClientsPartyMessages) {
    OwnParty({ 11 });
    Post({ .id = 2 });
    Post({ .id = 3 });
    Relate(3, 0); // no own entry yet: no relation
    Open();
    // Without an own entry the request posts it with the party as target,
    // in one message.
    In([] {
        // Child 0 of the description row is the edit box and child 1 the type list. The text goes
        // in before the click because the post that the click causes has to carry it.
        CtlEditSetText(FrameGetChild(Child(PS_CHILD_DESCRIPTION), 0), L"Looking");
        ListNotify(PS_LIST_PARTIES, PS_LIST_NOTIFY_SELECTED, 2);
        Click(PS_CHILD_REQUEST);
    });
    auto sent = Requests(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], PC_MSG_SEARCH_POST);
    EXPECT_EQ(sent[0][1], 1u); // the default search type
    EXPECT_EQ(DescriptionOf(sent[0]), L"Looking");
    // The last word is the target. Here it is the selected party 2; a post that asks nobody has 0
    // there, as the description test expects.
    EXPECT_EQ(sent[0].back(), 2u);
    // With an own entry: the request alone, the cancel and the decline.
    Own(1);
    Post({ .id = 1, .description = L"Looking" });
    // Makes party 3 ask the own party, now that there is an own entry to ask. That is what the
    // accept and decline clicks below answer.
    Relate(3, 1);
    In([] {
        // Party 2 is still selected from the first block, so this click asks it again, this time
        // with an own entry in place.
        Click(PS_CHILD_REQUEST);
        ListNotify(PS_LIST_PARTIES, PS_LIST_NOTIFY_SELECTED, 3);
        Click(PS_CHILD_ACCEPT);
        Click(PS_CHILD_DECLINE);
    });
    // The second argument passes over the messages already looked at: the one post here, and 1 + 3
    // = 4 when the post box is cleared below.
    sent = Requests(3, 1);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (std::vector<uint32_t>{ PC_MSG_SEARCH_B4, 2 }));
    // Accepting sends the same code as requesting, only with the asking party's id: a request in
    // return is the acceptance. Declining has a code of its own.
    EXPECT_EQ(sent[1], (std::vector<uint32_t>{ PC_MSG_SEARCH_B4, 3 }));
    EXPECT_EQ(sent[2], (std::vector<uint32_t>{ PC_MSG_SEARCH_B5, 3 }));
    // Clearing the post box takes the own entry down.
    In([] { FrameNotifyParent(Child(PS_CHILD_POST_CHECK), CTL_BTN_NOTIFY_UNCHECKED, 0, nullptr); });
    sent = Requests(1, 4);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], PC_MSG_B3);
}

// Three cases of one row: a type change with nothing to post, Enter as a full post, and a type
// change on an existing entry. Only the last may send the short message that carries the type
// alone.
TEST_F(PartySearchWindow, TheDescriptionRowPostsOnEnterAndSendsATypeChangeAlone) {
    OwnParty({ 11 });
    Open();
    // A type change with an empty description and no own entry sends
    // nothing.
    In([] { FrameNotifyParent(Child(PS_CHILD_DESCRIPTION), PS_DESC_NOTIFY_TYPE, 2, nullptr); });
    EXPECT_TRUE(Requests(0).empty());
    // Enter in the description checks the post box and posts.
    In([] {
        EXPECT_TRUE(Shows(PS_CHILD_POST_CHECK));
        EXPECT_TRUE(Shows(PS_CHILD_DESCRIPTION));
        const FrameId desc = Child(PS_CHILD_DESCRIPTION);
        CtlEditSetText(FrameGetChild(desc, 0), L"Farming");
        // The drop list works in positions, not types, hence the conversion: type 4 is position 3.
        // Text and type are both set before Enter is reported, because the post takes both from
        // the row.
        CtlDropListSetSelection(FrameGetChild(desc, 1), (uint32_t)PtSearchTypeToIndex(4));
        FrameNotifyParent(FrameGetChild(desc, 0), CTL_EDIT_NOTIFY_ENTER, 0, nullptr);
        EXPECT_TRUE(CtlBtnIsChecked(Child(PS_CHILD_POST_CHECK)));
    });
    auto sent = Requests(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], PC_MSG_SEARCH_POST);
    EXPECT_EQ(sent[0][1], 4u);
    EXPECT_EQ(DescriptionOf(sent[0]), L"Farming");
    EXPECT_EQ(sent[0].back(), 0u);
    // The server takes it: a type change alone sends the type.
    Own(1);
    Post({ .id = 1, .type = 4, .description = L"Farming" });
    In([] {
        const FrameId desc = Child(PS_CHILD_DESCRIPTION);
        // Type 0 is an ordinary type at position 2, not a missing value. The notification and the
        // message must both carry the 0, so testing the type for being nonzero would lose this
        // change.
        CtlDropListSetSelection(FrameGetChild(desc, 1), (uint32_t)PtSearchTypeToIndex(0));
        FrameNotifyParent(desc, PS_DESC_NOTIFY_TYPE, 0, nullptr);
    });
    sent = Requests(1, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::vector<uint32_t>{ PC_MSG_SEARCH_B6, 0 }));
}

// The post box as wide as its label would make it.
int32_t PostBoxMeasureProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Gives the post box a fixed 120 by 20, so the layout numbers in the next test don't depend on
    // how a label measures. A measure message without a place for the size still counts as
    // handled, and the other messages go on to the default handler.
    if (hdr.msgId == FRAME_MSG_MEASURE && msg) {
        if (auto * m = static_cast<FrameMsgMeasure *>(msg); m->size)
            *m->size = { 120, 20 };
        return 1;
    }
    return FrameDefProc(hdr, msg, result);
}

// The post row: the post box at the left, the description 400 wide at the
// right; a window too narrow for both gives the description what the box
// leaves, never the box's place.
TEST_F(PartySearchWindow, TheDescriptionStandsBesideThePostBox) {
    OwnParty({ 11 });
    Open();
    In([] {
        ASSERT_TRUE(Shows(PS_CHILD_POST_CHECK));
        ASSERT_TRUE(Shows(PS_CHILD_DESCRIPTION));
        // The added class answers the measure message for the post box. It has to be in place
        // before the first layout below, which takes the box's width from that answer.
        FrameAddClass(Child(PS_CHILD_POST_CHECK), PostBoxMeasureProc, 0);
        // Where the layout put a child (from the left: its left and right).
        const auto rect = [] (int32_t id, MathVec2 * pos, MathVec2 * size) {
            FramePosition p{};
            FrameGetPosition(Child(id), &p);
            // The fields read next are distances from the left edge only if the left alignment
            // flag is set. A failed ASSERT leaves the lambda alone, so position and size then stay
            // zero and the checks after it fail too.
            ASSERT_EQ(p.align & FRAME_ALIGN_LEFT, FRAME_ALIGN_LEFT);
            *pos = { p.left, p.bottom };
            *size = { p.right - p.left, p.top - p.bottom };
        };
        // One width with room to spare and two without. At 700 the description gets its full 400
        // and starts at 300; at 460 it gets 460 - 120 = 340 and at 300 it gets 180, both starting
        // at 120, right at the post box's edge.
        for (const float width : { 700.0f, 460.0f, 300.0f }) {
            SCOPED_TRACE(width);
            FrameMsgLayout l = { width, 340, { 0, 0, width, 340 }, { 0, 0, width, 340 } };
            // The layout message goes straight to the window's handler with a made-up size, so one
            // window is laid out at three widths without being resized.
            IFrameLookup(Window())->msg.Send(FRAME_MSG_LAYOUT, &l, nullptr);
            MathVec2 postPos{}, postSize{}, descPos{}, descSize{};
            rect(PS_CHILD_POST_CHECK, &postPos, &postSize);
            rect(PS_CHILD_DESCRIPTION, &descPos, &descSize);
            EXPECT_EQ(postSize.x, 120.0f);
            EXPECT_EQ(postPos.x, 0.0f);
            EXPECT_EQ(descPos.x + descSize.x, width) << "at the row's right";
            EXPECT_EQ(descSize.x, std::min(400.0f, std::max(0.0f, width - postSize.x)));
            EXPECT_GE(descPos.x, postSize.x) << "over the post box";
        }
    });
}

// The own id can arrive before the entry it names. Until then the window has to behave as if
// nothing were posted: the post box is clear and the status falls back to the party leader's name.
TEST_F(PartySearchWindow, AnOwnIdWithoutItsEntryCountsAsNone) {
    In([] { CharCliPlayerAdd(11, 111, L"Boss"); });
    OwnParty({ 11 }, 0);
    Post({ .id = 2 });
    Own(9);
    Open();
    In([] {
        // The player's name is first coded as a literal and then nested into the status text. Own
        // id 9 is already set at this point, yet the text is the one for a party without an entry.
        EXPECT_EQ(TextOf(Child(PS_CHILD_STATUS)), Coded(TextEncodeFormat(57318, 10, TextEncodeFormat(8, 7, L"Boss", 0), 0)));
        EXPECT_FALSE(CtlBtnIsChecked(Child(PS_CHILD_POST_CHECK)));
        // Both are sent while id 9 still has no entry. No result is compared afterwards; the
        // handlers only have to get through without one.
        FrameSendMessage(Child(PS_CHILD_DESCRIPTION), PS_DESC_MSG_SYNC, nullptr, nullptr);
        FrameBroadcast(UI_MSG_PARTY_SEARCH_OWN_ID, nullptr, nullptr);
    });
    // The own entry arrives: the status names it.
    Post({ .id = 9, .description = L"Here" });
    In([] {
        FrameBroadcast(UI_MSG_PARTY_FLAG_CHANGED, nullptr, nullptr);
        // Now the name and description come from the posted entry. The leader is no longer player
        // 11's name, Boss, which the line showed before.
        EXPECT_EQ(TextOf(Child(PS_CHILD_STATUS)), Coded(TextEncodeFormat(57317, 7, L"Leader", 8, L"Here", 0)));
    });
}

namespace {

// Puts an agent into the henchman pool or takes it out by its class flags. Turning it off keeps
// the agent and its class record, which is a different route from removing the agent. A failed
// ASSERT returns from this helper only, and the calling test runs on.
void Hireable (unsigned agent, bool on) {
    ASSERT_TRUE(CharCliAgentSetClassFlags(agent, on ? CHAR_CLASS_FLAG_HIREABLE : 0));
    CharCliAgentSetName(agent, L"Hench");
}

// Stores a hero with the given main profession. An agent of 0 means that the hero is not in the
// party. The value before the name is 0, which marks the name as not chosen by the player, so the
// list shows the standard name and not this one.
void Hero (unsigned heroId, unsigned primary, unsigned agent = 0) {
    CharHeroData h = { heroId, agent, 10, primary, 0, 0, L"Hero", 0 };
    ASSERT_TRUE(CharCliHeroDataSet(h));
}

uint32_t ActiveTab () {
    return (uint32_t)PsAsk(FrameGetChild(FrameGetChild(UiGetRootFrame(), WINDOW), PS_CHILD_TABS), CTL_PAGE_MSG_GET_CODE, nullptr);
}

// Collects the codes of a list's items in display order. Each step asks for the item after the
// last code, so the codes must be unique for the walk to advance; an empty list yields no first
// item and an empty result.
std::vector<uint32_t> Items (FrameId list) {
    std::vector<uint32_t> ids;
    FrameId item = 0;
    int32_t code = 0;
    CtlFrameListGetItem(list, CTL_FRAMELIST_REL_FIRST, 0, &item, &code);
    while (item) {
        ids.push_back((uint32_t)code);
        // The call writes the next code into the same variable that holds the anchor, so the
        // anchor is copied first.
        const int32_t current = code;
        CtlFrameListGetItem(list, CTL_FRAMELIST_REL_AFTER, current, &item, &code);
    }
    return ids;
}

// Goes from the tab control to the page, from there to the view that is its first child, and on to
// the list inside that view. It starts at the root frame, so it works without the fixture object.
FrameId ListOf (uint32_t page) {
    return CtlViewGetPage(FrameGetChild(CtlPageGetItemFrame(FrameGetChild(FrameGetChild(UiGetRootFrame(), WINDOW), PS_CHILD_TABS), (int32_t)page), 0));
}

// Child 1 of a list row is the mark for a member of the own party; child 0 is the name text. The
// row must exist, so this is asked only for codes known to be listed.
bool Marked (uint32_t page, uint32_t code) {
    return FrameIsShown(FrameGetChild(CtlFrameListGetItemFrameId(ListOf(page), (int32_t)code), 1));
}

} // namespace

// The tab that opens depends on which tabs are enabled as well as on the remembered one. The
// mission decides about the parties tab, and the hero and henchman pools decide about the other
// two.
TEST_F(PartySearchWindow, TabsFollowTheMissionThePoolsAndTheRememberedTab) {
    const unsigned typeFour = MissionWith(true);
    const unsigned limitOne = MissionWith(false, true);
    // The search hands back a mission id below MISSIONS when it finds a fitting one. Without this
    // check a failed search would be used as the current mission further down.
    ASSERT_LT(typeFour, MISSIONS);
    ASSERT_LT(limitOne, MISSIONS);
    OwnParty({ 11 });
    struct Case {
        const char * what;
        unsigned mission; // 0: the fixture's
        bool heroes;
        bool henchmen;
        uint32_t remembered;
        uint32_t active;
        bool parties;
    };
    // In the second row the parties tab is off and heroes exist, so 0 becomes 1; in the third
    // there are no heroes, so 0 becomes 2. In the fourth both pools are empty and 1 ends at 0. In
    // the last nothing is enabled and the remembered 2 is kept.
    const Case cases[] = {
        { "the remembered tab", 0, true, true, 2, 2, true },
        { "type 4: heroes first", typeFour, true, true, 0, 1, false },
        { "a limit of one: henchmen", limitOne, false, true, 0, 2, false },
        { "a disabled remembered tab: the next one", 0, false, false, 1, 0, true },
        { "no tab enabled: the remembered one", typeFour, false, false, 2, 2, false },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        In([&] {
            if (c.mission)
                MissionCliContext()->missionId = c.mission;
            if (c.heroes)
                Hero(1, 3);
            if (c.henchmen)
                Hireable(50, true);
            GmContextGet().partySearchTab = c.remembered;
        });
        Open();
        In([&] {
            EXPECT_EQ(ActiveTab(), c.active);
            // The choice is written back: after falling from one tab to another, the new tab is
            // the remembered one.
            EXPECT_EQ(GmContextGet().partySearchTab, c.active);
            EXPECT_EQ(CtlPageIsEnabled(Child(PS_CHILD_TABS), PS_LIST_PARTIES), c.parties);
            EXPECT_EQ(Shows(PS_CHILD_POST_CHECK), c.parties);
            EXPECT_EQ(Shows(PS_CHILD_DESCRIPTION), c.parties);
            // The window goes first, so that emptying the pools can't move its tab any more.
            // Mission and pools are then put back because each row sets only what it needs and
            // counts on the rest being empty.
            FrameDestroy(Window());
            MissionCliContext()->missionId = m_mission;
            CharCliHeroDataRemoveAll();
            CharCliAgentRemoveAll();
        });
    }
}

// Takes the henchmen away by two routes, a cleared flag and a removed agent. The tab must survive
// the first loss and be left at the second, when its list is empty.
TEST_F(PartySearchWindow, LosingTheLastHenchmanLeavesTheHenchmenTab) {
    OwnParty({ 11 });
    In([] {
        Hireable(50, true);
        Hireable(51, true);
        GmContextGet().partySearchTab = PS_LIST_HENCHMEN;
    });
    Open();
    In([] {
        EXPECT_EQ(Items(ListOf(PS_LIST_HENCHMEN)), (std::vector<uint32_t>{ 50, 51 }));
        Hireable(50, false);
        EXPECT_EQ(ActiveTab(), PS_LIST_HENCHMEN);
        EXPECT_EQ(Items(ListOf(PS_LIST_HENCHMEN)), std::vector<uint32_t>{ 51 });
        // A henchman the list never held goes without a trace.
        uintptr_t stray[1] = { 77 };
        FrameBroadcast(UI_MSG_HENCHMAN_UNAVAILABLE, stray, nullptr);
        // The agent itself goes, with no flag change before it. That has to empty the list just as
        // clearing the flag did for 50.
        CharCliAgentRemove(51);
        // No heroes: the walk goes on to the parties.
        EXPECT_EQ(ActiveTab(), PS_LIST_PARTIES);
        EXPECT_FALSE(CtlPageIsEnabled(Child(PS_CHILD_TABS), PS_LIST_HENCHMEN));
    });
}

TEST_F(PartySearchWindow, TheStatusLineNamesThePartysLeaderUnlessThePlayerFormsIt) {
    In([] {
        CharCliPlayerAdd(11, 111, L"Boss");
        // The henchmen tab can be active only while there is somebody to hire. Without this agent
        // the rows for that tab would open on another one.
        Hireable(50, true);
    });
    struct Case {
        const char * what;
        uint32_t tab;
        std::vector<uint32_t> players; // empty: no own party yet
        uint32_t forming;
        uint32_t stringId;
        bool named;
    };
    // The first row has to stay first. A row without players skips OwnParty and relies on no party
    // existing yet, while the rows after it leave one behind.
    const Case cases[] = {
        { "henchmen, no party yet: no name", PS_LIST_HENCHMEN, {}, 0, 57767, false },
        { "parties, a member", PS_LIST_PARTIES, { 11, 12 }, 0, 57318, true },
        { "parties, the leader forming", PS_LIST_PARTIES, { 11, 12 }, 1, 52135, false },
        { "henchmen, a member", PS_LIST_HENCHMEN, { 11, 12 }, 0, 57767, true },
        { "henchmen, the leader forming", PS_LIST_HENCHMEN, { 11, 12 }, 1, 57766, false },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.players.empty())
            OwnParty(c.players, c.forming);
        In([&] { GmContextGet().partySearchTab = c.tab; });
        Open();
        In([&] {
            ASSERT_EQ(ActiveTab(), c.tab);
            // There are three shapes: a text with the leader's coded name nested in it, the same
            // henchmen text with a null name when there is no party, and a plain text without a
            // parameter. The second keeps the first one's string id, 57767, so the id alone
            // doesn't tell them apart.
            const wchar_t * expected = c.named ? TextEncodeFormat(c.stringId, 10, TextEncodeFormat(8, 7, L"Boss", 0), 0) : c.stringId == 57767 ? TextEncodeFormat(c.stringId, 10, nullptr, 0)
                                                                                                                                               : TextEncode(c.stringId);
            EXPECT_EQ(TextOf(Child(PS_CHILD_STATUS)), Coded(expected));
            // The next row needs a fresh window, since the remembered tab is picked up when one
            // opens.
            FrameDestroy(Window());
        });
    }
}

TEST_F(PartySearchWindow, HenchmenAreMarkedHiredAndDismissed) {
    In([] {
        Hireable(50, true);
        Hireable(51, true);
        GmContextGet().partySearchTab = PS_LIST_HENCHMEN;
    });
    // Player 11 forms the party and henchman 51 is already in it, so one row starts marked and the
    // other doesn't. That is the difference the buttons follow below.
    OwnParty({ 11 }, 1, { 51 });
    Open();
    In([] {
        EXPECT_FALSE(Marked(PS_LIST_HENCHMEN, 50));
        EXPECT_TRUE(Marked(PS_LIST_HENCHMEN, 51));
        ListNotify(PS_LIST_HENCHMEN, PS_LIST_NOTIFY_SELECTED, 50);
        // Both buttons are visible for a selected henchman, and membership decides which one can
        // be used: 50 can only be hired and 51 only removed.
        EXPECT_TRUE(Shows(PS_CHILD_HIRE) && Enabled(PS_CHILD_HIRE));
        EXPECT_TRUE(Shows(PS_CHILD_REMOVE) && !Enabled(PS_CHILD_REMOVE));
        Click(PS_CHILD_HIRE);
        ListNotify(PS_LIST_HENCHMEN, PS_LIST_NOTIFY_SELECTED, 51);
        EXPECT_TRUE(Shows(PS_CHILD_HIRE) && !Enabled(PS_CHILD_HIRE));
        EXPECT_TRUE(Enabled(PS_CHILD_REMOVE));
        Click(PS_CHILD_REMOVE);
    });
    const auto sent = Requests(2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (std::vector<uint32_t>{ PC_MSG_ADD_HENCHMAN, 50 }));
    EXPECT_EQ(sent[1], (std::vector<uint32_t>{ PC_MSG_REMOVE_HENCHMAN, 51 }));
    // Another party's henchmen leave the marks alone; clearing the own
    // party's clears them all.
    Send(PsMsgValue{ PS_MSG_HENCHMAN_CLEAR, 8 });
    // The mark has also outlasted the click on remove above. It follows what the server reports,
    // not what the client asked for.
    In([] { EXPECT_TRUE(Marked(PS_LIST_HENCHMEN, 51)); });
    Send(PsMsgValue{ PS_MSG_HENCHMAN_CLEAR, OWN_PARTY });
    In([] { EXPECT_FALSE(Marked(PS_LIST_HENCHMEN, 51)); });
}

// The list is grouped by profession when the window opens, but a hero that arrives later goes to
// the end. Whoever relies on the order must not take it to be sorted at all times.
TEST_F(PartySearchWindow, HeroesListByProfessionAndLaterOnesAtTheEnd) {
    In([] {
        Hero(1, 5);
        Hero(2, 0); // no profession: not listed
        Hero(3, 1, 700); // in the party
        Hero(4, 5);
        Hero(5, 11); // beyond the professions: not listed
        GmContextGet().partySearchTab = PS_LIST_HEROES;
    });
    OwnParty({ 11 });
    Open();
    In([] {
        // Hero 3 has profession 1 and leads; 1 and 4 share profession 5 and stay in id order.
        // Heroes 2 and 5 are left out because 0 and 11 are no listed professions.
        EXPECT_EQ(Items(ListOf(PS_LIST_HEROES)), (std::vector<uint32_t>{ 3, 1, 4 }));
        Hero(6, 1);
        // Hero 6 has profession 1 like hero 3, yet it lands behind the heroes of profession 5.
        EXPECT_EQ(Items(ListOf(PS_LIST_HEROES)), (std::vector<uint32_t>{ 3, 1, 4, 6 }));
        // A mark for a hero without a row changes nothing.
        uint32_t unlisted[2] = { 2, 0 };
        FrameBroadcast(UI_MSG_HERO_ACTIVATED, unlisted, nullptr);
        ListNotify(PS_LIST_HEROES, PS_LIST_NOTIFY_SELECTED, 3);
        // Hero 3 was stored with agent 700 and so counts as a party member: it can't be added
        // again, only removed. Hero 1 has no agent, and the two buttons are the other way round.
        EXPECT_TRUE(Shows(PS_CHILD_ADD_HERO) && !Enabled(PS_CHILD_ADD_HERO));
        EXPECT_TRUE(Enabled(PS_CHILD_REMOVE));
        ListNotify(PS_LIST_HEROES, PS_LIST_NOTIFY_SELECTED, 1);
        EXPECT_TRUE(Enabled(PS_CHILD_ADD_HERO));
        EXPECT_FALSE(Enabled(PS_CHILD_REMOVE));
    });
}

TEST_F(PartySearchWindow, AHeroShowsItsStandardNameUnlessThePlayerRenamedIt) {
    In([] {
        Hero(1, 5);
        // The 1 before the name is what makes the player's name count. Hero 1 has 0 there, and its
        // stored name must not appear.
        CharHeroData renamed = { 2, 0, 12, 3, 4, 1, L"Sparky", 0 };
        ASSERT_TRUE(CharCliHeroDataSet(renamed));
        GmContextGet().partySearchTab = PS_LIST_HEROES;
    });
    OwnParty({ 11 });
    Open();
    In([] {
        const auto name = [] (uint32_t heroId) { return TextOf(FrameGetChild(CtlFrameListGetItemFrameId(ListOf(PS_LIST_HEROES), (int32_t)heroId), 0)); };
        ASSERT_NE(ConstHeroGetClientData(1).nameTextId, 0u);
        // The standard name is itself coded text and is nested as such, while the player's name in
        // the next check is a literal and goes in under another parameter code. Mixing the two up
        // would show coded words or try to decode a typed name.
        EXPECT_EQ(name(1), Coded(TextEncodeFormat(1222, 10, GmProfessionText(5, 0, 10), 11, TextEncode(ConstHeroGetClientData(1).nameTextId), 0)));
        EXPECT_EQ(name(2), Coded(TextEncodeFormat(1222, 10, GmProfessionText(3, 4, 12), 8, L"Sparky", 0)));
    });
}

// A henchman's name is coded text (the name the server gave, as a
// literal): the entry nests it as a coded parameter, so that it decodes to
// the name rather than showing its coded words; a name that is no valid
// coded text shows none.
TEST_F(PartySearchWindow, AHenchmansNameShowsDecoded) {
    In([] {
        Hireable(50, true);
        Hireable(51, true);
        // Hireable has already given the agent a plain name, so the coded one has to be set after
        // it.
        ASSERT_TRUE(CharCliAgentSetName(50, TextEncodeFormat(8, 7, L"Tamsin Reed", 0)));
        const wchar_t broken[] = { 0xffff, 0 };
        ASSERT_TRUE(CharCliAgentSetName(51, broken));
        GmContextGet().partySearchTab = PS_LIST_HENCHMEN;
    });
    OwnParty({ 11 });
    Open();
    In([] {
        const auto text = [] (uint32_t agent) { return TextOf(FrameGetChild(CtlFrameListGetItemFrameId(ListOf(PS_LIST_HENCHMEN), (int32_t)agent), 0)); };
        EXPECT_EQ(text(50), Coded(TextEncodeFormat(1222, 10, GmAgentProfessionText(50, true), 11, TextEncodeFormat(8, 7, L"Tamsin Reed", 0), 0)));
        // The broken name does not take the row down with it: the profession is still shown, and
        // the empty text of id 0 takes the name's place.
        EXPECT_EQ(text(51), Coded(TextEncodeFormat(1222, 10, GmAgentProfessionText(51, true), 11, TextEncode(0), 0)));
    });
}

// After the first click the offer is still in place and the button can still be pressed until the
// server answers. The dialog itself has to remember that a request is pending.
TEST_F(PartySearchWindow, ASecondRedirectClickWhileTheFirstIsPendingSendsNothing) {
    FrameId dialog = 0;
    // The dialog is created directly under the root with an id next to the window's, since the
    // search window does not open it. The test therefore has to destroy it at the end.
    In([&] { dialog = FrameCreate(UiGetRootFrame(), 0, WINDOW + 1, PtRedirectProc, nullptr, L"DlgRedirect"); });
    const auto text = [&] { return TextOf(FrameGetChild(dialog, PS_REDIRECT_CHILD_TEXT)); };
    In([&] {
        EXPECT_FALSE(FrameIsShown(FrameGetChild(dialog, PS_REDIRECT_CHILD_BUTTON)));
        EXPECT_EQ(text(), Coded(TextEncode(1225)));
    });
    OwnParty({ 11 });
    Send(PsMsgCode{ PS_MSG_REDIRECT });
    In([&] {
        FrameBroadcast(UI_MSG_PARTY_FLAG_CHANGED, nullptr, nullptr);
        EXPECT_TRUE(FrameIsShown(FrameGetChild(dialog, PS_REDIRECT_CHILD_BUTTON)));
        EXPECT_EQ(text(), Coded(TextEncode(1224)));
        // Both flags must be set before the clicks. Otherwise a missing second request could
        // simply mean that clicking was not allowed.
        ASSERT_EQ(PartyCliGetPartyFlags() & (PARTY_FLAG_ACTIONS | PARTY_FLAG_REDIRECT_OFFERED), PARTY_FLAG_ACTIONS | PARTY_FLAG_REDIRECT_OFFERED);
        FrameNotifyParent(FrameGetChild(dialog, PS_REDIRECT_CHILD_BUTTON), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        FrameNotifyParent(FrameGetChild(dialog, PS_REDIRECT_CHILD_BUTTON), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
    });
    const auto sent = Requests(1);
    EXPECT_EQ(sent, (std::vector<std::vector<uint32_t>>{ { PC_MSG_REDIRECT } }));
    // Asks again without passing over anything, so the first request is counted too. One in total
    // means the second click added none.
    EXPECT_EQ(Requests(0).size(), 1u);
    In([&] { FrameDestroy(dialog); });
}

namespace {

// Returns the left edges of the visible rosters in child order and appends their widths to the
// caller's vector. That vector is not cleared here, so reusing it for a second layout needs a
// clear first.
std::vector<float> RosterXs (FrameId panel, std::vector<float> * widths) {
    std::vector<float> xs;
    for (FrameId c = FrameGetRelative(panel, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(panel, FRAME_REL_NEXT_CHILD, c)) {
        // The panel's other children have ids below the roster base, and rosters that don't fit
        // the width are hidden. Neither may count as a column.
        if (FrameGetChildId(c) < PS_HUD_ROSTER_BASE || !FrameIsShown(c))
            continue;
        MathVec2 pos{}, size{}, parent{};
        uint32_t align = 0;
        FrameGetRects(c, &pos, &size, &parent, &align);
        xs.push_back(pos.x);
        widths->push_back(size.x);
    }
    return xs;
}

} // namespace

TEST_F(PartySearchWindow, TheObservedPartiesShowAsManyRostersAsColumnsAndFreezeUnderThePointer) {
    uint32_t tokens[5] = { 101, 102, 103, 104, 105 };
    In([&] {
        MissionContext * m = MissionCliContext();
        m->mapKind = MISSION_MAP_GAME;
        for (uint32_t i = 0; i < 5; ++i)
            ASSERT_TRUE(TeamTableAdd(&m->teams, 20 + i, tokens[i], 0, 1, 0, L"Team"));
        const FrameId hud = FrameCreate(UiGetRootFrame(), 0, WINDOW + 2, PtObservedPartiesHudProc, nullptr, L"ObservedPartiesHud");
        // The panel is looked up only after this broadcast, and the next check requires that it
        // exists by then.
        FrameBroadcast(UI_MSG_PARTY_FLAG_100_SET, nullptr, nullptr);
        const FrameId panel = FrameGetChild(hud, PS_HUD_CHILD_PANEL);
        ASSERT_NE(panel, 0u);
        // The message carries a count and the address of the token array, so the array has to live
        // through the broadcast. teams(2) passes the same array and means its first two tokens.
        const auto teams = [&] (unsigned count) {
            uintptr_t msg[2] = { count, (uintptr_t)tokens };
            FrameBroadcast(UI_MSG_OBSERVED_TEAMS, msg, nullptr);
        };
        // The panel laid out at a width: the rosters' places and widths.
        const auto layout = [&] (float width, std::vector<float> * widths) {
            FrameMsgLayout l = { width, 100, { 0, 0, width, 100 }, { 0, 0, width, 100 } };
            IFrameLookup(panel)->msg.Send(FRAME_MSG_LAYOUT, &l, nullptr);
            widths->clear();
            return RosterXs(panel, widths);
        };
        const auto measuredWidth = [&] {
            // Asks for the width the panel wants when there is plenty of room. That depends on the
            // number of teams it holds and not on the width it was last laid out at, so it tells
            // whether the list has changed.
            MathVec2 size{};
            FrameMeasure(&size, panel, { 10000, 1000 });
            return size.x;
        };
        teams(5);
        EXPECT_TRUE(FrameIsShown(panel));
        // 660 wide: three columns of 220; wider than 880: all five.
        std::vector<float> widths;
        EXPECT_EQ(layout(660, &widths).size(), 3u);
        EXPECT_EQ(layout(1100, &widths).size(), 5u);
        const float five = measuredWidth();
        // The pointer inside the panel: the list holds; outside it follows.
        FrameMsgMouseFrame over = { panel, 0 };
        IFrameLookup(panel)->msg.Send(FRAME_MSG_MOUSE_FRAME, &over, nullptr);
        // The shorter list arrives while the pointer is inside. Measured width and roster count
        // both have to stay at five teams, or the rosters would shift under the pointer.
        teams(2);
        EXPECT_EQ(measuredWidth(), five);
        EXPECT_EQ(layout(1100, &widths).size(), 5u);
        FrameMsgMouseFrame away = { 0, panel };
        IFrameLookup(panel)->msg.Send(FRAME_MSG_MOUSE_FRAME, &away, nullptr);
        // The list is sent once more after the pointer has left, so the test doesn't depend on
        // whether leaving alone applies the one that was held back.
        teams(2);
        // Each team wants 280, more than the 220 of a tight layout. Going from five teams to two
        // takes off 3 * 280 = 840.
        EXPECT_EQ(measuredWidth(), five - 3 * 280);
        EXPECT_EQ(layout(1100, &widths).size(), 2u);
        // An empty list hides the panel.
        teams(0);
        EXPECT_FALSE(FrameIsShown(panel));
        FrameDestroy(hud);
        m->mapKind = 0;
    });
}

TEST_F(PartySearchWindow, TheObservedPartiesSitInTheHudsNearestCornerInColumnsFourApart) {
    uint32_t tokens[5] = { 101, 102, 103, 104, 105 };
    In([&] {
        MissionContext * m = MissionCliContext();
        m->mapKind = MISSION_MAP_GAME;
        for (uint32_t i = 0; i < 5; ++i)
            ASSERT_TRUE(TeamTableAdd(&m->teams, 20 + i, tokens[i], 0, 1, 0, L"Team"));
        MathVec2 root{};
        FrameGetRootSize(&root);
        // The HUD must have room to stand in different corners. A screen barely larger than the
        // HUD would make left and right, or upper and lower, nearly the same place.
        ASSERT_GT(root.x, 700.0f);
        ASSERT_GT(root.y, 300.0f);
        const FrameId hud = FrameCreate(UiGetRootFrame(), 0, WINDOW + 2, PtObservedPartiesHudProc, nullptr, L"ObservedPartiesHud");
        FrameBroadcast(UI_MSG_PARTY_FLAG_100_SET, nullptr, nullptr);
        const FrameId panel = FrameGetChild(hud, PS_HUD_CHILD_PANEL);
        ASSERT_NE(panel, 0u);
        // The panel's background takes margins: the HUD leaves the rosters
        // 660 across.
        MathRect margins{};
        FrameGetMargins(panel, &margins);
        const float across = margins.x0 + margins.x1;
        const float hudWidth = 660 + across;
        FrameSetPos(hud, { 0, 0 });
        FrameSetSize(hud, { hudWidth, 200 });
        uintptr_t msg[2] = { 5, (uintptr_t)tokens };
        FrameBroadcast(UI_MSG_OBSERVED_TEAMS, msg, nullptr);
        const auto place = [] (FrameId f) {
            MathVec2 pos{}, size{};
            FrameGetRects(f, &pos, &size, nullptr, nullptr);
            return std::pair{ pos, size };
        };
        IFrameLayoutPass();
        IFrameLayoutPass();
        // 660 wide: three rosters of 220, 4 apart, along the panel's top.
        const MathVec2 panelSize = place(panel).second;
        EXPECT_EQ(panelSize.x, hudWidth);
        std::vector<float> widths;
        // Each roster starts 220 + 4 = 224 after the one before it, which gives 0, 224 and 448.
        EXPECT_EQ(RosterXs(panel, &widths), (std::vector<float>{ 0, 224, 448 }));
        EXPECT_EQ(widths, (std::vector<float>{ 220, 220, 220 }));
        // The HUD's nearest screen corner takes the panel, which is
        // narrower than the HUD once two teams are left.
        msg[0] = 2;
        FrameBroadcast(UI_MSG_OBSERVED_TEAMS, msg, nullptr);
        struct Case {
            const char * what;
            MathVec2 pos;
            bool left;
            bool lower;
        };
        // Positions count from the lower left, so an upper HUD is at the screen height less its
        // own 200.
        const Case cases[] = {
            { "lower left", { 0, 0 }, true, true },
            { "upper left", { 0, root.y - 200 }, true, false },
            { "upper right", { root.x - hudWidth, root.y - 200 }, false, false },
            { "lower right", { root.x - hudWidth, 0 }, false, true },
        };
        for (const Case & c : cases) {
            SCOPED_TRACE(c.what);
            FrameSetPos(hud, c.pos);
            IFrameLayoutPass();
            IFrameLayoutPass();
            const auto [pos, size] = place(panel);
            EXPECT_EQ(size.x, 560 + across);
            EXPECT_TRUE(size.y > 0 && size.y < 200);
            // With two teams the panel is 560 plus margins in a HUD of 660 plus margins, so at the
            // right it starts at 100. Position and size are relative to the HUD, which is why the
            // screen size doesn't appear here.
            EXPECT_EQ(pos.x, c.left ? 0.0f : hudWidth - size.x);
            EXPECT_EQ(pos.y, c.lower ? 0.0f : 200.0f - size.y);
        }
        FrameDestroy(hud);
        m->mapKind = 0;
    });
}

// A class flag decides the group and the party number decides whether the roster listens at all.
// The headers follow the number of agents, and a change is reported once to whoever asks for it.
TEST_F(PartySearchWindow, TheMinionRosterGroupsTeamAgentsByClass) {
    In([] {
        ASSERT_TRUE(CharCliAgentSetClassFlags(60, PS_MINION_CLASS_LISTED));
        ASSERT_TRUE(CharCliAgentSetClassFlags(61, PS_MINION_CLASS_SECOND));
        ASSERT_TRUE(CharCliAgentSetClassFlags(62, 0)); // neither flag: never listed
        // Agent 63 has no class record: not listed.
        uint32_t party = 0;
        // The roster gets its party number by address when it is created, here 0. The first word
        // of each agent message is compared with it, so the message for party 3 below leaves agent
        // 64 out although its class would be listed.
        const FrameId roster = FrameCreate(UiGetRootFrame(), 0, WINDOW + 3, PtMinionRosterProc, &party, nullptr);
        const auto items = [&] (int32_t list) { return Items(FrameGetChild(roster, list)); };
        const auto headerShown = [&] (int32_t header) { return FrameIsShown(FrameGetChild(roster, header)); };
        EXPECT_FALSE(headerShown(PS_MINION_CHILD_HEADER1));
        EXPECT_FALSE(headerShown(PS_MINION_CHILD_HEADER2));
        for (uint32_t agent : { 60u, 61u, 62u, 63u }) {
            // The added message carries the address of the agent number, while the removed message
            // further down carries the number itself. Mixing up the two would pass an address as
            // an agent.
            uintptr_t msg[2] = { 0, (uintptr_t)&agent };
            FrameBroadcast(UI_MSG_PARTY_TEAM_AGENT_ADDED, msg, nullptr);
        }
        uint32_t other = 64;
        ASSERT_TRUE(CharCliAgentSetClassFlags(other, PS_MINION_CLASS_LISTED));
        uintptr_t elsewhere[2] = { 3, (uintptr_t)&other };
        FrameBroadcast(UI_MSG_PARTY_TEAM_AGENT_ADDED, elsewhere, nullptr);
        EXPECT_EQ(items(PS_MINION_CHILD_LIST1), std::vector<uint32_t>{ 60 });
        EXPECT_EQ(items(PS_MINION_CHILD_LIST2), std::vector<uint32_t>{ 61 });
        EXPECT_TRUE(headerShown(PS_MINION_CHILD_HEADER1));
        EXPECT_TRUE(headerShown(PS_MINION_CHILD_HEADER2));
        EXPECT_EQ(PsAsk(roster, PS_MINION_MSG_TAKE_CHANGED, nullptr), 1u);
        // Asking takes the change: the first answer is 1 and resets it, so a second question
        // without anything new gets 0.
        EXPECT_EQ(PsAsk(roster, PS_MINION_MSG_TAKE_CHANGED, nullptr), 0u);
        // Closing a group hides its list and counts as a change.
        FrameNotifyParent(FrameGetChild(roster, PS_MINION_CHILD_HEADER2), UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED, 0, nullptr);
        EXPECT_FALSE(FrameIsShown(FrameGetChild(roster, PS_MINION_CHILD_LIST2)));
        EXPECT_EQ(PsAsk(roster, PS_MINION_MSG_TAKE_CHANGED, nullptr), 1u);
        // Removing the last agent of a group hides its header.
        uintptr_t gone[2] = { 0, 60 };
        FrameBroadcast(UI_MSG_PARTY_TEAM_AGENT_REMOVED, gone, nullptr);
        EXPECT_TRUE(items(PS_MINION_CHILD_LIST1).empty());
        EXPECT_FALSE(headerShown(PS_MINION_CHILD_HEADER1));
        // The second group was closed above but still has agent 61. Closing hides only the list;
        // the header must stay so that the group can be opened again.
        EXPECT_TRUE(headerShown(PS_MINION_CHILD_HEADER2));
        FrameDestroy(roster);
    });
}

TEST_F(PartySearchWindow, TheMinionRosterStacksItsShownGroupsFromTheTop) {
    In([] {
        ASSERT_TRUE(CharCliAgentSetClassFlags(60, PS_MINION_CLASS_LISTED));
        ASSERT_TRUE(CharCliAgentSetClassFlags(61, PS_MINION_CLASS_SECOND));
        ASSERT_TRUE(CharCliAgentSetClassFlags(62, PS_MINION_CLASS_SECOND));
        uint32_t party = 0;
        const FrameId roster = FrameCreate(UiGetRootFrame(), 0, WINDOW + 3, PtMinionRosterProc, &party, nullptr);
        FrameSetPos(roster, { 10, 20 });
        FrameSetSize(roster, { 300, 400 });
        for (uint32_t agent : { 60u, 61u, 62u }) {
            uintptr_t msg[2] = { 0, (uintptr_t)&agent };
            FrameBroadcast(UI_MSG_PARTY_TEAM_AGENT_ADDED, msg, nullptr);
        }
        // Each shown frame's slot follows the one above it; its lower edge
        // sits 5 above the slot's.
        const auto check = [&] (std::vector<int32_t> shown) {
            IFrameLayoutPass();
            IFrameLayoutPass();
            float top = 400;
            for (int32_t id : shown) {
                const FrameId f = FrameGetChild(roster, id);
                ASSERT_TRUE(FrameIsShown(f)) << id;
                MathVec2 pos{}, size{};
                FrameGetRects(f, &pos, &size, nullptr, nullptr);
                // A header's name is a string id, which measures empty here.
                if (id == PS_MINION_CHILD_LIST1 || id == PS_MINION_CHILD_LIST2) {
                    EXPECT_GT(size.y, 0.0f) << id;
                }
                EXPECT_EQ(size.x, 300.0f) << id;
                // Heights count from the lower edge, so the slots go down from 400. A first frame
                // 20 high would take the slot from 380 to 400 and sit at 385, and the next slot
                // would start at 380.
                EXPECT_EQ(pos.y, top - size.y + 5) << id;
                top -= size.y;
            }
            MathVec2 measured{};
            FrameMeasure(&measured, roster, { 300, 400 });
            // The height the roster asks for has to be the sum of the visible frames, without the
            // 5 of the shift, so its owner can size it to fit exactly.
            EXPECT_EQ(measured.y, 400 - top);
        };
        {
            SCOPED_TRACE("both groups open");
            check({ PS_MINION_CHILD_HEADER1, PS_MINION_CHILD_LIST1, PS_MINION_CHILD_HEADER2, PS_MINION_CHILD_LIST2 });
        }
        {
            SCOPED_TRACE("the first group closed");
            // Closing the group takes its list out of the stack but leaves the header, so the
            // second group moves up by the height of the list.
            FrameNotifyParent(FrameGetChild(roster, PS_MINION_CHILD_HEADER1), UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED, 0, nullptr);
            check({ PS_MINION_CHILD_HEADER1, PS_MINION_CHILD_HEADER2, PS_MINION_CHILD_LIST2 });
        }
        {
            SCOPED_TRACE("the first group gone");
            uintptr_t gone[2] = { 0, 60 };
            // Agent 60 was the only one in the first group, so its header goes too and the second
            // group starts at the very top.
            FrameBroadcast(UI_MSG_PARTY_TEAM_AGENT_REMOVED, gone, nullptr);
            check({ PS_MINION_CHILD_HEADER2, PS_MINION_CHILD_LIST2 });
        }
        FrameDestroy(roster);
    });
}
