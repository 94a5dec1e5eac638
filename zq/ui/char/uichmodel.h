// The character preview model: a character shown outside the game world
// (the pre-game stage, the character cards, character creation). It wraps a
// player composite and the animated model made from it, plays idle
// animations picked at random from per-purpose lists of sequence ids,
// fades in and out and can carry one linked model. Reference counted: the
// last UiCharModelRelease destroys it. Interface thread only.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "engine/gr/gr.h"
#include "engine/model/mdlapi.h"
#include "zq/composite/composite.h"

#include <cstdint>

constexpr unsigned UICH_MODEL_PURPOSES = 7;
// The purpose played when the model is made.
constexpr unsigned UICH_MODEL_PURPOSE_IDLE = 1;
// The most sequence ids a purpose's list holds.
constexpr unsigned UICH_MODEL_SEQUENCES_MAX = 64;
// Equipment slots UiCharModelSetEquipmentSlot stores.
constexpr unsigned UICH_MODEL_EQUIPMENT_SLOTS = 9;
// The model effect UiCharModelApplyEffect shows.
constexpr uint32_t UICH_MODEL_EFFECT = 4;
// Opacity changes by this much a second towards its target.
constexpr float UICH_MODEL_FADE_RATE = 4.0f;

class UiCharModel final : public HandleObject {
public:
    UiCharModel();
    ~UiCharModel() override;

    uint32_t m_appearance = 0;
    HCompositePlayer m_composite = nullptr;
    uint32_t m_flags = 0; // bit 0: randomise the animation time next update
    MathVec3 m_forward = { 0, 1, 0 };
    TArray<HGrModel> m_models{ 64 };
    uint32_t m_effect = 0;
    HModel m_linked = nullptr;
    HModel m_model = nullptr;
    uint32_t m_linkKey = 0;
    float m_targetAlpha = 1;
    float m_alpha = 1;
    MathVec3 m_position = {};
    TArray<uint32_t> m_sequence[UICH_MODEL_PURPOSES] = { TArray<uint32_t>(64), TArray<uint32_t>(64), TArray<uint32_t>(64), TArray<uint32_t>(64), TArray<uint32_t>(64), TArray<uint32_t>(64), TArray<uint32_t>(64) };
    float m_animTime = 0;
    float m_animLength = 0;
    uint32_t m_sequenceIndex = 0;
    uint32_t m_equipment[UICH_MODEL_EQUIPMENT_SLOTS] = {};
};

// A new preview model of reference count 0.
UiCharModel * UiCharModelCreate ();
void UiCharModelAddRef (UiCharModel * model);
// Drops one reference; the last destroys the model. Null is ignored.
void UiCharModelRelease (UiCharModel * model);

// A new appearance word: applied in place when the composite takes it (the
// animation runs on), else a new composite and model; true when the
// preview has a model. A composite or model that cannot be made leaves
// the preview without either (logged).
bool UiCharModelSetAppearance (UiCharModel * model, uint32_t appearance);
void UiCharModelSetItem (UiCharModel * model, unsigned compositeId, uint32_t colour, uint32_t flags);
void UiCharModelClearItems (UiCharModel * model);
// Dresses the character in an armour set (1 to CONST_ARMOR_SETS) for its
// primary profession, slots 0 to 3, in a colour: one of the standard item
// colours stays, any other becomes one of them at random. The composite's
// other items go.
void UiCharModelDressSet (UiCharModel * model, unsigned set, uint32_t colour);
// Stores an equipment slot's value (below UICH_MODEL_EQUIPMENT_SLOTS; one
// past them is refused, logged) and applies the equipment to the
// composite and its model.
void UiCharModelSetEquipmentSlot (UiCharModel * model, uint32_t value, unsigned slot);
// Replaces a purpose's list (at most UICH_MODEL_SEQUENCES_MAX ids; a
// purpose past the lists is refused, logged).
void UiCharModelSetSequences (UiCharModel * model, unsigned purpose, unsigned count, const uint32_t ids[]);
// A random id of the purpose's list, the first of the idle list when that
// list is empty; 0 when neither has one.
uint32_t UiCharModelPickId (const UiCharModel * model, unsigned purpose);
// Plays a random sequence of the model's that carries the picked id.
void UiCharModelPlay (UiCharModel * model, unsigned purpose, uint32_t playFlags);
void UiCharModelRandomiseTime (UiCharModel * model);
void UiCharModelSetTargetAlpha (UiCharModel * model, float alpha);
// Advances the fade and the animation, collecting the graphics models
// (appended to models when given); a model faded out is neither advanced
// nor collected. The models' handles stay the preview's: they hold until
// its next update and are not closed by the caller.
void UiCharModelUpdate (UiCharModel * model, float seconds, TArray<HGrModel> * models);
void UiCharModelGetModels (const UiCharModel * model, TArray<HGrModel> * models);
// The attachment points of a key once the model is ready (none before).
// These two queries take a null preview as one without a model.
void UiCharModelGetAttachPoints (UiCharModel * model, uint32_t key, TArray<MathVec3> * positions, TArray<MathVec3> * directions);
// The heights of the smallest and largest body size and, when asked, the
// current height; all 0 without a composite, a ready model and collected
// models.
void UiCharModelMeasure (UiCharModel * model, float heights[2], float * current);
// The same heights from the drawn geometry's own extent (its boxes, not
// the bounding spheres, which reach past a wide limb's box above the head
// and below the feet): where the head stands at either body size.
void UiCharModelMeasureDrawn (UiCharModel * model, float heights[2]);
float UiCharModelGetScale (const UiCharModel * model);
// Links the model of a file to the character at the attachment key the
// loaded model names; a second link is refused, logged.
void UiCharModelLink (UiCharModel * model, uint32_t fileId);
void UiCharModelApplyEffect (UiCharModel * model);
void UiCharModelSetPlacement (UiCharModel * model, const MathVec3 & position, const MathVec3 & forward);
// The composite becomes the controlled player's.
void UiCharModelMakeControlled (UiCharModel * model);
