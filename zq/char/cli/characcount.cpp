// The character context's current account name.
#include "zq/char/cli/charplayer.h"

#include "base/rtl/str.h"

namespace {

wchar_t s_accountName[CHAR_ACCOUNT_NAME_CHARS];

} // namespace

void CharCliSetAccountNameData (const wchar_t name[]) {
    StrCopy(s_accountName, name ? name : L"", CHAR_ACCOUNT_NAME_CHARS);
}

const wchar_t * CharCliGetAccountNameData () {
    return s_accountName;
}
