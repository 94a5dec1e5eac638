// The doubles of the model calls the agent view's tests need beyond what
// the model library gives.
#include "zq/agentview/test/avmodeldouble.h"

#include "engine/model/mdlmodel.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

namespace avtest {

namespace {

struct Injected {
    std::map<uint32_t, std::vector<MathVec3>> points;
    float particleLife = 0;
    unsigned stops = 0;
};
// By record: every handle of a record answers the same.
std::map<const IModel *, Injected> s_injected;
// By file name.
std::map<std::wstring, bool> s_missing;
std::map<std::wstring, unsigned> s_preloads;
std::map<std::wstring, uint32_t> s_dataFlags;
// By record and slot.
std::map<std::pair<const IModel *, unsigned>, std::array<float, 4>> s_textureColors;

} // namespace

bool ModelDoubleTextureColor (HModel model, unsigned slot, float rgba[4]) {
    auto it = s_textureColors.find({ IModelFromHandle(model), slot });
    if (it == s_textureColors.end())
        return false;
    std::copy(it->second.begin(), it->second.end(), rgba);
    return true;
}

void ModelDoubleSetAttachPoints (HModel model, uint32_t key, const std::vector<MathVec3> & points) {
    s_injected[IModelFromHandle(model)].points[key] = points;
}

void ModelDoubleClearAttachPoints (HModel model) {
    s_injected[IModelFromHandle(model)].points.clear();
}

void ModelDoubleSetParticleLife (HModel model, float seconds) {
    s_injected[IModelFromHandle(model)].particleLife = seconds;
}

unsigned ModelDoubleStops (HModel model) {
    auto it = s_injected.find(IModelFromHandle(model));
    return it == s_injected.end() ? 0 : it->second.stops;
}

void ModelDoubleSetMissing (const std::wstring & fileName, bool missing) {
    s_missing[fileName] = missing;
}

unsigned ModelDoublePreloads (const std::wstring & fileName) {
    return s_preloads[fileName];
}

void ModelDoubleSetDataFlags (const std::wstring & fileName, uint32_t flags) {
    s_dataFlags[fileName] = flags;
}

void ModelDoubleReset () {
    s_injected.clear();
    s_missing.clear();
    s_preloads.clear();
    s_dataFlags.clear();
    s_textureColors.clear();
}

} // namespace avtest

using namespace avtest;

// The test program links with ModelStopEmitting and ModelPreload wrapped
// (by their mangled names): the stops are counted and a test's particle
// lifetime answered, and files a test names missing are not there.
extern "C" float __real__Z17ModelStopEmittingP8HModel__ (HModel model);
extern "C" float __wrap__Z17ModelStopEmittingP8HModel__ (HModel model) {
    const float life = __real__Z17ModelStopEmittingP8HModel__(model);
    Injected & i = s_injected[IModelFromHandle(model)];
    ++i.stops;
    return i.particleLife > 0 ? i.particleLife : life;
}

// Preloads are answered here without the model library's cache, which
// would keep a model past the test.
extern "C" bool __wrap__Z12ModelPreloadPKw (const wchar_t fileName[]) {
    ++s_preloads[fileName];
    return std::wstring(fileName) != L"missing" && !s_missing[fileName];
}

void ModelSetTextureColor (HModel model, unsigned slot, float red, float green, float blue, float alpha) {
    s_textureColors[{ IModelFromHandle(model), slot }] = { red, green, blue, alpha };
}

uint32_t ModelGetDataFlags (HModel model) {
    wchar_t name[64];
    ModelGetFileName(model, 64, name);
    auto it = s_dataFlags.find(name);
    return it == s_dataFlags.end() ? 0 : it->second;
}

// The test program links with ModelGetAttachPoints wrapped (by its mangled
// name).
extern "C" void __real__Z20ModelGetAttachPointsP8HModel__jP6TArrayI8MathVec39ArrayHeapES5_ (HModel model, uint32_t key, TArray<MathVec3> * positions, TArray<MathVec3> * directions);
extern "C" void __wrap__Z20ModelGetAttachPointsP8HModel__jP6TArrayI8MathVec39ArrayHeapES5_ (HModel model, uint32_t key, TArray<MathVec3> * positions, TArray<MathVec3> * directions) {
    auto it = s_injected.find(IModelFromHandle(model));
    if (it == s_injected.end() || it->second.points.empty()) {
        __real__Z20ModelGetAttachPointsP8HModel__jP6TArrayI8MathVec39ArrayHeapES5_(model, key, positions, directions);
        return;
    }
    auto points = it->second.points.find(key);
    if (points == it->second.points.end())
        return;
    for (const MathVec3 & p : points->second) {
        if (positions)
            positions->ArrayAdd(p);
        if (directions)
            directions->ArrayAdd({ 0, 1, 0 });
    }
}

// The interface textures of the composites' item icons: the tests have
// none.
void ModelLoadUiTexture (const wchar_t[], HGrTexture * texture, uint32_t, HGrTexture * mask, uint32_t) {
    *texture = nullptr;
    *mask = nullptr;
}
