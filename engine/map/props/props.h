// The map's props as the path map build reads them when a map is bloated.
#pragma once

#include "engine/map/collision/collapi.h"

#include "base/rtl/array.h"

#include <cstdint>

struct Props;

// Appends the pathable props' collision points and the pairs of points of
// their portals.
void PropsGetCollision (Props * props, TArray<CollisionPathVertex> * collisionPoints, TArray<CollisionPathPoint> * portalPoints);
// The prop index of every path map (entry 0 for the ground) and its count.
const uint16_t * PropsGetGroupTable (Props * props, unsigned * count);
