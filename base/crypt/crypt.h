// Digests and the stream cipher, selected by algorithm number.
//
// SHA-1 digests are the five words of the hash value each stored
// little-endian (the standard digest with every group of four bytes
// reversed); SHA-256 digests are in the standard big-endian order.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/handle.h"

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

// A cipher key: its state advances as it is applied, so successive
// CryptApply calls continue one key stream. Released with HandleClose.
HANDLE_TYPE(HCryptKey);

// A new RC4 key (algorithm CRYPT_ALGORITHM_RC4) of bytes bytes (at least 1).
[[nodiscard]] HCryptKey CryptKeyCreate (unsigned algorithm, unsigned bytes, const void * data);

// Sets output to bytes bytes: the input XORed with the next bytes of the
// key stream. Encryption and decryption are the same operation.
void CryptApply (HCryptKey key, TArray<uint8_t> * output, unsigned bytes, const void * data);
// The same into an array that zeroes what it gives up, for clear text.
void CryptApply (HCryptKey key, TArray<uint8_t, ArrayWiping> * output, unsigned bytes, const void * data);

// Folds bytes (at least 1) bytes of key material into exactly 20 bytes of
// output for an RC4 key (algorithm CRYPT_ALGORITHM_RC4). reserved is 0.
void CryptKeyDerive (unsigned algorithm, unsigned reserved, unsigned bytes, const void * data, TArray<uint8_t> * output);
