// The skeleton posed into the graphics model: each bone's tracks at its
// sequence's time, blended with the blend or layered sequences, below the
// world matrix of its parent.
#include "engine/model/mdlanim.h"

#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdllocal.h"

#include <algorithm>

namespace {

constexpr uint32_t BONE_LIGHT = 0x4000000;
constexpr uint32_t BONE_NO_SLOT = 0x10000000;
constexpr uint32_t BONE_VIEW_BILLBOARD = 0x40000000;
constexpr uint32_t BONE_UPRIGHT_BILLBOARD = 0x80000000;
constexpr uint32_t TEXANIM_MODEL_CLOCK = 0x8000000;
constexpr uint32_t TEXANIM_PROJECTED = 0x20000000;

// A bone's record and its key tracks, read from the skeleton's bone
// section: {pivot, flags} rows, then per bone three u16 key counts and
// the translation, rotation and scale keys (times, then values).
struct BoneKeys {
    MathVec3 pivot;
    uint32_t flags;
    unsigned counts[3];
    // Borrowed pointers into the skeleton's m_bones, usable only while that vector is left
    // unchanged.
    const uint8_t * tracks[3];
};

// A forward-only reader of one skeleton's bone section. The records differ in length, so a bone's
// tracks are found only by passing the records before it: Next has to be called with 0, 1, 2 and
// so on, and going back to an earlier bone needs a new walk.
class CBoneWalk {
public:
    explicit CBoneWalk(const ModelSkel * skel)
        : m_skel(skel), m_at(16ull * skel->m_boneCount) {}

    // Pairs the row of the given bone with the record at m_at; the two belong together only if the
    // bones come in order. False means the bones ran out or the data is cut short: m_at then stays
    // put and out may be partly filled.
    bool Next (unsigned bone, BoneKeys * out) {
        const std::vector<uint8_t> & b = m_skel->m_bones;
        if (bone >= m_skel->m_boneCount || m_at + 6 > b.size())
            return false;
        const RecordReader row = MdlRecord(MdlSpan(b), bone, 16);
        out->pivot = { row.At<float>(0), row.At<float>(4), row.At<float>(8) };
        out->flags = row.At<uint32_t>(12);
        const RecordReader h = MdlSpan(b, m_at);
        for (int k = 0; k < 3; ++k)
            out->counts[k] = h.At<uint16_t>(2 * k);
        // A vector key takes 4 bytes of time and 12 of value, a rotation key 4 and 16. Counts of
        // 2, 1 and 0 give 32 + 20 + 0 = 52 bytes, so with the 6 bytes of counts the next record
        // begins 58 bytes on.
        const uint64_t bytes = 16ull * out->counts[0] + 20ull * out->counts[1] + 16ull * out->counts[2];
        if (m_at + 6 + bytes > b.size())
            return false;
        out->tracks[0] = h.at + 6;
        out->tracks[1] = out->tracks[0] + 16ull * out->counts[0];
        out->tracks[2] = out->tracks[1] + 20ull * out->counts[1];
        m_at += 6 + bytes;
        return true;
    }

private:
    const ModelSkel * m_skel;
    uint64_t m_at;
};

// Interpolates linearly between two neighbouring keys. The track needs at least one key, which the
// callers check before they call.
MathVec3 IMdlVecKeyEval (const uint8_t * track, unsigned count, int32_t t) {
    unsigned lo;
    float f;
    IMdlKeyFindBytes(track, count, t, &lo, &f);
    const RecordReader keys = { track, track + 16ull * count };
    // The times of all keys precede the values, hence the 4 * count. With 3 keys and lo 1 the
    // value starts at 12 + 12 = 24 and the next one at 36, ending at 48, the length of the track.
    const uint64_t v = 4ull * count + 12ull * lo;
    const MathVec3 a = { keys.At<float>(v), keys.At<float>(v + 4), keys.At<float>(v + 8) };
    // A single key has no successor, and reading one would run past the track.
    if (count < 2)
        return a;
    const MathVec3 b = { keys.At<float>(v + 12), keys.At<float>(v + 16), keys.At<float>(v + 20) };
    return MathAdd3(MathScale3(a, 1 - f), MathScale3(b, f));
}

MdlQuat IMdlQuatKeyEval (const uint8_t * track, unsigned count, int32_t t) {
    unsigned lo;
    float f;
    IMdlKeyFindBytes(track, count, t, &lo, &f);
    const RecordReader keys = { track, track + 20ull * count };
    // The same layout with 16-byte values: 3 keys and lo 1 give 12 + 16 = 28, the next value
    // starts at 44 and ends at 60, which is 20 * 3.
    const uint64_t v = 4ull * count + 16ull * lo;
    const MdlQuat a = { keys.At<float>(v), keys.At<float>(v + 4), keys.At<float>(v + 8), keys.At<float>(v + 12) };
    if (count < 2)
        return a;
    const MdlQuat b = { keys.At<float>(v + 16), keys.At<float>(v + 20), keys.At<float>(v + 24), keys.At<float>(v + 28) };
    return MdlQuatNlerp(a, b, f);
}

void Billboard (uint32_t flags) {
    if (!(flags & (BONE_VIEW_BILLBOARD | BONE_UPRIGHT_BILLBOARD)))
        return;
    GrTransformNormalize(GR_TRANSFORM_WORLD, GR_NORMALIZE_ROTATION);
    const ModelView & view = IModelTopView();
    // With both billboard flags set the upright basis wins.
    const float(*basis)[4] = (flags & BONE_UPRIGHT_BILLBOARD) ? view.upright : view.view;
    GrTransformSetBasis(GR_TRANSFORM_WORLD, basis[0], basis[1], basis[2]);
}

// Puts one bone's local pose on the world matrix. The order counts: placement and rotation first,
// then the billboard basis, then the scale, so a billboarded bone still gets its own scale after
// the basis was set.
void Apply (const MathVec3 & translation, bool rotated, const MdlQuat & q, uint32_t flags, bool scaled, const MathVec3 & scale) {
    if (rotated) {
        // The translation travels inside this matrix, so only the branch without rotation makes a
        // separate translate call.
        const MdlMatrix34 m = MdlQuatToMatrix(q, translation);
        GrTransformSetBasis(GR_TRANSFORM_WORLD, m.m[0], m.m[1], m.m[2]);
    } else {
        GrTransformTranslate(GR_TRANSFORM_WORLD, translation);
    }
    Billboard(flags);
    if (scaled)
        GrTransformScale3(GR_TRANSFORM_WORLD, scale);
}

// Poses a bone from one sequence. Keys are offsets from the pivot, so a bone without translation
// keys sits at its pivot; missing rotation or scale tracks make Apply skip that step altogether.
void IMdlBoneEval (const BoneKeys & a, int32_t t) {
    MathVec3 translation = a.pivot;
    if (a.counts[0])
        translation = MathAdd3(translation, IMdlVecKeyEval(a.tracks[0], a.counts[0], t));
    const MdlQuat q = a.counts[1] ? IMdlQuatKeyEval(a.tracks[1], a.counts[1], t) : MdlQuat{ 0, 0, 0, 1 };
    const MathVec3 scale = a.counts[2] ? IMdlVecKeyEval(a.tracks[2], a.counts[2], t) : MathVec3{ 1, 1, 1 };
    Apply(translation, a.counts[1] != 0, q, a.flags, a.counts[2] != 0, scale);
}

// A at ta blended towards B at tb by x.
void IMdlBoneEvalBlend (const BoneKeys & a, int32_t ta, const BoneKeys & b, int32_t tb, float x) {
    // The pivot and the flags come from A alone. A side without translation keys counts as a zero
    // offset: with x 0.25 and only B keyed at (4, 0, 0), the bone moves by (1, 0, 0).
    MathVec3 translation = a.pivot;
    if (a.counts[0])
        translation = MathAdd3(translation, MathScale3(IMdlVecKeyEval(a.tracks[0], a.counts[0], ta), 1 - x));
    if (b.counts[0])
        translation = MathAdd3(translation, MathScale3(IMdlVecKeyEval(b.tracks[0], b.counts[0], tb), x));
    const MdlQuat qa = a.counts[1] ? IMdlQuatKeyEval(a.tracks[1], a.counts[1], ta) : MdlQuat{ 0, 0, 0, 1 };
    const MdlQuat qb = b.counts[1] ? IMdlQuatKeyEval(b.tracks[1], b.counts[1], tb) : MdlQuat{ 0, 0, 0, 1 };
    const MathVec3 sa = a.counts[2] ? IMdlVecKeyEval(a.tracks[2], a.counts[2], ta) : MathVec3{ 1, 1, 1 };
    const MathVec3 sb = b.counts[2] ? IMdlVecKeyEval(b.tracks[2], b.counts[2], tb) : MathVec3{ 1, 1, 1 };
    // One keyed side is enough to need the step; the other then stands in as no rotation or as
    // scale 1. A unkeyed and B at scale 3 with x 0.5 give scale 2.
    const bool rotated = a.counts[1] || b.counts[1];
    Apply(translation, rotated, rotated ? MdlQuatNlerp(qa, qb, x) : qa, a.flags, a.counts[2] || b.counts[2], MathAdd3(MathScale3(sa, 1 - x), MathScale3(sb, x)));
}

// A layered row of the bone (its own record C at the layer's time) over the
// main record A: the two-sequence blend with the layer's weight.
void IMdlBoneEvalLayered (const BoneKeys & a, int32_t ta, const BoneKeys & c, int32_t tc, float weight) {
    IMdlBoneEvalBlend(a, ta, c, tc, weight);
}

const ModelSkel * SkeletonOf (const ModelSkel * skel, const ModelSeqState & state) {
    return IMdlSeqSkeleton(skel, state);
}

} // namespace

// Finds the skeleton whose bone section holds the keys of the playing row. A row out of range, a
// zero index, an index past the lineage or an empty lineage entry all fall back to the model's own
// skeleton, so the result is null only if skel is.
const ModelSkel * IMdlSeqSkeleton (const ModelSkel * skel, const ModelSeqState & state) {
    if (state.row < 0 || (size_t)state.row >= skel->m_sequences.size())
        return skel;
    // The index is 1-based, with 0 for the skeleton itself: 2 picks m_lineage[1].
    const uint32_t k = skel->m_sequences[(size_t)state.row].skelIndex;
    if (k && k <= skel->m_lineage.size() && skel->m_lineage[k - 1])
        return skel->m_lineage[k - 1];
    return skel;
}

// Walks the bones once in order, keeping the world matrix stack in step with the hierarchy and
// writing each finished matrix to its slot in the graphics model. x is the weight of the blend
// sequence; at 0 that sequence is not read at all.
void IModelEvalSkeleton (IModel * model, float x) {
    const ModelSkel * skel = model->m_skel;
    const ModelSkel * skel1 = SkeletonOf(skel, model->m_mainSeq);
    const ModelSkel * skel2 = x != 0 ? SkeletonOf(skel, model->m_blendSeq) : skel1;
    CBoneWalk walkA(skel1), walkB(skel2);
    // Only the world slots the graphics model's parts name exist there.
    const unsigned slots = model->m_grModel ? IGrModelGetWorldToCombined(IGrModelFromHandle(model->m_grModel)).Count() : 0;
    const unsigned effectSlots = model->m_grEffectModel ? IGrModelGetWorldToCombined(IGrModelFromHandle(model->m_grEffectModel)).Count() : 0;
    size_t layer = 0;
    unsigned slot = 0, depth = 0, light = 0, attach = 0, emitter = 0, streak = 0;
    for (unsigned i = 0; i < skel->m_boneCount; ++i) {
        BoneKeys a, b;
        // With x at 0 the second walk is skipped and b stays unset, which holds because b is read
        // only in the branch for x other than 0.
        if (!walkA.Next(i, &a) || (x != 0 && !walkB.Next(i, &b)))
            break;
        // The hierarchy is read from the model's own skeleton, even when the keys, pivot and flags
        // in a come from one of its lineage.
        const uint32_t climb = MdlSpan(skel->m_bones).At<uint32_t>(16ull * i + 12) & MDL_BONE_CLIMB_MASK;
        // A larger climb would take the unsigned depth below zero, and the pop at the end would
        // get a huge count.
        if (climb > depth + 1)
            break;
        GrTransformRestore(GR_TRANSFORM_WORLD, climb);
        // Depth changes by 1 - climb: 0 goes one level below the previous bone, 1 stays on its
        // level, and a climb of 2 from depth 3 leaves depth 2.
        depth = depth + 1 - climb;
        while (layer < model->m_layers.size() && model->m_layers[layer].bone < i)
            ++layer;
        // The layers are kept sorted by bone, so one index moving forward serves the whole walk. A
        // bone with a layer takes the layered pose in place of the cross-fade.
        if (layer < model->m_layers.size() && model->m_layers[layer].bone == i) {
            for (; layer < model->m_layers.size() && model->m_layers[layer].bone == i; ++layer) {
                const ModelSeqLayer & l = model->m_layers[layer];
                // Record positions depend on the records before them, so the layer's skeleton is
                // walked from bone 0 again: for bone 5 that is six Next calls. If it runs out
                // first, the main sequence is used alone.
                CBoneWalk walkC(SkeletonOf(skel, l.state));
                BoneKeys c;
                bool found = true;
                for (unsigned k = 0; k <= i && found; ++k)
                    found = walkC.Next(k, &c);
                if (found)
                    IMdlBoneEvalLayered(a, model->m_mainSeq.time, c, l.state.time, l.weight);
                else
                    IMdlBoneEval(a, model->m_mainSeq.time);
            }
        } else if (x != 0) {
            IMdlBoneEvalBlend(a, model->m_mainSeq.time, b, model->m_blendSeq.time, x);
        } else {
            IMdlBoneEval(a, model->m_mainSeq.time);
        }
        // Lights and attachments are handled before the pivot is taken off again, while the matrix
        // still has its origin at the bone's pivot. The counters are passed by address and carried
        // from bone to bone, which ties them to the bone order.
        if (a.flags & BONE_LIGHT)
            IModelLightAtBone(model, &light);
        // Five bits of the flags hold the number of attachment points: flags of 0x300 give 3.
        if (const unsigned points = (a.flags >> 8) & 0x1f)
            IModelEvalAttachments(model, points, &attach, &emitter, &streak);
        // Vertices and child pivots are in model space, so the pivot is subtracted before the pose
        // acts. With pivot (1, 0, 0) and a half turn about z, the point (2, 0, 0) becomes (1, 0,
        // 0), then (-1, 0, 0), and ends at the origin.
        GrTransformTranslate(GR_TRANSFORM_WORLD, MathScale3(a.pivot, -1));
        if (!(a.flags & BONE_NO_SLOT)) {
            if (slot < slots)
                GrModelSetTransform(model->m_grModel, slot);
            if ((model->m_flags & MODEL_FLAG_OVERLAY_SKELETON) && slot < effectSlots)
                GrModelSetTransform(model->m_grEffectModel, slot);
            // Counted even when neither model has the slot, so later bones keep their numbers.
            ++slot;
        }
    }
    // Takes off what the walk left on the stack, after an early break too, so the caller gets its
    // world matrix back.
    if (depth)
        GrTransformPop(GR_TRANSFORM_WORLD, depth);
    IModelCheckEmitters(model, emitter, streak);
}

namespace {

constexpr unsigned VISIBILITY_TRACKS_MAX = 32;

// Switches the objects of one visibility track. The list holds pairs of u32 type and u32 index; an
// index past the model's objects of that type is passed over.
void ShowObjects (IModel * model, const uint8_t * objects, uint32_t count, bool shown) {
    const unsigned submodels = model->m_grModel ? IGrModelGetSubmodelCount(IGrModelFromHandle(model->m_grModel)) : 0;
    const unsigned effectSubmodels = model->m_grEffectModel ? IGrModelGetSubmodelCount(IGrModelFromHandle(model->m_grEffectModel)) : 0;
    // With the overlay flag the effect model's submodel of the same number is switched along with
    // the main one.
    auto submodel = [&] (unsigned s) {
        if (s < submodels)
            GrModelSetSubmodelVisible(model->m_grModel, s, shown);
        if ((model->m_flags & MODEL_FLAG_OVERLAY_SKELETON) && s < effectSubmodels)
            GrModelSetSubmodelVisible(model->m_grEffectModel, s, shown);
    };
    const RecordReader list = { objects, objects + 8ull * count };
    for (uint32_t o = 0; o < count; ++o) {
        const uint32_t type = list.At<uint32_t>(8ull * o), index = list.At<uint32_t>(8ull * o + 4);
        switch (type) {
            case 0:
            case 5:
                submodel(index);
                break;
            case 1:
                if (index < model->m_lights.size() && model->m_lights[index])
                    (shown ? GrLightEnable : GrLightDisable)(model->m_lights[index]);
                break;
            case 2:
                if (index < model->m_clouds.size())
                    model->m_clouds[index].active = shown;
                break;
            case 3:
                if (index < model->m_actionPoints.size())
                    model->m_actionPoints[index].active = shown;
                break;
            case 4:
                // The index counts within the third group, whose submodels follow the first two.
                // Group counts of 4, 2 and 3 turn index 1 into submodel 7.
                if (index < model->m_groupCounts[2])
                    submodel(model->m_groupCounts[0] + model->m_groupCounts[1] + index);
                break;
            default:
                // An object of a kind this program does not know: left
                // alone.
                break;
        }
    }
}

} // namespace

// Works out for each track whether it is on at the main sequence's time and passes only changes to
// ShowObjects. Tracks and object lists are two variable-length streams read side by side, so both
// positions must advance for every track, changed or not.
void IModelUpdateVisibility (IModel * model) {
    const ModelSkel * skel = SkeletonOf(model->m_skel, model->m_mainSeq);
    const std::vector<uint8_t> & tracks = skel->m_visibilityTracks;
    const std::vector<uint8_t> & lists = model->m_geom->m_visibilityLists;
    size_t at = 0, listAt = 0;
    // The on state of a track is one bit of m_visibleTracks, and the shift by i below must stay
    // under 32.
    const unsigned count = std::min(skel->m_visibilityTrackCount, VISIBILITY_TRACKS_MAX);
    for (unsigned i = 0; i < count && at + 12 <= tracks.size(); ++i) {
        const uint32_t group = MdlSpan(tracks).At<uint32_t>(at) & 31, keys = MdlSpan(tracks).At<uint32_t>(at + 4), initial = MdlSpan(tracks).At<uint32_t>(at + 8);
        const uint8_t * times = tracks.data() + at + 12;
        // Summed in 64 bits: a key count near 2^30 must not wrap past the
        // check.
        const uint64_t next = at + 12 + 4ull * keys;
        if (next > tracks.size())
            break;
        at = (size_t)next;
        // The track's objects in the geometry's list of the same number.
        const uint8_t * objects = nullptr;
        uint32_t objectCount = 0;
        if (i < model->m_geom->m_visibilityListCount && listAt + 4 <= lists.size()) {
            objectCount = MdlSpan(lists).At<uint32_t>(listAt);
            if (listAt + 4 + 8ull * objectCount <= lists.size()) {
                objects = lists.data() + listAt + 4;
                listAt += 4 + 8ull * objectCount;
            } else {
                objectCount = 0;
                // Once a list does not fit, the start of the next is unknown. Later tracks then
                // get no objects, though their bits are still kept up to date.
                listAt = lists.size();
            }
        }
        // A track without keys, or whose group bit is clear in the model's mask, is off whatever
        // its initial value.
        bool on = false;
        if (keys && (model->m_visibilityMask & (1u << group))) {
            unsigned index = 0;
            if (keys >= 2) {
                unsigned lo;
                float f;
                IMdlKeyFindBytes(times, keys, model->m_mainSeq.time, &lo, &f);
                // lo names the start of an interval between two keys, so the last key is picked by
                // comparing with its time. For times 0, 100 and 200, a time of 200 or later gives
                // index 2.
                index = model->m_mainSeq.time >= RecordReader{ times, times + 4ull * keys }.At<int32_t>(4ull * (keys - 1)) ? keys - 1 : lo;
            }
            // Each key flips the state, so only the parity of the index matters. With initial 0,
            // key 0 is off, key 1 on and key 2 off; initial 1 swaps them.
            on = (index & 1) != (initial & 1);
        }
        const uint32_t bit = 1u << i;
        if (on && !(model->m_visibleTracks & bit)) {
            model->m_visibleTracks |= bit;
            ShowObjects(model, objects, objectCount, true);
        } else if (!on && (model->m_visibleTracks & bit)) {
            model->m_visibleTracks &= ~bit;
            ShowObjects(model, objects, objectCount, false);
        }
    }
}

// Builds one texture matrix per animation and stores it in the graphics model under the
// animation's number. The fixed 20-byte rows come first, then for each animation two u16 key
// counts and its translation and scale tracks.
void IModelEvalTextureAnimations (IModel * model, float x) {
    const ModelSkel * skel = model->m_skel;
    const std::vector<uint8_t> & rows = skel->m_textureAnimations;
    const unsigned count = skel->m_textureAnimationCount;
    if (!count || !model->m_grModel)
        return;
    uint64_t at = 20ull * count;
    // A blend factor below 1 evaluates the main time alone.
    const bool blended = (int)x != 0;
    for (unsigned k = 0; k < count && at + 4 <= rows.size(); ++k) {
        const RecordReader row = MdlRecord(MdlSpan(rows), k, 20);
        const MathVec3 base = { row.At<float>(0), row.At<float>(4), row.At<float>(8) };
        const uint32_t flags = row.At<uint32_t>(12);
        const unsigned nt = MdlSpan(rows).At<uint16_t>(at), ns = MdlSpan(rows).At<uint16_t>(at + 2);
        const uint8_t * translation = rows.data() + at + 4;
        const uint8_t * scale = translation + 16ull * nt;
        // Moves to the next animation's counts: 2 translation keys and 1 scale key take 4 + 48 =
        // 52 bytes.
        at += 4 + 16ull * (nt + ns);
        // Leaves before the push below, so cut-off data does not unbalance the texture stack.
        if (at > rows.size())
            break;
        int32_t t = model->m_mainSeq.time, tb = model->m_blendSeq.time;
        if (flags & TEXANIM_MODEL_CLOCK) {
            const int32_t lastT = nt ? RecordReader{ translation, translation + 16ull * nt }.At<int32_t>(4ull * (nt - 1)) : 0;
            const int32_t lastS = ns ? RecordReader{ scale, scale + 16ull * ns }.At<int32_t>(4ull * (ns - 1)) : 0;
            const int32_t period = std::max(lastT, lastS);
            // Both times follow the clock, looped over the later of the two last keys: last keys
            // at 3000 and 5000 give a period of 5000, and a clock of 12000 gives 2000. A period of
            // 0 must not reach the remainder.
            t = tb = period > 0 ? IModelClock() % period : 0;
        }
        GrTransformPush(GR_TRANSFORM_TEXTURE);
        GrTransformIdentity(GR_TRANSFORM_TEXTURE);
        MathVec3 offset = base;
        if (nt) {
            if (blended)
                offset = MathAdd3(offset, MathAdd3(MathScale3(IMdlVecKeyEval(translation, nt, t), 1 - x), MathScale3(IMdlVecKeyEval(translation, nt, tb), x)));
            else
                offset = MathAdd3(offset, IMdlVecKeyEval(translation, nt, t));
        }
        GrTransformTranslate(GR_TRANSFORM_TEXTURE, offset);
        if (ns) {
            const MathVec3 s = blended ? MathAdd3(MathScale3(IMdlVecKeyEval(scale, ns, t), 1 - x), MathScale3(IMdlVecKeyEval(scale, ns, tb), x)) : IMdlVecKeyEval(scale, ns, t);
            GrTransformScale3(GR_TRANSFORM_TEXTURE, s);
        }
        // Scaling is about the middle of the texture, just as a bone turns about its pivot: the
        // coordinates are centred on 0 before the scale and the offset act.
        GrTransformTranslate(GR_TRANSFORM_TEXTURE, { -0.5f, -0.5f, 0 });
        if (flags & TEXANIM_PROJECTED) {
            // Undoes the centring, then halves the coordinates and flips the second. With a base
            // of 0.5 and scale 1, -1 to 1 maps to 0 to 1 across, and to 1 to 0 down.
            GrTransformTranslate(GR_TRANSFORM_TEXTURE, { 0.5f, 0.5f, 0 });
            GrTransformScale3(GR_TRANSFORM_TEXTURE, { 0.5f, -0.5f, 1 });
        }
        // The matrix has to be handed over while it is still on top of the stack, before the pop.
        GrModelSetTextureTransform(model->m_grModel, k);
        GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
    }
}
