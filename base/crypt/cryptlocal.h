// Shared by base/crypt/*.cpp only: the digest and cipher cores.
#pragma once

#include <cstdint>

// Compresses count whole 64-byte blocks into the hash value h.
using FShaBlocks = void (*)(uint32_t h[], const uint8_t * blocks, unsigned count);

// The block functions: the portable ones, and those on the processor's SHA
// instructions (call them only when CryptHasShaInstructions is true).
void Sha1BlocksPortable (uint32_t h[], const uint8_t * blocks, unsigned count);
void Sha1BlocksSha (uint32_t h[], const uint8_t * blocks, unsigned count);
void Sha256BlocksPortable (uint32_t h[], const uint8_t * blocks, unsigned count);
void Sha256BlocksSha (uint32_t h[], const uint8_t * blocks, unsigned count);
// Whether the processor has the SHA instructions (and SSSE3 and SSE4.1);
// asked once, through CPUID.
bool CryptHasShaInstructions ();

// Init chooses the block function; it may be replaced before the first
// update (the tests run both paths).
struct Sha1State {
    FShaBlocks blocks;
    uint32_t h[5];
    uint64_t bytes;
    unsigned used;
    uint8_t block[64];
};

struct Sha256State {
    FShaBlocks blocks;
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
// The SHA-256 round constants.
extern const uint32_t SHA256_K[64];

void Sha256Init (Sha256State * state);
void Sha256Update (Sha256State * state, const void * buffer, unsigned bytes);
// Writes the standard big-endian digest.
void Sha256Final (Sha256State * state, uint8_t digest[32]);

// The state S holds one byte value per word: word loads and stores keep
// the key stream free of partial-register stalls.
struct Rc4State {
    uint32_t i;
    uint32_t j;
    uint32_t s[256];
};

void Rc4Init (Rc4State * state, unsigned bytes, const void * key);
void Rc4Process (Rc4State * state, unsigned bytes, const void * src, void * dst);
