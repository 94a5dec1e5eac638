// The gold display: platinum and gold parts, the colours of a price, the
// gold it follows, and drags out of its icons.
#include "zq/ui/game/gmgold.h"
#include "zq/ui/uitest.h"

#include "base/rtl/array.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/ui.h"

#include <string>

namespace {

// Drives the display through its frame messages and the item client's gold, then checks the
// visibility, coded text, colour and size of its children. Each test opens a display with the
// style it needs, and Open replaces the one before, so a single test can walk through several
// styles. Frame and item client calls go through In. The carried and stored gold are shared by all
// the tests, so TearDown sets both back to 0 after destroying the display.
class Gold : public uitest::RootInterface {
protected:
    FrameId m_gold = 0;
    void TearDown () override {
        In([&] {
            if (m_gold)
                FrameDestroy(m_gold);
            ItemCliSetGold(0);
            ItemCliSetStorageGold(0);
        });
        uitest::RootInterface::TearDown();
    }
    void Open (uint32_t style) {
        In([&] {
            if (m_gold)
                FrameDestroy(m_gold);
            m_gold = FrameCreate(UiGetRootFrame(), style, 310, GmGoldProc, nullptr, nullptr);
        });
    }
    void SetAmount (uint32_t amount) {
        In([&] { FrameSendMessage(m_gold, GM_GOLD_MSG_SET_AMOUNT, (void *)(uintptr_t)amount, nullptr); });
    }
    std::wstring Text (int32_t child) {
        std::wstring text;
        In([&] {
            TArray<wchar_t> coded;
            CtlTextGetCodedText(FrameGetChild(m_gold, child), &coded);
            text = coded.Count() ? coded.Ptr() : L"";
        });
        return text;
    }
    bool Shown (int32_t child) {
        bool shown = false;
        In([&] { shown = FrameIsShown(FrameGetChild(m_gold, child)); });
        return shown;
    }
    uint32_t Color (int32_t child) {
        uint32_t color = 0;
        In([&] { FrameSendMessage(FrameGetChild(m_gold, child), CTLTEXT_MSG_GET_COLOR, nullptr, &color); });
        return color;
    }
    // Builds the same coded string as Show does, with text id 4, so the tests compare coded text
    // and not rendered digits.
    static std::wstring Number (uint32_t n) {
        return TextEncodeFormat(4, 1, n, 0);
    }
};

TEST_F(Gold, PlatinumAndGold) {
    struct Case {
        uint32_t style, amount;
        bool platinum;
        uint32_t platinumPart, goldPart;
    };
    // 999 and 1000 are the two sides of the split: 999 / 1000 is 0 and hides platinum, while 1000
    // gives 1 platinum and 0 gold. The last row shows a platinum part of 0 that stays visible
    // because of its style.
    const Case cases[] = {
        { 0, 999, false, 0, 999 },
        { 0, 1000, true, 1, 0 },
        { 0, 123456, true, 123, 456 },
        { GM_GOLD_STYLE_ALWAYS_PLATINUM, 5, true, 0, 5 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.amount);
        Open(c.style);
        SetAmount(c.amount);
        EXPECT_EQ(Shown(GM_GOLD_CHILD_PLATINUM_TEXT), c.platinum);
        EXPECT_EQ(Shown(GM_GOLD_CHILD_PLATINUM_ICON), c.platinum);
        EXPECT_TRUE(Shown(GM_GOLD_CHILD_GOLD_TEXT));
        EXPECT_TRUE(Shown(GM_GOLD_CHILD_GOLD_ICON));
        EXPECT_EQ(Text(GM_GOLD_CHILD_GOLD_TEXT), Number(c.goldPart));
        // A hidden platinum text has no expected content here, so only its visibility is checked.
        if (c.platinum) {
            EXPECT_EQ(Text(GM_GOLD_CHILD_PLATINUM_TEXT), Number(c.platinumPart));
        }
    }
    // The plain form: one number and a label.
    Open(GM_GOLD_STYLE_PLAIN);
    SetAmount(123456);
    EXPECT_FALSE(Shown(GM_GOLD_CHILD_PLATINUM_TEXT));
    EXPECT_TRUE(Shown(GM_GOLD_CHILD_LABEL));
    EXPECT_EQ(Text(GM_GOLD_CHILD_GOLD_TEXT), Number(123456));
    // The numbers and the label keep their own text style.
    In([&] {
        for (const int32_t child : { GM_GOLD_CHILD_GOLD_TEXT, GM_GOLD_CHILD_LABEL })
            EXPECT_EQ(FrameGetTextStyle(FrameGetChild(m_gold, child)), 16u) << child;
    });
}

TEST_F(Gold, APriceIsRedWhileThePlayerCannotPayIt) {
    In([] { ItemCliSetGold(1200); });
    Open(GM_GOLD_STYLE_AFFORD);
    // 1200 is less than 1500, so the price starts in the unaffordable colour.
    SetAmount(1500);
    EXPECT_EQ(Color(GM_GOLD_CHILD_GOLD_TEXT), GM_GOLD_COLOR_UNAFFORDABLE);
    EXPECT_EQ(Color(GM_GOLD_CHILD_PLATINUM_TEXT), GM_GOLD_COLOR_UNAFFORDABLE);
    // No new amount is sent: the item client's gold message alone has to bring the normal colour
    // back.
    In([] { ItemCliSetGold(1500); });
    EXPECT_EQ(Color(GM_GOLD_CHILD_GOLD_TEXT), GM_GOLD_COLOR);
    // With the account's storage: the two together, past 32 bits as well.
    In([] {
        ItemCliSetGold(ITEM_GOLD_CHARACTER_MAX);
        ItemCliSetStorageGold(ITEM_GOLD_STORAGE_MAX);
    });
    Open(GM_GOLD_STYLE_AFFORD_WITH_ACCOUNT);
    // A price equal to both holdings together can still be paid, since Recolor uses a strict
    // less-than.
    SetAmount(ITEM_GOLD_CHARACTER_MAX + ITEM_GOLD_STORAGE_MAX);
    EXPECT_EQ(Color(GM_GOLD_CHILD_GOLD_TEXT), GM_GOLD_COLOR);
    SetAmount(ITEM_GOLD_CHARACTER_MAX + ITEM_GOLD_STORAGE_MAX + 1);
    EXPECT_EQ(Color(GM_GOLD_CHILD_GOLD_TEXT), GM_GOLD_COLOR_UNAFFORDABLE);
    // Here the storage is one short instead of the price being one higher, which shows that the
    // stored gold counts in the sum.
    In([] { ItemCliSetStorageGold(ITEM_GOLD_STORAGE_MAX - 1); });
    SetAmount(ITEM_GOLD_CHARACTER_MAX + ITEM_GOLD_STORAGE_MAX);
    EXPECT_EQ(Color(GM_GOLD_CHILD_GOLD_TEXT), GM_GOLD_COLOR_UNAFFORDABLE);
}

TEST_F(Gold, FollowsTheGoldItIsBoundTo) {
    In([] {
        ItemCliSetGold(2500);
        ItemCliSetStorageGold(70);
    });
    Open(GM_GOLD_STYLE_CHARACTER);
    // 2500 splits into 2 platinum and 500 gold, and no amount was sent: the display read it while
    // being created.
    EXPECT_EQ(Text(GM_GOLD_CHILD_GOLD_TEXT), Number(500));
    In([] { ItemCliSetGold(999); });
    EXPECT_EQ(Text(GM_GOLD_CHILD_GOLD_TEXT), Number(999));
    EXPECT_FALSE(Shown(GM_GOLD_CHILD_PLATINUM_TEXT));
    Open(GM_GOLD_STYLE_STORAGE);
    EXPECT_EQ(Text(GM_GOLD_CHILD_GOLD_TEXT), Number(70));
    // A display bound to the storage does not subscribe to the character's message, so the 70 has
    // to stay.
    In([] { ItemCliSetGold(5); });
    EXPECT_EQ(Text(GM_GOLD_CHILD_GOLD_TEXT), Number(70)) << "the character's gold is not the storage's";
}

TEST_F(Gold, DragsStartFromIconsOfGoldThatIsThere) {
    struct Case {
        uint32_t style;
        uint32_t carried;
        bool drags;
    };
    const Case cases[] = {
        { GM_GOLD_STYLE_CHARACTER, 300, true },
        { GM_GOLD_STYLE_CHARACTER, 0, false }, // no gold to drag
        { GM_GOLD_STYLE_CHARACTER | GM_GOLD_STYLE_NO_DRAG, 300, false },
        { 0, 300, false }, // a price
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.style);
        In([&] { ItemCliSetGold(c.carried); });
        Open(c.style);
        In([&] {
            const FrameId icon = FrameGetChild(m_gold, GM_GOLD_CHILD_GOLD_ICON);
            // A zeroed press has button 0, the one button that starts a drag.
            FrameMsgMouse press = {};
            // Sent straight to the icon's procedure. In the two rows without a source style it is
            // therefore BeginDrag that has to refuse, as the icon style is 0.
            CMsg::Lookup(icon)->msg.Send(FRAME_MSG_MOUSE_DOWN, &press, nullptr);
            EXPECT_EQ(FrameSendMessage(icon, GM_GOLD_COIN_MSG_DRAGGING, nullptr, nullptr), c.drags ? 1 : 0);
            if (c.drags) {
                FrameMouseOpCancel();
                FrameMsgDrag end = {};
                // The icon acts on an end message only while its drag flag is set, so this one
                // does no harm if the cancel has already ended the drag.
                CMsg::Lookup(icon)->msg.Send(FRAME_MSG_MOUSE_OP_END, &end, nullptr);
                EXPECT_EQ(FrameSendMessage(icon, GM_GOLD_COIN_MSG_DRAGGING, nullptr, nullptr), 0);
            }
        });
    }
}

TEST_F(Gold, IconsShrinkToALowHeight) {
    Open(GM_GOLD_STYLE_ALWAYS_PLATINUM);
    SetAmount(1234);
    In([&] {
        // Height 20 is below the 32 of the coin images, so Measure takes min(20, 32) = 20 for both
        // sides of the icon.
        FrameSetRect(m_gold, { 0, 0 }, { 300, 20 });
        // The icon gets its rectangle in the layout pass, so the pass has to run before the size
        // is read.
        IFrameLayoutPass();
        MathVec2 size = {};
        FrameGetRects(FrameGetChild(m_gold, GM_GOLD_CHILD_GOLD_ICON), nullptr, &size, nullptr, nullptr);
        EXPECT_FLOAT_EQ(size.x, 20);
        EXPECT_FLOAT_EQ(size.y, 20);
        IFrameContentUpdate(0); // the coins draw their images
    });
}

} // namespace
