// Model texts: a decoded event text drawn as a text model that swells,
// rises a little and fades along the model texts' spline.
#include "zq/ui/game/agenttext/agenttext.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grmodel.h"
#include "zq/agentview/avagent.h"

#include <cwchar>

namespace {

// Shows an event text as a floating 3D text model. The create message builds the object, copies
// the coded text into its store and asks for decoding. Each decoded reply is laid out into models,
// of which one is kept, and the float motion starts from there. A timer armed at creation removes
// the frame if no model has come by then. Messages not used up here go on to AtModelFloatProc.
constexpr uint32_t DECODE_CODE = 0;
constexpr unsigned MODEL_TEXT_SPLINE = 2;
// A text that never arrives, or that lays out into no model, ends after
// the spline's time all the same.
constexpr uint32_t TIMER_NO_MODEL = 1;
// Room per character in the layout rectangle: a text of 5 characters gets a box 160 wide and 32
// high.
constexpr float GLYPH_BOX = 32;
constexpr uint32_t RENDER_FLAGS = 64;

class CAgentTextModelText : public CAgentTextModelFloat {
public:
    using CAgentTextModelFloat::CAgentTextModelFloat;
    // The coded text with its terminator comes first; decoded pieces are appended behind it.
    TArray<wchar_t> m_store;
    // Index in m_store where the latest decoded piece begins, -1 when there is none.
    int32_t m_lastPiece = -1;
    uint32_t m_textColor = 0;
};

FrameTextColor ColorOf (uint32_t argb) {
    return FrameTextColor{ (uint8_t)(argb >> 16), (uint8_t)(argb >> 8), (uint8_t)argb, (uint8_t)(argb >> 24) };
}

void Create (CAgentTextModelText & t, const AvMsgFloatValue & record) {
    // The record's words: kind, coded text, colour, text style, the
    // source agent.
    t.m_kind = (int32_t)record.flags;
    t.m_textColor = record.color;
    t.m_source = record.source;
    t.m_value = 0;
    t.m_spline = MODEL_TEXT_SPLINE;
    // The record's kind field holds the text style here, and its flags field the kind.
    FrameSetTextStyle(t.m_frameId, record.kind);
    t.m_flags |= AT_FLAG_OFFSCREEN;
    FrameShow(t.m_frameId, 0);
    // Armed before the text is checked, so a record without text also ends by this timer.
    FrameSetTimer(t.m_frameId, TIMER_NO_MODEL, AtGetFloaterSpline(MODEL_TEXT_SPLINE).duration);
    if (!record.text) {
        LogMsg(2, "AtModelText: agent %u's text is missing", t.m_agent);
        return;
    }
    const unsigned chars = (unsigned)std::wcslen(record.text) + 1;
    t.m_store.ArraySetCount(chars);
    std::wmemcpy(t.m_store.Ptr(), record.text, chars);
    FrameDecodeText(t.m_frameId, t.m_store.Ptr(), DECODE_CODE);
}

void Decoded (CAgentTextModelText & t, const wchar_t * text) {
    if (!text) {
        // A null text takes back the latest piece by cutting the store at its start; a second null
        // in a row changes nothing.
        if (t.m_lastPiece >= 0)
            t.m_store.ArraySetCount((unsigned)t.m_lastPiece);
        t.m_lastPiece = -1;
        return;
    }
    // With a coded text of 4 characters the store holds 5, so a decoded "Hit" starts at 5 and the
    // count becomes 9.
    const unsigned start = t.m_store.Count();
    const unsigned n = (unsigned)std::wcslen(text);
    t.m_store.ArraySetCount(start + n + 1);
    std::wmemcpy(t.m_store.Ptr() + start, text, n + 1);
    t.m_lastPiece = (int32_t)start;
    // Taken after the array has grown, so that it points into the current storage.
    const wchar_t * piece = t.m_store.Ptr() + start;
    const float rect[4] = { 0, 0, GLYPH_BOX * (float)n, GLYPH_BOX };
    const FrameTextSize size = FrameMeasureText(t.m_frameId, piece, -1, rect, FRAME_TEXT_CENTER, FRAME_TEXT_STYLE_DEFAULT, 0, nullptr);
    TArray<HGrModel> models;
    FrameLayoutText(t.m_frameId, piece, -1, rect, FRAME_TEXT_CENTER, FRAME_TEXT_STYLE_DEFAULT, RENDER_FLAGS, ColorOf(t.m_textColor), nullptr, &models);
    // The timer keeps running on this path and ends the frame unless an earlier piece left a
    // model.
    if (!models.Count()) {
        LogMsg(2, "AtModelText: agent %u's text laid out into no model", t.m_agent);
        return;
    }
    if (t.m_model)
        HandleClose(t.m_model);
    // The object takes over the first model's handle; the others are closed below, as nothing else
    // holds them.
    t.m_model = models.Ptr()[0];
    for (unsigned i = 1; i < models.Count(); ++i)
        HandleClose(models.Ptr()[i]);
    t.m_width = size.width;
    t.m_height = size.height;
    FrameKillTimer(t.m_frameId, TIMER_NO_MODEL);
    t.Start();
}

} // namespace

int32_t AtModelTextProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    CAgentTextModelText * t = static_cast<CAgentTextModelText *>(*hdr.param);
    if (hdr.msgId == FRAME_MSG_CREATE && !t) {
        const AvMsgFloatValue * record = msg ? static_cast<const AvMsgFloatValue *>(*static_cast<void **>(msg)) : nullptr;
        ASSERT(record);
        t = new CAgentTextModelText(hdr.frameId, record->agent);
        *hdr.param = t;
        Create(*t, *record);
        return 0;
    }
    if (!t)
        return AtModelFloatProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_DECODED_TEXT:
            if (const FrameMsgDecodedText * decoded = static_cast<const FrameMsgDecodedText *>(msg); decoded && decoded->code == DECODE_CODE)
                Decoded(*t, decoded->text);
            return 0;
        case FRAME_MSG_TIMER:
            if (msg && static_cast<const FrameMsgTimer *>(msg)->code == TIMER_NO_MODEL) {
                FrameKillTimer(hdr.frameId, TIMER_NO_MODEL);
                // With a model present the message still goes on to AtModelFloatProc.
                if (!t->m_model) {
                    FrameDestroy(hdr.frameId);
                    return 0;
                }
            }
            break;
        default:
            break;
    }
    return AtModelFloatProc(hdr, msg, result);
}
