// The 3D sounds the agent view started, as the test program's wraps of
// SndPlay3d and SndSetScriptValue saw them (avsound_test.cpp).
#pragma once

#include "engine/sound/snd.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace avtest {

struct PlayedSound {
    std::wstring file;
    uint32_t flags;
    SndVector position;
    float distance;
    std::map<uint32_t, int32_t> script;
};

inline std::vector<PlayedSound> & PlayedSounds () {
    static std::vector<PlayedSound> s_played;
    return s_played;
}

} // namespace avtest
