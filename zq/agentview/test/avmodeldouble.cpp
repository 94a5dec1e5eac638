// The model double of the agent view's tests.
#include "zq/agentview/test/avmodeldouble.h"

#include "base/rtl/err.h"

namespace avtest {

namespace {

class CModel : public HandleObject {
public:
    ModelRecord record;
    ModelState state;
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

ModelState * ModelDoubleState (HModel model) {
    return &Get(model)->state;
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

void ModelGetAxisBounds (HModel model, unsigned index, float * radius, float * top, float * bottom) {
    const float * b = Get(model)->state.bounds[index < 3 ? index : 0];
    *radius = b[0];
    *top = b[1];
    *bottom = b[2];
}

uint32_t ModelGetFileFlags (HModel model) {
    return Get(model)->state.fileFlags;
}

void ModelSetAlpha (HModel model, uint32_t alpha) {
    Get(model)->state.alpha = (int)alpha;
}

void ModelSetScale (HModel model, float scale) {
    Get(model)->state.scale = scale;
}

float ModelGetScale (HModel model) {
    return Get(model)->state.scale;
}

void ModelAddEffect (HModel model, uint32_t id) {
    Get(model)->state.effects.push_back(id);
}

void ModelRemoveEffect (HModel model, uint32_t id) {
    auto & e = Get(model)->state.effects;
    for (auto it = e.begin(); it != e.end(); ++it) {
        if (*it == id) {
            e.erase(it);
            break;
        }
    }
}

void ModelSetPositionUp (HModel model, const MathVec3 & position, const MathVec3 & column1, const MathVec3 & column2) {
    ModelState & s = Get(model)->state;
    ++s.placements;
    s.position = position;
    s.column1 = column1;
    s.column2 = column2;
}

uint32_t ModelGetDataId (HModel model) {
    return Get(model)->state.dataId;
}

void ModelSetConstant (HModel model, uint32_t index, const float values[4]) {
    if (index < 4)
        for (unsigned i = 0; i < 4; ++i)
            Get(model)->state.constants[index][i] = values[i];
}

void ModelPlaySequence (HModel model, uint32_t id, uint32_t flags) {
    Get(model)->state.playedId = id;
    Get(model)->state.playFlags = flags;
}

void ModelPlaySequenceIndex (HModel model, unsigned index, uint32_t flags) {
    Get(model)->state.playedIndex = (int)index;
    Get(model)->state.playFlags = flags;
}

float ModelStopEmitting (HModel model) {
    ++Get(model)->state.stops;
    return Get(model)->state.particleLife;
}

void ModelSetPoint (HModel model, const MathVec3 & position) {
    Get(model)->state.position = position;
}

void ModelSetPosition (HModel model, const MathVec3 & position, const MathVec3 & forward) {
    ModelState & s = Get(model)->state;
    ++s.placements;
    s.position = position;
    s.forward = forward;
}

void ModelUpdate (HModel model, float, TArray<HGrModel> *, uint32_t flags) {
    ++Get(model)->state.updates;
    Get(model)->state.updateFlags = flags;
}

bool ModelPreload (const wchar_t fileName[]) {
    return std::wstring(fileName) != L"missing";
}
