// The character preview model.
#include "zq/ui/char/uichmodel.h"

#include "base/rtl/array.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/rand.h"
#include "engine/gr/grmodel.h"
#include "engine/model/model.h"
#include "zq/char/cli/charappear.h"
#include "zq/const/const.h"
#include "zq/ui/ui.h"

#include <cmath>

namespace {

// The composite of a preview: kind 3 at the default resolution.
constexpr uint32_t PREVIEW_COMPOSITE_KIND = 3;
// Play flag: the sequence continues from the running one's time.
constexpr uint32_t PLAY_KEEP_TIME = 2;
// The two ends of the body size field, which Measure tries in turn to find the smallest and
// largest scale.
constexpr int32_t HEIGHT_LOWEST = -8;
constexpr int32_t HEIGHT_HIGHEST = 7;

// The preview model that holds the controlled player's composite.
UiCharModel * s_controlled;

// Closes handles the list owns. The list is emptied as well, or the next call would close the same
// handles again.
void ReleaseModels (TArray<HGrModel> * models) {
    for (unsigned i = 0; i < models->Count(); ++i)
        HandleClose((*models)[i]);
    models->ArraySetCount(0);
}

// Without a model nothing happens; the stored placement waits until UiCharModelSetAppearance makes
// one and calls this again.
void Place (UiCharModel * m) {
    if (m->m_model)
        ModelSetPosition(m->m_model, &m->m_position, &m->m_forward);
}

// Packing -1 sets every bit of the height field, which gives its mask. If the field were bits 4 to
// 7, that would be 0xF0: those bits are cleared, then the new height is put in and the rest of the
// word stays.
uint32_t WithHeight (uint32_t appearance, int32_t height) {
    return (appearance & ~CharCliAppearancePack(CHAR_APPEARANCE_HEIGHT, -1)) | CharCliAppearancePack(CHAR_APPEARANCE_HEIGHT, height);
}

} // namespace

// Gives the purposes their first sequence ids. A 0 in the table means no entry, so purposes 0 and
// 2 start with empty lists and fall back to the idle one in UiCharModelPickId.
UiCharModel::UiCharModel() {
    static constexpr uint32_t INITIAL[UICH_MODEL_PURPOSES] = { 0, 0x8985FC38, 0, 0x7F6FAA22, 0xC2420D5A, 0xD0EB63A4, 0x372E7A83 };
    for (unsigned p = 0; p < UICH_MODEL_PURPOSES; ++p) {
        if (INITIAL[p])
            m_sequence[p].ArrayAdd(INITIAL[p]);
    }
}

// The order matters: the controlled player lets go of the composite before its handle is closed,
// and the linked model is unlinked while the character's model is still open.
UiCharModel::~UiCharModel() {
    if (s_controlled == this) {
        CompositeSetControlledPlayer(nullptr);
        s_controlled = nullptr;
    }
    ReleaseModels(&m_models);
    // The linked model can outlive the character's model when a rebuild failed, so its handle is
    // closed even if there is nothing to unlink it from.
    if (m_linked) {
        if (m_model)
            ModelUnlink(m_model, m_linkKey, m_linked);
        HandleClose(m_linked);
    }
    if (m_composite)
        HandleClose(m_composite);
    if (m_model)
        HandleClose(m_model);
}

// The new object has no reference yet; the caller takes one with UiCharModelAddRef before pairing
// it with a release.
UiCharModel * UiCharModelCreate () {
    return new UiCharModel;
}

// Unlike the release, this needs a model that is not null.
void UiCharModelAddRef (UiCharModel * model) {
    model->HandleObjectAddRef();
}

void UiCharModelRelease (UiCharModel * model) {
    if (model)
        model->HandleObjectRelease();
}

bool UiCharModelSetAppearance (UiCharModel * m, uint32_t appearance) {
    // Stored before anything can fail; Measure later uses it to put the composite back.
    m->m_appearance = appearance;
    // The composite took the word, so the model, its animation and its link all stay as they are.
    if (m->m_composite && CompositeSetAppearance(m->m_composite, appearance, nullptr))
        return m->m_model != nullptr;
    // The old handle is closed but not cleared, since the next statements overwrite it with the
    // new composite or null.
    if (m->m_composite)
        HandleClose(m->m_composite);
    HModel fresh = nullptr;
    m->m_composite = CompositeCreatePlayer(PREVIEW_COMPOSITE_KIND, 0, appearance, &m->m_position, &fresh, nullptr);
    if (!m->m_composite || !fresh) {
        // Both or neither: a preview without its model draws nothing.
        LogMsg(1, "Preview of appearance %#x has no %s", appearance, m->m_composite ? "model" : "composite");
        if (m->m_composite)
            HandleClose(m->m_composite);
        if (fresh)
            HandleClose(fresh);
        m->m_composite = nullptr;
        fresh = nullptr;
    }
    // The controlled player must follow to the new composite, or to null when none could be made,
    // because the old one has just been closed.
    if (s_controlled == m)
        CompositeSetControlledPlayer(m->m_composite);
    if (m->m_model) {
        // The linked model moves over before the old model is closed. If there is no new model,
        // its handle is kept but it hangs on nothing.
        if (m->m_linked) {
            ModelUnlink(m->m_model, m->m_linkKey, m->m_linked);
            if (fresh)
                ModelLink(fresh, m->m_linkKey, m->m_linked, 0);
        }
        HandleClose(m->m_model);
        m->m_model = fresh;
        // Playing a sequence sets m_animTime to 0, so the time is saved first. A preview 1.5
        // seconds in gets its new model advanced by 1.5 seconds and carries on from there.
        const float time = m->m_animTime;
        UiCharModelPlay(m, UICH_MODEL_PURPOSE_IDLE, PLAY_KEEP_TIME);
        if (m->m_model) {
            m->m_animTime = time;
            ModelUpdate(m->m_model, time, nullptr, 0);
        }
    } else {
        m->m_model = fresh;
        UiCharModelPlay(m, UICH_MODEL_PURPOSE_IDLE, 0);
    }
    Place(m);
    // These handles came from the previous model, so the preview has nothing to draw until the
    // next update collects again.
    ReleaseModels(&m->m_models);
    return m->m_model != nullptr;
}

// Without a composite the item is dropped, not kept for a composite made later.
void UiCharModelSetItem (UiCharModel * m, unsigned compositeId, uint32_t colour, uint32_t flags) {
    if (m->m_composite)
        CompositeSetItem(m->m_composite, compositeId, colour, flags);
}

void UiCharModelClearItems (UiCharModel * m) {
    if (m->m_composite)
        CompositeClearItems(m->m_composite);
}

void UiCharModelSetSequences (UiCharModel * m, unsigned purpose, unsigned count, const uint32_t ids[]) {
    // A refused call leaves the old list as it was. A count of 0 is allowed, even with null ids,
    // and empties the list, which sends the purpose back to the idle one.
    if (purpose >= UICH_MODEL_PURPOSES || count > UICH_MODEL_SEQUENCES_MAX || (count && !ids)) {
        LogMsg(1, "Preview sequences of purpose %u (%u ids) refused", purpose, count);
        return;
    }
    m->m_sequence[purpose].ArraySetCount(0);
    for (unsigned i = 0; i < count; ++i)
        m->m_sequence[purpose].ArrayAdd(ids[i]);
}

uint32_t UiCharModelPickId (const UiCharModel * m, unsigned purpose) {
    // A purpose past the lists is read as idle rather than refused.
    const TArray<uint32_t> & list = m->m_sequence[purpose < UICH_MODEL_PURPOSES ? purpose : UICH_MODEL_PURPOSE_IDLE];
    if (list.Count())
        return list.Count() == 1 ? list[0] : list[RandomU32() % list.Count()];
    const TArray<uint32_t> & idle = m->m_sequence[UICH_MODEL_PURPOSE_IDLE];
    // The fallback takes the first idle id, not a random one.
    return idle.Count() ? idle[0] : 0;
}

void UiCharModelPlay (UiCharModel * m, unsigned purpose, uint32_t playFlags) {
    if (!m->m_model)
        return;
    const uint32_t id = UiCharModelPickId(m, purpose);
    unsigned count = 0, first = 0;
    // One id can cover a run of sequences. With first 12 and count 3 the index is drawn from 12 to
    // 14. If the model has none for the id, the running animation and its time stay untouched.
    ModelGetSequenceRange(m->m_model, id, &count, &first);
    if (!count)
        return;
    const unsigned index = first + (count == 1 ? 0 : RandomU32() % count);
    ModelSequenceInfo info = {};
    ModelQuerySequence(m->m_model, index, &info);
    m->m_sequenceIndex = index;
    m->m_animTime = 0;
    // Kept for UiCharModelUpdate, which scales a random start time by it.
    m->m_animLength = info.duration;
    ModelPlaySequenceIndex(m->m_model, index, playFlags);
}

// Only leaves a mark; the next update that draws the model acts on it and clears it.
void UiCharModelRandomiseTime (UiCharModel * m) {
    m->m_flags |= 1;
}

void UiCharModelSetTargetAlpha (UiCharModel * m, float alpha) {
    // Sets the goal only, and UiCharModelUpdate moves the opacity towards it. The value is held to
    // 0 to 1, so 1.7 becomes 1, and one that is not finite is ignored, as it would spoil every
    // later fade step.
    if (std::isfinite(alpha))
        m->m_targetAlpha = alpha < 0 ? 0 : alpha > 1 ? 1
                                                     : alpha;
}

void UiCharModelUpdate (UiCharModel * m, float seconds, TArray<HGrModel> * models) {
    // Handles given out by the last update end here, even when there is no longer a model to
    // update.
    ReleaseModels(&m->m_models);
    if (!m->m_model)
        return;
    // A bad step counts as no time passed. Added to m_animTime, a value that is not a number would
    // stay there for good.
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    if (m->m_alpha != m->m_targetAlpha) {
        // At 4 a second, a step of 0.1 seconds moves the opacity by 0.4. Fading out from 1 gives
        // 0.6, 0.2 and then 0, because the last step stops at the target instead of passing it.
        const float step = UICH_MODEL_FADE_RATE * seconds;
        if (m->m_alpha < m->m_targetAlpha)
            m->m_alpha = m->m_alpha + step < m->m_targetAlpha ? m->m_alpha + step : m->m_targetAlpha;
        else
            m->m_alpha = m->m_alpha - step > m->m_targetAlpha ? m->m_alpha - step : m->m_targetAlpha;
        // The model takes its opacity as 0 to 255, so 0.6 becomes 153.
        ModelSetAlpha(m->m_model, (uint32_t)std::lround(m->m_alpha * 255));
    }
    m->m_animTime += seconds;
    // Tested after the fade step, so a preview whose target has risen leaves 0 and is drawn in the
    // same update.
    if (m->m_alpha == 0)
        return;
    // Happens once per request. The start lies between 0 and 0.49 of the length: a draw of 37 with
    // a 2 second sequence gives 0.74. It replaces this frame's step, so the model jumps there.
    // While faded out the request waits.
    if (m->m_flags & 1) {
        m->m_flags &= ~1u;
        m->m_animTime = (float)(RandomU32() % 50) * 0.01f * m->m_animLength;
        seconds = m->m_animTime;
    }
    // The update's list, kept between frames (interface thread only).
    static TArray<HGrModel> s_drawn{ 64 };
    // The list is shared by the previews and kept between calls, so what the last call left is
    // dropped before collecting.
    s_drawn.ArraySetCount(0);
    ModelUpdate(m->m_model, seconds, &s_drawn, 0);
    // The preview takes its own duplicates, which ReleaseModels closes later; the shared list is
    // emptied without closing anything.
    for (unsigned i = 0; i < s_drawn.Count(); ++i)
        m->m_models.ArrayAdd(HandleDuplicateAs(s_drawn[i]));
    s_drawn.ArraySetCount(0);
    if (models)
        UiCharModelGetModels(m, models);
}

void UiCharModelGetModels (const UiCharModel * m, TArray<HGrModel> * models) {
    // A null preview ends the loop before its list is read. Handles are added after whatever the
    // caller's list already holds, and they are not duplicated.
    for (unsigned i = 0; m && i < m->m_models.Count(); ++i)
        models->ArrayAdd(m->m_models[i]);
}

void UiCharModelGetAttachPoints (UiCharModel * m, uint32_t key, TArray<MathVec3> * positions, TArray<MathVec3> * directions) {
    if (m && m->m_model && ModelAttachPointsValid(m->m_model))
        ModelGetAttachPoints(m->m_model, key, positions, directions);
}

namespace {

// The heights at the lowest and highest body size from the collected
// models' z range as range() gives it; the current height when asked.
template <class TRange>
void Measure (UiCharModel * m, float heights[2], float * current, TRange range) {
    // Zeroed first, so each early return below leaves the heights at 0.
    heights[0] = heights[1] = 0;
    if (current)
        *current = 0;
    // The collected models come from UiCharModelUpdate, so a preview that was not updated since
    // its last rebuild, or is faded out, measures as 0.
    if (!m->m_composite || !m->m_model || !ModelIsReady(m->m_model) || !m->m_models.Count())
        return;
    // The composite is put on each end of the body size just long enough to read the model's
    // scale, then goes back to the stored appearance. The range and the current scale must be read
    // after that.
    float low = 0, high = 0;
    (void)CompositeSetAppearance(m->m_composite, WithHeight(m->m_appearance, HEIGHT_LOWEST), nullptr);
    low = ModelGetScale(m->m_model);
    (void)CompositeSetAppearance(m->m_composite, WithHeight(m->m_appearance, HEIGHT_HIGHEST), nullptr);
    high = ModelGetScale(m->m_model);
    (void)CompositeSetAppearance(m->m_composite, m->m_appearance, nullptr);
    float z[2] = {};
    range(z);
    const float height = z[1] - z[0];
    const float scale = ModelGetScale(m->m_model);
    // Written as a negated test so that a scale that is not a number is turned away along with 0
    // and below, before the division.
    if (!std::isfinite(height) || !(scale > 0))
        return;
    // The height divided by its scale is the height at scale 1. Measured 70 at scale 1, with end
    // scales of 0.8 and 1.2, it gives 56 and 84.
    heights[0] = low * height / scale;
    heights[1] = high * height / scale;
    if (current)
        *current = height;
}

} // namespace

void UiCharModelMeasure (UiCharModel * m, float heights[2], float * current) {
    Measure(m, heights, current, [m] (float z[2]) {
        // The bounds call also gives a radius, which is not needed here.
        float radius = 0;
        GrModelCalcBounds(m->m_models.Count(), m->m_models.Ptr(), { m->m_position.x, m->m_position.y }, &radius, z);
    });
}

void UiCharModelMeasureDrawn (UiCharModel * m, float heights[2]) {
    Measure(m, heights, nullptr, [m] (float z[2]) { GrModelCalcBoxRange(m->m_models.Count(), m->m_models.Ptr(), z); });
}

void UiCharModelDressSet (UiCharModel * m, unsigned set, uint32_t colour) {
    if (!m->m_composite)
        return;
    CompositeClearItems(m->m_composite);
    // Looks for the colour among the standard ones; only a colour not found there is replaced by a
    // random pick.
    bool standard = false;
    for (unsigned i = 0; i < CONST_ITEM_STANDARD_COLORS; ++i)
        standard = standard || ConstItemColorGetStandard(i) == colour;
    if (!standard)
        colour = ConstItemColorGetStandard(RandomU32() % CONST_ITEM_STANDARD_COLORS);
    // Read from the stored appearance word, so the appearance has to be set before the character
    // is dressed.
    const unsigned profession = (unsigned)CharCliAppearanceUnpack(CHAR_APPEARANCE_PROFESSION, m->m_appearance);
    for (unsigned slot = 0; slot < CONST_ARMOR_SET_SLOTS; ++slot) {
        // An item of 0 means the set has nothing for that slot, which then stays bare after the
        // clearing above.
        if (const uint32_t item = ConstArmorSetGetItem(set, profession, slot))
            CompositeSetItem(m->m_composite, item, colour, 0);
    }
}

void UiCharModelSetEquipmentSlot (UiCharModel * m, uint32_t value, unsigned slot) {
    if (slot >= UICH_MODEL_EQUIPMENT_SLOTS) {
        LogMsg(1, "Preview: equipment slot %u refused", slot);
        return;
    }
    // Stored even without a composite or model. Once both exist, a call for one slot applies the
    // whole array, so values stored earlier go on with it.
    m->m_equipment[slot] = value;
    if (m->m_composite && m->m_model)
        UiCharModelSetEquipment(m->m_composite, m->m_model, UICH_MODEL_EQUIPMENT_SLOTS, m->m_equipment);
}

float UiCharModelGetScale (const UiCharModel * m) {
    // Without a model the answer is 1, which leaves sizes multiplied by it unchanged.
    return m->m_model ? ModelGetScale(m->m_model) : 1.0f;
}

void UiCharModelLink (UiCharModel * m, uint32_t fileId) {
    if (m->m_linked) {
        // One linked model at a time: the first stays.
        LogMsg(1, "Preview already carries a model: %#x not linked", fileId);
        return;
    }
    // Nothing is remembered here: the link has to be asked for again once there is a model.
    if (!m->m_model)
        return;
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(fileId, path);
    const MathVec3 origin = {};
    HModel linked = ModelCreateAt(path, &origin);
    if (!linked)
        return;
    // Keys are read only from a model that is ready. One that is not ready looks the same as one
    // without keys: it is closed, m_linked stays null and a later call can try again.
    TArray<uint32_t> keys;
    if (ModelIsReady(linked))
        ModelGetAttachKeys(linked, &keys);
    if (!keys.Count()) {
        HandleClose(linked);
        return;
    }
    m->m_linked = linked;
    // The first key is the one used. Key and handle are both kept, because unlinking and moving to
    // a rebuilt model need them.
    m->m_linkKey = keys[0];
    ModelLink(m->m_model, m->m_linkKey, linked, 0);
}

void UiCharModelApplyEffect (UiCharModel * m) {
    if (!m->m_model)
        return;
    // Only brings the model in line with m_effect, which the caller sets beforehand: non-zero adds
    // the effect, 0 removes it.
    if (m->m_effect)
        ModelAddEffect(m->m_model, UICH_MODEL_EFFECT);
    else
        ModelRemoveEffect(m->m_model, UICH_MODEL_EFFECT);
}

void UiCharModelSetPlacement (UiCharModel * m, const MathVec3 & position, const MathVec3 & forward) {
    // Stored as well as applied, because a model made later is created and placed from these
    // values.
    m->m_position = position;
    m->m_forward = forward;
    Place(m);
}

void UiCharModelMakeControlled (UiCharModel * m) {
    // Remembered so that a rebuild can hand over the new composite and the destructor can withdraw
    // it. If there is no composite yet, null is passed on, and the one made later follows from
    // UiCharModelSetAppearance.
    s_controlled = m;
    CompositeSetControlledPlayer(m->m_composite);
}
