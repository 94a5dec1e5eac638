// The camera's terrain clearance over the generated terrain of
// gmcamscript.h for 10,000 eyes (time and contacts, and the sum of the
// resting heights to compare with the native reference), then the
// allocations of steady camera frames. Not a test: run it by hand.
#include "zq/ui/game/bench/benchalloc.h"
#include "zq/ui/game/bench/gmcamscript.h"
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/test/gmavdouble.h"

#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charmove.h"

#include <atomic>
#include <chrono>
#include <cstdio>


namespace {

float Height (unsigned i, unsigned j, void *) {
    return camscript::Height(i, j);
}

} // namespace

int main () {
    using namespace camscript;
    const CamTerrainGrid grid = { 0.0f, 0.0f, SIZE, SIZE, CELLS, CELLS, Height, nullptr };
    unsigned contacts = 0;
    double sum = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (unsigned n = 0; n < EYES; ++n) {
        const Eye eye = EyeAt(n);
        unsigned contact = 0;
        const MathVec3 rest = CamTerrainClearance({ eye.x, eye.y, eye.z }, RADIUS, grid, &contact);
        contacts += contact;
        sum += rest.z;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("clearance: %u eyes in %.2f ms (%.2f us each), %u contacts, sum of heights %.1f\n", EYES, ms, ms * 1000.0 / EYES, contacts, sum);

    // Steady frames of the follow camera around a placed character.
    const float position[3] = { 1000.0f, 1000.0f, -40.0f };
    GmTestAgentSet(1, position, 100.0f);
    CharCliAgentSetControlled(1);
    CharCliSetFacing({ 1.0f, 0.0f });
    GmCamFollowAgent(1);
    MathVec3 eye, lookAt;
    float fov;
    for (unsigned i = 0; i < 100; ++i)
        GmCamUpdate(0.016f, &eye, &lookAt, &fov);
    const unsigned before = s_allocations.load();
    const auto frames = std::chrono::steady_clock::now();
    for (unsigned i = 0; i < 10000; ++i) {
        if (i % 100 == 0)
            GmCamWheel(i % 200 ? 1.0f : -1.0f);
        GmCamUpdate(0.016f, &eye, &lookAt, &fov);
    }
    const double frameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frames).count();
    std::printf("camera frames: 10000 in %.2f ms, %u allocations\n", frameMs, s_allocations.load() - before);
    return 0;
}
