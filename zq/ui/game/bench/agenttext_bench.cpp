// The agent text floaters' frame cost: the anchors' projection, the
// sort and the overlap avoidance of 10, 100 and 1,000 tags, with 100
// rising numbers' curves and glyphs, and the allocations of steady
// frames. Not a test: run it by hand.
#include "zq/ui/game/agenttext/agenttext.h"
#include "zq/ui/game/bench/benchalloc.h"
#include "zq/ui/game/test/gmavdouble.h"

#include "engine/gr/grtrans.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>


namespace {

// A tag of a fixed size over its agent, without a frame.
class BenchTag : public CAgentTextAvoid {
public:
    BenchTag(unsigned agent, MathVec2 screen)
        : CAgentTextAvoid(0, agent), m_screen(screen) {}
    // The projection runs as in the view; without a view to give its size
    // the anchor is the agent's place on a 1024 × 768 view.
    void Update () override {
        if (!UpdateAnchor())
            return;
        m_anchor = m_screen;
        m_rect = AgentTextPlaceRect(m_anchor, MathVec2{ 60, 14 }, 1024);
        m_pos = MathVec2{ m_rect.left, m_rect.bottom };
    }
    MathVec2 m_screen;
};

struct Rising {
    float elapsed;
    int32_t value;
};

float RisingFrame (std::vector<Rising> & numbers, float dt) {
    float sum = 0;
    for (Rising & r : numbers) {
        r.elapsed += dt;
        if (r.elapsed > 1.25f)
            r.elapsed -= 1.25f;
        const AtFloaterSpline & s = AtGetFloaterSpline(r.value > 0 ? 0 : 1);
        sum += AtFloaterSplineEval(s.scale.keys, s.scale.count, r.elapsed, s.scale.cubic);
        sum += AtFloaterSplineEval(s.alpha.keys, s.alpha.count, r.elapsed, s.alpha.cubic);
        sum += AtFloaterSplineEval(s.height.keys, s.height.count, r.elapsed, s.height.cubic);
        uint8_t glyphs[AT_NUMBER_GLYPHS_MAX];
        sum += (float)AtNumberGlyphs(r.value, glyphs);
    }
    return sum;
}

} // namespace

int main () {
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    std::vector<Rising> numbers;
    for (int i = 0; i < 100; ++i)
        numbers.push_back({ 0.0125f * (float)i, (i % 2 ? -1 : 1) * (i * 97 + 5) });
    float sink = 0;
    for (bool pile : { false, true }) {
        for (unsigned count : { 10u, 100u, 1000u }) {
            std::vector<BenchTag *> tags;
            for (unsigned i = 0; i < count; ++i) {
                // A crowd spread over the view on a 40 × 25 grid, or every
                // agent on one spot.
                const float x = pile ? 0 : -0.9f + (float)(i % 40) * 0.045f;
                const float y = pile ? 0 : -0.9f + (float)(i / 40) * 0.07f;
                const float p[3] = { x * 8, y * 8, 6 };
                GmTestAgentSet(i + 1, p, 0);
                tags.push_back(new BenchTag(i + 1, MathVec2{ (x + 1) * 512, (y + 1) * 384 }));
            }
            for (int warm = 0; warm < 3; ++warm)
                AgentTextAvoidUpdate();
            const unsigned frames = count >= 1000 ? (pile ? 5 : 100) : 1000;
            const unsigned before = s_allocations.load();
            const auto start = std::chrono::steady_clock::now();
            for (unsigned f = 0; f < frames; ++f) {
                AgentTextAvoidUpdate();
                sink += RisingFrame(numbers, 0.016f);
            }
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            std::printf("%s %4u tags and 100 rising numbers: %.3f ms a frame, %u allocations in %u frames\n", pile ? "one spot:" : "crowd:   ", count, ms / frames, s_allocations.load() - before, frames);
            for (BenchTag * t : tags)
                delete t;
            GmTestAgentClear();
        }
    }
    std::printf("(%g)\n", (double)sink);
    return 0;
}
