// CRC-32 over the standard table of the reflected polynomial.
#include "base/rtl/crc.h"

#include "base/rtl/err.h"

namespace {

constexpr uint32_t CRC_POLYNOMIAL = 0xEDB88320;

struct CrcTable {
    uint32_t entry[256];
    constexpr CrcTable()
        : entry() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t value = i;
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 1) ? (value >> 1) ^ CRC_POLYNOMIAL : value >> 1;
            entry[i] = value;
        }
    }
};

constexpr CrcTable s_table;

inline uint32_t CrcStep (uint32_t reg, uint8_t byte) {
    return (reg >> 8) ^ s_table.entry[(reg ^ byte) & 0xFF];
}

} // namespace

uint32_t Crc32 (uint32_t previous, const void * data, unsigned bytes) {
    ASSERT(data || !bytes);
    const uint8_t * src = static_cast<const uint8_t *>(data);
    uint32_t reg = ~previous;
    for (; bytes >= 8; bytes -= 8, src += 8) {
        reg = CrcStep(reg, src[0]);
        reg = CrcStep(reg, src[1]);
        reg = CrcStep(reg, src[2]);
        reg = CrcStep(reg, src[3]);
        reg = CrcStep(reg, src[4]);
        reg = CrcStep(reg, src[5]);
        reg = CrcStep(reg, src[6]);
        reg = CrcStep(reg, src[7]);
    }
    for (; bytes; --bytes, ++src)
        reg = CrcStep(reg, *src);
    return ~reg;
}
