// The outside path-finding library's navigation mesh as the map core calls
// it: when a mesh is loaded it answers the map's altitude, walk and path
// queries in place of the path maps.
#pragma once

#include "engine/agent/agentpoint.h"

#include "base/rtl/math.h"

struct PeObject;

[[nodiscard]] PeObject * PeCreate ();
// A mesh from the Pathex chunk (none for 0 bytes); null when it does not
// load.
[[nodiscard]] PeObject * PeCreateFromData (unsigned bytes, const void * data);
void PeDestroy (PeObject * object);
bool PeIsLoaded (const PeObject * object);
[[nodiscard]] bool PeQueryHeight (PeObject * object, const MathVec2 & point, float * altitude);
void PeFindPath (PeObject * object, const AgentPoint & from, const AgentPoint & to, unsigned maxCount, unsigned * count, AgentPoint points[]);
void PeWalk (PeObject * object, const AgentPoint & start, const MathVec2 & movement, bool stopAtContact, unsigned maxCount, unsigned * count, AgentPoint points[]);
