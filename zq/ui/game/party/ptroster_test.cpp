// The roster against the party client fed by the loopback server: its
// counts and notifications, the selection moving between rows, the
// incoming invitations' auto-select, the team agents' lists and the
// player rows' hero slots.
#include "base/rtl/math.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charplayer.h"
#include "zq/const/const.h"
#include "zq/ui/game/party/party.h"
#include "zq/ui/game/party/pttest.h"

#include "engine/text/text.h"
#include "engine/text/textshowtest.h"
#include "zq/agentview/avselect.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmagentstatus.h"
#include "zq/ui/game/gmcommander.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace pttest;

namespace {

testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

std::wstring s_label;
int32_t LabelSpyProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == CTL_BTN_MSG_SET_CODED_TEXT && msg)
        s_label = texttest::Show(static_cast<const wchar_t *>(msg));
    return FrameDefProc(hdr, msg, result);
}

class Roster : public Party {
protected:
    FrameId m_holder = 0;
    FrameId m_roster = 0;

    // A roster of the party (0 the own one) under a listening frame.
    void Open (uint32_t style = 0x300, unsigned partyId = 0) {
        m_holder = Listener({});
        In([&] {
            m_roster = FrameCreate(m_holder, style, 1, PtRosterProc, reinterpret_cast<void *>((uintptr_t)partyId), nullptr);
            FrameSetRect(m_holder, { 0, 0 }, { 300, 400 });
            FrameSetRect(m_roster, { 0, 0 }, { 300, 400 });
        });
    }
    FrameId List (int32_t id) const { return FrameGetChild(m_roster, id); }
    FrameId Row (int32_t list, uint32_t code) const { return FrameGetChild(List(list), (int32_t)code); }
    unsigned Rows (int32_t list) const {
        unsigned n = 0;
        if (const FrameId l = List(list))
            for (FrameId c = FrameGetRelative(l, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(l, FRAME_REL_NEXT_CHILD, c))
                ++n;
        return n;
    }
    // A row's name line reports a click.
    void Click (FrameId row) { FrameNotifyParent(FrameGetChild(row, 0), 6, 1, nullptr); }
    static bool Selected (FrameId row) {
        uint32_t flags = 0;
        FrameSendMessage(FrameGetChild(row, 0), AGENT_STATUS_MSG_GET_FLAGS, nullptr, &flags);
        return (flags & AGENT_STATUS_FLAG_SELECTED) != 0;
    }
    PtSelection Selection () const {
        PtSelection s = {};
        FrameSendMessage(m_roster, PT_ROSTER_MSG_GET_SELECTION, nullptr, &s);
        return s;
    }
    static std::vector<uint32_t> HasMembers () {
        std::vector<uint32_t> out;
        for (const Heard & h : HeardOf(PT_NOTIFY_HAS_MEMBERS))
            out.push_back(h.words[0]);
        return out;
    }
};

TEST_F(Roster, CountsFollowTheMembersAndRepeatsAreIgnored) {
    OwnParty({ ME }, 1, {}, { 601, 602 });
    Open();
    In([&] {
        EXPECT_EQ(Rows(PT_ROSTER_CHILD_PLAYERS), 1u);
        EXPECT_EQ(Rows(PT_ROSTER_CHILD_HENCHMEN), 2u);
        EXPECT_EQ(HasMembers(), (std::vector<uint32_t>{ 1 }));
        Listened().clear();
    });
    // The server repeats an add: the row stays alone and uncounted.
    Send(PS_MSG_PLAYER_ADD, OWN_PARTY, ME, 0);
    Send(PS_MSG_HENCHMAN_CLEAR, OWN_PARTY);
    In([&] {
        EXPECT_EQ(Rows(PT_ROSTER_CHILD_PLAYERS), 1u);
        EXPECT_EQ(Rows(PT_ROSTER_CHILD_HENCHMEN), 0u);
        EXPECT_TRUE(HasMembers().empty());
    });
    // A removal of a player never listed lowers nothing; the last one
    // leaving tells the parent once.
    Send(PS_MSG_PLAYER_REMOVE, OWN_PARTY, 77);
    In([&] { EXPECT_TRUE(HasMembers().empty()); });
    Send(PS_MSG_PLAYER_REMOVE, OWN_PARTY, ME);
    In([&] {
        EXPECT_EQ(Rows(PT_ROSTER_CHILD_PLAYERS), 0u);
        EXPECT_EQ(HasMembers(), (std::vector<uint32_t>{ 0 }));
    });
}

TEST_F(Roster, ASelectionMovesFromRowToRow) {
    OwnParty({ ME, 11 }, 1, {}, { 601 });
    Open();
    In([&] {
        Click(Row(PT_ROSTER_CHILD_PLAYERS, 11));
        EXPECT_TRUE(Selected(Row(PT_ROSTER_CHILD_PLAYERS, 11)));
        EXPECT_EQ(Selection().memberType, PT_MEMBER_TYPE_PLAYER);
        Click(Row(PT_ROSTER_CHILD_HENCHMEN, 601));
        EXPECT_FALSE(Selected(Row(PT_ROSTER_CHILD_PLAYERS, 11)));
        EXPECT_TRUE(Selected(Row(PT_ROSTER_CHILD_HENCHMEN, 601)));
        const PtSelection s = Selection();
        EXPECT_EQ(s.memberType, PT_MEMBER_TYPE_HENCHMAN);
        EXPECT_EQ(s.selected, 1u);
        EXPECT_EQ(s.id, 601u);
        // The parent heard each change: the player, then the henchman.
        const auto changes = HeardOf(PT_NOTIFY_SELECTION);
        ASSERT_EQ(changes.size(), 2u);
        EXPECT_EQ(changes[1].words[1], PT_MEMBER_TYPE_HENCHMAN);
        Listened().clear();
    });
    // The selected henchman leaving clears the selection.
    Send(PsMsgTwo{ PS_MSG_HENCHMAN_REMOVE, OWN_PARTY, 601 });
    In([&] {
        EXPECT_EQ(Selection().selected, 0u);
        ASSERT_EQ(HeardOf(PT_NOTIFY_SELECTION).size(), 1u);
        EXPECT_EQ(HeardOf(PT_NOTIFY_SELECTION)[0].words[0], 0u);
    });
}

TEST_F(Roster, IncomingInvitationsKeepOneSelected) {
    Mission(2, MISSION_MAP_OUTPOST);
    OwnParty({ ME });
    for (unsigned party : { 21u, 22u, 23u }) {
        Transfer(party, { party + 100 });
        Send(PS_MSG_INVITE_RECEIVED, party);
    }
    Open(0x300 | PT_ROSTER_STYLE_INCOMING_INVITES_ONLY);
    In([&] {
        EXPECT_EQ(Rows(PT_ROSTER_CHILD_INVITES_IN), 3u);
        EXPECT_FALSE(List(PT_ROSTER_CHILD_PLAYERS));
        // The first row is chosen at once.
        EXPECT_EQ(Selection().id, 21u);
        PtSelection s = { PT_MEMBER_TYPE_INVITE_IN, 1, 23 };
        FrameNotifyParent(Row(PT_ROSTER_CHILD_INVITES_IN, 23), PT_NOTIFY_SELECTION, 1, &s);
        EXPECT_EQ(Selection().id, 23u);
    });
    // The selected one going moves to the one before it; the first going
    // moves to the one after it.
    struct Case {
        uint32_t code;
        uint32_t party;
        uint32_t selected;
    };
    for (const Case c : { Case{ PS_MSG_RECEIVED_REMOVED_0, 23, 22 }, Case{ PS_MSG_RECEIVED_REMOVED_2, 22, 21 } }) {
        Send(c.code, c.party);
        In([&] { EXPECT_EQ(Selection().id, c.selected) << c.party; });
    }
    In([&] {
        PtSelection s = { PT_MEMBER_TYPE_INVITE_IN, 1, 21 };
        FrameNotifyParent(Row(PT_ROSTER_CHILD_INVITES_IN, 21), PT_NOTIFY_SELECTION, 1, &s);
    });
    Transfer(24, { 124 });
    Send(PS_MSG_INVITE_RECEIVED, 24);
    Send(PS_MSG_RECEIVED_REMOVED_0, 21);
    In([&] {
        EXPECT_EQ(Selection().id, 24u);
        EXPECT_EQ(Rows(PT_ROSTER_CHILD_INVITES_IN), 1u);
        // A removal without its record is passed over.
        FrameBroadcast(UI_MSG_PARTY_INVITE_REMOVED, nullptr, nullptr);
        EXPECT_EQ(Selection().id, 24u);
        EXPECT_EQ(Rows(PT_ROSTER_CHILD_INVITES_IN), 1u);
    });
}

TEST_F(Roster, TeamAgentsGoToTheirListsByKind) {
    In([] {
        CharCliPetSet(801, 1, L"", 0, 0);
        CharCliAgentSetClassFlags(802, 0);
        CharCliAgentSetClassFlags(803, 0x4000);
        CharCliAgentSetClassFlags(804, 0x400);
        CharCliAgentSetClassFlags(805, 0x100);
    });
    OwnParty({ ME });
    In([] {
        for (unsigned agent : { 801u, 802u, 803u, 804u, 805u })
            PartyCliAddMinion(0, agent);
    });
    struct Case {
        uint32_t style;
        unsigned pets;
        unsigned others;
    };
    // 803 and 805 carry a flag of 0x4100; with style 0x1000 only 804
    // (flag 0x400) is taken.
    for (const Case c : { Case{ 0x300, 1, 2 }, Case{ 0x300 | PT_ROSTER_STYLE_TAKEN_AGENTS, 0, 1 } }) {
        Open(c.style);
        In([&] {
            EXPECT_EQ(Rows(PT_ROSTER_CHILD_PETS), c.pets) << c.style;
            EXPECT_EQ(Rows(PT_ROSTER_CHILD_AGENTS), c.others) << c.style;
            EXPECT_EQ(FrameIsShown(List(PT_ROSTER_CHILD_PETS_HEADER)), c.pets != 0);
            // Team agents are shown, not counted.
            EXPECT_EQ(HeardOf(PT_NOTIFY_HAS_MEMBERS).size(), 1u);
            FrameDestroy(m_holder);
            Listened().clear();
        });
    }
    // Closing the pets' header hides the list and marks a change.
    Open();
    In([&] {
        uint32_t changed = 0;
        FrameSendMessage(m_roster, PT_ROSTER_MSG_TAKE_CHANGED, nullptr, &changed);
        EXPECT_EQ(changed, 1u);
        FrameSendMessage(m_roster, PT_ROSTER_MSG_TAKE_CHANGED, nullptr, &changed);
        EXPECT_EQ(changed, 0u);
        FrameNotifyParent(List(PT_ROSTER_CHILD_PETS_HEADER), UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED, 0, nullptr);
        EXPECT_FALSE(FrameIsShown(List(PT_ROSTER_CHILD_PETS)));
        FrameSendMessage(m_roster, PT_ROSTER_MSG_TAKE_CHANGED, nullptr, &changed);
        EXPECT_EQ(changed, 1u);
    });
    In([] { PartyCliRemoveMinion(0, 801); });
    In([&] {
        EXPECT_EQ(Rows(PT_ROSTER_CHILD_PETS), 0u);
        EXPECT_FALSE(FrameIsShown(List(PT_ROSTER_CHILD_PETS_HEADER)));
    });
}

TEST_F(Roster, APlayersHeroesTakeSevenSlotsAndMoveUpWhenOneLeaves) {
    OwnParty({ ME, 11 });
    Open();
    // Eight heroes of player 11, then a repeat of the first.
    for (uint32_t agent = 901; agent <= 908; ++agent)
        Send(PsMsgHero{ PS_MSG_HERO_ADD, OWN_PARTY, 11, agent, agent - 900, 0 });
    Send(PsMsgHero{ PS_MSG_HERO_ADD, OWN_PARTY, 11, 901, 1, 0 });
    In([&] {
        const FrameId row = Row(PT_ROSTER_CHILD_PLAYERS, 11);
        ASSERT_TRUE(row);
        for (uint32_t agent = 901; agent <= 907; ++agent)
            EXPECT_TRUE(FrameGetChild(row, (int32_t)(agent + PT_PLAYER_CHILD_HERO))) << agent;
        EXPECT_FALSE(FrameGetChild(row, 908 + PT_PLAYER_CHILD_HERO));
        // A hero of player 11 is selected, then the second hero leaves.
        Click(FrameGetChild(row, 902 + PT_PLAYER_CHILD_HERO));
        EXPECT_EQ(Selection().memberType, PT_MEMBER_TYPE_HERO);
        EXPECT_EQ(Selection().id, PtMakeHeroKey(11, 902));
        Listened().clear();
    });
    Send(PsMsgThree{ PS_MSG_HERO_REMOVE, OWN_PARTY, 11, 902 });
    In([&] {
        const FrameId row = Row(PT_ROSTER_CHILD_PLAYERS, 11);
        EXPECT_FALSE(FrameGetChild(row, 902 + PT_PLAYER_CHILD_HERO));
        // The leaving selection was dropped, with the parent told.
        EXPECT_EQ(Selection().selected, 0u);
        ASSERT_FALSE(HeardOf(PT_NOTIFY_SELECTION).empty());
        EXPECT_TRUE(FrameGetChild(row, 903 + PT_PLAYER_CHILD_HERO));
    });
    // A freed slot takes the next hero.
    Send(PsMsgHero{ PS_MSG_HERO_ADD, OWN_PARTY, 11, 908, 8, 0 });
    In([&] { EXPECT_TRUE(FrameGetChild(Row(PT_ROSTER_CHILD_PLAYERS, 11), 908 + PT_PLAYER_CHILD_HERO)); });
}

TEST_F(Roster, PetsAreNumberedAfterTheHeroes) {
    In([] {
        ASSERT_TRUE(CharCliHeroSet({ 1, 901, 0, 0 }));
        ASSERT_TRUE(CharCliHeroSet({ 2, 902, 0, 0 }));
        for (unsigned pet : { 801u, 802u, 803u })
            ASSERT_TRUE(CharCliPetSet(pet, 110, L"", 0, 0));
    });
    OwnParty({ ME });
    In([] { PartyCliAddMinion(0, 803); });
    Open();
    In([&] {
        uint32_t number = 0;
        UiMsgPetPartyNumber query = { 803, &number };
        FrameBroadcast(UI_MSG_PET_GET_PARTY_NUMBER, &query, nullptr);
        EXPECT_EQ(number, 5u);
        // The commander window closed elsewhere clears the button.
        const FrameId button = FrameGetChild(Row(PT_ROSTER_CHILD_PETS, 803), 1);
        ASSERT_TRUE(button);
        CtlBtnSetChecked(button, true);
        uint32_t agent[] = { 803 };
        FrameBroadcast(UI_MSG_PET_COMMANDER_CLOSED, agent, nullptr);
        EXPECT_FALSE(CtlBtnIsChecked(button));
    });
}

TEST_F(Roster, APartyRowCountsItsMembersOnceItHasTwo) {
    Mission(2, MISSION_MAP_OUTPOST);
    OwnParty({ ME });
    Transfer(21, { 121 });
    Transfer(22, { 122, 123 }, {}, { 622 });
    Send(PS_MSG_INVITE_SENT, 21);
    Send(PS_MSG_INVITE_SENT, 22);
    Open();
    In([&] {
        const FrameId single = Row(PT_ROSTER_CHILD_INVITES_OUT, 21), three = Row(PT_ROSTER_CHILD_INVITES_OUT, 22);
        ASSERT_TRUE(single && three);
        EXPECT_FALSE(FrameHasTooltip(single));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(single, 2)));
        EXPECT_TRUE(FrameHasTooltip(three));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(three, 2)));
        // Without the interface's forms the rows place their own children:
        // the selection under the whole row, the name on the left and the
        // count, when shown, on the right.
        IFrameLayoutPass();
        auto rect = [] (FrameId f) {
            return IFrameLookup(f)->rect.m_client;
        };
        for (const FrameId row : { single, three }) {
            const MathRect r = rect(row), sel = rect(FrameGetChild(row, 1)), name = rect(FrameGetChild(row, 0));
            EXPECT_GT(r.y1 - r.y0, 0);
            EXPECT_EQ(sel.x0, r.x0);
            EXPECT_EQ(sel.x1, r.x1);
            EXPECT_GT(name.x1 - name.x0, 0);
            EXPECT_GT(name.y1 - name.y0, 0);
            if (row == three) {
                const MathRect count = rect(FrameGetChild(row, 2));
                EXPECT_GT(count.x1 - count.x0, 0);
                EXPECT_GE(count.x0, name.x1);
                EXPECT_LE(count.x1, r.x1);
            }
        }
        // An agent of one of its players targeted selects the row; one
        // that is no player selects nothing.
        GmTestAgentSetPlayer(222, 123);
        for (uint32_t agent : { 999u, 222u }) {
            uint32_t msg[] = { agent };
            FrameBroadcast(UI_MSG_AGENT_SELECTED, msg, nullptr);
        }
        EXPECT_EQ(Selection().memberType, PT_MEMBER_TYPE_INVITE_OUT);
        EXPECT_EQ(Selection().id, 22u);
        EXPECT_EQ(HeardOf(PT_NOTIFY_SELECTION).size(), 1u);
    });
}

TEST_F(Roster, TheOwnRowAddsHeroesFromThePool) {
    const unsigned mission = MissionWhere([] (const MissionClientData & r) { return r.words[MISSION_WORD_MAX_PARTY_SIZE] == 4; });
    ASSERT_LT(mission, MISSIONS);
    Mission(mission, MISSION_MAP_OUTPOST);
    In([] {
        CharCliPlayerAdd(ME, 110, L"Me");
        CharCliAgentSetControlled(110);
        CharCliHeroSetLimit(8);
        CharHeroData hero = {};
        hero.level = 20;
        for (const auto & [id, primary] : { std::pair{ 5u, 1u }, std::pair{ 6u, 2u } }) {
            hero.heroId = id;
            hero.primary = primary;
            ASSERT_TRUE(CharCliHeroDataSet(hero));
        }
        ASSERT_TRUE(CharCliHeroDataSetDisabled(6, true));
    });
    OwnParty({ ME });
    Open();
    FrameId list = 0;
    In([&] {
        const FrameId add = FrameGetChild(Row(PT_ROSTER_CHILD_PLAYERS, ME), PT_PLAYER_CHILD_HERO_ADD);
        ASSERT_TRUE(add);
        EXPECT_TRUE(FrameIsShown(add));
        list = FrameGetChild(add, 0);
        ASSERT_EQ(CtlDropListGetCount(list), 3u);
        // The disabled hero is listed disabled, and enabled once the pool
        // says so.
        EXPECT_EQ((std::vector<bool>{ CtlDropListIsItemEnabled(list, 0), CtlDropListIsItemEnabled(list, 1), CtlDropListIsItemEnabled(list, 2) }), (std::vector<bool>{ true, true, false }));
        ASSERT_TRUE(CharCliHeroDataSetDisabled(6, false));
        EXPECT_TRUE(CtlDropListIsItemEnabled(list, 2));
        ASSERT_TRUE(CharCliHeroDataSetDisabled(6, true));
        EXPECT_FALSE(CtlDropListIsItemEnabled(list, 2));
        // The prompt and the disabled hero add nothing; the other does.
        for (uint32_t index : { 0u, 2u, 1u })
            FrameNotifyParent(list, CTL_DROPLIST_NOTIFY_CHANGED, index, nullptr);
    });
    const auto sent = Requests(1, CHAR_MSG_HERO_ADD, CHAR_MSG_HERO_ADD);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::vector<uint32_t>{ CHAR_MSG_HERO_ADD, 5 }));
    // A full party hides the list.
    for (uint32_t player : { 11u, 12u, 13u })
        Send(PS_MSG_PLAYER_ADD, OWN_PARTY, player, 0);
    In([&] { EXPECT_FALSE(FrameIsShown(FrameGetChild(Row(PT_ROSTER_CHILD_PLAYERS, ME), PT_PLAYER_CHILD_HERO_ADD))); });
    In([] { CharCliAgentSetControlled(0); });
}

TEST_F(Roster, OnlyTheLocalPlayersHeroesHaveCommanderButtons) {
    OwnParty({ ME, 11 }, 1, { { ME, 901, 3 }, { ME, 902, 4 }, { ME, 903, 5 }, { 11, 904, 6 } });
    Open();
    In([&] {
        const FrameId mine = Row(PT_ROSTER_CHILD_PLAYERS, ME), theirs = Row(PT_ROSTER_CHILD_PLAYERS, 11);
        const FrameId third = FrameGetChild(mine, 903 + PT_PLAYER_CHILD_HERO);
        ASSERT_TRUE(third);
        const FrameId button = FrameGetChild(third, 1);
        ASSERT_TRUE(button);
        EXPECT_FALSE(FrameGetChild(FrameGetChild(theirs, 904 + PT_PLAYER_CHILD_HERO), 1));
        // The hero in slot 2 is labelled 3.
        FrameAddClass(button, LabelSpyProc, 0);
        FrameSendMessage(third, PT_HERO_MSG_SLOT, reinterpret_cast<void *>((uintptr_t)2), nullptr);
        EXPECT_EQ(s_label, L"4(3)");
    });
}

} // namespace

namespace {

TEST_F(Roster, TheAssistButtonTakesItsKeysNameAnewWhenKeysAreRemapped) {
    constexpr uint32_t COMMAND_ASSIST = 159;
    constexpr uint32_t KEY = 'A'; // the engine key of a letter is its code
    OwnParty({ ME, 11 });
    Open();
    In([&] {
        const FrameId assist = FrameGetChild(Row(PT_ROSTER_CHILD_PLAYERS, 11), PT_PLAYER_CHILD_ASSIST);
        ASSERT_TRUE(assist);
        FrameAddClass(assist, LabelSpyProc, 0);
        uint32_t saved[FRAME_KEY_REMAP_COUNT], remap[FRAME_KEY_REMAP_COUNT];
        FrameGetKeyRemap(FRAME_KEY_REMAP_COUNT, saved);
        std::copy(std::begin(saved), std::end(saved), remap);
        for (uint32_t & code : remap)
            if (code == COMMAND_ASSIST)
                code = 0;
        remap[KEY] = COMMAND_ASSIST;
        s_label.clear();
        FrameSetKeyRemap(FRAME_KEY_REMAP_COUNT, remap);
        // The key's name is plain text: the label carries it as a literal
        // (a plain text sent as a coded one stopped the program).
        const std::wstring bound = texttest::Show(TextEncodeFormat(UI_TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, ConstKeyGetName(KEY), 0));
        EXPECT_EQ(s_label, bound);
        // No key for the command: the empty text.
        remap[KEY] = 0;
        FrameSetKeyRemap(FRAME_KEY_REMAP_COUNT, remap);
        EXPECT_NE(s_label, bound);
        FrameSetKeyRemap(FRAME_KEY_REMAP_COUNT, saved);
    });
}

TEST_F(Roster, TheAssistButtonStandsOnTheSideTowardsTheScreensMiddle) {
    OwnParty({ ME, 11 });
    Open();
    struct Case {
        bool rightHalf;
        uint32_t right; // the button on the row's right
    };
    for (const Case c : { Case{ false, 1 }, Case{ true, 0 }, Case{ false, 1 } }) {
        In([&] {
            MathVec2 root = {};
            FrameGetRootSize(&root);
            FrameSetPos(m_holder, { c.rightHalf ? root.x - 300 : 0, 0 });
            FrameSetSize(m_holder, { 300, 400 });
            IFrameLayoutPass();
            IFrameLayoutPass();
            const FrameId row = Row(PT_ROSTER_CHILD_PLAYERS, 11);
            ASSERT_TRUE(row);
            const FrameId assist = FrameGetChild(row, PT_PLAYER_CHILD_ASSIST);
            uint32_t right = 9;
            FrameSendMessage(assist, PT_ASSIST_MSG_GET_RIGHT, nullptr, &right);
            EXPECT_EQ(right, c.right) << c.rightHalf;
            // Laid out beyond the row's edge on that side.
            MathVec2 pos = {}, rowSize = {};
            FrameGetRects(assist, &pos, nullptr, nullptr, nullptr);
            FrameGetRects(row, nullptr, &rowSize, nullptr, nullptr);
            if (c.right)
                EXPECT_GE(pos.x, rowSize.x) << c.rightHalf;
            else
                EXPECT_LT(pos.x, 0) << c.rightHalf;
        });
    }
}

} // namespace
