// The hide-interface box.
#include "zq/ui/controls/uictl.h"

#include "engine/controls/ctltest.h"

using namespace ctltest;

namespace {

constexpr uint32_t KEY_ANY = 50;

class HideUi : public CtlTest {
protected:
    FrameId m_parent = 0;
    void SetUp () override {
        CtlTest::SetUp();
        m_parent = Parent();
    }
    void TearDown () override {
        In([] {
            while (!FrameIsInputEnabled())
                FrameEnableInput(true);
        });
        CtlTest::TearDown();
    }
    FrameId Box (int32_t id = 1) {
        FrameId box = Create(m_parent, 0, id, UiCtlHideUiProc, nullptr, { 10, 10, 200, 40 });
        Pass();
        return box;
    }
    bool InputOn () {
        bool on = false;
        In([&] { on = FrameIsInputEnabled(); });
        return on;
    }
    // The delay, then the ten seconds of the countdown.
    void WaitItOut () {
        Timers(1.1f);
        for (int i = 0; i < 11; ++i)
            Tick(1.0f);
    }
};

TEST_F(HideUi, InputGoesAwayAfterTheCountdownAndComesBackWithAnyInput) {
    FrameId box = Box();
    In([&] { EXPECT_TRUE(FrameTestStyles(box, CTL_BTN_STYLE_CHECK)); });
    Click(box, 5, 5);
    In([&] { EXPECT_TRUE(CtlBtnIsChecked(box)); });
    Timers(1.1f);
    for (int i = 0; i < 9; ++i)
        Tick(1.0f);
    EXPECT_TRUE(InputOn());
    Tick(1.0f);
    EXPECT_FALSE(InputOn());
    // Any key brings it back and restarts the delay.
    Down(KEY_ANY);
    Up(KEY_ANY);
    EXPECT_TRUE(InputOn());
    WaitItOut();
    EXPECT_FALSE(InputOn());
}

// As the login screen makes it: drawn as an overlay over a background.
TEST_F(HideUi, TheLoginScreensBoxHidesTheInterfaceToo) {
    FrameId box = Box();
    In([&] {
        FrameAddClass(box, UiCtlOverlayProc, 0);
        FrameAddClass(box, UiCtlBackgroundProc, 4);
    });
    Pass();
    Click(box, 5, 5);
    In([&] { EXPECT_TRUE(CtlBtnIsChecked(box)); });
    WaitItOut();
    EXPECT_FALSE(InputOn());
    Down(KEY_ANY);
    Up(KEY_ANY);
    EXPECT_TRUE(InputOn());
}

TEST_F(HideUi, ArmingTwiceRegistersOnceAndDisarmingGivesInputBack) {
    FrameId box = Box();
    Send(box, CTL_BTN_MSG_SET_CHECKED, Word(1));
    Send(box, CTL_BTN_MSG_SET_CHECKED, Word(1));
    WaitItOut();
    EXPECT_FALSE(InputOn());
    // Unchecked while hidden: input and cursor are back at once.
    Send(box, CTL_BTN_MSG_SET_CHECKED, Word(0));
    EXPECT_TRUE(InputOn());
    // No handler is left behind: input after the box is gone is harmless.
    In([&] { FrameDestroy(box); });
    Down(KEY_ANY);
    Up(KEY_ANY);
    EXPECT_TRUE(InputOn());
}

TEST_F(HideUi, ASecondBoxReplacesTheFirstAndDestroyGivesInputBack) {
    FrameId first = Box(1);
    FrameId second = Box(2);
    In([&] {
        EXPECT_FALSE(FrameIsValid(first));
        EXPECT_TRUE(FrameIsValid(second));
    });
    Send(second, CTL_BTN_MSG_SET_CHECKED, Word(1));
    WaitItOut();
    EXPECT_FALSE(InputOn());
    In([&] { FrameDestroy(second); });
    EXPECT_TRUE(InputOn());
}

} // namespace
