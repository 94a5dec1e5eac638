// The map's props, cinematics, environment and path queries as the game
// clients and the agents see them while the program has no map: every
// query answers for none.
#include "engine/frame/frame.h"
#include "engine/map/map.h"
#include "engine/sound/snd.h"
#include "zq/agentview/av.h"
#include "zq/cinematic/cli/cineextern.h"
#include "zq/composite/composite.h"
#include "zq/download/download.h"
#include "zq/gadget/cli/gadgetcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/mcextern.h"
#include "zq/mission/cli/missioncli.h"

#include <cmath>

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

// The agents' path queries: no path map, so no point lies on one, nothing
// is in the way, no path leads anywhere.
bool MapIsOnPathMap (const AgentPoint &) {
    return false;
}
float MapQueryObstacle (const MathVec2 &, const MathVec2 &, float, const MapRect &, MathVec2 *, float *) {
    return INFINITY;
}
void MapFindPath (const AgentPoint &, const MathVec2 &, unsigned, unsigned, unsigned * pathCount, AgentPoint[]) {
    *pathCount = 0;
}
void MapFindPathTrack (const AgentPoint &, const AgentPoint &, float, unsigned, unsigned * pathCount, AgentPoint[]) {
    *pathCount = 0;
}
float MapGetPathDistance (const AgentPoint &, const AgentPoint &, float limit, bool) {
    return limit + 1;
}
