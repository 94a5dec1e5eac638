// The crypt interface: algorithms chosen by number.
#include "base/crypt/crypt.h"

#include "base/crypt/cryptlocal.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"

void CryptHash (unsigned algorithm, void * digest, unsigned bytes, const void * data) {
    switch (algorithm) {
        case CRYPT_ALGORITHM_SHA1: {
            Sha1State shsInfo;
            Sha1Init(&shsInfo);
            Sha1Update(&shsInfo, data, bytes);
            Sha1Final(&shsInfo, (uint8_t *)digest);
            break;
        }

        case CRYPT_ALGORITHM_SHA256: {
            ASSERT(digest);
            Sha256State state;
            Sha256Init(&state);
            Sha256Update(&state, data, bytes);
            Sha256Final(&state, (uint8_t *)digest);
            break;
        }

        default:
            FATAL("No valid case for switch variable 'algorithm'");
    }
}

//============================================================================
// Keys
//============================================================================
static constexpr uint32_t CRYPT_KEY_ACCESS = HandleKey('c', 'r', 'y', 'p');

namespace {

// A cipher key object: destroyed through its handle, applied in place.
class CCryptKey : public HandleObject {
public:
    virtual void Process (unsigned bytes, const void * data, uint8_t * out) = 0;
};

class CRc4Key : public CCryptKey {
public:
    CRc4Key(unsigned bytes, const void * data) { Rc4Init(&m_state, bytes, data); }
    ~CRc4Key() override { MemZero(&m_state, sizeof(m_state)); }

    void Process (unsigned bytes, const void * data, uint8_t * out) override { Rc4Process(&m_state, bytes, data, out); }

private:
    Rc4State m_state;
};

} // namespace

HCryptKey CryptKeyCreate (unsigned algorithm, unsigned bytes, const void * data) {
    switch (algorithm) {
        case CRYPT_ALGORITHM_RC4: {
            ASSERT(bytes);
            ASSERT(data);
            CCryptKey * key = new CRc4Key(bytes, data);
            return HandleCreateAs<HCryptKey>(key, "HCryptKey", CRYPT_KEY_ACCESS);
        }

        default:
            FATAL("No valid case for switch variable 'algorithm'");
    }
}

template <class TOutput>
static void Apply (HCryptKey key, TOutput * output, unsigned bytes, const void * data) {
    CCryptKey * object = HandleGetAs<CCryptKey>(key, CRYPT_KEY_ACCESS);
    ASSERT(object);
    ASSERT(output);
    ASSERT(data || !bytes);
    output->ArraySetCount(bytes);
    if (bytes)
        object->Process(bytes, data, output->Ptr());
}

void CryptApply (HCryptKey key, TArray<uint8_t> * output, unsigned bytes, const void * data) {
    Apply(key, output, bytes, data);
}

void CryptApply (HCryptKey key, TArray<uint8_t, ArrayWiping> * output, unsigned bytes, const void * data) {
    Apply(key, output, bytes, data);
}

void CryptKeyDerive (unsigned algorithm, unsigned reserved, unsigned bytes, const void * data, TArray<uint8_t> * output) {
    (void)reserved;
    switch (algorithm) {
        case CRYPT_ALGORITHM_RC4: {
            ASSERT(bytes);
            ASSERT(data);
            ASSERT(output);
            const uint8_t * src = (const uint8_t *)data;
            uint8_t folded[20];
            for (unsigned i = 0; i < 20; ++i)
                folded[i] = src[i % bytes];
            for (unsigned i = 20; i < bytes; ++i)
                folded[i % 20] ^= src[i];

            uint32_t w[5];
            for (unsigned i = 0; i < 5; ++i) {
                w[i] = (uint32_t)folded[4 * i] | ((uint32_t)folded[4 * i + 1] << 8) |
                    ((uint32_t)folded[4 * i + 2] << 16) | ((uint32_t)folded[4 * i + 3] << 24);
            }

            // The first five steps of the SHA-1 compression function over
            // the five words, from the SHA-1 initial hash value.
            uint32_t a = SHA1_INITIAL[0], b = SHA1_INITIAL[1], c = SHA1_INITIAL[2], d = SHA1_INITIAL[3],
                     e = SHA1_INITIAL[4];
            for (unsigned t = 0; t < 5; ++t) {
                uint32_t temp = Sha1Rotl(a, 5) + ((b & c) | (~b & d)) + e + SHA1_K0 + w[t];
                e = d;
                d = c;
                c = Sha1Rotl(b, 30);
                b = a;
                a = temp;
            }
            uint32_t mixed[5] = { w[0] + a, w[1] + b, w[2] + c, w[3] + d, w[4] + e };
            // The key material's copies on the stack go before the result
            // is written.
            MemWipe(folded, sizeof(folded));
            MemWipe(w, sizeof(w));

            output->ArraySetCount(20);
            uint8_t * out = output->Ptr();
            for (unsigned i = 0; i < 5; ++i) {
                out[4 * i + 0] = (uint8_t)mixed[i];
                out[4 * i + 1] = (uint8_t)(mixed[i] >> 8);
                out[4 * i + 2] = (uint8_t)(mixed[i] >> 16);
                out[4 * i + 3] = (uint8_t)(mixed[i] >> 24);
            }
            MemWipe(mixed, sizeof(mixed));
            break;
        }

        default:
            FATAL("No valid case for switch variable 'algorithm'");
    }
}
