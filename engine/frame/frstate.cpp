// Frame state, style, user data and the input enable counter.
#include "engine/frame/frlocal.h"

#include "base/rtl/err.h"

namespace {

int32_t s_inputCount;
unsigned s_cacheInvalidations;

} // namespace

void CState::Change(uint32_t set, uint32_t clear, uint32_t toggle) {
    uint32_t oldBits = m_bits;
    m_bits = (set | (oldBits & ~clear)) ^ toggle;
    if (m_bits == oldBits)
        return;
    // The key, mouse and text parts learn of the change here once they
    // exist.
    Frame * frame = FrameFromState(this);
    if (VisibilityChanged(oldBits, m_bits))
        IFrameCacheInvalidate();
    IFrameContentStateChanged(frame, oldBits, m_bits);
    IFrameKeyStateChanged(frame, oldBits, m_bits);
    IFrameMouseStateChanged(frame, oldBits, m_bits);
}

bool CState::VisibilityChanged(uint32_t oldBits, uint32_t newBits) {
    return !(oldBits & FRAME_STATE_VISIBILITY) != !(newBits & FRAME_STATE_VISIBILITY);
}

void IFrameCacheInvalidate () {
    ++s_cacheInvalidations;
    IFrameCacheDropDrawList();
}


unsigned IFrameCacheInvalidations () {
    return s_cacheInvalidations;
}

// Shows or enables (a clear bit) by the caller's wish; the frame's classes
// hear of a change only, with the wish as the message's value.
static int32_t SetByWish (FrameId frameId, uint32_t bit, uint32_t wish, uint32_t msgId) {
    Frame * frame = IFrameLookup(frameId);
    bool set = frame->state.Test(bit) != 0;
    if (set == !wish)
        return set ? 0 : 1;
    frame->state.Change(0, 0, bit);
    return frame->msg.Send(msgId, reinterpret_cast<void *>((uintptr_t)wish), nullptr);
}

int32_t FrameShow (FrameId frameId, uint32_t show) {
    return SetByWish(frameId, FRAME_STATE_HIDDEN, show, FRAME_MSG_SHOW);
}

int32_t FrameEnable (FrameId frameId, uint32_t enable) {
    return SetByWish(frameId, FRAME_STATE_DISABLED, enable, FRAME_MSG_ENABLE);
}

bool FrameIsShown (FrameId frameId) {
    return !IFrameLookup(frameId)->state.Test(FRAME_STATE_HIDDEN);
}

bool IFrameVisibleInTree (Frame * frame) {
    for (; frame; frame = frame->relation.GetParent())
        if (frame->state.Test(FRAME_STATE_VISIBILITY))
            return false;
    return true;
}

bool IFrameEnabledInTree (Frame * frame) {
    for (; frame; frame = frame->relation.GetParent()) {
        if (frame->state.Test(FRAME_STATE_DISABLED))
            return false;
        // Popups and overlays are drawn and hit on their own.
        if (frame->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY))
            return true;
    }
    return true;
}

bool IFrameIsInside (Frame * ancestor, Frame * frame) {
    for (; frame; frame = frame->relation.GetParent())
        if (frame == ancestor)
            return true;
    return false;
}

bool FrameIsVisible (FrameId frameId) {
    return IFrameVisibleInTree(IFrameLookup(frameId));
}

bool FrameIsEnabled (FrameId frameId) {
    return !IFrameLookup(frameId)->state.Test(FRAME_STATE_DISABLED);
}

bool FrameIsEnabledInTree (FrameId frameId) {
    return IFrameEnabledInTree(IFrameLookup(frameId));
}

bool FrameIsDestroying (FrameId frameId) {
    return IFrameLookup(frameId)->state.Test(FRAME_STATE_DESTROYING) != 0;
}

bool FrameHasFocus (FrameId frameId) {
    return IFrameLookup(frameId)->state.Test(FRAME_STATE_FOCUS) != 0;
}

bool FrameIsMouseOver (FrameId frameId) {
    return IFrameLookup(frameId)->state.Test(FRAME_STATE_MOUSE_OVER) != 0;
}

void FrameSetOwnOpacity (FrameId frameId, uint32_t flag) {
    Frame * frame = IFrameLookup(frameId);
    frame->state.Change(flag ? FRAME_STATE_OWN_OPACITY : 0, flag ? 0 : FRAME_STATE_OWN_OPACITY, 0);
}

void FrameSetHiddenWhileSuspended (FrameId frameId, uint32_t flag) {
    Frame * frame = IFrameLookup(frameId);
    frame->state.Change(flag ? FRAME_STATE_HIDE_WHILE_INPUT_OFF : 0, flag ? 0 : FRAME_STATE_HIDE_WHILE_INPUT_OFF, 0);
}

void FrameEnableRender (FrameId frameId, uint32_t flag) {
    Frame * frame = IFrameLookup(frameId);
    frame->state.Change(flag ? 0 : FRAME_STATE_NO_RENDER, flag ? FRAME_STATE_NO_RENDER : 0, 0);
}

uint32_t FrameTestStyles (FrameId frameId, uint32_t mask) {
    return IFrameLookup(frameId)->style & mask;
}

void FrameSetUserData (FrameId frameId, uint32_t data) {
    IFrameLookup(frameId)->userData = data;
}

uint32_t FrameGetUserData (FrameId frameId) {
    return IFrameLookup(frameId)->userData;
}

bool FrameEnableInput (uint32_t enable) {
    bool before = s_inputCount >= 0;
    s_inputCount += enable ? 1 : -1;
    bool after = s_inputCount >= 0;
    if (before != after) {
        IFrameCacheInvalidate();
        IFrameMouseReevaluate();
    }
    return after;
}

bool FrameIsInputEnabled () {
    return s_inputCount >= 0;
}

void IFrameStateResetForTest () {
    s_inputCount = 0;
    s_cacheInvalidations = 0;
}
