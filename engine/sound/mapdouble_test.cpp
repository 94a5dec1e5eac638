// The map core's double for the sound tests (see soundtestenv.h).
#include "engine/sound/soundtestenv.h"

namespace {

bool IsCreated () {
    return s_map.created;
}

bool IntersectLine (const float from[3], const float to[3], unsigned flags, float * hitFraction, float startFraction) {
    for (int i = 0; i < 3; ++i) {
        s_map.from[i] = from[i];
        s_map.to[i] = to[i];
    }
    s_map.flags = flags;
    s_map.start = startFraction;
    float hit = -1.0f;
    // Call n takes entry n of the list, and calls past its end repeat the last one: with 0.5 and
    // -1, the third call gets -1. An empty list is a miss.
    if (!s_map.hits.empty())
        hit = s_map.hits[std::min<size_t>(s_map.calls, s_map.hits.size() - 1)];
    ++s_map.calls;
    // A miss leaves hitFraction untouched.
    if (hit < 0.0f)
        return false;
    *hitFraction = hit;
    return true;
}

const SndMapQuery s_query = { IsCreated, IntersectLine };

} // namespace

const SndMapQuery * sndtest::MapDoubleQuery() {
    return &s_query;
}
