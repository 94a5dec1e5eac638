// The loose octree, geometry objects and the occlusion query.
#include "Ovra/src/ovra_geometry.h"
#include <cmath>
#include <cstring>

namespace ovra {

namespace {

// The tree's origin sits at this code, and a distance of 1 / scale on either side spans the whole
// range. With scale 1/1000, a centre at 500 gets 0x60000000.
constexpr double OCTREE_UNIT = 1073741824.0; // 2^30
// Codes keep to 31 bits, so doubling the highest possible size bit still fits in 32.
constexpr uint32_t OCTREE_CODE_MAX = 0x7FFFFFFF;
constexpr int OCTREE_DEPTH_MAX = 256; // a line test's recursion bound

// Returns the bit's value, not its index: 0x50 gives 0x40. Zero has no bit and gives 0.
uint32_t HighestBit (uint32_t x) {
    if (x == 0)
        return 0;
    uint32_t bit = 1;
    while (x >>= 1)
        bit <<= 1;
    return bit;
}

bool IsItem (const OctreeNode * node) {
    return node->m_flags & OVRA_OCTREE_ITEM;
}

uint32_t Axis (const OctreeNode * node) {
    return node->m_flags & OVRA_OCTREE_AXIS_MASK;
}

// Rounds to the nearest code and clamps, so items outside the world land on its edge codes instead
// of wrapping to the other side.
uint32_t Quantise (double value) {
    double code = std::floor(value + 0.5);
    if (!(code >= 0)) // also NaN
        return 0;
    return code > OCTREE_CODE_MAX ? OCTREE_CODE_MAX : (uint32_t)code;
}

// Turns a box into a centre code per axis and one size, the highest bit of its largest extent.
// With scale 1/1000 an extent of 10 becomes about 10737418 and so size 2^23. A point has size 0.
void ComputeCodes (const Octree * tree, const OctreeNode * item, uint32_t * outSize, uint32_t outCode[3]) {
    double extent = 0;
    for (int i = 0; i < 3; ++i) {
        double centre = 0.5 * ((double)item->m_bounds[2 * i] + item->m_bounds[2 * i + 1]);
        outCode[i] = Quantise((centre - tree->m_origin[i]) * tree->m_scale * OCTREE_UNIT + OCTREE_UNIT);
        double d = (double)item->m_bounds[2 * i + 1] - item->m_bounds[2 * i];
        if (d > extent)
            extent = d;
    }
    *outSize = HighestBit(Quantise(extent * tree->m_scale * OCTREE_UNIT));
}

void Unite (float bounds[6], const float other[6]) {
    for (int i = 0; i < 3; ++i) {
        if (other[2 * i] < bounds[2 * i])
            bounds[2 * i] = other[2 * i];
        if (other[2 * i + 1] > bounds[2 * i + 1])
            bounds[2 * i + 1] = other[2 * i + 1];
    }
}

void UniteChain (float bounds[6], const OctreeNode * first) {
    for (const OctreeNode * c = first; c; c = c->m_chain)
        Unite(bounds, c->m_bounds);
}

// The link that points at node: its parent's child or chain link, or the
// root.
OctreeNode ** LinkOf (Octree * tree, OctreeNode * node) {
    // In a chain, m_parent holds the predecessor, so the chain link is tried before the children.
    // The node must really be linked in, because the last case takes it for the lower child
    // without checking.
    OctreeNode * parent = node->m_parent;
    if (!parent)
        return &tree->m_root;
    if (parent->m_chain == node)
        return &parent->m_chain;
    return parent->m_upper == node ? &parent->m_upper : &parent->m_lower;
}

// Recomputes the boxes from node up to the root. Items are stepped over, since their box is their
// own and not a sum.
void Refit (OctreeNode * node) {
    for (; node; node = node->m_parent) {
        if (IsItem(node))
            continue;
        // An inverted box, which takes on the first box united with it.
        float bounds[6] = { 3e38f, -3e38f, 3e38f, -3e38f, 3e38f, -3e38f };
        for (OctreeNode * child : { node->m_upper, node->m_lower }) {
            if (!child)
                continue;
            Unite(bounds, child->m_bounds);
            // An item's box doesn't cover the items chained behind it, so they are added here. An
            // internal child's box already includes its chain.
            if (IsItem(child))
                UniteChain(bounds, child->m_chain);
        }
        UniteChain(bounds, node->m_chain);
        memcpy(node->m_bounds, bounds, sizeof(bounds));
        node->m_flags |= OVRA_OCTREE_BOUNDS_VALID;
    }
}

// Hangs item in node's chain, ordered by ascending size code. An item node
// at the head gives way to a smaller item; an internal node never does.
void Hang (Octree * tree, OctreeNode * node, OctreeNode * item) {
    OctreeNode ** link;
    OctreeNode * predecessor;
    OctreeNode * current;
    // An item node can be displaced, so the search starts at the link that points to it. For an
    // internal node it starts at its chain, which keeps the node in place.
    if (IsItem(node)) {
        link = LinkOf(tree, node);
        predecessor = node->m_parent;
        current = node;
    } else {
        link = &node->m_chain;
        predecessor = node;
        current = node->m_chain;
    }
    // Stops at the first entry of equal size, so a new item goes in front of its equals.
    while (current && current->m_size < item->m_size) {
        link = &current->m_chain;
        predecessor = current;
        current = current->m_chain;
    }
    // True only when an item node was not passed over. For an internal node current never equals
    // node.
    bool head = current == node;
    *link = item;
    item->m_parent = predecessor;
    item->m_chain = current;
    if (head) {
        // The item takes the tree node's place; the node hangs behind it.
        item->m_flags &= ~OVRA_OCTREE_CHAINED;
        current->m_flags |= OVRA_OCTREE_CHAINED;
    } else {
        item->m_flags |= OVRA_OCTREE_CHAINED;
    }
    if (current)
        current->m_parent = item;
}

// Free records are linked through m_chain. An empty list gives null, which the caller has to
// handle.
OctreeNode * TakeFree (Octree * tree) {
    OctreeNode * node = tree->m_free;
    if (node) {
        tree->m_free = node->m_chain;
        node->m_chain = nullptr;
        node->m_flags &= ~OVRA_OCTREE_FREE;
    }
    return node;
}

// Keeps the donated mark through the reset, so a record already given to the tree can't be donated
// again.
void GiveFree (Octree * tree, OctreeNode * node) {
    node->m_parent = node->m_upper = node->m_lower = nullptr;
    node->m_flags = (node->m_flags & OVRA_OCTREE_DONATED) | OVRA_OCTREE_FREE;
    node->m_chain = tree->m_free;
    tree->m_free = node;
}

// Declared ahead because inserting can reinsert a chain, which inserts again.
void InsertFrom (Octree * tree, OctreeNode * start, OctreeNode * item);

void ReinsertChain (Octree * tree, OctreeNode * first, OctreeNode * from) {
    while (first) {
        // Read before the insertion, which rewrites the item's chain link.
        OctreeNode * next = first->m_chain;
        first->m_chain = nullptr;
        first->m_parent = nullptr;
        first->m_flags &= ~OVRA_OCTREE_CHAINED;
        // The root is looked up for each item, because the previous insertion may have replaced
        // it.
        InsertFrom(tree, from ? from : tree->m_root, first);
        first = next;
    }
}

// Walks down from start. At each node the item either splits off above it under a new internal
// node, hangs in its chain, or goes on to a child. The boxes above the change are refitted before
// it returns.
void InsertFrom (Octree * tree, OctreeNode * start, OctreeNode * item) {
    if (!tree->m_root || !start) {
        if (!tree->m_root) {
            tree->m_root = item;
            item->m_parent = nullptr;
            return;
        }
        start = tree->m_root;
    }
    for (OctreeNode * r = start;;) {
        uint32_t best = 0;
        int bestAxis = -1;
        bool internal = !IsItem(r);
        for (int i = 0; i < 3; ++i) {
            uint32_t x = r->m_code[i] ^ item->m_code[i];
            // An internal node stands for a whole cell, so bits below its split size say nothing
            // about belonging to it.
            if (internal)
                x &= ~(r->m_size - 1);
            uint32_t b = HighestBit(x);
            // A plane no larger than the item can't separate it. As only a strictly larger bit
            // replaces the best one, the lower axis wins a tie.
            if (b <= best || b <= item->m_size)
                continue;
            // Nodes are ordered by falling split size and, at equal size, by rising axis. A split
            // goes above r only if it comes earlier in that order.
            if (b > r->m_size || (internal && b == r->m_size && (uint32_t)i < Axis(r))) {
                best = b;
                bestAxis = i;
            }
        }
        if (bestAxis >= 0) {
            // Each split uses up one record. Callers donate a record per item, and a tree with two
            // children per internal node never needs more than one fewer than it has items.
            OctreeNode * n = TakeFree(tree);
            if (!n) {
                Hang(tree, r, item); // no record left: keep the item reachable
                Refit(IsItem(r) ? r->m_parent : r);
                return;
            }
            OctreeNode ** link = LinkOf(tree, r);
            // Writes only the axis beside the donated mark. Without the item flag the record now
            // counts as an internal node.
            n->m_flags = (n->m_flags & OVRA_OCTREE_DONATED) | (uint32_t)bestAxis;
            n->m_size = best;
            n->m_parent = r->m_parent;
            *link = n;
            // Both codes differ in this bit, so the item and r fall on opposite sides.
            bool itemUpper = item->m_code[bestAxis] & best;
            n->m_upper = itemUpper ? item : r;
            n->m_lower = itemUpper ? r : item;
            item->m_parent = n;
            // r's chain (of an item or of an internal node) is emptied and
            // inserted again from n.
            OctreeNode * chain = r->m_chain;
            r->m_chain = nullptr;
            r->m_parent = n;
            // The code is the centre of the item's cell: bits below s are cleared and s is set.
            // With best 0x20000000, code 0x4ABC0000 becomes 0x60000000. Axes before the split axis
            // have already been divided at this size, so their cell is half as wide. The descent
            // later compares item codes with this centre.
            for (int i = 0; i < 3; ++i) {
                uint32_t s = best;
                if ((i == 0 && bestAxis != 0) || (i == 1 && bestAxis == 2))
                    s = best / 2;
                n->m_code[i] = s ? (item->m_code[i] & ~(s - 1)) | s : item->m_code[i];
            }
            // An internal r is refitted without its chain as well.
            Refit(IsItem(r) ? n : r);
            ReinsertChain(tree, chain, n);
            return;
        }
        // The item is at least as large as the split, so it may reach across it and stays in this
        // node's chain.
        if (r->m_size <= item->m_size && !IsItem(r)) {
            Hang(tree, r, item);
            Refit(r);
            return;
        }
        if (IsItem(r)) {
            // Fetched before Hang, which can put the item between r and its parent.
            OctreeNode * parent = r->m_parent;
            Hang(tree, r, item);
            Refit(parent);
            return;
        }
        OctreeNode * next = item->m_code[Axis(r)] < r->m_code[Axis(r)] ? r->m_lower : r->m_upper;
        if (!next) {
            Hang(tree, r, item);
            Refit(r);
            return;
        }
        r = next;
    }
}

// Shortens the segment in place to the part inside the box and returns false if nothing is left.
// For x from 0 to 10, a segment from -5 to 15 is first cut to 0 to 15 and then to 0 to 10.
bool ClipSegment (const float bounds[6], float a[3], float b[3]) {
    for (int plane = 0; plane < 6; ++plane) {
        int axis = plane / 2;
        bool isMax = plane & 1;
        float limit = bounds[plane];
        bool aOut = isMax ? a[axis] > limit : a[axis] < limit;
        bool bOut = isMax ? b[axis] > limit : b[axis] < limit;
        if (aOut && bOut)
            return false;
        if (aOut || bOut) {
            float * out = aOut ? a : b;
            const float * in = aOut ? b : a;
            // Only one end is beyond the limit here, so the two coordinates differ and the divisor
            // is not zero.
            float t = (limit - in[axis]) / (out[axis] - in[axis]);
            for (int i = 0; i < 3; ++i)
                out[i] = in[i] + (out[i] - in[i]) * t;
            // Set exactly, so rounding can't leave the new end just outside the plane.
            out[axis] = limit;
        }
    }
    return true;
}

// Returns false only when a callback asked to stop, and that ends the walk at every level. A
// missed box returns true, meaning go on.
bool LineTest (OctreeNode * node, OctreeCallback callback, void * user, const float from[3], const float to[3], int depth) {
    if (!node || depth > OCTREE_DEPTH_MAX)
        return true;
    // Chained items go to the callback without a box test, since an item node's box doesn't cover
    // them. The callback must therefore do its own exact test.
    for (OctreeNode * c = node->m_chain; c; c = c->m_chain)
        if (!callback(c, user))
            return false;
    float a[3] = { from[0], from[1], from[2] };
    float b[3] = { to[0], to[1], to[2] };
    if (!ClipSegment(node->m_bounds, a, b))
        return true;
    if (IsItem(node))
        return callback(node, user);
    // The children get the clipped segment. They are visited upper first, not in order along the
    // line.
    if (!LineTest(node->m_upper, callback, user, a, b, depth + 1))
        return false;
    return LineTest(node->m_lower, callback, user, a, b, depth + 1);
}

} // namespace

void OctreeInit (Octree * tree, const float origin[3], float scale) {
    memset(tree, 0, sizeof(*tree));
    memcpy(tree->m_origin, origin, sizeof(tree->m_origin));
    tree->m_scale = scale;
}

// Gives the tree a record for a later split. The record stays in the caller's memory and must
// outlive its use there. A second donation is ignored, as it would link the record into the free
// list twice.
void OctreeDonateNode (Octree * tree, OctreeNode * record) {
    if (record->m_flags & OVRA_OCTREE_DONATED)
        return;
    record->m_flags = OVRA_OCTREE_DONATED;
    GiveFree(tree, record);
}

// The item's bounds must be set before the call, because the codes are computed from them once
// here.
void OctreeInsert (Octree * tree, OctreeNode * item) {
    if (item->m_flags & OVRA_OCTREE_INSERTED)
        return;
    item->m_flags |= OVRA_OCTREE_ITEM | OVRA_OCTREE_INSERTED | OVRA_OCTREE_BOUNDS_VALID;
    item->m_parent = item->m_upper = item->m_lower = item->m_chain = nullptr;
    ComputeCodes(tree, item, &item->m_size, item->m_code);
    InsertFrom(tree, tree->m_root, item);
}

// The next item in the chain, if there is one, takes the removed item's place. Without one, an
// internal parent loses its purpose and goes back to the free list.
void OctreeRemove (Octree * tree, OctreeNode * item) {
    if (!(item->m_flags & OVRA_OCTREE_INSERTED))
        return;
    OctreeNode * parent = item->m_parent;
    OctreeNode ** link = LinkOf(tree, item);
    OctreeNode * chain = item->m_chain;
    // Tells a place as upper or lower child from a place in a chain.
    bool wasChild = parent && parent->m_chain != item;
    *link = chain;
    if (chain) {
        chain->m_parent = parent;
        // The successor is now a tree node itself and no longer a chained one.
        if (!parent || wasChild)
            chain->m_flags &= ~OVRA_OCTREE_CHAINED;
    }
    if (wasChild && !chain) {
        // The internal parent is left with one child: splice it out.
        OctreeNode * remaining = parent->m_upper ? parent->m_upper : parent->m_lower;
        OctreeNode * grand = parent->m_parent;
        OctreeNode ** parentLink = LinkOf(tree, parent);
        *parentLink = remaining;
        if (remaining)
            remaining->m_parent = grand;
        // Taken before GiveFree, which uses the same field for the free list.
        OctreeNode * hung = parent->m_chain;
        parent->m_chain = nullptr;
        GiveFree(tree, parent);
        Refit(grand);
        // The parent's own chain has lost its node, so its items look for a new place from the
        // grandparent down, or from the root if there is none.
        ReinsertChain(tree, hung, grand);
    } else if (parent) {
        Refit(parent);
    }
    item->m_parent = item->m_chain = nullptr;
    item->m_flags &= ~(0x1Fu | OVRA_OCTREE_INSERTED);
    item->m_flags |= OVRA_OCTREE_ITEM | OVRA_OCTREE_BOUNDS_VALID;
}

void OctreeUpdate (Octree * tree, OctreeNode * item) {
    if (!(item->m_flags & OVRA_OCTREE_INSERTED)) {
        OctreeInsert(tree, item);
        return;
    }
    uint32_t size = 0, code[3];
    ComputeCodes(tree, item, &size, code);
    bool same = size == item->m_size;
    // Splits use only bits above the item's size, so a move within the lower bits can't change its
    // place. For size 0x100 the mask is 0xFFFFFE00, and going from 0x1010 to 0x10F0 keeps the item
    // where it is.
    uint32_t mask = ~(size ? (size << 1) - 1 : 0u);
    for (int i = 0; i < 3 && same; ++i)
        same = (code[i] & mask) == (item->m_code[i] & mask);
    if (same) {
        memcpy(item->m_code, code, sizeof(code));
        // The place is the same but the item's box has changed, so the boxes above it still need
        // refitting.
        Refit(item->m_parent);
        return;
    }
    OctreeRemove(tree, item);
    OctreeInsert(tree, item);
}

// An empty tree gives an all-zero box. The chain is added because a root that is an item covers
// only itself.
void OctreeGetBounds (const Octree * tree, float out[6]) {
    if (!tree->m_root) {
        memset(out, 0, 6 * sizeof(float));
        return;
    }
    memcpy(out, tree->m_root->m_bounds, 6 * sizeof(float));
    UniteChain(out, tree->m_root->m_chain);
}

bool OctreeLineTest (Octree * tree, OctreeCallback callback, void * user, const float from[3], const float to[3]) {
    return LineTest(tree->m_root, callback, user, from, to, 0);
}

void GeometryManagerInit (GeometryManager * manager, float maxWorldSize) {
    memset(manager, 0, sizeof(*manager));
    // Maps coordinates from -maxWorldSize to maxWorldSize onto the code range. Zero or less falls
    // back to a scale of 1.
    manager->m_scale = maxWorldSize > 0 ? 1.0f / maxWorldSize : 1.0f;
    const float origin[3] = {};
    OctreeInit(&manager->m_world, origin, manager->m_scale);
}

GeometryObject * GeometryCreate (GeometryManager * manager) {
    auto * object = (GeometryObject *)OVRA_ALLOC(sizeof(GeometryObject));
    if (!object)
        return nullptr;
    // Fields not written here, such as the off-diagonal matrix entries and the list heads, rely on
    // OVRA_ALLOC returning zeroed memory.
    object->m_manager = manager;
    object->m_active = 1;
    for (int i = 0; i < 3; ++i)
        object->m_localToWorld[i][i] = object->m_worldToLocal[i][i] = 1.0f;
    const float origin[3] = {};
    OctreeInit(&object->m_polygons, origin, manager->m_scale);
    // Brings one record for the one world item the object will become. The item itself enters the
    // world tree later, through GeometryUpdateBounds.
    OctreeDonateNode(&manager->m_world, &object->m_donated);
    return object;
}

void GeometryRelease (GeometryObject * object) {
    if (!object)
        return;
    GeometryManager * manager = object->m_manager;
    // Done first, since it can return an internal node to the free list that is used below.
    OctreeRemove(&manager->m_world, &object->m_item);
    // A released object left in this list would be flushed by the next occlusion query.
    for (GeometryObject ** p = &manager->m_pending; *p; p = &(*p)->m_nextPending) {
        if (*p == object) {
            *p = object->m_nextPending;
            break;
        }
    }
    // The donated record may be in use as an internal node: take a free one
    // back instead, so the world tree keeps as many records as items.
    OctreeNode * back = manager->m_world.m_free;
    if (back == &object->m_donated || !back) {
        if (back)
            manager->m_world.m_free = back->m_chain;
    } else {
        // Swap the object's record out of the tree for the free one.
        manager->m_world.m_free = back->m_chain;
        OctreeNode * donated = &object->m_donated;
        // The record is serving as an internal node. Its contents move to the free record, then
        // the link above and the parent fields of both children and the chain are pointed there.
        if (!(donated->m_flags & OVRA_OCTREE_FREE)) {
            *back = *donated;
            OctreeNode ** link = LinkOf(&manager->m_world, donated);
            *link = back;
            for (OctreeNode * child : { back->m_upper, back->m_lower, back->m_chain })
                if (child)
                    child->m_parent = back;
        } else {
            // The donated record sits further down the free list.
            for (OctreeNode ** p = &manager->m_world.m_free; *p; p = &(*p)->m_chain)
                if (*p == donated) {
                    *p = donated->m_chain;
                    break;
                }
            // back was popped before the search, so it goes on the list again and only the
            // object's own record leaves.
            back->m_chain = manager->m_world.m_free;
            manager->m_world.m_free = back;
        }
    }
    // This list holds flushed and pending polygons alike. The polygon tree needs no dismantling,
    // because its items and records lie inside the polygons being freed.
    while (object->m_owned) {
        GeometryPolygon * polygon = object->m_owned;
        object->m_owned = polygon->m_nextPending;
        OVRA_FREE(polygon);
    }
    OVRA_FREE(object);
}

OvraResult GeometryAddPolygon (GeometryObject * object, float directOcclusion, float reverbOcclusion, bool doubleSided, const float (*vertices)[3], uint32_t count) {
    // The count shares m_word with the flags, so it must fit the vertex mask.
    if (!object || !vertices || count < 3 || count > OVRA_POLYGON_VERTEX_MASK)
        return ResultInvalidParameter;
    // The structure already has room for one vertex, so four vertices add 3 * 12 = 36 bytes.
    uint32_t bytes = (uint32_t)(sizeof(GeometryPolygon) + (count - 1) * sizeof(float[3]));
    auto * polygon = (GeometryPolygon *)OVRA_ALLOC(bytes);
    if (!polygon)
        return ResultOutOfMemory;
    polygon->m_directOcclusion = directOcclusion;
    polygon->m_reverbOcclusion = reverbOcclusion;
    polygon->m_word = count | (doubleSided ? OVRA_POLYGON_DOUBLE_SIDED : 0);
    memcpy(polygon->m_vertices, vertices, count * sizeof(float[3]));
    // Pending polygons link through the item's chain field until flushed;
    // m_nextPending links every polygon of the object for release.
    polygon->m_item.m_chain = (OctreeNode *)object->m_pending;
    object->m_pending = polygon;
    polygon->m_nextPending = object->m_owned;
    object->m_owned = polygon;
    // The flag keeps the object from entering the manager's list twice. The polygon takes part in
    // line tests only after the flush.
    if (!object->m_isPending) {
        object->m_isPending = 1;
        object->m_nextPending = object->m_manager->m_pending;
        object->m_manager->m_pending = object;
    }
    return ResultOk;
}

OvraResult GeometrySetTransform (GeometryObject * object, const float position[3], const float m[3][3]) {
    double det = (double)m[0][0] * ((double)m[1][1] * m[2][2] - (double)m[1][2] * m[2][1]) - (double)m[0][1] * ((double)m[1][0] * m[2][2] - (double)m[1][2] * m[2][0]) + (double)m[0][2] * ((double)m[1][0] * m[2][1] - (double)m[1][1] * m[2][0]);
    // Written as a negated comparison so that NaN is refused as well. On refusal the old transform
    // stays whole, as nothing has been stored yet.
    if (!(std::fabs(det) > 1e-12))
        return ResultInvalidParameter;
    float inverse[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Cyclic indices give each cofactor its sign without a separate alternation. For r 0
            // and c 1 the term is m[2][1] * m[0][2] - m[2][2] * m[0][1].
            int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            inverse[r][c] = (float)(((double)m[r1][c1] * m[r2][c2] - (double)m[r1][c2] * m[r2][c1]) / det);
        }
    memcpy(object->m_position, position, sizeof(object->m_position));
    memcpy(object->m_localToWorld, m, sizeof(object->m_localToWorld));
    memcpy(object->m_worldToLocal, inverse, sizeof(inverse));
    GeometryUpdateBounds(object);
    return ResultOk;
}

// The bounds update puts the object into the world tree or takes it out according to the flag.
void GeometrySetActive (GeometryObject * object, bool active) {
    object->m_active = active;
    GeometryUpdateBounds(object);
}

// Computes normal, plane and box for each pending polygon, inserts it into the object's tree, and
// then refreshes the object's local and world boxes.
void GeometryFlush (GeometryObject * object) {
    GeometryPolygon * polygon = object->m_pending;
    object->m_pending = nullptr;
    while (polygon) {
        // The chain field serves as the pending link until now and is cleared before the octree
        // uses it.
        auto * next = (GeometryPolygon *)polygon->m_item.m_chain;
        polygon->m_item.m_chain = nullptr;
        uint32_t count = polygon->m_word & OVRA_POLYGON_VERTEX_MASK;
        const float(*v)[3] = polygon->m_vertices;
        double n[3] = {};
        // Adds the cross products of a triangle fan around the first vertex. The sum points along
        // the normal, so one collinear triple doesn't spoil it.
        for (uint32_t i = 1; i + 1 < count; ++i) {
            double a[3], b[3];
            for (int k = 0; k < 3; ++k) {
                a[k] = (double)v[i][k] - v[0][k];
                b[k] = (double)v[i + 1][k] - v[0][k];
            }
            n[0] += a[1] * b[2] - a[2] * b[1];
            n[1] += a[2] * b[0] - a[0] * b[2];
            n[2] += a[0] * b[1] - a[1] * b[0];
        }
        double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // No area means no normal. Such a polygon stays out of the tree but is still freed with
        // the object.
        if (length == 0) {
            polygon->m_word |= OVRA_POLYGON_DEGENERATE;
        } else {
            polygon->m_word &= ~OVRA_POLYGON_DEGENERATE;
            for (int k = 0; k < 3; ++k)
                polygon->m_normal[k] = (float)(n[k] / length);
        }
        polygon->m_planeDistance = polygon->m_normal[0] * v[0][0] + polygon->m_normal[1] * v[0][1] + polygon->m_normal[2] * v[0][2];
        // Donated before the insertion, which may need a record for a split.
        OctreeDonateNode(&object->m_polygons, &polygon->m_donated);
        float * bounds = polygon->m_item.m_bounds;
        for (int k = 0; k < 3; ++k)
            bounds[2 * k] = bounds[2 * k + 1] = v[0][k];
        for (uint32_t i = 1; i < count; ++i)
            for (int k = 0; k < 3; ++k) {
                if (v[i][k] < bounds[2 * k])
                    bounds[2 * k] = v[i][k];
                if (v[i][k] > bounds[2 * k + 1])
                    bounds[2 * k + 1] = v[i][k];
            }
        float extent = 0;
        for (int k = 0; k < 3; ++k)
            if (bounds[2 * k + 1] - bounds[2 * k] > extent)
                extent = bounds[2 * k + 1] - bounds[2 * k];
        // A polygon lying in an axis plane has a box with no thickness. One percent of the largest
        // extent on each side, 0.1 for a 10 by 10 square, keeps rounding from clipping the line
        // away.
        for (int k = 0; k < 3; ++k) {
            bounds[2 * k] -= extent * 0.01f;
            bounds[2 * k + 1] += extent * 0.01f;
        }
        if (!(polygon->m_word & OVRA_POLYGON_DEGENERATE))
            OctreeInsert(&object->m_polygons, &polygon->m_item);
        polygon = next;
    }
    OctreeGetBounds(&object->m_polygons, object->m_localBounds);
    GeometryUpdateBounds(object);
}

// Transforms centre and half extents; the absolute matrix entries give the upright box around the
// turned one. Half extents 1 and 1 turned by 45 degrees become about 1.41.
void GeometryUpdateBounds (GeometryObject * object) {
    const float * b = object->m_localBounds;
    float c[3], h[3];
    for (int k = 0; k < 3; ++k) {
        c[k] = 0.5f * (b[2 * k] + b[2 * k + 1]);
        h[k] = 0.5f * (b[2 * k + 1] - b[2 * k]);
    }
    float * world = object->m_item.m_bounds;
    for (int r = 0; r < 3; ++r) {
        const float * m = object->m_localToWorld[r];
        float centre = m[0] * c[0] + m[1] * c[1] + m[2] * c[2] + object->m_position[r];
        float half = std::fabs(m[0]) * h[0] + std::fabs(m[1]) * h[1] + std::fabs(m[2]) * h[2];
        world[2 * r] = centre - half;
        world[2 * r + 1] = centre + half;
    }
    // Both calls suit an object in either state: the update inserts one that is not in the tree,
    // and the removal ignores it.
    if (object->m_active)
        OctreeUpdate(&object->m_manager->m_world, &object->m_item);
    else
        OctreeRemove(&object->m_manager->m_world, &object->m_item);
}

namespace {

// Tests the segment against one polygon and, on a hit, reduces what passes through. The cast from
// the item needs m_item at the very start of the polygon.
bool PolygonCallback (OctreeNode * item, void * user) {
    auto * query = (GeometryQuery *)user;
    auto * polygon = (GeometryPolygon *)item;
    const float * n = polygon->m_normal;
    const float * from = query->m_from;
    const float * to = query->m_to;
    float d1 = n[0] * from[0] + n[1] * from[1] + n[2] * from[2] - polygon->m_planeDistance;
    float d2 = n[0] * to[0] + n[1] * to[1] + n[2] * to[2] - polygon->m_planeDistance;
    if (d1 >= 0 && d2 >= 0)
        return true;
    // Going from the front to the back counts only for a double-sided polygon. Going from the back
    // to the front always counts.
    if (d1 > 0) {
        if (!(polygon->m_word & OVRA_POLYGON_DOUBLE_SIDED))
            return true;
    } else if (d2 <= 0) {
        return true;
    }
    // The distances have opposite signs or only d1 is zero, so the divisor is not zero. With d1 =
    // -2 and d2 = 6 the crossing lies at 0.25.
    float t = d1 / (d1 - d2);
    float c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = from[k] + (to[k] - from[k]) * t;
    uint32_t count = polygon->m_word & OVRA_POLYGON_VERTEX_MASK;
    for (uint32_t i = 0; i < count; ++i) {
        const float * a = polygon->m_vertices[i];
        const float * b = polygon->m_vertices[(i + 1) % count];
        float e[3] = { b[0] - a[0], b[1] - a[1], b[2] - a[2] };
        // Edge times normal points out of a convex polygon whose normal follows its winding. A
        // crossing on the outer side of one edge is a miss; one exactly on an edge is a hit.
        float out[3] = { e[1] * n[2] - e[2] * n[1], e[2] * n[0] - e[0] * n[2], e[0] * n[1] - e[1] * n[0] };
        if ((c[0] - a[0]) * out[0] + (c[1] - a[1]) * out[1] + (c[2] - a[2]) * out[2] > 0)
            return true;
    }
    // Factors multiply, so two polygons of 0.5 let 0.25 through.
    query->m_direct *= 1.0f - polygon->m_directOcclusion;
    query->m_reverb *= 1.0f - polygon->m_reverbOcclusion;
    // Ends the whole walk once less than 5 percent of both is left, so polygons after that no
    // longer change the result.
    return !(query->m_direct < 0.05f && query->m_reverb < 0.05f);
}

bool ObjectCallback (OctreeNode * item, void * user) {
    return GeometryLineTest((GeometryObject *)item, (GeometryQuery *)user);
}

void ToLocal (const GeometryObject * object, const float in[3], float out[3]) {
    float d[3] = { in[0] - object->m_position[0], in[1] - object->m_position[1], in[2] - object->m_position[2] };
    for (int r = 0; r < 3; ++r)
        out[r] = object->m_worldToLocal[r][0] * d[0] + object->m_worldToLocal[r][1] * d[1] + object->m_worldToLocal[r][2] * d[2];
}

} // namespace

// PolygonCallback reads the end points from the query, so they are replaced by local ones for this
// object and restored afterwards for the next.
bool GeometryLineTest (GeometryObject * object, GeometryQuery * query) {
    float from[3], to[3];
    memcpy(from, query->m_from, sizeof(from));
    memcpy(to, query->m_to, sizeof(to));
    ToLocal(object, from, query->m_from);
    ToLocal(object, to, query->m_to);
    bool whole = OctreeLineTest(&object->m_polygons, PolygonCallback, query, query->m_from, query->m_to);
    memcpy(query->m_from, from, sizeof(from));
    memcpy(query->m_to, to, sizeof(to));
    return whole;
}

void GeometryOcclusion (GeometryManager * manager, const float from[3], const float to[3], float * outDirect, float * outReverb) {
    // Pending objects are flushed first, because their polygons and world boxes are not in the
    // trees yet. Each is unlinked and unmarked beforehand, so polygons added later queue it again.
    while (GeometryObject * object = manager->m_pending) {
        manager->m_pending = object->m_nextPending;
        object->m_isPending = 0;
        object->m_nextPending = nullptr;
        GeometryFlush(object);
    }
    // Starts with everything passing and answers the part held back: no hit gives 0, and two
    // polygons of 0.5 give 0.75.
    GeometryQuery query = { { from[0], from[1], from[2] }, { to[0], to[1], to[2] }, 1.0f, 1.0f };
    if (manager->m_world.m_root)
        OctreeLineTest(&manager->m_world, ObjectCallback, &query, from, to);
    *outDirect = 1.0f - query.m_direct;
    *outReverb = 1.0f - query.m_reverb;
}

} // namespace ovra
