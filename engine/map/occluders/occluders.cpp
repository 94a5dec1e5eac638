/*
 * Loads occluder polygons from a map chunk, files them in a tree by their centres and passes the
 * quads near the eye to the transform for culling. Import only fills a flat array and marks it
 * dirty; the next gather rebuilds the tree from that array before walking it. The array owns the
 * occluders and the tree nodes merely point at them, so the tree can be dropped and rebuilt
 * freely. Gather and submit keep their scratch arrays in statics, so calls must not run at the
 * same time.
 */
#include "engine/map/occluders/occluders.h"

#include "engine/map/map.h"
#include "engine/map/services/mschunk.h"

#include "engine/gr/grtrans.h"

#include "base/rtl/mem.h"
#include "base/services/recread.h"

#include <cmath>
#include <new>

namespace {

float DistSq (const MathVec3 & a, const MathVec3 & b) {
    const MathVec3 d = MathSub3(a, b);
    return MathDot3(d, d);
}

// Four corners that span a plane: the culling divides by its normal.
bool IsQuad (const Occluder & o) {
    if (o.points.Count() != OCCLUDERS_QUAD_POINTS)
        return false;
    const MathVec3 * v = o.points.Ptr();
    // The cross product at corner 1 has zero length when corners 0, 1 and 2 coincide or lie on one
    // line. Huge coordinates can overflow it, which the finite test below catches.
    const MathVec3 n = MathCross3(MathSub3(v[2], v[1]), MathSub3(v[0], v[1]));
    const float len2 = MathDot3(n, n);
    return len2 > 0 && std::isfinite(len2);
}

// Frees every node below the root; chains may be as deep as the occluder
// count, so the walk keeps its own stack.
void FreeTree (Occluders * occluders) {
    TArray<OccluderNode *> stack(64);
    for (OccluderNode * child : occluders->root.child)
        if (child)
            stack.ArrayAdd(child);
    while (stack.Count()) {
        OccluderNode * node = stack.ArrayPop();
        for (OccluderNode * child : node->child)
            if (child)
                stack.ArrayAdd(child);
        // The children are already on the stack, so the node's links are no longer needed.
        MemFree(node);
    }
    // The root is part of Occluders and is reset, not freed; Insert needs its slots empty and its
    // radii zero.
    occluders->root = {};
}

// A node fills its two slots first; later occluders go down on the side of the nearer centre, ties
// to slot 1. With centres at x = 0 and 10, one at 7 has squared distances 49 and 9, so it goes
// under slot 1 and that radius becomes at least 3. Equal centres simply form a chain.
void Insert (Occluders * occluders, Occluder * o) {
    OccluderNode * node = &occluders->root;
    for (;;) {
        if (!node->occluder[0]) {
            node->occluder[0] = o;
            return;
        }
        if (!node->occluder[1]) {
            node->occluder[1] = o;
            return;
        }
        const float dA = DistSq(o->centre, node->occluder[0]->centre);
        const float dB = DistSq(o->centre, node->occluder[1]->centre);
        const unsigned slot = dB <= dA ? 1 : 0;
        const float d = slot ? dB : dA;
        // Zeroed memory matters: the next turn of the loop reads the new node's slots, children
        // and radii.
        if (!node->child[slot])
            node->child[slot] = static_cast<OccluderNode *>(MemAlloc(sizeof(OccluderNode), MEM_FLAG_ZERO, __FILE__, __LINE__));
        // Widened at every node on the way down, so a radius covers all centres below its slot.
        // Gather would skip occluders in range if this were missed.
        if (node->radius[slot] * node->radius[slot] < d)
            node->radius[slot] = std::sqrt(d);
        node = node->child[slot];
    }
}

// Returns false at the first bad field and leaves what was read so far in the array for the caller
// to destroy.
bool Import (Occluders * occluders, unsigned bytes, const uint8_t * at) {
    RecordReader r = { at, at + bytes };
    uint32_t signature, version;
    uint16_t count;
    if (!r.U32(&signature) || !r.U32(&version) || signature != OCCLUDERS_CHUNK_SIGNATURE || version != OCCLUDERS_CHUNK_VERSION)
        return false;
    if (!MsChunkRead(MAP_STAGE_STRIP, &r.at, r.end, 0, nullptr) || !r.U16(&count))
        return false;
    occluders->occluders.ArrayGrow(occluders->occluders.Count() + count, occluders->occluders.Count());
    for (unsigned i = 0; i < count; ++i) {
        uint8_t points;
        uint32_t value;
        if (!r.U8(&points) || !r.U32(&value))
            return false;
        // A count of zero must not pass, as the centre is divided by it.
        if (!points || r.Left() / sizeof(MathVec3) < points)
            return false;
        Occluder * o = new (MemAlloc(sizeof(Occluder), 0, __FILE__, __LINE__)) Occluder();
        o->value = value;
        MathVec3 sum = { 0, 0, 0 };
        for (unsigned p = 0; p < points; ++p) {
            // The room for the points is checked above.
            MathVec3 point = {};
            r.Get(&point);
            if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) {
                // Not yet in the array, so OccludersDestroy would never find this one; it has to
                // be released here.
                o->~Occluder();
                MemFree(o);
                return false;
            }
            o->points.ArrayAdd(point);
            sum = MathAdd3(sum, point);
        }
        o->centre = MathScale3(sum, 1.0f / (float)points);
        occluders->occluders.ArrayAdd(o);
        occluders->dirty = 1;
    }
    return MsChunkRead(MAP_STAGE_STRIP, &r.at, r.end, 255, nullptr);
}

} // namespace

Occluders * OccludersCreate () {
    return new (MemAlloc(sizeof(Occluders), 0, __FILE__, __LINE__)) Occluders();
}

// Returns null for missing or malformed data, with the partly filled object destroyed; otherwise
// the caller owns the result and ends it with OccludersDestroy.
Occluders * OccludersDataImport (unsigned bytes, const void * data, const wchar_t[]) {
    Occluders * occluders = OccludersCreate();
    if (!data || !Import(occluders, bytes, static_cast<const uint8_t *>(data))) {
        OccludersDestroy(occluders);
        return nullptr;
    }
    return occluders;
}

void OccludersDestroy (Occluders * occluders) {
    ASSERT(occluders);
    FreeTree(occluders);
    for (Occluder * o : occluders->occluders) {
        // Built by placement new in MemAlloc memory, so the destructor is called by hand before
        // the memory goes back.
        o->~Occluder();
        MemFree(o);
    }
    occluders->~Occluders();
    MemFree(occluders);
}

// Appends four points per quad without clearing the array, while the count covers this call alone.
void OccludersGather (Occluders * occluders, const MathVec3 & point, TArray<MathVec3> * points, unsigned * count) {
    ASSERT(occluders);
    if (occluders->dirty) {
        FreeTree(occluders);
        for (Occluder * o : occluders->occluders)
            Insert(occluders, o);
        occluders->dirty = 0;
    }
    // Depth first: slot A, A's subtree, slot B, B's subtree.
    struct Step {
        const OccluderNode * node;
        unsigned slot;
    };
    // Kept from call to call: a steady frame allocates nothing here.
    static TArray<Step> s_stack(64);
    TArray<Step> & stack = s_stack;
    stack.ArraySetCount(0);
    stack.ArrayAdd({ &occluders->root, 0 });
    const float range = OCCLUDERS_GATHER_RANGE;
    unsigned found = 0;
    while (stack.Count()) {
        const Step step = stack.ArrayPop();
        const OccluderNode * node = step.node;
        const Occluder * o = node->occluder[step.slot];
        // Pushed before A's subtree so that it is popped after it.
        if (step.slot == 0)
            stack.ArrayAdd({ node, 1 });
        // Nothing is lost below an empty slot: children are made only once both slots are full.
        if (!o)
            continue;
        const float d2 = DistSq(o->centre, point);
        if (d2 <= range * range && IsQuad(*o)) {
            points->ArrayAppend(o->points.Ptr(), OCCLUDERS_QUAD_POINTS);
            ++found;
        }
        // Centres below lie within the radius of this one, so beyond range + radius none can be in
        // range. An occluder that is itself too far, or no quad, may still have near ones beneath
        // it.
        if (node->child[step.slot] && std::sqrt(d2) <= range + node->radius[step.slot])
            stack.ArrayAdd({ node->child[step.slot], 0 });
    }
    *count = found;
}

unsigned OccludersSubmit (Occluders * occluders, const MathVec3 & eye) {
    static TArray<MathVec3> s_points(64);
    TArray<MathVec3> & points = s_points;
    points.ArraySetCount(0);
    unsigned count = 0;
    OccludersGather(occluders, eye, &points, &count);
    // Each quad added exactly four consecutive points, so the flat array can be read as rows of
    // four: 3 quads are 12 points.
    GrTransformAddOccluders(count, reinterpret_cast<const MathVec3(*)[4]>(points.Ptr()));
    return count;
}
