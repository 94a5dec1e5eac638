// The props object: records, tables, placement, models made on first sight
// and the per-frame lists of the props near the camera.
#include "engine/map/props/prlocal.h"

#include "engine/gr/grtex2d.h"
#include "engine/gr/grtexcube.h"
#include "engine/map/map.h"
#include "engine/model/model.h"
#include "engine/services/postproc/postproc.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

using namespace IProps;

namespace {

// Keeps the props of a map: it creates and destroys them, files them in a partition by position,
// and lists those near the eye for each frame. A prop starts as a plain record without a model;
// IPropCreateModel makes the model later and applies the state stored until then. The setters
// therefore store first and touch a model only if there is one. Props share one ModelData per
// model name and refer to colours and callbacks by table index, where 0 means none. The detail
// level is shared by the whole process and read only in IPropsInit, so a change affects objects
// created afterwards.
unsigned s_detail = 1;

constexpr unsigned HASH_SLOTS = 8;
// Used while neither the record nor the model data gives a radius, as before the first model of a
// file is made.
constexpr float DEFAULT_RADIUS = 200.0f;
constexpr unsigned RENDER_TARGET_SLOT = 3;
// These three index the texture array handed to ModelCreate.
constexpr unsigned BLIT_TEXTURE_NAME = 3;
constexpr unsigned BLIT_CUBE_MAP = 4;
constexpr unsigned BLIT_RENDER_TARGET = 5;
// The vis mode whose display colours the submodels by their count, and its
// display mode of the model.
constexpr unsigned VIS_MODE_SUBMODELS = 5;
constexpr uint32_t DEBUG_DISPLAY_SUBMODELS = 2;

// XOR of the five bit patterns, a quick first test when searching the colour table. It ignores
// order, so swapped values give the same check and a full compare must follow.
uint32_t ColorCheck (const float values[5]) {
    uint32_t check = 0;
    for (unsigned i = 0; i < 5; ++i) {
        uint32_t bits;
        MemCopy(&bits, &values[i], sizeof(bits));
        check ^= bits;
    }
    return check;
}

// The blit slot the colour and the callback change: 2, else 1; 0 for none.
// The slot's earlier changes are undone first.
unsigned ChooseSlot (HModel model, HGrTexture * texture) {
    *texture = nullptr;
    // Slot 2 is preferred. The loop ends when slot reaches 0, so the unsigned counter never wraps.
    for (unsigned slot = 2; slot >= 1; --slot) {
        HGrTexture blit = nullptr, base = nullptr;
        ModelGetTexture(model, slot, &blit, &base);
        HandleCloseSafe(base);
        if (blit) {
            ModelRestoreTexture(model, slot);
            *texture = blit;
            // The texture handle passes to the caller, who must close it.
            return slot;
        }
    }
    return 0;
}

// ChooseSlot restores the texture first, so a new colour replaces the previous one instead of
// adding to it. It also undoes what a callback did to the same slot.
void ApplyColor (Props * props, Prop * prop) {
    HGrTexture texture;
    if (!ChooseSlot(prop->model, &texture))
        return;
    if (prop->colorIndex) {
        const float * v = props->colors[prop->colorIndex].values;
        GrTextureAdjustColor(texture, v[0], v[1], v[2], v[3], v[4]);
    }
    HandleCloseSafe(texture);
}

// With index 0 nothing is called, and the restore inside ChooseSlot is the whole effect: that is
// how a callback is removed.
void ApplyCallback (Props * props, Prop * prop) {
    HGrTexture texture;
    const unsigned slot = ChooseSlot(prop->model, &texture);
    if (!slot)
        return;
    if (prop->callbackIndex) {
        const Callback & entry = props->callbacks[prop->callbackIndex];
        entry.callback(texture, entry.userValue, slot == 2 ? 1 : 0);
    }
    HandleCloseSafe(texture);
}

// Finds or makes the one entry shared by props of this model name. The bounds stay 0 until
// IPropCreateModel reads them from a first model.
ModelData * FindModelData (Props * props, const wchar_t name[]) {
    if (ModelData * data = props->modelHash.HashFindString(name))
        return data;
    ModelData * data = new ModelData();
    data->name = StrDup(name);
    data->radius = data->top = data->bottom = 0;
    data->flags = 0;
    // Hashed on the entry's own copy of the name, so the caller's string need not live on.
    props->modelHash.HashAdd(data, StrHashI(data->name));
    return data;
}

void FreeModelData (Props * props) {
    // Each entry leaves the hash before it is freed, as its link and its key belong to it.
    while (ModelData * data = props->modelHash.HashHead()) {
        props->modelHash.HashRemove(data);
        MemFree(data->name);
        delete data;
    }
}

} // namespace

void PropsSetDetail (unsigned level) {
    // Level 0 is raised to 1, because it would make the view distance 0.
    s_detail = level ? level : 1;
}

unsigned PropsGetDetail () {
    return s_detail;
}

float PropsScaleFromCode (uint8_t code) {
    // Code 0 gives 1/128, so no code yields a zero scale. Code 128 gives 0.99609375 + 0.0078125 =
    // 1.00390625, and 255 about 1.992.
    return (float)code * 1.9921875f / 256.0f + 1.0f / 128.0f;
}

// Angles are in radians. All zero gives forward (0, 1, 0) and up (0, 0, -1), so up is towards
// negative z. With x and y at 0, a quarter turn in z moves forward to (1, 0, 0); up does not
// depend on z.
void PropsAnglesToAxes (float x, float y, float z, MathVec3 * forward, MathVec3 * up) {
    const double sx = std::sin((double)x), cx = std::cos((double)x);
    const double sy = std::sin((double)y), cy = std::cos((double)y);
    const double sz = std::sin((double)z), cz = std::cos((double)z);
    *forward = { (float)(sz * cy - cz * sx * sy), (float)(cz * cx), (float)(-sz * sy - cz * sx * cy) };
    *up = { (float)(-cx * sy), (float)(-sx), (float)(-cx * cy) };
}

bool IPropsPlacementValid (const MathVec3 & p, float scale) {
    // The finite test catches NaN, which would slip through the range compare.
    for (float v : { p.x, p.y, p.z })
        if (!std::isfinite(v) || std::fabs(v) > PROPS_COORD_MAX)
            return false;
    return std::isfinite(scale) && scale > 0 && scale < PROPS_SCALE_MAX;
}

void IPropsInit (Props * props, const MapParams & params) {
    props->keyHash.HashSetLinkOffset((uint32_t)offsetof(KeyNode, m_link));
    props->keyHash.HashSetSlotCount(HASH_SLOTS);
    props->modelHash.HashSetLinkOffset((uint32_t)offsetof(ModelData, m_link));
    props->modelHash.HashSetSlotCount(HASH_SLOTS);
    // Entry 0 of both tables is a placeholder, which lets an index of 0 in a prop mean no colour
    // or no callback.
    props->colors.ArrayAdd(Color{});
    props->callbacks.ArrayAdd(Callback{});
    // The distance grows by one step per detail level up to the maximum.
    props->maxViewDistance = (float)std::fmin((double)s_detail * PROPS_VIEW_DISTANCE_STEP, PROPS_VIEW_DISTANCE_MAX);
    PartitionInit(&props->partition);
    // Tells the partition where the link sits inside a Prop; it must be set before a prop is
    // filed.
    props->partition.m_objectOffset = (unsigned)offsetof(Prop, link);
    props->partition.m_stamp = 0;
    const MapRect & r = params.rect;
    PartitionCreate(&props->partition, { r.x0, r.y0, r.x1, r.y1 }, PROPS_CELL_TILES);
    props->viewRadius = MathCeilPositive(props->maxViewDistance * props->partition.m_invCellSize);
    // The difference of the two high-bit positions is the base-2 logarithm of their ratio: for
    // instance, 32 tiles per cell against 4 per bit would give 5 - 2 = 3.
    props->visLevel = MathHighBitPos(PROPS_CELL_TILES) - MathHighBitPos(MAP_VIS_TILES_PER_BIT_XY);
    props->fadeDisabled = 0;
    // IPropApplyVisMode has no case for 6, so the overlay stays at 0.
    props->visMode = 6;
    props->updateCounter = 1;
    props->renderTarget = PostProcGetRenderTarget(RENDER_TARGET_SLOT);
}

Props * PropsCreate (const MapParams & params) {
    Props * props = new Props();
    IPropsInit(props, params);
    return props;
}

void PropsDestroy (Props * props) {
    ASSERT(props);
    // The partition lets go of the props first, because their links lie inside the objects deleted
    // below. From FreeModelData on, modelData in the props is stale and must not be read.
    PartitionRemoveAll(&props->partition);
    FreeModelData(props);
    for (Prop * prop : props->propArray) {
        HandleCloseSafe(prop->model);
        MemFree(prop->textureName);
        delete prop;
    }
    // Done before the object is deleted, since the hashed nodes live in its keyNodes array.
    props->keyHash.HashDestroy();
    PartitionClear(&props->partition);
    delete props;
}

Prop * IPropsGet (Props * props, unsigned index) {
    ASSERT(props);
    if (index < props->propArray.Count())
        return props->propArray[index];
    // Logged once only, so that a caller repeating a bad index does not flood the log.
    if (!props->badIndexLogged) {
        props->badIndexLogged = true;
        LogMsg(2, "Props: index %u names no prop (%u props)", index, props->propArray.Count());
    }
    return nullptr;
}

// Makes the record and files it by position, but does not add it to propArray; the caller does
// that.
Prop * IPropCreate (Props * props, unsigned index, const wchar_t modelFile[], const MathVec3 & position, const MathVec3 & forward, const MathVec3 & up, float scale, float cullRadius, uint32_t flags) {
    Prop * prop = new Prop();
    // No frame has listed the prop yet, so neither stamp may match a real one.
    prop->link.m_stamp = prop->link.m_stamp2 = PARTITION_STAMP_NONE;
    prop->index = index;
    prop->position = position;
    prop->forward = forward;
    prop->up = up;
    // Must be set before IPropPlace, which multiplies the model radius by it.
    prop->scale = scale;
    IPropPlace(props, modelFile, position, cullRadius, flags, prop);
    return prop;
}

void IPropPlace (Props * props, const wchar_t modelFile[], const MathVec3 & position, float cullRadius, uint32_t flags, Prop * prop) {
    prop->modelData = FindModelData(props, modelFile);
    prop->flags = flags;
    float radius = cullRadius;
    // With no radius in the record, a known model radius of 50 at scale 2 gives 100. If the
    // model's bounds are still unknown, the default is used unscaled.
    if (radius == 0)
        radius = prop->modelData->radius ? prop->modelData->radius * prop->scale : DEFAULT_RADIUS;
    // Such a prop skips the partition for now, and IPropCreateModel files it there once its model
    // exists.
    if (flags & PROP_FLAG_ALWAYS)
        props->alwaysList.ArrayAdd(prop);
    else
        PartitionUpdateCircle(&props->partition, prop, { position.x, position.y }, radius);
}

void IPropApplyVisMode (Prop * prop, unsigned mode, unsigned oldMode) {
    ASSERT(prop);
    ASSERT(prop->model);
    // The reset comes before the switch, so it can't undo the display that mode 5 sets there.
    if (oldMode == VIS_MODE_SUBMODELS)
        ModelSetDebugDisplay(prop->model, 0);
    uint32_t kind = 0;
    switch (mode) {
        case 0:
            kind = prop->flags & PROP_FLAG_NO_OUTLINE ? 0 : 2;
            break;
        case 1:
            kind = prop->flags & PROP_FLAG_NO_SIGHT ? 0 : 1;
            break;
        case 2:
            // Either flag alone is enough to turn this overlay off.
            kind = prop->flags & (PROP_FLAG_NO_OUTLINE | PROP_FLAG_NO_SIGHT) ? 0 : 3;
            break;
        case 3:
            kind = 9;
            break;
        case 4:
            kind = 10;
            break;
        case VIS_MODE_SUBMODELS:
            ModelSetDebugDisplay(prop->model, DEBUG_DISPLAY_SUBMODELS);
            break;
        default:
            break;
    }
    // Set in each mode, so modes without a kind of their own clear the overlay of the one before.
    ModelSetDebugOverlay(prop->model, kind);
}

// Makes the model and brings it up to date with the prop's stored state. If creation fails, the
// prop stays without a model and the shared bounds are not marked as read.
void IPropCreateModel (Props * props, Prop * prop) {
    ASSERT(prop->modelData);
    HGrTexture blit[MODEL_NUM_TEX_BLITIDS] = {};
    if (prop->textureName)
        blit[BLIT_TEXTURE_NAME] = GrTextureCreateFromFile(prop->textureName, 0);
    // The cube map nearest the prop; a props object of no loaded map (the
    // bloat's) has none.
    if ((prop->flags & PROP_FLAG_CUBE_MAP) && MapIsCreated()) {
        HGrTextureCube cube = MapGetCubeMapAt(prop->position);
        // A duplicate is taken because the loop after ModelCreate closes each handle in blit, and
        // the map's own handle must survive that.
        blit[BLIT_CUBE_MAP] = cube ? GrTextureCubeAsTexture(HandleDuplicateAs(cube)) : nullptr;
    }
    if (prop->flags & PROP_FLAG_RENDER_TARGET) {
        HGrTexture target = PostProcGetRenderTarget(RENDER_TARGET_SLOT);
        blit[BLIT_RENDER_TARGET] = target ? HandleDuplicateAs(target) : nullptr;
    }
    prop->model = ModelCreate(prop->modelData->name, &prop->position, (prop->flags & PROP_FLAG_MODEL_FLAG) << 3, blit);
    for (HGrTexture & texture : blit)
        HandleCloseSafe(texture);
    if (!prop->model)
        return;
    ModelPlaySequence(prop->model, prop->sequenceId, prop->sequenceFlags);
    // The callback wins over the colour: both change the same slot, and applying one restores the
    // texture first.
    if (prop->callbackIndex)
        ApplyCallback(props, prop);
    else if (prop->colorIndex)
        ApplyColor(props, prop);
    if (prop->flags & (PROP_FLAG_ALWAYS | PROP_FLAG_KEYED))
        ModelSetImpostorDistance(prop->model, std::numeric_limits<float>::infinity());
    if (props->visMode != PROPS_VIS_MODES - 1)
        IPropApplyVisMode(prop, props->visMode, PROPS_VIS_MODES - 1);
    ModelData * data = prop->modelData;
    // Bounds are read once per model name, from the first model made, and then serve each prop
    // that shares the entry.
    if (!(data->flags & MODEL_DATA_BOUNDS)) {
        data->flags |= MODEL_DATA_BOUNDS;
        ModelGetAxisBounds(prop->model, 0, &data->radius, &data->top, &data->bottom);
        if (ModelGetFileFlags(prop->model) & 0x40)
            data->flags |= MODEL_DATA_NO_FADE;
    }
    ModelSetPositionUp(prop->model, &prop->position, &prop->forward, &prop->up);
    if (prop->scale != 1.0f)
        ModelSetScale(prop->model, prop->scale);
    // Files the prop again with its real size, replacing the first estimate: radius 30 at scale
    // 1.5 gives 45 in place of a default 200. It needs the bounds read above.
    PartitionUpdateCircle(&props->partition, prop, { prop->position.x, prop->position.y }, data->radius * prop->scale);
    ModelSetRenderFlags(prop->model, 3);
}

unsigned IPropsAddPoints (Props * props, const CollisionPathPoint points[], unsigned count) {
    // The source may not lie in the store itself, as the append can move that memory while
    // copying.
    ASSERT(!(points >= props->points.Ptr() && points <= props->points.Ptr() + props->points.Count()));
    // Taken before the append, this is the index of the first new point.
    const unsigned first = props->points.Count();
    props->points.ArrayAppend(points, count);
    return first;
}

unsigned PropsGetCount (const Props * props) {
    ASSERT(props);
    return props->propArray.Count();
}

float PropsGetMaxViewDistance (const Props * props) {
    return props->maxViewDistance;
}

unsigned PropsGetVisMode (const Props * props) {
    return props->visMode;
}

// Null until the prop has a model. The string belongs to the shared model data and lasts until
// PropsDestroy.
const wchar_t * PropsGetModelName (Props * props, unsigned index) {
    Prop * prop = IPropsGet(props, index);
    return prop && prop->model ? prop->modelData->name : nullptr;
}

HModel PropsGetModel (Props * props, unsigned index) {
    Prop * prop = IPropsGet(props, index);
    // The caller gets its own handle and must close it.
    return prop && prop->model ? HandleDuplicateAs(prop->model) : nullptr;
}

int PropsFindKey (const Props * props, uint32_t key) {
    ASSERT(props);
    const KeyNode * node = props->keyHash.HashFind(key);
    return node ? (int)node->propIndex : -1;
}

void PropsGetPlacements (Props * props, TArray<PropPlacement> * rows) {
    ASSERT(props);
    for (Prop * prop : props->propArray) {
        if (!prop)
            continue;
        // Rows are appended to what the caller already has. 0xFFFFFFFF marks a prop without a key;
        // imported keys are 16 bits wide and can't equal it. The name is borrowed from the model
        // data.
        rows->ArrayAdd({ prop->modelData->name, prop->position, prop->forward, prop->up, prop->scale, prop->keyNode ? prop->keyNode->key : 0xFFFFFFFFu, prop->flags, prop->index });
    }
}

void PropsRestoreTexture (Props * props, unsigned index, uint32_t blitTexId) {
    Prop * prop = IPropsGet(props, index);
    if (prop && prop->model)
        ModelRestoreTexture(prop->model, blitTexId);
}

void PropsPlaySequence (Props * props, unsigned index, uint32_t sequence, uint32_t flags) {
    Prop * prop = IPropsGet(props, index);
    if (!prop)
        return;
    // Stored even without a model, so that IPropCreateModel can start the sequence later.
    prop->sequenceId = sequence;
    prop->sequenceFlags = flags;
    if (prop->model)
        ModelPlaySequence(prop->model, sequence, flags);
}

void PropsSetColor (Props * props, unsigned index, const float values[5]) {
    Prop * prop = IPropsGet(props, index);
    if (!prop)
        return;
    const uint32_t check = ColorCheck(values);
    // The search starts past the placeholder, so even five zeros get an entry of their own.
    unsigned entry = 1;
    for (; entry < props->colors.Count(); ++entry) {
        const Color & c = props->colors[entry];
        if (c.check == check && !std::memcmp(c.values, values, sizeof(c.values)))
            break;
    }
    if (entry == props->colors.Count()) {
        // Entries are shared between props and not removed when unused, so the limit counts the
        // distinct colours set over the object's life.
        if (entry >= PROPS_COLORS_MAX) {
            LogMsg(2, "Props: %u colour adjustments in use: prop %u keeps its colour", entry, index);
            return;
        }
        Color c = { check, {} };
        MemCopy(c.values, values, sizeof(c.values));
        props->colors.ArrayAdd(c);
    }
    // Same colour as before: the texture need not be restored and adjusted again.
    if (entry == prop->colorIndex)
        return;
    prop->colorIndex = (uint16_t)entry;
    if (prop->model)
        ApplyColor(props, prop);
}

void PropsSetTextureCallback (Props * props, unsigned index, uint32_t userValue, FPropTextureCallback callback) {
    Prop * prop = IPropsGet(props, index);
    if (!prop)
        return;
    unsigned entry = 0;
    // A user value of 0 selects entry 0 and so removes the callback. Other entries are found by
    // user value alone, and the function stored first for a value stays with it.
    if (userValue) {
        for (entry = 1; entry < props->callbacks.Count(); ++entry)
            if (props->callbacks[entry].userValue == userValue)
                break;
        if (entry == props->callbacks.Count()) {
            if (entry >= PROPS_CALLBACKS_MAX) {
                LogMsg(2, "Props: %u texture callbacks in use: prop %u keeps its callback", entry, index);
                return;
            }
            props->callbacks.ArrayAdd({ userValue, callback });
        }
    }
    prop->callbackIndex = (uint16_t)entry;
    // Unlike a colour, an unchanged entry is applied again, so the callback runs on each call for
    // a prop with a model.
    if (prop->model)
        ApplyCallback(props, prop);
}

void PropsCycleVisMode (Props * props) {
    ASSERT(props);
    ASSERT(props->visMode < PROPS_VIS_MODES);
    const unsigned old = props->visMode;
    props->visMode = (old + 1) % PROPS_VIS_MODES;
    // The old mode is passed along so that the display of mode 5 is taken back. Props without a
    // model get the current mode when theirs is made.
    for (Prop * prop : props->propArray)
        if (prop && prop->model)
            IPropApplyVisMode(prop, props->visMode, old);
}

void PropsSetOcclusionFade (Props * props, bool enabled) {
    ASSERT(props);
    props->fadeDisabled = !enabled;
}

// Rebuilds the main and reflection lists for one frame from the cells around the eye. The lists
// hold plain pointers to props and stay valid only until the next call or PropsDestroy.
void PropsUpdate (Props * props, const MathVec3 & eye, const MathVec3 & target, float distanceLimit) {
    ASSERT(props);
    props->eye = eye;
    props->viewVector = { target.x - eye.x, target.y - eye.y, target.z - eye.z };
    const MathVec3 & v = props->viewVector;
    const double length = std::sqrt((double)v.x * v.x + (double)v.y * v.y + (double)v.z * v.z);
    props->viewDistance = (float)length;
    // An eye on its target keeps the last direction.
    if (length > 0 && std::isfinite(length))
        props->viewDirection = { (float)(v.x / length), (float)(v.y / length), (float)(v.z / length) };
    // fmin drops a NaN limit in favour of maxViewDistance; a negative one becomes 0 below.
    float limit = std::fmin(props->maxViewDistance, distanceLimit);
    if (!(limit > 0))
        limit = 0;
    // Counted in cells and rounded up: a limit of 2.1 cells gives 3.
    props->viewRadius = MathCeilPositive(props->partition.m_invCellSize * limit);
    props->mainList.ArrayTruncate(0);
    props->reflectionList.ArrayTruncate(0);
    const uint32_t * end;
    const uint32_t * mask0 = MapGetVisList(0, props->visLevel, &end);
    const uint32_t * mask1 = MapGetVisList(1, props->visLevel, &end);
    PartitionGatherVisibleCells(&props->partition, { eye.x, eye.y }, props->visLevel, props->viewRadius, mask0, mask1);
    // A fresh stamp for each call tells which props are already listed. A prop whose circle
    // touches four cells is met four times but added once.
    const uint32_t stamp = IPartitionNextStamp(&props->partition);
    for (IPartition::Cell * cell : props->partition.m_result) {
        for (IPartition::Tag * tag = cell->m_tags.Head(); tag; tag = cell->m_tags.ListNext(tag)) {
            Prop * prop = static_cast<Prop *>(tag->m_object);
            // Bit 1 of the cell leads to the main list and bit 2 to the reflection list. Each has
            // a stamp of its own, so a prop can be in both.
            if ((cell->m_user & 1) && prop->link.m_stamp != stamp) {
                prop->link.m_stamp = stamp;
                props->mainList.ArrayAdd(prop);
            }
            if ((cell->m_user & 2) && prop->link.m_stamp2 != stamp) {
                prop->link.m_stamp2 = stamp;
                props->reflectionList.ArrayAdd(prop);
            }
        }
    }
    // The always list honours the stamps too: once its model is made such
    // a prop is also filed in the partition.
    for (Prop * prop : props->alwaysList) {
        if (prop->link.m_stamp != stamp) {
            prop->link.m_stamp = stamp;
            props->mainList.ArrayAdd(prop);
        }
    }
    for (Prop * prop : props->alwaysList) {
        if (prop->link.m_stamp2 != stamp) {
            prop->link.m_stamp2 = stamp;
            props->reflectionList.ArrayAdd(prop);
        }
    }
}
