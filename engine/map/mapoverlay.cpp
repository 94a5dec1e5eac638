// The map's overlays: records, setters, validation, the layers' animation
// and the set's collection.
#include "engine/map/mapoverlay.h"

#include "engine/map/maplocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float TWO_PI = 6.2831853f;
// The size pulse's divisor is held here, so an amount of 1 stays finite.
constexpr float SIZE_PULSE_MIN_DIVISOR = 0.01f;
constexpr float DEFAULT_PARAMS[MAP_OVERLAY_PARAMS] = { 0.5f, 0, 1, 0.5f, 0, 1, 0 };
constexpr uint32_t FLAG_SQUARE = 0x1;
constexpr uint32_t FLAG_MARKED = 0x2;
constexpr uint32_t FLAG_HIDDEN = 0x4;

struct Layer {
    HGrTexture texture;
    uint32_t flags;
    float params[MAP_OVERLAY_PARAMS];
};

} // namespace

struct MapOverlaySet {
    double time = 0;
    std::vector<struct MapOverlay *> overlays;
    bool dirty = false;
};

struct MapOverlay : HandleObject {
    uint8_t colour[4] = { 255, 255, 255, 255 };
    uint32_t flags = FLAG_MARKED;
    MathVec2 direction = { 1, 0 };
    std::vector<Layer> layers;
    HGrModel model = nullptr;
    AgentPoint position = {};
    float radius = 0;
    MathRect rect = {};
    MathVec2 texScale = {};
    float scale = 1;
    MapOverlaySet * set = nullptr;

    ~MapOverlay() override {
        HandleCloseSafe(model);
        for (Layer & l : layers)
            HandleCloseSafe(l.texture);
        if (set) {
            auto & list = set->overlays;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
    }
};

namespace {

MapOverlay * Get (HMapOverlay handle) {
    MapOverlay * o = HandleGetAs<MapOverlay>(handle, MAP_OVERLAY_HANDLE_KEY);
    ASSERT(o);
    return o;
}

void SetRect (MapOverlay * o, const MathRect & rect) {
    MathRect r = rect;
    r.x1 = std::fmax(r.x1, r.x0 + 1);
    r.y1 = std::fmax(r.y1, r.y0 + 1);
    o->rect = r;
    const float w = r.x1 - r.x0, h = r.y1 - r.y0;
    o->radius = std::sqrt(w * w + h * h) / 2;
    o->texScale = { 1 / w, -1 / h };
    o->flags = (o->flags & ~FLAG_SQUARE) | FLAG_MARKED;
}

void SetSize (MapOverlay * o, float halfSize) {
    const float h = std::fmax(halfSize, 1.0f);
    o->rect = { -h, -h, h, h };
    o->radius = h;
    o->texScale = { 0.5f / h, 0.5f / h };
    o->flags |= FLAG_SQUARE | FLAG_MARKED;
}

bool Validate (const std::vector<Layer> & layers) {
    const Layer * firstPulse = nullptr;
    for (const Layer & l : layers) {
        const float * p = l.params;
        if (l.flags & MAP_OVERLAY_ALPHA_PULSE) {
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

HMapOverlay Create (unsigned layerCount, const HGrTexture textures[], const uint32_t flags[]) {
    if (!layerCount || layerCount > MAP_OVERLAY_MAX_LAYERS) {
        LogMsg(2, "MapOverlay: %u layers", layerCount);
        return nullptr;
    }
    MapRecord * map = IMapGet();
    if (!map->overlays)
        map->overlays = new MapOverlaySet();
    MapOverlay * o = new MapOverlay();
    for (unsigned i = 0; i < layerCount; ++i) {
        Layer l = { textures && textures[i] ? HandleDuplicateAs(textures[i]) : nullptr, flags ? flags[i] : 0, {} };
        std::copy(DEFAULT_PARAMS, DEFAULT_PARAMS + MAP_OVERLAY_PARAMS, l.params);
        o->layers.push_back(l);
    }
    o->set = map->overlays;
    map->overlays->overlays.push_back(o);
    return HandleCreateAs<HMapOverlay>(o, "HMapOverlay", MAP_OVERLAY_HANDLE_KEY);
}

// The ground geometry under an overlay (the terrain's, or a prop
// surface's) is not cut out here: an overlay gets no model to draw.
void Project (MapOverlay *) {}

} // namespace

HMapOverlay MapOverlayCreateRect (const MathRect & rect, unsigned layerCount, const HGrTexture textures[], const uint32_t flags[]) {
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
    o->scale = 1 / scale;
    o->flags |= FLAG_MARKED;
}

void MapOverlaySetColour (HMapOverlay overlay, const uint8_t rgba[4]) {
    MapOverlay * o = Get(overlay);
    std::copy(rgba, rgba + 4, o->colour);
}

void MapOverlaySetAlpha (HMapOverlay overlay, uint8_t alpha) {
    Get(overlay)->colour[3] = alpha;
}

bool MapOverlaySetParams (HMapOverlay overlay, unsigned count, const MapOverlayParam entries[]) {
    MapOverlay * o = Get(overlay);
    std::vector<Layer> layers = o->layers;
    for (unsigned i = 0; i < count; ++i) {
        const MapOverlayParam & e = entries[i];
        if (e.layer >= layers.size() || e.param >= MAP_OVERLAY_PARAMS) {
            LogMsg(2, "MapOverlay: parameter %u of layer %u", e.param, e.layer);
            return false;
        }
        layers[e.layer].params[e.param] = e.value;
    }
    if (!Validate(layers)) {
        LogMsg(2, "MapOverlay: the layers' parameters are not valid");
        return false;
    }
    o->layers = layers;
    return true;
}

void MapOverlaySetLayerTexture (HMapOverlay overlay, unsigned layer, HGrTexture texture) {
    MapOverlay * o = Get(overlay);
    if (layer >= o->layers.size())
        return;
    HandleCloseSafe(o->layers[layer].texture);
    o->layers[layer].texture = texture ? HandleDuplicateAs(texture) : nullptr;
    o->flags |= FLAG_MARKED;
}

HGrTexture MapOverlayGetLayerTexture (HMapOverlay overlay, unsigned layer) {
    MapOverlay * o = Get(overlay);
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
    MapOverlay * o = Get(overlay);
    ASSERT(layer < o->layers.size());
    const Layer & l = o->layers[layer];
    const float * p = l.params;
    MapOverlayFrame f = { o->colour[3], o->direction, { o->scale * o->texScale.x, o->scale * o->texScale.y } };
    if (l.flags & MAP_OVERLAY_ALPHA_PULSE) {
        const double wave = std::sin((t + p[MAP_OVERLAY_ALPHA_PHASE]) * TWO_PI * p[MAP_OVERLAY_ALPHA_FREQUENCY]);
        f.alpha = (uint8_t)std::lround(o->colour[3] * (1 - (wave + 1) * p[MAP_OVERLAY_ALPHA_AMOUNT] / 2));
    }
    if (l.flags & MAP_OVERLAY_SPIN)
        f.rotation = { (float)std::cos(t * p[MAP_OVERLAY_SPIN_SPEED]), (float)std::sin(t * p[MAP_OVERLAY_SPIN_SPEED]) };
    if (l.flags & MAP_OVERLAY_SIZE_PULSE) {
        const double wave = std::sin((p[MAP_OVERLAY_SIZE_PHASE] + t) * TWO_PI * p[MAP_OVERLAY_SIZE_FREQUENCY]);
        const float pulse = 2 / std::fmax((float)(2 - (wave + 1) * p[MAP_OVERLAY_SIZE_AMOUNT]), SIZE_PULSE_MIN_DIVISOR);
        f.scale = { f.scale.x * pulse, f.scale.y * pulse };
    }
    return f;
}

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

void MapOverlayAddModels (MapOverlaySet * set, float seconds, TArray<HGrModel> * models) {
    ASSERT(models);
    set->time = set->overlays.empty() ? 0 : set->time + seconds;
    for (MapOverlay * o : set->overlays) {
        if ((o->flags & FLAG_HIDDEN) || !o->colour[3])
            continue;
        if ((o->flags & FLAG_MARKED) || set->dirty) {
            o->flags &= ~FLAG_MARKED;
            Project(o);
        }
        if (o->model)
            models->ArrayAdd(o->model);
    }
    set->dirty = false;
}
