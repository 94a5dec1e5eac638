// For the game controls' tests: district counts and the interface language
// answered from a script, requests recorded.
#include "zq/ui/controls/test/uidistrictdouble.h"

#include "zq/ui/ui.h"

// The script lives for the whole process, so counts and requests carry over between tests until
// one clears them.
UiDistrictScript & UiDistrictScripted () {
    static UiDistrictScript s_script;
    return s_script;
}

uint32_t DistrictCountsGetCount (uint32_t mission, int32_t territory, uint32_t language) {
    const auto it = UiDistrictScripted().counts.find({ mission, territory });
    // With counts {5, 2}, language 1 gives 2 and language 2, past the end, gives 0.
    if (it == UiDistrictScripted().counts.end() || language >= it->second.second.size())
        return 0;
    return it->second.second[language];
}

uint32_t DistrictCountsGetState (uint32_t mission, int32_t territory) {
    const auto it = UiDistrictScripted().counts.find({ mission, territory });
    return it == UiDistrictScripted().counts.end() ? DISTRICT_COUNTS_UNKNOWN : it->second.first;
}

// Repeated requests are each kept, in call order; the scripted state stays as it was until the
// test changes it.
void DistrictCountsRequest (uint32_t mission, int32_t territory) {
    UiDistrictScripted().requested.push_back({ mission, territory });
}

unsigned UiGetLanguage (unsigned) {
    return UiDistrictScripted().language;
}
