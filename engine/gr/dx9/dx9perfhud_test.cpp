#include "engine/gr/dx9/test/dx9drawtest.h"

using namespace dx9test;

namespace {

int PerfHud (uint32_t on) {
    DdiCmdWord cmd{ { sizeof(DdiCmdWord), DDI_CMD_PERF_HUD }, on };
    return SendTo(DRAW_SLOT, cmd);
}

int Samples (uint32_t graph, const std::vector<float> & samples) {
    DdiCmdPerfGraph cmd{ { sizeof(DdiCmdPerfGraph), DDI_CMD_PERF_GRAPH }, graph, samples.data() };
    return SendTo(DRAW_SLOT, cmd);
}

int FreeGraph (uint32_t graph) {
    DdiCmdFreeId cmd{ { sizeof(DdiCmdFreeId), DDI_CMD_FREE_ID }, DDI_ID_PERF_GRAPH, graph };
    return SendTo(DRAW_SLOT, cmd);
}

// Fills ids 3 and 7 only, so stepping has gaps to skip and the other ids describe graphs without
// series. Also empties the lists of reports, which the tests compare whole.
void SetGraphs () {
    auto & core = Dx9StandinGet();
    core.graphs.assign(8, Dx9StandinGraph{});
    core.graphs[3] = { L"Frame", { L"ms", L"draws" }, { 0xFFFF0000, 0xFF00FF00 }, { 0, 100 }, { L"vsync", L"fog" }, 0x1 };
    core.graphs[7] = { L"Memory", { L"MB" }, { 0xFF0000FF }, { 10, 20 }, {}, 0 };
    core.residentGraphs.clear();
    core.toggleReports.clear();
}

// Sets the new size for metrics 10 and 11 in all three slots before the apply command is sent.
int Resize (unsigned w, unsigned h) {
    for (unsigned m = 0; m < 3; ++m) {
        Dx9StandinSetMetric(m, 10, w);
        Dx9StandinSetMetric(m, 11, h);
    }
    DdiCmdWord apply{ { sizeof(DdiCmdWord), DDI_CMD_APPLY_STATE }, 0x2000 };
    return SendTo(DRAW_SLOT, apply);
}

} // namespace

TEST_F(Dx9Draw, PerfGraphsSelectWrapAndFollowFrees) {
    SetGraphs();
    DxContext * c = Context();
    EXPECT_EQ(Samples(3, { 1, 2 }), DDI_OK); // no display yet: nothing
    EXPECT_FALSE(c->perfDisplay);
    ASSERT_EQ(PerfHud(1), DDI_OK);
    ASSERT_TRUE(c->perfDisplay);
    // Leaves no graph behind, so 5 is missing from the resident list and from the stepping below.
    EXPECT_EQ(Samples(5, { 1 }), DDI_OK); // a graph with no series
    EXPECT_EQ(Samples(7, { 15 }), DDI_OK);
    EXPECT_EQ(Samples(3, { 1, 2 }), DDI_OK);
    EXPECT_EQ(Dx9StandinGet().residentGraphs, (std::vector<uint32_t>{ 7, 3 }));
    DxPerfDisplay * d = c->perfDisplay;
    EXPECT_EQ(IDxPerfDisplayGetSelected(d), 0u);
    IDxPerfDisplaySelect(d, false);
    EXPECT_EQ(IDxPerfDisplayGetSelected(d), 3u);
    IDxPerfDisplaySelect(d, false);
    EXPECT_EQ(IDxPerfDisplayGetSelected(d), 7u);
    IDxPerfDisplaySelect(d, false);
    EXPECT_EQ(IDxPerfDisplayGetSelected(d), 3u);
    // Backwards from 3 the slots 2, 1 and 0 are empty, so the step wraps to 7.
    IDxPerfDisplaySelect(d, true);
    EXPECT_EQ(IDxPerfDisplayGetSelected(d), 7u);
    // Tab in the window steps the selection too.
    SendMessageW(c->devWindow, WM_CHAR, '\t', 0);
    EXPECT_EQ(IDxPerfDisplayGetSelected(d), 3u);

    // Toggles by digit and letter, reported to the core; 'w' is none.
    IDxPerfDisplayKey(d, '1');
    IDxPerfDisplayKey(d, 'b');
    IDxPerfDisplayKey(d, 'w');
    SendMessageW(c->devWindow, WM_SYSCHAR, '0', 0);
    // The state starts at 0x1. '1' flips bit 1 and gives 0x3, 'b' flips bit 11 and gives 0x803,
    // and '0' clears bit 0 and leaves 0x802. 'w' adds no report.
    EXPECT_EQ(Dx9StandinGet().toggleReports, (std::vector<std::pair<uint32_t, uint32_t>>{ { 3, 0x3 }, { 3, 0x803 }, { 3, 0x802 } }));

    EXPECT_EQ(FreeGraph(3), DDI_OK);
    // Freeing the selected graph moves the selection to the next one; after the last it falls to
    // zero.
    EXPECT_EQ(IDxPerfDisplayGetSelected(d), 7u);
    EXPECT_EQ(FreeGraph(7), DDI_OK);
    EXPECT_EQ(IDxPerfDisplayGetSelected(d), 0u);
    ASSERT_EQ(Clear(0), DDI_OK);
    EXPECT_EQ(Present(), DDI_OK); // nothing left to draw
    EXPECT_EQ(PerfHud(0), DDI_OK);
}

// The plot is as wide as the back buffer leaves beside the boxes; one no
// wider than the boxes gives the series no points, and samples are
// dropped.
TEST_F(Dx9Draw, PerfGraphLayoutAndSamples) {
    SetGraphs();
    DxContext * c = Context();
    ASSERT_EQ(PerfHud(1), DDI_OK);
    // Makes the graph but stores no sample, as no layout has happened yet.
    ASSERT_EQ(Samples(3, { 50, 50 }), DDI_OK);
    IDxPerfDisplaySelect(c->perfDisplay, false);
    ASSERT_EQ(Clear(0), DDI_OK);
    Dx9HookClear();
    ASSERT_EQ(Present(), DDI_OK);
    DxPerfGraphLayout layout;
    ASSERT_TRUE(IDxPerfGraphGetLayout(c->perfDisplay, 3, &layout));
    EXPECT_EQ(layout.points, 0u);
    EXPECT_TRUE(layout.hasTexts);
    EXPECT_EQ(Samples(3, { 50, 50 }), DDI_OK);
    // The frame lines and the texts are drawn, no series strip.
    auto up = Dx9HookCallsOf(Dx9HookCall::DRAW_UP);
    ASSERT_GE(up.size(), 1u);
    EXPECT_EQ(up[0].a, unsigned(D3DPT_LINELIST));
    for (const Dx9HookCall & call : up)
        EXPECT_NE(call.a, unsigned(D3DPT_LINESTRIP));

    ASSERT_EQ(Resize(400, 200), DDI_OK);
    ASSERT_EQ(c->backBufferDesc.Width, 400u);
    ASSERT_EQ(Clear(0), DDI_OK);
    Dx9HookClear();
    ASSERT_EQ(Present(), DDI_OK);
    ASSERT_TRUE(IDxPerfGraphGetLayout(c->perfDisplay, 3, &layout));
    // (400 - 192) / 2 = 104 points. The right edge is 400 - 192 + 4 = 212, and the height 0.6 *
    // 200 = 120 leaves 40 above and below.
    EXPECT_EQ(layout.points, 104u);
    EXPECT_FLOAT_EQ(layout.left, 4);
    EXPECT_FLOAT_EQ(layout.right, 212);
    EXPECT_FLOAT_EQ(layout.top, 40);
    EXPECT_FLOAT_EQ(layout.bottom, 160);
    unsigned strips = 0;
    // 104 points make 103 segments, and the graph has two series.
    for (const Dx9HookCall & call : Dx9HookCallsOf(Dx9HookCall::DRAW_UP))
        strips += call.a == D3DPT_LINESTRIP && call.c == 103;
    EXPECT_EQ(strips, 2u);
    // The capture carries the overlay: the plot's white left edge and grey
    // grid line, unfogged, over the cleared frame.
    ASSERT_EQ(Clear(0), DDI_OK);
    ASSERT_EQ(Capture(), DDI_OK);
    ASSERT_EQ(Captured().dims.x, 400u);
    EXPECT_EQ(Captured().pixels[100 * 400 + 4] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Captured().pixels[100 * 400 + 2] & 0xFFFFFF, 0u);
    // The first grid line lies a tenth down the plot: 40 + 120 / 10 = 52.
    EXPECT_EQ(Captured().pixels[52 * 400 + 100] & 0xFFFFFF, 0x7F7F7Fu);
    ASSERT_EQ(Samples(3, { 150, -5 }), DDI_OK);
    ASSERT_EQ(Samples(3, { 25, 75 }), DDI_OK);
    // The resize put the cursor back to 0, so these are points 0 and 1. Out of range samples stop
    // at the edges: 150 at the top, 40, and -5 at the bottom, 160. The sample 75 gives 0.25 * 120
    // + 40 = 70.
    EXPECT_FLOAT_EQ(IDxPerfGraphGetPointY(c->perfDisplay, 3, 0, 0), 40);
    EXPECT_FLOAT_EQ(IDxPerfGraphGetPointY(c->perfDisplay, 3, 1, 0), 160);
    EXPECT_FLOAT_EQ(IDxPerfGraphGetPointY(c->perfDisplay, 3, 0, 1), 130);
    EXPECT_FLOAT_EQ(IDxPerfGraphGetPointY(c->perfDisplay, 3, 1, 1), 70);
    // Switched off, the display draws nothing.
    ASSERT_EQ(PerfHud(0), DDI_OK);
    ASSERT_EQ(Clear(0), DDI_OK);
    Dx9HookClear();
    ASSERT_EQ(Present(), DDI_OK);
    EXPECT_TRUE(Dx9HookCallsOf(Dx9HookCall::DRAW_UP).empty());
    ASSERT_EQ(Resize(DRAW_W, DRAW_H), DDI_OK);
    EXPECT_EQ(FreeGraph(3), DDI_OK);
}
