// The DirectSound device under the platform's sound output (under Wine the
// ALSA null sink), with a hidden window.
#include <windows.h>

#include <mmreg.h>
#include <mmsystem.h>

#include <dsound.h>

#include "base/rtl/log.h"
#include "engine/sound/sndlocal.h"
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Builds a wide fixture path from ZQ_TEST_DIR. Each byte is widened on its own, so the directory
// and name must be plain ASCII. With the variable unset, "mono.mp3" becomes "/mono.mp3".
std::wstring DsFixture (const char name[]) {
    // getenv returns null for an unset variable, and std::string must not be built from null,
    // hence the test on the next line.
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
        // The window, the categories and the device choice are all set before SndInit, which
        // starts the device.
        SndSetWindow(m_window);
        SndLoadCategories(nullptr);
        SndSetDevice(SND_DEVICE_DSOUND);
        SndInit(1);
        // Without this check the tests could run against the null device and prove nothing about
        // DirectSound. A fatal failure in SetUp skips the test body, but TearDown still runs.
        ASSERT_FALSE(SndIsNullDevice()) << "DirectSound did not start";
    }
    void TearDown () override {
        // Undoes SetUp in reverse: the engine stops and forgets the window before the window is
        // destroyed.
        SndDestroy();
        SndSetWindow(nullptr);
        DestroyWindow(m_window);
    }
    // Runs updates for up to ms of real time, until done() holds.
    template <class F>
    bool RunUntil (unsigned ms, F done) {
        DWORD start = GetTickCount();
        // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        while (GetTickCount() - start < ms) {
            SndUpdate();
            if (done())
                return true;
            Sleep(10);
        }
        // One last look after the time is up, so a condition met during the final sleep still
        // counts. With ms at 0 this is the only check, and no update runs.
        return done();
    }
};

// Kept out of the optimiser's sight, so the faulting store stays in.
volatile int * volatile s_nowhere = nullptr;

// A listener that records what it is told and, when asked to, faults in
// CommitDeferredSettings as a broken driver would.
class FaultingListener final : public IDirectSound3DListener {
public:
    bool m_fault = false;
    int m_commits = 0;
    float m_position[3] = {};
    float m_orientation[6] = {};
    // Index 0 holds the apply flag of SetPosition, index 1 that of SetOrientation. The all-ones
    // start value is neither DS3D_IMMEDIATE nor DS3D_DEFERRED, so a setter that was not called
    // shows up.
    DWORD m_apply[2] = { ~0u, ~0u };

    STDMETHOD(QueryInterface)
    (REFIID, void ** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The count is a constant because the object lives on the test's stack: Release must never
    // delete it.
    STDMETHOD_(ULONG, AddRef)
    () override { return 1; }
    STDMETHOD_(ULONG, Release)
    () override { return 1; }
    STDMETHOD(GetAllParameters)
    (LPDS3DLISTENER) override { return E_NOTIMPL; }
    STDMETHOD(GetDistanceFactor)
    (LPD3DVALUE) override { return E_NOTIMPL; }
    STDMETHOD(GetDopplerFactor)
    (LPD3DVALUE) override { return E_NOTIMPL; }
    STDMETHOD(GetOrientation)
    (LPD3DVECTOR, LPD3DVECTOR) override { return E_NOTIMPL; }
    STDMETHOD(GetPosition)
    (LPD3DVECTOR) override { return E_NOTIMPL; }
    STDMETHOD(GetRolloffFactor)
    (LPD3DVALUE) override { return E_NOTIMPL; }
    STDMETHOD(GetVelocity)
    (LPD3DVECTOR) override { return E_NOTIMPL; }
    STDMETHOD(SetAllParameters)
    (LPCDS3DLISTENER, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(SetDistanceFactor)
    (D3DVALUE, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(SetDopplerFactor)
    (D3DVALUE, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(SetOrientation)
    (D3DVALUE xf, D3DVALUE yf, D3DVALUE zf, D3DVALUE xt, D3DVALUE yt, D3DVALUE zt, DWORD apply) override {
        const float values[6] = { xf, yf, zf, xt, yt, zt };
        std::copy(values, values + 6, m_orientation);
        m_apply[1] = apply;
        return S_OK;
    }
    STDMETHOD(SetPosition)
    (D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override {
        m_position[0] = x;
        m_position[1] = y;
        m_position[2] = z;
        m_apply[0] = apply;
        return S_OK;
    }
    STDMETHOD(SetRolloffFactor)
    (D3DVALUE, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(SetVelocity)
    (D3DVALUE, D3DVALUE, D3DVALUE, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(CommitDeferredSettings)
    () override {
        // Counted before the fault, so a commit that faults is still seen by the test.
        ++m_commits;
        if (m_fault)
            *s_nowhere = 1;
        return S_OK;
    }
};

// The lines logged since the reader opened, as "severity text".
std::vector<std::wstring> DrainLog (LogQueue * queue) {
    std::vector<std::wstring> lines;
    int severity = 0;
    // A null text ends the loop. The call fills in severity before the body reads it. Lines
    // already taken do not come back, so each drain shows only what was logged since the one
    // before.
    while (const wchar_t * text = LogQueueNext(queue, &severity))
        lines.push_back(std::to_wstring(severity) + L" " + text);
    return lines;
}

} // namespace

TEST(DirectSoundListener, CommitsDeferredSettingsAndSurvivesOneFault) {
    SndDevice * device = SndGetDsDevice();
    ASSERT_TRUE(device);
    FaultingListener listener;
    // The fake listener is a local, so the saved pointer has to go back before the test returns.
    void * saved = DsDeviceSetListenerForTest(&listener);
    LogQueue * log = LogQueueCreate(0);
    const std::wstring caught = L"2 DirectSound initialization exception caught";
    const std::wstring unhandled = L"2 DsDevice::UpdateListener(): Unhandled exception in CommitDeferredSettings().";

    device->UpdateListener({ 1.0f, 2.0f, 3.0f }, { 0.0f, 1.0f, 0.0f });
    EXPECT_EQ(listener.m_commits, 1);
    EXPECT_EQ(listener.m_position[0], 1.0f);
    EXPECT_EQ(listener.m_position[2], 3.0f);
    // Front vector first, then top: the direction (0, 1, 0) passed in arrives as the front, with
    // (0, 0, -1) as its top.
    const float orientation[6] = { 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(listener.m_orientation[i], orientation[i]) << i;
    // Both setters must defer, so that the single commit applies position and orientation
    // together.
    EXPECT_EQ(listener.m_apply[0], (DWORD)DS3D_DEFERRED);
    EXPECT_EQ(listener.m_apply[1], (DWORD)DS3D_DEFERRED);
    EXPECT_TRUE(DrainLog(log).empty());

    // The first fault is logged and the device plays on.
    listener.m_fault = true;
    device->UpdateListener({}, { 0.0f, 1.0f, 0.0f });
    EXPECT_EQ(listener.m_commits, 2);
    EXPECT_EQ(DrainLog(log), std::vector<std::wstring>{ caught });
    EXPECT_FALSE(device->HasFailed());

    // From the second on, the device fails.
    for (int i = 0; i < 2; ++i) {
        // The device remembers the earlier fault between calls. It also keeps trying to commit
        // once it has failed, so both rounds log the same two lines.
        device->UpdateListener({}, { 0.0f, 1.0f, 0.0f });
        EXPECT_EQ(DrainLog(log), (std::vector<std::wstring>{ caught, unhandled })) << i;
        EXPECT_TRUE(device->HasFailed());
    }

    LogQueueDestroy(log);
    DsDeviceSetListenerForTest(saved);
    // The device outlives this test, so the failure is cleared for whoever uses it next.
    device->ClearFailure();
}

TEST_F(DirectSound, ReportsTheDeviceOnce) {
    const std::string & report = DsDeviceLastReport();
    EXPECT_NE(report.find("3D channels  = "), std::string::npos) << report;
    EXPECT_NE(report.find("EAX support  = "), std::string::npos) << report;
    EXPECT_NE(report.find("Device count = "), std::string::npos) << report;
    SndDevice * device = SndGetDevice();
    EXPECT_STRNE(device->GetDeviceName(), "");
    // Level 0 passes too, so the test does not need EAX hardware.
    EXPECT_LE(device->GetEaxLevel(), 5u);
}

TEST_F(DirectSound, BuffersPlayDuplicateAndLock) {
    SndDevice * device = SndGetDevice();
    // PCM, mono, 22050 samples a second, 16 bits: 2 bytes a sample make 44100 bytes a second. The
    // 4410 bytes of silence below therefore last 0.1 s.
    SndWaveFormat format{ 1, 1, 22050, 44100, 2, 16, 0 };
    std::string silence(4410, '\0');
    SndDeviceSound * sound = device->CreateSound(SND_FLAG_PAN | SND_FLAG_PITCH, format, (unsigned)silence.size(), silence.data());
    ASSERT_TRUE(sound);
    SndDeviceSound * copy = device->DuplicateSound(sound);
    ASSERT_TRUE(copy);
    SndInfo info{};
    // Looping keeps so short a buffer playing through the checks that follow.
    info.flags = SND_FLAG_LOOPING;
    device->PlaySound(info, format, copy);
    EXPECT_TRUE(device->IsPlaying(copy));
    // The duplicate has a play state of its own; starting it leaves the source stopped.
    EXPECT_FALSE(device->IsPlaying(sound));
    // Below DirectSound's minimum of -10000, so this tries a volume outside its range.
    device->SetVolume(copy, -20000);
    device->SetPan(copy, -0.5f);
    device->SetFrequency(copy, 11025);
    void *p1 = nullptr, *p2 = nullptr;
    unsigned l1 = 0, l2 = 0;
    ASSERT_TRUE(device->LockSound(copy, 4000, 1000, &p1, &l1, &p2, &l2));
    EXPECT_EQ(l1 + l2, 1000u);
    // From offset 4000 to the end of the 4410 bytes there are 410; the other 590 come back through
    // p2.
    EXPECT_EQ(l1, 410u); // the rest wraps to the start
    device->UnlockSound(copy, p1, l1, p2, l2);
    // With looping off the buffer runs to its end. At 11025 samples a second one pass takes 0.2 s,
    // well within the 3 s allowed.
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
    // Checked after the one-shot has ended, which shows that the loop went round again and that
    // the longer stream is still running.
    EXPECT_TRUE(SndIsPlaying(loop));
    EXPECT_TRUE(SndIsPlaying(stream));
    EXPECT_EQ(SndGetStat(1), 1u);
    SndStop(loop, 200);
    SndStop(stream, 0);
    EXPECT_TRUE(RunUntil(3000, [] { return SndDecodeGetQueuedCount() == 0; })) << "the fade and the stream were not collected";
    // Stopping a sound does not close its handle; the caller does that for each one.
    for (HSound h : { once, loop, stream })
        HandleClose(h);
}

TEST_F(DirectSound, ChangingStereoOptimisationRestartsTheDevice) {
    HSound sound = SndPlay(DsFixture("mono.mp3").c_str(), SND_TYPE_EFFECT | SND_FLAG_LOOPING);
    // Waits for a real start first; otherwise the zero count expected after the restart would
    // prove nothing.
    ASSERT_TRUE(RunUntil(5000, [&] { return SndGetStat(0) == 1; })) << "the sound did not start";
    SndSetOptimizeStereo(true);
    // The device started again: the sound is lost, the engine plays on.
    EXPECT_FALSE(SndIsNullDevice());
    // The old handle stays open across the restart and can still be asked; it is closed at the
    // end.
    EXPECT_FALSE(SndIsPlaying(sound));
    EXPECT_EQ(SndGetStat(0), 0u);
    HSound again = SndPlay(DsFixture("mono.mp3").c_str(), SND_TYPE_EFFECT | SND_FLAG_LOOPING);
    EXPECT_TRUE(RunUntil(5000, [&] { return SndGetStat(0) == 1; })) << "no sound after the restart";
    // Puts the setting back for later tests, and the device must survive this change as well.
    SndSetOptimizeStereo(false);
    EXPECT_FALSE(SndIsNullDevice());
    HandleClose(sound);
    HandleClose(again);
}
