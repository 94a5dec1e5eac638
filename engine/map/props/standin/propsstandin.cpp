// The game's prop calls that the props do not answer yet: a team colour
// row, a prop's path obstacles and states, and the team texture procedure.
// They change nothing.
#include "engine/map/map.h"

void MapPropSetColor (unsigned, const TeamColorInfo &) {
}
void MapPropSetObstacle (unsigned, unsigned, bool) {
}
void MapPropSetState (unsigned, unsigned) {
}
void MapPropSetTextureProc (unsigned, bool, FMapPropTextureProc) {
}
