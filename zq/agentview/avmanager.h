// The manager of the agent view's records: every record registered by its
// agent id, characters (type 219) in one list and the others in a second,
// each filed in a spatial partition by the circle of its position and
// radius. It updates and draws the records once a frame, hides and shows
// them all, keeps the focus and the two name-tag masks.
//
// Game thread only.
#pragma once

#include "zq/agentview/avagent.h"

#include "engine/gr/grmodel.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"

#include <cstdint>

// Manager flags.
constexpr uint32_t MANAGER_FLAG_CINEMATIC = 0x1;
constexpr uint32_t MANAGER_FLAG_VIEWING_OTHER = 0x4;
// The partition's chunk size in tiles, and the visibility range.
constexpr unsigned MANAGER_PARTITION_CHUNK = 8;
constexpr float MANAGER_VIS_RANGE = 5000;
constexpr unsigned MANAGER_VIS_LEVEL_SHIFT = 2;

// The camera the records fade by and the visibility is marked from.
void AvSetCamera (const MathVec3 & eye, const MathVec3 & target);
const MathVec3 & AvGetCameraEye ();
// The horizontal unit view direction ((1, 0) when looking straight down).
MathVec2 AvGetViewDirection2d ();
float AvGetCameraDistance (const MathVec3 & point);

// At the agent view's start: the partition over the loaded map, focus,
// masks, flags and counters zeroed.
void ManagerInit ();
// Registers a constructed record at its agent id; the slot must be free.
void ManagerAdd (AvAgent * record);
// Unregisters, flushes and deletes a record (the effect models waiting for
// it or aimed at it go); the count drops to the highest occupied id + 1.
void ManagerDestroyAgent (AvAgent * record);
// Null for an id at or beyond the count or an empty slot.
AvAgent * ManagerFindAgent (AgentId agent);
// The record only when it is of that type.
AvAgent * ManagerFindChar (AgentId agent);
AvAgent * ManagerFindGadget (AgentId agent);
AvAgent * ManagerFindItem (AgentId agent);
// The highest occupied id + 1 (0 when empty).
unsigned ManagerGetCount ();
// Destroys every record, in id order, closes the deferred and frame
// models and frees the registry and the partition.
void ManagerShutdown ();

// Closes the deferred models, advances the characters' stored statistics,
// then updates every record in id order and refiles it in the partition.
void ManagerUpdate (float seconds);
// Advances the marker angle, marks the visible records, lets the
// characters then the others push their models and appends every frame
// model to models (which owns one reference; the manager keeps the other
// until the next draw).
void ManagerDraw (float seconds, TArray<HGrModel> * models);
// Whether the record was in a visible cell at the last draw.
bool ManagerIsVisible (const AvAgent * record);
// The frame models of the last draw.
const TArray<HGrModel> & ManagerGetFrameModels ();

// Appends the id of every record passing FilterTest(mask), in id order.
void ManagerEnumAgents (uint32_t mask, TArray<AgentId> * ids);
// Appends the id of every record filed in the partition's cells over
// rect that passes FilterTest(mask), each once. The draw's visibility
// marks are left as they are.
void ManagerQueryRect (const MathRect & rect, uint32_t mask, TArray<AgentId> * ids);

// Nested: n hides need n shows.
void ManagerHideAgents ();
void ManagerShowAgents ();
bool ManagerAgentsShown ();

void ManagerSetTagAlwaysMask (uint32_t mask);
void ManagerSetTagNearbyMask (uint32_t mask);
void ManagerRefreshTagFlags (AvAgent * record);

void ManagerSetFlags (uint32_t bits);
void ManagerClearFlags (uint32_t bits);
bool ManagerTestFlags (uint32_t bits);
// Whether the view is not on this client's own character: an observer's,
// or one following another agent or a map marker.
bool ManagerIsViewingOther ();

// The focus: an agent; 0 when its slot holds no record.
void ManagerSetFocusAgent (AgentId agent);
AgentId ManagerGetFocusAgent ();
// The focus on a map marker: the focus agent goes to 0 and the focus point
// to the marker's point on the ground. A marker the character client does
// not know is refused, logged, and changes nothing.
bool ManagerSetFocusMarker (uint32_t marker);
// The marker last focused; 0 once an agent takes the focus.
uint32_t ManagerGetFocusMarker ();
void ManagerSetFocusPoint (const MathVec3 & point);
const MathVec3 & ManagerGetFocusPoint ();

// The count of characters toward combat alert; releasing at 0 is refused
// with a log line.
void ManagerAddAlert ();
void ManagerReleaseAlert ();
bool ManagerIsAlert ();

// Closed at the start of the next update.
void ManagerReleaseModelLater (HModel model);

void ManagerSetFloaterContext (void * context);
void * ManagerGetFloaterContext ();
