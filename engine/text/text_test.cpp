// Coded text: values, validation, the encoders and the buffers.
#include "engine/text/texttest.h"

#include "base/rtl/testcatch.h"

#include <set>

namespace {

Words ValueWords (uint64_t value) {
    TArray<wchar_t> buffer;
    TextWriteValue(&buffer, value);
    return Words(buffer.begin(), buffer.end());
}

TEST(TextValue, WritesBase0x7F00MostSignificantFirst) {
    struct Case {
        uint64_t value;
        Words words;
    };
    const Case cases[] = {
        { 0, { 0x0100 } },
        { 32511, { 0x7FFF } },
        { 32512, { 0x8101, 0x0100 } },
        { 65536, { 0x8102, 0x0300 } },
        { 70000, { 0x8102, 0x1470 } },
        { 0xFFFFFFFF, { 0x8104, 0x8908, 0x08FF } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ValueWords(c.value), c.words);
    }
}

TEST(TextValue, ReadsBackWhatIsWritten) {
    const uint64_t values[] = { 0, 1, 255, 32511, 32512, 1000000, 0x7F00ull * 0x7F00, 0xFFFFFFFF, 0x0123456789ABCDEFull, ~0ull };
    for (uint64_t value : values) {
        SCOPED_TRACE(value);
        TArray<wchar_t> buffer;
        TextWriteValue(&buffer, value);
        const wchar_t * p = buffer.Ptr();
        EXPECT_EQ(CParser::ReadValue64(&p, buffer.Term(), true), value);
        EXPECT_EQ(p, buffer.Term());
        p = buffer.Ptr();
        EXPECT_EQ(CParser::ReadValue(&p, buffer.Term(), true), (uint32_t)value);
    }
}

struct ValidateCase {
    const char * what;
    Words words;
    bool valid; // CParser::Validate over the whole text reaches its end
    bool coded; // TextValidateCoded
};

const ValidateCase s_validateCases[] = {
    { "the end word alone", { 0 }, true, false },
    { "string id 0", { 256, 0 }, true, true },
    { "an id with numbers", { 261, 257, 0x8102, 0x1470, 258, 300, 0 }, true, true },
    { "a final TERM_INTERMEDIATE", { 256, 1 }, false, false },
    { "TERM_INTERMEDIATE at top level", { 256, 1, 256, 0 }, false, false },
    { "an id with a key", { 261, 0x8101, 0x0100, 0 }, true, true },
    { "a key of one word", { 261, 0x0200, 0 }, false, false },
    { "a literal parameter with 0", { 261, 263, 'a', 0 }, false, false },
    { "a literal parameter with 5", { 261, 263, 'a', 5, 1, 0 }, false, false },
    { "a literal parameter with a line feed", { 261, 263, 10, 1, 0 }, true, true },
    { "a 1 inside a literal parameter", { 261, 263, 'a', 1, 'b', 1, 0 }, false, false },
    { "word 272 as a parameter", { 261, 272, 0 }, false, false },
    { "word 256 as a parameter", { 261, 256, 0 }, false, false },
    { "a nested text starting with a literal", { 261, 266, 3, 'x', 1, 1, 0 }, true, true },
    { "a nested text starting with CONCAT_CODED", { 261, 266, 2, 262, 1, 0 }, true, true },
    { "a nested text ended by TERM_FINAL", { 261, 266, 262, 0 }, false, false },
    { "a leading CONCAT_CODED", { 2, 261, 0 }, true, false },
    { "a leading literal segment", { 3, 'a', 1, 0 }, true, false },
    { "a string after a literal segment", { 261, 3, 'a', 1, 262, 0 }, true, true },
    { "two ids without CONCAT_CODED", { 261, 300, 0 }, false, false },
    { "joined segments", { 261, 2, 262, 263, 'x', 1, 3, 'y', 1, 0 }, true, true },
    { "a word from 4 to 9", { 261, 5, 0 }, false, false },
    { "a control character in a literal segment", { 261, 3, 'a', 7, 1, 0 }, false, false },
    { "CONCAT_CODED at the end", { 261, 2, 0 }, false, false },
    { "an unfinished value", { 0x8101 }, false, false },
    { "a value word below 256", { 0x8101, 0x00FF, 0 }, false, false },
};

TEST(TextValidate, FollowsTheGrammar) {
    for (const ValidateCase & c : s_validateCases) {
        SCOPED_TRACE(c.what);
        const std::wstring text = Wide(c.words);
        const wchar_t * term = text.data() + text.size();
        EXPECT_EQ(CParser::Validate(text.data(), term, false) == term, c.valid);
        if (c.words.back() == 0) {
            EXPECT_EQ(TextValidateCoded(text.c_str()), c.coded);
        }
    }
}

TEST(TextValidate, StrictFaultsAreFatalAfterTheDump) {
    const std::wstring text = Wide({ 261, 272, 0 });
    CLogCapture log;
    std::string failed;
    {
        const wchar_t * term = text.data() + text.size();
        failed = AssertionOf([&] {
            CParserScope scope(text.data(), term);
            CParser::Validate(text.data(), term, true);
        });
    }
    EXPECT_NE(failed, "");
    EXPECT_TRUE(log.Contains("Text parser data string:"));
    EXPECT_TRUE(log.Contains("0105 0110 0000"));
    EXPECT_EQ(TextGetContext()->parserDebugDataStart, nullptr);
}

class TextEncodeTest : public TextTest {};

TEST_F(TextEncodeTest, EncodesIdsAndParameters) {
    EXPECT_EQ(WordsOf(TextEncode(0)), (Words{ 256, 0 }));
    EXPECT_EQ(WordsOf(TextEncodeFormat(5, 7, L"a[b]", 0)), (Words{ 261, 263, 'a', '\\', '[', 'b', '\\', ']', 1, 0 }));
    EXPECT_EQ(WordsOf(TextEncodeFormat(5, 1, 70000, 0)), (Words{ 261, 257, 0x8102, 0x1470, 0 }));
    const wchar_t * inner = TextEncodeFormat(6, 2, 3, 0);
    EXPECT_EQ(WordsOf(TextEncodeFormat(5, 10, inner, 8, L"\\", 0)), (Words{ 261, 266, 262, 258, 259, 1, 264, '\\', '\\', 1, 0 }));
}

// Plain parameters carry text from servers and other players: every
// character they may hold encodes to a valid text.
TEST_F(TextEncodeTest, PlainParametersAlwaysEncodeToValidText) {
    struct Case {
        const char * what;
        std::wstring text;
        Words words;
    };
    const Case cases[] = {
        { "the empty string", L"", { 261, 263, 1, 0 } },
        { "control characters 1 to 9", std::wstring(L"a\x0001\x0002\x0003\x0004\x0005\x0006\x0007\x0008\x0009"
                                                    L"b"),
            { 261, 263, 'a', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 'b', 1, 0 } },
        { "a line feed stays", L"a\nb", { 261, 263, 'a', 10, 'b', 1, 0 } },
        { "escapes beside a control character", L"[\x0001]", { 261, 263, '\\', '[', ' ', '\\', ']', 1, 0 } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        const wchar_t * coded = TextEncodeFormat(5, 7, c.text.c_str(), 0);
        EXPECT_EQ(WordsOf(coded), c.words);
        EXPECT_TRUE(TextValidateCoded(coded));
    }
    // A long whisper of every character from 1 to 0xFFFF.
    std::wstring every;
    for (unsigned ch = 1; ch <= 0xFFFF; ++ch)
        every.push_back((wchar_t)ch);
    EXPECT_TRUE(TextValidateCoded(TextEncodeFormat(5, 8, every.c_str(), 9, L"\x0001", 0)));
}

TEST_F(TextEncodeTest, ABrokenNestedTextIsAnEmptyPlainParameter) {
    CLogCapture log;
    const std::wstring broken = Wide({ 261, 5, 0 });
    const wchar_t * coded = TextEncodeFormat(5, 10, broken.c_str(), 12, L"", 11, TextEncode(6), 0);
    EXPECT_EQ(WordsOf(coded), (Words{ 261, 263, 1, 265, 1, 267, 262, 1, 0 }));
    EXPECT_TRUE(TextValidateCoded(coded));
    EXPECT_TRUE(log.Contains("Text: nested parameter 10 is not coded text; encoded as empty."));
    EXPECT_TRUE(log.Contains("Text: nested parameter 12 is not coded text; encoded as empty."));
    EXPECT_TRUE(TextValidateCoded(TextEncodeFormat(5, 10, nullptr, 0)));
}

TEST_F(TextEncodeTest, AppendsAndConcatenates) {
    TArray<wchar_t> appended;
    TArray<wchar_t> encoded;
    EXPECT_EQ(WordsOf(TextAppend(&appended, 7)), WordsOf(TextEncodeTo(&encoded, 7)));
    EXPECT_EQ(WordsOf(TextAppendFormat(&appended, 8, 1, 2, 0)), (Words{ 263, 2, 264, 257, 258, 0 }));
    EXPECT_EQ(WordsOf(TextAppendCoded(&appended, TextEncode(9))), (Words{ 263, 2, 264, 257, 258, 2, 265, 0 }));
    // TextEncodeTo empties the buffer first.
    EXPECT_EQ(WordsOf(TextEncodeFormatTo(&appended, 4, 1, 1, 0)), (Words{ 260, 257, 257, 0 }));

    const wchar_t * first = TextEncode(7);
    EXPECT_EQ(WordsOf(TextConcat(first, 8)), (Words{ 263, 2, 264, 0 }));
    EXPECT_EQ(WordsOf(TextConcatFormat(first, 8, 2, 5, 0)), (Words{ 263, 2, 264, 258, 261, 0 }));
    EXPECT_EQ(WordsOf(TextConcatCoded(first, TextEncode(9))), (Words{ 263, 2, 265, 0 }));
    // An empty existing text gives a text that starts with CONCAT_CODED.
    const wchar_t * fromEmpty = TextConcat(L"", 8);
    EXPECT_EQ(WordsOf(fromEmpty), (Words{ 2, 264, 0 }));
    EXPECT_FALSE(TextValidateCoded(fromEmpty));
}

TEST_F(TextEncodeTest, CodedFormatKeepsTheFirstIdAndItsKey) {
    const std::wstring keyed = Wide({ 0x8101, 0x0105, 0x8101, 0x0100, 257, 300, 2, 262, 0 });
    EXPECT_EQ(WordsOf(TextEncodeCodedFormat(keyed.c_str(), 7, L"x", 0)), (Words{ 0x8101, 0x0105, 0x8101, 0x0100, 263, 'x', 1, 0 }));
    EXPECT_EQ(WordsOf(TextEncodeCodedFormat(TextEncodeFormat(5, 1, 9, 0), 0)), (Words{ 261, 0 }));
}

TEST_F(TextEncodeTest, SecuredStringsEncodeAsTheEmptyString) {
    static const uint32_t s_bits[2] = { 0x20, 0x1 }; // ids 5 and 32
    TextSetStringCount(40, s_bits);
    CLogCapture log;
    EXPECT_EQ(WordsOf(TextEncode(5)), (Words{ 256, 0 }));
    EXPECT_EQ(WordsOf(TextEncode(32)), (Words{ 256, 0 }));
    EXPECT_EQ(WordsOf(TextEncode(6)), (Words{ 262, 0 }));
    EXPECT_TRUE(log.Contains("Text: Encoding encrypted string (5). Check this string's security field."));
    EXPECT_EQ(AssertionOf([] { TextSetStringCount(41, nullptr); }), "!context->strCount || (context->strCount == count)");
}

const wchar_t * ResolveEvenCoded (uint32_t value) {
    return value % 2 ? nullptr : TextEncodeFormat(value, 1, value, 0);
}

TEST_F(TextEncodeTest, PlainResolvesReferences) {
    const wchar_t * coded = TextEncodeFormat(5, 14, 7, 13, 4, 1, 3, 10, TextEncodeFormat(6, 15, 2, 0), 0);
    EXPECT_EQ(WordsOf(TextEncodePlain(coded, 13, 15, ResolveEvenCoded)),
        (Words{ 261, 264, 1, 266, 260, 257, 260, 1, 257, 259, 266, 262, 268, 258, 257, 258, 1, 1, 0 }));
    // Without a resolver every reference becomes an empty literal.
    EXPECT_EQ(WordsOf(TextEncodePlain(TextEncodeFormat(5, 14, 7, 0), 13, 15, nullptr)), (Words{ 261, 264, 1, 0 }));
}

const wchar_t * ResolveBroken (uint32_t) {
    static const wchar_t s_broken[] = { 261, 5, 0 };
    return s_broken;
}

TEST_F(TextEncodeTest, PlainGivesTheEmptyStringForAnInvalidResult) {
    EXPECT_EQ(WordsOf(TextEncodePlain(TextEncodeFormat(5, 13, 1, 0), 13, 15, ResolveBroken)), (Words{ 256, 0 }));
}

TEST_F(TextEncodeTest, DecodingInvalidTextIsFatal) {
    EXPECT_EQ(AssertionOf([] { TextDecode(
                                   L"\x0005", [] (uintptr_t, const wchar_t *) {}, 0); }), "(codedString[0] & ~WORD_BIT_MORE) >= WORD_VALUE_BASE");
    EXPECT_NE(AssertionOf([] { TextDecode(
                                   Wide({ 261, 272, 0 }).c_str(), [] (uintptr_t, const wchar_t *) {}, 0); }), "");
    EXPECT_EQ(ITextActiveRequests(), 0u);
}

TEST_F(TextEncodeTest, RecyclingKeepsSixteenFreeBuffers) {
    std::set<const wchar_t *> first;
    for (unsigned i = 0; i < 20; ++i)
        first.insert(TextEncode(i));
    EXPECT_EQ(first.size(), 20u);
    EXPECT_EQ(ITextFreeBuffers(), 0u);
    TextRecycleBuffers();
    EXPECT_EQ(ITextFreeBuffers(), 16u);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_TRUE(first.count(TextEncode(100 + i))) << i;
    EXPECT_EQ(ITextFreeBuffers(), 0u);
    TextEncode(200);
    TextRecycleBuffers();
    EXPECT_EQ(ITextFreeBuffers(), 16u);
}

TEST_F(TextEncodeTest, BadArgumentsAreFatal) {
    EXPECT_EQ(AssertionOf([] { TextEncodeFormat(5, 7, nullptr, 0); }), "string");
    EXPECT_EQ(AssertionOf([] { TextAppendCoded(nullptr, TextEncode(1)); }), "buffer");
    EXPECT_NE(AssertionOf([] { TextEncodeCodedFormat(L"", 0); }), "");
}

} // namespace
