/*
 * Checks the locks, the loop padding and the converter on small buffers whose contents can be
 * worked out by hand. Pcm16 wraps a vector in a SampleData, so the tests can look past the end of
 * the data, where the padding may go. The converter tests compare single values with expected
 * integers, then run the plain and the vector path over the same input.
 */
#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_os.h"
#include "Ovra/src/ovra_sample_software.h"
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace ovra;

namespace {

// A 16-bit sample whose sample i holds i, in a block with room for the
// padding past its end.
struct Pcm16 {
    // The storage is 16 frames longer than the data and filled with -1, so a test can tell padding
    // written past the end from untouched memory. m_bytes leaves the extra frames out.
    Pcm16(uint32_t frames, int channels)
        : m_storage((frames + 16) * (size_t)channels, -1) {
        for (uint32_t i = 0; i < frames * (uint32_t)channels; ++i)
            m_storage[i] = (int16_t)i;
        m_sample.m_data = reinterpret_cast<uint8_t *>(m_storage.data());
        m_sample.m_format = FormatPcm16;
        m_sample.m_channels = channels;
        m_sample.m_bytes = frames * (uint32_t)channels * 2;
        EXPECT_EQ(SampleDataMakeSave(&m_sample), ResultOk);
    }
    ~Pcm16() {
        // The vector owns the data, so only an allocated save area has to be freed.
        if (m_sample.m_save != m_sample.m_inside)
            OVRA_FREE(m_sample.m_save);
    }
    int16_t at (uint32_t i) const { return m_storage[i]; }
    std::vector<int16_t> m_storage;
    SampleData m_sample;
};

TEST(SampleData, LocksWrapAtTheEndAndRefuseOutside) {
    Pcm16 pcm(2000, 1);
    void * p1 = nullptr;
    void * p2 = nullptr;
    uint32_t l1 = 0, l2 = 0;
    // The sample has 4000 bytes: 500 remain after offset 3500, and the other 500 come from the
    // start.
    ASSERT_EQ(SampleDataLock(&pcm.m_sample, 3500, 1000, 0, 0, &p1, &p2, &l1, &l2), ResultOk);
    EXPECT_EQ(p1, pcm.m_sample.m_data + 3500);
    EXPECT_EQ(l1, 500u);
    EXPECT_EQ(p2, pcm.m_sample.m_data);
    EXPECT_EQ(l2, 500u);
    ASSERT_EQ(SampleDataLock(&pcm.m_sample, 0, 4000, 0, 0, &p1, &p2, &l1, &l2), ResultOk);
    EXPECT_EQ(l1, 4000u);
    EXPECT_EQ(p2, nullptr);
    // An offset equal to the size is outside already, and so is a length one above it.
    for (auto [offset, length] : { std::pair<uint32_t, uint32_t>{ 4000, 1 }, { 0, 4001 } }) {
        // Set to something else first, so the checks below show that a refusal clears all four
        // outputs.
        p2 = &l1;
        l2 = 7;
        EXPECT_EQ(SampleDataLock(&pcm.m_sample, offset, length, 0, 0, &p1, &p2, &l1, &l2), ResultInvalidParameter);
        EXPECT_EQ(p1, nullptr);
        EXPECT_EQ(p2, nullptr);
        EXPECT_EQ(l1, 0u);
        EXPECT_EQ(l2, 0u);
    }
}

TEST(SampleData, PaddingRepeatsTheLoopAndGivesItsDataBack) {
    Pcm16 pcm(2000, 1);
    EXPECT_EQ(pcm.m_sample.m_save, pcm.m_sample.m_inside); // 8 bytes
    // The loop ends at frame 1000, so frames 1000 to 1003 take the values 100 to 103.
    SampleDataApplyPadding(&pcm.m_sample, ModeLoopNormal, 100, 900);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(pcm.at(1000 + i), (int16_t)(100 + i));
    // Padding again (each unlock does) saves the real data, not the
    // padding, so that turning the loop off gives the data back.
    SampleDataApplyPadding(&pcm.m_sample, ModeLoopNormal, 100, 900);
    SampleDataApplyPadding(&pcm.m_sample, ModeLoopBidi, 100, 900);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(pcm.at(1000 + i), (int16_t)(999 - i));
    SampleDataApplyPadding(&pcm.m_sample, ModeLoopOff, 100, 900);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(pcm.at(1000 + i), (int16_t)(1000 + i));
    EXPECT_FALSE(pcm.m_sample.m_paddingApplied);

    // A lock inside the padding shows the real data.
    SampleDataApplyPadding(&pcm.m_sample, ModeLoopNormal, 100, 900);
    void * p1 = nullptr;
    uint32_t l1 = 0;
    // Byte 2002 is frame 1001, which held 101 as padding and must read as 1001 again.
    ASSERT_EQ(SampleDataLock(&pcm.m_sample, 2002, 2, 100, 900, &p1, nullptr, &l1, nullptr), ResultOk);
    EXPECT_EQ(*static_cast<int16_t *>(p1), 1001);
}

TEST(SampleData, AStereoLoopEndingAtTheEndPadsPastTheData) {
    Pcm16 pcm(10, 2);
    EXPECT_NE(pcm.m_sample.m_save, pcm.m_sample.m_inside); // 16 bytes
    // Ten stereo frames are samples 0 to 19. The loop from frame 2 ends with the data, so samples
    // 20 to 27 take the values 4 to 11.
    SampleDataApplyPadding(&pcm.m_sample, ModeLoopNormal, 2, 8);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(pcm.at(20 + i), (int16_t)(4 + i));
    SampleDataApplyPadding(&pcm.m_sample, ModeLoopOff, 2, 8);
    EXPECT_EQ(pcm.at(20), -1);
    // A loop past the data pads nothing.
    SampleDataApplyPadding(&pcm.m_sample, ModeLoopNormal, 2, 9);
    EXPECT_EQ(pcm.at(20), -1);
}

TEST(ConvertPcm, FloatToAndFromEachFormat) {
    struct Case {
        uint32_t format;
        float value;
        int64_t expected;
    };
    // Full scale is 2 to the power of bits minus one: 0.25 x 32768 = 8192 and 0.5 x 8388608 =
    // 4194304. Values beyond the range show the clipping at each end.
    const Case cases[] = {
        { FormatPcm16, 1.5f, 32767 },
        { FormatPcm16, -1.0f, -32768 },
        { FormatPcm16, 0.25f, 8192 },
        { FormatPcm8, -1.0f, -128 },
        { FormatPcm8, 1.0f, 127 },
        { FormatPcm24, -1.0f, -8388608 },
        { FormatPcm24, 0.5f, 4194304 },
        { FormatPcm32, 1.0f, 2147483647 },
        { FormatPcm32, -2.0f, -2147483647 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.value);
        uint8_t out[4] = {};
        ASSERT_EQ(ConvertPcm(out, &c.value, c.format, FormatPcmFloat, 1, 1, 1, 1.0f), ResultOk);
        int64_t got = 0;
        switch (c.format) {
            case FormatPcm8:
                got = (int8_t)out[0];
                break;
            case FormatPcm16:
                got = *reinterpret_cast<int16_t *>(out);
                break;
            case FormatPcm24:
                got = (int32_t)((uint32_t)out[0] << 8 | (uint32_t)out[1] << 16 | (uint32_t)out[2] << 24) >> 8;
                break;
            default:
                got = *reinterpret_cast<int32_t *>(out);
                break;
        }
        EXPECT_EQ(got, c.expected);
        float back = 0.0f;
        ASSERT_EQ(ConvertPcm(&back, out, FormatPcmFloat, c.format, 1, 1, 1, 1.0f), ResultOk);
        // The tolerance is one 8-bit step: 1.0 becomes 127 and comes back as 127/128.
        EXPECT_NEAR(back, c.value < -1.0f ? -1.0f : (c.value > 1.0f ? 1.0f : c.value), 1.0 / 128);
    }
    float clipped = 0.0f, over = 1.5f;
    ASSERT_EQ(ConvertPcm(&clipped, &over, FormatPcmFloat, FormatPcmFloat, 1, 1, 1, 1.0f), ResultOk);
    EXPECT_EQ(clipped, 1.0f);
    // The gain comes before the clipping: 1.5 x 0.5 = 0.75 passes, whereas clipping first would
    // give 0.5.
    ASSERT_EQ(ConvertPcm(&clipped, &over, FormatPcmFloat, FormatPcmFloat, 1, 1, 1, 0.5f), ResultOk);
    EXPECT_EQ(clipped, 0.75f);
    const int8_t lowest = -128;
    ASSERT_EQ(ConvertPcm(&clipped, &lowest, FormatPcmFloat, FormatPcm8, 1, 1, 1, 1.0f), ResultOk);
    EXPECT_EQ(clipped, -1.0f);
    int16_t pcm = 0;
    EXPECT_EQ(ConvertPcm(&pcm, &lowest, FormatPcm16, FormatPcm8, 1, 1, 1, 1.0f), ResultFormatNotConvertible);
    // Steps walk one channel of interleaved data.
    const float stereo[] = { 0.5f, -0.5f, 0.25f, -0.25f };
    int16_t left[2] = {};
    // Starting one sample in with a source step of 2 reads the second value of each pair, -0.5 and
    // -0.25.
    ASSERT_EQ(ConvertPcm(left, stereo + 1, FormatPcm16, FormatPcmFloat, 2, 1, 2, 1.0f), ResultOk);
    EXPECT_EQ(left[0], -16384);
    EXPECT_EQ(left[1], -8192);
}

TEST(ConvertPcm, TheVectorPathClampsLikeThePlainOne) {
    ASSERT_TRUE(OsCpuHasSse2());
    std::mt19937 random(117);
    std::uniform_real_distribution<float> value(-1.5f, 1.5f);
    // 1003 is 250 groups of four and three more, so the vector run also passes through the plain
    // loop at its end.
    std::vector<float> in(1003);
    for (float & v : in)
        v = value(random);
    std::vector<int16_t> plain(in.size()), vector(in.size());
    OsSetVectorPaths(false);
    ASSERT_EQ(ConvertPcm(plain.data(), in.data(), FormatPcm16, FormatPcmFloat, (uint32_t)in.size(), 1, 1, 0.8f), ResultOk);
    OsSetVectorPaths(true);
    // With a gain of 0.8 the input reaches about 1.2 either way, so both limits come into play.
    ASSERT_EQ(ConvertPcm(vector.data(), in.data(), FormatPcm16, FormatPcmFloat, (uint32_t)in.size(), 1, 1, 0.8f), ResultOk);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_LE(std::abs(plain[i] - vector[i]), 1) << i;
}

} // namespace
