// The game's action, mission and stat progress looks: fills laid from strip
// art, fades, pulses, colour blends, arrows and overlays.
#include "zq/ui/controls/uictl.h"

#include "engine/controls/ctltest.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtex2d.h"

using namespace ctltest;

namespace {

// One expected piece: its left and right on the bar, and the texture range stretched over them.
// The pieces are listed in the order the model writes them, from the left end of the bar to the
// right.
struct PieceWant {
    float x0, x1, u0, u1;
};

// The expected numbers fit one rule: the image keeps its own width and slides along the bar as the
// value grows. For the 300 wide bar its left side goes from -180 at empty to 300 - 186 = 114 at
// full. Half way is -33, so the image shows from column 33 and its right side lands at -33 + 256 =
// 223. What the image doesn't cover is filled from one edge column.
TEST(ProgressFill, TheEdgeRunsFromTheLeftEndToTheRightEnd) {
    const float texel = 1.0f / 256;
    // The last two numbers are the columns that bound the edge, here 180 and 186. Column 180 sits
    // on the left end of the bar when empty, and column 186 on the right end when full.
    const UiCtlProgressFillSource action = { 0, 0, 1, 1, 256, 16, 180, 186 };
    const UiCtlProgressFillSource stat = { 0, 0, 1, 1, 16, 16, 5, 4 }; // an edge of -1
    struct Case {
        const UiCtlProgressFillSource * source;
        MathRect rect;
        uint32_t curr, max;
        std::vector<PieceWant> pieces;
    };
    // A piece whose two u values are equal repeats a single column. Half a texel in from either
    // side is the centre of that column, so filtering doesn't mix in a neighbour: 1/32 is the
    // centre of the first of 16 columns.
    const Case cases[] = {
        // No maximum: the edge at the left end, the last column past the image.
        { &action, { 0, 0, 300, 16 }, 7, 0, { { 0, 76, 180 * texel, 1 }, { 76, 300, 1 - texel / 2, 1 - texel / 2 } } },
        // Full: the edge at the right end, nothing of the image beyond it.
        { &action, { 0, 0, 300, 16 }, 100, 100, { { 0, 114, texel / 2, texel / 2 }, { 114, 300, 0, 186 * texel } } },
        // Past the maximum: no further than full.
        { &action, { 0, 0, 300, 16 }, 250, 100, { { 0, 114, texel / 2, texel / 2 }, { 114, 300, 0, 186 * texel } } },
        { &action, { 0, 0, 300, 16 }, 50, 100, { { 0, 223, 33 * texel, 1 }, { 223, 300, 1 - texel / 2, 1 - texel / 2 } } },
        { &stat, { 0, 0, 100, 10 }, 1, 1, { { 0, 95, 1.0f / 32, 1.0f / 32 }, { 95, 100, 0, 5.0f / 16 } } },
    };
    for (const Case & c : cases) {
        UiCtlProgressFillPiece pieces[3];
        const unsigned n = UiCtlProgressFillModel(*c.source, c.rect, c.curr, c.max, pieces);
        // An assertion rather than an expectation, because the loop below indexes both lists by n.
        // A differing count ends the test, with the remaining cases unchecked.
        ASSERT_EQ(n, c.pieces.size()) << c.curr << "/" << c.max;
        for (unsigned i = 0; i < n; ++i) {
            EXPECT_FLOAT_EQ(pieces[i].rect.x0, c.pieces[i].x0) << c.curr << "/" << c.max << " piece " << i;
            EXPECT_FLOAT_EQ(pieces[i].rect.x1, c.pieces[i].x1) << c.curr << "/" << c.max << " piece " << i;
            // The tolerance is far below half a texel of the 256 wide image, about 0.002, so a
            // range off by even that much still fails.
            EXPECT_NEAR(pieces[i].u0, c.pieces[i].u0, 1e-5f) << i;
            EXPECT_NEAR(pieces[i].u1, c.pieces[i].u1, 1e-5f) << i;
            EXPECT_EQ(pieces[i].rect.y0, c.rect.y0);
            EXPECT_EQ(pieces[i].rect.y1, c.rect.y1);
        }
    }
}

// Both functions take the time left, not the time passed: all of it left gives 0 or the old
// colour, none left gives 1 or the new colour. The blend drops fractions, so half of 0xff is 0x7f.
TEST(ProgressFill, FadesAndBlends) {
    EXPECT_EQ(UiCtlProgressSmoothstep(0.3f, 0.3f), 0);
    EXPECT_EQ(UiCtlProgressSmoothstep(0, 0.3f), 1);
    EXPECT_FLOAT_EQ(UiCtlProgressSmoothstep(0.1f, 0.2f), 0.5f);
    EXPECT_EQ(UiCtlProgressSmoothstep(5, 0), 1); // no duration: done
    EXPECT_EQ(UiCtlProgressBlend(0xff000000, 0xffff8040, 0, 0.5f), 0xffff8040u);
    EXPECT_EQ(UiCtlProgressBlend(0xff000000, 0xffff8040, 0.5f, 0.5f), 0xff000000u);
    EXPECT_EQ(UiCtlProgressBlend(0xff000000, 0xffff8040, 0.25f, 0.5f), 0xff7f4020u);
}

// Arrows step 10 apart, starting 10 beyond the text. In the 200 wide bar the middle is 100 and
// half of the text is 10, so the first is at 120. A negative count runs to the left instead.
TEST(ProgressFill, ArrowsStayInsideTheBarAndOutsideTheText) {
    struct Case {
        MathRect rect;
        int32_t arrows;
        float textWidth;
        std::vector<float> lefts;
    };
    // The left edges are compared in order, and a negative count lists the arrow nearest the text
    // first. With 30 arrows the run no longer starts at 60: nine remain, from 0 to 80.
    const Case cases[] = {
        { { 0, 0, 100, 16 }, 3, 0, { 60, 70, 80 } },
        { { 0, 0, 100, 16 }, -3, 0, { 30, 20, 10 } },
        { { 0, 0, 200, 16 }, 3, 20, { 120, 130, 140 } },
        { { 0, 0, 200, 16 }, -2, 20, { 70, 60 } },
        // More than fit: only those inside the bar.
        { { 0, 0, 100, 16 }, 30, 0, { 0, 10, 20, 30, 40, 50, 60, 70, 80 } },
        { { 0, 0, 100, 16 }, 0, 0, {} },
    };
    for (const Case & c : cases) {
        // Room for more than the largest count in the table, so it is the bar and not the buffer
        // that limits the 30 arrows.
        MathRect out[32];
        const unsigned n = UiCtlProgressArrowRects(c.rect, c.arrows, 16, 10, c.textWidth, out, 32);
        std::vector<float> lefts;
        for (unsigned i = 0; i < n; ++i) {
            lefts.push_back(out[i].x0);
            EXPECT_GE(out[i].x0, c.rect.x0);
            EXPECT_LE(out[i].x1, c.rect.x1);
            EXPECT_EQ(out[i].y0, 0);
            EXPECT_EQ(out[i].y1, 16);
        }
        EXPECT_EQ(lefts, c.lefts) << c.arrows << " text " << c.textWidth;
    }
    MathRect out[4];
    EXPECT_EQ(UiCtlProgressArrowRects({ 0, 0, 100, 16 }, 3, 0, 10, 0, out, 4), 0u); // no height: none
}

// Colour id 8 leaves the choice to the skin, and the ids below it count only with skin 5, where
// the fill is 10 plus the id. Skins don't map straight to fills: 6 stays 6, but 7 gives 8 and 8
// gives 9. UI_CTL_PROGRESS_FILLS is the answer for no art, which the bar draws flat.
TEST(ProgressFill, StatFillsBySkinAndColour) {
    struct Case {
        unsigned skin, colorId, fill;
    };
    const Case cases[] = {
        { 0, 8, 0 },
        { 6, 8, 6 },
        { 7, 8, 8 },
        { 8, 8, 9 },
        { 9, 8, UI_CTL_PROGRESS_FILLS },
        { 5, 0, 10 },
        { 5, 3, 13 },
        { 5, 7, 17 },
        { 2, 3, UI_CTL_PROGRESS_FILLS }, // a colour with another skin: flat
    };
    for (const Case & c : cases)
        EXPECT_EQ(UiCtlProgressStatFill(c.skin, c.colorId), c.fill) << c.skin << " " << c.colorId;
}

class ProgressLooks : public CtlTest {
protected:
    // The default rectangle is 300 by 16, the size used in the fill table above, so the same edge
    // positions turn up in the action tests. Extents read back are relative to the bar: they start
    // at 0, not at 10.
    FrameId Bar (FrameProc proc, uint32_t style = 0, MathRect rect = { 10, 10, 310, 26 }) {
        FrameId bar = Create(Parent(), style, 1, proc, nullptr, rect);
        Pass();
        return bar;
    }
    // The x extents of a layer's models, left to right.
    std::vector<std::pair<int, int>> Spans (FrameId bar, unsigned layer) {
        // Models are taken in layer order without sorting, so a test that compares the list also
        // checks the order in which they were laid.
        std::vector<std::pair<int, int>> out;
        In([&] {
            const TArray<HGrModel> & models = Layer(bar, layer);
            for (unsigned i = 0; i < models.Count(); ++i) {
                const MathRect b = Bounds(models[i]);
                out.push_back({ (int)MathRound(b.x0), (int)MathRound(b.x1) });
            }
        });
        return out;
    }
    // Alpha is the top byte of the colour. An empty list means the layer has no models, which
    // differs from a model present with alpha 0.
    std::vector<uint32_t> Alphas (FrameId bar, unsigned layer) {
        std::vector<uint32_t> out;
        In([&] {
            const TArray<HGrModel> & models = Layer(bar, layer);
            for (unsigned i = 0; i < models.Count(); ++i)
                out.push_back(ColorOf(models[i]) >> 24);
        });
        return out;
    }
    std::vector<uint32_t> Colors (FrameId bar, unsigned layer) {
        std::vector<uint32_t> out;
        In([&] {
            const TArray<HGrModel> & models = Layer(bar, layer);
            for (unsigned i = 0; i < models.Count(); ++i)
                out.push_back(ColorOf(models[i]));
        });
        return out;
    }
    // Loads the file itself to learn the id recorded for it, then closes its own handle. Comparing
    // with ArtOf relies on the same file giving the same id each time.
    uint32_t ArtId (uint32_t fileId) {
        uint32_t id = 0;
        In([&] {
            HGrTexture texture = GrTextureCreateFromFile(UiArtPath(fileId).chars, 0x30);
            id = GrRecordTextureId(texture);
            HandleClose(texture);
        });
        return id;
    }
    // Looks only at the first texture of the first model, so the layer must hold at least one
    // model. A model without textures gives 0.
    uint32_t ArtOf (FrameId bar, unsigned layer) {
        uint32_t out = 0;
        In([&] {
            frgr::Material m = frgr::MaterialOf(Layer(bar, layer)[0]);
            out = m.textureIds.empty() ? 0 : m.textureIds[0];
        });
        return out;
    }
    // The maximum goes first, so the current value arrives with its own maximum already in place.
    void Value (FrameId bar, uint32_t curr, uint32_t max) {
        Send(bar, CTL_PROGRESS_MSG_SET_MAX, Word(max));
        Send(bar, CTL_PROGRESS_MSG_SET_CURR, Word(curr));
        Pass();
    }
    // Flat means the first model is the solid 0xffff00ff. The count is tested before indexing, so
    // an empty layer gives false.
    bool Flat (FrameId bar, unsigned layer) {
        bool flat = false;
        In([&] { flat = Layer(bar, layer).Count() > 0 && IsSolid(Layer(bar, layer)[0], 0xffff00ff); });
        return flat;
    }
};

TEST_F(ProgressLooks, ActionFillsFromItsArtOrFlatWithout) {
    FrameId bar = Bar(UiCtlProgressActionProc);
    Value(bar, 30, 100);
    // No skin: the filled part and the rest as flat quads.
    EXPECT_EQ(Spans(bar, 4), (std::vector<std::pair<int, int>>{ { 0, 90 }, { 90, 300 } }));
    EXPECT_TRUE(Flat(bar, 4));
    // From here the extents come from the strip art: 100 of 100 splits at 114 and 0 of 0 at 76, as
    // in the fill table, where a flat fill would split in proportion to the value.
    Send(bar, UI_CTL_PROGRESS_MSG_SET_ACTION_SKIN, Word(0));
    Pass();
    EXPECT_TRUE(Alphas(bar, 5).empty()); // from none: no fade
    Value(bar, 100, 100);
    EXPECT_EQ(Spans(bar, 4), (std::vector<std::pair<int, int>>{ { 0, 114 }, { 114, 300 } }));
    EXPECT_FALSE(Flat(bar, 4));
    Value(bar, 0, 0);
    EXPECT_EQ(Spans(bar, 4), (std::vector<std::pair<int, int>>{ { 0, 76 }, { 76, 300 } }));
    // The frame around the bar.
    EXPECT_EQ(Spans(bar, 8), (std::vector<std::pair<int, int>>{ { -3, 304 } }));
    EXPECT_EQ(ArtOf(bar, 8), ArtId(UI_ART_PROGRESS_ACTION_FRAME));
    MathRect m = {};
    In([&] { FrameGetMargins(bar, &m); });
    EXPECT_EQ(RectOfInts(m), (std::vector<int>{ 4, 2, 4, 2 }));
}

TEST_F(ProgressLooks, AnActionSkinChangeFadesTheOldArtOut) {
    FrameId bar = Bar(UiCtlProgressActionProc);
    Value(bar, 50, 100);
    // Going from no skin to skin 0 starts no fade, so the fade seen below comes from the change to
    // skin 1 alone.
    Send(bar, UI_CTL_PROGRESS_MSG_SET_ACTION_SKIN, Word(0));
    Send(bar, UI_CTL_PROGRESS_MSG_SET_ACTION_SKIN, Word(1));
    Pass();
    EXPECT_EQ(Alphas(bar, 5), (std::vector<uint32_t>{ 255, 255 }));
    // Half of the 0.3 second fade, where the smoothstep is 0.5: 127.5 rounds to 128. The new art
    // on layer 4 is opaque throughout; only the old art on layer 5 changes.
    Tick(0.15f);
    EXPECT_EQ(Alphas(bar, 5), (std::vector<uint32_t>{ 128, 128 }));
    EXPECT_EQ(Alphas(bar, 4), (std::vector<uint32_t>{ 255, 255 }));
    Tick(0.2f);
    Pass();
    EXPECT_TRUE(Alphas(bar, 5).empty());
    // The frame's opacity reaches every model.
    In([&] { FrameSetOpacity(bar, 0.5f); });
    EXPECT_EQ(Alphas(bar, 4), (std::vector<uint32_t>{ 128, 128 }));
    // To none: at once.
    Send(bar, UI_CTL_PROGRESS_MSG_SET_ACTION_SKIN, Word(UI_CTL_PROGRESS_ACTION_SKINS));
    Pass();
    EXPECT_TRUE(Alphas(bar, 5).empty());
    EXPECT_TRUE(Flat(bar, 4));
}

TEST_F(ProgressLooks, APulseRisesForAFifthOfASecondAndFallsForOne) {
    FrameId bar = Bar(UiCtlProgressActionProc);
    Send(bar, UI_CTL_PROGRESS_MSG_PULSE_ALT);
    Pass();
    EXPECT_EQ(ArtOf(bar, 9), ArtId(UI_ART_PROGRESS_ACTION_PULSE_ALT));
    EXPECT_EQ(Alphas(bar, 9), (std::vector<uint32_t>{ 0 }));
    // Each step adds to the time before it. The last one ends 0.95 seconds into the fall, with
    // 0.05 left: 3 * 0.05^2 - 2 * 0.05^3 = 0.00725, and times 255 that is about 2.
    const std::pair<float, uint32_t> steps[] = { { 0.1f, 128 }, { 0.1f, 255 }, { 0.5f, 128 }, { 0.45f, 2 } };
    for (const auto & step : steps) {
        Tick(step.first);
        EXPECT_EQ(Alphas(bar, 9), (std::vector<uint32_t>{ step.second }));
    }
    // The total is now 1.25 seconds, past the 1.2 of rise and fall, and the model is gone rather
    // than left at alpha 0.
    Tick(0.1f);
    Pass();
    EXPECT_TRUE(Alphas(bar, 9).empty());
}

TEST_F(ProgressLooks, MissionColoursBlendToTheirNewColours) {
    FrameId bar = Bar(UiCtlProgressMarkerProc);
    Value(bar, 40, 100);
    EXPECT_FALSE(Spans(bar, 4).empty());
    EXPECT_FALSE(Spans(bar, 5).empty());
    EXPECT_EQ(Colors(bar, 8), (std::vector<uint32_t>{ 0xffffffff }));
    const uint32_t red = 0xffff0000, blue = 0xff0000ff;
    Send(bar, UI_CTL_PROGRESS_MSG_SET_BORDER_COLOR, &red);
    Send(bar, UI_CTL_PROGRESS_MSG_SET_FILL_COLOR, &blue);
    // Setting a colour changes nothing by itself: the blend starts at the old colour and moves
    // only with time. After 0.25 of its 0.5 seconds, white to red has green and blue at 0x7f.
    EXPECT_EQ(Colors(bar, 8), (std::vector<uint32_t>{ 0xffffffff }));
    Tick(0.25f);
    EXPECT_EQ(Colors(bar, 8), (std::vector<uint32_t>{ 0xffff7f7f }));
    for (uint32_t c : Colors(bar, 4))
        EXPECT_EQ(c, 0xff7f7fffu);
    Tick(0.3f);
    EXPECT_EQ(Colors(bar, 8), (std::vector<uint32_t>{ red }));
    // A new colour mid-way starts from the colour shown.
    const uint32_t black = 0xff000000;
    Send(bar, UI_CTL_PROGRESS_MSG_SET_BORDER_COLOR, &black);
    Tick(0.25f);
    EXPECT_EQ(Colors(bar, 8), (std::vector<uint32_t>{ 0xff7f0000 }));
    // Red now blends from the shown 0x7f, with a fresh half second. Half way is (0x7f + 0xff) / 2
    // = 0xbf; a start from black would give 0x7f here.
    Send(bar, UI_CTL_PROGRESS_MSG_SET_BORDER_COLOR, &red);
    Tick(0.25f);
    EXPECT_EQ(Colors(bar, 8), (std::vector<uint32_t>{ 0xffbf0000 }));
}

// Layer 5 serves both the fading old art and the ghost fill, so the test sees it empty before it
// sets a ghost.
TEST_F(ProgressLooks, StatFillsGhostAndOverlays) {
    FrameId bar = Bar(UiCtlProgressStatProc);
    Value(bar, 50, 100);
    EXPECT_TRUE(Flat(bar, 4));
    // From none: at once.
    Send(bar, UI_CTL_PROGRESS_MSG_SET_STAT_SKIN, Word(0));
    Pass();
    EXPECT_FALSE(Flat(bar, 4));
    EXPECT_TRUE(Spans(bar, 5).empty());
    // Between two arts: the old one fades in a fifth of a second.
    Send(bar, UI_CTL_PROGRESS_MSG_SET_STAT_SKIN, Word(1));
    Pass();
    EXPECT_FALSE(Spans(bar, 5).empty());
    Tick(0.1f);
    for (uint32_t a : Alphas(bar, 5))
        EXPECT_EQ(a, 128u);
    Tick(0.2f);
    Pass();
    EXPECT_TRUE(Spans(bar, 5).empty());
    // A colour with a skin other than 5: flat.
    Send(bar, UI_CTL_PROGRESS_MSG_SET_COLOR_ID, Word(3));
    Pass();
    EXPECT_TRUE(Flat(bar, 4));
    EXPECT_TRUE(Spans(bar, 5).empty());
    // The ghost value below the maximum: its fill on layer 5.
    Send(bar, UI_CTL_PROGRESS_MSG_SET_GHOST, Word(80));
    Pass();
    std::vector<std::pair<int, int>> ghost = Spans(bar, 5);
    ASSERT_FALSE(ghost.empty());
    EXPECT_EQ(ghost.front().first, 0);
    EXPECT_EQ(ghost.back().second, 300);
    // This value takes the ghost away, and layer 5 empties at once.
    Send(bar, UI_CTL_PROGRESS_MSG_SET_GHOST, Word(0xffffffffu));
    Pass();
    EXPECT_TRUE(Spans(bar, 5).empty());
    // Overlays by bit.
    struct Case {
        bool highlight, selected;
        uint32_t art;
    };
    const Case cases[] = {
        { true, false, UI_ART_PROGRESS_HIGHLIGHT },
        { true, true, UI_ART_PROGRESS_SELECTED_HIGHLIGHT },
        { false, true, UI_ART_PROGRESS_SELECTED },
    };
    for (const Case & c : cases) {
        // The bar keeps both flags from case to case, so each case sends both. With the two set,
        // one combined art is drawn instead of two overlays.
        Send(bar, UI_CTL_PROGRESS_MSG_SET_HIGHLIGHT, Word(c.highlight));
        Send(bar, UI_CTL_PROGRESS_MSG_SET_SELECTED, Word(c.selected));
        Pass();
        EXPECT_EQ(ArtOf(bar, 9), ArtId(c.art)) << c.highlight << c.selected;
        EXPECT_EQ(Spans(bar, 9), (std::vector<std::pair<int, int>>{ { -2, 302 } }));
    }
    EXPECT_EQ(ArtOf(bar, 6), ArtId(UI_ART_PROGRESS_STAT_FRAME));
}

TEST_F(ProgressLooks, AFaintStatBarDrawsEveryModelAt60) {
    FrameId bar = Bar(UiCtlProgressStatProc, UI_CTL_PROGRESS_STAT_STYLE_FAINT | UI_CTL_PROGRESS_STAT_STYLE_WIDE_FRAME);
    Send(bar, UI_CTL_PROGRESS_MSG_SET_STAT_SKIN, Word(0));
    // On a bar without the faint style this change between two arts would leave the old one fading
    // on layer 5.
    Send(bar, UI_CTL_PROGRESS_MSG_SET_STAT_SKIN, Word(1));
    Value(bar, 50, 100);
    EXPECT_TRUE(Spans(bar, 5).empty()); // no fade
    for (unsigned layer : { 4u, 6u })
        for (uint32_t a : Alphas(bar, layer))
            EXPECT_EQ(a, 60u) << layer;
    EXPECT_EQ(ArtOf(bar, 6), ArtId(UI_ART_PROGRESS_STAT_FRAME_WIDE));
    EXPECT_EQ(Spans(bar, 6), (std::vector<std::pair<int, int>>{ { -7, 307 } }));
}

// The bar is 16 wide and 100 high, and its fill is laid out lying down. A quarter of the height
// becomes 0 to 25 along x, and the width becomes -16 to 0 along y.
TEST_F(ProgressLooks, AVerticalBarFillsUpwards) {
    FrameId bar = Bar(UiCtlProgressStatProc, 0, { 10, 10, 26, 110 });
    Value(bar, 25, 100);
    // Starts inside out, so that the comparison at the end fails if the lambda never sets it: a
    // failed assertion in there leaves only the lambda, not the test.
    MathRect all = { 1e9f, 1e9f, -1e9f, -1e9f };
    In([&] {
        const TArray<HGrModel> & models = Layer(bar, 4);
        ASSERT_EQ(models.Count(), 2u);
        // The filled quad is the lowest quarter once turned back.
        GrModelGetTransform(models[0], 0);
        all = Bounds(models[0]);
    });
    EXPECT_EQ(RectOfInts(all), (std::vector<int>{ 0, -16, 25, 0 })); // laid turned: {b, -r, t, -l}
}

} // namespace
