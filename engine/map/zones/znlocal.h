// The zones module's records, shared by its sources and tests.
#pragma once

#include "engine/map/zones/zones.h"

#include "engine/model/mdlapi.h"
#include "engine/services/partition.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"

#include <cstdint>

// Per-level base range, chunk size and extra window chunks.
constexpr unsigned ZONE_RANGE[ZONE_LEVEL_COUNT] = { 1920, 4416, 7296, 12288, 15360 };
constexpr unsigned ZONE_CHUNK[ZONE_LEVEL_COUNT] = { 96, 192, 384, 768, 1536 };
constexpr unsigned ZONE_EXTRA[ZONE_LEVEL_COUNT] = { 4, 1, 1, 1, 1 };
constexpr unsigned ZONE_PATTERN_COUNT = 5;
constexpr unsigned ZONE_LAYER_MODELS_MAX = 256;
// Ids above this are corrupt data, not a table to grow to.
constexpr uint32_t ZONE_DEF_ID_MAX = 65535;
// Zones of more vertices are skipped when loaded or converted.
constexpr unsigned ZONE_VERTICES_MAX = 100;
constexpr float ZONE_CELL = 192.0f;
constexpr uint32_t ZONE_SIGNATURE = 0x59220320;
constexpr uint32_t ZONE_VERSION = 10;
constexpr unsigned ZONE_GROUND_COVER_MAX = 255;

struct ZoneLayer {
    uint32_t level;
    uint32_t fadeClass;
    float fadeStart;
    float spacing;
    float keepOut;
    float density;
    float scale;
    uint32_t pattern;
    uint32_t modelCount;
    // The layer's slices of its definition's per-model arrays.
    const float * weights;
    const uint32_t * flags;
    const wchar_t * const * names;
    void ** entries;
    float * fadeDistances;
};

struct ZoneDef {
    uint32_t id;
    uint32_t refCount;
    TFArray<ZoneLayer> layers;
    TFArray<float> weights;
    TFArray<uint32_t> flags;
    TFArray<wchar_t> nameChars;
    TFArray<const wchar_t *> names;
    TFArray<void *> entries;
    TFArray<float> fadeDistances;
};

struct ZoneDefs {
    TArray<ZoneDef *> defArray{ 64 };
    TArray<uint32_t> freeIds{ 64 };
    uint32_t changes;
    float distanceFactor;
};

// The per-layer arrays of a definition as the chunk stores them.
struct ZoneDefDesc {
    uint32_t id;
    unsigned layerCount;
    const uint32_t * fadeClass;
    const float * spacing;
    const float * keepOut;
    const float * density;
    const float * scale;
    const uint8_t * pattern;
    const uint32_t * layerModels;
    unsigned modelCount;
    const float * weights;
    const uint32_t * flags;
    // The first of modelCount consecutive zero-terminated names.
    const wchar_t * names;
};

// Level of a layer's spacing and the fade start of its fade class.
unsigned ZoneLevelOfSpacing (float spacing);
float ZoneFadeStart (unsigned level, unsigned fadeClass, float distanceFactor);

void ZoneDefsInit (ZoneDefs * defs, float distanceFactor);
void ZoneDefsFree (ZoneDefs * defs);
// Null, logged, when the description is not a sound definition (a scale
// outside [0, 0.5], a pattern above 4, a spacing negative or not finite, a
// layer of over 256 models, layer counts not summing to the model count,
// an id above ZONE_DEF_ID_MAX or given twice).
[[nodiscard]] ZoneDef * ZoneDefAdd (ZoneDefs * defs, const ZoneDefDesc & desc);
ZoneDef * ZoneDefsFind (ZoneDefs * defs, uint32_t id);
void ZoneDefAddRef (ZoneDef * def);
void ZoneDefRelease (ZoneDef * def);
void ZoneDefsPurge (ZoneDefs * defs);
void ZoneDefsCollectGroundCoverNames (const ZoneDefs * defs, bool onlyReferenced, TArray<const wchar_t *> * names);

struct ZoneGroundCover {
    wchar_t * name;
    unsigned number;
    unsigned width;
    unsigned height;
};

// A prop model's entry, read from its model file's collision data when
// first used: the radius and height of its shapes, the distance within
// which it is drawn whole, and whether it never fades when it hides the
// target.
struct ZonePropEntry {
    wchar_t * name;
    float radius;
    float height;
    float drawDistance;
    bool noFade;
};
constexpr float ZONE_PROP_DRAW_MIN = 3000.0f;
constexpr float ZONE_PROP_DRAW_MAX = 16000.0f;
// The collision data's class flag that keeps a prop from fading.
constexpr uint32_t ZONE_PROP_CLASS_NO_FADE = 0x40;

struct ZoneModels {
    TArray<ZoneGroundCover> groundCover;
    TArray<ModelCollisionRecord> scratch{ 16 };
    TArray<ZonePropEntry *> props;
};

void ZoneModelsInit (ZoneModels * models);
void ZoneModelsFree (ZoneModels * models);
// The width and height of a texture size class.
void ZoneSizeClass (unsigned sizeClass, unsigned * width, unsigned * height);
void ZoneModelsSetGroundCover (ZoneModels * models, unsigned count, const wchar_t * const names[], const uint8_t sizeClasses[]);
const ZoneGroundCover * ZoneModelsFindGroundCover (const ZoneModels * models, const wchar_t name[]);
// The texture width and height of each named ground-cover entry; a name
// without an entry gets its placeholder's 8 x 8, logged (false).
bool ZoneModelsGetTextureSizes (const ZoneModels * models, unsigned count, const wchar_t * const names[], unsigned sizes[][2]);
// The ground-cover atlas: the textures' places in one texture of the
// smallest size class that holds them all, larger classes first; past one
// 2048 x 1024 block every texture lies at (0, 0) of a 2048 x 2048 atlas
// (logged, false).
constexpr unsigned ZONE_ATLAS_CLASSES = 16;
constexpr unsigned ZONE_ATLAS_MAX = 2048;
bool ZoneAtlasPack (unsigned count, const unsigned sizes[][2], unsigned atlas[2], unsigned positions[][2]);
// The entry of a prop model file, read on first use; a file whose
// collision data does not open keeps radius 0, height 0 and the least
// draw distance.
const ZonePropEntry * ZoneModelsFindProp (ZoneModels * models, const wchar_t name[]);

struct ZoneBspNode {
    MathVec2 start;
    MathVec2 dir;
    int32_t front;
    int32_t back;
};

// A cell rect {x0, y0, x1, y1}, half-open, in cells of ZONE_CELL.
struct ZoneCellRect {
    int32_t x0, y0, x1, y1;
};

struct Zone {
    uint32_t coverOffset;
    ZoneCellRect coverRect;
    int32_t bspRoot;
    ZoneDef * def;
    // The zone's filing in the set's partition, by the rect of its
    // vertices, and its place in load order.
    IPartition::Link link;
    unsigned index;
    uint32_t seed;
    float refHeight;
    unsigned vertexCount;
    unsigned firstVertex;
};

struct ZoneSet {
    MathRect mapRect;
    TArray<uint8_t> coverage{ 16384 };
    TArray<ZoneBspNode> nodes{ 16384 };
    TArray<MathVec2> vertices{ 16384 };
    TArray<Zone *> zones{ 64 };
    Environment * environment;
    ITerrain::Terrain * terrain;
    // The zones by the cells of a level-4 chunk they touch; a set made for
    // the conversion has none.
    TPartition<Zone> partition;
    bool partitioned;
};

// The cell edge of the zone partition, in tiles: a level-4 chunk.
constexpr unsigned ZONE_PARTITION_TILES = 16;

void ZoneSetInit (ZoneSet * set, const MathRect & mapRect, bool withPartition = false);
void ZoneSetFree (ZoneSet * set, ZoneDefs * defs);
// Adds a zone of 3 or more vertices; with coverOffset ~0u its coverage map
// is built, else the given one is kept.
Zone * ZoneSetAddZone (ZoneSet * set, ZoneDef * def, unsigned vertexCount, const MathVec2 vertices[], uint32_t seed, float refHeight, uint32_t coverOffset, const ZoneCellRect & coverRect);
// Files a zone in the zone partition (when the set has one) by the rect of
// its vertices.
void ZoneSetPlace (ZoneSet * set, Zone * zone);
void ZoneSetSetCoverage (ZoneSet * set, unsigned bytes, const uint8_t data[]);
void ZoneSetFinishLoad (ZoneSet * set);
// The zones whose vertices' rect touches rect, in load order (every zone
// when the set has no partition).
void ZoneSetGather (ZoneSet * set, const MathRect & rect, TArray<Zone *> * zones);
void ZoneSetClear (ZoneSet * set, ZoneDefs * defs);

void ZoneBuildBsp (ZoneSet * set, Zone * zone);
int ZoneContainsPoint (const ZoneSet * set, const Zone * zone, const MathVec2 & point, float margin);
int ZoneContainsPointExact (const ZoneSet * set, const Zone * zone, const MathVec2 & point);
// 1 when some part of the segment a-b is inside; *allInside 1 when none of
// it is outside.
int ZoneClassifySegment (const ZoneSet * set, const Zone * zone, const MathVec2 & a, const MathVec2 & b, int * allInside);
void ZoneBuildCoverage (ZoneSet * set, Zone * zone, const MathRect & bbox);
// 0 no cover, 1 partly (test each point), 3 wholly inside.
unsigned ZoneCoverChunk (const ZoneSet * set, const Zone * zone, unsigned level, int32_t x, int32_t y);

constexpr unsigned SLOTS_PER_CHUNK = 5;
constexpr float ZONE_TILE = 96.0f;

// A placed prop. The model is the ground-cover number at level 0; props of
// levels 1-4 are listed by their layer's model name.
struct ZoneProp {
    unsigned groundCover;
    uint8_t level;
    uint8_t modelIndex;
    MathVec3 position;
    MathVec3 forward;
    MathVec3 up;
    // The prop's model (levels 1-4), made when the prop is first drawn and
    // closed when its chunk is released; lit when the placement found the
    // terrain's light map full.
    HModel model;
    const ZonePropEntry * entry;
    bool lit;
    float fadeTimer;
    float opacity;
    float scale;
    const ZoneLayer * layer;
    uint32_t stamp;
};

// A chunk rect {x0, y0, x1, y1}, half-open.
struct ZoneChunkRect {
    int32_t x0, y0, x1, y1;
};

struct ZoneLevelWindow {
    ZoneChunkRect active;
    ZoneChunkRect extent;
    TArray<uint32_t> slots;
    int32_t width, height;
    int32_t originX, originY;
    int32_t offsetX, offsetY;
};

// A ground-cover model's part of the atlas: its geoset, where its texture
// lies in the atlas and its cluster flags.
struct ZoneAtlasEntry {
    HGrGeoset geoset;
    unsigned x, y, width, height;
    unsigned texIndex;
    uint32_t flags;
    unsigned vertices;
};
// A cluster's merged geoset takes 16-bit indices.
constexpr unsigned ZONE_CLUSTER_VERTICES_MAX = 65536;

// The merged ground cover of a 4 x 4 block of level-0 chunks.
struct ZoneCluster {
    float x, y;
    float height;
    float lightX, lightY;
    HGrModel model;
    uint8_t opacity;
    uint8_t flags;
    // The block it holds, in blocks of 4 chunks.
    int32_t blockX, blockY;
};
constexpr uint8_t ZONE_CLUSTER_SECOND_PASS = 0x1;
constexpr uint8_t CLUSTER_FLAG_MULTITEXTURED = 0x2;
// The sway constant's fixed terms: amplitude and frequency.
constexpr float ZONE_SWAY_AMPLITUDE = 16.0f;
constexpr float ZONE_SWAY_FREQUENCY = 0.2f;

struct ZoneMap {
    MathRect rect;
    ZoneLevelWindow levels[ZONE_LEVEL_COUNT];
    MathVec3 camera;
    MathVec3 target;
    TArray<ZoneProp> pools[SLOTS_PER_CHUNK];
    int32_t freeHeads[SLOTS_PER_CHUNK];
    bool propsInvalid;
    bool withLevels;
    float distanceFactor;
    // The props of levels 1-4 whose chunks the normal (0) and the
    // reflection (1) visibility masks mark; rebuilt with the flag above.
    TArray<ZoneProp *> visibleProps[2]{ TArray<ZoneProp *>(64), TArray<ZoneProp *>(64) };
    // The ground cover's sway phase, in [0, 2 pi).
    float swayPhase;
    // Props near the camera that hide its target fade unless this is set.
    bool targetFadeDisabled;
    // The ground-cover atlas, its entries by ground-cover number (entry 0
    // holds nothing) and the material the clusters draw with.
    HGrTexture atlas;
    unsigned atlasSize[2];
    TArray<ZoneAtlasEntry> atlasEntries;
    HGrMaterial clusterMaterial;
    // The textures copied into the atlas, held while the zones live.
    TArray<HGrTexture> atlasSources;
    int32_t afsId;
    // The ground cover's programs: ZONE_PROGRAM_FLAG_UNTRIED until they
    // are refused, with ZONE_PROGRAM_FLAG_VALIDATED once one validated
    // (its constants set); 0 after a refusal, for good.
    uint32_t programFlags;
    HGrMaterialProgram programs[4];
    // The terrain whose light maps the ground cover takes (null: none).
    ITerrain::Terrain * terrain;
    // The clusters, a ring of the level-0 window's blocks, and those the
    // normal (0) and reflection (1) masks mark.
    TArray<ZoneCluster> clusters;
    int32_t clusterWidth, clusterHeight;
    TArray<ZoneCluster *> visibleClusters[2]{ TArray<ZoneCluster *>(64), TArray<ZoneCluster *>(64) };
};

// The ground cover's programs: vertex programs swaying the blades (the
// atlas alone, or with the light map) and their pixel programs.
constexpr unsigned ZONE_PROGRAM_VERTEX = 0;
constexpr unsigned ZONE_PROGRAM_VERTEX_LIT = 1;
constexpr unsigned ZONE_PROGRAM_PIXEL = 2;
constexpr unsigned ZONE_PROGRAM_PIXEL_LIT = 3;
constexpr unsigned ZONE_PROGRAMS = 4;
constexpr uint32_t ZONE_PROGRAM_FLAG_UNTRIED = 0x1;
constexpr uint32_t ZONE_PROGRAM_FLAG_VALIDATED = 0x2;
// Shader byte code of a program with the names of its constants.
const uint32_t * ZoneGroundCoverProgramCode (unsigned program, unsigned * bytes, unsigned * constantCount, const char * const ** constants);
// The material of a cluster by the device's shader capabilities: the
// programs over the atlas (and the block's light map when the props ask a
// second pass and the device has vertex programs), fixed stages of the
// atlas and light map on a device without programs, else the atlas alone.
// The cluster's flags and the merged model's texture-coordinate
// generators for it; null without an atlas.
[[nodiscard]] HGrMaterial ZoneGroundCoverMaterial (ZoneMap * map, HGrTexture light, bool secondPass, uint8_t * clusterFlags, uint32_t * texCoordGenerators);
void ZoneFreePrograms (ZoneMap * map);

// Window half-size of a level, in chunks.
int32_t ZoneWindowHalf (unsigned level, float distanceFactor);
void ZoneMapInit (ZoneMap * map, const MathRect & rect, float distanceFactor, bool withLevels);
void ZoneMapFree (ZoneMap * map);
void ZoneMapFinishLoad (Zones * zones);
void ZoneMapUpdate (Zones * zones, const MathVec3 & camera, const MathVec3 & target);
void ZoneMapStoreChunk (ZoneMap * map, unsigned level, int32_t x, int32_t y, unsigned count, unsigned usedMask, const ZoneProp props[]);
// The props of a populated chunk (count 0 outside the active rect).
const ZoneProp * ZoneMapGetChunkProps (const ZoneMap * map, unsigned level, int32_t x, int32_t y, unsigned * count, unsigned * usedMask);
// The distance within which a level's props are drawn.
float ZoneDrawRadius (unsigned level, float distanceFactor);
// A level 1-4 prop's opacity by its horizontal distance to the camera, at
// placement (0 past the draw radius) or in a frame of dt seconds; near the
// camera a prop of levels 2-4 that hides the target fades down to 0.2
// after a hold.
float ZonePropOpacity (const ZoneProp & prop, const MathVec3 & camera, float distanceFactor, bool atPlacement, float dt, bool hidesTarget = false);
// Whether a prop's models just drawn hide the target from the camera: a
// prop of levels 2-4 taller than 36 whose entry may fade, the line to the
// target crossing the circle of its layer's spacing and meeting a model.
bool ZonePropHidesTarget (const ZoneMap * map, const ZoneProp & prop, unsigned count, const HGrModel models[]);
// Advances and fades the props of a visible list (0 normal, 1 reflection)
// once per render stamp, making their models on first use and appending
// them to models.
void ZoneMapRenderProps (ZoneMap * map, unsigned list, float dt, uint32_t stamp, TArray<HGrModel> * models);
// A frame's drawing of list 0 or 1; a map not gathered since the camera
// moved is gathered first.
void ZoneMapRender (ZoneMap * map, unsigned list, float dt, float swaySpeed, uint32_t stamp, TArray<HGrModel> * models);
// Rebuilds the visible lists from the map's visibility masks.
void ZoneMapGatherVisible (ZoneMap * map);
void ZoneMapGetPlacements (Zones * zones, unsigned minLevel, bool skipZeroRadius, TArray<ZonePlacement> * placements);

// The ground-cover atlas of the referenced definitions' level-0 models:
// their geosets and textures, packed into one texture.
void ZoneMapBuildAtlas (Zones * zones);
void ZoneMapFreeClusters (ZoneMap * map);
// Rebuilds the clusters of the blocks whose level-0 chunks changed when
// the active rect went from old to now.
void ZoneMapUpdateClusters (ZoneMap * map, const ZoneChunkRect & old, const ZoneChunkRect & now);
// A cluster's opacity by its horizontal distance to the camera.
uint8_t ZoneClusterOpacity (const ZoneCluster & cluster, const MathVec3 & camera, float distanceFactor);
void ZoneMapGatherClusters (ZoneMap * map, int32_t viewX, int32_t viewY);
void ZoneMapRenderClusters (ZoneMap * map, unsigned list, TArray<HGrModel> * models);

// The population of a chunk that enters a window; in a placement query the
// props are listed instead.
void ZonePopulateChunk (Zones * zones, unsigned level, int32_t x, int32_t y);
float ZoneNoise (float frequency, int32_t ix, int32_t iy);

struct Zones {
    ZoneDefs defs;
    ZoneModels models;
    ZoneMap map;
    MathRect rect;
    uint32_t mapFlags;
    float distanceFactor;
    bool targetFadeDisabled;
    ZoneSet set;
    // The placement query under way: its output and the chunks listed.
    TArray<ZonePlacement> * query;
    bool querySkipZeroRadius;
    void * queryChunks;
};

// The import and conversion of the chunk (false: corrupt, logged).
[[nodiscard]] bool ZoneDataImport (Zones * zones, unsigned bytes, const uint8_t data[], const wchar_t names[]);
[[nodiscard]] bool ZoneDataBloat (const MathRect & rect, unsigned bytes, const uint8_t data[], TArray<uint8_t> * out);
