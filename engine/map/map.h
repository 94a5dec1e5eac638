// The map: one chunked container per world area, loaded through a table of
// chunk kinds into one map record that lives in property slot 5 of the
// calling thread, and the queries the rest of the client asks of it.
//
// A map file passes through three stages: raw (the editor's), stripped (as
// downloaded) and bloated (the processed form kept in the archive as record
// 1 of the file id). MapCreate loads the bloated form, re-bloating it once
// from the downloaded record when it fails, and falls back to a default map.
//
// Everything here runs on the thread whose property context holds the map;
// nothing is locked. Without a map only MapIsCreated, MapCreate,
// MapDestroy, MapApplyTerrainPrefs, MapGetCubeMapByIndex, MapCinematicEnd
// and the preference functions may be called.
#pragma once

#include "engine/agent/agentpoint.h"
#include "engine/gr/gr.h"
#include "engine/map/services/msprogress.h"

#include "base/rtl/array.h"
#include "base/rtl/exe/archfmt.h"
#include "base/rtl/math.h"

#include <cstdint>

// The property slot of the loaded map.
constexpr unsigned MAP_PROP_SLOT = 5;

// Stages of a map chunk.
constexpr unsigned MAP_STAGES = 3;
constexpr unsigned MAP_STAGE_RAW = 0;
constexpr unsigned MAP_STAGE_STRIP = 1;
constexpr unsigned MAP_STAGE_BLOAT = 2;

// Map types: the client loads and bloats MAP_TYPE_CLIENT only.
constexpr unsigned MAP_TYPES = 4;
constexpr unsigned MAP_TYPE_CLIENT = 0;
constexpr unsigned MAP_TYPE_EDIT = 1;
constexpr unsigned MAP_TYPE_SERVER = 2;
constexpr unsigned MAP_TYPE_EDIT_BLOATED = 3;

// Chunk kinds.
constexpr unsigned MAP_CHUNK_KINDS = 23;
constexpr unsigned MAP_CHUNK_HEADER = 0;
constexpr unsigned MAP_CHUNK_EDITOR_OLD = 1;
constexpr unsigned MAP_CHUNK_TERRAIN = 2;
constexpr unsigned MAP_CHUNK_ZONES = 3;
constexpr unsigned MAP_CHUNK_PROPS = 4;
constexpr unsigned MAP_CHUNK_OBSOLETE1 = 5;
constexpr unsigned MAP_CHUNK_WATER = 6;
constexpr unsigned MAP_CHUNK_MISSION = 7;
constexpr unsigned MAP_CHUNK_PATH = 8;
constexpr unsigned MAP_CHUNK_ENVIRONMENT = 9;
constexpr unsigned MAP_CHUNK_LOCATIONS = 10;
constexpr unsigned MAP_CHUNK_OBSOLETE2 = 11;
constexpr unsigned MAP_CHUNK_PARAMS = 12;
constexpr unsigned MAP_CHUNK_EDITOR = 13;
constexpr unsigned MAP_CHUNK_COLLISION = 14;
constexpr unsigned MAP_CHUNK_LIGHT = 15;
constexpr unsigned MAP_CHUNK_SHORE = 16;
constexpr unsigned MAP_CHUNK_SIGHT = 17;
constexpr unsigned MAP_CHUNK_SOUND = 18;
constexpr unsigned MAP_CHUNK_CUBEMAP = 19;
constexpr unsigned MAP_CHUNK_VISDATA = 20;
constexpr unsigned MAP_CHUNK_OCCLUDERS = 21;
constexpr unsigned MAP_CHUNK_PATHEX = 22;

// A chunk holds a module's data or the list of file names it refers to.
constexpr unsigned MAP_CHUNK_TYPE_DATA = 0;
constexpr unsigned MAP_CHUNK_TYPE_DEPENDENCIES = 1;
constexpr unsigned MAP_CHUNK_TYPE_SHIFT = 24;

// The container chunk id of a kind's chunk of a type at a stage.
constexpr uint32_t MapChunkKey (unsigned kind, unsigned chunkType, unsigned stage) {
    return kind | chunkType << MAP_CHUNK_TYPE_SHIFT | stage << 28;
}

// The container types of map files.
constexpr unsigned MAP_RIFF_TYPE_CLIENT = 3;
constexpr unsigned MAP_RIFF_TYPE_OTHER = 1;

// The header chunk.
constexpr uint32_t MAP_HEADER_SIGNATURE = 0x39871124;
constexpr uint32_t MAP_HEADER_VERSION = 3;

// Dependency list chunks: signature, version byte, then zero-terminated
// UTF-16 names of 1 to MAP_PATH_NAME_MAX characters.
constexpr uint32_t MAP_PATH_SIGNATURE = 0x29939830;
constexpr uint32_t MAP_PATH_SIGNATURE_OLD = 0x76981124;
constexpr uint8_t MAP_PATH_VERSION = 1;
constexpr unsigned MAP_PATH_NAME_MAX = 259;

// A map chunk is 3072 units square (32 cells of 96).
constexpr float CHUNK_DIMS = 3072.0f;
constexpr float MAP_CELL_DIMS = 96.0f;

// The map parameters chunk.
constexpr uint32_t MAP_PARAMS_SIGNATURE = 0x5943eeef;
constexpr uint8_t MAP_PARAMS_VERSION = 2;
// Coordinates of a map rectangle lie within this bound.
constexpr float MAP_COORD_MAX = (float)0x1FFFFF;
// Flags: the level in bits 24-31; bit 0x20 set when the level is 3 or more.
constexpr uint32_t MAP_FLAG_HIGH_LEVEL = 0x20;
constexpr unsigned MAP_LEVEL_SHIFT = 24;

// The mission chunk.
constexpr uint32_t MAP_MISSION_SIGNATURE = 0x40010020;
constexpr uint8_t MAP_MISSION_VERSION = 10;
constexpr unsigned MAP_MISSION_START_TYPES = 3;

constexpr unsigned MAP_ELEMENTS = 2;
constexpr unsigned MAP_TERRAIN_BUDGETS = 3;
constexpr unsigned MAP_PREFS = 4;
constexpr unsigned MAP_PREF_VIS_DEBUG = 0;
constexpr unsigned MAP_PREF_REFLECTION = 1;
constexpr unsigned MAP_PREF_TERRAIN = 2;
constexpr unsigned MAP_PREF_FULL_DETAIL = 3;

struct MapRect {
    float x0;
    float y0;
    float x1;
    float y1;
};

struct MapParams {
    MapRect rect;
    uint32_t flags;
    uint32_t keys[4];
};
static_assert(sizeof(MapParams) == 36);

// Types 0 and 1: {x, y, angle in radians, value}; type 2: {first, second,
// 0, 0} in the same 16 bytes.
struct MapStartPoint {
    float x;
    float y;
    float angle;
    uint32_t value;
};
static_assert(sizeof(MapStartPoint) == 16);

struct MapMission {
    TArray<MapStartPoint> starts[MAP_MISSION_START_TYPES] = { TArray<MapStartPoint>(16), TArray<MapStartPoint>(16), TArray<MapStartPoint>(16) };
    MathVec3 eye;
    MathVec3 target;
};

// The modules of a map, each owned by its chunk handlers.
namespace ITerrain {
struct Terrain;
}
struct PathState;
struct PeObject;
struct MapLocations;
struct MapCollision;
struct MapLightSet;
struct CubeMaps;
struct Occluders;
struct MapVisData;
struct Props;
struct SightData;
struct Environment;
struct MapWater;
struct Shores;
struct MapSound;
struct Zones;
struct MapOverlaySet;

struct MapRecord {
    uint32_t mapType = MAP_TYPE_CLIENT;
    MapParams params = {};
    MapLocations * locations = nullptr;
    MapMission mission;
    PathState * path = nullptr;
    PeObject * pathex = nullptr;
    Props * props = nullptr;
    SightData * sight = nullptr;
    ITerrain::Terrain * terrain = nullptr;
    MapCollision * collision = nullptr;
    uint32_t missionId = 0;
    uint32_t updateCount = 0;
    MathVec3 camera[3] = {};
    uint32_t cinematic = 0;
    uint32_t updateFlags = 0;
    CubeMaps * cubeMap = nullptr;
    uint32_t pathOverlay = 0;
    Environment * environment = nullptr;
    MapLightSet * light = nullptr;
    uint32_t visFlags = ~0u;
    Occluders * occluders = nullptr;
    Shores * shore = nullptr;
    MapSound * sound = nullptr;
    MapVisData * visData = nullptr;
    MapWater * water = nullptr;
    Zones * zones = nullptr;
    MapOverlaySet * overlays = nullptr;
};

// The scratch record the bloat handlers of one pass share.
struct MapBloatState {
    MapParams params;
    Props * props;
    Zones * zones;
    ITerrain::Terrain * terrain;
    MapCollision * collision;
};

// Map life.
bool MapIsCreated ();
// Gives the sound engine, the terrain and the path maps the map's answers
// (they sit below the map and ask it only through them): MapCreate and
// the map's chunk loading do it; a tool that bloats a chunk without a map
// calls it first.
void MapInstallQueries ();
// Loads the map (an id path or a file name; "(null)" for the default map
// of 6144 x 6144) into slot 5, replacing the one there once the new one is
// complete. A file that is missing or fails to load (after one re-bloat of
// an id's downloaded record) is refused: false, logged, and the map in the
// slot stays.
bool MapCreate (const wchar_t fileName[], uint32_t callerValue, FMsProgressProc callback, void * userValue);
void MapDestroy ();
MapRecord * MapGetRecord ();

// Bloats a downloaded map file (the bytes of record 0) and stores the
// processed form as record 1 of the file id; the bloated container is also
// left in outBuffer when given.
[[nodiscard]] bool MapBloatFile (FileId fileId, unsigned bytes, const void * data, TArray<uint8_t> * outBuffer, FMsProgressProc callback, void * userValue);
// The downloader's entry for terrain texture files.
[[nodiscard]] bool MapBloatTerrainTexture (unsigned bytes, const void * data, TArray<uint8_t> * outBuffer);

// The pipeline.
[[nodiscard]] MapRecord * MapDataLoad (unsigned mapType, const wchar_t fileName[], uint32_t callerValue, unsigned bytes, const void * data, MsProgress * progress);
// Converts a container to targetStage, reading the stage below it (the raw
// stage for a raw target). translate, when given, renames each dependency.
using FMapTranslateName = const wchar_t * (*)(const wchar_t name[], unsigned chars, wchar_t scratch[], void * translateValue);
[[nodiscard]] bool MapDataBloat (const wchar_t fileName[], unsigned bytes, const void * data, unsigned mapType, unsigned targetStage, MsProgress * progress, TArray<uint8_t> * outBuffer, FMapTranslateName translate, void * translateValue);
[[nodiscard]] MapRecord * MapDataCreateDefault (unsigned mapType, const MathVec2 & dims, MsProgress * progress);
void MapDataDestroy (MapRecord * map);
// Appends the names of a dependency list chunk, each with its terminator;
// false (nothing appended) for a corrupt list.
[[nodiscard]] bool MapPath (unsigned bytes, const void * data, TArray<wchar_t> * names);
// Appends a dependency list chunk of the names (ended by an empty name).
void MapPathWrite (const wchar_t names[], TArray<uint8_t> * out);

// Parameters and mission record.
void MapParamsCreate (MapParams * params, const MathVec2 & dims);
[[nodiscard]] bool MapParamsImport (MapParams * params, const wchar_t fileName[], unsigned bytes, const void * data);
void MapApplyTextureMode (const MapParams & params);
void MapClearTextureMode ();
// The texture mode the map asks models to use (1 at level 3 or more).
unsigned MapGetTextureMode ();
void MapMissionCreate (MapMission * mission);
[[nodiscard]] bool MapMissionImport (MapMission * mission, unsigned bytes, const void * data);
void MapMissionGetCamera (const MapMission & mission, MathVec3 * eye, MathVec3 * target);
const MapStartPoint * MapMissionGetStart (const MapMission & mission, unsigned type, unsigned index);
unsigned MapMissionGetStartCount (const MapMission & mission, unsigned type);

// The loaded map's record fields.
void MapGetRect (MapRect * rect);
uint32_t MapGetMissionId ();
void MapSetMissionId (uint32_t missionId);
void MapGetLoadingCamera (MathVec3 * eye, MathVec3 * target);
const MapStartPoint * MapGetStartPoint (unsigned type, unsigned index);
unsigned MapGetStartPointCount (unsigned type);

// Altitudes grow downwards: the smaller is the higher.
[[nodiscard]] bool MapQueryAltitude (const AgentPoint & point, float radius, float * altitude, MathVec3 * normal);
float MapGetAltitude (const AgentPoint & point, float radius);
float MapGetTerrainAltitude (const MathVec2 & point, float radius);
void MapGetElement (MathVec2 * size, unsigned element);

// Paths: *pathCount never exceeds maxCount.
void MapFindPath (const AgentPoint & start, const MathVec2 & displacement, unsigned flags, unsigned maxCount, unsigned * pathCount, AgentPoint pathArray[]);
void MapFindPathTrack (const AgentPoint & from, const AgentPoint & to, float limit, unsigned maxCount, unsigned * pathCount, AgentPoint pathArray[]);
float MapGetPathDistance (const AgentPoint & a, const AgentPoint & b, float limit, bool straight);
bool MapIsOnPathMap (const AgentPoint & point);
bool MapCanPlacePoint (const AgentPoint & point);
float MapQueryObstacle (const MathVec2 & point, const MathVec2 & vector, float radius, const MapRect & bounds, MathVec2 * obstacleCenter, float * obstacleRadius);
bool MapIsPathMapEmpty ();
// Whether the client's path data matches the server's.
bool MapIsPathDataInSync ();

// The map's frame, on the map's thread: MapUpdate moves the camera (the
// direction out, when given, is the unit vector from eye to target), then
// MapRenderBegin draws the water reflection (with the caller's extra
// models), then MapRenderModels collects the map's models into models for
// the caller to draw (clear, when given, says whether the water is in view,
// and clearColor gets the colour as bytes r, g, b, 255). MapRenderSnapshot
// draws one still picture into renderTarget (null: the screen effects) and
// leaves the map as it was. Without a loaded map they do nothing.
void MapUpdate (float seconds, const MathVec3 & eye, const MathVec3 & target, const MathVec3 & up, MathVec3 * direction);
void MapRenderBegin (float seconds, unsigned extraCount, const HGrModel extraModels[]);
bool MapRenderModels (float seconds, TArray<HGrModel> * models, TArray<HGrModel> * extra, bool * clear, uint8_t clearColor[4]);
void MapRenderSnapshot (const MathVec3 & eye, const MathVec3 & target, const MathVec3 & up, HGrTexture renderTarget);
// The sound listener is never farther than this from the camera's target.
constexpr float MAP_LISTENER_RANGE = 360.0f;

// The map's props by id (the prop's key), for the game clients; an unknown
// prop is ignored. A team colour row is MAP_TEAM_COLOR_VALUES words holding
// the colour adjustment's floats (brightness, contrast, hue, saturation,
// value). The texture procedure is called with the prop's texture, the
// team token given with it and 1 for the second blit texture; a token of 0
// or no procedure removes it. An obstacle of a prop is the path map of one
// of its layers: enabled, the search does not enter it. The state (1 or 2)
// chooses which of the prop's solids block sight.
struct TeamColorInfo;
constexpr unsigned MAP_TEAM_COLOR_VALUES = 5;
using FMapPropTextureProc = void (*)(HGrTexture texture, uint32_t teamToken, unsigned flag);
void MapPropAnimate (unsigned propId, uint32_t sequenceId, unsigned mode);
void MapPropSetColor (unsigned propId, const TeamColorInfo & color);
void MapPropResetColor (unsigned propId, unsigned channel);
void MapPropSetObstacle (unsigned propId, unsigned obstacle, bool enabled);
void MapPropSetState (unsigned propId, unsigned state);
void MapPropSetTextureProc (unsigned propId, uint32_t teamToken, FMapPropTextureProc proc);
// The terrain option a cinematic sets.
void MapSetTerrainOption (uint32_t value);

// Lines and rays. MapIntersectLine: *distance is the fraction of the
// segment at the nearest hit; flags 0x10 tests the terrain too.
bool MapIntersectLine (const float from[3], const float to[3], unsigned flags, float * distance, float startFraction);
bool MapIntersectRay (const MathVec3 & origin, const MathVec3 & direction, MathVec3 * hit, uint32_t * plane);
bool MapIntersectProps (const MathVec3 & from, const MathVec3 & to, float * distance, unsigned * index);
bool MapIntersectTerrain (const MathVec3 & from, const MathVec3 & direction, float * distance);
bool MapQueryTerrainLine (const MathVec3 & from, const MathVec3 & to, TArray<MathVec3> * points);

// Surfaces: the footprint code of a point, and its normal.
uint32_t MapGetSurfaceType (const AgentPoint & point);
void MapGetSurfaceNormal (const AgentPoint & point, float radius, MathVec3 * normal);

// Preferences (kept across maps) and modes.
uint32_t MapGetPref (unsigned pref);
void MapSetPref (unsigned pref, uint32_t value);
void MapApplyTerrainPrefs ();
void MapSetTerrainBudget (unsigned budget);
void MapSetTerrainUpdating (bool updating);
void MapCinematicBegin ();
void MapCinematicEnd ();
void MapToggleVisDebug ();
// Shows the path map's walkable tiles over the terrain, or hides them.
void MapTogglePathOverlay ();
void MapTogglePathDebug ();
// Opens or closes a prop's passage in the path map; nothing for a key
// without a prop.
void MapSetPropPassable (uint32_t propKey, unsigned passage, bool open);
void MapSetSightState (uint32_t key, unsigned state);
void MapPrintOccluders ();

// The environment of the loaded map (a map must be loaded).
struct EnvLighting;
constexpr unsigned MAP_LIGHTING_BLENDED = 0;
constexpr unsigned MAP_LIGHTING_GLOBAL = 1;
// The fog scale of the full-detail preference.
constexpr float MAP_FULL_DETAIL_FOG_SCALE = 1.55f;
void MapFadeEnvironment (uint32_t fromTag, uint32_t toTag, float seconds);
// A fireworks night: four particle textures, the sky ramp, a sound (or
// null) and the colour mode.
void MapStartFireworks (const wchar_t * const textures[4], const wchar_t ramp[], const wchar_t sound[], int mode);
void MapStopFireworks ();
// MAP_LIGHTING_BLENDED: the light block at the camera; MAP_LIGHTING_GLOBAL:
// the global environment's.
void MapGetLighting (unsigned type, EnvLighting * lighting);
// 0 the default light zone, 1 the view light zone, 2 the sun zone.
void MapSelectLightZone (unsigned zone);
uint32_t MapGetWaterKind ();
// The water surface's altitude (0 without water).
float MapGetWaterLevel ();
// The game clients' environment switches: a fade between tagged
// environments, the fireworks night on (mode 0 or 1) with the game's own
// textures and sound, and off. Nothing happens without a loaded map.
void EnvFade (uint32_t fromTag, uint32_t toTag, float seconds);
void EnvSwitchOn (unsigned mode);
void EnvSwitchOff ();

// Forwarders to the map's modules.
struct TileGridIter;
struct TerrainVertexRect;
// An iterator over the terrain's height samples at the rectangle's corner;
// false without terrain.
bool MapGetTerrainTiles (TileGridIter * out, const TerrainVertexRect & rect);
[[nodiscard]] bool MapGetTerrainVertexRect (const MapRect & rect, unsigned alignment, TerrainVertexRect * vertexRect, uint32_t centre[2], uint32_t counts[2]);
HGrTextureCube MapGetCubeMapAt (const MathVec3 & position);
// A new handle the caller closes, or null (also without a map).
HGrTextureCube MapGetCubeMapByIndex (unsigned index);

// Visibility: a pyramid of bitmaps of 400 x 400 cells of 192 units around
// the camera, type 0 the cells that can be seen, type 1 those where the
// line of sight reaches down to the water threshold.
constexpr unsigned MAP_VIS_TYPES = 2;
constexpr unsigned MAP_VIS_LEVELS = 5;
constexpr unsigned MAP_CX = 400;
constexpr unsigned MAP_CY = 400;
constexpr unsigned MAP_CX_DWORDS = 13;
constexpr float MAP_VIS_CELL_DIMS = 192.0f;
// Visibility cells across a block (one map chunk), and the blocks of the
// window before the camera's block.
constexpr unsigned BLOCKS_PER_CHUNK_X = 16;
constexpr unsigned CAMERA_CHUNK_X = 12;
constexpr uint32_t MAP_VISDATA_SIGNATURE = 0x44534956;
// The words per row of a level.
constexpr unsigned MapVisRowWords (unsigned level) {
    return ((MAP_CX >> level) + 31) / 32;
}

void MapVisUpdate (float eyeX, float eyeY, float eyeAltitude, float waterThreshold, bool * changed, bool * water);
const uint32_t * MapGetVisList (unsigned visType, unsigned level, const uint32_t ** end);
void MapVisReset ();
void MapVisSetAllVisible ();
void MapVisSetHeightOffset (float offset);
void MapVisRelease ();
// The camera's visibility cell of the last update.
void MapVisGetCameraCell (unsigned * x, unsigned * y);
// The terrain chunk (column, row) of the visibility window's first cell:
// word r, bit b of a level-4 list is the chunk (column + b, row + r).
// False before the first update places the window.
bool MapVisGetOrigin (int32_t * column, int32_t * row);

// The VisData chunk: heights of what stands on the terrain, per map chunk.
[[nodiscard]] MapVisData * MapVisDataImport (const MapParams & params, unsigned bytes, const void * data);
void MapVisDataFree (MapVisData * visData);
// Lowers heights[i] to each decoded height of the chunk that is smaller.
void MapVisDataGetChunkHeights (const MapVisData * visData, unsigned column, unsigned row, float heights[256]);
