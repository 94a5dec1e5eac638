// Event recording and playback: the in-memory recorder and its file, the
// record reader, the file player, and the replay pass of a step.
//
// A recording file is the signature "rizi", the writer's build id, and
// then the records back to back: an id byte (bit 7 the source flag), a
// 16-bit size for ids of variable size only, and the payload.
#include "engine/event/eventlocal.h"

#include "base/os/win32/exe/exefile.h"
#include "base/os/win32/osfile.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"

#include <cstdarg>

namespace {

// Binding a reference keeps the array's bound, so arrsize works on it. A size of (unsigned)-1
// marks an id of variable size, whose record carries its own 16-bit size.
constexpr const unsigned (&s_sizeof)[EVENT_IDS] = EVENT_PAYLOAD_SIZES;
constexpr unsigned HDR_ID_FLAG_SOURCE = EVENT_RECORD_ID_SOURCE;
constexpr unsigned RECORD_CHUNK_BYTES = 8192;

// One block holds the chunk header and its data, so a chunk is freed by an explicit destructor
// call and MemFree, as Clear does, not by delete.
EventRecordChunk * NewRecordChunk (unsigned capacity) {
    void * block = MemAlloc(sizeof(EventRecordChunk) + capacity, 0, __FILE__, __LINE__);
    EventRecordChunk * chunk = new (block) EventRecordChunk;
    chunk->m_used = 0;
    chunk->m_capacity = capacity;
    return chunk;
}

// The full path of a name, or false when it has none.
bool FullPath (const wchar_t name[], wchar_t full[OS_PATH_CHARS]) {
    return PathFromString(full, name, OS_PATH_CHARS);
}

// The files here are read and written at once: nothing is queued.
void NoNotify (W9xFile *, unsigned, const ExeFileNotify *, uintptr_t *) {
}

// The player of a recording file: the whole file is locked into memory
// once and handed to the stream queue in one feed.
class CEventFilePlayer : public CEventPlayer {
public:
    EventContext * m_context = nullptr;
    // The next byte to feed; it moves from m_data, past the header, up to m_term.
    const uint8_t * m_curr = nullptr;
    const uint8_t * m_data = nullptr;
    HFile m_file = nullptr;
    wchar_t m_filename[EVENT_RECORD_FILE_CHARS] = {};
    const uint8_t * m_term = nullptr;

    ~CEventFilePlayer() override { Release(); }

    // Unlocks before closing, because FileUnlock still needs the handle. Both members are nulled,
    // so the destructor can run this again after a refused Load.
    void Release () {
        if (m_data)
            FileUnlock(m_file, m_data);
        m_data = nullptr;
        if (m_file)
            HandleClose(m_file);
        m_file = nullptr;
    }

    // False, with the reason logged, for a file that is missing, not a
    // recording or from another build: the recording is refused.
    [[nodiscard]] bool Load (const wchar_t filename[]) {
        StrCopy(m_filename, filename, arrsize(m_filename));
        m_file = FileOpen(m_filename, FILE_OPEN_READ, nullptr);
        if (!m_file) {
            LogMsg(2, L"Failed to open playback file '%s'", m_filename);
            return false;
        }
        unsigned size = 0;
        m_data = static_cast<const uint8_t *>(FileLock(m_file, &size));
        m_curr = m_data;
        m_term = m_data + size;

        unsigned buildId = 0;
        // A matching signature moves m_curr past the header, so that the first Feed starts at a
        // record.
        if (!EventReadHeader(&m_curr, m_term, &buildId)) {
            // The file stays closed behind a refused recording.
            Release();
            LogMsg(2, L"Invalid playback file '%s'", m_filename);
            // The id stays 0 when the file was too short or had another signature, so the build
            // message is added just for a real recording of a different build.
            if (buildId)
                LogMsg(2, L"Incorrect build id for playback file '%s': found %u, expected %u", m_filename, buildId, AppGetBuildId());
            return false;
        }
        return true;
    }

    void Attach (EventContext * context) override {
        ASSERT(!m_context);
        m_context = context;
        // Ticks of a file replay without waiting for real time; a player that leaves this flag
        // unset gets the paced replay in EventReplayPass.
        context->m_flags |= EVENT_CTX_UNPACED;
    }

    // Offers all that is left and advances by the count that comes back in bytes. With nothing
    // left the result is false, which makes EventReplayPass delete this player.
    bool Feed (unsigned) override {
        ASSERT(m_context);
        ASSERT(m_file);
        unsigned bytes = (unsigned)(m_term - m_curr);
        EventPostStream(m_context, m_curr, &bytes);
        m_curr += bytes;
        ASSERT(m_curr <= m_term);
        return bytes != 0;
    }
};

// Raises a replayed record.
void RaiseReplayed (EventContext * context, unsigned id, unsigned bytes, const void * data, bool source) {
    EventRaise(context, id, bytes, data, source, true);
}

} // namespace

//===========================================================================
EventRecorder::EventRecorder() {
    // Chunks link through their own m_link, so the list needs that member's offset before the
    // first chunk is added.
    m_chunks.ListInit(LinkOffsetOf(&EventRecordChunk::m_link));
}

// The loop ends because destroying a chunk takes it off the list; the destructor must therefore
// run before MemFree. m_limit is kept.
void EventRecorder::Clear() {
    while (EventRecordChunk * chunk = m_chunks.Head()) {
        chunk->~EventRecordChunk();
        MemFree(chunk);
    }
    m_total = 0;
}

// Appends one record and returns true, or returns false at the limit with nothing written and the
// totals unchanged.
bool EventRecorder::Record(unsigned id, unsigned bytes, const void * payload, bool source) {
    ASSERT(id < arrsize(s_sizeof));
    ASSERT(s_sizeof[id] == (unsigned)-1 || s_sizeof[id] == bytes);
    bool variable = s_sizeof[id] == (unsigned)-1;
    ASSERT(!variable || bytes <= 0xFFFF);
    // The id byte and, for a variable id, two size bytes come on top: 4 fixed bytes make a length
    // of 5, 12 variable bytes make 15.
    unsigned length = bytes + 1 + (variable ? 2 : 0);
    // 0xFFFFFFFF stands for no limit. Testing length alone first keeps m_limit - length from
    // wrapping. With a limit of 100 and a length of 15, a total of 85 still fits and 86 does not.
    if (m_limit != 0xFFFFFFFF && (length > m_limit || m_total > m_limit - length))
        return false;
    EventRecordChunk * chunk = m_chunks.ListTail();
    // A record is not split over chunks. The unused tail of the previous chunk leaves no gap in
    // the file, since Save writes m_used bytes of each.
    if (!chunk || chunk->m_capacity - chunk->m_used < length) {
        // A record too large for an ordinary chunk gets one of its own, rounded up to 1024 bytes:
        // a length of 9000 gives 9216.
        chunk = NewRecordChunk(length <= RECORD_CHUNK_BYTES ? RECORD_CHUNK_BYTES : (length + 1023) & ~1023u);
        m_chunks.ListLinkTail(chunk);
    }
    // Bit 7 of the id byte is the source flag, so an id that reached it would be read back as
    // another id.
    ASSERT(id < HDR_ID_FLAG_SOURCE);
    uint8_t * write = chunk->Data() + chunk->m_used;
    *write++ = (uint8_t)(source ? id | HDR_ID_FLAG_SOURCE : id);
    if (variable) {
        uint16_t size = (uint16_t)bytes;
        // Copied bytewise because records are packed and the position may be odd.
        MemCopy(write, &size, sizeof(size));
        write += sizeof(size);
    }
    if (bytes)
        MemCopy(write, payload, bytes);
    chunk->m_used += length;
    m_total += length;
    return true;
}

// Writes the header and then the chunks in list order, which is the order of recording. The chunks
// stay in the recorder afterwards, whatever the result.
bool EventRecorder::Save(const wchar_t filename[]) {
    ASSERT(filename);
    wchar_t full[OS_PATH_CHARS];
    if (!FullPath(filename, full)) {
        LogMsg(2, L"Failed to save the event recording '%s': the name is not a valid path", filename);
        return false;
    }
    unsigned error = 0;
    W9xFile * file = ExeFileOpen(full, NoNotify, &error, EXE_FILE_OPEN_WRITE, 0, nullptr, nullptr);
    if (!file) {
        LogMsg(2, L"Failed to save the event recording '%s': the file cannot be created (error %u)", filename, error);
        return false;
    }
    uint32_t header[2] = { EVENT_RECORD_SIGNATURE, AppGetBuildId() };
    ExeFileResult result = {};
    ExeFileWrite(file, header, 0, sizeof(header), EXE_FILE_FLAG_NOW, 0, &result);
    uint64_t offset = result.bytesDone;
    bool written = !result.result && result.bytesDone == sizeof(header);
    // Stops at the first failed write; offset grows by the bytes really written, so each chunk
    // lands right behind the one before.
    for (EventRecordChunk * chunk = m_chunks.Head(); written && chunk; chunk = m_chunks.ListNext(chunk)) {
        ExeFileWrite(file, chunk->Data(), offset, chunk->m_used, EXE_FILE_FLAG_NOW, 0, &result);
        // A short write without an error code counts as a failure too.
        written = !result.result && result.bytesDone == chunk->m_used;
        offset += result.bytesDone;
    }
    // The file is closed after a failed write as well, and an error from the close alone also
    // fails the save.
    unsigned closeError = ExeFileClose(file, offset);
    if (!written || closeError) {
        LogMsg(2, L"Failed to save the event recording '%s': writing failed (error %u)", filename, written ? closeError : result.result);
        return false;
    }
    return true;
}

//===========================================================================
const void * EventReadRecord (const uint8_t ** pos, const uint8_t * end, unsigned * id, unsigned * bytes, bool * source, bool * invalid) {
    // The position and the id, size and source outputs change only when a whole record is
    // returned. A null result leaves *pos at the record that could not be read.
    const uint8_t * ptr = *pos;
    const uint8_t * term = end;
    ASSERT(ptr);
    ASSERT(term);
    ASSERT(id);
    ASSERT(bytes);
    *invalid = false;
    // Null with *invalid still false means the data ran out, either here or inside a record cut
    // short; null with *invalid true means damage.
    if (ptr >= term)
        return nullptr;
    unsigned rid = *ptr & ~HDR_ID_FLAG_SOURCE;
    bool flag = (*ptr & HDR_ID_FLAG_SOURCE) != 0;
    // Must come before the size lookup, which would otherwise read past the table.
    if (rid >= EVENT_IDS) {
        LogMsg(2, "Event log file invalid");
        *invalid = true;
        return nullptr;
    }
    const uint8_t * payload = ptr + 1;
    unsigned size = s_sizeof[rid];
    bool variable = size == (unsigned)-1;
    if (variable) {
        if (term - payload < 2)
            return nullptr;
        uint16_t stored;
        MemCopy(&stored, payload, sizeof(stored));
        size = stored;
        payload += 2;
    }
    // payload is at most term here, so the cast cannot wrap. A 4-byte tick with 2 bytes left ends
    // the reading.
    if ((unsigned)(term - payload) < size)
        return nullptr;
    // Fixed sizes come from the table, but the counts inside a variable payload come from the file
    // and must agree with its size.
    if (variable && !EventPayloadValid(rid, payload, size)) {
        LogMsg(2, "Event log file invalid");
        *invalid = true;
        return nullptr;
    }
    *id = rid;
    *bytes = size;
    *source = flag;
    *pos = payload + size;
    // Points into the caller's buffer, possibly unaligned, and is valid as long as that buffer is.
    return payload;
}

// Tells two failures apart: *buildId is 0 when the bytes are no recording, and holds the writer's
// id when just the build differs. In the second case *pos has moved past the header.
bool EventReadHeader (const uint8_t ** pos, const uint8_t * end, unsigned * buildId) {
    ASSERT(buildId);
    *buildId = 0;
    // The length test must come first, since EventWord reads from the header bytes.
    if (end - *pos < (int)EVENT_RECORD_HEADER_BYTES || EventWord(*pos, 0) != EVENT_RECORD_SIGNATURE)
        return false;
    *buildId = EventWord(*pos, 1);
    *pos += EVENT_RECORD_HEADER_BYTES;
    return *buildId == AppGetBuildId();
}

// The caller owns the player; null means the file was refused and the reason logged.
CEventPlayer * EventFilePlayerCreate (const wchar_t filename[]) {
    CEventFilePlayer * player = new CEventFilePlayer;
    if (!player->Load(filename)) {
        delete player;
        return nullptr;
    }
    return player;
}

//===========================================================================
void EventReplayPass (EventContext * context) {
    CEventQueueReader reader;
    // The pass works through the queued records until a frame, an early tick, an unsignalled
    // marker or a bad record stops it, or none are left. Unread keeps the stopping record for a
    // later pass.
    context->m_streamQueue.TakeAll(&reader);
    unsigned id;
    unsigned bytes;
    bool source;
    bool done = false;
    while (!done) {
        const void * data = reader.Next(&id, &bytes, &source);
        if (!data)
            break;
        // A recording starts with its one clock start; the clock and the
        // context's time hold nothing before it.
        if ((id == EVENT_CLOCK_START) == ((context->m_flags & EVENT_CTX_CLOCK_STARTED) != 0)) {
            // Two cases get here: a second clock start, and another record before the first one.
            LogMsg(2, "Event log file invalid");
            // Drains the rest so that nothing behind the bad record is replayed; deleting the
            // player then stops any further feed.
            while (reader.Next(&id, &bytes, &source)) {
            }
            delete context->m_player;
            context->m_player = nullptr;
            break;
        }
        switch (id) {
            case EVENT_TICK: {
                context->m_flags &= ~EVENT_CTX_WAITING;
                if (!(context->m_flags & EVENT_CTX_UNPACED)) {
                    // Compares time since the recorded start with time since the replay's start.
                    // With a clock start of 7000, a tick of 50 and 1 ms gone, recorded is 50 and
                    // real is 1, so the context waits 49 ms.
                    uint32_t recorded = (context->m_timeBase - context->m_clockStart) + EventWord(data, 0);
                    uint32_t real = context->m_now - context->m_startTime;
                    if (recorded > real) {
                        context->m_frame.interval = recorded - real;
                        context->m_flags |= EVENT_CTX_WAITING;
                        reader.Unread(id, bytes, source);
                        done = true;
                        break;
                    }
                }
                RaiseReplayed(context, id, bytes, data, source);
                break;
            }
            case EVENT_FRAME:
                // Queued events go before the frame. If they make the context quit, the frame is
                // put back instead of raised. Either way the pass ends, so one pass raises at most
                // one frame.
                EventProcessQueue(context);
                if (context->m_flags & EVENT_CTX_QUITTING)
                    reader.Unread(id, bytes, source);
                else
                    RaiseReplayed(context, id, bytes, data, source);
                done = true;
                break;
            // These records are skipped, not raised: a replay makes its own quit, for instance.
            case EVENT_QUIT:
            case EVENT_CREATE_VALUE:
            case EVENT_STARTED:
                break;
            case EVENT_MARKER: {
                uint32_t marker = EventWord(data, 0);
                bool reached;
                {
                    // The awaited marker is set and the bit tested under one lock, so that a
                    // signal from another thread that takes this lock cannot fall between the two
                    // and be missed.
                    CCritSectLock lock(&context->m_markerLock);
                    context->m_awaitedMarker = marker;
                    reached = context->m_markers.BitArrayTest(marker);
                    if (reached)
                        context->m_awaitedMarker = 0;
                }
                if (!reached) {
                    reader.Unread(id, bytes, source);
                    done = true;
                    break;
                }
                RaiseReplayed(context, id, bytes, data, source);
                break;
            }
            case EVENT_FRAME_RECORD: {
                uint32_t first = EventWord(data, 0);
                uint32_t second = EventWord(data, 1);
                // Compares the recorded pair with what this run's frame handler left in m_frame.
                // The mismatch event carries the recorded pair first; the replay goes on after it.
                if (first != context->m_frame.first || second != context->m_frame.second) {
                    EventPlaybackMismatch mismatch = { first, second, context->m_frame.first, context->m_frame.second };
                    EventDispatch(context, 0, EVENT_PLAYBACK_MISMATCH, sizeof(mismatch), &mismatch, nullptr);
                }
                RaiseReplayed(context, id, bytes, data, source);
                break;
            }
            default:
                RaiseReplayed(context, id, bytes, data, source);
                break;
        }
    }
    reader.Release();
    // Feeding comes last, so the first pass of a new replay just fills the queue and its records
    // are raised from the next pass on.
    if (context->m_player && !context->m_player->Feed(context->m_streamQueue.BytesQueued())) {
        delete context->m_player;
        context->m_player = nullptr;
    }
}
