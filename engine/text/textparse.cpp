// The parser's passes over coded text: ready ids, keys and substitution of
// string templates.
#include "engine/text/textlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/str.h"

namespace {

// Characters 1 to 9 cannot stand in a literal segment; a template that
// holds them yields this control character, which the decoder's final
// check turns into the empty text with its log line.
constexpr wchar_t TEXT_CHAR_INVALID = 0x1A;

// The ready ids of one text (nested ones recursively); *hasStrings is set
// when the text holds a string segment. Returns after the end word.
const wchar_t * Collect (const wchar_t * data, const wchar_t * term, TArray<uint32_t> * ids, bool * hasStrings) {
    for (;;) {
        const unsigned w = (uint16_t)*data;
        if (w == TERM_FINAL || w == TERM_INTERMEDIATE)
            return data + 1;
        if (w == CONCAT_LITERAL) {
            data = CParser::SkipLiteral(data + 1, term, true);
            continue;
        }
        if (w == CONCAT_CODED)
            ++data;
        if (hasStrings)
            *hasStrings = true;
        const uint32_t id = CParser::ReadValue(&data, term, true);
        if ((uint16_t)*data & WORD_BIT_MORE)
            data = CParser::SkipValue(data, term, true);
        bool ready = true;
        while ((uint16_t)*data > CONCAT_LITERAL) {
            if (IsParamSegment((uint16_t)*data)) {
                bool inner = false;
                data = Collect(data + 1, term, ids, &inner);
                if (inner)
                    ready = false;
            } else {
                data = CParser::SkipParam(data, term, true);
            }
        }
        if (ready)
            ids->ArrayAdd(id);
    }
}

const wchar_t * FindKeyIn (const wchar_t * data, const wchar_t * term, uint32_t stringId, uint64_t * key) {
    for (;;) {
        const unsigned w = (uint16_t)*data;
        if (w == TERM_FINAL || w == TERM_INTERMEDIATE)
            return data + 1;
        if (w == CONCAT_LITERAL) {
            data = CParser::SkipLiteral(data + 1, term, true);
            continue;
        }
        if (w == CONCAT_CODED)
            ++data;
        const uint32_t id = CParser::ReadValue(&data, term, true);
        if ((uint16_t)*data & WORD_BIT_MORE) {
            const uint64_t value = CParser::ReadValue64(&data, term, true);
            if (id == stringId)
                *key = value;
        }
        while ((uint16_t)*data > CONCAT_LITERAL) {
            if (IsParamSegment((uint16_t)*data))
                data = FindKeyIn(data + 1, term, stringId, key);
            else
                data = CParser::SkipParam(data, term, true);
        }
    }
}

// Whether the segment whose parameters start at data holds no string
// segment in its coded parameters.
bool IsReady (const wchar_t * data, const wchar_t * term) {
    TArray<uint32_t> scratch;
    while ((uint16_t)*data > CONCAT_LITERAL) {
        if (IsParamSegment((uint16_t)*data)) {
            bool inner = false;
            data = Collect(data + 1, term, &scratch, &inner);
            if (inner)
                return false;
        } else {
            data = CParser::SkipParam(data, term, true);
        }
    }
    return true;
}

void AddChar (TArray<wchar_t> * dest, wchar_t ch) {
    dest->ArrayAdd(ch > 0 && ch < STRING_CHAR_FIRST ? TEXT_CHAR_INVALID : ch);
}

void AddText (TArray<wchar_t> * dest, const wchar_t text[]) {
    for (; *text; ++text)
        dest->ArrayAdd(*text);
}

void WriteNumber (TArray<wchar_t> * dest, uint32_t value) {
    wchar_t digits[12];
    unsigned count = 0;
    do {
        digits[count++] = (wchar_t)(L'0' + value % 10);
        value /= 10;
    } while (value);
    const bool one = count == 1 && digits[0] == L'1';
    for (unsigned i = count; i-- > 0;) {
        dest->ArrayAdd(digits[i]);
        if (i && !(i % 3))
            AddText(dest, L"[sep]");
    }
    AddText(dest, one ? L"[sing]" : L"[plur]");
}

struct TokenName {
    const wchar_t * name; // the five characters after the %
    unsigned code;
};
const TokenName s_tokens[] = {
    { L"num1%", 1 },
    { L"num2%", 2 },
    { L"num3%", 3 },
    { L"num4%", 4 },
    { L"num5%", 5 },
    { L"num6%", 6 },
    { L"str1%", 7 },
    { L"str2%", 8 },
    { L"str3%", 9 },
};

// Fills the template in from the parameters at params; returns the
// position after them.
const wchar_t * SubstituteTemplate (const wchar_t * params, const wchar_t * term, const wchar_t * templ, TArray<wchar_t> * dest) {
    const wchar_t * t = templ;
    while (*t) {
        if (*t != L'%') {
            AddChar(dest, *t++);
            continue;
        }
        if (t[1] == L'%') {
            dest->ArrayAdd(L'%');
            t += 2;
            continue;
        }
        const uint32_t hash = StrHashI(t + 1, 5);
        const wchar_t * close = StrChr(t + 1, L'%');
        if (!close)
            break;
        t = close + 1;
        unsigned code = 0;
        for (const TokenName & token : s_tokens)
            if (StrHashI(token.name) == hash)
                code = token.code;
        if (!code)
            continue;
        for (const wchar_t * p = params; (uint16_t)*p > CONCAT_LITERAL;) {
            const unsigned c = (uint16_t)*p - WORD_VALUE_BASE;
            const bool match = c == code || (code >= TEXT_PARAM_LITERAL_FIRST && c == code + 3);
            if (!match) {
                if (IsParamSegment((uint16_t)*p))
                    p = CParser::Validate(p + 1, term, true);
                else
                    p = CParser::SkipParam(p, term, true);
                continue;
            }
            ++p;
            if (c <= TEXT_PARAM_NUMBER_LAST) {
                WriteNumber(dest, CParser::ReadValue(&p, term, true));
            } else if (c <= TEXT_PARAM_LITERAL_LAST) {
                for (; *p != TERM_INTERMEDIATE; ++p)
                    dest->ArrayAdd(*p);
            } else {
                while (*p != TERM_INTERMEDIATE) {
                    ASSERT(*p == CONCAT_LITERAL);
                    for (++p; *p != TERM_INTERMEDIATE; ++p)
                        dest->ArrayAdd(*p);
                    ++p;
                }
            }
            break;
        }
    }
    while ((uint16_t)*params > CONCAT_LITERAL) {
        if (IsParamSegment((uint16_t)*params))
            params = CParser::Validate(params + 1, term, true);
        else
            params = CParser::SkipParam(params, term, true);
    }
    return params;
}

const wchar_t * SubstituteIn (const wchar_t * data, const wchar_t * term, uint32_t stringId, const wchar_t * templ, TArray<wchar_t> * dest, TArray<uint32_t> * ids, bool * stillHasStrings, bool * substituted) {
    for (;;) {
        const unsigned w = (uint16_t)*data;
        if (w == TERM_FINAL || w == TERM_INTERMEDIATE) {
            dest->ArrayAdd((wchar_t)w);
            return data + 1;
        }
        if (w == CONCAT_LITERAL) {
            const wchar_t * end = CParser::SkipLiteral(data + 1, term, true);
            dest->ArrayAppend(data, (unsigned)(end - data));
            data = end;
            continue;
        }
        const wchar_t * segment = data;
        if (w == CONCAT_CODED)
            ++data;
        const uint32_t id = CParser::ReadValue(&data, term, true);
        if ((uint16_t)*data & WORD_BIT_MORE)
            data = CParser::SkipValue(data, term, true);
        if (id == stringId && IsReady(data, term)) {
            if (substituted)
                *substituted = true;
            dest->ArrayAdd(CONCAT_LITERAL);
            data = SubstituteTemplate(data, term, templ, dest);
            dest->ArrayAdd(TERM_INTERMEDIATE);
            continue;
        }
        if (stillHasStrings)
            *stillHasStrings = true;
        dest->ArrayAppend(segment, (unsigned)(data - segment));
        bool innerStrings = false;
        bool innerSubstituted = false;
        while ((uint16_t)*data > CONCAT_LITERAL) {
            if (IsParamSegment((uint16_t)*data)) {
                dest->ArrayAdd(*data);
                data = SubstituteIn(data + 1, term, stringId, templ, dest, ids, &innerStrings, &innerSubstituted);
            } else {
                const wchar_t * end = CParser::SkipParam(data, term, true);
                dest->ArrayAppend(data, (unsigned)(end - data));
                data = end;
            }
        }
        if (!innerStrings && innerSubstituted)
            ids->ArrayAdd(id);
    }
}

} // namespace

void CParser::CollectReady(const wchar_t * data, const wchar_t * term, TArray<uint32_t> * ids) {
    Collect(data, term, ids, nullptr);
}

uint64_t CParser::FindKey(const wchar_t * data, const wchar_t * term, uint32_t stringId) {
    uint64_t key = 0;
    FindKeyIn(data, term, stringId, &key);
    return key;
}

void CParser::Substitute(const wchar_t * data, const wchar_t * term, uint32_t stringId, const wchar_t * templ, TArray<wchar_t> * dest, TArray<uint32_t> * ids) {
    SubstituteIn(data, term, stringId, templ, dest, ids, nullptr, nullptr);
}
