// Diffie-Hellman over the handshake's prime, and the direction keys.
#include "net/msg/msgkey.h"

#include "base/crypt/crypt.h"
#include "base/rtl/mem.h"
#include "base/services/bignum.h"

const uint8_t MSG_DH_PRIME[MSG_DH_BYTES] = {
    0x77,
    0x5a,
    0x53,
    0x6d,
    0x6d,
    0x35,
    0xe1,
    0x4f,
    0x37,
    0x14,
    0x5f,
    0xf2,
    0x6d,
    0x0a,
    0x2b,
    0x30,
    0x1b,
    0x43,
    0x3a,
    0xcd,
    0xb3,
    0x19,
    0x95,
    0xef,
    0xdd,
    0x04,
    0x34,
    0x8e,
    0x79,
    0x08,
    0x4a,
    0x51,
    0x22,
    0x9b,
    0x13,
    0x3b,
    0xa6,
    0xbe,
    0x0b,
    0x02,
    0x74,
    0xcc,
    0x67,
    0x8a,
    0x08,
    0x4e,
    0x02,
    0x29,
    0xd1,
    0x1c,
    0xdc,
    0x80,
    0x8b,
    0x62,
    0xc6,
    0xc4,
    0x34,
    0xc2,
    0x68,
    0x21,
    0xa2,
    0xda,
    0x0f,
    0xc9,
};

namespace {

// Zeroes a number's limbs before they go back to the heap: exponents and
// secrets must not linger in freed memory (a crash dump would hold them).
void Wipe (Bignum * bn) {
    unsigned bytes = 0;
    void * data = const_cast<void *>(BignumGetData(bn, &bytes));
    if (bytes)
        MemZero(data, bytes);
    BignumFree(bn);
}

void Export (const Bignum & bn, uint8_t out[MSG_DH_BYTES]) {
    unsigned bytes = 0;
    const void * data = BignumGetData(&bn, &bytes);
    MemZero(out, MSG_DH_BYTES);
    MemCopy(out, data, bytes < MSG_DH_BYTES ? bytes : MSG_DH_BYTES);
}

} // namespace

void MsgKeyPublic (const uint8_t exponent[MSG_DH_BYTES], uint8_t pub[MSG_DH_BYTES]) {
    Bignum g, x, p, result;
    BignumInitValue(&g, MSG_DH_GENERATOR);
    BignumInitBytes(&x, MSG_DH_BYTES, exponent);
    BignumInitBytes(&p, MSG_DH_BYTES, MSG_DH_PRIME);
    BignumModPow(&result, g, x, p);
    Export(result, pub);
    Wipe(&x);
    BignumFree(&result);
}

bool MsgKeyIsValidPublic (const uint8_t pub[MSG_DH_BYTES]) {
    Bignum value, two, limit;
    BignumInitBytes(&value, MSG_DH_BYTES, pub);
    BignumInitValue(&two, 2);
    // p - 2: the prime's lowest byte is above 2, so only that byte changes.
    uint8_t bytes[MSG_DH_BYTES];
    MemCopy(bytes, MSG_DH_PRIME, MSG_DH_BYTES);
    bytes[0] = (uint8_t)(bytes[0] - 2);
    BignumInitBytes(&limit, MSG_DH_BYTES, bytes);
    return BignumCompare(value, two) >= 0 && BignumCompare(value, limit) <= 0;
}

bool MsgKeySecret (const uint8_t exponent[MSG_DH_BYTES], const uint8_t peer[MSG_DH_BYTES], uint8_t secret[MSG_DH_BYTES]) {
    MemZero(secret, MSG_DH_BYTES);
    if (!MsgKeyIsValidPublic(peer))
        return false;
    Bignum y, x, p, result;
    BignumInitBytes(&y, MSG_DH_BYTES, peer);
    BignumInitBytes(&x, MSG_DH_BYTES, exponent);
    BignumInitBytes(&p, MSG_DH_BYTES, MSG_DH_PRIME);
    BignumModPow(&result, y, x, p);
    Export(result, secret);
    Wipe(&x);
    Wipe(&result);
    return true;
}

void MsgKeyDerive (uint8_t direction, const uint8_t secret[MSG_DH_BYTES], uint8_t key[MSG_KEY_BYTES]) {
    uint8_t material[1 + MSG_DH_BYTES];
    material[0] = direction;
    MemCopy(material + 1, secret, MSG_DH_BYTES);
    // The digest spreads the one differing byte over the whole material,
    // so the two keys of a session are unrelated.
    uint8_t digest[CRYPT_SHA256_DIGEST_BYTES];
    CryptHash(CRYPT_ALGORITHM_SHA256, digest, sizeof(material), material);
    TArray<uint8_t> derived;
    CryptKeyDerive(CRYPT_ALGORITHM_RC4, 0, sizeof(digest), digest, &derived);
    MemZero(digest, sizeof(digest));
    MemCopy(key, derived.Ptr(), MSG_KEY_BYTES);
    MemZero(derived.Ptr(), derived.Count());
    MemZero(material, sizeof(material));
}
