// The Ovra device over the library's double: driver tables, speaker modes,
// start failures, no free channel, the words each call is passed and calls
// that must not overlap, none of which the library produces on this machine.
#include "base/rtl/log.h"
#include "base/rtl/testcatch.h"
#include "engine/sound/double/ovradouble.h"
#include "engine/sound/sndlocal.h"
#include "engine/sound/soundtestenv.h"
#include <gtest/gtest.h>
#include <string>
#include <thread>

using namespace ovratest;

namespace {

// Only has to be non-null; no window stands behind it.
void * const WINDOW = reinterpret_cast<void *>(0x1234);

// The device is one object shared by all the tests, and the window, key values and quality live
// outside it. SetUp and TearDown therefore put back whatever a test may change, so that the order
// of the tests does not matter.
class OvraDeviceTest : public testing::Test {
protected:
    SndDevice * m_device = SndGetOvraDevice();
    void SetUp () override {
        Reset();
        SndSetWindow(WINDOW);
        m_device->SetOptimizeStereo(false);
    }
    void TearDown () override {
        // Destroys the device even when a test stopped early on a failed ASSERT, so the next one
        // can initialise it again.
        m_device->Destroy();
        SndSetWindow(nullptr);
        SndSetKeyValue(SND_KEY_FAST_BUFFER, 0);
        SndSetKeyValue(SND_KEY_OUTPUT_WINMM, 0);
        SndSetKeyValue(SND_KEY_OUTPUT_ASIO, 0);
        SndSetQuality(2);
        Reset();
    }
    // The default size is one second of the format: 44100 samples of 2 bytes.
    SndDeviceSound * Create (uint32_t flags, unsigned bytes = 44100 * 2) {
        SndWaveFormat format{ 1, 1, 44100, 88200, 2, 16, 0 };
        return m_device->CreateSound(flags, format, bytes, nullptr);
    }
    // These flags describe the play and are separate from those the sound was created with, so a
    // looping sound needs the flag in both calls.
    void Play (SndDeviceSound * sound, uint32_t flags) {
        SndInfo info{};
        info.flags = flags;
        SndWaveFormat format{ 1, 1, 44100, 88200, 2, 16, 0 };
        m_device->PlaySound(info, format, sound);
    }
};

} // namespace

TEST_F(OvraDeviceTest, TheDriverThatMatchesThePrimaryOneNamesTheDevice) {
    struct Case {
        const char * name;
        std::vector<Driver> drivers;
        const char * device;
        unsigned level; // capped at 3
    };
    // The name comes from the first other driver whose values equal those of the primary one. In
    // "eax 3", Other has 0x100 against 0x200 and is passed over for Card. Without a match the
    // level is 0 too, even though the lone Card in "no primary" has 0x200.
    const Case cases[] = {
        { "eax 4 capped", { { "Primary Sound Driver", 0x400, 1, 2, 5 }, { "Card", 0x400, 1, 2, 5 } }, "Card", 3 },
        { "eax 3", { { "Primary Sound Driver", 0x200, 1, 2, 5 }, { "Other", 0x100, 1, 2, 5 }, { "Card", 0x200, 1, 2, 5 } }, "Card", 3 },
        { "eax 2", { { "Primary Sound Driver", 0x100, 1, 2, 5 }, { "Card", 0x100, 1, 2, 5 } }, "Card", 2 },
        { "rates differ", { { "Primary Sound Driver", 0x100, 1, 2, 5 }, { "Card", 0x100, 1, 3, 5 } }, "Unknown Device", 0 },
        { "no primary", { { "Card", 0x200, 8000, 48000, 5 } }, "Unknown Device", 0 },
        { "first match wins", { { "Primary Sound Driver", 0, 1, 2, 2 }, { "A", 0, 1, 2, 2 }, { "B", 0x200, 1, 2, 2 } }, "A", 0 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Double().drivers = c.drivers;
        ASSERT_TRUE(m_device->Initialize());
        EXPECT_STREQ(m_device->GetDeviceName(), c.device);
        EXPECT_EQ(m_device->GetEaxLevel(), c.level);
        EXPECT_TRUE(Logged("GetDriverInfo 0 128 null"));
        // Each case initialises the same device again, so it must be destroyed before the next
        // pass.
        m_device->Destroy();
    }
}

TEST_F(OvraDeviceTest, SpeakerModesAndStereoOptimisation) {
    struct Case {
        int ovra;
        bool stereo;
        unsigned engine;
        const char * call;
    };
    // Library modes 4, 5 and 6 become engine modes 2, 3 and 4, and the others become 0. In the
    // last case stereo optimisation sends mode 2 to the library, while the engine is still told 4,
    // the mode the driver reported.
    const Case cases[] = {
        { 4, false, 2, "SetSpeakerMode 4" },
        { 5, false, 3, "SetSpeakerMode 5" },
        { 6, false, 4, "SetSpeakerMode 6" },
        { 3, false, 0, "SetSpeakerMode 3" },
        { 2, false, 0, "SetSpeakerMode 2" },
        { 6, true, 4, "SetSpeakerMode 2" },
    };
    for (const Case & c : cases) {
        // Packs both inputs into one number: 61 is mode 6 with stereo optimisation, 60 the same
        // mode without it.
        SCOPED_TRACE(c.ovra * 10 + c.stereo);
        Reset();
        Double().drivers = { { "Card", 0, 1, 2, c.ovra } };
        m_device->SetOptimizeStereo(c.stereo);
        ASSERT_TRUE(m_device->Initialize());
        EXPECT_EQ(m_device->GetSpeakerMode(), c.engine);
        EXPECT_TRUE(Logged(c.call));
        m_device->Destroy();
    }
}

TEST_F(OvraDeviceTest, MixingBuffersAndOutputByKeyValue) {
    struct Case {
        const char * name;
        uint32_t caps;
        uint32_t key;
        int quality;
        unsigned buffers;
        const char * output;
    };
    // Quality alone gives 8, 8, 6, 4 and 4 buffers. The other rows show what overrides it:
    // "emulated" gets 10 where quality 4 would give 4, "fast buffer" gets 4 instead of 8, and
    // "winmm" gets 10 instead of 6. "asio" changes the output but keeps the 6 of quality 2.
    const Case cases[] = {
        { "emulated", 0x2, 0, 4, 10, nullptr },
        { "fast buffer", 0, SND_KEY_FAST_BUFFER, 0, 4, nullptr },
        { "quality 0", 0, 0, 0, 8, nullptr },
        { "quality 1", 0, 0, 1, 8, nullptr },
        { "quality 2", 0, 0, 2, 6, nullptr },
        { "quality 3", 0, 0, 3, 4, nullptr },
        { "quality 4", 0, 0, 4, 4, nullptr },
        { "winmm", 0, SND_KEY_OUTPUT_WINMM, 2, 10, "SetOutput 7" },
        { "asio", 0, SND_KEY_OUTPUT_ASIO, 2, 6, "SetOutput 10" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Double().drivers = { { "Card", c.caps, 1, 2, 2 } };
        SndSetQuality(c.quality);
        // Writes all three keys on every pass, because a key set for one case would otherwise
        // still be on in the next. A case whose key is 0 matches none of them and turns them all
        // off.
        for (uint32_t key : { SND_KEY_FAST_BUFFER, SND_KEY_OUTPUT_WINMM, SND_KEY_OUTPUT_ASIO })
            SndSetKeyValue(key, key == c.key);
        ASSERT_TRUE(m_device->Initialize());
        EXPECT_EQ(OvraDeviceGetBufferCount(), c.buffers);
        // Init has to be the last call: the channel count and the output are chosen before the
        // library starts.
        EXPECT_EQ(Double().calls.back(), "Init 128 0 null");
        EXPECT_TRUE(Logged("SetSoftwareChannels 128"));
        if (c.output)
            EXPECT_TRUE(Logged(c.output));
        else
            EXPECT_FALSE(Logged("SetOutput 7") || Logged("SetOutput 10"));
        m_device->Destroy();
    }
}

TEST_F(OvraDeviceTest, StartFailuresAreLogged) {
    struct Case {
        const char * name;
        bool window, create, channels, init;
    };
    // Each row breaks one step of the start and leaves the others working, so every way out of
    // Initialize is taken once.
    const Case cases[] = {
        { "no window", false, false, false, false },
        { "create", true, true, false, false },
        { "software channels", true, false, true, false },
        { "init", true, false, false, true },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        SndSetWindow(c.window ? WINDOW : nullptr);
        Double().failCreate = c.create;
        Double().failSoftwareChannels = c.channels;
        Double().failInit = c.init;
        // The queue must exist before Initialize runs in order to catch the line it logs.
        LogQueue * log = LogQueueCreate(0);
        EXPECT_FALSE(m_device->Initialize());
        EXPECT_TRUE(Contains(LoggedLines(log), L"Unable to initialize Ovra."));
        LogQueueDestroy(log);
        // Matters most for the last two cases, where the system has been created by the time a
        // later step fails and must be released again.
        EXPECT_FALSE(Double().systemLive);
    }
}

TEST_F(OvraDeviceTest, ModeWordsAndTheZeroBufferLimit) {
    ASSERT_TRUE(m_device->Initialize());
    struct Case {
        uint32_t flags;
        uint32_t mode;
    };
    // Looping, streaming and a loop count all end the word in 2 where a plain sound has 1. A 3D
    // sound has 0x10 in place of 0x8 and adds 0x80000, so 0x1849 becomes 0x81851.
    const Case cases[] = {
        { SND_FLAG_LOOPING, 0x184A },
        { SND_FLAG_LOOPING | SND_FLAG_3D, 0x81852 },
        { 0, 0x1849 },
        { SND_FLAG_STREAMING, 0x184A },
        { SND_FLAG_LOOP_COUNT | SND_FLAG_3D, 0x81852 },
        { SND_FLAG_3D, 0x81851 },
    };
    for (const Case & c : cases) {
        SndDeviceSound * sound = Create(c.flags);
        ASSERT_TRUE(sound);
        // The double appends each sound it makes, so the last one belongs to the Create just
        // above.
        const Sound * made = Double().sounds.back();
        EXPECT_EQ(made->mode, c.mode) << c.flags;
        EXPECT_EQ(made->info.size, 108);
        // The length is in bytes, not samples: 44100 samples of 2 bytes.
        EXPECT_EQ(made->info.length, 88200u);
        EXPECT_EQ(made->info.channels, 1);
        EXPECT_EQ(made->info.defaultFrequency, 44100);
        EXPECT_EQ(made->info.format, 2);
        m_device->ReleaseSound(sound);
    }
    // A sound made without data may be 1411200 bytes long at most; one byte more trips the
    // assertion.
    EXPECT_TRUE(Create(0, 1411200));
    // AssertionOf gives the text of the condition that failed, so rewording an assertion in the
    // device breaks these lines.
    EXPECT_EQ(AssertionOf([&] { Create(0, 1411201); }), "arrsize(buffer) >= bytes");
    EXPECT_EQ(AssertionOf([&] { m_device->AddRefSound(nullptr); }), "ovrasound");
    EXPECT_EQ(AssertionOf([&] { m_device->ReleaseSound(nullptr); }), "ovrasound");
}

TEST_F(OvraDeviceTest, ASoundWithoutAChannelIsSilentAndIgnoresChannelCalls) {
    ASSERT_TRUE(m_device->Initialize());
    // Set after Initialize and before the play, so the sound is created normally and only the play
    // finds no channel.
    Double().channelLimit = 0;
    SndDeviceSound * sound = Create(0);
    Play(sound, 0);
    EXPECT_FALSE(m_device->IsPlaying(sound));
    // Callers need not know whether a play got its channel: the setters return 0 as usual, and
    // only IsPlaying and GetPlayPosition answer false.
    EXPECT_EQ(m_device->SetVolume(sound, -100), 0);
    EXPECT_EQ(m_device->SetPan(sound, 0.5f), 0);
    EXPECT_EQ(m_device->SetFrequency(sound, 22050), 0);
    m_device->SetPosition(sound, { 1, 2, 3 });
    EXPECT_EQ(m_device->StopLooping(sound), 0);
    unsigned position = 1;
    EXPECT_FALSE(m_device->GetPlayPosition(sound, &position));
    m_device->ReleaseSound(sound);
}

TEST_F(OvraDeviceTest, APlayPassesTheSoundsSettingsToItsChannel) {
    ASSERT_TRUE(m_device->Initialize());
    SndDeviceSound * sound = Create(SND_FLAG_LOOPING);
    SndInfo info{};
    info.flags = SND_FLAG_LOOPING | SND_FLAG_3D | SND_FLAG_DISTANCE | SND_FLAG_PAN;
    // Volumes are in hundredths of a decibel, so -2000 is -20 dB, an amplitude of 0.1.
    info.outVolume = -2000;
    info.distance = 100.0f;
    info.pan = -0.5f;
    info.position = { 4, 5, 6 };
    // With the sound's distance of 100, the factors 0.3 and 100 give the minimum of 30 and the
    // maximum of 10000 expected below.
    m_device->Set3dSettings(1.0f, 0.3f, 100.0f, 1080.0f);
    SndWaveFormat format{ 1, 1, 44100, 88200, 2, 16, 0 };
    m_device->PlaySound(info, format, sound);
    const Channel & c = Double().channels.back();
    EXPECT_FALSE(c.paused);
    EXPECT_NEAR(c.volume, 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(c.pan, -0.5f);
    EXPECT_FLOAT_EQ(c.minDistance, 30.0f);
    EXPECT_FLOAT_EQ(c.maxDistance, 10000.0f);
    EXPECT_FLOAT_EQ(c.position.z, 6.0f);
    // A looping sound is given -1, not a number of repeats.
    EXPECT_EQ(c.loopCount, -1);
    EXPECT_TRUE(Logged("Set3DSettings 1 0.0254 1"));
    m_device->ReleaseSound(sound);
}


// Two threads make different device calls on one sound, and the double notes whether one library
// call began while another was still running. The device has to serialise them itself, since the
// test takes no lock.
TEST_F(OvraDeviceTest, CallsFromTwoThreadsNeverOverlap) {
    ASSERT_TRUE(m_device->Initialize());
    Double().spin = 2000;
    SndDeviceSound * sound = Create(SND_FLAG_LOOPING);
    Play(sound, SND_FLAG_LOOPING);
    std::thread other([&] {
        for (int i = 0; i < 300; ++i) {
            unsigned position;
            m_device->GetPlayPosition(sound, &position);
            void *p1, *p2;
            unsigned l1, l2;
            // Unlocks only after a successful lock, handing back the same two pointers and
            // lengths. The region may come in two parts when it wraps round the end of the buffer.
            if (m_device->LockSound(sound, 0, 64, &p1, &l1, &p2, &l2))
                m_device->UnlockSound(sound, p1, l1, p2, l2);
        }
    });
    for (int i = 0; i < 300; ++i) {
        m_device->SetVolume(sound, -i);
        m_device->IsPlaying(sound);
        m_device->Update();
        m_device->UpdateListener({ 0, 0, 0 }, { 0, 1, 0 });
    }
    // The other thread must be finished before the result is read and the sound released, as it
    // uses the sound until its last pass.
    other.join();
    EXPECT_FALSE(Double().overlapped.load());
    m_device->ReleaseSound(sound);
}
