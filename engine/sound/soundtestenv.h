// The sound engine's test environment, shared by the library's tests.
#pragma once
#include "base/rtl/log.h"
#include "engine/sound/sndlocal.h"
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace sndtest {

// The map core's double: a map is loaded or not, and each line test takes
// the next scripted hit fraction (a negative one is a miss), then the last
// one again.
struct MapDouble {
    bool created = false;
    std::vector<float> hits;
    unsigned calls = 0;
    float from[3] = {};
    float to[3] = {};
    unsigned flags = 0;
    float start = -1.0f;
};
inline MapDouble s_map;

inline bool MapDoubleIsCreated () {
    return s_map.created;
}

inline bool MapDoubleIntersectLine (const float from[3], const float to[3], unsigned flags, float * hitFraction, float startFraction) {
    for (int i = 0; i < 3; ++i) {
        s_map.from[i] = from[i];
        s_map.to[i] = to[i];
    }
    s_map.flags = flags;
    s_map.start = startFraction;
    float hit = -1.0f;
    if (!s_map.hits.empty())
        hit = s_map.hits[std::min<size_t>(s_map.calls, s_map.hits.size() - 1)];
    ++s_map.calls;
    if (hit < 0.0f)
        return false;
    *hitFraction = hit;
    return true;
}

// The double's answers, which each test gives the engine.
inline const SndMapQuery * MapDoubleQuery () {
    static const SndMapQuery query = { MapDoubleIsCreated, MapDoubleIntersectLine };
    return &query;
}

inline unsigned s_testNow = 1000;
inline unsigned TestClock () {
    return s_testNow;
}

inline std::wstring Fixture (const char name[]) {
    const char * dir = getenv("ZQ_TEST_DIR");
    std::string path = std::string(dir ? dir : "") + "/" + name;
    return std::wstring(path.begin(), path.end());
}

inline std::vector<std::wstring> LoggedLines (LogQueue * queue) {
    std::vector<std::wstring> lines;
    int severity = 0;
    while (const wchar_t * text = LogQueueNext(queue, &severity))
        lines.push_back(text);
    return lines;
}

inline bool Contains (const std::vector<std::wstring> & lines, const wchar_t text[]) {
    for (const std::wstring & line : lines) {
        if (line.find(text) != std::wstring::npos)
            return true;
    }
    return false;
}

// The engine on the mute device with an injected clock, categories from
// no file (the default category then allows 8 sounds).
class SoundEngine : public testing::Test {
protected:
    void SetUp () override {
        s_testNow = 1000;
        s_map = MapDouble{};
        SndSetMapQuery(MapDoubleQuery());
        SndSetClock(TestClock);
        SndSetPhysicalMemoryMb(512);
        SndLoadCategories(nullptr);
        SndSetDevice(SND_DEVICE_MUTE);
        SndDecodeSetManual(true);
        SndInit(1);
        SndUpdate();
    }
    void TearDown () override {
        SndSetQuality(2);
        SndDestroy();
        SndSetFocus(true);
        SndSetGlobalFocus(false);
        SndSetClock(nullptr);
        SndDecodeSetManual(false);
    }
    // Updates without moving the clock until the files asked for are read.
    void Settle () {
        for (int i = 0; i < 5000 && ISndCacheGetPendingCount(); ++i) {
            Sleep(1);
            SndDecodeRunPass();
            SndUpdate();
        }
        ASSERT_EQ(ISndCacheGetPendingCount(), 0u) << "files not read within 5 s";
        // The last file may have been read after the loop's last update:
        // one more lets the sounds that waited for it start.
        SndUpdate();
    }
    HSound Play (const char name[], uint32_t flags) {
        HSound sound = SndPlay(Fixture(name).c_str(), flags);
        Settle();
        return sound;
    }
    HSound Play3d (const char name[], uint32_t flags, const SndVector & position) {
        HSound sound = SndPlay3d(Fixture(name).c_str(), flags, position, 0);
        Settle();
        return sound;
    }
    // Steps the engine and the decode side on a still clock until the
    // music reaches the state (-1: gone), 5 s at most.
    [[nodiscard]] testing::AssertionResult WaitMusicState (HMusic music, int state) {
        for (int i = 0; i < 5000 && SndMusicGetState(music) != state; ++i) {
            Sleep(1);
            SndDecodeRunPass();
            SndUpdate();
        }
        if (SndMusicGetState(music) == state)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "music state " << state << " not reached within 5 s (state " << SndMusicGetState(music) << ")";
    }
    void Advance (unsigned ms) {
        s_testNow += ms;
        SndDecodeRunPass();
        SndUpdate();
    }
};

} // namespace sndtest

using namespace sndtest;
