// The score chart's geometry and scrolling, the score boxes' clocks,
// flashes and slots, and the score summary's sides.
#include "zq/ui/game/score/score.h"

#include "base/rtl/math.h"
#include "base/rtl/time.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "zq/char/cli/charscore.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/mission/cli/teamscore.h"
#include "zq/ui/uitest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

std::wstring Label (uint32_t seconds) {
    wchar_t text[16];
    ScoreChartFormatLabel(seconds, text);
    return text;
}

TEST(ScoreChartMath, ExtentAndLabels) {
    struct ExtentCase {
        unsigned slices;
        float width;
        uint32_t extent;
    };
    const ExtentCase extents[] = { { 0, 512, 0 }, { 256, 512, 0 }, { 257, 512.9f, 2 }, { 1000, 512, 1488 } };
    for (const ExtentCase & c : extents)
        EXPECT_EQ(ScoreChartExtent(c.slices, c.width), c.extent) << c.slices;
    EXPECT_EQ(Label(0), L"00:00");
    EXPECT_EQ(Label(30), L"00:30");
    EXPECT_EQ(Label(3570), L"59:30");
    EXPECT_EQ(Label(3600), L"1:00:00");
    EXPECT_EQ(Label(36030), L"10:00:30");
}

TEST(ScoreChartMath, LineCountsSkipScrolledSamplesAndStopAtTheWidth) {
    struct CountCase {
        unsigned samples;
        uint32_t scroll;
        float width;
        unsigned vertices, indices;
    };
    const CountCase cases[] = {
        { 0, 0, 512, 0, 0 },
        { 1, 0, 512, 0, 0 }, // one slice: no line
        { 2, 0, 512, 4, 6 }, // one segment: two triangles
        { 3, 0, 512, 7, 15 }, // two segments and a join
        { 10, 16, 512, 4, 6 }, // samples 8 and 9 left
        { 10, 18, 512, 0, 0 },
        { 1000, 0, 100.5f, 298, 888 }, // capped at 3 x floor(width) - 2
    };
    for (const CountCase & c : cases) {
        SCOPED_TRACE(testing::Message() << c.samples << " samples from " << c.scroll);
        unsigned v = 9, i = 9;
        ScoreChartLineCounts(c.samples, c.scroll, c.width, &v, &i);
        EXPECT_EQ(v, c.vertices);
        EXPECT_EQ(i, c.indices);
    }
}

// Lines of gentle and sharp bends fill exactly the counted indices, every
// index names a written vertex and the line stays within the half-width of
// its samples' values.
TEST(ScoreChartMath, LinesFillTheirCountsAndJoinTheirSegments) {
    const std::vector<std::vector<uint32_t>> lines = {
        { 0, 255 },
        { 10, 10, 10, 10 },
        { 0, 255, 0, 255, 0 },
        { 100, 101, 103, 106, 110 },
        { 255, 0, 0, 255 },
    };
    const float width = 512, height = 256;
    for (const auto & samples : lines) {
        SCOPED_TRACE(testing::Message() << samples.size() << " samples, first " << samples[0]);
        unsigned vc = 0, ic = 0;
        ScoreChartLineCounts((unsigned)samples.size(), 0, width, &vc, &ic);
        std::vector<ScoreChartVertex> v(vc);
        std::vector<uint16_t> idx(ic, 0xffff);
        EXPECT_EQ(ScoreChartBuildLine(samples.data(), (unsigned)samples.size(), 0, width, height, v.data(), idx.data()), ic);
        for (uint16_t i : idx)
            ASSERT_LT(i, vc);
        for (const ScoreChartVertex & p : v) {
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
            EXPECT_GE(p.y, SCORE_CHART_BAND - 2 * SCORE_CHART_HALF_WIDTH);
            EXPECT_LE(p.y, height + 2 * SCORE_CHART_HALF_WIDTH);
            EXPECT_EQ(p.z, 0);
        }
    }
    // A flat line is a band 3 units thick along y = value's height.
    const uint32_t flat[3] = { 51, 51, 51 };
    ScoreChartVertex v[7];
    uint16_t idx[15];
    ScoreChartBuildLine(flat, 3, 0, width, height, v, idx);
    const float y = 51 / 255.0f * (height - SCORE_CHART_BAND) + SCORE_CHART_BAND;
    for (const ScoreChartVertex & p : v)
        EXPECT_NEAR(std::fabs(p.y - y), SCORE_CHART_HALF_WIDTH, 1e-3f);
    // A sharp peak: the inner corner, one vertex below the peak, lies on
    // both segments' inner edges (clamped to the segments); the outer ends stay above it and
    // the join triangle closes the gap between them.
    const uint32_t bend[3] = { 0, 255, 0 };
    ScoreChartBuildLine(bend, 3, 0, width, height, v, idx);
    EXPECT_NEAR(v[2].x, SCORE_CHART_SAMPLE_SPACING, 0.05f);
    EXPECT_LT(v[2].y, height);
    EXPECT_GT(v[2].y, 0);
    EXPECT_GT(v[3].y, height);
    EXPECT_GT(v[4].y, height);
    EXPECT_EQ(idx[0], 2);
    EXPECT_EQ(idx[1], 4);
    EXPECT_EQ(idx[2], 3);
}

class Score : public uitest::RootInterface {
protected:
    FrameId m_window = 0;
    void TearDown () override {
        In([&] {
            if (m_window && FrameIsValid(m_window))
                FrameDestroy(m_window);
            uint8_t none = 0;
            (void)CharCliScoreSetHistory(0, 0, &none);
        });
        uitest::RootInterface::TearDown();
    }
    static void History (unsigned teams, unsigned slices) {
        std::vector<uint8_t> values(teams * slices * CHAR_SCORES_TEAM);
        for (unsigned i = 0; i < values.size(); ++i)
            values[i] = (uint8_t)(i * 7);
        ASSERT_TRUE(CharCliScoreSetHistory(teams, slices, values.data()));
    }
    static void Slice (unsigned teams) {
        std::vector<uint8_t> values(teams * CHAR_SCORES_TEAM, 9);
        ASSERT_TRUE(CharCliScoreAddSlice(teams, values.data()));
    }
    void OpenChart () {
        m_window = FrameCreate(UiGetRootFrame(), 0, 0x7d41, ScoreChartProc, nullptr, nullptr);
        FrameSetRect(m_window, { 0, 0 }, { 600, 400 });
        FrameSetRect(Chart(), { 0, 40 }, { 512, 256 });
        IFrameLayoutPass();
    }
    FrameId Chart () const { return FrameGetChild(m_window, SCORE_CHART_CHILD_HISTORY); }
    FrameId Bar () const { return FrameGetChild(m_window, SCORE_CHART_CHILD_SCROLLBAR); }
    ScoreHistoryView View () const {
        ScoreHistoryView v;
        EXPECT_TRUE(ScoreHistoryInspect(Chart(), &v));
        return v;
    }
    int32_t BarPos () const {
        int32_t pos = 0;
        FrameSendMessage(Bar(), CTL_SCROLL_MSG_GET_POS, nullptr, &pos);
        return pos;
    }
    CtlScrollRange BarRange () const {
        CtlScrollRange r = {};
        FrameSendMessage(Bar(), CTL_SCROLL_MSG_GET_RANGE, nullptr, &r);
        return r;
    }
};

// Three teams of 300 slices: the first layout reports 2 x 300 - 512, the
// bar's range follows and the chart, at the end, scrolls to the newest
// data; a slice then moves it on, but not once scrolled back.
TEST_F(Score, TheChartFollowsTheNewestSliceOnlyFromTheEnd) {
    In([&] {
        History(3, 300);
        OpenChart();
        const ScoreHistoryView v = View();
        EXPECT_EQ(v.series, 3u);
        EXPECT_EQ(v.seriesId[2], 3u);
        EXPECT_EQ(BarRange().max, 88 + 32);
        EXPECT_EQ(v.scroll, 88u + 64);
        Slice(3);
        EXPECT_EQ(BarRange().max, 90 + 32);
        EXPECT_EQ(View().scroll, 90u + 64);
        // Scrolled back: a slice only lengthens the range.
        FrameNotifyParent(Bar(), CTL_SCROLL_NOTIFY_POS, 10, nullptr);
        EXPECT_EQ(View().scroll, 10u);
        Slice(3);
        EXPECT_EQ(BarRange().max, 92 + 32);
        EXPECT_EQ(View().scroll, 10u);
        EXPECT_EQ(BarPos(), 10);
    });
}

TEST_F(Score, AShortHistoryHasNoExtentAndOddOffsetsRoundDown) {
    In([&] {
        History(1, 100);
        OpenChart();
        EXPECT_EQ(BarRange().min, 0);
        EXPECT_EQ(BarRange().max, 32);
        FrameSendMessage(Chart(), SCORE_HISTORY_MSG_SCROLL, reinterpret_cast<void *>((uintptr_t)33), nullptr);
        const ScoreHistoryView v = View();
        EXPECT_EQ(v.scroll, 32u);
        EXPECT_EQ(v.firstLabelSeconds, 30u);
        EXPECT_TRUE(v.dirty);
    });
}

// Labels are built once per time: scrolling back and forth builds none anew.
TEST_F(Score, LabelsAreBuiltOncePerTime) {
    In([&] {
        History(2, 10);
        OpenChart();
        EXPECT_EQ(View().labels, 512u / 32 + 1);
        auto visit = [&] {
            for (uintptr_t offset : { 0u, 64u, 640u, 0u })
                FrameSendMessage(Chart(), SCORE_HISTORY_MSG_SCROLL, reinterpret_cast<void *>(offset), nullptr);
        };
        visit();
        const unsigned built = View().labelsBuilt;
        visit();
        EXPECT_EQ(View().labelsBuilt, built);
        EXPECT_EQ(View().labels, 512u / 32 + 1);
    });
}

// The pre-draw rebuilds dirty lines once; disabling a series is kept, and a
// reset that shrinks the series ignores a stale index and enables all.
TEST_F(Score, SeriesLinesEnablesAndResets) {
    In([&] {
        History(3, 40);
        OpenChart();
        CMsg::Broadcast(FRAME_MSG_PRE_DRAW, nullptr, nullptr);
        ScoreHistoryView v = View();
        EXPECT_FALSE(v.dirty);
        EXPECT_EQ(v.vertices[0], 3u * (40 - v.scroll / 2) - 2);
        const ScoreHistoryEnable off = { 1, 0 };
        FrameSendMessage(m_window, SCORE_CHART_MSG_ENABLE_SERIES, const_cast<ScoreHistoryEnable *>(&off), nullptr);
        EXPECT_EQ(View().enabled[1], 0u);
        History(1, 40);
        const ScoreHistoryEnable stale = { 2, 0 };
        FrameSendMessage(m_window, SCORE_CHART_MSG_ENABLE_SERIES, const_cast<ScoreHistoryEnable *>(&stale), nullptr);
        v = View();
        EXPECT_EQ(v.series, 1u);
        EXPECT_EQ(v.enabled[0], 1u);
    });
}

// The chosen score type is the one the next window starts with.
TEST_F(Score, ANewWindowStartsWithTheTypeChosenLast) {
    In([&] {
        History(1, 5);
        OpenChart();
        const FrameId list = FrameGetChild(m_window, SCORE_CHART_CHILD_DROPLIST);
        EXPECT_EQ(CtlDropListGetCount(list), 3u);
        EXPECT_EQ(View().scoreType, 2u);
        FrameNotifyParent(list, CTL_DROPLIST_NOTIFY_CHANGED, 2, nullptr);
        EXPECT_EQ(View().scoreType, 1u);
        FrameDestroy(m_window);
        OpenChart();
        EXPECT_EQ(View().scoreType, 1u);
        EXPECT_EQ(CtlDropListGetSelection(FrameGetChild(m_window, SCORE_CHART_CHILD_DROPLIST)), 2u);
        FrameNotifyParent(FrameGetChild(m_window, SCORE_CHART_CHILD_DROPLIST), CTL_DROPLIST_NOTIFY_CHANGED, 0, nullptr);
    });
}

std::wstring TextOf (FrameId text) {
    TArray<wchar_t> coded;
    CtlTextGetCodedText(text, &coded);
    return coded.Count() ? coded.Ptr() : L"";
}

class ScoreBoxes : public uitest::RootInterface {
protected:
    FrameId m_list = 0;
    void SetUp () override {
        uitest::RootInterface::SetUp();
        In([&] {
            m_list = FrameCreate(UiGetRootFrame(), 0x300, 0x7d42, ScoreBoxListProc, nullptr, nullptr);
            FrameSetRect(m_list, { 0, 0 }, { 466, 208 });
        });
    }
    void TearDown () override {
        In([&] {
            FrameDestroy(m_list);
            ScoreTableReset(&MissionCliContext()->score);
        });
        uitest::RootInterface::TearDown();
    }
    static void Set (unsigned id, uint32_t flags, uint32_t limit, const wchar_t * value, uint32_t icon = SCORE_BOX_ICON_NONE) {
        ScoreEntry e = {};
        e.flags = flags;
        e.value = limit;
        e.text2 = value;
        e.more[0] = 0xffffffff;
        e.more[1] = icon;
        e.more[2] = 2;
        ScoreTableSet(&MissionCliContext()->score, id, e);
        const void * msg[2] = { reinterpret_cast<const void *>((uintptr_t)id), ScoreTableGet(MissionCliContext()->score, id) };
        FrameBroadcast(UI_MSG_SCORE_BOX_SET, msg, nullptr);
    }
    FrameId Box (int32_t id) const { return FrameGetChild(m_list, id); }
};

// A 90-second limit shows 90 s at once, counts down and stays at 0.
TEST_F(ScoreBoxes, AClockCountsDownToZeroAndStays) {
    In([] { Set(0, SCORE_BOX_FLAG_CLOCK, 90000, nullptr); });
    In([&] { EXPECT_EQ(TextOf(FrameGetChild(Box(0), SCORE_BOX_CHILD_CLOCK)), ConstTimeFormatDuration(90)); });
    // The box reads the mission client's clock on its half-second timer.
    In([] {
        TimeAdvance(10000);
        IFrameTimersUpdate(0.6f);
    });
    In([&] { EXPECT_EQ(TextOf(FrameGetChild(Box(0), SCORE_BOX_CHILD_CLOCK)), ConstTimeFormatDuration(80)); });
    In([] {
        TimeAdvance(100000);
        IFrameTimersUpdate(0.6f);
    });
    In([&] { EXPECT_EQ(TextOf(FrameGetChild(Box(0), SCORE_BOX_CHILD_CLOCK)), ConstTimeFormatDuration(0)); });
}

// Only a changed value flashes, never the first record of a box.
TEST_F(ScoreBoxes, OnlyAChangedValueFlashes) {
    In([&] {
        const std::wstring a = TextEncode(1000), b = TextEncode(1001);
        Set(1, 0, 0, a.c_str());
        EXPECT_FALSE(FrameGetChild(Box(1), SCORE_BOX_CHILD_FLASH));
        Set(1, 0, 0, a.c_str());
        EXPECT_FALSE(FrameGetChild(Box(1), SCORE_BOX_CHILD_FLASH));
        Set(1, SCORE_BOX_FLAG_PANEL, 0, b.c_str());
        EXPECT_TRUE(FrameGetChild(Box(1), SCORE_BOX_CHILD_FLASH));
        EXPECT_EQ(TextOf(FrameGetChild(Box(1), SCORE_BOX_CHILD_VALUE)), b);
        Set(1, 0, 0, nullptr, 12);
        EXPECT_FALSE(FrameGetChild(Box(1), SCORE_BOX_CHILD_VALUE));
        EXPECT_FALSE(FrameGetChild(Box(1), SCORE_BOX_CHILD_ICON)); // icon 12 has no image
        const uint32_t remove = 1;
        FrameBroadcast(UI_MSG_SCORE_BOX_REMOVE, const_cast<uint32_t *>(&remove), nullptr);
        EXPECT_FALSE(Box(1));
        const uint32_t none = 5;
        FrameBroadcast(UI_MSG_SCORE_BOX_REMOVE, const_cast<uint32_t *>(&none), nullptr);
    });
}

TEST(ScoreBoxSlots, RowsAlongTheNearEdgeAndTheSingleBoxInward) {
    struct SlotCase {
        unsigned index;
        uint32_t flags;
        MathVec2 at;
    };
    // A 466 x 208 list: L / 2 = 233; a = 233 - 233 = 0.
    const SlotCase wide[] = {
        { 1, 0, { 0, 108 } },
        { 0, 0, { 158, 108 } },
        { 2, 0, { 316, 108 } },
        { 3, 0, { 158, 0 } }, // the row below the top row
        { 4, 0, { 79, 108 } },
        { 5, 0, { 237, 108 } },
        { 0, SCORE_BOX_LIST_LOWER, { 158, 0 } },
        { 3, SCORE_BOX_LIST_LOWER, { 158, 108 } },
    };
    for (const SlotCase & c : wide) {
        SCOPED_TRACE(testing::Message() << "box " << c.index << " flags " << c.flags);
        const MathVec2 at = ScoreBoxListSlot(c.index, c.flags, 466, 208);
        EXPECT_FLOAT_EQ(at.x, c.at.x);
        EXPECT_FLOAT_EQ(at.y, c.at.y);
    }
    // Tall: a column along the left edge, box 3 one column inward.
    const MathVec2 tall3 = ScoreBoxListSlot(3, SCORE_BOX_LIST_TALL, 308, 316);
    EXPECT_FLOAT_EQ(tall3.x, 158);
    EXPECT_FLOAT_EQ(tall3.y, 158 - 50);
    const MathVec2 right0 = ScoreBoxListSlot(0, SCORE_BOX_LIST_TALL | SCORE_BOX_LIST_RIGHT, 308, 316);
    EXPECT_FLOAT_EQ(right0.x, 158);
    const MathVec2 tall = ScoreBoxListMeasure(100, 200), wideSize = ScoreBoxListMeasure(200, 100);
    EXPECT_FLOAT_EQ(tall.x, 308);
    EXPECT_FLOAT_EQ(tall.y, 316);
    EXPECT_FLOAT_EQ(wideSize.x, 466);
    EXPECT_FLOAT_EQ(wideSize.y, 208);
}

class Summary : public uitest::RootInterface {
protected:
    FrameId m_summary = 0;
    void TearDown () override {
        In([&] { FrameDestroy(m_summary); });
        uitest::RootInterface::TearDown();
    }
    FrameId Child (int32_t id) const { return FrameGetChild(m_summary, id); }
};

// Colour ids give two halves; a later change of one side's text flashes
// that side only; two zero ids give the single white text.
TEST_F(Summary, ChangedSidesFlash) {
    In([&] {
        const std::wstring a = TextEncode(1000), b = TextEncode(1001), c = TextEncode(1002);
        UiMsgScoreSummary r = { 1, a.c_str(), 2, b.c_str(), 0 };
        m_summary = FrameCreate(UiGetRootFrame(), 0x100, 100, ScoreSummaryProc, &r, nullptr);
        EXPECT_TRUE(Child(SCORE_SUMMARY_CHILD_FIRST) && Child(SCORE_SUMMARY_CHILD_SECOND));
        EXPECT_FALSE(Child(SCORE_SUMMARY_CHILD_SINGLE));
        FrameSendMessage(m_summary, SCORE_SUMMARY_MSG_SET, &r, nullptr);
        EXPECT_FALSE(Child(SCORE_SUMMARY_CHILD_FLASH_FIRST) || Child(SCORE_SUMMARY_CHILD_FLASH_SECOND));
        r.text2 = c.c_str();
        FrameSendMessage(m_summary, SCORE_SUMMARY_MSG_SET, &r, nullptr);
        EXPECT_FALSE(Child(SCORE_SUMMARY_CHILD_FLASH_FIRST));
        EXPECT_TRUE(Child(SCORE_SUMMARY_CHILD_FLASH_SECOND));
        EXPECT_EQ(TextOf(Child(SCORE_SUMMARY_CHILD_SECOND)), c);
        UiMsgScoreSummary single = { 0, a.c_str(), 0, nullptr, 0 };
        FrameSendMessage(m_summary, SCORE_SUMMARY_MSG_SET, &single, nullptr);
        EXPECT_FALSE(Child(SCORE_SUMMARY_CHILD_FIRST) || Child(SCORE_SUMMARY_CHILD_SECOND));
        EXPECT_EQ(TextOf(Child(SCORE_SUMMARY_CHILD_SINGLE)), a);
        uint32_t color = 0;
        FrameSendMessage(Child(SCORE_SUMMARY_CHILD_SINGLE), CTLTEXT_MSG_GET_COLOR, nullptr, &color);
        EXPECT_EQ(color, 0xffffffffu);
    });
}

} // namespace
