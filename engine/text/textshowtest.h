// For the tests of modules that encode texts: a coded text written out as
// "id(param|param)", plain parameters as their characters, numbers in
// decimal, nested texts the same way; segments joined by "+". Anything
// that is not a valid coded text is returned as it is.
#pragma once

#include "engine/text/text.h"

#include <string>

namespace texttest {

inline const wchar_t * ShowText (const wchar_t * p, std::wstring * out) {
    auto value = [&p] {
        uint32_t v = 0;
        for (;;) {
            const unsigned w = (uint16_t)*p++;
            v = v * 0x7F00 + ((w & ~WORD_BIT_MORE) - WORD_VALUE_BASE);
            if (!(w & WORD_BIT_MORE))
                return v;
        }
    };
    for (;;) {
        if (*p == CONCAT_LITERAL) {
            for (++p; *p != TERM_INTERMEDIATE; ++p)
                *out += *p;
            ++p;
        } else {
            if (*p == CONCAT_CODED)
                ++p;
            *out += std::to_wstring(value());
            if ((uint16_t)*p & WORD_BIT_MORE) // a key
                *out += L"#" + std::to_wstring(value());
            const wchar_t * sep = L"(";
            while ((uint16_t)*p > CONCAT_LITERAL) {
                const unsigned code = (uint16_t)*p++ - WORD_VALUE_BASE;
                *out += sep;
                sep = L"|";
                if (code >= TEXT_PARAM_LITERAL_FIRST && code <= TEXT_PARAM_LITERAL_LAST) {
                    for (; *p != TERM_INTERMEDIATE; ++p) {
                        if (*p == L'\\')
                            ++p;
                        *out += *p;
                    }
                    ++p;
                } else if (code >= TEXT_PARAM_CODED_FIRST && code <= TEXT_PARAM_CODED_LAST) {
                    p = ShowText(p, out);
                } else {
                    *out += std::to_wstring(value());
                }
            }
            if (*sep == L'|')
                *out += L")";
        }
        if (*p == TERM_FINAL || *p == TERM_INTERMEDIATE)
            return p + 1;
        *out += L"+";
    }
}

inline std::wstring Show (const wchar_t coded[]) {
    if (!coded || !TextValidateCoded(coded))
        return coded ? coded : L"(null)";
    std::wstring out;
    ShowText(coded, &out);
    return out;
}

// A plain string as the coded text a server sends: string id 1 with the
// string as its parameter.
inline std::wstring Coded (const wchar_t plain[]) {
    return TextEncodeFormat(1, 7, plain, 0);
}

} // namespace texttest
