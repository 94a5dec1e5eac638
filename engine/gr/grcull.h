// Ground grid culling.
//
// Map code that draws a ground of square cells in the x-y plane asks which
// cells the current view (transform stacks 0 and 1) can see. The answer is
// the shadow of the view volume on the ground: per grid row, the first and
// one-past-last covered column, and the box of cells of the whole volume.
// Rows are answered as spans, so callers walk covered cells only. Nothing
// here allocates. Misuse ends in assertions.
#pragma once

#include "base/rtl/math.h"

#include <cstdint>

// Rows min .. max - 1; row r covers y from r * step.y to (r + 1) * step.y.
struct GrCullLineRange {
    int32_t min;
    int32_t max;
};

// The covered cells x0 .. x1 - 1 of a row; {0, 0} for none.
struct GrCullLineSpan {
    int32_t x0;
    int32_t x1;
};

// Cells x0 .. x1 - 1 by y0 .. y1 - 1.
struct GrCullBounds {
    int32_t x0;
    int32_t y0;
    int32_t x1;
    int32_t y1;
};

// One span per row of the range into horzLineData (range.max - range.min
// entries), and the cell box into overallBounds. Without line data the
// range must be empty and the box must be asked for.
void GrCullGridLines (const MathVec2 & gridStep, const GrCullLineRange & horzLineRange, GrCullLineSpan horzLineData[], GrCullBounds * overallBounds);

// Inside the graphics core, for tests: the ground lines {a, b, c} of the
// current view (a point of the shadow has a x + b y + c <= 0 for each);
// returns their count, at most GR_CULL_MAX_LINES.
constexpr unsigned GR_CULL_MAX_LINES = 5;
unsigned IGrCullGetLines (float lines[GR_CULL_MAX_LINES][3]);
