// The level progress bar over the character's experience, its thickness,
// and the level-up button's life and place.
#include "zq/ui/game/gmmission.h"
#include "zq/ui/uitest.h"

#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "zq/char/cli/charstat.h"
#include "zq/pref/pref.h"
#include "zq/ui/ui.h"

#include <vector>

namespace {

TEST(LevelProgress, TheBarIsEightPercentOfItsLength) {
    struct Case {
        float w, h, mw, mh;
    };
    const Case cases[] = {
        { 500, 30, 500, 30 },
        { 500, 100, 500, 40 },
        { 40, 20, 40, 4 },
        { 30, 500, 30, 500 },
        { 100, 500, 40, 500 },
        { 2, 10, 4, 10 },
    };
    for (const Case & c : cases) {
        const MathVec2 m = GmLevelProgressMeasure(c.w, c.h);
        EXPECT_FLOAT_EQ(m.x, c.mw) << c.w << " x " << c.h;
        EXPECT_FLOAT_EQ(m.y, c.mh) << c.w << " x " << c.h;
    }
}

std::vector<uint32_t> s_notified;
int32_t ParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && msg) {
        const FrameNotify * n = static_cast<const FrameNotify *>(msg);
        if (n->childId == 1 && n->notifyId >= FRAME_NOTIFY_EX)
            s_notified.push_back(n->notifyId);
    }
    return FrameDefProc(hdr, msg, result);
}

class LevelWindow : public uitest::Interface {
protected:
    FrameId m_parent = 0, m_frame = 0;
    void SetUp () override {
        uitest::Interface::SetUp();
        s_notified.clear();
        In([&] {
            PrefSetFlag(GM_LEVEL_PROGRESS_PREF_BUTTON, 0);
            CharCliSetStat(CHAR_STAT_EXPERIENCE, 2400);
            CharCliSetStat(CHAR_STAT_LEVEL, 2);
            m_parent = FrameCreate(UiGetRootFrame(), 0, 395, ParentProc, nullptr, nullptr);
            FrameSetRect(m_parent, { 0, 0 }, { 1000, 800 });
            m_frame = FrameCreate(m_parent, 0, 1, GmLevelProgressProc, nullptr, nullptr);
            FrameSetRect(m_frame, { 100, 10 }, { 500, 20 });
            IFrameLayoutPass();
        });
    }
    void TearDown () override {
        In([&] {
            FrameDestroy(m_parent);
            CharCliSetStat(CHAR_STAT_EXPERIENCE, 0);
            CharCliSetStat(CHAR_STAT_LEVEL, 0);
            PrefSetFlag(GM_LEVEL_PROGRESS_PREF_BUTTON, 0);
        });
        uitest::Interface::TearDown();
    }
    FrameId Bar () const { return FrameGetChild(m_frame, GM_LEVEL_PROGRESS_CHILD_BAR); }
    FrameId Button () const { return FrameGetChild(m_frame, GM_LEVEL_PROGRESS_CHILD_BUTTON); }
    uint32_t Get (uint32_t msgId) const {
        uint32_t v = 0;
        FrameSendMessage(Bar(), msgId, nullptr, &v);
        return v;
    }
};

// 2400 experience in the level from 2000 to 4600 shows 400 of 2600; at the
// top level the bar is full and stays full.
TEST_F(LevelWindow, TheBarShowsTheLevelsShare) {
    In([&] {
        EXPECT_EQ(Get(CTL_PROGRESS_MSG_GET_MAX), 2600u);
        EXPECT_EQ(Get(CTL_PROGRESS_MSG_GET_CURR), 400u);
        CharCliSetStat(CHAR_STAT_EXPERIENCE, 200000);
        EXPECT_EQ(Get(CTL_PROGRESS_MSG_GET_MAX), 1u);
        EXPECT_EQ(Get(CTL_PROGRESS_MSG_GET_CURR), 1u);
        CharCliSetStat(CHAR_STAT_EXPERIENCE, 0xffffffff);
        EXPECT_EQ(Get(CTL_PROGRESS_MSG_GET_CURR), 1u);
    });
}

// A level-up shows the button; a click hides it and asks the parent for
// the deck builder; spending the last attribute point hides it too. The
// button sits above the bar in the lower half and below it in the upper.
TEST_F(LevelWindow, TheLevelUpButton) {
    In([&] {
        EXPECT_EQ(Button(), 0u);
        CharCliSetStat(CHAR_STAT_LEVEL, 3);
        ASSERT_NE(Button(), 0u);
        EXPECT_EQ(PrefGetFlag(GM_LEVEL_PROGRESS_PREF_BUTTON), 1u);
        IFrameLayoutPass();
        MathVec2 pos, size;
        FrameGetRects(Button(), &pos, &size, nullptr, nullptr);
        EXPECT_FLOAT_EQ(pos.y, 21);
        EXPECT_FLOAT_EQ(size.x, 500);
        FrameSetRect(m_frame, { 100, 700 }, { 500, 20 });
        IFrameLayoutPass();
        FrameGetRects(Button(), &pos, &size, nullptr, nullptr);
        EXPECT_FLOAT_EQ(pos.y, -1 - size.y);
        FrameNotifyParent(FrameGetChild(Button(), 0), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        EXPECT_EQ(s_notified, std::vector<uint32_t>{ CTL_BTN_NOTIFY_CLICK });
        EXPECT_EQ(Button(), 0u);
        CharCliSetStat(CHAR_STAT_LEVEL, 4);
        ASSERT_NE(Button(), 0u);
        uint32_t points[2] = { 10, 1 };
        FrameBroadcast(UI_MSG_ATTRIB_POINTS_AVAILABLE, points, nullptr);
        EXPECT_NE(Button(), 0u);
        points[1] = 0;
        FrameBroadcast(UI_MSG_ATTRIB_POINTS_AVAILABLE, points, nullptr);
        EXPECT_EQ(Button(), 0u);
    });
}

// The level the server gives as the character enters a map, and a lower
// one, are no level-up: no button.
TEST_F(LevelWindow, TheFirstLevelAndALowerOneShowNoButton) {
    In([&] {
        FrameDestroy(m_frame);
        CharCliSetStat(CHAR_STAT_LEVEL, 0);
        m_frame = FrameCreate(m_parent, 0, 1, GmLevelProgressProc, nullptr, nullptr);
        CharCliSetStat(CHAR_STAT_LEVEL, 20);
        EXPECT_EQ(Button(), 0u);
        CharCliSetStat(CHAR_STAT_LEVEL, 19);
        EXPECT_EQ(Button(), 0u);
        CharCliSetStat(CHAR_STAT_LEVEL, 20);
        EXPECT_NE(Button(), 0u);
    });
}

} // namespace
