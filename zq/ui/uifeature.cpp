// The account unlock types by the account features that count them.
#include "zq/ui/ui.h"

#include "base/rtl/err.h"
#include "zq/account/cli/accountcli.h"
#include "zq/const/const.h"

namespace {

// The features counting each type's free unlocks (0 where one suffices),
// and the feature that names it.
struct UnlockType {
    unsigned features[2];
    unsigned nameFeature;
};
const UnlockType s_types[UI_ACCOUNT_UNLOCK_TYPES] = {
    { { 5, 0 }, 5 },
    { { 36, 0 }, 36 },
    { { 4, 0 }, 4 },
    { { 44, 2 }, 2 },
    { { 45, 3 }, 3 },
};

} // namespace

uint32_t UiGetAccountFeatureAvailable (unsigned unlockType) {
    ASSERT(unlockType < UI_ACCOUNT_UNLOCK_TYPES);
    const UnlockType & t = s_types[unlockType];
    uint32_t count = 0;
    for (unsigned feature : t.features)
        if (feature)
            count += AccountCliGetFeatureCount(feature);
    return count;
}

uint32_t UiGetAccountFeatureName (unsigned unlockType) {
    ASSERT(unlockType < UI_ACCOUNT_UNLOCK_TYPES);
    return ConstAccountFeatureGetName(s_types[unlockType].nameFeature);
}

unsigned UiGetAccountFeatureUnlockType (unsigned feature) {
    for (unsigned type = 0; type < UI_ACCOUNT_UNLOCK_TYPES; ++type)
        for (unsigned counted : s_types[type].features)
            if (counted && counted == feature)
                return type;
    return UI_ACCOUNT_UNLOCK_TYPES;
}
