// The zones' shared registry of model files: the ground-cover entries with
// their texture sizes, and the prop entries read from their model files'
// collision data.
#include "engine/map/zones/znlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The collision shapes' kinds: a bounding cylinder, and the prop's own
// radius and height.
constexpr uint32_t SHAPE_CYLINDER = 0;
constexpr uint32_t SHAPE_SIZE = 1;
// The draw distance of a cylinder's larger extent.
constexpr float DRAW_SCALE = 5.2083335f / 0.767327f;

void FreeGroundCover (ZoneModels * models) {
    for (ZoneGroundCover & entry : models->groundCover)
        FREE(entry.name);
    models->groundCover.ArrayTruncate(0);
}

// A size that is no size reads 0.
float Size (float value) {
    return std::isfinite(value) && value > 0 ? value : 0;
}

void ReadShapes (ZoneModels * models, ZonePropEntry * entry) {
    HFile file = ModelOpenCollisionFile(entry->name, nullptr);
    if (!file)
        return;
    uint32_t classFlags = 0;
    models->scratch.ArrayTruncate(0);
    ModelReadCollisionShapes(file, nullptr, &classFlags, nullptr, &models->scratch);
    (void)FileClose(file);
    for (const ModelCollisionRecord & shape : models->scratch) {
        uint32_t kind;
        float values[2];
        std::memcpy(&kind, shape.bytes, sizeof(kind));
        std::memcpy(values, shape.bytes + 4, sizeof(values));
        const float first = Size(values[0]), second = Size(values[1]);
        if (kind == SHAPE_CYLINDER) {
            if (entry->height == 0)
                entry->height = second;
            entry->drawDistance = std::clamp(std::max(2 * first, second) * DRAW_SCALE, ZONE_PROP_DRAW_MIN, ZONE_PROP_DRAW_MAX);
        } else if (kind == SHAPE_SIZE) {
            entry->radius = first;
            entry->height = second;
        }
    }
    models->scratch.ArrayTruncate(0);
    entry->noFade = (classFlags & ZONE_PROP_CLASS_NO_FADE) != 0;
}

} // namespace

void ZoneModelsInit (ZoneModels *) {}

void ZoneModelsFree (ZoneModels * models) {
    FreeGroundCover(models);
    for (ZonePropEntry * entry : models->props) {
        FREE(entry->name);
        delete entry;
    }
    models->props.ArrayTruncate(0);
    models->scratch.ArrayTruncate(0);
}

void ZoneSizeClass (unsigned sizeClass, unsigned * width, unsigned * height) {
    *width = 8u << ((sizeClass + 1) / 2);
    *height = 8u << (sizeClass / 2);
}

void ZoneModelsSetGroundCover (ZoneModels * models, unsigned count, const wchar_t * const names[], const uint8_t sizeClasses[]) {
    FreeGroundCover(models);
    for (unsigned i = 0; i < count; ++i) {
        if (ZoneModelsFindGroundCover(models, names[i]))
            continue;
        ZoneGroundCover entry;
        entry.name = StrDup(names[i]);
        entry.number = models->groundCover.Count() + 1;
        ZoneSizeClass(sizeClasses[i] & 15, &entry.width, &entry.height);
        models->groundCover.ArrayAdd(entry);
    }
}

const ZoneGroundCover * ZoneModelsFindGroundCover (const ZoneModels * models, const wchar_t name[]) {
    for (const ZoneGroundCover & entry : models->groundCover)
        if (!StrCmpI(entry.name, name))
            return &entry;
    return nullptr;
}

bool ZoneModelsGetTextureSizes (const ZoneModels * models, unsigned count, const wchar_t * const names[], unsigned sizes[][2]) {
    bool all = true;
    for (unsigned i = 0; i < count; ++i) {
        if (const ZoneGroundCover * entry = ZoneModelsFindGroundCover(models, names[i])) {
            sizes[i][0] = entry->width;
            sizes[i][1] = entry->height;
            continue;
        }
        LogMsg(2, "Zones: ground cover '%S' is not in the model list", names[i]);
        ZoneSizeClass(0, &sizes[i][0], &sizes[i][1]);
        all = false;
    }
    return all;
}

const ZonePropEntry * ZoneModelsFindProp (ZoneModels * models, const wchar_t name[]) {
    for (const ZonePropEntry * entry : models->props)
        if (!StrCmpI(entry->name, name))
            return entry;
    ZonePropEntry * entry = new ZonePropEntry{ StrDup(name), 0, 0, ZONE_PROP_DRAW_MIN, false };
    models->props.ArrayAdd(entry);
    ReadShapes(models, entry);
    return entry;
}
