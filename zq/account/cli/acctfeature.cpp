// The account's features and their remaining uses.
#include "zq/account/cli/accountcli.h"

#include "zq/net/cli/gclogin.h"

uint32_t AccountCliFeatureGetRemaining (unsigned feature) {
    return GcGetAccountFeatureCount(feature);
}
