// The message box.
#include "engine/dialog/dlg.h"

#include "engine/controls/ctl.h"

#include "engine/event/event.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"

namespace {

// Builds a message box out of child frames chosen by style bits and turns clicks on them into
// notifications to the parent. DlgMsgProc hands creation to Create and Created, sizing to Measure
// and Layout, and child events to Answer. Styles and child frames hold the state of a box; the
// icon image list and its quit registration are shared by all boxes. Notifying the parent or
// asking for a skin may destroy the box, so its frame is tested for validity before further use.
HFrameImageList s_imageList;
bool s_quitRegistered;

// Resetting both variables lets a later DlgMsgSetImageList register this handler again. Handlers
// may unregister themselves during a dispatch.
void OnQuit (const EventHdr &, const void *) {
    EventUnregister(EVENT_QUIT, OnQuit);
    s_quitRegistered = false;
    HandleCloseSafe(s_imageList);
    s_imageList = nullptr;
}

FrameId Child (FrameId box, int32_t childId) {
    return FrameGetChild(box, childId);
}

// The text control is the page inside the scrolling view, not a child of the box itself. Returns 0
// without a view.
FrameId TextPage (FrameId box) {
    const FrameId view = Child(box, DLG_MSG_CHILD_TEXT);
    return view ? CtlViewGetPage(view) : 0;
}

void CreateButton (FrameId box, int32_t childId, uint32_t style) {
    FrameCreate(box, style, childId, CtlBtnProc, nullptr, nullptr);
}

// The first matching pair wins, so OK with Cancel hides Yes and No. Styles that form no pair give
// a single button bound to both Enter and Escape: OK if its style is set, else Cancel. A box made
// with Yes alone therefore shows and answers Cancel.
void CreateButtons (FrameId box) {
    const uint32_t ENTER = 0x224300, ESCAPE = 0x222300, NO_KEY = 0x220300, BOTH = 0x226300;
    const bool ok = FrameTestStyles(box, DLG_MSG_STYLE_BTN_OK) != 0;
    const bool cancel = FrameTestStyles(box, DLG_MSG_STYLE_BTN_CANCEL) != 0;
    const bool yes = FrameTestStyles(box, DLG_MSG_STYLE_BTN_YES) != 0;
    const bool no = FrameTestStyles(box, DLG_MSG_STYLE_BTN_NO) != 0;
    if (ok && cancel) {
        CreateButton(box, DLG_MSG_CHILD_OK, ENTER);
        CreateButton(box, DLG_MSG_CHILD_CANCEL, ESCAPE);
    } else if (yes && no) {
        CreateButton(box, DLG_MSG_CHILD_YES, ENTER);
        if (cancel) {
            CreateButton(box, DLG_MSG_CHILD_NO, NO_KEY);
            CreateButton(box, DLG_MSG_CHILD_CANCEL, ESCAPE);
        } else {
            CreateButton(box, DLG_MSG_CHILD_NO, ESCAPE);
        }
    } else {
        CreateButton(box, ok ? DLG_MSG_CHILD_OK : DLG_MSG_CHILD_CANCEL, BOTH);
    }
}

void Create (FrameId box, const wchar_t * coded) {
    const bool icon = FrameTestStyles(box, DLG_MSG_STYLE_ICONS) != 0;
    if (icon)
        FrameCreate(box, 0, DLG_MSG_CHILD_ICON, CtlImgProc, nullptr, nullptr);
    CtlViewFrameDef page = { 0, CtlTextMlProc, nullptr };
    FrameCreate(box, CTL_VIEW_STYLE_SCROLL_ON_RIGHT | FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE, DLG_MSG_CHILD_TEXT, CtlViewProc, &page, nullptr);
    CreateButtons(box);
    if (FrameTestStyles(box, DLG_MSG_STYLE_BTN_CHECK))
        FrameCreate(box, CTL_BTN_STYLE_CHECK | FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE, DLG_MSG_CHILD_CHECK, CtlBtnProc, nullptr, nullptr);
    if (coded)
        if (const FrameId text = TextPage(box))
            CtlTextMlSetCodedText(text, coded);
    if (icon && s_imageList) {
        // Icon 2 is tested before 0, and any other icon style ends at 1. Both bits set give 2.
        const unsigned index = FrameTestStyles(box, DLG_MSG_STYLE_ICON_2) ? 2 : FrameTestStyles(box, DLG_MSG_STYLE_ICON_0) ? 0
                                                                                                                           : 1;
        CtlImgImage image = {};
        image.material = FrameImageListGetImage(s_imageList, index, &image.texDims, &image.texPos);
        FrameImageListGetDims(&image.size, s_imageList);
        FrameSendMessage(Child(box, DLG_MSG_CHILD_ICON), CTL_IMG_MSG_SET_IMAGE, &image, nullptr);
        HandleCloseSafe(image.material);
    }
}

// The box sends the skin query to itself. DlgMsgProc's own answer leaves both procedures null, so
// nothing is added unless another handler fills them in. The children must exist by now to receive
// the classes.
void Created (FrameId box) {
    DlgMsgSkin skin = { nullptr, nullptr };
    FrameSendMessage(box, DLG_MSG_MSG_GET_SKIN, nullptr, &skin);
    if (!FrameIsValid(box))
        return;
    if (skin.buttonProc)
        for (int32_t id = DLG_MSG_CHILD_CANCEL; id <= DLG_MSG_CHILD_YES; ++id)
            if (const FrameId btn = Child(box, id))
                FrameAddClass(btn, skin.buttonProc, 0);
    if (skin.viewProc)
        if (const FrameId view = Child(box, DLG_MSG_CHILD_TEXT))
            FrameAddClass(view, skin.viewProc, 0);
}

// Placed from the right edge leftwards, so Cancel ends rightmost and Yes leftmost. Measure walks
// the same list; a button left out would be neither placed nor measured.
const int32_t BUTTON_ORDER[] = { DLG_MSG_CHILD_CANCEL, DLG_MSG_CHILD_OK, DLG_MSG_CHILD_NO, DLG_MSG_CHILD_YES };
constexpr float BUTTON_MIN_WIDTH = 120;
constexpr float ICON_SIZE = 56;
constexpr float GAP = 10;

// Cuts strips off r, and each step sees just what the earlier ones left; the text view takes the
// rest. In a 400 by 200 box with an icon, no check box and buttons 30 high, the text gets 400 - 56
// - 10 - 20 = 314 by 200 - 30 - 14 - 10 = 146.
void Layout (FrameId box, float w, float h) {
    MathRect r = { 0, 0, w, h };
    float tallest = 0;
    for (int32_t id : BUTTON_ORDER) {
        if (const FrameId btn = Child(box, id)) {
            FrameMarginsParams request = { 4, BUTTON_MIN_WIDTH, 0, 0, 0, 0, 0 };
            FrameMarginsPlace(btn, FRAME_MARGINS_BOTTOM | FRAME_MARGINS_RIGHT | FRAME_MARGINS_CONSUME_WIDTH, &r, &request);
            tallest = MathMax(tallest, request.outHeight);
        }
    }
    // Placing the buttons used up width over the full height, so r starts again and loses a bottom
    // strip instead.
    r = { 0, 0, w, h };
    FrameMarginsConsume(tallest, FRAME_MARGINS_BOTTOM, &r);
    const FrameId icon = Child(box, DLG_MSG_CHILD_ICON);
    if (icon) {
        FrameMarginsParams request = { 1 | 8, ICON_SIZE, ICON_SIZE, 0, 0, 0, 0 };
        FrameMarginsPlace(icon, FRAME_MARGINS_TOP | FRAME_MARGINS_LEFT | FRAME_MARGINS_CONSUME_WIDTH, &r, &request);
        FrameMarginsConsume(GAP, FRAME_MARGINS_LEFT, &r);
    }
    const FrameId check = Child(box, DLG_MSG_CHILD_CHECK);
    if (check) {
        FrameMarginsConsume(GAP, FRAME_MARGINS_BOTTOM, &r);
        FrameMarginsParams request = {};
        FrameMarginsPlace(check, FRAME_MARGINS_BOTTOM | FRAME_MARGINS_LEFT | FRAME_MARGINS_CONSUME_HEIGHT, &r, &request);
    }
    FrameMarginsConsume(check ? 16.0f : 14.0f, FRAME_MARGINS_BOTTOM, &r);
    FrameMarginsConsume(GAP, FRAME_MARGINS_TOP, &r);
    if (icon)
        FrameMarginsConsume(20, FRAME_MARGINS_RIGHT, &r);
    if (const FrameId view = Child(box, DLG_MSG_CHILD_TEXT)) {
        FrameMarginsParams request = { 1 | 8, r.x1 - r.x0, r.y1 - r.y0, 0, 0, 0, 0 };
        FrameMarginsPlace(view, FRAME_MARGINS_TOP | FRAME_MARGINS_LEFT | FRAME_MARGINS_CONSUME_HEIGHT, &r, &request);
    }
}

// Adds up the same gaps as Layout, so a change to one must be made in both or the text gets a
// different space from the one measured. The text is offered 360 or 560 wide; an icon adds 40 and
// takes 86, giving 314 or 514.
MathVec2 Measure (FrameId box, float availableHeight) {
    const bool iconShown = Child(box, DLG_MSG_CHILD_ICON) != 0;
    const float width = (FrameTestStyles(box, DLG_MSG_STYLE_WIDE) ? 560.0f : 360.0f) + (iconShown ? 40.0f : 0.0f);
    float row = 0, tallest = 0;
    for (int32_t id : BUTTON_ORDER) {
        if (const FrameId btn = Child(box, id)) {
            MathVec2 size = {};
            FrameMeasure(&size, btn, { width, availableHeight });
            row += MathMax(size.x, BUTTON_MIN_WIDTH);
            tallest = MathMax(tallest, size.y);
        }
    }
    MathVec2 check = { 0, 0 };
    if (const FrameId btn = Child(box, DLG_MSG_CHILD_CHECK))
        FrameMeasure(&check, btn, { width, availableHeight });
    const float iconWidth = iconShown ? ICON_SIZE + GAP + 20 : 0;
    MathVec2 text = { 0, 0 };
    if (const FrameId view = Child(box, DLG_MSG_CHILD_TEXT))
        FrameMeasure(&text, view, { MathMax(width - iconWidth, 1.0f), availableHeight });
    const float checkRow = check.y > 0 ? GAP + check.y + 16 : 14;
    MathVec2 out;
    out.x = MathMax(MathMax(row, check.x), text.x + iconWidth);
    // Icon and text stand side by side, so the taller counts. With an icon, text 30 high, buttons
    // 28 high and no check box: max(56, 40) + 14 + 28 = 98, before the minimum applies.
    out.y = MathMax(iconShown ? ICON_SIZE : 0.0f, text.y + GAP) + checkRow + tallest;
    return { MathMax(out.x, DLG_MSG_MIN_WIDTH), MathMax(out.y, DLG_MSG_MIN_HEIGHT) };
}

// Raises an answer and closes the box unless it stays open.
void Answer (FrameId box, uint32_t notifyId, uint32_t value) {
    FrameNotifyParent(box, notifyId, value, nullptr);
    // The owner may have destroyed the box while handling the notification, so validity comes
    // before the style test. A check box change never closes the box, but a link does, like a
    // button.
    if (notifyId != DLG_MSG_NOTIFY_CHECK && FrameIsValid(box) && !FrameTestStyles(box, DLG_MSG_STYLE_STAY_OPEN))
        FrameDestroy(box);
}

// A missing child or null text changes nothing. In a box made with Yes alone, setting the Yes text
// has no effect, because its one button is the Cancel child.
void SetLabel (FrameId box, int32_t childId, const wchar_t * coded) {
    const FrameId btn = Child(box, childId);
    if (!btn || !coded)
        return;
    CtlBtnSetCodedText(btn, coded);
    FrameInvalidate(box);
}

} // namespace

// Keeps a duplicate, so the caller still has to close its own handle. Create reads the list once
// per box, so a new list does not reach boxes that already exist.
void DlgMsgSetImageList (HFrameImageList imageList) {
    ASSERT(imageList);
    HandleCloseSafe(s_imageList);
    s_imageList = HandleDuplicateAs(imageList);
    // The quit handler is registered once: a second one would close a
    // handle the first already cleared.
    if (!s_quitRegistered) {
        EventRegister(EVENT_QUIT, OnQuit, 0);
        s_quitRegistered = true;
    }
}

// A case that breaks passes the message on to FrameDefProc, and one that returns 0 ends it here. A
// box destroyed during a callback must take the second way.
int32_t DlgMsgProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY: {
            FrameClassQuery * query = static_cast<FrameClassQuery *>(msg);
            *query->baseProc = CtlDefDlgProc;
            *query->baseFlags |= 0x30;
            break;
        }
        case FRAME_MSG_CREATE:
            Create(frameId, *static_cast<const wchar_t * const *>(msg));
            break;
        case FRAME_MSG_CREATED:
            Created(frameId);
            if (!FrameIsValid(frameId))
                return 0;
            break;
        case FRAME_MSG_LAYOUT: {
            const FrameMsgLayout & layout = *static_cast<const FrameMsgLayout *>(msg);
            Layout(frameId, layout.width, layout.height);
            break;
        }
        case FRAME_MSG_MEASURE: {
            FrameMsgMeasure & measure = *static_cast<FrameMsgMeasure *>(msg);
            *measure.size = Measure(frameId, measure.height);
            break;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
            switch (note.childId) {
                case DLG_MSG_CHILD_TEXT:
                    if (note.notifyId == CTL_TEXTML_NOTIFY_ANCHOR)
                        Answer(frameId, DLG_MSG_NOTIFY_LINK, note.value);
                    break;
                case DLG_MSG_CHILD_CANCEL:
                case DLG_MSG_CHILD_NO:
                case DLG_MSG_CHILD_OK:
                case DLG_MSG_CHILD_YES:
                    if (note.notifyId == CTL_BTN_NOTIFY_CLICK) {
                        // Indexed by child id: 2 is Cancel, 4 No, 5 OK and 6 Yes, so child 5
                        // raises DLG_MSG_NOTIFY_OK. Renumbering the children means reordering this
                        // table; the zeros belong to ids the case labels keep out.
                        static const uint32_t ANSWERS[] = { 0, 0, DLG_MSG_NOTIFY_CANCEL, 0, DLG_MSG_NOTIFY_NO, DLG_MSG_NOTIFY_OK, DLG_MSG_NOTIFY_YES };
                        Answer(frameId, ANSWERS[note.childId], 0);
                    }
                    break;
                case DLG_MSG_CHILD_CHECK:
                    if (note.notifyId == CTL_BTN_NOTIFY_CHECKED || note.notifyId == CTL_BTN_NOTIFY_UNCHECKED)
                        Answer(frameId, DLG_MSG_NOTIFY_CHECK, note.notifyId == CTL_BTN_NOTIFY_CHECKED ? 1 : 0);
                    break;
                default:
                    break;
            }
            if (!FrameIsValid(frameId))
                return 0;
            break;
        }
        case DLG_MSG_MSG_GET_SKIN:
            return 0;
        case DLG_MSG_MSG_GET_CHECK: {
            uint32_t * isChecked = static_cast<uint32_t *>(result);
            ASSERT(isChecked);
            ASSERT(FrameTestStyles(frameId, DLG_MSG_STYLE_BTN_CHECK));
            *isChecked = CtlBtnIsChecked(Child(frameId, DLG_MSG_CHILD_CHECK)) ? 1 : 0;
            return 0;
        }
        case DLG_MSG_MSG_SET_TEXT:
            if (const FrameId text = TextPage(frameId))
                if (msg)
                    CtlTextMlSetCodedText(text, static_cast<const wchar_t *>(msg));
            FrameInvalidate(frameId);
            return 0;
        case DLG_MSG_MSG_SET_CANCEL_TEXT:
            SetLabel(frameId, DLG_MSG_CHILD_CANCEL, static_cast<const wchar_t *>(msg));
            return 0;
        case DLG_MSG_MSG_SET_CHECK:
            ASSERT(FrameTestStyles(frameId, DLG_MSG_STYLE_BTN_CHECK));
            // msg is a flag here, not a pointer to data: null unchecks and anything else checks.
            CtlBtnSetChecked(Child(frameId, DLG_MSG_CHILD_CHECK), msg != nullptr);
            return 0;
        case DLG_MSG_MSG_SET_CHECK_TEXT:
            SetLabel(frameId, DLG_MSG_CHILD_CHECK, static_cast<const wchar_t *>(msg));
            return 0;
        case DLG_MSG_MSG_SET_NO_TEXT:
            SetLabel(frameId, DLG_MSG_CHILD_NO, static_cast<const wchar_t *>(msg));
            return 0;
        case DLG_MSG_MSG_SET_OK_TEXT:
            SetLabel(frameId, DLG_MSG_CHILD_OK, static_cast<const wchar_t *>(msg));
            return 0;
        case DLG_MSG_MSG_SET_YES_TEXT:
            SetLabel(frameId, DLG_MSG_CHILD_YES, static_cast<const wchar_t *>(msg));
            return 0;
        case DLG_MSG_MSG_SET_ICON:
            if (const FrameId icon = Child(frameId, DLG_MSG_CHILD_ICON))
                FrameSendMessage(icon, CTL_IMG_MSG_SET_IMAGE, msg, nullptr);
            FrameInvalidate(frameId);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
