// The multi-line edit box: its window of whole lines and the line keys.
#include "engine/controls/ctltest.h"

#include <string>

using namespace ctltest;

namespace {

constexpr uint32_t KEY_END = 23;
constexpr uint32_t KEY_HOME = 24;
constexpr uint32_t KEY_PAGE_DOWN = 26;
constexpr uint32_t KEY_PAGE_UP = 27;
constexpr uint32_t KEY_DOWN = 28;
constexpr uint32_t KEY_UP = 31;
constexpr uint32_t KEY_TYPING = 50;

// The text the box drew last, and the caret and selection elements.
std::wstring s_shown;
std::vector<FrameElement> s_elements;
int32_t SkinProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_ADD_ELEMENT) {
        const FrameElement & e = *static_cast<const FrameElement *>(msg);
        if (e.kind == CTL_EDIT_ELEMENT_CARET || e.kind == CTL_EDIT_ELEMENT_SELECTION)
            s_elements.push_back(e);
    } else if (hdr.msgId == CTL_EDIT_MSG_DRAW_TEXT) {
        const FrameTextMsg & t = *static_cast<const FrameTextMsg *>(msg);
        s_shown.assign(t.text, t.chars < 0 ? wcslen(t.text) : (size_t)t.chars);
    }
    return FrameDefProc(hdr, msg, result);
}

class EditMl : public CtlTest {
protected:
    FrameId m_parent = 0;
    FrameId m_box = 0;

    void SetUp () override {
        CtlTest::SetUp();
        s_shown.clear();
        m_parent = Parent();
    }
    // A box that shows `lines` lines of the default text.
    FrameId Make (unsigned lines, uint32_t style = 0) {
        float line = 0;
        In([&] { line = FrameGetTextHeight(m_parent); });
        const float height = line * ((float)lines + 0.5f) + 8;
        m_box = Create(m_parent, CTL_EDIT_STYLE_MULTILINE | style, 1, CtlEditProc, nullptr, { 0, 0, 300, height });
        In([&] {
            FrameAddClass(m_box, SkinProc, 0);
            FrameSetFocus(m_box);
        });
        Notes().clear();
        return m_box;
    }
    std::wstring Text () {
        wchar_t buffer[256] = {};
        In([&] { CtlEditGetText(m_box, 256, buffer); });
        return buffer;
    }
    void SetText (const wchar_t * text) {
        In([&] { CtlEditSetText(m_box, text); });
        Pass();
    }
    void Select (unsigned cursor) {
        In([&] { CtlEditSetSelection(m_box, cursor, cursor); });
        Pass();
    }
    // The cursor, found by typing a mark and taking it back.
    unsigned Cursor () {
        const std::vector<Note> notes = Notes();
        const std::wstring before = Text();
        const std::wstring shown = s_shown;
        Down(KEY_TYPING);
        Char(L'#');
        Up(KEY_TYPING);
        const unsigned at = (unsigned)Text().find(L'#');
        Hit(18);
        Notes() = notes;
        Pass();
        EXPECT_EQ(Text(), before);
        EXPECT_EQ(s_shown, shown);
        return at;
    }
    void Hit (uint32_t key, uint32_t modifiers = 0) {
        Down(key, modifiers);
        Up(key);
        Pass();
    }
    void Wheel (int32_t delta) {
        const MathVec2 p = At(m_box, 20, 10);
        Move(p.x, p.y);
        Mouse(EVENT_WHEEL, (uint32_t)delta, p.x, p.y, 0);
        Pass();
    }
    void BarNotify (uint32_t notify, uint32_t value = 0) {
        In([&] { FrameNotifyParent(FrameGetChild(m_box, 0), notify, value, nullptr); });
        Pass();
    }
};

// Lines "0" to "9", with the empty lines given between them.
std::wstring Numbered (unsigned count, const std::vector<unsigned> & emptyAfter = {}) {
    std::wstring text;
    for (unsigned i = 0; i < count; ++i) {
        if (i)
            text += L'\n';
        text += (wchar_t)(L'0' + i);
        for (unsigned e : emptyAfter)
            if (e == i)
                text += L'\n';
    }
    return text;
}

TEST_F(EditMl, ATextThatFitsShowsWholeAndDoesNotScroll) {
    Make(4);
    SetText(L"ab\ncd");
    EXPECT_EQ(s_shown, L"ab\ncd");
    EXPECT_EQ(Send(FrameGetChild(m_box, 0), CTL_SCROLL_MSG_GET_PAGE), 2);
    Wheel(-120);
    BarNotify(CTL_SCROLL_NOTIFY_NEXT);
    EXPECT_EQ(s_shown, L"ab\ncd");
    // Page Down takes the cursor to the start; Page Up at 0 stays.
    Select(5);
    EXPECT_EQ(Cursor(), 5u);
    Hit(KEY_PAGE_DOWN);
    EXPECT_EQ(Cursor(), 0u);
    Hit(KEY_PAGE_UP);
    EXPECT_EQ(Cursor(), 0u);
}

// The window, one line at a time, over empty lines both ways: every line
// in turn is the first, none skipped, none repeated, and the last page is
// shown full.
TEST_F(EditMl, EmptyLinesScrollOneLineAtATimeBothWays) {
    Make(3);
    const std::wstring text = Numbered(6, { 0, 1, 3 }); // 0 . . 1 2 . 3 4 5
    SetText(text.c_str());
    Select(0);
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(L'\n', start);
        lines.push_back(text.substr(start, end == std::wstring::npos ? end : end + 1 - start));
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 9u);
    auto window = [&] (unsigned first) {
        std::wstring w;
        for (unsigned i = first; i < first + 3; ++i)
            w += lines[i];
        return w;
    };
    EXPECT_EQ(s_shown, window(0));
    for (unsigned first = 1; first <= 6; ++first) {
        Wheel(-120);
        EXPECT_EQ(s_shown, window(first)) << "down to " << first;
    }
    Wheel(-120);
    EXPECT_EQ(s_shown, window(6));
    for (int first = 5; first >= 0; --first) {
        BarNotify(CTL_SCROLL_NOTIFY_PREV);
        EXPECT_EQ(s_shown, window((unsigned)first)) << "up to " << first;
    }
}

TEST_F(EditMl, PagesAndTheThumb) {
    Make(3);
    const std::wstring text = Numbered(10);
    SetText(text.c_str());
    Select(0);
    EXPECT_EQ(s_shown, L"0\n1\n2\n");
    BarNotify(CTL_SCROLL_NOTIFY_PAGE_NEXT);
    EXPECT_EQ(s_shown, L"3\n4\n5\n");
    BarNotify(CTL_SCROLL_NOTIFY_PAGE_PREV);
    EXPECT_EQ(s_shown, L"0\n1\n2\n");
    // The thumb sets the first line; past the end it is the last full page.
    BarNotify(CTL_SCROLL_NOTIFY_POS, 4);
    EXPECT_EQ(s_shown, L"4\n5\n6\n");
    EXPECT_EQ(Send(FrameGetChild(m_box, 0), CTL_SCROLL_MSG_GET_POS), 4);
    BarNotify(CTL_SCROLL_NOTIFY_POS, 50);
    EXPECT_EQ(s_shown, L"7\n8\n9");
    CtlScrollRange range = {};
    In([&] { CtlScrollGetRange(&range, FrameGetChild(m_box, 0)); });
    EXPECT_EQ(range.max, 7);
    // Page keys move the window and put the cursor at its start.
    BarNotify(CTL_SCROLL_NOTIFY_POS, 0);
    Hit(KEY_PAGE_DOWN);
    EXPECT_EQ(s_shown, L"3\n4\n5\n");
    EXPECT_EQ(Cursor(), 6u);
    Hit(KEY_PAGE_UP);
    EXPECT_EQ(s_shown, L"0\n1\n2\n");
    EXPECT_EQ(Cursor(), 0u);
}

// Lines of one letter, so that a column is a count of characters.
TEST_F(EditMl, UpAndDownKeepTheColumnAndScrollAtTheEdges) {
    Make(3);
    SetText(L"aaaa\naa\naaaa\naaaa\naa");
    Select(2);
    Hit(CTL_KEY_RIGHT); // the column after 3 characters
    Hit(KEY_DOWN); // to the end of the short line
    Hit(KEY_DOWN);
    EXPECT_EQ(Cursor(), 11u); // the column kept
    EXPECT_EQ(s_shown, L"aaaa\naa\naaaa\n");
    // Down on the last displayed line moves the window one line.
    Hit(KEY_DOWN);
    EXPECT_EQ(Cursor(), 16u);
    EXPECT_EQ(s_shown, L"aa\naaaa\naaaa\n");
    // Up on the first displayed line moves the window one line up.
    for (int i = 0; i < 3; ++i)
        Hit(KEY_UP);
    EXPECT_EQ(Cursor(), 3u);
    EXPECT_EQ(s_shown, L"aaaa\naa\naaaa\n");
    // Up on the first line of the text stays; Left sets a new column.
    Hit(KEY_UP);
    EXPECT_EQ(Cursor(), 3u);
    Hit(CTL_KEY_LEFT);
    Hit(KEY_DOWN);
    Hit(KEY_DOWN);
    EXPECT_EQ(Cursor(), 10u);
}

// A click takes the line under the point and the nearer edge of the
// character there, and sets the column for Up and Down.
TEST_F(EditMl, AClickPlacesTheCursorOnItsLineAndSetsTheColumn) {
    Make(3);
    SetText(L"aaaa\naa\naaaa\naaaa\naa");
    Select(0);
    float line = 0, height = 0;
    In([&] {
        line = FrameGetTextHeight(m_box);
        MathVec2 size = {};
        FrameGetRects(m_box, nullptr, &size, nullptr, nullptr);
        height = size.y;
    });
    Click(m_box, 200, height - 1.5f * line - 4);
    Pass();
    EXPECT_EQ(Cursor(), 7u); // the end of the second line, before its line feed
    Hit(KEY_UP);
    EXPECT_EQ(Cursor(), 2u);
    // The wheel away from the user moves the window one line down, towards
    // one line up.
    Wheel(-120);
    EXPECT_EQ(s_shown, L"aa\naaaa\naaaa\n");
    Wheel(120);
    EXPECT_EQ(s_shown, L"aaaa\naa\naaaa\n");
}

// The selection is drawn on each displayed line it touches, the full
// height of the line; the caret on the cursor's line.
TEST_F(EditMl, TheSelectionAndTheCaretFollowTheLines) {
    Make(3);
    SetText(L"aaaa\naa\naaaa\naaaa");
    In([&] { CtlEditSetSelection(m_box, 10, 2); });
    s_elements.clear();
    Pass();
    ASSERT_EQ(s_elements.size(), 3u);
    float line = 0;
    In([&] { line = FrameGetTextHeight(m_box); });
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(s_elements[i].kind, CTL_EDIT_ELEMENT_SELECTION);
        EXPECT_EQ(s_elements[i].layer, 8u);
        EXPECT_NEAR(s_elements[i].rect[3] - s_elements[i].rect[1], line, 2.5f);
        if (i) {
            EXPECT_LT(s_elements[i].rect[3], s_elements[i - 1].rect[1] + 0.01f);
        }
    }
    // From the third character of the first line, the whole second line,
    // up to the third character of the third.
    EXPECT_GT(s_elements[0].rect[0], 0);
    EXPECT_FLOAT_EQ(s_elements[1].rect[0], 0);
    EXPECT_FLOAT_EQ(s_elements[2].rect[0], 0);
    EXPECT_NEAR(s_elements[2].rect[2], s_elements[0].rect[0], 0.01f);
    const FrameElement third = s_elements[2];
    s_elements.clear();
    Select(10);
    ASSERT_EQ(s_elements.size(), 1u);
    EXPECT_EQ(s_elements[0].kind, CTL_EDIT_ELEMENT_CARET);
    EXPECT_NEAR((s_elements[0].rect[0] + s_elements[0].rect[2]) / 2, third.rect[2], 0.01f);
    EXPECT_NEAR(s_elements[0].rect[3], third.rect[3], 0.01f);
}

// A long line wraps into display lines that scroll like any others.
TEST_F(EditMl, WrappedLinesScrollToTheLastFullPage) {
    Make(3);
    std::wstring text;
    for (int i = 0; i < 60; ++i)
        text += L"word ";
    SetText(text.c_str());
    EXPECT_EQ(text.compare(0, s_shown.size(), s_shown), 0);
    ASSERT_GT(s_shown.size(), 10u);
    ASSERT_LT(s_shown.size(), text.size());
    Hit(KEY_END, CTL_MOD_CTRL);
    ASSERT_LE(s_shown.size(), text.size());
    EXPECT_EQ(text.compare(text.size() - s_shown.size(), s_shown.size(), s_shown), 0);
    // The last page is full: a line down changes nothing, a line up shows
    // more text before.
    const std::wstring last = s_shown;
    Wheel(-120);
    EXPECT_EQ(s_shown, last);
    Wheel(120);
    EXPECT_NE(s_shown, last);
    Hit(KEY_HOME, CTL_MOD_CTRL);
    EXPECT_EQ(text.compare(0, s_shown.size(), s_shown), 0);
}

TEST_F(EditMl, HomeEndAndCtrlHomeEnd) {
    Make(3);
    SetText(L"abcd\nef\nghij\nklmn\nop");
    Select(6);
    Hit(KEY_END);
    EXPECT_EQ(Cursor(), 7u);
    Hit(KEY_HOME);
    EXPECT_EQ(Cursor(), 5u);
    Hit(KEY_END, CTL_MOD_CTRL);
    EXPECT_EQ(Cursor(), 20u);
    EXPECT_EQ(s_shown, L"ghij\nklmn\nop");
    Hit(KEY_HOME, CTL_MOD_CTRL);
    EXPECT_EQ(Cursor(), 0u);
    EXPECT_EQ(s_shown, L"abcd\nef\nghij\n");
}

TEST_F(EditMl, EnterTypesALineFeedAndNotifiesEvenWhenReadOnly) {
    Make(3);
    SetText(L"ab");
    Select(1);
    Hit(CTL_KEY_ENTER);
    EXPECT_EQ(Text(), L"a\nb");
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, CTL_EDIT_NOTIFY_CHANGED, 0 }, { 1, CTL_EDIT_NOTIFY_ENTER, 0 } }));
    In([&] { FrameSendMessage(m_box, CTL_EDIT_MSG_SET_READ_ONLY, Word(1), nullptr); });
    Notes().clear();
    Hit(CTL_KEY_KEYPAD_ENTER);
    EXPECT_EQ(Text(), L"a\nb");
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, CTL_EDIT_NOTIFY_ENTER, 0 } }));
}

TEST_F(EditMl, NoNewlineRefusesEnterAndPastedLineFeeds) {
    Make(3, CTL_EDIT_STYLE_NO_NEWLINE);
    SetText(L"a\nb");
    EXPECT_EQ(Text(), L"ab");
    Hit(CTL_KEY_ENTER);
    EXPECT_EQ(Text(), L"ab");
}

TEST_F(EditMl, TheScrollBarIsChildZeroAndHiddenByStyle) {
    Make(3);
    FrameId bar = 0;
    bool shown = false;
    In([&] {
        bar = FrameGetChild(m_box, 0);
        shown = FrameIsShown(bar);
    });
    ASSERT_NE(bar, 0u);
    EXPECT_TRUE(shown);
    Make(3, CTL_EDIT_STYLE_NO_SCROLLBAR);
    In([&] { shown = FrameIsShown(FrameGetChild(m_box, 0)); });
    EXPECT_FALSE(shown);
}

TEST_F(EditMl, TheScrollBarFillsTheRightEdgeOfTheClientArea) {
    Make(3);
    SetText(Numbered(10).c_str());
    Pass();
    MathVec2 pos = {}, size = {}, barPos = {}, barSize = {}, measured = {};
    MathRect margins = {};
    In([&] {
        FrameId bar = FrameGetChild(m_box, 0);
        FrameGetRects(m_box, &pos, &size, nullptr, nullptr);
        FrameGetMargins(m_box, &margins);
        FrameGetRects(bar, &barPos, &barSize, nullptr, nullptr);
        FrameMeasure(&measured, bar, { 0, 0 });
    });
    const float clientWidth = size.x - margins.x0 - margins.x1;
    const float clientHeight = size.y - margins.y0 - margins.y1;
    EXPECT_NEAR(barPos.x + barSize.x, clientWidth, 0.01f);
    EXPECT_NEAR(barSize.x, measured.x, 0.01f);
    EXPECT_NEAR(barPos.y, 0, 0.01f);
    EXPECT_NEAR(barSize.y, clientHeight, 0.01f);
}


// The input method over lines: the composition is the box's text, and the
// windows hang below the cursor's line.
TEST_F(EditMl, InputMethodWindowsHangBelowTheCursorsLine) {
    Make(3, CTL_EDIT_STYLE_ENABLE_IME);
    EventImeStatus status = { 0, 1, 3 };
    Raise(EVENT_IME_STATUS, sizeof(status), &status);
    const std::wstring text = L"ab\ncd";
    EventImeComposition evt = { 5, 5, 0, 1, 0, 0, (uint32_t)(text.size() * 2), 0, (uint32_t)(text.size() * 2) };
    std::vector<uint8_t> bytes(sizeof(evt) + evt.totalBytes);
    std::memcpy(bytes.data(), &evt, sizeof(evt));
    std::memcpy(bytes.data() + sizeof(evt), text.data(), evt.textBytes);
    Raise(EVENT_IME_COMPOSITION, (unsigned)bytes.size(), bytes.data());
    EXPECT_EQ(Text(), text);
    const wchar_t candidates[] = { L'x', 0 };
    std::vector<uint8_t> list(32 + sizeof(candidates));
    const uint32_t header[8] = { 0, 1, 1, 0xffffffff, 0, 9, 1, sizeof(candidates) };
    std::memcpy(list.data(), header, 32);
    std::memcpy(list.data() + 32, candidates, sizeof(candidates));
    Raise(EVENT_IME_CANDIDATE_OPEN, (unsigned)list.size(), list.data());
    s_elements.clear();
    Pass();
    Pass();
    const FrameElement * caret = nullptr;
    for (const FrameElement & e : s_elements)
        if (e.kind == CTL_EDIT_ELEMENT_CARET)
            caret = &e;
    ASSERT_NE(caret, nullptr);
    float line = 0;
    MathVec2 pos = {}, size = {};
    In([&] {
        line = FrameGetTextHeight(m_box);
        FrameGetRects(FrameGetChild(m_box, 1), &pos, &size, nullptr, nullptr);
    });
    // The caret on the second line, right of the indicator's reserve.
    EXPECT_GT(caret->rect[0], 1.2f * line - 1);
    EXPECT_NEAR(pos.y + size.y, caret->rect[1], 0.01f);
    EXPECT_NEAR(pos.x, caret->rect[0] + 1, 0.01f);
}

} // namespace
