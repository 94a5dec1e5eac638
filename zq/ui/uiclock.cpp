// The clock control.
#include "zq/ui/uistatus.h"

#include "base/os/win32/ostime.h"
#include "base/rtl/time.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/pref/pref.h"

namespace {

// Shows the time in a text child and keeps it current with a timer that each refresh sets again.
// Create makes the child and starts the timer, and ClockProc passes the timer message to Refresh,
// which picks the time source by the clock preference. A preference change only resets the timer,
// so the text is changed in Refresh alone.
constexpr uint32_t TIMER_REFRESH = 0;
constexpr float REFRESH_SECONDS = 1.0f;

void Create (FrameId f) {
    const FrameId text = FrameCreate(f, 0xA4000, UI_CLOCK_CHILD_TEXT, CtlTextProc, nullptr, nullptr);
    FrameSetTextStyle(text, 11);
    FrameSendMessage(text, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)24), nullptr);
    FrameSetMouseFlags(f, 0, 0xffffffff);
    FrameSubscribe(f, UI_MSG_PREF_VALUE_CHANGED);
    FrameSubscribe(f, FRAME_MSG_TICK);
    FrameSetTimer(f, TIMER_REFRESH, REFRESH_SECONDS);
}

void Refresh (FrameId f) {
    // Set before the early returns below, so the timer keeps running even while the text is
    // missing or hidden.
    FrameSetTimer(f, TIMER_REFRESH, REFRESH_SECONDS);
    const FrameId text = FrameGetChild(f, UI_CLOCK_CHILD_TEXT);
    if (!text)
        return;
    // Only the format bits are kept from the system's clock format; case 2 adds the UTC bit
    // itself.
    uint32_t flags = OsTimeGetClockFormat() & (CONST_CLOCK_24_HOUR | CONST_CLOCK_AM_PM | CONST_CLOCK_LEADING_ZERO);
    uint64_t time;
    switch (PrefGetValue(PREF_VALUE_CLOCK)) {
        case 1:
            time = TimeGetFileTime();
            break;
        case 2:
            time = MissionCliGetServerTime();
            flags |= CONST_CLOCK_UTC;
            break;
        default:
            FrameShow(text, 0);
            return;
    }
    FrameShow(text, 1);
    CtlTextSetCodedText(text, ConstTimeFormatClock(time, flags));
}

} // namespace

int32_t ClockProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            Create(hdr.frameId);
            break;
        case FRAME_MSG_LAYOUT: {
            const auto & l = *static_cast<const FrameMsgLayout *>(msg);
            if (const FrameId text = FrameGetChild(hdr.frameId, UI_CLOCK_CHILD_TEXT))
                FrameSetRect(text, { 0, 0 }, { l.width, l.height });
            break;
        }
        case FRAME_MSG_MEASURE: {
            const int32_t answer = FrameDefProc(hdr, msg, result);
            auto * m = static_cast<FrameMsgMeasure *>(msg);
            // Asks for all the space offered, in place of the default answer's size.
            if (m && m->size)
                *m->size = { m->width, m->height };
            return answer;
        }
        case FRAME_MSG_TIMER:
            if (static_cast<const FrameMsgTimer *>(msg)->code == TIMER_REFRESH)
                Refresh(hdr.frameId);
            return 0;
        case UI_MSG_PREF_VALUE_CHANGED:
            if (msg && static_cast<const PrefMsgChanged *>(msg)->id == PREF_VALUE_CLOCK) {
                // The old timer goes first, then a delay of 0 brings the refresh on through the
                // timer message instead of up to a second later.
                FrameKillTimer(hdr.frameId, TIMER_REFRESH);
                FrameSetTimer(hdr.frameId, TIMER_REFRESH, 0);
            }
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
