// The composite appearance: characters and monsters whose model is built
// from parts (a skeleton, body parts chosen by the packed appearance word,
// items' armour parts and held items linked at attachment points), with
// skin, hair, dye and tabard colours composed into the model's textures.
// Callers hold handles (access key 'comp'); closing the last one destroys
// the composite. Everything runs on the game's event context.
//
// The data file (COMPOSITE_DATA_FILE) must be loaded first
// (CompositeInitialize): the program's start handler loads it, and fetches
// it first when the archive lacks it. The interface's tests link a
// stand-in (zq/main/standin).
#pragma once

#include "engine/gr/gr.h"
#include "engine/model/model.h"

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/math.h"

#include <cstdint>

HANDLE_TYPE(HComposite);
HANDLE_TYPE(HCompositePlayer);

// The composite data file's id.
constexpr uint32_t COMPOSITE_DATA_FILE = 13290;
// Loads the composite data file; false (logged) when it is missing or
// corrupt (a corrupt one is refused: deleted from the archive and fetched
// again once a run, *again, optional, telling whether that copy comes).
bool CompositeInitialize (bool * again = nullptr);
// Empties the texture caches and lets the controlled player's composite go.
void CompositeReset ();
// The most composites one CompositeUpdate rebuilds: a frame's share, so
// that many appearing at once are built over several frames.
constexpr unsigned COMPOSITE_UPDATE_BUDGET = 8;
// The per-frame rebuild of the composites with pending changes, oldest
// first, at most COMPOSITE_UPDATE_BUDGET of them; one still waiting for its
// files goes behind the others.
void CompositeUpdate ();

// Creation. out model and out scale may be null. A player composite is
// null (logged) when no race, sex and profession has its assets.
[[nodiscard]] HCompositePlayer CompositeCreatePlayer (uint32_t flags, unsigned resolution, uint32_t appearance, const MathVec3 * origin, HModel * outModel, float * outScale);
[[nodiscard]] HComposite CompositeCreateMonster (uint32_t modelFileId, uint32_t geometryId, const MathVec3 * origin, HModel * outModel, float * outScale);
[[nodiscard]] HComposite CompositeCreateMonsterForAgent (unsigned agentId, unsigned monsterClassId, const MathVec3 * origin, HModel * outModel, float * outScale);

// The composite of the player the user controls (null: none); the
// operations below that take "player or null" use it when given null.
void CompositeSetControlledPlayer (HCompositePlayer player);

// Operations on either kind of composite (a handle of either type); a
// handle that names no composite is ignored.
[[nodiscard]] HModel CompositeGetModel (const void * composite);
void CompositeSetSlotItem (const void * composite, unsigned slot, unsigned itemId, uint32_t dyeOverride);
unsigned CompositeGetSlotItemId (const void * composite, unsigned slot);
[[nodiscard]] HModel CompositeGetSlotModel (const void * composite, unsigned slot);
uint32_t CompositeGetItemClassFlags (const void * composite, unsigned slot);
void CompositeSetAgentGeometry (HComposite monster, unsigned agentId);

// Player composites.
void CompositeSetItem (HCompositePlayer player, unsigned compositeId, uint32_t dyeColor, uint32_t dyeByte);
void CompositeClearItems (HCompositePlayer player);
void CompositeClearEmblem (HCompositePlayer player);
// cape: the guild cape's seven words (colours, emblem colour, shape, mask,
// emblem, pattern), or null.
void CompositeSetTabard (HCompositePlayer player, const uint32_t cape[7], unsigned teamColorId);
void CompositeSetTeamColor (HCompositePlayer player, unsigned teamColorId);
void CompositeSetMasks (HCompositePlayer player, uint32_t setBase, uint32_t clearBase, uint32_t setItem, uint32_t clearItem);
// 1 applied; 0 when race, sex or profession changed (a new composite is
// needed).
unsigned CompositeSetAppearance (HCompositePlayer player, uint32_t appearance, float * outScale);
struct CompositeSummary {
    uint32_t appearance;
    uint32_t count;
    uint32_t ids[5];
    uint32_t dyeColors[5];
    uint32_t dyeBytes[5];
};
// 1 with the summary; 0 with it zeroed when there is no composite.
unsigned CompositeGetSummary (HCompositePlayer player, CompositeSummary * summary);

// Composite ids.
bool CompositeIsItem (unsigned compositeId);
// 20 for 0 or an id past the table.
unsigned CompositeGetClass (unsigned compositeId);
bool CompositeCheckClass (unsigned compositeId, unsigned profession, unsigned compositeClass);
const uint16_t * CompositeGetList (unsigned type, unsigned raceRow, unsigned profession, unsigned * count);
// The number of parts of a kind for a race row and profession (the length
// of CompositeGetList's list): kinds 11 and 10 the faces of sex 0 and 1
// (the race row of a face is the chapter that brought it), 13 and 12 the
// hair styles of sex 0 and 1. 0 for a kind, race row or profession the
// data has no list of.
constexpr unsigned COMPOSITE_PART_FACE_SEX0 = 11;
constexpr unsigned COMPOSITE_PART_FACE_SEX1 = 10;
constexpr unsigned COMPOSITE_PART_HAIR_SEX0 = 13;
constexpr unsigned COMPOSITE_PART_HAIR_SEX1 = 12;
void CompositeGetPartCount (unsigned kind, unsigned raceRow, unsigned profession, unsigned * count);
// The geometry (or model) file of an item part for the controlled player;
// 0 when none.
uint32_t CompositeGetGeometry (unsigned compositeId);
// After the item client changed an item's data.
void CompositeRefreshItem (unsigned itemId);
[[nodiscard]] HModel CompositeCreateItemModel (unsigned itemId, const MathVec3 * origin);
[[nodiscard]] HGrTexture CompositeCreateTabardTexture (unsigned resolution);
// Composites the guild's cape (seven words, or null) and the team colour
// onto a tabard texture.
void CompositeBlitTexture (HGrTexture texture, unsigned resolution, const uint32_t * cape, unsigned teamColorId);

// Interface images of items: always a texture (white when the composite
// has no geometry, the fallback image when the model file has none).
[[nodiscard]] HGrTexture CompositeLoadItemUiTexture (unsigned itemId);
[[nodiscard]] HGrTexture CompositeLoadUiTextureFlags (unsigned id, uint32_t flags);
[[nodiscard]] HGrTexture CompositeLoadUiTextureDyed (unsigned id, uint32_t flags, uint32_t dyeColor, uint32_t dyeByte);
[[nodiscard]] HGrTexture CompositeLoadUiTextureFile (unsigned fileId);

// The files of every composite, or of the given ones, added to files.
void CompositeCollectAllFiles (TArray<uint32_t> * files);
void CompositeCollectFiles (unsigned count, const uint32_t compositeIds[], TArray<uint32_t> * files);
