// The attributes window, its pages and rows, the attribute list, the stat
// lines and the attribute tooltip, driven by the character client's
// records and broadcasts.
#include "zq/ui/game/attributes/attrib.h"
#include "zq/ui/game/gmdoll.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/uitest.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/agentview/avchar.h"
#include "zq/agentview/avcharview.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charattrib.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charstat.h"
#include "zq/char/cli/chartitle.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/ui.h"

#include <string>
#include <vector>

namespace {

// The agent the tests make the controlled one. Ids just above it stand for somebody else: records
// and broadcasts for ME + 1 check that the windows leave other agents' changes alone.
constexpr unsigned ME = 30;
// SetUp puts this id into the mission context, and the tests that need a name add a player record
// under the same id. The two must agree, or the window would find no record for its own player.
constexpr unsigned PLAYER = 4;

// Registered while statics are initialised, so it is in place before the test program runs its
// first test. Google Test takes ownership of the environment and deletes it; the pointer is there
// so that the call can run as an initialiser and must not be deleted here.
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

// The fixture gives each test one controlled agent at the origin, standing in an outpost with no
// mission and no state flags. The client records live outside the fixture object, so a new object
// per test does not clear them; TearDown has to.
class Attrib : public uitest::RootInterface {
protected:
    void SetUp () override {
        // The base goes up first here and comes down last in TearDown, so the records are written
        // and cleared while the root interface exists.
        uitest::RootInterface::SetUp();
        In([] {
            const float p[3] = { 0, 0, 0 };
            GmTestAgentSet(ME, p, 100);
            CharCliAgentSetControlled(ME);
            MissionCliContext()->playerId = PLAYER;
            // Tests overwrite the map kind, mission and state flags to reach other cases, and
            // TearDown does not put them back. Each test can rely on the outpost values because
            // they are written again here.
            MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
            MissionCliContext()->missionId = 0;
            MissionCliContext()->stateFlags = 0;
        });
    }
    void TearDown () override {
        In([] {
            GmTestAgentClear();
            CharCliAttribRemoveAll();
            CharCliTitleRemoveAll();
            CharCliTitleTierRemoveAll();
            CharCliPlayerRemoveAllRecords();
            CharCliReset();
            CharCliAcctNameDataReset();
            CharCliBuildReset();
            // Each stat goes back to zero, since bars, stat lines and faction rows read these
            // values when they are created. Points left over from another test would, for example,
            // show faction rows that the next test expects hidden.
            for (unsigned s = 0; s < CHAR_STATS; ++s)
                CharCliSetStat(s, 0);
            for (unsigned f = 0; f < CHAR_FACTIONS; ++f)
                CharCliSetFactionMax(f, 0);
            CharCliAgentSetControlled(0);
            // The last page shown outlives the window that stored it. Without this reset, the
            // check that a first opening shows the factions would depend on which test ran before.
            AttribResetLastPage();
        });
        uitest::RootInterface::TearDown();
    }
    // Reads back the coded form of a text control, which the tests compare with freshly encoded
    // texts, so no check depends on the language the text would be decoded to. An empty array
    // gives an empty string, so its pointer is not used.
    static std::wstring Coded (FrameId text) {
        TArray<wchar_t> coded;
        CtlTextGetCodedText(text, &coded);
        return coded.Count() ? coded.Ptr() : L"";
    }
    // The same for multi-line text controls, which have their own call for the coded text. The
    // account page's name and notice are of this sort, its counters are not.
    static std::wstring CodedMl (FrameId text) {
        TArray<wchar_t> coded;
        CtlTextMlGetCodedText(text, &coded);
        return coded.Count() ? coded.Ptr() : L"";
    }
    // The tooltip functions return a plain pointer, and building a std::wstring from null is
    // undefined, so null becomes the empty string.
    static std::wstring Text (const wchar_t * coded) { return coded ? coded : L""; }
    // The control writes its answer through the result pointer. The zero start value is what the
    // caller gets if nothing is written.
    static uint32_t BarMax (FrameId bar) {
        uint32_t v = 0;
        FrameSendMessage(bar, CTL_PROGRESS_MSG_GET_MAX, nullptr, &v);
        return v;
    }
    static uint32_t BarValue (FrameId bar) {
        uint32_t v = 0;
        FrameSendMessage(bar, CTL_PROGRESS_MSG_GET_CURR, nullptr, &v);
        return v;
    }
    // The attribute list, the faction page and the title page each keep their scroll view as child
    // 0, so one helper finds the rows' list for the three of them.
    static FrameId ListPage (FrameId owner) { return CtlViewGetPage(FrameGetChild(owner, 0)); }
    // A mission whose row carries the flag, and one of the world.
    static unsigned MissionWith (uint32_t flag, uint32_t world) {
        // Starts at 1 because 0 is the answer for "none found". A zero argument switches its
        // criterion off, and with both given either one is enough: MissionWith(0, 2) returns the
        // first mission whose world is 2, whatever its flags.
        for (unsigned id = 1; id < 1440; ++id) {
            const MissionClientData & row = ConstMissionGetClientData(id);
            if ((flag && (row.missionFlags & flag)) || (world && row.world == world))
                return id;
        }
        return 0;
    }
};

TEST_F(Attrib, WindowShowsNameProfessionsAndKeepsThePage) {
    In([] {
        ASSERT_TRUE(CharCliPlayerAdd(PLAYER, ME, L"Rin Vale"));
        struct Case {
            uint8_t primary;
            uint8_t secondary;
            std::wstring shown;
        };
        const Case cases[] = {
            { 0, 0, L"" }, // none: left as it was
            { 2, 0, TextEncode(ConstCharGetProfessionName(2)) },
            { 2, 5, TextEncodeFormat(767, 10, TextEncode(ConstCharGetProfessionName(2)), 11, TextEncode(ConstCharGetProfessionName(5)), 0) },
            { 12, 0, TextEncode(3) }, // past the name table
        };
        for (const Case & c : cases) {
            // The look is set before the window is created, because the window reads the
            // professions as it is made. A new window for each case keeps the text of one case
            // from standing in for the next.
            GmTestAgentSetLook(ME, 0, 0, 1, c.primary, c.secondary);
            const FrameId w = FrameCreate(UiGetRootFrame(), 0, 700, Attributes, nullptr, nullptr);
            EXPECT_EQ(Coded(FrameGetChild(w, ATTRIB_CHILD_PROFESSIONS)), c.shown) << c.primary << "/" << c.secondary;
            EXPECT_EQ(Coded(FrameGetChild(w, ATTRIB_CHILD_NAME)), std::wstring(TextEncodeFormat(8, 7, L"Rin Vale", 0)));
            EXPECT_EQ(FrameGetTextStyle(FrameGetChild(w, ATTRIB_CHILD_NAME)), 8u);
            EXPECT_EQ(FrameGetTextStyle(FrameGetChild(w, ATTRIB_CHILD_PROFESSIONS)), 7u);
            FrameDestroy(w);
        }
        // A change of another agent's professions leaves the line.
        GmTestAgentSetLook(ME, 0, 0, 1, 2, 0);
        const FrameId w = FrameCreate(UiGetRootFrame(), 0, 700, Attributes, nullptr, nullptr);
        // The agent's own record now says profession 3 while the line still names 2. The broadcast
        // for ME + 1 must not make the window read the record again; the one for ME must. Without
        // the changed record both outcomes would look alike.
        GmTestAgentSetLook(ME, 0, 0, 1, 3, 0);
        AvMsgAgentProfessions other = { ME + 1, 3, 0 };
        FrameBroadcast(UI_MSG_AGENT_PROFESSIONS, &other, nullptr);
        EXPECT_EQ(Coded(FrameGetChild(w, ATTRIB_CHILD_PROFESSIONS)), std::wstring(TextEncode(ConstCharGetProfessionName(2))));
        AvMsgAgentProfessions mine = { ME, 3, 0 };
        FrameBroadcast(UI_MSG_AGENT_PROFESSIONS, &mine, nullptr);
        EXPECT_EQ(Coded(FrameGetChild(w, ATTRIB_CHILD_PROFESSIONS)), std::wstring(TextEncode(ConstCharGetProfessionName(3))));
        // The first opening shows the factions; the page shown last is kept.
        const FrameId pages = FrameGetChild(w, ATTRIB_CHILD_PAGES);
        // No page has the code -1, so a page control that gave no answer would fail the check
        // instead of passing as page 0, the account page.
        int32_t code = -1;
        FrameSendMessage(pages, CTL_PAGE_MSG_GET_CODE, nullptr, &code);
        EXPECT_EQ(code, ATTRIB_PAGE_FACTIONS);
        // Selecting a page and then destroying the window must leave its code behind. The next
        // window gets no parameter, so the stored code is its one source for opening on the
        // titles.
        FrameSendMessage(pages, CTL_PAGE_MSG_SELECT, (void *)(uintptr_t)ATTRIB_PAGE_TITLES, nullptr);
        FrameDestroy(w);
        EXPECT_EQ(AttribGetLastPage(), ATTRIB_PAGE_TITLES);
        const FrameId again = FrameCreate(UiGetRootFrame(), 0, 700, Attributes, nullptr, nullptr);
        code = -1;
        FrameSendMessage(FrameGetChild(again, ATTRIB_CHILD_PAGES), CTL_PAGE_MSG_GET_CODE, nullptr, &code);
        EXPECT_EQ(code, ATTRIB_PAGE_TITLES);
        FrameDestroy(again);
    });
}

// A window opened before the controlled character is there (reopened as
// the world is entered) shows the character once its view is made.
TEST_F(Attrib, WindowOpenedBeforeTheCharacterTakesItWhenItComes) {
    In([] {
        GmTestAgentSetLook(ME, 0, 0, 1, 2, 0);
        // The agent and its look already exist; just the link that makes it the controlled one is
        // missing. That is the state of a window opened too early.
        CharCliAgentSetControlled(0);
        MissionCliSetCharacterName(L"Rin Vale");
        const FrameId w = FrameCreate(UiGetRootFrame(), 0, 700, Attributes, nullptr, nullptr);
        const FrameId doll = FrameGetChild(FrameGetChild(w, ATTRIB_CHILD_DOLL), AGENT_DOLL_CHILD_DOLL);
        ASSERT_TRUE(doll);
        EXPECT_FALSE(FrameIsShown(doll));
        // The name the character entered with stands in for the player
        // record not yet come.
        EXPECT_EQ(Coded(FrameGetChild(w, ATTRIB_CHILD_NAME)), std::wstring(TextEncodeFormat(8, 7, L"Rin Vale", 0)));
        // Setting the controlled agent is not enough to fill the window. It waits for the created
        // broadcast that carries this agent's id, which is why the doll is still hidden after the
        // one for ME + 1.
        CharCliAgentSetControlled(ME);
        // Another agent's view changes nothing.
        FrameBroadcast(UI_MSG_AGENT_CREATED, (void *)(uintptr_t)(ME + 1), nullptr);
        EXPECT_FALSE(FrameIsShown(doll));
        // The entry name is cleared and the player record gets a different name, so "Ode Vane" can
        // come from nothing but the record, and a window that kept its first text would fail.
        MissionCliSetCharacterName(nullptr);
        ASSERT_TRUE(CharCliPlayerAdd(PLAYER, ME, L"Ode Vane"));
        FrameBroadcast(UI_MSG_AGENT_CREATED, (void *)(uintptr_t)ME, nullptr);
        EXPECT_TRUE(FrameIsShown(doll));
        EXPECT_EQ(Coded(FrameGetChild(w, ATTRIB_CHILD_NAME)), std::wstring(TextEncodeFormat(8, 7, L"Ode Vane", 0)));
        EXPECT_EQ(Coded(FrameGetChild(w, ATTRIB_CHILD_PROFESSIONS)), std::wstring(TextEncode(ConstCharGetProfessionName(2))));
        FrameDestroy(w);
    });
}

TEST_F(Attrib, HeaderIsAtLeastTheDollsHeight) {
    // Held outside the lambdas because creating, laying out and measuring happen in three separate
    // calls. The reference captures are good because w lives to the end of the test.
    FrameId w = 0;
    In([&] {
        w = FrameCreate(UiGetRootFrame(), 0, 700, Attributes, nullptr, nullptr);
        FrameSetRect(w, { 0, 0 }, { 300, 400 });
    });
    In([] {
        // Setting the rectangle does not place the children; the layout passes do. Several are run
        // so that sizes which depend on one another have settled before they are read.
        for (unsigned i = 0; i < 4; ++i)
            IFrameLayoutPass();
    });
    In([&] {
        MathVec2 pos = {}, size = {}, wpos = {}, wsize = {};
        FrameGetRects(w, &wpos, &wsize, nullptr, nullptr);
        FrameGetRects(FrameGetChild(w, ATTRIB_CHILD_STATS), &pos, &size, nullptr, nullptr);
        EXPECT_GT(wsize.y, 0);
        // The stats panel must leave room for the doll and a gap of 2. In a window 400 high its
        // far edge may lie at 346 at most, 400 - 52 - 2; the 0.01 allows for float rounding.
        EXPECT_LE(pos.y + size.y, wsize.y - ATTRIB_DOLL_SIZE - 2 + 0.01f);
        FrameDestroy(w);
    });
}

TEST_F(Attrib, ExperienceBarAndTooltip) {
    In([] {
        struct Case {
            uint32_t experience;
            uint32_t level;
            uint32_t max;
            uint32_t value;
            uint32_t tipText;
            uint32_t toNext;
        };
        // Level 1 takes 2000 points and level 2 takes 2600. So 2500 points are 500 into level 2,
        // and 2600 - 500 = 2100 are left to the next. The last case puts the experience near the
        // top of the 32-bit range, where sums with a further level's cost could wrap; the bar is
        // then a plain 1 of 1.
        const Case cases[] = {
            { 2500, 2, 2600, 500, 774, 2100 },
            { 0, 1, 2000, 0, 774, 2000 },
            { 0xfffffff0, 20, 1, 1, 775, 0 }, // the top level: full
        };
        for (const Case & c : cases) {
            // Experience and level are separate stats, and neither is set from the other here, so
            // both are written before the panel and the tooltip read them.
            CharCliSetStat(0, c.experience);
            CharCliSetStat(9, c.level);
            const FrameId panel = FrameCreate(UiGetRootFrame(), 0, 701, AttribStatsProc, nullptr, nullptr);
            const FrameId bar = FrameGetChild(panel, ATTRIB_STATS_CHILD_BAR);
            EXPECT_EQ(BarMax(bar), c.max) << c.experience;
            EXPECT_EQ(BarValue(bar), c.value) << c.experience;
            EXPECT_EQ(Text(AttribExperienceTipText()), std::wstring(TextEncodeFormat(c.tipText, 1, c.toNext, 0)));
            FrameDestroy(panel);
        }
        // Experience earned while shown moves the bar.
        CharCliSetStat(0, 100);
        const FrameId panel = FrameCreate(UiGetRootFrame(), 0, 701, AttribStatsProc, nullptr, nullptr);
        CharCliSetStat(0, 300);
        EXPECT_EQ(BarValue(FrameGetChild(panel, ATTRIB_STATS_CHILD_BAR)), 300u);
        FrameDestroy(panel);
    });
}

TEST_F(Attrib, StatLinesAndTheirTooltips) {
    In([] {
        CharCliSetStat(CHAR_STAT_SKILL_POINTS, 3);
        CharCliSetStat(CHAR_STAT_SKILL_POINTS_EARNED, 10);
        struct Case {
            unsigned stat;
            uint32_t label;
            std::wstring tip;
        };
        // Stat 13's tooltip tells the points spent and earned: 10 earned less 3 unspent gives 7.
        // Stat 5 has neither a label nor a tooltip of its own and falls back to text 3 for both.
        const Case cases[] = {
            { 9, 768, TextEncode(769) },
            { 13, 772, TextEncodeFormat(773, 1, 7, 2, 10, 0) },
            { 5, 3, TextEncode(3) }, // no name: logged
        };
        for (const Case & c : cases) {
            const FrameId line = FrameCreate(UiGetRootFrame(), 0, 702, GmCharStat, (void *)(uintptr_t)c.stat, nullptr);
            const FrameId stat = FrameGetChild(line, GM_CHAR_STAT_CHILD);
            EXPECT_EQ(Coded(FrameGetChild(stat, UI_CTL_STAT_CHILD_NAME)), std::wstring(TextEncode(c.label))) << c.stat;
            EXPECT_EQ(Text(GmCharStatTipText(c.stat)), c.tip) << c.stat;
            FrameDestroy(line);
        }
        // More unspent than earned shows none spent.
        CharCliSetStat(CHAR_STAT_SKILL_POINTS, 12);
        EXPECT_EQ(Text(GmCharStatTipText(13)), std::wstring(TextEncodeFormat(773, 1, 0, 2, 10, 0)));
        const FrameId line = FrameCreate(UiGetRootFrame(), 0, 702, GmCharStat, (void *)(uintptr_t)13, nullptr);
        CharCliSetStat(CHAR_STAT_SKILL_POINTS, 4);
        EXPECT_EQ(Coded(FrameGetChild(FrameGetChild(line, GM_CHAR_STAT_CHILD), UI_CTL_STAT_CHILD_VALUE)), std::wstring(TextEncodeFormat(4, 1, 4, 0)));
        FrameDestroy(line);
    });
}

TEST_F(Attrib, AttributeTooltipParts) {
    In([] {
        const unsigned a = 5;
        const std::wstring name = TextEncode(ConstAttribGetName(a));
        // The record's values are the attribute, its base rank, its level, the points a lowering
        // gives back and the points a raise costs. Here the rank is 4, the level 6, the refund 2
        // and the cost 5, with 3 of 30 points available.
        ASSERT_TRUE(CharCliAttribSetRecord(ME, { a, 4, 6, 2, 5 }));
        ASSERT_TRUE(CharCliAttribSetPoints(ME, 3, 30));
        TArray<wchar_t> expected;
        TextAppendFormat(&expected, 708, 1, 4, 2, 6, 10, name.c_str(), 0);
        EXPECT_EQ(Text(GmTipCharAttribText(ME, a, GM_TIP_ATTRIB_LEVEL)), std::wstring(expected.Ptr()));
        // The text functions append to the array, so it is emptied before each new expectation;
        // otherwise the earlier tooltip would stay in front.
        expected.ArrayTruncate(0);
        // Raising from rank 4 to 5 costs 5 points. Just 3 are available, so the tooltip adds text
        // 712 with the 5 - 3 = 2 points still needed.
        TextAppendFormat(&expected, 711, 1, 5, 2, 4, 3, 5, 10, name.c_str(), 0);
        TextAppendFormat(&expected, 712, 10, name.c_str(), 1, 2, 0);
        EXPECT_EQ(Text(GmTipCharAttribText(ME, a, GM_TIP_ATTRIB_INC)), std::wstring(expected.Ptr()));
        // Outside an outpost without the option the lowering tip says why.
        MissionCliContext()->mapKind = 1;
        expected.ArrayTruncate(0);
        TextAppendFormat(&expected, 709, 1, 2, 2, 4, 3, 3, 10, name.c_str(), 0);
        TextAppend(&expected, 710);
        EXPECT_EQ(Text(GmTipCharAttribText(ME, a, GM_TIP_ATTRIB_DEC)), std::wstring(expected.Ptr()));
        expected.ArrayTruncate(0);
        // With no part chosen the tooltip is the general one: the name, text 2 and then the
        // description, with nothing about this agent's ranks.
        TextAppend(&expected, ConstAttribGetName(a));
        TextAppend(&expected, 2);
        TextAppend(&expected, ConstAttribGetDescription(a));
        EXPECT_EQ(Text(GmTipCharAttribText(ME, a, 0)), std::wstring(expected.Ptr()));
        // An equal level uses 707.
        ASSERT_TRUE(CharCliAttribSetRecord(ME, { a, 4, 4, 2, 5 }));
        // Only the first three characters are compared, so this checks how the text begins and not
        // the arguments that come after.
        EXPECT_EQ(Text(GmTipCharAttribText(ME, a, GM_TIP_ATTRIB_LEVEL)).substr(0, 3), std::wstring(TextEncodeFormat(707, 1, 4, 2, 4, 10, name.c_str(), 0)).substr(0, 3));
    });
}

TEST_F(Attrib, RowsFollowTheRecords) {
    In([] {
        struct Case {
            CharAttrib record;
            uint32_t points;
            unsigned map;
            bool option;
            bool lockedMission;
            bool decShown, decEnabled, incShown, incEnabled;
            uint32_t color;
        };
        // A button can be shown yet disabled. With 5 points and a cost of 6 the raise button stays
        // but is off, while a cost of -1 means there is no next rank and hides it. At rank 0 the
        // lowering button is hidden though its enabled state stays on. The colour compares level
        // with base rank: 7 over 4 is above, 2 under 4 is below.
        const Case cases[] = {
            { { 1, 0, 0, 0, 1 }, 5, MISSION_MAP_OUTPOST, false, false, false, true, true, true, ATTRIB_LEVEL_COLOR_EQUAL }, // rank 0
            { { 1, 12, 12, 3, -1 }, 5, MISSION_MAP_OUTPOST, false, false, true, true, false, false, ATTRIB_LEVEL_COLOR_EQUAL }, // no next rank
            { { 1, 4, 4, 1, 6 }, 5, MISSION_MAP_OUTPOST, false, false, true, true, true, false, ATTRIB_LEVEL_COLOR_EQUAL }, // too few points
            { { 1, 4, 7, 1, 2 }, 5, 1, false, false, true, false, true, true, ATTRIB_LEVEL_COLOR_ABOVE },
            { { 1, 4, 2, 1, 2 }, 5, 1, true, false, true, true, true, true, ATTRIB_LEVEL_COLOR_BELOW }, // the option bit
            { { 1, 4, 4, 1, 2 }, 5, 1, false, true, true, false, true, false, ATTRIB_LEVEL_COLOR_EQUAL }, // the mission's flag
            { { 1, 2, -3, 1, 2 }, 5, MISSION_MAP_OUTPOST, false, false, true, true, true, true, ATTRIB_LEVEL_COLOR_BELOW }, // negative level
        };
        // The mission is looked up in the game's own table by its flag, so no id is fixed here.
        // Mission 0 would not carry the flag, and the locked case would then test nothing, hence
        // the assertion.
        const unsigned locked = MissionWith(ATTRIB_MISSION_FLAG_LOCKED, 0);
        ASSERT_NE(locked, 0u);
        for (const Case & c : cases) {
            SCOPED_TRACE(testing::Message() << "rank " << c.record.baseRank << " level " << c.record.level << " map " << c.map);
            MissionCliContext()->mapKind = c.map;
            MissionCliContext()->stateFlags = c.option ? MISSION_STATE_READY_90 : 0;
            MissionCliContext()->missionId = c.lockedMission ? locked : 0;
            // Each case uses attribute 1, so its record takes the place of the one before.
            // Context, record and points are written before the list gets its agent, because the
            // row takes its first look from them.
            ASSERT_TRUE(CharCliAttribSetRecord(ME, c.record));
            ASSERT_TRUE(CharCliAttribSetPoints(ME, c.points, 100));
            const FrameId list = FrameCreate(UiGetRootFrame(), 0, 703, AttribListProc, nullptr, nullptr);
            FrameSendMessage(list, ATTRIB_LIST_MSG_SET_AGENT, (void *)(uintptr_t)ME, nullptr);
            // Rows are found by attribute number, not by their place in the list; this asks for
            // attribute 1.
            const FrameId row = CtlFrameListGetItemFrameId(ListPage(list), 1);
            ASSERT_TRUE(row);
            const FrameId dec = FrameGetChild(row, ATTRIB_ROW_CHILD_DEC), inc = FrameGetChild(row, ATTRIB_ROW_CHILD_INC);
            EXPECT_EQ(FrameIsShown(dec), c.decShown);
            // Each button is a frame with the real button as its child 0. Showing and hiding act
            // on the outer frame, enabling and clicks on the inner one, so the two states are read
            // from different frames.
            EXPECT_EQ(FrameIsEnabled(FrameGetChild(dec, 0)), c.decEnabled);
            EXPECT_EQ(FrameIsShown(inc), c.incShown);
            EXPECT_EQ(FrameIsEnabled(FrameGetChild(inc, 0)), c.incEnabled);
            const FrameId level = FrameGetChild(FrameGetChild(row, ATTRIB_ROW_CHILD_LEVEL), 0);
            uint32_t color = 0;
            FrameSendMessage(level, CTLTEXT_MSG_GET_COLOR, nullptr, &color);
            EXPECT_EQ(color, c.color);
            // A negative level is displayed as 0, yet the colour still goes by the real value: -3
            // against rank 2 shows 0 in the colour for below.
            EXPECT_EQ(Coded(level), std::wstring(TextEncodeFormat(4, 1, c.record.level < 0 ? 0 : c.record.level, 0)));
            FrameDestroy(list);
        }
    });
}

TEST_F(Attrib, ListAddsRemovesAndRaises) {
    In([] {
        ASSERT_TRUE(CharCliAttribSetRecord(ME, { 2, 3, 3, 1, 2 }));
        ASSERT_TRUE(CharCliAttribSetPoints(ME, 10, 30));
        const FrameId list = FrameCreate(UiGetRootFrame(), 0, 703, AttribListProc, nullptr, nullptr);
        EXPECT_TRUE(CtlFrameListIsEmpty(ListPage(list))); // no agent yet
        FrameSendMessage(list, ATTRIB_LIST_MSG_SET_AGENT, (void *)(uintptr_t)ME, nullptr);
        const FrameId row = CtlFrameListGetItemFrameId(ListPage(list), 2);
        ASSERT_TRUE(row);
        // The same agent again keeps the rows.
        FrameSendMessage(list, ATTRIB_LIST_MSG_SET_AGENT, (void *)(uintptr_t)ME, nullptr);
        // An unchanged frame id shows that the row was kept and not destroyed and made again, so
        // giving the same agent twice is harmless to anyone holding a row.
        EXPECT_EQ(CtlFrameListGetItemFrameId(ListPage(list), 2), row);
        // A new record adds a row; another agent's adds none.
        ASSERT_TRUE(CharCliAttribSetRecord(ME, { 7, 0, 0, 0, 1 }));
        // The list takes both broadcasts but has to compare the agent before it adds a row.
        // Attribute 8 belongs to ME + 1 and must not appear among the rows of ME.
        ASSERT_TRUE(CharCliAttribSetRecord(ME + 1, { 8, 0, 0, 0, 1 }));
        EXPECT_TRUE(CtlFrameListGetItemFrameId(ListPage(list), 7));
        EXPECT_FALSE(CtlFrameListGetItemFrameId(ListPage(list), 8));
        // The raise button's click raises through the character client.
        const FrameId inc = FrameGetChild(FrameGetChild(row, ATTRIB_ROW_CHILD_INC), 0);
        // The raise takes effect in the client's record within the click: rank 3 becomes 4, and
        // the cost of 2 leaves 10 - 2 = 8 points.
        FrameSendMessage(inc, CTL_BTN_MSG_CLICK, nullptr, nullptr);
        EXPECT_EQ(CharCliAttribGet(ME, 2).baseRank, 4u);
        EXPECT_EQ(CharCliAttribGetPointsAvail(ME), 8u);
        EXPECT_FALSE(FrameIsShown(FrameGetChild(row, ATTRIB_ROW_CHILD_INC))); // the next cost is not known yet
        ASSERT_TRUE(CharCliAttribRemove(ME, 7));
        EXPECT_FALSE(CtlFrameListGetItemFrameId(ListPage(list), 7));
        FrameDestroy(list);
        // A row for an attribute past the table is refused, not asserted.
        AttribRowParam bad = { ME, CHAR_ATTRIBS + 3 };
        const FrameId orphan = FrameCreate(UiGetRootFrame(), 0, 704, AttribListItemProc, &bad, nullptr);
        EXPECT_FALSE(FrameGetChild(orphan, ATTRIB_ROW_CHILD_DEC));
        FrameDestroy(orphan);
    });
}

TEST_F(Attrib, ButtonSkinLooks) {
    struct Case {
        unsigned kind, state;
        bool over;
        AttribBtnLook look;
    };
    // The image is the state plus 4 times the kind: the raise button pushed gives 2 + 4 = 6,
    // disabled 3 + 4 = 7. The label sits one unit to the left in states 1 and 3, and the raise
    // button's label moves from -2 to -3 when pushed or disabled. The offsets are small whole
    // numbers, which floats hold exactly, so plain equality works.
    const Case cases[] = {
        { ATTRIB_BTN_DEC, 0, false, { 0, 0xfff0f0f0, 0, -1 } },
        { ATTRIB_BTN_DEC, 1, true, { 1, 0xfffff5df, -1, -1 } },
        { ATTRIB_BTN_INC, 2, false, { 6, 0xfff0f0f0, 0, -3 } },
        { ATTRIB_BTN_INC, 3, false, { 7, 0xffa0a0a0, -1, -3 } },
        { ATTRIB_BTN_DEC, 3, false, { 3, 0xffa0a0a0, -1, -1 } },
        { ATTRIB_BTN_INC, 0, false, { 4, 0xfff0f0f0, 0, -2 } },
    };
    for (const Case & c : cases) {
        const AttribBtnLook l = AttribBtnGetLook(c.kind, c.state, c.over);
        EXPECT_EQ(l.image, c.look.image) << c.kind << c.state;
        EXPECT_EQ(l.color, c.look.color) << c.kind << c.state;
        EXPECT_EQ(l.dx, c.look.dx) << c.kind << c.state;
        EXPECT_EQ(l.dy, c.look.dy) << c.kind << c.state;
    }
    unsigned count = 0;
    const int32_t * values = nullptr;
    // Asserted, not just expected, because a refused list would leave the pointer null and the
    // next lines read through it.
    ASSERT_TRUE(AttribPrefValueList(0, &count, &values));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 0);
    EXPECT_FALSE(AttribPrefValueList(1, &count, &values));
}

TEST_F(Attrib, FactionRowsShowWhatTheCharacterHas) {
    In([] {
        const FrameId page = FrameCreate(UiGetRootFrame(), 0, 705, AttribFactionPageProc, nullptr, nullptr);
        const FrameId list = ListPage(page);
        struct Shown {
            unsigned faction;
            bool shown;
            uint32_t position;
        };
        // Checks each row's visibility, its position flags and its separator together. The
        // separator depends on the last flag alone, so a hidden row with position 0 still has one.
        auto check = [&] (const std::vector<Shown> & expected) {
            for (const Shown & s : expected) {
                const FrameId row = CtlFrameListGetItemFrameId(list, (int32_t)s.faction);
                EXPECT_EQ(FrameIsShown(row), s.shown) << s.faction;
                EXPECT_EQ(AttribFactionRowGetPosition(row), s.position) << s.faction;
                EXPECT_EQ(FrameGetChild(row, ATTRIB_FACTION_CHILD_SEPARATOR) != 0, !(s.position & ATTRIB_ROW_LAST)) << s.faction;
            }
        };
        // Without points faction 2 is the one row shown. It is first and last at once, so its
        // position is 0x1 | 0x2 = 3 and it has no separator.
        check({ { 0, false, 0 }, { 1, false, 0 }, { 2, true, 3 }, { 3, false, 0 } });
        // The first point of faction 3 shows the others; faction 2 stays first.
        CharCliSetStat(6, 1);
        check({ { 2, true, ATTRIB_ROW_FIRST }, { 0, true, 0 }, { 1, true, 0 }, { 3, true, ATTRIB_ROW_LAST } });
        FrameId first = 0;
        int32_t code = -1;
        CtlFrameListGetItem(list, CTL_FRAMELIST_REL_FIRST, 0, &first, &code);
        EXPECT_EQ(code, 2);
        // A cap change refreshes that faction's bar only.
        CharCliSetStat(3, 40);
        CharCliSetStat(1, 70);
        const FrameId bar1 = FrameGetChild(CtlFrameListGetItemFrameId(list, 1), ATTRIB_FACTION_CHILD_BAR);
        const FrameId bar0 = FrameGetChild(CtlFrameListGetItemFrameId(list, 0), ATTRIB_FACTION_CHILD_BAR);
        ASSERT_TRUE(CharCliSetFactionMax(1, 5000));
        EXPECT_EQ(BarMax(bar1), 5000u);
        EXPECT_EQ(BarValue(bar1), 40u);
        EXPECT_EQ(BarMax(bar0), 0u);
        CharCliSetStat(2, 1234);
        EXPECT_EQ(Text(AttribFactionTipText(0)), std::wstring(TextEncodeFormat(695, 1, 1234, 0)));
        FrameDestroy(page);
        // In world 2 every row shows without points.
        for (unsigned s : { 1u, 2u, 3u, 4u, 5u, 6u })
            CharCliSetStat(s, 0);
        const unsigned mission = MissionWith(0, 2);
        // Depends on the game's table: if it has no mission of world 2 the lookup gives 0 and this
        // part is passed over.
        if (mission) {
            MissionCliContext()->missionId = mission;
            const FrameId world = FrameCreate(UiGetRootFrame(), 0, 705, AttribFactionPageProc, nullptr, nullptr);
            EXPECT_TRUE(FrameIsShown(CtlFrameListGetItemFrameId(ListPage(world), 0)));
            FrameDestroy(world);
        }
    });
}

// Adds short ways to fill the title records. A title's state names its present tier and where that
// starts, the next tier and the points it needs, and the first tier that may be displayed. The
// tiers are records of their own, so a test defines them before it makes titles that refer to
// them.
class AttribTitles : public Attrib {
protected:
    // A title record with its progress and state; tiers named "T<n>".
    static void Title (unsigned index, uint32_t flags, uint32_t points, CharTitleState state) {
        // The helpers return nothing because Google Test's ASSERT macros leave the function with a
        // plain return. The title comes first, as progress and state belong to it.
        ASSERT_TRUE(CharCliTitleSet(index, { 100 + index, index, 100 }));
        ASSERT_TRUE(CharCliTitleSetProgress(index, { flags, points }));
        ASSERT_TRUE(CharCliTitleSetState(index, state));
    }
    static void Tier (unsigned tier, uint32_t rank) {
        // The tier record is given a pointer into these strings, and static storage keeps that
        // pointer good after the helper returns. The array has 16 places, so tier numbers must
        // stay below 16.
        static std::wstring s_names[16];
        s_names[tier] = TextEncodeFormat(8, 7, (L"T" + std::to_wstring(tier)).c_str(), 0);
        ASSERT_TRUE(CharCliTitleTierSet(tier, { 0, rank, { s_names[tier].c_str(), nullptr }, { nullptr, nullptr } }));
    }
    static std::vector<int32_t> Order (FrameId list) {
        std::vector<int32_t> codes;
        FrameId item = 0;
        int32_t code = 0;
        CtlFrameListGetItem(list, CTL_FRAMELIST_REL_FIRST, 0, &item, &code);
        // Walks the list in its shown order, asking each time for the item after the last code. At
        // the end nothing is found, next keeps its 0 and the loop stops; that is why next is set
        // anew on each turn.
        while (item) {
            codes.push_back(code);
            FrameId next = 0;
            CtlFrameListGetItem(list, CTL_FRAMELIST_REL_AFTER, code, &next, &code);
            item = next;
        }
        return codes;
    }
};

TEST_F(AttribTitles, FractionsKeepWithinTheBar) {
    In([] {
        for (unsigned t = 1; t < 6; ++t)
            Tier(t, t);
        struct Case {
            uint32_t flags, points;
            CharTitleState state;
            AttribTitleFraction fraction;
        };
        // In the plain case the bar runs from the present tier to the next: 700 points between 500
        // and 1500 give 200 of 1000. Points under the start give 0 instead of wrapping. A next
        // tier of -1 points, or one at or below the start, leaves no span to divide and gives 1 of
        // 1. With the no-rank flag the maximum is 1000 and 1500 is cut to it.
        const Case cases[] = {
            { CHAR_TITLE_PROGRESS_NO_RANK, 1500, { 1, 0, 2, 2000, 1, nullptr, nullptr }, { 1000, 1000 } }, // tenths
            { 0, 700, { 5, 500, 0, -1, 1, nullptr, nullptr }, { 1, 1 } }, // complete
            { 0, 700, { 2, 500, 3, 1500, 1, nullptr, nullptr }, { 200, 1000 } },
            { 0, 300, { 2, 500, 3, 1500, 1, nullptr, nullptr }, { 0, 1000 } }, // below the tier's start
            { 0, 600, { 2, 500, 3, 400, 1, nullptr, nullptr }, { 1, 1 } }, // next tier at or below the start
        };
        for (const Case & c : cases) {
            Title(0, c.flags, c.points, c.state);
            const AttribTitleFraction f = AttribTitleGetFraction(0);
            EXPECT_EQ(f.value, c.fraction.value) << c.points;
            EXPECT_EQ(f.maximum, c.fraction.maximum) << c.points;
        }
    });
}

TEST_F(AttribTitles, RowsSortShowAndDisplay) {
    In([] {
        // Tiers 1 to 5 have their own number as rank, tiers 6 and 7 have rank 0. Title 3 stands on
        // tier 6, so it counts as unranked.
        for (unsigned t = 1; t < 8; ++t)
            Tier(t, t < 6 ? t : 0);
        ASSERT_TRUE(CharCliPlayerSetRecord({ PLAYER, 0, 0 }));
        Title(0, 0, 700, { 2, 500, 3, 1500, 1, nullptr, nullptr }); // ranked 2, 20 %
        Title(1, 0, 900, { 2, 500, 3, 1500, 1, nullptr, nullptr }); // ranked 2, 40 %
        Title(2, 0, 100, { 5, 0, 0, -1, 1, nullptr, nullptr }); // complete
        Title(3, 0, 50, { 6, 0, 7, 80, 1, nullptr, nullptr }); // no rank
        Title(4, 0, 0, { 3, 0, 4, 10, 1, nullptr, nullptr }); // no points: no row; ranked 3
        Title(5, 0, 600, { 3, 500, 4, 1500, 1, nullptr, nullptr }); // ranked 3
        const FrameId page = FrameCreate(UiGetRootFrame(), 0, 706, AttribTitlePageProc, nullptr, nullptr);
        const FrameId list = ListPage(page);
        // The ranks are 5, 3, 2, 2 and none. Titles 1 and 0 share rank 2, so their progress
        // decides: 400 of 1000 goes before 200 of 1000. The unranked title comes last and has no
        // rank panel.
        EXPECT_EQ(Order(list), (std::vector<int32_t>{ 2, 5, 1, 0, 3 }));
        EXPECT_EQ(AttribTitleRowGetPosition(CtlFrameListGetItemFrameId(list, 2)), ATTRIB_ROW_FIRST);
        EXPECT_EQ(AttribTitleRowGetPosition(CtlFrameListGetItemFrameId(list, 3)), ATTRIB_ROW_LAST);
        EXPECT_FALSE(FrameGetChild(CtlFrameListGetItemFrameId(list, 3), ATTRIB_TITLE_CHILD_PANEL));
        EXPECT_TRUE(FrameGetChild(CtlFrameListGetItemFrameId(list, 2), ATTRIB_TITLE_CHILD_PANEL));
        // Points for title 4 add its row at its sorted place.
        ASSERT_TRUE(CharCliTitleSetProgress(4, { 0, 5 }));
        EXPECT_EQ(Order(list), (std::vector<int32_t>{ 2, 4, 5, 1, 0, 3 }));
        // Title 0 passing title 1 moves up.
        ASSERT_TRUE(CharCliTitleSetProgress(0, { 0, 1400 }));
        EXPECT_EQ(Order(list), (std::vector<int32_t>{ 2, 4, 5, 0, 1, 3 }));
        // The displayed title's button is on; clicking it hides (the button
        // goes off); below the first displayable tier there is no button.
        ASSERT_TRUE(CharCliPlayerSetAux(PLAYER, 5));
        const FrameId display = FrameGetChild(CtlFrameListGetItemFrameId(list, 2), ATTRIB_TITLE_CHILD_DISPLAY);
        EXPECT_TRUE(CtlBtnIsChecked(display));
        FrameSendMessage(display, CTL_BTN_MSG_CLICK, nullptr, nullptr);
        EXPECT_FALSE(CtlBtnIsChecked(display));
        // The first tier that may be displayed is now 3 while the title is on tier 2, so its
        // button is hidden; the row itself stays.
        Title(1, 0, 900, { 2, 500, 3, 1500, 3, nullptr, nullptr });
        EXPECT_FALSE(FrameIsShown(FrameGetChild(CtlFrameListGetItemFrameId(list, 1), ATTRIB_TITLE_CHILD_DISPLAY)));
        FrameDestroy(page);
    });
}

TEST_F(AttribTitles, TooltipNamesTheNextAndFirstShownTiers) {
    In([] {
        for (unsigned t = 1; t < 5; ++t)
            Tier(t, t);
        // The description is a format with places 10 and 11, empty for now. The tooltip fills them
        // with the next tier's name and the points it needs. The string is kept in a local because
        // the title's state is given a pointer to it.
        const std::wstring description = TextEncodeFormat(600, 10, L"", 11, L"", 0);
        // The title is on tier 1, the next tier needs 300 points, and display starts at tier 3.
        // Since that is still ahead, a second line naming tier 3 follows the description, after
        // text 7.
        Title(0, 0, 100, { 1, 50, 2, 300, 3, nullptr, description.c_str() });
        std::wstring expected = TextEncodeCodedFormat(description.c_str(), 10, CharCliGetTitle(2, 0, false), 11, CharCliFormatTitlePoints(0, 300), 0);
        expected = TextConcat(expected.c_str(), 7);
        expected = TextConcatFormat(expected.c_str(), 32619, 10, CharCliGetTitle(3, 0, false), 0);
        EXPECT_EQ(Text(AttribTitleTipText(0)), expected);
        // A next tier without a name shows the text of no text.
        Title(0, 0, 100, { 1, 0, 9, 300, 1, nullptr, description.c_str() });
        EXPECT_EQ(Text(AttribTitleTipText(0)), std::wstring(TextEncodeCodedFormat(description.c_str(), 10, TextEncode(3), 11, CharCliFormatTitlePoints(0, 300), 0)));
        // A next tier at -1 points means the title is complete. The tooltip then leaves the
        // description out and names the reached tier and the title instead.
        Title(0, 0, 100, { 4, 0, 0, -1, 1, nullptr, nullptr });
        EXPECT_EQ(Text(AttribTitleTipText(0)), std::wstring(TextEncodeFormat(27531, 10, CharCliGetTitle(4, 0, false), 11, TextEncode(ConstTitleGetClientData(100).nameText), 0)));
    });
}

TEST_F(Attrib, AccountPageNameAndCounters) {
    In([] {
        const FrameId page = FrameCreate(UiGetRootFrame(), 0, 707, AttribAccountPageProc, nullptr, nullptr);
        const FrameId name = FrameGetChild(page, ATTRIB_ACCOUNT_CHILD_NAME);
        const FrameId section = FrameGetChild(page, ATTRIB_ACCOUNT_CHILD_SECTION);
        // The rows of the section's list are found by counter kind; the checks on this page follow
        // kind 2.
        const FrameId row = CtlFrameListGetItemFrameId(FrameGetChild(section, ATTRIB_SECTION_CHILD_LIST), 2);
        const FrameId value = FrameGetChild(FrameGetChild(row, ATTRIB_COUNTER_CHILD_STAT), UI_CTL_STAT_CHILD_VALUE);
        EXPECT_FALSE(FrameIsShown(name));
        EXPECT_EQ(FrameGetTextStyle(FrameGetChild(section, ATTRIB_SECTION_CHILD_HEADER)), 8u);
        EXPECT_EQ(Coded(value), L"");
        EXPECT_EQ(CodedMl(FrameGetChild(page, ATTRIB_ACCOUNT_CHILD_NOTICE)), std::wstring(TextEncode(59946)));
        const std::wstring account = TextEncodeFormat(8, 7, L"Ash", 0);
        // Kind 2 shows the sixth counter, here -6. A negative value is given as its magnitude in
        // text 5, while zero, checked further down, uses text 4. Its neighbours hold other values,
        // so a row reading the wrong place would be noticed.
        const int32_t counters[CHAR_ACCOUNT_COUNTERS] = { 1, 2, 3, 0, 5, -6 };
        ASSERT_TRUE(CharCliSetAcctNameData(account.c_str(), counters));
        EXPECT_TRUE(FrameIsShown(name));
        EXPECT_EQ(CodedMl(name), std::wstring(TextEncodeFormat(59947, 10, account.c_str(), 0)));
        EXPECT_EQ(Coded(value), std::wstring(TextEncodeFormat(5, 1, 6, 0))); // kind 2: counter 6, negative
        // An empty account name hides the line again, as before any data had come, instead of
        // leaving a line with no name in it.
        ASSERT_TRUE(CharCliSetAcctNameData(L"", counters));
        EXPECT_FALSE(FrameIsShown(name));
        const int32_t zeros[CHAR_ACCOUNT_COUNTERS] = {};
        // The counters can also come without the name, and the row has to follow that as well.
        // These zeros stay set for the row of kind 3 at the end of the test.
        ASSERT_TRUE(CharCliSetAcctCounters(zeros));
        EXPECT_EQ(Coded(value), std::wstring(TextEncodeFormat(4, 1, 0, 0)));
        // An unlock bit other than 549 changes nothing.
        CtlTextMlSetCodedText(FrameGetChild(page, ATTRIB_ACCOUNT_CHILD_NOTICE), TextEncode(9));
        uint32_t bit[2] = { 548, 1 };
        FrameBroadcast(UI_MSG_CHAR_UNLOCK_SET, bit, nullptr);
        EXPECT_EQ(CodedMl(FrameGetChild(page, ATTRIB_ACCOUNT_CHILD_NOTICE)), std::wstring(TextEncode(9)));
        // Now the bit is the one the notice watches, so the marker gives way to the usual text.
        // That text is the same as at creation although the message says 1, because the broadcast
        // is made by hand and the test changes no unlock record.
        bit[0] = ATTRIB_UNLOCK_NOTICE_BIT;
        FrameBroadcast(UI_MSG_CHAR_UNLOCK_SET, bit, nullptr);
        EXPECT_EQ(CodedMl(FrameGetChild(page, ATTRIB_ACCOUNT_CHILD_NOTICE)), std::wstring(TextEncode(59946)));
        FrameDestroy(page);
        // Kind 3 with a zero counter shows its text.
        const FrameId kind3 = FrameCreate(UiGetRootFrame(), 0, 708, AttribAccountCounterProc, (void *)(uintptr_t)3, nullptr);
        EXPECT_EQ(Coded(FrameGetChild(FrameGetChild(kind3, ATTRIB_COUNTER_CHILD_STAT), UI_CTL_STAT_CHILD_VALUE)), std::wstring(TextEncode(63456)));
        FrameDestroy(kind3);
    });
}

} // namespace
