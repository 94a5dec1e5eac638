// For the model tests: guarded copies of their inputs, and the model
// writer's encoders of the packed encodings.
#pragma once

#include "base/rtl/testguard.h"
#include "engine/model/writer/mdlencode.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace mdltest {

using namespace mdlwriter;

// A copy of bytes whose end touches a page that faults on any access, so
// that a read past the input ends the test.
using CGuarded = CTestGuarded;

} // namespace mdltest
