// The multi-line edit box: the text wrapped into lines, a window of whole
// lines shown, moved by the line keys, the wheel and a scroll bar. Every
// move takes one of the candidate windows the last paint prepared; the
// next paint rebuilds the window from its first line.
#include "engine/controls/ctleditlocal.h"

#include "base/os/win32/ime/ime.h"

#include <cwchar>

namespace {

// Wraps a long text into lines and turns keys, clicks, the wheel and scroll bar notes into moves
// of the cursor and of the shown window. Paint wraps the whole display text and leaves behind
// character ranges: the window shown, the windows one line or page away, and the lines around the
// cursor. The handlers only pick among those ranges and ask for a redraw, so between two paints
// they work on the last paint's wrapping. The column for Up and Down goes the other way: a handler
// sets a flag, and the next paint records the caret's x. Heights grow upwards, so a line's top is
// greater than its bottom.
constexpr int32_t CHILD_SCROLL_BAR = 0;
// The layer numbers double as bit positions in a paint's invalidLayers mask.
constexpr uint32_t LAYER_BLINK = 7;
constexpr uint32_t LAYER_SELECTION = 8;
constexpr uint32_t LAYER_INDICATOR = 9;
constexpr uint32_t LAYER_MARKS = 4;
constexpr uint32_t KEY_END = 23;
constexpr uint32_t KEY_HOME = 24;
constexpr uint32_t KEY_PAGE_DOWN = 26;
constexpr uint32_t KEY_PAGE_UP = 27;
constexpr uint32_t KEY_DOWN = 28;
constexpr uint32_t KEY_UP = 31;

struct CharRange {
    uint32_t min;
    uint32_t max;

    // Both ends count, so a cursor after the last character is held. When more text follows, max
    // is also the start of the first line below the range, which KEY_DOWN has to tell apart.
    bool Holds (uint32_t i) const { return i >= min && i <= max; }
};

// The display text's lines: their start indices and their records. A
// record leaves out the line feed that ends its line, so a line's start is
// where its record's text lies, and a line reaches to the next one's start.
struct Lines {
    TArray<FrameTextLine> records;
    TArray<unsigned> starts;

    unsigned Count () const { return records.Count(); }
    // For "ab\ncd" the starts are 0 and 3: End(0) is 3, which takes in the line feed, and End(1)
    // is 3 + 2 = 5. The last line has no next start, so its record's count is used.
    unsigned End (unsigned i) const { return i + 1 < Count() ? starts[i + 1] : starts[i] + records[i].chars; }
    // The height from the top of line a to the bottom of line b.
    float Span (unsigned a, unsigned b) const { return records[a].top - records[b].bottom; }
    // The line holding character c: the last line whose start is at most c.
    unsigned LineOf (unsigned c) const {
        unsigned line = 0;
        for (unsigned i = 1; i < Count() && starts[i] <= c; ++i)
            line = i;
        return line;
    }
};

class CEditBoxMl : public CEditBox {
public:
    // The characters in view. A handler may set it ahead of a paint; when the text does not fit,
    // that paint keeps only min, as the place to start, and works out max again.
    CharRange m_displayedChars = {};
    // Where each move would lead, as of the last paint. A move that is not possible holds the
    // displayed range itself, which makes MoveWindow do nothing.
    CharRange m_windowLineUp = {};
    CharRange m_windowLineDown = {};
    CharRange m_windowPageUp = {};
    CharRange m_windowPageDown = {};
    CharRange m_windowAtCursor = {};
    // The cursor's line and its neighbours, which may lie outside the window. At the first or last
    // line the missing neighbour is the cursor's line itself.
    CharRange m_cursorLine = {};
    CharRange m_lineAbove = {};
    CharRange m_lineBelow = {};
    // A line index asked for by the scroll bar, or -1 for none. It waits for a paint because only
    // there are the line starts known.
    int32_t m_requestedFirstLine = -1;
    // The x that Up and Down aim for, measured from the left of the text. They leave it unchanged,
    // so passing through a short line does not lose the column.
    float m_caretX = 0;
    // Nonzero asks the next paint to copy the caret's x into m_caretX.
    uint32_t m_rememberCaretX = 0;
    // Left, bottom, right, top of the text area, without the indicator's reserve and the scroll
    // bar. Clicks and the End key use the last paint's values.
    float m_textRect[4] = {};
    // The cursor went where no prepared window reaches: the next paint
    // centres the window on it.
    bool m_seekCursor = false;

    void PointToCursor (const MathVec2 & point) override;
    void SetText (const wchar_t text[]) override;
    void Paint (const FrameMsgUpdateContent & update) override;
    void OnCreated () override;
    void OnKey (const FrameMsgKey & key) override;
    void OnWheel (const FrameMsgMouse & mouse) override;
    void OnChildNotify (const FrameNotify & note) override;

    void Measure (const wchar_t text[], unsigned chars, float width, Lines * lines) const;
    void MoveWindow (const CharRange & window);
    void CursorCheck ();
    void SeekCursor () {
        m_displayedChars = m_windowAtCursor;
        m_seekCursor = true;
    }
    unsigned CharAtCaretX (const wchar_t display[], const CharRange & line) const;
};

// The starts are offsets into the text passed in, so a caller that measures only part of the
// display text must add that part's own start. The records point into the same text and must not
// outlive it. Empty text gives no lines at all.
void CEditBoxMl::Measure(const wchar_t text[], unsigned chars, float width, Lines * lines) const {
    lines->records.ArraySetCount(0);
    lines->starts.ArraySetCount(0);
    if (!chars)
        return;
    FrameTextParams params = {};
    params.flags = FRAME_TEXT_WANT_LINES;
    params.lines = &lines->records;
    // The top is 0 and the bottom very far down, so that height does not limit the lines; the
    // width is kept at 1 or more for a box with no room left.
    const float rect[4] = { 0, -1e7f, MathMax(width, 1.0f), 0 };
    FrameMeasureText(m_frame, text, (int32_t)chars, rect, 0, FRAME_TEXT_STYLE_DEFAULT, 0, &params);
    for (const FrameTextLine & line : lines->records)
        lines->starts.ArrayAdd((unsigned)(line.text - text));
}

void CEditBoxMl::OnCreated() {
    CtlEditChildProcs procs = {};
    FrameSendMessage(m_frame, CTL_EDIT_MSG_GET_CHILD_PROCS, nullptr, &procs);
    // The bar is created even when the style hides it, because Paint asserts that the child exists
    // and then tests whether it is shown. The procs start zeroed, so a message that goes
    // unanswered gives the standard scroll proc.
    const FrameId bar = FrameCreate(m_frame, 0, CHILD_SCROLL_BAR, procs.scrollBarProc ? procs.scrollBarProc : CtlScrollProc, nullptr, nullptr);
    if (Style() & CTL_EDIT_STYLE_NO_SCROLLBAR)
        FrameShow(bar, 0);
    FrameLayoutAdd(m_frame, CHILD_SCROLL_BAR, FRAME_LAYOUT_AREA | FRAME_LAYOUT_RIGHT, -1);
    FrameSetMouseFlags(m_frame, FRAME_MOUSE_WHEEL, 0);
    FrameSetScrollOffset(m_frame, { 0, 0 });
}

void CEditBoxMl::SetText(const wchar_t text[]) {
    ASSERT(text);
    m_caretX = 0;
    m_cursorIndex = m_selectionIndex = 0;
    // These ranges index the old text. They are cleared so that nothing reads them against the new
    // one before the next paint.
    m_displayedChars = m_windowLineUp = m_windowLineDown = m_windowPageUp = m_windowPageDown = m_windowAtCursor = {};
    m_cursorLine = m_lineAbove = m_lineBelow = {};
    m_requestedFirstLine = -1;
    CompleteComposition();
    // The count takes in the terminating zero, which Len() subtracts again.
    m_text.ArrayAssign(text, (unsigned)wcslen(text) + 1);
    Normalize(false, true);
    Redraw();
}

void CEditBoxMl::MoveWindow(const CharRange & window) {
    if (window.min == m_displayedChars.min && window.max == m_displayedChars.max)
        return;
    m_displayedChars = window;
    Redraw();
}

// Brings the window to a cursor that the base class has moved. In view, the column is taken
// afresh; just below, the window moves by one line; anywhere else the next paint centres on the
// cursor.
void CEditBoxMl::CursorCheck() {
    if (m_displayedChars.Holds(m_cursorIndex))
        m_rememberCaretX = 1;
    else if (m_windowLineDown.Holds(m_cursorIndex))
        m_displayedChars = m_windowLineDown;
    else
        SeekCursor();
}

// Finds the character boundary nearest to m_caretX by measuring longer and longer prefixes of the
// line. With characters 10 wide and m_caretX at 14, the second prefix reaches 20; 14 - 10 = 4 is
// less than 20 - 14 = 6, so the cursor goes after the first character. At 15 the two are equal and
// the right edge wins.
unsigned CEditBoxMl::CharAtCaretX(const wchar_t display[], const CharRange & line) const {
    const unsigned count = line.max - line.min;
    unsigned best = line.min;
    float left = 0;
    for (unsigned i = 1; i <= count; ++i) {
        const float right = Width(display + line.min, i);
        if (right > m_caretX) {
            best = line.min + ((m_caretX - left < right - m_caretX) ? i - 1 : i);
            return best;
        }
        left = right;
        best = line.min + i;
    }
    // Past the end: the end of the line, before its line feed.
    if (best > line.min && display[best - 1] == L'\n')
        --best;
    return best;
}

void CEditBoxMl::OnKey(const FrameMsgKey & key) {
    // A copy, because typing and notifying can run the parent's code, which may destroy the box
    // and this record with it. After such calls the copy is tested before any member is touched.
    const FrameId frame = m_frame;
    const bool shift = (key.modifiers & CTL_MOD_SHIFT) != 0;
    const bool ctrl = (key.modifiers & CTL_MOD_CTRL) != 0;
    if (key.modifiers & CTL_MOD_ALT)
        return;
    TArray<wchar_t> scratch;
    // Taken before any edit, so only the cases that leave the text alone may read it: End, Up and
    // Down do, Enter and the default case do not.
    const wchar_t * display = DisplayText(&scratch);
    switch (key.code) {
        case CTL_KEY_ENTER:
        case CTL_KEY_KEYPAD_ENTER:
            TypeChar(L'\n');
            if (!FrameIsValid(frame))
                return;
            // Sent whether or not the line feed was accepted, so a read-only box still reports
            // Enter.
            FrameNotifyParent(frame, CTL_EDIT_NOTIFY_ENTER, 0, nullptr);
            if (!FrameIsValid(frame))
                return;
            Redraw();
            return;
        case KEY_END:
        case KEY_HOME:
            // End sets the column to the full text width, so that Up and Down then keep to the
            // line ends; Home sets it to 0.
            m_caretX = key.code == KEY_END ? m_textRect[2] - m_textRect[0] : 0;
            if (ctrl) {
                CEditBox::OnKey(key);
                if (FrameIsValid(frame))
                    CursorCheck();
                return;
            }
            if (key.code == KEY_HOME)
                m_cursorIndex = m_cursorLine.min;
            else {
                m_cursorIndex = m_cursorLine.max;
                // A line ends before its line feed.
                if (m_cursorIndex > m_cursorLine.min && display[m_cursorIndex - 1] == L'\n')
                    --m_cursorIndex;
            }
            break;
        case KEY_PAGE_DOWN:
            MoveWindow(m_windowPageDown);
            // The cursor goes to the new window's start. When the whole text fits the window does
            // not move, and Page Down takes the cursor to 0.
            m_cursorIndex = m_displayedChars.min;
            break;
        case KEY_PAGE_UP:
            if (!m_cursorIndex)
                return;
            MoveWindow(m_windowPageUp);
            m_cursorIndex = m_displayedChars.min;
            break;
        case KEY_DOWN:
        case KEY_UP: {
            const bool up = key.code == KEY_UP;
            const CharRange & line = up ? m_lineAbove : m_lineBelow;
            if (up && m_cursorIndex == 0)
                return;
            // On the first line the line above is the cursor's own, so Up finds the same column
            // there and the cursor stays.
            m_cursorIndex = std::min(CharAtCaretX(display, line), Len());
            // At max with more text to come, the cursor is at the start of a line that is not
            // shown, although Holds accepts it. With line starts 0, 5, 8, 13 and 18 and three
            // lines shown, the window is 0 to 13; Down at column 0 from 8 gives 13, and the window
            // must move to 5 to 18.
            if (!m_displayedChars.Holds(m_cursorIndex) || (m_cursorIndex == m_displayedChars.max && m_displayedChars.max < Len())) {
                const CharRange & step = up ? m_windowLineUp : m_windowLineDown;
                if (step.Holds(m_cursorIndex))
                    m_displayedChars = step;
                else
                    SeekCursor();
            }
            break;
        }
        default:
            CEditBox::OnKey(key);
            if (FrameIsValid(frame))
                CursorCheck();
            return;
    }
    // The ranges index the display text, which may be the prompt: End would otherwise put the
    // cursor inside the prompt while the text is empty.
    m_cursorIndex = std::min(m_cursorIndex, Len());
    Follow(shift);
    Redraw();
    ImeSelection();
}

void CEditBoxMl::OnWheel(const FrameMsgMouse & mouse) {
    // For a wheel message the button field carries the signed turn. Only its sign counts: one
    // message moves one line, however large the turn.
    MoveWindow((int32_t)mouse.button < 0 ? m_windowLineDown : m_windowLineUp);
}

void CEditBoxMl::OnChildNotify(const FrameNotify & note) {
    if (note.childId != CHILD_SCROLL_BAR)
        return;
    switch (note.notifyId) {
        case CTL_SCROLL_NOTIFY_NEXT:
            MoveWindow(m_windowLineDown);
            break;
        case CTL_SCROLL_NOTIFY_PREV:
            MoveWindow(m_windowLineUp);
            break;
        case CTL_SCROLL_NOTIFY_PAGE_NEXT:
            MoveWindow(m_windowPageDown);
            break;
        case CTL_SCROLL_NOTIFY_PAGE_PREV:
            MoveWindow(m_windowPageUp);
            break;
        case CTL_SCROLL_NOTIFY_POS:
            ASSERT(0 <= (int)note.value);
            m_requestedFirstLine = (int32_t)note.value;
            Redraw();
            break;
        default:
            break;
    }
}

void CEditBoxMl::PointToCursor(const MathVec2 & point) {
    if (PromptShown()) {
        m_cursorIndex = 0;
        return;
    }
    ASSERT(m_displayedChars.min <= m_displayedChars.max);
    TArray<wchar_t> scratch;
    const wchar_t * display = DisplayText(&scratch);
    const unsigned len = (unsigned)wcslen(display);
    // The text may have become shorter since the paint that set the range.
    const unsigned min = std::min(m_displayedChars.min, len), max = std::min(m_displayedChars.max, len);
    Lines lines;
    Measure(display + min, max - min, m_textRect[2] - m_textRect[0], &lines);
    if (!lines.Count()) {
        m_cursorIndex = min;
        m_rememberCaretX = 1;
        return;
    }
    // Moves the measured lines so that the first one's top meets the top of the text area, as
    // Paint does.
    const float offset = m_textRect[3] - lines.records[0].top;
    for (unsigned i = 0; i < lines.Count(); ++i) {
        if (lines.records[i].bottom + offset > point.y)
            continue;
        const CharRange line = { min + lines.starts[i], min + lines.End(i) };
        const float x = point.x - m_textRect[0];
        unsigned cursor = line.max;
        float left = 0;
        for (unsigned c = 1; c <= line.max - line.min; ++c) {
            const float right = Width(display + line.min, c);
            if (right >= x) {
                cursor = line.min + ((x - left < right - x) ? c - 1 : c);
                break;
            }
            left = right;
        }
        // Right of the text the cursor stops before the line feed; after it, it would show on the
        // next line.
        if (cursor == line.max && cursor > line.min && display[cursor - 1] == L'\n')
            --cursor;
        m_cursorIndex = std::min(cursor, Len());
        m_rememberCaretX = 1;
        return;
    }
}

void CEditBoxMl::Paint(const FrameMsgUpdateContent & update) {
    TArray<wchar_t> scratch;
    const wchar_t * display = DisplayText(&scratch);
    const unsigned displayLen = (unsigned)wcslen(display);
    const VisualFocus focus = Focus();
    const FrameId scrollFrameId = FrameGetChild(m_frame, CHILD_SCROLL_BAR);
    ASSERT(scrollFrameId);
    const float w = update.width, h = update.height;
    const float lineHeight = FrameGetTextHeight(m_frame);
    const float reserve = m_imeLanguage ? 1.2f * lineHeight : 0;
    // With an input language set, the left of the area is kept for the indicator. The limits here
    // and below keep the left edge from passing the right one in a narrow box.
    m_textRect[0] = MathMin(reserve, w);
    m_textRect[1] = 0;
    m_textRect[2] = w;
    m_textRect[3] = h;
    if (FrameIsShown(scrollFrameId)) {
        MathVec2 barSize = {};
        FrameMeasure(&barSize, scrollFrameId, { w, h });
        m_textRect[2] = MathMax(m_textRect[0], w - barSize.x);
        m_textRect[2] = MathMax(m_textRect[0], m_textRect[2] - 0.25f * lineHeight);
    }
    const float areaHeight = m_textRect[3] - m_textRect[1];
    Lines lines;
    Measure(display, displayLen, m_textRect[2] - m_textRect[0], &lines);
    const unsigned count = lines.Count();
    auto fits = [&] (unsigned a, unsigned b) { return lines.Span(a, b) <= areaHeight; };

    // The window from line k: as many lines as fit, at least one.
    auto lastFrom = [&] (unsigned k) {
        unsigned last = k;
        // The first line is taken without a test, so a box lower than one line still has a window,
        // and moves still advance.
        while (last + 1 < count && fits(k, last + 1))
            ++last;
        return last;
    };
    auto window = [&] (unsigned first) { return CharRange{ lines.starts[first], lines.End(lastFrom(first)) }; };

    unsigned first = 0, last = count ? count - 1 : 0;
    auto setBar = [&] (int32_t page, int32_t max, int32_t pos) {
        const CtlScrollRange range = { 0, max };
        FrameSendMessage(scrollFrameId, CTL_SCROLL_MSG_SET_PAGE, reinterpret_cast<void *>((intptr_t)page), nullptr);
        FrameSendMessage(scrollFrameId, CTL_SCROLL_MSG_SET_RANGE, const_cast<CtlScrollRange *>(&range), nullptr);
        FrameSendMessage(scrollFrameId, CTL_SCROLL_MSG_SET_POS, reinterpret_cast<void *>((intptr_t)pos), nullptr);
    };
    // With everything in view each move leads to the same range, and a waiting thumb position or
    // seek is dropped.
    if (!count || fits(0, count - 1)) {
        setBar((int32_t)count, count ? (int32_t)count - 1 : 0, 0);
        const CharRange all = { 0, displayLen };
        m_displayedChars = m_windowLineUp = m_windowLineDown = m_windowPageUp = m_windowPageDown = m_windowAtCursor = all;
        m_requestedFirstLine = -1;
        m_seekCursor = false;
    } else {
        // The first line of the last full page.
        unsigned d = count - 1;
        while (d > 0 && fits(d - 1, count - 1))
            --d;
        // The lines around line c that fit, grown one above and one below at
        // a time.
        auto around = [&] (unsigned c, unsigned * lo, unsigned * hi) {
            *lo = *hi = c;
            for (bool grew = true; grew;) {
                grew = false;
                if (*lo > 0 && fits(*lo - 1, *hi))
                    --*lo, grew = true;
                if (*hi + 1 < count && fits(*lo, *hi + 1))
                    ++*hi, grew = true;
            }
        };
        unsigned lo = 0, hi = 0;
        // A seek comes before a thumb position, and both before staying in place.
        if (m_seekCursor) {
            around(lines.LineOf(std::min(m_cursorIndex, displayLen)), &lo, &hi);
            first = lo;
        } else if (m_requestedFirstLine >= 0) {
            first = std::min((unsigned)m_requestedFirstLine, count - 1);
            m_requestedFirstLine = -1;
        } else {
            // The place is kept as a character, not a line number, so a new width that wraps the
            // text differently keeps the same text at the top.
            first = lines.LineOf(std::min(m_displayedChars.min, displayLen));
        }
        first = std::min(first, d);
        m_seekCursor = false;
        // Here the bar's position is a first line, from 0 to d, which is what the POS notification
        // hands back.
        setBar(1, (int32_t)d, (int32_t)first);
        last = lastFrom(first);
        m_displayedChars = { lines.starts[first], lines.End(last) };
        // Each candidate window starts at its own first line, so that empty
        // lines neither stall nor skip a move.
        m_windowLineUp = first ? window(first - 1) : m_displayedChars;
        m_windowLineDown = last + 1 < count ? window(first + 1) : m_displayedChars;
        if (first) {
            unsigned top = first - 1;
            while (top > 0 && fits(top - 1, first - 1))
                --top;
            // Ends where the present window begins. Near the top it may hold less than a page; the
            // paint that follows it fills the rest from below.
            m_windowPageUp = { lines.starts[top], lines.starts[first] };
        } else {
            m_windowPageUp = m_displayedChars;
        }
        m_windowPageDown = last + 1 < count ? window(last + 1) : m_displayedChars;
        around(lines.LineOf(std::min(m_cursorIndex, displayLen)), &lo, &hi);
        m_windowAtCursor = { lines.starts[lo], lines.End(hi) };
    }

    // The cursor's line among the displayed lines, the last when none.
    float caretX = 0;
    bool cursorShown = false;
    // With the cursor out of view, Home, End, Up and Down work from the last displayed line.
    unsigned cursorLine = last;
    if (count) {
        const unsigned c = lines.LineOf(std::min(focus.cursor, displayLen));
        if (c >= first && c <= last) {
            cursorLine = c;
            cursorShown = true;
        }
        m_cursorLine = { lines.starts[cursorLine], lines.End(cursorLine) };
        m_lineAbove = cursorLine ? CharRange{ lines.starts[cursorLine - 1], lines.End(cursorLine - 1) } : m_cursorLine;
        m_lineBelow = cursorLine + 1 < count ? CharRange{ lines.starts[cursorLine + 1], lines.End(cursorLine + 1) } : m_cursorLine;
        if (cursorShown)
            caretX = Width(display + m_cursorLine.min, std::min(focus.cursor, displayLen) - m_cursorLine.min);
    } else {
        m_cursorLine = m_lineAbove = m_lineBelow = {};
        // Empty text has no lines, yet its caret is drawn, one line high at the top of the area.
        cursorShown = true;
    }

    ASSERT(m_displayedChars.min <= displayLen);
    ASSERT(m_displayedChars.max <= displayLen);
    const uint32_t layers = update.invalidLayers;
    // Only the window's characters are sent, by pointer and count; the text does not end there.
    FrameSendTextMessage(m_frame, CTL_EDIT_MSG_DRAW_TEXT, display + m_displayedChars.min, (int32_t)(m_displayedChars.max - m_displayedChars.min), m_textRect, 0, 0, 0, nullptr, nullptr);

    const float offset = count ? m_textRect[3] - lines.records[first].top : m_textRect[3];
    auto lineRect = [&] (unsigned i, unsigned from, unsigned to, float grow, float out[4]) {
        const unsigned a = std::max(from, lines.starts[i]), b = std::min(to, lines.End(i));
        // A grow other than 0 draws the sides in by that amount and stretches the rectangle by 1
        // at the top and the bottom.
        out[0] = m_textRect[0] + Width(display + lines.starts[i], a - lines.starts[i]) + grow;
        out[1] = lines.records[i].bottom + offset - (grow ? 1 : 0);
        out[2] = m_textRect[0] + Width(display + lines.starts[i], b - lines.starts[i]) - grow;
        out[3] = lines.records[i].top + offset + (grow ? 1 : 0);
        return a < b;
    };
    // Characters [from, to) over the displayed lines.
    auto span = [&] (unsigned from, unsigned to, uint32_t element, uint32_t layer, float grow) {
        for (unsigned i = first; count && i <= last; ++i) {
            float rect[4];
            if (lineRect(i, from, to, grow, rect))
                FrameAddElementContent(m_frame, element, 0, rect, layer, nullptr);
        }
    };
    const uint32_t selectionLayer = focus.blinkSelection ? LAYER_BLINK : LAYER_SELECTION;
    if (focus.cursor != focus.anchor && (layers & (1u << selectionLayer)))
        span(std::min(focus.cursor, focus.anchor), std::max(focus.cursor, focus.anchor), CTL_EDIT_ELEMENT_SELECTION, selectionLayer, 0);
    const float caretBottom = count ? lines.records[cursorLine].bottom + offset : m_textRect[3] - lineHeight;
    const float caretTop = count ? lines.records[cursorLine].top + offset : m_textRect[3];
    if (focus.showCaret && cursorShown && (layers & (1u << LAYER_BLINK))) {
        const float rect[4] = { m_textRect[0] + caretX - 1, caretBottom, m_textRect[0] + caretX + 1, caretTop };
        FrameAddElementContent(m_frame, CTL_EDIT_ELEMENT_CARET, 0, rect, LAYER_BLINK, nullptr);
    }
    if (m_imeLanguage) {
        if (layers & (1u << LAYER_INDICATOR)) {
            const float side = MathMax(16 * FrameGetPixelScale(), lineHeight);
            const float rect[4] = { update.client.x0, h - side, update.client.x0 + side, h };
            FrameAddElementContent(m_frame, CTL_EDIT_ELEMENT_IME_INDICATOR, 0, rect, LAYER_INDICATOR, nullptr);
        }
        // The input method's windows hang from the caret's foot, or from the bottom of the text
        // area when the cursor's line is not shown.
        m_imeCaretPos = { caretX + m_textRect[0], cursorShown ? caretBottom : m_textRect[1] };
        PlaceImeWindows(m_textRect[2] - m_textRect[0]);
    }
    if (layers & (1u << LAYER_MARKS)) {
        // Marks outlive edits: only those within the shown text are drawn.
        const unsigned marks = std::min(m_marks.Count(), displayLen);
        for (unsigned i = 0; i < marks;) {
            // Equal neighbours are drawn as one span, and 0 means no mark. Marks 0, 0, 1, 1, 1, 2
            // give characters 2 to 5 with element 3 and 5 to 6 with element 4.
            const uint32_t value = m_marks[i];
            unsigned end = i + 1;
            while (end < marks && m_marks[end] == value)
                ++end;
            if (value)
                span(i, end, value + 2, LAYER_MARKS, 0);
            i = end;
        }
        for (const Clause & clause : m_clauses) {
            const unsigned min = std::min(clause.min, displayLen), max = std::min(clause.max, displayLen);
            // Attributes above 6 share the last element, 11. The inset of 1 on each side leaves a
            // gap between neighbouring clauses.
            if (min < max)
                span(min, max, std::min(clause.attribute, 6u) + 5, LAYER_MARKS, 1);
        }
    }
    // Done last, since the caret's x is known only once the lines are wrapped and the cursor's
    // line is found.
    if (m_rememberCaretX) {
        m_caretX = caretX;
        m_rememberCaretX = 0;
    }
}

} // namespace

// The class is local to this source, so callers work with it through the virtual operations of
// CEditBox.
CEditBox * CtlEditNewMultiLine () {
    return CtlNewRecord<CEditBoxMl>();
}
