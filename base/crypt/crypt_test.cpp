#include "base/crypt/crypt.h"

#include "base/crypt/cryptlocal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

static std::vector<uint8_t> Hex (const char * hex) {
    std::vector<uint8_t> out;
    for (const char * p = hex; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        out.push_back((uint8_t)std::stoul(std::string(p, 2), nullptr, 16));
        p += 2;
    }
    return out;
}

// The standard SHA-1 digest as CryptHash stores it: each word little-endian.
static std::vector<uint8_t> Sha1Words (const char * hex) {
    std::vector<uint8_t> std = Hex(hex), out(20);
    for (unsigned i = 0; i < 20; ++i)
        out[i] = std[(i & ~3u) + 3 - (i & 3)];
    return out;
}

static const std::string s_million(1000000, 'a');
static const char s_twoBlocks[] = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

struct HashCase {
    const char * name;
    const std::string * text;
    const char * sha1;
    const char * sha256;
};

// FIPS 180 examples; the 56-byte message forces the padding into a second
// block.
static const std::string s_empty, s_abc("abc"), s_twoBlockText(s_twoBlocks);
static const HashCase s_hashCases[] = {
    { "empty", &s_empty, "da39a3ee5e6b4b0d3255bfef95601890afd80709",
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
    { "abc", &s_abc, "a9993e364706816aba3e25717850c26c9cd0d89d",
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
    { "56 bytes", &s_twoBlockText, "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
        "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
    { "million a", &s_million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
        "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
};

TEST(CryptHash, Fips180Vectors) {
    for (const HashCase & c : s_hashCases) {
        SCOPED_TRACE(c.name);
        uint8_t sha1[20], sha256[32];
        CryptHash(CRYPT_ALGORITHM_SHA1, sha1, (unsigned)c.text->size(), c.text->data());
        CryptHash(CRYPT_ALGORITHM_SHA256, sha256, (unsigned)c.text->size(), c.text->data());
        EXPECT_EQ(std::vector<uint8_t>(sha1, sha1 + 20), Sha1Words(c.sha1));
        EXPECT_EQ(std::vector<uint8_t>(sha256, sha256 + 32), Hex(c.sha256));
    }
}

TEST(CryptHash, Sha1StoresWordsLittleEndian) {
    uint8_t digest[20];
    CryptHash(CRYPT_ALGORITHM_SHA1, digest, 3, "abc");
    EXPECT_EQ(std::vector<uint8_t>(digest, digest + 20), Hex("363e99a9 6a810647 71253eba 6cc25078 9dd8d09c"));
}

// Absorbing a message in two pieces, split anywhere, gives the one-call
// digest; lengths around the 55/56 and 64-byte boundaries change how the
// padding falls.
TEST(CryptHash, PiecewiseMatchesOneCall) {
    uint8_t message[130];
    for (unsigned i = 0; i < sizeof(message); ++i)
        message[i] = (uint8_t)(i * 7 + 1);
    for (unsigned length : { 0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 130u }) {
        uint8_t whole1[20], whole256[32];
        CryptHash(CRYPT_ALGORITHM_SHA1, whole1, length, message);
        CryptHash(CRYPT_ALGORITHM_SHA256, whole256, length, message);
        for (unsigned split = 0; split <= length; ++split) {
            SCOPED_TRACE(testing::Message() << "length " << length << " split " << split);
            Sha1State s1;
            Sha1Init(&s1);
            Sha1Update(&s1, message, split);
            Sha1Update(&s1, message + split, length - split);
            uint8_t piece1[20];
            Sha1Final(&s1, piece1);
            ASSERT_EQ(0, memcmp(piece1, whole1, 20));

            Sha256State s256;
            Sha256Init(&s256);
            Sha256Update(&s256, message, split);
            Sha256Update(&s256, message + split, length - split);
            uint8_t piece256[32];
            Sha256Final(&s256, piece256);
            ASSERT_EQ(0, memcmp(piece256, whole256, 32));
        }
    }
}
