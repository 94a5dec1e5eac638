// The terrain's constant tables, built at compile time so that no
// file-scope initialiser finds them empty.
#pragma once

#include <array>
#include <cstdint>

constexpr unsigned TRN_INDEX_IDENTITY_COUNT = 2048;
constexpr unsigned TRN_LOD_RAMP_COUNT = 33;
constexpr unsigned TRN_RECIP_COUNT = 256;
constexpr unsigned TRN_HEIGHT_CODEC_ROWS = 440;
constexpr unsigned TRN_HEIGHT_CODEC_TABLES = 3;

// A row of four equal lanes.
struct TrnCodecRow {
    uint16_t lane[4];
};
static_assert(sizeof(TrnCodecRow) == 8);

extern const std::array<uint16_t, TRN_INDEX_IDENTITY_COUNT> s_trnIndexIdentity;
extern const std::array<float, TRN_LOD_RAMP_COUNT> s_trnLodRamp;
// Entries 1 to 255: 256 / i, 65536 / i and 0x70000 / i; entry 0 is 0.
extern const std::array<uint32_t, TRN_RECIP_COUNT> s_trnRecip256;
extern const std::array<uint32_t, TRN_RECIP_COUNT> s_trnRecip65536;
extern const std::array<uint32_t, TRN_RECIP_COUNT> s_trnRecip70000;
// Three tables of TRN_HEIGHT_CODEC_ROWS rows, one after another.
extern const std::array<TrnCodecRow, TRN_HEIGHT_CODEC_TABLES * TRN_HEIGHT_CODEC_ROWS> s_trnHeightCodecTables;
