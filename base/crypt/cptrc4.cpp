// The RC4 stream cipher: key schedule and key stream, no bytes skipped.
#include "base/crypt/cryptlocal.h"
#include "base/rtl/err.h"

#include <cstring>

void Rc4Init (Rc4State * state, unsigned bytes, const void * key) {
    ASSERT(bytes);
    ASSERT(key);
    const uint8_t * k = (const uint8_t *)key;
    for (unsigned n = 0; n < 256; ++n)
        state->s[n] = n;
    uint32_t j = 0;
    for (unsigned n = 0; n < 256; ++n) {
        const uint32_t t = state->s[n];
        j = (j + t + k[n % bytes]) & 255;
        state->s[n] = state->s[j];
        state->s[j] = t;
    }
    state->i = 0;
    state->j = 0;
}

// One byte of the key stream, placed at bit shift of w.
#define RC4_STEP(shift)                     \
    do {                                    \
        i = (i + 1) & 255;                  \
        const uint32_t si = s[i];           \
        j = (j + si) & 255;                 \
        const uint32_t sj = s[j];           \
        s[i] = sj;                          \
        s[j] = si;                          \
        w |= s[(si + sj) & 255] << (shift); \
    } while (0)

void Rc4Process (Rc4State * state, unsigned bytes, const void * src, void * dst) {
    const uint8_t * in = (const uint8_t *)src;
    uint8_t * out = (uint8_t *)dst;
    uint32_t * s = state->s;
    uint32_t i = state->i;
    uint32_t j = state->j;
    unsigned n = 0;
    // Four bytes of the stream make one little-endian word to XOR with.
    for (; n + 4 <= bytes; n += 4) {
        uint32_t w = 0;
        RC4_STEP(0);
        RC4_STEP(8);
        RC4_STEP(16);
        RC4_STEP(24);
        uint32_t v;
        memcpy(&v, in + n, 4);
        v ^= w;
        memcpy(out + n, &v, 4);
    }
    for (; n < bytes; ++n) {
        uint32_t w = 0;
        RC4_STEP(0);
        out[n] = (uint8_t)(in[n] ^ w);
    }
    state->i = i;
    state->j = j;
}

#undef RC4_STEP
