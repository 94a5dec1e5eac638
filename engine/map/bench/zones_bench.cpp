// Times the zones' population around the camera: filling the five windows
// from scratch and a one-tile camera step, at distance factors 1, 2 and 3,
// over a map of 98304 units covered by 64 zones whose definitions grow
// props at every level, and counts the props placed. No terrain: the
// placement tests that read it are left out of the figures.
#include "engine/map/writer/znwriter.h"
#include "engine/map/zones/znlocal.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace znwriter;

namespace {

double Now () {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return (double)count.QuadPart / (double)frequency.QuadPart;
}

const MathRect MAP_RECT = { -49152, -49152, 49152, 49152 };
constexpr unsigned STEPS = 200;

Zones * Make () {
    DefDesc def{ 1, {}, {}, {} };
    const LayerDesc layers[] = {
        { 0, 5, 0, 0.6f, 0.2f, 0, 2 },
        { 0, 15, 5, 0.5f, 0.2f, 1, 2 },
        { 1, 30, 10, 0.5f, 0.2f, 2, 2 },
        { 2, 60, 20, 0.5f, 0.3f, 3, 2 },
        { 2, 120, 40, 0.8f, 0.3f, 0, 2 },
    };
    for (const LayerDesc & l : layers) {
        def.layers.push_back(l);
        def.weights.push_back(0.5f);
        def.weights.push_back(1.0f);
        def.flags.push_back(0);
        def.flags.push_back(0);
    }
    std::vector<ZoneDescT> zones;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const float x0 = -49152 + (float)x * 12288 + 500;
            const float y0 = -49152 + (float)y * 12288 + 500;
            zones.push_back({ 1, (uint8_t)(x * 8 + y), 40000, Square(x0, y0, x0 + 11000, y0 + 11000) });
        }
    const std::vector<uint8_t> stripped = Stripped({ def }, zones, { 0 });
    TArray<uint8_t> bloated;
    if (!ZonesBloat(MAP_RECT, 0, (unsigned)stripped.size(), stripped.data(), &bloated))
        return nullptr;
    std::wstring names;
    for (unsigned i = 0; i < def.weights.size(); ++i) {
        names += L"prop" + std::to_wstring(i) + L".mdl";
        names.push_back(0);
    }
    names.push_back(0);
    return ZonesLoad(MAP_RECT, 0, bloated.Count(), bloated.Ptr(), names.c_str());
}

size_t Props (const Zones * zones) {
    size_t n = 0;
    for (const TArray<ZoneProp> & pool : zones->map.pools)
        n += pool.Count();
    return n;
}

} // namespace

int main () {
    for (float factor : { 1.0f, 2.0f, 3.0f }) {
        ZonesSetDistanceScale(factor);
        Zones * zones = Make();
        if (!zones) {
            std::printf("zones did not load\n");
            return 1;
        }
        double t0 = Now();
        ZonesUpdate(zones, { 0, 0, 0 }, { 100, 0, 0 });
        const double fill = Now() - t0;
        const size_t placed = Props(zones);
        t0 = Now();
        for (unsigned i = 1; i <= STEPS; ++i)
            ZonesUpdate(zones, { (float)i * 96, 0, 0 }, { (float)i * 96 + 100, 0, 0 });
        const double step = (Now() - t0) / STEPS;
        std::printf("factor %.0f: fill %.2f ms (%zu prop records), one-tile step %.3f ms on average\n", factor, fill * 1e3, placed, step * 1e3);
        ZonesDestroy(zones);
    }
    ZonesSetDistanceScale(1);
    return 0;
}
