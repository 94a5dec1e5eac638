// The Ovra device on the Ovra library, playing through its automatic output
// in real time. The cases that need what the library cannot produce here
// (driver tables, speaker modes, start failures) run over the library's
// double in engine/sound/double.
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_memory.h"
#include "Ovra/win32/test/asio_standin.h"
#include "base/rtl/log.h"
#include "engine/sound/sndlocal.h"
#include "engine/sound/soundtestenv.h"
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <objbase.h>
#include <string>
#include <thread>

namespace {

// Checks the sound device in real time at two levels. OvraDeviceTest calls the device directly: a
// case initialises it, makes sounds with Create, starts them and lets UpdateUntil pump Update
// until the output has moved far enough. The other cases start the whole engine with SndInit and
// read the captured log to tell a working start from a fall back to silence. Cases that change a
// global key or the decode mode put it back, so that the next one starts from the usual state.
void * const WINDOW = reinterpret_cast<void *>(0x1234);
// 88200 bytes make a second (44100 samples of 2 bytes), which turns the sizes below into times:
// 22050 bytes last 250 ms, 8820 bytes 100 ms and 64 bytes, 32 samples, under 1 ms.
const SndWaveFormat MONO{ 1, 1, 44100, 88200, 2, 16, 0 };

class OvraDeviceTest : public testing::Test {
protected:
    SndDevice * m_device = SndGetOvraDevice();
    void SetUp () override {
        SndSetWindow(WINDOW);
        m_device->SetOptimizeStereo(false);
    }
    void TearDown () override {
        m_device->Destroy();
        SndSetWindow(nullptr);
    }
    SndDeviceSound * Create (uint32_t flags, unsigned bytes) { return m_device->CreateSound(flags, MONO, bytes, nullptr); }
    void Play (SndDeviceSound * sound, uint32_t flags) {
        // Zeroed, the info asks for outVolume 0, which is full volume in millibels, not silence.
        SndInfo info{};
        info.flags = flags;
        m_device->PlaySound(info, MONO, sound);
    }
    // Updates the device until the condition holds, for at most the given
    // time; answers whether it held.
    template <class TCondition>
    bool UpdateUntil (TCondition condition, unsigned ms) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // The condition comes before the deadline, so one that already holds needs no Update, and
        // one that comes true during the last sleep still counts.
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            m_device->Update();
            Sleep(5);
        }
        return true;
    }
};

// Only good for comparing two readings: the library holds memory of its own, so tests take a
// baseline first.
uint32_t BytesInUse () {
    return ovra::MemGetStats().m_bytesInUse;
}

} // namespace

TEST_F(OvraDeviceTest, TheLibraryListsNoPrimaryDriverSoTheDeviceIsUnknown) {
    ASSERT_TRUE(m_device->Initialize());
    EXPECT_STREQ(m_device->GetDeviceName(), "Unknown Device");
    EXPECT_EQ(m_device->GetEaxLevel(), 0u);
    EXPECT_FALSE(m_device->HasFailed());
    // The library's own list, as the device walks it.
    OvraSystemHandle system = nullptr;
    ASSERT_EQ(OvraSystemCreate(&system), ResultOk);
    int count = 0;
    ASSERT_EQ(OvraSystemGetNumDrivers(system, &count), ResultOk);
    // With an empty list the loop would check nothing and the case would pass without proof.
    EXPECT_GE(count, 1);
    for (int driver = 0; driver < count; ++driver) {
        char name[128] = {};
        ASSERT_EQ(OvraSystemGetDriverInfo(system, driver, name, (int)sizeof(name), nullptr), ResultOk);
        EXPECT_STRNE(name, "Primary Sound Driver");
    }
    OvraSystemRelease(system);
}

TEST_F(OvraDeviceTest, TheLastDuplicateReleasesTheOvraSound) {
    ASSERT_TRUE(m_device->Initialize());
    uint32_t before = BytesInUse();
    SndDeviceSound * first = Create(SND_FLAG_LOOPING, 8820);
    SndDeviceSound * second = m_device->DuplicateSound(first);
    Play(first, SND_FLAG_LOOPING);
    EXPECT_TRUE(m_device->IsPlaying(first));
    // Counts are per duplicate: the first one reaches 0 here although the second still lives, and
    // the memory stays above the baseline because the two share the sample.
    EXPECT_EQ(m_device->ReleaseSound(first), 0);
    EXPECT_GT(BytesInUse(), before);
    Play(second, SND_FLAG_LOOPING);
    EXPECT_TRUE(m_device->IsPlaying(second));
    // The second goes from 1 to 2 and back to 1 without stopping; only the step to 0 frees the
    // shared sample and brings the memory back to the baseline.
    EXPECT_EQ(m_device->AddRefSound(second), 2);
    EXPECT_EQ(m_device->ReleaseSound(second), 1);
    EXPECT_TRUE(m_device->IsPlaying(second));
    EXPECT_EQ(m_device->ReleaseSound(second), 0);
    EXPECT_EQ(BytesInUse(), before);
}

TEST_F(OvraDeviceTest, ChannelsPlayInRealTimeAndStopLoopingEndsThePass) {
    ASSERT_TRUE(m_device->Initialize());
    // A quarter of a second, looping for ever.
    SndDeviceSound * sound = Create(SND_FLAG_LOOPING, 22050);
    SndInfo info{};
    info.flags = SND_FLAG_LOOPING | SND_FLAG_3D | SND_FLAG_PAN;
    info.outVolume = -2000;
    info.position = { 4, 5, 6 };
    m_device->PlaySound(info, MONO, sound);
    unsigned position = 0, highest = 0;
    bool wrapped = UpdateUntil(
        [&] {
            EXPECT_TRUE(m_device->GetPlayPosition(sound, &position));
            // Positions are byte offsets within the sound, below its 22050 bytes and even since a
            // sample takes 2.
            EXPECT_LT(position, 22050u);
            EXPECT_EQ(position % 2, 0u);
            // A position below the highest seen means the sound began again: after 21000, a
            // reading of 300 ends the wait, whereas a repeated 21000 does not. A pass lasts 250
            // ms, so 3 s leave room for about twelve.
            if (position < highest)
                return true;
            highest = position;
            return false;
        },
        3000);
    EXPECT_TRUE(wrapped) << "no loop within 3 s; highest position " << highest;
    EXPECT_GT(highest, 0u);
    EXPECT_TRUE(m_device->IsPlaying(sound));
    // Looping stops right after a wrap, when most of the 250 ms pass is still to come, so the
    // sound must still be playing at the next check and end by itself soon after.
    EXPECT_EQ(m_device->StopLooping(sound), 1);
    EXPECT_TRUE(m_device->IsPlaying(sound));
    EXPECT_TRUE(UpdateUntil([&] { return !m_device->IsPlaying(sound); }, 2000)) << "still playing 2 s after the last pass began";
    // The lock wraps at the sound's end.
    void *p1 = nullptr, *p2 = nullptr;
    unsigned l1 = 0, l2 = 0;
    // The sound has 22050 bytes: 200 remain from offset 21850 to the end, and the other 200 of the
    // 400 come from its start, as the second part.
    ASSERT_TRUE(m_device->LockSound(sound, 21850, 400, &p1, &l1, &p2, &l2));
    EXPECT_EQ(l1, 200u);
    EXPECT_EQ(l2, 200u);
    EXPECT_TRUE(p2);
    std::memset(p1, 0x11, l1);
    std::memset(p2, 0x22, l2);
    EXPECT_EQ(m_device->UnlockSound(sound, p1, l1, p2, l2), 1);
    m_device->ReleaseSound(sound);
}

// The WinMM setting (Zq.exe -sndwinmm) plays through the library's WinMM
// output, with its ring of ten blocks.
TEST_F(OvraDeviceTest, TheWinmmSettingPlaysThroughWinmm) {
    SndSetKeyValue(SND_KEY_OUTPUT_WINMM, true);
    // The result is kept and asserted only after the key is off again; a failed ASSERT here would
    // return at once and leave WinMM set for later cases.
    bool initialised = m_device->Initialize();
    SndSetKeyValue(SND_KEY_OUTPUT_WINMM, false);
    ASSERT_TRUE(initialised);
    EXPECT_EQ(OvraDeviceGetBufferCount(), 10u);
    SndDeviceSound * sound = Create(SND_FLAG_LOOPING, 22050);
    Play(sound, SND_FLAG_LOOPING);
    unsigned position = 0;
    EXPECT_TRUE(UpdateUntil([&] { return m_device->GetPlayPosition(sound, &position) && position > 0; }, 3000));
    EXPECT_TRUE(m_device->IsPlaying(sound));
    m_device->ReleaseSound(sound);
}

TEST_F(OvraDeviceTest, TwoReleasesAtOnceFreeTheSoundOnce) {
    ASSERT_TRUE(m_device->Initialize());
    // The library keeps a little for the first threads and channels it
    // meets: after the first rounds, a round that freed its sound once
    // leaves the memory in use as it found it.
    uint32_t settled = 0;
    for (int round = 0; round < 200; ++round) {
        SndDeviceSound * first = Create(0, 64);
        ASSERT_TRUE(first);
        SndDeviceSound * second = m_device->DuplicateSound(first);
        // Odd rounds release a second sound that was started, even rounds one that never played,
        // so both kinds meet the race.
        if (round % 2)
            Play(second, 0);
        std::thread other([&] { m_device->ReleaseSound(second); });
        m_device->ReleaseSound(first);
        other.join();
        if (round == 20)
            settled = BytesInUse();
        // Round 20 sets the figure and rounds 21 to 199 must match it exactly: a sound not freed
        // would show as growth.
        if (round > 20) {
            ASSERT_EQ(BytesInUse(), settled) << "round " << round;
        }
    }
}

TEST_F(OvraDeviceTest, TheEnginePlaysThroughOvra) {
    SndLoadCategories(nullptr);
    SndSetDevice(SND_DEVICE_OVRA);
    SndDecodeSetManual(true);
    LogQueue * log = LogQueueCreate(0);
    SndInit(1);
    ASSERT_FALSE(SndIsNullDevice());
    std::vector<std::wstring> lines = LoggedLines(log);
    LogQueueDestroy(log);
    EXPECT_FALSE(Contains(lines, L"Unable to initialize Ovra."));
    EXPECT_FALSE(Contains(lines, L"Sound failed to init"));
    HSound sound = SndPlay(sndtest::Fixture("mono.mp3").c_str(), SND_TYPE_EFFECT);
    // A pass decodes and the update after it collects the result, until no entry is pending; 5000
    // turns of about 1 ms bound the wait.
    for (int i = 0; i < 5000 && ISndCacheGetPendingCount(); ++i) {
        Sleep(1);
        SndDecodeRunPass();
        SndUpdate();
    }
    SndUpdate();
    EXPECT_TRUE(SndIsPlaying(sound));
    // Played in real time: still playing a little later.
    Sleep(50);
    SndUpdate();
    EXPECT_TRUE(SndIsPlaying(sound));
    HandleClose(sound);
    SndDestroy();
    SndDecodeSetManual(false);
}

namespace {

// The ASIO setting (Zq.exe -sndasio) through SndInit: the engine's start
// either plays through the driver or falls back to no sound, saying why.
class AsioSetting : public testing::Test {
protected:
    void SetUp () override { SndSetWindow(WINDOW); }
    void TearDown () override {
        SndSetWindow(nullptr);
        SndSetKeyValue(SND_KEY_OUTPUT_ASIO, false);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ASIO\\Ovra Stand-in");
        // The subkey goes first, because RegDeleteKey refuses a key that still has subkeys. Keys
        // that a case never made simply fail to delete, and the results are ignored.
        RegDeleteKeyA(HKEY_CLASSES_ROOT, (clsidKey() + "\\InprocServer32").c_str());
        RegDeleteKeyA(HKEY_CLASSES_ROOT, clsidKey().c_str());
    }
    static std::string clsidKey () {
        wchar_t * wide = nullptr;
        StringFromCLSID(OVRA_STANDIN_CLSID, &wide);
        char text[64] = {};
        WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof(text), nullptr, nullptr);
        CoTaskMemFree(wide);
        return std::string("CLSID\\") + text;
    }
    // A null value name writes the key's default value. The ASSERT leaves only this helper, not
    // the calling test.
    static void set (HKEY root, const std::string & path, const char * value, const std::string & data) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
        RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()), (DWORD)data.size() + 1);
        RegCloseKey(key);
    }
    // Registers the stand-in beside the test program, switching on its own.
    void registerStandin () {
        char path[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string dll = path;
        dll = dll.substr(0, dll.find_last_of("\\/") + 1) + "ovra_asio_standin.dll";
        // The module is not freed: m_state points into it, and Windows maps a DLL once per
        // process, so the driver loaded later from this path has the settings given here.
        HMODULE module = LoadLibraryA(dll.c_str());
        ASSERT_NE(module, nullptr);
        m_state = reinterpret_cast<StandinStateFn>(reinterpret_cast<void *>(GetProcAddress(module, "StandinGetState")));
        auto configure = reinterpret_cast<StandinConfigureFn>(reinterpret_cast<void *>(GetProcAddress(module, "StandinConfigure")));
        ASSERT_NE(configure, nullptr);
        StandinConfig config = { "Ovra Stand-in", 0, 2, { 16, 16 } /* 16-bit */, 256, 44100.0, false, false, false, true, true };
        configure(&config);
        set(HKEY_CLASSES_ROOT, clsidKey() + "\\InprocServer32", nullptr, dll);
        set(HKEY_CLASSES_ROOT, clsidKey() + "\\InprocServer32", "ThreadingModel", "Both");
        char clsid[64] = {};
        std::snprintf(clsid, sizeof(clsid), "%s", clsidKey().substr(6).c_str());
        set(HKEY_LOCAL_MACHINE, "SOFTWARE\\ASIO\\Ovra Stand-in", "clsid", clsid);
    }
    bool start (std::vector<std::wstring> * lines) {
        SndLoadCategories(nullptr);
        SndSetDevice(SND_DEVICE_OVRA);
        // Set before SndInit, since the output is chosen during the start. The key stays on until
        // TearDown.
        SndSetKeyValue(SND_KEY_OUTPUT_ASIO, true);
        LogQueue * log = LogQueueCreate(0);
        SndInit(1);
        *lines = LoggedLines(log);
        LogQueueDestroy(log);
        return !SndIsNullDevice();
    }
    StandinStateFn m_state = nullptr;
};

TEST_F(AsioSetting, WithoutADriverTheStartFallsBackToNoSound) {
    std::vector<std::wstring> lines;
    EXPECT_FALSE(start(&lines));
    EXPECT_TRUE(Contains(lines, L"Unable to initialize Ovra."));
    EXPECT_TRUE(Contains(lines, L"Sound failed to init"));
    SndDestroy();
}

TEST_F(AsioSetting, WithTheStandInRegisteredTheEnginePlaysThroughIt) {
    registerStandin();
    std::vector<std::wstring> lines;
    ASSERT_TRUE(start(&lines));
    EXPECT_FALSE(Contains(lines, L"Unable to initialize Ovra."));
    ASSERT_NE(m_state, nullptr);
    EXPECT_EQ(m_state()->m_started, 1);
    // The driver's periods keep coming while the engine runs.
    long switches = m_state()->m_switches;
    for (int i = 0; i < 200 && m_state()->m_switches < switches + 4; ++i)
        Sleep(5);
    EXPECT_GE(m_state()->m_switches, switches + 4);
    SndDestroy();
    // Readable after SndDestroy because the test keeps the DLL loaded; 0 shows that the engine let
    // go of its driver object.
    EXPECT_EQ(m_state()->m_instances, 0);
}

} // namespace
