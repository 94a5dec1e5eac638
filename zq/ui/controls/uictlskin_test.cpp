// The game's panels, separators, scroll bars, sliders and edit boxes.
#include "zq/ui/controls/uictl.h"

#include "base/os/win32/ime/ime.h"

#include "engine/controls/ctltest.h"
#include "engine/event/event.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtex2d.h"

#include <map>

using namespace ctltest;

namespace {

// Fixture for tests that build controls under one 400 by 300 parent and compare what they drew
// with the art expected. Art gives the recorded id of a texture file and ArtOf gives the ids a
// frame's layer uses, so a check is a comparison of ids. A Pass has to run between a change to a
// frame and the reading of its layers.
class Panels : public CtlTest {
protected:
    FrameId m_parent = 0;
    // Owns one texture handle per file id until TearDown closes them.
    std::map<uint32_t, HGrTexture> m_art;

    void SetUp () override {
        CtlTest::SetUp();
        m_parent = Create(0, 0, 0, DialogProc, nullptr, { 0, 0, 400, 300 });
    }
    void TearDown () override {
        // The handles are closed before the base class tears down, inside In just as they were
        // created.
        In([&] {
            for (auto & [id, texture] : m_art)
                HandleClose(texture);
        });
        m_art.clear();
        CtlTest::TearDown();
    }
    uint32_t Art (uint32_t fileId) {
        uint32_t id = 0;
        In([&] {
            // Each file is loaded on the first request only, so repeated calls within a test give
            // the same id. The comparison with ArtOf holds as long as a control's own load of that
            // path records the same id.
            if (!m_art.count(fileId))
                m_art[fileId] = GrTextureCreateFromFile(UiArtPath(fileId).chars, 0x30);
            id = GrRecordTextureId(m_art[fileId]);
        });
        return id;
    }
    std::vector<uint32_t> ArtOf (FrameId id, unsigned layer) {
        std::vector<uint32_t> out;
        In([&] {
            for (HGrModel model : Layer(id, layer)) {
                frgr::Material m = frgr::MaterialOf(model);
                // A model without a texture gives 0 instead of being skipped, so the result has
                // one entry per model and its length can be checked too.
                out.push_back(m.textureIds.empty() ? 0 : m.textureIds[0]);
            }
        });
        return out;
    }
    MathRect Margins (FrameId id) {
        MathRect m = {};
        In([&] { FrameGetMargins(id, &m); });
        return m;
    }
    FrameId Background (uint32_t flags) {
        FrameId id = Create(m_parent, 0, 1, nullptr, nullptr, { 10, 10, 110, 60 });
        // The frame is created without a proc, and the background comes as an added class. The
        // Pass that follows draws it, so callers can read the layers straight away.
        In([&] { FrameAddClass(id, UiCtlBackgroundProc, flags); });
        Pass();
        return id;
    }
};

TEST_F(Panels, BackgroundsByClassFlags) {
    struct Case {
        uint32_t flags;
        uint32_t art;
        std::vector<int> margins;
    };
    // Flags can be combined, and the rows fix which one wins: INSET over VARIANT_A, and VARIANT_A
    // over VARIANT_B. Margins are listed x0, y0, x1, y1 with y growing upward, so { 4, 9, 4, 10 }
    // is 9 at the bottom and 10 at the top.
    const Case cases[] = {
        { 0, UI_ART_BG, { 6, 4, 6, 4 } },
        { UI_CTL_BG_INSET | UI_CTL_BG_VARIANT_A, UI_ART_BG_INSET, { 4, 9, 4, 10 } },
        { UI_CTL_BG_VARIANT_A | UI_CTL_BG_VARIANT_B, UI_ART_BG_A, { 6, 4, 6, 4 } },
        { UI_CTL_BG_VARIANT_B, UI_ART_BG_B, { 6, 4, 6, 4 } },
        { UI_CTL_BG_VARIANT_C, UI_ART_BG_C, { 6, 4, 6, 4 } },
    };
    for (const Case & c : cases) {
        FrameId bg = Background(c.flags);
        // Only the last model in layer 0 is compared, and back() needs the layer to hold at least
        // one.
        EXPECT_EQ(ArtOf(bg, 0).back(), Art(c.art)) << c.flags;
        EXPECT_EQ(RectOfInts(Margins(bg)), c.margins) << c.flags;
    }
    // The overlay draws on layer 9 only; the margins are those below.
    FrameId overlay = Background(UI_CTL_BG_OVERLAY | UI_CTL_BG_TRANSLUCENT);
    EXPECT_EQ(ArtOf(overlay, 9), std::vector<uint32_t>{ Art(UI_ART_BG_OVERLAY) });
    EXPECT_EQ(RectOfInts(Margins(overlay)), (std::vector<int>{ 0, 0, 0, 0 }));
    // The top byte is alpha: 0x80 is 128 of 255, about half, over plain white.
    In([&] { EXPECT_EQ(ColorOf(Layer(overlay, 9)[0]), 0x80ffffffu); });
}

TEST_F(Panels, SeparatorsByStyle) {
    float p = 0;
    // Read before the table is built because the expected sizes are multiples of it. At a scale of
    // 1 the plain separator is 8 high with margins of 3 and 4, which leaves 1 for the line; the
    // vertical one is 7 wide with 3 on either side, again leaving 1.
    In([&] { p = FrameGetPixelScale(); });
    struct Case {
        uint32_t style;
        float width, height; // measured, with the margins
        std::vector<float> margins;
    };
    const Case cases[] = {
        { 0, 0, 8 * p, { 0, 3 * p, 0, 4 * p } },
        { UI_CTL_SEPARATOR_VERTICAL, 7 * p, 0, { 3 * p, 0, 3 * p, 0 } },
        { UI_CTL_SEPARATOR_VERTICAL | UI_CTL_SEPARATOR_HEADING, 12 * p, 0, { 0, 0, 0, 0 } },
        { UI_CTL_SEPARATOR_HEADING, 0, 12 * p, { 0, 0, 0, 0 } },
    };
    for (const Case & c : cases) {
        FrameId sep = Create(m_parent, c.style, 2, UiCtlSeparatorProc, nullptr, { 10, 100, 110, 140 });
        MathRect m = Margins(sep);
        EXPECT_EQ((std::vector<float>{ m.x0, m.y0, m.x1, m.y1 }), c.margins) << c.style;
        MathVec2 size = {};
        In([&] { FrameMeasure(&size, sep, { 100, 40 }); });
        // A 0 in the table means that this axis is not checked for the style.
        if (c.width) {
            EXPECT_FLOAT_EQ(size.x, c.width) << c.style;
        }
        if (c.height) {
            EXPECT_FLOAT_EQ(size.y, c.height) << c.style;
        }
        Pass();
        EXPECT_EQ(Layer(sep, 0).Count(), 1u);
    }
}

TEST_F(Panels, ABorderFramesWithoutTakingTheMouse) {
    FrameId border = Create(m_parent, 0x300, 4, UiCtlFrameBorderProc, nullptr, { 20, 20, 220, 120 });
    Pass();
    EXPECT_EQ(ArtOf(border, 0), std::vector<uint32_t>{ Art(UI_ART_FRAME_BORDER) });
    EXPECT_EQ(RectOfInts(Margins(border)), (std::vector<int>{ 6, 6, 6, 6 }));
    // A border laid over other controls leaves their clicks to them.
    In([&] { EXPECT_EQ(IFrameLookup(border)->mouse.m_flags, 0u); });
}

TEST_F(Panels, APanelTitleBandShowsTheTitleAboveTheContent) {
    Strings({ L"Backpack" });
    // The title class adds 20 to the top margin of the background beneath it: 4 becomes 24, and 10
    // becomes 30 for the inset one. The untitled row expects the same margin and band, with no
    // text model.
    struct Case {
        uint32_t backgroundFlags; // the margins under the class
        bool titled;
        std::vector<int> margins;
        unsigned textModels;
    };
    const Case cases[] = {
        { 0, true, { 6, 4, 6, 24 }, 1 },
        { UI_CTL_BG_INSET, true, { 4, 9, 4, 30 }, 1 },
        { 0, false, { 6, 4, 6, 24 }, 0 },
    };
    for (const Case & c : cases) {
        FrameId panel = Background(c.backgroundFlags);
        In([&] {
            FrameAddClass(panel, UiCtlPanelTitleProc, 0);
            // Background has already run a Pass, so the frame is marked to be drawn again now that
            // it has another class.
            FrameInvalidate(panel);
            if (c.titled)
                FrameSetTitle(panel, TextEncode(0));
        });
        Decode();
        Pass();
        EXPECT_EQ(RectOfInts(Margins(panel)), c.margins) << c.backgroundFlags;
        EXPECT_EQ(ArtOf(panel, UI_CTL_PANEL_TITLE_LAYER_BAND), std::vector<uint32_t>{ Art(UI_ART_HEADING) });
        In([&] {
            const TArray<HGrModel> & text = Layer(panel, UI_CTL_PANEL_TITLE_LAYER_TEXT);
            // ASSERT_EQ returns from this lambda only, so the loop goes on with the next case. It
            // also guards the text[0] read below.
            ASSERT_EQ(text.Count(), c.textModels);
            // Along the top edge (y grows upward), in the title's colour.
            const MathRect band = Bounds(Layer(panel, UI_CTL_PANEL_TITLE_LAYER_BAND)[0]);
            EXPECT_EQ(band.y1 - band.y0, UI_CTL_PANEL_TITLE_HEIGHT);
            if (c.textModels) {
                const MathRect r = Bounds(text[0]);
                // One unit of slack on either edge lets the text's bounds reach slightly past the
                // band.
                EXPECT_GE(r.y0, band.y0 - 1);
                EXPECT_LE(r.y1, band.y1 + 1);
                EXPECT_TRUE(NearColor(TextColorOf(text[0]), UI_CTL_PANEL_TITLE_COLOR));
            }
        });
    }
}

TEST_F(Panels, ScrollBarsAndSliders) {
    FrameId bar = Create(m_parent, 0, 3, UiCtlScrollProc, nullptr, { 300, 10, 316, 210 });
    const CtlScrollRange range = { 0, 10 };
    // The range is passed by address, while the page size travels in the message pointer itself
    // through Word.
    Send(bar, CTL_SCROLL_MSG_SET_RANGE, &range);
    Send(bar, CTL_SCROLL_MSG_SET_PAGE, Word(2));
    Pass();
    CtlScrollMetrics m = Send<CtlScrollMetrics>(bar, CTL_SCROLL_MSG_GET_METRICS);
    EXPECT_EQ(m.thickness, 16);
    EXPECT_EQ(m.arrowLength, 16);
    std::vector<uint32_t> all;
    // Art is gathered from every content layer, so the check does not depend on which layer holds
    // the track or the thumb. Only their presence is tested; other art may be there as well.
    for (unsigned l = 0; l < FRAME_CONTENT_LAYERS; ++l)
        for (uint32_t a : ArtOf(bar, l))
            all.push_back(a);
    EXPECT_NE(std::find(all.begin(), all.end(), Art(UI_ART_SCROLL_TRACK_V)), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), Art(UI_ART_SCROLL_THUMB_V)), all.end());

    FrameId slider = Create(m_parent, 0, 4, UiCtlSliderProc, nullptr, { 10, 200, 210, 232 });
    Pass();
    CtlSliderMetrics sm = Send<CtlSliderMetrics>(slider, CTL_SLIDER_MSG_GET_METRICS);
    EXPECT_EQ(sm.trackThickness, 16);
    EXPECT_EQ(sm.thumbWidth, 32);
    // Sorting removes the layer order from the comparison. Unlike the scroll bar check this one is
    // exact: one track and one thumb, with nothing else drawn. It reads the slider afresh on each
    // call, so it serves again after the slider is disabled.
    auto sliderArt = [&] {
        std::vector<uint32_t> out;
        for (unsigned l = 0; l < FRAME_CONTENT_LAYERS; ++l)
            for (uint32_t a : ArtOf(slider, l))
                out.push_back(a);
        std::sort(out.begin(), out.end());
        return out;
    };
    std::vector<uint32_t> enabled = { Art(UI_ART_SLIDER_TRACK), Art(UI_ART_SLIDER_THUMB) };
    std::sort(enabled.begin(), enabled.end());
    EXPECT_EQ(sliderArt(), enabled);
    In([&] { FrameEnable(slider, 0); });
    Pass();
    std::vector<uint32_t> disabled = { Art(UI_ART_SLIDER_TRACK_DISABLED), Art(UI_ART_SLIDER_THUMB_DISABLED) };
    std::sort(disabled.begin(), disabled.end());
    EXPECT_EQ(sliderArt(), disabled);
}

TEST_F(Panels, IndicatorImagesAndBadModesFromTheSystem) {
    struct Case {
        uint32_t language, mode;
        int32_t image;
    };
    // An image of -1 means no indicator. The two covered IME_LANG_CHS rows hold 3 and 8 in the
    // upper half of the mode and give 18 and 23, both 5 apart; 9 in the same place already gives
    // none.
    const Case cases[] = {
        { IME_LANG_KOR, 0, 0 },
        { IME_LANG_KOR, 1, 1 },
        { IME_LANG_JPN, 9, 4 },
        { IME_LANG_CHT, 0x20000, 6 },
        { IME_LANG_CHS, 0x30000, 18 },
        { IME_LANG_CHS, 0x80000, 23 },
        // The system's pairs the images do not cover: none.
        { IME_LANG_CHS, 0x90000, -1 },
        { IME_LANG_CHT, 0x140000, -1 },
        { IME_LANG_KOR, 0x10000, -1 },
        { IME_LANG_JPN, 0xffff0000, -1 },
        { 24, 1, -1 },
        { 0xffffffff, 1, -1 },
    };
    for (const Case & c : cases)
        EXPECT_EQ(UiCtlImeIndicatorImage(c.language, c.mode), c.image) << c.language << " " << c.mode;
}

TEST_F(Panels, EditBoxesByFocusWithTheGameChildren) {
    FrameId box = Create(m_parent, CTL_EDIT_STYLE_ENABLE_IME, 5, UiCtlEditProc, nullptr, { 10, 250, 210, 280 });
    In([&] { EXPECT_TRUE(FrameHasClass(box, UiCtlEditBoxProc)); });
    Pass();
    EXPECT_EQ(ArtOf(box, 0), std::vector<uint32_t>{ Art(UI_ART_EDIT) });
    EXPECT_EQ(RectOfInts(Margins(box)), (std::vector<int>{ 6, 3, 6, 3 }));
    In([&] { FrameSetFocus(box); });
    Pass();
    EXPECT_EQ(ArtOf(box, 0), std::vector<uint32_t>{ Art(UI_ART_EDIT_FOCUS) });
    // The box still has the focus here, so the focus art needs both the focus and a box that can
    // be edited.
    Send(box, CTL_EDIT_MSG_SET_READ_ONLY, Word(1));
    Pass();
    EXPECT_EQ(ArtOf(box, 0), std::vector<uint32_t>{ Art(UI_ART_EDIT) });
    CtlEditChildProcs procs = Send<CtlEditChildProcs>(box, CTL_EDIT_MSG_GET_CHILD_PROCS);
    EXPECT_EQ(procs.scrollBarProc, UiCtlScrollProc);
    CtlEditCapsWarning warning = Send<CtlEditCapsWarning>(box, CTL_EDIT_MSG_GET_CAPS_WARNING);
    EXPECT_EQ(warning.classProc, UiCtlTipProc);
    EXPECT_NE(warning.codedText, nullptr);
    // A mode word the images do not cover draws no indicator and nothing
    // asserts.
    Send(box, CTL_EDIT_MSG_SET_READ_ONLY, Word(0));
    // The uncovered mode is delivered both as an event and as the stored state, while the box has
    // the focus and is editable again. The empty layer 9 therefore comes from the mode and not
    // from the box.
    EventImeStatus status = { 0, 0x90000, IME_LANG_CHS };
    Raise(EVENT_IME_STATUS, sizeof(status), &status);
    In([&] { EventSetImeState({ 0, 0x90000, IME_LANG_CHS }); });
    Pass();
    EXPECT_EQ(Layer(box, 9).Count(), 0u);
    In([&] { EventSetImeState({ 0, 0x30000, IME_LANG_CHS }); });
    // This time no event is raised, so the box is invalidated by hand before the Pass that should
    // draw the indicator.
    In([&] { FrameInvalidate(box); });
    Pass();
    EXPECT_EQ(Layer(box, 9).Count(), 1u);
}

} // namespace
