// Selectable texts in selectable frame lists, and the natural order.
#include "engine/controls/ctltest.h"

using namespace ctltest;

namespace {

// Checks the natural string comparison on its own, then drives selectable text items inside frame
// lists through a common fixture. Items are added with a code and a text, then sorted, clicked,
// hidden or made unselectable, and the list is asked what it holds selected. The last test turns
// to drawing: where number and text land, the highlight of the selected item, and that an
// unchanged text asks for no redraw.
TEST(Natural, Order) {
    struct Case {
        const wchar_t * a;
        const wchar_t * b;
        int result;
    };
    const Case cases[] = {
        { L"item2", L"item10", -1 },
        { L"item10", L"item2", 1 },
        { L"item010", L"item10", -1 }, // 010 is octal 8
        { L"item0x10", L"item15", 1 },
        { L"same", L"same", 0 },
        { L"a10b", L"a9c", -1 }, // the letters differ before more digits
        { L"abc", L"abcd", -1 },
        { L"abc9", L"abc", 1 },
        { L"x12y", L"x12y", 0 },
        { L"", L"", 0 },
        { L"", L"a", -1 },
    };
    // The exact value is compared, so a result of the right sign but another size, such as 2 for
    // 1, would fail.
    for (const Case & c : cases)
        EXPECT_EQ(CtlStrCmpNatural(c.a, c.b), c.result) << std::wstring(c.a).c_str() << " " << std::wstring(c.b).c_str();
}

class TextSel : public CtlTest {
protected:
    FrameId m_parent = 0;

    void SetUp () override {
        CtlTest::SetUp();
        m_parent = Parent();
    }

    // The code doubles as the child id, which is how the sort test can read the order back with
    // FrameGetChildId. The text arrives by message once the item exists.
    FrameId Item (FrameId list, int32_t code, const wchar_t * text, uint32_t style = 0) {
        FrameId item = 0;
        In([&] {
            item = CtlFrameListAddItem(list, style, code, CtlTextSelectableProc, nullptr);
            FrameSendMessage(item, CTL_TEXTSEL_MSG_SET_TEXT, const_cast<wchar_t *>(text), nullptr);
        });
        return item;
    }
};

TEST_F(TextSel, SortedListsSelectByPressAndSkipUnselectableItems) {
    FrameId list = Create(m_parent, CTL_FRAMELIST_STYLE_SELECT_NEIGHBOR | CTL_FRAMELIST_STYLE_SELECT_FIRST, 3, CtlFrameListSelectProc, nullptr, { 0, 0, 200, 200 });
    In([&] { CtlFrameListSetSortHandler(list, CtlTextSelectableSortHandler); });
    FrameId a = Item(list, 1, L"row10");
    FrameId b = Item(list, 2, L"row2");
    FrameId c = Item(list, 3, L"row3");
    In([&] { CtlFrameListSort(list); });
    std::vector<int32_t> order;
    In([&] {
        for (FrameId f = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); f; f = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, f))
            order.push_back(FrameGetChildId(f));
    });
    // By number row2 < row3 < row10, which gives the codes 2, 3, 1; a plain character comparison
    // would put row10 first and give 1, 2, 3.
    EXPECT_EQ(order, (std::vector<int32_t>{ 2, 3, 1 }));
    Layout();
    bool selected = false;
    In([&] { selected = CtlTextSelectableIsSelected(a); });
    EXPECT_TRUE(selected); // the first added
    // A press selects and clicks.
    Notes().clear();
    Click(b, 5, 3);
    In([&] { selected = CtlTextSelectableIsSelected(b); });
    EXPECT_TRUE(selected);
    In([&] { selected = CtlTextSelectableIsSelected(a); });
    EXPECT_FALSE(selected);
    // The neighbour that is not selectable is passed over.
    In([&] { FrameSendMessage(c, CTL_TEXTSEL_MSG_SET_SELECTABLE, nullptr, nullptr); });
    // Code 2 is selected and gets hidden. In sorted order its neighbour is code 3, just made
    // unselectable, so the selection travels on to code 1.
    In([&] { CtlFrameListShowItem(list, 2, false); });
    int32_t code = 0;
    bool has = false;
    In([&] { has = CtlFrameListGetSelection(list, &code); });
    EXPECT_TRUE(has);
    EXPECT_EQ(code, 1);
    // Made unselectable while selected, the item gives the selection up.
    In([&] { FrameSendMessage(a, CTL_TEXTSEL_MSG_SET_SELECTABLE, nullptr, nullptr); });
    In([&] { has = CtlFrameListGetSelection(list, &code); });
    EXPECT_FALSE(has);
    // Unselectable items neither ask nor click.
    Notes().clear();
    Click(a, 5, 3);
    In([&] { has = CtlFrameListGetSelection(list, &code); });
    EXPECT_FALSE(has);
    // The select message is stricter than a click: on an unselectable item it asserts.
    In([&] { EXPECT_EQ(AssertionOf([&] { FrameSendMessage(a, CTL_TEXTSEL_MSG_SELECT, nullptr, nullptr); }), "m_selectable"); });
}

TEST_F(TextSel, NumbersHighlightsAndTexts) {
    FrameId list = Create(m_parent, 0, 3, CtlFrameListSelectProc, nullptr, { 0, 0, 200, 200 });
    FrameId item = Item(list, 1, L"text");
    In([&] { CtlTextSelectableSetNumber(item, 7, 30); });
    In([&] { CtlFrameListSetSelection(list, 1); });
    Pass();
    ASSERT_EQ(Layer(item, 6).Count(), 2u);
    // With 30 given as the number's room, the first entry ends before 31 and the text starts at 30
    // or later.
    EXPECT_LT(Bounds(Layer(item, 6)[0]).x1, 31);
    EXPECT_GE(Bounds(Layer(item, 6)[1]).x0, 30);
    ASSERT_EQ(Layer(item, 0).Count(), 1u);
    EXPECT_TRUE(IsSolid(Layer(item, 0)[0], 0xff808080));
    TArray<wchar_t> text;
    In([&] { CtlTextSelectableGetText(item, &text); });
    EXPECT_EQ(std::wstring(text.Ptr()), L"text");
    // The same text again does not redraw.
    In([&] { FrameSendMessage(item, CTL_TEXTSEL_MSG_SET_TEXT, const_cast<wchar_t *>(L"text"), nullptr); });
    // Layer 6 is the one that held number and text above; its bit stays clear when the text is
    // unchanged.
    EXPECT_FALSE((IFrameLookup(item)->content.m_invalid >> 6) & 1);
    MathVec2 size = {};
    In([&] { FrameMeasure(&size, item, { 200, 100 }); });
    EXPECT_GT(size.x, 30);
}

} // namespace
