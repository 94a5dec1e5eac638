// A double of the map core's queries for the agent view's tests: a map
// rectangle, a height field given as a plane (z = a x + b y + c), surface
// kinds by rectangle, the ground normal of the plane, and no line of sight
// blocked (the sound engine's test, under the models). It stands in for
// the map core, which the program links in its place.
#pragma once

#include "engine/map/map.h"

#include <cstdint>

constexpr unsigned AV_MAP_DOUBLE_SURFACES = 16;
void AvMapDoubleReset (const MapRect & rect);
void AvMapDoubleSetSlope (float a, float b, float c);
// Points inside the rectangle report the kind; later rectangles win.
void AvMapDoubleAddSurface (const MapRect & rect, uint32_t kind);
// Altitude queries on a plane other than 0 fail while set.
void AvMapDoubleFailPlanes (bool fail);
// Rays meet the terrain at this distance (0: never).
void AvMapDoubleSetTerrainHit (float distance);
// Terrain lines are eight points on the plane; a ridge raises the middle
// ones to this height (0: none).
void AvMapDoubleSetRidge (float z);
// The water level (0 at reset).
void AvMapDoubleSetWaterLevel (float level);
// Every visibility bit set (true) or none.
void AvMapDoubleSetVisible (bool all);
// How many altitude queries have been made.
unsigned AvMapDoubleAltitudeQueries ();
