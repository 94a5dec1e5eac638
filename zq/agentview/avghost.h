// Ghosts: free-standing effect models of the agent view (a spell at a
// point, an effect riding on an agent or one of its attachment points, a
// beam between two agents, a ripple on the water under a swimmer). A ghost
// plays one sequence, may follow an agent or face another, and ends by
// itself after its duration: it stops its emitters, waits until their
// particles have died and is then recycled.
//
// Game thread only.
#pragma once

#include "zq/agentview/avtrigger.h"

#include "engine/agent/agentpoint.h"
#include "engine/gr/grmodel.h"
#include "engine/model/mdlapi.h"

#include "base/rtl/array.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/list.h"
#include "base/rtl/math.h"

#include <cstdint>

constexpr uint32_t GHOST_FLAG_CENTER_ON_BODY = 0x1;
// From a file: made without the preload check; and with the model's
// creation flags 10 in place of 2.
constexpr uint32_t GHOST_FLAG_NO_PRELOAD = 0x2;
constexpr uint32_t GHOST_FLAG_FILE_MODEL_FLAGS = 0x4;
constexpr uint32_t GHOST_FLAG_WATER_EFFECT = 0x8;
constexpr uint32_t GHOST_FLAG_ENDING = 0x10;
constexpr uint32_t GHOST_FLAG_BEAM = 0x20;
constexpr uint32_t GHOST_FLAG_MOVED = 0x40;
constexpr uint32_t GHOST_FLAG_FOLLOW_AGENT = 0x80;
constexpr uint32_t GHOST_FLAG_AIM = 0x100;
// A water effect floats this far above the water level.
constexpr float GHOST_WATER_OFFSET = 0.5f;
// The code of an action that changes a ghost's sequence.
constexpr uint32_t ACTION_GHOST_CHANGE_SEQUENCE = 28;

struct AvGhost;
using FGhostCallback = void (*)(AvGhost * ghost);

struct AvGhost {
    AgentId agent;
    uint32_t attachKey;
    FGhostCallback onEnd; // at the start of the end
    MathVec2 direction;
    uint32_t flags;
    HModel model;
    AgentId secondAgent;
    MathVec3 position;
    TList<IAgentView::CTrigger> triggers;
    TLink<AvGhost> link;
    AvGhost();
};

// Each works on a duplicate of the handle. A duration of 0 plays the
// sequence once for its length; +infinity never ends by itself.
AvGhost * AvGhostCreate (HModel model, uint32_t sequence, float duration, const MathVec3 & point, uint32_t flags);
// At the agent's view position (its centre with GHOST_FLAG_CENTER_ON_BODY);
// (0, 0, 0) with the model left where it is when the agent has no record.
AvGhost * AvGhostCreateOnAgent (HModel model, uint32_t sequence, float duration, AgentId agent, uint32_t flags);
// From a model file at the point: unless flags hold GHOST_FLAG_NO_PRELOAD
// the file must be preloaded, else null (also when the file does not
// make a model).
AvGhost * AvGhostCreateFromFile (const wchar_t file[], uint32_t sequence, float duration, const MathVec3 & point, uint32_t flags);
void AvGhostFollowAgent (AvGhost * ghost, AgentId agent);
void AvGhostSetBeamTarget (AvGhost * ghost, AgentId agent);
void AvGhostSetAimTarget (AvGhost * ghost, AgentId agent);
void AvGhostSetDirection (AvGhost * ghost, const MathVec2 & direction);
// 0 leaves the scale.
void AvGhostSetScale (AvGhost * ghost, float scale);
void AvGhostPlaySequence (AvGhost * ghost, uint32_t sequence);
// Shifts the model's base texture to the team colour (ids as the team
// colours' table takes them).
void AvGhostSetTeamColor (AvGhost * ghost, unsigned colorId);
// A ghost of the model file standing on the ground at the map point
// (AvMapMakePoint), calling onEnd at the start of its end.
AvGhost * AvGhostCreateAtMapPoint (FileId file, const AgentPoint & point, float duration, uint32_t flags, FGhostCallback onEnd);
// Starts the end after delay seconds.
void AvGhostFadeOut (AvGhost * ghost, float delay);
// The first water effect that follows the agent, or null.
AvGhost * AvGhostFind (AgentId agent);
void AvGhostDestroy (AvGhost * ghost);
// Recycles last frame's destroyed ghosts, then moves, turns and updates
// every active one into list; whether list's count changed.
bool AvGhostUpdateAll (float seconds, TArray<HGrModel> * list);
unsigned AvGhostActiveCount ();
// Releases and frees every ghost.
void AvGhostClearAll ();
