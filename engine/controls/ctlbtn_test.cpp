// Buttons: activation by mouse, keys and hot keys, radio groups, labels
// decoded across language changes, flashing, and the default look.
#include "engine/controls/ctltest.h"

using namespace ctltest;

namespace {

// Drives buttons with simulated mouse, key, timer and language events, then compares the notes
// that reach the parent and the layers that are drawn. The Btn fixture makes a new parent for each
// test and resets the label log and the skin metrics, which are static and would otherwise carry
// over. SkinProc sits on top of CtlBtnProc to record label messages and supply check-mark sizes.
// Notes pile up until they are taken or cleared, so each step does that before the next one. In
// the expected notes the middle number is 6 for a click, 7 for checked and 8 for unchecked.
struct Label {
    std::wstring text;
    uint32_t align;
    uint32_t style;
    uint32_t extra;
};

std::vector<Label> & Labels () {
    static std::vector<Label> s_labels;
    return s_labels;
}

CtlBtnCheckMetrics & SkinMetrics () {
    static CtlBtnCheckMetrics s_metrics;
    return s_metrics;
}

// A skin over the button: logs the label drawings and answers the check
// metrics when they are set.
int32_t SkinProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Naming CtlBtnProc as the base lets FrameDefProc pass on to the button whatever the skin does
    // not answer.
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY)
        *static_cast<FrameClassQuery *>(msg)->baseProc = CtlBtnProc;
    // Only recorded: the message still goes on to the button, which draws the label, so tests can
    // check the log and the layer together.
    if (hdr.msgId == CTL_BTN_MSG_DRAW_LABEL) {
        const FrameTextMsg & rec = *static_cast<const FrameTextMsg *>(msg);
        Labels().push_back({ rec.text, rec.words[0], rec.words[1], rec.words[2] });
    }
    // A width of 0 stands for no metrics set; the query then goes on to the base class.
    if (hdr.msgId == CTL_BTN_MSG_GET_CHECK_METRICS && SkinMetrics().width) {
        *static_cast<CtlBtnCheckMetrics *>(result) = SkinMetrics();
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

class Btn : public CtlTest {
protected:
    FrameId m_parent = 0;

    void SetUp () override {
        CtlTest::SetUp();
        Labels().clear();
        SkinMetrics() = {};
        m_parent = Parent();
    }

    FrameId Make (int32_t childId, uint32_t style, const wchar_t * coded = nullptr, MathRect rect = { 0, 0, 0, 0 }, FrameProc proc = CtlBtnProc) {
        // No rectangle given: the child number picks a slot, so buttons do not overlap. Child 2
        // gets x from 120 to 170 and y from 100 to 120.
        if (rect.x1 == 0) {
            float x = 60.0f * (float)childId;
            rect = { x, 100, x + 50, 120 };
        }
        return Create(m_parent, style, childId, proc, const_cast<wchar_t *>(coded), rect);
    }

    bool Checked (FrameId id) {
        bool checked = false;
        In([&] { checked = CtlBtnIsChecked(id); });
        return checked;
    }

    // Empties the log as well, so the next expectation sees only what happened since.
    std::vector<Note> TakeNotes () {
        std::vector<Note> notes = Notes();
        Notes().clear();
        return notes;
    }

    void Key (uint32_t key, uint32_t modifiers = 0) {
        // The modifiers go with the press alone; the release is sent without them.
        Down(key, modifiers);
        Up(key);
    }
};

TEST_F(Btn, RadioGroupsEndAtTheNextGroupOrANonButton) {
    FrameId r1 = Make(1, CTL_BTN_STYLE_RADIO | CTL_BTN_STYLE_GROUP);
    FrameId r2 = Make(2, CTL_BTN_STYLE_RADIO);
    FrameId r3 = Make(3, CTL_BTN_STYLE_RADIO);
    FrameId r4 = Make(4, CTL_BTN_STYLE_RADIO | CTL_BTN_STYLE_GROUP);
    FrameId r5 = Make(5, CTL_BTN_STYLE_RADIO);
    // A child of another class, placed between r5 and r7 to end the second group.
    Create(m_parent, 0, 6, ParentProc, nullptr, { 0, 0, 1, 1 });
    FrameId r7 = Make(7, CTL_BTN_STYLE_RADIO);
    In([&] {
        for (FrameId id : { r1, r3, r4, r5, r7 })
            CtlBtnSetChecked(id, true);
    });
    // Checking by call is silent; only an activation notifies the parent.
    EXPECT_TRUE(TakeNotes().empty());
    Layout();
    Click(r2, 10, 10);
    EXPECT_EQ(TakeNotes(), (std::vector<Note>{ { 2, CTL_BTN_NOTIFY_CHECKED, 0 }, { 2, CTL_BTN_NOTIFY_CLICK, 0 } }));
    std::vector<bool> states;
    for (FrameId id : { r1, r2, r3, r4, r5, r7 })
        states.push_back(Checked(id));
    // From r2 the walk back unchecks r1 and stops there, since it has the group style. The walk
    // forward unchecks r3 and stops at r4, so r4, r5 and r7 keep their checks.
    EXPECT_EQ(states, (std::vector<bool>{ false, true, false, true, true, true }));
    // A checked radio button clicked again only reports the click; the
    // others of its group are still unchecked.
    In([&] { CtlBtnSetChecked(r1, true); });
    Click(r2, 10, 10);
    EXPECT_EQ(TakeNotes(), (std::vector<Note>{ { 2, CTL_BTN_NOTIFY_CLICK, 0 } }));
    EXPECT_FALSE(Checked(r1));
    // The last button of a group unchecks back to the group's start.
    Click(r5, 10, 10);
    // r5 was already checked, but its group is still cleared: one step back reaches r4, and the
    // walk forward ends at child 6 before it can reach r7.
    EXPECT_FALSE(Checked(r4));
    EXPECT_TRUE(Checked(r7));
}

TEST_F(Btn, CheckBoxesToggle) {
    FrameId box = Make(1, CTL_BTN_STYLE_CHECK);
    Layout();
    Click(box, 10, 10);
    Click(box, 10, 10);
    // The first click checks and the second unchecks; each time the change of state is reported
    // before the click.
    EXPECT_EQ(TakeNotes(), (std::vector<Note>{ { 1, 7, 0 }, { 1, 6, 0 }, { 1, 8, 0 }, { 1, 6, 0 } }));
    // A disabled button ignores everything.
    In([&] { FrameEnable(box, 0); });
    Click(box, 10, 10);
    // The click message takes the same path as the mouse and stops at the same test for an enabled
    // frame.
    Send(box, CTL_BTN_MSG_CLICK);
    EXPECT_TRUE(TakeNotes().empty());
}

TEST_F(Btn, PressMoveRelease) {
    FrameId btn = Make(1, 0);
    FrameId onPress = Make(2, CTL_BTN_STYLE_CLICK_ON_PRESS);
    Layout();
    // The button is 20 high, so a point 100 down is well outside it.
    MathVec2 in = At(btn, 10, 10), out = At(btn, 10, 100);
    Move(in.x, in.y);
    Press(0, in.x, in.y, 1);
    EXPECT_TRUE(Send(btn, CTL_BTN_MSG_GET_PUSHED));
    // While pushed, message 70 does nothing.
    Send(btn, CTL_BTN_MSG_CLICK);
    // The last argument keeps button 0 held, so leaving clears the pushed state and the release
    // that follows finds nothing to activate.
    Move(out.x, out.y, 1);
    EXPECT_FALSE(Send(btn, CTL_BTN_MSG_GET_PUSHED));
    Release(0, out.x, out.y, 0);
    EXPECT_TRUE(TakeNotes().empty());
    // Moving back in before the release activates.
    Move(in.x, in.y);
    Press(0, in.x, in.y, 1);
    Move(out.x, out.y, 1);
    Move(in.x, in.y, 1);
    Release(0, in.x, in.y, 0);
    EXPECT_EQ(TakeNotes(), (std::vector<Note>{ { 1, 6, 0 } }));
    EXPECT_FALSE(Send(btn, CTL_BTN_MSG_GET_PUSHED));
    // Click on press: the press activates, the release does not.
    MathVec2 p = At(onPress, 10, 10);
    Move(p.x, p.y);
    Press(0, p.x, p.y, 1);
    EXPECT_EQ(TakeNotes(), (std::vector<Note>{ { 2, 6, 0 } }));
    Release(0, p.x, p.y, 0);
    EXPECT_TRUE(TakeNotes().empty());
}

TEST_F(Btn, KeysOnAFocusedButtonAndStyleHotkeys) {
    FrameId dlg = Create(0, 0, 0, DialogProc, nullptr, { 0, 0, 400, 300 });
    FrameId a = Create(dlg, CTL_STYLE_TAB_STOP, 1, CtlBtnProc, nullptr, { 0, 0, 50, 20 });
    FrameId b = Create(dlg, CTL_STYLE_TAB_STOP | CTL_BTN_STYLE_CANCEL, 2, CtlBtnProc, nullptr, { 60, 0, 110, 20 });
    Create(dlg, CTL_BTN_STYLE_DEFAULT, 3, CtlBtnProc, nullptr, { 120, 0, 170, 20 });
    Layout();
    In([&] { FrameSetFocus(a); });
    // X is bound nowhere: the button activates because it has the focus.
    Key('X');
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, 6, 0 } }));
    Notes().clear();
    // Tab activates the button and moves the focus on.
    Key(CTL_KEY_TAB);
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, 6, 0 } }));
    FrameId focus = 0;
    In([&] { focus = FrameGetFocus(); });
    EXPECT_EQ(focus, b);
    Notes().clear();
    struct Case {
        uint32_t key;
        int32_t childId;
    };
    // The focus is on b by now, yet Enter is reported by child 3 alone: the default button's high
    // hot keys come before the focused button.
    const Case cases[] = { { CTL_KEY_ESCAPE, 2 }, { CTL_KEY_ENTER, 3 }, { CTL_KEY_KEYPAD_ENTER, 3 } };
    for (const Case & c : cases) {
        Key(c.key);
        EXPECT_EQ(Notes(), (std::vector<Note>{ { c.childId, 6, 0 } })) << c.key;
        Notes().clear();
    }
    // The accelerator message with 1 activates and answers 1.
    uint32_t accel[2] = { 0, 1 };
    int32_t answer = 0;
    In([&] { IFrameLookup(a)->msg.Send(CTL_MSG_ACCELERATOR, accel, &answer); });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, 6, 0 } }));
}

TEST_F(Btn, LabelHotkeysFollowTheLanguage) {
    // Each list is one language and the position in it is the string's id, so id 0 reads "_Save"
    // in language 0 and "_open" in language 1.
    Strings({ L"_Save", L"_\x00e9t\x00e9", L"x_" }, { L"_open", L"_\x03a9", L"x" });
    const wchar_t * coded = nullptr;
    In([&] { coded = TextEncode(0); });
    FrameId btn = Make(1, 0, coded, { 0, 100, 50, 120 }, SkinProc);
    Decode();
    Layout();
    Key('S');
    Key('S', CTL_MOD_ALT);
    EXPECT_EQ(TakeNotes(), (std::vector<Note>{ { 1, 6, 0 }, { 1, 6, 0 } }));
    Language(1);
    Decode();
    // The key of the former language must be gone, not merely joined by the new one.
    Key('S');
    EXPECT_TRUE(TakeNotes().empty());
    // The label has a small "o", which is bound as the capital key code.
    Key('O', CTL_MOD_ALT);
    EXPECT_EQ(TakeNotes(), (std::vector<Note>{ { 1, 6, 0 } }));
    // Accented and Greek letters and a closing underscore bind no key.
    Language(0);
    for (uint32_t id : { 1u, 2u }) {
        In([&] { CtlBtnSetCodedText(btn, TextEncode(id)); });
        Decode();
        // Nearly the whole key range is tried, so a key bound by mistake would show up as a note.
        // Tab is left out.
        for (uint32_t key = 0; key < 117; ++key)
            if (key != CTL_KEY_TAB)
                Key(key);
        EXPECT_TRUE(TakeNotes().empty()) << id;
    }
    // Digits bind as well, and plain text binds at once without a decode.
    In([&] { CtlBtnSetText(btn, L"_7"); });
    Key('7');
    EXPECT_EQ(TakeNotes(), (std::vector<Note>{ { 1, 6, 0 } }));
}

TEST_F(Btn, ALateDecodeNeverReplacesAPlainLabel) {
    Strings({ L"coded" });
    const wchar_t * coded = nullptr;
    In([&] { coded = TextEncode(0); });
    FrameId btn = Make(1, 0, coded, { 0, 100, 50, 120 }, SkinProc);
    // The coded label from the creation is still undecoded here; its text arrives only with
    // Decode, after the plain label is in place.
    In([&] { CtlBtnSetText(btn, L"_Plain"); });
    Decode();
    Pass();
    ASSERT_FALSE(Labels().empty());
    EXPECT_EQ(Labels().back().text, L"_Plain");
    // The late text must not disturb the hot key either.
    Key('P');
    EXPECT_EQ(TakeNotes(), (std::vector<Note>{ { 1, 6, 0 } }));
}

TEST_F(Btn, FlashingHidesTheLabelAndStoppingShowsIt) {
    FrameId btn = Make(1, 0, nullptr, { 0, 100, 50, 120 }, SkinProc);
    In([&] { CtlBtnSetText(btn, L"Go"); });
    Pass();
    EXPECT_EQ(Layer(btn, 6).Count(), 1u);
    const float period = 0.5f;
    Send(btn, CTL_BTN_MSG_SET_FLASH, &period);
    Pass();
    // The label message is still sent while hidden, with the flag in its extra word; the button
    // then adds nothing to layer 6.
    EXPECT_EQ(Labels().back().extra, CTL_BTN_LABEL_FLASH_HIDDEN);
    // A flash begins hidden. With a period of 0.5 the label shows after 0.5 seconds and is hidden
    // again after 1.
    EXPECT_EQ(Layer(btn, 6).Count(), 0u);
    Timers(0.5f);
    Pass();
    EXPECT_EQ(Layer(btn, 6).Count(), 1u);
    Timers(0.5f);
    Pass();
    EXPECT_EQ(Layer(btn, 6).Count(), 0u);
    // Stopped while hidden, the label shows again.
    Send(btn, CTL_BTN_MSG_SET_FLASH, nullptr);
    Pass();
    EXPECT_EQ(Layer(btn, 6).Count(), 1u);
    // A further half second must not toggle the label once the flash has stopped.
    Timers(0.5f);
    Pass();
    EXPECT_EQ(Layer(btn, 6).Count(), 1u);
}

TEST_F(Btn, TheDefaultLook) {
    FrameId btn = Make(1, 0, nullptr, { 0, 100, 50, 120 });
    In([&] { CtlBtnSetText(btn, L"Go"); });
    Pass();
    ASSERT_EQ(Layer(btn, 0).Count(), 1u);
    EXPECT_TRUE(IsSolid(Layer(btn, 0)[0], 0xFF404040));
    MathRect r = Bounds(Layer(btn, 0)[0]);
    // The background is inset by 1 on each side of the 50 by 20 frame.
    EXPECT_EQ(RectOfInts(r), (std::vector<int>{ 1, 1, 49, 19 }));
    ASSERT_EQ(Layer(btn, 6).Count(), 1u);
    // The colour asked for is 0xFFDCDCDC; it comes out of CtlTextColor as 0xFFD0D0D0, just as
    // white below becomes 0xFFF0F0F0.
    EXPECT_EQ(TextColorOf(Layer(btn, 6)[0]), 0xFFD0D0D0u);
    // Hovered: a lighter background and a white label.
    MathVec2 p = At(btn, 10, 10);
    Move(p.x, p.y);
    Pass();
    EXPECT_TRUE(IsSolid(Layer(btn, 0)[0], 0xFF808080));
    EXPECT_EQ(TextColorOf(Layer(btn, 6)[0]), 0xFFF0F0F0u);
    In([&] { CtlBtnSetChecked(btn, true); });
    Pass();
    // The pointer is still over the button: checked wins over hovered. A plain push button can be
    // checked by call too.
    EXPECT_TRUE(IsSolid(Layer(btn, 0)[0], 0xFF8080FF));
    In([&] { FrameEnable(btn, 0); });
    Pass();
    // Disabled likewise wins over hovered for the label.
    EXPECT_EQ(TextColorOf(Layer(btn, 6)[0]), 0xFF808080u);
}

TEST_F(Btn, MeasureAndCheckMetrics) {
    FrameId plain = Make(1, 0);
    // These style bits shifted down by 20 give 3, the last width factor, which is 6.
    FrameId wide = Make(2, 0x300000);
    // The order is height 12, width 10, gap 3.
    SkinMetrics() = { 12, 10, 3 };
    FrameId box = Make(3, CTL_BTN_STYLE_CHECK, nullptr, { 0, 0, 0, 0 }, SkinProc);
    MathVec2 a = {}, b = {}, c = {};
    float line = 0;
    In([&] {
        line = FrameGetTextHeight(plain);
        FrameMeasure(&a, plain, { 300, 300 });
        FrameMeasure(&b, wide, { 300, 300 });
        CtlBtnSetText(box, L"Go");
        FrameMeasure(&c, box, { 300, 300 });
    });
    // Without a label: one line height square, plus the margins of 4.
    EXPECT_FLOAT_EQ(a.x, line + 8);
    EXPECT_FLOAT_EQ(a.y, line + 8);
    // Only the width is multiplied, and the margins are added after the factor.
    EXPECT_FLOAT_EQ(b.x, line * 6 + 8);
    // The check image and its gap widen the label.
    MathVec2 label = {};
    FrameId bare = Make(4, 0);
    In([&] {
        CtlBtnSetText(bare, L"Go");
        FrameMeasure(&label, bare, { 300, 300 });
    });
    // 10 for the mark and 3 for its gap, on top of the same label in a plain button.
    EXPECT_FLOAT_EQ(c.x, label.x + 13);
    // The height is that of the taller of label and mark, each with its margins.
    EXPECT_FLOAT_EQ(c.y, MathMax(label.y, 12.0f + 8));
    Pass();
    // The check mark is the skin's element 1 in the left rectangle, centred
    // in the client (content goes in client coordinates: 12 high inside the
    // margins of 4); the label starts past it and its gap.
    ASSERT_EQ(Layer(box, 4).Count(), 1u);
    EXPECT_EQ(RectOfInts(Bounds(Layer(box, 4)[0])), (std::vector<int>{ 0, 0, 10, 12 }));
    ASSERT_FALSE(Labels().empty());
    EXPECT_EQ(Labels().back().align, FRAME_TEXT_VCENTER);
    EXPECT_EQ(Labels().back().style, 2u);
}

TEST_F(Btn, ContractViolations) {
    FrameId btn = Make(1, 0);
    In([&] {
        // The expected string is the expression inside ASSERT, so renaming that variable in the
        // button's code breaks this test.
        EXPECT_EQ(AssertionOf([&] { FrameSendMessage(btn, CTL_BTN_MSG_GET_CHECKED, nullptr, nullptr); }), "checked");
        EXPECT_EQ(AssertionOf([&] { FrameSendMessage(btn, CTL_BTN_MSG_GET_PUSHED, nullptr, nullptr); }), "pushed");
        EXPECT_EQ(AssertionOf([&] { CtlBtnSetText(btn, nullptr); }), "text");
        EXPECT_EQ(AssertionOf([&] { CtlBtnSetCodedText(btn, nullptr); }), "codedText");
        // The frame is checked before the text, so a valid text with frame 0 names the frame.
        EXPECT_EQ(AssertionOf([&] { CtlBtnSetText(0, L"x"); }), "frameId");
    });
}

} // namespace
