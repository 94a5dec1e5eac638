// The texts of the account's unlocks.
#include "zq/account/cli/accountcli.h"

#include "engine/text/text.h"
#include "zq/const/const.h"

bool AccountCliUnlockGetText (unsigned unlockIndex, uint32_t, const wchar_t ** title, const wchar_t ** description) {
    if (title)
        *title = nullptr;
    if (description)
        *description = nullptr;
    if (!unlockIndex || unlockIndex >= ITEM_PVP_UNLOCK_COUNT)
        return false;
    if (title)
        *title = TextEncode(ConstItemPvpGetUnlock(unlockIndex).nameText);
    if (description)
        *description = TextEncode(1);
    return true;
}
