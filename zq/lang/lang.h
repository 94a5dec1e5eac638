// Language ids: the order the language chooser lists them in (the user's
// system language first), the text ids of their names, and which ids the
// second language use accepts.
//
// Ids: 0 English, 1 Korean, 2 French, 3 German, 4 Italian, 5 Spanish,
// 6 Chinese (traditional), 7 Chinese (simplified), 8 Japanese, 9 Polish,
// 10 Russian, and 17.
#pragma once

constexpr unsigned LANG_ENUM_COUNT = 12;
// The name text of an id that has none.
constexpr unsigned LANG_NO_NAME_TEXT = 100298;

unsigned LangGetCount ();
// The id at a chooser position (below LANG_ENUM_COUNT).
unsigned LangEnum (unsigned position);
bool LangIsValid (unsigned id);
// A valid id as it is; otherwise the system language when that is valid,
// else English.
unsigned LangValidate (unsigned id);
unsigned LangGetNameTextId (unsigned id);
unsigned LangGetAltNameTextId (unsigned id);

// Builds the chooser order for a system language (the start-up does it
// with the user's locale).
void LangInitialize (unsigned systemLanguage);
