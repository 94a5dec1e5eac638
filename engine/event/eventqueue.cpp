// Event queues: chains of byte chunks holding records back to back, filled
// under the queue's lock and read by one step without it; and the posting
// functions through which other threads reach a context.
#include "engine/event/eventlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

namespace {

constexpr unsigned MAX_RECORD_BYTES = 0xFFFF;
constexpr uint16_t SOURCE_FLAG = EVENT_QUEUE_SOURCE_FLAG;
using Hdr = EventQueueHdr;

unsigned AlignUp4 (unsigned value) {
    return (value + 3) & ~3u;
}

EventQueueChunk * NewChunk (unsigned dataSize) {
    void * block = MemAlloc(sizeof(EventQueueChunk) + dataSize, 0, __FILE__, __LINE__);
    EventQueueChunk * chunk = new (block) EventQueueChunk;
    chunk->dataSize = dataSize;
    chunk->curr = chunk->term = chunk->data;
    return chunk;
}

void FreeChunk (EventQueueChunk * chunk) {
    chunk->~EventQueueChunk();
    MemFree(chunk);
}

void FreeAll (TList<EventQueueChunk> * list) {
    while (EventQueueChunk * chunk = list->Head())
        FreeChunk(chunk);
}

} // namespace

unsigned EventQueueChunkSize (unsigned n) {
    return n <= EVENT_QUEUE_CHUNK_BYTES ? EVENT_QUEUE_CHUNK_BYTES : (n + 1023) & ~1023u;
}

//===========================================================================
CEventQueue::CEventQueue() {
    m_readers.ListInit(LinkOffsetOf(&CEventQueueReader::m_link));
    m_data.ListInit(LinkOffsetOf(&EventQueueChunk::m_link));
    m_free.ListInit(LinkOffsetOf(&EventQueueChunk::m_link));
    CritSectInit(&m_lock);
}

CEventQueue::~CEventQueue() {
    while (CEventQueueReader * reader = m_readers.Head()) {
        m_readers.ListUnlinkNode(reader);
        reader->m_queue = nullptr;
    }
    FreeAll(&m_data);
    FreeAll(&m_free);
    CritSectDelete(&m_lock);
}

EventQueueChunk * CEventQueue::ChunkFor(unsigned n) {
    EventQueueChunk * chunk = m_free.Head();
    while (chunk && chunk->dataSize < n)
        chunk = m_free.ListNext(chunk);
    if (!chunk)
        chunk = NewChunk(EventQueueChunkSize(n));
    chunk->curr = chunk->term = chunk->data;
    m_data.ListLinkTail(chunk);
    return chunk;
}

bool CEventQueue::Append(unsigned id, const EventPiece pieces[], unsigned count, bool source) {
    EventQueueHdr hdr = { (uint16_t)id, 0 };
    ASSERT(hdr.id < SOURCE_FLAG);
    ASSERT(id < EVENT_QUEUE_SOURCE_FLAG); // also ids past the header's 16 bits
    unsigned bytes = 0;
    for (unsigned index = 0; index < count; ++index) {
        ASSERT(!pieces[index].bytes || pieces[index].data);
        if (pieces[index].bytes > MAX_RECORD_BYTES - bytes)
            return false;
        bytes += pieces[index].bytes;
    }
    unsigned totalBytes = (unsigned)sizeof(EventQueueHdr) + bytes;

    CCritSectLock lock(&m_lock);
    if (m_flags & EVENT_QUEUE_CLOSED)
        return false;
    EventQueueChunk * ptr = m_data.ListTail();
    if (!ptr || ptr->term + totalBytes > ptr->data + ptr->dataSize)
        ptr = ChunkFor(totalBytes);
    ASSERT(ptr->dataSize >= totalBytes);
    hdr.bytes = (uint16_t)bytes;
    if (source)
        hdr.id |= SOURCE_FLAG;
    MemCopy(ptr->term, &hdr, sizeof(hdr));
    uint8_t * write = ptr->term + sizeof(hdr);
    for (unsigned index = 0; index < count; ++index) {
        if (pieces[index].bytes)
            MemCopy(write, pieces[index].data, pieces[index].bytes);
        write += pieces[index].bytes;
    }
    ptr->term = ptr->data + AlignUp4((unsigned)(write - ptr->data));
    if (id == EVENT_QUIT)
        m_flags |= EVENT_QUEUE_CLOSED;
    return true;
}

bool CEventQueue::Append(unsigned id, unsigned bytes, const void * data) {
    ASSERT(!bytes || data);
    EventPiece piece = { data, bytes };
    return Append(id, &piece, 1, MarksSource());
}

bool CEventQueue::Append(unsigned id, unsigned bytes, const void * data, unsigned bytes2, const void * data2) {
    ASSERT(!bytes || data);
    ASSERT(!bytes2 || data2);
    EventPiece pieces[2] = { { data, bytes }, { data2, bytes2 } };
    return Append(id, pieces, 2, MarksSource());
}

bool CEventQueue::AppendMessage(unsigned code, unsigned source, const EventPiece pieces[], unsigned count) {
    EventPiece all[8];
    ASSERT(count < arrsize(all));
    unsigned bytes = 0;
    for (unsigned index = 0; index < count; ++index) {
        all[index + 1] = pieces[index];
        bytes += pieces[index].bytes;
    }
    EventMessage msg = { code, source, bytes };
    all[0] = { &msg, sizeof(msg) };
    return Append(EVENT_MESSAGE, all, count + 1, MarksSource());
}

bool CEventQueue::AppendStream(const void * data, unsigned * bytes) {
    ASSERT(data);
    ASSERT(bytes);
    const uint8_t * pos = static_cast<const uint8_t *>(data);
    const uint8_t * end = pos + *bytes;
    bool result = true;
    for (;;) {
        const uint8_t * start = pos;
        unsigned id;
        unsigned size;
        bool source;
        bool invalid;
        const void * payload = EventReadRecord(&pos, end, &id, &size, &source, &invalid);
        if (!payload)
            break;
        EventPiece piece = { payload, size };
        if (!Append(id, &piece, 1, source)) {
            pos = start;
            result = false;
            break;
        }
    }
    *bytes = (unsigned)(pos - static_cast<const uint8_t *>(data));
    return result;
}

unsigned CEventQueue::BytesQueued() {
    CCritSectLock lock(&m_lock);
    unsigned bytes = 0;
    for (EventQueueChunk * chunk = m_data.Head(); chunk; chunk = m_data.ListNext(chunk))
        bytes += (unsigned)(chunk->term - chunk->curr);
    return bytes;
}

bool CEventQueue::IsEmpty() {
    CCritSectLock lock(&m_lock);
    return !m_data.Head();
}

void CEventQueue::TakeAll(CEventQueueReader * reader) {
    CCritSectLock lock(&m_lock);
    if (m_data.Head() && m_free.Head())
        FreeAll(&m_free);
    reader->m_queue = this;
    m_readers.ListLinkTail(reader);
    if (m_data.Head())
        reader->m_chunks.ListMoveRange(&m_data, nullptr, nullptr, LIST_LINK_BEFORE, nullptr);
}

//===========================================================================
CEventQueueReader::CEventQueueReader() {
    m_chunks.ListInit(LinkOffsetOf(&EventQueueChunk::m_link));
    m_spent.ListInit(LinkOffsetOf(&EventQueueChunk::m_link));
}

CEventQueueReader::~CEventQueueReader() {
    Release();
}

const void * CEventQueueReader::Next(unsigned * id, unsigned * bytes, bool * source) {
    EventQueueChunk * node;
    for (;;) {
        node = m_chunks.Head();
        if (!node)
            return nullptr;
        if (node->curr != node->term)
            break;
        m_spent.ListLinkTail(node);
    }
    ASSERT(node->curr != NULL);
    const EventQueueHdr * hdr = reinterpret_cast<const EventQueueHdr *>(node->curr);
    ASSERT(hdr);
    *id = hdr->id & ~EVENT_QUEUE_SOURCE_FLAG;
    *bytes = hdr->bytes;
    *source = (hdr->id & EVENT_QUEUE_SOURCE_FLAG) != 0;
    const uint8_t * data = node->curr + sizeof(EventQueueHdr);
    ASSERT(data);
    unsigned offset = (unsigned)(data + hdr->bytes - node->data);
    node->curr = node->data + AlignUp4(offset);
    return data;
}

void CEventQueueReader::Unread(unsigned, unsigned bytes, bool) {
    EventQueueChunk * node = m_chunks.Head();
    ASSERT(node);
    ASSERT((int)(bytes + sizeof(Hdr)) <= node->curr - node->data);
    node->curr -= bytes + sizeof(EventQueueHdr);
}

void CEventQueueReader::Release() {
    EventQueueChunk * first = m_chunks.Head();
    if (first && first->curr == first->term)
        m_spent.ListLinkTail(first);
    if (!m_queue) {
        FreeAll(&m_spent);
        FreeAll(&m_chunks);
        return;
    }
    CCritSectLock lock(&m_queue->m_lock);
    if (m_spent.Head())
        m_queue->m_free.ListMoveRange(&m_spent, nullptr, nullptr, LIST_LINK_BEFORE, nullptr);
    if (m_chunks.Head())
        m_queue->m_data.ListMoveRange(&m_chunks, nullptr, nullptr, LIST_LINK_AFTER, nullptr);
    m_queue->m_readers.ListUnlinkNode(this);
    m_queue = nullptr;
}

//===========================================================================
bool EventPost (EventContext * contextPtr, unsigned source, unsigned code, const void * data, unsigned bytes) {
    ASSERT(contextPtr);
    if (!contextPtr)
        return false;
    // A context that is gone, or going, takes no post.
    CEventPostGuard guard(contextPtr);
    if (!guard.Live())
        return false;
    if ((contextPtr->m_postFlags & EVENT_CTX_PLAYBACK) && !source)
        return true;
    if (bytes > EVENT_MAX_POST_BYTES) {
        LogMsg(2, "EventPost: a message of %u bytes (code %u) passes the limit of %u bytes and is refused", bytes, code, EVENT_MAX_POST_BYTES);
        return false;
    }
    EventPiece piece = { data, bytes };
    if (!contextPtr->m_eventQueue.AppendMessage(code, source, &piece, 1))
        return false;
    if (!(contextPtr->m_postFlags & EVENT_CTX_INTERACTIVE))
        EventContextWake(contextPtr, EventOps().timeGetMs());
    return true;
}

bool EventPostStream (EventContext * contextPtr, const void * streamData, unsigned * streamBytes) {
    ASSERT(contextPtr);
    ASSERT(streamData);
    ASSERT(streamBytes);
    if (!contextPtr || !streamData || !streamBytes)
        return false;
    CEventPostGuard guard(contextPtr);
    if (!guard.Live())
        return false;
    if (!contextPtr->m_streamQueue.AppendStream(streamData, streamBytes))
        return false;
    EventContextWake(contextPtr, EventOps().timeGetMs());
    return true;
}

void EventSignalMarker (EventContext * context, unsigned marker) {
    ASSERT(context);
    CEventPostGuard guard(context);
    if (!guard.Live())
        return;
    if (!(context->m_postFlags & EVENT_CTX_PLAYBACK)) {
        context->m_eventQueue.Append(EVENT_MARKER, sizeof(marker), &marker);
        return;
    }
    bool awaited;
    {
        CCritSectLock lock(&context->m_markerLock);
        context->m_markers.BitArraySetBit(marker);
        awaited = context->m_awaitedMarker == marker;
    }
    if (awaited)
        EventContextWake(context, EventOps().timeGetMs());
}
