// The item tooltips: texts from the item client, the stack line, the
// measure and the updates they follow.
#include "zq/ui/game/gmtipitem.h"
#include "zq/ui/uitest.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/account/cli/accountcli.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/ui.h"

#include <string>

namespace {

// Opens each item tooltip as a real frame and compares the coded text its children hold with text
// encoded from the same tables and item data. A test fills the item client through MakeItem,
// creates a tooltip with Open and reads it back with Coded; m_tip holds the one tooltip that is
// open at a time. Frame calls go inside the In callbacks, and results are copied out so that the
// expectations can run outside them.
constexpr unsigned ITEM = 41;
constexpr unsigned OTHER = 42;

class TipItem : public uitest::RootInterface {
protected:
    FrameId m_tip = 0;
    // The tooltip goes before the item data it reads, and both go before the base class's own
    // TearDown.
    void TearDown () override {
        In([&] {
            if (m_tip)
                FrameDestroy(m_tip);
            ItemCliRemoveAllData();
        });
        uitest::RootInterface::TearDown();
    }
    // ASSERT_TRUE leaves only this helper when it fails, so the calling test carries on. Items
    // differ in id, type and quantity; the quantity is the last value of the place.
    static void MakeItem (unsigned id, uint8_t type, uint32_t quantity) {
        ItemData data = {};
        data.fileId = 700300;
        data.type = type;
        ASSERT_TRUE(ItemCliSetData(id, data));
        ItemPlace place = { 1, 1, 0, ITEM_EQUIP_SLOTS, quantity };
        ASSERT_TRUE(ItemCliSetPlace(id, place));
    }
    // A template, so that a bare element number and the create records pass the same way. The
    // procedure gets a pointer to a local copy, so it must take what it needs while FrameCreate
    // runs.
    template <class T>
    void Open (FrameProc proc, const T & create) {
        In([&] {
            if (m_tip)
                FrameDestroy(m_tip);
            T copy = create;
            m_tip = FrameCreate(UiGetRootFrame(), 0, 301, proc, &copy, nullptr);
        });
    }
    std::wstring Coded (int32_t child) {
        std::wstring text;
        In([&] {
            // The array dies with the callback, hence the copy. An empty array is read as the
            // empty string without touching its pointer.
            TArray<wchar_t> coded;
            CtlTextMlGetCodedText(FrameGetChild(m_tip, child), &coded);
            text.assign(coded.Count() ? coded.Ptr() : L"");
        });
        return text;
    }
};

std::wstring Text (uint32_t id) {
    return TextEncode(id);
}

// Each procedure's title and description, the title in text style 7.
TEST_F(TipItem, TitlesAndDescriptionsByKind) {
    In([] { MakeItem(ITEM, 2, 1); });
    struct Case {
        const char * what;
        FrameProc proc;
        uint32_t id;
        uint32_t title;
    };
    const Case cases[] = {
        { "item", GmTipItemProc, ITEM, ItemTypeGetNameText(2) },
        { "PvP item", GmTipPvpItemProc, 12, ConstItemPvpGetItem(12).nameText },
        { "unlock", GmTipUnlockProc, 6, ConstItemPvpGetUnlock(6).nameText },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.proc, GmTipItemCreate{ c.id, 255 });
        EXPECT_EQ(Coded(GM_TIP_ITEM_CHILD_TITLE), Text(c.title));
        // None of the three cases has a description here, so the child must hold the encoded empty
        // text.
        EXPECT_EQ(Coded(GM_TIP_ITEM_CHILD_DESCRIPTION), Text(ITEM_TEXT_NONE));
        In([&] { EXPECT_EQ(FrameGetTextStyle(FrameGetChild(m_tip, GM_TIP_ITEM_CHILD_TITLE)), GM_TIP_ITEM_TITLE_STYLE); });
    }
    // Elements: their name over one of two descriptions by their flag.
    for (uint32_t element : { 0u, 1u }) {
        SCOPED_TRACE(element);
        Open(GmTipElementProc, element);
        EXPECT_EQ(Coded(GM_TIP_ITEM_CHILD_TITLE), Text(ConstItemGetElement(element).nameText));
        EXPECT_EQ(Coded(GM_TIP_ITEM_CHILD_DESCRIPTION), Text((ConstItemGetElement(element).flags & 1) ? GM_TIP_ITEM_TEXT_ELEMENT_ALT : GM_TIP_ITEM_TEXT_ELEMENT));
    }
    // Pins row 1 to the flagged description; if neither row had the flag, the loop above would
    // still pass without trying the alternative text.
    EXPECT_EQ(ConstItemGetElement(1).flags & 1, 1u);
    // A row past its table has no texts: the empty text shows.
    Open(GmTipElementProc, ITEM_ELEMENT_COUNT);
    EXPECT_EQ(Coded(GM_TIP_ITEM_CHILD_TITLE), Text(ITEM_TEXT_NONE));
    Open(GmTipPvpItemProc, GmTipItemCreate{ ITEM_PVP_ITEM_COUNT + 1, 255 });
    EXPECT_EQ(Coded(GM_TIP_ITEM_CHILD_TITLE), Text(ITEM_TEXT_NONE));
}

TEST_F(TipItem, StackLines) {
    struct Case {
        uint32_t quantity, stack;
        std::wstring text;
    };
    std::wstring name;
    In([&] {
        MakeItem(ITEM, 2, 250);
        name = ItemCliGetNameSimple(ITEM, 255);
    });
    // 250 in stacks of 250 is 1 whole stack, and 250 in stacks of 100 is 2, the rest of 50 going
    // unmentioned. 10 in stacks of 250 is no whole stack, so the text without a stack count is
    // used.
    const Case cases[] = {
        { 250, 250, TextEncodeFormat(GM_TIP_ITEM_TEXT_STACKS, TEXT_PARAM_CODED_FIRST, name.c_str(), 1, 1u, 2, 250u, 0) },
        { 10, 250, TextEncodeFormat(GM_TIP_ITEM_TEXT_STACK, TEXT_PARAM_CODED_FIRST, name.c_str(), 1, 250u, 0) },
        { 250, 100, TextEncodeFormat(GM_TIP_ITEM_TEXT_STACKS, TEXT_PARAM_CODED_FIRST, name.c_str(), 1, 2u, 2, 100u, 0) },
    };
    for (const Case & c : cases) {
        In([&] { EXPECT_EQ(std::wstring(GmTipItemStackText(ITEM, c.quantity, c.stack, 255)), c.text) << c.quantity << " of " << c.stack; });
    }
    Open(GmTipItemStackProc, GmTipItemPairCreate{ ITEM, 250, 255 });
    EXPECT_EQ(Coded(GM_TIP_ITEM_CHILD_STACK), cases[0].text);
    // A stack size of 0 from a caller is read as 1, not asserted.
    Open(GmTipItemStackProc, GmTipItemPairCreate{ ITEM, 0, 255 });
    // Read as stacks of 1, the quantity of 250 gives 250 whole stacks.
    EXPECT_EQ(Coded(GM_TIP_ITEM_CHILD_STACK), std::wstring(TextEncodeFormat(GM_TIP_ITEM_TEXT_STACKS, TEXT_PARAM_CODED_FIRST, name.c_str(), 1, 250u, 2, 1u, 0)));
}

TEST_F(TipItem, UpdatesOfItsItemsRefreshTheTexts) {
    In([] {
        MakeItem(ITEM, 2, 1);
        MakeItem(OTHER, 3, 1);
    });
    Open(GmTipItemCompareProc, GmTipItemPairCreate{ ITEM, OTHER, 255 });
    EXPECT_EQ(Coded(GM_TIP_ITEM_CHILD_TITLE), Text(ItemTypeGetNameText(2)));
    EXPECT_EQ(Coded(GM_TIP_ITEM_CHILD_SECOND_TITLE), Text(ItemTypeGetNameText(3)));
    // The second item changes its type: its title follows, the first stays.
    In([] {
        ItemData data = ItemCliGetData(OTHER);
        // The type changes before the place does, so an update raised by the later call finds the
        // new type.
        data.type = 5;
        ItemCliSetData(OTHER, data);
        ItemCliSetPlace(OTHER, { 1, 1, 1, ITEM_EQUIP_SLOTS, 2 });
    });
    EXPECT_EQ(Coded(GM_TIP_ITEM_CHILD_SECOND_TITLE), Text(ItemTypeGetNameText(5)));
    EXPECT_EQ(Coded(GM_TIP_ITEM_CHILD_TITLE), Text(ItemTypeGetNameText(2)));
    // An item tooltip leaves an update of another item alone.
    Open(GmTipItemProc, GmTipItemCreate{ ITEM, 255 });
    In([&] {
        // Writes a marker over the title by hand. A refresh would replace it with the type's name,
        // so a marker that survives shows that the other item's update was ignored.
        CtlTextMlSetCodedText(FrameGetChild(m_tip, GM_TIP_ITEM_CHILD_TITLE), TextEncode(ITEM_TEXT_NONE));
        ItemCliSetPlace(OTHER, { 1, 1, 2, ITEM_EQUIP_SLOTS, 3 });
    });
    EXPECT_EQ(Coded(GM_TIP_ITEM_CHILD_TITLE), Text(ITEM_TEXT_NONE));
    // An update of the tooltip's own item must replace the marker.
    In([] { ItemCliSetPlace(ITEM, { 1, 1, 3, ITEM_EQUIP_SLOTS, 3 }); });
    EXPECT_EQ(Coded(GM_TIP_ITEM_CHILD_TITLE), Text(ItemTypeGetNameText(2)));
}

} // namespace
