// The map's visibility list and cube maps as the terrain's tests script
// them: the map's own read a loaded map's data.
#include "engine/map/terrain/test/trnwriter.h"

#include "engine/map/map.h"

namespace {

std::vector<uint32_t> s_visRows(25, ~0u);
HGrTextureCube s_cube = nullptr;
MathVec3 s_cubeQuestion = {};

} // namespace

std::vector<uint32_t> & TrnTestVisRows () {
    return s_visRows;
}

const uint32_t * MapGetVisList (unsigned, unsigned, const uint32_t ** end) {
    *end = s_visRows.data() + s_visRows.size();
    return s_visRows.data();
}

void TrnTestSetMapCube (HGrTextureCube cube) {
    s_cube = cube;
}

MathVec3 TrnTestCubeQuestion () {
    return s_cubeQuestion;
}

bool MapIsCreated () {
    return s_cube != nullptr;
}

HGrTextureCube MapGetCubeMapAt (const MathVec3 & position) {
    s_cubeQuestion = position;
    return s_cube;
}
