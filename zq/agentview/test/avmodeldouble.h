// Doubles of the model calls the agent view's tests need beyond what the
// model library gives.
#pragma once

#include "engine/model/model.h"

#include <string>
#include <vector>

namespace avtest {

// Doubles. The model library moves attachment points only by the bones of
// an animated skeleton: the tests place them where they need them, through
// a wrap of ModelGetAttachPoints that answers these points for the models
// given them and asks the model library for every other.
void ModelDoubleSetAttachPoints (HModel model, uint32_t key, const std::vector<MathVec3> & points);
void ModelDoubleClearAttachPoints (HModel model);
// ModelStopEmitting, ModelPreload and ModelGetDataFlags are not in the
// model library yet: the double answers a particle lifetime a test gives
// a model and counts the calls; every file preloads but "missing" and
// those a test marks as not downloaded; data flags are what a test gives a
// model (0 else).
void ModelDoubleSetParticleLife (HModel model, float seconds);
unsigned ModelDoubleStops (HModel model);
void ModelDoubleSetMissing (const std::wstring & fileName, bool missing);
unsigned ModelDoublePreloads (const std::wstring & fileName);
void ModelDoubleSetDataFlags (const std::wstring & fileName, uint32_t flags);
// ModelSetTextureColor is not in the model library yet: the double keeps
// the last colour each model's slot was given; false when none was.
bool ModelDoubleTextureColor (HModel model, unsigned slot, float rgba[4]);
// Forgets the points, lifetimes, counts and colours.
void ModelDoubleReset ();

} // namespace avtest
