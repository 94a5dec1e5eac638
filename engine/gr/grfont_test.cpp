#include "engine/gr/grfont.h"

#include "engine/gr/fnt/fnt.h"
#include "engine/gr/fnt/tools/fntenc.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtrans.h"

#include "base/os/win32/ostestfiles.h"
#include "base/rtl/log.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cmath>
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

// Punctuation after a lower-case letter (no ink in the top quarter of the
// cell) goes after that letter and widens the text.
TEST_F(GrFontTest, PunctuationFollowsTheLetterBeforeIt) {
    HGrFont font = Default();
    for (const wchar_t * text : { L"us.", L"offers:", L"offer:", L"one, two", L"a!" }) {
        SCOPED_TRACE(testing::Message() << std::wstring(text).size());
        std::wstring line = text;
        for (size_t n = 2; n <= line.size(); ++n) {
            std::wstring shorter = line.substr(0, n - 1);
            std::wstring longer = line.substr(0, n);
            EXPECT_GT(Measure(font, longer.c_str()).second, Measure(font, shorter.c_str()).second) << n;
        }
    }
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

std::vector<std::string> s_warnings;
void TestWarn (const char text[]) {
    s_warnings.push_back(text);
}

const MathRect WIDE = { -1e4f, -1e4f, 1e4f, 1e4f };

struct TextVertex {
    float x, y, z, u, v;
};

TEST_F(GrFontTest, TextModelsAreQuadsOnASharedPage) {
    HGrFont font = Default();
    GrDims face;
    GrFontGetMetrics(&face, font);
    HGrModel model = GrFontBuildModel(font, L"Hi", 2, (float)face.y, { 10, 20, 0.5f }, WIDE, 0xffffffff, 0);
    ASSERT_TRUE(model);
    CIGrModel * modelPtr = IGrModelFromHandle(model);
    ASSERT_EQ(IGrModelGetSubmodelCount(modelPtr), 1u);
    GrSubmodel * sub = IGrModelGetSubmodel(modelPtr, 0);
    ASSERT_TRUE(sub->geoset);
    EXPECT_EQ(IGrGeosetGetFvf(sub->geoset), GR_FVF_POSITION | GR_FVF_TEXCOORD0);
    ASSERT_EQ(IGrGeosetGetVertexCount(sub->geoset), 4u);
    EXPECT_EQ(IGrGeosetGetIndexCount(sub->geoset), 6u);
    unsigned count = 0;
    const void * data = nullptr;
    uint32_t fvf = 0;
    DdiGeosetGetVertices(IGrGeosetGetId(sub->geoset), &count, &data, &fvf);
    const auto * v = static_cast<const TextVertex *>(data);
    // The quad starts at the origin, at its depth; texture coordinates are
    // inset by half a texel of the 256 x 256 sheet.
    EXPECT_FLOAT_EQ(v[0].x, 10);
    EXPECT_FLOAT_EQ(v[2].y, 20);
    EXPECT_FLOAT_EQ(v[0].z, 0.5f);
    EXPECT_FLOAT_EQ(v[0].u - v[2].u, 0);
    EXPECT_GT(v[1].u, v[0].u);
    EXPECT_FLOAT_EQ(std::fmod(v[0].u * 512, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(std::fmod(v[1].u * 512, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(std::fmod(v[0].v * 512, 2.0f), 1.0f);
    EXPECT_EQ(IGrFontGetPageCount(), 1u);
    HandleClose(model);
}

// Text that is empty or lies wholly outside its clip gives a model without
// submodels, which draws nothing.
TEST_F(GrFontTest, EmptyOrClippedTextDrawsNothing) {
    HGrFont font = Default();
    HGrModel empty = GrFontBuildModel(font, L"", 0, 20, { 0, 0, 0 }, WIDE, 0xffffffff, 0);
    HGrModel clipped = GrFontBuildModel(font, L"Gone", 4, 20, { 500, 500, 0 }, { 0, 0, 100, 100 }, 0xffffffff, 0);
    for (HGrModel model : { empty, clipped }) {
        ASSERT_TRUE(model);
        EXPECT_EQ(IGrModelGetSubmodelCount(IGrModelFromHandle(model)), 0u);
        EXPECT_EQ(AssertionOf([&] {
            GrModelBindTransform(model);
            GrDeviceRenderModels(m_device, 1, &model, 0);
            GrDeviceEndFrame(m_device);
        }),
            "");
        HandleClose(model);
    }
    EXPECT_EQ(AssertionOf([&] { (void)GrFontBuildModel(font, nullptr, 1, 20, { 0, 0, 0 }, WIDE, 0, 0); }), "text");
}

// A text of one strip keeps only the rows it uses, in fours with 4 more:
// 12 rows give a page image 16 rows high, 3 rows (clipped) give 4.
TEST_F(GrFontTest, OneStripPagesKeepTheRowsTheTextUses) {
    HGrFont font = Font(8, 12);
    GrFontAddRange(font, 'A', 'B', Write(L"a.fnt", Box(4, 12)).c_str());
    HGrModel tall = GrFontBuildModel(font, L"AAA", 3, 12, { 0, 0, 0 }, WIDE, 0xffffffff, 0);
    EXPECT_EQ(IGrFontGetLastImageDims().y, 16u);
    HGrModel low = GrFontBuildModel(font, L"AAA", 3, 12, { 0, 0, 0 }, { -100, -100, 100, 3 }, 0xffffffff, 0);
    EXPECT_EQ(IGrFontGetLastImageDims().y, 4u);
    HandleClose(tall);
    HandleClose(low);
}

// The throttle counts builds per frame; frames of more than 50 builds in
// a row add up, each quick frame end takes one off, and a slow one clears
// the count.
TEST_F(GrFontTest, FrequentRebuildsAreReportedOnceTheyAddUp) {
    HGrFont font = Default();
    IGrPerfSetWarnProc(TestWarn);
    IGrFontSetClock(TestClock);
    s_now = 10000;
    auto frame = [&] (unsigned builds, unsigned ms) {
        for (unsigned i = 0; i < builds; ++i)
            HandleClose(GrFontBuildModel(font, L"", 0, 20, { 0, 0, 0 }, WIDE, 0xffffffff, 0));
        s_now += ms;
        IGrFontEndFrame();
    };
    // Quiet frames bring the count and the streak to rest.
    for (unsigned i = 0; i < 60; ++i)
        frame(0, 500);
    ASSERT_EQ(IGrFontGetThrottleTotal(), 0u);
    s_warnings.clear();
    for (unsigned i = 0; i < 30; ++i)
        frame(60, 200);
    EXPECT_TRUE(s_warnings.empty());
    for (unsigned i = 0; i < 60; ++i)
        frame(0, 500);
    for (unsigned i = 0; i < 30; ++i)
        frame(50, 10);
    EXPECT_TRUE(s_warnings.empty());
    for (unsigned i = 0; i < 60; ++i)
        frame(0, 500);
    // The first busy frame only starts the streak; then 60 - 1 a frame.
    unsigned frames = 0;
    while (s_warnings.empty() && frames < 100) {
        frame(60, 10);
        ++frames;
    }
    EXPECT_EQ(frames, 15u);
    ASSERT_EQ(s_warnings.size(), 1u);
    EXPECT_EQ(s_warnings[0].rfind("GrFontBuildModel(): Extremely frequent calls.", 0), 0u);
    EXPECT_EQ(IGrFontGetThrottleTotal(), 0u);
}

} // namespace
