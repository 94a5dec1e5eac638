// The clipboard's Unicode text.
#pragma once

#include "base/rtl/array.h"

// Appends at most maxChars - 1 characters of the clipboard's Unicode text
// to text (which must be empty), then a terminator, and returns the text.
// An unavailable clipboard gives the empty text.
const wchar_t * OsClipboardGetText (unsigned maxChars, TArray<wchar_t> * text);

// Replaces the clipboard's contents by a copy of text; nothing happens when
// the clipboard cannot be opened.
void OsClipboardSetText (const wchar_t text[]);
