// The plane of the map double has no cube maps. A file of its own, so a
// program that links another double of it (the composite's mission
// double) takes only one.
#include "engine/map/map.h"

HGrTextureCube MapGetCubeMapByIndex (unsigned) {
    return nullptr;
}
