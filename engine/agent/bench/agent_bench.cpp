// The agent worlds per frame: for 100, 1,000 and 10,000 agents walking
// between random points, AgentAdvanceTime of one 16-ms frame plus, for
// every agent, the agents within 2048 units of it gathered from the agent
// map's cells; beside it the same gathers by a plain all-pairs loop and by
// Boost.Geometry's R-tree (packed from the frame's points), and the
// allocations of a steady frame. Not a test: run it by hand.
#include "engine/agent/agint.h"
#include "engine/agent/test/agmapdouble.h"

#include "base/rtl/prop.h"
#include "net/msg/msg.h"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Every malloc and realloc of the program passes here: the link wraps them.
std::atomic<unsigned> s_allocations;
extern "C" void * __real_malloc (size_t bytes);
extern "C" void * __real_realloc (void * block, size_t bytes);
extern "C" void * __wrap_malloc (size_t bytes) {
    s_allocations.fetch_add(1);
    return __real_malloc(bytes);
}
extern "C" void * __wrap_realloc (void * block, size_t bytes) {
    s_allocations.fetch_add(1);
    return __real_realloc(block, bytes);
}

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<float, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using BValue = std::pair<BPoint, AgentId>;

constexpr float GATHER = 2048;
constexpr uint32_t FRAME_MS = 16;

using Clock = std::chrono::steady_clock;
double Us (Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

uint32_t s_random = 12345;
uint32_t Random () {
    s_random ^= s_random << 13;
    s_random ^= s_random >> 17;
    s_random ^= s_random << 5;
    return s_random;
}

float s_side;

// The server's clock: the client's rate stays steady.
void SendTime (uint32_t ms) {
    const uint32_t words[2] = { AGENT_MSG_TIME, ms };
    AgentMsgHandle(words, sizeof(words));
}

AgentPoint RandomPoint () {
    return { (float)(Random() % (uint32_t)s_side), (float)(Random() % (uint32_t)s_side), 0, 0 };
}

// An agent that arrives walks on to a new point.
void Notify (const AgentNotify & n) {
    if (n.code == AGENT_NOTIFY_MOVE_DONE || n.code == AGENT_NOTIFY_MOVE_STOPPED)
        AgentMoveTo(n.agent, RandomPoint(), 1, 1, 0);
}

void Factory (AgentId, uint32_t, const void *, AgentNotifyFunc * func, void **, float *, uint32_t *) {
    *func = Notify;
}

struct Positions {
    std::vector<float> x, y;
};

void Read (unsigned n, Positions * p) {
    for (unsigned i = 0; i < n; ++i)
        AgentGetPosition(i + 1, &p->x[i], &p->y[i]);
}

// The gathers by the agent map: the cells over each agent's circle, then
// the exact distance, read from the union's non-zero words.
uint64_t GatherCells (unsigned n, const Positions & p, CBitArray * set, CBitArray * nonZero) {
    AgentContext & ctx = AgentCtx();
    const AgentMap & map = ctx.world[WORLD_CLIENT].map;
    const float *px = p.x.data(), *py = p.y.data();
    uint64_t found = 0;
    for (unsigned i = 0; i < n; ++i) {
        const float x = px[i], y = py[i];
        AgentMapGather(map, set, 0, AgentMapRectFor(map, { x, y, 0, 0 }, GATHER), nonZero);
        const uint32_t * words = set->Ptr();
        unsigned near = 0;
        for (unsigned g = 0; g < nonZero->Count(); ++g) {
            for (uint32_t marks = nonZero->Ptr()[g]; marks; marks &= marks - 1) {
                const unsigned w = g * 32 + (unsigned)__builtin_ctz(marks);
                for (uint32_t bits = words[w]; bits; bits &= bits - 1) {
                    const unsigned j = w * 32 + (unsigned)__builtin_ctz(bits) - 1;
                    const float dx = px[j] - x, dy = py[j] - y;
                    near += dx * dx + dy * dy <= GATHER * GATHER;
                }
            }
        }
        found += near;
    }
    return found;
}

uint64_t GatherAllPairs (unsigned n, const Positions & p) {
    uint64_t found = 0;
    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = 0; j < n; ++j) {
            const float dx = p.x[j] - p.x[i], dy = p.y[j] - p.y[i];
            found += dx * dx + dy * dy <= GATHER * GATHER;
        }
    return found;
}

uint64_t GatherRtree (unsigned n, const Positions & p, std::vector<BValue> * values, std::vector<BValue> * result) {
    values->clear();
    for (unsigned i = 0; i < n; ++i)
        values->push_back({ BPoint(p.x[i], p.y[i]), i });
    const bgi::rtree<BValue, bgi::quadratic<16>> tree(values->begin(), values->end());
    uint64_t found = 0;
    for (unsigned i = 0; i < n; ++i) {
        result->clear();
        const BBox box(BPoint(p.x[i] - GATHER, p.y[i] - GATHER), BPoint(p.x[i] + GATHER, p.y[i] + GATHER));
        tree.query(bgi::intersects(box), std::back_inserter(*result));
        for (const BValue & v : *result) {
            const float dx = v.first.get<0>() - p.x[i], dy = v.first.get<1>() - p.y[i];
            found += dx * dx + dy * dy <= GATHER * GATHER;
        }
    }
    return found;
}

void Run (unsigned n, unsigned frames) {
    PropContext * context = PropContextCreate(0);
    PropContextSet(context);
    AgentRegisterDef(1, Factory);
    // One agent per 600 x 600 units on average.
    s_side = std::floor(std::sqrt((float)n) * 600.0f);
    const float rect[4] = { 0, 0, s_side, s_side };
    AgentSetWorldRect(rect);
    for (AgentId id = 1; id <= n; ++id) {
        const AgentPoint p = RandomPoint();
        AgentMsgCreateRec m = {};
        m.id = AGENT_MSG_CREATE;
        m.agent = id;
        m.definition = 1;
        m.flags = AGENT_FLAG_COLLIDE;
        m.x = p.x;
        m.y = p.y;
        m.dirX = 1;
        m.facing = 1;
        m.maxSpeed = 300;
        m.moveSpeed = 1;
        m.boundingRadius = 20;
        m.teamRadius = 10;
        m.targetX = m.targetY = m.segX = m.segY = INFINITY;
        AgentMsgHandle(&m, sizeof(m));
        AgentMoveTo(id, RandomPoint(), 1, 1, 0);
    }
    Positions p;
    p.x.resize(n);
    p.y.resize(n);
    CBitArray set(64), nonZero(8);
    std::vector<BValue> values, result;
    values.reserve(n);
    result.reserve(n);
    // Warm up: the arrays reach their steady sizes.
    for (unsigned f = 0; f < 60; ++f) {
        AgentAdvanceTime(FRAME_MS);
        SendTime(FRAME_MS);
        Read(n, &p);
        GatherCells(n, p, &set, &nonZero);
    }
    double advanceUs = 0, agentUs = 0, pairsUs = 0, treeUs = 0;
    uint64_t cells = 0, pairs = 0, tree = 0;
    unsigned steadyAllocations = 0;
    for (unsigned f = 0; f < frames; ++f) {
        const unsigned before = s_allocations.load();
        const Clock::time_point t0 = Clock::now();
        AgentAdvanceTime(FRAME_MS);
        Read(n, &p);
        const Clock::time_point tAdvance = Clock::now();
        cells += GatherCells(n, p, &set, &nonZero);
        const Clock::time_point t1 = Clock::now();
        steadyAllocations = s_allocations.load() - before;
        pairs += GatherAllPairs(n, p);
        const Clock::time_point t2 = Clock::now();
        tree += GatherRtree(n, p, &values, &result);
        const Clock::time_point t3 = Clock::now();
        agentUs += Us(t1 - t0);
        advanceUs += Us(tAdvance - t0);
        pairsUs += Us(t2 - t1);
        treeUs += Us(t3 - t2);
        SendTime(FRAME_MS);
    }
    if (cells != pairs || tree != pairs)
        std::printf("the gathers differ: %llu %llu %llu\n", (unsigned long long)cells, (unsigned long long)pairs, (unsigned long long)tree);
    std::printf("%8u %12.1f %18.1f %18.1f %10.2f %14.1f %10.2f %12.1f %10u\n", n, advanceUs / frames, agentUs / frames, pairsUs / frames, pairsUs / agentUs, treeUs / frames, treeUs / agentUs,
        (double)pairs / frames / n, steadyAllocations);
    AgentUpdate(true);
    PropContextDestroy(context);
    PropContextSet(nullptr);
}

} // namespace

int main (int argc, char ** argv) {
    const bool quick = argc > 1 && !std::strcmp(argv[1], "--quick");
    std::printf("per frame of 16 ms, every agent gathering the agents within 2048 units (times in us)\n");
    std::printf("%8s %12s %18s %18s %10s %14s %10s %12s %10s\n", "agents", "advance", "advance + cells", "all pairs", "ratio", "R-tree", "ratio", "per agent", "allocs");
    Run(100, quick ? 20 : 200);
    Run(1000, quick ? 5 : 50);
    Run(10000, quick ? 1 : 5);
    // The agent channel registers itself at load; shut the channels down
    // as the program does, or their registry reports it at exit.
    MsgChannelDestroyAll();
    return 0;
}
