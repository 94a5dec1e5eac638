// The store pages not part of the program yet.
#include "zq/ui/store/standin/storestandin.h"

#include "base/rtl/mem.h"
#include "base/rtl/str.h"

namespace {

int32_t Empty (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}

} // namespace

int32_t StorePhonePaymentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return Empty(hdr, msg, result);
}
