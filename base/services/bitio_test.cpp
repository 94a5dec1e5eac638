#include "base/services/bitio.h"

#include <gtest/gtest.h>

#include <vector>

static std::vector<uint8_t> Bytes (const TArray<uint8_t> & a) {
    return std::vector<uint8_t>(a.begin(), a.end());
}

TEST(BitIo, WritesLeastSignificantBitFirst) {
    TArray<uint8_t> bytes;
    BitWriter writer;
    BitWriterInitTarget(&writer, &bytes);
    BitWriterWrite(&writer, 3, 5);
    BitWriterWrite(&writer, 6, 33);
    BitWriterFlush(&writer);
    EXPECT_EQ(Bytes(bytes), (std::vector<uint8_t>{ 0x0D, 0x01 }));

    BitReader reader;
    ByteReaderInit(&reader, bytes);
    EXPECT_EQ(BitReaderRead(&reader, 3), 5u);
    EXPECT_EQ(BitReaderRead(&reader, 6), 33u);
    EXPECT_FALSE(BitReaderIsDone(&reader)); // 7 padding bits wait
    EXPECT_EQ(ByteReaderGetConsumed(&reader), 2u);
    EXPECT_EQ(BitReaderRead(&reader, 7), 0u);
    EXPECT_TRUE(BitReaderIsDone(&reader));
    EXPECT_EQ(reader.error, 0u);
}

// A record of mixed widths, all 0 to 32, round-trips across byte and rack
// boundaries; the total length is what the widths add up to.
TEST(BitIo, MixedWidthsRoundTrip) {
    struct Field {
        unsigned bits;
        uint32_t value;
    };
    std::vector<Field> fields;
    uint32_t x = 12345;
    unsigned totalBits = 0;
    for (unsigned i = 0; i < 200; ++i) {
        x = x * 1103515245 + 12345;
        unsigned bits = (x >> 8) % 33;
        uint32_t value = x * 2654435761u;
        if (bits < 32)
            value &= (1u << bits) - 1;
        fields.push_back({ bits, value });
        totalBits += bits;
    }
    fields.push_back({ 32, 0xFFFFFFFF });
    totalBits += 32;

    TArray<uint8_t> bytes;
    BitWriter writer;
    BitWriterInitTarget(&writer, &bytes);
    for (const Field & f : fields)
        BitWriterWrite(&writer, f.bits, f.value);
    BitWriterFlush(&writer);
    EXPECT_EQ(bytes.Count(), (totalBits + 7) / 8);

    BitReader reader;
    ByteReaderInitBuffer(&reader, bytes.Ptr(), bytes.Count());
    for (const Field & f : fields)
        ASSERT_EQ(BitReaderRead(&reader, f.bits), f.value) << f.bits;
    EXPECT_EQ(reader.error, 0u);
}

TEST(BitIo, ReadsPastTheEnd) {
    BitReader reader;
    BitReaderInit(&reader);
    EXPECT_EQ(BitReaderRead(&reader, 0), 0u);
    EXPECT_EQ(reader.error, 0u);
    EXPECT_TRUE(BitReaderIsDone(&reader));
    EXPECT_EQ(BitReaderRead(&reader, 1), 0u);
    EXPECT_EQ(reader.error, 1u);

    const uint8_t one[] = { 0xA5 };
    ByteReaderInitBuffer(&reader, one, 1);
    EXPECT_EQ(BitReaderRead(&reader, 16), 0xA5u);
    EXPECT_EQ(reader.error, 1u);
    EXPECT_TRUE(BitReaderIsDone(&reader));
    EXPECT_EQ(BitReaderRead(&reader, 4), 0u);

    // Bits left in the rack are what a short read gets.
    const uint8_t two[] = { 0xFF, 0x03 };
    ByteReaderInitBuffer(&reader, two, 2);
    EXPECT_EQ(BitReaderRead(&reader, 4), 0xFu);
    EXPECT_EQ(BitReaderRead(&reader, 20), 0x3Fu);
    EXPECT_EQ(reader.error, 1u);
}

TEST(BitIoDeathTest, ValueWiderThanItsBitsIsAsserted) {
    TArray<uint8_t> bytes;
    BitWriter writer;
    BitWriterInitTarget(&writer, &bytes);
    EXPECT_EXIT(BitWriterWrite(&writer, 3, 8), testing::ExitedWithCode(1), "");
}
