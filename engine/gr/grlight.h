// Lights and light zones.
//
// Lights are directional or omni, with a colour, a second colour and, for
// omni lights, a position and a near and far range; an omni light whose
// near range is infinite reaches everything in its zone. Every light
// belongs to a zone; a model drawn in a zone is lit by the zone's lights
// and, unless the zone says otherwise, by the default zone's. A zone may
// file its attenuated omni lights in a spatial partition over a world
// rect, so that a draw finds them by area instead of testing every light.
//
// The back end holds 32 lights at once, one bit each in a light mask.
// This module keeps the slot table: a draw binds the lights that reach it
// to slots, least recently used first, and a light is sent to the back end
// only when its slot does not already hold it. Any change to a light drops
// its slot, so the next draw sends it again.
//
// Everything here runs on the thread that draws. Misuse ends in
// assertions.
#pragma once

#include "engine/gr/gr.h"
#include "engine/gr/grbound.h"

#include "base/rtl/math.h"

#include <cstdint>
#include <limits>

HANDLE_TYPE(HGrLight);
HANDLE_TYPE(HGrLightZone);

constexpr uint32_t GR_KEY_LIGHT = HandleKey('g', 'r', 'l', 't');
constexpr uint32_t GR_KEY_LIGHT_ZONE = HandleKey('g', 'r', 'l', 'z');

constexpr unsigned GR_LIGHTTYPES = 2;
constexpr unsigned GR_LIGHT_DIRECTIONAL = 0;
constexpr unsigned GR_LIGHT_OMNI = 1;

// The back end's light slots.
constexpr unsigned GR_LIGHT_SLOTS = 32;
// The range of a light that is not attenuated.
constexpr float UNATTENUATING_NEAR_DIST = std::numeric_limits<float>::infinity();

// Zone flags: models of the zone get its own lights only.
constexpr uint32_t GR_LIGHTZONE_NO_DEFAULT = 0x1;

// A light in the default zone (made first when missing); its colour is
// color[i] x intensity / 255. Null for a type that is not a light type.
[[nodiscard]] HGrLight GrLightCreate (unsigned type, const uint8_t color[3], float intensity);
[[nodiscard]] HGrLight GrLightCreateInZone (HGrLightZone zone, unsigned type, const uint8_t color[3], float intensity);
void GrLightSetColor (HGrLight light, const uint8_t color[3], float intensity);
void GrLightSetSecondaryColor (HGrLight light, const uint8_t color[3], float intensity);
// Directional lights: stored normalised; with useWorld rotated by the
// current world matrix first.
void GrLightSetDirection (HGrLight light, const MathVec3 & direction, bool useWorld);
// Omni lights: with useWorld moved by the current world matrix first.
void GrLightSetPosition (HGrLight light, const MathVec3 & position, bool useWorld);
void GrLightSetRange (HGrLight light, float nearRange, float farRange);
void GrLightEnable (HGrLight light);
void GrLightDisable (HGrLight light);

[[nodiscard]] HGrLightZone GrLightZoneCreate (uint32_t flags);
void GrLightZoneSelect (HGrLightZone zone);
// Gives the zone (null: the default zone) a new partition over world with
// cells of chunkTiles map tiles, and moves its attenuated omni lights into
// it.
void GrLightZoneSetPartition (HGrLightZone zone, const MathRect & world, unsigned chunkTiles);

// Inside the graphics core.
class CIGrLightZone;

CIGrLightZone * IGrLightZoneFromHandle (HGrLightZone zone);
void IGrLightZoneAddRef (CIGrLightZone * zone);
void IGrLightZoneRelease (CIGrLightZone * zone);
// The default zone becomes current.
void IGrLightZoneSelectDefault ();
// Null before any light or zone selection.
CIGrLightZone * IGrLightZoneGetCurrent ();
CIGrLightZone * IGrLightZoneGetDefault ();

// Binds the lights of zone (null: the current zone) and, unless the zone
// is the default one or says otherwise, the default zone's that reach
// bound, and queues those their slots do not hold on the device. The
// slots' bits go into *lightMask (cleared first) and *usedMask; slots
// already in *usedMask are not taken. False when the slots ran out.
bool IGrLightSelect (uint32_t deviceId, CIGrLightZone * zone, const GrBound & bound, bool allowOmni, uint32_t * lightMask, uint32_t * usedMask);
// Forgets every slot's owner: the next binding of every light sends it.
void IGrLightReleaseAll ();
// Adds the frame's largest number of lights bound by one zone selection
// to the light counter and starts counting again.
void IGrLightEndFrame ();

// For tests: the slot a light was last bound to, and the frame's largest
// count so far.
unsigned IGrLightGetSlot (HGrLight light);
unsigned IGrLightGetFrameMax ();
