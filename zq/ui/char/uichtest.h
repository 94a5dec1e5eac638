// The character selection's test helpers.
#pragma once

#include "base/rtl/str.h"
#include "zq/ui/char/uichsummary.h"

namespace uichtest {

// A character of the account whose summary names its last map.
inline CharacterInfo Character (const wchar_t name[], unsigned mapId) {
    CharacterInfo info = {};
    StrCopy(info.characterName, name, GC_CHARACTER_CHARS);
    CharSummary summary;
    CharSummaryInit(&summary);
    summary.mapId = mapId;
    info.summaryBytes = CharSummaryEncode(summary, info.summary);
    return info;
}

} // namespace uichtest
