// The agent map: a grid of 2048-unit cells per world, two layers (bodies
// and sight areas), each cell a set of agent ids.
#include "engine/agent/agint.h"

#include "base/rtl/mem.h"

#include <emmintrin.h>

namespace {

int ClampInt (int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi
                                : v;
}

unsigned CellIndex (const AgentMap & map, int x, int y) {
    return (unsigned)((y - map.m_dims.y0) * (map.m_dims.x1 - map.m_dims.x0) + (x - map.m_dims.x0));
}

uint32_t FloatBits (float v) {
    uint32_t u;
    static_assert(sizeof(u) == sizeof(v));
    __builtin_memcpy(&u, &v, sizeof(u));
    return u;
}

// The floor of a finite float given by its bits, held within +-2^30, from
// the bits alone: converting to an integer on the x87 unit switches its
// rounding mode twice for every value.
int FloorInt (uint32_t bits) {
    const int e = (int)((bits >> 23) & 0xFF) - 127;
    const bool negative = bits >> 31;
    if (e < 0)
        return negative && (bits & 0x7FFFFFFF) ? -1 : 0;
    if (e >= 30)
        return negative ? -(1 << 30) : 1 << 30;
    const uint32_t mantissa = (bits & 0x7FFFFF) | 0x800000;
    int whole;
    bool fraction = false;
    if (e >= 23) {
        whole = (int)(mantissa << (e - 23));
    } else {
        whole = (int)(mantissa >> (23 - e));
        fraction = (mantissa & ((1u << (23 - e)) - 1)) != 0;
    }
    return negative ? -whole - (int)fraction : whole;
}

// words[i] |= other[i] for i below count.
using FOrWords = void (*)(uint32_t * words, const uint32_t * other, unsigned count);

void OrWordsPlain (uint32_t * words, const uint32_t * other, unsigned count) {
    for (unsigned i = 0; i < count; ++i)
        words[i] |= other[i];
}

// Four words at a time: a gather over a large world ORs some hundreds of
// words from each of its cells.
__attribute__((target("sse2"))) void OrWordsSse2 (uint32_t * words, const uint32_t * other, unsigned count) {
    unsigned i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i * to = reinterpret_cast<__m128i *>(words + i);
        const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i *>(other + i));
        _mm_storeu_si128(to, _mm_or_si128(_mm_loadu_si128(to), from));
    }
    for (; i < count; ++i)
        words[i] |= other[i];
}

FOrWords ChooseOrWords () {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") ? OrWordsSse2 : OrWordsPlain;
}

const FOrWords s_orWords = ChooseOrWords();

bool RectInside (const AgentMap & map, const AgentCellRect & r) {
    const AgentCellRect & d = map.m_dims;
    return r.x0 <= r.x1 && r.y0 <= r.y1 && r.x0 >= d.x0 && r.x1 <= d.x1 && r.y0 >= d.y0 && r.y1 <= d.y1;
}

} // namespace

void AgentMapSetDims (AgentMap & map, const AgentCellRect & dims) {
    ASSERT(dims.x1 >= dims.x0 && dims.y1 >= dims.y0);
    map.m_dims = dims;
    const unsigned cells = (unsigned)((dims.x1 - dims.x0) * (dims.y1 - dims.y0));
    for (std::vector<CBitArray> & layer : map.m_layers) {
        layer.clear();
        layer.resize(cells);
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
        const uint32_t bits = FloatBits(q[i]);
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
    if (rect.IsEmpty())
        rect = {};
    if (rect == *stored)
        return false;
    std::vector<CBitArray> & cells = map.m_layers[layer];
    const AgentCellRect & old = *stored;
    if (!old.IsEmpty()) {
        ASSERT(RectInside(map, old));
        for (int y = old.y0; y < old.y1; ++y)
            for (int x = old.x0; x < old.x1; ++x)
                cells[CellIndex(map, x, y)].BitArrayClearBit(agent);
    }
    if (!rect.IsEmpty()) {
        ASSERT(RectInside(map, rect));
        for (int y = rect.y0; y < rect.y1; ++y)
            for (int x = rect.x0; x < rect.x1; ++x)
                cells[CellIndex(map, x, y)].BitArraySetBit(agent);
    }
    *stored = rect;
    return true;
}

void AgentMapGather (const AgentMap & map, CBitArray * result, unsigned layer, const AgentCellRect & rect) {
    ASSERT(layer < AGENT_MAP_LINKS);
    result->ArrayTruncate(0);
    if (rect.IsEmpty())
        return;
    ASSERT(RectInside(map, rect));
    const std::vector<CBitArray> & cells = map.m_layers[layer];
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
        const CBitArray * row = &cells[CellIndex(map, rect.x0, y)];
        for (unsigned x = 0; x < columns; ++x)
            orWords(words, row[x].Ptr(), row[x].Count());
    }
    result->BitArrayTrim();
}
