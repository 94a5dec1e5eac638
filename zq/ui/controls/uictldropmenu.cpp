// The drop menu: a button that opens a popup list of entries, which its
// parent fills on demand; and the default entry, an icon and a label.
#include "zq/ui/controls/uictl.h"

#include "zq/ui/uiart.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"

namespace {

constexpr int32_t CHILD_BUTTON = UI_CTL_DROP_MENU_CHILD_BUTTON;
constexpr int32_t CHILD_ENTRIES = UI_CTL_DROP_MENU_CHILD_ENTRIES;
constexpr uint32_t BUTTON_STYLE = FRAME_STYLE_FILL_PARENT;
constexpr uint32_t LIST_STYLE = CTL_FRAMELIST_STYLE_FIT_WIDTH | FRAME_STYLE_POPUP | FRAME_STYLE_EPHEMERAL;
constexpr uint32_t LIST_ALIGN = 0x12;
constexpr uint32_t ICON_STYLE = 0x1300;
constexpr uint32_t LABEL_STYLE = CTLTEXT_STYLE_CENTER_V | CTLTEXT_STYLE_SINGLE_LINE | FRAME_STYLE_PARENT_UPDATE;
constexpr uint32_t LABEL_STYLE_FLAGS = 0x40;
constexpr int32_t ENTRY_ICON = 0;
constexpr int32_t ENTRY_LABEL = 1;

// Packs a plain value into the message pointer, for messages whose argument is the value itself
// and not an address. Word(0) is thus a null pointer.
template <class T>
void * Word (T value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

// The list child exists exactly while the menu is open. There is no separate open flag; a zero
// result means closed.
FrameId List (FrameId menu) {
    return FrameGetChild(menu, CHILD_ENTRIES);
}

// The list must exist before the parent is asked to fill it, because the parent answers with add
// messages that look the list up. If the list can't be created, the parent is not asked.
void Open (FrameId menu) {
    ASSERT(!FrameGetChild(menu, CHILD_ENTRIES));
    const FrameId list = FrameCreate(menu, LIST_STYLE, CHILD_ENTRIES, CtlFrameListProc, nullptr, nullptr);
    if (!FrameIsValid(list))
        return;
    FrameAddClass(list, UiCtlTipProc, 0);
    FrameSetRectAligned(list, { 0, 0 }, { 0, 0 }, LIST_ALIGN);
    FrameNotifyParent(menu, UI_CTL_DROP_MENU_NOTIFY_FILL, 0, nullptr);
}

void AddEntry (FrameId menu, const UiCtlDropMenuEntryDef & def, bool disabled) {
    const FrameId list = List(menu);
    ASSERT(list);
    // The creation parameter is the address of the entryProc field inside the definition, not of
    // the definition's start. The default entry steps back from it, so a change here must be
    // matched there.
    const FrameId entry = CtlFrameListAddItem(list, 0, 0, def.entryProc ? def.entryProc : UiCtlDropMenuEntryProc, const_cast<FrameProc *>(&def.entryProc));
    if (!FrameIsValid(entry))
        return;
    // The id travels as the entry's user data; OnChild reads it back when the entry is chosen.
    FrameSetUserData(entry, def.id);
    if (disabled)
        FrameEnable(entry, 0);
}

// Runs the open and close cycle from the notifications of the two children. The button's user data
// is a mark that the list was destroyed since the last frame message.
void OnChild (FrameId menu, const FrameNotify & note) {
    const FrameId button = FrameGetChild(menu, CHILD_BUTTON);
    if (note.childId == CHILD_BUTTON) {
        if (note.notifyId == UI_CTL_MENU_BTN_NOTIFY_PRESSED) {
            // A click on the button while the list is open may first destroy the list and then
            // arrive here as a press. The mark makes that press pop the button up again instead of
            // reopening the list at once.
            if (FrameGetUserData(button)) {
                FrameSendMessage(button, UI_CTL_MENU_BTN_MSG_SET_PRESSED, Word(0), nullptr);
                return;
            }
            Open(menu);
        } else if (note.notifyId == UI_CTL_MENU_BTN_NOTIFY_RELEASED) {
            // The list may already be gone when the release arrives, so it is looked up first.
            if (const FrameId list = List(menu))
                FrameDestroy(list);
        }
        return;
    }
    if (note.childId != CHILD_ENTRIES)
        return;
    if (note.notifyId == FRAME_NOTIFY_DESTROYED) {
        // The button may be missing by the time the list reports its end.
        if (button) {
            FrameSetUserData(button, 1);
            FrameSendMessage(button, UI_CTL_MENU_BTN_MSG_SET_PRESSED, Word(0), nullptr);
        }
        // The mark must last until the next frame message and no longer; the subscription brings
        // that message, whose handler clears the mark and unsubscribes.
        FrameSubscribe(menu, FRAME_MSG_FRAME);
    } else if (note.notifyId == CTL_FRAMELIST_NOTIFY_ITEM && note.value) {
        // The list wraps the entry's own notification: the value is the address of the inner
        // record, carried as a number.
        const FrameNotify & item = *reinterpret_cast<const FrameNotify *>((uintptr_t)note.value);
        // Only this notification counts as a choice. The default entry sends it on mouse up, and a
        // custom entry procedure has to send the same one to be chosen.
        if (item.notifyId != FRAME_NOTIFY_EX)
            return;
        // Read before the list is destroyed, since the entry goes with it. The parent hears of the
        // choice after the list has closed, and only if the menu itself survived that.
        const uint32_t id = FrameGetUserData(item.frameId);
        FrameDestroy(note.frameId);
        if (FrameIsValid(menu))
            FrameNotifyParent(menu, UI_CTL_DROP_MENU_NOTIFY_CHOSEN, id, nullptr);
    }
}

// Disabled wins over the mouse: such an entry keeps the grey label and an unlit icon even when
// pointed at. Both children are optional. The final invalidation lets the background highlight
// follow the mouse.
void EntryColors (FrameId entry) {
    const bool enabled = FrameIsEnabled(entry);
    const bool hot = enabled && FrameIsMouseOver(entry);
    if (const FrameId label = FrameGetChild(entry, ENTRY_LABEL))
        CtlTextSetColor(label, !enabled ? 0xffa0a0a0 : hot ? 0xffffeab8
                                                           : 0xfff0f0f0);
    if (const FrameId icon = FrameGetChild(entry, ENTRY_ICON))
        FrameSendMessage(icon, UI_CTL_MENU_BTN_MSG_SET_HIGHLIGHT, Word(hot), nullptr);
    FrameInvalidate(entry);
}

// 2 off each side; the icon at the left, centred, then a gap of 4; the
// label in the rest.
void EntryPlace (FrameId entry, float w, float h, MathVec2 * measured) {
    // Serves both layout and measure: with measured null it places the children, otherwise it adds
    // up the space they need. The two branches must stay in step, or the measured size won't fit
    // the layout. For width 100 and an icon 16 wide, the icon takes x 2 to 18 and the label 22 to
    // 98.
    MathRect r = { 0, 0, w, h };
    const uint32_t sides = FRAME_MARGINS_LEFT | FRAME_MARGINS_RIGHT;
    const uint32_t icon = FRAME_MARGINS_CONSUME_WIDTH | FRAME_MARGINS_LEFT | FRAME_MARGINS_CENTER;
    if (measured)
        FrameMarginsConsumeMeasure(2, sides, &r, measured);
    else
        FrameMarginsConsume(2, sides, &r);
    if (const FrameId child = FrameGetChild(entry, ENTRY_ICON)) {
        FrameMarginsParams params = {};
        if (measured) {
            FrameMarginsPlaceMeasure(child, icon, &r, measured, &params);
            FrameMarginsConsumeMeasure(4, FRAME_MARGINS_LEFT | FRAME_MARGINS_CONSUME_WIDTH, &r, measured);
        } else {
            FrameMarginsPlace(child, icon, &r, &params);
            FrameMarginsConsume(4, FRAME_MARGINS_LEFT, &r);
        }
    }
    if (const FrameId child = FrameGetChild(entry, ENTRY_LABEL)) {
        FrameMarginsParams params = {};
        // Measuring asks for the label's own width, while layout gives it all the space that is
        // left.
        if (measured)
            FrameMarginsPlaceMeasure(child, icon, &r, measured, &params);
        else
            FrameMarginsPlace(child, FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_FILL_HEIGHT, &r, &params);
    }
}

} // namespace

int32_t UiCtlDropMenuProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            // The message points to a pointer to the creation record, hence the double step.
            const UiCtlDropMenuCreate * create = *static_cast<const UiCtlDropMenuCreate * const *>(msg);
            ASSERT(create);
            FrameCreate(frameId, BUTTON_STYLE, CHILD_BUTTON, create->buttonProc, create->buttonParam, nullptr);
            break;
        }
        case FRAME_MSG_ENABLE: {
            // The message pointer itself is the state: null means disable. An open list is closed
            // first, so no entry can be chosen from a disabled menu.
            const bool enabled = msg != nullptr;
            if (!enabled)
                if (const FrameId list = List(frameId))
                    FrameDestroy(list);
            if (const FrameId button = FrameGetChild(frameId, CHILD_BUTTON))
                FrameEnable(button, enabled);
            break;
        }
        case FRAME_MSG_CHILD_NOTIFY:
            OnChild(frameId, *static_cast<const FrameNotify *>(msg));
            break;
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure & measure = *static_cast<const FrameMsgMeasure *>(msg);
            if (const FrameId button = FrameGetChild(frameId, CHILD_BUTTON))
                FrameMeasure(measure.size, button, { measure.width, measure.height });
            break;
        }
        // Runs once after a list is destroyed: clears the mark set in OnChild, so the next press
        // opens the menu again, then drops the subscription.
        case FRAME_MSG_FRAME:
            if (const FrameId button = FrameGetChild(frameId, CHILD_BUTTON))
                FrameSetUserData(button, 0);
            FrameUnsubscribe(frameId, FRAME_MSG_FRAME);
            break;
        case UI_CTL_DROP_MENU_MSG_ADD_ENTRY:
        case UI_CTL_DROP_MENU_MSG_ADD_DISABLED_ENTRY:
            ASSERT(msg);
            AddEntry(frameId, *static_cast<const UiCtlDropMenuEntryDef *>(msg), hdr.msgId == UI_CTL_DROP_MENU_MSG_ADD_DISABLED_ENTRY);
            break;
        // Here the result argument carries a value in: the separator's procedure, or null for the
        // default one. Like the entries, a separator can be added only while the list is open.
        case UI_CTL_DROP_MENU_MSG_ADD_SEPARATOR: {
            const FrameId list = List(frameId);
            ASSERT(list);
            const FrameProc proc = reinterpret_cast<FrameProc>(result);
            CtlFrameListAddItem(list, 0, 1, proc ? proc : UiCtlSeparatorProc, nullptr);
            break;
        }
        case UI_CTL_DROP_MENU_MSG_GET_BUTTON: {
            FrameId * buttonFrameId = static_cast<FrameId *>(result);
            ASSERT(buttonFrameId);
            *buttonFrameId = FrameGetChild(frameId, CHILD_BUTTON);
            break;
        }
        case UI_CTL_DROP_MENU_MSG_REFILL:
            // A closed menu ignores this, as opening it asks the parent for entries anyway. An
            // open one is emptied first, so the parent's fill does not add to the old entries.
            if (const FrameId list = List(frameId)) {
                FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
                FrameNotifyParent(frameId, UI_CTL_DROP_MENU_NOTIFY_FILL, 0, nullptr);
            }
            break;
        case UI_CTL_DROP_MENU_MSG_SET_BUTTON_VALUE:
            if (const FrameId button = FrameGetChild(frameId, CHILD_BUTTON))
                FrameSendMessage(button, UI_CTL_MENU_BTN_MSG_SET_VALUE, msg, nullptr);
            break;
        default:
            break;
    }
    return 0;
}

int32_t UiCtlDropMenuEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    (void)result;
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            // The entry definition from its procedure on.
            const FrameProc * words = *static_cast<const FrameProc * const *>(msg);
            ASSERT(words);
            // Steps back from the entryProc field to the whole definition. This holds only if the
            // parameter points into a real definition, as AddEntry arranges; any other pointer
            // would make the reads below go astray.
            const UiCtlDropMenuEntryDef * def = reinterpret_cast<const UiCtlDropMenuEntryDef *>(reinterpret_cast<const uint8_t *>(words) - offsetof(UiCtlDropMenuEntryDef, entryProc));
            if (def->iconProc)
                FrameCreate(frameId, ICON_STYLE, ENTRY_ICON, def->iconProc, def->iconParam, nullptr);
            if (def->label) {
                const FrameId label = FrameCreate(frameId, LABEL_STYLE, ENTRY_LABEL, CtlTextProc, const_cast<wchar_t *>(def->label), nullptr);
                if (FrameIsValid(label))
                    FrameSendMessage(label, CTLTEXT_MSG_SET_STYLE_FLAGS, Word(LABEL_STYLE_FLAGS), nullptr);
            }
            // Comes after the children are created, because it colours those it finds.
            EntryColors(frameId);
            break;
        }
        case FRAME_MSG_ENABLE:
        case FRAME_MSG_MOUSE_OVER:
            EntryColors(frameId);
            break;
        case FRAME_MSG_GET_MARGINS:
            *static_cast<MathRect *>(result) = { 0, 2, 0, 2 };
            break;
        case FRAME_MSG_MOUSE_UP:
            // The button must come up over the entry, so a press that is dragged off chooses
            // nothing. The notification leads to OnChild, which destroys the list and this entry
            // with it; nothing after it may use the frame.
            if (static_cast<const FrameMsgMouse *>(msg)->button == 0 && FrameIsMouseOver(frameId))
                FrameNotifyParent(frameId, FRAME_NOTIFY_EX, 0, nullptr);
            break;
        case FRAME_MSG_UPDATE_CONTENT: {
            const FrameMsgUpdateContent & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            if ((update.invalidLayers & 0x1) && FrameIsMouseOver(frameId))
                UiArtAddHighlight(frameId, update.rect, 0, false, true, nullptr);
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const FrameMsgLayout & layout = *static_cast<const FrameMsgLayout *>(msg);
            EntryPlace(frameId, layout.width, layout.height, nullptr);
            break;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure & measure = *static_cast<const FrameMsgMeasure *>(msg);
            // Starts at zero and is summed up by EntryPlace, which moves no child in this mode.
            MathVec2 used = {};
            EntryPlace(frameId, measure.width, measure.height, &used);
            *measure.size = used;
            break;
        }
        default:
            break;
    }
    return 0;
}
