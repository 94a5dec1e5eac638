// The account's feature counts.
#include "zq/account/cli/accountcli.h"

#include "base/rtl/log.h"
#include "engine/frame/frame.h"
#include "zq/net/cli/gclogin.h"

namespace {

// Holds feature counts set during the run in a fixed table and announces each change, with the
// login's counts as the fallback for features not set here.
struct Feature {
    bool set;
    uint32_t count;
    uint32_t value;
};
Feature s_features[ACCOUNT_FEATURES_MAX];

} // namespace

bool AccountCliSetFeature (unsigned feature, uint32_t count, uint32_t value) {
    if (feature >= ACCOUNT_FEATURES_MAX) {
        LogMsg(2, "Account: feature %u refused", feature);
        return false;
    }
    // Stored before the broadcast, so a handler that asks for the count gets the new one.
    s_features[feature] = { true, count, value };
    UiMsgAccountFeature m = { feature, count, value };
    FrameBroadcast(UI_MSG_ACCOUNT_FEATURE_CHANGED, &m, nullptr);
    return true;
}

uint32_t AccountCliGetFeatureCount (unsigned feature) {
    // A count set here wins even when it is 0.
    if (feature < ACCOUNT_FEATURES_MAX && s_features[feature].set)
        return s_features[feature].count;
    return GcGetAccountFeatureCount(feature);
}

uint32_t AccountCliFeatureGetRemaining (unsigned feature) {
    return AccountCliGetFeatureCount(feature);
}

void AccountCliFeaturesReset () {
    for (Feature & f : s_features)
        f = {};
}
