// The login encryption: RSA with OAEP padding over SHA-1 (PKCS #1 v2.2,
// RSAES-OAEP with MGF1-SHA-1 and an empty label). Keys and blocks are
// big-endian byte strings, as the standard writes them.
#pragma once

#include <cstdint>

constexpr unsigned PNC_HASH_BYTES = 20;
// The smallest and largest modulus accepted, in bytes.
constexpr unsigned PNC_MODULUS_BYTES_MIN = 64;
constexpr unsigned PNC_MODULUS_BYTES_MAX = 512;

// A key: the modulus and an exponent (the public one to encrypt, the
// private one to decrypt), big-endian, leading zero bytes allowed.
struct PncRsaKey {
    const uint8_t * modulus;
    unsigned modulusBytes;
    const uint8_t * exponent;
    unsigned exponentBytes;
};

// The modulus's length in bytes without its leading zero bytes: the size
// of a block; 0 for a modulus outside the accepted sizes.
unsigned PncBlockBytes (const PncRsaKey & key);
// The longest message a block of the key carries.
unsigned PncMessageBytesMax (const PncRsaKey & key);

// Encrypts bytes bytes of message into out (PncBlockBytes bytes) with the
// 20-byte random seed. False (out untouched) for a key outside the accepted
// sizes or a message longer than PncMessageBytesMax.
[[nodiscard]] bool PncEncrypt (const PncRsaKey & key, unsigned bytes, const void * message, const uint8_t seed[PNC_HASH_BYTES], uint8_t out[]);

// Decrypts a block of PncBlockBytes bytes into out (capacity bytes) and
// sets *outBytes. False for a block of another size, a value not below the
// modulus, padding that does not check, or a message longer than capacity;
// the reason is not told apart.
[[nodiscard]] bool PncDecrypt (const PncRsaKey & key, unsigned bytes, const uint8_t block[], uint8_t out[], unsigned capacity, unsigned * outBytes);
