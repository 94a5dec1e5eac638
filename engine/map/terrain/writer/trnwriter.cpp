/*
 * Builds a terrain as height coefficients and byte lists, then serializes it in two layouts. The
 * stripped writer bit-packs the coefficients with a prefix code built per chunk, while the bloated
 * writer runs them through the height transform, stores floats and adds a computed light
 * intensity. TrnWriterMake fills a terrain from a seed; TrnWriterSetHeights and
 * TrnWriterClearShadows may then replace parts of it before a writer reads it. The data is kept
 * chunk by chunk, and the chunk count comes from dividing w and h by 32, so both must be non-zero
 * multiples of 32.
 */
#include "engine/map/terrain/writer/trnwriter.h"

#include "engine/map/terrain/trnlocal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>

namespace {

// One height per cell of a 32 x 32 chunk, which equals 64 blocks of 16 values.
constexpr unsigned CHUNK_SAMPLES = 32 * 32;

// Smallest width that holds every value from 0 to range, but at least 1, so a zero range still
// takes one bit: 0 and 1 give 1, 255 gives 8, 256 gives 9.
unsigned BitsFor (uint32_t range) {
    unsigned bits = 1;
    // The bound keeps the shift below 32, as shifting a 32-bit value by its full width is
    // undefined.
    while (bits < 32 && (range >> bits))
        ++bits;
    return bits;
}

// Bit stream filled from the top bit of each byte down. The count tells where the next bit goes,
// so bytes must grow only through Put.
struct Bits {
    std::vector<uint8_t> bytes;
    uint64_t count = 0;

    // Writes the low n bits of value, highest first: Put(3, 5) on an empty stream leaves the byte
    // 0xA0. Higher bits of value are dropped without notice.
    void Put (unsigned n, uint32_t value) {
        for (unsigned i = n; i-- > 0;) {
            if (count % 8 == 0)
                bytes.push_back(0);
            if ((value >> i) & 1)
                bytes.back() |= (uint8_t)(0x80 >> (count % 8));
            ++count;
        }
    }
    // Pads with zero bits up to a byte boundary and adds nothing when already on one.
    void Align () {
        while (count % 8)
            Put(1, 0);
    }
};

void Append (std::vector<uint8_t> * out, const void * data, size_t bytes) {
    const auto * p = static_cast<const uint8_t *>(data);
    out->insert(out->end(), p, p + bytes);
}

// Copies the value as it lies in memory, so the output has the byte order of the machine that runs
// this.
void AppendU32 (std::vector<uint8_t> * out, uint32_t v) {
    Append(out, &v, 4);
}

void AppendF32 (std::vector<uint8_t> * out, float v) {
    Append(out, &v, 4);
}

// Bloated framing: one tag byte, a four-byte length, then the body. The length does not count the
// five bytes before the body.
void Section (std::vector<uint8_t> * out, uint8_t tag, const void * body, uint32_t bytes) {
    out->push_back(tag);
    AppendU32(out, bytes);
    Append(out, body, bytes);
}

// Two passes over the 1024 coefficients of one chunk. The first gathers ranges and symbol
// frequencies, from which the code table is built and written; the second emits the blocks with
// that table. The first coefficient of a block is stored raw as an offset from the chunk's
// minimum, the other 15 through the prefix code. Minimums go out in 16 signed bits and widths in
// 4, so both minimums must fit int16 and both spreads must stay below 65536.
void EncodeChunk (const int32_t * c, Bits * bits) {
    int32_t min0 = c[0], max0 = c[0];
    int32_t minE = 0, maxE = 0;
    bool anyEscape = false;
    std::map<unsigned, unsigned> freq;
    for (unsigned b = 0; b < 64; ++b) {
        min0 = std::min(min0, c[16 * b]);
        max0 = std::max(max0, c[16 * b]);
        for (unsigned i = 1; i < 16; ++i) {
            const int32_t v = c[16 * b + i];
            // Values from -512 to 510 map to symbols 0 to 1022. 511 would land on 1023, which is
            // the escape symbol, so it has to be escaped as well.
            if (v >= -512 && v <= 510) {
                ++freq[(unsigned)(v + 512)];
            } else {
                ++freq[1023];
                // The first escaped value replaces the initial zeros; otherwise a chunk whose
                // escapes all lie near 3000 would get a range stretched down to 0.
                minE = anyEscape ? std::min(minE, v) : v;
                maxE = anyEscape ? std::max(maxE, v) : v;
                anyEscape = true;
            }
        }
    }
    const unsigned w0 = BitsFor((uint32_t)(max0 - min0));
    // Without escapes both ends are still 0, so the width is 1 and its field is written all the
    // same.
    const unsigned w1 = BitsFor((uint32_t)(maxE - minE));
    bits->Put(16, (uint16_t)(int16_t)min0);
    // Widths run from 1 to 16 and are stored less one to fit 4 bits.
    bits->Put(4, w0 - 1);
    bits->Put(16, (uint16_t)(int16_t)minE);
    bits->Put(4, w1 - 1);
    bits->Align();
    // Lengths by rank of frequency: 1 .. 7 for the first seven, the rest
    // share the code space the seventh leaves.
    std::vector<std::pair<unsigned, unsigned>> ranked;
    for (auto [symbol, n] : freq)
        ranked.push_back({ n, symbol });
    // The map yields symbols in ascending order and the sort is stable, so equal frequencies keep
    // that order and the output is reproducible.
    std::stable_sort(ranked.begin(), ranked.end(), [] (auto a, auto b) { return a.first > b.first; });
    const unsigned n = (unsigned)ranked.size();
    std::vector<std::pair<unsigned, unsigned>> coded; // {length, symbol}
    for (unsigned i = 0; i < n; ++i) {
        unsigned len;
        // A lone symbol still needs one bit, as the general rule would give it n - 1 = 0.
        if (n == 1)
            len = 1;
        else if (n <= 7)
            len = i + 1 < n ? i + 1 : n - 1;
        else if (i < 7)
            len = i + 1;
        else
            len = 7 + (unsigned)std::ceil(std::log2((double)(n - 7)));
        if (n > 7 && n - 7 == 1 && i == 7)
            len = 7;
        coded.push_back({ len, ranked[i].second });
    }
    // Codes are handed out by ascending length, and the loop below walks this list in step with
    // the counts.
    std::stable_sort(coded.begin(), coded.end(), [] (auto a, auto b) { return a.first < b.first; });
    unsigned counts[19] = {};
    for (auto [len, symbol] : coded)
        ++counts[len];
    unsigned maxCount = 0;
    for (unsigned len = 1; len <= 18; ++len)
        maxCount = std::max(maxCount, counts[len]);
    const unsigned width = BitsFor(maxCount);
    bits->Put(8, width - 1);
    for (unsigned len = 1; len <= 18; ++len)
        bits->Put(width, counts[len]);
    std::map<unsigned, std::pair<unsigned, uint32_t>> codes; // symbol -> {length, code}
    uint32_t code = 0;
    unsigned at = 0;
    // Canonical numbering: count up within a length, then double on moving to the next. Lengths 1,
    // 2, 2 give 0, 10, 11. Only the counts and the symbols in this order are written, which is
    // enough to rebuild the codes.
    for (unsigned len = 1; len <= 18; ++len) {
        for (unsigned i = 0; i < counts[len]; ++i, ++at, ++code) {
            bits->Put(10, coded[at].second);
            codes[coded[at].second] = { len, code };
        }
        code <<= 1;
    }
    for (unsigned b = 0; b < 64; ++b) {
        bits->Put(w0, (uint32_t)(c[16 * b] - min0));
        for (unsigned i = 1; i < 16; ++i) {
            const int32_t v = c[16 * b + i];
            // Must be the exact opposite of the range test in the first pass, or a symbol could be
            // looked up that never got a code.
            const bool escape = v < -512 || v > 510;
            const auto [len, bitsCode] = codes[escape ? 1023u : (unsigned)(v + 512)];
            bits->Put(len, bitsCode);
            // The escape code is followed by the value itself, as an offset from the smallest
            // escaped value.
            if (escape)
                bits->Put(w1, (uint32_t)(v - minE));
        }
    }
    // Ends the chunk on a whole byte, so the next chunk in the same stream starts on one.
    bits->Align();
}

// Writes the count in 8 bits, the width in 3, then the values packed at that width. {5, 2} takes
// width 3, hence 17 bits padded to 3 bytes. An empty list is just its zero count. The list may
// hold at most 255 values, each below 128.
void PutList (Bits * bits, const std::vector<uint8_t> & list) {
    bits->Put(8, (uint32_t)list.size());
    if (list.empty())
        return;
    uint8_t maxValue = *std::max_element(list.begin(), list.end());
    const unsigned width = std::min(7u, BitsFor(maxValue));
    bits->Put(3, width);
    for (uint8_t v : list)
        bits->Put(width, v);
    bits->Align();
}

} // namespace

// All random data comes from one generator in a fixed order, so a seed repeats its terrain.
// Adding, removing or moving a draw changes everything drawn after it.
TrnWriterTerrain TrnWriterMake (uint32_t seed, uint32_t w, uint32_t h, bool flat) {
    TrnWriterTerrain t;
    t.w = w;
    t.h = h;
    std::mt19937 rng(seed);
    const unsigned chunks = (w / 32) * (h / 32);
    t.coeffs.resize((size_t)chunks * 64 * 16);
    // Every sixteenth entry opens a block and lies in -2000 to 2000. Of the rest about one in 50
    // is drawn from -3000 to 3000, which mostly exercises the escape path; the others stay within
    // 40 of zero.
    for (size_t i = 0; i < t.coeffs.size(); ++i) {
        if (i % 16 == 0)
            t.coeffs[i] = (int32_t)(rng() % 4001) - 2000;
        else if (flat)
            t.coeffs[i] = 0;
        else if (rng() % 50 == 0)
            t.coeffs[i] = (int32_t)(rng() % 6001) - 3000;
        else
            t.coeffs[i] = (int32_t)(rng() % 81) - 40;
    }
    const unsigned tiles = 1 + rng() % 8;
    for (unsigned i = 0; i < tiles; ++i) {
        // Types and flags stay below 128 because PutList packs at most 7 bits per value.
        t.tileTypes.push_back((uint8_t)(rng() % 128));
        t.tileFlags.push_back((uint8_t)(rng() % 128));
    }
    for (size_t i = 0; i < (size_t)w * h; ++i)
        t.tileIds.push_back((uint8_t)(rng() % tiles));
    for (size_t i = 0; i < (size_t)w * h / 4; ++i)
        t.variation.push_back((uint8_t)rng());
    std::vector<uint8_t> bitmap(TERRAIN_SHADOW_BYTES);
    std::vector<uint8_t> packed(4 * TERRAIN_SHADOW_BYTES);
    // One record per chunk: the packed size, the packed bitmap and the mask. The bitmap holds a
    // rectangle of up to 60 x 40 set bits, cut off at the 272 edge, in rows of 34 bytes with the
    // leftmost pixel in the top bit.
    for (unsigned c = 0; c < chunks; ++c) {
        std::fill(bitmap.begin(), bitmap.end(), 0);
        const unsigned x0 = rng() % 272, y0 = rng() % 272;
        for (unsigned y = y0; y < std::min(272u, y0 + 40); ++y)
            for (unsigned x = x0; x < std::min(272u, x0 + 60); ++x)
                bitmap[y * 34 + x / 8] |= (uint8_t)(0x80 >> (x % 8));
        const unsigned n = TerrainShadowCompress(bitmap.data(), 272, 272, 34, packed.data(), (unsigned)packed.size());
        AppendU32(&t.shadows, n);
        Append(&t.shadows, packed.data(), n);
        for (unsigned i = 0; i < TERRAIN_SHADOW_MASK_BYTES; ++i)
            t.shadows.push_back((uint8_t)rng());
    }
    t.viewChunks = (uint8_t)(rng() % 64);
    t.elevation = (uint8_t)(rng() % 255);
    return t;
}

// Turns each block's coefficients into 4 x 4 heights, unless explicit heights are set, which win.
std::vector<float> TrnWriterHeights (const TrnWriterTerrain & t) {
    if (!t.heights.empty())
        return t.heights;
    const unsigned chunks = (t.w / 32) * (t.h / 32);
    std::vector<float> heights((size_t)chunks * CHUNK_SAMPLES);
    for (unsigned c = 0; c < chunks; ++c) {
        for (unsigned b = 0; b < 64; ++b) {
            int32_t v[16];
            std::memcpy(v, &t.coeffs[((size_t)c * 64 + b) * 16], sizeof(v));
            // Columns go first, then rows. The step works on integers, so TrnWriterSetHeights has
            // to undo the passes in reverse.
            for (unsigned col = 0; col < 4; ++col) {
                int32_t q[4] = { v[col], v[4 + col], v[8 + col], v[12 + col] };
                TerrainHeightTransformStep(q);
                for (unsigned r = 0; r < 4; ++r)
                    v[4 * r + col] = q[r];
            }
            // A chunk is 8 x 8 blocks. Block 9, row 2, column 3 is chunk row 6, column 7, so index
            // 6 * 32 + 7 = 199.
            for (unsigned r = 0; r < 4; ++r) {
                TerrainHeightTransformStep(&v[4 * r]);
                for (unsigned col = 0; col < 4; ++col)
                    heights[(size_t)c * CHUNK_SAMPLES + ((b / 8) * 4 + r) * 32 + (b % 8) * 4 + col] = (float)v[4 * r + col];
            }
        }
    }
    return heights;
}

void TrnWriterSetHeights (TrnWriterTerrain * t, const std::vector<float> & heights) {
    // The inverse of the decoder's step: {a - b - p, a - b + p, a + b - q,
    // a + b + q} back to {a, b, p, q}.
    const auto inverse = [] (double v[4]) {
        const double low = (v[0] + v[1]) / 2, high = (v[2] + v[3]) / 2;
        const double p = (v[1] - v[0]) / 2, q = (v[3] - v[2]) / 2;
        v[0] = (low + high) / 2;
        v[1] = (high - low) / 2;
        v[2] = p;
        v[3] = q;
    };
    const unsigned chunks = (t->w / 32) * (t->h / 32);
    t->coeffs.assign((size_t)chunks * 64 * 16, 0);
    // Explicit heights would override the new coefficients in TrnWriterHeights.
    t->heights.clear();
    for (unsigned c = 0; c < chunks; ++c) {
        for (unsigned b = 0; b < 64; ++b) {
            double v[16];
            for (unsigned r = 0; r < 4; ++r)
                for (unsigned col = 0; col < 4; ++col)
                    v[4 * r + col] = heights[(size_t)c * CHUNK_SAMPLES + ((b / 8) * 4 + r) * 32 + (b % 8) * 4 + col];
            // The decoder runs the columns, then the rows: undone in the
            // other order.
            for (unsigned r = 0; r < 4; ++r)
                inverse(&v[4 * r]);
            for (unsigned col = 0; col < 4; ++col) {
                double q[4] = { v[col], v[4 + col], v[8 + col], v[12 + col] };
                inverse(q);
                for (unsigned r = 0; r < 4; ++r)
                    v[4 * r + col] = q[r];
            }
            for (unsigned i = 0; i < 16; ++i)
                t->coeffs[((size_t)c * 64 + b) * 16 + i] = (int32_t)std::lround(v[i]);
        }
    }
}

// An unshadowed chunk still needs its full record of size, packed empty bitmap and mask, so the
// list is rebuilt rather than left empty.
void TrnWriterClearShadows (TrnWriterTerrain * t) {
    const unsigned chunks = (t->w / 32) * (t->h / 32);
    std::vector<uint8_t> bitmap(TERRAIN_SHADOW_BYTES, 0);
    std::vector<uint8_t> packed(4 * TERRAIN_SHADOW_BYTES);
    t->shadows.clear();
    for (unsigned c = 0; c < chunks; ++c) {
        const unsigned n = TerrainShadowCompress(bitmap.data(), 272, 272, 34, packed.data(), (unsigned)packed.size());
        AppendU32(&t->shadows, n);
        Append(&t->shadows, packed.data(), n);
        t->shadows.insert(t->shadows.end(), TERRAIN_SHADOW_MASK_BYTES, 0);
    }
}

// Sections here are a bare tag and a body with no length, so a reader must derive each size from
// the dimensions or from the body itself.
std::vector<uint8_t> TrnWriterWriteStripped (const TrnWriterTerrain & t) {
    std::vector<uint8_t> out;
    AppendU32(&out, TERRAIN_DATA_SIGNATURE);
    AppendU32(&out, TERRAIN_DATA_VERSION);
    out.push_back(0);
    // Dimensions are stored as chunks less one, h in bits 16 to 23 and w in bits 24 to 31: 64 x 96
    // cells give 1 for w and 2 for h.
    AppendU32(&out, (uint32_t)(t.viewChunks & 0x3F) | 0x80u | (96u << 8) | ((t.h / 32 - 1) << 16) | ((t.w / 32 - 1) << 24));
    out.push_back(t.elevation);
    Append(&out, &t.tint, 2);
    out.push_back(t.ambient);
    out.push_back(t.diffuse);
    out.push_back(1);
    // One stream serves all chunks; EncodeChunk leaves it byte-aligned after each.
    Bits heights;
    const unsigned chunks = (t.w / 32) * (t.h / 32);
    for (unsigned c = 0; c < chunks; ++c)
        EncodeChunk(&t.coeffs[(size_t)c * 64 * 16], &heights);
    Append(&out, heights.bytes.data(), heights.bytes.size());
    out.push_back(2);
    Append(&out, t.tileIds.data(), t.tileIds.size());
    for (auto [tag, list] : { std::pair<uint8_t, const std::vector<uint8_t> *>{ 4, &t.tileTypes }, { 5, &t.tileFlags } }) {
        out.push_back(tag);
        Bits bits;
        PutList(&bits, *list);
        Append(&out, bits.bytes.data(), bits.bytes.size());
    }
    out.push_back(3);
    Append(&out, t.variation.data(), t.variation.size());
    out.push_back(7);
    Append(&out, t.shadows.data(), t.shadows.size());
    if (t.shine) {
        out.push_back(3);
        Append(&out, t.shineBody, 17);
    }
    out.push_back(255);
    return out;
}

// Same terrain with every section length-prefixed, values widened and the intensity section added.
std::vector<uint8_t> TrnWriterWriteBloated (const TrnWriterTerrain & t) {
    std::vector<uint8_t> out;
    AppendU32(&out, TERRAIN_DATA_SIGNATURE);
    AppendU32(&out, TERRAIN_DATA_VERSION);
    std::vector<uint8_t> header;
    AppendU32(&header, t.w);
    AppendU32(&header, t.h);
    // 3072 is the extent of a chunk, 32 cells of 96.
    AppendF32(&header, (float)(t.viewChunks & 0x3F) * 3072.0f);
    // An elevation of 100 becomes about 0.618, used below as the angle of the light direction.
    const float elevation = (float)((double)t.elevation * 282.74334716796875 / 45720.0);
    AppendF32(&header, elevation);
    Append(&header, &t.tint, 2);
    AppendF32(&header, (float)t.ambient * 2.0f / 255.0f);
    AppendF32(&header, (float)t.diffuse * 2.0f / 255.0f);
    Section(&out, 0, header.data(), (uint32_t)header.size());
    const std::vector<float> heights = TrnWriterHeights(t);
    Section(&out, 1, heights.data(), (uint32_t)(heights.size() * 4));
    Section(&out, 2, t.tileIds.data(), (uint32_t)t.tileIds.size());
    for (auto [tag, list] : { std::pair<uint8_t, const std::vector<uint8_t> *>{ 4, &t.tileTypes }, { 5, &t.tileFlags } }) {
        std::vector<uint8_t> body = { (uint8_t)list->size() };
        Append(&body, list->data(), list->size());
        Section(&out, tag, body.data(), (uint32_t)body.size());
    }
    Section(&out, 3, t.variation.data(), (uint32_t)t.variation.size());
    // Intensity of the row-major heights, stored chunk by chunk.
    const unsigned gx = t.w / 32;
    std::vector<float> rows((size_t)t.w * t.h);
    // The intensity computation needs neighbours across chunk borders, hence plain rows. With w =
    // 64, i = 3105 is sample 33 of chunk 3, at row 33, column 33, so it goes to 33 * 64 + 33 =
    // 2145.
    for (size_t i = 0; i < rows.size(); ++i) {
        const size_t c = i / CHUNK_SAMPLES, in = i % CHUNK_SAMPLES;
        rows[((c / gx) * 32 + in / 32) * t.w + (c % gx) * 32 + in % 32] = heights[i];
    }
    std::vector<uint8_t> light(rows.size());
    TerrainIntensityCompute(t.w, t.h, { std::cos(elevation), 0.0f, std::sin(elevation) }, rows.data(), light.data());
    std::vector<uint8_t> intensity(rows.size());
    // The same index mapping read the other way puts the result back in chunk order.
    for (size_t i = 0; i < rows.size(); ++i) {
        const size_t c = i / CHUNK_SAMPLES, in = i % CHUNK_SAMPLES;
        intensity[i] = light[((c / gx) * 32 + in / 32) * t.w + (c % gx) * 32 + in % 32];
    }
    Section(&out, 9, intensity.data(), (uint32_t)intensity.size());
    Section(&out, 7, t.shadows.data(), (uint32_t)t.shadows.size());
    if (t.shine)
        Section(&out, 3, t.shineBody, 17);
    // The end marker carries a zero length here, five bytes in all, where the stripped stage
    // writes the tag alone.
    Section(&out, 255, nullptr, 0);
    return out;
}

void TrnWriterRect (const TrnWriterTerrain & t, float rect[4]) {
    rect[0] = 0.0f;
    rect[1] = 0.0f;
    rect[2] = (float)t.w * 96.0f;
    rect[3] = (float)t.h * 96.0f;
}
