// The performance readout ("Perf"): a developer line of frame, counter,
// network and server load figures refreshed every second, and a graph of
// the sound engine's load, shared by every readout.
#include "zq/ui/game/gmview.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "engine/event/event.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grperf.h"
#include "engine/sound/snd.h"
#include "engine/text/text.h"
#include "net/msg/msg.h"
#include "zq/net/cli/gc.h"

#include <algorithm>
#include <cwchar>
#include <string>

namespace {

// Keeps a list of readout frames that show the same line of figures. A timer builds the coded line
// once a second and gives each readout a copy to decode; the decoded text comes back to the frame
// as a message and is stored for drawing. The first readout linked creates the sound graph and
// starts the timer, and the last one unlinked ends both.
struct Readout {
    // Kept after decoding, so that a change of language can decode the same figures again.
    TArray<wchar_t> coded;
    // Empty until the first decoded text arrives; nothing is drawn while it is empty.
    TArray<wchar_t> decoded;
    Readout * next;
    FrameId frame;
};

// Head of the list; the timer runs only while this is not null.
Readout * s_readouts;
HGrPerfGraph s_graph;

constexpr uint32_t TEXT_PERF = 1115;
constexpr uint32_t TEXT_PERF_SERVER = 1864;
constexpr uint32_t CONTENT_LAYER = 6;
constexpr uint32_t TEXT_LAYOUT_FLAGS = 16;
constexpr float REFRESH_SECONDS = 1.0f;
constexpr unsigned GRAPH_SERIES = 5;
constexpr unsigned SOUND_STAT_MEMORY = 3;

void Decode (Readout & r) {
    // A readout created since the last refresh has no coded text yet.
    if (r.coded.Count())
        (void)FrameDecodeText(r.frame, r.coded.Ptr(), 0);
}

void OnRefresh (const EventHdr &, const void *);

// Every readout's text: the frame figures, the larger byte rate and the
// server's load.
void Refresh () {
    float ratio = 0;
    GcGetServerRatio(&ratio);
    wchar_t load[32];
    // The ratio is a fraction: 0.1234 is shown as 12.34%.
    std::swprintf(load, 32, L"%.2f%%", ratio * 100.0f);
    const uint32_t rate = std::max(MsgPerfGetRate(MSG_PERF_RECEIVED), MsgPerfGetRate(MSG_PERF_SENT));
    const std::wstring figures = TextEncodeFormat(TEXT_PERF, TEXT_PARAM_NUMBER_FIRST, GrPerfGetCounter(12, 2), TEXT_PARAM_NUMBER_FIRST + 1, GrPerfGetCounter(4, 3), TEXT_PARAM_NUMBER_FIRST + 2, rate, 0);
    const wchar_t * text = TextConcatFormat(figures.c_str(), TEXT_PERF_SERVER, TEXT_PARAM_LITERAL_FIRST, L" SrvCpu", TEXT_PARAM_LITERAL_FIRST + 1, load, 0);
    // Without a new line the readouts keep their last text.
    if (!text)
        return;
    for (Readout * r = s_readouts; r; r = r->next) {
        r->coded.ArrayTruncate(0);
        // The terminator is copied too, since the decoder is given only a pointer and no length.
        r->coded.ArrayAppend(text, (unsigned)std::wcslen(text) + 1);
        Decode(*r);
    }
}

void OnRefresh (const EventHdr &, const void *) {
    Refresh();
    // Each run sets the timer again, which keeps the refresh going.
    EventSetTimer(REFRESH_SECONDS, OnRefresh, 0);
}

void Link (Readout * r) {
    // An empty list means that neither the timer nor the graph exists, so both are set up before
    // the first readout goes in.
    if (!s_readouts) {
        static const wchar_t * const s_names[GRAPH_SERIES] = { L"Sounds", L"Streams", L"Scripts", L"Memory", L"Cache Misses" };
        static const uint32_t s_colors[GRAPH_SERIES] = { 0xFF00FF00, 0xFFFFFF40, 0xFF8080FF, 0xFFFF0000, 0xFFFF00FF };
        static const float s_range[2] = { 0, 100 };
        s_graph = GrPerfGraphCreate(L"Sounds", GRAPH_SERIES, s_names, s_colors, s_range, 0, nullptr);
        EventSetTimer(REFRESH_SECONDS, OnRefresh, 0);
    }
    r->next = s_readouts;
    s_readouts = r;
}

void Unlink (Readout * r) {
    // Walks the links themselves, not the nodes, so removing the head needs no case of its own.
    for (Readout ** at = &s_readouts; *at; at = &(*at)->next) {
        if (*at == r) {
            *at = r->next;
            break;
        }
    }
    if (!s_readouts) {
        // The callback and the id must match those given to EventSetTimer.
        EventKillTimer(OnRefresh, 0);
        HandleCloseSafe(s_graph);
        s_graph = nullptr;
    }
}

} // namespace

unsigned GmPerfGetReadoutCount () {
    unsigned count = 0;
    for (const Readout * r = s_readouts; r; r = r->next)
        ++count;
    return count;
}

bool GmPerfHasGraph () {
    return s_graph != nullptr;
}

void GmPerfRefresh () {
    Refresh();
}

// Null means the frame is not a readout; an empty string means a readout whose text has not been
// decoded yet.
const wchar_t * GmPerfGetText (FrameId readout) {
    for (const Readout * r = s_readouts; r; r = r->next)
        if (r->frame == readout)
            return r->decoded.Count() ? r->decoded.Ptr() : L"";
    return nullptr;
}

int32_t GmPerfProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Readout * r = hdr.param ? static_cast<Readout *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            if (!hdr.param)
                break;
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            // The graph's samples are taken on this message, so the frame has to ask for it.
            FrameSubscribe(hdr.frameId, FRAME_MSG_PRE_DRAW);
            r = new Readout{};
            r->frame = hdr.frameId;
            *hdr.param = r;
            // Linking does not refresh, so a new readout stays blank until the next timer run or a
            // call to GmPerfRefresh.
            Link(r);
            break;
        case FRAME_MSG_DESTROY:
            if (r) {
                // Taken off the list before it is deleted, because Refresh walks that list.
                Unlink(r);
                delete r;
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_DECODED_TEXT:
            if (r && msg) {
                ASSERT(hdr.frameId == r->frame);
                const wchar_t * text = static_cast<const FrameMsgDecodedText *>(msg)->text;
                // The old text is dropped first, so a null text leaves the readout blank.
                r->decoded.ArrayTruncate(0);
                if (text)
                    r->decoded.ArrayAppend(text, (unsigned)std::wcslen(text) + 1);
                FrameInvalidateLayers(hdr.frameId, 1u << CONTENT_LAYER);
                // The new text may differ in size, so the layout is renewed along with the
                // content.
                FrameInvalidateLayout(hdr.frameId);
            }
            return 0;
        case FRAME_MSG_LANGUAGE:
            // Only the decoding is repeated; the figures stay those of the last refresh.
            if (r)
                Decode(*r);
            break;
        case FRAME_MSG_TEXT_STYLE:
            FrameInvalidateLayout(hdr.frameId);
            FrameInvalidate(hdr.frameId);
            break;
        case FRAME_MSG_UPDATE_CONTENT:
            if (r && msg && r->decoded.Count()) {
                const FrameMsgUpdateContent * content = static_cast<const FrameMsgUpdateContent *>(msg);
                const float rect[4] = { 0, 0, content->width, content->height };
                FrameAddTextContent(hdr.frameId, r->decoded.Ptr(), -1, rect, TEXT_LAYOUT_FLAGS, FRAME_TEXT_STYLE_DEFAULT, 0, FrameTextColor{ 255, 255, 255, 255 }, nullptr, nullptr, CONTENT_LAYER);
            }
            return 0;
        case FRAME_MSG_PRE_DRAW:
            // The sound engine's load, once a frame.
            if (s_graph) {
                // Memory is scaled from bytes to megabytes to suit the graph's range of 0 to 100:
                // 52428800 becomes 50. The order of the samples must match the names and colours
                // in Link.
                const float samples[GRAPH_SERIES] = { (float)SndGetStat(0), (float)SndGetStat(1), (float)SndGetStat(2), (float)SndGetStat(SOUND_STAT_MEMORY) / (1024.0f * 1024.0f), (float)SndGetStat(4) };
                GrPerfGraphAddSample(s_graph, samples);
            }
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
