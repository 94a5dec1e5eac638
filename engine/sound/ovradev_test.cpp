// The Ovra device on the Ovra library, playing through its automatic output
// in real time. The cases that need what the library cannot produce here
// (driver tables, speaker modes, start failures) run over the library's
// double in engine/sound/double.
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_memory.h"
#include "base/rtl/log.h"
#include "engine/sound/sndlocal.h"
#include "engine/sound/soundtestenv.h"
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

void * const WINDOW = reinterpret_cast<void *>(0x1234);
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
        SndInfo info{};
        info.flags = flags;
        m_device->PlaySound(info, MONO, sound);
    }
    // Updates the device until the condition holds, for at most the given
    // time; answers whether it held.
    template <class TCondition>
    bool UpdateUntil (TCondition condition, unsigned ms) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            m_device->Update();
            Sleep(5);
        }
        return true;
    }
};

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
    EXPECT_EQ(m_device->ReleaseSound(first), 0);
    EXPECT_GT(BytesInUse(), before);
    Play(second, SND_FLAG_LOOPING);
    EXPECT_TRUE(m_device->IsPlaying(second));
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
            EXPECT_LT(position, 22050u);
            EXPECT_EQ(position % 2, 0u);
            if (position < highest)
                return true;
            highest = position;
            return false;
        },
        3000);
    EXPECT_TRUE(wrapped) << "no loop within 3 s; highest position " << highest;
    EXPECT_GT(highest, 0u);
    EXPECT_TRUE(m_device->IsPlaying(sound));
    EXPECT_EQ(m_device->StopLooping(sound), 1);
    EXPECT_TRUE(m_device->IsPlaying(sound));
    EXPECT_TRUE(UpdateUntil([&] { return !m_device->IsPlaying(sound); }, 2000)) << "still playing 2 s after the last pass began";
    // The lock wraps at the sound's end.
    void *p1 = nullptr, *p2 = nullptr;
    unsigned l1 = 0, l2 = 0;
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
        if (round % 2)
            Play(second, 0);
        std::thread other([&] { m_device->ReleaseSound(second); });
        m_device->ReleaseSound(first);
        other.join();
        if (round == 20)
            settled = BytesInUse();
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
