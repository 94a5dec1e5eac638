// The library's string routines.
#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_os.h"
#include <cstring>

namespace ovra {

size_t StrLen (const char * s) {
    return strlen(s);
}

char * StrCopy (char * dst, const char * src) {
    return strcpy(dst, src);
}

// Copies up to and including the terminator, or n characters if none is met first, and then dst
// gets no terminator: with n = 3, "abcd" leaves just a, b and c.
char * StrCopyN (char * dst, const char * src, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        dst[i] = src[i];
        if (src[i] == 0)
            break;
    }
    return dst;
}

char * StrCat (char * dst, const char * src) {
    return strcat(dst, src);
}

// n limits the characters taken from src, not the size of dst: dst needs room for its own text, n
// more characters and a terminator.
char * StrCatN (char * dst, const char * src, size_t n) {
    return strncat(dst, src, n);
}

char StrLowerChar (char c) {
    return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c;
}

int StrCmp (const char * a, const char * b) {
    return strcmp(a, b);
}

int StrCmpN (const char * a, const char * b, size_t n) {
    return strncmp(a, b, n);
}

int StrICmpN (const char * a, const char * b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // The cast to unsigned char sorts characters above 127 after the ASCII ones, whatever the
        // sign of char.
        int ca = (unsigned char)StrLowerChar(a[i]);
        int cb = (unsigned char)StrLowerChar(b[i]);
        // When ca equals cb, a zero ca means both strings ended here, which is how StrICmp can
        // pass SIZE_MAX and still stop.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
    return 0;
}

int StrICmp (const char * a, const char * b) {
    return StrICmpN(a, b, SIZE_MAX);
}

const char * StrStr (const char * text, const char * needle) {
    size_t needleLength = strlen(needle);
    if (needleLength == 0)
        return text;
    // rest is the length left at text, so memcmp stays inside the string: "cd" in "abcd" is tried
    // at rest 4, 3 and 2, and found at 2.
    for (size_t rest = strlen(text); rest >= needleLength; --rest, ++text)
        if (memcmp(text, needle, needleLength) == 0)
            return text;
    return nullptr;
}

int MemCmp (const void * a, const void * b, size_t n) {
    return memcmp(a, b, n);
}

void * MemMove (void * dst, const void * src, size_t n) {
    return memmove(dst, src, n);
}

// The caller owns the copy, which is null when the allocation fails.
char * StrDup (const char * s) {
    size_t length = strlen(s);
    auto * copy = (char *)OVRA_ALLOC_RAW((uint32_t)length + 1);
    if (copy)
        memcpy(copy, s, length + 1);
    return copy;
}

const char * StrSkipWhite (const char * s) {
    while (*s == ' ' || *s == '\t' || *s == '\n')
        ++s;
    return s;
}

size_t WStrLen (const uint16_t * s) {
    size_t length = 0;
    while (s[length])
        ++length;
    return length;
}

uint16_t * WStrCopyN (uint16_t * dst, const uint16_t * src, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        dst[i] = src[i];
        if (src[i] == 0)
            break;
    }
    return dst;
}

uint16_t WStrLowerChar (uint16_t c) {
    return c >= 'A' && c <= 'Z' ? (uint16_t)(c + 32) : c;
}

int WStrICmpN (const uint16_t * a, const uint16_t * b, size_t n) {
    size_t i = 0;
    int16_t ca, cb;
    // Testing ca alone for the end is enough, since the loop goes on only while both units are
    // equal.
    do {
        ca = (int16_t)WStrLowerChar(a[i]);
        cb = (int16_t)WStrLowerChar(b[i]);
        ++i;
    } while (ca != 0 && ca == cb && i < n);
    return ca - cb;
}

} // namespace ovra
