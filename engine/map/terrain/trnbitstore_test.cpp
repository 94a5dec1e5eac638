/*
 * Checks the bit reader and writer at their edges: input shorter than the window, widths that
 * straddle refills, alignment, and output ranges too small for what is written. Expected values
 * come from bytes worked out by hand or from a plain bit-by-bit loop, and one test reads back what
 * the writer packed.
 */
#include "engine/map/terrain/trnlocal.h"

#include <gtest/gtest.h>

TEST(TerrainBits, ReaderOverTwoBytesRunsDry) {
    const uint8_t bytes[] = { 0xA5, 0x0F };
    TerrainBitReader reader;
    TerrainBitReaderInit(&reader, bytes, 2);
    EXPECT_EQ(TerrainBitReaderPeek(reader, 16), 0xA50Fu);
    EXPECT_EQ(reader.windowBits, 16u);
    TerrainBitReaderSkip(&reader, 0);
    EXPECT_EQ(TerrainBitReaderPeek(reader, 16), 0xA50Fu);
    TerrainBitReaderSkip(&reader, 16);
    EXPECT_TRUE(TerrainBitReaderDry(reader));
    EXPECT_EQ(TerrainBitReaderBytesUsed(reader), 2u);
}

TEST(TerrainBits, AlignAndBytesUsed) {
    const uint8_t bytes[] = { 0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A };
    TerrainBitReader reader;
    TerrainBitReaderInit(&reader, bytes, sizeof(bytes));
    // The first three bits of 0xFF are 111, or 7. Aligning then drops the other five, so one byte
    // counts as used and 0x12 comes next.
    EXPECT_EQ(TerrainBitReaderRead(&reader, 3), 7u);
    TerrainBitReaderAlign(&reader);
    EXPECT_EQ(TerrainBitReaderBytesUsed(reader), 1u);
    EXPECT_EQ(TerrainBitReaderPeek(reader, 8), 0x12u);
}

TEST(TerrainBits, ReadsAcrossRefills) {
    // Every width read in turn over a counting stream gives back the bits.
    uint8_t bytes[64];
    for (unsigned i = 0; i < sizeof(bytes); ++i)
        bytes[i] = (uint8_t)(i * 37 + 11);
    TerrainBitReader reader;
    TerrainBitReaderInit(&reader, bytes, sizeof(bytes));
    unsigned bit = 0;
    // The width runs 1 to 31 and starts again. One round takes 496 bits and widths 1 to 5 another
    // 15, so the loop stops at bit 511 of 512.
    for (unsigned n = 1; bit + n <= 8 * sizeof(bytes); n = n % 31 + 1) {
        uint32_t expect = 0;
        for (unsigned i = 0; i < n; ++i, ++bit)
            expect = (expect << 1) | ((bytes[bit / 8] >> (7 - bit % 8)) & 1u);
        ASSERT_EQ(TerrainBitReaderRead(&reader, n), expect) << "bit " << bit << " width " << n;
        ASSERT_EQ(TerrainBitReaderBytesUsed(reader), (bit + 7) / 8);
    }
    // The first skip already passes the one bit left; the second starts from a reader that is out
    // of bits.
    TerrainBitReaderSkip(&reader, 31);
    TerrainBitReaderSkip(&reader, 31);
    EXPECT_TRUE(TerrainBitReaderDry(reader));
}

TEST(TerrainBits, WriterPacksAndStopsAtItsEnd) {
    uint8_t out[2] = { 0xEE, 0xEE };
    TerrainBitWriter writer;
    TerrainBitWriterInit(&writer, out, 1);
    // 101 followed by 00110 makes 10100110, which is 0xA6. The second output byte lies outside the
    // range and must keep its 0xEE.
    TerrainBitWriterWrite(&writer, 3, 5);
    TerrainBitWriterWrite(&writer, 5, 6);
    TerrainBitWriterFlush(&writer);
    EXPECT_EQ(out[0], 0xA6);
    EXPECT_EQ(out[1], 0xEE);

    // Widths that cross the buffer, then read back.
    uint8_t big[40] = {};
    TerrainBitWriterInit(&writer, big, sizeof(big));
    // The widths 1, 4, 7 to 31 add up to 176 bits, or 22 bytes, so all of them fit.
    for (unsigned n = 1; n <= 31; n += 3)
        TerrainBitWriterWrite(&writer, n, (1u << n) - 1 - n);
    TerrainBitWriterFlush(&writer);
    TerrainBitReader reader;
    TerrainBitReaderInit(&reader, big, sizeof(big));
    for (unsigned n = 1; n <= 31; n += 3)
        EXPECT_EQ(TerrainBitReaderRead(&reader, n), (1u << n) - 1 - n);

    uint8_t small[3] = {};
    TerrainBitWriterInit(&writer, small, 2);
    // The second write overflows the word with only two bytes of room: those are stored, the rest
    // is dropped, and the third byte stays untouched.
    TerrainBitWriterWrite(&writer, 31, 0x7FFFFFFF);
    TerrainBitWriterWrite(&writer, 31, 0x7FFFFFFF);
    TerrainBitWriterFlush(&writer);
    EXPECT_EQ(small[2], 0);
}
