// Agent dots, the quest arrow and the quest effect's animation.
#include "zq/ui/game/compass/compasstargets.h"
#include "zq/ui/game/compass/compass.h"

#include "base/rtl/array.h"
#include "zq/agentview/av.h"

#include <algorithm>
#include <cmath>

namespace {

// Works out where the agent dots and the quest arrow sit on the compass disc, and steps the quest
// effect. The dots are rebuilt on each call from the agent view, one group mask after another, and
// agents outside the disc are dropped. A quest target that is too far is instead pulled back to
// the rim. Spin and effect time build up between calls, so both steps take elapsed seconds.
constexpr float PI = 3.14159265358979f;
// This is 0.40625 squared, so it compares with r2 without a root. The fade radius below is a
// quarter of 0.40625.
constexpr float INSIDE2 = 0.1650390625f;
constexpr float FADE_RADIUS = 0.1015625f;

struct Group {
    uint32_t mask;
    uint32_t drawFlags;
};
const Group s_groups[COMPASS_AGENT_GROUPS] = {
    { 0xfc0008, 1 },
    { 0x140900, 1 },
    { 0x40001, 1 },
    { 0x1f8d0, 2 },
    { 0x1f808, 0 },
    { 0x5f900, 0 },
    { 0x801, 0 },
};

} // namespace

void CompassTargetsCollect (CompassTargets * t, const MathVec2 & c, const MathVec2 & d, uint32_t excluded) {
    t->dots.clear();
    TArray<AgentId> & found = t->found;
    for (const Group & g : s_groups) {
        // Emptied for each group, so the loop below sees one mask's agents. An agent listed under
        // two masks gets two dots.
        found.ArraySetCount(0);
        AvEnumAgents(g.mask, &found);
        for (unsigned i = 0; i < found.Count(); ++i) {
            const AgentId agent = found[i];
            if (agent == excluded)
                continue;
            float pos[3];
            AvGetPosition(agent, pos);
            MathVec2 p;
            if (!CompassProject(t->rect, { pos[0], pos[1] }, c, d, COMPASS_DISC_RADIUS, &p))
                continue;
            t->dots.push_back({ agent, { p.x, t->rect.y0 + p.y }, g.drawFlags });
        }
    }
}

bool CompassTargetsUpdateQuest (CompassTargets * t, const MathVec2 & c, const MathVec2 & d, float seconds) {
    if (!t->hasQuest)
        return false;
    // One turn takes 16 seconds (16 * 0.0625 = 1), and the single addition below is enough for
    // steps up to that long.
    t->spin -= seconds * 0.0625f * 2 * PI;
    if (t->spin < 0)
        t->spin += 2 * PI;
    const float m = std::fmin(t->rect.x1 - t->rect.x0, t->rect.y1 - t->rect.y0);
    float ox = (t->questPos.x - c.x) * COMPASS_DISC_RADIUS / COMPASS_RANGE;
    float oy = (t->questPos.y - c.y) * COMPASS_DISC_RADIUS / COMPASS_RANGE;
    const float r2 = ox * ox + oy * oy;
    CompassQuestArrow & a = t->arrow;
    a.inside = r2 <= INSIDE2;
    if (a.inside) {
        const float r = std::sqrt(r2);
        a.alpha = r < FADE_RADIUS ? (uint32_t)(r * 255 / FADE_RADIUS) : 255;
        // The factors 8 and 12 are whole numbers, so the sine does not jump when spin wraps.
        a.pulse = std::sin(t->spin * 8) * 0.2f + 1;
    } else {
        const float r = std::sqrt(r2);
        // r is above 0.40625 in this branch, so the division never meets zero.
        ox *= COMPASS_DISC_RADIUS / r;
        oy *= COMPASS_DISC_RADIUS / r;
        a.alpha = 255;
        a.pulse = std::sin(t->spin * 12) * 0.1f + 1.5f;
    }
    // With d = (0, 1) the offset stays as it is; with d = (1, 0) north (0, 1) becomes (-1, 0), the
    // left side.
    const float u = ox * d.y - oy * d.x;
    const float v = ox * d.x + oy * d.y;
    a.angle = std::atan2(v, u) + (a.inside ? t->spin : 0);
    a.point = { (u + 0.5f) * m, t->rect.y0 + (v + 0.5f) * m };
    return true;
}

uint32_t CompassQuestEffectStep (CompassQuestEffect * e, float t, bool * done) {
    e->time += t;
    const float p = std::fmin(e->time, 1.0f);
    e->target = p < 0.5f ? 1.0f : 0.0001f;
    const float w = 2 / e->smoothTime;
    const float x = w * t;
    // Approximates exp(-x) by the inverse of its series, which stays between 0 and 1 for long
    // steps too.
    const float k = 1 / (1 + x + 0.5f * x * x + x * x * x / 6);
    const float f = e->scale - e->target;
    const float r = t * (e->velocity + w * f);
    e->scale = k * (f + r) + e->target;
    e->velocity = k * (e->velocity - w * r);
    float env = p <= 0.1f ? p / 0.1f : p <= 0.9f ? 1.0f
                                                 : 1 - (p - 0.9f) / 0.1f;
    // Keeps rounding at the end of the fade from giving a negative value, which the unsigned cast
    // below could not take.
    env = std::clamp(env, 0.0f, 1.0f);
    *done = e->time > 1;
    return (uint32_t)std::floor(env * 0.85f * 255) << 24 | 0xff8019;
}
