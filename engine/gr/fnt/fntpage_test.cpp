// Golden pages: a fixed text in the built-in font, laid out with the pen,
// cut into bands and converted into an ARGB 4444 page with each effect,
// compared with the pages in testdata/ (TGA, 32 bits, each 4-bit channel
// widened by 17). After a deliberate change to the font or the
// converters, remake them with
//
//   ZQ_FNT_GOLDEN_WRITE=1 ZQ_BUILD=build bash -c 'source tools/wineenv.sh; wine build/bin/fnt_test.exe --gtest_filter=FntPage.*'
//
// and look at them before committing.
#include "engine/gr/fnt/fnt.h"
#include "engine/gr/fnt/fnttest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t FORMAT_ARGB4444 = FNT_TEST_ARGB4444;

// The built-in font's glyphs by code.
struct Font {
    const uint8_t * data;
    uint32_t bytes;
    FntDims cell;
    FntGlyphTable table;

    Font() {
        uint16_t first;
        FntGetBuiltinFont(&first, &data, &bytes, &cell);
        FntGlyphTableInit(&table);
        FntGlyphTableSetSlots(&table, FNT_BUILTIN_GLYPHS + 1);
        uint32_t offset = 0;
        for (uint16_t code = first; offset < bytes; ++code) {
            FntGlyph glyph;
            uint32_t size = FntGlyphInit(&glyph, data, bytes, offset, 0);
            if (!size)
                break;
            bool letter = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
            FntGlyphComputeProfile(&glyph, data, cell.y, 128, letter);
            FntGlyphTableAdd(&table, code, glyph);
            offset += size;
        }
    }
};

// The string image of text: its width and its coverage rows.
Bytes Render (Font & font, const char * text, uint32_t * width) {
    struct Placed {
        const FntGlyph * glyph;
        uint32_t x;
    };
    std::vector<Placed> placed;
    FntPen pen;
    FntPenClear(&pen);
    uint32_t extent = 0;
    for (const char * c = text; *c; ++c) {
        FntGlyphEntry * entry = FntGlyphTableFind(&font.table, (uint16_t)*c);
        if (!entry) {
            FntPenSpace(&pen, 6);
            continue;
        }
        uint32_t x = FntPenPlace(&pen, entry->m_glyph.m_profile, 1, true);
        placed.push_back({ &entry->m_glyph, x });
        extent = FntPenAdvance(&pen, entry->m_glyph.m_profile, 0);
    }
    *width = extent + 1;
    Bytes image(*width * font.cell.y, 0);
    for (const Placed & p : placed) {
        FntDims dims = FntGlyphGetDims(p.glyph, font.data);
        FntGlyphDraw(p.glyph, image.data() + p.x, font.data, *width, { 0, 0, dims.x, font.cell.y });
    }
    return image;
}

// One page of the text with the effects, as ARGB 4444.
std::vector<uint16_t> Page (Font & font, const char * text, uint32_t effects, FntDims * pageDims) {
    uint32_t width;
    Bytes image = Render(font, text, &width);
    FntBand band;
    FntBandInit(&band, (float)font.cell.y, { 0, 0 }, { -1e6f, -1e6f, 1e6f, 1e6f }, { width, font.cell.y });
    FntPages pages = FntBandGetPages(&band);
    EXPECT_EQ(pages.pages, 1u);
    *pageDims = pages.lastPageDims;
    std::vector<uint16_t> page(pageDims->x * pageDims->y, 0);
    void * pageLevels[1] = { page.data() };
    const uint32_t * ramp = FntRampGet(FORMAT_ARGB4444, 0xFFFFE080, 0 | 160 << 8, 230 | 250 << 8);
    FntDims dims;
    FntBandRect rect;
    for (uint32_t i = 0; FntBandGetBand(&band, i, &dims, &rect, nullptr); ++i) {
        dims.y = band.m_bandDims.y;
        uint8_t * level = FntBandClear(&band, dims);
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x)
                if (x >= 0 && (uint32_t)x < width)
                    level[(y - rect.top) * dims.x + (x - rect.left)] = image[y * width + x];
        FntPagePos place = FntBandGetPagePos(&band, i);
        FontConvert(pageLevels, place.pos, pageDims->x, FntBandGetLevels(&band), dims, 1, effects, ramp, 2);
    }
    FntBandFree(&band);
    return page;
}

// A 32-bit top-down TGA of an ARGB 4444 image.
Bytes Tga (const std::vector<uint16_t> & page, const FntDims & dims) {
    Bytes file(18, 0);
    file[2] = 2;
    file[12] = (uint8_t)dims.x;
    file[13] = (uint8_t)(dims.x >> 8);
    file[14] = (uint8_t)dims.y;
    file[15] = (uint8_t)(dims.y >> 8);
    file[16] = 32;
    file[17] = 0x28;
    for (uint16_t p : page) {
        file.push_back((uint8_t)((p & 0xF) * 17));
        file.push_back((uint8_t)(((p >> 4) & 0xF) * 17));
        file.push_back((uint8_t)(((p >> 8) & 0xF) * 17));
        file.push_back((uint8_t)((p >> 12) * 17));
    }
    return file;
}

std::string GoldenPath (const char * name) {
    return std::string(ZQ_FNT_TESTDATA) + "/" + name + ".tga";
}

Bytes ReadFile (const std::string & path) {
    Bytes bytes;
    if (FILE * f = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

} // namespace

TEST(FntPage, GoldenPagesOfEachEffect) {
    FntRampSetConvertProc(FntTestConvert);
    Font font;
    const char * text = "Zq glyphs: the quick brown fox jumps, 0123456789!";
    const struct {
        const char * name;
        uint32_t effects;
    } cases[] = {
        { "plain", 0 },
        { "bold", FONT_EFFECT_BOLD },
        { "inverse", FONT_EFFECT_INVERSE },
        { "outline", FONT_EFFECT_OUTLINE },
        { "shadow", FONT_EFFECT_SHADOW },
        { "shadowup", FONT_EFFECT_SHADOW_UP },
        { "glow", FONT_EFFECT_GLOW },
    };
    bool write = std::getenv("ZQ_FNT_GOLDEN_WRITE") != nullptr;
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        FntDims dims;
        Bytes tga = Tga(Page(font, text, c.effects, &dims), dims);
        std::string path = GoldenPath(c.name);
        if (write) {
            FILE * f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr) << path;
            std::fwrite(tga.data(), 1, tga.size(), f);
            std::fclose(f);
            continue;
        }
        Bytes golden = ReadFile(path);
        ASSERT_FALSE(golden.empty()) << "missing " << path;
        EXPECT_TRUE(golden == tga) << "differs from " << path;
    }
    FntRampEndFrame(true);
}
