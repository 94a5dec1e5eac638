// The key part: keyboard focus, hotkeys, key captures, key remaps, the
// modal stack and the forwarding of text-input events to the focus frame.
#include "engine/frame/frlocal.h"

#include "base/rtl/err.h"
#include "engine/event/event.h"
#include "engine/gr/grdev.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t CAPTURE_CODE = 0xFFFFFFFF;
constexpr uint32_t KEY_ESCAPE = 9;
constexpr uint32_t KEY_F1 = 32;
constexpr uint32_t KEY_F12 = 43;
constexpr uint32_t MOD_ALT = 1;
constexpr uint32_t MOD_CTRL = 2;
constexpr uint32_t MOD_SHIFT = 4;

struct KeyList {
    TList<FrameKeyNode> nodes{ (uint32_t)LinkOffsetOf(&FrameKeyNode::listLink) };
};

struct KeyState {
    Frame * focus = nullptr;
    std::map<uint32_t, std::unique_ptr<KeyList>> hotkeys; // by key code
    KeyList captures;
    std::map<uint32_t, std::unique_ptr<KeyList>> pressed; // by engine key
    std::vector<Frame *> modalStack;
    std::vector<Frame *> modalSaved; // the focus each modal frame saved
    uint32_t remap[FRAME_KEY_REMAP_COUNT];
    uint32_t inputLanguage = 0;

    KeyState() {
        for (uint32_t i = 0; i < FRAME_KEY_REMAP_COUNT; ++i)
            remap[i] = i;
    }
};

KeyState & S () {
    static KeyState * s_state = new KeyState;
    return *s_state;
}

bool Eligible (Frame * frame) {
    if (!frame || !IFrameVisibleInTree(frame) || !IFrameEnabledInTree(frame))
        return false;
    KeyState & s = S();
    return frame == s.focus || s.modalStack.empty() || IFrameIsInside(s.modalStack.back(), frame);
}

// Does candidate q (flags qf) beat the choice p (flags pf) for key k?
bool Beats (Frame * q, uint32_t qf, Frame * p, uint32_t pf, uint32_t k) {
    if (!Eligible(q))
        return false;
    if (!Eligible(p))
        return true;
    uint32_t d = pf ^ qf;
    if (k >= KEY_F1 && k <= KEY_F12 && (d & FRAME_KEY_HOTKEY))
        return (qf & FRAME_KEY_HOTKEY) != 0;
    if (d & FRAME_KEY_HIGH)
        return (qf & FRAME_KEY_HIGH) != 0;
    Frame * focus = S().focus;
    if (p == focus)
        return false;
    if (q == focus)
        return true;
    if (d & FRAME_KEY_ANY_MODIFIERS)
        return (pf & FRAME_KEY_ANY_MODIFIERS) != 0;
    return IFrameCacheGetDrawIndex(q) > IFrameCacheGetDrawIndex(p);
}

FrameKeyNode * BestOf (TList<FrameKeyNode> & list, uint32_t k, bool (*takes)(const FrameKeyNode &, uint32_t, uint32_t), uint32_t code, uint32_t mods) {
    FrameKeyNode * best = nullptr;
    for (FrameKeyNode * node = list.Head(); node; node = list.ListNext(node)) {
        if (takes && !takes(*node, code, mods))
            continue;
        if (Beats(node->frame, node->flags, best ? best->frame : nullptr, best ? best->flags : 0, k))
            best = node;
    }
    return best;
}

bool TakesModifiers (const FrameKeyNode & node, uint32_t code, uint32_t mods) {
    if (node.flags & FRAME_KEY_ANY_MODIFIERS)
        return true;
    uint32_t need = 0;
    if ((node.flags & FRAME_KEY_ALT) || code == 0)
        need |= MOD_ALT;
    if ((node.flags & FRAME_KEY_CTRL) || code == 1)
        need |= MOD_CTRL;
    if ((node.flags & FRAME_KEY_SHIFT) || code == 2)
        need |= MOD_SHIFT;
    return mods == need;
}

FrameKeyNode * BestHotkey (uint32_t code, uint32_t mods, uint32_t k) {
    auto it = S().hotkeys.find(code);
    if (it == S().hotkeys.end())
        return nullptr;
    return BestOf(it->second->nodes, k, TakesModifiers, code, mods);
}

FrameKeyNode * NewNode (Frame * frame, uint32_t code, uint32_t flags) {
    FrameKeyNode * node = new FrameKeyNode;
    node->code = code;
    node->flags = flags;
    node->frame = frame;
    return node;
}

// Takes the focus away (message 31 with 0).
void ClearFocus () {
    KeyState & s = S();
    Frame * old = s.focus;
    if (!old)
        return;
    s.focus = nullptr;
    old->state.Change(0, FRAME_STATE_FOCUS, 0);
    old->msg.Send(FRAME_MSG_FOCUS, nullptr, nullptr);
}

bool SetFocus (Frame * frame) {
    KeyState & s = S();
    if (frame == s.focus)
        return false;
    if (frame && !IFrameVisibleInTree(frame))
        return false;
    FrameId id = frame ? frame->msg.m_id : 0;
    if (s.focus) {
        ClearFocus();
        if (s.focus)
            return true;
        if (frame && !CMsg::Validate(id))
            return false;
    }
    s.focus = frame;
    if (frame) {
        frame->state.Change(FRAME_STATE_FOCUS, 0, 0);
        frame->msg.Send(FRAME_MSG_FOCUS, reinterpret_cast<void *>((uintptr_t)1), nullptr);
    }
    return true;
}

void ReleaseHeldKeys (Frame * frame) {
    FrameId id = frame->msg.m_id;
    while (FrameKeyNode * node = frame->key.m_dispatchList.Head()) {
        FrameMsgKey msg = { node->code, 0, 0 };
        delete node;
        frame->msg.Send(FRAME_MSG_KEY_UP, &msg, nullptr);
        if (!CMsg::Validate(id))
            return;
    }
}

void RemoveCapture (Frame * frame) {
    TList<FrameKeyNode> & list = frame->key.m_registerList;
    for (FrameKeyNode *node = list.Head(), *next; node; node = next) {
        next = list.ListNext(node);
        if (node->code == CAPTURE_CODE)
            delete node;
    }
}

// Sends message id with msg to the focus frame when it may take input.
void ToFocus (uint32_t msgId, void * msg) {
    Frame * focus = S().focus;
    if (Eligible(focus))
        focus->msg.Send(msgId, msg, nullptr);
}

void OnKeyDown (const EventHdr &, const void * data) {
    IFrameKeyDown(*static_cast<const EventKey *>(data));
}

void OnKeyUp (const EventHdr &, const void * data) {
    IFrameKeyUp(*static_cast<const EventKey *>(data));
}

} // namespace

void IFrameKeyDown (const EventKey & evt) {
    KeyState & s = S();
    uint32_t k = evt.key;
    if (k == KEY_ESCAPE && IFrameMouseEscape())
        return;
    KeyList * record = nullptr;
    if (!evt.repeat) {
        if (s.pressed.count(k))
            return;
        record = (s.pressed[k] = std::make_unique<KeyList>()).get();
    }
    Frame * target = s.focus;
    uint32_t flags = 0;
    uint32_t code = k;
    if (FrameKeyNode * hot = BestHotkey(k, evt.modifiers, k); hot && Beats(hot->frame, hot->flags, target, flags, k)) {
        target = hot->frame;
        flags = hot->flags;
    }
    uint32_t k2 = k < FRAME_KEY_REMAP_COUNT ? s.remap[k] : k;
    if (k2 != k) {
        if (FrameKeyNode * hot = BestHotkey(k2, evt.modifiers, k); hot && Beats(hot->frame, hot->flags, target, flags, k)) {
            target = hot->frame;
            flags = hot->flags;
            code = k2;
        }
    }
    if (!target)
        return;
    if (evt.repeat && !(flags & FRAME_KEY_REPEATS) && target != s.focus)
        return;
    if (record) {
        FrameKeyNode * node = NewNode(target, code, flags);
        record->nodes.ListLinkTail(node);
        target->key.m_dispatchList.ListLinkTail(node);
    }
    FrameMsgKey msg = { code, evt.repeat, evt.modifiers };
    target->msg.Send(FRAME_MSG_KEY_DOWN, &msg, nullptr);
}

void IFrameKeyUp (const EventKey & evt) {
    KeyState & s = S();
    auto it = s.pressed.find(evt.key);
    if (it == s.pressed.end())
        return;
    // The record stays found while its frames handle the key-up.
    std::unique_ptr<KeyList> record = std::move(it->second);
    s.pressed.erase(it);
    while (FrameKeyNode * node = record->nodes.Head()) {
        Frame * frame = node->frame;
        FrameMsgKey msg = { node->code, evt.repeat, evt.modifiers };
        delete node;
        frame->msg.Send(FRAME_MSG_KEY_UP, &msg, nullptr);
    }
}

namespace {

void OnChar (const EventHdr &, const void * data) {
    const EventKey & evt = *static_cast<const EventKey *>(data);
    KeyState & s = S();
    FrameMsgKey msg = { evt.key, evt.repeat, evt.modifiers };
    if (FrameKeyNode * capture = BestOf(s.captures.nodes, CAPTURE_CODE, nullptr, 0, 0)) {
        if (!evt.repeat || (capture->flags & FRAME_KEY_REPEATS))
            capture->frame->msg.Send(FRAME_MSG_CHAR, &msg, nullptr);
        return;
    }
    if (Eligible(s.focus) && s.focus->key.m_dispatchList.Head())
        s.focus->msg.Send(FRAME_MSG_CHAR, &msg, nullptr);
}

void OnImeChar (const EventHdr &, const void * data) {
    const EventKey & evt = *static_cast<const EventKey *>(data);
    FrameMsgKey msg = { evt.key & 0xFFFF, evt.repeat, evt.modifiers };
    ToFocus(FRAME_MSG_CHAR, &msg);
}

void OnImeCandidates (const EventHdr & hdr, const void * data) {
    FrameMsgImeCandidates msg;
    std::memcpy(msg.header, data, sizeof(msg.header));
    msg.text = reinterpret_cast<const wchar_t *>(static_cast<const uint8_t *>(data) + sizeof(msg.header));
    ToFocus(hdr.id == EVENT_IME_CANDIDATE_OPEN ? FRAME_MSG_IME_CANDIDATE_OPEN : FRAME_MSG_IME_CANDIDATE_CHANGE, &msg);
}

void OnImeCandidateClose (const EventHdr &, const void *) {
    ToFocus(FRAME_MSG_IME_CANDIDATE_CLOSE, nullptr);
}

void OnImeStatus (const EventHdr &, const void * data) {
    const EventImeStatus & evt = *static_cast<const EventImeStatus *>(data);
    KeyState & s = S();
    if (evt.language == 3 && evt.origin == 0 && !GrDeviceGetModeMetric(IFrameGetDevice(), 0, 2)) {
        GrDeviceSetModeMetric(IFrameGetDevice(), 0, 2, 1);
        GrDeviceSetModeMetric(IFrameGetDevice(), 0, 5, 0);
    }
    uint32_t old = s.inputLanguage;
    s.inputLanguage = evt.language;
    FrameMsgImeStatus msg = { evt.status, evt.language };
    ToFocus(FRAME_MSG_IME_STATUS, &msg);
    if (old != evt.language) {
        FrameMsgInputLanguage change = { old, evt.language };
        CMsg::Broadcast(FRAME_MSG_INPUT_LANGUAGE, &change, nullptr);
    }
}

void OnImeReading (const EventHdr &, const void * data) {
    const EventImeReading & evt = *static_cast<const EventImeReading *>(data);
    if (!evt.chars) {
        ToFocus(FRAME_MSG_IME_READING_CLOSE, nullptr);
        return;
    }
    FrameMsgImeReading msg = { evt.horizontal, evt.chars, evt.marked, evt.bytes, static_cast<const uint8_t *>(data) + sizeof(evt) };
    ToFocus(FRAME_MSG_IME_READING, &msg);
}

void OnImeReadingClose (const EventHdr &, const void *) {
    ToFocus(FRAME_MSG_IME_READING_CLOSE, nullptr);
}

void OnImeSelection (const EventHdr &, const void * data) {
    FrameMsgImeSelection msg;
    std::memcpy(&msg, data, sizeof(msg));
    ToFocus(FRAME_MSG_IME_SELECTION, &msg);
}

void OnImeComposition (const EventHdr &, const void * data) {
    const EventImeComposition & evt = *static_cast<const EventImeComposition *>(data);
    const uint8_t * text = static_cast<const uint8_t *>(data) + sizeof(evt);
    FrameMsgImeComposition msg = {
        evt.start,
        evt.end,
        evt.cursor,
        evt.composing,
        evt.korean,
        reinterpret_cast<const wchar_t *>(text),
        evt.textBytes / 2,
        evt.clauses ? text + evt.textBytes : nullptr,
        evt.clauses,
    };
    ToFocus(FRAME_MSG_IME_COMPOSITION, &msg);
}

} // namespace

CKey::CKey() {
    m_dispatchList.ListInit((uint32_t)LinkOffsetOf(&FrameKeyNode::frameLink));
    m_registerList.ListInit((uint32_t)LinkOffsetOf(&FrameKeyNode::frameLink));
}

CKey::~CKey() {
    ASSERT(!m_dispatchList.Head());
    ASSERT(!m_registerList.Head());
}

void IFrameKeyCreated (Frame * frame) {
    if (!(frame->style & FRAME_STYLE_MODAL))
        return;
    KeyState & s = S();
    s.modalStack.push_back(frame);
    s.modalSaved.push_back(s.focus);
    ClearFocus();
}

void IFrameKeyDestroy (Frame * frame) {
    KeyState & s = S();
    FrameId id = frame->msg.m_id;
    if (frame->style & FRAME_STYLE_MODAL) {
        ASSERT(s.modalStack.size());
        unsigned index = (unsigned)-1;
        for (unsigned i = (unsigned)s.modalStack.size(); i-- > 0;)
            if (s.modalStack[i] == frame) {
                index = i;
                break;
            }
        ASSERT(index != (unsigned)-1);
        Frame * saved = s.modalSaved[index];
        s.modalStack.erase(s.modalStack.begin() + index);
        s.modalSaved.erase(s.modalSaved.begin() + index);
        if (s.focus == frame)
            ClearFocus();
        if (CMsg::Validate(id))
            SetFocus(saved);
    }
    if (CMsg::Validate(id) && s.focus == frame)
        ClearFocus();
    for (Frame *& saved : s.modalSaved)
        if (saved == frame)
            saved = nullptr;
    if (!CMsg::Validate(id))
        return;
    while (FrameKeyNode * node = frame->key.m_registerList.Head())
        delete node;
    ReleaseHeldKeys(frame);
    if (CMsg::Validate(id) && s.focus == frame)
        s.focus = nullptr;
}

void IFrameKeyStateChanged (Frame * frame, uint32_t oldBits, uint32_t newBits) {
    KeyState & s = S();
    if (CState::VisibilityChanged(oldBits, newBits) && s.focus && !IFrameVisibleInTree(s.focus))
        ClearFocus();
    if ((newBits & FRAME_STATE_DISABLED) && !(oldBits & FRAME_STATE_DISABLED))
        ReleaseHeldKeys(frame);
}

void IFrameKeyRegisterHandlers () {
    EventRegister(EVENT_KEY_DOWN, OnKeyDown, 0);
    EventRegister(EVENT_KEY_UP, OnKeyUp, 0);
    EventRegister(EVENT_CHAR, OnChar, 0);
    EventRegister(EVENT_IME_CHAR, OnImeChar, 0);
    EventRegister(EVENT_IME_CANDIDATE_CHANGE, OnImeCandidates, 0);
    EventRegister(EVENT_IME_CANDIDATE_OPEN, OnImeCandidates, 0);
    EventRegister(EVENT_IME_CANDIDATE_CLOSE, OnImeCandidateClose, 0);
    EventRegister(EVENT_IME_STATUS, OnImeStatus, 0);
    EventRegister(EVENT_IME_READING, OnImeReading, 0);
    EventRegister(EVENT_IME_READING_CLOSE, OnImeReadingClose, 0);
    EventRegister(EVENT_IME_SELECTION, OnImeSelection, 0);
    EventRegister(EVENT_IME_COMPOSITION, OnImeComposition, 0);
}

void IFrameKeyResetForTest () {
    KeyState & s = S();
    s.focus = nullptr;
    s.hotkeys.clear();
    s.pressed.clear();
    s.modalStack.clear();
    s.modalSaved.clear();
    for (uint32_t i = 0; i < FRAME_KEY_REMAP_COUNT; ++i)
        s.remap[i] = i;
    s.inputLanguage = 0;
}

int32_t FrameSetFocus (FrameId frameId) {
    return SetFocus(frameId ? IFrameLookup(frameId) : nullptr) ? 1 : 0;
}

FrameId FrameGetFocus () {
    return S().focus ? S().focus->msg.m_id : 0;
}

void FrameAddHotkey (FrameId frameId, uint32_t code, uint32_t flags) {
    ASSERT(frameId);
    Frame * frame = IFrameLookup(frameId);
    std::unique_ptr<KeyList> & entry = S().hotkeys[code];
    if (!entry)
        entry = std::make_unique<KeyList>();
    TList<FrameKeyNode> & list = frame->key.m_registerList;
    for (FrameKeyNode *node = list.Head(), *next; node; node = next) {
        next = list.ListNext(node);
        if (node->code != code || !(node->flags & FRAME_KEY_HOTKEY))
            continue;
        if (node->flags == (flags | FRAME_KEY_HOTKEY) || (node->flags & FRAME_KEY_ANY_MODIFIERS))
            return;
        if (flags & FRAME_KEY_ANY_MODIFIERS)
            delete node;
    }
    FrameKeyNode * node = NewNode(frame, code, flags | FRAME_KEY_HOTKEY);
    list.ListLinkTail(node);
    entry->nodes.ListLinkTail(node);
}

void FrameRemoveHotkey (FrameId frameId, uint32_t code, uint32_t flags) {
    ASSERT(frameId);
    TList<FrameKeyNode> & list = IFrameLookup(frameId)->key.m_registerList;
    for (FrameKeyNode *node = list.Head(), *next; node; node = next) {
        next = list.ListNext(node);
        if (node->code == code && (node->flags & FRAME_KEY_HOTKEY) && (node->flags & ~FRAME_KEY_HOTKEY) == flags)
            delete node;
    }
}

void FrameClearHotkeys (FrameId frameId) {
    ASSERT(frameId);
    Frame * frame = IFrameLookup(frameId);
    while (FrameKeyNode * node = frame->key.m_registerList.Head())
        delete node;
}

void FrameCaptureKeys (FrameId frameId, uint32_t flags) {
    ASSERT(frameId);
    Frame * frame = IFrameLookup(frameId);
    RemoveCapture(frame);
    FrameKeyNode * node = NewNode(frame, CAPTURE_CODE, flags);
    frame->key.m_registerList.ListLinkTail(node);
    S().captures.nodes.ListLinkTail(node);
}

void FrameReleaseKeys (FrameId frameId) {
    ASSERT(frameId);
    RemoveCapture(IFrameLookup(frameId));
}

void FrameSetKeyRemap (unsigned count, const uint32_t table[]) {
    ASSERT(count == FRAME_KEY_REMAP_COUNT && "count == arrsize(s_remapTable)");
    std::memcpy(S().remap, table, sizeof(S().remap));
    CMsg::Broadcast(FRAME_MSG_KEY_REMAP, nullptr, nullptr);
}

void FrameGetKeyRemap (unsigned count, uint32_t table[]) {
    ASSERT(count == FRAME_KEY_REMAP_COUNT && "count == arrsize(s_remapTable)");
    std::memcpy(table, S().remap, sizeof(S().remap));
}

bool FrameFindOsKey (uint32_t code, unsigned * enumIndex, uint32_t * osKey) {
    ASSERT(enumIndex);
    ASSERT(osKey);
    for (unsigned i = *enumIndex; i < FRAME_KEY_REMAP_COUNT; ++i)
        if (S().remap[i] == code) {
            *osKey = i;
            *enumIndex = i + 1;
            return true;
        }
    *enumIndex = FRAME_KEY_REMAP_COUNT;
    return false;
}

bool FrameIsKeyDown (uint32_t key) {
    return EventIsKeyDown(key);
}

bool FrameIsKeyDownAsync (uint32_t key) {
    return EventIsKeyToggled(key);
}
