// Matrices and planes of the graphics core.
//
// GrMatrix is an affine 3x4 matrix, row-major, the translation in column 3;
// the fourth row (0, 0, 0, 1) is implied. A point p maps to
// p'[i] = m[i][0] p.x + m[i][1] p.y + m[i][2] p.z + m[i][3]; a direction
// uses columns 0 to 2 only. The flags are hints that travel with products
// (a product carries the OR of its factors' flags): a clear flag means the
// property is absent, a set one that it may be present. Only
// GrMatrixFromRows and GrMatrixFrom2d classify the numbers; only
// GrMatrixIdentity and GrMatrixNormalize clear flags. Arithmetic is 32-bit
// float; nothing here allocates. Products write the output while reading
// the inputs, so the output must be distinct from every input.
#pragma once

#include "base/rtl/math.h"

#include <cstdint>

// The linear part has off-diagonal terms.
constexpr uint32_t GR_MATRIX_ROTATION = 0x1;
// Rows are not of unit length.
constexpr uint32_t GR_MATRIX_SCALE = 0x2;
// Rows differ in length; never set without GR_MATRIX_SCALE.
constexpr uint32_t GR_MATRIX_NON_UNIFORM_SCALE = 0x4;
// The linear part is not orthogonal up to a scale.
constexpr uint32_t GR_MATRIX_SHEAR = 0x8;
// An orthographic projection.
constexpr uint32_t GR_MATRIX_ORTHOGRAPHIC = 0x10;

struct GrMatrix {
    float m[3][4];
    uint32_t flags;
};
static_assert(sizeof(GrMatrix) == 52);

// n . p + d is the signed distance of p; planes built here have unit
// normals. A point is inside a volume of planes when no distance is
// positive.
struct GrPlane {
    float nx;
    float ny;
    float nz;
    float d;
};
static_assert(sizeof(GrPlane) == 16);

// What GrMatrixNormalize removes.
constexpr unsigned GR_NORMALIZE_TRANSLATION = 0x1;
constexpr unsigned GR_NORMALIZE_ROTATION = 0x2;
constexpr unsigned GR_NORMALIZE_SCALE = 0x4;

// The identity, flags 0.
void GrMatrixIdentity (GrMatrix * matrix);
// The three rows (three linear terms and a translation each), flags
// classified from the numbers (squared row lengths within 0.01 of 1 count
// as unit).
void GrMatrixFromRows (GrMatrix * out, const float row0[4], const float row1[4], const float row2[4]);
// The 2-D map x' = a0 x + a1 y + a2, y' = b0 x + b1 y + b2, z unchanged,
// flags classified.
void GrMatrixFrom2d (GrMatrix * out, const float a[3], const float b[3]);

// out = a . b (b acts first), flags a | b.
void GrMatrixMultiply (GrMatrix * out, const GrMatrix & a, const GrMatrix & b);
// out = m . R with R made of the rows, flags m | addFlags.
void GrMatrixMultiplyRows (GrMatrix * out, const GrMatrix & m, const float row0[4], const float row1[4], const float row2[4], uint32_t addFlags);
// out = R . m with R made of the rows, flags m | addFlags.
void GrMatrixPreMultiplyRows (GrMatrix * out, const float row0[4], const float row1[4], const float row2[4], uint32_t addFlags, const GrMatrix & m);

// The general inverse in place. A determinant of 1e-8 or less (a mirror
// included) leaves all twelve terms 0. Flags are unchanged.
void GrMatrixInvert (GrMatrix * matrix);
// The inverse of a rotation times a uniform scale, in place; asserts that
// neither GR_MATRIX_NON_UNIFORM_SCALE nor GR_MATRIX_SHEAR is set.
void GrMatrixInvertOrthogonal (GrMatrix * matrix);

// out = T(p) . m.
void GrMatrixPreTranslate (GrMatrix * out, const MathVec3 & p, const GrMatrix & m);
// out = m . T(p).
void GrMatrixPostTranslate (GrMatrix * out, const GrMatrix & m, const MathVec3 & p);

// The largest row length (1 when GR_MATRIX_SCALE is clear; row 0 alone
// unless GR_MATRIX_NON_UNIFORM_SCALE is set), by the table square root.
float GrMatrixGetMaxScale (const GrMatrix & matrix);
// Removes translation, rotation and/or scale (GR_NORMALIZE_* bits).
void GrMatrixNormalize (GrMatrix * matrix, unsigned bits);

// The viewing matrix of a viewer at position looking along forward (which
// enters unnormalised) with up as its up direction; flags
// GR_MATRIX_ROTATION. The viewer looks along +z.
void GrMatrixLookAt (GrMatrix * out, const MathVec3 & position, const MathVec3 & forward, const MathVec3 & up);

// The point (x, y, z) mapped by the inverse of a rotation with uniform
// scale; asserts that the scale is uniform.
void GrMatrixInverseTransformPoint (const GrMatrix & matrix, MathVec3 * out, float x, float y, float z);
// The same for a direction.
void GrMatrixInverseRotate (const GrMatrix & matrix, MathVec3 * out, float x, float y, float z);

// The plane through three points, normal (c - b) x (a - b) normalised by
// the table square root.
void GrPlaneFromPoints (GrPlane * out, const MathVec3 & a, const MathVec3 & b, const MathVec3 & c);
float GrPlaneDistance (const MathVec3 & point, const GrPlane & plane);

// The point p mapped by the matrix.
inline void GrMatrixTransformPoint (const GrMatrix & m, MathVec3 * out, const MathVec3 & p) {
    float x = m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3];
    float y = m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3];
    float z = m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3];
    out->x = x;
    out->y = y;
    out->z = z;
}
// The direction v mapped by the matrix's linear part.
inline void GrMatrixRotate (const GrMatrix & m, MathVec3 * out, const MathVec3 & v) {
    float x = m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z;
    float y = m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z;
    float z = m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z;
    out->x = x;
    out->y = y;
    out->z = z;
}
