// Event ids and payloads: the payload sizes, the checks of variable
// payloads, and what a context does when it raises an event.
#include "engine/event/eventlocal.h"

#include "base/os/win32/osinput.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/time.h"

namespace {

constexpr unsigned VAR = EVENT_SIZE_VARIABLE;
constexpr const unsigned (&s_sizeof)[EVENT_IDS] = EVENT_PAYLOAD_SIZES;

// The candidate texts: count zero-terminated UTF-16 texts within the
// text bytes.
bool CandidateTextsValid (const uint8_t * texts, unsigned textBytes, unsigned count) {
    unsigned chars = textBytes / 2;
    unsigned index = 0;
    for (unsigned text = 0; text < count; ++text) {
        for (;;) {
            if (index == chars)
                return false;
            uint16_t ch;
            MemCopy(&ch, texts + 2 * index++, sizeof(ch));
            if (!ch)
                break;
        }
    }
    return true;
}

// Effects of an event on its context, before the handlers see it.
void ApplyEffect (EventContext * context, unsigned id, const void * data, void ** param) {
    switch (id) {
        case EVENT_TICK:
            context->m_timeBase = TimeAdvance(EventWord(data, 0));
            break;
        case EVENT_FRAME:
            EventFireTimers(context, context->m_timeBase);
            context->m_frame = { 0, 0, EVENT_INTERVAL_MS };
            *param = &context->m_frame;
            break;
        case EVENT_CLOCK_START: {
            const EventClockStart * start = static_cast<const EventClockStart *>(data);
            TimeContextSet(((uint64_t)start->fileTimeHigh << 32) | start->fileTimeLow, start->clock);
            context->m_timeBase = context->m_clockStart = start->clock;
            context->m_flags |= EVENT_CTX_CLOCK_STARTED;
            break;
        }
        case EVENT_QUIT:
            context->m_flags |= EVENT_CTX_QUITTING;
            break;
        case EVENT_IME_STATUS:
            EventInputSetImeStatus(EventWord(data, 1), EventWord(data, 2));
            break;
        case EVENT_STARTED:
            context->m_flags |= EVENT_CTX_STARTED;
            break;
        default:
            break;
    }
}

// Whether an engine key types a character: the punctuation, space, digit,
// letter and keypad keys.
bool TypesCharacter (uint32_t key) {
    switch (key) {
        case 3:
        case 4:
        case 6:
        case 7:
        case 8:
        case 10:
        case 12:
        case 13:
        case 14:
        case 15:
        case 17:
        case KEY_SPACE:
        case 106:
            return true;
        default:
            return (key >= KEY_0 && key <= KEY_0 + 9) || (key >= KEY_A && key <= KEY_PAD_0 + 9);
    }
}

// Records an event into the context's recording; a recording that outgrows
// its limit is abandoned, and that loss is logged.
void RecordEvent (EventContext * context, unsigned id, unsigned bytes, const void * data, bool source) {
    const void * recorded = data;
    uint8_t * copy = nullptr;
    if (id == EVENT_CLOCK_START && context->m_secretCount) {
        // The parameter block carries secrets that a file must not hold.
        copy = static_cast<uint8_t *>(MemDup(data, bytes, 0, __FILE__, __LINE__));
        unsigned paramBytes = bytes - (unsigned)sizeof(EventClockStart);
        for (unsigned index = 0; index < context->m_secretCount; ++index) {
            const EventSecret & secret = context->m_secrets[index];
            if (secret.offset >= paramBytes)
                continue;
            unsigned length = secret.bytes < paramBytes - secret.offset ? secret.bytes : paramBytes - secret.offset;
            MemZero(copy + sizeof(EventClockStart) + secret.offset, length);
        }
        recorded = copy;
    }
    EventKey masked;
    if (context->m_secretInput && (id == EVENT_CHAR || id == EVENT_IME_CHAR || id == EVENT_KEY_DOWN || id == EVENT_KEY_UP)) {
        MemCopy(&masked, data, sizeof(masked));
        if (id == EVENT_CHAR || id == EVENT_IME_CHAR)
            masked.key = (masked.key & ~0xFFFFu) | EVENT_SECRET_PLACEHOLDER;
        else if (TypesCharacter(masked.key))
            masked.key = KEY_OTHER;
        recorded = &masked;
    }
    bool kept = context->m_recorder.Record(id, bytes, recorded, source);
    MemFree(copy);
    if (!kept) {
        LogMsg(2, L"Event recording '%s' dropped: it would pass %u bytes; no file is written", context->m_recordFile, context->m_recorder.m_limit);
        context->m_recorder.Clear();
        context->m_recordFile[0] = 0;
    }
}

} // namespace

//===========================================================================
void EventSetSecretInput (bool secret) {
    if (EventContext * context = EventContextGetActive())
        context->m_secretInput = secret;
}

bool EventIsSecretInput () {
    EventContext * context = EventContextGetActive();
    return context && context->m_secretInput;
}

unsigned EventPayloadSize (unsigned id) {
    ASSERT(id < arrsize(s_sizeof));
    return s_sizeof[id];
}

bool EventPayloadValid (unsigned id, const void * payload, unsigned bytes) {
    const uint8_t * p = static_cast<const uint8_t *>(payload);
    switch (id) {
        case EVENT_CLOCK_START:
            // The real time sets the context's time, which 0 leaves unset.
            return bytes >= sizeof(EventClockStart) && EventWord(p, 3) == bytes - sizeof(EventClockStart) && (EventWord(p, 0) || EventWord(p, 1));
        case EVENT_MESSAGE:
            return bytes >= sizeof(EventMessage) && EventWord(p, 2) == bytes - sizeof(EventMessage);
        case EVENT_IME_CANDIDATE_CHANGE:
        case EVENT_IME_CANDIDATE_OPEN:
            if (bytes < sizeof(EventImeCandidates) || EventWord(p, 7) != bytes - sizeof(EventImeCandidates))
                return false;
            return CandidateTextsValid(p + sizeof(EventImeCandidates), EventWord(p, 7), EventWord(p, 6));
        case EVENT_IME_READING: {
            if (bytes < sizeof(EventImeReading))
                return false;
            uint32_t chars = EventWord(p, 1);
            uint32_t dataBytes = EventWord(p, 3);
            return chars <= 0xFFFF && dataBytes == 4 * chars && dataBytes == bytes - sizeof(EventImeReading);
        }
        case EVENT_IME_COMPOSITION: {
            if (bytes < sizeof(EventImeComposition))
                return false;
            uint32_t clauses = EventWord(p, 5);
            uint32_t textBytes = EventWord(p, 6);
            uint32_t clauseBytes = EventWord(p, 7);
            uint32_t totalBytes = EventWord(p, 8);
            return clauses <= 0xFFFF && textBytes <= 0xFFFF && !(textBytes & 1) && clauseBytes == 12 * clauses && totalBytes == textBytes + clauseBytes && totalBytes == bytes - sizeof(EventImeComposition);
        }
        default:
            return id < EVENT_IDS && (s_sizeof[id] == VAR || s_sizeof[id] == bytes);
    }
}

void EventRaise (EventContext * context, unsigned id, unsigned bytes, const void * data, bool source, bool replayed) {
    EventInputOnRaise(id, bytes, data);
    void * param = nullptr;
    ApplyEffect(context, id, data, &param);
    if (context->m_recordFile[0])
        RecordEvent(context, id, bytes, data, source);
    if (id >= EVENTS)
        return;
    uint32_t saved = context->m_flags & (EVENT_CTX_IN_STREAM_EVENT | EVENT_CTX_IN_SOURCE_EVENT);
    context->m_flags &= ~(EVENT_CTX_IN_STREAM_EVENT | EVENT_CTX_IN_SOURCE_EVENT);
    if (source)
        context->m_flags |= EVENT_CTX_IN_SOURCE_EVENT;
    if (replayed)
        context->m_flags |= EVENT_CTX_IN_STREAM_EVENT;
    uint32_t mode = (source ? EVENT_MODE_SOURCE : 0) | (replayed ? EVENT_MODE_REPLAYED : 0);
    EventDispatch(context, mode, id, bytes, data, param);
    context->m_flags = (context->m_flags & ~(EVENT_CTX_IN_STREAM_EVENT | EVENT_CTX_IN_SOURCE_EVENT)) | saved;
}
