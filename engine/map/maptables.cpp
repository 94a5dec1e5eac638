/*
 * Computes the terrain's lookup tables from small formulas; constinit makes the compiler reject a
 * table that it cannot build ahead of run time.
 */
#include "engine/map/maptables.h"


#include <array>

namespace {

template <class T, unsigned N, class F>
constexpr std::array<T, N> Make (F f) {
    std::array<T, N> out{};
    for (unsigned i = 0; i < N; ++i)
        out[i] = f(i);
    return out;
}

constexpr float RAMP_FIRST = 1.0f / 2048.0f;
constexpr float RAMP_LAST = 2047.0f / 2048.0f;

// Row 0 is answered first, as it would divide by zero. Row 6 gives 0x8000 in table 0, 0x8000 /
// 0x8000 = 1 in table 1 and 6 in table 2. The cap keeps rows 1 to 3 within 16 bits.
constexpr uint16_t CodecValue (unsigned table, unsigned row) {
    if (row == 0)
        return table == 0 ? 1 : table == 1 ? 0x8000
                                           : 0;
    const unsigned a = 0x30000 / row < 0xFFFF ? 0x30000 / row : 0xFFFF;
    if (table == 0)
        return (uint16_t)a;
    if (table == 1)
        return (uint16_t)(0x8000 / a);
    return (uint16_t)row;
}

} // namespace

constinit const std::array<uint16_t, TRN_INDEX_IDENTITY_COUNT> s_trnIndexIdentity = Make<uint16_t, TRN_INDEX_IDENTITY_COUNT>([] (unsigned i) { return (uint16_t)i; });
// The last entry is set outright so that rounding cannot move it; entry 16 is the midpoint, 0.5.
constinit const std::array<float, TRN_LOD_RAMP_COUNT> s_trnLodRamp = Make<float, TRN_LOD_RAMP_COUNT>([] (unsigned k) { return k == 32 ? RAMP_LAST : RAMP_FIRST + ((float)k / 32.0f) * (RAMP_LAST - RAMP_FIRST); });
constinit const std::array<uint32_t, TRN_RECIP_COUNT> s_trnRecip256 = Make<uint32_t, TRN_RECIP_COUNT>([] (unsigned i) { return i ? 256u / i : 0u; });
constinit const std::array<uint32_t, TRN_RECIP_COUNT> s_trnRecip65536 = Make<uint32_t, TRN_RECIP_COUNT>([] (unsigned i) { return i ? 65536u / i : 0u; });
constinit const std::array<uint32_t, TRN_RECIP_COUNT> s_trnRecip70000 = Make<uint32_t, TRN_RECIP_COUNT>([] (unsigned i) { return i ? 0x70000u / i : 0u; });
// The index splits into table and row: 441 is row 1 of table 1.
constinit const std::array<TrnCodecRow, TRN_HEIGHT_CODEC_TABLES * TRN_HEIGHT_CODEC_ROWS> s_trnHeightCodecTables = Make<TrnCodecRow, TRN_HEIGHT_CODEC_TABLES * TRN_HEIGHT_CODEC_ROWS>([] (unsigned i) {
    const uint16_t v = CodecValue(i / TRN_HEIGHT_CODEC_ROWS, i % TRN_HEIGHT_CODEC_ROWS);
    return TrnCodecRow{ { v, v, v, v } };
});
