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

// The chat's character rules. ChatTextValidate copies source into dest
// (destChars characters, the terminator included, at least 1), putting '#'
// in place of each character of no known class (CHAT_TEXT_INVALID) and,
// unless unrestricted, of each character outside the classes the
// territory (0..CHAT_TERRITORIES - 1) allows (CHAT_TEXT_NOT_ALLOWED); a
// longer source is cut (CHAT_TEXT_TOO_LONG). A territory outside the table
// checks only for invalid characters (logged). *flags receives the failure
// flags; the result is CHAT_TEXT_FAILED when any is set, else 0.
constexpr unsigned CHAT_TERRITORIES = 8;
constexpr unsigned CHAT_TEXT_TOO_LONG = 0x1;
constexpr unsigned CHAT_TEXT_INVALID = 0x2;
constexpr unsigned CHAT_TEXT_NOT_ALLOWED = 0x8;
constexpr int CHAT_TEXT_FAILED = 138;
int ChatTextValidate (wchar_t dest[], const wchar_t source[], unsigned destChars, int territory, bool unrestricted, unsigned * flags);
