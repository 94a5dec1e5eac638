#include "engine/gr/grperf.h"

#include "engine/gr/grddi.h"
#include "engine/gr/grid.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

unsigned s_nowMs;
unsigned TestMs () {
    return s_nowMs;
}

class GrPerfTest : public testing::Test {
protected:
    void SetUp () override {
        IGrPerfSetClock(TestMs);
        // Far past every earlier snapshot.
        s_nowMs += 100000;
    }
    void TearDown () override { IGrPerfSetClock(nullptr); }
};

TEST_F(GrPerfTest, SixtyFramesASecondKeepAboutSixtySnapshots) {
    for (unsigned i = 0; i < 150; ++i) {
        s_nowMs += i % 3 ? 17 : 16;
        IGrPerfEndFrame();
    }
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_FRAME_AVERAGE), 1u);
    unsigned window = GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_WINDOW_TOTAL);
    EXPECT_GE(window, 60u);
    EXPECT_LE(window, 61u);
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_LAST_FRAME), 1u);
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_CURRENT_FRAME), 0u);
}

TEST_F(GrPerfTest, PeriodsOverATwoFrameWindow) {
    IGrPerfEndFrame();
    s_nowMs += 1000;
    DdiPerfAddCounter(GR_COUNTER_DRAW_CALLS, 1);
    IGrPerfEndFrame();
    s_nowMs += 10;
    DdiPerfAddCounter(GR_COUNTER_DRAW_CALLS, 2);
    IGrPerfEndFrame();
    // The window spans two frames and three draw calls: 1.5 rounds up.
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_WINDOW_TOTAL), 2u);
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_DRAW_CALLS, GR_PERIOD_WINDOW_TOTAL), 3u);
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_DRAW_CALLS, GR_PERIOD_FRAME_AVERAGE), 2u);
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_DRAW_CALLS, GR_PERIOD_LAST_FRAME), 2u);
    uint32_t total = GrPerfGetCounter(GR_COUNTER_DRAW_CALLS, GR_PERIOD_TOTAL);
    DdiPerfAddCounter(GR_COUNTER_DRAW_CALLS, 5);
    IGrPerfAddCounter(GR_COUNTER_MODELS, 4);
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_DRAW_CALLS, GR_PERIOD_CURRENT_FRAME), 5u);
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_MODELS, GR_PERIOD_CURRENT_FRAME), 4u);
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_DRAW_CALLS, GR_PERIOD_TOTAL), total);
    // The back end may take amounts away.
    DdiPerfAddCounter(GR_COUNTER_VIDMEM_TOTAL, 100);
    DdiPerfAddCounter(GR_COUNTER_VIDMEM_TOTAL, -40);
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_VIDMEM_TOTAL, GR_PERIOD_CURRENT_FRAME), 60u);
    IGrPerfEndFrame();
}

TEST_F(GrPerfTest, MisuseIsRefused) {
    EXPECT_EQ(AssertionOf([] { GrPerfGetCounter(GR_COUNTERS, 0); }), "counter < GR_COUNTERS");
    EXPECT_EQ(AssertionOf([] { GrPerfGetCounter(0, GR_PERIODS); }), "period < GR_PERIODS");
    EXPECT_NE(AssertionOf([] { DdiPerfAddCounter(GR_COUNTER_MODELS, 1); }), "");
}

TEST_F(GrPerfTest, GraphsCopyTheirArgumentsAndAnswerTheBackEnd) {
    const wchar_t * names[] = { L"one", L"two" };
    const uint32_t colors[] = { 0xff0000ff, 0xff00ff00 };
    const float range[] = { -1, 5 };
    const wchar_t * toggleNames[] = { L"t" };
    HGrPerfGraph graph = GrPerfGraphCreate(L"Title", 2, names, colors, range, 1, toggleNames);
    ASSERT_TRUE(graph);
    uint32_t id = IGrIdFromHandle(graph, GR_KEY_PERF_GRAPH, DDI_ID_PERF_GRAPH)->m_id;
    const wchar_t * title;
    unsigned series;
    const wchar_t * const * seriesNames;
    const uint32_t * seriesColors;
    const float * outRange;
    unsigned toggleCount;
    const wchar_t * const * outToggleNames;
    uint32_t toggles;
    DdiPerfGraphGetData(id, &title, &series, &seriesNames, &seriesColors, &outRange, &toggleCount, &outToggleNames, &toggles);
    EXPECT_STREQ(title, L"Title");
    EXPECT_NE(title, L"Title");
    ASSERT_EQ(series, 2u);
    EXPECT_STREQ(seriesNames[1], L"two");
    EXPECT_EQ(seriesColors[1], 0xff00ff00u);
    EXPECT_EQ(outRange[0], -1);
    EXPECT_EQ(outRange[1], 5);
    EXPECT_EQ(toggleCount, 1u);
    EXPECT_EQ(toggles, 0xffffffffu);
    DdiPerfGraphSetToggles(id, 6);
    DdiPerfGraphGetData(id, &title, &series, &seriesNames, &seriesColors, &outRange, &toggleCount, &outToggleNames, &toggles);
    EXPECT_EQ(toggles, 6u);
    HandleClose(graph);
    DdiPerfGraphGetData(id, &title, &series, &seriesNames, &seriesColors, &outRange, &toggleCount, &outToggleNames, &toggles);
    EXPECT_EQ(series, 0u);
    EXPECT_EQ(toggleCount, 0u);
    std::vector<const wchar_t *> many(33, L"x");
    EXPECT_EQ(AssertionOf([&] { (void)GrPerfGraphCreate(L"Title", 2, names, colors, range, 33, many.data()); }), "toggleCount <= 32");
    EXPECT_EQ(AssertionOf([&] { (void)GrPerfGraphCreate(L"Title", 2, nullptr, colors, range, 0, nullptr); }), "seriesName");
}

std::string s_warning;
void CatchWarning (const char text[]) {
    s_warning = text;
}

TEST_F(GrPerfTest, BlitWarningNamesFormatsAndFlags) {
    IGrPerfSetWarnProc(CatchWarning);
    IGrPerfWarnNoBlitter(__FILE__, __LINE__, "DdiTextureBlt", 5, 0, 1 | 2 | 4);
    IGrPerfSetWarnProc(nullptr);
    EXPECT_EQ(s_warning, "DdiTextureBlt: No direct blitter for conversion from ARGB 8888 to RGB 565 (blending) (preserve rgb) (preserve alpha)");
}

} // namespace
