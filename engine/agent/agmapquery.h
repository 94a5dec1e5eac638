// The map's path queries that the agent worlds use. The map core defines
// them over the loaded map's path maps; until it is linked, programs that
// carry the agent worlds link the flat-ground double of engine/agent/test.
#pragma once

#include "engine/agent/agentpoint.h"

// The point lies on the path map where the path map's nearest-location
// query puts it, inside no obstacle.
bool MapIsPointWalkable (const AgentPoint & point);

// Seconds (>= 0) until a circle of moverRadius at point, moving by velocity
// (units per second), first touches a path-map obstacle inside rect
// {x0, y0, x1, y1}; +infinity when none; 0 when it overlaps one and moves
// toward its centre. The obstacle's centre and radius come back.
float MapObstacleTimeToContact (const AgentPoint & point, const float velocity[2], float moverRadius, const float rect[4], float centre[2], float * radius);

// The straight walk from start along offset through the path map: at most
// maxPoints points (count in *count).
bool MapFindPath (const AgentPoint & start, const float offset[2], unsigned stop, unsigned maxPoints, unsigned * count, AgentPoint points[]);

// A path from `from` to `to` no longer than limit: at most maxPoints points.
bool MapFindPathTrack (const AgentPoint & from, const AgentPoint & to, float limit, unsigned maxPoints, unsigned * count, AgentPoint points[]);

// The distance between two points along the path map (straight when asked,
// or on one plane within 1 unit), at most limit + 1.
float MapGetPathDistance (const AgentPoint & a, const AgentPoint & b, float limit, bool straight);
