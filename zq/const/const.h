// Compiled-in constant tables of the front-end screens, read only through
// these bounds-checked accessors.
#pragma once

#include <cstdint>

// Territories with a licence row, and the languages of its files.
constexpr unsigned CONST_EULA_TERRITORIES = 7;
constexpr unsigned CONST_EULA_LANGUAGES = 11;

struct ConstEula {
    uint32_t territory;
    uint32_t version; // 0: no licence to accept
    uint32_t fileIds[CONST_EULA_LANGUAGES];
};

// The licence row of a territory (below CONST_EULA_TERRITORIES).
const ConstEula * ConstEulaGet (unsigned territory);

// Professions 0..10; professions 0 to 6 come with chapter 0, 7 and 8 with
// chapter 2, 9 and 10 with chapter 3.
constexpr unsigned CONST_PROFESSIONS = 11;
unsigned ConstCharGetProfessionChapter (unsigned profession);
