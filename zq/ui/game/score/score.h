// The score displays of a match between teams: the score chart window
// ("ScoreChart") that draws each team's score history, the score-box list
// beside the mission status and the two-sided score summary of the game
// view.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// ---------------------------------------------------------------------------
// The score chart window and its chart control.
int32_t ScoreChartProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t ScoreHistoryProc (const FrameMsgHdr & hdr, void * msg, void * result);

constexpr int32_t SCORE_CHART_CHILD_HISTORY = 0;
constexpr int32_t SCORE_CHART_CHILD_DROPLIST = 1;
constexpr int32_t SCORE_CHART_CHILD_SCROLLBAR = 2;

// The window's message 70 goes on unchanged to the chart as its message 70.
constexpr uint32_t SCORE_CHART_MSG_ENABLE_SERIES = 70; // msg: const ScoreHistoryEnable *
constexpr uint32_t SCORE_HISTORY_MSG_ENABLE_SERIES = 70; // msg: const ScoreHistoryEnable *
constexpr uint32_t SCORE_HISTORY_MSG_SET_SCORE_TYPE = 71; // msg: type as a word
constexpr uint32_t SCORE_HISTORY_MSG_SCROLL = 72; // msg: offset as a word
constexpr uint32_t SCORE_HISTORY_NOTIFY_EXTENT = 6; // value: the extent
struct ScoreHistoryEnable {
    uint32_t series; // index into the chart's series
    uint32_t enabled;
};

// The chart's geometry, in interface units.
constexpr float SCORE_CHART_BAND = 12; // below value 0
constexpr unsigned SCORE_CHART_TICK = 32; // x units per 30 seconds
constexpr float SCORE_CHART_SAMPLE_SPACING = 32.0f / 15.0f;
constexpr float SCORE_CHART_HALF_WIDTH = 1.5f;
constexpr float SCORE_CHART_WIDTH = 512;
constexpr float SCORE_CHART_HEIGHT = 256;
// Follows a slice at the end of the range by this much past the extent.
constexpr int32_t SCORE_CHART_STEP = 32;
constexpr int32_t SCORE_CHART_PAGE = 128;

// The scrollable extent of n slices in a chart of the width: 2n less the
// whole width, 0 when that is not positive.
uint32_t ScoreChartExtent (unsigned slices, float width);
// The label of a time: "mm:ss" below an hour, else "h:mm:ss".
void ScoreChartFormatLabel (uint32_t seconds, wchar_t out[16]);
// The vertex and index counts of one line of n samples scrolled by the
// offset in a chart of the width: 3 x (visible samples) - 2 vertices,
// capped at 3 x floor(width) - 2, none below two visible samples.
void ScoreChartLineCounts (unsigned samples, uint32_t scroll, float width, unsigned * vertices, unsigned * indices);
struct ScoreChartVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(ScoreChartVertex) == 20);
// Extrudes the line into the counts ScoreChartLineCounts gives (vertex and
// index storage of those counts); returns the indices written.
unsigned ScoreChartBuildLine (const uint32_t samples[], unsigned count, uint32_t scroll, float width, float height, ScoreChartVertex vertices[], uint16_t indices[]);

// What a chart shows, for tests and tools.
struct ScoreHistoryView {
    unsigned series;
    uint32_t seriesId[8];
    uint32_t enabled[8];
    unsigned vertices[8]; // of the last line built
    uint32_t scoreType;
    uint32_t scroll;
    bool dirty;
    unsigned labels; // visible
    uint32_t firstLabelSeconds;
    unsigned labelsBuilt; // every label model ever built
    unsigned drawn; // models in the last draw
};
bool ScoreHistoryInspect (FrameId chart, ScoreHistoryView * view);

// ---------------------------------------------------------------------------
// The score-box list and its boxes.
int32_t ScoreBoxListProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t ScoreBoxProc (const FrameMsgHdr & hdr, void * msg, void * result);

constexpr unsigned SCORE_BOX_SLOTS = 6; // box indices the list places
constexpr float SCORE_BOX_SLOT_WIDTH = 150;
constexpr float SCORE_BOX_SLOT_HEIGHT = 100;
constexpr float SCORE_BOX_ICON = 52;
constexpr unsigned SCORE_BOX_ICON_NONE = 18;
constexpr uint32_t SCORE_BOX_FLAG_STYLE = 0x1;
constexpr uint32_t SCORE_BOX_FLAG_CLOCK = 0x2;
constexpr uint32_t SCORE_BOX_FLAG_PANEL = 0x4;
constexpr uint32_t SCORE_BOX_MSG_SET = 70; // msg: {box index, record}
constexpr uint32_t SCORE_BOX_TIMER_CLOCK = 0;
constexpr float SCORE_BOX_CLOCK_SECONDS = 0.5f;

constexpr int32_t SCORE_BOX_CHILD_FLASH = 0;
constexpr int32_t SCORE_BOX_CHILD_ICON = 1;
constexpr int32_t SCORE_BOX_CHILD_CLOCK = 2;
constexpr int32_t SCORE_BOX_CHILD_VALUE = 3;
constexpr int32_t SCORE_BOX_CHILD_CAPTION = 4;

// The list's layout flags from where it sits: 1 its centre lies right of
// the screen's centre, 2 below it, 4 its area is taller than wide.
constexpr uint32_t SCORE_BOX_LIST_RIGHT = 1;
constexpr uint32_t SCORE_BOX_LIST_LOWER = 2;
constexpr uint32_t SCORE_BOX_LIST_TALL = 4;
// Where box index i (below SCORE_BOX_SLOTS) sits in a list of the size
// with the flags: the bottom-left corner of its slot.
MathVec2 ScoreBoxListSlot (unsigned index, uint32_t flags, float width, float height);
// The list's wanted size for the available size.
MathVec2 ScoreBoxListMeasure (float width, float height);
uint32_t ScoreBoxListGetFlags (FrameId list);
constexpr uint32_t SCORE_BOX_LIST_MSG_GET_FLAGS = 0x7d01; // result: uint32_t
// The data file of the 18 icons, 52 x 52 each, nine to a row of the
// 512 x 128 art.
constexpr uint32_t SCORE_BOX_ICON_ART = 0x20f3a;

// ---------------------------------------------------------------------------
// The score summary: the game view's child 100, made on the first
// UI_MSG_SCORE_SUMMARY (create parameter the record) and sent every later
// one as its message 70.
int32_t ScoreSummaryProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t SCORE_SUMMARY_MSG_SET = 70; // msg: const UiMsgScoreSummary *
constexpr int32_t SCORE_SUMMARY_CHILD_FIRST = 0;
constexpr int32_t SCORE_SUMMARY_CHILD_SECOND = 1;
constexpr int32_t SCORE_SUMMARY_CHILD_FLASH_FIRST = 2;
constexpr int32_t SCORE_SUMMARY_CHILD_FLASH_SECOND = 3;
constexpr int32_t SCORE_SUMMARY_CHILD_SINGLE = 4;
