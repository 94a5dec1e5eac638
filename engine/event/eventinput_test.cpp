// Window input to events, and the input state as dispatched.
#include "engine/event/eventtest.h"

#include "base/os/win32/osinput.h"
#include "base/rtl/math.h"
#include "base/rtl/testcatch.h"

#include <cmath>

#include <windows.h>

using namespace evtest;

namespace {

// An event reduced to its id and payload words, so expectations can be written as plain lists.
// Floats appear as their bit patterns.
struct Ev {
    unsigned id;
    std::vector<uint32_t> words;
};

// Copies whole words; one to three bytes left over at the end are dropped. A payload of odd length
// therefore has to be checked through its raw bytes.
std::vector<uint32_t> Words (const std::vector<uint8_t> & data) {
    std::vector<uint32_t> words(data.size() / 4);
    std::memcpy(words.data(), data.data(), words.size() * 4);
    return words;
}

class Input : public EventTest {
protected:
    CEventQueue m_queue;

    void SetUp () override {
        EventTest::SetUp();
        // Records then carry the source mark, which Take expects on each one.
        m_queue.m_flags |= EVENT_QUEUE_MARK_SOURCE;
    }

    // Hands one platform record straight to the translation, past the window messages. The data
    // field is 0, so the input method kinds that need a block would add nothing.
    void Feed (uint32_t kind, int32_t x = 0, int32_t y = 0, uint32_t code = 0, uint32_t value = 0) {
        OsInputMsg input = { kind, x, y, code, value, 0 };
        EventFromOsInput(input, &m_queue);
    }

    // Empties the queue, so each call returns what was added since the last one, in order.
    std::vector<Ev> Take () {
        std::vector<Ev> events;
        for (const Record & r : Drain(&m_queue)) {
            EXPECT_TRUE(r.source);
            events.push_back({ r.id, Words(r.data) });
        }
        return events;
    }
};

bool operator== (const Ev & a, const Ev & b) {
    return a.id == b.id && a.words == b.words;
}

// GoogleTest finds this function by its name and argument type and uses it to print mismatching
// events.
void PrintTo (const Ev & e, std::ostream * os) {
    *os << "{" << e.id << ":";
    for (uint32_t w : e.words)
        *os << " " << w;
    *os << "}";
}

constexpr uint32_t ALT = EVENT_MODIFIER_ALT;
// Equals 1 << KEY_SHIFT, the bit KeyDown sets for that key.
constexpr uint32_t SHIFT = EVENT_MODIFIER_SHIFT;

TEST_F(Input, WindowMessagesBecomeEvents) {
    // Raw window messages of a window without a handle, through the
    // platform's queue and the step of the game context.
    struct Case {
        const char * name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::vector<Ev> events;
    };
    // Bits 16 to 23 of a key message's lParam hold the scan code. Bit 30 tells that the key was
    // down before and bit 31 that it is being released, so the key-up cases set both with 3u <<
    // 30.
    const uint32_t A_SCAN = 0x1E << 16;
    const uint32_t SHIFT_SCAN = 0x2A << 16;
    // The cases share one translation state and depend on their order. The size of 800 by 600 must
    // come first: pixel (400, 299) then gives 400/800 = 0.5 and 1 - 300/600 = 0.5, and (200, 449)
    // gives 0.25 twice. The character carries SHIFT because it stands between Shift's press and
    // release, and the lost capture releases the right button that the double-click left held.
    const Case cases[] = {
        { "size", WM_SIZE, 0, MAKELPARAM(800, 600), { { EVENT_DISPLAY_SIZE, { 800, 600 } } } },
        { "key down", WM_KEYDOWN, 'A', A_SCAN | 1, { { EVENT_KEY_DOWN, { KEY_A, 0, 0 } } } },
        { "key repeat", WM_KEYDOWN, 'A', A_SCAN | 1 | (1 << 30), { { EVENT_KEY_DOWN, { KEY_A, OSINPUT_REPEAT, 0 } } } },
        { "shift down", WM_KEYDOWN, VK_SHIFT, SHIFT_SCAN | 1, { { EVENT_KEY_DOWN, { KEY_SHIFT, 0, SHIFT } } } },
        { "character", WM_CHAR, 'A', A_SCAN | 1, { { EVENT_CHAR, { 'A', 0, SHIFT } } } },
        { "control character", WM_CHAR, 8, 1, {} },
        { "shift up", WM_KEYUP, VK_SHIFT, (LPARAM)(SHIFT_SCAN | 1 | (3u << 30)), { { EVENT_KEY_UP, { KEY_SHIFT, OSINPUT_REPEAT, 0 } } } },
        { "key up", WM_KEYUP, 'A', (LPARAM)(A_SCAN | 1 | (3u << 30)), { { EVENT_KEY_UP, { KEY_A, OSINPUT_REPEAT, 0 } } } },
        { "button down", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 299), { { EVENT_BUTTON_DOWN, { 0, 0, MathFloatBits(0.5f), MathFloatBits(0.5f), 1, 0 } } } },
        { "move to the same pixel", WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(400, 299), {} },
        { "move", WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 449), { { EVENT_MOUSE_MOVE, { BUTTONS, 0, MathFloatBits(0.25f), MathFloatBits(0.25f), 1, 0 } } } },
        { "button up", WM_LBUTTONUP, 0, MAKELPARAM(0, 599), { { EVENT_BUTTON_UP, { 0, 0, MathFloatBits(0.0f), MathFloatBits(0.0f), 0, 0 } } } },
        { "double-click", WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(400, 299), { { EVENT_BUTTON_DOWN, { 2, 1, MathFloatBits(0.5f), MathFloatBits(0.5f), 4, 0 } } } },
        { "capture lost", WM_CAPTURECHANGED, 0, 0, { { EVENT_BUTTON_UP, { 2, 0, MathFloatBits(0.5f), MathFloatBits(0.5f), 0, 0 } } } },
        { "window moved", WM_MOVE, 0, MAKELPARAM(-10, 20), { { EVENT_WINDOW_MOVE, { (uint32_t)-10, 20 } } } },
        { "application active", WM_ACTIVATEAPP, TRUE, 0, { { EVENT_APP_ACTIVATE, { 1 } } } },
        { "application inactive", WM_ACTIVATEAPP, FALSE, 0, { { EVENT_APP_ACTIVATE, { 0 } } } },
        { "focus gained", WM_SETFOCUS, 0, 0, { { EVENT_FOCUS_GAINED, {} } } },
        { "focus lost", WM_KILLFOCUS, 0, 0, { { EVENT_FOCUS_LOST, {} } } },
        { "mouse left", WM_MOUSELEAVE, 0, 0, { { EVENT_MOUSE_LEAVE, {} } } },
        { "graphics device", OSINPUT_MSG_GRAPHICS_START, 0, 0, { { EVENT_DEVICE_ERROR, {} } } },
        { "window activated", WM_ACTIVATE, WA_ACTIVE, 0, {} },
    };
    EventContext * c = Create(EVENT_CTX_INTERACTIVE);
    Idle(1000);
    for (const Case & k : cases) {
        SCOPED_TRACE(k.name);
        OsInputPostMessage(nullptr, k.message, k.wParam, k.lParam);
        // Pumped by hand into the fixture's queue, so the context does not consume the events
        // before they are compared.
        In(c, [&] { EventPumpOsInput(&m_queue); });
        // An empty list is a real expectation too: it shows that the message was swallowed.
        EXPECT_EQ(Take(), k.events);
    }
    // The step pumps the input into the context's own queue.
    static std::vector<uint32_t> s_keys;
    // The handler is a lambda without captures, as a plain function pointer requires, so it
    // reports through a static. Clearing it keeps a repeated run of the test independent.
    s_keys.clear();
    In(c, [] { EventRegister(
                   EVENT_KEY_DOWN, [] (const EventHdr & hdr, const void * data) { s_keys.push_back(*static_cast<const uint32_t *>(data) | hdr.mode << 16); }, 0); });
    // The table has already released the key, so this press starts from a clean state, with bit 30
    // clear.
    OsInputPostMessage(nullptr, WM_KEYDOWN, 'A', A_SCAN | 1);
    Idle(1001);
    // The handler packs the key into the low half and the dispatch mode into the high half, so one
    // comparison covers both.
    EXPECT_EQ(s_keys, std::vector<uint32_t>{ KEY_A | EVENT_MODE_SOURCE << 16 });
    // True because the event was dispatched; translation alone does not change what this query
    // reads.
    EXPECT_TRUE(EventIsKeyDown(KEY_A));
}

TEST_F(Input, QuitMessageOfTheThreadQueuesTheQuitEvent) {
    // Posted to the thread, not to a window, so the message pump itself has to notice it.
    PostThreadMessageW(GetCurrentThreadId(), WM_QUIT, 0, 0);
    EventPumpOsInput(&m_queue);
    std::vector<Ev> events = Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, EVENT_QUIT);
    // The quit record closed the queue, so nothing can be appended behind it.
    EXPECT_TRUE(m_queue.m_flags & EVENT_QUEUE_CLOSED);
}

TEST_F(Input, KeysAndModifiers) {
    // A key-up without its key-down is dropped, except Print Screen's,
    // whose press the window system never reports.
    Feed(OSINPUT_KEY_UP, 0, 0, KEY_A, OSINPUT_REPEAT);
    EXPECT_TRUE(Take().empty());
    Feed(OSINPUT_KEY_UP, 0, 0, KEY_PRINT_SCREEN, OSINPUT_REPEAT);
    // The press is made up with value 0, while the release keeps the value it came with.
    EXPECT_EQ(Take(), (std::vector<Ev>{ { EVENT_KEY_DOWN, { KEY_PRINT_SCREEN, 0, 0 } }, { EVENT_KEY_UP, { KEY_PRINT_SCREEN, OSINPUT_REPEAT, 0 } } }));

    // Deactivation releases every held key in key order, modifiers 0.
    Feed(OSINPUT_KEY_DOWN, 0, 0, KEY_A, 0);
    Feed(OSINPUT_KEY_DOWN, 0, 0, KEY_SHIFT, 0);
    Feed(OSINPUT_KEY_DOWN, 0, 0, KEY_ALT, 0);
    // The bit above the low 16 must vanish from the event's character.
    Feed(OSINPUT_CHAR, 0, 0, 0x10041, 0);
    std::vector<Ev> down = Take();
    ASSERT_EQ(down.size(), 4u);
    EXPECT_EQ(down[1], (Ev{ EVENT_KEY_DOWN, { KEY_SHIFT, 0, SHIFT } }));
    EXPECT_EQ(down[2], (Ev{ EVENT_KEY_DOWN, { KEY_ALT, 0, SHIFT | ALT } }));
    EXPECT_EQ(down[3], (Ev{ EVENT_CHAR, { 0x41, 0, SHIFT | ALT } }));
    // Code 0 means the window was deactivated. The keys went down as A, Shift, Alt and come up as
    // Alt, Shift, A, which shows that key order counts and not the order of pressing.
    Feed(OSINPUT_ACTIVATE, 0, 0, 0);
    EXPECT_EQ(Take(), (std::vector<Ev>{ { EVENT_KEY_UP, { KEY_ALT, 0, 0 } }, { EVENT_KEY_UP, { KEY_SHIFT, 0, 0 } }, { EVENT_KEY_UP, { KEY_A, 0, 0 } } }));
    // The late release of a key that deactivation already released must add nothing. The character
    // after it shows that the modifiers were cleared as well.
    Feed(OSINPUT_KEY_UP, 0, 0, KEY_A, OSINPUT_REPEAT);
    Feed(OSINPUT_CHAR, 0, 0, 'b', 0);
    EXPECT_EQ(Take(), (std::vector<Ev>{ { EVENT_CHAR, { 'b', 0, 0 } } }));
}

// No size has been fed, so both coordinates take the zero branch instead of dividing by zero.
TEST_F(Input, PositionsAreZeroWhileTheDisplayHasNoSize) {
    Feed(OSINPUT_BUTTON_DOWN, 10, 20, OSINPUT_BUTTON_LEFT, 0);
    EXPECT_EQ(Take(), (std::vector<Ev>{ { EVENT_BUTTON_DOWN, { 0, 0, 0, 0, 1, 0 } } }));
    // The rotation travels in the button word as an unsigned number. The mask is still 1 because
    // the left button was not released.
    Feed(OSINPUT_WHEEL, 10, 20, (uint32_t)-120, 0);
    EXPECT_EQ(Take(), (std::vector<Ev>{ { EVENT_WHEEL, { (uint32_t)-120, 0, 0, 0, 1, 0 } } }));
}

TEST_F(Input, CapturedMouseGivesMovementsUntilItsButtonsAreReleased) {
    EventContext * c = Create(EVENT_CTX_INTERACTIVE);
    Idle(1000);
    // At 100 by 50, the press at (50, 24) lands on 50/100 = 0.5 and 1 - 25/50 = 0.5.
    Feed(OSINPUT_SIZE, 100, 50);
    Feed(OSINPUT_BUTTON_DOWN, 50, 24, OSINPUT_BUTTON_RIGHT, 0);
    // The dispatched state follows the raised events.
    In(c, [&] {
        // Raising the queued press puts the button into the dispatched state. Without this
        // EventCaptureMouse would stop at its assertion.
        for (const Record & r : Drain(&m_queue))
            EventRaise(c, r.id, (unsigned)r.data.size(), r.data.data(), r.source, false);
        EventCaptureMouse(OSINPUT_BUTTON_RIGHT);
    });
    EXPECT_EQ(F().hides, 1u);
    // The cursor event is in the context's own queue, not in the fixture's, because the capture
    // was requested from inside the context.
    std::vector<Record> queued = Drain(&c->m_eventQueue);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].id, EVENT_CURSOR_SHOW);
    EXPECT_EQ(Words(queued[0].data), std::vector<uint32_t>{ 0 });

    // A movement now: 10/100 = 0.1 to the right and 5/50 = 0.1 upwards, since the sign of y is
    // turned.
    Feed(OSINPUT_MOUSE_MOVE, 10, -5);
    Feed(OSINPUT_WHEEL, 50, 24, 120); // ignored while captured
    Feed(OSINPUT_BUTTON_DOWN, 0, 0, OSINPUT_BUTTON_LEFT, 0);
    std::vector<Ev> events = Take();
    // One movement and one press; the wheel record between them left nothing.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (Ev{ EVENT_MOUSE_DELTA, { BUTTONS, 0, MathFloatBits(0.1f), MathFloatBits(0.1f), 4, 0 } }));
    EXPECT_EQ(events[1].id, EVENT_BUTTON_DOWN);
    float x;
    // The payload is kept as words, so the bits are copied back into a float to test for infinity.
    std::memcpy(&x, &events[1].words[2], sizeof(x));
    EXPECT_TRUE(std::isinf(x) && x > 0);
    EXPECT_EQ(events[1].words[3], MathFloatBits(0.5f)); // y stays that of the last position

    // Releasing a button that is not captured shows nothing; releasing the
    // captured one brings the cursor back.
    Feed(OSINPUT_BUTTON_UP, 0, 0, OSINPUT_BUTTON_LEFT, 0);
    // The first event is the release itself. A cursor event would have come before it.
    EXPECT_EQ(Take()[0].id, EVENT_BUTTON_UP);
    Feed(OSINPUT_BUTTON_UP, 0, 0, OSINPUT_BUTTON_RIGHT, 0);
    events = Take();
    ASSERT_EQ(events.size(), 2u);
    // The cursor event comes ahead of the release that caused it.
    EXPECT_EQ(events[0], (Ev{ EVENT_CURSOR_SHOW, { 1 } }));
    EXPECT_EQ(events[1].id, EVENT_BUTTON_UP);
    EXPECT_EQ(F().shows, 1u);
}

TEST_F(Input, ReleasingOneOfTwoCapturedButtonsKeepsTheCursorHidden) {
    EventContext * c = Create(EVENT_CTX_INTERACTIVE);
    Idle(1000);
    Feed(OSINPUT_BUTTON_DOWN, 0, 0, OSINPUT_BUTTON_LEFT, 0);
    Feed(OSINPUT_BUTTON_DOWN, 0, 0, OSINPUT_BUTTON_RIGHT, 0);
    // Both presses must be raised before the captures, which then hold the mask 1 | 4 = 5.
    In(c, [&] {
        for (const Record & r : Drain(&m_queue))
            EventRaise(c, r.id, (unsigned)r.data.size(), r.data.data(), r.source, false);
        EventCaptureMouse(OSINPUT_BUTTON_LEFT);
        EventCaptureMouse(OSINPUT_BUTTON_RIGHT);
    });
    // Throws away the cursor events queued by the two captures, which are not under test here.
    Drain(&c->m_eventQueue);
    Feed(OSINPUT_BUTTON_UP, 0, 0, OSINPUT_BUTTON_LEFT, 0);
    EXPECT_EQ(Take()[0], (Ev{ EVENT_CURSOR_SHOW, { 1 } }));
    // The event is queued for each captured button, but the platform's cursor stays hidden while
    // the right button still holds the capture.
    EXPECT_EQ(F().shows, 0u);
    // Losing the capture shows the cursor and releases the held button.
    Feed(OSINPUT_CAPTURE_LOST);
    std::vector<Ev> events = Take();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (Ev{ EVENT_CURSOR_SHOW, { 1 } }));
    EXPECT_EQ(events[1].id, EVENT_BUTTON_UP);
    EXPECT_EQ(events[1].words[0], OSINPUT_BUTTON_RIGHT);
    EXPECT_EQ(events[1].words[4], 0u);
    EXPECT_EQ(F().shows, 1u);
}

TEST_F(Input, CaptureNeedsAButtonAsDispatched) {
    EventContext * c = Create(EVENT_CTX_INTERACTIVE);
    Idle(1000);
    // AssertionOf yields the text of the failed expression, so these checks also fix which
    // assertion comes first. Here a context exists but no button has been dispatched as held.
    In(c, [] { EXPECT_EQ(AssertionOf([] { EventCaptureMouse(0); }), "s_asyncState.buttonState"); });
    // Called outside a context, so the lookup gives null and the context assertion fires before
    // the button is looked at.
    EXPECT_EQ(AssertionOf([] { EventCaptureMouse(0); }), "context");
    // KEYS and BUTTONS are the first values out of range.
    EXPECT_EQ(AssertionOf([] { EventIsKeyDown(KEYS); }), "key < KEYS");
    EXPECT_EQ(AssertionOf([] { EventIsButtonDown(BUTTONS); }), "button < BUTTONS");
}

TEST_F(Input, InputMethodRecordsCarryTheirBlocks) {
    // A candidate list: header and two texts.
    const wchar_t texts[] = L"ab\0c";
    // Allocated with MemAlloc because the translation frees the block with MemFree; the test must
    // not free it again.
    uint32_t * block = static_cast<uint32_t *>(MemAlloc(32 + sizeof(texts), 0, __FILE__, __LINE__));
    // The last word, index 7, is the byte count of the texts. AppendBlock takes the length of the
    // second part from it.
    uint32_t header[8] = { 1, 2, 0, 0, 0, 10, 2, sizeof(texts) };
    std::memcpy(block, header, sizeof(header));
    std::memcpy(block + 8, texts, sizeof(texts));
    OsInputMsg input = { OSINPUT_IME_CANDIDATE_OPEN, 0, 0, 0, 0, (uintptr_t)block };
    EventFromOsInput(input, &m_queue);
    // A composition: the header gains its total before the text and clauses.
    uint32_t * comp = static_cast<uint32_t *>(MemAlloc(32 + 4 + 12, 0, __FILE__, __LINE__));
    // Words 6 and 7 are the two byte counts, 4 and 12, matching the four words of the tail below.
    uint32_t compHeader[8] = { 0, 2, 2, 1, 0, 1, 4, 12 };
    std::memcpy(comp, compHeader, sizeof(compHeader));
    const uint32_t tail[4] = { 0x00420041, 0, 2, 3 };
    std::memcpy(comp + 8, tail, sizeof(tail));
    input = { OSINPUT_IME_COMPOSITION, 0, 0, 0, 0, (uintptr_t)comp };
    EventFromOsInput(input, &m_queue);
    Feed(OSINPUT_IME_STATUS, 1, 0, 5, 0x411);

    std::vector<Record> records = Drain(&m_queue);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].id, EVENT_IME_CANDIDATE_OPEN);
    // The embedded zero does not end the copy: the length comes from the header's count, so both
    // texts and the final terminator are included.
    EXPECT_EQ(records[0].data.size(), 32 + sizeof(texts));
    EXPECT_TRUE(EventPayloadValid(records[0].id, records[0].data.data(), (unsigned)records[0].data.size()));
    EXPECT_EQ(records[1].id, EVENT_IME_COMPOSITION);
    // The ninth word, 16, is the inserted total of 4 + 12. The header before it and the tail after
    // it are unchanged.
    EXPECT_EQ(Words(records[1].data), (std::vector<uint32_t>{ 0, 2, 2, 1, 0, 1, 4, 12, 16, 0x00420041, 0, 2, 3 }));
    EXPECT_TRUE(EventPayloadValid(records[1].id, records[1].data.data(), (unsigned)records[1].data.size()));
    EXPECT_EQ(Words(records[2].data), (std::vector<uint32_t>{ 1, 5, 0x411 }));
    // The status record was never raised, so this shows that the query follows the translation and
    // not the dispatch.
    EXPECT_EQ(EventGetImeStatus(), 5u);
    EXPECT_EQ(EventGetImeLanguage(), 0x411u);
    EventSetImeState({ 0, 2, 0x412 });
    EXPECT_EQ(EventGetImeStatus(), 2u);
}

TEST_F(Input, ReplayedEventsSetTheDispatchedState) {
    EventContext * c = Create(EVENT_CTX_INTERACTIVE | EVENT_CTX_PLAYBACK);
    // The payload claims the Shift modifier although no press of Shift is replayed.
    EventKey key = { KEY_A, 0, SHIFT };
    // Button 1 with the mask 2, which is 1 << 1. The mask is what the button query reads.
    EventMouse mouse = { 1, 0, 0.25f, 0.75f, 2, 0 };
    EventSize size = { 640, 480 };
    In(c, [&] {
        // Raised directly as replayed events, past the translation, so only the dispatched state
        // can answer the checks below.
        EventRaise(c, EVENT_KEY_DOWN, sizeof(key), &key, false, true);
        EventRaise(c, EVENT_BUTTON_DOWN, sizeof(mouse), &mouse, false, true);
        EventRaise(c, EVENT_DISPLAY_SIZE, sizeof(size), &size, false, true);
    });
    EXPECT_TRUE(EventIsKeyDown(KEY_A));
    // The modifier word of an event does not mark the key itself as held; that takes a key-down of
    // its own.
    EXPECT_FALSE(EventIsKeyDown(KEY_SHIFT));
    EXPECT_TRUE(EventIsButtonDown(1));
    EXPECT_FALSE(EventIsButtonDown(0));
    EventSize seen;
    EventGetScreenSize(&seen);
    EXPECT_EQ(seen.width, 640u);
    EXPECT_EQ(seen.height, 480u);
    // A movement in relative mode does not move the position; a key-up
    // clears the key.
    EventMouse delta = { BUTTONS, 0, 0.5f, 0.5f, 0, 0 };
    key.modifiers = 0;
    In(c, [&] {
        EventRaise(c, EVENT_MOUSE_DELTA, sizeof(delta), &delta, false, true);
        EventRaise(c, EVENT_KEY_UP, sizeof(key), &key, false, true);
    });
    // The mask 2 from the replayed press is still in place after the movement.
    EXPECT_TRUE(EventIsButtonDown(1));
    EXPECT_FALSE(EventIsKeyDown(KEY_A));
}

} // namespace
