// Digests and the stream cipher, selected by algorithm number.
//
// SHA-1 digests are the five words of the hash value each stored
// little-endian (the standard digest with every group of four bytes
// reversed); SHA-256 digests are in the standard big-endian order.
#pragma once

#include <cstdint>

enum ECryptAlgorithm : unsigned {
    CRYPT_ALGORITHM_SHA1 = 0,
    CRYPT_ALGORITHM_SHA256 = 1,
    CRYPT_ALGORITHM_RC4 = 2,
};

constexpr unsigned CRYPT_SHA1_DIGEST_BYTES = 20;
constexpr unsigned CRYPT_SHA256_DIGEST_BYTES = 32;

// Writes the digest of bytes bytes at data (20 bytes for SHA-1, 32 for
// SHA-256).
void CryptHash (unsigned algorithm, void * digest, unsigned bytes, const void * data);
