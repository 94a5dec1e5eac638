// Shared by base/crypt/*.cpp only: the digest and cipher cores.
#pragma once

#include <cstdint>

struct Sha1State {
    uint32_t h[5];
    uint64_t bytes;
    unsigned used;
    uint8_t block[64];
};

struct Sha256State {
    uint32_t h[8];
    uint64_t bytes;
    unsigned used;
    uint8_t block[64];
};

void Sha1Init (Sha1State * shsInfo);
void Sha1Update (Sha1State * shsInfo, const void * buffer, unsigned bytes);
// Writes the five words of the hash value, each stored little-endian.
void Sha1Final (Sha1State * shsInfo, uint8_t digest[20]);
// The SHA-1 step function for steps 0 to 19 and its first constant.
uint32_t Sha1Rotl (uint32_t x, unsigned n);
constexpr uint32_t SHA1_K0 = 0x5A827999;
extern const uint32_t SHA1_INITIAL[5];

void Sha256Init (Sha256State * state);
void Sha256Update (Sha256State * state, const void * buffer, unsigned bytes);
// Writes the standard big-endian digest.
void Sha256Final (Sha256State * state, uint8_t digest[32]);

struct Rc4State {
    uint32_t i;
    uint32_t j;
    uint8_t s[256];
};

void Rc4Init (Rc4State * state, unsigned bytes, const void * key);
void Rc4Process (Rc4State * state, unsigned bytes, const void * src, void * dst);
