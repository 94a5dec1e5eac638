// The localized text engine: coded text, its encoders, and decoding.
//
// Every text the user sees is built and passed as coded text: 16-bit words
// ended by TERM_FINAL that name strings of the per-language string files by
// id, with their parameters. Values (string ids, numbers, keys) are written
// in base 0x7F00, most significant digit first; every word of a value but
// the last has WORD_BIT_MORE set, and every value word is at least
// WORD_VALUE_BASE once that bit is masked off. A text is a chain of string
// segments (an id, an optional 64-bit key, parameters 257..271 with their
// values) and literal segments (CONCAT_LITERAL, characters,
// TERM_INTERMEDIATE), joined by CONCAT_CODED.
//
// Everything here works on the calling thread's text context (property
// slot 6) and takes no locks. Encoders return words in per-thread buffers
// that stay valid until the thread's next TextRecycleBuffers. Decoding is
// asynchronous: the result function may run before TextDecode returns.
#pragma once

#include "base/rtl/arrayfwd.h"
#include "base/rtl/exe/archfmt.h"

#include <cstdint>

constexpr wchar_t TERM_FINAL = 0;
constexpr wchar_t TERM_INTERMEDIATE = 1;
constexpr wchar_t CONCAT_CODED = 2;
constexpr wchar_t CONCAT_LITERAL = 3;
constexpr wchar_t STRING_CHAR_FIRST = 10;
constexpr unsigned WORD_VALUE_BASE = 256;
constexpr unsigned WORD_BIT_MORE = 0x8000;
constexpr unsigned WORD_VALUE_RADIX = 0x7F00;

// Parameter codes (the word is WORD_VALUE_BASE plus the code).
constexpr unsigned TEXT_PARAM_NUMBER_FIRST = 1; // 1..6: numbers
constexpr unsigned TEXT_PARAM_NUMBER_LAST = 6;
constexpr unsigned TEXT_PARAM_LITERAL_FIRST = 7; // 7..9: plain text
constexpr unsigned TEXT_PARAM_LITERAL_LAST = 9;
constexpr unsigned TEXT_PARAM_CODED_FIRST = 10; // 10..12: nested coded text
constexpr unsigned TEXT_PARAM_CODED_LAST = 12;
constexpr unsigned TEXT_PARAM_REF_FIRST = 13; // 13..15: references (TextEncodePlain)
constexpr unsigned TEXT_PARAM_REF_LAST = 15;

constexpr unsigned LANGUAGES = 18;
constexpr unsigned LANGUAGE_ENGLISH = 0;
constexpr unsigned LANGUAGE_KOREAN = 1;
constexpr unsigned LANGUAGE_FRENCH = 2;
constexpr unsigned LANGUAGE_GERMAN = 3;
constexpr unsigned LANGUAGE_ITALIAN = 4;
constexpr unsigned LANGUAGE_SPANISH = 5;
constexpr unsigned LANGUAGE_JAPANESE = 8;

// Encoders. Pairs are (code, value) ended by a code of 0: codes 1..6 and
// 13..15 take an unsigned 32-bit number, 7..9 a plain wide string, 10..12 a
// coded text. A buffer holds nothing or one coded text with its TERM_FINAL.
// A string id marked in the security bits encodes as string id 0 (logged).
const wchar_t * TextEncode (uint32_t stringId);
const wchar_t * TextEncodeFormat (uint32_t stringId, ...);
const wchar_t * TextEncodeTo (TArray<wchar_t> * buffer, uint32_t stringId);
const wchar_t * TextEncodeFormatTo (TArray<wchar_t> * buffer, uint32_t stringId, ...);
// The first string id of coded (and its key) with new parameters.
const wchar_t * TextEncodeCodedFormat (const wchar_t coded[], ...);
// Resolves the reference parameters of codes firstCode..lastCode: the
// resolver's coded text becomes a coded parameter, a null result an empty
// literal one. Never fails: an invalid result is the text of string id 0.
using FTextResolveProc = const wchar_t * (*)(uint32_t value);
const wchar_t * TextEncodePlain (const wchar_t coded[], unsigned firstCode, unsigned lastCode, FTextResolveProc resolver);
const wchar_t * TextAppend (TArray<wchar_t> * buffer, uint32_t stringId);
const wchar_t * TextAppendFormat (TArray<wchar_t> * buffer, uint32_t stringId, ...);
const wchar_t * TextAppendCoded (TArray<wchar_t> * buffer, const wchar_t coded[]);
// The existing text may be empty; the result then begins with
// CONCAT_CODED, which TextValidateCoded and TextDecode refuse.
const wchar_t * TextConcatCoded (const wchar_t existing[], const wchar_t coded[]);
const wchar_t * TextConcat (const wchar_t existing[], uint32_t stringId);
const wchar_t * TextConcatFormat (const wchar_t existing[], uint32_t stringId, ...);
// Hands every temporary buffer back; keeps at most 16 free.
void TextRecycleBuffers ();

// True when coded is a whole valid coded text that starts with a string
// id. Coded text from outside is checked with it before any other use.
bool TextValidateCoded (const wchar_t coded[]);

// Settings.
using FTextDownloadProc = void (*)(FileId fileId);
void TextSetDownloadFunc (FTextDownloadProc downloadFunc, unsigned stringsPerFile);
// File i of the language holds strings [i * stringsPerFile, (i + 1) *
// stringsPerFile); paths are names or id paths.
void TextSetLanguageFiles (unsigned language, unsigned fileCount, const wchar_t * const paths[]);
// The string file of that archive id cannot be had (the file server does
// not hold it): the texts waiting for it get the empty text now, not after
// the file's wait, and a language other than the current one counts from
// then on as one without string files (refused by TextSetLanguage, its
// texts read in English). An id of no string file is ignored.
void TextSetFileUnavailable (FileId fileId);
void TextSetStringCount (unsigned count, const uint32_t securityBits[]);
// Refuses (false, nothing changed) a language from LANGUAGES up, and one
// without string files once any language has them.
bool TextSetLanguage (unsigned language);
unsigned TextGetLanguage ();
void TextSetGender (unsigned gender);
// Advances the string cache's clock: drops strings unused for a minute,
// polls the string files and delivers arrived strings.
void TextUpdate (unsigned elapsedMs);

// Decoding. The result function is called once per decode with the
// parameter and the text, which is valid during the call only.
using FTextResultProc = void (*)(uintptr_t param, const wchar_t text[]);
struct TextDecodeRequest;
TextDecodeRequest * TextDecode (const wchar_t coded[], FTextResultProc resultFunc, uintptr_t param);
// No active decode with this function and parameter calls it any more.
void TextDecodeCancel (FTextResultProc resultFunc, uintptr_t param);
