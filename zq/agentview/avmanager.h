// The manager of the agent view's records: every record registered by its
// agent id, characters (type 219) in one list and the others in a second.
//
// Game thread only.
#pragma once

#include "zq/agentview/avagent.h"

// Registers a constructed record at its agent id; the slot must be free.
void ManagerAdd (AvAgent * record);
// Unregisters, flushes and deletes a record; the count drops to the
// highest occupied id + 1.
void ManagerDestroyAgent (AvAgent * record);
// Null for an id at or beyond the count or an empty slot.
AvAgent * ManagerFindAgent (AgentId agent);
// The highest occupied id + 1 (0 when empty).
unsigned ManagerGetCount ();
// Destroys every record, in id order, and frees the registry.
void ManagerShutdown ();
