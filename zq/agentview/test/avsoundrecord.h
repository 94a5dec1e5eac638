// The 3D sounds the agent view started, as the test program's wraps of
// SndPlay3d and SndSetScriptValue saw them (avsound_test.cpp).
#pragma once

#include "engine/sound/snd.h"

#include "base/rtl/exe/file.h"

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

// The name a sound file of the archive is played by.
inline std::wstring IdPath (FileId id) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(id, path);
    return path;
}

} // namespace avtest
