#include "engine/gr/grfont.h"

#include "engine/gr/fnt/fnt.h"
#include "engine/gr/fnt/tools/fntenc.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtest/grrecord.h"

#include "base/os/win32/ostestfiles.h"
#include "base/rtl/log.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A glyph of full ink, width x rows, rows rows below the cell's top.
Bytes Box (unsigned width, unsigned rows, unsigned top = 0) {
    std::vector<uint8_t> texels(width * rows, 255);
    return FntEncodeGlyph(top, width, rows, 0, texels.data());
}

std::vector<std::wstring> LogLines (const std::function<void()> & f) {
    LogQueue * reader = LogQueueCreate(0);
    f();
    std::vector<std::wstring> lines;
    int severity;
    while (const wchar_t * line = LogQueueNext(reader, &severity))
        lines.push_back(line);
    LogQueueDestroy(reader);
    return lines;
}

unsigned s_now;
unsigned TestClock () {
    return s_now;
}


class GrFontTest : public testing::Test {
protected:
    std::wstring m_dir;
    HGrDevice m_device = nullptr;
    std::vector<HGrFont> m_fonts;

    void SetUp () override {
        m_dir = TestMakeScratchDir(L"grfont");
        GrRecordReset();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
    }
    void TearDown () override {
        for (HGrFont font : m_fonts)
            HandleClose(font);
        HandleClose(m_device);
        IGrFontSetClock(nullptr);
        IGrPerfSetWarnProc(nullptr);
        TestRemoveTree(m_dir);
        GrRecordReset();
    }
    HGrFont Font (unsigned cellWidth, unsigned height) {
        HGrFont font = GrFontCreate(0, { cellWidth, height });
        m_fonts.push_back(font);
        return font;
    }
    HGrFont Default () {
        HGrFont font = GrFontCreateDefault();
        m_fonts.push_back(font);
        return font;
    }
    std::wstring Write (const wchar_t name[], const Bytes & bytes) {
        std::wstring path = m_dir + L"\\" + name;
        EXPECT_TRUE(TestWriteFile(path, std::string(bytes.begin(), bytes.end())));
        return path;
    }
    // Width in pixels (at the face height) and characters of a text.
    static std::pair<unsigned, float> Measure (HGrFont font, const wchar_t text[], uint32_t flags = 0, float maxWidth = 1e9f) {
        GrDims face;
        GrFontGetMetrics(&face, font);
        unsigned chars = 0;
        float width = 0;
        GrFontMeasure(font, text, (unsigned)wcslen(text), maxWidth, (float)face.y, flags, &chars, &width);
        return { chars, width };
    }
};

// The default flags give extraAdvance ceil(h / 24) and missingAdvance
// ceil(h / 4).
TEST_F(GrFontTest, AdvancesGrowWithTheHeight) {
    struct Case {
        unsigned height;
        unsigned extra;
        unsigned missing;
    };
    for (Case c : { Case{ 23, 1, 6 }, Case{ 24, 1, 6 }, Case{ 25, 2, 7 } }) {
        SCOPED_TRACE(c.height);
        HGrFont font = Font(8, c.height);
        Bytes range = Box(4, c.height);
        GrFontAddRange(font, 'A', 'B', Write(L"a.fnt", range).c_str());
        // Characters without glyphs advance by missingAdvance.
        EXPECT_EQ(Measure(font, L"xy").second, (float)(2 * c.missing));
        // Letters are spaced by extraAdvance after each.
        EXPECT_EQ(Measure(font, L"AA").second, (float)(8 + 2 * c.extra));
        // The heavy flag adds one more.
        EXPECT_EQ(Measure(font, L"AA", GR_FONT_HEAVY).second, (float)(8 + 2 * (c.extra + 1)));
    }
}

TEST_F(GrFontTest, EscapingUnderscoresTakeNoWidth) {
    HGrFont font = Default();
    auto file = Measure(font, L"_File", GR_FONT_ESCAPES);
    EXPECT_EQ(file.first, 5u);
    EXPECT_EQ(file.second, Measure(font, L"File").second);
    auto twice = Measure(font, L"__", GR_FONT_ESCAPES);
    EXPECT_EQ(twice.first, 2u);
    EXPECT_EQ(twice.second, Measure(font, L"_").second);
    EXPECT_GT(twice.second, 0);
    // Without the flag every underscore is drawn.
    EXPECT_GT(Measure(font, L"_File").second, file.second);
}

TEST_F(GrFontTest, MeasureStopsBeforeWhatDoesNotFit) {
    HGrFont font = Default();
    auto none = Measure(font, L"Wide", 0, 2.0f);
    EXPECT_EQ(none.first, 0u);
    EXPECT_EQ(none.second, 0);
    auto all = Measure(font, L"Wide");
    auto three = Measure(font, L"Wide", 0, all.second - 1);
    EXPECT_EQ(three.first, 3u);
    EXPECT_EQ(three.second, Measure(font, L"Wid").second);
    // At twice the face height the width doubles.
    GrDims face;
    GrFontGetMetrics(&face, font);
    float width = 0;
    GrFontMeasure(font, L"Wide", 4, 1e9f, 2.0f * (float)face.y, 0, nullptr, &width);
    EXPECT_FLOAT_EQ(width, 2 * all.second);
    EXPECT_EQ(AssertionOf([&] { GrFontMeasure(font, L"x", 1, 10, 0, 0, nullptr, &width); }), "height > 0");
    EXPECT_EQ(AssertionOf([&] { GrFontMeasure(font, L"x", 1, 10, 10, 0, nullptr, nullptr); }), "outChars || outWidth");
}

// A range whose file is missing, runs past its data or holds more glyphs
// than its characters is logged once and its characters only advance.
TEST_F(GrFontTest, UnusableRangesAreLoggedOnceAndNeverRetried) {
    Bytes twoGlyphs = Box(4, 10);
    Bytes second = Box(3, 10);
    twoGlyphs.insert(twoGlyphs.end(), second.begin(), second.end());
    Bytes cut(twoGlyphs.begin(), twoGlyphs.end() - 1);
    struct Case {
        const wchar_t * name;
        Bytes bytes;
        unsigned termChar;
    };
    const Case cases[] = {
        { L"missing.fnt", {}, 'C' },
        { L"cut.fnt", cut, 'C' },
        { L"long.fnt", twoGlyphs, 'B' },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
        HGrFont font = Font(8, 12);
        std::wstring path = m_dir + L"\\" + c.name;
        if (!c.bytes.empty())
            path = Write(c.name, c.bytes);
        GrFontAddRange(font, 'A', c.termChar, path.c_str());
        std::vector<std::wstring> first = LogLines([&] { EXPECT_EQ(Measure(font, L"AB").second, 6.0f); });
        std::wstring want = c.termChar == 'C' ? L"Failed to load font range 0x41 - 0x43" : L"Failed to load font range 0x41 - 0x42";
        EXPECT_EQ(first, (std::vector<std::wstring>{ want }));
        EXPECT_EQ(IGrFontGetRangeState(font, 0), 1u);
        EXPECT_TRUE(LogLines([&] { (void)Measure(font, L"A"); }).empty());
    }
    // The whole file loads.
    HGrFont font = Font(8, 12);
    GrFontAddRange(font, 'A', 'C', Write(L"good.fnt", twoGlyphs).c_str());
    EXPECT_EQ(IGrFontGetRangeState(font, 0), 2u);
    EXPECT_EQ(Measure(font, L"AB").second, 4 + 1 + 3 + 1.0f);
    EXPECT_EQ(IGrFontGetRangeState(font, 0), 0u);
}

TEST_F(GrFontTest, LevelsComeFromTheGlyphsWhenAllAreAsked) {
    HGrFont fixed = Font(8, 12);
    uint8_t levels[4];
    IGrFontGetLevels(fixed, levels);
    EXPECT_EQ(levels[0], 0);
    EXPECT_EQ(levels[1], 255);
    EXPECT_EQ(levels[2], 255);
    EXPECT_EQ(levels[3], 255);
    HGrFont all = GrFontCreate(1, { 8, 12 });
    m_fonts.push_back(all);
    // Grey texels of one level: b2 is their peak; nothing lies below or
    // above it, so b1 and b3 are the ends of those empty spans.
    std::vector<uint8_t> grey(16, 165);
    GrFontAddRange(all, 'A', 'B', Write(L"grey.fnt", FntEncodeGlyph(0, 4, 4, 1, grey.data())).c_str());
    (void)Measure(all, L"A");
    IGrFontGetLevels(all, levels);
    EXPECT_EQ(levels[0], 0);
    EXPECT_EQ(levels[2], 165);
    EXPECT_EQ(levels[1], 1);
    EXPECT_EQ(levels[3], 166);
}

TEST_F(GrFontTest, UnusedRangesAreUnloadedAndReloadedOnDemand) {
    s_now = 1000;
    IGrFontSetClock(TestClock);
    IGrFontEndFrame();
    HGrFont font = Font(8, 12);
    GrFontAddRange(font, 'A', 'B', Write(L"a.fnt", Box(4, 12)).c_str());
    (void)Measure(font, L"A");
    ASSERT_EQ(IGrFontGetRangeState(font, 0), 0u);
    s_now += 300000;
    IGrFontEndFrame();
    IGrFontTrim();
    EXPECT_EQ(IGrFontGetRangeState(font, 0), 0u);
    s_now += 1;
    IGrFontEndFrame();
    IGrFontTrim();
    EXPECT_EQ(IGrFontGetRangeState(font, 0), 4u);
    EXPECT_EQ(Measure(font, L"AA").second, 10.0f);
    EXPECT_EQ(IGrFontGetRangeState(font, 0), 0u);
}

} // namespace
