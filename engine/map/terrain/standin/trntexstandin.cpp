// The texturing state until it exists: every chunk's texture task runs
// through at no cost and leaves one solid material pending.
#include "engine/map/terrain/trntex.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grmat.h"

#include "base/rtl/handle.h"

bool TerrainTexRunStep (ITerrain::Terrain *, ITerrain::Chunk * chunk, ITerrain::Task * task, int64_t *) {
    if (task->phase == 5) {
        const uint32_t color = 0xFF808080;
        HGrTexture solid = GrTextureCreateSolidEx(&color, 0);
        const uint32_t op = 7, flags = 18;
        HGrMaterial material = GrMaterialCreate(1, &solid, &op, &flags, nullptr, nullptr, 0, 0);
        HandleCloseSafe(solid);
        TerrainChunkSetPendingMaterial(chunk, material);
        HandleCloseSafe(material);
    }
    ++task->phase;
    return true;
}

void TerrainTexDiscard (ITerrain::Terrain *) {}
