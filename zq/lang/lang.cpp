#include "zq/lang/lang.h"

#include "base/os/win32/ossysteminfo.h"
#include "base/rtl/err.h"

namespace {

struct LangName {
    unsigned id;
    unsigned nameText;
    unsigned altNameText;
};
const LangName s_names[LANG_ENUM_COUNT] = {
    { 0, 2563, 57796 },
    { 1, 2564, 57797 },
    { 2, 2565, 57798 },
    { 3, 2566, 57799 },
    { 4, 2567, 57800 },
    { 5, 2568, 57801 },
    { 6, 2569, 57802 },
    { 7, 2570, 57803 },
    { 8, 57795, 57804 },
    { 9, 44179, 57805 },
    { 10, 58781, 58782 },
    { 17, 2572, 57806 },
};

struct EnumTable {
    unsigned ids[LANG_ENUM_COUNT];
    unsigned nameTexts[LANG_ENUM_COUNT];
    unsigned systemLanguage;
    bool built;
};
EnumTable s_langEnumLUT;

const LangName * Find (unsigned id) {
    for (const LangName & n : s_names)
        if (n.id == id)
            return &n;
    return nullptr;
}

void Build () {
    if (!s_langEnumLUT.built)
        LangInitialize(OsGetDefaultLanguage());
}

} // namespace

void LangInitialize (unsigned systemLanguage) {
    EnumTable & t = s_langEnumLUT;
    t.systemLanguage = systemLanguage;
    unsigned n = 0;
    if (Find(systemLanguage))
        t.ids[n++] = systemLanguage;
    for (const LangName & name : s_names)
        if (!(n && name.id == t.ids[0]))
            t.ids[n++] = name.id;
    for (unsigned i = 0; i < LANG_ENUM_COUNT; ++i)
        t.nameTexts[i] = Find(t.ids[i])->nameText;
    t.built = true;
}

unsigned LangGetCount () {
    return LANG_ENUM_COUNT;
}

unsigned LangEnum (unsigned position) {
    Build();
    ASSERT(position < LANG_ENUM_COUNT);
    return s_langEnumLUT.ids[position];
}

bool LangIsValid (unsigned id) {
    return id <= 5 || id == 7;
}

unsigned LangValidate (unsigned id) {
    if (LangIsValid(id))
        return id;
    Build();
    return LangIsValid(s_langEnumLUT.systemLanguage) ? s_langEnumLUT.systemLanguage : 0;
}

unsigned LangGetNameTextId (unsigned id) {
    const LangName * n = Find(id);
    return n ? n->nameText : LANG_NO_NAME_TEXT;
}

unsigned LangGetAltNameTextId (unsigned id) {
    const LangName * n = Find(id);
    return n ? n->altNameText : LANG_NO_NAME_TEXT;
}
