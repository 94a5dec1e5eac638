// Shared by the map library's files: the chunk table and the map types.
#pragma once

#include "engine/map/map.h"

#include <cstdint>

using FMapChunkCreate = void (*)(const MathVec2 & dims, unsigned mapType, unsigned stage, MsProgress * progress, MapRecord * map);
using FMapChunkDestroy = void (*)(unsigned stage, MapRecord * map);
using FMapChunkLoad = int (*)(unsigned stage, const wchar_t fileName[], unsigned mapType, uint32_t callerValue, unsigned bytes, const void * data, const wchar_t names[], MsProgress * progress, MapRecord * map);
using FMapChunkSave = void (*)(const MapRecord * map, TArray<uint8_t> * out);
using FMapChunkBloat = int (*)(unsigned targetStage, unsigned mapType, unsigned bytes, const void * data, const wchar_t names[], MapBloatState * state, MsProgress * progress, TArray<uint8_t> * out);

struct MapChunkInfo {
    FMapChunkCreate create;
    FMapChunkDestroy destroy;
    FMapChunkLoad load;
    void * reserved1;
    FMapChunkSave save;
    void * reserved2;
    FMapChunkBloat bloat;
    void * reserved3;
    float weight;
    const wchar_t * name;
};

// A list entry: the kind and its flags.
constexpr uint32_t MAP_KIND_FLAG_NO_DEPENDENCIES = 1;
struct MapKindEntry {
    uint32_t id;
    uint32_t flags;
};

struct MapTypeInfo {
    uint32_t count;
    const MapKindEntry * kinds;
    uint32_t loadStage;
    uint32_t riffType;
};

extern const MapChunkInfo s_chunkInfo[MAP_CHUNK_KINDS];
extern const MapTypeInfo s_mapTypes[MAP_TYPES];
extern const char * const s_stageText[MAP_STAGES];
extern const char * const s_typeText[2];

// A zeroed record of the type with its arrays' growth steps.
MapRecord * IMapRecordCreate (unsigned mapType);
void IMapRecordFree (MapRecord * map);

void IMapDataLogChunkError (int severity, const wchar_t fileName[], const char problem[], unsigned kind, unsigned stage, unsigned chunkType);
bool IMapPathValidateName (const wchar_t name[], unsigned chars);

[[nodiscard]] MapRecord * IMapLoadFile (const wchar_t fileName[], unsigned mapType, uint32_t callerValue, TArray<uint8_t> * buffer, MsProgress * progress);
[[nodiscard]] bool IMapRebloatFile (FileId fileId, unsigned mapType, unsigned bytes, const void * data, TArray<uint8_t> * outBuffer, MsProgress * progress);

// The path-map overlay image: RGB 565, red where tiles are set.
void IMapPathGridToTexture (const uint8_t grid[], unsigned width, unsigned height, uint16_t pixels[], unsigned texWidth, unsigned texHeight);

// The map record of the calling thread, asserted present.
MapRecord * IMapGet ();
// The sound listener's position: the eye in a cinematic or within the
// listener range of the target, else on the line to the eye at that range.
// The models of the water reflection at a reflection level (0 to 3) and
// with the environment's water flags: the extra models, the props' and
// zones' reflection models, the terrain's.
void IMapCollectReflection (MapRecord * map, uint32_t level, uint32_t waterFlags, float seconds, unsigned extraCount, const HGrModel extraModels[], TArray<HGrModel> * models);
MathVec3 IMapListenerPosition (const MathVec3 & eye, const MathVec3 & target, const MathVec3 & direction, float distance, bool cinematic);
