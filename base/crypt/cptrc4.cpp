// The RC4 stream cipher: key schedule and key stream, no bytes skipped.
#include "base/crypt/cryptlocal.h"
#include "base/rtl/err.h"

void Rc4Init (Rc4State * state, unsigned bytes, const void * key) {
    ASSERT(bytes);
    ASSERT(key);
    const uint8_t * k = (const uint8_t *)key;
    for (unsigned n = 0; n < 256; ++n)
        state->s[n] = (uint8_t)n;
    uint8_t j = 0;
    for (unsigned n = 0; n < 256; ++n) {
        uint8_t t = state->s[n];
        j = (uint8_t)(j + t + k[n % bytes]);
        state->s[n] = state->s[j];
        state->s[j] = t;
    }
    state->i = 0;
    state->j = 0;
}

void Rc4Process (Rc4State * state, unsigned bytes, const void * src, void * dst) {
    const uint8_t * in = (const uint8_t *)src;
    uint8_t * out = (uint8_t *)dst;
    uint8_t * s = state->s;
    uint8_t i = (uint8_t)state->i;
    uint8_t j = (uint8_t)state->j;
    for (unsigned n = 0; n < bytes; ++n) {
        i = (uint8_t)(i + 1);
        uint8_t si = s[i];
        j = (uint8_t)(j + si);
        uint8_t sj = s[j];
        s[i] = sj;
        s[j] = si;
        out[n] = in[n] ^ s[(uint8_t)(si + sj)];
    }
    state->i = i;
    state->j = j;
}
