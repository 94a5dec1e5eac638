// Coded text: validation, the value readers and the value writer.
#include "engine/text/textlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

// A grammar rule: fatal in strict mode, a null result otherwise.
#define PARSER_CHECK(cond)                                 \
    do {                                                   \
        if (!(cond)) {                                     \
            if (strict)                                    \
                CParser::Fatal(#cond, __FILE__, __LINE__); \
            return nullptr;                                \
        }                                                  \
    } while (0)

void TextLogWords (const wchar_t * data, unsigned count) {
    wchar_t line[8 * 5 + 1];
    unsigned used = 0;
    for (unsigned i = 0; i < count; ++i) {
        StrPrintf(line + used, arrsize(line) - used, L"%04x ", (unsigned)(uint16_t)data[i]);
        used += 5;
        if (used == 40 || i + 1 == count) {
            LogMsg(2, L"%s", line);
            used = 0;
        }
    }
}

void CParser::Fatal(const char expr[], const char path[], int line) {
    TextContext * context = TextGetContext();
    const wchar_t * start = context->parserDebugDataStart;
    const wchar_t * term = context->parserDebugDataTerm;
    if (start && term > start && start[0]) {
        LogMsg(2, "Text parser data string:");
        TextLogWords(start, (unsigned)(term - start));
        LogMsg(2, L"");
    }
    if (context->parserDebugTemplate) {
        LogMsg(2, "Text parser substitute string %u:", context->parserDebugStringId);
        TextLogWords(context->parserDebugTemplate, StrLen(context->parserDebugTemplate));
        LogMsg(2, L"");
    }
    ErrAssertFailed(expr, path, line);
}

// A pass started from inside another (a resolver that encodes, a check of
// a parameter) leaves the outer pass's fields alone.
CParserScope::CParserScope(const wchar_t * data, const wchar_t * term) {
    TextContext * context = TextGetContext();
    m_outer = context->parserDebugDataStart != nullptr;
    if (m_outer)
        return;
    ASSERT(!context->parserDebugDataTerm);
    context->parserDebugDataStart = data;
    context->parserDebugDataTerm = term;
}

CParserScope::~CParserScope() {
    if (m_outer)
        return;
    TextContext * context = TextGetContext();
    context->parserDebugDataStart = nullptr;
    context->parserDebugDataTerm = nullptr;
    context->parserDebugStringId = 0;
    context->parserDebugTemplate = nullptr;
}

const wchar_t * CParser::SkipValue(const wchar_t * data, const wchar_t * term, bool strict) {
    for (;;) {
        PARSER_CHECK(data < term);
        const unsigned w = (uint16_t)*data++;
        PARSER_CHECK((w & ~WORD_BIT_MORE) >= WORD_VALUE_BASE);
        if (!(w & WORD_BIT_MORE))
            return data;
    }
}

uint32_t CParser::ReadValue(const wchar_t ** data, const wchar_t * term, bool strict) {
    return (uint32_t)ReadValue64(data, term, strict);
}

uint64_t CParser::ReadValue64(const wchar_t ** data, const wchar_t * term, bool strict) {
    uint64_t value = 0;
    const wchar_t * p = *data;
    while (p < term) {
        const unsigned w = (uint16_t)*p++;
        if (strict && (w & ~WORD_BIT_MORE) < WORD_VALUE_BASE)
            Fatal("(*data & ~WORD_BIT_MORE) >= WORD_VALUE_BASE", __FILE__, __LINE__);
        const uint64_t digit = (uint64_t)((w & ~WORD_BIT_MORE) - WORD_VALUE_BASE);
        if (!(w & WORD_BIT_MORE)) {
            value += digit;
            break;
        }
        value = (value + digit) * WORD_VALUE_RADIX;
    }
    *data = p;
    return value;
}

const wchar_t * CParser::SkipLiteral(const wchar_t * data, const wchar_t * term, bool strict) {
    for (;;) {
        PARSER_CHECK(data < term);
        PARSER_CHECK((*data == TERM_INTERMEDIATE) || (*data >= STRING_CHAR_FIRST));
        if (*data++ == TERM_INTERMEDIATE)
            return data;
    }
}

const wchar_t * CParser::SkipParam(const wchar_t * data, const wchar_t * term, bool strict) {
    PARSER_CHECK(data < term);
    PARSER_CHECK(IsParam((uint16_t)*data));
    PARSER_CHECK(!IsParamSegment((uint16_t)*data));
    if (IsParamLiteral((uint16_t)*data))
        return SkipLiteral(data + 1, term, strict);
    PARSER_CHECK(IsParamNumeric((uint16_t)*data));
    return SkipValue(data + 1, term, strict);
}

const wchar_t * CParser::SkipId(const wchar_t * data, const wchar_t * term, bool strict) {
    data = SkipValue(data, term, strict);
    if (data && data < term && ((uint16_t)*data & WORD_BIT_MORE))
        data = SkipValue(data, term, strict);
    return data;
}

const wchar_t * CParser::Validate(const wchar_t * data, const wchar_t * term, bool strict) {
    for (;;) {
        PARSER_CHECK(data < term);
        unsigned w = (uint16_t)*data;
        if (w == TERM_INTERMEDIATE) {
            PARSER_CHECK(data + 1 < term);
            return data + 1;
        }
        if (w == TERM_FINAL) {
            PARSER_CHECK(data + 1 == term);
            return term;
        }
        if (w == CONCAT_LITERAL) {
            data = SkipLiteral(data + 1, term, strict);
            if (!data)
                return nullptr;
            continue;
        }
        if (w == CONCAT_CODED)
            ++data;
        data = SkipId(data, term, strict);
        if (!data)
            return nullptr;
        for (;;) {
            PARSER_CHECK(data < term);
            w = (uint16_t)*data;
            if (w <= CONCAT_LITERAL)
                break;
            if (IsParamSegment(w)) {
                data = Validate(data + 1, term, strict);
                if (!data)
                    return nullptr;
                // A nested text ends with TERM_INTERMEDIATE, never with the
                // whole text's end.
                PARSER_CHECK(data < term);
                continue;
            }
            data = SkipParam(data, term, strict);
            if (!data)
                return nullptr;
        }
    }
}

bool TextValidateCoded (const wchar_t coded[]) {
    if (!coded || !IsValueWord((uint16_t)coded[0]))
        return false;
    const wchar_t * term = coded + StrLen(coded) + 1;
    return CParser::Validate(coded, term, false) == term;
}

void TextWriteValue (TArray<wchar_t> * dest, uint64_t value) {
    if (value < WORD_VALUE_RADIX) {
        dest->ArrayAdd((wchar_t)(value + WORD_VALUE_BASE));
        return;
    }
    uint64_t divisor = WORD_VALUE_RADIX;
    while (value / divisor >= WORD_VALUE_RADIX)
        divisor *= WORD_VALUE_RADIX;
    while (divisor != 1) {
        dest->ArrayAdd((wchar_t)(((value / divisor) % WORD_VALUE_RADIX) + WORD_VALUE_BASE + WORD_BIT_MORE));
        divisor /= WORD_VALUE_RADIX;
    }
    dest->ArrayAdd((wchar_t)((value % WORD_VALUE_RADIX) + WORD_VALUE_BASE));
}
