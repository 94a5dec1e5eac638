// What the unlock pages share: the unlock interaction and the refusal's
// message frame.
#include "zq/ui/game/vendor/vendor.h"

#include "engine/text/text.h"
#include "zq/char/cli/charinteract.h"
#include "zq/ui/uidialog.h"

bool VnUnlockSendInteract (uint32_t value) {
    CharInteractAnswer before, after;
    CharCliGetLastInteract(&before);
    CharCliSendInteract(value);
    CharCliGetLastInteract(&after);
    return after.count != before.count;
}

void VnUnlockShowFailure (FrameId page, int32_t child, const UiMsgVendorFailed & failed) {
    if (const FrameId old = FrameGetChild(page, child))
        FrameDestroy(old);
    UiCreateMessageFrame(page, child, TextEncode(VnGetTransactionErrorText(failed.error, failed.kind)));
}
