// The update pass: the model clock, the global switches, detail levels,
// the placement transform, the animation step and the linked models.
#include "engine/model/mdlanim.h"

#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlimpostor.h"
#include "engine/model/mdllocal.h"
#include "engine/model/mdlpreload.h"
#include "engine/model/model.h"

#include <algorithm>
#include <cmath>

namespace {

// Model time in units of 1/100000 second, moved on only by ModelAdvanceTime. Fades and impostors
// measure against it.
int32_t s_modelClock;
int32_t s_purgeClock;
// A count of outstanding requests, not a switch: impostors are off while it is above zero. The
// full detail count below works the same way.
int32_t s_disableImpostors;
int32_t s_forceFullDetail;
MathVec3 s_clothWind;

// In clock units: the purge runs every 10 seconds and a fade-in lasts 0.4 seconds.
constexpr int32_t PURGE_PERIOD = 1000000;
constexpr int32_t FADE_IN = 40000;
constexpr uint32_t STATE_CLOUDS_HIDDEN = 0x40;
constexpr uint32_t STATE_GEOSETS_HIDDEN = 0x80;
// Detail levels are 1, 2 and 4, kept as bits in m_stateFlags under MODEL_STATE_DETAIL_MASK.
constexpr uint32_t DETAIL_LOWEST = 4;
constexpr uint16_t GEOSET_HIDDEN_LOWEST = 0x1;
constexpr uint32_t SKEL_WHILE_INACTIVE = 0x4;
constexpr uint32_t SKEL_AT_PARENT = 0x40;
constexpr uint32_t SKEL_PARENT_PLACEMENT = 0x80;
// A mask of several bits, tested for any of them. It includes SKEL_AT_PARENT and
// SKEL_PARENT_PLACEMENT, so links of those kinds match it too.
constexpr uint32_t SKEL_NO_CLOUDS = 0xf2;

int32_t Units (float seconds) {
    // Truncates: 0.25 seconds gives 25000, and a remainder below one unit is dropped, not carried
    // to the next call.
    return (int32_t)(seconds * 100000.0);
}

GrMatrix ToGr (const MdlMatrix34 & m) {
    GrMatrix g = {};
    memcpy(g.m, m.m, sizeof(g.m));
    // The flags are set without looking at the numbers, so even a plain translation is marked as
    // rotated and non-uniformly scaled.
    g.flags = GR_MATRIX_ROTATION | GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE;
    return g;
}

// Writes the current world transform to slot 0 of both graphics models, so callers set
// GR_TRANSFORM_WORLD first. A model with no transform slots is passed over, as it has no slot 0.
void StoreSlot0 (IModel * model) {
    if (model->m_grModel && IGrModelGetWorldToCombined(IGrModelFromHandle(model->m_grModel)).Count())
        GrModelSetTransform(model->m_grModel, 0);
    if (model->m_grEffectModel && IGrModelGetWorldToCombined(IGrModelFromHandle(model->m_grEffectModel)).Count())
        GrModelSetTransform(model->m_grEffectModel, 0);
}

// The main model is left out at zero applied alpha; the effect model is added whatever the alpha.
void Append (IModel * model, TArray<HGrModel> * drawList) {
    if (model->m_grModel && model->m_appliedAlpha)
        drawList->ArrayAdd(model->m_grModel);
    if (model->m_grEffectModel)
        drawList->ArrayAdd(model->m_grEffectModel);
}

} // namespace

// Gathers the draw list without advancing anything, for a model with nothing to animate. The
// model's own entries come first, then its links depth first; an inactive row is skipped with all
// that hangs below it.
void IModelCollectGrModels (IModel * model, TArray<HGrModel> * drawList) {
    Append(model, drawList);
    if (!(model->m_flags & MODEL_FLAG_READY))
        return;
    for (ModelAttachRow & row : model->m_actionPoints) {
        if (!row.links || !row.active)
            continue;
        for (IModel * link : *row.links)
            IModelCollectGrModels(link, drawList);
    }
}

static void ShowRange (IModel * model, unsigned first, unsigned count, bool shown) {
    for (unsigned s = first; s < first + count; ++s)
        GrModelSetSubmodelVisible(model->m_grModel, s, shown);
}

// The flags go both ways: a dying model gets 0x10 added here, and the caller passes the changed
// value on to IModelAnimate.
void IModelSelectDetail (IModel * model, uint32_t * flags) {
    if (!(model->m_flags & MODEL_FLAG_READY) || !model->m_grModel)
        return;
    if (!(*flags & 0x2)) {
        const MathVec3 d = MathSub3(model->m_position, IModelTopView().position);
        const ModelCylinder & c = model->m_skel->m_cylinders[0];
        const float size = std::max(c.top - c.bottom, 2 * c.radius);
        // The squared distance is scaled by size, so larger models keep their detail further out.
        // At size 72 the levels change at distances 500 and 1250; at size 288 the factor is 1/4
        // and they change at 1000 and 2500. A size of zero or less counts as 72, which avoids the
        // division by zero.
        const float dist = MathDot3(d, d) * (72 / (size > 0 ? size : 72));
        uint32_t level = dist < 250000 ? 1 : dist < 1562500 ? 2
                                                            : DETAIL_LOWEST;
        if (s_forceFullDetail > 0 || (model->m_flags & MODEL_CREATE_FULL_DETAIL))
            level = 1;
        // Geosets are swapped only when the level changes. A model without geosets skips this, and
        // its stored level stays as it was.
        if (level != (model->m_stateFlags & MODEL_STATE_DETAIL_MASK) && model->m_groupCounts[0]) {
            const ModelGeom * geom = model->m_geom;
            const unsigned setIndex = level == 1 ? 0 : level == 2 ? 1
                                                                  : 2;
            std::vector<HGrGeoset> geosets;
            for (unsigned s = 0; s < model->m_groupCounts[0]; ++s) {
                const unsigned g = model->m_submodelGeosets[s];
                // The submodel index s and the geometry's geoset index g differ, hence the lookup
                // above. A hidden geoset still goes into the list, so that list positions keep
                // matching submodels.
                if (IMdlGeosetView(geom, g).flags & GEOSET_HIDDEN_LOWEST)
                    GrModelSetSubmodelVisible(model->m_grModel, s, level != DETAIL_LOWEST);
                geosets.push_back(geom->m_geosetLevels[setIndex][g]);
            }
            GrModelSetGeosets(model->m_grModel, (unsigned)geosets.size(), geosets.data());
            model->m_stateFlags = (model->m_stateFlags & ~MODEL_STATE_DETAIL_MASK) | level;
            // Makes the next IModelAnimate run its full step instead of returning early.
            model->m_flags |= MODEL_FLAG_DIRTY;
        }
    }
    // Dying hides the geosets but not the clouds, so particles already out can finish.
    if (model->m_flags & MODEL_FLAG_DYING)
        *flags |= 0x10;
    // Submodels hold the geosets first and the clouds after them: with 5 geosets and 2 clouds, the
    // clouds are submodels 5 and 6. The state bits below remember what is hidden, so visibility is
    // set only on a change.
    const unsigned geosets = model->m_groupCounts[0], clouds = model->m_groupCounts[1];
    if (*flags & 0x4) {
        if (!(model->m_stateFlags & STATE_CLOUDS_HIDDEN))
            ShowRange(model, geosets, clouds, false);
        model->m_stateFlags |= STATE_CLOUDS_HIDDEN;
    } else if (model->m_stateFlags & STATE_CLOUDS_HIDDEN) {
        ShowRange(model, geosets, clouds, true);
        model->m_stateFlags &= ~STATE_CLOUDS_HIDDEN;
    }
    if (*flags & 0x10) {
        if (!(model->m_stateFlags & STATE_GEOSETS_HIDDEN))
            ShowRange(model, 0, geosets, false);
        model->m_stateFlags |= STATE_GEOSETS_HIDDEN;
    } else if (model->m_stateFlags & STATE_GEOSETS_HIDDEN) {
        ShowRange(model, 0, geosets, true);
        model->m_stateFlags &= ~STATE_GEOSETS_HIDDEN;
    }
}

// Whether the record's impostor takes part in this frame's choice.
static bool ImpostorInPlay (const IModel * model) {
    // IModelUpdate tests these same conditions before it calls the impostor step; change both
    // together, or IModelAnimate may leave the alpha to a step that never runs.
    return (model->m_flags & MODEL_FLAG_IMPOSTOR) && model->m_impostorId && IMdlImpostorsAvailable() && s_disableImpostors <= 0;
}

// The impostor step: true when the record is drawn as its impostor only.
bool IModelUpdateImpostor (IModel * model, TArray<HGrModel> * drawList, uint32_t flags) {
    const ModelView & view = IModelTopView();
    const uint32_t id = model->m_impostorId;
    MathVec3 d = MathSub3(model->m_position, view.position);
    // Only the horizontal direction counts. Straight above or below the view the length is 0, and
    // the direction stays zero instead of dividing by it.
    d.z = 0;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    const float direction[2] = { length > 0 ? d.x / length : 0, length > 0 ? d.y / length : 0 };
    bool handled = false;
    const bool wanted = IMdlImpostorUpdate(id, view.position, model->m_impostorDistance, s_modelClock, flags, &handled);
    // At weight 0 the impostor has no part in the picture, so the model takes its full requested
    // alpha and is updated as usual.
    if (handled && IMdlImpostorGetWeight(id) == 0) {
        if (model->m_requestedAlpha != model->m_appliedAlpha)
            IModelSetAlpha(model, model->m_requestedAlpha, false);
        return false;
    }
    // A model not yet shown and still waiting for its textures goes through the normal update,
    // where its fade-in is set up.
    if (!wanted || !((model->m_stateFlags & MODEL_STATE_SHOWN) || IMdlTexAreTexturesReady(model)))
        return false;
    if (!drawList)
        return true;
    HGrModel quad = IMdlImpostorGetGrModel(id);
    ASSERT(quad);
    drawList->ArrayAdd(quad);
    IMdlImpostorSetTransform(id, view.view, direction, &model->m_scale);
    if (flags & 0x1)
        return true;
    // During a cross-fade the impostor is already in the list and the model takes the remaining
    // share of the alpha. Returning false then lets the model be updated and drawn as well.
    uint8_t share = 0;
    if (IMdlImpostorApplyAlpha(id, (float)model->m_requestedAlpha, &share))
        return true;
    IModelSetAlpha(model, share, false);
    return false;
}

// Moves the record's sounds with its placement and lets the ended ones
// go.
void IModelUpdateSounds (IModel * model) {
    // IModelAnimate calls this only while the flag is set, so it is cleared here and raised again
    // only if a sound is left.
    model->m_flags &= ~MODEL_FLAG_SOUNDS;
    const MdlMatrix34 m = IModelPlacementMatrix(model);
    auto step = [&] (std::vector<ModelSoundEntry> * sounds) {
        std::erase_if(*sounds, [&] (const ModelSoundEntry & e) {
            if (!SndIsPlaying(e.sound)) {
                SndStop(e.sound, 0);
                return true;
            }
            // The local point goes through the 3x4 placement matrix: each row times (x, y, z) plus
            // the row's fourth column, the translation.
            const MathVec3 & l = e.local;
            SndVector at = { m.m[0][0] * l.x + m.m[0][1] * l.y + m.m[0][2] * l.z + m.m[0][3], m.m[1][0] * l.x + m.m[1][1] * l.y + m.m[1][2] * l.z + m.m[1][3], m.m[2][0] * l.x + m.m[2][1] * l.y + m.m[2][2] * l.z + m.m[2][3] };
            (void)SndSetPosition(e.sound, at);
            return false;
        });
    };
    step(&model->m_eventSounds);
    step(&model->m_ambientSounds);
    if (!model->m_eventSounds.empty() || !model->m_ambientSounds.empty())
        model->m_flags |= MODEL_FLAG_SOUNDS;
}

// Returns the flags of the updated links or-ed together, from which the parent learns whether any
// still needs work. Finished one-shot links are removed on the way and add nothing.
static uint32_t UpdateLinks (IModel * model, int32_t units, TArray<HGrModel> * drawList, uint32_t flags) {
    uint32_t gathered = 0;
    for (ModelAttachRow & row : model->m_actionPoints) {
        if (!row.links)
            continue;
        for (size_t k = 0; k < row.links->size();) {
            IModel * link = (*row.links)[k];
            const uint32_t skelFlags = link->m_skel->m_classFlags;
            // A link in an inactive row still runs if it or its skeleton asks for that; a
            // placed-only link is never updated here, active or not.
            if (!(row.active || (link->m_flags & MODEL_FLAG_WHILE_INACTIVE) || (skelFlags & SKEL_WHILE_INACTIVE)) || (link->m_flags & MODEL_FLAG_PLACED_ONLY)) {
                ++k;
                continue;
            }
            // A copy for each link, so that bits added for one link, such as the dying bit, do not
            // reach the next.
            uint32_t linkFlags = flags;
            if ((flags & 0x4) && (skelFlags & SKEL_NO_CLOUDS))
                linkFlags |= 0x8;
            if (link->m_grModel && IGrModelGetWorldToCombined(IGrModelFromHandle(link->m_grModel)).Count())
                GrModelGetTransform(link->m_grModel, 0);
            else
                GrTransformIdentity(GR_TRANSFORM_WORLD);
            if (link->m_scale != 1.0f)
                GrTransformScale(GR_TRANSFORM_WORLD, link->m_scale);
            // Set before the detail choice, so the link's distance is measured from the parent's
            // position.
            link->m_position = model->m_position;
            // Both kinds replace the transform built above, the link's scale included: the first
            // takes only the parent's position, the second its whole placement. Just these two are
            // written back to slot 0.
            if (skelFlags & SKEL_AT_PARENT) {
                GrTransformIdentity(GR_TRANSFORM_WORLD);
                GrTransformTranslate(GR_TRANSFORM_WORLD, model->m_position);
                StoreSlot0(link);
            } else if (skelFlags & SKEL_PARENT_PLACEMENT) {
                GrTransformSet(GR_TRANSFORM_WORLD, ToGr(IModelPlacementMatrix(model)));
                StoreSlot0(link);
            }
            IModelSelectDetail(link, &linkFlags);
            const unsigned before = drawList ? drawList->Count() : 0;
            const uint32_t result = IModelAnimate(link, units, drawList, linkFlags);
            // A one-shot link whose result lacks the dirty flag has finished. IModelAnimate can
            // still have appended it through its idle path, hence the count taken before the call.
            if ((link->m_flags & MODEL_FLAG_ONE_SHOT) && !(result & MODEL_FLAG_DIRTY)) {
                // What it appended on its way out is not drawn.
                if (drawList && drawList->Count() > before)
                    drawList->ArraySetCount(before);
                // The link is done: the parent lets it go (the last hold on
                // a link its caller closed).
                IModelBindEmitters(link, nullptr);
                // Erasing moves the next link to index k, so the loop goes on without advancing.
                // The release comes last because it may destroy the link, and nothing touches it
                // afterwards.
                row.links->erase(row.links->begin() + (ptrdiff_t)k);
                link->m_flags &= ~(MODEL_FLAG_FOLLOW_ALPHA | MODEL_FLAG_FOLLOW_SEQUENCE | MODEL_FLAG_PLACED_ONLY | MODEL_FLAG_ONE_SHOT | MODEL_FLAG_LINKED);
                link->m_flags |= MODEL_FLAG_DIRTY;
                --model->m_linkCount;
                link->HandleObjectRelease();
                continue;
            }
            gathered |= result;
            ++k;
        }
    }
    return gathered;
}

uint32_t IModelAnimate (IModel * model, int32_t units, TArray<HGrModel> * drawList, uint32_t flags) {
    if (model->m_flags & MODEL_FLAG_SOUNDS)
        IModelUpdateSounds(model);
    const bool ready = model->m_flags & MODEL_FLAG_READY;
    // With nothing to animate the model is only placed and listed, and its links are not visited.
    // Links with work left therefore have to keep their parent dirty, which the end of this
    // function does.
    if (!ready || !(model->m_flags & (MODEL_FLAG_DIRTY | MODEL_FLAG_ANIMATED))) {
        if (drawList) {
            StoreSlot0(model);
            Append(model, drawList);
        }
        return model->m_flags;
    }
    // Cleared before the sequences advance, so that the one-shot test below sees only what they
    // raise. A pass without a draw list keeps the flag, leaving the work for the next drawn pass.
    if (drawList)
        model->m_flags &= ~MODEL_FLAG_DIRTY;
    const float x = IModelAdvanceSequences(model, units);
    // A one-shot link at rest lives on while its particles do.
    if ((model->m_flags & MODEL_FLAG_ONE_SHOT) && !(model->m_flags & MODEL_FLAG_DIRTY)) {
        // Zero means no particles are left: returning without the dirty flag tells UpdateLinks to
        // let the link go.
        if (IModelStopEmitting(model, true) == 0)
            return model->m_flags;
        model->m_flags |= MODEL_FLAG_DIRTY;
    }
    // Without a draw list only the sounds and sequences move on; links are not updated.
    if (!drawList)
        return model->m_flags;
    // First shown with its textures not ready, a record fades in once they
    // are; one ready at once shows at full alpha.
    if (!(model->m_stateFlags & MODEL_STATE_SHOWN)) {
        if (IMdlTexAreTexturesReady(model)) {
            model->m_stateFlags |= MODEL_STATE_SHOWN;
            model->m_fadeStart = s_modelClock;
        } else {
            model->m_stateFlags |= MODEL_STATE_FADE_IN;
        }
    }
    if ((model->m_stateFlags & (MODEL_STATE_SHOWN | MODEL_STATE_FADE_IN)) == (MODEL_STATE_SHOWN | MODEL_STATE_FADE_IN)) {
        // With 10000 of 40000 units passed the share is 0.25, and a requested alpha of 255 becomes
        // 63. The cap at 1 makes the last step land on the full requested alpha however late it
        // comes.
        const int32_t passed = s_modelClock - model->m_fadeStart;
        if (passed >= FADE_IN)
            model->m_stateFlags &= ~MODEL_STATE_FADE_IN;
        const float share = std::min(1.0f, (float)passed / FADE_IN);
        IModelSetAlpha(model, (uint32_t)((float)model->m_requestedAlpha * share), false);
    } else if (model->m_requestedAlpha != model->m_appliedAlpha && (!ImpostorInPlay(model) || IMdlImpostorGetWeight(model->m_impostorId) == -1)) {
        // While an impostor fades, the impostor step gives the alpha.
        IModelSetAlpha(model, model->m_requestedAlpha, false);
    }
    // A model held back here is still animated below. Adding it before UpdateLinks puts the parent
    // ahead of its links in the list.
    if (!(flags & 0x8) && (model->m_stateFlags & MODEL_STATE_SHOWN))
        Append(model, drawList);
    // The push and pop keep the caller's world transform intact across the skeleton step.
    GrTransformPush(GR_TRANSFORM_WORLD);
    IModelEvalSkeleton(model, x);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    IModelEvalTextureAnimations(model, x);
    model->m_flags |= MODEL_FLAG_ATTACH_VALID;
    IModelUpdateSubmodelColors(model);
    IModelUpdateMaterialAnims(model);
    IModelUpdateVisibility(model);
    if (!model->m_clouds.empty()) {
        if (IModelUpdateClouds(model, units))
            model->m_flags |= MODEL_FLAG_EMITTING;
        else
            model->m_flags &= ~MODEL_FLAG_EMITTING;
    }
    IModelUpdateCloths(model, units, !(flags & 0x2));
    IModelUpdateLightnings(model, units);
    IModelUpdateStreaks(model, units);
    if (model->m_geom->m_lightAnimationCount)
        IModelUpdateLightAnims(model, model->m_mainSeq.time);
    uint32_t gathered = 0;
    if (model->m_linkCount)
        gathered = UpdateLinks(model, units, drawList, flags);
    // A link with any of the top six bits set marks its parent dirty, level by level up to the
    // root, so the next update reaches it again.
    if (gathered & 0xFC000000)
        model->m_flags |= MODEL_FLAG_DIRTY;
    return model->m_flags;
}

int32_t IModelClock () {
    return s_modelClock;
}

// Meant to run once a frame, not once a model: all models share this clock, while ModelUpdate
// takes its own seconds for the animation.
void ModelAdvanceTime (float seconds) {
    IMdlImpostorTick(s_modelClock);
    const int32_t units = Units(seconds);
    s_modelClock += units;
    IMdlPreloadStep();
    s_purgeClock += units;
    if (s_purgeClock >= PURGE_PERIOD) {
        // Restarts from zero without keeping the excess, so a single step of 25 seconds purges
        // once, not twice.
        s_purgeClock = 0;
        IMdlPurgeUnused();
    }
    IMdlTexPurgeMtlSets(units);
}

// Calls must be paired: an off without its on takes the count to -1, and the next on only brings
// it back to 0, which leaves impostors enabled. The result is the change applied to the count.
int32_t ModelDisableImpostors (uint32_t on) {
    s_disableImpostors += on ? 1 : -1;
    return on ? 1 : -1;
}

void ModelForceFullDetail (uint32_t on) {
    s_forceFullDetail += on ? 1 : -1;
}

void ModelSetClothWind (const MathVec3 * wind) {
    // Copied, so the caller's vector need not outlive the call; the pointer must not be null.
    s_clothWind = *wind;
}

const MathVec3 & IModelClothWind () {
    return s_clothWind;
}

void ModelSetSoundValue (HModel handle, uint32_t id, int32_t value) {
    IModel * model = IModelFromHandle(handle);
    std::vector<ModelScriptValue> & values = model->m_scriptValues;
    // The values are kept sorted by id, and lower_bound gives either the match or the place to
    // insert: with ids 2 and 9 present, 5 goes between them. An unchanged value returns early and
    // sends nothing to the sounds.
    auto it = std::lower_bound(values.begin(), values.end(), id, [] (const ModelScriptValue & v, uint32_t key) { return v.id < key; });
    if (it != values.end() && it->id == id) {
        if (it->value == value)
            return;
        it->value = value;
    } else {
        values.insert(it, { id, value });
    }
    for (const ModelSoundEntry & e : model->m_eventSounds)
        SndSetScriptValue(e.sound, id, value);
    for (const ModelSoundEntry & e : model->m_ambientSounds)
        SndSetScriptValue(e.sound, id, value);
}

void ModelUpdate (HModel handle, float seconds, TArray<HGrModel> * drawList, uint32_t flags) {
    IModelUpdate(IModelFromHandle(handle), Units(seconds), drawList, flags);
}

// Flag bits as used below: 0x1 lets a wanted impostor stand alone, 0x2 keeps the detail level, 0x4
// hides clouds, 0x8 keeps the model out of the draw list, 0x10 hides geosets.
void IModelUpdate (IModel * model, int32_t units, TArray<HGrModel> * drawList, uint32_t flags) {
    if ((model->m_flags & MODEL_FLAG_IMPOSTOR) && model->m_impostorId && IMdlImpostorsAvailable()) {
        // Impostors may have been disabled in mid-fade, leaving the model at a partial alpha, so
        // it gets its requested alpha back.
        if (s_disableImpostors > 0) {
            if (model->m_requestedAlpha != model->m_appliedAlpha)
                IModelSetAlpha(model, model->m_requestedAlpha, false);
        } else if (IModelUpdateImpostor(model, drawList, flags)) {
            return;
        }
    }
    // Comes before the idle test because a change of level marks the model dirty.
    IModelSelectDetail(model, &flags);
    if (!(model->m_flags & 0xFC000000)) {
        if (drawList)
            IModelCollectGrModels(model, drawList);
        return;
    }
    if (drawList) {
        GrTransformSet(GR_TRANSFORM_WORLD, ToGr(IModelPlacementMatrix(model)));
        StoreSlot0(model);
    }
    IModelAnimate(model, units, drawList, flags);
}
