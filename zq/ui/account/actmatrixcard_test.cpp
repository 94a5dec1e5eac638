// The matrix card dialog: the card's cells, the keypad's slots and keys,
// the answer and the buttons.
#include "zq/ui/account/act.h"

#include "zq/ui/uitest.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "zq/ui/ui.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A notification kept past its call. The text is copied because the parameter points into the
// dialog.
struct Heard {
    uint32_t id;
    std::wstring text;
};
std::vector<Heard> s_heard;
// Plays the dialog's owner: it notes what the dialog reports and then lets the default handling
// run. A null parameter, as cancel sends, is noted as an empty text.
int32_t ParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const auto * n = static_cast<const FrameNotify *>(msg);
        // Lower ids are kept out of the record, since the tests compare its exact size. Anything
        // that passes must carry a wide string or null.
        if (n->notifyId >= 6)
            s_heard.push_back({ n->notifyId, n->param ? static_cast<const wchar_t *>(n->param) : L"" });
    }
    return FrameDefProc(hdr, msg, result);
}

struct CellCase {
    uint32_t position;
    int32_t code;
};
// The first and last positions, the centre, and the step from one row to the next: 8 ends the
// first row at code 19 and 9 starts the second at 21, because code 20 is a row label.
const CellCase s_cells[] = {
    { 0, 11 },
    { 8, 19 },
    { 9, 21 },
    { 40, 55 },
    { 80, 99 },
};

TEST(ActMatrix, ChallengePositionsNameCells) {
    for (const CellCase & c : s_cells) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(ActMatrixCellCode(c.position), c.code);
    }
}

struct SlotCase {
    unsigned slot;
    float x, y; // in steps of d, y down from the top
};
const SlotCase s_slots[] = {
    { 0, 0, 1 },
    { 2, 2, 1 },
    { 5, 2, 2 },
    { 7, 1, 3 },
    { 9, 0, 4 }, // the fourth row's lone key
};

// With d = 40 and a height of 300, slot 5 is the third key of the second row: x 80, y 300 - 80 =
// 220.
TEST(ActMatrix, KeypadSlots) {
    for (const SlotCase & c : s_slots) {
        SCOPED_TRACE(c.slot);
        const MathVec2 at = ActMatrixKeySlot(c.slot, 40, 300);
        EXPECT_FLOAT_EQ(at.x, 40 * c.x);
        EXPECT_FLOAT_EQ(at.y, 300 - 40 * c.y);
    }
}

// Makes the dialog under a parent that records its notifications, with helpers that press keypad
// keys and read the answer box.
class Matrix : public uitest::Interface {
protected:
    FrameId m_parent = 0;
    FrameId m_dialog = 0;
    // Two opposite corners and the centre of the inner cells, which are the codes 11, 55 and 99.
    const uint32_t m_cells[3] = { 0, 40, 80 };

    void SetUp () override {
        uitest::Interface::SetUp();
        // The record is global, so notifications of an earlier test would otherwise be counted in
        // this one.
        s_heard.clear();
        In([&] {
            m_parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 77, ParentProc, nullptr, nullptr);
            m_dialog = FrameCreate(m_parent, 0, 12, ActDlgMatrixCardProc, const_cast<uint32_t *>(m_cells), nullptr);
        });
    }
    void TearDown () override {
        In([&] { FrameDestroy(m_parent); });
        uitest::Interface::TearDown();
    }
    FrameId Child (int32_t id) const { return FrameGetChild(m_dialog, id); }
    // Sends the click in the key's name, so it passes through the keypad's and then the dialog's
    // OnChildNotify. It finds the key by its id and therefore works whatever the layout.
    void Key (int32_t key) const { FrameNotifyParent(FrameGetChild(Child(ACT_MATRIX_CHILD_KEYPAD), key), CTL_BTN_NOTIFY_CLICK, 0, nullptr); }
    std::wstring Answer () const {
        wchar_t text[ACT_MATRIX_EDIT_CHARS + 1];
        CtlEditGetText(Child(ACT_MATRIX_CHILD_ANSWER), ACT_MATRIX_EDIT_CHARS + 1, text);
        return text;
    }
};

TEST_F(Matrix, TheCardLabelsItsRowsAndColumnsAndMarksTheChallenge) {
    struct Expect {
        int32_t code;
        uint32_t type;
        wchar_t ch;
    };
    // Codes 10 and 11 both show '1', one as a row label and one as the first challenge mark, so
    // the type has to be compared as well as the character. Code 0 is the corner and 22 an inner
    // cell outside the challenge.
    const Expect expected[] = {
        { 1, ACT_MATRIX_CELL_LABEL, L'A' },
        { 9, ACT_MATRIX_CELL_LABEL, L'I' },
        { 10, ACT_MATRIX_CELL_LABEL, L'1' },
        { 90, ACT_MATRIX_CELL_LABEL, L'9' },
        { 11, ACT_MATRIX_CELL_CHALLENGE, L'1' },
        { 55, ACT_MATRIX_CELL_CHALLENGE, L'2' },
        { 99, ACT_MATRIX_CELL_CHALLENGE, L'3' },
        { 0, ACT_MATRIX_CELL_PLAIN, 0 },
        { 22, ACT_MATRIX_CELL_PLAIN, 0 },
    };
    In([&] {
        for (const Expect & e : expected) {
            SCOPED_TRACE(e.code);
            wchar_t ch = 0;
            EXPECT_EQ(ActMatrixCellType(m_dialog, e.code, &ch), e.type);
            EXPECT_EQ(ch, e.ch);
        }
    });
}

TEST_F(Matrix, KeypadDigitsFillTheAnswerUpToItsCap) {
    In([&] {
        EXPECT_FALSE(FrameIsEnabled(Child(ACT_MATRIX_CHILD_OK)));
        Key(4);
        Key(9);
        Key(0);
        EXPECT_EQ(Answer(), L"490");
        EXPECT_TRUE(FrameIsEnabled(Child(ACT_MATRIX_CHILD_OK)));
        Key(ACT_MATRIX_KEY_CLEAR);
        EXPECT_EQ(Answer(), L"");
        EXPECT_FALSE(FrameIsEnabled(Child(ACT_MATRIX_CHILD_OK)));
        // Five presses more than fit: the surplus must be dropped without changing what is already
        // there.
        for (unsigned i = 0; i < ACT_MATRIX_ANSWER_CHARS + 5; ++i)
            Key(7);
        EXPECT_EQ(Answer(), std::wstring(ACT_MATRIX_ANSWER_CHARS, L'7'));
        FrameNotifyParent(Child(ACT_MATRIX_CHILD_OK), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        ASSERT_EQ(s_heard.size(), 1u);
        EXPECT_EQ(s_heard[0].id, ACT_MATRIX_NOTIFY_ANSWER);
        EXPECT_EQ(s_heard[0].text, std::wstring(ACT_MATRIX_ANSWER_CHARS, L'7'));
        // Answering empties the box and disables OK, which is why the Enter that follows must add
        // nothing to the record.
        EXPECT_EQ(Answer(), L"");
        EXPECT_FALSE(FrameIsEnabled(Child(ACT_MATRIX_CHILD_OK)));
        // Enter in the box answers as OK does, once there is an answer.
        FrameNotifyParent(Child(ACT_MATRIX_CHILD_ANSWER), CTL_EDIT_NOTIFY_ENTER, 0, nullptr);
        EXPECT_EQ(s_heard.size(), 1u);
        CtlEditSetText(Child(ACT_MATRIX_CHILD_ANSWER), L"119171");
        // The change is reported by hand so that the dialog enables OK before Enter arrives. Enter
        // is ignored while OK is disabled.
        FrameNotifyParent(Child(ACT_MATRIX_CHILD_ANSWER), CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
        FrameNotifyParent(Child(ACT_MATRIX_CHILD_ANSWER), CTL_EDIT_NOTIFY_ENTER, 0, nullptr);
        ASSERT_EQ(s_heard.size(), 2u);
        EXPECT_EQ(s_heard[1].text, L"119171");
        FrameNotifyParent(Child(ACT_MATRIX_CHILD_CANCEL), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        ASSERT_EQ(s_heard.size(), 3u);
        EXPECT_EQ(s_heard[2].id, ACT_MATRIX_NOTIFY_CANCEL);
    });
}

// Each layout puts the ten keys on the ten slots in a new order; the keys
// keep their digits.
TEST_F(Matrix, TheKeysMoveOnEveryLayout) {
    // One entry for each different arrangement. The digits are visited in order, so two vectors
    // are equal just when each key stands in the same place.
    std::set<std::vector<std::pair<float, float>>> layouts;
    In([&] {
        const FrameId keypad = Child(ACT_MATRIX_CHILD_KEYPAD);
        for (unsigned round = 0; round < 6; ++round) {
            // The width grows by 1 each round, from 420 to 425, so that each pass has a changed
            // dialog to lay out.
            FrameSetRect(m_dialog, { 0, 0 }, { 420.0f + round, 380 });
            IFrameLayoutPass();
            std::vector<std::pair<float, float>> at;
            std::set<std::pair<float, float>> slots;
            for (int32_t digit = 0; digit < 10; ++digit) {
                MathVec2 pos, size, parent;
                uint32_t align = 0;
                FrameGetRects(FrameGetChild(keypad, digit), &pos, &size, &parent, &align);
                at.push_back({ pos.x, pos.y });
                slots.insert({ pos.x, pos.y });
            }
            EXPECT_EQ(slots.size(), 10u) << "two keys on one slot";
            layouts.insert(at);
        }
    });
    // A random order may repeat, so the test asks for two different arrangements among the six
    // rounds, not for six.
    EXPECT_GT(layouts.size(), 1u);
}

} // namespace
