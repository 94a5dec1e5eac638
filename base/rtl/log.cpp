// The log: formatting, the sink table, the throttle and the history.
#include "base/rtl/log.h"

#include "base/os/win32/oscritsect.h"
#include "base/os/win32/osstr.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "base/rtl/time.h"

#include <cstdio>
#include <cwchar>

namespace {

constexpr unsigned LOG_SINKS = 4;

// The log lock guards the sink table, the history, the reader count and
// the throttle list. Constructed before any other module's initialiser can
// log, and destroyed after them.
class LogState {
public:
    LogState() { CritSectInit(&m_lock); }
    ~LogState() { CritSectDelete(&m_lock); }
    CritSect m_lock;
    FLogSinkProc m_sinks[LOG_SINKS] = {};
};

LogState s_log __attribute__((init_priority(103)));

// Formatting uses the C run-time's own printf family, which follows the
// Windows convention for %s and %S. On overflow it neither terminates nor
// reports the length, so the last character is always forced to 0.
void FormatNarrow (char dst[LOG_LINE_CHARS], const char format[], va_list args) {
    _vsnprintf(dst, LOG_LINE_CHARS, format, args);
    dst[LOG_LINE_CHARS - 1] = 0;
}

void FormatWide (wchar_t dst[LOG_LINE_CHARS], const wchar_t format[], va_list args) {
    _vsnwprintf(dst, LOG_LINE_CHARS, format, args);
    dst[LOG_LINE_CHARS - 1] = 0;
}

void FormatNarrowToWide (wchar_t dst[LOG_LINE_CHARS], const char format[], va_list args) {
    char narrow[LOG_LINE_CHARS];
    FormatNarrow(narrow, format, args);
    OsStrToWide(dst, narrow, LOG_LINE_CHARS);
}

// Hands a formatted line to each registered sink, in slot order, without
// the lock (the history's sink takes it itself).
void Dispatch (int severity, const wchar_t text[]) {
    FLogSinkProc sinks[LOG_SINKS];
    {
        CCritSectLock lock(&s_log.m_lock);
        for (unsigned i = 0; i < LOG_SINKS; ++i)
            sinks[i] = s_log.m_sinks[i];
    }
    for (FLogSinkProc sink : sinks) {
        if (sink)
            sink(severity, text);
    }
}

} // namespace

void LogMsg (int severity, const char format[], ...) {
    ASSERT(format);
    ASSERT(severity >= 0 && severity < LOG_NUM_LOGTYPES);
    wchar_t text[LOG_LINE_CHARS];
    va_list args;
    va_start(args, format);
    FormatNarrowToWide(text, format, args);
    va_end(args);
    Dispatch(severity, text);
}

void LogMsg (int severity, const wchar_t format[], ...) {
    ASSERT(format);
    ASSERT(severity >= 0 && severity < LOG_NUM_LOGTYPES);
    wchar_t text[LOG_LINE_CHARS];
    va_list args;
    va_start(args, format);
    FormatWide(text, format, args);
    va_end(args);
    Dispatch(severity, text);
}

void LogMsgV (int severity, const wchar_t format[], va_list argListPtr) {
    ASSERT(format);
    ASSERT(argListPtr);
    ASSERT(severity >= 0 && severity < LOG_NUM_LOGTYPES);
    wchar_t text[LOG_LINE_CHARS];
    FormatWide(text, format, argListPtr);
    Dispatch(severity, text);
}
