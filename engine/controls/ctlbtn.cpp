// The engine's push button, check box and radio button.
#include "engine/controls/ctllocal.h"

#include "engine/gr/grbuild.h"

namespace {

// Turns frame messages into a push button, check box or radio button, chosen by style bits.
// CtlBtnProc keeps one Button record behind hdr.param from create to destroy and routes mouse,
// key, accelerator and click messages to CtlBtnActivate, which changes the checked state and
// notifies the parent. A notification may destroy the frame, so FrameIsValid is asked before the
// record is used again. State changes only mark the frame or a layer invalid; Content and
// Background fill it later. The public functions at the end just send messages.
constexpr uint32_t STATE_CHECKED = 0x1;
// Set during the hidden half of a flash: the label is not drawn while the bit is on.
constexpr uint32_t STATE_FLASH = 0x2;
constexpr uint32_t STATE_PUSHED = 0x4;

constexpr uint32_t LAYER_IMAGE = 4;
constexpr uint32_t LAYER_LABEL = 6;

struct Button {
    uint32_t m_state = 0;
    CCtlText m_label;
    HFrameImageList m_image = nullptr;
    uint32_t m_imageIndex = 0;
    // Seconds between two toggles; 0 means the label is not flashing.
    float m_flashPeriod = 0;
    uint32_t m_hotkey = 0; // the label's bound key, 0 for none
};

Button * Get (const FrameMsgHdr & hdr) {
    // The record exists only between the create and destroy messages; a use outside that time
    // fails here.
    ASSERT(hdr.param && *hdr.param);
    return static_cast<Button *>(*hdr.param);
}

bool HasCheckImage (FrameId frameId) {
    // A push-like check box or radio button still keeps its checked state, but has no mark and
    // shows the state by its background alone.
    return FrameTestStyles(frameId, CTL_BTN_STYLE_CHECK | CTL_BTN_STYLE_RADIO) && !FrameTestStyles(frameId, CTL_BTN_STYLE_PUSHLIKE);
}

CtlBtnCheckMetrics Metrics (FrameId frameId) {
    CtlBtnCheckMetrics m = { 0, 0, 0 };
    // Asked by message so that a class on top of the button can give its own sizes. Without an
    // answer the zeros stay and the mark takes no room.
    FrameSendMessage(frameId, CTL_BTN_MSG_GET_CHECK_METRICS, nullptr, &m);
    return m;
}

// The label's hot key: the character after the first underscore, when it
// is an engine key of a digit or a Latin letter.
uint32_t LabelHotkey (const wchar_t * label) {
    if (!label)
        return 0;
    const wchar_t * under = wcschr(label, L'_');
    // A closing underscore has no character after it and binds nothing. Only the first underscore
    // counts: in "a__b" it is followed by another underscore, which fails the range test below.
    if (!under || !under[1])
        return 0;
    wchar_t ch = under[1];
    // Small letters are folded to the capitals that serve as key codes: "_open" gives 'O', while
    // an accented letter passes through and ends as 0.
    if (ch >= L'a' && ch <= L'z')
        ch = (wchar_t)(ch - L'a' + L'A');
    if ((ch >= L'0' && ch <= L'9') || (ch >= L'A' && ch <= L'Z'))
        return (uint32_t)ch;
    return 0;
}

void BindLabel (FrameId frameId, Button * btn) {
    // Overwrites the stored key, so UnbindLabel must have run for the previous label; otherwise
    // the old bindings would stay with nothing left to remove them by. The key is bound both bare
    // and with Alt.
    btn->m_hotkey = LabelHotkey(btn->m_label.Shown());
    if (btn->m_hotkey) {
        FrameAddHotkey(frameId, btn->m_hotkey, 0);
        FrameAddHotkey(frameId, btn->m_hotkey, FRAME_KEY_HIGH | FRAME_KEY_ALT);
    }
}

void UnbindLabel (FrameId frameId, Button * btn) {
    // Works from the stored key, not from the label, so it removes what was bound even after the
    // text has changed. The flags must match those in BindLabel.
    if (btn->m_hotkey) {
        FrameRemoveHotkey(frameId, btn->m_hotkey, 0);
        FrameRemoveHotkey(frameId, btn->m_hotkey, FRAME_KEY_HIGH | FRAME_KEY_ALT);
    }
    btn->m_hotkey = 0;
}

void Redraw (FrameId frameId) {
    FrameInvalidate(frameId);
    FrameInvalidateLayout(frameId);
}

void SetChecked (FrameId frameId, Button * btn, bool checked) {
    // Leaving when nothing changes lets the XOR below act as a plain set, and spares a redraw.
    if (((btn->m_state & STATE_CHECKED) != 0) == checked)
        return;
    btn->m_state ^= STATE_CHECKED;
    Redraw(frameId);
}

void SetPushed (FrameId frameId, Button * btn, bool pushed) {
    if (((btn->m_state & STATE_PUSHED) != 0) == pushed)
        return;
    btn->m_state ^= STATE_PUSHED;
    Redraw(frameId);
}

void UncheckRadio (FrameId frameId) {
    // Other buttons inside a group are passed over without ending it. The sibling changes its own
    // record on the message and notifies nobody.
    if (FrameTestStyles(frameId, CTL_BTN_STYLE_RADIO))
        CtlBtnSetChecked(frameId, false);
}

// The group style marks the first button of a group. Going back, that button is still unchecked
// before the walk stops; going forward, the next one with the style is left alone. A child of
// another class or the end of the children also stops a walk. With four radio buttons of which 1
// and 4 have the style, activating 2 unchecks 1 and 3 and leaves 4.
void UncheckGroup (FrameId frameId) {
    const FrameId parent = FrameGetParent(frameId);
    // The style is tested before the first step, so a button that starts a group never walks back
    // into the group before it.
    for (FrameId cur = frameId; !FrameTestStyles(cur, CTL_BTN_STYLE_GROUP);) {
        cur = FrameGetRelative(parent, FRAME_REL_PREV_CHILD, cur);
        if (!cur || !FrameHasClass(cur, CtlBtnProc))
            break;
        UncheckRadio(cur);
    }
    for (FrameId cur = FrameGetRelative(parent, FRAME_REL_NEXT_CHILD, frameId); cur; cur = FrameGetRelative(parent, FRAME_REL_NEXT_CHILD, cur)) {
        if (!FrameHasClass(cur, CtlBtnProc) || FrameTestStyles(cur, CTL_BTN_STYLE_GROUP))
            break;
        UncheckRadio(cur);
    }
}

void CtlBtnActivate (FrameId frameId, Button * btn) {
    if (!FrameIsEnabled(frameId))
        return;
    if (FrameTestStyles(frameId, CTL_BTN_STYLE_CHECK)) {
        // Read before SetChecked flips it. The parent is notified after the change, so it finds
        // the new state if it asks.
        const bool was = (btn->m_state & STATE_CHECKED) != 0;
        SetChecked(frameId, btn, !was);
        FrameNotifyParent(frameId, was ? CTL_BTN_NOTIFY_UNCHECKED : CTL_BTN_NOTIFY_CHECKED, 0, nullptr);
    } else if (FrameTestStyles(frameId, CTL_BTN_STYLE_RADIO)) {
        if (!(btn->m_state & STATE_CHECKED)) {
            SetChecked(frameId, btn, true);
            // Sent before the siblings are unchecked: while the parent handles it, the previous
            // choice can still read as checked.
            FrameNotifyParent(frameId, CTL_BTN_NOTIFY_CHECKED, 0, nullptr);
            if (!FrameIsValid(frameId))
                return;
        }
        UncheckGroup(frameId);
    }
    // The notifications above may have destroyed the frame and the record with it. The click goes
    // last, and callers that go on using the frame check it again themselves.
    if (FrameIsValid(frameId))
        FrameNotifyParent(frameId, CTL_BTN_NOTIFY_CLICK, 0, nullptr);
}

void LabelChanged (FrameId frameId, Button * btn) {
    FrameInvalidateLayers(frameId, 1u << LAYER_LABEL);
    FrameUpdateLayout(frameId);
    // The layout update may end the frame, in which case btn must not be touched any more.
    if (FrameIsValid(frameId))
        BindLabel(frameId, btn);
}

MathRect LeftRect (FrameId frameId, const Button * btn, float h, const CtlBtnCheckMetrics & m) {
    // An image list takes the left side even on a check box, in place of the mark. Both are
    // centred vertically: in a client 20 high, an image 16 high runs from 2 to 18.
    if (btn->m_image) {
        MathVec2 dims = {};
        FrameImageListGetDims(&dims, btn->m_image);
        return { 0, h / 2 - dims.y / 2, dims.x, h / 2 + dims.y / 2 };
    }
    if (HasCheckImage(frameId))
        return { 0, h / 2 - m.height / 2, m.width, h / 2 + m.height / 2 };
    return { 0, 0, 0, 0 };
}

void Content (FrameId frameId, Button * btn, const FrameMsgUpdateContent & update) {
    const CtlBtnCheckMetrics m = Metrics(frameId);
    // Text and images go in client coordinates: the client's own size.
    const float w = update.client.x1 - update.client.x0, h = update.client.y1 - update.client.y0;
    const bool check = HasCheckImage(frameId);
    const MathRect left = LeftRect(frameId, btn, h, m);
    // A layer is refilled only when marked invalid, so a flash that marks the label does not add
    // the image a second time.
    if (update.invalidLayers & (1u << LAYER_IMAGE)) {
        if (btn->m_image)
            FrameAddImageContent(frameId, left, btn->m_image, btn->m_imageIndex, LAYER_IMAGE, nullptr);
        else if (check)
            FrameAddElementContent(frameId, 1, 0, &left.x0, LAYER_IMAGE, nullptr);
    }
    if ((update.invalidLayers & (1u << LAYER_LABEL)) && btn->m_label.Shown()) {
        // The label begins past the left rectangle: a mark 10 wide with a gap of 3 puts it at 13.
        // With neither mark nor image it starts at 0 and is centred over the whole width.
        const float rect[4] = { left.x1 + (check ? m.gap : 0), 0, w, h };
        const uint32_t align = check ? FRAME_TEXT_VCENTER : FRAME_TEXT_VCENTER | FRAME_TEXT_CENTER;
        // Sent to the frame itself instead of drawn here, so a class on top can draw or watch the
        // label. The alignment, the 2 and the flash flag arrive as words 0, 1 and 2 of the record
        // in DrawLabel.
        FrameSendTextMessage(frameId, CTL_BTN_MSG_DRAW_LABEL, btn->m_label.Shown(), -1, rect, align, 2, (btn->m_state & STATE_FLASH) ? CTL_BTN_LABEL_FLASH_HIDDEN : 0, nullptr, nullptr);
    }
}

void DrawLabel (FrameId frameId, const FrameTextMsg & record) {
    if (record.words[2] & CTL_BTN_LABEL_FLASH_HIDDEN)
        return;
    uint32_t color = 0xFF808080;
    if (FrameIsEnabled(frameId))
        color = FrameIsMouseOver(frameId) ? 0xFFFFFFFF : 0xFFDCDCDC;
    FrameAddTextContent(frameId, record.text, record.chars, record.rect, record.words[0], FRAME_TEXT_STYLE_DEFAULT, record.words[1], CtlTextColor(color), nullptr, nullptr, LAYER_LABEL);
}

void Background (FrameId frameId, const FrameElement & element) {
    uint32_t checked = 0, pushed = 0;
    // Both states are asked by message, so a class on top of the button can answer for it.
    FrameSendMessage(frameId, CTL_BTN_MSG_GET_CHECKED, nullptr, &checked);
    FrameSendMessage(frameId, CTL_BTN_MSG_GET_PUSHED, nullptr, &pushed);
    uint32_t color = 0xFF404040;
    if (checked || pushed)
        color = 0xFF8080FF;
    else if (FrameIsMouseOver(frameId))
        color = 0xFF808080;
    const MathRect rect = { element.rect[0] + 1, element.rect[1] + 1, element.rect[2] - 1, element.rect[3] - 1 };
    CtlAddSolid(frameId, rect, color, element.layer, element.model);
}

void Measure (FrameId frameId, const Button * btn, FrameMsgMeasure & measure) {
    const CtlBtnCheckMetrics m = Metrics(frameId);
    const bool check = HasCheckImage(frameId);
    // A check label may take several lines, so it is measured in the room to the right of the
    // mark; the mark's own width is added at the end.
    const float offset = check ? m.width + m.gap : 0;
    MathVec2 size = {};
    if (!btn->m_label.Shown()) {
        if (btn->m_image)
            FrameImageListGetDims(&size, btn->m_image);
        else
            size.x = size.y = FrameGetTextHeight(frameId);
    } else {
        const float rect[4] = { offset, 0, measure.width, measure.height };
        FrameTextSize text = FrameMeasureText(frameId, btn->m_label.Shown(), -1, rect, check ? 0 : FRAME_TEXT_SINGLE_LINE, FRAME_TEXT_STYLE_DEFAULT, 2, nullptr);
        size = { text.width, text.height };
    }
    static const float FACTORS[] = { 1, 3, 4.5f, 6 };
    const uint32_t widthBits = FrameTestStyles(frameId, CTL_BTN_STYLE_WIDTH_MASK);
    // The smallest width is a multiple of the height, picked by the width style bits shifted down
    // by 20: 0x300000 gives index 3 and factor 6, so a label 20 high is at least 120 wide.
    size.x = MathMax(size.x, size.y * FACTORS[(widthBits & CTL_BTN_STYLE_WIDTH_MASK) >> 20]);
    // Added after the factor, so the mark and its gap widen the button beyond that minimum.
    if (check) {
        size.x += m.width + m.gap;
        size.y = MathMax(size.y, m.height);
    }
    *measure.size = size;
}

void SetFlash (FrameId frameId, Button * btn, const float * period) {
    // A null, zero or negative period stops the flash.
    const float seconds = period && *period > 0 ? *period : 0;
    // Only a start hides the label and sets the timer. A new period during a flash is just stored,
    // and the timer case takes it up when it next fires.
    if (seconds && !btn->m_flashPeriod) {
        btn->m_state |= STATE_FLASH;
        FrameSetTimer(frameId, 0, seconds);
    } else if (!seconds && btn->m_flashPeriod) {
        FrameKillTimer(frameId, 0);
        // A stopped flash always leaves the label shown.
        btn->m_state &= ~STATE_FLASH;
    }
    btn->m_flashPeriod = seconds;
    FrameInvalidateLayers(frameId, 1u << LAYER_LABEL);
}

void BindStyleKeys (FrameId frameId) {
    if (FrameTestStyles(frameId, CTL_BTN_STYLE_CANCEL))
        FrameAddHotkey(frameId, CTL_KEY_ESCAPE, FRAME_KEY_HIGH);
    // The default style takes its two Enter keys with the high flag, ahead of a focused button;
    // Space is bound without it.
    if (FrameTestStyles(frameId, CTL_BTN_STYLE_DEFAULT)) {
        FrameAddHotkey(frameId, CTL_KEY_ENTER, FRAME_KEY_HIGH);
        FrameAddHotkey(frameId, CTL_KEY_KEYPAD_ENTER, FRAME_KEY_HIGH);
        FrameAddHotkey(frameId, CTL_KEY_SPACE, 0);
    }
    if (FrameTestStyles(frameId, CTL_BTN_STYLE_ENTER)) {
        FrameAddHotkey(frameId, CTL_KEY_ENTER, 0);
        FrameAddHotkey(frameId, CTL_KEY_KEYPAD_ENTER, 0);
        FrameAddHotkey(frameId, CTL_KEY_SPACE, 0);
    }
}

} // namespace

int32_t CtlBtnProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefProc;
            break;
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param && !*hdr.param);
            Button * btn = CtlNewRecord<Button>();
            *hdr.param = btn;
            // The label comes in coded form. Its hot key is bound only once the text returns in
            // FRAME_MSG_DECODED_TEXT.
            if (const wchar_t * coded = *static_cast<const wchar_t * const *>(msg))
                btn->m_label.SetCoded(frameId, coded);
            FrameSubscribe(frameId, FRAME_MSG_LANGUAGE);
            BindStyleKeys(frameId);
            break;
        }
        case FRAME_MSG_DESTROY: {
            Button * btn = Get(hdr);
            HandleCloseSafe(btn->m_image);
            CtlDeleteRecord(btn);
            *hdr.param = nullptr;
            break;
        }
        case FRAME_MSG_ADD_ELEMENT:
            // The background is answered here in full; the other kinds go on to the base class.
            if (static_cast<const FrameElement *>(msg)->kind == 0) {
                Background(frameId, *static_cast<const FrameElement *>(msg));
                return 0;
            }
            break;
        case FRAME_MSG_UPDATE_CONTENT:
            Content(frameId, Get(hdr), *static_cast<const FrameMsgUpdateContent *>(msg));
            break;
        // Margins come on top of what Measure gives: content 12 high makes a button 20 high.
        case FRAME_MSG_GET_MARGINS:
            *static_cast<MathRect *>(result) = { 4, 4, 4, 4 };
            return 0;
        case FRAME_MSG_ENABLE:
        case FRAME_MSG_FOCUS:
        case FRAME_MSG_MOUSE_OVER:
        case FRAME_MSG_SHOW:
            FrameInvalidate(frameId);
            break;
        case FRAME_MSG_TEXT_STYLE:
            FrameInvalidateLayers(frameId, 1u << LAYER_IMAGE | 1u << LAYER_LABEL);
            FrameUpdateLayout(frameId);
            break;
        case FRAME_MSG_MEASURE:
            Measure(frameId, Get(hdr), *static_cast<FrameMsgMeasure *>(msg));
            break;
        case FRAME_MSG_MOUSE_DOWN: {
            const FrameMsgMouse & mouse = *static_cast<const FrameMsgMouse *>(msg);
            if (mouse.button != 0)
                break;
            Button * btn = Get(hdr);
            if (FrameIsEnabled(frameId) && !(btn->m_state & STATE_PUSHED))
                SetPushed(frameId, btn, true);
            // Activates while the button is still pushed; the release then only clears the pushed
            // state.
            if (FrameTestStyles(frameId, CTL_BTN_STYLE_CLICK_ON_PRESS)) {
                CtlBtnActivate(frameId, btn);
                if (!FrameIsValid(frameId))
                    return 0;
            }
            break;
        }
        case FRAME_MSG_MOUSE_MOVE: {
            const FrameMsgMouse & mouse = *static_cast<const FrameMsgMouse *>(msg);
            // While button 0 is held the pushed state follows the pointer: leaving clears it and
            // returning sets it, and a release without it does nothing.
            if (mouse.buttonState & 1)
                SetPushed(frameId, Get(hdr), mouse.underMouse && FrameIsEnabled(frameId));
            break;
        }
        case FRAME_MSG_MOUSE_UP: {
            const FrameMsgMouse & mouse = *static_cast<const FrameMsgMouse *>(msg);
            Button * btn = Get(hdr);
            if (mouse.button != 0 || !(btn->m_state & STATE_PUSHED))
                break;
            SetPushed(frameId, btn, false);
            if (mouse.underMouse && !FrameTestStyles(frameId, CTL_BTN_STYLE_CLICK_ON_PRESS)) {
                CtlBtnActivate(frameId, btn);
                if (!FrameIsValid(frameId))
                    return 0;
            }
            break;
        }
        case FRAME_MSG_KEY_DOWN:
            // A key that reaches the button activates it, whichever key it is. The message then
            // goes on to the base handling, so Tab still moves the focus.
            CtlBtnActivate(frameId, Get(hdr));
            if (!FrameIsValid(frameId))
                return 0;
            break;
        case CTL_MSG_ACCELERATOR:
            if (msg && static_cast<const uint32_t *>(msg)[1] == 1) {
                CtlBtnActivate(frameId, Get(hdr));
                if (result)
                    *static_cast<int32_t *>(result) = 1;
                if (!FrameIsValid(frameId))
                    return 0;
            }
            break;
        case FRAME_MSG_DECODED_TEXT: {
            Button * btn = Get(hdr);
            // A decoded text that the label no longer waits for, because a plain one replaced it,
            // changes nothing.
            if (btn->m_label.Decoded(static_cast<const FrameMsgDecodedText *>(msg)->text))
                LabelChanged(frameId, btn);
            break;
        }
        case FRAME_MSG_LANGUAGE: {
            Button * btn = Get(hdr);
            if (btn->m_label.Coded()) {
                // The old key goes at once, and the new one is bound when the text arrives in the
                // new language; in between the button has no hot key.
                UnbindLabel(frameId, btn);
                btn->m_label.Redecode(frameId);
            }
            break;
        }
        case FRAME_MSG_TIMER: {
            Button * btn = Get(hdr);
            // With flashing stopped the period is 0 and a late timer is ignored. Otherwise the
            // timer is set again for the next toggle.
            if (static_cast<const FrameMsgTimer *>(msg)->code == 0 && btn->m_flashPeriod) {
                btn->m_state ^= STATE_FLASH;
                FrameSetTimer(frameId, 0, btn->m_flashPeriod);
                FrameInvalidateLayers(frameId, 1u << LAYER_LABEL);
            }
            break;
        }
        case CTL_BTN_MSG_CLICK: {
            Button * btn = Get(hdr);
            // During a press the mouse decides about the activation, so a click message is ignored
            // until the release.
            if (!(btn->m_state & STATE_PUSHED))
                CtlBtnActivate(frameId, btn);
            return 0;
        }
        case CTL_BTN_MSG_SET_CHECKED:
            // The pointer itself is the flag: null unchecks, anything else checks. The parent is
            // not notified.
            SetChecked(frameId, Get(hdr), msg != nullptr);
            return 0;
        case CTL_BTN_MSG_GET_CHECKED: {
            uint32_t * checked = static_cast<uint32_t *>(result);
            ASSERT(checked);
            *checked = (Get(hdr)->m_state & STATE_CHECKED) ? 1 : 0;
            return 0;
        }
        case CTL_BTN_MSG_GET_PUSHED: {
            uint32_t * pushed = static_cast<uint32_t *>(result);
            ASSERT(pushed);
            *pushed = (Get(hdr)->m_state & STATE_PUSHED) ? 1 : 0;
            return 0;
        }
        case CTL_BTN_MSG_SET_IMAGE_INDEX:
            Get(hdr)->m_imageIndex = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            FrameInvalidateLayers(frameId, 1u << LAYER_IMAGE);
            return 0;
        case CTL_BTN_MSG_SET_IMAGE_LIST: {
            Button * btn = Get(hdr);
            HFrameImageList list = static_cast<HFrameImageList>(msg);
            HFrameImageList previous = btn->m_image;
            // The button holds a duplicate of its own and the caller keeps its handle. The
            // duplicate is made before the previous one is closed, so the list already held can be
            // passed in again. Null removes the image.
            btn->m_image = list ? HandleDuplicateAs(list) : nullptr;
            HandleCloseSafe(previous);
            FrameInvalidateLayers(frameId, 1u << LAYER_IMAGE);
            FrameUpdateLayout(frameId);
            return 0;
        }
        case CTL_BTN_MSG_SET_CODED_TEXT: {
            const wchar_t * codedText = static_cast<const wchar_t *>(msg);
            ASSERT(codedText);
            Button * btn = Get(hdr);
            UnbindLabel(frameId, btn);
            btn->m_label.SetCoded(frameId, codedText);
            // The layout waits for the decoded text, when LabelChanged updates it.
            FrameInvalidateLayers(frameId, 1u << LAYER_LABEL);
            return 0;
        }
        case CTL_BTN_MSG_SET_FLASH:
            SetFlash(frameId, Get(hdr), static_cast<const float *>(msg));
            return 0;
        case CTL_BTN_MSG_SET_TEXT: {
            const wchar_t * text = static_cast<const wchar_t *>(msg);
            ASSERT(text);
            Button * btn = Get(hdr);
            // Must come before LabelChanged, which binds the key of the new text.
            UnbindLabel(frameId, btn);
            btn->m_label.SetPlain(text);
            LabelChanged(frameId, btn);
            return 0;
        }
        case CTL_BTN_MSG_DRAW_LABEL:
            DrawLabel(frameId, *static_cast<const FrameTextMsg *>(msg));
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

void CtlBtnSetChecked (FrameId frameId, bool checked) {
    FrameSendMessage(frameId, CTL_BTN_MSG_SET_CHECKED, reinterpret_cast<void *>((uintptr_t)checked), nullptr);
}

bool CtlBtnIsChecked (FrameId frameId) {
    // Starts at 0, so a frame that leaves the message unanswered reads as unchecked.
    uint32_t checked = 0;
    FrameSendMessage(frameId, CTL_BTN_MSG_GET_CHECKED, nullptr, &checked);
    return checked != 0;
}

bool CtlBtnIsPushed (FrameId frameId) {
    uint32_t pushed = 0;
    FrameSendMessage(frameId, CTL_BTN_MSG_GET_PUSHED, nullptr, &pushed);
    return pushed != 0;
}

void CtlBtnSetCodedText (FrameId frameId, const wchar_t codedText[]) {
    ASSERT(frameId);
    ASSERT(codedText);
    FrameSendMessage(frameId, CTL_BTN_MSG_SET_CODED_TEXT, const_cast<wchar_t *>(codedText), nullptr);
}

void CtlBtnSetText (FrameId frameId, const wchar_t text[]) {
    ASSERT(frameId);
    ASSERT(text);
    FrameSendMessage(frameId, CTL_BTN_MSG_SET_TEXT, const_cast<wchar_t *>(text), nullptr);
}
