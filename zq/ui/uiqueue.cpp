// Frame queues: queued items shown one at a time across all queues, and
// the placement container.
#include "zq/ui/ui.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

#include <new>

namespace {

// Not handed out as a number: NextSequence goes from 0xfffffffe to 0, and
// UiFrameQueueSetNextSequence turns it into 0.
constexpr uint32_t SEQUENCE_NONE = 0xffffffff;

// An item keeps its number while it is shown as well; Finish takes it away. An item without one
// stays in the queue, can still be found by its code and can be queued anew with
// UI_FRAME_QUEUE_NOTIFY_AGAIN.
struct Item {
    FrameId frame;
    uint32_t code;
    uint32_t sequence; // SEQUENCE_NONE while not waiting
};

// One per queue frame, held in the frame's *hdr.param and listed in s_queues from FRAME_MSG_CREATE
// to FRAME_MSG_DESTROY. A higher kind goes first in ShowNext. count includes finished items, so
// these take up room in items and keep a transient queue alive until their frames are destroyed.
struct Queue {
    FrameId frame;
    uint32_t kind;
    bool transient;
    unsigned count;
    Item items[UI_FRAME_QUEUE_ITEMS_MAX]; // in queue order
};

Queue * s_queues[UI_FRAME_QUEUES_MAX];
unsigned s_queueCount;
uint32_t s_nextSequence;
// The one item on show across all queues, or 0. While it is set ShowNext does nothing, so code
// that takes an item off must clear it before calling ShowNext.
FrameId s_shown;
// Set while an item is created: notifications then from a frame not yet
// in its queue are the new item's own.
bool s_creating;
bool s_finishedWhileCreating;

uint32_t NextSequence () {
    const uint32_t sequence = s_nextSequence;
    s_nextSequence = sequence + 1 >= SEQUENCE_NONE ? 0 : sequence + 1;
    return sequence;
}

int IndexOf (const Queue & queue, FrameId item) {
    for (unsigned i = 0; i < queue.count; ++i) {
        if (queue.items[i].frame == item)
            return (int)i;
    }
    return -1;
}

// With duplicate codes the first in queue order is found. Finish moves items to the end, so an
// item still waiting is found before one that finishes later.
int IndexOfCode (const Queue & queue, uint32_t code) {
    for (unsigned i = 0; i < queue.count; ++i) {
        if (queue.items[i].code == code)
            return (int)i;
    }
    return -1;
}

void MoveToEnd (Queue & queue, unsigned index) {
    const Item item = queue.items[index];
    for (unsigned i = index + 1; i < queue.count; ++i)
        queue.items[i - 1] = queue.items[i];
    queue.items[queue.count - 1] = item;
}

void Remove (Queue & queue, unsigned index) {
    for (unsigned i = index + 1; i < queue.count; ++i)
        queue.items[i - 1] = queue.items[i];
    --queue.count;
}

void BroadcastActive (uint32_t active) {
    UiMsgFrameQueueActive msg{ active };
    FrameBroadcast(UI_MSG_FRAME_QUEUE_ACTIVE, &msg, nullptr);
}

// s_shown is set first, so an item that asks UI_FRAME_QUEUE_NOTIFY_IS_SHOWN while it handles the
// show message gets 1.
void Show (FrameId item) {
    s_shown = item;
    FrameShow(item, 1);
    FrameSendMessage(item, UI_FRAME_QUEUE_ITEM_SHOW, nullptr, nullptr);
    BroadcastActive(1);
}

// Shows the next waiting item, when nothing is shown.
void ShowNext () {
    if (s_shown)
        return;
    bool found = false;
    uint32_t bestKind = 0;
    const Item * best = nullptr;
    for (unsigned i = 0; i < s_queueCount; ++i) {
        const Queue & queue = *s_queues[i];
        const Item * candidate = nullptr;
        // Within a queue the position decides, not the number, so a wrap of the sequence does not
        // reorder one queue's items.
        for (unsigned j = 0; j < queue.count && !candidate; ++j) {
            if (queue.items[j].sequence != SEQUENCE_NONE)
                candidate = &queue.items[j];
        }
        if (!candidate)
            continue;
        // Across queues the highest kind wins, and among equal kinds the lowest number. Waiting
        // items of kind 0 with number 3, kind 2 with 9 and kind 2 with 5 give the last one.
        if (!found || queue.kind > bestKind || (queue.kind == bestKind && candidate->sequence < best->sequence)) {
            found = true;
            bestKind = queue.kind;
            best = candidate;
        }
    }
    if (best)
        Show(best->frame);
}

// The item is finished: no longer waiting, at the end of its queue.
void Finish (Queue & queue, unsigned index) {
    queue.items[index].sequence = SEQUENCE_NONE;
    MoveToEnd(queue, index);
}

void OnNotify (Queue & queue, const FrameNotify & note) {
    const FrameId item = note.frameId;
    const int index = IndexOf(queue, item);
    // The frame being created is not in items yet. If it ends itself now, Add is told through the
    // flag; if it asks a question, the answer is 0, as it is neither shown nor followed by others.
    if (s_creating && index < 0) {
        if (note.notifyId == UI_FRAME_QUEUE_NOTIFY_DONE || note.notifyId == UI_FRAME_QUEUE_NOTIFY_FADING)
            s_finishedWhileCreating = true;
        if (note.notifyId == UI_FRAME_QUEUE_NOTIFY_IS_SHOWN || note.notifyId == UI_FRAME_QUEUE_NOTIFY_WAITING_AFTER) {
            if (note.param)
                *static_cast<uint32_t *>(note.param) = 0;
        }
        return;
    }
    if (index < 0)
        return;
    switch (note.notifyId) {
        case UI_FRAME_QUEUE_NOTIFY_DONE:
            // Finishing comes before ShowNext, which would otherwise pick the same item again by
            // its number.
            Finish(queue, (unsigned)index);
            FrameShow(item, 0);
            BroadcastActive(0);
            if (s_shown == item) {
                s_shown = 0;
                ShowNext();
            }
            break;
        // Unlike DONE, this leaves the frame visible to fade out while the next item takes over.
        case UI_FRAME_QUEUE_NOTIFY_FADING:
            Finish(queue, (unsigned)index);
            if (s_shown == item) {
                s_shown = 0;
                ShowNext();
            }
            break;
        // Only the frame is hidden: s_shown and the item's number stay, so this alone does not
        // bring on the next item.
        case UI_FRAME_QUEUE_NOTIFY_HIDE:
            FrameShow(item, 0);
            BroadcastActive(0);
            break;
        case UI_FRAME_QUEUE_NOTIFY_AGAIN:
            // An item that still waits keeps its number and place, and the shown one is not queued
            // twice.
            if (queue.items[index].sequence == SEQUENCE_NONE && s_shown != item) {
                queue.items[index].sequence = NextSequence();
                MoveToEnd(queue, (unsigned)index);
            }
            ShowNext();
            break;
        case UI_FRAME_QUEUE_NOTIFY_IS_SHOWN:
            if (note.param)
                *static_cast<uint32_t *>(note.param) = s_shown == item;
            break;
        case UI_FRAME_QUEUE_NOTIFY_WAITING_AFTER: {
            uint32_t waiting = 0;
            for (unsigned i = (unsigned)index + 1; i < queue.count && !waiting; ++i)
                waiting = queue.items[i].sequence != SEQUENCE_NONE;
            if (note.param)
                *static_cast<uint32_t *>(note.param) = waiting;
            break;
        }
        case FRAME_NOTIFY_DESTROYED: {
            // A destroyed item is finished.
            Remove(queue, (unsigned)index);
            if (s_shown == item) {
                s_shown = 0;
                BroadcastActive(0);
                ShowNext();
            }
            // This comes last: destroying the queue's frame frees the Queue that the reference
            // names.
            if (queue.transient && !queue.count)
                FrameDestroy(queue.frame);
            break;
        }
        default:
            break;
    }
}

FrameId Add (Queue & queue, const UiFrameQueueAdd & add) {
    if (!add.proc) {
        LogMsg(1, L"Frame queue: an item without a procedure is refused");
        return 0;
    }
    if (queue.count >= UI_FRAME_QUEUE_ITEMS_MAX) {
        LogMsg(1, L"Frame queue: the queue is full; item %u is refused", add.code);
        return 0;
    }
    s_finishedWhileCreating = false;
    s_creating = true;
    const FrameId item = FrameCreate(queue.frame, FRAME_STYLE_HIDDEN | add.flags, (int32_t)add.code, add.proc, add.createParam, nullptr);
    s_creating = false;
    if (!item)
        return 0;
    Item & entry = queue.items[queue.count++];
    entry = { item, add.code, SEQUENCE_NONE };
    // It keeps its place without a number, so it is not shown, yet the caller gets its frame.
    if (s_finishedWhileCreating)
        return item;
    entry.sequence = NextSequence();
    // Only a shown item of this same queue is hurried: with an item of one queue on show, adding
    // to another queue leaves it alone.
    if (!s_shown) {
        Show(item);
    } else {
        FrameId shownQueue = FrameGetParent(s_shown);
        if (shownQueue == queue.frame)
            FrameSendMessage(s_shown, UI_FRAME_QUEUE_ITEM_HURRY, nullptr, nullptr);
    }
    return item;
}

void RemoveCode (Queue & queue, uint32_t code) {
    const int index = IndexOfCode(queue, code);
    if (index < 0)
        return;
    const FrameId item = queue.items[index].frame;
    if (item == s_shown) {
        // The item may set the flag to 0 to go in its own time; it then stays shown until it sends
        // DONE or FADING or is destroyed.
        uint32_t hide = 1;
        FrameSendMessage(item, UI_FRAME_QUEUE_ITEM_HIDE, &hide, nullptr);
        if (hide)
            FrameDestroy(item);
        return;
    }
    // FRAME_NOTIFY_DESTROYED then takes it out of items in OnNotify.
    FrameDestroy(item);
}

} // namespace

int32_t UiFrameQueueProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            if (s_queueCount >= UI_FRAME_QUEUES_MAX) {
                LogMsg(1, L"Frame queue: too many queues; this one holds nothing");
                break;
            }
            // The queue draws nothing of its own: the pointer over it
            // reaches its shown item, or what lies beneath.
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            Queue * queue = new (ALLOCZERO(sizeof(Queue))) Queue;
            queue->frame = hdr.frameId;
            // The create parameter is the kind itself, an integer cast to a pointer, not the
            // address of one.
            queue->kind = msg ? (uint32_t)(uintptr_t) * static_cast<void **>(msg) : 0;
            queue->transient = FrameTestStyles(hdr.frameId, UI_FRAME_QUEUE_STYLE_TRANSIENT) != 0;
            s_queues[s_queueCount++] = queue;
            *hdr.param = queue;
            break;
        }
        case FRAME_MSG_DESTROY:
            if (Queue * queue = static_cast<Queue *>(*hdr.param)) {
                for (unsigned i = 0; i < s_queueCount; ++i) {
                    if (s_queues[i] == queue) {
                        // The last queue fills the gap. The order of s_queues carries no meaning,
                        // since ShowNext goes by kind and number.
                        s_queues[i] = s_queues[--s_queueCount];
                        break;
                    }
                }
                // If the shown item was one of this queue's, s_shown must be cleared, or ShowNext
                // below would return at once and the other queues would stay waiting.
                for (unsigned i = 0; i < queue->count; ++i) {
                    if (queue->items[i].frame == s_shown)
                        s_shown = 0;
                }
                FREE(queue);
                *hdr.param = nullptr;
                ShowNext();
            }
            break;
        case UI_FRAME_QUEUE_MSG_ADD: {
            Queue * queue = static_cast<Queue *>(*hdr.param);
            const FrameId item = queue && msg ? Add(*queue, *static_cast<const UiFrameQueueAdd *>(msg)) : 0;
            if (result)
                *static_cast<FrameId *>(result) = item;
            return 0;
        }
        case UI_FRAME_QUEUE_MSG_REMOVE:
            if (Queue * queue = static_cast<Queue *>(*hdr.param); queue && msg)
                RemoveCode(*queue, *static_cast<const uint32_t *>(msg));
            return 0;
        case UI_FRAME_QUEUE_MSG_FIND: {
            Queue * queue = static_cast<Queue *>(*hdr.param);
            const int index = queue && msg ? IndexOfCode(*queue, *static_cast<const uint32_t *>(msg)) : -1;
            if (result)
                *static_cast<FrameId *>(result) = index < 0 ? 0 : queue->items[index].frame;
            return 0;
        }
        case FRAME_MSG_CHILD_NOTIFY:
            if (Queue * queue = static_cast<Queue *>(*hdr.param); queue && msg)
                OnNotify(*queue, *static_cast<const FrameNotify *>(msg));
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

void UiFrameQueueSetNextSequence (uint32_t sequence) {
    s_nextSequence = sequence == SEQUENCE_NONE ? 0 : sequence;
}

int32_t UiPlacementContainerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Nor does the container: its children take the pointer.
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
    return FrameDefProc(hdr, msg, result);
}
