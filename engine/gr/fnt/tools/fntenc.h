// The glyph stream encoder: the decoder's round-trip partner, used by the
// tests and by the program that makes the built-in font.
//
// Type 0 and 15 streams hold texels of 0 and 255 only; type 1 streams hold
// values of the grey table only.
#pragma once

#include <cstdint>
#include <vector>

class FntNibbleWriter {
public:
    std::vector<uint8_t> m_bytes;
    bool m_high = false;

    void Nibble (unsigned n) {
        if (!m_high)
            m_bytes.push_back((uint8_t)(n & 0xF));
        else
            m_bytes.back() = (uint8_t)(m_bytes.back() | (n & 0xF) << 4);
        m_high = !m_high;
    }

    // 0 to 127.
    void Number (unsigned v) {
        if (v < 8) {
            Nibble(v);
        } else {
            Nibble(8 + (v & 7));
            Nibble(v >> 3);
        }
    }

    // At least 1.
    void RunLength (unsigned length) {
        if (length <= 15) {
            Nibble(length - 1);
            return;
        }
        Nibble(15);
        unsigned rest = length - 16;
        while (rest >= 15) {
            Nibble(15);
            rest -= 15;
        }
        Nibble(rest);
    }
};

// The index of a value in the grey table, or -1.
inline int FntGreyIndex (uint8_t value) {
    static const uint8_t s_grey[16] = { 0, 102, 121, 141, 151, 165, 175, 189, 198, 206, 214, 222, 231, 239, 247, 255 };
    for (int i = 0; i < 16; ++i)
        if (s_grey[i] == value)
            return i;
    return -1;
}

// One glyph stream of a width x height bitmap (1 to 128 each) with top
// empty rows above it (0 to 127), as type 0 or 15 (binary) or 1 (grey).
inline std::vector<uint8_t> FntEncodeGlyph (unsigned top, unsigned width, unsigned height, unsigned type, const uint8_t * texels) {
    FntNibbleWriter w;
    unsigned n = width * height;
    bool binary = type != 1;
    if (binary)
        type = n && texels[0] ? 15 : 0;
    w.Number(top);
    w.Number(width - 1);
    w.Number(height - 1);
    w.Nibble(type);
    for (unsigned i = 0; i < n;) {
        uint8_t value = texels[i];
        unsigned run = 1;
        while (i + run < n && texels[i + run] == value)
            ++run;
        if (binary) {
            w.RunLength(run);
            i += run;
        } else if (value == 0 || value == 255) {
            w.Nibble(value ? 15 : 0);
            w.RunLength(run);
            i += run;
        } else {
            w.Nibble((unsigned)FntGreyIndex(value));
            ++i;
        }
    }
    return w.m_bytes;
}
