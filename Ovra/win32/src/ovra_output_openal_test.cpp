#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_channeli.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_output_builtin.h"
#include "Ovra/src/ovra_sound_sample.h"
#include "Ovra/src/ovra_stream.h"
#include "Ovra/src/ovra_systemi.h"
#include "Ovra/win32/src/ovra_eax.h"
#include "Ovra/win32/src/ovra_output_openal_local.h"
#include "Ovra/win32/test/openal_standin.h"
#include <windows.h>

#include <array>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace ovra;

namespace {

AlStandinDevice Device (const char * name, const char * specifier, int minor, const char * extensions, int sources = 64) {
    AlStandinDevice d = {};
    std::strncpy(d.m_name, name, sizeof(d.m_name) - 1);
    std::strncpy(d.m_specifier, specifier, sizeof(d.m_specifier) - 1);
    d.m_major = 1;
    d.m_minor = minor;
    std::strncpy(d.m_extensions, extensions, sizeof(d.m_extensions) - 1);
    d.m_maxSources = sources;
    return d;
}

// A system on the OpenAL output over the stand-in library beside the
// test program.
class OpenAL : public ::testing::Test {
protected:
    void SetUp () override {
        // Windows gives a DLL that is already loaded the same module again and counts the loads,
        // so the entry points fetched here reach the same state as other users of this module in
        // the process.
        m_library = LoadLibraryA("openal32.dll");
        ASSERT_NE(m_library, nullptr);
        m_configure = reinterpret_cast<AlStandinConfigureFn>(reinterpret_cast<void *>(GetProcAddress(m_library, "AlStandinConfigure")));
        m_state = reinterpret_cast<AlStandinStateFn>(reinterpret_cast<void *>(GetProcAddress(m_library, "AlStandinGetState")));
        m_process = reinterpret_cast<AlStandinProcessFn>(reinterpret_cast<void *>(GetProcAddress(m_library, "AlStandinProcess")));
        m_queued = reinterpret_cast<AlStandinQueuedFn>(reinterpret_cast<void *>(GetProcAddress(m_library, "AlStandinQueued")));
        m_sourceAt = reinterpret_cast<AlStandinSourceAtFn>(reinterpret_cast<void *>(GetProcAddress(m_library, "AlStandinSourceAt")));
        ASSERT_TRUE(m_configure && m_state && m_process && m_queued && m_sourceAt);
        ASSERT_EQ(OvraSystemCreate(&m_system), ResultOk);
        // The output is chosen here but not initialised, so a test can call description()
        // functions straight away or set buffer sizes and limits before OvraSystemInit.
        ASSERT_EQ(OvraSystemSetOutput(m_system, 8), ResultOk);
    }
    // The order matters: the system is released first so that the counters show what it left
    // behind, and the library is freed last because m_state points into it. A test that forgets to
    // release something the output holds fails here and not in its own body.
    void TearDown () override {
        EXPECT_EQ(OvraSystemRelease(m_system), ResultOk);
        EXPECT_EQ(m_state()->m_openDevices, 0);
        EXPECT_EQ(m_state()->m_sources, 0);
        EXPECT_EQ(m_state()->m_buffers, 0);
        FreeLibrary(m_library);
    }
    void configure (std::initializer_list<AlStandinDevice> devices) {
        AlStandinConfig config = {};
        for (const AlStandinDevice & d : devices)
            config.m_devices[config.m_count++] = d;
        m_configure(&config);
    }
    const OutputDescription & description () const { return m_system->m_output->m_description; }
    OutputState * outputState () const { return &m_system->m_output->m_state; }

    HMODULE m_library = nullptr;
    // Entry points into m_library, valid from SetUp until FreeLibrary in TearDown. SetUp asserts
    // them together, so test bodies call them without a check.
    AlStandinConfigureFn m_configure = nullptr;
    AlStandinStateFn m_state = nullptr;
    AlStandinProcessFn m_process = nullptr;
    AlStandinQueuedFn m_queued = nullptr;
    AlStandinSourceAtFn m_sourceAt = nullptr;
    OvraSystemHandle m_system = nullptr;
};

// Four devices give two drivers: A2 shares the specifier A and counts as a repeat, and Old has
// version 1.0. That leaves A at index 0 and B at index 1, so index 2 is already out of range. The
// last two checks show that listing closes the devices and contexts it opened to ask for versions.
TEST_F(OpenAL, ListsEachDeviceOnceAndOnlyFromVersionOnePointOne) {
    configure({ Device("A", "A", 1, ""), Device("B", "B", 1, ""), Device("A2", "A", 1, ""), Device("Old", "Old", 0, "") });
    int count = 0;
    ASSERT_EQ(OvraSystemGetNumDrivers(m_system, &count), ResultOk);
    EXPECT_EQ(count, 2);
    char name[4] = {};
    ASSERT_EQ(OvraSystemGetDriverInfo(m_system, 1, name, sizeof(name), nullptr), ResultOk);
    EXPECT_STREQ(name, "B");
    EXPECT_EQ(OvraSystemGetDriverInfo(m_system, 2, name, sizeof(name), nullptr), ResultInvalidParameter);
    EXPECT_EQ(m_state()->m_openDevices, 0);
    EXPECT_EQ(m_state()->m_contexts, 0);
}

TEST_F(OpenAL, CapabilitiesAndVoicesFollowTheEaxExtension) {
    // When several EAX versions are listed the newest decides: the first case has 5.0 and 4.0 and
    // gets 128 voices, not 64. The last two cases have no extensions and differ in name only,
    // which turns 0x11 into 0x12 while the voices stay at 8.
    struct Case {
        const char * name;
        const char * extensions;
        uint32_t caps;
        int voices;
    };
    const Case cases[] = {
        { "Card", "EAX5.0 EAX4.0", 0x811, 128 },
        { "Card", "EAX4.0 EAX2.0", 0x411, 64 },
        { "Card", "EAX3.0", 0x211, 64 },
        { "Card", "EAX2.0", 0x111, 32 },
        { "Card", "", 0x11, 8 },
        { "Generic Software", "", 0x12, 8 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.extensions);
        configure({ Device(c.name, c.name, 1, c.extensions) });
        // The output keeps its device list once read. Clearing the flag makes it read the list
        // again, so this case sees its own device and not the one of the case before.
        m_system->m_output->m_driversRead = false;
        uint32_t caps = 0;
        int low = 0, high = 0, mode = 0, hw2d = 0, hw3d = 0, total = 0;
        ASSERT_EQ(description().m_getDriverCapsEx2(outputState(), 0, &caps, &low, &high, &mode, &hw2d, &hw3d, &total), ResultOk);
        EXPECT_EQ(caps, c.caps);
        EXPECT_EQ(low, 44100);
        EXPECT_EQ(high, 44100);
        EXPECT_EQ(hw2d, c.voices);
        EXPECT_EQ(hw3d, c.voices);
        EXPECT_EQ(total, c.voices);
        EXPECT_EQ(m_state()->m_openDevices, 0);
    }
}

TEST_F(OpenAL, EaxFiveReportsItsSpeakerConfiguration) {
    struct Case {
        int config, mode;
    };
    // Negative and past 5: the mode asked with stays.
    const Case cases[] = { { 0, 2 }, { 1, 2 }, { 2, 3 }, { 3, 5 }, { 4, 0 }, { 5, 6 }, { 6, 4 }, { -1, 4 } };
    for (const Case & c : cases) {
        AlStandinDevice d = Device("Card", "Card", 1, "EAX5.0");
        d.m_eaxSpeakers = c.config;
        configure({ d });
        m_system->m_output->m_driversRead = false;
        uint32_t caps = 0;
        // Starts at 4, a value that configs 0 to 5 do not map to, so a mode left alone can be told
        // from one written. For 6 and -1 it is still 4 afterwards. The null pointers in the call
        // show that unwanted results may be left out.
        int mode = 4;
        ASSERT_EQ(description().m_getDriverCapsEx2(outputState(), 0, &caps, nullptr, nullptr, &mode, nullptr, nullptr, nullptr), ResultOk);
        EXPECT_EQ(mode, c.mode) << c.config;
        EXPECT_EQ(m_state()->m_eaxVersion[0], 6u);
        EXPECT_EQ(m_state()->m_eaxVersion[1], 2u);
    }
}

TEST_F(OpenAL, TheMixPlaysOnTheFirstSourcePastTheVoices) {
    // The device offers 256 sources and the output stops at 60. Two of them are set aside for the
    // two output channels, so the voices have 0 to 57 and the mix plays on 58. With 4 buffers to a
    // source, as asked for in the buffer size, that makes 240 buffers.
    configure({ Device("Card", "Card", 1, "EAX4.0", 256) });
    ASSERT_EQ(OvraSystemSetDSPBufferSize(m_system, 1024, 4), ResultOk);
    ASSERT_EQ(OvraSystemInit(m_system, 8, 0, nullptr), ResultOk);
    EXPECT_EQ(m_system->m_outputRate, 44100);
    EXPECT_EQ(m_state()->m_sources, 60); // EAX 4's limit
    EXPECT_EQ(m_state()->m_lastPlayed, 58u);
    EXPECT_EQ(m_state()->m_buffers, 60 * 4);
    const uint32_t mix = m_sourceAt(58);
    EXPECT_EQ(m_queued(mix), 4);
    // Two blocks played: the timer refills them and queues them again.
    m_process(mix, 2);
    // Waits up to a second, 200 times 5 ms, for the timer to bring the queue back to 4. The pause
    // after it lets more timer ticks pass, so that a block queued too many would show in the next
    // check.
    for (int i = 0; i < 200 && m_queued(mix) != 4; ++i)
        Sleep(5);
    Sleep(50);
    EXPECT_EQ(m_queued(mix), 4);
    uint32_t position = 0;
    ASSERT_EQ(description().m_getPosition(outputState(), &position), ResultOk);
    // The position moves in whole blocks of 1024 frames, so the remainder is 0 however many blocks
    // the timer has mixed by now.
    EXPECT_EQ(position % 1024, 0u);
    // Every block played: the source is started again.
    const int plays = m_state()->m_plays;
    // The play count was taken before this call, because the timer may restart the source as soon
    // as its four blocks are played. Read later, the count could already include the restart and
    // the wait would run out.
    m_process(mix, 4);
    for (int i = 0; i < 200 && m_state()->m_plays == plays; ++i)
        Sleep(5);
    EXPECT_GT(m_state()->m_plays, plays);
}

// The system's maximum of 3D hardware voices bounds the sources made.
TEST_F(OpenAL, TheSystemsThreeDimensionalVoiceLimitBoundsTheSources) {
    configure({ Device("Card", "Card", 1, "EAX4.0", 256) });
    EXPECT_EQ(m_system->m_hardwareLimits[3], 1000);
    // Has to be lowered before OvraSystemInit, where the sources are made. The limit of 10 counts
    // the mix's sources too, so with two output channels 8 are left as 3D voices.
    m_system->m_hardwareLimits[3] = 10;
    ASSERT_EQ(OvraSystemInit(m_system, 8, 0, nullptr), ResultOk);
    EXPECT_EQ(m_state()->m_sources, 10);
    int hw3d = 0;
    ASSERT_EQ(OvraSystemGetHardwareChannels(m_system, nullptr, &hw3d, nullptr), ResultOk);
    EXPECT_EQ(hw3d, 10 - m_system->m_outputChannels);
}

// Calls the output's init directly, so the error arrives as the output gives it. Channel counts of
// 3 and 5 fail with a driver call error, while one source for two channels fails earlier with an
// init error. In both cases the output has to clean up after itself, and a close after the failed
// init still returns ResultOk.
TEST_F(OpenAL, OutputChannelsWithoutAMixFormatAreRefused) {
    for (int channels : { 3, 5 }) {
        configure({ Device("Card", "Card", 1, "") });
        m_system->m_output->m_driversRead = false;
        int rate = 0, format = 0;
        EXPECT_EQ(description().m_init(outputState(), 0, 0, &rate, channels, &format, 1024, 4, nullptr), ResultOutputDriverCall) << channels;
        // The sources made before the format was looked for are gone again.
        EXPECT_EQ(m_state()->m_sources, 0);
        EXPECT_EQ(m_state()->m_openDevices, 0);
        EXPECT_EQ(description().m_close(outputState()), ResultOk);
    }
    // Fewer sources than output channels.
    configure({ Device("Card", "Card", 1, "", 1) });
    int rate = 0, format = 0;
    EXPECT_EQ(description().m_init(outputState(), 0, 0, &rate, 2, &format, 1024, 4, nullptr), ResultOutputInit);
    EXPECT_EQ(description().m_close(outputState()), ResultOk);
}

TEST_F(OpenAL, TheListenerIsSentRightHanded) {
    configure({ Device("Card", "Card", 1, "") });
    ASSERT_EQ(OvraSystemInit(m_system, 8, 0, nullptr), ResultOk);
    // The z axis changes sign on the way to OpenAL: position z 3 arrives as -3 and forward z 1 as
    // -1.
    const OvraVector position = { 1.0f, 2.0f, 3.0f }, forward = { 0.0f, 0.0f, 1.0f }, up = { 0.0f, 1.0f, 0.0f };
    ASSERT_EQ(OvraSystemSet3DListenerAttributes(m_system, 0, &position, nullptr, &forward, &up), ResultOk);
    // The second value, the units in a metre, scales the speed of sound: 340 times 2 gives the 680
    // checked below. The third reaches OpenAL unchanged as the rolloff. OvraSystemUpdate runs
    // before the checks, since that is the step that sends listener changes.
    ASSERT_EQ(OvraSystemSet3DSettings(m_system, 1.0f, 2.0f, 0.5f), ResultOk);
    ASSERT_EQ(OvraSystemUpdate(m_system), ResultOk);
    EXPECT_FLOAT_EQ(m_state()->m_listenerPosition[2], -3.0f);
    EXPECT_FLOAT_EQ(m_state()->m_listenerOrientation[2], -1.0f);
    EXPECT_FLOAT_EQ(m_state()->m_speedOfSound, 680.0f);
    EXPECT_FLOAT_EQ(m_state()->m_rolloff, 0.5f);
}

// These serve in two ways: as the property set that addresses a slot, and as the values in a
// source's list of the slots it feeds. The index is the reverb instance, so instance 3 belongs to
// entry 3.
const GUID EAX5_SLOTS[4] = {
    { 0x91F9590F, 0xC388, 0x407A, { 0x84, 0xB0, 0x1B, 0xAE, 0x0E, 0xF7, 0x1A, 0xBC } },
    { 0x8F5F7ACA, 0x9608, 0x4965, { 0x81, 0x37, 0x82, 0x13, 0xC7, 0xB9, 0xD9, 0xDE } },
    { 0x3C0F5252, 0x9834, 0x46F0, { 0xA1, 0xD8, 0x5B, 0x95, 0xC4, 0xA0, 0x0A, 0x30 } },
    { 0xE2EB0EAA, 0xE806, 0x45E7, { 0x9F, 0x86, 0x06, 0xC1, 0x57, 0x1A, 0x6F, 0xA3 } },
};
// The property set for the settings of a single source under EAX 5; the source's name goes in the
// call next to it.
const GUID EAX5_SOURCE = { 0x5EDF82F0, 0x24A7, 0x4F38, { 0x8E, 0x64, 0x2F, 0x09, 0xCA, 0x05, 0xDE, 0xE1 } };
// In a source's slot list this entry names no slot.
const GUID NULL_GUID = {};

// The OpenAL output with voices: sounds made in hardware mode play on
// them. No mix runs unless a test plays the mix source's buffers, so the
// tests refill voices themselves, as a mix would.
class OpenALVoices : public OpenAL {
protected:
    void SetUp () override {
        // The base comes first because it loads the library the next lines look into. Its
        // assertions return from the base function alone, so the code here runs on regardless.
        OpenAL::SetUp();
        m_info = reinterpret_cast<AlStandinSourceInfoFn>(reinterpret_cast<void *>(GetProcAddress(m_library, "AlStandinSourceInfo")));
        m_eaxPut = reinterpret_cast<AlStandinEaxPutFn>(reinterpret_cast<void *>(GetProcAddress(m_library, "AlStandinEaxPut")));
        m_eaxRead = reinterpret_cast<AlStandinEaxReadFn>(reinterpret_cast<void *>(GetProcAddress(m_library, "AlStandinEaxRead")));
        ASSERT_TRUE(m_info && m_eaxPut && m_eaxRead);
        OpenALForgetLoadedSlots();
    }
    // Brings the system up on one device with blocks of 1024 frames, 4 of them. The buffer size is
    // set before the init that uses it. m_output is fetched last and belongs to this system, so
    // after reopen it is stale until start runs again.
    void start (AlStandinDevice device) {
        configure({ device });
        ASSERT_EQ(OvraSystemSetDSPBufferSize(m_system, 1024, 4), ResultOk);
        ASSERT_EQ(OvraSystemInit(m_system, 64, 0, nullptr), ResultOk);
        m_output = static_cast<OutputOpenAL *>(OutputPluginState(outputState()));
    }
    // A sound of frames whose channel c holds levels[c] throughout.
    OvraSoundHandle makeSound (uint32_t mode, int channels, uint32_t frames, int frequency, const float * levels = nullptr) {
        // The sound is made without a file, so its length is given in bytes: 4096 stereo frames
        // are 4096 * 2 * 2 = 16384. Mode flags passed in are joined with the hardware flag, and
        // the check on m_hardware catches a sound that was made without a hardware sample.
        OvraCreateSoundInfo info = {};
        info.size = sizeof(info);
        info.channels = channels;
        info.defaultFrequency = frequency;
        info.format = FormatPcm16;
        info.length = frames * 2 * (uint32_t)channels;
        OvraSoundHandle sound = nullptr;
        EXPECT_EQ(OvraSystemCreateSound(m_system, nullptr, mode | ModeHardware | ModeOpenUser, &info, &sound), ResultOk);
        auto * sample = static_cast<SoundSample *>(sound);
        EXPECT_NE(sample->m_hardware, nullptr);
        void *p1 = nullptr, *p2 = nullptr;
        uint32_t l1 = 0, l2 = 0;
        // The lock covers the whole sound from offset 0, so nothing wraps and the first part holds
        // the data. The samples are interleaved and k modulo the channel count picks the level.
        // The cast cuts the fraction: 0.5 becomes 16383 and 0.25 becomes 8191, the peaks that
        // tests look for. The unlock matters for looping samples, which renew their padding there.
        if (levels && sample->Lock(0, info.length, &p1, &p2, &l1, &l2) == ResultOk) {
            auto * pcm = static_cast<int16_t *>(p1);
            for (uint32_t k = 0; k < l1 / 2; ++k)
                pcm[k] = (int16_t)(levels[k % (uint32_t)channels] * 32767.0f);
            sample->Unlock(p1, p2, l1, l2);
        }
        return sound;
    }
    OvraChannelHandle play (OvraSoundHandle sound) {
        OvraChannelHandle channel = 0;
        EXPECT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultOk);
        return channel;
    }
    // Gives the hardware voice behind a channel handle, or null when the handle no longer names a
    // channel or the channel does not play on hardware. The flag has to be checked before the
    // cast, as m_real may be another kind of voice.
    static ChannelOpenAL * voiceOf (OvraChannelHandle handle) {
        ChannelI * channel = nullptr;
        if (ChannelFromHandle(handle, &channel) != ResultOk || !channel->m_realIsHardware)
            return nullptr;
        return static_cast<ChannelOpenAL *>(channel->m_real);
    }
    // What a mix does before a voice refills: the graph's edits land.
    OvraResult refill (ChannelOpenAL * voice) {
        // Pending graph edits are flushed before m_dspLock is taken, and the refill then runs
        // under the lock. Without the flush a voice just played could refill from a graph that
        // does not have its sound connected yet.
        m_system->m_requests.flush(m_system, false);
        OsCriticalSectionEnter(m_system->m_dspLock);
        OvraResult result = voice->refill();
        OsCriticalSectionLeave(m_system->m_dspLock);
        return result;
    }
    AlStandinSource source (const ChannelOpenAL * voice, int i) const {
        AlStandinSource info = {};
        EXPECT_EQ(m_info(voice->m_slots[i]->m_source, &info), 1);
        return info;
    }
    // Reads back the last value stored for a property, with source 0 for sets that belong to no
    // source. outSize receives the stored size, which may be larger than T: reading an int32_t can
    // report 36. A property that was not set reports -1, which lets tests tell a missing call from
    // a zero value.
    template <class T>
    T eax (const GUID & set, uint32_t property, uint32_t source, int * outSize = nullptr) const {
        T value = {};
        const int size = m_eaxRead(&set, property, source, &value, sizeof(value));
        if (outSize)
            *outSize = size;
        return value;
    }
    // A fresh system on the output, for another device.
    void reopen () {
        // The old system is released before the new one is made, so its devices and sources are
        // closed first. m_system then holds the new handle, which TearDown releases. Sounds of the
        // old system have to be released before this call.
        ASSERT_EQ(OvraSystemRelease(m_system), ResultOk);
        ASSERT_EQ(OvraSystemCreate(&m_system), ResultOk);
        ASSERT_EQ(OvraSystemSetOutput(m_system, 8), ResultOk);
    }
    ReverbEnvironment environment (int instance) const {
        ReverbEnvironment record = ReverbEnvironmentDefaults();
        record.m_instance = instance;
        // A room level that differs from the one the system sends at its start, so a test can tell
        // its own record from the starting one.
        record.m_room = -1000;
        return record;
    }

    AlStandinSourceInfoFn m_info = nullptr;
    AlStandinEaxPutFn m_eaxPut = nullptr;
    AlStandinEaxReadFn m_eaxRead = nullptr;
    // Set by start and owned by the system, not by the fixture.
    OutputOpenAL * m_output = nullptr;
};

TEST_F(OpenALVoices, TheSourcesBeforeTheMixsAreTheVoices) {
    start(Device("Card", "Card", 1, "EAX4.0", 256));
    int count2d = 0, count3d = 0;
    ASSERT_EQ(OvraSystemGetHardwareChannels(m_system, &count2d, &count3d, nullptr), ResultOk);
    EXPECT_EQ(count2d, 58);
    EXPECT_EQ(count3d, 58);
    EXPECT_EQ(m_output->m_firstMixSource, 58);
    // The mix's two sources are marked in use from the start, which keeps voices from taking them;
    // the 58 before them are free.
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(m_output->m_slots[i].m_inUse, i >= 58) << i;
}

TEST_F(OpenALVoices, ASoundTakesASourcePerChannelWhileAnyIsFree) {
    // Without EAX: 8 sources, 2 for the mix, 6 for the voices.
    start(Device("Card", "Card", 1, "", 8));
    OvraSoundHandle mono = makeSound(Mode2d, 1, 4096, 44100);
    OvraSoundHandle stereo = makeSound(Mode2d, 2, 4096, 44100);
    OvraSoundHandle six = makeSound(Mode2d, 6, 4096, 44100);
    // The six voice sources run down like this: mono takes 1 and leaves 5, the six-channel sound
    // takes 2 and leaves 3, stereo takes 2 and leaves 1, the next stereo gets that 1 and the last
    // gets none. Playing succeeds in each case, and a voice without sources still refills with
    // ResultOk.
    struct Case {
        OvraSoundHandle sound;
        int sources;
    };
    // In stereo a 6-channel sound takes two; once the sources run out a
    // voice plays on fewer, then on none.
    const Case cases[] = { { mono, 1 }, { six, 2 }, { stereo, 2 }, { stereo, 1 }, { stereo, 0 } };
    std::vector<OvraChannelHandle> channels;
    for (const Case & c : cases) {
        OvraChannelHandle channel = play(c.sound);
        ChannelOpenAL * voice = voiceOf(channel);
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(voice->m_sourceCount, c.sources) << channels.size();
        EXPECT_EQ(refill(voice), ResultOk);
        channels.push_back(channel);
    }
    ChannelOpenAL * voice = voiceOf(channels[2]);
    // The source's name is kept now, because the voice gives up its slots when it stops and could
    // not be asked for it afterwards.
    const uint32_t first = voice->m_slots[0]->m_source;
    EXPECT_EQ(source(voice, 0).m_queued, 4);
    // Stopped, the voice gives its sources back with their queues dropped.
    EXPECT_EQ(OvraChannelStop(channels[2]), ResultOk);
    AlStandinSource info = {};
    ASSERT_EQ(m_info(first, &info), 1);
    EXPECT_EQ(info.m_queued, 0);
    EXPECT_EQ(info.m_state, 0x1014);
    // The two sources just given back are enough for a whole stereo voice again.
    EXPECT_EQ(voiceOf(play(stereo))->m_sourceCount, 2);
    for (OvraSoundHandle sound : { mono, stereo, six })
        EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(OpenALVoices, EachChannelOfTheSoundStreamsToItsOwnSource) {
    start(Device("Card", "Card", 1, "", 8));
    const float levels[2] = { 0.5f, 0.0f };
    OvraSoundHandle sound = makeSound(Mode2d | ModeLoopNormal, 2, 44100, 44100, levels);
    OvraChannelHandle channel = play(sound);
    ChannelOpenAL * voice = voiceOf(channel);
    ASSERT_NE(voice, nullptr);
    ASSERT_EQ(voice->m_sourceCount, 2);
    // 30 degrees left and right, at distance 1, around the listener.
    for (int i = 0; i < 2; ++i) {
        const AlStandinSource info = source(voice, i);
        // Sine and cosine of 30 degrees give 0.5 to the side and 0.866 ahead, and ahead is
        // negative z in OpenAL. Reference and maximum distance are both 1, so OpenAL adds no
        // attenuation of its own to a 2D sound. Looping is off because the queue is fed block by
        // block.
        EXPECT_FLOAT_EQ(info.m_position[0], i == 0 ? -0.5f : 0.5f);
        EXPECT_FLOAT_EQ(info.m_position[2], -0.866f);
        EXPECT_EQ(info.m_relative, 1);
        EXPECT_FLOAT_EQ(info.m_reference, 1.0f);
        EXPECT_FLOAT_EQ(info.m_maximum, 1.0f);
        EXPECT_EQ(info.m_looping, 0);
        EXPECT_EQ(info.m_queued, 0); // the first refill fills them
    }
    // Taken after the play call and before the first refill, so the starts counted from here on
    // come from refills.
    const int plays = source(voice, 0).m_plays;
    // The first refill queues a whole set on each source and starts both.
    ASSERT_EQ(refill(voice), ResultOk);
    AlStandinSource left = source(voice, 0), right = source(voice, 1);
    EXPECT_EQ(left.m_queued, 4);
    EXPECT_EQ(right.m_queued, 4);
    // The left channel holds 0.5, which is 16383 in 16 bits, and the right holds silence. A mix-up
    // of the interleaved channels would show in one of these two peaks.
    EXPECT_NEAR(left.m_peak, 16383, 2);
    EXPECT_EQ(right.m_peak, 0);
    EXPECT_EQ(left.m_plays, plays + 1);
    EXPECT_EQ(right.m_plays, plays + 1);
    // Later refills replace what both sources have played.
    m_process(voice->m_slots[0]->m_source, 1);
    m_process(voice->m_slots[1]->m_source, 3);
    // One block was played on the left and three on the right. The smaller count, one, is replaced
    // on both, which leaves 0 processed on the left and 2 on the right. Replacing more on one side
    // would pull the two channels apart in time. The sources are still running, so the play count
    // stays.
    ASSERT_EQ(refill(voice), ResultOk);
    EXPECT_EQ(source(voice, 0).m_processed, 0);
    EXPECT_EQ(source(voice, 1).m_processed, 2);
    EXPECT_EQ(source(voice, 0).m_queued, 4);
    EXPECT_EQ(source(voice, 0).m_plays, plays + 1);
    // Run dry, both get a whole set again and start together.
    m_process(voice->m_slots[0]->m_source, 4);
    m_process(voice->m_slots[1]->m_source, 4);
    ASSERT_EQ(refill(voice), ResultOk);
    EXPECT_EQ(source(voice, 0).m_queued, 4);
    EXPECT_EQ(source(voice, 0).m_plays, plays + 2);
    EXPECT_EQ(source(voice, 1).m_plays, plays + 2);
    // Paused, the sources pause and nothing is refilled until resumed.
    ASSERT_EQ(OvraChannelSetPaused(channel, 1), ResultOk);
    EXPECT_EQ(source(voice, 0).m_state, 0x1013);
    // Blocks are marked as played while the voice is paused. The refill that follows returns
    // ResultOk but leaves both of them in place, and the first refill after resuming takes them
    // up.
    m_process(voice->m_slots[0]->m_source, 2);
    m_process(voice->m_slots[1]->m_source, 2);
    ASSERT_EQ(refill(voice), ResultOk);
    EXPECT_EQ(source(voice, 0).m_processed, 2);
    ASSERT_EQ(OvraChannelSetPaused(channel, 0), ResultOk);
    EXPECT_EQ(source(voice, 0).m_state, 0x1012);
    ASSERT_EQ(refill(voice), ResultOk);
    EXPECT_EQ(source(voice, 0).m_processed, 0);
    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
}

// The output's mixes refill the voices, half of them after each.
TEST_F(OpenALVoices, TheMixesRefillTheVoices) {
    start(Device("Card", "Card", 1, "", 8));
    const float levels[1] = { 0.25f };
    OvraSoundHandle sound = makeSound(Mode2d | ModeLoopNormal, 1, 44100, 44100, levels);
    ChannelOpenAL * voice = voiceOf(play(sound));
    ASSERT_NE(voice, nullptr);
    const int plays = source(voice, 0).m_plays;
    const uint32_t mix = m_sourceAt(m_output->m_firstMixSource);
    // Two played blocks call for two mixes. Half the voices are refilled after one and the other
    // half after the next, so this voice is reached whichever half it is in. The refill runs off
    // the timer, hence the wait of up to a second.
    m_process(mix, 2);
    for (int i = 0; i < 200 && source(voice, 0).m_queued != 4; ++i)
        Sleep(5);
    EXPECT_EQ(source(voice, 0).m_queued, 4);
    EXPECT_NEAR(source(voice, 0).m_peak, 8191, 2);
    EXPECT_EQ(source(voice, 0).m_plays, plays + 1);
    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(OpenALVoices, AVoiceAnswersForWhatItStreamed) {
    start(Device("Card", "Card", 1, "", 8));
    const float levels[1] = { 0.25f };
    OvraSoundHandle sound = makeSound(Mode2d | ModeLoopNormal, 1, 44100, 44100, levels);
    OvraChannelHandle channel = play(sound);
    ChannelOpenAL * voice = voiceOf(channel);
    ASSERT_NE(voice, nullptr);
    // Large enough for the 256 spectrum values below; the wave queries use the first 16.
    float values[256] = {};
    // The first query starts the history the refills write.
    (void)OvraChannelGetWaveData(channel, values, 16, 0);
    ASSERT_EQ(refill(voice), ResultOk);
    ASSERT_EQ(OvraChannelGetWaveData(channel, values, 16, 0), ResultOk);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(values[i], 0.25f, 1e-3f) << i;
    EXPECT_EQ(OvraChannelGetSpectrum(channel, values, 256, 0, 0), ResultOk);
    EXPECT_GT(values[0], 0.0f); // a constant is all at 0 Hz
    // The sound is mono, so channel 0 is the only one to ask for and 1 is refused.
    EXPECT_EQ(OvraChannelGetWaveData(channel, values, 16, 1), ResultInvalidParameter);
    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(OpenALVoices, PanPitchAndGainGoToEverySource) {
    start(Device("Card", "Card", 1, "", 8));
    OvraSoundHandle sound = makeSound(Mode2d, 1, 4096, 44100);
    OvraChannelHandle channel = play(sound);
    ChannelOpenAL * voice = voiceOf(channel);
    ASSERT_NE(voice, nullptr);
    struct Case {
        float pan, x, z;
    };
    // Pan turns the single source around the listener at distance 1: -1 is 30 degrees to the left,
    // 0 straight ahead and 1 is 30 degrees to the right. The distance stays the same, so panning
    // does not change the loudness by distance.
    const Case cases[] = { { -1.0f, -0.5f, -0.866f }, { 0.0f, 0.0f, -1.0f }, { 1.0f, 0.5f, -0.866f } };
    for (const Case & c : cases) {
        ASSERT_EQ(OvraChannelSetPan(channel, c.pan), ResultOk);
        EXPECT_NEAR(source(voice, 0).m_position[0], c.x, 1e-3f) << c.pan;
        EXPECT_NEAR(source(voice, 0).m_position[2], c.z, 1e-3f) << c.pan;
    }
    ASSERT_EQ(OvraChannelSetFrequency(channel, 22050.0f), ResultOk);
    // Pitch is the channel's frequency over the sound's own: 22050 / 44100 = 0.5.
    EXPECT_FLOAT_EQ(source(voice, 0).m_pitch, 0.5f);
    ASSERT_EQ(OvraChannelSetVolume(channel, 0.25f), ResultOk);
    EXPECT_FLOAT_EQ(source(voice, 0).m_gain, 0.25f);
    // A stereo sound at the centre keeps its two places.
    OvraSoundHandle stereo = makeSound(Mode2d, 2, 4096, 44100);
    OvraChannelHandle wide = play(stereo);
    ASSERT_EQ(OvraChannelSetPan(wide, 0.0f), ResultOk);
    // Source 1 is the right channel and stays 30 degrees to the right. Were the pan applied as for
    // a mono sound, both channels would end up straight ahead.
    EXPECT_FLOAT_EQ(source(voiceOf(wide), 1).m_position[0], 0.5f);
    // A 3D voice refuses pan.
    OvraSoundHandle spatial = makeSound(Mode3d, 1, 4096, 44100);
    EXPECT_EQ(voiceOf(play(spatial))->SetPan(0.5f), ResultInvalidParameter);
    for (OvraSoundHandle s : { sound, stereo, spatial })
        EXPECT_EQ(OvraSoundRelease(s), ResultOk);
}

TEST_F(OpenALVoices, SamplesRefuseCompressedPlayAndLocksPastTheirData) {
    start(Device("Card", "Card", 1, "", 8));
    OvraSoundHandle sound = makeSound(Mode2d, 1, 1000, 44100);
    SampleHardware * sample = static_cast<SoundSample *>(sound)->m_hardware;
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t l1 = 0, l2 = 0;
    // The sample has 1000 mono frames of 2 bytes, so 2000 bytes. A length of 2001 is refused, but
    // an offset of 1500 with a length of 1000 is allowed: it covers the last 500 bytes and then
    // the first 500, and the two lengths add up to what was asked.
    EXPECT_EQ(sample->LockData(0, 2001, &p1, &p2, &l1, &l2), ResultInvalidParameter);
    EXPECT_EQ(sample->LockData(1500, 1000, &p1, &p2, &l1, &l2), ResultOk); // wraps once
    EXPECT_EQ(l1 + l2, 1000u);
    ChannelOpenAL * voice = voiceOf(play(sound));
    ASSERT_NE(voice, nullptr);
    ChannelI * channel = voice->m_channel;
    // Set up again, the voice holds its one source, not two.
    ASSERT_EQ(voice->SetupSound(channel, sample), ResultOk);
    int used = 0;
    // Counts the slots below the mix's, since the mix's own are in use throughout. A second setup
    // that did not first give back the old source would count 2.
    for (int i = 0; i < m_output->m_firstMixSource; ++i)
        used += m_output->m_slots[i].m_inUse ? 1 : 0;
    EXPECT_EQ(used, 1);
    // The flag is set on the sample by hand to reach the refusal, and taken off again so that the
    // release meets the sample as it was created.
    sample->m_mode |= ModeCompressedSample;
    EXPECT_EQ(voice->SetupSound(channel, sample), ResultFormat);
    sample->m_mode &= ~ModeCompressedSample;
    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
}

// Only formats with a bit size make a sample: the block formats, the
// compressed ones among them, are refused when the sample is created.
TEST_F(OpenALVoices, ASampleOfAFormatWithoutABitSizeIsRefused) {
    start(Device("Card", "Card", 1, "", 8));
    for (uint32_t format : { 6u, 7u, 8u, 9u, 10u }) {
        CodecWaveFormat wave = {};
        wave.m_format = format;
        wave.m_channels = 1;
        wave.m_frequency = 44100;
        wave.m_lengthPcm = 640;
        wave.m_lengthBytes = 360;
        // Starts as null and has to be null after the refusal, so a caller that gets ResultFormat
        // has nothing to release.
        void * sample = nullptr;
        EXPECT_EQ(description().m_createSample(outputState(), Mode2d, &wave, &sample), ResultFormat) << format;
        EXPECT_EQ(sample, nullptr) << format;
    }
    CodecWaveFormat wave = {};
    wave.m_format = FormatPcm16;
    wave.m_channels = 1;
    wave.m_frequency = 44100;
    // No byte length is given for this format, and the sample is still made. Here the caller owns
    // it and releases it, as no sound does that for it.
    wave.m_lengthPcm = 640;
    void * sample = nullptr;
    ASSERT_EQ(description().m_createSample(outputState(), Mode2d, &wave, &sample), ResultOk);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(static_cast<SampleHardware *>(sample)->release(), ResultOk);
}

// A looping sample keeps the frames after its loop end filled with the
// loop's start, rewritten after each write.
TEST_F(OpenALVoices, ALoopingSampleKeepsItsPadding) {
    start(Device("Card", "Card", 1, "", 8));
    const float levels[1] = { 0.5f };
    OvraSoundHandle sound = makeSound(Mode2d | ModeLoopNormal, 1, 64, 44100, levels);
    auto * sample = static_cast<SampleOpenAL *>(static_cast<SoundSample *>(sound)->m_hardware);
    ASSERT_NE(sample, nullptr);
    // Points at the sample's own memory and not at a locked range, so indices past the sound's 64
    // frames, 0 to 63, show the padding.
    const auto * pcm = reinterpret_cast<const int16_t *>(sample->m_data.m_data);
    EXPECT_EQ(pcm[64], 16383);
    EXPECT_EQ(pcm[67], 16383);
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t l1 = 0, l2 = 0;
    ASSERT_EQ(sample->LockData(0, 2, &p1, &p2, &l1, &l2), ResultOk);
    // Changes frame 0 alone. The copy at frame 64 follows in UnlockData, so code that writes to a
    // looping sample without a lock and unlock would leave the old start in the padding, and the
    // loop would jump.
    static_cast<int16_t *>(p1)[0] = -5;
    ASSERT_EQ(sample->UnlockData(p1, p2, l1, l2), ResultOk);
    EXPECT_EQ(pcm[64], -5);
    // Without a loop the data past the end is its own again.
    ASSERT_EQ(static_cast<SoundSample *>(sound)->SetMode(ModeLoopOff), ResultOk);
    EXPECT_EQ(pcm[64], 0);
    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
}

// A stream in hardware mode plays its ring on a voice, which loops the
// ring for ever whatever the stream's own loop mode; the frames past the
// ring's end repeat its start.
TEST_F(OpenALVoices, AStreamsRingLoopsOnItsVoice) {
    start(Device("Card", "Card", 1, "", 8));
    std::vector<int16_t> data(20000);
    // The values count from 1 to 10000 twice over, so a sample tells its place in the data: frame
    // n of the ring's first filling holds n + 1. None is 0, which sets them apart from memory that
    // was not filled.
    for (size_t k = 0; k < data.size(); ++k)
        data[k] = (int16_t)(k % 10000 + 1);
    OvraCreateSoundInfo info = {};
    info.size = sizeof(info);
    info.length = (uint32_t)(data.size() * 2);
    info.channels = 1;
    info.defaultFrequency = 44100;
    info.format = FormatPcm16;
    info.decodeBufferSize = 256;
    OvraSoundHandle sound = nullptr;
    ASSERT_EQ(OvraSystemCreateSound(m_system, data.data(), ModeCreateStream | ModeOpenMemory | ModeOpenRaw | ModeHardware | Mode2d | ModeLoopOff, &info, &sound), ResultOk);
    auto * stream = static_cast<Stream *>(static_cast<SoundI *>(sound));
    // The ring holds two decode buffers of 256 frames. Its last frame, 511, therefore holds 512,
    // and frame 512 is already padding that repeats frame 0.
    ASSERT_EQ(stream->m_bufferLength, 512u);
    auto * ring = static_cast<SampleOpenAL *>(stream->m_hardware);
    ASSERT_NE(ring, nullptr);
    const auto * pcm = reinterpret_cast<const int16_t *>(ring->m_data.m_data);
    EXPECT_EQ(pcm[511], 512);
    EXPECT_EQ(pcm[512], pcm[0]);
    ChannelOpenAL * voice = voiceOf(play(sound));
    ASSERT_NE(voice, nullptr);
    // The stream was made with its loop off, yet its voice has to go round the ring without end,
    // and this flag marks that. The position is one inside the ring and stays below 512; it is not
    // the place in the stream.
    EXPECT_TRUE(voice->m_ring);
    ASSERT_EQ(refill(voice), ResultOk);
    bool playing = false;
    ASSERT_EQ(voice->IsPlaying(&playing), ResultOk);
    EXPECT_TRUE(playing);
    uint32_t position = 0;
    ASSERT_EQ(voice->GetPosition(&position), ResultOk);
    EXPECT_LT(position, 512u);
    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(OpenALVoices, ThreeDimensionalVoicesArePlacedInOpenAlsFrame) {
    start(Device("Card", "Card", 1, "", 8));
    // Two channels, so the voice has two sources. Without a spread both sit at the sound's place,
    // which is why the loop below expects the same values twice.
    OvraSoundHandle sound = makeSound(Mode3d, 2, 4096, 44100);
    OvraChannelHandle channel = play(sound);
    ChannelOpenAL * voice = voiceOf(channel);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(source(voice, 0).m_relative, 0);
    ASSERT_EQ(OvraChannelSet3DMinMaxDistance(channel, 2.0f, 50.0f), ResultOk);
    const OvraVector at = { 0.0f, 0.0f, 2.0f }, velocity = { 1.0f, 0.0f, 3.0f };
    ASSERT_EQ(OvraChannelSet3DAttributes(channel, &at, &velocity), ResultOk);
    ASSERT_EQ(OvraSystemUpdate(m_system), ResultOk);
    for (int i = 0; i < 2; ++i) {
        const AlStandinSource info = source(voice, i);
        EXPECT_FLOAT_EQ(info.m_position[2], -2.0f);
        EXPECT_FLOAT_EQ(info.m_velocity[2], -3.0f);
        EXPECT_FLOAT_EQ(info.m_reference, 2.0f);
        EXPECT_FLOAT_EQ(info.m_maximum, 50.0f);
    }
    // A spread of 90 degrees turns the two sources 45 degrees each way
    // about the listener's up axis.
    voice->m_spread = 90.0f;
    // The spread was written straight into the voice, so the voice is told directly to place its
    // sources again. The sound is 2 away straight ahead, and 45 degrees to either side give 2 *
    // 0.7071 = 1.414 in x and the same in negative z.
    ASSERT_EQ(voice->Set3DAttributes(), ResultOk);
    const float d = 2.0f * std::sqrt(0.5f);
    EXPECT_NEAR(source(voice, 0).m_position[0], -d, 1e-4f);
    EXPECT_NEAR(source(voice, 0).m_position[2], -d, 1e-4f);
    EXPECT_NEAR(source(voice, 1).m_position[0], d, 1e-4f);
    EXPECT_NEAR(source(voice, 1).m_position[2], -d, 1e-4f);
    voice->m_spread = 0.0f;
    // With several listeners the sound sits ahead at its distance.
    m_system->m_listenerCount = 2;
    // The sound is at z 2 and this listener at z 1, so the distance used is 1 and the source goes
    // to z -1. No single direction or motion suits several listeners, and the velocity is sent as
    // 0.
    m_system->m_listeners[1].m_position = { 0.0f, 0.0f, 1.0f };
    ASSERT_EQ(OvraSystemUpdate(m_system), ResultOk);
    EXPECT_NEAR(source(voice, 0).m_position[2], -1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(source(voice, 0).m_velocity[2], 0.0f);
    // Back to one listener, as the second half of the test expects a direction and not a place
    // straight ahead.
    m_system->m_listenerCount = 1;
    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);

    // Attenuated by the library, the sources sit at distance 1 in the
    // sound's direction.
    OvraSoundHandle linear = makeSound(Mode3d | ModeRolloffLinear, 1, 4096, 44100);
    channel = play(linear);
    voice = voiceOf(channel);
    // At 10 to the right the direction is (1, 0, 0), and the source goes there at distance 1. With
    // reference and maximum also at 1, OpenAL attenuates nothing, so the distance is heard through
    // the gain, which has to be below 1.
    const OvraVector side = { 10.0f, 0.0f, 0.0f };
    ASSERT_EQ(OvraChannelSet3DAttributes(channel, &side, nullptr), ResultOk);
    ASSERT_EQ(OvraSystemUpdate(m_system), ResultOk);
    EXPECT_FLOAT_EQ(source(voice, 0).m_position[0], 1.0f);
    EXPECT_FLOAT_EQ(source(voice, 0).m_reference, 1.0f);
    EXPECT_FLOAT_EQ(source(voice, 0).m_maximum, 1.0f);
    EXPECT_LT(source(voice, 0).m_gain, 1.0f);
    EXPECT_EQ(OvraSoundRelease(linear), ResultOk);
}

TEST_F(OpenALVoices, TheListenerReverbMutesTheMixSourcesOnceAndFillsItsSlot) {
    // Under EAX 5 an instance goes to the slot of its own number, while under EAX 4 instance 1
    // goes to slot 2. EAX 3 and 2 have a single listener set and no slot to load. EAX 4's slot 0
    // takes the record without a load.
    struct Case {
        const char * extensions;
        int instance;
        GUID set; // where the 112- or 56-byte record goes
        int size;
        bool loads; // the slot is given the reverb effect first
    };
    const Case cases[] = {
        { "EAX5.0", 0, EAX5_SLOTS[0], 112, true },
        { "EAX5.0", 3, EAX5_SLOTS[3], 112, true },
        { "EAX4.0", 0, OVRA_EAX4_SLOTS[0], 112, false },
        { "EAX4.0", 1, OVRA_EAX4_SLOTS[2], 112, true },
        { "EAX3.0", 0, OVRA_EAX3_LISTENER, 112, false },
        { "EAX2.0", 0, OVRA_EAX2_LISTENER, 56, false },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.extensions << " " << c.instance);
        // Which slots have the reverb effect is remembered outside the system, so a new system
        // alone does not clear it. Without this call a slot loaded in one case could be skipped in
        // a later one, and the load check would fail.
        OpenALForgetLoadedSlots();
        start(Device("Card", "Card", 1, c.extensions, 256));
        const uint32_t mix[2] = { m_output->m_slots[m_output->m_firstMixSource].m_source, m_output->m_slots[m_output->m_firstMixSource + 1].m_source };
        // The fourth character of the extension is the EAX version's digit, which picks the source
        // property set and, below, the number of the room property: 4 under EAX 2 and 7 under the
        // others.
        const GUID room = c.extensions[3] == '5' ? EAX5_SOURCE : c.extensions[3] == '4' ? OVRA_EAX4_SOURCE
            : c.extensions[3] == '3'                                                    ? OVRA_EAX3_BUFFER
                                                                                        : OVRA_EAX2_BUFFER;
        const uint32_t roomProperty = c.extensions[3] == '2' ? 4 : 7;
        const ReverbEnvironment record = environment(c.instance);
        ASSERT_EQ(description().m_setReverbProperties(outputState(), &record), ResultOk);
        for (uint32_t source : mix)
            EXPECT_EQ(eax<int32_t>(room, roomProperty, source), -10000);
        int size = 0;
        // The array has 28 words, the 112 bytes of the larger record. The EAX 2 record fills 14 of
        // them with its 56 bytes. The room level is word 3 in the larger record and word 0 in the
        // smaller.
        const auto words = eax<std::array<uint32_t, 28>>(c.set, 1, 0, &size);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ((int32_t)words[c.size == 56 ? 0 : 3], -1000); // the room
        eax<int32_t>(c.set, 0x10001, 0, &size);
        EXPECT_EQ(size, c.loads ? (c.extensions[3] == '5' ? 36 : 28) : -1);
        // A second set sends the record alone.
        const int sets = m_state()->m_eaxSets;
        ASSERT_EQ(description().m_setReverbProperties(outputState(), &record), ResultOk);
        // Muting the mix sources and loading the slot are done once, so a repeat costs one call. A
        // count higher than that would mean they are sent again with each change of the reverb.
        EXPECT_EQ(m_state()->m_eaxSets, sets + 1);
        reopen();
    }
}

TEST_F(OpenALVoices, ALockedSlotWithAnotherEffectRefusesTheReverb) {
    start(Device("Card", "Card", 1, "EAX5.0", 256));
    // The system's start set every reverb instance once.
    OpenALForgetLoadedSlots();
    const int32_t locked = 1;
    const GUID other = { 1, 2, 3, { 4, 5, 6, 7, 8, 9, 10, 11 } };
    m_eaxPut(&EAX5_SLOTS[2], 0x10004, 0, &locked, 4);
    m_eaxPut(&EAX5_SLOTS[2], 0x10002, 0, &other, 16);
    const ReverbEnvironment record = environment(2);
    EXPECT_EQ(description().m_setReverbProperties(outputState(), &record), ResultReverbInstance);
    // The room set at the start stays.
    EXPECT_NE((int32_t)(eax<std::array<uint32_t, 28>>(EAX5_SLOTS[2], 1, 0)[3]), -1000);
    // Carrying the reverb, the locked slot takes the record, and is not
    // asked again.
    m_eaxPut(&EAX5_SLOTS[2], 0x10002, 0, &OVRA_EAX_REVERB_EFFECT, 16);
    EXPECT_EQ(description().m_setReverbProperties(outputState(), &record), ResultOk);
    EXPECT_EQ((int32_t)(eax<std::array<uint32_t, 28>>(EAX5_SLOTS[2], 1, 0)[3]), -1000);
    // The other effect is back in the locked slot, but the output remembers the slot as good from
    // the call before and sends the record without asking.
    m_eaxPut(&EAX5_SLOTS[2], 0x10002, 0, &other, 16);
    EXPECT_EQ(description().m_setReverbProperties(outputState(), &record), ResultOk);
}

// EAX 5's source record: the 72-byte one and the macro-FX factor.
struct Eax5Record {
    // Sent and read as one block of 72 + 4 = 76 bytes, so the factor has to follow the record
    // directly.
    ReverbSource m_source;
    float m_macroFx;
};

TEST_F(OpenALVoices, EaxFiveVoicesStartNeutralAndFeedTheSlotsTheirFlagsName) {
    start(Device("Card", "Card", 1, "EAX5.0", 256));
    OvraSoundHandle sound = makeSound(Mode3d, 1, 4096, 44100);
    ChannelOpenAL * voice = voiceOf(play(sound));
    ASSERT_NE(voice, nullptr);
    const uint32_t s0 = voice->m_slots[0]->m_source;
    // Every speaker silent, FX slot 0 alone, neutral values.
    const auto levels = eax<std::array<int32_t, 16>>(EAX5_SOURCE, 29, s0);
    const int32_t ids[8] = { 1, 2, 3, 4, 5, 7, 8, 9 };
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(levels[2 * k], ids[k]);
        EXPECT_EQ(levels[2 * k + 1], -10000);
    }
    auto slots = eax<std::array<GUID, 4>>(EAX5_SOURCE, 27, s0);
    EXPECT_EQ(slots[0], EAX5_SLOTS[0]);
    EXPECT_EQ(slots[1], NULL_GUID);
    int size = 0;
    const Eax5Record neutral = eax<Eax5Record>(EAX5_SOURCE, 1, s0, &size);
    EXPECT_EQ(size, 76);
    EXPECT_EQ(neutral.m_source.m_flags, 0x17u);
    EXPECT_FLOAT_EQ(neutral.m_source.m_occlusionRoomRatio, 1.5f);
    EXPECT_FLOAT_EQ(neutral.m_macroFx, 1.0f);

    ReverbSource record = ReverbSourceDefaults();
    record.m_room = -500;
    // The bits 0x8, 0x10, 0x20 and 0x40 name reverb instances 0 to 3, so this record feeds slots 1
    // and 3. They are taken out and sent as the slot list, and only 0x2 goes on as a flag. The
    // 0x10 in the sent record comes from the neutral flags 0x17, not from the instance bit of the
    // same value.
    record.m_flags = 0x10 | 0x40 | 0x2;
    ASSERT_EQ(voice->SetReverbProperties(&record), ResultOk);
    slots = eax<std::array<GUID, 4>>(EAX5_SOURCE, 27, s0);
    EXPECT_EQ(slots[0], EAX5_SLOTS[1]);
    EXPECT_EQ(slots[1], EAX5_SLOTS[3]);
    EXPECT_EQ(slots[2], NULL_GUID);
    const Eax5Record sent = eax<Eax5Record>(EAX5_SOURCE, 1, s0);
    EXPECT_EQ(sent.m_source.m_room, -500);
    EXPECT_EQ(sent.m_source.m_flags, 0x12u); // 0x10 of the neutral flags kept
    ReverbSource got = {};
    ASSERT_EQ(voice->GetReverbProperties(&got), ResultOk);
    EXPECT_EQ(got.m_room, -500);
    // The instance bits are not in the stored record; they are put together again from the slot
    // list when the properties are read.
    EXPECT_EQ(got.m_flags, 0x2u | 0x10 | 0x40);
    // Names three instances, one more than the two a voice can feed, so the call is refused.
    record.m_flags = 0x8 | 0x20 | 0x40;
    EXPECT_EQ(voice->SetReverbProperties(&record), ResultNotSupported);
    // Slots that name none read as instance 0.
    const GUID none[4] = {};
    m_eaxPut(&EAX5_SOURCE, 27, s0, none, sizeof(none));
    ASSERT_EQ(voice->GetReverbProperties(&got), ResultOk);
    EXPECT_EQ(got.m_flags & 0x78, 0x8u);
    // Occlusion as direct and room attenuation.
    ASSERT_EQ(voice->Set3DOcclusion(0.5f, 0.0f), ResultOk);
    const Eax5Record occluded = eax<Eax5Record>(EAX5_SOURCE, 1, s0);
    EXPECT_EQ(occluded.m_source.m_directHF, -602);
    EXPECT_EQ(occluded.m_source.m_direct, -151);
    EXPECT_EQ(occluded.m_source.m_room, 0);
    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(OpenALVoices, EaxFiveSpeakerLevelsReachOnlyTheVoicesSources) {
    start(Device("Card", "Card", 1, "EAX5.0", 256));
    OvraSoundHandle sound = makeSound(Mode2d, 1, 4096, 44100);
    ChannelOpenAL * voice = voiceOf(play(sound));
    ASSERT_NE(voice, nullptr);
    const uint32_t s0 = voice->m_slots[0]->m_source;
    // Linear levels become hundredths of a decibel: 1.0 gives 0, 0.5 gives -602 and 0.0 gives the
    // floor of -10000. The order differs from the EAX ids: index 1 is front right with id 3, and
    // index 2 is the centre with id 2.
    const float mix[8] = { 1.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    ASSERT_EQ(ChannelSetSpeakerMix(voice->m_channel, mix), ResultOk);
    const auto pairs = eax<std::array<int32_t, 16>>(EAX5_SOURCE, 29, s0);
    EXPECT_EQ(pairs[0], 1); // front left
    EXPECT_EQ(pairs[1], 0);
    EXPECT_EQ(pairs[2], 2); // centre
    EXPECT_EQ(pairs[3], -602);
    EXPECT_EQ(pairs[5], -10000); // front right
    EXPECT_EQ(eax<uint32_t>(EAX5_SOURCE, 22, s0) & 0x20, 0x20u);
    // Four levels for a voice of one source: only its own changes.
    const int before = m_state()->m_eaxSets;
    const float levels[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    ASSERT_EQ(voice->SetSpeakerLevels(1, levels, 4), ResultOk);
    // Two calls, however many levels are passed: the voice has one source, so the three levels
    // beyond it reach nothing. The new value is a single pair of 8 bytes for the one speaker, in
    // place of the list of eight.
    EXPECT_EQ(m_state()->m_eaxSets, before + 2);
    int size = 0;
    const auto pair = eax<std::array<int32_t, 2>>(EAX5_SOURCE, 29, s0, &size);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(pair[0], 3); // front right
    EXPECT_EQ(pair[1], 0);
    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(OpenALVoices, EaxFourThreeAndTwoVoicesSendTheirRecords) {
    struct Case {
        const char * extensions;
        GUID set;
        int size;
    };
    // EAX 4 and 3 take the 72-byte source record whole, while EAX 2 has a shorter one of 52 bytes.
    // The reverb properties still read back the direct level that was set under all three.
    const Case cases[] = { { "EAX4.0", OVRA_EAX4_SOURCE, 72 }, { "EAX3.0", OVRA_EAX3_BUFFER, 72 }, { "EAX2.0", OVRA_EAX2_BUFFER, 52 } };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.extensions);
        start(Device("Card", "Card", 1, c.extensions, 256));
        OvraSoundHandle sound = makeSound(Mode3d, 1, 4096, 44100);
        ChannelOpenAL * voice = voiceOf(play(sound));
        ASSERT_NE(voice, nullptr);
        const uint32_t s0 = voice->m_slots[0]->m_source;
        int size = 0;
        eax<std::array<uint32_t, 18>>(c.set, 1, s0, &size);
        EXPECT_EQ(size, c.size); // the neutral record
        ReverbSource record = ReverbSourceDefaults();
        record.m_direct = -300;
        // Names reverb instance 2. EAX 4 has three instance bits here, hence the mask 0x38 below,
        // against 0x78 for the four of EAX 5.
        record.m_flags = 0x20;
        ASSERT_EQ(voice->SetReverbProperties(&record), ResultOk);
        ReverbSource got = {};
        ASSERT_EQ(voice->GetReverbProperties(&got), ResultOk);
        EXPECT_EQ(got.m_direct, -300);
        if (c.extensions[3] == '4') {
            // Instance 2 is EAX 4's FX slot 3.
            const auto slots = eax<std::array<GUID, 2>>(OVRA_EAX4_SOURCE, 27, s0);
            EXPECT_EQ(slots[0], OVRA_EAX4_SLOTS[3]);
            EXPECT_EQ(slots[1], NULL_GUID);
            EXPECT_EQ(got.m_flags & 0x38, 0x20u);
        }
        // Speaker levels are accepted with ResultOk under these versions. The doppler factor only
        // lends its address, as the call needs one float to point to.
        EXPECT_EQ(voice->SetSpeakerLevels(0, &record.m_dopplerFactor, 1), ResultOk);
        EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
        reopen();
    }
}

TEST_F(OpenALVoices, VoicesWithoutEaxOrWithARefusedCallSayWhy) {
    AlStandinDevice device = Device("Card", "Card", 1, "EAX5.0", 256);
    device.m_eaxFailSet = EAX5_SOURCE.Data1;
    device.m_eaxFailProperty = 22;
    start(device);
    OvraSoundHandle sound = makeSound(Mode3d, 1, 4096, 44100);
    ChannelOpenAL * voice = voiceOf(play(sound));
    ASSERT_NE(voice, nullptr);
    ReverbSource record = ReverbSourceDefaults();
    EXPECT_EQ(voice->SetReverbProperties(&record), ResultOutputDriverCall);
    EXPECT_EQ(voice->SetReverbProperties(nullptr), ResultInvalidParameter);
    const float mix[8] = {};
    EXPECT_EQ(voice->SetSpeakerMix(mix), ResultOutputDriverCall);
    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
    reopen();

    start(Device("Card", "Card", 1, "", 8));
    OvraSoundHandle flat = makeSound(Mode2d, 1, 4096, 44100);
    OvraSoundHandle spatial = makeSound(Mode3d, 1, 4096, 44100);
    // Without EAX the reason depends on the voice: a 2D sound is refused because it is not 3D,
    // before EAX comes into it, and a 3D one because the device lacks support. The listener reverb
    // returns ResultOk and sends nothing, so a program that sets it need not know whether the card
    // has EAX.
    EXPECT_EQ(voiceOf(play(flat))->SetReverbProperties(&record), ResultNeeds3d);
    EXPECT_EQ(voiceOf(play(spatial))->GetReverbProperties(&record), ResultNotSupported);
    const ReverbEnvironment room = environment(0);
    EXPECT_EQ(description().m_setReverbProperties(outputState(), &room), ResultOk);
    EXPECT_EQ(m_state()->m_eaxSets, 0);
    for (OvraSoundHandle s : { flat, spatial })
        EXPECT_EQ(OvraSoundRelease(s), ResultOk);
}

} // namespace
