// The interface's tooltips.
#include "zq/ui/controls/uitip.h"
#include "zq/ui/controls/uictl.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"

namespace {

// Builds tooltips as a text child inside the tip frame, in two kinds. UiTipProc shows fixed coded
// text; UiTipFactoryProc asks a source object for its text and asks again when a followed message
// makes that text stale. Both size the tooltip from the text child and leave drawing to
// UiCtlTipProc. The width comes from the style bits, with narrow winning over wide if both are
// set.
int16_t WidthOf (uint32_t style) {
    if (style & UI_TIP_STYLE_NARROW)
        return UI_TIP_WIDTH_NARROW;
    if (style & UI_TIP_STYLE_WIDE)
        return UI_TIP_WIDTH_WIDE;
    return UI_TIP_WIDTH;
}

// The text child, showing coded (which the program made: checked).
FrameId CreateText (FrameId tip, uint32_t style, const wchar_t coded[]) {
    FrameId text = FrameCreate(tip, FRAME_STYLE_FILL_PARENT, UI_TIP_CHILD_TEXT, CtlTextMlProc, nullptr, nullptr);
    FrameSetSizeLimit(text, WidthOf(style), 0);
    // Null leaves the child empty without a log line; text that fails validation also leaves it
    // empty but is logged.
    if (coded && TextValidateCoded(coded))
        CtlTextMlSetCodedText(text, coded);
    else if (coded)
        LogMsg(1, "Interface: a tooltip's text is not valid coded text");
    return text;
}

// A tooltip is as large as its text: the text child fills it, so the frame
// system would not measure it through the child.
bool MeasureText (const FrameMsgHdr & hdr, void * msg) {
    const FrameId text = FrameGetChild(hdr.frameId, UI_TIP_CHILD_TEXT);
    auto * measure = static_cast<FrameMsgMeasure *>(msg);
    // False sends the measure message on to the default procedure, which covers a tooltip whose
    // text child is missing.
    if (!text || !measure || !measure->size)
        return false;
    FrameGetNaturalSize(measure->size, text);
    return true;
}

} // namespace

int32_t UiTipProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The tooltip's frame: its background and border under the text.
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY)
        *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlTipProc;
    // The creation word is the coded text pointer itself. Query and create both carry on to the
    // default procedure below.
    if (hdr.msgId == FRAME_MSG_CREATE)
        CreateText(hdr.frameId, hdr.style, static_cast<const wchar_t *>(*static_cast<void **>(msg)));
    if (hdr.msgId == FRAME_MSG_MEASURE && MeasureText(hdr, msg))
        return 0;
    return FrameDefProc(hdr, msg, result);
}

int32_t UiTipFactoryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlTipProc;
            break;
        case FRAME_MSG_CREATE: {
            const auto * param = static_cast<const UiTipFactoryParam *>(*static_cast<void **>(msg));
            ASSERT(param && param->factory);
            // The frame takes over the source and destroys it with itself. A factory may return
            // null, which gives a tooltip with no text and no subscriptions.
            UiTipSource * source = param->factory(param->argument);
            *hdr.param = source;
            CreateText(hdr.frameId, hdr.style, source ? source->GetText() : nullptr);
            if (source) {
                TArray<uint32_t> messages;
                source->GetMessages(&messages);
                // Broadcasts past the limit are dropped, so a source should list those that matter
                // most first.
                if (messages.Count() > UI_TIP_MESSAGES_MAX)
                    LogMsg(1, "Interface: a tooltip follows %u broadcasts; the first %u are kept", messages.Count(), UI_TIP_MESSAGES_MAX);
                for (unsigned index = 0; index < messages.Count() && index < UI_TIP_MESSAGES_MAX; ++index)
                    FrameSubscribe(hdr.frameId, messages[index]);
            }
            break;
        }
        case FRAME_MSG_MEASURE:
            if (MeasureText(hdr, msg))
                return 0;
            break;
        case FRAME_MSG_DESTROY:
            // The word is cleared before the source goes, so a message arriving during Destroy
            // finds no source to call.
            if (UiTipSource * source = static_cast<UiTipSource *>(*hdr.param)) {
                *hdr.param = nullptr;
                source->Destroy(0);
            }
            break;
        default:
            if (hdr.msgId >= FRAME_MSG_FRAME && hdr.frameId) {
                UiTipSource * source = static_cast<UiTipSource *>(*hdr.param);
                // Messages from FRAME_MSG_EX up to FRAME_MSG_INTERFACE are not offered to the
                // source; the other frame messages that reach this branch are. IsStale is tested
                // last, so it runs only for messages that pass the range checks.
                if (source && (hdr.msgId >= FRAME_MSG_INTERFACE || (hdr.msgId < FRAME_MSG_EX)) && source->IsStale(hdr, msg)) {
                    const FrameId text = FrameGetChild(hdr.frameId, UI_TIP_CHILD_TEXT);
                    const wchar_t * coded = source->GetText();
                    // If the new text is null or invalid, the old text stays on show.
                    if (text && coded && TextValidateCoded(coded))
                        CtlTextMlSetCodedText(text, coded);
                }
            }
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
