// The text button: a label that reacts to hover and press.
#include "engine/controls/ctllocal.h"

#include "engine/gr/grmodel.h"

#include "base/rtl/str.h"

namespace {

// Set while the button is held down and a release would count as a click. Keys and mouse share it.
constexpr uint32_t FLAG_PUSHED = 0x1;
constexpr uint32_t LAYER_TEXT = 4;

// One record per button. It is created in FRAME_MSG_CREATE, kept in *hdr.param and deleted in
// FRAME_MSG_DESTROY. Setters store into it and ask for a redraw, and the draw and measure messages
// read it.
struct TextBtn {
    uint32_t m_flags = 0;
    CCtlText m_text;
    uint32_t m_color = 0xff64beeb;
    uint32_t m_hoverColor = 0xff78d2ff;
    uint32_t m_textStyle = 256;
    // Handles of the drawn text, collected only with CTL_TEXTBTN_STYLE_KEEP_MODELS and owned by
    // this record. Without the style the loops over it have nothing to do.
    TArray<HGrModel> m_models{ 64 };
    // Put on the kept models after each draw, over the colour the text was drawn with.
    uint32_t m_modelColor = 0;

    // Emptying the array after closing keeps a second call from closing the same handles again.
    void CloseModels () {
        for (HGrModel m : m_models)
            HandleClose(m);
        m_models.ArraySetCount(0);
    }
};

// Works only between create and destroy; outside that time the asserts fire.
TextBtn * Get (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<TextBtn *>(*hdr.param);
}

bool IsPressKey (uint32_t key) {
    return key == CTL_KEY_ENTER || key == CTL_KEY_SPACE || key == CTL_KEY_KEYPAD_ENTER;
}

// Passes the double-click value in the pointer itself. The parent may destroy the button while it
// handles the click, so callers must not touch the frame or its record afterwards without a
// FrameIsValid check.
void Click (FrameId frameId, uint32_t doubleClick = 0) {
    FrameNotifyParent(frameId, CTL_TEXTBTN_NOTIFY_CLICK, 0, reinterpret_cast<void *>((uintptr_t)doubleClick));
}

// The flag is set before the notification because the record may be gone after it. With
// CLICK_ON_PRESS the click is sent here, and Release then sends none, so a press and release gives
// one click either way.
void Press (FrameId frameId, TextBtn * b, uint32_t doubleClick) {
    b->m_flags |= FLAG_PUSHED;
    if (FrameTestStyles(frameId, CTL_TEXTBTN_STYLE_CLICK_ON_PRESS))
        Click(frameId, doubleClick);
}

// A release without an earlier press does nothing, for instance when the button went down
// somewhere else. As in Press, the record is changed before the parent hears of the click.
void Release (FrameId frameId, TextBtn * b, bool over) {
    if (!(b->m_flags & FLAG_PUSHED))
        return;
    b->m_flags &= ~FLAG_PUSHED;
    if (over && !FrameTestStyles(frameId, CTL_TEXTBTN_STYLE_CLICK_ON_PRESS))
        Click(frameId);
}

// For changes that can alter the text's size as well as its look. Updating the layout can run
// other frames' code, so check the frame again before using it.
void Changed (FrameId frameId) {
    FrameInvalidate(frameId);
    FrameUpdateLayout(frameId);
}

} // namespace

int32_t CtlTextBtnProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefProc;
            break;
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param && !*hdr.param);
            TextBtn * b = CtlNewRecord<TextBtn>();
            *hdr.param = b;
            // The creation data is a pointer to the text pointer. The text may be null, which
            // leaves the button empty until a text is set; the text control creates its anchor
            // buttons that way.
            if (const wchar_t * coded = *static_cast<const wchar_t * const *>(msg))
                b->m_text.SetCoded(frameId, coded);
            // Needed for FRAME_MSG_LANGUAGE to arrive, which decodes the coded text anew.
            FrameSubscribe(frameId, FRAME_MSG_LANGUAGE);
            FrameSetCursor(frameId, 1);
            break;
        }
        case FRAME_MSG_DESTROY: {
            TextBtn * b = Get(hdr);
            b->CloseModels();
            CtlDeleteRecord(b);
            *hdr.param = nullptr;
            break;
        }
        case FRAME_MSG_UPDATE_CONTENT: {
            TextBtn * b = Get(hdr);
            const FrameMsgUpdateContent & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            const bool keep = FrameTestStyles(frameId, CTL_TEXTBTN_STYLE_KEEP_MODELS) != 0;
            // Done before the test for a text, so that old models are let go even when there is
            // nothing left to draw.
            if (keep && (update.invalidLayers & (1u << LAYER_TEXT)))
                b->CloseModels();
            const wchar_t * shown = b->m_text.Shown();
            if (!shown || !(update.invalidLayers & (1u << LAYER_TEXT)))
                break;
            // The hover colour is chosen at draw time, which is why FRAME_MSG_MOUSE_OVER has to
            // invalidate the frame.
            const uint32_t color = FrameIsMouseOver(frameId) ? b->m_hoverColor : b->m_color;
            FrameAddTextContent(frameId, shown, -1, &update.rect.x0, 0, FRAME_TEXT_STYLE_DEFAULT, b->m_textStyle, CtlTextColor(color), nullptr, keep ? &b->m_models : nullptr, LAYER_TEXT);
            // The draw has just added new models, and these do not have the model colour yet.
            for (HGrModel m : b->m_models)
                GrModelSetColor(m, &b->m_modelColor);
            break;
        }
        case FRAME_MSG_MEASURE: {
            FrameMsgMeasure & measure = *static_cast<FrameMsgMeasure *>(msg);
            TextBtn * b = Get(hdr);
            // Without a text the size stays as it came in. Otherwise it is measured with the same
            // style as the draw uses, so the two agree.
            if (const wchar_t * shown = b->m_text.Shown()) {
                const float rect[4] = { 0, 0, measure.width, measure.height };
                const FrameTextSize size = FrameMeasureText(frameId, shown, -1, rect, 0, FRAME_TEXT_STYLE_DEFAULT, b->m_textStyle, nullptr);
                *measure.size = { size.width, size.height };
            }
            break;
        }
        case FRAME_MSG_FOCUS:
            FrameInvalidate(frameId);
            break;
        case FRAME_MSG_TEXT_STYLE:
            Changed(frameId);
            break;
        case FRAME_MSG_KEY_DOWN:
            if (IsPressKey(static_cast<const FrameMsgKey *>(msg)->code)) {
                Press(frameId, Get(hdr), 0);
                // The click may have destroyed the frame, and a destroyed frame must not be passed
                // on to FrameDefProc. The same check follows each notification below.
                if (!FrameIsValid(frameId))
                    return 0;
            }
            break;
        case FRAME_MSG_KEY_UP:
            if (IsPressKey(static_cast<const FrameMsgKey *>(msg)->code)) {
                // A key has no position, so its release always counts as being over the button.
                Release(frameId, Get(hdr), true);
                if (!FrameIsValid(frameId))
                    return 0;
            }
            break;
        case FRAME_MSG_MOUSE_DOWN: {
            const FrameMsgMouse & mouse = *static_cast<const FrameMsgMouse *>(msg);
            if (mouse.button == 0) {
                Press(frameId, Get(hdr), mouse.doubleClick);
                if (!FrameIsValid(frameId))
                    return 0;
            }
            break;
        }
        case FRAME_MSG_MOUSE_MOVE: {
            const FrameMsgMouse & mouse = *static_cast<const FrameMsgMouse *>(msg);
            // Bit 0 is button 0 being held. Dragging off the button clears the flag and dragging
            // back sets it again: press, leave, release gives no click; press, leave, return,
            // release gives one.
            if (mouse.buttonState & 1) {
                TextBtn * b = Get(hdr);
                b->m_flags = mouse.underMouse ? b->m_flags | FLAG_PUSHED : b->m_flags & ~FLAG_PUSHED;
            }
            break;
        }
        case FRAME_MSG_MOUSE_UP: {
            const FrameMsgMouse & mouse = *static_cast<const FrameMsgMouse *>(msg);
            if (mouse.button == 0) {
                Release(frameId, Get(hdr), mouse.underMouse != 0);
                if (!FrameIsValid(frameId))
                    return 0;
            }
            break;
        }
        // A non-null msg means the pointer came in, and the parent gets that as 1 or 0. The redraw
        // is asked for first, as the parent may destroy the frame.
        case FRAME_MSG_MOUSE_OVER:
            FrameInvalidate(frameId);
            FrameNotifyParent(frameId, CTL_TEXTBTN_NOTIFY_HOVER, msg ? 1 : 0, nullptr);
            if (!FrameIsValid(frameId))
                return 0;
            break;
        case FRAME_MSG_DECODED_TEXT: {
            const FrameMsgDecodedText & decoded = *static_cast<const FrameMsgDecodedText *>(msg);
            if (!Get(hdr)->m_text.Decoded(decoded.text))
                break;
            Changed(frameId);
            // Changed may already have ended the frame, and the notification may do so too, hence
            // a check after each.
            if (FrameIsValid(frameId))
                FrameNotifyParent(frameId, CTL_TEXTBTN_NOTIFY_TEXT_READY, decoded.code, nullptr);
            if (!FrameIsValid(frameId))
                return 0;
            break;
        }
        case FRAME_MSG_LANGUAGE:
            Get(hdr)->m_text.Redecode(frameId);
            break;
        case CTL_TEXTBTN_MSG_CLICK:
            // A click sent by code is dropped while the user holds the button down.
            if (!(Get(hdr)->m_flags & FLAG_PUSHED))
                Click(frameId);
            return 0;
        case CTL_TEXTBTN_MSG_GET_COLOR:
            ASSERT(result);
            *static_cast<uint32_t *>(result) = Get(hdr)->m_color;
            return 0;
        case CTL_TEXTBTN_MSG_GET_HOVER_COLOR:
            ASSERT(result);
            *static_cast<uint32_t *>(result) = Get(hdr)->m_hoverColor;
            return 0;
        case CTL_TEXTBTN_MSG_GET_TEXT: {
            const CtlTextBtnBuffer * out = static_cast<const CtlTextBtnBuffer *>(msg);
            ASSERT(out && out->buffer && out->chars);
            const wchar_t * shown = Get(hdr)->m_text.Shown();
            // Cut to the buffer's size. Without a text the caller gets an empty string.
            StrCopy(out->buffer, shown ? shown : L"", out->chars);
            return 0;
        }
        // The length leaves out the terminator, so a buffer for the whole text needs one more.
        case CTL_TEXTBTN_MSG_GET_TEXT_LENGTH: {
            uint32_t * textLen = static_cast<uint32_t *>(msg);
            ASSERT(textLen);
            const wchar_t * shown = Get(hdr)->m_text.Shown();
            *textLen = shown ? StrLen(shown) : 0;
            return 0;
        }
        case CTL_TEXTBTN_MSG_SET_COLOR:
            // Colours are sent in the pointer itself, whereas the text style below is sent by
            // address.
            Get(hdr)->m_color = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            FrameInvalidate(frameId);
            return 0;
        case CTL_TEXTBTN_MSG_SET_TEXT_STYLE:
            ASSERT(msg);
            Get(hdr)->m_textStyle = *static_cast<const uint32_t *>(msg);
            Changed(frameId);
            return 0;
        case CTL_TEXTBTN_MSG_SET_HOVER_COLOR:
            Get(hdr)->m_hoverColor = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            FrameInvalidate(frameId);
            return 0;
        case CTL_TEXTBTN_MSG_SET_MODEL_COLOR: {
            TextBtn * b = Get(hdr);
            b->m_modelColor = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            // Recolours what is on screen without a redraw; the stored value serves the models of
            // later draws.
            for (HGrModel m : b->m_models)
                GrModelSetColor(m, &b->m_modelColor);
            return 0;
        }
        case CTL_TEXTBTN_MSG_SET_CODED_TEXT: {
            const wchar_t * codedText = static_cast<const wchar_t *>(msg);
            ASSERT(codedText);
            Get(hdr)->m_text.SetCoded(frameId, codedText);
            // The layout is not updated here, since the size is known only once the decoded text
            // arrives, and that handler calls Changed.
            FrameInvalidate(frameId);
            return 0;
        }
        case CTL_TEXTBTN_MSG_SET_TEXT: {
            const CtlTextBtnText * set = static_cast<const CtlTextBtnText *>(msg);
            ASSERT(set && set->text);
            TextBtn * b = Get(hdr);
            unsigned n = 0;
            // Takes at most maxChars characters and stops early at a zero, so the text needs no
            // terminator: "abc" with 2 gives "ab". The limit is tested first, so nothing beyond it
            // is read. The terminator is then added by hand.
            while (n < set->maxChars && set->text[n])
                ++n;
            b->m_text.m_buffer.ArrayAssign(set->text, n);
            b->m_text.m_buffer.ArrayAdd(0);
            // The shown text starts at the front of the buffer, with no coded text ahead of it.
            b->m_text.m_decoded = 0;
            Changed(frameId);
            return 0;
        }
        default:
            break;
    }
    // Messages left with break also get the default handling; those that return 0 are finished
    // here.
    return FrameDefProc(hdr, msg, result);
}

void CtlTextBtnGetText (FrameId frameId, wchar_t buffer[], unsigned chars) {
    const wchar_t * text = buffer;
    ASSERT(text);
    CtlTextBtnBuffer out = { buffer, chars };
    FrameSendMessage(frameId, CTL_TEXTBTN_MSG_GET_TEXT, &out, nullptr);
}

void CtlTextBtnSetTextStyle (FrameId frameId, uint32_t style) {
    FrameSendMessage(frameId, CTL_TEXTBTN_MSG_SET_TEXT_STYLE, &style, nullptr);
}

void CtlTextBtnSetCodedText (FrameId frameId, const wchar_t codedText[]) {
    ASSERT(codedText);
    FrameSendMessage(frameId, CTL_TEXTBTN_MSG_SET_CODED_TEXT, const_cast<wchar_t *>(codedText), nullptr);
}

// The text is copied during the send, so the caller may free it afterwards. It can be a piece of a
// longer string, as the lines of an anchor are.
void CtlTextBtnSetText (FrameId frameId, const wchar_t text[], unsigned maxChars) {
    ASSERT(text);
    CtlTextBtnText set = { text, maxChars };
    FrameSendMessage(frameId, CTL_TEXTBTN_MSG_SET_TEXT, &set, nullptr);
}
