// Performance counters and graphs.
//
// Eighteen running totals count the graphics work since start; a snapshot
// at every frame end keeps about the last second of them, so counters can
// be read per frame, over the window or for the last frame. Performance
// graphs are on-screen line graphs (DDI id kind 6) whose samples the core
// hands to the back end's performance display. Thread that draws only.
#pragma once

#include "engine/gr/gr.h"

#include <cstdint>

constexpr unsigned GR_COUNTER_RENDER_CALLS = 0;
constexpr unsigned GR_COUNTER_MODEL_WORK = 1;
constexpr unsigned GR_COUNTER_DRAW_CALLS = 2;
constexpr unsigned GR_COUNTER_FONT_PAGES = 3;
constexpr unsigned GR_COUNTER_FRAMES = 4;
constexpr unsigned GR_COUNTER_LIGHTS = 5;
constexpr unsigned GR_COUNTER_MATERIALS = 6;
constexpr unsigned GR_COUNTER_MATERIAL_PASSES = 7;
constexpr unsigned GR_COUNTER_MODELS = 8;
constexpr unsigned GR_COUNTER_CULLING = 9;
constexpr unsigned GR_COUNTER_SUBMODELS = 10;
constexpr unsigned GR_COUNTER_SUBMODELS_DRAWN = 11;
constexpr unsigned GR_COUNTER_TRIANGLES = 12;
constexpr unsigned GR_COUNTER_VERTICES = 13;
constexpr unsigned GR_COUNTER_VERTICES_HARDWARE_TRANSFORM = 14;
constexpr unsigned GR_COUNTER_VERTICES_SOFTWARE_TRANSFORM = 15;
constexpr unsigned GR_COUNTER_VIDMEM_RESOURCES = 16;
constexpr unsigned GR_COUNTER_VIDMEM_TOTAL = 17;
constexpr unsigned GR_COUNTERS = 18;

// How a counter is read.
constexpr unsigned GR_PERIOD_FRAME_AVERAGE = 0;
constexpr unsigned GR_PERIOD_CURRENT_FRAME = 1;
constexpr unsigned GR_PERIOD_LAST_FRAME = 2;
constexpr unsigned GR_PERIOD_WINDOW_TOTAL = 3;
constexpr unsigned GR_PERIOD_TOTAL = 4;
constexpr unsigned GR_PERIODS = 5;

constexpr unsigned GR_PERF_GRAPH_TOGGLES = 32;

uint32_t GrPerfGetCounter (unsigned counter, unsigned period);

// A graph of seriesCount series (names and colours), drawn over
// range[0]..range[1], with up to 32 named toggles. Every string and array
// is copied. Null when the title, the series or their names are missing or
// there are too many toggles.
[[nodiscard]] HGrPerfGraph GrPerfGraphCreate (const wchar_t title[], unsigned seriesCount, const wchar_t * const seriesNames[], const uint32_t seriesColors[], const float range[2], unsigned toggleCount, const wchar_t * const toggleNames[]);
// Hands one sample per series to the back end with the default device's
// next submission; a later sample before then replaces it.
void GrPerfGraphAddSample (HGrPerfGraph graph, const float samples[]);

// Inside the graphics core.
class CIGrPerfGraph;

// Adds to a running total.
void IGrPerfAddCounter (unsigned counter, uint32_t amount);
// Counts a frame and takes the frame's snapshot.
void IGrPerfEndFrame ();
// A graph with one reference and no handle.
CIGrPerfGraph * IGrPerfGraphCreate (const wchar_t title[], unsigned seriesCount, const wchar_t * const seriesNames[], const uint32_t seriesColors[], const float range[2], unsigned toggleCount, const wchar_t * const toggleNames[]);
void IGrPerfGraphAddSample (CIGrPerfGraph * graph, const float samples[]);
void IGrPerfGraphAddRef (CIGrPerfGraph * graph);
void IGrPerfGraphRelease (CIGrPerfGraph * graph);
// Reports that a blit needs more than one conversion step.
void IGrPerfWarnNoBlitter (const char file[], int line, const char caller[], uint32_t destFormat, uint32_t sourceFormat, uint32_t blitFlags);
// The sink of performance warnings; it discards them unless a procedure
// is set (for tests).
using FGrPerfWarnProc = void (*)(const char text[]);
void IGrPerfSetWarnProc (FGrPerfWarnProc proc);
void IGrPerfWarn (const char format[], ...) __attribute__((format(ms_printf, 1, 2)));
// The millisecond clock of the snapshots; the engine clock unless a test
// sets one (null restores it).
using FGrPerfClock = unsigned (*)();
void IGrPerfSetClock (FGrPerfClock clock);
