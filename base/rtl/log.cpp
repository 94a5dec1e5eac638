// The log: formatting, the sink table, the throttle and the history.
#include "base/rtl/log.h"

#include "base/rtl/err.h"
#include "base/rtl/list.h"
#include "base/rtl/mem.h"
#include "base/rtl/platform.h"
#include "base/rtl/time.h"

#include <cstdio>
#include <cwchar>
#include <iterator>
#include <new>

// Messages and readers share the history list; a reader is a cursor that
// sits directly before the message it returned last.
struct LogNode {
    TLink<LogNode> m_link;
    uint32_t m_kind; // a message's severity, or LOG_KIND_QUEUE
};

struct LogQueue {
    LogNode m_node;
    uint32_t m_reserved;
    uint32_t m_returnedCurrent; // the message after the reader was returned
};

namespace {

constexpr unsigned LOG_SINKS = LOG_SINKS_MAX;
constexpr uint32_t LOG_KIND_QUEUE = 4;
constexpr int LOG_THROTTLE_MS = 10000;

// A message's text follows its header in the same block.
wchar_t * EntryText (LogNode * entry) {
    return reinterpret_cast<wchar_t *>(entry + 1);
}

struct LogThrottleEntry {
    TLink<LogThrottleEntry> m_link;
    const char * m_path; // compared by identity
    int m_line;
    uint32_t m_time;
    wchar_t * Text () { return reinterpret_cast<wchar_t *>(this + 1); }
};

template <class T>
T * AllocWithText (const wchar_t text[]) {
    unsigned chars = (unsigned)wcslen(text) + 1;
    void * block = ALLOC(sizeof(T) + chars * sizeof(wchar_t));
    T * record = new (block) T();
    MemCopy(reinterpret_cast<wchar_t *>(record + 1), text, chars * sizeof(wchar_t));
    return record;
}

template <class T>
void FreeRecord (T * record) {
    record->~T();
    FREE(record);
}

// Set when the log is torn down at exit; constant-initialised, so it
// outlives the state it guards.
bool s_logDown;

// The log lock guards the sink table, the history, the reader count and
// the throttle list. Constructed before any other module's initialiser can
// log and destroyed after them (only the allocator's back end outlives
// it); the destructor frees what is left, and lines logged later are
// dropped.
class LogState {
public:
    LogState()
        : m_history(0), m_throttle(0) { Platform().critSectInit(&m_lock); }
    ~LogState() {
        s_logDown = true;
        while (LogNode * node = m_history.Head()) {
            m_history.ListUnlinkNode(node);
            FreeRecord(node);
        }
        while (LogThrottleEntry * entry = m_throttle.Head()) {
            m_throttle.ListUnlinkNode(entry);
            FreeRecord(entry);
        }
        Platform().critSectDelete(&m_lock);
    }
    CritSect m_lock;
    FLogSinkProc m_sinks[LOG_SINKS] = {};
    TList<LogNode> m_history;
    unsigned m_readers = 0;
    unsigned m_messages = 0;
    TList<LogThrottleEntry> m_throttle;
    // The history's last line, and how many copies of it came since.
    wchar_t m_lastText[LOG_LINE_CHARS] = {};
    int m_lastSeverity = -1;
    unsigned m_kept = 0; // copies of the last line in the history
    unsigned m_repeats = 0; // copies counted past those
    // The run of counted lines (LogMsgCounted) from one source line.
    const char * m_runPath = nullptr;
    int m_runLine = 0;
    int m_runSeverity = 0;
    unsigned m_runKept = 0;
    unsigned m_runCounted = 0;
};

LogState s_log __attribute__((init_priority(103)));

// Formatting uses the C run-time's own printf family, which follows the
// Windows convention for %s and %S. On overflow it neither terminates nor
// reports the length, so the last character is always forced to 0.
void FormatWide (wchar_t dst[LOG_LINE_CHARS], const wchar_t format[], va_list args) {
    _vsnwprintf(dst, LOG_LINE_CHARS, format, args);
    dst[LOG_LINE_CHARS - 1] = 0;
}

// Narrow lines are formatted into LOG_LINE_CHARS bytes, then widened from
// the ANSI code page; the wide line is never longer than the narrow one.
void FormatNarrow (wchar_t dst[LOG_LINE_CHARS], const char format[], va_list args) {
    char narrow[LOG_LINE_CHARS];
    _vsnprintf(narrow, LOG_LINE_CHARS, format, args);
    narrow[LOG_LINE_CHARS - 1] = 0;
    Platform().strToWide(dst, narrow, LOG_LINE_CHARS);
}

void DispatchNow (int severity, const wchar_t text[]);

// Ends the run of counted lines: its count, when lines were held back, is
// logged as a line of its own.
void FlushCountedRun () {
    unsigned counted = 0;
    int severity = 0;
    {
        CPlatformLock lock(&s_log.m_lock);
        counted = s_log.m_runCounted;
        severity = s_log.m_runSeverity;
        s_log.m_runPath = nullptr;
        s_log.m_runKept = 0;
        s_log.m_runCounted = 0;
    }
    if (!counted)
        return;
    wchar_t note[64];
    _snwprintf(note, std::size(note), L"(%u more lines like the one above)", counted);
    note[std::size(note) - 1] = 0;
    DispatchNow(severity, note);
}

// Hands a formatted line to each registered sink, in slot order, without
// the lock (the history's sink takes it itself); a run of counted lines
// ends first.
void Dispatch (int severity, const wchar_t text[]) {
    if (s_logDown)
        return;
    FlushCountedRun();
    DispatchNow(severity, text);
}

void DispatchNow (int severity, const wchar_t text[]) {
    if (s_logDown)
        return;
    FLogSinkProc sinks[LOG_SINKS];
    {
        CPlatformLock lock(&s_log.m_lock);
        for (unsigned i = 0; i < LOG_SINKS; ++i)
            sinks[i] = s_log.m_sinks[i];
    }
    for (FLogSinkProc sink : sinks) {
        if (sink)
            sink(severity, text);
    }
}

// Under the log lock: whether the same line came from the same call site
// within the throttle window. Expired entries are pruned from the front,
// which is the oldest end; a dropped line does not refresh its entry.
bool LogThrottleCheck (const char path[], int line, const wchar_t text[]) {
    uint32_t now = TimeGetMs();
    while (LogThrottleEntry * entry = s_log.m_throttle.Head()) {
        if ((int32_t)(now - entry->m_time) < LOG_THROTTLE_MS)
            break;
        s_log.m_throttle.ListUnlinkNode(entry);
        FreeRecord(entry);
    }
    for (LogThrottleEntry * entry = s_log.m_throttle.Head(); entry; entry = s_log.m_throttle.ListNext(entry)) {
        if (entry->m_path != path || entry->m_line != line || wcscmp(entry->Text(), text))
            continue;
        // Threads may read different clocks, so an entry behind a younger
        // one can outlive its window; it no longer holds the line back.
        if ((int32_t)(now - entry->m_time) < LOG_THROTTLE_MS)
            return true;
        s_log.m_throttle.ListUnlinkNode(entry);
        FreeRecord(entry);
        break;
    }
    LogThrottleEntry * entry = AllocWithText<LogThrottleEntry>(text);
    entry->m_path = path;
    entry->m_line = line;
    entry->m_time = now;
    s_log.m_throttle.ListLinkTail(entry);
    return false;
}

void DispatchThrottled (int severity, const char path[], int line, const wchar_t text[]) {
    if (s_logDown)
        return;
    {
        CPlatformLock lock(&s_log.m_lock);
        if (LogThrottleCheck(path, line, text))
            return;
    }
    Dispatch(severity, text);
}

// Under the log lock: frees the messages in front of the first reader;
// with no reader, every message.
void LogHistoryTrim () {
    while (LogNode * node = s_log.m_history.Head()) {
        if (node->m_kind == LOG_KIND_QUEUE)
            break;
        s_log.m_history.ListUnlinkNode(node);
        FreeRecord(node);
        --s_log.m_messages;
    }
}

// Under the log lock: frees the oldest message that no reader has just
// returned (that text stays valid until the reader's next call).
void LogHistoryDropOldest () {
    TList<LogNode> & history = s_log.m_history;
    bool returned = false;
    for (LogNode * node = history.Head(); node; node = history.ListNext(node)) {
        if (node->m_kind == LOG_KIND_QUEUE) {
            returned = reinterpret_cast<LogQueue *>(node)->m_returnedCurrent != 0;
            continue;
        }
        if (returned) {
            returned = false;
            continue;
        }
        history.ListUnlinkNode(node);
        FreeRecord(node);
        --s_log.m_messages;
        return;
    }
}

// Under the log lock: appends a message to the history, dropping the
// oldest past the bound.
void LogHistoryAppend (LogNode * entry) {
    if (s_log.m_messages >= LOG_HISTORY_MAX_MESSAGES)
        LogHistoryDropOldest();
    s_log.m_history.ListLinkTail(entry);
    ++s_log.m_messages;
}

// Under the log lock: the count of the copies of the last line that were
// held back, as a line of its own; the next copy is a line again.
void LogHistoryFlushRepeats () {
    if (s_log.m_repeats) {
        wchar_t note[64];
        _snwprintf(note, std::size(note), L"(the line above repeated %u more times)", s_log.m_repeats);
        note[std::size(note) - 1] = 0;
        LogNode * entry = AllocWithText<LogNode>(note);
        entry->m_kind = (uint32_t)s_log.m_lastSeverity;
        LogHistoryAppend(entry);
        s_log.m_repeats = 0;
    }
    s_log.m_lastSeverity = -1;
}

} // namespace

namespace {

void Format (wchar_t text[], const char format[], va_list args) {
    FormatNarrow(text, format, args);
}

void Format (wchar_t text[], const wchar_t format[], va_list args) {
    FormatWide(text, format, args);
}

// Every entry point, narrow or wide, throttled (with a source path) or not.
template <class TChar>
void LogFormatted (int severity, const char path[], int line, const TChar format[], va_list args) {
    ASSERT(format);
    ASSERT(severity >= 0 && severity < LOG_NUM_LOGTYPES);
    wchar_t text[LOG_LINE_CHARS];
    Format(text, format, args);
    if (path)
        DispatchThrottled(severity, path, line, text);
    else
        Dispatch(severity, text);
}

} // namespace

void LogMsg (int severity, const char format[], ...) {
    va_list args;
    va_start(args, format);
    LogFormatted(severity, nullptr, 0, format, args);
    va_end(args);
}

void LogMsg (int severity, const wchar_t format[], ...) {
    va_list args;
    va_start(args, format);
    LogFormatted(severity, nullptr, 0, format, args);
    va_end(args);
}

void LogMsgV (int severity, const wchar_t format[], va_list argListPtr) {
    ASSERT(argListPtr);
    LogFormatted(severity, nullptr, 0, format, argListPtr);
}

void LogMsgThrottled (int severity, const char path[], int line, const char format[], ...) {
    ASSERT(path);
    va_list args;
    va_start(args, format);
    LogFormatted(severity, path, line, format, args);
    va_end(args);
}

void LogMsgThrottled (int severity, const char path[], int line, const wchar_t format[], ...) {
    ASSERT(path);
    va_list args;
    va_start(args, format);
    LogFormatted(severity, path, line, format, args);
    va_end(args);
}

void LogMsgCounted (int severity, const char path[], int line, const char format[], ...) {
    ASSERT(path && format);
    ASSERT(severity >= 0 && severity < LOG_NUM_LOGTYPES);
    if (s_logDown)
        return;
    {
        CPlatformLock lock(&s_log.m_lock);
        if (s_log.m_runPath == path && s_log.m_runLine == line && s_log.m_runKept >= LOG_REPEATS_KEPT) {
            ++s_log.m_runCounted;
            return;
        }
    }
    wchar_t text[LOG_LINE_CHARS];
    va_list args;
    va_start(args, format);
    FormatNarrow(text, format, args);
    va_end(args);
    bool same;
    {
        CPlatformLock lock(&s_log.m_lock);
        same = s_log.m_runPath == path && s_log.m_runLine == line;
    }
    if (!same)
        FlushCountedRun();
    {
        CPlatformLock lock(&s_log.m_lock);
        s_log.m_runPath = path;
        s_log.m_runLine = line;
        s_log.m_runSeverity = severity;
        ++s_log.m_runKept;
    }
    DispatchNow(severity, text);
}

LogQueue * LogQueueCreate (unsigned flags) {
    LogQueue * logQ = static_cast<LogQueue *>(ALLOC(sizeof(LogQueue)));
    new (&logQ->m_node) LogNode();
    logQ->m_node.m_kind = LOG_KIND_QUEUE;
    logQ->m_reserved = 0;
    logQ->m_returnedCurrent = 0;

    CPlatformLock lock(&s_log.m_lock);
    // The copies held back so far are counted before the new reader; the
    // next line it meets is a line, whatever came before.
    LogHistoryFlushRepeats();
    if (flags & LOG_QUEUE_FLAG_FROM_OLDEST)
        s_log.m_history.ListLinkHead(&logQ->m_node);
    else
        s_log.m_history.ListLinkTail(&logQ->m_node);
    if (++s_log.m_readers == 1) {
        unsigned slot = 0;
        while (slot < LOG_SINKS && s_log.m_sinks[slot])
            ++slot;
        ASSERT(slot < LOG_SINKS);
        s_log.m_sinks[slot] = LogQueueSink;
    }
    return logQ;
}

bool LogAddSink (FLogSinkProc sink) {
    ASSERT(sink && sink != LogQueueSink);
    CPlatformLock lock(&s_log.m_lock);
    // One slot stays free for the history's sink until a reader opens.
    FLogSinkProc * free = nullptr;
    unsigned frees = 0;
    bool history = false;
    for (FLogSinkProc & slot : s_log.m_sinks) {
        if (slot == sink)
            return false;
        history |= slot == LogQueueSink;
        if (!slot && !frees++)
            free = &slot;
    }
    if (frees < (history ? 1u : 2u))
        return false;
    *free = sink;
    return true;
}

void LogRemoveSink (FLogSinkProc sink) {
    ASSERT(sink && sink != LogQueueSink);
    CPlatformLock lock(&s_log.m_lock);
    for (FLogSinkProc & slot : s_log.m_sinks) {
        if (slot == sink)
            slot = nullptr;
    }
}

const wchar_t * LogQueueNext (LogQueue * node, int * severity) {
    ASSERT(node);
    FlushCountedRun();
    CPlatformLock lock(&s_log.m_lock);
    TList<LogNode> & history = s_log.m_history;
    // A reader sees the count of the copies held back so far; copies that
    // come after a read start a run of their own.
    LogHistoryFlushRepeats();

    bool passReturned = node->m_returnedCurrent != 0;
    LogNode * answer = history.ListNext(&node->m_node);
    for (; answer; answer = history.ListNext(answer)) {
        if (answer->m_kind == LOG_KIND_QUEUE)
            continue;
        if (passReturned) {
            passReturned = false;
            continue;
        }
        break;
    }

    if (answer)
        history.ListLink(&node->m_node, LIST_LINK_BEFORE, answer);
    else
        history.ListLinkTail(&node->m_node);
    LogHistoryTrim();

    if (!answer) {
        *severity = LOG_END;
        node->m_returnedCurrent = 0;
        return nullptr;
    }
    *severity = (int)answer->m_kind;
    node->m_returnedCurrent = 1;
    return EntryText(answer);
}

void LogQueueDestroy (LogQueue * logQ) {
    ASSERT(logQ);
    CPlatformLock lock(&s_log.m_lock);
    s_log.m_history.ListUnlinkNode(&logQ->m_node);
    logQ->m_node.~LogNode();
    FREE(logQ);
    LogHistoryTrim();
    ASSERT(s_log.m_readers);
    if (--s_log.m_readers == 0) {
        s_log.m_repeats = 0;
        s_log.m_lastSeverity = -1;
        for (FLogSinkProc & sink : s_log.m_sinks) {
            if (sink == LogQueueSink)
                sink = nullptr;
        }
    }
}

void LogQueueSink (int severity, const wchar_t text[]) {
    LogNode * entry = AllocWithText<LogNode>(text);
    entry->m_kind = (uint32_t)severity;
    CPlatformLock lock(&s_log.m_lock);
    // A line that reaches the sink after the last reader closed has no
    // reader to keep it.
    if (!s_log.m_readers) {
        FreeRecord(entry);
        return;
    }
    // A copy of the last line is counted, not kept: a flood of one line
    // would push every older line out of the history.
    if (severity == s_log.m_lastSeverity && !wcscmp(text, s_log.m_lastText)) {
        if (s_log.m_kept < LOG_REPEATS_KEPT) {
            LogHistoryAppend(entry);
            ++s_log.m_kept;
            return;
        }
        FreeRecord(entry);
        ++s_log.m_repeats;
        return;
    }
    LogHistoryFlushRepeats();
    LogHistoryAppend(entry);
    s_log.m_kept = 1;
    s_log.m_lastSeverity = severity;
    wcsncpy(s_log.m_lastText, text, LOG_LINE_CHARS - 1);
    s_log.m_lastText[LOG_LINE_CHARS - 1] = 0;
}

unsigned LogHistoryCount () {
    CPlatformLock lock(&s_log.m_lock);
    return s_log.m_messages;
}
