// The game's list and drop list: the selected row's highlight, metrics and
// text colours of the list; the drop list's art, label and popup.
#include "zq/ui/controls/uictl.h"

#include "zq/ui/uiart.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"

namespace {

// Draws the game's look over the engine's list and drop list. Each procedure names its base in the
// class query, answers the drawing and metric messages it wants to change, and lets the rest go on
// through FrameDefProc. Returning 0 straight away keeps a message from the base, while break lets
// the base see it too. The drop list names the panel procedure for its popup, and the panel is
// built on the list procedure here, so popup rows look like list rows.
constexpr uint32_t ART_MODE = 7;
constexpr uint32_t HOVER_MODE = 14;
constexpr uint32_t HOVER_FLAGS = 0x100000;
constexpr uint32_t LAYER_TEXT = 6;
constexpr uint32_t LAYER_HIGHLIGHT = 4;
constexpr uint32_t TEXT_EFFECTS = 0x10;
constexpr uint32_t COLOR_TEXT = 0xfff0f0f0;
constexpr uint32_t COLOR_DISABLED = 0xffa0a0a0;
constexpr uint32_t COLOR_SELECTED = 0xffffeab8;
constexpr uint32_t COLOR_LABEL = 0xffffffff;

// Splits the packed value into bytes, with alpha moved to the end: 0xffffeab8 becomes ff, ea, b8,
// ff.
FrameTextColor Color (uint32_t argb) {
    return { (uint8_t)(argb >> 16), (uint8_t)(argb >> 8), (uint8_t)argb, (uint8_t)(argb >> 24) };
}

MathRect RectOf (const FrameElement & e) {
    return { e.rect[0], e.rect[1], e.rect[2], e.rect[3] };
}

// Adds the text with the control's own flags kept and the given ones joined to them; only colour,
// effects, style and layer are decided here.
void Text (FrameId frameId, const FrameTextMsg & t, uint32_t flags, uint32_t color) {
    FrameAddTextContent(frameId, t.text, t.chars, t.rect, t.words[0] | flags, FRAME_TEXT_STYLE_DEFAULT, t.words[1] | TEXT_EFFECTS, Color(color), static_cast<FrameTextParams *>(const_cast<void *>(t.params)), static_cast<TArray<HGrModel> *>(t.models), LAYER_TEXT);
}

} // namespace

int32_t UiCtlListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlListProc;
            break;
        case FRAME_MSG_ADD_ELEMENT: {
            const FrameElement & e = *static_cast<const FrameElement *>(msg);
            // Only element kind 1, the selected row's highlight, is drawn here; other kinds go on
            // to the base list.
            if (e.kind != 1)
                break;
            const MathRect r = RectOf(e);
            // The highlight reaches past the row: a row from x 4 to 194 gives 1 to 199, and one
            // unit more above and below.
            UiArtAddHighlight(frameId, { r.x0 - 3, r.y0 - 1, r.x1 + 5, r.y1 + 1 }, LAYER_HIGHLIGHT, true, false, e.model);
            return 0;
        }
        case CTL_LIST_MSG_GET_METRICS:
            ASSERT(result);
            *static_cast<CtlListMetrics *>(result) = { UiCtlScrollProc, 4, 2, 4, 2, 2, 2 };
            return 0;
        case CTL_LIST_MSG_DRAW_TEXT:
        case CTL_LIST_MSG_DRAW_TEXT_DISABLED:
        case CTL_LIST_MSG_DRAW_TEXT_SELECTED: {
            ASSERT(msg);
            // The three text messages share one path and differ only in colour.
            const uint32_t color = hdr.msgId == CTL_LIST_MSG_DRAW_TEXT ? COLOR_TEXT : hdr.msgId == CTL_LIST_MSG_DRAW_TEXT_DISABLED ? COLOR_DISABLED
                                                                                                                                   : COLOR_SELECTED;
            Text(frameId, *static_cast<const FrameTextMsg *>(msg), 0, color);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t UiCtlDropListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDropListProc;
            break;
        case FRAME_MSG_ADD_ELEMENT: {
            const FrameElement & e = *static_cast<const FrameElement *>(msg);
            if (e.kind != 0)
                break;
            // Open is tested first, so an open drop list shows the open art even when it is
            // disabled.
            uint32_t art = UI_ART_DROPLIST_OPEN;
            if (!CtlDropListIsOpen(frameId))
                art = FrameIsEnabled(frameId) ? UI_ART_DROPLIST : UI_ART_DROPLIST_DISABLED;
            const MathRect r = RectOf(e);
            FrameAddArtGridContentThirds(frameId, r, UiArtPath(art).chars, { 128, 32 }, ART_MODE, 0, e.layer, e.model);
            // The hover art is laid over the base art, 3 units in from each edge, and is tested
            // apart from the state: any of the three arts can carry it.
            if (FrameIsMouseOver(frameId))
                FrameAddArtGridContentThirds(frameId, { r.x0 + 3, r.y0 + 3, r.x1 - 3, r.y1 - 3 }, UiArtPath(UI_ART_BTN_HOVER).chars, { 32, 32 }, HOVER_MODE, HOVER_FLAGS, e.layer, nullptr);
            return 0;
        }
        case FRAME_MSG_ENABLE:
        case FRAME_MSG_MOUSE_OVER:
            // The art depends on both the enabled state and the mouse, so a change of either needs
            // a redraw. The message still goes on to the base.
            FrameInvalidate(frameId);
            break;
        case FRAME_MSG_GET_MARGINS:
            ASSERT(result);
            *static_cast<MathRect *>(result) = { 14, 9, 36, 11 };
            return 0;
        case CTL_DROPLIST_MSG_GET_STYLE:
            ASSERT(result);
            *static_cast<CtlDropListStyle *>(result) = { UiCtlDropListPanelProc, 4, -4, 5, -5 };
            // Unlike the margins, the filled style is passed on to the classes below.
            break;
        case CTL_DROPLIST_MSG_DRAW_TEXT:
            ASSERT(msg);
            // The label is centred vertically on top of its own flags, and its colour follows the
            // enabled state at the time of drawing.
            Text(frameId, *static_cast<const FrameTextMsg *>(msg), FRAME_TEXT_VCENTER, FrameIsEnabled(frameId) ? COLOR_LABEL : COLOR_DISABLED);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The popup's list. Its base is UiCtlListProc, whose own base is CtlListProc, so a message left
// alone here passes through both.
int32_t UiCtlDropListPanelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlListProc;
            break;
        case FRAME_MSG_ADD_ELEMENT: {
            const FrameElement & e = *static_cast<const FrameElement *>(msg);
            // Only the background, kind 0, is drawn here; kind 1 goes on to UiCtlListProc, which
            // draws the row highlight.
            if (e.kind != 0)
                break;
            FrameAddArtGridContentThirds(hdr.frameId, RectOf(e), UiArtPath(UI_ART_DROPLIST_PANEL).chars, { 32, 32 }, ART_MODE, 0, e.layer, e.model);
            return 0;
        }
        case FRAME_MSG_GET_MARGINS:
            ASSERT(result);
            *static_cast<MathRect *>(result) = { 4, 4, 4, 2 };
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
