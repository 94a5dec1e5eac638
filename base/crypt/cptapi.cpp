// The crypt interface: algorithms chosen by number.
#include "base/crypt/crypt.h"

#include "base/crypt/cryptlocal.h"
#include "base/rtl/err.h"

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
