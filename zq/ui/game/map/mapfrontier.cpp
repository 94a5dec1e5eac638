// The frontier lines: the influence field, its zero line traced row by
// row over the control points' bounds, the crossings linked into chains,
// and the band along them.
#include "zq/ui/game/map/mapfrontier.h"

#include "base/rtl/log.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns owned points into border geometry for one owner. MapFrontierTrace samples the field on a
// regular grid, holding two rows at a time; neighbouring samples of opposite sign yield nodes in a
// Graph, which the cells link and ExtractChains walks into ordered chains. MapFrontierRibbon
// builds an indexed triangle list from such chains, taking opacity from the other owners'
// influence stored in each node. MapFrontierEvaluate gives the same field at one position, without
// a grid.
constexpr uint32_t NONE = 0xFFFFFFFF;

struct Derived {
    float k, w0, endSq, slope, intercept;
};

// Influence is 1 / (k * dist + 1) up to startDistance, then a straight line down to zero at
// endDistance; w0 is the curve's height at the join, so the two pieces meet. With halfDistance 10,
// start 30 and end 70, k is 0.1, w0 0.25, slope 0.00625 and intercept 0.4375, which gives 0.125 at
// distance 50. halfDistance must not be zero, nor start equal end.
Derived Derive (const MapFrontierParams & p) {
    Derived d;
    d.k = 1 / p.halfDistance;
    d.w0 = 1 / (p.startDistance * d.k + 1);
    d.endSq = p.endDistance * p.endDistance;
    d.slope = d.w0 / (p.endDistance - p.startDistance);
    d.intercept = p.endDistance * d.slope;
    return d;
}

// Every owner but the given one counts as a single rival. Each sum is squashed into 0 to 1 before
// the subtraction, so own 1 against other 0.25 gives 0.5 - 0.2 = 0.3, less the offset. Positive
// values are the owner's side.
MapFrontierSample EvaluateField (const MapFrontierPoint * first, const MapFrontierPoint * last, const MapFrontierParams & params, const Derived & d, int32_t owner, const MathVec2 & p) {
    float own = 0, other = 0;
    MathVec2 ownDir = { 0, 0 }, otherDir = { 0, 0 };
    for (const MapFrontierPoint * it = first; it != last; ++it) {
        const MapFrontierPoint & c = *it;
        const float dx = c.pos.x - p.x, dy = c.pos.y - p.y;
        const float sq = dx * dx + dy * dy;
        // Comparing squares spares the root for points out of reach. The negated form also drops a
        // NaN distance.
        if (!(sq < d.endSq))
            continue;
        const float dist = std::sqrt(sq);
        float e, g;
        if (dist < params.startDistance) {
            e = 1 / (dist * d.k + 1);
            // The steepness is already divided by dist, so multiplying by dx and dy needs no
            // separate normalising. Right on the point there is no direction, hence 0.
            g = dist > 0 ? d.k * e * e / dist : 0;
        } else {
            e = d.intercept - dist * d.slope;
            g = d.slope / dist;
        }
        MathVec2 & dir = c.owner == owner ? ownDir : otherDir;
        (c.owner == owner ? own : other) += e;
        // dx and dy lead to the point, so subtracting makes the sum lead away from it. The final
        // direction therefore runs from the owner's points toward the others'.
        dir.x -= g * dx;
        dir.y -= g * dy;
    }
    MapFrontierSample s;
    s.value = (1 - 1 / (own + 1)) - (1 - 1 / (other + 1)) - params.offset;
    s.direction = { ownDir.x / (own + 1) - otherDir.x / (other + 1), ownDir.y / (own + 1) - otherDir.y / (other + 1) };
    s.other = other;
    return s;
}

// The crossings and their links: every node has at most two neighbours.
struct Graph {
    std::vector<MapFrontierNode> nodes;
    // Node i holds slots 2 * i and 2 * i + 1, with NONE for a free one, so each new node must
    // append two entries here.
    std::vector<uint32_t> links; // two a node
};

uint32_t Crossing (Graph & g, const MathVec2 & pa, const MapFrontierSample & a, const MathVec2 & pb, const MapFrontierSample & b) {
    if (!(a.value * b.value < 0))
        return NONE;
    // The signs differ strictly, so the divisor is not zero and t lies between the ends: values
    // 0.3 and -0.1 put the node at 0.75 of the way from a to b.
    const float t = -a.value / (b.value - a.value);
    MapFrontierNode n;
    n.pos = { pa.x + t * (pb.x - pa.x), pa.y + t * (pb.y - pa.y) };
    n.direction = { a.direction.x + t * (b.direction.x - a.direction.x), a.direction.y + t * (b.direction.y - a.direction.y) };
    n.other = a.other + t * (b.other - a.other);
    g.nodes.push_back(n);
    g.links.push_back(NONE);
    g.links.push_back(NONE);
    return (uint32_t)g.nodes.size() - 1;
}

// Links both ways, filling the first free slot. A third link would overwrite the second; that does
// not arise because a grid edge borders at most two cells and each links its crossing once.
void Link (Graph & g, uint32_t a, uint32_t b) {
    if (a == NONE || b == NONE)
        return;
    uint32_t * la = &g.links[2 * a];
    uint32_t * lb = &g.links[2 * b];
    (la[0] == NONE ? la[0] : la[1]) = b;
    (lb[0] == NONE ? lb[0] : lb[1]) = a;
}

// A cell's crossings in the order west, south, north, east: a saddle
// joins west with south and north with east.
void LinkCellIntercepts (Graph & g, uint32_t west, uint32_t south, uint32_t north, uint32_t east) {
    uint32_t found[4];
    unsigned n = 0;
    for (uint32_t c : { west, south, north, east })
        if (c != NONE)
            found[n++] = c;
    if (n == 4) {
        Link(g, west, south);
        Link(g, north, east);
    } else if (n >= 2) {
        // A corner of exactly zero makes no crossing on its edges, so a cell may find just one;
        // that one gets no link here.
        Link(g, found[0], found[1]);
    }
}

void ExtractChains (const Graph & g, std::vector<MapFrontierChain> * chains) {
    std::vector<uint8_t> seen(g.nodes.size(), 0);
    auto degree = [&] (uint32_t i) { return (g.links[2 * i] != NONE) + (g.links[2 * i + 1] != NONE); };
    auto walk = [&] (uint32_t start, bool closed) {
        MapFrontierChain chain;
        chain.closed = closed;
        uint32_t prev = NONE, at = start;
        while (at != NONE && !seen[at]) {
            seen[at] = 1;
            chain.nodes.push_back(g.nodes[at]);
            const uint32_t a = g.links[2 * at], b = g.links[2 * at + 1];
            // Refusing seen nodes ends a ring when it comes back to its start, so the start is not
            // stored twice.
            const uint32_t next = a != prev && a != NONE && !seen[a] ? a : (b != prev && b != NONE && !seen[b] ? b : NONE);
            prev = at;
            at = next;
        }
        // A lone node spans no segment and is dropped.
        if (chain.nodes.size() >= 2)
            chains->push_back(std::move(chain));
    };
    // Open chains must go first, from their ends: starting in the middle would follow one side
    // only. Whatever is still unseen afterwards has two links throughout and must be a ring.
    for (uint32_t i = 0; i < g.nodes.size(); ++i)
        if (!seen[i] && degree(i) <= 1)
            walk(i, false);
    for (uint32_t i = 0; i < g.nodes.size(); ++i)
        if (!seen[i])
            walk(i, true);
}

} // namespace

MapFrontierSample MapFrontierEvaluate (const std::vector<MapFrontierPoint> & points, const MapFrontierParams & params, int32_t owner, const MathVec2 & p) {
    return EvaluateField(points.data(), points.data() + points.size(), params, Derive(params), owner, p);
}

// Returns true with no chains for no points, and false when the bounds or params are refused;
// chains is empty in both cases.
bool MapFrontierTrace (const std::vector<MapFrontierPoint> & points, const MapFrontierParams & params, int32_t owner, std::vector<MapFrontierChain> * chains) {
    chains->clear();
    if (points.empty())
        return true;
    MapFrontierParams p = params;
    if (std::isnan(p.endDistance))
        p.endDistance = 1000;
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    // std::min and std::max keep their first argument when the second is NaN, so if no point gives
    // a usable number the bounds stay infinite and the width test catches them.
    for (const MapFrontierPoint & c : points) {
        x0 = std::min(x0, c.pos.x - p.endDistance);
        x1 = std::max(x1, c.pos.x + p.endDistance);
        y0 = std::min(y0, c.pos.y - p.endDistance);
        y1 = std::max(y1, c.pos.y + p.endDistance);
    }
    const float width = x1 - x0, height = y1 - y0;
    // Bounds that are not numbers give no counts to trace with.
    if (!std::isfinite(width) || !std::isfinite(height) || std::isnan(x0) || std::isnan(y0)) {
        LogMsg(2, "NaN from CalculateRasterBounds: %g, %g, %g, %g, %g, %g", x0, x1, y0, y1, width, height);
        return false;
    }
    // Written as negations so that NaN is refused too. Equal distances would divide by zero in
    // Derive.
    if (!(p.cell > 0) || !(p.startDistance < p.endDistance)) {
        LogMsg(2, "Map frontier: cell %g or falloff %g to %g refused", p.cell, p.startDistance, p.endDistance);
        return false;
    }
    // The counts stay in double until the limit has been checked, since converting an oversized
    // value to unsigned is undefined.
    const double colsD = std::ceil(width / p.cell), rowsD = std::ceil(height / p.cell);
    if (colsD * rowsD > MAP_FRONTIER_SAMPLES_MAX) {
        LogMsg(2, "Map frontier: %g x %g samples past the bound, not traced", colsD, rowsD);
        return false;
    }
    const unsigned cols = (unsigned)colsD, rows = (unsigned)rowsD;
    // Must use the copy p, whose endDistance may have been replaced above.
    const Derived d = Derive(p);
    Graph g;
    std::vector<MapFrontierSample> below(cols), here(cols);
    std::vector<uint32_t> southEdges(cols, NONE), northEdges(cols, NONE), verticals(cols, NONE);
    // Each row sums only the points within reach of it, and each sample
    // those of them within reach in x: a window over the row's points in
    // the order of x.
    std::vector<MapFrontierPoint> near;
    near.reserve(points.size());
    for (unsigned j = 0; j < rows; ++j) {
        const float y = y0 + (float)(j + 1) * p.cell;
        near.clear();
        for (const MapFrontierPoint & c : points)
            if (std::fabs(c.pos.y - y) < p.endDistance)
                near.push_back(c);
        std::sort(near.begin(), near.end(), [] (const MapFrontierPoint & a, const MapFrontierPoint & b) { return a.pos.x < b.pos.x; });
        // x only grows along a row, so both window ends only move forward; this relies on the
        // sort. With endDistance 100 and x 50, the window holds points with x between -50 and 150,
        // ends excluded.
        size_t lo = 0, hi = 0;
        for (unsigned i = 0; i < cols; ++i) {
            const float x = x0 + (float)(i + 1) * p.cell;
            while (hi < near.size() && near[hi].pos.x < x + p.endDistance)
                ++hi;
            while (lo < hi && near[lo].pos.x <= x - p.endDistance)
                ++lo;
            here[i] = EvaluateField(near.data() + lo, near.data() + hi, p, d, owner, { x, y });
        }
        for (unsigned i = 0; i + 1 < cols; ++i)
            northEdges[i] = Crossing(g, { x0 + (float)(i + 1) * p.cell, y }, here[i], { x0 + (float)(i + 2) * p.cell, y }, here[i + 1]);
        if (j > 0) {
            for (unsigned i = 0; i < cols; ++i) {
                const float x = x0 + (float)(i + 1) * p.cell;
                verticals[i] = Crossing(g, { x, y - p.cell }, below[i], { x, y }, here[i]);
            }
            // Needs the whole row of verticals, since one cell's east crossing is the next cell's
            // west. Sharing the node, not making a second one, is what joins chains across cells.
            for (unsigned i = 0; i + 1 < cols; ++i)
                LinkCellIntercepts(g, verticals[i], southEdges[i], northEdges[i], verticals[i + 1]);
        }
        std::swap(below, here);
        // This row's north crossings become the south crossings of the next row's cells, again as
        // the same nodes.
        std::swap(southEdges, northEdges);
    }
    ExtractChains(g, chains);
    return true;
}

void MapFrontierRibbon (const std::vector<MapFrontierChain> & chains, const MapFrontierParams & params, float textureScale, std::vector<MapFrontierVertex> * vertices, std::vector<uint32_t> * indices) {
    vertices->clear();
    indices->clear();
    // With low 0.2 and high 0.6, an influence of 0.3 gives 63. Equal limits never reach the
    // division.
    const auto alphaOf = [&] (float other) -> uint32_t {
        if (other <= params.alphaLow)
            return 0;
        if (other >= params.alphaHigh)
            return 255;
        return (uint32_t)std::floor((other - params.alphaLow) / (params.alphaHigh - params.alphaLow) * 255);
    };
    const auto offsetOf = [] (const MapFrontierNode & n) -> MathVec2 {
        const float l = std::hypot(n.direction.x, n.direction.y);
        if (!(l > 0))
            return { 0, 0 };
        return { n.direction.x / l * -MAP_FRONTIER_BAND, n.direction.y / l * -MAP_FRONTIER_BAND };
    };
    for (const MapFrontierChain & chain : chains) {
        const size_t n = chain.nodes.size();
        // A ring has one more segment, from the last node back to the first. An open chain must
        // not be empty, or n - 1 wraps around.
        const size_t segments = chain.closed ? n : n - 1;
        float u = 0;
        bool inStrip = false;
        for (size_t s = 0; s < segments; ++s) {
            const MapFrontierNode & a = chain.nodes[s];
            const MapFrontierNode & b = chain.nodes[(s + 1) % n];
            const MathVec2 na = offsetOf(a), nb = offsetOf(b);
            const MathVec2 ma = { a.pos.x + na.x / 2, a.pos.y + na.y / 2 }, mb = { b.pos.x + nb.x / 2, b.pos.y + nb.y / 2 };
            const float length = std::hypot(mb.x - ma.x, mb.y - ma.y);
            const MathVec2 outerMid = { (a.pos.x + na.x + b.pos.x + nb.x) / 2, (a.pos.y + na.y + b.pos.y + nb.y) / 2 };
            const MathVec2 lineMid = { (a.pos.x + b.pos.x) / 2, (a.pos.y + b.pos.y) / 2 };
            const float width = std::hypot(outerMid.x - lineMid.x, outerMid.y - lineMid.y);
            const float uA = u;
            // Length is measured in band widths to keep the texture's proportions: length 20,
            // width 10 and scale 0.5 advance u by 1. A band without width leaves u alone.
            if (width > 0)
                u += length / width * textureScale;
            if (u > 1000 || u < -1000) {
                u += u > 0 ? -1000 : 1000;
                inStrip = false;
            }
            const uint32_t alphaA = alphaOf(a.other), alphaB = alphaOf(b.other);
            // u has already advanced, so the texture keeps its phase across an invisible stretch.
            // The next visible segment must start with its own pair of vertices.
            if (!alphaA && !alphaB) {
                inStrip = false;
                continue;
            }
            if (!inStrip) {
                vertices->push_back({ a.pos.x + na.x, a.pos.y + na.y, 0, 0x00FFFFFFu | alphaA << 24, uA, 1 });
                vertices->push_back({ a.pos.x, a.pos.y, 0, 0x00FFFFFFu | alphaA << 24, uA, 0 });
                inStrip = true;
            }
            vertices->push_back({ b.pos.x + nb.x, b.pos.y + nb.y, 0, 0x00FFFFFFu | alphaB << 24, u, 1 });
            vertices->push_back({ b.pos.x, b.pos.y, 0, 0x00FFFFFFu | alphaB << 24, u, 0 });
            const uint32_t m = (uint32_t)vertices->size();
            // The last four vertices are outer a, line a, outer b, line b. With m at 4 the
            // triangles are 0, 1, 2 and 2, 1, 3, wound the same way.
            for (uint32_t k : { m - 4, m - 3, m - 2, m - 2, m - 3, m - 1 })
                indices->push_back(k);
        }
    }
}
