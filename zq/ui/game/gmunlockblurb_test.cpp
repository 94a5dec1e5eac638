// Unlock blurbs: their reading time, the messages that make them, their
// turn in the queue and the double click that ends one.
#include "zq/ui/game/gmmission.h"
#include "zq/ui/uitest.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "zq/account/cli/accountcli.h"
#include "zq/ui/game/attributes/attrib.h"
#include "zq/ui/ui.h"

namespace {

TEST(UnlockBlurb, TheReadingTime) {
    struct Case {
        unsigned chars;
        float seconds;
    };
    const Case cases[] = { { 0, 6 }, { 40, 6 }, { 66, 6 }, { 100, 8.5f }, { 200, 16 } };
    for (const Case & c : cases)
        EXPECT_FLOAT_EQ(GmUnlockBlurbDisplaySeconds(c.chars), c.seconds) << c.chars;
}

class UnlockQueue : public uitest::RootInterface {
protected:
    FrameId m_view = 0;
    void SetUp () override {
        uitest::RootInterface::SetUp();
        In([&] {
            m_view = FrameCreate(UiGetRootFrame(), 0, 0x7d32, FrameDefProc, nullptr, nullptr);
            FrameSetRect(m_view, { 0, 0 }, { 800, 600 });
            (void)FrameCreate(m_view, 0, GM_UNLOCK_BLURB_VIEW_CHILD, UiFrameQueueProc, nullptr, L"UnlockBlurb");
        });
    }
    void TearDown () override {
        In([&] {
            if (FrameIsValid(m_view))
                FrameDestroy(m_view);
        });
        uitest::RootInterface::TearDown();
    }
    FrameId Queue () const { return FrameGetChild(m_view, GM_UNLOCK_BLURB_VIEW_CHILD); }
    std::vector<FrameId> Items () const {
        std::vector<FrameId> items;
        for (FrameId c = FrameGetRelative(Queue(), FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(Queue(), FRAME_REL_NEXT_CHILD, c))
            items.push_back(c);
        return items;
    }
};

// Which messages make a blurb: a mission unlock being cleared, unknown
// messages and missing records make none.
TEST_F(UnlockQueue, TheMessagesThatMakeABlurb) {
    In([&] {
        const uint32_t cleared[2] = { 5, 0 }, mission[2] = { 5, 1 }, skill[2] = { 12, 1 };
        const GmUnlockAccountRecord account = { 3, nullptr, nullptr, 0 };
        const uint32_t hero[4] = { 4, 0, 0, 0 };
        EXPECT_FALSE(GmViewQueueUnlockBlurb(m_view, UI_MSG_CHAR_UNLOCK_SET, cleared));
        EXPECT_FALSE(GmViewQueueUnlockBlurb(m_view, UI_MSG_CHAR_UNLOCK_SET, nullptr));
        EXPECT_FALSE(GmViewQueueUnlockBlurb(m_view, 0x100000bd, mission));
        EXPECT_TRUE(Items().empty());
        EXPECT_TRUE(GmViewQueueUnlockBlurb(m_view, UI_MSG_CHAR_UNLOCK_SET, mission));
        EXPECT_TRUE(GmViewQueueUnlockBlurb(m_view, UI_MSG_ACCOUNT_UNLOCK_ADDED, skill));
        EXPECT_TRUE(GmViewQueueUnlockBlurb(m_view, UI_MSG_ACCOUNT_UNLOCK_UPDATED, &account));
        EXPECT_TRUE(GmViewQueueUnlockBlurb(m_view, UI_MSG_HERO_UNLOCK_ADDED, hero));
        const std::vector<FrameId> items = Items();
        ASSERT_EQ(items.size(), 4u);
        // Each shows its type's picture; the account record without a
        // model file shows none.
        EXPECT_TRUE(FrameHasClass(FrameGetChild(items[0], 3), UiMissionArtProc));
        EXPECT_TRUE(FrameGetChild(items[1], 2));
        EXPECT_FALSE(FrameGetChild(items[2], 0));
        EXPECT_TRUE(FrameGetChild(items[3], 1));
    });
}

// Account unlocks without a description know their time at once (6 s):
// the first shows, fades in, stays 7 s, fades out and hands over to the
// second, which waited hidden.
TEST_F(UnlockQueue, TwoUnlocksTakeTurns) {
    In([&] {
        const GmUnlockAccountRecord a = { 1, nullptr, nullptr, 0 }, b = { 2, nullptr, L"", 0 };
        ASSERT_TRUE(GmViewQueueUnlockBlurb(m_view, UI_MSG_ACCOUNT_UNLOCK_UPDATED, &a));
        ASSERT_TRUE(GmViewQueueUnlockBlurb(m_view, UI_MSG_ACCOUNT_UNLOCK_UPDATED, &b));
        const std::vector<FrameId> items = Items();
        ASSERT_EQ(items.size(), 2u);
        const FrameId first = items[0], second = items[1];
        EXPECT_FLOAT_EQ(GmUnlockBlurbGetSeconds(first), GM_UNLOCK_BLURB_MIN_SECONDS);
        EXPECT_FLOAT_EQ(GmUnlockBlurbGetSeconds(second), GM_UNLOCK_BLURB_MIN_SECONDS);
        EXPECT_TRUE(FrameIsShown(first));
        EXPECT_FALSE(FrameIsShown(second));
        IFrameTimersUpdate(0.01f);
        IFrameContentUpdate(1.5f);
        EXPECT_FLOAT_EQ(FrameGetOpacity(first), 1);
        // Shown for 6 + 1 seconds in all.
        IFrameTimersUpdate(6.8f);
        EXPECT_FALSE(FrameIsShown(second));
        IFrameTimersUpdate(0.3f);
        EXPECT_TRUE(FrameIsShown(second));
        IFrameContentUpdate(0.5f);
        EXPECT_LT(FrameGetOpacity(first), 1);
        EXPECT_GT(FrameGetOpacity(second), 0);
    });
}

// A left double click ends a blurb at once; a single click does not.
TEST_F(UnlockQueue, ADoubleClickEndsIt) {
    In([&] {
        const GmUnlockAccountRecord a = { 1, nullptr, nullptr, 0 };
        ASSERT_TRUE(GmViewQueueUnlockBlurb(m_view, UI_MSG_ACCOUNT_UNLOCK_UPDATED, &a));
        const FrameId blurb = Items().at(0);
        FrameMsgMouse mouse = {};
        mouse.underMouse = 1;
        IFrameLookup(blurb)->msg.Send(FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
        EXPECT_TRUE(FrameIsValid(blurb));
        mouse.doubleClick = 1;
        IFrameLookup(blurb)->msg.Send(FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
        EXPECT_FALSE(FrameIsValid(blurb));
    });
}

} // namespace
