// The trapezoidal decomposition of one path map: segments are inserted one
// by one into trapezoids with horizontal top and bottom edges, each
// bounded left and right by a segment, with a point-location structure of
// X, Y and sink nodes over them. Points are ordered by y, then by x, so no
// two vertices share a height.
#include "engine/map/path/pathtrap.h"

#include "base/rtl/log.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

void Replace (PathTrap * links[2], const PathTrap * from, PathTrap * to) {
    for (int i = 0; i < 2; ++i) {
        if (links[i] == from)
            links[i] = to;
    }
    if (!links[0]) {
        links[0] = links[1];
        links[1] = nullptr;
    }
}

PathTrap * Other (PathTrap * const links[2], const PathTrap * not_) {
    for (int i = 0; i < 2; ++i) {
        if (links[i] && links[i] != not_)
            return links[i];
    }
    return nullptr;
}

void SetLinks (PathTrap * links[2], PathTrap * a, PathTrap * b) {
    links[0] = a ? a : b;
    links[1] = a ? b : nullptr;
}

} // namespace

bool PathTrapAbove (const PathTrapPoint & a, const PathTrapPoint & b) {
    return a.y > b.y || (a.y == b.y && a.x > b.x);
}

bool PathTrapSame (const PathTrapPoint & a, const PathTrapPoint & b) {
    return a.x == b.x && a.y == b.y;
}

double PathTrapSide (const PathTrapSeg & s, const PathTrapPoint & p) {
    return (p.y - s.u.y) * (s.l.x - s.u.x) - (p.x - s.u.x) * (s.l.y - s.u.y);
}

double PathTrapSegX (const PathTrapSeg * s, const PathTrapPoint & v, double unbounded) {
    if (!s)
        return unbounded;
    // A segment within the tolerance of horizontal gives the vertex's own x.
    if (std::fabs(s->u.y - s->l.y) <= PATH_TRAP_TOLERANCE)
        return v.x;
    if (v.y >= s->u.y)
        return s->u.x;
    if (v.y <= s->l.y)
        return s->l.x;
    return s->u.x + (s->l.x - s->u.x) * (v.y - s->u.y) / (s->l.y - s->u.y);
}

PathTrapBuild::PathTrapBuild() {
    PathTrap * all = NewTrap(nullptr, nullptr, { INF, INF }, { -INF, -INF });
    root = all->sink;
}

PathTrap * PathTrapBuild::NewTrap(PathTrapSeg * left, PathTrapSeg * right, const PathTrapPoint & top, const PathTrapPoint & bottom) {
    traps.emplace_back();
    PathTrap * t = &traps.back();
    t->left = left;
    t->right = right;
    t->top = top;
    t->bottom = bottom;
    nodes.emplace_back();
    PathTrapNode * n = &nodes.back();
    n->kind = SINK_NODE;
    n->trap = t;
    t->sink = n;
    return t;
}

PathTrap * PathTrapBuild::Locate(const PathTrapPoint & p, const PathTrapPoint * toward) const {
    const PathTrapNode * n = root;
    // Every step goes one level down a structure without cycles.
    for (size_t steps = 0; n && steps <= nodes.size(); ++steps) {
        if (n->kind == SINK_NODE)
            return n->trap;
        int way;
        if (n->kind == Y_NODE) {
            if (PathTrapAbove(p, n->v))
                way = 0;
            else if (PathTrapAbove(n->v, p))
                way = 1;
            else
                way = toward ? 1 : 0;
        } else {
            double b = PathTrapSide(*n->seg, p);
            if (b == 0 && toward)
                b = PathTrapSide(*n->seg, *toward);
            way = b > 0 ? 1 : 0;
        }
        n = n->child[way];
    }
    return nullptr;
}

void PathTrapBuild::SplitH(PathTrap * t, const PathTrapPoint & v, PathTrap ** upper, PathTrap ** lower) {
    PathTrap * up = NewTrap(t->left, t->right, t->top, v);
    PathTrap * lo = NewTrap(t->left, t->right, v, t->bottom);
    up->above[0] = t->above[0];
    up->above[1] = t->above[1];
    up->below[0] = lo;
    lo->above[0] = up;
    lo->below[0] = t->below[0];
    lo->below[1] = t->below[1];
    for (PathTrap * a : t->above) {
        if (a)
            Replace(a->below, t, up);
    }
    for (PathTrap * b : t->below) {
        if (b)
            Replace(b->above, t, lo);
    }
    PathTrapNode * n = t->sink;
    n->kind = Y_NODE;
    n->v = v;
    n->trap = nullptr;
    n->child[0] = up->sink;
    n->child[1] = lo->sink;
    t->alive = false;
    t->sink = nullptr;
    *upper = up;
    *lower = lo;
}

bool PathTrapBuild::Insert(PathTrapSeg * s) {
    const PathTrapPoint u = s->u;
    const PathTrapPoint l = s->l;
    // The trapezoid of a point a tenth along the segment, then up to the
    // one that holds the upper end: an end rounded onto the far side of a
    // segment it meets is still reached from the inside.
    const PathTrapPoint probe = { u.x + 0.1 * (l.x - u.x), u.y + 0.1 * (l.y - u.y) };
    PathTrap * t = Locate(probe, &l);
    for (size_t steps = 0; t && PathTrapAbove(u, t->top); ++steps) {
        PathTrap * next = PathTrapSide(*s, t->top) < 0 && t->above[1] ? t->above[1] : t->above[0];
        if (steps > traps.size())
            return false;
        t = next;
    }
    if (!t || !t->alive || !PathTrapAbove(u, t->bottom))
        return false;
    PathTrap * up;
    PathTrap * lo;
    if (!PathTrapSame(t->top, u)) {
        SplitH(t, u, &up, &lo);
        t = lo;
    }
    std::vector<PathTrap *> & chain = m_chain;
    chain.assign(1, t);
    while (PathTrapAbove(t->bottom, l)) {
        // Below a bottom vertex that lies west of the segment, the segment
        // passes into the neighbour on the right.
        PathTrap * next = PathTrapSide(*s, t->bottom) < 0 && t->below[1] ? t->below[1] : t->below[0];
        if (!next || chain.size() > traps.size())
            return false;
        t = next;
        chain.push_back(t);
    }
    if (!PathTrapAbove(t->top, l))
        return false;
    if (!PathTrapSame(t->bottom, l)) {
        SplitH(t, l, &up, &lo);
        chain.back() = up;
    }
    const size_t n = chain.size();
    std::vector<PathTrap *> & left = m_left;
    std::vector<PathTrap *> & right = m_right;
    left.assign(n, nullptr);
    right.assign(n, nullptr);
    for (size_t i = 0; i < n; ++i) {
        PathTrap * c = chain[i];
        // Where the boundary vertex lies east of the segment the left parts
        // run on unbroken, where west the right parts do.
        const bool east = i > 0 && PathTrapSide(*s, c->top) >= 0;
        const bool west = i > 0 && !east;
        if (east) {
            left[i] = left[i - 1];
            left[i]->bottom = c->bottom;
        } else {
            left[i] = NewTrap(c->left, s, c->top, c->bottom);
        }
        if (west) {
            right[i] = right[i - 1];
            right[i]->bottom = c->bottom;
        } else {
            right[i] = NewTrap(s, c->right, c->top, c->bottom);
        }
        if (i == 0)
            continue;
        PathTrap * prev = chain[i - 1];
        PathTrap * otherBelow = Other(prev->below, c);
        PathTrap * otherAbove = Other(c->above, prev);
        if (east) {
            SetLinks(right[i - 1]->below, right[i], otherBelow);
            SetLinks(right[i]->above, right[i - 1], otherAbove);
            if (otherBelow)
                Replace(otherBelow->above, prev, right[i - 1]);
            if (otherAbove)
                Replace(otherAbove->below, c, right[i]);
        } else {
            SetLinks(left[i - 1]->below, otherBelow, left[i]);
            SetLinks(left[i]->above, otherAbove, left[i - 1]);
            if (otherBelow)
                Replace(otherBelow->above, prev, left[i - 1]);
            if (otherAbove)
                Replace(otherAbove->below, c, left[i]);
        }
    }
    // The top and bottom of the chain: a part whose edge there has no width
    // has no neighbour across it; otherwise the parts share the crossed
    // trapezoid's links.
    for (int end = 0; end < 2; ++end) {
        PathTrap * c = end == 0 ? chain.front() : chain.back();
        PathTrap * lp = end == 0 ? left.front() : left.back();
        PathTrap * rp = end == 0 ? right.front() : right.back();
        const PathTrapPoint & v = end == 0 ? u : l;
        auto endsAt = [&] (const PathTrapSeg * seg) { return seg && PathTrapSame(end == 0 ? seg->u : seg->l, v); };
        // A part wider than the tolerance there keeps the neighbours across.
        // An end that is a crossing rounded to the vertex grid lies off
        // the segment it crosses by up to the rounding along both axes:
        // within that distance of it the part is a sliver, not a passage.
        auto wide = [&] (const PathTrapSeg * seg, double width) {
            if (!seg)
                return true;
            if (endsAt(seg) || width <= PATH_TRAP_TOLERANCE)
                return false;
            const double len = std::hypot(seg->l.x - seg->u.x, seg->l.y - seg->u.y);
            return std::fabs(PathTrapSide(*seg, v)) > PATH_TRAP_CROSSING_SLACK * len;
        };
        const bool lWide = wide(c->left, v.x - PathTrapSegX(c->left, v, -INF));
        const bool rWide = wide(c->right, PathTrapSegX(c->right, v, INF) - v.x);
        PathTrap ** outer = end == 0 ? c->above : c->below;
        auto links = [&] (PathTrap * part) { return end == 0 ? part->above : part->below; };
        auto back = [&] (PathTrap * across) { return end == 0 ? across->below : across->above; };
        PathTrap * a0 = outer[0];
        PathTrap * a1 = outer[1];
        if (a0 && a1) {
            if (lWide && rWide) {
                SetLinks(links(lp), a0, nullptr);
                SetLinks(links(rp), a1, nullptr);
                Replace(back(a0), c, lp);
                Replace(back(a1), c, rp);
            } else {
                PathTrap * only = lWide ? lp : rp;
                if (!lWide && !rWide) {
                    Replace(back(a0), c, nullptr);
                    Replace(back(a1), c, nullptr);
                } else {
                    SetLinks(links(only), a0, a1);
                    Replace(back(a0), c, only);
                    Replace(back(a1), c, only);
                }
            }
        } else if (a0) {
            PathTrap ** across = back(a0);
            if (lWide && rWide) {
                SetLinks(links(lp), a0, nullptr);
                SetLinks(links(rp), a0, nullptr);
                PathTrap * keep = Other(across, c);
                // The neighbour across saw only the crossed trapezoid there:
                // it now sees both parts, in their order.
                if (!keep) {
                    SetLinks(across, lp, rp);
                } else {
                    ++inconsistencies;
                    Replace(across, c, PathTrapSide(*s, keep->top) < 0 ? rp : lp);
                }
            } else if (lWide || rWide) {
                PathTrap * only = lWide ? lp : rp;
                SetLinks(links(only), a0, nullptr);
                Replace(across, c, only);
            } else {
                Replace(across, c, nullptr);
            }
        }
    }
    for (size_t i = 0; i < n; ++i) {
        PathTrap * c = chain[i];
        PathTrapNode * node = c->sink;
        node->kind = X_NODE;
        node->seg = s;
        node->trap = nullptr;
        node->child[0] = left[i]->sink;
        node->child[1] = right[i]->sink;
        c->alive = false;
        c->sink = nullptr;
    }
    return true;
}

void PathTrapBuild::RemoveDegenerate() {
    for (;;) {
        unsigned removed = 0;
        for (PathTrap & t : traps) {
            if (!t.alive || t.top.y != t.bottom.y || t.above[1] || t.below[1] || t.sink == root)
                continue;
            if ((t.left && t.left->portal >= 0) || (t.right && t.right->portal >= 0))
                continue;
            PathTrap * a = t.above[0];
            PathTrap * b = t.below[0];
            if (a)
                Replace(a->below, &t, b);
            if (b)
                Replace(b->above, &t, a);
            t.alive = false;
            t.removed = true;
            ++removed;
        }
        if (!removed)
            break;
        auto firstLive = [] (PathTrap * t, bool down) {
            // Degenerate trapezoids removed in one pass form chains; the
            // walk ends at a live one or at the chain's end.
            for (unsigned guard = 0; t && !t->alive && guard < 1u << 30; ++guard)
                t = down ? t->below[0] : t->above[0];
            return t && t->alive ? t : nullptr;
        };
        for (PathTrapNode & node : nodes) {
            if (node.kind == SINK_NODE)
                continue;
            for (int i = 0; i < 2; ++i) {
                PathTrapNode * child = node.child[i];
                if (!child || child->kind != SINK_NODE || !child->trap->removed)
                    continue;
                if (node.kind == X_NODE) {
                    node.child[i] = nullptr;
                } else {
                    PathTrap * live = firstLive(child->trap, i == 0);
                    node.child[i] = live ? live->sink : nullptr;
                }
            }
        }
        // The removed trapezoids' links were read above; clear them so
        // that no later chain walk passes through them.
        for (PathTrap & t : traps) {
            if (t.removed) {
                t.removed = false;
                t.above[0] = t.above[1] = t.below[0] = t.below[1] = nullptr;
                t.sink = nullptr;
            }
        }
    }
}

bool PathTrapBuild::Prune(const std::vector<PathTrapPoint> & seeds) {
    std::vector<PathTrap *> stack;
    for (const PathTrapPoint & seed : seeds) {
        // A seed at the height of a vertex may lie in a trapezoid of no
        // height that is gone, and one on an outline (a start point on a
        // cell corner) on its outer side: points around it are tried for a
        // bounded trapezoid, else the first live one is taken.
        PathTrap * t = nullptr;
        auto bounded = [] (const PathTrap * c) { return c->left && c->right && std::isfinite(c->top.y) && std::isfinite(c->bottom.y); };
        const double d = PATH_TRAP_SEED_NUDGE;
        const PathTrapPoint tries[] = { seed, { seed.x, seed.y + d }, { seed.x, seed.y - d }, { seed.x + d, seed.y + d }, { seed.x - d, seed.y + d }, { seed.x + d, seed.y - d }, { seed.x - d, seed.y - d } };
        for (const PathTrapPoint & p : tries) {
            PathTrap * c = Locate(p, nullptr);
            if (!c || !c->alive)
                continue;
            if (!t)
                t = c;
            if (bounded(c)) {
                t = c;
                break;
            }
        }
        if (t && t->alive && !t->reach) {
            t->reach = true;
            stack.push_back(t);
        }
        while (!stack.empty()) {
            PathTrap * c = stack.back();
            stack.pop_back();
            for (PathTrap * n : { c->above[0], c->above[1], c->below[0], c->below[1] }) {
                if (n && n->alive && !n->reach) {
                    n->reach = true;
                    stack.push_back(n);
                }
            }
        }
    }
    // Mark for deletion, children first: a sink whose trapezoid is not
    // reached, a node whose two children are marked or null.
    for (PathTrapNode & node : nodes)
        node.flags &= ~(PATH_TRAP_NODE_DELETE | PATH_TRAP_NODE_VISITED);
    std::vector<std::pair<PathTrapNode *, bool>> walk = { { root, false } };
    while (!walk.empty()) {
        auto [node, expanded] = walk.back();
        walk.pop_back();
        if (!node || (node->flags & PATH_TRAP_NODE_VISITED))
            continue;
        if (node->kind == SINK_NODE) {
            node->flags |= PATH_TRAP_NODE_VISITED;
            if (!node->trap || !node->trap->reach)
                node->flags |= PATH_TRAP_NODE_DELETE;
            continue;
        }
        if (!expanded) {
            walk.push_back({ node, true });
            walk.push_back({ node->child[1], false });
            walk.push_back({ node->child[0], false });
            continue;
        }
        node->flags |= PATH_TRAP_NODE_VISITED;
        auto gone = [] (const PathTrapNode * c) { return !c || (c->flags & PATH_TRAP_NODE_DELETE); };
        if (gone(node->child[0]) && gone(node->child[1]))
            node->flags |= PATH_TRAP_NODE_DELETE;
    }
    for (PathTrapNode & node : nodes) {
        if (!(node.flags & PATH_TRAP_NODE_VISITED) || node.kind == SINK_NODE)
            continue;
        for (PathTrapNode *& child : node.child) {
            if (child && (child->flags & PATH_TRAP_NODE_DELETE))
                child = nullptr;
        }
    }
    for (PathTrap & t : traps) {
        if (t.alive && !t.reach)
            t.alive = false;
    }
    if (root->flags & PATH_TRAP_NODE_DELETE) {
        root = nullptr;
        return false;
    }
    return true;
}
