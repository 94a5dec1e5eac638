// The timeout dialog.
#include "zq/ui/dialog/uidlg.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/event/event.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/ui/controls/uictl.h"

#include <cmath>
#include <new>

namespace {

// Runs two frame procedures, a message box that counts down and an edit box that records one key.
// Both answer the messages they know and hand the others to their base through FrameDefProc. The
// message box keeps its message in a Timeout held in the frame's parameter from create to destroy,
// while the seconds left travel in the timer's code, so each tick arms the next until none are
// left. The edit box keeps no state of its own: a key's name is sent off for decoding and comes
// back as a message that fills the box.
struct Timeout {
    TArray<wchar_t> m_text;
};

} // namespace

int32_t DlgTimeoutProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY: {
            auto * query = static_cast<FrameClassQuery *>(msg);
            *query->baseProc = UiCtlDlgMsgProc;
            break;
        }
        case FRAME_MSG_CREATE: {
            // Built with placement new in memory from MemAlloc, so the destroy message has to run
            // the destructor by hand before MemFree; a plain delete would not match.
            auto * timeout = new (MemAlloc(sizeof(Timeout), 0, __FILE__, __LINE__)) Timeout;
            *hdr.param = timeout;
            const wchar_t * coded = *static_cast<const wchar_t * const *>(msg);
            // The create parameter is itself a pointer and may be null; coded text 0 then takes
            // its place, so m_text is filled either way.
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
            // The step is limited to 0..left while still a float, because casting a negative or
            // too large float to unsigned is undefined, and left - step must not wrap. With 10
            // left, 5.02 seconds round to 5 and the text shows 5; with 5 left, 60 seconds give
            // step 5 and the count ends at 0.
            const unsigned step = rounded <= 0 ? 0 : rounded >= (float)left ? left
                                                                            : (unsigned)rounded;
            const wchar_t * text = TextEncodeFormat(DLG_TEXT_TIMEOUT, TEXT_PARAM_CODED_FIRST, timeout->m_text.Ptr(), TEXT_PARAM_NUMBER_FIRST, left - step, 0);
            FrameSendMessage(hdr.frameId, DLG_MSG_MSG_SET_TEXT, const_cast<wchar_t *>(text), nullptr);
            if (step == left) {
                const FrameId self = hdr.frameId;
                FrameNotifyParent(self, DLG_TIMEOUT_NOTIFY, 0, nullptr);
                // The parent may already have destroyed the box while handling the notification,
                // so the id is tested first, and timeout is not touched after that call.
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
    // The zero delay makes the first tick show the full count: hardly any time has elapsed, so the
    // step is 0 and the one-second ticks begin from there. Started with 0 seconds, that first tick
    // ends the countdown.
    FrameSetTimer(frameId, seconds, 0.0f);
}

// The key capture box.

namespace {

constexpr uint32_t KEY_CAPTURE_DECODE_CODE = 1;
// Text 8 shows its literal parameter as it stands.
constexpr uint32_t TEXT_LITERAL = 8;

bool HoldsText (FrameId frameId) {
    uint32_t length = 0;
    FrameSendMessage(frameId, CTL_EDIT_MSG_GET_TEXT_LENGTH, nullptr, &length);
    return length != 0;
}

// A key without a name shows its code in decimal; 16 characters hold the ten digits of the largest
// 32-bit value and the terminator. The decoded name returns to KeyCaptureBoxProc under
// KEY_CAPTURE_DECODE_CODE.
void RecordKey (FrameId frameId, uint32_t key) {
    const wchar_t * name = ConstKeyGetName(key);
    wchar_t number[16];
    if (!name) {
        StrPrintf(number, 16, L"%u", key);
        name = number;
    }
    FrameDecodeText(frameId, TextEncodeFormat(TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, name, 0), KEY_CAPTURE_DECODE_CODE);
    if (FrameIsValid(frameId))
        FrameNotifyParent(frameId, KEY_CAPTURE_NOTIFY_KEY, key, nullptr);
}

// Both branches must name the same keys with the same flags, or a hotkey would stay held after the
// focus is gone. The range includes both ends.
void HoldHotkeys (FrameId frameId, bool hold) {
    if (hold) {
        FrameAddHotkey(frameId, KEY_CAPTURE_HOTKEY_ESCAPE, FRAME_KEY_HIGH);
        for (uint32_t key = KEY_CAPTURE_HOTKEY_FIRST; key <= KEY_CAPTURE_HOTKEY_LAST; ++key)
            FrameAddHotkey(frameId, key, FRAME_KEY_ANY_MODIFIERS);
    } else {
        FrameRemoveHotkey(frameId, KEY_CAPTURE_HOTKEY_ESCAPE, FRAME_KEY_HIGH);
        for (uint32_t key = KEY_CAPTURE_HOTKEY_FIRST; key <= KEY_CAPTURE_HOTKEY_LAST; ++key)
            FrameRemoveHotkey(frameId, key, FRAME_KEY_ANY_MODIFIERS);
    }
}

} // namespace

int32_t KeyCaptureBoxProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlEditProc;
            break;
        // Swallowed even while the box holds text, so that a key press does not also type its
        // character.
        case FRAME_MSG_CHAR:
            return 0;
        case FRAME_MSG_KEY_DOWN: {
            const uint32_t key = static_cast<const FrameMsgKey *>(msg)->code;
            if (key >= KEYS || key == KEY_CAPTURE_KEY_UNKNOWN)
                return 0;
            if (key == KEY_CAPTURE_KEY_ESCAPE || key == KEY_CAPTURE_KEY_ENTER || key == KEY_CAPTURE_KEY_TAB) {
                if (HoldsText(hdr.frameId))
                    break; // ordinary editing
                RecordKey(hdr.frameId, key);
                return 0;
            }
            // In an empty box this key falls through and is recorded like any other, so it can be
            // bound too.
            if (key == KEY_CAPTURE_KEY_CLEAR && HoldsText(hdr.frameId)) {
                FrameSendMessage(hdr.frameId, CTL_EDIT_MSG_SET_TEXT, const_cast<wchar_t *>(L""), nullptr);
                if (FrameIsValid(hdr.frameId))
                    FrameNotifyParent(hdr.frameId, KEY_CAPTURE_NOTIFY_KEY, (uint32_t)-1, nullptr);
                return 0;
            }
            RecordKey(hdr.frameId, key);
            return 0;
        }
        case FRAME_MSG_FOCUS:
            // A non-null msg means the focus arrives, null that it leaves.
            HoldHotkeys(hdr.frameId, msg != nullptr);
            break;
        case FRAME_MSG_DESTROY:
            // The box can go while it still has the focus, with its hotkeys held.
            FrameClearHotkeys(hdr.frameId);
            break;
        case FRAME_MSG_DECODED_TEXT: {
            const auto & decoded = *static_cast<const FrameMsgDecodedText *>(msg);
            // Decoded texts under other codes belong to the edit base.
            if (decoded.code != KEY_CAPTURE_DECODE_CODE)
                break;
            FrameSendMessage(hdr.frameId, CTL_EDIT_MSG_SET_TEXT, const_cast<wchar_t *>(decoded.text ? decoded.text : L""), nullptr);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
