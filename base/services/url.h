// The URL table, the current language and opening URLs.
//
// Every web link of the program is a row of a fixed table, named by its
// URL id. A row becomes the text of a URL for the current language; the
// language must be set (LangSetCurrent) before a row that depends on it is
// built.
#pragma once

#include <cstdint>

constexpr int LANGUAGE_INVALID = -1;

// Sets the current language of the URLs; a value outside 0 to 10 sets 0.
// Returns its argument.
int LangSetCurrent (int language);

constexpr unsigned URL_ID_NONE = 0;
constexpr unsigned URL_ID_WIKI_MAIN = 20;
constexpr unsigned URL_IDS = 52;

// Writes the URL of row urlId into buffer (chars characters with the
// terminator, cut when longer). pageName replaces the row's page where the
// row takes one; rows of a fixed address require it to be empty.
void UrlBuild (unsigned urlId, const char pageName[], unsigned chars, char buffer[]);
// UrlBuild with an empty page name.
void UrlGet (unsigned urlId, unsigned chars, char buffer[]);
// The wiki search for searchText (not empty): the text in UTF-8,
// percent-encoded, as the page of the wiki's main row.
void UrlBuildSearch (const wchar_t searchText[], unsigned chars, char buffer[]);

// Percent-encodes text into buffer (chars > 0): letters, digits and "_"
// stay, a space becomes "+", every other byte "%XX". A piece that does not
// fit whole is dropped and the text ends before it.
void UrlEncode (char buffer[], const char text[], unsigned chars);
// The room UrlEncode can need for text, terminator included.
unsigned UrlEncodedBytes (const char text[]);

// Opens a URL in the user's default browser; the shell's result is
// returned and not examined.
uintptr_t UrlOpen (const char url[]);
uintptr_t UrlOpenWide (const wchar_t url[]);
// Builds row urlId with an empty page name and opens it.
void UrlOpenId (unsigned urlId);

// The opener behind UrlOpen and UrlOpenWide; exactly one of the two texts
// is given. The default asks the shell. Tests install their own; null
// restores the default.
using FUrlOpenProc = uintptr_t (*)(const char url[], const wchar_t urlWide[]);
void UrlSetOpenProc (FUrlOpenProc proc);
