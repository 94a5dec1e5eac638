// Overlays: textured decals laid on the ground of the loaded map, each a
// reference-counted handle of up to MAP_OVERLAY_MAX_LAYERS texture layers
// with their own animation (alpha pulse, size pulse, spin). The map's
// overlay set lists them and draws them with the map's models; destroying
// the map lets go of them, and each is freed by its last handle's close.
#pragma once

#include "engine/agent/agentpoint.h"
#include "engine/gr/gr.h"

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/math.h"

#include <cstdint>

HANDLE_TYPE(HMapOverlay);
constexpr uint32_t MAP_OVERLAY_HANDLE_KEY = HandleKey('o', 'v', 'r', 'l');
constexpr unsigned MAP_OVERLAY_PARAMS = 7;
constexpr unsigned MAP_OVERLAY_MAX_LAYERS = 8;

// Layer flags.
constexpr uint32_t MAP_OVERLAY_ALPHA_PULSE = 0x1;
constexpr uint32_t MAP_OVERLAY_BLEND_ADD = 0x2;
constexpr uint32_t MAP_OVERLAY_SIZE_PULSE = 0x4;
constexpr uint32_t MAP_OVERLAY_STAGE_FLAG = 0x8;
constexpr uint32_t MAP_OVERLAY_SPIN = 0x10;
// Layer parameters.
constexpr unsigned MAP_OVERLAY_ALPHA_AMOUNT = 0;
constexpr unsigned MAP_OVERLAY_ALPHA_PHASE = 1;
constexpr unsigned MAP_OVERLAY_ALPHA_FREQUENCY = 2;
constexpr unsigned MAP_OVERLAY_SIZE_AMOUNT = 3;
constexpr unsigned MAP_OVERLAY_SIZE_PHASE = 4;
constexpr unsigned MAP_OVERLAY_SIZE_FREQUENCY = 5;
constexpr unsigned MAP_OVERLAY_SPIN_SPEED = 6;

struct MapOverlayParam {
    uint32_t layer;
    uint32_t param;
    float value;
};

// The state of one layer at a time of the set's clock.
struct MapOverlayFrame {
    uint8_t alpha;
    MathVec2 rotation;
    MathVec2 scale;
};

struct MapOverlaySet;

// Creation (a map must be loaded; null when the layer count is outside
// 1 .. MAP_OVERLAY_MAX_LAYERS or the rect is empty, logged). flags may be
// null.
[[nodiscard]] HMapOverlay MapOverlayCreateRect (const MathRect & rect, unsigned layerCount, const HGrTexture textures[], const uint32_t flags[]);
[[nodiscard]] HMapOverlay MapOverlayCreateSized (float halfSize, unsigned layerCount, const HGrTexture textures[], const uint32_t flags[]);
void MapOverlaySetPosition (HMapOverlay overlay, const AgentPoint & position, const MathVec2 & direction);
void MapOverlaySetRect (HMapOverlay overlay, const MathRect & rect);
void MapOverlaySetSize (HMapOverlay overlay, float halfSize);
// scale in (0, 1]; anything else is refused, logged.
void MapOverlaySetScale (HMapOverlay overlay, float scale);
void MapOverlaySetColour (HMapOverlay overlay, const uint8_t rgba[4]);
void MapOverlaySetAlpha (HMapOverlay overlay, uint8_t alpha);
// All or nothing: an entry past the layers or the parameters, or values
// that fail the validation, are refused (logged) and nothing changes.
bool MapOverlaySetParams (HMapOverlay overlay, unsigned count, const MapOverlayParam entries[]);
void MapOverlaySetLayerTexture (HMapOverlay overlay, unsigned layer, HGrTexture texture);
// A new reference the caller closes, or null.
HGrTexture MapOverlayGetLayerTexture (HMapOverlay overlay, unsigned layer);
void MapOverlayHide (HMapOverlay overlay);
void MapOverlayShow (HMapOverlay overlay);

// The layer's animation at time t of the set's clock.
MapOverlayFrame MapOverlayAnimate (HMapOverlay overlay, unsigned layer, double t);
// Whether the overlay waits to be projected again.
bool MapOverlayIsMarked (HMapOverlay overlay);

// The map's set: its clock advances while it lists overlays; the dirty
// flag (the camera moved) projects every overlay at the next collection.
void MapOverlaySetFree (MapOverlaySet * set);
void MapOverlaySetDirty (MapOverlaySet * set);
bool MapOverlaySetIsDirty (const MapOverlaySet * set);
double MapOverlaySetGetTime (const MapOverlaySet * set);
void MapOverlayAddModels (MapOverlaySet * set, float seconds, TArray<HGrModel> * models);
