// Strings and characters: both widths through one set of templates.
#include "base/rtl/str.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

const uint32_t s_hashTable[16] = {
    0x92B9A528,
    0x25D4FC88,
    0xEDCBEFB8,
    0x51063A80,
    0x91341C61,
    0x0261229D,
    0x726F48ED,
    0xCE1C088C,
    0x76253EB5,
    0x31E3A0DE,
    0xA2AAD215,
    0xCA7D6D27,
    0xA5F98970,
    0x0541C365,
    0x3C14FF04,
    0x5056AF4F,
};

// The value a character is compared and hashed by: wide code units are
// unsigned, narrow bytes signed.
inline int CharValue (char ch) {
    return (signed char)ch;
}
inline int CharValue (wchar_t ch) {
    return (uint16_t)ch;
}

template <class T>
inline T FoldLower (T ch) {
    return (ch >= 'A' && ch <= 'Z') ? (T)(ch + ('a' - 'A')) : ch;
}

template <class T>
inline T FoldUpper (T ch) {
    return (ch >= 'a' && ch <= 'z') ? (T)(ch - ('a' - 'A')) : ch;
}

template <class T>
unsigned TStrLen (const T str[]) {
    const T * p = str;
    while (*p)
        ++p;
    return (unsigned)(p - str);
}

template <class T, bool FOLD>
int TStrCmp (const T a[], const T b[], unsigned max) {
    for (; max; --max, ++a, ++b) {
        int ca = CharValue(FOLD ? FoldLower(*a) : *a);
        int cb = CharValue(FOLD ? FoldLower(*b) : *b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            break;
    }
    return 0;
}

template <class T, class C>
T * TStrChr (T str[], C ch, unsigned max) {
    for (; max; --max, ++str) {
        if (*str == ch)
            return str;
        if (!*str)
            break;
    }
    return nullptr;
}

template <class T, class C>
T * TStrChrR (T str[], C ch) {
    T * last = nullptr;
    for (; *str; ++str) {
        if (*str == ch)
            last = str;
    }
    return last;
}

template <class T, bool FOLD>
const T * TStrStr (const T str[], const T pattern[]) {
    for (;; ++str) {
        unsigned i = 0;
        for (; pattern[i]; ++i) {
            T a = str[i];
            T b = pattern[i];
            if (FOLD) {
                a = FoldLower(a);
                b = FoldLower(b);
            }
            if (a != b)
                break;
        }
        if (!pattern[i])
            return str;
        if (!*str)
            return nullptr;
    }
}

// Copies up to chars - 1 characters and terminates; returns the count.
template <class T>
unsigned TStrCopy (T dst[], const T src[], unsigned chars) {
    if (!chars)
        return 0;
    unsigned copied = 0;
    while (copied + 1 < chars && src[copied]) {
        dst[copied] = src[copied];
        ++copied;
    }
    dst[copied] = 0;
    return copied;
}

template <class T>
void TStrCat (T dst[], const T src[], unsigned chars) {
    unsigned len = 0;
    while (len < chars && dst[len])
        ++len;
    if (len == chars) {
        // No terminator within the capacity: end the text at its last unit.
        if (chars)
            dst[chars - 1] = 0;
        return;
    }
    TStrCopy(dst + len, src, chars - len);
}

template <class T>
T * TStrDup (const T str[]) {
    unsigned bytes = (TStrLen(str) + 1) * sizeof(T);
    return static_cast<T *>(MemDup(str, bytes, 0, __FILE__, __LINE__));
}

template <class T, bool FOLD>
uint32_t TStrHash (const T str[], unsigned max) {
    uint32_t h = 0xE2C15C9D;
    uint32_t a = 0x2170A28A;
    uint32_t r = 0x325D1EAE;
    for (; max && *str; --max, ++str) {
        uint32_t c = (uint32_t)CharValue(FOLD ? FoldUpper(*str) : *str);
        h = c ^ (h << 3);
        a += s_hashTable[h & 15];
        r ^= a + h;
    }
    return r;
}

// The formatter's raw result mapped to the rule of StrPrintf: -1 (cut) or
// a result that fills the capacity leaves chars - 1 characters.
template <class T>
unsigned PrintfResult (T dst[], unsigned count, int result) {
    ASSERT(result <= (int)count);
    if (result < 0 || result == (int)count) {
        dst[count - 1] = 0;
        return count - 1;
    }
    return (unsigned)result;
}

inline bool IsSeparator (wchar_t ch, const wchar_t separators[]) {
    return ch && TStrChr(separators, ch, STR_UNBOUNDED) != nullptr;
}

// Takes the next token from *cursor, handing its characters to add.
template <class F>
bool TokenizeInto (const wchar_t ** cursor, const wchar_t separators[], F add) {
    const wchar_t * p = *cursor;
    bool quoted = false;
    while (IsSeparator(*p, separators)) {
        if (*p++ == L'"') {
            quoted = true;
            break;
        }
    }
    const wchar_t * start = p;
    for (; *p; ++p) {
        if (quoted ? *p == L'"' : IsSeparator(*p, separators))
            break;
        add(*p);
    }
    bool found = quoted || p != start;
    if (quoted && *p == L'"')
        ++p;
    *cursor = p;
    return found;
}

// Formats into the array from its terminator on, trying 128 characters of
// room and doubling it until the output fits.
template <class T>
void TStrArrayPrintfV (TArray<T> * dest, const T format[], va_list args) {
    unsigned start = dest->Count();
    if (start) {
        ASSERT(!*dest->Top());
        --start;
    }
    for (unsigned room = 128;; room *= 2) {
        dest->ArraySetCount(start + room);
        va_list attempt;
        va_copy(attempt, args);
        unsigned written = StrPrintfV(dest->Ptr() + start, room, format, attempt);
        va_end(attempt);
        if (written + 1 < room) {
            dest->ArrayTruncate(start + written + 1);
            return;
        }
    }
}

} // namespace

unsigned StrLen (const char str[]) {
    return TStrLen(str);
}
unsigned StrLen (const wchar_t str[]) {
    return TStrLen(str);
}

unsigned StrBytes (const char str[]) {
    return TStrLen(str) + 1;
}
unsigned StrBytes (const wchar_t str[]) {
    return (TStrLen(str) + 1) * sizeof(wchar_t);
}

int StrCmp (const char a[], const char b[], unsigned max) {
    return TStrCmp<char, false>(a, b, max);
}
int StrCmp (const wchar_t a[], const wchar_t b[], unsigned max) {
    return TStrCmp<wchar_t, false>(a, b, max);
}
int StrCmpI (const char a[], const char b[], unsigned max) {
    return TStrCmp<char, true>(a, b, max);
}
int StrCmpI (const wchar_t a[], const wchar_t b[], unsigned max) {
    return TStrCmp<wchar_t, true>(a, b, max);
}

const char * StrChr (const char str[], char ch, unsigned max) {
    return TStrChr(str, ch, max);
}
const wchar_t * StrChr (const wchar_t str[], wchar_t ch, unsigned max) {
    return TStrChr(str, ch, max);
}
char * StrChr (char str[], char ch, unsigned max) {
    return TStrChr(str, ch, max);
}
wchar_t * StrChr (wchar_t str[], wchar_t ch, unsigned max) {
    return TStrChr(str, ch, max);
}

const char * StrChrR (const char str[], char ch) {
    return TStrChrR(str, ch);
}
const wchar_t * StrChrR (const wchar_t str[], wchar_t ch) {
    return TStrChrR(str, ch);
}
char * StrChrR (char str[], char ch) {
    return TStrChrR(str, ch);
}
wchar_t * StrChrR (wchar_t str[], wchar_t ch) {
    return TStrChrR(str, ch);
}

const char * StrStr (const char str[], const char pattern[]) {
    return TStrStr<char, false>(str, pattern);
}
const wchar_t * StrStr (const wchar_t str[], const wchar_t pattern[]) {
    return TStrStr<wchar_t, false>(str, pattern);
}
char * StrStr (char str[], const char pattern[]) {
    return const_cast<char *>(TStrStr<char, false>(str, pattern));
}
wchar_t * StrStr (wchar_t str[], const wchar_t pattern[]) {
    return const_cast<wchar_t *>(TStrStr<wchar_t, false>(str, pattern));
}
const char * StrStrI (const char str[], const char pattern[]) {
    return TStrStr<char, true>(str, pattern);
}
const wchar_t * StrStrI (const wchar_t str[], const wchar_t pattern[]) {
    return TStrStr<wchar_t, true>(str, pattern);
}
char * StrStrI (char str[], const char pattern[]) {
    return const_cast<char *>(TStrStr<char, true>(str, pattern));
}
wchar_t * StrStrI (wchar_t str[], const wchar_t pattern[]) {
    return const_cast<wchar_t *>(TStrStr<wchar_t, true>(str, pattern));
}

unsigned StrCopy (char dst[], const char src[], unsigned chars) {
    return chars - TStrCopy(dst, src, chars);
}
void StrCopy (wchar_t dst[], const wchar_t src[], unsigned chars) {
    TStrCopy(dst, src, chars);
}
unsigned StrCopyLen (wchar_t dst[], const wchar_t src[], unsigned chars) {
    return TStrCopy(dst, src, chars);
}

void StrCat (char dst[], const char src[], unsigned chars) {
    TStrCat(dst, src, chars);
}
void StrCat (wchar_t dst[], const wchar_t src[], unsigned chars) {
    TStrCat(dst, src, chars);
}

char * StrDup (const char str[]) {
    return TStrDup(str);
}
wchar_t * StrDup (const wchar_t str[]) {
    return TStrDup(str);
}

void StrLower (wchar_t str[], unsigned max) {
    for (; max > 1 && *str; --max, ++str)
        *str = FoldLower(*str);
}

void StrCopyLower (wchar_t dst[], const wchar_t src[], unsigned chars) {
    if (!chars)
        return;
    unsigned i = 0;
    for (; i + 1 < chars && src[i]; ++i)
        dst[i] = FoldLower(src[i]);
    dst[i] = 0;
}

wchar_t CharToLowerLatin1 (wchar_t ch) {
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 192 && ch <= 214) || (ch >= 217 && ch <= 221))
        return (wchar_t)(ch + 32);
    return ch;
}

char CharHexDigit (unsigned value) {
    return "0123456789ABCDEF"[value & 15];
}

// msvcrt's own formatters keep the Windows conventions (%s the format's
// width, %S the other; -1 and no terminator when the output is cut).
unsigned StrPrintfV (char dst[], unsigned chars, const char format[], va_list args) {
    if (!chars)
        return 0;
    unsigned count = chars;
    int result = _vsnprintf(dst, count, format, args);
    return PrintfResult(dst, count, result);
}

unsigned StrPrintfV (wchar_t dst[], unsigned chars, const wchar_t format[], va_list args) {
    if (!chars)
        return 0;
    unsigned count = chars;
    int result = _vsnwprintf(dst, count, format, args);
    return PrintfResult(dst, count, result);
}

unsigned StrPrintf (char dst[], unsigned chars, const char format[], ...) {
    va_list args;
    va_start(args, format);
    unsigned result = StrPrintfV(dst, chars, format, args);
    va_end(args);
    return result;
}

unsigned StrPrintf (wchar_t dst[], unsigned chars, const wchar_t format[], ...) {
    va_list args;
    va_start(args, format);
    unsigned result = StrPrintfV(dst, chars, format, args);
    va_end(args);
    return result;
}

void StrArrayPrintfV (TArray<char> * dest, const char format[], va_list args) {
    TStrArrayPrintfV(dest, format, args);
}

void StrArrayPrintfV (TArray<wchar_t> * dest, const wchar_t format[], va_list args) {
    TStrArrayPrintfV(dest, format, args);
}

void StrArrayPrintf (TArray<char> * dest, const char format[], ...) {
    va_list args;
    va_start(args, format);
    TStrArrayPrintfV(dest, format, args);
    va_end(args);
}

void StrArrayPrintf (TArray<wchar_t> * dest, const wchar_t format[], ...) {
    va_list args;
    va_start(args, format);
    TStrArrayPrintfV(dest, format, args);
    va_end(args);
}

int StrToInt (const char str[], const char ** end, int base) {
    char * stop;
    int value = (int)strtol(str, &stop, base);
    if (end)
        *end = stop;
    return value;
}
int StrToInt (const wchar_t str[], const wchar_t ** end, int base) {
    wchar_t * stop;
    int value = (int)wcstol(str, &stop, base);
    if (end)
        *end = stop;
    return value;
}
unsigned StrToUnsigned (const char str[], const char ** end, int base) {
    char * stop;
    unsigned value = (unsigned)strtoul(str, &stop, base);
    if (end)
        *end = stop;
    return value;
}
unsigned StrToUnsigned (const wchar_t str[], const wchar_t ** end, int base) {
    wchar_t * stop;
    unsigned value = (unsigned)wcstoul(str, &stop, base);
    if (end)
        *end = stop;
    return value;
}
float StrToFloat (const char str[], const char ** end) {
    char * stop;
    float value = (float)strtod(str, &stop);
    if (end)
        *end = stop;
    return value;
}

uint32_t StrHash (const char str[], unsigned max) {
    return TStrHash<char, false>(str, max);
}
uint32_t StrHash (const wchar_t str[], unsigned max) {
    return TStrHash<wchar_t, false>(str, max);
}
uint32_t StrHashI (const wchar_t str[], unsigned max) {
    return TStrHash<wchar_t, true>(str, max);
}

unsigned StrToUtf8 (char dst[], const wchar_t src[], unsigned dstBytes) {
    unsigned written = 0;
    for (; *src; ++src) {
        unsigned ch = (uint16_t)*src;
        unsigned need = ch < 0x80 ? 1 : ch < 0x800 ? 2
                                                   : 3;
        if (written + need + 1 > dstBytes)
            break;
        if (need == 1) {
            dst[written++] = (char)ch;
        } else if (need == 2) {
            dst[written++] = (char)(0xC0 | (ch >> 6));
            dst[written++] = (char)(0x80 | (ch & 0x3F));
        } else {
            dst[written++] = (char)(0xE0 | (ch >> 12));
            dst[written++] = (char)(0x80 | ((ch >> 6) & 0x3F));
            dst[written++] = (char)(0x80 | (ch & 0x3F));
        }
    }
    if (written < dstBytes)
        dst[written] = 0;
    return written;
}

unsigned StrUtf8Bytes (const wchar_t src[], unsigned max) {
    unsigned bytes = 1;
    for (; max && *src; --max, ++src) {
        unsigned ch = (uint16_t)*src;
        bytes += ch < 0x80 ? 1 : ch < 0x800 ? 2
                                            : 3;
    }
    return bytes;
}

unsigned StrFromUtf8 (wchar_t dst[], const char src[], unsigned dstChars) {
    if (!dstChars)
        return 0;
    const unsigned char * p = reinterpret_cast<const unsigned char *>(src);
    unsigned written = 0;
    while (*p && written + 1 < dstChars) {
        unsigned lead = *p++;
        unsigned ch;
        unsigned more;
        if (lead < 0x80) {
            ch = lead;
            more = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            ch = lead & 0x1F;
            more = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            ch = lead & 0x0F;
            more = 2;
        } else {
            continue;
        }
        unsigned length = more;
        bool cut = false;
        for (; more; --more) {
            unsigned next = *p;
            if (!next) {
                cut = true;
                break;
            }
            ++p;
            if ((next & 0xC0) == 0x80)
                ch = (ch << 6) | (next & 0x3F);
        }
        if (cut)
            break;
        // An overlong form (C0 80 for U+0000, C0 AF for '/') would smuggle a
        // terminator or a separator past checks of the encoded text.
        if ((length == 1 && ch < 0x80) || (length == 2 && ch < 0x800))
            ch = 0xFFFD;
        dst[written++] = (wchar_t)ch;
    }
    dst[written] = 0;
    return written;
}

bool StrTokenize (const wchar_t ** cursor, wchar_t token[], unsigned chars, const wchar_t separators[]) {
    unsigned offset = 0;
    bool found = TokenizeInto(cursor, separators, [&] (wchar_t ch) {
        if (offset + 1 < chars)
            token[offset++] = ch;
    });
    ASSERT(offset < chars);
    token[offset] = 0;
    return found;
}

template <class TDest>
static bool TokenizeArray (const wchar_t ** cursor, TDest * destArray, const wchar_t separators[]) {
    ASSERT(!destArray->Count());
    bool found = TokenizeInto(cursor, separators, [&] (wchar_t ch) { destArray->ArrayAdd(ch); });
    destArray->ArrayAdd(0);
    return found;
}

bool StrTokenizeArray (const wchar_t ** cursor, TArray<wchar_t> * destArray, const wchar_t separators[]) {
    return TokenizeArray(cursor, destArray, separators);
}

bool StrTokenizeArray (const wchar_t ** cursor, TArray<wchar_t, ArrayWiping> * destArray, const wchar_t separators[]) {
    return TokenizeArray(cursor, destArray, separators);
}
