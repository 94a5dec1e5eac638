// Material files written in memory: the header and the layer arrays that
// the material file reader turns back into layers.
#include "engine/gr/grmatcode.h"

#include "engine/gr/grstage.h"

#include "base/rtl/err.h"

namespace {

// Sort orders by the file's sort code.
constexpr unsigned SORT_BY_CODE[12] = { 1, 2, 3, 4, 7, 5, 6, 10, 11, 15, 16, 9 };

// Layer flags in their file form: each flag bit and the file bit that
// codes it; bits 0 and 1 stay.
struct FlagBit {
    uint32_t flag, file;
};
constexpr FlagBit FLAG_BITS[] = {
    { 0x4, 0x200000 },
    { 0x8, 0x4 },
    { 0x10, 0x8 },
    { 0x20, 0x10 },
    { 0x40, 0x20 },
    { 0x80, 0x40 },
    { 0x100, 0x80 },
    { 0x200, 0x100 },
    { 0x400, 0x200 },
    { 0x800, 0x400 },
    { 0x1000, 0x800 },
    { 0x2000, 0x1000 },
    { 0x4000, 0x2000 },
    { 0x8000, 0x4000 },
    { 0x20000, 0x10000 },
    { 0x40000, 0x20000 },
    { 0x200000, 0x100000 },
};

uint32_t FileFlags (uint32_t flags) {
    uint32_t file = flags & 0x3;
    for (const FlagBit & b : FLAG_BITS)
        if (flags & b.flag)
            file |= b.file;
    return file;
}

// The file's code of a texture operation.
uint32_t OpCode (uint32_t op) {
    ASSERT(op < GR_TEXOP_FIRST_EFFECT);
    return op == 6 ? 15 : (op >= 7 ? op - 1 : op);
}

uint8_t SortCode (unsigned sortOrder) {
    for (unsigned c = 0; c < 12; ++c)
        if (SORT_BY_CODE[c] == sortOrder)
            return (uint8_t)c;
    ASSERT(!"sort order without a file code");
    return 1;
}

} // namespace

void GrMaterialDataWrite (unsigned count, const GrMaterialDataLayer layers[], unsigned textureCount, uint16_t cubeMask, unsigned sortOrder, std::vector<uint8_t> * out) {
    ASSERT(count && layers && out && textureCount < 16);
    std::vector<uint8_t> & file = *out;
    auto put32 = [&file] (uint32_t v) {
        for (unsigned i = 0; i < 4; ++i)
            file.push_back((uint8_t)(v >> (8 * i)));
    };
    unsigned arrayRange = 0, transformRange = 0;
    for (unsigned l = 0; l < count; ++l) {
        if (layers[l].texArray >= 0 && (unsigned)layers[l].texArray + 1 > arrayRange)
            arrayRange = (unsigned)layers[l].texArray + 1;
        if (layers[l].texTransform >= 0 && (unsigned)layers[l].texTransform + 1 > transformRange)
            transformRange = (unsigned)layers[l].texTransform + 1;
    }
    put32(0x54414D41); // "AMAT"
    put32(4);
    put32(0x544D5247); // "GRMT"
    put32(24);
    file.insert(file.end(), { (uint8_t)arrayRange, (uint8_t)textureCount, (uint8_t)transformRange, SortCode(sortOrder), 0, 0, (uint8_t)cubeMask, (uint8_t)(cubeMask >> 8) });
    for (unsigned t = 0; t < 4; ++t)
        put32((1u << textureCount) - 1);
    put32(0x4E535247); // "GRSN"
    put32(24 + 20 * count);
    put32(count);
    // Self-relative offsets of the five arrays, which follow at +32.
    for (unsigned a = 0; a < 5; ++a)
        put32(32 + a * 4 * count - (12 + a * 4));
    for (unsigned l = 0; l < count; ++l)
        put32(OpCode(layers[l].op));
    for (unsigned l = 0; l < count; ++l)
        put32((uint32_t)layers[l].texArray);
    for (unsigned l = 0; l < count; ++l)
        put32((uint32_t)layers[l].texTransform);
    for (unsigned l = 0; l < count; ++l)
        put32(FileFlags(layers[l].flags));
    for (unsigned l = 0; l < count; ++l)
        put32(layers[l].texture);
}
