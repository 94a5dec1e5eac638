// The game view tests' double of the agent view: agents by id with a
// position, a height and status bits, set by the test. It takes the stand-in's
// place in the interface's test program, so the camera and walking can follow
// agents the tests place.
#pragma once

#include "base/rtl/math.h"
#include "engine/model/mdlapi.h"

#include <cstdint>

void GmTestAgentSet (unsigned agentId, const float position[3], float height, uint32_t status = 0);
// A placed agent's facing, its kind (type, allegiance, class flag) and the
// opacity the view last gave it; the focus agent.
void GmTestAgentSetFacing (unsigned agentId, float x, float y);
// A placed agent's movement as its view shows it (AvGetVelocity; zero
// unless set).
void GmTestAgentSetVelocity (unsigned agentId, const MathVec3 & velocity);
void GmTestAgentSetKind (unsigned agentId, uint32_t type, uint8_t allegiance, bool classFlag);
uint8_t GmTestAgentGetAlpha (unsigned agentId);
// A placed agent's statistics (which make its character known), and its
// colour id, name colour, level and professions.
struct CharStatInfo;
void GmTestAgentSetStats (unsigned agentId, const CharStatInfo & energy, const CharStatInfo & health);
void GmTestAgentSetLook (unsigned agentId, uint8_t colorId, uint32_t nameColor, uint8_t level, uint8_t primary, uint8_t secondary);
void GmTestSetFocusAgent (unsigned agentId);
// The player whose character an agent is (0 none, as for an agent not placed).
void GmTestAgentSetPlayer (unsigned agentId, unsigned playerId);
// The model the view shows for a placed agent (the test keeps it).
void GmTestAgentSetModel (unsigned agentId, HModel model);
// A placed agent's combo state (AvGetComboState; any value, as the view
// would never give).
void GmTestAgentSetComboState (unsigned agentId, uint32_t state);
// The focus marker (AvGetFocusMarker) and the footprint grid
// (AvGetFootprintGrid, width by height cells; 0 by 0 none).
void GmTestSetFocusMarker (uint32_t markerId);
void GmTestSetFootprintGrid (unsigned width, unsigned height, const uint16_t cells[]);
// A placed agent's action state (AvGetActionState).
void GmTestAgentSetActionState (unsigned agentId, uint32_t state);
// The enumeration and the area query list every placed agent (the kind
// masks are not told apart).
// The targeting calls the view made, as "name mask" lines, and the
// automatic target the view answers.
#include <string>
#include <vector>
std::vector<std::string> & GmTestTargetCalls ();
void GmTestSetAutoTarget (unsigned agentId);
void GmTestAgentRemove (unsigned agentId);
// The seconds of each draw the view asked for. The draw adds no models,
// or with boxes on a box over each placed agent (off releases them).
std::vector<float> & GmTestDrawCalls ();
void GmTestAgentSetBoxes (bool on);
// At each draw, where the look-at point the view last handed over lies in
// the draw's transforms (x / w, y / w; the centre of a view drawn through
// its camera).
std::vector<MathVec2> & GmTestDrawCentres ();
void GmTestAgentClear ();
// The agent the pick answers (0 none) and the masks it was asked with.
void GmTestSetPickAgent (unsigned agentId);
std::vector<uint32_t> & GmTestPickMasks ();
// The camera the view handed the agent view last.
void GmTestGetAvCamera (float eye[3], float target[3]);
// The command flags shown in the world, as "set FLAG X Y PLANE" and
// "clear FLAG" lines.
std::vector<std::string> & GmTestCommandFlagCalls ();
// The agent view's starts, stops and the seconds of each update.
struct GmTestAvRun {
    unsigned starts;
    unsigned stops;
    std::vector<float> updates;
};
GmTestAvRun & GmTestAvRuns ();
// Whether the view last hid the agents (AvHideAgents) or showed them.
bool GmTestAgentsHidden ();
// The tag masks the view last gave (AvSetTagAlwaysMask, AvSetTagNearbyMask).
uint32_t GmTestTagAlwaysMask ();
uint32_t GmTestTagNearbyMask ();
