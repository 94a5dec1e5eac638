// The matrix card dialog: the card with the challenge's three cells
// numbered, the answer box, the digit keypad whose keys move on every
// layout, and the OK and cancel buttons.
#include "zq/ui/account/act.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "base/rtl/rand.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"

namespace {

constexpr uint32_t TIMER_FOCUS = 0;
constexpr uint32_t TEXT_TITLE = 58760;
constexpr uint32_t TEXT_PROMPT = 58761;
constexpr uint32_t TEXT_OK = 31;
constexpr uint32_t TEXT_CANCEL = 24;
constexpr uint32_t TEXT_CLEAR = 61655;
constexpr uint32_t TEXT_LITERAL = 8;
constexpr uint32_t ART_CELL = 282827;
constexpr FrameDims ART_CELL_DIMS = { 32, 32 };
constexpr uint32_t ART_BLEND = 7;
constexpr uint32_t COLOR_LABEL = 0x7F0000FF;
constexpr uint32_t COLOR_CHALLENGE = 0x7F00FF00;
constexpr float KEY_SIZE = 32;
constexpr float GRID_SIZE = 256;
constexpr float SIDE_WIDTH = 120;

// The one character as a coded text, the form that the text frames and the key buttons take their
// captions in. The terminator is written by hand because the character comes alone.
const wchar_t * Literal (wchar_t ch) {
    const wchar_t text[2] = { ch, 0 };
    return TextEncodeFormat(TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, text, 0);
}

// One square of the card. The type picks the background and the character is what stands on it.
// Both change through Set, which the grid reaches by message, so a square that gets no message
// stays plain and empty.
class CCell : public UiCtlInstance {
public:
    uint32_t m_type = ACT_MATRIX_CELL_PLAIN;
    wchar_t m_char = 0;

    // Takes the three cell messages and returns true with *answer set. For any other message it
    // returns false and leaves *answer as it was, so the caller can tell that the message is still
    // open.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t * answer) {
        auto * cell = static_cast<CCell *>(Ptr(hdr));
        if (hdr.msgId == ACT_MATRIX_CELL_MSG_QUERY) {
            // In a query msg and result are both places to write to, the character and the type,
            // and either may be null when the caller wants just the other.
            if (msg)
                *static_cast<wchar_t *>(msg) = cell->m_char;
            if (result)
                *static_cast<uint32_t *>(result) = cell->m_type;
            *answer = 0;
            return true;
        }
        if (hdr.msgId != ACT_MATRIX_CELL_MSG_LABEL && hdr.msgId != ACT_MATRIX_CELL_MSG_MARK)
            return false;
        // Here msg is no pointer but the character itself, widened by CGrid::OnCreate through
        // uintptr_t. It must be cast back the same way and not be dereferenced.
        cell->Set(hdr.msgId == ACT_MATRIX_CELL_MSG_LABEL ? ACT_MATRIX_CELL_LABEL : ACT_MATRIX_CELL_CHALLENGE, (wchar_t)(uintptr_t)msg);
        *answer = 0;
        return true;
    }
    // Child 0 is the text. It is made on the first call and reused afterwards, so a cell that is
    // set twice shows the later character and does not collect a second text frame. The
    // invalidation at the end is needed because the background depends on m_type.
    void Set (uint32_t type, wchar_t ch) {
        ASSERT(type < ACT_MATRIX_CELL_TYPES);
        m_type = type;
        m_char = ch;
        FrameId text = FrameGetChild(m_frameId, 0);
        if (!text)
            text = FrameCreate(m_frameId, 0x24080, 0, CtlTextProc, nullptr, nullptr);
        CtlTextSetCodedText(text, Literal(ch));
        FrameInvalidate(m_frameId);
    }
    void OnPaintLayers (const FrameMsgUpdateContent & update) override {
        if (!(update.invalidLayers & 1))
            return;
        // A plain cell gets the cell art alone. Labels and challenge cells get a solid colour
        // besides, added before the art.
        if (m_type != ACT_MATRIX_CELL_PLAIN)
            UiAddSolidContent(m_frameId, update.rect, m_type == ACT_MATRIX_CELL_LABEL ? COLOR_LABEL : COLOR_CHALLENGE, 0);
        FrameAddArtGridContentThirds(m_frameId, update.rect, UiArtPath(ART_CELL).chars, ART_CELL_DIMS, ART_BLEND, 0, 0, nullptr);
    }
    // A cell that was never set has no text child, hence the test before placing it.
    void OnLayout (const FrameMsgLayout & l) override {
        if (const FrameId text = FrameGetChild(m_frameId, 0))
            FrameSetRect(text, { 0, 0 }, { l.width, l.height });
    }
};

// The card: 100 cells, codes row x 10 + column, the first row at the top.
class CGrid : public UiCtlInstance {
public:
    // param points to the three challenge positions, each below GC_MATRIX_CELLS. The cells are
    // made first, because the labels and marks are messages to children that must already exist.
    void OnCreate (void * param) override {
        const uint32_t * cells = static_cast<const uint32_t *>(param);
        for (int32_t code = 0; code < (int32_t)(ACT_MATRIX_ROWS * ACT_MATRIX_COLUMNS); ++code)
            FrameCreate(m_frameId, 256, code, UiCtlInstanceProc<CCell>, nullptr, nullptr);
        // One loop labels both edges, which relies on the card having as many rows as columns. For
        // i = 1 it puts '1' on code 10, the second row's first cell, and 'A' on code 1, the top
        // row's second cell. Starting at 1 leaves the corner, code 0, plain.
        for (unsigned i = 1; i < ACT_MATRIX_ROWS; ++i) {
            FrameSendMessage(FrameGetChild(m_frameId, (int32_t)(i * ACT_MATRIX_COLUMNS)), ACT_MATRIX_CELL_MSG_LABEL, reinterpret_cast<void *>((uintptr_t)(L'0' + i)), nullptr);
            FrameSendMessage(FrameGetChild(m_frameId, (int32_t)i), ACT_MATRIX_CELL_MSG_LABEL, reinterpret_cast<void *>((uintptr_t)(L'A' + i - 1)), nullptr);
        }
        // The marks number the cells in the order of the challenge: '1' for cells[0], '2' for
        // cells[1], '3' for cells[2]. If a position came twice, the later number would replace the
        // earlier one, since Set keeps one character.
        for (unsigned k = 0; k < 3; ++k) {
            ASSERT(cells[k] < GC_MATRIX_CELLS);
            FrameSendMessage(FrameGetChild(m_frameId, ActMatrixCellCode(cells[k])), ACT_MATRIX_CELL_MSG_MARK, reinterpret_cast<void *>((uintptr_t)(L'1' + k)), nullptr);
        }
    }
    // y counts up, so row 0 gets the largest y. In a grid 256 high a row is 25.6, the first row
    // starts at 230.4 and the last one at 0.
    void OnLayout (const FrameMsgLayout & l) override {
        const float w = l.width / ACT_MATRIX_COLUMNS;
        const float h = l.height / ACT_MATRIX_ROWS;
        for (unsigned row = 0; row < ACT_MATRIX_ROWS; ++row) {
            for (unsigned column = 0; column < ACT_MATRIX_COLUMNS; ++column)
                FrameSetRect(FrameGetChild(m_frameId, (int32_t)(row * ACT_MATRIX_COLUMNS + column)), { column * w, l.height - (row + 1) * h }, { w, h });
        }
    }
};

// The digit keys and the clear key. A key's child id is its digit, and a layout moves the frame
// but not the id, so a click tells the digit wherever the key stands. The keypad holds no text: it
// passes digits on and the dialog edits the answer box.
class CKeypad : public UiCtlInstance {
public:
    void OnCreate (void *) override {
        for (unsigned digit = 0; digit < 10; ++digit)
            FrameCreate(m_frameId, 0x20000, (int32_t)digit, UiCtlBtnProc, const_cast<wchar_t *>(Literal((wchar_t)(L'0' + digit))), nullptr);
        FrameCreate(m_frameId, 0x20000, ACT_MATRIX_KEY_CLEAR, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_CLEAR)), nullptr);
    }
    void OnLayout (const FrameMsgLayout & l) override {
        // order[digit] is the slot that the digit's key goes to. It starts as 0 to 9 and is
        // changed by swaps alone, so it stays a permutation and no two keys can land on one slot.
        unsigned order[10];
        for (unsigned i = 0; i < 10; ++i)
            order[i] = i;
        for (unsigned i = 0; i < 10; ++i) {
            const unsigned j = RandomRange(0, 9);
            const unsigned t = order[i];
            order[i] = order[j];
            order[j] = t;
        }
        // The step from one key to the next: the key and a gap of half a text line. With a text
        // height of 16 it is 8 + 32 = 40.
        const float d = FrameGetTextHeight(m_frameId) / 2 + KEY_SIZE;
        for (unsigned i = 0; i < 10; ++i) {
            const MathVec2 slot = ActMatrixKeySlot(order[i], d, l.height);
            FrameSetRect(FrameGetChild(m_frameId, (int32_t)i), slot, { KEY_SIZE, KEY_SIZE });
        }
        // The clear key stands beside slot 9, the fourth row's one digit, and spans the two
        // columns left free there. With d = 40 it runs from x 40 to 40 + 72 = 112, which is the
        // right edge of the third column, 80 + 32.
        FrameSetRect(FrameGetChild(m_frameId, ACT_MATRIX_KEY_CLEAR), { d, l.height - 4 * d }, { KEY_SIZE + d, KEY_SIZE });
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        // The width is three keys of 32 and two gaps of half a line: 112 for a text height of 16.
        const float line = FrameGetTextHeight(m_frameId);
        *m.size = { line + 96, 1.5f * line + 128 };
    }
    // Digits are told from the clear key by the range of the child id, so ACT_MATRIX_KEY_CLEAR
    // must lie outside 0 to 9.
    void OnChildNotify (const FrameNotify & n) override {
        if (n.notifyId != CTL_BTN_NOTIFY_CLICK)
            return;
        if (n.childId >= 0 && n.childId < 10)
            FrameNotifyParent(m_frameId, ACT_MATRIX_KEYPAD_NOTIFY_DIGIT, (uint32_t)n.childId, nullptr);
        else if (n.childId == ACT_MATRIX_KEY_CLEAR)
            FrameNotifyParent(m_frameId, ACT_MATRIX_KEYPAD_NOTIFY_CLEAR, 0, nullptr);
    }
};

// The dialog itself. While the player is answering, the text lives in the answer box, where typing
// and keypad both change it. Answer copies it out, empties the box and tells the parent.
class CMatrixCard : public UiCtlInstance {
public:
    // What the notification's parameter points to. Being a member and not a local of Answer, it
    // stays valid after the call, until the next answer overwrites it or the dialog is destroyed.
    wchar_t m_answer[ACT_MATRIX_ANSWER_CHARS + 1] = {};
    // The answer box takes the focus once the card is first laid out: the
    // card is placed after it is made, and the focus does not stay in a
    // frame without a place on the screen.
    bool m_focusPending = true;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    // Reads the box afresh instead of keeping a count, so typed characters and keypad digits are
    // counted alike.
    unsigned AnswerLength () const {
        wchar_t text[ACT_MATRIX_EDIT_CHARS + 1];
        CtlEditGetText(Child(ACT_MATRIX_CHILD_ANSWER), ACT_MATRIX_EDIT_CHARS + 1, text);
        return StrLen(text);
    }
    // OK is enabled exactly when the box holds text. The places here that set the box's text call
    // this themselves right after, and do not wait for the box to report a change.
    void UpdateOk () { FrameEnable(Child(ACT_MATRIX_CHILD_OK), AnswerLength() != 0); }

    // param must point to the three challenge positions. The dialog does not store them but hands
    // the pointer to the grid, which reads them while it is being made.
    void OnCreate (void * param) override {
        ASSERT(param);
        FrameCreate(m_frameId, 768, ACT_MATRIX_CHILD_GRID, UiCtlInstanceProc<CGrid>, param, nullptr);
        const FrameId title = FrameCreate(m_frameId, 256, ACT_MATRIX_CHILD_TITLE, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_TITLE)), nullptr);
        FrameSetTextStyle(title, 7);
        const FrameId ok = FrameCreate(m_frameId, 0x20100, ACT_MATRIX_CHILD_OK, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_OK)), nullptr);
        FrameEnable(ok, 0);
        FrameCreate(m_frameId, 0x20100, ACT_MATRIX_CHILD_CANCEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_CANCEL)), nullptr);
        FrameCreate(m_frameId, 256, ACT_MATRIX_CHILD_PROMPT, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_PROMPT)), nullptr);
        const FrameId answer = FrameCreate(m_frameId, 0x1000100, ACT_MATRIX_CHILD_ANSWER, UiCtlEditProc, nullptr, nullptr);
        // The buffers that read the box are ACT_MATRIX_EDIT_CHARS + 1 long, so this limit and
        // their size must change together.
        FrameSendMessage(answer, CTL_EDIT_MSG_SET_MAX_CHARS, reinterpret_cast<void *>((uintptr_t)ACT_MATRIX_EDIT_CHARS), nullptr);
        FrameCreate(m_frameId, 768, ACT_MATRIX_CHILD_KEYPAD, UiCtlInstanceProc<CKeypad>, nullptr, nullptr);
        TakeFocus();
    }
    // Tries to put the focus in the answer box. A focus held by a frame outside the dialog is
    // respected and ends the attempts; one inside the dialog is moved. m_focusPending stays set
    // after FrameSetFocus, because OnTimer checks whether the focus really stayed.
    void TakeFocus () {
        const FrameId answer = Child(ACT_MATRIX_CHILD_ANSWER);
        if (!m_focusPending || !answer)
            return;
        // Nothing else has taken the focus meanwhile.
        const FrameId focus = FrameGetFocus();
        if (focus && focus != answer && !FrameIsAncestor(m_frameId, focus)) {
            m_focusPending = false;
            return;
        }
        FrameSetFocus(answer);
    }
    // Runs after a layout that found the focus pending. If the box still lacks the focus after the
    // try, the flag stays set and the next layout sets the timer again.
    void OnTimer (const FrameMsgTimer & t) override {
        if (t.code != TIMER_FOCUS)
            return;
        FrameKillTimer(m_frameId, TIMER_FOCUS);
        TakeFocus();
        if (FrameGetFocus() == Child(ACT_MATRIX_CHILD_ANSWER))
            m_focusPending = false;
    }
    // The notification comes last. By then the box is empty and OK is disabled, so the parent
    // meets a dialog ready for another answer, and nothing here uses the members after the parent
    // has acted.
    void Answer () {
        wchar_t text[ACT_MATRIX_EDIT_CHARS + 1];
        CtlEditGetText(Child(ACT_MATRIX_CHILD_ANSWER), ACT_MATRIX_EDIT_CHARS + 1, text);
        // The copy is bounded by the size of m_answer, not by what the box may hold.
        StrCopy(m_answer, text, ACT_MATRIX_ANSWER_CHARS + 1);
        MemZero(text, sizeof(text));
        CtlEditSetText(Child(ACT_MATRIX_CHILD_ANSWER), L"");
        UpdateOk();
        FrameNotifyParent(m_frameId, ACT_MATRIX_NOTIFY_ANSWER, 0, m_answer);
    }
    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case ACT_MATRIX_CHILD_KEYPAD: {
                wchar_t text[ACT_MATRIX_EDIT_CHARS + 1];
                CtlEditGetText(Child(ACT_MATRIX_CHILD_ANSWER), ACT_MATRIX_EDIT_CHARS + 1, text);
                if (n.notifyId == ACT_MATRIX_KEYPAD_NOTIFY_DIGIT && n.value < 10) {
                    const unsigned length = StrLen(text);
                    // A digit goes to the end of the text, wherever the caret is: "49" and the
                    // value 0 give "490". At the cap it is dropped. The terminator can land on
                    // index ACT_MATRIX_ANSWER_CHARS, so ACT_MATRIX_EDIT_CHARS must not be smaller
                    // than that.
                    if (length < ACT_MATRIX_ANSWER_CHARS) {
                        text[length] = (wchar_t)(L'0' + n.value);
                        text[length + 1] = 0;
                        CtlEditSetText(Child(ACT_MATRIX_CHILD_ANSWER), text);
                    }
                } else if (n.notifyId == ACT_MATRIX_KEYPAD_NOTIFY_CLEAR)
                    CtlEditSetText(Child(ACT_MATRIX_CHILD_ANSWER), L"");
                UpdateOk();
                break;
            }
            // The state of the OK button stands for "there is an answer", so Enter in an empty box
            // does nothing.
            case ACT_MATRIX_CHILD_ANSWER:
                if (n.notifyId == CTL_EDIT_NOTIFY_CHANGED)
                    UpdateOk();
                // Enter in the box answers as OK does.
                else if (n.notifyId == CTL_EDIT_NOTIFY_ENTER && FrameIsEnabled(Child(ACT_MATRIX_CHILD_OK)))
                    Answer();
                break;
            case ACT_MATRIX_CHILD_OK:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Answer();
                break;
            case ACT_MATRIX_CHILD_CANCEL:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, ACT_MATRIX_NOTIFY_CANCEL, 0, nullptr);
                break;
            default:
                break;
        }
    }
    void OnDestroy () override { StrCopy(m_answer, L"", ACT_MATRIX_ANSWER_CHARS + 1); }
    // Laying the keypad out again gives the keys a new order each time the dialog is shown.
    void OnShow (bool shown) override {
        if (shown)
            FrameInvalidateLayout(Child(ACT_MATRIX_CHILD_KEYPAD));
    }
    // Places everything downwards from the top with margins of half a text line. For a height of
    // 380 and a text height of 16, the title takes y 356 to 372, the grid 92 to 348, the prompt 48
    // to 64 and the answer box 8 to 40. The buttons and the keypad share a column at x 8 + 256 + 8
    // = 272.
    void OnLayout (const FrameMsgLayout & l) override {
        const float m = FrameGetTextHeight(m_frameId) / 2;
        const float line = 2 * m;
        float top = l.height - m;
        FrameSetRect(Child(ACT_MATRIX_CHILD_TITLE), { m, top - line }, { l.width - 2 * m, line });
        top -= line + m;
        FrameSetRect(Child(ACT_MATRIX_CHILD_GRID), { m, top - GRID_SIZE }, { GRID_SIZE, GRID_SIZE });
        const float x = m + GRID_SIZE + m;
        FrameSetRect(Child(ACT_MATRIX_CHILD_OK), { x, top - KEY_SIZE }, { SIDE_WIDTH, KEY_SIZE });
        FrameSetRect(Child(ACT_MATRIX_CHILD_CANCEL), { x, top - 2 * KEY_SIZE - m }, { SIDE_WIDTH, KEY_SIZE });
        MathVec2 keypad;
        // The keypad hangs from a fixed top, so its measured height is needed to find its lower
        // edge.
        FrameMeasure(&keypad, Child(ACT_MATRIX_CHILD_KEYPAD), { SIDE_WIDTH, l.height });
        const float keypadTop = top - 2 * KEY_SIZE - 2 * m;
        FrameSetRect(Child(ACT_MATRIX_CHILD_KEYPAD), { x, keypadTop - keypad.y }, { SIDE_WIDTH, keypad.y });
        // The keys move whenever the dialog is laid out, not only when the
        // keypad's own size changes.
        FrameInvalidateLayout(Child(ACT_MATRIX_CHILD_KEYPAD));
        FrameSetRect(Child(ACT_MATRIX_CHILD_PROMPT), { m, m + KEY_SIZE + m }, { GRID_SIZE, line });
        FrameSetRect(Child(ACT_MATRIX_CHILD_ANSWER), { m, m }, { GRID_SIZE, KEY_SIZE });
        // The focus is left to the timer, so that it is taken after this layout and not in the
        // middle of it.
        if (m_focusPending)
            FrameSetTimer(m_frameId, TIMER_FOCUS, 0);
    }
};

} // namespace

// Positions count the 9 x 9 inner cells row by row, while codes count the whole card with its
// label row and column, hence the + 1 on both. Position 40 is row 4, column 4, and gives 5 x 10 +
// 5 = 55.
int32_t ActMatrixCellCode (uint32_t position) {
    ASSERT(position < GC_MATRIX_CELLS);
    return (int32_t)((position / 9 + 1) * ACT_MATRIX_COLUMNS + position % 9 + 1);
}

// The lower left corner of a slot, not of a digit: CKeypad::OnLayout decides which digit goes
// there. Slots fill rows of three from the top. With d = 40 and a height of 300, slot 7 is column
// 1 of row 3, at x 40 and y 300 - 120 = 180.
MathVec2 ActMatrixKeySlot (unsigned slot, float d, float height) {
    ASSERT(slot < 10);
    const unsigned column = slot % 3;
    const unsigned row = slot / 3 + 1;
    return { d * column, height - d * row };
}

// Asks the cell by message. The type starts as plain, which is what comes back if nothing fills it
// in. ch may be null.
uint32_t ActMatrixCellType (FrameId dialog, int32_t code, wchar_t * ch) {
    const FrameId cell = FrameGetChild(FrameGetChild(dialog, ACT_MATRIX_CHILD_GRID), code);
    uint32_t type = ACT_MATRIX_CELL_PLAIN;
    FrameSendMessage(cell, ACT_MATRIX_CELL_MSG_QUERY, ch, &type);
    return type;
}

// The creation parameter must point to three uint32_t positions, each below GC_MATRIX_CELLS.
int32_t ActDlgMatrixCardProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CMatrixCard>(hdr, msg, result);
}
