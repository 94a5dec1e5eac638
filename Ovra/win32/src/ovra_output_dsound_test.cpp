#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_systemi.h"
#include "Ovra/win32/src/ovra_output_dsound.h"
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>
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

TEST(DSound, TheCaptureFormatIsAlwaysExtensibleAtTheTargetsRate) {
    WAVEFORMATEXTENSIBLE wave = DSoundCaptureFormat(FormatPcm16, 1, 44100);
    EXPECT_EQ(wave.Format.wFormatTag, WAVE_FORMAT_EXTENSIBLE);
    EXPECT_EQ(wave.Format.nBlockAlign, 2);
    EXPECT_EQ(wave.Format.nAvgBytesPerSec, 88200u);
    EXPECT_EQ(wave.Format.nSamplesPerSec, 44100u);
    EXPECT_EQ(wave.dwChannelMask, 0u);
    EXPECT_EQ(wave.SubFormat.Data1, 1u);
    EXPECT_EQ(DSoundCaptureFormat(FormatPcmFloat, 2, 48000).SubFormat.Data1, 3u);
    EXPECT_EQ(DSoundCaptureFrames(1000, FormatPcm16, 1), 500u);
    EXPECT_EQ(DSoundCaptureFrames(1000, FormatPcm16, 2), 250u);
}

TEST_F(DSoundDevice, CapturesIntoALoopingBufferOfTheTargetsLength) {
    ASSERT_EQ(OvraSystemInit(m_system, 4, 0, nullptr), ResultOk);
    const OutputDescription & d = m_system->m_output->m_description;
    OutputState * s = &m_system->m_output->m_state;
    int count = -1;
    ASSERT_EQ(d.m_getRecordNumDrivers(s, &count), ResultOk);
    EXPECT_EQ(d.m_getRecordNumDrivers(s, nullptr), ResultInvalidParameter);
    std::printf("DirectSound capture devices: %d\n", count);
    ASSERT_GE(count, 1);
    char name[64] = {};
    ASSERT_EQ(d.m_getRecordDriverInfo(s, 0, name, sizeof(name), nullptr), ResultOk);
    std::printf("capture 0: \"%s\"\n", name);
    EXPECT_EQ(d.m_getRecordDriverInfo(s, count, name, sizeof(name), nullptr), ResultInvalidParameter);
    OvraCreateSoundInfo info = {};
    info.size = sizeof(info);
    info.length = 88200;
    info.channels = 1;
    info.defaultFrequency = 44100;
    info.format = FormatPcm16;
    std::vector<int16_t> data(44100, 0);
    OvraSoundHandle sound = nullptr;
    ASSERT_EQ(OvraSystemCreateSound(m_system, data.data(), ModeOpenMemory | ModeOpenRaw | ModeSoftware | Mode2d, &info, &sound), ResultOk);
    EXPECT_EQ(d.m_recordStart(s, 0, nullptr, 1), ResultInvalidParameter);
    ASSERT_EQ(d.m_recordStart(s, 0, sound, 1), ResultOk);
    // Under the null sink the capture buffer starts but its cursors stay
    // at 0: the position is read, and inside the target.
    uint32_t position = 99999;
    Sleep(50);
    ASSERT_EQ(d.m_getRecordPosition(s, &position), ResultOk);
    std::printf("capture position %u after 50 ms\n", position);
    EXPECT_LT(position, 44100u);
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t l1 = 0, l2 = 0;
    ASSERT_EQ(d.m_recordLock(s, 88000, 400, &p1, &p2, &l1, &l2), ResultOk);
    EXPECT_EQ(l1, 200u); // the buffer is the target's 88200 bytes
    EXPECT_EQ(l2, 200u);
    ASSERT_EQ(d.m_recordUnlock(s, p1, p2, l1, l2), ResultOk);
    ASSERT_EQ(d.m_recordStop(s), ResultOk);
    EXPECT_EQ(d.m_getRecordPosition(s, &position), ResultOutputDriverCall);
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
}

} // namespace
