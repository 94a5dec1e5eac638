// Sliders and progress bars.
#include "engine/controls/ctltest.h"

#include "engine/gr/grmatrix.h"
#include "engine/gr/grmodel.h"

using namespace ctltest;

namespace {

// x of a model's vertex after its world slot 0.
MathVec2 Placed (HGrModel model, const Vertex & v) {
    // The third and fourth columns matter here: a control can keep its vertices and move a model
    // by its transform alone, and then m[0][3] and m[1][3] hold the shift. z is dropped from the
    // result but still enters through column 2.
    const GrMatrix & m = *IGrModelGetWorldTransform(frgr::Model(model), 0);
    return { m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z + m.m[0][3], m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z + m.m[1][3] };
}

// Unlike Bounds, which reads the raw vertices, this gives the place after the world transform. Use
// it for parts that are moved without being rebuilt, such as the slider's thumb.
MathRect PlacedBounds (HGrModel model) {
    // The box starts inside out so that the first vertex sets all four sides. A model without
    // vertices returns it unchanged, with x0 greater than x1.
    MathRect r = { 1e9f, 1e9f, -1e9f, -1e9f };
    for (const Vertex & v : frgr::Vertices<Vertex>(model)) {
        MathVec2 p = Placed(model, v);
        r = { MathMin(r.x0, p.x), MathMin(r.y0, p.y), MathMax(r.x1, p.x), MathMax(r.y1, p.y) };
    }
    return r;
}

// Each test gets one logging parent from SetUp, and the sliders are its children with id 1, which
// is the childId expected in the notes.
class Slider : public CtlTest {
protected:
    FrameId m_parent = 0;

    void SetUp () override {
        CtlTest::SetUp();
        m_parent = Parent();
    }

    // A horizontal slider 108 wide: the 8-unit thumb runs over 100.
    FrameId Make (int32_t min, int32_t max, uint32_t style = 0, MathRect rect = { 0, 100, 108, 120 }) {
        // The range is a local whose address goes to Create, so it has to outlive that call. The
        // Pass afterwards lays the slider out and builds its models, which the layer checks rely
        // on.
        CtlSliderRange range = { min, max };
        FrameId id = Create(m_parent, style, 1, CtlSliderProc, &range, rect);
        Pass();
        return id;
    }

    int32_t Value (FrameId id) { return Send(id, CTL_SLIDER_MSG_GET_VALUE); }

    // Returns the values of the change notes in order and then empties the whole log, pressed and
    // released notes included. Check any other note before calling this, or it is lost.
    std::vector<uint32_t> Changes () {
        std::vector<uint32_t> values;
        for (const Note & n : Notes())
            if (n.notifyId == CTL_SLIDER_NOTIFY_CHANGED)
                values.push_back(n.value);
        Notes().clear();
        return values;
    }
};

TEST_F(Slider, AClickStepsAt025SecondsThenEveryStep) {
    FrameId s = Make(0, 10);
    // The thumb's centre runs from x = 4 to x = 104, so x = 64 is (64 - 4) / 100 = 0.6 of the run,
    // or value 6 in a range of 0 to 10.
    MathVec2 p = At(s, 64, 10); // fraction 0.6
    Move(p.x, p.y);
    Press(0, p.x, p.y, 1);
    // This has to come before Changes, which clears the log. The first step, to 1, is expected
    // from the press itself, before any timer has run.
    EXPECT_EQ(Notes().front(), (Note{ 1, CTL_SLIDER_NOTIFY_PRESSED, 0 }));
    EXPECT_EQ(Changes(), (std::vector<uint32_t>{ 1 }));
    // Two halves of 0.125 show that nothing happens before the first 0.25 seconds are up; the
    // second half then brings the value to 2.
    Timers(0.125f);
    EXPECT_TRUE(Changes().empty());
    Timers(0.125f);
    EXPECT_EQ(Changes(), (std::vector<uint32_t>{ 2 }));
    // From here a step takes 0.1 seconds, split as 0.0625 + 0.0375 so that a step arriving early
    // would be seen. The loop ends at 6, the value under the mouse.
    for (uint32_t value = 3; value <= 6; ++value) {
        Timers(0.0625f);
        EXPECT_TRUE(Changes().empty());
        Timers(0.0375f);
        EXPECT_EQ(Changes(), (std::vector<uint32_t>{ value }));
    }
    // At the click point the stepping ends.
    Timers(0.1f);
    // Two further step times pass, in which a slider that kept going would report 7 and 8.
    Timers(0.1f);
    EXPECT_TRUE(Changes().empty());
    Release(0, p.x, p.y, 0);
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, CTL_SLIDER_NOTIFY_RELEASED, 6 } }));
}

TEST_F(Slider, ADragSnapsOnRelease) {
    FrameId s = Make(0, 10);
    // At value 0 the thumb covers x 0 to 8, so x = 4 grabs it at its centre and the press does not
    // start the stepping of a click beside it.
    MathVec2 grab = At(s, 4, 10);
    Move(grab.x, grab.y);
    Press(0, grab.x, grab.y, 1);
    // The mouse travels 37 - 4 = 33 of the 100 units, which is 3.3 in a range of 10. The change
    // reported during the drag is already the whole value 3.
    MathVec2 to = At(s, 37, 10);
    Move(to.x, to.y, 1);
    EXPECT_EQ(Changes(), (std::vector<uint32_t>{ 3 }));
    Release(0, to.x, to.y, 0);
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, CTL_SLIDER_NOTIFY_RELEASED, 3 } }));
    EXPECT_EQ(Value(s), 3);
    // The thumb moved to the whole value without being rebuilt.
    ASSERT_EQ(Layer(s, 5).Count(), 1u);
    // Value 3 of 10 puts the thumb's left edge at 30, not at the 33 it was dragged to. The placed
    // bounds are needed because the move is in the transform and not in the vertices.
    MathRect thumb = PlacedBounds(Layer(s, 5)[0]);
    EXPECT_NEAR(thumb.x0, 30, 0.01);
    EXPECT_NEAR(thumb.x1, 38, 0.01);
}

TEST_F(Slider, KeysStepAndValuesAreChecked) {
    FrameId s = Make(-2, 2);
    In([&] {
        // A value set from code is expected to send no change note, which the empty log below
        // confirms.
        CtlSliderSetValue(s, 0);
        FrameSetFocus(s);
    });
    EXPECT_TRUE(Changes().empty());
    // Each pair is a key and the value expected after it. Right and down raise the value, left and
    // up lower it. The second down comes at the maximum and leaves 2 in place.
    const std::pair<uint32_t, int32_t> keys[] = { { CTL_KEY_RIGHT, 1 }, { CTL_KEY_DOWN, 2 }, { CTL_KEY_DOWN, 2 }, { CTL_KEY_LEFT, 1 }, { CTL_KEY_UP, 0 } };
    for (auto [key, value] : keys) {
        Down(key);
        Up(key);
        EXPECT_EQ(Value(s), value) << key;
    }
    // Five keys give four changes, because the key pressed at the maximum reports nothing.
    EXPECT_EQ(Changes(), (std::vector<uint32_t>{ 1, 2, 1, 0 }));
    // One past either end is refused by an assertion rather than clamped, and so is a query with
    // no place for its result. The expected strings are the asserted expressions themselves, so
    // rewording an assertion in the control breaks these lines.
    In([&] {
        EXPECT_EQ(AssertionOf([&] { CtlSliderSetValue(s, 3); }), "value <= m_range.max");
        EXPECT_EQ(AssertionOf([&] { CtlSliderSetValue(s, -3); }), "value >= m_range.min");
        EXPECT_EQ(AssertionOf([&] { FrameSendMessage(s, CTL_SLIDER_MSG_GET_VALUE, nullptr, nullptr); }), "value");
    });
}

TEST_F(Slider, AnEmptyRangeHoldsItsMinimum) {
    // The first range is passed as a null parameter and the second as a real { 5, 5 }, so both
    // ways of getting a range without width are covered.
    for (CtlSliderRange range : { CtlSliderRange{ 0, 0 }, CtlSliderRange{ 5, 5 } }) {
        SCOPED_TRACE(range.min);
        FrameId s = range.min ? Make(range.min, range.max) : Create(m_parent, 0, 1, CtlSliderProc, nullptr, { 0, 100, 108, 120 });
        Pass();
        MathVec2 p = At(s, 80, 10);
        Move(p.x, p.y);
        Press(0, p.x, p.y, 1);
        // The press, the timers and the key would each move a slider that had room. Here the
        // fraction along the range has a width of 0 to divide by, and the value has to stay at the
        // minimum.
        Timers(0.25f);
        Timers(1);
        Down(CTL_KEY_RIGHT);
        Up(CTL_KEY_RIGHT);
        Release(0, p.x, p.y, 0);
        // Two notes and no change between them; the second carries the minimum, 0 or 5.
        EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, 6, 0 }, { 1, 8, (uint32_t)range.min } }));
        Notes().clear();
        EXPECT_EQ(Value(s), range.min);
        In([&] { CtlSliderSetValue(s, range.min); });
        Pass();
        EXPECT_NEAR(PlacedBounds(Layer(s, 5)[0]).x0, 0, 0.01);
        // The next round creates its slider with the same child id and rectangle, so this one goes
        // first.
        In([&] { FrameDestroy(s); });
    }
}

TEST_F(Slider, TheDefaultLookAndMeasure) {
    FrameId s = Make(0, 10);
    ASSERT_EQ(Layer(s, 4).Count(), 1u);
    EXPECT_TRUE(IsSolid(Layer(s, 4)[0], 0xffc8c8c8));
    // In a height of 20 the track is 4 high, from 8 to 12, and the thumb below is 16 high, from 2
    // to 18; both are centred.
    EXPECT_EQ(RectOfInts(Bounds(Layer(s, 4)[0])), (std::vector<int>{ 0, 8, 108, 12 }));
    ASSERT_EQ(Layer(s, 5).Count(), 1u);
    EXPECT_TRUE(IsSolid(Layer(s, 5)[0], 0xff808080));
    EXPECT_EQ(RectOfInts(Bounds(Layer(s, 5)[0])), (std::vector<int>{ 0, 2, 8, 18 }));
    In([&] { FrameEnable(s, 0); });
    Pass();
    EXPECT_TRUE(IsSolid(Layer(s, 5)[0], 0xffc8c8c8));
    // The vertical slider is 116 high with a thumb 16 high, which again leaves a run of 100. That
    // is why value 5 of 10 puts the thumb at y = 50.
    FrameId v = Make(0, 10, CTL_SLIDER_STYLE_VERTICAL, { 200, 0, 220, 116 });
    EXPECT_EQ(RectOfInts(Bounds(Layer(v, 5)[0])), (std::vector<int>{ 6, 0, 14, 16 }));
    In([&] { CtlSliderSetValue(v, 5); });
    // No Pass runs between setting the value and this check, so the thumb's transform has to
    // follow at once.
    EXPECT_NEAR(PlacedBounds(Layer(v, 5)[0]).y0, 50, 0.01);
    MathVec2 a = {}, b = {};
    In([&] {
        FrameMeasure(&a, s, { 500, 500 });
        FrameMeasure(&b, v, { 500, 500 });
    });
    EXPECT_EQ(a.x, 80);
    EXPECT_EQ(a.y, 16);
    EXPECT_EQ(b.x, 8);
    EXPECT_EQ(b.y, 40);
}

// Progress bars.

std::vector<std::wstring> & BarTexts () {
    // Shared by BarSkinProc, which has no access to the fixture, and the tests. It outlives a
    // single test, so Bar and Drawn clear it before use.
    static std::vector<std::wstring> s_texts;
    return s_texts;
}

// Sits on top of the progress control: it names CtlProgressProc as its base, notes each text the
// bar asks to draw, and still hands every message on so that the bar works as usual.
int32_t BarSkinProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY)
        *static_cast<FrameClassQuery *>(msg)->baseProc = CtlProgressProc;
    if (hdr.msgId == CTL_PROGRESS_MSG_DRAW_TEXT)
        BarTexts().push_back(static_cast<const FrameTextMsg *>(msg)->text);
    return FrameDefProc(hdr, msg, result);
}

// Derives from Slider for its logging parent. The bars use child id 2.
class Progress : public Slider {
protected:
    FrameId Bar (uint32_t style, MathRect rect = { 0, 0, 200, 30 }) {
        BarTexts().clear();
        return Create(m_parent, style, 2, BarSkinProc, nullptr, rect);
    }
    uint32_t Curr (FrameId id) { return Send<uint32_t>(id, CTL_PROGRESS_MSG_GET_CURR); }
    std::wstring Drawn (FrameId id) {
        BarTexts().clear();
        In([&] { FrameInvalidate(id); });
        Pass();
        return BarTexts().empty() ? L"<none>" : BarTexts().back();
    }
};

TEST_F(Progress, PercentsRatesAndDone) {
    FrameId bar = Bar(0);
    Send(bar, CTL_PROGRESS_MSG_SET_MAX, Word(3));
    // Half of 3 is 1.5, and the bar holds 1.
    Send(bar, CTL_PROGRESS_MSG_SET_PERCENT, Word(50));
    EXPECT_EQ(Curr(bar), 1u);
    // At 2 a second, each tick of 0.25 adds 0.5. Counting from 1 gives 1.5, 2, 2.5 and 3, read as
    // 1, 2, 2 and 3; had the half from the percent been kept, the first reading would be 2.
    In([&] { CtlProgressSetRate(bar, 2); });
    std::vector<uint32_t> seen;
    for (unsigned i = 0; i < 4; ++i) {
        Tick(0.25f);
        seen.push_back(Curr(bar));
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{ 1, 2, 2, 3 }));
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 2, CTL_PROGRESS_NOTIFY_DONE, 0 } }));
    Notes().clear();
    Tick(1);
    EXPECT_EQ(Curr(bar), 3u);
    // A negative rate runs the bar down: 3 - 4 * 0.5 = 1, and the next half second stops at 0
    // instead of -1. Reaching 0 this way reports done, just as reaching the maximum did.
    In([&] { CtlProgressSetRate(bar, -4); });
    Tick(0.5f);
    EXPECT_EQ(Curr(bar), 1u);
    EXPECT_TRUE(Notes().empty());
    Tick(0.5f);
    EXPECT_EQ(Curr(bar), 0u);
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 2, CTL_PROGRESS_NOTIFY_DONE, 0 } }));
    // Large numbers do not wrap.
    Send(bar, CTL_PROGRESS_MSG_SET_MAX, Word(100000000));
    // 100000000 * 50 is 5000000000, more than 32 bits hold, so the product has to be formed in a
    // wider type.
    Send(bar, CTL_PROGRESS_MSG_SET_PERCENT, Word(50));
    EXPECT_EQ(Curr(bar), 50000000u);
    In([&] { EXPECT_EQ(AssertionOf([&] { FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_RATE, nullptr, nullptr); }), "incrementsPerSecond"); });
}

TEST_F(Progress, AutomaticTexts) {
    FrameId percent = Bar(CTL_PROGRESS_STYLE_TEXT_PERCENT);
    Send(percent, CTL_PROGRESS_MSG_SET_MAX, Word(80000000));
    // 60000000 * 100 also exceeds 32 bits. The maximum of 0 that follows has to give 0% without a
    // division by it.
    Send(percent, CTL_PROGRESS_MSG_SET_CURR, Word(60000000));
    EXPECT_EQ(Drawn(percent), L"75%");
    Send(percent, CTL_PROGRESS_MSG_SET_MAX, Word(0));
    EXPECT_EQ(Drawn(percent), L"0%");
    In([&] { FrameDestroy(percent); });
    FrameId values = Bar(CTL_PROGRESS_STYLE_TEXT_VALUES);
    Send(values, CTL_PROGRESS_MSG_SET_CURR, Word(7));
    // No maximum was set here, so the 100 is the bar's initial one.
    EXPECT_EQ(Drawn(values), L"7 / 100");
    In([&] { EXPECT_EQ(AssertionOf([&] { FrameSendMessage(values, CTL_PROGRESS_MSG_SET_TEXT, nullptr, nullptr); }), "!FrameTestStyles(m_frameId, CTL_PROGRESS_AUTO_TEXT_STYLE_MASK)"); });
}

TEST_F(Progress, TextNeedsRoomAndAHorizontalBar) {
    float line = 0;
    In([&] { line = FrameGetTextStyleHeight(CTL_PROGRESS_TEXT_STYLE); });
    // Keeps the short case below at a height of more than 0.85 * 4 - 1 = 2.4, so that it is still
    // a real rectangle.
    ASSERT_GT(line, 4);
    struct Case {
        MathRect rect;
        bool shown;
    };
    // The first two cases lie one unit either side of 0.85 of a line's height. The third has ample
    // height but is taller than wide, which makes it a vertical bar, and those show no text.
    const Case cases[] = {
        { { 0, 0, 200, 0.85f * line + 1 }, true },
        { { 0, 0, 200, 0.85f * line - 1 }, false },
        { { 0, 0, 20, 200 }, false },
    };
    for (const Case & c : cases) {
        FrameId bar = Bar(CTL_PROGRESS_STYLE_TEXT_PERCENT, c.rect);
        EXPECT_EQ(Drawn(bar) != L"<none>", c.shown) << c.rect.y1;
        In([&] { FrameDestroy(bar); });
    }
}

TEST_F(Progress, BarsFillAndVerticalBarsFillUpwards) {
    FrameId bar = Bar(0, { 0, 0, 200, 30 });
    // 25 of the initial maximum of 100 fills a quarter of the 200 units, so 50.
    Send(bar, CTL_PROGRESS_MSG_SET_CURR, Word(25));
    Pass();
    ASSERT_EQ(Layer(bar, 4).Count(), 1u);
    EXPECT_EQ(RectOfInts(Bounds(Layer(bar, 4)[0])), (std::vector<int>{ 0, 0, 50, 30 }));
    FrameId up = Bar(0, { 250, 0, 270, 100 });
    Send(up, CTL_PROGRESS_MSG_SET_CURR, Word(40));
    Pass();
    ASSERT_EQ(Layer(up, 4).Count(), 1u);
    // The fill of a vertical bar is checked after its transform: 40 of 100 covers y from 0 to 40
    // over the full width of 20.
    MathRect r = PlacedBounds(Layer(up, 4)[0]);
    EXPECT_EQ(RectOfInts(r), (std::vector<int>{ 0, 0, 20, 40 }));
    // A maximum of 0 draws an empty bar; a value past it a full one.
    Send(bar, CTL_PROGRESS_MSG_SET_MAX, Word(0));
    Pass();
    EXPECT_EQ(RectOfInts(Bounds(Layer(bar, 4)[0])), (std::vector<int>{ 0, 0, 0, 30 }));
    // The value of 25 set earlier has outlived the maximum of 0. Against 10 it would be 2.5 times
    // the width, and the fill stops at 200.
    Send(bar, CTL_PROGRESS_MSG_SET_MAX, Word(10));
    Pass();
    EXPECT_EQ(RectOfInts(Bounds(Layer(bar, 4)[0])), (std::vector<int>{ 0, 0, 200, 30 }));
    // Wider than tall, so it is not vertical and may not be rotated.
    MathRect rect = { 0, 0, 10, 5 };
    In([&] { EXPECT_EQ(AssertionOf([&] { CtlProgressRotateRect(&rect); }), "CtlProgressRectIsVertical(*rect)"); });
}

TEST_F(Progress, FixedTextsAndLateDecodes) {
    // Language 1 has just the first string, so the test goes back to language 0 before it uses
    // string 1.
    Strings({ L"loading", L"later" }, { L"chargement" });
    const wchar_t * coded = nullptr;
    In([&] { coded = TextEncode(0); });
    FrameId bar = Bar(0);
    Send(bar, CTL_PROGRESS_MSG_SET_TEXT, coded);
    Decode();
    EXPECT_EQ(Drawn(bar), L"loading");
    // The text is not set again: the bar has to keep the coded form and decode it anew for the new
    // language.
    Language(1);
    Decode();
    EXPECT_EQ(Drawn(bar), L"chargement");
    Language(0);
    In([&] { coded = TextEncode(1); });
    Send(bar, CTL_PROGRESS_MSG_SET_TEXT, coded);
    // Clearing the text while the decode of "later" may still be under way. When that decode has
    // run its course, its result must not appear on the bar.
    Send(bar, CTL_PROGRESS_MSG_SET_TEXT, nullptr);
    Decode();
    EXPECT_EQ(Drawn(bar), L"<none>");
}

} // namespace
