#include "base/os/win32/osprocess.h"
#include "base/os/win32/osreg.h"
#include "engine/sound/sndlocal.h"
#include "engine/sound/soundtestenv.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace {

// The stand-in plug-in's controls (see cantora/test/vantreth.cpp).
struct VantrethSetupRecord {
    SndWaveFormat format;
    int refuseInit;
    int refuseStart;
    int32_t volume;
};
struct VantrethLog {
    int inits;
    int destroys;
    int starts;
    int stops;
    int32_t lastRecord[6];
    uint32_t lastVolumeToken;
    uint64_t bytes;
};

// Returns the directory without a trailing separator, so SndPluginLoad has to add one.
std::wstring ProgramDir () {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir = path;
    return dir.substr(0, dir.find_last_of(L"\\/"));
}

// A null value deletes MusicPath, which is how a test says that no music system is installed.
void SetMusicPath (const wchar_t value[]) {
    HOsRegKey key = OsRegCreateKey(HKEY_CURRENT_USER, L"Software\\Cantora", KEY_ALL_ACCESS);
    if (value)
        OsRegSetString(key, L"MusicPath", value);
    else
        OsRegDeleteValue(key, L"MusicPath");
    OsRegCloseKey(key);
}

// The numbers agree with each other: 2 channels of 16 bits make a 4-byte block, and 22050 blocks a
// second make 88200 bytes.
const SndWaveFormat STEREO_22K = { 1, 2, 22050, 88200, 4, 16, 0 };

// The engine on the mute device with the stand-in registered as the music
// system's plug-in before it starts.
class Plugin : public SoundEngine {
protected:
    void * m_library = nullptr;
    void (*m_setup)(const VantrethSetupRecord *) = nullptr;
    void (*m_getLog)(VantrethLog *) = nullptr;

    void SetUp () override {
        // Windows maps a library once per process, so the engine's later load shares this copy's
        // setup and log. Holding a handle here also keeps the log readable after the engine has
        // unloaded its own.
        m_library = OsLibraryLoad((ProgramDir() + L"\\ds_Vantreth.dll").c_str());
        ASSERT_TRUE(m_library);
        m_setup = (void (*)(const VantrethSetupRecord *))OsLibraryGetProc(m_library, "VantrethSetup");
        m_getLog = (void (*)(VantrethLog *))OsLibraryGetProc(m_library, "VantrethGetLog");
        ASSERT_TRUE(m_setup && m_getLog);
        Configure(STEREO_22K);
        SetMusicPath(ProgramDir().c_str());
        SoundEngine::SetUp();
    }
    void TearDown () override {
        SoundEngine::TearDown();
        SetMusicPath(nullptr);
        OsLibraryFree(m_library);
    }
    void Configure (const SndWaveFormat & format, int refuseStart = 0, int refuseInit = 0) {
        // The record takes refuseInit before refuseStart, the reverse of this method's parameters.
        VantrethSetupRecord setup{ format, refuseInit, refuseStart, -500 };
        m_setup(&setup);
    }
    VantrethLog Log () {
        VantrethLog log{};
        m_getLog(&log);
        return log;
    }
    HMusic Create (uint32_t flags = 0) {
        SndInfo info{};
        info.flags = SND_TYPE_MUSIC | flags;
        return SndMusicCreate(Fixture("long.mp3").c_str(), info);
    }
    // Loads the plug-in afresh, for settings that are read only at initialisation.
    void Restart () {
        SndDestroy();
        SndInit(1);
        SndUpdate();
    }
};

} // namespace

TEST(SndPlugin, NoMusicSystemMeansNoPlugin) {
    SetMusicPath(nullptr);
    EXPECT_FALSE(SndPluginLoad());
    EXPECT_EQ(SndGetMusicPluginState(), 0u);
    int32_t record[SND_PLUGIN_START_WORDS] = { 1 };
    EXPECT_EQ(SndPluginStart(record), 0u);
    // A music system whose directory lacks the library: state 1.
    SetMusicPath(L"C:\\no-such-music-system");
    EXPECT_FALSE(SndPluginLoad());
    EXPECT_EQ(SndGetMusicPluginState(), 1u);
    // Unloading keeps state 1. Only the next load clears it, as the end of this test shows once
    // the path is gone.
    SndPluginUnload();
    EXPECT_EQ(SndGetMusicPluginState(), 1u);
    SetMusicPath(nullptr);
    SndPluginUnload();
    EXPECT_FALSE(SndPluginLoad());
    EXPECT_EQ(SndGetMusicPluginState(), 0u);
}

TEST_F(Plugin, LoadedReadyPlayingAndBackThroughTheStates) {
    EXPECT_EQ(SndGetMusicPluginState(), 2u);
    EXPECT_EQ(Log().inits, 1);
    SndSetMusicState(7, 0);
    SndSetMusicMap(12);
    SndMusicSetPluginParams(4, 5, 6);
    HMusic music = Create();
    ASSERT_TRUE(WaitMusicState(music, 2));
    EXPECT_EQ(SndGetMusicPluginState(), 3u);
    VantrethLog log = Log();
    EXPECT_EQ(log.starts, 1);
    // After the leading 1 come the music state 7, the map 12 and the three plug-in parameters, in
    // the order they were set above.
    const int32_t expected[6] = { 1, 7, 12, 4, 5, 6 };
    EXPECT_EQ(std::memcmp(log.lastRecord, expected, sizeof(expected)), 0);
    // The plug-in's volume is the music's base volume; its tone fills the
    // ring as it plays.
    EXPECT_EQ(SndMusicGetInfo(music)->volume, -500);
    EXPECT_NE(log.lastVolumeToken, 0u);
    uint64_t before = log.bytes;
    // Four seconds at 88200 bytes a second, less one 4-byte block: at least 352796 bytes must have
    // been fetched before any time is advanced.
    EXPECT_GE(before, 88200u * 4 - 4);
    for (int i = 0; i < 10; ++i)
        Advance(200);
    EXPECT_GT(Log().bytes, before);
    // Stopping ends the stream task, which stops the instance.
    HandleClose(music);
    // The music goes away only as the engine is advanced, so wait for it, but for ten steps at
    // most.
    for (int i = 0; i < 10 && SndMusicGetCount(); ++i)
        Advance(100);
    EXPECT_EQ(SndMusicGetCount(), 0u);
    EXPECT_EQ(Log().stops, 1);
    EXPECT_EQ(SndGetMusicPluginState(), 2u);
    // The decode side's stop unloads it.
    SndDestroy();
    EXPECT_EQ(SndGetMusicPluginState(), 0u);
    EXPECT_EQ(Log().destroys, 1);
}

TEST_F(Plugin, ARefusedStartOrAFileOnlyMusicPlaysTheFile) {
    Configure(STEREO_22K, 1);
    HMusic refused = Create();
    ASSERT_TRUE(WaitMusicState(refused, 2));
    EXPECT_EQ(SndGetMusicPluginState(), 2u);
    EXPECT_EQ(SndMusicGetInfo(refused)->volume, 0);
    HandleClose(refused);
    for (int i = 0; i < 10 && SndMusicGetCount(); ++i)
        Advance(100);
    Configure(STEREO_22K);
    HMusic file = Create(SND_FLAG_MUSIC_FILE);
    ASSERT_TRUE(WaitMusicState(file, 2));
    EXPECT_EQ(Log().starts, 0);
    EXPECT_EQ(SndGetMusicPluginState(), 2u);
    HandleClose(file);
}

TEST_F(Plugin, FormatsTheRingCannotTakeAreRefusedAndTheFilePlays) {
    struct Case {
        const char * name;
        SndWaveFormat format;
    };
    // Each case spoils one property of a usable 16-bit PCM format. The last is well formed but too
    // big: four seconds at 384000 bytes are 1536000.
    const Case cases[] = {
        { "block align 0", { 1, 2, 22050, 88200, 0, 16, 0 } },
        { "byte rate 0", { 1, 2, 22050, 0, 4, 16, 0 } },
        { "rate 0", { 1, 2, 0, 0, 4, 16, 0 } },
        { "8-bit", { 1, 1, 22050, 22050, 1, 8, 0 } },
        { "three channels", { 1, 3, 22050, 132300, 6, 16, 0 } },
        { "not PCM", { 3, 2, 22050, 176400, 8, 32, 0 } },
        { "block align too large", { 1, 2, 22050, 176400, 8, 16, 0 } },
        // Four seconds of it pass the largest sound a device makes
        // without data (the Ovra device asserts on it).
        { "96 kHz stereo", { 1, 2, 96000, 384000, 4, 16, 0 } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Configure(c.format);
        // The log runs on through all the cases, so each one compares with the count before it.
        int starts = Log().starts;
        HMusic music = Create();
        ASSERT_TRUE(WaitMusicState(music, 2));
        // The start itself succeeds. It is the format, asked for afterwards, that makes the engine
        // turn to the file.
        EXPECT_EQ(Log().starts, starts + 1);
        // The music plays its file; the refused instance stops once its
        // task is collected.
        EXPECT_TRUE(SndMusicGetInfo(music)->flags & SND_FLAG_MUSIC_FILE);
        Advance(200);
        EXPECT_EQ(SndGetMusicPluginState(), 2u);
        HandleClose(music);
        for (int i = 0; i < 10 && SndMusicGetCount(); ++i)
            Advance(100);
        ASSERT_EQ(SndMusicGetCount(), 0u);
    }
}

TEST_F(Plugin, AFailedInitializationLeavesStateOne) {
    Configure(STEREO_22K, 0, 1);
    // SetUp has already initialised the plug-in successfully, so the refusal shows only after a
    // second start.
    Restart();
    EXPECT_EQ(SndGetMusicPluginState(), 1u);
    HMusic music = Create();
    ASSERT_TRUE(WaitMusicState(music, 2));
    // The failed load cleared the entry points, so no start reaches the library.
    EXPECT_EQ(Log().starts, 0);
    HandleClose(music);
}
