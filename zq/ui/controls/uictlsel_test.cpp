// The game's selectable text, input-method windows and auto-complete box.
#include "zq/ui/controls/uictl.h"

#include "zq/ui/uiart.h"

#include "engine/controls/ctltest.h"

using namespace ctltest;

namespace {

// Gives the tests a parent 400 wide and 500 high. The height matters to the drop-down test, whose
// cases lie on either side of the parent's middle.
class Sel : public CtlTest {
protected:
    FrameId m_parent = 0;
    void SetUp () override {
        // The base fixture is set up first, since Parent is called on it right after.
        CtlTest::SetUp();
        m_parent = Parent({ 0, 0, 400, 500 });
    }
};

TEST_F(Sel, SelectableTextsAreHighlightedAndColoured) {
    FrameId item = Create(m_parent, 0, 1, UiCtlTextSelectableProc, nullptr, { 10, 10, 110, 30 });
    In([&] { FrameSendMessage(item, CTL_TEXTSEL_MSG_SET_TEXT, const_cast<wchar_t *>(L"entry"), nullptr); });
    MathRect margins = {};
    In([&] { FrameGetMargins(item, &margins); });
    EXPECT_EQ(RectOfInts(margins), (std::vector<int>{ 1, 0, 1, 2 }));
    // Layers are read after a Pass, here and again once the selection and the mouse have changed.
    Pass();
    // Neither selected nor under the mouse: no frame.
    In([&] { EXPECT_EQ(Layer(item, 5).Count(), 0u); });
    In([&] { EXPECT_TRUE(NearColor(TextColorOf(Layer(item, 6)[0]), 0xfff0f0f0)); });
    Send(item, CTL_TEXTSEL_MSG_SELECT);
    // A point 5 units inside the item, so that the move below puts the mouse over it.
    const MathVec2 p = At(item, 5, 5);
    Move(p.x, p.y);
    Pass();
    // Selected and under the mouse: image 2 of the highlight art on layer 5.
    In([&] {
        // Being selected and under the mouse at once still gives a single model, because one image
        // stands for the combined state.
        ASSERT_EQ(Layer(item, 5).Count(), 1u);
        // The bounds start the wrong way round, 1 and 0, so the vertices' own values replace them.
        float u0 = 1, u1 = 0;
        for (const Vertex & v : frgr::Vertices<Vertex>(Layer(item, 5)[0]))
            u0 = MathMin(u0, v.u), u1 = MathMax(u1, v.u);
        // With four images side by side, image 2 covers 2 / 4 = 0.5 to 3 / 4 = 0.75 of the width.
        EXPECT_NEAR(u0, 0.5f, 0.01f);
        EXPECT_NEAR(u1, 0.75f, 0.01f);
    });
    In([&] { EXPECT_TRUE(NearColor(TextColorOf(Layer(item, 6)[0]), 0xffffeab8)); });
}

TEST_F(Sel, TheEditBoxOpensTheGamesInputMethodWindows) {
    // The box is made with the input-method style and given the focus before any event is raised.
    FrameId box = Create(m_parent, CTL_EDIT_STYLE_ENABLE_IME, 2, UiCtlEditProc, nullptr, { 20, 300, 220, 330 });
    In([&] { FrameSetFocus(box); });
    EventImeStatus status = { 0, 1, 3 };
    Raise(EVENT_IME_STATUS, sizeof(status), &status);
    const wchar_t strings[] = { L'a', 0, L'b', 0 };
    // The event is a block of eight 32-bit words, 32 bytes, with the strings straight after it.
    // The header's last word is the length of the strings in bytes, not in characters.
    std::vector<uint8_t> bytes(32 + sizeof(strings));
    const uint32_t header[8] = { 0, 20, 1, 3, 0, 9, 2, sizeof(strings) };
    std::memcpy(bytes.data(), header, 32);
    std::memcpy(bytes.data() + 32, strings, sizeof(strings));
    Raise(EVENT_IME_CANDIDATE_OPEN, (unsigned)bytes.size(), bytes.data());
    FrameId cand = 0;
    In([&] {
        // The candidate window is the box's child 1 and the reading window further down is its
        // child 2. Inside the candidate window, child 0 is a page button and child 2 an entry.
        cand = FrameGetChild(box, 1);
        // A failed ASSERT leaves just this lambda, so it protects the checks below that use cand,
        // while the rest of the test still runs.
        ASSERT_NE(cand, 0u);
        EXPECT_TRUE(FrameHasClass(cand, UiCtlImeCandProc));
        EXPECT_TRUE(FrameHasClass(cand, UiCtlBackgroundProc));
        CtlImeCandMetrics m = {};
        FrameSendMessage(cand, CTL_IME_CAND_MSG_GET_METRICS, nullptr, &m);
        EXPECT_EQ(m.scrollGap, 3.0f);
        EXPECT_EQ(m.scrollProc, UiCtlScrollProc);
        // The page buttons are flat game buttons, the entries game texts.
        EXPECT_TRUE(FrameHasClass(FrameGetChild(cand, 0), UiCtlFlatBtnProc));
        EXPECT_TRUE(FrameHasClass(FrameGetChild(cand, 2), UiCtlTextSelectableProc));
    });
    const uint16_t reading[4] = { L'x', 0, L'y', 0 };
    std::vector<uint8_t> rb(sizeof(EventImeReading) + sizeof(reading));
    // As with the candidates, the last field is the byte length of the terminated strings that
    // follow the structure.
    EventImeReading evt = { 1, 2, 0, sizeof(reading) };
    std::memcpy(rb.data(), &evt, sizeof(evt));
    std::memcpy(rb.data() + sizeof(evt), reading, sizeof(reading));
    Raise(EVENT_IME_READING, (unsigned)rb.size(), rb.data());
    In([&] { EXPECT_TRUE(FrameHasClass(FrameGetChild(box, 2), UiCtlImeReadingProc)); });
    Pass();
}

TEST_F(Sel, TheAutoCompleteBoxNamesItsGameDropDown) {
    FrameId box = Create(m_parent, 0, 3, UiCtlEditAutoCompleteProc, nullptr, { 20, 200, 220, 230 });
    // Shows that the box's look was added on creation, on top of the auto-complete class.
    In([&] { EXPECT_TRUE(FrameHasClass(box, UiCtlEditBoxProc)); });
    CtlEditAutoCompleteStyle style = Send<CtlEditAutoCompleteStyle>(box, CTL_EDITAC_MSG_GET_STYLE);
    EXPECT_EQ(style.itemProc, UiCtlTextSelectableProc);
    EXPECT_EQ(style.listProc, UiCtlEditAutoCompleteListProc);
    EXPECT_EQ(style.leftInset, 1.0f);
    EXPECT_EQ(style.extraWidth, -1.0f);
    EXPECT_EQ(style.maxHeight, 100);
}

TEST_F(Sel, ADropDownOpenedUpwardsTurnsItsArtOver) {
    struct Case {
        MathRect rect;
        bool upward;
    };
    // In a parent 500 high the middle is near 250, and y grows upwards. The first list has its own
    // middle at (60 + 160) / 2 = 110 and hangs down, the second at (300 + 400) / 2 = 350 and opens
    // upward.
    const Case cases[] = {
        { { 20, 60, 220, 160 }, false },
        { { 20, 300, 220, 400 }, true },
    };
    for (const Case & c : cases) {
        FrameId list = Create(m_parent, 0, 4, UiCtlEditAutoCompleteListProc, nullptr, c.rect);
        Pass();
        In([&] {
            // The art's model: the one whose vertices span the whole list.
            const Vertex * first = nullptr;
            std::vector<Vertex> v;
            for (unsigned layer = 0; layer < FRAME_CONTENT_LAYERS && !first; ++layer)
                for (unsigned i = 0; i < Layer(list, layer).Count() && !first; ++i) {
                    // Three by three cells need four rows of four vertices, so 16 marks the art's
                    // model. The search stops at the first match, which keeps v, and the pointer
                    // into it, unchanged for the checks below.
                    v = frgr::Vertices<Vertex>(Layer(list, layer)[i]);
                    if (v.size() == 16)
                        first = &v[0];
                }
            ASSERT_TRUE(first);
            // The bottom row shows the art's bottom row, or its top one when
            // turned over; the cells keep their winding either way.
            EXPECT_EQ(v[0].y, 0);
            EXPECT_EQ(v[0].v > 0.5f, !c.upward) << c.rect.y0;
            // The rows run from bottom to top, so vertex 12 starts the top one. A v above 0.5 is
            // the lower half of the art, which belongs up here just when the list is turned over.
            EXPECT_EQ(v[12].v > 0.5f, c.upward) << c.rect.y0;
            MathRect m = {};
            FrameGetMargins(list, &m);
            EXPECT_EQ(RectOfInts(m), c.upward ? (std::vector<int>{ 4, 2, 4, 4 }) : (std::vector<int>{ 4, 4, 4, 2 }));
            // The next case creates its list under the same parent with the same id, 4, so this
            // one has to go first.
            FrameDestroy(list);
        });
    }
}

} // namespace
