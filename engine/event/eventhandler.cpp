// Handler tables and event timers.
//
// A dispatch walks the id's list with a cursor node linked right behind
// the handler being called, so a handler may register and unregister
// handlers, itself included, without disturbing the walk.
#include "engine/event/eventlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/prop.h"

namespace {

// Every timer handler receives this all-zero header.
const EventHdr s_timerHdr = {};

EventTimerNode * NewTimerNode (EventContext * context) {
    return new (context->m_timerPool.PoolAlloc()) EventTimerNode;
}

void FreeTimerNode (EventContext * context, EventTimerNode * node) {
    node->~EventTimerNode();
    context->m_timerPool.PoolFree(node);
}

EventContext * ActiveContext () {
    PropContext * property = PropContextGet();
    return property ? static_cast<EventContext *>(property->m_slots[PROP_SLOT_EVENT]) : nullptr;
}

} // namespace

//===========================================================================
void EventRegister (unsigned id, FEventHandler handler, int priority) {
    EventContext * context = ActiveContext();
    ASSERT(context);
    ASSERT(id < EVENTS);
    ASSERT(id != EVENT_TIMER);
    ASSERT(handler);
    EventHandlerNode * node = new EventHandlerNode;
    node->m_cursor = 0;
    node->m_handler = handler;
    node->m_priority = priority;
    TList<EventHandlerNode> & list = context->m_handler[id];
    EventHandlerNode * before = list.Head();
    while (before && (before->m_cursor || before->m_priority >= priority))
        before = list.ListNext(before);
    list.ListLink(node, LIST_LINK_BEFORE, before);
}

void EventUnregister (unsigned id, FEventHandler handler) {
    EventContext * context = ActiveContext();
    ASSERT(context);
    ASSERT(id < EVENTS);
    ASSERT(id != EVENT_TIMER);
    ASSERT(handler);
    TList<EventHandlerNode> & list = context->m_handler[id];
    for (EventHandlerNode * node = list.Head(); node; node = list.ListNext(node)) {
        if (!node->m_cursor && node->m_handler == handler) {
            delete node;
            return;
        }
    }
}

void EventDispatch (EventContext * context, uint32_t mode, unsigned id, unsigned bytes, const void * data, void * param) {
    TList<EventHandlerNode>(&m_handler)[EVENTS] = context->m_handler;
    ASSERT(id < arrsize(m_handler));
    uint32_t stop = 0;
    EventHdr hdr = { mode, id, bytes, &stop, param };
    TList<EventHandlerNode> & list = m_handler[id];
    EventHandlerNode cursor;
    cursor.m_cursor = 1;
    cursor.m_handler = nullptr;
    cursor.m_priority = 0;
    list.ListLinkHead(&cursor);
    for (;;) {
        EventHandlerNode * node = list.ListNext(&cursor);
        if (!node)
            break;
        list.ListLink(&cursor, LIST_LINK_AFTER, node);
        if (node->m_cursor)
            break;
        node->m_handler(hdr, data);
        if (stop)
            break;
    }
    list.ListUnlinkNode(&cursor);
}

//===========================================================================
void EventSetTimer (float seconds, FEventHandler handler, uint32_t param) {
    EventContext * context = ActiveContext();
    ASSERT(context);
    ASSERT(handler);
    EventTimerNode * node = NewTimerNode(context);
    node->m_handler = handler;
    node->m_param = param;
    node->m_setTime = context->m_timeBase;
    node->m_link.m_priority = context->m_timeBase + (uint32_t)(int32_t)(seconds * 1000.0f);
    context->m_timers.PriqAdd(node);
    if (!(context->m_flags & (EVENT_CTX_INTERACTIVE | EVENT_CTX_PLAYBACK))) {
        EventTimerNode * earliest = context->m_timers.PriqRoot();
        bool timerValid = earliest != nullptr;
        ASSERT(timerValid);
        EventContextWake(context, earliest->m_link.m_priority);
    }
}

void EventKillTimer (FEventHandler handler, uint32_t param) {
    EventContext * context = ActiveContext();
    ASSERT(context);
    TPriq<EventTimerNode> & timers = context->m_timers;
    for (unsigned index = 0; index < timers.Count(); ++index) {
        EventTimerNode * node = timers.m_array[index];
        if (node->m_handler == handler && node->m_param == param) {
            FreeTimerNode(context, node);
            return;
        }
    }
}

void EventFireTimers (EventContext * context, uint32_t timeBase) {
    TPriq<EventTimerNode> & timers = context->m_timers;
    while (EventTimerNode * node = timers.PriqRoot()) {
        if ((int32_t)(node->m_link.m_priority - timeBase) > 0)
            break;
        EventTimerData data = { node->m_param, (float)(uint32_t)(timeBase - node->m_setTime) / 1000.0f };
        FEventHandler handler = node->m_handler;
        FreeTimerNode(context, node);
        ASSERT(handler);
        handler(s_timerHdr, &data);
    }
}

void EventHandlersDestroy (EventContext * context) {
    while (EventTimerNode * node = context->m_timers.PriqRoot())
        FreeTimerNode(context, node);
    context->m_timers.PriqClear();
    context->m_timerPool.PoolDestroy();
    for (TList<EventHandlerNode> & list : context->m_handler) {
        while (EventHandlerNode * node = list.Head())
            delete node;
    }
}
