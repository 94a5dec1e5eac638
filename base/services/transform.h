// Transform chains: a byte block run through a list of conversion steps.
#pragma once

#include "base/rtl/array.h"

#include <cstdint>

// One step: writes its result for bytes bytes at data into output (given
// empty); false stops the chain.
using FTransformStep = bool (*)(unsigned bytes, const void * data, void * context, TArray<uint8_t> * output);

// Runs steps[first] to steps[end - 1] over the block. output receives the
// result of the last step that succeeded, or a copy of the input when none
// did. Returns the index of the first step not done (end when all were).
unsigned TransformChainRun (unsigned bytes, const void * data, unsigned first, unsigned end, const FTransformStep steps[], void * context, TArray<uint8_t> * output);
