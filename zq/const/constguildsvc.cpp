// The gold cost of the guild services and the names of the account features.
#include "zq/const/const.h"

#include "base/rtl/log.h"

#include <iterator>

namespace {

// The position is the service number, so a new cost must go in at its service's place.
const uint32_t s_serviceCost[CONST_GUILD_SERVICES] = {
    0,
    50000,
    50000,
    25000,
    25000,
    25000,
    10000,
    10000,
    10000,
    10000,
    10000,
    10000,
    100000,
    50000,
    50000,
};
static_assert(std::size(s_serviceCost) == CONST_GUILD_SERVICES);

} // namespace

// A result of 0 is ambiguous: service 0 costs 0, and an unknown service also returns 0 after
// logging.
uint32_t ConstGuildGetServiceCost (unsigned service) {
    if (service >= CONST_GUILD_SERVICES) {
        LogMsg(2, "Const: guild service %u has no cost", service);
        return 0;
    }
    return s_serviceCost[service];
}

namespace {

struct FeatureName {
    unsigned feature;
    uint32_t text;
};
const FeatureName s_featureNames[] = {
    { 2, 1082 },
    { 3, 1083 },
    { 4, 1084 },
    { 5, 1085 },
    { 36, 1086 },
};

} // namespace

// The feature numbers have gaps, 5 being followed by 36, so rows are searched by number. A feature
// without a row yields CONST_TEXT_NONE.
uint32_t ConstAccountFeatureGetName (unsigned feature) {
    for (const FeatureName & f : s_featureNames)
        if (f.feature == feature)
            return f.text;
    return CONST_TEXT_NONE;
}
