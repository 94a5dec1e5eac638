// The network status indicator.
#include "zq/ui/uistatus.h"

#include "base/os/win32/exe/exeaddr.h"
#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtex2d.h"
#include "engine/text/text.h"
#include "zq/download/download.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gc.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"

#include <limits>
#include <new>

namespace {

// Shows the connection quality as an icon, a picture for download activity, and a tooltip with the
// figures. A timer reads the ping once a second and calls Refresh, which rebuilds the tooltip and
// picks the icon's band. Frame ticks go to Tick, which watches the download amount and decides
// when the picture shows. Each frame owns a DnStat through its parameter slot, while the icons and
// the enabled and tracking states are shared between frames.
constexpr uint32_t ART_ICONS = 0x43A9B;
constexpr uint32_t ART_ACTIVITY = 0x2310;
constexpr uint32_t TIMER_REFRESH = 0;
constexpr float REFRESH_SECONDS = 1.0f;
constexpr uint32_t TEXT_FRAME_RATE = 47357;
constexpr uint32_t TEXT_LINE_BREAK = 2;
constexpr uint32_t TEXT_PING = 47339;
constexpr uint32_t TEXT_SERVER = 47338;
constexpr uint32_t TEXT_KB = 47336;
constexpr uint32_t TEXT_MB = 47337;
constexpr uint32_t TEXT_LITERAL = 8;

HFrameImageList s_dnStatImages;
bool s_enabled;
bool s_tracking;

struct DnStat {
    FrameId m_frame = 0;
    uint32_t m_averagePing = 0;
    uint32_t m_amount = 0;
    uint32_t m_latestPing = 0;
    bool m_shown = false;
    unsigned m_band = UI_DNSTAT_BAND_NONE;
    // Seconds since the amount last changed or tracking began.
    float m_sinceChange = 0;
    // The tooltip's text, the piece being added to it and the amount's
    // words, kept from one refresh to the next.
    TArray<wchar_t> m_text;
    TArray<wchar_t> m_piece;
    TArray<wchar_t> m_amountText;
};

void Refresh (DnStat & d) {
    TArray<wchar_t> & text = d.m_text;
    // The count includes the terminator, so Ptr() can be passed on as a string.
    auto assign = [&] (const wchar_t coded[]) { text.ArrayAssign(coded, StrLen(coded) + 1); };
    assign(TextEncodeFormat(TEXT_FRAME_RATE, TEXT_PARAM_NUMBER_FIRST, GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_WINDOW_TOTAL), 0));
    auto append = [&] (const wchar_t coded[]) {
        TArray<wchar_t> & piece = d.m_piece;
        // coded is copied before any further text call, so the join does not rely on it outliving
        // them.
        piece.ArrayAssign(coded, StrLen(coded) + 1);
        const wchar_t * joined = TextConcat(TextConcat(text.Ptr(), TEXT_LINE_BREAK), TEXT_LINE_BREAK);
        assign(TextConcatCoded(joined, piece.Ptr()));
    };
    const unsigned band = DnStatPingBand(d.m_latestPing, d.m_averagePing);
    if (band != UI_DNSTAT_BAND_NONE)
        append(TextEncodeFormat(TEXT_PING, TEXT_PARAM_NUMBER_FIRST, d.m_latestPing, TEXT_PARAM_NUMBER_FIRST + 1, d.m_averagePing, 0));
    // The icon depends only on the band, so the frame is drawn again here only when the band
    // changes.
    if (band != d.m_band) {
        d.m_band = band;
        FrameInvalidate(d.m_frame);
    }
    uint8_t block[MISSION_SERVER_BLOCK_BYTES] = {};
    MissionCliGetLoadingInfo(block);
    // A first byte of 0 means no server line; the block starts zeroed, so the line also stays out
    // if the call writes nothing.
    if (block[0]) {
        ExeAddr addr;
        static_assert(sizeof(addr) == sizeof(block));
        MemCopy(&addr, block, sizeof(addr));
        wchar_t server[32] = {};
        ExeAddrToString(addr, server, 32, EXE_ADDR_FORMAT_ADDRESS);
        append(TextEncodeFormat(TEXT_SERVER, TEXT_PARAM_LITERAL_FIRST, server, 0));
    }
    if (d.m_amount) {
        TArray<wchar_t> & amount = d.m_amountText;
        const wchar_t * coded = DnStatAmountText(d.m_amount);
        amount.ArrayAssign(coded, StrLen(coded) + 1);
        append(TextEncodeFormat(TEXT_LITERAL, TEXT_PARAM_CODED_FIRST, amount.Ptr(), 0));
    }
    FrameSetTooltip(d.m_frame, 0, UiTipProc, text.Ptr(), (unsigned)(text.Count() * sizeof(wchar_t)));
    FrameSetTooltipPlacement(d.m_frame, 3, 12, { 0, 0 });
}

void Create (DnStat & d) {
    const FrameId f = d.m_frame;
    FrameSetMouseFlags(f, 0x10, 0x28);
    d.m_band = UI_DNSTAT_BAND_NONE;
    // Adding to infinity leaves infinity, so the picture does not linger at start-up before a
    // change or a new tracking run sets this to 0.
    d.m_sinceChange = std::numeric_limits<float>::infinity();
    // Starting from the current amount keeps the first tick from taking an old total for a change.
    d.m_amount = DownloadTrackGet();
    FrameSubscribe(f, FRAME_MSG_TICK);
    const FrameId picture = FrameCreate(f, 0x100, UI_DNSTAT_CHILD_ACTIVITY, CtlImgProc, nullptr, nullptr);
    if (HGrTexture texture = GrTextureCreateFromFile(UiArtPath(ART_ACTIVITY).chars, 0x10)) {
        const uint32_t texOp = 7, texFlags = 0x180;
        CtlImgImage image = {};
        image.material = GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr, 0x3E0, 0);
        image.texDims = { 1, 1 };
        image.texPos = { 0, 0 };
        image.size = { 16, 16 };
        FrameSendMessage(picture, CTL_IMG_MSG_SET_IMAGE, &image, nullptr);
        HandleCloseSafe(image.material);
        HandleClose(texture);
    }
    FrameShow(picture, 0);
    FrameSetTimer(f, TIMER_REFRESH, REFRESH_SECONDS);
    Refresh(d);
}

// Runs the picture's state: hidden while disabled or idle, tracked from the first tick that finds
// a download active, and hidden again once the amount has stayed the same past the linger time and
// no download is active.
void Tick (DnStat & d, float dt) {
    d.m_sinceChange += dt;
    if (!s_enabled) {
        // Untracked: the picture goes.
        if (d.m_shown) {
            d.m_shown = false;
            FrameShow(FrameGetChild(d.m_frame, UI_DNSTAT_CHILD_ACTIVITY), 0);
        }
        return;
    }
    const bool active = DownloadIsActive();
    if (!s_tracking && !active) {
        if (d.m_shown) {
            d.m_shown = false;
            FrameShow(FrameGetChild(d.m_frame, UI_DNSTAT_CHILD_ACTIVITY), 0);
        }
        return;
    }
    if (!s_tracking) {
        // The tracker is set before the amount is read below, so the comparison uses this run's
        // figure.
        d.m_sinceChange = 0;
        s_tracking = true;
        DownloadTrackSet(0, 0);
    }
    const uint32_t amount = DownloadTrackGet();
    const bool changed = amount != d.m_amount;
    const bool shown = changed || d.m_sinceChange <= UI_DNSTAT_LINGER_SECONDS || active;
    if (shown != d.m_shown) {
        d.m_shown = shown;
        FrameShow(FrameGetChild(d.m_frame, UI_DNSTAT_CHILD_ACTIVITY), shown ? 1 : 0);
        // Tracking ends with the picture, so the next active download starts a new run.
        if (!shown && s_tracking) {
            s_tracking = false;
            DownloadTrackReset();
        }
    }
    if (changed) {
        d.m_sinceChange = 0;
        d.m_amount = amount;
        // Refreshes at once instead of waiting for the timer, and after m_amount is set, because
        // Refresh prints it.
        Refresh(d);
    }
}

} // namespace

// Tracking stops at once, but the picture goes at the frame's next tick, as no frame is known
// here.
void DnStatSetEnabled (bool enabled) {
    s_enabled = enabled;
    if (!enabled && s_tracking) {
        s_tracking = false;
        DownloadTrackReset();
    }
}

// Only latest chooses the band: 249 gives 0, 250 gives 1 and 750 gives 2. average matters only
// when latest is 0: 0 and 300 give band 0, while 0 and 0 give none.
unsigned DnStatPingBand (uint32_t latest, uint32_t average) {
    if (!latest && !average)
        return UI_DNSTAT_BAND_NONE;
    return latest < 250 ? 0 : latest < 750 ? 1
                                           : 2;
}

// Whole kilobytes below 1000, else thousands of kilobytes with one decimal digit, cut and not
// rounded: 2500000 bytes are 2441 K, passed on as 2 and 4.
const wchar_t * DnStatAmountText (uint32_t bytes) {
    const uint32_t k = bytes / 1024;
    if (k < 1000)
        return TextEncodeFormat(TEXT_KB, TEXT_PARAM_NUMBER_FIRST, k, 0);
    return TextEncodeFormat(TEXT_MB, TEXT_PARAM_NUMBER_FIRST, k / 1000, TEXT_PARAM_NUMBER_FIRST + 1, (k / 100) % 10, 0);
}

unsigned DnStatGetBand (FrameId frameId) {
    uint32_t band = UI_DNSTAT_BAND_NONE;
    FrameSendMessage(frameId, UI_DNSTAT_MSG_GET_BAND, nullptr, &band);
    return band;
}

int32_t DnStatProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    DnStat * d = hdr.param ? static_cast<DnStat *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT:
            ASSERT(!s_dnStatImages);
            s_dnStatImages = FrameImageListCreate(0x11, 7, 0, { 16, 16 }, { 64, 16 }, UiArtPath(ART_ICONS).chars, 3);
            break;
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_dnStatImages);
            s_dnStatImages = nullptr;
            break;
        case FRAME_MSG_CREATE:
            // MemAlloc gives raw memory, so the constructor runs in place; FRAME_MSG_DESTROY has
            // to match it with the destructor call and MemFree.
            d = new (MemAlloc(sizeof(DnStat), MEM_FLAG_ZERO, __FILE__, __LINE__)) DnStat;
            d->m_frame = hdr.frameId;
            *hdr.param = d;
            Create(*d);
            break;
        case FRAME_MSG_DESTROY:
            if (d) {
                d->~DnStat();
                MemFree(d);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_UPDATE_CONTENT: {
            const auto & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            // The band serves as the image index, 0 to 2, so without a band no icon is added.
            if (d && s_dnStatImages && d->m_band < UI_DNSTAT_BAND_NONE && (update.invalidLayers & 1))
                FrameAddImageContent(hdr.frameId, update.rect, s_dnStatImages, d->m_band, 0, nullptr);
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const auto & l = *static_cast<const FrameMsgLayout *>(msg);
            if (const FrameId picture = FrameGetChild(hdr.frameId, UI_DNSTAT_CHILD_ACTIVITY))
                FrameSetRect(picture, { 0, 0 }, { l.width, l.height });
            break;
        }
        case FRAME_MSG_MEASURE: {
            const int32_t answer = FrameDefProc(hdr, msg, result);
            auto * m = static_cast<FrameMsgMeasure *>(msg);
            if (m && m->size)
                *m->size = { 16, 16 };
            return answer;
        }
        case FRAME_MSG_TIMER:
            if (d && static_cast<const FrameMsgTimer *>(msg)->code == TIMER_REFRESH) {
                // The timer is set again on each run. The ping is read before Refresh, which takes
                // the band from it.
                FrameSetTimer(hdr.frameId, TIMER_REFRESH, REFRESH_SECONDS);
                GcGetPing(&d->m_latestPing, &d->m_averagePing);
                Refresh(*d);
            }
            return 0;
        case UI_DNSTAT_MSG_GET_BAND:
            if (d && result)
                *static_cast<uint32_t *>(result) = d->m_band;
            return 0;
        case FRAME_MSG_TICK:
            if (d && msg)
                Tick(*d, static_cast<const FrameMsgTick *>(msg)->smoothed);
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
