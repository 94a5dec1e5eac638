// Keyboard focus, hotkeys, captures and remaps, driven by key events raised
// through the event system.
#include "engine/frame/frinputtest.h"

#include "engine/gr/grdev.h"

using namespace frtest;

namespace {

using Inputs_ = std::vector<Input>;

class FrameKeys : public InputTest {};

constexpr uint32_t ALT = 1;
constexpr uint32_t CTRL = 2;
constexpr uint32_t SHIFT = 4;

struct Registration {
    int frame; // 0 focus frame, 1 and 2 other frames (2 drawn in front)
    uint32_t code;
    uint32_t flags;
};

struct PriorityCase {
    const char * name;
    bool focus; // frame 0 holds the focus
    std::vector<Registration> registrations;
    uint32_t key;
    uint32_t modifiers;
    int expectFrame; // -1: nobody
    uint32_t hideOrDisable = 0; // applied to frame 2: 1 hidden, 2 disabled
};

TEST_F(FrameKeys, TheKeyGoesToTheFocusOrTheBestHotkey) {
    const PriorityCase cases[] = {
        { "focus alone", true, {}, 50, 0, 0 },
        { "no focus, no hotkey", false, {}, 50, 0, -1 },
        { "plain hotkey without modifiers", false, { { 1, 50, 0 } }, 50, 0, 1 },
        { "plain hotkey, Ctrl held", false, { { 1, 50, 0 } }, 50, CTRL, -1 },
        { "Ctrl hotkey with Ctrl", false, { { 1, 50, FRAME_KEY_CTRL } }, 50, CTRL, 1 },
        { "Ctrl hotkey with Ctrl and Shift", false, { { 1, 50, FRAME_KEY_CTRL } }, 50, CTRL | SHIFT, -1 },
        { "Alt and Shift hotkey", false, { { 1, 50, FRAME_KEY_ALT | FRAME_KEY_SHIFT } }, 50, ALT | SHIFT, 1 },
        { "any modifiers", false, { { 1, 50, FRAME_KEY_ANY_MODIFIERS } }, 50, ALT | CTRL, 1 },
        { "exact beats any, front", false, { { 2, 50, FRAME_KEY_ANY_MODIFIERS }, { 1, 50, FRAME_KEY_CTRL } }, 50, CTRL, 1 },
        { "exact beats any, behind", false, { { 1, 50, FRAME_KEY_ANY_MODIFIERS }, { 2, 50, FRAME_KEY_CTRL } }, 50, CTRL, 2 },
        { "the Ctrl key needs its own bit", false, { { 1, 1, 0 } }, 1, CTRL, 1 },
        { "the Alt key needs its own bit", false, { { 1, 0, 0 } }, 0, ALT, 1 },
        { "the Shift key needs its own bit", false, { { 1, 2, 0 } }, 2, SHIFT, 1 },
        { "the Ctrl key without its bit", false, { { 1, 1, 0 } }, 1, 0, -1 },
        { "focus beats a hotkey", true, { { 2, 50, 0 } }, 50, 0, 0 },
        { "a high hotkey beats the focus", true, { { 2, 50, FRAME_KEY_HIGH } }, 50, 0, 2 },
        { "F1 hotkey beats the focus", true, { { 2, 32, 0 } }, 32, 0, 2 },
        { "F12 hotkey beats the focus", true, { { 2, 43, 0 } }, 43, 0, 2 },
        { "F1 hotkey beats a high focus hotkey", true, { { 0, 32, FRAME_KEY_HIGH }, { 2, 32, 0 } }, 32, 0, 0 },
        { "front wins a tie", false, { { 1, 50, 0 }, { 2, 50, 0 } }, 50, 0, 2 },
        { "front wins a tie in either order", false, { { 2, 50, 0 }, { 1, 50, 0 } }, 50, 0, 2 },
        { "high beats front", false, { { 1, 50, FRAME_KEY_HIGH }, { 2, 50, 0 } }, 50, 0, 1 },
        { "a hidden frame takes nothing", false, { { 1, 50, 0 }, { 2, 50, 0 } }, 50, 0, 1, 1 },
        { "a disabled frame takes nothing", false, { { 1, 50, 0 }, { 2, 50, FRAME_KEY_HIGH } }, 50, 0, 1, 2 },
    };
    for (const PriorityCase & c : cases) {
        SCOPED_TRACE(c.name);
        FrameId frames[3] = { Make(0, 0, 0), Make(0, 0, 20), Make(0, 0, 40) };
        In([&] {
            if (c.focus)
                FrameSetFocus(frames[0]);
            for (const Registration & r : c.registrations)
                FrameAddHotkey(frames[r.frame], r.code, r.flags);
            if (c.hideOrDisable == 1)
                FrameShow(frames[2], 0);
            if (c.hideOrDisable == 2)
                FrameEnable(frames[2], 0);
        });
        Inputs().clear();
        Down(c.key, c.modifiers);
        Up(c.key);
        Inputs_ expect;
        if (c.expectFrame >= 0) {
            FrameId id = frames[c.expectFrame];
            expect = { { id, FRAME_MSG_KEY_DOWN, { c.key, 0, c.modifiers } }, { id, FRAME_MSG_KEY_UP, { c.key, 0, 0 } } };
        }
        EXPECT_EQ(Inputs(), expect);
        In([&] {
            for (FrameId id : frames)
                FrameDestroy(id);
        });
    }
}

TEST_F(FrameKeys, RemappedKeysReachTheCommandsHotkey) {
    FrameId plain = Make(0, 0, 0);
    FrameId command = Make(0, 0, 20);
    uint32_t table[FRAME_KEY_REMAP_COUNT];
    In([&] {
        FrameGetKeyRemap(FRAME_KEY_REMAP_COUNT, table);
        EXPECT_EQ(table[50], 50u);
        table[50] = 80;
        FrameSetKeyRemap(FRAME_KEY_REMAP_COUNT, table);
        FrameAddHotkey(command, 80, 0);
    });
    Inputs().clear();
    Down(50);
    Up(50);
    EXPECT_EQ(Inputs(), (Inputs_{ { command, FRAME_MSG_KEY_DOWN, { 80, 0, 0 } }, { command, FRAME_MSG_KEY_UP, { 80, 0, 0 } } }));

    // The plain key's registration is tried first and kept when it beats
    // the command's.
    In([&] { FrameAddHotkey(plain, 50, FRAME_KEY_HIGH); });
    Inputs().clear();
    Down(50);
    EXPECT_EQ(Inputs(), (Inputs_{ { plain, FRAME_MSG_KEY_DOWN, { 50, 0, 0 } } }));
    Up(50);
}

TEST_F(FrameKeys, TheRemapTableIsCheckedAndAnnounced) {
    FrameId watcher = Make();
    uint32_t table[FRAME_KEY_REMAP_COUNT];
    In([&] {
        FrameSubscribe(watcher, FRAME_MSG_KEY_REMAP);
        FrameGetKeyRemap(FRAME_KEY_REMAP_COUNT, table);
        table[3] = 90;
        table[7] = 90;
        Inputs().clear();
        FrameSetKeyRemap(FRAME_KEY_REMAP_COUNT, table);
        EXPECT_EQ(Got(FRAME_MSG_KEY_REMAP).size(), 1u);
        unsigned index = 0;
        uint32_t key = 0;
        std::vector<uint32_t> found;
        while (FrameFindOsKey(90, &index, &key))
            found.push_back(key);
        EXPECT_EQ(found, (std::vector<uint32_t>{ 3, 7, 90 }));
        EXPECT_FALSE(FrameFindOsKey(90, &index, &key));
        EXPECT_EQ(AssertionOf([&] { FrameSetKeyRemap(116, table); }), "count == FRAME_KEY_REMAP_COUNT && \"count == arrsize(s_remapTable)\"");
        EXPECT_EQ(AssertionOf([&] { FrameFindOsKey(90, nullptr, &key); }), "enumIndex");
    });
}

TEST_F(FrameKeys, RepeatsReachOnlyTheFocusOrRepeatingHotkeys) {
    FrameId focus = Make(0, 0, 0);
    FrameId hot = Make(0, 0, 20);
    FrameId repeating = Make(0, 0, 40);
    In([&] {
        FrameSetFocus(focus);
        FrameAddHotkey(hot, 32, 0); // F1 beats the focus
        FrameAddHotkey(repeating, 33, FRAME_KEY_REPEATS);
    });
    Inputs().clear();
    Down(32);
    Down(32, 0, 1);
    Down(33);
    Down(33, 0, 2);
    Down(50);
    Down(50, 0, 3);
    EXPECT_EQ(Got(FRAME_MSG_KEY_DOWN), (Inputs_{
                                           { hot, FRAME_MSG_KEY_DOWN, { 32, 0, 0 } },
                                           { repeating, FRAME_MSG_KEY_DOWN, { 33, 0, 0 } },
                                           { repeating, FRAME_MSG_KEY_DOWN, { 33, 2, 0 } },
                                           { focus, FRAME_MSG_KEY_DOWN, { 50, 0, 0 } },
                                           { focus, FRAME_MSG_KEY_DOWN, { 50, 3, 0 } },
                                       }));
}

TEST_F(FrameKeys, KeyUpsFollowTheKeyDownAndSecondDownsAreIgnored) {
    FrameId first = Make(0, 0, 0);
    FrameId second = Make(0, 0, 20);
    In([&] { FrameSetFocus(first); });
    Down(50);
    In([&] { FrameSetFocus(second); });
    Inputs().clear();
    Down(50); // still down: ignored
    Key(EVENT_KEY_UP, 50, 7, 8);
    Up(50); // no record any more
    EXPECT_EQ(Inputs(), (Inputs_{ { first, FRAME_MSG_KEY_UP, { 50, 7, 8 } } }));
}

TEST_F(FrameKeys, CharactersFollowTheirKeyOrACapture) {
    FrameId focus = Make(0, 0, 0);
    FrameId hot = Make(0, 0, 20);
    In([&] {
        FrameSetFocus(focus);
        FrameAddHotkey(hot, 32, 0);
    });
    // A character without a key delivered to the focus is not typed there.
    Inputs().clear();
    Char('a');
    EXPECT_EQ(Inputs(), Inputs_{});
    Down(50);
    Char('b');
    Up(50);
    Down(32); // to the hotkey: its character is not the focus frame's
    Char('c');
    Up(32);
    EXPECT_EQ(Got(FRAME_MSG_CHAR), (Inputs_{ { focus, FRAME_MSG_CHAR, { 'b', 0, 0 } } }));

    // A capture takes characters without a held key; one with a second
    // word only with FRAME_KEY_REPEATS.
    FrameId capture = Make(0, 0, 40);
    In([&] { FrameCaptureKeys(capture, 0); });
    Inputs().clear();
    Char('d');
    Char('e', 1);
    In([&] { FrameCaptureKeys(capture, FRAME_KEY_REPEATS); });
    Char('f', 1);
    In([&] { FrameReleaseKeys(capture); });
    Down(50);
    Char('g');
    Up(50);
    EXPECT_EQ(Got(FRAME_MSG_CHAR), (Inputs_{
                                       { capture, FRAME_MSG_CHAR, { 'd', 0, 0 } },
                                       { capture, FRAME_MSG_CHAR, { 'f', 1, 0 } },
                                       { focus, FRAME_MSG_CHAR, { 'g', 0, 0 } },
                                   }));
}

TEST_F(FrameKeys, HotkeyRegistrationsReplaceAndRemove) {
    FrameId frame = Make();
    In([&] {
        FrameAddHotkey(frame, 50, FRAME_KEY_CTRL);
        FrameAddHotkey(frame, 50, FRAME_KEY_CTRL); // the same: kept once
        FrameAddHotkey(frame, 50, FRAME_KEY_ANY_MODIFIERS); // replaces it
        FrameAddHotkey(frame, 50, FRAME_KEY_SHIFT); // any covers it
    });
    Inputs().clear();
    Down(50, SHIFT);
    Up(50);
    EXPECT_EQ(Got(FRAME_MSG_KEY_DOWN).size(), 1u);
    In([&] { FrameRemoveHotkey(frame, 50, FRAME_KEY_ANY_MODIFIERS); });
    Inputs().clear();
    Down(50, SHIFT);
    Up(50);
    EXPECT_EQ(Inputs(), Inputs_{});
    In([&] {
        FrameAddHotkey(frame, 51, 0);
        FrameCaptureKeys(frame, 0);
        FrameClearHotkeys(frame);
    });
    Down(51);
    Up(51);
    Char('x');
    EXPECT_EQ(Inputs(), Inputs_{});
}

TEST_F(FrameKeys, FocusChanges) {
    FrameId a = Make(0, 0, 0);
    FrameId b = Make(0, 0, 20);
    FrameId c = Make(0, 0, 40);
    In([&] {
        EXPECT_EQ(FrameSetFocus(a), 1);
        EXPECT_EQ(FrameSetFocus(a), 0);
        EXPECT_TRUE(FrameHasFocus(a));
        FrameShow(c, 0);
        EXPECT_EQ(FrameSetFocus(c), 0);
        EXPECT_EQ(FrameGetFocus(), a);
        // A frame that hands the focus on while losing it keeps that.
        InputHook() = [&] (const FrameMsgHdr & hdr, void * msg) {
            if (hdr.msgId == FRAME_MSG_FOCUS && hdr.frameId == a && !msg)
                FrameSetFocus(b);
        };
        Inputs().clear();
        EXPECT_EQ(FrameSetFocus(0), 1);
        InputHook() = nullptr;
        EXPECT_EQ(FrameGetFocus(), b);
        EXPECT_FALSE(FrameHasFocus(a));
        EXPECT_EQ(Got(FRAME_MSG_FOCUS), (Inputs_{ { a, FRAME_MSG_FOCUS, { 0 } }, { b, FRAME_MSG_FOCUS, { 1 } } }));
        // Hiding the focus frame's parent takes the focus.
        Inputs().clear();
        FrameShow(b, 0);
        EXPECT_EQ(FrameGetFocus(), 0u);
        EXPECT_EQ(Got(FRAME_MSG_FOCUS), (Inputs_{ { b, FRAME_MSG_FOCUS, { 0 } } }));
    });
}

TEST_F(FrameKeys, ModalFramesSaveAndRestoreTheFocus) {
    FrameId outer = Make(0, 0, 0);
    FrameId hot = Make(0, 0, 20);
    In([&] {
        FrameSetFocus(outer);
        FrameAddHotkey(hot, 50, FRAME_KEY_HIGH);
    });
    Inputs().clear();
    FrameId modal = Make(0, FRAME_STYLE_MODAL, 40);
    FrameId inner = Make(modal);
    EXPECT_EQ(Got(FRAME_MSG_FOCUS), (Inputs_{ { outer, FRAME_MSG_FOCUS, { 0 } } }));
    In([&] {
        EXPECT_EQ(FrameGetFocus(), 0u);
        FrameAddHotkey(inner, 51, 0);
    });
    Inputs().clear();
    Down(50); // outside the modal frame
    Up(50);
    Down(51);
    Up(51);
    EXPECT_EQ(Got(FRAME_MSG_KEY_DOWN), (Inputs_{ { inner, FRAME_MSG_KEY_DOWN, { 51, 0, 0 } } }));
    In([&] {
        FrameSetFocus(inner);
        FrameDestroy(modal);
        EXPECT_EQ(FrameGetFocus(), outer);
    });

    // A saved focus that was hidden meanwhile is not restored; one that was
    // destroyed is forgotten.
    modal = Make(0, FRAME_STYLE_MODAL);
    In([&] {
        FrameShow(outer, 0);
        FrameDestroy(modal);
        EXPECT_EQ(FrameGetFocus(), 0u);
        FrameShow(outer, 1);
        FrameSetFocus(hot);
    });
    modal = Make(0, FRAME_STYLE_MODAL);
    In([&] {
        FrameDestroy(hot);
        FrameDestroy(modal);
        EXPECT_EQ(FrameGetFocus(), 0u);
    });
}

TEST_F(FrameKeys, DestroyedAndDisabledFramesReleaseTheirKeys) {
    FrameId frame = Make(0, 0, 0);
    FrameId other = Make(0, 0, 20);
    In([&] {
        FrameSetFocus(frame);
        FrameAddHotkey(other, 32, 0);
    });
    Down(50);
    Down(32);
    Inputs().clear();
    In([&] { FrameEnable(frame, 0); });
    Up(50); // already released
    In([&] { FrameDestroy(other); });
    Up(32);
    EXPECT_EQ(Inputs(), (Inputs_{ { frame, FRAME_MSG_KEY_UP, { 50, 0, 0 } }, { other, FRAME_MSG_KEY_UP, { 32, 0, 0 } } }));
    In([&] { EXPECT_EQ(FrameGetFocus(), frame); });
}

TEST_F(FrameKeys, InputMethodEventsGoToTheFocus) {
    FrameId focus = Make();
    FrameId watcher = Make(0, 0, 20);
    In([&] {
        FrameSetFocus(focus);
        FrameSubscribe(watcher, FRAME_MSG_INPUT_LANGUAGE);
    });
    Inputs().clear();
    EventImeStatus status = { 0, 1, 0x411 };
    Raise(EVENT_IME_STATUS, sizeof(status), &status);
    Raise(EVENT_IME_STATUS, sizeof(status), &status); // same language: no broadcast
    EventKey imeChar = { 0x12345, 0, 0 };
    Raise(EVENT_IME_CHAR, sizeof(imeChar), &imeChar);
    EventImeReading reading = { 1, 0, 0, 0 };
    Raise(EVENT_IME_READING, sizeof(reading), &reading);
    EXPECT_EQ(Inputs(), (Inputs_{
                            { focus, FRAME_MSG_IME_STATUS, { 1, 0x411, 0 } },
                            { watcher, FRAME_MSG_INPUT_LANGUAGE, { 0, 0x411, 0 } },
                            { focus, FRAME_MSG_IME_STATUS, { 1, 0x411, 0 } },
                            { focus, FRAME_MSG_CHAR, { 0x2345, 0, 0 } },
                            { focus, FRAME_MSG_IME_READING_CLOSE, { 0, 0, 0 } },
                        }));

    // The composition record points at the text and the clauses.
    struct {
        EventImeComposition hdr;
        wchar_t text[2];
        uint32_t clause[3];
    } composition = { { 0, 2, 1, 1, 0, 1, 4, 12, 16 }, { L'a', L'b' }, { 0, 2, 1 } };
    FrameMsgImeComposition seen = {};
    std::wstring text;
    InputHook() = [&] (const FrameMsgHdr & hdr, void * msg) {
        if (hdr.msgId == FRAME_MSG_IME_COMPOSITION) {
            seen = *static_cast<FrameMsgImeComposition *>(msg);
            text.assign(seen.text, seen.chars);
        }
    };
    Raise(EVENT_IME_COMPOSITION, sizeof(composition), &composition);
    EXPECT_EQ(text, L"ab");
    EXPECT_EQ(seen.words[1], 2u);
    ASSERT_NE(seen.clauses, nullptr);
    EXPECT_EQ(static_cast<const uint32_t *>(seen.clauses)[1], 2u);
    EXPECT_EQ(seen.clauseCount, 1u);
}

TEST_F(FrameKeys, AJapaneseInputManagerSwitchesTheDeviceMetric) {
    In([&] { GrDeviceSetModeMetric(m_device, 0, 2, 0); GrDeviceSetModeMetric(m_device, 0, 5, 7); });
    EventImeStatus status = { 0, 1, 3 };
    Raise(EVENT_IME_STATUS, sizeof(status), &status);
    In([&] {
        EXPECT_EQ(GrDeviceGetModeMetric(m_device, 0, 2), 1u);
        EXPECT_EQ(GrDeviceGetModeMetric(m_device, 0, 5), 0u);
    });
}

} // namespace

namespace {

TEST_F(FrameKeys, AFadeWithTheFocusFlagGivesTheFocusAtItsEnd) {
    FrameId frame = Make();
    In([&] {
        FrameFade(frame, 0, 1, 0.5f, FRAME_FADE_FOCUS | FRAME_FADE_FROM_SOURCE);
        IFrameContentUpdate(0.3f);
        EXPECT_EQ(FrameGetFocus(), 0u);
        IFrameContentUpdate(0.3f);
        EXPECT_EQ(FrameGetFocus(), frame);
    });
}

} // namespace
