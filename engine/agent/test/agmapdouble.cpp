// Flat ground with circle obstacles, for the agent worlds' map queries.
#include "engine/agent/test/agmapdouble.h"

#include "engine/agent/agmapquery.h"

#include <cmath>

namespace {

struct Circle {
    float x, y, r;
};
Circle s_circles[AGENT_MAP_DOUBLE_MAX];
unsigned s_count;

bool Finite (const AgentPoint & p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

void AgentMapDoubleAddObstacle (float x, float y, float radius) {
    if (s_count < AGENT_MAP_DOUBLE_MAX)
        s_circles[s_count++] = { x, y, radius };
}

void AgentMapDoubleClear () {
    s_count = 0;
}

bool MapIsPointWalkable (const AgentPoint & p) {
    if (!Finite(p))
        return false;
    for (unsigned i = 0; i < s_count; ++i) {
        const float dx = p.x - s_circles[i].x, dy = p.y - s_circles[i].y;
        if (dx * dx + dy * dy < s_circles[i].r * s_circles[i].r)
            return false;
    }
    return true;
}

float MapObstacleTimeToContact (const AgentPoint & p, const float v[2], float moverRadius, const float rect[4], float centre[2], float * radius) {
    float best = INFINITY;
    for (unsigned i = 0; i < s_count; ++i) {
        const Circle & c = s_circles[i];
        if (c.x + c.r < rect[0] || c.x - c.r > rect[2] || c.y + c.r < rect[1] || c.y - c.r > rect[3])
            continue;
        const float rx = c.x - p.x, ry = c.y - p.y;
        const float R = moverRadius + c.r;
        const float a = v[0] * v[0] + v[1] * v[1];
        const float dot = rx * v[0] + ry * v[1];
        float t;
        if (rx * rx + ry * ry <= R * R) {
            if (dot <= 0)
                continue;
            t = 0;
        } else {
            if (a == 0)
                continue;
            // |r - v t| = R: a t^2 - 2 dot t + |r|^2 - R^2 = 0.
            const float disc = dot * dot - a * (rx * rx + ry * ry - R * R);
            if (disc < 0)
                continue;
            t = (dot - std::sqrt(disc)) / a;
            if (t < 0)
                continue;
        }
        if (t < best) {
            best = t;
            centre[0] = c.x;
            centre[1] = c.y;
            *radius = c.r;
        }
    }
    return best;
}

bool MapFindPath (const AgentPoint & start, const float offset[2], unsigned, unsigned maxPoints, unsigned * count, AgentPoint points[]) {
    *count = 0;
    if (!maxPoints || !Finite(start))
        return false;
    points[0] = { start.x + offset[0], start.y + offset[1], start.plane, 0 };
    *count = 1;
    return true;
}

bool MapFindPathTrack (const AgentPoint & from, const AgentPoint & to, float limit, unsigned maxPoints, unsigned * count, AgentPoint points[]) {
    *count = 0;
    if (!maxPoints || MapGetPathDistance(from, to, limit, true) > limit)
        return false;
    points[0] = to;
    *count = 1;
    return true;
}

float MapGetPathDistance (const AgentPoint & a, const AgentPoint & b, float limit, bool) {
    const float d = std::hypot(a.x - b.x, a.y - b.y);
    return std::isfinite(d) && d <= limit ? d : limit + 1;
}
