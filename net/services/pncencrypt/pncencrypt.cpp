// RSAES-OAEP over the big integers and SHA-1.
#include "net/services/pncencrypt/pncencrypt.h"

#include "base/crypt/crypt.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "base/services/bignum.h"

namespace {

// The standard digest's bytes: the crypt module keeps each word
// little-endian.
void Sha1 (uint8_t digest[PNC_HASH_BYTES], unsigned bytes, const void * data) {
    uint8_t words[PNC_HASH_BYTES];
    CryptHash(CRYPT_ALGORITHM_SHA1, words, bytes, data);
    for (unsigned i = 0; i < PNC_HASH_BYTES; ++i)
        digest[i] = words[(i & ~3u) + 3 - (i & 3)];
}

// XORs the MGF1 mask of seed over bytes bytes of data.
void MaskWith (uint8_t * data, unsigned bytes, const uint8_t * seed, unsigned seedBytes) {
    uint8_t input[PNC_MODULUS_BYTES_MAX + 4];
    ASSERT(seedBytes <= PNC_MODULUS_BYTES_MAX);
    MemCopy(input, seed, seedBytes);
    for (uint32_t counter = 0; bytes; ++counter) {
        input[seedBytes] = (uint8_t)(counter >> 24);
        input[seedBytes + 1] = (uint8_t)(counter >> 16);
        input[seedBytes + 2] = (uint8_t)(counter >> 8);
        input[seedBytes + 3] = (uint8_t)counter;
        uint8_t mask[PNC_HASH_BYTES];
        Sha1(mask, seedBytes + 4, input);
        const unsigned n = bytes < PNC_HASH_BYTES ? bytes : PNC_HASH_BYTES;
        for (unsigned i = 0; i < n; ++i)
            data[i] ^= mask[i];
        data += n;
        bytes -= n;
        MemZero(mask, sizeof(mask));
    }
    MemZero(input, sizeof(input));
}

// A big-endian string as a number (through a reversed copy).
void FromBigEndian (Bignum * bn, unsigned bytes, const uint8_t * data) {
    uint8_t little[PNC_MODULUS_BYTES_MAX];
    ASSERT(bytes <= PNC_MODULUS_BYTES_MAX);
    for (unsigned i = 0; i < bytes; ++i)
        little[i] = data[bytes - 1 - i];
    BignumInitBytes(bn, bytes, little);
    MemZero(little, bytes);
}

// The number as exactly bytes big-endian bytes (it fits).
void ToBigEndian (uint8_t * out, unsigned bytes, const Bignum & bn) {
    unsigned have = 0;
    const uint8_t * little = static_cast<const uint8_t *>(BignumGetData(&bn, &have));
    for (unsigned i = 0; i < bytes; ++i)
        out[bytes - 1 - i] = i < have ? little[i] : 0;
}

// Zeroes a number's limbs before they are freed.
void Wipe (Bignum * bn) {
    if (bn->m_limbs.m_alloc)
        MemZero(bn->m_limbs.Ptr(), bn->m_limbs.m_alloc * (unsigned)sizeof(Bignum::Val));
    BignumFree(bn);
}

const uint8_t * SkipZeros (const uint8_t * data, unsigned * bytes) {
    while (*bytes && !*data) {
        ++data;
        --*bytes;
    }
    return data;
}

// out = in ^ exponent mod modulus, each of k bytes; false when in is not
// below the modulus.
bool Apply (const PncRsaKey & key, unsigned k, const uint8_t * in, uint8_t * out) {
    unsigned modulusBytes = key.modulusBytes;
    const uint8_t * modulus = SkipZeros(key.modulus, &modulusBytes);
    unsigned exponentBytes = key.exponentBytes;
    const uint8_t * exponent = SkipZeros(key.exponent, &exponentBytes);
    Bignum n, e, m, c;
    FromBigEndian(&n, modulusBytes, modulus);
    FromBigEndian(&e, exponentBytes, exponent);
    FromBigEndian(&m, k, in);
    const bool ok = BignumCompare(m, n) < 0;
    if (ok) {
        BignumModPow(&c, m, e, n);
        ToBigEndian(out, k, c);
    }
    Wipe(&e);
    Wipe(&m);
    Wipe(&c);
    return ok;
}

} // namespace

unsigned PncBlockBytes (const PncRsaKey & key) {
    ASSERT(key.modulus || !key.modulusBytes);
    unsigned bytes = key.modulusBytes;
    SkipZeros(key.modulus, &bytes);
    return bytes >= PNC_MODULUS_BYTES_MIN && bytes <= PNC_MODULUS_BYTES_MAX ? bytes : 0;
}

unsigned PncMessageBytesMax (const PncRsaKey & key) {
    const unsigned k = PncBlockBytes(key);
    return k ? k - 2 * PNC_HASH_BYTES - 2 : 0;
}

bool PncEncrypt (const PncRsaKey & key, unsigned bytes, const void * message, const uint8_t seed[PNC_HASH_BYTES], uint8_t out[]) {
    ASSERT(message || !bytes);
    ASSERT(seed && out);
    const unsigned k = PncBlockBytes(key);
    if (!k || bytes > PncMessageBytesMax(key) || !key.exponentBytes)
        return false;
    // EM = 0 || masked seed || masked (label hash || zeros || 1 || message).
    uint8_t em[PNC_MODULUS_BYTES_MAX];
    MemZero(em, k);
    uint8_t * db = em + 1 + PNC_HASH_BYTES;
    const unsigned dbBytes = k - 1 - PNC_HASH_BYTES;
    Sha1(db, 0, em);
    db[dbBytes - bytes - 1] = 1;
    MemCopy(db + dbBytes - bytes, message, bytes);
    MemCopy(em + 1, seed, PNC_HASH_BYTES);
    MaskWith(db, dbBytes, em + 1, PNC_HASH_BYTES);
    MaskWith(em + 1, PNC_HASH_BYTES, db, dbBytes);
    const bool ok = Apply(key, k, em, out);
    MemZero(em, sizeof(em));
    return ok;
}

bool PncDecrypt (const PncRsaKey & key, unsigned bytes, const uint8_t block[], uint8_t out[], unsigned capacity, unsigned * outBytes) {
    ASSERT(block && outBytes);
    ASSERT(out || !capacity);
    *outBytes = 0;
    const unsigned k = PncBlockBytes(key);
    if (!k || bytes != k || !key.exponentBytes)
        return false;
    uint8_t em[PNC_MODULUS_BYTES_MAX];
    if (!Apply(key, k, block, em))
        return false;
    uint8_t * db = em + 1 + PNC_HASH_BYTES;
    const unsigned dbBytes = k - 1 - PNC_HASH_BYTES;
    MaskWith(em + 1, PNC_HASH_BYTES, db, dbBytes);
    MaskWith(db, dbBytes, em + 1, PNC_HASH_BYTES);
    uint8_t labelHash[PNC_HASH_BYTES];
    Sha1(labelHash, 0, em);
    // Every check runs before the one answer.
    unsigned bad = em[0];
    for (unsigned i = 0; i < PNC_HASH_BYTES; ++i)
        bad |= db[i] ^ labelHash[i];
    unsigned start = 0;
    for (unsigned i = PNC_HASH_BYTES; i < dbBytes; ++i) {
        if (!start && db[i] == 1)
            start = i + 1;
        else if (!start && db[i])
            bad = 1;
    }
    if (!start)
        bad = 1;
    const unsigned messageBytes = start ? dbBytes - start : 0;
    const bool ok = !bad && messageBytes <= capacity;
    if (ok) {
        MemCopy(out, db + start, messageBytes);
        *outBytes = messageBytes;
    }
    MemZero(em, sizeof(em));
    return ok;
}
