// Models: animated, textured objects built from model files (characters,
// creatures, items, props, effects), held through HModel handles. A model
// record shares its file's geometry and skeleton with every other record
// of the file, owns one graphics model of submodels (geosets, clouds,
// cloths, lightnings, streaks), lights, sounds and two shared material
// sets (opaque and translucent), and links other models to its attachment
// points.
//
// A file without content or without sequences still gives a handle: its
// record is not ready and draws a placeholder cylinder; the calls that
// change how a record looks do nothing on it.
//
// Game thread only (the thread that creates the graphics objects).
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "engine/gr/gr.h"
#include "engine/gr/grgeo.h"

#include <cstdint>

HANDLE_TYPE(HModel);

constexpr uint32_t MODEL_HANDLE_KEY = HandleKey('m', 'd', 'l', ' ');
// Texture slots of a model (blit textures, texture sources).
constexpr unsigned MODEL_NUM_TEX_BLITIDS = 6;

// Creation flags (the low byte of a record's flags).
constexpr uint32_t MODEL_CREATE_COMPOSITE = 0x1;
constexpr uint32_t MODEL_CREATE_NO_IMPOSTOR = 0x2;
constexpr uint32_t MODEL_CREATE_NO_SOUNDS = 0x4;
constexpr uint32_t MODEL_CREATE_SOUND_FLAG = 0x8;
constexpr uint32_t MODEL_CREATE_FULL_DETAIL = 0x10;
constexpr uint32_t MODEL_CREATE_SHOW_AT_ONCE = 0x20;
constexpr uint32_t MODEL_CREATE_IMPOSTOR_FLAG = 0x40;
constexpr uint32_t MODEL_CREATE_TEXTURE_FLAG = 0x80;

// Link flags.
constexpr uint32_t MODEL_LINK_ONE_SHOT = 0x1;
constexpr uint32_t MODEL_LINK_OWN_ALPHA = 0x2;
constexpr uint32_t MODEL_LINK_WHILE_INACTIVE = 0x4;
constexpr uint32_t MODEL_LINK_PLACED_ONLY = 0x8;
constexpr uint32_t MODEL_LINK_OWN_SEQUENCE = 0x10;

// The attachment key of the marker point.
constexpr uint32_t MODEL_MARKER_KEY = 0x64B0B3FA;

// Creation. blit may be null or hold up to six textures (null entries
// allowed); each is duplicated into the record.
[[nodiscard]] HModel ModelCreate (const wchar_t fileName[], const MathVec3 * position, uint32_t flags, const HGrTexture blit[MODEL_NUM_TEX_BLITIDS]);
[[nodiscard]] HModel ModelCreateAt (const wchar_t fileName[], const MathVec3 * position);
// A composite: the skeleton file's skeleton, cloned, and no geometry until
// ModelSetGeometries combines the parts.
[[nodiscard]] HModel ModelCreateComposite (const wchar_t skelFileName[], const MathVec3 * position, uint32_t flags, const HGrTexture blit[MODEL_NUM_TEX_BLITIDS]);
// Rebuilds a composite from geometry files; parts (null allowed) receives
// a word per file, 0 for a file left out.
void ModelSetGeometries (HModel model, unsigned geomCount, const wchar_t * const geomFileNames[], uint32_t * parts);
void ModelSetGeometryFiles (HModel model, unsigned count, const FileId ids[], uint32_t * parts);

// Keeps unused data objects when the last record goes (the shell sets 1).
void ModelSetKeepUnused (uint32_t keep);
// Destroys every unused data object and shuts the texture module down.
void ModelShutdown ();

// Links and attachment points.
void ModelLink (HModel model, uint32_t key, HModel link, uint32_t flags);
void ModelUnlink (HModel model, uint32_t key, HModel link);
void ModelGetAttachPoints (HModel model, uint32_t key, TArray<MathVec3> * positions, TArray<MathVec3> * directions);
void ModelGetAttachKeys (HModel model, TArray<uint32_t> * keys);
bool ModelAttachPointsValid (HModel model);
unsigned ModelGetMarkerPoint (HModel model, uint32_t kind, MathVec3 * position, float * radius);

// Alpha, textures, effects, render state.
void ModelSetAlpha (HModel model, uint32_t alpha);
// New handles (the caller closes them) on the model's slot texture of the
// id, which changes through the handle paint on the model, and on the
// geometry's second texture of that slot; null where there is none.
void ModelGetTexture (HModel model, uint32_t blitTexId, HGrTexture * blit, HGrTexture * base);
void ModelRestoreTexture (HModel model, uint32_t blitTexId);
void ModelSetTextureSource (HModel model, uint32_t blitTexId, HGrTexture texture);
void ModelAddEffect (HModel model, uint32_t id);
void ModelRemoveEffect (HModel model, uint32_t id);
void ModelSetConstant (HModel model, uint32_t index, const float values[4]);
void ModelSetRenderFlags (HModel model, uint32_t flags);
void ModelSetImpostorDistance (HModel model, float distance);

// Placement: a position, a forward and an up vector (unit vectors) and
// the scale (ModelSetScale). ModelSetPosition logs a forward vector that
// is not of unit length and uses it; ModelSetPositionUp logs either and
// uses the default forward (0, 1, 0) and up (0, 0, -1); ModelSetPoint
// drops the orientation.
void ModelSetPosition (HModel model, const MathVec3 * position, const MathVec3 * forward);
void ModelSetPositionUp (HModel model, const MathVec3 * position, const MathVec3 * forward, const MathVec3 * up);
void ModelSetPoint (HModel model, const MathVec3 * position);

// Three rows of four: the basis and, in the fourth column, the
// translation.
struct MdlMatrix34 {
    float m[3][4];
};
// The placement rows of a position, forward and up vector, the basis
// scaled.
MdlMatrix34 MdlMatrixFromAxes (const MathVec3 & position, const MathVec3 & forward, const MathVec3 & up, float scale);

// The view stack: where the viewer stands and looks, set every frame;
// scenes drawn off-screen push a view and pop it after. At most nine
// views are on the stack, the first never goes.
constexpr unsigned MODEL_VIEW_ABUSE = 10;
void ModelSetView (float x, float y, float z, float dx, float dy, float dz);
void ModelPushView ();
void ModelPopView ();

// Sequences, by id (the first row with it; the fallback table's id once
// when the skeleton has none, else row 0) or by row index. Play flags:
// 0x1 start at the row's end, 0x2 no cross-fade (ends a one-shot blend),
// 0x4 play once, 0x8 hold, 0x10 leave the row running when it is
// current. Nothing happens on a skeleton without rows.
void ModelPlaySequence (HModel model, uint32_t id, uint32_t flags);
void ModelPlaySequenceIndex (HModel model, unsigned index, uint32_t flags);
// A one-shot blend of a row over the current sequence: times in seconds,
// ratio in (0, 1], rampIn + rampOut not above blendTime.
void ModelBlendSequence (HModel model, unsigned index, float offset, float blendTime, float rampIn, float rampOut, float ratio);
// Layers the first row of the id onto the bones its deformer set names,
// weight 0..1 (a row already layered takes the flags and, without 0x10,
// restarts); the layer's phase 0..1 within its row; the layer removed.
void ModelLayerSequence (HModel model, uint32_t id, float weight, uint32_t flags);
void ModelSetLayerPhase (HModel model, uint32_t id, float phase);
void ModelUnlayerSequence (HModel model, uint32_t id);
// Appends every row's id in table order.
void ModelGetSequenceIds (HModel model, TArray<uint32_t> * ids);

// The update pass. ModelUpdate runs once a frame for each model shown:
// detail level, placement, animation and the linked models, appending the
// graphics models to draw to drawList (null: animation only). Update
// flags: 0x2 keep the detail level, 0x4 hide the clouds, 0x8 append
// nothing, 0x10 hide the geosets. ModelAdvanceTime moves the model clock
// once a frame.
void ModelUpdate (HModel model, float seconds, TArray<HGrModel> * drawList, uint32_t flags);
void ModelAdvanceTime (float seconds);
// The impostor sheets: made once the device exists, let go at quit.
void ModelImpostorInitialize ();
void ModelImpostorShutdown ();
// Nesting switches: while impostors are disabled none is drawn; while
// full detail is forced every model takes its full geosets.
int32_t ModelDisableImpostors (uint32_t on);
void ModelForceFullDetail (uint32_t on);
// A script value the record's sounds receive, now and when they start.
void ModelSetSoundValue (HModel model, uint32_t id, int32_t value);
// The wind of cloths and clouds.
void ModelSetClothWind (const MathVec3 * wind);
// With stop, the model and its links die: their geosets hide, their
// clouds make no more particles. The longest remaining particle life over
// them, in seconds (0: nothing left to show).
float ModelStopEmitting (HModel model, uint32_t stop);

// Collision. The collision stream of a model file (stream 11 of an
// archive id, made again from the file as downloaded when missing; a name
// that is no id is a file): class flags, 16-byte point records, bounding
// cylinders and plane sets of kinds 12, 13, 14, 4 and 8. Chunks of another
// version or that do not fit are skipped.
struct ModelCollisionRecord {
    uint8_t bytes[16];
};
[[nodiscard]] HFile ModelOpenCollisionFile (const wchar_t fileName[], uint32_t * error);
void ModelReadCollisionShapes (HFile file, uint32_t * secondFlags, uint32_t * firstFlags, TArray<ModelCollisionRecord> * records, TArray<ModelCollisionRecord> * cylinders);
unsigned ModelReadCollisionPlanes (HFile file, TArray<uint32_t> * kinds, TArray<uint32_t> * planeCounts, TArray<ModelCollisionRecord> * planes);
// Against the collision layers (1-based) of the placed model: the height
// below a point from 12000 units above it (false: no hit, height as it
// was); the first layer a segment of the radius meets, the distance
// lowered; the layer's triangles under the point, in world space, into
// *geoset unless their checksum equals *checksum (1: changed, a layer past
// the count gathers nothing).
bool ModelQueryCollisionHeight (HModel model, const MathVec3 * point, uint32_t layer, float radius, float * height);
bool ModelIntersectCollision (HModel model, const MathVec3 * from, const MathVec3 * to, float radius, float * dist, uint32_t * layer);
uint32_t ModelGetCollisionGeoset (HModel model, const MathVec3 * point, uint32_t layer, float radius, HGrGeoset * geoset, uint32_t * checksum, uint32_t * geosetChanged);

// Cluster models: per file its one geoset (a duplicate; null for a file
// that does not load), the index of its texture among the distinct
// textures (textures receives them, the rest of the file count null) and
// flags 0x1 (class flag 0x1000) and 0x2 (second texture coordinates). A
// file of more than one geoset or material is logged and its geoset slot
// left as it was.
void ModelGetClusterInfo (unsigned fileNameCount, const wchar_t * const fileNames[], HGrGeoset geosets[], unsigned * textureCount, unsigned textureIndices[], HGrTexture textures[], uint32_t clusterFlags[]);

// Developer aids. Display modes: 0 normal, 1 mip levels, 2 colours by the
// submodel count (fixed colours while it lasts). Overlay kinds: 0 none, 1
// collision hulls, 2 collision layers and path walls, 3 both, 4 path
// outlines, 7 and 8 the first and second bounds cylinders, 9 a light
// marker, 10 sound event markers.
void ModelSetDebugDisplay (HModel model, uint32_t mode);
void ModelSetDebugOverlay (HModel model, uint32_t kind);

// Queries.
bool ModelIsReady (HModel model);
void ModelGetFileName (HModel model, unsigned maxChars, wchar_t out[]);
uint32_t ModelGetFileFlags (HModel model);
uint32_t ModelGetSkeletonFlags (HModel model);
uint32_t ModelGetDataId (HModel model);
float ModelGetDefaultScale (HModel model);
void ModelGetAxisBounds (HModel model, unsigned index, float * radius, float * top, float * bottom);
void ModelGetSoundFiles (HModel model, uint32_t id, TArray<const wchar_t *> * files);
float ModelGetScale (HModel model);

// The global texture state.
int ModelGetTextureMode ();
void ModelSetTextureMode (int mode);
void ModelForceFullTextures (bool on);

// The effects file (an archive file id; the interface passes 206255),
// and a second table from a file name (null: none).
constexpr FileId MODEL_EFFECTS_FILE_ID = 206255;
void IMdlTexInitialize (FileId effectsFile, const wchar_t secondFileName[]);
