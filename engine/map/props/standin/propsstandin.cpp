// The map's props while the props module is not in the program: a map has
// no props, so nothing is added to a path map and every prop id is unknown
// (ignored).
#include "engine/map/map.h"
#include "engine/map/props/props.h"

void PropsGetCollision (Props *, TArray<CollisionPathVertex> *, TArray<CollisionPathPoint> *) {
}

const uint16_t * PropsGetGroupTable (Props *, unsigned * count) {
    *count = 0;
    return nullptr;
}

void MapPropAnimate (unsigned, uint32_t, unsigned) {
}
void MapPropSetColor (unsigned, const TeamColorInfo &) {
}
void MapPropResetColor (unsigned, unsigned) {
}
void MapPropSetObstacle (unsigned, unsigned, bool) {
}
void MapPropSetState (unsigned, unsigned) {
}
void MapPropSetTextureProc (unsigned, bool, FMapPropTextureProc) {
}
