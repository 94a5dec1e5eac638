// The cost of drawing a frame of models (queue, cull, sort, batch and
// submit) for 100, 1,000 and 10,000 models, and the allocations of a
// steady frame. The back end takes the commands and does nothing with
// them, so the figures are the core's own work.
#include "engine/gr/grdev.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtest/grtexdata.h"
#include "engine/gr/grtrans.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Every malloc and realloc of the program (the allocator's own included)
// passes here: the link wraps them.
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

// A back end that accepts every command.
int IDx9DdiExecute (uint32_t, uint32_t, const void *) {
    return 0;
}

namespace {

constexpr unsigned MATERIALS = 8;

struct Scene {
    HGrTexture texture = nullptr;
    std::vector<HGrMaterial> materials;
    std::vector<HGrGeoset> geosets;
    std::vector<HGrModel> models;
    HGrLightZone zone = nullptr;
    std::vector<HGrLight> lights;
};

// A strip of 12 triangles around the axis.
HGrGeoset Strip () {
    std::vector<MathVec3> points;
    std::vector<uint16_t> indices;
    for (unsigned i = 0; i < 14; ++i)
        points.push_back({ (float)(i / 2) - 3.5f, (float)(i % 2) - 0.5f, 0 });
    for (uint16_t i = 0; i < 12; ++i) {
        indices.push_back(i);
        indices.push_back((uint16_t)(i + 1 + (i % 2)));
        indices.push_back((uint16_t)(i + 2 - (i % 2)));
    }
    return GrGeosetCreate((unsigned)points.size(), GR_FVF_POSITION, points.data(), (unsigned)indices.size(), indices.data(), 0);
}

// count models over a field in front of the camera (a tenth of them
// behind it), with opaque, lit and translucent materials of several sort
// orders, lit by a zone of eight lights.
void Build (Scene * s, unsigned count) {
    s->texture = GrTestTextureCreate();
    const unsigned sortOrders[MATERIALS] = { 1, 2, 3, 12, 5, 8, 11, 15 };
    for (unsigned m = 0; m < MATERIALS; ++m) {
        uint32_t texOp = m < 4 ? 0 : 3;
        uint32_t texFlags = (m % 2) ? 0x21 : 0;
        s->materials.push_back(GrMaterialCreate(1, &s->texture, &texOp, &texFlags, nullptr, nullptr, 0, sortOrders[m]));
    }
    s->zone = GrLightZoneCreate(0);
    const uint8_t white[3] = { 255, 255, 255 };
    for (unsigned l = 0; l < 8; ++l)
        s->lights.push_back(GrLightCreateInZone(s->zone, GR_LIGHT_DIRECTIONAL, white, 1));
    srand(1);
    for (unsigned i = 0; i < count; ++i) {
        HGrGeoset g = Strip();
        s->geosets.push_back(g);
        HGrMaterial material = s->materials[i % MATERIALS];
        HGrModel model = GrModelCreate(1, &g, &material, nullptr, nullptr);
        float x = (float)(rand() % 2000) - 1000;
        float y = (float)(rand() % 2000) - 1000;
        float z = (i % 10 == 9) ? -100.0f : (float)(rand() % 900) + 50;
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, { x * z / 1000, y * z / 1000, z });
        GrModelSetTransform(model, 0);
        GrModelBindTransform(model);
        GrModelSetLightZone(1, &model, s->zone);
        s->models.push_back(model);
    }
}

void Destroy (Scene * s) {
    for (HGrModel m : s->models)
        HandleClose(m);
    for (HGrGeoset g : s->geosets)
        HandleClose(g);
    for (HGrMaterial m : s->materials)
        HandleClose(m);
    for (HGrLight l : s->lights)
        HandleClose(l);
    HandleClose(s->zone);
    HandleClose(s->texture);
}

using Clock = std::chrono::steady_clock;

double Us (Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

} // namespace

int main (int argc, char ** argv) {
    const bool quick = argc > 1 && !std::strcmp(argv[1], "--quick");
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    if (!device) {
        std::printf("no device\n");
        return 1;
    }
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, { -1000, -1000, 1000, 1000 }, 1000);
    std::printf("%8s %16s %12s %14s %12s %20s\n", "models", "render (us)", "submit (us)", "frame (us)", "per model", "steady allocations");
    for (unsigned count : { 100u, 1000u, 10000u }) {
        Scene scene;
        Build(&scene, count);
        // Warm-up: the sort groups, tables and queues reach their size.
        for (unsigned i = 0; i < 5; ++i) {
            GrDeviceRenderModels(device, count, scene.models.data(), 0);
            GrDeviceEndFrame(device);
        }
        unsigned rounds = (count >= 10000 ? 50 : 500) / (quick ? 10 : 1);
        Clock::duration render{}, submit{};
        unsigned before = s_allocations.load();
        for (unsigned i = 0; i < rounds; ++i) {
            auto t0 = Clock::now();
            GrDeviceRenderModels(device, count, scene.models.data(), 0);
            auto t1 = Clock::now();
            (void)GrDeviceFlush(device);
            auto t2 = Clock::now();
            render += t1 - t0;
            submit += t2 - t1;
        }
        unsigned allocations = s_allocations.load() - before;
        double r = Us(render) / rounds, s = Us(submit) / rounds;
        std::printf("%8u %16.1f %12.1f %14.1f %12.3f %20.2f\n", count, r, s, r + s, (r + s) / count, (double)allocations / rounds);
        Destroy(&scene);
    }
    HandleClose(device);
    // The count is live: building the scenes allocated.
    std::printf("mallocs counted over the whole run: %u\n", s_allocations.load());
    return 0;
}
