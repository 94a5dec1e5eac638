// The sequence interface: rows by id or index, the cross-fade from the
// sequence that played, one-shot blends, the queries and the program's
// fallback table.
#include "engine/model/mdlanim.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/grfilename.h"
#include "engine/model/model.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t FALLBACK_NONE = 0xffffffff;
// The attachment point whose links keep running their sequence.
constexpr uint32_t KEEP_RUNNING_KEY = 36543;
constexpr int32_t CROSS_FADE = 20000;

// Sorted by id; made once.
std::unique_ptr<std::vector<ModelSequenceFallback>> s_fallback;

void FindRange (const ModelSkel * skel, uint32_t id, unsigned * count, unsigned * first) {
    const std::vector<ModelSeqRow> & rows = skel->m_sequences;
    auto lo = std::lower_bound(rows.begin(), rows.end(), id, [] (const ModelSeqRow & r, uint32_t v) { return r.id < v; });
    auto hi = std::upper_bound(lo, rows.end(), id, [] (uint32_t v, const ModelSeqRow & r) { return v < r.id; });
    *first = (unsigned)(lo - rows.begin());
    *count = (unsigned)(hi - lo);
}

// The first row of the id, of its fallback (one step) or row 0.
unsigned FindRow (const ModelSkel * skel, uint32_t id) {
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

void Start (IModel * model, unsigned row, uint32_t flags);

void Propagate (IModel * model, uint32_t id) {
    for (ModelAttachRow & point : model->m_actionPoints) {
        if (!point.links)
            continue;
        for (IModel * link : *point.links) {
            if (!(link->m_flags & MODEL_FLAG_FOLLOW_SEQUENCE) || link->m_skel->m_sequences.empty())
                continue;
            uint32_t flags = link->m_mainSeq.flags;
            if (point.key == KEEP_RUNNING_KEY || (link->m_flags & MODEL_FLAG_ONE_SHOT))
                flags |= MODEL_SEQ_KEEP_RUNNING;
            Start(link, FindRow(link->m_skel, id), flags);
        }
    }
}

void Start (IModel * model, unsigned row, uint32_t flags) {
    const ModelSeqRow & r = model->m_skel->m_sequences[row];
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
        if (w < 0.5f) {
            model->m_blendSeq = model->m_mainSeq;
            model->m_blendWeight = 1 - w;
            model->m_blendDuration = model->m_blendRampOut = (int32_t)(w * 0.2f * 100000);
            model->m_blendRampIn = 0;
        }
    } else if (model->m_blendElapsed >= model->m_blendDuration || model->m_blendWeight * IModelBlendWeight(model) < 0.5f) {
        model->m_blendSeq = model->m_mainSeq;
        model->m_blendWeight = 1;
        model->m_blendDuration = CROSS_FADE;
        model->m_blendRampIn = 0;
        model->m_blendRampOut = CROSS_FADE;
        model->m_blendElapsed = 0;
    }
    model->m_mainSeq = { (int32_t)row, (int32_t)((flags & MODEL_SEQ_PLAY_AT_END) ? r.endTime : r.startTime), flags };
    model->m_flags |= MODEL_FLAG_DIRTY;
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

void ModelBlendSequence (HModel handle, unsigned index, float offset, float blendTime, float rampIn, float rampOut, float ratio) {
    IModel * model = IModelFromHandle(handle);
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
    const int64_t at = std::min<int64_t>((int64_t)(int32_t)r.startTime + (int64_t)(offset * 100000), (int32_t)r.endTime);
    model->m_blendSeq = { (int32_t)index, (int32_t)at, 0 };
    model->m_blendWeight = ratio;
    model->m_blendElapsed = 0;
    model->m_blendDuration = (int32_t)(blendTime * 100000);
    model->m_blendRampIn = (int32_t)(rampIn * 100000);
    model->m_blendRampOut = (int32_t)(rampOut * 100000);
    model->m_flags |= MODEL_FLAG_ONE_SHOT_BLEND | MODEL_FLAG_DIRTY;
    Propagate(model, r.id);
}

void ModelGetSequenceRange (HModel handle, uint32_t id, unsigned * count, unsigned * first) {
    FindRange(IModelFromHandle(handle)->m_skel, id, count, first);
}

void ModelQuerySequence (HModel handle, unsigned index, ModelSequenceInfo * info) {
    const ModelSkel * skel = IModelFromHandle(handle)->m_skel;
    *info = {};
    if (skel->m_sequences.empty())
        return;
    if (index >= skel->m_sequences.size()) {
        wchar_t * printable = FileNameFromRef(skel->m_name.c_str());
        LogMsg(2, L"Attempt to query invalid sequence %d on model %s", (int)index, printable);
        MemFree(printable);
        index = 0;
    }
    const ModelSeqRow & r = skel->m_sequences[index];
    info->id = r.id;
    info->duration = (float)((int64_t)(int32_t)r.endTime - (int32_t)r.startTime) * 0.00001f;
    info->value = r.value;
}

const ModelSequenceEvent * ModelGetSequenceEvents (HModel handle, unsigned index, unsigned * count) {
    const ModelSkel * skel = IModelFromHandle(handle)->m_skel;
    *count = 0;
    if (index >= skel->m_sequences.size() || !skel->m_sequences[index].eventCount)
        return nullptr;
    *count = skel->m_sequences[index].eventCount;
    return skel->m_sequences[index].events;
}

void ModelGetSequenceIds (HModel handle, TArray<uint32_t> * ids) {
    for (const ModelSeqRow & r : IModelFromHandle(handle)->m_skel->m_sequences)
        ids->ArrayAdd(r.id);
}

void ModelSetSequenceFallbacks (unsigned count, const ModelSequenceFallback pairs[]) {
    if (s_fallback)
        FATAL("!s_fallback");
    s_fallback = std::make_unique<std::vector<ModelSequenceFallback>>(pairs, pairs + count);
    std::stable_sort(s_fallback->begin(), s_fallback->end(), [] (const ModelSequenceFallback & a, const ModelSequenceFallback & b) { return a.id < b.id; });
}
