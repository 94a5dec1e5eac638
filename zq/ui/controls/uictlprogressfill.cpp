// The game progress looks' shared geometry: fills laid from strip art,
// fades, colour blends and rate arrows.
#include "zq/ui/controls/uictl.h"

#include "base/rtl/math.h"

#include <cstdlib>

// Works out the numbers behind the progress looks from the arguments alone, keeping no state and
// drawing nothing. The easing curve takes the time left of a duration, so it gives 0 at the start
// and 1 when no time is left, and the colour blend runs on it. The fill and arrow functions write
// rectangles into the caller's array and return how many they wrote.
float UiCtlProgressSmoothstep (float a, float b) {
    if (b <= 0)
        return 1;
    const float c = 1 - a / b;
    const float s = 3 * c * c - 2 * c * c * c;
    return MathMin(MathMax(s, 0.0f), 1.0f);
}

uint32_t UiCtlProgressBlend (uint32_t from, uint32_t to, float t, float duration) {
    if (t <= 0)
        return to;
    const float s = UiCtlProgressSmoothstep(t, duration);
    uint32_t out = 0;
    for (unsigned shift = 0; shift < 32; shift += 8) {
        const float a = (float)((from >> shift) & 0xff);
        const float b = (float)((to >> shift) & 0xff);
        const float v = MathMin(MathMax(a + s * (b - a), 0.0f), 255.0f);
        out |= (uint32_t)v << shift;
    }
    return out;
}

// Lays the art unscaled with its edge at the filled fraction and stretches its end columns over
// the rest. With width 16, edge 6 to 5 and a bar from 0 to 100, 20 of 100 gives p = 20, edgeLeft =
// 19 and e0 = 13: the pieces are 0 to 13, 13 to 29 and 29 to 100.
unsigned UiCtlProgressFillModel (const UiCtlProgressFillSource & source, const MathRect & rect, uint32_t curr, uint32_t max, UiCtlProgressFillPiece pieces[3]) {
    // A current value past the maximum fills the bar and no further.
    const float f = max ? MathMin((float)curr / (float)max, 1.0f) : 0.0f;
    const float w = source.edgeEnd - source.edgeStart;
    const float p = MathRoundF(rect.x0 + (rect.x1 - rect.x0 - w) * f);
    const float edgeLeft = MathMin(p, p + w);
    // One texel a unit: the edge start column on the edge's left end.
    const float e0 = edgeLeft - source.edgeStart;
    const float e1 = e0 + source.width;
    const float du = source.width > 0 ? (source.u1 - source.u0) / source.width : 0;
    unsigned count = 0;
    if (e0 > rect.x0) {
        // Half a texel in, the middle of the column that is stretched.
        const float u = source.u0 + du / 2;
        pieces[count++] = { { rect.x0, rect.y0, MathMin(e0, rect.x1), rect.y1 }, u, u };
    }
    const float from = MathMax(rect.x0, e0);
    const float to = MathMin(rect.x1, e1);
    if (to > from)
        pieces[count++] = { { from, rect.y0, to, rect.y1 }, source.u0 + (from - e0) * du, source.u0 + (to - e0) * du };
    if (e1 < rect.x1) {
        const float u = source.u1 - du / 2;
        pieces[count++] = { { MathMax(e1, rect.x0), rect.y0, rect.x1, rect.y1 }, u, u };
    }
    return count;
}

unsigned UiCtlProgressArrowRects (const MathRect & rect, int32_t arrows, float height, float width, float textWidth, MathRect out[], unsigned capacity) {
    if (!arrows || height <= 0 || width <= 0 || textWidth < 0)
        return 0;
    const float centre = (rect.x0 + rect.x1) / 2;
    const float middle = (rect.y0 + rect.y1) / 2;
    const float y0 = middle - height / 2, y1 = middle + height / 2;
    const float half = textWidth > 0 ? (textWidth + 2 * width) / 2 : 1.5f * width;
    // Widened first, as the lowest int32_t has no positive counterpart.
    const unsigned n = (unsigned)std::abs((int64_t)arrows) > capacity ? capacity : (unsigned)std::abs((int64_t)arrows);
    unsigned count = 0;
    if (arrows > 0) {
        // Starts beside the text, or further left if n arrows and a gap of one width would not fit
        // before the right end.
        float x = MathMin(centre + half, rect.x1 - (float)(n + 1) * width);
        for (unsigned i = 0; i < n; ++i, x += width)
            if (x >= rect.x0 && x + width <= rect.x1)
                out[count++] = { x, y0, x + width, y1 };
    } else {
        float x = MathMax(centre - half, rect.x0 + (float)(n + 1) * width);
        for (unsigned i = 0; i < n; ++i, x -= width)
            if (x - width >= rect.x0 && x <= rect.x1)
                out[count++] = { x - width, y0, x, y1 };
    }
    return count;
}
