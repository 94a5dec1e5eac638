// The login credential: the login digest and its encryption for the
// authentication server.
#include "zq/net/cli/gcauth.h"

#include "base/crypt/crypt.h"
#include "base/os/win32/osrandom.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

void GcAuthLoginDigest (const wchar_t account[], const wchar_t password[], uint8_t digest[GC_AUTH_DIGEST_BYTES]) {
    const unsigned accountChars = StrLen(account);
    const unsigned passwordChars = StrLen(password);
    const unsigned bytes = 2 * (accountChars + passwordChars);
    uint8_t * data = static_cast<uint8_t *>(MemAlloc(bytes ? bytes : 1, 0, __FILE__, __LINE__));
    unsigned at = 0;
    for (unsigned i = 0; i < accountChars; ++i) {
        const wchar_t ch = account[i] >= L'A' && account[i] <= L'Z' ? (wchar_t)(account[i] - L'A' + L'a') : account[i];
        data[at++] = (uint8_t)ch;
        data[at++] = (uint8_t)(ch >> 8);
    }
    for (unsigned i = 0; i < passwordChars; ++i) {
        data[at++] = (uint8_t)password[i];
        data[at++] = (uint8_t)(password[i] >> 8);
    }
    CryptHash(CRYPT_ALGORITHM_SHA1, digest, bytes, data);
    MemZero(data, bytes);
    MemFree(data);
}

bool GcAuthSealCredential (const wchar_t account[], const wchar_t password[], const uint8_t challenge[GC_AUTH_CHALLENGE_BYTES], unsigned keyBytes, const uint8_t modulus[], uint8_t out[GC_AUTH_CREDENTIAL_BYTES], unsigned * outBytes) {
    ASSERT(outBytes);
    *outBytes = 0;
    const PncRsaKey key = { modulus, keyBytes, (const uint8_t *)"\x01\x00\x01", 3 };
    if (!PncBlockBytes(key) || PncBlockBytes(key) > GC_AUTH_CREDENTIAL_BYTES)
        return false;
    uint8_t plain[GC_AUTH_CHALLENGE_BYTES + GC_AUTH_DIGEST_BYTES];
    MemCopy(plain, challenge, GC_AUTH_CHALLENGE_BYTES);
    GcAuthLoginDigest(account, password, plain + GC_AUTH_CHALLENGE_BYTES);
    uint8_t seed[PNC_HASH_BYTES];
    const bool sealed = OsCryptRandom(seed, sizeof(seed)) && PncEncrypt(key, sizeof(plain), plain, seed, out);
    MemZero(plain, sizeof(plain));
    MemZero(seed, sizeof(seed));
    if (sealed)
        *outBytes = PncBlockBytes(key);
    return sealed;
}
