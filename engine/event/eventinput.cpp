// Input: the translation of the platform's input records into events, and
// the input state as the dispatched events leave it.
//
// Both states are process-wide and touched only by the thread that runs
// the interactive context's steps.
#include "engine/event/eventlocal.h"

#include "base/os/win32/osinput.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"

#include <limits>

namespace {

// What the translation needs to know about the input so far.
struct TranslationState {
    // Keys reported down and not yet up. KeyUp drops a release whose bit is clear here, and
    // Deactivate walks the bits to release what is still held.
    CBitArray keys;
    // Bit n is set while the key with code n is held, for the codes up to KEY_SHIFT. Key,
    // character and mouse events are stamped with this value.
    uint32_t modifiers = 0;
    uint32_t buttons = 0;
    // Last absolute position in normalized units. ButtonDown sets x to infinity during a capture,
    // which marks the horizontal position as unknown.
    float x = 0;
    float y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // The buttons that hold the mouse capture, one bit each. Non-zero switches mouse moves from
    // positions to movements and makes the wheel ignored.
    uint32_t captured = 0;
    uint32_t imeStatus = 0;
    uint32_t imeLanguage = 0;
};

// The input state as dispatched, for the queries.
struct AsyncState {
    CBitArray keys;
    float x = 0;
    float y = 0;
    // One bit per held button, copied from the last raised mouse event that carries a position. It
    // lags behind the translation's buttons while events wait in a queue.
    uint32_t buttonState = 0;
    uint32_t modifiers = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

TranslationState s_translationState;
AsyncState s_asyncState;
TranslationState * const s_translation = &s_translationState;

// The data comes before its size here, the reverse of the queue's own Append. The queue's result
// is not passed on, so callers do not learn of a refused record.
void Append (CEventQueue * queue, unsigned id, const void * data, unsigned bytes) {
    queue->Append(id, bytes, data);
}

void AppendNone (CEventQueue * queue, unsigned id) {
    queue->Append(id, 0, nullptr);
}

// Pixel column to a fraction of the width: 400 of 800 gives 0.5. Without a size yet the result is
// 0, which avoids the division by zero.
float NormalX (int32_t x) {
    const TranslationState & t = *s_translation;
    return t.width ? (float)x / (float)t.width : 0.0f;
}

// Flips the axis so that 0 is the bottom row. With a height of 600, row 599 gives 1 - 600/600 = 0
// and row 299 gives 1 - 300/600 = 0.5; row 0 stays just below 1.
float NormalY (int32_t y) {
    const TranslationState & t = *s_translation;
    return t.height ? 1.0f - (float)(y + 1) / (float)t.height : 0.0f;
}

// Callers pass the button mask as it is to appear in the event, so they update their own mask
// first. The modifiers come from the translation state at this moment.
void AppendMouse (CEventQueue * queue, unsigned id, uint32_t button, uint32_t flag, float x, float y, uint32_t buttons) {
    EventMouse mouse = { button, flag, x, y, buttons, s_translation->modifiers };
    Append(queue, id, &mouse, sizeof(mouse));
}

void AppendCursorShow (CEventQueue * queue, uint32_t shown) {
    Append(queue, EVENT_CURSOR_SHOW, &shown, sizeof(shown));
}

void KeyDown (CEventQueue * queue, uint32_t key, uint32_t value) {
    TranslationState & t = *s_translation;
    if (key >= KEYS)
        return;
    t.keys.BitArraySetBit(key);
    // Codes up to KEY_SHIFT are the modifier keys, and their code doubles as the bit number. The
    // mask changes before the event is built, so the press of Shift already carries the Shift bit.
    if (key <= KEY_SHIFT)
        t.modifiers |= 1u << key;
    EventKey event = { key, value, t.modifiers };
    Append(queue, EVENT_KEY_DOWN, &event, sizeof(event));
}

void KeyUp (CEventQueue * queue, uint32_t key, uint32_t value) {
    TranslationState & t = *s_translation;
    if (key >= KEYS)
        return;
    if (!t.keys.BitArrayTest(key)) {
        // The window system reports no press of Print Screen.
        if (key != KEY_PRINT_SCREEN)
            return;
        // Makes up the missing press, so handlers see a down and up pair and the key's bit is set
        // before it is cleared below.
        KeyDown(queue, key, 0);
    }
    t.keys.BitArrayClearBit(key);
    // Cleared before the event is built, so the release of a modifier no longer carries its own
    // bit.
    if (key <= KEY_SHIFT)
        t.modifiers &= ~(1u << key);
    EventKey event = { key, value, t.modifiers };
    Append(queue, EVENT_KEY_UP, &event, sizeof(event));
}

void ButtonDown (CEventQueue * queue, const OsInputMsg & input) {
    TranslationState & t = *s_translation;
    uint32_t bit = 1u << input.code;
    if (input.code >= BUTTONS || (t.buttons & bit))
        return;
    if (t.captured) {
        // A captured mouse has no meaningful position. Infinity also differs from every normalized
        // column, so the first move after the capture is reported even if it lands on the old
        // pixel. y keeps its last value.
        t.x = std::numeric_limits<float>::infinity();
    } else {
        t.x = NormalX(input.x);
        t.y = NormalY(input.y);
    }
    t.buttons |= bit;
    AppendMouse(queue, EVENT_BUTTON_DOWN, input.code, input.value, t.x, t.y, t.buttons);
}

void MouseMove (CEventQueue * queue, const OsInputMsg & input) {
    TranslationState & t = *s_translation;
    // During a capture the input's x and y are movements. They are scaled by the size without the
    // pixel offset of NormalY, and y changes sign: -5 at a height of 50 gives +0.1. The stored
    // position is left alone.
    if (t.captured) {
        float dx = t.width ? (float)input.x / (float)t.width : 0.0f;
        float dy = t.height ? -(float)input.y / (float)t.height : 0.0f;
        AppendMouse(queue, EVENT_MOUSE_DELTA, BUTTONS, 0, dx, dy, t.buttons);
        return;
    }
    float x = NormalX(input.x);
    float y = NormalY(input.y);
    // Repeated moves to the same place make no event. The exact comparison works because equal
    // pixels and an equal size give equal floats.
    if (x == t.x && y == t.y)
        return;
    t.x = x;
    t.y = y;
    AppendMouse(queue, EVENT_MOUSE_MOVE, BUTTONS, 0, x, y, t.buttons);
}

void ButtonUp (CEventQueue * queue, const OsInputMsg & input) {
    TranslationState & t = *s_translation;
    uint32_t bit = 1u << input.code;
    if (input.code >= BUTTONS || !(t.buttons & bit))
        return;
    // The released button held a capture. The event then repeats the stored position, since the
    // input's coordinates are not used as one.
    if (t.captured & bit) {
        t.captured &= ~bit;
        // The platform cursor returns when the last captured button is released, while the cursor
        // event below is queued for each captured button.
        if (!t.captured)
            EventOps().showCursor();
        AppendCursorShow(queue, 1);
    } else {
        t.x = NormalX(input.x);
        t.y = NormalY(input.y);
    }
    t.buttons &= ~bit;
    AppendMouse(queue, EVENT_BUTTON_UP, input.code, 0, t.x, t.y, t.buttons);
}

void CaptureLost (CEventQueue * queue) {
    TranslationState & t = *s_translation;
    if (t.captured) {
        EventOps().showCursor();
        t.captured = 0;
        AppendCursorShow(queue, 1);
    }
    for (uint32_t button = 0; button < BUTTONS; ++button) {
        // Every release carries an empty button mask, even when several buttons were held, and the
        // last known position. The stored mask is cleared after the loop because the loop reads
        // it.
        if (t.buttons & (1u << button))
            AppendMouse(queue, EVENT_BUTTON_UP, button, 0, t.x, t.y, 0);
    }
    t.buttons = 0;
}

// Releases all held keys in rising key order. It builds the events itself instead of calling
// KeyUp, so each one carries modifiers 0 whatever is still to be released.
void Deactivate (CEventQueue * queue) {
    TranslationState & t = *s_translation;
    for (uint32_t key = 0; key < KEYS; ++key) {
        if (!t.keys.BitArrayTest(key))
            continue;
        EventKey event = { key, 0, 0 };
        Append(queue, EVENT_KEY_UP, &event, sizeof(event));
    }
    // Emptying the set makes a late key-up for one of these keys count as unmatched, so it is not
    // reported twice.
    t.keys.ArraySetAlloc(0, 0);
    t.modifiers = 0;
}

// An input method's data block: its header and as many bytes as the
// header's byte count says, then the block is freed.
void AppendBlock (CEventQueue * queue, unsigned id, const OsInputMsg & input, unsigned headerBytes, unsigned countWord) {
    const uint8_t * block = reinterpret_cast<const uint8_t *>(input.data);
    if (!block)
        return;
    // countWord is the index of the 32-bit header word with the byte count of what follows: index
    // 7 reads the bytes at offset 28.
    queue->Append(id, headerBytes, block, EventWord(block, countWord), block + headerBytes);
    MemFree(const_cast<uint8_t *>(block));
}

// Frees the block like AppendBlock, but inserts a word the block lacks: the sum of its two
// trailing byte counts, between the 32-byte header and the data. Counts of 4 and 12 give a total
// of 16 and a record of 32 + 4 + 16 = 52 bytes.
void AppendComposition (CEventQueue * queue, const OsInputMsg & input) {
    const uint8_t * block = reinterpret_cast<const uint8_t *>(input.data);
    if (!block)
        return;
    uint32_t total = EventWord(block, 6) + EventWord(block, 7);
    EventPiece pieces[3] = { { block, 32 }, { &total, sizeof(total) }, { block + 32, total } };
    // The overload for pieces takes the source mark as an argument, so it is read from the queue's
    // flags here.
    queue->Append(EVENT_IME_COMPOSITION, pieces, 3, queue->MarksSource());
    MemFree(const_cast<uint8_t *>(block));
}

} // namespace

//===========================================================================
void EventInputResetForTest () {
    // Assigned in place, so s_translation keeps pointing at the live state.
    s_translationState = TranslationState();
    s_asyncState = AsyncState();
}

void EventInputSetImeStatus (uint32_t status, uint32_t language) {
    s_translation->imeStatus = status;
    s_translation->imeLanguage = language;
}

void EventPumpOsInput (CEventQueue * queue) {
    unsigned quit = 0;
    // Collects the platform's messages first, until none are left or a quit arrives. Translation
    // starts after that.
    while (OsInputPumpMessages(&quit) && !quit) {
    }
    OsInputMsg input;
    while (OsInputNextMessage(&input))
        EventFromOsInput(input, queue);
    // Goes last because a quit record closes the queue, which would refuse the input that came
    // before it.
    if (quit)
        AppendNone(queue, EVENT_QUIT);
}

void EventFromOsInput (const OsInputMsg & input, CEventQueue * queue) {
    TranslationState & t = *s_translation;
    switch (input.kind) {
        case OSINPUT_CHAR:
        case OSINPUT_IME_CHAR: {
            // Keeps the low 16 bits of the code, one UTF-16 unit: 0x10041 becomes 0x41.
            EventKey event = { input.code & 0xFFFF, input.value, t.modifiers };
            Append(queue, input.kind == OSINPUT_CHAR ? EVENT_CHAR : EVENT_IME_CHAR, &event, sizeof(event));
            break;
        }
        case OSINPUT_GRAPHICS_START:
            AppendNone(queue, EVENT_DEVICE_ERROR);
            break;
        case OSINPUT_GRAPHICS_RESTORED:
            AppendNone(queue, EVENT_DEVICE_NOTIFY);
            break;
        case OSINPUT_IME_CANDIDATE_CHANGE:
            AppendBlock(queue, EVENT_IME_CANDIDATE_CHANGE, input, sizeof(EventImeCandidates), 7);
            break;
        case OSINPUT_IME_CANDIDATE_OPEN:
            AppendBlock(queue, EVENT_IME_CANDIDATE_OPEN, input, sizeof(EventImeCandidates), 7);
            break;
        case OSINPUT_IME_CANDIDATE_CLOSE:
            AppendNone(queue, EVENT_IME_CANDIDATE_CLOSE);
            break;
        case OSINPUT_IME_STATUS: {
            // Stored at translation time, so the status queries answer with the new values before
            // the event is dispatched.
            t.imeStatus = input.code;
            t.imeLanguage = input.value;
            EventImeStatus event = { (uint32_t)input.x, input.code, input.value };
            Append(queue, EVENT_IME_STATUS, &event, sizeof(event));
            break;
        }
        case OSINPUT_IME_READING:
            AppendBlock(queue, EVENT_IME_READING, input, sizeof(EventImeReading), 3);
            break;
        case OSINPUT_IME_READING_CLOSE:
            AppendNone(queue, EVENT_IME_READING_CLOSE);
            break;
        case OSINPUT_IME_SELECTION: {
            uint32_t event[3] = { (uint32_t)input.x, input.code, input.value };
            Append(queue, EVENT_IME_SELECTION, event, sizeof(event));
            break;
        }
        case OSINPUT_IME_COMPOSITION:
            AppendComposition(queue, input);
            break;
        case OSINPUT_KEY_DOWN:
            KeyDown(queue, input.code, input.value);
            break;
        case OSINPUT_KEY_UP:
            KeyUp(queue, input.code, input.value);
            break;
        case OSINPUT_FOCUS_LOST:
            AppendNone(queue, EVENT_FOCUS_LOST);
            break;
        case OSINPUT_BUTTON_DOWN:
            ButtonDown(queue, input);
            break;
        case OSINPUT_MOUSE_LEAVE:
            AppendNone(queue, EVENT_MOUSE_LEAVE);
            break;
        case OSINPUT_MOUSE_MOVE:
            MouseMove(queue, input);
            break;
        case OSINPUT_BUTTON_UP:
            ButtonUp(queue, input);
            break;
        case OSINPUT_CAPTURE_LOST:
            CaptureLost(queue);
            break;
        case OSINPUT_WHEEL:
            if (t.captured)
                break;
            t.x = NormalX(input.x);
            t.y = NormalY(input.y);
            // The wheel has no button, so the button field carries the rotation, for example -120
            // as an unsigned word.
            AppendMouse(queue, EVENT_WHEEL, input.code, 0, t.x, t.y, t.buttons);
            break;
        case OSINPUT_WINDOW_MOVE: {
            int32_t event[2] = { input.x, input.y };
            Append(queue, EVENT_WINDOW_MOVE, event, sizeof(event));
            break;
        }
        case OSINPUT_APP_ACTIVATE: {
            uint32_t active = input.code ? 1 : 0;
            Append(queue, EVENT_APP_ACTIVATE, &active, sizeof(active));
            break;
        }
        case OSINPUT_ACTIVATE:
            // Makes no event of its own. Losing activation releases the held keys, because their
            // key-ups may go to another window.
            if (!input.code)
                Deactivate(queue);
            break;
        case OSINPUT_FOCUS_GAINED:
            AppendNone(queue, EVENT_FOCUS_GAINED);
            break;
        case OSINPUT_SIZE: {
            // Set before the event is queued, so the positions of the inputs that follow are
            // scaled by the new size.
            t.width = (uint32_t)input.x;
            t.height = (uint32_t)input.y;
            EventSize event = { t.width, t.height };
            Append(queue, EVENT_DISPLAY_SIZE, &event, sizeof(event));
            break;
        }
        default:
            break;
    }
}

// Brings the dispatched state up to date from an event's payload, live or replayed. A payload
// shorter than its structure changes nothing, and EVENT_MOUSE_DELTA is left out, so movements
// alter neither position nor buttons.
void EventInputOnRaise (unsigned id, unsigned bytes, const void * data) {
    AsyncState & s = s_asyncState;
    switch (id) {
        case EVENT_KEY_DOWN:
        case EVENT_KEY_UP: {
            if (bytes < sizeof(EventKey))
                return;
            uint32_t key = EventWord(data, 0);
            if (key < KEYS) {
                if (id == EVENT_KEY_DOWN)
                    s.keys.BitArraySetBit(key);
                else
                    s.keys.BitArrayClearBit(key);
            }
            // Taken from the payload, not worked out from the key bits, and also for a key code
            // out of range.
            s.modifiers = EventWord(data, 2);
            break;
        }
        case EVENT_BUTTON_DOWN:
        case EVENT_MOUSE_MOVE:
        case EVENT_BUTTON_UP:
        case EVENT_WHEEL:
            if (bytes < sizeof(EventMouse))
                return;
            // Word indices into EventMouse: 2 and 3 are the position, 4 is the mask of held
            // buttons.
            s.x = EventFloat(data, 2);
            s.y = EventFloat(data, 3);
            s.buttonState = EventWord(data, 4);
            break;
        case EVENT_DISPLAY_SIZE:
            if (bytes < sizeof(EventSize))
                return;
            s.width = EventWord(data, 0);
            s.height = EventWord(data, 1);
            break;
        default:
            break;
    }
}

//===========================================================================
bool EventIsKeyDown (unsigned key) {
    ASSERT(key < KEYS);
    if (key >= KEYS)
        return false;
    return s_asyncState.keys.BitArrayTest(key);
}

bool EventIsButtonDown (unsigned button) {
    ASSERT(button < BUTTONS);
    if (button >= BUTTONS)
        return false;
    return (s_asyncState.buttonState >> button) & 1;
}

// Asks the platform directly, so the answer does not depend on the events dispatched so far.
bool EventIsKeyToggled (unsigned key) {
    ASSERT(key < KEYS);
    return OsInputIsCapsLock(key);
}

// The size of the last raised size event; 0 by 0 until there has been one.
void EventGetScreenSize (EventSize * size) {
    size->width = s_asyncState.width;
    size->height = s_asyncState.height;
}

// Reads the translation's state, unlike the key and button queries, so it can run ahead of the
// events still queued.
unsigned EventGetImeStatus () {
    return s_translation->imeStatus;
}

unsigned EventGetImeLanguage () {
    return s_translation->imeLanguage;
}

void EventSetImeState (const EventImeState & state) {
    s_translation->imeStatus = state.status;
    s_translation->imeLanguage = state.language;
}

// Starts relative mouse mode for a held button. Must run inside an event context, since the
// context comes from the current property context.
void EventCaptureMouse (unsigned button) {
    PropContext * property = PropContextGet();
    EventContext * context = property ? static_cast<EventContext *>(property->m_slots[PROP_SLOT_EVENT]) : nullptr;
    ASSERT(context);
    // In playback the real cursor stays untouched.
    if (context->m_flags & EVENT_CTX_PLAYBACK)
        return;
    ASSERT(s_asyncState.buttonState);
    if (!s_asyncState.buttonState)
        return;
    TranslationState & t = *s_translation;
    // The dispatched state may still show the button held when its release is already translated
    // and waiting in the queue. Capturing then would leave a capture with no release to end it, so
    // the translation's state decides.
    if (button >= BUTTONS || !(t.buttons & (1u << button)))
        return;
    if (!EventOps().hideCursor())
        return;
    t.captured |= 1u << button;
    // Goes to the current context's own queue, so handlers learn of the hidden cursor when that
    // queue is processed, not during this call.
    AppendCursorShow(&context->m_eventQueue, 0);
}
