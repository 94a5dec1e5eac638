// The map's visibility list as the terrain's tests script it: the map's own
// reads a loaded map's visibility data.
#include "engine/map/terrain/test/trnwriter.h"

#include "engine/map/map.h"

namespace {

std::vector<uint32_t> s_visRows(25, ~0u);

} // namespace

std::vector<uint32_t> & TrnTestVisRows () {
    return s_visRows;
}

const uint32_t * MapGetVisList (unsigned, unsigned, const uint32_t ** end) {
    *end = s_visRows.data() + s_visRows.size();
    return s_visRows.data();
}
