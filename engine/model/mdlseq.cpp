// The sequence interface: rows by id or index, the cross-fade from the
// sequence that played, one-shot blends, the queries and the program's
// fallback table.
#include "engine/model/mdlanim.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/grfilename.h"
#include "engine/model/mdllocal.h"
#include "engine/model/model.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t FALLBACK_NONE = 0xffffffff;
// The attachment point whose links keep running their sequence.
constexpr uint32_t KEEP_RUNNING_KEY = 36543;
// Sequence times count 100000 to one unit of ModelBlendSequence's float times, so this is 0.2 of a
// unit.
constexpr int32_t CROSS_FADE = 20000;

// Sorted by id; made once.
std::unique_ptr<std::vector<ModelSequenceFallback>> s_fallback;

// Relies on the rows being sorted by id. For ids 4, 7, 7, 9 a search for 7 gives first 1 and count
// 2; one for 8 gives count 0, and first is then just the insertion point, not a match.
void FindRange (const ModelSkel * skel, uint32_t id, unsigned * count, unsigned * first) {
    const std::vector<ModelSeqRow> & rows = skel->m_sequences;
    auto lo = std::lower_bound(rows.begin(), rows.end(), id, [] (const ModelSeqRow & r, uint32_t v) { return r.id < v; });
    auto hi = std::upper_bound(lo, rows.end(), id, [] (uint32_t v, const ModelSeqRow & r) { return v < r.id; });
    *first = (unsigned)(lo - rows.begin());
    *count = (unsigned)(hi - lo);
}

// The first row of the id, of its fallback (one step) or row 0.
unsigned FindRow (const ModelSkel * skel, uint32_t id) {
    // The result is an index to use at once, so the skeleton must have at least one row: an
    // unknown id still gives 0. A fallback's own fallback is not followed. With 5 to 6 and 6 to 7
    // in the table and only 7 in the skeleton, 5 ends at row 0.
    unsigned count, first;
    FindRange(skel, id, &count, &first);
    if (count)
        return first;
    if (s_fallback) {
        auto f = std::lower_bound(s_fallback->begin(), s_fallback->end(), id, [] (const ModelSequenceFallback & p, uint32_t v) { return p.id < v; });
        if (f != s_fallback->end() && f->id == id && f->fallback != FALLBACK_NONE) {
            FindRange(skel, f->fallback, &count, &first);
            if (count)
                return first;
        }
    }
    return 0;
}

// Declared ahead because Start and Propagate call each other down the chain of attached models.
void Start (IModel * model, unsigned row, uint32_t flags);

// Starts the same sequence on the attached models that follow their parent. The id is passed, not
// the row, because each link looks it up among its own skeleton's rows, with the fallbacks.
void Propagate (IModel * model, uint32_t id) {
    for (ModelAttachRow & point : model->m_actionPoints) {
        if (!point.links)
            continue;
        for (IModel * link : *point.links) {
            if (!(link->m_flags & MODEL_FLAG_FOLLOW_SEQUENCE) || link->m_skel->m_sequences.empty())
                continue;
            // A link goes on with the flags of its own last start, not those given to the parent.
            uint32_t flags = link->m_mainSeq.flags;
            if (point.key == KEEP_RUNNING_KEY || (link->m_flags & MODEL_FLAG_ONE_SHOT))
                flags |= MODEL_SEQ_KEEP_RUNNING;
            Start(link, FindRow(link->m_skel, id), flags);
        }
    }
}

// Makes a row the main sequence and settles what it fades from: nothing, the main sequence that
// played so far, or the blend already running. The row must exist, which the callers see to.
void Start (IModel * model, unsigned row, uint32_t flags) {
    const ModelSeqRow & r = model->m_skel->m_sequences[row];
    // The row already plays and may go on: only its flags change. Its time is left alone and the
    // links are not told.
    if ((flags & MODEL_SEQ_KEEP_RUNNING) && model->m_mainSeq.row == (int32_t)row) {
        model->m_mainSeq.flags = flags;
        model->m_flags |= MODEL_FLAG_DIRTY;
        return;
    }
    if (flags & MODEL_SEQ_NO_FADE) {
        model->m_blendWeight = 0;
        model->m_blendElapsed = 0;
        model->m_blendDuration = 0;
        model->m_flags &= ~MODEL_FLAG_ONE_SHOT_BLEND;
    } else if (model->m_flags & MODEL_FLAG_ONE_SHOT_BLEND) {
        const float w = model->m_blendWeight * IModelBlendWeight(model);
        // At half or more the one-shot still shows most, so it stays the blend sequence and only
        // the main sequence is replaced.
        if (w < 0.5f) {
            model->m_blendSeq = model->m_mainSeq;
            model->m_blendWeight = 1 - w;
            model->m_blendDuration = model->m_blendRampOut = (int32_t)(w * 0.2f * 100000);
            model->m_blendRampIn = 0;
        }
    } else if (model->m_blendElapsed >= model->m_blendDuration || model->m_blendWeight * IModelBlendWeight(model) < 0.5f) {
        // Reached when no blend is running or the running one has dropped below half. The main
        // sequence moves to the blend side at full weight, so the pose begins where it was and
        // fades towards the new row. A blend still at half or more is kept as it is.
        model->m_blendSeq = model->m_mainSeq;
        model->m_blendWeight = 1;
        model->m_blendDuration = CROSS_FADE;
        model->m_blendRampIn = 0;
        model->m_blendRampOut = CROSS_FADE;
        model->m_blendElapsed = 0;
    }
    // Has to come after the copies above, which need the old row and time. With
    // MODEL_SEQ_PLAY_AT_END the sequence begins on its last time.
    model->m_mainSeq = { (int32_t)row, (int32_t)((flags & MODEL_SEQ_PLAY_AT_END) ? r.endTime : r.startTime), flags };
    model->m_flags |= MODEL_FLAG_DIRTY;
    // The id of the row that really plays is passed on, which after a fallback differs from the
    // one asked for.
    Propagate(model, r.id);
}

} // namespace

void ModelPlaySequence (HModel handle, uint32_t id, uint32_t flags) {
    IModel * model = IModelFromHandle(handle);
    if (model->m_skel->m_sequences.empty())
        return;
    Start(model, FindRow(model->m_skel, id), flags);
}

void ModelSetSequenceByKey (HModel handle, uint32_t key, uint32_t flags) {
    ModelPlaySequence(handle, key, flags);
}

void ModelPlaySequenceIndex (HModel handle, unsigned index, uint32_t flags) {
    IModel * model = IModelFromHandle(handle);
    if (model->m_skel->m_sequences.empty())
        return;
    if (index >= model->m_skel->m_sequences.size())
        FATAL("index < m_seqCount");
    Start(model, index, flags);
}

// Mixes a second sequence over the main one for a limited time, without replacing it. While one
// such blend runs, further calls are ignored.
void ModelBlendSequence (HModel handle, unsigned index, float offset, float blendTime, float rampIn, float rampOut, float ratio) {
    IModel * model = IModelFromHandle(handle);
    // Written as a negated range so that a NaN, which fails both comparisons, is caught too.
    if (!(ratio > 0 && ratio <= 1))
        FATAL("ratio > 0 && ratio <= 1");
    if (!(rampIn + rampOut <= blendTime))
        FATAL("rampIn + rampOut <= blendTime");
    const std::vector<ModelSeqRow> & rows = model->m_skel->m_sequences;
    if (rows.empty() || (model->m_flags & MODEL_FLAG_ONE_SHOT_BLEND))
        return;
    if (index >= rows.size())
        FATAL("index < m_seqCount");
    const ModelSeqRow & r = rows[index];
    // Added in 64 bits so that a large offset does not overflow, then held at the row's end: start
    // 20000, offset 0.5 and end 60000 give 70000, cut to 60000.
    const int64_t at = std::min<int64_t>((int64_t)(int32_t)r.startTime + (int64_t)(offset * 100000), (int32_t)r.endTime);
    model->m_blendSeq = { (int32_t)index, (int32_t)at, 0 };
    model->m_blendWeight = ratio;
    model->m_blendElapsed = 0;
    model->m_blendDuration = (int32_t)(blendTime * 100000);
    model->m_blendRampIn = (int32_t)(rampIn * 100000);
    model->m_blendRampOut = (int32_t)(rampOut * 100000);
    model->m_flags |= MODEL_FLAG_ONE_SHOT_BLEND | MODEL_FLAG_DIRTY;
    // The links get the row through Start, as their main sequence and not as a one-shot blend.
    Propagate(model, r.id);
}

void IMdlSeqFindRange (const IModel * model, uint32_t id, unsigned * count, unsigned * first) {
    FindRange(model->m_skel, id, count, first);
}

void ModelGetSequenceRange (HModel handle, uint32_t id, unsigned * count, unsigned * first) {
    IMdlSeqFindRange(IModelFromHandle(handle), id, count, first);
}

void ModelQuerySequence (HModel handle, unsigned index, ModelSequenceInfo * info) {
    const ModelSkel * skel = IModelFromHandle(handle)->m_skel;
    *info = {};
    // A model without sequences gives the cleared info and no log line.
    if (skel->m_sequences.empty())
        return;
    if (index >= skel->m_sequences.size()) {
        // The printable name is allocated for the log line and has to be freed here.
        wchar_t * printable = FileNameFromRef(skel->m_name.c_str());
        LogMsg(2, L"Attempt to query invalid sequence %d on model %s", (int)index, printable);
        MemFree(printable);
        index = 0;
    }
    const ModelSeqRow & r = skel->m_sequences[index];
    info->id = r.id;
    // Subtracted in 64 bits, then scaled to the unit of the float times: a length of 150000 gives
    // 1.5.
    info->duration = (float)((int64_t)(int32_t)r.endTime - (int32_t)r.startTime) * 0.00001f;
    info->value = r.value;
}

// The events belong to the skeleton and are not copied, so the pointer must not outlive it. An
// index out of range gives null and a count of 0, without the fall back to row 0 that
// ModelQuerySequence makes.
const ModelSequenceEvent * ModelGetSequenceEvents (HModel handle, unsigned index, unsigned * count) {
    const ModelSkel * skel = IModelFromHandle(handle)->m_skel;
    *count = 0;
    if (index >= skel->m_sequences.size() || !skel->m_sequences[index].eventCount)
        return nullptr;
    *count = skel->m_sequences[index].eventCount;
    return skel->m_sequences[index].events;
}

// Appends to the caller's array without clearing it; an id with several rows appears once for
// each.
void ModelGetSequenceIds (HModel handle, TArray<uint32_t> * ids) {
    for (const ModelSeqRow & r : IModelFromHandle(handle)->m_skel->m_sequences)
        ids->ArrayAdd(r.id);
}

// The table is an array sorted by id and searched by halves rather than
// a hash; a duplicate id finds one of its entries either way. Its
// destruction at exit is the static's.
void IMdlSeqFallbackTableInit (unsigned count, const ModelSequenceFallback pairs[]) {
    // A second table is fatal unless IMdlSeqFallbackTableDestroy has removed the first.
    if (s_fallback)
        FATAL("!s_fallback");
    s_fallback = std::make_unique<std::vector<ModelSequenceFallback>>(pairs, pairs + count);
    // Being stable, the sort keeps duplicates in the order given, and as the search finds the
    // first of them, the pair listed first wins.
    std::stable_sort(s_fallback->begin(), s_fallback->end(), [] (const ModelSequenceFallback & a, const ModelSequenceFallback & b) { return a.id < b.id; });
}

void IMdlSeqFallbackTableDestroy () {
    s_fallback.reset();
}

void ModelSetSequenceFallbacks (unsigned count, const ModelSequenceFallback pairs[]) {
    IMdlSeqFallbackTableInit(count, pairs);
}

namespace {

// The bones of the first deformer set at or after (id, variant), when
// its id is the one asked; false otherwise. Sets are {u32 id, u32
// variant, u32, u32 count} then count 1-based bone numbers, sorted by id
// and variant.
bool FindDeformers (const ModelSkel * skel, uint32_t id, uint32_t variant, std::vector<uint32_t> * bones) {
    const std::vector<uint8_t> & d = skel->m_deformers;
    size_t at = 0;
    for (uint32_t set = 0; set < skel->m_deformerCount && at + 16 <= d.size(); ++set) {
        const uint32_t setId = MdlSpan(d).At<uint32_t>(at), setVariant = MdlSpan(d).At<uint32_t>(at + 4), count = MdlSpan(d).At<uint32_t>(at + 12);
        // The 64-bit product keeps a huge count from wrapping past this check.
        if (at + 16 + 4ull * count > d.size())
            return false;
        // A missing variant is served by the next higher one. With sets (7, 0) and (7, 2), asking
        // for variant 1 gives the bones of 2, while 3 runs on to a higher id or the end and fails.
        if (setId > id || (setId == id && setVariant >= variant)) {
            if (setId != id)
                return false;
            for (uint32_t b = 0; b < count; ++b)
                bones->push_back(MdlSpan(d).At<uint32_t>(at + 16 + 4ull * b));
            return true;
        }
        at += 16 + 4ull * count;
    }
    return false;
}

// The same choice as IMdlSeqSkeleton, for a row already at hand.
const ModelSkel * RowSkeleton (const ModelSkel * skel, const ModelSeqRow & row) {
    if (row.skelIndex && row.skelIndex <= skel->m_lineage.size() && skel->m_lineage[row.skelIndex - 1])
        return skel->m_lineage[row.skelIndex - 1];
    return skel;
}

// The first row of the id, or -1.
int FirstRow (const IModel * model, uint32_t id) {
    unsigned count, first;
    FindRange(model->m_skel, id, &count, &first);
    return count ? (int)first : -1;
}

} // namespace

// Plays a row on some bones only, over the main sequence: one layer entry for each bone in the
// row's deformer set. The row counts in the model's own skeleton, while the set is read from the
// skeleton that holds the row's keys.
void IMdlSeqAddLayer (IModel * model, unsigned row, uint32_t variant, float weight, uint32_t flags) {
    const ModelSkel * skel = model->m_skel;
    if (skel->m_sequences.empty() || row >= skel->m_sequences.size())
        return;
    const ModelSeqRow & r = skel->m_sequences[row];
    weight = std::clamp(weight, 0.0f, 1.0f);
    bool playing = false;
    // A row that is already layered is not added twice: its entries take the new flags and start
    // over, unless MODEL_SEQ_KEEP_RUNNING lets them go on.
    for (ModelSeqLayer & l : model->m_layers) {
        if (l.state.row != (int32_t)row)
            continue;
        playing = true;
        l.state.flags = flags;
        if (!(flags & MODEL_SEQ_KEEP_RUNNING))
            l.state.time = (int32_t)r.startTime;
    }
    if (playing) {
        model->m_flags |= MODEL_FLAG_DIRTY;
        return;
    }
    const ModelSkel * owner = RowSkeleton(skel, r);
    std::vector<uint32_t> bones;
    if (!FindDeformers(owner, r.id, variant, &bones)) {
        wchar_t * printable = FileNameFromRef(owner->m_name.c_str());
        LogMsg(0, L"model %s has no deformers for sequence 0x%x:%d", printable, r.id, (int)variant);
        MemFree(printable);
        return;
    }
    for (uint32_t bone : bones) {
        // Bone numbers are 1-based: 5 means bone 4. A zero or a number past the model's bones is
        // dropped.
        if (bone && bone <= skel->m_boneCount)
            model->m_layers.push_back({ { (int32_t)row, (int32_t)r.startTime, flags }, bone - 1, weight });
    }
    // IModelEvalSkeleton moves through the layers once, in step with the bones, and would miss
    // entries out of bone order. Stability keeps layers of one bone in the order they were added.
    std::stable_sort(model->m_layers.begin(), model->m_layers.end(), [] (const ModelSeqLayer & a, const ModelSeqLayer & b) { return a.bone < b.bone; });
    model->m_flags |= MODEL_FLAG_DIRTY;
}

void IMdlSeqSetLayerTime (IModel * model, unsigned row, float fraction) {
    if (model->m_skel->m_sequences.empty() || row >= model->m_skel->m_sequences.size())
        return;
    const ModelSeqRow & r = model->m_skel->m_sequences[row];
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    const int32_t s = (int32_t)r.startTime, e = (int32_t)r.endTime;
    // A fraction of 0.25 between 20000 and 60000 gives 30000. The entries of the row all get this
    // one time, so its bones stay together.
    const int32_t time = (int32_t)((float)s + fraction * (float)(e - s));
    for (ModelSeqLayer & l : model->m_layers) {
        if (l.state.row == (int32_t)row)
            l.state.time = time;
    }
    model->m_flags |= MODEL_FLAG_DIRTY;
}

void IMdlSeqRemoveLayer (IModel * model, unsigned row) {
    // The remaining entries keep their order, so no new sort is needed.
    std::erase_if(model->m_layers, [row] (const ModelSeqLayer & l) { return l.state.row == (int32_t)row; });
    model->m_flags |= MODEL_FLAG_DIRTY;
}

void ModelLayerSequence (HModel handle, uint32_t id, float weight, uint32_t flags) {
    IModel * model = IModelFromHandle(handle);
    if (model->m_skel->m_sequences.empty())
        return;
    const int row = FirstRow(model, id);
    if (row < 0) {
        wchar_t * printable = FileNameFromRef(model->m_skel->m_name.c_str());
        LogMsg(0, L"model %s has no deformers for sequence 0x%x", printable, id);
        MemFree(printable);
        return;
    }
    // Variant 0 takes the first deformer set of the id, whichever variant it has.
    IMdlSeqAddLayer(model, (unsigned)row, 0, weight, flags);
}

void ModelSetLayerPhase (HModel handle, uint32_t id, float phase) {
    IModel * model = IModelFromHandle(handle);
    const int row = FirstRow(model, id);
    // An id the skeleton does not have is passed over without a log line, as in
    // ModelUnlayerSequence.
    if (row >= 0)
        IMdlSeqSetLayerTime(model, (unsigned)row, phase);
}

void ModelUnlayerSequence (HModel handle, uint32_t id) {
    IModel * model = IModelFromHandle(handle);
    const int row = FirstRow(model, id);
    if (row >= 0)
        IMdlSeqRemoveLayer(model, (unsigned)row);
}
