// Inside the props module.
#pragma once

#include "engine/map/props/props.h"

#include "engine/services/partition.h"

#include "base/rtl/array.h"
#include "base/rtl/hash.h"

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

namespace IProps {

struct ModelData {
    THashLink<ModelData> m_link;
    wchar_t * name;
    float radius;
    float top;
    float bottom;
    // MODEL_DATA_*.
    uint32_t flags;
    const wchar_t * GetKey () const { return name; }
};
constexpr uint32_t MODEL_DATA_BOUNDS = 0x1;
constexpr uint32_t MODEL_DATA_NO_FADE = 0x2;

struct KeyNode {
    THashLink<KeyNode> m_link;
    uint32_t key;
    uint32_t propIndex;
    uint32_t GetKey () const { return key; }
};

struct Prop {
    uint16_t colorIndex = 0;
    uint16_t callbackIndex = 0;
    IPartition::Link link;
    uint32_t index = 0;
    MathVec3 position = {};
    MathVec3 forward = {};
    MathVec3 up = {};
    float scale = 1;
    ModelData * modelData = nullptr;
    HModel model = nullptr;
    uint32_t lastFrame = 0;
    uint32_t lastUpdate = 0;
    uint32_t grIndex = 0;
    uint32_t grCount = 0;
    uint32_t sequenceId = 0;
    uint32_t sequenceFlags = 0;
    uint32_t flags = 0;
    float opacity = 1.0f;
    float hold = 1.5f;
    uint32_t pointCount = 0;
    uint32_t firstPoint = 0;
    KeyNode * keyNode = nullptr;
    wchar_t * textureName = nullptr;
};

struct Color {
    uint32_t check;
    float values[5];
};

struct Callback {
    uint32_t userValue;
    FPropTextureCallback callback;
};

} // namespace IProps

struct Props {
    // Fades a prop that stands between the camera and its target.
    static void UpdateOpacity (Props * props, float seconds, IProps::Prop * prop);

    TArray<IProps::KeyNode> keyNodes;
    THash<IProps::KeyNode> keyHash;
    THash<IProps::ModelData> modelHash;
    TArray<IProps::Color> colors;
    TArray<IProps::Callback> callbacks;
    TArray<CollisionPathPoint> points;
    float maxViewDistance = 0;
    uint32_t fadeDisabled = 0;
    uint32_t visMode = 6;
    TArray<IProps::Prop *> alwaysList;
    MathVec3 eye = {};
    float viewDistance = 0;
    MathVec3 viewVector = {};
    MathVec3 viewDirection = { 0, 1, 0 };
    TPartition<IProps::Prop> partition;
    uint32_t viewRadius = 0;
    uint32_t visLevel = 0;
    TArray<IProps::Prop *> propArray;
    TArray<HGrModel> grModels;
    TArray<IProps::Prop *> reflectionList;
    TArray<IProps::Prop *> mainList;
    uint32_t updateCounter = 1;
    TArray<CollisionPathVertex> collisionPoints;
    TArray<uint16_t> groupTable;
    TArray<CollisionPathPoint> portalPoints;
    HGrTexture renderTarget = nullptr;
    // An index that named no prop has been logged.
    bool badIndexLogged = false;
};

// The prop of an index, or null (logged once per object).
IProps::Prop * IPropsGet (Props * props, unsigned index);
void IPropsInit (Props * props, const MapParams & params);
// Files a new prop of a bloated record's fields.
IProps::Prop * IPropCreate (Props * props, unsigned index, const wchar_t modelFile[], const MathVec3 & position, const MathVec3 & forward, const MathVec3 & up, float scale, float cullRadius, uint32_t flags);
void IPropCreateModel (Props * props, IProps::Prop * prop);
// The debug display of a vis mode on a prop's model (leaving mode 5 sets
// the model's display back first).
void IPropApplyVisMode (IProps::Prop * prop, unsigned mode, unsigned oldMode);
// One step of the fade: a prop that hides the target keeps its opacity
// for its hold time, then fades to 0.2; once clear it waits until its hold
// is back at 0.5 s and returns to full opacity. Whether the opacity changed.
bool IPropsStepOpacity (IProps::Prop * prop, bool occluding, float seconds);
// The fade of a prop hiding the target, after its models were gathered.
// The props of the main list advanced and their graphics models gathered
// (also into models2 for those of flag 0x40); the props of the reflection
// list advanced into models. The number of props handled.
unsigned PropsAnimate (Props * props, float seconds, uint32_t frame, TArray<HGrModel> * models, TArray<HGrModel> * models2);
unsigned PropsAnimateReflection (Props * props, float seconds, uint32_t frame, TArray<HGrModel> * models);
// Appends count points to the point store; the first index.
unsigned IPropsAddPoints (Props * props, const CollisionPathPoint points[], unsigned count);

// A prop's position, axes and scale as the chunk holds them: finite, within
// the coordinate range, the scale in (0, PROPS_SCALE_MAX).
bool IPropsPlacementValid (const MathVec3 & position, float scale);

// The collision build's parts (one outline record of a model's collision
// data, and the builder's running state).
struct PropOutlineRecord {
    uint8_t group;
    uint8_t flags;
    uint8_t portal;
    uint8_t portalGroup;
    float x, y, z;
};
static_assert(sizeof(PropOutlineRecord) == 16);
constexpr uint8_t PROP_OUTLINE_KEEP = 0x1;
constexpr uint8_t PROP_OUTLINE_END = 0x2;
constexpr uint32_t PROP_POINT_PORTAL = 0x4;
// Group and portal ids are 16 bits wide in the collision points.
constexpr uint32_t PROPS_MAX_ID = 0xFFFF;

// A model's outline records and collision radius (0: none), read once per
// build.
struct PropModelCollision {
    TArray<PropOutlineRecord> outline;
    float radius = 0;
};

struct PropCollisionBuilder {
    uint32_t groupBase = 0;
    uint32_t portalBase = 0;
    TArray<uint16_t> groupTable;
    TArray<CollisionPathVertex> grouped;
    TArray<CollisionPathVertex> plain;
    TArray<PropOutlineRecord> tmp;
    // The models read so far (a build names at most 65536 of them).
    std::deque<PropModelCollision> models;
    // Lower-cased file name to its entry in models.
    std::unordered_map<std::wstring, size_t> modelIndex;
};
// The cached collision of a model file, read on its first use. A file-id
// name the archive lacks is logged and read like any other; a model whose
// collision does not open has no outline and radius 0.
const PropModelCollision & IPropCollisionLoadModel (PropCollisionBuilder * builder, const wchar_t fileName[]);
// Drops records within 2 units of the line between their neighbours.
void IPropCollisionSimplify (const PropOutlineRecord * begin, const PropOutlineRecord * end, TArray<PropOutlineRecord> * out);
// False when the group or portal ids would pass PROPS_MAX_ID.
bool IPropCollisionAddOutline (PropCollisionBuilder * builder, unsigned propIndex, const PropOutlineRecord records[], unsigned count, const MathVec3 & position, float fx, float fy, float scale);
// The collision build over the bloated records of a bloat (bytes of
// records and their points) with the chunk's model names: each record's
// cull radius (scale times its model's collision radius) and its model's
// outline, placed. False for a short record, a name index past the names,
// no names, or ids past PROPS_MAX_ID.
bool PropsBuildCollision (unsigned count, unsigned bytes, uint8_t records[], const wchar_t * const names[], unsigned nameCount, MsProgress * progress, PropCollisionBuilder * builder);
// Plain points then grouped ones; portal pairs from the plain points.
void IPropCollisionOutput (PropCollisionBuilder * builder, TArray<CollisionPathVertex> * points, TArray<uint16_t> * groups, TArray<MathVec3> * portals);
