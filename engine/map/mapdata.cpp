// The chunk table, the map types and the passes that load and bloat a map
// container through them.
#include "engine/map/maplight.h"
#include "engine/map/maplocal.h"

#include "engine/map/collision/collapi.h"
#include "engine/map/cubemap/cubemap.h"
#include "engine/map/environment/env.h"
#include "engine/map/locations/locations.h"
#include "engine/map/mapoverlay.h"
#include "engine/map/mapwater.h"
#include "engine/map/occluders/occluders.h"
#include "engine/map/path/path.h"
#include "engine/map/pathex/pathex.h"
#include "engine/map/props/props.h"
#include "engine/map/shore/shore.h"
#include "engine/map/sight/sight.h"
#include "engine/map/sound/mapsound.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/zones/zones.h"

#include "engine/gr/grfilename.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/services/recread.h"
#include "base/services/riff.h"

#include <new>

// Loads, creates, destroys and bloats maps by walking a list of chunk kinds chosen by map type and
// calling each kind's handlers from one table. Load handlers share the MapRecord and bloat
// handlers share a MapBloatState, so a kind finds there what earlier kinds in the list have made.
// The order of the lists is therefore part of the logic: parameters come before the kinds that
// read the map rectangle, and terrain comes before the path. Destruction walks the same list
// backwards. A handler reports failure by returning 0, which ends the walk, and the pass then
// releases what it has built.
const char * const s_stageText[MAP_STAGES] = { "Raw", "Stripped", "Bloated" };
// Indexed by chunk type, as s_stageText is by stage. Both serve only the log line of
// IMapDataLogChunkError, so their order must follow the constants.
const char * const s_typeText[2] = { "Data", "Dependencies" };

namespace {

// Growth step given to the byte arrays that a bloat fills: 0x20000 is 131072 elements, so large
// chunks are not extended in tiny steps.
constexpr unsigned MAP_BUFFER_GROWTH = 0x20000;
constexpr unsigned MAP_NAMES_GROWTH = 128;
// An empty name list. A list is a run of zero-terminated names closed by an empty name, so a
// leading zero already ends it. The passes hand over null when a chunk has no dependencies, and
// handlers whose module wants a real list put this in its place.
const wchar_t s_noNames[] = { 0, 0 };

// Appends the four bytes as they lie in memory, so the written byte order is that of the machine.
void AppendU32 (TArray<uint8_t> * out, uint32_t value) {
    out->ArrayAppend(reinterpret_cast<const uint8_t *>(&value), sizeof(value));
}

// A count of 0 appends nothing and leaves data untouched, so a null pointer is fine for a chunk
// that has names but no data.
void CopyInto (TArray<uint8_t> * out, unsigned bytes, const void * data) {
    if (bytes)
        out->ArrayAppend(static_cast<const uint8_t *>(data), bytes);
}

// Guards the load handlers: they accept the bloated stage alone, and the slot must still be empty,
// since storing a module over an existing one would lose the only pointer to it. Modules held by
// value in the record pass nullptr and get just the stage check.
void CheckLoadSlot (unsigned stage, const void * slot) {
    if (stage != MAP_STAGE_BLOAT)
        FATAL("No valid case for switch variable 'stage'");
    ASSERT(!slot);
}

// The counterpart for destroy handlers, for kinds whose slot must be filled after a successful
// load or create. Props and VisData do not use it, because their load can succeed with the slot
// left empty.
void CheckDestroySlot (unsigned stage, const void * slot) {
    if (stage != MAP_STAGE_BLOAT)
        FATAL("No valid case for switch variable 'stage'");
    ASSERT(slot);
}

// Handlers of the modules that the client does not build yet: they make
// nothing and accept the chunk, which the bloat pass copies unchanged.
void CreateNothing (const MathVec2 &, unsigned, unsigned, MsProgress *, MapRecord *) {}
int BloatCopy (unsigned, unsigned, unsigned, const void *, const wchar_t[], MapBloatState *, MsProgress *, TArray<uint8_t> *) {
    return 1;
}

// Header.
int HeaderLoad (unsigned, const wchar_t[], unsigned, uint32_t, unsigned bytes, const void * data, const wchar_t[], MsProgress *, MapRecord *) {
    const uint8_t * at = static_cast<const uint8_t *>(data);
    // Null data gives a reader whose start and end are equal, so no read goes past a chunk that is
    // not there.
    RecordReader r = { at, at + (data ? bytes : 0) };
    uint32_t signature, version;
    if (!data || !r.U32(&signature) || !r.U32(&version) || signature != MAP_HEADER_SIGNATURE)
        return 0;
    // Only a wrong version gets its own log line. A short chunk or a wrong signature returns 0
    // quietly, and the loading pass then logs the chunk as corrupt.
    if (version != MAP_HEADER_VERSION) {
        LogMsg(2, "Map incorrect header version (found %u, expected %u)", version, MAP_HEADER_VERSION);
        return 0;
    }
    return 1;
}
// Writes the same two values in the order in which HeaderLoad reads them: signature, then version,
// 8 bytes together.
void HeaderSave (const MapRecord *, TArray<uint8_t> * out) {
    AppendU32(out, MAP_HEADER_SIGNATURE);
    AppendU32(out, MAP_HEADER_VERSION);
}

// Terrain.
void TerrainChunkCreate (const MathVec2 &, unsigned mapType, unsigned, MsProgress *, MapRecord * map) {
    // The create, load and bloat handlers of both Terrain and Path begin with this call, so one
    // load of a client map runs it more than once. It has to stay harmless when repeated.
    MapInstallQueries();
    if (mapType != MAP_TYPE_CLIENT)
        FATAL("Client cannot create server maps");
    ASSERT(!map->terrain);
    map->terrain = TerrainCreate(map->params.rect, map->params.flags);
    // The kind lists put Zones before Terrain, so the zones were made while map->terrain was still
    // null. The link is completed here. A map type without zones leaves the slot null, hence the
    // test.
    if (map->zones)
        ZonesSetTerrain(map->zones, map->terrain);
}
int TerrainChunkLoad (unsigned stage, const wchar_t[], unsigned mapType, uint32_t, unsigned bytes, const void * data, const wchar_t names[], MsProgress * progress, MapRecord * map) {
    MapInstallQueries();
    CheckLoadSlot(stage, map->terrain);
    if (mapType != MAP_TYPE_CLIENT)
        FATAL("Clients cannot create server maps");
    // The importer needs data: names alone make no terrain.
    if (!data || !bytes)
        return 0;
    map->terrain = TerrainCreateFromData(map->params.rect, map->params.flags, bytes, data, names ? names : s_noNames, progress);
    // Runs even when the terrain failed to load: the zones are then told of a null terrain, and
    // the 0 returned below makes the pass destroy them.
    if (map->zones)
        ZonesSetTerrain(map->zones, map->terrain);
    return map->terrain != nullptr;
}
void TerrainChunkDestroy (unsigned stage, MapRecord * map) {
    CheckDestroySlot(stage, map->terrain);
    TerrainDestroy(map->terrain);
    map->terrain = nullptr;
}
// Turns the source chunk into bloated data and then builds a live terrain from the result, because
// the path builder later in the same pass needs one. Stages other than the bloated one return 1
// with nothing written, which makes MapDataBloat copy the chunk unchanged.
int TerrainChunkBloat (unsigned stage, unsigned mapType, unsigned bytes, const void * data, const wchar_t names[], MapBloatState * state, MsProgress * progress, TArray<uint8_t> * out) {
    MapInstallQueries();
    if (stage != MAP_STAGE_BLOAT)
        return 1;
    if (mapType != MAP_TYPE_CLIENT && mapType != MAP_TYPE_EDIT_BLOATED) {
        LogMsg(2, "Clients cannot bloat server maps");
        return 0;
    }
    // The chunk's share of the progress is split in two halves, one for converting and one for
    // building the terrain. Each Push needs its Pop before a return, or later steps would report
    // inside the wrong range.
    progress->Push(0.5f);
    const bool bloated = TerrainDataBloat(*state, bytes, data, progress, out);
    progress->Pop();
    if (!bloated)
        return 0;
    progress->Push(0.5f);
    // Built from the output, not from the source bytes, so later builders see the terrain that a
    // load of the finished map would see. With empty output no terrain is made and the chunk fails
    // at the return.
    if (!state->terrain && out->Count())
        state->terrain = TerrainCreateFromData(state->params.rect, state->params.flags, out->Count(), out->Ptr(), names ? names : s_noNames, progress);
    // The zones of this pass were built before the terrain and have been holding a null one until
    // now.
    if (state->zones)
        ZonesSetTerrain(state->zones, state->terrain);
    progress->Pop();
    return state->terrain != nullptr;
}

// Zones.
MathRect ZonesMapRect (const MapRect & r) {
    // Copies the corners one by one, because the modules take a MathRect while the parameters keep
    // a MapRect. The shore handlers use it too.
    return { r.x0, r.y0, r.x1, r.y1 };
}
void ZonesChunkCreate (const MathVec2 &, unsigned, unsigned, MsProgress *, MapRecord * map) {
    ASSERT(!map->zones);
    map->zones = ZonesCreate(ZonesMapRect(map->params.rect), map->params.flags);
    // In the order of the lists the terrain does not exist yet, so this normally passes null and
    // the terrain handler sets the real pointer later. Setting it on both sides keeps the link
    // right whichever kind comes first.
    ZonesSetTerrain(map->zones, map->terrain);
}
int ZonesChunkLoad (unsigned stage, const wchar_t[], unsigned, uint32_t, unsigned bytes, const void * data, const wchar_t names[], MsProgress *, MapRecord * map) {
    CheckLoadSlot(stage, map->zones);
    // A chunk that has only names arrives with null data. The count is then forced to 0 so that
    // pointer and size agree.
    map->zones = ZonesLoad(ZonesMapRect(map->params.rect), map->params.flags, data ? bytes : 0, data, names ? names : s_noNames);
    if (map->zones)
        ZonesSetTerrain(map->zones, map->terrain);
    return map->zones != nullptr;
}
void ZonesChunkDestroy (unsigned stage, MapRecord * map) {
    CheckDestroySlot(stage, map->zones);
    ZonesDestroy(map->zones);
    map->zones = nullptr;
}
int ZonesChunkBloat (unsigned stage, unsigned mapType, unsigned bytes, const void * data, const wchar_t names[], MapBloatState * state, MsProgress *, TArray<uint8_t> * out) {
    if (stage != MAP_STAGE_BLOAT)
        return 1;
    if (mapType != MAP_TYPE_CLIENT && mapType != MAP_TYPE_EDIT_BLOATED) {
        LogMsg(2, "Clients cannot bloat server maps");
        return 0;
    }
    const MathRect rect = ZonesMapRect(state->params.rect);
    // The parameters in the state were filled by the Map Parameters chunk, which the lists place
    // ahead of this one. Without them the rectangle and the flags would still be zero.
    if (!ZonesBloat(rect, state->params.flags, data ? bytes : 0, data, out))
        return 0;
    // The path and sight builders of this pass list the zones' props.
    if (!state->zones)
        state->zones = ZonesLoad(rect, state->params.flags, out->Count(), out->Ptr(), names ? names : s_noNames);
    // The state's terrain is normally still null at this point. TerrainChunkBloat repeats the call
    // once it has built one.
    if (state->zones)
        ZonesSetTerrain(state->zones, state->terrain);
    return state->zones != nullptr;
}

// Props: an absent chunk gives an empty set.
void PropsChunkCreate (const MathVec2 &, unsigned, unsigned, MsProgress *, MapRecord * map) {
    ASSERT(!map->props);
    map->props = PropsCreate(map->params);
}
int PropsChunkLoad (unsigned stage, const wchar_t[], unsigned mapType, uint32_t, unsigned bytes, const void * data, const wchar_t names[], MsProgress *, MapRecord * map) {
    CheckLoadSlot(stage, map->props);
    // For other map types the chunk is accepted but nothing is built, so map->props stays null
    // after a successful load. PropsChunkDestroy therefore tests the slot instead of asserting it.
    if (mapType != MAP_TYPE_CLIENT)
        return 1;
    // A chunk with names but no bytes gives the same empty set as an absent chunk, not an error.
    map->props = data && bytes ? PropsDataImport(map->params, bytes, data, names ? names : s_noNames, false) : PropsCreate(map->params);
    return map->props != nullptr;
}
void PropsChunkDestroy (unsigned stage, MapRecord * map) {
    if (stage != MAP_STAGE_BLOAT)
        FATAL("No valid case for switch variable 'stage'");
    if (map->props)
        PropsDestroy(map->props);
    map->props = nullptr;
}
int PropsChunkBloat (unsigned stage, unsigned mapType, unsigned bytes, const void * data, const wchar_t names[], MapBloatState * state, MsProgress * progress, TArray<uint8_t> * out) {
    if (stage != MAP_STAGE_BLOAT)
        return 1;
    if (mapType != MAP_TYPE_CLIENT && mapType != MAP_TYPE_EDIT_BLOATED) {
        LogMsg(2, "Clients cannot bloat server maps");
        return 0;
    }
    // Success with nothing written. No props are put in the state either, so the path and sight
    // builders may be handed a null set.
    if (!data || !bytes)
        return 1;
    // Converting takes nine tenths of this chunk's progress and importing the result the last
    // tenth.
    progress->Push(0.9f);
    const bool bloated = PropsDataBloat(bytes, data, names ? names : s_noNames, progress, out);
    progress->Pop();
    if (!bloated)
        return 0;
    // The path and sight builders of this pass read the props' collision.
    progress->Push(0.1f);
    // Imported from the bloated output so that the builders work on the same data as a later load.
    // The state owns the set, and MapDataBloat destroys it at the end of the pass.
    if (!state->props)
        state->props = PropsDataImport(state->params, out->Count(), out->Ptr(), names ? names : s_noNames, true);
    progress->Pop();
    return state->props != nullptr;
}

// Sight: the bloat builds it from the props and zones of the pass.
void SightChunkCreate (const MathVec2 &, unsigned, unsigned, MsProgress *, MapRecord * map) {
    ASSERT(!map->sight);
    map->sight = SightCreate(map->params.keys, map->params.rect);
}
int SightChunkLoad (unsigned stage, const wchar_t[], unsigned, uint32_t, unsigned bytes, const void * data, const wchar_t[], MsProgress *, MapRecord * map) {
    CheckLoadSlot(stage, map->sight);
    map->sight = SightDataImport(map->params.keys, map->params.rect, data ? bytes : 0, data);
    return map->sight != nullptr;
}
void SightChunkDestroy (unsigned stage, MapRecord * map) {
    if (stage != MAP_STAGE_BLOAT)
        FATAL("No valid case for switch variable 'stage'");
    SightDestroy(map->sight);
    map->sight = nullptr;
}
int SightChunkBloat (unsigned stage, unsigned mapType, unsigned bytes, const void * data, const wchar_t[], MapBloatState * state, MsProgress * progress, TArray<uint8_t> * out) {
    if (stage != MAP_STAGE_BLOAT)
        return 1;
    if (mapType != MAP_TYPE_CLIENT && mapType != MAP_TYPE_EDIT_BLOATED) {
        LogMsg(2, "Clients cannot bloat server maps");
        return 0;
    }
    // The result depends on the props and zones that earlier kinds of this pass left in the state,
    // so Sight has to follow both in the lists. Either may be null when its chunk was absent.
    return SightDataBloat(state->params.rect, data ? bytes : 0, data, state->props, state->zones, progress, out);
}

// Shore.
void ShoreChunkCreate (const MathVec2 &, unsigned, unsigned, MsProgress *, MapRecord * map) {
    ASSERT(!map->shore);
    map->shore = ShoreCreate(ZonesMapRect(map->params.rect));
}
int ShoreChunkLoad (unsigned stage, const wchar_t[], unsigned, uint32_t, unsigned bytes, const void * data, const wchar_t names[], MsProgress *, MapRecord * map) {
    CheckLoadSlot(stage, map->shore);
    map->shore = ShoreDataImport(ZonesMapRect(map->params.rect), data ? bytes : 0, data, names ? names : s_noNames);
    return map->shore != nullptr;
}
void ShoreChunkDestroy (unsigned stage, MapRecord * map) {
    CheckDestroySlot(stage, map->shore);
    ShoreDestroy(map->shore);
    map->shore = nullptr;
}

// Mission.
void MissionChunkCreate (const MathVec2 &, unsigned, unsigned, MsProgress *, MapRecord * map) {
    // The mission is held by value inside the record, so there is no slot to check and the table
    // has no destroy handler for it.
    MapMissionCreate(&map->mission);
}
int MissionChunkLoad (unsigned stage, const wchar_t[], unsigned, uint32_t, unsigned bytes, const void * data, const wchar_t[], MsProgress *, MapRecord * map) {
    // There is no slot to pass, so this checks only the stage.
    CheckLoadSlot(stage, nullptr);
    return MapMissionImport(&map->mission, bytes, data);
}

// Path.
void PathChunkCreate (const MathVec2 &, unsigned, unsigned, MsProgress *, MapRecord * map) {
    MapInstallQueries();
    ASSERT(!map->path);
    // A default path map is made from a single starting point, the origin.
    const MathVec2 start = { 0, 0 };
    map->path = PathCreate(map->params.keys, 1, &start);
}
int PathChunkLoad (unsigned stage, const wchar_t[], unsigned, uint32_t, unsigned bytes, const void * data, const wchar_t[], MsProgress * progress, MapRecord * map) {
    MapInstallQueries();
    CheckLoadSlot(stage, map->path);
    map->path = PathImport(map->params.keys, data, data ? bytes : 0, progress);
    return map->path != nullptr;
}
void PathChunkDestroy (unsigned stage, MapRecord * map) {
    CheckDestroySlot(stage, map->path);
    PathDestroy(map->path);
    map->path = nullptr;
}
// Builds the path data from the modules collected in the state: terrain, props, zones and
// collision. Their kinds all precede Path in the client and edit lists, and moving one behind it
// would silently hand null to the builder.
int PathChunkBloat (unsigned stage, unsigned mapType, unsigned bytes, const void * data, const wchar_t[], MapBloatState * state, MsProgress * progress, TArray<uint8_t> * out) {
    MapInstallQueries();
    if (stage != MAP_STAGE_BLOAT)
        return 1;
    if (mapType == MAP_TYPE_SERVER) {
        LogMsg(2, "Only servers can bloat server maps");
        return 0;
    }
    // The props answer as an empty set until their module exists: the
    // terrain alone is required.
    if (!state->terrain)
        return 0;
    const uint32_t flags = state->params.flags;
    // The cast keeps the eight bits that start at MAP_LEVEL_SHIFT. With a shift of 8, for example,
    // flags of 0x1234 would give 0x12. The full flags are passed along as well.
    return PathBloat((uint8_t)(flags >> MAP_LEVEL_SHIFT), flags, state->params.rect, bytes, data, state->terrain, state->props, state->zones, state->collision, progress, out);
}

// Locations.
void LocationsChunkCreate (const MathVec2 &, unsigned, unsigned, MsProgress *, MapRecord * map) {
    ASSERT(!map->locations);
    map->locations = LocCreate();
}
int LocationsChunkLoad (unsigned stage, const wchar_t[], unsigned, uint32_t, unsigned bytes, const void * data, const wchar_t[], MsProgress *, MapRecord * map) {
    CheckLoadSlot(stage, map->locations);
    map->locations = LocDataImport(bytes, data);
    return map->locations != nullptr;
}
void LocationsChunkDestroy (unsigned stage, MapRecord * map) {
    CheckDestroySlot(stage, map->locations);
    LocDestroy(map->locations);
    map->locations = nullptr;
}
int LocationsChunkBloat (unsigned stage, unsigned mapType, unsigned bytes, const void * data, const wchar_t[], MapBloatState *, MsProgress *, TArray<uint8_t> * out) {
    if (stage != MAP_STAGE_BLOAT)
        return 1;
    if (mapType == MAP_TYPE_SERVER) {
        LogMsg(2, "Only servers can bloat server maps");
        return 0;
    }
    // Unlike Props, this kind needs data: a chunk that has only names returns 0 and is reported as
    // corrupt.
    return data && LocDataBloat(bytes, data, out);
}

// Map parameters.
void ParamsChunkCreate (const MathVec2 & dims, unsigned, unsigned, MsProgress *, MapRecord * map) {
    // The one create handler that uses dims. The others read map->params, which is why Map
    // Parameters stands right after Header in each list.
    MapParamsCreate(&map->params, dims);
}
int ParamsChunkLoad (unsigned stage, const wchar_t fileName[], unsigned, uint32_t, unsigned bytes, const void * data, const wchar_t[], MsProgress *, MapRecord * map) {
    CheckLoadSlot(stage, nullptr);
    // The parameters live inside the record by value, as the mission does, so no destroy handler
    // is needed. The kinds that follow take their rectangle, flags and keys from here.
    return MapParamsImport(&map->params, fileName, bytes, data);
}
// The chunk goes out unchanged. Its real work is to fill state->params, from which the handlers
// after it in the pass take the rectangle and flags.
int ParamsChunkBloat (unsigned stage, unsigned, unsigned bytes, const void * data, const wchar_t[], MapBloatState * state, MsProgress *, TArray<uint8_t> * out) {
    if (stage != MAP_STAGE_BLOAT)
        return 1;
    // Copied first and parsed from the copy, so the state reflects the bytes that end up in the
    // output.
    CopyInto(out, bytes, data);
    if (out->Count())
        (void)MapParamsImport(&state->params, L"FILT", out->Count(), out->Ptr());
    return 1;
}

// Collision.
void CollisionChunkCreate (const MathVec2 &, unsigned, unsigned, MsProgress *, MapRecord * map) {
    ASSERT(!map->collision);
    map->collision = MapCollisionCreate();
}
int CollisionChunkLoad (unsigned stage, const wchar_t[], unsigned, uint32_t, unsigned bytes, const void * data, const wchar_t[], MsProgress *, MapRecord * map) {
    CheckLoadSlot(stage, map->collision);
    map->collision = MapCollisionImport(bytes, data, false);
    return map->collision != nullptr;
}
void CollisionChunkDestroy (unsigned stage, MapRecord * map) {
    CheckDestroySlot(stage, map->collision);
    MapCollisionDestroy(map->collision);
    map->collision = nullptr;
}
int CollisionChunkBloat (unsigned stage, unsigned mapType, unsigned bytes, const void * data, const wchar_t[], MapBloatState * state, MsProgress *, TArray<uint8_t> * out) {
    if (stage != MAP_STAGE_BLOAT)
        return 1;
    if (mapType != MAP_TYPE_CLIENT && mapType != MAP_TYPE_EDIT_BLOATED) {
        LogMsg(2, "Cannot bloat server collision data");
        return 0;
    }
    // The collision data needs no conversion. It is copied, and then imported from the copy so
    // that the path builder can use it.
    CopyInto(out, bytes, data);
    if (!state->collision)
        state->collision = MapCollisionImport(out->Count(), out->Ptr(), true);
    // Succeeds whether or not the import gave an object, so state->collision may be null when the
    // path builder gets it.
    return 1;
}

// Lights.
void LightChunkCreate (const MathVec2 &, unsigned, unsigned, MsProgress *, MapRecord * map) {
    ASSERT(!map->light);
    map->light = MapLightSetCreate();
}
int LightChunkLoad (unsigned stage, const wchar_t[], unsigned, uint32_t, unsigned bytes, const void * data, const wchar_t[], MsProgress *, MapRecord * map) {
    CheckLoadSlot(stage, map->light);
    // The set is kept in a local until the import has succeeded. When a load fails, MapDataLoad
    // destroys only the kinds before the failing one, so a handler must free its own partial work
    // and leave its slot null.
    MapLightSet * set = MapLightSetCreate();
    if (!MapLightSetImport(set, bytes, data)) {
        MapLightSetDestroy(set);
        return 0;
    }
    map->light = set;
    return 1;
}
void LightChunkDestroy (unsigned stage, MapRecord * map) {
    CheckDestroySlot(stage, map->light);
    MapLightSetDestroy(map->light);
    map->light = nullptr;
}

// Cube maps.
void CubeMapChunkCreate (const MathVec2 &, unsigned, unsigned, MsProgress *, MapRecord * map) {
    ASSERT(!map->cubeMap);
    map->cubeMap = CubeMapCreate();
}
int CubeMapChunkLoad (unsigned stage, const wchar_t[], unsigned, uint32_t, unsigned bytes, const void * data, const wchar_t names[], MsProgress *, MapRecord * map) {
    CheckLoadSlot(stage, map->cubeMap);
    // Here names goes through as it came: null when the chunk has no dependencies. The same holds
    // for the water, environment, sound and occluder loads, while the terrain, zones, props and
    // shore loads substitute s_noNames.
    map->cubeMap = CubeMapDataImport(bytes, data, names);
    return map->cubeMap != nullptr;
}
void CubeMapChunkDestroy (unsigned stage, MapRecord * map) {
    CheckDestroySlot(stage, map->cubeMap);
    CubeMapDestroy(map->cubeMap);
    map->cubeMap = nullptr;
}

// Water.
void WaterChunkCreate (const MathVec2 &, unsigned, unsigned, MsProgress *, MapRecord * map) {
    ASSERT(!map->water);
    map->water = MapWaterCreate();
}
int WaterChunkLoad (unsigned stage, const wchar_t[], unsigned, uint32_t, unsigned bytes, const void * data, const wchar_t names[], MsProgress *, MapRecord * map) {
    CheckLoadSlot(stage, map->water);
    map->water = MapWaterImport(bytes, data, names);
    return map->water != nullptr;
}
void WaterChunkDestroy (unsigned stage, MapRecord * map) {
    CheckDestroySlot(stage, map->water);
    MapWaterDestroy(map->water);
    map->water = nullptr;
}

// Environment.
MathRect EnvMapRect (const MapRecord * map) {
    return { map->params.rect.x0, map->params.rect.y0, map->params.rect.x1, map->params.rect.y1 };
}
void EnvChunkCreate (const MathVec2 &, unsigned, unsigned, MsProgress *, MapRecord * map) {
    ASSERT(!map->environment);
    map->environment = EnvCreate(EnvMapRect(map));
    // Zones come before Environment in the lists, so they are told of it as soon as it exists. Map
    // types without zones skip this.
    if (map->zones)
        ZonesSetEnvironment(map->zones, map->environment);
}
int EnvChunkLoad (unsigned stage, const wchar_t[], unsigned, uint32_t, unsigned bytes, const void * data, const wchar_t names[], MsProgress *, MapRecord * map) {
    CheckLoadSlot(stage, map->environment);
    // Takes the terrain and water already in the record. Both kinds stand before Environment in
    // the lists that contain it, and changing that order would pass null here.
    map->environment = EnvImport(EnvMapRect(map), bytes, data, names, map->terrain, map->water);
    if (map->environment && map->zones)
        ZonesSetEnvironment(map->zones, map->environment);
    return map->environment != nullptr;
}
void EnvChunkDestroy (unsigned stage, MapRecord * map) {
    CheckDestroySlot(stage, map->environment);
    EnvDestroy(map->environment);
    map->environment = nullptr;
}

// Map sound.
void SoundChunkCreate (const MathVec2 &, unsigned, unsigned, MsProgress *, MapRecord * map) {
    ASSERT(!map->sound);
    map->sound = MapSoundCreate();
}
int SoundChunkLoad (unsigned stage, const wchar_t[], unsigned, uint32_t, unsigned bytes, const void * data, const wchar_t names[], MsProgress *, MapRecord * map) {
    CheckLoadSlot(stage, map->sound);
    map->sound = MapSoundDataImport(bytes, data, names);
    return map->sound != nullptr;
}
void SoundChunkDestroy (unsigned stage, MapRecord * map) {
    CheckDestroySlot(stage, map->sound);
    MapSoundDestroy(map->sound);
    map->sound = nullptr;
}

// Visibility data: an absent chunk leaves the slot empty.
int VisDataChunkLoad (unsigned stage, const wchar_t[], unsigned, uint32_t, unsigned bytes, const void * data, const wchar_t[], MsProgress *, MapRecord * map) {
    CheckLoadSlot(stage, map->visData);
    // A null result is accepted and the chunk still counts as loaded, so code that uses visData
    // has to test it.
    map->visData = MapVisDataImport(map->params, bytes, data);
    return 1;
}
void VisDataChunkDestroy (unsigned stage, MapRecord * map) {
    if (stage != MAP_STAGE_BLOAT)
        FATAL("No valid case for switch variable 'stage'");
    // An empty slot is a normal state for this kind, both after CreateNothing and after an import
    // that gave nothing.
    if (map->visData)
        MapVisDataFree(map->visData);
    map->visData = nullptr;
}

// Occluders.
void OccludersChunkCreate (const MathVec2 &, unsigned, unsigned, MsProgress *, MapRecord * map) {
    ASSERT(!map->occluders);
    map->occluders = OccludersCreate();
}
int OccludersChunkLoad (unsigned stage, const wchar_t[], unsigned, uint32_t, unsigned bytes, const void * data, const wchar_t names[], MsProgress *, MapRecord * map) {
    CheckLoadSlot(stage, map->occluders);
    map->occluders = OccludersDataImport(bytes, data, names);
    return map->occluders != nullptr;
}
void OccludersChunkDestroy (unsigned stage, MapRecord * map) {
    CheckDestroySlot(stage, map->occluders);
    OccludersDestroy(map->occluders);
    map->occluders = nullptr;
}

// The outside path library's mesh.
void PathexChunkCreate (const MathVec2 &, unsigned, unsigned, MsProgress *, MapRecord * map) {
    ASSERT(!map->pathex);
    map->pathex = PeCreate();
}
int PathexChunkLoad (unsigned stage, const wchar_t[], unsigned, uint32_t, unsigned bytes, const void * data, const wchar_t[], MsProgress *, MapRecord * map) {
    CheckLoadSlot(stage, map->pathex);
    // With names but no data the size is forced to 0 along with the null pointer, and the result
    // must still be an object for the load to succeed.
    map->pathex = data ? PeCreateFromData(bytes, data) : PeCreateFromData(0, nullptr);
    return map->pathex != nullptr;
}
void PathexChunkDestroy (unsigned stage, MapRecord * map) {
    CheckDestroySlot(stage, map->pathex);
    PeDestroy(map->pathex);
    map->pathex = nullptr;
}

} // namespace

// clang-format off
const MapChunkInfo s_chunkInfo[MAP_CHUNK_KINDS] = {
    { nullptr, nullptr, HeaderLoad, nullptr, HeaderSave, nullptr, nullptr, nullptr, 0.0f, L"Header" },
    { nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, L"Editor (old)" },
    { TerrainChunkCreate, TerrainChunkDestroy, TerrainChunkLoad, nullptr, nullptr, nullptr, TerrainChunkBloat, nullptr, 0.5f, L"Terrain" },
    { ZonesChunkCreate, ZonesChunkDestroy, ZonesChunkLoad, nullptr, nullptr, nullptr, ZonesChunkBloat, nullptr, 0.05f, L"Zones" },
    { PropsChunkCreate, PropsChunkDestroy, PropsChunkLoad, nullptr, nullptr, nullptr, PropsChunkBloat, nullptr, 0.15f, L"Props" },
    { nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, L"Obsolete (1)" },
    { WaterChunkCreate, WaterChunkDestroy, WaterChunkLoad, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, L"Water" },
    { MissionChunkCreate, nullptr, MissionChunkLoad, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, L"Mission" },
    { PathChunkCreate, PathChunkDestroy, PathChunkLoad, nullptr, nullptr, nullptr, PathChunkBloat, nullptr, 0.15f, L"Path" },
    { EnvChunkCreate, EnvChunkDestroy, EnvChunkLoad, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, L"Environment" },
    { LocationsChunkCreate, LocationsChunkDestroy, LocationsChunkLoad, nullptr, nullptr, nullptr, LocationsChunkBloat, nullptr, 0.0f, L"Locations" },
    { nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, L"Obsolete (2)" },
    { ParamsChunkCreate, nullptr, ParamsChunkLoad, nullptr, nullptr, nullptr, ParamsChunkBloat, nullptr, 0.0f, L"Map Parameters" },
    { nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, L"Editor" },
    { CollisionChunkCreate, CollisionChunkDestroy, CollisionChunkLoad, nullptr, nullptr, nullptr, CollisionChunkBloat, nullptr, 0.0f, L"Collision" },
    { LightChunkCreate, LightChunkDestroy, LightChunkLoad, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, L"Light" },
    { ShoreChunkCreate, ShoreChunkDestroy, ShoreChunkLoad, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, L"Shore" },
    { SightChunkCreate, SightChunkDestroy, SightChunkLoad, nullptr, nullptr, nullptr, SightChunkBloat, nullptr, 0.1f, L"Sight" },
    { SoundChunkCreate, SoundChunkDestroy, SoundChunkLoad, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, L"Sound" },
    { CubeMapChunkCreate, CubeMapChunkDestroy, CubeMapChunkLoad, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, L"CubeMap" },
    { CreateNothing, VisDataChunkDestroy, VisDataChunkLoad, nullptr, nullptr, nullptr, nullptr, nullptr, 0.03f, L"VisData" },
    { OccludersChunkCreate, OccludersChunkDestroy, OccludersChunkLoad, nullptr, nullptr, nullptr, nullptr, nullptr, 0.02f, L"Occluders" },
    { PathexChunkCreate, PathexChunkDestroy, PathexChunkLoad, nullptr, nullptr, nullptr, BloatCopy, nullptr, 0.0f, L"Pathex" },
};
// clang-format on

namespace {

// The first number is an index into s_chunkInfo: 12 is Map Parameters, 4 Props, 3 Zones, 2
// Terrain. The order is that of processing and not of the indexes. Props, Zones, Collision and
// Terrain come before Path (8) and Sight (17), whose bloat reads them, and Terrain and Water (6)
// come before Environment (9).
const MapKindEntry s_clientKinds[] = { { 0, 0 }, { 12, 0 }, { 4, 0 }, { 3, 0 }, { 14, 0 }, { 19, 0 }, { 2, 0 }, { 7, 0 }, { 6, 0 }, { 8, 0 }, { 9, 0 }, { 10, 0 }, { 15, 0 }, { 16, 0 }, { 17, 0 }, { 18, 0 }, { 20, 0 }, { 21, 0 }, { 22, 0 } };
// The client list plus the two editor kinds, 1 near the front and 13 at the end. Neither has any
// handler in the table, so a bloat copies their bytes as they are.
const MapKindEntry s_editKinds[] = { { 0, 0 }, { 12, 0 }, { 1, 0 }, { 4, 0 }, { 3, 0 }, { 14, 0 }, { 19, 0 }, { 2, 0 }, { 7, 0 }, { 6, 0 }, { 8, 0 }, { 9, 0 }, { 10, 0 }, { 15, 0 }, { 16, 0 }, { 17, 0 }, { 18, 0 }, { 20, 0 }, { 21, 0 }, { 22, 0 }, { 13, 0 } };
// A shorter list without zones, collision and the kinds for graphics and sound, so those slots
// stay null in a server map. The flag on Props and Terrain makes MapDataBloat leave out their
// dependency names; MapDataLoad does not look at it.
const MapKindEntry s_serverKinds[] = { { 0, 0 }, { 12, 0 }, { 4, MAP_KIND_FLAG_NO_DEPENDENCIES }, { 2, MAP_KIND_FLAG_NO_DEPENDENCIES }, { 7, 0 }, { 8, 0 }, { 10, 0 }, { 17, 0 }, { 22, 0 } };

} // namespace

// Indexed by map type: the kinds to walk, the stage whose chunks are loaded, and the container
// type written by a bloat. The second and fourth rows share the edit list and differ in stage, raw
// against bloated.
const MapTypeInfo s_mapTypes[MAP_TYPES] = {
    { arrsize(s_clientKinds), s_clientKinds, MAP_STAGE_BLOAT, MAP_RIFF_TYPE_CLIENT },
    { arrsize(s_editKinds), s_editKinds, MAP_STAGE_RAW, MAP_RIFF_TYPE_OTHER },
    { arrsize(s_serverKinds), s_serverKinds, MAP_STAGE_BLOAT, MAP_RIFF_TYPE_OTHER },
    { arrsize(s_editKinds), s_editKinds, MAP_STAGE_BLOAT, MAP_RIFF_TYPE_OTHER },
};

// The block is zeroed and the record value-initialised, so the module slots start out null, as the
// load and create handlers assert. The map type is kept because MapDataDestroy needs it to find
// the right list.
MapRecord * IMapRecordCreate (unsigned mapType) {
    ASSERT(mapType < MAP_TYPES);
    MapRecord * map = new (MemAlloc(sizeof(MapRecord), MEM_FLAG_ZERO, __FILE__, __LINE__)) MapRecord();
    map->mapType = mapType;
    return map;
}

// The record was constructed in place in a MemAlloc block, so it takes an explicit destructor call
// and MemFree instead of delete. Modules in the slots are not destroyed here: the destroy handlers
// must have run before.
void IMapRecordFree (MapRecord * map) {
    map->~MapRecord();
    MemFree(map);
}

// Builds lines such as: Map 'x' corrupt chunk 'Terrain Bloated Dependencies'. %S takes the wide
// strings and %s the narrow ones. The stage is the one that was read, so a bloat passes its source
// stage.
void IMapDataLogChunkError (int severity, const wchar_t fileName[], const char problem[], unsigned kind, unsigned stage, unsigned chunkType) {
    wchar_t * name = FileNameFromRef(fileName);
    LogMsg(severity, "Map '%S' %s chunk '%S %s %s'", name, problem, s_chunkInfo[kind].name, s_stageText[stage], s_typeText[chunkType]);
    MemFree(name);
}

// Takes the length without the terminating zero. The length is tested first, so FileIsDataName
// sees only names from 1 to MAP_PATH_NAME_MAX characters. Refusing the empty name also protects
// the list format, where an empty name means the end.
bool IMapPathValidateName (const wchar_t name[], unsigned chars) {
    // A map names files inside the data folder or by id path, never a
    // drive, a root or a share.
    if (chars >= 1 && chars <= MAP_PATH_NAME_MAX && FileIsDataName(name))
        return true;
    wchar_t * printable = FileNameFromRef(name);
    LogMsg(2, "MapPath: Invalid filename '%S'", printable);
    MemFree(printable);
    return false;
}

// Parses a dependency chunk: a 32-bit signature, one version byte, then zero-terminated names in
// 16-bit units up to the end of the chunk. The names are appended to the list with their zeros,
// but the closing empty name is left to the caller. On failure the list is as it was on entry.
bool MapPath (unsigned bytes, const void * data, TArray<wchar_t> * names) {
    const uint8_t * at = static_cast<const uint8_t *>(data);
    RecordReader r = { at, at + (data ? bytes : 0) };
    uint32_t signature;
    uint8_t version;
    if (!data || !r.U32(&signature) || !r.U8(&version)) {
        LogMsg(2, "MapPath: Invalid size");
        return false;
    }
    // Two signatures are read, while MapPathWrite writes only the first, so an older chunk comes
    // out of a bloat with the newer one.
    if (signature != MAP_PATH_SIGNATURE && signature != MAP_PATH_SIGNATURE_OLD) {
        LogMsg(2, "MapPath: Invalid signature (expected %x, found %x)", MAP_PATH_SIGNATURE, signature);
        return false;
    }
    if (version != MAP_PATH_VERSION) {
        LogMsg(2, "MapPath: Invalid version (found %u, expected %u)", version, MAP_PATH_VERSION);
        return false;
    }
    // The point to fall back to. Names are appended as they pass, so a bad third name has to take
    // the two good ones before it out again.
    const unsigned first = names->Count();
    // Units from the file are cast straight to wchar_t here, and MapPathWrite copies wchar_t bytes
    // straight to the file. Both hold only where wchar_t is 16 bits wide.
    static_assert(sizeof(wchar_t) == 2);
    TArray<wchar_t> name(64);
    uint16_t unit;
    // Ends when the reader has no further unit. Only a zero moves a name to the list, so
    // characters after the last zero are not added.
    while (r.U16(&unit)) {
        const wchar_t ch = (wchar_t)unit;
        name.ArrayAdd(ch);
        if (ch)
            continue;
        // The zero has already been stored, so the length is one less than the count: for "ab" the
        // array holds 3 units and 2 is passed.
        if (!IMapPathValidateName(name.Ptr(), name.Count() - 1)) {
            names->ArrayTruncate(first);
            return false;
        }
        names->ArrayAppend(name.Ptr(), name.Count());
        name.ArrayTruncate(0);
    }
    return true;
}

// The inverse of MapPath. The closing empty name is not written, since the reader stops at the end
// of the chunk and would refuse an empty name. The list "a", "bc" takes 4 + 1 bytes of header,
// then 4 and 6 bytes, 15 in all.
void MapPathWrite (const wchar_t names[], TArray<uint8_t> * out) {
    AppendU32(out, MAP_PATH_SIGNATURE);
    out->ArrayAdd(MAP_PATH_VERSION);
    for (const wchar_t * name = names; *name; name += StrLen(name) + 1) {
        const unsigned chars = StrLen(name);
        const bool pathValid = chars >= 1 && chars <= MAP_PATH_NAME_MAX;
        // Names reach this point after any translation, so a translator has to return names within
        // the same length limits as the ones that were read.
        ASSERT(pathValid);
        out->ArrayAppend(reinterpret_cast<const uint8_t *>(name), (chars + 1) * sizeof(wchar_t));
    }
}

// Reads one chunk kind after another into a new record. For each kind the dependency names are
// parsed first, then the data is locked and given to the load handler, or the create handler if
// the kind is absent. The result is either a complete map or null with the reason logged and
// nothing left allocated.
MapRecord * MapDataLoad (unsigned mapType, const wchar_t fileName[], uint32_t callerValue, unsigned bytes, const void * data, MsProgress * progress) {
    ASSERT(fileName && data && bytes);
    ASSERT(mapType < MAP_TYPES);
    const unsigned riffType = RiffGetType(bytes, data);
    // Either container type is accepted whatever mapType asks for. A null handle covers both a
    // wrong type and a container that cannot be opened, so one error path serves for the two.
    HRiff riff = riffType == MAP_RIFF_TYPE_CLIENT || riffType == MAP_RIFF_TYPE_OTHER ? RiffOpen(RIFF_CREATE_NOCOPY, bytes, data) : nullptr;
    if (!riff) {
        wchar_t * name = FileNameFromRef(fileName);
        LogMsg(2, "Map '%S' is not a valid riff type", name);
        MemFree(name);
        return nullptr;
    }
    MapRecord * map = IMapRecordCreate(mapType);
    const MapTypeInfo & type = s_mapTypes[mapType];
    const unsigned stage = type.loadStage;
    // Each kind gets an equal part of the progress: with the 19 client kinds about 5.3 percent
    // each.
    const float share = 1.0f / (float)type.count;
    TArray<wchar_t> names(MAP_NAMES_GROWTH);
    // Set to the position in the list, not the kind, because the cleanup below counts down through
    // the list from there.
    unsigned failed = type.count;
    const char * problem = nullptr;
    unsigned problemType = MAP_CHUNK_TYPE_DATA;
    for (unsigned i = 0; i < type.count && !problem; ++i) {
        const unsigned kind = type.kinds[i].id;
        ASSERT(kind < arrsize(s_chunkInfo));
        const MapChunkInfo & info = s_chunkInfo[kind];
        progress->Push(share);
        // One array serves all the kinds, so it is emptied before each. Otherwise a kind would
        // inherit the names of the one before it.
        names.ArrayTruncate(0);
        unsigned depBytes = 0;
        const uint32_t depKey = MapChunkKey(kind, MAP_CHUNK_TYPE_DEPENDENCIES, stage);
        if (const void * dep = RiffLockChunk(riff, depKey, &depBytes)) {
            const bool parsed = MapPath(depBytes, dep, &names);
            // Unlocked before the result is looked at, so a failed parse does not leave the chunk
            // locked. The names have been copied by then.
            RiffUnlockChunk(riff, depKey);
            if (!parsed) {
                problem = "corrupt";
                problemType = MAP_CHUNK_TYPE_DEPENDENCIES;
            }
        }
        if (!problem) {
            // Adds the empty name that closes the list. With no dependencies the count is then 1.
            // The single name "ab" gives 4: two letters, its own zero and the closing one. Hence
            // the test for more than 1.
            names.ArrayAdd(0);
            const bool hasNames = names.Count() > 1;
            const uint32_t dataKey = MapChunkKey(kind, MAP_CHUNK_TYPE_DATA, stage);
            unsigned dataBytes = 0;
            const void * chunk = RiffLockChunk(riff, dataKey, &dataBytes);
            // A kind is absent only if it has neither data nor names. It then gets its default
            // from the create handler, and a kind without one, such as Header, is required. Names
            // alone still go to the load handler, with a null chunk and a size of 0.
            if (!chunk && !hasNames) {
                if (info.create) {
                    const MathVec2 dims = { map->params.rect.x1 - map->params.rect.x0, map->params.rect.y1 - map->params.rect.y0 };
                    info.create(dims, mapType, stage, progress, map);
                } else {
                    problem = "missing";
                }
            } else {
                ASSERT(info.load);
                const int loaded = info.load(stage, fileName, mapType, callerValue, dataBytes, chunk, hasNames ? names.Ptr() : nullptr, progress, map);
                // The load handler has returned, so the lock can go whether it succeeded or not. A
                // module must not rely on the locked bytes after its load.
                if (chunk)
                    RiffUnlockChunk(riff, dataKey);
                if (!loaded)
                    problem = "corrupt";
            }
        }
        // Popped on every road, so that a later pass on the same tracker
        // reports from where this one started.
        progress->Pop();
        if (problem)
            failed = i;
    }
    HandleClose(riff);
    if (problem) {
        IMapDataLogChunkError(2, fileName, problem, type.kinds[failed].id, stage, problemType);
        // Undoes the finished kinds, last one first. The failing kind itself is left out: its slot
        // was never filled, and the destroy handlers that assert a filled slot would stop on it.
        for (unsigned i = failed; i-- > 0;) {
            const MapChunkInfo & info = s_chunkInfo[type.kinds[i].id];
            if (info.destroy)
                info.destroy(stage, map);
        }
        IMapRecordFree(map);
        return nullptr;
    }
    // Left until the whole map has loaded, so a failed load does not change the texture mode.
    // MapDataDestroy clears it again without naming a map, so the setting is not kept per map.
    MapApplyTextureMode(map->params);
    return map;
}

// Makes an empty map with the create handlers alone. Kinds that have none, such as Header, are
// skipped here, whereas a load would call them missing. The size reaches the other kinds through
// the parameters, which are created first from dims. The range of mapType is asserted in
// IMapRecordCreate, before the table is indexed.
MapRecord * MapDataCreateDefault (unsigned mapType, const MathVec2 & dims, MsProgress * progress) {
    MapRecord * map = IMapRecordCreate(mapType);
    const MapTypeInfo & type = s_mapTypes[mapType];
    const float share = 1.0f / (float)type.count;
    for (unsigned i = 0; i < type.count; ++i) {
        progress->Push(share);
        const MapChunkInfo & info = s_chunkInfo[type.kinds[i].id];
        if (info.create)
            info.create(dims, mapType, type.loadStage, progress, map);
        progress->Pop();
    }
    return map;
}

void MapDataDestroy (MapRecord * map) {
    ASSERT(map);
    MapClearTextureMode();
    const MapTypeInfo & type = s_mapTypes[map->mapType];
    // Backwards through the list, so a module goes before those it was built on: the environment,
    // for example, before the water and terrain it was given.
    for (unsigned i = type.count; i-- > 0;) {
        const MapChunkInfo & info = s_chunkInfo[type.kinds[i].id];
        if (info.destroy)
            info.destroy(type.loadStage, map);
    }
    // Overlays belong to no chunk kind, so no handler frees them. This must happen before the
    // record itself goes.
    MapOverlaySetFree(map->overlays);
    map->overlays = nullptr;
    IMapRecordFree(map);
}

// Rewrites a container from one stage to the next. Each kind's chunk is read at the source stage,
// passed through its bloat handler and stored under the target stage's key in a new container.
// Live modules that later handlers need are gathered in the state. outBuffer receives the saved
// container only on success; on failure just its growth step has changed.
bool MapDataBloat (const wchar_t fileName[], unsigned bytes, const void * data, unsigned mapType, unsigned targetStage, MsProgress * progress, TArray<uint8_t> * outBuffer, FMapTranslateName translate, void * translateValue) {
    ASSERT(fileName && data && bytes);
    ASSERT(mapType < MAP_TYPES);
    ASSERT(targetStage < MAP_STAGES);
    // An unbloated edit map can only be rewritten at the raw stage.
    ASSERT(mapType != MAP_TYPE_EDIT || targetStage == MAP_STAGE_RAW);
    outBuffer->m_growth = MAP_BUFFER_GROWTH;
    const unsigned riffType = RiffGetType(bytes, data);
    HRiff source = riffType == MAP_RIFF_TYPE_CLIENT || riffType == MAP_RIFF_TYPE_OTHER ? RiffOpen(RIFF_CREATE_NOCOPY, bytes, data) : nullptr;
    if (!source) {
        wchar_t * name = FileNameFromRef(fileName);
        LogMsg(2, "Map '%S' is not a valid riff type", name);
        MemFree(name);
        return false;
    }
    const MapTypeInfo & type = s_mapTypes[mapType];
    HRiff dest = RiffCreate(type.riffType);
    // A bloat goes up by one stage: target 2 (Bloated) reads stage 1 (Stripped), and target 1
    // reads 0 (Raw). Target 0 has nothing below it and reads raw chunks again.
    const unsigned sourceStage = targetStage ? targetStage - 1 : 0;
    // Starts with null pointers. The handlers fill a slot only when it is empty, and the pass owns
    // what they put there.
    MapBloatState state = {};
    TArray<wchar_t> names(MAP_NAMES_GROWTH);
    TArray<wchar_t> scratch(MAP_NAMES_GROWTH);
    const float share = 1.0f / (float)type.count;
    const char * problem = nullptr;
    unsigned problemKind = 0;
    unsigned problemType = MAP_CHUNK_TYPE_DATA;
    for (unsigned i = 0; i < type.count && !problem; ++i) {
        const MapKindEntry & entry = type.kinds[i];
        const unsigned kind = entry.id;
        ASSERT(kind < arrsize(s_chunkInfo));
        const MapChunkInfo & info = s_chunkInfo[kind];
        progress->Push(share);
        names.ArrayTruncate(0);
        // Kinds with the flag keep an empty name list, so their handler gets null names and no
        // dependency chunk is written for them.
        if (!(entry.flags & MAP_KIND_FLAG_NO_DEPENDENCIES)) {
            const uint32_t depKey = MapChunkKey(kind, MAP_CHUNK_TYPE_DEPENDENCIES, sourceStage);
            unsigned depBytes = 0;
            if (const void * dep = RiffLockChunk(source, depKey, &depBytes)) {
                const bool parsed = MapPath(depBytes, dep, &names);
                RiffUnlockChunk(source, depKey);
                if (!parsed) {
                    problem = "corrupt";
                    problemType = MAP_CHUNK_TYPE_DEPENDENCIES;
                }
            }
        }
        if (!problem) {
            names.ArrayAdd(0);
            const bool hasNames = names.Count() > 1;
            const uint32_t dataKey = MapChunkKey(kind, MAP_CHUNK_TYPE_DATA, sourceStage);
            unsigned dataBytes = 0;
            const void * chunk = RiffLockChunk(source, dataKey, &dataBytes);
            if (!chunk && !hasNames) {
                // An absent kind that has a create handler is simply left out of the output as
                // well. A later load finds no chunk and creates the default then.
                if (!info.create)
                    problem = "missing";
            } else {
                const uint32_t destKey = MapChunkKey(kind, MAP_CHUNK_TYPE_DATA, targetStage);
                // The array belongs to the destination container, and the handler writes straight
                // into it. It is unlocked below on success and failure alike.
                TArray<uint8_t> * out = RiffLockChunkWrite(dest, destKey);
                out->m_growth = MAP_BUFFER_GROWTH;
                // Kinds without a bloat handler count as successful with empty output, which leads
                // to the plain copy below.
                int result = 1;
                if (info.bloat)
                    result = info.bloat(targetStage, mapType, dataBytes, chunk, hasNames ? names.Ptr() : nullptr, &state, progress, out);
                // Success with an empty output means that the source is to be copied unchanged.
                // The handlers rely on this for stages they do not convert, and BloatCopy does
                // nothing else. A handler therefore cannot turn a chunk with data into an empty
                // one by writing nothing.
                if (!result)
                    problem = "corrupt";
                else if (!out->Count())
                    CopyInto(out, dataBytes, chunk);
                if (chunk)
                    RiffUnlockChunk(source, dataKey);
                RiffUnlockChunkWrite(dest, destKey);
                // The names are stored again under the target stage, since the load looks for
                // dependencies at its own stage. The handler was given the names as read; only the
                // stored list is translated.
                if (!problem && hasNames) {
                    const wchar_t * list = names.Ptr();
                    if (translate) {
                        scratch.ArrayTruncate(0);
                        for (const wchar_t * name = names.Ptr(); *name; name += StrLen(name) + 1) {
                            wchar_t area[MAP_PATH_NAME_MAX + 1];
                            // The translator may return the scratch area, which is reused for the
                            // next name, so the result is copied at once, together with its zero.
                            const wchar_t * renamed = translate(name, arrsize(area), area, translateValue);
                            scratch.ArrayAppend(renamed, StrLen(renamed) + 1);
                        }
                        // Closes the new list with an empty name, by which MapPathWrite finds the
                        // end.
                        scratch.ArrayAdd(0);
                        list = scratch.Ptr();
                    }
                    const uint32_t depKey = MapChunkKey(kind, MAP_CHUNK_TYPE_DEPENDENCIES, targetStage);
                    TArray<uint8_t> * depOut = RiffLockChunkWrite(dest, depKey);
                    MapPathWrite(list, depOut);
                    RiffUnlockChunkWrite(dest, depKey);
                }
            }
        }
        // Reached on failure too, so the tracker is back in its starting range when the pass ends.
        progress->Pop();
        if (problem)
            problemKind = kind;
    }
    // The modules in the state served only the builders of this pass. They are freed on success
    // and failure alike, and each is tested because an absent chunk or an early failure leaves its
    // slot null.
    if (state.terrain)
        TerrainDestroy(state.terrain);
    if (state.collision)
        MapCollisionDestroy(state.collision);
    if (state.zones)
        ZonesDestroy(state.zones);
    if (state.props)
        PropsDestroy(state.props);
    // The source stage is logged because the chunk at fault was read from there. The new container
    // is saved only if every kind went through, so the caller never gets a partial one, and it has
    // to be saved before its handle is closed.
    if (problem)
        IMapDataLogChunkError(2, fileName, problem, problemKind, sourceStage, problemType);
    else
        RiffSave(dest, outBuffer);
    HandleClose(dest);
    HandleClose(source);
    return !problem;
}
