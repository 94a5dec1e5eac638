// Geometry sets: the data records behind the handles, their checks, the
// back end's two slots and the ray, cone and cylinder queries.
#include "engine/gr/grgeo.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grid.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"

#include <atomic>
#include <cmath>
#include <limits>

// The data behind a geometry set: replaced whole when the indices change,
// so that the back end always reads one consistent record.
struct GrGeosetData {
    int32_t m_refCount = 0;
    TArray<uint16_t> m_indices;
    uint32_t m_groupCount = 1;
    uint32_t m_activeVertexCount = 0;
    TArray<uint8_t> m_vertices;
    TArray<uint32_t> m_groupVertexCount;
    TArray<uint32_t> m_groupTransformCount;
    TArray<uint32_t> m_transformIndices;
    uint32_t m_fvf = 0;
    uint32_t m_vertexCount = 0;
    uint32_t m_stride = 0;
    uint32_t m_transformCount = 0;

    ~GrGeosetData() { ASSERT(!m_refCount); }
    void AddRef () { ++m_refCount; }
    void Release () {
        ASSERT(m_refCount > 0);
        if (!--m_refCount)
            delete this;
    }
    const MathVec3 & Position (unsigned vertex) const { return *reinterpret_cast<const MathVec3 *>(m_vertices.Ptr() + vertex * m_stride); }
};

CIGrGeoset::CIGrGeoset()
    : CIGrIdObject(DDI_ID_GEOSET) {}

CIGrGeoset::~CIGrGeoset() {
    if (m_data)
        m_data->Release();
}

void CIGrGeoset::SetData(GrGeosetData * data) {
    data->AddRef();
    if (m_data)
        m_data->Release();
    m_data = data;
}

namespace {

constexpr float TOLERANCE = 0.1f;
constexpr float INF = std::numeric_limits<float>::infinity();

void Refuse (const char problem[], unsigned value, unsigned limit) {
    LogMsg(2, "Geoset refused: %s (%u, limit %u).\n", problem, value, limit);
}

// Every index must name an active vertex.
bool CheckIndices (unsigned indexCount, const uint16_t indices[], unsigned activeVertexCount) {
    for (unsigned i = 0; i < indexCount; ++i) {
        if (indices[i] >= activeVertexCount) {
            Refuse("index past the vertices", indices[i], activeVertexCount);
            return false;
        }
    }
    return true;
}

// The tables of a new record; false when they are unusable.
bool BuildGroups (GrGeosetData * geo, unsigned groupCount, const uint32_t groupTransformCounts[], unsigned transformIndexCount, const uint32_t transformIndices[]) {
    if (!groupCount)
        groupCount = 1;
    if (groupCount > 1 && !(geo->m_fvf & GR_FVF_GROUP)) {
        Refuse("groups without group words", groupCount, 1);
        return false;
    }
    if (groupCount > GR_GEOSET_MAX_GROUPS) {
        Refuse("group count", groupCount, GR_GEOSET_MAX_GROUPS);
        return false;
    }
    geo->m_groupCount = groupCount;
    geo->m_groupVertexCount.ArraySetCount(groupCount);
    MemZero(geo->m_groupVertexCount.Ptr(), groupCount * sizeof(uint32_t));
    if ((geo->m_fvf & GR_FVF_GROUP) && geo->m_vertexCount) {
        for (unsigned v = 0; v < geo->m_vertexCount; ++v) {
            uint32_t group;
            MemCopy(&group, geo->m_vertices.Ptr() + v * geo->m_stride + 12, sizeof(group));
            if (group >= groupCount) {
                Refuse("vertex group", group, groupCount);
                return false;
            }
            ++geo->m_groupVertexCount[group];
        }
    } else {
        geo->m_groupVertexCount[0] = geo->m_vertexCount;
    }
    unsigned listCount = transformIndexCount > groupCount ? transformIndexCount : groupCount;
    geo->m_groupTransformCount.ArraySetCount(groupCount);
    unsigned needed = 0;
    for (unsigned g = 0; g < groupCount; ++g) {
        uint32_t n = groupTransformCounts ? groupTransformCounts[g] : 1;
        if (n < 1 || n > GR_GEOSET_MAX_GROUP_TRANSFORMS) {
            Refuse("group transform count", n, GR_GEOSET_MAX_GROUP_TRANSFORMS);
            return false;
        }
        geo->m_groupTransformCount[g] = n;
        needed += n;
    }
    if (needed > listCount) {
        Refuse("group transforms past the transform list", needed, listCount);
        return false;
    }
    geo->m_transformIndices.ArraySetCount(listCount);
    uint32_t largest = 0;
    for (unsigned i = 0; i < listCount; ++i) {
        // Only the entries the caller counted are read; the rest are 0.
        uint32_t index = transformIndices && i < transformIndexCount ? transformIndices[i] : 0;
        if (index >= GR_GEOSET_MAX_TRANSFORM_SLOTS) {
            Refuse("transform index", index, GR_GEOSET_MAX_TRANSFORM_SLOTS);
            return false;
        }
        geo->m_transformIndices[i] = index;
        largest = index > largest ? index : largest;
    }
    geo->m_transformCount = listCount ? largest + 1 : 0;
    return true;
}

GrGeosetData * CreateData (unsigned vertexCount, uint32_t vertexFvf, const void * vertices, unsigned indexCount, const uint16_t indices[], unsigned groupCount, const uint32_t groupTransformCounts[], unsigned transformIndexCount, const uint32_t transformIndices[], uint32_t flags) {
    auto * geo = new GrGeosetData;
    geo->m_fvf = vertexFvf;
    geo->m_vertexCount = vertexCount;
    geo->m_activeVertexCount = vertexCount;
    geo->m_stride = GrFvfGetStride(vertexFvf);
    unsigned vertexBytes = vertexCount * geo->m_stride;
    if (flags & GR_GEOSET_OWN_VERTICES)
        geo->m_vertices.ArrayAdopt(const_cast<void *>(vertices), vertexBytes);
    else
        geo->m_vertices.ArrayAssign(static_cast<const uint8_t *>(vertices), vertexBytes);
    if (flags & GR_GEOSET_OWN_INDICES)
        geo->m_indices.ArrayAdopt(const_cast<uint16_t *>(indices), indexCount);
    else
        geo->m_indices.ArrayAssign(indices, indexCount);
    bool usable = true;
    if (!(vertexFvf & GR_FVF_POSITION)) {
        Refuse("no positions", vertexFvf, 0);
        usable = false;
    }
    usable = usable && BuildGroups(geo, groupCount, groupTransformCounts, transformIndexCount, transformIndices) && CheckIndices(indexCount, geo->m_indices.Ptr(), vertexCount);
    if (!usable) {
        delete geo;
        return nullptr;
    }
    return geo;
}

CIGrGeoset * CreateObject (GrGeosetData * data) {
    if (!data)
        return nullptr;
    auto * geoset = new CIGrGeoset;
    geoset->SetData(data);
    geoset->HandleObjectAddRef();
    return geoset;
}

HGrGeoset CreateHandle (CIGrGeoset * geoset) {
    ASSERT(PropIsInteractive());
    if (!geoset)
        return nullptr;
    HGrGeoset handle = HandleCreateAs<HGrGeoset>(geoset, "HGrGeoset", GR_KEY_GEOMETRY);
    geoset->HandleObjectRelease();
    return handle;
}

// A copy of the record's fields with new indices.
GrGeosetData * CopyData (const GrGeosetData & src, unsigned indexCount, const uint16_t indices[], uint32_t flags) {
    auto * dst = new GrGeosetData;
    ASSERT(dst != &src);
    ASSERT(dst->m_refCount == 0);
    dst->m_groupCount = src.m_groupCount;
    dst->m_activeVertexCount = src.m_activeVertexCount;
    dst->m_vertices = src.m_vertices;
    dst->m_groupVertexCount = src.m_groupVertexCount;
    dst->m_groupTransformCount = src.m_groupTransformCount;
    dst->m_transformIndices = src.m_transformIndices;
    dst->m_fvf = src.m_fvf;
    dst->m_vertexCount = src.m_vertexCount;
    dst->m_stride = src.m_stride;
    dst->m_transformCount = src.m_transformCount;
    if (flags & GR_GEOSET_OWN_INDICES)
        dst->m_indices.ArrayAdopt(const_cast<uint16_t *>(indices), indexCount);
    else
        dst->m_indices.ArrayAssign(indices, indexCount);
    return dst;
}

// Ray space: the ray starts at the origin and runs along +z.
TArray<MathVec3> s_points(1024);

enum EShape {
    SHAPE_RAY,
    SHAPE_CYLINDER,
    SHAPE_CONE
};

uint32_t Outcode (const MathVec3 & p, EShape shape, float size, float distance) {
    uint32_t code = 0;
    switch (shape) {
        case SHAPE_RAY:
            code = (p.x < 0 ? 0x1 : 0x2) | (p.y < 0 ? 0x4 : 0x8);
            break;
        case SHAPE_CYLINDER:
            code = (p.x < -size ? 0x1 : 0) | (p.x > size ? 0x2 : 0) | (p.y < -size ? 0x4 : 0) | (p.y > size ? 0x8 : 0);
            break;
        case SHAPE_CONE:
            if (p.z > 0) {
                float w = size * p.z;
                return (p.x < -w ? 0x1 : 0) | (p.x > w ? 0x2 : 0) | (p.y < -w ? 0x4 : 0) | (p.y > w ? 0x8 : 0) | (p.z > distance ? 0x20 : 0);
            }
            return 0x10 | (p.x < 0 ? 0x1 : 0x2) | (p.y < 0 ? 0x4 : 0x8);
    }
    if (p.z < 0)
        code |= 0x10;
    if (p.z > distance)
        code |= 0x20;
    return code;
}

// Twice the signed area of (a, b, c) in x and y; above 0 for a triangle
// that faces away.
float Facing (const MathVec3 & a, const MathVec3 & b, float cx, float cy) {
    return (a.y - b.y) * (cx - b.x) - (cy - b.y) * (a.x - b.x);
}

bool Inside (const MathVec3 & a, const MathVec3 & b, const MathVec3 & c, float x, float y) {
    return Facing(a, b, x, y) <= 0 && Facing(b, c, x, y) <= 0 && Facing(c, a, x, y) <= 0;
}


// The unit normal of the triangle; false when it has no area.
bool Normal (const MathVec3 & a, const MathVec3 & b, const MathVec3 & c, MathVec3 * n) {
    MathVec3 e1 = MathSub3(c, b);
    MathVec3 e2 = MathSub3(a, b);
    MathVec3 cross = { e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x };
    float lengthSq = cross.x * cross.x + cross.y * cross.y + cross.z * cross.z;
    if (!(lengthSq > 0) || !std::isfinite(lengthSq))
        return false;
    float inv = 1.0f / std::sqrt(lengthSq);
    *n = { cross.x * inv, cross.y * inv, cross.z * inv };
    return true;
}

void ContactRay (const MathVec3 & a, const MathVec3 & b, const MathVec3 & c, const MathVec3 & n, float * d) {
    if (!Inside(a, b, c, 0, 0))
        return;
    float lo = std::fmin(a.z, std::fmin(b.z, c.z));
    float hi = std::fmax(a.z, std::fmax(b.z, c.z));
    float z = lo;
    if (n.z != 0) {
        z = (n.x * a.x + n.y * a.y + n.z * a.z) / n.z;
        z = z < lo ? lo : (z > hi ? hi : z);
    }
    if (z < *d)
        *d = z;
}

// The depth range of the part of the edge p + t e (t in 0..1) where
// qa t^2 + qb t + qc <= 0, folded into *best.
void EdgeInterval (float lo, float hi, const MathVec3 & p, const MathVec3 & e, float * best) {
    lo = lo < 0 ? 0 : lo;
    hi = hi > 1 ? 1 : hi;
    if (!(lo <= hi))
        return;
    float z = std::fmin(p.z + lo * e.z, p.z + hi * e.z);
    if (z < *best)
        *best = z;
}

void EdgeContact (const MathVec3 & p, const MathVec3 & q, EShape shape, float size, float * best) {
    MathVec3 e = MathSub3(q, p);
    float qa, qb, qc;
    if (shape == SHAPE_CYLINDER) {
        qa = e.x * e.x + e.y * e.y;
        qb = 2 * (p.x * e.x + p.y * e.y);
        qc = p.x * p.x + p.y * p.y - size * size;
        if (qa == 0) {
            if (qc <= 0)
                EdgeInterval(0, 1, p, e, best);
            return;
        }
    } else {
        float s2 = size * size;
        qa = e.x * e.x + e.y * e.y - s2 * e.z * e.z;
        qb = 2 * (p.x * e.x + p.y * e.y - s2 * p.z * e.z);
        qc = p.x * p.x + p.y * p.y - s2 * p.z * p.z;
    }
    // Only the forward half of the cone counts: z >= 0.
    float zlo = 0, zhi = 1;
    if (shape == SHAPE_CONE) {
        if (e.z > 0)
            zlo = -p.z / e.z;
        else if (e.z < 0)
            zhi = -p.z / e.z;
        else if (p.z < 0)
            return;
    }
    auto fold = [&] (float lo, float hi) { EdgeInterval(std::fmax(lo, zlo), std::fmin(hi, zhi), p, e, best); };
    if (qa == 0) {
        if (qb == 0) {
            if (qc <= 0)
                fold(0, 1);
        } else if (qb > 0) {
            fold(-INF, -qc / qb);
        } else {
            fold(-qc / qb, INF);
        }
        return;
    }
    float disc = qb * qb - 4 * qa * qc;
    if (!(disc >= 0))
        return;
    float root = std::sqrt(disc);
    float t1 = (-qb - root) / (2 * qa);
    float t2 = (-qb + root) / (2 * qa);
    if (t1 > t2) {
        float t = t1;
        t1 = t2;
        t2 = t;
    }
    if (qa > 0) {
        fold(t1, t2);
    } else {
        fold(-INF, t1);
        fold(t2, INF);
    }
}

void ContactSwept (const MathVec3 & a, const MathVec3 & b, const MathVec3 & c, EShape shape, float size, float * d) {
    float lo = std::fmin(a.z, std::fmin(b.z, c.z));
    if (lo >= *d)
        return;
    auto within = [&] (const MathVec3 & p) {
        float r = shape == SHAPE_CYLINDER ? size : size * p.z;
        return p.x * p.x + p.y * p.y <= r * r && (shape == SHAPE_CYLINDER || p.z >= 0);
    };
    if (within(a) && within(b) && within(c)) {
        *d = lo;
        return;
    }
    MathPlane plane;
    MathPlaneFromPoints(&plane, a, b, c);
    if (plane.z != 0) {
        float u = std::sqrt(plane.x * plane.x + plane.y * plane.y);
        float x = 0, y = 0, t;
        if (u == 0) {
            t = -plane.z * plane.d;
        } else if (shape == SHAPE_CYLINDER) {
            x = -size * plane.x / u;
            y = -size * plane.y / u;
            t = -(plane.x * x + plane.y * y + plane.d) / plane.z;
        } else {
            float t0 = -plane.d / plane.z;
            float k = u / plane.z;
            float radius = t0 * size / (1 - k * size);
            t = t0 + k * radius;
            x = -radius * plane.x / u;
            y = -radius * plane.y / u;
        }
        if (t < *d && Inside(a, b, c, x, y)) {
            *d = t < lo ? lo : t;
            return;
        }
    }
    float best = INF;
    EdgeContact(a, b, shape, size, &best);
    EdgeContact(b, c, shape, size, &best);
    EdgeContact(c, a, shape, size, &best);
    // A contact never lies nearer than the triangle's nearest vertex.
    best = best < lo ? lo : best;
    if (best < *d)
        *d = best;
}

// Moves the active vertices into ray space; false when no vertex can be
// met.
bool ToRaySpace (const GrGeosetData & geo, const GrMatrix * perGroup, const GrMatrix & world, const MathVec3 & origin, const MathVec3 & direction, EShape shape, float size, float distance) {
    GrMatrix basis;
    MathVec3 up = std::fabs(direction.y) > std::fabs(direction.x) ? MathVec3{ 1, 0, 0 } : MathVec3{ 0, 1, 0 };
    GrMatrixLookAt(&basis, origin, direction, up);
    unsigned count = geo.m_activeVertexCount;
    if (s_points.Count() < count)
        s_points.ArraySetCount(count);
    uint32_t all = 0x3f;
    unsigned v = 0;
    for (unsigned g = 0; g < geo.m_groupCount && v < count; ++g) {
        GrMatrix m;
        GrMatrixMultiply(&m, basis, perGroup ? perGroup[g] : world);
        unsigned end = v + geo.m_groupVertexCount[g];
        end = end > count || g + 1 == geo.m_groupCount ? count : end;
        for (; v < end; ++v) {
            GrMatrixTransformPoint(m, &s_points[v], geo.Position(v));
            all &= Outcode(s_points[v], shape, size, distance);
        }
    }
    return !all && count;
}

unsigned Query (const GrGeosetData & geo, const GrMatrix * perGroup, const MathVec3 & origin, const MathVec3 & direction, EShape shape, float size, float * distance, TArray<GrTriangle> * collect) {
    const GrMatrix & world = *IGrTransformGetMatrix(GR_TRANSFORM_WORLD);
    float start = collect ? INF : *distance;
    if (!ToRaySpace(geo, perGroup, world, origin, direction, shape, size, start))
        return 0;
    float d = start;
    const uint16_t * index = geo.m_indices.Ptr();
    for (unsigned i = 0; i + 2 < geo.m_indices.Count(); i += 3) {
        const MathVec3 & a = s_points[index[i]];
        const MathVec3 & b = s_points[index[i + 1]];
        const MathVec3 & c = s_points[index[i + 2]];
        if (Outcode(a, shape, size, start) & Outcode(b, shape, size, start) & Outcode(c, shape, size, start))
            continue;
        if (Facing(a, b, c.x, c.y) > 0)
            continue;
        // A triangle without area has no normal and is never met.
        MathVec3 n;
        if (!Normal(a, b, c, &n))
            continue;
        float triangle = collect ? INF : d;
        if (shape == SHAPE_RAY)
            ContactRay(a, b, c, n, &triangle);
        else
            ContactSwept(a, b, c, shape, size, &triangle);
        if (collect) {
            if (triangle < INF)
                collect->ArrayAdd({ { geo.Position(index[i]), geo.Position(index[i + 1]), geo.Position(index[i + 2]) } });
        } else {
            d = triangle;
        }
    }
    if (collect || !(d < start))
        return 0;
    *distance = d;
    return 1;
}

const GrGeosetData * DataOf (HGrGeoset geoset) {
    CIGrGeoset * ptr = IGrGeosetFromHandle(geoset);
    ASSERT(ptr);
    return ptr ? ptr->m_data : nullptr;
}

} // namespace

CIGrGeoset * IGrGeosetFromHandle (HGrGeoset geoset) {
    return IGrIdFromHandleAs<CIGrGeoset>(geoset, GR_KEY_GEOMETRY, DDI_ID_GEOSET);
}

CIGrGeoset * IGrGeosetCreate (unsigned vertexCount, uint32_t vertexFvf, const void * vertices, unsigned indexCount, const uint16_t indices[], uint32_t flags) {
    return CreateObject(CreateData(vertexCount, vertexFvf, vertices, indexCount, indices, 1, nullptr, 0, nullptr, flags));
}

HGrGeoset GrGeosetCreate (unsigned vertexCount, uint32_t vertexFvf, const void * vertices, unsigned indexCount, const uint16_t indices[], uint32_t flags) {
    return CreateHandle(IGrGeosetCreate(vertexCount, vertexFvf, vertices, indexCount, indices, flags));
}

HGrGeoset GrGeosetCreateGrouped (unsigned vertexCount, uint32_t vertexFvf, const void * vertices, unsigned indexCount, const uint16_t indices[], unsigned groupCount, const uint32_t groupTransformCounts[], unsigned transformIndexCount, const uint32_t transformIndices[], uint32_t flags) {
    return CreateHandle(CreateObject(CreateData(vertexCount, vertexFvf, vertices, indexCount, indices, groupCount, groupTransformCounts, transformIndexCount, transformIndices, flags)));
}

HGrGeoset GrGeosetCreateCopy (HGrGeoset source, unsigned indexCount, const uint16_t indices[], uint32_t flags) {
    CIGrGeoset * sourcePtr = IGrGeosetFromHandle(source);
    ASSERT(sourcePtr);
    GrGeosetData * data = CopyData(*sourcePtr->m_data, indexCount, indices, flags);
    if (!CheckIndices(indexCount, data->m_indices.Ptr(), data->m_activeVertexCount)) {
        delete data;
        return nullptr;
    }
    return CreateHandle(CreateObject(data));
}

namespace {

std::atomic<uint32_t> s_groupSerial;

} // namespace

uint32_t IGrGeosetGetGroupSerial () {
    return s_groupSerial.load(std::memory_order_relaxed);
}

bool GrGeosetSetIndices (HGrGeoset geoset, unsigned indexCount, const uint16_t indices[], unsigned activeVertexCount, uint32_t flags) {
    IGrNoteChange();
    s_groupSerial.fetch_add(1, std::memory_order_relaxed);
    CIGrGeoset * ptr = IGrGeosetFromHandle(geoset);
    ASSERT(ptr);
    GrGeosetData * data = CopyData(*ptr->m_data, indexCount, indices, flags);
    bool usable = true;
    if (activeVertexCount > data->m_vertexCount) {
        Refuse("active vertices past the vertices", activeVertexCount, data->m_vertexCount);
        usable = false;
    }
    if (!usable || !CheckIndices(indexCount, data->m_indices.Ptr(), activeVertexCount)) {
        delete data;
        return false;
    }
    data->m_activeVertexCount = activeVertexCount;
    unsigned first = 0;
    unsigned groups = 0;
    unsigned allGroups = data->m_groupVertexCount.Count();
    while (groups < allGroups && first <= activeVertexCount)
        first += data->m_groupVertexCount[groups++];
    data->m_groupCount = groups ? groups : 1;
    ptr->SetData(data);
    IGrIdRelease(DDI_ID_GEOSET, ptr->GetId());
    return true;
}

bool GrGeosetSetVertices (HGrGeoset geoset, unsigned vertexCount, const void * vertices, unsigned indexCount, const uint16_t indices[]) {
    CIGrGeoset * ptr = IGrGeosetFromHandle(geoset);
    ASSERT(ptr);
    GrGeosetData * data = ptr->m_data;
    if ((data->m_fvf & GR_FVF_GROUP) || data->m_groupVertexCount.Count() != 1) {
        Refuse("new vertices for grouped geometry", data->m_groupVertexCount.Count(), 1);
        return false;
    }
    if (!CheckIndices(indexCount, indices, vertexCount))
        return false;
    IGrNoteChange();
    s_groupSerial.fetch_add(1, std::memory_order_relaxed);
    if (data->m_refCount == 1) {
        data->m_vertices.ArrayAssign(static_cast<const uint8_t *>(vertices), vertexCount * data->m_stride);
        data->m_indices.ArrayAssign(indices, indexCount);
        data->m_vertexCount = data->m_activeVertexCount = vertexCount;
        data->m_groupCount = 1;
        data->m_groupVertexCount[0] = vertexCount;
    } else {
        GrGeosetData * fresh = CreateData(vertexCount, data->m_fvf, vertices, indexCount, indices, 1, nullptr, 0, nullptr, 0);
        if (!fresh)
            return false;
        ptr->SetData(fresh);
    }
    IGrIdRelease(DDI_ID_GEOSET, ptr->GetId());
    return true;
}

unsigned GrGeosetIntersectCone (HGrGeoset geoset, const MathVec3 & origin, const MathVec3 & direction, float slope, float * distance) {
    const GrGeosetData * geo = DataOf(geoset);
    if (!geo)
        return 0;
    return Query(*geo, nullptr, origin, direction, slope > 0 ? SHAPE_CONE : SHAPE_RAY, slope, distance, nullptr);
}

unsigned GrGeosetIntersectCylinder (HGrGeoset geoset, const MathVec3 & origin, const MathVec3 & direction, float radius, float * distance) {
    const GrGeosetData * geo = DataOf(geoset);
    if (!geo)
        return 0;
    return Query(*geo, nullptr, origin, direction, radius > 0 ? SHAPE_CYLINDER : SHAPE_RAY, radius, distance, nullptr);
}

void GrGeosetCollectTriangles (HGrGeoset geoset, const MathVec3 & origin, const MathVec3 & direction, float radius, TArray<GrTriangle> * out) {
    const GrGeosetData * geo = DataOf(geoset);
    if (!geo)
        return;
    float unused = INF;
    (void)Query(*geo, nullptr, origin, direction, radius > 0 ? SHAPE_CYLINDER : SHAPE_RAY, radius, &unused, out);
}

void IGrGeosetAddRef (CIGrGeoset * geoset) {
    geoset->HandleObjectAddRef();
}

void IGrGeosetRelease (CIGrGeoset * geoset) {
    geoset->HandleObjectRelease();
}

unsigned IGrGeosetGetGroupCount (const CIGrGeoset * geoset) {
    return geoset->m_data->m_groupCount;
}

unsigned IGrGeosetGetIndexCount (const CIGrGeoset * geoset) {
    return geoset->m_data->m_indices.Count();
}

unsigned IGrGeosetGetVertexCount (const CIGrGeoset * geoset) {
    return geoset->m_data->m_activeVertexCount;
}

unsigned IGrGeosetGetTransformCount (const CIGrGeoset * geoset) {
    return geoset->m_data->m_transformCount;
}

uint32_t IGrGeosetGetId (const CIGrGeoset * geoset) {
    return geoset->GetId();
}

uint32_t IGrGeosetGetFvf (const CIGrGeoset * geoset) {
    return geoset->m_data->m_fvf;
}

void IGrGeosetGetGroupTransforms (const CIGrGeoset * geoset, const uint32_t ** groupTransformCount, const uint32_t ** transformIndices) {
    *groupTransformCount = geoset->m_data->m_groupTransformCount.Ptr();
    *transformIndices = geoset->m_data->m_transformIndices.Ptr();
}

void IGrGeosetCalcGroupBounds (const CIGrGeoset * geoset, GrBound out[]) {
    const GrGeosetData & geo = *geoset->m_data;
    unsigned first = 0;
    for (unsigned g = 0; g < geo.m_groupCount; ++g) {
        unsigned count = geo.m_groupVertexCount[g];
        GrBoundFromPoints(&out[g], count, count ? geo.m_vertices.Ptr() + first * geo.m_stride : nullptr, geo.m_stride);
        first += count;
    }
}

unsigned IGrGeosetIntersect (const CIGrGeoset * geoset, const GrMatrix matrices[], const MathVec3 & origin, const MathVec3 & direction, float slope, float * distance) {
    return Query(*geoset->m_data, matrices, origin, direction, slope > 0 ? SHAPE_CONE : SHAPE_RAY, slope, distance, nullptr);
}

void IGrGeosetAppend (const CIGrGeoset * source, const GrMatrix & world, const GrMatrix & texture, void * vertices, uint32_t destFvf, unsigned vertexOffset, uint16_t indices[], unsigned indexOffset) {
    const GrGeosetData & geo = *source->m_data;
    ConvertFvf(vertices, vertexOffset, destFvf, geo.m_vertices.Ptr(), geo.m_fvf, geo.m_vertexCount, &world, true);
    GrFvfTransformTexCoord(vertices, vertexOffset, destFvf, 0, geo.m_vertexCount, texture);
    for (unsigned i = 0; i < geo.m_indices.Count(); ++i)
        indices[indexOffset + i] = (uint16_t)(geo.m_indices[i] + vertexOffset);
}

void IGrGeosetSetTexCoordConstant (void * vertices, uint32_t fvf, unsigned first, unsigned count, unsigned texCoord, float u, float v) {
    unsigned stride = GrFvfGetStride(fvf);
    unsigned texCount = GR_FVF_TEXCOORD_COUNT(fvf);
    ASSERT(texCoord < texCount);
    unsigned offset = stride - (texCount - texCoord) * 8;
    auto * bytes = static_cast<uint8_t *>(vertices) + first * stride + offset;
    float uv[2] = { u, v };
    for (unsigned i = 0; i < count; ++i, bytes += stride)
        MemCopy(bytes, uv, sizeof(uv));
}

void IGrGeosetClearTexCoord (void * vertices, uint32_t fvf, unsigned first, unsigned count, unsigned texCoord) {
    IGrGeosetSetTexCoordConstant(vertices, fvf, first, count, texCoord, 0, 0);
}

void DdiGeosetGetIndices (uint32_t geosetId, unsigned * indexCount, const uint16_t ** indices, unsigned * activeVertexCount) {
    const GrGeosetData & geo = *IGrIdFromIdAs<CIGrGeoset>(DDI_ID_GEOSET, geosetId)->m_data;
    *indexCount = geo.m_indices.Count();
    *indices = geo.m_indices.Ptr();
    *activeVertexCount = geo.m_activeVertexCount;
}

void DdiGeosetGetVertices (uint32_t geosetId, unsigned * vertexCount, const void ** vertices, uint32_t * fvf) {
    const GrGeosetData & geo = *IGrIdFromIdAs<CIGrGeoset>(DDI_ID_GEOSET, geosetId)->m_data;
    *vertexCount = geo.m_vertexCount;
    *vertices = geo.m_vertices.Ptr();
    *fvf = geo.m_fvf;
}
