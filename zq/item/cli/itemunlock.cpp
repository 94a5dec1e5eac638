// The unlock costs of the components an unlock vendor offers.
#include "zq/item/cli/itemcli.h"

#include "base/rtl/log.h"

#include <unordered_map>

namespace {

std::unordered_map<unsigned, uint32_t> s_unlockCosts;

} // namespace

bool ItemCliSetUnlockCost (unsigned itemId, uint32_t cost) {
    if (!itemId || (!s_unlockCosts.count(itemId) && s_unlockCosts.size() >= ITEM_DATA_MAX)) {
        LogMsg(2, "ItemCli: no unlock cost for item %u (%u items held)", itemId, ITEM_DATA_MAX);
        return false;
    }
    s_unlockCosts[itemId] = cost;
    return true;
}

void ItemCliRemoveAllUnlockCosts () {
    s_unlockCosts.clear();
}

uint32_t ItemCliGetUnlockCost (unsigned itemId) {
    const auto found = s_unlockCosts.find(itemId);
    return found == s_unlockCosts.end() ? 0 : found->second;
}
