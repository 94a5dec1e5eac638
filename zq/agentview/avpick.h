// Picking and target cycling over the agent view's records: the agent
// under the cursor, with the under-cursor marks of the records near the
// pick ray, and a stable walk through the agents around the focus agent.
// Both take a filter mask and give an agent id (0: none).
//
// Game thread only.
#pragma once

#include "zq/agentview/avagent.h"

#include "base/rtl/math.h"

#include <cstdint>

// Picks are looked for no farther than this along the ray.
constexpr float AV_PICK_LIMIT = 5000;
// The under-cursor slack to enter and to stay.
constexpr float AV_PICK_SLACK_ENTER = 0.025f;
constexpr float AV_PICK_SLACK_STAY = 0.125f;
// A unit of filter weight counts as this much distance.
constexpr float AV_PICK_WEIGHT = 200;
// Cycling: the score bound, the weight of the bearing and of the filter.
constexpr float AV_CYCLE_MAX_SCORE = 4500;
constexpr float AV_CYCLE_BEARING = 3.1830988f;
constexpr float AV_CYCLE_WEIGHT = 750;

// The agent under the screen point (unprojected through the current view).
AgentId AvPickAgent (uint32_t mask, const MathVec2 & point);
// The same along a ray from origin with a unit direction.
AgentId AvPickAgentRay (uint32_t mask, const MathVec3 & origin, const MathVec3 & direction);
// A record with AV_FLAG_UNDER_CURSOR is being destroyed.
void AvPickForget (AvAgent * record);
unsigned AvPickUnderCursorCount ();

AgentId CycleTargetNearest (uint32_t mask);
AgentId CycleTargetNext (uint32_t mask);
AgentId CycleTargetPrevious (uint32_t mask);
// The next agent to the right (left) on the screen, through the view and
// projection transforms; past the last one it wraps around.
AgentId CycleTargetScreenNext (uint32_t mask);
AgentId CycleTargetScreenPrevious (uint32_t mask);
void CycleTargetReset ();
// A record in the cycle list is being destroyed.
void CycleTargetRemove (AvAgent * record);
