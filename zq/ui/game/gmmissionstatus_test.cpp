// The mission status window on the party, tournament and clock broadcasts,
// its countdowns on the frame clock, its buttons and its arrangement.
#include "zq/ui/game/gmmission.h"
#include "zq/ui/game/score/score.h"
#include "zq/ui/uitest.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Heard {
    uint32_t msgId;
    uint32_t value;
};
std::vector<Heard> s_heard;
uint32_t s_autoTournamentShown;

// Answers the automated-tournament query and hears the lines' requests.
int32_t ListenerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            for (uint32_t id : { UI_MSG_AUTOTOURN_SHOWN_QUERY, UI_MSG_AUTOTOURN_SHOW, UI_MSG_PARTY_MISSION_REQUEST })
                FrameSubscribe(hdr.frameId, id);
            return 0;
        case UI_MSG_AUTOTOURN_SHOWN_QUERY:
            if (result)
                *static_cast<uint32_t *>(result) = s_autoTournamentShown;
            return 0;
        case UI_MSG_AUTOTOURN_SHOW:
        case UI_MSG_PARTY_MISSION_REQUEST:
            s_heard.push_back({ hdr.msgId, msg ? *static_cast<const uint32_t *>(msg) : 0 });
            return 0;
        default:
            return FrameDefProc(hdr, msg, result);
    }
}

class MissionStatus : public uitest::Interface {
protected:
    FrameId m_frame = 0;
    void SetUp () override {
        uitest::Interface::SetUp();
        s_heard.clear();
        s_autoTournamentShown = 0;
        In([&] {
            (void)FrameCreate(UiGetRootFrame(), 0, 397, ListenerProc, nullptr, nullptr);
            m_frame = FrameCreate(UiGetRootFrame(), 0, 396, GmMissionStatusProc, nullptr, nullptr);
            FrameSetRect(m_frame, { 100, 100 }, { 800, 400 });
            IFrameLayoutPass();
        });
    }
    void TearDown () override {
        In([&] {
            PartyClientState & s = PartyCliContext()->client;
            s.flags = 0;
            s.m_membershipLockRefCount = 0;
            FrameDestroy(m_frame);
            FrameDestroy(FrameGetChild(UiGetRootFrame(), 397));
        });
        uitest::Interface::TearDown();
    }
    FrameId Slot (int32_t slot) const { return FrameGetChild(m_frame, slot); }
    bool BoxShown () const { return FrameIsShown(FrameGetChild(m_frame, GM_MISSION_STATUS_CHILD_SCORE_BOX)); }
    static void PartyText (const wchar_t * text, uint32_t button, uint32_t seconds) {
        uintptr_t m[3] = { reinterpret_cast<uintptr_t>(text), button, seconds };
        FrameBroadcast(UI_MSG_PARTY_STATUS_TEXT, m, nullptr);
    }
    static void Tournament (const wchar_t * text, uint32_t kind, uint32_t value, uint32_t seconds) {
        MissionMsgTournamentNotice m = { text, kind, value, seconds };
        FrameBroadcast(UI_MSG_TOURNAMENT_NOTICE, &m, nullptr);
    }
    static void Word (uint32_t msgId, uint32_t value) { FrameBroadcast(msgId, &value, nullptr); }
    static GmStatusLineState State (FrameId line) {
        GmStatusLineState s = {};
        EXPECT_TRUE(GmMissionStatusLineGetState(line, &s));
        return s;
    }
    static std::wstring ClockText (FrameId line) {
        TArray<wchar_t> text;
        CtlTextGetCodedText(FrameGetChild(line, STATUS_LINE_CHILD_CLOCK), &text);
        return text.Count() ? std::wstring(text.Ptr()) : std::wstring();
    }
    static std::wstring Duration (unsigned seconds) { return ConstTimeFormatDuration(seconds); }
};

// A party text with 0 seconds has no clock; with 45 it counts down one
// shown second at a time to 0 and stays there. The score box comes back as
// soon as the party line goes, though the clock line stays.
TEST_F(MissionStatus, PartyLineCountsDownAndGivesTheScoreBoxBack) {
    In([&] {
        EXPECT_TRUE(BoxShown());
        PartyText(TextEncode(1000), 0, 0);
        ASSERT_NE(Slot(GM_MISSION_STATUS_SLOT_PARTY), 0u);
        EXPECT_EQ(FrameGetChild(Slot(GM_MISSION_STATUS_SLOT_PARTY), STATUS_LINE_CHILD_CLOCK), 0u);
        EXPECT_EQ(State(Slot(GM_MISSION_STATUS_SLOT_PARTY)).flags, STATUS_LINE_FLAG_TIP_LOOK);
        EXPECT_FALSE(BoxShown());
        PartyText(TextEncode(1000), 1, 45);
        const FrameId line = Slot(GM_MISSION_STATUS_SLOT_PARTY);
        EXPECT_EQ(State(line).timerType, TIMER_TYPE_COUNTDOWN);
        EXPECT_NE(FrameGetChild(line, STATUS_LINE_CHILD_BUTTON_PARTY), 0u);
        EXPECT_EQ(ClockText(line), Duration(45));
        MissionMsgClock clock = { 1, 1, TextEncode(1001) };
        FrameBroadcast(UI_MSG_MISSION_CLOCK_CHANGED, &clock, nullptr);
    });
    Advance(10000);
    In([&] {
        const FrameId line = Slot(GM_MISSION_STATUS_SLOT_PARTY);
        EXPECT_NEAR(State(line).timeSec, 35, 0.3);
        EXPECT_EQ(ClockText(line), Duration(35));
    });
    Advance(60000);
    In([&] {
        const FrameId line = Slot(GM_MISSION_STATUS_SLOT_PARTY);
        EXPECT_EQ(State(line).timeSec, 0);
        EXPECT_EQ(ClockText(line), Duration(0));
        PartyText(nullptr, 0, 0);
        EXPECT_EQ(Slot(GM_MISSION_STATUS_SLOT_PARTY), 0u);
        EXPECT_NE(Slot(GM_MISSION_STATUS_SLOT_CLOCK), 0u);
        EXPECT_TRUE(BoxShown());
    });
}

// Kind bit 0 gives the tinted line with the mission button, which starts
// flashing when the shown time reaches 30 seconds; a countdown from 20
// flashes from its first update.
TEST_F(MissionStatus, TournamentButtonFlashesFromThirtySeconds) {
    In([&] {
        Tournament(TextEncode(1002), 1, 77, 90);
        const GmStatusLineState s = State(Slot(GM_MISSION_STATUS_SLOT_TOURNAMENT));
        EXPECT_EQ(s.flags, STATUS_LINE_FLAG_TINTED | STATUS_LINE_FLAG_MISSION_BUTTON | STATUS_LINE_FLAG_TIP_LOOK);
        EXPECT_EQ(s.value, 77u);
        EXPECT_TRUE(s.tipLook);
        EXPECT_NE(FrameGetChild(Slot(GM_MISSION_STATUS_SLOT_TOURNAMENT), STATUS_LINE_CHILD_BUTTON_MISSION), 0u);
    });
    Advance(59000);
    In([&] { EXPECT_EQ(State(Slot(GM_MISSION_STATUS_SLOT_TOURNAMENT)).flags & STATUS_LINE_FLAG_FLASH, 0u); });
    Advance(1000);
    In([&] {
        const FrameId line = Slot(GM_MISSION_STATUS_SLOT_TOURNAMENT);
        EXPECT_NE(State(line).flags & STATUS_LINE_FLAG_FLASH, 0u);
        // The button still broadcasts the line's value.
        FrameSendMessage(FrameGetChild(line, STATUS_LINE_CHILD_BUTTON_MISSION), CTL_BTN_MSG_CLICK, nullptr, nullptr);
        ASSERT_EQ(s_heard.size(), 1u);
        EXPECT_EQ(s_heard[0].msgId, UI_MSG_PARTY_MISSION_REQUEST);
        EXPECT_EQ(s_heard[0].value, 77u);
        Tournament(TextEncode(1002), 1, 77, 20);
        EXPECT_NE(State(Slot(GM_MISSION_STATUS_SLOT_TOURNAMENT)).flags & STATUS_LINE_FLAG_FLASH, 0u);
        // Kinds 1 and 2 give the party and tournament buttons; no text
        // removes the line.
        Tournament(TextEncode(1002), 6, 78, 0);
        const GmStatusLineState s = State(Slot(GM_MISSION_STATUS_SLOT_TOURNAMENT));
        EXPECT_EQ(s.flags, STATUS_LINE_FLAG_PARTY_BUTTON | STATUS_LINE_FLAG_TOURNAMENT_BUTTON | STATUS_LINE_FLAG_TIP_LOOK);
        EXPECT_EQ(s.timerType, TIMER_TYPE_NONE);
        Tournament(nullptr, 0, 0, 0);
        EXPECT_EQ(Slot(GM_MISSION_STATUS_SLOT_TOURNAMENT), 0u);
        EXPECT_TRUE(BoxShown());
    });
}

// Button 2 made while the automated-tournament window is shown starts
// disabled and is enabled when that window closes; a click asks for the
// window with the line's value.
TEST_F(MissionStatus, TournamentButtonFollowsTheAutomatedTournamentWindow) {
    In([&] {
        s_autoTournamentShown = 1;
        Tournament(TextEncode(1002), 4, 12, 0);
        const FrameId button = FrameGetChild(Slot(GM_MISSION_STATUS_SLOT_TOURNAMENT), STATUS_LINE_CHILD_BUTTON_TOURNAMENT);
        ASSERT_NE(button, 0u);
        EXPECT_FALSE(FrameIsEnabled(button));
        FrameBroadcast(UI_MSG_AUTOTOURN_SHOWN, nullptr, nullptr);
        EXPECT_TRUE(FrameIsEnabled(button));
        FrameSendMessage(button, CTL_BTN_MSG_CLICK, nullptr, nullptr);
        ASSERT_EQ(s_heard.size(), 1u);
        EXPECT_EQ(s_heard[0].msgId, UI_MSG_AUTOTOURN_SHOW);
        EXPECT_EQ(s_heard[0].value, 12u);
    });
}

// The wait line follows the lock unless the party is forming; it comes
// back when a hold ends while the membership stays locked. A locked
// membership whose leader has not arrived names nobody (string 3).
TEST_F(MissionStatus, PartyWaitFollowsTheLockAndTheHold) {
    In([&] {
        PartyClientState & s = PartyCliContext()->client;
        s.flags = PARTY_FLAG_ACTIONS;
        Word(UI_MSG_PARTY_LOCK_FLAG_CHANGED, 1);
        EXPECT_EQ(Slot(GM_MISSION_STATUS_SLOT_PARTY), 0u);
        s.flags = 0;
        Word(UI_MSG_PARTY_LOCK_FLAG_CHANGED, 1);
        const FrameId wait = Slot(GM_MISSION_STATUS_SLOT_PARTY);
        ASSERT_NE(wait, 0u);
        TArray<wchar_t> text;
        CtlTextGetCodedText(FrameGetChild(wait, STATUS_LINE_CHILD_TEXT), &text);
        EXPECT_EQ(std::wstring(text.Ptr()), std::wstring(TextEncodeFormat(GM_MISSION_STATUS_TEXT_WAIT, 10, TextEncode(GM_MISSION_STATUS_TEXT_NO_NAME), 0)));
        s.flags = PARTY_FLAG_ACTIONS;
        Word(UI_MSG_PARTY_LOCK_FLAG_CHANGED, 0);
        EXPECT_EQ(Slot(GM_MISSION_STATUS_SLOT_PARTY), wait);
        s.flags = 0;
        PartyText(TextEncode(1000), 0, 5);
        s.m_membershipLockRefCount = 1;
        Word(UI_MSG_PARTY_HOLD_CHANGED, 1);
        EXPECT_EQ(State(Slot(GM_MISSION_STATUS_SLOT_PARTY)).timerType, TIMER_TYPE_COUNTDOWN);
        Word(UI_MSG_PARTY_HOLD_CHANGED, 0);
        ASSERT_NE(Slot(GM_MISSION_STATUS_SLOT_PARTY), 0u);
        EXPECT_EQ(State(Slot(GM_MISSION_STATUS_SLOT_PARTY)).timerType, TIMER_TYPE_NONE);
        s.m_membershipLockRefCount = 0;
        Word(UI_MSG_PARTY_HOLD_CHANGED, 0);
        EXPECT_EQ(Slot(GM_MISSION_STATUS_SLOT_PARTY), 0u);
        // The game view's request shows the wait at once.
        FrameSendMessage(m_frame, GM_MISSION_STATUS_MSG_PARTY_WAIT, reinterpret_cast<void *>(1), nullptr);
        EXPECT_NE(Slot(GM_MISSION_STATUS_SLOT_PARTY), 0u);
    });
}

// The no-time flag shows only the text; a second clock replaces the whole
// line; a clock line without a mission clock shows 0.
TEST_F(MissionStatus, MissionClockLines) {
    In([&] {
        MissionMsgClock clock = { 0, 1, TextEncode(1001) };
        FrameBroadcast(UI_MSG_MISSION_CLOCK_CHANGED, &clock, nullptr);
        const FrameId first = Slot(GM_MISSION_STATUS_SLOT_CLOCK);
        ASSERT_NE(first, 0u);
        EXPECT_EQ(FrameGetChild(first, STATUS_LINE_CHILD_CLOCK), 0u);
        EXPECT_NE(FrameGetChild(first, STATUS_LINE_CHILD_TEXT), 0u);
        EXPECT_FALSE(State(first).tipLook);
        EXPECT_TRUE(BoxShown());
        clock = { 1, 0, nullptr };
        FrameBroadcast(UI_MSG_MISSION_CLOCK_CHANGED, &clock, nullptr);
        const FrameId second = Slot(GM_MISSION_STATUS_SLOT_CLOCK);
        ASSERT_NE(second, 0u);
        EXPECT_FALSE(FrameIsValid(first));
        EXPECT_EQ(FrameGetChild(second, STATUS_LINE_CHILD_TEXT), 0u);
        EXPECT_EQ(State(second).timerType, TIMER_TYPE_MISSION_CLOCK);
        EXPECT_TRUE(State(second).tipLook);
        EXPECT_EQ(ClockText(second), Duration(0));
        FrameBroadcast(UI_MSG_MISSION_CLOCK_REMOVED, nullptr, nullptr);
        EXPECT_EQ(Slot(GM_MISSION_STATUS_SLOT_CLOCK), 0u);
        FrameBroadcast(UI_MSG_MISSION_CLOCK_REMOVED, nullptr, nullptr);
    });
}

// Over the wide score box the lines sit side by side against the centre;
// with all three, the clock line goes centred under the other two. The
// score box hangs under the band of lines.
TEST_F(MissionStatus, LinesSideBySideOverTheScoreBox) {
    In([&] {
        PartyText(TextEncode(1000), 0, 0);
        IFrameLayoutPass();
        MathVec2 pos, size;
        FrameGetRects(Slot(GM_MISSION_STATUS_SLOT_PARTY), &pos, &size, nullptr, nullptr);
        EXPECT_FLOAT_EQ(pos.x + size.x / 2, 400);
        EXPECT_FLOAT_EQ(pos.y + size.y, 400);
        const float partyHeight = size.y;
        Tournament(TextEncode(1002), 0, 1, 0);
        MissionMsgClock clock = { 1, 1, TextEncode(1001) };
        FrameBroadcast(UI_MSG_MISSION_CLOCK_CHANGED, &clock, nullptr);
        IFrameLayoutPass();
        FrameGetRects(Slot(GM_MISSION_STATUS_SLOT_PARTY), &pos, &size, nullptr, nullptr);
        EXPECT_FLOAT_EQ(pos.x + size.x, 395);
        MathVec2 tpos, tsize, cpos, csize;
        FrameGetRects(Slot(GM_MISSION_STATUS_SLOT_TOURNAMENT), &tpos, &tsize, nullptr, nullptr);
        EXPECT_FLOAT_EQ(tpos.x, 405);
        FrameGetRects(Slot(GM_MISSION_STATUS_SLOT_CLOCK), &cpos, &csize, nullptr, nullptr);
        EXPECT_FLOAT_EQ(cpos.x + csize.x / 2, 400);
        const float row = std::max(partyHeight, tsize.y);
        EXPECT_FLOAT_EQ(cpos.y + csize.y, 400 - row - 10);
        // Measured: the row's width, then the clock under it.
        MathVec2 measured, p, t, c;
        FrameMeasure(&measured, m_frame, { 10, 10 });
        FrameMeasure(&p, Slot(GM_MISSION_STATUS_SLOT_PARTY), { 10, 10 });
        FrameMeasure(&t, Slot(GM_MISSION_STATUS_SLOT_TOURNAMENT), { 10, 10 });
        FrameMeasure(&c, Slot(GM_MISSION_STATUS_SLOT_CLOCK), { 10, 10 });
        EXPECT_FLOAT_EQ(measured.x, std::max(p.x + 10 + t.x, c.x));
        EXPECT_FLOAT_EQ(measured.y, std::max(p.y, t.y) + 10 + c.y);
        // Without party and tournament lines the box is under the clock.
        PartyText(nullptr, 0, 0);
        Tournament(nullptr, 0, 0, 0);
        IFrameLayoutPass();
        FrameGetRects(Slot(GM_MISSION_STATUS_CHILD_SCORE_BOX), &pos, &size, nullptr, nullptr);
        // The score-box list asks for its wide size.
        const MathVec2 box = ScoreBoxListMeasure(1, 0);
        EXPECT_FLOAT_EQ(size.x, box.x);
        EXPECT_FLOAT_EQ(pos.x, (800 - box.x) / 2);
        EXPECT_FLOAT_EQ(pos.y, 400 - (csize.y + 10) - box.y);
    });
}

} // namespace
