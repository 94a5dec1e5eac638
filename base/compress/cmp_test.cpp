/*
 * Tests the coder from the bottom up: the bit stream, the prefix codes, the dictionary coder and
 * last the public calls. Seeded generators make the inputs, so each run sees the same bytes.
 * Streams the packer would not make come from BuildStream, which writes listed operations with
 * codes fitted to them, while CodeRaw gives the packer's own stream without the stored fallback.
 * Most decoding goes through Expand, which puts guard bytes behind the output and holds
 * CmpCheckExpands to the same verdict. DecodeStream instead compares the two decoding roads with
 * each other.
 */
#include "base/compress/cmp.h"
#include "base/compress/cmplocal.h"
#include "base/rtl/crc.h"
#include "base/rtl/mem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The generators below draw from this sequence, and the sizes and checksums in PackerOutputIsFixed
// depend on it, so changing a shift invalidates them. A state of 0 would stay 0, so a seed that is
// drawn from must be nonzero.
struct Rng {
    uint32_t state;
    uint32_t Next () {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// Bits of a stream in stream order, as a text of '0' and '1'.
std::string StreamBits (const uint8_t * data, unsigned bytes) {
    std::string bits;
    for (unsigned w = 0; w + 4 <= bytes; w += 4) {
        // Bytes are little-endian within a word, but bits count from the word's top: FF FF FF 5F
        // is the word 0x5FFFFFFF and starts with 0101. The last byte is cast first because
        // shifting an int into its sign bit would be wrong. Bytes after the last whole word are
        // left out.
        uint32_t word = data[w] | (data[w + 1] << 8) | (data[w + 2] << 16) | ((uint32_t)data[w + 3] << 24);
        for (int b = 31; b >= 0; --b)
            bits += ((word >> b) & 1) ? '1' : '0';
    }
    return bits;
}

std::string CodeBits (const CmpHuffCode & code) {
    std::string bits;
    // The code sits in the low bitCount bits of value, highest bit first in the stream. A code of
    // 0 bits gives an empty text.
    for (int b = (int)code.bitCount - 1; b >= 0; --b)
        bits += ((code.value >> b) & 1) ? '1' : '0';
    return bits;
}

// Writes '0'/'1' text into a stream buffer.
Bytes BitsToStream (const std::string & bits) {
    // Room for the bits rounded up to whole words, plus one spare word: 21 bits get 8 bytes. The
    // resize below cuts this to what the writer used.
    Bytes out((bits.size() + 31) / 32 * 4 + 4);
    CmpBitWriter writer;
    CmpBitWriterInit(&writer, out.data(), (unsigned)out.size());
    for (char c : bits)
        CmpBitWrite(&writer, c == '1', 1);
    CmpBitFlush(&writer);
    out.resize(CmpBitWriterBytes(&writer, out.data()));
    return out;
}

} // namespace

// --- Bit stream -------------------------------------------------------------

TEST(CmpBits, WordsFillFromTheTopAndStraddle) {
    // The writes of 4 and 27 bits fill 31 bits of the first word, so the next pair puts one bit
    // there and one in the second word. The 33 bits take two words, 8 bytes. The write of width 0
    // must change nothing.
    uint8_t out[12] = {};
    CmpBitWriter writer;
    CmpBitWriterInit(&writer, out, sizeof(out));
    CmpBitWrite(&writer, 0x5, 4); // 0101
    CmpBitWrite(&writer, 0x7FFFFFF, 27);
    CmpBitWrite(&writer, 0x3, 2); // straddles the first word
    CmpBitWrite(&writer, 0, 0);
    CmpBitFlush(&writer);
    ASSERT_EQ(CmpBitWriterBytes(&writer, out), 8u);
    // First word: 0101 then 27 ones then the first bit of 11.
    EXPECT_EQ(StreamBits(out, 8).substr(0, 34), "0101" + std::string(27, '1') + "11" + "0");
    EXPECT_EQ(out[3], 0x5F); // little-endian: the top byte of the word last
    EXPECT_EQ(out[0], 0xFF);

    CmpBitReader reader;
    CmpBitReaderInit(&reader, out, 8);
    EXPECT_EQ(CmpBitRead(&reader, 4), 0x5u);
    EXPECT_EQ(CmpBitRead(&reader, 27), 0x7FFFFFFu);
    EXPECT_EQ(CmpBitRead(&reader, 2), 0x3u);
    // Only 33 of the 64 bits were read, so the padding after them does not count as an overrun.
    EXPECT_FALSE(CmpBitOverrun(&reader));
}

TEST(CmpBits, WriterDropsWordsPastItsEnd) {
    uint8_t out[8];
    memset(out, 0xEE, sizeof(out));
    CmpBitWriter writer;
    // Six bytes hold one whole word, so the writer must leave the last two of them alone as well.
    // The five writes make 80 bits, which would need three words; the byte count must report the
    // one word stored, not the three asked for.
    CmpBitWriterInit(&writer, out, 6); // room for one word only
    for (int i = 0; i < 5; ++i)
        CmpBitWrite(&writer, 0x1234, 16);
    CmpBitFlush(&writer);
    EXPECT_EQ(CmpBitWriterBytes(&writer, out), 4u);
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(out[i], 0xEE) << i;
}

TEST(CmpBits, ReaderSeesZerosPastTheEndAndRecordsTheOverrun) {
    // Only the first four bytes form a word. The 0xAA bytes would show up in the second peek if
    // the reader took a partial word.
    const uint8_t data[7] = { 0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA }; // 3 extra bytes never read
    CmpBitReader reader;
    CmpBitReaderInit(&reader, data, sizeof(data));
    EXPECT_EQ(CmpBitPeek(&reader), 0xFFFFFFFFu);
    CmpBitConsume(&reader, 31);
    CmpBitConsume(&reader, 1);
    // Using up exactly the last bit is no overrun, and neither is peeking past it. Only consuming
    // a bit beyond the end is.
    EXPECT_FALSE(CmpBitOverrun(&reader));
    EXPECT_EQ(CmpBitPeek(&reader), 0u);
    CmpBitConsume(&reader, 1);
    EXPECT_TRUE(CmpBitOverrun(&reader));
}

// --- Prefix codes -----------------------------------------------------------

TEST(CmpHuff, FixedCodeOfRecordBytes) {
    // The symbols are record bytes of a code-length table: the run less one in the top three bits,
    // the length in the low five. So 8 is a single length of 8, 224 is eight lengths of 0 and 255
    // is eight lengths of 31.
    const struct {
        unsigned symbol;
        const char * bits;
    } cases[] = {
        { 8, "111" },
        { 9, "110" },
        { 10, "101" },
        { 0, "1001" },
        { 7, "1000" },
        { 224, "01000" },
        { 1, "0000011011" },
        { 15, "000000001010111" },
        { 18, "0000000010011111" },
        { 255, "0000000000000000" },
    };
    const CmpHuffCode * fixed = CmpHuffFixedCodes();
    for (const auto & c : cases)
        EXPECT_EQ(CodeBits(fixed[c.symbol]), c.bits) << c.symbol;
    // The code is complete: its Kraft sum is exactly 1.
    uint64_t kraft = 0;
    // Each code adds its share scaled by 65536: a 3-bit code adds 8192, a 16-bit one adds 1. The
    // shift relies on no code being longer than 16 bits.
    for (unsigned s = 0; s < 256; ++s)
        kraft += 1ull << (16 - fixed[s].bitCount);
    EXPECT_EQ(kraft, 1ull << 16);
}

TEST(CmpHuff, CanonicalCodesCountDown) {
    // Shorter lengths take the higher codes, and within one length the lower symbol gets the
    // higher code: symbol 0 gets 1, then symbol 1 gets 01 and symbol 2 gets 00.
    const uint8_t lengths[3] = { 1, 2, 2 };
    const bool hasCode[3] = { true, true, true };
    CmpHuffDecoder decoder;
    ASSERT_TRUE(CmpHuffBuildDecoder(&decoder, lengths, hasCode, 3));
    const struct {
        const char * bits;
        std::vector<unsigned> symbols;
    } cases[] = {
        { "1", { 0 } },
        { "01", { 1 } },
        { "00", { 2 } },
        { "10100", { 0, 1, 2 } },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.bits);
        Bytes stream = BitsToStream(c.bits);
        CmpBitReader reader;
        CmpBitReaderInit(&reader, stream.data(), (unsigned)stream.size());
        for (unsigned expected : c.symbols) {
            unsigned symbol;
            ASSERT_TRUE(CmpHuffDecodeSymbol(&decoder, &reader, &symbol));
            EXPECT_EQ(symbol, expected);
        }
        // The decoder must consume just the code's own bits, however many it peeks at: after
        // 10100, 27 bits of the 32-bit word are left.
        EXPECT_EQ(reader.bitsLeft, (int64_t)stream.size() * 8 - (int64_t)strlen(c.bits));
    }
}

// A code-length table written from (run, length) records after N.
std::string TableBits (unsigned total, std::initializer_list<std::pair<unsigned, unsigned>> records) {
    // The table opens with a 16-bit symbol count. Each record then covers a run of 1 to 8 symbols
    // with one length, written with the fixed code: { 8, 5 } becomes symbol 7 * 32 + 5 = 229.
    std::string bits;
    for (int b = 15; b >= 0; --b)
        bits += ((total >> b) & 1) ? '1' : '0';
    for (const auto & r : records)
        bits += CodeBits(CmpHuffFixedCodes()[((r.first - 1) << 5) | r.second]);
    return bits;
}

TEST(CmpHuff, ZeroBitCodesOfSmallTables) {
    // When all lengths are 0 the count alone names the symbol: it is the last one, N - 1, and
    // decoding it takes no bits. N = 0 still decodes, as symbol 0.
    const struct {
        const char * name;
        std::string table;
        unsigned symbol;
    } cases[] = {
        { "N = 0 decodes symbol 0", TableBits(0, {}), 0 },
        { "N = 1, record 0", TableBits(1, { { 1, 0 } }), 0 },
        { "N = 5, all lengths 0", TableBits(5, { { 5, 0 } }), 4 },
        { "N = 8 covered by one run of 8", TableBits(8, { { 8, 0 } }), 7 },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        // The ones behind the table are bits a decoder could wrongly consume; the unchanged
        // bitsLeft shows that three decodes took none.
        Bytes stream = BitsToStream(c.table + "1111");
        CmpBitReader reader;
        CmpBitReaderInit(&reader, stream.data(), (unsigned)stream.size());
        CmpHuffDecoder decoder;
        ASSERT_TRUE(CmpHuffReadTable(&decoder, &reader, CMP_MAX_SYMBOLS));
        const int64_t left = reader.bitsLeft;
        for (int i = 0; i < 3; ++i) {
            // Preset to a value that no case expects, so a decoder that returns true without
            // storing a symbol is caught.
            unsigned symbol = 99;
            ASSERT_TRUE(CmpHuffDecodeSymbol(&decoder, &reader, &symbol));
            EXPECT_EQ(symbol, c.symbol);
        }
        EXPECT_EQ(reader.bitsLeft, left);
    }
}

TEST(CmpHuff, InvalidTablesFail) {
    // In the first case two runs of 2 cover four symbols of three. In the second, three codes of
    // one bit do not fit, as only two exist. In the third the runs add up to 33 symbols as
    // declared, so the alphabet limit of 32 has to reject it. The last describes 8 of 300 symbols
    // and must not be completed from the zeros past the end.
    const struct {
        const char * name;
        std::string table;
        unsigned maxSymbols;
    } cases[] = {
        { "run past symbol 0", TableBits(3, { { 2, 1 }, { 2, 1 } }), CMP_MAX_SYMBOLS },
        { "over-subscribed", TableBits(3, { { 3, 1 } }), CMP_MAX_SYMBOLS },
        { "more symbols than the alphabet", TableBits(33, { { 8, 0 }, { 8, 0 }, { 8, 0 }, { 8, 0 }, { 1, 1 } }), 32 },
        { "ends in the middle", TableBits(300, { { 8, 5 } }), CMP_MAX_SYMBOLS },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        Bytes stream = BitsToStream(c.table);
        CmpBitReader reader;
        CmpBitReaderInit(&reader, stream.data(), (unsigned)stream.size());
        CmpHuffDecoder decoder;
        EXPECT_FALSE(CmpHuffReadTable(&decoder, &reader, c.maxSymbols));
    }
}

TEST(CmpHuff, BitsThatMatchNoCodeFail) {
    // Lengths {1, 2} leave the code 00 unused.
    const uint8_t lengths[2] = { 1, 2 };
    // Building succeeds although the code is incomplete, so the failure has to come when the
    // unused bits are met.
    const bool hasCode[2] = { true, true };
    CmpHuffDecoder decoder;
    ASSERT_TRUE(CmpHuffBuildDecoder(&decoder, lengths, hasCode, 2));
    Bytes stream = BitsToStream("00");
    CmpBitReader reader;
    CmpBitReaderInit(&reader, stream.data(), (unsigned)stream.size());
    unsigned symbol;
    EXPECT_FALSE(CmpHuffDecodeSymbol(&decoder, &reader, &symbol));

    // The same with a long code: lengths 1, 2, ..., 11 and nothing at 00000000000.
    uint8_t longLengths[11];
    bool longHas[11];
    for (unsigned i = 0; i < 11; ++i) {
        longLengths[i] = (uint8_t)(i + 1);
        longHas[i] = true;
    }
    // These codes are 1, 01, 001 and so on down to ten zeros and a one. Eleven zeros match none of
    // them, so a decoder has to look at all 11 bits before it can refuse.
    ASSERT_TRUE(CmpHuffBuildDecoder(&decoder, longLengths, longHas, 11));
    Bytes zeros = BitsToStream(std::string(12, '0'));
    CmpBitReaderInit(&reader, zeros.data(), (unsigned)zeros.size());
    EXPECT_FALSE(CmpHuffDecodeSymbol(&decoder, &reader, &symbol));
    // The longest code differs from the refused bits only in its last bit, so this shows that the
    // refusal above does not swallow a valid neighbour.
    Bytes last = BitsToStream("00000000001");
    CmpBitReaderInit(&reader, last.data(), (unsigned)last.size());
    ASSERT_TRUE(CmpHuffDecodeSymbol(&decoder, &reader, &symbol));
    EXPECT_EQ(symbol, 10u);
}

TEST(CmpHuff, SingleUsedSymbolWritesOneRunOfZeroLengths) {
    uint32_t freq[32] = {};
    // One used symbol needs no bits at all, so the table has to identify it: it stops at symbol 7
    // and declares 8 symbols, not 32, and one record gives all eight the length 0.
    freq[7] = 12;
    CmpHuffCode codes[32];
    uint8_t out[16] = {};
    CmpBitWriter writer;
    CmpBitWriterInit(&writer, out, sizeof(out));
    CmpHuffBuildCodes(freq, 32, codes, &writer);
    CmpBitFlush(&writer);
    // The first 21 bits are the 16-bit count, 8, and the 5-bit fixed code of record 224.
    EXPECT_EQ(StreamBits(out, CmpBitWriterBytes(&writer, out)).substr(0, 21), "0000000000001000" + CodeBits(CmpHuffFixedCodes()[7 << 5]));
    EXPECT_EQ(codes[7].bitCount, 0u);

    CmpBitReader reader;
    CmpBitReaderInit(&reader, out, sizeof(out));
    CmpHuffDecoder decoder;
    ASSERT_TRUE(CmpHuffReadTable(&decoder, &reader, 32));
    unsigned symbol;
    ASSERT_TRUE(CmpHuffDecodeSymbol(&decoder, &reader, &symbol));
    EXPECT_EQ(symbol, 7u);
}

// Frequencies, coded and decoded through the written table.
void RoundTripCodes (const std::vector<uint32_t> & freq, unsigned maxBits) {
    const unsigned symbols = (unsigned)freq.size();
    // The checks fall into two halves: the codes themselves must be complete and short enough, and
    // the table written in front of the symbols must be enough to decode them again.
    std::vector<CmpHuffCode> codes(symbols);
    Bytes out(1 << 16);
    CmpBitWriter writer;
    CmpBitWriterInit(&writer, out.data(), (unsigned)out.size());
    CmpHuffBuildCodes(freq.data(), symbols, codes.data(), &writer);
    uint64_t kraft = 0;
    unsigned longest = 0;
    unsigned used = 0;
    for (unsigned s = 0; s < symbols; ++s) {
        if (!freq[s])
            continue;
        ++used;
        longest = std::max(longest, (unsigned)codes[s].bitCount);
        // Shares are scaled by 2^32, so even a 31-bit code adds a whole number, 2, and a code of 0
        // bits adds the full sum.
        kraft += 1ull << (32 - codes[s].bitCount);
    }
    EXPECT_LE(longest, maxBits);
    // With no symbol in use the sum is 0, so a full sum is asked for only from two used symbols
    // on.
    if (used >= 2) {
        EXPECT_EQ(kraft, 1ull << 32); // a complete code
    }
    // Each used symbol is written once in ascending order; the loop after the table is read back
    // expects the same order.
    for (unsigned s = 0; s < symbols; ++s)
        if (freq[s])
            CmpHuffWriteSymbol(codes.data(), symbols, &writer, s);
    CmpBitFlush(&writer);

    CmpBitReader reader;
    // The reader gets only the bytes that were written, so the last check notices a decoder that
    // needed more bits than the symbols took.
    CmpBitReaderInit(&reader, out.data(), CmpBitWriterBytes(&writer, out.data()));
    CmpHuffDecoder decoder;
    ASSERT_TRUE(CmpHuffReadTable(&decoder, &reader, CMP_MAX_SYMBOLS));
    for (unsigned s = 0; s < symbols; ++s) {
        if (!freq[s])
            continue;
        unsigned symbol;
        ASSERT_TRUE(CmpHuffDecodeSymbol(&decoder, &reader, &symbol));
        EXPECT_EQ(symbol, s);
    }
    EXPECT_FALSE(CmpBitOverrun(&reader));
}

TEST(CmpHuff, BuiltCodesRoundTrip) {
    Rng rng{ 12345 };
    for (unsigned round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<uint32_t> freq(1 + rng.Next() % CMP_MAX_SYMBOLS);
        // About a third of the symbols are forced to frequency 0, which leaves gaps in the table.
        // The others stay below 5000 and lean towards small values, because their bound is random
        // too.
        for (uint32_t & f : freq)
            f = (rng.Next() % 3) ? rng.Next() % (1 + (rng.Next() % 5000)) : 0;
        RoundTripCodes(freq, 31);
    }
}

TEST(CmpHuff, MostFrequentSymbolsGetShortestCodes) {
    // The tree joins 1 and 1 into 2, that with the 2 into 4, that with the 5 into 9 and that with
    // the 10 into 19. This puts the 10 at depth 1, the 5 at 2, the 2 at 3 and both ones at 4.
    const std::vector<uint32_t> freq = { 5, 1, 1, 10, 2 };
    std::vector<CmpHuffCode> codes(freq.size());
    // Without a writer the codes are built but no table is written.
    CmpHuffBuildCodes(freq.data(), (unsigned)freq.size(), codes.data(), nullptr);
    EXPECT_EQ(codes[3].bitCount, 1u);
    EXPECT_EQ(codes[0].bitCount, 2u);
    EXPECT_EQ(codes[4].bitCount, 3u);
    EXPECT_EQ(codes[1].bitCount, 4u);
    EXPECT_EQ(codes[2].bitCount, 4u);
    // Canonical: length 1 takes 1; length 2 takes 01; length 3 takes 001; length 4 0001, 0000.
    EXPECT_EQ(CodeBits(codes[3]), "1");
    EXPECT_EQ(CodeBits(codes[0]), "01");
    EXPECT_EQ(CodeBits(codes[4]), "001");
    EXPECT_EQ(CodeBits(codes[1]), "0001");
    EXPECT_EQ(CodeBits(codes[2]), "0000");
}

TEST(CmpHuff, LongCodesFoldTo31Bits) {
    // Fibonacci frequencies make a tree 39 levels deep.
    std::vector<uint32_t> freq(40);
    // Each new frequency is the sum of the two before it, so every merge takes the tree built so
    // far and adds a level. The largest of the 40 values is 102334155, well within 32 bits.
    freq[0] = freq[1] = 1;
    for (unsigned i = 2; i < freq.size(); ++i)
        freq[i] = freq[i - 1] + freq[i - 2];
    // Beyond the limit of 31 bits this checks that the shortened code is still complete and
    // decodes.
    RoundTripCodes(freq, 31);
    std::vector<CmpHuffCode> codes(freq.size());
    CmpHuffBuildCodes(freq.data(), (unsigned)freq.size(), codes.data(), nullptr);
    // The rarest symbol, 39 levels deep in the plain tree, ends up right at the limit.
    EXPECT_EQ(codes[0].bitCount, 31u);
}

// --- Dictionary coder -------------------------------------------------------

TEST(CmpDict, LengthAndDistanceCodes) {
    // The argument is the match length less its minimum, 3 for window matches. Five extra bits on
    // base 224 could reach 255 too, but the longest length has code 28 to itself and needs no
    // extra bits. At the short end code 8 covers the values 8 and 9, so 10 starts code 9.
    EXPECT_EQ(CmpLengthCode(255), 28u); // length 258
    EXPECT_EQ(CmpLengthExtraBits(28), 0u);
    EXPECT_EQ(CmpLengthCode(254), 27u); // length 257: base 224, extra 30
    EXPECT_EQ(CmpLengthExtraBits(27), 5u);
    EXPECT_EQ(CmpLengthCode(0), 0u);
    EXPECT_EQ(CmpLengthCode(8), 8u);
    EXPECT_EQ(CmpLengthCode(9), 8u);
    EXPECT_EQ(CmpLengthCode(10), 9u);
    // Values are distances less one, so 32767 is the farthest, 32768 bytes back. From 4 on each
    // power of two is split between two codes: 16384 to 24575 is code 28 and 24576 to 32767 is
    // code 29.
    const struct {
        uint32_t value;
        unsigned code;
    } distances[] = { { 0, 0 }, { 3, 3 }, { 4, 4 }, { 5, 4 }, { 6, 5 }, { 31, 9 }, { 32, 10 }, { 24575, 28 }, { 24576, 29 }, { 32767, 29 } };
    for (const auto & d : distances)
        EXPECT_EQ(CmpDistanceCode(d.value), d.code) << d.value;
    // The code is twice the distance code of the magnitude, plus one for a negative value: 4 has
    // distance code 4, so 4 gives 8 and -4 gives 9. Zero takes 1. The largest magnitude has
    // distance code 61, which gives 122 and 123, the top of the 124 symbols.
    const struct {
        int32_t value;
        unsigned code;
    } deltas[] = { { 0, 1 }, { 1, 2 }, { -1, 3 }, { 4, 8 }, { -4, 9 }, { 0x7FFFFFFF, 122 }, { -0x7FFFFFFF, 123 } };
    for (const auto & d : deltas)
        EXPECT_EQ(CmpDeltaCode(d.value), d.code) << d.value;
}

namespace {

// One operation of a hand-made stream: a literal/length symbol with its
// extra bits, and for a match its distance symbol with its extra bits.
struct StreamOp {
    // Literals are 0 to 255, window matches 256 to 284 and old-source matches 285 to 313, with 29
    // length codes for each kind of match.
    unsigned symbol;
    unsigned lengthValue; // match length minus the minimum
    // A window distance symbol or a delta symbol, depending on the range of symbol; unused for a
    // literal.
    unsigned dist;
    unsigned distExtra;
};

StreamOp Lit (uint8_t byte) {
    return { byte, 0, 0, 0 };
}

unsigned ExtraOfDistanceCode (unsigned k) {
    // Codes below 4 stand for a single value. Above that every second code adds a bit: code 4 has
    // 1 extra bit, code 29 has 13.
    return k < 4 ? 0 : k / 2 - 1;
}

uint32_t BaseOfDistanceCode (unsigned k) {
    // Code 9 gives 3 << 3 = 24 and has 3 extra bits, so it covers 24 to 31. Codes below 4 are
    // their own value, since the shift would be by a negative count for 0 and 1.
    return k < 4 ? k : (2u + (k & 1)) << (k / 2 - 1);
}

StreamOp Win (unsigned length, uint32_t distValue) {
    // The length must be at least 3, or the unsigned subtraction wraps. distValue is the distance
    // less one, so Win(9, 0) repeats the preceding byte nine times, with symbol 262 and distance
    // symbol 0.
    const unsigned code = CmpLengthCode(length - 3);
    const unsigned dist = CmpDistanceCode(distValue);
    return { 256 + code, length - 3, dist, distValue - BaseOfDistanceCode(dist) };
}

StreamOp Del (unsigned length, int32_t value) {
    // Old-source matches are at least 6 long and value is relative to the decoder's cursor in the
    // old source. Del(10, 500) has length value 4 and so symbol 289; 500 has distance code 17,
    // whose base is 384, so the delta symbol is 34 and the extra value 116.
    const unsigned code = CmpLengthCode(length - 6);
    const unsigned dist = CmpDeltaCode(value);
    const uint32_t magnitude = value < 0 ? (uint32_t)-value : (uint32_t)value;
    return { 285 + code, length - 6, dist, magnitude - BaseOfDistanceCode(dist / 2) };
}

// Writes a stream of one block per list, with codes built from the
// operations' own frequencies.
Bytes BuildStream (bool delta, const std::vector<std::vector<StreamOp>> & blocks, unsigned mode = 99) {
    // The smallest length value of each length code; the extra bits carry the difference, so a
    // value of 230 is code 27 with an extra value of 6.
    static const unsigned s_lengthBase[29] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 255 };
    Bytes out(1 << 20);
    CmpBitWriter writer;
    CmpBitWriterInit(&writer, out.data(), (unsigned)out.size());
    // The default of 99 means the mode follows from delta. Any other value is written as it is,
    // which lets a test make a stream with a mode the decoder must refuse.
    CmpBitWrite(&writer, mode != 99 ? mode : delta ? 1
                                                   : 0,
        4);
    // The header holds the minimum match length less one: 2 for window matches of 3 bytes and, in
    // a delta stream only, 5 for old-source matches of 6.
    CmpBitWrite(&writer, 2, 4);
    if (delta)
        CmpBitWrite(&writer, 5, 4);
    const unsigned litLenSymbols = delta ? 314 : 285;
    for (const std::vector<StreamOp> & ops : blocks) {
        std::vector<uint32_t> litLen(litLenSymbols), window(32), deltaFreq(124);
        for (const StreamOp & op : ops) {
            ++litLen[op.symbol];
            // The old-source range has to be tested first, since its symbols are above 256 as well
            // and would otherwise be counted as window matches.
            if (op.symbol >= 285)
                ++deltaFreq[op.dist];
            else if (op.symbol >= 256)
                ++window[op.dist];
        }
        std::vector<CmpHuffCode> litLenCodes(litLenSymbols), windowCodes(32), deltaCodes(124);
        // The order of the tables is part of the format: literals and lengths, window distances,
        // then delta symbols in delta mode. The first two are written even if the block has no
        // match.
        CmpHuffBuildCodes(litLen.data(), litLenSymbols, litLenCodes.data(), &writer);
        CmpHuffBuildCodes(window.data(), 32, windowCodes.data(), &writer);
        if (delta)
            CmpHuffBuildCodes(deltaFreq.data(), 124, deltaCodes.data(), &writer);
        // The size of a block is given in units of 4096 operations, rounded up, less one: 1 to
        // 4096 operations give 0 and 65536 give 15. A list must therefore hold between 1 and 65536
        // operations. A short final block claims more than it has, and decoding ends when the
        // output is full.
        CmpBitWrite(&writer, (unsigned)((ops.size() + 4095) / 4096 - 1), 4);
        for (const StreamOp & op : ops) {
            CmpHuffWriteSymbol(litLenCodes.data(), litLenSymbols, &writer, op.symbol);
            if (op.symbol < 256)
                continue;
            const unsigned code = op.symbol >= 285 ? op.symbol - 285 : op.symbol - 256;
            const unsigned extraBits = CmpLengthExtraBits(code);
            // The extra bits follow their own symbol directly: length symbol, length extra,
            // distance symbol, distance extra. A width of 0 writes nothing.
            CmpBitWrite(&writer, op.lengthValue - s_lengthBase[code], extraBits);
            if (op.symbol >= 285) {
                CmpHuffWriteSymbol(deltaCodes.data(), 124, &writer, op.dist);
                // Halving the delta symbol drops the sign bit and leaves the distance code of the
                // magnitude, which sets the number of extra bits.
                CmpBitWrite(&writer, op.distExtra, ExtraOfDistanceCode(op.dist / 2));
            } else {
                CmpHuffWriteSymbol(windowCodes.data(), 32, &writer, op.dist);
                CmpBitWrite(&writer, op.distExtra, ExtraOfDistanceCode(op.dist));
            }
        }
    }
    CmpBitFlush(&writer);
    out.resize(CmpBitWriterBytes(&writer, out.data()));
    return out;
}

// The raw coded stream of the dictionary coder, mode nibble included.
Bytes CodeRaw (const Bytes & source, const Bytes * old = nullptr) {
    // The writer silently drops words past its end, so the buffer has to be generous enough for
    // data that grows when coded. Unlike CmpCompress this neither stores data that does not shrink
    // nor ignores an old source of a very different size.
    Bytes out(source.size() * 2 + 4096);
    CmpBitWriter writer;
    CmpBitWriterInit(&writer, out.data(), (unsigned)out.size());
    CmpBitWrite(&writer, old ? 1 : 0, 4);
    if (old)
        CmpDictCompressDelta(&writer, source.data(), (unsigned)source.size(), old->data(), (unsigned)old->size());
    else
        CmpDictCompressPlain(&writer, source.data(), (unsigned)source.size());
    CmpBitFlush(&writer);
    out.resize(CmpBitWriterBytes(&writer, out.data()));
    return out;
}

constexpr uint8_t GUARD = 0xA5;
constexpr unsigned GUARD_BYTES = 64;

// As CmpDecompress, for hand-made streams longer than their output.
bool DecodeRaw (uint8_t * output, unsigned outputBytes, const Bytes & block, const Bytes * old) {
    CmpBitReader reader;
    CmpBitReaderInit(&reader, block.data(), (unsigned)block.size());
    switch (CmpBitRead(&reader, 4)) {
        case 0:
            return CmpDictDecompressPlain(output, outputBytes, &reader);
        case 1:
            return CmpDictDecompressDelta(output, outputBytes, &reader, old ? old->data() : nullptr, old ? (unsigned)old->size() : 0);
        default:
            return false;
    }
}

// Decompresses into an output followed by guard bytes, and checks that the
// guard is untouched.
bool Expand (const Bytes & block, unsigned outputBytes, Bytes * output, const Bytes * old = nullptr) {
    // The guard lies directly behind the output, so a write of up to 64 bytes too far shows up as
    // a changed byte.
    Bytes buffer(outputBytes + GUARD_BYTES, GUARD);
    // CmpDecompress refuses a block longer than its output, so small hand-made examples go to
    // DecodeRaw. A block of exactly outputBytes counts as stored and is copied, so a hand-made
    // stream must not happen to have that size.
    bool ok = block.size() <= outputBytes ? CmpDecompress(buffer.data(), outputBytes, block.data(), (unsigned)block.size(), old ? old->data() : nullptr, old ? (unsigned)old->size() : 0) : DecodeRaw(buffer.data(), outputBytes, block, old);
    // The check without output agrees with every expansion.
    if (block.size() <= outputBytes) {
        EXPECT_EQ(CmpCheckExpands(outputBytes, block.data(), (unsigned)block.size(), old ? (unsigned)old->size() : 0), ok);
    }
    for (unsigned i = outputBytes; i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], GUARD) << "written past the output at " << i;
        // One changed guard byte is enough; going on would report the same overrun up to 64 times.
        if (buffer[i] != GUARD)
            break;
    }
    buffer.resize(outputBytes);
    // The output is handed over even after a failure, when its contents mean nothing; callers look
    // at it only after success.
    if (output)
        *output = buffer;
    return ok;
}

Bytes Text (unsigned bytes, uint32_t seed) {
    // The list has 14 words, matching the modulus below. Adding or reordering words changes the
    // generated texts and with them the expected values in PackerOutputIsFixed.
    static const char * const s_words[] = { "the ", "archive ", "stores ", "every ", "file ", "of ", "game ", "data ", "and ", "repairs ", "itself ", "when ", "damaged. ", "\r\n" };
    Rng rng{ seed };
    Bytes out;
    while (out.size() < bytes) {
        const char * w = s_words[rng.Next() % 14];
        out.insert(out.end(), w, w + strlen(w));
    }
    out.resize(bytes);
    return out;
}

Bytes Random (unsigned bytes, uint32_t seed) {
    Rng rng{ seed };
    Bytes out(bytes);
    for (uint8_t & b : out)
        b = (uint8_t)rng.Next();
    return out;
}

// Mostly text with runs and random stretches: a mix that makes the coder
// write blocks of both kinds.
Bytes Mixed (unsigned bytes, uint32_t seed) {
    Rng rng{ seed };
    Bytes out;
    while (out.size() < bytes) {
        const unsigned kind = rng.Next() % 4;
        // Stretches have 1 to 3000 bytes: kind 0 is random, kind 1 repeats one byte, and kinds 2
        // and 3 are both text.
        const unsigned n = 1 + rng.Next() % 3000;
        Bytes part = kind == 0 ? Random(n, rng.Next()) : kind == 1 ? Bytes(n, (uint8_t)rng.Next())
                                                                   : Text(n, rng.Next());
        out.insert(out.end(), part.begin(), part.end());
    }
    out.resize(bytes);
    return out;
}

// Records of a table: 32-byte rows of counters, small values and flags.
Bytes Records (unsigned bytes, uint32_t seed) {
    Rng rng{ seed };
    Bytes out(bytes);
    // Only whole rows are filled and a remainder stays zero: 25000 bytes make 781 rows and 8 zero
    // bytes.
    for (unsigned i = 0; i + 32 <= bytes; i += 32) {
        // The elements of a braced list are evaluated from left to right, so the four draws land
        // in the same fields with every compiler.
        const uint32_t fields[8] = { i / 32, rng.Next() % 100, rng.Next() % 4, 0x3F800000u + (rng.Next() % 256) * 4096, 0, i / 32 * 3, rng.Next() % 2, 0xFFFFFFFF };
        memcpy(&out[i], fields, 32);
    }
    return out;
}

// Stretches that repeat with short periods (1 to 9 bytes): matches that
// overlap the bytes they produce.
Bytes Periodic (unsigned bytes, uint32_t seed) {
    Rng rng{ seed };
    Bytes out;
    while (out.size() < bytes) {
        // Periods of 1 to 9 bytes are far shorter than most stretches, so a match copies bytes it
        // has just written itself.
        const unsigned period = 1 + rng.Next() % 9;
        const unsigned n = 1 + rng.Next() % 700;
        uint8_t pattern[9];
        // All nine bytes are drawn whatever the period, so each stretch uses the same number of
        // draws.
        for (uint8_t & b : pattern)
            b = (uint8_t)rng.Next();
        for (unsigned i = 0; i < n; ++i)
            out.push_back(pattern[i % period]);
    }
    out.resize(bytes);
    return out;
}

// A new version of old: a few edits, an insertion and a moved stretch.
Bytes Edited (const Bytes & old, uint32_t seed) {
    Rng rng{ seed };
    Bytes out = old;
    // The XOR always changes the byte it hits, though a byte hit twice gets its old value back.
    // The data must not be empty, as its size is the divisor.
    for (int i = 0; i < 20; ++i)
        out[rng.Next() % out.size()] ^= 0x55;
    Bytes inserted = Random(300, seed + 1);
    out.insert(out.begin() + out.size() / 3, inserted.begin(), inserted.end());
    // The rotation moves bytes 1000 to 8999 to position 12000, behind the 11000 bytes that
    // followed them, so the copy no longer has its stretches in the old order. Shorter data is
    // left in order, because the rotation needs 20000 bytes.
    if (out.size() > 20000)
        std::rotate(out.begin() + 1000, out.begin() + 9000, out.begin() + 20000);
    return out;
}

} // namespace

TEST(CmpDict, TenEqualBytesAreOneLiteralAndOneMatch) {
    const Bytes source(10, 'x');
    // The coder's stream is compared bit for bit with the hand-made one. The match reads at
    // distance 1 and so copies its own output, which is how nine bytes can follow from one.
    EXPECT_EQ(CodeRaw(source), BuildStream(false, { { Lit('x'), Win(9, 0) } }));
    Bytes output;
    Bytes block = CodeRaw(source);
    ASSERT_TRUE(Expand(block, 10, &output));
    EXPECT_EQ(output, source);
}

TEST(CmpDict, WindowReachesBack32768Bytes) {
    size_t codedBytes[2];
    // The first 200 bytes come again exactly gap bytes later. At 32768 the distance value is
    // 32767, the largest there is; one byte more is out of reach, and random data offers no other
    // match.
    for (unsigned gap : { 32768u, 32769u }) {
        SCOPED_TRACE(gap);
        Bytes source = Random(gap, 7);
        source.insert(source.end(), source.begin(), source.begin() + 200);
        const Bytes coded = CodeRaw(source);
        codedBytes[gap - 32768] = coded.size();
        Bytes output;
        ASSERT_TRUE(Expand(coded, (unsigned)source.size(), &output));
        EXPECT_EQ(output, source);
    }
    // The repeat costs a few bytes as a match, its full size as literals.
    EXPECT_LT(codedBytes[0] + 150, codedBytes[1]);
}

TEST(CmpDict, DeltaCursorFollowsNearMatchesOnly) {
    Bytes old(1000);
    // The second term makes bytes that lie 256 apart differ; i * 7 alone repeats with that period,
    // and a copy from the wrong place could go unnoticed.
    for (unsigned i = 0; i < old.size(); ++i)
        old[i] = (uint8_t)(i * 7 + i / 256);
    // Far from the last position 0: the cursor runs on to 10. Near 500: the
    // cursor moves to 520 + 10. Then value 0 reads from there.
    const Bytes block = BuildStream(true, { { Del(10, 500), Del(10, 510), Del(6, 0), Lit('!') } });
    Bytes output;
    ASSERT_TRUE(Expand(block, 27, &output, &old));
    // The first match copies 500 to 509 and leaves the cursor at 0 + 10. The second reads at 10 +
    // 510 = 520, close to the last match, so the cursor becomes 530. The third, with value 0,
    // copies 530 to 535 and so continues the second. With the literal this makes 10 + 10 + 6 + 1 =
    // 27 bytes.
    Bytes expected(old.begin() + 500, old.begin() + 510);
    expected.insert(expected.end(), old.begin() + 520, old.begin() + 536);
    expected.push_back('!');
    EXPECT_EQ(output, expected);
}

TEST(CmpDict, OutputThatFillsMidBlockEndsDecoding) {
    const Bytes block = BuildStream(false, { { Lit('a'), Lit('b'), Lit('c'), Win(5, 2), Lit('z') } });
    Bytes output;
    // The output is full after the three literals, so the match and the last literal are never
    // decoded and that is no error.
    ASSERT_TRUE(Expand(block, 3, &output));
    EXPECT_EQ(std::string(output.begin(), output.end()), "abc");
    // The match reads at distance 3 and is 5 long, so its last two bytes repeat bytes it has
    // written itself. It ends exactly at the output's end.
    ASSERT_TRUE(Expand(block, 8, &output));
    EXPECT_EQ(std::string(output.begin(), output.end()), "abcabcab");
    // Three literals leave room for 3 bytes but the match has 5, so the block fails; it is not cut
    // to fit.
    EXPECT_FALSE(Expand(block, 6, &output)) << "a match may not pass the output";
    ASSERT_TRUE(Expand(block, 9, &output));
    EXPECT_EQ(std::string(output.begin(), output.end()), "abcabcabz");
}

TEST(CmpDict, CorruptStreamsFail) {
    const Bytes old = Random(100, 3);
    // The failing numbers: Win(3, 1) reaches 2 bytes back when only 1 exists, Win(10, 0) makes 11
    // bytes of 8, and Del(6, 95) ends at 101 in an old source of 100 bytes. Symbol 30 has a place
    // in the 32-symbol table, but distances end at symbol 29. The outputs of 800 bytes are larger
    // than their blocks, so those cases go through CmpDecompress and not DecodeRaw.
    const struct {
        const char * name;
        Bytes block;
        unsigned outputBytes;
        bool withOld;
    } cases[] = {
        { "distance value equal to the bytes produced", BuildStream(false, { { Lit('a'), Win(3, 1), Lit('b') } }), 8, false },
        { "match past the output", BuildStream(false, { { Lit('a'), Win(10, 0) } }), 8, false },
        { "window distance symbol 30", BuildStream(false, { { Lit('a'), Lit('b'), { 256, 0, 30, 0 } } }), 8, false },
        { "old-source match before its start", BuildStream(true, { { Lit('a'), Del(6, -2) } }), 8, true },
        { "old-source match past its end", BuildStream(true, { { Del(6, 95) } }), 8, true },
        { "old-source match without an old source", BuildStream(true, { { Del(6, 0), Lit('a'), Lit('b') } }), 8, false },
        { "mode 2", BuildStream(false, { { Lit('a'), Lit('b') } }, 2), 800, false },
        { "mode 15", BuildStream(false, { { Lit('a'), Lit('b') } }, 15), 800, false },
        { "one byte", Bytes{ 0x00 }, 800, false },
        { "three bytes", Bytes{ 0x00, 0x00, 0x00 }, 800, false },
        { "stream ends early", BuildStream(false, { { Lit('a'), Lit('b'), Lit('c') } }), 800, false },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Expand(c.block, c.outputBytes, nullptr, c.withOld ? &old : nullptr));
    }
}

// --- Compression interface --------------------------------------------------

// The sizes come with the data: a block longer than the content it claims
// is corrupt, not a misuse.
TEST(Cmp, BlockLongerThanItsOutputIsCorrupt) {
    const struct {
        unsigned blockBytes;
        unsigned outputBytes;
    } cases[] = { { 12, 8 }, { 4, 0 }, { 1, 0 } };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.blockBytes << " into " << c.outputBytes);
        const Bytes block(c.blockBytes, 0x5A);
        // The extra byte shows a write past the end and also gives the cases with an output of 0
        // bytes a real buffer.
        Bytes output(c.outputBytes + 1, 0xEE);
        EXPECT_FALSE(CmpDecompress(output.data(), c.outputBytes, block.data(), c.blockBytes, nullptr, 0));
        EXPECT_EQ(output[c.outputBytes], 0xEE);
    }
}

TEST(Cmp, RoundTrips) {
    const struct {
        const char * name;
        Bytes data;
        bool coded;
    } cases[] = {
        { "empty", {}, false },
        { "one byte", { 7 }, false },
        { "three bytes", { 1, 2, 3 }, false },
        { "ten bytes", Bytes(10, 'q'), false },
        { "random", Random(5000, 11), false },
        { "run", Bytes(1000, 0), true },
        { "text", Text(20000, 5), true },
        { "text of several blocks", Text(400000, 6), true },
        { "mixed", Mixed(300000, 9), true },
        { "one MiB", Mixed(1 << 20, 10), true },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned n = (unsigned)c.data.size();
        // One byte more than needed, so that even the empty source has a real output pointer.
        Bytes block(n + 1);
        unsigned bytes = 0;
        CmpCompress(block.data(), &bytes, c.data.data(), n, nullptr, 0, 0);
        block.resize(bytes);
        EXPECT_EQ(bytes < n, c.coded);
        if (bytes < n) {
            EXPECT_EQ(bytes % 4, 0u);
            // A coded block saves at least 4 bytes and is made of whole words, so its size alone
            // tells it from a stored one.
            EXPECT_LE(bytes + 4, n);
            EXPECT_EQ(block[3] >> 4, 0) << "plain mode nibble"; // the first word's top byte
        } else {
            EXPECT_EQ(block, c.data);
        }
        Bytes output;
        ASSERT_TRUE(Expand(block, n, &output));
        EXPECT_EQ(output, c.data);
    }
}

// A claimed size is checked against the block without the memory for it:
// a short block that claims far more than it holds asks for nothing large.
TEST(Cmp, CheckOfAClaimedSizeHoldsNoOutput) {
    const Bytes data = Text(3000, 8);
    Bytes block(data.size());
    unsigned bytes = 0;
    CmpCompress(block.data(), &bytes, data.data(), (unsigned)data.size(), nullptr, 0, 0);
    // The packer has finished by now, so its own requests do not count; only those of the checks
    // below do.
    MemResetLargestRequest();
    EXPECT_TRUE(CmpCheckExpands((unsigned)data.size(), block.data(), bytes, 0));
    // The block holds 3000 bytes but claims 64 MiB. The check must find the claim false without
    // asking for memory of that order, which the limit of 65536 at the end confirms.
    EXPECT_FALSE(CmpCheckExpands(64u << 20, block.data(), bytes, 0));
    EXPECT_FALSE(CmpCheckExpands((unsigned)data.size(), block.data(), 2, 0)) << "shorter than a word";
    EXPECT_TRUE(CmpCheckExpands(5, "store", 5, 0)) << "a stored block";
    EXPECT_LT(MemGetLargestRequest(), 65536u);
}

TEST(Cmp, StoredExactlyWhenCodingSavesLessThanFourBytes) {
    for (unsigned n = 0; n <= 64; ++n) {
        SCOPED_TRACE(n);
        Bytes source(n, 'r');
        const unsigned codedBytes = n ? (unsigned)CodeRaw(source).size() : 4;
        Bytes block(n + 1);
        unsigned bytes = 0;
        CmpCompress(block.data(), &bytes, source.data(), n, nullptr, 0, 0);
        // Equality still codes: a 24-byte stream is kept for a 28-byte source, while one of 27
        // bytes is stored as it is.
        EXPECT_EQ(bytes, codedBytes + 4 > n ? n : codedBytes);
    }
}

TEST(Cmp, OldSourceWithinAFactorOfTwoSelectsTheDeltaMode) {
    const Bytes source = Text(10000, 1);
    // For a source of 10000 bytes both limits belong to the range: 5000 and 20000 still give a
    // delta, while one byte less or more gives a plain block.
    const struct {
        unsigned oldBytes;
        unsigned mode;
    } cases[] = { { 5000, 1 }, { 20000, 1 }, { 10000, 1 }, { 4999, 0 }, { 20001, 0 } };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.oldBytes);
        const Bytes old = Text(c.oldBytes, 2);
        Bytes block(source.size());
        unsigned bytes = 0;
        CmpCompress(block.data(), &bytes, source.data(), (unsigned)source.size(), old.data(), (unsigned)old.size(), 0);
        ASSERT_LT(bytes, source.size());
        EXPECT_EQ((unsigned)(block[3] >> 4), c.mode);
        block.resize(bytes);
        Bytes output;
        // A block in plain mode must expand without the old source, so none is passed for it.
        ASSERT_TRUE(Expand(block, (unsigned)source.size(), &output, c.mode ? &old : nullptr));
        EXPECT_EQ(output, source);
    }
}

TEST(Cmp, DeltaPairsRoundTripAndShrink) {
    // At 100 bytes the insertion makes the source 400 long, beyond a factor of two, so the old
    // source is ignored and the block is plain. Only the larger sizes can therefore be asked to
    // take less than half of the plain size.
    for (unsigned size : { 100u, 5000u, 70000u, 400000u }) {
        SCOPED_TRACE(size);
        const Bytes old = Mixed(size, size);
        const Bytes source = Edited(old, size + 1);
        Bytes block(source.size());
        unsigned bytes = 0;
        CmpCompress(block.data(), &bytes, source.data(), (unsigned)source.size(), old.data(), (unsigned)old.size(), 0);
        unsigned plainBytes = 0;
        Bytes plain(source.size());
        CmpCompress(plain.data(), &plainBytes, source.data(), (unsigned)source.size(), nullptr, 0, 0);
        if (size >= 5000) {
            EXPECT_LT(bytes, plainBytes / 2);
        }
        block.resize(bytes);
        Bytes output;
        ASSERT_TRUE(Expand(block, (unsigned)source.size(), &output, &old));
        EXPECT_EQ(output, source);
    }
}

TEST(Cmp, ExtraBytesAfterTheLastWordAreIgnored) {
    const Bytes source = Text(5000, 3);
    Bytes block(source.size());
    unsigned bytes = 0;
    CmpCompress(block.data(), &bytes, source.data(), (unsigned)source.size(), nullptr, 0, 0);
    block.resize(bytes);
    // A coded block is a whole number of words, so up to three more bytes never complete another
    // one. They are set to 0xFF so that reading them would disturb the result.
    for (unsigned extra = 1; extra <= 3; ++extra) {
        Bytes padded = block;
        padded.insert(padded.end(), extra, 0xFF);
        Bytes output;
        ASSERT_TRUE(Expand(padded, (unsigned)source.size(), &output)) << extra;
        EXPECT_EQ(output, source);
    }
}

TEST(Cmp, TruncatedBlocksFail) {
    for (const Bytes & source : { Text(3000, 4), Mixed(100000, 5) }) {
        Bytes block(source.size());
        unsigned bytes = 0;
        CmpCompress(block.data(), &bytes, source.data(), (unsigned)source.size(), nullptr, 0, 0);
        block.resize(bytes);
        // Whole words are cut off, because the lost bits then have to be noticed as an overrun:
        // the reader itself supplies zeros past the end.
        for (unsigned cut = 4; cut <= 16 && cut < bytes; cut += 4) {
            Bytes shorter(block.begin(), block.end() - cut);
            EXPECT_FALSE(Expand(shorter, (unsigned)source.size(), nullptr)) << cut;
        }
    }
}

// Packs each source (the last against old when old is given), then
// expands rounds damaged copies of each, with 1 to maxFlips bytes changed;
// returns how many expansions failed.
static unsigned ExpandDamaged (const std::vector<Bytes> & sources, const Bytes * old, unsigned rounds, unsigned maxFlips, uint32_t seed) {
    Rng rng{ seed };
    unsigned failures = 0;
    for (size_t s = 0; s < sources.size(); ++s) {
        const Bytes & source = sources[s];
        // Only the last source is a new version of old; the others are packed and expanded without
        // it.
        const Bytes * base = old && s + 1 == sources.size() ? old : nullptr;
        Bytes block(source.size());
        unsigned bytes = 0;
        CmpCompress(block.data(), &bytes, source.data(), (unsigned)source.size(), base ? base->data() : nullptr, base ? (unsigned)base->size() : 0, 0);
        block.resize(bytes);
        // Damage to a stored block can never be detected, since it is simply copied, so each
        // source has to be one that shrinks.
        EXPECT_LT(bytes, source.size());
        for (unsigned round = 0; round < rounds; ++round) {
            Bytes damaged = block;
            const unsigned flips = 1 + rng.Next() % maxFlips;
            // The XOR value is 1 to 255, so each flip changes its byte, although two flips may
            // meet on the same one.
            for (unsigned f = 0; f < flips; ++f)
                damaged[rng.Next() % damaged.size()] ^= (uint8_t)(1 + rng.Next() % 255);
            if (!Expand(damaged, (unsigned)source.size(), nullptr, base))
                ++failures;
            // After one overrun the remaining rounds would probably bury it in further messages.
            if (testing::Test::HasFailure())
                return failures;
        }
    }
    return failures;
}

TEST(Cmp, ByteFlipsNeverWritePastTheOutput) {
    const Bytes old = Mixed(20000, 21);
    // Of the 3000 damaged blocks more than a third must fail. Not all can: the block has no
    // checksum, so a changed literal may still expand to the right size with wrong contents.
    EXPECT_GT(ExpandDamaged({ Text(6000, 22), Mixed(20000, 23), Edited(old, 24) }, &old, 1000, 3, 99), 1000u);
}

namespace {

// The symbol count field of the first block of a plain stream.
unsigned FirstBlockCode (const Bytes & stream) {
    // Reads the stream in the order BuildStream writes it: mode, minimum length, the two tables of
    // a plain block and then the size field, where a code c means up to (c + 1) * 4096 operations.
    CmpBitReader reader;
    CmpBitReaderInit(&reader, stream.data(), (unsigned)stream.size());
    EXPECT_EQ(CmpBitRead(&reader, 4), 0u);
    EXPECT_EQ(CmpBitRead(&reader, 4), 2u); // window matches of at least 3 bytes
    CmpHuffDecoder decoder;
    EXPECT_TRUE(CmpHuffReadTable(&decoder, &reader, 285));
    EXPECT_TRUE(CmpHuffReadTable(&decoder, &reader, 32));
    return CmpBitRead(&reader, 4);
}

} // namespace

TEST(CmpDict, BlocksEndAt65536OperationsOrWhenMatchesPileUp) {
    // Literals only: the block runs to 65536 operations.
    EXPECT_EQ(FirstBlockCode(CodeRaw(Random(100000, 8))), 15u);
    // Many matches: the block is written at the first check, after 4096
    // operations, once twice the match count exceeds 5120.
    EXPECT_EQ(FirstBlockCode(CodeRaw(Text(200000, 9))), 0u);
    // A short input is one block of fewer than 4096 operations.
    EXPECT_EQ(FirstBlockCode(CodeRaw(Random(1000, 10))), 0u);
}

// The packer's output is fixed: these sizes and checksums of blocks made
// from seeded inputs must never change (a decoder elsewhere reads them, and
// stored files are compared by their bytes).
TEST(Cmp, PackerOutputIsFixed) {
    // The old sources are within a factor of two of their new versions, so the last four cases are
    // really coded as deltas: 200000 bytes against 300000, for example.
    const Bytes old = Mixed(300000, 40);
    const Bytes shortOld = Mixed(20000, 57);
    const Bytes shortRecords = Records(25000, 58);
    const struct {
        const char * name;
        Bytes source;
        const Bytes * old;
        unsigned bytes;
        uint32_t crc;
    } cases[] = {
        { "text 4 KiB", Text(4096, 31), nullptr, 856, 0x15e1092d },
        { "text 64 KiB", Text(65536, 32), nullptr, 10864, 0xb1eb47cc },
        { "records 100 KiB", Records(100000, 33), nullptr, 28312, 0x132ab635 },
        { "periodic", Periodic(50000, 34), nullptr, 1044, 0x50b911d3 },
        { "mixed", Mixed(700000, 35), nullptr, 23376, 0xf18867ec },
        { "text 1.3 MiB", Text(1300000, 36), nullptr, 208496, 0x956d257c },
        { "records 1 MiB", Records(1 << 20, 37), nullptr, 289360, 0xd4e1e2e },
        { "run", Bytes(100000, 9), nullptr, 84, 0x517950bf },
        { "short", Text(40, 38), nullptr, 40, 0xccb9b47f },
        { "records 30 KB", Records(30000, 43), nullptr, 8876, 0x8c1dc6d6 },
        { "mixed 60 KB", Mixed(60000, 44), nullptr, 4648, 0x38c993ad },
        { "text 20 KB", Text(20000, 45), nullptr, 3472, 0x7a489b12 },
        { "periodic 3 KB", Periodic(3000, 46), nullptr, 140, 0xbf745a4b },
        { "text 40 KB", Text(40000, 47), nullptr, 6680, 0x1ce8223 },
        { "delta", Edited(old, 41), &old, 2864, 0xb8ec2432 },
        { "delta of text", Text(200000, 42), &old, 32852, 0x1a348679 },
        { "short delta", Edited(shortOld, 55), &shortOld, 612, 0xdd90b8a2 },
        { "short delta of records", Records(30000, 56), &shortRecords, 7200, 0x7cfe16ae },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned n = (unsigned)c.source.size();
        // The buffer is exactly as large as the source, the least that CmpCompress asks for. The
        // 40-byte case does not shrink and is stored, so its checksum is that of the source.
        Bytes block(n);
        unsigned bytes = 0;
        CmpCompress(block.data(), &bytes, c.source.data(), n, c.old ? c.old->data() : nullptr, c.old ? (unsigned)c.old->size() : 0, 0);
        const uint32_t crc = Crc32(0, block.data(), bytes);
        EXPECT_EQ(bytes, c.bytes);
        // The message gives the computed checksum in hexadecimal, the form the table uses.
        EXPECT_EQ(crc, c.crc) << std::hex << "0x" << crc;
        block.resize(bytes);
        Bytes output;
        ASSERT_TRUE(Expand(block, n, &output, c.old));
        EXPECT_EQ(output, c.source);
    }
}

// Sizes around the expander's margins: the ends of the input and output
// are decoded by the careful road, the rest by the fast one, and matches of
// every short distance overlap what they produce.
TEST(Cmp, RoundTripsOfEverySmallSize) {
    for (unsigned n = 0; n <= 3000; n += 7) {
        // At n = 0 Periodic gets the seed 0, which is harmless because nothing is drawn for an
        // empty output. All other seeds are nonzero.
        for (const Bytes & source : { Periodic(n, n), Text(n, n + 1), Records(n, n + 2) }) {
            SCOPED_TRACE(n);
            Bytes block(n);
            unsigned bytes = 0;
            CmpCompress(block.data(), &bytes, source.data(), n, nullptr, 0, 0);
            block.resize(bytes);
            Bytes output;
            ASSERT_TRUE(Expand(block, n, &output));
            ASSERT_EQ(output, source);
        }
    }
}

// Damage deep inside long streams, where the expander reads the words
// directly, fails or expands without writing past the output, in both
// modes.
TEST(Cmp, ByteFlipsInLongStreamsNeverWritePastTheOutput) {
    const Bytes old = Mixed(150000, 51);
    // One changed byte in each of 450 copies; more than 150 must be noticed as corrupt.
    EXPECT_GT(ExpandDamaged({ Mixed(150000, 52), Records(150000, 53), Edited(old, 54) }, &old, 150, 1, 77), 150u);
}

namespace {

// Decodes a raw stream (mode nibble included) from a buffer at the given
// misalignment, through both roads or the careful one alone, into an
// output followed by guard bytes.
struct Decoded {
    // When this is false the output holds whatever had been written up to the failure.
    bool ok;
    Bytes output;
};

Decoded DecodeStream (const Bytes & stream, unsigned outputBytes, const Bytes * old, unsigned misalign, bool careful) {
    // The stream is copied behind misalign unused bytes, so the reader's first word starts at an
    // address the caller has shifted by 0 to 3.
    Bytes input(misalign + stream.size());
    std::copy(stream.begin(), stream.end(), input.begin() + misalign);
    Bytes buffer(outputBytes + GUARD_BYTES, GUARD);
    CmpBitReader reader;
    CmpBitReaderInit(&reader, input.data() + misalign, (unsigned)stream.size());
    // The mode is read here for both roads, so each decoder starts right behind it.
    const unsigned mode = CmpBitRead(&reader, 4);
    const uint8_t * oldData = old ? old->data() : nullptr;
    const unsigned oldBytes = old ? (unsigned)old->size() : 0;
    bool ok;
    // Damage can reach the mode as well. An unknown mode fails the same way for both roads, and a
    // plain stream turned into a delta one arrives without an old source.
    if (mode > 1)
        ok = false;
    else if (careful)
        ok = CmpDictDecompressCareful(buffer.data(), outputBytes, &reader, oldData, oldBytes, mode == 1);
    else if (mode == 1)
        ok = CmpDictDecompressDelta(buffer.data(), outputBytes, &reader, oldData, oldBytes);
    else
        ok = CmpDictDecompressPlain(buffer.data(), outputBytes, &reader);
    for (unsigned i = outputBytes; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], GUARD) << "written past the output at " << i;
    buffer.resize(outputBytes);
    return { ok, buffer };
}

} // namespace

// The expander's fast road gives what the careful road gives, for every
// length from 0 to 300 (below its output margin: the careful road alone),
// lengths up to 2000 where the roads take turns, and large ones, in both
// modes, at every alignment of the stream; for damaged streams it fails
// exactly when the careful road does.
TEST(CmpDict, FastRoadMatchesTheCarefulRoad) {
    struct Source {
        Bytes data;
        const Bytes * old;
    };
    // The sources below keep pointers to this data, so it has to live as long as they do.
    const Bytes old = Mixed(30000, 61);
    std::vector<Source> sources;
    // Every size from 0 to 300, then steps of 13 up to 1990.
    for (unsigned n = 0; n <= 2000; n += n < 300 ? 1 : 13) {
        sources.push_back({ Text(n, n + 62), nullptr });
        sources.push_back({ Periodic(n, n + 63), nullptr });
    }
    sources.push_back({ Mixed(100000, 64), nullptr });
    sources.push_back({ Records(100000, 65), nullptr });
    sources.push_back({ Edited(old, 66), &old });
    // CodeRaw has no rule about sizes, so this codes 300 bytes as a delta against 30000, a pair
    // for which CmpCompress would ignore the old source.
    sources.push_back({ Text(300, 67), &old });
    Rng rng{ 68 };
    for (size_t s = 0; s < sources.size(); ++s) {
        const Source & source = sources[s];
        SCOPED_TRACE(testing::Message() << "source " << s << " of " << source.data.size() << " bytes");
        const unsigned n = (unsigned)source.data.size();
        const Bytes stream = CodeRaw(source.data, source.old);
        // Neighbouring sources start at different offsets, so the run as a whole covers all four.
        const unsigned misalign = (unsigned)(s % 4);
        const Decoded careful = DecodeStream(stream, n, source.old, misalign, true);
        const Decoded fast = DecodeStream(stream, n, source.old, misalign, false);
        ASSERT_TRUE(careful.ok);
        ASSERT_TRUE(fast.ok);
        // The careful road is first held to the source, so it can serve as the measure for damaged
        // streams, where no right answer is known.
        ASSERT_EQ(careful.output, source.data);
        ASSERT_EQ(fast.output, source.data);
        // Damage is tried 60 times on the large sources, 4 times on sizes divisible by 10 and not
        // at all on the rest, which keeps the run short.
        const unsigned rounds = n >= 10000 ? 60 : n % 10 == 0 ? 4
                                                              : 0;
        for (unsigned round = 0; round < rounds && stream.size() > 4; ++round) {
            Bytes damaged = stream;
            // The index runs from 1 to the last byte, so byte 0 stays as it was. The mode sits at
            // the top of byte 3 and can be hit.
            damaged[1 + rng.Next() % (damaged.size() - 1)] ^= (uint8_t)(1 + rng.Next() % 255);
            const Decoded damagedCareful = DecodeStream(damaged, n, source.old, misalign, true);
            const Decoded damagedFast = DecodeStream(damaged, n, source.old, misalign, false);
            ASSERT_EQ(damagedFast.ok, damagedCareful.ok) << "round " << round;
            // After a failure the contents are unspecified and may differ between the roads, so
            // only successful outputs are compared.
            if (damagedFast.ok) {
                ASSERT_EQ(damagedFast.output, damagedCareful.output) << "round " << round;
            }
        }
    }
}
