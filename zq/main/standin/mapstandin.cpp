// Stand-in of the map core and environment until they are part of the
// program: no map is loaded, so every query answers for none.
#include "zq/cinematic/cli/cineextern.h"
#include "zq/gadget/cli/gadgetextern.h"
#include "zq/mission/cli/mcextern.h"

bool MapIsPathDataInSync () {
    return false;
}
void MapEnterCinematic () {
}
void MapLeaveCinematic () {
}
unsigned MapGetMissionId () {
    return 0;
}
float MapGetTerrainAltitude (float, float) {
    return 0;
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
