// The agent map: a grid of 2048-unit cells per world, two layers (bodies
// and sight areas), each cell a set of agent ids.
#include "engine/agent/agint.h"

#include "base/rtl/math.h"
#include "base/rtl/mem.h"

#include <emmintrin.h>

namespace {

// Each cell keeps its agents in two forms: a bit set of ids, and a list, sorted by word index, of
// that set's non-zero words. AgentMapSetDims sizes both, and AgentMapMove keeps them in step as it
// takes an agent from the cells of its stored rectangle to those of the new one. AgentMapGather
// lays the cells of a rectangle over each other, using for each cell whichever form is cheaper.
// Rectangles are in cell units with the high edges excluded, and the dimensions must be set before
// agents are moved or gathered.
int ClampInt (int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi
                                : v;
}

// Cells run row by row from the map's low corner. With x from -2 to 3 and y0 = -1, cell (1, 0) is
// 1 * 5 + 3 = 8. Nothing is range-checked here, so callers pass cells inside the dimensions.
unsigned CellIndex (const AgentMap & map, int x, int y) {
    return (unsigned)((y - map.m_dims.y0) * (map.m_dims.x1 - map.m_dims.x0) + (x - map.m_dims.x0));
}

// The floor of a finite float given by its bits, held within +-2^30, from
// the bits alone: converting to an integer on the x87 unit switches its
// rounding mode twice for every value.
int FloorInt (uint32_t bits) {
    const int e = (int)((bits >> 23) & 0xFF) - 127;
    const bool negative = bits >> 31;
    // A magnitude below 1 floors to 0 or -1; masking off the sign keeps -0.0 at 0.
    if (e < 0)
        return negative && (bits & 0x7FFFFFFF) ? -1 : 0;
    // Stopping at exponent 30 keeps the left shift below to at most 6, so the 24-bit mantissa
    // still fits an int.
    if (e >= 30)
        return negative ? -(1 << 30) : 1 << 30;
    const uint32_t mantissa = (bits & 0x7FFFFF) | 0x800000;
    int whole;
    bool fraction = false;
    if (e >= 23) {
        whole = (int)(mantissa << (e - 23));
    } else {
        // For -2.5 the exponent is 1: the shift by 22 leaves 2, the lost half sets fraction, and
        // the result is -2 - 1 = -3.
        whole = (int)(mantissa >> (23 - e));
        fraction = (mantissa & ((1u << (23 - e)) - 1)) != 0;
    }
    return negative ? -whole - (int)fraction : whole;
}

using FOrWords = void (*)(uint32_t * words, const uint32_t * other, unsigned count);
using FMarkNonZero = void (*)(uint32_t * nonZero, const uint32_t * words, unsigned count);

bool HasSse2 () {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
}

const bool s_sse2 = HasSse2();
// The pointers depend on s_sse2, which is declared first so that it is initialized first. Until
// then they are null, so a gather must not run from an earlier static initializer.
const FOrWords s_orWords = s_sse2 ? AgentOrWordsSse2 : AgentOrWordsPlain;
const FMarkNonZero s_markNonZero = s_sse2 ? AgentMarkNonZeroSse2 : AgentMarkNonZeroPlain;

// The place of word w among a cell's non-zero words, or where it would go.
unsigned FindWord (const TArray<AgentCellWord> & list, unsigned w) {
    // A binary search for the first index not below w. In a list with indices 1, 4, 9, word 4
    // gives place 1 and word 5 gives place 2; a word above them all gives Count().
    unsigned lo = 0, hi = list.Count();
    const AgentCellWord * words = list.Ptr();
    while (lo < hi) {
        const unsigned mid = (lo + hi) / 2;
        if (words[mid].index < w)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void CellSetBit (CBitArray & cell, TArray<AgentCellWord> & list, unsigned n) {
    // The bit goes into the set first, because the list entry is a copy of the whole word and must
    // include it.
    cell.BitArraySetBit(n);
    const unsigned w = n / 32;
    const unsigned at = FindWord(list, w);
    if (at < list.Count() && list.Ptr()[at].index == w)
        list.Ptr()[at].bits = cell.Ptr()[w];
    else
        list.ArrayInsert(at, { w, cell.Ptr()[w] });
}

void CellClearBit (CBitArray & cell, TArray<AgentCellWord> & list, unsigned n) {
    const unsigned w = n / 32;
    const unsigned at = FindWord(list, w);
    // A word with no entry is zero, so the agent is not in this cell.
    if (at == list.Count() || list.Ptr()[at].index != w)
        return;
    cell.BitArrayClearBit(n);
    // The set may have become shorter than w by the clearing, so the length is tested before the
    // word is read. A word that became zero loses its entry, which keeps the list to non-zero
    // words.
    if (w < cell.Count() && cell.Ptr()[w])
        list.Ptr()[at].bits = cell.Ptr()[w];
    else
        list.ArrayRemoveAt(at);
}

bool RectInside (const AgentMap & map, const AgentCellRect & r) {
    const AgentCellRect & d = map.m_dims;
    return r.x0 <= r.x1 && r.y0 <= r.y1 && r.x0 >= d.x0 && r.x1 <= d.x1 && r.y0 >= d.y0 && r.y1 <= d.y1;
}

} // namespace

void AgentOrWordsPlain (uint32_t * words, const uint32_t * other, unsigned count) {
    for (unsigned i = 0; i < count; ++i)
        words[i] |= other[i];
}

__attribute__((target("sse2"))) void AgentOrWordsSse2 (uint32_t * words, const uint32_t * other, unsigned count) {
    unsigned i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i * to = reinterpret_cast<__m128i *>(words + i);
        const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i *>(other + i));
        _mm_storeu_si128(to, _mm_or_si128(_mm_loadu_si128(to), from));
    }
    for (; i < count; ++i)
        words[i] |= other[i];
}

// Bit i % 32 of group i / 32 tells whether words[i] is non-zero. The output needs room for count /
// 32 groups, rounded up; 40 words fill two, the upper 24 bits of the second staying 0.
void AgentMarkNonZeroPlain (uint32_t * nonZero, const uint32_t * words, unsigned count) {
    for (unsigned g = 0; g < (count + 31) / 32; ++g) {
        uint32_t marks = 0;
        for (unsigned i = g * 32; i < count && i < g * 32 + 32; ++i)
            marks |= (uint32_t)(words[i] != 0) << (i % 32);
        nonZero[g] = marks;
    }
}

__attribute__((target("sse2"))) void AgentMarkNonZeroSse2 (uint32_t * nonZero, const uint32_t * words, unsigned count) {
    const __m128i zero = _mm_setzero_si128();
    const auto zeros16 = [&zero] (const uint32_t * w) {
        // Sixteen words compared at once, narrowed to a byte each.
        const __m128i a = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(w)), zero);
        const __m128i b = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(w + 4)), zero);
        const __m128i c = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(w + 8)), zero);
        const __m128i d = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(w + 12)), zero);
        // Signed saturation keeps all-ones as all-ones and zero as zero through both packs, and
        // the order is kept, so bit k is set when w[k] is zero.
        return (uint32_t)_mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
    };
    unsigned i = 0;
    for (; i + 32 <= count; i += 32)
        nonZero[i / 32] = ~(zeros16(words + i) | zeros16(words + i + 16) << 16);
    // With no partial group left, the store at the end would fall one word past the output.
    if (i == count)
        return;
    uint32_t marks = 0;
    unsigned k = 0;
    for (; i + k + 4 <= count; k += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i *>(words + i + k));
        // Inverting the mask also sets the 28 bits above the four lanes, hence the 0xF. Words 5,
        // 0, 0, 7 give 0110 and then 1001.
        marks |= (~(uint32_t)_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(four, zero))) & 0xF) << k;
    }
    for (; i + k < count; ++k)
        marks |= (uint32_t)(words[i + k] != 0) << k;
    nonZero[i / 32] = marks;
}

void AgentMapSetDims (AgentMap & map, const AgentCellRect & dims) {
    ASSERT(dims.x1 >= dims.x0 && dims.y1 >= dims.y0);
    map.m_dims = dims;
    const unsigned cells = (unsigned)((dims.x1 - dims.x0) * (dims.y1 - dims.y0));
    for (unsigned layer = 0; layer < AGENT_MAP_LINKS; ++layer) {
        // Clearing before resizing empties the cells that would otherwise survive. Rectangles
        // stored by agents are not touched, and AgentMapMove trusts them, so they should be empty
        // by the time agents register again.
        map.m_layers[layer].clear();
        map.m_layers[layer].resize(cells);
        map.m_cellWords[layer].clear();
        map.m_cellWords[layer].resize(cells, TArray<AgentCellWord>(8));
    }
}

AgentCellRect AgentMapRectFor (const AgentMap & map, const AgentPoint & p, float r) {
    const AgentCellRect & d = map.m_dims;
    // The quotients are rounded to single precision here, as a float
    // argument would be; a coordinate that is not finite takes the low end.
    const float q[4] = { (p.x - r) / CELL_SIZE, (p.y - r) / CELL_SIZE, (p.x + r) / CELL_SIZE, (p.y + r) / CELL_SIZE };
    int c[4];
    for (unsigned i = 0; i < 4; ++i) {
        const int lo = i & 1 ? d.y0 : d.x0, hi = i & 1 ? d.y1 : d.x1;
        const uint32_t bits = MathFloatBits(q[i]);
        // Low edges become ceil(q) - 1 and high edges floor(q) + 1, so a box that just touches a
        // cell border takes in the cells on both sides. For x = 5000 and r = 100 the quotients
        // 2.39 and 2.49 give columns 2 up to 3, a single cell; a low edge at exactly 4096 gives
        // column 1.
        c[i] = (bits & 0x7F800000) == 0x7F800000 ? lo : ClampInt(i < 2 ? -FloorInt(bits ^ 0x80000000) - 1 : FloorInt(bits) + 1, lo, hi);
    }
    AgentCellRect rect;
    rect.x0 = (int8_t)c[0];
    rect.y0 = (int8_t)c[1];
    rect.x1 = (int8_t)c[2];
    rect.y1 = (int8_t)c[3];
    return rect;
}

bool AgentMapMove (AgentMap & map, unsigned layer, AgentId agent, AgentCellRect * stored, const AgentCellRect & newRect) {
    ASSERT(layer < AGENT_MAP_LINKS);
    const AgentCellRect & d = map.m_dims;
    AgentCellRect rect = newRect;
    if (!rect.IsEmpty()) {
        rect.x0 = (int8_t)ClampInt(rect.x0, d.x0, d.x1);
        rect.x1 = (int8_t)ClampInt(rect.x1, d.x0, d.x1);
        rect.y0 = (int8_t)ClampInt(rect.y0, d.y0, d.y1);
        rect.y1 = (int8_t)ClampInt(rect.y1, d.y0, d.y1);
    }
    // Clamping can empty a rectangle that lay off the map. Turning every empty one into the same
    // value keeps the comparison below from reporting a change between two of them.
    if (rect.IsEmpty())
        rect = {};
    if (rect == *stored)
        return false;
    std::vector<CBitArray> & cells = map.m_layers[layer];
    std::vector<TArray<AgentCellWord>> & index = map.m_cellWords[layer];
    // This refers to *stored itself, so the new rectangle may be written there only after the old
    // cells are cleared.
    const AgentCellRect & old = *stored;
    if (!old.IsEmpty()) {
        ASSERT(RectInside(map, old));
        for (int y = old.y0; y < old.y1; ++y)
            for (int x = old.x0; x < old.x1; ++x) {
                const unsigned c = CellIndex(map, x, y);
                CellClearBit(cells[c], index[c], agent);
            }
    }
    if (!rect.IsEmpty()) {
        ASSERT(RectInside(map, rect));
        for (int y = rect.y0; y < rect.y1; ++y)
            for (int x = rect.x0; x < rect.x1; ++x) {
                const unsigned c = CellIndex(map, x, y);
                CellSetBit(cells[c], index[c], agent);
            }
    }
    *stored = rect;
    return true;
}

void AgentMapGather (const AgentMap & map, CBitArray * result, unsigned layer, const AgentCellRect & rect, CBitArray * nonZeroWords) {
    ASSERT(layer < AGENT_MAP_LINKS);
    result->ArrayTruncate(0);
    if (nonZeroWords)
        nonZeroWords->ArrayTruncate(0);
    if (rect.IsEmpty())
        return;
    ASSERT(RectInside(map, rect));
    const std::vector<CBitArray> & cells = map.m_layers[layer];
    const std::vector<TArray<AgentCellWord>> & index = map.m_cellWords[layer];
    const unsigned columns = (unsigned)(rect.x1 - rect.x0);
    // The union is as long as the longest cell (each ends in a set word):
    // it is sized once, then every cell is laid over it.
    unsigned longest = 0;
    for (int y = rect.y0; y < rect.y1; ++y) {
        const CBitArray * row = &cells[CellIndex(map, rect.x0, y)];
        for (unsigned x = 0; x < columns; ++x)
            longest = row[x].Count() > longest ? row[x].Count() : longest;
    }
    if (!longest)
        return;
    result->ArraySetCount(longest);
    uint32_t * words = result->Ptr();
    MemZero(words, longest * (unsigned)sizeof(uint32_t));
    const FOrWords orWords = s_orWords;
    for (int y = rect.y0; y < rect.y1; ++y) {
        const unsigned first = CellIndex(map, rect.x0, y);
        for (unsigned x = 0; x < columns; ++x) {
            const CBitArray & cell = cells[first + x];
            const TArray<AgentCellWord> & list = index[first + x];
            // Four words at a time cost about as much as one non-zero word
            // laid over by its index: a cell of more than one non-zero word
            // in eight is laid over whole, a sparser one by its list.
            if (cell.Count() <= 8 * list.Count()) {
                // With 3 listed words, a cell of 24 words is laid over whole and one of 25 by its
                // list.
                orWords(words, cell.Ptr(), cell.Count());
            } else {
                for (const AgentCellWord & word : list)
                    words[word.index] |= word.bits;
            }
        }
    }
    if (nonZeroWords) {
        nonZeroWords->ArraySetCount((longest + 31) / 32);
        s_markNonZero(nonZeroWords->Ptr(), words, longest);
    }
    result->BitArrayTrim();
}
