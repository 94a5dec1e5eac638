// The party frame and the observer's panel: the content by situation, the
// title, the team switch's rows, the teams' buttons and the selection that
// the extra button's record carries.
#include "zq/ui/game/party/party.h"
#include "zq/ui/game/party/pttest.h"

#include "engine/text/textshowtest.h"
#include "zq/mission/cli/teamscore.h"
#include "zq/ui/controls/uictl.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pttest;

namespace {

testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

std::vector<uint32_t> s_tints;
int32_t TintSpyProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == UI_CTL_MSG_SET_TINT && msg)
        s_tints.push_back(*static_cast<const uint32_t *>(msg));
    return FrameDefProc(hdr, msg, result);
}

TEST(PtObserveSwitch, ButtonsWrapIntoRowsBelowEachOther) {
    struct Case {
        unsigned count;
        float width;
        std::vector<float> xs;
        std::vector<float> ys;
    };
    // Three teams and the extra button at 100 units: after the third
    // team x = 74 + 8 = 82 passes 76, so the extra button starts a row.
    const Case cases[] = {
        { 4, 100, { 0, 25, 50, 0 }, { 76, 76, 76, 51 } },
        { 3, 200, { 0, 25, 57 }, { 76, 76, 76 } },
        { 1, 100, { 0 }, { 76 } },
    };
    for (const Case & c : cases) {
        std::vector<float> xs(c.count), ys(c.count);
        PtObserveSwitchPlace(c.count, c.width, 100, xs.data(), ys.data());
        EXPECT_EQ(xs, c.xs) << c.count << " at " << c.width;
        EXPECT_EQ(ys, c.ys) << c.count << " at " << c.width;
    }
}

class PartyFrame : public Party {
protected:
    FrameId m_holder = 0;
    FrameId m_frame = 0;

    void Open () {
        m_holder = Listener({});
        In([&] {
            FrameSetRect(m_holder, { 0, 0 }, { 800, 600 });
            m_frame = FrameCreate(m_holder, 0x20, 89, PtFrameProc, nullptr, L"Party");
        });
    }
    void Observe (std::vector<std::pair<unsigned, unsigned>> teams) {
        In([&] {
            MissionCliContext()->mapKind = MISSION_MAP_GAME;
            MissionCliContext()->playerFlags |= PLAYER_FLAG_OBSERVER;
            for (const auto & [party, color] : teams)
                ASSERT_TRUE(TeamTableAdd(&MissionCliContext()->teams, party, 1000 + party, 0, color, 0, L"Team"));
        });
    }
    void TearDown () override {
        In([] {
            TeamTableReset(&MissionCliContext()->teams);
            MissionCliContext()->playerFlags = 0;
        });
        Party::TearDown();
    }
    FrameId Child (int32_t id) const { return FrameGetChild(m_frame, id); }
};

TEST_F(PartyFrame, TheContentFollowsWhereThePlayerIs) {
    struct Case {
        unsigned map;
        bool observer;
        int32_t child;
    };
    for (const Case c : { Case{ MISSION_MAP_OUTPOST, false, PT_FRAME_CHILD_FORMATION }, Case{ MISSION_MAP_GAME, false, PT_FRAME_CHILD_VIEW }, Case{ MISSION_MAP_GAME, true, PT_FRAME_CHILD_OBSERVE } }) {
        Mission(2, c.map);
        In([&] {
            if (c.observer)
                MissionCliContext()->playerFlags |= PLAYER_FLAG_OBSERVER;
        });
        // Before the party arrives: no tint, no title from it, no check.
        Open();
        In([&] {
            for (int32_t id : { PT_FRAME_CHILD_VIEW, PT_FRAME_CHILD_FORMATION, PT_FRAME_CHILD_OBSERVE })
                EXPECT_EQ(FrameGetChild(m_frame, id) != 0, id == c.child) << c.map << " " << id;
            EXPECT_TRUE(FrameHasClass(m_frame, UiCtlDlgProc));
            uint32_t placement = 9;
            FrameSendMessage(m_frame, FRAME_MSG_EX, nullptr, &placement);
            EXPECT_EQ(placement, c.child == PT_FRAME_CHILD_FORMATION ? 2u : c.child == PT_FRAME_CHILD_OBSERVE ? 1u
                                                                                                              : 0u);
            FrameDestroy(m_holder);
            MissionCliContext()->playerFlags = 0;
        });
    }
}

TEST_F(PartyFrame, TheTitleCountsThePartyAgainstTheMissionsLimit) {
    const unsigned mission = MissionWhere([] (const MissionClientData & r) { return r.words[MISSION_WORD_MAX_PARTY_SIZE] == 8; });
    ASSERT_LT(mission, MISSIONS);
    Mission(mission);
    OwnParty({ ME, 11 }, 1, {}, { 601 });
    Open();
    In([&] { EXPECT_EQ(texttest::Show(PtFrameTitle(m_frame)), L"52068(3|8)"); });
    Send(PS_MSG_PLAYER_REMOVE, OWN_PARTY, 11);
    In([&] { EXPECT_EQ(texttest::Show(PtFrameTitle(m_frame)), L"52068(2|8)"); });
}

TEST_F(PartyFrame, TheObservePanelShowsTheChosenTeamsRoster) {
    Observe({ { 7, 2 }, { 8, 0 }, { 9, 3 } });
    Transfer(7, { 70 });
    Transfer(8, { 80, 81 });
    Open();
    In([&] {
        const FrameId panel = Child(PT_FRAME_CHILD_OBSERVE);
        const FrameId sw = FrameGetChild(panel, PT_OBSERVE_CHILD_SWITCH);
        for (unsigned party : { 7u, 8u, 9u })
            EXPECT_TRUE(FrameGetChild(sw, (int32_t)party + 1)) << party;
        EXPECT_TRUE(FrameGetChild(sw, PT_SWITCH_CHILD_EXTRA));
        EXPECT_TRUE(CtlBtnIsChecked(FrameGetChild(sw, 8)));
        EXPECT_EQ(FrameGetUserData(panel), 7u);
        // A team button checked shows that team.
        CtlBtnSetChecked(FrameGetChild(sw, 9), true);
        FrameNotifyParent(FrameGetChild(sw, 9), CTL_BTN_NOTIFY_CHECKED, 0, nullptr);
        EXPECT_EQ(FrameGetUserData(panel), 8u);
        EXPECT_FALSE(CtlBtnIsChecked(FrameGetChild(sw, 8)));
        const FrameId view = FrameGetChild(panel, PT_OBSERVE_CHILD_VIEW);
        ASSERT_TRUE(view);
        // The extra button's record names the shown party; sent back it
        // keeps the selection.
        Listened().clear();
        FrameNotifyParent(FrameGetChild(sw, PT_SWITCH_CHILD_EXTRA), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        const auto records = HeardOf(7);
        ASSERT_EQ(records.size(), 1u);
        PtObserveRecord back = { 0, 0, 0, 0, 8 };
        FrameSendMessage(m_frame, FRAME_MSG_EX + 2, &back, nullptr);
        EXPECT_EQ(FrameGetUserData(panel), 8u);
        // A team without a colour leaves the frame untinted; another is
        // tinted at alpha 0xBE.
        FrameAddClass(m_frame, TintSpyProc, 0);
        s_tints.clear();
        back.partyId = 7;
        FrameSendMessage(m_frame, FRAME_MSG_EX + 2, &back, nullptr);
        EXPECT_EQ(FrameGetUserData(panel), 7u);
        back.partyId = 8;
        FrameSendMessage(m_frame, FRAME_MSG_EX + 2, &back, nullptr);
        ASSERT_EQ(s_tints.size(), 2u);
        EXPECT_EQ(s_tints[0] >> 24, 0xBEu);
        EXPECT_EQ(s_tints[1], 0u);
        // The checked button (party 8's) is laid out 4 larger each side,
        // so that its frame art lies inside its rectangle; the others keep
        // 24 by 24.
        FrameSetPos(m_frame, { 0, 0 });
        FrameSetSize(m_frame, { 220, 200 });
        IFrameLayoutPass();
        IFrameLayoutPass();
        for (const auto & [child, size] : { std::pair{ 9, 32.0f }, std::pair{ 8, 24.0f }, std::pair{ 10, 24.0f } }) {
            MathVec2 dims = {};
            FrameGetRects(FrameGetChild(sw, child), nullptr, &dims, nullptr, nullptr);
            EXPECT_EQ(dims.x, size) << child;
            EXPECT_EQ(dims.y, size) << child;
        }
    });
}

TEST_F(PartyFrame, AnObservedGameWithoutTeamsHasNoRoster) {
    Observe({});
    Open();
    In([&] {
        const FrameId panel = Child(PT_FRAME_CHILD_OBSERVE);
        ASSERT_TRUE(panel);
        EXPECT_FALSE(FrameGetChild(panel, PT_OBSERVE_CHILD_VIEW));
        EXPECT_TRUE(FrameGetChild(FrameGetChild(panel, PT_OBSERVE_CHILD_SWITCH), PT_SWITCH_CHILD_EXTRA));
    });
}

// An invitation from another party grows the outpost's party window by its
// row; once it is taken back the window has the size the player's own
// party gave it.
TEST_F(PartyFrame, AnInvitationsRowGoesWithTheInvitation) {
    Mission(2);
    Open();
    const auto size = [this] {
        MathVec2 s = {};
        In([&] {
            IFrameLayoutPass();
            IFrameLayoutPass();
            FrameGetRects(m_frame, nullptr, &s, nullptr, nullptr);
        });
        return s;
    };
    In([&] {
        FrameSetPos(m_frame, { 0, 0 });
        FrameSetSize(m_frame, { 200, 290 });
        IFrameLayoutPass();
    });
    OwnParty({ ME });
    const MathVec2 before = size();
    // The own party shows the invite button and its name box (once the
    // party client tells that the party forms, after its members): the
    // window fitted itself again then, and fitting it now changes nothing.
    In([&] {
        const FrameId formation = Child(PT_FRAME_CHILD_FORMATION);
        float invite = 0;
        FrameSendMessage(formation, PT_FORMATION_MSG_INVITE_HEIGHT, nullptr, &invite);
        MathVec2 content = {};
        FrameMeasure(&content, formation, { 0, 0 });
        FrameDims minimum = {};
        FrameGetMinSize(m_frame, &minimum);
        EXPECT_EQ(minimum.y, (uint32_t)std::round(content.y - invite + 100));
    });
    In([&] { PtFrameFit(m_frame); });
    EXPECT_EQ(size().y, before.y);
    Transfer(2, { 9000 });
    Send(PS_MSG_INVITE_RECEIVED, 2);
    const MathVec2 invited = size();
    Send(PS_MSG_RECEIVED_REMOVED_0, 2);
    const MathVec2 after = size();
    EXPECT_GT(invited.y, before.y);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.x, before.x);
}

TEST_F(PartyFrame, AFrameWithoutAWidthOnlyGetsItsMinimumSize) {
    Mission(2);
    OwnParty({ ME });
    Open();
    In([&] {
        PtFrameFit(m_frame);
        MathVec2 size = {};
        FrameGetRects(m_frame, nullptr, &size, nullptr, nullptr);
        EXPECT_EQ(size.x, 0);
        FrameDims min = {};
        FrameGetMinSize(m_frame, &min);
        EXPECT_EQ(min.x, 200u);
    });
}

} // namespace

// On a game map the title's hotkey label names the party key as a coded
// text (a key name as it stands is no coded text and stopped the program).
TEST_F(PartyFrame, TheHotkeyLabelIsTheCodedNameOfThePartyKey) {
    Mission(2, MISSION_MAP_GAME);
    In([] {
        uint32_t keys[117];
        for (uint32_t key = 0; key < 117; ++key)
            keys[key] = key;
        keys['P'] = 191;
        FrameSetKeyRemap(117, keys);
    });
    Open();
    In([&] {
        // Shown once decoded; a plain name stopped the program here.
        EXPECT_TRUE(FrameGetHotkeyText(m_frame));
        FrameDestroy(m_holder);
        uint32_t keys[117];
        for (uint32_t key = 0; key < 117; ++key)
            keys[key] = key;
        FrameSetKeyRemap(117, keys);
    });
}
