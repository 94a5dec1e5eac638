// The name rules.
#include "net/gamelib/gamelib.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace {

// Runs tables of inputs through NameCopyFormatted, NameNormalize and ChatTextValidate and compares
// both the text written and the result. The first test has no table: it walks the codes 1 to 0x17F
// and restates the allowed set by hand, so a character wrongly let in or refused shows up by its
// number. Rows do not depend on each other, and SCOPED_TRACE adds some of a row's values to its
// failure.
TEST(GameLib, EmailCharacters) {
    for (wchar_t ch = 1; ch < 0x180; ++ch) {
        const bool plain = (ch >= L'a' && ch <= L'z') || (ch >= L'0' && ch <= L'9') || ch == L'+' || ch == L'-' || ch == L'.' || ch == L'@' || ch == L'_';
        const bool extended = plain || ch == L';' || ch == L'\\';
        EXPECT_EQ(ValidateEmailChar(ch, 0), plain) << (unsigned)ch;
        EXPECT_EQ(ValidateEmailChar(ch, NAME_FLAG_EXTENDED), extended) << (unsigned)ch;
    }
}

struct NameCase {
    const wchar_t * in;
    unsigned flags;
    unsigned chars;
    const wchar_t * out;
    int result;
};

// A broken rule does not stop the formatting: "Bob2" is reported for its digit but comes back
// whole. In the last row 10 letters, a blank and 8 letters make 19, the character-name limit,
// although the 64 given would hold more.
const NameCase s_names[] = {
    { L"  Player@Example.com ", NAME_FLAG_ACCOUNT | NAME_FLAG_EXTENDED, 64, L"player@example.com", NAME_OK },
    { L"dom\\user", NAME_FLAG_ACCOUNT | NAME_FLAG_EXTENDED, 64, L"dom\\user", NAME_OK },
    { L"dom\\user", NAME_FLAG_ACCOUNT, 64, L"dom\\user", NAME_ERROR_CHARACTER },
    { L"a b@c.d", NAME_FLAG_ACCOUNT | NAME_FLAG_EXTENDED, 64, L"a b@c.d", NAME_ERROR_CHARACTER },
    { L"   ", NAME_FLAG_ACCOUNT, 64, L"", NAME_ERROR_SHORT },
    { L"abcdef", NAME_FLAG_ACCOUNT, 4, L"abc", NAME_ERROR_LONG },
    { L"  mAry   aNNE ", 0, 20, L"Mary Anne", NAME_OK },
    { L"x", 0, 20, L"X", NAME_ERROR_SHORT },
    { L"Bob2", 0, 20, L"Bob2", NAME_ERROR_CHARACTER },
    { L"abcdefghij klmnopqrstu", 0, 64, L"Abcdefghij Klmnopqr", NAME_ERROR_LONG },
};

TEST(GameLib, NameCopyFormatted) {
    for (const NameCase & c : s_names) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.chars);
        // Must hold the largest chars value in the table, 64.
        wchar_t out[64];
        EXPECT_EQ(NameCopyFormatted(out, c.in, c.chars, c.flags), c.result);
        EXPECT_STREQ(out, c.out);
    }
    wchar_t out[4];
    // A null name counts as an empty one, and out is still terminated.
    EXPECT_EQ(NameCopyFormatted(out, nullptr, 4, NAME_FLAG_ACCOUNT), NAME_ERROR_SHORT);
    EXPECT_STREQ(out, L"");
}

struct NormalizeCase {
    const wchar_t * in;
    const wchar_t * out;
    int result;
};
// Only blanks start a word, so the letter after the apostrophe in "o'neil" stays small. A tab
// counts as a blank and comes out as a space.
const NormalizeCase s_normalized[] = {
    { L"aria  windmere", L"Aria Windmere", NAME_OK },
    { L"  ARIA\tWINDMERE  ", L"Aria Windmere", NAME_OK },
    { L"Aria Windmere", L"Aria Windmere", NAME_OK },
    { L"o'neil mc", L"O'neil Mc", NAME_OK },
    { L" a ", L"A", NAME_ERROR_SHORT },
    { L"", L"", NAME_ERROR_SHORT },
};

TEST(GameLib, NameNormalize) {
    for (const NormalizeCase & c : s_normalized) {
        SCOPED_TRACE(testing::Message() << c.out);
        // A writable copy for the in-place edit; inputs must stay under 32 characters, as wcscpy
        // checks no bound.
        wchar_t name[32];
        wcscpy(name, c.in);
        EXPECT_EQ(NameNormalize(name), c.result);
        EXPECT_STREQ(name, c.out);
    }
}

} // namespace

namespace {

// The chat's character rules: '#' for each refused character, the flags of
// the failures, the cut of a long text.
struct ChatRuleCase {
    const wchar_t * in;
    int territory;
    bool unrestricted;
    unsigned chars;
    const wchar_t * out;
    unsigned flags;
};
// The second row splits its literal because a hex escape takes in every hex digit that follows,
// and b is one.
const ChatRuleCase s_chatRuleCases[] = {
    { L"hello, world!", 0, false, 122, L"hello, world!", 0 },
    { L"a\x0001"
      L"b",
        0, true, 122, L"a#b", CHAT_TEXT_INVALID },
    { L"\x4e00\xac00", 0, false, 122, L"##", CHAT_TEXT_NOT_ALLOWED },
    { L"\x4e00\xac00", 1, false, 122, L"\x4e00\xac00", 0 },
    { L"\x4e00\x3042\xac00", 3, false, 122, L"\x4e00\x3042#", CHAT_TEXT_NOT_ALLOWED },
    { L"\x4e00\xac00", 0, true, 122, L"\x4e00\xac00", 0 },
    { L"\x0101\x0007\xac00", 2, false, 122, L"\x0101##", CHAT_TEXT_INVALID | CHAT_TEXT_NOT_ALLOWED },
    { L"abcdef", 0, false, 4, L"abc", CHAT_TEXT_TOO_LONG },
    { L"", 0, false, 1, L"", 0 },
    // A territory outside the table checks only invalid characters.
    { L"\xac00\x0002", 9, false, 122, L"\xac00#", CHAT_TEXT_INVALID },
    { L"\xac00", -1, false, 122, L"\xac00", 0 },
};

TEST(GameLib, ChatCharacterRules) {
    for (const ChatRuleCase & c : s_chatRuleCases) {
        SCOPED_TRACE(testing::Message() << c.territory << " " << (unsigned)c.in[0]);
        wchar_t out[128];
        // Starts at a value no row expects, so a call that leaves the flags unwritten fails.
        unsigned flags = 99;
        const int result = ChatTextValidate(out, c.in, c.chars, c.territory, c.unrestricted, &flags);
        EXPECT_STREQ(out, c.out);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(result, c.flags ? CHAT_TEXT_FAILED : 0);
    }
}

} // namespace
