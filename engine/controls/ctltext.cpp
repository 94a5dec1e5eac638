// The text label: coded text decoded for the language, or plain text.
#include "engine/controls/ctllocal.h"

#include "engine/gr/grmodel.h"

#include <cwchar>

namespace {

// Used both as the layer index for drawing and, shifted, as the bit 1 << 6 in the invalidation
// masks; the two have to agree.
constexpr uint32_t LAYER_TEXT = 6;

// The state of one label, reached through the frame's parameter slot. It is made on
// FRAME_MSG_CREATE and deleted on FRAME_MSG_DESTROY.
struct TextLabel {
    CCtlText m_text;
    uint32_t m_color = 0;
    uint32_t m_styleFlags = 0;
    // The model variant: the models of the last layout and their colour.
    TArray<HGrModel> m_models{ 64 };
    // Kept apart from m_color, which goes into the text as it is drawn. This one is set on
    // finished models, so it can change without a redraw.
    uint32_t m_modelColor = 0xFFFFFFFF;

    // The label owns the handles in m_models. The count is reset after closing them, so a second
    // call does nothing and no handle is closed twice.
    void CloseModels () {
        for (HGrModel model : m_models)
            HandleClose(model);
        m_models.ArraySetCount(0);
    }
};

// Valid between create and destroy; outside that time the slot is null and the assertion fires.
TextLabel * Get (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<TextLabel *>(*hdr.param);
}

// Content and the measure message both take their flags from here, so the size asked for matches
// the text drawn. A new alignment style belongs here and not in one of the two.
uint32_t AlignFlags (FrameId frameId) {
    uint32_t flags = 0;
    if (FrameTestStyles(frameId, CTLTEXT_STYLE_CENTER_H))
        flags |= FRAME_TEXT_CENTER;
    if (FrameTestStyles(frameId, CTLTEXT_STYLE_RIGHT))
        flags |= FRAME_TEXT_RIGHT;
    if (FrameTestStyles(frameId, CTLTEXT_STYLE_BOTTOM))
        flags |= FRAME_TEXT_BOTTOM;
    if (FrameTestStyles(frameId, CTLTEXT_STYLE_CENTER_V))
        flags |= FRAME_TEXT_VCENTER;
    if (FrameTestStyles(frameId, CTLTEXT_STYLE_SINGLE_LINE))
        flags |= FRAME_TEXT_SINGLE_LINE;
    return flags;
}

void CopyOut (TArray<wchar_t> * out, const wchar_t * text) {
    if (!text)
        text = L"";
    // The count includes the terminator: "abc" gives 4 elements, and a null text gives 1, the
    // terminator alone. Callers can thus read the array as a string in either case.
    out->ArrayAssign(text, (unsigned)wcslen(text) + 1);
}

void Content (FrameId frameId, TextLabel * label, const FrameMsgUpdateContent & update) {
    if (!(update.invalidLayers & (1u << LAYER_TEXT)))
        return;
    const bool model = FrameTestStyles(frameId, CTLTEXT_STYLE_MODEL) != 0;
    // Done before the check for text, so that a label whose text has gone does not hold on to the
    // models of its last layout.
    if (model)
        label->CloseModels();
    const wchar_t * shown = label->m_text.Shown();
    if (!shown)
        return;
    // The text layer is drawn in the client rectangle, from its corner: the
    // text is laid out in the client's size, so that margins keep it in.
    const float rect[4] = { 0, 0, update.client.x1 - update.client.x0, update.client.y1 - update.client.y0 };
    FrameAddTextContent(frameId, shown, -1, rect, AlignFlags(frameId), FRAME_TEXT_STYLE_DEFAULT, label->m_styleFlags, CtlTextColor(label->m_color), nullptr, model ? &label->m_models : nullptr, LAYER_TEXT);
    // The models were just built, so a colour set earlier by message has to be applied again or it
    // would be lost with each redraw. The list is filled under the model style alone.
    for (HGrModel m : label->m_models)
        GrModelSetColor(m, &label->m_modelColor);
}

// For changes that can alter the text's size: redraws the layer and lays the frame out again.
// Where just the colour changes, invalidating the layer is enough.
void Changed (FrameId frameId) {
    FrameInvalidateLayers(frameId, 1u << LAYER_TEXT);
    FrameUpdateLayout(frameId);
}

} // namespace

int32_t CtlTextProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefProc;
            break;
        case FRAME_MSG_CREATE: {
            // The slot has to be empty, since a record already there would be overwritten and
            // leak.
            ASSERT(hdr.param && !*hdr.param);
            TextLabel * label = CtlNewRecord<TextLabel>();
            *hdr.param = label;
            // The create parameter is the coded text itself and may be null; the label then starts
            // without text.
            if (const wchar_t * coded = *static_cast<const wchar_t * const *>(msg))
                label->m_text.SetCoded(frameId, coded);
            FrameSetMouseFlags(frameId, 0, 0xFFFFFFFF);
            // Needed for the FRAME_MSG_LANGUAGE case below, which decodes the text again.
            FrameSubscribe(frameId, FRAME_MSG_LANGUAGE);
            break;
        }
        case FRAME_MSG_DESTROY: {
            TextLabel * label = Get(hdr);
            // The models go first, because their handles are known to the record alone. Clearing
            // the slot afterwards lets Get catch any later use.
            label->CloseModels();
            CtlDeleteRecord(label);
            *hdr.param = nullptr;
            break;
        }
        case FRAME_MSG_DECODED_TEXT: {
            const FrameMsgDecodedText & decoded = *static_cast<const FrameMsgDecodedText *>(msg);
            // When the record does not take the text, nothing is redrawn and the parent is not
            // told.
            if (!Get(hdr)->m_text.Decoded(decoded.text))
                break;
            Changed(frameId);
            if (FrameIsValid(frameId))
                FrameNotifyParent(frameId, CTL_TEXT_NOTIFY_DECODED, decoded.code, nullptr);
            // The parent's handler may destroy this frame. In that case the message must not go on
            // to FrameDefProc with a frame that no longer exists.
            if (!FrameIsValid(frameId))
                return 0;
            break;
        }
        case FRAME_MSG_LANGUAGE:
            // Only the drawing is refreshed here. The size follows when the new text arrives as
            // FRAME_MSG_DECODED_TEXT, which calls Changed.
            if (Get(hdr)->m_text.Redecode(frameId, static_cast<const FrameMsgLanguage *>(msg)->flag))
                FrameInvalidateLayers(frameId, 1u << LAYER_TEXT);
            break;
        case FRAME_MSG_UPDATE_CONTENT:
            Content(frameId, Get(hdr), *static_cast<const FrameMsgUpdateContent *>(msg));
            break;
        case FRAME_MSG_MEASURE: {
            FrameMsgMeasure & measure = *static_cast<FrameMsgMeasure *>(msg);
            TextLabel * label = Get(hdr);
            const wchar_t * shown = label->m_text.Shown();
            // With no text to show, a single-line label still asks for one line of height at width
            // 0, so its row does not collapse while a decode is pending. Other labels ask for
            // nothing.
            if (!shown) {
                *measure.size = { 0, FrameTestStyles(frameId, CTLTEXT_STYLE_SINGLE_LINE) ? FrameGetTextHeight(frameId) : 0 };
            } else {
                const float rect[4] = { 0, 0, measure.width, measure.height };
                // Uses the same alignment, text style and style flags as Content; if they
                // differed, the text could outgrow the size measured for it.
                FrameTextSize size = FrameMeasureText(frameId, shown, -1, rect, AlignFlags(frameId), FRAME_TEXT_STYLE_DEFAULT, label->m_styleFlags, nullptr);
                *measure.size = { size.width, size.height };
            }
            break;
        }
        // A new text style can change both the look and the size, so the whole frame is redrawn
        // and laid out again.
        case FRAME_MSG_TEXT_STYLE:
            FrameInvalidate(frameId);
            FrameUpdateLayout(frameId);
            break;
        case CTLTEXT_MSG_GET_CODED_TEXT: {
            TArray<wchar_t> * codedText = static_cast<TArray<wchar_t> *>(result);
            ASSERT(codedText);
            // Copies into the caller's array, so the result stays valid when the label's text
            // changes later. A label without coded text gives an empty string.
            CopyOut(codedText, Get(hdr)->m_text.Coded());
            return 0;
        }
        case CTLTEXT_MSG_GET_COLOR: {
            uint32_t * color = static_cast<uint32_t *>(result);
            ASSERT(color);
            *color = Get(hdr)->m_color;
            return 0;
        }
        case CTLTEXT_MSG_GET_DECODED_TEXT: {
            TArray<wchar_t> * decodedText = static_cast<TArray<wchar_t> *>(result);
            ASSERT(decodedText);
            CopyOut(decodedText, Get(hdr)->m_text.Shown());
            return 0;
        }
        // Recolours the existing models in place, with no redraw or layout. The colour is also
        // stored, so if it arrives before any model exists, Content applies it later.
        case CTLTEXT_MSG_SET_MODEL_COLOR: {
            ASSERT(FrameTestStyles(hdr.frameId, CTLTEXT_STYLE_MODEL));
            ASSERT(msg);
            TextLabel * label = Get(hdr);
            const uint32_t color = *static_cast<const uint32_t *>(msg);
            if (color != label->m_modelColor) {
                label->m_modelColor = color;
                for (HGrModel m : label->m_models)
                    GrModelSetColor(m, &label->m_modelColor);
            }
            return 0;
        }
        case CTLTEXT_MSG_SET_COLOR: {
            ASSERT(msg);
            TextLabel * label = Get(hdr);
            const uint32_t color = *static_cast<const uint32_t *>(msg);
            if (color != label->m_color) {
                label->m_color = color;
                // Colour is drawn into the text but does not affect its size, so no layout is
                // requested.
                FrameInvalidateLayers(frameId, 1u << LAYER_TEXT);
            }
            return 0;
        }
        case CTLTEXT_MSG_SET_STYLE_FLAGS: {
            TextLabel * label = Get(hdr);
            // The flags travel in the pointer value itself, not behind it. A null msg therefore
            // means flags of 0, which is why there is no assertion here.
            const uint32_t flags = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            if (flags != label->m_styleFlags) {
                label->m_styleFlags = flags;
                // The flags also go into FrameMeasureText, so a change may alter the size as well
                // as the drawing.
                Changed(frameId);
            }
            return 0;
        }
        case CTLTEXT_MSG_SET_CODED_TEXT: {
            const wchar_t * codedText = static_cast<const wchar_t *>(msg);
            ASSERT(codedText);
            // The decoded text may arrive later; FRAME_MSG_DECODED_TEXT then redraws and lays out
            // a second time.
            Get(hdr)->m_text.SetCoded(frameId, codedText);
            Changed(frameId);
            return 0;
        }
        case CTLTEXT_MSG_SET_TEXT: {
            const wchar_t * text = static_cast<const wchar_t *>(msg);
            ASSERT(text);
            Get(hdr)->m_text.SetPlain(text);
            Changed(frameId);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

void CtlTextGetCodedText (FrameId frameId, TArray<wchar_t> * codedText) {
    FrameSendMessage(frameId, CTLTEXT_MSG_GET_CODED_TEXT, nullptr, codedText);
}

void CtlTextGetDecodedText (FrameId frameId, TArray<wchar_t> * decodedText) {
    ASSERT(decodedText);
    // Filled before the message is sent, so the caller has an empty, terminated string even if the
    // frame does not answer it.
    decodedText->ArrayAssign(L"", 1);
    FrameSendMessage(frameId, CTLTEXT_MSG_GET_DECODED_TEXT, nullptr, decodedText);
}

void CtlTextSetColor (FrameId frameId, uint32_t color) {
    // Passes the address of the parameter, which lives just for this call. That is enough because
    // the handler copies the colour before it returns.
    FrameSendMessage(frameId, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
}

void CtlTextSetCodedText (FrameId frameId, const wchar_t codedText[]) {
    ASSERT(codedText);
    // The cast is there because a message carries a plain void pointer; the handler turns it back
    // into a pointer to const and does not write through it.
    FrameSendMessage(frameId, CTLTEXT_MSG_SET_CODED_TEXT, const_cast<wchar_t *>(codedText), nullptr);
}

void CtlTextSetText (FrameId frameId, const wchar_t text[]) {
    ASSERT(text);
    FrameSendMessage(frameId, CTLTEXT_MSG_SET_TEXT, const_cast<wchar_t *>(text), nullptr);
}
