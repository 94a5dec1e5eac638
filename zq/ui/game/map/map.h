// The mission map: the window that shows the map of the area the player
// is in (the "MapWindow" floating dialog, and the map embedded in the world
// map frame), and the map view that draws a world's map image.
//
// Map units: one map unit is 96 world units; map x grows to the east and
// map y to the south from a world's north-west corner. Geometry is placed
// at (x, -y), so that y grows upward like frame coordinates.
#pragma once

#include "base/rtl/math.h"
#include "engine/frame/frame.h"

#include <cstdint>

// The window's frame procedure. A frame with MAP_WINDOW_STYLE_EMBEDDED
// keeps a fixed zoom, centred on the mission, and points a shadow wedge at
// the anchor its parent gives with MAP_WINDOW_MSG_SET_ANCHOR.
int32_t MapWindow (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t MAP_WINDOW_STYLE_EMBEDDED = 0x1000;
constexpr uint32_t MAP_WINDOW_MSG_SET_ANCHOR = FRAME_MSG_EX; // const MathVec2 * in the parent's units
// Raised to the parent when something is dropped on the loaded map: the
// world point as const MathVec2 *.
constexpr uint32_t MAP_WINDOW_NOTIFY_DROP = 6;

constexpr float MAP_UNIT = 96.0f; // world units
constexpr float MAP_ZOOM_MIN = 1.0f;
constexpr float MAP_ZOOM_MAX = 3.5f;
constexpr float MAP_OWN_IMAGE_ZOOM = 2.5f;
// The explored map's blocks are this many map units on a side.
constexpr float MAP_EXPLORED_BLOCK = 32.0f;
// Marker ids the markers layer keeps an entry for; a higher id from the
// server is refused, logged.
constexpr unsigned MAP_MARKER_IDS_MAX = 4096;
// Quads one geometry set indexes with 16-bit indices; more are cut, logged
// once.
constexpr unsigned MAP_QUADS_MAX = 16384;

// Whether the current mission is shown in its own image rather than on
// its world's map: while observing, or when the mission has its own map
// image, mission flag 0x40000 is set and the map is not an outpost.
bool MapIsOwnImageMode ();
// Whether the explored map marks the block of a map point as explored.
// Without explored dimensions everything counts as explored; a point off
// the explored map, or a block past the bits the server sent, does not.
bool MapWindowIsExplored (const MathVec2 & mapPoint);
