// The game library's name rules: which characters an account name (an
// e-mail address) may hold, and the copy of a name through the rules.
#pragma once

#include <cstdint>

// ValidateEmailChar and NameCopyFormatted flags.
constexpr unsigned NAME_FLAG_ACCOUNT = 0x2; // the name is an account name
constexpr unsigned NAME_FLAG_EXTENDED = 0x4; // ";" and the backslash are allowed too

// NameCopyFormatted's results: 0 keeps the rules.
constexpr int NAME_OK = 0;
constexpr int NAME_ERROR_SHORT = 27; // under 2 characters (1 for an account name)
constexpr int NAME_ERROR_CHARACTER = 28; // a character the rules do not allow
constexpr int NAME_ERROR_LONG = 30; // does not fit the destination

// The longest character name, the terminator not counted.
constexpr unsigned NAME_CHARACTER_CHARS_MAX = 19;

// Whether a character may stand in an account name: "a" to "z", "0" to
// "9", "+", "-", ".", "@", "_"; with NAME_FLAG_EXTENDED also ";" and the
// backslash. Upper-case letters are not allowed (callers lower-case first).
bool ValidateEmailChar (wchar_t ch, unsigned flags);

// Copies name into out (chars characters, the terminator included, at
// least 1): blanks at both ends are dropped. An account name
// (NAME_FLAG_ACCOUNT) is lower-cased and each character tested with
// ValidateEmailChar; a character name keeps letters and single blanks
// between words (runs of blanks collapse), each word capitalised and the
// rest lower-cased, at most NAME_CHARACTER_CHARS_MAX characters. Returns
// NAME_OK or the first rule broken; out always holds the formatted text,
// cut to fit, terminated.
int NameCopyFormatted (wchar_t out[], const wchar_t name[], unsigned chars, unsigned flags);

// Normalises a character name in place: blanks at both ends go, runs of
// blanks between words become one, each word is capitalised and the rest
// lower-cased. NAME_ERROR_SHORT under 2 characters, else NAME_OK.
int NameNormalize (wchar_t name[]);
