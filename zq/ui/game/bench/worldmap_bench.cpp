// The world map's costs: the frontier tracing of 50, 200 and 800 control
// points (the field's sampling alone and the whole trace, the sampled
// field written out for the contour peer), and a frame of the world map
// with every tag of its world. Not a test: run it by hand, then
// frontier_contourpy.py on the fields it wrote.
#include "zq/ui/game/bench/benchalloc.h"
#include "zq/ui/game/map/mapfrontier.h"
#include "zq/ui/game/map/worldmap.h"
#include "zq/ui/uitest.h"

#include "zq/char/cli/charmission.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missionlocal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms (Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Control points of two owners over 20,000 by 15,000 map units, the same
// for each run (a small linear congruential generator).
std::vector<MapFrontierPoint> Points (unsigned count) {
    // The seed is a local constant, so each call restarts the sequence and a smaller count yields
    // the first points of a larger one.
    std::vector<MapFrontierPoint> points;
    uint32_t seed = 12345;
    auto next = [&] {
        // The unsigned arithmetic wraps at 32 bits, which serves as the generator's modulus.
        seed = seed * 1664525u + 1013904223u;
        // Drops the low 8 bits, the weakest of such a generator, and keeps 24, which a float holds
        // exactly. The result is at least 0 and below 1.
        return (float)(seed >> 8) / (float)(1u << 24);
    };
    for (unsigned i = 0; i < count; ++i) {
        // The declarators are evaluated in order, so x takes the first draw and y the second.
        // Swapping them would change every point.
        const float x = next() * 20000, y = -next() * 15000;
        // The border between the owners is a sine wave around x = 10,000. At y = 0 it lies at
        // 10,000, and near y = -3,142 at 7,000, so a point at x = 8,000 there belongs to owner 1.
        points.push_back({ i, x < 10000 + 3000 * std::sin(y / 2000) ? 0 : 1, { x, y } });
    }
    return points;
}

void Frontier (unsigned count, const char * dir) {
    const std::vector<MapFrontierPoint> points = Points(count);
    const MapFrontierParams params;
    // The bounds start inside out so that the first point replaces all four. This needs at least
    // one point, which every count in main gives.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const MapFrontierPoint & p : points) {
        x0 = std::min(x0, p.pos.x - params.endDistance);
        x1 = std::max(x1, p.pos.x + params.endDistance);
        y0 = std::min(y0, p.pos.y - params.endDistance);
        y1 = std::max(y1, p.pos.y + params.endDistance);
    }
    // Rounds up so that the cells cover the whole box: a span of 10.2 cells takes 11 columns.
    const unsigned cols = (unsigned)std::ceil((x1 - x0) / params.cell), rows = (unsigned)std::ceil((y1 - y0) / params.cell);
    // The field as the trace samples it.
    std::vector<float> field((size_t)cols * rows);
    auto start = Clock::now();
    // Rows are the outer loop and columns lie next to each other in memory. The first sample sits
    // one cell in from the corner (x0, y0), not on it.
    for (unsigned j = 0; j < rows; ++j)
        for (unsigned i = 0; i < cols; ++i)
            field[(size_t)j * cols + i] = MapFrontierEvaluate(points, params, 0, { x0 + (float)(i + 1) * params.cell, y0 + (float)(j + 1) * params.cell }).value;
    const double sampling = Ms(start);
    double best = 1e30;
    size_t chainCount = 0, nodes = 0;
    // The fastest of three runs is the one least disturbed by other work on the machine. Each run
    // starts with an empty chain vector, and the node count is reset so that it describes one run,
    // not the sum.
    for (int run = 0; run < 3; ++run) {
        std::vector<MapFrontierChain> chains;
        start = Clock::now();
        MapFrontierTrace(points, params, 0, &chains);
        best = std::min(best, Ms(start));
        chainCount = chains.size();
        nodes = 0;
        for (const MapFrontierChain & c : chains)
            nodes += c.nodes.size();
    }
    std::printf("frontier of %u control points: %u x %u samples; the field sampled point by point for the peer %.1f ms; the trace with its own sampling %.1f ms (best of 3), %zu chains of %zu nodes\n", count, cols, rows, sampling, best, chainCount, nodes);
    // Output to a pipe or file is buffered, so the flush makes the line visible before the next,
    // slower count begins.
    std::fflush(stdout);
    const std::string path = std::string(dir) + "/frontier" + std::to_string(count) + ".f32";
    // If the file cannot be opened, the field is not written and the run goes on. The directory
    // must already exist, as fopen does not create it.
    if (FILE * f = std::fopen(path.c_str(), "wb")) {
        // The file holds two 32-bit sizes, columns then rows, followed by the floats row by row,
        // all in the machine's byte order. A reader has to follow this layout.
        const uint32_t dims[2] = { cols, rows };
        std::fwrite(dims, sizeof(dims), 1, f);
        std::fwrite(field.data(), sizeof(float), field.size(), f);
        std::fclose(f);
    }
}

class Bench : public uitest::Interface {
public:
    void TestBody () override {}

    // Sets the fixture up and tears it down itself, so one call is complete and the caller needs
    // no other step.
    void WorldMapFrame (unsigned world) {
        SetUp();
        FrameId map = 0;
        unsigned tags = 0;
        In([&] {
            const EventSize size = { 1024, 768 };
            EventRaise(m_context, EVENT_DISPLAY_SIZE, sizeof(size), &size, true, false);
            // Rounds up to whole 32-bit words, so 33 missions would take two. Every bit is set,
            // which includes the spare ones in the last word.
            std::vector<uint32_t> words((MISSIONS + 31) / 32, 0xffffffffu);
            (void)CharCliSetTravelBits((unsigned)words.size(), words.data());
            MissionCliContext()->mapKind = MISSION_MAP_GAME;
            map = FrameCreate(UiGetRootFrame(), 0xa0, 133, WorldMapProc, reinterpret_cast<void *>((uintptr_t)world), nullptr);
            FrameSetPos(map, { 0, 0 });
            FrameSetSize(map, { 1024, 768 });
        });
        for (int i = 0; i < 10; ++i)
            Pass(16);
        In([&] {
            // A tag's child id is the first tag id plus an offset below MISSIONS, so probing the
            // whole range counts the tags that exist for this world.
            for (int32_t id = WORLD_MAP_CHILD_TAG_FIRST; id < WORLD_MAP_CHILD_TAG_FIRST + (int32_t)MISSIONS; ++id)
                tags += FrameGetChild(map, id) ? 1 : 0;
        });
        const unsigned frames = 100;
        const unsigned before = s_allocations.load();
        const auto start = Clock::now();
        for (unsigned f = 0; f < frames; ++f)
            Pass(16);
        const double ms = Ms(start);
        std::printf("world map of world %u with %u tags: %.3f ms a frame (the interface's whole pass), %u allocations in %u frames\n", world, tags, ms / frames, s_allocations.load() - before, frames);
        std::fflush(stdout);
        // The map is destroyed while the interface still stands, before TearDown.
        In([&] { FrameDestroy(map); });
        TearDown();
    }
};

} // namespace

int main (int argc, char ** argv) {
    testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest removes the flags it recognises from argv, so the first argument left is the
    // output directory. Without one, the files go to the current directory.
    const char * dir = argc > 1 ? argv[1] : ".";
    for (unsigned count : { 50u, 200u, 800u })
        Frontier(count, dir);
    unsigned best = 0, most = 0;
    for (unsigned world = 0; world < CONST_WORLDS; ++world) {
        unsigned n = 0;
        ConstMissionGetWorldMissions(world, &n);
        // The strict comparison keeps the lowest world number on a tie, and world 0 if no world
        // has missions.
        if (n > most) {
            most = n;
            best = world;
        }
    }
    Bench bench;
    bench.WorldMapFrame(best);
    return 0;
}
