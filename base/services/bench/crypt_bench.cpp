// Benchmark of the crypt module and the big integers beside libgcrypt.
// Prints throughput in MB/s and the time of one 512-bit modular
// exponentiation in microseconds, each with the ratio of Zq to libgcrypt
// (above 1: Zq is faster). --quick times each figure for a short while
// only, so the whole run takes a few seconds.
#include "base/crypt/crypt.h"
#include "base/services/bignum.h"

#include <gcrypt.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

using Clock = std::chrono::steady_clock;

static double Seconds (Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs proc until at least minSeconds have passed; returns seconds per run.
static double s_minSeconds = 0.5;

template <class TProc>
static double Time (TProc proc) {
    const double minSeconds = s_minSeconds;
    proc();
    unsigned runs = 0;
    Clock::time_point start = Clock::now();
    double elapsed;
    do {
        proc();
        ++runs;
    } while ((elapsed = Seconds(start)) < minSeconds);
    return elapsed / runs;
}

static uint32_t s_state = 0x9E3779B9;
static uint8_t RandomByte () {
    s_state = s_state * 1664525 + 1013904223;
    return (uint8_t)(s_state >> 24);
}

// Rates (higher is better) or times (lower is better).
static void Row (const char * name, double ours, double theirs, const char * unit, bool isTime) {
    const double ratio = isTime ? theirs / ours : ours / theirs;
    printf("%-28s %12.1f %12.1f %7.2f  %s\n", name, ours, theirs, ratio, unit);
}

int main (int argc, char ** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--quick")) {
            s_minSeconds = 0.1;
        } else {
            printf("usage: crypt_bench [--quick]\n");
            return 2;
        }
    }
    if (!gcry_check_version(GCRYPT_VERSION)) {
        printf("libgcrypt version mismatch\n");
        return 1;
    }
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);

    const unsigned BYTES = 4 << 20;
    std::vector<uint8_t> data(BYTES);
    for (uint8_t & b : data)
        b = RandomByte();
    const double mb = BYTES / 1048576.0;

    printf("%-28s %12s %12s %7s\n", "", "Zq", "libgcrypt", "ratio");

    uint8_t digest[32];
    double sha1 = Time([&] { CryptHash(CRYPT_ALGORITHM_SHA1, digest, BYTES, data.data()); });
    double sha1g = Time([&] { gcry_md_hash_buffer(GCRY_MD_SHA1, digest, data.data(), BYTES); });
    Row("SHA-1", mb / sha1, mb / sha1g, "MB/s", false);

    double sha256 = Time([&] { CryptHash(CRYPT_ALGORITHM_SHA256, digest, BYTES, data.data()); });
    double sha256g = Time([&] { gcry_md_hash_buffer(GCRY_MD_SHA256, digest, data.data(), BYTES); });
    Row("SHA-256", mb / sha256, mb / sha256g, "MB/s", false);

    const uint8_t key[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
    HCryptKey rc4 = CryptKeyCreate(CRYPT_ALGORITHM_RC4, sizeof(key), key);
    TArray<uint8_t> out;
    double rc4Time = Time([&] { CryptApply(rc4, &out, BYTES, data.data()); });
    HandleClose(rc4);
    gcry_cipher_hd_t cipher;
    gcry_cipher_open(&cipher, GCRY_CIPHER_ARCFOUR, GCRY_CIPHER_MODE_STREAM, 0);
    gcry_cipher_setkey(cipher, key, sizeof(key));
    std::vector<uint8_t> gout(BYTES);
    double rc4g = Time([&] { gcry_cipher_encrypt(cipher, gout.data(), BYTES, data.data(), BYTES); });
    gcry_cipher_close(cipher);
    Row("RC4", mb / rc4Time, mb / rc4g, "MB/s", false);

    // 512-bit modulus, base and exponent; the results are compared.
    uint8_t m[64], b[64], e[64];
    for (unsigned i = 0; i < 64; ++i) {
        m[i] = RandomByte();
        b[i] = RandomByte();
        e[i] = RandomByte();
    }
    m[0] |= 1;
    m[63] |= 0x80;
    Bignum bm, bb, be, br;
    BignumFromBytes(&bm, 64, m);
    BignumFromBytes(&bb, 64, b);
    BignumFromBytes(&be, 64, e);
    double powTime = Time([&] { BignumModPow(&br, bb, be, bm); });

    // libgcrypt reads big-endian bytes.
    auto toMpi = [] (const uint8_t * little) {
        uint8_t big[64];
        for (unsigned i = 0; i < 64; ++i)
            big[i] = little[63 - i];
        gcry_mpi_t mpi = nullptr;
        gcry_mpi_scan(&mpi, GCRYMPI_FMT_USG, big, 64, nullptr);
        return mpi;
    };
    gcry_mpi_t gm = toMpi(m), gb = toMpi(b), ge = toMpi(e), gr = gcry_mpi_new(512);
    double powg = Time([&] { gcry_mpi_powm(gr, gb, ge, gm); });
    Row("512-bit modular power", powTime * 1e6, powg * 1e6, "us", true);

    uint8_t theirs[64] = {}, ours[64] = {};
    size_t written = 0;
    gcry_mpi_print(GCRYMPI_FMT_USG, theirs, 64, &written, gr);
    unsigned ourBytes = 0;
    const uint8_t * ourData = (const uint8_t *)BignumGetData(&br, &ourBytes);
    for (unsigned i = 0; i < ourBytes && i < 64; ++i)
        ours[63 - i] = ourData[i];
    bool same = written <= 64 && !memcmp(ours + 64 - written, theirs, written);
    printf("modular power results %s\n", same ? "agree" : "DIFFER");
    gcry_mpi_release(gm);
    gcry_mpi_release(gb);
    gcry_mpi_release(ge);
    gcry_mpi_release(gr);
    return same ? 0 : 1;
}
