#include "base/crypt/crypt.h"

#include "base/crypt/cryptlocal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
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

// The block functions of one path: the portable one and, on processors
// that have them, the SHA instructions.
struct ShaPath {
    const char * name;
    FShaBlocks sha1;
    FShaBlocks sha256;
};

static std::vector<ShaPath> ShaPaths () {
    std::vector<ShaPath> paths = { { "portable", Sha1BlocksPortable, Sha256BlocksPortable } };
    if (CryptHasShaInstructions())
        paths.push_back({ "SHA instructions", Sha1BlocksSha, Sha256BlocksSha });
    return paths;
}

// The digest of a message absorbed in pieces of at most piece bytes (0:
// one call), through the given block functions.
template <typename TState, void (*Init)(TState *), void (*Update)(TState *, const void *, unsigned), typename TFinal>
static std::vector<uint8_t> DigestOf (TFinal final, unsigned digestBytes, FShaBlocks blocks, const uint8_t * data, unsigned bytes, unsigned piece) {
    TState state;
    Init(&state);
    state.blocks = blocks;
    for (unsigned done = 0; done < bytes;) {
        const unsigned take = piece && bytes - done > piece ? piece : bytes - done;
        Update(&state, data + done, take);
        done += take;
    }
    std::vector<uint8_t> digest(digestBytes);
    final(&state, digest.data());
    return digest;
}

static std::vector<uint8_t> Sha1Of (FShaBlocks blocks, const uint8_t * data, unsigned bytes, unsigned piece = 0) {
    return DigestOf<Sha1State, Sha1Init, Sha1Update>(Sha1Final, 20, blocks, data, bytes, piece);
}

static std::vector<uint8_t> Sha256Of (FShaBlocks blocks, const uint8_t * data, unsigned bytes, unsigned piece = 0) {
    return DigestOf<Sha256State, Sha256Init, Sha256Update>(Sha256Final, 32, blocks, data, bytes, piece);
}

TEST(CryptHash, Fips180Vectors) {
    for (const HashCase & c : s_hashCases) {
        SCOPED_TRACE(c.name);
        uint8_t sha1[20], sha256[32];
        CryptHash(CRYPT_ALGORITHM_SHA1, sha1, (unsigned)c.text->size(), c.text->data());
        CryptHash(CRYPT_ALGORITHM_SHA256, sha256, (unsigned)c.text->size(), c.text->data());
        EXPECT_EQ(std::vector<uint8_t>(sha1, sha1 + 20), Sha1Words(c.sha1));
        EXPECT_EQ(std::vector<uint8_t>(sha256, sha256 + 32), Hex(c.sha256));
        const uint8_t * text = (const uint8_t *)c.text->data();
        for (const ShaPath & path : ShaPaths()) {
            SCOPED_TRACE(path.name);
            EXPECT_EQ(Sha1Of(path.sha1, text, (unsigned)c.text->size()), Sha1Words(c.sha1));
            EXPECT_EQ(Sha256Of(path.sha256, text, (unsigned)c.text->size()), Hex(c.sha256));
        }
    }
}

// Every path gives the portable path's digest for every length from 0 to
// 300 and some large ones, at every alignment, in one call and in pieces
// that split blocks anywhere.
TEST(CryptHash, PathsAgree) {
    std::vector<uint8_t> buffer(200000 + 3);
    uint32_t x = 12345;
    for (uint8_t & b : buffer) {
        x = x * 1103515245 + 12345;
        b = (uint8_t)(x >> 23);
    }
    std::vector<unsigned> lengths;
    for (unsigned length = 0; length <= 300; ++length)
        lengths.push_back(length);
    for (unsigned length : { 4096u, 65536u + 13, 200000u })
        lengths.push_back(length);
    const std::vector<ShaPath> paths = ShaPaths();
    for (unsigned length : lengths) {
        for (unsigned offset = 0; offset < 4; ++offset) {
            const uint8_t * data = buffer.data() + offset;
            const std::vector<uint8_t> sha1 = Sha1Of(Sha1BlocksPortable, data, length);
            const std::vector<uint8_t> sha256 = Sha256Of(Sha256BlocksPortable, data, length);
            for (const ShaPath & path : paths) {
                for (unsigned piece : { 0u, 1u, 63u, 64u, 100u, 1000u }) {
                    if (length > 4096 && piece && piece < 64)
                        continue;
                    SCOPED_TRACE(testing::Message() << path.name << " length " << length << " offset " << offset << " piece " << piece);
                    ASSERT_EQ(Sha1Of(path.sha1, data, length, piece), sha1);
                    ASSERT_EQ(Sha256Of(path.sha256, data, length, piece), sha256);
                }
            }
        }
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

// A state that took a password holds none of it once the digest is out:
// the whole state is zeroed, on both block functions.
TEST(CryptHash, TheStateIsZeroedWhenTheDigestIsWritten) {
    const char password[] = "Harbour9Tide, a password of some length";
    for (const bool sha : { false, true }) {
        if (sha && !CryptHasShaInstructions())
            continue;
        SCOPED_TRACE(sha ? "SHA instructions" : "portable");
        Sha1State s1;
        Sha1Init(&s1);
        s1.blocks = sha ? Sha1BlocksSha : Sha1BlocksPortable;
        Sha1Update(&s1, password, sizeof(password) - 1);
        uint8_t digest1[20];
        Sha1Final(&s1, digest1);
        const std::vector<uint8_t> zero1(sizeof(s1)), bytes1((const uint8_t *)&s1, (const uint8_t *)&s1 + sizeof(s1));
        EXPECT_EQ(bytes1, zero1);
        Sha256State s256;
        Sha256Init(&s256);
        s256.blocks = sha ? Sha256BlocksSha : Sha256BlocksPortable;
        Sha256Update(&s256, password, sizeof(password) - 1);
        uint8_t digest256[32];
        Sha256Final(&s256, digest256);
        const std::vector<uint8_t> zero256(sizeof(s256)), bytes256((const uint8_t *)&s256, (const uint8_t *)&s256 + sizeof(s256));
        EXPECT_EQ(bytes256, zero256);
    }
}

static std::vector<uint8_t> Apply (HCryptKey key, const std::vector<uint8_t> & in) {
    TArray<uint8_t> out;
    CryptApply(key, &out, (unsigned)in.size(), in.data());
    return std::vector<uint8_t>(out.begin(), out.end());
}

// RFC 6229 key streams (the input is zero, so the output is the stream)
// at offsets 0, 16, 240 and 256, and the widely published short examples.
TEST(CryptRc4, KeyStreamVectors) {
    struct StreamCase {
        const char * key;
        unsigned offset;
        const char * stream;
    };
    static const StreamCase s_cases[] = {
        { "0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8" },
        { "0102030405", 16, "6982944f18fc82d589c403a47a0d0919" },
        { "0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae" },
        { "0102030405", 256, "1cfcf62b03eddb641d77dfcf7f8d8c93" },
        { "0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97" },
    };
    for (const StreamCase & c : s_cases) {
        SCOPED_TRACE(testing::Message() << c.key << " at " << c.offset);
        std::vector<uint8_t> key = Hex(c.key);
        HCryptKey h = CryptKeyCreate(CRYPT_ALGORITHM_RC4, (unsigned)key.size(), key.data());
        Apply(h, std::vector<uint8_t>(c.offset));
        EXPECT_EQ(Apply(h, std::vector<uint8_t>(16)), Hex(c.stream));
        HandleClose(h);
    }

    struct TextCase {
        const char *key, *plain, *cipher;
    };
    static const TextCase s_texts[] = {
        { "Key", "Plaintext", "bbf316e8d940af0ad3" },
        { "Wiki", "pedia", "1021bf0420" },
        { "Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5" },
    };
    for (const TextCase & c : s_texts) {
        HCryptKey h = CryptKeyCreate(CRYPT_ALGORITHM_RC4, (unsigned)strlen(c.key), c.key);
        EXPECT_EQ(Apply(h, std::vector<uint8_t>(c.plain, c.plain + strlen(c.plain))), Hex(c.cipher)) << c.key;
        HandleClose(h);
    }
}

TEST(CryptRc4, SuccessiveCallsContinueOneStream) {
    const uint8_t keyBytes[] = { 9, 8, 7 };
    std::vector<uint8_t> plain = { 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h' };
    HCryptKey whole = CryptKeyCreate(CRYPT_ALGORITHM_RC4, 3, keyBytes);
    HCryptKey pieces = CryptKeyCreate(CRYPT_ALGORITHM_RC4, 3, keyBytes);
    std::vector<uint8_t> once = Apply(whole, plain);
    std::vector<uint8_t> first = Apply(pieces, std::vector<uint8_t>(plain.begin(), plain.begin() + 5));
    std::vector<uint8_t> second = Apply(pieces, std::vector<uint8_t>(plain.begin() + 5, plain.end()));
    first.insert(first.end(), second.begin(), second.end());
    EXPECT_EQ(first, once);

    // The same operation deciphers; an empty apply leaves an empty output.
    HCryptKey decrypt = CryptKeyCreate(CRYPT_ALGORITHM_RC4, 3, keyBytes);
    EXPECT_EQ(Apply(decrypt, once), plain);
    EXPECT_TRUE(Apply(decrypt, {}).empty());
    HandleClose(whole);
    HandleClose(pieces);
    HandleClose(decrypt);
}

// The published cipher a byte at a time, beside which the word-wise key
// stream is checked.
static std::vector<uint8_t> Rc4Reference (const std::vector<uint8_t> & key, const std::vector<uint8_t> & in) {
    uint8_t s[256];
    for (unsigned n = 0; n < 256; ++n)
        s[n] = (uint8_t)n;
    uint8_t j = 0;
    for (unsigned n = 0; n < 256; ++n) {
        j = (uint8_t)(j + s[n] + key[n % key.size()]);
        std::swap(s[n], s[j]);
    }
    std::vector<uint8_t> out(in.size());
    uint8_t i = 0;
    j = 0;
    for (size_t n = 0; n < in.size(); ++n) {
        i = (uint8_t)(i + 1);
        j = (uint8_t)(j + s[i]);
        std::swap(s[i], s[j]);
        out[n] = in[n] ^ s[(uint8_t)(s[i] + s[j])];
    }
    return out;
}

// Every length from 0 to 300 and a large one, from unaligned buffers, in
// one call and in pieces of 1, 3, 5 and 64 bytes, gives the reference
// stream.
TEST(CryptRc4, WordStreamMatchesTheByteStream) {
    std::vector<uint8_t> buffer(70000 + 3);
    for (size_t n = 0; n < buffer.size(); ++n)
        buffer[n] = (uint8_t)(n * 131 + (n >> 8));
    const std::vector<uint8_t> key = { 0x13, 0x57, 0x9b, 0xdf, 0x02 };
    std::vector<unsigned> lengths;
    for (unsigned length = 0; length <= 300; ++length)
        lengths.push_back(length);
    lengths.push_back(70000);
    for (unsigned length : lengths) {
        for (unsigned offset = 0; offset < 4; ++offset) {
            const std::vector<uint8_t> in(buffer.begin() + offset, buffer.begin() + offset + length);
            const std::vector<uint8_t> expected = Rc4Reference(key, in);
            for (unsigned piece : { 0u, 1u, 3u, 5u, 64u }) {
                if (length > 300 && piece && piece < 64)
                    continue;
                SCOPED_TRACE(testing::Message() << "length " << length << " offset " << offset << " piece " << piece);
                HCryptKey rc4 = CryptKeyCreate(CRYPT_ALGORITHM_RC4, (unsigned)key.size(), key.data());
                std::vector<uint8_t> out;
                TArray<uint8_t> part;
                unsigned done = 0;
                do {
                    const unsigned take = piece && length - done > piece ? piece : length - done;
                    CryptApply(rc4, &part, take, in.data() + done);
                    out.insert(out.end(), part.begin(), part.end());
                    done += take;
                } while (done < length);
                HandleClose(rc4);
                ASSERT_EQ(out, expected);
            }
        }
    }
}

TEST(CryptRc4, DuplicatedHandleSharesTheKey) {
    const uint8_t keyBytes[] = { 1, 2, 3, 4, 5 };
    HCryptKey key = CryptKeyCreate(CRYPT_ALGORITHM_RC4, 5, keyBytes);
    HCryptKey dup = HandleDuplicateAs(key);
    HandleClose(key);
    Apply(dup, std::vector<uint8_t>(16));
    EXPECT_EQ(Apply(dup, std::vector<uint8_t>(16)), Hex("6982944f18fc82d589c403a47a0d0919"));
    HandleClose(dup);
}

static std::vector<uint8_t> Derive (const std::vector<uint8_t> & material) {
    TArray<uint8_t> out;
    out.ArraySetCount(3);
    CryptKeyDerive(CRYPT_ALGORITHM_RC4, 0, (unsigned)material.size(), material.data(), &out);
    return std::vector<uint8_t>(out.begin(), out.end());
}

TEST(CryptKeyDerive, FoldsMaterialToTwentyBytes) {
    // Vectors computed independently from the fold and the five steps.
    std::vector<uint8_t> counting(20);
    for (unsigned i = 0; i < 20; ++i)
        counting[i] = (uint8_t)(i + 1);
    EXPECT_EQ(Derive(counting), Hex("d10619e1322165f798c9aa8f76d879c9bef8003d"));
    const char * text = "login key";
    EXPECT_EQ(Derive(std::vector<uint8_t>(text, text + 9)), Hex("5c69600c8fad11c1dc02ffd9c0aa07a76c7bb331"));

    // Eight bytes fill the 20 two and a half times before mixing.
    std::vector<uint8_t> eight = { 1, 2, 3, 4, 5, 6, 7, 8 }, repeated;
    for (unsigned i = 0; i < 20; ++i)
        repeated.push_back(eight[i % 8]);
    EXPECT_EQ(Derive(eight), Derive(repeated));

    // Bytes past the twentieth are XORed into place from the start.
    std::vector<uint8_t> long25(25), folded(20);
    for (unsigned i = 0; i < 25; ++i)
        long25[i] = (uint8_t)(0x30 + 7 * i);
    for (unsigned i = 0; i < 20; ++i)
        folded[i] = long25[i] ^ (i < 5 ? long25[20 + i] : 0);
    EXPECT_EQ(Derive(long25), Derive(folded));
    EXPECT_EQ(Derive(long25).size(), 20u);
}
