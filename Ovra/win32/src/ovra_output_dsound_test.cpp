#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_systemi.h"
#include "Ovra/win32/src/ovra_output_dsound.h"
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <windows.h>

using namespace ovra;

namespace {

TEST(DSound, TheMixBufferHoldsFiveHundredMilliseconds) {
    struct Case {
        int length, count, rate;
        uint32_t blocks;
    };
    const Case cases[] = { { 1024, 4, 48000, 24 }, { 1024, 4, 44100, 22 }, { 1024, 30, 48000, 30 }, { 512, 2, 8000, 8 } };
    for (const Case & c : cases)
        EXPECT_EQ(DSoundRingBlocks(c.length, c.count, c.rate), c.blocks) << c.rate << " " << c.count;
}

TEST(DSound, BuffersBeyondEightAndSixteenBitStereoAreExtensible) {
    struct Case {
        int format, channels;
        bool allowed;
        WORD tag;
        DWORD mask;
        uint32_t subFormat;
    };
    const Case cases[] = {
        { FormatPcm16, 2, true, WAVE_FORMAT_PCM, 0, 0 },
        { FormatPcm8, 1, true, WAVE_FORMAT_PCM, 0, 0 },
        { FormatPcmFloat, 2, true, WAVE_FORMAT_EXTENSIBLE, 0x3, 3 },
        { FormatPcm16, 6, true, WAVE_FORMAT_EXTENSIBLE, 0x3F, 1 },
        { FormatPcm16, 8, true, WAVE_FORMAT_EXTENSIBLE, 0x63F, 1 },
        { FormatPcmFloat, 2, false, WAVE_FORMAT_PCM, 0, 0 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.format * 100 + c.channels);
        WAVEFORMATEXTENSIBLE wave = DSoundWaveFormat(c.format, c.channels, c.allowed);
        EXPECT_EQ(wave.Format.wFormatTag, c.tag);
        EXPECT_EQ(wave.Format.nSamplesPerSec, 44100u);
        EXPECT_EQ(wave.Format.nBlockAlign, wave.Format.wBitsPerSample * c.channels / 8);
        if (c.tag == WAVE_FORMAT_EXTENSIBLE) {
            EXPECT_EQ(wave.dwChannelMask, c.mask);
            EXPECT_EQ(wave.SubFormat.Data1, c.subFormat);
            EXPECT_EQ(wave.Format.cbSize, 22);
        }
    }
}

// DirectSound under the tests' ALSA null sink.
class DSoundDevice : public ::testing::Test {
protected:
    void SetUp () override {
        ASSERT_EQ(OvraSystemCreate(&m_system), ResultOk);
        ASSERT_EQ(OvraSystemSetOutput(m_system, 6), ResultOk);
    }
    void TearDown () override { EXPECT_EQ(OvraSystemRelease(m_system), ResultOk); }
    OvraSystemHandle m_system = nullptr;
};

TEST_F(DSoundDevice, ListsItsDevicesButNotThePrimaryDriver) {
    EXPECT_STREQ(m_system->m_output->m_description.m_name, "Ovra DirectSound Output");
    int count = 0;
    ASSERT_EQ(m_system->getNumDrivers(&count), ResultOk);
    std::printf("DirectSound devices: %d\n", count);
    ASSERT_GE(count, 1);
    for (int i = 0; i < count; ++i) {
        char name[128] = {};
        GUID guid = {};
        ASSERT_EQ(m_system->getDriverInfo(i, name, sizeof(name), &guid), ResultOk);
        std::printf("device %d: \"%s\"\n", i, name);
        EXPECT_STRNE(name, "Primary Sound Driver");
    }
    char name[8] = {};
    EXPECT_EQ(m_system->getDriverInfo(count, name, sizeof(name), nullptr), ResultInvalidParameter);
    uint32_t caps = 0;
    int low = 0, high = 0, mode = 0;
    ASSERT_EQ(m_system->getDriverCaps(0, &caps, &low, &high, &mode), ResultOk);
    std::printf("caps 0x%x, %d..%d Hz, speaker mode %d\n", caps, low, high, mode);
    EXPECT_EQ(caps & 0xFC, 0xFCu); // d3d9.dll is there
    // The query leaves the device closed: the list is read again.
    ASSERT_EQ(m_system->getNumDrivers(&count), ResultOk);
    EXPECT_GE(count, 1);
}

TEST_F(DSoundDevice, TheMixBufferPlaysInRealTime) {
    ASSERT_EQ(OvraSystemSetDSPBufferSize(m_system, 1024, 4), ResultOk);
    ASSERT_EQ(OvraSystemInit(m_system, 4, 0, nullptr), ResultOk);
    const int rate = m_system->m_outputRate;
    EXPECT_EQ((uint32_t)m_system->m_output->m_extraRingBlocks, DSoundRingBlocks(1024, 4, rate) - 4);
    void * handle = nullptr;
    ASSERT_EQ(m_system->m_output->m_description.m_getHandle(&m_system->m_output->m_state, &handle), ResultOk);
    EXPECT_NE(handle, nullptr);
    uint32_t t0 = GetTickCount();
    for (int i = 0; i < 300 && m_system->m_sampleClock < (uint64_t)rate / 2; ++i)
        Sleep(10);
    std::printf("%d frames mixed in %u ms\n", rate / 2, (unsigned)(GetTickCount() - t0));
    EXPECT_GE(m_system->m_sampleClock, (uint64_t)rate / 2);
    ASSERT_EQ(m_system->close(), ResultOk);
}

} // namespace
