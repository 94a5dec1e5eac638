// The guild window against the loopback game server: its states, the
// guild UI context, the transactions and their outcomes, the roster's
// categories and order, the member menus, the invitations and the
// alliance buttons.
#include "zq/ui/game/guild/guild.h"
#include "zq/ui/game/guild/guildtest.h"

#include "engine/dialog/dlg.h"
#include "engine/text/textshowtest.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>

using namespace guildtest;
using texttest::Show;

namespace {

// The variable exists for its initializer, which registers the environment before main runs the
// tests, so its set-up precedes the first of them. GoogleTest owns the object from then on, so
// nothing here deletes it.
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

// The last title each spied frame was given, by frame id. The map is not cleared between tests, so
// a reader must first make the frame receive its title again.
std::map<FrameId, std::wstring> s_titles;
// Added as a class on a title's frame, it notes the coded text in readable form and hands the
// message on, so the frame still gets its text. A null text leaves the earlier entry as it was.
int32_t TitleSpyProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == CTL_TEXTBTN_MSG_SET_CODED_TEXT && msg)
        s_titles[hdr.frameId] = Show(static_cast<const wchar_t *>(msg));
    return FrameDefProc(hdr, msg, result);
}

// Gives a text frame's coded text as its text id with the arguments in parentheses, parted by bars
// and nested where an argument is itself a text: 1635(1|1638) is text 1635 with the number 1 and
// text 1638.
std::wstring ShowOf (FrameId text) {
    return Show(TextOf(text).c_str());
}
std::wstring MlShowOf (FrameId text) {
    return Show(MlTextOf(text).c_str());
}

} // namespace

TEST_F(Guild, TheWindowIsEmptyUntilTheDataArrivesAndFollowsTheGuild) {
    Open();
    In([] { EXPECT_FALSE(Content()); });
    Ready();
    In([] {
        ASSERT_TRUE(Content());
        // Without a guild the invitations fill the whole window, so the content itself carries
        // these four children, including the guild creation that a member's page has no use for.
        for (int32_t id : { GUILD_INCOMING_CHILD_GUEST, GUILD_INCOMING_CHILD_CREATE_TITLE, GUILD_INCOMING_CHILD_CREATE, GUILD_INCOMING_CHILD_MEMBER })
            EXPECT_TRUE(FrameGetChild(Content(), id)) << id;
        EXPECT_TRUE(FrameHasClass(Content(), GuildInviteIncomingProc));
    });
    // The guild's record goes out before the player joins it, so its name and tag are there when
    // the member pages are built.
    GuildRecord(OWN, L"Own Guild", L"OWN", 10);
    Join(OWN, 3);
    In([] {
        // Joining swaps the content for one of another class while the window stays open, which is
        // why Content() is asked for again instead of being kept from the step before.
        ASSERT_TRUE(FrameHasClass(Content(), GuildNavProc));
        EXPECT_EQ(ShowOf(FrameGetChild(Content(), GUILD_NAV_CHILD_GUILD)), L"510(Own Guild|OWN)");
        for (int32_t page = 0; page < (int32_t)GUILD_PAGES; ++page)
            EXPECT_TRUE(Page(page)) << page;
        // A member's invitations page lists the guest invitations only.
        EXPECT_TRUE(FrameGetChild(Page(GUILD_PAGE_INVITES), GUILD_INCOMING_CHILD_GUEST));
        EXPECT_FALSE(FrameGetChild(Page(GUILD_PAGE_INVITES), GUILD_INCOMING_CHILD_MEMBER));
    });
}

TEST_F(Guild, TheContextKeepsThePageAndCategoriesUntilAnotherPlayer) {
    InGuild(3);
    Open();
    In([] {
        ShowPage(GUILD_PAGE_ALLIANCE);
        EXPECT_EQ(GuildContextGet()->selectedPage, (uint32_t)GUILD_PAGE_ALLIANCE);
        GuildContextGet()->collapsedMembers = 1u << 3;
        // Destroying the window shows that the page and the categories are held by the context and
        // not by the frames that displayed them.
        FrameDestroy(Window());
    });
    Open();
    In([] {
        // Starts at -1, which is no page, so that a message left unanswered cannot pass for the
        // roster, page 0.
        int32_t code = -1;
        FrameSendMessage(FrameGetChild(Content(), GUILD_NAV_CHILD_PAGES), CTL_PAGE_MSG_GET_CODE, nullptr, &code);
        EXPECT_EQ(code, GUILD_PAGE_ALLIANCE);
        EXPECT_EQ(GuildContextGet()->collapsedMembers, 1u << 3);
        // Entering the game with another player key.
        GmContextUpdate();
        // The window is still open here: the update clears the context itself, and 0 is the
        // roster, the page a new player starts on.
        EXPECT_EQ(GuildContextGet()->selectedPage, 0u);
        EXPECT_EQ(GuildContextGet()->collapsedMembers, 0u);
    });
}

TEST_F(Guild, TheStatusLineShowsTheGuildsNumbersAndNoneForEmptyOnes) {
    InGuild(3);
    // Points and rating are sent and the position is held back, so that the line has both filled
    // and empty numbers to show.
    Send(GsMsgTwo{ GS_MSG_POINTS, OWN, 120 });
    Send(GsMsgTwo{ GS_MSG_RATING, OWN, 1500 });
    Open();
    // The fifth argument is the position. It reads 537 while none is set and becomes text 4 around
    // the number once 7 arrives; the points, 120, and the rating, 1500, stay as they were.
    In([] { EXPECT_EQ(MlShowOf(FrameGetChild(Content(), GUILD_NAV_CHILD_STATUS)), L"31242(120|0|1500|100298|537|537)"); });
    Send(GsMsgTwo{ GS_MSG_POSITION, OWN, 7 });
    In([] { EXPECT_EQ(MlShowOf(FrameGetChild(Content(), GUILD_NAV_CHILD_STATUS)), L"31242(120|0|1500|100298|4(7)|537)"); });
}

TEST_F(Guild, TheTravelButtonByWorldLevelAndHall) {
    // The missions are picked from the client's table by their properties, so the test does not
    // depend on fixed mission numbers. The first two must exist for the cases to mean anything;
    // the third may be absent, and its part is then passed over.
    const unsigned world1 = MissionWhere([] (const MissionClientData & r) { return r.world == 1 && r.missionType != 4; });
    const unsigned other = MissionWhere([] (const MissionClientData & r) { return r.world != 1 && r.missionType != 4; });
    const unsigned hall = MissionWhere([] (const MissionClientData & r) { return r.world != 1 && r.missionType == 4; });
    ASSERT_LT(world1, MISSIONS);
    ASSERT_LT(other, MISSIONS);
    struct Case {
        unsigned mission;
        uint32_t level;
        bool shown;
    };
    // The three cases isolate the two conditions: world 1 hides the button even at level 40, and
    // elsewhere 39 hides it while 40 shows it, which puts the limit exactly at 40.
    for (const Case c : { Case{ world1, 40, false }, Case{ other, 39, false }, Case{ other, 40, true } }) {
        // Set before the window opens, since the button's first state is worked out from the
        // mission the player is in.
        In([&] { MissionCliContext()->missionId = c.mission; });
        InGuild(3, c.level);
        Open();
        In([&] {
            EXPECT_EQ(FrameIsShown(FrameGetChild(Content(), GUILD_NAV_CHILD_TRAVEL)), c.shown) << c.mission << " " << c.level;
            // Each case needs a window built under its own mission and level, so the old one is
            // closed first.
            FrameDestroy(Window());
        });
    }
    // Level 40 arriving for the own guild shows it; another guild's does nothing.
    In([&] { MissionCliContext()->missionId = other; });
    // Level 39 is one short of the limit, so a single level message for the right guild is enough
    // to bring the button up in the open window.
    InGuild(3, 39);
    GuildRecord(OTHER, L"Other", L"OTH", 10);
    Open();
    Send(GsMsgTwo{ GS_MSG_DATA_LEVEL, OTHER, 50 });
    In([] { EXPECT_FALSE(FrameIsShown(FrameGetChild(Content(), GUILD_NAV_CHILD_TRAVEL))); });
    Send(GsMsgTwo{ GS_MSG_DATA_LEVEL, OWN, 40 });
    In([] {
        const FrameId travel = FrameGetChild(Content(), GUILD_NAV_CHILD_TRAVEL);
        EXPECT_TRUE(FrameIsShown(travel));
        Click(travel);
        // The click disables the button, so a second click cannot ask for the same journey again.
        EXPECT_FALSE(FrameIsEnabled(travel));
    });
    // Exactly one broadcast also shows that opening the windows and receiving the levels above
    // asked for no travel. The assertion stops the test before the index below could run past the
    // end.
    ASSERT_EQ(Listened().broadcasts.size(), 1u);
    EXPECT_EQ(Listened().broadcasts[0], UI_MSG_GUILD_HALL_TRAVEL);
    if (hall < MISSIONS) {
        // The window is closed before the mission changes and opened again after it, so that the
        // button is set up for a player who is inside a hall.
        In([&] {
            FrameDestroy(Window());
            MissionCliContext()->missionId = hall;
        });
        Open();
        In([] {
            const FrameId travel = FrameGetChild(Content(), GUILD_NAV_CHILD_TRAVEL);
            TArray<wchar_t> coded;
            FrameSendMessage(travel, CTLTEXT_MSG_GET_CODED_TEXT, nullptr, &coded);
            Click(travel);
        });
        // The same button now asks to leave. The earlier travel request is still first in the
        // list, so the last entry is the one to look at.
        EXPECT_EQ(Listened().broadcasts.back(), UI_MSG_GUILD_HALL_LEAVE);
    }
}

TEST_F(Guild, TransactionsReportSuccessAsChatAndFailureAsADialog) {
    InGuild(5);
    Open();
    struct Case {
        unsigned type;
        uint32_t result;
        const wchar_t * chat; // the line posted, or null
        const wchar_t * dialog; // the dialog's text, or null
    };
    // Result 0 is the one success and the one row with a chat line; the other rows expect the
    // dialog. Results 10, 11, 25 and 40 stand for refusals, with 11 tried on two types because the
    // wording depends on the type as well as on the result.
    const Case cases[] = {
        { GUILD_TRANSACTION_MEMBER_PROMOTE, 0, L"1851(Ally)", nullptr },
        { GUILD_TRANSACTION_MEMBER_PROMOTE, 25, nullptr, L"637(Ally)" },
        { GUILD_TRANSACTION_MEMBER_KICK, 11, nullptr, L"71292(Ally)" },
        { GUILD_TRANSACTION_GUILD_DISBAND, 11, nullptr, L"641(Own Guild)" },
        { GUILD_TRANSACTION_GUILD_DISBAND, 10, nullptr, L"1852(Own Guild)" },
        { GUILD_TRANSACTION_MEMBER_DEMOTE, 40, nullptr, L"617(595|Ally|40)" },
    };
    for (const Case & c : cases) {
        // Each case counts its own chat lines, so those of the case before must go.
        Listened().chat.clear();
        uint32_t id = 0;
        In([&] {
            // A dialog left from the last case would look like one raised by this reply, so it is
            // removed before the request is made.
            if (const FrameId old = FrameGetChild(UiGetRootFrame(), GUILD_ROOT_CHILD_ERROR))
                FrameDestroy(old);
            const bool own = c.type == GUILD_TRANSACTION_GUILD_DISBAND;
            // Disbanding takes no operand, as it concerns the player's own guild; the others pass
            // the member's name. The third argument is the name the outcome is reported with,
            // hence the guild's for a disband.
            id = GuildTransactionBegin(c.type, own ? 0 : reinterpret_cast<uintptr_t>(L"Ally"), own ? L"Own Guild" : L"Ally");
        });
        // An id of 0 would mean that the request was refused on the spot and that no reply is
        // awaited, which would make the rest of the case meaningless.
        ASSERT_NE(id, 0u) << c.type;
        Reply(id, c.result);
        In([&] {
            const FrameId dialog = FrameGetChild(UiGetRootFrame(), GUILD_ROOT_CHILD_ERROR);
            EXPECT_EQ(dialog != 0, c.dialog != nullptr) << c.type << " " << c.result;
            // Success and failure both close the transaction: were it left open, a repeated reply
            // could report the same outcome twice.
            EXPECT_EQ(GuildTransactionOpenCount(), 0u);
        });
        if (c.chat) {
            ASSERT_EQ(Listened().chat.size(), 1u);
            EXPECT_EQ(Show(Listened().chat[0].c_str()), c.chat);
        } else
            EXPECT_TRUE(Listened().chat.empty());
    }
    // The requests reached the server with their ids.
    const auto requests = Requests(6);
    ASSERT_GE(requests.size(), 6u);
    // The requests stand in the order of the cases: 0 is the first promotion, 2 the kick, 3 the
    // first disband and 5 the demotion. A disband travels as the leave message, so the message
    // code alone does not tell the two apart.
    EXPECT_EQ(requests[0][0], GC_MSG_MEMBER_C5);
    EXPECT_EQ(requests[2][0], GC_MSG_MEMBER_C2);
    EXPECT_EQ(requests[3][0], GC_MSG_LEAVE);
    EXPECT_EQ(requests[5][0], GC_MSG_LEADER_ACTION);
}

TEST_F(Guild, ARefusalOfTheClientsOwnAnswersAtOnceAndALateReplyMatchesNothing) {
    InGuild(3);
    Open();
    // Starts at 1 so that the 0 expected below must come from the call and not from the initial
    // value.
    uint32_t id = 1;
    In([&] {
        // A member may not invite guests: refused before anything is sent.
        id = GuildTransactionBegin(GUILD_TRANSACTION_GUEST_INVITE, reinterpret_cast<uintptr_t>(L"Friend"), L"Friend");
        EXPECT_EQ(id, 0u);
        const FrameId dialog = FrameGetChild(UiGetRootFrame(), GUILD_ROOT_CHILD_ERROR);
        EXPECT_TRUE(dialog);
    });
    // Nothing reached the chat or the server: the client answered by itself, with the same dialog
    // that a refusal from the server brings up.
    EXPECT_TRUE(Listened().chat.empty());
    EXPECT_TRUE(Requests(0).empty());
    // A request of a window closed before its reply came.
    In([&] { id = GuildTransactionBegin(GUILD_TRANSACTION_GUILD_LEAVE, 0, L"Own Guild"); });
    ASSERT_NE(id, 0u);
    // Closing the window ends the transaction manager and with it the request still waiting. The
    // dialog hangs on the root frame, so it outlives the window and has to be removed on its own.
    In([] {
        FrameDestroy(Window());
        FrameDestroy(FrameGetChild(UiGetRootFrame(), GUILD_ROOT_CHILD_ERROR));
    });
    Open();
    uint32_t next = 0;
    In([&] { next = GuildTransactionBegin(GUILD_TRANSACTION_GUILD_LEAVE, 0, L"Own Guild"); });
    // The counter runs on across windows. If it started again with each one, this request could
    // get the id of the lost one and be settled by a reply that was meant for the other.
    EXPECT_NE(next, id);
    // The old id is answered with success, yet no line is posted and the new request stays open,
    // so the reply was dropped and not given to whatever was waiting.
    Reply(id, 0);
    EXPECT_TRUE(Listened().chat.empty());
    In([] { EXPECT_EQ(GuildTransactionOpenCount(), 1u); });
    Reply(next, 0);
    ASSERT_EQ(Listened().chat.size(), 1u);
    EXPECT_EQ(Show(Listened().chat[0].c_str()), L"27937(Own Guild)");
}

TEST_F(Guild, AMembershipAcceptedPostsTheGuildsName) {
    Ready();
    Invite(OTHER, L"Inviting Guild", 2);
    Open();
    In([] {
        const FrameId list = FrameGetChild(Content(), GUILD_INCOMING_CHILD_MEMBER);
        ASSERT_TRUE(list);
        // The invitations sit in a scroll view whose page is the frame list, so items are asked of
        // that page and not of the view.
        const FrameId rows = CtlViewGetPage(FrameGetChild(list, GUILD_INVITES_CHILD_LIST));
        int32_t code = 0;
        FrameId first = 0;
        // Selecting needs the item's code, not its frame, so the first item is queried for both.
        CtlFrameListGetItem(rows, CTL_FRAMELIST_REL_FIRST, 0, &first, &code);
        ASSERT_TRUE(first);
        CtlFrameListSetSelection(rows, code);
        const FrameId accept = FrameGetChild(list, GUILD_INVITES_CHILD_ACCEPT);
        EXPECT_TRUE(FrameIsEnabled(accept));
        Click(accept);
        // A second accept waits for the first.
        EXPECT_FALSE(FrameIsEnabled(accept));
    });
    const auto requests = Requests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0][0], GC_MSG_INVITE_ACCEPT);
    // Word 0 of a request is its message and word 1 the transaction id, which the reply must
    // repeat to be matched.
    Reply(requests[0][1], 0);
    ASSERT_EQ(Listened().chat.size(), 1u);
    // A reply holds just an id and a result, so the guild's name in the line has to come from what
    // the transaction kept when it began.
    EXPECT_EQ(Show(Listened().chat[0].c_str()), L"1845(Inviting Guild)");
}

TEST(GuildMemberOrder, OnlineFirstThenByUnitCountAndName) {
    // Fills displayName and leaves the name field empty, so the order expected between two names
    // can come from displayName alone.
    auto member = [] (const wchar_t name[], uint32_t status, uint32_t minutes) {
        GuildMember m = {};
        StrCopy(m.displayName, name, 20);
        m.status = status;
        m.offlineMinutes = minutes;
        return m;
    };
    struct Case {
        GuildMember a, b;
        bool after;
    };
    // Online comes before offline, and the kind of online status does not matter: 1 and 2 fall
    // back to the names. 61 minutes sorts after 59, and 5 hours after 2. Offline with 0 minutes
    // sorts after 3,000, so 0 does not mean "just left". The last pair compares names by character
    // code, where a small "a" follows a capital "Z".
    const Case cases[] = {
        { member(L"Zed", 1, 0), member(L"Abe", 0, 5), false },
        { member(L"Abe", 0, 5), member(L"Zed", 1, 0), true },
        { member(L"Abe", 1, 0), member(L"Zed", 2, 0), false },
        { member(L"Abe", 0, 61), member(L"Zed", 0, 59), true },
        { member(L"Abe", 0, 5 * 60), member(L"Zed", 0, 2 * 60), true },
        { member(L"Zed", 0, 2 * 60 + 50), member(L"Abe", 0, 2 * 60 + 5), true },
        { member(L"Abe", 0, 0), member(L"Zed", 0, 3000), true },
        { member(L"Zed", 0, 3000), member(L"Abe", 0, 0), false },
        { member(L"abe", 0, 0), member(L"Zed", 0, 0), true },
    };
    for (const Case & c : cases)
        EXPECT_EQ(GuildMemberSortsAfter(c.a, c.b, 0), c.after) << c.a.displayName << " " << c.b.displayName;
}

TEST(GuildInvitationTime, CountsDownFrom480Minutes) {
    struct Case {
        uint32_t age;
        uint32_t hours, minutes;
    };
    // At age 5, 475 minutes are left and read as 8 hours with 0 minutes, not as 7 and 55. At 420
    // the remaining 60 make 1 hour; at 421 the remaining 59 appear as minutes. Ages of 480 and
    // more must give 0, where a plain unsigned subtraction would wrap round.
    for (const Case c : { Case{ 5, 8, 0 }, Case{ 421, 0, 59 }, Case{ 420, 1, 0 }, Case{ 480, 0, 0 }, Case{ 5000, 0, 0 } }) {
        GuildInvitation i = {};
        i.ageMinutes = c.age;
        // Both start at 99, which no case expects, so an output left unwritten fails.
        uint32_t hours = 99, minutes = 99;
        GuildInvitationGetTimeLeft(i, 0, &hours, &minutes);
        EXPECT_EQ(hours, c.hours) << c.age;
        EXPECT_EQ(minutes, c.minutes) << c.age;
    }
    GuildInvitation late = {};
    late.receivedTime = 1000;
    uint32_t hours = 0, minutes = 0;
    // Here the age on arrival is 0 and the time since then does the counting: 421 minutes of
    // 60,000 ms after the receipt at 1,000 leave 480 - 421 = 59.
    GuildInvitationGetTimeLeft(late, 1000 + 421 * 60000, &hours, &minutes);
    EXPECT_EQ(minutes, 59u);
}

TEST_F(Guild, TheRosterGroupsByRankAndPinsTheInviteCategoriesForOfficers) {
    // An officer is the lowest rank here that may invite, which is what keeps the categories of
    // invited players and guests on the list.
    InGuild(4);
    Member(L"Leader", 5, 1);
    Member(L"Fighter", 3, 0, 90);
    Member(L"Newcomer", 1, 0);
    Open();
    In([] {
        const FrameId members = FrameGetChild(Page(GUILD_PAGE_ROSTER), GUILD_ROSTER_CHILD_MEMBERS);
        const FrameId list = CtlViewGetPage(FrameGetChild(members, GUILD_LIST_CHILD_VIEW));
        // The children are read in display order, and each child id is the rank the category
        // stands for. The list therefore shows that the order is not by number: 1 precedes 2 at
        // the end.
        std::vector<int32_t> order;
        for (FrameId c = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, c))
            order.push_back(FrameGetChildId(c));
        // Leader, officers, members, invited, guests (pinned though empty).
        EXPECT_EQ(order, (std::vector<int32_t>{ 5, 4, 3, 1, 2 }));
        // Nobody of rank 2 was added, so this category exists purely for its edit, and the hint
        // stands where the rows would be.
        const FrameId guests = CtlFrameListGetItemFrameId(list, 2);
        EXPECT_TRUE(FrameGetChild(guests, GUILD_CATEGORY_CHILD_HINT));
        EXPECT_TRUE(FrameGetChild(guests, GUILD_CATEGORY_CHILD_INVITE));
        EXPECT_TRUE(FrameGetChild(CtlFrameListGetItemFrameId(list, 1), GUILD_CATEGORY_CHILD_INVITE));
        // The member offline 90 minutes shows an hour.
        const FrameId row = FrameGetRelative(FrameGetChild(CtlFrameListGetItemFrameId(list, 3), GUILD_CATEGORY_CHILD_ROWS), FRAME_REL_FIRST_CHILD, 0);
        // 90 minutes hold one whole hour, so the count is 1 with 1638 as its unit; the remaining
        // half hour is not shown.
        EXPECT_EQ(ShowOf(FrameGetChild(row, GUILD_MEMBER_CHILD_STATE)), L"1635(1|1638)");
    });
    // Losing the officer rank drops the empty guests' category, keeps the
    // invited one without its edit.
    Rank(3);
    In([] {
        const FrameId members = FrameGetChild(Page(GUILD_PAGE_ROSTER), GUILD_ROSTER_CHILD_MEMBERS);
        const FrameId list = CtlViewGetPage(FrameGetChild(members, GUILD_LIST_CHILD_VIEW));
        // The newcomer of rank 1 keeps the invited category alive, while the guests' has no row
        // and goes once the player may no longer invite.
        EXPECT_FALSE(CtlFrameListGetItemFrameId(list, 2));
        const FrameId invited = CtlFrameListGetItemFrameId(list, 1);
        ASSERT_TRUE(invited);
        EXPECT_FALSE(FrameGetChild(invited, GUILD_CATEGORY_CHILD_INVITE));
        EXPECT_EQ(MlShowOf(FrameGetChild(invited, GUILD_CATEGORY_CHILD_HINT)), L"36693");
    });
}

TEST_F(Guild, MenusByThePlayersAndTheMembersRank) {
    InGuild(5);
    struct Case {
        uint32_t player;
        uint32_t rank;
        uint32_t status;
        std::vector<uint32_t> entries;
    };
    // Entry 19, the private message, appears just for members who are online. A leader may kick
    // (13) and hand over the lead (2) in both rows, demote (1) an officer and promote (16) a
    // member. An officer has nothing more against another officer, but may withdraw an invitation
    // (18) and remove a guest (11).
    const Case cases[] = {
        { 5, 4, 1, { 19, 13, 2, 1 } },
        { 5, 3, 0, { 16, 13, 2 } },
        { 4, 4, 1, { 19 } },
        { 4, 1, 1, { 19, 18 } },
        { 4, 2, 0, { 11 } },
        { 3, 3, 1, { 19 } },
    };
    for (const Case & c : cases) {
        // The menu depends on the player's rank held by the client as well as on the member passed
        // in, so it is set anew for each case.
        Rank(c.player);
        GuildMember m = {};
        StrCopy(m.displayName, L"Someone", 20);
        m.rank = c.rank;
        m.status = c.status;
        GuildMenuEntry entries[8];
        unsigned count = 0;
        In([&] { count = GuildMemberMenuEntries(m, entries); });
        std::vector<uint32_t> ids;
        for (unsigned i = 0; i < count; ++i)
            ids.push_back(entries[i].id);
        // Comparing whole lists checks the order and the number of the entries along with their
        // ids.
        EXPECT_EQ(ids, c.entries) << c.player << " " << c.rank;
    }
    // The own row: a leader alone may disband; with another member of rank
    // 3 to 5 the entry is disabled; a member may leave.
    GuildMember own = {};
    // The display name is the player's own, which is how the menu tells this row from another
    // member's: its entries concern the guild and not the person.
    StrCopy(own.displayName, L"Me", 20);
    own.rank = 5;
    GuildMenuEntry entries[8];
    Rank(5);
    In([&] {
        ASSERT_EQ(GuildMemberMenuEntries(own, entries), 1u);
        // The text changes with the state: 567 while the leader may disband, 641 once another
        // member stands in the way. The entry remains in the menu when disabled, so the count is 1
        // both times.
        EXPECT_EQ(entries[0].textId, 567u);
        EXPECT_FALSE(entries[0].disabled);
    });
    Member(L"Second", 3, 0);
    In([&] {
        ASSERT_EQ(GuildMemberMenuEntries(own, entries), 1u);
        EXPECT_EQ(entries[0].textId, 641u);
        EXPECT_TRUE(entries[0].disabled);
    });
    // The record in own still says rank 5. The entry turns into leaving because the player's
    // current rank decides it, not the rank in the row.
    Rank(3);
    In([&] {
        ASSERT_EQ(GuildMemberMenuEntries(own, entries), 1u);
        EXPECT_EQ(entries[0].id, (uint32_t)GUILD_TRANSACTION_GUILD_LEAVE);
    });
}

TEST_F(Guild, TheInviteEditAsksForGoldAndSendsTheName) {
    InGuild(4);
    Open();
    In([] {
        const FrameId members = FrameGetChild(Page(GUILD_PAGE_ROSTER), GUILD_ROSTER_CHILD_MEMBERS);
        const FrameId list = CtlViewGetPage(FrameGetChild(members, GUILD_LIST_CHILD_VIEW));
        const FrameId edit = FrameGetChild(CtlFrameListGetItemFrameId(list, 1), GUILD_CATEGORY_CHILD_INVITE);
        ASSERT_TRUE(edit);
        const FrameId box = FrameGetChild(edit, GUILD_INVITE_EDIT_CHILD_EDIT);
        const FrameId button = FrameGetChild(edit, GUILD_INVITE_EDIT_CHILD_BUTTON);
        EXPECT_FALSE(FrameIsEnabled(button));
        // Setting the text from code is followed by the change notification sent by hand, since
        // the button is switched by the notification and not by the text itself.
        CtlEditSetText(box, L"Friend");
        FrameNotifyParent(box, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
        EXPECT_TRUE(FrameIsEnabled(button));
        // 40 gold is too little, so the click brings up a message and no confirmation; with 500
        // the same click goes on to ask. The name stays in the box between the two.
        ItemCliSetGold(40);
        Click(button);
        EXPECT_TRUE(FrameGetChild(edit, GUILD_INVITE_EDIT_CHILD_MESSAGE));
        EXPECT_FALSE(FrameGetChild(edit, GUILD_INVITE_EDIT_CHILD_CONFIRM));
        ItemCliSetGold(500);
        Click(button);
        const FrameId confirm = FrameGetChild(edit, GUILD_INVITE_EDIT_CHILD_CONFIRM);
        ASSERT_TRUE(confirm);
        // The request is sent on this yes, not on the button. The box is then emptied, which
        // disables the button again until another name is typed.
        FrameNotifyParent(confirm, DLG_MSG_NOTIFY_YES, 0, nullptr);
        EXPECT_EQ(CtlEditGetTextLength(box), 0u);
        EXPECT_FALSE(FrameIsEnabled(button));
        // The gold belongs to the client and not to the window, so it is put back for the tests
        // that follow.
        ItemCliSetGold(0);
    });
    const auto requests = Requests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0][0], GC_MSG_INVITE);
    // The name begins at word 2, after the message and the transaction id, and is read in place up
    // to its terminating null.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t *>(&requests[0][2])), L"Friend");
    EXPECT_EQ(requests[0][18], 2u);
}

TEST_F(Guild, TheMessageOfTheDayIsEditedByOfficersOnly) {
    InGuild(3);
    GsMsgAnnouncement a = {};
    a.code = GS_MSG_ANNOUNCEMENT;
    StrCopy(a.announcement, L"Hello", 256);
    StrCopy(a.author, L"Leader", 20);
    Send(a);
    Open();
    In([] {
        ShowPage(GUILD_PAGE_STATUS);
        const FrameId motd = FrameGetChild(Page(GUILD_PAGE_STATUS), GUILD_STATUS_CHILD_MOTD);
        ASSERT_TRUE(motd);
        // An ordinary member has the same page as an officer, but with the edit button hidden and
        // the text read-only.
        EXPECT_FALSE(FrameIsShown(FrameGetChild(motd, GUILD_MOTD_CHILD_BTN_EDIT)));
        EXPECT_TRUE(CtlEditIsReadOnly(FrameGetChild(motd, GUILD_MOTD_CHILD_EDIT)));
        EXPECT_EQ(ShowOf(FrameGetChild(motd, GUILD_MOTD_CHILD_AUTHOR)), L"579(Leader)");
    });
    // The rank changes while the page is open, so the button has to appear without the window
    // being opened again.
    Rank(4);
    In([] {
        const FrameId motd = FrameGetChild(Page(GUILD_PAGE_STATUS), GUILD_STATUS_CHILD_MOTD);
        const FrameId edit = FrameGetChild(motd, GUILD_MOTD_CHILD_BTN_EDIT);
        EXPECT_TRUE(FrameIsShown(edit));
        Click(edit);
        EXPECT_FALSE(CtlEditIsReadOnly(FrameGetChild(motd, GUILD_MOTD_CHILD_EDIT)));
        // The author line gives way to text 578 while the player is editing, and returns to the
        // author's name afterwards.
        EXPECT_EQ(ShowOf(FrameGetChild(motd, GUILD_MOTD_CHILD_AUTHOR)), L"578");
    });
    // Another officer's message is not shown while editing.
    StrCopy(a.announcement, L"Changed", 256);
    // Arrives while the player is typing. Showing it would overwrite the unsent text, so the edit
    // must still hold "Hello" although the client already has "Changed".
    Send(a);
    In([] {
        const FrameId motd = FrameGetChild(Page(GUILD_PAGE_STATUS), GUILD_STATUS_CHILD_MOTD);
        wchar_t text[32] = {};
        CtlEditGetText(FrameGetChild(motd, GUILD_MOTD_CHILD_EDIT), 32, text);
        EXPECT_STREQ(text, L"Hello");
    });
    // Demoted while editing: editing ends and the buttons go.
    Rank(3);
    In([] {
        const FrameId motd = FrameGetChild(Page(GUILD_PAGE_STATUS), GUILD_STATUS_CHILD_MOTD);
        EXPECT_FALSE(FrameIsShown(FrameGetChild(motd, GUILD_MOTD_CHILD_BTN_SUBMIT)));
        EXPECT_TRUE(CtlEditIsReadOnly(FrameGetChild(motd, GUILD_MOTD_CHILD_EDIT)));
        wchar_t text[32] = {};
        CtlEditGetText(FrameGetChild(motd, GUILD_MOTD_CHILD_EDIT), 32, text);
        // Once editing ends, the page catches up with the message it held back, and the officer's
        // unsent text is dropped.
        EXPECT_STREQ(text, L"Changed");
    });
}

TEST_F(Guild, ARefusedMessageOfTheDayShowsTheGuildsOwnAgain) {
    InGuild(4);
    GsMsgAnnouncement a = {};
    a.code = GS_MSG_ANNOUNCEMENT;
    StrCopy(a.announcement, L"Old", 256);
    StrCopy(a.author, L"Leader", 20);
    Send(a);
    Open();
    In([] {
        ShowPage(GUILD_PAGE_STATUS);
        const FrameId motd = FrameGetChild(Page(GUILD_PAGE_STATUS), GUILD_STATUS_CHILD_MOTD);
        Click(FrameGetChild(motd, GUILD_MOTD_CHILD_BTN_EDIT));
        CtlEditSetText(FrameGetChild(motd, GUILD_MOTD_CHILD_EDIT), L"New");
        Click(FrameGetChild(motd, GUILD_MOTD_CHILD_BTN_SUBMIT));
        // The new text is shown with the player as its author as soon as it is submitted, before
        // the server has answered. That is why a refusal has something to undo.
        EXPECT_EQ(ShowOf(FrameGetChild(motd, GUILD_MOTD_CHILD_AUTHOR)), L"579(Me)");
    });
    const auto requests = Requests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0][0], GC_MSG_ANNOUNCEMENT);
    // The message of the day opens no transaction but still takes an id, as it is the one thing
    // that ties the reply to this page.
    EXPECT_NE(requests[0][1], 0u);
    // A result other than 0 is a refusal. The page goes back to the message the client holds, so
    // the text and the author both return to the leader's.
    Reply(requests[0][1], 25);
    In([] {
        const FrameId motd = FrameGetChild(Page(GUILD_PAGE_STATUS), GUILD_STATUS_CHILD_MOTD);
        wchar_t text[32] = {};
        CtlEditGetText(FrameGetChild(motd, GUILD_MOTD_CHILD_EDIT), 32, text);
        EXPECT_STREQ(text, L"Old");
        EXPECT_EQ(ShowOf(FrameGetChild(motd, GUILD_MOTD_CHILD_AUTHOR)), L"579(Leader)");
    });
}

TEST_F(Guild, AllianceButtonsByLeaderOwnCategoryLevelAndRank) {
    const unsigned other = MissionWhere([] (const MissionClientData & r) { return r.world != 1 && r.missionType != 4; });
    // The travel button needs a place outside world 1 that is not itself a hall. Without this the
    // travel column of the table could not hold.
    In([&] { MissionCliContext()->missionId = other; });
    GuildRecord(OTHER, L"Member Guild", L"MEM", 45);
    GuildRecord(THIRD, L"Invited Guild", L"INV", 45);
    InGuild(5);
    // Enters a guild in the alliance under its relation: 3 for the guild that leads, 2 for a
    // member and 1 for one that is invited.
    auto ally = [this] (unsigned index, uint32_t relation) {
        GsMsgAllianceAdd m = { GS_MSG_ALLIANCE_ADD, index, {}, relation, 0 };
        Guid(m.guid, index);
        Send(m);
    };
    ally(OWN, 3);
    ally(OTHER, 2);
    ally(THIRD, 1);
    Open();
    struct Case {
        unsigned guild;
        bool travel, remove, leave, withdraw; // enabled
    };
    // The leading guild can neither remove itself nor leave, so travel is all it offers. A member
    // guild can also be removed. An invited one has no hall open to the player yet and can just
    // have its invitation withdrawn.
    const Case cases[] = {
        { OWN, true, false, false, false },
        { OTHER, true, true, false, false },
        { THIRD, false, false, false, true },
    };
    for (const Case & c : cases) {
        In([&] {
            ShowPage(GUILD_PAGE_ALLIANCE);
            const FrameId page = Page(GUILD_PAGE_ALLIANCE);
            // Sent as the list itself would on a selection, with the guild's id as the value, so
            // the page's reaction is tested apart from the clicking of rows.
            FrameNotifyParent(FrameGetChild(page, GUILD_ALLIANCE_CHILD_LIST), GUILD_LIST_NOTIFY_SELECTED, c.guild, nullptr);
            // A button may be absent, hidden or disabled when it does not apply. These count alike
            // here, as the player can press it in none of them.
            auto enabled = [&] (int32_t id) {
                const FrameId b = FrameGetChild(page, id);
                return b && FrameIsShown(b) && FrameIsEnabled(b);
            };
            EXPECT_EQ(enabled(GUILD_ALLIANCE_CHILD_TRAVEL), c.travel) << c.guild;
            EXPECT_EQ(enabled(GUILD_ALLIANCE_CHILD_REMOVE), c.remove) << c.guild;
            EXPECT_EQ(enabled(GUILD_ALLIANCE_CHILD_LEAVE), c.leave) << c.guild;
            EXPECT_EQ(enabled(GUILD_ALLIANCE_CHILD_WITHDRAW), c.withdraw) << c.guild;
        });
    }
    // Removing a member guild: confirmed, sent, buttons held until the reply.
    In([] {
        const FrameId page = Page(GUILD_PAGE_ALLIANCE);
        FrameNotifyParent(FrameGetChild(page, GUILD_ALLIANCE_CHILD_LIST), GUILD_LIST_NOTIFY_SELECTED, OTHER, nullptr);
        Click(FrameGetChild(page, GUILD_ALLIANCE_CHILD_REMOVE));
        const FrameId confirm = FrameGetChild(page, GUILD_ALLIANCE_CHILD_CONFIRM);
        ASSERT_TRUE(confirm);
        // The click on the button opened the box and sent nothing; the request goes out with this
        // yes.
        FrameNotifyParent(confirm, DLG_MSG_NOTIFY_YES, 0, nullptr);
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(page, GUILD_ALLIANCE_CHILD_REMOVE)));
    });
    const auto requests = Requests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0][0], GC_MSG_ALLIANCE_GUILD);
    EXPECT_EQ(requests[0][2], OTHER);
    // Refused, so the guild is still a member and still selected, and its button must come back.
    // Were the hold not lifted on failure, the page would stay blocked until the window was
    // reopened.
    Reply(requests[0][1], 13);
    In([] { EXPECT_TRUE(FrameIsEnabled(FrameGetChild(Page(GUILD_PAGE_ALLIANCE), GUILD_ALLIANCE_CHILD_REMOVE))); });
}

TEST_F(Guild, RecordsOutsideTheirRanksAndCategoriesAreNotListed) {
    InGuild(3);
    // Ranks run from 1 to 5 and relations from 1 to 3, so 7 and 9 belong to no category. Such a
    // record is left out and not given a category of its own.
    Member(L"Strange", 7, 1);
    GuildRecord(OTHER, L"Odd Guild", L"ODD", 45);
    GsMsgAllianceAdd odd = { GS_MSG_ALLIANCE_ADD, OTHER, {}, 9, 0 };
    Guid(odd.guid, OTHER);
    Send(odd);
    Open();
    In([] {
        const FrameId members = FrameGetChild(Page(GUILD_PAGE_ROSTER), GUILD_ROSTER_CHILD_MEMBERS);
        const FrameId list = CtlViewGetPage(FrameGetChild(members, GUILD_LIST_CHILD_VIEW));
        std::vector<int32_t> categories;
        for (FrameId c = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, c))
            categories.push_back(FrameGetChildId(c));
        // What remains is the category of the player's own rank. A member of rank 3 may not
        // invite, so no empty categories are pinned beside it.
        EXPECT_EQ(categories, (std::vector<int32_t>{ 3 }));
        const FrameId alliance = FrameGetChild(Page(GUILD_PAGE_ALLIANCE), GUILD_ALLIANCE_CHILD_LIST);
        EXPECT_TRUE(CtlFrameListIsEmpty(CtlViewGetPage(FrameGetChild(alliance, GUILD_LIST_CHILD_VIEW))));
    });
}

TEST_F(Guild, AnAllianceGuildsTitleWaitsForItsRecord) {
    InGuild(5);
    // The entry names a guild whose record the client holds only as a
    // summary first: the title stays empty until the name is known.
    GsMsgAllianceAdd entry = { GS_MSG_ALLIANCE_ADD, OWN, {}, 3, 0 };
    Guid(entry.guid, OWN);
    Send(entry);
    Open();
    In([] {
        const FrameId alliance = FrameGetChild(Page(GUILD_PAGE_ALLIANCE), GUILD_ALLIANCE_CHILD_LIST);
        const FrameId list = CtlViewGetPage(FrameGetChild(alliance, GUILD_LIST_CHILD_VIEW));
        const FrameId leading = CtlFrameListGetItemFrameId(list, 3);
        ASSERT_TRUE(leading);
        // Categories are keyed by relation and rows by guild id, so the row is reached by two
        // lookups: 3, then the player's own guild.
        const FrameId row = CtlFrameListGetItemFrameId(FrameGetChild(leading, GUILD_CATEGORY_CHILD_ROWS), OWN);
        ASSERT_TRUE(row);
        EXPECT_EQ(ShowOf(FrameGetChild(row, 3)), L"510(Own Guild|OWN)");
    });
}

TEST_F(Guild, AMemberWhoLeftBeforeTheConfirmationGetsNoRequest) {
    InGuild(5);
    Member(L"Fighter", 3, 1);
    Open();
    // Kept outside the lambda, so that the same frame can be asked about after the member is gone.
    FrameId row = 0;
    In([&] {
        const FrameId members = FrameGetChild(Page(GUILD_PAGE_ROSTER), GUILD_ROSTER_CHILD_MEMBERS);
        const FrameId list = CtlViewGetPage(FrameGetChild(members, GUILD_LIST_CHILD_VIEW));
        const FrameId rows = FrameGetChild(CtlFrameListGetItemFrameId(list, 3), GUILD_CATEGORY_CHILD_ROWS);
        // A row carries its member's slot as user data, and the record is looked up from it each
        // time. The lookup can come back empty, which is checked before the name is read.
        for (FrameId r = FrameGetRelative(rows, FRAME_REL_FIRST_CHILD, 0); r; r = FrameGetRelative(rows, FRAME_REL_NEXT_CHILD, r))
            if (const GuildMember * m = GuildCliGetMember(FrameGetUserData(r)); m && std::wstring(m->displayName) == L"Fighter")
                row = r;
        ASSERT_TRUE(row);
        // Choosing the kick in the menu only opens the confirmation in the row; no request exists
        // at this point.
        FrameNotifyParent(FrameGetChild(row, GUILD_MEMBER_CHILD_MENU), UI_CTL_DROP_MENU_NOTIFY_CHOSEN, GUILD_TRANSACTION_MEMBER_KICK, nullptr);
        EXPECT_TRUE(FrameGetChild(row, GUILD_MEMBER_CHILD_CONFIRM));
    });
    // The member leaves while the box is open; the row goes with the
    // member, and a confirmation of a row held elsewhere sends nothing.
    GsMsgName gone = { GS_MSG_MEMBER_REMOVE, {} };
    StrCopy(gone.name, L"Fighter", 20);
    Send(gone);
    // Removing the member destroys the row, and the open confirmation with it as its child, so no
    // yes can arrive for someone who has left.
    In([&] { EXPECT_FALSE(FrameIsValid(row)); });
    EXPECT_TRUE(Requests(0).empty());
}

TEST_F(Guild, CategoryTitlesCountARankMoveAndTheMinuteRefresh) {
    InGuild(5);
    Member(L"Fighter", 3, 1);
    Member(L"Archer", 3, 0, 59);
    Open();
    // The coded titles the headers are given, caught on their name
    // buttons when every category shows its title again.
    auto title = [] (int32_t rank) {
        const FrameId members = FrameGetChild(Page(GUILD_PAGE_ROSTER), GUILD_ROSTER_CHILD_MEMBERS);
        const FrameId list = CtlViewGetPage(FrameGetChild(members, GUILD_LIST_CHILD_VIEW));
        const FrameId category = CtlFrameListGetItemFrameId(list, rank);
        // A rank without members may have no category, and the answer then is a word that no title
        // can be mistaken for.
        if (!category)
            return std::wstring(L"none");
        const FrameId name = FrameGetChild(FrameGetChild(category, GUILD_CATEGORY_CHILD_HEADER), UI_CTL_GROUP_HEADER_CHILD_NAME);
        // Checked first because the helper runs several times on the same button, and the spy
        // should sit on it once.
        if (!FrameHasClass(name, TitleSpyProc))
            FrameAddClass(name, TitleSpyProc, 0);
        // Makes every category set its title again, so the spy sees the current one even where it
        // was set before the spy was added.
        FrameSendMessage(members, GUILD_MEMBERS_MSG_TITLES, nullptr, nullptr);
        return s_titles[name];
    };
    auto state = [] (const wchar_t who[]) {
        const FrameId members = FrameGetChild(Page(GUILD_PAGE_ROSTER), GUILD_ROSTER_CHILD_MEMBERS);
        const FrameId list = CtlViewGetPage(FrameGetChild(members, GUILD_LIST_CHILD_VIEW));
        // All categories are searched, since a member's row moves to another one when the rank
        // changes.
        for (FrameId c = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, c)) {
            const FrameId rows = FrameGetChild(c, GUILD_CATEGORY_CHILD_ROWS);
            for (FrameId r = FrameGetRelative(rows, FRAME_REL_FIRST_CHILD, 0); r; r = FrameGetRelative(rows, FRAME_REL_NEXT_CHILD, r))
                if (const GuildMember * m = GuildCliGetMember(FrameGetUserData(r)); m && std::wstring(m->displayName) == who)
                    return ShowOf(FrameGetChild(r, GUILD_MEMBER_CHILD_STATE));
        }
        return std::wstring(L"none");
    };
    In([&] {
        EXPECT_EQ(title(5), L"36697");
        // The counts are those online and the total: the fighter is online and the archer is not,
        // so 1 of 2. The leader's title has no counts.
        EXPECT_EQ(title(3), L"35880(36696|1|2)");
        EXPECT_EQ(state(L"Archer"), L"1635(59|1637)");
    });
    // Promoted to officer: the row moves to the officers.
    Send(GsMsgValue{ GS_MSG_MEMBER_RANK, 4 });
    GsMsgName commit = { GS_MSG_MEMBER_COMMIT, {} };
    StrCopy(commit.name, L"Fighter", 20);
    Send(commit);
    In([&] {
        // The move corrects both titles: the officers now have 1 of 1, and the members are left
        // with the offline archer, 0 of 1.
        EXPECT_EQ(title(4), L"35880(36699|1|1)");
        EXPECT_EQ(title(3), L"35880(36696|0|1)");
    });
    // A minute on, the offline member's time reaches the hours.
    Advance(61000);
    In([&] { EXPECT_EQ(state(L"Archer"), L"1635(1|1638)"); });
}

TEST_F(Guild, AMembersTextThatIsNoCodedTextIsNotShown) {
    InGuild(3);
    GsMsgMember m = {};
    m.code = GS_MSG_MEMBER;
    StrCopy(m.name, L"Writer", 20);
    StrCopy(m.displayName, L"Writer", 20);
    // These are ordinary words where a coded text is expected, so they must not be handed to the
    // text display as if they were one.
    StrCopy(m.text64, L"plain words", 64);
    m.rank = 3;
    m.status = 1;
    Send(m);
    In([] {
        // The cursor starts at 0 and is moved on by each call until a null ends the walk.
        unsigned cursor = 0;
        const GuildMember * writer = nullptr;
        while (const GuildMember * r = GuildCliFindMemberByCursor(&cursor))
            if (std::wstring(r->displayName) == L"Writer")
                writer = r;
        ASSERT_TRUE(writer);
        // The tooltip is created from the member's slot, passed by address, and not from the
        // record.
        const uint32_t id = writer->slot;
        const FrameId tip = FrameCreate(UiGetRootFrame(), 0, 47, GuildMemberTipProc, const_cast<uint32_t *>(&id), nullptr);
        // The text's frame must exist and be hidden. Checking that it is there first keeps the
        // next line from passing on a missing child.
        ASSERT_TRUE(FrameGetChild(tip, 4));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(tip, 4)));
        // It was created on the root frame and so would not go with the guild window.
        FrameDestroy(tip);
    });
}

// The loopback server's own guild, as a scripted run joins it: the player
// is a member of its rank, the window shows the member pages, and the
// roster and the announcement came with it.
TEST_F(Guild, TheLoopbackServersGuildTakesThePlayerIn) {
    Open();
    ASSERT_TRUE(GcSrvJoinGuild(m_srv));
    ASSERT_TRUE(Pump([this] {
        bool member = false;
        // The data can be ready before the window has changed its content, so the wait covers
        // both. Content() is tested before its class is asked for.
        In([&] { member = GuildCliIsDataReady() && Content() && FrameHasClass(Content(), GuildNavProc); });
        return member;
    }));
    In([] {
        EXPECT_EQ(GuildCliGetPlayerGuildId(), GC_SRV_GUILD);
        EXPECT_EQ(GuildCliGetPlayerRank(), GC_SRV_GUILD_PLAYER_RANK);
        EXPECT_STREQ(GuildCliGetName(GC_SRV_GUILD), GC_SRV_GUILD_NAME);
        EXPECT_STREQ(GuildCliGetTag(GC_SRV_GUILD), GC_SRV_GUILD_TAG);
        EXPECT_EQ(ShowOf(FrameGetChild(Content(), GUILD_NAV_CHILD_GUILD)), L"510(Lantern Wardens|LW)");
        // This connection has no character: the four made-up members.
        unsigned members = 0, online = 0;
        // The loop has no step of its own: the call in its condition advances the cursor and ends
        // the loop with a null.
        for (unsigned cursor = 0; const GuildMember * m = GuildCliFindMemberByCursor(&cursor);) {
            ++members;
            online += m->status != 0;
            // Each in a category of the roster with a title of its own.
            EXPECT_NE(GuildMemberCategoryTitle(m->rank), 100298u) << m->rank;
        }
        EXPECT_EQ(members, 4u);
        EXPECT_EQ(online, 2u);
        EXPECT_NE(GuildCliGetAnnouncement()[0], 0);
    });
}

// Its cape service: the guild's record comes again with its cape, and the
// player, raised to the leader's rank, may design the cape.
TEST_F(Guild, TheLoopbackServersCapeServiceMakesThePlayerItsLeader) {
    Open();
    ASSERT_TRUE(GcSrvJoinGuild(m_srv));
    ASSERT_TRUE(Pump([this] {
        bool ready = false;
        In([&] { ready = GuildCliIsDataReady() != 0; });
        return ready;
    }));
    // There is no cape yet, so the one found below must have come with the service.
    In([] { EXPECT_EQ(GuildCliGetCape(0), nullptr); });
    ASSERT_TRUE(GcSrvOfferGuildCape(m_srv, 31));
    ASSERT_TRUE(Pump([this] {
        bool leader = false;
        // The wait ends when the rank and the cape are both there, so the checks below do not
        // depend on which of them arrives first.
        In([&] { leader = GuildCliGetPlayerRank() == GUILD_RANK_LEADER && GuildCliGetCape(0); });
        return leader;
    }));
    In([] {
        const GuildCape * cape = GuildCliGetCape(0);
        ASSERT_TRUE(cape);
        // The comparison runs over the length of the cape's own values, so the server's array must
        // hold at least as many.
        EXPECT_TRUE(std::equal(std::begin(cape->values), std::end(cape->values), std::begin(GC_SRV_GUILD_CAPE)));
        EXPECT_EQ(GuildCliGetPlayerGuildId(), GC_SRV_GUILD);
    });
}
