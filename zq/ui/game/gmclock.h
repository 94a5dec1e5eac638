// The recharge clock: the darkened pie over a skill image while the skill
// recharges. It covers the part of a rectangle that a clock hand, starting
// at twelve o'clock (the y1 edge) and turning clockwise, has not swept yet,
// and shrinks to nothing as the time runs out. Geometry only: its owner
// sets the rectangle and the times, advances it every frame and draws its
// model. All clocks share one solid material, made with the first clock
// and closed with the last.
//
// Times come from the server's recharge broadcasts: a total that is not a
// positive finite number draws nothing, and the elapsed time is kept
// within 0..total.
#pragma once

#include "base/rtl/math.h"
#include "engine/gr/grdyn.h"
#include "engine/gr/grmodel.h"

#include <cstdint>

constexpr uint32_t GM_CLOCK_FVF = 0x109; // position, colour, one texture set
constexpr uint32_t GM_CLOCK_COLOR = 0xa0000000;
constexpr uint32_t GM_CLOCK_MATERIAL_FLAGS = 0x3e0;
constexpr uint32_t GM_CLOCK_MODEL_LAYER = 6;
constexpr unsigned GM_CLOCK_ROWS = 5;
constexpr unsigned GM_CLOCK_VERTICES_MAX = 3 * GM_CLOCK_ROWS;

struct GmClock {
    HGrDynaset geometry;
    float elapsed;
    float total;
    MathRect rect;
    // The triangles last written to the geometry, three points each.
    unsigned vertexCount;
    MathVec2 points[GM_CLOCK_VERTICES_MAX];
};

void GmClockInit (GmClock * clock, float totalSeconds);
void GmClockTerm (GmClock * clock);
// Stores the times (elapsed clamped to 0..total) and rebuilds.
void GmClockSetTimes (GmClock * clock, float elapsedSeconds, float totalSeconds);
// Moves the elapsed time on, at most to the total, and rebuilds; true
// while the clock still runs.
bool GmClockAdvance (GmClock * clock, float seconds);
// Stores the rectangle (a valid one: x0 <= x1, y0 <= y1), rebuilds and
// returns a new model of the geometry with the shared material; the caller
// closes it. Null when the model cannot be made.
[[nodiscard]] HGrModel GmClockCreateModel (GmClock * clock, const MathRect & rect);
// How many clocks live (and so share the material).
unsigned GmClockGetCount ();
