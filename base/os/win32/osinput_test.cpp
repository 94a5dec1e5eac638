// Tests of the raw input queue and the translation of window messages.
// They need a window (an X display under Wine).
#include "base/os/win32/osinput.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "base/rtl/mem.h"
#include "base/rtl/testcatch.h"

namespace {

// A hidden top-level window of the test's own class.
class InputTest : public testing::Test {
protected:
    // Runs before the body of a fixture test. The class stays registered between tests, so a later
    // RegisterClassW may fail; its result is ignored because window creation needs just the class
    // name.
    void SetUp () override {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ZqInputTest";
        RegisterClassW(&wc);
        // Without WS_VISIBLE the window stays hidden, and a plain popup has no frame, so client
        // point 0,0 lies at screen point 100,120.
        m_window = CreateWindowW(L"ZqInputTest", L"input", WS_POPUP, 100, 120, 200, 150, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(m_window, nullptr);
        // The queue and the held-button mask live in the input module and outlast a test, so
        // leftovers are cleared before the body starts.
        Drain();
    }
    void TearDown () override {
        // Reading a queued WM_CLOSE destroys the window, so the drain comes first and the handle
        // is tested afterwards. Some tests have also destroyed the window by then.
        Drain();
        if (IsWindow(m_window))
            DestroyWindow(m_window);
        // Both settings are global to the module. Left in place, they would change key names and
        // message routing in the tests that follow.
        OsKeySetMapProc(nullptr);
        OsInputSetImeHooks(nullptr);
    }
    // Reads until the queue reports empty, then feeds a made-up capture loss straight to the
    // translation, which clears the mask of held buttons. That last result is ignored because it
    // is false when no button was held.
    static void Drain () {
        OsInputMsg msg;
        while (OsInputNextMessage(&msg)) {
        }
        // Leaves no button held.
        OsRawMsg raw = { nullptr, WM_CAPTURECHANGED, 0, 0, 0 };
        OsInputTranslate(raw, &msg);
    }
    // Goes around the queue, so a test sees the result of a single message. When this returns
    // false, the contents of out must not be relied on.
    bool Translate (UINT message, WPARAM wParam, LPARAM lParam, OsInputMsg * out) {
        OsRawMsg raw = { m_window, message, wParam, lParam, 0 };
        return OsInputTranslate(raw, out) != 0;
    }
    HWND m_window = nullptr;
};

// Packs the lParam of a key message: repeat count 1 in the low word, the scan code from bit 16,
// the extended flag in bit 24 and the previous key state in bit 30. Scan 0x1E with wasDown gives
// 0x401E0001. Bit 31, which marks a release, is left to the caller.
LPARAM KeyLParam (unsigned scan, bool extended, bool wasDown = false) {
    return (LPARAM)(1 | (scan << 16) | (extended ? 1u << 24 : 0) | (wasDown ? 1u << 30 : 0));
}

// Keys are found by their position (scan code) on the US layout, so the
// virtual key that the user's layout reports does not matter.
struct KeyCase {
    const char * name;
    WPARAM vKey;
    unsigned scan;
    // Separates keys that share a scan code: 0x1C is Enter without the flag and the pad's Enter
    // with it.
    bool extended;
    uint32_t key;
};
// Several rows come in pairs that differ in one input. VK_END with scan 0x4F is pad 1 or End
// depending on the extended flag, and 'A' gives a different key at scan 0x1E than at 0x10, so a
// translation that trusted the virtual key would fail here.
const KeyCase s_keyCases[] = {
    { "A", 'A', 0x1E, false, KEY_A },
    { "AZERTY A at the US Q position", 'A', 0x10, false, 'Q' },
    { "pad 1 with Num Lock off", VK_END, 0x4F, false, KEY_PAD_0 + 1 },
    { "End of the cursor block", VK_END, 0x4F, true, KEY_END },
    { "pad 5 with Num Lock off", VK_CLEAR, 0x4C, false, KEY_PAD_0 + 5 },
    { "F4", VK_F4, 0x3E, false, KEY_F4 },
    { "F1", VK_F1, 0x3B, false, KEY_F1 },
    { "Enter", VK_RETURN, 0x1C, false, KEY_ENTER },
    { "pad Enter", VK_RETURN, 0x1C, true, KEY_PAD_ENTER },
    { "left Ctrl", VK_CONTROL, 0x1D, false, KEY_CTRL },
    { "right Ctrl", VK_CONTROL, 0x1D, true, KEY_RIGHT_CTRL },
    { "right Alt", VK_MENU, 0x38, true, KEY_RIGHT_ALT },
    { "Shift", VK_SHIFT, 0x2A, false, KEY_SHIFT },
    { "Delete", VK_DELETE, 0x53, true, 19 },
    { "pad . with Num Lock off", VK_DELETE, 0x53, false, 92 },
    { "pad /", VK_DIVIDE, 0x35, true, 93 },
    { "/", VK_OEM_2, 0x35, false, 15 },
    { "0", '0', 0x0B, false, KEY_0 },
    { "Print Screen by virtual key", VK_SNAPSHOT, 0x37, true, KEY_PRINT_SCREEN },
    { "left Windows key is another key", VK_LWIN, 0x5B, true, KEY_OTHER },
};

TEST_F(InputTest, KeysAreTranslatedByPosition) {
    for (const KeyCase & c : s_keyCases) {
        SCOPED_TRACE(c.name);
        OsInputMsg down, up;
        // An assertion rather than an expectation, because the checks below would otherwise read a
        // record that was not filled in.
        ASSERT_TRUE(Translate(WM_KEYDOWN, c.vKey, KeyLParam(c.scan, c.extended), &down));
        EXPECT_EQ(down.kind, OSINPUT_KEY_DOWN);
        EXPECT_EQ(down.code, c.key);
        EXPECT_EQ(down.value, 0u);
        // A real key-up has both bit 31 and bit 30 set. Bit 30 is what makes the release carry
        // OSINPUT_REPEAT, while the first press above has it clear and reports 0.
        ASSERT_TRUE(Translate(WM_KEYUP, c.vKey, KeyLParam(c.scan, c.extended, true) | (1u << 31), &up));
        EXPECT_EQ(up.kind, OSINPUT_KEY_UP);
        EXPECT_EQ(up.code, c.key);
        EXPECT_EQ(up.value, OSINPUT_REPEAT);
    }
}

// Returning false for a system chord leaves the message unclaimed by the input queue. The refusal
// depends on message and key together: F4 is refused as WM_SYSKEYDOWN but accepted as WM_SYSKEYUP.
TEST_F(InputTest, SystemKeysAndInputMethodKeys) {
    OsInputMsg msg;
    // Alt+F4 and Alt+Enter stay with the system.
    EXPECT_FALSE(Translate(WM_SYSKEYDOWN, VK_F4, KeyLParam(0x3E, false), &msg));
    EXPECT_FALSE(Translate(WM_SYSKEYDOWN, VK_RETURN, KeyLParam(0x1C, false), &msg));
    // Their key-ups and other Alt chords are ordinary keys.
    ASSERT_TRUE(Translate(WM_SYSKEYUP, VK_F4, KeyLParam(0x3E, false, true), &msg));
    EXPECT_EQ(msg.kind, OSINPUT_KEY_UP);
    EXPECT_EQ(msg.code, KEY_F4);
    // The previous-state bit is set here, so the held key must come out as a repeat, just as with
    // an ordinary WM_KEYDOWN.
    ASSERT_TRUE(Translate(WM_SYSKEYDOWN, 'A', KeyLParam(0x1E, false, true), &msg));
    EXPECT_EQ(msg.kind, OSINPUT_KEY_DOWN);
    EXPECT_EQ(msg.value, OSINPUT_REPEAT);
    // A key that the input method is processing makes no record.
    EXPECT_FALSE(Translate(WM_KEYDOWN, VK_PROCESSKEY, KeyLParam(0x1E, false), &msg));
    // Scan code 0x1E would map to KEY_A, so VK_PROCESSKEY has to be tested before the lookup by
    // position.
    EXPECT_FALSE(Translate(WM_KEYUP, VK_PROCESSKEY, KeyLParam(0x1E, false), &msg));
}

// The rows sit on both sides of the limit: 32 is accepted, 31 is refused, and 127 is refused
// although it is above the limit. Characters from the input method pass the same filter but get a
// kind of their own.
TEST_F(InputTest, CharactersBelowSpaceAndDeleteAreDropped) {
    struct {
        UINT message;
        WPARAM ch;
        LPARAM lParam;
        // Whether a record is expected; kind and value mean nothing when this is false.
        bool made;
        uint32_t kind;
        uint32_t value;
    } const cases[] = {
        { WM_CHAR, 'a', 1, true, OSINPUT_CHAR, 0 },
        { WM_CHAR, 0x263A, 1 | (1 << 30), true, OSINPUT_CHAR, OSINPUT_REPEAT },
        { WM_CHAR, ' ', 1, true, OSINPUT_CHAR, 0 },
        { WM_CHAR, 31, 1, false, 0, 0 },
        { WM_CHAR, 127, 1, false, 0, 0 },
        { WM_CHAR, '\r', 1, false, 0, 0 },
        { OSINPUT_MSG_IME_CHAR, 0x4E2D, 1, true, OSINPUT_IME_CHAR, 0 },
        { OSINPUT_MSG_IME_CHAR, 8, 1, false, 0, 0 },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.message << " " << c.ch);
        OsInputMsg msg;
        ASSERT_EQ(Translate(c.message, c.ch, c.lParam, &msg), c.made);
        if (c.made) {
            EXPECT_EQ(msg.kind, c.kind);
            EXPECT_EQ(msg.code, c.ch);
            EXPECT_EQ(msg.value, c.value);
        }
    }
}

// Checks messages whose translation needs no earlier state. Coordinates arrive as two signed
// 16-bit halves: MAKELPARAM(-5, 10) has 0xFFFB in its low word, which must come out as -5 and not
// 65531. For WM_ACTIVATE the high word is set in both rows, so the inactive row has a nonzero
// wParam and still must give code 0.
TEST_F(InputTest, WindowMessagesMakeTheirRecords) {
    struct {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool made;
        uint32_t kind;
        int32_t x, y;
        uint32_t code;
    } const cases[] = {
        { WM_MOVE, 0, MAKELPARAM(-5, 10), true, OSINPUT_WINDOW_MOVE, -5, 10, 0 },
        { WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480), true, OSINPUT_SIZE, 640, 480, 0 },
        { WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 1), 0, true, OSINPUT_ACTIVATE, 0, 0, 1 },
        { WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0, true, OSINPUT_ACTIVATE, 0, 0, 0 },
        { WM_ACTIVATEAPP, 1, 0, true, OSINPUT_APP_ACTIVATE, 0, 0, 1 },
        { WM_ACTIVATEAPP, 0, 0, true, OSINPUT_APP_ACTIVATE, 0, 0, 0 },
        { WM_TIMER, 1, 0, true, OSINPUT_TIMER, 0, 0, 0 },
        { WM_DEVICECHANGE, 0x8000, 0, true, OSINPUT_DEVICE_CHANGE, 0, 0, 1 },
        { WM_DEVICECHANGE, 0x8004, 0, true, OSINPUT_DEVICE_CHANGE, 0, 0, 0 },
        { WM_DEVICECHANGE, 0x0007, 0, false, 0, 0, 0, 0 },
        { WM_SETFOCUS, 0, 0, true, OSINPUT_FOCUS_GAINED, 0, 0, 0 },
        { WM_KILLFOCUS, 0, 0, true, OSINPUT_FOCUS_LOST, 0, 0, 0 },
        { WM_MOUSELEAVE, 0, 0, true, OSINPUT_MOUSE_LEAVE, 0, 0, 0 },
        { OSINPUT_MSG_GRAPHICS_START, 0, 0, true, OSINPUT_GRAPHICS_START, 0, 0, 0 },
        { OSINPUT_MSG_GRAPHICS_RESTORED, 0, 0, true, OSINPUT_GRAPHICS_RESTORED, 0, 0, 0 },
        { WM_PAINT, 0, 0, false, 0, 0, 0, 0 },
        { WM_IME_COMPOSITION, 0, 0, false, 0, 0, 0, 0 },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << "message " << c.message << " wParam " << c.wParam);
        OsInputMsg msg;
        ASSERT_EQ(Translate(c.message, c.wParam, c.lParam, &msg), c.made);
        // A refused message leaves nothing to compare.
        if (!c.made)
            continue;
        EXPECT_EQ(msg.kind, c.kind);
        EXPECT_EQ(msg.x, c.x);
        EXPECT_EQ(msg.y, c.y);
        EXPECT_EQ(msg.code, c.code);
    }
}

// Unlike the other mouse messages, WM_MOUSEWHEEL carries screen coordinates. With the client
// origin at 100,120, point 7,9 is sent as 107,129 and must come back as 7,9.
TEST_F(InputTest, WheelPositionIsConvertedToClientCoordinates) {
    POINT pt = { 7, 9 };
    ASSERT_TRUE(ClientToScreen(m_window, &pt));
    OsInputMsg msg;
    // The distance is the signed high word of wParam: -240 travels as 0xFF10 and has to be
    // sign-extended.
    ASSERT_TRUE(Translate(WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)-240), MAKELPARAM(pt.x, pt.y), &msg));
    EXPECT_EQ(msg.kind, OSINPUT_WHEEL);
    EXPECT_EQ(msg.x, 7);
    EXPECT_EQ(msg.y, 9);
    // The code field is unsigned, so the cast recovers the negative distance.
    EXPECT_EQ((int32_t)msg.code, -240);
}

// Follows the held buttons through left, left and right, right, none. Capture is taken at the
// first press and given up at the last release, so a drag that leaves the window still gets its
// button-up.
TEST_F(InputTest, ButtonsCaptureTheMouseUntilTheLastIsReleased) {
    OsInputMsg msg;
    ASSERT_TRUE(Translate(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20), &msg));
    EXPECT_EQ(msg.kind, OSINPUT_BUTTON_DOWN);
    EXPECT_EQ(msg.code, OSINPUT_BUTTON_LEFT);
    EXPECT_EQ(msg.x, 10);
    EXPECT_EQ(msg.y, 20);
    EXPECT_EQ(msg.value, 0u);
    EXPECT_EQ(GetCapture(), m_window);

    // With the double-click message Windows replaces the second press, so it must count as a press
    // for the mask. Value 1 tells it from a plain press.
    ASSERT_TRUE(Translate(WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(11, 21), &msg));
    EXPECT_EQ(msg.code, OSINPUT_BUTTON_RIGHT);
    EXPECT_EQ(msg.value, 1u);

    // wParam is 0 although the right button is still down, so the capture kept below shows that
    // the held buttons are remembered from earlier messages and not read from this flag word.
    ASSERT_TRUE(Translate(WM_LBUTTONUP, 0, MAKELPARAM(12, 22), &msg));
    EXPECT_EQ(msg.kind, OSINPUT_BUTTON_UP);
    EXPECT_EQ(msg.code, OSINPUT_BUTTON_LEFT);
    EXPECT_EQ(GetCapture(), m_window) << "the right button is still held";

    ASSERT_TRUE(Translate(WM_RBUTTONUP, 0, MAKELPARAM(12, 22), &msg));
    EXPECT_EQ(msg.code, OSINPUT_BUTTON_RIGHT);
    EXPECT_EQ(GetCapture(), nullptr);

    // Both extra buttons share one message, and the high word of wParam tells which one it is.
    ASSERT_TRUE(Translate(WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON2), 0, &msg));
    EXPECT_EQ(msg.code, OSINPUT_BUTTON_X2);
    ASSERT_TRUE(Translate(WM_MBUTTONDOWN, 0, 0, &msg));
    EXPECT_EQ(msg.code, OSINPUT_BUTTON_MIDDLE);
    // X1 was not pressed before, yet its release still makes a record. X2 and the middle button
    // stay held here; the drain in TearDown clears them.
    ASSERT_TRUE(Translate(WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1), 0, &msg));
    EXPECT_EQ(msg.code, OSINPUT_BUTTON_X1);
}

TEST_F(InputTest, CaptureLossCountsOnlyWhileAButtonIsHeld) {
    OsInputMsg msg;
    // Relies on the drain in SetUp: with an empty mask the loss is not reported.
    EXPECT_FALSE(Translate(WM_CAPTURECHANGED, 0, 0, &msg));
    ASSERT_TRUE(Translate(WM_LBUTTONDOWN, MK_LBUTTON, 0, &msg));
    ASSERT_TRUE(Translate(WM_CAPTURECHANGED, 0, 0, &msg));
    EXPECT_EQ(msg.kind, OSINPUT_CAPTURE_LOST);
    // The mask is cleared: a second loss makes nothing, and the next press
    // takes the capture again.
    EXPECT_FALSE(Translate(WM_CAPTURECHANGED, 0, 0, &msg));
    // The losses above were made up, so the window still holds the real capture. It is dropped
    // here so that the last check proves a new capture and not the old one.
    ReleaseCapture();
    ASSERT_TRUE(Translate(WM_RBUTTONDOWN, MK_RBUTTON, 0, &msg));
    EXPECT_EQ(GetCapture(), m_window);
}

// Positions left of or above the client area are negative, as happens while the mouse is captured,
// so both halves must be read as signed.
TEST_F(InputTest, MouseMoveGivesTheClientPosition) {
    OsInputMsg msg;
    ASSERT_TRUE(Translate(WM_MOUSEMOVE, 0, MAKELPARAM(-3, 45), &msg));
    EXPECT_EQ(msg.kind, OSINPUT_MOUSE_MOVE);
    EXPECT_EQ(msg.x, -3);
    EXPECT_EQ(msg.y, 45);
}

// Five posted messages and one prepared record go in; four records come out. A read passes over
// messages that translate to nothing instead of reporting an empty queue for them.
TEST_F(InputTest, QueueReturnsTranslatedRecordsInOrderAndSkipsTheRest) {
    OsInputPostMessage(m_window, WM_PAINT, 0, 0);
    OsInputPostMessage(m_window, WM_CHAR, 'x', 1);
    OsInputPostMessage(m_window, WM_NCHITTEST, 0, 0);
    OsInputPostMessage(m_window, WM_KEYDOWN, 'A', KeyLParam(0x1E, false));
    OsInputPostMessage(m_window, WM_TIMER, 1, 0);

    // A record that the input-method layer prepared.
    auto * ready = (OsInputMsg *)ALLOC(sizeof(OsInputMsg));
    *ready = { OSINPUT_IME_COMPOSITION, 1, 2, 3, 4, 5 };
    // The prepared record travels as a pointer in the last field of the raw message. The test does
    // not free the block once it is posted.
    OsRawMsg raw = { m_window, OSINPUT_MSG_IME_RECORD, 0, 0, (uintptr_t)ready };
    EXPECT_EQ(OsInputPostRaw(raw), 1u);

    OsInputMsg msg;
    ASSERT_TRUE(OsInputNextMessage(&msg));
    EXPECT_EQ(msg.kind, OSINPUT_CHAR);
    EXPECT_EQ(msg.code, (uint32_t)'x');
    ASSERT_TRUE(OsInputNextMessage(&msg));
    EXPECT_EQ(msg.kind, OSINPUT_KEY_DOWN);
    EXPECT_EQ(msg.code, KEY_A);
    ASSERT_TRUE(OsInputNextMessage(&msg));
    EXPECT_EQ(msg.kind, OSINPUT_TIMER);
    ASSERT_TRUE(OsInputNextMessage(&msg));
    EXPECT_EQ(msg.kind, OSINPUT_IME_COMPOSITION);
    // The six fields were set to different values, so a swapped or missing field would show.
    EXPECT_EQ(msg.x, 1);
    EXPECT_EQ(msg.y, 2);
    EXPECT_EQ(msg.code, 3u);
    EXPECT_EQ(msg.value, 4u);
    EXPECT_EQ(msg.data, 5u);
    EXPECT_FALSE(OsInputNextMessage(&msg));

    // The emptied queue takes new messages from the start.
    OsInputPostMessage(m_window, WM_TIMER, 1, 0);
    // Reading to the end must not leave the queue stuck at its old position.
    ASSERT_TRUE(OsInputNextMessage(&msg));
    EXPECT_EQ(msg.kind, OSINPUT_TIMER);
    EXPECT_FALSE(OsInputNextMessage(&msg));
}

// A close request is carried out by the read itself and yields no record, so the call returns
// false even though the queue held a message.
TEST_F(InputTest, ReadCloseDestroysTheWindow) {
    OsInputPostMessage(m_window, WM_CLOSE, 0, 0);
    OsInputMsg msg;
    EXPECT_FALSE(OsInputNextMessage(&msg));
    EXPECT_FALSE(IsWindow(m_window));
}

// A message outlasts two flushes and is dropped at the third. The close has seen three when the
// window goes, while timer 2 was posted after the first flush and has seen two. Dropping an unread
// close must still act on it, or the user's request would be lost.
TEST_F(InputTest, UnreadCloseIsActedOnTwoFramesLater) {
    OsInputPostMessage(m_window, WM_TIMER, 1, 0);
    OsInputPostMessage(m_window, WM_CLOSE, 0, 0);
    OsInputFlushWindow(m_window);
    OsInputPostMessage(m_window, WM_TIMER, 2, 0);
    OsInputFlushWindow(m_window);
    EXPECT_TRUE(IsWindow(m_window)) << "messages survive two frames";
    OsInputFlushWindow(m_window);
    EXPECT_FALSE(IsWindow(m_window));
    // The message of the second frame is still there; the older ones are gone.
    OsInputMsg msg;
    ASSERT_TRUE(OsInputNextMessage(&msg));
    EXPECT_EQ(msg.kind, OSINPUT_TIMER);
    EXPECT_FALSE(OsInputNextMessage(&msg));
}

// Counts flushes per message: 'b' has seen two when it is read, 'c' has seen three and is gone,
// 'd' has seen two and remains. Messages already read do not come back after a flush.
TEST_F(InputTest, FlipKeepsUnreadMessagesOfTheLastTwoFrames) {
    OsInputMsg msg;
    OsInputPostMessage(m_window, WM_CHAR, 'a', 1);
    OsInputPostMessage(m_window, WM_CHAR, 'b', 1);
    OsInputFlushWindow(m_window);
    ASSERT_TRUE(OsInputNextMessage(&msg));
    EXPECT_EQ(msg.code, (uint32_t)'a');
    OsInputPostMessage(m_window, WM_CHAR, 'c', 1);
    // Drops what was read; 'b' is unread and one frame old.
    OsInputFlushWindow(m_window);
    ASSERT_TRUE(OsInputNextMessage(&msg));
    EXPECT_EQ(msg.code, (uint32_t)'b');
    OsInputPostMessage(m_window, WM_CHAR, 'd', 1);
    OsInputFlushWindow(m_window);
    OsInputFlushWindow(m_window);
    // 'c' was queued three flips ago and is gone; 'd' survives one more.
    ASSERT_TRUE(OsInputNextMessage(&msg));
    EXPECT_EQ(msg.code, (uint32_t)'d');
    EXPECT_FALSE(OsInputNextMessage(&msg));
    // Dropping ordinary messages must not touch the window; an unread close is what destroys it.
    EXPECT_TRUE(IsWindow(m_window));
}

// The input-method layer filters messages before they are queued and sees
// focus changes before their records are made.
unsigned s_filtered;
// One counter serves both the gained and the lost hook, so a total of 1 shows that just one of
// them ran.
unsigned s_focusCalls;
// A nonzero result means the layer has consumed the message, which then does not enter the queue.
unsigned FilterProcess (OsRawMsg * raw) {
    ++s_filtered;
    return raw->message == WM_IME_CHAR ? 1 : 0;
}
// Returning true makes the record filled here the result; false hands the message on to the normal
// translation.
bool RouteStatus (const OsRawMsg & raw, OsInputMsg * input) {
    if (raw.message != WM_INPUTLANGCHANGE)
        return false;
    input->kind = OSINPUT_IME_STATUS;
    input->code = (uint32_t)raw.lParam;
    return true;
}
void CountFocus () {
    ++s_focusCalls;
}

// Takes three messages through the hooks: WM_IME_CHAR is consumed when posted, WM_INPUTLANGCHANGE
// becomes a record made by the layer, and WM_SETFOCUS is translated normally with its hook called.
TEST_F(InputTest, InputMethodLayerSeesMessagesFirst) {
    OsInputImeHooks hooks = {};
    hooks.processMessage = FilterProcess;
    hooks.routeMessage = RouteStatus;
    // This test does not pump window messages, so the get and peek hooks just forward to the
    // system calls.
    hooks.getMessage = [] (void * msg, bool * swallow) { *swallow = false; return GetMessageW((MSG *)msg, nullptr, 0, 0); };
    hooks.peekMessage = [] (void * msg) { return PeekMessageW((MSG *)msg, nullptr, 0, 0, PM_NOREMOVE) != 0; };
    hooks.onFocusLost = CountFocus;
    hooks.onFocusGained = CountFocus;
    OsInputSetImeHooks(&hooks);
    // Static counters keep their values when the test is repeated in one process.
    s_filtered = s_focusCalls = 0;

    EXPECT_EQ(OsInputPostMessage(m_window, WM_IME_CHAR, 'x', 0), 1u);
    EXPECT_EQ(OsInputPostMessage(m_window, WM_INPUTLANGCHANGE, 0, 0x409), 0u);
    EXPECT_EQ(OsInputPostMessage(m_window, WM_SETFOCUS, 0, 0), 0u);
    // The consumed message counts too, because the filter runs before the decision to queue.
    EXPECT_EQ(s_filtered, 3u);

    OsInputMsg msg;
    ASSERT_TRUE(OsInputNextMessage(&msg));
    EXPECT_EQ(msg.kind, OSINPUT_IME_STATUS);
    EXPECT_EQ(msg.code, 0x409u);
    ASSERT_TRUE(OsInputNextMessage(&msg));
    EXPECT_EQ(msg.kind, OSINPUT_FOCUS_GAINED);
    EXPECT_EQ(s_focusCalls, 1u);
    EXPECT_FALSE(OsInputNextMessage(&msg));
}

// The first loop removes whatever window creation left in the thread's message queue.
TEST_F(InputTest, PumpDispatchesAndReportsQuit) {
    unsigned quit = 0;
    while (OsInputPumpMessages(&quit)) {
    }
    PostMessageW(m_window, WM_USER, 0, 0);
    // Windows hands out WM_QUIT after the posted messages, so WM_USER is dispatched first. The
    // loop below runs until nothing is left and does not stop at the quit flag.
    PostQuitMessage(0);
    unsigned handled = 0;
    while (OsInputPumpMessages(&quit))
        ++handled;
    // A lower limit, since the system may add messages of its own.
    EXPECT_GE(handled, 2u);
    EXPECT_EQ(quit, 1u);
}

// Needs no window, so it does not use the fixture. Precision control affects x87 arithmetic and
// not SSE, so the results depend on doubles being computed on the x87 unit.
TEST(InputFpu, PrecisionBitsAreSetAndRestored) {
    unsigned original = OsFpuGetPrecision();
    unsigned previous = OsFpuSetPrecision(0x000);
    EXPECT_EQ(previous, original);
    EXPECT_EQ(OsFpuGetPrecision(), 0x000u);
    // Divisions now round to single precision.
    volatile double one = 1.0, three = 3.0;
    double third = one / three;
    // One third has no finite binary form. A quotient already rounded to single precision survives
    // the trip through float unchanged, while a more precise one loses bits.
    EXPECT_EQ(third, (double)(float)third);
    EXPECT_EQ(OsFpuSetPrecision(0x300), 0x000u);
    EXPECT_EQ(OsFpuGetPrecision(), 0x300u);
    third = one / three;
    EXPECT_NE(third, (double)(float)third);
    // The setting belongs to the thread, so later tests would inherit it.
    OsFpuSetPrecision(original);
}

// A French layout: the letter positions of A/Q, Z/W and M/; differ from US.
unsigned AzertyMap (unsigned code, unsigned mapType, bool usLayout) {
    // One physical key: its position and the virtual key each layout puts there.
    struct Row {
        unsigned scan, us, fr;
    };
    static const Row rows[] = {
        { 0x10, 'Q', 'A' },
        { 0x1E, 'A', 'Q' },
        { 0x11, 'W', 'Z' },
        { 0x2C, 'Z', 'W' },
        { 0x27, VK_OEM_1, 'M' },
        { 0x32, 'M', VK_OEM_COMMA },
        { 0x12, 'E', 'E' },
    };
    for (const Row & r : rows) {
        // Picks the layout column. Scan 0x10 is 'Q' with usLayout and 'A' without.
        unsigned vKey = usLayout ? r.us : r.fr;
        if (mapType == MAPVK_VSC_TO_VK && code == r.scan)
            return vKey;
        if (mapType == MAPVK_VK_TO_VSC && code == vKey)
            return r.scan;
        if (mapType == MAPVK_VK_TO_CHAR && code == vKey)
            return vKey == VK_OEM_COMMA ? ',' : vKey == VK_OEM_1 ? ';'
                                                                 : vKey;
    }
    // Zero stands for no translation, as with the system's own mapping call.
    return 0;
}

TEST_F(InputTest, KeyNamesFollowTheCurrentLayout) {
    // The system's own layout (US under this environment).
    EXPECT_EQ(OsKeyToChar(KEY_A), L'A');
    EXPECT_EQ(OsKeyToChar(KEY_0 + 7), L'7');
    EXPECT_EQ(OsKeyToChar(KEY_PRINT_SCREEN), 0);
    // Keys without a printable character and unknown key numbers both give 0.
    EXPECT_EQ(OsKeyToChar(200), 0);

    // The replacement table makes the rest independent of the machine's layout. Key 'Q' sits at
    // scan 0x10, where the French column has 'A', so its name is 'A'; key 'M' at 0x32 prints a
    // comma.
    OsKeySetMapProc(AzertyMap);
    struct {
        uint32_t key;
        wchar_t ch;
    } const cases[] = {
        { 'Q', L'A' },
        { 'A', L'Q' },
        { 'W', L'Z' },
        { 'Z', L'W' },
        { 'M', L',' },
        { 14, L'M' },
        { 'E', L'E' },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(OsKeyToChar(c.key), c.ch);
    }
    // Translation keeps to the US positions whatever the layout prints.
    OsInputMsg msg;
    ASSERT_TRUE(Translate(WM_KEYDOWN, 'A', KeyLParam(0x10, false), &msg));
    EXPECT_EQ(msg.code, (uint32_t)'Q');
}

} // namespace

namespace {

// In relative mode the cursor is parked at the centre of the clip rectangle, and a move is
// reported as its distance from there.
TEST_F(InputTest, RelativeModeReportsMovementFromTheBasis) {
    RECT clip;
    ASSERT_TRUE(GetClipCursor(&clip));
    POINT centre = { (clip.left + clip.right) / 2, (clip.top + clip.bottom) / 2 };
    SetCursorPos(10, 20);
    POINT start;
    // Read back instead of assuming 10,20, since the system may adjust the position.
    GetCursorPos(&start);

    ASSERT_EQ(OsInputHideCursor(), 1u);
    EXPECT_EQ(OsInputHideCursor(), 1u) << "already on";
    POINT now;
    GetCursorPos(&now);
    EXPECT_EQ(now.x, centre.x);
    EXPECT_EQ(now.y, centre.y);

    // A move to 5 right and 3 up of the centre, in client coordinates.
    POINT client = { centre.x + 5, centre.y - 3 };
    // Mouse messages carry client coordinates but the basis is a screen point. With a centre of
    // 512,384 the target is 517,381, sent as 417,261 in client terms, and the result must be 5,-3.
    ScreenToClient(m_window, &client);
    OsInputMsg msg;
    ASSERT_TRUE(Translate(WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y), &msg));
    EXPECT_EQ(msg.kind, OSINPUT_MOUSE_MOVE);
    EXPECT_EQ(msg.x, 5);
    EXPECT_EQ(msg.y, -3);

    // Ends the mode, which would otherwise carry over into later tests.
    OsInputShowCursor();
    GetCursorPos(&now);
    EXPECT_EQ(now.x, start.x) << "the cursor goes back where it was";
    EXPECT_EQ(now.y, start.y);
    ASSERT_TRUE(Translate(WM_MOUSEMOVE, 0, MAKELPARAM(7, 8), &msg));
    EXPECT_EQ(msg.x, 7) << "absolute again";
}

// Each query takes a small set of keys and asserts on others. The returned key state is ignored
// because it depends on the real keyboard.
TEST(InputKeyState, OnlyTheNamedKeysAreAccepted) {
    struct {
        bool (*query)(uint32_t);
        uint32_t key;
        bool accepted;
    } const cases[] = {
        { OsInputIsModifierDown, KEY_ALT, true },
        { OsInputIsModifierDown, KEY_CTRL, true },
        { OsInputIsModifierDown, KEY_SHIFT, true },
        { OsInputIsModifierDown, KEY_SPACE, true },
        { OsInputIsModifierDown, KEY_RIGHT, true },
        { OsInputIsModifierDown, KEY_A, false },
        { OsInputIsShiftDown, KEY_SHIFT, true },
        { OsInputIsShiftDown, KEY_CTRL, false },
        { OsInputIsCapsLock, KEY_CAPS_LOCK, true },
        { OsInputIsCapsLock, KEY_SHIFT, false },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.key);
        // An empty text means that no assertion was raised.
        std::string text = AssertionOf([&] { c.query(c.key); });
        EXPECT_EQ(text, c.accepted ? "" : "No valid case for switch variable 'key'");
    }
}

} // namespace
