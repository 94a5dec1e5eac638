// The map's overlays: records, setters, validation, the layers' animation
// and the set's collection.
#include "engine/map/mapoverlay.h"

#include "engine/map/maplocal.h"
#include "engine/map/path/path.h"
#include "engine/map/props/props.h"
#include "engine/map/terrain/terrain.h"

#include "engine/gr/grgeo.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float TWO_PI = 6.2831853f;
// The size pulse's divisor is held here, so an amount of 1 stays finite.
constexpr float SIZE_PULSE_MIN_DIVISOR = 0.01f;
// Indexed by the MAP_OVERLAY_* parameter numbers, so their order and this one have to change
// together. All layers start with the same values, which also meets the rule that alpha-pulsing
// layers agree.
constexpr float DEFAULT_PARAMS[MAP_OVERLAY_PARAMS] = { 0.5f, 0, 1, 0.5f, 0, 1, 0 };
// Set by SetSize and cleared by SetRect. It decides whether the terrain is gathered under a circle
// or under the turned rectangle.
constexpr uint32_t FLAG_SQUARE = 0x1;
// The ground under the overlay has to be gathered again. Setters raise it and MapOverlayAddModels
// clears it just before it rebuilds, so several changes between two frames cost one rebuild.
constexpr uint32_t FLAG_MARKED = 0x2;
// A hidden overlay is passed over by MapOverlayAddModels with its mark untouched, so a move made
// while hidden takes effect once it is shown.
constexpr uint32_t FLAG_HIDDEN = 0x4;
// The material of the layers: each stage's operation (over the layer's
// 0x8), its flags (the second set with layer flag 0x2, both with the
// texture transform), and the material's own.
constexpr uint32_t STAGE_FLAGS = 2432;
constexpr uint32_t STAGE_FLAGS_ALT = 2458;
constexpr uint32_t STAGE_OP = 7;
constexpr uint32_t LAYER_STAGE_OP = 0x8;
constexpr uint32_t LAYER_BLEND_ALT = 0x2;
constexpr uint32_t MATERIAL_FLAGS = 64;
constexpr unsigned MATERIAL_SORT = 4;
// The model floats this far above the ground it was cut from.
constexpr float GROUND_LIFT = 0.5f;

// The texture is a reference owned by the overlay, but the struct neither adds nor closes one.
// Copying a layer copies the bare handle, so only one copy may ever be closed; the overlay's
// destructor and MapOverlaySetLayerTexture do that.
struct MapOverlayLayer {
    HGrTexture texture;
    uint32_t flags;
    float params[MAP_OVERLAY_PARAMS];
};

} // namespace

// Lists the map's overlays without owning them. The link runs both ways: an overlay takes itself
// out of the list when it is destroyed, and MapOverlaySetFree clears the back pointers when the
// set goes first.
struct MapOverlaySet {
    double time = 0;
    std::vector<struct MapOverlay *> overlays;
    // Asks for new ground under the overlays the next MapOverlayAddModels draws, whether they are
    // marked or not.
    bool dirty = false;
};

// Lives as long as handles to it are held. It owns its model, material, geoset and layer textures;
// the set pointer is a plain back link.
struct MapOverlay : HandleObject {
    uint8_t colour[4] = { 255, 255, 255, 255 };
    uint32_t flags = FLAG_MARKED;
    // Used as (sine, cosine) of the turn: (0, 1) leaves the rectangle as given, and the default
    // (1, 0) turns it by a quarter.
    MathVec2 direction = { 1, 0 };
    std::vector<MapOverlayLayer> layers;
    HGrModel model = nullptr;
    HGrMaterial material = nullptr;
    HGrGeoset geoset = nullptr;
    // Handed to the gather calls together with the geoset, which update both and report whether
    // the ground changed. It goes back to 0 whenever the geoset is dropped.
    uint32_t checksum = 0;
    AgentPoint position = {};
    float radius = 0;
    // Relative to the position, not in world coordinates.
    MathRect rect = {};
    // Textures per world unit along each axis, so 1 / width puts the image across the rectangle
    // once.
    MathVec2 texScale = {};
    // The inverse of what the caller sets, so it is 1 or more: it multiplies texture coordinates,
    // where a larger factor gives a smaller image.
    float scale = 1;
    MapOverlaySet * set = nullptr;

    ~MapOverlay() override {
        HandleCloseSafe(model);
        HandleCloseSafe(material);
        HandleCloseSafe(geoset);
        for (MapOverlayLayer & l : layers)
            HandleCloseSafe(l.texture);
        // Null once the set has been freed, and then there is no list to leave.
        if (set) {
            auto & list = set->overlays;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
    }
};

namespace {

// Callers use the result without a test, so the handle has to be a live overlay's.
MapOverlay * Get (HMapOverlay handle) {
    MapOverlay * o = HandleGetAs<MapOverlay>(handle, MAP_OVERLAY_HANDLE_KEY);
    ASSERT(o);
    return o;
}

// Both sides are held to at least 1 by moving the far edge: {0, 0, 0.5, 10} becomes {0, 0, 1, 10}.
// The divisions for the texture scale rely on that.
void SetRect (MapOverlay * o, const MathRect & rect) {
    MathRect r = rect;
    r.x1 = std::fmax(r.x1, r.x0 + 1);
    r.y1 = std::fmax(r.y1, r.y0 + 1);
    o->rect = r;
    const float w = r.x1 - r.x0, h = r.y1 - r.y0;
    // Half the diagonal, so a circle of this radius about the rectangle's centre reaches its
    // corners: sides 6 and 8 give 5.
    o->radius = std::sqrt(w * w + h * h) / 2;
    // The negative sign makes the second texture coordinate fall as y grows. Sized overlays keep
    // both positive.
    o->texScale = { 1 / w, -1 / h };
    o->flags = (o->flags & ~FLAG_SQUARE) | FLAG_MARKED;
}

// A square about the position with a half side of at least 1. The radius is the half side and not
// the half diagonal, so the ground circle touches the square's sides. With h = 4 the texture scale
// is 0.125, one image over the 8 units.
void SetSize (MapOverlay * o, float halfSize) {
    const float h = std::fmax(halfSize, 1.0f);
    o->rect = { -h, -h, h, h };
    o->radius = h;
    o->texScale = { 0.5f / h, 0.5f / h };
    o->flags |= FLAG_SQUARE | FLAG_MARKED;
}

// Alpha-pulsing layers must all have the same amount, phase and frequency, because the model has a
// single alpha and AnimateModel can pass on only one value. Size pulse and spin act on each
// layer's own texture transform and may differ.
bool IMapOverlayValidate (const std::vector<MapOverlayLayer> & layers) {
    const MapOverlayLayer * firstPulse = nullptr;
    for (const MapOverlayLayer & l : layers) {
        const float * p = l.params;
        if (l.flags & MAP_OVERLAY_ALPHA_PULSE) {
            // Written as the negation of what is allowed, so that a NaN, for which every
            // comparison is false, is refused as well. An amount of 0 is refused; a frequency of 0
            // is valid and holds the wave still.
            if (!(p[MAP_OVERLAY_ALPHA_AMOUNT] > 0 && p[MAP_OVERLAY_ALPHA_AMOUNT] <= 1 && p[MAP_OVERLAY_ALPHA_FREQUENCY] >= 0 && std::isfinite(p[MAP_OVERLAY_ALPHA_FREQUENCY]) && std::isfinite(p[MAP_OVERLAY_ALPHA_PHASE])))
                return false;
            if (!firstPulse)
                firstPulse = &l;
            for (unsigned i : { MAP_OVERLAY_ALPHA_AMOUNT, MAP_OVERLAY_ALPHA_PHASE, MAP_OVERLAY_ALPHA_FREQUENCY })
                if (p[i] != firstPulse->params[i])
                    return false;
        }
        if ((l.flags & MAP_OVERLAY_SIZE_PULSE) && !(p[MAP_OVERLAY_SIZE_AMOUNT] > 0 && p[MAP_OVERLAY_SIZE_AMOUNT] <= 1 && p[MAP_OVERLAY_SIZE_FREQUENCY] >= 0 && std::isfinite(p[MAP_OVERLAY_SIZE_FREQUENCY]) && std::isfinite(p[MAP_OVERLAY_SIZE_PHASE])))
            return false;
        if ((l.flags & MAP_OVERLAY_SPIN) && !std::isfinite(p[MAP_OVERLAY_SPIN_SPEED]))
            return false;
    }
    return true;
}

// Each texture with a reference of its own, its flags (0 without an
// array) and the default parameters.
void IMapOverlaySetLayers (MapOverlay * o, unsigned layerCount, const HGrTexture textures[], const uint32_t flags[]) {
    for (unsigned i = 0; i < layerCount; ++i) {
        MapOverlayLayer l = { textures && textures[i] ? HandleDuplicateAs(textures[i]) : nullptr, flags ? flags[i] : 0, {} };
        std::copy(DEFAULT_PARAMS, DEFAULT_PARAMS + MAP_OVERLAY_PARAMS, l.params);
        o->layers.push_back(l);
    }
}

// Makes the overlay and enters it in the map's set, which is created with the first overlay. The
// rectangle is still empty on return, so the caller has to follow with SetRect or SetSize before
// anything is built.
HMapOverlay Create (unsigned layerCount, const HGrTexture textures[], const uint32_t flags[]) {
    // IMapOverlayBuildMaterial relies on this upper bound: its arrays have MAP_OVERLAY_MAX_LAYERS
    // elements.
    if (!layerCount || layerCount > MAP_OVERLAY_MAX_LAYERS) {
        LogMsg(2, "MapOverlay: %u layers", layerCount);
        return nullptr;
    }
    MapRecord * map = IMapGet();
    if (!map->overlays)
        map->overlays = new MapOverlaySet();
    MapOverlay * o = new MapOverlay();
    IMapOverlaySetLayers(o, layerCount, textures, flags);
    // The back pointer and the list entry are set together, since the destructor uses the one to
    // remove the other.
    o->set = map->overlays;
    map->overlays->overlays.push_back(o);
    return HandleCreateAs<HMapOverlay>(o, "HMapOverlay", MAP_OVERLAY_HANDLE_KEY);
}

// Model, geoset and checksum go together, so the next gather does not start from a checksum
// without its geometry. The material stays for the next model.
void DropModel (MapOverlay * o) {
    HandleCloseSafe(o->model);
    o->model = nullptr;
    HandleCloseSafe(o->geoset);
    o->geoset = nullptr;
    o->checksum = 0;
}

void IMapOverlayBuildMaterial (MapOverlay * o) {
    HandleCloseSafe(o->material);
    o->material = nullptr;
    HGrTexture textures[MAP_OVERLAY_MAX_LAYERS];
    uint32_t ops[MAP_OVERLAY_MAX_LAYERS], flags[MAP_OVERLAY_MAX_LAYERS];
    int32_t arrays[MAP_OVERLAY_MAX_LAYERS], transforms[MAP_OVERLAY_MAX_LAYERS];
    // A layer without a texture has no stage; each stage keeps its layer's
    // texture transform slot. Without any the overlay shows nothing.
    unsigned n = 0;
    for (unsigned i = 0; i < o->layers.size(); ++i) {
        const MapOverlayLayer & l = o->layers[i];
        if (!l.texture)
            continue;
        textures[n] = l.texture;
        ops[n] = (l.flags & LAYER_STAGE_OP) | STAGE_OP;
        flags[n] = (l.flags & LAYER_BLEND_ALT) ? STAGE_FLAGS_ALT : STAGE_FLAGS;
        arrays[n] = -1;
        // The slot is the layer's index and not the stage's. With layers {texture, none, texture}
        // there are two stages, using slots 0 and 2, which are the slots AnimateModel fills for
        // those layers.
        transforms[n] = (int32_t)i;
        ++n;
    }
    if (!n) {
        DropModel(o);
        return;
    }
    o->material = GrMaterialCreate(n, textures, ops, flags, arrays, transforms, MATERIAL_FLAGS, MATERIAL_SORT);
    // An existing model takes the new material as it is, without its ground being gathered again.
    if (o->model && o->material)
        GrModelSetMaterialAll(o->model, o->material);
}

// Alpha goes in the top byte, then red, green and blue: {255, 128, 0} with alpha 64 gives
// 0x40FF8000. The fourth byte of rgba is not read, so a pulsed alpha can be passed in its place.
uint32_t PackColour (const uint8_t rgba[4], uint8_t alpha) {
    return (uint32_t)alpha << 24 | (uint32_t)rgba[0] << 16 | (uint32_t)rgba[1] << 8 | rgba[2];
}

// The ground geometry under the overlay: a prop surface's collision layer
// around its altitude, else the terrain's under the circle (sized kind) or
// the turned rectangle. The model is made again when the geometry changed;
// without geometry the overlay has none.
void IMapOverlayBuildModel (MapOverlay * o) {
    MapRecord * map = MapGetRecord();
    if (!map || !std::isfinite(o->position.x) || !std::isfinite(o->position.y)) {
        DropModel(o);
        return;
    }
    const float x = o->position.x, y = o->position.y;
    bool changed = false;
    // A plane other than 0 means the overlay lies on a prop's surface; on plane 0 it lies on the
    // terrain.
    if (o->position.plane) {
        // 0xFFFFFFFF stands for not found and remains if there is no path data to ask.
        uint32_t propIndex = 0xFFFFFFFF, layer = 0xFFFFFFFF;
        if (map->path)
            PathGetProp(map->path, o->position.plane, &propIndex, &layer);
        HModel model = map->props && propIndex != 0xFFFFFFFF ? PropsGetModel(map->props, propIndex) : nullptr;
        float altitude = 0;
        // The layer is tested before layer + 1 is passed on below, where 0xFFFFFFFF would wrap to
        // 0. The model handle is closed on this way out as well as on the normal one.
        if (!model || layer == 0xFFFFFFFF || !MapQueryAltitude(o->position, o->radius, &altitude, nullptr)) {
            HandleCloseSafe(model);
            DropModel(o);
            return;
        }
        const MathVec3 at = { x, y, altitude };
        uint32_t geosetChanged = 0;
        (void)ModelGetCollisionGeoset(model, &at, layer + 1, o->radius, &o->geoset, &o->checksum, &geosetChanged);
        HandleClose(model);
        changed = geosetChanged != 0;
    } else if (map->terrain) {
        int gathered = 0;
        if (o->flags & FLAG_SQUARE) {
            TerrainGatherCircle(map->terrain, { x, y, o->radius }, &o->geoset, &o->checksum, &gathered);
        } else {
            const float d0 = o->direction.x, d1 = o->direction.y;
            const MathRect & r = o->rect;
            // Corners are turned with d1 as cosine and d0 as sine, then moved to the position.
            // With direction (1, 0) the corner (2, 0) ends up at (0, 2) from the position.
            // AnimateModel applies the inverse turn, so the two have to be changed together.
            const MathVec2 corners[4] = { { r.x0, r.y0 }, { r.x0, r.y1 }, { r.x1, r.y1 }, { r.x1, r.y0 } };
            MathVec2 quad[4];
            for (unsigned i = 0; i < 4; ++i)
                quad[i] = { x + corners[i].x * d1 - corners[i].y * d0, y + corners[i].x * d0 + corners[i].y * d1 };
            TerrainGatherQuad(map->terrain, quad, &o->geoset, &o->checksum, &gathered);
        }
        changed = gathered != 0;
    }
    if (!o->geoset) {
        DropModel(o);
        return;
    }
    // The ground is the same as last time, so the model made from it still fits. A changed
    // position alone does not force a new one.
    if (o->model && !changed)
        return;
    if (o->model) {
        // New ground under a model already made: the model takes it.
        GrModelSetGeosets(o->model, 1, &o->geoset);
        return;
    }
    // Made on first need. If no layer has a texture there is no material, and the overlay goes
    // without a model until MapOverlaySetLayerTexture brings one.
    if (!o->material)
        IMapOverlayBuildMaterial(o);
    if (!o->material)
        return;
    o->model = GrModelCreate(1, &o->geoset, &o->material, nullptr, nullptr);
    if (!o->model)
        return;
    // The lift is set through the world transform stack, and the push and pop keep the caller's
    // transform intact. Up is negative z, so subtracting GROUND_LIFT raises the model.
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, { 0, 0, -GROUND_LIFT });
    GrModelSetTransform(o->model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD);
    // The colour setters reach only a model that exists, so a new one has to be given the colour
    // stored so far.
    const uint32_t colour = PackColour(o->colour, o->colour[3]);
    GrModelSetColor(o->model, &colour);
}

MapOverlayFrame IMapOverlayAnimateLayer (const MapOverlay * o, unsigned layer, double t);

// The layers' colour and texture transforms at the set's time: each layer's
// texture maps the rectangle's centre to the texture's centre, turned by
// its rotation and scaled by its scale. The camera must be the one the
// set's models are drawn with.
void AnimateModel (MapOverlay * o, double t) {
    // The colour's own alpha, unless a layer pulses. With several pulsing layers the last one
    // wins, which makes no difference as IMapOverlayValidate holds them to equal parameters.
    uint8_t alpha = o->colour[3];
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    for (unsigned i = 0; i < o->layers.size(); ++i) {
        const MapOverlayFrame f = IMapOverlayAnimateLayer(o, i, t);
        if (o->layers[i].flags & MAP_OVERLAY_ALPHA_PULSE)
            alpha = f.alpha;
        const MathRect & r = o->rect;
        // The world point that is mapped to (0.5, 0.5) in the texture.
        const float cx = o->position.x + r.x0 + (r.x1 - r.x0) / 2, cy = o->position.y + r.y0 + (r.y1 - r.y0) / 2;
        const float d0 = f.rotation.x, d1 = f.rotation.y;
        // World to the overlay's axes (those its corners are placed by),
        // scaled about the texture's centre.
        const float row0[4] = { f.scale.x * d1, f.scale.x * d0, 0, 0.5f - f.scale.x * (d1 * cx + d0 * cy) };
        const float row1[4] = { -f.scale.y * d0, f.scale.y * d1, 0, 0.5f - f.scale.y * (-d0 * cx + d1 * cy) };
        const float row2[4] = { 0, 0, 1, 0 };
        GrTransformIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformSetBasis(GR_TRANSFORM_TEXTURE, row0, row1, row2);
        // The layers sample the view-space position: back to the world
        // through the camera the models are drawn with.
        GrTransformMultiplyViewInverse(GR_TRANSFORM_TEXTURE);
        GrModelSetTextureTransform(o->model, i);
    }
    GrTransformPop(GR_TRANSFORM_TEXTURE);
    const uint32_t colour = PackColour(o->colour, alpha);
    GrModelSetColor(o->model, &colour);
}

} // namespace

HMapOverlay MapOverlayCreateRect (const MathRect & rect, unsigned layerCount, const HGrTexture textures[], const uint32_t flags[]) {
    // The negated comparison refuses empty, inverted and NaN rectangles; infinite edges need the
    // tests after it. MapOverlaySetRect is more lenient and accepts equal edges, which SetRect
    // widens to 1.
    if (!(rect.x1 > rect.x0 && rect.y1 > rect.y0) || !std::isfinite(rect.x0) || !std::isfinite(rect.y0) || !std::isfinite(rect.x1) || !std::isfinite(rect.y1)) {
        LogMsg(2, "MapOverlay: an empty rect");
        return nullptr;
    }
    HMapOverlay h = Create(layerCount, textures, flags);
    if (h)
        SetRect(Get(h), rect);
    return h;
}

HMapOverlay MapOverlayCreateSized (float halfSize, unsigned layerCount, const HGrTexture textures[], const uint32_t flags[]) {
    // Zero and negative sizes pass and are raised to 1 by SetSize.
    if (!std::isfinite(halfSize)) {
        LogMsg(2, "MapOverlay: a size not finite");
        return nullptr;
    }
    HMapOverlay h = Create(layerCount, textures, flags);
    if (h)
        SetSize(Get(h), halfSize);
    return h;
}

void MapOverlaySetPosition (HMapOverlay overlay, const AgentPoint & position, const MathVec2 & direction) {
    MapOverlay * o = Get(overlay);
    // Marked only on a real change, so a caller may set the same place every frame without causing
    // the ground to be gathered each time.
    if (position.x != o->position.x || position.y != o->position.y || position.plane != o->position.plane || direction.x != o->direction.x || direction.y != o->direction.y)
        o->flags |= FLAG_MARKED;
    o->position = position;
    o->direction = direction;
}

void MapOverlaySetRect (HMapOverlay overlay, const MathRect & rect) {
    if (!(rect.x1 >= rect.x0 && rect.y1 >= rect.y0)) {
        LogMsg(2, "MapOverlay: an inverted rect");
        return;
    }
    SetRect(Get(overlay), rect);
}

void MapOverlaySetSize (HMapOverlay overlay, float halfSize) {
    if (std::isfinite(halfSize))
        SetSize(Get(overlay), halfSize);
}

void MapOverlaySetScale (HMapOverlay overlay, float scale) {
    if (!(scale > 0 && scale <= 1)) {
        LogMsg(2, "MapOverlay: scale %g outside (0, 1]", scale);
        return;
    }
    MapOverlay * o = Get(overlay);
    // A scale of 0.5 is stored as 2: texture coordinates run twice as far over the same ground,
    // and the image shrinks to half about the centre.
    o->scale = 1 / scale;
    o->flags |= FLAG_MARKED;
}

void MapOverlaySetColour (HMapOverlay overlay, const uint8_t rgba[4]) {
    MapOverlay * o = Get(overlay);
    std::copy(rgba, rgba + 4, o->colour);
    if (o->model) {
        const uint32_t colour = PackColour(o->colour, o->colour[3]);
        GrModelSetColor(o->model, &colour);
    }
}

void MapOverlaySetAlpha (HMapOverlay overlay, uint8_t alpha) {
    MapOverlay * o = Get(overlay);
    o->colour[3] = alpha;
    if (o->model)
        GrModelSetAlpha(o->model, alpha);
}

bool MapOverlaySetParams (HMapOverlay overlay, unsigned count, const MapOverlayParam entries[]) {
    MapOverlay * o = Get(overlay);
    // All changes go into a copy that is checked as a whole, so a refused call leaves the overlay
    // as it was. Since alpha-pulsing layers must agree, a new pulse for several of them has to
    // come in one call; set layer by layer it would fail at the first.
    std::vector<MapOverlayLayer> layers = o->layers;
    for (unsigned i = 0; i < count; ++i) {
        const MapOverlayParam & e = entries[i];
        if (e.layer >= layers.size() || e.param >= MAP_OVERLAY_PARAMS) {
            LogMsg(2, "MapOverlay: parameter %u of layer %u", e.param, e.layer);
            return false;
        }
        layers[e.layer].params[e.param] = e.value;
    }
    if (!IMapOverlayValidate(layers)) {
        LogMsg(2, "MapOverlay: the layers' parameters are not valid");
        return false;
    }
    // The copied layers hold the same texture handles as the ones they replace, so no reference is
    // added or closed.
    o->layers = layers;
    return true;
}

void MapOverlaySetLayerTexture (HMapOverlay overlay, unsigned layer, HGrTexture texture) {
    MapOverlay * o = Get(overlay);
    if (layer >= o->layers.size())
        return;
    HandleCloseSafe(o->layers[layer].texture);
    o->layers[layer].texture = texture ? HandleDuplicateAs(texture) : nullptr;
    // The material was made from the old texture. If this was the last texture, the model is
    // dropped here as well, and the mark below lets it be built again when a texture returns.
    IMapOverlayBuildMaterial(o);
    o->flags |= FLAG_MARKED;
}

HGrTexture MapOverlayGetLayerTexture (HMapOverlay overlay, unsigned layer) {
    MapOverlay * o = Get(overlay);
    // The caller gets a reference of its own to close, or null for an unknown layer or one without
    // a texture.
    return layer < o->layers.size() && o->layers[layer].texture ? HandleDuplicateAs(o->layers[layer].texture) : nullptr;
}

void MapOverlayHide (HMapOverlay overlay) {
    Get(overlay)->flags |= FLAG_HIDDEN;
}

void MapOverlayShow (HMapOverlay overlay) {
    Get(overlay)->flags &= ~FLAG_HIDDEN;
}

bool MapOverlayIsMarked (HMapOverlay overlay) {
    return (Get(overlay)->flags & FLAG_MARKED) != 0;
}

MapOverlayFrame MapOverlayAnimate (HMapOverlay overlay, unsigned layer, double t) {
    return IMapOverlayAnimateLayer(Get(overlay), layer, t);
}

namespace {

MapOverlayFrame IMapOverlayAnimateLayer (const MapOverlay * o, unsigned layer, double t) {
    ASSERT(layer < o->layers.size());
    const MapOverlayLayer & l = o->layers[layer];
    const float * p = l.params;
    // Without animation flags a layer shows the overlay's alpha, direction and scaled size as they
    // are; each flag below changes one of the three.
    MapOverlayFrame f = { o->colour[3], o->direction, { o->scale * o->texScale.x, o->scale * o->texScale.y } };
    if (l.flags & MAP_OVERLAY_ALPHA_PULSE) {
        // The phase is added to the time before the frequency is applied, so it is in seconds and
        // not in radians.
        const double wave = std::sin((t + p[MAP_OVERLAY_ALPHA_PHASE]) * TWO_PI * p[MAP_OVERLAY_ALPHA_FREQUENCY]);
        // Swings between the full alpha and alpha * (1 - amount). For alpha 200 and amount 0.5, a
        // wave of -1 gives 200, 0 gives 150 and 1 gives 100. An amount of at most 1 keeps the
        // result within a byte.
        f.alpha = (uint8_t)std::lround(o->colour[3] * (1 - (wave + 1) * p[MAP_OVERLAY_ALPHA_AMOUNT] / 2));
    }
    // Spin replaces the overlay's direction and does not add to it. It turns the image only; the
    // ground is still cut along the direction.
    if (l.flags & MAP_OVERLAY_SPIN)
        f.rotation = { (float)std::cos(t * p[MAP_OVERLAY_SPIN_SPEED]), (float)std::sin(t * p[MAP_OVERLAY_SPIN_SPEED]) };
    if (l.flags & MAP_OVERLAY_SIZE_PULSE) {
        const double wave = std::sin((p[MAP_OVERLAY_SIZE_PHASE] + t) * TWO_PI * p[MAP_OVERLAY_SIZE_FREQUENCY]);
        // Multiplies the texture coordinates, so a larger pulse means a smaller image. With amount
        // 0.5 it runs from 2 / 2 = 1 to 2 / 1 = 2, full size to half. With amount 1 the divisor
        // would reach 0 and is held at 0.01, which makes 200 the largest pulse.
        const float pulse = 2 / std::fmax((float)(2 - (wave + 1) * p[MAP_OVERLAY_SIZE_AMOUNT]), SIZE_PULSE_MIN_DIVISOR);
        f.scale = { f.scale.x * pulse, f.scale.y * pulse };
    }
    return f;
}

} // namespace

void MapOverlaySetFree (MapOverlaySet * set) {
    if (!set)
        return;
    // The holders' handles keep the overlays; they leave the set here.
    for (MapOverlay * o : set->overlays)
        o->set = nullptr;
    delete set;
}

void MapOverlaySetDirty (MapOverlaySet * set) {
    set->dirty = true;
}

bool MapOverlaySetIsDirty (const MapOverlaySet * set) {
    return set->dirty;
}

double MapOverlaySetGetTime (const MapOverlaySet * set) {
    return set->time;
}

// Run once per frame with the time since the last call: it advances the animation, rebuilds where
// the ground or the overlay changed and appends the visible models. The array receives the
// overlays' own handles without an added reference.
void MapOverlayAddModels (MapOverlaySet * set, float seconds, TArray<HGrModel> * models) {
    ASSERT(models);
    // The clock starts again at 0 while there are no overlays, so it does not grow through the
    // stretches without any.
    set->time = set->overlays.empty() ? 0 : set->time + seconds;
    for (MapOverlay * o : set->overlays) {
        // An overlay with alpha 0 is skipped like a hidden one and keeps its mark, so it is
        // rebuilt when it can be seen again.
        if ((o->flags & FLAG_HIDDEN) || !o->colour[3])
            continue;
        if ((o->flags & FLAG_MARKED) || set->dirty) {
            o->flags &= ~FLAG_MARKED;
            IMapOverlayBuildModel(o);
        }
        // The build can end without a model, for instance with no ground under the overlay or no
        // texture in any layer.
        if (o->model) {
            AnimateModel(o, set->time);
            models->ArrayAdd(o->model);
        }
    }
    // Cleared after the loop, so that each overlay in it sees the same value.
    set->dirty = false;
}
