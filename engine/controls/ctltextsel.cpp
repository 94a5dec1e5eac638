// The selectable text item and the natural string order.
#include "engine/controls/ctllocal.h"

#include "base/rtl/str.h"

#include <cwchar>

namespace {

// Runs a one-line item that shows an optional number column and a text and can be selected; a
// natural string order for sorting such items sits beside it. Each frame owns one TextSel record,
// made on create and freed on destroy, which the messages read and change. The item never selects
// itself: it asks the parent through a notification, and only the SELECT and DESELECT messages
// change the flag. Coded text shows up once its decoded form arrives as a message. Notifications
// and draw messages may destroy the frame, so its validity is checked before work goes on.
constexpr uint32_t LAYER_HIGHLIGHT = 0;
constexpr uint32_t LAYER_TEXT = 6;

struct TextSel {
    FrameId m_frame = 0;
    // Becoming unselectable or disabled leaves this at 1 until DESELECT arrives; the parent is
    // merely told that the selection is lost.
    uint32_t m_selected = 0;
    uint32_t m_selectable = 1;
    CCtlText m_text;
    uint32_t m_textStyle = 0;
    // -1 means no number is shown, so -1 itself cannot be displayed.
    int32_t m_number = -1;
    float m_numberWidth = 0;
};

TextSel * Get (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<TextSel *>(*hdr.param);
}

void TextChanged (FrameId frameId) {
    FrameInvalidateLayers(frameId, 1u << LAYER_TEXT);
    FrameUpdateLayout(frameId);
}

// Text is painted only when its layer bit, 1u << 6 or 0x40, is set; the highlight message goes out
// whatever the bits, and Highlight tests its own. Each send can run code that destroys the frame,
// which frees t, so t is not touched again until the frame has been checked.
void Paint (TextSel * t, const FrameMsgUpdateContent & update) {
    const FrameId frameId = t->m_frame;
    if (update.invalidLayers & (1u << LAYER_TEXT)) {
        MathRect rect = update.rect;
        if (t->m_number != -1) {
            wchar_t number[16];
            StrPrintf(number, arrsize(number), L"%i", t->m_number);
            // With x0 = 10, x1 = 100 and a width of 30, the number gets 10 to 40 and the text
            // starts at 40. A width of 200 is cut to x1, which leaves the text no room.
            const float right = MathMin(rect.x0 + t->m_numberWidth, rect.x1);
            const float column[4] = { rect.x0, rect.y0, right, rect.y1 };
            FrameSendTextMessage(frameId, CTL_TEXTSEL_MSG_DRAW_NUMBER, number, -1, column, FRAME_TEXT_SINGLE_LINE, t->m_textStyle, 0, nullptr, nullptr);
            if (!FrameIsValid(frameId))
                return;
            rect.x0 = right;
        }
        if (const wchar_t * shown = t->m_text.Shown()) {
            // Passes the address of x0 as an array of four floats, so MathRect must keep x0, y0,
            // x1, y1 in this order with nothing between.
            FrameSendTextMessage(frameId, CTL_TEXTSEL_MSG_DRAW_TEXT, shown, -1, &rect.x0, FRAME_TEXT_SINGLE_LINE, t->m_textStyle, 0, nullptr, nullptr);
            if (!FrameIsValid(frameId))
                return;
        }
    }
    FrameSendMessage(frameId, CTL_TEXTSEL_MSG_DRAW_HIGHLIGHT, const_cast<FrameMsgUpdateContent *>(&update), nullptr);
}

void DrawText (FrameId frameId, const FrameTextMsg & record) {
    const uint32_t color = FrameIsEnabled(frameId) ? 0 : 0xff808080;
    FrameAddTextContent(frameId, record.text, record.chars, record.rect, record.words[0], FRAME_TEXT_STYLE_DEFAULT, record.words[1], CtlTextColor(color), nullptr, nullptr, LAYER_TEXT);
}

// Picks the fill from two states: selected gives 0xff808080, or 0xff969696 under the mouse;
// unselected gives 0xff404040 under the mouse and nothing otherwise. An item that is not
// selectable gets no fill even while m_selected is still 1.
void Highlight (TextSel * t, const FrameMsgUpdateContent & update) {
    if (!(update.invalidLayers & (1u << LAYER_HIGHLIGHT)) || !t->m_selectable)
        return;
    const bool over = FrameIsMouseOver(t->m_frame);
    uint32_t color = 0;
    if (t->m_selected)
        color = over ? 0xff969696 : 0xff808080;
    else if (over)
        color = 0xff404040;
    if (color)
        CtlAddSolid(t->m_frame, update.rect, color, LAYER_HIGHLIGHT, nullptr);
}

void Lost (TextSel * t) {
    FrameNotifyParent(t->m_frame, CTL_TEXTSEL_NOTIFY_LOST, 0, nullptr);
}

// Lets a repeated set do nothing. The same characters count as different when one text is coded
// and the other plain, and null equals only an empty text.
bool SameText (const TextSel * t, const wchar_t * text, bool coded) {
    if (t->m_text.IsEmpty())
        return !text;
    if (!text || (t->m_text.m_decoded != 0) != coded)
        return false;
    return !wcscmp(t->m_text.m_buffer.Ptr(), text);
}

} // namespace

// Returns -1, 0 or 1, comparing digit runs by value: for "a2" and "a10" the letters match, the
// runs give 2 and 10, both strings end, and 2 < 10 yields -1. Plain character order would put
// "a10" first.
int CtlStrCmpNatural (const wchar_t str1[], const wchar_t str2[]) {
    ASSERT(str1);
    ASSERT(str2);
    unsigned n1 = 0, n2 = 0;
    for (;;) {
        const bool d1 = *str1 >= L'0' && *str1 <= L'9';
        const bool d2 = *str2 >= L'0' && *str2 <= L'9';
        if (d1 && d2) {
            // Settles the previous pair of numbers before n1 and n2 are overwritten: "2.1" against
            // "10.1" is decided here by 2 and 10, when the second runs begin. Before the first run
            // both are 0 and this passes.
            if (n1 != n2)
                return n1 > n2 ? 1 : -1;
            const wchar_t * end1 = str1;
            const wchar_t * end2 = str2;
            n1 = StrToUnsigned(str1, &end1, 0);
            n2 = StrToUnsigned(str2, &end2, 0);
            // A number always moves both strings on.
            str1 = end1 > str1 ? end1 : str1 + 1;
            str2 = end2 > str2 ? end2 : str2 + 1;
            continue;
        }
        if (*str1 != *str2)
            return (uint16_t)*str1 > (uint16_t)*str2 ? 1 : -1;
        // Both strings end together here, as unequal characters have returned above; the last
        // numbers read break the tie.
        if (!*str1)
            return n1 == n2 ? 0 : n1 > n2 ? 1
                                          : -1;
        ++str1;
        ++str2;
    }
}

// True when a belongs after b; equal texts give false both ways round.
bool CtlTextSelectableSortHandler (FrameId a, FrameId b) {
    TArray<wchar_t> ta(100), tb(100);
    CtlTextSelectableGetText(a, &ta);
    CtlTextSelectableGetText(b, &tb);
    return CtlStrCmpNatural(ta.Ptr(), tb.Ptr()) > 0;
}

int32_t CtlTextSelectableProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefProc;
            break;
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param && !*hdr.param);
            TextSel * t = CtlNewRecord<TextSel>();
            t->m_frame = frameId;
            t->m_textStyle = FrameTestStyles(frameId, CTL_TEXTSEL_STYLE_TEXT_FLAG) ? 0x10 : 0;
            *hdr.param = t;
            // The message points to the coded text pointer, which may be null. The record is
            // already in the slot by now, so a message that arrives during SetCoded finds it.
            if (const wchar_t * coded = *static_cast<const wchar_t * const *>(msg))
                t->m_text.SetCoded(frameId, coded);
            FrameSubscribe(frameId, FRAME_MSG_LANGUAGE);
            break;
        }
        case FRAME_MSG_DESTROY:
            CtlDeleteRecord(Get(hdr));
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_UPDATE_CONTENT:
            Paint(Get(hdr), *static_cast<const FrameMsgUpdateContent *>(msg));
            if (!FrameIsValid(frameId))
                return 0;
            break;
        case FRAME_MSG_ENABLE: {
            TextSel * t = Get(hdr);
            FrameInvalidateLayers(frameId, 1u << LAYER_TEXT);
            if (!msg && t->m_selected)
                Lost(t);
            if (!FrameIsValid(frameId))
                return 0;
            break;
        }
        case FRAME_MSG_GET_MARGINS: {
            MathRect * param = static_cast<MathRect *>(result);
            ASSERT(param);
            *param = { 1, 2, 1, 0 };
            return 0;
        }
        case FRAME_MSG_MOUSE_DOWN: {
            const FrameMsgMouse & mouse = *static_cast<const FrameMsgMouse *>(msg);
            TextSel * t = Get(hdr);
            if (mouse.button != 0 || !t->m_selectable)
                break;
            // The request comes before the click, so the parent has had its chance to select the
            // item when CLICK arrives. An item already selected sends only the click.
            if (!t->m_selected) {
                FrameNotifyParent(frameId, CTL_TEXTSEL_NOTIFY_SELECT_ME, 0, nullptr);
                if (!FrameIsValid(frameId))
                    return 0;
            }
            if (!FrameTestStyles(frameId, CTL_TEXTSEL_STYLE_CLICK_ON_RELEASE)) {
                FrameNotifyParent(frameId, CTL_TEXTSEL_NOTIFY_CLICK, (uint32_t) reinterpret_cast<uintptr_t>(msg), nullptr);
                if (!FrameIsValid(frameId))
                    return 0;
            }
            break;
        }
        case FRAME_MSG_MOUSE_UP: {
            const FrameMsgMouse & mouse = *static_cast<const FrameMsgMouse *>(msg);
            if (mouse.button == 0 && mouse.underMouse && Get(hdr)->m_selectable && FrameTestStyles(frameId, CTL_TEXTSEL_STYLE_CLICK_ON_RELEASE)) {
                FrameNotifyParent(frameId, CTL_TEXTSEL_NOTIFY_CLICK, (uint32_t) reinterpret_cast<uintptr_t>(msg), nullptr);
                if (!FrameIsValid(frameId))
                    return 0;
            }
            break;
        }
        case FRAME_MSG_MOUSE_OVER:
            if (Get(hdr)->m_selectable)
                FrameInvalidate(frameId);
            break;
        case FRAME_MSG_MOUSE_MOVE: {
            TextSel * t = Get(hdr);
            // Once selected, no more requests go out; until then each move over the item asks
            // again.
            if (t->m_selectable && !t->m_selected && FrameTestStyles(frameId, CTL_TEXTSEL_STYLE_SELECT_ON_HOVER) && static_cast<const FrameMsgMouse *>(msg)->underMouse) {
                FrameNotifyParent(frameId, CTL_TEXTSEL_NOTIFY_SELECT_ME, 0, nullptr);
                if (!FrameIsValid(frameId))
                    return 0;
            }
            break;
        }
        case FRAME_MSG_MEASURE: {
            FrameMsgMeasure & measure = *static_cast<FrameMsgMeasure *>(msg);
            TextSel * t = Get(hdr);
            MathVec2 size = { 0, 0 };
            const float line = FrameGetTextHeight(frameId);
            if (const wchar_t * shown = t->m_text.Shown()) {
                const float rect[4] = { 0, 0, measure.width, measure.height };
                const FrameTextSize text = FrameMeasureText(frameId, shown, -1, rect, FRAME_TEXT_SINGLE_LINE, FRAME_TEXT_STYLE_DEFAULT, t->m_textStyle, nullptr);
                size = { text.width, text.height };
            } else if (FrameTestStyles(frameId, CTL_TEXTSEL_STYLE_TEXT_FLAG)) {
                size.y = MathMin(line, measure.height);
            }
            if (t->m_number != -1) {
                // A text 50 wide with a 30 wide column asks for 80, cut to 70 if that is all there
                // is. The height is raised to one line where it fits, so a number without text
                // still has room.
                size.x = MathMin(size.x + t->m_numberWidth, measure.width);
                size.y = MathMax(size.y, MathMin(line, measure.height));
            }
            *measure.size = size;
            break;
        }
        case FRAME_MSG_TEXT_STYLE:
            TextChanged(frameId);
            break;
        case FRAME_MSG_DECODED_TEXT: {
            const FrameMsgDecodedText & decoded = *static_cast<const FrameMsgDecodedText *>(msg);
            if (!Get(hdr)->m_text.Decoded(decoded.text))
                break;
            TextChanged(frameId);
            if (FrameIsValid(frameId))
                FrameNotifyParent(frameId, CTL_TEXTSEL_NOTIFY_TEXT_READY, decoded.code, nullptr);
            if (!FrameIsValid(frameId))
                return 0;
            break;
        }
        case FRAME_MSG_LANGUAGE:
            Get(hdr)->m_text.Redecode(frameId);
            break;
        case CTL_TEXTSEL_MSG_DESELECT: {
            TextSel * t = Get(hdr);
            const uint32_t m_selected = t->m_selected;
            // Senders must know the state: deselecting an item that is not selected asserts, and
            // so does selecting twice or selecting an unselectable one.
            ASSERT(m_selected);
            t->m_selected = 0;
            FrameInvalidate(frameId);
            return 0;
        }
        case CTL_TEXTSEL_MSG_SELECT: {
            TextSel * t = Get(hdr);
            const uint32_t m_selected = t->m_selected, m_selectable = t->m_selectable;
            ASSERT(!m_selected);
            ASSERT(m_selectable);
            t->m_selected = 1;
            FrameInvalidate(frameId);
            return 0;
        }
        case CTL_TEXTSEL_MSG_GET_NUMBER: {
            CtlTextSelNumber * param = static_cast<CtlTextSelNumber *>(result);
            ASSERT(param);
            TextSel * t = Get(hdr);
            *param = { t->m_number, t->m_numberWidth };
            return 0;
        }
        case CTL_TEXTSEL_MSG_IS_SELECTABLE:
            ASSERT(result);
            *static_cast<uint32_t *>(result) = Get(hdr)->m_selectable;
            return 0;
        case CTL_TEXTSEL_MSG_IS_SELECTED:
            ASSERT(result);
            *static_cast<uint32_t *>(result) = Get(hdr)->m_selected;
            return 0;
        case CTL_TEXTSEL_MSG_GET_TEXT: {
            TArray<wchar_t> * out = static_cast<TArray<wchar_t> *>(result);
            ASSERT(out);
            const wchar_t * shown = Get(hdr)->m_text.Shown();
            if (!shown)
                shown = L"";
            // The terminator is counted, so "abc" copies 4 elements and no text copies 1.
            out->ArrayAssign(shown, (unsigned)wcslen(shown) + 1);
            return 0;
        }
        case CTL_TEXTSEL_MSG_SET_NUMBER: {
            const CtlTextSelNumber * set = static_cast<const CtlTextSelNumber *>(msg);
            ASSERT(set);
            TextSel * t = Get(hdr);
            if (set->number != t->m_number || set->width != t->m_numberWidth) {
                t->m_number = set->number;
                t->m_numberWidth = set->width;
                TextChanged(frameId);
            }
            return 0;
        }
        case CTL_TEXTSEL_MSG_SET_SELECTABLE: {
            TextSel * t = Get(hdr);
            const uint32_t selectable = msg ? 1 : 0;
            if (selectable != t->m_selectable) {
                t->m_selectable = selectable;
                FrameInvalidate(frameId);
                // m_selectable is stored first, so a parent that queries the item during the
                // notification reads 0. The record is not touched after Lost, as the parent may
                // destroy the frame.
                if (!selectable && t->m_selected)
                    Lost(t);
            }
            return 0;
        }
        case CTL_TEXTSEL_MSG_SET_CODED_TEXT:
        case CTL_TEXTSEL_MSG_SET_TEXT: {
            TextSel * t = Get(hdr);
            const wchar_t * text = static_cast<const wchar_t *>(msg);
            const bool coded = hdr.msgId == CTL_TEXTSEL_MSG_SET_CODED_TEXT;
            if (SameText(t, text, coded))
                return 0;
            if (!text)
                t->m_text.Clear();
            else if (coded)
                t->m_text.SetCoded(frameId, text);
            else
                t->m_text.SetPlain(text);
            // Coded text waits: its repaint and relayout come with FRAME_MSG_DECODED_TEXT. Plain
            // and cleared texts have nothing to decode, so their change takes effect here.
            if (!coded || !text)
                TextChanged(frameId);
            return 0;
        }
        case CTL_TEXTSEL_MSG_DRAW_TEXT:
        case CTL_TEXTSEL_MSG_DRAW_NUMBER:
            DrawText(frameId, *static_cast<const FrameTextMsg *>(msg));
            return 0;
        case CTL_TEXTSEL_MSG_DRAW_HIGHLIGHT:
            Highlight(Get(hdr), *static_cast<const FrameMsgUpdateContent *>(msg));
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

bool CtlTextSelectableIsSelectable (FrameId frameId) {
    uint32_t selectable = 0;
    FrameSendMessage(frameId, CTL_TEXTSEL_MSG_IS_SELECTABLE, nullptr, &selectable);
    return selectable != 0;
}

bool CtlTextSelectableIsSelected (FrameId frameId) {
    uint32_t selected = 0;
    FrameSendMessage(frameId, CTL_TEXTSEL_MSG_IS_SELECTED, nullptr, &selected);
    return selected != 0;
}

void CtlTextSelectableGetText (FrameId frameId, TArray<wchar_t> * unencodedText) {
    ASSERT(unencodedText);
    // Leaves a terminated empty string if nothing answers the message, which the sort handler
    // relies on when it passes Ptr() to the comparison.
    unencodedText->ArrayAssign(L"", 1);
    FrameSendMessage(frameId, CTL_TEXTSEL_MSG_GET_TEXT, nullptr, unencodedText);
}

// A number of -1 takes the column away. The struct lives on the stack, which is enough because the
// handler copies both fields.
void CtlTextSelectableSetNumber (FrameId frameId, int32_t number, float width) {
    CtlTextSelNumber set = { number, width };
    FrameSendMessage(frameId, CTL_TEXTSEL_MSG_SET_NUMBER, &set, nullptr);
}
