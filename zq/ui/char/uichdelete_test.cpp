// The delete dialog: the typed name, normalised, confirms.
#include "zq/ui/char/uichselect.h"

#include "zq/ui/uitest.h"

#include "base/os/win32/osinput.h"
#include "engine/controls/ctl.h"
#include "engine/event/event.h"
#include "engine/frame/frlocal.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/ui.h"

#include <string>
#include <vector>

namespace {

// One notice as the parent got it. The name is copied into a string because the notice carries
// only a pointer, and the dialog that sent it is gone by the time the test looks.
struct Said {
    uint32_t id;
    std::wstring name;
};
// Shared by the tests in this program. A test that reads it clears it first, so the counts it
// expects start from zero.
std::vector<Said> s_said;
// Stands in for the screen that opens the dialogs: it notes what they report, then hands the
// message on to FrameDefProc whether noted or not.
int32_t DeleteParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const auto * n = static_cast<const FrameNotify *>(msg);
        // Notices with lower ids pass unrecorded, so an empty s_said speaks only of ids from 6 up.
        // A null param is stored as an empty name.
        if (n->notifyId >= 6)
            s_said.push_back({ n->notifyId, n->param ? static_cast<const wchar_t *>(n->param) : L"" });
    }
    return FrameDefProc(hdr, msg, result);
}

class CharDelete : public uitest::Interface {};

// The rows run in order on one dialog, so each starts from the button state the row before it
// left.
struct TypedCase {
    const wchar_t * typed;
    bool enables;
};
// Checked against "Aria Windmere". A run of spaces counts as one, but a missing space still makes
// a different name, so "AriaWindmere" fails. The third row must also turn the button off again
// after two rows that enabled it.
const TypedCase s_typed[] = {
    { L"Aria Windmere", true },
    { L"  aria   WINDMERE ", true }, // spacing and case do not count
    { L"Aria Windmer", false },
    { L"AriaWindmere", false },
    { L"", false },
};

TEST_F(CharDelete, TheNormalisedNameConfirms) {
    In([] {
        s_said.clear();
        const FrameId parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, DeleteParentProc, nullptr, nullptr);
        // A writable array rather than a literal, because the test changes it once the dialog
        // exists.
        wchar_t name[] = L"Aria Windmere";
        const FrameId dialog = FrameCreate(parent, 0x30, 15, UiChDeleteProc, name, nullptr);
        name[0] = L'X'; // the dialog keeps a copy
        const FrameId edit = FrameGetChild(dialog, UICH_DELETE_CHILD_EDIT);
        const FrameId button = FrameGetChild(dialog, UICH_DELETE_CHILD_DELETE);
        // Checked before anything is typed: the dialog must open with its delete button disabled.
        EXPECT_FALSE(FrameIsEnabled(button));
        for (const TypedCase & c : s_typed) {
            SCOPED_TRACE(testing::Message() << c.typed);
            CtlEditSetText(edit, c.typed);
            // The change is announced by hand, from the edit to its parent, the dialog, which is
            // expected to set the button from the new text before the call returns.
            FrameNotifyParent(edit, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
            EXPECT_EQ(FrameIsEnabled(button), c.enables);
        }
        // The table held two matching names, yet typing alone must tell the parent nothing; only
        // the click does.
        EXPECT_TRUE(s_said.empty());
        // The table's last row left the box empty and the button disabled, so a matching name goes
        // in again before the click.
        CtlEditSetText(edit, L"aria windmere");
        FrameNotifyParent(edit, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
        FrameNotifyParent(button, CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        ASSERT_EQ(s_said.size(), 1u);
        EXPECT_EQ(s_said[0].id, UICH_DELETE_NOTIFY_CONFIRMED);
        // The name reported is the one the dialog was opened with, capitals included, not the
        // lower-case text in the box. It also shows that the X written into the array did not
        // reach the dialog.
        EXPECT_EQ(s_said[0].name, L"Aria Windmere");
        EXPECT_FALSE(FrameIsValid(dialog));
        // The first dialog is gone, so child id 15 is free again. The cast only fits the literal
        // to the untyped creation parameter.
        const FrameId second = FrameCreate(parent, 0x30, 15, UiChDeleteProc, const_cast<wchar_t *>(L"Bran"), nullptr);
        FrameNotifyParent(FrameGetChild(second, UICH_DELETE_CHILD_CANCEL), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        // The confirmation is still entry 0, so exactly one more entry is due, at index 1.
        ASSERT_EQ(s_said.size(), 2u);
        EXPECT_EQ(s_said[1].id, UICH_DELETE_NOTIFY_CANCELLED);
        EXPECT_FALSE(FrameIsValid(second));
        FrameDestroy(parent);
    });
}

// As the selection opens it: typed keys reach the name box and Enter,
// once the name is typed, confirms.
TEST_F(CharDelete, TypedKeysFillTheBoxAndEnterConfirms) {
    FrameId dialog = 0;
    In([&] {
        s_said.clear();
        const FrameId parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, DeleteParentProc, nullptr, nullptr);
        // Nothing here sets the focus before the keys are sent, so the opening call itself must
        // put it in the name box.
        dialog = UiChOpenDeleteDialog(parent, 15, L"Aria Windmere");
        // Sends one key press in the order down, character, up. A ch of 0 leaves out the character
        // event, as for Enter.
        const auto key = [&] (uint32_t code, wchar_t ch) {
            const EventKey down = { code, 0, 0 }, typed = { (uint32_t)ch, 0, 0 }, up = { code, 0, 0 };
            EventRaise(m_context, EVENT_KEY_DOWN, sizeof(down), &down, true, false);
            if (ch)
                EventRaise(m_context, EVENT_CHAR, sizeof(typed), &typed, true, false);
            EventRaise(m_context, EVENT_KEY_UP, sizeof(up), &up, true, false);
        };
        // Every letter goes out with the same key code, 50, so only the character event tells them
        // apart.
        for (wchar_t ch : std::wstring(L"aria windmere"))
            key(50, ch);
        const FrameId edit = FrameGetChild(dialog, UICH_DELETE_CHILD_EDIT);
        EXPECT_EQ(FrameGetFocus(), edit);
        // 4 letters, a space and 8 letters make 13: each character arrived once and the key codes
        // added none.
        EXPECT_EQ(CtlEditGetTextLength(edit), 13u);
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(dialog, UICH_DELETE_CHILD_DELETE)));
        EXPECT_TRUE(s_said.empty());
        key(KEY_ENTER, 0);
        ASSERT_EQ(s_said.size(), 1u);
        EXPECT_EQ(s_said[0].id, UICH_DELETE_NOTIFY_CONFIRMED);
        EXPECT_EQ(s_said[0].name, L"Aria Windmere");
        // The focus given to the dialog again goes to its box.
        const FrameId again = UiChOpenDeleteDialog(parent, 15, L"Bran");
        // The focus is dropped first, so that giving it to the dialog is a real change and not a
        // repeat.
        FrameSetFocus(0);
        FrameSetFocus(again);
        EXPECT_EQ(FrameGetFocus(), FrameGetChild(again, UICH_DELETE_CHILD_EDIT));
        FrameDestroy(parent);
    });
}

} // namespace

namespace {

class CharRename : public uitest::Interface {};

struct RenameCase {
    const wchar_t * typed;
    bool enables;
};
// The dialog is opened for "Old Name", and the same spacing and case rules apply, so "old name" is
// no new name. The last entry has 10 + 1 + 11 = 22 characters.
const RenameCase s_renames[] = {
    { L"New Name", true },
    { L"  new   NAME ", true },
    { L"Old Name", false }, // the name it has
    { L"old name", false },
    { L"X", false },
    { L"Abcdefghij Klmnopqrstu", false }, // past 19 characters
};

// Runs in two blocks with an idle pass between them: the first accepts a name and sees the dialog
// wait, the second sees the answer.
TEST_F(CharRename, AcceptWantsANewNameOfTheRules) {
    // Declared outside the blocks because the second one goes on with the frames the first one
    // made.
    FrameId parent = 0, dialog = 0;
    In([&] {
        s_said.clear();
        parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, DeleteParentProc, nullptr, nullptr);
        dialog = FrameCreate(parent, 0x30, 16, UiChRenameProc, const_cast<wchar_t *>(L"Old Name"), nullptr);
        // The edit lies two levels down, inside the name control. Its change notice therefore goes
        // to that control first, and the accept button depends on the control passing the news on.
        const FrameId edit = FrameGetChild(FrameGetChild(dialog, UICH_RENAME_CHILD_NAME), UI_NAME_CHILD_EDIT);
        const FrameId accept = FrameGetChild(dialog, UICH_RENAME_CHILD_ACCEPT);
        EXPECT_FALSE(FrameIsEnabled(accept));
        for (const RenameCase & c : s_renames) {
            SCOPED_TRACE(testing::Message() << c.typed);
            CtlEditSetText(edit, c.typed);
            FrameNotifyParent(edit, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
            EXPECT_EQ(FrameIsEnabled(accept), c.enables);
        }
        // The table ended on a refused name, so an acceptable one is set again to enable the
        // button before the click.
        CtlEditSetText(edit, L"new name");
        FrameNotifyParent(edit, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
        FrameNotifyParent(accept, CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        // While the answer is awaited the dialog shows its wait child and is disabled as a whole.
        EXPECT_TRUE(FrameGetChild(dialog, UICH_RENAME_CHILD_WAIT));
        EXPECT_FALSE(FrameIsEnabled(dialog));
    });
    // The refusal does not come within the click. The test clock moves on and an idle pass runs so
    // that it can arrive before the second block looks.
    evtest::F().ms += 5;
    EventIdleProc(evtest::F().ms, 1);
    In([&] {
        // No server: the refusal is shown in the dialog, which stays.
        EXPECT_FALSE(FrameGetChild(dialog, UICH_RENAME_CHILD_WAIT));
        EXPECT_TRUE(FrameGetChild(dialog, UICH_RENAME_CHILD_ERROR));
        EXPECT_TRUE(FrameIsEnabled(dialog));
        // A refusal stays between the dialog and the player; the parent hears only of the cancel
        // that follows.
        EXPECT_TRUE(s_said.empty());
        FrameNotifyParent(FrameGetChild(dialog, UICH_RENAME_CHILD_CANCEL), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        ASSERT_EQ(s_said.size(), 1u);
        EXPECT_EQ(s_said[0].id, UICH_RENAME_NOTIFY_CANCELLED);
        EXPECT_FALSE(FrameIsValid(dialog));
        FrameDestroy(parent);
    });
}

} // namespace

namespace {

// The three dialogs' rows, top to bottom (the texts have no decoded text
// here and take no room; the others must), and their buttons, right to
// left.
struct Row {
    // The child's id. With sized set, the child must also have a width and height above zero.
    int32_t id;
    bool sized;
};
// The order of both lists matters: each row is checked against the one before it, and each button
// against the one to its right.
struct LayoutCase {
    const char * name;
    FrameProc proc;
    MathVec2 size;
    std::vector<Row> rows;
    std::vector<int32_t> buttons;
    float buttonWidth;
};

class CharDialogLayout : public uitest::Interface {};

TEST_F(CharDialogLayout, RowsStackFromTheTopAndButtonsSitSideBySideAtTheBottomRight) {
    const LayoutCase cases[] = {
        { "delete", UiChDeleteProc, { 320, 160 }, { { UICH_DELETE_CHILD_TEXT, false }, { UICH_DELETE_CHILD_EDIT, true } }, { UICH_DELETE_CHILD_CANCEL, UICH_DELETE_CHILD_DELETE }, 120 },
        { "rename", UiChRenameProc, { 360, 150 }, { { UICH_RENAME_CHILD_TEXT, false }, { UICH_RENAME_CHILD_NAME, true } }, { UICH_RENAME_CHILD_CANCEL, UICH_RENAME_CHILD_ACCEPT }, 100 },
        { "paid rename", UiChRenamePaidProc, { 450, 420 }, { { UICH_PAID_CHILD_EXPLAIN, false }, { UICH_PAID_CHILD_LEFT_IMAGE, true }, { UICH_PAID_CHILD_TYPED_IMAGE, true }, { UICH_PAID_CHILD_OLD_PROMPT, false }, { UICH_PAID_CHILD_OLD_NAME, true }, { UICH_PAID_CHILD_NEW_PROMPT, false }, { UICH_PAID_CHILD_NAME, true } }, { UICH_PAID_CHILD_CANCEL, UICH_PAID_CHILD_ACCEPT }, 100 },
    };
    for (const LayoutCase & c : cases) {
        SCOPED_TRACE(c.name);
        FrameId parent = 0, dialog = 0;
        In([&] {
            parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, DeleteParentProc, nullptr, nullptr);
            dialog = FrameCreate(parent, 0x30, 15, c.proc, const_cast<wchar_t *>(L"Old Name"), nullptr);
            // Placed away from the origin: the child rectangles below are relative to the dialog,
            // so the 100 must not appear in them.
            FrameSetRect(dialog, { 100, 100 }, c.size);
        });
        // The texts are decoded, then measured.
        Settle();
        Advance(200);
        In([&] {
            // Lays the frames out now, so the rectangles read below reflect the new size and the
            // measured texts.
            IFrameLayoutPass();
            // In the dialog's client rectangle, from its bottom left.
            MathRect margins = {};
            FrameGetMargins(dialog, &margins);
            // Turns position and size into corners. Heights grow upwards, so y0 is the bottom edge
            // and y1 the top.
            const auto rect = [&] (int32_t id) {
                MathVec2 pos = {}, size = {};
                FrameGetRects(FrameGetChild(dialog, id), &pos, &size, nullptr, nullptr);
                return MathRect{ pos.x, pos.y, pos.x + size.x, pos.y + size.y };
            };
            const float width = c.size.x - margins.x0 - margins.x1;
            // The lowest edge reached so far, starting at the client area's top. If a row spans
            // 100 to 120, the next row's top may be at most 100, give or take 0.01 for rounding.
            float above = c.size.y - margins.y0 - margins.y1;
            for (const Row & row : c.rows) {
                const int32_t id = row.id;
                const MathRect r = rect(id);
                if (row.sized) {
                    EXPECT_GT(r.y1 - r.y0, 0) << id;
                    EXPECT_GT(r.x1 - r.x0, 0) << id;
                }
                EXPECT_LE(r.y1, above + 0.01f) << id;
                EXPECT_GE(r.x0, -0.01f) << id;
                above = r.y0;
            }
            // The edge the next button must touch. With a client width of 300 and buttons 120
            // wide, the first spans 180 to 300 and the second 60 to 180.
            float right = width;
            for (int32_t id : c.buttons) {
                const MathRect r = rect(id);
                EXPECT_NEAR(r.x1 - r.x0, c.buttonWidth, 0.01f) << id;
                EXPECT_LE(r.y1, above + 0.01f) << id; // below the rows
                EXPECT_NEAR(r.x1, right, 0.01f) << id; // at the right, or beside the one on its right
                EXPECT_NEAR(r.y0, 0, 0.01f) << id;
                right = r.x0;
            }
            FrameDestroy(parent);
        });
    }
}

} // namespace
