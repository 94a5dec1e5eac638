// The edit box and its display.
#include "engine/controls/ctltest.h"

#include "engine/controls/ctleditlocal.h"
#include "engine/event/event.h"

#include "base/os/win32/osclip.h"

#include "engine/gr/grtest/grrecord.h"

#include <windows.h>

#include <cmath>

using namespace ctltest;

namespace {

// Drives an edit box with raised key, character, mouse and input-method events, then checks its
// text, selection, notifications to the parent and drawing requests. Edit makes a parent per test,
// and Make puts SkinProc on each box, so the box's requests land in the shared Log, which Paint
// empties before a pass and copies after it. Calls into the engine go through In, and layout or
// drawing results need a Pass or Settle first. EditIme adds hand-built composition events and
// reads back the commands sent to the device window. A few tests near the end build a CEditBox
// directly to look into its text buffer.
constexpr uint32_t KEY_CAPS = 5;
constexpr uint32_t KEY_BACK = 18;
constexpr uint32_t KEY_DEL = 19;
constexpr uint32_t KEY_END = 23;
constexpr uint32_t KEY_HOME = 24;
constexpr uint32_t KEY_TYPING = 50; // a letter key, not in the box's table

// One element or text the box asked its class stack for.
struct Drawn {
    // Otherwise the kind carried by the element message. Marks and clauses are offset into this
    // range (mark 7 arrives as kind 9), so test data has to stay clear of 100.
    uint32_t kind; // 100: the text
    std::wstring text;
    MathRect rect;
    // For the text entry this is the first of the message's words; for elements it is the layer
    // the element asked for.
    uint32_t layer;
};

// One log shared by the skin and the tests. It outlives a test, which is why SetUp empties it.
std::vector<Drawn> & Log () {
    static std::vector<Drawn> s_log;
    return s_log;
}

// A skin that logs the box's requests and lets the engine answer them; it
// offers a Caps Lock warning when one is set.
const wchar_t * s_capsText;
// Only observes: each message still goes on to FrameDefProc, so the engine's own quads are drawn
// and can be checked through Layer. The warning text is written into the result before that call.
int32_t SkinProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_ADD_ELEMENT) {
        const FrameElement & e = *static_cast<const FrameElement *>(msg);
        Log().push_back({ e.kind, L"", { e.rect[0], e.rect[1], e.rect[2], e.rect[3] }, e.layer });
    } else if (hdr.msgId == CTL_EDIT_MSG_DRAW_TEXT) {
        const FrameTextMsg & t = *static_cast<const FrameTextMsg *>(msg);
        Log().push_back({ 100, t.text, { t.rect[0], t.rect[1], t.rect[2], t.rect[3] }, t.words[0] });
    } else if (hdr.msgId == CTL_EDIT_MSG_GET_CAPS_WARNING && s_capsText) {
        static_cast<CtlEditCapsWarning *>(result)->codedText = s_capsText;
    }
    return FrameDefProc(hdr, msg, result);
}

// Destroys its child on the notification it is told.
uint32_t s_destroyOn;
// The child is destroyed before ParentProc handles the same message, so both the rest of this call
// and the box's own code run on with the frame already gone.
int32_t DestroyingParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && static_cast<const FrameNotify *>(msg)->notifyId == s_destroyOn)
        FrameDestroy(static_cast<const FrameNotify *>(msg)->frameId);
    return ParentProc(hdr, msg, result);
}

class Edit : public CtlTest {
protected:
    // Made afresh by SetUp; the frame that receives the notifications of boxes made through Make.
    FrameId m_parent = 0;

    void SetUp () override {
        CtlTest::SetUp();
        Log().clear();
        // The password test points this at a string local to itself, so the pointer must not
        // survive into the next test.
        s_capsText = nullptr;
        m_parent = Parent();
    }
    void TearDown () override {
        // The keyboard table belongs to the thread, not to the fixture, so a toggle left on would
        // reach later tests. It is cleared while the base fixture can still run In.
        CapsLock(false);
        CtlTest::TearDown();
    }

    // Every box gets child id 1, which is the first number in the expected notes. The skin is
    // added after creation, so requests made during creation are not logged.
    FrameId Make (uint32_t style = 0, MathRect rect = { 0, 100, 200, 130 }) {
        FrameId id = Create(m_parent, style, 1, CtlEditProc, nullptr, rect);
        In([&] { FrameAddClass(id, SkinProc, 0); });
        return id;
    }
    // Drops the focus-gained note, so a test can compare the whole list from Notes() with what its
    // own steps raised. Tests about focus itself use Make instead.
    FrameId Focused (uint32_t style = 0, MathRect rect = { 0, 100, 200, 130 }) {
        FrameId id = Make(style, rect);
        In([&] { FrameSetFocus(id); });
        Notes().clear();
        return id;
    }
    // Holds 255 characters and the terminator; the zeroed buffer gives an empty string if nothing
    // is written. Test texts must stay shorter than that.
    std::wstring Text (FrameId id) {
        wchar_t buffer[256] = {};
        In([&] { CtlEditGetText(id, 256, buffer); });
        return buffer;
    }
    // A key pressed and released.
    void Hit (uint32_t key, uint32_t modifiers = 0) {
        Down(key, modifiers);
        Up(key);
    }
    // A character reaches the focus while a key is held, as in typing.
    void Typed (wchar_t c) {
        Down(KEY_TYPING);
        Char(c);
        Up(KEY_TYPING);
    }
    void Type (const std::wstring & text) {
        for (wchar_t c : text)
            Typed(c);
    }
    void SetText (FrameId id, const wchar_t * text) {
        In([&] { CtlEditSetText(id, text); });
    }
    void Select (FrameId id, unsigned cursor, unsigned anchor) {
        In([&] { CtlEditSetSelection(id, cursor, anchor); });
    }
    // The selection as {start, end}: where a typed character lands and how
    // much it replaced. Text, selection (cursor at the end) and the
    // notifications are put back.
    std::pair<unsigned, unsigned> Selection (FrameId id) {
        // Saved before the probe, because the typed character raises a changed notification that
        // would otherwise show up in the test's list.
        const std::vector<Note> notes = Notes();
        const std::wstring before = Text(id);
        Typed(L'#');
        const std::wstring after = Text(id);
        const unsigned at = (unsigned)after.find(L'#');
        const unsigned removed = (unsigned)(before.size() + 1 - after.size());
        SetText(id, before.c_str());
        // Has to follow SetText, which moves the cursor and anchor to the end of the text.
        Select(id, at + removed, at);
        Notes() = notes;
        return { at, at + removed };
    }
    // A mouse event at x of the box's middle line.
    void Pointer (FrameId id, unsigned event, float x, uint32_t doubleClick, uint32_t buttons) {
        const MathVec2 p = At(id, x, 10);
        EventMouse evt = { 0, doubleClick, p.x / 1024, p.y / 768, buttons, 0 };
        Raise(event, sizeof(evt), &evt);
    }
    // Fades and blinks run to their end.
    void Settle () {
        In([] {
            IFrameLayoutPass();
            IFrameContentUpdate(1.0f);
        });
    }
    std::wstring Clipboard () {
        TArray<wchar_t> text;
        In([&] { OsClipboardGetText(256, &text); });
        return text.Ptr();
    }
    void SetClipboard (const wchar_t * text) {
        In([&] { OsClipboardSetText(text); });
    }
    // Windows keeps this table per thread, so it is changed inside In, like the engine calls that
    // read it. The whole table is read first to keep the other keys, and the low bit of the
    // VK_CAPITAL byte is the toggle state.
    void CapsLock (bool on) {
        In([&] {
            BYTE keys[256] = {};
            GetKeyboardState(keys);
            keys[VK_CAPITAL] = on ? 1 : 0;
            SetKeyboardState(keys);
        });
    }
    // Returns a copy of what this one pass asked for; earlier requests are gone from the log.
    std::vector<Drawn> Paint () {
        Log().clear();
        Pass();
        return Log();
    }
    // Gives the first entry of that kind in request order, or null. The pointer lies inside the
    // given vector, so assigning a new Paint() result to that vector ends its use.
    static const Drawn * Find (const std::vector<Drawn> & log, uint32_t kind) {
        for (const Drawn & d : log)
            if (d.kind == kind)
                return &d;
        return nullptr;
    }
    // Turns a character index into an x position for the expectations: the width of "one t" is
    // where index 5 lies. The huge rectangle keeps the measure from being limited by the box. With
    // chars set, only that many characters count.
    float WidthOf (FrameId id, const wchar_t * text, int chars = -1) {
        float w = 0;
        In([&] {
            const float rect[4] = { 0, 0, 1e6f, 1e6f };
            w = FrameMeasureText(id, text, chars, rect, FRAME_TEXT_SINGLE_LINE, FRAME_TEXT_STYLE_DEFAULT, 0, nullptr).width;
        });
        return w;
    }
};

TEST_F(Edit, FiltersByStyle) {
    // Typed text on the left, what the box keeps on the right. In the first case the tab and 0x7f
    // each become a space; its literal is split because the hex escape would otherwise take in the
    // following c. In the last case the leading space and the second of two spaces are refused,
    // the tab counts as a space, and the trailing one is left out of the returned text.
    struct Case {
        uint32_t style;
        const wchar_t * typed;
        const wchar_t * kept;
    } cases[] = {
        { 0, L"a\tb\x7f"
             L"c",
            L"a b c" },
        { CTL_EDIT_STYLE_NUMERIC, L"1a2 -3", L"123" },
        { CTL_EDIT_STYLE_ALPHA, L"ab1 c", L"abc" },
        { CTL_EDIT_STYLE_ALPHA | CTL_EDIT_STYLE_NUMERIC, L"a1-b2", L"a1b2" },
        { CTL_EDIT_STYLE_CASE_LOWER, L"AbC", L"abc" },
        { CTL_EDIT_STYLE_CASE_UPPER, L"aBc", L"ABC" },
        { CTL_EDIT_STYLE_CASE_WORDS, L"hELLO wORLD", L"Hello World" },
        { CTL_EDIT_STYLE_NO_WHITESPACE, L"a b\tc", L"abc" },
        { CTL_EDIT_STYLE_NO_NEWLINE, L"a\nb", L"a b" },
        { CTL_EDIT_STYLE_MULTIWORD | CTL_EDIT_STYLE_ALPHA, L" ab  c\td ", L"ab c d" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.typed);
        FrameId box = Focused(c.style);
        Type(c.typed);
        EXPECT_EQ(Text(box), c.kept);
        // Each case's box goes before the next is made, as they share a parent and a child id.
        In([&] { FrameDestroy(box); });
    }
}

// The trailing space is held back from readers but still stored: after "ab " the text reads "ab"
// with length 2, yet typing "cd" yields "ab cd".
TEST_F(Edit, MultiwordLeavesOutOneTrailingSpaceAndRefusesOneBeforeASpace) {
    FrameId box = Focused(CTL_EDIT_STYLE_MULTIWORD | CTL_EDIT_STYLE_ALPHA);
    Type(L"ab ");
    EXPECT_EQ(Text(box), L"ab");
    In([&] { EXPECT_EQ(CtlEditGetTextLength(box), 2u); });
    Type(L"cd");
    // Home and one step right put the cursor at 1, so the space makes "a b cd" and leaves the
    // cursor at 2. One more step right reaches 3, just before the space already there.
    Hit(KEY_HOME);
    Hit(CTL_KEY_RIGHT);
    Typed(L' '); // between two letters: accepted
    EXPECT_EQ(Text(box), L"a b cd");
    Hit(CTL_KEY_RIGHT);
    Typed(L' '); // before the existing space: refused
    EXPECT_EQ(Text(box), L"a b cd");
}

// Deleting the space joins the words, and since c no longer starts one it must turn small again.
// The whole text is filtered anew after the edit, and the cursor has to come through that
// unchanged.
TEST_F(Edit, CaseWordsRefiltersAfterEachEdit) {
    FrameId box = Focused(CTL_EDIT_STYLE_CASE_WORDS);
    Type(L"ab cd");
    EXPECT_EQ(Text(box), L"Ab Cd");
    Hit(KEY_HOME);
    Hit(CTL_KEY_RIGHT);
    Hit(CTL_KEY_RIGHT);
    Hit(KEY_DEL);
    EXPECT_EQ(Text(box), L"Abcd");
    // The cursor stayed between b and c.
    Typed(L'x');
    EXPECT_EQ(Text(box), L"Abxcd");
}

TEST_F(Edit, SetTextFiltersMovesTheCursorBackAndRaisesNothing) {
    FrameId box = Focused(CTL_EDIT_STYLE_NUMERIC);
    SetText(box, L"1a2b3");
    EXPECT_EQ(Text(box), L"123");
    EXPECT_TRUE(Notes().empty());
    // Cursor and anchor at the end of the kept text.
    Typed(L'4');
    EXPECT_EQ(Text(box), L"1234");
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, CTL_EDIT_NOTIFY_CHANGED, 0 } }));
}

// The limit counts the terminator: 4 keeps three characters and 1 keeps none. A character refused
// for lack of room raises no changed notification.
TEST_F(Edit, KeepsAtMostTheLimitLessOne) {
    FrameId box = Focused();
    In([&] { FrameSendMessage(box, CTL_EDIT_MSG_SET_MAX_CHARS, Word(1), nullptr); });
    Type(L"ab");
    EXPECT_EQ(Text(box), L"");
    EXPECT_TRUE(Notes().empty());
    In([&] { FrameSendMessage(box, CTL_EDIT_MSG_SET_MAX_CHARS, Word(4), nullptr); });
    Type(L"abcdef");
    EXPECT_EQ(Text(box), L"abc");
    SetText(box, L"wxyz12");
    EXPECT_EQ(Text(box), L"wxy");
    // A typed character replaces a selection even in a full box.
    Select(box, 0, 3);
    Typed(L'q');
    EXPECT_EQ(Text(box), L"q");
    // With "q" in the box two places are left, so the paste is cut to "12" rather than refused as
    // a whole.
    SetClipboard(L"123456");
    Hit(86, CTL_MOD_CTRL);
    EXPECT_EQ(Text(box), L"q12");
    // Lowering the limit cuts at once.
    In([&] { FrameSendMessage(box, CTL_EDIT_MSG_SET_MAX_CHARS, Word(2), nullptr); });
    EXPECT_EQ(Text(box), L"q");
}

// The text has 11 characters with words starting at 0, 4 and 8, which the expected numbers follow.
// Moving a word right stops at the next word's start, past the space; moving left from a word's
// start goes to the one before.
TEST_F(Edit, Keys) {
    struct Case {
        const char * name;
        // Given as cursor then anchor, while the expected pair is start then end: cursor 6 with
        // anchor 2 is the selection {2, 6}.
        unsigned cursor, anchor;
        uint32_t key, modifiers;
        std::pair<unsigned, unsigned> selection;
    } cases[] = {
        { "end", 2, 2, KEY_END, 0, { 11, 11 } },
        { "shift home", 5, 5, KEY_HOME, CTL_MOD_SHIFT, { 0, 5 } },
        { "left collapses", 6, 2, CTL_KEY_LEFT, 0, { 2, 2 } },
        { "right collapses", 2, 6, CTL_KEY_RIGHT, 0, { 6, 6 } },
        { "shift left", 6, 6, CTL_KEY_LEFT, CTL_MOD_SHIFT, { 5, 6 } },
        { "left at 0", 0, 0, CTL_KEY_LEFT, 0, { 0, 0 } },
        { "right at the end", 11, 11, CTL_KEY_RIGHT, 0, { 11, 11 } },
        { "ctrl left", 9, 9, CTL_KEY_LEFT, CTL_MOD_CTRL, { 8, 8 } },
        { "ctrl left at a word start", 8, 8, CTL_KEY_LEFT, CTL_MOD_CTRL, { 4, 4 } },
        { "ctrl right", 1, 1, CTL_KEY_RIGHT, CTL_MOD_CTRL, { 4, 4 } },
        { "ctrl shift right", 4, 4, CTL_KEY_RIGHT, CTL_MOD_CTRL | CTL_MOD_SHIFT, { 4, 8 } },
        { "ctrl a", 3, 3, 65, CTL_MOD_CTRL, { 0, 11 } },
        { "alt end", 3, 3, KEY_END, CTL_MOD_ALT, { 3, 3 } },
        { "ctrl b", 3, 1, 66, CTL_MOD_CTRL, { 1, 3 } },
    };
    FrameId box = Focused();
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the selection, because setting the text moves the cursor to the end.
        SetText(box, L"one two six");
        Select(box, c.cursor, c.anchor);
        Hit(c.key, c.modifiers);
        EXPECT_EQ(Selection(box), c.selection);
        // Selection put back the text it found, so this still shows that the key itself changed
        // nothing.
        EXPECT_EQ(Text(box), L"one two six");
    }
}

// Covers both ends of the text, where Backspace and Delete have nothing to remove, as well as
// presses that do remove a character.
TEST_F(Edit, DeletingKeysAndTheirNotifications) {
    FrameId box = Focused();
    SetText(box, L"abc");
    Select(box, 0, 0);
    Hit(KEY_BACK);
    EXPECT_EQ(Text(box), L"abc");
    Hit(KEY_DEL);
    EXPECT_EQ(Text(box), L"bc");
    Hit(KEY_END);
    Hit(KEY_DEL);
    Hit(KEY_BACK);
    EXPECT_EQ(Text(box), L"b");
    Hit(CTL_KEY_ENTER);
    Hit(CTL_KEY_KEYPAD_ENTER);
    Hit(CTL_KEY_ESCAPE);
    // Four deleting keys give four changed notes: Backspace at the start and Delete at the end
    // leave the text alone and still raise one. End raises none, and both Enter keys raise the
    // same note.
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, CTL_EDIT_NOTIFY_CHANGED, 0 }, { 1, CTL_EDIT_NOTIFY_CHANGED, 0 }, { 1, CTL_EDIT_NOTIFY_CHANGED, 0 }, { 1, CTL_EDIT_NOTIFY_CHANGED, 0 }, { 1, CTL_EDIT_NOTIFY_ENTER, 0 }, { 1, CTL_EDIT_NOTIFY_ENTER, 0 }, { 1, CTL_EDIT_NOTIFY_ESCAPE, 0 } }));
    // A read-only box refuses typing and deleting.
    In([&] { FrameSendMessage(box, CTL_EDIT_MSG_SET_READ_ONLY, Word(1), nullptr); });
    EXPECT_TRUE(Send<uint32_t>(box, CTL_EDIT_MSG_GET_READ_ONLY));
    Notes().clear();
    Typed(L'x');
    Hit(KEY_BACK);
    SetClipboard(L"zz");
    Hit(86, CTL_MOD_CTRL);
    EXPECT_EQ(Text(box), L"b");
    EXPECT_TRUE(Notes().empty());
}

// Cutting 6 to 11 leaves "hello " with its space, since only the multiword style holds a trailing
// space back.
TEST_F(Edit, ClipboardRoundTrips) {
    FrameId box = Focused();
    SetText(box, L"hello world");
    Select(box, 5, 0);
    // Letter keys use the character codes of the capitals: 65 is A, 67 C, 86 V and 88 X.
    Hit(67, CTL_MOD_CTRL);
    EXPECT_EQ(Clipboard(), L"hello");
    Select(box, 11, 6);
    Hit(88, CTL_MOD_CTRL);
    EXPECT_EQ(Clipboard(), L"world");
    EXPECT_EQ(Text(box), L"hello ");
    Hit(KEY_HOME);
    Hit(86, CTL_MOD_CTRL);
    EXPECT_EQ(Text(box), L"worldhello ");
    // The cursor ends behind the five pasted characters, with nothing selected.
    EXPECT_EQ(Selection(box), (std::pair<unsigned, unsigned>{ 5, 5 }));
    // Nothing selected: nothing copied, nothing cut.
    SetClipboard(L"kept");
    Hit(88, CTL_MOD_CTRL);
    EXPECT_EQ(Clipboard(), L"kept");
    EXPECT_EQ(Text(box), L"worldhello ");
    // Pasted text is filtered like set text.
    FrameId digits = Focused(CTL_EDIT_STYLE_NUMERIC | CTL_EDIT_STYLE_NO_PASTE);
    Hit(86, CTL_MOD_CTRL);
    EXPECT_EQ(Text(digits), L"");
    FrameId numbers = Focused(CTL_EDIT_STYLE_NUMERIC);
    SetClipboard(L"a1b2");
    Hit(86, CTL_MOD_CTRL);
    EXPECT_EQ(Text(numbers), L"12");
}

TEST_F(Edit, PasswordShowsStarsCopiesNothingAndWarnsOfCapsLock) {
    Strings({ L"Caps Lock is on" });
    std::wstring coded;
    In([&] { coded = TextEncode(0); });
    // Points into the local string, which therefore has to live until the last request SkinProc
    // answers in this test.
    s_capsText = coded.c_str();
    // Right of the warning's width: popups are kept on the screen.
    FrameId box = Focused(CTL_EDIT_STYLE_PASSWORD, { 150, 100, 350, 130 });
    Type(L"secret");
    const std::vector<Drawn> log = Paint();
    ASSERT_NE(Find(log, 100), nullptr);
    // One star per character. Only the drawn text is masked; reading the box still gives "secret".
    EXPECT_EQ(Find(log, 100)->text, L"******");
    SetClipboard(L"kept");
    // With everything selected, copy and cut both leave the clipboard as it was, and cut must not
    // delete the text it could not copy.
    Hit(65, CTL_MOD_CTRL);
    Hit(67, CTL_MOD_CTRL);
    Hit(88, CTL_MOD_CTRL);
    EXPECT_EQ(Clipboard(), L"kept");
    EXPECT_EQ(Text(box), L"secret");
    // Caps Lock: the warning is made by the skin's text and fades in, then
    // out on typing.
    In([&] { EXPECT_EQ(FrameGetChild(box, 3), 0u); });
    // The toggle is set before the key arrives, so that the box finds Caps Lock on when it handles
    // the key.
    CapsLock(true);
    Hit(KEY_CAPS);
    FrameId warning = 0;
    In([&] { warning = FrameGetChild(box, 3); });
    ASSERT_NE(warning, 0u);
    In([&] { EXPECT_TRUE(FrameHasClass(warning, CtlTextProc)); });
    Decode();
    Settle();
    In([&] { EXPECT_FLOAT_EQ(FrameGetOpacity(warning), 1); });
    // Placed outside at the lower left.
    MathVec2 pos = {}, size = {};
    In([&] { FrameGetRects(warning, &pos, &size, nullptr, nullptr); });
    EXPECT_GT(size.x, 0);
    // Positions are relative to the box: the warning's right edge lies 16 left of the box and its
    // lower edge is level with the box's. With the box at 150 that edge is at 134 in the parent,
    // which is the room the warning has.
    EXPECT_FLOAT_EQ(pos.x + size.x, -16);
    EXPECT_FLOAT_EQ(pos.y + size.y, 0);
    Typed(L'x');
    Settle();
    In([&] { EXPECT_NEAR(FrameGetOpacity(warning), 0, 1e-6f); });
}

// SetUp left the skin's text null, so SkinProc leaves the answer untouched and no child is made,
// even with Caps Lock on in a password box.
TEST_F(Edit, NoWarningWithoutTheSkinsText) {
    CapsLock(true);
    FrameId box = Focused(CTL_EDIT_STYLE_PASSWORD);
    Hit(KEY_CAPS);
    In([&] { EXPECT_EQ(FrameGetChild(box, 3), 0u); });
}

TEST_F(Edit, FocusSelectsAllAndLosingItCollapses) {
    FrameId box = Make();
    SetText(box, L"abc");
    Select(box, 1, 1);
    In([&] { FrameSetFocus(box); });
    // The cursor was at 1 with nothing selected, so the whole range can only come from gaining the
    // focus.
    EXPECT_EQ(Selection(box), (std::pair<unsigned, unsigned>{ 0, 3 }));
    SetText(box, L"abc");
    Select(box, 3, 1);
    In([&] { FrameSetFocus(0); });
    In([&] { FrameSetFocus(box); });
    // Made with Make, so the first focus note is still there, and the probe typing in Selection
    // has put the list back.
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, CTL_EDIT_NOTIFY_FOCUS_GAINED, 0 }, { 1, CTL_EDIT_NOTIFY_FOCUS_LOST, 0 }, { 1, CTL_EDIT_NOTIFY_FOCUS_GAINED, 0 } }));
    FrameId keep = Make(CTL_EDIT_STYLE_KEEP_SELECTION);
    SetText(keep, L"abcd");
    Select(keep, 2, 1);
    In([&] { FrameSetFocus(keep); });
    In([&] { FrameSetFocus(0); });
    In([&] { FrameSetFocus(keep); });
    EXPECT_EQ(Selection(keep), (std::pair<unsigned, unsigned>{ 1, 2 }));
}

// The prompt is shown and can be copied as if it were selected text, but it is not the box's text:
// reading the box gives an empty string until something is typed.
TEST_F(Edit, PromptShowsSelectedCopiesAndGivesWayToTyping) {
    Strings({ L"Name here" });
    FrameId box = Make();
    const wchar_t * coded = nullptr;
    In([&] {
        coded = TextEncode(0);
        FrameSendMessage(box, CTL_EDIT_MSG_SET_PROMPT, const_cast<wchar_t *>(coded), nullptr);
    });
    Decode();
    In([&] { FrameSetFocus(box); });
    std::vector<Drawn> log = Paint();
    ASSERT_NE(Find(log, 100), nullptr);
    EXPECT_EQ(Find(log, 100)->text, L"Name here");
    ASSERT_NE(Find(log, CTL_EDIT_ELEMENT_SELECTION), nullptr);
    // The selection starts at the text's left edge and must reach exactly as far as the prompt is
    // wide.
    EXPECT_NEAR(Find(log, CTL_EDIT_ELEMENT_SELECTION)->rect.x1, WidthOf(box, L"Name here"), 0.01f);
    ASSERT_NE(Find(log, CTL_EDIT_ELEMENT_CARET), nullptr);
    Hit(67, CTL_MOD_CTRL);
    EXPECT_EQ(Clipboard(), L"Name here");
    EXPECT_EQ(Text(box), L"");
    Typed(L'z');
    EXPECT_EQ(Text(box), L"z");
    log = Paint();
    EXPECT_EQ(Find(log, 100)->text, L"z");
}

TEST_F(Edit, ClicksAndDragsPlaceTheCursor) {
    FrameId box = Focused();
    SetText(box, L"one two six");
    // The text needs a layout pass before mouse positions can be matched to characters.
    Pass();
    // The boundary before index 5. The clicks land a fraction beyond a boundary and must still go
    // to it, not to the next one.
    const float two = WidthOf(box, L"one t");
    // The focused box takes a click where it falls.
    Pointer(box, EVENT_BUTTON_DOWN, two + 0.5f, 0, 1);
    Pointer(box, EVENT_BUTTON_UP, two + 0.5f, 0, 0);
    EXPECT_EQ(Selection(box), (std::pair<unsigned, unsigned>{ 5, 5 }));
    // A double click selects the word and the space after it.
    Pointer(box, EVENT_BUTTON_DOWN, two, 1, 1);
    Pointer(box, EVENT_BUTTON_UP, two, 0, 0);
    EXPECT_EQ(Selection(box), (std::pair<unsigned, unsigned>{ 4, 8 }));
    // A drag from one place to another selects between them.
    Pointer(box, EVENT_BUTTON_DOWN, WidthOf(box, L"o") + 0.2f, 0, 1);
    Pointer(box, EVENT_MOUSE_MOVE, WidthOf(box, L"one tw") + 0.2f, 0, 1);
    Pointer(box, EVENT_BUTTON_UP, WidthOf(box, L"one tw") + 0.2f, 0, 0);
    EXPECT_EQ(Selection(box), (std::pair<unsigned, unsigned>{ 1, 6 }));
    // Moving without the button selects nothing.
    Pointer(box, EVENT_MOUSE_MOVE, 1, 0, 0);
    EXPECT_EQ(Selection(box), (std::pair<unsigned, unsigned>{ 1, 6 }));
    // Left of the text and right of the box.
    Pointer(box, EVENT_BUTTON_DOWN, -2, 0, 1);
    Pointer(box, EVENT_BUTTON_UP, -2, 0, 0);
    EXPECT_EQ(Selection(box), (std::pair<unsigned, unsigned>{ 0, 0 }));
    Pointer(box, EVENT_BUTTON_DOWN, 195, 0, 1);
    // 195 lies inside the box but past the end of the text, so the cursor goes to the last index,
    // 11.
    Pointer(box, EVENT_BUTTON_UP, 195, 0, 0);
    EXPECT_EQ(Selection(box), (std::pair<unsigned, unsigned>{ 11, 11 }));
}

// Each round picks another moment for the destruction: the focus, the typed character or Enter.
// The steps after it run with the box gone and must do no harm.
TEST_F(Edit, AParentMayDestroyTheBoxInANotification) {
    for (uint32_t notify : { CTL_EDIT_NOTIFY_CHANGED, CTL_EDIT_NOTIFY_ENTER, CTL_EDIT_NOTIFY_FOCUS_GAINED }) {
        SCOPED_TRACE(notify);
        s_destroyOn = notify;
        // Made by hand instead of with Make, because the parent has to be the destroying one; no
        // skin is attached here.
        FrameId parent = Create(0, 0, 0, DestroyingParentProc, nullptr, { 0, 0, 300, 200 });
        FrameId box = Create(parent, 0, 1, CtlEditProc, nullptr, { 0, 100, 200, 130 });
        In([&] { FrameSetFocus(box); });
        Typed(L'a');
        Hit(CTL_KEY_ENTER);
        Pass();
        In([&] { EXPECT_FALSE(FrameIsValid(box)); });
        In([&] { FrameDestroy(parent); });
    }
    s_destroyOn = 0;
}

TEST_F(Edit, ScrollsInStepsOf80) {
    // A narrow box, 100 wide, so that the 60 letters are sure to overflow it.
    FrameId box = Focused(0, { 0, 100, 100, 130 });
    std::vector<Drawn> log = Paint();
    SetText(box, L"ab");
    log = Paint();
    EXPECT_FLOAT_EQ(Find(log, 100)->rect.x0, 0);
    std::wstring longText(60, L'm');
    SetText(box, longText.c_str());
    log = Paint();
    const float textWidth = WidthOf(box, longText.c_str());
    ASSERT_GT(textWidth, 200);
    const float scroll = Find(log, 100)->rect.x0;
    // The end is in view and the text is scrolled by whole steps, no further
    // than its width allows.
    MathVec2 size = {};
    In([&] { FrameGetRects(box, nullptr, &size, nullptr, nullptr); });
    // The lower bound stops the text from scrolling past its own end, the upper one keeps the end
    // in view. Example: in a box 100 wide, a text of 510 needs -410; whole steps of 80 would give
    // -480, so the scroll is held at -410.
    EXPECT_GE(scroll, size.x - textWidth - 0.01f);
    EXPECT_LE(scroll + textWidth, size.x + 0.01f);
    EXPECT_TRUE(std::fmod(-scroll, 80.0f) < 0.01f || scroll == size.x - textWidth);
    // Home brings the start back into view.
    Hit(KEY_HOME);
    log = Paint();
    EXPECT_FLOAT_EQ(Find(log, 100)->rect.x0, 0);
    // A step of 80 past the right edge.
    Select(box, 30, 30);
    log = Paint();
    const float x30 = WidthOf(box, longText.c_str(), 30);
    const float expected = -std::ceil((x30 - size.x) / 80) * 80;
    EXPECT_FLOAT_EQ(Find(log, 100)->rect.x0, expected);
}

TEST_F(Edit, EngineElementsAndMarks) {
    FrameId box = Focused();
    SetText(box, L"abcd");
    // One value per character, and equal neighbours join into one run. The 1s cover characters 1
    // and 2; the 7s start at 3 and would reach 6, but the text ends at 4. A value of 0 draws
    // nothing, and the element kind is the value plus 2.
    const uint32_t marks[] = { 0, 1, 1, 7, 7, 7 };
    CtlEditMarks set = { 6, marks };
    In([&] { FrameSendMessage(box, CTL_EDIT_MSG_SET_MARKS, &set, nullptr); });
    Select(box, 1, 3);
    std::vector<Drawn> log = Paint();
    // Marks run by value; the run reaching past the text stops at its end.
    std::vector<Drawn> runs;
    for (const Drawn & d : log)
        if (d.layer == 4)
            runs.push_back(d);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].kind, 3u);
    EXPECT_NEAR(runs[0].rect.x0, WidthOf(box, L"a"), 0.01f);
    EXPECT_NEAR(runs[0].rect.x1, WidthOf(box, L"abc"), 0.01f);
    EXPECT_EQ(runs[1].kind, 9u);
    EXPECT_NEAR(runs[1].rect.x1, WidthOf(box, L"abcd"), 0.01f);
    // A shorter text later: the marks past it are not drawn.
    SetText(box, L"a");
    log = Paint();
    for (const Drawn & d : log)
        EXPECT_NE(d.layer, 4u);
    // The engine's answers: flat quads of the table's colours, nothing
    // for a zero colour (mark 2).
    const uint32_t two[] = { 1, 2 };
    CtlEditMarks set2 = { 2, two };
    In([&] { FrameSendMessage(box, CTL_EDIT_MSG_SET_MARKS, &set2, nullptr); });
    SetText(box, L"ab");
    Select(box, 0, 1);
    Pass();
    // Two marks, but one quad: value 2 has no colour in the table.
    ASSERT_EQ(Layer(box, 4).Count(), 1u);
    EXPECT_TRUE(IsSolid(Layer(box, 4)[0], 0x80fa3232));
    ASSERT_EQ(Layer(box, 8).Count(), 1u);
    EXPECT_TRUE(IsSolid(Layer(box, 8)[0], 0x60a096dc));
    // With the selection empty, the caret's layer 7 is filled and the selection's layer 8 must be
    // cleared.
    Select(box, 1, 1);
    Pass();
    ASSERT_EQ(Layer(box, 7).Count(), 1u);
    EXPECT_TRUE(IsSolid(Layer(box, 7)[0], 0xfff0f0f0));
    EXPECT_EQ(Layer(box, 8).Count(), 0u);
    // The background follows the focus.
    Pass();
    ASSERT_FALSE(Layer(box, 0).Count() == 0);
    EXPECT_TRUE(IsSolid(Layer(box, 0)[0], 0xff555555));
    In([&] { FrameSetFocus(0); });
    Pass();
    EXPECT_TRUE(IsSolid(Layer(box, 0)[0], 0xff464646));
}

// Both sizes are 8 more than the content. An empty box is as wide as a line is high, so it does
// not shrink to nothing; with text the width follows the text.
TEST_F(Edit, MeasuresTheShownText) {
    FrameId box = Make();
    MathVec2 size = {};
    float line = 0;
    In([&] {
        FrameMeasure(&size, box, { 500, 100 });
        line = FrameGetTextHeight(box);
    });
    EXPECT_FLOAT_EQ(size.y, line + 8);
    EXPECT_FLOAT_EQ(size.x, line + 8);
    SetText(box, L"wide text");
    In([&] { FrameMeasure(&size, box, { 500, 100 }); });
    EXPECT_NEAR(size.x, WidthOf(box, L"wide text") + 8, 0.01f);
}

// The input method: no input method is installed, so the tests raise the
// input layer's events and read the device window's commands.
class EditIme : public Edit {
protected:
    // Copied byte for byte into the event, so it must stay three 32-bit words in this order, 12
    // bytes. The end is exclusive: { 2, 5, 1 } covers characters 2, 3 and 4.
    struct ClauseRec {
        uint32_t min, max, attribute;
    };

    // A language must have been reported before compositions count; until then the box ignores
    // them.
    void Status (uint32_t mode, uint32_t language) {
        EventImeStatus evt = { 0, mode, language };
        Raise(EVENT_IME_STATUS, sizeof(evt), &evt);
    }
    // Builds one block: the header, the text in two-byte characters without a terminator, then the
    // clauses. Example: "ni" with one clause has 4 text bytes and 12 clause bytes, 16 in total.
    // The sizes in the header have to agree with what is copied behind it.
    void Compose (const std::wstring & text, uint32_t cursor, uint32_t anchor, bool composing, const std::vector<ClauseRec> & clauses = {}, bool selectMode = false) {
        EventImeComposition evt = { cursor, anchor, 0, composing, selectMode, (uint32_t)clauses.size(), (uint32_t)(text.size() * 2), (uint32_t)(clauses.size() * 12), 0 };
        evt.totalBytes = evt.textBytes + evt.clauseBytes;
        std::vector<uint8_t> bytes(sizeof(evt) + evt.totalBytes);
        std::memcpy(bytes.data(), &evt, sizeof(evt));
        std::memcpy(bytes.data() + sizeof(evt), text.data(), evt.textBytes);
        // An empty vector may have no data to point to, so the copy is left out.
        if (!clauses.empty())
            std::memcpy(bytes.data() + sizeof(evt) + evt.textBytes, clauses.data(), evt.clauseBytes);
        Raise(EVENT_IME_COMPOSITION, (unsigned)bytes.size(), bytes.data());
    }
    // The input-method commands sent to the device window since the last
    // call.
    std::vector<uint32_t> Commands () {
        std::vector<uint32_t> out;
        In([&] {
            for (const GrRecordedCmd & cmd : GrRecordCommands())
                if (cmd.type == DDI_CMD_WINDOW_COMMAND && !cmd.payload.empty())
                    out.push_back(cmd.payload[0]);
            GrRecordClearCalls();
        });
        return out;
    }
    // The status comes after the focus, so the focused box receives it. The focus command itself
    // stays recorded, so tests that compare commands call Commands() first.
    FrameId ImeBox (uint32_t style = 0) {
        FrameId box = Make(CTL_EDIT_STYLE_ENABLE_IME | style);
        Commands();
        In([&] { FrameSetFocus(box); });
        Status(1, 3);
        Notes().clear();
        return box;
    }
};

TEST_F(EditIme, FocusSwitchesTheInputMethodOnAndLossCancelsTheComposition) {
    FrameId box = Make(CTL_EDIT_STYLE_ENABLE_IME);
    Commands();
    In([&] { FrameSetFocus(box); });
    EXPECT_EQ(Commands(), (std::vector<uint32_t>{ 1 }));
    // The status pair skins read: the box's mode word and 5 while started.
    In([&] { EXPECT_EQ(EventGetImeLanguage(), 5u); });
    Status(1, 3);
    Compose(L"ni", 2, 2, true, { { 0, 2, 0 } });
    EXPECT_EQ(Text(box), L"ni");
    Notes().clear();
    In([&] { FrameSetFocus(0); });
    // Order matters: the running composition is cancelled with 5 before the input method is
    // switched off with 0.
    EXPECT_EQ(Commands(), (std::vector<uint32_t>{ 5, 0 }));
    In([&] {
        EXPECT_EQ(EventGetImeStatus(), 1u);
        EXPECT_EQ(EventGetImeLanguage(), 0u);
    });
    // The changed note from the cancelled composition comes before the focus note, so the parent
    // hears of the text while the box still counts as focused.
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, CTL_EDIT_NOTIFY_CHANGED, 0 }, { 1, CTL_EDIT_NOTIFY_FOCUS_LOST, 0 } }));
    // A box without the style leaves the input method alone.
    FrameId plain = Make();
    In([&] { FrameSetFocus(plain); });
    In([&] { FrameSetFocus(0); });
    EXPECT_EQ(Commands(), std::vector<uint32_t>{});
}

TEST_F(EditIme, CompositionsBypassFilterAndLimitAndCompleteBeforeOtherChanges) {
    FrameId box = ImeBox(CTL_EDIT_STYLE_NUMERIC);
    // A limit of 4 allows three digits; the composition below has five characters, three of them
    // not digits, and still goes in whole.
    In([&] { FrameSendMessage(box, CTL_EDIT_MSG_SET_MAX_CHARS, Word(4), nullptr); });
    Commands();
    // The composition string over the selection does not count.
    Compose(L"12\x4e2d\x6587x", 2, 5, true, { { 2, 5, 1 } });
    EXPECT_EQ(Text(box), L"12\x4e2d\x6587x");
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, CTL_EDIT_NOTIFY_CHANGED, 0 } }));
    // Setting the text or the read-only flag completes it first.
    SetText(box, L"12\x4e2d\x6587x");
    EXPECT_EQ(Commands(), (std::vector<uint32_t>{ 6 }));
    In([&] { FrameSendMessage(box, CTL_EDIT_MSG_SET_READ_ONLY, Word(0), nullptr); });
    // No input method answers the command, so the box goes on composing and each further change
    // asks for completion again. That is why every step here expects exactly one 6.
    EXPECT_EQ(Commands(), (std::vector<uint32_t>{ 6 }));
    // So do a typed character and a paste.
    Compose(L"1\x4e2d", 1, 2, true, { { 1, 2, 1 } });
    Commands();
    Typed(L'2');
    EXPECT_EQ(Commands(), (std::vector<uint32_t>{ 6 }));
    SetClipboard(L"3");
    Hit(86, CTL_MOD_CTRL);
    EXPECT_EQ(Commands(), (std::vector<uint32_t>{ 6 }));
    // A click completes it and does not move the cursor.
    Pass();
    Pointer(box, EVENT_BUTTON_DOWN, 1, 0, 1);
    Pointer(box, EVENT_BUTTON_UP, 1, 0, 0);
    EXPECT_EQ(Commands(), (std::vector<uint32_t>{ 6 }));
    // The end of the composition brings the limit back.
    Compose(L"1234567", 7, 7, false);
    // Once composing is false the text is ordinary again, and seven digits are cut to three.
    EXPECT_EQ(Text(box), L"123");
}

TEST_F(EditIme, TargetClausesAreTheSelectionAndClausesElementsFrom5) {
    FrameId box = ImeBox();
    Compose(L"abcdef", 2, 5, true, { { 0, 2, 0 }, { 2, 5, 1 }, { 5, 6, 2 } });
    std::vector<Drawn> log = Paint();
    const float scroll = Find(log, 100)->rect.x0;
    // The text starts right of the box's edge, so every expected position below is offset by this
    // value.
    EXPECT_GT(scroll, 0); // the indicator's reserve
    const Drawn * selection = Find(log, CTL_EDIT_ELEMENT_SELECTION);
    ASSERT_NE(selection, nullptr);
    EXPECT_NEAR(selection->rect.x0, scroll + WidthOf(box, L"ab"), 0.01f);
    EXPECT_NEAR(selection->rect.x1, scroll + WidthOf(box, L"abcde"), 0.01f);
    // With a target clause selected, the caret is not requested at all.
    EXPECT_EQ(Find(log, CTL_EDIT_ELEMENT_CARET), nullptr);
    ASSERT_NE(Find(log, CTL_EDIT_ELEMENT_IME_INDICATOR), nullptr);
    std::vector<uint32_t> kinds;
    for (const Drawn & d : log)
        if (d.layer == 4)
            kinds.push_back(d.kind);
    // The clause attributes 0, 1 and 2 are asked for as kinds 5, 6 and 7.
    EXPECT_EQ(kinds, (std::vector<uint32_t>{ 5, 6, 7 }));
    // Narrower by one unit at each side.
    EXPECT_NEAR(Find(log, 6)->rect.x0, scroll + WidthOf(box, L"ab") + 1, 0.01f);
}

// Positions come from outside the box, so each has to be brought within the three characters
// before it is used to measure or edit.
TEST_F(EditIme, BadRecordsAreKeptWithinTheText) {
    FrameId box = ImeBox();
    // Cursor and anchor past the text, inverted, empty and far clauses, an
    // unknown attribute.
    Compose(L"abc", 40, 9, true, { { 2, 1, 0 }, { 1, 1, 2 }, { 0, 1, 9 }, { 2, 99, 4 } });
    EXPECT_EQ(Text(box), L"abc");
    std::vector<Drawn> log = Paint();
    const float end = Find(log, 100)->rect.x0 + WidthOf(box, L"abc");
    std::vector<uint32_t> kinds;
    for (const Drawn & d : log)
        if (d.layer == 4) {
            kinds.push_back(d.kind);
            EXPECT_LE(d.rect.x1, end);
        }
    // The inverted and the empty clause vanish. The unknown attribute 9 gives 11 rather than 5 +
    // 9, and the clause up to 99 is cut at the text's end with kind 5 + 4.
    EXPECT_EQ(kinds, (std::vector<uint32_t>{ 11, 9 }));
    // A selection record past the text.
    In([&] {
        FrameMsgImeSelection sel = { { 50, 60, 70 } };
        EventRaise(m_context, EVENT_IME_SELECTION, sizeof(sel), &sel, true, false);
    });
    Compose(L"abc", 1, 1, false);
    // The composition put the cursor at 1, so the x lands after the a; the far selection record
    // has left nothing behind.
    Typed(L'x');
    EXPECT_EQ(Text(box), L"axbc");
}

TEST_F(EditIme, AnUnchangedStatusRedrawsNothing) {
    FrameId box = ImeBox();
    // Draws the box first, so that anything marked invalid afterwards comes from the status event
    // alone.
    Pass();
    Status(1, 3);
    EXPECT_EQ(IFrameLookup(box)->content.m_invalid, 0u);
    Status(2, 3);
    EXPECT_NE(IFrameLookup(box)->content.m_invalid, 0u);
}

TEST_F(EditIme, ReadOnlyBoxesAndBoxesWithoutALanguageIgnoreCompositions) {
    FrameId box = Make(CTL_EDIT_STYLE_ENABLE_IME);
    In([&] { FrameSetFocus(box); });
    // Focused and with the style, but no status has named a language yet, so the composition is
    // dropped.
    Compose(L"ni", 2, 2, true);
    EXPECT_EQ(Text(box), L"");
    Status(1, 3);
    In([&] { FrameSendMessage(box, CTL_EDIT_MSG_SET_READ_ONLY, Word(1), nullptr); });
    Compose(L"ni", 2, 2, true);
    EXPECT_EQ(Text(box), L"");
}

} // namespace

namespace {

TEST_F(Edit, APasswordBoxWithTheFocusKeepsTypedKeysOutOfRecordings) {
    FrameId plain = Make();
    FrameId password = Make(CTL_EDIT_STYLE_PASSWORD);
    // Visits the password box twice and ends with no focus, so secret input is checked while it
    // switches on, off, on again and off without a successor.
    const struct {
        FrameId focus;
        bool secret;
    } steps[] = { { password, true }, { plain, false }, { password, true }, { 0, false } };
    for (const auto & step : steps) {
        In([&] { FrameSetFocus(step.focus); });
        In([&] { EXPECT_EQ(EventIsSecretInput(), step.secret) << step.focus; });
    }
    // Destroyed with the focus, the box leaves no secret input behind.
    In([&] { FrameSetFocus(password); });
    // Goes straight to destruction without moving the focus away first.
    In([&] { FrameDestroy(password); });
    In([&] { EXPECT_FALSE(EventIsSecretInput()); });
}

TEST_F(Edit, AClearedBoxZeroesItsTextAndAPasswordBoxWipesItsWholeBuffer) {
    for (uint32_t style : { CTL_EDIT_STYLE_PASSWORD, 0u }) {
        SCOPED_TRACE(style);
        FrameId frame = Make(style);
        In([&] {
            CEditBox box;
            // Borrows the frame of a real box, so the local box sees that frame's style. It is set
            // back to 0 before the local box ends, because the frame belongs to the box from Make.
            box.m_frame = frame;
            // Eight counts the terminator.
            box.m_text.ArrayAssign(L"hunter2", 8);
            box.SetText(L"");
            const wchar_t * data = box.m_text.Ptr();
            // Every box's text zeroes the characters it gives up.
            EXPECT_NE(std::wmemcmp(data + 1, L"unter2", 6), 0);
            box.m_text.ArrayAssign(L"hunter2", 8);
            box.WipeSecret();
            // Holds for both styles: the password box's characters must be gone, while the plain
            // box keeps them because WipeSecret leaves it alone.
            EXPECT_EQ(std::wmemcmp(data, L"hunter2", 7) != 0, style != 0);
            box.m_frame = 0;
        });
    }
}

// Payment data in a box of any style: typed, then wiped, the box is empty,
// raises nothing, and no character of it is left in its buffer.
TEST_F(Edit, AWipedBoxHoldsNoCharacterOfItsText) {
    for (uint32_t style : { 0u, CTL_EDIT_STYLE_NUMERIC, CTL_EDIT_STYLE_PASSWORD }) {
        SCOPED_TRACE(style);
        FrameId frame = Focused(style);
        Type(L"4111222233334444");
        Notes().clear();
        // The public call is checked on the live box first; the buffer itself is examined below on
        // a local one.
        In([&] {
            CtlEditWipe(frame);
            EXPECT_EQ(CtlEditGetTextLength(frame), 0u);
        });
        EXPECT_EQ(Text(frame), L"");
        EXPECT_TRUE(Notes().empty());
        In([&] {
            CEditBox box;
            box.m_frame = frame;
            box.m_text.ArrayAssign(L"4111222233334444", 17);
            // Taken before the wipe and read after it, so Wipe has to clear the buffer in place
            // and keep it allocated.
            const wchar_t * data = box.m_text.Ptr();
            box.Wipe();
            // Runs over the allocated size, not the text length, so spare room behind the text is
            // covered too.
            for (unsigned i = 0; i < box.m_text.m_alloc; ++i)
                EXPECT_EQ(data[i], 0) << i;
            box.m_frame = 0;
            FrameDestroy(frame);
        });
    }
}

// A card number's box: secret without hiding its digits. While it has the
// focus typed keys stay out of recordings; the text it replaces is zeroed;
// it is never copied; destroyed with the focus it leaves no secret input.
TEST_F(Edit, ASecretBoxIsKeptLikeAPasswordBox) {
    FrameId number = Focused(CTL_EDIT_STYLE_NUMERIC);
    // Set while the box already has the focus: secret input must start at once, not at the next
    // focus change.
    In([&] { CtlEditSetSecret(number, true); });
    In([&] { EXPECT_TRUE(EventIsSecretInput()); });
    Type(L"4111");
    EXPECT_EQ(Text(number), L"4111");
    FrameId plain = Make();
    In([&] { FrameSetFocus(plain); });
    In([&] { EXPECT_FALSE(EventIsSecretInput()); });
    In([&] {
        CEditBox box;
        box.m_frame = number;
        box.m_secret = true;
        box.m_text.ArrayAssign(L"4111222233334444", 17);
        // Selects all 16 digits, so a refused copy cannot be due to an empty selection.
        box.m_selectionIndex = 0;
        box.m_cursorIndex = 16;
        EXPECT_FALSE(box.Copy());
        const wchar_t * data = box.m_text.Ptr();
        box.SetText(L"");
        // Compared from index 1, since index 0 holds the terminator of the now empty text.
        EXPECT_NE(std::wmemcmp(data + 1, L"111222233334444", 15), 0);
        box.m_frame = 0;
    });
    In([&] { FrameSetFocus(number); });
    In([&] { EXPECT_TRUE(EventIsSecretInput()); });
    In([&] { FrameDestroy(number); });
    In([&] { EXPECT_FALSE(EventIsSecretInput()); });
}

} // namespace
