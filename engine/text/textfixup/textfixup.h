// The table of grammar fix-up rules: which rule a bracketed tag names, by
// the hash of its name, for a language and the tag's position.
#pragma once

#include <cstdint>

// The kinds of rule.
constexpr uint32_t FIXUP_TYPE_BOUNDARY = 0;
constexpr uint32_t FIXUP_TYPE_ESCAPE = 1;
constexpr uint32_t FIXUP_TYPE_GENDER = 2;
constexpr uint32_t FIXUP_TYPE_PLURAL = 3;
constexpr uint32_t FIXUP_TYPE_ATTRIBUTE = 4;
constexpr uint32_t FIXUP_TYPE_ARTICLE = 5;
constexpr uint32_t FIXUP_TYPE_PARTICLE = 6;

// The language of rules for every language, and the position that matches
// both positions.
constexpr uint32_t FIXUP_LANGUAGE_ANY = 18;
constexpr uint32_t FIXUP_POSITION_AFTER_WORD = 0;
constexpr uint32_t FIXUP_POSITION_WORD_START = 1;
constexpr uint32_t FIXUP_POSITION_ANY = 2;

// The digit separator's rule: the escape of the tag "sep".
constexpr uint32_t FIXUP_ESCAPE_AUTO_DIGIT_SEPARATOR = 0x782D2CF2;

struct TextFixupData {
    uint32_t language;
    uint32_t type;
    uint32_t fixup; // the hash of the tag's name
    uint32_t position;
};
static_assert(sizeof(TextFixupData) == 16);

constexpr unsigned TEXT_FIXUP_RULES = 59;

// The first rule of the hash whose language and position match (either
// side FIXUP_LANGUAGE_ANY or FIXUP_POSITION_ANY matching all), or null.
// The rule lives as long as the program.
const TextFixupData * TextFixupLookup (uint32_t fixup, uint32_t language, uint32_t position);

// The whole table, sorted by hash, for tests.
const TextFixupData * TextFixupRules ();
