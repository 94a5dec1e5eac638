// Math routines.
#include "base/rtl/math.h"

#include "base/rtl/err.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// The bits of a single-precision value. Going through memory also rounds a
// value that the x87 unit holds in extended precision, which the rounding
// tricks below depend on.
inline uint32_t FloatBits (float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

inline float BitsFloat (uint32_t bits) {
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

// Newton's iteration, usable at compile time to fill the root tables below. Starting from the
// larger of x and 1 keeps the first guess at or above the root, and 60 rounds are far more than
// the arguments from 0.5 to 2 need.
constexpr double ConstSqrt (double x) {
    double r = x < 1.0 ? 1.0 : x;
    for (int i = 0; i < 60; ++i)
        r = 0.5 * (r + x / r);
    return r;
}

// Entry i: the mantissa field of 1 / (1 + (i + 0.5) / 256).
constexpr std::array<uint32_t, 256> MakeReciprocalTable () {
    // Every value lies between 0.5 and 1 and so has the same exponent, which is why the mask may
    // drop it; MathReciprocal supplies the exponent.
    std::array<uint32_t, 256> table = {};
    for (unsigned i = 0; i < 256; ++i)
        table[i] = std::bit_cast<uint32_t>((float)(1.0 / (1.0 + (i + 0.5) / 256.0))) & 0x7FFFFF;
    return table;
}

// The root tables are indexed by the exponent's lowest bit b and the top
// seven mantissa bits. An entry holds the root of the bucket's upper edge
// for an argument with exponent 126 + b, less the exponent bias that the
// formulas of MathSqrt and MathRSqrt add back.
constexpr double BucketTop (unsigned index) {
    // Index 0 gives 0.5 * (1 + 1/128) = 0.50390625, index 0x80 gives 1.0078125 and index 255 gives
    // 2.
    double scale = (index & 0x80) ? 1.0 : 0.5;
    return scale * (1.0 + ((index & 0x7F) + 1) / 128.0);
}

// The roots run from about 0.71 to 1.414, so after the subtraction an entry's exponent field is 0
// or 1. That 1 must carry into the exponent when the entry is added, so it may not be masked off.
constexpr std::array<uint32_t, 256> MakeSqrtTable () {
    std::array<uint32_t, 256> table = {};
    for (unsigned i = 0; i < 256; ++i)
        table[i] = std::bit_cast<uint32_t>((float)ConstSqrt(BucketTop(i))) - (126u << 23);
    return table;
}

constexpr std::array<uint32_t, 256> MakeRSqrtTable () {
    std::array<uint32_t, 256> table = {};
    for (unsigned i = 0; i < 256; ++i)
        table[i] = std::bit_cast<uint32_t>((float)(1.0 / ConstSqrt(BucketTop(i)))) - (126u << 23);
    return table;
}

constexpr std::array<uint32_t, 256> s_reciprocal = MakeReciprocalTable();
constexpr std::array<uint32_t, 256> s_sqrt = MakeSqrtTable();
constexpr std::array<uint32_t, 256> s_rsqrt = MakeRSqrtTable();

// Adding 1.75 * 2^23 puts the rounded integer into the low mantissa bits.
inline int RoundBits (float val) {
    // Within these limits the sum stays between 2^23 and 2^24, where floats are exactly 1 apart,
    // and the low 22 bits hold n + 0x200000. Ties go to the even integer in the default rounding
    // mode: 2.5 gives 2 and 3.5 gives 4.
    ASSERT(val >= -0x001FFFFF);
    ASSERT(val <= 0x001FFFFF);
    return (int)(FloatBits(val + 14680064.0f) & 0x3FFFFF) - 0x200000;
}

// Adding 1.5 * 2^23 does the same for values from -0.5 to 0x3FFFFF.
inline unsigned RoundPositiveBits (float val) {
    return FloatBits(val + 12582912.0f) & 0x3FFFFF;
}

inline float Dot2 (const MathVec2 & a, const MathVec2 & b) {
    return a.x * b.x + a.y * b.y;
}

inline MathVec2 Sub2 (const MathVec2 & a, const MathVec2 & b) {
    return { a.x - b.x, a.y - b.y };
}

inline MathVec3 Sub3 (const MathVec3 & a, const MathVec3 & b) {
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}

inline float Dot3 (const MathVec3 & a, const MathVec3 & b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Solves |point + t * dir - centre| = radius; false for a zero direction
// or a miss.
bool CircleLineParams (const MathCircle & circle, const MathVec2 & point, const MathVec2 & dir, float * t1, float * t2) {
    // Squaring the equation gives a * t^2 + b * t + c = 0. As a is positive, t1 is never greater
    // than t2, and a tangent gives the same value twice. On false neither output is written.
    float a = Dot2(dir, dir);
    if (a == 0.0f)
        return false;
    MathVec2 f = { point.x - circle.x, point.y - circle.y };
    float b = 2.0f * Dot2(f, dir);
    float c = Dot2(f, f) - circle.radius * circle.radius;
    float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f)
        return false;
    float root = std::sqrt(disc);
    *t1 = (-b - root) / (2.0f * a);
    *t2 = (-b + root) / (2.0f * a);
    return true;
}

} // namespace

int MathRound (float val) {
    return RoundBits(val);
}

// Rounds to nearest, then steps down if that went above the value: 2.7 rounds to 3 and becomes 2,
// -2.3 rounds to -2 and becomes -3.
int MathFloor (float val) {
    int n = RoundBits(val);
    return val < (float)n ? n - 1 : n;
}

int MathCeil (float val) {
    int n = RoundBits(val);
    return (float)n < val ? n + 1 : n;
}

// Goes through an int, so the range limit of MathRound holds here too.
float MathRoundF (float val) {
    return (float)MathRound(val);
}

float MathFloorF (float val) {
    return (float)MathFloor(val);
}

float MathCeilF (float val) {
    return (float)MathCeil(val);
}

unsigned MathRoundPositive (float val) {
    ASSERT(val >= -0.5f);
    ASSERT(val <= 0x003FFFFF);
    return RoundPositiveBits(val);
}

unsigned MathCeilPositive (float val) {
    // -0.5 is a tie that rounds to 0; anything lower would wrap to 0x3FFFFF under the mask.
    ASSERT(val >= -0.5f);
    ASSERT(val <= 0x003FFFFF);
    unsigned n = RoundPositiveBits(val);
    return (float)n < val ? n + 1 : n;
}

unsigned MathFloorPositive (float val) {
    // The limit is tighter than for rounding: -0.3 would round to 0, and stepping down from there
    // would wrap the unsigned result.
    ASSERT(val >= 0);
    ASSERT(val <= 0x003FFFFF);
    unsigned n = RoundPositiveBits(val);
    return val < (float)n ? n - 1 : n;
}

unsigned MathHighBitPos (uint32_t value) {
    // Setting bit 0 makes zero give 0, as 1 does, and changes no other result.
    return 31 - std::countl_zero(value | 1);
}

// Zero gives 32.
unsigned MathLowBitPos (uint32_t value) {
    return std::countr_zero(value);
}

void MathReciprocal (float * val) {
    uint32_t bits = FloatBits(*val);
    // The mantissa comes from the table and the exponent field e becomes 253 - e, with the sign
    // kept. For 1.0, e is 127, so the result has exponent 126 and is about 0.998: entries are for
    // bucket middles, so even exact powers of two are off by up to 0.2%. Zero gives a large finite
    // number, not infinity.
    bits = s_reciprocal[(bits >> 15) & 0xFF] - ((bits & 0xFF800000) + 0x817FFFFF);
    *val = BitsFloat(bits);
}

void MathRSqrt (float * val) {
    uint32_t bits = FloatBits(*val);
    // The shift by 24 halves the exponent; its lost lowest bit is in the table index. For 4.0 the
    // halved exponent is 64 and the result about 0.498. With upper-edge entries the estimate for a
    // positive normal value stays at or below the true one, give or take rounding.
    bits = s_rsqrt[(bits >> 16) & 0xFF] - ((bits >> 24) << 23) + 0x5E800000;
    *val = BitsFloat(bits);
}

void MathSqrt (float * val) {
    uint32_t bits = FloatBits(*val);
    // For 4.0 the exponent becomes 64 + 63 = 127 and the entry's own 1 makes it 128, giving about
    // 2.008. Positive normal values come out up to 0.4% too high, and zero gives a tiny positive
    // number.
    bits = s_sqrt[(bits >> 16) & 0xFF] + (((bits >> 24) + 63) << 23);
    *val = BitsFloat(bits);
}

void MathClosestPointSegment3 (MathVec3 * result, const MathVec3 & point, const MathVec3 & a, const MathVec3 & b) {
    MathVec3 ab = Sub3(b, a);
    // Comparing before dividing returns the end points exactly and also covers a segment of no
    // length: d is then 0, so a is the result and nothing is divided by zero.
    float d = Dot3(Sub3(point, a), ab);
    float lengthSq = Dot3(ab, ab);
    if (d <= 0.0f) {
        *result = a;
    } else if (d >= lengthSq) {
        *result = b;
    } else {
        float t = d / lengthSq;
        *result = { a.x + ab.x * t, a.y + ab.y * t, a.z + ab.z * t };
    }
}

float MathDistSqPointSegment2 (const MathVec2 & point, const MathVec2 & a, const MathVec2 & b, float * t) {
    MathVec2 ab = Sub2(b, a);
    MathVec2 ap = Sub2(point, a);
    float lengthSq = Dot2(ab, ab);
    // A segment of no length is its first point.
    float param = lengthSq > 0.0f ? Dot2(ap, ab) / lengthSq : 0.0f;
    if (param < 0.0f)
        param = 0.0f;
    else if (param > 1.0f)
        param = 1.0f;
    *t = param;
    // Works relative to a: this is the offset from the closest point to the given point.
    MathVec2 d = { ap.x - ab.x * param, ap.y - ab.y * param };
    return Dot2(d, d);
}

float MathDistSqPointSegment2F (const MathVec2 & point, const MathVec2 & a, const MathVec2 & b) {
    float t;
    return MathDistSqPointSegment2(point, a, b, &t);
}

int MathIntersectLines2 (const MathVec2 & a, const MathVec2 & da, const MathVec2 & b, const MathVec2 & db, float * ta, float * tb) {
    // The cross product of the directions, zero for parallel lines, even coincident ones; the
    // outputs are then left unwritten. With a = (0, 0), da = (2, 0), b = (1, -1) and db = (0, 2),
    // c is 4 and both parameters are 0.5.
    float c = db.y * da.x - db.x * da.y;
    if (c == 0.0f)
        return 0;
    MathVec2 ab = Sub2(a, b);
    *ta = (db.x * ab.y - db.y * ab.x) / c;
    *tb = (ab.y * da.x - ab.x * da.y) / c;
    return 1;
}

// dp and dq are the spans from p and q, not end points. Touching ends count as a hit; parallel
// segments give 0 even where they overlap.
int MathIntersectSegments2 (const MathVec2 & p, const MathVec2 & dp, const MathVec2 & q, const MathVec2 & dq) {
    float s, t;
    if (!MathIntersectLines2(p, dp, q, dq, &s, &t))
        return 0;
    return s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f;
}

int MathIntersectCircleLine2 (const MathCircle & circle, const MathVec2 & point, const MathVec2 & dir, float * t1, float * t2) {
    if (!CircleLineParams(circle, point, dir, t1, t2))
        return 0;
    bool firstIn = *t1 >= 0.0f && *t1 <= 1.0f;
    bool secondIn = *t2 >= 0.0f && *t2 <= 1.0f;
    // A segment wholly within the circle crosses its edge nowhere, yet counts as a hit.
    bool inside = *t1 < 0.0f && *t2 > 1.0f;
    return firstIn || secondIn || inside;
}

// Treats the line as endless: a hit counts wherever its parameters lie.
int MathIntersectCircleLine2Ex (const MathCircle & circle, const MathVec2 & point, const MathVec2 & dir, float * t1, float * t2) {
    return CircleLineParams(circle, point, dir, t1, t2);
}

void MathPlaneFromPoints (MathPlane * plane, const MathVec3 & p0, const MathVec3 & p1, const MathVec3 & p2) {
    // The order of the points picks the side the normal faces: (1, 0, 0), (0, 0, 0), (0, 1, 0)
    // gives (0, 0, -1). If the cross product is zero, as for coinciding points, the normal stays
    // zero.
    MathVec3 e1 = Sub3(p2, p1);
    MathVec3 e2 = Sub3(p0, p1);
    MathVec3 normal = {
        e1.y * e2.z - e1.z * e2.y,
        e1.z * e2.x - e1.x * e2.z,
        e1.x * e2.y - e1.y * e2.x,
    };
    MathNormalize3(&normal);
    plane->x = normal.x;
    plane->y = normal.y;
    plane->z = normal.z;
    plane->d = -Dot3(normal, p0);
}

void MathNormalize2 (MathVec2 * vec) {
    // A zero vector stays zero instead of being divided by its length.
    if (vec->x == 0.0f && vec->y == 0.0f)
        return;
    float length = std::sqrt(Dot2(*vec, *vec));
    vec->x /= length;
    vec->y /= length;
}

void MathNormalize3 (MathVec3 * vec) {
    if (vec->x == 0.0f && vec->y == 0.0f && vec->z == 0.0f)
        return;
    float length = std::sqrt(Dot3(*vec, *vec));
    vec->x /= length;
    vec->y /= length;
    vec->z /= length;
}

void MathNormalizeCopy2 (MathVec2 * dst, const MathVec2 & src) {
    *dst = src;
    MathNormalize2(dst);
}

void MathNormalizeCopy3 (MathVec3 * dst, const MathVec3 & src) {
    *dst = src;
    MathNormalize3(dst);
}

MathVec2 MathRectGetSize (const MathRect & rect) {
    ASSERT(MathRectIsValid(rect));
    return { rect.x1 - rect.x0, rect.y1 - rect.y0 };
}

// Advances a critically damped spring in place, each component on its own. f stands in for exp(-x)
// and stays between 0 and 1 for any dt from 0 up, so long steps do not blow up. With smoothingTime
// 1, dt 0.5, distance 4 and no velocity, x is 1, f is 0.375 and e is 4: the distance becomes 3 and
// the velocity -3.
static void SpringUpdate (float smoothingTime, unsigned count, float position[], const float target[], float velocity[], float dt) {
    ASSERT(smoothingTime > 0);
    float k = 2 / smoothingTime;
    float x = k * dt;
    float f = 1 / (1 + x + x * x / 2 + x * x * x / 6);
    for (unsigned i = 0; i < count; ++i) {
        float d = position[i] - target[i];
        // Both updates need the old velocity and distance, so e is taken before either is
        // overwritten.
        float e = dt * (velocity[i] + k * d);
        position[i] = target[i] + f * (d + e);
        velocity[i] = f * (velocity[i] - k * e);
    }
}

// Margins are added with their signs, so growing a rectangle takes negative x0 and y0.
MathRect MathRectAdd (const MathRect & rect, const MathRect & margins) {
    return { rect.x0 + margins.x0, rect.y0 + margins.y0, rect.x1 + margins.x1, rect.y1 + margins.y1 };
}

// t is not clamped; values outside 0 to 1 extrapolate.
MathVec2 MathLerp2 (const MathVec2 & a, const MathVec2 & b, float t) {
    return { a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t };
}

unsigned MathBitCount (uint32_t bits) {
    return (unsigned)__builtin_popcount(bits);
}

// The count passed here and in the two functions below must match the spring's number of
// components, as SpringUpdate indexes all three arrays by it.
void MathSpringUpdate1 (MathSpring1 * spring, float dt) {
    SpringUpdate(spring->smoothingTime, 1, spring->position, spring->target, spring->velocity, dt);
}

void MathSpringUpdate2 (MathSpring2 * spring, float dt) {
    SpringUpdate(spring->smoothingTime, 2, spring->position, spring->target, spring->velocity, dt);
}

void MathSpringUpdate3 (MathSpring3 * spring, float dt) {
    SpringUpdate(spring->smoothingTime, 3, spring->position, spring->target, spring->velocity, dt);
}
