// Frame messages, notifications and broadcasts.
#include "engine/frame/frlocal.h"

#include "base/rtl/err.h"

int32_t CMsg::Call(FrameClass * curr, uint32_t msgId, void * msg, void * result) {
    ASSERT(curr);
    ASSERT(curr->proc);
    Frame * frame = GetFrame();
    FrameMsgHdr hdr = { m_id, msgId, &curr->param, frame->style, curr->flags, (uint32_t)(curr - m_classes.Ptr()) };
    return curr->proc(hdr, msg, result);
}

int32_t CMsg::Send(uint32_t msgId, void * msg, void * result) {
    ASSERT(msgId != FRAME_MSG_CREATE);
    ASSERT(msgId != FRAME_MSG_DESTROY);
    for (unsigned i = m_classes.Count(); i--;) {
        FrameClass & entry = m_classes[i];
        if (entry.proc && (entry.flags & CLASS_FLAG_DISPATCHABLE))
            return Call(&entry, msgId, msg, result);
    }
    return 0;
}

void CMsg::Notify(uint32_t notifyId, uint32_t value, void * param) {
    Frame * frame = GetFrame();
    Frame * parent = frame->relation.GetParent();
    if (!parent)
        return;
    FrameNotify notify = { m_id, m_childId, notifyId, value, param };
    uint32_t handled = 0;
    FrameId id = m_id;
    Send(FRAME_MSG_NOTIFY, &notify, &handled);
    // The handler may have destroyed this frame, and with it the parent.
    if (Validate(id) && !handled)
        parent->msg.Send(FRAME_MSG_CHILD_NOTIFY, &notify, nullptr);
}

int32_t FrameSendMessage (FrameId frameId, uint32_t msgId, void * msg, void * result) {
    ASSERT(frameId);
    ASSERT(msgId >= FRAME_MSG_EX);
    return CMsg::Lookup(frameId)->msg.Send(msgId, msg, result);
}

int32_t FrameSendTextMessage (FrameId frameId, uint32_t msgId, const wchar_t text[], int32_t chars, const float rect[4], uint32_t word0, uint32_t word1, uint32_t word2, const void * params, void * models) {
    ASSERT(frameId);
    ASSERT(msgId >= FRAME_MSG_EX);
    ASSERT(text);
    FrameTextMsg record = { text, chars, { rect[0], rect[1], rect[2], rect[3] }, { word0, word1, word2 }, params, models };
    return CMsg::Lookup(frameId)->msg.Send(msgId, &record, nullptr);
}

int32_t FrameAddElementContent (FrameId frameId, uint32_t kind, uint32_t state, const float rect[4], uint32_t layer, HGrModel * model) {
    ASSERT(frameId);
    FrameElement element = { kind, state, { rect[0], rect[1], rect[2], rect[3] }, layer, model };
    return CMsg::Lookup(frameId)->msg.Send(FRAME_MSG_ADD_ELEMENT, &element, nullptr);
}

void FrameNotifyParent (FrameId childId, uint32_t notifyId, uint32_t value, void * param) {
    ASSERT(childId);
    ASSERT(notifyId >= FRAME_NOTIFY_EX);
    CMsg::Lookup(childId)->msg.Notify(notifyId, value, param);
}

// Broadcasts.

namespace {

// One id's subscribers in delivery order; entries stay until exit.
struct BroadcastEntry {
    uint32_t m_id;
    THashLink<BroadcastEntry> m_link;
    TList<FrameSubscription> m_list;

    explicit BroadcastEntry(uint32_t id)
        : m_id(id), m_list((uint32_t)offsetof(FrameSubscription, entryLink)) {}
    ~BroadcastEntry() {
        // A frame still alive at exit is a fault.
        ASSERT(!m_list.Head());
    }
    uint32_t GetKey () const { return m_id; }
    uint32_t GetValue () const { return m_id; }
    void Deliver (uint32_t msgId, void * msg, void * result);
};

struct BroadcastRegistry {
    THash<BroadcastEntry> m_entries{ (uint32_t)offsetof(BroadcastEntry, m_link), 8 };

    ~BroadcastRegistry() {
        while (BroadcastEntry * entry = m_entries.HashHead()) {
            m_entries.HashRemove(entry);
            delete entry;
        }
    }
};

BroadcastRegistry & Registry () {
    static BroadcastRegistry s_registry;
    return s_registry;
}

FrameSubscription * FindSubscription (CMsg * frame, uint32_t msgId) {
    for (FrameSubscription * node = frame->m_subscriptions.Head(); node; node = frame->m_subscriptions.ListNext(node))
        if (node->id == msgId)
            return node;
    return nullptr;
}

// Subscribers called so far go back to the list one by one, so that a
// subscription made during the delivery lands behind them.
void BroadcastEntry::Deliver(uint32_t msgId, void * msg, void * result) {
    TList<FrameSubscription> pending((uint32_t)offsetof(FrameSubscription, entryLink));
    pending.ListMoveRange(&m_list, nullptr, nullptr, LIST_LINK_BEFORE, nullptr);
    while (FrameSubscription * node = pending.Head()) {
        ASSERT(node->id == GetValue());
        m_list.ListLinkTail(node);
        ASSERT(msgId != FRAME_MSG_CREATE);
        ASSERT(msgId != FRAME_MSG_DESTROY);
        node->frame->Send(msgId, msg, result);
    }
}

} // namespace

void CMsg::Broadcast(uint32_t msgId, void * msg, void * result) {
    if (BroadcastEntry * entry = Registry().m_entries.HashFind(msgId))
        entry->Deliver(msgId, msg, result);
}

void FrameSubscribe (FrameId frameId, uint32_t msgId) {
    CMsg * frame = &IFrameLookup(frameId)->msg;
    if (FindSubscription(frame, msgId))
        return;
    THash<BroadcastEntry> & entries = Registry().m_entries;
    BroadcastEntry * entry = entries.HashFind(msgId);
    if (!entry) {
        entry = new BroadcastEntry(msgId);
        entries.HashAdd(entry, HashKeyDword(msgId));
    }
    FrameSubscription * node = new FrameSubscription;
    node->frame = frame;
    node->id = msgId;
    entry->m_list.ListLinkTail(node);
    frame->m_subscriptions.ListLinkTail(node);
}

void FrameUnsubscribe (FrameId frameId, uint32_t msgId) {
    CMsg * frame = &IFrameLookup(frameId)->msg;
    if (FrameSubscription * node = FindSubscription(frame, msgId)) {
        node->entryLink.LinkUnlink();
        node->frameLink.LinkUnlink();
        delete node;
    }
}

void FrameBroadcast (uint32_t msgId, void * msg, void * result) {
    ASSERT(msgId >= FRAME_MSG_EX);
    CMsg::Broadcast(msgId, msg, result);
}
