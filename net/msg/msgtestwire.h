// For tests of a peer's parser: messages of a channel's receive formats as
// the wire carries them, their fields drawn at random (a length or count
// past its bound now and then, strings of any characters).
#pragma once

#include "net/msg/msg.h"

#include "base/rtl/testmutate.h"

#include <cstdint>

namespace msgtest {

inline void Put16 (TestBytes * out, uint32_t v) {
    out->push_back((uint8_t)v);
    out->push_back((uint8_t)(v >> 8));
}

// A value of the wire: mostly small or at an edge, sometimes anything.
inline uint32_t WireValue (CTestMutator & m) {
    static const uint32_t s_values[] = { 0, 1, 2, 3, 7, 8, 15, 16, 100, 255, 256, 1000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x7F800000, 0xFF800000, 0x7FC00000 };
    return m.Below(4) ? s_values[m.Below(arrsize(s_values))] : m.Next();
}

// The fields of a format as the wire carries them, with random content.
inline void WireFields (const uint32_t * fields, unsigned count, CTestMutator & m, TestBytes * out) {
    unsigned pending = 0; // the bytes the last count field announced
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t f = fields[i];
        const unsigned n = MsgFieldCount(f);
        auto put = [&] (unsigned bytes) {
            uint32_t v = WireValue(m);
            for (unsigned b = 0; b < bytes; ++b) {
                out->push_back((uint8_t)v);
                v = b % 4 == 3 ? WireValue(m) : v >> 8;
            }
        };
        switch (MsgFieldType(f)) {
            case MSG_FIELD_VALUE:
            case MSG_FIELD_VALUE_ALT:
                put(4);
                break;
            case MSG_FIELD_VALUE2:
                put(8);
                break;
            case MSG_FIELD_VALUE3:
                put(12);
                break;
            case MSG_FIELD_INT:
            case MSG_FIELD_INT_ALT:
            case MSG_FIELD_BLOCK:
            case MSG_FIELD_BLOCK_ALT:
                put(n);
                break;
            case MSG_FIELD_COUNT: {
                const unsigned k = m.Below(16) ? m.Below(n + 1) : n + 1 + m.Below(4);
                Put16(out, k);
                pending = k << MsgFieldSizeLog2(f);
                break;
            }
            case MSG_FIELD_VARBLOCK:
            case MSG_FIELD_VARBLOCK_ALT:
                put(pending);
                break;
            case MSG_FIELD_STRING: {
                static const uint16_t s_chars[] = { 0, 1, 2, 3, 5, 9, 10, 13, ' ', 'a', 'Z', '%', '[', ']', '\\', 0x7F, 0xFF, 0x100, 0x7F00, 0x8000, 0xD800, 0xDC00, 0xFEFF, 0xFFFF };
                const unsigned len = m.Below(16) ? m.Below(n) : n + m.Below(2);
                Put16(out, len);
                for (unsigned c = 0; c < len; ++c)
                    Put16(out, m.Below(2) ? s_chars[m.Below(arrsize(s_chars))] : m.Next() & 0xFFFF);
                break;
            }
            case MSG_FIELD_ARRAY: {
                const unsigned most = n < 128 ? n : 128;
                const unsigned k = m.Below(16) ? m.Below(most + 1) : most + 1;
                out->push_back((uint8_t)k);
                for (unsigned e = 0; e < k; ++e)
                    WireFields(fields + i + 1, count - i - 1, m, out);
                return;
            }
            default:
                put(4);
                break;
        }
    }
}

} // namespace msgtest
