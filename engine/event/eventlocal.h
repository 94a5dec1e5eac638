// Shared by engine/event/*.cpp and its tests: the context record, the
// queues, the recorder and player, and the platform seam.
#pragma once

#include "engine/event/event.h"

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/oscritsect.h"
#include "base/rtl/array.h"
#include "base/rtl/list.h"
#include "base/rtl/mem.h"
#include "base/rtl/priq.h"

#include <atomic>
#include <cstdint>

struct OsInputMsg;
struct PropContext;


// Context flags.
constexpr uint32_t EVENT_CTX_INTERACTIVE = 0x1;
constexpr uint32_t EVENT_CTX_PLAYBACK = 0x4;
constexpr uint32_t EVENT_CTX_END_WITH_PLAYBACK = 0x10;
constexpr uint32_t EVENT_CTX_CLOCK_STARTED = 0x40;
constexpr uint32_t EVENT_CTX_QUITTING = 0x80;
constexpr uint32_t EVENT_CTX_IN_STREAM_EVENT = 0x100;
constexpr uint32_t EVENT_CTX_IN_SOURCE_EVENT = 0x200;
constexpr uint32_t EVENT_CTX_WAITING = 0x400;
constexpr uint32_t EVENT_CTX_STARTED = 0x800;
constexpr uint32_t EVENT_CTX_UNPACED = 0x1000;

// The interval a step leaves a context when nothing asks for sooner, and
// the largest tick.
constexpr unsigned EVENT_INTERVAL_MS = 600000;

// The payload size of each id (EVENT_SIZE_VARIABLE: stored with each
// record).
constexpr unsigned EVENT_PAYLOAD_SIZES[EVENT_IDS] = {
    4, 4, 4, 12, EVENT_SIZE_VARIABLE, 4, 0, 16, 0, 0, // 0-9
    4, 4, 28, 8, 8, EVENT_SIZE_VARIABLE, 0, EVENT_SIZE_VARIABLE, 12, 12, // 10-19
    EVENT_SIZE_VARIABLE, 0, 12, EVENT_SIZE_VARIABLE, 4, 12, 12, 0, 24, 24, // 20-29
    0, 24, 24, 24, 8, EVENT_SIZE_VARIABLE, 0, 8, 0, 8, // 30-39
    4, 8, // 40-41
};

// Payload fields, which recordings leave unaligned.
inline uint32_t EventWord (const void * payload, unsigned index) {
    uint32_t value;
    MemCopy(&value, static_cast<const uint8_t *>(payload) + 4 * index, sizeof(value));
    return value;
}

inline float EventFloat (const void * payload, unsigned index) {
    float value;
    MemCopy(&value, static_cast<const uint8_t *>(payload) + 4 * index, sizeof(value));
    return value;
}

// The recording limit of a recording context.
constexpr unsigned EVENT_RECORD_LIMIT = 5242880;

// Queues.

struct EventQueueChunk {
    TLink<EventQueueChunk> m_link;
    uint8_t * curr; // read position
    uint8_t * term; // write position
    uint32_t dataSize;
    uint8_t data[]; // dataSize bytes
};
static_assert(sizeof(EventQueueChunk) == 20);

constexpr unsigned EVENT_QUEUE_CHUNK_BYTES = 8192;
constexpr uint16_t EVENT_QUEUE_SOURCE_FLAG = 0x8000;

// The header of a record in a queue.
struct EventQueueHdr {
    uint16_t id; // | EVENT_QUEUE_SOURCE_FLAG
    uint16_t bytes;
};
static_assert(sizeof(EventQueueHdr) == 4);

// Queue flags.
constexpr uint32_t EVENT_QUEUE_CLOSED = 1;
constexpr uint32_t EVENT_QUEUE_MARK_SOURCE = 2;

struct EventPiece {
    const void * data;
    unsigned bytes;
};

class CEventQueue;

// Holds the chunks that one step takes from a queue and reads them
// without the queue's lock.
class CEventQueueReader {
public:
    CEventQueue * m_queue = nullptr;
    TList<EventQueueChunk> m_chunks;
    TList<EventQueueChunk> m_spent; // read through, for the queue's free list
    TLink<CEventQueueReader> m_link;

    CEventQueueReader();
    ~CEventQueueReader();

    // The payload of the next record, or null at the end.
    const void * Next (unsigned * id, unsigned * bytes, bool * source);
    // Steps back over the record just read (payloads of multiples of 4).
    void Unread (unsigned id, unsigned bytes, bool source);
    // Returns the unread records to the front of the queue.
    void Release ();
};

class CEventQueue {
public:
    uint32_t m_flags = 0;
    TList<CEventQueueReader> m_readers;
    TList<EventQueueChunk> m_data;
    TList<EventQueueChunk> m_free;
    CritSect m_lock;

    CEventQueue();
    ~CEventQueue();

    // Appends one record of the pieces, one after the other. False, and
    // nothing appended, when the queue is closed or the pieces pass the
    // 16-bit record size. A quit record closes the queue.
    bool Append (unsigned id, const EventPiece pieces[], unsigned count, bool source);
    bool Append (unsigned id, unsigned bytes, const void * data);
    bool Append (unsigned id, unsigned bytes, const void * data, unsigned bytes2, const void * data2);
    bool AppendMessage (unsigned code, unsigned source, const EventPiece pieces[], unsigned count);
    // Parses recorded records; *bytes in: available, out: consumed.
    bool AppendStream (const void * data, unsigned * bytes);

    unsigned BytesQueued ();
    bool IsEmpty ();
    void TakeAll (CEventQueueReader * reader);

    bool MarksSource () const { return (m_flags & EVENT_QUEUE_MARK_SOURCE) != 0; }

    // Internal: a chunk for n bytes at the end of the data list (lock held).
    EventQueueChunk * ChunkFor (unsigned n);
};

// The data size of a new chunk for a record of n bytes.
unsigned EventQueueChunkSize (unsigned n);

// Handler tables and timers.

struct EventHandlerNode {
    uint32_t m_cursor; // non-zero in a dispatch's cursor
    FEventHandler m_handler;
    int32_t m_priority;
    TLink<EventHandlerNode> m_link;
};

struct EventTimerNode {
    FEventHandler m_handler;
    uint32_t m_param;
    uint32_t m_setTime;
    TPriorityLink<EventTimerNode> m_link; // priority: the due time
};

// Recording and playback.

struct EventRecordChunk {
    TLink<EventRecordChunk> m_link;
    uint32_t m_used;
    uint32_t m_capacity;

    uint8_t * Data () { return reinterpret_cast<uint8_t *>(this + 1); }
};

constexpr uint8_t EVENT_RECORD_ID_SOURCE = 0x80; // HDR_ID_FLAG_SOURCE
constexpr unsigned EVENT_RECORD_HEADER_BYTES = 8;
constexpr uint32_t EVENT_RECORD_SIGNATURE = 0x697a6972; // "rizi"

struct EventRecorder {
    uint32_t m_flags = 0;
    uint32_t m_total = 0;
    uint32_t m_limit = 0xFFFFFFFF;
    TList<EventRecordChunk> m_chunks;

    EventRecorder();
    ~EventRecorder() { Clear(); }

    // Appends one record; false, writing nothing, past the limit.
    bool Record (unsigned id, unsigned bytes, const void * payload, bool source);
    // Writes the header and the records to the file; false (and logged)
    // when the file cannot be written.
    bool Save (const wchar_t filename[]);
    void Clear ();
};

// Reads the record at *pos (before end): its payload, or null at the end,
// for an incomplete record and for an invalid one (*invalid set, logged as
// "Event log file invalid").
const void * EventReadRecord (const uint8_t ** pos, const uint8_t * end, unsigned * id, unsigned * bytes, bool * source, bool * invalid);

// Reads the recording header at *pos: false when it is missing or the
// signature differs (*buildId 0 then), else whether the build id matches.
bool EventReadHeader (const uint8_t ** pos, const uint8_t * end, unsigned * buildId);

// Whether the counts inside a variable payload agree with its size.
bool EventPayloadValid (unsigned id, const void * payload, unsigned bytes);

// A player feeds recorded events into its context's stream queue.
class CEventPlayer {
public:
    virtual ~CEventPlayer() = default;
    virtual void Attach (EventContext *) {}
    // Feeds more records; false when nothing more will come.
    virtual bool Feed (unsigned queuedBytes) = 0;
};

// The player of a recording file. Create loads and checks the file; a
// failure is fatal with its message.
// Null, with the reason logged, when the file is missing, not a recording
// or from another build.
[[nodiscard]] CEventPlayer * EventFilePlayerCreate (const wchar_t filename[]);

// The context.

struct EventContext {
    TLink<EventContext> m_link;
    TList<EventContext> m_children;
    uint32_t m_flags = 0;
    PropContext * m_property = nullptr;
    TList<EventHandlerNode> m_handler[EVENTS];
    CEventQueue m_eventQueue;
    CEventQueue m_streamQueue;
    // The timers' nodes (ahead of the queue, which it outlives): a timer
    // set again each time it fires reuses one.
    TPool<EventTimerNode> m_timerPool;
    TPriq<EventTimerNode> m_timers;
    TBasePriorityLink<EventContext> m_schedule;
    uint32_t m_due = 0;
    uint32_t m_ticket = 0;
    EventFrameRecord m_frame = { 0, 0, EVENT_INTERVAL_MS };
    uint32_t m_now = 0;
    uint32_t m_startTime = 0;
    uint32_t m_timeBase = 0;
    uint32_t m_clockStart = 0;
    uint64_t m_lastFrameCounter = 0;
    uint32_t m_mapId = 0;
    CEventPlayer * m_player = nullptr;
    CBitArray m_markers{ 64 };
    CritSect m_markerLock;
    uint32_t m_awaitedMarker = 0;
    uint32_t m_pinnedThread = 0;
    EventRecorder m_recorder;
    wchar_t m_recordFile[EVENT_RECORD_FILE_CHARS] = {};
    EventSecret m_secrets[EVENT_MAX_SECRETS] = {};
    unsigned m_secretCount = 0;
    bool m_secretInput = false;
    // The kind flags posts look at, fixed before the context can be posted to.
    uint32_t m_postFlags = 0;
    // Posts in progress; the context is not freed while any is.
    std::atomic<unsigned> m_posts{ 0 };

    EventContext();
    ~EventContext();
};

// Creation with explicit flags and player, shared by both creators.
// Returns the context, or null when it could not be scheduled.
EventContext * EventContextCreateEx (uint32_t flags, FEventHandler createHandler, unsigned paramBytes, const void * paramData, const wchar_t recordFilename[], CEventPlayer * player, const EventSecret secrets[], unsigned secretCount);

// One step of a context; false when it has ended (and is destroyed).
bool EventContextStep (EventContext * context, unsigned now);

// Posting from any thread: PostBegin succeeds only for a context that is
// live (not yet being destroyed) and keeps it alive until PostEnd.
[[nodiscard]] bool EventContextPostBegin (EventContext * context);
void EventContextPostEnd (EventContext * context);

// Posts reach a context through this guard.
class CEventPostGuard {
public:
    explicit CEventPostGuard(EventContext * context)
        : m_context(context), m_live(context && EventContextPostBegin(context)) {}
    ~CEventPostGuard() {
        if (m_live)
            EventContextPostEnd(m_context);
    }
    CEventPostGuard(const CEventPostGuard &) = delete;
    CEventPostGuard & operator= (const CEventPostGuard &) = delete;
    bool Live () const { return m_live; }

private:
    EventContext * m_context;
    bool m_live;
};

// Raises an event in the context (input state, effects, recording,
// dispatch). param is the extra pointer of the dispatch.
void EventRaise (EventContext * context, unsigned id, unsigned bytes, const void * data, bool source, bool replayed);

// Hands an event to the id's handlers in priority order.
void EventDispatch (EventContext * context, uint32_t mode, unsigned id, unsigned bytes, const void * data, void * param);

// Raises every record that is in the event queue now.
void EventProcessQueue (EventContext * context);

// The replay pass of a step.
void EventReplayPass (EventContext * context);

// Fires the timers due at the time base.
void EventFireTimers (EventContext * context, uint32_t timeBase);
// Frees every handler node and timer.
void EventHandlersDestroy (EventContext * context);

// Makes a context due at t unless it is already due earlier.
void EventContextWake (EventContext * context, unsigned t);

// Runs the step under the exception guard.
bool EventGuardedStep (EventContext * context, unsigned now);

// Input: the translation and the dispatched state.
void EventPumpOsInput (CEventQueue * queue);
void EventFromOsInput (const OsInputMsg & input, CEventQueue * queue);
void EventInputOnRaise (unsigned id, unsigned bytes, const void * data);
void EventInputSetImeStatus (uint32_t status, uint32_t language);

// The platform services the dispatcher uses; tests replace them.
struct EventPlatformOps {
    unsigned (*timeGetMs)();
    uint64_t (*fileTime)();
    uint64_t (*counter)();
    unsigned (*counterToMicroseconds)(uint64_t ticks);
    void (*sleep)(unsigned ms);
    void (*idleProcAdd)(FExeIdleProc proc);
    void (*idleProcRemove)(FExeIdleProc proc);
    void (*shutdown)();
    unsigned (*hideCursor)();
    void (*showCursor)();
};
void EventSetPlatformOps (const EventPlatformOps * ops); // null: the platform's
const EventPlatformOps & EventOps ();

// For tests: with no context alive, clears the quit-all flag, the frame
// limit, the shutdown callback and the input states.
void EventResetForTest ();
void EventInputResetForTest ();
bool EventQuitAllIsSet ();
unsigned EventContextCount ();
