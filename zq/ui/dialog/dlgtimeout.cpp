// The timeout dialog.
#include "zq/ui/dialog/uidlg.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "engine/dialog/dlg.h"
#include "engine/text/text.h"

#include <cmath>
#include <new>

namespace {

struct Timeout {
    TArray<wchar_t> m_text;
};

} // namespace

int32_t DlgTimeoutProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY: {
            auto * query = static_cast<FrameClassQuery *>(msg);
            *query->baseProc = DlgMsgProc;
            break;
        }
        case FRAME_MSG_CREATE: {
            auto * timeout = new (MemAlloc(sizeof(Timeout), 0, __FILE__, __LINE__)) Timeout;
            *hdr.param = timeout;
            const wchar_t * coded = *static_cast<const wchar_t * const *>(msg);
            TextAppendCoded(&timeout->m_text, coded ? coded : TextEncode(0));
            break;
        }
        case FRAME_MSG_DESTROY:
            if (auto * timeout = static_cast<Timeout *>(*hdr.param)) {
                timeout->~Timeout();
                MemFree(timeout);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_TIMER: {
            auto * timeout = static_cast<Timeout *>(*hdr.param);
            const auto * timer = static_cast<const FrameMsgTimer *>(msg);
            const unsigned left = timer->code;
            const float rounded = std::floor(timer->elapsed + 0.5f);
            const unsigned step = rounded <= 0 ? 0 : rounded >= (float)left ? left
                                                                            : (unsigned)rounded;
            const wchar_t * text = TextEncodeFormat(DLG_TEXT_TIMEOUT, TEXT_PARAM_CODED_FIRST, timeout->m_text.Ptr(), TEXT_PARAM_NUMBER_FIRST, left - step, 0);
            FrameSendMessage(hdr.frameId, DLG_MSG_MSG_SET_TEXT, const_cast<wchar_t *>(text), nullptr);
            if (step == left) {
                const FrameId self = hdr.frameId;
                FrameNotifyParent(self, DLG_TIMEOUT_NOTIFY, 0, nullptr);
                if (FrameIsValid(self) && !FrameIsDestroying(self))
                    FrameDestroy(self);
            } else
                FrameSetTimer(hdr.frameId, left - step, 1.0f);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

void DlgTimeoutStart (FrameId frameId, unsigned seconds) {
    FrameSetTimer(frameId, seconds, 0.0f);
}
