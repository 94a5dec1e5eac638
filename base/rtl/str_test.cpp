/*
 * Checks the string routines by calling them on small fixed texts and comparing results, buffer
 * contents and cursor positions. Where both widths should agree, one table row of narrow text is
 * widened and run through both overloads, and a trace names the row that failed. Buffers are often
 * filled with 'x' first, so a surviving 'x' proves that a routine wrote nothing there. Tests share
 * only constant tables, so they can run in any order, but the steps inside one test often build on
 * the buffer or cursor left by the step before.
 */
#include "base/rtl/str.h"

#include "base/rtl/array.h"
#include "base/rtl/mem.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Str, LengthAndBytes) {
    EXPECT_EQ(StrLen(""), 0u);
    EXPECT_EQ(StrLen("abc"), 3u);
    EXPECT_EQ(StrLen(L"abcd"), 4u);
    EXPECT_EQ(StrBytes("abc"), 4u);
    // Four units of two bytes, terminator included, make 8; the wide byte counts hold only where
    // wchar_t is 16 bits.
    EXPECT_EQ(StrBytes(L"abc"), 8u);
    EXPECT_EQ(StrBytes(L""), 2u);
}

// One row serves four calls: cmp is the result of the exact compare and cmpI of the folding one,
// in both widths. Texts may have at most 15 characters, because the test widens them into arrays
// of 16 without a check.
struct CmpCase {
    const char * a;
    const char * b;
    unsigned max;
    int cmp;
    int cmpI;
};
// Case can reverse an order: "abc" against "ABD" gives 1 exactly, since 'a' (97) is above 'A'
// (65), but -1 folded, since the first difference is then 'c' against 'd'. Likewise '[' (91) is
// above 'A' but below the folded 'a'.
static const CmpCase s_cmpCases[] = {
    { "a", "ab", STR_UNBOUNDED, -1, -1 },
    { "a", "ab", 1, 0, 0 },
    { "ab", "a", STR_UNBOUNDED, 1, 1 },
    { "abc", "abc", STR_UNBOUNDED, 0, 0 },
    { "abc", "abd", 2, 0, 0 },
    { "abc", "abd", 3, -1, -1 },
    { "ABC", "abc", STR_UNBOUNDED, -1, 0 },
    { "abc", "ABD", STR_UNBOUNDED, 1, -1 },
    { "x", "y", 0, 0, 0 },
    // Only A to Z fold: [ lies between Z and a.
    { "[", "A", STR_UNBOUNDED, 1, -1 },
    { "", "", STR_UNBOUNDED, 0, 0 },
};

TEST(Str, CompareBothWidths) {
    for (const CmpCase & c : s_cmpCases) {
        SCOPED_TRACE(testing::Message() << c.a << " / " << c.b << " max " << c.max);
        EXPECT_EQ(StrCmp(c.a, c.b, c.max), c.cmp);
        EXPECT_EQ(StrCmpI(c.a, c.b, c.max), c.cmpI);
        wchar_t wa[16], wb[16];
        // The bound includes strlen itself so that the terminator is copied too; without it the
        // wide compare would read past the text.
        for (unsigned i = 0; i <= strlen(c.a); ++i)
            wa[i] = (unsigned char)c.a[i];
        for (unsigned i = 0; i <= strlen(c.b); ++i)
            wb[i] = (unsigned char)c.b[i];
        EXPECT_EQ(StrCmp(wa, wb, c.max), c.cmp);
        EXPECT_EQ(StrCmpI(wa, wb, c.max), c.cmpI);
    }
}

TEST(Str, NarrowComparesSignedWideUnsigned) {
    // As a signed byte 0xE9 is -23, below 'a' (97); as a wide unit it is 233, above it. Sorted
    // narrow and wide lists can therefore differ in order outside ASCII.
    EXPECT_EQ(StrCmp("\xE9", "a"), -1);
    EXPECT_EQ(StrCmp(L"\x00E9", L"a"), 1);
    // A signed 16-bit compare would take 0xFFFF as -1 and give the opposite result.
    EXPECT_EQ(StrCmp(L"\xFFFF", L"a"), 1);
    // Folding leaves Latin-1 capitals alone.
    EXPECT_NE(StrCmpI(L"\x00C9", L"\x00E9"), 0);
}

TEST(Str, ChrFindsWithinBound) {
    const char * text = "a\\b\\c";
    EXPECT_EQ(StrChr(text, '\\'), text + 1);
    EXPECT_EQ(StrChrR(text, '\\'), text + 3);
    // 'c' sits at index 4, so a bound of 4 looks at indexes 0 to 3 and misses it, while 5 reaches
    // it.
    EXPECT_EQ(StrChr(text, 'c', 4), nullptr);
    EXPECT_EQ(StrChr(text, 'c', 5), text + 4);
    EXPECT_EQ(StrChr(text, 0), text + 5);
    EXPECT_EQ(StrChr(text, 'z'), nullptr);
    EXPECT_EQ(StrChrR("", 'a'), nullptr);
    // Unlike StrChr, the reverse search doesn't count the terminator as a character, so it can't
    // be used to find the end.
    EXPECT_EQ(StrChrR(text, 0), nullptr);

    const wchar_t * wide = L"a\\b\\c";
    EXPECT_EQ(StrChr(wide, L'\\'), wide + 1);
    EXPECT_EQ(StrChrR(wide, L'\\'), wide + 3);
    EXPECT_EQ(StrChr(wide, 0), wide + 5);
    wchar_t buffer[] = L"x.y.z";
    // A writable buffer selects the overload that returns a writable pointer, which lets the
    // caller cut the text in place.
    wchar_t * dot = StrChrR(buffer, L'.');
    ASSERT_NE(dot, nullptr);
    *dot = 0;
    EXPECT_STREQ(buffer, L"x.y");
}

TEST(Str, StrFindsPattern) {
    const char * text = "Hello World";
    EXPECT_EQ(StrStr(text, "World"), text + 6);
    EXPECT_EQ(StrStr(text, "world"), nullptr);
    EXPECT_EQ(StrStrI(text, "WORLD"), text + 6);
    EXPECT_EQ(StrStr(text, ""), text);
    EXPECT_NE(StrStr("", ""), nullptr);
    EXPECT_EQ(StrStr("", "a"), nullptr);
    const char * abab = "abab";
    EXPECT_EQ(StrStr(abab, "bab"), abab + 1);
    const char * aab = "aaab";
    // The try at index 0 matches "aa" and then fails on the third character. The search has to
    // resume at index 1, not after the characters already compared, or it would miss this match.
    EXPECT_EQ(StrStr(aab, "aab"), aab + 1);
    EXPECT_EQ(StrStr(aab, "aaaab"), nullptr);
    const wchar_t * wide = L"Path\\To\\File";
    EXPECT_EQ(StrStrI(wide, L"to\\f"), wide + 5);
    EXPECT_EQ(StrStr(wide, L"to\\f"), nullptr);
}

TEST(Str, CopyCutsAndTerminates) {
    char dst[8];
    memset(dst, 'x', sizeof(dst));
    EXPECT_EQ(StrCopy(dst, "abc", 0), 0u);
    EXPECT_EQ(dst[0], 'x');
    // The result is capacity minus characters copied, not a length: here 1 - 0. Below, 8 - 7 gives
    // 1 for the cut text and 8 - 2 gives 6 for "ab".
    EXPECT_EQ(StrCopy(dst, "abc", 1), 1u);
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[1], 'x');
    EXPECT_EQ(StrCopy(dst, "abcdefghij", 8), 1u);
    EXPECT_STREQ(dst, "abcdefg");
    EXPECT_EQ(StrCopy(dst, "ab", 8), 6u);
    EXPECT_STREQ(dst, "ab");
    // The 'd' is left from the earlier "abcdefg": the copy stops after its terminator at index 2
    // and doesn't pad the rest with zeros.
    EXPECT_EQ(dst[3], 'd');

    wchar_t wdst[4];
    wdst[0] = L'x';
    StrCopy(wdst, L"abc", 0);
    EXPECT_EQ(wdst[0], L'x');
    StrCopy(wdst, L"abcdef", 4);
    EXPECT_STREQ(wdst, L"abc");
    EXPECT_EQ(StrCopyLen(wdst, L"abcdef", 4), 3u);
    EXPECT_EQ(StrCopyLen(wdst, L"a", 4), 1u);
    EXPECT_EQ(StrCopyLen(wdst, L"a", 0), 0u);
    EXPECT_STREQ(wdst, L"a");
}

TEST(Str, CatAppendsWithinCapacity) {
    char dst[8] = "ab";
    StrCat(dst, "cd", sizeof(dst));
    EXPECT_STREQ(dst, "abcd");
    // Four of seven usable places are taken, so only "efg" fits; the next append finds no room and
    // leaves the text as it is.
    StrCat(dst, "efghij", sizeof(dst));
    EXPECT_STREQ(dst, "abcdefg");
    StrCat(dst, "z", sizeof(dst));
    EXPECT_STREQ(dst, "abcdefg");

    wchar_t wdst[6] = L"ab";
    StrCat(wdst, L"cdefgh", 6);
    EXPECT_STREQ(wdst, L"abcde");
    // Text longer than the capacity given is ended at the capacity.
    wchar_t full[4] = { L'a', L'b', L'c', L'd' };
    // The array holds no terminator, so the search for its end must stop at the capacity. The 0
    // then replaces 'd' in the last place and nothing of the source is added.
    StrCat(full, L"x", 4);
    EXPECT_STREQ(full, L"abc");
}

TEST(Str, DupMakesAllocatorCopy) {
    char * n = StrDup("narrow");
    wchar_t * w = StrDup(L"wide");
    EXPECT_STREQ(n, "narrow");
    EXPECT_STREQ(w, L"wide");
    // Five units of two bytes need 10 bytes; the check allows for a larger block.
    EXPECT_GE(MemSize(w), 10u);
    MemFree(n);
    MemFree(w);
}

TEST(Str, LowerFoldsAsciiOnly) {
    wchar_t text[] = L"ABC\x00C9xYZ";
    // A bound of 4 folds three characters at most, which is why the Y and Z further on keep their
    // case until the unbounded call.
    StrLower(text, 4);
    EXPECT_STREQ(text, L"abc\x00C9xYZ");
    StrLower(text);
    EXPECT_STREQ(text, L"abc\x00C9xyz");

    wchar_t dst[5];
    StrCopyLower(dst, L"HeLLo World", 5);
    EXPECT_STREQ(dst, L"hell");
    StrCopyLower(dst, L"\x00C9Z", 5);
    EXPECT_STREQ(dst, L"\x00C9z");
}

// The rows sit on both sides of each range's ends. Folding adds 32, so 214 gives 246, while 215
// and 216 lie between the two Latin-1 ranges and come back unchanged.
TEST(Str, CharToLowerLatin1Ranges) {
    struct {
        unsigned in, out;
    } cases[] = {
        { 'A', 'a' },
        { 'Z', 'z' },
        { 'a', 'a' },
        { '@', '@' },
        { '[', '[' },
        { 191, 191 },
        { 192, 224 },
        { 214, 246 },
        { 215, 215 },
        { 216, 216 },
        { 217, 249 },
        { 221, 253 },
        { 222, 222 },
        { 223, 223 },
        { 0x100, 0x100 },
    };
    for (const auto & c : cases)
        EXPECT_EQ((unsigned)CharToLowerLatin1((wchar_t)c.in), c.out) << c.in;
}

TEST(Str, HexDigit) {
    EXPECT_EQ(CharHexDigit(0), '0');
    EXPECT_EQ(CharHexDigit(9), '9');
    EXPECT_EQ(CharHexDigit(10), 'A');
    // Only the low four bits count: 0x1F & 15 is 15, so a caller can pass a shifted value without
    // masking it.
    EXPECT_EQ(CharHexDigit(0x1F), 'F');
}

// The exact values are pinned, so a change to the hash fails here even if both widths still agree
// with each other.
TEST(Str, HashKnownValues) {
    EXPECT_EQ(StrHash(""), 0x325D1EAEu);
    EXPECT_EQ(StrHash(L""), 0x325D1EAEu);
    EXPECT_EQ(StrHash("abc"), 0x34EA71C8u);
    EXPECT_EQ(StrHash(L"abc"), 0x34EA71C8u);
    // The folded hash of "abc" differs from its exact hash, so a table must be filled and searched
    // with the same one of the two functions.
    EXPECT_EQ(StrHashI(L"abc"), 0x34EA7428u);
    EXPECT_EQ(StrHashI(L"ABC"), 0x34EA7428u);
    EXPECT_EQ(StrHashI(L"aBc"), 0x34EA7428u);
    EXPECT_EQ(StrHash("abcdef", 3), 0x34EA71C8u);
    EXPECT_EQ(StrHash(L"abc", 0), 0x325D1EAEu);
    EXPECT_NE(StrHashI(L"\x00C9"), StrHashI(L"\x00E9"));
}

TEST(Str, HashSignExtendsNarrowBytes) {
    // The narrow byte 0xE9 counts as -23; the wide unit 0xFFE9 is the same
    // 32-bit value only in its low 16 bits, so the two differ.
    EXPECT_NE(StrHash("\xE9"), StrHash(L"\x00E9"));
    // Sign-extended, the byte becomes 0xFFFFFFE9, while the wide unit is 0x0000FFE9.
    EXPECT_NE(StrHash("\xE9"), StrHash(L"\xFFE9"));
    // Up to 0x7F a byte has no sign bit to extend, so both widths hash the same values.
    EXPECT_EQ(StrHash("a\x7F"), StrHash(L"a\x7F"));
}

TEST(Str, PrintfCutsAtCapacity) {
    char dst[8];
    memset(dst, 'x', sizeof(dst));
    EXPECT_EQ(StrPrintf(dst, 4, "%s", "abcdef"), 3u);
    EXPECT_STREQ(dst, "abc");
    memset(dst, 'x', sizeof(dst));
    EXPECT_EQ(StrPrintf(dst, 0, "%s", "abcdef"), 0u);
    EXPECT_EQ(dst[0], 'x');
    // Exactly filling the capacity counts as cut.
    EXPECT_EQ(StrPrintf(dst, 4, "%s", "abcd"), 3u);
    EXPECT_STREQ(dst, "abc");
    // "abc" fits whole, yet returns 3 just as the cut "abcd" and "abcdef" do. A result of chars -
    // 1 therefore doesn't tell a caller whether text was lost.
    EXPECT_EQ(StrPrintf(dst, 4, "%s", "abc"), 3u);
    EXPECT_STREQ(dst, "abc");
    EXPECT_EQ(StrPrintf(dst, 8, "%d", 42), 2u);
    EXPECT_STREQ(dst, "42");

    wchar_t wdst[4];
    EXPECT_EQ(StrPrintf(wdst, 4, L"%s", L"abcdef"), 3u);
    EXPECT_STREQ(wdst, L"abc");
}

struct NarrowFormatCase {
    const char * expected;
    const char * format;
};

TEST(Str, PrintfPlatformConventions) {
    char dst[64];
    StrPrintf(dst, sizeof(dst), "%s|%S", "narrow", L"wide");
    EXPECT_STREQ(dst, "narrow|wide");
    StrPrintf(dst, sizeof(dst), "%u %x %#x %02x %04lx %08x %08lx", 7u, 255u, 255u, 5u, 0xABCul, 0x1234u, 0xBEEFul);
    EXPECT_STREQ(dst, "7 ff 0xff 05 0abc 00001234 0000beef");
    // The plus flag overrides the space flag and width 3 pads on the left, giving " +5"; the star
    // takes its precision, 2, from the arguments.
    StrPrintf(dst, sizeof(dst), "[%+ 3d][%.*s][%.2f]", 5, 2, "xyz", 1.5);
    EXPECT_STREQ(dst, "[ +5][xy][1.50]");

    wchar_t wdst[64];
    StrPrintf(wdst, 64, L"%s|%S|%d", L"wide", "narrow", -3);
    EXPECT_STREQ(wdst, L"wide|narrow|-3");
}

// consumed is the distance from the start of the text to the end position, so it includes leading
// blanks and a sign: "  9" gives 3 and "-17x" gives 3. Text without digits gives 0 for both value
// and distance.
struct IntCase {
    const char * text;
    int base;
    int value;
    unsigned consumed;
};
static const IntCase s_intCases[] = {
    { "42", 10, 42, 2 },
    { "-17x", 10, -17, 3 },
    { "0x1F", 0, 31, 4 },
    { "017", 0, 15, 3 },
    { "  9", 0, 9, 3 },
    { "zz", 0, 0, 0 },
    { "ff", 16, 255, 2 },
};

TEST(Str, ToIntegerAndFloat) {
    for (const IntCase & c : s_intCases) {
        SCOPED_TRACE(c.text);
        const char * end;
        EXPECT_EQ(StrToInt(c.text, &end, c.base), c.value);
        EXPECT_EQ((unsigned)(end - c.text), c.consumed);
        wchar_t wide[16];
        // The wide text comes from the decoder under test elsewhere, so a decoding error can also
        // show up here.
        StrFromUtf8(wide, c.text, 16);
        const wchar_t * wend;
        EXPECT_EQ(StrToInt(wide, &wend, c.base), c.value);
        EXPECT_EQ((unsigned)(wend - wide), c.consumed);
    }
    EXPECT_EQ(StrToUnsigned("0xFFFFFFFF", nullptr, 0), 0xFFFFFFFFu);
    // 4000000000 is above the signed maximum of 2147483647, so it needs the unsigned conversion; a
    // null end is accepted.
    EXPECT_EQ(StrToUnsigned(L"4000000000", nullptr, 10), 4000000000u);
    const char * end;
    EXPECT_FLOAT_EQ(StrToFloat("2.5e1z", &end), 25.0f);
    EXPECT_EQ(*end, 'z');
}

TEST(Str, Utf8EncodeBoundaries) {
    char dst[8];
    memset(dst, 'x', sizeof(dst));
    // 0xE9 splits into its top bits, 3, giving 0xC3, and its low six bits, 0x29, giving 0xA9.
    // Capacity 3 is the exact fit of two bytes and the terminator.
    EXPECT_EQ(StrToUtf8(dst, L"\x00E9", 3), 2u);
    EXPECT_EQ((unsigned char)dst[0], 0xC3u);
    EXPECT_EQ((unsigned char)dst[1], 0xA9u);
    EXPECT_EQ(dst[2], 0);
    memset(dst, 'x', sizeof(dst));
    // Both bytes would fit in 2, but not the terminator as well, so the character is dropped whole
    // and never left half written.
    EXPECT_EQ(StrToUtf8(dst, L"\x00E9", 2), 0u);
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[1], 'x');
    memset(dst, 'x', sizeof(dst));
    EXPECT_EQ(StrToUtf8(dst, L"a", 0), 0u);
    EXPECT_EQ(dst[0], 'x');

    // One, two and three bytes; a character that does not fit ends the text.
    EXPECT_EQ(StrToUtf8(dst, L"A\x07FF\x0800", 8), 6u);
    EXPECT_STREQ(dst, "A\xDF\xBF\xE0\xA0\x80");
    // 'A' and 0x07FF use 3 bytes; 0x0800 needs 3 more and the terminator 1, which makes 7 and
    // exceeds 6.
    EXPECT_EQ(StrToUtf8(dst, L"A\x07FF\x0800", 6), 3u);
    EXPECT_STREQ(dst, "A\xDF\xBF");
    EXPECT_EQ(StrToUtf8(dst, L"\xFFFF", 8), 3u);
    EXPECT_STREQ(dst, "\xEF\xBF\xBF");
}

TEST(Str, Utf8Bytes) {
    EXPECT_EQ(StrUtf8Bytes(L""), 1u);
    EXPECT_EQ(StrUtf8Bytes(L"abc", 0), 1u);
    // 1 + 2 + 3 bytes and the terminator make 7; a bound of two units leaves 1 + 2 + 1 = 4.
    EXPECT_EQ(StrUtf8Bytes(L"A\x07FF\x0800"), 7u);
    EXPECT_EQ(StrUtf8Bytes(L"A\x07FF\x0800", 2), 4u);
}

struct Utf8DecodeCase {
    const char * utf8;
    const wchar_t * wide;
};
// Some literals are split because a hex escape takes in all hex digits after it, and "\x80b" would
// be one escape. Among the overlong rows, C1 BF carries the bits of 0x7F and E0 9F BF those of
// 0x7FF, the largest values that still belong to a shorter form.
static const Utf8DecodeCase s_decodeCases[] = {
    { "abc", L"abc" },
    { "\xC3\xA9", L"\x00E9" },
    { "\xE2\x82\xAC!", L"\x20AC!" },
    // Stray continuation bytes and four-byte leads are skipped.
    { "a\x80"
      "b",
        L"ab" },
    { "\xF0"
      "a",
        L"a" },
    // A continuation position holding no continuation byte adds no bits.
    { "\xC3"
      "A",
        L"\xFFFD" },
    // A sequence cut by the end of the text ends the decoding.
    { "ab\xE2\x82", L"ab" },
    { "", L"" },
    { "\xDF\xBF\xE0\xA0\x80", L"\x07FF\x0800" },
    // Overlong forms, and sequences that decode below their shortest
    // form, give the replacement character: never a hidden terminator
    // or separator.
    { "a\xC0\x80"
      "b",
        L"a\xFFFD"
        L"b" },
    { "\xC0\xAF", L"\xFFFD" },
    { "\xC1\xBF", L"\xFFFD" },
    { "\xE0\x80\xAF", L"\xFFFD" },
    { "\xE0\x9F\xBF", L"\xFFFD" },
    { "\xC0"
      "A",
        L"\xFFFD" },
};

TEST(Str, Utf8Decode) {
    for (const Utf8DecodeCase & c : s_decodeCases) {
        SCOPED_TRACE(c.utf8);
        wchar_t dst[16];
        EXPECT_EQ(StrFromUtf8(dst, c.utf8, 16), StrLen(c.wide));
        EXPECT_STREQ(dst, c.wide);
    }
}

TEST(Str, Utf8DecodeRespectsCapacity) {
    wchar_t dst[4] = { L'x', L'x', L'x', L'x' };
    EXPECT_EQ(StrFromUtf8(dst, "abc", 0), 0u);
    EXPECT_EQ(dst[0], L'x');
    EXPECT_EQ(StrFromUtf8(dst, "abcdef", 3), 2u);
    EXPECT_STREQ(dst, L"ab");
    // The array has one unit more than the capacity passed, as a guard against a write beyond it.
    EXPECT_EQ(dst[3], L'x');
}

TEST(Str, Utf8RoundTrip) {
    wchar_t all[0x800];
    // Every code unit from 1 up, in steps that cross each length boundary.
    unsigned count = 0;
    // Starting at 1 keeps a terminator out of the text. The steps give 1772 units, the last 65528,
    // and pass through the surrogate range, whose units are each encoded alone in three bytes.
    for (unsigned ch = 1; ch < 0x10000 && count + 1 < 0x800; ch += 37)
        all[count++] = (wchar_t)ch;
    all[count] = 0;
    unsigned bytes = StrUtf8Bytes(all);
    char * utf8 = static_cast<char *>(MemAlloc(bytes, 0, __FILE__, __LINE__));
    // The buffer has exactly the size StrUtf8Bytes reported, so if the two functions disagreed on
    // any unit's length, the encoder would stop early or the count would differ.
    EXPECT_EQ(StrToUtf8(utf8, all, bytes), bytes - 1);
    wchar_t back[0x800];
    EXPECT_EQ(StrFromUtf8(back, utf8, 0x800), count);
    EXPECT_EQ(memcmp(back, all, (count + 1) * sizeof(wchar_t)), 0);
    MemFree(utf8);
}

TEST(Str, TokenizeQuotedAndPlain) {
    const wchar_t * cursor = L"run \"two words\" x";
    wchar_t token[32];
    ASSERT_TRUE(StrTokenize(&cursor, token, 32, L" \""));
    EXPECT_STREQ(token, L"run");
    EXPECT_EQ(*cursor, L' ');
    // The cursor still stands on the blank, which this call skips. It also has to consume the
    // closing quote, or the next call would take that quote as the start of a new token.
    ASSERT_TRUE(StrTokenize(&cursor, token, 32, L" \""));
    EXPECT_STREQ(token, L"two words");
    ASSERT_TRUE(StrTokenize(&cursor, token, 32, L" \""));
    EXPECT_STREQ(token, L"x");
    EXPECT_FALSE(StrTokenize(&cursor, token, 32, L" \""));
    // A failed call still terminates the token, so the "x" of the previous call doesn't linger.
    EXPECT_STREQ(token, L"");
}

TEST(Str, TokenizeEdges) {
    wchar_t token[4];
    // A quoted empty token is a token; only separators left is none.
    const wchar_t * cursor = L"  \"\"  ";
    EXPECT_TRUE(StrTokenize(&cursor, token, 4, L" \""));
    EXPECT_STREQ(token, L"");
    EXPECT_FALSE(StrTokenize(&cursor, token, 4, L" \""));

    // Overlong tokens are cut, the cursor still moves past them.
    cursor = L"abcdefg,hi";
    EXPECT_TRUE(StrTokenize(&cursor, token, 4, L","));
    EXPECT_STREQ(token, L"abc");
    EXPECT_EQ(*cursor, L',');
    EXPECT_TRUE(StrTokenize(&cursor, token, 4, L","));
    EXPECT_STREQ(token, L"hi");

    // Without the quote among the separators quotes are text.
    cursor = L"\"a b\"";
    EXPECT_TRUE(StrTokenize(&cursor, token, 4, L" "));
    EXPECT_STREQ(token, L"\"a");

    // An unclosed quote runs to the end of the text.
    cursor = L"\"a b";
    EXPECT_TRUE(StrTokenize(&cursor, token, 4, L" \""));
    EXPECT_STREQ(token, L"a b");
    EXPECT_EQ(*cursor, 0);
}

TEST(Str, ArrayPrintfAppendsOverTerminator) {
    TArray<char> text;
    StrArrayPrintf(&text, "%s=%d", "a", 1);
    EXPECT_EQ(text.Count(), 4u);
    EXPECT_STREQ(text.Ptr(), "a=1");
    // The old terminator gives up its place: 4 - 1 + 3 + 1 = 7. Appending empty text gives 7 - 1 +
    // 0 + 1, so the count stays.
    StrArrayPrintf(&text, ", %S", L"b");
    EXPECT_EQ(text.Count(), 7u);
    EXPECT_STREQ(text.Ptr(), "a=1, b");
    StrArrayPrintf(&text, "%s", "");
    EXPECT_EQ(text.Count(), 7u);

    TArray<char> empty;
    StrArrayPrintf(&empty, "%s", "");
    EXPECT_EQ(empty.Count(), 1u);
    EXPECT_EQ(empty[0], 0);
}

// At a capacity of 128, outputs of 127, 128 and 1000 characters all make StrPrintfV return 127, so
// that result can't prove that the text fitted. The leading x shows that growing the array keeps
// the earlier text; with the terminator the count is len + 2.
TEST(Str, ArrayPrintfGrowsPastFirstRoom) {
    // Outputs around the first tries of 128 and 256 characters.
    for (unsigned len : { 126u, 127u, 128u, 255u, 256u, 1000u }) {
        SCOPED_TRACE(len);
        std::string expected(len, 'q');
        TArray<wchar_t> text;
        StrArrayPrintf(&text, L"x");
        StrArrayPrintf(&text, L"%.*S", (int)len, expected.c_str());
        ASSERT_EQ(text.Count(), len + 2);
        EXPECT_EQ(text[0], L'x');
        EXPECT_EQ(text[len], L'q');
        EXPECT_EQ(text[len + 1], 0);
    }
}

TEST(Str, ArrayPrintfChecksTerminator) {
    TArray<char> text;
    text.ArrayAdd('a');
    // The array ends in 'a', not in 0, and appending would overwrite that character. The check
    // compares the text of the asserted condition, so rewording the assertion breaks this test.
    EXPECT_EQ(AssertionOf([&] { StrArrayPrintf(&text, "b"); }), "!*dest->Top()");
}

TEST(Str, TokenizeArrayHasNoLimit) {
    std::wstring longWord(600, L'w');
    std::wstring line = L"  \"quoted words\" " + longWord + L" ";
    // The cursor points into line, which must stay alive and unchanged until the last call.
    const wchar_t * cursor = line.c_str();
    TArray<wchar_t> token;
    ASSERT_TRUE(StrTokenizeArray(&cursor, &token, L" \""));
    EXPECT_STREQ(token.Ptr(), L"quoted words");
    EXPECT_EQ(token.Count(), 13u);
    TArray<wchar_t> second;
    ASSERT_TRUE(StrTokenizeArray(&cursor, &second, L" \""));
    EXPECT_EQ(second.Count(), 601u);
    EXPECT_EQ(std::wstring(second.Ptr()), longWord);
    TArray<wchar_t> none;
    EXPECT_FALSE(StrTokenizeArray(&cursor, &none, L" \""));
    // Even without a token the array receives a terminator, so its pointer can be read as empty
    // text.
    EXPECT_EQ(none.Count(), 1u);
    // The array must be empty on entry, and second still holds the long word; a caller has to
    // clear an array before using it again.
    EXPECT_EQ(AssertionOf([&] { StrTokenizeArray(&cursor, &second, L" "); }), "!destArray->Count()");
}
