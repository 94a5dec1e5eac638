#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_systemi.h"
#include "Ovra/win32/test/openal_standin.h"
#include <windows.h>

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
        m_library = LoadLibraryA("openal32.dll");
        ASSERT_NE(m_library, nullptr);
        m_configure = reinterpret_cast<AlStandinConfigureFn>(reinterpret_cast<void *>(GetProcAddress(m_library, "AlStandinConfigure")));
        m_state = reinterpret_cast<AlStandinStateFn>(reinterpret_cast<void *>(GetProcAddress(m_library, "AlStandinGetState")));
        m_process = reinterpret_cast<AlStandinProcessFn>(reinterpret_cast<void *>(GetProcAddress(m_library, "AlStandinProcess")));
        m_queued = reinterpret_cast<AlStandinQueuedFn>(reinterpret_cast<void *>(GetProcAddress(m_library, "AlStandinQueued")));
        m_sourceAt = reinterpret_cast<AlStandinSourceAtFn>(reinterpret_cast<void *>(GetProcAddress(m_library, "AlStandinSourceAt")));
        ASSERT_TRUE(m_configure && m_state && m_process && m_queued && m_sourceAt);
        ASSERT_EQ(OvraSystemCreate(&m_system), ResultOk);
        ASSERT_EQ(OvraSystemSetOutput(m_system, 8), ResultOk);
    }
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
    AlStandinConfigureFn m_configure = nullptr;
    AlStandinStateFn m_state = nullptr;
    AlStandinProcessFn m_process = nullptr;
    AlStandinQueuedFn m_queued = nullptr;
    AlStandinSourceAtFn m_sourceAt = nullptr;
    OvraSystemHandle m_system = nullptr;
};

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
        int mode = 4;
        ASSERT_EQ(description().m_getDriverCapsEx2(outputState(), 0, &caps, nullptr, nullptr, &mode, nullptr, nullptr, nullptr), ResultOk);
        EXPECT_EQ(mode, c.mode) << c.config;
        EXPECT_EQ(m_state()->m_eaxVersion[0], 6u);
        EXPECT_EQ(m_state()->m_eaxVersion[1], 2u);
    }
}

TEST_F(OpenAL, TheMixPlaysOnTheFirstSourcePastTheVoices) {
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
    for (int i = 0; i < 200 && m_queued(mix) != 4; ++i)
        Sleep(5);
    Sleep(50);
    EXPECT_EQ(m_queued(mix), 4);
    uint32_t position = 0;
    ASSERT_EQ(description().m_getPosition(outputState(), &position), ResultOk);
    EXPECT_EQ(position % 1024, 0u);
    // Every block played: the source is started again.
    const int plays = m_state()->m_plays;
    m_process(mix, 4);
    for (int i = 0; i < 200 && m_state()->m_plays == plays; ++i)
        Sleep(5);
    EXPECT_GT(m_state()->m_plays, plays);
}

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
    const OvraVector position = { 1.0f, 2.0f, 3.0f }, forward = { 0.0f, 0.0f, 1.0f }, up = { 0.0f, 1.0f, 0.0f };
    ASSERT_EQ(OvraSystemSet3DListenerAttributes(m_system, 0, &position, nullptr, &forward, &up), ResultOk);
    ASSERT_EQ(OvraSystemSet3DSettings(m_system, 1.0f, 2.0f, 0.5f), ResultOk);
    ASSERT_EQ(OvraSystemUpdate(m_system), ResultOk);
    EXPECT_FLOAT_EQ(m_state()->m_listenerPosition[2], -3.0f);
    EXPECT_FLOAT_EQ(m_state()->m_listenerOrientation[2], -1.0f);
    EXPECT_FLOAT_EQ(m_state()->m_speedOfSound, 680.0f);
    EXPECT_FLOAT_EQ(m_state()->m_rolloff, 0.5f);
}

} // namespace
