#include "engine/gr/fnt/fnt.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Band : FntBand {
    ~Band() { FntBandFree(this); }
};

const FntScreenClip OPEN = { -1e6f, -1e6f, 1e6f, 1e6f };

} // namespace

static bool operator== (const FntClip & a, const FntClip & b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

static std::ostream & operator<< (std::ostream & os, const FntClip & c) {
    return os << "{" << c.left << ", " << c.top << ", " << c.right << ", " << c.bottom << "}";
}

static bool operator== (const FntBandRect & a, const FntBandRect & b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

static std::ostream & operator<< (std::ostream & os, const FntBandRect & c) {
    return os << "{" << c.left << ", " << c.top << ", " << c.right << ", " << c.bottom << "}";
}

TEST(FntBand, ClipsTheStringImageOnEachSide) {
    // A 100 x 20 image drawn 20 units high at the origin: one unit a
    // texel; y grows upward.
    const struct {
        const char * what;
        float height;
        FntPoint2 pos;
        FntScreenClip clip;
        FntClip visible;
    } cases[] = {
        { "inside", 20, { 0, 0 }, { -10, -10, 200, 200 }, { 0, 0, 100, 20 } },
        { "left cut", 20, { 0, 0 }, { 30.5f, -10, 200, 200 }, { 30, 0, 100, 20 } },
        { "right cut", 20, { 0, 0 }, { -10, -10, 70.5f, 200 }, { 0, 0, 71, 20 } },
        { "bottom cut", 20, { 0, 0 }, { -10, 5.5f, 200, 200 }, { 0, 0, 100, 15 } },
        { "top cut", 20, { 0, 0 }, { -10, -10, 200, 12.5f }, { 0, 7, 100, 20 } },
        { "twice the height", 40, { 10, 0 }, { 50, -10, 1000, 1000 }, { 20, 0, 100, 20 } },
        { "wholly left", 20, { 0, 0 }, { 110, -10, 200, 200 }, { 0, 0, 0, 0 } },
        { "wholly right", 20, { 0, 0 }, { -200, -10, -5, 200 }, { 0, 0, 0, 0 } },
        { "wholly below", 20, { 0, 0 }, { -10, 30, 200, 200 }, { 0, 0, 0, 0 } },
        { "wholly above", 20, { 0, 0 }, { -10, -200, 200, -5 }, { 0, 0, 0, 0 } },
        { "far left", 20, { -1e9f, 0 }, { 0, 0, 800, 600 }, { 0, 0, 0, 0 } },
        { "far right", 20, { 1e9f, 0 }, { 0, 0, 800, 600 }, { 0, 0, 0, 0 } },
        { "far below", 20, { 0, -1e9f }, { 0, 0, 800, 600 }, { 0, 0, 0, 0 } },
        { "far above", 20, { 0, 1e9f }, { 0, 0, 800, 600 }, { 0, 0, 0, 0 } },
        { "no height", 0, { 0, 0 }, OPEN, { 0, 0, 0, 0 } },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.what);
        Band band;
        FntBandInit(&band, c.height, c.pos, c.clip, { 100, 20 });
        EXPECT_EQ(band.m_clip, c.visible);
        if (c.visible.right == 0) {
            // A hidden string: a 4 x 4 band and one empty band.
            EXPECT_EQ(band.m_bandDims.x, 4u);
            EXPECT_EQ(band.m_bandDims.y, 4u);
            FntBandRect rect;
            EXPECT_TRUE(FntBandGetBand(&band, 0, nullptr, &rect, nullptr));
            EXPECT_FALSE(FntBandGetBand(&band, 1, nullptr, &rect, nullptr));
        }
    }
    Band empty;
    FntBandInit(&empty, 20, { 0, 0 }, OPEN, { 0, 20 });
    EXPECT_EQ(empty.m_clip, (FntClip{ 0, 0, 0, 0 }));
}

TEST(FntBand, CutsAWideStringIntoOverlappingBands) {
    Band band;
    FntBandInit(&band, 16, { 0, 0 }, OPEN, { 300, 16 });
    ASSERT_EQ(band.m_clip, (FntClip{ 0, 0, 300, 16 }));
    EXPECT_EQ(band.m_bandDims.x, 256u);
    EXPECT_EQ(band.m_bandDims.y, 32u);
    EXPECT_EQ(band.m_levelCount, 9u);
    Coord2u dims;
    FntBandRect rect;
    int32_t next;
    ASSERT_TRUE(FntBandGetBand(&band, 0, &dims, &rect, &next));
    EXPECT_EQ(rect, (FntBandRect{ -1, 0, 255, 16 }));
    EXPECT_EQ(dims.x, 256u);
    EXPECT_EQ(next, 254);
    ASSERT_TRUE(FntBandGetBand(&band, 1, &dims, &rect, &next));
    EXPECT_EQ(rect, (FntBandRect{ 254, 0, 301, 16 }));
    EXPECT_EQ(dims.x, 64u);
    EXPECT_EQ(dims.y, 32u);
    EXPECT_FALSE(FntBandGetBand(&band, 2, &dims, nullptr, nullptr));

    FntPages pages = FntBandGetPages(&band);
    EXPECT_EQ(pages.pages, 1u);
    EXPECT_EQ(pages.lastPageDims.x, 256u);
    EXPECT_EQ(pages.lastPageDims.y, 64u);
    EXPECT_EQ(pages.fullPageDims.y, 64u);
    EXPECT_EQ(pages.lastLevels, 9u);
    EXPECT_EQ(pages.fullLevels, 9u);
    FntPagePos place = FntBandGetPagePos(&band, 1);
    EXPECT_EQ(place.page, 0u);
    EXPECT_EQ(place.pos.y, 32u);

    // The level block: pointers, then each level packed, level 0 first.
    uint8_t ** levels = FntBandGetLevels(&band);
    for (uint32_t i = 0; i + 1 < band.m_levelCount; ++i) {
        uint32_t w = 256 >> i, h = 32 >> i;
        EXPECT_EQ(levels[i + 1] - levels[i], (ptrdiff_t)((w ? w : 1) * (h ? h : 1))) << i;
    }
    EXPECT_EQ((void *)levels[0], (void *)(levels + 9));
    levels[0][0] = 7;
    levels[0][64 * 32] = 9;
    EXPECT_EQ(FntBandClear(&band, { 64, 32 }), levels[0]);
    EXPECT_EQ(levels[0][0], 0);
    EXPECT_EQ(levels[0][64 * 32], 9);
}

TEST(FntBand, StacksBandsIntoPages) {
    const struct {
        const char * what;
        Coord2u extent;
        uint32_t bands;
        uint32_t pages;
        Coord2u full;
        Coord2u last;
    } cases[] = {
        // Band height 16; one band of 202 columns: 256 x 16 would pass
        // 8:1, so the height doubles once.
        { "one band of height 16", { 200, 15 }, 1, 1, { 256, 32 }, { 256, 32 } },
        // Band height 32: eight bands a page, the ninth alone on the last.
        { "nine bands of height 32", { 2100, 31 }, 9, 2, { 256, 256 }, { 64, 32 } },
        { "three bands of height 64", { 600, 40 }, 3, 1, { 256, 256 }, { 256, 256 } },
        { "a small string", { 10, 3 }, 1, 1, { 16, 4 }, { 16, 4 } },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.what);
        Band band;
        FntBandInit(&band, (float)c.extent.y, { 0, 0 }, OPEN, c.extent);
        uint32_t n = 0;
        Coord2u dims;
        while (FntBandGetBand(&band, n, &dims, nullptr, nullptr))
            ++n;
        EXPECT_EQ(n, c.bands);
        FntPages pages = FntBandGetPages(&band);
        EXPECT_EQ(pages.pages, c.pages);
        EXPECT_EQ(pages.fullPageDims.x, c.full.x);
        EXPECT_EQ(pages.fullPageDims.y, c.full.y);
        EXPECT_EQ(pages.lastPageDims.x, c.last.x);
        EXPECT_EQ(pages.lastPageDims.y, c.last.y);
        FntPagePos last = FntBandGetPagePos(&band, n - 1);
        EXPECT_EQ(last.page, c.pages - 1);
    }
}

TEST(FntPen, SpacesPlacesAndAdvances) {
    FntPen pen;
    FntPenInit(&pen, 10);
    EXPECT_EQ(FntPenSpace(&pen, 5), 10u);
    EXPECT_EQ(pen.x, 15u);
    for (uint32_t e : pen.edge)
        EXPECT_EQ(e, 15u);
    FntPenClear(&pen);
    EXPECT_EQ(pen.x, 0u);
    EXPECT_EQ(pen.edge[3], 0u);

    // Without a profile: past the first quarter's edge.
    FntProfile plain = { { 0, 0, 0, 0 }, { 6, 6, 6, 6 }, 0 };
    pen = { 3, { 8, 1, 1, 1 } };
    EXPECT_EQ(FntPenPlace(&pen, plain, 1, false), 9u);
    EXPECT_EQ(FntPenAdvance(&pen, plain, 1), 16u);
    EXPECT_EQ(pen.x, 10u);
    for (uint32_t e : pen.edge)
        EXPECT_EQ(e, 16u);

    // A profile whose first quarter has no ink: the first quarter's edge
    // is left out of the tight placement but still bounds the overlap to
    // a third of the glyph's inked width (6 / 3 = 2).
    FntProfile lower = { { FNT_PROFILE_NO_INK, 0, 1, 0 }, { 0, 6, 4, 6 }, 1 };
    pen = { 0, { 20, 4, 4, 4 } };
    EXPECT_EQ(FntPenPlace(&pen, lower, 1, false), 18u);
    EXPECT_EQ(FntPenAdvance(&pen, lower, 1), 25u);
    EXPECT_EQ(pen.edge[0], 21u);
    EXPECT_EQ(pen.edge[1], 25u);
    EXPECT_EQ(pen.edge[2], 24u);

    // Tight placement: the glyph's ink starts where each quarter's ink
    // ends (its left column 2 may sit left of the edge), but at most a
    // third of its inked width (5 / 3 = 1) into the ink before it.
    FntProfile tight = { { 2, 0, 0, 0 }, { 3, 5, 5, 5 }, 1 };
    pen = { 0, { 10, 5, 5, 5 } };
    EXPECT_EQ(FntPenPlace(&pen, tight, 0, false), 9u);
    // Without a profile after a glyph whose ink misses the first quarter:
    // past the ink of every quarter, not only the first.
    pen = { 4, { 4, 12, 11, 12 } };
    EXPECT_EQ(FntPenPlace(&pen, plain, 1, false), 13u);
    EXPECT_EQ(FntPenAdvance(&pen, plain, 0), 19u);
    // A glyph without ink never pulls the edges back.
    FntProfile empty = { { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, 0 };
    pen = { 4, { 4, 12, 11, 12 } };
    EXPECT_EQ(FntPenPlace(&pen, empty, 0, false), 12u);
    EXPECT_EQ(FntPenAdvance(&pen, empty, 0), 12u);
    // A default profile placed as a profile with force.
    pen = { 0, { 10, 5, 5, 5 } };
    EXPECT_EQ(FntPenPlace(&pen, plain, 0, true), 10u);
}

TEST(FntGeo, BuildsQuadsOfAClippedString) {
    // 300 x 16 texels, 16 units high, its lower-left corner left of the
    // clip: the first quad starts at the clip, its band one column before
    // the first visible one.
    Band band;
    const FntScreenClip clip = { 0, 0, 1000, 1000 };
    FntBandInit(&band, 16, { -10.5f, 5 }, clip, { 300, 16 });
    ASSERT_EQ(band.m_clip, (FntClip{ 10, 0, 300, 16 }));
    FntBandRect rect;
    ASSERT_TRUE(FntBandGetBand(&band, 0, nullptr, &rect, nullptr));
    EXPECT_EQ(rect.left, 9);
    TArray<FntVertex> vertices;
    TArray<uint16_t> indices;
    TArray<uint32_t> starts;
    FntGeoBuild(16, { -10.5f, 5, 0.5f }, clip, { 300, 16 }, &band, 2, &vertices, &indices, &starts);
    ASSERT_EQ(vertices.Count(), 8u);
    ASSERT_EQ(indices.Count(), 12u);
    ASSERT_EQ(starts.Count(), 2u);
    // Page 256 x 64: band 0 at row 0, band 1 (37 columns) at row 32.
    const FntVertex expected[8] = {
        { 0, 21, 0.5f, 0, 0 },
        { 255, 21, 0.5f, 1, 0 },
        { 0, 5, 0.5f, 0, 0.25f },
        { 255, 5, 0.5f, 1, 0.25f },
        { 255, 21, 0.5f, 0, 0.5f },
        { 291, 21, 0.5f, 37 / 256.0f, 0.5f },
        { 255, 5, 0.5f, 0, 0.75f },
        { 291, 5, 0.5f, 37 / 256.0f, 0.75f },
    };
    for (unsigned i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(vertices[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(vertices[i].y, expected[i].y);
        EXPECT_FLOAT_EQ(vertices[i].z, expected[i].z);
        EXPECT_FLOAT_EQ(vertices[i].u, expected[i].u);
        EXPECT_FLOAT_EQ(vertices[i].v, expected[i].v);
    }
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.end()), (std::vector<uint16_t>{ 0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7 }));
    EXPECT_EQ(starts[0], 0u);
    EXPECT_EQ(starts[1], 8u);
}

TEST(FntGeo, RestartsIndicesOnEveryPage) {
    Band band;
    FntBandInit(&band, 31, { 0, 0 }, OPEN, { 2100, 31 });
    TArray<FntVertex> vertices;
    TArray<uint16_t> indices;
    TArray<uint32_t> starts;
    FntGeoBuild(31, { 0, 0, 0 }, OPEN, { 2100, 31 }, &band, 9, &vertices, &indices, &starts);
    ASSERT_EQ(starts.Count(), 3u);
    EXPECT_EQ(starts[1], 32u);
    EXPECT_EQ(starts[2], 36u);
    EXPECT_EQ(indices[6 * 7], 28);
    EXPECT_EQ(indices[6 * 8], 0);
    EXPECT_EQ(indices[6 * 8 + 5], 3);
    // The ninth band is alone on a 64 x 32 page.
    EXPECT_FLOAT_EQ(vertices[4 * 8 + 2].v, 31 / 32.0f);
    // Each quad advances by its width less the shared column.
    EXPECT_FLOAT_EQ(vertices[4].x, vertices[1].x);
    EXPECT_FLOAT_EQ(vertices[1].x - vertices[0].x, 255);
}
