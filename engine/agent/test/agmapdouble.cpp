// Flat ground with circle obstacles, for the agent worlds' map queries.
#include "engine/agent/test/agmapdouble.h"

#include "engine/map/map.h"

#include <cmath>

namespace {

struct Circle {
    float x, y, r;
};
// Shared by the whole process: circles stay from one test to the next until AgentMapDoubleClear
// resets the count.
Circle s_circles[AGENT_MAP_DOUBLE_MAX];
unsigned s_count;

bool Finite (const AgentPoint & p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

void AgentMapDoubleAddObstacle (float x, float y, float radius) {
    // A circle beyond the table's size is dropped silently.
    if (s_count < AGENT_MAP_DOUBLE_MAX)
        s_circles[s_count++] = { x, y, radius };
}

void AgentMapDoubleClear () {
    s_count = 0;
}

bool MapIsOnPathMap (const AgentPoint & p) {
    if (!Finite(p))
        return false;
    for (unsigned i = 0; i < s_count; ++i) {
        const float dx = p.x - s_circles[i].x, dy = p.y - s_circles[i].y;
        // A point exactly on the rim still counts as ground.
        if (dx * dx + dy * dy < s_circles[i].r * s_circles[i].r)
            return false;
    }
    return true;
}

// Returns the time until the mover touches a circle, or infinity with centre and radius left
// unwritten. A mover of radius 20 at (0, 0) with velocity (100, 0) meets a circle of radius 30 at
// (200, 0) after 1.5.
float MapQueryObstacle (const MathVec2 & p, const MathVec2 & v, float moverRadius, const MapRect & rect, MathVec2 * centre, float * radius) {
    float best = INFINITY;
    for (unsigned i = 0; i < s_count; ++i) {
        const Circle & c = s_circles[i];
        if (c.x + c.r < rect.x0 || c.x - c.r > rect.x1 || c.y + c.r < rect.y0 || c.y - c.r > rect.y1)
            continue;
        const float rx = c.x - p.x, ry = c.y - p.y;
        const float R = moverRadius + c.r;
        const float a = v.x * v.x + v.y * v.y;
        const float dot = rx * v.x + ry * v.y;
        float t;
        if (rx * rx + ry * ry <= R * R) {
            // A mover already touching a circle may stand or leave; only moving inward counts as a
            // hit, at time 0.
            if (dot <= 0)
                continue;
            t = 0;
        } else {
            // Without this a standing mover would divide by zero below.
            if (a == 0)
                continue;
            // |r - v t| = R: a t^2 - 2 dot t + |r|^2 - R^2 = 0.
            const float disc = dot * dot - a * (rx * rx + ry * ry - R * R);
            if (disc < 0)
                continue;
            // The smaller root is the moment of entry; a negative one lies in the past.
            t = (dot - std::sqrt(disc)) / a;
            if (t < 0)
                continue;
        }
        if (t < best) {
            best = t;
            *centre = { c.x, c.y };
            *radius = c.r;
        }
    }
    return best;
}

void MapFindPath (const AgentPoint & start, const MathVec2 & offset, unsigned, unsigned maxPoints, unsigned * count, AgentPoint points[]) {
    *count = 0;
    if (!maxPoints || !Finite(start))
        return;
    // The path is one straight step that ignores the circles.
    points[0] = { start.x + offset.x, start.y + offset.y, start.plane, 0 };
    *count = 1;
}

void MapFindPathTrack (const AgentPoint & from, const AgentPoint & to, float limit, unsigned maxPoints, unsigned * count, AgentPoint points[]) {
    *count = 0;
    if (!maxPoints || MapGetPathDistance(from, to, limit, true) > limit)
        return;
    points[0] = to;
    *count = 1;
}

float MapGetPathDistance (const AgentPoint & a, const AgentPoint & b, float limit, bool) {
    const float d = std::hypot(a.x - b.x, a.y - b.y);
    // limit + 1 stands for no path, also for points that are not finite; MapFindPathTrack relies
    // on it being above the limit.
    return std::isfinite(d) && d <= limit ? d : limit + 1;
}
