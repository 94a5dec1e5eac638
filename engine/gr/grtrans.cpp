// Transform stacks, the projection's mirror stack, view states and the
// view callbacks.
#include "engine/gr/grtrans.h"

#include "engine/gr/grddi.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grid.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/math.h"

#include <cmath>

namespace {

constexpr unsigned PUSH_COUNT = 30;
constexpr unsigned MATRIX_COUNT = 96;
constexpr unsigned MIRROR = GR_TRANSFORMS;
constexpr float NEAR_FRACTION = 1.0f / 1024.0f;
// The float nearest 1024/1023.
constexpr float DEPTH_SCALE = 1.0009775f;
constexpr float WIDEST_DIAGONAL_ASPECT = 1.777778f;

struct GrTransformStack {
    uint32_t saved[PUSH_COUNT];
    uint32_t m_pushIndex;
    GrMatrix matrices[MATRIX_COUNT];
    uint32_t m_matrixIndex;

    void Reset () {
        m_pushIndex = 0;
        saved[0] = 0;
        m_matrixIndex = 0;
        GrMatrixIdentity(&matrices[0]);
    }
    GrMatrix & Current () { return matrices[m_matrixIndex]; }
    // Makes index current: the slot the caller writes next.
    GrMatrix * MoveTo (unsigned index) {
        m_matrixIndex = index;
        ASSERT(m_matrixIndex != MATRIX_COUNT);
        return &matrices[m_matrixIndex];
    }
    GrMatrix * Append () { return MoveTo(m_matrixIndex + 1); }
    GrMatrix * Restart () { return MoveTo(saved[m_pushIndex] + 1); }
    void Push () {
        ++m_pushIndex;
        ASSERT(m_pushIndex != PUSH_COUNT);
        saved[m_pushIndex] = m_matrixIndex;
    }
    void Pop (unsigned popCount) {
        ASSERT(popCount);
        ASSERT(m_pushIndex >= popCount);
        m_pushIndex -= popCount;
        m_matrixIndex = saved[m_pushIndex + 1];
    }
    void Restore (unsigned popCount) {
        Push();
        ASSERT(m_pushIndex >= popCount);
        m_pushIndex -= popCount;
        m_matrixIndex = saved[m_pushIndex];
    }
    bool AtSaved () const { return m_matrixIndex == saved[m_pushIndex]; }
};

GrTransformStack s_stacks[GR_TRANSFORMS + 1];

struct StacksAtStart {
    StacksAtStart() {
        for (GrTransformStack & stack : s_stacks)
            stack.Reset();
    }
} s_stacksAtStart;

MathVec3 NormalizeExact (const MathVec3 & v) {
    float k = 1.0f / std::sqrt(MathDot3(v, v));
    return { v.x * k, v.y * k, v.z * k };
}
float RSqrt (float value) {
    MathRSqrt(&value);
    return value;
}

} // namespace

class GrViewState : public CIGrIdObject {
public:
    float m_depth = 0;
    GrMatrix m_view;
    GrMatrix m_projection;
    GrPlane m_planes[5];
    float m_corners[5][3];
    TArray<GrPlane> m_occluders{ 16 };
};

namespace {

GrViewState * s_current;
TArray<GrViewState *> s_spareList;
uint32_t s_cullSerial;

struct ViewCacheAtExit {
    ~ViewCacheAtExit() {
        ASSERT(!s_current);
        ASSERT(!s_spareList.Count());
    }
} s_viewCacheAtExit;

void DropView (unsigned transform) {
    if (transform > GR_TRANSFORM_VIEW || !s_current)
        return;
    GrViewState * state = s_current;
    s_current = nullptr;
    IGrTransformReleaseView(state);
}

void CheckRange (unsigned transform) {
    ASSERT(transform < GR_TRANSFORMS);
}

// current . R on the stack and, for the projection, R^-1 . mirror.
void MultiplyOp (unsigned transform, const float rows[3][4], uint32_t addFlags, const float inverseRows[3][4]) {
    DropView(transform);
    GrTransformStack & stack = s_stacks[transform];
    const GrMatrix & current = stack.Current();
    GrMatrix * out = stack.Append();
    GrMatrixMultiplyRows(out, current, rows[0], rows[1], rows[2], addFlags);
    if (transform == GR_TRANSFORM_PROJECTION) {
        GrTransformStack & mirror = s_stacks[MIRROR];
        const GrMatrix & inverse = mirror.Current();
        GrMatrix * mirrorOut = mirror.Append();
        GrMatrixPreMultiplyRows(mirrorOut, inverseRows[0], inverseRows[1], inverseRows[2], addFlags, inverse);
    }
}

uint32_t Scale3Flags (const MathVec3 & scale) {
    float dxy = scale.x - scale.y;
    float dyz = scale.y - scale.z;
    return GR_MATRIX_SCALE | ((dxy * dxy + dyz * dyz >= 0.0001f) ? GR_MATRIX_NON_UNIFORM_SCALE : 0);
}

void CheckMirrorScale (unsigned transform, const MathVec3 & scale) {
    if (transform != GR_TRANSFORM_PROJECTION)
        return;
    ASSERT(scale.x);
    ASSERT(scale.y);
    ASSERT(scale.z);
}

MathVec3 MapPoint (const GrMatrix & m, float x, float y, float z) {
    MathVec3 out;
    GrMatrixTransformPoint(m, &out, { x, y, z });
    return out;
}

MathVec3 ViewPoint (const GrMatrix & view, const GrMatrix & inverseProjection, float x, float y, float z) {
    MathVec3 p = MapPoint(inverseProjection, x, y, z);
    MathVec3 out;
    GrMatrixInverseTransformPoint(view, &out, p.x, p.y, p.z);
    return out;
}

MathVec3 Corner (const GrViewState * state, unsigned k) {
    return { state->m_corners[k][0], state->m_corners[k][1], state->m_corners[k][2] };
}

void BuildView (GrViewState * state) {
    const GrMatrix & view = s_stacks[GR_TRANSFORM_VIEW].Current();
    const GrMatrix & projection = s_stacks[GR_TRANSFORM_PROJECTION].Current();
    const GrMatrix & inverse = s_stacks[MIRROR].Current();
    state->m_view = view;
    state->m_projection = projection;
    static const float s_ndc[5][3] = { { 0, 0, 0 }, { -1, -1, 1 }, { 1, -1, 1 }, { 1, 1, 1 }, { -1, 1, 1 } };
    for (unsigned k = 0; k < 5; ++k) {
        MathVec3 c = ViewPoint(view, inverse, s_ndc[k][0], s_ndc[k][1], s_ndc[k][2]);
        state->m_corners[k][0] = c.x;
        state->m_corners[k][1] = c.y;
        state->m_corners[k][2] = c.z;
    }
    MathVec3 c[5];
    for (unsigned k = 0; k < 5; ++k)
        c[k] = Corner(state, k);
    if (!(projection.flags & GR_MATRIX_ORTHOGRAPHIC)) {
        GrPlaneFromPoints(&state->m_planes[0], c[1], c[4], c[0]);
        GrPlaneFromPoints(&state->m_planes[1], c[2], c[1], c[0]);
        GrPlaneFromPoints(&state->m_planes[2], c[3], c[2], c[0]);
        GrPlaneFromPoints(&state->m_planes[3], c[4], c[3], c[0]);
        GrPlaneFromPoints(&state->m_planes[4], c[1], c[2], c[3]);
    } else {
        MathVec3 n0 = ViewPoint(view, inverse, -1, -1, 0);
        MathVec3 n1 = ViewPoint(view, inverse, 1, -1, 0);
        MathVec3 n2 = ViewPoint(view, inverse, 1, 1, 0);
        MathVec3 n3 = ViewPoint(view, inverse, -1, 1, 0);
        GrPlaneFromPoints(&state->m_planes[0], c[1], c[4], n3);
        GrPlaneFromPoints(&state->m_planes[1], c[2], c[1], n0);
        GrPlaneFromPoints(&state->m_planes[2], c[3], c[2], n1);
        GrPlaneFromPoints(&state->m_planes[3], c[4], c[3], n2);
        GrPlaneFromPoints(&state->m_planes[4], c[3], c[4], c[1]);
    }
    MathVec3 nearCentre = ViewPoint(view, inverse, 0, 0, NEAR_FRACTION);
    MathVec3 farCentre{ (c[1].x + c[2].x + c[3].x + c[4].x) / 4, (c[1].y + c[2].y + c[3].y + c[4].y) / 4, (c[1].z + c[2].z + c[3].z + c[4].z) / 4 };
    MathVec3 d = MathSub3(farCentre, nearCentre);
    state->m_depth = std::sqrt(MathDot3(d, d));
}

} // namespace

void IGrTransformResetStacks () {
    DropView(GR_TRANSFORM_PROJECTION);
    for (GrTransformStack & stack : s_stacks)
        stack.Reset();
}

void GrTransformIdentity (unsigned transform) {
    CheckRange(transform);
    DropView(transform);
    GrMatrixIdentity(s_stacks[transform].Restart());
    if (transform == GR_TRANSFORM_PROJECTION)
        GrMatrixIdentity(s_stacks[MIRROR].Restart());
}

void GrTransformSet (unsigned transform, const GrMatrix & matrix) {
    CheckRange(transform);
    *s_stacks[transform].Restart() = matrix;
}

void GrTransformPush (unsigned transform) {
    CheckRange(transform);
    DropView(transform);
    s_stacks[transform].Push();
    if (transform == GR_TRANSFORM_PROJECTION)
        s_stacks[MIRROR].Push();
}

void GrTransformPop (unsigned transform, unsigned popCount) {
    CheckRange(transform);
    DropView(transform);
    s_stacks[transform].Pop(popCount);
    if (transform == GR_TRANSFORM_PROJECTION)
        s_stacks[MIRROR].Pop(popCount);
}

void GrTransformRestore (unsigned transform, unsigned count) {
    CheckRange(transform);
    DropView(transform);
    s_stacks[transform].Restore(count);
    if (transform == GR_TRANSFORM_PROJECTION)
        s_stacks[MIRROR].Restore(count);
}

void GrTransformPopInverse (unsigned transform) {
    CheckRange(transform);
    DropView(transform);
    GrTransformStack & stack = s_stacks[transform];
    GrMatrix current = stack.Current();
    GrMatrix inverse;
    if (transform == GR_TRANSFORM_PROJECTION) {
        GrTransformStack & mirror = s_stacks[MIRROR];
        inverse = mirror.Current();
        mirror.Pop(1);
        unsigned saved = mirror.m_matrixIndex;
        // The mirror keeps the inverse of what the stack gets below:
        // (C^-1 . S)^-1 = S^-1 . C.
        GrMatrix * out = mirror.MoveTo(saved + 1);
        GrMatrixMultiply(out, mirror.matrices[saved], current);
    } else {
        inverse = current;
        if (current.flags & (GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_SHEAR))
            GrMatrixInvert(&inverse);
        else
            GrMatrixInvertOrthogonal(&inverse);
    }
    stack.Pop(1);
    unsigned saved = stack.m_matrixIndex;
    GrMatrix * out = stack.MoveTo(saved + 1);
    GrMatrixMultiply(out, inverse, stack.matrices[saved]);
}

void GrTransformMultiplyViewInverse (unsigned transform) {
    CheckRange(transform);
    DropView(transform);
    GrMatrix viewInverse = s_stacks[GR_TRANSFORM_VIEW].Current();
    GrMatrixInvertOrthogonal(&viewInverse);
    GrTransformStack & stack = s_stacks[transform];
    const GrMatrix & current = stack.Current();
    GrMatrix * out = stack.Append();
    GrMatrixMultiply(out, current, viewInverse);
    if (transform == GR_TRANSFORM_PROJECTION) {
        GrTransformStack & mirror = s_stacks[MIRROR];
        const GrMatrix & inverse = mirror.Current();
        GrMatrix * mirrorOut = mirror.Append();
        GrMatrixMultiply(mirrorOut, s_stacks[GR_TRANSFORM_VIEW].Current(), inverse);
    }
}

void GrTransformSetBasis (unsigned transform, const float row0[4], const float row1[4], const float row2[4]) {
    CheckRange(transform);
    const float rows[3][4] = {
        { row0[0], row0[1], row0[2], row0[3] },
        { row1[0], row1[1], row1[2], row1[3] },
        { row2[0], row2[1], row2[2], row2[3] },
    };
    // Only the projection's mirror takes the inverse.
    float inverse[3][4] = {};
    if (transform == GR_TRANSFORM_PROJECTION) {
        for (unsigned j = 0; j < 3; ++j) {
            inverse[j][0] = row0[j];
            inverse[j][1] = row1[j];
            inverse[j][2] = row2[j];
            inverse[j][3] = -(row0[j] * row0[3] + row1[j] * row1[3] + row2[j] * row2[3]);
        }
    }
    MultiplyOp(transform, rows, GR_MATRIX_ROTATION, inverse);
}

void GrTransformTranslate (unsigned transform, const MathVec3 & p) {
    CheckRange(transform);
    DropView(transform);
    GrTransformStack & stack = s_stacks[transform];
    if (stack.AtSaved()) {
        const GrMatrix & current = stack.Current();
        GrMatrix * out = stack.Append();
        GrMatrixPostTranslate(out, current, p);
    } else {
        GrMatrix & m = stack.Current();
        for (unsigned i = 0; i < 3; ++i)
            m.m[i][3] += m.m[i][0] * p.x + m.m[i][1] * p.y + m.m[i][2] * p.z;
    }
    if (transform != GR_TRANSFORM_PROJECTION)
        return;
    GrTransformStack & mirror = s_stacks[MIRROR];
    MathVec3 minus{ -p.x, -p.y, -p.z };
    if (mirror.AtSaved()) {
        const GrMatrix & current = mirror.Current();
        GrMatrix * out = mirror.Append();
        GrMatrixPreTranslate(out, minus, current);
    } else {
        GrMatrix & m = mirror.Current();
        m.m[0][3] -= p.x;
        m.m[1][3] -= p.y;
        m.m[2][3] -= p.z;
    }
}

void GrTransformRotate (unsigned transform, float angle, const MathVec3 & axis) {
    CheckRange(transform);
    float magSq = MathDot3(axis, axis);
    ASSERT(fabs(magSq - 1.0f) < 0.02f);
    float c = std::cos(angle);
    float s = std::sin(angle);
    float k = 1 - c;
    float x = axis.x;
    float y = axis.y;
    float z = axis.z;
    const float rows[3][4] = {
        { c + x * x * k, x * y * k + z * s, x * z * k - y * s, 0 },
        { x * y * k - z * s, c + y * y * k, y * z * k + x * s, 0 },
        { x * z * k + y * s, y * z * k - x * s, c + z * z * k, 0 },
    };
    float inverse[3][4];
    for (unsigned i = 0; i < 3; ++i) {
        for (unsigned j = 0; j < 3; ++j)
            inverse[i][j] = rows[j][i];
        inverse[i][3] = 0;
    }
    MultiplyOp(transform, rows, GR_MATRIX_ROTATION, inverse);
}

void GrTransformScale (unsigned transform, float scale) {
    CheckRange(transform);
    if (transform != GR_TRANSFORM_TEXTURE) {
        ASSERT(scale > 0);
        ASSERT(scale < 10000.0f);
    }
    ASSERT(transform != GR_TRANSFORM_VIEW);
    if (transform == GR_TRANSFORM_PROJECTION)
        ASSERT(scale);
    float r = transform == GR_TRANSFORM_PROJECTION ? 1.0f / scale : 0.0f;
    const float rows[3][4] = { { scale, 0, 0, 0 }, { 0, scale, 0, 0 }, { 0, 0, scale, 0 } };
    const float inverse[3][4] = { { r, 0, 0, 0 }, { 0, r, 0, 0 }, { 0, 0, r, 0 } };
    MultiplyOp(transform, rows, GR_MATRIX_SCALE, inverse);
}

void GrTransformScale3 (unsigned transform, const MathVec3 & scale) {
    CheckRange(transform);
    if (transform != GR_TRANSFORM_TEXTURE && transform != GR_TRANSFORM_BUMP_ENV) {
        ASSERT(scale.x > 0);
        ASSERT(scale.y > 0);
        ASSERT(scale.z > 0);
    }
    ASSERT(transform != GR_TRANSFORM_VIEW);
    CheckMirrorScale(transform, scale);
    bool mirror = transform == GR_TRANSFORM_PROJECTION;
    const float rows[3][4] = { { scale.x, 0, 0, 0 }, { 0, scale.y, 0, 0 }, { 0, 0, scale.z, 0 } };
    const float inverse[3][4] = {
        { mirror ? 1 / scale.x : 0, 0, 0, 0 },
        { 0, mirror ? 1 / scale.y : 0, 0, 0 },
        { 0, 0, mirror ? 1 / scale.z : 0, 0 },
    };
    MultiplyOp(transform, rows, Scale3Flags(scale), inverse);
}

void GrTransformScaleTranslate (unsigned transform, const MathVec3 & scale, const MathVec3 & t) {
    CheckRange(transform);
    if (transform != GR_TRANSFORM_TEXTURE) {
        ASSERT(scale.x > 0);
        ASSERT(scale.y > 0);
        ASSERT(scale.z > 0);
    }
    ASSERT(transform != GR_TRANSFORM_VIEW);
    CheckMirrorScale(transform, scale);
    bool mirror = transform == GR_TRANSFORM_PROJECTION;
    const float rows[3][4] = { { scale.x, 0, 0, t.x }, { 0, scale.y, 0, t.y }, { 0, 0, scale.z, t.z } };
    const float inverse[3][4] = {
        { mirror ? 1 / scale.x : 0, 0, 0, mirror ? -t.x / scale.x : 0 },
        { 0, mirror ? 1 / scale.y : 0, 0, mirror ? -t.y / scale.y : 0 },
        { 0, 0, mirror ? 1 / scale.z : 0, mirror ? -t.z / scale.z : 0 },
    };
    MultiplyOp(transform, rows, Scale3Flags(scale), inverse);
}

void GrTransformLookAt (unsigned transform, const MathVec3 & eye, const MathVec3 & target, const MathVec3 & up) {
    CheckRange(transform);
    float upMag = std::sqrt(MathDot3(up, up));
    ASSERT(fabs(upMag - 1.0f) < 0.01f);
    MathVec3 f = NormalizeExact(MathSub3(target, eye));
    MathVec3 r = NormalizeExact(MathCross3(up, f));
    MathVec3 u = NormalizeExact(MathCross3(f, r));
    const float rows[3][4] = {
        { r.x, r.y, r.z, -MathDot3(r, eye) },
        { u.x, u.y, u.z, -MathDot3(u, eye) },
        { f.x, f.y, f.z, -MathDot3(f, eye) },
    };
    const float inverse[3][4] = {
        { r.x, u.x, f.x, eye.x },
        { r.y, u.y, f.y, eye.y },
        { r.z, u.z, f.z, eye.z },
    };
    MultiplyOp(transform, rows, GR_MATRIX_ROTATION, inverse);
}

void GrTransformFrustum (unsigned transform, const MathRect & rect, float d) {
    CheckRange(transform);
    ASSERT(transform != GR_TRANSFORM_VIEW);
    float w = rect.x1 - rect.x0;
    float h = rect.y1 - rect.y0;
    float a = -(rect.x0 + rect.x1) / (d * w);
    float b = -(rect.y0 + rect.y1) / (d * h);
    const float rows[3][4] = { { 2 / w, 0, a, 0 }, { 0, 2 / h, b, 0 }, { 0, 0, 1 / d, 0 } };
    const float inverse[3][4] = { { w / 2, 0, -a * d * w / 2, 0 }, { 0, h / 2, -b * d * h / 2, 0 }, { 0, 0, d, 0 } };
    uint32_t flags = GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE | ((a != 0 || b != 0) ? GR_MATRIX_SHEAR : 0);
    MultiplyOp(transform, rows, flags, inverse);
}

void GrTransformOrtho (unsigned transform, const MathRect & rect, float d) {
    CheckRange(transform);
    float w = rect.x1 - rect.x0;
    float h = rect.y1 - rect.y0;
    const float rows[3][4] = { { 2 / w, 0, 0, -(rect.x0 + rect.x1) / w }, { 0, 2 / h, 0, -(rect.y0 + rect.y1) / h }, { 0, 0, 1 / d, 0 } };
    const float inverse[3][4] = { { w / 2, 0, 0, (rect.x0 + rect.x1) / 2 }, { 0, h / 2, 0, (rect.y0 + rect.y1) / 2 }, { 0, 0, d, 0 } };
    MultiplyOp(transform, rows, GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_ORTHOGRAPHIC, inverse);
}

void GrTransformPerspective (unsigned transform, float fov, float distance, float aspect, EGrPerspectiveType type) {
    float t = std::tan(fov / 2);
    float w;
    float h;
    switch (type) {
        case GR_PERSPECTIVE_DIAGONAL: {
            float a = aspect < WIDEST_DIAGONAL_ASPECT ? aspect : WIDEST_DIAGONAL_ASPECT;
            h = distance * t / std::sqrt(a * a + 1);
            w = h * aspect;
            break;
        }
        case GR_PERSPECTIVE_HORIZONTAL:
            w = distance * t;
            h = w / aspect;
            break;
        default:
            ErrAssertFailed("No valid case for switch variable 'EGrPerspectiveType'", __FILE__, __LINE__);
        case GR_PERSPECTIVE_VERTICAL:
            h = distance * t;
            w = h * aspect;
            break;
    }
    GrTransformFrustum(transform, MathRect{ -w, -h, w, h }, distance);
}

void GrTransformPerspectiveScreen (unsigned transform, float fov, float distance, EGrPerspectiveType type) {
    uint32_t width = GrDeviceGetMetric(nullptr, GR_METRIC_WIDTH);
    uint32_t height = GrDeviceGetMetric(nullptr, GR_METRIC_HEIGHT);
    float aspect = (width && height) ? (float)width / (float)height : 1.0f;
    GrTransformPerspective(transform, fov, distance, aspect, type);
}

void GrTransformMapRect (unsigned transform, const MathRect & from, const MathRect & to, const MathVec2 & offset, const MathVec2 & scale, bool projective) {
    CheckRange(transform);
    ASSERT(transform != GR_TRANSFORM_VIEW);
    float sx = scale.x * (to.x1 - to.x0) / (from.x1 - from.x0);
    float sy = scale.y * (to.y1 - to.y0) / (from.y1 - from.y0);
    float tx = offset.x + ((to.x0 + to.x1) - (from.x0 + from.x1)) / 2;
    float ty = offset.y + ((to.y0 + to.y1) - (from.y0 + from.y1)) / 2;
    uint32_t flags = 0;
    if (sx != 1 || sy != 1)
        flags = GR_MATRIX_SCALE | (sx != sy ? GR_MATRIX_NON_UNIFORM_SCALE : 0);
    if (projective && (tx != 0 || ty != 0))
        flags |= GR_MATRIX_SHEAR;
    if (projective) {
        const float rows[3][4] = { { sx, 0, tx, 0 }, { 0, sy, ty, 0 }, { 0, 0, 1, 0 } };
        const float inverse[3][4] = { { 1 / sx, 0, -tx / sx, 0 }, { 0, 1 / sy, -ty / sy, 0 }, { 0, 0, 1, 0 } };
        MultiplyOp(transform, rows, flags, inverse);
    } else {
        const float rows[3][4] = { { sx, 0, 0, tx }, { 0, sy, 0, ty }, { 0, 0, 1, 0 } };
        const float inverse[3][4] = { { 1 / sx, 0, 0, -tx / sx }, { 0, 1 / sy, 0, -ty / sy }, { 0, 0, 1, 0 } };
        MultiplyOp(transform, rows, flags, inverse);
    }
}

void GrTransformNormalize (unsigned transform, unsigned bits) {
    CheckRange(transform);
    DropView(transform);
    unsigned count = transform == GR_TRANSFORM_PROJECTION ? 2 : 1;
    for (unsigned k = 0; k < count; ++k) {
        GrTransformStack & stack = s_stacks[k ? MIRROR : transform];
        if (stack.AtSaved()) {
            const GrMatrix & current = stack.Current();
            GrMatrix * out = stack.Append();
            *out = current;
        }
        GrMatrixNormalize(&stack.Current(), bits);
    }
}

void GrTransformPoints (unsigned transform, bool inverse, unsigned count, MathVec3 points[]) {
    CheckRange(transform);
    const GrMatrix & current = s_stacks[transform].Current();
    for (unsigned i = 0; i < count; ++i) {
        MathVec3 p = points[i];
        if (!inverse)
            GrMatrixTransformPoint(current, &points[i], p);
        else if (transform == GR_TRANSFORM_PROJECTION)
            GrMatrixTransformPoint(s_stacks[MIRROR].Current(), &points[i], p);
        else
            GrMatrixInverseTransformPoint(current, &points[i], p.x, p.y, p.z);
    }
}

void GrTransformVectors (unsigned transform, bool inverse, unsigned count, MathVec3 vectors[]) {
    CheckRange(transform);
    const GrMatrix & current = s_stacks[transform].Current();
    for (unsigned i = 0; i < count; ++i) {
        MathVec3 v = vectors[i];
        if (!inverse)
            GrMatrixRotate(current, &vectors[i], v);
        else if (transform == GR_TRANSFORM_PROJECTION)
            GrMatrixRotate(s_stacks[MIRROR].Current(), &vectors[i], v);
        else
            GrMatrixInverseRotate(current, &vectors[i], v.x, v.y, v.z);
    }
}

void GrTransformPoints4 (unsigned count, float points[][4]) {
    float m[16];
    GrProjectionTo4x4(m, s_stacks[GR_TRANSFORM_PROJECTION].Current());
    for (unsigned i = 0; i < count; ++i) {
        float p[4] = { points[i][0], points[i][1], points[i][2], points[i][3] };
        for (unsigned c = 0; c < 4; ++c)
            points[i][c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + p[3] * m[12 + c];
    }
}

void GrTransformUnproject (MathVec3 * out, float x, float y, bool atFar) {
    float k = atFar ? 1.0f : NEAR_FRACTION;
    *out = ViewPoint(s_stacks[GR_TRANSFORM_VIEW].Current(), s_stacks[MIRROR].Current(), x * k, y * k, k);
}

void GrTransformUnprojectDir (MathVec3 * out, float x, float y) {
    MathVec3 v;
    GrMatrixRotate(s_stacks[MIRROR].Current(), &v, { x, y, 1 });
    MathVec3 d;
    GrMatrixInverseRotate(s_stacks[GR_TRANSFORM_VIEW].Current(), &d, v.x, v.y, v.z);
    float k = RSqrt(MathDot3(d, d));
    *out = { d.x * k, d.y * k, d.z * k };
}

float GrTransformConvertFov (float fov, float aspect, EGrPerspectiveType fromType, EGrPerspectiveType toType) {
    if (fromType == toType)
        return fov;
    unsigned pair = toType + 3 * fromType;
    if (pair > 8) {
        ErrAssertFailed("No valid case for switch variable 'EGrPerspectiveType'", __FILE__, __LINE__);
        return fov;
    }
    auto extent = [aspect] (EGrPerspectiveType type) {
        switch (type) {
            case GR_PERSPECTIVE_DIAGONAL:
                return std::sqrt(aspect * aspect + 1);
            case GR_PERSPECTIVE_HORIZONTAL:
                return aspect;
            default:
                return 1.0f;
        }
    };
    return 2 * std::atan2(extent(toType), extent(fromType) / std::tan(fov / 2));
}

void GrTransformGetFovTangents (float out[2]) {
    const GrMatrix & p = s_stacks[GR_TRANSFORM_PROJECTION].Current();
    out[0] = p.m[2][2] / p.m[0][0];
    out[1] = p.m[2][2] / p.m[1][1];
}

void GrTransformAddOccluders (unsigned count, const MathVec3 quads[][4]) {
    GrViewState * state = IGrTransformGetCurrent();
    // Only the stack holds a view nobody has taken: no culling was done
    // against it yet.
    if (state->GetRefCount() > 1)
        ++s_cullSerial;
    MathVec3 eye;
    GrMatrixInverseTransformPoint(state->m_view, &eye, 0, 0, 0);
    state->m_occluders.ArraySetCount(5 * count);
    for (unsigned q = 0; q < count; ++q) {
        const MathVec3 * v = quads[q];
        GrPlane * planes = &state->m_occluders[5 * q];
        MathVec3 n = MathCross3(MathSub3(v[2], v[1]), MathSub3(v[0], v[1]));
        float k = RSqrt(MathDot3(n, n));
        n = { n.x * k, n.y * k, n.z * k };
        float d = -MathDot3(n, v[0]);
        bool flipped = MathDot3(MathSub3(eye, v[0]), n) < 0;
        float sign = flipped ? -1.0f : 1.0f;
        planes[0] = { n.x * sign, n.y * sign, n.z * sign, d * sign };
        for (unsigned i = 0; i < 4; ++i) {
            const MathVec3 & a = v[i];
            const MathVec3 & b = v[(i + 1) % 4];
            MathVec3 e = MathCross3(MathSub3(b, a), MathSub3(eye, a));
            float ke = RSqrt(MathDot3(e, e));
            e = { e.x * ke, e.y * ke, e.z * ke };
            float de = -MathDot3(e, eye);
            planes[1 + i] = { e.x * sign, e.y * sign, e.z * sign, de * sign };
        }
    }
}

void GrMatrixTranspose4x4 (float out[16], const GrMatrix & matrix) {
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 4; ++c)
            out[4 * c + r] = matrix.m[r][c];
    out[3] = out[7] = out[11] = 0;
    out[15] = 1;
}

void GrProjectionTo4x4 (float out[16], const GrMatrix & projection) {
    const auto & p = projection.m;
    float m[4][4];
    for (unsigned c = 0; c < 4; ++c) {
        m[c][0] = p[0][c];
        m[c][1] = p[1][c];
        m[c][3] = p[2][c];
    }
    m[0][2] = DEPTH_SCALE * p[2][0];
    m[1][2] = DEPTH_SCALE * p[2][1];
    m[2][2] = DEPTH_SCALE * p[2][2];
    m[3][2] = DEPTH_SCALE * (p[2][3] - NEAR_FRACTION);
    if (m[2][3] != 1) {
        ASSERT(m[2][3]);
        float k = 1 / m[2][3];
        for (auto & row : m)
            for (float & term : row)
                term *= k;
        m[2][3] = 1;
    }
    ASSERT(m[0][3] == 0);
    ASSERT(m[1][3] == 0);
    ASSERT(m[2][3] == 1);
    ASSERT(m[3][3] == 0);
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            out[4 * r + c] = m[r][c];
}

const GrMatrix * IGrTransformGetMatrix (unsigned transform) {
    CheckRange(transform);
    return &s_stacks[transform].Current();
}

GrViewState * IGrTransformGetCurrent () {
    if (s_current)
        return s_current;
    ASSERT(IGrDeviceGetCount());
    GrViewState * state;
    if (s_spareList.Count()) {
        state = s_spareList[0];
        MemMove(s_spareList.Ptr(), s_spareList.Ptr() + 1, (s_spareList.Count() - 1) * sizeof(GrViewState *));
        s_spareList.ArraySetCount(s_spareList.Count() - 1);
    } else {
        state = new GrViewState;
        state->HandleObjectAddRef();
    }
    s_current = state;
    ASSERT(s_current->GetRefCount() == 1);
    state->IdRegister(DDI_ID_VIEW);
    BuildView(state);
    return state;
}

GrViewState * IGrTransformGetView () {
    return IGrTransformGetCurrent();
}

void IGrTransformAddViewRef (GrViewState * state) {
    state->HandleObjectAddRef();
}

void IGrTransformReleaseView (GrViewState * state) {
    if (state->GetRefCount() != 1) {
        state->HandleObjectRelease();
        return;
    }
    // The last holder lets go: the state keeps its memory for the next
    // view but gives its id back.
    state->IdUnregister();
    state->m_occluders.ArraySetCount(0);
    s_spareList.ArrayAdd(state);
}

void IGrTransformGetViewPlanes (const GrViewState * state, const GrPlane ** planes, const float (**corners)[3]) {
    *planes = state->m_planes;
    *corners = state->m_corners;
}

void IGrTransformGetViewCullData (const GrViewState * state, uint32_t * id, const GrPlane ** planes, float * depth, unsigned * occluderPlaneCount, const GrPlane ** occluderPlanes) {
    *id = state->m_id;
    *planes = state->m_planes;
    *depth = state->m_depth;
    *occluderPlaneCount = state->m_occluders.Count();
    *occluderPlanes = state->m_occluders.Ptr();
}

uint32_t IGrTransformGetCullSerial () {
    return s_cullSerial;
}

const GrMatrix * IGrTransformGetViewMatrix (const GrViewState * state) {
    return &state->m_view;
}

void IGrTransformShutdown () {
    if (s_current) {
        GrViewState * state = s_current;
        s_current = nullptr;
        IGrTransformReleaseView(state);
    }
    while (s_spareList.Count()) {
        GrViewState * curr = s_spareList[0];
        ASSERT(curr->GetId() == DDI_INVALID_ID);
        ASSERT(curr->GetType() == DDI_IDS);
        ASSERT(curr->GetRefCount() == 1);
        MemMove(s_spareList.Ptr(), s_spareList.Ptr() + 1, (s_spareList.Count() - 1) * sizeof(GrViewState *));
        s_spareList.ArraySetCount(s_spareList.Count() - 1);
        curr->HandleObjectRelease();
        ASSERT(!s_spareList.Count() || curr != s_spareList[0]);
    }
}

const GrMatrix * IGrTransformGetViewMatrixFromId (uint32_t viewId) {
    return &IGrIdFromIdAs<GrViewState>(DDI_ID_VIEW, viewId)->m_view;
}

void DdiViewGetViewProjection (uint32_t viewId, float view[16], float projection[16], float eye[3]) {
    GrViewState * state = IGrIdFromIdAs<GrViewState>(DDI_ID_VIEW, viewId);
    GrMatrixTranspose4x4(view, state->m_view);
    if (state->m_projection.flags & GR_MATRIX_ORTHOGRAPHIC)
        GrMatrixTranspose4x4(projection, state->m_projection);
    else
        GrProjectionTo4x4(projection, state->m_projection);
    MathVec3 e;
    GrMatrixInverseTransformPoint(state->m_view, &e, 0, 0, 0);
    eye[0] = e.x;
    eye[1] = e.y;
    eye[2] = e.z;
}
