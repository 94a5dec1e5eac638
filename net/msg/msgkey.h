// The connection handshake's arithmetic: Diffie-Hellman over a fixed
// 512-bit safe prime, and the RC4 key of each direction.
//
// p is the smallest prime p = floor(pi * 2^510) + k (k >= 0) with
// p = 7 mod 8 and (p - 1) / 2 prime; k = 104498 (p begins c90fdaa2 in
// hexadecimal). The generator is 2 (a quadratic residue
// for such a p, so it generates the subgroup of prime order (p - 1) / 2).
// Values cross the wire as 64 bytes, little-endian.
#pragma once

#include <cstdint>

constexpr unsigned MSG_DH_BYTES = 64;
constexpr uint32_t MSG_DH_GENERATOR = 2;
// p, little-endian.
extern const uint8_t MSG_DH_PRIME[MSG_DH_BYTES];

// The directions, as the first byte of each key's material.
constexpr uint8_t MSG_KEY_CLIENT_TO_SERVER = 'C';
constexpr uint8_t MSG_KEY_SERVER_TO_CLIENT = 'S';
constexpr unsigned MSG_KEY_BYTES = 20;

// pub = g ^ exponent mod p.
void MsgKeyPublic (const uint8_t exponent[MSG_DH_BYTES], uint8_t pub[MSG_DH_BYTES]);

// Whether a public value lies in 2 .. p - 2.
bool MsgKeyIsValidPublic (const uint8_t pub[MSG_DH_BYTES]);

// secret = peer ^ exponent mod p; false (secret zeroed) when the peer's
// value is not valid.
[[nodiscard]] bool MsgKeySecret (const uint8_t exponent[MSG_DH_BYTES], const uint8_t peer[MSG_DH_BYTES], uint8_t secret[MSG_DH_BYTES]);

// The 20-byte RC4 key of one direction: CryptKeyDerive over the SHA-256
// digest of the direction byte followed by the 64 bytes of the secret.
void MsgKeyDerive (uint8_t direction, const uint8_t secret[MSG_DH_BYTES], uint8_t key[MSG_KEY_BYTES]);
