// The map's props: the fixed objects placed on a map, each a model file
// shown at a position with an orientation and a scale, optionally with a
// key by which the game addresses it. One Props object holds a map's props;
// the props chunk fills it, the map's frame updates and draws it, and the
// path map build reads its collision data.
//
// A prop's model is made the first time a frame shows the prop. Prop
// indices come from outside the module (the path map, the game); an index
// that names no prop is logged once per object and does nothing.
#pragma once

#include "engine/map/collision/collapi.h"
#include "engine/model/mdlapi.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"

#include <cstdint>

struct Props;
struct MapParams;
struct MsProgress;

// Prop flags (the record's flag byte).
constexpr uint32_t PROP_FLAG_NO_OUTLINE = 0x01;
constexpr uint32_t PROP_FLAG_ALWAYS = 0x02;
constexpr uint32_t PROP_FLAG_KEY_PLAIN = 0x04;
constexpr uint32_t PROP_FLAG_MODEL_FLAG = 0x08;
constexpr uint32_t PROP_FLAG_KEYED = 0x10;
constexpr uint32_t PROP_FLAG_CUBE_MAP = 0x20;
constexpr uint32_t PROP_FLAG_RENDER_TARGET = 0x40;
constexpr uint32_t PROP_FLAG_NO_SIGHT = 0x80;

// The view distance: the detail level times the step, at most the maximum.
constexpr double PROPS_VIEW_DISTANCE_STEP = 21504.0;
constexpr double PROPS_VIEW_DISTANCE_MAX = 36864.0;
// The partition's cells: 16 tiles of 96 units.
constexpr unsigned PROPS_CELL_TILES = 16;
// The chunk's signature and versions.
constexpr uint32_t PROPS_SIGNATURE = 0x39583392;
constexpr uint8_t PROPS_VERSION = 17;
constexpr uint8_t PROPS_VERSION_ALT = 18;
// Bounds of the chunk's data: a prop count is a u16; a scale lies in
// (0, PROPS_SCALE_MAX); positions lie within PROPS_COORD_MAX of the origin
// (the range the rounding of outline points takes).
constexpr unsigned PROPS_MAX = 0xFFFF;
constexpr float PROPS_SCALE_MAX = 10000.0f;
constexpr float PROPS_COORD_MAX = 2097151.0f;
// The vis modes of the debug display, 6 (none) at creation.
constexpr unsigned PROPS_VIS_MODES = 7;

// One row of PropsGetPlacements.
struct PropPlacement {
    const wchar_t * modelFile;
    MathVec3 position;
    MathVec3 forward;
    MathVec3 up;
    float scale;
    // 0xFFFFFFFF without a key.
    uint32_t key;
    uint32_t flags;
    uint32_t index;
};

using FPropTextureCallback = void (*)(HGrTexture texture, uint32_t userValue, uint32_t isSlot2);

// The detail level of later creates and imports (1 at start; 0 is 1).
void PropsSetDetail (unsigned level);
unsigned PropsGetDetail ();

// Life. PropsDataImport reads a bloated chunk; names is the chunk's
// dependency names (each zero-terminated, ended by an empty one). With
// keepCollision the collision records stay in the object. Null for a
// corrupt chunk (logged).
[[nodiscard]] Props * PropsCreate (const MapParams & params);
[[nodiscard]] Props * PropsDataImport (const MapParams & params, unsigned bytes, const void * data, const wchar_t names[], bool keepCollision);
// Appends the bloated chunk of a stripped one; false for a corrupt chunk.
[[nodiscard]] bool PropsDataBloat (unsigned bytes, const void * data, const wchar_t names[], MsProgress * progress, TArray<uint8_t> * out);
void PropsDestroy (Props * props);

// The axes of a stripped record's angles (radians), and its scale code.
void PropsAnglesToAxes (float x, float y, float z, MathVec3 * forward, MathVec3 * up);
float PropsScaleFromCode (uint8_t code);

// Queries by prop index.
unsigned PropsGetCount (const Props * props);
// Null while the prop has no model.
const wchar_t * PropsGetModelName (Props * props, unsigned index);
// A duplicate the caller closes, or null.
HModel PropsGetModel (Props * props, unsigned index);
// -1 when no prop has the key.
int PropsFindKey (const Props * props, uint32_t key);
void PropsGetPlacements (Props * props, TArray<PropPlacement> * rows);
float PropsGetMaxViewDistance (const Props * props);
unsigned PropsGetVisMode (const Props * props);

// The map's props as the path map build reads them when a map is bloated.
// Appends the pathable props' collision points and the pairs of points of
// their portals.
void PropsGetCollision (Props * props, TArray<CollisionPathVertex> * collisionPoints, TArray<CollisionPathPoint> * portalPoints);
// The prop index of every path map (entry 0 for the ground) and its count.
const uint16_t * PropsGetGroupTable (Props * props, unsigned * count);

// Changes by prop index.
void PropsRestoreTexture (Props * props, unsigned index, uint32_t blitTexId);
void PropsPlaySequence (Props * props, unsigned index, uint32_t sequence, uint32_t flags);
void PropsSetColor (Props * props, unsigned index, const float values[5]);
void PropsSetTextureCallback (Props * props, unsigned index, uint32_t userValue, FPropTextureCallback callback);
void PropsCycleVisMode (Props * props);
void PropsSetOcclusionFade (Props * props, bool enabled);

// Per frame: the lists of the props near the camera, then the draw passes
// (reflection: the reflection list; else the main list, whose models also
// fade when they hide the target). The second list, when given, takes the
// models of the props drawn with the scene's render target.
void PropsUpdate (Props * props, const MathVec3 & eye, const MathVec3 & target, float distanceLimit);
unsigned PropsRender (Props * props, bool reflection, float seconds, uint32_t frame, TArray<HGrModel> * models, TArray<HGrModel> * models2);

// Segments against a prop: its bounding cylinder (maxDistance becomes the
// horizontal distance to the entry), then the graphics models it drew this
// frame (each hit shortens maxDistance).
bool PropsIntersectBounds (Props * props, unsigned index, const MathVec3 & start, const MathVec3 & direction, float * maxDistance);
bool PropsIntersectModels (Props * props, unsigned index, const MathVec3 & start, const MathVec3 & direction, float * maxDistance);
// A segment against the collision layers of the props of the main list: the
// nearest hit's distance (lowered from *distance), prop index and 1-based
// layer; both 0 without a hit.
bool PropsIntersectCollision (Props * props, const MathVec3 & start, const MathVec3 & end, float * distance, unsigned * propIndex, uint32_t * propLayer);
// The altitude of a prop's collision layer (0-based) below a point, probed
// with the radius; false (altitude 0) without a prop, model or hit.
bool PropsQueryAltitude (Props * props, unsigned index, uint32_t layer, const MathVec3 & point, float range, float * altitude);
