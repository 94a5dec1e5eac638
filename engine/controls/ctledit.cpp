// The edit box: a text with a cursor and a selection, filtered by style,
// edited by keys, the mouse and the clipboard, with a prompt shown while it
// is empty and a Caps Lock warning for passwords; and its display: the
// shown text, the horizontal scrolling that keeps the cursor in view, the
// caret, the selection, the marks and the flat elements of the engine.
#include "engine/controls/ctleditlocal.h"

#include "base/os/win32/ime/ime.h"
#include "base/os/win32/osclip.h"
#include "base/services/charclass.h"

#include "engine/event/event.h"
#include "engine/gr/grdev.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

namespace {

// Input-method commands of the device window.
constexpr uint32_t IME_CMD_OFF = 0;
constexpr uint32_t IME_CMD_ON = 1;
constexpr uint32_t IME_CMD_CLOSE_CANDIDATES = 2;
constexpr uint32_t IME_CMD_CANCEL = 5;
constexpr uint32_t IME_CMD_COMPLETE = 6;
constexpr uint32_t IME_STATUS_STARTED = 5;
constexpr int32_t CHILD_CANDIDATES = 1;
constexpr int32_t CHILD_READING = 2;
constexpr uint32_t CLAUSE_ATTRIBUTE_OTHER = 6;

void ImeCommand (uint32_t command) {
    GrDeviceSendImeCommand(FrameGetDevice(), command, 0, 0);
}

// Engine keys of the key table.
constexpr uint32_t KEY_CAPS_LOCK = 5;
constexpr uint32_t KEY_BACKSPACE = 18;
constexpr uint32_t KEY_DELETE = 19;
constexpr uint32_t KEY_END = 23;
constexpr uint32_t KEY_HOME = 24;
constexpr uint32_t KEY_A = 65;
constexpr uint32_t KEY_C = 67;
constexpr uint32_t KEY_V = 86;
constexpr uint32_t KEY_X = 88;

// Layer numbers are bit positions: Paint tests 1u << layer against invalidLayers, so a new layer
// needs a number below 32 that no other content of the box uses.
constexpr uint32_t LAYER_MARKS = 4;
constexpr uint32_t LAYER_TEXT = 6;
constexpr uint32_t LAYER_BLINK = 7;
constexpr uint32_t LAYER_SELECTION = 8;
constexpr uint32_t LAYER_INDICATOR = 9;

// Shares one id space with CHILD_CANDIDATES and CHILD_READING. FrameGetChild finds the windows by
// these ids, so they have to stay distinct.
constexpr int32_t CHILD_CAPS_WARNING = 3;
constexpr uint32_t CHILD_POPUP_STYLE = 0x120;
constexpr float FADE_SECONDS = 0.15f;
// Long text scrolls in jumps of this width, so that the display does not shift at each typed
// character.
constexpr float SCROLL_STEP = 80;
constexpr uint32_t DRAW_TEXT_FLAGS = FRAME_TEXT_SINGLE_LINE | FRAME_TEXT_VCENTER;
// The styles whose rules depend on the neighbours, so that every edit
// filters the whole text again.
constexpr uint32_t REFILTER_STYLES = CTL_EDIT_STYLE_CASE_WORDS | CTL_EDIT_STYLE_MULTIWORD;
// The styles that can refuse a character. With none of them set, FilterChar is done after the
// control-character and case steps.
constexpr uint32_t RULE_STYLES = CTL_EDIT_STYLE_ALPHA | CTL_EDIT_STYLE_MULTIWORD | CTL_EDIT_STYLE_NO_NEWLINE | CTL_EDIT_STYLE_NO_WHITESPACE | CTL_EDIT_STYLE_NUMERIC;

// The edit box that last gained the focus; 0 after it lost it.
FrameId s_focusEditFrame;

// Tab to carriage return (9 to 13) and the space. The terminator 0 is not white, which ends the
// loops over white space at the end of the text.
bool IsWhite (wchar_t c) {
    return (c >= 9 && c <= 13) || c == 32;
}

// The character to store for c between p and n (0 at the start and at the
// end), or 0 to refuse it.
wchar_t FilterChar (uint32_t style, wchar_t c, wchar_t p, wchar_t n) {
    // Control characters turn into spaces before the rules run, so a tab is judged as a space
    // below. A newline gets past this step as itself only in a multi-line box.
    if ((c < 32 || c == 127) && !(c == 10 && (style & CTL_EDIT_STYLE_MULTILINE)))
        c = 32;
    // CTL_EDIT_STYLE_CASE_WORDS is both a value and the mask of the case bits. Masked, the style
    // is compared with CASE_UPPER and CASE_WORDS; another nonzero value means lower case. Under
    // CASE_WORDS "jOHN" becomes "John": j has no neighbour before it and is raised, O follows J
    // and is lowered. Only A to Z and a to z are changed.
    const uint32_t cased = style & CTL_EDIT_STYLE_CASE_WORDS;
    const bool upper = cased == CTL_EDIT_STYLE_CASE_UPPER || (cased == CTL_EDIT_STYLE_CASE_WORDS && (p == 0 || IsWhite(p)));
    if (cased && upper && c >= L'a' && c <= L'z')
        c = (wchar_t)(c - L'a' + L'A');
    else if (cased && !upper && c >= L'A' && c <= L'Z')
        c = (wchar_t)(c - L'A' + L'a');
    if (!(style & RULE_STYLES))
        return c;
    if ((style & CTL_EDIT_STYLE_NO_NEWLINE) && c == 10)
        return 0;
    if ((style & CTL_EDIT_STYLE_NO_WHITESPACE) && IsWhite(c))
        return 0;
    // A run of white space shrinks to its last character, stored as a plain space. In "a  b" the
    // first space sees another one after it and is refused; the second stands between a and b and
    // stays. One at the end of the text also stays, so that the next word can be typed; GetText
    // and TextLength leave it out.
    if ((style & CTL_EDIT_STYLE_MULTIWORD) && IsWhite(c))
        return (p == 0 || IsWhite(p) || IsWhite(n)) ? 0 : 32;
    if (!(style & (CTL_EDIT_STYLE_ALPHA | CTL_EDIT_STYLE_NUMERIC)))
        return c;
    if ((style & CTL_EDIT_STYLE_ALPHA) && CharIsNameLetter(c))
        return c;
    if ((style & CTL_EDIT_STYLE_NUMERIC) && c >= L'0' && c <= L'9')
        return c;
    // ALPHA and NUMERIC together accept the union of letters and digits; what belongs to neither
    // set style ends here.
    return 0;
}

// A composition clause: characters [min, max) of one attribute.

} // namespace

// Asks the input method to finish the running composition, before the text is changed from
// elsewhere. Only the focused box may do so, as the command goes to the device and not to a box.
// m_composing is left as it is.
void CEditBox::CompleteComposition() const {
    if (m_frame == s_focusEditFrame && m_imeStarted && m_composing)
        ImeCommand(IME_CMD_COMPLETE);
}

bool CEditBox::IsImeBox() const {
    return m_frame == s_focusEditFrame && (Style() & CTL_EDIT_STYLE_ENABLE_IME);
}

void CEditBox::FadeOutCapsWarning() const {
    if (FrameId child = FrameGetChild(m_frame, CHILD_CAPS_WARNING))
        FrameFade(child, 1, 0, FADE_SECONDS, 0);
}

// Mirrors the cursor and the anchor after a move that left the text alone. When the text changes
// too, Normalize sends both, text first.
void CEditBox::ImeSelection() const {
    if (IsImeBox())
        ImeSetSelection(m_cursorIndex, m_cursorIndex, m_selectionIndex);
}

namespace {

// The record hangs on hdr.param from FRAME_MSG_CREATE to FRAME_MSG_DESTROY; outside that span the
// assertion fires.
CEditBox * Get (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<CEditBox *>(*hdr.param);
}

} // namespace

// Restores the rules of the text after a change: filtered by style, ended by 0, within the limit,
// with cursor and anchor inside it. Pass refilter as true after a small edit of text that was
// already filtered, and the full pass is skipped unless a style depends on neighbours; pass false
// for text from outside. With ime the input method is told even if nothing was altered here, which
// an edit just made by the caller needs.
void CEditBox::Normalize(bool refilter, bool ime) {
    const uint32_t style = Style();
    bool changed = false;
    // A running composition belongs to the input method, so its text is not filtered until it has
    // ended.
    if ((!refilter || (style & REFILTER_STYLES)) && !m_composing) {
        TArray<wchar_t, ArrayWiping> kept{ 128 };
        unsigned cursor = m_cursorIndex, anchor = m_selectionIndex;
        const unsigned len = Len();
        for (unsigned i = 0; i < len; ++i) {
            // The neighbour before is the last character kept, not the one before in the source,
            // so refused characters do not count. The neighbour after is still unfiltered; for the
            // last character it is the terminator 0.
            const wchar_t p = kept.Count() ? kept[kept.Count() - 1] : 0;
            const wchar_t c = FilterChar(style, m_text[i], p, m_text[i + 1]);
            if (c) {
                kept.ArrayAdd(c);
                continue;
            }
            // The comparison uses the old indices while the copies shrink, since i counts in the
            // old text. With the cursor at 3 in "a  b" and the space at index 1 dropped, the
            // cursor becomes 2 and stays in front of b.
            if (i < m_cursorIndex)
                --cursor;
            if (i < m_selectionIndex)
                --anchor;
        }
        kept.ArrayAdd(0);
        m_text.ArrayAssign(kept.Ptr(), kept.Count());
        m_cursorIndex = cursor;
        m_selectionIndex = anchor;
        changed = true;
    }
    // The limit includes the terminator. While composing, the selected part is not counted, so a
    // composition may run past the limit for a time.
    const unsigned counted = m_text.Count() - (m_composing ? SelLength() : 0);
    if (counted > m_maxCharCount) {
        // With a limit of 5, "abcdefg" is cut to five elements and the fifth becomes 0, which
        // leaves "abcd"; a cursor at 7 moves to 4. A limit of 0 would break the index below, hence
        // the assertion in SetMaxChars.
        m_text.ArrayTruncate(m_maxCharCount);
        m_text[m_maxCharCount - 1] = 0;
        m_cursorIndex = std::min(m_cursorIndex, Len());
        m_selectionIndex = std::min(m_selectionIndex, Len());
        changed = true;
    }
    if ((changed || ime) && IsImeBox()) {
        ImeSetText(m_text.Ptr(), m_text.Count());
        ImeSetSelection(m_cursorIndex, m_cursorIndex, m_selectionIndex);
    }
}

// Characters that may still be typed over the selection. A composition may
// have left the text longer than the limit: then there is no room.
unsigned CEditBox::Room() const {
    // Computed in 64 bits with a sign, so that a text over the limit gives a negative number and
    // does not wrap. With a limit of 11 and ten characters plus the terminator there is no room;
    // with three of them selected there is room for 3.
    const int64_t room = (int64_t)m_maxCharCount + SelLength() - m_text.Count();
    return room > 0 ? (unsigned)room : 0;
}

// Takes one typed character. It is checked for room and filtered before the selection is deleted,
// so a refused character leaves text and selection as they were.
void CEditBox::TypeChar(wchar_t c) {
    if (m_readOnly)
        return;
    if (Style() & CTL_EDIT_STYLE_PASSWORD)
        FadeOutCapsWarning();
    if (!Room())
        return;
    const wchar_t p = m_cursorIndex ? m_text[m_cursorIndex - 1] : 0;
    c = FilterChar(Style(), c, p, m_text[m_cursorIndex]);
    if (!c)
        return;
    CompleteComposition();
    if (SelLength()) {
        DeleteSelection();
        Normalize(true, true);
    }
    // The insertion shifts the tail along with its terminator, so the text stays ended by 0 even
    // when the cursor is at the end.
    m_text.ArrayInsert(m_cursorIndex, c);
    m_selectionIndex = ++m_cursorIndex;
    // Runs after the cursor has moved, so that a character dropped by the second filtering takes
    // the cursor back with it.
    Normalize(true, true);
    Redraw();
    // Comes last because the parent may destroy the box in answer; no member may be touched after
    // it.
    FrameNotifyParent(m_frame, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
}

// A box is secret by its password style or by the flag of CTL_EDIT_MSG_SET_SECRET. Both stop
// copying and cause wiping, but only the style makes DisplayText show stars.
bool CEditBox::IsSecret() const {
    return m_secret || (Style() & CTL_EDIT_STYLE_PASSWORD);
}

// Stack that the box's drawing, measuring and callers' checks used while
// it held the text: copies left in frames that have returned go with it.
constexpr unsigned SECRET_STACK_BYTES = 64 * 1024;

// Overwrites the whole allocation and not just the current count, since characters deleted earlier
// may still lie behind the end. The text is not usable afterwards: the caller has to assign a new
// one or delete the record, as SetText and FRAME_MSG_DESTROY do.
void CEditBox::WipeSecret() {
    if (IsSecret() && m_text.m_data) {
        MemWipe(m_text.m_data, m_text.m_alloc * (unsigned)sizeof(wchar_t));
        MemWipeStack(SECRET_STACK_BYTES);
    }
}

// Empties the box and overwrites its buffer whether it is secret or not. The overwriting comes
// before the assignment, while the old characters are still in the array's own buffer. The parent
// is not notified.
void CEditBox::Wipe() {
    CompleteComposition();
    if (m_text.m_data)
        MemWipe(m_text.m_data, m_text.m_alloc * (unsigned)sizeof(wchar_t));
    MemWipeStack(SECRET_STACK_BYTES);
    m_text.ArrayAssign(L"", 1);
    m_cursorIndex = m_selectionIndex = 0;
    Normalize(false, true);
    Redraw();
}

// Replaces the text and puts the cursor at its end without a selection. No change notice goes to
// the parent, unlike after typing.
void CEditBox::SetText(const wchar_t text[]) {
    ASSERT(text);
    CompleteComposition();
    // A password's characters do not outlive the text that replaces them.
    WipeSecret();
    m_text.ArrayAssign(text, (unsigned)wcslen(text) + 1);
    // Set before Normalize, which moves both indices back by the number of characters it refuses.
    m_cursorIndex = m_selectionIndex = Len();
    Normalize(false, true);
    Redraw();
}

// Skips the rest of the word and then the white space after it: in "ab  cd" both 0 and 2 lead to
// 4. Without a further word the result is the end of the text.
unsigned CEditBox::NextWordStart(unsigned i) const {
    i = std::min(i, Len());
    while (m_text[i] && !IsWhite(m_text[i]))
        ++i;
    while (m_text[i] && IsWhite(m_text[i]))
        ++i;
    return i;
}

// Gives the start of the word around i, or of the word before when i is on white space: in "ab
// cd" 5 leads to 4, and 3 leads to 0. Text with nothing but white space up to i gives 0.
unsigned CEditBox::PrevWordStart(unsigned i) const {
    i = std::min(i, Len());
    if (!i)
        return 0;
    while (IsWhite(m_text[i])) {
        if (!i)
            return 0;
        --i;
    }
    while (i && !IsWhite(m_text[i - 1]))
        --i;
    return i;
}

// Returns whether something went to the clipboard. OnKey relies on this for cutting: in a secret
// box false comes back and nothing is deleted.
bool CEditBox::Copy() const {
    if (IsSecret())
        return false;
    if (PromptShown()) {
        OsClipboardSetText(m_prompt.Shown());
        return true;
    }
    if (!SelLength())
        return false;
    // The selected part has no terminator of its own inside m_text, so it is copied and ended by 0
    // first.
    TArray<wchar_t> copy;
    copy.ArrayAssign(m_text.Ptr() + SelMin(), SelLength());
    copy.ArrayAdd(0);
    OsClipboardSetText(copy.Ptr());
    return true;
}

// Replaces the selection with as much of the clipboard as fits, and returns whether the parent
// should be told of a change.
bool CEditBox::Paste() {
    if (m_readOnly || (Style() & CTL_EDIT_STYLE_NO_PASTE))
        return false;
    CompleteComposition();
    // Taken while the selection still exists: Room counts the selected characters as free, because
    // they are deleted below.
    const unsigned room = Room();
    if (!room)
        return false;
    TArray<wchar_t> clip;
    // One more than the room, for the terminator that wcslen needs.
    OsClipboardGetText(room + 1, &clip);
    const unsigned chars = (unsigned)wcslen(clip.Ptr());
    // Noted before the deletion, because pasting an empty clipboard over a selection still changes
    // the text.
    const bool deleted = SelLength() != 0;
    DeleteSelection();
    for (unsigned i = 0; i < chars; ++i)
        m_text.ArrayInsert(m_cursorIndex + i, clip[i]);
    m_cursorIndex = m_selectionIndex = m_cursorIndex + chars;
    if (IsSecret() && clip.Ptr())
        MemWipe(clip.Ptr(), clip.m_alloc * (unsigned)sizeof(wchar_t));
    // Pasted characters have not been through FilterChar, so the full pass is requested. It also
    // pulls the cursor back for each refused character in front of it.
    Normalize(false, true);
    Redraw();
    return chars || deleted;
}

// Each case changes the indices or the text and leaves a note of what follows: a notice to the
// parent, a change notice or a moved cursor. These are handled after the switch in that order.
// Keys that mean nothing here return at once, without a redraw.
void CEditBox::OnKey(const FrameMsgKey & key) {
    if (key.modifiers & CTL_MOD_ALT)
        return;
    // Kept in a local, since the record that holds m_frame may be gone once the parent has been
    // notified.
    const FrameId frame = m_frame;
    const bool shift = (key.modifiers & CTL_MOD_SHIFT) != 0;
    const bool ctrl = (key.modifiers & CTL_MOD_CTRL) != 0;
    uint32_t notify = 0;
    bool changed = false, moved = false;
    switch (key.code) {
        case KEY_CAPS_LOCK:
            if (Style() & CTL_EDIT_STYLE_PASSWORD)
                CapsWarning(FrameIsKeyDownAsync(KEY_CAPS_LOCK));
            break;
        case CTL_KEY_ESCAPE:
            notify = CTL_EDIT_NOTIFY_ESCAPE;
            break;
        // A selection is removed by itself, without the character before it. The change notice
        // goes out even if there was nothing to delete, so the parent should read it as "may have
        // changed".
        case KEY_BACKSPACE:
            if (m_readOnly)
                break;
            if (SelLength())
                DeleteSelection();
            else if (m_cursorIndex) {
                m_text.ArrayRemoveAt(--m_cursorIndex);
                m_selectionIndex = m_cursorIndex;
            }
            Normalize(true, true);
            changed = true;
            break;
        case KEY_DELETE:
            if (m_readOnly)
                break;
            if (SelLength())
                DeleteSelection();
            else if (m_cursorIndex < Len())
                m_text.ArrayRemoveAt(m_cursorIndex);
            Normalize(true, true);
            changed = true;
            break;
        case CTL_KEY_ENTER:
        case CTL_KEY_KEYPAD_ENTER:
            notify = CTL_EDIT_NOTIFY_ENTER;
            break;
        case CTL_KEY_TAB:
            notify = CTL_EDIT_NOTIFY_TAB;
            break;
        case KEY_END:
            m_cursorIndex = Len();
            Follow(shift);
            moved = true;
            break;
        case KEY_HOME:
            m_cursorIndex = 0;
            Follow(shift);
            moved = true;
            break;
        case CTL_KEY_LEFT:
            // The search starts one to the left, so that a cursor already at the start of a word
            // moves on to the word before. In "ab cd" the cursor goes from 5 to 3, and from 3 to
            // 0.
            if (ctrl)
                m_cursorIndex = m_cursorIndex ? PrevWordStart(m_cursorIndex - 1) : 0;
            else if (SelLength() && !shift)
                m_cursorIndex = SelMin();
            else if (m_cursorIndex)
                --m_cursorIndex;
            Follow(shift);
            moved = true;
            break;
        case CTL_KEY_RIGHT:
            if (ctrl) {
                if (m_cursorIndex < Len())
                    m_cursorIndex = NextWordStart(m_cursorIndex + 1);
            } else if (SelLength() && !shift)
                m_cursorIndex = SelMax();
            else if (m_cursorIndex < Len())
                ++m_cursorIndex;
            Follow(shift);
            moved = true;
            break;
        case KEY_A:
            // A letter without Ctrl is no command; its text arrives separately through
            // FRAME_MSG_CHAR.
            if (!ctrl)
                return;
            m_cursorIndex = Len();
            m_selectionIndex = 0;
            break;
        case KEY_C:
            if (!ctrl)
                return;
            Copy();
            break;
        case KEY_V:
            if (!ctrl)
                return;
            changed = Paste();
            break;
        case KEY_X:
            if (!ctrl)
                return;
            // Read-only is tested first, so cutting there does not touch the clipboard either. The
            // text is deleted only once Copy has succeeded.
            if (!m_readOnly && Copy()) {
                DeleteSelection();
                Normalize(true, true);
                changed = true;
            }
            break;
        default:
            return;
    }
    if (!FrameIsValid(frame))
        return;
    if (notify) {
        FrameNotifyParent(frame, notify, 0, nullptr);
        // The parent may have closed the box in answer to the notice. The members may be used
        // again only after this check.
        if (!FrameIsValid(frame))
            return;
    }
    if (changed) {
        FrameNotifyParent(frame, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
        if (!FrameIsValid(frame))
            return;
    }
    Redraw();
    if (moved)
        ImeSelection();
}

// Moves the cursor to the character boundary nearest the point and leaves the anchor alone; the
// callers decide whether a selection arises.
void CEditBox::PointToCursor(const MathVec2 & point) {
    if (PromptShown()) {
        m_cursorIndex = 0;
        return;
    }
    MathVec2 size = {};
    FrameGetRects(m_frame, nullptr, &size, nullptr, nullptr);
    // Paint draws the text at m_scrollX, so taking it away turns a place in the box into a place
    // in the text.
    const float x = point.x - m_scrollX;
    TArray<wchar_t> scratch;
    // Measured on the shown text. A password gives one star per character, so an index into the
    // stars is also an index into m_text.
    const wchar_t * display = DisplayText(&scratch);
    const unsigned len = (unsigned)wcslen(display);
    if (x <= 0) {
        m_cursorIndex = 0;
        return;
    }
    // A point beyond the right edge means the end of the whole text, not the last visible
    // character.
    if (point.x > size.x) {
        m_cursorIndex = Len();
        return;
    }
    float left = 0;
    for (unsigned i = 1; i <= len; ++i) {
        // Boundaries are measured as prefixes of the text, as Paint does for the caret, so a click
        // and the drawn caret agree.
        const float right = Width(display, i);
        if (right >= x) {
            // Chooses the nearer boundary. Between 10 and 20 a point at 14 takes the left one; one
            // at 15 is equally far from both and takes the right one.
            m_cursorIndex = (x - left < right - x) ? i - 1 : i;
            return;
        }
        left = right;
    }
    m_cursorIndex = len;
}

void CEditBox::OnMouseDown(const FrameMsgMouse & mouse) {
    // During a composition the click only finishes it; the cursor stays where the input method has
    // it.
    if (m_composing) {
        CompleteComposition();
        return;
    }
    if (mouse.button != 0)
        return;
    m_mouseDownPos = { mouse.x, mouse.y };
    if (mouse.doubleClick & 1) {
        // The cursor still stands where the first click put it. The anchor is set first, because
        // the next line overwrites the cursor both are derived from. In "ab cd" with the cursor at
        // 1, the selection runs from 0 to 3, including the space after the word.
        m_selectionIndex = PrevWordStart(m_cursorIndex);
        m_cursorIndex = NextWordStart(m_cursorIndex);
    } else {
        PointToCursor({ mouse.x, mouse.y });
        Follow((mouse.modifiers & CTL_MOD_SHIFT) != 0);
    }
    Redraw();
    ImeSelection();
}

void CEditBox::OnMouseMove(const FrameMsgMouse & mouse) {
    if (m_composing || !(mouse.buttonState & 1))
        return;
    // A move that has not left the pressed point is ignored. Otherwise a mere jitter message after
    // a double click would put the cursor back and undo the selected word.
    const float dx = mouse.x - m_mouseDownPos.x, dy = mouse.y - m_mouseDownPos.y;
    if (dx * dx + dy * dy <= 1.1920929e-7f)
        return;
    // The anchor is left where the press put it, so the selection grows with the drag.
    PointToCursor({ mouse.x, mouse.y });
    Redraw();
    ImeSelection();
}

// Fades the Caps Lock warning in or out. The child is created at the first need and stays after
// fading out, to be used again.
void CEditBox::CapsWarning(bool on) {
    FrameId child = FrameGetChild(m_frame, CHILD_CAPS_WARNING);
    if (!on) {
        if (child)
            FrameFade(child, 1, 0, FADE_SECONDS, 0);
        return;
    }
    if (!child) {
        CtlEditCapsWarning warning = {};
        // Sent to the box's own frame, so that a class stacked on it can supply the text and a
        // further class. With no text there is no warning.
        FrameSendMessage(m_frame, CTL_EDIT_MSG_GET_CAPS_WARNING, nullptr, &warning);
        if (!warning.codedText)
            return;
        child = FrameCreate(m_frame, CHILD_POPUP_STYLE, CHILD_CAPS_WARNING, CtlTextProc, const_cast<wchar_t *>(warning.codedText), nullptr);
        if (warning.classProc)
            FrameAddClass(child, warning.classProc, 0);
        // Starts invisible, so that the fade below begins at 0; the layout is invalidated so that
        // OnLayout gives the new child its place.
        FrameSetOpacity(child, 0);
        FrameInvalidateLayout(m_frame);
    }
    // Starts from the present opacity, so a warning caught halfway through a fade continues
    // without a jump.
    FrameFade(child, FrameGetOpacity(child), 1, FADE_SECONDS, 0);
}

// Handles both directions of a focus change. State is settled first, then the parent is told, and
// the input method starts last, if the box still exists.
void CEditBox::OnFocus(bool gained) {
    const FrameId frame = m_frame;
    // Read up front because it is needed again after the parent's notice.
    const uint32_t style = Style();
    if (gained) {
        s_focusEditFrame = frame;
        // Keys typed into a password or another secret box are kept out
        // of event recordings.
        EventSetSecretInput(IsSecret());
        if (style & CTL_EDIT_STYLE_PASSWORD)
            CapsWarning(FrameIsKeyDownAsync(KEY_CAPS_LOCK));
        // Gaining the focus selects the whole text, so that typing replaces it. Read-only boxes
        // and those with KEEP_SELECTION keep their cursor and selection.
        if (!m_readOnly && !(style & CTL_EDIT_STYLE_KEEP_SELECTION)) {
            m_selectionIndex = 0;
            m_cursorIndex = Len();
        }
    } else {
        // Cleared only if it still names this box; another one may have taken the focus already.
        if (s_focusEditFrame == frame)
            s_focusEditFrame = 0;
        if (IsSecret())
            EventSetSecretInput(false);
        if (style & CTL_EDIT_STYLE_PASSWORD)
            FadeOutCapsWarning();
        if (!(style & CTL_EDIT_STYLE_KEEP_SELECTION))
            m_selectionIndex = m_cursorIndex;
    }
    if (!gained)
        EndIme(true);
    // EndIme has notified the parent, which may have destroyed the box.
    if (!FrameIsValid(frame))
        return;
    Redraw();
    FrameNotifyParent(frame, gained ? CTL_EDIT_NOTIFY_FOCUS_GAINED : CTL_EDIT_NOTIFY_FOCUS_LOST, 0, nullptr);
    if (gained && FrameIsValid(frame) && (style & CTL_EDIT_STYLE_ENABLE_IME))
        StartIme();
}

// Switches the input method on once per focus; m_imeStarted guards against a second command. Text
// and selection are sent at each call.
void CEditBox::StartIme() {
    if (!m_imeStarted) {
        m_imeStarted = true;
        ImeCommand(IME_CMD_ON);
        EventSetImeState({ 0, m_imeMode, IME_STATUS_STARTED });
    }
    if (IsImeBox()) {
        ImeSetText(m_text.Ptr(), m_text.Count());
        ImeSetSelection(m_cursorIndex, m_cursorIndex, m_selectionIndex);
    }
}

// Switches the input method off; with notify, a focus loss tells the
// parent the text may have changed.
void CEditBox::EndIme(bool notify) {
    // Makes a second call harmless, such as the one from FRAME_MSG_DESTROY after the focus was
    // lost.
    if (!m_imeStarted)
        return;
    // The composition is cancelled, not completed, but what it has put into m_text so far remains
    // as ordinary text.
    if (m_composing) {
        m_composing = false;
        m_clauses.ArraySetCount(0);
        ImeCommand(IME_CMD_CANCEL);
    }
    if (FrameId candidates = FrameGetChild(m_frame, CHILD_CANDIDATES)) {
        FrameDestroy(candidates);
        ImeCommand(IME_CMD_CLOSE_CANDIDATES);
    }
    if (FrameId reading = FrameGetChild(m_frame, CHILD_READING))
        FrameDestroy(reading);
    m_imeStarted = false;
    ImeCommand(IME_CMD_OFF);
    EventSetImeState({ 0, m_imeMode, 0 });
    // Language 0 stands for no input method: OnImeComposition then refuses records, and Paint
    // leaves out the indicator and its reserved space.
    m_imeLanguage = 0;
    // On destruction there is nothing left to redraw, and the parent is not to be called for a
    // dying box.
    if (!notify)
        return;
    const FrameId frame = m_frame;
    Redraw();
    FrameNotifyParent(frame, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
}

void CEditBox::OnImeStatus(const FrameMsgImeStatus & status) {
    if (status.status == m_imeMode && status.language == m_imeLanguage)
        return;
    m_imeMode = status.status;
    m_imeLanguage = status.language;
    Redraw();
}

// The record comes from the system: its indices are kept within the text.
void CEditBox::OnImeSelection(const FrameMsgImeSelection & selection) {
    const unsigned len = Len();
    const unsigned cursor = std::min(selection.words[0], len);
    const unsigned start = std::min(selection.words[1], len);
    const unsigned end = std::min(selection.words[2], len);
    m_cursorIndex = cursor;
    // The anchor is the end of the range at which the cursor is not. For a range from 2 to 5, a
    // cursor at 5 gives anchor 2 and a cursor at 2 gives anchor 5.
    m_selectionIndex = cursor == end ? start : end;
    Redraw();
}

// The record comes from the system: the text is read within its count,
// cursor, anchor and clauses are kept within the text, and empty or
// inverted clauses are dropped.
void CEditBox::OnImeComposition(const FrameMsgImeComposition & composition) {
    // Records are taken only after OnImeStatus has reported a language, and not in a read-only
    // box.
    if (m_readOnly || !m_imeLanguage)
        return;
    // The text need not be terminated, so the search stops at its count. A missing text counts as
    // empty, and the terminator added below still makes it valid.
    const unsigned chars = composition.text ? (unsigned)wcsnlen(composition.text, composition.chars) : 0;
    m_text.ArrayAssign(composition.text, chars);
    m_text.ArrayAdd(0);
    const unsigned len = Len();
    m_cursorIndex = std::min(composition.words[0], len);
    m_selectionIndex = std::min(composition.words[1], len);
    m_composing = composition.words[3] != 0;
    m_imeSelectMode = composition.words[4] != 0;
    m_clauses.ArraySetCount(0);
    const uint8_t * clauses = static_cast<const uint8_t *>(composition.clauses);
    for (unsigned i = 0; clauses && i < composition.clauseCount && m_clauses.Count() < len; ++i) {
        Clause clause;
        // The clauses come as plain bytes, so each is copied out and not read through a cast
        // pointer, which would assume its alignment.
        std::memcpy(&clause, clauses + i * sizeof(Clause), sizeof(Clause));
        clause.min = std::min(clause.min, len);
        clause.max = std::min(clause.max, len);
        if (clause.min >= clause.max)
            continue;
        // Higher attributes fold into 6. Paint adds 5 to the attribute, so clauses use the element
        // kinds 5 to 11 that ElementColor knows.
        clause.attribute = std::min(clause.attribute, CLAUSE_ATTRIBUTE_OTHER);
        m_clauses.ArrayAdd(clause);
    }
    // Without the ime flag the text goes back to the input method only if the filter or the limit
    // altered it; an unchanged record is not echoed.
    Normalize(true, false);
    const FrameId frame = m_frame;
    Redraw();
    FrameNotifyParent(frame, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
}

// The candidate or reading window, created when missing with the
// procedure the box's class stack names for it.
FrameId CEditBox::ImeWindow(int32_t childId) {
    if (FrameId child = FrameGetChild(m_frame, childId))
        return child;
    CtlEditChildProcs procs = {};
    FrameSendMessage(m_frame, CTL_EDIT_MSG_GET_CHILD_PROCS, nullptr, &procs);
    FrameProc proc = childId == CHILD_CANDIDATES ? procs.candidateProc : procs.readingProc;
    if (!proc)
        proc = childId == CHILD_CANDIDATES ? CtlImeCandProc : CtlImeReadingProc;
    const FrameId child = FrameCreate(m_frame, CHILD_POPUP_STYLE, childId, proc, nullptr, nullptr);
    FrameInvalidateLayout(m_frame);
    return FrameIsValid(child) ? child : 0;
}

void CEditBox::CloseImeWindow(int32_t childId) {
    if (FrameId child = FrameGetChild(m_frame, childId)) {
        FrameDestroy(child);
        FrameInvalidateLayout(m_frame);
    }
}

// Opening may create the window, while a change updates only one that exists.
void CEditBox::OnImeCandidates(const FrameMsgImeCandidates & candidates, bool open) {
    const FrameId child = open ? ImeWindow(CHILD_CANDIDATES) : FrameGetChild(m_frame, CHILD_CANDIDATES);
    if (!child)
        return;
    const uint32_t * h = candidates.header;
    // The list lives on the stack and points to the record's text, so the window has to take what
    // it needs while handling the message.
    CtlImeCandList list = { h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], candidates.text };
    FrameSendMessage(child, CTL_IME_CAND_MSG_SET, &list, nullptr);
}

void CEditBox::OnImeReading(const FrameMsgImeReading & reading) {
    if (const FrameId child = ImeWindow(CHILD_READING)) {
        CtlImeReadingList list = { reading.words[0], reading.words[1], reading.words[2], reading.words[3], static_cast<const wchar_t *>(reading.data) };
        FrameSendMessage(child, CTL_IME_READING_MSG_SET, &list, nullptr);
    }
}

// Hangs the reading and candidate windows side by side below the caret
// within the text area's width, and hands the input method the caret's
// rectangle in device pixels, counted from the top of the root frame.
void CEditBox::PlaceImeWindows(float width) {
    // A negative x means that no window has been placed yet. The first one starts at the caret and
    // is pushed left to fit; the next one follows at its right side.
    float x = -1;
    for (int32_t childId : { CHILD_READING, CHILD_CANDIDATES }) {
        const FrameId child = FrameGetChild(m_frame, childId);
        if (!child)
            continue;
        MathVec2 size = {};
        FrameMeasure(&size, child, { 0, 0 });
        // With a width of 200, a caret at 180 and a window 60 wide, x becomes 140. A window wider
        // than the area starts at 0.
        if (x < 0)
            x = MathMax(MathMin(m_imeCaretPos.x, width - size.x), 0.0f);
        // Heights grow upwards here, so subtracting the window's height puts its top edge at the
        // caret's foot.
        FrameSetRect(child, { x, m_imeCaretPos.y - size.y }, size);
        x += size.x;
    }
    if (!IsImeBox())
        return;
    const float line = FrameGetTextHeight(m_frame);
    MathVec2 low = {}, high = {}, root = {};
    FrameMapPoint(&low, m_frame, m_imeCaretPos, 0);
    FrameMapPoint(&high, m_frame, { m_imeCaretPos.x, m_imeCaretPos.y + line }, 0);
    FrameGetRects(0, nullptr, &root, nullptr, nullptr);
    const float pixel = FrameGetPixelScale();
    // Heights are flipped because the input method counts from the top. With a root height of 600,
    // a pixel scale of 1 and a line from 100 to 120, the rectangle runs from 480 to 500. Adding
    // 0.5 rounds to the nearest pixel.
    ImeSetTextExtent((int)(low.x / pixel), (int)((root.y - high.y) / pixel + 0.5f), (int)(high.x / pixel), (int)((root.y - low.y) / pixel + 0.5f));
}

void CEditBox::OnLayout(const FrameMsgLayout & layout) {
    if (m_imeLanguage)
        PlaceImeWindows(layout.width);
    const FrameId child = FrameGetChild(m_frame, CHILD_CAPS_WARNING);
    if (!child)
        return;
    MathVec2 size = {};
    FrameMeasure(&size, child, { 200, 0 });
    // Hangs the warning to the left below the box: its right edge lies 16 units left of the box
    // and its top at the box's lower edge.
    FrameSetRect(child, { -16 - size.x, -size.y }, size);
}

// One value per character, where 0 means no mark. Equal marks return without a redraw; the test
// for a count of 0 keeps memcmp away from a null pointer.
void CEditBox::SetMarks(const CtlEditMarks & marks) {
    ASSERT(marks.values || !marks.count);
    if (marks.count == m_marks.Count() && (!marks.count || !std::memcmp(marks.values, m_marks.Ptr(), marks.count * sizeof(uint32_t))))
        return;
    m_marks.ArrayAssign(marks.values, marks.count);
    Redraw();
}

// The count includes the terminator, so 9 allows eight characters. A text that is now too long is
// cut at once, without a notice to the parent.
void CEditBox::SetMaxChars(uint32_t count) {
    ASSERT(count >= 1);
    m_maxCharCount = count;
    Normalize(true, true);
    Redraw();
}

void CEditBox::SetSelection(const CtlEditSelection & selection) {
    // An index equal to the length is allowed: it is the terminator's place and means the end of
    // the text.
    ASSERT(selection.cursorIndex < m_text.Count());
    ASSERT(selection.selectionTermIndex < m_text.Count());
    m_cursorIndex = selection.cursorIndex;
    m_selectionIndex = selection.selectionTermIndex;
    Redraw();
    ImeSelection();
}

// Null or an empty string removes the prompt. The subscription brings FRAME_MSG_LANGUAGE, at which
// the prompt is decoded again.
void CEditBox::SetPrompt(const wchar_t coded[]) {
    if (coded && *coded) {
        m_prompt.SetCoded(m_frame, coded);
        FrameSubscribe(m_frame, FRAME_MSG_LANGUAGE);
    } else {
        m_prompt.Clear();
    }
    Redraw();
}

// The decoded prompt arrives by message. It is visible only in an empty box, so otherwise no
// redraw is needed.
void CEditBox::PromptDecoded(const wchar_t text[]) {
    if (m_prompt.Decoded(text) && Len() == 0)
        Redraw();
}

// The size counts characters with the terminator. A longer text is cut to fit, and a size of 0
// writes nothing at all.
void CEditBox::GetText(unsigned size, wchar_t out[]) const {
    ASSERT(out);
    if (!size)
        return;
    unsigned chars = std::min(Len(), size - 1);
    std::memcpy(out, m_text.Ptr(), chars * sizeof(wchar_t));
    // Tested on the copied part, after cutting: "ab cd" with a size of 4 is first "ab " and is
    // returned as "ab".
    if ((Style() & CTL_EDIT_STYLE_MULTIWORD) && chars && IsWhite(out[chars - 1]))
        --chars;
    out[chars] = 0;
}

// Follows the same rule as GetText for a space at the end, so this length plus 1 is the size that
// holds the whole result.
unsigned CEditBox::TextLength() const {
    unsigned len = Len();
    if ((Style() & CTL_EDIT_STYLE_MULTIWORD) && len && IsWhite(m_text[len - 1]))
        --len;
    return len;
}

// Returns the string to draw and measure. It may point into scratch, the prompt or m_text, so it
// holds only until one of these changes.
const wchar_t * CEditBox::DisplayText(TArray<wchar_t> * scratch) const {
    if (Style() & CTL_EDIT_STYLE_PASSWORD) {
        scratch->ArraySetCount(0);
        for (unsigned i = 0; i < Len(); ++i)
            scratch->ArrayAdd(L'*');
        scratch->ArrayAdd(0);
        return scratch->Ptr();
    }
    if (PromptShown())
        return m_prompt.Shown();
    return m_text.Ptr();
}

// The width of the first chars characters, measured in a very large rectangle so that the box's
// own size does not limit it.
float CEditBox::Width(const wchar_t display[], unsigned chars) const {
    if (!chars)
        return 0;
    const float rect[4] = { 0, 0, 1e6f, 1e6f };
    return FrameMeasureText(m_frame, display, (int32_t)chars, rect, FRAME_TEXT_SINGLE_LINE, FRAME_TEXT_STYLE_DEFAULT, 0, nullptr).width;
}

// Works out what Paint shows and Scroll follows: the selected span, the caret, and the two places
// to keep in view. Outside a composition these come straight from the cursor and the anchor.
VisualFocus CEditBox::Focus() const {
    VisualFocus f = { m_cursorIndex, m_cursorIndex, m_cursorIndex, m_selectionIndex, false, !m_readOnly && m_cursorIndex == m_selectionIndex };
    if (PromptShown()) {
        if (FrameHasFocus(m_frame))
            f = { 0, 0, (unsigned)wcslen(m_prompt.Shown()), 0, false, !m_readOnly };
        return f;
    }
    if (!m_composing)
        return f;
    if (m_imeSelectMode)
        return { m_selectionIndex, m_cursorIndex, m_selectionIndex, m_cursorIndex, true, false };
    // The span reaches from the start of the first clause with attribute 1 or 3 to the end of the
    // last one. Clauses [0, 2) with 2, [2, 4) with 1 and [4, 6) with 3 give 2 to 6. With no such
    // clause the cursor and the anchor stay in force.
    bool found = false;
    for (const Clause & clause : m_clauses) {
        if (clause.attribute != 1 && clause.attribute != 3)
            continue;
        if (!found)
            f.cursor = clause.min;
        f.anchor = clause.max;
        found = true;
    }
    f.primary = f.cursor;
    f.secondary = f.anchor;
    return f;
}

// Sets m_scrollX, the place of the text's start in the box: the reserve for text that fits, less
// for text scrolled to the left.
void CEditBox::Scroll(const wchar_t display[], unsigned displayLen, const VisualFocus & focus, float width, float reserve) {
    const float textWidth = Width(display, displayLen);
    if (textWidth < width - reserve) {
        m_scrollX = reserve;
        return;
    }
    const unsigned indices[2] = { std::min(focus.primary, displayLen), std::min(focus.secondary, displayLen) };
    // The primary place is brought into view first and the secondary one second, so the secondary
    // wins if both do not fit.
    for (unsigned pass = 0; pass < 2; ++pass) {
        const float x = Width(display, indices[pass]);
        // In a box 100 wide with no scrolling so far, a cursor at 130 is 30 over, which rounds up
        // to one step: m_scrollX becomes -80.
        const float over = m_scrollX + x - width;
        const float under = reserve - (m_scrollX + x);
        if (over > 0)
            m_scrollX -= std::ceil(over / SCROLL_STEP) * SCROLL_STEP;
        else if (under > 0)
            m_scrollX += (pass ? std::ceil(under / SCROLL_STEP) : std::floor(under / SCROLL_STEP)) * SCROLL_STEP;
    }
    // Keeps the text from leaving a gap at the right or starting right of the reserve. In the
    // example above a text that ends at 130 is held at 100 - 130 = -30, so its end touches the
    // edge; a text 300 wide keeps -80.
    m_scrollX = MathMin(MathMax(m_scrollX, width - textWidth), reserve);
}

void CEditBox::Paint(const FrameMsgUpdateContent & update) {
    TArray<wchar_t> scratch;
    const wchar_t * display = DisplayText(&scratch);
    const unsigned displayLen = (unsigned)wcslen(display);
    const VisualFocus focus = Focus();
    const float w = update.width, h = update.height;
    const float lineHeight = FrameGetTextHeight(m_frame);
    const float reserve = m_imeLanguage ? 1.2f * lineHeight : 0;
    // Comes before anything is drawn, because each horizontal place below is counted from
    // m_scrollX.
    Scroll(display, displayLen, focus, w, reserve);
    // Content is added only to layers that are being rebuilt; adding to the others would double
    // what they still hold.
    const uint32_t layers = update.invalidLayers;
    auto x = [&] (unsigned index) { return m_scrollX + Width(display, std::min(index, displayLen)); };

    if (layers & (1u << LAYER_TEXT)) {
        const float rect[4] = { m_scrollX, 0, w, h };
        // Sent as a message to the own frame, so that a stacked class can draw the text its own
        // way. CtlEditProc answers it with the plain text.
        FrameSendTextMessage(m_frame, CTL_EDIT_MSG_DRAW_TEXT, display, -1, rect, DRAW_TEXT_FLAGS, 0, 0, nullptr, nullptr);
    }
    const uint32_t selectionLayer = focus.blinkSelection ? LAYER_BLINK : LAYER_SELECTION;
    if (focus.cursor != focus.anchor && (layers & (1u << selectionLayer))) {
        const float rect[4] = { MathMax(x(std::min(focus.cursor, focus.anchor)), 0.0f), 0, MathMin(x(std::max(focus.cursor, focus.anchor)), w), h };
        FrameAddElementContent(m_frame, CTL_EDIT_ELEMENT_SELECTION, 0, rect, selectionLayer, nullptr);
    }
    const float caretX = x(focus.cursor);
    if (focus.showCaret && (layers & (1u << LAYER_BLINK))) {
        const float pixel = FrameGetPixelScale();
        // Two pixels wide around the boundary, moved by one pixel where an edge would cut it. At
        // place 0 with a pixel of 1 and an edge at 0, the span from -1 to 1 becomes 0 to 2.
        float rect[4] = { caretX - pixel, 0, caretX + pixel, h };
        if (rect[0] < update.rect.x0)
            rect[0] += pixel, rect[2] += pixel;
        else if (rect[2] > update.rect.x1)
            rect[0] -= pixel, rect[2] -= pixel;
        FrameAddElementContent(m_frame, CTL_EDIT_ELEMENT_CARET, 0, rect, LAYER_BLINK, nullptr);
    }
    if (m_imeLanguage) {
        // Stored because OnLayout places the windows too, at a time when no caret is being
        // computed.
        m_imeCaretPos = { caretX, 0 };
        PlaceImeWindows(w);
        if (layers & (1u << LAYER_INDICATOR)) {
            const float side = MathMax(16 * FrameGetPixelScale(), lineHeight);
            const float rect[4] = { update.client.x0 + 1, h / 2 - side / 2, update.client.x0 + 1 + side, h / 2 + side / 2 };
            FrameAddElementContent(m_frame, CTL_EDIT_ELEMENT_IME_INDICATOR, 0, rect, LAYER_INDICATOR, nullptr);
        }
    }
    if (!(layers & (1u << LAYER_MARKS)))
        return;
    // Marks outlive edits: only those within the shown text are drawn.
    const unsigned marks = std::min(m_marks.Count(), displayLen);
    // Neighbouring characters with the same mark share one element. Marks 1, 1, 0, 1 give kind 3
    // over [0, 2) and again over [3, 4); the 0 draws nothing.
    for (unsigned i = 0; i < marks;) {
        const uint32_t value = m_marks[i];
        unsigned end = i + 1;
        while (end < marks && m_marks[end] == value)
            ++end;
        if (value) {
            const float rect[4] = { x(i), -1, x(end), h + 1 };
            FrameAddElementContent(m_frame, value + 2, 0, rect, LAYER_MARKS, nullptr);
        }
        i = end;
    }
    for (const Clause & clause : m_clauses) {
        const unsigned min = std::min(clause.min, displayLen), max = std::min(clause.max, displayLen);
        if (min >= max)
            continue;
        // Drawn one unit short at both ends, so that adjoining clauses remain visibly apart.
        const float rect[4] = { x(min) + 1, -1, x(max) - 1, h + 1 };
        FrameAddElementContent(m_frame, std::min(clause.attribute, 6u) + 5, 0, rect, LAYER_MARKS, nullptr);
    }
}

void CEditBox::Measure(FrameMsgMeasure & measure) {
    TArray<wchar_t> scratch;
    const wchar_t * display = DisplayText(&scratch);
    // An empty text would give the box no width, so a square of one line height is reported.
    if (!*display) {
        const float line = FrameGetTextHeight(m_frame);
        *measure.size = { line, line };
        return;
    }
    const float rect[4] = { 0, 0, measure.width, measure.height };
    const FrameTextSize size = FrameMeasureText(m_frame, display, -1, rect, FRAME_TEXT_SINGLE_LINE, FRAME_TEXT_STYLE_DEFAULT, 0, nullptr);
    *measure.size = { size.width, size.height };
}

namespace {

// Kind 3 comes from marks with value 1, and kinds 5 to 11 from composition clauses. A kind without
// a case gives 0, which Element takes as nothing to draw.
uint32_t ElementColor (FrameId frameId, uint32_t kind, bool readOnly) {
    switch (kind) {
        case CTL_EDIT_ELEMENT_BACKGROUND:
            return FrameHasFocus(frameId) && !readOnly ? 0xff555555 : 0xff464646;
        case CTL_EDIT_ELEMENT_CARET:
            return 0xfff0f0f0;
        case 3:
            return 0x80fa3232;
        case 5:
            return 0x80c8c832;
        case 6:
            return 0xff64c864;
        case 7:
            return 0x8064c864;
        case 8:
            return 0xff32c8c8;
        case 9:
            return 0x80fa3232;
        case 10:
            return 0x4032c8c8;
        case 11:
            return 0x40c8c832;
        case CTL_EDIT_ELEMENT_SELECTION:
            return 0x60a096dc;
        default:
            return 0;
    }
}

void Element (FrameId frameId, const CEditBox * box, const FrameElement & element) {
    ASSERT(element.kind != 2);
    const uint32_t color = ElementColor(frameId, element.kind, box->m_readOnly);
    if (!color)
        return;
    MathRect rect = { element.rect[0], element.rect[1], element.rect[2], element.rect[3] };
    if (element.kind == CTL_EDIT_ELEMENT_BACKGROUND)
        rect = { rect.x0 + 1, rect.y0 + 1, rect.x1 - 1, rect.y1 - 1 };
    CtlAddSolid(frameId, rect, color, element.layer, element.model);
}

} // namespace

// Passes each message to the box's record. Cases that end in break go on to FrameDefProc; the
// control's own messages return 0 at once. Where a handler may have notified the parent, the frame
// is checked first, because frame and record may no longer exist.
int32_t CtlEditProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY: {
            const FrameClassQuery & query = *static_cast<FrameClassQuery *>(msg);
            const uint32_t styles = *query.style;
            // Refuses style pairs that contradict each other: a password with an input method,
            // several words without a class of characters, and several words without white space,
            // which would refuse the spaces between them.
            ASSERT(!((styles & CTL_EDIT_STYLE_ENABLE_IME) && (styles & CTL_EDIT_STYLE_PASSWORD)));
            ASSERT(!((styles & CTL_EDIT_STYLE_MULTIWORD) && !(styles & (CTL_EDIT_STYLE_ALPHA | CTL_EDIT_STYLE_NUMERIC))));
            ASSERT(!((styles & CTL_EDIT_STYLE_MULTIWORD) && (styles & CTL_EDIT_STYLE_NO_WHITESPACE)));
            *query.baseProc = CtlDefProc;
            *query.style |= CTL_STYLE_TAB_STOP;
            break;
        }
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param && !*hdr.param);
            CEditBox * box = FrameTestStyles(frameId, CTL_EDIT_STYLE_MULTILINE) ? CtlEditNewMultiLine() : CtlNewRecord<CEditBox>();
            box->m_frame = frameId;
            *hdr.param = box;
            break;
        }
        case FRAME_MSG_CREATED:
            Get(hdr)->OnCreated();
            break;
        case FRAME_MSG_DESTROY:
            // The order matters: EndIme still needs the record and its child windows, the secret
            // is wiped while its buffer is still owned, and only then is the record deleted and
            // the pointer cleared.
            Get(hdr)->EndIme(false);
            if (s_focusEditFrame == frameId)
                s_focusEditFrame = 0;
            if (Get(hdr)->IsSecret()) {
                if (FrameHasFocus(frameId))
                    EventSetSecretInput(false);
                Get(hdr)->WipeSecret();
            }
            CtlDeleteRecord(Get(hdr));
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_ADD_ELEMENT:
            Element(frameId, Get(hdr), *static_cast<const FrameElement *>(msg));
            return 0;
        case FRAME_MSG_UPDATE_CONTENT:
            Get(hdr)->Paint(*static_cast<const FrameMsgUpdateContent *>(msg));
            break;
        case FRAME_MSG_GET_MARGINS:
            ASSERT(result);
            *static_cast<MathRect *>(result) = { 4, 4, 4, 4 };
            return 0;
        case FRAME_MSG_CHAR:
            Get(hdr)->TypeChar((wchar_t) static_cast<const FrameMsgKey *>(msg)->code);
            if (!FrameIsValid(frameId))
                return 0;
            break;
        case FRAME_MSG_KEY_DOWN:
            Get(hdr)->OnKey(*static_cast<const FrameMsgKey *>(msg));
            if (!FrameIsValid(frameId))
                return 0;
            break;
        case FRAME_MSG_FOCUS:
            Get(hdr)->OnFocus(msg != nullptr);
            if (!FrameIsValid(frameId))
                return 0;
            break;
        case FRAME_MSG_MOUSE_DOWN:
            Get(hdr)->OnMouseDown(*static_cast<const FrameMsgMouse *>(msg));
            break;
        case FRAME_MSG_MOUSE_MOVE:
            Get(hdr)->OnMouseMove(*static_cast<const FrameMsgMouse *>(msg));
            break;
        case FRAME_MSG_WHEEL:
            Get(hdr)->OnWheel(*static_cast<const FrameMsgMouse *>(msg));
            break;
        case FRAME_MSG_CHILD_NOTIFY:
            Get(hdr)->OnChildNotify(*static_cast<const FrameNotify *>(msg));
            if (!FrameIsValid(frameId))
                return 0;
            break;
        case FRAME_MSG_IME_CANDIDATE_CHANGE:
        case FRAME_MSG_IME_CANDIDATE_OPEN:
            Get(hdr)->OnImeCandidates(*static_cast<const FrameMsgImeCandidates *>(msg), hdr.msgId == FRAME_MSG_IME_CANDIDATE_OPEN);
            if (!FrameIsValid(frameId))
                return 0;
            break;
        case FRAME_MSG_IME_CANDIDATE_CLOSE:
            Get(hdr)->CloseImeWindow(CHILD_CANDIDATES);
            break;
        case FRAME_MSG_IME_READING_CLOSE:
            Get(hdr)->CloseImeWindow(CHILD_READING);
            break;
        case FRAME_MSG_IME_READING:
            Get(hdr)->OnImeReading(*static_cast<const FrameMsgImeReading *>(msg));
            if (!FrameIsValid(frameId))
                return 0;
            break;
        case FRAME_MSG_IME_STATUS:
            Get(hdr)->OnImeStatus(*static_cast<const FrameMsgImeStatus *>(msg));
            break;
        case FRAME_MSG_IME_SELECTION:
            Get(hdr)->OnImeSelection(*static_cast<const FrameMsgImeSelection *>(msg));
            break;
        case FRAME_MSG_IME_COMPOSITION:
            Get(hdr)->OnImeComposition(*static_cast<const FrameMsgImeComposition *>(msg));
            if (!FrameIsValid(frameId))
                return 0;
            break;
        case FRAME_MSG_LAYOUT: {
            // The default layout first, so that the warning's place holds.
            const int32_t r = FrameDefProc(hdr, msg, result);
            Get(hdr)->OnLayout(*static_cast<const FrameMsgLayout *>(msg));
            return r;
        }
        case FRAME_MSG_MEASURE:
            Get(hdr)->Measure(*static_cast<FrameMsgMeasure *>(msg));
            break;
        case FRAME_MSG_TEXT_STYLE:
            Get(hdr)->Redraw();
            break;
        case FRAME_MSG_DECODED_TEXT: {
            const FrameMsgDecodedText & decoded = *static_cast<const FrameMsgDecodedText *>(msg);
            // Only code 0 belongs to the prompt; other decoded texts go on to the default
            // handling.
            if (decoded.code == 0)
                Get(hdr)->PromptDecoded(decoded.text);
            break;
        }
        case FRAME_MSG_LANGUAGE: {
            CEditBox * box = Get(hdr);
            if (box->m_prompt.Redecode(frameId))
                box->Redraw();
            break;
        }
        case CTL_EDIT_MSG_GET_READ_ONLY:
            ASSERT(result);
            *static_cast<uint32_t *>(result) = Get(hdr)->m_readOnly;
            return 0;
        case CTL_EDIT_MSG_GET_TEXT:
            // The size travels in the message pointer itself, and the result pointer is the buffer
            // to fill.
            Get(hdr)->GetText((unsigned)reinterpret_cast<uintptr_t>(msg), static_cast<wchar_t *>(result));
            return 0;
        case CTL_EDIT_MSG_GET_TEXT_LENGTH:
            ASSERT(result);
            *static_cast<uint32_t *>(result) = Get(hdr)->TextLength();
            return 0;
        case CTL_EDIT_MSG_SET_MARKS:
            ASSERT(msg);
            Get(hdr)->SetMarks(*static_cast<const CtlEditMarks *>(msg));
            return 0;
        case CTL_EDIT_MSG_SET_MAX_CHARS:
            Get(hdr)->SetMaxChars((uint32_t) reinterpret_cast<uintptr_t>(msg));
            return 0;
        case CTL_EDIT_MSG_WIPE:
            Get(hdr)->Wipe();
            return 0;
        case CTL_EDIT_MSG_SET_SECRET: {
            CEditBox * box = Get(hdr);
            box->m_secret = msg != nullptr;
            // A focused box updates the event recording at once; otherwise OnFocus does it when
            // the focus arrives.
            if (FrameHasFocus(frameId))
                EventSetSecretInput(box->IsSecret());
            return 0;
        }
        case CTL_EDIT_MSG_SET_READ_ONLY:
            Get(hdr)->m_readOnly = msg != nullptr;
            Get(hdr)->CompleteComposition();
            Get(hdr)->Redraw();
            return 0;
        case CTL_EDIT_MSG_SET_PROMPT:
            Get(hdr)->SetPrompt(static_cast<const wchar_t *>(msg));
            return 0;
        case CTL_EDIT_MSG_SET_SELECTION:
            ASSERT(msg);
            Get(hdr)->SetSelection(*static_cast<const CtlEditSelection *>(msg));
            return 0;
        case CTL_EDIT_MSG_SET_TEXT:
            Get(hdr)->SetText(static_cast<const wchar_t *>(msg));
            return 0;
        case CTL_EDIT_MSG_DRAW_TEXT:
            ASSERT(msg);
            FrameAddTextContentRec(frameId, *static_cast<const FrameTextMsg *>(msg));
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The zero set beforehand is the answer if nothing on the frame's class stack handles the message.
bool CtlEditIsReadOnly (FrameId frameId) {
    uint32_t readOnly = 0;
    FrameSendMessage(frameId, CTL_EDIT_MSG_GET_READ_ONLY, nullptr, &readOnly);
    return readOnly != 0;
}

// The size is in characters and includes the terminator; CtlEditGetTextLength plus 1 fetches the
// whole text.
void CtlEditGetText (FrameId frameId, unsigned size, wchar_t text[]) {
    ASSERT(text);
    FrameSendMessage(frameId, CTL_EDIT_MSG_GET_TEXT, reinterpret_cast<void *>((uintptr_t)size), text);
}

unsigned CtlEditGetTextLength (FrameId frameId) {
    uint32_t length = 0;
    FrameSendMessage(frameId, CTL_EDIT_MSG_GET_TEXT_LENGTH, nullptr, &length);
    return length;
}

void CtlEditSetSelection (FrameId frameId, unsigned cursorIndex, unsigned selectionTermIndex) {
    CtlEditSelection selection = { cursorIndex, selectionTermIndex };
    FrameSendMessage(frameId, CTL_EDIT_MSG_SET_SELECTION, &selection, nullptr);
}

void CtlEditWipe (FrameId frameId) {
    FrameSendMessage(frameId, CTL_EDIT_MSG_WIPE, nullptr, nullptr);
}

void CtlEditSetSecret (FrameId frameId, bool secret) {
    FrameSendMessage(frameId, CTL_EDIT_MSG_SET_SECRET, reinterpret_cast<void *>((uintptr_t)secret), nullptr);
}

void CtlEditSetText (FrameId frameId, const wchar_t text[]) {
    ASSERT(text);
    // The cast only fits the message's pointer type; SetText reads the text and copies it before
    // the call returns.
    FrameSendMessage(frameId, CTL_EDIT_MSG_SET_TEXT, const_cast<wchar_t *>(text), nullptr);
}
