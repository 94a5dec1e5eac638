#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_systemi.h"
#include "Ovra/src/ovra_testwait.h"
#include "Ovra/win32/src/ovra_output_winmm.h"
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

using namespace ovra;

namespace {

TEST(Winmm, TheWaveFormatIsPlainPcmUpToSixteenBitStereo) {
    struct Case {
        int format, channels;
        bool extensible;
        WORD tag, align;
        bool isFloat;
    };
    const Case cases[] = {
        { FormatPcm16, 2, false, WAVE_FORMAT_PCM, 4, false },
        { FormatPcm8, 1, false, WAVE_FORMAT_PCM, 1, false },
        { FormatPcm24, 2, false, WAVE_FORMAT_EXTENSIBLE, 6, false },
        { FormatPcm16, 8, false, WAVE_FORMAT_EXTENSIBLE, 16, false },
        { FormatPcmFloat, 2, false, WAVE_FORMAT_EXTENSIBLE, 8, true },
        { FormatPcm16, 1, true, WAVE_FORMAT_EXTENSIBLE, 2, false },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.format * 100 + c.channels);
        WAVEFORMATEXTENSIBLE wave = WinmmWaveFormat(c.format, c.channels, 44100, c.extensible);
        EXPECT_EQ(wave.Format.wFormatTag, c.tag);
        EXPECT_EQ(wave.Format.nBlockAlign, c.align);
        EXPECT_EQ(wave.Format.nAvgBytesPerSec, 44100u * c.align);
        if (c.tag == WAVE_FORMAT_EXTENSIBLE) {
            EXPECT_EQ(wave.Format.cbSize, 22);
            EXPECT_EQ(wave.Samples.wValidBitsPerSample, wave.Format.wBitsPerSample);
            EXPECT_EQ(wave.SubFormat.Data1, c.isFloat ? 3u : 1u);
        } else {
            EXPECT_EQ(wave.Format.cbSize, 0);
        }
    }
}

// The device's 32-bit byte count wraps every 6 hours of 48 kHz 16-bit
// stereo, and times 8 it would wrap every 45 minutes: the frames played
// run on across the wrap, handed out modulo a multiple of the ring.
TEST(Winmm, ThePositionRunsOnAcrossTheByteCountsWrap) {
    uint32_t last = 0;
    uint64_t played = 0;
    const uint32_t ring = 6 * 1024; // not a power of two
    EXPECT_EQ(WinmmFramesPlayed(&last, &played, 4000, 4, ring), 1000u);
    EXPECT_EQ(WinmmFramesPlayed(&last, &played, 0x20000000u, 4, ring), 0x08000000u);
    uint32_t before = WinmmFramesPlayed(&last, &played, 0xFFFFF000u, 4, ring);
    EXPECT_EQ(before, 0x3FFFFC00u);
    uint32_t after = WinmmFramesPlayed(&last, &played, 0x00001000u, 4, ring);
    EXPECT_EQ(played, 0x100001000ull);
    EXPECT_EQ(after, before + 0x800u);
    // Past 2^32 frames the count comes back to the same place in the ring.
    played = 0x100000000ull * 4 + 40;
    last = 0;
    uint32_t wrapped = WinmmFramesPlayed(&last, &played, 0, 4, ring);
    EXPECT_EQ(wrapped % ring, (uint32_t)((0x100000000ull + 10) % ring));
    EXPECT_EQ(WinmmFramesPlayed(&last, &played, 8, 0, ring), 0u);
}

TEST(Winmm, TheRecordRingSplitsAtItsEnd) {
    std::vector<uint8_t> ring(1000);
    struct Case {
        uint32_t offset, length;
        OvraResult result;
        uint32_t at1, len1, len2;
    };
    const Case cases[] = {
        { 0, 200, ResultOk, 0, 200, 0 },
        { 900, 300, ResultOk, 900, 100, 200 },
        { 100, 5000, ResultOk, 100, 900, 100 }, // cut to the ring
        { 1000, 10, ResultInvalidParameter, 0, 0, 0 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.offset);
        void *p1 = &ring, *p2 = &ring;
        uint32_t l1 = 7, l2 = 7;
        EXPECT_EQ(WinmmRecordSplit(ring.data(), 1000, c.offset, c.length, &p1, &p2, &l1, &l2), c.result);
        EXPECT_EQ(l1, c.len1);
        EXPECT_EQ(l2, c.len2);
        if (c.result != ResultOk) {
            EXPECT_EQ(p1, nullptr);
            EXPECT_EQ(p2, nullptr);
            continue;
        }
        EXPECT_EQ(p1, ring.data() + c.at1);
        EXPECT_EQ(p2, c.len2 ? ring.data() : nullptr);
    }
}

// The machine's wave-out device: under the tests' ALSA null sink, Wine's
// own.
class WinmmDevice : public ::testing::Test {
protected:
    void SetUp () override {
        ASSERT_EQ(OvraSystemCreate(&m_system), ResultOk);
        ASSERT_EQ(OvraSystemSetOutput(m_system, 7), ResultOk);
    }
    void TearDown () override { EXPECT_EQ(OvraSystemRelease(m_system), ResultOk); }
    const OutputDescription & description () { return m_system->m_output->m_description; }
    OutputState * state () { return &m_system->m_output->m_state; }
    OvraSystemHandle m_system = nullptr;
};

TEST_F(WinmmDevice, ListsItsDevicesWithTheFormatsTheyOpen) {
    EXPECT_STREQ(m_system->m_output->m_description.m_name, "Ovra WinMM Output");
    int count = 0;
    ASSERT_EQ(m_system->getNumDrivers(&count), ResultOk);
    std::printf("wave-out devices: %d\n", count);
    ASSERT_GE(count, 1);
    char name[64] = {};
    ASSERT_EQ(description().m_getDriverName(state(), 0, name, sizeof(name)), ResultOk);
    EXPECT_NE(name[0], 0);
    char tiny[3] = { 'x', 'x', 'x' };
    ASSERT_EQ(description().m_getDriverName(state(), 0, tiny, sizeof(tiny)), ResultOk);
    EXPECT_EQ(tiny[2], 0);
    uint32_t caps = 0;
    ASSERT_EQ(description().m_getDriverCaps(state(), 0, &caps), ResultOk);
    std::printf("device 0: \"%s\", caps 0x%x\n", name, caps);
    EXPECT_TRUE(caps & 0x10) << caps; // 16-bit stereo at 44.1 kHz
    // A device that does not open leaves nothing open behind it.
    int rate = 48000, format = FormatPcm16;
    EXPECT_EQ(description().m_init(state(), count + 5, 0, &rate, 2, &format, 1024, 4, nullptr), ResultOutputInit);
    void * handle = &rate;
    ASSERT_EQ(description().m_getHandle(state(), &handle), ResultOk);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(WinmmDevice, OneLoopingHeaderOverTheRingPlaysInRealTime) {
    ASSERT_EQ(OvraSystemSetDSPBufferSize(m_system, 1024, 4), ResultOk);
    ASSERT_EQ(OvraSystemInit(m_system, 4, 0, nullptr), ResultOk);
    EXPECT_EQ(m_system->m_outputChannels, 2);
    void * handle = nullptr;
    ASSERT_EQ(description().m_getHandle(state(), &handle), ResultOk);
    EXPECT_NE(handle, nullptr);
    // 1024 x 4 frames of 16-bit stereo: a ring of 16384 bytes.
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t l1 = 0, l2 = 0;
    ASSERT_EQ(description().m_lock(state(), 16384 - 100, 400, &p1, &p2, &l1, &l2), ResultOk);
    EXPECT_EQ(l1, 100u);
    EXPECT_EQ(l2, 300u);
    EXPECT_EQ(static_cast<uint8_t *>(p1) + 100, static_cast<uint8_t *>(p2) + 16384);
    uint32_t t0 = GetTickCount();
    EXPECT_TRUE(OvraTestWaitFor([&] { return m_system->m_sampleClock >= 48000; }));
    std::printf("48000 frames mixed in %u ms\n", (unsigned)(GetTickCount() - t0));
    // The play position goes on moving.
    uint32_t a = 0, b = 0;
    ASSERT_EQ(description().m_getPosition(state(), &a), ResultOk);
    t0 = GetTickCount();
    EXPECT_TRUE(OvraTestWaitFor([&] { return description().m_getPosition(state(), &b) == ResultOk && b > a; }));
    std::printf("position moved %u frames in %u ms\n", b - a, (unsigned)(GetTickCount() - t0));
    EXPECT_GT(b, a);
    ASSERT_EQ(m_system->close(), ResultOk);
}

TEST_F(WinmmDevice, RecordsInBlocksOfFiveMilliseconds) {
    ASSERT_EQ(OvraSystemInit(m_system, 4, 0, nullptr), ResultOk);
    int count = -1;
    ASSERT_EQ(description().m_getRecordNumDrivers(state(), &count), ResultOk);
    EXPECT_EQ(description().m_getRecordNumDrivers(state(), nullptr), ResultInvalidParameter);
    std::printf("wave-in devices: %d\n", count);
    ASSERT_GE(count, 1);
    char name[64] = {};
    ASSERT_EQ(description().m_getRecordDriverInfo(state(), 0, name, sizeof(name), nullptr), ResultOk);
    std::printf("wave-in 0: \"%s\"\n", name);
    uint32_t position = 0;
    EXPECT_EQ(description().m_getRecordPosition(state(), &position), ResultInternal);
    // A second of mono 16-bit at 44.1 kHz to record into.
    OvraCreateSoundInfo info = {};
    info.size = sizeof(info);
    info.length = 88200;
    info.channels = 1;
    info.defaultFrequency = 44100;
    info.format = FormatPcm16;
    std::vector<int16_t> data(44100, 0);
    OvraSoundHandle sound = nullptr;
    ASSERT_EQ(OvraSystemCreateSound(m_system, data.data(), ModeOpenMemory | ModeOpenRaw | ModeSoftware | Mode2d, &info, &sound), ResultOk);
    EXPECT_EQ(description().m_recordStart(state(), 0, nullptr, 1), ResultInvalidParameter);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_EQ(description().m_recordStart(state(), 0, sound, 1), ResultOk);
        // 220 frames a block, 100 blocks.
        EXPECT_EQ(OutputWinmmRecordRingFrames(m_system->m_output), 22000u);
        void *p1 = nullptr, *p2 = &data;
        uint32_t l1 = 9, l2 = 9;
        EXPECT_EQ(description().m_recordLock(state(), 44000, 10, &p1, &p2, &l1, &l2), ResultInvalidParameter);
        EXPECT_EQ(p1, nullptr);
        EXPECT_EQ(l1, 0u);
        ASSERT_EQ(description().m_recordLock(state(), 43900, 200, &p1, &p2, &l1, &l2), ResultOk);
        EXPECT_EQ(l1, 100u);
        EXPECT_EQ(l2, 100u);
        const bool moved = OvraTestWaitFor([&] { return description().m_getRecordPosition(state(), &position) == ResultOk && position != 0; });
        std::printf("record position %u after the wait\n", position);
        EXPECT_TRUE(moved);
        EXPECT_EQ(position % 220, 0u);
        // Stopping while the device fills: reset and close come first.
        ASSERT_EQ(description().m_recordStop(state()), ResultOk);
    }
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
}

} // namespace
