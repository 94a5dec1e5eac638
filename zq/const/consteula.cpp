// The licence rows and the professions' chapters.
#include "zq/const/const.h"

#include "base/rtl/err.h"

namespace {

// Made-up file ids of the licence texts, one per language; territories 0
// and 2 have no licence to accept.
constexpr ConstEula s_eulas[CONST_EULA_TERRITORIES] = {
    { 0, 0, {} },
    { 1, 3, { 0x31000, 0x31001, 0x31002, 0x31003, 0x31004, 0x31005, 0x31006, 0x31007, 0x31008, 0x31009, 0x3100a } },
    { 2, 0, {} },
    { 3, 2, { 0x31010, 0x31011, 0x31012, 0x31013, 0x31014, 0x31015, 0x31016, 0x31017, 0x31018, 0x31019, 0x3101a } },
    { 4, 1, { 0x31020, 0x31021, 0x31022, 0x31023, 0x31024, 0x31025, 0x31026, 0x31027, 0x31028, 0x31029, 0x3102a } },
    { 5, 4, { 0x31030, 0x31031, 0x31032, 0x31033, 0x31034, 0x31035, 0x31036, 0x31037, 0x31038, 0x31039, 0x3103a } },
    { 6, 1, { 0x31040, 0x31041, 0x31042, 0x31043, 0x31044, 0x31045, 0x31046, 0x31047, 0x31048, 0x31049, 0x3104a } },
};

constexpr uint8_t s_professionChapters[CONST_PROFESSIONS] = { 0, 0, 0, 0, 0, 0, 0, 2, 2, 3, 3 };

} // namespace

const ConstEula * ConstEulaGet (unsigned territory) {
    ASSERT(territory < CONST_EULA_TERRITORIES);
    return &s_eulas[territory];
}

unsigned ConstCharGetProfessionChapter (unsigned profession) {
    ASSERT(profession < CONST_PROFESSIONS);
    return s_professionChapters[profession];
}
