// OS text: conversion between wide text and the ANSI code page, the
// system's error texts and window texts.
#pragma once

#include <cstdint>

struct HWND__;

// Converts wide text to the ANSI code page. Returns the bytes written, the
// terminator not counted. Text that does not fit is cut and terminated at
// the last byte of dest, and destChars - 1 is returned; a capacity of 0
// writes nothing and returns 0.
unsigned OsStrToAnsi (char dest[], const wchar_t src[], unsigned destChars);

// Converts ANSI text to wide text, with the same rules in characters.
unsigned OsStrToWide (wchar_t dest[], const char src[], unsigned destChars);

// The system's text for a system error code, line breaks turned into
// spaces and trailing blanks removed; the empty text when the system has
// none. chars must not be 0.
void OsFormatSystemError (unsigned error, unsigned chars, wchar_t dest[]);

// A window's title text (empty when it has none) and setting it.
void OsGetWindowText (HWND__ * window, wchar_t dest[], unsigned chars);
bool OsSetWindowText (HWND__ * window, const wchar_t text[]);
