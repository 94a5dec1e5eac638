// The packed encodings of model files: signed delta words, unsigned
// delta-delta dword runs (key times), unit vectors and bone rotation keys.
// Every decoder reads only between its cursor and end, logs its error and
// fails; the caller then fails the chunk.
#pragma once

#include "base/rtl/math.h"

#include <cstdint>

// One word of 1 to 3 bytes relative to prev; advances *cursor.
[[nodiscard]] bool ExpandSignedDeltaVLEToWord (const uint8_t ** cursor, const uint8_t * end, uint16_t * out, uint16_t prev);

// count second-order differences into count non-decreasing dwords at
// *outCursor; both cursors advance on success. A count of 0 succeeds.
[[nodiscard]] bool ExpandUnsignedDeltaDeltaVLEToDword (uint32_t ** outCursor, const uint8_t ** cursor, const uint8_t * end, unsigned count);

// A 4-byte unit vector; false when its length is not 1 within the
// tolerance (squared length minus 1 within 0.14).
[[nodiscard]] bool MdlDecodeUnitVector (const uint8_t bytes[4], MathVec3 * out);

struct MdlQuat {
    float x, y, z, w;
};

// The quaternion of three angle words (x, y, z): the rotation Rx Ry Rz.
MdlQuat MdlRotationFromWords (const uint16_t words[3]);

// count rotation keys of a track, each three delta words against the
// previous key's words, into out, on one hemisphere; advances *cursor.
// False on a decoder error or a quaternion whose squared length is not 1
// within 0.1.
[[nodiscard]] bool MdlDecodeRotationTrack (const uint8_t ** cursor, const uint8_t * end, unsigned count, MdlQuat out[]);
