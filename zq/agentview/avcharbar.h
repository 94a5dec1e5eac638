// The status bar over a character and the pointer over a targeted one: the
// geometry of the bar for a fill fraction and highlight, and of the
// pointer, in their own y-z plane; and the marker angle that raises and
// lowers the pointer.
//
// Game thread only.
#pragma once

#include <cstdint>

// The bar spans y -13.5..13.5 and z -1.5..1.5.
constexpr float CHAR_BAR_HALF_LENGTH = 13.5f;
constexpr float CHAR_BAR_HALF_HEIGHT = 1.5f;
constexpr unsigned CHAR_BAR_QUADS = 4;
constexpr unsigned CHAR_BAR_VERTICES = CHAR_BAR_QUADS * 4;
constexpr unsigned CHAR_BAR_INDICES = CHAR_BAR_QUADS * 6;
// The pointer: one quad of 8 x 8 units.
constexpr float CHAR_POINTER_HALF_SIZE = 4;
// A refill waits for a move of at least this much (or a move to 0).
constexpr float CHAR_BAR_REFILL_STEP = 0.005f;

struct CharBarVertex {
    float x, y, z;
    float u0, v0; // the bar's art: caps, body and the empty part
    float u1, v1; // the highlight row
};

// The four quads over [0, a], [a, f - a], [f - a, f] and [f, 1] of the
// length (cap width a = f / 2 below a fill of 2/63, else 1/63), each as
// the vertices (y0, +z), (y1, +z), (y0, -z), (y1, -z), v growing from the
// first two to the last two. fill outside 0..1 (or not a number) counts
// as 0..1 (0).
void CharBarBuild (float fill, bool highlight, CharBarVertex out[CHAR_BAR_VERTICES]);
// Quad q as the triangles (4q, 4q + 2, 4q + 1) and (4q + 1, 4q + 2, 4q + 3).
void CharBarIndices (uint16_t out[CHAR_BAR_INDICES]);
// Whether the shown fill moved enough to rewrite the bar.
bool CharBarNeedsRefill (float shown, float fill);
// The pointer quad and its two triangles (0, 1, 2) and (2, 1, 3).
void CharPointerBuild (CharBarVertex out[4], uint16_t indices[6]);

// The marker angle: in [0, 2 pi), advanced by 8 radians a second.
void CharMarkerAdvance (float seconds);
float CharMarkerGetAngle ();
void CharMarkerReset ();
