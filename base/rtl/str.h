// Strings and characters.
//
// Wide text is UTF-16 (16-bit code units, no surrogate handling), ended by
// 0; narrow text is bytes ended by 0 (the ANSI code page or UTF-8). Both
// widths share one vocabulary of bounded operations. Every size given to
// these functions is the capacity of the destination in characters (bytes
// for narrow text); every writing operation terminates its output when the
// capacity is not 0. A "max" of STR_UNBOUNDED means no bound.
//
// Case folding touches only A to Z and a to z, except CharToLowerLatin1.
#pragma once

#include "base/rtl/arrayfwd.h"

#include <cstdarg>
#include <cstdint>

constexpr unsigned STR_UNBOUNDED = (unsigned)-1;

// Characters before the terminator.
unsigned StrLen (const char str[]);
unsigned StrLen (const wchar_t str[]);

// Bytes including the terminator.
unsigned StrBytes (const char str[]);
unsigned StrBytes (const wchar_t str[]);

// Compares up to max characters, stopping after a terminator; returns -1,
// 0 or 1. Wide text compares code units unsigned, narrow text compares
// bytes as signed values.
int StrCmp (const char a[], const char b[], unsigned max = STR_UNBOUNDED);
int StrCmp (const wchar_t a[], const wchar_t b[], unsigned max = STR_UNBOUNDED);
// The same after folding A to Z to lower case in both.
int StrCmpI (const char a[], const char b[], unsigned max = STR_UNBOUNDED);
int StrCmpI (const wchar_t a[], const wchar_t b[], unsigned max = STR_UNBOUNDED);

// The first occurrence of ch within max characters, the terminator
// included (searching for 0 finds the end), or null.
const char * StrChr (const char str[], char ch, unsigned max = STR_UNBOUNDED);
const wchar_t * StrChr (const wchar_t str[], wchar_t ch, unsigned max = STR_UNBOUNDED);
char * StrChr (char str[], char ch, unsigned max = STR_UNBOUNDED);
wchar_t * StrChr (wchar_t str[], wchar_t ch, unsigned max = STR_UNBOUNDED);

// The last occurrence of ch before the terminator, or null.
const char * StrChrR (const char str[], char ch);
const wchar_t * StrChrR (const wchar_t str[], wchar_t ch);
char * StrChrR (char str[], char ch);
wchar_t * StrChrR (wchar_t str[], wchar_t ch);

// The first occurrence of pattern, or null; an empty pattern gives str.
const char * StrStr (const char str[], const char pattern[]);
const wchar_t * StrStr (const wchar_t str[], const wchar_t pattern[]);
char * StrStr (char str[], const char pattern[]);
wchar_t * StrStr (wchar_t str[], const wchar_t pattern[]);
// The same with A to Z folded in both.
const char * StrStrI (const char str[], const char pattern[]);
const wchar_t * StrStrI (const wchar_t str[], const wchar_t pattern[]);
char * StrStrI (char str[], const char pattern[]);
wchar_t * StrStrI (wchar_t str[], const wchar_t pattern[]);

// Copies up to chars - 1 characters and terminates when chars is not 0.
// The narrow form returns the capacity left after the copied characters
// (chars minus their count), so that a further copy can follow at
// dst + (chars - left).
unsigned StrCopy (char dst[], const char src[], unsigned chars);
void StrCopy (wchar_t dst[], const wchar_t src[], unsigned chars);
// As StrCopy; returns the number of characters copied.
unsigned StrCopyLen (wchar_t dst[], const wchar_t src[], unsigned chars);

// Appends src after the text in dst, cutting at chars - 1; terminates.
void StrCat (char dst[], const char src[], unsigned chars);
void StrCat (wchar_t dst[], const wchar_t src[], unsigned chars);

// A new allocator block holding a copy of str; free it with MemFree.
[[nodiscard]] char * StrDup (const char str[]);
[[nodiscard]] wchar_t * StrDup (const wchar_t str[]);

// Folds A to Z to lower case in place, at most max - 1 characters.
void StrLower (wchar_t str[], unsigned max = STR_UNBOUNDED);
// Copies src into dst while folding A to Z; terminates.
void StrCopyLower (wchar_t dst[], const wchar_t src[], unsigned chars);

// Lower case of A to Z and of the Latin-1 capitals 192 to 214 and 217 to
// 221; every other value is returned unchanged.
wchar_t CharToLowerLatin1 (wchar_t ch);

// "0123456789ABCDEF" at value & 15.
char CharHexDigit (unsigned value);

// Formatted printing with the platform's printf conventions: in a narrow
// format %s takes narrow text and %S wide text, in a wide format the other
// way round. A capacity of 0 writes nothing and returns 0. When the output
// is cut (or exactly fills the capacity) the last character becomes the
// terminator and chars - 1 is returned; otherwise the characters written.
unsigned StrPrintf (char dst[], unsigned chars, const char format[], ...);
unsigned StrPrintf (wchar_t dst[], unsigned chars, const wchar_t format[], ...);
unsigned StrPrintfV (char dst[], unsigned chars, const char format[], va_list args);
unsigned StrPrintfV (wchar_t dst[], unsigned chars, const wchar_t format[], va_list args);

// Appends formatted text to an array of characters whose count includes
// its terminator (an empty array has none); the old terminator is
// overwritten and the count afterwards includes the new one.
void StrArrayPrintf (TArray<char> * dest, const char format[], ...);
void StrArrayPrintf (TArray<wchar_t> * dest, const wchar_t format[], ...);
void StrArrayPrintfV (TArray<char> * dest, const char format[], va_list args);
void StrArrayPrintfV (TArray<wchar_t> * dest, const wchar_t format[], va_list args);

// The platform's conversions of signed and unsigned 32-bit integers; base 0
// detects 0x (hexadecimal) and a leading 0 (octal). end, when given,
// receives the position after the converted text.
int StrToInt (const char str[], const char ** end, int base);
int StrToInt (const wchar_t str[], const wchar_t ** end, int base);
unsigned StrToUnsigned (const char str[], const char ** end, int base);
unsigned StrToUnsigned (const wchar_t str[], const wchar_t ** end, int base);
// The platform's decimal conversion, returned in single precision.
float StrToFloat (const char str[], const char ** end);

// The 32-bit text hash of at most max characters, used by every hash table
// keyed by names. Narrow characters count as sign-extended bytes.
uint32_t StrHash (const char str[], unsigned max = STR_UNBOUNDED);
uint32_t StrHash (const wchar_t str[], unsigned max = STR_UNBOUNDED);
// The same with a to z taken as A to Z.
uint32_t StrHashI (const wchar_t str[], unsigned max = STR_UNBOUNDED);

// Encodes wide text as UTF-8 (one to three bytes per code unit). A
// character is written only when all its bytes fit with room for the
// terminator; encoding stops at the first that does not. Returns the bytes
// written without the terminator.
unsigned StrToUtf8 (char dst[], const wchar_t src[], unsigned dstBytes);
// Bytes of the UTF-8 form of at most max code units, terminator included.
unsigned StrUtf8Bytes (const wchar_t src[], unsigned max = STR_UNBOUNDED);
// Decodes UTF-8 of one to three bytes per character. Stray continuation
// bytes and leads of four or more bytes are skipped; a sequence cut short
// by the end of the text ends the decoding. Returns the characters written
// without the terminator.
unsigned StrFromUtf8 (wchar_t dst[], const char src[], unsigned dstChars);

// Takes the next token from *cursor into token (chars >= 1), skipping
// leading separators. When a double quote is among the separators, a token
// that starts with one runs to the next double quote, other separators
// included, and the closing quote is consumed; an unquoted token leaves the
// cursor on the separator that ended it. Characters beyond chars - 1 are
// dropped. Returns true when a token was found (a quoted empty one counts).
bool StrTokenize (const wchar_t ** cursor, wchar_t token[], unsigned chars, const wchar_t separators[]);
// The same into an empty array, with no length limit; the token is
// terminated and the count includes the terminator.
bool StrTokenizeArray (const wchar_t ** cursor, TArray<wchar_t> * destArray, const wchar_t separators[]);
// The same into an array that zeroes what it gives up, for text that may
// hold a secret.
bool StrTokenizeArray (const wchar_t ** cursor, TArray<wchar_t, ArrayWiping> * destArray, const wchar_t separators[]);
