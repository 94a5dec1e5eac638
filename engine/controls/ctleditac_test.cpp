// The auto-complete edit box: the drop-down of matching candidates, the
// completion and its restore, the arrow keys, clicks and candidate sets.
#include "engine/controls/ctltest.h"

using namespace ctltest;

namespace {

constexpr uint32_t KEY_BACK = 18;
constexpr uint32_t KEY_TYPING = 50;

class AutoComplete : public CtlTest {
protected:
    FrameId m_parent = 0;
    std::vector<std::wstring> m_coded;

    void SetUp () override {
        CtlTest::SetUp();
        m_parent = Parent({ 0, 0, 400, 500 });
        Strings({ L"pear", L"peach", L"Plum", L"apple" });
        m_coded.clear();
        In([&] {
            for (uint32_t i = 0; i < 4; ++i)
                m_coded.push_back(TextEncode(i));
        });
    }
    FrameId Make (uint32_t style = 0, MathRect rect = { 20, 300, 220, 320 }) {
        return Create(m_parent, style, 1, CtlEditAutoCompleteProc, nullptr, rect);
    }
    void SetCandidates (FrameId box, const std::vector<unsigned> & ids) {
        std::wstring all;
        for (unsigned id : ids)
            all += m_coded[id] + std::wstring(1, L'\0');
        CtlEditAutoCompleteCandidates set = { all.data(), 0, (uint32_t)all.size() };
        Send(box, CTL_EDITAC_MSG_SET_CANDIDATES, &set);
    }
    // The focused box with candidates 0 to 3 whose texts have arrived.
    FrameId Ready (uint32_t style = 0) {
        FrameId box = Make(style);
        SetCandidates(box, { 0, 1, 2, 3 });
        In([&] { FrameSetFocus(box); });
        Type(L"p");
        Settle();
        return box;
    }
    void Settle () {
        Decode();
        Pass();
        Pass();
    }
    void Typed (wchar_t c) {
        Down(KEY_TYPING);
        Char(c);
        Up(KEY_TYPING);
    }
    void Type (const std::wstring & text) {
        for (wchar_t c : text)
            Typed(c);
    }
    void Hit (uint32_t key) {
        Down(key);
        Up(key);
    }
    std::wstring Text (FrameId box) {
        wchar_t buffer[64] = {};
        In([&] { CtlEditGetText(box, 64, buffer); });
        return buffer;
    }
    FrameId List (FrameId box) {
        FrameId list = 0;
        In([&] { list = FrameGetChild(box, CTL_EDITAC_CHILD_CANDIDATE_LIST); });
        return list;
    }
    // The shown items' texts in list order.
    std::vector<std::wstring> Shown (FrameId box) {
        std::vector<std::wstring> out;
        const FrameId list = List(box);
        if (!list)
            return out;
        In([&] {
            FrameId item = 0;
            int32_t code = 0;
            CtlFrameListGetShownItem(list, CTL_FRAMELIST_REL_FIRST, 0, &item, &code);
            while (item) {
                TArray<wchar_t> text;
                CtlTextSelectableGetText(item, &text);
                out.push_back(text.Ptr());
                CtlFrameListGetShownItem(list, CTL_FRAMELIST_REL_AFTER, code, &item, &code);
            }
        });
        return out;
    }
};

TEST_F(AutoComplete, AnEmptyBoxShowsNoDropDown) {
    FrameId box = Make();
    SetCandidates(box, { 0, 1, 2, 3 });
    In([&] { FrameSetFocus(box); });
    EXPECT_EQ(List(box), 0u);
    Type(L"p");
    EXPECT_NE(List(box), 0u);
    // Texts that arrived at once may have completed the "p": the second
    // Backspace empties the box then.
    Hit(KEY_BACK);
    Hit(KEY_BACK);
    EXPECT_EQ(Text(box), L"");
    EXPECT_EQ(List(box), 0u);
    // With the style it opens on the focus and stays while empty.
    FrameId open = Make(CTL_EDITAC_STYLE_OPEN_ON_FOCUS, { 20, 200, 220, 220 });
    SetCandidates(open, { 0, 1 });
    In([&] { FrameSetFocus(open); });
    EXPECT_NE(List(open), 0u);
    EXPECT_EQ(List(box), 0u);
    Settle();
    EXPECT_EQ(Shown(open), (std::vector<std::wstring>{ L"peach", L"pear" }));
    // Losing the focus closes it.
    In([&] { FrameSetFocus(box); });
    EXPECT_EQ(List(open), 0u);
}

TEST_F(AutoComplete, TypingCompletesWithTheFirstInNaturalOrder) {
    FrameId box = Ready();
    // The texts arrived: each shown when it begins with "p", A-Z in either
    // case, in natural order.
    EXPECT_EQ(Shown(box), (std::vector<std::wstring>{ L"Plum", L"peach", L"pear" }));
    Type(L"e");
    EXPECT_EQ(Shown(box), (std::vector<std::wstring>{ L"peach", L"pear" }));
    EXPECT_EQ(Text(box), L"peach");
    // The completed part is selected: typing goes on over it.
    Type(L"a");
    EXPECT_EQ(Text(box), L"peach");
    Type(L"r");
    EXPECT_EQ(Text(box), L"pear");
    // Backspace never completes: it takes the selection (nothing here)
    // and a character.
    Hit(KEY_BACK);
    EXPECT_EQ(Text(box), L"pea");
    EXPECT_EQ(Shown(box), (std::vector<std::wstring>{ L"peach", L"pear" }));
    // No candidate: the typed text stays.
    Type(L"x");
    EXPECT_EQ(Text(box), L"peax");
    EXPECT_TRUE(Shown(box).empty());
}

TEST_F(AutoComplete, ArrowsWalkTheShownItemsAndRestoreTheTypedText) {
    FrameId box = Ready();
    Type(L"e");
    Hit(KEY_BACK); // "pe", the list's selection cleared
    ASSERT_EQ(Text(box), L"pe");
    Hit(CTL_KEY_DOWN);
    EXPECT_EQ(Text(box), L"peach");
    Hit(CTL_KEY_DOWN);
    EXPECT_EQ(Text(box), L"pear");
    // Down past the last: the selection is cleared and the typed text is
    // back.
    Hit(CTL_KEY_DOWN);
    EXPECT_EQ(Text(box), L"pe");
    int32_t code = -1;
    In([&] { EXPECT_FALSE(CtlFrameListGetSelection(List(box), &code)); });
    // Up from no selection: the last shown item.
    Hit(CTL_KEY_UP);
    EXPECT_EQ(Text(box), L"pear");
    Hit(CTL_KEY_UP);
    EXPECT_EQ(Text(box), L"peach");
}

TEST_F(AutoComplete, AClickTakesACandidateWhole) {
    FrameId box = Ready();
    FrameId item = 0;
    In([&] {
        int32_t code = 0;
        CtlFrameListGetShownItem(List(box), CTL_FRAMELIST_REL_LAST, 0, &item, &code);
    });
    ASSERT_NE(item, 0u);
    Click(item, 5, 5);
    EXPECT_EQ(Text(box), L"pear");
    EXPECT_EQ(List(box), 0u);
    // All of it is selected: a typed character replaces it.
    Type(L"z");
    EXPECT_EQ(Text(box), L"z");
}

TEST_F(AutoComplete, ACandidateSetKeepsStayingItemsAndDropsTheRest) {
    FrameId box = Ready();
    Hit(CTL_KEY_DOWN);
    EXPECT_EQ(Text(box), L"Plum");
    // Pear twice is one candidate; Plum and peach stay, apple goes.
    SetCandidates(box, { 0, 2, 0, 1 });
    Settle();
    EXPECT_EQ(Shown(box), (std::vector<std::wstring>{ L"Plum", L"peach", L"pear" }));
    int32_t code = -1;
    In([&] { EXPECT_TRUE(CtlFrameListGetSelection(List(box), &code)); });
    SetCandidates(box, { 1 });
    Settle();
    EXPECT_EQ(Shown(box), (std::vector<std::wstring>{ L"peach" }));
    In([&] { EXPECT_FALSE(CtlFrameListGetSelection(List(box), &code)); });
}

TEST_F(AutoComplete, TheDropDownHangsBelowOrAboveTheBox) {
    FrameId box = Ready();
    MathVec2 pos = {}, size = {};
    In([&] { FrameGetRects(List(box), &pos, &size, nullptr, nullptr); });
    // At the box's outer edges, 4 outside its client area.
    EXPECT_NEAR(pos.x, -4, 0.01f);
    EXPECT_NEAR(pos.y + size.y, -4, 0.01f);
    EXPECT_NEAR(size.x, 200, 0.01f);
    EXPECT_LE(size.y, 100);
    EXPECT_GT(size.y, 0);
    // Near the bottom of the screen it opens above.
    FrameId low = Create(m_parent, 0, 2, CtlEditAutoCompleteProc, nullptr, { 20, 5, 220, 25 });
    SetCandidates(low, { 0, 1, 2, 3 });
    In([&] { FrameSetFocus(low); });
    Type(L"p");
    Settle();
    In([&] { FrameGetRects(List(low), &pos, nullptr, nullptr, nullptr); });
    EXPECT_NEAR(pos.y, 16, 0.01f);
}

} // namespace
