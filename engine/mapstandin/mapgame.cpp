// The map's props, cinematics and environment as the game clients see them
// while the program has no map: every query answers for none.
#include "engine/map/map.h"
#include "zq/cinematic/cli/cineextern.h"
#include "zq/gadget/cli/gadgetextern.h"
#include "zq/mission/cli/mcextern.h"

uint32_t MapGetMissionId () {
    return 0;
}
float MapGetTerrainAltitude (const MathVec2 &, float) {
    return 0;
}
void MapCinematicBegin () {
}
void MapCinematicEnd () {
}
bool MapIsPathDataInSync () {
    return false;
}
void MapSetTerrainOption (uint32_t) {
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
void EnvFade (uint32_t, uint32_t, float) {
}
void EnvSwitchOn (unsigned) {
}
void EnvSwitchOff () {
}
