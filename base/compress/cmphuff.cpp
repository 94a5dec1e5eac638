// Canonical prefix codes: choosing code lengths, the code-length table in
// the stream, and the decoding table.
//
// Codes are assigned counting down: a counter e is 0 before length 0 and
// becomes 2e + 1 before every later length; the symbols of one length take
// e, e - 1, ... in increasing symbol order. Shorter codes thus take the
// numerically larger values, and the codes of all lengths tile the code
// space from the top down; only the bottom may be left uncovered.
#include "base/compress/cmplocal.h"

#include "base/rtl/err.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned MAX_POSSIBLE_BITS = 48;
constexpr unsigned FIXED_SYMBOLS = 256;

// Lengths of the fixed code that codes the records of code-length tables.
struct FixedLengths {
    uint8_t length[FIXED_SYMBOLS];
    constexpr FixedLengths()
        : length() {
        struct Group {
            uint8_t bits;
            uint8_t count;
            uint8_t symbols[16];
        };
        const Group groups[] = {
            { 3, 3, { 8, 9, 10 } },
            { 4, 4, { 0, 7, 11, 12 } },
            { 5, 4, { 6, 41, 42, 224 } },
            { 6, 8, { 4, 5, 32, 40, 43, 44, 64, 74 } },
            { 7, 7, { 3, 13, 37, 38, 39, 72, 73 } },
            { 8, 6, { 36, 71, 75, 76, 105, 106 } },
            { 9, 10, { 35, 70, 96, 99, 103, 104, 136, 137, 160, 232 } },
            { 10, 16, { 1, 2, 45, 67, 68, 69, 101, 102, 128, 135, 138, 168, 169, 192, 201, 233 } },
            { 11, 13, { 14, 77, 100, 107, 108, 132, 133, 139, 164, 165, 170, 200, 229 } },
            { 12, 7, { 131, 134, 166, 167, 199, 202, 231 } },
            { 13, 6, { 34, 46, 140, 196, 228, 230 } },
            { 14, 4, { 78, 109, 198, 236 } },
            { 15, 8, { 15, 16, 17, 141, 171, 172, 204, 234 } },
        };
        for (unsigned i = 0; i < FIXED_SYMBOLS; ++i)
            length[i] = 16;
        for (const Group & group : groups)
            for (unsigned i = 0; i < group.count; ++i)
                length[group.symbols[i]] = group.bits;
    }
};

constexpr FixedLengths s_fixedLengths;

// The symbols that have a code by length, and within a length in
// increasing order: those of length L are order[first[L] .. first[L + 1]).
struct LengthOrder {
    unsigned first[CMP_MAX_CODE_BITS + 2];
    uint16_t order[CMP_MAX_SYMBOLS];
};

// A counting sort of the symbols by length.
void SortByLength (const uint8_t lengths[], const bool hasCode[], unsigned symbols, LengthOrder * sorted) {
    static_assert(CMP_MAX_SYMBOLS >= FIXED_SYMBOLS);
    unsigned * first = sorted->first;
    for (unsigned bits = 0; bits < CMP_MAX_CODE_BITS + 2; ++bits)
        first[bits] = 0;
    for (unsigned s = 0; s < symbols; ++s) {
        if (hasCode[s]) {
            ASSERT(lengths[s] <= CMP_MAX_CODE_BITS);
            ++first[lengths[s] + 1];
        }
    }
    for (unsigned bits = 0; bits <= CMP_MAX_CODE_BITS; ++bits)
        first[bits + 1] += first[bits];
    unsigned next[CMP_MAX_CODE_BITS + 1];
    for (unsigned bits = 0; bits <= CMP_MAX_CODE_BITS; ++bits)
        next[bits] = first[bits];
    for (unsigned s = 0; s < symbols; ++s)
        if (hasCode[s])
            sorted->order[next[lengths[s]]++] = (uint16_t)s;
}

// Assigns canonical codes to the symbols that have one. Returns false when
// the lengths over-subscribe the code space.
bool AssignCodes (const uint8_t lengths[], const bool hasCode[], unsigned symbols, CmpHuffCode codes[]) {
    LengthOrder sorted;
    SortByLength(lengths, hasCode, symbols, &sorted);
    int64_t e = 0;
    for (unsigned bits = 0; bits <= CMP_MAX_CODE_BITS; ++bits) {
        if (bits)
            e = 2 * e + 1;
        for (unsigned k = sorted.first[bits]; k < sorted.first[bits + 1]; ++k) {
            if (e < 0)
                return false;
            const unsigned s = sorted.order[k];
            codes[s].bitCount = bits;
            codes[s].value = (uint32_t)e;
            --e;
        }
    }
    return true;
}

struct FixedEncoder {
    CmpHuffCode codes[FIXED_SYMBOLS];
    FixedEncoder() {
        bool hasCode[FIXED_SYMBOLS];
        std::fill(hasCode, hasCode + FIXED_SYMBOLS, true);
        bool valid = AssignCodes(s_fixedLengths.length, hasCode, FIXED_SYMBOLS, codes);
        ASSERT(valid);
    }
};

struct FixedDecoder {
    CmpHuffDecoder decoder;
    FixedDecoder() {
        bool hasCode[FIXED_SYMBOLS];
        std::fill(hasCode, hasCode + FIXED_SYMBOLS, true);
        bool valid = CmpHuffBuildDecoder(&decoder, s_fixedLengths.length, hasCode, FIXED_SYMBOLS);
        ASSERT(valid);
    }
};

const CmpHuffCode * FixedCodes () {
    static const FixedEncoder s_encoder;
    return s_encoder.codes;
}

const CmpHuffDecoder * FixedDecoderTable () {
    static const FixedDecoder s_decoder;
    return &s_decoder.decoder;
}

struct TreeNode {
    uint64_t weight;
    int left; // -1 for a leaf
    int right;
};

// Counts the leaves at each depth of a two-queue Huffman tree over the
// weights, given in increasing order.
void CountDepths (const uint64_t weights[], unsigned n, unsigned groupCount[MAX_POSSIBLE_BITS + 1]) {
    TreeNode nodes[2 * CMP_MAX_SYMBOLS];
    unsigned count = 0;
    unsigned nextLeaf = 0;
    unsigned oldest = 0;
    nodes[count++] = { weights[nextLeaf++], -1, -1 };
    nodes[count++] = { weights[nextLeaf++], -1, -1 };
    while (count < 2 * n - 1) {
        if (count - oldest >= 2 && (nextLeaf == n || nodes[oldest].weight + nodes[oldest + 1].weight < weights[nextLeaf])) {
            nodes[count++] = { nodes[oldest].weight + nodes[oldest + 1].weight, (int)oldest, (int)oldest + 1 };
            oldest += 2;
        } else {
            ASSERT(nextLeaf < n);
            nodes[count++] = { weights[nextLeaf++], -1, -1 };
        }
    }
    struct Visit {
        int node;
        unsigned depth;
    };
    Visit stack[2 * CMP_MAX_SYMBOLS];
    unsigned top = 0;
    stack[top++] = { (int)count - 1, 0 };
    while (top) {
        Visit v = stack[--top];
        const TreeNode & node = nodes[v.node];
        if (node.left < 0) {
            unsigned bitCount = v.depth;
            ASSERT(bitCount < MAX_POSSIBLE_BITS);
            ++groupCount[bitCount];
            continue;
        }
        stack[top++] = { node.right, v.depth + 1 };
        stack[top++] = { node.left, v.depth + 1 };
    }
}

// Folds depths beyond 31 bits (ITU-T T.81 Annex K.3).
void LimitDepths (unsigned groupCount[MAX_POSSIBLE_BITS + 1]) {
    for (unsigned i = MAX_POSSIBLE_BITS; i > CMP_MAX_CODE_BITS; --i) {
        while (groupCount[i] > 0) {
            unsigned j = i - 2;
            while (!groupCount[j])
                --j;
            groupCount[i] -= 2;
            groupCount[i - 1] += 1;
            groupCount[j + 1] += 2;
            groupCount[j] -= 1;
        }
    }
    ASSERT(!groupCount[0]);
}

void WriteTable (const uint8_t lengths[], unsigned symbols, CmpBitWriter * writer) {
    ASSERT(symbols < (1u << 16));
    CmpBitWrite(writer, symbols, 16);
    const CmpHuffCode * fixed = FixedCodes();
    unsigned s = symbols;
    while (s) {
        const unsigned bitCount = lengths[s - 1];
        unsigned count = 0; // run - 1
        while (s - 1 > count && count < 7 && lengths[s - 2 - count] == bitCount)
            ++count;
        ASSERT(count <= 7);
        ASSERT(bitCount <= 0x1f);
        CmpHuffWriteSymbol(fixed, FIXED_SYMBOLS, writer, (count << 5) | bitCount);
        s -= count + 1;
    }
}

} // namespace

void CmpHuffBuildCodes (const uint32_t freq[], unsigned symbols, CmpHuffCode codes[], CmpBitWriter * writer) {
    ASSERT(symbols <= CMP_MAX_SYMBOLS);
    unsigned total = 0;
    for (unsigned s = 0; s < symbols; ++s) {
        codes[s] = { 0, 0 };
        if (freq[s])
            total = s + 1;
    }
    uint16_t sorted[CMP_MAX_SYMBOLS];
    unsigned n = 0;
    for (unsigned s = 0; s < total; ++s)
        if (freq[s])
            sorted[n++] = (uint16_t)s;
    std::sort(sorted, sorted + n, [freq] (uint16_t a, uint16_t b) {
        return freq[a] != freq[b] ? freq[a] > freq[b] : a < b;
    });

    uint8_t lengths[CMP_MAX_SYMBOLS] = {};
    bool hasCode[CMP_MAX_SYMBOLS] = {};
    if (n == 1) {
        hasCode[sorted[0]] = true;
    } else if (n >= 2) {
        uint64_t weights[CMP_MAX_SYMBOLS];
        for (unsigned i = 0; i < n; ++i)
            weights[i] = freq[sorted[n - 1 - i]];
        unsigned groupCount[MAX_POSSIBLE_BITS + 1] = {};
        CountDepths(weights, n, groupCount);
        LimitDepths(groupCount);
        unsigned next = 0;
        for (unsigned bits = 1; bits <= CMP_MAX_CODE_BITS; ++bits) {
            for (unsigned i = 0; i < groupCount[bits]; ++i, ++next) {
                lengths[sorted[next]] = (uint8_t)bits;
                hasCode[sorted[next]] = true;
            }
        }
        ASSERT(next == n);
    }
    bool valid = AssignCodes(lengths, hasCode, total, codes);
    ASSERT(valid);
    if (writer)
        WriteTable(lengths, total, writer);
}

const CmpHuffCode * CmpHuffFixedCodes () {
    return FixedCodes();
}


bool CmpHuffBuildDecoder (CmpHuffDecoder * decoder, const uint8_t lengths[], const bool hasCode[], unsigned symbols) {
    ASSERT(symbols <= CMP_MAX_SYMBOLS);
    decoder->rangeCount = 0;
    decoder->longCount = 0;
    if (!symbols) {
        memset(decoder->wide, 0, sizeof(decoder->wide));
        return true;
    }

    // The codes by length, counted down: each length's largest code (next)
    // and its symbols' first place in the long-symbol list. A length whose
    // symbols outnumber the codes left over-subscribes the code.
    unsigned count[CMP_MAX_CODE_BITS + 1] = {};
    for (unsigned s = 0; s < symbols; ++s) {
        if (hasCode[s]) {
            ASSERT(lengths[s] <= CMP_MAX_CODE_BITS);
            ++count[lengths[s]];
        }
    }
    uint32_t next[CMP_MAX_CODE_BITS + 1];
    unsigned longNext[CMP_MAX_CODE_BITS + 1];
    unsigned wideCovered = 1u << CMP_WIDE_BITS; // the lowest entry a code fills
    int64_t e = 0;
    for (unsigned bits = 0; bits <= CMP_MAX_CODE_BITS; ++bits) {
        if (bits)
            e = 2 * e + 1;
        if (!count[bits])
            continue;
        if ((int64_t)count[bits] > e + 1) {
            memset(decoder->wide, 0xFF, sizeof(decoder->wide));
            decoder->rangeCount = 0;
            decoder->longCount = 0;
            return false;
        }
        next[bits] = (uint32_t)e;
        e -= count[bits];
        if (bits <= CMP_WIDE_BITS)
            wideCovered = (unsigned)(e + 1) << (CMP_WIDE_BITS - bits);
        if (bits > 8) {
            CmpHuffDecoder::Range & range = decoder->ranges[decoder->rangeCount++];
            range.firstCode = (uint32_t)(e + 1) << (32 - bits);
            range.firstIndex = decoder->longCount;
            range.lastIndex = decoder->longCount + count[bits] - 1;
            range.bitCount = bits;
            longNext[bits] = decoder->longCount;
            decoder->longCount += count[bits];
        }
    }

    // The codes of up to CMP_WIDE_BITS bits tile the wide table from its
    // top down; the entries below them belong to longer codes or none.
    static_assert(CMP_WIDE_SLOW == 0xFFFFFFFF);
    memset(decoder->wide, 0xFF, wideCovered * sizeof(decoder->wide[0]));
    for (unsigned s = 0; s < symbols; ++s) {
        if (!hasCode[s])
            continue;
        const unsigned bits = lengths[s];
        const uint32_t code = next[bits]--;
        if (bits <= CMP_WIDE_BITS) {
            uint32_t * to = decoder->wide + (code << (CMP_WIDE_BITS - bits));
            const uint32_t entry = (s << 8) | bits;
            for (unsigned i = 0; i < (1u << (CMP_WIDE_BITS - bits)); ++i)
                to[i] = entry;
        }
        if (bits > 8)
            decoder->longSymbols[longNext[bits]++] = s;
    }
    return true;
}

namespace {

// CmpHuffDecodeSymbol, inlined where tables are read.
inline bool DecodeSymbol (const CmpHuffDecoder * decoder, CmpBitReader * reader, unsigned * symbol) {
    const uint32_t x = CmpBitPeek(reader);
    const uint32_t wide = decoder->wide[x >> (32 - CMP_WIDE_BITS)];
    if (wide != CMP_WIDE_SLOW) {
        *symbol = wide >> 8;
        CmpBitConsume(reader, wide & 0xFF);
        return true;
    }
    unsigned bitCount;
    if (!CmpHuffDecodeBits(decoder, x, symbol, &bitCount))
        return false;
    CmpBitConsume(reader, bitCount);
    return true;
}

} // namespace

bool CmpHuffReadTable (CmpHuffDecoder * decoder, CmpBitReader * reader, unsigned maxSymbols) {
    const unsigned totalSymbolCount = CmpBitRead(reader, 16);
    if (totalSymbolCount > maxSymbols)
        return false;
    uint8_t lengths[CMP_MAX_SYMBOLS];
    bool hasCode[CMP_MAX_SYMBOLS];
    const CmpHuffDecoder * fixed = FixedDecoderTable();
    unsigned left = totalSymbolCount;
    bool anyLength = false;
    while (left) {
        unsigned record;
        if (!DecodeSymbol(fixed, reader, &record))
            return false;
        const unsigned bitCount = record & 31;
        const unsigned run = (record >> 5) + 1;
        if (run > left)
            return false;
        for (unsigned i = 0; i < run; ++i) {
            --left;
            lengths[left] = (uint8_t)bitCount;
            hasCode[left] = totalSymbolCount == 1 || bitCount != 0;
            anyLength = anyLength || hasCode[left];
        }
    }
    if (CmpBitOverrun(reader))
        return false;
    if (totalSymbolCount && !anyLength) {
        lengths[totalSymbolCount - 1] = 0;
        hasCode[totalSymbolCount - 1] = true;
    }
    return CmpHuffBuildDecoder(decoder, lengths, hasCode, totalSymbolCount);
}

bool CmpHuffDecodeBits (const CmpHuffDecoder * decoder, uint32_t x, unsigned * symbol, unsigned * bitCount) {
    // Lengths increase and their smallest codes decrease along the ranges:
    // the first range whose smallest code does not exceed x holds x's
    // code, if any; bits below every code match no range.
    for (unsigned i = 0; i < decoder->rangeCount; ++i) {
        const CmpHuffDecoder::Range & range = decoder->ranges[i];
        if (range.firstCode > x)
            continue;
        const uint32_t k = (x - range.firstCode) >> (32 - range.bitCount);
        if (k > range.lastIndex - range.firstIndex)
            return false;
        *symbol = decoder->longSymbols[range.lastIndex - k];
        *bitCount = range.bitCount;
        return true;
    }
    return false;
}

bool CmpHuffDecodeSymbol (const CmpHuffDecoder * decoder, CmpBitReader * reader, unsigned * symbol) {
    return DecodeSymbol(decoder, reader, symbol);
}
