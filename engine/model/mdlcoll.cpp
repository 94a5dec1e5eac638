// Collision data: the collision stream of a model file (class flags,
// points, bounding cylinders, plane sets) and the queries against the
// collision layers of a placed model.
#include "engine/model/mdlapi.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/services/riff.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/mdllocal.h"
#include "engine/model/mdlmodel.h"

#include <cmath>
#include <cstring>

namespace {

// Up is -z, so a probe starts at point z - 12000, far above the point, and runs along +z. The
// height query and the gathering share this start.
constexpr float PROBE_RISE = 12000;
constexpr uint32_t VERTEX_FVF_POSITION = 1;
constexpr unsigned GATHER_VERTICES_MAX = 65535;

// The container of a collision file's bytes (null for none), with the
// bytes locked until Close.
struct CCollisionFile {
    HFile file;
    const void * data = nullptr;
    HRiff riff = nullptr;

    // riff stays null when the lock fails or the bytes are not a model container, so callers test
    // riff before they read chunks. The container reads the locked bytes in place, which ties its
    // life to the lock.
    explicit CCollisionFile(HFile f)
        : file(f) {
        unsigned bytes = 0;
        data = FileLock(file, &bytes);
        if (data && RiffGetType(bytes, data) == MODEL_RIFF_TYPE)
            riff = RiffOpen(RIFF_CREATE_NOCOPY, bytes, data);
    }
    ~CCollisionFile() {
        // Released in reverse: the container still refers to the locked bytes, so it closes before
        // they are unlocked.
        if (riff)
            HandleClose(riff);
        if (data)
            FileUnlock(file, data);
    }
    CCollisionFile(const CCollisionFile &) = delete;
    CCollisionFile & operator= (const CCollisionFile &) = delete;

    // A chunk's words {version, count} and a reader over the records
    // after them, when the version matches and the records fit; false
    // with the chunk unlocked when not.
    bool Records (uint32_t chunk, uint32_t version, unsigned recordBytes, uint32_t * count, RecordReader * records) {
        unsigned size = 0;
        const uint8_t * p = static_cast<const uint8_t *>(RiffLockChunk(riff, chunk, &size));
        if (!p)
            return false;
        *records = { p, p + size };
        uint32_t found;
        // The product is taken in 64 bits: 0x10000000 records of 16 bytes would wrap to 0 in 32
        // bits and pass. A recordBytes of 0 turns the size test off for chunks whose records vary
        // in length; their reader checks each one.
        if (!records->U32(&found) || found != version || !records->U32(count) || (recordBytes && (uint64_t)*count * recordBytes > records->Left())) {
            RiffUnlockChunk(riff, chunk);
            return false;
        }
        // The chunk stays locked here: the caller unlocks it once the records are copied.
        return true;
    }
};

// Adds to what the array already holds and leaves it alone when the chunk is missing or refused. A
// null array skips the chunk.
void AppendRecords (CCollisionFile * f, uint32_t chunk, uint32_t version, bool needsCount, TArray<ModelCollisionRecord> * out) {
    if (!out)
        return;
    uint32_t count = 0;
    RecordReader r;
    if (!f->Records(chunk, version, sizeof(ModelCollisionRecord), &count, &r))
        return;
    if (count || !needsCount) {
        const unsigned first = out->Count();
        out->ArraySetCount(first + count);
        r.Bytes(out->Ptr() + first, (uint64_t)count * sizeof(ModelCollisionRecord));
    }
    RiffUnlockChunk(f->riff, chunk);
}

} // namespace

// A name that holds an archive id opens that file's collision stream, any other name is opened as
// a plain path. The caller owns the returned handle and closes it; null means failure, with the
// code in error.
HFile ModelOpenCollisionFile (const wchar_t fileName[], uint32_t * error) {
    int code = 0;
    HFile file = nullptr;
    unsigned stream = 0;
    const FileId id = ExtractArchiveFileId(fileName, &stream);
    if (id) {
        file = FileOpenIdStream(nullptr, id, MODEL_STREAM_COLLISION, FILE_OPEN_READ, &code);
        if (!file) {
            // The stream was never written: the file as downloaded is
            // expanded again, once.
            int sourceCode = 0;
            // sourceCode keeps this open's result apart, so that with no source to expand the
            // caller still gets the code of the collision stream's open.
            if (HFile source = FileOpenIdStream(nullptr, id, MODEL_STREAM_SOURCE, FILE_OPEN_READ, &sourceCode)) {
                unsigned bytes = 0;
                if (const void * data = FileLock(source, &bytes)) {
                    (void)ModelBloatFile(id, bytes, data, nullptr);
                    FileUnlock(source, data);
                }
                (void)FileClose(source);
                file = FileOpenIdStream(nullptr, id, MODEL_STREAM_COLLISION, FILE_OPEN_READ, &code);
            }
        }
    } else {
        file = FileOpen(fileName, FILE_OPEN_READ, &code);
    }
    if (error)
        *error = (uint32_t)code;
    if (!file) {
        if (id)
            LogMsg(2, L"Model: collision data for model file '%#08x' could not be opened (%u)", id, (unsigned)code);
        else
            LogMsg(2, L"Model: collision data for model file '%s' could not be opened (%u)", fileName, (unsigned)code);
    }
    return file;
}

// A null file or one that is no model container returns before anything is written, so the
// caller's flags keep their values. Past that point the flags are zeroed first and the arrays are
// appended to. The second flags come before the first in the parameters.
void ModelReadCollisionShapes (HFile file, uint32_t * secondFlags, uint32_t * firstFlags, TArray<ModelCollisionRecord> * records, TArray<ModelCollisionRecord> * cylinders) {
    if (!file)
        return;
    CCollisionFile f(file);
    if (!f.riff)
        return;
    if (secondFlags)
        *secondFlags = 0;
    if (firstFlags)
        *firstFlags = 0;
    unsigned size = 0;
    if (const uint8_t * p = static_cast<const uint8_t *>(RiffLockChunk(f.riff, MODEL_CHUNK_CLASS_FLAGS, &size))) {
        const RecordReader r = { p, p + size };
        // Three words are needed, {version, first, second}: { 1, 5, 6 } gives 5 and 6, while { 1,
        // 5 } is 8 bytes and leaves both at 0.
        if (size >= 12 && r.At<uint32_t>(0) == 1) {
            if (firstFlags)
                *firstFlags = r.At<uint32_t>(4);
            if (secondFlags)
                *secondFlags = r.At<uint32_t>(8);
        }
        RiffUnlockChunk(f.riff, MODEL_CHUNK_CLASS_FLAGS);
    }
    AppendRecords(&f, MODEL_CHUNK_COLLISION_POINTS, 2, false, records);
    AppendRecords(&f, MODEL_CHUNK_BOUNDING_CYLINDERS, 1, true, cylinders);
}

// kinds and planeCounts grow in step, one entry per plane set; the planes of all sets lie end to
// end, so a set starts at the sum of the counts before it. The result is 0 on every path, and what
// was read shows in the arrays.
unsigned ModelReadCollisionPlanes (HFile file, TArray<uint32_t> * kinds, TArray<uint32_t> * planeCounts, TArray<ModelCollisionRecord> * planes) {
    if (!kinds)
        FATAL("flags");
    if (!planeCounts)
        FATAL("planeCounts");
    if (!planes)
        FATAL("planes");
    if (!file)
        return 0;
    CCollisionFile f(file);
    if (!f.riff)
        return 0;
    uint32_t count = 0;
    RecordReader in;
    if (!f.Records(MODEL_CHUNK_COLLISION_PLANES, 1, 0, &count, &in))
        return 0;
    static const uint32_t s_kinds[5] = { 12, 13, 14, 4, 8 };
    for (uint32_t r = 0; r < count; ++r) {
        uint32_t kind, n;
        RecordReader body;
        // Take moves past the planes before the kind is looked at, so an unknown set can be
        // skipped. In 64 bits 16 * n cannot wrap, and a set larger than the chunk ends the loop
        // with the earlier sets kept.
        if (!in.U32(&kind) || !in.U32(&n) || !in.Take(16ull * n, &body)) {
            LogMsg(2, "Model collision planes: record %u of %u is cut short", r, count);
            break;
        }
        // A kind this program does not know is skipped with its planes.
        if (kind < 5) {
            kinds->ArrayAdd(s_kinds[kind]);
            planeCounts->ArrayAdd(n);
            const unsigned first = planes->Count();
            planes->ArraySetCount(first + n);
            body.Bytes(planes->Ptr() + first, 16ull * n);
        } else {
            LogMsg(2, "Model collision planes: record %u of kind %u skipped", r, kind);
        }
    }
    RiffUnlockChunk(f.riff, MODEL_CHUNK_COLLISION_PLANES);
    return 0;
}

// Layers count from 1. With the point at z 0 and a surface at 50 the probe runs 12050, and 0 -
// 12000 + 12050 gives 50. height is written on a hit and otherwise left as it was.
bool ModelQueryCollisionHeight (HModel handle, const MathVec3 * point, uint32_t layer, float radius, float * height) {
    IModel * model = IModelFromHandle(handle);
    if (!height)
        FATAL("height");
    if (!layer)
        FATAL("layer");
    if (layer > model->m_geom->m_collision.size() || !model->m_geom->m_collision[layer - 1])
        return false;
    float distance = INFINITY;
    IModelPushPlacement(model);
    const unsigned hit = GrGeosetIntersectCylinder(model->m_geom->m_collision[layer - 1], { point->x, point->y, point->z - PROBE_RISE }, { 0, 0, 1 }, radius, &distance);
    IModelPopPlacement();
    if (!hit)
        return false;
    *height = point->z - PROBE_RISE + distance;
    return true;
}

// dist works both ways: on entry the farthest distance wanted, on a hit the distance found. Layers
// are tried in order and the first one hit ends the search; layer is 0 without a hit.
bool ModelIntersectCollision (HModel handle, const MathVec3 * from, const MathVec3 * to, float radius, float * dist, uint32_t * layer) {
    IModel * model = IModelFromHandle(handle);
    if (!dist)
        FATAL("dist");
    if (!layer)
        FATAL("layer");
    *layer = 0;
    const MathVec3 d = MathSub3(*to, *from);
    const float length = std::sqrt(MathDot3(d, d));
    // Written this way round the test refuses a NaN length as well as a zero one, before the
    // division.
    if (!(length > 0))
        return false;
    const MathVec3 direction = MathScale3(d, 1 / length);
    const float limit = *dist;
    IModelPushPlacement(model);
    bool hit = false;
    for (size_t l = 0; l < model->m_geom->m_collision.size() && !hit; ++l) {
        if (!model->m_geom->m_collision[l])
            continue;
        // Capped at the segment's length.
        float distance = std::min(limit, length);
        if (GrGeosetIntersectCylinder(model->m_geom->m_collision[l], *from, direction, radius, &distance)) {
            *dist = distance;
            *layer = (uint32_t)l + 1;
            hit = true;
        }
    }
    IModelPopPlacement();
    return hit;
}

// layer counts from 0 here. Returns 1 when geoset and checksum were replaced and 0 when the
// caller's pair still fits. The static arrays are shared, so two calls must not overlap.
uint32_t IModelBuildCollisionGeoset (IModel * model, const MathVec3 * point, unsigned layer, float radius, HGrGeoset * geoset, uint32_t * checksum) {
    // The gathered triangles and their vertices, kept from call to call.
    static TArray<GrTriangle> s_triangles;
    static TArray<MathVec3> s_vertices;
    static TArray<uint16_t> s_indices;
    s_triangles.ArraySetCount(0);
    // A layer past the model's gathers nothing: the layer may come from a
    // map's data.
    if (layer < model->m_geom->m_collision.size() && model->m_geom->m_collision[layer]) {
        IModelPushPlacement(model);
        GrGeosetCollectTriangles(model->m_geom->m_collision[layer], { point->x, point->y, point->z - PROBE_RISE }, { 0, 0, 1 }, radius, &s_triangles);
        IModelPopPlacement();
    }
    // 16-bit indices reach 65535 vertices: the triangles past them go.
    const unsigned count = std::min(s_triangles.Count(), GATHER_VERTICES_MAX / 3);
    if (!count) {
        *checksum = 0;
        HandleCloseSafe(*geoset);
        *geoset = nullptr;
        return 1;
    }
    // The gathered points are in the model's own space; the matrix puts them in the world, so a
    // moved model shows in the checksum.
    const MdlMatrix34 m = IModelPlacementMatrix(model);
    s_vertices.ArraySetCount(3 * count);
    uint32_t h = 3 * count;
    for (unsigned t = 0; t < count; ++t) {
        for (unsigned k = 0; k < 3; ++k) {
            const MathVec3 & p = s_triangles[t].p[k];
            MathVec3 & v = s_vertices[3 * t + k];
            v = { m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3], m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3], m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3] };
            h = (h << 4) ^ MathFloatBits(v.z) ^ MathFloatBits(v.x) ^ MathFloatBits(v.y);
        }
    }
    // The checksum alone would leave a caller without a geoset when a
    // creation failed or its first checksum happens to equal h: "unchanged"
    // also needs the geoset it describes.
    if (h == *checksum && *geoset)
        return 0;
    s_indices.ArraySetCount(3 * count);
    for (unsigned i = 0; i < 3 * count; ++i)
        s_indices[i] = (uint16_t)i;
    HandleCloseSafe(*geoset);
    *geoset = GrGeosetCreate(3 * count, VERTEX_FVF_POSITION, s_vertices.Ptr(), 3 * count, s_indices.Ptr(), 0);
    *checksum = h;
    return 1;
}

uint32_t ModelGetCollisionGeoset (HModel handle, const MathVec3 * point, uint32_t layer, float radius, HGrGeoset * geoset, uint32_t * checksum, uint32_t * geosetChanged) {
    IModel * model = IModelFromHandle(handle);
    if (!layer)
        FATAL("layer");
    if (!geoset)
        FATAL("geoset");
    if (!checksum)
        FATAL("checksum");
    if (!geosetChanged)
        FATAL("geosetChanged");
    return *geosetChanged = IModelBuildCollisionGeoset(model, point, layer - 1, radius, geoset, checksum);
}
