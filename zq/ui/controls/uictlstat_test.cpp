// The stat row and the text in text style 3.
#include "zq/ui/controls/uictl.h"

#include "engine/controls/ctltest.h"
#include "engine/text/text.h"

using namespace ctltest;

namespace {

// Fixture for the stat row, the styled text, the title bar and the plus button. Most checks
// compare measured sizes, margins or drawn layers; Coded reads back a text control's coded string,
// so numbers can be checked without decoding them.
class Stat : public CtlTest {
protected:
    std::wstring Coded (FrameId id) {
        TArray<wchar_t> coded;
        In([&] { CtlTextGetCodedText(id, &coded); });
        // An empty array has no terminated string to point at, so it is turned into an empty
        // literal.
        return coded.Count() ? coded.Ptr() : L"";
    }
};

TEST_F(Stat, ANameOnTheLeftAndAValueOnTheRight) {
    Strings({ L"Health", L"120" });
    FrameId parent = Parent();
    FrameId stat = Create(parent, 0, 1, UiCtlStatProc, nullptr, { 10, 10, 210, 40 });
    std::wstring name, text;
    // Both results are copied into strings at once, so the name does not depend on what the second
    // TextEncode call does.
    In([&] {
        name = TextEncode(0);
        text = TextEncode(1);
    });
    Send(stat, UI_CTL_STAT_MSG_SET_NAME, name.c_str());
    Send(stat, UI_CTL_STAT_MSG_SET_TEXT, text.c_str());
    // The texts are decoded before the passes because the children's widths depend on them. The
    // second pass lets a layout change caused by the first one settle before the rectangles are
    // read.
    Decode();
    Pass();
    Pass();
    FrameId nameFrame = 0, valueFrame = 0;
    MathVec2 namePos = {}, nameSize = {}, valuePos = {}, valueSize = {}, measured = {}, nameMeasured = {}, valueMeasured = {};
    MathRect margins = {};
    In([&] {
        nameFrame = FrameGetChild(stat, UI_CTL_STAT_CHILD_NAME);
        valueFrame = FrameGetChild(stat, UI_CTL_STAT_CHILD_VALUE);
        FrameGetRects(nameFrame, &namePos, &nameSize, nullptr, nullptr);
        FrameGetRects(valueFrame, &valuePos, &valueSize, nullptr, nullptr);
        FrameGetMargins(stat, &margins);
        // The offered width of 1000 is far more than the texts need, so it does not limit the
        // sizes that are added up below.
        FrameMeasure(&measured, stat, { 1000, 100 });
        FrameMeasure(&nameMeasured, nameFrame, { 1000, 100 });
        FrameMeasure(&valueMeasured, valueFrame, { 1000, 100 });
    });
    EXPECT_EQ(RectOfInts(margins), (std::vector<int>{ 0, 2, 0, 2 }));
    EXPECT_NEAR(namePos.x, 0, 0.01f);
    // The row is 200 wide and has no side margins, so the value must end exactly at 200. Positions
    // are relative to the row.
    EXPECT_NEAR(valuePos.x + valueSize.x, 200, 0.01f);
    EXPECT_LE(namePos.x + nameSize.x, valuePos.x + 0.01f);
    // Value, a gap of 5 and the name side by side, within the row's margins.
    EXPECT_NEAR(measured.x, valueMeasured.x + 5 + nameMeasured.x, 0.01f);
    EXPECT_GE(valueMeasured.x, 23);
    // The value sits on the panel background, its bottom margin 2 smaller.
    MathRect valueMargins = {};
    In([&] {
        EXPECT_TRUE(FrameHasClass(valueFrame, UiCtlStatValueBackProc));
        FrameGetMargins(valueFrame, &valueMargins);
    });
    // The plain background has { 6, 4, 6, 4 }; only the second number, the bottom margin, drops
    // from 4 to 2.
    EXPECT_EQ(RectOfInts(valueMargins), (std::vector<int>{ 6, 2, 6, 4 }));
}

TEST_F(Stat, NumbersAreCodedBySign) {
    FrameId parent = Parent();
    FrameId stat = Create(parent, 0, 1, UiCtlStatProc, nullptr, { 10, 10, 210, 40 });
    FrameId value = 0;
    In([&] { value = FrameGetChild(stat, UI_CTL_STAT_CHILD_VALUE); });
    struct Case {
        int32_t n;
        uint32_t stringId;
        uint32_t shown;
    };
    // The rows cover both signs and the two edges: 0 takes the string without a minus, and
    // INT32_MIN has a magnitude one above the largest int32_t.
    for (const Case & c : { Case{ 7, UI_TEXT_NUMBER, 7 }, Case{ -5, UI_TEXT_NUMBER_NEGATIVE, 5 }, Case{ 0, UI_TEXT_NUMBER, 0 }, Case{ INT32_MIN, UI_TEXT_NUMBER_NEGATIVE, 0x80000000u } }) {
        Send(stat, UI_CTL_STAT_MSG_SET_NUMBER, Word(c.n));
        std::wstring expected;
        // The expected text is built by the same encoder, so the test fixes the string id and the
        // magnitude but not the form of the coding.
        In([&] { expected = TextEncodeFormat(c.stringId, 1, c.shown, 0); });
        EXPECT_EQ(Coded(value), expected) << c.n;
    }
}

TEST_F(Stat, TheStyle3TextHasStyle3) {
    FrameId parent = Parent();
    FrameId text = Create(parent, 0, 1, UiCtlTextStyle3Proc, nullptr, { 10, 10, 110, 30 });
    In([&] { EXPECT_EQ(FrameGetTextStyle(text), 3u); });
}

TEST_F(Stat, TheTitleBarDrawsTheHeaderArtAndTitleAlongTheTop) {
    Strings({ L"Inventory" });
    FrameId parent = Parent();
    FrameId window = Create(parent, 0, 1, ParentProc, nullptr, { 10, 10, 210, 110 });
    In([&] {
        FrameAddClass(window, UiCtlTitleBarProc, 0);
        FrameSetTitle(window, TextEncode(0));
    });
    Decode();
    Pass();
    Pass();
    MathRect margins = {};
    In([&] {
        FrameGetMargins(window, &margins);
        // The assertion leaves only the lambda when it fails, which is enough to guard the [0]
        // read below it.
        ASSERT_EQ(Layer(window, 0).Count(), 1u);
        // The frame is 200 by 100, so a top of 112 shows the art reaching 12 units above it.
        EXPECT_EQ(RectOfInts(Bounds(Layer(window, 0)[0])), (std::vector<int>{ 5, 80, 195, 112 }));
        // At least one model, since the text need not be drawn as a single one.
        ASSERT_GE(Layer(window, 3).Count(), 1u);
        EXPECT_TRUE(NearColor(TextColorOf(Layer(window, 3)[0]), 0xffdcdcdc));
    });
    EXPECT_EQ(RectOfInts(margins), (std::vector<int>{ 0, 0, 0, 20 }));
    // Without a title only the art is drawn.
    FrameId untitled = Create(parent, 0, 2, ParentProc, nullptr, { 10, 150, 210, 250 });
    In([&] { FrameAddClass(untitled, UiCtlTitleBarProc, 0); });
    Pass();
    In([&] {
        EXPECT_EQ(Layer(untitled, 0).Count(), 1u);
        EXPECT_EQ(Layer(untitled, 3).Count(), 0u);
    });
}

TEST_F(Stat, ThePlusButtonIsAWiderGameButton) {
    FrameId parent = Parent();
    FrameId plus = Create(parent, 0, 1, UiCtlPlusBtnProc, nullptr, { 10, 10, 60, 40 });
    FrameId plain = Create(parent, 0, 2, UiCtlBtnProc, nullptr, { 10, 50, 60, 80 });
    MathVec2 plusSize = {}, plainSize = {};
    In([&] {
        EXPECT_TRUE(FrameHasClass(plus, UiCtlBtnProc));
        // The button was created with style 0, so this bit can only have come from its class.
        EXPECT_NE(FrameTestStyles(plus, 0x1), 0u);
        // The plain button gets the same text as the plus button, so the difference in width is
        // down to the extra 16 alone. Decoding has to come before measuring.
        CtlBtnSetCodedText(plain, TextEncodeFormat(UI_TEXT_LITERAL, 7, L"+", 0));
    });
    Decode();
    In([&] {
        FrameMeasure(&plusSize, plus, { 1000, 100 });
        FrameMeasure(&plainSize, plain, { 1000, 100 });
    });
    EXPECT_NEAR(plusSize.x, plainSize.x + 16, 0.01f);
    EXPECT_NEAR(plusSize.y, plainSize.y, 0.01f);
}

} // namespace
