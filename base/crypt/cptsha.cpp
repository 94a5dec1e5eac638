// SHA-1 and SHA-256 as published in FIPS 180.
#include "base/crypt/cryptlocal.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"

const uint32_t SHA1_INITIAL[5] = { 0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0 };

static const uint32_t s_sha256K[64] = {
    0x428a2f98,
    0x71374491,
    0xb5c0fbcf,
    0xe9b5dba5,
    0x3956c25b,
    0x59f111f1,
    0x923f82a4,
    0xab1c5ed5,
    0xd807aa98,
    0x12835b01,
    0x243185be,
    0x550c7dc3,
    0x72be5d74,
    0x80deb1fe,
    0x9bdc06a7,
    0xc19bf174,
    0xe49b69c1,
    0xefbe4786,
    0x0fc19dc6,
    0x240ca1cc,
    0x2de92c6f,
    0x4a7484aa,
    0x5cb0a9dc,
    0x76f988da,
    0x983e5152,
    0xa831c66d,
    0xb00327c8,
    0xbf597fc7,
    0xc6e00bf3,
    0xd5a79147,
    0x06ca6351,
    0x14292967,
    0x27b70a85,
    0x2e1b2138,
    0x4d2c6dfc,
    0x53380d13,
    0x650a7354,
    0x766a0abb,
    0x81c2c92e,
    0x92722c85,
    0xa2bfe8a1,
    0xa81a664b,
    0xc24b8b70,
    0xc76c51a3,
    0xd192e819,
    0xd6990624,
    0xf40e3585,
    0x106aa070,
    0x19a4c116,
    0x1e376c08,
    0x2748774c,
    0x34b0bcb5,
    0x391c0cb3,
    0x4ed8aa4a,
    0x5b9cca4f,
    0x682e6ff3,
    0x748f82ee,
    0x78a5636f,
    0x84c87814,
    0x8cc70208,
    0x90befffa,
    0xa4506ceb,
    0xbef9a3f7,
    0xc67178f2,
};

static const uint32_t s_sha256Initial[8] = {
    0x6a09e667,
    0xbb67ae85,
    0x3c6ef372,
    0xa54ff53a,
    0x510e527f,
    0x9b05688c,
    0x1f83d9ab,
    0x5be0cd19,
};

uint32_t Sha1Rotl (uint32_t x, unsigned n) {
    return (x << n) | (x >> (32 - n));
}

static inline uint32_t Rotr (uint32_t x, unsigned n) {
    return (x >> n) | (x << (32 - n));
}

static inline uint32_t LoadBig (const uint8_t * p) {
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

static inline void StoreBig (uint8_t * p, uint32_t v) {
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

static void Sha1Block (uint32_t h[5], const uint8_t * block) {
    uint32_t w[80];
    for (unsigned t = 0; t < 16; ++t)
        w[t] = LoadBig(block + 4 * t);
    for (unsigned t = 16; t < 80; ++t)
        w[t] = Sha1Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (unsigned t = 0; t < 80; ++t) {
        uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = SHA1_K0;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        uint32_t temp = Sha1Rotl(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = Sha1Rotl(b, 30);
        b = a;
        a = temp;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

static void Sha256Block (uint32_t h[8], const uint8_t * block) {
    uint32_t w[64];
    for (unsigned t = 0; t < 16; ++t)
        w[t] = LoadBig(block + 4 * t);
    for (unsigned t = 16; t < 64; ++t) {
        uint32_t s0 = Rotr(w[t - 15], 7) ^ Rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        uint32_t s1 = Rotr(w[t - 2], 17) ^ Rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }

    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (unsigned t = 0; t < 64; ++t) {
        uint32_t s1 = Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25);
        uint32_t ch = (e & f) ^ (~e & g);
        uint32_t t1 = hh + s1 + ch + s_sha256K[t] + w[t];
        uint32_t s0 = Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22);
        uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        uint32_t t2 = s0 + maj;
        hh = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += hh;
}

// Absorbs bytes into a 64-byte block buffer, compressing each full block.
template <typename TState, typename TBlockProc>
static void Absorb (TState * state, const uint8_t * src, unsigned bytes, TBlockProc blockProc) {
    state->bytes += bytes;
    if (state->used) {
        unsigned take = 64 - state->used;
        if (take > bytes)
            take = bytes;
        MemCopy(state->block + state->used, src, take);
        state->used += take;
        src += take;
        bytes -= take;
        if (state->used < 64)
            return;
        blockProc(state->h, state->block);
        state->used = 0;
    }
    for (; bytes >= 64; src += 64, bytes -= 64)
        blockProc(state->h, src);
    if (bytes) {
        MemCopy(state->block, src, bytes);
        state->used = bytes;
    }
}

// Appends the closing one bit, the zero padding and the 64-bit big-endian
// bit count, compressing the last block or two.
template <typename TState, typename TBlockProc>
static void Pad (TState * state, TBlockProc blockProc) {
    uint64_t bits = state->bytes * 8;
    state->block[state->used++] = 0x80;
    if (state->used > 56) {
        MemZero(state->block + state->used, 64 - state->used);
        blockProc(state->h, state->block);
        state->used = 0;
    }
    MemZero(state->block + state->used, 56 - state->used);
    StoreBig(state->block + 56, (uint32_t)(bits >> 32));
    StoreBig(state->block + 60, (uint32_t)bits);
    blockProc(state->h, state->block);
    state->used = 0;
}

void Sha1Init (Sha1State * shsInfo) {
    ASSERT(shsInfo);
    MemCopy(shsInfo->h, SHA1_INITIAL, sizeof(shsInfo->h));
    shsInfo->bytes = 0;
    shsInfo->used = 0;
}

void Sha1Update (Sha1State * shsInfo, const void * buffer, unsigned bytes) {
    ASSERT(shsInfo);
    ASSERT(buffer || !bytes);
    Absorb(shsInfo, (const uint8_t *)buffer, bytes, Sha1Block);
}

void Sha1Final (Sha1State * shsInfo, uint8_t digest[20]) {
    ASSERT(shsInfo);
    ASSERT(digest);
    Pad(shsInfo, Sha1Block);
    for (unsigned i = 0; i < 5; ++i) {
        uint32_t v = shsInfo->h[i];
        digest[4 * i + 0] = (uint8_t)v;
        digest[4 * i + 1] = (uint8_t)(v >> 8);
        digest[4 * i + 2] = (uint8_t)(v >> 16);
        digest[4 * i + 3] = (uint8_t)(v >> 24);
    }
}

void Sha256Init (Sha256State * state) {
    ASSERT(state);
    MemCopy(state->h, s_sha256Initial, sizeof(state->h));
    state->bytes = 0;
    state->used = 0;
}

void Sha256Update (Sha256State * state, const void * buffer, unsigned bytes) {
    ASSERT(state);
    ASSERT(buffer || !bytes);
    Absorb(state, (const uint8_t *)buffer, bytes, Sha256Block);
}

void Sha256Final (Sha256State * state, uint8_t digest[32]) {
    ASSERT(state);
    ASSERT(digest);
    Pad(state, Sha256Block);
    for (unsigned i = 0; i < 8; ++i)
        StoreBig(digest + 4 * i, state->h[i]);
}
