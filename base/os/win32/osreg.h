// Registry wrappers that take wide text everywhere.
//
// Failures are silent: empty texts, null keys and 0 from OsRegGetDword.
// On systems with only the ANSI registry calls, names and string data are
// converted to the ANSI code page (260 characters).
#pragma once

#include <cstdint>

struct HKEY__;
using HOsRegKey = HKEY__ *;

// The opened (or created) sub-key of parent, or null.
HOsRegKey OsRegOpenKey (HOsRegKey key, const wchar_t keyName[], unsigned access);
HOsRegKey OsRegCreateKey (HOsRegKey key, const wchar_t keyName[], unsigned access);
// Null is allowed.
void OsRegCloseKey (HOsRegKey key);

// A null parent does nothing (and returns ERROR_INVALID_HANDLE); else the
// platform's result.
long OsRegDeleteKey (HOsRegKey key, const wchar_t keyName[]);
// A null key does nothing.
void OsRegDeleteValue (HOsRegKey key, const wchar_t value[]);

// Reads a string value, cut to chars - 1 characters and terminated; the
// empty text on a null key, a missing value or a value of another type.
void OsRegGetString (HOsRegKey key, const wchar_t value[], unsigned chars, wchar_t string[]);
// 1 with the number when the value is a 32-bit number; else 0 with 0.
unsigned OsRegGetDword (HOsRegKey key, const wchar_t value[], uint32_t * result);

// Write a string value (with its terminator) or a 32-bit number. A null
// key does nothing.
void OsRegSetString (HOsRegKey key, const wchar_t value[], const wchar_t string[]);
void OsRegSetDword (HOsRegKey key, const wchar_t value[], uint32_t number);

// Reads a string value of the key "Software\<programName>", under
// HKEY_LOCAL_MACHINE or, when that key cannot be opened, under
// HKEY_CURRENT_USER; the empty text when neither exists.
void OsRegReadProgramString (const wchar_t programName[], const wchar_t valueName[], wchar_t dest[], unsigned chars);

// For tests: use the ANSI forms of the registry calls (as on systems that
// have no others).
void OsRegSetAnsiOnly (bool ansiOnly);
