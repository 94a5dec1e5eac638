// The start menu's entry icons: the 24 x 24 button of an entry's icon art,
// in the popup's entries and placed by the player on the game view, where
// its place is kept in the entry's window preference.
#include "zq/ui/game/gmstartmenu.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"

#include <cmath>
#include <cwchar>

namespace {

constexpr uint32_t ART_ICONS = 143781;
constexpr float ICON_SIDE = 24.0f;
// The number serves twice: as the layer the image is added to, and as the bit 1 << 5 = 32 that is
// tested in invalidLayers before the image is added.
constexpr uint32_t ICON_LAYER = 5;

// The distance from the press at which a move becomes a drag. A move of (5, 6), about 7.8, still
// counts as part of a click, and one of (6, 6), about 8.5, starts the drag.
constexpr float DRAG_START = 8.0f;

// The cursor art: the hand over a placed icon, the drop cursor while a
// target takes the dragged icon, and the default pointer with the refused
// cursor file while none does.
constexpr uint32_t CURSOR_HAND = 134684;
constexpr uint32_t CURSOR_DROP = 9075;
constexpr uint32_t CURSOR_DEFAULT = 8957;
constexpr uint32_t CURSOR_FILE_REFUSED = 89820;

// The state of one icon frame, kept behind *hdr.param from FRAME_MSG_CREATE to FRAME_MSG_DESTROY.
// The entry is START_MENU_NONE until GM_START_MENU_ICON_MSG_SET_ENTRY arrives, so painting and
// dragging test it against START_MENU_ITEMS first.
struct Icon {
    FrameId frame;
    unsigned entry;
    unsigned firstImage;
    bool highlighted;
    // Where button 0 went down, in the coordinates of the mouse messages. It has meaning while
    // pressed is true.
    MathVec2 press;
    bool pressed;
    bool dragging;
};

// The image list is shared by the icon frames, the dragged picture included. It is made when
// s_instanceCount leaves 0 and closed when the count comes back to 0.
HFrameImageList s_icons;
unsigned s_instanceCount;

// Window preference flags and the placement's align flags.
struct FlagPair {
    uint32_t pref;
    uint32_t align;
};
constexpr FlagPair FLAG_PAIRS[] = {
    { PREF_WINDOW_LEFT, FRAME_ALIGN_LEFT },
    { PREF_WINDOW_RIGHT, FRAME_ALIGN_RIGHT },
    { PREF_WINDOW_BOTTOM, FRAME_ALIGN_BOTTOM },
    { PREF_WINDOW_TOP, FRAME_ALIGN_TOP },
};

// Turns a stored window preference into a frame position. Preference flags outside FLAG_PAIRS are
// dropped, except PREF_WINDOW_AUTO, which sets align bit 1.
FramePosition PositionOf (const PrefWindow & window) {
    FramePosition p = { 0, window.x1, window.y1, window.x2, window.y2 };
    for (const FlagPair & f : FLAG_PAIRS)
        if (window.flags & f.pref)
            p.align |= f.align;
    if (window.flags & PREF_WINDOW_AUTO)
        p.align |= 1;
    return p;
}

// Turns a frame's position back into a preference. It starts from PREF_WINDOW_VISIBLE, so saving a
// place also marks the window as shown, and align bits without a row in FLAG_PAIRS are not stored.
PrefWindow WindowOf (const FramePosition & p) {
    PrefWindow window = { PREF_WINDOW_VISIBLE, p.left, p.bottom, p.right, p.top };
    for (const FlagPair & f : FLAG_PAIRS)
        if (p.align & f.align)
            window.flags |= f.pref;
    return window;
}

// Destroys a child that already holds this id before making the new one, so placing an entry again
// replaces its icon. When the new icon can't be made the old one is already gone and 0 is
// returned.
FrameId NewIcon (unsigned entry, FrameId parent, int32_t childId) {
    if (const FrameId old = FrameGetChild(parent, childId))
        FrameDestroy(old);
    return GmStartMenuIconMake(parent, 0x300 | GM_START_MENU_ICON_STYLE_HAND, childId, entry);
}

} // namespace

// The answer is the operation code a drop target gave. Both codes that FRAME_MSG_MOUSE_OP_END acts
// on get the drop cursor, and other values count as refused.
void GmStartMenuDragCursor (FrameId source, uint32_t answer) {
    if (answer == GM_START_MENU_OP_ENTRY || answer == GM_START_MENU_OP_ICON) {
        FrameSetCursorImage(source, UiArtPath(CURSOR_DROP).chars, { 0, 0 });
        return;
    }
    FrameSetCursorImage(source, UiArtPath(CURSOR_DEFAULT).chars, { 0, 0 });
    FrameSetCursorFile(source, UiArtPath(CURSOR_FILE_REFUSED).chars);
}

// Picks the tooltip's side by the quarter of the parent the icon lies in. In a parent of 800 x
// 600, an icon at (100, 100) gives { 10, 3 } and one at (700, 500) gives { 5, 12 }. A position
// exactly on a middle line counts as the lower half of that axis.
StartMenuTipPlace GmStartMenuIconTooltipFlags (const FrameMsgRectChanged & r) {
    const uint32_t c = r.x <= r.parentWidth / 2.0f ? 10u : 12u;
    if (r.y <= r.parentHeight / 2.0f)
        return { c, c - 7 };
    return { c - 7, c };
}

void GmStartMenuIconTooltipPlace (FrameId icon, const FrameMsgRectChanged & r) {
    const StartMenuTipPlace place = GmStartMenuIconTooltipFlags(r);
    FrameSetTooltipPlacement(icon, place.anchor, place.align, { 0, 0 });
}

void GmStartMenuDragIcon (FrameId source, unsigned entry, uint32_t operation) {
    // The dragged picture runs the same procedure as a real icon. It is held at { 12, 12 }, half
    // of ICON_SIDE, and FRAME_MSG_MOUSE_OP_END subtracts the same 12, so these values must change
    // together.
    const FrameId drag = FrameDragBegin(0, GmStartMenuIconProc, nullptr, { ICON_SIDE, ICON_SIDE }, { 12.0f, 12.0f });
    if (FrameIsValid(drag))
        FrameSendMessage(drag, GM_START_MENU_ICON_MSG_SET_ENTRY, reinterpret_cast<void *>((uintptr_t)entry), nullptr);
    // The operation begins even when the drag frame is not valid, so a drag goes on without its
    // picture.
    FrameMouseOpBegin(source, 0, 0, operation, &entry, sizeof(entry));
}

// Returns 0 for an entry past the table or when the frame can't be created, so callers must test
// the result.
FrameId GmStartMenuIconMake (FrameId parent, uint32_t style, int32_t childId, unsigned entry) {
    if (entry >= START_MENU_ITEMS) {
        LogMsg(1, L"Start menu: an icon of entry %u is past the table", entry);
        return 0;
    }
    const FrameId icon = FrameCreate(parent, style, childId, GmStartMenuIconProc, nullptr, nullptr);
    // The entry has to follow as a message, because creation gets no parameter and
    // FRAME_MSG_CREATE sets up the state that this message fills.
    if (icon)
        FrameSendMessage(icon, GM_START_MENU_ICON_MSG_SET_ENTRY, reinterpret_cast<void *>((uintptr_t)entry), nullptr);
    return icon;
}

// The state pointer is null before creation and after destruction, so the handlers test it before
// use. A case that breaks goes on to FrameDefProc, while one that returns 0 keeps the base button
// from handling the message.
int32_t GmStartMenuIconProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Icon * icon = hdr.param ? static_cast<Icon *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            if (const FrameClassQuery * query = static_cast<const FrameClassQuery *>(msg))
                *query->baseProc = UiCtlBtnProc;
            return 0;
        case FRAME_MSG_CREATE: {
            if (!hdr.param)
                break;
            icon = new Icon{ hdr.frameId, START_MENU_NONE, 0, false, { 0, 0 }, false, false };
            *hdr.param = icon;
            // The first living icon makes the list. If that fails, s_icons stays null and painting
            // skips the image; the list is not asked for again until the count has returned to 0.
            if (s_instanceCount++ == 0)
                s_icons = FrameImageListCreate(3, 1, 0, { 24, 24 }, { 256, 256 }, UiArtPath(ART_ICONS).chars, 72);
            FrameSetMouseFlags(hdr.frameId, 8, 0);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (icon) {
                delete icon;
                *hdr.param = nullptr;
                // Counted down only for a frame that had its state, which matches the count made
                // in FRAME_MSG_CREATE.
                if (--s_instanceCount == 0 && s_icons) {
                    HandleClose(s_icons);
                    s_icons = nullptr;
                }
            }
            break;
        case FRAME_MSG_ADD_ELEMENT:
            return 0;
        case FRAME_MSG_GET_MARGINS:
            if (result)
                *static_cast<MathRect *>(result) = { 0, 0, 0, 0 };
            return 0;
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure & m = *static_cast<const FrameMsgMeasure *>(msg);
            if (m.size)
                *m.size = { ICON_SIDE, ICON_SIDE };
            return 0;
        }
        case FRAME_MSG_UPDATE_CONTENT: {
            const FrameMsgUpdateContent * update = static_cast<const FrameMsgUpdateContent *>(msg);
            if (icon && icon->entry < START_MENU_ITEMS && update && s_icons && (update->invalidLayers & (1u << ICON_LAYER))) {
                const bool pushed = CtlBtnIsPushed(hdr.frameId);
                const bool lit = icon->highlighted || FrameIsMouseOver(hdr.frameId);
                // An entry has four images in a row: plain, lit, pushed, and pushed and lit. With
                // firstImage 20, a pushed icon under the pointer shows 20 + 2 + 1 = 23.
                const unsigned image = icon->firstImage + (pushed ? 2u : 0u) + (lit ? 1u : 0u);
                const MathRect & r = update->rect;
                // The image is drawn larger than the content rectangle: 3 units further at y0, and
                // wider by 24/21. A rectangle from (0, 0) to (21, 21) becomes (0, -3) to (24, 21).
                FrameAddImageContent(hdr.frameId, { r.x0, r.y0 - 3.0f, r.x0 + (r.x1 - r.x0) * 24.0f / 21.0f, r.y1 }, s_icons, image, ICON_LAYER, nullptr);
            }
            break;
        }
        case GM_START_MENU_ICON_MSG_SET_ENTRY: {
            // The message pointer carries the entry number itself and must not be dereferenced. A
            // number past the table is ignored and the icon keeps what it had.
            const unsigned entry = (unsigned)reinterpret_cast<uintptr_t>(msg);
            if (icon && entry < START_MENU_ITEMS) {
                icon->entry = entry;
                icon->firstImage = 4 * GmStartMenuGetIcon(entry);
                FrameInvalidate(hdr.frameId);
                // A tooltip of the entry's label, unless the style asks for
                // none.
                if (!FrameTestStyles(hdr.frameId, GM_START_MENU_ICON_STYLE_NO_TIP)) {
                    const wchar_t * coded = TextEncode(GmStartMenuGetLabel(entry));
                    // The size is in bytes and counts the closing null, so a coded text of 9
                    // characters passes 10 * sizeof(wchar_t).
                    FrameSetTooltip(hdr.frameId, 0, UiTipProc, coded, (unsigned)((std::wcslen(coded) + 1) * sizeof(wchar_t)));
                }
            }
            return 0;
        }
        case GM_START_MENU_ICON_MSG_HIGHLIGHT:
            if (icon) {
                icon->highlighted = reinterpret_cast<uintptr_t>(msg) != 0;
                FrameInvalidate(hdr.frameId);
            }
            return 0;
        case FRAME_MSG_MOUSE_DOWN: {
            // The button control handles the press first and its result is returned; the code
            // after it just notes where a drag could start.
            const int32_t r = FrameDefProc(hdr, msg, result);
            const FrameMsgMouse * m = static_cast<const FrameMsgMouse *>(msg);
            if (icon && m && m->button == 0) {
                icon->press = { m->x, m->y };
                icon->pressed = true;
                icon->dragging = false;
            }
            return r;
        }
        case FRAME_MSG_MOUSE_UP:
            if (icon)
                icon->pressed = false;
            break;
        case FRAME_MSG_MOUSE_MOVE: {
            const FrameMsgMouse * m = static_cast<const FrameMsgMouse *>(msg);
            // Only a placed icon moves: one inside a popup entry takes no
            // mouse input of its own.
            if (icon && m && icon->pressed && !icon->dragging && icon->entry < START_MENU_ITEMS && (m->buttonState & 1) && std::hypot(m->x - icon->press.x, m->y - icon->press.y) >= DRAG_START) {
                // Set before the drag begins, so further moves with the button held don't start a
                // second one.
                icon->dragging = true;
                GmStartMenuDragIcon(hdr.frameId, icon->entry, GM_START_MENU_OP_ICON);
            }
            break;
        }
        case FRAME_MSG_MOUSE_OP_END: {
            const FrameMsgDrag * d = static_cast<const FrameMsgDrag *>(msg);
            if (!icon || !d || d->code != GM_START_MENU_OP_ICON)
                return 0;
            FrameDragEnd();
            FrameClearCursor(hdr.frameId);
            // The state is reset before the parent is told. A parent that answers with
            // GmStartMenuIconPlace or GmStartMenuIconRemove destroys this frame, so icon must not
            // be used after the notification.
            icon->dragging = icon->pressed = false;
            // Here and in FRAME_MSG_DRAG_MOVE accept holds the answer as a value, while in
            // FRAME_MSG_DRAG_OVER it points to the place where the answer is written.
            const uintptr_t answer = reinterpret_cast<uintptr_t>(d->accept);
            if (answer == GM_START_MENU_OP_ICON) {
                MathVec2 point;
                // Steps from the pointer back to the icon's corner, then maps it to the parent's
                // coordinates: a drop at (50, 40) gives the corner (38, 28) before mapping.
                FrameMapPoint(&point, hdr.frameId, { d->x - 12.0f, d->y - 12.0f }, FrameGetParent(hdr.frameId));
                FrameNotifyParent(hdr.frameId, GM_START_MENU_ICON_NOTIFY_MOVED, icon->entry, &point);
            } else if (answer == GM_START_MENU_OP_ENTRY)
                FrameNotifyParent(hdr.frameId, GM_START_MENU_ICON_NOTIFY_REMOVED, icon->entry, nullptr);
            return 0;
        }
        case FRAME_MSG_DRAG_MOVE:
            if (const FrameMsgDrag * d = static_cast<const FrameMsgDrag *>(msg); icon && d && d->code == GM_START_MENU_OP_ICON)
                GmStartMenuDragCursor(hdr.frameId, (uint32_t) reinterpret_cast<uintptr_t>(d->accept));
            return 0;
        case FRAME_MSG_RECT_CHANGED:
            if (msg)
                GmStartMenuIconTooltipPlace(hdr.frameId, *static_cast<const FrameMsgRectChanged *>(msg));
            break;
        case FRAME_MSG_DRAG_OVER:
            // An icon accepts a dragged icon too, so a drop that ends over one counts as a move
            // and not as refused.
            if (const FrameMsgDrag * d = static_cast<const FrameMsgDrag *>(msg); d && d->code == GM_START_MENU_OP_ICON && d->accept) {
                *static_cast<uint32_t *>(d->accept) = GM_START_MENU_OP_ICON;
                return 0;
            }
            break;
        case FRAME_MSG_MOUSE_OVER: {
            const int32_t r = FrameDefProc(hdr, msg, result);
            // A placed icon shows the hand while the pointer is over it.
            if (FrameTestStyles(hdr.frameId, GM_START_MENU_ICON_STYLE_HAND)) {
                if (FrameIsMouseOver(hdr.frameId))
                    FrameSetCursorImage(hdr.frameId, UiArtPath(CURSOR_HAND).chars, { 7, 14 });
                else
                    FrameClearCursor(hdr.frameId);
            }
            FrameNotifyParent(hdr.frameId, GM_START_MENU_ICON_NOTIFY_HOVER, FrameIsMouseOver(hdr.frameId) ? 1u : 0u, nullptr);
            // Painting reads FrameIsMouseOver for the lit image, so the icon has to be redrawn
            // when the pointer enters or leaves.
            FrameInvalidate(hdr.frameId);
            return r;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

void GmStartMenuIconCreate (unsigned entry, FrameId parent, int32_t childId) {
    // Tested before NewIcon, which would otherwise destroy the existing child for an entry that
    // can't be made.
    if (entry >= START_MENU_ITEMS) {
        LogMsg(1, L"Start menu: an icon of entry %u is past the table", entry);
        return;
    }
    const FrameId icon = NewIcon(entry, parent, childId);
    if (!icon)
        return;
    PrefWindow window = {};
    PrefGetWindow(GmStartMenuGetWindowPref(entry), &window);
    FrameSetPosition(icon, PositionOf(window));
}

// Puts the icon at a given point and saves it, where GmStartMenuIconCreate restores a saved place.
void GmStartMenuIconPlace (unsigned entry, FrameId parent, int32_t childId, const MathVec2 & position) {
    if (entry >= START_MENU_ITEMS) {
        LogMsg(1, L"Start menu: an icon of entry %u is past the table", entry);
        return;
    }
    const FrameId icon = NewIcon(entry, parent, childId);
    if (!icon)
        return;
    MathVec2 parentPos, parentSize;
    FrameGetRects(parent, &parentPos, &parentSize, nullptr, nullptr);
    MathVec2 size = {};
    FrameMeasure(&size, icon, parentSize);
    FrameSetRectAligned(icon, position, size, GmStartMenuAnchor(position, size, parentSize));
    FramePosition placed = {};
    // The position is read back after the aligned placement, so the preference stores the edges
    // and align flags the frame really has, the form PositionOf turns back into a frame position.
    FrameGetPosition(icon, &placed);
    PrefSetWindow(GmStartMenuGetWindowPref(entry), WindowOf(placed));
}

void GmStartMenuIconRemove (unsigned entry, FrameId parent, int32_t childId) {
    if (const FrameId icon = FrameGetChild(parent, childId))
        FrameDestroy(icon);
    // The entry is forgotten even when there was no frame to destroy.
    GmStartMenuIconForget(entry);
}
