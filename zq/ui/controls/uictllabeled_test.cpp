// The labelled edit box.
#include "zq/ui/controls/uictl.h"

#include "engine/controls/ctltest.h"

using namespace ctltest;

namespace {

// Creates a labelled edit box in a parent frame and checks it from outside: where the two children
// land, and that text, notifications and the enabled state pass between the frame and its edit
// box.
class Labeled : public CtlTest {};

TEST_F(Labeled, TheLabelSitsLeftOfTheEditBoxWhichTakesItsMessages) {
    Strings({ L"Name:" });
    std::wstring label;
    In([&] { label = TextEncode(0); });
    FrameId parent = Parent();
    UiCtlLabeledEditCreate create = { CTL_EDIT_STYLE_ALPHA, label.c_str() };
    // The frame is 300 wide and 30 high; its child id 1 is what the parent later sees in the
    // notification.
    FrameId le = Create(parent, 0, 1, UiCtlLabeledEditProc, &create, { 10, 10, 310, 40 });
    Decode();
    Pass();
    Pass();
    FrameId edit = 0, text = 0;
    MathVec2 editPos = {}, labelPos = {}, labelSize = {};
    float line = 0;
    In([&] {
        edit = FrameGetChild(le, 0);
        text = FrameGetChild(le, 1);
        EXPECT_TRUE(FrameHasClass(edit, UiCtlEditProc));
        EXPECT_TRUE(FrameTestStyles(edit, CTL_EDIT_STYLE_ALPHA));
        FrameGetRects(edit, &editPos, nullptr, nullptr, nullptr);
        FrameGetRects(text, &labelPos, &labelSize, nullptr, nullptr);
        line = FrameGetTextHeight(le);
    });
    const MathVec2 reported = Send<MathVec2>(le, UI_CTL_LABELED_EDIT_MSG_GET_LABEL_SIZE);
    EXPECT_GT(reported.x, 0);
    EXPECT_NEAR(labelPos.x, 0, 0.01f);
    // The edit box begins after the label's width and half a line of text.
    EXPECT_NEAR(editPos.x, labelSize.x + line / 2, 0.01f);
    // The edit box's messages go through.
    In([&] { CtlEditSetText(le, L"abc1"); });
    // The text was set on the outer frame and is read from the edit child; the letters-only style
    // dropped the 1.
    wchar_t buffer[16] = {};
    In([&] { CtlEditGetText(edit, 16, buffer); });
    EXPECT_STREQ(buffer, L"abc");
    // Its notifications 6 to 11 come again from the frame.
    Notes().clear();
    In([&] { FrameSetFocus(edit); });
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, CTL_EDIT_NOTIFY_FOCUS_GAINED, 0 } }));
    // Only the outer frame is disabled; the edit box has to follow.
    In([&] {
        FrameEnable(le, 0);
        EXPECT_FALSE(FrameIsEnabled(edit));
    });
}

} // namespace
