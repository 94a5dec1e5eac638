// The event system: the program's main loop.
//
// An event context is one independent run of the engine: a table of
// handlers per event id, an event queue that other threads may post into,
// a stream queue of recorded events, timers on the context's own time
// base, and optionally a recorder or a player. The dispatcher,
// EventIdleProc, is an idle procedure of the platform's worker threads;
// each call runs one step of every context that is due. A step delivers
// the pending window input, the queued events and the due timers to the
// handlers, and raises the tick and frame events.
//
// Handler tables, timers and everything else in a context belong to the
// thread that runs its steps; EventPost, EventPostStream and
// EventSignalMarker are the only entries other threads may use.
//
// Payloads are little-endian packed records of 32-bit fields; the same
// layouts are stored in the queues and in recordings.
#pragma once

#include <cstdint>

struct EventContext;
struct _EXCEPTION_POINTERS;

// Event ids. Ids below EVENTS are dispatched to handlers (EVENT_TIMER only
// to a timer's own handler); EVENT_MARKER and EVENT_FRAME_RECORD exist
// only in queues and recordings.
constexpr unsigned EVENT_APP_ACTIVATE = 0;
constexpr unsigned EVENT_TICK = 1;
constexpr unsigned EVENT_FRAME = 2;
constexpr unsigned EVENT_CHAR = 3;
constexpr unsigned EVENT_CLOCK_START = 4;
constexpr unsigned EVENT_CURSOR_SHOW = 5;
constexpr unsigned EVENT_QUIT = 6;
constexpr unsigned EVENT_PLAYBACK_MISMATCH = 7;
constexpr unsigned EVENT_DEVICE_ERROR = 8;
constexpr unsigned EVENT_DEVICE_NOTIFY = 9;
constexpr unsigned EVENT_IME_CANDIDATE_CHANGE = 15;
constexpr unsigned EVENT_IME_CANDIDATE_CLOSE = 16;
constexpr unsigned EVENT_IME_CANDIDATE_OPEN = 17;
constexpr unsigned EVENT_IME_CHAR = 18;
constexpr unsigned EVENT_IME_STATUS = 19;
constexpr unsigned EVENT_IME_READING = 20;
constexpr unsigned EVENT_IME_READING_CLOSE = 21;
constexpr unsigned EVENT_IME_SELECTION = 22;
constexpr unsigned EVENT_IME_COMPOSITION = 23;
constexpr unsigned EVENT_CREATE_VALUE = 24;
constexpr unsigned EVENT_KEY_DOWN = 25;
constexpr unsigned EVENT_KEY_UP = 26;
constexpr unsigned EVENT_FOCUS_LOST = 27;
constexpr unsigned EVENT_MOUSE_DELTA = 28;
constexpr unsigned EVENT_BUTTON_DOWN = 29;
constexpr unsigned EVENT_MOUSE_LEAVE = 30;
constexpr unsigned EVENT_MOUSE_MOVE = 31;
constexpr unsigned EVENT_BUTTON_UP = 32;
constexpr unsigned EVENT_WHEEL = 33;
constexpr unsigned EVENT_WINDOW_MOVE = 34;
constexpr unsigned EVENT_MESSAGE = 35;
constexpr unsigned EVENT_FOCUS_GAINED = 36;
constexpr unsigned EVENT_DISPLAY_SIZE = 37;
constexpr unsigned EVENT_STARTED = 38;
constexpr unsigned EVENT_TIMER = 39;
constexpr unsigned EVENTS = 40;
constexpr unsigned EVENT_MARKER = 40;
constexpr unsigned EVENT_FRAME_RECORD = 41;
constexpr unsigned EVENT_IDS = 42;

// The payload size of each id below EVENT_IDS; EVENT_SIZE_VARIABLE marks
// the ids whose records carry their own size.
constexpr unsigned EVENT_SIZE_VARIABLE = 0xFFFFFFFF;
unsigned EventPayloadSize (unsigned id);

// Keys and buttons of the input events.
constexpr unsigned KEYS = 117;
constexpr unsigned BUTTONS = 5;

// Modifier bits (engine keys 0, 1 and 2 held).
constexpr uint32_t EVENT_MODIFIER_ALT = 1;
constexpr uint32_t EVENT_MODIFIER_CTRL = 2;
constexpr uint32_t EVENT_MODIFIER_SHIFT = 4;

// Dispatch modes.
constexpr uint32_t EVENT_MODE_REPLAYED = 1; // replayed from the stream
constexpr uint32_t EVENT_MODE_SOURCE = 2; // originated live

// What every handler receives beside the payload.
struct EventHdr {
    uint32_t mode;
    uint32_t id;
    uint32_t bytes; // the payload size
    uint32_t * stop; // write 1 to stop the dispatch after this handler
    void * param; // the frame record for EVENT_FRAME, else null
};

using FEventHandler = void (*)(const EventHdr & hdr, const void * data);

// Payloads.

// EVENT_CHAR, EVENT_IME_CHAR, EVENT_KEY_DOWN, EVENT_KEY_UP.
struct EventKey {
    uint32_t key; // character (low 16 bits) or engine key
    uint32_t repeat;
    uint32_t modifiers;
};
static_assert(sizeof(EventKey) == 12);

// EVENT_MOUSE_DELTA, EVENT_BUTTON_DOWN, EVENT_MOUSE_MOVE, EVENT_BUTTON_UP,
// EVENT_WHEEL. x and y are fractions of the display from its bottom-left
// corner (a movement for EVENT_MOUSE_DELTA).
struct EventMouse {
    uint32_t button; // button, BUTTONS for none, or the wheel delta
    uint32_t flag; // 1 for a double-click
    float x;
    float y;
    uint32_t buttons; // held buttons
    uint32_t modifiers;
};
static_assert(sizeof(EventMouse) == 24);

// EVENT_CLOCK_START, followed by `bytes` bytes of the creator's parameters.
struct EventClockStart {
    uint32_t fileTimeLow;
    uint32_t fileTimeHigh;
    uint32_t clock;
    uint32_t bytes;
};
static_assert(sizeof(EventClockStart) == 16);

// EVENT_MESSAGE, followed by `bytes` bytes.
struct EventMessage {
    uint32_t code;
    uint32_t source; // non-zero: delivered during a replay too
    uint32_t bytes;
};
static_assert(sizeof(EventMessage) == 12);

// The extra pointer of EVENT_FRAME. Handlers may lower the interval (ms) to
// be stepped again sooner; the first two words are recorded after the
// frame and compared on replay.
struct EventFrameRecord {
    uint32_t first;
    uint32_t second;
    uint32_t interval;
};
static_assert(sizeof(EventFrameRecord) == 12);

// EVENT_PLAYBACK_MISMATCH.
struct EventPlaybackMismatch {
    uint32_t recordedFirst;
    uint32_t recordedSecond;
    uint32_t currentFirst;
    uint32_t currentSecond;
};
static_assert(sizeof(EventPlaybackMismatch) == 16);

// The payload of a timer's handler call.
struct EventTimerData {
    uint32_t param;
    float seconds; // since the timer was set
};
static_assert(sizeof(EventTimerData) == 8);

// EVENT_DISPLAY_SIZE.
struct EventSize {
    uint32_t width;
    uint32_t height;
};
static_assert(sizeof(EventSize) == 8);

// EVENT_IME_STATUS.
struct EventImeStatus {
    uint32_t origin; // 0 input-method manager, 1 text services
    uint32_t status;
    uint32_t language;
};
static_assert(sizeof(EventImeStatus) == 12);

// EVENT_IME_CANDIDATE_CHANGE and _OPEN, followed by `count` zero-terminated
// UTF-16 texts in `textBytes` bytes.
struct EventImeCandidates {
    uint32_t vertical;
    uint32_t total;
    uint32_t languageFlag;
    uint32_t selected;
    uint32_t pageStart;
    uint32_t pageSize;
    uint32_t count;
    uint32_t textBytes;
};
static_assert(sizeof(EventImeCandidates) == 32);

// EVENT_IME_READING, followed by `chars` entries {UTF-16 character, 0}.
struct EventImeReading {
    uint32_t horizontal;
    uint32_t chars;
    uint32_t marked;
    uint32_t bytes; // 4 * chars
};
static_assert(sizeof(EventImeReading) == 16);

// EVENT_IME_COMPOSITION, followed by `textBytes` bytes of UTF-16 text and
// `clauses` clauses {start, end, attribute}.
struct EventImeComposition {
    uint32_t start;
    uint32_t end;
    uint32_t cursor;
    uint32_t composing;
    uint32_t korean;
    uint32_t clauses;
    uint32_t textBytes;
    uint32_t clauseBytes; // 12 * clauses
    uint32_t totalBytes; // textBytes + clauseBytes
};
static_assert(sizeof(EventImeComposition) == 36);

// Contexts and the dispatcher.

// A range of the creator's parameter block that holds a secret (the
// account's password): a recording stores zeros in its place.
struct EventSecret {
    unsigned offset;
    unsigned bytes;
};
constexpr unsigned EVENT_MAX_SECRETS = 4;

// The longest record file name, terminator included.
constexpr unsigned EVENT_RECORD_FILE_CHARS = 260;

// Secret input: while set on the calling thread's context (a password box
// has the focus), its recording stores the placeholder '*' for every typed
// character and KEY_OTHER for every key that types one, so a recording
// holds no character of the secret. Replays are unchanged by it.
constexpr wchar_t EVENT_SECRET_PLACEHOLDER = L'*';
void EventSetSecretInput (bool secret);
bool EventIsSecretInput ();

// Creates the interactive (game) context on a thread without a property
// context. Its first step hands the clock-start event, which carries the
// parameter block, to createHandler. With a record file name, the run is
// recorded and saved to that file when the context quits; the secret
// ranges of the parameter block are zeroed in the recording.
void EventContextCreate (FEventHandler createHandler, unsigned paramBytes, const void * paramData, const wchar_t recordFilename[] = nullptr, const EventSecret secrets[] = nullptr, unsigned secretCount = 0);

// Creates a context that replays a recording and quits at its end. False,
// with the reason logged, when the file is missing, not a recording or
// from another build, or every context is quitting.
[[nodiscard]] bool EventContextCreatePlayback (FEventHandler createHandler, const wchar_t recordFilename[]);

// The calling thread's context, or null.
EventContext * EventContextGetActive ();
bool EventIsPlayback ();
void EventContextSetMapId (unsigned mapId);

// Frames per second for interactive contexts; 0 for no limit.
void EventSetFrameRateLimit (unsigned framesPerSecond);

// Called once when the interactive context is destroyed.
void EventSetShutdownCallback (void (*callback)());

// Makes every context quit at its next step (ignored inside a replay);
// with no context alive, requests the platform's shutdown at once.
void EventQuitAll ();

// Queues the quit event in the calling thread's context.
void EventPostQuit ();

// The dispatcher: runs the due contexts and returns the ms the worker may
// wait (EXE_IDLE_NO_WISH for none). threadId is non-zero and differs
// between worker threads.
unsigned EventIdleProc (unsigned now, unsigned threadId);

// Handlers and timers, on the calling thread's context.

// Handlers of higher priority run first; equal priorities in registration
// order. Handlers may register and unregister handlers during a dispatch.
void EventRegister (unsigned id, FEventHandler handler, int priority);
// Removes the first registration of handler for id.
void EventUnregister (unsigned id, FEventHandler handler);

// Calls handler once, at the first frame at least `seconds` later on the
// context's time base, with an all-zero header and EventTimerData.
void EventSetTimer (float seconds, FEventHandler handler, uint32_t param);
void EventKillTimer (FEventHandler handler, uint32_t param);

// Posting, from any thread.

// The largest payload of a post: the queue stores a record's size in 16
// bits, the message header included.
constexpr unsigned EVENT_MAX_POST_BYTES = 65535 - sizeof(EventMessage);

// Queues EVENT_MESSAGE {code, source, bytes} + data. False when the
// context has quit or the post is larger than EVENT_MAX_POST_BYTES (it is
// then refused and logged). In a replay a post with source 0 is dropped
// and reported as delivered.
[[nodiscard]] bool EventPost (EventContext * context, unsigned source, unsigned code, const void * data, unsigned bytes);

// Queues the complete recorded records at the start of data (the records
// of a recording after its header); *bytes receives the bytes consumed.
// False when the stream queue has closed.
bool EventPostStream (EventContext * context, const void * data, unsigned * bytes);

// Signals a sync marker: recorded while live; during a replay it lets the
// replay pass the marker's record.
void EventSignalMarker (EventContext * context, unsigned marker);

// Input state, as the dispatched events left it.

bool EventIsKeyDown (unsigned key);
bool EventIsButtonDown (unsigned button);
// The toggle state now (Caps Lock only).
bool EventIsKeyToggled (unsigned key);
void EventGetScreenSize (EventSize * size);

// The input-method state.
struct EventImeState {
    uint32_t ignored;
    uint32_t status;
    uint32_t language;
};
unsigned EventGetImeStatus ();
unsigned EventGetImeLanguage ();
void EventSetImeState (const EventImeState & state);

// Relative mouse mode while button is held: hides the cursor and queues
// EVENT_CURSOR_SHOW {0}.
void EventCaptureMouse (unsigned button);

// The crash reporter's part in the guard around each step, in the crash
// reporter's own forms (ErrFilterBreakpoint, ErrReportAddSection,
// ErrHandleException). Until it installs them, a lone breakpoint
// instruction resumes and any other exception that leaves a step goes
// straight to the process's top-level filter.
struct EventCrashHooks {
    // -1 when the breakpoint was stepped over, else 1.
    long (*filterBreakpoint)(_EXCEPTION_POINTERS * ep);
    void (*addSection)(const char title[], const char text[]);
    long (*handleException)(_EXCEPTION_POINTERS * ep);
};
void EventSetCrashHooks (const EventCrashHooks * hooks); // null restores the defaults
