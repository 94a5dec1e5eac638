// SHA-1 and SHA-256 block functions on the processor's SHA instructions,
// and the CPUID query that says whether they may be used.
//
// The functions are compiled for those instructions alone (the rest of the
// program targets plain i686) and realign the stack on entry, since 32-bit
// Windows promises only 4-byte alignment for the vectors they spill.
#include "base/crypt/cryptlocal.h"
#include "base/rtl/mem.h"

#include <cpuid.h>
#include <immintrin.h>

#include <utility>

#define SHA_TARGET __attribute__((target("sha,sse4.1,ssse3"), force_align_arg_pointer))

namespace {

bool DetectSha () {
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    const bool ssse3 = ecx & bit_SSSE3;
    const bool sse41 = ecx & bit_SSE4_1;
    if (!ssse3 || !sse41)
        return false;
    if (__get_cpuid_max(0, nullptr) < 7)
        return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return ebx & bit_SHA;
}

// One group of four SHA-1 steps, G = 0 to 19. w holds the message words of
// the last four groups (group g in w[g % 4]); e is the value the group adds
// to E (the saved E for group 0, the A of four steps ago otherwise).
template <int G>
SHA_TARGET inline void Sha1Group (__m128i & abcd, __m128i & e, __m128i w[4], const uint8_t * block, __m128i mask) {
    if constexpr (G < 4)
        w[G] = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(block + 16 * G)), mask);
    else
        w[G & 3] = _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(w[G & 3], w[(G + 1) & 3]), w[(G + 2) & 3]), w[(G + 3) & 3]);
    const __m128i ew = G == 0 ? _mm_add_epi32(e, w[0]) : _mm_sha1nexte_epu32(e, w[G & 3]);
    e = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, ew, G / 5);
}

template <int... G>
SHA_TARGET inline void Sha1Groups (__m128i & abcd, __m128i & e, __m128i w[4], const uint8_t * block, __m128i mask, std::integer_sequence<int, G...>) {
    (Sha1Group<G>(abcd, e, w, block, mask), ...);
}

// Four SHA-256 steps, G = 0 to 15, with message words kept as for SHA-1.
template <int G>
SHA_TARGET inline void Sha256Group (__m128i & abef, __m128i & cdgh, __m128i w[4], const uint8_t * block, __m128i mask) {
    if constexpr (G < 4) {
        w[G] = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(block + 16 * G)), mask);
    } else {
        const __m128i t = _mm_add_epi32(_mm_sha256msg1_epu32(w[G & 3], w[(G + 1) & 3]), _mm_alignr_epi8(w[(G + 3) & 3], w[(G + 2) & 3], 4));
        w[G & 3] = _mm_sha256msg2_epu32(t, w[(G + 3) & 3]);
    }
    __m128i msg = _mm_add_epi32(w[G & 3], _mm_loadu_si128((const __m128i *)(SHA256_K + 4 * G)));
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, msg);
    msg = _mm_shuffle_epi32(msg, 0x0E);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, msg);
}

template <int... G>
SHA_TARGET inline void Sha256Groups (__m128i & abef, __m128i & cdgh, __m128i w[4], const uint8_t * block, __m128i mask, std::integer_sequence<int, G...>) {
    (Sha256Group<G>(abef, cdgh, w, block, mask), ...);
}

} // namespace

bool CryptHasShaInstructions () {
    static const bool s_hasSha = DetectSha();
    return s_hasSha;
}

SHA_TARGET void Sha1BlocksSha (uint32_t h[], const uint8_t * block, unsigned count) {
    // Lanes from the top: A, B, C, D; E in the top lane of its own vector.
    const __m128i mask = _mm_set_epi64x(0x0001020304050607ll, 0x08090a0b0c0d0e0fll);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128((const __m128i *)h), 0x1B);
    __m128i e0 = _mm_set_epi32((int)h[4], 0, 0, 0);
    // The schedule holds the message's words: zeroed once the blocks are
    // done, for the message may be a password.
    __m128i w[4];
    for (; count--; block += 64) {
        const __m128i abcdSave = abcd;
        const __m128i eSave = e0;
        __m128i e = e0;
        Sha1Groups(abcd, e, w, block, mask, std::make_integer_sequence<int, 20>());
        e0 = _mm_sha1nexte_epu32(e, eSave);
        abcd = _mm_add_epi32(abcd, abcdSave);
    }
    _mm_storeu_si128((__m128i *)h, _mm_shuffle_epi32(abcd, 0x1B));
    h[4] = (uint32_t)_mm_extract_epi32(e0, 3);
    MemWipe(w, sizeof(w));
}

SHA_TARGET void Sha256BlocksSha (uint32_t h[], const uint8_t * block, unsigned count) {
    // The instructions keep the state as the lanes A, B, E, F and C, D, G, H.
    const __m128i mask = _mm_set_epi64x(0x0c0d0e0f08090a0bll, 0x0405060700010203ll);
    __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128((const __m128i *)h), 0xB1);
    __m128i hgfe = _mm_shuffle_epi32(_mm_loadu_si128((const __m128i *)(h + 4)), 0x1B);
    __m128i abef = _mm_alignr_epi8(dcba, hgfe, 8);
    __m128i cdgh = _mm_blend_epi16(hgfe, dcba, 0xF0);
    // The schedule holds the message's words: zeroed once the blocks are
    // done, for the message may be a password.
    __m128i w[4];
    for (; count--; block += 64) {
        const __m128i abefSave = abef;
        const __m128i cdghSave = cdgh;
        Sha256Groups(abef, cdgh, w, block, mask, std::make_integer_sequence<int, 16>());
        abef = _mm_add_epi32(abef, abefSave);
        cdgh = _mm_add_epi32(cdgh, cdghSave);
    }
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128((__m128i *)h, _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128((__m128i *)(h + 4), _mm_alignr_epi8(dchg, feba, 8));
    MemWipe(w, sizeof(w));
}
