// SHA-1 and SHA-256 as published in FIPS 180.
#include "base/crypt/cryptlocal.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"

const uint32_t SHA1_INITIAL[5] = { 0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0 };

const uint32_t SHA256_K[64] = {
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

// The message word t of a block being compressed, for t of 16 and more:
// the schedule is kept in a ring of 16 words.
#define SHA1_W(t) (w[(t)&15] = Sha1Rotl(w[((t)-3) & 15] ^ w[((t)-8) & 15] ^ w[((t)-14) & 15] ^ w[(t)&15], 1))

// One step; the five working variables rotate through the arguments, so
// only b and e are written.
#define SHA1_STEP(a, b, c, d, e, f, k, wt)      \
    do {                                        \
        e += Sha1Rotl(a, 5) + (f) + (k) + (wt); \
        b = Sha1Rotl(b, 30);                    \
    } while (0)
#define SHA1_CH(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define SHA1_PARITY(b, c, d) ((b) ^ (c) ^ (d))
#define SHA1_MAJ(b, c, d) (((b) & (c)) | ((d) & ((b) | (c))))

// Five steps of one kind from step t on.
#define SHA1_FIVE(F, k, W, t)                              \
    do {                                                   \
        SHA1_STEP(a, b, c, d, e, F(b, c, d), k, W(t));     \
        SHA1_STEP(e, a, b, c, d, F(a, b, c), k, W(t + 1)); \
        SHA1_STEP(d, e, a, b, c, F(e, a, b), k, W(t + 2)); \
        SHA1_STEP(c, d, e, a, b, F(d, e, a), k, W(t + 3)); \
        SHA1_STEP(b, c, d, e, a, F(c, d, e), k, W(t + 4)); \
    } while (0)

void Sha1BlocksPortable (uint32_t h[], const uint8_t * block, unsigned count) {
    // The schedule holds the message's words: zeroed once the blocks are
    // done, for the message may be a password.
    uint32_t w[16];
    for (; count--; block += 64) {
        for (unsigned t = 0; t < 16; ++t)
            w[t] = LoadBig(block + 4 * t);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
#define SHA1_W0(t) w[t]
        SHA1_FIVE(SHA1_CH, SHA1_K0, SHA1_W0, 0);
        SHA1_FIVE(SHA1_CH, SHA1_K0, SHA1_W0, 5);
        SHA1_FIVE(SHA1_CH, SHA1_K0, SHA1_W0, 10);
#undef SHA1_W0
        SHA1_STEP(a, b, c, d, e, SHA1_CH(b, c, d), SHA1_K0, w[15]);
        SHA1_STEP(e, a, b, c, d, SHA1_CH(a, b, c), SHA1_K0, SHA1_W(16));
        SHA1_STEP(d, e, a, b, c, SHA1_CH(e, a, b), SHA1_K0, SHA1_W(17));
        SHA1_STEP(c, d, e, a, b, SHA1_CH(d, e, a), SHA1_K0, SHA1_W(18));
        SHA1_STEP(b, c, d, e, a, SHA1_CH(c, d, e), SHA1_K0, SHA1_W(19));
        for (unsigned t = 20; t < 40; t += 5)
            SHA1_FIVE(SHA1_PARITY, 0x6ED9EBA1u, SHA1_W, t);
        for (unsigned t = 40; t < 60; t += 5)
            SHA1_FIVE(SHA1_MAJ, 0x8F1BBCDCu, SHA1_W, t);
        for (unsigned t = 60; t < 80; t += 5)
            SHA1_FIVE(SHA1_PARITY, 0xCA62C1D6u, SHA1_W, t);
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    MemWipe(w, sizeof(w));
}

#undef SHA1_FIVE
#undef SHA1_MAJ
#undef SHA1_PARITY
#undef SHA1_CH
#undef SHA1_STEP
#undef SHA1_W

#define SHA256_S0(x) (Rotr(x, 2) ^ Rotr(x, 13) ^ Rotr(x, 22))
#define SHA256_S1(x) (Rotr(x, 6) ^ Rotr(x, 11) ^ Rotr(x, 25))
#define SHA256_SIGMA0(x) (Rotr(x, 7) ^ Rotr(x, 18) ^ ((x) >> 3))
#define SHA256_SIGMA1(x) (Rotr(x, 17) ^ Rotr(x, 19) ^ ((x) >> 10))
#define SHA256_W(t) (w[(t)&15] += SHA256_SIGMA1(w[((t)-2) & 15]) + w[((t)-7) & 15] + SHA256_SIGMA0(w[((t)-15) & 15]))

// One step; the eight working variables rotate through the arguments, so
// only d and h are written.
#define SHA256_STEP(a, b, c, d, e, f, g, h, t, wt)                                       \
    do {                                                                                 \
        const uint32_t t1 = h + SHA256_S1(e) + (g ^ (e & (f ^ g))) + SHA256_K[t] + (wt); \
        d += t1;                                                                         \
        h = t1 + SHA256_S0(a) + ((a & b) | (c & (a | b)));                               \
    } while (0)

#define SHA256_EIGHT(W, t)                                     \
    do {                                                       \
        SHA256_STEP(a, b, c, d, e, f, g, hh, t, W(t));         \
        SHA256_STEP(hh, a, b, c, d, e, f, g, t + 1, W(t + 1)); \
        SHA256_STEP(g, hh, a, b, c, d, e, f, t + 2, W(t + 2)); \
        SHA256_STEP(f, g, hh, a, b, c, d, e, t + 3, W(t + 3)); \
        SHA256_STEP(e, f, g, hh, a, b, c, d, t + 4, W(t + 4)); \
        SHA256_STEP(d, e, f, g, hh, a, b, c, t + 5, W(t + 5)); \
        SHA256_STEP(c, d, e, f, g, hh, a, b, t + 6, W(t + 6)); \
        SHA256_STEP(b, c, d, e, f, g, hh, a, t + 7, W(t + 7)); \
    } while (0)

void Sha256BlocksPortable (uint32_t h[], const uint8_t * block, unsigned count) {
    // The schedule holds the message's words: zeroed once the blocks are
    // done, for the message may be a password.
    uint32_t w[16];
    for (; count--; block += 64) {
        for (unsigned t = 0; t < 16; ++t)
            w[t] = LoadBig(block + 4 * t);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
#define SHA256_W0(t) w[t]
        SHA256_EIGHT(SHA256_W0, 0);
        SHA256_EIGHT(SHA256_W0, 8);
#undef SHA256_W0
        for (unsigned t = 16; t < 64; t += 8)
            SHA256_EIGHT(SHA256_W, t);
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
        h[5] += f;
        h[6] += g;
        h[7] += hh;
    }
    MemWipe(w, sizeof(w));
}

#undef SHA256_EIGHT
#undef SHA256_STEP
#undef SHA256_W
#undef SHA256_SIGMA1
#undef SHA256_SIGMA0
#undef SHA256_S1
#undef SHA256_S0

// Absorbs bytes into a 64-byte block buffer, compressing each full block.
template <typename TState>
static void Absorb (TState * state, const uint8_t * src, unsigned bytes) {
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
        state->blocks(state->h, state->block, 1);
        state->used = 0;
    }
    if (bytes >= 64) {
        state->blocks(state->h, src, bytes / 64);
        src += bytes & ~63u;
        bytes &= 63;
    }
    if (bytes) {
        MemCopy(state->block, src, bytes);
        state->used = bytes;
    }
}

// Appends the closing one bit, the zero padding and the 64-bit big-endian
// bit count, compressing the last block or two.
template <typename TState>
static void Pad (TState * state) {
    uint64_t bits = state->bytes * 8;
    state->block[state->used++] = 0x80;
    if (state->used > 56) {
        MemZero(state->block + state->used, 64 - state->used);
        state->blocks(state->h, state->block, 1);
        state->used = 0;
    }
    MemZero(state->block + state->used, 56 - state->used);
    StoreBig(state->block + 56, (uint32_t)(bits >> 32));
    StoreBig(state->block + 60, (uint32_t)bits);
    state->blocks(state->h, state->block, 1);
    state->used = 0;
}

void Sha1Init (Sha1State * shsInfo) {
    ASSERT(shsInfo);
    shsInfo->blocks = CryptHasShaInstructions() ? Sha1BlocksSha : Sha1BlocksPortable;
    MemCopy(shsInfo->h, SHA1_INITIAL, sizeof(shsInfo->h));
    shsInfo->bytes = 0;
    shsInfo->used = 0;
}

void Sha1Update (Sha1State * shsInfo, const void * buffer, unsigned bytes) {
    ASSERT(shsInfo);
    ASSERT(buffer || !bytes);
    Absorb(shsInfo, (const uint8_t *)buffer, bytes);
}

void Sha1Final (Sha1State * shsInfo, uint8_t digest[20]) {
    ASSERT(shsInfo);
    ASSERT(digest);
    Pad(shsInfo);
    for (unsigned i = 0; i < 5; ++i) {
        uint32_t v = shsInfo->h[i];
        digest[4 * i + 0] = (uint8_t)v;
        digest[4 * i + 1] = (uint8_t)(v >> 8);
        digest[4 * i + 2] = (uint8_t)(v >> 16);
        digest[4 * i + 3] = (uint8_t)(v >> 24);
    }
    // The state took the message: a password's bytes go with it.
    MemWipe(shsInfo, sizeof(*shsInfo));
}

void Sha256Init (Sha256State * state) {
    ASSERT(state);
    state->blocks = CryptHasShaInstructions() ? Sha256BlocksSha : Sha256BlocksPortable;
    MemCopy(state->h, s_sha256Initial, sizeof(state->h));
    state->bytes = 0;
    state->used = 0;
}

void Sha256Update (Sha256State * state, const void * buffer, unsigned bytes) {
    ASSERT(state);
    ASSERT(buffer || !bytes);
    Absorb(state, (const uint8_t *)buffer, bytes);
}

void Sha256Final (Sha256State * state, uint8_t digest[32]) {
    ASSERT(state);
    ASSERT(digest);
    Pad(state);
    for (unsigned i = 0; i < 8; ++i)
        StoreBig(digest + 4 * i, state->h[i]);
    MemWipe(state, sizeof(*state));
}
