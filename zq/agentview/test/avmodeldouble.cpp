// The model double of the agent view's tests.
#include "zq/agentview/test/avmodeldouble.h"

#include "base/rtl/err.h"

namespace avtest {

namespace {

class CModel : public HandleObject {
public:
    ModelRecord record;
    CModel() { ++s_live; }
    ~CModel() override { --s_live; }
    static inline unsigned s_live = 0;
};

std::vector<ModelSequenceFallback> s_fallbacks;
unsigned s_fallbackCalls;

CModel * Get (HModel model) {
    CModel * m = HandleGetAs<CModel>(model, MODEL_HANDLE_KEY);
    ASSERT(m);
    return m;
}

} // namespace

void ModelDoubleReset () {
    s_fallbacks.clear();
    s_fallbackCalls = 0;
}

ModelRecord * ModelDoubleGet (HModel model) {
    return &Get(model)->record;
}

unsigned ModelDoubleLiveCount () {
    return CModel::s_live;
}

const std::vector<ModelSequenceFallback> & ModelDoubleFallbacks () {
    return s_fallbacks;
}

unsigned ModelDoubleFallbackCalls () {
    return s_fallbackCalls;
}

} // namespace avtest

using namespace avtest;

HModel ModelCreate (const wchar_t fileName[], const MathVec3 * position, uint32_t flags, const HGrTexture[]) {
    CModel * m = new CModel;
    m->record.file = fileName ? fileName : L"";
    m->record.flags = flags;
    if (position)
        m->record.origin = *position;
    return HandleCreateAs<HModel>(m, "HModel", MODEL_HANDLE_KEY);
}

void ModelGetAttachPoints (HModel model, uint32_t key, TArray<MathVec3> * positions, TArray<MathVec3> *) {
    ModelRecord & r = Get(model)->record;
    auto it = r.attachPoints.find(key);
    if (it == r.attachPoints.end())
        return;
    for (const MathVec3 & p : it->second)
        positions->ArrayAdd(p);
}

void ModelGetSequenceRange (HModel model, uint32_t id, unsigned * count, unsigned * first) {
    ModelRecord & r = Get(model)->record;
    *count = 0;
    *first = 0;
    for (unsigned i = 0; i < r.sequences.size(); ++i) {
        if (r.sequences[i].id < id)
            *first = i + 1;
        else if (r.sequences[i].id == id)
            ++*count;
    }
}

void ModelQuerySequence (HModel model, unsigned index, ModelSequenceInfo * info) {
    ModelRecord & r = Get(model)->record;
    if (index >= r.sequences.size())
        index = 0;
    *info = {};
    if (r.sequences.empty())
        return;
    info->id = r.sequences[index].id;
    info->duration = r.sequences[index].duration;
}

const ModelSequenceEvent * ModelGetSequenceEvents (HModel model, unsigned index, unsigned * count) {
    ModelRecord & r = Get(model)->record;
    *count = 0;
    if (index >= r.sequences.size() || r.sequences[index].events.empty())
        return nullptr;
    *count = (unsigned)r.sequences[index].events.size();
    return r.sequences[index].events.data();
}

void ModelSetSequenceFallbacks (unsigned count, const ModelSequenceFallback pairs[]) {
    ++s_fallbackCalls;
    s_fallbacks.assign(pairs, pairs + count);
}
