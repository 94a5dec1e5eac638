// The default procedures of controls and dialogs, and the Tab walk.
#include "engine/controls/ctl.h"

#include "base/rtl/err.h"

namespace {

// Gives controls and dialogs their shared behaviour and moves the focus between tab stops. A Tab
// press reaches CtlDefProc, which looks for a dialog above the frame and then starts CtlFocusNext;
// that walk offers enabled, visible controls to a callback until one accepts. CtlDefDlgProc runs
// the same walk from its first child when the dialog is activated, clicked or focused, and passes
// its enable state down to its children. Focus and enable calls can destroy frames, so the
// procedures check FrameIsValid afterwards.
bool IsDialog (FrameId frameId) {
    return FrameHasClass(frameId, CtlDefDlgProc);
}

bool Qualifies (FrameId frameId) {
    return FrameHasClass(frameId, CtlDefProc) && FrameIsEnabledInTree(frameId) && FrameIsVisible(frameId);
}

struct Walk {
    bool backward;
    // Zero during the first look into the start's own subtree, so that the start can be offered
    // there; afterwards it is the start, which marks a full round.
    FrameId stop;
    FCtlFocusProc callback;
    void * userData;

    unsigned First () const { return backward ? FRAME_REL_LAST_CHILD : FRAME_REL_FIRST_CHILD; }
    unsigned Next () const { return backward ? FRAME_REL_PREV_CHILD : FRAME_REL_NEXT_CHILD; }

    bool Offer (FrameId frameId) const { return Qualifies(frameId) && callback(frameId, userData); }

    bool Children (FrameId frameId) const {
        for (FrameId child = FrameGetRelative(frameId, First(), 0); child; child = FrameGetRelative(frameId, Next(), child))
            if (Subtree(child))
                return true;
        return false;
    }

    // The children in the walking direction, then the frame itself, both
    // ways.
    bool Subtree (FrameId frameId) const {
        // Meeting the start again counts as success and ends the walk, without calling the
        // callback for it.
        if (frameId == stop)
            return true;
        if (Children(frameId))
            return true;
        return Offer(frameId);
    }
};

FrameId FindDialog (FrameId frameId) {
    // The search begins at the parent, so a dialog is not taken as its own dialog.
    for (FrameId parent = FrameGetParent(frameId); parent; parent = FrameGetParent(parent))
        if (IsDialog(parent))
            return parent;
    return 0;
}

} // namespace

int32_t CtlFocusNext (FrameId start, uint32_t flags, FCtlFocusProc callback, void * userData) {
    if (!start)
        return 0;
    ASSERT(callback);
    Walk walk = { (flags & CTL_FOCUS_BACKWARD) != 0, 0, callback, userData };
    // CTL_FOCUS_SKIP_SELF leaves out the start together with its children, not just the frame
    // itself.
    if (!(flags & CTL_FOCUS_SKIP_SELF) && walk.Subtree(start))
        return 1;
    walk.stop = start;
    FrameId p = start;
    for (;;) {
        FrameId parent = FrameGetParent(p);
        if (!parent)
            return 0;
        FrameId candidate = FrameGetRelative(parent, walk.Next(), p);
        if (!candidate) {
            if (!IsDialog(parent)) {
                // Leaving a group reaches the group itself, which comes
                // after its children in either direction: a group that is
                // a tab stop is reached both ways.
                if (walk.Offer(parent))
                    return 1;
                p = parent;
                continue;
            }
            // At the end of a dialog's children the walk wraps to the other end instead of
            // climbing out, so Tab stays inside the dialog.
            FrameId frameId = FrameGetRelative(parent, walk.First(), 0);
            ASSERT(frameId);
            candidate = frameId;
        }
        // A full round returns 1 although no callback accepted, so 1 does not prove that the focus
        // moved.
        if (candidate == start)
            return 1;
        if (walk.Subtree(candidate))
            return 1;
        p = candidate;
    }
}

int32_t CtlSetFocusIfTabStop (FrameId frameId, void *) {
    if (!FrameTestStyles(frameId, CTL_STYLE_TAB_STOP))
        return 0;
    FrameSetFocus(frameId);
    return 1;
}

void CtlEnableChildren (FrameId frameId, bool enabled) {
    for (FrameId child = FrameGetRelative(frameId, FRAME_REL_FIRST_CHILD, 0); child; child = FrameGetRelative(frameId, FRAME_REL_NEXT_CHILD, child)) {
        // A popup is passed over with its whole subtree and keeps its own enable state.
        if (FrameTestStyles(child, FRAME_STYLE_POPUP))
            continue;
        FrameEnable(child, enabled);
        // Enabling may run code that destroys the child, and then there is no frame left from
        // which to ask for the next sibling.
        if (!FrameIsValid(child))
            return;
        CtlEnableChildren(child, enabled);
    }
}

int32_t CtlDefProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_ADD_ELEMENT:
            // The element of kind 0 is swallowed here, so the base procedure does not add its
            // background for a control.
            if (static_cast<const FrameElement *>(msg)->kind == 0)
                return 0;
            break;
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = FrameRootProc;
            break;
        case FRAME_MSG_CREATE: {
            const FrameId frameId = hdr.frameId;
            ASSERT(FrameHasClass(frameId, CtlDefProc));
            break;
        }
        case FRAME_MSG_KEY_DOWN: {
            const FrameMsgKey & key = *static_cast<const FrameMsgKey *>(msg);
            if (key.code != CTL_KEY_TAB || !FindDialog(hdr.frameId))
                break;
            // The modifiers are compared as a whole: Shift alone walks backward, none walks
            // forward, and Ctrl+Shift moves nothing.
            if (key.modifiers == CTL_MOD_SHIFT)
                CtlFocusNext(hdr.frameId, CTL_FOCUS_BACKWARD | CTL_FOCUS_SKIP_SELF, CtlSetFocusIfTabStop, nullptr);
            else if (key.modifiers == 0)
                CtlFocusNext(hdr.frameId, CTL_FOCUS_SKIP_SELF, CtlSetFocusIfTabStop, nullptr);
            if (!FrameIsValid(hdr.frameId))
                return 0;
            break;
        }
        case FRAME_MSG_MOUSE_DOWN:
            if (static_cast<const FrameMsgMouse *>(msg)->button == 0 && FrameTestStyles(hdr.frameId, CTL_STYLE_TAB_STOP)) {
                FrameSetFocus(hdr.frameId);
                if (!FrameIsValid(hdr.frameId))
                    return 0;
            }
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

namespace {

void FocusIntoDialog (FrameId dialog) {
    // A focus already inside the dialog stays where it is, so a click on the dialog does not throw
    // the user back to the first tab stop.
    FrameId focus = FrameGetFocus();
    if (focus && FrameIsAncestor(dialog, focus))
        return;
    CtlFocusNext(FrameGetRelative(dialog, FRAME_REL_FIRST_CHILD, 0), 0, CtlSetFocusIfTabStop, nullptr);
}

} // namespace

int32_t CtlDefDlgProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_ACTIVATE:
            if (msg)
                FocusIntoDialog(frameId);
            break;
        case FRAME_MSG_MOUSE_DOWN:
            FocusIntoDialog(frameId);
            break;
        case FRAME_MSG_CREATE:
            ASSERT(FrameHasClass(frameId, CtlDefDlgProc));
            break;
        case FRAME_MSG_ENABLE:
            CtlEnableChildren(frameId, msg != nullptr);
            break;
        case FRAME_MSG_FOCUS:
            if (msg) {
                CtlFocusNext(FrameGetRelative(frameId, FRAME_REL_FIRST_CHILD, 0), 0, CtlSetFocusIfTabStop, nullptr);
                // Still having the focus here means that no child took it; the dialog then gives
                // it up rather than keep it.
                if (FrameIsValid(frameId) && FrameHasFocus(frameId))
                    FrameSetFocus(0);
            }
            break;
        default:
            break;
    }
    // The extra test on frameId lets a message with a zero frame go on to FrameDefProc.
    if (!FrameIsValid(frameId) && frameId)
        return 0;
    return FrameDefProc(hdr, msg, result);
}
