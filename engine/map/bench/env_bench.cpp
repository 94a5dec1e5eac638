// Times EnvUpdate per frame with 10, 100 and 1,000 local environments,
// circles and 32-point outlines, with the camera's target walking across
// the area they cover: without a device (the blend, lights, fog, wind and
// post-processing values), then over the recording back end, where the
// sky and the cloud layers are updated too (the back end's own work, kept
// small by flushing and forgetting its records each frame, is counted in).
#include "engine/map/environment/env.h"
#include "engine/map/writer/mapwriter.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grtest/grrecord.h"

#include "base/rtl/handle.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Seconds since an arbitrary zero point, so only the difference of two readings means anything.
// Dividing by the counter's frequency makes the unit independent of the machine's tick rate.
double Now () {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return (double)count.QuadPart / (double)frequency.QuadPart;
}

const MathRect MAP_RECT = { -49152, -49152, 49152, 49152 };
// Centres fall within AREA / 2, or 20000, of the origin and no outline reaches more than 1.2 *
// 4000 = 4800 from its centre, so everything stays inside the 49152 of MAP_RECT.
constexpr float AREA = 40000.0f;
constexpr unsigned FRAMES = 20000;

// Builds the environment chunk in memory. Most pools get two entries that differ, so that a local
// environment using entry 1 has something to blend against entry 0. Pools 4, 5 and 6 have a single
// entry, and an index into them must stay 0.
MapBytes Chunk (unsigned locals, bool shapes) {
    MapWriterEnvironment w;
    const float water[10] = {};
    const uint8_t grey[3] = { 128, 128, 128 };
    const uint8_t blue[3] = { 200, 100, 50 };
    w.pools[0] = { MapWriteEnvClouds(0, 0, 1000, 0, 0, 0xFFFF), MapWriteEnvClouds(128, 64, 2500, 255, 32, 0xFFFF) };
    w.pools[1] = { MapWriteEnvPost(0, 0, 0, grey), MapWriteEnvPost(64, 128, 192, blue) };
    w.pools[2] = { MapWriteEnvFog(grey, 5000, 15000, -1000, -1000), MapWriteEnvFog(blue, 100, 9000, 200, -300) };
    w.pools[3] = { MapWriteEnvLights(grey, 10, grey, 20), MapWriteEnvLights(blue, 128, blue, 255) };
    w.pools[4] = { MapWriteEnvName(0xFFFF) };
    w.pools[5] = { MapWriteEnvSky(false, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 32768, 32768, 0, 0) };
    w.pools[6] = { MapWriteEnvWater(1, 7, water, 0xC080B0D0, 0x60808080, 0xFFFF, 0xFFFF) };
    w.pools[7] = { MapWriteEnvWind(0, 0, 0, 0), MapWriteEnvWind(64, 10, 128, 100) };
    // The seed depends on the count alone and the outline branch draws no numbers, so circles and
    // outlines of one count share the same centres and radii and their times can be compared.
    std::mt19937 rng(1000 + locals);
    std::uniform_real_distribution<float> pos(-AREA / 2, AREA / 2);
    std::uniform_real_distribution<float> radius(1500, 4000);
    for (unsigned i = 0; i < locals; ++i) {
        MapWriterEnvironment::Local l = {};
        for (unsigned k = 0; k < 8; ++k)
            l.index[k] = (k == 4 || k == 5 || k == 6) ? 0 : 1;
        l.x = (int32_t)pos(rng);
        l.y = (int32_t)pos(rng);
        // The inner radius is three tenths of the outer one: r = 2000 gives 600 and 2000.
        const float r = radius(rng);
        l.inner = (uint32_t)(r * 0.3f);
        l.outer = (uint32_t)r;
        w.locals.push_back(l);
        if (shapes) {
            MapWriterEnvironment::Shape shape;
            shape.envIndex = (uint16_t)i;
            for (unsigned p = 0; p < 32; ++p) {
                // The points go once round the centre in steps of a 32nd of a turn. The wobble has
                // five lobes between 0.8 and 1.2 times r, so r = 2000 gives distances from 1600 to
                // 2400 and an outline that is concave between the lobes.
                const float a = (float)p * 6.2831853f / 32;
                const float wobble = 1.0f + 0.2f * std::sin(5 * a);
                shape.points.push_back({ (float)l.x + r * wobble * std::cos(a), (float)l.y + r * wobble * std::sin(a) });
            }
            w.shapes.push_back(shape);
        }
    }
    w.hasShapes = shapes;
    return MapWriteEnvironment(w);
}

} // namespace

int main () {
    std::printf("EnvUpdate per frame, %u frames, target walking across %.0f units\n", FRAMES, AREA);
    for (bool device : { false, true }) {
        HGrDevice dev = nullptr;
        if (device) {
            GrRecordReset();
            dev = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
            GrDeviceSetDefault(dev);
            std::printf("over the recording back end, with the sky and the cloud layers:\n");
        }
        for (bool shapes : { false, true }) {
            for (unsigned locals : { 10u, 100u, 1000u }) {
                // The chunk outlives the environment made from it, which is destroyed at the end
                // of the same pass.
                const MapBytes chunk = Chunk(locals, shapes);
                Environment * env = EnvImport(MAP_RECT, (unsigned)chunk.size(), chunk.data(), nullptr, nullptr, nullptr);
                if (!env) {
                    std::printf("the chunk of %u environments did not load\n", locals);
                    return 1;
                }
                double weighed = 0;
                const double start = Now();
                for (unsigned f = 0; f < FRAMES; ++f) {
                    const float t = (float)f / FRAMES;
                    // x runs evenly from -20000 to 20000 while y swings up to 13333 either way
                    // over nearly two sine waves. Frame 10000 has t = 0.5 and so x = 0 and y about
                    // -3725.
                    const MathVec3 target = { -AREA / 2 + AREA * t, AREA / 3 * std::sin(t * 12.0f), 0 };
                    EnvUpdate(env, nullptr, 0.016f, target, { 0, 0, 1 });
                    // The sum becomes the mean weight in the printed line, which shows how much
                    // the walking target really met the local environments. A mean near zero would
                    // mean that the time covers little blending.
                    weighed += env->gatherTotal;
                    if (dev) {
                        (void)GrDeviceFlush(dev);
                        GrRecordClearCalls();
                    }
                }
                const double seconds = Now() - start;
                // Seconds to microseconds per frame: 0.1 s over 20000 frames prints as 5.00.
                std::printf("%-8s %5u environments: %8.2f us per frame (mean weight %.3f)\n", shapes ? "outlines" : "circles", locals, seconds * 1e6 / FRAMES, weighed / FRAMES);
                EnvDestroy(env);
            }
        }
        if (dev) {
            // The default is cleared before the handle is closed, so that it does not go on naming
            // a closed device.
            GrDeviceSetDefault(nullptr);
            HandleClose(dev);
        }
    }
    return 0;
}
