// Character classes of the name rules and text wrapping, and ASCII case
// conversion of single characters.
#pragma once

#include <cstdint>

// Letters allowed in character names: ASCII letters, Latin-1 and Latin
// Extended-A letters, Greek and Cyrillic, Hangul, Bopomofo, kana, the CJK
// ideographs and compatibility ideographs, and the full-width letters.
bool CharIsNameLetter (unsigned codePoint);

// The index of the Unicode block of the name rules that holds codePoint,
// or -1 (CHAR_BLOCKS blocks).
constexpr unsigned CHAR_BLOCKS = 17;
int CharInRangeTable (unsigned codePoint);

// The class byte of an ideograph U+4E00 to U+9FA5, 0 for any other code
// point. Bit CHAR_CJK_CHS allows it in Simplified Chinese names,
// CHAR_CJK_CHT in Traditional Chinese, CHAR_CJK_JPN in Japanese.
constexpr uint8_t CHAR_CJK_CHS = 0x40;
constexpr uint8_t CHAR_CJK_CHT = 0x10;
constexpr uint8_t CHAR_CJK_JPN = 0x04;
constexpr unsigned CHAR_CJK_FIRST = 0x4E00;
constexpr unsigned CHAR_CJK_LAST = 0x9FA5;
uint8_t CharGetCjkClass (unsigned codePoint);

// ASCII A-Z to a-z and back; every other value unchanged.
unsigned CharToLower (unsigned codePoint);
unsigned CharToUpper (unsigned codePoint);
