// The name rules.
#include "net/gamelib/gamelib.h"

#include "base/rtl/err.h"

namespace {

// Formats names, either into a caller's buffer or in place. The letter helpers know only ASCII, so
// results do not depend on the locale and an accented letter does not count as a letter. In a
// character name a word-start flag, set by blanks, picks Upper or Lower for the next character.
bool IsBlank (wchar_t ch) {
    return ch == L' ' || ch == L'\t';
}

bool IsLetter (wchar_t ch) {
    return (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z');
}

wchar_t Lower (wchar_t ch) {
    return ch >= L'A' && ch <= L'Z' ? (wchar_t)(ch - L'A' + L'a') : ch;
}

wchar_t Upper (wchar_t ch) {
    return ch >= L'a' && ch <= L'z' ? (wchar_t)(ch - L'a' + L'A') : ch;
}

} // namespace

bool ValidateEmailChar (wchar_t ch, unsigned flags) {
    if ((ch >= L'a' && ch <= L'z') || (ch >= L'0' && ch <= L'9'))
        return true;
    switch (ch) {
        case L'+':
        case L'-':
        case L'.':
        case L'@':
        case L'_':
            return true;
        case L';':
        case L'\\':
            return (flags & NAME_FLAG_EXTENDED) != 0;
        default:
            return false;
    }
}

int NameCopyFormatted (wchar_t out[], const wchar_t name[], unsigned chars, unsigned flags) {
    ASSERT(out && chars);
    const wchar_t empty[] = L"";
    if (!name)
        name = empty;
    while (IsBlank(*name))
        ++name;
    // One past the last character that is not blank; stays 0 for a name of blanks only, so nothing
    // is copied.
    unsigned end = 0;
    for (unsigned i = 0; name[i]; ++i) {
        if (!IsBlank(name[i]))
            end = i + 1;
    }
    const bool account = (flags & NAME_FLAG_ACCOUNT) != 0;
    int result = NAME_OK;
    unsigned used = 0;
    bool wordStart = true;
    for (unsigned i = 0; i < end; ++i) {
        wchar_t ch = name[i];
        if (account) {
            // Comes before the test because ValidateEmailChar refuses upper-case letters.
            ch = Lower(ch);
            if (result == NAME_OK && !ValidateEmailChar(ch, flags))
                result = NAME_ERROR_CHARACTER;
        } else if (IsBlank(ch)) {
            // Leading blanks are already skipped, so the flag set here means a blank was just
            // written.
            if (wordStart)
                continue; // a run of blanks is one
            ch = L' ';
            wordStart = true;
        } else {
            if (result == NAME_OK && !IsLetter(ch))
                result = NAME_ERROR_CHARACTER;
            ch = wordStart ? Upper(ch) : Lower(ch);
            wordStart = false;
        }
        // Tested before each write to keep a place for the terminator: with chars 4, a fourth
        // character ends the loop.
        if (used + 1 >= chars || (!account && used >= NAME_CHARACTER_CHARS_MAX)) {
            if (result == NAME_OK)
                result = NAME_ERROR_LONG;
            break;
        }
        out[used++] = ch;
    }
    out[used] = 0;
    if (result == NAME_OK && used < (account ? 1u : 2u))
        result = NAME_ERROR_SHORT;
    return result;
}

// Works in place because used never passes i: the space put before a word replaces at least one
// blank already read. Characters that are not letters are kept without an error.
int NameNormalize (wchar_t name[]) {
    ASSERT(name);
    unsigned used = 0;
    bool wordStart = true;
    for (unsigned i = 0; name[i]; ++i) {
        const wchar_t ch = name[i];
        if (IsBlank(ch)) {
            wordStart = true;
            continue;
        }
        // While used is 0 this is the first word, which gets no space before it.
        if (wordStart && used)
            name[used++] = L' ';
        name[used++] = wordStart ? Upper(ch) : Lower(ch);
        wordStart = false;
    }
    name[used] = 0;
    return used < 2 ? NAME_ERROR_SHORT : NAME_OK;
}
