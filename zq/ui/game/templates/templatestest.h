// For the template tests: skills and attributes of a profession in the
// made-up constant tables.
#pragma once

#include "zq/const/const.h"

#include <cstdint>

namespace templatestest {

// The n-th skill of the profession (0: none), or 0.
inline uint32_t SkillOf (unsigned profession, unsigned n = 0) {
    for (uint32_t id = 1; id < SKILLS; ++id)
        if (ConstSkillGetProfession(id) == profession && n-- == 0)
            return id;
    return 0;
}

// The n-th attribute of the profession, or CHAR_ATTRIBS.
inline uint32_t AttribOf (unsigned profession, unsigned n = 0) {
    for (uint32_t a = 0; a < CHAR_ATTRIBS; ++a)
        if (ConstAttribGetProfession(a) == profession && n-- == 0)
            return a;
    return CHAR_ATTRIBS;
}

} // namespace templatestest
