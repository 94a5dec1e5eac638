// CRC-32 over the standard table of the reflected polynomial.
#include "base/rtl/crc.h"

#include "base/rtl/err.h"

namespace {

constexpr uint32_t CRC_POLYNOMIAL = 0xEDB88320;

// The byte table and, for eight bytes a step, the tables of a byte followed
// by one to seven zero bytes (entry[k][i]: byte i then k zeros).
struct CrcTable {
    uint32_t entry[8][256];
    constexpr CrcTable()
        : entry() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t value = i;
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 1) ? (value >> 1) ^ CRC_POLYNOMIAL : value >> 1;
            entry[0][i] = value;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (unsigned k = 1; k < 8; ++k)
                entry[k][i] = (entry[k - 1][i] >> 8) ^ entry[0][entry[k - 1][i] & 0xFF];
    }
};

constexpr CrcTable s_table;

inline uint32_t CrcStep (uint32_t reg, uint8_t byte) {
    return (reg >> 8) ^ s_table.entry[0][(reg ^ byte) & 0xFF];
}

inline uint32_t Load32 (const uint8_t * p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

} // namespace

uint32_t Crc32 (uint32_t previous, const void * data, unsigned bytes) {
    ASSERT(data || !bytes);
    const uint8_t * src = static_cast<const uint8_t *>(data);
    uint32_t reg = ~previous;
    // Eight bytes a step: the register folded into the first four, each
    // byte's table that of its distance from the end of the step.
    const auto & t = s_table.entry;
    for (; bytes >= 8; bytes -= 8, src += 8) {
        const uint32_t a = Load32(src) ^ reg;
        const uint32_t b = Load32(src + 4);
        reg = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^ t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
    }
    for (; bytes; --bytes, ++src)
        reg = CrcStep(reg, *src);
    return ~reg;
}
