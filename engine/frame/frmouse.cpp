// The mouse part: the frame under the mouse, hover, button presses and
// releases, the wheel, ephemeral frames and mouse operations (a drag of
// data from a source frame to a drop target).
#include "engine/frame/frlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "engine/event/event.h"

#include <cmath>
#include <cstring>

namespace {

constexpr unsigned FIRST_KEY_BUTTON = 3;
constexpr uint32_t BUTTON_KEY_BASE = 107;

struct MouseState {
    TList<FrameButtonNode> held{ (uint32_t)LinkOffsetOf(&FrameButtonNode::heldLink) };
    Frame * hover = nullptr;
    Frame * nonclient = nullptr;
    Frame * ephemeral = nullptr;
    Frame * dragSource = nullptr;
    Frame * dragTarget = nullptr;
    uint32_t dragButton = 0;
    uint32_t dragFlags = 0;
    uint32_t dragCode = 0;
    void * dragData = nullptr;
    unsigned dragBytes = 0;
    int32_t accept = 0;
    EventMouse lastMove = { 0, 0, INFINITY, INFINITY, 0, 0 };
    bool hoverDirty = true;
};

MouseState & S () {
    static MouseState * s_state = new MouseState;
    return *s_state;
}

uint32_t ButtonMask (uint32_t button) {
    return button < 3 ? 1u << button : 0;
}

MathVec2 RootPoint (const EventMouse & evt) {
    float w, h;
    IFrameGetRootSize(&w, &h);
    return { evt.x * w, evt.y * h };
}

// The front frame whose mouse flags hold mask and whose hit test answers.
Frame * FrameUnder (const EventMouse & evt, uint32_t mask, uint32_t * hit) {
    *hit = 0;
    if (std::isinf(evt.x) || std::isinf(evt.y))
        return nullptr;
    MathVec2 p = RootPoint(evt);
    unsigned count;
    Frame * const * list = IFrameCacheGetDrawList(&count);
    for (unsigned i = count; i-- > 0;) {
        Frame * frame = list[i];
        if ((frame->mouse.m_flags & mask) == mask) {
            if (uint32_t value = IFrameHitTest(frame, p.x, p.y)) {
                *hit = value;
                return frame;
            }
        }
        if (frame->style & FRAME_STYLE_MODAL)
            return nullptr;
    }
    return nullptr;
}

FrameMsgMouse Record (Frame * frame, const EventMouse & evt, uint32_t button, bool under) {
    MathVec2 p = RootPoint(evt);
    IFrameRootToClient(frame, &p);
    if (frame->style & FRAME_STYLE_VIEW)
        p = IFramePointToNormalized(frame, p);
    return { button, evt.flag & 1, p.x, p.y, under ? 1u : 0u, frame->mouse.m_buttonState, evt.modifiers };
}

// Moves slot from its frame to next, with state bit and message msgId.
void ChangeSlot (Frame ** slot, Frame * next, uint32_t bit, uint32_t msgId) {
    ASSERT(*slot != next && "currFocus[0] != nextFocus");
    Frame * old = *slot;
    FrameId nextId = next ? next->msg.m_id : 0;
    *slot = nullptr;
    if (old) {
        old->state.Change(0, bit, 0);
        old->msg.Send(msgId, nullptr, nullptr);
        if (next && *slot)
            return;
    }
    if (!next || !CMsg::Validate(nextId))
        return;
    *slot = next;
    next->state.Change(bit, 0, 0);
    next->msg.Send(msgId, reinterpret_cast<void *>((uintptr_t)1), nullptr);
}

void SetHover (Frame * next) {
    MouseState & s = S();
    if (s.hover == next)
        return;
    FrameId oldId = s.hover ? s.hover->msg.m_id : 0;
    ChangeSlot(&s.hover, next, FRAME_STATE_MOUSE_OVER, FRAME_MSG_MOUSE_OVER);
    FrameMsgMouseFrame msg = { s.hover ? s.hover->msg.m_id : 0, CMsg::Validate(oldId) ? oldId : 0 };
    CMsg::Broadcast(FRAME_MSG_MOUSE_FRAME, &msg, nullptr);
    IFrameCursorShow(s.hover);
}

void SetDropTarget (Frame * next) {
    MouseState & s = S();
    if (s.dragTarget != next)
        ChangeSlot(&s.dragTarget, next, FRAME_STATE_DROP_TARGET, FRAME_MSG_DROP_TARGET);
}

void SetNonclient (Frame * next) {
    MouseState & s = S();
    if (s.nonclient == next)
        return;
    if (Frame * old = s.nonclient) {
        s.nonclient = nullptr;
        IFrameNonclientLeave(old);
    }
    s.nonclient = next;
}

FrameMsgDrag DragRecord (Frame * frame, const EventMouse & evt, void * accept) {
    MouseState & s = S();
    MathVec2 p = RootPoint(evt);
    IFrameRootToClient(frame, &p);
    return { p.x, p.y, s.dragCode, s.dragData, accept, evt.modifiers, evt.flag & 1 };
}

void EndOperation () {
    MouseState & s = S();
    Frame * source = s.dragSource;
    if (!source)
        return;
    FrameMsgDrag msg = DragRecord(source, s.lastMove, reinterpret_cast<void *>((intptr_t)s.accept));
    s.dragSource = nullptr;
    source->msg.Send(FRAME_MSG_MOUSE_OP_END, &msg, nullptr);
    if (s.dragBytes)
        FREE(s.dragData);
    s.dragData = nullptr;
    s.dragBytes = 0;
    IFrameDragFrameClose();
    SetDropTarget(nullptr);
    s.hoverDirty = true;
}

// The operation's end on a button edge: the target may take the drop.
bool OperationEdge (const EventMouse & evt, bool down) {
    MouseState & s = S();
    if (!s.dragSource || evt.button != s.dragButton)
        return false;
    bool onPress = (s.dragFlags & 1) != 0;
    if (onPress != down)
        return false;
    s.accept = 0;
    if (Frame * target = s.dragTarget) {
        FrameId id = target->msg.m_id;
        FrameMsgDrag over = DragRecord(target, evt, &s.accept);
        target->msg.Send(FRAME_MSG_DRAG_OVER, &over, nullptr);
        if (s.accept && CMsg::Validate(id) && s.dragTarget == target) {
            FrameMsgDrag drop = DragRecord(target, evt, &s.accept);
            target->msg.Send(FRAME_MSG_DRAG_DROP, &drop, nullptr);
        }
    }
    EndOperation();
    return true;
}

// Message msgId (42 or 43) to each frame holding one of the event's
// buttons, once. A relative move carries its motion in root units.
void ToHolders (uint32_t msgId, const EventMouse & evt, Frame * under) {
    MouseState & s = S();
    TArray<FrameId> targets;
    for (FrameButtonNode * node = s.held.Head(); node; node = s.held.ListNext(node)) {
        if (!(evt.buttons & (1u << node->button)))
            continue;
        bool seen = false;
        for (FrameId id : targets)
            seen |= id == node->frame->msg.m_id;
        if (!seen)
            targets.ArrayAdd(node->frame->msg.m_id);
    }
    for (FrameId id : targets) {
        if (!CMsg::Validate(id))
            continue;
        Frame * frame = CMsg::Lookup(id);
        FrameMsgMouse msg = Record(frame, evt, evt.button, frame == under);
        if (msgId == FRAME_MSG_MOUSE_DELTA) {
            MathVec2 motion = RootPoint(evt);
            msg.x = motion.x;
            msg.y = motion.y;
        }
        frame->msg.Send(msgId, &msg, nullptr);
    }
}

void HoverUpdate (const EventMouse & evt) {
    MouseState & s = S();
    s.hoverDirty = false;
    uint32_t hit;
    if (s.dragSource) {
        Frame * target = FrameUnder(evt, FRAME_MOUSE_DROP, &hit);
        IFrameTipMouseFrame(target);
        if (target && !IFrameEnabledInTree(target))
            target = nullptr;
        SetDropTarget(target);
        s.accept = 0;
        if (Frame * t = s.dragTarget) {
            FrameMsgDrag over = DragRecord(t, evt, &s.accept);
            t->msg.Send(FRAME_MSG_DRAG_OVER, &over, nullptr);
        }
        if (Frame * source = s.dragSource) {
            FrameMsgDrag move = DragRecord(source, evt, reinterpret_cast<void *>((intptr_t)s.accept));
            source->msg.Send(FRAME_MSG_DRAG_MOVE, &move, nullptr);
        }
        return;
    }
    Frame * under = FrameUnder(evt, FRAME_MOUSE_HOVER, &hit);
    IFrameTipMouseFrame(under);
    if (under && !IFrameEnabledInTree(under))
        under = nullptr;
    if (evt.buttons) {
        ToHolders(FRAME_MSG_MOUSE_MOVE, evt, under);
    } else {
        SetNonclient(under);
        SetHover(hit == 1 ? s.nonclient : nullptr);
        if (Frame * hover = s.hover) {
            FrameMsgMouse msg = Record(hover, evt, evt.button, true);
            hover->msg.Send(FRAME_MSG_MOUSE_MOVE, &msg, nullptr);
        }
    }
    if (Frame * nc = s.nonclient)
        IFrameNonclientMove(nc, nc == under ? hit : 0, evt);
}

void OnButtonDown (const EventHdr &, const void * data) {
    const EventMouse & evt = *static_cast<const EventMouse *>(data);
    MouseState & s = S();
    if (evt.button >= FIRST_KEY_BUTTON) {
        IFrameKeyDown({ evt.button + BUTTON_KEY_BASE, 0, evt.modifiers });
        return;
    }
    if (OperationEdge(evt, true))
        return;
    uint32_t hit;
    Frame * under = FrameUnder(evt, ButtonMask(evt.button), &hit);
    FrameId underId = under ? under->msg.m_id : 0;
    if (under && hit)
        FrameActivate(underId);
    if (under && !CMsg::Validate(underId))
        under = nullptr;
    if (Frame * eph = s.ephemeral; eph && !(under && (IFrameIsInside(eph, under) || under == eph->relation.GetParent()))) {
        IFrameDestroy(eph);
        if (under && !CMsg::Validate(underId))
            under = nullptr;
    }
    if (evt.buttons == (1u << evt.button)) {
        if (under && !IFrameEnabledInTree(under))
            under = nullptr;
        SetNonclient(under);
        SetHover(hit == 1 ? s.nonclient : nullptr);
    }
    if (Frame * hover = s.hover) {
        FrameId id = hover->msg.m_id;
        FrameButtonNode * node = new FrameButtonNode;
        node->button = evt.button;
        node->frame = hover;
        s.held.ListLinkTail(node);
        hover->mouse.m_dispatchList.ListLinkTail(node);
        hover->mouse.m_buttonState |= 1u << evt.button;
        FrameMsgMouse msg = Record(hover, evt, evt.button, true);
        hover->msg.Send(FRAME_MSG_MOUSE_DOWN, &msg, nullptr);
        if (CMsg::Validate(id))
            hover->msg.Notify(FRAME_NOTIFY_MOUSE_DOWN, 0, &msg);
    }
    if (Frame * nc = s.nonclient)
        IFrameNonclientButton(nc, hit, evt, true);
}

void OnButtonUp (const EventHdr &, const void * data) {
    const EventMouse & evt = *static_cast<const EventMouse *>(data);
    MouseState & s = S();
    if (evt.button >= FIRST_KEY_BUTTON) {
        IFrameKeyUp({ evt.button + BUTTON_KEY_BASE, 0, evt.modifiers });
        return;
    }
    s.accept = 0;
    if (OperationEdge(evt, false))
        return;
    uint32_t hit;
    Frame * under = FrameUnder(evt, ButtonMask(evt.button), &hit);
    if (Frame * nc = s.nonclient)
        IFrameNonclientButton(nc, nc == under ? hit : 0, evt, false);
    FrameId underId = under ? under->msg.m_id : 0;
    TArray<FrameId> targets;
    for (FrameButtonNode *node = s.held.Head(), *next; node; node = next) {
        next = s.held.ListNext(node);
        if (node->button != evt.button)
            continue;
        Frame * frame = node->frame;
        ASSERT((frame->mouse.m_buttonState & (1u << evt.button)) && "m_buttonState & (1 << evt.button)");
        frame->mouse.m_buttonState &= ~(1u << evt.button);
        delete node;
        targets.ArrayAdd(frame->msg.m_id);
    }
    for (FrameId id : targets) {
        if (!CMsg::Validate(id))
            continue;
        Frame * frame = CMsg::Lookup(id);
        FrameMsgMouse msg = Record(frame, evt, evt.button, id == underId);
        frame->msg.Send(FRAME_MSG_MOUSE_UP, &msg, nullptr);
    }
}

void OnMouseMove (const EventHdr &, const void * data) {
    const EventMouse & evt = *static_cast<const EventMouse *>(data);
    IFrameCursorMove(evt);
    HoverUpdate(evt);
    S().lastMove = evt;
}

void OnMouseLeave (const EventHdr &, const void *) {
    SetHover(nullptr);
}

void OnMouseDelta (const EventHdr &, const void * data) {
    const EventMouse & evt = *static_cast<const EventMouse *>(data);
    ASSERT(evt.buttons && "evt->buttonState");
    ToHolders(FRAME_MSG_MOUSE_DELTA, evt, nullptr);
}

void OnWheel (const EventHdr &, const void * data) {
    const EventMouse & evt = *static_cast<const EventMouse *>(data);
    uint32_t hit;
    Frame * under = FrameUnder(evt, FRAME_MOUSE_WHEEL, &hit);
    if (!under || !IFrameEnabledInTree(under))
        return;
    FrameMsgMouse msg = Record(under, evt, evt.button, true);
    under->msg.Send(FRAME_MSG_WHEEL, &msg, nullptr);
}

void ReleaseMouse (Frame * frame) {
    MouseState & s = S();
    FrameId id = frame->msg.m_id;
    while (FrameButtonNode * node = frame->mouse.m_dispatchList.Head()) {
        uint32_t button = node->button;
        frame->mouse.m_buttonState &= ~(1u << button);
        delete node;
        FrameMsgMouse msg = Record(frame, s.lastMove, button, false);
        frame->msg.Send(FRAME_MSG_MOUSE_UP, &msg, nullptr);
        if (!CMsg::Validate(id))
            return;
    }
    if (s.dragSource == frame) {
        s.accept = 0;
        EndOperation();
    }
    if (s.dragTarget == frame)
        SetDropTarget(nullptr);
    if (s.hover == frame)
        SetHover(nullptr);
    if (s.nonclient == frame)
        SetNonclient(nullptr);
}

} // namespace

CMouse::CMouse() {
    m_dispatchList.ListInit((uint32_t)LinkOffsetOf(&FrameButtonNode::frameLink));
    S().hoverDirty = true;
}

CMouse::~CMouse() {
    ASSERT(!m_dispatchList.Head());
    ASSERT(!m_buttonState);
}

bool IFrameMouseEscape () {
    MouseState & s = S();
    if (s.dragSource) {
        s.accept = 0;
        EndOperation();
        return true;
    }
    if (s.ephemeral) {
        IFrameDestroy(s.ephemeral);
        return true;
    }
    return false;
}

void IFrameMouseCreated (Frame * frame) {
    if (!(frame->style & FRAME_STYLE_EPHEMERAL))
        return;
    MouseState & s = S();
    FrameId id = frame->msg.m_id;
    if (s.ephemeral && !IFrameIsInside(s.ephemeral, frame))
        IFrameDestroy(s.ephemeral);
    if (CMsg::Validate(id))
        s.ephemeral = frame;
}

void IFrameMouseDestroy (Frame * frame) {
    MouseState & s = S();
    ReleaseMouse(frame);
    if (s.ephemeral == frame) {
        s.ephemeral = nullptr;
        for (Frame * up = frame->relation.GetParent(); up; up = up->relation.GetParent())
            if (up->style & FRAME_STYLE_EPHEMERAL) {
                s.ephemeral = up;
                break;
            }
    }
    // Handlers may have pointed the slots at the dying frame again.
    if (s.hover == frame)
        s.hover = nullptr;
    if (s.dragTarget == frame)
        s.dragTarget = nullptr;
    if (s.nonclient == frame)
        s.nonclient = nullptr;
    ASSERT(frame != s.dragSource && "Frame::FromMouse(this) != s_dragSource");
}

void IFrameMouseStateChanged (Frame * frame, uint32_t oldBits, uint32_t newBits) {
    if (CState::VisibilityChanged(oldBits, newBits))
        S().hoverDirty = true;
    if ((newBits & FRAME_STATE_DISABLED) && !(oldBits & FRAME_STATE_DISABLED))
        ReleaseMouse(frame);
}

void IFrameMouseReevaluate () {
    S().hoverDirty = true;
}

void IFrameMouseFrameUpdate () {
    if (S().hoverDirty)
        HoverUpdate(S().lastMove);
}

void IFrameMouseRegisterHandlers () {
    EventRegister(EVENT_BUTTON_DOWN, OnButtonDown, 0);
    EventRegister(EVENT_BUTTON_UP, OnButtonUp, 0);
    EventRegister(EVENT_MOUSE_MOVE, OnMouseMove, 0);
    EventRegister(EVENT_MOUSE_LEAVE, OnMouseLeave, 0);
    EventRegister(EVENT_MOUSE_DELTA, OnMouseDelta, 0);
    EventRegister(EVENT_WHEEL, OnWheel, 0);
}

void IFrameMouseResetForTest () {
    MouseState & s = S();
    s.hover = s.nonclient = s.ephemeral = s.dragSource = s.dragTarget = nullptr;
    s.dragData = nullptr;
    s.dragBytes = 0;
    s.accept = 0;
    s.lastMove = { 0, 0, INFINITY, INFINITY, 0, 0 };
    s.hoverDirty = true;
}


void FrameSetMouseFlags (FrameId frameId, uint32_t set, uint32_t clear) {
    ASSERT(frameId);
    CMouse & m = IFrameLookup(frameId)->mouse;
    m.m_flags = set | (m.m_flags & ~clear);
}

FrameId FrameGetMouseFrame () {
    return S().hover ? S().hover->msg.m_id : 0;
}

void FrameMouseOpBegin (FrameId sourceFrameId, uint32_t button, uint32_t flags, uint32_t code, const void * data, unsigned bytes) {
    ASSERT(sourceFrameId && "sourceFrameId");
    MouseState & s = S();
    if (s.dragSource) {
        s.accept = 0;
        EndOperation();
    }
    Frame * source = IFrameLookup(sourceFrameId);
    s.dragSource = source;
    s.dragButton = button;
    s.dragFlags = flags;
    s.dragCode = code;
    s.accept = -1;
    s.dragBytes = bytes;
    if (bytes) {
        s.dragData = ALLOC(bytes);
        std::memcpy(s.dragData, data, bytes);
    } else {
        s.dragData = const_cast<void *>(data);
    }
    if (s.hover != source)
        SetHover(source);
    HoverUpdate(s.lastMove);
}

void FrameMouseOpCancel () {
    S().accept = 0;
    EndOperation();
}

void FrameCaptureMouse (uint32_t button) {
    EventCaptureMouse(button);
}

bool FrameIsButtonDown (uint32_t button) {
    return EventIsButtonDown(button);
}
