// For the graphics core's tests: an independent 4x4 reference in double
// precision and seeded random matrices.
#pragma once

#include "engine/gr/grmatrix.h"

#include <cmath>
#include <cstdint>

struct Ref4 {
    double m[4][4];
};

inline Ref4 RefFrom (const GrMatrix & g) {
    Ref4 r{};
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 4; ++j)
            r.m[i][j] = g.m[i][j];
    r.m[3][3] = 1;
    return r;
}

inline Ref4 RefMul (const Ref4 & a, const Ref4 & b) {
    Ref4 r{};
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = 0; j < 4; ++j)
            for (unsigned k = 0; k < 4; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// Gauss-Jordan inverse with partial pivoting.
inline Ref4 RefInverse (const Ref4 & in) {
    double a[4][8];
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = 0; j < 8; ++j)
            a[i][j] = j < 4 ? in.m[i][j] : (j - 4 == i ? 1 : 0);
    for (unsigned c = 0; c < 4; ++c) {
        unsigned p = c;
        for (unsigned r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c]))
                p = r;
        for (unsigned j = 0; j < 8; ++j) {
            double t = a[c][j];
            a[c][j] = a[p][j];
            a[p][j] = t;
        }
        double k = 1 / a[c][c];
        for (unsigned j = 0; j < 8; ++j)
            a[c][j] *= k;
        for (unsigned r = 0; r < 4; ++r) {
            if (r == c)
                continue;
            double f = a[r][c];
            for (unsigned j = 0; j < 8; ++j)
                a[r][j] -= f * a[c][j];
        }
    }
    Ref4 r;
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = 0; j < 4; ++j)
            r.m[i][j] = a[i][j + 4];
    return r;
}

// The largest difference between the affine rows.
inline double RefDiff (const GrMatrix & g, const Ref4 & r) {
    double d = 0;
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 4; ++j)
            d = std::fmax(d, std::fabs(g.m[i][j] - r.m[i][j]));
    return d;
}

// A small deterministic generator for seeded cases.
struct TestRng {
    uint32_t state;
    float Next (float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)(state >> 8) / (float)(1u << 24);
    }
};

// A rotation about a random unit axis times a uniform scale, moved.
inline GrMatrix RandomRigid (TestRng & rng, float scale) {
    float x = rng.Next(-1, 1), y = rng.Next(-1, 1), z = rng.Next(-1, 1);
    float len = std::sqrt(x * x + y * y + z * z);
    x /= len;
    y /= len;
    z /= len;
    float a = rng.Next(-3, 3);
    float c = std::cos(a), s = std::sin(a), k = 1 - c;
    const float r0[4] = { (c + x * x * k) * scale, (x * y * k - z * s) * scale, (x * z * k + y * s) * scale, rng.Next(-10, 10) };
    const float r1[4] = { (x * y * k + z * s) * scale, (c + y * y * k) * scale, (y * z * k - x * s) * scale, rng.Next(-10, 10) };
    const float r2[4] = { (x * z * k - y * s) * scale, (y * z * k + x * s) * scale, (c + z * z * k) * scale, rng.Next(-10, 10) };
    GrMatrix m;
    GrMatrixFromRows(&m, r0, r1, r2);
    return m;
}
