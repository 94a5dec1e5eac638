// Inverse palettes: a 5:6:5 colour to its nearest palette entry, through
// candidate lists per colour cell.
#include "engine/gr/img/imglocal.h"

#include "base/rtl/mem.h"

namespace {

constexpr unsigned CELLS = 15;
constexpr unsigned COLOR_CELLS = CELLS * CELLS * CELLS;

struct CandNode {
    uint16_t entry;
    uint16_t next; // index + 1 of the next node, 0 at the end
};

uint32_t SqDist (const uint32_t * sq, uint32_t a, uint32_t b) {
    return sq[ImgR(a) + 256 * ImgR(b)] + sq[ImgG(a) + 256 * ImgG(b)] + sq[ImgB(a) + 256 * ImgB(b)];
}

// The cells whose range holds a channel value: one or two.
unsigned CellsOf (uint32_t v, unsigned out[2]) {
    if (v < 16) {
        out[0] = 0;
        return 1;
    }
    if (v >= 240) {
        out[0] = CELLS - 1;
        return 1;
    }
    out[0] = v / 16 - 1;
    out[1] = v / 16;
    return 2;
}

unsigned LookupCell (uint32_t c) {
    int cell = (int)((c + 8) >> 4) - 1;
    if (cell < 0)
        cell = 0;
    if (cell > (int)CELLS - 1)
        cell = CELLS - 1;
    return (unsigned)cell;
}

} // namespace

uint8_t * ImgPalBuildInverse (const uint32_t palette[256]) {
    uint8_t * inverse = (uint8_t *)MemAlloc(IMG_PAL_INVERSE_BYTES, 0, __FILE__, __LINE__);
    uint32_t * sq = (uint32_t *)MemAlloc(256 * 256 * 4, 0, __FILE__, __LINE__);
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 256; ++x)
            sq[x + 256 * y] = (x - y) * (x - y);
    }
    uint16_t * heads = (uint16_t *)MemAlloc(COLOR_CELLS * sizeof(uint16_t), MEM_FLAG_ZERO, __FILE__, __LINE__);
    CandNode * nodes = (CandNode *)MemAlloc((256 * 8 + COLOR_CELLS) * sizeof(CandNode), 0, __FILE__, __LINE__);
    unsigned used = 0;

    bool anyOpaque = false;
    for (unsigned i = 0; i < 256; ++i) {
        uint32_t c = palette[i];
        if (ImgA(c) < 128)
            continue;
        anyOpaque = true;
        unsigned rc[2], gc[2], bc[2];
        unsigned rn = CellsOf(ImgR(c), rc), gn = CellsOf(ImgG(c), gc), bn = CellsOf(ImgB(c), bc);
        for (unsigned r = 0; r < rn; ++r) {
            for (unsigned g = 0; g < gn; ++g) {
                for (unsigned b = 0; b < bn; ++b) {
                    unsigned cell = (rc[r] * CELLS + gc[g]) * CELLS + bc[b];
                    nodes[used] = { (uint16_t)i, heads[cell] };
                    heads[cell] = (uint16_t)(++used);
                }
            }
        }
    }

    for (unsigned cell = 0; anyOpaque && cell < COLOR_CELLS; ++cell) {
        if (heads[cell])
            continue;
        unsigned rk = cell / (CELLS * CELLS), gk = (cell / CELLS) % CELLS, bk = cell % CELLS;
        uint32_t rep = ImgArgb(0, 16 * rk + 16, 16 * gk + 16, 16 * bk + 16);
        int best = -1;
        uint32_t bestDist = 0;
        for (unsigned i = 0; i < 256; ++i) {
            if (ImgA(palette[i]) < 128)
                continue;
            uint32_t d = SqDist(sq, palette[i], rep);
            if (best < 0 || d <= bestDist) {
                best = (int)i;
                bestDist = d;
            }
        }
        nodes[used] = { (uint16_t)best, 0 };
        heads[cell] = (uint16_t)(++used);
    }

    for (uint32_t k = 0; k < 65536; ++k) {
        uint32_t c = ImgFrom565(k);
        unsigned cell = (LookupCell(ImgR(c)) * CELLS + LookupCell(ImgG(c))) * CELLS + LookupCell(ImgB(c));
        unsigned best = 256;
        uint32_t bestDist = 0;
        if (!anyOpaque) {
            // No entry is opaque enough to be a candidate: each colour maps
            // to its nearest entry of all.
            for (unsigned entry = 0; entry < 256; ++entry) {
                uint32_t d = SqDist(sq, palette[entry], c);
                if (best == 256 || d < bestDist) {
                    best = entry;
                    bestDist = d;
                }
            }
        }
        for (uint16_t n = heads[cell]; n; n = nodes[n - 1].next) {
            unsigned entry = nodes[n - 1].entry;
            uint32_t d = SqDist(sq, palette[entry], c);
            if (best == 256 || d < bestDist || (d == bestDist && entry < best)) {
                best = entry;
                bestDist = d;
            }
        }
        inverse[k] = (uint8_t)best;
    }

    unsigned most = 0;
    for (unsigned i = 1; i < 256; ++i) {
        if (ImgA(palette[i]) < ImgA(palette[most]))
            most = i;
    }
    inverse[0x10000] = (uint8_t)most;

    MemFree(nodes);
    MemFree(heads);
    MemFree(sq);
    return inverse;
}

void ImgPalFreeInverse (uint8_t * inverse) {
    ASSERT(inverse);
    MemFree(inverse);
}

bool ImgPalHasAlpha (const uint32_t palette[256]) {
    for (unsigned i = 0; i < 256; ++i) {
        if (ImgA(palette[i]) != 0xFF)
            return true;
    }
    return false;
}
