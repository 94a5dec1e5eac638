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
    ASSERT_EQ(SampleDataLock(&pcm.m_sample, 3500, 1000, 0, 0, &p1, &p2, &l1, &l2), ResultOk);
    EXPECT_EQ(p1, pcm.m_sample.m_data + 3500);
    EXPECT_EQ(l1, 500u);
    EXPECT_EQ(p2, pcm.m_sample.m_data);
    EXPECT_EQ(l2, 500u);
    ASSERT_EQ(SampleDataLock(&pcm.m_sample, 0, 4000, 0, 0, &p1, &p2, &l1, &l2), ResultOk);
    EXPECT_EQ(l1, 4000u);
    EXPECT_EQ(p2, nullptr);
    for (auto [offset, length] : { std::pair<uint32_t, uint32_t>{ 4000, 1 }, { 0, 4001 } }) {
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
    ASSERT_EQ(SampleDataLock(&pcm.m_sample, 2002, 2, 100, 900, &p1, nullptr, &l1, nullptr), ResultOk);
    EXPECT_EQ(*static_cast<int16_t *>(p1), 1001);
}

TEST(SampleData, AStereoLoopEndingAtTheEndPadsPastTheData) {
    Pcm16 pcm(10, 2);
    EXPECT_NE(pcm.m_sample.m_save, pcm.m_sample.m_inside); // 16 bytes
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
        EXPECT_NEAR(back, c.value < -1.0f ? -1.0f : (c.value > 1.0f ? 1.0f : c.value), 1.0 / 128);
    }
    float clipped = 0.0f, over = 1.5f;
    ASSERT_EQ(ConvertPcm(&clipped, &over, FormatPcmFloat, FormatPcmFloat, 1, 1, 1, 1.0f), ResultOk);
    EXPECT_EQ(clipped, 1.0f);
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
    ASSERT_EQ(ConvertPcm(left, stereo + 1, FormatPcm16, FormatPcmFloat, 2, 1, 2, 1.0f), ResultOk);
    EXPECT_EQ(left[0], -16384);
    EXPECT_EQ(left[1], -8192);
}

TEST(ConvertPcm, TheVectorPathClampsLikeThePlainOne) {
    ASSERT_TRUE(OsCpuHasSse2());
    std::mt19937 random(117);
    std::uniform_real_distribution<float> value(-1.5f, 1.5f);
    std::vector<float> in(1003);
    for (float & v : in)
        v = value(random);
    std::vector<int16_t> plain(in.size()), vector(in.size());
    OsSetVectorPaths(false);
    ASSERT_EQ(ConvertPcm(plain.data(), in.data(), FormatPcm16, FormatPcmFloat, (uint32_t)in.size(), 1, 1, 0.8f), ResultOk);
    OsSetVectorPaths(true);
    ASSERT_EQ(ConvertPcm(vector.data(), in.data(), FormatPcm16, FormatPcmFloat, (uint32_t)in.size(), 1, 1, 0.8f), ResultOk);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_LE(std::abs(plain[i] - vector[i]), 1) << i;
}

} // namespace

namespace {

TEST(SampleData, ABlockHoldsTheDataWithPaddingOnBothSides) {
    struct Case {
        uint32_t format;
        int channels;
        uint64_t samples;
        uint32_t compressed;
        uint32_t bytes;
        uint32_t padding;
    };
    const Case cases[] = {
        { FormatPcm16, 1, 1000, 0, 2000, 8 },
        { FormatPcm16, 2, 1000, 0, 4000, 16 },
        { FormatPcm24, 6, 10, 0, 180, 72 },
        { FormatCompressedA, 2, 5000, 777, 777, 0 },
        { 6, 1, 28, 0, 16, 0 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.format);
        SampleData sample;
        ASSERT_EQ(SampleDataAllocate(&sample, c.format, c.channels, c.samples, c.compressed, false), ResultOk);
        EXPECT_EQ(sample.m_bytes, c.bytes);
        ASSERT_NE(sample.m_data, nullptr);
        EXPECT_EQ((uintptr_t)sample.m_data % 16, 0u);
        EXPECT_GE(sample.m_data, static_cast<uint8_t *>(sample.m_block) + c.padding);
        EXPECT_EQ(sample.m_save != nullptr, c.padding != 0);
        // Writing the whole data and the padding past it stays in the block.
        memset(sample.m_data, 0x5a, c.bytes + c.padding);
        SampleDataFree(&sample);
        EXPECT_EQ(sample.m_block, nullptr);
    }
}

TEST(SampleData, ASampleTooLargeFor32BitsIsRefused) {
    SampleData sample;
    // 16-bit stereo: 4 bytes a frame; 2^30 frames are exactly 2^32 bytes.
    EXPECT_EQ(SampleDataAllocate(&sample, FormatPcm16, 2, 1ull << 30, 0, false), ResultOutOfMemory);
    EXPECT_EQ(SampleDataAllocate(&sample, FormatPcm16, 2, (1ull << 30) - 8, 0, true), ResultOutOfMemory);
    EXPECT_EQ(sample.m_block, nullptr);
    ASSERT_EQ(SampleDataAllocate(&sample, FormatPcm16, 1, 100, 0, true), ResultOk);
    EXPECT_EQ(sample.m_block, nullptr);
    EXPECT_EQ(sample.m_bytes, 200u);
    SampleDataFree(&sample);
    EXPECT_EQ(SampleDataAllocate(&sample, FormatPcm16, 0, 100, 0, false), ResultInvalidParameter);
}

} // namespace

namespace {

TEST(SampleParts, TwoMonoPartsAreShownAsOneInterleavedBuffer) {
    Pcm16 left(2048, 1), right(2048, 1);
    for (uint32_t i = 0; i < 2048; ++i)
        right.m_storage[i] = (int16_t)(10000 + i);
    SampleData * parts[] = { &left.m_sample, &right.m_sample };
    std::vector<int16_t> buffer(2048, 0);
    ASSERT_EQ(SamplePartsLock(parts, 2, 0, 4096, reinterpret_cast<uint8_t *>(buffer.data())), ResultOk);
    for (int k = 0; k < 1024; ++k) {
        ASSERT_EQ(buffer[2 * k], (int16_t)k) << k;
        ASSERT_EQ(buffer[2 * k + 1], (int16_t)(10000 + k)) << k;
    }
    // Written back, element k x 2 + i lands in part i at k.
    for (int k = 0; k < 1024; ++k)
        buffer[2 * k + 1] = (int16_t)-k;
    ASSERT_EQ(SamplePartsUnlock(parts, 2, 0, 4096, reinterpret_cast<const uint8_t *>(buffer.data())), ResultOk);
    EXPECT_EQ(right.at(5), -5);
    EXPECT_EQ(right.at(1023), -1023);
    EXPECT_EQ(right.at(1024), 10000 + 1024);
    EXPECT_EQ(left.at(7), 7);
    // A range past a part's end copies only what the part has.
    std::vector<int16_t> tail(8, 99);
    ASSERT_EQ(SamplePartsLock(parts, 2, 8184, 16, reinterpret_cast<uint8_t *>(tail.data())), ResultOk);
    EXPECT_EQ(tail[0], 2046);
    EXPECT_EQ(tail[3], 10000 + 2047);
    EXPECT_EQ(tail[4], 99);
    SampleData other;
    other.m_format = 12;
    SampleData * odd[] = { &other };
    EXPECT_EQ(SamplePartsLock(odd, 1, 0, 4, reinterpret_cast<uint8_t *>(tail.data())), ResultFormat);
}

} // namespace
