// Math routines: float-to-integer rounding that leaves the floating-point
// unit's mode alone, a float's bits as a 32-bit word, bit positions, table-driven reciprocal and square
// roots for code that trades precision for speed, and small 2-D and 3-D
// geometry. Arithmetic is in single precision unless stated otherwise.
#pragma once

#include <bit>
#include <cstdint>

struct MathVec2 {
    float x;
    float y;
};

struct MathVec3 {
    float x;
    float y;
    float z;
};

// Component-wise 3-D vector arithmetic.
inline MathVec3 MathAdd3 (const MathVec3 & a, const MathVec3 & b) {
    return { a.x + b.x, a.y + b.y, a.z + b.z };
}
inline MathVec3 MathSub3 (const MathVec3 & a, const MathVec3 & b) {
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}
inline MathVec3 MathScale3 (const MathVec3 & a, float s) {
    return { a.x * s, a.y * s, a.z * s };
}
inline float MathDot3 (const MathVec3 & a, const MathVec3 & b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline MathVec3 MathCross3 (const MathVec3 & a, const MathVec3 & b) {
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

// Valid when x0 <= x1 and y0 <= y1.
struct MathRect {
    float x0;
    float y0;
    float x1;
    float y1;
};

struct MathCircle {
    float x;
    float y;
    float radius;
};

// normal . p + d == 0 on the plane; the normal has unit length.
struct MathPlane {
    float x;
    float y;
    float z;
    float d;
};

// Rounding. The integer forms take values within +-0x1FFFFF; the positive
// forms values up to 0x3FFFFF (from -0.5, or from 0 for the floor). Ties
// round to even.
int MathRound (float val);
int MathFloor (float val);
int MathCeil (float val);
float MathRoundF (float val);
float MathFloorF (float val);
float MathCeilF (float val);
unsigned MathRoundPositive (float val);
unsigned MathFloorPositive (float val);
unsigned MathCeilPositive (float val);

// A float's bits as the 32-bit word a record carries it in, and the float
// of such a word.
constexpr uint32_t MathFloatBits (float value) {
    return std::bit_cast<uint32_t>(value);
}
constexpr float MathBitsFloat (uint32_t bits) {
    return std::bit_cast<float>(bits);
}

// Index of the highest set bit; 0 for 0.
unsigned MathHighBitPos (uint32_t value);
// Index of the lowest set bit; 32 for 0.
unsigned MathLowBitPos (uint32_t value);
// True for 1, 2, 4, ... (not for 0).
inline bool MathIsPow2 (unsigned value) {
    return value && !(value & (value - 1));
}
// value rounded up to a multiple of multiple, a power of two.
inline uint32_t MathNextMultiplePow2 (uint32_t value, uint32_t multiple) {
    return (value + multiple - 1) & ~(multiple - 1);
}

// Table-driven approximations in place, about 8 bits of precision.
// MathSqrt and MathRSqrt take positive arguments only.
void MathReciprocal (float * val);
void MathSqrt (float * val);
void MathRSqrt (float * val);

// The point of the segment a-b closest to point.
void MathClosestPointSegment3 (MathVec3 * result, const MathVec3 & point, const MathVec3 & a, const MathVec3 & b);

// The squared distance from point to the segment a-b; *t receives the
// segment parameter of the closest point, within [0, 1].
float MathDistSqPointSegment2 (const MathVec2 & point, const MathVec2 & a, const MathVec2 & b, float * t);
float MathDistSqPointSegment2F (const MathVec2 & point, const MathVec2 & a, const MathVec2 & b);

// The crossing of the lines a + ta * da and b + tb * db. Returns 0 for
// parallel directions (the out values are then untouched), else 1.
int MathIntersectLines2 (const MathVec2 & a, const MathVec2 & da, const MathVec2 & b, const MathVec2 & db, float * ta, float * tb);

// 1 when the segments p + s * dp and q + t * dq (s, t in [0, 1], ends
// included) cross; 0 for parallel segments.
int MathIntersectSegments2 (const MathVec2 & p, const MathVec2 & dp, const MathVec2 & q, const MathVec2 & dq);

// The parameters t1 <= t2 where point + t * dir meets the circle. Returns 0
// for a zero direction or a line that misses the circle; otherwise 1 when
// the segment from point to point + dir touches the circle or lies inside
// it, else 0.
int MathIntersectCircleLine2 (const MathCircle & circle, const MathVec2 & point, const MathVec2 & dir, float * t1, float * t2);
// The same, returning 1 whenever the line meets the circle.
int MathIntersectCircleLine2Ex (const MathCircle & circle, const MathVec2 & point, const MathVec2 & dir, float * t1, float * t2);

// The plane through three points, its normal along (p2 - p1) x (p0 - p1).
void MathPlaneFromPoints (MathPlane * plane, const MathVec3 & p0, const MathVec3 & p1, const MathVec3 & p2);

// Scales a vector to unit length; a zero vector stays zero.
void MathNormalize2 (MathVec2 * vec);
void MathNormalize3 (MathVec3 * vec);
void MathNormalizeCopy2 (MathVec2 * dst, const MathVec2 & src);
void MathNormalizeCopy3 (MathVec3 * dst, const MathVec3 & src);

inline const float & MathMax (const float & a, const float & b) {
    return a < b ? b : a;
}
inline const float & MathMin (const float & a, const float & b) {
    return b < a ? b : a;
}

inline bool MathRectIsValid (const MathRect & rect) {
    return rect.x0 <= rect.x1 && rect.y0 <= rect.y1;
}
// {x1 - x0, y1 - y0} of a valid rectangle.
MathVec2 MathRectGetSize (const MathRect & rect);
// The component-wise sum of a rectangle and margins {dx0, dy0, dx1, dy1}.
MathRect MathRectAdd (const MathRect & rect, const MathRect & margins);
// a + (b - a) t for each component.
MathVec2 MathLerp2 (const MathVec2 & a, const MathVec2 & b, float t);
// The number of set bits.
unsigned MathBitCount (uint32_t bits);

// A critically damped spring of n components moving position toward
// target with the given smoothing time (seconds, above 0).
template <unsigned TCount>
struct MathSpring {
    float smoothingTime;
    float position[TCount];
    float target[TCount];
    float velocity[TCount];
};
using MathSpring1 = MathSpring<1>;
using MathSpring2 = MathSpring<2>;
using MathSpring3 = MathSpring<3>;

// Advances a spring by dt seconds: with k = 2 / smoothing time, x = k dt
// and f = 1 / (1 + x + x^2 / 2 + x^3 / 6), each component's offset
// d = position - target and e = dt (velocity + k d) give position =
// target + f (d + e) and velocity = f (velocity - k e).
void MathSpringUpdate1 (MathSpring1 * spring, float dt);
void MathSpringUpdate2 (MathSpring2 * spring, float dt);
void MathSpringUpdate3 (MathSpring3 * spring, float dt);
