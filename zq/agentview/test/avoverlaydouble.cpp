/*
 * Stands in for the map's overlay and lighting calls by storing what callers pass, without drawing
 * anything. Both creation calls go through one helper that puts a record behind a real handle, and
 * the setters then change that record through the same handle. Tests read the record back, and
 * compare the number of live overlays to see whether handles were released. The light blocks are
 * kept apart from the overlays, in a static pair that one call writes and another copies out.
 */
#include "zq/agentview/test/avoverlaydouble.h"


#include "base/rtl/handle.h"

#include <algorithm>

namespace {

unsigned s_count = 0;
EnvLighting s_lighting[2] = {};

struct Overlay : HandleObject {
    AvOverlayRecord record;

    Overlay() { ++s_count; }
    // Closes the references taken for the layers. The handles in given are borrowed and kept only
    // for comparison, so they are not closed.
    ~Overlay() override {
        for (unsigned i = 0; i < record.layerCount; ++i)
            HandleCloseSafe(record.textures[i]);
        --s_count;
    }
};

// The setters use the result directly, so they need a live overlay handle.
Overlay * Get (HMapOverlay overlay) {
    return HandleGetAs<Overlay>(overlay, MAP_OVERLAY_HANDLE_KEY);
}

HMapOverlay Create (unsigned layerCount, const HGrTexture textures[], const uint32_t flags[]) {
    // Refused before anything is allocated, so a failed creation leaves the live count as it was.
    if (!layerCount || layerCount > MAP_OVERLAY_MAX_LAYERS)
        return nullptr;
    Overlay * o = new Overlay();
    o->record.layerCount = layerCount;
    for (unsigned i = 0; i < layerCount; ++i) {
        o->record.given[i] = textures ? textures[i] : nullptr;
        // The overlay holds a duplicate, so the caller may close its own handle afterwards. A null
        // array or entry leaves the layer without a texture.
        o->record.textures[i] = o->record.given[i] ? HandleDuplicateAs(o->record.given[i]) : nullptr;
        o->record.flags[i] = flags ? flags[i] : 0;
    }
    return HandleCreateAs<HMapOverlay>(o, "HMapOverlay", MAP_OVERLAY_HANDLE_KEY);
}

} // namespace

HMapOverlay MapOverlayCreateRect (const MathRect & rect, unsigned layerCount, const HGrTexture textures[], const uint32_t flags[]) {
    // Written as a negated test so that a NaN edge is refused along with empty and reversed
    // rectangles.
    if (!(rect.x1 > rect.x0 && rect.y1 > rect.y0))
        return nullptr;
    HMapOverlay h = Create(layerCount, textures, flags);
    if (h) {
        Get(h)->record.rect = true;
        Get(h)->record.bounds = rect;
    }
    return h;
}

HMapOverlay MapOverlayCreateSized (float halfSize, unsigned layerCount, const HGrTexture textures[], const uint32_t flags[]) {
    HMapOverlay h = Create(layerCount, textures, flags);
    if (h)
        Get(h)->record.halfSize = halfSize;
    return h;
}

void MapOverlaySetPosition (HMapOverlay overlay, const AgentPoint & position, const MathVec2 & direction) {
    Get(overlay)->record.position = position;
    Get(overlay)->record.direction = direction;
}

void MapOverlaySetRect (HMapOverlay overlay, const MathRect & rect) {
    Get(overlay)->record.rect = true;
    Get(overlay)->record.bounds = rect;
}

void MapOverlaySetSize (HMapOverlay overlay, float halfSize) {
    // Size and rectangle exclude each other: the last one set decides the kind, while the other's
    // old values stay in the record.
    Get(overlay)->record.rect = false;
    Get(overlay)->record.halfSize = halfSize;
}

void MapOverlaySetColour (HMapOverlay overlay, const uint8_t rgba[4]) {
    std::copy(rgba, rgba + 4, Get(overlay)->record.colour);
}

bool MapOverlaySetParams (HMapOverlay overlay, unsigned count, const MapOverlayParam entries[]) {
    AvOverlayRecord & r = Get(overlay)->record;
    // All entries are checked before any is stored. On a two-layer overlay, one entry for layer 2
    // refuses the whole call and leaves params unchanged.
    for (unsigned i = 0; i < count; ++i)
        if (entries[i].layer >= r.layerCount || entries[i].param >= MAP_OVERLAY_PARAMS)
            return false;
    r.params.insert(r.params.end(), entries, entries + count);
    return true;
}

void MapOverlaySetLayerTexture (HMapOverlay overlay, unsigned layer, HGrTexture texture) {
    AvOverlayRecord & r = Get(overlay)->record;
    if (layer >= r.layerCount)
        return;
    // The old reference is closed last. If the same texture is set again and this was its only
    // reference, closing first would destroy it before it could be duplicated.
    HGrTexture old = r.textures[layer];
    r.given[layer] = texture;
    r.textures[layer] = texture ? HandleDuplicateAs(texture) : nullptr;
    HandleCloseSafe(old);
}

const AvOverlayRecord * AvOverlayDoubleGet (HMapOverlay overlay) {
    return overlay ? &Get(overlay)->record : nullptr;
}

unsigned AvOverlayDoubleCount () {
    return s_count;
}

void AvOverlayDoubleSetLighting (unsigned type, const EnvLighting & lighting) {
    // The comparison gives the index: 1 for the global type, 0 for every other type.
    s_lighting[type == MAP_LIGHTING_GLOBAL] = lighting;
}

void MapGetLighting (unsigned type, EnvLighting * lighting) {
    *lighting = s_lighting[type == MAP_LIGHTING_GLOBAL];
}
