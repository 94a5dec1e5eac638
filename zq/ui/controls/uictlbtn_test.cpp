// The game's buttons, tooltips and headings: art, images, margins and
// metrics by state.
#include "zq/ui/controls/uictl.h"

#include "engine/controls/ctltest.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtex2d.h"

#include <map>

using namespace ctltest;

namespace {

// Checks the button, tip and heading procedures by reading back what they put on the frame's
// layers, along with their margins and metrics. Art loads each art file once and gives its texture
// id, and ArtOf gives the ids of a layer's models in drawing order, so a comparison covers which
// art is used, how many pieces and in what order. Button makes a labelled button under a shared
// dialog and runs a pass, so its content exists before a test looks at it. Textures stay open
// until TearDown, which closes them before the base fixture goes.
class Skin : public CtlTest {
protected:
    FrameId m_parent = 0;
    std::map<uint32_t, HGrTexture> m_art;

    void SetUp () override {
        CtlTest::SetUp();
        m_parent = Create(0, 0, 0, DialogProc, nullptr, { 0, 0, 400, 300 });
    }
    void TearDown () override {
        In([&] {
            for (auto & [id, texture] : m_art)
                HandleClose(texture);
        });
        m_art.clear();
        CtlTest::TearDown();
    }
    // The texture id the frame system's art of a file id uses.
    uint32_t Art (uint32_t fileId) {
        uint32_t id = 0;
        In([&] {
            // One handle per file id, kept in the map, so asking again gives the same texture.
            if (!m_art.count(fileId))
                m_art[fileId] = GrTextureCreateFromFile(UiArtPath(fileId).chars, 0x30);
            id = GrRecordTextureId(m_art[fileId]);
        });
        return id;
    }
    // The texture ids of a layer's models.
    std::vector<uint32_t> ArtOf (FrameId id, unsigned layer) {
        std::vector<uint32_t> out;
        In([&] {
            for (HGrModel model : Layer(id, layer)) {
                frgr::Material m = frgr::MaterialOf(model);
                // A model without a texture counts as 0 and is not skipped, so the result has one
                // entry per model.
                out.push_back(m.textureIds.empty() ? 0 : m.textureIds[0]);
            }
        });
        return out;
    }
    FrameId Button (uint32_t style, uint32_t classFlags = 0, FrameProc proc = UiCtlBtnProc, float height = 30) {
        FrameId id = Create(m_parent, style, 1, proc, nullptr, { 10, 10, 110, 10 + height });
        // The flags belong to the UiCtlBtnProc class on the frame, and are set before the pass so
        // that the content is built with them.
        if (classFlags)
            In([&] { FrameSetClassFlags(id, UiCtlBtnProc, classFlags, 0); });
        In([&] { CtlBtnSetText(id, L"label"); });
        Pass();
        return id;
    }
    MathRect Margins (FrameId id) {
        MathRect m = {};
        In([&] { FrameGetMargins(id, &m); });
        return m;
    }
    // The first texel column of an image-list image model, in art pixels.
    float ImageU (FrameId id, unsigned layer, float artWidth) {
        float u = 1e9f;
        In([&] {
            for (const Vertex & v : frgr::Vertices<Vertex>(Layer(id, layer)[0]))
                u = MathMin(u, v.u);
        });
        // The smallest u lies at the centre of the first texel, hence the half: for column 42 of
        // art 128 wide, u is 42.5 / 128 and the result 42.
        return u * artWidth - 0.5f;
    }
};

TEST_F(Skin, PushButtonArtByStyleAndState) {
    struct Case {
        uint32_t style;
        uint32_t classFlags;
        bool checked, disabled;
        uint32_t art;
    };
    constexpr uint32_t PUSH = CTL_BTN_STYLE_PUSHLIKE;
    constexpr uint32_t TOGGLE = CTL_BTN_STYLE_PUSHLIKE | CTL_BTN_STYLE_CHECK;
    // Covers the order of the tests in BackgroundArt: disabled beats checked, and either the
    // default or the enter style selects the default art.
    const Case cases[] = {
        { PUSH | CTL_BTN_STYLE_DEFAULT, 0, false, false, UI_ART_BTN_DEFAULT },
        { TOGGLE | CTL_BTN_STYLE_DEFAULT, 0, true, false, UI_ART_BTN_DEFAULT_ACTIVE },
        { TOGGLE | CTL_BTN_STYLE_ENTER, 0, true, false, UI_ART_BTN_DEFAULT_ACTIVE },
        { PUSH, 0, false, false, UI_ART_BTN },
        { TOGGLE, 0, true, false, UI_ART_BTN_ACTIVE },
        { TOGGLE | CTL_BTN_STYLE_DEFAULT, 0, true, true, UI_ART_BTN_DISABLED },
        { PUSH, 0, false, true, UI_ART_BTN_DISABLED },
        { TOGGLE, UI_CTL_BTN_CHECK_ART, false, false, UI_ART_CHECK },
        { TOGGLE, UI_CTL_BTN_CHECK_ART, true, false, UI_ART_CHECK_ACTIVE },
        { TOGGLE, UI_CTL_BTN_CHECK_ART, true, true, UI_ART_CHECK_DISABLED },
    };
    // Each art file is a texture of its own.
    ASSERT_NE(Art(UI_ART_BTN), Art(UI_ART_BTN_ACTIVE));
    ASSERT_NE(Art(UI_ART_BTN), 0u);
    for (const Case & c : cases) {
        FrameId btn = Button(c.style, c.classFlags);
        In([&] {
            CtlBtnSetChecked(btn, c.checked);
            FrameEnable(btn, !c.disabled);
        });
        Pass();
        // A list of exactly one also shows that no hover art was added.
        EXPECT_EQ(ArtOf(btn, 0), std::vector<uint32_t>{ Art(c.art) }) << c.art;
        In([&] { FrameDestroy(btn); });
    }
    // Under the mouse the hover art goes over it.
    FrameId btn = Button(PUSH);
    const MathVec2 p = At(btn, 10, 10);
    Move(p.x, p.y);
    Pass();
    // The order matters: the background comes first and the hover art over it.
    EXPECT_EQ(ArtOf(btn, 0), (std::vector<uint32_t>{ Art(UI_ART_BTN), Art(UI_ART_BTN_HOVER) }));
    // Without the push-like style no frame art.
    FrameId plain = Button(CTL_BTN_STYLE_CHECK);
    EXPECT_TRUE(ArtOf(plain, 0).empty());
}

TEST_F(Skin, CheckImagesByState) {
    struct Case {
        bool checked, disabled, pressed;
        unsigned image;
    };
    // Pressed adds 1 and checked adds 2 while enabled; the disabled pair is 4 when checked and 5
    // when not.
    const Case cases[] = {
        { false, false, false, 0 },
        { true, false, false, 2 },
        { true, false, true, 3 },
        { false, false, true, 1 },
        { true, true, false, 4 },
        { false, true, false, 5 },
    };
    for (const Case & c : cases) {
        FrameId btn = Button(CTL_BTN_STYLE_CHECK);
        In([&] {
            CtlBtnSetChecked(btn, c.checked);
            FrameEnable(btn, !c.disabled);
        });
        const MathVec2 p = At(btn, 5, 15);
        if (c.pressed) {
            Move(p.x, p.y);
            Press(0, p.x, p.y, 1);
        }
        // Runs while the mouse button is still down, so the pushed state is what gets drawn.
        Pass();
        // The check image's layer is the engine button's image layer.
        unsigned layer = 0;
        // Looks for the layer instead of assuming its number, passing over the background on 0 and
        // the label on 6.
        for (unsigned l = 1; l < FRAME_CONTENT_LAYERS; ++l)
            if (l != 6 && Layer(btn, l).Count())
                layer = l;
        ASSERT_NE(layer, 0u);
        // Images are 21 columns wide, so image 3 is expected at column 63.
        EXPECT_NEAR(ImageU(btn, layer, 128), 21.0f * (float)c.image, 0.01f) << c.image;
        if (c.pressed)
            Release(0, p.x, p.y, 0);
        In([&] { FrameDestroy(btn); });
    }
    CtlBtnCheckMetrics m = Send<CtlBtnCheckMetrics>(Button(CTL_BTN_STYLE_CHECK), CTL_BTN_MSG_GET_CHECK_METRICS);
    EXPECT_EQ(m.height, 18);
    EXPECT_EQ(m.width, 18);
    EXPECT_EQ(m.gap, 4);
}

// The margins of buttons tall enough for them and a line.
TEST_F(Skin, ButtonMarginsWidthsAndLabels) {
    FrameId push = Button(CTL_BTN_STYLE_PUSHLIKE | CTL_BTN_STYLE_CHECK, 0, UiCtlBtnProc, 60);
    EXPECT_EQ(RectOfInts(Margins(push)), (std::vector<int>{ 10, 11, 10, 9 }));
    In([&] { CtlBtnSetChecked(push, true); });
    // The active shift of { 1, -1, -1, 1 } on { 10, 11, 10, 9 }; the sum on each axis stays 20.
    EXPECT_EQ(RectOfInts(Margins(push)), (std::vector<int>{ 11, 10, 9, 10 }));
    FrameId check = Button(CTL_BTN_STYLE_PUSHLIKE | CTL_BTN_STYLE_CHECK, UI_CTL_BTN_CHECK_ART, UiCtlBtnProc, 60);
    EXPECT_EQ(RectOfInts(Margins(check)), (std::vector<int>{ 6, 5, 8, 6 }));
    In([&] { CtlBtnSetChecked(check, true); });
    EXPECT_EQ(RectOfInts(Margins(check)), (std::vector<int>{ 6, 4, 8, 7 }));
    // Without the push-like style there is no frame art to keep clear of.
    EXPECT_EQ(RectOfInts(Margins(Button(CTL_BTN_STYLE_CHECK))), (std::vector<int>{ 0, 0, 0, 0 }));
    struct Case {
        uint32_t flags;
        float width;
    };
    // The first case sets both flags and expects 100, since that flag is tested first.
    for (const Case & c : { Case{ UI_CTL_BTN_MIN_WIDTH_100 | UI_CTL_BTN_MIN_WIDTH_120, 100 }, Case{ UI_CTL_BTN_MIN_WIDTH_120, 120 }, Case{ UI_CTL_BTN_MIN_WIDTH_100, 100 } }) {
        FrameId btn = Button(CTL_BTN_STYLE_PUSHLIKE, c.flags);
        MathVec2 size = {};
        In([&] { FrameMeasure(&size, btn, { 1000, 1000 }); });
        // The least width of the client area, within the margins of 20.
        EXPECT_EQ(size.x, c.width + 20) << c.flags;
    }
    // The label is white, grey when disabled.
    FrameId label = Button(CTL_BTN_STYLE_PUSHLIKE);
    In([&] { EXPECT_TRUE(NearColor(TextColorOf(Layer(label, 6)[0]), 0xffffffff)); });
    In([&] { FrameEnable(label, 0); });
    // The label's colour is chosen when it is drawn, so a new pass is needed after disabling.
    Pass();
    In([&] { EXPECT_TRUE(NearColor(TextColorOf(Layer(label, 6)[0]), 0xffa0a0a0)); });
}

// A button lower than its margins and a line of its label gives up its
// margins above and below alike, so that the line is not cut; a tall
// button keeps them.
TEST_F(Skin, LowButtonsKeepRoomForALine) {
    float line = 0;
    In([&] { line = FrameGetTextHeight(m_parent); });
    ASSERT_GT(line, 0.0f);
    // Covers partial room, an exact fit at line + 20, plenty of room, and a button lower than the
    // line itself.
    for (const float height : { line + 4, line + 12, line + 20, line + 40, line / 2 }) {
        FrameId btn = Create(m_parent, CTL_BTN_STYLE_PUSHLIKE, 2, UiCtlBtnProc, nullptr, { 10, 100, 110, 100 + height });
        In([&] { CtlBtnSetText(btn, L"Label"); });
        Pass();
        const MathRect m = Margins(btn);
        // The vertical margins add up to 20, so line + 4 keeps 4 / 20 = 0.2 of them: 2.2 and 1.8.
        const float keep = height >= line + 20 ? 1 : height > line ? (height - line) / 20
                                                                   : 0;
        EXPECT_NEAR(m.y0, 11 * keep, 0.01f) << height;
        EXPECT_NEAR(m.y1, 9 * keep, 0.01f) << height;
        // Only the vertical margins give way; the horizontal ones stay at 10.
        EXPECT_EQ(m.x0, 10.0f) << height;
        In([&] { FrameDestroy(btn); });
        Pass();
    }
}

TEST_F(Skin, FlatButtonsShowArtOnlyWhenPressedOrHovered) {
    FrameId flat = Button(CTL_BTN_STYLE_PUSHLIKE, 0, UiCtlFlatBtnProc);
    EXPECT_TRUE(ArtOf(flat, 0).empty());
    EXPECT_EQ(RectOfInts(Margins(flat)), (std::vector<int>{ 10, 10, 10, 10 }));
    const MathVec2 p = At(flat, 10, 10);
    Move(p.x, p.y);
    Pass();
    EXPECT_EQ(ArtOf(flat, 0), std::vector<uint32_t>{ Art(UI_ART_FLAT_HOVER) });
    Press(0, p.x, p.y, 1);
    Pass();
    // The mouse is still over the button, yet the pushed art stands alone.
    EXPECT_EQ(ArtOf(flat, 0), std::vector<uint32_t>{ Art(UI_ART_FLAT_PUSHED) });
    EXPECT_EQ(RectOfInts(Margins(flat)), (std::vector<int>{ 12, 8, 8, 12 }));
    Release(0, p.x, p.y, 0);
    CtlBtnCheckMetrics m = Send<CtlBtnCheckMetrics>(flat, CTL_BTN_MSG_GET_CHECK_METRICS);
    EXPECT_EQ(m.height, 32);
    EXPECT_EQ(m.gap, 8);
    // The check mark while checked, on layer 4.
    FrameId check = Button(CTL_BTN_STYLE_CHECK, 0, UiCtlFlatBtnProc);
    In([&] { CtlBtnSetChecked(check, true); });
    Pass();
    EXPECT_EQ(ArtOf(check, 4), std::vector<uint32_t>{ Art(UI_ART_FLAT_CHECK) });
}

TEST_F(Skin, TheExpandButtonTogglesOnPress) {
    // The check and click-on-press styles are not passed here; they come from the procedure's
    // answer to the class query.
    FrameId expand = Button(CTL_BTN_STYLE_PUSHLIKE, 0, UiCtlBtnExpandProc);
    // Compared with the whole mask, since a non-zero result would be satisfied by one of the two
    // styles.
    In([&] { EXPECT_TRUE(FrameTestStyles(expand, CTL_BTN_STYLE_CHECK | CTL_BTN_STYLE_CLICK_ON_PRESS) == (CTL_BTN_STYLE_CHECK | CTL_BTN_STYLE_CLICK_ON_PRESS)); });
    EXPECT_EQ(RectOfInts(Margins(expand)), (std::vector<int>{ 0, 0, 0, 0 }));
    EXPECT_NEAR(ImageU(expand, 0, 32), 0, 0.01f); // collapsed
    const MathVec2 p = At(expand, 10, 10);
    Move(p.x, p.y);
    Press(0, p.x, p.y, 1);
    // Checked before the mouse button is released, which shows that the press alone toggles it.
    In([&] { EXPECT_TRUE(CtlBtnIsChecked(expand)); });
    Pass();
    // Expanded under the mouse: image 3, at (16, 16) of the art.
    EXPECT_NEAR(ImageU(expand, 0, 32), 16, 0.01f);
    Release(0, p.x, p.y, 0);
    // Only the one image: no check image in its label area.
    unsigned images = 0;
    // Layer 0 holds the toggle image and 6 the label, so the other layers must add up to nothing.
    for (unsigned l = 1; l < FRAME_CONTENT_LAYERS; ++l)
        if (l != 6)
            images += Layer(expand, l).Count();
    EXPECT_EQ(images, 0u);
}

TEST_F(Skin, TipsTintsBordersAndTheCloseBox) {
    FrameId tip = Create(m_parent, 0, 2, UiCtlTipProc, nullptr, { 50, 50, 250, 150 });
    Pass();
    // The count without a tint is the baseline; a visible tint must add exactly one model to it.
    const size_t untinted = Layer(tip, 0).Count();
    EXPECT_EQ(ArtOf(tip, 1), std::vector<uint32_t>{ Art(UI_ART_TIP_BORDER) });
    EXPECT_EQ(RectOfInts(Margins(tip)), (std::vector<int>{ 7, 9, 7, 9 }));
    // A tint of alpha 0 is none.
    uint32_t tint = 0x00ff0000;
    Send(tip, UI_CTL_MSG_SET_TINT, &tint);
    Pass();
    EXPECT_EQ(Layer(tip, 0).Count(), untinted);
    tint = 0x80ff0000;
    Send(tip, UI_CTL_MSG_SET_TINT, &tint);
    Pass();
    ASSERT_EQ(Layer(tip, 0).Count(), untinted + 1);
    In([&] {
        // The tint is the last model of the layer, over the rest of the tip's background.
        HGrModel quad = Layer(tip, 0)[Layer(tip, 0).Count() - 1];
        EXPECT_TRUE(IsSolid(quad, 0x80ff0000));
        // The tip is 200 by 100 and the tint is inset by 2 on each side, giving 2 to 198 and 2 to
        // 98.
        EXPECT_EQ(RectOfInts(Bounds(quad)), (std::vector<int>{ 2, 2, 198, 98 }));
    });
    EXPECT_EQ(ArtOf(tip, 1), std::vector<uint32_t>{ Art(UI_ART_TIP_BORDER_TINTED) });

    FrameId closable = Create(m_parent, 0, 3, nullptr, nullptr, { 50, 160, 250, 260 });
    In([&] { FrameAddClass(closable, UiCtlTipProc, UI_CTL_TIP_CLOSE); });
    Pass();
    // With the close flag the last margin grows from 9 to 20.
    EXPECT_EQ(RectOfInts(Margins(closable)), (std::vector<int>{ 7, 9, 7, 20 }));
    ASSERT_EQ(Layer(closable, 2).Count(), 1u);
    // A box 16 by 16, ending 4 short of the tip's far edges at 200 and 100.
    In([&] { EXPECT_EQ(RectOfInts(Bounds(Layer(closable, 2)[0])), (std::vector<int>{ 180, 80, 196, 96 })); });
}

TEST_F(Skin, TheTipButtonForwardsToItsButton) {
    const wchar_t * label = nullptr;
    const void * record[1] = { label };
    FrameId tb = Create(m_parent, CTL_BTN_STYLE_CHECK, 4, UiCtlTipButtonProc, record, { 10, 200, 110, 230 });
    FrameId btn = 0;
    In([&] { btn = FrameGetChild(tb, 0); });
    ASSERT_NE(btn, 0u);
    In([&] { EXPECT_TRUE(FrameTestStyles(btn, CTL_BTN_STYLE_CHECK)); });
    // The button's messages go to the child.
    Send(tb, CTL_BTN_MSG_SET_CHECKED, Word(1));
    In([&] { EXPECT_TRUE(CtlBtnIsChecked(btn)); });
    // The child's notifications from 6 on come again from the frame.
    Notes().clear();
    In([&] {
        // The frame system's own notifications (here a moved rect) are
        // not raised again.
        FrameSetRect(btn, { 1, 1 }, { 50, 20 });
        FrameNotifyParent(btn, CTL_BTN_NOTIFY_CLICK, 5, nullptr);
    });
    // The note carries the outer frame's id 4 and not the child's, with the value 5 passed through
    // unchanged.
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 4, CTL_BTN_NOTIFY_CLICK, 5 } }));
    // Margins of the tip less 2; the tint stays its own.
    EXPECT_EQ(RectOfInts(Margins(tb)), (std::vector<int>{ 5, 7, 5, 7 }));
    uint32_t tint = 0xff00ff00;
    Send(tb, UI_CTL_MSG_SET_TINT, &tint);
    Pass();
    In([&] { EXPECT_TRUE(IsSolid(Layer(tb, 0)[Layer(tb, 0).Count() - 1], 0xff00ff00)); });
}

TEST_F(Skin, HeadingsAreWhiteOnTheirBand) {
    FrameId heading = Create(m_parent, 0, 5, UiCtlHeadingProc, nullptr, { 10, 250, 310, 290 });
    In([&] {
        CtlTextSetText(heading, L"Heading");
        // The style is set by the heading when it is created, with nothing asked for here.
        EXPECT_EQ(FrameGetTextStyle(heading), 8u);
    });
    Pass();
    EXPECT_EQ(ArtOf(heading, 2), std::vector<uint32_t>{ Art(UI_ART_HEADING) });
    EXPECT_EQ(RectOfInts(Margins(heading)), (std::vector<int>{ 12, 8, 12, 8 }));
}

} // namespace
