// Inside the map library, for tests: the visibility sweep's output before
// the frustum clip, the pyramid levels, the sweep count and the heights.
#pragma once

#include <cstdint>

uint32_t * IMapVisGetSweep (unsigned type);
uint32_t * IMapVisGetLevel (unsigned type, unsigned level);
// The bits of level 0's word `word` of a row for the columns in
// [first, end) that lie on the map.
uint32_t IMapVisSpanMask (int first, int end, unsigned word);
// Builds levels 1 to 4 of a type from its level 0.
void IMapVisBuildPyramid (unsigned type);
unsigned IMapVisGetSweepCount ();
float IMapVisGetHeight (unsigned x, unsigned y, bool high);
