// Coverage histograms of glyph streams.
#include "engine/gr/fnt/fnt.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

bool FntHistBuild (FntHist * hist, const uint8_t * first, const uint8_t * term) {
    MemZero(hist->m_counts, sizeof(hist->m_counts));
    const uint8_t * compressed = first;
    const uint8_t * compressedTerm = term;
    while (compressed < compressedTerm) {
        FntRle rle;
        bool sound = FntRleInit(&rle, compressed, compressedTerm);
        uint8_t value;
        uint32_t count;
        while (sound && FntRleReadSpan(&rle, &value, &count))
            hist->m_counts[value] += count;
        if (!sound || rle.m_damaged) {
            LogMsg(2, "FntHistBuild(): damaged glyph at byte %u", (unsigned)(compressed - first));
            return false;
        }
        compressed = FntRleEnd(&rle);
        ASSERT(compressed <= compressedTerm);
    }
    return true;
}

uint32_t FntHistPeak (const FntHist * hist, uint32_t first, uint32_t last) {
    ASSERT(first <= last);
    ASSERT(last < 256);
    uint32_t peak = first;
    for (uint32_t v = first + 1; v <= last; ++v) {
        if (hist->m_counts[v] > hist->m_counts[peak])
            peak = v;
    }
    return peak;
}

uint32_t FntHistPercentile (const FntHist * hist, uint32_t first, uint32_t last, uint32_t percent) {
    ASSERT(first <= last);
    ASSERT(last < 256);
    uint32_t total = 0;
    for (uint32_t v = first; v <= last; ++v)
        total += hist->m_counts[v];
    if (!total)
        return first;
    // Large totals divide first, so the product stays within 32 bits.
    uint32_t target = total >= 42949672 ? percent * (total / 100) : percent * total / 100;
    for (uint32_t v = first; v <= last; ++v) {
        if (hist->m_counts[v] > target)
            return v;
        target -= hist->m_counts[v];
    }
    return last;
}
