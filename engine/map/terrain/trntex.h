// The texturing state's part in a chunk's texture task, as the update calls
// it: the steps after its start (phases 1 to 5), each charging its units to
// the run's allowance. Shared by engine/map/terrain/*.cpp only.
#pragma once

#include "engine/map/terrain/trnlocal.h"

#include <cstdint>

// Runs the task's current phase when it fits; true when the phase ran (the
// phase advances; after phase 5 the chunk has its pending material).
[[nodiscard]] bool TerrainTexRunStep (ITerrain::Terrain * terrain, ITerrain::Chunk * chunk, ITerrain::Task * task, int64_t * allowance);
// Abandons the texturing state's work on its current chunk.
void TerrainTexDiscard (ITerrain::Terrain * terrain);
