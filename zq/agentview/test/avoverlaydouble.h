// A double of the map's overlays and light blocks for the agent view's
// tests: each overlay is a record of what it was last given (its kind,
// size or rectangle, position, colour and layer textures), and the light
// blocks are what the test sets.
#pragma once

#include "engine/map/environment/env.h"
#include "engine/map/map.h"
#include "engine/map/mapoverlay.h"

#include <cstdint>
#include <vector>

struct AvOverlayRecord {
    bool rect = false;
    float halfSize = 0;
    MathRect bounds = {};
    AgentPoint position = {};
    MathVec2 direction = {};
    uint8_t colour[4] = { 255, 255, 255, 255 };
    unsigned layerCount = 0;
    // The overlay's own references, and the handles it was given.
    HGrTexture textures[MAP_OVERLAY_MAX_LAYERS] = {};
    HGrTexture given[MAP_OVERLAY_MAX_LAYERS] = {};
    uint32_t flags[MAP_OVERLAY_MAX_LAYERS] = {};
    // Every parameter set, in order.
    std::vector<MapOverlayParam> params;
};

// The record behind an overlay handle (null for none).
const AvOverlayRecord * AvOverlayDoubleGet (HMapOverlay overlay);
// Overlays alive.
unsigned AvOverlayDoubleCount ();
// The blocks MapGetLighting answers (both zero until set).
void AvOverlayDoubleSetLighting (unsigned type, const EnvLighting & lighting);
