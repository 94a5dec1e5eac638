// The start menu's button on the HUD, its popup of entries and the
// entries themselves: a press opens or closes the popup, a release over an
// enabled entry chooses it, and the button tells the game view.
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmstartmenu.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/ui/controls/uictl.h"

#include <cmath>
#include <utility>

namespace {

constexpr uint32_t ART_BUTTON = 143780;
constexpr uint32_t ART_POPUP = 143778;
constexpr uint32_t BUTTON_LABEL_TEXT = 842;
constexpr int32_t LABEL_STYLE = 7;
constexpr uint32_t LABEL_FLAGS = 64;
// The button finds its popup by this child id. PopupOf, the notification handler and the toggle
// all use it, so the popup has to be created with it.
constexpr int32_t POPUP_CHILD = 0;
// Separator lines take child ids of their own, past the entries'.
constexpr int32_t SEPARATOR_CHILD_FIRST = 100;
constexpr float POPUP_MIN_WIDTH = 180.0f;
constexpr float ENTRY_HEIGHT = 24.0f;
constexpr float ICON_SIDE = 21.0f;
constexpr float SEPARATOR_HEIGHT = 6.0f;
constexpr uint32_t SEPARATOR_COLOR = 0x80FFFFFF;
constexpr uint32_t SEPARATOR_LAYER = 0;
constexpr float DRAG_START = 4.0f;
constexpr uint32_t COLOR_ENABLED = 0xFFFFEAB8;
constexpr uint32_t COLOR_DISABLED = 0xFFA0A0A0;

// Ids of an entry's own children. They are looked up by id and a lookup may find nothing: an entry
// without a key name has no ENTRY_CHILD_KEY, and its width and layout then leave the column out.
constexpr int32_t ENTRY_CHILD_ICON = 0;
constexpr int32_t ENTRY_CHILD_LABEL = 2;
constexpr int32_t ENTRY_CHILD_KEY = 3;

// State of one button, allocated at FRAME_MSG_CREATE, kept through the frame's param and deleted
// at FRAME_MSG_DESTROY. The press point is in the button's coordinates. artLeft tells that the
// button stands in the left half of its parent, and steers both the art and the label's insets.
struct Button {
    FrameId frame;
    MathVec2 press;
    bool dragging;
    bool artLeft;
};

// State of one open popup. highlighted is the entry lit by a drag from the button, or
// START_MENU_NONE. separators counts the lines made so far and so gives the next one its child id.
struct Popup {
    FrameId frame;
    unsigned highlighted;
    unsigned separators;
};

// State of one entry in the popup. pressed is set by a press that began on the entry itself, and
// dragging once that press has passed DRAG_START; a release counts as a choice only with the first
// set and the second clear.
struct Entry {
    MathVec2 press;
    bool dragging;
    FrameId frame;
    unsigned entry;
    bool pressed;
    // The width it last answered the popup's measure with, for that room.
    float measured;
    MathVec2 room;
};

// One image list shared by the buttons: the first one created loads it and the last one destroyed
// closes it, counted by s_buttons.
HFrameImageList s_buttonImages;
unsigned s_buttons;

// The popup's existence is the open state; no flag is kept beside it that could fall out of step.
// A closed menu gives a null id, which the callers test.
FrameId PopupOf (FrameId button) {
    return FrameGetChild(button, POPUP_CHILD);
}

// Sizes the popup to its measure and puts it beside its button; false when
// it stands there already at that size.
bool PlacePopup (FrameId button, FrameId popup) {
    // The result matters to the popup's layout handler, which stops when this returns true. A
    // popup already in place must give false, or its entries would never be stacked.
    MathVec2 pos, size, parentSize;
    FrameGetRects(button, &pos, &size, &parentSize, nullptr);
    MathVec2 measured = {};
    FrameMeasure(&measured, popup, parentSize);
    // The placing function takes the button as corners in the parent's coordinates, not as
    // position and size, and its answer is in the same space. With the button at x 80 and the
    // place at x 100, the popup's own x becomes 20.
    const StartMenuPopupPlace place = GmStartMenuPlacePopup({ pos.x, pos.y, pos.x + size.x, pos.y + size.y }, parentSize, measured);
    // The popup is the button's child: its place is relative to the button.
    const MathVec2 at = { place.x0 - pos.x, place.y0 - pos.y };
    MathVec2 popupPos, popupSize;
    FrameGetRects(popup, &popupPos, &popupSize, nullptr, nullptr);
    if (popupPos.x == at.x && popupPos.y == at.y && popupSize.x == measured.x && popupSize.y == measured.y)
        return false;
    FrameSetRect(popup, at, measured);
    return true;
}

// The popup is placed once here, right after it is made. Later changes of its size are caught by
// its own layout handler, which calls PlacePopup again.
void OpenPopup (Button & b) {
    if (const FrameId popup = FrameCreate(b.frame, 0x300, POPUP_CHILD, GmStartMenuProc, nullptr, L"StartMenu"))
        PlacePopup(b.frame, popup);
}

void TogglePopup (Button & b) {
    if (const FrameId popup = PopupOf(b.frame))
        FrameDestroy(popup);
    else
        OpenPopup(b);
}

// The first shown child of the popup whose rectangle holds the point;
// START_MENU_NONE over a separator or nothing.
unsigned EntryAt (FrameId popup, const MathVec2 & point) {
    for (FrameId child = FrameGetRelative(popup, FRAME_REL_FIRST_CHILD, 0); child; child = FrameGetRelative(popup, FRAME_REL_NEXT_CHILD, child)) {
        if (!FrameIsShown(child))
            continue;
        MathVec2 pos, size;
        FrameGetRects(child, &pos, &size, nullptr, nullptr);
        // The low edges belong to the child and the high edges do not, so neighbours never both
        // claim a point: with entries at 0 to 24 and 24 to 48, y = 24 falls in the second.
        if (point.x < pos.x || point.y < pos.y || point.x >= pos.x + size.x || point.y >= pos.y + size.y)
            continue;
        const int32_t id = FrameGetChildId(child);
        // Entries carry their table index as child id, so the id is the answer. Separators are
        // told apart by the upper bound alone: START_MENU_ITEMS must not grow past
        // SEPARATOR_CHILD_FIRST, or a line would be taken for an entry.
        return id >= 0 && id < (int32_t)START_MENU_ITEMS ? (unsigned)id : START_MENU_NONE;
    }
    return START_MENU_NONE;
}

// Tells one entry to light or unlight its icon. An index past the table, or an entry that has no
// child in this popup, is passed over, so the hover handler can hand in the old and the new entry
// untested. The flag travels as the pointer's value, not as something pointed to.
void Highlight (FrameId popup, unsigned entry, bool on) {
    if (entry >= START_MENU_ITEMS)
        return;
    if (const FrameId child = FrameGetChild(popup, (int32_t)entry))
        FrameSendMessage(child, GM_START_MENU_ENTRY_MSG_HIGHLIGHT, reinterpret_cast<void *>((uintptr_t)on), nullptr);
}

// Whether the popup's centre is right of and above its button's parent's
// centre: its margins and art are mirrored that way.
void PopupMirrored (FrameId popup, bool * x, bool * y) {
    *x = *y = false;
    // The popup's position is relative to the button, so the button's own position is added before
    // comparing with the middle of the button's parent. A button at x 900 with a popup at -100,
    // 200 wide, has its centre at 900; in a parent 1600 wide that is past 800, so x is mirrored.
    // Without a parent both answers stay false.
    MathVec2 pos, size;
    FrameGetRects(popup, &pos, &size, nullptr, nullptr);
    if (const FrameId parent = FrameGetParent(popup)) {
        MathVec2 parentPos, screen;
        FrameGetRects(parent, &parentPos, nullptr, &screen, nullptr);
        *x = parentPos.x + pos.x + size.x / 2.0f > screen.x / 2.0f;
        *y = parentPos.y + pos.y + size.y / 2.0f > screen.y / 2.0f;
    }
}

bool PopupMirroredY (FrameId popup) {
    bool x, y;
    PopupMirrored(popup, &x, &y);
    return y;
}

// The popup's margins {left, bottom, right, top}: the wide one on the
// button's side.
MathRect PopupMargins (FrameId popup) {
    // The values for a popup left of and below the centre. Mirrored in x the left and right become
    // 10 and 4; mirrored in y the bottom and top become 10 and 24.
    MathRect margins = { 4.0f, 24.0f, 10.0f, 10.0f };
    bool x, y;
    PopupMirrored(popup, &x, &y);
    if (x)
        std::swap(margins.x0, margins.x1);
    if (y)
        std::swap(margins.y0, margins.y1);
    return margins;
}

// An entry's width: the icon, the label and the key name's column.
float EntryWidth (FrameId entry, const MathVec2 & available) {
    MathVec2 label = {}, key = {};
    if (const FrameId child = FrameGetChild(entry, ENTRY_CHILD_LABEL))
        FrameMeasure(&label, child, available);
    // The sum before the label's own width is 28, split here as 21 + 3 + 4, and the entry's layout
    // puts the label at x 28. Change the two together.
    float width = ICON_SIDE + 3.0f + label.x + 4.0f;
    if (const FrameId child = FrameGetChild(entry, ENTRY_CHILD_KEY)) {
        FrameMeasure(&key, child, available);
        // A key name of up to 26 units gets a fixed column of 26 with a gap of 4; a longer one
        // gets its width plus 4 on either side. With a label of 100, a key of 10 gives 158 in all
        // and a key of 40 gives 176. The entry's layout uses the same limit of 26 to place the
        // key.
        width += key.x <= 26.0f ? 30.0f : key.x + 8.0f;
    }
    return width;
}

// Draws a separator line and keeps no state. Its measured width is 0, so it never widens the
// popup, while its height still takes part in the stacking.
int32_t SeparatorProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure & m = *static_cast<const FrameMsgMeasure *>(msg);
            if (m.size)
                *m.size = { 0.0f, SEPARATOR_HEIGHT };
            return 0;
        }
        case FRAME_MSG_UPDATE_CONTENT: {
            const FrameMsgUpdateContent * update = static_cast<const FrameMsgUpdateContent *>(msg);
            if (update && (update->invalidLayers & (1u << SEPARATOR_LAYER))) {
                // A line of one unit, but never thinner than a pixel: on a
                // screen of fewer pixels than units a thinner quad covers no
                // pixel's centre and shows nothing. Its edges stand a quarter
                // of a pixel off the pixels' edges: a quad from edge to edge
                // may cover no centre by a rounding.
                const float pixel = FrameGetPixelScale();
                // The scale is the size of a pixel in units. With a pixel of 1 and a rectangle
                // from y 10 to 16, the line starts at floor(12.5) + 0.25 = 12.25 and ends at
                // 13.25, covering the centre at 12.5 alone. With a pixel of 2 it is 2 thick and
                // runs from 12.5 to 14.5, covering the centre at 13.
                const float thick = std::fmax(1.0f, pixel);
                const float y = (std::floor((update->rect.y0 + (update->rect.y1 - update->rect.y0 - thick) / 2.0f) / pixel) + 0.25f) * pixel;
                GmAddSolidQuad(hdr.frameId, { update->rect.x0 + 4.0f, y, update->rect.x1 - 4.0f, y + thick }, SEPARATOR_COLOR, SEPARATOR_LAYER, nullptr);
            }
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

} // namespace

// Runs the HUD button on top of UiCtlBtnProc, which it names as its base. Cases that break go on
// to FrameDefProc; cases that return 0 keep the message to themselves. The state pointer can be
// null, so the cases that use it test it first.
int32_t GmStartMenuButtonProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Button * b = hdr.param ? static_cast<Button *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            if (const FrameClassQuery * query = static_cast<const FrameClassQuery *>(msg))
                *query->baseProc = UiCtlBtnProc;
            return 0;
        case FRAME_MSG_CREATE:
            if (!hdr.param)
                break;
            // The art starts on the left. The first FRAME_MSG_RECT_CHANGED that finds the button
            // in the right half corrects this and redraws.
            b = new Button{ hdr.frameId, { 0, 0 }, false, true };
            *hdr.param = b;
            CtlBtnSetCodedText(hdr.frameId, TextEncode(BUTTON_LABEL_TEXT));
            if (s_buttons++ == 0)
                s_buttonImages = FrameImageListCreate(2, 7, 0, { 128, 27 }, { 128, 128 }, UiArtPath(ART_BUTTON).chars, 4);
            break;
        case FRAME_MSG_DESTROY:
            // Only a button that got its state was counted at creation, so the count goes down
            // under the same condition and stays balanced.
            if (b) {
                delete b;
                *hdr.param = nullptr;
                if (--s_buttons == 0 && s_buttonImages) {
                    HandleClose(s_buttonImages);
                    s_buttonImages = nullptr;
                }
            }
            break;
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure & m = *static_cast<const FrameMsgMeasure *>(msg);
            if (m.size)
                *m.size = { 84.0f, 21.0f };
            return 0;
        }
        case FRAME_MSG_GET_MARGINS:
            if (result)
                *static_cast<MathRect *>(result) = { 0, 0, 0, 0 };
            return 0;
        case FRAME_MSG_RECT_CHANGED: {
            if (!b)
                break;
            MathVec2 pos, size, parentSize;
            FrameGetRects(hdr.frameId, &pos, &size, &parentSize, nullptr);
            // The left edge is compared, not the centre. A move within the same half changes
            // nothing in the picture, so the button is redrawn only when it crosses over.
            const bool left = pos.x < parentSize.x / 2.0f;
            if (left != b->artLeft) {
                b->artLeft = left;
                FrameInvalidate(hdr.frameId);
            }
            break;
        }
        case FRAME_MSG_ADD_ELEMENT: {
            // The art, three units of 21 wider than the button's height at
            // each end, on the side the button sits.
            const FrameElement * e = static_cast<const FrameElement *>(msg);
            if (!b || !e || !s_buttonImages)
                return 0;
            // The scale is 1 at the measured height of 21: the image is then drawn 128 by 27, its
            // own size, and reaches past the button's 84 units towards the inner side. At a height
            // of 42 it is drawn 256 by 54.
            const float h = e->rect[3] - e->rect[1];
            const float u = h / 21.0f;
            const float x0 = b->artLeft ? e->rect[0] : e->rect[2] - 128.0f * u;
            const bool down = CtlBtnIsPushed(hdr.frameId) || CtlBtnIsChecked(hdr.frameId);
            // Image index: 0 at rest, 1 under the mouse, 2 pushed or checked, 3 both.
            const unsigned image = (down ? 2u : 0u) + (FrameIsMouseOver(hdr.frameId) ? 1u : 0u);
            FrameAddImageContent(hdr.frameId, { x0, e->rect[1] - 3.0f * u, x0 + 128.0f * u, e->rect[3] + 3.0f * u }, s_buttonImages, image, e->layer, e->model);
            return 0;
        }
        case FRAME_MSG_MOUSE_DOWN: {
            const int32_t r = FrameDefProc(hdr, msg, result);
            const FrameMsgMouse * m = static_cast<const FrameMsgMouse *>(msg);
            if (b && m && m->button == 0) {
                // The menu opens on the press, not the release, so that the same press can be held
                // and drawn onto an entry. When this press closes an open popup, the later move
                // and release find no popup and do nothing with it.
                TogglePopup(*b);
                b->press = { m->x, m->y };
                b->dragging = false;
            }
            return r;
        }
        case FRAME_MSG_MOUSE_MOVE: {
            const FrameMsgMouse * m = static_cast<const FrameMsgMouse *>(msg);
            const FrameId popup = PopupOf(hdr.frameId);
            if (b && m && popup && (m->buttonState & 1)) {
                // Once the drag has begun it stays on, even if the mouse comes back near the press
                // point. Hovering and choosing then follow the mouse for the rest of the press.
                if (b->dragging || std::hypot(m->x - b->press.x, m->y - b->press.y) >= DRAG_START) {
                    MathVec2 point;
                    // The mouse events of this press arrive in the button's coordinates, while the
                    // popup tests points against its children's rectangles, so the point is mapped
                    // first.
                    FrameMapPoint(&point, hdr.frameId, { m->x, m->y }, popup);
                    FrameSendMessage(popup, GM_START_MENU_POPUP_MSG_HOVER, &point, nullptr);
                    b->dragging = true;
                }
            }
            break;
        }
        case FRAME_MSG_MOUSE_UP: {
            const int32_t r = FrameDefProc(hdr, msg, result);
            const FrameMsgMouse * m = static_cast<const FrameMsgMouse *>(msg);
            const FrameId popup = PopupOf(hdr.frameId);
            // A plain click never sets dragging, so its release chooses nothing and the popup it
            // opened stays for a second click on an entry.
            if (b && m && b->dragging && popup) {
                MathVec2 point;
                FrameMapPoint(&point, hdr.frameId, { m->x, m->y }, popup);
                // Over an entry this comes back as GM_START_MENU_NOTIFY_CHOSEN, whose handler
                // below destroys the popup, so the popup's id must not be used after this call.
                FrameSendMessage(popup, GM_START_MENU_POPUP_MSG_CHOOSE, &point, nullptr);
            }
            if (b)
                b->dragging = false;
            return r;
        }
        case CTL_BTN_MSG_DRAW_LABEL: {
            // The label beside the art: 9 units in from the far side, up to
            // 22 from the art's side.
            const FrameTextMsg * t = static_cast<const FrameTextMsg *>(msg);
            if (!b || !t)
                return 0;
            const float w = t->rect[2] - t->rect[0];
            const FrameTextSize text = FrameMeasureText(hdr.frameId, t->text, t->chars, t->rect, t->words[0], LABEL_STYLE, t->words[1] | LABEL_FLAGS, static_cast<FrameTextParams *>(const_cast<void *>(t->params)));
            // The inset on the art's side shrinks before the text is cut. In a width of 84, a text
            // of 50 gets the full 22; a text of 60 gets 84 - 9 - 60 = 15 and just fits; a text of
            // 80 gets 0, leaving it 75.
            const float artSide = std::fmax(0.0f, std::fmin(w - 9.0f - text.width, 22.0f));
            float rect[4] = { t->rect[0], t->rect[1], t->rect[2], t->rect[3] };
            rect[0] += b->artLeft ? artSide : 9.0f;
            rect[2] -= b->artLeft ? 9.0f : artSide;
            const FrameTextColor color = { 0xF0, 0xF0, 0xF0, 0xFF };
            // Style and flags must match those given to FrameMeasureText above, or the inset is
            // worked out for a text of another width.
            FrameAddTextContent(hdr.frameId, t->text, t->chars, rect, t->words[0], LABEL_STYLE, t->words[1] | LABEL_FLAGS, color, static_cast<FrameTextParams *>(const_cast<void *>(t->params)), static_cast<TArray<HGrModel> *>(t->models), 6);
            return 0;
        }
        case GM_START_MENU_MSG_TOGGLE:
            if (b)
                TogglePopup(*b);
            return 0;
        // In this message accept points to a variable that takes the answer. In the entry's
        // FRAME_MSG_DRAG_MOVE and FRAME_MSG_MOUSE_OP_END it carries the answer itself as its
        // value.
        case FRAME_MSG_DRAG_OVER:
            // A placed icon dropped on the button goes away.
            if (const FrameMsgDrag * d = static_cast<const FrameMsgDrag *>(msg); d && d->code == GM_START_MENU_OP_ICON && d->accept) {
                *static_cast<uint32_t *>(d->accept) = GM_START_MENU_OP_ENTRY;
                return 0;
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify * note = static_cast<const FrameNotify *>(msg);
            if (!b || !note || note->childId != POPUP_CHILD)
                break;
            // Whether the entry is enabled is asked here, when it is chosen. A disabled entry is
            // not run, but the popup still closes, since the closing test below does not depend on
            // it.
            if (note->notifyId == GM_START_MENU_NOTIFY_CHOSEN && GmStartMenuIsEnabled(note->value))
                FrameNotifyParent(hdr.frameId, GM_START_MENU_NOTIFY_RUN, note->value, nullptr);
            if (note->notifyId == GM_START_MENU_NOTIFY_DRAGGED && note->param) {
                // A dropped entry's point climbs one level at a time: the entry maps it to the
                // popup, the popup to the button, and here the button to its parent. It is a local
                // variable, so a receiver that needs it later must copy it.
                MathVec2 point;
                FrameMapPoint(&point, hdr.frameId, *static_cast<const MathVec2 *>(note->param), FrameGetParent(hdr.frameId));
                FrameNotifyParent(hdr.frameId, GM_START_MENU_NOTIFY_DROPPED, note->value, &point);
            }
            // Closing comes last, after the parent has been told with the values the notification
            // carries.
            if (note->notifyId == GM_START_MENU_NOTIFY_CHOSEN || note->notifyId == GM_START_MENU_NOTIFY_CANCEL || note->notifyId == GM_START_MENU_NOTIFY_DRAGGED)
                if (const FrameId popup = PopupOf(hdr.frameId))
                    FrameDestroy(popup);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Goes through a message so that a caller needs no more than the frame id; the button's own state
// is found in its handler.
void GmStartMenuToggle (FrameId button) {
    FrameSendMessage(button, GM_START_MENU_MSG_TOGGLE, nullptr, nullptr);
}

// Runs the popup: it builds the entries, sizes and stacks them, and passes their choices up to the
// button. It neither runs an entry nor closes itself; the button does that on its notifications.
int32_t GmStartMenuProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Popup * p = hdr.param ? static_cast<Popup *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            if (!hdr.param)
                break;
            p = new Popup{ hdr.frameId, START_MENU_NONE, 0 };
            *hdr.param = p;
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            // The order table mixes entry indices with START_MENU_NONE, which stands for a
            // separator. Two separators get the child ids 100 and 101; an entry that is not to be
            // shown gets no child, and so takes no room.
            const unsigned * order = GmStartMenuDisplayOrder();
            for (unsigned i = 0; i < START_MENU_DISPLAY; ++i) {
                const unsigned entry = order[i];
                if (entry == START_MENU_NONE)
                    FrameCreate(hdr.frameId, 0x300, SEPARATOR_CHILD_FIRST + (int32_t)p->separators++, SeparatorProc, nullptr, nullptr);
                else if (GmStartMenuIsShown(entry))
                    FrameCreate(hdr.frameId, 0x300, (int32_t)entry, GmStartMenuEntryProc, reinterpret_cast<void *>((uintptr_t)entry), nullptr);
            }
            // Escape closes the popup first, as it closes a window over
            // the view: the popup drawn on top takes the key before the
            // view's own (which opens the game menu).
            FrameAddHotkey(hdr.frameId, CTL_KEY_ESCAPE, 0);
            break;
        }
        case FRAME_MSG_KEY_DOWN:
            // The popup only reports the cancel, and the button destroys it. Returning 0 here
            // keeps the key from the default handling.
            if (const FrameMsgKey * key = static_cast<const FrameMsgKey *>(msg); key && key->code == CTL_KEY_ESCAPE) {
                FrameNotifyParent(hdr.frameId, GM_START_MENU_NOTIFY_CANCEL, START_MENU_NONE, nullptr);
                return 0;
            }
            break;
        case FRAME_MSG_DESTROY:
            delete p;
            if (hdr.param)
                *hdr.param = nullptr;
            break;
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure & m = *static_cast<const FrameMsgMeasure *>(msg);
            if (!m.size)
                return 0;
            // The content's size: the frame system adds the margins.
            MathVec2 total = { POPUP_MIN_WIDTH, 0.0f };
            // Width is that of the widest child but at least POPUP_MIN_WIDTH, height is the sum.
            // Five entries and one separator give 5 * 24 + 6 = 126.
            for (FrameId child = FrameGetRelative(hdr.frameId, FRAME_REL_FIRST_CHILD, 0); child; child = FrameGetRelative(hdr.frameId, FRAME_REL_NEXT_CHILD, child)) {
                MathVec2 size = {};
                FrameMeasure(&size, child, { m.width, m.height });
                total.x = std::fmax(total.x, size.x);
                total.y += size.y;
            }
            *m.size = total;
            return 0;
        }
        case FRAME_MSG_GET_MARGINS:
            if (result)
                *static_cast<MathRect *>(result) = PopupMargins(hdr.frameId);
            return 0;
        case FRAME_MSG_LAYOUT: {
            // An entry whose texts arrived after the popup opened measures
            // otherwise: the popup takes its new size first.
            if (const FrameId button = FrameGetParent(hdr.frameId); button && PlacePopup(button, hdr.frameId))
                return 0;
            // The entries stack upwards from the client's bottom, each as
            // wide as the client.
            const FrameMsgLayout & layout = *static_cast<const FrameMsgLayout *>(msg);
            // Each child starts where the one before ended: an entry at 0 to 24, a separator at 24
            // to 30, the next entry at 30 to 54. Hidden children leave no gap.
            float y = 0.0f;
            for (FrameId child = FrameGetRelative(hdr.frameId, FRAME_REL_FIRST_CHILD, 0); child; child = FrameGetRelative(hdr.frameId, FRAME_REL_NEXT_CHILD, child)) {
                if (!FrameIsShown(child))
                    continue;
                MathVec2 measured = {};
                FrameMeasure(&measured, child, { layout.width, layout.height });
                FrameSetRect(child, { 0.0f, y }, { layout.width, measured.y });
                y += measured.y;
            }
            return 0;
        }
        case FRAME_MSG_UPDATE_CONTENT: {
            const FrameMsgUpdateContent * update = static_cast<const FrameMsgUpdateContent *>(msg);
            // The art's bottom lies on the button's side: upside down when
            // the popup opens below its button.
            if (update && (update->invalidLayers & 0x1)) {
                // The art is cut into three equal parts each way: corners, edges and middle are a
                // third of its 128 units.
                const float third = 128.0f / 3.0f;
                const float borders[4] = { third, third, third, third };
                const uint32_t options = PopupMirroredY(hdr.frameId) ? FRAME_ART_GRID_FLIP_V : 0;
                FrameAddArtGridContentEx(hdr.frameId, update->rect, borders, UiArtPath(ART_POPUP).chars, { 128, 128 }, 7, 0, 0, nullptr, options);
            }
            break;
        }
        case GM_START_MENU_POPUP_MSG_CHOOSE:
            if (const MathVec2 * point = static_cast<const MathVec2 *>(msg)) {
                const unsigned entry = EntryAt(hdr.frameId, *point);
                // A release over a separator or outside the entries sends nothing, so the popup
                // stays open.
                if (entry != START_MENU_NONE)
                    FrameNotifyParent(hdr.frameId, GM_START_MENU_NOTIFY_CHOSEN, entry, nullptr);
            }
            return 0;
        case GM_START_MENU_POPUP_MSG_HOVER:
            if (const MathVec2 * point = static_cast<const MathVec2 *>(msg); p && point) {
                const unsigned entry = EntryAt(hdr.frameId, *point);
                // Messages go out only when the entry under the mouse changes. Moving onto a
                // separator gives START_MENU_NONE, which puts the old entry out and lights no
                // other.
                if (entry != p->highlighted) {
                    Highlight(hdr.frameId, p->highlighted, false);
                    Highlight(hdr.frameId, entry, true);
                    p->highlighted = entry;
                }
            }
            return 0;
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify * note = static_cast<const FrameNotify *>(msg);
            // Separators have ids past the table and are turned away here. For the rest the child
            // id is the entry's index, and it is what the choice is passed on with.
            if (!note || note->childId < 0 || note->childId >= (int32_t)START_MENU_ITEMS)
                break;
            if (note->notifyId == GM_START_MENU_NOTIFY_CHOSEN || note->notifyId == GM_START_MENU_NOTIFY_CANCEL)
                FrameNotifyParent(hdr.frameId, note->notifyId, (uint32_t)note->childId, nullptr);
            if (note->notifyId == GM_START_MENU_NOTIFY_DRAGGED && note->param) {
                MathVec2 point;
                FrameMapPoint(&point, hdr.frameId, *static_cast<const MathVec2 *>(note->param), FrameGetParent(hdr.frameId));
                FrameNotifyParent(hdr.frameId, GM_START_MENU_NOTIFY_DRAGGED, note->value, &point);
            }
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Runs one line of the popup: icon, label and key name. It takes presses made on the entry itself;
// a press that began on the button reaches it only as highlight messages from the popup.
int32_t GmStartMenuEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Entry * e = hdr.param ? static_cast<Entry *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            if (!hdr.param)
                return 0;
            // The index is passed as the creation pointer's value, and msg points to that pointer.
            // Entry 0 therefore arrives as a null value, which is valid; only msg itself is
            // tested.
            const unsigned entry = msg ? (unsigned)reinterpret_cast<uintptr_t>(*static_cast<void * const *>(msg)) : START_MENU_NONE;
            if (entry >= START_MENU_ITEMS) {
                // The frame is left without state and without children, which is why the later
                // cases test the state pointer.
                LogMsg(1, L"Start menu: entry %u is past the table", entry);
                return 0;
            }
            // The width of -1 means not measured yet; the layout handler compares widths only from
            // 0 up.
            e = new Entry{ { 0, 0 }, false, hdr.frameId, entry, false, -1.0f, { 0, 0 } };
            *hdr.param = e;
            // Taken once, when the entry is made. Entries are built anew each time the popup
            // opens, so a change in what is enabled shows at the next opening.
            const uint32_t color = GmStartMenuIsEnabled(entry) ? COLOR_ENABLED : COLOR_DISABLED;
            if (const FrameId icon = GmStartMenuIconMake(hdr.frameId, 0x1800300, ENTRY_CHILD_ICON, entry))
                FrameSetMouseFlags(icon, 16, 1);
            if (const FrameId label = FrameCreate(hdr.frameId, 0x22300, ENTRY_CHILD_LABEL, CtlTextProc, const_cast<wchar_t *>(TextEncode(GmStartMenuGetLabel(entry))), nullptr)) {
                CtlTextSetColor(label, color);
            }
            uint32_t command, osKey;
            GmStartMenuGetKey(entry, &command, &osKey);
            // Without a key no child is made at all, so the width and the layout skip the column.
            if (osKey != START_MENU_NO_OS_KEY)
                if (const FrameId key = FrameCreate(hdr.frameId, 0x24300, ENTRY_CHILD_KEY, CtlTextProc, nullptr, nullptr)) {
                    CtlTextSetText(key, ConstKeyGetName(osKey));
                    CtlTextSetColor(key, COLOR_DISABLED);
                }
            return 0;
        }
        case FRAME_MSG_DESTROY:
            delete e;
            if (hdr.param)
                *hdr.param = nullptr;
            return 0;
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure & m = *static_cast<const FrameMsgMeasure *>(msg);
            if (!m.size)
                return 0;
            *m.size = { EntryWidth(hdr.frameId, { m.width, m.height }), ENTRY_HEIGHT };
            // The room is kept along with the width so that the layout can measure again under the
            // same limits. Any difference then comes from the texts, not from the space offered.
            if (e) {
                e->measured = m.size->x;
                e->room = { m.width, m.height };
            }
            return 0;
        }
        case FRAME_MSG_LAYOUT: {
            MathVec2 size;
            FrameGetRects(hdr.frameId, nullptr, &size, nullptr, nullptr);
            // A label or key name that arrived since the popup measured the
            // entry: the popup measures again.
            if (e && e->measured >= 0.0f && EntryWidth(hdr.frameId, e->room) != e->measured)
                if (const FrameId popup = FrameGetParent(hdr.frameId))
                    FrameInvalidateLayout(popup);
            if (const FrameId icon = FrameGetChild(hdr.frameId, ENTRY_CHILD_ICON))
                FrameSetRect(icon, { 0.0f, (size.y - ICON_SIDE) / 2.0f }, { ICON_SIDE, ICON_SIDE });
            if (const FrameId label = FrameGetChild(hdr.frameId, ENTRY_CHILD_LABEL)) {
                MathVec2 measured = {};
                FrameMeasure(&measured, label, size);
                FrameSetRect(label, { 28.0f, 0.0f }, { measured.x, ENTRY_HEIGHT });
            }
            if (const FrameId key = FrameGetChild(hdr.frameId, ENTRY_CHILD_KEY)) {
                MathVec2 measured = {};
                FrameMeasure(&measured, key, size);
                // Short names are centred in the 26 unit column so that they line up down the
                // popup; longer ones end 4 units from the right. In an entry 180 wide, a name of
                // 10 starts at 162, centred on 167, and a name of 40 starts at 136.
                const float x = measured.x <= 26.0f ? size.x - 13.0f - measured.x / 2.0f : size.x - measured.x - 4.0f;
                FrameSetRect(key, { x, 0.0f }, { measured.x, size.y });
            }
            return 0;
        }
        case GM_START_MENU_ENTRY_MSG_HIGHLIGHT:
            if (const FrameId icon = FrameGetChild(hdr.frameId, ENTRY_CHILD_ICON))
                FrameSendMessage(icon, GM_START_MENU_ICON_MSG_HIGHLIGHT, msg, nullptr);
            return 0;
        case FRAME_MSG_MOUSE_DOWN: {
            const FrameMsgMouse * m = static_cast<const FrameMsgMouse *>(msg);
            if (e && m && m->button == 0) {
                e->press = { m->x, m->y };
                e->dragging = false;
                // Needed for the release to count, so a release whose press began elsewhere
                // chooses nothing here.
                e->pressed = true;
            }
            return 0;
        }
        case FRAME_MSG_MOUSE_UP:
            if (e && e->pressed && !e->dragging)
                FrameNotifyParent(hdr.frameId, GM_START_MENU_NOTIFY_CHOSEN, e->entry, nullptr);
            if (e)
                e->pressed = false;
            return 0;
        case FRAME_MSG_MOUSE_MOVE: {
            const FrameMsgMouse * m = static_cast<const FrameMsgMouse *>(msg);
            // Past the threshold the entry is dragged out of the popup as
            // its icon.
            if (e && m && e->pressed && !e->dragging && (m->buttonState & 1) && std::hypot(m->x - e->press.x, m->y - e->press.y) >= DRAG_START) {
                // Set before the drag starts: it keeps further moves from starting a second one
                // and the release from counting as a choice.
                e->dragging = true;
                GmStartMenuDragIcon(hdr.frameId, e->entry, GM_START_MENU_OP_ENTRY);
            }
            return 0;
        }
        case FRAME_MSG_DRAG_MOVE:
            // The operation code tells this entry's own drag from others. The cursor follows the
            // answer carried in accept.
            if (const FrameMsgDrag * d = static_cast<const FrameMsgDrag *>(msg); e && d && d->code == GM_START_MENU_OP_ENTRY)
                GmStartMenuDragCursor(hdr.frameId, (uint32_t) reinterpret_cast<uintptr_t>(d->accept));
            return 0;
        case FRAME_MSG_MOUSE_OP_END: {
            const FrameMsgDrag * d = static_cast<const FrameMsgDrag *>(msg);
            if (!e || !d || d->code != GM_START_MENU_OP_ENTRY)
                return 0;
            // The drag, the cursor and the flags are cleared before the notification, because
            // GM_START_MENU_NOTIFY_DRAGGED makes the button destroy the popup that holds this
            // entry.
            FrameDragEnd();
            FrameClearCursor(hdr.frameId);
            e->dragging = e->pressed = false;
            // A zero answer means that no target took the icon: nothing is sent and the popup
            // stays open.
            if (reinterpret_cast<uintptr_t>(d->accept)) {
                MathVec2 point;
                FrameMapPoint(&point, hdr.frameId, { d->x - 12.0f, d->y - 12.0f }, FrameGetParent(hdr.frameId));
                FrameNotifyParent(hdr.frameId, GM_START_MENU_NOTIFY_DRAGGED, e->entry, &point);
            }
            return 0;
        }
        case FRAME_MSG_MOUSE_OVER:
            // The state is asked of the frame, not read from the message, so the same line serves
            // for the mouse coming and going.
            if (const FrameId icon = FrameGetChild(hdr.frameId, ENTRY_CHILD_ICON))
                FrameSendMessage(icon, GM_START_MENU_ICON_MSG_HIGHLIGHT, reinterpret_cast<void *>((uintptr_t)FrameIsMouseOver(hdr.frameId)), nullptr);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
