// The shared data objects of model files: one geometry and one skeleton
// object per loaded file, counted by the model records and clones that
// hold them. An object that no one holds waits in the unused list for a
// while (a later model of the same file takes it back) until a purge
// destroys it. The loader's cache finds them by kind and name.
//
// Game thread only.
#pragma once

#include "base/rtl/hash.h"
#include "base/rtl/list.h"
#include "engine/gr/grgeo.h"
#include "engine/model/mdlevent.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t MODEL_DATA_KIND_SKELETON = 0;
constexpr uint32_t MODEL_DATA_KIND_GEOMETRY = 1;
// How long an unused object is kept, in milliseconds.
constexpr unsigned MODEL_DATA_UNUSED_KEEP_MS = 125;

struct ModelData {
    ModelData(uint32_t kind, const wchar_t name[]);
    ModelData(const ModelData &) = delete;
    ModelData & operator= (const ModelData &) = delete;
    virtual ~ModelData();

    uint32_t m_kind;
    std::wstring m_name;
    uint32_t m_instanceCount = 0;
    // Out of the cache: destroyed as soon as no one holds it.
    bool m_private = false;
    // The time after which an unused object may go.
    unsigned m_unusedStamp = 0;
    TLink<ModelData> m_unusedLink;
    THashLink<ModelData> m_cacheLink;

    const wchar_t * GetKey () const { return m_name.c_str(); }
};

struct ModelCylinder {
    float radius;
    float top;
    float bottom;
};

// A model event as the skeleton keeps it.
using ModelEvent = ModelSequenceEvent;

// The in-memory sequence row; rows are sorted by id, several may share one.
struct ModelSeqRow {
    uint32_t id;
    uint32_t skelIndex;
    uint32_t startTime;
    uint32_t endTime;
    float value;
    uint32_t loopOffset;
    uint32_t eventCount;
    const ModelEvent * events;
};

// Skeleton flags.
constexpr uint32_t MODEL_SKELETON_FLAG_IMPOSTOR = 0x1;
constexpr uint32_t MODEL_SKELETON_FLAG_ANIMATED = 0x2;
constexpr uint32_t MODEL_SKELETON_FLAG_COMPOSITED = 0x4;

struct ModelSkel : ModelData {
    explicit ModelSkel(const wchar_t name[]);
    ~ModelSkel() override;

    uint32_t m_skeletonFlags = 0;
    uint32_t m_modelSignature = 0;
    uint32_t m_visSignature = 0;
    uint32_t m_classFlags = 0;
    ModelCylinder m_cylinders[3];
    std::vector<ModelSeqRow> m_sequences;
    std::vector<ModelEvent> m_events;
    // Sections kept as the processed file holds them, with their counts.
    std::vector<uint8_t> m_attachments;
    uint32_t m_attachmentCount = 0;
    std::vector<uint8_t> m_bones;
    uint32_t m_boneCount = 0;
    int32_t m_boneLevelsLeft = 0;
    std::vector<uint8_t> m_visibilityTracks;
    uint32_t m_visibilityTrackCount = 0;
    std::vector<uint8_t> m_deformers;
    uint32_t m_deformerCount = 0;
    std::vector<uint8_t> m_soundEvents;
    uint32_t m_soundEventCount = 0;
    uint32_t m_soundRecordCount = 0;
    std::vector<uint8_t> m_textureAnimations;
    uint32_t m_textureAnimationCount = 0;
    std::vector<uint8_t> m_tracks[5]; // colour, scalar, float, byte, four-float
    uint32_t m_trackCounts[5] = {};
    std::vector<int32_t> m_spawnTimes;
    std::vector<uint32_t> m_spawnEvents; // kind, model file index
    uint32_t m_attachmentKey = 0;
    float m_defaultScale = 1;
    float m_impostorDistance = 0;
    std::vector<std::wstring> m_soundPaths;
    std::vector<std::wstring> m_spawnNames;
    // The animation files whose sequences the rows with a skeleton index
    // above 0 come from, and their loaded skeletons (held).
    std::vector<std::wstring> m_lineageNames;
    std::vector<ModelSkel *> m_lineage;

    // Back to a new skeleton's state (the placeholder cylinders), letting
    // the lineage go.
    void Clear ();
};

// Geometry flags.
constexpr uint32_t MODEL_GEOMETRY_FLAG_RIGID = 0x1;
constexpr uint32_t MODEL_GEOMETRY_FLAG_ANIMATED = 0x2;
constexpr uint32_t MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM = 0x4;
constexpr uint32_t MODEL_GEOMETRY_FLAG_RESERVE_TEX_PROJECTION_TRANSFORM = 0x8;
constexpr uint32_t MODEL_GEOMETRY_FLAG_STAND_ALONE = 0x40;

// The layer columns of the layered materials, one value per layer.
enum EModelLayerColumn : unsigned {
    MODEL_LAYER_TEX_FLAGS,
    MODEL_LAYER_TEX_ARRAY,
    MODEL_LAYER_TRANSFORM_KEY,
    MODEL_LAYER_ZERO,
    MODEL_LAYER_TEX_OP,
    MODEL_LAYER_TEX_INDEX,
    MODEL_LAYER_TEX_TYPE,
    MODEL_LAYER_COLUMNS,
};

struct ModelGeom : ModelData {
    explicit ModelGeom(const wchar_t name[]);
    ~ModelGeom() override;

    uint32_t m_geometryFlags = 0;
    uint32_t m_modelSignature = 0;
    uint32_t m_visSignature = 0;
    uint32_t m_classFlags = 0;
    uint32_t m_boneCount = 0;
    // Header word 32: texture references carry a type byte when not 0.
    uint32_t m_textureTypeWord = 0;
    std::vector<uint8_t> m_lights;
    uint32_t m_lightCount = 0;
    // Light animations with their key times in model time.
    std::vector<uint8_t> m_lightAnimations;
    uint32_t m_lightAnimationCount = 0;
    // Layered materials: seven words each {material flags, second flag
    // word, layer count, sort order, carried word, 0, pixel program}, and
    // the layers' columns.
    std::vector<uint32_t> m_layeredMaterials;
    std::vector<int32_t> m_layers[MODEL_LAYER_COLUMNS];
    // Binary materials: nine words each {material flags, second flag word,
    // material file, texture references, carried word, 0, first and end
    // constant row, texture-transform entries}; texture references of
    // three words {flags, index, type}; constant rows of five {flags, track
    // key, resolved track, constant id, name index}; transform entries of
    // three {first word, 0, second word}.
    std::vector<uint32_t> m_binaryMaterials;
    std::vector<uint32_t> m_textureRefs;
    std::vector<uint32_t> m_constantRows;
    std::vector<std::string> m_constantNames;
    std::vector<uint32_t> m_transformEntries;
    std::vector<uint8_t> m_cloths;
    uint32_t m_clothCount = 0;
    std::vector<uint8_t> m_lightnings;
    uint32_t m_lightningCount = 0;
    // The processed geosets back to back, and where each starts.
    std::vector<uint8_t> m_geosets;
    std::vector<uint32_t> m_geosetOffsets;
    // One graphics geoset per collision mesh, with the mesh's bytes.
    std::vector<HGrGeoset> m_collision;
    std::vector<uint8_t> m_collisionBytes;
    std::vector<uint8_t> m_streaks;
    uint32_t m_streakCount = 0;
    uint32_t m_streakEmitterCount = 0;
    std::vector<uint8_t> m_visibilityLists;
    uint32_t m_visibilityListCount = 0;
    // Clouds, their emitters ordered by attachment, per emitter its cloud
    // and its place among that cloud's emitters, and the cloud words.
    std::vector<uint8_t> m_clouds;
    uint32_t m_cloudCount = 0;
    std::vector<uint8_t> m_cloudEmitters;
    std::vector<uint8_t> m_emitterCloud;
    std::vector<uint8_t> m_emitterOrdinal;
    // The cloud obstacles: their planes (16 bytes each), then their drags
    // (4 bytes each), one per cloud word, then 80 bytes carried with each
    // emitter in the order of m_cloudEmitters; the cloud words are the
    // obstacles' kinds.
    std::vector<uint8_t> m_cloudBlock;
    std::vector<uint32_t> m_cloudWords;
    std::vector<std::wstring> m_textureNames;
    std::vector<std::wstring> m_materialNames;

    // Made by the first build: the layers' resolved texture-transform
    // slots, the geoset handles of the three detail levels (level by
    // level, a level equal to the one before holds a duplicate), the
    // textures the materials use (loaded on first need) and the material
    // sets of the records built from the geometry.
    bool m_columnsReady = false;
    std::vector<int32_t> m_layerSlots;
    std::vector<HGrGeoset> m_geosetLevels[3];
    std::vector<HGrTexture> m_baseTexs;
    // The mip-coloured textures of the debug display, one per texture
    // name, loaded on first use.
    std::vector<HGrTexture> m_debugTexs;
    // The debug overlays' copies of the geosets (null where a geoset has
    // none): normal lines and vertex-group colours, made on first use.
    bool m_debugLinesMade = false;
    bool m_debugGroupsMade = false;
    std::vector<HGrGeoset> m_debugLines;
    std::vector<HGrGeoset> m_debugGroups;
    HGrTexture m_slotTexs[6] = {};
    HGrTexture m_secondTexs[6] = {};
    std::vector<struct IMdlTexMtlSet *> m_mtlSets;

    unsigned GeosetCount () const { return (unsigned)m_geosetOffsets.size(); }
    // The processed record of geoset i.
    const uint8_t * Geoset (unsigned i) const { return m_geosets.data() + m_geosetOffsets[i]; }
    // The material index of geoset i.
    uint32_t GeosetMaterial (unsigned i) const;

    void Clear ();
};

// A new geometry, empty, in the cache.
ModelGeom * IMdlGeomCreate (const wchar_t name[]);

// A new skeleton: the placeholder cylinders (36, 72, 0), in the cache.
ModelSkel * IMdlSkelCreate (const wchar_t name[]);
// A copy of a skeleton under its name but out of the cache, its lineage
// copied likewise (each copy held by it): a record that changes its
// skeleton owns one. Its holders destroy it now when they let it go.
ModelSkel * IMdlSkelClone (const ModelSkel * skel);

// One more holder: the object leaves the unused list.
void IMdlDataAddRef (ModelData * data);
// One holder less; at none the object is destroyed (destroyNow, or an
// object out of the cache) or joins the unused list until
// MODEL_DATA_UNUSED_KEEP_MS from now.
void IMdlDataRelease (ModelData * data, bool destroyNow);
// Destroys the unused objects whose time has passed, oldest first.
void IMdlPurgeUnused ();
// Destroys every unused object.
void IMdlDestroyUnused ();
unsigned IMdlUnusedCount ();

// Takes an object out of the cache: a later load of its name makes a new
// one, and this one is destroyed as soon as no one holds it.
void IMdlDataForget (ModelData * data);

// The cached object of a kind and name (compared case-insensitively), or
// null.
ModelData * IMdlDataCacheFind (uint32_t kind, const wchar_t name[]);
bool IMdlDataCacheHas (uint32_t kind, const wchar_t name[]);

// The clock of the unused list; tests give their own (null: TimeGetMs).
void IMdlSetClock (unsigned (*clock)());
