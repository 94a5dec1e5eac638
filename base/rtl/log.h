// The log: messages with a severity, handed to the registered sinks.
//
// A message is formatted once into a line of at most LOG_LINE_CHARS - 1
// characters (longer lines are cut) and handed to each sink. The program's
// one sink is the in-memory history: it keeps every message from the
// moment the first reader opens, until the readers have passed it. The log
// writes no file of its own.
//
// Formats follow the Windows convention: in a narrow format %s is narrow
// text and %S wide; in a wide format %s is wide text and %S narrow.
#pragma once

#include <cstdarg>

// Severities 0 to 3: 2 for errors and failed calls, 0 and 1 for notes.
constexpr int LOG_NUM_LOGTYPES = 4;
// The severity LogQueueNext reports at the end of the history.
constexpr int LOG_END = 4;

// Line length in characters, terminator included.
constexpr unsigned LOG_LINE_CHARS = 1024;

using FLogSinkProc = void (*)(int severity, const wchar_t text[]);

// Registers a sink of the program's own beside the history's, in the first
// free slot: it is handed every line from then on, on the logging thread,
// without the log lock. False when the sink is registered already or no
// slot of the LOG_SINKS_MAX is free but the one the history's sink needs.
// LogRemoveSink unregisters it.
constexpr unsigned LOG_SINKS_MAX = 4;
[[nodiscard]] bool LogAddSink (FLogSinkProc sink);
void LogRemoveSink (FLogSinkProc sink);

// Formats a line and hands it to the sinks. Narrow lines are widened from
// the ANSI code page.
void LogMsg (int severity, const char format[], ...) __attribute__((format(ms_printf, 2, 3)));
void LogMsg (int severity, const wchar_t format[], ...);
void LogMsgV (int severity, const wchar_t format[], va_list argListPtr);

// As LogMsg, but a line equal to one logged from the same source path
// (compared by pointer) and line within the last 10 seconds is dropped.
void LogMsgThrottled (int severity, const char path[], int line, const char format[], ...) __attribute__((format(ms_printf, 4, 5)));
void LogMsgThrottled (int severity, const char path[], int line, const wchar_t format[], ...);

// As LogMsg, for refusals that a peer may repeat without end: of a run of
// lines from the same source path (compared by pointer) and line, the
// first LOG_REPEATS_KEPT are logged and the rest counted. The count
// follows as the line "(N more lines like the one above)" when a line
// from elsewhere comes or a reader reads, so a flood of one refusal for
// ever-new ids is one line and its count, and nothing goes unsaid.
void LogMsgCounted (int severity, const char path[], int line, const char format[], ...) __attribute__((format(ms_printf, 4, 5)));

// A reader of the history.
struct LogQueue;

// LogQueueCreate flag: start before the oldest kept message rather than
// at the end of the history.
constexpr unsigned LOG_QUEUE_FLAG_FROM_OLDEST = 1;

// Opens a reader; the first reader attaches the history sink.
[[nodiscard]] LogQueue * LogQueueCreate (unsigned flags);

// The next message after the reader, and its severity; null and LOG_END
// at the end. The text stays valid until the next call on the reader or
// its destruction. Messages no reader can reach any more are freed.
const wchar_t * LogQueueNext (LogQueue * node, int * severity);

// Closes a reader; the last one detaches the history sink, which frees
// the whole history.
void LogQueueDestroy (LogQueue * logQ);

// The history's sink: appends a copy of the text to the history. Of a run
// of equal lines (text and severity) the first LOG_REPEATS_KEPT are kept
// and the rest counted: the count follows as the line "(the line above
// repeated N more times)" when another line comes, a reader reads or a
// reader opens (a run ends there), so that a flood of one line never
// pushes the older lines out of the history.
constexpr unsigned LOG_REPEATS_KEPT = 3;
void LogQueueSink (int severity, const wchar_t text[]);

// The history keeps at most this many messages, dropping the oldest: a
// reader that never reads (the start-up sequence's) would otherwise keep
// every line of the run.
constexpr unsigned LOG_HISTORY_MAX_MESSAGES = 4096;
unsigned LogHistoryCount ();
