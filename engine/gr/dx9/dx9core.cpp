// The core as the back end sees it: the callback table each context's
// creation hands over, and the one call beside it. Kept apart from the
// entry, so that a program whose own stand-in takes the entry's place
// still links the core's hand-over.
#include "engine/gr/dx9/dx9local.h"

#include "base/rtl/err.h"

namespace {

IGrDdiCallbacks s_callbacks;
bool s_haveCallbacks;
FDdiModelGetTransforms3x4 s_modelTransforms3x4;

} // namespace

void IDxCoreReceive (const IGrDdiCallbacks & callbacks) {
    s_callbacks = callbacks;
    s_haveCallbacks = true;
}

const IGrDdiCallbacks & IDxCore () {
    if (!s_haveCallbacks)
        FATAL("The back end asks the core before a context's creation handed it the callbacks");
    return s_callbacks;
}

void IDx9DdiSetModelTransforms3x4 (FDdiModelGetTransforms3x4 proc) {
    s_modelTransforms3x4 = proc;
}

void IDxCoreModelGetTransforms3x4 (uint32_t modelId, unsigned submodel, unsigned * count, const float ** matrices) {
    if (!s_modelTransforms3x4)
        FATAL("The back end asks the core for model transforms it was not handed");
    s_modelTransforms3x4(modelId, submodel, count, matrices);
}
