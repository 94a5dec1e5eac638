// The status bar's and the pointer's geometry, and the marker angle.
#include "zq/agentview/avcharbar.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float TWO_PI = 6.28318531f;
constexpr float MARKER_RATE = 8;
// The art: 252 of 256 texels along u from texel 2; rows of 32 of 128
// texels from texel 2, 28 high.
constexpr float U_START = 2 / 256.0f;
constexpr float U_SPAN = 252 / 256.0f;
constexpr float V_ROW = 32 / 128.0f;
constexpr float V_START = 2 / 128.0f;
constexpr float V_SPAN = 28 / 128.0f;
constexpr unsigned ROW_FILLED = 2;
constexpr unsigned ROW_EMPTY = 3;

// One angle serves every pointer, so CharMarkerAdvance must run once per time step, not once per
// character.
float s_markerAngle;

} // namespace

void CharBarBuild (float fill, bool highlight, CharBarVertex out[CHAR_BAR_VERTICES]) {
    // A NaN fails fill >= 0 and so becomes 0 here; clamping with std::min alone would not
    // guarantee that.
    const float f = fill >= 0 ? std::min(fill, 1.0f) : 0.0f;
    // Two caps of 1/63 need a fill of 2/63. Below that they share the fill evenly and the body has
    // no width: a fill of 1/63 gives two caps of 1/126.
    const float a = f < 2 / 63.0f ? f / 2 : 1 / 63.0f;
    const float spans[CHAR_BAR_QUADS][2] = { { 0, a }, { a, f - a }, { f - a, f }, { f, 1 } };
    // The right cap takes its art from the far end whatever the fill. At 0.5 the quads cover
    // texels 0-4, 4-122, 122-126 and 126-252, yet the third reads its art from 248 on.
    const float artStart[CHAR_BAR_QUADS] = { 0, a, 1 - a, f };
    const float highlightRow = highlight ? 1.0f : 0.0f;
    for (unsigned q = 0; q < CHAR_BAR_QUADS; ++q) {
        const float y0 = spans[q][0], y1 = spans[q][1], width = y1 - y0;
        const float row = q < 3 ? ROW_FILLED : ROW_EMPTY;
        const float u0a = U_START + artStart[q] * U_SPAN, u0b = u0a + width * U_SPAN;
        // The second set follows the position instead, so the highlight runs unbroken across all
        // four quads.
        const float u1a = U_START + y0 * U_SPAN, u1b = u1a + width * U_SPAN;
        const float v0a = V_START + row * V_ROW, v1a = V_START + highlightRow * V_ROW;
        const float ya = -CHAR_BAR_HALF_LENGTH + y0 * 2 * CHAR_BAR_HALF_LENGTH, yb = -CHAR_BAR_HALF_LENGTH + y1 * 2 * CHAR_BAR_HALF_LENGTH;
        // As the pointer: the first two vertices on the +z edge, where v
        // starts.
        CharBarVertex * v = out + 4 * q;
        v[0] = { 0, ya, CHAR_BAR_HALF_HEIGHT, u0a, v0a, u1a, v1a };
        v[1] = { 0, yb, CHAR_BAR_HALF_HEIGHT, u0b, v0a, u1b, v1a };
        v[2] = { 0, ya, -CHAR_BAR_HALF_HEIGHT, u0a, v0a + V_SPAN, u1a, v1a + V_SPAN };
        v[3] = { 0, yb, -CHAR_BAR_HALF_HEIGHT, u0b, v0a + V_SPAN, u1b, v1a + V_SPAN };
    }
}

void CharBarIndices (uint16_t out[CHAR_BAR_INDICES]) {
    for (unsigned q = 0; q < CHAR_BAR_QUADS; ++q) {
        const uint16_t b = (uint16_t)(4 * q);
        // The pointer's triangles wind the other way round, so the two index patterns cannot be
        // swapped.
        const uint16_t tri[6] = { b, (uint16_t)(b + 2), (uint16_t)(b + 1), (uint16_t)(b + 1), (uint16_t)(b + 2), (uint16_t)(b + 3) };
        std::copy(tri, tri + 6, out + 6 * q);
    }
}

bool CharBarNeedsRefill (float shown, float fill) {
    // The second test lets a last small move, such as 0.003 to 0, still empty the bar.
    return std::fabs(fill - shown) >= CHAR_BAR_REFILL_STEP || (fill == 0 && shown != 0);
}

void CharPointerBuild (CharBarVertex out[4], uint16_t indices[6]) {
    const float h = CHAR_POINTER_HALF_SIZE;
    // (y, z) = (-4, 4), (4, 4), (-4, -4), (4, -4); v runs from 0 on the
    // first two to 1 on the last two.
    out[0] = { 0, -h, h, 0.5f, 0, 0, 0 };
    out[1] = { 0, h, h, 1, 0, 0.5f, 0 };
    out[2] = { 0, -h, -h, 0.5f, 1, 0, 1 };
    out[3] = { 0, h, -h, 1, 1, 0.5f, 1 };
    const uint16_t tri[6] = { 0, 1, 2, 2, 1, 3 };
    std::copy(tri, tri + 6, indices);
}

void CharMarkerAdvance (float seconds) {
    // An infinite or NaN step would turn the angle into NaN, and every later advance would keep it
    // so.
    if (!std::isfinite(seconds))
        return;
    s_markerAngle = std::fmod(s_markerAngle + MARKER_RATE * seconds, TWO_PI);
    // std::fmod keeps the sign of its first argument, so a negative step can leave an angle below
    // 0 that needs one more turn.
    if (s_markerAngle < 0)
        s_markerAngle += TWO_PI;
}

float CharMarkerGetAngle () {
    return s_markerAngle;
}

void CharMarkerReset () {
    s_markerAngle = 0;
}
