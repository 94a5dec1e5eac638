// The agent view manager's frame for 100, 1,000 and 10,000 records walking
// over a 12,288-unit map: update, visibility and draw, one pick and one
// area query; beside it a plain walk over every record doing the same
// distance tests, and the allocations of a steady frame. Not a test: run
// it by hand.
#include "zq/agentview/avmanager.h"
#include "zq/agentview/avpick.h"

#include "zq/agentview/test/avagentdouble.h"
#include "zq/agentview/test/avmapdouble.h"

#include "base/rtl/handle.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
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

class CBenchRecord : public AvAgent {
public:
    explicit CBenchRecord(AgentId agent)
        : AvAgent(agent, AV_TYPE_GADGET) {}
    unsigned Animate (bool, float, TArray<HGrModel> *) override {
        UpdateDrawAlpha();
        return 0;
    }
};

uint32_t s_seed = 12345;
float Random (float range) {
    s_seed = s_seed * 1664525u + 1013904223u;
    return (float)(s_seed >> 8) / (float)(1u << 24) * range;
}

constexpr float MAP = 12288;

void Walk (unsigned count) {
    for (AgentId id = 1; id <= count; ++id) {
        avtest::AgentState & a = avtest::AgentDouble(id);
        a.point.x = std::fmod(a.point.x + a.velX * 0.016f + MAP, MAP);
        a.point.y = std::fmod(a.point.y + a.velY * 0.016f + MAP, MAP);
    }
}

double Frame (unsigned count, TArray<HGrModel> * models, TArray<AgentId> * ids) {
    const auto start = std::chrono::steady_clock::now();
    Walk(count);
    ManagerUpdate(0.016f);
    ManagerDraw(0.016f, models);
    AvPickAgentRay(AV_TYPE_GADGET, { 6000, 6000, -200 }, { 0.6f, 0.8f, 0 });
    ids->ArraySetCount(0);
    ManagerQueryRect({ 5000, 5000, 7000, 7000 }, AV_TYPE_GADGET, ids);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// The same per-record work without the partition: every record's distance
// to the eye and to the query rectangle.
double PlainWalk (unsigned count, std::vector<MathVec3> & points) {
    const auto start = std::chrono::steady_clock::now();
    Walk(count);
    unsigned near = 0, inside = 0;
    for (AgentId id = 1; id <= count; ++id) {
        const AgentPoint & p = avtest::AgentDouble(id).point;
        points[id - 1] = { p.x, p.y, 0 };
        const float dx = p.x - 6000, dy = p.y - 6000;
        near += dx * dx + dy * dy < 5000.0f * 5000.0f;
        inside += p.x >= 5000 && p.x < 7000 && p.y >= 5000 && p.y < 7000;
    }
    volatile unsigned sink = near + inside;
    (void)sink;
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main () {
    AvMapDoubleReset({ 0, 0, MAP, MAP });
    AvMapDoubleSetVisible(true);
    AvSetCamera({ 6000, 6000, -2000 }, { 6000, 6500, 0 });
    std::printf("%8s %14s %14s %18s\n", "records", "frame (us)", "plain (us)", "steady allocations");
    for (unsigned count : { 100u, 1000u, 10000u }) {
        ManagerInit();
        HModel model = ModelCreate(L"box", nullptr, 0, nullptr);
        for (AgentId id = 1; id <= count; ++id) {
            avtest::AgentState & a = avtest::AgentDouble(id);
            a.point = { Random(MAP), Random(MAP), 0, 0 };
            a.velX = Random(600) - 300;
            a.velY = Random(600) - 300;
            auto * record = new CBenchRecord(id);
            ManagerAdd(record);
            record->SetModel(model);
        }
        HandleClose(model);
        TArray<HGrModel> models;
        TArray<AgentId> ids;
        std::vector<MathVec3> points(count);
        for (int i = 0; i < 10; ++i)
            Frame(count, &models, &ids);
        const int frames = count >= 10000 ? 50 : 200;
        double total = 0, plain = 0;
        for (int i = 0; i < frames; ++i) {
            total += Frame(count, &models, &ids);
            plain += PlainWalk(count, points);
        }
        const unsigned before = s_allocations.load();
        Frame(count, &models, &ids);
        const unsigned steady = s_allocations.load() - before;
        std::printf("%8u %14.1f %14.1f %18u\n", count, total / frames, plain / frames, steady);
        ManagerShutdown();
    }
    return 0;
}
