// Inside the model library: the model record behind HModel, its build
// and the texture and material module the build and the API call.
#pragma once

#include "base/services/recread.h"
#include "engine/gr/grcloth.h"
#include "engine/gr/grcloud.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grlightning.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grstreak.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlcloth.h"
#include "engine/model/mdldata.h"
#include "engine/sound/snd.h"

#include <cstdint>
#include <vector>

// Record flags.
constexpr uint32_t MODEL_FLAG_OVERLAY_SKELETON = 0x400;
constexpr uint32_t MODEL_FLAG_EFFECT_TRANSFORM = 0x800;
constexpr uint32_t MODEL_FLAG_FIXED_MATERIALS = 0x1000;
constexpr uint32_t MODEL_FLAG_FOLLOW_ALPHA = 0x2000;
constexpr uint32_t MODEL_FLAG_FOLLOW_SEQUENCE = 0x4000;
constexpr uint32_t MODEL_FLAG_PLACED_ONLY = 0x8000;
constexpr uint32_t MODEL_FLAG_ONE_SHOT_BLEND = 0x10000;
constexpr uint32_t MODEL_FLAG_ORIENTED = 0x20000;
constexpr uint32_t MODEL_FLAG_ANIMATED = 0x40000;
constexpr uint32_t MODEL_FLAG_ONE_SHOT = 0x80000;
constexpr uint32_t MODEL_FLAG_DYING = 0x100000;
constexpr uint32_t MODEL_FLAG_WHILE_INACTIVE = 0x200000;
constexpr uint32_t MODEL_FLAG_SOUNDS = 0x400000;
constexpr uint32_t MODEL_FLAG_LINKED = 0x800000;
constexpr uint32_t MODEL_FLAG_READY = 0x1000000;
constexpr uint32_t MODEL_FLAG_ATTACH_VALID = 0x2000000;
constexpr uint32_t MODEL_FLAG_DIRTY = 0x4000000;
constexpr uint32_t MODEL_FLAG_IMPOSTOR = 0x8000000;
constexpr uint32_t MODEL_FLAG_EMITTING = 0x10000000;
constexpr uint32_t MODEL_FLAG_RECOLOR = 0x20000000;
constexpr uint32_t MODEL_FLAG_COLOR_TRACKS = 0x40000000;
constexpr uint32_t MODEL_FLAG_CONSTANT_ANIMATION = 0x80000000;

// State flags.
constexpr uint32_t MODEL_STATE_DETAIL_FULL = 0x1;
constexpr uint32_t MODEL_STATE_DETAIL_MASK = 0x7;
constexpr uint32_t MODEL_STATE_FADE_IN = 0x10;
constexpr uint32_t MODEL_STATE_SHOWN = 0x20;

constexpr unsigned MODEL_CONSTANT_SLOTS = 4;
constexpr unsigned MODEL_EFFECT_SLOTS = 4;

struct IMdlTexMtlSet;

struct ModelAttachRow {
    MathVec3 position;
    MathVec3 direction;
    uint32_t active;
    uint32_t key;
    std::vector<struct IModel *> * links;
};

// Sequence state flags beyond the play flags.
constexpr uint32_t MODEL_SEQ_PLAY_AT_END = 0x1;
constexpr uint32_t MODEL_SEQ_NO_FADE = 0x2;
constexpr uint32_t MODEL_SEQ_ONCE = 0x4;
constexpr uint32_t MODEL_SEQ_HOLD = 0x8;
constexpr uint32_t MODEL_SEQ_KEEP_RUNNING = 0x10;

// Where a sequence stands: its row of the record's skeleton (-1 none)
// and its time in the row's time base.
struct ModelSeqState {
    int32_t row = -1;
    int32_t time = 0;
    uint32_t flags = 0;
};

// A sequence layered onto one bone.
struct ModelSeqLayer {
    ModelSeqState state;
    uint32_t bone;
    float weight;
};

struct ModelCloudEntry {
    uint32_t active;
    HGrCloud cloud;
};

struct ModelSoundEntry {
    HSound sound;
    MathVec3 local;
};

struct ModelScriptValue {
    uint32_t id;
    int32_t value;
};

struct IModel : HandleObject {
    ~IModel() override;

    ModelGeom * m_geom = nullptr;
    ModelSkel * m_skel = nullptr;
    // A composite's skeleton as cached (held): m_skel is its copy, cut
    // down to what the combined parts use; m_skelBones gives the cached
    // number of each of the copy's bones (empty: the same numbers).
    ModelSkel * m_sourceSkel = nullptr;
    std::vector<uint32_t> m_skelBones;
    MathVec3 m_position = {};
    MathVec3 m_forward = { 0, 1, 0 };
    MathVec3 m_up = { 0, 0, -1 };
    float m_scale = 1;
    HGrModel m_grModel = nullptr;
    HGrModel m_grEffectModel = nullptr;
    uint32_t m_impostorId = 0;
    float m_impostorDistance = 0;
    int32_t m_blendElapsed = 0;
    float m_blendWeight = 0;
    int32_t m_blendDuration = 0;
    int32_t m_blendRampIn = 0;
    int32_t m_blendRampOut = 0;
    int32_t m_fadeStart = 0;
    int32_t m_linkCount = 0;
    ModelSeqState m_mainSeq;
    ModelSeqState m_blendSeq;
    // Sorted by bone.
    std::vector<ModelSeqLayer> m_layers;
    std::vector<ModelCloudEntry> m_clouds;
    // The geometry's cloud record of each built cloud, and the index each
    // of the geometry's emitters has in its cloud (GR_CLOUD_INVALID: not
    // added).
    std::vector<uint32_t> m_cloudRecords;
    std::vector<uint32_t> m_emitters;
    std::vector<HGrCloth> m_iCloths;
    // Each built cloth's mass and rigidness (its solver passes).
    std::vector<std::pair<float, unsigned>> m_clothParams;
    std::vector<HGrLight> m_lights;
    std::vector<HGrLightning> m_iLightnings;
    std::vector<HGrStreak> m_streaks;
    // The geometry's record of each built lightning, and per record of
    // the geometry its sources' then its targets' indices in the core
    // (GR_LIGHTNING_INVALID: left out).
    std::vector<uint32_t> m_lightningRecords;
    std::vector<uint32_t> m_lightningEnds;
    // Nine words per streak emitter: colour-track row (0 none), its index
    // in its streak (GR_STREAK_INVALID: not added), the streak's place in
    // m_streaks, then the two end points the attachment evaluation
    // writes.
    std::vector<uint32_t> m_streakEmitters;
    int32_t m_cloudStep = 0;
    IMdlTexMtlSet * m_iOpaqueMtls = nullptr;
    IMdlTexMtlSet * m_iAlphaMtls = nullptr;
    std::vector<ModelAttachRow> m_actionPoints;
    HGrTexture m_blit[MODEL_NUM_TEX_BLITIDS] = {};
    // Sorted descending; 0 marks free places.
    uint8_t m_effectIds[MODEL_EFFECT_SLOTS] = {};
    uint32_t m_debugDisplay = 0;
    uint32_t m_debugOverlay = 0;
    uint32_t m_visibilityMask = 0xffffffff;
    // Bit i: the objects of visibility track i are shown (as built).
    uint32_t m_visibleTracks = 0xffffffff;
    uint32_t m_requestedAlpha = 255;
    uint32_t m_appliedAlpha = 255;
    uint32_t m_flags = 0;
    uint32_t m_stateFlags = 0;
    std::vector<ModelSoundEntry> m_eventSounds;
    std::vector<ModelScriptValue> m_scriptValues;
    std::vector<ModelSoundEntry> m_ambientSounds;
    float m_constants[MODEL_CONSTANT_SLOTS][4] = {};
    // The submodel count of each group as built (geosets, clouds, cloths,
    // lightnings, streaks), each submodel's material index and, for the
    // geoset submodels, the geoset each one draws.
    unsigned m_groupCounts[5] = {};
    std::vector<uint32_t> m_submodelMtls;
    std::vector<unsigned> m_submodelGeosets;
};

// The record of a handle; a handle that does not resolve is the fatal
// assertion "iModel".
IModel * IModelFromHandle (HModel model);
unsigned IModelCount ();

// The build and its parts.
void IModelBuild (IModel * model);
// Every geoset and cloth submodel takes its material from the set the
// applied alpha chooses.
void IModelApplyMaterials (IModel * model);
void IModelSetAlpha (IModel * model, uint32_t alpha, bool request);
// Lets both material sets go (the record's flags lose the opaque set's).
void IModelReleaseSets (IModel * model);
// The geoset handles of the geometry's three detail levels, made once.
void IMdlGeomBuildGeosets (ModelGeom * geom);
// A record of loaded data objects (the caller holds them), built.
HModel IModelCreateFromData (ModelSkel * skel, ModelGeom * geom, uint32_t flags, const MathVec3 * position);
// ModelLink on records.
void IModelLink (IModel * model, uint32_t key, IModel * link, uint32_t flags);
// Binds the cloud emitters of type 2 of link's geometry to parent's
// geoset submodels (null: unbinds).
void IModelBindEmitters (IModel * link, IModel * parent);
// The material index of each submodel after the geosets, in submodel
// order (clouds, cloths, lightnings, streaks).
std::vector<uint32_t> IModelComponentMaterials (const IModel * model);
// The 32-bit id the graphics model is named by in diagnostics.
uint32_t IModelDebugId (const IModel * model);
// The update pass over one record (units of the model clock): the
// impostor step, the detail selection, the placement into slot 0 and the
// animation step, or the collection of its graphics models when nothing
// moved.
void IModelUpdate (IModel * model, int32_t units, TArray<HGrModel> * drawList, uint32_t flags);
// True when the record is drawn as its impostor only.
bool IModelUpdateImpostor (IModel * model, TArray<HGrModel> * drawList, uint32_t flags);
// Shows the geosets and clouds of the record's detail level; may add flag
// bits for the animation step.
void IModelSelectDetail (IModel * model, uint32_t * flags);
// Advances, evaluates and draws one record and its links; the record's
// flags word.
uint32_t IModelAnimate (IModel * model, int32_t units, TArray<HGrModel> * drawList, uint32_t flags);
// Appends the record's graphics models (and its active links') unanimated.
void IModelCollectGrModels (IModel * model, TArray<HGrModel> * drawList);
// Moves the record's sounds with its placement and lets the ended ones go.
void IModelUpdateSounds (IModel * model);
// Gathers collision layer `layer` (from 0) under the circle around point
// into *geoset in world space: 0 when the triangles' checksum is the
// caller's and its geoset is there, else 1 with the geoset (null when no
// triangle lies there) and checksum replaced.
uint32_t IModelBuildCollisionGeoset (IModel * model, const MathVec3 * point, unsigned layer, float radius, HGrGeoset * geoset, uint32_t * checksum);

// A processed geoset record of a geometry: its header words and where
// its sections start (the record may be unaligned).
struct MdlGeosetView {
    uint32_t material;
    uint16_t flags;
    uint32_t counts[3];
    uint32_t vertexCount;
    uint32_t fvf;
    uint32_t groupCount;
    uint32_t boneRefs;
    uint32_t seamCount;
    const uint8_t * levels[3];
    const uint8_t * vertices;
    const uint8_t * groups;
    const uint8_t * bones;
    // {u32 vertex, two u32 words of the seam key} each.
    const uint8_t * seams;

    RecordReader Level (unsigned l) const { return { levels[l], levels[l] + 2ull * counts[l] }; }
    RecordReader Vertices () const { return { vertices, vertices + (size_t)GrFvfGetStride(fvf) * vertexCount }; }
    RecordReader Groups () const { return { groups, groups + 4ull * groupCount }; }
    RecordReader Bones () const { return { bones, bones + 4ull * boneRefs }; }
    RecordReader Seams () const { return { seams, seams + 12ull * seamCount }; }
};
MdlGeosetView IMdlGeosetView (const ModelGeom * geom, unsigned geoset);

// A processed cloth record, every section inside the block the cursor
// reads; the cursor moves past it.
struct MdlClothView {
    uint32_t groupCount, transformCount, material;
    uint8_t flags;
    float mass;
    unsigned rigidness;
    unsigned texSets, vertexCount, indexCount, lockCount, shapeCount, softLocks, constraints[2], level1Vertices, level1Indices;
    const uint8_t *table1, *table2, *groups, *vertices, *indices, *shapes, *weights, *pairs[2], *lengths[2], *indices1, *barycentric, *corners;

    RecordReader Transforms () const { return { table2, table2 + 4ull * transformCount }; }
    RecordReader Shapes () const { return { shapes, shapes + (size_t)MDL_CLOTH_SHAPE_BYTES * shapeCount }; }
};
bool IMdlReadCloth (struct MdlCursor * c, MdlClothView * v);

// Combines the part geometries onto skel, the record's own copy of its
// skeleton, into out (empty): parts of another skeleton or visibility set,
// and parts with lights, lightnings or streaks, are left out (their word
// 0). available marks the texture slots the record fills. The skeleton
// keeps only the bones the result draws with, their parents and the bones
// of attachment points (a point of its own for every emitter, after the
// skeleton's own unless the parts' class flags have 0x10), and the texture
// animations the result's materials name; keptBones receives the former
// number of each bone kept. False (logged) when a limit is hit or the data
// does not hold together; skel is then as it was.
bool MdlCombineModels (ModelGeom * out, unsigned partCount, ModelGeom * const parts[], ModelSkel * skel, const bool available[MODEL_NUM_TEX_BLITIDS], uint32_t perPart[], std::vector<uint32_t> * keptBones);
// Rebuilds a composite record from part files.
void IModelRebuildComposite (IModel * model, unsigned count, const wchar_t * const names[], uint32_t parts[]);

// Textures (the geometry's names, the model's six sources).
HGrTexture IMdlTexLoadTexture (const wchar_t geomName[], const wchar_t textureName[], bool cube, uint32_t flags);
void IMdlTexLoadGeometryTextures (ModelGeom * geom, uint32_t textureFlag, HGrTexture sources[MODEL_NUM_TEX_BLITIDS], uint32_t modelFlags);
void IMdlTexSetTextureSource (IModel * model, unsigned slot, HGrTexture texture);
bool IMdlTexAreTexturesReady (IModel * model);
HGrTexture IMdlTexCreatePlaceholder (uint32_t flags);
// A geometry-relative name resolved: folder + name, normalised and lower
// case, unless the geometry is named by id or the name is absolute or an
// id.
std::wstring IMdlTexResolveName (const wchar_t geomName[], const wchar_t name[]);
// The debug display's texture of an image file: every level past the
// first of a DXT1, DXT3 or DXT5 image coloured by level (1 red, 2 green,
// then blue); any other image, and any failure (logged), a duplicate of
// the white texture.
HGrTexture IMdlTexLoadDebugTexture (const wchar_t geomName[], const wchar_t textureName[]);
// Overwrites the colour words of every block of levels 1 and later of
// DXT1, DXT3 or DXT5 image bits in place, keeping each DXT1 block's
// colour mode; false for another format.
bool IMdlTexColorMipLevels (void * const * bits, uint32_t format, GrDims dims, unsigned levels);
// The debug texture of a geometry's texture name (loaded once, kept with
// the geometry); the missing texture for an index past the names.
HGrTexture IMdlTexDebugTexture (ModelGeom * geom, uint32_t texIndex);
// The texture of a layer by the slot rules.
HGrTexture IMdlTexLayerTexture (const ModelGeom * geom, uint32_t texIndex, uint32_t texType, const HGrTexture sources[MODEL_NUM_TEX_BLITIDS]);

// Material sets.
void IMdlTexAcquireMtlSet (ModelGeom * geom, uint32_t effectKey, const HGrTexture sources[MODEL_NUM_TEX_BLITIDS], unsigned texTransformBase, IMdlTexMtlSet ** current, uint32_t * modelFlags);
void IMdlTexReleaseMtlSet (ModelGeom * geom, IMdlTexMtlSet * set);
void IMdlTexPurgeMtlSets (int32_t elapsed);
void IMdlTexFlushMtlSets ();
// Destroys the sets of a geometry that is going away (none is held).
void IMdlTexDestroyGeomSets (ModelGeom * geom);
unsigned IMdlTexCachedSetCount ();
HGrMaterial IMdlTexSetMaterial (const IMdlTexMtlSet * set, unsigned index);
unsigned IMdlTexSetMaterialCount (const IMdlTexMtlSet * set);
uint32_t IMdlTexSetRefCount (const IMdlTexMtlSet * set);
uint32_t IMdlTexSetResultFlags (const IMdlTexMtlSet * set);
void IMdlTexAddEffect (IModel * model, uint32_t id);
void IMdlTexRemoveEffect (IModel * model, uint32_t id);
void IMdlTexApplyConstants (IModel * model, const IMdlTexMtlSet * set);
void IMdlTexSetConstant (IModel * model, uint32_t slot, const float values[4]);
void IMdlTexApplyColor (IModel * model);
void IMdlTexShutdown ();
// The effect key of a record's four effect ids.
uint32_t IMdlTexEffectKey (const IModel * model);
// The texture-transform base of a record (its skeleton's texture
// animation count).
unsigned IMdlTexTransformBase (const IModel * model);
