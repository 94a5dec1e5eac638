// The game's small controls: the menu button, the paged control with its
// tab and page skins, the label and the overlay.
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

#include "engine/controls/ctl.h"
#include "engine/controls/ctlinstance.h"
#include "engine/frame/frtext.h"

namespace {

constexpr uint32_t ART_MODE = 7;
constexpr uint32_t STATE_HIGHLIGHTED = 0x1;
constexpr uint32_t STATE_PRESSED = 0x2;
constexpr uint32_t LAYER_LABEL = 6;
constexpr uint32_t LABEL_EFFECTS = 0x40;
constexpr int32_t LABEL_STYLE = 8;

// A press flips the pressed bit and tells the parent; letting the button go has no handler here,
// so the state stays until the next press or a SET_PRESSED message. The class picks no images: it
// queues elements by kind, and a skin such as UiCtlMenuSkinPaint turns each kind into one.
class CMenuButton : public UiCtlInstance {
public:
    // STATE_ bits, independent of each other; Set changes one bit and leaves the other alone.
    uint32_t m_state = 0;
    // Handed to the skin as the state of the icon element; no other element carries it.
    uint32_t m_value = 0;

    // The create parameter is the value itself, not a pointer to it, and just its low 32 bits are
    // kept.
    void OnCreate (void * param) override {
        // An icon-only button takes no mouse input, so a click neither toggles it nor notifies the
        // parent; it can still be set by message.
        if (FrameTestStyles(m_frameId, UI_CTL_MENU_BTN_STYLE_ICON_ONLY))
            FrameSetMouseFlags(m_frameId, 0, 0xffffffff);
        m_value = (uint32_t)(uintptr_t)param;
    }
    void OnMouseDown (const FrameMsgMouse & mouse) override {
        if (mouse.button != 0)
            return;
        // Flipped before the notification, so the code sent matches the new state: from 0 the bit
        // goes on and PRESSED is sent, and the next press clears it and sends RELEASED.
        // SET_PRESSED changes the same bit without telling the parent.
        m_state ^= STATE_PRESSED;
        FrameInvalidate(m_frameId);
        FrameNotifyParent(m_frameId, (m_state & STATE_PRESSED) ? UI_CTL_MENU_BTN_NOTIFY_PRESSED : UI_CTL_MENU_BTN_NOTIFY_RELEASED, 0, nullptr);
    }
    void OnMouseOver (bool over) override { Set(STATE_HIGHLIGHTED, over); }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        // The button is square, as large as the smaller side offered but at most 24: 100 by 10
        // gives 10 by 10, and 100 by 100 gives 24 by 24.
        const float side = MathMin(MathMin(measure.width, measure.height), 24.0f);
        *measure.size = { side, side };
    }
    // Bits 0x1, 0x2 and 0x4 of invalidLayers stand for layers 0, 1 and 2: background, icon and
    // highlight. Just the layers marked invalid are queued again.
    void OnPaintLayers (const FrameMsgUpdateContent & update) override {
        const bool pressed = (m_state & STATE_PRESSED) != 0;
        const float * rect = &update.rect.x0;
        if ((update.invalidLayers & 0x1) && !FrameTestStyles(m_frameId, UI_CTL_MENU_BTN_STYLE_ICON_ONLY))
            FrameAddElementContent(m_frameId, pressed ? UI_CTL_MENU_BTN_KIND_PRESSED : UI_CTL_MENU_BTN_KIND_BACKGROUND, 0, rect, 0, nullptr);
        if (update.invalidLayers & 0x2)
            FrameAddElementContent(m_frameId, pressed ? UI_CTL_MENU_BTN_KIND_ICON_PRESSED : UI_CTL_MENU_BTN_KIND_ICON, m_value, rect, 1, nullptr);
        // The frame is asked about the mouse as well as the bit, so clearing the bit by message
        // does not remove the highlight while the pointer is over the button. A pressed button
        // shows no highlight.
        if ((update.invalidLayers & 0x4) && !pressed && ((m_state & STATE_HIGHLIGHTED) || FrameIsMouseOver(m_frameId)))
            FrameAddElementContent(m_frameId, UI_CTL_MENU_BTN_KIND_HIGHLIGHT, 0, rect, 2, nullptr);
    }
    // Invalidates only on a real change, so setting a bit to the value it has causes no redraw.
    void Set (uint32_t bit, bool on) {
        const uint32_t state = on ? (m_state | bit) : (m_state & ~bit);
        if (state != m_state) {
            m_state = state;
            FrameInvalidate(m_frameId);
        }
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t * answer) {
        CMenuButton * b = static_cast<CMenuButton *>(UiCtlInstance::Ptr(hdr));
        // These messages carry their argument in the pointer itself; msg must not be dereferenced
        // here.
        const uint32_t word = (uint32_t)(uintptr_t)msg;
        *answer = 0;
        switch (hdr.msgId) {
            case UI_CTL_MENU_BTN_MSG_SET_HIGHLIGHT:
                b->Set(STATE_HIGHLIGHTED, word != 0);
                return true;
            case UI_CTL_MENU_BTN_MSG_SET_VALUE:
                if (word != b->m_value) {
                    b->m_value = word;
                    FrameInvalidate(b->m_frameId);
                }
                return true;
            case UI_CTL_MENU_BTN_MSG_SET_PRESSED:
                b->Set(STATE_PRESSED, word != 0);
                return true;
            default:
                return false;
        }
    }
};

// The overlay: opacity 0.7, fading to 1 while the mouse is over the frame
// or a frame inside it.
class COverlay : public CCtlInstance {
public:
    void OnCreate (void *) {
        // The starting opacity has to match the one OnMessage fades from and back to.
        FrameSetOpacity(m_frameId, UI_CTL_OVERLAY_OPACITY);
        FrameSubscribe(m_frameId, FRAME_MSG_MOUSE_FRAME);
    }
    void OnMessage (uint32_t msgId, void * msg, void *) {
        if (msgId != FRAME_MSG_MOUSE_FRAME || !msg)
            return;
        const FrameMsgMouseFrame & m = *static_cast<const FrameMsgMouseFrame *>(msg);
        // A zero id, meaning no frame, counts as outside. Descendants count as inside, since the
        // frame under the mouse is often a child of the overlay.
        auto inside = [&] (FrameId id) { return id && (id == m_frameId || FrameIsAncestor(m_frameId, id)); };
        const bool now = inside(m.current), before = inside(m.previous);
        // Only crossing the border starts a fade. Going from one inner frame to another makes both
        // flags true, and neither branch runs.
        if (now && !before)
            FrameFade(m_frameId, UI_CTL_OVERLAY_OPACITY, 1.0f, UI_CTL_OVERLAY_FADE_SECONDS, 0);
        else if (!now && before)
            FrameFade(m_frameId, 1.0f, UI_CTL_OVERLAY_OPACITY, UI_CTL_OVERLAY_FADE_SECONDS, 0);
    }
};

// Splits a colour with alpha in the top byte into the field order of FrameTextColor, where alpha
// is last: 0xffa0a0a0 becomes { 0xa0, 0xa0, 0xa0, 0xff }.
FrameTextColor Color (uint32_t argb) {
    return { (uint8_t)(argb >> 16), (uint8_t)(argb >> 8), (uint8_t)argb, (uint8_t)(argb >> 24) };
}

} // namespace

// Image order matters in the lists: the background list holds normal at 0 and pressed at 1, the
// highlight list uses image 0, and each icon is a pair with its pressed image right after the
// normal one. With firstIcon 6, a pressed icon is image 7.
void UiCtlMenuSkinPaint (FrameId frameId, const FrameElement & e, HFrameImageList background, HFrameImageList highlight, HFrameImageList icons, unsigned firstIcon) {
    HFrameImageList list = nullptr;
    unsigned index = 0;
    switch (e.kind) {
        case UI_CTL_MENU_BTN_KIND_PRESSED:
            list = background, index = 1;
            break;
        case UI_CTL_MENU_BTN_KIND_BACKGROUND:
            list = background, index = 0;
            break;
        case UI_CTL_MENU_BTN_KIND_HIGHLIGHT:
            list = highlight, index = 0;
            break;
        case UI_CTL_MENU_BTN_KIND_ICON_PRESSED:
        case UI_CTL_MENU_BTN_KIND_ICON:
            if (firstIcon == UI_CTL_MENU_SKIN_NO_ICON)
                return;
            list = icons, index = firstIcon + (e.kind == UI_CTL_MENU_BTN_KIND_ICON_PRESSED ? 1 : 0);
            break;
        default:
            break;
    }
    // An unknown kind and a null list both end here and add nothing.
    if (list)
        FrameAddImageContent(frameId, { e.rect[0], e.rect[1], e.rect[2], e.rect[3] }, list, index, e.layer, e.model);
}

int32_t UiCtlMenuButtonProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CMenuButton>(hdr, msg, result);
}

int32_t UiCtlOverlayProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return CtlInstance<COverlay>::Proc(hdr, msg, result);
}

// A skin over CtlPageProc: it answers margins and metrics itself and passes the rest on to
// FrameDefProc.
int32_t UiCtlPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlPageProc;
            break;
        case FRAME_MSG_GET_MARGINS:
            ASSERT(result);
            *static_cast<MathRect *>(result) = { 0, 0, 0, 0 };
            return 0;
        case CTL_PAGE_MSG_GET_METRICS: {
            ASSERT(result);
            CtlPageMetrics & m = *static_cast<CtlPageMetrics *>(result);
            // Any non-null msg gets empty metrics, with null procs and zero sizes; a null msg gets
            // the game's panel and tab procs and their measures.
            if (msg)
                m = {};
            else
                m = { UiCtlPagePanelProc, UiCtlPageTabProc, 8.0f, 0, -2.0f, 26.0f, 0 };
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t UiCtlPageTabProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        // Swallowed before FrameDefProc sees it; the tab's art is added in the content update
        // below.
        case FRAME_MSG_ADD_ELEMENT:
            return 0;
        case FRAME_MSG_UPDATE_CONTENT: {
            const FrameMsgUpdateContent & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            // The checked tab is the shown page's, so the art has to follow the check state. The
            // case then breaks rather than returns, which lets FrameDefProc handle the update as
            // well.
            if (update.invalidLayers & 0x1)
                FrameAddArtGridContentThirds(frameId, update.rect, UiArtPath(CtlBtnIsChecked(frameId) ? UI_ART_PAGE_TAB_SHOWN : UI_ART_PAGE_TAB).chars, { 32, 32 }, ART_MODE, 0, 0, nullptr);
            break;
        }
        // Both margin sets add up to 16 vertically (4 + 12 and 2 + 14), so showing a tab shifts
        // its label by 2 without changing the room for it. UiCtlKeepLabelLine then shrinks them if
        // a line of text would not fit.
        case FRAME_MSG_GET_MARGINS:
            ASSERT(result);
            *static_cast<MathRect *>(result) = UiCtlKeepLabelLine(frameId, CtlBtnIsChecked(frameId) ? MathRect{ 16, 4, 16, 12 } : MathRect{ 16, 2, 16, 14 });
            return 0;
        case CTL_BTN_MSG_DRAW_LABEL: {
            ASSERT(msg);
            const FrameTextMsg & t = *static_cast<const FrameTextMsg *>(msg);
            // The caller's text, rectangle and flags are kept, while effects, colour and layer are
            // the skin's own: white when enabled, grey when disabled, on layer 6 over the art on
            // layer 0.
            FrameAddTextContent(frameId, t.text, t.chars, t.rect, t.words[0], FRAME_TEXT_STYLE_DEFAULT, t.words[1] | LABEL_EFFECTS, Color(FrameIsEnabled(frameId) ? 0xffffffff : 0xffa0a0a0), static_cast<FrameTextParams *>(const_cast<void *>(t.params)), static_cast<TArray<HGrModel> *>(t.models), LAYER_LABEL);
            // Returning here keeps FrameDefProc from handling the label too.
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t UiCtlPagePanelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_UPDATE_CONTENT: {
            const FrameMsgUpdateContent & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            if (update.invalidLayers & 0x1)
                FrameAddArtGridContentThirds(hdr.frameId, update.rect, UiArtPath(UI_ART_PAGE_PANEL).chars, { 32, 32 }, ART_MODE, 0, 0, nullptr);
            break;
        }
        case FRAME_MSG_GET_MARGINS:
            ASSERT(result);
            *static_cast<MathRect *>(result) = { 8, 8, 8, 12 };
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t UiCtlLabelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlTextProc;
            break;
        case FRAME_MSG_CREATE:
            FrameSetTextStyle(frameId, LABEL_STYLE);
            break;
        case FRAME_MSG_GET_MARGINS: {
            ASSERT(result);
            // Only a vertically centred label gets margins: half a line on each side, so a line
            // height of 14 adds 7 and 7. The message still goes on to FrameDefProc with these
            // values in result.
            const float half = FrameTestStyles(frameId, CTLTEXT_STYLE_CENTER_V) ? FrameGetTextHeight(frameId) / 2 : 0;
            *static_cast<MathRect *>(result) = { 0, half, 0, half };
            break;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
