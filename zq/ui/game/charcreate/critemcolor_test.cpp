// The item colour page: the head colour ticks "ShowHead", the swatches of
// the professions whose head takes no colour, and colours outside the
// creation list.
#include "zq/ui/game/charcreate/charcreate.h"
#include "zq/ui/game/charcreate/crcontext.h"
#include "zq/ui/game/charcreate/crlocal.h"
#include "zq/ui/game/charcreate/crtest.h"

#include "engine/controls/ctl.h"
#include "zq/const/const.h"
#include "zq/ui/game/controls/colorpick.h"

namespace {

// Runs the real page inside the creation frame, opened in the body state, and drives it by the
// notifications and messages its children and the context would send. Results are read back from
// the context, the check box and the colour picker, so each test covers the whole path through
// pick and page. Frame work is done inside In, and the two helpers find a pick and its swatches by
// child id.
class ItemColor : public crtest::CreationPage {
protected:
    void SetUp () override {
        crtest::CreationPage::SetUp();
        Open(CR_STATE_BODY);
    }
    FrameId Pick (unsigned slot) {
        FrameId pick = 0;
        In([&] { pick = FrameGetChild(FrameGetChild(m_frame, CR_CHILD_ITEM_COLOR), (int32_t)slot); });
        return pick;
    }
    FrameId Swatches (unsigned slot) {
        FrameId colors = 0;
        // Pick calls In itself, so In is nested here and has to allow that.
        In([&] { colors = FrameGetChild(Pick(slot), 2); });
        return colors;
    }
};

TEST_F(ItemColor, HeadColourTicksShowHeadAndDyesTheSlot) {
    const FrameId colors = Swatches(0);
    ASSERT_TRUE(colors);
    In([&] {
        EXPECT_FALSE(m_ctx->GetFlags(CR_FLAG_SHOW_HEAD));
        // Acts as a click on swatch 3. The pick, the page and the context have handled it by the
        // time the call returns, so the checks can follow directly.
        FrameNotifyParent(colors, GM_CTL_COLOR_PICK_NOTIFY_SELECT, 3, nullptr);
        EXPECT_EQ(m_ctx->GetSlotColor(0), ConstItemGetCreationColor(3));
        EXPECT_TRUE(m_ctx->GetFlags(CR_FLAG_SHOW_HEAD));
        const FrameId showHead = FrameGetChild(Pick(0), 0);
        ASSERT_TRUE(showHead);
        EXPECT_TRUE(CtlBtnIsChecked(showHead));
        // The box is smaller than the game's check boxes.
        CtlBtnCheckMetrics check = {};
        FrameSendMessage(showHead, CTL_BTN_MSG_GET_CHECK_METRICS, nullptr, &check);
        EXPECT_EQ(check.height, 16);
        EXPECT_EQ(check.width, 16);
        EXPECT_EQ(check.gap, 2);
        // Only the notification is sent and the box is not touched, so this checks the route to
        // the flag and not the tick.
        FrameNotifyParent(showHead, CTL_BTN_NOTIFY_UNCHECKED, 0, nullptr);
        EXPECT_FALSE(m_ctx->GetFlags(CR_FLAG_SHOW_HEAD));
        // A torso colour shows no head.
        FrameNotifyParent(Swatches(1), GM_CTL_COLOR_PICK_NOTIFY_SELECT, 5, nullptr);
        EXPECT_FALSE(m_ctx->GetFlags(CR_FLAG_SHOW_HEAD));
        // This missing child is what keeps a torso colour from setting the show-head flag.
        EXPECT_FALSE(FrameGetChild(Pick(1), 0));
    });
}

TEST_F(ItemColor, HeadSwatchesOfProfessionsSixAndNineAreHidden) {
    // The cases run on one open page, so each also tests the change from the one before: 10 after
    // 9 shows that hidden swatches come back.
    struct Case {
        unsigned profession;
        bool shown;
    } cases[] = { { 1, true }, { 6, false }, { 9, false }, { 10, true }, { 2, true } };
    for (const Case & c : cases) {
        In([&] {
            m_ctx->RequestProfession(c.profession);
            m_ctx->SetProfession(c.profession);
        });
        Pass(60);
        const FrameId head = Swatches(0), torso = Swatches(1);
        In([&] {
            EXPECT_EQ(FrameIsShown(head), c.shown) << c.profession;
            // The torso is checked in each case because the professions without a head colour must
            // lose the head's swatches alone.
            EXPECT_TRUE(FrameIsShown(torso)) << c.profession;
        });
    }
}

TEST_F(ItemColor, ColoursOutsideTheListSelectNoSwatch) {
    const FrameId pick = Pick(2), colors = Swatches(2);
    ASSERT_TRUE(pick);
    In([&] {
        // Puts a known swatch in place first, so that a message that is ignored can be told from
        // one that clears the choice.
        FrameSendMessage(pick, CR_ITEM_PICK_MSG_SET_COLOR, reinterpret_cast<void *>((uintptr_t)ConstItemGetCreationColor(6)), nullptr);
        const auto chosen = [&] {
            // Starts as no choice, so a picker that did not answer would fail the check against 6.
            uint32_t index = GM_CTL_COLOR_PICK_NONE;
            FrameSendMessage(colors, GM_CTL_COLOR_PICK_MSG_GET, nullptr, &index);
            return index;
        };
        EXPECT_EQ(chosen(), 6u);
        // 1 and 13 match no creation colour, and 0 is refused by SelectColor before any
        // comparison. The choice stays at 6 each time.
        for (uintptr_t color : { 1u, 13u, 0u }) {
            FrameSendMessage(pick, CR_ITEM_PICK_MSG_SET_COLOR, reinterpret_cast<void *>(color), nullptr);
            EXPECT_EQ(chosen(), 6u) << color;
        }
    });
}

} // namespace
