#include "engine/gr/fnt/fnt.h"
#include "engine/gr/fnt/fnttest.h"
#include "engine/gr/fnt/tools/fntenc.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A stream from raw nibbles, low nibble first.
Bytes Nibbles (std::initializer_list<unsigned> nibbles) {
    FntNibbleWriter w;
    for (unsigned n : nibbles)
        w.Nibble(n);
    return w.m_bytes;
}

struct Decoded {
    bool ok;
    uint32_t top, width, height;
    Bytes texels;
};

// Every texel of the stream, pixel by pixel.
Decoded Decode (const Bytes & stream) {
    FntRle rle;
    Decoded d = {};
    d.ok = FntRleInit(&rle, stream.data(), stream.data() + stream.size());
    d.top = rle.m_top;
    d.width = rle.m_width;
    d.height = rle.m_height;
    uint8_t v;
    while (FntRleReadPixel(&rle, &v))
        d.texels.push_back(v);
    d.ok = d.ok && !rle.m_damaged;
    return d;
}

// Data placed so that its last byte is the last readable byte before a
// page that cannot be read: any read past it faults.
class GuardedBytes {
public:
    explicit GuardedBytes(const Bytes & bytes) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        m_page = info.dwPageSize;
        unsigned pages = (unsigned)(bytes.size() + m_page - 1) / m_page + 1;
        m_base = static_cast<uint8_t *>(VirtualAlloc(nullptr, pages * m_page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        VirtualProtect(m_base + (pages - 1) * m_page, m_page, PAGE_NOACCESS, &old);
        m_data = m_base + (pages - 1) * m_page - bytes.size();
        if (!bytes.empty())
            memcpy(m_data, bytes.data(), bytes.size());
        m_size = (uint32_t)bytes.size();
    }
    GuardedBytes(const GuardedBytes &) = delete;
    GuardedBytes & operator= (const GuardedBytes &) = delete;
    ~GuardedBytes() { VirtualFree(m_base, 0, MEM_RELEASE); }

    const uint8_t * Data () const { return m_data; }
    uint32_t Size () const { return m_size; }

private:
    uint8_t * m_base;
    uint8_t * m_data;
    uint32_t m_size;
    unsigned m_page;
};

} // namespace

TEST(FntRle, DecodesHeaderTokensAndRuns) {
    // Top 2, width 2, height 15, type 1; a run of ten texels of 255 (token
    // 15, run nibble 9); then token 12 alone. The stream stops there, so
    // the decoder refuses the rest.
    const Bytes stream = { 0x12, 0x1E, 0xF1, 0xC9 };
    FntRle rle;
    ASSERT_TRUE(FntRleInit(&rle, stream.data(), stream.data() + stream.size()));
    EXPECT_EQ(rle.m_top, 2u);
    EXPECT_EQ(rle.m_width, 2u);
    EXPECT_EQ(rle.m_height, 15u);
    EXPECT_EQ(rle.m_rleType, 1u);
    uint8_t value;
    uint32_t count;
    ASSERT_TRUE(FntRleReadSpan(&rle, &value, &count));
    EXPECT_EQ(value, 255);
    EXPECT_EQ(count, 10u);
    ASSERT_TRUE(FntRleReadPixel(&rle, &value));
    EXPECT_EQ(value, 231);
    EXPECT_FALSE(FntRleReadPixel(&rle, &value));
    EXPECT_EQ(rle.m_damaged, 1u);
}

TEST(FntRle, NumbersAndRunLengths) {
    const struct {
        const char * what;
        Bytes stream;
        uint32_t top, width, height;
        Bytes texels;
    } cases[] = {
        // Numbers: 7; 8 then 1 gives 8; 15 then 15 gives 127.
        { "top 7", Nibbles({ 7, 0, 0, 0, 0 }), 7, 1, 1, { 0 } },
        { "top 8", Nibbles({ 8, 1, 0, 0, 0, 0 }), 8, 1, 1, { 0 } },
        { "top 127", Nibbles({ 15, 15, 0, 0, 0, 0 }), 127, 1, 1, { 0 } },
        // A type-0 glyph whose first run has length 1 starts with one 0.
        { "type 0, runs 1 and 2", Nibbles({ 0, 2, 0, 0, 0, 1 }), 0, 3, 1, { 0, 255, 255 } },
        { "type 15 starts with ink", Nibbles({ 0, 2, 0, 15, 1, 0 }), 0, 3, 1, { 255, 255, 0 } },
        // Run lengths: 15, 0 is 16; 15, 15, 0 is 31; 15, 15, 3 is 34 (one
        // row of 34 texels: width - 1 = 33 is nibbles 9, 4).
        { "run 15 0", Nibbles({ 0, 15, 1, 0, 0, 15, 0 }), 0, 16, 1, Bytes(16, 0) },
        { "run 15 15 0", Nibbles({ 0, 14, 3, 0, 0, 15, 15, 0 }), 0, 31, 1, Bytes(31, 0) },
        { "run 15 15 3", Nibbles({ 0, 9, 4, 0, 0, 15, 15, 3 }), 0, 34, 1, Bytes(34, 0) },
        // Type 1: grey tokens are single texels; 0 and 15 are runs.
        { "grey tokens", Nibbles({ 0, 4, 0, 1, 1, 14, 0, 1, 15, 0 }), 0, 5, 1, { 102, 247, 0, 0, 255 } },
        // Runs continue across rows.
        { "two rows", Nibbles({ 1, 1, 1, 0, 0, 2 }), 1, 2, 2, { 0, 255, 255, 255 } },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.what);
        Decoded d = Decode(c.stream);
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(d.top, c.top);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.texels, c.texels);
        FntGlyph glyph;
        EXPECT_EQ(FntGlyphInit(&glyph, c.stream.data(), (uint32_t)c.stream.size(), 0, 3), c.stream.size());
        EXPECT_EQ(glyph.m_range, 3u);
    }
}

TEST(FntRle, EncoderRoundTripsSeededBitmaps) {
    std::mt19937 random(28);
    for (unsigned type : { 0u, 15u, 1u }) {
        for (unsigned trial = 0; trial < 40; ++trial) {
            unsigned width = 1 + random() % 128;
            unsigned height = 1 + random() % 128;
            if (trial == 0)
                width = height = 128;
            unsigned top = random() % 128;
            // Long runs with some scattered texels, so both short and long
            // run lengths occur.
            Bytes texels(width * height);
            uint8_t value = (uint8_t)(random() & 1 ? 255 : 0);
            for (unsigned i = 0; i < texels.size();) {
                unsigned run = random() % 4 ? 1 + random() % 6 : 1 + random() % 300;
                for (unsigned k = 0; k < run && i < texels.size(); ++k, ++i) {
                    if (type == 1 && random() % 3 == 0)
                        texels[i] = g_fntGreyTable[random() % 16];
                    else
                        texels[i] = value;
                }
                value = (uint8_t)(255 - value);
            }
            SCOPED_TRACE(testing::Message() << "type " << type << " " << width << " x " << height);
            Bytes stream = FntEncodeGlyph(top, width, height, type, texels.data());
            Decoded d = Decode(stream);
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(d.top, top);
            EXPECT_EQ(d.width, width);
            EXPECT_EQ(d.height, height);
            ASSERT_EQ(d.texels, texels);
            FntGlyph glyph;
            EXPECT_EQ(FntGlyphInit(&glyph, stream.data(), (uint32_t)stream.size(), 0, 0), stream.size());
            FntDims dims = FntGlyphGetDims(&glyph, stream.data());
            EXPECT_EQ(dims.x, width);
            EXPECT_EQ(dims.y, height);
        }
    }
}

TEST(FntRle, BuiltinBlockHoldsNinetyFourGlyphs) {
    uint16_t first;
    const uint8_t * data;
    uint32_t bytes;
    FntDims cell;
    FntGetBuiltinFont(&first, &data, &bytes, &cell);
    EXPECT_EQ(first, 33);
    EXPECT_EQ(cell.x, 18u);
    EXPECT_EQ(cell.y, 21u);
    GuardedBytes guarded(Bytes(data, data + bytes));
    uint32_t offset = 0;
    unsigned glyphs = 0;
    while (offset < bytes) {
        FntGlyph glyph;
        uint32_t size = FntGlyphInit(&glyph, guarded.Data(), bytes, offset, 0);
        ASSERT_NE(size, 0u) << "glyph " << glyphs;
        FntRle rle;
        ASSERT_TRUE(FntRleInit(&rle, guarded.Data() + offset, guarded.Data() + bytes));
        EXPECT_EQ(rle.m_rleType, FNT_RLE_TYPE_GREY);
        EXPECT_LE(rle.m_top + rle.m_height, cell.y);
        EXPECT_LE(rle.m_width, cell.x);
        offset += size;
        ++glyphs;
    }
    EXPECT_EQ(glyphs, FNT_BUILTIN_GLYPHS);
    EXPECT_EQ(offset, bytes);
}

TEST(FntRle, DamagedStreamsAreRefusedWithoutOverreading) {
    const uint8_t texels[] = { 0, 255, 255, 102, 0, 0, 0, 255, 231, 0, 255, 255 };
    const Bytes sound = FntEncodeGlyph(1, 4, 3, 1, texels);
    std::vector<std::pair<std::string, Bytes>> cases;
    for (size_t cut = 0; cut < sound.size(); ++cut)
        cases.push_back({ "cut at byte " + std::to_string(cut), Bytes(sound.begin(), sound.begin() + cut) });
    // A 128 x 128 type-0 glyph whose first run never ends.
    Bytes endless = Nibbles({ 0, 15, 15, 15, 15, 0 });
    endless.resize(endless.size() + 600, 0xFF);
    cases.push_back({ "endless run", endless });
    cases.push_back({ "type 7", Nibbles({ 0, 0, 0, 7, 0, 0 }) });
    // A 2 x 1 glyph whose run is 3 texels long.
    cases.push_back({ "run past the texels", Nibbles({ 0, 1, 0, 0, 2, 0 }) });
    cases.push_back({ "grey run past the texels", Nibbles({ 0, 1, 0, 1, 15, 5 }) });
    for (const auto & c : cases) {
        SCOPED_TRACE(c.first);
        GuardedBytes data(c.second);
        FntGlyph glyph;
        EXPECT_EQ(FntGlyphInit(&glyph, data.Data(), data.Size(), 0, 0), 0u);
        FntHist hist;
        if (data.Size()) {
            std::vector<std::wstring> lines = FntTestLogLines([&] { EXPECT_FALSE(FntHistBuild(&hist, data.Data(), data.Data() + data.Size())); });
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(L"FntHistBuild(): damaged glyph at byte 0"), std::wstring::npos);
        }
    }
    // An offset at or past the block's end.
    FntGlyph glyph;
    EXPECT_EQ(FntGlyphInit(&glyph, sound.data(), (uint32_t)sound.size(), (uint32_t)sound.size(), 0), 0u);
}

TEST(FntGlyph, DrawsByMaximumWithinTheClip) {
    // A 3 x 2 bitmap one row below the cell top.
    const uint8_t texels[] = { 255, 102, 0, 0, 231, 255 };
    const Bytes stream = FntEncodeGlyph(1, 3, 2, 1, texels);
    FntGlyph glyph;
    ASSERT_EQ(FntGlyphInit(&glyph, stream.data(), (uint32_t)stream.size(), 0, 0), stream.size());
    const struct {
        const char * what;
        FntClip clip;
        std::vector<uint8_t> expected;
    } cases[] = {
        { "whole cell", { 0, 0, 3, 4 }, { 200, 200, 200, 255, 200, 200, 200, 231, 255, 200, 200, 200 } },
        { "from column 1", { 1, 0, 3, 4 }, { 200, 200, 200, 200, 200, 200, 231, 255, 200, 200, 200, 200 } },
        { "from row 2", { 0, 2, 3, 4 }, { 200, 231, 255, 200, 200, 200, 200, 200, 200, 200, 200, 200 } },
        { "rows 0 and 1, columns 0 and 1", { 0, 0, 2, 2 }, { 200, 200, 200, 255, 200, 200, 200, 200, 200, 200, 200, 200 } },
        { "no rows", { 0, 3, 3, 4 }, std::vector<uint8_t>(12, 200) },
        { "no columns", { 3, 0, 5, 4 }, std::vector<uint8_t>(12, 200) },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.what);
        // Three columns a row, four rows; the buffer already holds 200.
        std::vector<uint8_t> dest(12, 200);
        FntGlyphDraw(&glyph, dest.data(), stream.data(), 3, c.clip);
        EXPECT_EQ(dest, c.expected);
    }
}

TEST(FntGlyph, ProfilesByQuarter) {
    // An 8-row cell: a bitmap of 6 rows from row 1. Quarters of the cell
    // are rows 0-1, 2-3, 4-5 and 6-7.
    const uint8_t _ = 0, X = 255, g = 121;
    const uint8_t texels[] = {
        _, _, X, _, _, // row 1: quarter 0
        _, X, _, X, _, // row 2: quarter 1
        X, _, _, _, _, // row 3
        g, _, _, _, X, // row 4: quarter 2, the grey below the threshold
        _, _, _, _, _, // row 5
        _, _, _, _, _, // row 6: quarter 3, no ink
    };
    const Bytes stream = FntEncodeGlyph(1, 5, 6, 1, texels);
    FntGlyph glyph;
    ASSERT_NE(FntGlyphInit(&glyph, stream.data(), (uint32_t)stream.size(), 0, 0), 0u);
    FntGlyphComputeProfile(&glyph, stream.data(), 8, 128, true);
    const FntProfile & p = glyph.m_profile;
    EXPECT_EQ(p.m_valid, 1u);
    EXPECT_EQ(p.m_left[0], 2u);
    EXPECT_EQ(p.m_width[0], 1u);
    EXPECT_EQ(p.m_left[1], 0u);
    EXPECT_EQ(p.m_width[1], 4u);
    EXPECT_EQ(p.m_left[2], 4u);
    EXPECT_EQ(p.m_width[2], 1u);
    EXPECT_EQ(p.m_left[3], FNT_PROFILE_NO_INK);
    EXPECT_EQ(p.m_width[3], 0u);

    FntGlyphComputeProfile(&glyph, stream.data(), 8, 128, false);
    EXPECT_EQ(glyph.m_profile.m_valid, 0u);
    for (unsigned q = 0; q < 4; ++q) {
        EXPECT_EQ(glyph.m_profile.m_left[q], 0u);
        EXPECT_EQ(glyph.m_profile.m_width[q], 5u);
    }

    // Taller than its cell (4 rows): the rows below it stay in the last
    // quarter, and nothing beyond the profile is written.
    struct {
        FntGlyph glyph;
        uint32_t after;
    } guarded;
    guarded.glyph = glyph;
    guarded.after = 0x5A5A5A5A;
    FntGlyphComputeProfile(&guarded.glyph, stream.data(), 4, 128, true);
    EXPECT_EQ(guarded.after, 0x5A5A5A5Au);
    EXPECT_EQ(guarded.glyph.m_profile.m_left[3], 0u);
    EXPECT_EQ(guarded.glyph.m_profile.m_width[3], 5u);
}

TEST(FntGlyphTable, ChainsCodesOfOneSlot) {
    FntGlyphTable table;
    FntGlyphTableInit(&table);
    EXPECT_EQ(FntGlyphTableFind(&table, 65), nullptr);
    FntGlyph a = {}, b = {}, c = {};
    a.m_offset = 1;
    b.m_offset = 2;
    c.m_offset = 3;
    FntGlyphTableAdd(&table, 65, a);
    FntGlyphTableAdd(&table, 65 + 2048, b);
    FntGlyphTableAdd(&table, 66, c);
    EXPECT_EQ(table.m_entries.Count(), 2049u);
    FntGlyphEntry * head = FntGlyphTableFind(&table, 2113);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->m_glyph.m_offset, 2u);
    // The later code heads the slot.
    EXPECT_EQ(head, table.m_entries.Ptr() + 65);
    FntGlyphEntry * older = FntGlyphTableFind(&table, 65);
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(older->m_glyph.m_offset, 1u);
    EXPECT_EQ(FntGlyphTableFind(&table, 66)->m_glyph.m_offset, 3u);
    EXPECT_EQ(FntGlyphTableFind(&table, 65 + 4096), nullptr);
    EXPECT_EQ(FntGlyphTableFind(&table, 0), nullptr);
    EXPECT_EQ(FntGlyphTableFind(&table, 67), nullptr);

    std::vector<uint16_t> codes;
    uint16_t code;
    for (FntGlyphEntry * e = FntGlyphTableNext(&table, nullptr, &code); e; e = FntGlyphTableNext(&table, e, &code))
        codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<uint16_t>{ 2113, 66, 65 }));
}

TEST(FntGlyphTable, SlotsRoundUpToAPowerOfTwo) {
    const struct {
        uint32_t n, mask;
    } cases[] = { { 1, 0 }, { 2, 1 }, { 3, 3 }, { 94, 127 }, { 128, 127 }, { 129, 255 }, { 2048, 2047 } };
    for (const auto & c : cases) {
        FntGlyphTable table;
        FntGlyphTableSetSlots(&table, c.n);
        EXPECT_EQ(table.m_mask, c.mask) << c.n;
    }
}

TEST(FntHist, PeakAndPercentile) {
    FntHist hist = {};
    EXPECT_EQ(FntHistPercentile(&hist, 5, 200, 50), 5u);
    hist.m_counts[1] = 10;
    hist.m_counts[2] = 10;
    EXPECT_EQ(FntHistPercentile(&hist, 1, 2, 50), 2u);
    EXPECT_EQ(FntHistPercentile(&hist, 1, 2, 49), 1u);
    EXPECT_EQ(FntHistPercentile(&hist, 1, 2, 100), 2u);
    EXPECT_EQ(FntHistPeak(&hist, 1, 2), 1u);
    hist.m_counts[200] = 11;
    EXPECT_EQ(FntHistPeak(&hist, 0, 255), 200u);
    EXPECT_EQ(FntHistPeak(&hist, 2, 199), 2u);
    // Large totals: percent x (total / 100) stays within 32 bits.
    FntHist big = {};
    big.m_counts[10] = 3000000000u;
    big.m_counts[20] = 1000000000u;
    EXPECT_EQ(FntHistPercentile(&big, 0, 255, 74), 10u);
    EXPECT_EQ(FntHistPercentile(&big, 0, 255, 76), 20u);
}

TEST(FntHist, CountsEverySpan) {
    const uint8_t t1[] = { 0, 255, 255, 102, 0, 0 };
    const uint8_t t2[] = { 255, 0, 0, 0 };
    Bytes block = FntEncodeGlyph(0, 3, 2, 1, t1);
    Bytes second = FntEncodeGlyph(2, 2, 2, 0, t2);
    block.insert(block.end(), second.begin(), second.end());
    FntHist hist;
    hist.m_counts[7] = 99;
    ASSERT_TRUE(FntHistBuild(&hist, block.data(), block.data() + block.size()));
    EXPECT_EQ(hist.m_counts[0], 6u);
    EXPECT_EQ(hist.m_counts[255], 3u);
    EXPECT_EQ(hist.m_counts[102], 1u);
    EXPECT_EQ(hist.m_counts[7], 0u);
}
