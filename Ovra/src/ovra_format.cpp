// The size rules of the sample formats.
#include "Ovra/src/ovra_format.h"

namespace ovra {

namespace {

// Saturates, so a size too large for 32 bits stays large where a cast would turn it into a small
// one.
uint32_t Cap (uint64_t value) {
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)value;
}

} // namespace

OvraResult FormatSamplesToBytes (uint32_t format, uint32_t channels, uint32_t samples, uint32_t * outBytes) {
    uint64_t n = samples, bytes;
    switch (format) {
        case 0:
            bytes = 0;
            break;
        case 1:
            bytes = n;
            break;
        case 2:
            bytes = 2 * n;
            break;
        case 3:
            bytes = 3 * n;
            break;
        case 4:
        case 5:
            bytes = 4 * n;
            break;
        case 6:
            // Whole blocks of 14 samples in 8 bytes, rounded up: 15 samples take two blocks, 16
            // bytes.
            bytes = (n + 13) / 14 * 8;
            break;
        case 7:
            // 64 samples in 36 bytes, so 65 samples take 72 bytes.
            bytes = (n + 63) / 64 * 36;
            break;
        case 8:
            // 28 samples in 16 bytes, so 29 samples take 32 bytes.
            bytes = (n + 27) / 28 * 16;
            break;
        case 9:
        case 10:
            bytes = n;
            break;
        default:
            return ResultFormat;
    }
    *outBytes = Cap(bytes * channels);
    return ResultOk;
}

OvraResult FormatBytesToSamples (uint32_t format, uint32_t channels, uint32_t bytes, uint32_t * outSamples) {
    // Checked first because the default case indexes s_bits, which covers formats 0 to 5 only; 6
    // to 10 have cases of their own.
    if (format > OVRA_FORMAT_MAX)
        return ResultFormat;
    if (channels == 0)
        return ResultInvalidParameter;
    static const uint32_t s_bits[] = { 0, 8, 16, 24, 32, 32 };
    uint64_t n = bytes, samples;
    switch (format) {
        case 0:
            samples = 0;
            break;
        case 6:
            // Not limited to whole blocks: 12 bytes give 21 samples. Because the other direction
            // rounds up, 15 samples become 16 bytes and come back as 28.
            samples = n * 14 / 8;
            break;
        case 7:
            samples = n * 64 / 36;
            break;
        case 8:
            samples = n * 28 / 16;
            break;
        case 9:
        case 10:
            samples = n;
            break;
        default:
            samples = n * 8 / s_bits[format];
            break;
    }
    *outSamples = Cap(samples / channels);
    return ResultOk;
}

} // namespace ovra
