/*
 * Keeps the table of zone definitions, indexed by id, with slot 0 held empty so that id 0 can mean
 * "none". A description is checked in full before anything is allocated, then copied into one
 * definition whose layers point into its shared per-model arrays. References are only counted
 * here: dropping the last one deletes nothing, and ZoneDefsPurge later frees what is unreferenced
 * and puts its id up for reuse. ZoneDefsInit must run first, since it creates slot 0.
 */
#include "engine/map/zones/znlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

#include <cmath>
#include <new>

namespace {

constexpr unsigned FADE_OFFSET[3] = { 500, 1000, 2000 };
constexpr unsigned FADE_OFFSET_OTHER = 1000;

// Adds the layer's model count to the caller's sum, so one pass over the layers both checks them
// and yields the total. The scale test is written as a negated range so that NaN fails it too.
bool LayerIsSound (const ZoneDefDesc & desc, unsigned i, uint64_t * models) {
    const float spacing = desc.spacing[i];
    const float scale = desc.scale[i];
    if (!std::isfinite(spacing) || spacing < 0 || !(scale >= 0 && scale <= 0.5f))
        return false;
    if (desc.pattern[i] >= ZONE_PATTERN_COUNT || desc.layerModels[i] > ZONE_LAYER_MODELS_MAX)
        return false;
    *models += desc.layerModels[i];
    return true;
}

} // namespace

unsigned ZoneLevelOfSpacing (float spacing) {
    for (unsigned level = 0; level < ZONE_LEVEL_COUNT; ++level)
        if (spacing < (float)ZONE_CHUNK[level] * 0.1f)
            return level;
    return ZONE_LEVEL_COUNT - 1;
}

// Never starts nearer than half the range, which matters where the offset exceeds the range. At
// factor 1, level 1 with class 0 gives 4416 - 500 = 3916; level 0 with class 2 gives -80, so 960
// is used.
float ZoneFadeStart (unsigned level, unsigned fadeClass, float distanceFactor) {
    const float base = level == 0 && distanceFactor >= 2 ? 3840.0f : (float)ZONE_RANGE[level];
    const int range = (int)(distanceFactor * base);
    const int offset = (int)(fadeClass < 3 ? FADE_OFFSET[fadeClass] : FADE_OFFSET_OTHER);
    const int start = range - offset;
    const int half = range / 2;
    return (float)(start > half ? start : half);
}

void ZoneDefsInit (ZoneDefs * defs, float distanceFactor) {
    defs->defArray.ArrayAdd(nullptr);
    defs->changes = 0;
    defs->distanceFactor = distanceFactor;
}

void ZoneDefsFree (ZoneDefs * defs) {
    if (!defs->defArray.Count())
        return;
    // The purge deletes only unreferenced definitions, so every reference must have been released
    // by now; the loop after it asserts that. The purge also fills freeIds, which is why that list
    // is emptied last.
    ZoneDefsPurge(defs);
    for (unsigned i = 1; i < defs->defArray.Count(); ++i)
        ASSERT(!defs->defArray.Ptr()[i]);
    defs->defArray.ArrayTruncate(0);
    defs->freeIds.ArrayTruncate(0);
}

ZoneDef * ZoneDefAdd (ZoneDefs * defs, const ZoneDefDesc & desc) {
    // Counts the attempt, so the counter moves even when the description is refused.
    ++defs->changes;
    uint64_t models = 0;
    for (unsigned i = 0; i < desc.layerCount; ++i) {
        if (!LayerIsSound(desc, i, &models)) {
            LogMsg(2, "Zones: zone id #%u has a corrupt layer %u", desc.id, i);
            return nullptr;
        }
    }
    if (models != desc.modelCount) {
        LogMsg(2, "Zones: zone id #%u has layers of %llu models, not %u", desc.id, (unsigned long long)models, desc.modelCount);
        return nullptr;
    }
    uint32_t id = desc.id;
    // Id 0 asks for an id to be chosen: the one freed last, else the next slot at the table's end.
    if (!id)
        id = defs->freeIds.Count() ? defs->freeIds.Ptr()[defs->freeIds.Count() - 1] : defs->defArray.Count();
    if (id > ZONE_DEF_ID_MAX || (id < defs->defArray.Count() && defs->defArray.Ptr()[id])) {
        LogMsg(2, "Zones: zone id #%u is out of range or given twice", id);
        return nullptr;
    }
    // The free list changes only after the id has passed its checks, so a refusal loses no id. An
    // id given by the description may sit anywhere in the list and must leave it, or it would be
    // handed out again while in use.
    if (!desc.id)
        defs->freeIds.ArrayTruncate(defs->freeIds.Count() ? defs->freeIds.Count() - 1 : 0);
    else
        for (unsigned i = 0; i < defs->freeIds.Count(); ++i)
            if (defs->freeIds.Ptr()[i] == id) {
                defs->freeIds.ArrayRemoveAt(i);
                break;
            }
    if (!desc.modelCount)
        LogMsg(1, "Zones: Zone id #%d has zero models", (int)id);

    ZoneDef * def = new ZoneDef();
    def->id = id;
    // The caller has to add a reference; until then the next purge deletes the definition.
    def->refCount = 0;
    const unsigned m = desc.modelCount;
    unsigned chars = 0;
    const wchar_t * name = desc.names;
    // Measures the block of names with their terminators, so that it can be copied in one piece.
    for (unsigned i = 0; i < m; ++i) {
        const unsigned len = StrLen(name) + 1;
        chars += len;
        name += len;
    }
    def->nameChars.ArrayAssign(desc.names, chars);
    def->weights.ArrayAssign(desc.weights, m);
    def->flags.ArrayAssign(desc.flags, m);
    def->names.ArraySetAlloc(m, m);
    def->entries.ArraySetAlloc(m, m);
    def->fadeDistances.ArraySetAlloc(m, m);
    // The names point into the definition's own copy, so they do not depend on the description's
    // memory.
    name = def->nameChars.Ptr();
    for (unsigned i = 0; i < m; ++i) {
        def->names.Ptr()[i] = name;
        def->entries.Ptr()[i] = nullptr;
        def->fadeDistances.Ptr()[i] = 0;
        name += StrLen(name) + 1;
    }
    def->layers.ArraySetAlloc(desc.layerCount, desc.layerCount);
    // Start of the layer's slice: layers of 2 and 3 models take elements 0-1 and 2-4. The slices
    // stay within the arrays because the counts were checked to sum to modelCount, and the arrays
    // must not be resized afterwards.
    unsigned first = 0;
    for (unsigned i = 0; i < desc.layerCount; ++i) {
        ZoneLayer & layer = def->layers.Ptr()[i];
        layer.spacing = desc.spacing[i];
        layer.level = ZoneLevelOfSpacing(layer.spacing);
        layer.fadeClass = desc.fadeClass[i];
        layer.fadeStart = ZoneFadeStart(layer.level, layer.fadeClass, defs->distanceFactor);
        layer.keepOut = desc.keepOut[i];
        layer.density = desc.density[i];
        layer.scale = desc.scale[i];
        layer.pattern = desc.pattern[i];
        layer.modelCount = desc.layerModels[i];
        layer.weights = def->weights.Ptr() + first;
        layer.flags = def->flags.Ptr() + first;
        layer.names = def->names.Ptr() + first;
        layer.entries = def->entries.Ptr() + first;
        layer.fadeDistances = def->fadeDistances.Ptr() + first;
        first += layer.modelCount;
    }
    // Ids skipped while growing stay null and do not enter freeIds, so they are filled only when a
    // description names them.
    while (defs->defArray.Count() <= id)
        defs->defArray.ArrayAdd(nullptr);
    defs->defArray.Ptr()[id] = def;
    return def;
}

ZoneDef * ZoneDefsFind (ZoneDefs * defs, uint32_t id) {
    return id && id < defs->defArray.Count() ? defs->defArray.Ptr()[id] : nullptr;
}

void ZoneDefAddRef (ZoneDef * def) {
    ++def->refCount;
}

void ZoneDefRelease (ZoneDef * def) {
    ASSERT(def->refCount);
    --def->refCount;
}

// Invalidates pointers to the definitions it deletes, their layers and their names.
void ZoneDefsPurge (ZoneDefs * defs) {
    ASSERT(defs->defArray.Count());
    for (unsigned i = 1; i < defs->defArray.Count(); ++i) {
        ZoneDef *& def = defs->defArray.Ptr()[i];
        if (!def || def->refCount)
            continue;
        defs->freeIds.ArrayAdd(def->id);
        delete def;
        def = nullptr;
        ++defs->changes;
    }
}

// Appends to names, comparing without case against what the list already holds, the caller's
// entries included. The pointers belong to the definitions and last only as long as these do.
void ZoneDefsCollectGroundCoverNames (const ZoneDefs * defs, bool onlyReferenced, TArray<const wchar_t *> * names) {
    for (unsigned i = 1; i < defs->defArray.Count(); ++i) {
        const ZoneDef * def = defs->defArray.Ptr()[i];
        if (!def || (onlyReferenced && !def->refCount))
            continue;
        for (const ZoneLayer & layer : def->layers) {
            if (layer.level)
                continue;
            for (unsigned m = 0; m < layer.modelCount; ++m) {
                bool seen = false;
                for (const wchar_t * other : *names)
                    seen = seen || !StrCmpI(other, layer.names[m]);
                if (!seen)
                    names->ArrayAdd(layer.names[m]);
            }
        }
    }
}
