// What the tests see of the graphics core's image operations as they run
// in place of the core.
#pragma once

#include <cstdint>

struct GrImageDoubleCounts {
    uint32_t loads;
    uint32_t allocs;
    uint32_t frees;
    uint32_t blts;
    uint32_t scales;
    uint32_t encodes;
};
extern GrImageDoubleCounts g_grImageDouble;
