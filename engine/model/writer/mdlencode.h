// The model writer's encoders of the packed encodings, written from the
// format (the decoders' inverses).
#pragma once

#include <cstdint>
#include <vector>

namespace mdlwriter {

// The encoder of a signed delta word, written from the format.
inline std::vector<uint8_t> EncodeWord (uint16_t word, uint16_t prev) {
    uint16_t up = (uint16_t)(word - prev);
    bool negative = up > 32767;
    uint32_t value = negative ? (uint16_t)(prev - word) : up;
    std::vector<uint8_t> out;
    uint8_t b0 = (uint8_t)((value & 0x3f) | (negative ? 0x40 : 0));
    if (value >> 6) {
        out.push_back(b0 | 0x80);
        uint8_t b1 = (uint8_t)(value >> 6 & 0x7f);
        if (value >> 13) {
            out.push_back(b1 | 0x80);
            out.push_back((uint8_t)(value >> 13));
        } else {
            out.push_back(b1);
        }
    } else {
        out.push_back(b0);
    }
    return out;
}

// The encoder of a delta-delta dword run.
inline std::vector<uint8_t> EncodeRun (const std::vector<uint32_t> & values) {
    std::vector<uint8_t> out;
    uint32_t last1 = 0, last2 = 0;
    for (uint32_t v : values) {
        uint32_t predicted = last1 + (last1 - last2);
        bool add = (int32_t)(v - predicted) >= 0;
        uint32_t value = add ? v - predicted : predicted - v;
        uint8_t bytes[5] = { (uint8_t)((value & 0x3f) | (add ? 0x40 : 0)), (uint8_t)(value >> 6 & 0x7f), (uint8_t)(value >> 13 & 0x7f), (uint8_t)(value >> 20 & 0x7f), (uint8_t)(value >> 27) };
        unsigned n = value >> 27 ? 5 : value >> 20 ? 4
            : value >> 13                          ? 3
            : value >> 6                           ? 2
                                                   : 1;
        for (unsigned i = 0; i < n; ++i)
            out.push_back((uint8_t)(bytes[i] | (i + 1 < n ? 0x80 : 0)));
        last2 = last1;
        last1 = v;
    }
    return out;
}

} // namespace mdlwriter
