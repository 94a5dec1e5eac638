// The outpost's formation panel and its buttons against the party client
// fed by the loopback server: the remove button's enabling and tooltips,
// what each action sends, the mode buttons' states, the main button's
// labels, the size warning, the invite throttle and a mission requested
// before the party lock.
#include "zq/ui/game/party/party.h"
#include "zq/ui/game/party/pttest.h"

#include "engine/dialog/dlg.h"
#include "engine/text/textshowtest.h"
#include "zq/agentview/av.h"
#include "zq/ui/game/gmmission.h"

#include <gtest/gtest.h>

#include <map>

using namespace pttest;

namespace {

// Plays the server and the user against one real panel. A test sets the mission and party state
// first, then calls Open, because the panel builds itself from what the client holds at that
// moment; later Send calls check that it follows changes. Frame work runs inside In, and Requests
// hands back what the presses sent as word lists that begin with the message code. Messages that
// stay in the interface are heard by m_holder and read through HeardOf. Tests that loop over cases
// destroy the holder at the end of each round, so that the next Open starts afresh.
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

// The time FakeClock reports. The throttle test sets it before each click, so no real waiting is
// needed.
uint32_t s_now;
uint32_t FakeClock () {
    return s_now;
}

// The last label each spied button was given, by frame.
std::map<FrameId, std::wstring> s_labels;
// Notes the label and still passes the message on, so the button behaves as without the spy. It
// sees only labels set after it was added to the frame.
int32_t LabelSpyProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == CTL_BTN_MSG_SET_CODED_TEXT && msg)
        s_labels[hdr.frameId] = texttest::Show(static_cast<const wchar_t *>(msg));
    return FrameDefProc(hdr, msg, result);
}

class Formation : public Party {
protected:
    FrameId m_holder = 0;
    FrameId m_panel = 0;

    // Takes FakeClock out again, since the clock setting would otherwise outlast the test that
    // made it and later tests would read s_now.
    void TearDown () override {
        PtSetClock(nullptr);
        Party::TearDown();
    }
    // The outpost of a party mission where invitations are allowed.
    static unsigned Outpost (unsigned type = 0, bool ruleMap = false) {
        // The flag is compared for equality, so ruleMap false rules out missions that have it
        // instead of ignoring it. The result is an index; a value that is not below MISSIONS means
        // none matched.
        return MissionWhere([&] (const MissionClientData & r) { return r.missionType == type && ((r.missionFlags & MISSION_FLAG_RULE_MAP) != 0) == ruleMap; });
    }
    // The holder listens for the two messages that the panel's actions raise in the interface.
    // Both frames get a real size so that the panel is laid out as it would be in use.
    void Open () {
        m_holder = Listener({ UI_MSG_PARTY_BATTLE_SHOW, UI_MSG_PARTY_SEARCH_TOGGLE });
        In([&] {
            m_panel = FrameCreate(m_holder, 0x300, 1, PtFormationProc, nullptr, nullptr);
            FrameSetRect(m_holder, { 0, 0 }, { 300, 500 });
            FrameSetRect(m_panel, { 0, 0 }, { 300, 500 });
        });
    }
    FrameId Child (int32_t id) const { return FrameGetChild(m_panel, id); }
    FrameId Invite (int32_t id) const { return FrameGetChild(Child(PT_FORMATION_CHILD_INVITE), id); }
    static uint32_t Tip (FrameId button) {
        // Stays 0 when the button does not answer, which no expected tooltip equals.
        uint32_t tip = 0;
        FrameSendMessage(button, PT_BUTTON_MSG_GET_TIP, nullptr, &tip);
        return tip;
    }
};

TEST_F(Formation, TheRemoveButtonFollowsTheSelection) {
    Mission(Outpost());
    struct Case {
        uint32_t forming;
        PtSelection selection;
        bool enabled;
        uint32_t tip;
    };
    // The henchman rows differ only in forming: 1 enables the button with tip 1209, 0 disables it
    // with 51806. The own hero stays enabled without forming, while member 11's hero is refused
    // with 51805 even with it. Tip 1209 alone does not tell the state, as the empty selection and
    // the own player show it on a disabled button.
    const Case cases[] = {
        { 1, { 0, 0, 0 }, false, 1209 },
        { 1, { PT_MEMBER_TYPE_HENCHMAN, 1, 601 }, true, 1209 },
        { 0, { PT_MEMBER_TYPE_HENCHMAN, 1, 601 }, false, 51806 },
        { 0, { PT_MEMBER_TYPE_HERO, 1, PtMakeHeroKey(ME, 901) }, true, 1209 },
        { 1, { PT_MEMBER_TYPE_HERO, 1, PtMakeHeroKey(11, 902) }, false, 51805 },
        { 1, { PT_MEMBER_TYPE_PLAYER, 1, ME }, false, 1209 },
        // No request removes a player: another player disables it too.
        { 1, { PT_MEMBER_TYPE_PLAYER, 1, 11 }, false, 51806 },
        { 1, { PT_MEMBER_TYPE_INVITE_OUT, 1, 31 }, true, 1211 },
    };
    for (const Case & c : cases) {
        // Party and panel are made anew for each case, so no selection carries over from the case
        // before.
        OwnParty({ ME, 11 }, c.forming, { { ME, 901, 3 } }, { 601 });
        Open();
        In([&] {
            const FrameId remove = Child(PT_FORMATION_CHILD_REMOVE);
            ASSERT_TRUE(remove);
            FrameSendMessage(remove, PT_BUTTON_MSG_SELECTION, const_cast<PtSelection *>(&c.selection), nullptr);
            EXPECT_EQ(FrameIsEnabled(remove), c.enabled) << c.selection.memberType << " " << c.forming;
            EXPECT_EQ(Tip(remove), c.tip) << c.selection.memberType << " " << c.forming;
            FrameDestroy(m_holder);
        });
    }
}

TEST_F(Formation, ActionsSendTheirRequests) {
    Mission(Outpost());
    OwnParty({ ME, 11 }, 1, { { ME, 901, 3 } }, { 601 });
    // Party 31 has to be known to the client before the message that an invitation to it was sent.
    Transfer(31, { 131 });
    Send(PS_MSG_INVITE_SENT, 31);
    // Gives hero 901 the id 3. The selection names the hero by its key of owner and 901, but the
    // kick request below must carry the 3.
    In([] { ASSERT_TRUE(CharCliHeroSet({ 3, 901, 0, 0 })); });
    Open();
    In([&] {
        const FrameId remove = Child(PT_FORMATION_CHILD_REMOVE);
        // Each selection is performed at once, because the button acts on the last one it was
        // sent. The player entry is there to show that it adds no request.
        for (const PtSelection s : { PtSelection{ PT_MEMBER_TYPE_HENCHMAN, 1, 601 }, PtSelection{ PT_MEMBER_TYPE_HERO, 1, PtMakeHeroKey(ME, 901) }, PtSelection{ PT_MEMBER_TYPE_PLAYER, 1, 11 }, PtSelection{ PT_MEMBER_TYPE_INVITE_OUT, 1, 31 } }) {
            FrameSendMessage(remove, PT_BUTTON_MSG_SELECTION, const_cast<PtSelection *>(&s), nullptr);
            FrameSendMessage(remove, PT_BUTTON_MSG_PERFORM, nullptr, nullptr);
        }
        FrameSendMessage(Child(PT_FORMATION_CHILD_LEAVE), PT_BUTTON_MSG_PERFORM, nullptr, nullptr);
        FrameSendMessage(Child(PT_FORMATION_CHILD_SEARCH), PT_BUTTON_MSG_PERFORM, nullptr, nullptr);
    });
    const auto party = Requests(3);
    // Henchman, invitation and leaving make the three, in the order of the presses. The search
    // button sends nothing to the server.
    ASSERT_EQ(party.size(), 3u);
    EXPECT_EQ(party[0], (std::vector<uint32_t>{ 0xb1, 601 }));
    EXPECT_EQ(party[1][0], 0xa5u);
    EXPECT_EQ(party[2][0], 0xaau);
    const auto heroes = Requests(2, CHAR_MSG_HERO_ADD, CHAR_MSG_HERO_KICK);
    ASSERT_EQ(heroes.size(), 2u);
    EXPECT_EQ(heroes[0], (std::vector<uint32_t>{ CHAR_MSG_HERO_KICK, 3 }));
    // Leaving also sends a hero kick, with CHAR_HERO_ID_LAST in place of a single hero's id.
    EXPECT_EQ(heroes[1], (std::vector<uint32_t>{ CHAR_MSG_HERO_KICK, CHAR_HERO_ID_LAST }));
    // Searching is settled inside the interface: the holder hears one toggle.
    In([] { EXPECT_EQ(HeardOf(UI_MSG_PARTY_SEARCH_TOGGLE).size(), 1u); });
}

TEST_F(Formation, TheLeaveButtonNeedsTwoMembersAndNoLock) {
    Mission(Outpost());
    OwnParty({ ME });
    Open();
    In([&] { EXPECT_FALSE(FrameIsShown(Child(PT_FORMATION_CHILD_LEAVE))); });
    // The second member arrives while the panel is open, so the button must appear without a
    // rebuild.
    Send(PS_MSG_PLAYER_ADD, OWN_PARTY, 11, 0);
    In([&] { EXPECT_TRUE(FrameIsShown(Child(PT_FORMATION_CHILD_LEAVE))); });
    // The lock hides the search, main and invite buttons too, not just the leave button.
    Send(PsMsgCode{ PS_MSG_LOCKED });
    In([&] {
        EXPECT_FALSE(FrameIsShown(Child(PT_FORMATION_CHILD_LEAVE)));
        EXPECT_FALSE(FrameIsShown(Child(PT_FORMATION_CHILD_SEARCH)));
        EXPECT_FALSE(FrameIsShown(Child(PT_FORMATION_CHILD_MAIN)));
        EXPECT_FALSE(FrameIsShown(Invite(PT_INVITE_CHILD_BUTTON)));
    });
}

TEST_F(Formation, TheJoinPanelShowsWhileAPartyInvitesOurs) {
    Mission(Outpost());
    OwnParty({ ME });
    // Invited before the panel opens, and while it is open.
    Transfer(32, { 132 });
    Send(PS_MSG_INVITE_RECEIVED, 32);
    Open();
    In([&] {
        EXPECT_TRUE(FrameIsShown(Child(PT_FORMATION_CHILD_JOIN)));
        EXPECT_TRUE(FrameIsShown(Child(PT_FORMATION_CHILD_SEPARATOR)));
    });
    Send(PS_MSG_RECEIVED_REMOVED_0, 32);
    In([&] { EXPECT_FALSE(FrameIsShown(Child(PT_FORMATION_CHILD_JOIN))); });
    // A different party invites after the first was removed, so the join panel must be able to
    // come back after hiding.
    Transfer(33, { 133 });
    Send(PS_MSG_INVITE_RECEIVED, 33);
    In([&] { EXPECT_TRUE(FrameIsShown(Child(PT_FORMATION_CHILD_JOIN))); });
}

TEST_F(Formation, ModeButtonsShowTheModeAndWhetherItMayChange) {
    Mission(Outpost());
    // The mode child exists only while this option is on, so it is set before the first Open.
    In([] { CharCliSetPartyModeOption(true); });
    struct Case {
        uint32_t forming;
        uint32_t mode;
        uint32_t stateOfOn;
        uint32_t stateOfOff;
    };
    // The button of the current mode reports 1 whether or not the party is forming. The other one
    // reports 0 while forming and 2 otherwise: with forming 0 and mode 0, button 1 gives 1 and
    // button 0 gives 2.
    for (const Case c : { Case{ 1, 0, 0, 1 }, Case{ 1, 1, 1, 0 }, Case{ 0, 0, 2, 1 }, Case{ 0, 1, 1, 2 } }) {
        OwnParty({ ME }, c.forming);
        Send(PS_MSG_FLAG10, c.mode);
        Open();
        In([&] {
            const FrameId mode = Child(PT_FORMATION_CHILD_MODE);
            ASSERT_TRUE(mode);
            // 9 is none of the expected states, so a button that leaves the value alone fails the
            // check.
            uint32_t on = 9, off = 9;
            FrameSendMessage(FrameGetChild(mode, 0), PT_MODE_BUTTON_MSG_GET_STATE, nullptr, &on);
            FrameSendMessage(FrameGetChild(mode, 1), PT_MODE_BUTTON_MSG_GET_STATE, nullptr, &off);
            EXPECT_EQ(on, c.stateOfOn) << c.forming << " " << c.mode;
            EXPECT_EQ(off, c.stateOfOff) << c.forming << " " << c.mode;
            EXPECT_EQ(FrameIsEnabled(mode), c.forming != 0);
            FrameDestroy(m_holder);
        });
    }
    // Without the option the panel goes.
    OwnParty({ ME });
    Open();
    In([&] {
        ASSERT_TRUE(Child(PT_FORMATION_CHILD_MODE));
        // The child must be gone by the next line, within the same In block and without a message
        // from the server.
        CharCliSetPartyModeOption(false);
        EXPECT_FALSE(Child(PT_FORMATION_CHILD_MODE));
    });
}

TEST_F(Formation, TheMainButtonsLabelFollowsTheMission) {
    struct Case {
        unsigned type;
        bool ruleMap;
        uint32_t label;
    };
    // Type 0 appears twice to show that the rule map flag alone turns 31437 into 31436.
    for (const Case c : { Case{ 9, false, 36701 }, Case{ 0, true, 31436 }, Case{ 0, false, 31437 }, Case{ 4, false, 61767 }, Case{ 15, false, 61768 } }) {
        const unsigned mission = Outpost(c.type, c.ruleMap);
        ASSERT_LT(mission, MISSIONS) << c.type;
        Mission(mission);
        OwnParty({ ME });
        Open();
        In([&] {
            const FrameId main = Child(PT_FORMATION_CHILD_MAIN);
            ASSERT_TRUE(main) << c.type;
            FrameAddClass(main, LabelSpyProc, 0);
            // The panel set its label while it was being built, before the spy was there. This
            // broadcast makes it set the label again, and the spy catches that.
            FrameBroadcast(UI_MSG_PARTY_FLAG_CHANGED, nullptr, nullptr);
            // The coded text is shown as its text number, so label 36701 is compared as the string
            // "36701".
            EXPECT_EQ(s_labels[main], std::to_wstring(c.label)) << c.type;
            EXPECT_TRUE(FrameIsShown(main));
            FrameDestroy(m_holder);
        });
    }
    // A member who is not forming sees no main button but may kick.
    Mission(Outpost());
    OwnParty({ 11, ME }, 0);
    Open();
    In([&] {
        EXPECT_FALSE(FrameIsShown(Child(PT_FORMATION_CHILD_MAIN)));
        EXPECT_FALSE(FrameIsShown(Invite(PT_INVITE_CHILD_BUTTON)));
        EXPECT_TRUE(FrameIsShown(Child(PT_FORMATION_CHILD_REMOVE)));
    });
}

TEST_F(Formation, ASmallPartyIsWarnedBeforeItEnters) {
    // The mask wants bit 0x100 set and bit 0x80000 clear: flags 0x100 pass, 0x80100 do not. A
    // minimum above 1 makes the party of one below too small.
    const unsigned mission = MissionWhere([] (const MissionClientData & r) { return r.missionType == 0 && (r.missionFlags & 0x80100) == 0x100 && r.words[MISSION_WORD_MIN_PARTY_SIZE] > 1; });
    ASSERT_LT(mission, MISSIONS);
    Mission(mission);
    OwnParty({ ME });
    Open();
    In([&] { FrameNotifyParent(Child(PT_FORMATION_CHILD_MAIN), CTL_BTN_NOTIFY_CLICK, 0, nullptr); });
    // The click alone sends nothing; the request waits for the dialog's answer.
    EXPECT_TRUE(Requests(0).empty());
    In([&] {
        const FrameId dialog = Child(PT_FORMATION_CHILD_SIZE_DIALOG);
        ASSERT_TRUE(dialog);
        FrameNotifyParent(dialog, DLG_MSG_NOTIFY_YES, 0, nullptr);
        // The button is disabled as soon as the request goes out, which keeps a second press from
        // sending it again before the server answers.
        EXPECT_FALSE(FrameIsEnabled(Child(PT_FORMATION_CHILD_MAIN)));
    });
    const auto sent = Requests(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::vector<uint32_t>{ 0xad, 1 }));
    // The answer enables the button again.
    Send(PsMsgValue{ PS_MSG_RESULT, 42 });
    In([&] { EXPECT_TRUE(FrameIsEnabled(Child(PT_FORMATION_CHILD_MAIN))); });
}

TEST_F(Formation, InvitesAreOneASecondAndATextGoesByName) {
    Mission(Outpost());
    OwnParty({ ME });
    In([] {
        // Agent 131 stands for player 31. With it as the target, an empty name box still leaves
        // someone to invite, and the requests below must carry 31.
        GmTestAgentSetPlayer(131, 31);
        AvSetTarget(131);
        PtSetClock(FakeClock);
    });
    Open();
    const auto click = [&] (uint32_t at) {
        In([&] {
            s_now = at;
            FrameNotifyParent(Invite(PT_INVITE_CHILD_BUTTON), 9, 0, nullptr);
        });
    };
    In([&] { EXPECT_TRUE(FrameIsEnabled(Invite(PT_INVITE_CHILD_BUTTON))); });
    // The click at 5999 comes 999 after the first and is dropped; the one at 6000 is exactly 1000
    // after it and passes. A dropped click must not restart the wait, or 6000 would be refused as
    // 1 after 5999.
    click(5000);
    click(5999);
    EXPECT_EQ(Requests(1).size(), 1u);
    click(6000);
    // The target is still set, so this shows that a typed name goes first: the request becomes
    // 0xa9 instead of 0xa7.
    In([&] { CtlEditSetText(Invite(PT_INVITE_CHILD_EDIT), L"Someone"); });
    click(7000);
    const auto sent = Requests(3);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (std::vector<uint32_t>{ 0xa7, 31 }));
    EXPECT_EQ(sent[1], (std::vector<uint32_t>{ 0xa7, 31 }));
    EXPECT_EQ(sent[2][0], 0xa9u);
}

TEST_F(Formation, AMissionAskedForBeforeTheLockIsSentWhenItArrives) {
    Mission(Outpost());
    OwnParty({ ME });
    Open();
    // Without a remembered mission the lock opens the battle guide.
    In([] {
        uint32_t locked[] = { 1 };
        FrameBroadcast(UI_MSG_PARTY_LOCK_FLAG_CHANGED, locked, nullptr);
        EXPECT_EQ(HeardOf(UI_MSG_PARTY_BATTLE_SHOW).size(), 1u);
        // Forgets the first showing, so that the last check counts only what the second lock
        // raises.
        Listened().clear();
        uint32_t request[] = { 12 };
        FrameBroadcast(UI_MSG_PARTY_MISSION_REQUEST, request, nullptr);
    });
    // The main button was pressed for it.
    EXPECT_EQ(Requests(1).size(), 1u);
    In([] {
        uint32_t locked[] = { 1 };
        FrameBroadcast(UI_MSG_PARTY_LOCK_FLAG_CHANGED, locked, nullptr);
        // The same lock message that opened the guide above leaves it closed now that mission 12
        // is remembered.
        EXPECT_TRUE(HeardOf(UI_MSG_PARTY_BATTLE_SHOW).empty());
    });
}

TEST_F(Formation, AChoiceOfAMissionPastTheTableIsRefused) {
    Mission(Outpost());
    OwnParty({ ME });
    Open();
    In([&] {
        // MISSIONS is the first index past the table, the smallest value that must be refused.
        PtChoiceAnswer answer = { MISSIONS, 0 };
        FrameSendMessage(m_panel, PT_FORMATION_MSG_CHOICE, &answer, nullptr);
        // A request that was sent would have disabled the button, so it has to be enabled still.
        EXPECT_TRUE(FrameIsEnabled(Child(PT_FORMATION_CHILD_MAIN)));
    });
    EXPECT_TRUE(Requests(0).empty());
}

} // namespace
