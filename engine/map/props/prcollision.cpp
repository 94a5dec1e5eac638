// The props' collision data (the outlines the path map is built from, with
// their groups and portals) and the segment tests against single props.
#include "engine/map/props/prlocal.h"

#include "engine/gr/grmodel.h"
#include "engine/map/services/msprogress.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <cwctype>

using namespace IProps;

namespace {

// Measured in the model's own units, as outlines are simplified before the prop's scale is
// applied.
constexpr float SIMPLIFY_DISTANCE = 2.0f;
// A prop record is 48 packed bytes: a 16-bit name index at 0, then the fields at the offsets
// below, with the prop's own points right after it. The floats lie at unaligned offsets, so they
// are copied out and not read through a pointer.
constexpr unsigned RECORD_BYTES = 48;
constexpr unsigned RECORD_POINT_COUNT = 47;
constexpr unsigned RECORD_POSITION = 2;
constexpr unsigned RECORD_FORWARD = 26;
constexpr unsigned RECORD_SCALE = 38;
// Written, not read: PropsBuildCollision fills it in.
constexpr unsigned RECORD_CULL_RADIUS = 42;
constexpr unsigned RECORD_FLAGS = 46;

// Whether b lies within the simplification distance of the line a-c; when
// c is on a, of a itself.
bool NearLine (const PropOutlineRecord & a, const PropOutlineRecord & b, const PropOutlineRecord & c) {
    // (nx, ny) is perpendicular to a-c, so its dot product with b - a, divided by its length, is
    // the distance from the line. With a (0, 0), c (10, 0) and b (5, 1) that is 10 / 10 = 1, which
    // is near.
    const float nx = c.y - a.y, ny = a.x - c.x;
    const float lengthSq = nx * nx + ny * ny;
    const float bx = b.x - a.x, by = b.y - a.y;
    if (!(lengthSq > 0))
        return bx * bx + by * by < SIMPLIFY_DISTANCE * SIMPLIFY_DISTANCE;
    return std::fabs((nx * bx + ny * by) / std::sqrt(lengthSq)) < SIMPLIFY_DISTANCE;
}

// NaN and infinity fail, as does the limit itself.
bool InRange (float v) {
    return std::isfinite(v) && std::fabs(v) < PROPS_COORD_MAX;
}

// The collision radius of a model's bounding cylinders: the second word of
// the first record whose first word is 0, else of the last record.
float CylinderRadius (const TArray<ModelCollisionRecord> & cylinders) {
    if (!cylinders.Count())
        return 0;
    // The last record stands unless the loop finds one whose first word is 0.
    const ModelCollisionRecord * pick = &cylinders[cylinders.Count() - 1];
    for (const ModelCollisionRecord & c : cylinders) {
        uint32_t first;
        std::memcpy(&first, c.bytes, 4);
        if (!first) {
            pick = &c;
            break;
        }
    }
    float radius;
    std::memcpy(&radius, pick->bytes + 4, 4);
    // A radius that is no size is none.
    return std::isfinite(radius) && radius > 0 && radius < PROPS_COORD_MAX ? radius : 0;
}

} // namespace

// Loads each model once, keyed by its name in lower case. A file that does not open is remembered
// too, as a model with no outline and radius 0, and is not tried again. PropsBuildCollision
// finishes with the returned reference before it loads the next model.
const PropModelCollision & IPropCollisionLoadModel (PropCollisionBuilder * builder, const wchar_t fileName[]) {
    std::wstring key = fileName;
    for (wchar_t & c : key)
        c = (wchar_t)std::towlower(c);
    if (const auto found = builder->modelIndex.find(key); found != builder->modelIndex.end())
        return builder->models[found->second];
    // Stores the index the model will have, so every path from here on must reach the push_back
    // below.
    builder->modelIndex.emplace(std::move(key), builder->models.size());
    PropModelCollision m;
    unsigned stream = 0;
    // A missing file is only logged; the build goes on without its outline.
    if (const FileId id = ExtractArchiveFileId(fileName, &stream); id && !ArchiveHasFile(nullptr, id, 0))
        LogMsg(2, "Prop FileExists: %08x", (unsigned)id);
    if (HFile file = ModelOpenCollisionFile(fileName, nullptr)) {
        TArray<ModelCollisionRecord> records, cylinders;
        ModelReadCollisionShapes(file, nullptr, nullptr, &records, &cylinders);
        (void)FileClose(file);
        m.outline.ArraySetCount(records.Count());
        // The records are reinterpreted byte for byte, so PropOutlineRecord and
        // ModelCollisionRecord must have the same size.
        if (records.Count())
            std::memcpy(m.outline.Ptr(), records.Ptr(), (size_t)records.Count() * sizeof(PropOutlineRecord));
        m.radius = CylinderRadius(cylinders);
    }
    builder->models.push_back(std::move(m));
    return builder->models.back();
}

// Keeps a point, then skips the following ones while each lies near the line from the kept point
// to its own successor. The points (0, 0), (5, 1), (10, 0), (10, 20), alike in flags and ids, lose
// only (5, 1): (10, 0) is about 8.9 from the line to (10, 20). The first and last points always
// stay.
void IPropCollisionSimplify (const PropOutlineRecord * begin, const PropOutlineRecord * end, TArray<PropOutlineRecord> * out) {
    const PropOutlineRecord * a = begin;
    while (a < end) {
        out->ArrayAdd(*a);
        if (a->flags & (PROP_OUTLINE_KEEP | PROP_OUTLINE_END)) {
            ++a;
            continue;
        }
        const PropOutlineRecord * b = a + 1;
        while (b + 1 < end) {
            // The kept point has neither KEEP nor END here, so a point with either flag differs
            // from it and survives. Changes of group or portal survive in the same way.
            if ((b->flags & PROP_OUTLINE_END) || b->flags != a->flags || b->group != a->group || b->portal != a->portal)
                break;
            if (!NearLine(*a, *b, b[1]))
                break;
            ++b;
        }
        a = b;
    }
}

// Places a model's outline in the map and makes its ids unique. Group and portal ids count from 1
// within a model, with 0 for none; the builder's bases shift them past those of earlier props.
bool IPropCollisionAddOutline (PropCollisionBuilder * builder, unsigned propIndex, const PropOutlineRecord records[], unsigned count, const MathVec3 & position, float fx, float fy, float scale) {
    ASSERT(!builder->tmp.Count());
    IPropCollisionSimplify(records, records + count, &builder->tmp);
    // Infinity equals no valid coordinate, so the first point is never taken for a repeat.
    float px = INFINITY, py = INFINITY, pz = INFINITY;
    unsigned prevGroup = 255;
    bool prevEnd = false;
    uint32_t maxPortal = 0, maxGroup = 0;
    bool ok = true;
    for (const PropOutlineRecord & r : builder->tmp) {
        // Turns the model's y axis to the forward direction. With forward (1, 0), scale 2 and
        // position (100, 200), the point (0, 10) lands at (120, 200); forward (0, 1) turns
        // nothing.
        const float fxw = position.x + scale * (fy * r.x + fx * r.y);
        const float fyw = position.y + scale * (fy * r.y - fx * r.x);
        const float z = position.z + scale * r.z;
        if (!InRange(fxw) || !InRange(fyw) || !std::isfinite(z)) {
            ok = false;
            break;
        }
        const float x = (float)MathRound(fxw), y = (float)MathRound(fyw);
        // Rounding can make neighbours coincide, and such repeats are dropped. An equal point in
        // another group, or right after the end of an outline, starts something new and stays.
        if (x == px && y == py && z == pz && r.group == prevGroup && !prevEnd)
            continue;
        px = x, py = y, pz = z;
        prevGroup = r.group;
        CollisionPathVertex v = { x, y, z, r.group ? r.group + builder->groupBase : 0, r.flags, 0, 0 };
        if (r.portal) {
            const uint32_t portal = r.portal + builder->portalBase;
            const uint32_t portalGroup = r.portalGroup ? r.portalGroup + builder->groupBase : 0;
            // Checked at 32 bits, before the casts below narrow the ids to 16.
            if (portal > PROPS_MAX_ID || portalGroup > PROPS_MAX_ID) {
                ok = false;
                break;
            }
            v.pairId = (uint16_t)portal;
            v.targetMap = (uint16_t)portalGroup;
            v.flags |= PROP_POINT_PORTAL;
            maxPortal = maxPortal > r.portal ? maxPortal : r.portal;
        }
        if (v.pathMap > PROPS_MAX_ID) {
            ok = false;
            break;
        }
        (r.group ? builder->grouped : builder->plain).ArrayAdd(v);
        prevEnd = (r.flags & PROP_OUTLINE_END) != 0;
        maxGroup = maxGroup > r.group ? maxGroup : r.group;
    }
    // Emptied on failure as well, since the next call asserts that it is empty.
    builder->tmp.ArrayTruncate(0);
    // Points added before the bad one stay in the builder and the bases do not move;
    // PropsBuildCollision then fails as a whole.
    if (!ok) {
        LogMsg(2, "Props: prop %u has a corrupt outline", propIndex);
        return false;
    }
    // Advances by the highest id used: after a first prop with portals 1 and 2, the next prop's
    // portal 1 becomes 3.
    builder->portalBase += maxPortal;
    if (maxGroup) {
        // The table is indexed by the shifted group id and gives the prop; entry 0 belongs to no
        // group. With base 3 and highest group 2 the size is 6, and entries 4 and 5 get this prop.
        const unsigned size = builder->groupBase + maxGroup + 1;
        while (builder->groupTable.Count() < size)
            builder->groupTable.ArrayAdd(0);
        for (unsigned g = builder->groupBase + 1; g < size; ++g)
            builder->groupTable[g] = (uint16_t)propIndex;
        builder->groupBase += maxGroup;
    }
    return true;
}

// Appends to whichever outputs are given. Ungrouped points come before all grouped ones, whatever
// the order of the props.
void IPropCollisionOutput (PropCollisionBuilder * builder, TArray<CollisionPathVertex> * points, TArray<uint16_t> * groups, TArray<MathVec3> * portals) {
    if (points) {
        points->ArrayAppend(builder->plain.Ptr(), builder->plain.Count());
        points->ArrayAppend(builder->grouped.Ptr(), builder->grouped.Count());
    }
    if (groups)
        groups->ArrayAppend(builder->groupTable.Ptr(), builder->groupTable.Count());
    if (portals) {
        const TArray<CollisionPathVertex> & plain = builder->plain;
        // A portal is the segment from a flagged point to the one after it, so the last point
        // cannot start one. Adding to k, instead of subtracting from the count, keeps an empty
        // array from wrapping around.
        for (unsigned k = 0; k + 1 < plain.Count(); ++k) {
            if (!(plain[k].flags & PROP_POINT_PORTAL))
                continue;
            portals->ArrayAdd({ plain[k].x, plain[k].y, plain[k].z });
            portals->ArrayAdd({ plain[k + 1].x, plain[k + 1].y, plain[k + 1].z });
        }
    }
}

// Walks the packed records and also changes them, writing each cull radius in place. On false the
// builder and the earlier records keep what was done so far.
bool PropsBuildCollision (unsigned count, unsigned bytes, uint8_t records[], const wchar_t * const names[], unsigned nameCount, MsProgress * progress, PropCollisionBuilder * builder) {
    if (count && !names)
        return false;
    const double step = count ? 1.0 / count : 0;
    double sum = 0;
    unsigned at = 0;
    for (unsigned i = 0; i < count; ++i) {
        // The offset never passes bytes, so the subtraction cannot wrap.
        if (bytes - at < RECORD_BYTES)
            return false;
        uint8_t * rec = records + at;
        const unsigned points = rec[RECORD_POINT_COUNT];
        uint16_t name;
        MemCopy(&name, rec, sizeof(name));
        if (name >= nameCount)
            return false;
        at += RECORD_BYTES;
        if ((bytes - at) / sizeof(CollisionPathPoint) < points)
            return false;
        // The record's own points go in as they are, without the prop's position, turn or scale,
        // and ahead of its model's outline.
        for (unsigned p = 0; p < points; ++p) {
            CollisionPathPoint point;
            MemCopy(&point, records + at + p * sizeof(point), sizeof(point));
            builder->plain.ArrayAdd({ point.x, point.y, 0, 0, 0, 0, 0 });
        }
        // Ends the outline, so that it is not joined to whatever is added next.
        if (points)
            builder->plain[builder->plain.Count() - 1].flags = PROP_OUTLINE_END;
        at += points * (unsigned)sizeof(CollisionPathPoint);
        // Loaded even for a prop flagged to have no outline, because the cull radius needs the
        // model's radius.
        const PropModelCollision & model = IPropCollisionLoadModel(builder, names[name]);
        MathVec3 position, forward;
        float scale;
        MemCopy(&position, rec + RECORD_POSITION, sizeof(position));
        MemCopy(&forward, rec + RECORD_FORWARD, sizeof(forward));
        MemCopy(&scale, rec + RECORD_SCALE, sizeof(scale));
        const float cullRadius = scale * model.radius;
        MemCopy(rec + RECORD_CULL_RADIUS, &cullRadius, sizeof(cullRadius));
        if (model.outline.Count() && !(rec[RECORD_FLAGS] & PROP_FLAG_NO_OUTLINE)) {
            if (!IPropCollisionAddOutline(builder, i, model.outline.Ptr(), model.outline.Count(), position, forward.x, forward.y, scale))
                return false;
        }
        sum += step;
        if (progress) {
            // The caller must have a task open, as the last one is read without a check. Progress
            // is spread over that task's range: from 0.2 to 0.6, with half the props done, it
            // reports 0.4.
            const MsProgressTask & task = progress->m_tasks[progress->m_tasks.Count() - 1];
            const float current = task.start + (task.end - task.start) * (float)sum;
            progress->m_current = progress->m_lastReported = current;
            if (progress->m_callback)
                progress->m_callback(0, progress->m_userValue, current);
        }
    }
    return true;
}

// Tests the prop's upright bounding cylinder. Heights grow towards smaller z, which is why the
// scaled top and bottom are subtracted from the position.
bool PropsIntersectBounds (Props * props, unsigned index, const MathVec3 & start, const MathVec3 & direction, float * maxDistance) {
    ASSERT(maxDistance);
    Prop * prop = IPropsGet(props, index);
    // The negated comparison refuses NaN too.
    if (!prop || !(*maxDistance >= 0.1f))
        return false;
    const ModelData * data = prop->modelData;
    const MathCircle circle = { prop->position.x, prop->position.y, data->radius * prop->scale };
    const float top = prop->position.z - prop->scale * data->top;
    const float bottom = prop->position.z - prop->scale * data->bottom;
    // Scaled to the full segment, so t0 and t1 are fractions of it.
    const MathVec3 d = { direction.x * *maxDistance, direction.y * *maxDistance, direction.z * *maxDistance };
    float t0, t1;
    if (!MathIntersectCircleLine2(circle, { start.x, start.y }, { d.x, d.y }, &t0, &t1))
        return false;
    const float z0 = start.z + d.z * t0, z1 = start.z + d.z * t1;
    // A miss when both crossings lie above the top or both below the bottom. With the top at z =
    // -100, crossings at -150 and -120 pass over the prop.
    if ((top >= z0 && top >= z1) || (z0 >= bottom && z1 >= bottom))
        return false;
    // Only x and y count in the distance handed back.
    const float hx = t0 * d.x, hy = t0 * d.y;
    *maxDistance = std::sqrt(hx * hx + hy * hy);
    return true;
}

bool PropsIntersectModels (Props * props, unsigned index, const MathVec3 & start, const MathVec3 & direction, float * maxDistance) {
    ASSERT(maxDistance);
    Prop * prop = IPropsGet(props, index);
    // A prop not handled by the latest PropsAnimate has an old range, which could point at other
    // props' models.
    if (!prop || !prop->model || !prop->grCount || prop->lastUpdate != props->updateCounter)
        return false;
    ASSERT(prop->grIndex + prop->grCount <= props->grModels.Count());
    bool hit = false;
    // Every model is tested even after a hit, each with the same maxDistance pointer.
    for (unsigned i = 0; i < prop->grCount; ++i)
        hit |= GrModelIntersectRay(props->grModels[prop->grIndex + i], start, direction, 0, maxDistance, 0) != 0;
    return hit;
}

// Goes through the main list only. On a miss the index and layer are 0, and 0 can also be a prop's
// index, so the return value must be checked.
bool PropsIntersectCollision (Props * props, const MathVec3 & start, const MathVec3 & end, float * distance, unsigned * propIndex, uint32_t * propLayer) {
    ASSERT(props);
    ASSERT(distance);
    ASSERT(propIndex);
    ASSERT(propLayer);
    *propIndex = 0;
    *propLayer = 0;
    bool hit = false;
    for (Prop * prop : props->mainList) {
        uint32_t layer = 0;
        // A later hit replaces the prop and layer of an earlier one, while the same distance is
        // passed on from prop to prop.
        if (prop->model && ModelIntersectCollision(prop->model, &start, &end, 0, distance, &layer)) {
            *propIndex = prop->index;
            *propLayer = layer;
            hit = true;
        }
    }
    return hit;
}

bool PropsQueryAltitude (Props * props, unsigned index, uint32_t layer, const MathVec3 & point, float range, float * altitude) {
    ASSERT(props);
    ASSERT(altitude);
    *altitude = 0;
    Prop * prop = IPropsGet(props, index);
    // The largest layer is refused because the layer + 1 passed below would wrap to 0.
    if (!prop || !prop->model || layer == UINT32_MAX)
        return false;
    return ModelQueryCollisionHeight(prop->model, &point, layer + 1, range, altitude);
}
