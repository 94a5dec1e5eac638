// The byte hash and its table.
#include "base/rtl/hash.h"

namespace {

// A fixed table of well-mixed words: eight chosen words, the rest from a
// fixed mixing sequence.
struct HashTable {
    uint32_t words[256];
};

constexpr HashTable MakeTable () {
    HashTable t{};
    const uint32_t head[8] = { 0x2EB3C21D, 0xA6F1D482, 0xBE24628F, 0x35699E30, 0xC87EE224, 0x04BA0097, 0x791F0EAF, 0xA162D466 };
    for (unsigned i = 0; i < 8; ++i)
        t.words[i] = head[i];
    uint32_t state = 0x9E3779B9;
    for (unsigned i = 8; i < 256; ++i) {
        state += 0x9E3779B9;
        uint32_t z = state;
        z = (z ^ (z >> 16)) * 0x85EBCA6B;
        z = (z ^ (z >> 13)) * 0xC2B2AE35;
        t.words[i] = z ^ (z >> 16);
    }
    return t;
}

constexpr HashTable s_table = MakeTable();

} // namespace

uint32_t HashData (const void * bytes, unsigned n) {
    const uint8_t * p = static_cast<const uint8_t *>(bytes);
    uint32_t h = 0x325D1EAE;
    for (unsigned i = 0; i < n; ++i)
        h += s_table.words[h >> 24] ^ s_table.words[p[i]] ^ (h >> 6);
    return h;
}

uint32_t HashKeyDword (uint32_t key) {
    return HashData(&key, sizeof(key));
}

uint32_t HashKeyQword (uint64_t key) {
    return HashData(&key, sizeof(key));
}
