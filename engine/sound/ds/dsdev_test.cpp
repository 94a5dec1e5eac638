// The DirectSound device under the platform's sound output (under Wine the
// ALSA null sink), with a hidden window.
#include <windows.h>

#include "engine/sound/sndlocal.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

std::wstring DsFixture (const char name[]) {
    const char * dir = getenv("ZQ_TEST_DIR");
    std::string path = std::string(dir ? dir : "") + "/" + name;
    return std::wstring(path.begin(), path.end());
}

class DirectSound : public testing::Test {
protected:
    HWND m_window = nullptr;
    void SetUp () override {
        m_window = CreateWindowExA(0, "STATIC", "zq sound test", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(m_window);
        SndSetWindow(m_window);
        SndLoadCategories(nullptr);
        SndSetDevice(SND_DEVICE_DSOUND);
        SndInit(1);
        ASSERT_FALSE(SndIsNullDevice()) << "DirectSound did not start";
    }
    void TearDown () override {
        SndDestroy();
        SndSetWindow(nullptr);
        DestroyWindow(m_window);
    }
    // Runs updates for up to ms of real time, until done() holds.
    template <class F>
    bool RunUntil (unsigned ms, F done) {
        DWORD start = GetTickCount();
        while (GetTickCount() - start < ms) {
            SndUpdate();
            if (done())
                return true;
            Sleep(10);
        }
        return done();
    }
};

} // namespace

TEST_F(DirectSound, ReportsTheDeviceOnce) {
    const std::string & report = DsDeviceLastReport();
    EXPECT_NE(report.find("3D channels  = "), std::string::npos) << report;
    EXPECT_NE(report.find("EAX support  = "), std::string::npos) << report;
    EXPECT_NE(report.find("Device count = "), std::string::npos) << report;
    SndDevice * device = SndGetDevice();
    EXPECT_STRNE(device->GetDeviceName(), "");
    EXPECT_LE(device->GetEaxLevel(), 5u);
}

TEST_F(DirectSound, BuffersPlayDuplicateAndLock) {
    SndDevice * device = SndGetDevice();
    SndWaveFormat format{ 1, 1, 22050, 44100, 2, 16, 0 };
    std::string silence(4410, '\0');
    SndDeviceSound * sound = device->CreateSound(SND_FLAG_PAN | SND_FLAG_PITCH, format, (unsigned)silence.size(), silence.data());
    ASSERT_TRUE(sound);
    SndDeviceSound * copy = device->DuplicateSound(sound);
    ASSERT_TRUE(copy);
    SndInfo info{};
    info.flags = SND_FLAG_LOOPING;
    device->PlaySound(info, format, copy);
    EXPECT_TRUE(device->IsPlaying(copy));
    EXPECT_FALSE(device->IsPlaying(sound));
    device->SetVolume(copy, -20000);
    device->SetPan(copy, -0.5f);
    device->SetFrequency(copy, 11025);
    void *p1 = nullptr, *p2 = nullptr;
    unsigned l1 = 0, l2 = 0;
    ASSERT_TRUE(device->LockSound(copy, 4000, 1000, &p1, &l1, &p2, &l2));
    EXPECT_EQ(l1 + l2, 1000u);
    EXPECT_EQ(l1, 410u); // the rest wraps to the start
    device->UnlockSound(copy, p1, l1, p2, l2);
    device->StopLooping(copy);
    EXPECT_TRUE(RunUntil(3000, [&] { return !device->IsPlaying(copy); })) << "the buffer did not stop at its end";
    device->ReleaseSound(copy);
    device->ReleaseSound(sound);
}

TEST_F(DirectSound, SoundsPlayAndEnd) {
    HSound once = SndPlay(DsFixture("mono.mp3").c_str(), SND_TYPE_EFFECT);
    HSound loop = SndPlay(DsFixture("mono.mp3").c_str(), SND_TYPE_EFFECT | SND_FLAG_LOOPING);
    HSound stream = SndPlay(DsFixture("long.mp3").c_str(), SND_TYPE_MUSIC);
    EXPECT_TRUE(RunUntil(5000, [&] { return !SndIsPlaying(once); })) << "the one-shot did not end";
    EXPECT_TRUE(SndIsPlaying(loop));
    EXPECT_TRUE(SndIsPlaying(stream));
    EXPECT_EQ(SndGetStat(1), 1u);
    SndStop(loop, 200);
    SndStop(stream, 0);
    EXPECT_TRUE(RunUntil(3000, [] { return SndDecodeGetQueuedCount() == 0; })) << "the fade and the stream were not collected";
    for (HSound h : { once, loop, stream })
        HandleClose(h);
}

TEST_F(DirectSound, ChangingStereoOptimisationRestartsTheDevice) {
    HSound sound = SndPlay(DsFixture("mono.mp3").c_str(), SND_TYPE_EFFECT | SND_FLAG_LOOPING);
    ASSERT_TRUE(RunUntil(5000, [&] { return SndGetStat(0) == 1; })) << "the sound did not start";
    SndSetOptimizeStereo(true);
    // The device started again: the sound is lost, the engine plays on.
    EXPECT_FALSE(SndIsNullDevice());
    EXPECT_FALSE(SndIsPlaying(sound));
    EXPECT_EQ(SndGetStat(0), 0u);
    HSound again = SndPlay(DsFixture("mono.mp3").c_str(), SND_TYPE_EFFECT | SND_FLAG_LOOPING);
    EXPECT_TRUE(RunUntil(5000, [&] { return SndGetStat(0) == 1; })) << "no sound after the restart";
    SndSetOptimizeStereo(false);
    EXPECT_FALSE(SndIsNullDevice());
    HandleClose(sound);
    HandleClose(again);
}
