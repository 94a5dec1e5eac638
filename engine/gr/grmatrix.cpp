// Affine matrices with classification flags, and planes.
#include "engine/gr/grmatrix.h"

#include "base/rtl/err.h"
#include "base/rtl/math.h"

#include <cmath>

namespace {

constexpr float UNIT_TOLERANCE = 0.01f;

float Sqrt (float value) {
    MathSqrt(&value);
    return value;
}

float RSqrt (float value) {
    MathRSqrt(&value);
    return value;
}

float RowLengthSq (const GrMatrix & m, unsigned row) {
    return m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2];
}


MathVec3 NormalizeExact (const MathVec3 & v) {
    float k = 1.0f / std::sqrt(MathDot3(v, v));
    return { v.x * k, v.y * k, v.z * k };
}

void MultiplyInto (GrMatrix * out, const float a[3][4], const float b[3][4]) {
    for (unsigned i = 0; i < 3; ++i) {
        for (unsigned j = 0; j < 4; ++j)
            out->m[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
        out->m[i][3] += a[i][3];
    }
}

} // namespace

void GrMatrixIdentity (GrMatrix * matrix) {
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 4; ++j)
            matrix->m[i][j] = i == j ? 1.0f : 0.0f;
    matrix->flags = 0;
}

void GrMatrixFromRows (GrMatrix * out, const float row0[4], const float row1[4], const float row2[4]) {
    const float * rows[3] = { row0, row1, row2 };
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 4; ++j)
            out->m[i][j] = rows[i][j];
    const auto & m = out->m;
    uint32_t flags = 0;
    if (m[0][1] != 0 || m[0][2] != 0 || m[1][0] != 0 || m[1][2] != 0 || m[2][0] != 0 || m[2][1] != 0)
        flags |= GR_MATRIX_ROTATION;
    float r0 = RowLengthSq(*out, 0);
    float r1 = RowLengthSq(*out, 1);
    float r2 = RowLengthSq(*out, 2);
    if (std::fabs(r0 - 1) > UNIT_TOLERANCE || std::fabs(r1 - 1) > UNIT_TOLERANCE || std::fabs(r2 - 1) > UNIT_TOLERANCE) {
        flags |= GR_MATRIX_SCALE;
        if (std::fabs(r0 - r1) > UNIT_TOLERANCE || std::fabs(r0 - r2) > UNIT_TOLERANCE)
            flags |= GR_MATRIX_NON_UNIFORM_SCALE;
    }
    out->flags = flags;
}

void GrMatrixFrom2d (GrMatrix * out, const float a[3], const float b[3]) {
    const float row0[4] = { a[0], a[1], 0, a[2] };
    const float row1[4] = { b[0], b[1], 0, b[2] };
    const float row2[4] = { 0, 0, 1, 0 };
    for (unsigned j = 0; j < 4; ++j) {
        out->m[0][j] = row0[j];
        out->m[1][j] = row1[j];
        out->m[2][j] = row2[j];
    }
    uint32_t flags = 0;
    if (a[1] != 0 || b[0] != 0)
        flags |= GR_MATRIX_ROTATION;
    float ra = a[0] * a[0] + a[1] * a[1];
    float rb = b[0] * b[0] + b[1] * b[1];
    if (std::fabs(ra - 1) > UNIT_TOLERANCE || std::fabs(rb - 1) > UNIT_TOLERANCE) {
        flags |= GR_MATRIX_SCALE;
        if (std::fabs(ra - rb) > UNIT_TOLERANCE)
            flags |= GR_MATRIX_NON_UNIFORM_SCALE;
    }
    out->flags = flags;
}

void GrMatrixMultiply (GrMatrix * out, const GrMatrix & a, const GrMatrix & b) {
    MultiplyInto(out, a.m, b.m);
    out->flags = a.flags | b.flags;
}

void GrMatrixMultiplyRows (GrMatrix * out, const GrMatrix & m, const float row0[4], const float row1[4], const float row2[4], uint32_t addFlags) {
    const float r[3][4] = {
        { row0[0], row0[1], row0[2], row0[3] },
        { row1[0], row1[1], row1[2], row1[3] },
        { row2[0], row2[1], row2[2], row2[3] },
    };
    MultiplyInto(out, m.m, r);
    out->flags = m.flags | addFlags;
}

void GrMatrixPreMultiplyRows (GrMatrix * out, const float row0[4], const float row1[4], const float row2[4], uint32_t addFlags, const GrMatrix & m) {
    const float r[3][4] = {
        { row0[0], row0[1], row0[2], row0[3] },
        { row1[0], row1[1], row1[2], row1[3] },
        { row2[0], row2[1], row2[2], row2[3] },
    };
    MultiplyInto(out, r, m.m);
    out->flags = m.flags | addFlags;
}

void GrMatrixInvert (GrMatrix * matrix) {
    auto & m = matrix->m;
    float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    float c01 = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    float c02 = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    float c10 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    float c11 = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    float c12 = m[0][2] * m[1][0] - m[0][0] * m[1][2];
    float c20 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    float c21 = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    float c22 = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    float det = m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]) + m[2][2] * (m[0][0] * m[1][1] - m[0][1] * m[1][0]) - m[1][2] * (m[0][0] * m[2][1] - m[0][1] * m[2][0]);
    if (det <= 1e-8f) {
        for (auto & row : m)
            for (float & term : row)
                term = 0;
        return;
    }
    float k = 1.0f / det;
    float r[3][3] = {
        { c00 * k, c01 * k, c02 * k },
        { c10 * k, c11 * k, c12 * k },
        { c20 * k, c21 * k, c22 * k },
    };
    float t[3] = { m[0][3], m[1][3], m[2][3] };
    for (unsigned i = 0; i < 3; ++i) {
        for (unsigned j = 0; j < 3; ++j)
            m[i][j] = r[i][j];
        m[i][3] = -(r[i][0] * t[0] + r[i][1] * t[1] + r[i][2] * t[2]);
    }
}

void GrMatrixInvertOrthogonal (GrMatrix * matrix) {
    uint32_t flags = matrix->flags;
    ASSERT(!(flags & (GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_SHEAR)));
    auto & m = matrix->m;
    float k = 1.0f / RowLengthSq(*matrix, 0);
    float r[3][3];
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 3; ++j)
            r[i][j] = m[j][i];
    float t[3] = { m[0][3], m[1][3], m[2][3] };
    for (unsigned i = 0; i < 3; ++i) {
        for (unsigned j = 0; j < 3; ++j)
            m[i][j] = r[i][j] * k;
        m[i][3] = -(r[i][0] * t[0] + r[i][1] * t[1] + r[i][2] * t[2]) * k;
    }
}

void GrMatrixPreTranslate (GrMatrix * out, const MathVec3 & p, const GrMatrix & m) {
    *out = m;
    out->m[0][3] += p.x;
    out->m[1][3] += p.y;
    out->m[2][3] += p.z;
}

void GrMatrixPostTranslate (GrMatrix * out, const GrMatrix & m, const MathVec3 & p) {
    *out = m;
    for (unsigned i = 0; i < 3; ++i)
        out->m[i][3] = m.m[i][3] + m.m[i][0] * p.x + m.m[i][1] * p.y + m.m[i][2] * p.z;
}

float GrMatrixGetMaxScale (const GrMatrix & matrix) {
    if (!(matrix.flags & GR_MATRIX_SCALE))
        return 1.0f;
    float s2 = RowLengthSq(matrix, 0);
    if (matrix.flags & GR_MATRIX_NON_UNIFORM_SCALE) {
        float r1 = RowLengthSq(matrix, 1);
        float r2 = RowLengthSq(matrix, 2);
        if (r1 > s2)
            s2 = r1;
        if (r2 > s2)
            s2 = r2;
    }
    return Sqrt(s2);
}

void GrMatrixNormalize (GrMatrix * matrix, unsigned bits) {
    auto & m = matrix->m;
    bool rotation = (bits & GR_NORMALIZE_ROTATION) != 0;
    bool scale = (bits & GR_NORMALIZE_SCALE) != 0;
    if (scale && !rotation) {
        for (unsigned i = 0; i < 3; ++i) {
            float k = RSqrt(RowLengthSq(*matrix, i));
            for (unsigned j = 0; j < 3; ++j)
                m[i][j] *= k;
        }
    } else if (rotation) {
        float d[3] = { 1, 1, 1 };
        if (!scale)
            for (unsigned i = 0; i < 3; ++i)
                d[i] = Sqrt(RowLengthSq(*matrix, i));
        for (unsigned i = 0; i < 3; ++i)
            for (unsigned j = 0; j < 3; ++j)
                m[i][j] = i == j ? d[i] : 0.0f;
    }
    if (bits & GR_NORMALIZE_TRANSLATION)
        m[0][3] = m[1][3] = m[2][3] = 0;
    if (scale)
        matrix->flags &= ~(GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE);
    if (rotation)
        matrix->flags &= ~GR_MATRIX_ROTATION;
}

void GrMatrixLookAt (GrMatrix * out, const MathVec3 & position, const MathVec3 & forward, const MathVec3 & up) {
    MathVec3 right = NormalizeExact(MathCross3(up, forward));
    MathVec3 up2 = NormalizeExact(MathCross3(forward, right));
    const MathVec3 * rows[3] = { &right, &up2, &forward };
    for (unsigned i = 0; i < 3; ++i) {
        out->m[i][0] = rows[i]->x;
        out->m[i][1] = rows[i]->y;
        out->m[i][2] = rows[i]->z;
        out->m[i][3] = -MathDot3(*rows[i], position);
    }
    out->flags = GR_MATRIX_ROTATION;
}

void GrMatrixInverseRotate (const GrMatrix & matrix, MathVec3 * out, float x, float y, float z) {
    const auto & m = matrix.m;
    MathVec3 r{
        m[0][0] * x + m[1][0] * y + m[2][0] * z,
        m[0][1] * x + m[1][1] * y + m[2][1] * z,
        m[0][2] * x + m[1][2] * y + m[2][2] * z,
    };
    uint32_t flags = matrix.flags;
    if (flags & GR_MATRIX_SCALE) {
        ASSERT(!(flags & GR_MATRIX_NON_UNIFORM_SCALE));
        float k = 1.0f / (m[0][0] * m[0][0] + m[1][0] * m[1][0] + m[2][0] * m[2][0]);
        r.x *= k;
        r.y *= k;
        r.z *= k;
    }
    *out = r;
}

void GrMatrixInverseTransformPoint (const GrMatrix & matrix, MathVec3 * out, float x, float y, float z) {
    GrMatrixInverseRotate(matrix, out, x - matrix.m[0][3], y - matrix.m[1][3], z - matrix.m[2][3]);
}

void GrPlaneFromPoints (GrPlane * out, const MathVec3 & a, const MathVec3 & b, const MathVec3 & c) {
    MathVec3 e1{ a.x - b.x, a.y - b.y, a.z - b.z };
    MathVec3 e2{ c.x - b.x, c.y - b.y, c.z - b.z };
    MathVec3 n = MathCross3(e2, e1);
    float k = RSqrt(MathDot3(n, n));
    out->nx = n.x * k;
    out->ny = n.y * k;
    out->nz = n.z * k;
    out->d = -(out->nx * a.x + out->ny * a.y + out->nz * a.z);
}

float GrPlaneDistance (const MathVec3 & point, const GrPlane & plane) {
    return plane.nx * point.x + plane.ny * point.y + plane.nz * point.z + plane.d;
}
