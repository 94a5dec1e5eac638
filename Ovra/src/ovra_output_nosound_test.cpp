/*
 * Tests the outputs that need no sound device, at two levels. The NoSound ring is driven straight
 * through its description's callbacks with a hand-set clock, so positions and lock splits can be
 * checked to the exact number. The other outputs run inside a real system with blocks of 1024
 * frames, where the sample clock shows how much was mixed. For the WAV writer the finished file is
 * read back byte by byte, after the system has been closed so that its header sizes are final.
 */
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_output_builtin.h"
#include "Ovra/src/ovra_pluginfactory.h"
#include "Ovra/src/ovra_systemi.h"
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

using namespace ovra;

namespace {

// An OutputClockFn gets no context argument, so the time it reports has to live outside the
// fixture.
uint32_t s_nowMs = 0;

OvraResult TestClock (uint32_t * outMs) {
    *outMs = s_nowMs;
    return ResultOk;
}

// A NoSound output made from its description alone, over a ring of four
// 1024-frame stereo 16-bit blocks.
class NoSoundRing : public ::testing::Test {
protected:
    void SetUp () override {
        // No system is passed: the NoSound callbacks used by this fixture work on the plug-in
        // state alone.
        ASSERT_EQ(m_factory.createOutput(nullptr, OutputNoSoundDescription(), &m_output), ResultOk);
        // Init keeps a clock that is already set, so the test clock is in place from the first
        // reading.
        OutputNoSoundSetClock(m_output, TestClock);
        int rate = 48000, format = FormatPcm16;
        ASSERT_EQ(m_output->m_description.m_init(&m_output->m_state, 0, 0, &rate, 2, &format, 1024, 4, nullptr), ResultOk);
    }
    void TearDown () override {
        // Close reaches the ring through the state behind the output, so it has to run before the
        // output is released.
        EXPECT_EQ(m_output->m_description.m_close(&m_output->m_state), ResultOk);
        m_output->release();
    }
    // Calls build on each other: each adds the step from the previous reading, and the first one
    // counts its reading whole.
    uint32_t position (uint32_t ms) {
        s_nowMs = ms;
        uint32_t out = 0;
        EXPECT_EQ(m_output->m_description.m_getPosition(&m_output->m_state, &out), ResultOk);
        return out;
    }
    PluginFactory m_factory;
    Output * m_output = nullptr;
};

TEST_F(NoSoundRing, ThePositionFollowsTheClockInSixtyFourBits) {
    EXPECT_EQ(position(0), 0u);
    EXPECT_EQ(position(1000), 48000u);
    // 48000 x 100000 passes 32 bits; the frames do not.
    EXPECT_EQ(position(100000), 4800000u);
    // Across the millisecond clock's own wrap the frames keep counting, and
    // the block the mixer finds moves on as the 64-bit count does.
    s_nowMs = 0;
    // The fixture's output has already counted from 0. A new one takes 0xFFFFF000 as its starting
    // count.
    Output * fresh = nullptr;
    ASSERT_EQ(m_factory.createOutput(nullptr, OutputNoSoundDescription(), &fresh), ResultOk);
    OutputNoSoundSetClock(fresh, TestClock);
    int rate = 48000, format = FormatPcm16;
    ASSERT_EQ(fresh->m_description.m_init(&fresh->m_state, 0, 0, &rate, 2, &format, 1024, 4, nullptr), ResultOk);
    // The second and the last value lie past a wrap of the 32-bit clock: those steps are 5120 ms
    // and 4097 ms.
    const uint32_t clocks[] = { 0xFFFFF000u, 0x00000400u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x00001000u };
    uint64_t elapsed = 0;
    uint32_t last = 0;
    bool first = true;
    for (uint32_t clock : clocks) {
        SCOPED_TRACE(clock);
        // Keeps the same count as the output does, but without ever reducing it, as the reference.
        elapsed = first ? clock : elapsed + (uint32_t)(clock - last);
        first = false;
        last = clock;
        s_nowMs = clock;
        uint32_t got = 0;
        ASSERT_EQ(fresh->m_description.m_getPosition(&fresh->m_state, &got), ResultOk);
        uint64_t frames = elapsed * 48000 / 1000;
        // The output reduces its position to 32 bits, so only the place in the ring can be
        // compared. At 0x7FFFFFFF the count is 48 frames short of a full ring, which is frame 4048
        // in block 3.
        EXPECT_EQ((got / 1024) % 4, (frames / 1024) % 4);
        EXPECT_EQ(got % 4096, frames % 4096);
    }
    fresh->m_description.m_close(&fresh->m_state);
    fresh->release();
}

TEST_F(NoSoundRing, LocksSplitAtTheRingEnd) {
    struct LockCase {
        uint32_t offset, length, len1, len2;
        bool wraps;
    };
    // The ring has 16384 bytes. The cases are a range from the start, one across the end, an
    // offset past the ring that comes down to 100, a range that stops exactly at the end, and a
    // length cut from 20000 to 16384 before it splits into 16376 and 8.
    static const LockCase s_cases[] = {
        { 0, 4096, 4096, 0, false },
        { 16000, 1024, 384, 640, true },
        { 16384 + 100, 50, 50, 0, false },
        { 12288, 4096, 4096, 0, false },
        { 8, 20000, 16376, 8, true },
    };
    for (const LockCase & c : s_cases) {
        SCOPED_TRACE(c.offset);
        void * p1 = nullptr;
        // Neither start value is a valid answer, so a lock that does not wrap has to clear both
        // the pointer and the length.
        void * p2 = reinterpret_cast<void *>(1);
        uint32_t l1 = 0, l2 = 7;
        ASSERT_EQ(m_output->m_description.m_lock(&m_output->m_state, c.offset, c.length, &p1, &p2, &l1, &l2), ResultOk);
        EXPECT_EQ(l1, c.len1);
        EXPECT_EQ(l2, c.len2);
        ASSERT_NE(p1, nullptr);
        EXPECT_EQ(p2 != nullptr, c.wraps);
        if (c.wraps) {
            // The second part has to begin at the ring's base, which is the first pointer less the
            // reduced offset.
            EXPECT_EQ(static_cast<char *>(p2) + (c.offset % 16384), static_cast<char *>(p1));
        }
        // Touches every byte handed out, so that a part reaching beyond the ring would write
        // outside its memory.
        memset(p1, 0x55, l1);
        if (p2)
            memset(p2, 0x55, l2);
    }
    EXPECT_EQ(m_output->m_description.m_unlock, nullptr);
}

TEST(OutputDeviceless, DescriptionsAndDriverQueries) {
    struct Case {
        const OutputDescription * d;
        const char * name;
        int polling, type;
        const char * driver;
    };
    const Case cases[] = {
        { OutputNoSoundDescription(), "Ovra NoSound Output", 1, 2, "NoSound Driver" },
        { OutputNoSoundNrtDescription(), "Ovra NoSound Output - Non real-time", 0, 4, "NoSound Driver" },
        { OutputWavWriterNrtDescription(), "Ovra WavWriter Output - Non real-time", 0, 5, "ovraoutput.wav" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.d->m_name, c.name);
        EXPECT_EQ(c.d->m_version, 0x10100u);
        EXPECT_EQ(c.d->m_polling, c.polling);
        EXPECT_EQ(c.d->m_type, c.type);
        int count = 0;
        // The null state shows that the driver queries answer without an output.
        ASSERT_EQ(c.d->m_getNumDrivers(nullptr, &count), ResultOk);
        EXPECT_EQ(count, 1);
        char name[32] = {};
        ASSERT_EQ(c.d->m_getDriverName(nullptr, 0, name, sizeof(name)), ResultOk);
        EXPECT_STREQ(name, c.driver);
        // A short buffer takes what fits, ended.
        char shortName[6];
        // The buffer has six bytes but the call is told five: four characters and the end fit, and
        // the sixth byte must stay as it was.
        memset(shortName, 'x', sizeof(shortName));
        ASSERT_EQ(c.d->m_getDriverName(nullptr, 0, shortName, 5), ResultOk);
        EXPECT_EQ(std::string(shortName), std::string(c.driver, 4));
        EXPECT_EQ(shortName[5], 'x');
        // A bit set beforehand has to survive: 0x1 with 0xFC ORed in is 0xFD.
        uint32_t caps = 0x1;
        ASSERT_EQ(c.d->m_getDriverCaps(nullptr, 0, &caps), ResultOk);
        EXPECT_EQ(caps, 0xFDu);
    }
}

class DevicelessSystem : public ::testing::Test {
protected:
    void SetUp () override {
        ASSERT_EQ(OvraSystemCreate(&m_system), ResultOk);
        // The buffer size is set before each test's init, and the counts in the tests rest on its
        // 1024 frames.
        ASSERT_EQ(OvraSystemSetDSPBufferSize(m_system, 1024, 4), ResultOk);
        char dir[MAX_PATH] = {};
        GetTempPathA(sizeof(dir), dir);
        char name[64];
        // The process id keeps test runs at the same time out of each other's directory.
        snprintf(name, sizeof(name), "ovra_wav_%lu", GetCurrentProcessId());
        m_dir = std::string(dir) + name;
        CreateDirectoryA(m_dir.c_str(), nullptr);
        m_file = m_dir + "\\out.wav";
    }
    void TearDown () override {
        // The release comes first because the output may still hold the file open, and the
        // directory last because it can only be removed once empty.
        EXPECT_EQ(OvraSystemRelease(m_system), ResultOk);
        DeleteFileA(m_file.c_str());
        RemoveDirectoryA(m_dir.c_str());
    }
    // A file that cannot be opened comes back empty, which the size checks in the tests then
    // report.
    std::vector<uint8_t> readFile () {
        std::vector<uint8_t> bytes;
        FILE * f = fopen(m_file.c_str(), "rb");
        if (!f)
            return bytes;
        uint8_t buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + got);
        fclose(f);
        return bytes;
    }
    // Little-endian, as RIFF stores its numbers. The top byte is widened to unsigned first, since
    // shifting it by 24 as an int could reach the sign bit.
    static uint32_t U32 (const std::vector<uint8_t> & b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24; }
    static uint32_t U16 (const std::vector<uint8_t> & b, size_t at) { return b[at] | b[at + 1] << 8; }
    OvraSystemHandle m_system = nullptr;
    std::string m_dir;
    std::string m_file;
};

TEST_F(DevicelessSystem, NoSoundMixesInRealTime) {
    ASSERT_EQ(OvraSystemSetOutput(m_system, 2), ResultOk);
    ASSERT_EQ(OvraSystemInit(m_system, 4, 0, nullptr), ResultOk);
    EXPECT_STREQ(m_system->m_output->m_description.m_name, "Ovra NoSound Output");
    // No update is called, so the clock can only move through the mixer thread. Four blocks take
    // about 85 ms at 48000 Hz; the loop gives up after roughly 3 seconds.
    for (int i = 0; i < 300 && m_system->m_sampleClock < 4096; ++i)
        Sleep(10);
    EXPECT_GE(m_system->m_sampleClock, 4096u);
}

TEST_F(DevicelessSystem, NoSoundNonRealTimeMixesABlockPerUpdate) {
    ASSERT_EQ(OvraSystemSetOutput(m_system, 4), ResultOk);
    ASSERT_EQ(OvraSystemInit(m_system, 4, 0, nullptr), ResultOk);
    // Only the difference is checked, so blocks mixed during init do not matter.
    const uint64_t before = m_system->m_sampleClock;
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(OvraSystemUpdate(m_system), ResultOk);
    EXPECT_EQ(m_system->m_sampleClock - before, 5u * 1024);
}

TEST_F(DevicelessSystem, TheWavWriterAppendsEveryUpdateAndRewritesTheSizes) {
    ASSERT_EQ(OvraSystemSetOutput(m_system, 5), ResultOk);
    ASSERT_EQ(OvraSystemInit(m_system, 4, 0, const_cast<char *>(m_file.c_str())), ResultOk);
    void * handle = nullptr;
    ASSERT_EQ(m_system->m_output->m_description.m_getHandle(&m_system->m_output->m_state, &handle), ResultOk);
    EXPECT_NE(handle, nullptr);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(OvraSystemUpdate(m_system), ResultOk);
    // The file is read only after the close, when the sizes in the header have been rewritten.
    ASSERT_EQ(m_system->close(), ResultOk);
    std::vector<uint8_t> b = readFile();
    // The header takes 68 bytes: 12 for RIFF and WAVE, 8 and 40 for the format chunk, 8 for the
    // data chunk's head. Ten blocks of 1024 frames at 4 bytes add 40960.
    ASSERT_EQ(b.size(), 68u + 40960);
    EXPECT_EQ(memcmp(&b[0], "RIFF", 4), 0);
    // The RIFF size leaves out its own first 8 bytes: 41028 - 8.
    EXPECT_EQ(U32(b, 4), 41020u);
    EXPECT_EQ(memcmp(&b[8], "WAVEfmt ", 8), 0);
    EXPECT_EQ(U32(b, 16), 40u);
    EXPECT_EQ(U16(b, 20), 1u);
    EXPECT_EQ(U16(b, 22), 2u);
    EXPECT_EQ(U32(b, 24), 48000u);
    EXPECT_EQ(U32(b, 28), 192000u);
    EXPECT_EQ(U16(b, 32), 4u);
    EXPECT_EQ(U16(b, 34), 16u);
    EXPECT_EQ(U16(b, 36), 0u);
    EXPECT_EQ(memcmp(&b[60], "data", 4), 0);
    EXPECT_EQ(U32(b, 64), 40960u);
}

TEST_F(DevicelessSystem, TheWavHeaderNamesFloatAndMultichannelFloat) {
    struct Case {
        int format, speakerMode, channels, bits;
        uint32_t tag, extension;
    };
    // Stereo float has the plain float tag 3, six float channels need the extensible tag 0xFFFE
    // with 22 extra bytes, and six 16-bit channels stay at plain PCM.
    static const Case s_cases[] = {
        { FormatPcmFloat, OVRA_SPEAKERMODE_STEREO, 2, 32, 3, 0 },
        { FormatPcmFloat, OVRA_SPEAKERMODE_5POINT1, 6, 32, 0xFFFE, 22 },
        { FormatPcm16, OVRA_SPEAKERMODE_5POINT1, 6, 16, 1, 0 },
    };
    static const uint8_t s_float[16] = { 3, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71 };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(c.tag);
        ASSERT_EQ(OvraSystemSetOutput(m_system, 5), ResultOk);
        // Set while the system is closed, because the output reads the software format when it is
        // initialised.
        m_system->m_softwareFormat = c.format;
        ASSERT_EQ(m_system->setSpeakerMode(c.speakerMode), ResultOk);
        ASSERT_EQ(OvraSystemInit(m_system, 4, 0, const_cast<char *>(m_file.c_str())), ResultOk);
        ASSERT_EQ(OvraSystemUpdate(m_system), ResultOk);
        ASSERT_EQ(m_system->close(), ResultOk);
        std::vector<uint8_t> b = readFile();
        // Six float channels make 24 bytes a frame, so the one block adds 24576 bytes to the file.
        const uint32_t block = (uint32_t)(c.channels * c.bits / 8);
        ASSERT_EQ(b.size(), 68u + 1024 * block);
        EXPECT_EQ(U16(b, 20), c.tag);
        EXPECT_EQ(U16(b, 22), (uint32_t)c.channels);
        EXPECT_EQ(U16(b, 32), block);
        EXPECT_EQ(U16(b, 34), (uint32_t)c.bits);
        EXPECT_EQ(U16(b, 36), c.extension);
        EXPECT_EQ(U16(b, 38), c.extension ? (uint32_t)c.bits : 0u);
        EXPECT_EQ(U32(b, 40), 0u);
        // These 16 bytes are present in every case and stay zero without the extension, which
        // keeps the data at offset 68.
        const std::vector<uint8_t> subFormat(b.begin() + 44, b.begin() + 60);
        EXPECT_EQ(subFormat, c.extension ? std::vector<uint8_t>(s_float, s_float + 16) : std::vector<uint8_t>(16, 0));
        EXPECT_EQ(U32(b, 64), 1024 * block);
    }
}

TEST_F(DevicelessSystem, TheWavWriterRefusesWhatTheFileCannotTake) {
    ASSERT_EQ(OvraSystemSetOutput(m_system, 5), ResultOk);
    std::string unmade = m_dir + "\\missing\\out.wav";
    EXPECT_EQ(OvraSystemInit(m_system, 4, 0, const_cast<char *>(unmade.c_str())), ResultFileNotFound);

    // A block that would pass the RIFF size field's limit is not written;
    // one that just fits is, and the header holds the limit.
    ASSERT_EQ(OvraSystemSetOutput(m_system, 5), ResultOk);
    ASSERT_EQ(OvraSystemInit(m_system, 4, 0, const_cast<char *>(m_file.c_str())), ResultOk);
    // The RIFF size is the data bytes plus 60. From this count one block of 4096 bytes brings it
    // to exactly 0xFFFFFFFF, and one byte more is too much.
    const uint32_t room = 0xFFFFFFFFu - 60 - 4096;
    OutputWavWriterSetDataBytes(m_system->m_output, room + 1);
    EXPECT_EQ(OvraSystemUpdate(m_system), ResultOutputDriverCall);
    OutputWavWriterSetDataBytes(m_system->m_output, room);
    EXPECT_EQ(OvraSystemUpdate(m_system), ResultOk);
    EXPECT_EQ(OvraSystemUpdate(m_system), ResultOutputDriverCall);
    ASSERT_EQ(m_system->close(), ResultOk);
    std::vector<uint8_t> b = readFile();
    // The count was set by hand, so the file itself holds just the one block that was accepted.
    ASSERT_EQ(b.size(), 68u + 4096);
    EXPECT_EQ(U32(b, 4), 0xFFFFFFFFu);
    EXPECT_EQ(U32(b, 64), 0xFFFFFFFFu - 60);

    // A write the file refuses answers 57 and counts nothing.
    ASSERT_EQ(OvraSystemSetOutput(m_system, 5), ResultOk);
    ASSERT_EQ(OvraSystemInit(m_system, 4, 0, const_cast<char *>(m_file.c_str())), ResultOk);
    ASSERT_EQ(OvraSystemUpdate(m_system), ResultOk);
    void * handle = nullptr;
    ASSERT_EQ(m_system->m_output->m_description.m_getHandle(&m_system->m_output->m_state, &handle), ResultOk);
    // Reopening keeps the same FILE, so the output goes on using it, now read-only, and its next
    // write fails.
    ASSERT_NE(freopen(m_file.c_str(), "rb", static_cast<FILE *>(handle)), nullptr);
    EXPECT_EQ(OvraSystemUpdate(m_system), ResultOutputDriverCall);
    // Writable again without truncating, so that the close can still rewrite the header sizes.
    ASSERT_NE(freopen(m_file.c_str(), "r+b", static_cast<FILE *>(handle)), nullptr);
    ASSERT_EQ(m_system->close(), ResultOk);
    b = readFile();
    ASSERT_EQ(b.size(), 68u + 4096);
    EXPECT_EQ(U32(b, 64), 4096u);
}

} // namespace
