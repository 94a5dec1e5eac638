// The sight data: its import and the line-of-sight queries.
#include "engine/map/sight/sight.h"

#include "engine/map/map.h"
#include "engine/map/services/mschunk.h"

#include "base/rtl/err.h"
#include "base/rtl/hash.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Loads a bloated sight chunk and answers how far a line gets before a placed solid blocks it. The
// import copies the node, placement and model records and checks their offsets and counts once;
// queries then read the blobs through those offsets without checking again. A query walks a tree
// split in x and y, moves the line into the model space of the placements it meets, clips it
// against their convex solids and keeps the smallest fraction. It writes the stamps, counter and
// walk stack inside SightData, so two queries must not run at once on one object.
constexpr unsigned STAGE_BLOATED = 2;
constexpr unsigned HEADER_BYTES = 8;
constexpr unsigned TAG_NODES = 0;
constexpr unsigned TAG_PLACEMENTS = 1;
constexpr unsigned TAG_MODELS = 2;
constexpr unsigned TAG_END = 255;
constexpr float CLIP_EPSILON = 1e-8f;
constexpr unsigned HASH_SLOTS = 8;

struct KeyNode {
    THashLink<KeyNode> m_link;
    uint32_t key;
    uint32_t index;
    uint32_t GetKey () const { return key; }
};

// A part of the line still to walk: the node and the part's two ends.
struct Part {
    uint32_t node;
    MathVec3 a, b;
    unsigned axis;
};

} // namespace

// The blobs stay raw bytes and are read by offset with memcpy, as an offset need not be aligned.
// stamps and states run parallel to placements, one entry for each index.
struct SightData {
    uint32_t keys[4] = {};
    std::vector<uint8_t> nodes;
    std::vector<StPlacement> placements;
    std::vector<uint8_t> models;
    MapRect rect = {};
    std::vector<KeyNode> keyNodes;
    THash<KeyNode> keyHash;
    std::vector<uint32_t> stamps;
    std::vector<uint32_t> states;
    uint32_t counter = 0;
    uint32_t nodeCount = 0;
    // The walk's stack, kept from query to query: the camera tests its
    // line every frame.
    std::vector<Part> walk;
};

namespace {

uint32_t Word (const std::vector<uint8_t> & blob, size_t at) {
    uint32_t v;
    std::memcpy(&v, blob.data() + at, 4);
    return v;
}

// Every solid of every placement's model within the model blob.
bool ModelsValid (const SightData & s) {
    const size_t size = s.models.size();
    for (const StPlacement & p : s.placements) {
        if (p.model > size || size - p.model < 4)
            return false;
        const uint32_t solids = Word(s.models, p.model);
        // Dividing the bytes left avoids multiplying a count read from the data: with 20 bytes
        // from p.model on, (20 - 4) / 4 allows 4 solids at most.
        if ((size - p.model - 4) / 4 < solids)
            return false;
        for (uint32_t i = 0; i < solids; ++i) {
            const uint32_t at = Word(s.models, p.model + 4 + 4 * (size_t)i);
            if (at > size || size - at < 8)
                return false;
            const uint32_t planes = Word(s.models, at + 4);
            // The 8 bytes are the solid's flags and plane count; a plane takes 16, four floats.
            if ((size - at - 8) / 16 < planes)
                return false;
        }
    }
    return true;
}

// Every node reachable from the root within the blob, its children after
// it, its placement indices below the placement count, and reached once:
// the nodes form a tree, so a query visits each at most once. The count of
// nodes goes to nodeCount.
bool NodesValid (const SightData & s, uint32_t * nodeCount) {
    const size_t size = s.nodes.size();
    *nodeCount = 0;
    if (!size)
        return true;
    std::vector<uint32_t> stack = { 0 };
    std::vector<bool> seen(size);
    while (!stack.empty()) {
        const uint32_t at = stack.back();
        stack.pop_back();
        if (at > size || size - at < sizeof(StNodeRecord))
            return false;
        if (seen[at])
            return false;
        seen[at] = true;
        ++*nodeCount;
        StNodeRecord node;
        std::memcpy(&node, s.nodes.data() + at, sizeof(node));
        if ((size - at - sizeof(node)) / 4 < node.count)
            return false;
        for (uint32_t i = 0; i < node.count; ++i)
            if (Word(s.nodes, at + sizeof(node) + 4 * (size_t)i) >= s.placements.size())
                return false;
        for (uint32_t child : node.children) {
            // The root sits at offset 0 and can be no node's child, so 0 stands for no child.
            if (!child)
                continue;
            // Offsets that must grow from parent to child rule out cycles. IStWriteNodes meets
            // this by writing a parent ahead of its children.
            if (child <= at)
                return false;
            stack.push_back(child);
        }
    }
    return true;
}

// Leaves the cursor just past the body, where the next record begins, so calls must follow the
// order in which the records were written.
bool ReadBody (const uint8_t ** cursor, const uint8_t * end, unsigned tag, std::vector<uint8_t> * out) {
    unsigned bytes = 0;
    if (!MsChunkRead(STAGE_BLOATED, cursor, end, tag, &bytes))
        return false;
    out->assign(*cursor, *cursor + bytes);
    *cursor += bytes;
    return true;
}

float Dot (const float n[3], const MathVec3 & p) {
    return n[0] * p.x + n[1] * p.y + n[2] * p.z;
}

// The first hit of the segment p0-p1 on the solid (t in 0..1), or false.
bool Clip (const uint8_t * solid, const MathVec3 & p0, const MathVec3 & p1, float radius, float * t) {
    uint32_t count;
    std::memcpy(&count, solid + 4, 4);
    const MathVec3 d = MathSub3(p1, p0);
    const bool thick = radius != 0;
    // enter keeps the latest crossing into the solid, exit the earliest crossing out. An enter
    // still at -1 means that no plane was crossed inward.
    float enter = -1, exit = 1;
    bool startOut = false, endOut = false;
    for (uint32_t i = 0; i < count; ++i) {
        float plane[4];
        std::memcpy(plane, solid + 8 + 16 * (size_t)i, sizeof(plane));
        // Plane normals point out of the solid, so a lower offset moves the face outward. The
        // plane 1, 0, 0, -1 is the face x = 1; a radius of 0.5 makes the offset -1.5 and the face
        // x = 1.5.
        const float offset = thick ? plane[3] - radius : plane[3];
        const float t0 = Dot(plane, p0) + offset, t1 = Dot(plane, p1) + offset;
        // The solid is convex and lies wholly behind each of its planes, so one plane with both
        // ends in front settles a miss.
        if (t0 > 0 && t1 > 0)
            return false;
        startOut |= t0 > 0;
        endOut |= t1 > 0;
        // A thick segment is not clipped by planes it moves along or away from. The skip comes
        // after startOut and endOut, which must still count those planes.
        if (thick && Dot(plane, d) >= 0)
            continue;
        if (t0 < 0 && t1 < 0)
            continue;
        // For the face x = 1 and ends at x = 3 and x = -1, t0 is 2, t1 is -2 and enter is 2 / 4 =
        // 0.5, the point where x is 1.
        if (t0 > t1)
            enter = std::fmax(enter, (t0 - CLIP_EPSILON) / (t0 - t1));
        else
            exit = std::fmin(exit, (t0 + CLIP_EPSILON) / (t0 - t1));
    }
    if (!startOut) {
        // A segment that starts inside a solid meets it at once only when
        // it is thick.
        if (thick && radius > 0) {
            *t = 0;
            return true;
        }
        return false;
    }
    // Entering one plane after leaving another is a miss. The endOut test spares a segment that
    // ends on a face: t0 = 2 and t1 = 0 give enter = 1 and exit = 1, yet t = 1 is reported.
    if ((enter >= exit && endOut) || enter <= -1)
        return false;
    *t = std::fmax(enter, 0.0f);
    return true;
}

// An affine map keeps fractions along a segment, so a t found in model space holds for the world
// line too, and hits in placements of different scale compare directly.
MathVec3 Transform (const float rows[3][4], const MathVec3 & p) {
    return { rows[0][0] * p.x + rows[0][1] * p.y + rows[0][2] * p.z + rows[0][3], rows[1][0] * p.x + rows[1][1] * p.y + rows[1][2] * p.z + rows[1][3], rows[2][0] * p.x + rows[2][1] * p.y + rows[2][2] * p.z + rows[2][3] };
}

struct Query {
    SightData * s;
    MathVec3 start, end;
    uint32_t flags;
    float radius;
    float fraction;
};

// Tests the whole line, not just the part that reached the node. That is why one test per
// placement and query is enough, though the build may list a placement in several nodes.
void TestNode (Query * q, uint32_t at) {
    SightData & s = *q->s;
    StNodeRecord node;
    std::memcpy(&node, s.nodes.data() + at, sizeof(node));
    for (uint32_t i = 0; i < node.count; ++i) {
        const uint32_t index = Word(s.nodes, at + sizeof(node) + 4 * (size_t)i);
        if (s.stamps[index] == s.counter)
            continue;
        s.stamps[index] = s.counter;
        const StPlacement & p = s.placements[index];
        const MathVec3 p0 = Transform(p.rows, q->start), p1 = Transform(p.rows, q->end);
        const uint32_t solids = Word(s.models, p.model);
        for (uint32_t k = 0; k < solids; ++k) {
            const uint8_t * solid = s.models.data() + Word(s.models, p.model + 4 + 4 * (size_t)k);
            uint32_t flags;
            std::memcpy(&flags, solid, 4);
            if (!(flags & q->flags & (SIGHT_SOLID_KIND_A | SIGHT_SOLID_KIND_B)))
                continue;
            // A solid marked for a state blocks only while its placement is in that state. States
            // start at 0, so such solids are passed over until SightSetState gives the placement a
            // matching value.
            if (((flags & SIGHT_SOLID_STATE1) && s.states[index] != 1) || ((flags & SIGHT_SOLID_STATE2) && s.states[index] != 2))
                continue;
            float t;
            if (Clip(solid, p0, p1, q->radius, &t))
                q->fraction = std::fmin(q->fraction, t);
        }
    }
}

float Axis (const MathVec3 & v, unsigned axis) {
    return axis ? v.y : v.x;
}

// The split axis is not stored in the node: it alternates with depth, starting with x at the root,
// and must match the axis IStBuild starts from. No hit ends the walk early, so the order of the
// children does not change the result.
void Walk (Query * q) {
    SightData & s = *q->s;
    const bool thick = q->radius > 0;
    std::vector<Part> & stack = s.walk;
    stack.assign(1, { 0, q->start, q->end, 0 });
    // The import checks that the nodes form a tree; the bound holds the
    // walk to one visit a node all the same.
    for (uint32_t visits = 0; !stack.empty() && visits < s.nodeCount; ++visits) {
        const Part part = stack.back();
        stack.pop_back();
        TestNode(q, part.node);
        StNodeRecord node;
        std::memcpy(&node, s.nodes.data() + part.node, sizeof(node));
        const float ta = Axis(part.a, part.axis) - node.split, tb = Axis(part.b, part.axis) - node.split;
        const unsigned axis = part.axis ^ 1;
        const float r = thick ? q->radius : 0;
        // Child 1 holds the high side of the split, child 0 the low side. With the split at 10 and
        // a radius of 1, a part wholly above 11 goes to child 1, one at or below 9 to child 0.
        if ((thick && r < ta && r < tb) || (!thick && ta > 0 && tb > 0)) {
            if (node.children[1])
                stack.push_back({ node.children[1], part.a, part.b, axis });
        } else if ((thick && -r >= ta && -r >= tb) || (!thick && ta <= 0 && tb <= 0)) {
            if (node.children[0])
                stack.push_back({ node.children[0], part.a, part.b, axis });
        } else if (thick) {
            // Within the radius of the split: the whole part on both sides.
            for (uint32_t child : node.children)
                if (child)
                    stack.push_back({ child, part.a, part.b, axis });
        } else {
            // The ends lie on different sides here, so for finite values the divisor is not 0.
            // With ta = -2 and tb = 6 the cut falls at -2 / -8 = 0.25 of the part.
            const MathVec3 m = MathAdd3(part.a, MathScale3(MathSub3(part.b, part.a), ta / (ta - tb)));
            const bool aLow = ta < tb;
            if (node.children[1])
                stack.push_back({ node.children[1], aLow ? m : part.a, aLow ? part.b : m, axis });
            if (node.children[0])
                stack.push_back({ node.children[0], aLow ? part.a : m, aLow ? m : part.b, axis });
        }
    }
}

} // namespace

SightData * SightCreate (const uint32_t keys[4], const MapRect & rect) {
    SightData * s = new SightData();
    std::memcpy(s->keys, keys, sizeof(s->keys));
    s->rect = rect;
    // The hash reaches the link inside a KeyNode through this offset, so it is set before any node
    // is added.
    s->keyHash.HashSetLinkOffset((uint32_t)offsetof(KeyNode, m_link));
    s->keyHash.HashSetSlotCount(HASH_SLOTS);
    return s;
}

SightData * SightDataImport (const uint32_t keys[4], const MapRect & rect, unsigned bytes, const void * data) {
    ASSERT(data || !bytes);
    SightData * s = SightCreate(keys, rect);
    const uint8_t * at = static_cast<const uint8_t *>(data);
    const uint8_t * end = at + bytes;
    uint32_t header[2] = {};
    bool ok = bytes >= HEADER_BYTES;
    if (ok) {
        std::memcpy(header, at, sizeof(header));
        at += HEADER_BYTES;
        ok = header[0] == SIGHT_SIGNATURE && header[1] == SIGHT_VERSION;
    }
    std::vector<uint8_t> placements;
    // The short circuit matters: each read starts where the one before left the cursor, and none
    // runs after a failure.
    ok = ok && ReadBody(&at, end, TAG_NODES, &s->nodes) && ReadBody(&at, end, TAG_PLACEMENTS, &placements) && placements.size() % sizeof(StPlacement) == 0 && ReadBody(&at, end, TAG_MODELS, &s->models);
    unsigned endBytes = 0;
    ok = ok && MsChunkRead(STAGE_BLOATED, &at, end, TAG_END, &endBytes);
    if (ok) {
        s->placements.resize(placements.size() / sizeof(StPlacement));
        if (!placements.empty())
            std::memcpy(s->placements.data(), placements.data(), placements.size());
        // NodesValid compares indices with the placement count, so the placements must be filled
        // in first.
        ok = ModelsValid(*s) && NodesValid(*s, &s->nodeCount);
    }
    if (!ok) {
        LogMsg(2, "Sight: corrupt chunk");
        SightDestroy(s);
        return nullptr;
    }
    // The key nodes stay where they are: the hash links point into them.
    unsigned keyed = 0;
    for (const StPlacement & p : s->placements)
        keyed += p.key != SIGHT_NO_KEY;
    s->keyNodes.resize(keyed);
    keyed = 0;
    for (uint32_t i = 0; i < s->placements.size(); ++i) {
        if (s->placements[i].key == SIGHT_NO_KEY)
            continue;
        KeyNode & node = s->keyNodes[keyed++];
        node.key = s->placements[i].key;
        node.index = i;
        s->keyHash.HashAdd(&node, HashKeyDword(node.key));
    }
    // The counter is also 0 now and is raised before each walk, so no placement looks tested in
    // the first query.
    s->stamps.assign(s->placements.size(), 0);
    s->states.assign(s->placements.size(), 0);
    return s;
}

void SightDestroy (SightData * sight) {
    if (!sight)
        return;
    // Runs before the delete, while the key nodes that the hash links through still exist.
    sight->keyHash.HashDestroy();
    delete sight;
}

unsigned SightGetPlacementCount (const SightData * sight) {
    return (unsigned)sight->placements.size();
}

// The hash only tells whether the key is present; the scan over keyNodes then reaches duplicates.
// An unknown key changes nothing.
void SightSetState (SightData * sight, uint32_t key, uint32_t state) {
    ASSERT(sight);
    // Every placement with the key.
    for (KeyNode * node = sight->keyHash.HashFind(key); node; node = nullptr) {
        for (KeyNode & n : sight->keyNodes)
            if (n.key == key)
                sight->states[n.index] = state;
    }
}

// Flags of 0 select SIGHT_SOLID_KIND_B, and a radius that is not finite counts as 0. Without nodes
// the result is false and fraction is not written.
bool SightIntersectLine (SightData * sight, const MathVec3 & start, const MathVec3 & end, uint32_t flags, float * fraction, float radius) {
    ASSERT(sight);
    if (sight->nodes.empty())
        return false;
    Query q = { sight, start, end, flags ? flags : SIGHT_SOLID_KIND_B, std::isfinite(radius) ? radius : 0, 1 };
    *fraction = 1;
    // When the counter wraps to 0, old stamps could equal new counter values and hide placements,
    // so they are cleared and counting restarts at 1.
    if (++sight->counter == 0) {
        std::fill(sight->stamps.begin(), sight->stamps.end(), 0);
        sight->counter = 1;
    }
    Walk(&q);
    *fraction = q.fraction;
    // A solid touched exactly at the line's end gives a fraction of 1 and is no hit.
    return q.fraction < 1;
}
