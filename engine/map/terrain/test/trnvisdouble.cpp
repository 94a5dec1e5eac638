// The map's visibility list and cube maps as the terrain's tests script
// them: the map's own read a loaded map's data.
#include "engine/map/terrain/writer/trnwriter.h"

#include "engine/map/terrain/terrain.h"

namespace {

std::vector<uint32_t> s_visRows(25, ~0u);
HGrTextureCube s_cube = nullptr;
MathVec3 s_cubeQuestion = {};

const uint32_t * VisList (unsigned, unsigned, const uint32_t ** end) {
    *end = s_visRows.data() + s_visRows.size();
    return s_visRows.data();
}

bool IsCreated () {
    return s_cube != nullptr;
}

HGrTextureCube CubeMapAt (const MathVec3 & position) {
    s_cubeQuestion = position;
    return s_cube;
}

// The rows follow the camera's chunk.
const TerrainMapQuery s_query = { IsCreated, CubeMapAt, VisList, nullptr };

// Every program that links the double asks it (an object library, linked
// whole, so this runs before the first test).
[[maybe_unused]] const bool s_installed = (TerrainSetMapQuery(&s_query), true);

} // namespace

std::vector<uint32_t> & TrnWriterVisRows () {
    return s_visRows;
}

void TrnWriterSetMapCube (HGrTextureCube cube) {
    s_cube = cube;
}

MathVec3 TrnWriterCubeQuestion () {
    return s_cubeQuestion;
}
