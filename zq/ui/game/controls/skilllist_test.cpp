// The skill lists' open groups per commanded character.
#include "zq/ui/game/controls/skilllist.h"
#include "zq/ui/game/gmskhelpers.h"
#include "zq/ui/uitest.h"

#include "base/rtl/array.h"
#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/math.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/event/eventtest.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charattrib.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/chartitle.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/pref/pref.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/test/gmavdouble.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Agent id of the controlled character, which is user 0 of the skill list context.
constexpr unsigned OWN = 1;
// Agent id of the hero that SetUp registers under hero index 2, which makes it user 3 of the
// context.
constexpr unsigned HERO = 20;

// Copies of the broadcasts in the order they came. It outlives a single test, so SetUp empties it,
// and tests clear it again before a step whose posts they count from zero.
std::vector<SkillListMsgGroupOpen> s_posts;

// Records each group broadcast. The frame subscribes itself while it is being created, and the
// create message still goes on to the default handler. The broadcast is stored by value, so a test
// can look at it after the send is over.
int32_t ListenerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSubscribe(hdr.frameId, UI_MSG_SKILL_LIST_GROUP_OPEN_CHANGED);
    if (hdr.msgId == UI_MSG_SKILL_LIST_GROUP_OPEN_CHANGED) {
        s_posts.push_back(*static_cast<const SkillListMsgGroupOpen *>(msg));
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// Fixture for the open/closed state alone, with no list frame. It sets up one controlled
// character, one hero and a listener frame, so that a test can compare three things: what a query
// answers, how many states a user has recorded, and what was posted.
class SkillListContextTest : public uitest::Interface {
protected:
    void SetUp () override {
        uitest::Interface::SetUp();
        s_posts.clear();
        // The listener is created last, so the preparation of the agents is not meant to reach it.
        // Tests such as the first one rely on starting with no recorded states, hence the update
        // call ahead of everything else.
        In([] {
            SkillListContextUpdate();
            CharCliAgentSetControlled(OWN);
            CharCliHeroSet({ 2, HERO, 0, 0 });
            FrameCreate(UiGetGameFrame(), 0, 40, ListenerProc, nullptr, nullptr);
        });
    }
    void TearDown () override {
        // Attribute points and the controlled agent are client state outside the interface. They
        // are reset here, ahead of the base class teardown, so that points spent in one test do
        // not open groups in the next.
        In([] {
            SkillListContextUpdate();
            CharCliAttribRemoveAll();
            CharCliAgentSetControlled(0);
        });
        uitest::Interface::TearDown();
    }
    // Writes the attribute record and nothing more: no group opens or closes until a test calls
    // one of the Sync functions. The same number serves as both rank fields. A failed ASSERT in
    // here leaves only this helper, not the test that called it.
    static void Points (unsigned agent, unsigned attribute, uint32_t rank) {
        ASSERT_TRUE(CharCliAttribSetRecord(agent, { attribute, rank, (int32_t)rank, 0, -1 }));
    }
};

// Checks the state that a query falls back on when nothing is recorded: closed for pref type 1
// with sort method 0 and a code below 51, open in the other cases tried. The hero must answer just
// as the controlled character does.
TEST_F(SkillListContextTest, AFreshContextClosesOnlyTheAttributeGroups) {
    In([] {
        struct Case {
            unsigned prefType, sortMethod;
            uint32_t code;
            bool open;
        };
        // Codes 50 and 51 sit on either side of the boundary: 50 is the last attribute group and
        // starts closed, while 51, the group for skills with neither attribute nor title, starts
        // open. Code 3 appears with several types and methods to show that the code alone does not
        // decide.
        const Case cases[] = {
            { 1, 0, 0, false },
            { 1, 0, 50, false }, // attribute groups
            { 1, 0, 51, true },
            { 1, 0, 52 + 3, true }, // neither, a title
            { 1, 1, 3, true },
            { 0, 0, 3, true },
            { 4, 7, 0x20005, true },
            { GM_CTL_SKILL_LIST_PREF_TYPES, 0, 3, true },
        };
        for (const Case & c : cases) {
            SCOPED_TRACE(testing::Message() << c.prefType << "/" << c.sortMethod << "/" << c.code);
            EXPECT_EQ(SkillListContextIsGroupOpen(OWN, c.prefType, c.sortMethod, c.code), c.open);
            EXPECT_EQ(SkillListContextIsGroupOpen(HERO, c.prefType, c.sortMethod, c.code), c.open);
        }
        // Agent 0 is always open.
        EXPECT_TRUE(SkillListContextIsGroupOpen(0, 1, 0, 3));
        // Asking must not record anything: after eight questions about the controlled character
        // its user still has no state.
        EXPECT_EQ(SkillListContextCount(0), 0u);
    });
}

// Follows one group through open and closed again, then shows that the hero's states are counted
// under another user, and that the always-open pref type and a set to the default leave no trace.
TEST_F(SkillListContextTest, TogglesPostAndStayPerCharacter) {
    In([] {
        // The group starts closed by default, so the first toggle opens it and the second closes
        // it. The second updates the record that the first one made instead of dropping it, which
        // is why the count below is 1 and not 0.
        SkillListContextToggleGroup(OWN, 1, 0, 3);
        EXPECT_TRUE(SkillListContextIsGroupOpen(OWN, 1, 0, 3));
        EXPECT_FALSE(SkillListContextIsGroupOpen(HERO, 1, 0, 3)); // the hero's own
        SkillListContextToggleGroup(OWN, 1, 0, 3);
        EXPECT_FALSE(SkillListContextIsGroupOpen(OWN, 1, 0, 3));
        // Twice: a record equal to the default, and two posts.
        EXPECT_EQ(SkillListContextCount(0), 1u);
        // An ASSERT, because the next lines index the vector and would read past its end if a post
        // were absent.
        ASSERT_EQ(s_posts.size(), 2u);
        EXPECT_EQ(s_posts[0].open, 1u);
        EXPECT_EQ(s_posts[1].open, 0u);
        EXPECT_EQ(s_posts[1].agent, OWN);
        EXPECT_EQ(s_posts[1].groupCode, 3u);
        // The hero's user is hero index + 1.
        SkillListContextToggleGroup(HERO, 0, 2, 0x10002);
        // Hero index 2 gives user 3. The group belongs to sort method 2, which is open by default,
        // so a single toggle is enough to close it.
        EXPECT_EQ(SkillListContextCount(3), 1u);
        EXPECT_FALSE(SkillListContextIsGroupOpen(HERO, 0, 2, 0x10002));
        // Pref type 5 is never recorded.
        s_posts.clear();
        SkillListContextToggleGroup(OWN, GM_CTL_SKILL_LIST_PREF_TYPES, 0, 9);
        EXPECT_TRUE(SkillListContextIsGroupOpen(OWN, GM_CTL_SKILL_LIST_PREF_TYPES, 0, 9));
        EXPECT_TRUE(s_posts.empty());
        // Setting the default without a record records nothing.
        SkillListContextSetGroupOpen(0, 0, 0, 77, true, OWN);
        // The one state left is that of attribute group 3 from the start of the test. Group 77 was
        // already open by default, so setting it open adds no record and sends no post.
        EXPECT_EQ(SkillListContextCount(0), 1u);
        EXPECT_TRUE(s_posts.empty());
    });
}

// Shows that a sync reacts to points crossing between zero and non-zero, not to the rank itself.
// The context therefore has to remember which side an attribute was on apart from whether its
// group is open.
TEST_F(SkillListContextTest, AttributeGroupsFollowThePointsSpent) {
    In([] {
        Points(OWN, 3, 5);
        SkillListContextSyncAttribute(OWN, 3);
        ASSERT_EQ(s_posts.size(), 1u);
        EXPECT_EQ(s_posts[0].open, 1u);
        EXPECT_TRUE(SkillListContextIsGroupOpen(OWN, 1, 0, 3));
        // Still non-zero: nothing.
        Points(OWN, 3, 7);
        SkillListContextSyncAttribute(OWN, 3);
        EXPECT_EQ(s_posts.size(), 1u);
        // A hand-closed group stays closed until the points change sides.
        SkillListContextToggleGroup(OWN, 1, 0, 3);
        // The rank is still 7 and the group was closed by hand. If the sync compared points with
        // the open state it would reopen the group here; since the points have not changed sides,
        // it leaves the player's choice alone.
        SkillListContextSyncAgent(OWN);
        EXPECT_FALSE(SkillListContextIsGroupOpen(OWN, 1, 0, 3));
        s_posts.clear();
        // The points drop to 0 without a sync, then the group is opened by hand. Without that
        // toggle the group would already be closed, and the sync below would have nothing to close
        // and nothing to post. The toggle's own post is cleared away so that the one counted is
        // the sync's.
        Points(OWN, 3, 0);
        SkillListContextToggleGroup(OWN, 1, 0, 3); // open by hand again
        s_posts.clear();
        SkillListContextSyncAttribute(OWN, 3);
        ASSERT_EQ(s_posts.size(), 1u);
        EXPECT_EQ(s_posts[0].open, 0u);
        // Every character the player commands, at once.
        s_posts.clear();
        Points(HERO, 8, 2);
        Points(OWN, 4, 1);
        // Exactly two posts are expected, for the hero's attribute 8 and the character's attribute
        // 4. Attribute 3 stays silent because its fall to 0 has been synced already.
        SkillListContextSyncAll();
        EXPECT_EQ(s_posts.size(), 2u);
        EXPECT_TRUE(SkillListContextIsGroupOpen(HERO, 1, 0, 8));
        EXPECT_TRUE(SkillListContextIsGroupOpen(OWN, 1, 0, 4));
    });
}

TEST_F(SkillListContextTest, UnknownAgentsAndAttributesPastTheTable) {
    In([] {
        // The party may name an agent before its hero record arrives.
        EXPECT_TRUE(SkillListContextIsGroupOpen(99, 1, 0, 3));
        // Agent 99 reads as agent 0, which is always open, so neither the toggle nor the sync may
        // post anything.
        SkillListContextToggleGroup(99, 1, 0, 3);
        SkillListContextSyncAgent(99);
        EXPECT_TRUE(s_posts.empty());
        // The capture has to exist before the calls whose log lines it is to find.
        CLogCapture log;
        // 51 is the first attribute past the table, and the next call tries the largest unsigned
        // value, so both ends of the refused range are covered.
        SkillListContextSyncAttribute(OWN, 51);
        SkillListContextSyncAttribute(OWN, 0xFFFFFFFF);
        EXPECT_TRUE(log.Contains("ignored"));
        EXPECT_TRUE(s_posts.empty());
        // A party record of this player's hero syncs it; another's does not.
        Points(HERO, 9, 3);
        // The second field is the player who owns the hero. One more than this player's id stands
        // for somebody else, whose hero this client does not command.
        PartyHero other = { HERO, MissionCliGetPlayerId() + 1, 1, 0, 0, 0 };
        // Laid out like the message the function receives: two pointer-sized words, with the hero
        // entry in the second. The first is not needed here and stays 0.
        uintptr_t record[2] = { 0, reinterpret_cast<uintptr_t>(&other) };
        SkillListContextSyncPartyAgent(record);
        EXPECT_TRUE(s_posts.empty());
        PartyHero own = { HERO, MissionCliGetPlayerId(), 1, 0, 0, 0 };
        record[1] = reinterpret_cast<uintptr_t>(&own);
        // The hero's 3 points in attribute 9 were there for the first record too, so the post that
        // comes now is due to the owner alone.
        SkillListContextSyncPartyAgent(record);
        EXPECT_EQ(s_posts.size(), 1u);
        // A null record must be tolerated; the call only has to return.
        SkillListContextSyncPartyAgent(nullptr);
    });
}

// Finds the lowest skill id whose data row passes the test, so that the tests ask for a property
// instead of relying on fixed ids. Id 0 is skipped because it means no skill, and 0 is returned
// when nothing matches; callers must check for it before using the row.
unsigned FindSkill (const std::function<bool(const SkillData &)> & test) {
    for (unsigned id = 1; id < SKILLS; ++id) {
        if (test(ConstSkillGetData(id)))
            return id;
    }
    return 0;
}

// Copies a coded text so that two of them compare by content and not by address. A null title
// becomes an empty string, since a wstring must not be built from a null pointer.
std::wstring Coded (const wchar_t * text) {
    return text ? text : L"";
}

// For each sort method except profession, picks a real skill with the wanted property and checks
// the group code, the sort code and the title it is given. Profession depends on the agent and has
// a test of its own.
TEST_F(SkillListContextTest, GroupsCodesAndTitlesBySortMethod) {
    In([] {
        // Expected values are functions of the skill's row because it is not known beforehand
        // which skill the pick will find.
        struct Case {
            const char * what;
            unsigned method;
            std::function<bool(const SkillData &)> pick;
            std::function<uint32_t(const SkillData &)> code;
            std::function<uint32_t(const SkillData &)> sort;
            std::function<std::wstring(unsigned skill, const SkillData &)> title;
        };
        // Costs show how the codes keep kinds apart: no cost is 0, adrenaline starts at 0x10000
        // and energy at 0x20000, so they sort in that order. Adrenaline is divided by 25 and
        // rounded up: 100 gives 124 / 25 = 4, 110 gives 134 / 25 = 5. Activation is in
        // thousandths, so 0.75 becomes 750. Type groups pack several values into the code but
        // share sort code 0, which leaves their order to the header texts.
        const Case cases[] = {
            { "attribute", 0, [] (const SkillData & r) { return r.Attribute() < CHAR_ATTRIBS; }, [] (const SkillData & r) { return r.Attribute(); }, [] (const SkillData &) { return 0u; }, [] (unsigned skill, const SkillData &) { return Coded(GmSkillGetAttribText(skill)); } },
            { "title", 0, [] (const SkillData & r) { return r.Attribute() >= CHAR_ATTRIBS && r.Title() < TITLES; }, [] (const SkillData & r) { return 52 + r.Title(); }, [] (const SkillData &) { return 1u; }, [] (unsigned, const SkillData & r) { return Coded(TextEncode(ConstTitleGetClientData(r.Title()).nameText)); } },
            { "neither", 0, [] (const SkillData & r) { return r.Attribute() >= CHAR_ATTRIBS && r.Title() >= TITLES; }, [] (const SkillData &) { return 51u; }, [] (const SkillData &) { return 2u; }, [] (unsigned, const SkillData &) { return Coded(TextEncode(886)); } },
            { "chapter 0", 1, [] (const SkillData & r) { return r.Chapter() == 0; }, [] (const SkillData &) { return 0u; }, [] (const SkillData &) { return 0u; }, [] (unsigned, const SkillData &) { return Coded(TextEncode(888)); } },
            { "energy", 2, [] (const SkillData & r) { return ConstSkillGetEnergyCost(r.EnergyIndex()) != 0; }, [] (const SkillData & r) { return 0x20000 + ConstSkillGetEnergyCost(r.EnergyIndex()); }, [] (const SkillData & r) { return 0x20000 + ConstSkillGetEnergyCost(r.EnergyIndex()); }, [] (unsigned, const SkillData & r) { return Coded(TextEncodeFormat(58916, 1, ConstSkillGetEnergyCost(r.EnergyIndex()), 0)); } },
            { "adrenaline", 2, [] (const SkillData & r) { return !ConstSkillGetEnergyCost(r.EnergyIndex()) && r.Adrenaline(); }, [] (const SkillData & r) { return 0x10000 + (r.Adrenaline() + 24) / 25; }, [] (const SkillData & r) { return 0x10000 + (r.Adrenaline() + 24) / 25; }, [] (unsigned, const SkillData & r) { return Coded(TextEncodeFormat(58915, 1, (r.Adrenaline() + 24) / 25, 0)); } },
            { "no cost", 2, [] (const SkillData & r) { return !ConstSkillGetEnergyCost(r.EnergyIndex()) && !r.Adrenaline(); }, [] (const SkillData &) { return 0u; }, [] (const SkillData &) { return 0u; }, [] (unsigned, const SkillData &) { return Coded(TextEncodeFormat(892, 1, 0u, 0)); } },
            { "elite", 3, [] (const SkillData & r) { return r.IsElite(); }, [] (const SkillData &) { return 0u; }, [] (const SkillData &) { return 0u; }, [] (unsigned, const SkillData &) { return Coded(TextEncode(59869)); } },
            { "not elite", 3, [] (const SkillData & r) { return !r.IsElite(); }, [] (const SkillData &) { return 1u; }, [] (const SkillData &) { return 1u; }, [] (unsigned, const SkillData &) { return Coded(TextEncode(59870)); } },
            { "no recharge", 5, [] (const SkillData & r) { return r.Recharge() == SKILL_RECHARGE_NONE; }, [] (const SkillData &) { return SKILL_RECHARGE_NONE; }, [] (const SkillData &) { return SKILL_RECHARGE_NONE; }, [] (unsigned, const SkillData &) { return Coded(TextEncodeFormat(58918, 1, 0u, 0)); } },
            { "recharge", 5, [] (const SkillData & r) { return r.Recharge() == 20; }, [] (const SkillData &) { return 20u; }, [] (const SkillData &) { return 20u; }, [] (unsigned, const SkillData &) { return Coded(TextEncodeFormat(58919, 1, 20u, 0)); } },
            { "no activation", 7, [] (const SkillData & r) { return r.Activation() == 0; }, [] (const SkillData &) { return 0u; }, [] (const SkillData &) { return 0u; }, [] (unsigned, const SkillData &) { return Coded(TextEncode(58920)); } },
            { "activation", 7, [] (const SkillData & r) { return r.Activation() == 0.75f; }, [] (const SkillData &) { return 750u; }, [] (const SkillData &) { return 750u; }, [] (unsigned, const SkillData &) { return Coded(TextEncodeFormat(58921, 10, GmFormatQuarters(0.75f), 0)); } },
            { "attack type", 6, [] (const SkillData & r) { return r.Type() == SKILL_TYPE_ATTACK && r.Combo(); }, [] (const SkillData & r) { return r.Combo() << 28 | (r.words[SKILL_WORD_WEAPON_MASK] & 0xff) << 16 | SKILL_TYPE_ATTACK << 8 | 11; }, [] (const SkillData &) { return 0u; }, [] (unsigned skill, const SkillData &) { return Coded(GmSkillGetTypeText(skill)); } },
            { "type 16 as 10", 6, [] (const SkillData & r) { return r.Type() == 16; }, [] (const SkillData &) { return 4u << 28 | 10u << 8 | 11; }, [] (const SkillData &) { return 0u; }, [] (unsigned skill, const SkillData &) { return Coded(GmSkillGetTypeText(skill)); } },
        };
        for (const Case & c : cases) {
            SCOPED_TRACE(c.what);
            const unsigned skill = FindSkill(c.pick);
            // Stops the test if the data has no such skill; otherwise the row of skill 0 would be
            // compared.
            ASSERT_TRUE(skill);
            const SkillData & row = ConstSkillGetData(skill);
            const SkillListGroupInfo g = SkillListGroupOf(c.method, skill, 0);
            EXPECT_EQ(g.code, c.code(row));
            EXPECT_EQ(g.sortCode, c.sort(row));
            EXPECT_EQ(Coded(g.title), c.title(skill, row));
        }
    });
}

// The group's code is the skill's profession whatever the agent; only the sort code, and with it
// the group's place in the list, follows the agent's professions.
TEST_F(SkillListContextTest, ProfessionGroupsFollowTheAgent) {
    In([] {
        const float at[3] = {};
        GmTestAgentSet(7, at, 1);
        // Gives test agent 7 the professions 3 and 5, the first and second that the cases below
        // expect to be moved to the front.
        GmTestAgentSetLook(7, 1, 0, 20, 3, 5);
        struct Case {
            unsigned profession, agent;
            uint32_t sort;
        };
        // For agent 7, skills without a profession come first (0), then those of profession 3 (1),
        // those of profession 5 (2), and profession 4 after them (3). With agent 0 there is
        // nothing to put in front, and profession 4 gets sort code 4.
        const Case cases[] = { { 0, 7, 0 }, { 3, 7, 1 }, { 5, 7, 2 }, { 4, 7, 3 }, { 4, 0, 4 }, { 0, 0, 0 } };
        for (const Case & c : cases) {
            SCOPED_TRACE(testing::Message() << c.profession << " for " << c.agent);
            const unsigned skill = FindSkill([&] (const SkillData & r) { return r.Profession() == c.profession; });
            ASSERT_TRUE(skill);
            const SkillListGroupInfo g = SkillListGroupOf(4, skill, c.agent);
            EXPECT_EQ(g.code, c.profession);
            EXPECT_EQ(g.sortCode, c.sort);
        }
        // The test agent is shared with other tests, so it is removed again.
        GmTestAgentClear();
    });
}

// Covers the pure helper functions, which need no frames and hence no fixture.
TEST(SkillListGroups, OrderGridAndCopies) {
    // The sort code decides first: 0 goes before 1 although its header "b" comes after "a".
    // Headers count only when the sort codes are equal, as in the next two lines.
    EXPECT_TRUE(SkillListGroupBefore(0, L"b", 1, L"a"));
    EXPECT_TRUE(SkillListGroupBefore(2, L"a", 2, L"b"));
    EXPECT_FALSE(SkillListGroupBefore(2, L"b", 2, L"a"));
    EXPECT_TRUE(SkillListGroupBefore(1, L"z", 0x80000000u, L"a")); // unsigned
    struct Case {
        float available, item;
        unsigned columns;
        float offset;
    };
    // 200 / 84 holds 2 whole columns and leaves (200 - 168) / 2 = 16 on the left. With 50
    // available not even one fits, but one column is still used, and the offset (50 - 84) / 2 =
    // -17 lets the item hang over evenly on both sides. An item width of 0 must not be divided by;
    // it gives one column at 200 / 2 = 100.
    const Case cases[] = { { 200, 84, 2, 16 }, { 200, 44, 4, 12 }, { 50, 84, 1, -17 }, { 200, 0, 1, 100 }, { 0, 84, 1, -42 } };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.available << " / " << c.item);
        const unsigned n = SkillListGridColumns(c.available, c.item);
        EXPECT_EQ(n, c.columns);
        EXPECT_FLOAT_EQ(SkillListGridOffset(c.available, c.item, n), c.offset);
    }
    // Copy k adds k times 65536. Skill ids stay below 65536, so copies of different skills can
    // never share a code, and the first copy's code is the skill id itself.
    EXPECT_EQ(SkillListCopyCode(5, 0), 5u);
    EXPECT_EQ(SkillListCopyCode(5, 1), 5u + 65536);
    EXPECT_EQ(SkillListCopyCode(5, 2), 5u + 131072);
    // Modes 0 and 1 have a size of their own, mode 2 stretches over the available width, and mode
    // 3 is outside the modes and has no size.
    EXPECT_FLOAT_EQ(SkillListEntrySize(0, 300).x, 84);
    EXPECT_FLOAT_EQ(SkillListEntrySize(1, 300).y, 44);
    EXPECT_FLOAT_EQ(SkillListEntrySize(2, 300).x, 300);
    EXPECT_FLOAT_EQ(SkillListEntrySize(3, 300).x, 0);
}

// Fixture for the list, its groups and its card as real frames. The static helpers walk from the
// list to a group and on to an entry by item code, the same way the tests name what they expect to
// find.
class SkillListTest : public uitest::Interface {
protected:
    void SetUp () override {
        uitest::Interface::SetUp();
        In([] {
            // Sort method and view mode are preferences shared by all lists, and several tests
            // change them. They are put back to 0 before a list is created, since the helpers and
            // expected children depend on them.
            PrefSetValue(PREF_VALUE_SKILL_LIST_SORT_METHOD, 0);
            PrefSetValue(PREF_VALUE_SKILL_LIST_VIEW_MODE, 0);
        });
    }
    static FrameId List (uint32_t style = 0, int32_t child = 50) {
        // Two lists under the same parent need different child codes, which is why the code is a
        // parameter. The check below is an EXPECT because an ASSERT cannot be used in a function
        // that returns a value.
        const FrameId list = FrameCreate(UiGetGameFrame(), style, child, GmCtlSkillListProc, nullptr, nullptr);
        EXPECT_TRUE(FrameIsValid(list));
        return list;
    }
    // The groups are not direct children of the list: child 0 is a scrolling view, and they are
    // items of the page inside it. The page id stays 0 if the view gives no answer.
    static FrameId Page (FrameId list) {
        FrameId page = 0;
        FrameSendMessage(FrameGetChild(list, GM_CTL_SKILL_LIST_CHILD_GROUPS), CTL_VIEW_MSG_GET_PAGE, nullptr, &page);
        return page;
    }
    static void Add (FrameId list, uint32_t skill, uint32_t flags = 0) {
        SkillListEntry e = { skill, flags };
        FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_ADD, &e, nullptr);
    }
    // Looks a group up by the code its skill would get under the given sort method. The method has
    // to be the one the list is currently sorted by, or the codes do not match.
    static FrameId GroupOf (FrameId list, unsigned method, uint32_t skill) {
        return CtlFrameListGetItemFrameId(Page(list), (int32_t)SkillListGroupOf(method, skill, 0).code);
    }
    // The first copy's code is the plain skill id; a further copy needs the code from
    // SkillListCopyCode.
    static FrameId EntryOf (FrameId group, uint32_t code) {
        return CtlFrameListGetItemFrameId(FrameGetChild(group, SKILL_LIST_GROUP_CHILD_ENTRIES), (int32_t)code);
    }
};

// Adds the same skill three times and takes it away again one by one, checking that the copies
// share one group, that the count includes them all, and that the group and the list end up empty.
TEST_F(SkillListTest, CopiesShareTheirGroupUnderCodesOfTheirOwn) {
    In([] {
        const FrameId list = List();
        uint32_t empty = 0;
        FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_IS_EMPTY, nullptr, &empty);
        EXPECT_EQ(empty, 1u);
        const uint32_t s = 12;
        for (int i = 0; i < 3; ++i)
            Add(list, s);
        const FrameId group = GroupOf(list, 0, s);
        ASSERT_TRUE(group);
        // For skill 12 these are the codes 12, 65548 and 131084.
        for (uint32_t code : { s, s + 65536, s + 131072 })
            EXPECT_TRUE(EntryOf(group, code)) << code;
        uint32_t count = 0;
        FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_COUNT, reinterpret_cast<void *>((uintptr_t)s), &count);
        EXPECT_EQ(count, 3u);
        // The first group added is the list's selection.
        int32_t selected = -1;
        EXPECT_TRUE(CtlFrameListGetSelection(Page(list), &selected));
        EXPECT_EQ(selected, (int32_t)SkillListGroupOf(0, s, 0).code);
        // Removal goes by skill id, not by copy. The copy with the highest code goes first, so the
        // remaining codes stay without gaps.
        FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_REMOVE, reinterpret_cast<void *>((uintptr_t)s), nullptr);
        EXPECT_FALSE(EntryOf(group, s + 131072));
        EXPECT_TRUE(EntryOf(group, s + 65536));
        // The last copy takes its group with it.
        FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_REMOVE, reinterpret_cast<void *>((uintptr_t)s), nullptr);
        FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_REMOVE, reinterpret_cast<void *>((uintptr_t)s), nullptr);
        EXPECT_FALSE(GroupOf(list, 0, s));
        FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_IS_EMPTY, nullptr, &empty);
        EXPECT_EQ(empty, 1u);
        FrameDestroy(list);
    });
}

// The pointer moved onto an entry and off it again highlights and clears
// it (the frame system's enter and leave words are values, not pointers).
TEST_F(SkillListTest, ThePointerOverAnEntryHighlightsIt) {
    In([&] {
        const FrameId list = List();
        // The entry needs a size and a layout pass after it was added; until then it has no place
        // on the screen that the pointer could hit.
        FrameSetSize(list, { 300, 400 });
        Add(list, 12);
        IFrameLayoutPass();
        const FrameId entry = EntryOf(GroupOf(list, 0, 12), 12);
        ASSERT_TRUE(entry);
        MathVec2 size = {}, centre = {}, root = {};
        FrameGetRects(entry, nullptr, &size, nullptr, nullptr);
        FrameMapPoint(&centre, entry, { size.x / 2, size.y / 2 }, 0);
        FrameGetRootSize(&root);
        // Mouse events carry positions as fractions of the root size, so the entry's centre,
        // mapped to root units, is divided by it: 200 in a root 800 wide would be 0.25.
        const EventMouse over = { 0, 0, centre.x / root.x, centre.y / root.y, 0, 0 };
        EventRaise(m_context, EVENT_MOUSE_MOVE, sizeof(over), &over, true, false);
        EXPECT_TRUE(FrameIsMouseOver(entry));
        // A point close to the far corner of the root, off the entry.
        const EventMouse away = { 0, 0, 0.999f, 0.999f, 0, 0 };
        EventRaise(m_context, EVENT_MOUSE_MOVE, sizeof(away), &away, true, false);
        EXPECT_FALSE(FrameIsMouseOver(entry));
        FrameDestroy(list);
    });
}

TEST_F(SkillListTest, ServerIdsAndMissingGroupsAreRefusedLogged) {
    In([] {
        const FrameId list = List();
        CLogCapture log;
        // SKILLS is the first id past the skill table. 60000 is below the entry limit of 65536 and
        // is still refused, so the table's size is what counts.
        Add(list, SKILLS);
        Add(list, 60000);
        EXPECT_TRUE(log.Contains("refused"));
        uint32_t empty = 0;
        FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_IS_EMPTY, nullptr, &empty);
        EXPECT_EQ(empty, 1u);
        FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_REMOVE, reinterpret_cast<void *>((uintptr_t)30), nullptr);
        EXPECT_TRUE(log.Contains("no copy of skill 30"));
        FrameDestroy(list);
    });
}

// Changes the sort preference while two lists are open and checks that both regroup their skills
// and that the first still has skill 26 selected.
TEST_F(SkillListTest, ASortSwitchRebuildsKeepingTheSelectionInEveryList) {
    // Static because the frames must survive from one In block to the next, and the lambdas
    // capture nothing.
    static FrameId s_a, s_b;
    In([] {
        s_a = List(0, 50);
        s_b = List(GM_CTL_SKILL_LIST_STYLE_NO_CARD, 51);
        for (uint32_t skill : { 12u, 13u, 26u, 39u, 40u }) {
            Add(s_a, skill);
            Add(s_b, skill);
        }
        FrameSendMessage(s_a, GM_CTL_SKILL_LIST_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)26), nullptr);
        SkillListEntry selected = {};
        FrameSendMessage(s_a, GM_CTL_SKILL_LIST_MSG_GET_SELECTED, nullptr, &selected);
        EXPECT_EQ(selected.skillId, 26u);
        // Preference 17 is every list's sort method.
        PrefSetValue(PREF_VALUE_SKILL_LIST_SORT_METHOD, 3);
    });
    // The lists are not expected to have regrouped at the moment the preference is set, so time
    // passes before they are examined.
    Pass(20);
    In([] {
        for (FrameId list : { s_a, s_b }) {
            for (uint32_t skill : { 12u, 13u, 26u, 39u, 40u })
                EXPECT_TRUE(GroupOf(list, 3, skill)) << skill;
        }
        SkillListEntry selected = {};
        FrameSendMessage(s_a, GM_CTL_SKILL_LIST_MSG_GET_SELECTED, nullptr, &selected);
        EXPECT_EQ(selected.skillId, 26u);
        // Elite first: sort code 0 comes before 1.
        FrameId first = 0;
        int32_t code = -1;
        // Under sort method 3 a group's code equals its sort code, so code 0 at the head of the
        // page means that the elite group is there and comes first.
        CtlFrameListGetItem(Page(s_a), CTL_FRAMELIST_REL_FIRST, 0, &first, &code);
        EXPECT_EQ(code, 0);
        FrameDestroy(s_a);
        FrameDestroy(s_b);
    });
}

TEST_F(SkillListTest, TheCardGivesWayBelowSixtyUnits) {
    In([] {
        const FrameId list = List();
        const FrameId card = FrameGetChild(list, GM_CTL_SKILL_LIST_CHILD_CARD);
        ASSERT_TRUE(card);
        // Below the menus and a gap of 2: the card, a gap of 3 and at least
        // 60 for the groups.
        FrameSetRect(list, { 0, 0 }, { 300, 400 });
        IFrameLayoutPass();
        MathVec2 pos, menu;
        FrameGetRects(FrameGetChild(list, GM_CTL_SKILL_LIST_CHILD_SORT_MENU), &pos, &menu, nullptr, nullptr);
        // The menu's height is read from the laid out frame; the rest adds up to 2 + 145 + 3 + 60
        // = 210 units below it.
        const float least = menu.y + 2 + GM_CTL_SKILL_LIST_CARD_HEIGHT + 3 + GM_CTL_SKILL_LIST_MIN_GROUPS_HEIGHT;
        struct Case {
            float height;
            bool shown;
        };
        // One unit below and one above the limit show where the card disappears and comes back.
        // Going from hidden to shown also proves that hiding is not final. 150 is too little
        // whatever the menu's height.
        for (const Case & c : { Case{ 400, true }, Case{ least - 1, false }, Case{ least + 1, true }, Case{ 150, false } }) {
            SCOPED_TRACE(c.height);
            FrameSetRect(list, { 0, 0 }, { 300, c.height });
            IFrameLayoutPass();
            EXPECT_EQ(FrameIsShown(card), c.shown);
        }
        FrameDestroy(list);
        // With the no-card style the child is not created at all, unlike the card that is merely
        // hidden for lack of room.
        EXPECT_FALSE(FrameGetChild(List(GM_CTL_SKILL_LIST_STYLE_NO_CARD), GM_CTL_SKILL_LIST_CHILD_CARD));
    });
}

// Flag 2 gives tag 903 and flag 4 gives 904. With both set (6) the first wins, and flag 1 only
// greys the icon and gives no tag.
TEST_F(SkillListTest, TheCardTagAndGreyFollowTheFlags) {
    EXPECT_EQ(SkillCardTagText(0), 0u);
    EXPECT_EQ(SkillCardTagText(2), 903u);
    EXPECT_EQ(SkillCardTagText(4), 904u);
    EXPECT_EQ(SkillCardTagText(6), 903u);
    EXPECT_EQ(SkillCardTagText(1), 0u);
    In([] {
        const FrameId card = FrameCreate(UiGetGameFrame(), 0, 52, GmCtlSkillCardProc, nullptr, nullptr);
        ASSERT_TRUE(FrameIsValid(card));
        const FrameId tag = FrameGetChild(card, GM_CTL_SKILL_CARD_CHILD_TAG);
        ASSERT_TRUE(tag);
        // Without a skill: no stats.
        for (int32_t stat : { 1, 2, 3, 4 })
            EXPECT_FALSE(FrameGetChild(card, stat));
        // A skill with both times, so that the activation and recharge children have something to
        // show and must exist.
        const unsigned skill = FindSkill([] (const SkillData & r) { return r.Recharge() == 20 && r.Activation() > 0; });
        ASSERT_TRUE(skill);
        FrameSendMessage(card, GM_CTL_SKILL_CARD_MSG_SET_SKILL, reinterpret_cast<void *>((uintptr_t)skill), nullptr);
        EXPECT_TRUE(FrameGetChild(card, 2)); // activation
        EXPECT_TRUE(FrameGetChild(card, 3)); // recharge
        EXPECT_EQ(SkillImageGetSkill(FrameGetChild(card, GM_CTL_SKILL_CARD_CHILD_ICON)), skill);
        // The tag child exists from the start and is hidden while the flags ask for none, so its
        // presence alone proves nothing.
        EXPECT_FALSE(FrameIsShown(tag));
        FrameSendMessage(card, GM_CTL_SKILL_CARD_MSG_SET_FLAGS, reinterpret_cast<void *>((uintptr_t)2), nullptr);
        EXPECT_TRUE(FrameIsShown(tag));
        TArray<wchar_t> coded;
        CtlTextGetCodedText(tag, &coded);
        EXPECT_STREQ(coded.Ptr(), TextEncode(903));
        // 3 is grey plus the first tag: greying must not take the tag away.
        FrameSendMessage(card, GM_CTL_SKILL_CARD_MSG_SET_FLAGS, reinterpret_cast<void *>((uintptr_t)3), nullptr);
        EXPECT_TRUE(FrameIsShown(tag));
        FrameDestroy(card);
    });
}

TEST_F(SkillListTest, TheCardNamesItsStatsAndFollowsATitleChange) {
    In([] {
        const FrameId card = FrameCreate(UiGetGameFrame(), 0, 52, GmCtlSkillCardProc, nullptr, nullptr);
        ASSERT_TRUE(FrameIsValid(card));
        const unsigned skill = FindSkill([] (const SkillData & r) { return r.Title() != 0 && r.Recharge() == 20 && r.Activation() > 0; });
        ASSERT_TRUE(skill);
        FrameSendMessage(card, GM_CTL_SKILL_CARD_MSG_SET_SKILL, reinterpret_cast<void *>((uintptr_t)skill), nullptr);
        // The form finds the activation and recharge columns by name.
        for (const auto & [child, name] : { std::pair{ 2, L"SkillStat3" }, std::pair{ 3, L"SkillStat4" } }) {
            ASSERT_TRUE(FrameGetChild(card, child)) << child;
            // The name's number is one above the child code: child 2 is SkillStat3 and child 3 is
            // SkillStat4. Both sides are looked up as internal frames so that the same frame
            // compares equal.
            EXPECT_EQ(IFrameFindByName(IFrameLookup(card), StrHashI(name)), IFrameLookup(FrameGetChild(card, child))) << child;
        }
        // A change of the shown skill's title (the message carries the id) and of another one.
        const uint32_t title = ConstSkillGetData(skill).Title();
        // The card is showing a skill that depends on this title, so the change reaches it while
        // it is alive. The second call changes a title that the card does not show. The check
        // afterwards is that the card is still valid.
        ASSERT_TRUE(CharCliTitleSet(0, { title, 0, 1 }));
        ASSERT_TRUE(CharCliTitleSet(1, { title + 1, 1, 1 }));
        EXPECT_TRUE(FrameIsValid(card));
        CharCliTitleRemoveAll();
        FrameDestroy(card);
    });
}

TEST_F(SkillListTest, TheSortAndViewPreferencesTakeTheGameViewsTables) {
    In([] {
        struct Case {
            unsigned pref;
            uint32_t value, kept;
        };
        // The last valid value of each preference is kept, and the first one past it is stored as
        // 0. It does not fall back to the value before: 8 follows 7 and still ends as 0.
        const Case cases[] = {
            { PREF_VALUE_SKILL_LIST_SORT_METHOD, 7, 7 },
            { PREF_VALUE_SKILL_LIST_SORT_METHOD, 8, 0 },
            { PREF_VALUE_SKILL_LIST_VIEW_MODE, 2, 2 },
            { PREF_VALUE_SKILL_LIST_VIEW_MODE, 3, 0 },
        };
        for (const Case & c : cases) {
            PrefSetValue(c.pref, c.value);
            EXPECT_EQ(PrefGetValue(c.pref), c.kept) << c.pref << " " << c.value;
        }
    });
}

// Checks the menu tables and the icon choice without creating a menu.
TEST(SkillListMenus, ItemsAndIcons) {
    unsigned count = 0;
    const GmCtlSkillListMenuItem * sort = SkillListMenuItems(3, &count);
    ASSERT_EQ(count, 8u);
    std::vector<uint32_t> values;
    for (unsigned i = 0; i < count; ++i)
        values.push_back(sort[i].value);
    // The menu order is not the numeric order of the sort methods, so a position must not be used
    // as a value: position 6 holds method 3.
    EXPECT_EQ(values, (std::vector<uint32_t>{ 0, 4, 6, 2, 7, 5, 3, 1 }));
    EXPECT_EQ(sort[6].text, 59867u);
    SkillListMenuItems(4, &count);
    EXPECT_EQ(count, 3u);
    SkillListMenuItems(5, &count);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(SkillListMenuItems(6, &count), nullptr);
    struct Case {
        uint32_t kind, value;
        bool enabled;
        unsigned icon;
    };
    // Pressed (kind 4) and not pressed (kind 5) differ by one, 17 against 16. Disabled items do
    // not follow that pairing: 5 with value 3 and 4 with value 4 both give 6.
    const Case cases[] = { { 5, 0, true, 16 }, { 4, 0, true, 17 }, { 5, 16, true, 32 }, { 5, 3, false, 6 }, { 4, 4, false, 6 }, { 5, 1, false, 11 } };
    for (const Case & c : cases)
        EXPECT_EQ(SkillListMenuIcon(c.kind, c.value, c.enabled), c.icon) << c.kind << "/" << c.value << "/" << c.enabled;
}

TEST_F(SkillListTest, AMenuChoiceSetsThePreferenceAndTheMenuShowsIt) {
    static FrameId s_list;
    In([] {
        s_list = List();
        const FrameId menu = FrameGetChild(s_list, GM_CTL_SKILL_LIST_CHILD_SORT_MENU);
        ASSERT_TRUE(menu);
        EXPECT_FALSE(FrameGetChild(s_list, GM_CTL_SKILL_LIST_CHILD_FILTER_MENU)); // no sealed deck here
        // Raises the notification that the menu sends on a choice, so the test needs no popup and
        // no click. 8 is the notification of the sort menu and 5 the chosen sort method.
        FrameNotifyParent(menu, 8, 5, nullptr);
        EXPECT_EQ(PrefGetValue(PREF_VALUE_SKILL_LIST_SORT_METHOD), 5u);
    });
    // The preference changes at once, but the menu's own item is only checked after time has
    // passed.
    Pass(20);
    In([] {
        GmCtlSkillListMenuItem item = {};
        FrameSendMessage(FrameGetChild(s_list, GM_CTL_SKILL_LIST_CHILD_SORT_MENU), GM_CTL_SKILL_LIST_MENU_MSG_GET_ITEM, nullptr, &item);
        EXPECT_EQ(item.value, 5u);
        EXPECT_EQ(item.tooltip, 57824u);
        FrameDestroy(s_list);
    });
}

TEST_F(SkillListTest, RowsShowTheStatColumnsOrTheTag) {
    In([] {
        // The view mode is set and given time to settle before the list is created, so the entry
        // is built as a row from the start.
        PrefSetValue(PREF_VALUE_SKILL_LIST_VIEW_MODE, 2);
    });
    Pass(20);
    In([] {
        const FrameId list = List();
        // Needs an energy cost, an activation time and a recharge, and no adrenaline, so that it
        // is known which stat children the row must have.
        const unsigned skill = FindSkill([] (const SkillData & r) { return r.Recharge() == 20 && r.Activation() > 0 && ConstSkillGetEnergyCost(r.EnergyIndex()) && !r.Adrenaline(); });
        ASSERT_TRUE(skill);
        Add(list, skill);
        const FrameId group = GroupOf(list, 0, skill);
        ASSERT_TRUE(group);
        const FrameId row = EntryOf(group, skill);
        ASSERT_TRUE(row);
        for (int32_t child : { 0, 1, 2, 3, 4, 6 })
            EXPECT_TRUE(FrameGetChild(row, child)) << child;
        EXPECT_FALSE(FrameGetChild(row, 7));
        // A grey tagged copy shows the tag in place of the stats.
        Add(list, skill, 1 | 2);
        // The untagged first copy is still in the group under the plain id, so the tagged one is
        // copy 1 with code skill + 65536.
        const FrameId tagged = EntryOf(group, SkillListCopyCode(skill, 1));
        ASSERT_TRUE(tagged);
        EXPECT_TRUE(FrameGetChild(tagged, 7));
        // The stat children are not just hidden: in a tagged row child 2 does not exist.
        EXPECT_FALSE(FrameGetChild(tagged, 2));
        FrameDestroy(list);
    });
}

} // namespace
