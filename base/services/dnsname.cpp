// Server host names: prefix, number, index suffix and base domain.
#include "base/services/dnsname.h"

#include "base/rtl/err.h"
#include "base/rtl/str.h"

#include "base/services/svclocal.h"

static const char * const s_dnsBaseNames[] = {
    "zq-game.example",
    "platform.publisher.example",
};

void DnsNameBuild (int dnsBase, const wchar_t prefix[], unsigned number, int index, unsigned chars, wchar_t buffer[], unsigned flags) {
    ASSERT((unsigned)dnsBase < arrsize(s_dnsBaseNames));

    wchar_t suffix[4] = L"";
    if (index != 1 || (flags & DNSNAME_FLAG_INDEX_ONE))
        StrPrintf(suffix, arrsize(suffix), L".%d", index);
    const wchar_t * tail = (flags & DNSNAME_FLAG_QUALIFIED) ? L"." : L"";
    StrPrintf(buffer, chars, L"%s%u%s.%S%s", prefix, number, suffix, s_dnsBaseNames[dnsBase], tail);
}
