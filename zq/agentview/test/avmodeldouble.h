// A double of the model records for the agent view's tests (the model
// library does not build its sequence calls yet): each model carries the
// sequence rows, events and attachment points that a test gives it, and
// the double keeps the sequence fallbacks registered with it.
#pragma once

#include "engine/model/model.h"

#include <map>
#include <string>
#include <vector>

namespace avtest {

struct SequenceRow {
    uint32_t id;
    float duration;
    std::vector<ModelSequenceEvent> events;
};

struct ModelRecord {
    std::wstring file;
    uint32_t flags = 0;
    MathVec3 origin = {};
    // Rows in table order (ids ascending, equal ids together).
    std::vector<SequenceRow> sequences;
    std::map<uint32_t, std::vector<MathVec3>> attachPoints;
};

void ModelDoubleReset ();
ModelRecord * ModelDoubleGet (HModel model);
unsigned ModelDoubleLiveCount ();
// The pairs of every ModelSetSequenceFallbacks call.
const std::vector<ModelSequenceFallback> & ModelDoubleFallbacks ();
unsigned ModelDoubleFallbackCalls ();

} // namespace avtest

namespace avtest {

// What the view records did to a model.
struct ModelState {
    float bounds[3][3] = { { 20, 40, 0 }, { 20, 40, 0 }, { 20, 40, 0 } };
    uint32_t fileFlags = 0;
    int alpha = -1;
    float scale = 1;
    unsigned placements = 0;
    MathVec3 position = {};
    MathVec3 column1 = {};
    MathVec3 column2 = {};
    std::vector<uint32_t> effects;
    // Playing: the last row index or id and its flags.
    int playedIndex = -1;
    uint32_t playedId = 0;
    uint32_t playFlags = 0;
    // What ModelStopEmitting returns, and how often it was called.
    float particleLife = 0;
    unsigned stops = 0;
    unsigned updates = 0;
    uint32_t updateFlags = 0;
    uint32_t dataId = 0;
    float constants[4][4] = {};
    MathVec3 forward = {};
};
ModelState * ModelDoubleState (HModel model);

} // namespace avtest
